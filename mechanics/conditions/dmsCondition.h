// State conditions: requirements on the state of the mechanism that the run driver imposes when it
// solves the model for conditions. The base keeps the on/off switches and the two level bytes; the
// rigid conditions name bodies that the solve holds together ("bodiesFixation", "jointFixation" and
// the internal bodies condition of the wheel condition).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/Semantic.h"
#include "model/core/dmsPassport.h"
#include "solver/core/StateCondition.h"

class dmsBody;

class dmsCondition : public dmsPassport, public StateCondition {
public:
    // Type CONDITION with the class's parameter slots; off, both levels 0.
    explicit dmsCondition(int methodCode);
    dmsCondition(int methodCode, int paramCount);

    bool Update() override { return Verify(); }
    // Back to the initial on/off state.
    void ReleaseFixation() override { SetActive(initialActive_ != 0); }

    // One little-endian int32: 1 when the condition is off, 0 when on.
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    // Reads that word and switches the condition to it; a buffer without 4 bytes left is not read.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;

    virtual void SetActive(bool on) { active_ = on ? 1 : 0; }
    virtual bool HasEquations() const { return false; }
    // Whether the condition holds the mechanism at a value of its own (a sensor's value, a relative velocity),
    // and that value's unit; a condition without one has the dimensionless unit.
    virtual bool HasValue() const { return false; }
    virtual Unit ValueUnit() const { return Unit{}; }
    // A body of the model is being deleted: the condition lets go of it, so that nothing it keeps
    // points at the body afterwards (what that leaves is the class's own matter).
    virtual void ForgetBody(const dmsBody* /*body*/) {}
    // Initial active := false when "work" holds "off:", else true; then SetActive of it.
    void InitActiveState();

    bool IsActive() const { return active_ != 0; }
    bool InitiallyActive() const { return initialActive_ != 0; }

    // ---- StateCondition ----
    bool ConditionActive() const override { return IsActive(); }
    void SetConditionActive(bool on) override { SetActive(on); }
    bool AtPositionLevel() const override { return positionLevel_ != 0; }
    bool AtVelocityLevel() const override { return velocityLevel_ != 0; }
    std::string ConditionName() const override { return FullDottedName(this); }

protected:
    // (group, code) with the condition's full dotted name; false.
    bool Fail(int group, int code) const;
    // The condition depends on the bodies besides its parameters, so that a body deleted later makes
    // it let go of the body (ForgetBody).
    void DependOnBodies(const std::vector<dmsPassport*>& bodies);

    std::uint8_t initialActive_ = 0;
    std::uint8_t active_ = 0;
    std::uint8_t positionLevel_ = 0;
    std::uint8_t velocityLevel_ = 0;
};

// Bodies that the solve moves as one at the condition's levels.
class dmsConditionRigid : public dmsCondition {
public:
    using dmsCondition::dmsCondition;

    Kind ConditionKind() const override { return Rigid; }
    const std::vector<dmsBody*>& Bodies() const { return bodies_; }
    // The deleted body leaves the list; the others stay.
    void ForgetBody(const dmsBody* body) override;

protected:
    // The bodies become the condition's own (and its dependencies).
    void TakeBodies(std::vector<dmsBody*> bodies);
    // The levels from the "conditionType" key: position only, velocity only, or both (also without the
    // key); another value leaves them as they are.
    void ReadLevels();

    std::vector<dmsBody*> bodies_;
};

// "bodiesFixation": the bodies of a list, at least two.
class dmsConditionBody : public dmsConditionRigid, public Mekvora::Semantic<dmsConditionBody> {
public:
    dmsConditionBody();
    bool Verify() override;
};

// "jointFixation": the bodies a joint connects, frozen together.
class dmsConditionJoint : public dmsConditionRigid, public Mekvora::Semantic<dmsConditionJoint> {
public:
    dmsConditionJoint();
    bool Verify() override;
};

// The internal bodies condition the program makes (a tire's bodies held together at velocity level):
// its bodies and its on state are given by its maker.
class dmsConditionBodyProgramm : public dmsConditionRigid, public Mekvora::Semantic<dmsConditionBodyProgramm> {
public:
    dmsConditionBodyProgramm(std::vector<dmsBody*> bodies, bool positionLevel, bool velocityLevel);
};

// The flag held by the object's key parameter; none when the class has no such key or the slot holds
// no flag.
std::optional<int> ConditionFlag(const dmsPassport& object, int key);

// Fills the condition family's constructors (the classes built here and the equation conditions).
void InstallConditionClasses();
