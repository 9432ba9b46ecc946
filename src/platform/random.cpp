// PCG32 (XSH-RR output on a 64-bit LCG), seeded the way the reference implementation seeds it.
#include "platform/random.h"

#include <algorithm>

namespace nb {

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
// The reference demo's stream; keeping it lets a seed of 42 be checked against the published output.
constexpr uint64_t kStream = 54;

}  // namespace

void Random::Seed(uint64_t seed) {
    state_ = 0;
    increment_ = (kStream << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Random::NextU32() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + increment_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // Rejecting the few low draws that would make some results one draw more likely than others
    // (plain modulo is off by up to a third for spans near 2^32).
    const uint32_t threshold = (0u - span) % span;
    for (;;) {
        const uint32_t r = NextU32();
        if (r >= threshold) return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(r % span));
    }
}

float Random::UnitFromBits(uint32_t bits) {
    // 24 bits fill a float's mantissa exactly, so all 2^24 results are equally likely and the division
    // hits 0 and 1 exactly at the ends.
    return static_cast<float>(bits >> 8u) / 16777215.0f;
}

float Random::RangeFromUnit(float a, float b, float unit) {
    if (unit <= 0.0f) return a;
    if (unit >= 1.0f) return b;
    // In double so that b - a cannot overflow for bounds near the float limits.
    const double r = static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * unit;
    const auto lo = static_cast<double>(std::min(a, b));
    const auto hi = static_cast<double>(std::max(a, b));
    return static_cast<float>(std::clamp(r, lo, hi));
}

}  // namespace nb
