#pragma once
// A tab-separated text table: '#' lines are comments, the first other line names the columns,
// every following line is a row with exactly that many fields.

#include <stdexcept>
#include <string>
#include <vector>

namespace mkconstant {

// A fault in a table, reported as "file:line: what".
class TableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TsvTable {
public:
    struct Row {
        int line = 0;
        std::vector<std::string> fields;
    };

    // Reads `fileName` and checks that its header is `columns`.
    TsvTable(const std::string& fileName, const std::vector<std::string>& columns);

    const std::vector<Row>& rows() const { return m_rows; }
    const std::string& fileName() const { return m_fileName; }

    // A TableError naming the file and the row's line.
    TableError error(const Row& row, const std::string& what) const;
    // Field `column` of `row` as an integer in lo..hi.
    int number(const Row& row, std::size_t column, int lo, int hi) const;
    const std::string& text(const Row& row, std::size_t column) const;

private:
    std::string m_fileName;
    std::vector<std::string> m_columns;
    std::vector<Row> m_rows;
};

} // namespace mkconstant
