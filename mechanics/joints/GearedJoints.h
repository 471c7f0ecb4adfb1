// The geared joints of the model language: the reduction and differential joints (shafts in revolute
// bearings of one housing, their turns against it coupled by a ratio K) and the wheel gear (two shafts
// coupled by a ratio against a carrier frame on the line between them). Their couplings hold over any
// number of turns: each shaft angle is followed from step to step and committed when the run has accepted
// a step (the internal-variable notification after the output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mechanics/joints/GearedJointEquations.h"
#include "mechanics/joints/JointClasses.h"
#include "solver/equations/InternalVariable.h"

// Its buffer is the committed angles.
class dmsGearedJoint : public dmsRecipeJoint, public Mekvora::InternalVariable::InternalVariableBuffer {
public:
    // After the output of an accepted step (beforeOutput false) the angles of the last evaluation become
    // the committed ones; the call before the output leaves them. A joint that is off or frozen writes no
    // equations, so there the shafts' present turns are followed first and its angles stay with its
    // shafts.
    void StepNotification(bool beforeOutput) override;
    // The committed angles, the engagement and whether the joint is on (1) or off (0).
    void GetState(std::vector<double>& state) const override;
    // The angles put back are both the committed and the last evaluated ones; the engagement comes back with
    // them, unless the joint was off then and is on now: it engages at the angles put back.
    void SetState(const std::vector<double>& state) override;
    // Switched on while the model is fixed, the gear engages where its shafts stand: their angles are
    // taken at once, and the coupling is measured from its value there. Its shafts may have turned any
    // amount while it was off (the step that ends at an event is not followed), and holding them to the
    // angles they had would turn them back at a stroke. Switched on by a results frame being restored, it
    // engages only when the frame's pose is in place (RestoreState).
    bool SetActive(bool on) override;
    // The switches and blocks of a results frame (the base's record), then, when the joint is on, not
    // frozen and the model fixed, its angles and engagement from the pose the frame put back: the coupling
    // holds there, so the run goes on from that frame as it went on when the frame was taken.
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    // The rows a weld leaves within one atom are left out (the base's), and so is the coupling where the weld
    // leaves it zero (CouplingVanishes).
    void StartRun() override;
    double Ratio() const { return parameters_.ratio; }
    const TrackedGearAngles& Angles() const { return angles_; }

protected:
    explicit dmsGearedJoint(int methodCode);
    // The ratio in slot index: (5,7) when it is not dimensionless; false without a message of its own
    // when it cannot be read; (18,24) when it is missing or within the zero tolerance.
    bool ReadRatio(int index);
    // The point and vector in the slots as an attachment at the point with x along the vector.
    AttachmentPoint AxisAt(int pointIndex, int vectorIndex) const;
    // The shafts' turns that the position evaluation follows (the kinds' ...Turns), into raw; their count.
    virtual int ShaftTurns(double* raw) const = 0;
    // The coupling of the current angles (the kinds' ...Coupling).
    virtual double Coupling() const { return ReductionCoupling(angles_, parameters_.ratio); }
    // Whether the coupling's row is zero on the run's atoms (the kinds' ...CouplingVanishes).
    virtual bool CouplingVanishes() const { return false; }

    TrackedGearAngles angles_;

private:
    // The shafts' present turns followed the shortest way and committed (the attachments up to date).
    void TakeShaftAngles();

    // Set while a results frame is restored.
    bool restoring_ = false;
};

// Housing, input shaft and output shaft ("reduction"): γ_in = K γ_out.
class dmsReductionJoint : public dmsGearedJoint {
public:
    dmsReductionJoint();
    bool Verify() override;
    // The angles start at 0 from the design position.
    bool Fixation() override;
    // Appends housing, input and output (the housing once) without emptying the output.
    void AttachedBodies(std::vector<dmsBody*>& out) const override;

protected:
    int ShaftTurns(double* raw) const override { return ReductionTurns(*this, raw); }
    bool CouplingVanishes() const override { return ReductionCouplingVanishes(*this, parameters_); }
};

// Housing, input shaft and two output shafts on one axis ("differential"): γ_in = K (γ_1 + γ_2) / 2.
class dmsDifferentialJoint : public dmsGearedJoint {
public:
    dmsDifferentialJoint();
    bool Verify() override;
    // The angles start at 0, the outputs weigh 1/2 each.
    bool Fixation() override;
    // Appends housing, input and both outputs without emptying the output.
    void AttachedBodies(std::vector<dmsBody*>& out) const override;

protected:
    int ShaftTurns(double* raw) const override { return DifferentialTurns(*this, raw); }
    double Coupling() const override { return DifferentialCoupling(angles_, parameters_.ratio); }
    bool CouplingVanishes() const override { return DifferentialCouplingVanishes(*this, parameters_); }
};

// Two shafts, each on a point and a direction of its axis, and the ratio ("wheelGear"): θ1 = r θ2, the
// angles taken against the carrier frame.
class dmsRackWheelJoint : public dmsGearedJoint {
public:
    dmsRackWheelJoint();
    // Also (18,3) when the axis points coincide or both axes lie within 45 degrees of the line of centres.
    bool Verify() override;
    // The carrier is fixed from the design position: the shaft more nearly normal to the line of centres
    // gives its axis.
    bool Fixation() override;

protected:
    int ShaftTurns(double* raw) const override { return WheelGearTurns(*this, parameters_, raw); }
};

// Puts the geared, rigid-list and user joint classes into the joint creator.
void InstallGearedJointClasses();
