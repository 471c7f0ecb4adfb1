// The saved state of a joint or a motion: values in the host's byte layout, a reader that throws where the
// record ends too early, and the part of the record both keep per body block (the atom frame, the applied,
// reaction and second applied wrenches).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Vector3.h"
#include "solver/core/Wrench.h"

class VDCBase;

namespace staterecord {

template <class T>
void Put(std::vector<std::uint8_t>& out, const T& value)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void PutVector(std::vector<std::uint8_t>& out, const Vector3& v);
// The origin, then the axes row by row.
void PutFrame(std::vector<std::uint8_t>& out, const CoordinateFrame& f);
// The force, then the moment.
void PutWrench(std::vector<std::uint8_t>& out, const Wrench& w);

// Reads from a record; a read past its end throws std::runtime_error with the text given.
class Reader {
public:
    Reader(const std::vector<std::uint8_t>& buffer, std::size_t offset, std::string shortText);

    template <class T>
    T Get();
    Vector3 GetVector();
    CoordinateFrame GetFrame();
    Wrench GetWrench();
    std::size_t Left() const { return offset_ > buffer_.size() ? 0 : buffer_.size() - offset_; }
    std::size_t Offset() const { return offset_; }

private:
    void Read(void* value, std::size_t size);

    const std::vector<std::uint8_t>& buffer_;
    std::size_t offset_;
    std::string shortText_;
};

template <class T>
T Reader::Get()
{
    T value;
    Read(&value, sizeof(T));
    return value;
}

// One body block's part of the record.
struct BlockState {
    CoordinateFrame atomFrame;
    Wrench applied, reaction, second;
};

// The number of body blocks, then each block's atom frame and applied, reaction and second applied wrenches.
void PutBodyBlocks(std::vector<std::uint8_t>& out, const VDCBase& owner);
// `count` blocks as PutBodyBlocks writes them (after the number).
std::vector<BlockState> ReadBodyBlocks(Reader& reader, int count);
// The blocks take the states read, block i the i-th.
void RestoreBodyBlocks(VDCBase& owner, const std::vector<BlockState>& states);

}  // namespace staterecord
