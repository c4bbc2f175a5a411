#include "windows/monitor/TMidiMonitor.h"

#include "core/Core.h"
#include "cs1x/LoadConstantTables.h"
#include "platform/Clock.h"
#include "platform/ui/Dialogs.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace monitor {

MonitorCapture& ProgramCapture() {
    static MonitorCapture capture;
    return capture;
}

// The messages the filter lets through, by serial number, decoded only when a row is drawn.
// New messages are appended and those the record let go removed, so the view keeps its place;
// a change of the filter fills it again.
class MonitorListModel : public QAbstractListModel {
public:
    MonitorListModel(const MonitorLog& log, QObject* parent)
        : QAbstractListModel(parent), m_log(log) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        try {
            return QString::fromStdString(Line(index.row()));
        } catch (const std::exception& e) {
            return QString::fromStdString(e.what()); // a row that cannot be decoded says why
        }
    }
    std::string Line(int row) const {
        const std::uint64_t serial = m_rows[std::size_t(row)];
        // A row the record has just let go, asked for while the view is told it goes.
        if (serial < m_log.FirstSerial() || serial >= m_log.EndSerial())
            return {};
        return MessageLine(m_log.BySerial(serial), m_log.Origin(), &cs1x::ConstantTables);
    }
    // The rows again from the record and the filter. What may fail (memory) is done before
    // the view is told, so the view never sees half a change.
    void Refill(const MonitorFilter& filter) {
        std::vector<std::uint64_t> rows = passing(filter, m_log.FirstSerial());
        beginResetModel();
        m_rows.swap(rows);
        m_seen = m_log.EndSerial();
        endResetModel();
    }
    // Follows the record: drops the rows it let go, appends what came.
    void Follow(const MonitorFilter& filter) {
        std::vector<std::uint64_t> added = passing(filter, std::max(m_seen, m_log.FirstSerial()));
        m_rows.reserve(m_rows.size() + added.size());
        m_seen = m_log.EndSerial();
        std::size_t gone = 0;
        while (gone < m_rows.size() && m_rows[gone] < m_log.FirstSerial())
            ++gone;
        if (gone > 0) {
            beginRemoveRows({}, 0, int(gone) - 1);
            m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(gone));
            endRemoveRows();
        }
        if (added.empty())
            return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + added.size()) - 1);
        m_rows.insert(m_rows.end(), added.begin(), added.end());
        endInsertRows();
    }

private:
    // The serials from `from` on that the filter lets through.
    std::vector<std::uint64_t> passing(const MonitorFilter& filter, std::uint64_t from) const {
        std::vector<std::uint64_t> rows;
        for (std::uint64_t s = from; s < m_log.EndSerial(); ++s)
            if (filter.Passes(m_log.BySerial(s)))
                rows.push_back(s);
        return rows;
    }

    const MonitorLog& m_log;
    std::vector<std::uint64_t> m_rows;
    std::uint64_t m_seen = 0; // the serial after the last one looked at
};

} // namespace monitor

using monitor::MessageKind;

TMidiMonitor::TMidiMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("MidiMonitor");
    setWindowTitle("MIDI Monitor");
    resize(760, 480);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    m_out = new QCheckBox("Out", this);
    m_out->setObjectName("CBOut");
    m_in = new QCheckBox("In", this);
    m_in->setObjectName("CBIn");
    filterRow->addWidget(m_out);
    filterRow->addWidget(m_in);
    filterRow->addStretch();
    m_pause = new QPushButton("Pause", this);
    m_pause->setObjectName("BPause");
    m_pause->setCheckable(true);
    m_clear = new QPushButton("Clear", this);
    m_clear->setObjectName("BClear");
    m_save = new QPushButton("Save as...", this);
    m_save->setObjectName("BSave");
    filterRow->addWidget(m_pause);
    filterRow->addWidget(m_clear);
    filterRow->addWidget(m_save);
    layout->addLayout(filterRow);

    auto* kinds = new QGridLayout;
    for (int k = 0; k < monitor::MessageKindCount; ++k) {
        auto* box = new QCheckBox(monitor::MessageKindNames[std::size_t(k)], this);
        box->setObjectName(QString("CBKind%1").arg(k));
        kinds->addWidget(box, k / 6, k % 6);
        m_kinds[std::size_t(k)] = box;
    }
    layout->addLayout(kinds);

    m_list = new QListView(this);
    m_list->setObjectName("LVMessages");
    m_list->setUniformItemSizes(true);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_model = new monitor::MonitorListModel(m_log, this);
    m_list->setModel(m_model);
    layout->addWidget(m_list, 1);
    m_status = new QLabel(this);
    m_status->setObjectName("LStatus");
    layout->addWidget(m_status);

    for (QCheckBox* box : {m_out, m_in})
        box->setChecked(true);
    for (QCheckBox* box : m_kinds)
        box->setChecked(true);
    for (QCheckBox* box : {m_out, m_in})
        connect(box, &QCheckBox::toggled, this, [this] { refilter(); });
    for (QCheckBox* box : m_kinds)
        connect(box, &QCheckBox::toggled, this, [this] { refilter(); });
    connect(m_pause, &QPushButton::toggled, this, [this](bool on) { PauseClick(on); });
    connect(m_clear, &QPushButton::clicked, this, [this] { ClearClick(); });
    connect(m_save, &QPushButton::clicked, this, [this] { SaveClick(); });

    platform::setMidiTap(&monitor::ProgramCapture());
    m_timer = new QTimer(this);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, [this] { Drain(); });
    m_timer->start();
    if (core::Core* c = core::Core::find())
        connect(c, &core::Core::connectionNoted, this,
                [this](const std::string& line) { Note(line); });
    showStatus();
}

