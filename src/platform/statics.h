// Process-wide values (class-wide fields of the game's managers) register how to reset themselves here,
// so that every test can start from a fresh process state.
#pragma once

#include <functional>
#include <vector>

namespace nb::statics {

// Adds a reset function; returns true so it can initialise a static flag at namespace scope.
inline bool OnReset(std::function<void()> reset);
// Runs every registered reset function, in registration order.
inline void ResetAll();

namespace detail {
inline std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}
}  // namespace detail

inline bool OnReset(std::function<void()> reset) {
    detail::Resets().push_back(std::move(reset));
    return true;
}

inline void ResetAll() {
    for (auto& r : detail::Resets()) r();
}

}  // namespace nb::statics
