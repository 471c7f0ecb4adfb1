/*
 * Checks the SHA-256, CRC-32 and nibble swap code against known results and against itself. The
 * one-shot hash from sha() is also the reference for the chunked test, so that test means little
 * unless the standard vectors pass.
 */
#include <gtest/gtest.h>

#include <string>

#include "project/Checksums.h"

namespace {

std::string hex(const std::uint8_t* p, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // The high half goes first, so 0xBA gives 'b' (11) and then 'a' (10). The bytes are
        // unsigned, which keeps both indexes within 0 to 15.
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string sha(const std::string& message)
{
    Sha256 s;
    s.Add(message.data(), message.size());
    const Digest32 d = s.Digest();
    return hex(d.data(), d.size());
}

// Examples of the secure hash standard, plus the lengths around the padding boundary.
TEST(Sha256Test, StandardVectors)
{
    // Padding needs one marker byte and an 8-byte length: 55 + 1 + 8 fills a 64-byte block
    // exactly, while 56 spills into a second one.
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sha(c.message), c.digest) << "length " << c.message.size();
}

TEST(Sha256Test, ChunkedAddingAndRepeatedDigestAgreeWithOneShot)
{
    std::string message;
    for (int i = 0; i < 300; ++i)
        message += static_cast<char>(i * 7);
    // Splits fall just before, on and just after the 64-byte block edge, and 299 leaves a single
    // byte for the second Add.
    for (std::size_t split : {1u, 63u, 64u, 65u, 128u, 299u}) {
        Sha256 s;
        s.Add(message.data(), split);
        const Digest32 partial = s.Digest();  // must not disturb the running state
        s.Add(message.data() + split, message.size() - split);
        EXPECT_EQ(hex(s.Digest().data(), 32), sha(message)) << split;
        EXPECT_EQ(hex(partial.data(), 32), sha(message.substr(0, split)));
    }
}

TEST(Crc32Test, CheckValueWrittenMostSignificantFirstAndResettable)
{
    // The bytes added before Reset must leave no trace, and "123456789" given in two pieces must
    // yield the usual check value 0xCBF43926.
    Crc32 c;
    c.Add("garbage", 7);
    c.Reset();
    c.Add("12345", 5);
    c.Add("6789", 4);
    EXPECT_EQ(c.Digest(), (Checksum4{0xCB, 0xF4, 0x39, 0x26}));
    c.Reset();
    EXPECT_EQ(c.Digest(), (Checksum4{0, 0, 0, 0}));
}

TEST(NibbleSwapTest, ExchangesHalvesAndUndoesItself)
{
    // 0x00 and 0xFF have equal halves and stay as they are; 0x4A and 0x12 show the exchange.
    ByteVector b{0x4A, 0x00, 0xFF, 0x12};
    NibbleSwap(b);
    EXPECT_EQ(b, (ByteVector{0xA4, 0x00, 0xFF, 0x21}));
    NibbleSwap(b);
    EXPECT_EQ(b, (ByteVector{0x4A, 0x00, 0xFF, 0x12}));
}

}  // namespace
