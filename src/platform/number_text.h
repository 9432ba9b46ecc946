// Floating-point numbers to and from text in the C locale's syntax, with the same digits on every build
// (desktop and browser): shortest round-trip output, exact digits, and whole-text parsing.
#pragma once

#include <string>
#include <string_view>

namespace nb::number_text {

// A finite number as decimal digits: value = d0.d1d2... x 10^exponent. No leading or trailing zeros in
// `digits`; empty digits mean zero.
struct Digits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// The fewest digits that read back as the same value of the argument's own type; of several, the closest.
Digits Shortest(double value);
Digits Shortest(float value);
// Every digit of the binary value (up to 767 significant digits for the smallest ones).
Digits Exact(double value);

// The shortest text that reads back as the same value: fixed ("1.5", "100") or exponent form ("1e+20",
// "1.5e-07"), whichever is shorter, fixed on a tie; "inf", "-inf", "nan", "-nan" for the rest.
std::string ShortestText(double value);
std::string ShortestText(float value);

// The whole text as a finite decimal number: an optional '-', digits with an optional point (at least one
// digit), an optional exponent ("e-3", "E+07"). No spaces, '+', hex, infinities or NaN. A number outside
// the type's range (overflow, or a non-zero number that would read as zero) is refused; `out` is only
// written on success.
bool ParseFinite(std::string_view text, double& out);
bool ParseFinite(std::string_view text, float& out);

}  // namespace nb::number_text
