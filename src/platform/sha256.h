// SHA-256 digests of downloaded bundles: our own small implementation, so every build (the browser's too)
// checks bundles with the same code and needs no crypto library.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nb {

// Fed in pieces of any size; Hex ends the digest (the object is spent after it).
class Sha256 {
public:
    Sha256();
    void Update(std::string_view bytes);
    // The 64 lower-case hex digits of the digest.
    std::string Hex();

private:
    void Block(const unsigned char* block);

    std::array<uint32_t, 8> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pendingBytes_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace nb
