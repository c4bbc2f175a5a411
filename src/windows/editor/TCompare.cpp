// The Compare window.

#include "windows/editor/TCompare.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/files/SysExFiles.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Help.h"
#include "smf/TSMF.h"
#include "windows/ProgramObjects.h"
#include "windows/editor/TPEdit.h"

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
    CBSource->addItem("Performance from a file");
    sourceRow->addWidget(CBSource);
    EUserNumber = new QSpinBox(this);
    EUserNumber->setObjectName("EUserNumber");
    EUserNumber->setRange(1, cs1x::PerformanceCount);
    sourceRow->addWidget(EUserNumber);
    BFile = new QPushButton("&File...", this);
    BFile->setObjectName("BFile");
    BFile->setToolTip("Compare with a performance from a SysEx or MIDI file");
    sourceRow->addWidget(BFile);
    CBFileItem = new QComboBox(this);
    CBFileItem->setObjectName("CBFileItem");
    CBFileItem->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sourceRow->addWidget(CBFileItem);
    sourceRow->addStretch();
    layout->addLayout(sourceRow);

    LVDifferences = new QTreeWidget(this);
    LVDifferences->setObjectName("LVDifferences");
    LVDifferences->setRootIsDecorated(false);
    LVDifferences->setHeaderLabels({"Page", "Parameter", "Edit Buffer", "Stored"});
    LVDifferences->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(LVDifferences);

    auto* takeRow = new QHBoxLayout;
    takeRow->addWidget(new QLabel("Take from stored:", this));
    for (std::size_t i = 0; i < editor::AllSections.size(); ++i) {
        const editor::Section section = editor::AllSections[i];
        const QString name = QString::fromLatin1(editor::SectionName(section));
        BTake[i] = new QPushButton(name, this);
        BTake[i]->setObjectName("BTake" + QString(name).remove(' '));
        BTake[i]->setToolTip("The edit buffer takes the stored performance's " + name +
                             " (one undo step)");
        takeRow->addWidget(BTake[i]);
        connect(BTake[i], &QPushButton::clicked, this,
                [this, section] { guardedWork([this, section] { TakeClick(section); }); });
    }
    takeRow->addStretch();
    layout->addLayout(takeRow);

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
    resize(640, 420);

    connect(CBSource, &QComboBox::activated, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(EUserNumber, &QSpinBox::valueChanged, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(CBFileItem, &QComboBox::activated, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(BFile, &QPushButton::clicked, this, [this] { guardedWork([this] { BFileClick(); }); });
    connect(BRefresh, &QPushButton::clicked, this,
            [this] { guardedWork([this] { RefreshList(); }); });
    connect(BSwap, &QPushButton::clicked, this, [this] { guardedWork([this] { BSwapClick(); }); });
    connect(BClose, &QPushButton::clicked, this, [this] { close(); });
    showPlaying();
}

void TCompare::Open(int userPerformance) {
    if (!isVisible())
        EUserNumber->setValue(userPerformance + 1);
    show();
    raise();
    RefreshList();
}

void TCompare::Remember() {
    m_state.Remember(m_editor.EditBuffer);
    CBSource->setCurrentIndex(SourceRemembered);
    if (isVisible())
        RefreshList();
}

std::optional<cs1x::TPerformanceImage> TCompare::Stored() const {
    if (CBSource->currentIndex() == SourceRemembered)
        return m_state.Remembered();
    if (CBSource->currentIndex() == SourceFile) {
        const int entry = CBFileItem->currentIndex();
        if (entry < 0 || std::size_t(entry) >= m_filePerformances.size())
            return std::nullopt;
        return m_filePerformances[std::size_t(entry)];
    }
    const cs1x::TBank& bank = core::Core::current().UserBank();
    // A user performance as the edit buffer would hold it, effect block in its current form.
    cs1x::TPerformanceImage stored{};
    cs1x::CopyToCurrent(bank.at(std::size_t(EUserNumber->value() - 1)), stored);
    return stored;
}

void TCompare::RefreshList() {
    EUserNumber->setEnabled(CBSource->currentIndex() == SourceUser);
    CBFileItem->setEnabled(CBSource->currentIndex() == SourceFile && CBFileItem->count() > 1);
    LVDifferences->clear();
    const std::optional<cs1x::TPerformanceImage> stored = Stored();
    for (std::size_t i = 0; i < editor::AllSections.size(); ++i)
        BTake[i]->setEnabled(
            stored && editor::SectionDiffers(m_editor.EditBuffer, *stored, editor::AllSections[i]));
    if (!stored) {
        const char* text = CBSource->currentIndex() == SourceFile
                               ? "No file read yet: use \"File...\"."
                               : "Nothing remembered yet: use \"Remember for compare\".";
        LVDifferences->addTopLevelItem(new QTreeWidgetItem(QStringList{"", text}));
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
    core::Core& c = core::Core::current();
    if (&image == &m_editor.EditBuffer)
        c.SendCurrent();
    else
        c.SendAsCurrent(image); // the edit buffer stays as it is
}

void TCompare::BSwapClick() {
    const std::optional<cs1x::TPerformanceImage> stored = Stored();
    if (!stored && !m_state.PlayingStored())
        return;
    if (m_state.Swap() == editor::PerformanceCompare::Version::Stored)
        sendToSynth(*stored);
    else
        sendToSynth(m_editor.EditBuffer);
    showPlaying();
}

void TCompare::BFileClick() {
    core::Core& c = core::Core::current();
    // Opened as the editor opens a performance; every performance of the file is offered.
    std::unique_ptr<TSMF> smf = c.OpenSmfFile(cs1x::FileKindPerformance, "");
    if (!smf)
        return;
    cs1x::FileItemLines lines;
    c.ListFileItems(*smf, cs1x::FileKindBankCompiler, lines);
    std::vector<cs1x::TPerformanceImage> performances;
    performances.reserve(lines.size());
    for (const cs1x::FileItemLine& line : lines)
        performances.push_back(editor::PerformanceOfFile(line.event));
    m_filePerformances = std::move(performances);
    CBFileItem->clear();
    for (const cs1x::FileItemLine& line : lines)
        CBFileItem->addItem(QString::fromLatin1(line.text));
    CBSource->setCurrentIndex(SourceFile);
    RefreshList();
}

void TCompare::TakeClick(editor::Section section) {
    const std::optional<cs1x::TPerformanceImage> stored = Stored();
    if (!stored)
        return;
    // The parameter changes go to what the CS1x plays: the edit buffer again, if swapped.
    if (m_state.PlayingStored()) {
        m_state.PlayingEdited();
        sendToSynth(m_editor.EditBuffer);
        showPlaying();
    }
    if (editor::TakeSection(m_editor.Model(), *stored, section) == 0)
        return;
    // The pages and the control panel show the new values.
    core::Core::current().EditBufferReplaced();
    RefreshList();
}

void TCompare::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (CBSource->currentIndex() == SourceRemembered && !m_state.Remembered())
        CBSource->setCurrentIndex(SourceUser);
    RefreshList();
}

// The synthesizer plays what the editor shows again when the comparison ends.
void TCompare::closeEvent(QCloseEvent* event) {
    guardedWork([this] {
        if (m_state.PlayingStored()) {
            m_state.PlayingEdited();
            sendToSynth(m_editor.EditBuffer);
        }
        showPlaying();
    });
    event->accept();
}
