// UTF-8 checks: which byte sequences are well-formed, how repair and message quoting treat the rest.
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace nb {
namespace {

TEST(Utf8Test, ValidityAndTheFirstBadByte) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        std::size_t bad;
    };
    // `bad` is the index where the faulty sequence starts, not where it breaks: in the cut-off
    // case it is 2, the lead byte E2, although the text runs out at 4.
    const Case cases[] = {
        {"empty", "", true, 0},
        {"ascii with nul", std::string("a\0b", 3), true, 0},
        {"every length", "\x7F \xC2\x80 \xE0\xA0\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true, 0},
        {"stray continuation", "ab\x80", false, 2},
        {"overlong two-byte", "\xC1\xBF", false, 0},
        {"overlong three-byte", "x\xE0\x9F\xBF", false, 1},
        {"surrogate", "\xED\xA0\x80", false, 0},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0},
        {"cut off by the end", "ok\xE2\x82", false, 2},
        {"lead byte F5", "\xF5\x80\x80\x80", false, 0},
    };
    for (const Case& c : cases) {
        // 99 is no expected index, so a call that leaves `bad` untouched on invalid text fails.
        std::size_t bad = 99;
        EXPECT_EQ(utf8::IsValid(c.text, &bad), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(bad, c.bad) << c.name;
        }
    }
}

TEST(Utf8Test, RepairReplacesEachBadByteAndKeepsTheRest) {
    EXPECT_EQ(utf8::Repaired("caf\xC3\xA9"), "caf\xC3\xA9");
    // Each bad byte gets its own U+FFFD, so E2 82 becomes two. The literals are split because b is
    // a hex digit and would join the escape before it.
    EXPECT_EQ(utf8::Repaired("a\xFF"
                             "b\xE2\x82"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_TRUE(utf8::IsValid(utf8::Repaired("\xC0\x80\xED\xBF\xBF\xF8")));
}

TEST(Utf8Test, PrintableQuotesControlAndInvalidBytesAndCutsLongText) {
    EXPECT_EQ(utf8::Printable("Old Gas Station \xE2\x9C\x93"), "Old Gas Station \xE2\x9C\x93");
    EXPECT_EQ(utf8::Printable(std::string("a\0\x1B[2J\xFF\\", 8)), "a\\x00\\x1B[2J\\xFF\\\\");
    EXPECT_EQ(utf8::Printable(std::string(300, 'x'), 10), std::string(10, 'x') + "…");
    EXPECT_EQ(utf8::LineOf("a\nb\nc", 4), 3u);
    EXPECT_EQ(utf8::LineOf("a\nb", 99), 2u);
}

}  // namespace
}  // namespace nb
