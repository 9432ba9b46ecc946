// Tests of number text: the same digits as the standard library's to_chars/from_chars (which the desktop
// build used before and the browser build lacks), and which texts the whole-text reader refuses.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace nb {
namespace {

// Compares number_text with std::to_chars as the reference, on hand-picked edge values and on
// random finite bit patterns, for both the shortest text and the full exact digits. Reading is
// checked with a table of accepted and refused texts, with float cases where rounding matters, and
// by reading shortest texts back to the same value. The random values come from a fixed seed, so a
// failure repeats with the same numbers.
template <typename T>
std::string StdShortest(T v) {
    // Without a format argument to_chars picks the shorter of fixed and exponent form. A double
    // then needs at most 24 characters, such as a sign, 17 digits, a point and "e-308", so the
    // error code goes unread.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

template <typename T>
std::vector<T> EdgeValues() {
    using L = std::numeric_limits<T>;
    // Some entries differ by type: 16777217 is 2^24 + 1, which double holds but float rounds to
    // 16777216. Minus zero equals zero, yet its text must keep the sign.
    std::vector<T> values = {T(0),         -T(0),           T(1),         T(-1),       T(0.1),
                             T(0.5),       T(1.5),          T(100),       T(1e-4),     T(1e-5),
                             T(123456),    T(1e15),         T(1e16),      T(1e20),     T(1e21),
                             T(1e22),      T(0.3),          T(2) / 3,     L::min(),    L::max(),
                             L::lowest(),  L::denorm_min(), L::epsilon(), T(9.5),      T(1e7),
                             T(123456789), T(1.2345678e-7), T(33554432),  T(16777217), T(4294967296.0)};
    // Powers of two and ten reach the long fixed forms and the switch to exponent notation.
    for (int e = -40; e <= 40; ++e) values.push_back(std::ldexp(T(1), e * 3));
    // These powers, and the powers of two up to 2^120 (about 1.3e36) above, stay finite and
    // nonzero in float too, so one list serves both types.
    for (int e = -30; e <= 30; ++e) values.push_back(static_cast<T>(std::pow(10.0, e)));
    return values;
}

// Random bit patterns cover every exponent; the finite ones are compared.
template <typename T, typename Bits>
std::vector<T> RandomValues(int count) {
    // Built anew on each call with the same seed, so a shorter list is the beginning of a longer
    // one of the same type.
    std::mt19937_64 rng(20270104);
    std::vector<T> values;
    while (static_cast<int>(values.size()) < count) {
        // Bits must be as wide as T or bit_cast does not compile. For float the cast keeps the low
        // 32 bits of the 64-bit draw.
        const T v = std::bit_cast<T>(static_cast<Bits>(rng()));
        if (std::isfinite(v)) values.push_back(v);
    }
    return values;
}

// The text must match character for character, including the choice between fixed and exponent
// form. Float needs its own overload: 0.1f is "0.1" as a float but 0.10000000149011612 once
// widened to double. The random loops use ASSERT, so they stop at the first mismatch.
TEST(NumberTextTest, ShortestTextMatchesToChars) {
    for (double v : EdgeValues<double>()) EXPECT_EQ(number_text::ShortestText(v), StdShortest(v)) << v;
    for (float v : EdgeValues<float>()) EXPECT_EQ(number_text::ShortestText(v), StdShortest(v)) << v;
    for (double v : RandomValues<double, uint64_t>(20000))
        ASSERT_EQ(number_text::ShortestText(v), StdShortest(v));
    for (float v : RandomValues<float, uint32_t>(20000))
        ASSERT_EQ(number_text::ShortestText(v), StdShortest(v));
}

TEST(NumberTextTest, NonFiniteText) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(number_text::ShortestText(inf), "inf");
    EXPECT_EQ(number_text::ShortestText(-inf), "-inf");
    EXPECT_EQ(number_text::ShortestText(std::numeric_limits<float>::quiet_NaN()), "nan");
    // Negating a NaN flips its sign bit. A test such as v < 0 is false for NaN, so the sign has to
    // come from the bit.
    EXPECT_EQ(number_text::ShortestText(-std::numeric_limits<double>::quiet_NaN()), "-nan");
}

// The digits of to_chars' scientific form with so many digits that only zeros are padded.
std::string StdExactDigits(double v, int& exponent) {
    // 1000 decimals plus the first digit, the point and the exponent come to about 1007
    // characters, which fit. The buffer is static and overwritten by the next call, so the text is
    // copied out before returning.
    static char buf[1200];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 1000);
    std::string text(buf, end);
    const auto e = text.find('e');
    exponent = std::stoi(text.substr(e + 1));
    // The digits read as d.ddd times ten to the exponent: 123456 gives "123456" with exponent 5,
    // and 100 gives "1" with exponent 2, since trailing zeros are dropped while the exponent
    // stays.
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') digits.push_back(text[i]);
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    // Zero loses all its digits above, so its expected form is an empty string with exponent 0.
    if (digits.empty()) exponent = 0;
    return digits;
}

