// Composite formatting: pattern parsing, and number layout done on exact decimal digits so that neither the
// C locale nor the C++ locale can change a separator.
#include "platform/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/log.h"
#include "platform/number_text.h"

namespace nb {

namespace {

// Highest digit count ParseStyle accepts: "F99" passes, "F100" is an error.
constexpr int kMaxDigits = 99;
// Exclusive bound. ReadNumber stops as soon as a value reaches it, so the largest step it computes
// is 999999 * 10 + 9, which fits an int.
constexpr int kMaxIndexOrWidth = 1000000;
// The shortest form switches to exponent notation from 1e15 up, for floats and doubles alike.
constexpr int kShortestExponentLimit = 15;

// A finite number as decimal digits: value = d0.d1d2... x 10^exponent. No leading or trailing zeros in
// `digits`; empty digits mean zero.
using Decimal = number_text::Digits;

// Restores the form that Decimal promises after digits were cut or produced. Zero gets exponent 0,
// so the layout code need not handle a leftover power.
void TrimTrailingZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.exponent = 0;
}

// The exact value of a double: every digit, so that rounding below sees the whole rest.
Decimal ExactDecimal(double value) {
    return number_text::Exact(value);
}

// The shortest digits that read back as the same value of the argument's own type.
template <typename T>
Decimal ShortestDecimal(T value) {
    return number_text::Shortest(value);
}

// Takes sign and magnitude apart so that the whole uint64_t range fits. 1200 becomes digits "12"
// with exponent 3.
Decimal IntegerDecimal(bool negative, uint64_t magnitude) {
    char buffer[32];
    // The result code needs no check: the largest uint64_t has 20 digits and the buffer holds 32.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
    Decimal d;
    d.negative = negative;
    d.digits.assign(buffer, result.ptr);
    // Must be computed before the trim, while the digit count still equals the number of integer
    // places.
    d.exponent = static_cast<int>(d.digits.size()) - 1;
    TrimTrailingZeros(d);  // zero ends up with no digits
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the digits dropped. Because the digits
// are exact, "the next digit is 5 or more" is exactly "the rest is at least half a unit".
void RoundToDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    // A negative count means the first digit lies at least two places below the last kept one, so
    // the value is under a tenth of a unit and rounds to zero. 0.004 with one decimal gives keep =
    // -1.
    if (keep < 0) {
        d.digits.clear();
        TrimTrailingZeros(d);
        return;
    }
    // With keep = 0 this looks at the first digit: 0.06 with one decimal drops the '6', leaves no
    // digits, and the carry below turns that into 0.1.
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        // Every kept digit was a 9, or none was kept, so the carry opens a new leading place:
        // 9.996 at three digits becomes "1000" with exponent 1, which is 10, and the trim below
        // shortens it to "1".
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    TrimTrailingZeros(d);
}

// Digit at the place 10^power. Places outside the stored digits read as '0', which supplies both
// the trimmed trailing zeros and the zeros between the point and a small number's first digit.
char DigitAt(const Decimal& d, int power) {
    const int index = d.exponent - power;
    if (d.digits.empty() || index < 0 || index >= static_cast<int>(d.digits.size())) return '0';
    return d.digits[static_cast<std::size_t>(index)];
}

// Zero has no digits and so gets no minus. Callers ask after rounding, which makes -0.001 with two
// decimals print "0.00".
std::string Sign(const Decimal& d) {
    return d.negative && !d.digits.empty() ? "-" : "";
}

// Fixed point with exactly `decimals` digits after the point, optionally with thousands groups.
std::string LayoutFixed(Decimal d, int decimals, bool group) {
    // Digits to keep are the exponent + 1 integer places plus the decimals: 1234.5 with two
    // decimals keeps 3 + 2 + 1 = 6.
    RoundToDigits(d, d.exponent + decimals + 1);
    std::string integer;
    // Reads the exponent after rounding, since a carry may have raised it. Starting no lower than
    // power 0 gives numbers below one their leading "0".
    for (int power = std::max(d.digits.empty() ? 0 : d.exponent, 0); power >= 0; --power) {
        integer.push_back(DigitAt(d, power));
        // Powers 3, 6 and so on end a group; the units digit at power 0 gets no comma. 1234567
        // becomes "1,234,567".
        if (group && power > 0 && power % 3 == 0) integer.push_back(',');
    }
    std::string out = Sign(d) + integer;
    if (decimals > 0) {
        out.push_back('.');
        for (int power = -1; power >= -decimals; --power) out.push_back(DigitAt(d, power));
    }
    return out;
}

// The general form: fixed without trailing zeros while -5 < exponent < limit, otherwise d.dddE+xx.
std::string LayoutGeneral(const Decimal& d, int limit, char e) {
    if (d.digits.empty()) return "0";
    std::string out = Sign(d);
    // For 12.5 the digits are "125" and the exponent is 1, so the lowest digit sits at power -1. A
    // negative result means there is a fraction to print.
    const int last = d.exponent - static_cast<int>(d.digits.size()) + 1;  // power of the lowest digit
    if (d.exponent > -5 && d.exponent < limit) {
        for (int power = std::max(d.exponent, 0); power >= 0; --power) out.push_back(DigitAt(d, power));
        if (last < 0) {
            out.push_back('.');
            for (int power = -1; power >= last; --power) out.push_back(DigitAt(d, power));
        }
        return out;
    }
    out.push_back(d.digits[0]);
    if (d.digits.size() > 1) {
        out.push_back('.');
        out.append(d.digits, 1);
    }
    out.push_back(e);
    out.push_back(d.exponent < 0 ? '-' : '+');
    const int magnitude = std::abs(d.exponent);
    // The exponent has at least two digits: 1e-5 prints as "1E-05".
    if (magnitude < 10) out.push_back('0');
    out += std::to_string(magnitude);
    return out;
}

struct Style {
    char type = 0;  // 0 for general, else 'D', 'F', 'N' or 'G'
    bool lower = false;
    int digits = -1;  // -1 when not given
};

// Carries the pattern to the helpers so that each error can quote it whole. It holds a view, so it
// must not outlive the pattern text.
class PatternError {
public:
    explicit PatternError(std::string_view pattern) : pattern_(pattern) {}
    [[noreturn]] void Throw(const std::string& what, std::size_t position) const {
        throw FormatError(what + " at position " + std::to_string(position) + " in \"" +
                          std::string(pattern_) + "\"");
    }

private:
    std::string_view pattern_;
};

// Letters work in either case; the case is kept because it picks 'e' or 'E' in exponent notation.
Style ParseStyle(std::string_view format, const PatternError& fail, std::size_t position) {
    Style style;
    if (format.empty()) return style;
    const char c = format[0];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != 'D' && upper != 'F' && upper != 'N' && upper != 'G')
        fail.Throw("unsupported format \"" + std::string(format) + "\"", position);
    style.type = upper;
    style.lower = c != upper;
    if (format.size() > 1) {
        int n = 0;
        const auto rest = format.substr(1);
        const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        // from_chars accepts a minus sign and stops at the first non-digit, so "F-1" is caught by
        // n < 0 and "F2x" by the end pointer.
        if (result.ec != std::errc() || result.ptr != rest.data() + rest.size() || n < 0 || n > kMaxDigits)
            fail.Throw("bad digit count in format \"" + std::string(format) + "\"", position);
        style.digits = n;
    }
    return style;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

// Callers must have handled 'D', no type, and 'G' without a positive digit count, because the
// default branch uses style.digits as it is.
std::string FormatNumber(const Decimal& exact, const Style& style) {
    switch (style.type) {
        case 'F':
            return LayoutFixed(exact, style.digits < 0 ? 2 : style.digits, false);
        case 'N':
            return LayoutFixed(exact, style.digits < 0 ? 2 : style.digits, true);
        default: {  // 'G' with digits
            Decimal d = exact;
            // Rounding comes first because it can push the exponent to the limit: 99.6 with "G2"
            // becomes 100, whose exponent 2 is no longer below 2, and prints "1E+02".
            RoundToDigits(d, style.digits);
            return LayoutGeneral(d, style.digits, style.lower ? 'e' : 'E');
        }
    }
}

std::string FormatInteger(bool negative, uint64_t magnitude, const Style& style) {
    if (style.type == 0 || (style.type == 'G' && style.digits <= 0) || style.type == 'D') {
        std::string digits = std::to_string(magnitude);
        // Zeros go in before the sign and the count covers digits alone: -42 with "D5" gives
        // "-00042".
        if (style.type == 'D' && style.digits > static_cast<int>(digits.size()))
            digits.insert(0, static_cast<std::size_t>(style.digits) - digits.size(), '0');
        return (negative ? "-" : "") + digits;
    }
    return FormatNumber(IntegerDecimal(negative, magnitude), style);
}

template <typename T>
std::string FormatFloating(T value, const Style& style, const PatternError& fail, std::size_t position) {
    // Tested before the non-finite case, so "D" is an error for NaN and infinity too.
    if (style.type == 'D') fail.Throw("format \"D\" needs an integer, got a floating-point number", position);
    if (!std::isfinite(value)) return NonFinite(static_cast<double>(value));
    // Uses the argument's own type: 0.1f prints "0.1". The exact path below widens to double and
    // shows the stored value, so "F10" gives "0.1000000015".
    if (style.type == 0 || (style.type == 'G' && style.digits <= 0))
        return LayoutGeneral(ShortestDecimal(value), kShortestExponentLimit, style.lower ? 'e' : 'E');
    return FormatNumber(ExactDecimal(static_cast<double>(value)), style);
}

// The kind must agree with the alternative held in the value, or std::get throws.
std::string FormatOne(const FormatArg& arg, const Style& style, const PatternError& fail,
                      std::size_t position) {
    switch (arg.kind()) {
        case FormatArg::Kind::Signed: {
            const int64_t v = std::get<int64_t>(arg.value());
            // Negating in unsigned keeps INT64_MIN exact.
            const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            return FormatInteger(v < 0, magnitude, style);
        }
        case FormatArg::Kind::Unsigned:
            return FormatInteger(false, std::get<uint64_t>(arg.value()), style);
        case FormatArg::Kind::Float:
            return FormatFloating(std::get<float>(arg.value()), style, fail, position);
        case FormatArg::Kind::Double:
            return FormatFloating(std::get<double>(arg.value()), style, fail, position);
        case FormatArg::Kind::Bool:
            if (style.type != 0) fail.Throw("a bool takes no format", position);
            return std::get<bool>(arg.value()) ? "True" : "False";
        case FormatArg::Kind::String:
            if (style.type != 0) fail.Throw("a string takes no format", position);
            return std::get<std::string>(arg.value());
    }
    return {};
}

// Counts the bytes that are not UTF-8 continuation bytes, so "é" counts as one column though it
// takes two bytes.
std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++n;
    return n;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a run of digits starting at `i`; false when there is none or it reaches the limit.
bool ReadNumber(std::string_view p, std::size_t& i, int& value) {
    if (i >= p.size() || !IsDigit(p[i])) return false;
    value = 0;
    while (i < p.size() && IsDigit(p[i])) {
        value = value * 10 + (p[i] - '0');
        // Checked on each digit, before the next multiplication could overflow. On failure `i` may
        // already have moved; the callers throw, so nobody resumes from there.
        if (value >= kMaxIndexOrWidth) return false;
        ++i;
    }
    return true;
}

void SkipSpaces(std::string_view p, std::size_t& i) {
    while (i < p.size() && p[i] == ' ') ++i;
}

// Walks the pattern once, copying literal text and expanding items of the form
// {index[,[-]width][:format]}. "{0,6:F1}" with 2.25 gives "2.3" after three spaces. An index may
// repeat, and arguments without an item are ignored. An error throws, dropping the partial output.
std::string FormatImpl(std::string_view p, const FormatArg* args, std::size_t count) {
    const PatternError fail(p);
    std::string out;
    out.reserve(p.size() + 16);
    std::size_t i = 0;
    while (i < p.size()) {
        const char c = p[i];
        if (c == '}') {
            // Doubling counts outside items. Within one, the first '}' closes it, so "{0}}}" is an
            // item followed by a literal '}'.
            if (i + 1 < p.size() && p[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            fail.Throw("unmatched '}'", i);
        }
        if (c != '{') {
            const std::size_t next = p.find_first_of("{}", i);
            const std::size_t end = next == std::string_view::npos ? p.size() : next;
            out.append(p.substr(i, end - i));
            i = end;
            continue;
        }
        if (i + 1 < p.size() && p[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        // Kept for the messages, which point at the opening brace even after `i` has moved on.
        const std::size_t start = i++;
        if (i >= p.size()) fail.Throw("unterminated '{'", start);
        int index = 0;
        if (!ReadNumber(p, i, index)) fail.Throw("expected an argument index after '{'", start);
        SkipSpaces(p, i);
        int width = 0;
        bool left = false;
        if (i < p.size() && p[i] == ',') {
            ++i;
            SkipSpaces(p, i);
            if (i < p.size() && p[i] == '-') {
                left = true;
                ++i;
            }
            if (!ReadNumber(p, i, width)) fail.Throw("expected an alignment after ','", start);
            SkipSpaces(p, i);
        }
        std::string_view format;
        if (i < p.size() && p[i] == ':') {
            const std::size_t from = ++i;
            while (i < p.size() && p[i] != '}') {
                // A format has no escape for braces.
                if (p[i] == '{') fail.Throw("'{' inside a format", i);
                ++i;
            }
            format = p.substr(from, i - from);
        }
        // Must precede the read of p[i] below, which would otherwise run past the end.
        if (i >= p.size()) fail.Throw("unterminated '{'", start);
        if (p[i] != '}') fail.Throw("expected '}'", i);
        ++i;
        if (static_cast<std::size_t>(index) >= count)
            fail.Throw("argument index " + std::to_string(index) + " out of range (" + std::to_string(count) +
                           " arguments)",
                       start);
        const Style style = ParseStyle(format, fail, start);
        std::string text = FormatOne(args[index], style, fail, start);
        const std::size_t length = CodePoints(text);
        // Compares before subtracting, as the unsigned difference would wrap. Text longer than the
        // width is kept whole.
        const auto pad =
            static_cast<std::size_t>(width) > length ? static_cast<std::size_t>(width) - length : 0;
        if (!left) out.append(pad, ' ');
        out += text;
        if (left) out.append(pad, ' ');
    }
    return out;
}

}  // namespace

std::string Format(std::string_view pattern, std::span<const FormatArg> args) {
    return FormatImpl(pattern, args.data(), args.size());
}

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
    return FormatImpl(pattern, args.begin(), args.size());
}

// The list's array outlives this call, so handing on a span over it is enough.
std::string FormatOrPattern(std::string_view pattern, std::initializer_list<FormatArg> args, Log* log) {
    return FormatOrPattern(pattern, std::span<const FormatArg>(args.begin(), args.size()), log);
}

// For callers that would rather show the raw pattern than fail. It catches FormatError alone;
// other exceptions, such as std::bad_alloc, still reach the caller.
std::string FormatOrPattern(std::string_view pattern, std::span<const FormatArg> args, Log* log) {
    try {
        return FormatImpl(pattern, args.data(), args.size());
    } catch (const FormatError& e) {
        if (log != nullptr) log->Error(std::string("Format: ") + e.what());
        return std::string(pattern);
    }
}

}  // namespace nb
