#include "mechanics/joints/GearedJoints.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/JointVocabulary.h"
#include "mechanics/joints/RigidJointLists.h"
#include "mechanics/joints/UserJoints.h"
#include "mechanics/sensors/JointSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/ObjectMaker.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

dmsPassport* Slot(const dmsPassport& joint, int index)
{
    return index < joint.SlotCount() ? joint.GetParam(index) : nullptr;
}

// Appends the bodies of the first `count` bound bodies.
void AppendBodies(const std::vector<dmsBody*>& bodies, std::size_t count, std::vector<dmsBody*>& out)
{
    for (std::size_t i = 0; i < count && i < bodies.size(); ++i)
        out.push_back(bodies[i]);
}

}  // namespace

// ---- shared ----

dmsGearedJoint::dmsGearedJoint(int methodCode) : dmsRecipeJoint(methodCode) { parameters_.angles = &angles_; }

void dmsGearedJoint::StepNotification(bool beforeOutput)
{
    if (beforeOutput)
        return;
    if (!IsActive() || IsFrozen()) {
        UpdateAttachmentPoints();
        double raw[3];
        FollowFreely(angles_, raw, ShaftTurns(raw));
    }
    angles_.Commit();
}

void dmsGearedJoint::StartRun()
{
    dmsRecipeJoint::StartRun();
    if (CouplingVanishes())
        VDCFlags::Clear(equationFlags[0], vdcequation::kActive);
}

bool dmsGearedJoint::SetActive(bool on)
{
    // A frame being restored switches the joint before its blocks are put back: it engages once they are.
    const bool engaging = on && !IsActive() && IsModelFixedOrRunning() && !restoring_;
    if (!dmsRecipeJoint::SetActive(on))
        return false;
    if (engaging) {
        UpdateAttachmentPoints();
        TakeShaftAngles();
        angles_.engaged = Coupling();
    }
    return true;
}

void dmsGearedJoint::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    struct Restoring {
        bool& flag;
        explicit Restoring(bool& f) : flag(f) { flag = true; }
        ~Restoring() { flag = false; }
    };
    {
        Restoring restoring(restoring_);
        dmsRecipeJoint::RestoreState(buffer, offset);
    }
    if (!IsActive() || IsFrozen() || !IsModelFixedOrRunning())
        return;
    // The record holds no shaft angles: they are taken from the pose the frame put back (the base has
    // updated the attachments from it), followed the shortest way from the angles the joint had.
    TakeShaftAngles();
    // The coupling held at that pose when the frame was taken, so its value there is the engagement. A
    // gear still on its design relation keeps it while the pose agrees with it to the constraints'
    // tolerance; the angles followed from another pose may have lost whole turns, and then the relation is
    // taken from the pose as well.
    const double value = Coupling();
    if (angles_.engaged != 0 || std::fabs(value - angles_.engaged) > calcSettings().ERR_VDC_PosPrecision)
        angles_.engaged = value;
}

void dmsGearedJoint::TakeShaftAngles()
{
    double raw[3];
    FollowFreely(angles_, raw, ShaftTurns(raw));
    angles_.Commit();
}

void dmsGearedJoint::GetState(std::vector<double>& state) const
{
    state.assign(std::begin(angles_.previous), std::end(angles_.previous));
    state.push_back(angles_.engaged);
    state.push_back(IsActive() ? 1.0 : 0.0);
}

void dmsGearedJoint::SetState(const std::vector<double>& state)
{
    for (std::size_t i = 0; i < 3 && i < state.size(); ++i)
        angles_.previous[i] = angles_.current[i] = state[i];
    if (state.size() < 5)
        return;
    // The engagement goes back with the angles it was measured at. A gear switched on since it was saved off
    // engages where the state put its shafts back, as a gear switched on there does.
    const bool wasOn = state[4] != 0;
    if (IsActive() && !wasOn)
        angles_.engaged = Coupling();
    else
        angles_.engaged = state[3];
}

bool dmsGearedJoint::ReadRatio(int index)
{
    parameters_.ratio = 0;
    dmsPassport* value = Slot(*this, index);
    if (value) {
        if (!ValueHasDimensionOf(value, "")) {
            logErrorArg(5, 7, FullDottedName(this));
            return false;
        }
        double k = 0;
        if (!ReadValue(value, k) || !std::isfinite(k))
            return false;
        parameters_.ratio = k;
    }
    // A missing ratio is a zero one: the coupling would divide by it.
    if (IsWithinZeroTolerance(parameters_.ratio)) {
        parameters_.ratio = 0;
        logErrorArg(18, 24, FullDottedName(this));
        return false;
    }
    return true;
}

AttachmentPoint dmsGearedJoint::AxisAt(int pointIndex, int vectorIndex) const
{
    return AttachmentPoint::OfAxis(Slot(*this, vectorIndex), 0, Slot(*this, pointIndex));
}

// ---- reduction: housing 0, input 1, output 2, input axis 3-4, output axis 5-6, ratio 7 ----

dmsReductionJoint::dmsReductionJoint() : dmsGearedJoint(dmsMethod::JOINT_REDUCTION) {}

