// The joint base: every joint of a model is a dmsJoint. Rigid joints weld a list of bodies and write no
// equations; constraint joints are equation objects of the solver (VDCBase beside the model object) whose
// concrete classes supply their parameters, their body binding and the four equation operations, while
// this base keeps the on/off and frozen switches, the attachment blocks, the force-link form and the
// state record of results frames.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/Vector3.h"
#include "mechanics/binding/BodyBinding.h"
#include "mechanics/run/RunStartObject.h"
#include "model/values/dmsImage.h"
#include "solver/equations/VDCBase.h"

class dmsBody;

class dmsJoint : public dmsImage {
public:
    // A joint of the model language: parameter slots from the class's descriptor.
    explicit dmsJoint(int methodCode);
    dmsJoint(int methodCode, int paramCount);

    // Back to the initial on/off state.
    void ReleaseFixation() override;

    // current on/off := on; true.
    virtual bool SetActive(bool on);
    // The bodies the joint connects.
    virtual void AttachedBodies(std::vector<dmsBody*>& out) const = 0;

    // On unless the "work" key holds "off:"; stored as the initial state and applied with SetActive.
    void InitActiveState();
    bool IsActive() const { return active_ != 0; }
    bool InitiallyActive() const { return initialActive_ != 0; }

protected:
    std::uint8_t initialActive_ = 0;
    std::uint8_t active_ = 0;
};

// Bodies welded while the joint is on; no equations.
class dmsJointRigid : public dmsJoint {
public:
    using dmsJoint::dmsJoint;

    // A copy of the body list.
    void AttachedBodies(std::vector<dmsBody*>& out) const override { out = bodies; }
    const std::vector<dmsBody*>& Bodies() const { return bodies; }

    // Not owned.
    std::vector<dmsBody*> bodies;

    // The on/off switch in a results frame, which events and reforms change during a run: a tag word no
    // constraint joint's record starts with, then 1 (on) or 0 (off). Frames written before rigid joints kept a
    // record hold none, and the next joint's record (or the end of the section) follows at once: such a frame
    // leaves the switch as it is.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads the record of SaveState when the tag word stands at offset, else nothing; a switch it changes is
    // reported to the frame reader as a constraint joint's is. Throws std::runtime_error, the joint left as
    // it was, when the record ends after the tag.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

protected:
    // Adds the bodies of the list to the joint's dependencies, so that a body that goes finds the rigid
    // joints that hold it.
    void DependOnBodies();
};

// The weld the program makes itself (a body bound to another, the tyre initialisers): its on/off value is
// both the initial and the current state; its body list is filled by its maker.
class dmsRigidJointProgramm : public dmsJointRigid {
public:
    explicit dmsRigidJointProgramm(bool on);

    // The weld depends on the bodies it welds (its maker calls this after filling the list), so that a
    // body that goes finds the welds that hold it.
    bool UpdateDependencies() override;
};

class DeferredChildren;

class dmsJointConstraint : public dmsJoint, public VDCBase, public Mekvora::Run::RunStartObject {
public:
    // Storage for the bodies and equations; off, not frozen, a kinematic link with its force-link form
    // requested.
    dmsJointConstraint(int bodyCount, int equationCount, int methodCode);
    // The user joints size and flag their storage themselves.
    explicit dmsJointConstraint(int methodCode);
    ~dmsJointConstraint() override;

    // ---- dmsPassport ----
    // Fills the attachment blocks and registers the joint with each block's body; false, nothing
    // registered, when the joint is not bound or a record cannot be evaluated.
    bool Fixation() override;
    // Refills the blocks from the design positions; the switches return to their initial values.
    void ReleaseFixation() override;
    // Word 1 (off), 2 (on and frozen) or 0 (on) followed by the blocks' frames and wrenches and the flag
    // word.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads a record of SaveState. Throws std::runtime_error, the joint left as it was, when the record
    // is short or names another number of bodies.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    // ---- dmsJoint ----
    // Also the object flag's on bit.
    bool SetActive(bool on) override;
    // The body of every block, first block first (the output emptied first).
    void AttachedBodies(std::vector<dmsBody*>& out) const override;

    // ---- VDCBase ----
    // On: the force-link forces of the equations; off: zero forces on every block.
    bool ComputeForces() override;
    // The full dotted name.
    void ObjectName(std::string& out) const override;
    // Only in the force-link form.
    bool SupportsImplicit() const override;
    bool DeclareForceDependencies() override;
    bool ComputeForceJacobianAnalytic() override;
    // Kinematic link: the force-link form cleared and requested again.
    void UseConstraintForm() override;
    // When requested: force links with the process-wide penalty stiffness and damping.
    void UsePenaltyForm() override;

