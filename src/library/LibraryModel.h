#pragma once
// The library's performances as a table for a view: one query finds the ids that match the
// filter; the rows are handed to the view in pages as it scrolls (canFetchMore/fetchMore), and
// an entry is read from the database only when a row is shown, then kept in a bounded cache.
// So a library of tens of thousands opens and filters at once.

#include "library/Library.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace library {

class LibraryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColumnName, ColumnCategory, ColumnSource, ColumnSeen, ColumnCount };
    // Rows handed to the view at a time.
    static constexpr int PageSize = 256;

    explicit LibraryModel(Library& library, QObject* parent = nullptr);
    // Empty until told its matches (ShowMatches): the search runs elsewhere.
    struct Empty {};
    LibraryModel(Library& library, Empty, QObject* parent = nullptr);

    // Shows the performances that match `query` (all for an empty one).
    void SetQuery(const Library::Query& query, std::vector<ParameterCondition> parameters = {});
    // Reads the matches again (after new entries came in).
    void Reload();
    // Shows `ids`, the matches of `query` found elsewhere, in order.
    void ShowMatches(const Library::Query& query, std::vector<ParameterCondition> parameters,
                     std::vector<std::int64_t> ids);
    // The number of matches, whether or not the view has fetched them yet.
    int MatchCount() const { return static_cast<int>(m_ids.size()); }
    std::int64_t IdAt(int row) const;
    // Every match in order, fetched by the view or not.
    const std::vector<std::int64_t>& MatchIds() const { return m_ids; }
    std::optional<PerformanceEntry> EntryAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Rows can be dragged (into the bank compiler's new bank).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The text of a source kind, as the list shows it.
    static QString SourceText(Source source);

private:
    const PerformanceEntry* cached(int row) const;

    Library& m_library;
    Library::Query m_query;
    std::vector<ParameterCondition> m_parameters;
    std::vector<std::int64_t> m_ids;
    int m_fetched = 0;
    // The entries last shown, at most CacheSize, the oldest dropped first.
    static constexpr std::size_t CacheSize = 2048;
    mutable std::unordered_map<std::int64_t, PerformanceEntry> m_cache;
    mutable std::list<std::int64_t> m_cacheOrder;
};

} // namespace library
