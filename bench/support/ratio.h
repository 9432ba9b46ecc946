// A benchmark main that prints, after the usual table, the ratio of each measured case to its baseline.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace nb::bench {

// Pairs "case" with "baseline" by benchmark name (arguments included, e.g. "BM_Frame/1000").
struct Ratio {
    std::string label, measured, baseline;
    bool realTime = false;  // wall time (cases timed by hand, such as a child process), not CPU time
};

inline std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> r;
    return r;
}
inline void AddRatio(std::string label, std::string measured, std::string baseline, bool realTime = false) {
    Ratios().push_back({std::move(label), std::move(measured), std::move(baseline), realTime});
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

// With --benchmark_repetitions=N every figure is the median of the N runs (aggregates or not), and a ratio is
// the ratio of the two medians. --benchmark_enable_random_interleaving=true spreads the runs of all cases
// over the whole time, so that a busy spell on a shared machine does not fall on one side of a ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = Key(r);
            // With --benchmark_report_aggregates_only only the aggregates arrive: the median stands in.
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type != Run::RT_Iteration && !median) continue;
            Samples& cpu = median ? cpuMedian_ : cpu_;
            Samples& real = median ? realMedian_ : real_;
            cpu[name].push_back(r.GetAdjustedCPUTime());  // in the benchmark's time unit
            real[name].push_back(r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit));
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        bool header = false;
        for (const Ratio& r : Ratios()) {
            double m = r.realTime ? Median(real_, realMedian_, r.measured) : Time(r.measured);
            double b = r.realTime ? Median(real_, realMedian_, r.baseline) : Time(r.baseline);
            if (m <= 0 || b <= 0) continue;
            if (!header)
                std::printf("\n%-66s %10s %5s\n", "ratio (measured / baseline, same run)", "x", "runs");
            header = true;
            std::size_t runs = Runs(r.measured);
            std::printf("%-66s %10.2f %5s\n", r.label.c_str(), m / b,
                        runs ? std::to_string(runs).c_str() : "agg");
        }
        header = false;
        for (const Share& s : Shares()) {
            double m = Median(real_, realMedian_, s.measured);
            if (m <= 0) continue;
            if (!header) std::printf("\n%-66s %10s\n", "share of a budget", "%");
            header = true;
            std::printf("%-66s %10.1f\n", s.label.c_str(), 100.0 * m / s.budgetSeconds);
        }
    }
    // Median CPU time per iteration of a case, in its time unit; 0 when it did not run.
    double Time(const std::string& name) const { return Median(cpu_, cpuMedian_, name); }

private:
    using Samples = std::map<std::string, std::vector<double>>;
    static std::string Key(const Run& r) {
        benchmark::BenchmarkName n = r.run_name;
        n.repetitions.clear();
        return n.str();
    }
    static double Median(const Samples& samples, const Samples& medians, const std::string& name) {
        auto it = samples.find(name);
        if (it == samples.end() || it->second.empty()) {
            it = medians.find(name);
            if (it == medians.end() || it->second.empty()) return 0;
        }
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        std::size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::size_t Runs(const std::string& name) const {
        auto it = cpu_.find(name);
        return it == cpu_.end() ? 0 : it->second.size();  // 0: only the median aggregate was reported
    }
    Samples cpu_, real_, cpuMedian_, realMedian_;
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
