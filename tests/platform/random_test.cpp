// Tests of the seeded generator: the fixed sequence, the bounds of both ranges and an even spread.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

namespace nb {
namespace {

// Checks the generator from outside: exact outputs for known seeds, then the limits of its int and
// float ranges, then how evenly the results fall. Tests that draw numbers build their generators
// from literal seeds, so the statistical limits pass or fail the same way on each run. The static
// mappings UnitFromBits and RangeFromUnit are called directly with chosen inputs, because random
// draws would hardly ever land exactly on the ends.
TEST(RandomTest, SeedFortyTwoGivesThePublishedPcg32Sequence) {
    // The first outputs of the PCG32 reference demo (seed 42, stream 54): the same on every platform.
    Random random(42);
    const std::array<uint32_t, 6> expected = {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u,
                                              0x83d2f293u, 0xbfa4784bu, 0xcbed606eu};
    for (uint32_t value : expected) EXPECT_EQ(random.NextU32(), value);
}

TEST(RandomTest, SameSeedRepeatsAndSeedRestarts) {
    Random a(7), b(7), other(8);
    std::vector<uint32_t> first;
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const uint32_t x = a.NextU32();
        first.push_back(x);
        EXPECT_EQ(x, b.NextU32());
        if (other.NextU32() != x) differs = true;
    }
    EXPECT_TRUE(differs);
    // Seeding must undo the 1000 draws made so far, so that the replay matches from the first
    // value.
    a.Seed(7);
    for (uint32_t x : first) ASSERT_EQ(a.NextU32(), x);
}

TEST(RandomTest, IntRangeStaysInHalfOpenIntervalAndReachesBothEnds) {
    struct Case {
        int a, b;
    };
    // The case {5, 6} holds a single value, which counts as both low and high. The last two cases
    // sit at the int limits, where careless signed arithmetic on the bounds would overflow.
    const Case cases[] = {{0, 2}, {-3, -1}, {5, 6}, {-1, 1}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    Random random(1);
    for (const Case& c : cases) {
        bool sawLow = false, sawHigh = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = random.Range(c.a, c.b);
            ASSERT_GE(v, c.a) << c.a << ".." << c.b;
            ASSERT_LT(v, c.b) << c.a << ".." << c.b;
            sawLow |= v == c.a;
            // The upper bound is exclusive, so {-3, -1} can give only -3 and -2.
            sawHigh |= v == c.b - 1;
        }
        EXPECT_TRUE(sawLow && sawHigh) << c.a << ".." << c.b;
    }
}

TEST(RandomTest, IntRangeOfFullWidthStaysInside) {
    Random random(3);
    // The span is 2^32 - 1, which doesn't fit in an int. Only the upper bound needs a check, since
    // no int is below INT_MIN.
    for (int i = 0; i < 10000; ++i) ASSERT_LT(random.Range(INT_MIN, INT_MAX), INT_MAX);
}

TEST(RandomTest, EmptyIntRangeReturnsLowerBoundAndDrawsNothing) {
    Random random(5), reference(5);
    EXPECT_EQ(random.Range(4, 4), 4);
    EXPECT_EQ(random.Range(9, 2), 9);
    // Both generators share a seed, so equal next values show that neither empty call used up a
    // draw.
    EXPECT_EQ(random.NextU32(), reference.NextU32());
}

TEST(RandomTest, UnitMappingHitsZeroAndOneExactly) {
    EXPECT_EQ(Random::UnitFromBits(0u), 0.0f);
    EXPECT_EQ(Random::UnitFromBits(0xFFFFFFFFu), 1.0f);
    EXPECT_LT(Random::UnitFromBits(0xFFFFFEFFu), 1.0f);
    EXPECT_GT(Random::UnitFromBits(0x100u), 0.0f);
}

TEST(RandomTest, FloatRangeEndsAreExactAndResultsStayInside) {
    struct Case {
        float a, b;
    };
    // Bounds whose difference does not round-trip in float, reversed bounds and the float limits.
    const float big = std::numeric_limits<float>::max();
    // For {-big, big} the difference overflows to infinity, so a plain a + (b - a) * unit would
    // give NaN at unit 0.
    const Case cases[] = {{0.1f, 0.3f}, {0.3f, 0.1f}, {-7.25f, 1e-3f}, {-big, big}, {1e-30f, 3e7f}};
    Random random(11);
    for (const Case& c : cases) {
        EXPECT_EQ(Random::RangeFromUnit(c.a, c.b, 0.0f), c.a);
        EXPECT_EQ(Random::RangeFromUnit(c.a, c.b, 1.0f), c.b);
        const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
        // 0.99999994f is the largest float below 1, where rounding is likeliest to push a result
        // past the end.
        for (float unit : {1e-7f, 0.5f, 0.99999994f}) {
            const float v = Random::RangeFromUnit(c.a, c.b, unit);
            EXPECT_GE(v, lo);
            EXPECT_LE(v, hi);
        }
        for (int i = 0; i < 2000; ++i) {
            const float v = random.Range(c.a, c.b);
            ASSERT_GE(v, lo);
            ASSERT_LE(v, hi);
        }
    }
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, IntRangeIsEvenlySpread) {
    // Chi-square over ten buckets; 27.88 is the 0.1% critical value for nine degrees of freedom.
    Random random(2024);
    constexpr int kDraws = 100000;
    std::array<int, 10> counts{};
    for (int i = 0; i < kDraws; ++i) ++counts[static_cast<std::size_t>(random.Range(0, 10))];
    double chi2 = 0;
    // Each bucket expects 10000 draws, so one holding 10100 adds 100 * 100 / 10000 = 1.
    for (int n : counts) chi2 += (n - kDraws / 10.0) * (n - kDraws / 10.0) / (kDraws / 10.0);
    EXPECT_LT(chi2, 27.88);
}

TEST(RandomTest, WideIntRangeHasNoModuloBias) {
    // A span of 3 * 2^30: folding raw draws with plain modulo would put half the results in the first
    // third instead of a third.
    Random random(99);
    constexpr int kDraws = 30000;
    const int a = INT_MIN, b = (1 << 30);  // b - a == 3 * 2^30
    int low = 0;
    for (int i = 0; i < kDraws; ++i) low += random.Range(a, b) < INT_MIN + (1 << 30) ? 1 : 0;
    // The standard deviation of the share is about 0.0027, so 0.02 leaves ample room while a
    // biased 0.5 still fails.
    EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3.0, 0.02);
}

TEST(RandomTest, ValueIsEvenlySpread) {
    Random random(77);
    constexpr int kDraws = 100000;
    std::array<int, 10> counts{};
    for (int i = 0; i < kDraws; ++i) {
        const float v = random.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // Value() may return exactly 1, and 1 * 10 would index past the last bucket, so it is
        // folded into bucket 9.
        ++counts[std::min<std::size_t>(9, static_cast<std::size_t>(v * 10))];
    }
    double chi2 = 0;
    for (int n : counts) chi2 += (n - kDraws / 10.0) * (n - kDraws / 10.0) / (kDraws / 10.0);
    EXPECT_LT(chi2, 27.88);
}

}  // namespace
}  // namespace nb