bool dmsReductionJoint::Verify()
{
    if (!VerifyImage() || !ReadRatio(7))
        return false;
    dmsBody *housing, *input, *output;
    if (!ReadDistinctBodies({{0, &housing}, {1, &input}, {2, &output}}))
        return false;
    const AttachmentPoint in = AxisAt(3, 4), out = AxisAt(5, 6);
    if (!BindAndStart({housing, input, output, housing}, {in, in, out, out}))
        return false;
    // The turn of the input shaft in the housing about the input axis.
    if (auto* gamma = EnsureJointSensor<dmsAngleAxis>(this, "gamma"))
        gamma->AttachToJoint(housing, Block(0).globalFrame().axes, input, Block(0).globalFrame().axes, 0);
    return true;
}

bool dmsReductionJoint::Fixation()
{
    angles_.Reset();
    return dmsJointConstraint::Fixation();
}

void dmsReductionJoint::AttachedBodies(std::vector<dmsBody*>& out) const { AppendBodies(BoundBodies(), 3, out); }

// ---- differential: housing 0, input 1, outputs 2 and 3, input axis 4-5, output axis 6-7, ratio 8 ----

dmsDifferentialJoint::dmsDifferentialJoint() : dmsGearedJoint(dmsMethod::JOINT_DIFFERENTIAL) {}

bool dmsDifferentialJoint::Verify()
{
    if (!VerifyImage() || !ReadRatio(8))
        return false;
    dmsBody *housing, *input, *first, *second;
    if (!ReadDistinctBodies({{0, &housing}, {1, &input}, {2, &first}, {3, &second}}))
        return false;
    const AttachmentPoint in = AxisAt(4, 5), out = AxisAt(6, 7);
    if (!BindAndStart({housing, input, first, second, housing}, {in, in, out, out, out}))
        return false;
    // The input shaft in the housing, then the second output shaft against the first, each about its axis.
    const Matrix3 &inAxes = Block(0).globalFrame().axes, &outAxes = Block(2).globalFrame().axes;
    if (auto* gamma = EnsureJointSensor<dmsAngleAxis>(this, "gamma"))
        gamma->AttachToJoint(housing, inAxes, input, inAxes, 0);
    if (auto* teta = EnsureJointSensor<dmsAngleAxis>(this, "teta"))
        teta->AttachToJoint(first, outAxes, second, outAxes, 0);
    return true;
}

bool dmsDifferentialJoint::Fixation()
{
    angles_.Reset();
    angles_.weightFirst = 0.5;
    angles_.weightSecond = 0.5;
    return dmsJointConstraint::Fixation();
}

void dmsDifferentialJoint::AttachedBodies(std::vector<dmsBody*>& out) const { AppendBodies(BoundBodies(), 4, out); }

// ---- wheel gear: shaft A 0 on point 1 and vector 2, shaft B 3 on point 4 and vector 5, ratio 6 ----

dmsRackWheelJoint::dmsRackWheelJoint() : dmsGearedJoint(dmsMethod::JOINT_RACKWHEEL) {}

bool dmsRackWheelJoint::Verify()
{
    if (!VerifyImage())
        return false;
    dmsBody *a, *b;
    if (!ReadDistinctBodies({{0, &a}, {3, &b}}))
        return false;
    if (!BindBodies({a, b}, {AxisAt(1, 2), AxisAt(4, 5)}))
        return FailJoint();
    if (!ReadRatio(6))
        return false;
    const CoordinateFrame &fa = Block(0).globalFrame(), &fb = Block(1).globalFrame();
    if (CheckWheelGearAxes(fa.origin, fa.axes.column(0), fb.origin, fb.axes.column(0)) != WheelGearAxes::Usable) {
        logErrorArg(18, 3, FullDottedName(this));
        return false;
    }
    InitActiveState();
    InitFreezeState();
    return true;
}

bool dmsRackWheelJoint::Fixation()
{
    if (!dmsJointConstraint::Fixation())
        return false;
    if (!FixWheelGearCarrier(*this, angles_)) {
        logErrorArg(18, 3, FullDottedName(this));
        return false;
    }
    return true;
}

// ---- the creator's table ----

void InstallGearedJointClasses()
{
    SetJointConstructor(dmsMethod::JOINT_REDUCTION, &MakeObject<dmsReductionJoint>);
    SetJointConstructor(dmsMethod::JOINT_DIFFERENTIAL, &MakeObject<dmsDifferentialJoint>);
    SetJointConstructor(dmsMethod::JOINT_RACKWHEEL, &MakeObject<dmsRackWheelJoint>);
    SetJointConstructor(dmsMethod::JOINT_RIGID, &MakeObject<dmsRigidJointList>);
    SetJointConstructor(dmsMethod::JOINT_RIGID2, &MakeObject<dmsRigidJointList2>);
    SetJointConstructor(dmsMethod::JOINT_USER, &MakeObject<dmsUserJoint1>);
    SetJointConstructor(dmsMethod::JOINT_USER2, &MakeObject<dmsUserJoint2>);
}
