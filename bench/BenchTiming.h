#pragma once

// Timing helpers shared by the benchmarks that run two ways side by side.

#include <algorithm>
#include <chrono>
#include <vector>

namespace benchtiming {

// The median of the values; 0 for none.
inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The wall-clock milliseconds a call takes.
template <typename Run> double millisecondsOf(Run &&run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

} // namespace benchtiming
