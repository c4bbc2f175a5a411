// The Compare window.

#include "editor/TCompare.h"

#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/ui/TFormSysEx.h"
#include "editor/TPEdit.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "shell/ProgramObjects.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A failure shows its text in a box instead of leaving the slot.
template <typename Work> void guardedWork(Work work) {
    // An exception must not travel from a slot into Qt's event loop. Only std::exception and what
    // derives from it is caught here; the work stops at the throw and its remaining statements are
    // skipped.
    try {
        work();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

} // namespace

TCompare::TCompare(TPEdit& editor, QWidget* parent) : QWidget(parent, Qt::Tool), m_editor(editor) {
    setObjectName("Compare");
    setWindowTitle("Compare");
    // F1 opens the editor's page, which tells how to compare.
    platform::ui::setHelpTopic(this, 50);
    auto* layout = new QVBoxLayout(this);

    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel("Compare with", this));
    CBSource = new QComboBox(this);
    CBSource->setObjectName("CBSource");
    CBSource->addItem("User Performance");
    CBSource->addItem("Remembered for compare");
    sourceRow->addWidget(CBSource);
    EUserNumber = new QSpinBox(this);
    EUserNumber->setObjectName("EUserNumber");
    EUserNumber->setRange(1, cs1x::PerformanceCount);
    sourceRow->addWidget(EUserNumber);
    sourceRow->addStretch();
    layout->addLayout(sourceRow);

    LVDifferences = new QTreeWidget(this);
    LVDifferences->setObjectName("LVDifferences");
    LVDifferences->setRootIsDecorated(false);
    LVDifferences->setHeaderLabels({"Page", "Parameter", "Edit Buffer", "Stored"});
    LVDifferences->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(LVDifferences);

    LPlaying = new QLabel(this);
    LPlaying->setObjectName("LPlaying");
    layout->addWidget(LPlaying);

    auto* buttons = new QHBoxLayout;
    BSwap = new QPushButton("&Swap A/B", this);
    BSwap->setObjectName("BSwap");
    BSwap->setToolTip(
        "The CS1x plays the other version: the edit buffer or the stored performance");
    BRefresh = new QPushButton("&Refresh", this);
    BRefresh->setObjectName("BRefresh");
    BClose = new QPushButton("&Close", this);
    BClose->setObjectName("BClose");
    buttons->addWidget(BSwap);
    buttons->addWidget(BRefresh);
    buttons->addStretch();
    buttons->addWidget(BClose);
    layout->addLayout(buttons);
    resize(560, 400);

    connect(CBSource, &QComboBox::activated, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(EUserNumber, &QSpinBox::valueChanged, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(BRefresh, &QPushButton::clicked, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(BSwap, &QPushButton::clicked, this, [this] { guardedWork([this] { BSwapClick(); }); });
    connect(BClose, &QPushButton::clicked, this, [this] { close(); });
    showPlaying();
}

void TCompare::Open(int userPerformance) {
    // A visible window keeps the number the user chose in it; only a hidden one takes the panel's,
    // for example 0 shown as 1.
    if (!isVisible())
        EUserNumber->setValue(userPerformance + 1);
    show();
    raise();
    // Needed when the window is already visible: show() then causes no showEvent, which would have
    // filled the list.
    RefreshList();
}

void TCompare::Remember() {
    // The snapshot is taken before the source changes. A hidden window needs no refresh here,
    // since showEvent makes one.
    m_state.Remember(m_editor.EditBuffer);
    CBSource->setCurrentIndex(SourceRemembered);
    if (isVisible())
        RefreshList();
}

std::optional<cs1x::TPerformanceImage> TCompare::Stored() const {
    if (CBSource->currentIndex() == SourceRemembered)
        return m_state.Remembered();
    cs1x::TBank* bank = m_editor.Panel.userBank ? m_editor.Panel.userBank() : nullptr;
    if (!bank)
        return std::nullopt;
    // A user performance as the edit buffer would hold it, effect block in its current form.
    cs1x::TPerformanceImage stored{};
    cs1x::CopyToCurrent(bank->at(std::size_t(EUserNumber->value() - 1)), stored);
    return stored;
}

void TCompare::RefreshList() {
    EUserNumber->setEnabled(CBSource->currentIndex() == SourceUser);
    LVDifferences->clear();
    const std::optional<cs1x::TPerformanceImage> stored = Stored();
    if (!stored) {
        LVDifferences->addTopLevelItem(new QTreeWidgetItem(
            QStringList{"", "Nothing remembered yet: use \"Remember for compare\"."}));
        BSwap->setEnabled(false);
        return;
    }
    BSwap->setEnabled(true);
    const auto differences = editor::CompareParameters(
        m_editor.EditBuffer, *stored, cs1x::ConstantTables, QLocale().decimalPoint().toStdString());
    for (const editor::ParameterDifference& d : differences)
        LVDifferences->addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromLatin1(d.page), QString::fromLatin1(d.name),
                        QString::fromLatin1(d.edited), QString::fromLatin1(d.stored)}));
    if (differences.empty())
        LVDifferences->addTopLevelItem(
            new QTreeWidgetItem(QStringList{"", "No parameter differs."}));
}

void TCompare::showPlaying() {
    LPlaying->setText(m_state.PlayingStored() ? "The CS1x plays the stored performance."
                                              : "The CS1x plays the edit buffer.");
}

void TCompare::sendToSynth(const cs1x::TPerformanceImage& image) {
    if (!FormSysEx)
        return;
    // The address is compared, not the contents: only the editor's own buffer goes out directly,
    // and an equal copy takes the path below.
    if (&image == &m_editor.EditBuffer) {
        FormSysEx->SendCurrent();
        return;
    }
    // The transfer sends the stored version from a copy; the edit buffer stays as it is.
    cs1x::TPerformanceImage copy = image;
    // SendCurrent reads through the pointer FormSysEx->EditBuffer, which is lent to the copy for
    // the call. The destructor puts the old pointer back even when the transfer throws; otherwise
    // it would go on pointing at a dead local. It is declared after the copy and therefore
    // destroyed before it.
    struct Restore {
        cs1x::TPerformanceImage*& source;
        cs1x::TPerformanceImage* kept;
        ~Restore() { source = kept; }
    } restore{FormSysEx->EditBuffer, FormSysEx->EditBuffer};
    FormSysEx->EditBuffer = &copy;
    FormSysEx->SendCurrent();
}

void TCompare::BSwapClick() {
    // Fetched before the state is swapped. Without a stored performance the click goes on only
    // while the stored version is playing, when the swap leads back to the edit buffer and *stored
    // is not read.
    const std::optional<cs1x::TPerformanceImage> stored = Stored();
    if (!stored && !m_state.PlayingStored())
        return;
    if (m_state.Swap() == editor::PerformanceCompare::Version::Stored)
        sendToSynth(*stored);
    else
        sendToSynth(m_editor.EditBuffer);
    showPlaying();
}

void TCompare::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_state.Remembered())
        CBSource->setCurrentIndex(SourceUser);
    RefreshList();
}

// The synthesizer plays what the editor shows again when the comparison ends.
void TCompare::closeEvent(QCloseEvent* event) {
    // A transfer that fails is reported in a box and the window still closes.
    guardedWork([this] {
        if (m_state.PlayingStored()) {
            m_state.PlayingEdited();
            sendToSynth(m_editor.EditBuffer);
        }
        showPlaying();
    });
    event->accept();
}
