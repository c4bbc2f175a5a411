#include "windows/library/TLibraryWindow.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "cs1x/PerformanceData.h"
#include "cs1x/params/LayerRules.h"
#include "library/Export.h"
#include "library/Library.h"
#include "library/LibraryModel.h"
#include "library/LibrarySearch.h"
#include "library/search/PlayThrough.h"
#include "library/search/SoundSearch.h"
#include "midi/TMidiOutput.h"
#include "platform/ui/Dialogs.h"
#include "windows/ProgramObjects.h"
#include "windows/library/LibraryList.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

using library::Source;

// The source choices and the kinds they stand for (0: any).
struct SourceChoice {
    const char* text;
    int source;
};
constexpr SourceChoice SourceChoices[] = {
    {"Any source", 0},
    {"Received", static_cast<int>(Source::Received)},
    {"File", static_cast<int>(Source::File)},
    {"Sent", static_cast<int>(Source::Sent)},
    {"Before an overwrite", static_cast<int>(Source::Snapshot)},
};
// The time choices: seen within so many days (0: any time).
struct WhenChoice {
    const char* text;
    int days;
};
constexpr WhenChoice WhenChoices[] = {
    {"Any time", 0}, {"Today", 1}, {"Last 7 days", 7}, {"Last 30 days", 30}};

// The name of a layer's voice from the program's tables, its numbers when they are not there.
QString voiceName(BYTE msb, BYTE lsb, BYTE program) {
    try {
        const editor::ProgramList list =
            editor::ProgramListOf(cs1x::ConstantTables, editor::BankEntryOf(msb, lsb));
        if (program < list.lines.size())
            return QString::fromStdString(list.lines[program]);
    } catch (const std::exception&) {
        // No tables for this bank: the numbers say which voice it is.
    }
    return QStringLiteral("%1/%2/%3").arg(msb).arg(lsb).arg(program + 1);
}

} // namespace

