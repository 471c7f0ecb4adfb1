// dmsForceElement: the base of every force element of the model. The element is a model object and,
// beside it, an equation object of the solver with one block per attached body and no equations: at
// every evaluation it writes the wrench it applies to each body into that body's block. It owns the
// binding of its bodies and attachment points, its on/off state ("work") and its run-time state
// record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mechanics/forces/BodyBinding.h"
#include "model/values/dmsImage.h"
#include "solver/equations/VDCBase.h"

class ValueSource;

class dmsForceElement : public dmsImage, public VDCBase {
public:
    // Bytes of the state record of one attached body: the flexible frame and three wrenches.
    static constexpr std::size_t kBodyRecordBytes = 30 * sizeof(double);

    // A force element with a fixed number of bodies; switched on for the solver (flag bit 1), in the
    // penalty pair's first state, initially and currently off until InitActiveState.
    dmsForceElement(int bodyCount, int methodCode, int paramCount);
    ~dmsForceElement() override;

    // Refills the blocks and registers with every attached body under the block's index.
    bool Fixation() override;
    // Refills the blocks from the design geometry and returns to the initial on/off state.
    void ReleaseFixation() override;
    // Off: one int32 1. On: int32 0, the body count, per body the flexible frame (12 doubles) and the
    // applied, reaction and extra wrenches (6 each), then the flag word.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads the record back. A short record, or one written for another number of bodies, is refused
    // with std::runtime_error and leaves the element as it was.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // On sets flag bit 1; off clears it and zeroes the applied, extra and reaction wrenches at once.
    virtual bool SetActive(bool on);
    // The initial state from the "work" key ("off:" switches the element off), then SetActive with it.
    void InitActiveState();
    bool IsActive() const { return active_; }
    bool InitialState() const { return initialState_; }

    // True when the applied wrenches sum to zero about any point (within 1e-6 of their largest
    // component, plus 1e-6).
    bool IsBalanced() const;

    // One block's part of that sum: its applied force, its applied moment about the first block's origin, and
    // their largest component. Each block's part reads only that block and the first block's origin, so the
    // parts may be found on several threads (where the wrenches are written); IsBalanced(parts) then sums them in
    // block order, as IsBalanced() does.
    struct BalancePart {
        Vector3 force;
        Vector3 moment;
        double scale = 0;
    };
    BalancePart BalancePartOf(int block) const;
    // The part of a run of blocks: their parts summed in block order onto `sum` (forces and moments added, the
    // largest component kept).
    static void AddBalancePart(BalancePart& sum, const BalancePart& part)
    {
        sum.force += part.force;
        sum.moment += part.moment;
        sum.scale = std::max(sum.scale, part.scale);
    }
    // IsBalanced() from the parts of blocks 0 to count - 1 (true for none). The parts may be those of runs of
    // blocks, in block order: the sum then goes run by run.
    static bool IsBalanced(const BalancePart* parts, std::size_t count);

    // An element that is off applies nothing; one that is on evaluates its law.
    bool ComputeForces() override;
    void ObjectName(std::string& out) const override;

    VDCBodyBinding& BodyBinding() { return *bodyBinding_; }
    VDCPointBinding& PointBinding() { return *pointBinding_; }

protected:
    // Adds to parts, each once, the bodies whose motion moves the value of the object (both sets of bodies of its
    // dependencies): those the sensor measures, or the sensors an expression or a processor reads; nothing for a
    // scalar or a function.
    static void AddSensorBodies(dmsPassport* object, std::vector<Part*>& parts);
    // The element's law while it is on: every block's applied wrench assigned; false when a
    // characteristic cannot be evaluated (the element logs its message).
    virtual bool EvaluateActiveForces() { return false; }
    void ZeroAppliedWrenches();

private:
    std::unique_ptr<VDCBodyBinding> bodyBinding_;
    std::unique_ptr<VDCPointBinding> pointBinding_;
    bool initialState_ = false;
    bool active_ = false;
};

// Elements switched on or off while the results restore them are told to whoever keeps the list of
// such objects (the results history installs it; none by default).
using RestoreSwitchNotice = void (*)(dmsPassport* element);
RestoreSwitchNotice SetRestoreSwitchNotice(RestoreSwitchNotice notice);

// The switching and the state record that force elements share with the loads of flexible bodies.
namespace forcerecord {
// Zeroes the applied, second and reaction wrenches of every block.
void ClearWrenches(VDCBase& object);
// The initial on/off state from the object's "work" key: off for "off:", on otherwise or without the key.
bool WorkKeyOn(const dmsPassport& object);
// Appends the object's record: off, int32 1; on, int32 0, the body count, per body the attachment frame
// (12 doubles) and the applied, reaction and second wrenches (6 × 3 doubles), the flag word.
void Save(const VDCBase& object, bool on, std::vector<std::uint8_t>& buffer);
// What keeps a record at offset from being read by an object of bodyCount bodies, found before anything is
// read: nothing, a record cut short, or one for another number of bodies (count then holds that number).
enum class RecordFault { None, Short, BodyCount };
// Checks the whole record; off tells whether it is the record of an object that is off.
RecordFault CheckRecord(const std::vector<std::uint8_t>& buffer, std::size_t offset, int bodyCount, bool& off,
                        std::int32_t& count);
// Reads the body records and the flag word of a record of SaveOn from at (just past the body count),
// already checked to be complete,; returns the offset past the flag word.
std::size_t ReadOnBodies(VDCBase& object, const std::vector<std::uint8_t>& buffer, std::size_t at);
// Tells the restoring frame's notice (when one is installed) that the object was switched.
void NoteSwitched(dmsPassport* object);
}  // namespace forcerecord

// The derivative of a characteristic at x by a central difference: step 1e-4 when fine, else 1e-3,
// further arguments 0. False, with out unchanged, when either evaluation fails.
bool CentralDerivative(const ValueSource& source, double x, bool fine, double& out);
