#pragma once

// Timing helpers shared by the benchmarks that run two ways side by side.

#include <algorithm>
#include <benchmark/benchmark.h>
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

// The counter names of the two sides of sideBySide.
struct SideNames {
    const char *a = "service_ms";
    const char *b = "in_process_ms";
};

// Times two ways of doing the same in alternating order, so that whatever
// else the machine does falls on both sides alike; the counters are medians
// over the pairs: the two sides' milliseconds under `names` and ratio (a / b
// per pair). `afterA` runs untimed after every run of side A (freeing what
// it built, say).
template <typename SideA, typename SideB, typename AfterA = void (*)()>
void sideBySide(
    benchmark::State &state, SideA &&sideA, SideB &&sideB, SideNames names = {},
    AfterA &&afterA = [] {}) {
    std::vector<double> aTimes, bTimes, ratios;
    bool aFirst = false;
    for (auto _ : state) {
        aFirst = !aFirst;
        double a = 0;
        double b = 0;
        if (aFirst) {
            a = millisecondsOf(sideA);
            afterA();
            b = millisecondsOf(sideB);
        } else {
            b = millisecondsOf(sideB);
            a = millisecondsOf(sideA);
            afterA();
        }
        aTimes.push_back(a);
        bTimes.push_back(b);
        ratios.push_back(b > 0 ? a / b : 0);
        state.SetIterationTime((a + b) / 1000.0);
    }
    state.counters[names.a] = median(aTimes);
    state.counters[names.b] = median(bTimes);
    state.counters["ratio"] = median(ratios);
}

// One small request per iteration; the counters are the 50th and 99th
// percentile latency per session (p50_ms, p99_ms) and round_trips per second.
template <typename Request> void roundTrips(benchmark::State &state, Request &&request) {
    std::vector<double> latencies;
    latencies.reserve(100000);
    for (auto _ : state)
        latencies.push_back(millisecondsOf(request));
    std::sort(latencies.begin(), latencies.end());
    const double p99 = latencies.empty()
                           ? 0
                           : latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
    const double p50 = latencies.empty() ? 0 : latencies[latencies.size() / 2];
    state.counters["p50_ms"] = benchmark::Counter(p50, benchmark::Counter::kAvgThreads);
    state.counters["p99_ms"] = benchmark::Counter(p99, benchmark::Counter::kAvgThreads);
    state.counters["round_trips"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace benchtiming
