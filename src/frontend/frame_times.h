// The figure line of a timed window run: the median and 99th-percentile frame time, and the share of frames
// that missed a 60 Hz display's 16.7 ms.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace nb::fe {

struct FrameTimeFigures {
    std::size_t frames = 0;
    double medianMs = 0, p99Ms = 0;
    double overBudgetShare = 0;  // of frames over 1000 / 60 ms
};

// Nearest-rank percentiles: every figure is a frame time some frame took.
inline FrameTimeFigures SummarizeFrameTimes(std::vector<double> ms) {
    FrameTimeFigures f;
    f.frames = ms.size();
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double p) {
        auto k = static_cast<std::size_t>(std::ceil(p * static_cast<double>(ms.size())));
        return ms[std::clamp<std::size_t>(k, 1, ms.size()) - 1];
    };
    f.medianMs = rank(0.5);
    f.p99Ms = rank(0.99);
    const double budget = 1000.0 / 60.0;
    auto over = ms.end() - std::upper_bound(ms.begin(), ms.end(), budget);
    f.overBudgetShare = static_cast<double>(over) / static_cast<double>(ms.size());
    return f;
}

inline std::string FrameTimeLine(const FrameTimeFigures& f) {
    char line[160];
    std::snprintf(line, sizeof line, "frame time: median %.2f ms, 99th percentile %.2f ms, %.1f%% over 16.7 ms (%zu frames)",
                  f.medianMs, f.p99Ms, 100 * f.overBudgetShare, f.frames);
    return line;
}

}  // namespace nb::fe
