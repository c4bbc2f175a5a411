#pragma once
// The library benchmarks' figures for several library sizes, one column a size: each line a
// measurement, each column what it came to at that size. Rows keep the order they were first
// added in.

#include <cstddef>
#include <string>
#include <vector>

namespace librarybench {

// The library sizes given on the command line (every argument that is a positive number), or
// 20,000 and 100,000. The other arguments are left in `rest`, in order.
std::vector<int> Counts(int argc, char** argv, std::vector<std::string>& rest);

class SideBySide {
public:
    explicit SideBySide(std::vector<int> counts);
    // The figure of `row` for the size in column `column`.
    void Set(const std::string& row, std::size_t column, const std::string& figure);
    void Set(const std::string& row, std::size_t column, double figure, int decimals = 1);
    // The table, a header with the sizes first.
    void Print() const;

private:
    std::vector<int> m_counts;
    struct Row {
        std::string label;
        std::vector<std::string> figures;
    };
    std::vector<Row> m_rows;
};

// Latencies of one measurement repeated: the median and the 99th percentile (the worst of
// fewer than 100).
struct Spread {
    double median = 0;
    double p99 = 0;
};
Spread SpreadOf(std::vector<double> samples);
std::string Text(const Spread& s);

} // namespace librarybench
