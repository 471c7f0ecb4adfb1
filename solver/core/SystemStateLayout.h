// SystemStateLayout: a copy of the mechanical state of the solver model — the pose and velocities of
// every atom (with the modal coordinates and rates of flexible ones) and the state of every
// internal-variable buffer — so that a state can be put back after a solution attempt failed or after
// a mode shape was shown. The atoms and objects are not owned.
#pragma once

#include <functional>
#include <vector>

#include "base/DoubleArray.h"
#include "base/Vector3.h"

class Atom;

namespace Mekvora::InternalVariable {
class InternalVariableObject;
class InternalVariableBuffer;
}  // namespace Mekvora::InternalVariable

class SystemStateLayout {
public:
    struct PoseRecord {
        CoordinateFrame frame;
        DoubleArray modes;
    };
    struct VelocityRecord {
        Vector3 velocity;
        Vector3 angularVelocity;
        DoubleArray modeRates;
    };

    // Keeps the atom list and picks the internal-variable buffers out of the objects, in list order.
    SystemStateLayout(const std::vector<Atom*>& atoms,
                      const std::vector<Mekvora::InternalVariable::InternalVariableObject*>& objects);

    // Replaces the records by the current state of the atoms and buffers.
    void Capture();
    // Gives the captured state back to the atoms and buffers, then tells the calculation state that
    // positions and velocities are new (stateChanged).
    void Restore();
    // Gives the captured state back to the buffers alone.
    void RestoreBuffers();
    // Frees every record and the buffer list; the layout is empty afterwards.
    void Clear();

    const std::vector<PoseRecord>& Poses() const { return poses_; }
    const std::vector<VelocityRecord>& Velocities() const { return velocities_; }
    const std::vector<std::vector<double>>& BufferStates() const { return bufferStates_; }
    std::size_t BufferCount() const { return buffers_.size(); }

    // Called at the end of Restore: new positions, then valid velocities in the calculation state.
    std::function<void()> stateChanged;

private:
    std::vector<Atom*> atoms_;
    std::vector<PoseRecord> poses_;
    std::vector<VelocityRecord> velocities_;
    std::vector<Mekvora::InternalVariable::InternalVariableBuffer*> buffers_;
    std::vector<std::vector<double>> bufferStates_;
};
