// Tests of composite formatting: the game's event and text patterns, number layout, rounding, alignment,
// escapes, errors and independence from the machine's locale.
#include "platform/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/log.h"
#include "support/rows.h"

namespace nb {
namespace {

// One row of the tables below. The arguments are held as a list because their number and types
// differ from row to row.
struct FormatCase {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* expected;
};

// GoogleTest finds this function by its name and parameter types; without it a failing row would
// be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << '"' << c.pattern << "\" -> \"" << c.expected << '"';
}

// Named by its place in the table too: a pattern may come back with other arguments and the same text.
std::string FormatCaseName(const testing::TestParamInfo<FormatCase>& info) {
    // GoogleTest takes only letters, digits and underscores in a test name, while patterns are
    // full of braces and colons, so the readable part goes through CaseName.
    return std::to_string(info.index) + "_" +
           test::CaseName(std::string(info.param.pattern) + " gives " + info.param.expected);
}

class FormatTableTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTableTest, Formats) {
    const FormatCase& c = GetParam();
    // The explicit span selects the form that takes a list; the variadic form has a test of its
    // own below.
    EXPECT_EQ(Format(c.pattern, std::span<const FormatArg>(c.args)), c.expected);
}

// An item is an index with an optional format: "{0:d2}" pads 3 to "03" but leaves 12 alone. Items
// may come in any order and repeat, so "{1} {0}" swaps its arguments and "{0}{0}" prints one
// twice. A float without a format prints as "0.78", not with the extra digits of its binary value.
INSTANTIATE_TEST_SUITE_P(
    GamePatterns, FormatTableTest,
    testing::Values(FormatCase{"Loc_start_{0:d2}_{1:d2}", {3, 1}, "Loc_start_03_01"},
                    FormatCase{"Loc_dead_{0:d2}_{1:d2}_{2:d2}", {3, 1, 2}, "Loc_dead_03_01_02"},
                    FormatCase{"Survival_dead_{0:d2}", {12}, "Survival_dead_12"},
                    FormatCase{"Power_buy_{0:d}", {3}, "Power_buy_3"}, FormatCase{"Tutor{0}", {5}, "Tutor5"},
                    FormatCase{"{0:F2}", {5.555555f}, "5.56"}, FormatCase{"{0:D}", {11}, "11"},
                    FormatCase{"{0}", {0.78f}, "0.78"},
                    FormatCase{"{1} {0}", {"world", "hello"}, "hello world"},
                    FormatCase{"{0}{0}", {"ab"}, "abab"}, FormatCase{"no args", {}, "no args"}),
                         FormatCaseName);

// D pads the digits and does not count the sign, so -5 with "d2" gives "-05" and not "-5". It
// never cuts: 123 stays "123". F and N use two decimals when no count is given, and N groups by
// thousands. G counts significant digits, so 12345 with "G3" becomes "1.23E+04", while a bare "g"
// keeps all five. The two long numbers are the ends of the signed and unsigned 64-bit ranges; the
// lowest is written as a subtraction because its digits alone do not fit a signed literal.
INSTANTIATE_TEST_SUITE_P(
    Integers, FormatTableTest,
    testing::Values(FormatCase{"{0:d2}", {3}, "03"}, FormatCase{"{0:d2}", {-5}, "-05"},
                    FormatCase{"{0:D5}", {-123}, "-00123"}, FormatCase{"{0:d2}", {123}, "123"},
                    FormatCase{"{0:D0}", {0}, "0"},
                    FormatCase{"{0}", {-9223372036854775807LL - 1}, "-9223372036854775808"},
                    FormatCase{"{0}", {18446744073709551615ULL}, "18446744073709551615"},
                    FormatCase{"{0:D3}", {7u}, "007"}, FormatCase{"{0:F}", {5}, "5.00"},
                    FormatCase{"{0:N0}", {1234567}, "1,234,567"}, FormatCase{"{0:N}", {-1234}, "-1,234.00"},
                    FormatCase{"{0:N1}", {999}, "999.0"}, FormatCase{"{0:G3}", {12345}, "1.23E+04"},
                    FormatCase{"{0:g}", {12345}, "12345"}, FormatCase{"{0}", {'x'}, "x"}),
                         FormatCaseName);

