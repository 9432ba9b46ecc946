// Command-line numbers: a strict decimal syntax first, then the value's range.
#include "platform/options/number_option.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace nb::options {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Digits from `at`; returns how many.
std::size_t Digits(std::string_view s, std::size_t& at) {
    const std::size_t from = at;
    while (at < s.size() && IsDigit(s[at])) ++at;
    return at - from;
}

// [+-] digits [. digits] [e [+-] digits], with digits on at least one side of the point. strtod alone would
// also take "nan", "inf", hexadecimal and leading spaces.
bool IsDecimal(std::string_view s) {
    std::size_t at = 0;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    std::size_t mantissa = Digits(s, at);
    if (at < s.size() && s[at] == '.') {
        ++at;
        mantissa += Digits(s, at);
    }
    if (mantissa == 0) return false;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        ++at;
        if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
        if (Digits(s, at) == 0) return false;
    }
    return at == s.size();
}

// Bounds as a reader writes them: 1000000, not 1e+06 or 1000000.000000.
std::string Show(double v) {
    char buf[32];
    if (std::fabs(v) < 1e15 && v == std::trunc(v))
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string Refusal(std::string_view option, const char* what, const std::string& lo, const std::string& hi,
                    std::string_view text) {
    return std::string(option) + " needs " + what + " from " + lo + " to " + hi + ", not '" +
           std::string(text) + "'";
}

}  // namespace

bool ReadNumber(std::string_view option, std::string_view text, double lo, double hi, double& out,
                std::string& error) {
    double v = 0;
    if (IsDecimal(text)) {
        const std::string copy(text);  // strtod needs the terminating zero
        char* end = nullptr;
        v = std::strtod(copy.c_str(), &end);
        // An end short of the text: a locale whose decimal point is not '.'.
        if (end != copy.c_str() + copy.size()) v = std::nan("");
    } else {
        v = std::nan("");
    }
    // Written so that NaN fails too; a value too large for a double reads as an infinity and fails here.
    if (!(std::isfinite(v) && v >= lo && v <= hi)) {
        error = Refusal(option, "a number", Show(lo), Show(hi), text);
        return false;
    }
    out = v;
    return true;
}

bool ReadWhole(std::string_view option, std::string_view text, int64_t lo, int64_t hi, int64_t& out,
               std::string& error) {
    std::string_view digits = text;
    // from_chars takes a '-' but not a '+'.
    const bool plus = !digits.empty() && digits.front() == '+';
    if (plus) digits.remove_prefix(1);
    int64_t v = 0;
    bool read = !digits.empty() && !(plus && digits.front() == '-');
    if (read) {
        const char* end = digits.data() + digits.size();
        auto [at, ec] = std::from_chars(digits.data(), end, v);
        read = ec == std::errc() && at == end;  // out of int64's range is an error here too
    }
    if (!read || v < lo || v > hi) {
        error = Refusal(option, "a whole number", std::to_string(lo), std::to_string(hi), text);
        return false;
    }
    out = v;
    return true;
}

}  // namespace nb::options
