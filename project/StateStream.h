// StateStream: the byte stream into which model objects write their run-time state for a results frame
// and from which they read it back. Numbers are little-endian, without padding. Reads never pass the
// end of the bytes or the current read limit (a frame section's end): a short read returns false and
// leaves the position where it was.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Vector3.h"

class ResultsHistory;

class StateStream {
public:
    // Empties the bytes and rewinds; the owner stays.
    void Clear();
    void Rewind() { readPosition = 0; }

    void WriteBytes(const void* data, std::size_t size);
    void WriteByte(std::uint8_t v) { bytes.push_back(v); }
    void WriteBool(bool v) { bytes.push_back(v ? 1 : 0); }
    void WriteInt32(std::int32_t v);
    void WriteUInt32(std::uint32_t v);
    void WriteUInt64(std::uint64_t v);
    void WriteDouble(double v);
    void WriteVector3(const Vector3& v);
    void WriteMatrix3(const Matrix3& m);
    void WriteQuaternion(const Quaternion& q);
    void WriteFrame(const CoordinateFrame& f);

    // The reads every frame makes are defined here, so that a frame's many small reads cost no calls.
    bool ReadBytes(void* data, std::size_t size)
    {
        if (Remaining() < size)
            return false;
        if (size > 0)
            std::memcpy(data, bytes.data() + readPosition, size);
        readPosition += size;
        return true;
    }
    bool ReadByte(std::uint8_t& v) { return ReadBytes(&v, 1); }
    bool ReadBool(bool& v);
    bool ReadInt32(std::int32_t& v)
    {
        std::uint32_t u = 0;
        if (!ReadUInt32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool ReadUInt32(std::uint32_t& v) { return readLittleEndian(v); }
    bool ReadUInt64(std::uint64_t& v) { return readLittleEndian(v); }
    bool ReadDouble(double& v);
    bool ReadVector3(Vector3& v);
    bool ReadMatrix3(Matrix3& m);
    bool ReadQuaternion(Quaternion& q);
    bool ReadFrame(CoordinateFrame& f);
    bool Skip(std::uint64_t size)
    {
        if (Remaining() < size)
            return false;
        readPosition += size;
        return true;
    }

    // Bytes left before the end or the read limit, whichever comes first.
    std::uint64_t Remaining() const
    {
        const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), readLimit);
        return readPosition < end ? end - readPosition : 0;
    }
    // Overwrites 8 bytes at a position already written (a section length known only afterwards).
    void PatchUInt64(std::uint64_t position, std::uint64_t v);

    // The history that records or restores the frame (restores report changed objects to it).
    ResultsHistory* owner = nullptr;
    std::vector<std::uint8_t> bytes;
    std::uint64_t readPosition = 0;
    // Reads stop here (a frame section's end while its objects read their states).
    std::uint64_t readLimit = std::numeric_limits<std::uint64_t>::max();

private:
    template <typename T>
    bool readLittleEndian(T& v)
    {
        if (Remaining() < sizeof(T))
            return false;
        T out = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&out, bytes.data() + readPosition, sizeof(T));
        } else {
            for (std::size_t k = 0; k < sizeof(T); ++k)
                out |= static_cast<T>(static_cast<T>(bytes[readPosition + k]) << (8 * k));
        }
        readPosition += sizeof(T);
        v = out;
        return true;
    }
};
