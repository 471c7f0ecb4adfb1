/*
 * Writes state as an untagged run of bytes and reads it back, so the order of the Put calls is the
 * format and each Get must mirror it. A body block takes thirty numbers: twelve for the frame and
 * six for each of three wrenches. Reading and restoring are separate steps: all blocks are read
 * into BlockState values before the owner is touched, so a record that ends early throws with the
 * owner's blocks unchanged.
 */
#include "mechanics/joints/StateRecord.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "solver/equations/VDCBase.h"

namespace staterecord {

void PutVector(std::vector<std::uint8_t>& out, const Vector3& v)
{
    Put(out, v.x);
    Put(out, v.y);
    Put(out, v.z);
}

void PutFrame(std::vector<std::uint8_t>& out, const CoordinateFrame& f)
{
    PutVector(out, f.origin);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Put(out, f.axes.element(r, c));
}

void PutWrench(std::vector<std::uint8_t>& out, const Wrench& w)
{
    PutVector(out, w.force);
    PutVector(out, w.moment);
}

// The buffer is held by reference, so it must outlive the reader.
Reader::Reader(const std::vector<std::uint8_t>& buffer, std::size_t offset, std::string shortText)
    : buffer_(buffer), offset_(offset), shortText_(std::move(shortText))
{
}

void Reader::Read(void* value, std::size_t size)
{
    // The offset is tested first because the unsigned difference would wrap to a huge value if it
    // lay past the end. A read of exactly the bytes left passes, and a failed one moves nothing.
    if (offset_ > buffer_.size() || buffer_.size() - offset_ < size)
        throw std::runtime_error(shortText_);
    std::memcpy(value, buffer_.data() + offset_, size);
    offset_ += size;
}

Vector3 Reader::GetVector()
{
    Vector3 v;
    v.x = Get<double>();
    v.y = Get<double>();
    v.z = Get<double>();
    return v;
}

CoordinateFrame Reader::GetFrame()
{
    CoordinateFrame f;
    f.origin = GetVector();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            f.axes.element(r, c) = Get<double>();
    return f;
}

Wrench Reader::GetWrench()
{
    Wrench w;
    w.force = GetVector();
    w.moment = GetVector();
    return w;
}

void PutBodyBlocks(std::vector<std::uint8_t>& out, const VDCBase& owner)
{
    // Written as 32 bits whatever type the count has; the caller must read it back before
    // ReadBodyBlocks, which starts at the first frame.
    Put(out, static_cast<std::int32_t>(owner.BodyCount()));
    for (int i = 0; i < owner.BodyCount(); ++i) {
        const VDCBodyBlock& block = owner.Block(i);
        PutFrame(out, block.Rows().atomFrame);
        PutWrench(out, block.appliedWrench());
        PutWrench(out, block.Wrenches().reaction);
        PutWrench(out, block.Wrenches().secondApplied);
    }
}

std::vector<BlockState> ReadBodyBlocks(Reader& reader, int count)
{
    std::vector<BlockState> states;
    for (int i = 0; i < count; ++i) {
        BlockState s;
        s.atomFrame = reader.GetFrame();
        s.applied = reader.GetWrench();
        s.reaction = reader.GetWrench();
        s.second = reader.GetWrench();
        states.push_back(s);
    }
    return states;
}

// The loop runs over the owner's blocks and indexes the states directly, so there must be at least
// as many states as blocks.
void RestoreBodyBlocks(VDCBase& owner, const std::vector<BlockState>& states)
{
    for (int i = 0; i < owner.BodyCount(); ++i) {
        VDCBodyBlock& block = owner.Block(i);
        const BlockState& s = states[static_cast<std::size_t>(i)];
        block.Rows().atomFrame = s.atomFrame;
        block.Motion().appliedWrench = s.applied;
        block.Wrenches().reaction = s.reaction;
        block.Wrenches().secondApplied = s.second;
    }
}

}  // namespace staterecord
