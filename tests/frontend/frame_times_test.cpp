// The timed window run's figure line: nearest-rank percentiles and the share of frames over 16.7 ms.
#include "frontend/frame_times.h"

#include <gtest/gtest.h>

namespace nb::fe {
namespace {

TEST(FrameTimes, PercentilesAreFramesThatHappenedAndTheBudgetIsStrict) {
    // 100 frames: 1..100 ms, shuffled, so sorting is the summary's job.
    std::vector<double> ms;
    for (int i = 0; i < 100; ++i) ms.push_back((i * 37) % 100 + 1);
    FrameTimeFigures f = SummarizeFrameTimes(ms);
    EXPECT_EQ(f.frames, 100u);
    EXPECT_DOUBLE_EQ(f.medianMs, 50);
    EXPECT_DOUBLE_EQ(f.p99Ms, 99);
    EXPECT_DOUBLE_EQ(f.overBudgetShare, 0.84);  // 17..100 ms

    // A frame of exactly the budget is on time; one slow frame in a hundred is the 99th percentile's edge.
    std::vector<double> steady(99, 1000.0 / 60.0);
    steady.push_back(40);
    f = SummarizeFrameTimes(steady);
    EXPECT_DOUBLE_EQ(f.overBudgetShare, 0.01);
    EXPECT_DOUBLE_EQ(f.p99Ms, 1000.0 / 60.0);
}

TEST(FrameTimes, NoFramesGiveZeroesAndOneFrameIsEveryFigure) {
    FrameTimeFigures none = SummarizeFrameTimes({});
    EXPECT_EQ(none.frames, 0u);
    EXPECT_EQ(FrameTimeLine(none), "frame time: median 0.00 ms, 99th percentile 0.00 ms, 0.0% over 16.7 ms (0 frames)");
    FrameTimeFigures one = SummarizeFrameTimes({20});
    EXPECT_DOUBLE_EQ(one.medianMs, 20);
    EXPECT_DOUBLE_EQ(one.p99Ms, 20);
    EXPECT_DOUBLE_EQ(one.overBudgetShare, 1);
}

}  // namespace
}  // namespace nb::fe
