// UTF-8 validation, repair and message quoting, written out by hand so every rule is visible.
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nb::utf8 {

namespace {

// Length of the well-formed sequence starting at `at`, or 0 when it is not one.
std::size_t SequenceLength(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t extra = 0;
    // The second byte's range also rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at + extra >= s.size()) return 0;  // cut off by the end
    if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
    for (std::size_t k = 2; k <= extra; ++k)
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    return extra + 1;
}

}  // namespace

bool IsValid(std::string_view text, std::size_t* badOffset) {
    std::size_t at = 0;
    while (at < text.size()) {
        // Plain ASCII runs are by far the common case: eight bytes at a time while none has its top bit.
        for (uint64_t eight = 0; at + 8 <= text.size(); at += 8) {
            std::memcpy(&eight, text.data() + at, 8);
            if (eight & 0x8080808080808080ull) break;
        }
        if (at >= text.size()) break;
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Two-byte sequences (Cyrillic, Greek, accented Latin) take the short way.
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() &&
            (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            at += 2;
            continue;
        }
        const std::size_t n = SequenceLength(text, at);
        if (n == 0) {
            if (badOffset) *badOffset = at;
            return false;
        }
        at += n;
    }
    return true;
}

std::string Repaired(std::string_view text) {
    if (IsValid(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t n = SequenceLength(text, at);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(text, at, n);
            at += n;
        }
    }
    return out;
}

std::string Printable(std::string_view text, std::size_t maxBytes) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        if (out.size() >= maxBytes) {
            out += "…";
            break;
        }
        const auto c = static_cast<unsigned char>(text[at]);
        const std::size_t n = SequenceLength(text, at);
        if (c == '\\') {
            out += "\\\\";
        } else if (n == 1 && (c < 0x20 || c == 0x7F)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else if (n == 0) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
            ++at;
            continue;
        } else {
            out.append(text, at, n);
            at += n;
            continue;
        }
        ++at;
    }
    return out;
}

std::size_t LineOf(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const auto end = text.begin() + static_cast<std::ptrdiff_t>(offset);
    return 1 + static_cast<std::size_t>(std::count(text.begin(), end, '\n'));
}

}  // namespace nb::utf8