TLibraryWindow::TLibraryWindow(library::Library& library, QWidget* parent)
    : QWidget(parent, Qt::Window), m_library(library) {
    setWindowTitle("Library");
    setObjectName("Library");
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    ESearch = new QLineEdit(this);
    ESearch->setPlaceholderText("Name, category or file");
    ESearch->setClearButtonEnabled(true);
    CBSource = new QComboBox(this);
    for (const SourceChoice& c : SourceChoices)
        CBSource->addItem(c.text);
    CBWhen = new QComboBox(this);
    for (const WhenChoice& c : WhenChoices)
        CBWhen->addItem(c.text);
    filters->addWidget(ESearch, 1);
    filters->addWidget(CBSource);
    filters->addWidget(CBWhen);
    layout->addLayout(filters);
    auto* sound = new QHBoxLayout;
    ESound = new QLineEdit(this);
    ESound->setObjectName("ESound");
    ESound->setPlaceholderText("Sound, as in: layer 1 cutoff < 40 and arpeggiator on");
    ESound->setClearButtonEnabled(true);
    BPlayThrough = new QPushButton("Play Through Results", this);
    BPlayThrough->setObjectName("BPlayThrough");
    sound->addWidget(ESound, 1);
    sound->addWidget(BPlayThrough);
    layout->addLayout(sound);
    LSoundProblem = new QLabel(this);
    LSoundProblem->setWordWrap(true);
    LSoundProblem->setStyleSheet(QStringLiteral("color: #b00020"));
    LSoundProblem->hide();
    layout->addWidget(LSoundProblem);
    LReading = new QLabel(this);
    LReading->setObjectName("LReading");
    LReading->setWordWrap(true);
    LReading->hide();
    layout->addWidget(LReading);

    if (m_library.LargestId() > SearchOnItsOwnAbove) {
        // The newest page at once from the file's index; all of the list when the search on
        // its own thread has read it.
        m_search = std::make_unique<library::LibrarySearch>(m_library.Path());
        m_search->Found = [this](std::vector<std::int64_t> ids) {
            showMatches(m_asked, m_askedSound, std::move(ids));
        };
        m_model = new library::LibraryModel(m_library, library::LibraryModel::Empty{}, this);
        m_model->ShowMatches({}, {}, m_library.Newest(library::LibraryModel::PageSize));
        m_search->Find(m_asked, m_askedSound);
    } else {
        m_model = new library::LibraryModel(m_library, this);
    }
    // Its selected rows drag into the bank compiler's new bank.
    List = new LibraryList(*m_model, this);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->verticalHeader()->hide();
    List->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    List->horizontalHeader()->setStretchLastSection(true);
    List->setColumnWidth(library::LibraryModel::ColumnName, 110);
    List->setColumnWidth(library::LibraryModel::ColumnCategory, 70);
    List->setColumnWidth(library::LibraryModel::ColumnSource, 220);
    layout->addWidget(List, 1);

    LVoices = new QLabel(this);
    LVoices->setWordWrap(true);
    LVoices->setMinimumHeight(2 * fontMetrics().height() + 4);
    layout->addWidget(LVoices);

    auto* buttons = new QHBoxLayout;
    BListen = new QPushButton("Listen", this);
    SESlot = new QSpinBox(this);
    SESlot->setRange(1, cs1x::PerformanceCount);
    SESlot->setPrefix("User ");
    BSendToSlot = new QPushButton("Send to User Slot", this);
    BExport = new QPushButton("Export...", this);
    BDuplicates = new QPushButton("Find Duplicates", this);
    buttons->addWidget(BListen);
    buttons->addWidget(SESlot);
    buttons->addWidget(BSendToSlot);
    buttons->addStretch(1);
    buttons->addWidget(BExport);
    buttons->addWidget(BDuplicates);
    layout->addLayout(buttons);
    resize(640, 480);

    // Typing filters after a short pause, so a fast typist does not wait for every letter.
    m_filterDelay.setSingleShot(true);
    m_filterDelay.setInterval(150);
    connect(&m_filterDelay, &QTimer::timeout, this, &TLibraryWindow::ApplyFilter);
    const auto typed = [this] {
        if (m_search)
            searchOnItsOwn();
        else
            m_filterDelay.start();
    };
    connect(ESearch, &QLineEdit::textChanged, this, typed);
    // A choice applies at once; in a large library on the search's own thread too.
    const auto chosen = [this] {
        if (m_search)
            searchOnItsOwn();
        else
            ApplyFilter();
    };
    connect(CBSource, &QComboBox::currentIndexChanged, this, chosen);
    connect(CBWhen, &QComboBox::currentIndexChanged, this, chosen);
    connect(List->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TLibraryWindow::showVoices);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TLibraryWindow::showVoices);
    connect(BListen, &QPushButton::clicked, this, &TLibraryWindow::listen);
    connect(BSendToSlot, &QPushButton::clicked, this, &TLibraryWindow::sendToSlot);
    connect(BExport, &QPushButton::clicked, this, &TLibraryWindow::exportSelected);
    connect(BDuplicates, &QPushButton::clicked, this, &TLibraryWindow::findDuplicates);

    connect(ESound, &QLineEdit::textChanged, this, typed);
    library::PlayThrough::Hooks hooks;
    hooks.toEditBuffer = [this](const cs1x::TPerformanceImage& image) { toEditBuffer(image); };
    hooks.sendShort = [](BYTE status, BYTE data1, BYTE data2) {
        if (MidiOutPort)
            MidiOutPort->PutShort(status, data1, data2);
    };
    hooks.channel = [] {
        core::Core* c = core::Core::find();
        return c ? c->UtilityData(cs1x::UtilityTransmitChannel) : BYTE(0);
    };
    m_playThrough = new library::PlayThrough(m_library, std::move(hooks), this);
    connect(BPlayThrough, &QPushButton::clicked, this, &TLibraryWindow::playThrough);
    // A reading of parameters under way is followed a few times a second.
    m_readingShown.setInterval(250);
    connect(&m_readingShown, &QTimer::timeout, this, &TLibraryWindow::showReading);
    showReading();
    // The hit playing is the current row, so its voices show under the list.
    connect(m_playThrough, &library::PlayThrough::HitStarted, this, [this](int index) {
        while (index >= m_model->rowCount() && m_model->canFetchMore({}))
            m_model->fetchMore({});
        if (index < m_model->rowCount())
            List->setCurrentIndex(m_model->index(index, 0));
    });
    connect(m_playThrough, &library::PlayThrough::Finished, this,
            [this] { BPlayThrough->setText("Play Through Results"); });
    connect(m_playThrough, &library::PlayThrough::Failed, this, [this](const QString& message) {
        BPlayThrough->setText("Play Through Results");
        platform::ui::messageBox(message.toStdString(), platform::ui::Icon::Error,
                                 platform::ui::Ok);
    });
}