// Without a format a number gets the fewest digits that still read back as the same value of its
// own type, so 1/3 has 8 digits as a float and 16 as a double. Plain notation ends where the
// exponent reaches 15 or falls below -4: 1e14 is written out while 1e15 is "1E+15", and 0.0001 is
// written out while 0.00001 is "1E-05". The exponent has a sign and at least two digits, negative
// zero loses its sign, and infinity ignores the digit count of "F2".
INSTANTIATE_TEST_SUITE_P(
    Shortest, FormatTableTest,
    testing::Values(FormatCase{"{0}", {5.56f}, "5.56"}, FormatCase{"{0}", {10.0f}, "10"},
                    FormatCase{"{0}", {0.1f}, "0.1"}, FormatCase{"{0}", {0.1}, "0.1"},
                    // The float nearest 0.78, seen as a double, has more digits than the float needs.
                    FormatCase{"{0}", {static_cast<double>(0.78f)}, "0.7799999713897705"},
                    FormatCase{"{0}", {1.0 / 3.0}, "0.3333333333333333"},
                    FormatCase{"{0}", {1.0f / 3.0f}, "0.33333334"}, FormatCase{"{0}", {-2.5f}, "-2.5"},
                    FormatCase{"{0}", {1e14}, "100000000000000"}, FormatCase{"{0}", {1e15}, "1E+15"},
                    FormatCase{"{0}", {1e15f}, "1E+15"}, FormatCase{"{0}", {1.5e300}, "1.5E+300"},
                    FormatCase{"{0}", {0.0001}, "0.0001"}, FormatCase{"{0}", {0.00001}, "1E-05"},
                    FormatCase{"{0}", {-1.25e-7f}, "-1.25E-07"}, FormatCase{"{0:g}", {1e-7}, "1e-07"},
                    FormatCase{"{0}", {0.0}, "0"}, FormatCase{"{0}", {-0.0f}, "0"},
                    FormatCase{"{0}", {123456789012345680.0}, "1.2345678901234568E+17"},
                    FormatCase{"{0}", {std::numeric_limits<double>::quiet_NaN()}, "NaN"},
                    FormatCase{"{0}", {-std::numeric_limits<float>::infinity()}, "-Infinity"},
                    FormatCase{"{0:F2}", {std::numeric_limits<double>::infinity()}, "Infinity"},
                    FormatCase{"{0} {1}", {true, false}, "True False"}),
                         FormatCaseName);

// Half away from zero on the exact binary value.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatTableTest,
    testing::Values(
        FormatCase{"{0:F1}", {0.25}, "0.3"}, FormatCase{"{0:F1}", {-0.25}, "-0.3"},
        FormatCase{"{0:F0}", {2.5}, "3"}, FormatCase{"{0:F0}", {0.5}, "1"},
        FormatCase{"{0:F1}", {0.35}, "0.3"},    // 0.34999999999999997779...
        FormatCase{"{0:F2}", {2.675}, "2.67"},  // 2.67499999999999982236...
        FormatCase{"{0:F1}", {0.35f}, "0.3"},   // 0.34999999403953552246...
        FormatCase{"{0:F2}", {0.78f}, "0.78"}, FormatCase{"{0:F2}", {9.995}, "9.99"},
        FormatCase{"{0:F2}", {9.999}, "10.00"}, FormatCase{"{0:F0}", {0.4}, "0"},
        FormatCase{"{0:F2}", {-0.001}, "0.00"}, FormatCase{"{0:F3}", {1e-10}, "0.000"},
        FormatCase{"{0:f}", {3.14159f}, "3.14"}, FormatCase{"{0:F0}", {1e21}, "1000000000000000000000"},
        FormatCase{"{0:N2}", {1234567.891}, "1,234,567.89"}, FormatCase{"{0:N0}", {999.5}, "1,000"},
        FormatCase{"{0:n1}", {-0.05}, "-0.1"}, FormatCase{"{0:G2}", {0.125}, "0.13"},
        FormatCase{"{0:G3}", {123.456}, "123"}, FormatCase{"{0:G2}", {123.456}, "1.2E+02"},
        FormatCase{"{0:G17}", {0.1}, "0.10000000000000001"}, FormatCase{"{0:G1}", {9.5}, "1E+01"}),
                         FormatCaseName);

