/*
 * Turns numbers and geometry values into little-endian bytes at the end of the vector and reads
 * them back from readPosition, which writing does not move. The compound writers are built on
 * WriteDouble, and their readers take the fields in the same order, so a change to one side needs
 * the same change on the other. Compound reads check their full size before the first field.
 */
#include "project/StateStream.h"

#include <algorithm>
#include <bit>
#include <cstring>

void StateStream::Clear()
{
    bytes.clear();
    readPosition = 0;
    readLimit = std::numeric_limits<std::uint64_t>::max();
}

void StateStream::WriteBytes(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

void StateStream::WriteUInt64(std::uint64_t v)
{
    // Lowest byte first: 1012 is 0x3F4 and becomes F4 03 followed by six zero bytes.
    for (int k = 0; k < 8; ++k)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void StateStream::WriteUInt32(std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        bytes.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void StateStream::WriteInt32(std::int32_t v) { WriteUInt32(static_cast<std::uint32_t>(v)); }

void StateStream::WriteDouble(double v)
{
    // Copying the bits avoids any rounding and keeps even the sign of a negative zero.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    WriteUInt64(bits);
}

void StateStream::WriteVector3(const Vector3& v)
{
    WriteDouble(v.x);
    WriteDouble(v.y);
    WriteDouble(v.z);
}

void StateStream::WriteMatrix3(const Matrix3& m)
{
    for (double v : m.m)
        WriteDouble(v);
}

void StateStream::WriteQuaternion(const Quaternion& q)
{
    WriteDouble(q.w);
    WriteDouble(q.x);
    WriteDouble(q.y);
    WriteDouble(q.z);
}

void StateStream::WriteFrame(const CoordinateFrame& f)
{
    WriteVector3(f.origin);
    WriteMatrix3(f.axes);
}

bool StateStream::ReadBool(bool& v)
{
    std::uint8_t b = 0;
    if (!ReadByte(b))
        return false;
    v = b != 0;
    return true;
}

bool StateStream::ReadDouble(double& v)
{
    std::uint64_t bits = 0;
    if (!ReadUInt64(bits))
        return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

bool StateStream::ReadVector3(Vector3& v)
{
    // All or nothing: a short read changes neither the value nor the position.
    if (Remaining() < 24)
        return false;
    return ReadDouble(v.x) && ReadDouble(v.y) && ReadDouble(v.z);
}

bool StateStream::ReadMatrix3(Matrix3& m)
{
    // Nine doubles of 8 bytes; after this check the reads in the loop cannot fail.
    if (Remaining() < 72)
        return false;
    for (double& v : m.m)
        ReadDouble(v);
    return true;
}

bool StateStream::ReadQuaternion(Quaternion& q)
{
    if (Remaining() < 32)
        return false;
    return ReadDouble(q.w) && ReadDouble(q.x) && ReadDouble(q.y) && ReadDouble(q.z);
}

bool StateStream::ReadFrame(CoordinateFrame& f)
{
    if (Remaining() < 96)
        return false;
    return ReadVector3(f.origin) && ReadMatrix3(f.axes);
}

void StateStream::PatchUInt64(std::uint64_t position, std::uint64_t v)
{
    // There is no bounds check: position + 8 must not exceed the size of the bytes. The byte order
    // matches WriteUInt64.
    for (std::uint64_t k = 0; k < 8; ++k)
        bytes[position + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