    // ---- run start ----
    // Once the run's atoms are bound: the equations of a joint of more than two blocks that tie only blocks
    // riding on one rigid atom (a weld put a shaft on its housing) are left out of this run, the others
    // taken again (LeaveOutRowsWithinOneAtom).
    void StartRun() override;

    // ---- switches ----
    // Frozen when the "freeze" key holds a flag other than "noFreeze:"; both initial and current.
    // Answers the key's object (null without one).
    dmsPassport* InitFreezeState();
    bool IsFrozen() const { return frozen_ != 0; }
    bool InitiallyFrozen() const { return initialFrozen_ != 0; }
    // Freeze and unfreeze reforms set the current state. Frozen, the joint's bodies ride as one and the joint
    // writes no equations: the loads it carried as a link go with it.
    void SetFrozen(bool frozen);

    // ---- body binding ----
    // Binds the bodies to their attachment points (one each, same order) through the joint's body
    // binding and fills the blocks. False when a body is missing or a point cannot be evaluated
    // (AttachmentPoint::Evaluate): the joint is then left unbound, every block without a body.
    bool BindBodies(std::vector<dmsBody*> bodies, std::vector<AttachmentPoint> points);
    // Refills every block from the binding: the body's part, the point's global frame and that frame
    // relative to the body; wrenches cleared. False when the joint is not bound or a point cannot be
    // evaluated now.
    bool FillBodyBlocks();
    std::vector<dmsBody*> BoundBodies() const;
    // A bound body is going: the joint is left unbound (every block without a body) until it is checked
    // again; nothing when the body is not among the bound ones.
    void ForgetBody(const dmsBody* body);
    const std::vector<AttachmentPoint>& Attachments() const { return binding_.Points(); }
    const VDCBodyBinding& BodyBinding() const { return binding_; }

    // How a restored frame reports a joint whose switches it changed (the results history installs it).
    static void SetChangeReporter(std::function<void(dmsPassport*)> reporter);

    // ---- the joint's own sensors ----
    // The joint's coordinates as named internal sensors ("gamma", "s", "fiX" …), made by the check of
    // the joint. A joint just read and listed last leaves them to their first need: a look-up of its
    // children or names, a walk of the store's list (a run, a result, a drawing, the writer) or a body
    // that goes. They are then made from the joint as it is, in the place and with the names and values
    // they would have had.
    dmsPassport* FindChild(std::string_view name, dmsObjectVector* collectList = nullptr) override;
    const dmsObjectVector& GetChildren() const override;
    dmsObjectVector& GetChildrenForEdit() override;
    dmsNameTable* GetNameTable() const override;
    // Makes the sensors left to their need now, those of every other joint waiting as well; nothing
    // when none are.
    void MakeDeferredSensors();
    bool SensorsDeferred() const { return deferredIn_ != nullptr; }

protected:
    // The end of a successful check: the sensors are made or attached (AttachSensors) now, or left to
    // their need.
    void OfferSensors();
    // Makes the joint's sensors that are missing and attaches them all to the bound bodies.
    virtual void AttachSensors() {}
    // How many sensors AttachSensors would make now for a joint that has none yet.
    virtual std::size_t SensorsToMake() const { return 0; }

    // (18,67) with the full dotted name when any two of the bodies are the same object; true when they
    // differ.
    bool CheckDistinctBodies(std::initializer_list<const dmsPassport*> bodies) const;
    // Reads the body of each slot into its place: false with (18,7) when a slot holds no body, false with
    // (18,67) when one body stands in two slots.
    bool ReadDistinctBodies(std::initializer_list<std::pair<int, dmsBody**>> slots) const;
    // (18,7) with the full dotted name; false.
    bool FailJoint() const;
    // The resolved body in slot index, null when the slot holds no body.
    dmsBody* BodyParam(int index) const;

    std::uint8_t initialFrozen_ = 0;
    std::uint8_t frozen_ = 0;

private:
    static void MakeDeferredSensorsOf(dmsPassport* joint);
    static std::size_t DeferredSensorCountOf(const dmsPassport* joint);

    std::uint32_t deferredEntry_ = 0;
    // The store's record of children left to their need while the sensors wait in it.
    DeferredChildren* deferredIn_ = nullptr;

    void SetFlagWords();
    void ReportChanged();

    VDCBodyBinding binding_{*this};
};

// Hooks of the model lists: a rigid joint, a constraint joint.
bool IsRigidJointObject(const dmsPassport* object);
bool IsJointConstraintObject(const dmsPassport* object);
// The equation interface of a constraint joint; null for anything else.
VDCBase* JointEquationObject(dmsPassport* object);