// The number after the comma is a minimum width: positive pads on the left, negative on the right,
// and a longer text is not cut, so 12345 in width 2 stays whole. The format is applied before the
// padding: 2.25 with "F1" becomes "2.3" and then gets three blanks to reach 6. Doubled braces
// print one brace, so "{{{0}}}" is an escaped brace, an item and an escaped brace, whereas "{{0}}"
// contains no item at all.
INSTANTIATE_TEST_SUITE_P(
    AlignmentAndEscapes, FormatTableTest,
    testing::Values(FormatCase{"[{0,5}]", {42}, "[   42]"}, FormatCase{"[{0,-5}]", {42}, "[42   ]"},
                    FormatCase{"[{0,2}]", {12345}, "[12345]"}, FormatCase{"[{0,6:F1}]", {2.25}, "[   2.3]"},
                    FormatCase{"[{0 , -4 :d2}]", {7}, "[07  ]"},
                    // Alignment counts characters, not bytes, so Cyrillic texts line up.
                    FormatCase{"[{0,4}]", {"Да"}, "[  Да]"}, FormatCase{"{{{0}}}", {1}, "{1}"},
                    FormatCase{"{{0}}", {1}, "{0}"}, FormatCase{"}}{{", {}, "}{"}),
                         FormatCaseName);

TEST(FormatTest, VariadicFormMatchesListForm) {
    const std::string name = "Loc";
    // Mixes a string, an int, a float and a string_view in one call, so each has to convert to an
    // argument by itself. The float has no format and prints in its shortest form, "1.5".
    EXPECT_EQ(Format("{0}_{1:d2}_{2}_{3}", name, 4, 1.5f, std::string_view("x")), "Loc_04_1.5_x");
    EXPECT_EQ(Format("{0}", 1u), "1");
    // With no arguments the pattern is still processed; it merely has no items to fill.
    EXPECT_EQ(Format("plain"), "plain");
}

TEST(FormatTest, MalformedPatternsThrowFormatError) {
    struct Case {
        const char* pattern;
        std::vector<FormatArg> args;
        const char* fragment;  // what the message must say
    };
    // The fragments tell apart errors that look alike. Blanks are allowed after an index but not
    // before it, so "{ 0}" fails as a bad index. The type decides and not the value: 2.0 is whole,
    // yet "d2" rejects it as not an integer. An index, width or digit count that is too large is
    // reported as an error of that part, so "{1000000}" does not reach the check against the
    // number of arguments.
    const Case cases[] = {
        {"{", {1}, "unterminated"},
        {"{0", {1}, "unterminated"},
        {"abc}", {1}, "unmatched '}'"},
        {"{}", {1}, "argument index"},
        {"{x}", {1}, "argument index"},
        {"{ 0}", {1}, "argument index"},
        {"{1}", {1}, "out of range (1 arguments)"},
        {"{0}", {}, "out of range"},
        {"{0,}", {1}, "alignment"},
        {"{0,-}", {1}, "alignment"},
        {"{0,5x}", {1}, "expected '}'"},
        {"{0:D{1}}", {1, 2}, "'{' inside a format"},
        {"{0:D}", {1.5f}, "needs an integer"},
        {"{0:d2}", {2.0}, "needs an integer"},
        {"{0:X}", {10}, "unsupported format"},
        {"{0:0.00}", {1.5}, "unsupported format"},
        {"{0:F100}", {1.5}, "digit count"},
        {"{0:F-1}", {1.5}, "digit count"},
        {"{0:D2x}", {1}, "digit count"},
        {"{0:d2}", {"text"}, "a string takes no format"},
        {"{0:F}", {true}, "a bool takes no format"},
        {"{1000000}", {1}, "argument index"},
        {"{0,1000000}", {1}, "alignment"},
    };
    for (const Case& c : cases) {
        try {
            // The result is dropped because only the exception matters. Reaching the next line
            // means that the pattern was accepted, and ADD_FAILURE records that and lets the
            // remaining rows run.
            Format(c.pattern, std::span<const FormatArg>(c.args));
            ADD_FAILURE() << "no error for \"" << c.pattern << '"';
        } catch (const FormatError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.fragment), std::string::npos) << what;
            // The message must quote the whole pattern, so that a bad text can be found from the
            // error alone.
            EXPECT_NE(what.find(std::string("\"") + c.pattern + "\""), std::string::npos) << what;
        }
    }
}

