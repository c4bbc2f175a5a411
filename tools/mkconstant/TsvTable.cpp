/*
 * Reads the whole file in the constructor, so a table that exists has a checked header and rows of
 * the right width. number() and text() then pick fields by column position, and number() checks
 * their contents when asked. Rows keep their line number so that error() can point to it later.
 */
#include "TsvTable.h"

#include <charconv>
#include <fstream>

namespace mkconstant {

namespace {

// Empty fields are kept: "a", two tabs and "b" give three fields, and a tab at the end adds an
// empty last one.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        // With no tab left, npos as the length takes the rest of the line.
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

} // namespace

TsvTable::TsvTable(const std::string& fileName, const std::vector<std::string>& columns)
    : m_fileName(fileName), m_columns(columns) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        throw TableError(fileName + ": cannot be read");
    std::string line;
    int number = 0;
    bool header = false;
    while (std::getline(in, line)) {
        // Comments and blank lines are counted too, so the number agrees with the one an editor
        // shows.
        ++number;
        // The file is opened as binary, so the '\r' of a Windows line end may still be there and
        // would become part of the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields = splitTabs(line);
        if (!header) {
            // Names, order and count must all agree, because the readers address columns by
            // position.
            if (fields != columns) {
                std::string expected;
                for (const std::string& c : columns)
                    expected += (expected.empty() ? "" : " ") + c;
                throw TableError(fileName + ":" + std::to_string(number) +
                                 ": the header must name the columns " + expected);
            }
            header = true;
            continue;
        }
        if (fields.size() != columns.size())
            throw TableError(fileName + ":" + std::to_string(number) + ": " +
                             std::to_string(fields.size()) + " fields, expected " +
                             std::to_string(columns.size()));
        m_rows.push_back({number, std::move(fields)});
    }
    if (!header)
        throw TableError(fileName + ": no header line");
}

TableError TsvTable::error(const Row& row, const std::string& what) const {
    return TableError(m_fileName + ":" + std::to_string(row.line) + ": " + what);
}

int TsvTable::number(const Row& row, std::size_t column, int lo, int hi) const {
    const std::string& field = row.fields.at(column);
    int value = 0;
    const char* end = field.data() + field.size();
    // from_chars takes no leading blank or plus sign and reports overflow in `ec`. It stops at the
    // first character that does not fit, so "12a" leaves `ptr` before the end and is refused.
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (field.empty() || ec != std::errc() || ptr != end)
        throw error(row, m_columns[column] + " \"" + field + "\" is not a number");
    if (value < lo || value > hi)
        throw error(row, m_columns[column] + " " + field + " is outside " + std::to_string(lo) +
                             ".." + std::to_string(hi));
    return value;
}

// The reference points into `row` and is valid only while that row lives.
const std::string& TsvTable::text(const Row& row, std::size_t column) const {
    return row.fields.at(column);
}

} // namespace mkconstant
