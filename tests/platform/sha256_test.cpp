// SHA-256 against the FIPS 180-4 example messages, lengths round the padding's block edges, and pieces.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace nb {
namespace {

// Hashes messages through Sha256 and compares the hex text with digests fixed in the tables.
// Digest gives a fresh hasher the whole message in a single Update, and the second test cuts the
// same message into pieces and expects the same result. Letters builds repeatable messages of a
// chosen length, so a stored digest stays valid.
std::string Digest(const std::string& bytes) {
    Sha256 h;
    h.Update(bytes);
    return h.Hex();
}

// "abcd…zabc…" of `n` letters.
std::string Letters(std::size_t n) {
    std::string s;
    // The alphabet wraps after z: n = 28 ends in "zab". Changing this pattern invalidates the
    // stored digests that depend on it.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(Sha256Test, KnownAnswers) {
    struct Case {
        const char* name;
        std::string message;
        const char* digest;
    };
    // Padding adds one marker byte and an eight-byte length. So 55 bytes fill one 64-byte block
    // exactly (55 + 9 = 64) and 56 spill into a second; 119 fill two blocks and 120 need a third.
    const Case cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc (one block)", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"448 bits (padding takes a second block)",
         "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstn"
         "opqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {"a million a's", std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Where the length field does or does not still fit in the last block (digests from coreutils'
        // sha256sum).
        {"55 bytes", Letters(55), "595615dbe4f0f407ae397d08b4c2cb870cb9b0e11937416f950c5160acf9c005"},
        {"56 bytes", Letters(56), "784f623b787495078e93ff28a25b581df0584055a7e71d8cd90c454716b92f51"},
        {"63 bytes", Letters(63), "5ca3e1ef5207490eac01a795e5cc94d59582a5118bf9534665c8668d87aa647c"},
        {"64 bytes", Letters(64), "2fcd5a0d60e4c941381fcc4e00a4bf8be422c3ddfafb93c809e8d1e2bfffae8e"},
        {"65 bytes", Letters(65), "1b3cd1877ab2f2f19f7be001722554f336cb799df0329de0bb4c118dc6abc06d"},
        {"119 bytes", Letters(119), "faef67da856d6fd9c8d12f9ed0a4fefd3cf0ce085ab43e2907418d457e3c354b"},
        {"120 bytes", Letters(120), "c9512b08619c19fbb503c7da6b46ef20301e5f7a7a5f43989182398536f5c5c8"},
    };
    for (const Case& c : cases) EXPECT_EQ(Digest(c.message), c.digest) << c.name;
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheWholeMessagesDigest) {
    // Bytes above 0x7f too: a signed char must not leak into the message words.
    std::string message = Letters(700);
    // Every third byte runs from 0x80 up to at most 0xff; message[3], for example, becomes 0x83.
    for (std::size_t i = 0; i < message.size(); i += 3) message[i] = static_cast<char>(0x80 + i % 128);
    const std::string whole = Digest(message);
    for (std::size_t piece : {1u, 7u, 55u, 63u, 64u, 65u, 128u, 699u}) {
        Sha256 h;
        // substr shortens the last piece to what is left: with pieces of 699, the second one holds
        // a single byte.
        for (std::size_t at = 0; at < message.size(); at += piece)
            h.Update(std::string_view(message).substr(at, piece));
        EXPECT_EQ(h.Hex(), whole) << "pieces of " << piece;
    }
    // Comparing pieces with the whole cannot notice an error common to both, so the whole is also
    // held to a fixed digest.
    EXPECT_EQ(whole, "85f0a447a9656ef7a4da7ece581016386b2b3fec33a803acb9ef584114eab188")
        << "the whole message";
}

}  // namespace
}  // namespace nb
