#include "windows/banktools/TRandomizer.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "platform/Messages.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "windows/ProgramObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

namespace {

using banktools::Box;

constexpr int HelpRandomizer = 400;

struct BoxCaption {
    Box box;
    const char* caption;
};

// The groups of each part in the order they are shown.
constexpr BoxCaption MainBoxes[] = {
    {Box::Bank, " Bank / Program"},
    {Box::IncludeXG, " Include XG Bank 1"},
    {Box::IncludeFX, " Include XG Effects"},
    {Box::LFO, " LFO"},
    {Box::Arp, " Arpeggiator"},
    {Box::MW, " Mod Wheel"},
    {Box::Pitch, " Pitch Range"},
    {Box::Porta, " Portamento"},
    {Box::Rev, " Reverb type/level"},
    {Box::Cho, " Chorus type/level"},
    {Box::Vari, " Variation Effect"},
    {Box::Ass1, " Knob Assign 1"},
    {Box::Ass2, " Knob Assign 2"},
    {Box::Scene, " Scenes"},
};
constexpr BoxCaption AddBoxes[] = {
    {Box::FC, " Foot Controller"}, {Box::Pan, " Pan"},          {Box::Vol, " Volume of Layers"},
    {Box::Tune, " Tune"},          {Box::AEG, " Amplitude EG"}, {Box::FEG, " Filter EG"},
    {Box::PEG, " Pitch EG"},       {Box::Filter, " Filter"},
};

} // namespace

TRandomizer::TRandomizer(QWidget* parent)
    : QWidget(parent), m_rules(cs1x::ConstantTables, m_random) {
    setObjectName("Randomizer");
    setWindowTitle("CS1x Randomizer");
    platform::ui::setHelpTopic(this, HelpRandomizer);
    // A program drawn again and again lets the window answer meanwhile.
    m_rules.ProcessEvents = [] {
        platform::ScopedMessageWait wait;
        QApplication::processEvents();
    };

    auto makeBox = [this](Box box, const char* caption, QWidget* parentWidget) {
        auto* check = new QCheckBox(caption, parentWidget);
        check->setObjectName(banktools::BoxNames[std::size_t(box)]);
        CheckBoxes[std::size_t(box)] = check;
        return check;
    };

    auto* layout = new QGridLayout(this);

    auto* mainColumn = new QVBoxLayout;
    mainColumn->addWidget(makeBox(Box::Main, " Main Parameters", this));
    GBMain = new QGroupBox(this);
    GBMain->setObjectName("GBMain");
    auto* mainGrid = new QGridLayout(GBMain);
    int row = 0;
    for (const BoxCaption& entry : MainBoxes) {
        QCheckBox* check = makeBox(entry.box, entry.caption, GBMain);
        // The two XG boxes belong to "Bank / Program" and stand indented under it.
        const bool underBank = entry.box == Box::IncludeXG || entry.box == Box::IncludeFX;
        mainGrid->addWidget(check, row % 7, row / 7 * 2 + (underBank ? 1 : 0), 1,
                            underBank ? 1 : 2);
        ++row;
    }
    mainGrid->setColumnMinimumWidth(0, 16);
    mainColumn->addWidget(GBMain);
    layout->addLayout(mainColumn, 0, 0);

    auto* addColumn = new QVBoxLayout;
    addColumn->addWidget(makeBox(Box::Add, " Additional Parameters", this));
    GBAdd = new QGroupBox(this);
    GBAdd->setObjectName("GBAdd");
    auto* addGrid = new QGridLayout(GBAdd);
    row = 0;
    for (const BoxCaption& entry : AddBoxes) {
        addGrid->addWidget(makeBox(entry.box, entry.caption, GBAdd), row % 4, row / 4);
        ++row;
    }
    addColumn->addWidget(GBAdd);
    layout->addLayout(addColumn, 1, 0);

    auto* side = new QVBoxLayout;
    GBLayer = new QGroupBox("Apply on these Layers", this);
    GBLayer->setObjectName("GBLayer");
    auto* layerRow = new QHBoxLayout(GBLayer);
    for (int l = 0; l < cs1x::LayerCount; ++l)
        layerRow->addWidget(
            makeBox(Box(int(Box::Layer1) + l), (" " + std::to_string(l + 1)).c_str(), GBLayer));
    side->addWidget(GBLayer);
    GBApplyMode = new QGroupBox("Apply-Mode for Create Bank", this);
    GBApplyMode->setObjectName("GBApplyMode");
    auto* modeColumn = new QVBoxLayout(GBApplyMode);
    RBLeave = new QRadioButton(" Leave unchecked parameters untouched", GBApplyMode);
    RBLeave->setObjectName("RBLeave");
    RBSet = new QRadioButton(" Set unchecked parameters to current ones", GBApplyMode);
    RBSet->setObjectName("RBSet");
    modeColumn->addWidget(RBLeave);
    modeColumn->addWidget(RBSet);
    side->addWidget(GBApplyMode);
    side->addStretch();
    layout->addLayout(side, 0, 1);

    auto* buttons = new QVBoxLayout;
    auto makeButton = [this, buttons](const char* caption, const char* name) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        buttons->addWidget(button);
        return button;
    };
    BApply = makeButton("&Apply", "BApply");
    BRestore = makeButton("&Restore", "BRestore");
    BCreateBank = makeButton("Create &Bank", "BCreateBank");
    BClose = makeButton("&Close", "BClose");
    BHelp = makeButton("&Help", "BHelp");
    buttons->addStretch();
    layout->addLayout(buttons, 1, 1);

    SetOptions(banktools::RandomizerOptions::Initial());

    for (Box box : {Box::Main, Box::Add, Box::Bank})
        connect(CheckBox(box), &QCheckBox::clicked, this, [this] { UpdateEnabling(); });
    connect(BApply, &QPushButton::clicked, this, [this] { command([this] { ApplyClick(); }); });
    connect(BRestore, &QPushButton::clicked, this, [this] { command([this] { RestoreClick(); }); });
    connect(BCreateBank, &QPushButton::clicked, this,
            [this] { command([this] { CreateBankClick(); }); });
    connect(BClose, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(BHelp, &QPushButton::clicked, this, [this] { HelpClick(); });

    // FormCreate: the window keeps the size it is designed with.
    resize(sizeHint());
    DesignWidth = width();
    DesignHeight = height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (DesignWidth > 50 && (!screen || DesignWidth < screen->geometry().width()))
        setFixedSize(DesignWidth, DesignHeight);
}

