// Fixed-width fields of the binary flexible-body files: 32-bit integers and 4- or 8-byte IEEE reals in a
// given byte order, read from and written to standard streams. Reads that run past the end give zero
// (the stream's failure state tells the caller), so a read never uses bytes it did not get.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <istream>
#include <ostream>
#include <string>

namespace Mekvora::FlexBody {

template <std::endian Order>
struct BinaryFields {
    static void Arrange(unsigned char* bytes, std::size_t n)
    {
        if constexpr (Order != std::endian::native)
            std::reverse(bytes, bytes + n);
    }

    template <typename T>
    static T Read(std::istream& in)
    {
        unsigned char bytes[sizeof(T)] = {};
        in.read(reinterpret_cast<char*>(bytes), sizeof(T));
        if (in.gcount() != static_cast<std::streamsize>(sizeof(T)))
            std::fill(bytes, bytes + sizeof(T), 0);
        Arrange(bytes, sizeof(T));
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    static std::int32_t Int(std::istream& in) { return Read<std::int32_t>(in); }
    // A real of the file's width (single or double) as a double.
    static double Real(std::istream& in, bool doublePrecision)
    {
        return doublePrecision ? Read<double>(in) : static_cast<double>(Read<float>(in));
    }

    template <typename T>
    static void Write(std::ostream& out, T value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        Arrange(bytes, sizeof(T));
        out.write(reinterpret_cast<const char*>(bytes), sizeof(T));
    }
    static void Int(std::ostream& out, std::int32_t value) { Write(out, value); }
    static void Real(std::ostream& out, double value, bool doublePrecision)
    {
        if (doublePrecision)
            Write(out, value);
        else
            Write(out, static_cast<float>(value));
    }
};

using LittleEndianFields = BinaryFields<std::endian::little>;
using BigEndianFields = BinaryFields<std::endian::big>;

// Bytes from the stream's read position to its end; the position is kept.
inline std::uint64_t BytesLeft(std::istream& in)
{
    const std::istream::pos_type here = in.tellg();
    if (here == std::istream::pos_type(-1))
        return 0;
    in.seekg(0, std::ios::end);
    const std::istream::pos_type end = in.tellg();
    in.seekg(here);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

// True when count records of recordBytes each fit in the rest of the stream; otherwise the reason says so.
inline bool CountFits(std::istream& in, std::uint64_t count, std::uint64_t recordBytes, std::string& reason)
{
    if (recordBytes == 0 || count <= BytesLeft(in) / recordBytes)
        return true;
    reason = "число записей " + std::to_string(count) + " не умещается в остаток файла";
    return false;
}

}  // namespace Mekvora::FlexBody
