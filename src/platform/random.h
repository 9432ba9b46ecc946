// The game's one seeded random generator: PCG32, so a seed gives the same run on every platform and compiler.
#pragma once

#include <cstdint>

namespace nb {

class Random {
public:
    // Starts the sequence that `seed` names.
    explicit Random(uint64_t seed = 0) { Seed(seed); }

    // Restarts the sequence: after Seed(s) the draws repeat those of a fresh Random(s).
    void Seed(uint64_t seed);

    // The next raw 32-bit draw; every value equally likely.
    uint32_t NextU32();

    // Uniform float in [0, 1]; both 0 and 1 can come out.
    float Value() { return UnitFromBits(NextU32()); }

    // Uniform float between a and b, both bounds included (a > b is allowed; a == b returns a).
    float Range(float a, float b) { return RangeFromUnit(a, b, Value()); }

    // Uniform integer in [a, b): b itself never comes out. Returns a, drawing nothing, when b <= a.
    int Range(int a, int b);

    // The mapping Value() applies to one raw draw: 0 gives exactly 0, 0xFFFFFFFF exactly 1.
    static float UnitFromBits(uint32_t bits);

    // The mapping Range(a, b) applies to a Value(): unit 0 gives exactly a, unit 1 exactly b, and the
    // result never leaves [min(a, b), max(a, b)].
    static float RangeFromUnit(float a, float b, float unit);

private:
    uint64_t state_ = 0;
    uint64_t increment_ = 0;
};

}  // namespace nb