TRandomizer::~TRandomizer() = default;

banktools::RandomizerOptions TRandomizer::Options() const {
    banktools::RandomizerOptions options;
    for (std::size_t b = 0; b < CheckBoxes.size(); ++b)
        options.ticked[b] = CheckBoxes[b]->isChecked();
    options.mode =
        RBSet->isChecked() ? banktools::ApplyMode::SetCurrent : banktools::ApplyMode::Leave;
    return options;
}

void TRandomizer::SetOptions(const banktools::RandomizerOptions& options) {
    for (std::size_t b = 0; b < CheckBoxes.size(); ++b)
        CheckBoxes[b]->setChecked(options.ticked[b]);
    (options.mode == banktools::ApplyMode::Leave ? RBLeave : RBSet)->setChecked(true);
    UpdateEnabling();
}

void TRandomizer::LoadOptions(const std::string& text) {
    SetOptions(banktools::OptionsFromText(text, Options()));
}

std::string TRandomizer::OptionsText() const {
    return banktools::OptionsText(Options());
}

void TRandomizer::UpdateEnabling() {
    const banktools::RandomizerOptions options = Options();
    for (int b = 0; b < banktools::BoxCount; ++b)
        CheckBoxes[std::size_t(b)]->setEnabled(banktools::BoxEnabled(options, Box(b)));
}

void TRandomizer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // FormShow; a window brought back from the task bar is not shown anew.
    if (event->spontaneous())
        return;
    UpdateEnabling();
    UndoCopy = core::Core::current().EditBuffer();
    m_random.seedFromClock();
}

template <typename Work> void TRandomizer::command(Work work) {
    if (m_running)
        return;
    m_running = true;
    try {
        work();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
    m_running = false;
}

void TRandomizer::showAndSendCurrent() {
    core::Core& c = core::Core::current();
    ++RefreshSerial;
    c.RequestRefresh(0);
    c.SendCurrent();
}

void TRandomizer::ApplyClick() {
    Target = banktools::CurrentTarget;
    // Drawn into a copy that replaces the buffer whole: events run during the draws, and one
    // that replaced the buffer meanwhile must not leave half of each in it.
    cs1x::TPerformanceImage& buffer = core::Core::current().EditBuffer();
    cs1x::TPerformanceImage drawn = buffer;
    m_rules.RandomizeTarget(Options(), drawn, drawn, false);
    buffer = drawn;
    showAndSendCurrent();
}

void TRandomizer::RestoreClick() {
    core::Core::current().EditBuffer() = UndoCopy;
    showAndSendCurrent();
}

void TRandomizer::CreateBankClick() {
    core::Core& c = core::Core::current();
    cs1x::TBank* bank = &c.UserBank();
    const auto answer = platform::ui::messageBox(
        "Randomizing a bank will overwrite your\r\nUser Bank. It can't be undone !\r\n"
        "Do you want to create a Random User Bank ?",
        platform::ui::Icon::Question, platform::ui::YesNo | platform::ui::Help, HelpRandomizer);
    if (answer != platform::ui::Answer::Yes)
        return;
    // The boxes and the current performance as they were when the command started: the
    // search for a program lets events run meanwhile.
    const banktools::RandomizerOptions options = Options();
    const cs1x::TPerformanceImage current = c.EditBuffer();
    for (Target = 0; Target < cs1x::PerformanceCount; ++Target)
        m_rules.RandomizeTarget(options, (*bank)[std::size_t(Target)], current, true);
    Target = banktools::CurrentTarget;
    c.BankMade(core::BankMaker::Randomizer, *bank, cs1x::PerformanceCount);
    // The panel shows the new name of its user performance.
    c.RefreshControlPanel();
    if (platform::ui::messageBox("Do you want to update the CS1x ?", platform::ui::Icon::Question,
                                 platform::ui::YesNo) != platform::ui::Answer::Yes)
        return;
    c.SendItems(core::ItemSet::UserBank());
}

void TRandomizer::HelpClick() {
    platform::ui::requestHelp(HelpRandomizer);
}

void TRandomizer::CloseClick() {
    close();
}
