// The two control-sum engines of the project archive: CRC-32 of stored files and SHA-256 of the contents table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

using ByteVector = std::vector<std::uint8_t>;
using Checksum4 = std::array<std::uint8_t, 4>;
using Digest32 = std::array<std::uint8_t, 32>;

// CRC-32 as zlib computes it; the digest is written most significant byte first.
class Crc32 {
public:
    void Reset() { value = 0; }
    void Add(const void* data, std::size_t length);
    Checksum4 Digest() const;

private:
    std::uint32_t value = 0;
};

// SHA-256 over 64-byte blocks; taking the digest leaves the running state as it was.
class Sha256 {
public:
    Sha256() { Reset(); }
    void Reset();
    void Add(const void* data, std::size_t length);
    Digest32 Digest() const;

private:
    void compress(const std::uint8_t* block);

    std::array<std::uint32_t, 8> state{};
    std::array<std::uint8_t, 64> buffer{};
    std::size_t buffered = 0;
    std::uint64_t totalBytes = 0;
};

// Exchanges the high and low four bits of every byte; applying it twice restores the bytes.
void NibbleSwap(ByteVector& bytes);
void NibbleSwap(std::uint8_t* bytes, std::size_t length);
