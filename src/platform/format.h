// Composite formatting of the game's texts and event names ("Loc_start_{0:d2}_{1:d2}"), always with "." as
// the decimal separator, whatever the machine's locale.
//
// Pattern: "{index[,alignment][:format]}" with "{{" and "}}" for literal braces. Formats:
//   ""        general: integers in decimal; floats and doubles in their shortest round-trip form, with
//             exponent notation ("1E+15", "1E-05") only below 1e-4 or from 1e15 up; bools "True"/"False".
//   D[n] d[n] integers only: decimal, zero padded to n digits, the minus sign before the zeros.
//   F[n] f[n] fixed point with n decimals (default 2).
//   N[n] n[n] like F with "," between groups of thousands.
//   G[n] g[n] general; with n, rounded to n significant digits ("g" writes "e" in exponents).
// Rounding (F, N, G with digits) works on the exact binary value and rounds half away from zero, as
// .NET Core does: {0:F1} of 0.25 is "0.3", of 0.35 (really 0.34999...) is "0.3", of 2.5 {0:F0} is "3".
// A result that rounds to zero and zero itself print without a minus sign ("0", "0.00").
// NaN and infinities print as "NaN", "Infinity" and "-Infinity". Strings and bools take no format.
// Digit counts go up to 99; indexes and alignments below 1,000,000. Alignment counts code points.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace nb {

class Log;

// A malformed pattern, an argument index out of range, or a format that does not apply to its argument.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One argument of Format. Implicit on purpose, so calls read Format("{0}_{1}", world, level).
// float and double stay apart: 0.78f prints "0.78", while the double nearest to it prints its own digits.
class FormatArg {
public:
    enum class Kind : uint8_t { Signed, Unsigned, Float, Double, Bool, String };

    FormatArg(int v) : value_(std::in_place_type<int64_t>, v) {}
    FormatArg(long v) : value_(std::in_place_type<int64_t>, v) {}
    FormatArg(long long v) : value_(std::in_place_type<int64_t>, v) {}
    FormatArg(unsigned v) : value_(std::in_place_type<uint64_t>, v) {}
    FormatArg(unsigned long v) : value_(std::in_place_type<uint64_t>, v) {}
    FormatArg(unsigned long long v) : value_(std::in_place_type<uint64_t>, v) {}
    FormatArg(float v) : value_(std::in_place_type<float>, v) {}
    FormatArg(double v) : value_(std::in_place_type<double>, v) {}
    FormatArg(bool v) : value_(std::in_place_type<bool>, v) {}
    // A char prints as the character, not its code.
    FormatArg(char c) : value_(std::in_place_type<std::string>, 1, c) {}
    // A null pointer prints as nothing.
    FormatArg(const char* s) : value_(std::in_place_type<std::string>, s != nullptr ? s : "") {}
    FormatArg(const std::string& s) : value_(std::in_place_type<std::string>, s) {}
    FormatArg(std::string_view s) : value_(std::in_place_type<std::string>, s) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    const std::variant<int64_t, uint64_t, float, double, bool, std::string>& value() const { return value_; }

private:
    std::variant<int64_t, uint64_t, float, double, bool, std::string> value_;
};

// Fills `pattern` with `args`. Throws FormatError for a bad pattern, index or format.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args);
// The same for an argument list built at run time.
std::string Format(std::string_view pattern, std::span<const FormatArg> args);

// Format(pattern, a, b, ...): the same with the arguments listed directly.
template <typename... Args>
requires(std::is_constructible_v<FormatArg, const Args&>&&...) std::string
    Format(std::string_view pattern, const Args&... args) {
    return Format(pattern, std::initializer_list<FormatArg>{FormatArg(args)...});
}

// Like Format, but a faulty pattern comes back unchanged (with one error in `log` when given) instead of
// throwing: for content texts, where a bad text must not stop the game.
std::string FormatOrPattern(std::string_view pattern, std::initializer_list<FormatArg> args,
                            Log* log = nullptr);
// The same for an argument list built at run time.
std::string FormatOrPattern(std::string_view pattern, std::span<const FormatArg> args, Log* log = nullptr);

}  // namespace nb
