// One results frame in a state stream: the model time, the recording command's index, the seven
// calculation-state counters with their valid flags, one section per object kind (kind code, body
// length, the states of the kind's objects), and the end marker 1. The model supplies the sections
// through FrameObjects; this file only lays them out and reads them back.
#pragma once

#include <array>
#include <cstdint>

#include "project/StateStream.h"

struct FrameHeader {
    double time = 0;
    // Position of the recording command's name in the history's command-name list; ignored on reading.
    std::int32_t commandIndex = 0;
    std::array<std::uint64_t, 7> counters{};
    std::array<std::uint8_t, 7> valid{};
};

// The section kinds of a frame, in order: bodies, flexible bodies, joints, force elements, events,
// motions, mass-inertia characteristics, their controls, sensors, roads.
inline constexpr std::array<std::int32_t, 10> kFrameSectionKinds = {1012, 1039, 1013, 1014, 1018,
                                                                    1017, 1025, 1032, 1015, 1036};
inline constexpr std::int32_t kFrameEndMarker = 1;
// Time, command index and seven counters with their flags.
inline constexpr std::uint64_t kFrameHeaderSize = 8 + 4 + 7 * 9;

// The model side of a frame: every object of a kind, in list order.
class FrameObjects {
public:
    virtual ~FrameObjects() = default;
    virtual void SaveSection(std::int32_t kind, StateStream& stream) = 0;
    // Reads back exactly what SaveSection wrote; false when an object cannot.
    virtual bool RestoreSection(std::int32_t kind, StateStream& stream) = 0;
};

// Appends one frame to the stream.
void WriteFrame(const FrameHeader& header, FrameObjects& objects, StateStream& stream);
// Reads a frame from position 0. False for a truncated frame, an unknown section kind, a section whose
// objects do not read exactly its length, or a missing end marker; the sections before the fault have
// been restored.
bool ReadFrame(StateStream& stream, FrameHeader& header, FrameObjects& objects);
// The model time of a frame (its first 8 bytes); false for a frame shorter than that.
bool ReadFrameTime(const StateStream& stream, double& time);