TEST(NumberTextTest, ExactDigitsMatchToChars) {
    std::vector<double> values = EdgeValues<double>();
    for (double v : RandomValues<double, uint64_t>(3000)) values.push_back(v);
    for (double v : values) {
        int exponent = 0;
        const std::string expected = StdExactDigits(v, exponent);
        const number_text::Digits d = number_text::Exact(v);
        ASSERT_EQ(d.digits, expected) << v;
        ASSERT_EQ(d.exponent, exponent) << v;
        // The reference digits come from fabs, so the sign is compared apart; signbit also tells
        // minus zero from zero.
        ASSERT_EQ(d.negative, std::signbit(v)) << v;
    }
    // The smallest double has 751 significant digits.
    EXPECT_EQ(number_text::Exact(std::numeric_limits<double>::denorm_min()).digits.size(), 751u);
}

struct ParseCase {
    const char* text;
    bool accepted;
    double value;  // when accepted (as a double; floats compare after conversion)
};

// This suite has no name generator, so its tests are merely numbered; this text is what tells a
// reader which row failed.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" " << (c.accepted ? "reads" : "refused");
}

class NumberTextParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(NumberTextParseTest, Double) {
    const ParseCase& c = GetParam();
    double out = -12345;
    EXPECT_EQ(number_text::ParseFinite(c.text, out), c.accepted);
    if (c.accepted)
        EXPECT_EQ(out, c.value);
    else
        EXPECT_EQ(out, -12345) << "a refused text left its mark";
}

// "0e999" is zero whatever its exponent and must read, whereas "1e-400" is a nonzero number too
// small for a double and is refused rather than turned into 0. A leading plus is refused here,
// though the command-line reader takes "+5".
INSTANTIATE_TEST_SUITE_P(
    Texts, NumberTextParseTest,
    testing::Values(ParseCase{"1.5", true, 1.5}, ParseCase{"-0.25", true, -0.25}, ParseCase{".5", true, 0.5},
                    ParseCase{"5.", true, 5}, ParseCase{"1e3", true, 1000}, ParseCase{"1E+03", true, 1000},
                    ParseCase{"25e-1", true, 2.5}, ParseCase{"007", true, 7}, ParseCase{"0", true, 0},
                    ParseCase{"0.1", true, 0.1}, ParseCase{"4.9e-324", true, 4.9e-324},
                    ParseCase{"0e999", true, 0},
                    ParseCase{"1.7976931348623157e308", true, 1.7976931348623157e308},
                    ParseCase{"1e400", false, 0}, ParseCase{"1e-400", false, 0}, ParseCase{"", false, 0},
                    ParseCase{"-", false, 0}, ParseCase{".", false, 0}, ParseCase{"e5", false, 0},
                    ParseCase{"1e", false, 0}, ParseCase{"1e+", false, 0}, ParseCase{" 1", false, 0},
                    ParseCase{"1 ", false, 0}, ParseCase{"+1", false, 0}, ParseCase{"--1", false, 0},
                    ParseCase{"0x10", false, 0}, ParseCase{"inf", false, 0}, ParseCase{"nan", false, 0},
                    ParseCase{"1.2.3", false, 0}, ParseCase{"1,5", false, 0}));

TEST(NumberTextTest, FloatRangeAndRounding) {
    float out = 0;
    EXPECT_FALSE(number_text::ParseFinite("1e39", out));  // beyond float, fine for double
    EXPECT_FALSE(number_text::ParseFinite("1e-50", out));
    // The text is slightly below the largest float, but closer to it than to the float beneath, so
    // it must round up to max().
    ASSERT_TRUE(number_text::ParseFinite("3.4028234e38", out));
    EXPECT_EQ(out, std::numeric_limits<float>::max());
    // Read straight to float, not through a double: this text lies just above a float halfway point.
    ASSERT_TRUE(number_text::ParseFinite("1.00000005960464477550", out));
    // The halfway point is 1 + 2^-24 = 1.000000059604644775390625. A double cannot hold the tiny
    // excess of this text and would land exactly on that point; the second rounding, ties to even,
    // would then give 1.0 instead of the next float.
    EXPECT_EQ(out, std::nextafter(1.0f, 2.0f));
}

// ParseFinite has to take whatever form ShortestText chooses, exponents included. Floats are read
// as float because their shortest digits identify the value among floats, not among doubles.
TEST(NumberTextTest, ShortestTextReadsBack) {
    for (double v : RandomValues<double, uint64_t>(5000)) {
        double back = 0;
        ASSERT_TRUE(number_text::ParseFinite(number_text::ShortestText(v), back)) << v;
        ASSERT_EQ(back, v);
    }
    for (float v : RandomValues<float, uint32_t>(5000)) {
        float back = 0;
        const std::string text = number_text::ShortestText(v);
        ASSERT_TRUE(number_text::ParseFinite(text, back)) << text;
        ASSERT_EQ(back, v);
    }
}

}  // namespace
}  // namespace nb
