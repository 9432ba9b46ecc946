// Command-line numbers: what the shared reader takes, what it refuses, and what it says when it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/options/number_option.h"

namespace nb::options {
namespace {

// Runs two tables of command-line texts through the shared readers, one through ReadNumber and one
// through ReadWhole. Each row is a test of its own: it calls the reader with fixed bounds, then
// compares the return value, the output and, for a refusal, the whole error sentence. The output
// starts at -7, a value within both ranges that no row expects, so a missing write and a stray one
// both show up. The row's label becomes the test's name.
struct NumberCase {
    const char* label;
    const char* text;
    bool taken;
    double value;  // when taken
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// NumberCase; otherwise a failure would print the struct's raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, TakesDecimalsInRangeOnly) {
    const NumberCase& c = GetParam();
    double out = -7;
    std::string error;
    // Both bounds are inclusive: the rows "-10" and "1e3" are taken, while "-11" and "1000.5" are
    // refused.
    EXPECT_EQ(ReadNumber("--x", c.text, -10, 1000, out, error), c.taken);
    if (c.taken) {
        // Compared without tolerance, so "29.97" must give the very double that the compiler makes
        // of the literal 29.97.
        EXPECT_EQ(out, c.value);
        EXPECT_TRUE(error.empty()) << error;
    } else {
        EXPECT_EQ(out, -7) << "a refused value must leave the option as it was";
        EXPECT_EQ(error, "--x needs a number from -10 to 1000, not '" + std::string(c.text) + "'");
    }
}

// Labels end up in test names, so they must be unique and made of letters, digits or underscores.
// The NaN rows matter because NaN compares false with both bounds: a check that refuses on "below
// low or above high" would let it pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadNumberTest,
    ::testing::Values(NumberCase{"Whole", "60", true, 60}, NumberCase{"Fraction", "29.97", true, 29.97},
                      NumberCase{"Signs", "+5", true, 5}, NumberCase{"Negative", "-0.5", true, -0.5},
                      NumberCase{"NoLeadingDigit", ".5", true, 0.5},
                      NumberCase{"NoTrailingDigit", "5.", true, 5}, NumberCase{"Exponent", "1E2", true, 100},
                      NumberCase{"LowBound", "-10", true, -10}, NumberCase{"HighBound", "1e3", true, 1000},
                      NumberCase{"NaN", "nan", false, 0}, NumberCase{"NaNWithPayload", "nan(1)", false, 0},
                      NumberCase{"Infinity", "inf", false, 0},
                      NumberCase{"MinusInfinity", "-infinity", false, 0},
                      NumberCase{"OverflowsToInfinity", "1e400", false, 0},
                      NumberCase{"AboveRange", "1000.5", false, 0}, NumberCase{"BelowRange", "-11", false, 0},
                      NumberCase{"Hexadecimal", "0x10", false, 0}, NumberCase{"HexFloat", "0x1p3", false, 0},
                      NumberCase{"Empty", "", false, 0}, NumberCase{"OnlyAPoint", ".", false, 0},
                      NumberCase{"OnlyASign", "-", false, 0}, NumberCase{"NoExponentDigits", "1e", false, 0},
                      NumberCase{"TrailingText", "5fps", false, 0},
                      NumberCase{"LeadingSpace", " 5", false, 0}, NumberCase{"TrailingSpace", "5 ", false, 0},
                      NumberCase{"DecimalComma", "0,5", false, 0}, NumberCase{"TwoSigns", "+-5", false, 0}),
    [](const auto& p) { return std::string(p.param.label); });

struct WholeCase {
    const char* label;
    const char* text;
    bool taken;
    int64_t value;
};

void PrintTo(const WholeCase& c, std::ostream* os) {
    *os << c.label;
}

class ReadWholeTest : public ::testing::TestWithParam<WholeCase> {};

// The form of the text decides, not its value: "1.0" and "1e3" are refused although both are whole
// numbers.
TEST_P(ReadWholeTest, TakesDigitsInRangeOnly) {
    const WholeCase& c = GetParam();
    int64_t out = -7;
    std::string error;
    // The upper bound lies far above 2^53. A reader that went through double would round
    // 1000000000000000001 to the bound itself and take it, which the AboveRange row would catch.
    EXPECT_EQ(ReadWhole("--world", c.text, -3, 1'000'000'000'000'000'000, out, error), c.taken);
    if (c.taken) {
        EXPECT_EQ(out, c.value);
    } else {
        EXPECT_EQ(out, -7);
        EXPECT_EQ(error, "--world needs a whole number from -3 to 1000000000000000000, not '" +
                             std::string(c.text) + "'");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadWholeTest,
    ::testing::Values(WholeCase{"Digits", "42", true, 42}, WholeCase{"Plus", "+7", true, 7},
                      WholeCase{"Minus", "-3", true, -3}, WholeCase{"LeadingZeros", "007", true, 7},
                      WholeCase{"HighBound", "1000000000000000000", true, 1'000'000'000'000'000'000},
                      WholeCase{"AboveRange", "1000000000000000001", false, 0},
                      WholeCase{"BeyondInt64", "99999999999999999999", false, 0},
                      WholeCase{"BelowRange", "-4", false, 0}, WholeCase{"Fraction", "1.5", false, 0},
                      WholeCase{"WholeWithPoint", "1.0", false, 0}, WholeCase{"Exponent", "1e3", false, 0},
                      WholeCase{"NaN", "nan", false, 0}, WholeCase{"Infinity", "inf", false, 0},
                      WholeCase{"Empty", "", false, 0}, WholeCase{"OnlyASign", "+", false, 0},
                      WholeCase{"TwoSigns", "+-5", false, 0}, WholeCase{"DoubleMinus", "--5", false, 0},
                      WholeCase{"TrailingText", "2x", false, 0}, WholeCase{"LeadingSpace", " 2", false, 0}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace nb::options
