// Graphics quality levels (how large the 3D picture is drawn) and the automatic choice from measured frames.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nb::fe {

enum class Quality { Low, Medium, High };

// The stored setting: "low", "medium" or "high"; absent or "auto" lets the window choose.
inline constexpr const char* kQualitySetting = "Graphics.Quality";

const char* QualityName(Quality quality);
std::optional<Quality> QualityNamed(std::string_view name);
// The 3D picture's share of the window along each side.
float RenderScaleOf(Quality quality);

// The automatic choice: starts at the top; a run of frames whose median draw time leaves too little of a
// 60 Hz frame for the game's own step goes one level down, and measures again. It never climbs back, so a
// passing stall cannot make it swing.
class QualityChooser {
public:
    static constexpr int kWarmupFrames = 20;  // shaders built, glyphs cached, the level settled
    static constexpr int kMeasuredFrames = 45;
    // The drawing's share of the 16.7 ms frame: the rest is the game's step and the present.
    static constexpr double kBudgetMs = 12.0;

    explicit QualityChooser(Quality start = Quality::High) : quality_(start) {}
    // One drawn frame's time (ms, drawing finished); true when that changed the quality.
    bool Add(double drawMs);
    Quality quality() const { return quality_; }
    bool settled() const { return settled_; }
    // The median of the last finished run of frames, for the log.
    double lastMedianMs() const { return lastMedian_; }

private:
    Quality quality_;
    bool settled_ = false;
    int skipped_ = 0;
    std::vector<double> times_;
    double lastMedian_ = 0;
};

}  // namespace nb::fe