TEST(FormatTest, FormatOrPatternReturnsPatternAndLogsOnce) {
    Log log;
    // One argument for two items: "{0:d2}" could be filled but "{1:d2}" is out of range. The
    // caller gets the untouched pattern back, not a half-filled "Loc_03_".
    EXPECT_EQ(FormatOrPattern("Loc_{0:d2}_{1:d2}", {3}, &log), "Loc_{0:d2}_{1:d2}");
    ASSERT_EQ(log.entries().size(), 1u);
    // Both searches must hit the single entry counted above, so the pattern and the reason stand
    // in the same message.
    EXPECT_EQ(log.Count(LogLevel::Error, "Loc_{0:d2}_{1:d2}"), 1u);
    EXPECT_EQ(log.Count(LogLevel::Error, "out of range"), 1u);

    EXPECT_EQ(FormatOrPattern("{0:D}", {2.5}), "{0:D}");  // no log given: still no throw
    EXPECT_EQ(FormatOrPattern("Tutor{0}", {2}, &log), "Tutor2");
    // Still the one entry from the first call: the success added nothing, and the failure without
    // a log left no trace in this one.
    EXPECT_EQ(log.entries().size(), 1u);
}

// Under a locale with a decimal comma the C library's printf changes; our output must not.
TEST(FormatTest, IgnoresTheMachineLocale) {
    // Copied into a string at once, because the text setlocale returns may be overwritten by the
    // next call, and the loop below makes several.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // Which locales are installed, and how the encoding is spelled, differs between machines; the
    // first one accepted is used.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    const char* active = nullptr;
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name) != nullptr) {
            active = name;
            break;
        }
    // setlocale leaves the locale as it was when it fails, so nothing has to be restored before
    // this skip.
    if (active == nullptr) GTEST_SKIP() << "no locale with a decimal comma is installed";
    char probe[16];
    // Proves that the locale really changes printf. Without this probe the test could pass under a
    // locale that uses a decimal point and show nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const bool comma = std::string(probe) == "0,5";
    // Both texts are made while the foreign locale is active and are compared only after it has
    // been put back.
    const std::string shortest = Format("{0} {1}", 0.78f, 1.5e-7);
    const std::string fixed = Format("{0:F2} {1:N2}", 5.555555f, 1234567.891);
    // Must come before the assertions: ASSERT_TRUE leaves the test at once when it fails, and the
    // locale, which belongs to the whole process, would stay changed for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(comma) << active << " does not use a decimal comma";
    EXPECT_EQ(shortest, "0.78 1.5E-07");
    EXPECT_EQ(fixed, "5.56 1,234,567.89");
}

}  // namespace
}  // namespace nb
