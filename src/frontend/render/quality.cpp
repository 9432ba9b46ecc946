// Quality names, their render scales and the automatic choice.
#include "frontend/render/quality.h"

#include <algorithm>

namespace nb::fe {

namespace {

struct Level {
    Quality quality;
    const char* name;
    float renderScale;
};
// Half the pixels along each side quarters the lighting's cost; the interface stays at the window's size.
constexpr Level kLevels[] = {{Quality::Low, "low", 0.5f}, {Quality::Medium, "medium", 0.75f}, {Quality::High, "high", 1.0f}};

}  // namespace

const char* QualityName(Quality q) {
    for (const Level& l : kLevels)
        if (l.quality == q) return l.name;
    return "high";
}

std::optional<Quality> QualityNamed(std::string_view name) {
    for (const Level& l : kLevels)
        if (name == l.name) return l.quality;
    return std::nullopt;
}

float RenderScaleOf(Quality q) {
    for (const Level& l : kLevels)
        if (l.quality == q) return l.renderScale;
    return 1;
}

bool QualityChooser::Add(double drawMs) {
    if (settled_) return false;
    if (skipped_ < kWarmupFrames) {
        ++skipped_;
        return false;
    }
    times_.push_back(drawMs);
    if (static_cast<int>(times_.size()) < kMeasuredFrames) return false;
    std::nth_element(times_.begin(), times_.begin() + static_cast<long>(times_.size() / 2), times_.end());
    lastMedian_ = times_[times_.size() / 2];
    times_.clear();
    if (lastMedian_ <= kBudgetMs || quality_ == Quality::Low) {
        settled_ = true;
        return false;
    }
    quality_ = quality_ == Quality::High ? Quality::Medium : Quality::Low;
    // The new size's first frames (a new target) are not what it costs.
    skipped_ = kWarmupFrames - 3;
    return true;
}

}  // namespace nb::fe
