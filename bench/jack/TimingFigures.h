#pragma once
// The figures the timing benchmarks print: what arrived against what was sent, in order, and
// how far each arrival lies from its ideal moment.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct Percentiles {
    double p50 = 0, p99 = 0, max = 0;
};

// p50, p99 and the largest value of `values`.
Percentiles percentiles(std::vector<double> values);
// The mean of the middle 80 % (late outliers do not pull it).
double trimmedMean(std::vector<double> values);

// Matches what arrived against what was sent, both in order. `lost`: sent and never seen;
// `reordered`: seen, but not in the order sent (or not sent at all). `matched[i]` is the
// arrival index of sent message i, or -1.
struct Matching {
    std::size_t lost = 0;
    std::size_t reordered = 0;
    std::vector<long> matched;
};
Matching matchInOrder(const std::vector<std::vector<unsigned char>>& sent,
                      const std::vector<std::vector<unsigned char>>& arrived);

// A table row, column widths as the header gives them.
std::string row(const std::vector<std::string>& cells, const std::vector<int>& widths);
std::string fixed(double value, int decimals);

} // namespace bench
