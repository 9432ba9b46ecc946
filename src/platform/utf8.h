// UTF-8 checks for text that comes from outside (files, stored settings, scripts): find the first invalid
// byte, repair text for writers that require valid UTF-8, and quote raw bytes safely inside messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace nb::utf8 {

// True when `text` is well-formed UTF-8 (no stray continuation bytes, overlong forms, surrogates or values
// past U+10FFFF, no sequence cut off by the end). Otherwise false, with the offset of the first bad byte.
bool IsValid(std::string_view text, std::size_t* badOffset = nullptr);

// `text` with every byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string Repaired(std::string_view text);

// `text` fit for a message line: valid UTF-8 printable text stays, control characters and invalid bytes
// are written as \xNN (a backslash as \\), and the result is cut at `maxBytes` with "…".
std::string Printable(std::string_view text, std::size_t maxBytes = 200);

// The 1-based line of byte `offset` in `text`.
std::size_t LineOf(std::string_view text, std::size_t offset);

}  // namespace nb::utf8
