// Numeric values of command-line options: the one reader every executable's parser goes through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nb::options {

// Reads `text`, the value given to `option`, as a decimal number (optional sign, digits, fraction, exponent)
// in [lo, hi]. Refuses NaN, infinities, hexadecimal, surrounding spaces and anything out of range, leaving
// `out` as it was and `error` naming the option: "--fps needs a number from 1 to 1000, not 'nan'".
bool ReadNumber(std::string_view option, std::string_view text, double lo, double hi, double& out,
                std::string& error);

// The same for a count or an index: decimal digits with an optional sign, no fraction or exponent, in [lo,
// hi].
bool ReadWhole(std::string_view option, std::string_view text, int64_t lo, int64_t hi, int64_t& out,
               std::string& error);

}  // namespace nb::options
