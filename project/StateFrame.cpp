/*
 * Lays out a results frame as header, sections and end marker, and parses the same layout back.
 * WriteFrame reserves each section's length and fills it in once FrameObjects has written the
 * body; ReadFrame turns that length into the stream's read limit while FrameObjects restores the
 * section. ReadFrameTime works on a copy of the first 8 bytes, because reading moves the position
 * and its stream is const.
 */
#include "project/StateFrame.h"

#include <algorithm>
#include <limits>

void WriteFrame(const FrameHeader& header, FrameObjects& objects, StateStream& stream)
{
    stream.WriteDouble(header.time);
    stream.WriteInt32(header.commandIndex);
    for (std::size_t i = 0; i < header.counters.size(); ++i) {
        stream.WriteUInt64(header.counters[i]);
        stream.WriteByte(header.valid[i] ? 1 : 0);
    }
    for (std::int32_t kind : kFrameSectionKinds) {
        stream.WriteInt32(kind);
        // In a stream that was empty, the first length field is at 75 + 4 = 79; after a body of
        // 100 bytes the size is 187, and 187 - 79 - 8 gives 100 back.
        const std::uint64_t lengthAt = stream.bytes.size();
        stream.WriteUInt64(0);
        objects.SaveSection(kind, stream);
        stream.PatchUInt64(lengthAt, stream.bytes.size() - lengthAt - 8);
    }
    stream.WriteInt32(kFrameEndMarker);
}

bool ReadFrame(StateStream& stream, FrameHeader& header, FrameObjects& objects)
{
    stream.readPosition = 0;
    stream.readLimit = std::numeric_limits<std::uint64_t>::max();
    // This one check covers all the header reads below, so their results are not tested.
    if (stream.Remaining() < kFrameHeaderSize)
        return false;
    stream.ReadDouble(header.time);
    stream.ReadInt32(header.commandIndex);
    for (std::size_t i = 0; i < header.counters.size(); ++i) {
        std::uint8_t flag = 0;
        stream.ReadUInt64(header.counters[i]);
        stream.ReadByte(flag);
        header.valid[i] = flag ? 1 : 0;
    }
    for (;;) {
        std::int32_t kind = 0;
        if (!stream.ReadInt32(kind))
            return false;
        if (kind == kFrameEndMarker)
            return true;
        if (std::find(kFrameSectionKinds.begin(), kFrameSectionKinds.end(), kind) == kFrameSectionKinds.end())
            return false;
        std::uint64_t length = 0;
        // Checking the length against the bytes left also keeps the sum below from overflowing.
        if (!stream.ReadUInt64(length) || stream.Remaining() < length)
            return false;
        // The section's objects read inside its bounds and must use all of it.
        const std::uint64_t end = stream.readPosition + length;
        stream.readLimit = end;
        const bool restored = objects.RestoreSection(kind, stream);
        // Lifted before the result is judged, so that no exit leaves the stream limited.
        stream.readLimit = std::numeric_limits<std::uint64_t>::max();
        if (!restored || stream.readPosition != end)
            return false;
    }
}

bool ReadFrameTime(const StateStream& stream, double& time)
{
    StateStream view;
    if (stream.bytes.size() < 8)
        return false;
    view.bytes.assign(stream.bytes.begin(), stream.bytes.begin() + 8);
    return view.ReadDouble(time);
}