TMidiMonitor::~TMidiMonitor() {
    platform::setMidiTap(nullptr);
}

monitor::MonitorFilter TMidiMonitor::Filter() const {
    monitor::MonitorFilter filter;
    filter.Out = m_out->isChecked();
    filter.In = m_in->isChecked();
    for (std::size_t k = 0; k < m_kinds.size(); ++k)
        filter.Kinds[k] = m_kinds[k]->isChecked();
    return filter;
}

void TMidiMonitor::Drain() {
    try {
        const std::size_t taken = m_log.Drain(monitor::ProgramCapture());
        if (taken == 0 || m_log.Paused()) {
            showStatus();
            return;
        }
        const QScrollBar* bar = m_list->verticalScrollBar();
        const bool atEnd = bar->value() == bar->maximum();
        m_model->Follow(Filter());
        showStatus();
        if (atEnd)
            m_list->scrollToBottom();
    } catch (const std::exception& e) {
        // Out of memory for the record: what was taken is shown, the rest waits.
        m_status->setText(QString::fromStdString(e.what()));
    }
}

void TMidiMonitor::Note(const std::string& text) {
    try {
        m_log.Drain(monitor::ProgramCapture());
        if (!m_log.Paused())
            m_log.AddNote(timeGetTime(), text);
        m_model->Follow(Filter());
        showStatus();
    } catch (const std::exception& e) {
        m_status->setText(QString::fromStdString(e.what()));
    }
}

void TMidiMonitor::refilter() {
    try {
        m_model->Refill(Filter());
        showStatus();
    } catch (const std::exception& e) {
        m_status->setText(QString::fromStdString(e.what()));
    }
}

void TMidiMonitor::showStatus() {
    QString text = QString("Out: %1   In: %2   Shown: %3")
                       .arg(m_log.TotalOut())
                       .arg(m_log.TotalIn())
                       .arg(m_model->rowCount());
    if (m_log.Paused())
        text += QString("   Paused, not recorded: %1").arg(m_log.Skipped());
    if (const auto lost = monitor::ProgramCapture().Dropped())
        text += QString("   Lost: %1").arg(lost);
    m_status->setText(text);
}

std::vector<std::string> TMidiMonitor::ShownLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < m_model->rowCount(); ++row)
        lines.push_back(m_model->Line(row));
    return lines;
}

void TMidiMonitor::PauseClick(bool paused) {
    m_log.SetPaused(paused);
    m_pause->setChecked(paused);
    showStatus();
}

void TMidiMonitor::ClearClick() {
    m_log.Clear();
    refilter();
}

void TMidiMonitor::SaveClick() {
    platform::ui::FileDialogRequest request;
    request.kind = platform::ui::FileDialogKind::Save;
    request.title = "Save MIDI Monitor";
    request.filter = "SysEx files (*.syx);;Text files (*.txt)";
    request.defaultSuffix = "syx";
    const auto path = platform::ui::fileDialog(request);
    if (!path)
        return;
    try {
        const bool sysEx = QString::fromStdString(*path).endsWith(".syx", Qt::CaseInsensitive);
        if (sysEx)
            m_log.SaveSysEx(*path, Filter());
        else
            m_log.SaveText(*path, Filter(), &cs1x::ConstantTables);
    } catch (const std::exception& e) {
        platform::ui::messageBox(e.what(), platform::ui::Icon::Error, platform::ui::Ok);
    }
}
