// A benchmark main that prints, after the usual table, the ratio of each measured case to its baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nb::bench {

// Pairs "case" with "baseline" by benchmark name (arguments included, e.g. "BM_Frame/1000").
struct Ratio {
    std::string label, measured, baseline;
};

inline std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> r;
    return r;
}
inline void AddRatio(std::string label, std::string measured, std::string baseline) {
    Ratios().push_back({std::move(label), std::move(measured), std::move(baseline)});
}

// Prints a case's time per iteration as a share of a fixed budget (e.g. one 60 Hz frame).
struct Share {
    std::string label, measured;
    double budgetSeconds;
};
inline std::vector<Share>& Shares() {
    static std::vector<Share> s;
    return s;
}
inline void AddShare(std::string label, std::string measured, double budgetSeconds) {
    Shares().push_back({std::move(label), std::move(measured), budgetSeconds});
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                times_[r.benchmark_name()] = r.GetAdjustedCPUTime();  // in the benchmark's time unit
                seconds_[r.benchmark_name()] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const Ratio& r : Ratios()) {
            auto m = times_.find(r.measured), b = times_.find(r.baseline);
            if (m == times_.end() || b == times_.end() || b->second <= 0) continue;
            if (!header) std::printf("\n%-60s %10s\n", "ratio (measured / baseline, same run)", "x");
            header = true;
            std::printf("%-60s %10.2f\n", r.label.c_str(), m->second / b->second);
        }
        header = false;
        for (const Share& s : Shares()) {
            auto m = seconds_.find(s.measured);
            if (m == seconds_.end()) continue;
            if (!header) std::printf("\n%-60s %10s\n", "share of a budget", "%");
            header = true;
            std::printf("%-60s %10.1f\n", s.label.c_str(), 100.0 * m->second / s.budgetSeconds);
        }
    }
    double Time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> seconds_;
};

// Use instead of BENCHMARK_MAIN().
#define NB_BENCH_MAIN_WITH_RATIOS()                                       \
    int main(int argc, char** argv) {                                     \
        benchmark::Initialize(&argc, argv);                               \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        nb::bench::RatioReporter reporter;                                \
        benchmark::RunSpecifiedBenchmarks(&reporter);                     \
        benchmark::Shutdown();                                            \
        return 0;                                                         \
    }

}  // namespace nb::bench