TLibraryWindow::~TLibraryWindow() = default;

void TLibraryWindow::showReading() {
    const library::Library::Reading reading = m_library.ParameterReading();
    if (reading.running && reading.total > 0) {
        LReading->setText(QStringLiteral("Reading the parameters of the library's performances "
                                         "for the search by sound: %L1 of %L2. Until then it "
                                         "finds only those read.")
                              .arg(reading.done)
                              .arg(reading.total));
        LReading->show();
    }
    if (reading.running) {
        if (!m_readingShown.isActive())
            m_readingShown.start();
        return;
    }
    const bool wasShown = m_readingShown.isActive();
    m_readingShown.stop();
    LReading->hide();
    // Done: the search by sound now finds every performance.
    if (wasShown && !ESound->text().trimmed().isEmpty())
        Reload();
}

void TLibraryWindow::Reload() {
    if (m_search)
        searchOnItsOwn();
    else
        ApplyFilter();
}

bool TLibraryWindow::Searching() const {
    return m_search && m_search->Busy();
}

bool TLibraryWindow::currentSearch(library::Library::Query& query,
                                   std::vector<library::ParameterCondition>& sound) {
    query.text = ESearch->text().trimmed().toStdString();
    query.source = SourceChoices[std::max(0, CBSource->currentIndex())].source;
    if (const int days = WhenChoices[std::max(0, CBWhen->currentIndex())].days) {
        const QDateTime from(QDate::currentDate().addDays(1 - days), QTime(0, 0));
        query.since = from.toMSecsSinceEpoch();
    }
    return soundConditions(sound);
}

void TLibraryWindow::ApplyFilter() {
    m_filterDelay.stop();
    library::Library::Query query;
    std::vector<library::ParameterCondition> sound;
    if (!currentSearch(query, sound))
        return;
    if (m_search) {
        m_asked = query;
        m_askedSound = sound;
        if (auto ids = m_search->FindNow(query, sound)) {
            showMatches(query, std::move(sound), std::move(*ids));
            return;
        }
    }
    // The performance shown stays the current one when it still matches.
    const std::int64_t shown = m_model->IdAt(List->currentIndex().row());
    m_model->SetQuery(query, std::move(sound));
    for (int row = 0; shown != 0 && row < m_model->rowCount(); ++row)
        if (m_model->IdAt(row) == shown) {
            List->setCurrentIndex(m_model->index(row, 0));
            break;
        }
}

void TLibraryWindow::searchOnItsOwn() {
    library::Library::Query query;
    std::vector<library::ParameterCondition> sound;
    if (!currentSearch(query, sound))
        return;
    m_asked = query;
    m_askedSound = sound;
    m_search->Find(query, std::move(sound));
}

void TLibraryWindow::showMatches(const library::Library::Query& query,
                                 std::vector<library::ParameterCondition> sound,
                                 std::vector<std::int64_t> ids) {
    // The performance shown stays the current one when it still matches.
    const std::int64_t shown = m_model->IdAt(List->currentIndex().row());
    m_model->ShowMatches(query, std::move(sound), std::move(ids));
    for (int row = 0; shown != 0 && row < m_model->rowCount(); ++row)
        if (m_model->IdAt(row) == shown) {
            List->setCurrentIndex(m_model->index(row, 0));
            break;
        }
}

bool TLibraryWindow::soundConditions(std::vector<library::ParameterCondition>& conditions) {
    const std::string text = ESound->text().trimmed().toStdString();
    std::string problem;
    try {
        if (!text.empty()) {
            if (!m_soundQuery)
                m_soundQuery = std::make_unique<library::SoundQuery>(cs1x::ConstantTables);
            conditions = m_soundQuery->Parse(text);
        }
    } catch (const std::exception& e) {
        problem = e.what();
    }
    LSoundProblem->setText(QString::fromStdString(problem));
    LSoundProblem->setVisible(!problem.empty());
    // A query not understood changes nothing in the list: the message says what to mend.
    return problem.empty();
}

