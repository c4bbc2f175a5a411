#include "SideBySide.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace librarybench {

std::vector<int> Counts(int argc, char** argv, std::vector<std::string>& rest) {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const long n = std::strtol(argv[i], &end, 10);
        if (end != argv[i] && *end == '\0' && n > 0)
            counts.push_back(static_cast<int>(n));
        else
            rest.emplace_back(argv[i]);
    }
    if (counts.empty())
        counts = {20000, 100000};
    return counts;
}

SideBySide::SideBySide(std::vector<int> counts) : m_counts(std::move(counts)) {}

void SideBySide::Set(const std::string& row, std::size_t column, const std::string& figure) {
    auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.label == row; });
    if (found == m_rows.end()) {
        m_rows.push_back({row, std::vector<std::string>(m_counts.size())});
        found = std::prev(m_rows.end());
    }
    if (column < found->figures.size())
        found->figures[column] = figure;
}

void SideBySide::Set(const std::string& row, std::size_t column, double figure, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, figure);
    Set(row, column, std::string(text));
}

void SideBySide::Print() const {
    std::size_t label = 0;
    for (const Row& r : m_rows)
        label = std::max(label, r.label.size());
    std::size_t width = 12;
    for (const Row& r : m_rows)
        for (const std::string& f : r.figures)
            width = std::max(width, f.size() + 2);
    std::printf("%-*s", static_cast<int>(label), "");
    for (int count : m_counts)
        std::printf("%*d", static_cast<int>(width), count);
    std::printf("\n");
    for (const Row& r : m_rows) {
        std::printf("%-*s", static_cast<int>(label), r.label.c_str());
        for (const std::string& f : r.figures)
            std::printf("%*s", static_cast<int>(width), f.c_str());
        std::printf("\n");
    }
    std::fflush(stdout);
}

Spread SpreadOf(std::vector<double> samples) {
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        const auto i = static_cast<std::size_t>(std::ceil(q * double(samples.size()))) - 1;
        return samples[std::min(i, samples.size() - 1)];
    };
    return {at(0.5), at(0.99)};
}

std::string Text(const Spread& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f / %.1f", s.median, s.p99);
    return text;
}

} // namespace librarybench
