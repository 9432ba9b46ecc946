// Game clock: frame time scaled by the global time scale, unscaled time, the frame counter and the fixed
// step.
#pragma once

#include <cstdint>

namespace nb {

class Time {
public:
    // Length of the current frame in game seconds: real duration × time scale (0 while paused).
    // Inside a fixed step it is the fixed step length, scaled the same way.
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    // Real duration of the current frame, whatever the time scale.
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    // Takes effect from the next frame. Negative values are treated as 0.
    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    // Game seconds since the engine started (stands still while paused).
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    // Frames stepped so far; the first frame is 1.
    uint64_t frameCount() const { return frameCount_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    friend class Engine;
    float deltaTime_ = 0, unscaledDeltaTime_ = 0, timeScale_ = 1;
    float fixedDeltaTime_ = 0.02f;
    double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
    uint64_t frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace nb
