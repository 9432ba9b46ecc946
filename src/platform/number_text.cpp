// Number text on double-conversion, which the browser build has too (its C++ library lacks floating
// to_chars and from_chars): both builds print and read the same digits.
#include "platform/number_text.h"

#include <double-conversion/double-conversion.h>

#include <cmath>
#include <cstdlib>

namespace nb::number_text {

namespace {

using double_conversion::DoubleToStringConverter;
using double_conversion::StringToDoubleConverter;

Digits FromAscii(bool sign, const char* buffer, int length, int point) {
    Digits d;
    d.negative = sign;
    d.digits.assign(buffer, static_cast<std::size_t>(length));
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    std::size_t lead = 0;
    while (lead < d.digits.size() && d.digits[lead] == '0') ++lead;
    d.digits.erase(0, lead);
    point -= static_cast<int>(lead);
    // double-conversion gives 0.d1d2... x 10^point
    d.exponent = d.digits.empty() ? 0 : point - 1;
    return d;
}

Digits Convert(double value, DoubleToStringConverter::DtoaMode mode, int requested) {
    char buffer[1024];
    bool sign = false;
    int length = 0;
    int point = 0;
    DoubleToStringConverter::DoubleToAscii(value, mode, requested, buffer, sizeof buffer, &sign, &length,
                                           &point);
    return FromAscii(sign, buffer, length, point);
}

std::string Special(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
}

// Fixed or exponent form of shortest digits, as the standard library's plain to_chars writes them: an
// integer too long for the shortest digits prints exactly ("9223372036854775808", not ...776000).
std::string Layout(const Digits& d, double value) {
    std::string sign = d.negative ? "-" : "";
    if (d.digits.empty()) return sign + "0";
    const int n = static_cast<int>(d.digits.size());

    std::string scientific = sign;
    scientific.push_back(d.digits[0]);
    if (n > 1) {
        scientific.push_back('.');
        scientific.append(d.digits, 1);
    }
    scientific.push_back('e');
    scientific.push_back(d.exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(d.exponent);
    if (magnitude < 10) scientific.push_back('0');
    scientific += std::to_string(magnitude);

    std::string fixed = sign;
    if (d.exponent < 0) {
        fixed += "0.";
        fixed.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        fixed += d.digits;
    } else if (d.exponent + 1 >= n) {
        const Digits exact = Exact(value);
        const Digits& integer = exact.exponent == d.exponent ? exact : d;
        fixed += integer.digits;
        fixed.append(static_cast<std::size_t>(d.exponent + 1 - static_cast<int>(integer.digits.size())), '0');
    } else {
        fixed.append(d.digits, 0, static_cast<std::size_t>(d.exponent + 1));
        fixed.push_back('.');
        fixed.append(d.digits, static_cast<std::size_t>(d.exponent + 1));
    }
    return fixed.size() <= scientific.size() ? fixed : scientific;
}

// Checks the grammar and whether any significand digit is non-zero; the converter then only converts.
bool WellFormed(std::string_view s, bool& nonZero) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    int digits = 0;
    nonZero = false;
    auto isDigit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    while (isDigit(i)) {
        nonZero |= s[i] != '0';
        ++digits;
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (isDigit(i)) {
            nonZero |= s[i] != '0';
            ++digits;
            ++i;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (!isDigit(i)) return false;
        while (isDigit(i)) ++i;
    }
    return i == s.size();
}

const StringToDoubleConverter& Reader() {
    static const StringToDoubleConverter reader(StringToDoubleConverter::NO_FLAGS, 0.0, 0.0, nullptr,
                                                nullptr);
    return reader;
}

template <typename T>
bool Parse(std::string_view text, T& out) {
    bool nonZero = false;
    if (!WellFormed(text, nonZero) || text.size() > static_cast<std::size_t>(1) << 30) return false;
    int used = 0;
    T value;
    if constexpr (sizeof(T) == sizeof(float))
        value = Reader().StringToFloat(text.data(), static_cast<int>(text.size()), &used);
    else
        value = Reader().StringToDouble(text.data(), static_cast<int>(text.size()), &used);
    if (used != static_cast<int>(text.size()) || !std::isfinite(value) || (nonZero && value == 0))
        return false;
    out = value;
    return true;
}

}  // namespace

Digits Shortest(double value) {
    return Convert(value, DoubleToStringConverter::SHORTEST, 0);
}

Digits Shortest(float value) {
    return Convert(static_cast<double>(value), DoubleToStringConverter::SHORTEST_SINGLE, 0);
}

Digits Exact(double value) {
    if (value == 0) return Digits{std::signbit(value), {}, 0};
    // A double is m * 2^k with m below 2^53: for k < 0 that is m * 5^-k / 10^-k, at most 16 + 0.7 * -k
    // significant digits, and for k >= 0 an integer of at most 16 + 0.31 * k digits. Asking for those (and
    // a margin) gives every digit without rounding any.
    int binaryExponent = 0;
    std::frexp(value, &binaryExponent);
    const int k = binaryExponent - 53;
    const int needed = 20 + (k < 0 ? (-k * 7 + 9) / 10 : (k * 31 + 99) / 100);
    return Convert(value, DoubleToStringConverter::PRECISION, needed);
}

std::string ShortestText(double value) {
    return std::isfinite(value) ? Layout(Shortest(value), static_cast<double>(value)) : Special(value);
}

std::string ShortestText(float value) {
    const double wide = static_cast<double>(value);
    return std::isfinite(value) ? Layout(Shortest(value), wide) : Special(wide);
}

bool ParseFinite(std::string_view text, double& out) {
    return Parse(text, out);
}

bool ParseFinite(std::string_view text, float& out) {
    return Parse(text, out);
}

}  // namespace nb::number_text