QString TLibraryWindow::VoicesText() const {
    const auto entry = m_model->EntryAt(List->currentIndex().row());
    if (!entry)
        return {};
    const cs1x::TPerformanceImage image = library::ImageOf(entry->data);
    QStringList layers;
    for (int l = 1; l <= cs1x::LayerCount; ++l) {
        const cs1x::TLayerImage& layer = image.layer(l);
        if (cs1x::dataByte(layer, cs1x::LayerSwitch) == 0)
            continue;
        layers << QStringLiteral("Layer %1: %2")
                      .arg(l)
                      .arg(voiceName(cs1x::dataByte(layer, cs1x::LayerVoiceMsb),
                                     cs1x::dataByte(layer, cs1x::LayerVoiceLsb),
                                     cs1x::dataByte(layer, cs1x::LayerProgram)));
    }
    return layers.isEmpty() ? QStringLiteral("No layer is switched on.")
                            : layers.join(QStringLiteral("    "));
}

void TLibraryWindow::showVoices() {
    LVoices->setText(VoicesText());
}

std::vector<int> TLibraryWindow::selectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& i : List->selectionModel()->selectedRows())
        rows.insert(i.row());
    if (rows.empty() && List->currentIndex().isValid())
        rows.insert(List->currentIndex().row());
    return {rows.begin(), rows.end()};
}

void TLibraryWindow::listen() {
    const auto entry = m_model->EntryAt(List->currentIndex().row());
    if (!entry)
        return;
    try {
        toEditBuffer(library::ImageOf(entry->data));
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TLibraryWindow::toEditBuffer(const cs1x::TPerformanceImage& image) {
    // As the randomizer shows a new current performance: the edit buffer takes it, the
    // editor shows it, and it goes to the synthesizer.
    core::Core& c = core::Core::current();
    cs1x::CopyToCurrent(image, c.EditBuffer());
    ++RefreshSerial;
    c.RequestRefresh(0);
    c.SendCurrent();
}

void TLibraryWindow::playThrough() {
    if (m_playThrough->Running()) {
        m_playThrough->Stop();
        return;
    }
    std::vector<std::int64_t> ids = m_model->MatchIds();
    if (ids.empty())
        return;
    // Asked once here, not at every hit.
    if (core::Core* c = core::Core::find(); c && !c->IsOnlineOrGoOnline())
        return;
    BPlayThrough->setText("Stop");
    m_playThrough->Start(std::move(ids));
}

void TLibraryWindow::hideEvent(QHideEvent* event) {
    // Nobody listens to a window that is gone.
    m_playThrough->Stop();
    QWidget::hideEvent(event);
}

void TLibraryWindow::sendToSlot() {
    const auto entry = m_model->EntryAt(List->currentIndex().row());
    if (!entry)
        return;
    const int p = SESlot->value() - 1;
    try {
        core::Core& c = core::Core::current();
        c.UserBank()[static_cast<std::size_t>(p)] = library::ImageOf(entry->data);
        c.SendItems({p});
        c.RefreshControlPanel();
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
    Reload();
}

void TLibraryWindow::exportSelected() {
    std::vector<library::PerformanceData> chosen;
    for (int row : selectedRows())
        if (auto entry = m_model->EntryAt(row))
            chosen.push_back(entry->data);
    if (chosen.empty())
        return;
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Save;
    request.title = "Export Performances";
    request.filter = "SysEx files (*.syx);;MIDI files (*.mid)";
    request.defaultSuffix = "syx";
    const auto path = platform::ui::fileDialog(request);
    if (!path || path->empty())
        return;
    try {
        library::ExportPerformances(chosen, *path);
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}

void TLibraryWindow::findDuplicates() {
    auto names = [this](const std::vector<std::int64_t>& ids) {
        QStringList list;
        for (std::int64_t id : ids)
            if (auto e = m_library.Performance(id))
                list << QString::fromStdString(e->category + ":" + e->name);
        return list.join(QStringLiteral(", "));
    };
    QString text;
    const auto sameName = m_library.SameNameDifferentContent();
    const auto sameSound = m_library.SameSoundDifferentName();
    if (!sameName.empty()) {
        text += "The same name with different content:\n";
        for (const auto& group : sameName)
            text += "  " + names(group) + "\n";
    }
    if (!sameSound.empty()) {
        text += "The same sound under different names:\n";
        for (const auto& group : sameSound)
            text += "  " + names(group) + "\n";
    }
    if (text.isEmpty())
        text = "The library holds no duplicates.";
    platform::ui::messageBox(text.trimmed().toStdString(), platform::ui::Icon::Information,
                             platform::ui::Ok);
}
