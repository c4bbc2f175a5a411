#pragma once
// The performances of a library in the list's order (the latest seen first) with the texts the
// filter looks in: the name, the category and every text the performance was seen from. Kept in
// memory and brought up to date from the file by the times performances were last seen, so a
// filter reads no row of the file; some 100 bytes a performance.

#include <QSqlDatabase>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace library {

class TextIndex {
public:
    // Reads what was seen since the last refresh (everything the first time). False when the
    // file could not be read; the index is then as it was.
    bool Refresh(QSqlDatabase& db);
    // The ids of the performances whose name, category or one of whose texts holds `text`
    // (ASCII letters in either case; empty: all), the latest seen first; only those marked in
    // `only` (by id) when it is given.
    std::vector<std::int64_t> Find(const std::string& text,
                                   const std::vector<bool>* only = nullptr) const;

private:
    struct Entry {
        std::int64_t id = 0; // 0: seen again later, its entry is further on
        std::int64_t lastSeen = 0;
        std::string texts; // name, category and the texts seen from, lower case, one after another
        std::uint16_t nameEnd = 0;
        std::uint16_t categoryEnd = 0;
    };
    void compact();

    std::vector<Entry> m_entries; // the earliest seen first
    std::unordered_map<std::int64_t, std::size_t> m_where;
    std::int64_t m_seenUpTo = 0;
    std::int64_t m_largestId = 0;
    std::size_t m_stale = 0;
};

} // namespace library
