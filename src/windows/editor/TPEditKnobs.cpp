// The Knobs page: the assignment of knob 3 (Assign 1) and of the up to four parameters of
// knob 6 (Assign 2) with their layers and sensitivities, and the selection of a knob set to
// record with the control panel's knobs.

#include "windows/editor/TPEdit.h"

#include "core/Core.h"

#include "platform/ui/KeyUpFilter.h"
#include "platform/ui/ScrollLever.h"
#include "platform/ui/SpeedButton.h"
#include "platform/ui/ValueBox.h"
#include "windows/editor/EditorWidgets.h"

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <array>
#include <utility>

using namespace editor::widgets;

namespace {

// A mouse release on a widget, reported as it arrives; the widget then takes it as usual.
class ReleaseFilter : public QObject {
public:
    ReleaseFilter(QObject* parent, std::function<void()> released)
        : QObject(parent), m_released(std::move(released)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease)
            m_released();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_released;
};

QLabel* heading(const char* text, QWidget* parent, QRect place) {
    QLabel* label = makeLabel(text, parent, place);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Explanatory lines one below the other from `top`.
void lines(std::initializer_list<const char*> texts, QWidget* parent, int left, int top,
           int width) {
    int y = top;
    for (const char* text : texts) {
        makeLabel(text, parent, {left, y, width, 16});
        y += 16;
    }
}

} // namespace

void TPEdit::createKnobsPage() {
    QWidget* page = KnobsPage;

    // Assign 1 and what it does.
    QGroupBox* assign1 = makeGroup("GBAssign1", "Assign 1", page, {8, 8, 220, 60});
    makeLabel("Type", assign1, {10, 26, 40, 22});
    CBAssign1Type = makeList("CBAssign1Type", assign1, {52, 26, 156, 22});
    for (const char* type : editor::Assign1TypeNames)
        CBAssign1Type->addItem(type);
    connect(CBAssign1Type, &QComboBox::activated, this,
            [this](int index) { guarded([&] { CBAssign1TypeChange(index); }); });
    heading("Assign 1 Type:", page, {240, 8, 480, 16});
    lines({"Select the parameter which you want to be changed ",
           "(always relative to the initial setting of the corresponding parameter)",
           "when turning knob 3."},
          page, 240, 24, 480);

    // Assign 2: four parameters side by side.
    for (int p = 1; p <= editor::Assign2Parameters; ++p) {
        const std::string title = "Assign 2 (Param " + std::to_string(p) + ")";
        const std::string name = "GBAssign2" + std::to_string(p);
        QGroupBox* group =
            makeGroup(name.c_str(), title.c_str(), page, {8 + 179 * (p - 1), 80, 173, 164});
        makeLabel("Layer", group, {8, 20, 60, 18});
        std::array<QRadioButton*, editor::Assign2Layers> buttons{};
        for (int layer = 1; layer <= editor::Assign2Layers; ++layer) {
            auto* button = new QRadioButton(QString::number(layer), group);
            button->setObjectName(QString("RBAssign2%1%2").arg(p).arg(layer));
            button->setGeometry(8 + 40 * (layer - 1), 38, 38, 20);
            const int tag = 10 * p + layer;
            button->setProperty("Tag", tag);
            button->installEventFilter(new ReleaseFilter(
                button, [this, tag] { guarded([&] { RBAssign2Release(tag); }); }));
            m_assign2Layers.at(std::size_t(p - 1)).at(std::size_t(layer - 1)) = button;
            buttons.at(std::size_t(layer - 1)) = button;
        }
        // The four buttons are one control for the keys: an arrow pressed on one checks the next
        // and moves the focus there, where it is released.
        platform::ui::onKeyUp(
            group, {buttons[0], buttons[1], buttons[2], buttons[3]}, [this](QWidget* button, int) {
                guarded([&] { RBAssign2Release(button->property("Tag").toInt()); });
            });
        makeLabel("Type", group, {8, 64, 60, 18});
        auto* type = new QComboBox(group);
        type->setObjectName(QString("CBAssign2Type%1").arg(p));
        type->setProperty("Tag", p);
        type->setGeometry(8, 82, 157, 22);
        for (const char* entry : editor::Assign2TypeNames)
            type->addItem(entry);
        connect(type, &QComboBox::activated, this,
                [this, p](int index) { guarded([&] { CBAssign2TypeChange(p, index); }); });
        m_assign2Types.at(std::size_t(p - 1)) = type;

        // The sensitivity is common slider Tag 8 + p; the common sliders' binding serves it.
        const int tag = 8 + p;
        const editor::CommonSlider& table = editor::CommonSliderOfTag(tag);
        makeLabel("Sensitivity", group, {8, 110, 100, 18});
        auto* slider = new ScrollLever(Qt::Horizontal, group);
        slider->setObjectName(table.slider);
        slider->setGeometry(8, 132, 109, 18);
        slider->setRange(table.min, table.max);
        slider->setPageStep(table.largeStep);
        slider->setInvertedControls(false);
        slider->setValue(editor::CommonDefault(table.address));
        auto* box = makeBox(table.box, ValueBox::Kind::ReadOnly, group, {121, 130, 44, 22});
        slider->setProperty("Tag", tag);
        box->setProperty("Tag", tag);
        m_commonSliders.at(std::size_t(tag)) = slider;
        m_commonBoxes.at(std::size_t(tag)) = box;
    }
    heading("Assign 2:", page, {8, 252, 480, 16});
    lines({"You can set 4 parameters (\"Type\") which you want to",
           "be changed when turning knob 6. For each of these four parameters,",
           "you can set the sensitivity as well. And in addition, since most of these",
           "parameters are layer-depending, you can define for each parameter,",
           "on which layer it will be applied."},
          page, 8, 268, 560);

    // The three knob sets and the reset.
    QGroupBox* edit = makeGroup("GBEditKnobs", "Edit with Knobs", page, {8, 356, 560, 100});
    makeLabel("Edit with knobs:", edit, {10, 24, 110, 22});
    BEditScene1 = makeButton("BEditScene1", "Scene 1", edit, {122, 22, 80, 26});
    BEditScene2 = makeButton("BEditScene2", "Scene 2", edit, {206, 22, 80, 26});
    BEditKnobs = makeButton("BEditKnobs", "Initial Positions", edit, {290, 22, 120, 26});
    int tag = editor::KnobSetScene1;
    for (SpeedButton* button : {BEditScene1, BEditScene2, BEditKnobs}) {
        button->setProperty("Tag", tag);
        connect(button, &SpeedButton::Click, this,
                [this, tag](bool) { guarded([&] { BEditKnobsClick(tag); }); });
        ++tag;
    }
    lines({"Set the knobs to store these Positions in this",
           "Performance. (either as Initial Positions or as a Scene)"},
          edit, 10, 58, 540);
    QGroupBox* reset = makeGroup("GBResetKnobs", "Reset knobs", page, {576, 356, 144, 100});
    BResetKnobs = new QPushButton("Reset", reset);
    BResetKnobs->setObjectName("BResetKnobs");
    BResetKnobs->setGeometry(22, 36, 100, 28);
    connect(BResetKnobs, &QPushButton::clicked, this,
            [this] { guarded([this] { BResetKnobsClick(); }); });
}

void TPEdit::CBAssign1TypeChange(int index) {
    m_knobRules.Assign1TypeChange(index);
}

void TPEdit::RBAssign2Release(int tag) {
    m_knobRules.Assign2LayerRelease(tag / 10, tag % 10);
}

void TPEdit::CBAssign2TypeChange(int p, int index) {
    m_knobRules.Assign2TypeChange(p, index);
}

void TPEdit::showKnobSetButtons() {
    BEditScene1->setDown(KnobEditMode == editor::KnobSetScene1);
    BEditScene2->setDown(KnobEditMode == editor::KnobSetScene2);
    BEditKnobs->setDown(KnobEditMode == editor::KnobSetInitial);
}

void TPEdit::showPanelKnobs(const std::array<BYTE, 6>& positions) {
    for (int k = 1; k <= 6; ++k)
        core::Core::current().ShowKnob(k, positions[std::size_t(k - 1)]);
}

void TPEdit::BEditKnobsClick(int tag) {
    // The button toggled itself; it shows what the selection becomes, also when sending fails.
    struct ShowButtons {
        TPEdit& window;
        ~ShowButtons() { window.showKnobSetButtons(); }
    } show{*this};
    showPanelKnobs(m_knobRules.SelectKnobSet(tag));
}

void TPEdit::endKnobEditMode() {
    std::array<BYTE, 6> shown{};
    if (m_knobRules.EndKnobEditMode(shown))
        showPanelKnobs(shown);
    showKnobSetButtons();
}

void TPEdit::BResetKnobsClick() {
    m_knobRules.ResetKnobs([](int k) { core::Core::current().ShowKnob(k, 64); });
}

void TPEdit::RefreshKnobs() {
    {
        QSignalBlocker quiet(CBAssign1Type);
        CBAssign1Type->setCurrentIndex(m_knobRules.ShownAssign1Type());
    }
    for (int p = 1; p <= editor::Assign2Parameters; ++p) {
        RBAssign2(p, m_knobRules.ShownAssign2Layer(p))->setChecked(true);
        {
            QSignalBlocker quiet(CBAssign2Type(p));
            CBAssign2Type(p)->setCurrentIndex(m_knobRules.ShownAssign2Type(p));
        }
        CommonSlider(8 + p)->setValue(m_knobRules.ShownAssign2Sens(p));
    }
    // A new buffer ends any recording into a set; the synthesizer's knobs are left alone.
    KnobEditMode = editor::KnobSetNone;
    showKnobSetButtons();
}
