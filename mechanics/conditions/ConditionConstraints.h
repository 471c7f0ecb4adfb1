// Equation conditions: conditions that add scalar equations of their own to the constraint solve, at
// position or at velocity level — a sensor takes a value ("sensorValue"), a point of one body moves
// with a given velocity relative to another body ("transVelocity"), a body turns with a given
// angular velocity relative to another ("rotVelocity"), a wheel rolls without slipping ("wheelNoSlip").
// The condition solve stages the target from the start value towards the given value and copies each
// reached target into the reached value.
#pragma once

#include <vector>

#include "base/Unit.h"
#include "mechanics/conditions/dmsCondition.h"
#include "mechanics/forces/BodyBinding.h"
#include "solver/equations/VDCBase.h"

class dmsSensor;
class dmsBodyNodeDisplacement;
class dmsTireRoadBase;

class dmsConditionConstraint : public dmsCondition, public VDCBase {
public:
    dmsConditionConstraint(int methodCode, int bodyCount, int equationCount);

    // Binds the blocks to the bodies again, reached value := target, back to the initial state.
    void ReleaseFixation() override;
    // A deleted body it is bound to unbinds the condition: no block keeps a body, and the condition
    // refuses fixation until it is checked again.
    void ForgetBody(const dmsBody* body) override;
    // Also the equation object's active bit.
    void SetActive(bool on) override;
    bool HasEquations() const override { return true; }
    // The unit of the target.
    virtual Unit TargetUnit() const = 0;
    // The quantity the condition holds, for the current state of the model; false when it has none.
    virtual bool CurrentConditionValue(double& out) = 0;

    void SetStartValue(double value) { start_ = value; }
    double ReachedValue() const { return reached_; }

    // ---- StateCondition ----
    Kind ConditionKind() const override { return Constraint; }
    VDCBase* ConditionEquations() override { return this; }
    double StartValue() const override { return start_; }
    double TargetValue() const override { return target_; }
    void SetTargetValue(double target) override { target_ = target; }
    void SetReachedValue(double reached) override { reached_ = reached; }

    // ---- VDCBase ----
    void ObjectName(std::string& out) const override { out = FullDottedName(this); }
    // The condition's equations are always written as constraints.
    void UseConstraintForm() override;

protected:
    // Object and equation flags of a condition at position level (a position sensor) or velocity level.
    void SetLevelFlags(bool positionLevel);
    // The value of the value parameter in the slot; false when it has none.
    bool ParameterValue(int slot, double& out) const;
    // Binds the blocks to the bodies at the points (VDCBodyBinding::Bind) and depends on the bodies.
    void BindBodies(const std::vector<dmsPassport*>& bodies, const std::vector<AttachmentPoint>& points);
    // True while a deleted body has left the condition unbound; says so, naming the condition, when it is.
    bool LostBody() const;

    VDCBodyBinding binding_{*this};
    bool lostBody_ = false;
    double start_ = 0.0;
    double target_ = 0.0;
    double reached_ = 0.0;
};

// "sensorValue": a sensor of position or velocity level takes the value of a scalar.
class dmsSensorCondition : public dmsConditionConstraint, public Mekvora::Semantic<dmsSensorCondition> {
public:
    dmsSensorCondition();

    bool Verify() override;
    // Start, reached and target := the sensor's value; an initially active condition targets the value.
    bool Fixation() override;
    Unit TargetUnit() const override;
    bool HasValue() const override { return true; }
    Unit ValueUnit() const override { return TargetUnit(); }
    bool CurrentConditionValue(double& out) override;
    bool ComputeJacobian() override;
    bool ComputePositionErrors() override;
    bool ComputeVelocityErrors() override;

    // The sensor taken at the last check while the condition still names it; null once it is gone.
    dmsSensor* Sensor() const;

private:
    dmsSensor* sensor_ = nullptr;
};

// The relative velocity of two bodies along the axes of a direction: "transVelocity" (a point of the
// second body relative to the first) and "rotVelocity" (the angular velocity). Equation 0 holds the
// component along the direction at the target; with three components the two transverse components
// are held at 0.
class dmsConditionBodyVelocity : public dmsConditionConstraint {
public:
    bool Verify() override;
    // Start and reached := 0; an initially active condition targets the value and has reached it.
    bool Fixation() override;
    Unit TargetUnit() const override;
    bool HasValue() const override { return true; }
    Unit ValueUnit() const override { return TargetUnit(); }
    bool CurrentConditionValue(double& out) override;
    bool ComputeJacobian() override;
    bool ComputePositionErrors() override;
    bool ComputeVelocityErrors() override;

    bool ThreeComponents() const { return threeComponents_; }
    // The axes fixed in the first body: column 0 along the direction (unit length).
    Matrix3 Axes() const;
    // The condition's own sensor of equation i (the relative displacement of the point, or the
    // relative rotation, along axis i); null when the condition has no such equation.
    dmsSensor* ComponentSensor(int i) const;

protected:
    dmsConditionBodyVelocity(int methodCode, bool rotational);

private:
    // The component i of the relative velocity, from the blocks' current state.
    double RelativeRate(int i) const;
    // Deletes the sensors of the last check and makes one per equation, measuring along the axes of
    // frame: the point's slide for "transVelocity", the relative rotation for "rotVelocity".
    void RebuildSensors(dmsBody* body1, dmsBody* body2, const CoordinateFrame& frame, int count);

    std::vector<dmsSensor*> sensors_;

    bool rotational_;
    bool threeComponents_ = true;
    // Parameter slots of the value and the "velComponents" key.
    int valueSlot_;
};

class dmsConditionTransV : public dmsConditionBodyVelocity, public Mekvora::Semantic<dmsConditionTransV> {
public:
    dmsConditionTransV();
};

class dmsConditionRotV : public dmsConditionBodyVelocity, public Mekvora::Semantic<dmsConditionRotV> {
public:
    dmsConditionRotV();
};

// "wheelNoSlip": the contact point of a tire on its road does not slip along the contact direction
// (one velocity-level equation, target 0). The contact is taken at fixation: a tire without contact
// switches the condition off. For a tire of several bodies an internal bodies condition holds them
// together at velocity level while the condition is fixed.
class dmsConditionWheelNoSlip : public dmsConditionConstraint, public Mekvora::Semantic<dmsConditionWheelNoSlip> {
public:
    dmsConditionWheelNoSlip();
    ~dmsConditionWheelNoSlip() override;

    // The force element must be a tire on a road, else (25,5); an initially active condition makes
    // its displacement sensor afresh.
    bool Verify() override;
    // Attaches the sensor at the current contact and binds road and wheel there; no contact: off.
    bool Fixation() override;
    // Deletes the internal bodies condition first.
    void ReleaseFixation() override;
    Unit TargetUnit() const override;
    bool CurrentConditionValue(double& out) override;
    bool ComputeJacobian() override;
    bool ComputePositionErrors() override;
    bool ComputeVelocityErrors() override;

    // The tire taken at the last check while the condition still names it; null once it is gone.
    dmsTireRoadBase* Tire() const;
    // The condition's own sensor of the contact point's slip; null while it has none.
    dmsSensor* SlipSensor() const;
    // The bodies condition made at fixation for a tire of several bodies; null otherwise.
    dmsConditionBodyProgramm* InternalCondition() const { return internal_; }

private:
    void DeleteSensor();
    void DeleteInternalCondition();

    dmsTireRoadBase* tire_ = nullptr;
    dmsBodyNodeDisplacement* sensor_ = nullptr;
    dmsConditionBodyProgramm* internal_ = nullptr;
};
