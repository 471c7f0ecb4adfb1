// VDCFlags: the 32-bit flag words of the equation objects (one per object, one per equation) and the
// process-wide selection masks by which a solver level picks objects and equations.
#pragma once

#include <cstdint>

struct VDCFlags {
    std::uint32_t word = 0;

    // True when every given bit is set (no bits: true).
    static bool Test(const VDCFlags& f, std::uint32_t bits) { return (f.word & bits) == bits; }
    static void Set(VDCFlags& f, std::uint32_t bits) { f.word |= bits; }
    static void Clear(VDCFlags& f, std::uint32_t bits) { f.word &= ~bits; }
    static void Reset(VDCFlags& f) { f.word = 0; }
};

// Object flag bits.
namespace vdcobject {
inline constexpr std::uint32_t kActive = 1;
inline constexpr std::uint32_t kPenaltyForm = 2;
inline constexpr std::uint32_t kConstraintForm = 4;
inline constexpr std::uint32_t kUnused = 8;
inline constexpr std::uint32_t kPositionLevel = 16;
inline constexpr std::uint32_t kVelocityLevel = 32;
inline constexpr std::uint32_t kAccelerationLevel = 64;
inline constexpr std::uint32_t kAttachedMasses = 128;
}  // namespace vdcobject

// Equation flag bits.
namespace vdcequation {
inline constexpr std::uint32_t kActive = 1;
inline constexpr std::uint32_t kPositionLevel = 8;
inline constexpr std::uint32_t kVelocityLevel = 16;
inline constexpr std::uint32_t kAccelerationLevel = 32;
inline constexpr std::uint32_t kRecorded = 64;
inline constexpr std::uint32_t kRequired = 128;
}  // namespace vdcequation

// The twelve selection words: per level an object mask and an equation mask, each kept as mask and
// expected value.
struct EquationSelectionMasks {
    struct Level {
        VDCFlags objectMask, objectValue, equationMask, equationValue;
    };
    Level position, velocity, acceleration;
};

EquationSelectionMasks& SelectionMasks();
// Fills the twelve words; every solver does so when it is made.
void InitEquationSelectionMasks();
