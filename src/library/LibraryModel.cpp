#include "library/LibraryModel.h"

#include <QDateTime>

#include <algorithm>

namespace library {

LibraryModel::LibraryModel(Library& library, QObject* parent)
    : QAbstractTableModel(parent), m_library(library) {
    Reload();
}

LibraryModel::LibraryModel(Library& library, Empty, QObject* parent)
    : QAbstractTableModel(parent), m_library(library) {}

void LibraryModel::ShowMatches(const Library::Query& query,
                               std::vector<ParameterCondition> parameters,
                               std::vector<std::int64_t> ids) {
    beginResetModel();
    m_query = query;
    m_parameters = std::move(parameters);
    m_ids = std::move(ids);
    m_fetched = std::min(PageSize, static_cast<int>(m_ids.size()));
    m_cache.clear();
    m_cacheOrder.clear();
    endResetModel();
}

void LibraryModel::SetQuery(const Library::Query& query,
                            std::vector<ParameterCondition> parameters) {
    m_query = query;
    m_parameters = std::move(parameters);
    Reload();
}

void LibraryModel::Reload() {
    beginResetModel();
    m_ids = m_library.FindPerformances(m_query, m_parameters);
    m_fetched = std::min(PageSize, static_cast<int>(m_ids.size()));
    // Cached entries carry their latest sighting, which may have changed since they were read, so
    // a reload drops them.
    m_cache.clear();
    m_cacheOrder.clear();
    endResetModel();
}

// 0 stands for no row: with 600 matches and 256 fetched, row 256 gives 0 until the next page is
// in.
std::int64_t LibraryModel::IdAt(int row) const {
    return row >= 0 && row < m_fetched ? m_ids[static_cast<std::size_t>(row)] : 0;
}

std::optional<PerformanceEntry> LibraryModel::EntryAt(int row) const {
    if (const PerformanceEntry* e = cached(row))
        return *e;
    return std::nullopt;
}

// The pointer holds only until a later lookup evicts the entry or Reload clears the cache, so use
// it at once or copy it, as EntryAt does.
const PerformanceEntry* LibraryModel::cached(int row) const {
    const std::int64_t id = IdAt(row);
    if (id == 0)
        return nullptr;
    if (auto found = m_cache.find(id); found != m_cache.end())
        return &found->second;
    auto entry = m_library.Performance(id);
    if (!entry)
        return nullptr;
    // m_cache and m_cacheOrder hold the same ids. Evicting before the insert keeps the new entry
    // from being the victim; a hit does not renew an entry's place.
    if (m_cache.size() >= CacheSize) {
        m_cache.erase(m_cacheOrder.front());
        m_cacheOrder.pop_front();
    }
    m_cacheOrder.push_back(id);
    return &m_cache.emplace(id, std::move(*entry)).first->second;
}

int LibraryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_fetched;
}

int LibraryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString LibraryModel::SourceText(Source source) {
    switch (source) {
    case Source::Received:
        return QStringLiteral("Received");
    case Source::File:
        return QStringLiteral("File");
    case Source::Sent:
        return QStringLiteral("Sent");
    case Source::BankCompiler:
        return QStringLiteral("Bank Compiler");
    case Source::Randomizer:
        return QStringLiteral("Randomizer");
    case Source::Snapshot:
        return QStringLiteral("Before an overwrite");
    }
    return {};
}

QVariant LibraryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const PerformanceEntry* e = cached(index.row());
    if (!e)
        return {};
    switch (index.column()) {
    case ColumnName:
        return QString::fromStdString(e->name);
    case ColumnCategory:
        return QString::fromStdString(e->category);
    case ColumnSource: {
        const QString kind = SourceText(e->lastSource);
        if (e->lastSource == Source::File)
            return kind + QStringLiteral(": ") + QString::fromStdString(e->lastSourceText);
        return kind;
    }
    case ColumnSeen:
        return QDateTime::fromMSecsSinceEpoch(e->lastSeen)
            .toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    default:
        return {};
    }
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColumnName:
        return QStringLiteral("Name");
    case ColumnCategory:
        return QStringLiteral("Category");
    case ColumnSource:
        return QStringLiteral("Last seen from");
    case ColumnSeen:
        return QStringLiteral("Last seen");
    default:
        return {};
    }
}

Qt::ItemFlags LibraryModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled;
    return f;
}

bool LibraryModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_fetched < static_cast<int>(m_ids.size());
}

void LibraryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid())
        return;
    const int more = std::min(PageSize, static_cast<int>(m_ids.size()) - m_fetched);
    if (more <= 0)
        return;
    // The last row is inclusive, and m_fetched must change between the begin and end calls. With
    // 600 matches the count goes 256, 512, 600; the last step adds 88 rows, 512 to 599.
    beginInsertRows({}, m_fetched, m_fetched + more - 1);
    m_fetched += more;
    endInsertRows();
}

} // namespace library
