#include "TimingFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace bench {

Percentiles percentiles(std::vector<double> values) {
    Percentiles p;
    if (values.empty())
        return p;
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
    };
    p.p50 = at(0.5);
    p.p99 = at(0.99);
    p.max = values.back();
    return p;
}

double trimmedMean(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t cut = values.size() / 10;
    double sum = 0;
    for (std::size_t i = cut; i < values.size() - cut; ++i)
        sum += values[i];
    return sum / double(values.size() - 2 * cut);
}

Matching matchInOrder(const std::vector<std::vector<unsigned char>>& sent,
                      const std::vector<std::vector<unsigned char>>& arrived) {
    Matching m;
    m.matched.assign(sent.size(), -1);
    // Each arrival goes to the first sent message with its bytes not matched yet; one that
    // comes before a message sent earlier is out of order.
    std::map<std::vector<unsigned char>, std::vector<std::size_t>> waiting;
    for (std::size_t i = sent.size(); i-- > 0;)
        waiting[sent[i]].push_back(i);
    long last = -1;
    for (std::size_t a = 0; a < arrived.size(); ++a) {
        auto found = waiting.find(arrived[a]);
        if (found == waiting.end() || found->second.empty()) {
            ++m.reordered;
            continue;
        }
        const std::size_t i = found->second.back();
        found->second.pop_back();
        m.matched[i] = long(a);
        if (long(i) < last)
            ++m.reordered;
        last = std::max(last, long(i));
    }
    for (long a : m.matched)
        m.lost += a < 0;
    return m;
}

std::string row(const std::vector<std::string>& cells, const std::vector<int>& widths) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        char cell[64];
        std::snprintf(cell, sizeof cell, i == 0 ? "%-*s" : " %*s", widths[i], cells[i].c_str());
        line += cell;
    }
    return line;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace bench
