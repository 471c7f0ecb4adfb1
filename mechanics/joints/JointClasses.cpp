#include "mechanics/joints/JointClasses.h"

#include <cmath>
#include <utility>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/VectorInputs.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/JointSensors.h"
#include "model/core/CoreServices.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

const JointEquationRecipe& RecipeOf(int methodCode)
{
    // Every class made here has a recipe; an empty one keeps a wrong code from sizing anything.
    static constexpr JointEquationRecipe kNone{"", 0, 0, 0, nullptr, nullptr, nullptr, nullptr};
    const JointEquationRecipe* recipe = FindJointEquationRecipe(static_cast<std::int32_t>(methodCode));
    return recipe ? *recipe : kNone;
}

dmsPassport* Slot(const dmsPassport& joint, int index)
{
    return index < joint.SlotCount() ? joint.GetParam(index) : nullptr;
}

BaseGeom* SlotObject(const dmsPassport& joint, int index)
{
    dmsPassport* object = Slot(joint, index);
    return object ? object->AsResolvedBaseGeom() : nullptr;
}

bool PointAt(const dmsPassport& joint, int index, Vector3& out)
{
    return ReadPointPosition(SlotObject(joint, index), out);
}

bool DirectionAt(const dmsPassport& joint, int index, Vector3& out)
{
    Vector3 start;
    if (!ReadVectorGeometry(SlotObject(joint, index), out, start))
        return false;
    const double l = length(out);
    if (!(l > 0))
        return false;
    out = out * (1 / l);
    return true;
}

// A length parameter (the screw step, the rack radius): (5,0) when its unit is no length, (18,24) when it
// is zero, (18,7) when it is missing or cannot be read. The value in metres on success.
bool ReadLengthParameter(const dmsPassport& joint, int index, double& out)
{
    dmsPassport* value = Slot(joint, index);
    if (!value) {
        logErrorArg(18, 7, FullDottedName(&joint));
        return false;
    }
    if (!ValueHasDimensionOf(value, "m")) {
        logErrorArg(5, 0, FullDottedName(&joint));
        return false;
    }
    double v = 0;
    if (!ReadValue(value, v) || !std::isfinite(v)) {
        logErrorArg(18, 7, FullDottedName(&joint));
        return false;
    }
    if (IsWithinZeroTolerance(v)) {
        logErrorArg(18, 24, FullDottedName(&joint));
        return false;
    }
    out = v;
    return true;
}

// The first `count` components of the relative rotation vector, "fiX", "fiY", "fiZ" in that order.
void AttachRotationSensors(dmsPassport& joint, dmsBody* a, const Matrix3& oa, dmsBody* b, const Matrix3& ob, int count)
{
    static constexpr const char* kNames[3] = {"fiX", "fiY", "fiZ"};
    dmsSensorREP* first = nullptr;
    for (int k = 0; k < count && k < 3; ++k)
        if (auto* angle = EnsureJointSensor<dmsSensorREP>(&joint, kNames[k])) {
            angle->AttachToJoint(a, oa, b, ob, k);
            if (first)
                angle->ShareFramesWith(*first);
            else
                first = angle;
        }
}

}  // namespace

// ---- dmsRecipeJoint ----

dmsRecipeJoint::dmsRecipeJoint(int methodCode)
    : dmsJointConstraint(RecipeOf(methodCode).blocks, RecipeOf(methodCode).equations, methodCode),
      recipe_(&RecipeOf(methodCode))
{
}

bool dmsRecipeJoint::Update() { return Verify(); }

// Each operation makes the equation storage first: a joint evaluated before it was fixed or joined a
// solve holds none yet.
bool dmsRecipeJoint::ComputeJacobian()
{
    SizeEquationStorage();
    return recipe_->jacobian && recipe_->jacobian(*this, parameters_);
}

bool dmsRecipeJoint::ComputePositionErrors()
{
    SizeEquationStorage();
    return recipe_->positionErrors && recipe_->positionErrors(*this, parameters_);
}

bool dmsRecipeJoint::ComputeVelocityErrors()
{
    SizeEquationStorage();
    return recipe_->velocityErrors && recipe_->velocityErrors(*this, parameters_);
}

bool dmsRecipeJoint::ComputeAccelerationTerms()
{
    SizeEquationStorage();
    return recipe_->accelerationTerms && recipe_->accelerationTerms(*this, parameters_);
}

bool dmsRecipeJoint::VerifyImage() { return dmsImage::Verify(); }

bool dmsRecipeJoint::VerifyWithBodies(std::initializer_list<std::pair<int, dmsBody**>> slots)
{
    return VerifyImage() && ReadDistinctBodies(slots);
}

bool dmsRecipeJoint::BindStartAndOffer(std::vector<dmsBody*> bodies, std::vector<AttachmentPoint> records)
{
    if (!BindAndStart(std::move(bodies), std::move(records)))
        return false;
    OfferSensors();
    return true;
}

bool dmsRecipeJoint::BindAndStart(std::vector<dmsBody*> bodies, std::vector<AttachmentPoint> records)
{
    if (!BindBodies(std::move(bodies), std::move(records)))
        return FailJoint();
    InitActiveState();
    InitFreezeState();
    return true;
}

// ---- two bodies on one axis ----

dmsRotationalJoint::dmsRotationalJoint() : dmsAxisJoint(dmsMethod::JOINT_ROTATIONAL) {}
dmsTranslationalJoint::dmsTranslationalJoint() : dmsAxisJoint(dmsMethod::JOINT_TRANSLATIONAL) {}
dmsCylindricalJoint::dmsCylindricalJoint() : dmsAxisJoint(dmsMethod::JOINT_CYLINDRICAL) {}

bool dmsAxisJoint::Verify()
{
    dmsBody *a, *b;
    if (!VerifyWithBodies({{0, &a}, {1, &b}}))
        return false;
    const AttachmentPoint record = AttachmentPoint::OfAxis(Slot(*this, 3), 0, Slot(*this, 2));
    if (!BindAndStart({a, b}, {record, record}))
        return false;
    CoordinateFrame frame;
    if (!record.Evaluate(a, frame))
        return FailJoint();
    OfferSensors();
    return true;
}

// The joint's coordinates: the turn about the axis and the slide along it, 0 in the design position.
void dmsAxisJoint::AttachSensors()
{
    dmsBody* a = BodyParam(0);
    dmsBody* b = BodyParam(1);
    CoordinateFrame frame;
    if (!a || !b || !AttachmentPoint::OfAxis(Slot(*this, 3), 0, Slot(*this, 2)).Evaluate(a, frame))
        return;
    if (MethodCode() != dmsMethod::JOINT_TRANSLATIONAL)
        if (auto* gamma = EnsureJointSensor<dmsAngleAxis>(this, "gamma"))
            gamma->AttachToJoint(a, frame.axes, b, frame.axes, 0);
    if (MethodCode() != dmsMethod::JOINT_ROTATIONAL)
        if (auto* slide = EnsureJointSensor<dmsBodyNodeDisplacement>(this, "s"))
            slide->AttachToJoint(a, frame, b, frame, 0);
}

std::size_t dmsAxisJoint::SensorsToMake() const
{
    dmsBody* a = BodyParam(0);
    CoordinateFrame frame;
    if (!a || !BodyParam(1) || !AttachmentPoint::OfAxis(Slot(*this, 3), 0, Slot(*this, 2)).Evaluate(a, frame))
        return 0;
    return (MethodCode() != dmsMethod::JOINT_TRANSLATIONAL ? 1 : 0) +
           (MethodCode() != dmsMethod::JOINT_ROTATIONAL ? 1 : 0);
}

// ---- spherical ----

dmsSphericalJoint::dmsSphericalJoint() : dmsRecipeJoint(dmsMethod::JOINT_SPHERICAL) {}

bool dmsSphericalJoint::Verify()
{
    dmsBody *a, *b;
    if (!VerifyWithBodies({{0, &a}, {1, &b}}))
        return false;
    const AttachmentPoint record = AttachmentPoint::OfPoint(Slot(*this, 2));
    return BindStartAndOffer({a, b}, {record, record});
}

void dmsSphericalJoint::AttachSensors()
{
    dmsBody* a = BodyParam(0);
    dmsBody* b = BodyParam(1);
    if (a && b)
        AttachRotationSensors(*this, a, Matrix3::identity(), b, Matrix3::identity(), 3);
}

std::size_t dmsSphericalJoint::SensorsToMake() const { return BodyParam(0) && BodyParam(1) ? 3 : 0; }

// ---- two-angle joints ----

dmsEulerJoint::dmsEulerJoint() : dmsRecipeJoint(dmsMethod::JOINT_IDEAL) {}
dmsEulerTransJoint::dmsEulerTransJoint() : dmsEulerJoint(dmsMethod::JOINT_TRANS_IDEAL) {}

bool dmsEulerJoint::Verify()
{
    dmsBody *a, *b;
    if (!VerifyWithBodies({{0, &a}, {1, &b}}))
        return false;
    CoordinateFrame fa, fb;
    if (!ShaftFrames(fa, fb))
        return FailJoint();
    return BindStartAndOffer({a, b}, {AttachmentPoint::OfFrame(fa), AttachmentPoint::OfFrame(fb)});
}

bool dmsEulerJoint::ShaftFrames(CoordinateFrame& fa, CoordinateFrame& fb) const
{
    Vector3 p, da, db;
    // Antiparallel shafts have no smallest turn between them: the frames would be undefined.
    if (!PointAt(*this, 2, p) || !DirectionAt(*this, 3, da) || !DirectionAt(*this, 4, db) ||
        !TwoAngleJointFrames(da, db, fa.axes, fb.axes))
        return false;
    fa.origin = p;
    fb.origin = p;
    return true;
}

void dmsEulerJoint::AttachSensors()
{
    dmsBody* a = BodyParam(0);
    dmsBody* b = BodyParam(1);
    CoordinateFrame fa, fb;
    if (!a || !b || !ShaftFrames(fa, fb))
        return;
    // The slide along the first shaft ("transIdeal" only, made first), then the bend of the joint.
    if (MethodCode() == dmsMethod::JOINT_TRANS_IDEAL)
        if (auto* slide = EnsureJointSensor<dmsBodyNodeDisplacement>(this, "s"))
            slide->AttachToJoint(a, fa, b, fa, 2);
    AttachRotationSensors(*this, a, fa.axes, b, fb.axes, 2);
}

std::size_t dmsEulerJoint::SensorsToMake() const
{
    CoordinateFrame fa, fb;
    if (!BodyParam(0) || !BodyParam(1) || !ShaftFrames(fa, fb))
        return 0;
    return MethodCode() == dmsMethod::JOINT_TRANS_IDEAL ? 3 : 2;
}

// ---- Cardan joints ----

dmsCardanJoint::dmsCardanJoint() : dmsRecipeJoint(dmsMethod::JOINT_CARDAN) {}
dmsCardanTransJoint::dmsCardanTransJoint() : dmsCardanJoint(dmsMethod::JOINT_TRANS_CARDAN) {}

bool dmsCardanJoint::Verify()
{
    dmsBody *a, *b;
    if (!VerifyWithBodies({{0, &a}, {1, &b}}))
        return false;
    dmsPassport* centre = Slot(*this, 2);
    dmsPassport* cross = Slot(*this, 5);
    return BindAndStart({a, b}, {AttachmentPoint::OfTwoAxes(cross, 0, Slot(*this, 3), 2, centre),
                                 AttachmentPoint::OfTwoAxes(cross, 0, Slot(*this, 4), 2, centre)});
}

// ---- rotation exchange ----

dmsRotExchangeJoint::dmsRotExchangeJoint() : dmsRecipeJoint(dmsMethod::JOINT_ROT_EXCHANGE) {}

bool dmsRotExchangeJoint::Verify()
{
    dmsBody *a, *b;
    if (!VerifyWithBodies({{0, &a}, {1, &b}}))
        return false;
    CoordinateFrame f1, f2;
    if (!TransferFrames(f1, f2))
        return FailJoint();
    return BindStartAndOffer({a, b}, {AttachmentPoint::OfFrame(f1), AttachmentPoint::OfFrame(f2)});
}

bool dmsRotExchangeJoint::TransferFrames(CoordinateFrame& f1, CoordinateFrame& f2) const
{
    Vector3 d1, d2;
    return PointAt(*this, 2, f1.origin) && DirectionAt(*this, 3, d1) && PointAt(*this, 4, f2.origin) &&
           DirectionAt(*this, 5, d2) && TwoAngleJointFrames(d1, d2, f1.axes, f2.axes);
}

void dmsRotExchangeJoint::AttachSensors()
{
    dmsBody* a = BodyParam(0);
    dmsBody* b = BodyParam(1);
    CoordinateFrame f1, f2;
    if (!a || !b || !TransferFrames(f1, f2))
        return;
    // The second point against the first frame, then the bend of the second frame against the first.
    static constexpr const char* kSlides[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k)
        if (auto* slide = EnsureJointSensor<dmsBodyNodeDisplacement>(this, kSlides[k]))
            slide->AttachToJoint(a, f1, b, f2, k);
    AttachRotationSensors(*this, a, f1.axes, b, f2.axes, 2);
}

std::size_t dmsRotExchangeJoint::SensorsToMake() const
{
    CoordinateFrame f1, f2;
    return BodyParam(0) && BodyParam(1) && TransferFrames(f1, f2) ? 5 : 0;
}

// ---- screw ----

dmsScrewJoint::dmsScrewJoint() : dmsRecipeJoint(dmsMethod::JOINT_SCREW) {}

bool dmsScrewJoint::Verify()
{
    if (!VerifyImage())
        return false;
    // Without a step there are no equations: the recipe would refuse every evaluation.
    double step = 0;
    if (!ReadLengthParameter(*this, 4, step))
        return false;
    parameters_.step = step;
    dmsBody *a, *b;
    if (!ReadDistinctBodies({{0, &a}, {1, &b}}))
        return false;
    const AttachmentPoint record = AttachmentPoint::OfAxis(Slot(*this, 3), 0, Slot(*this, 2));
    return BindStartAndOffer({a, b}, {record, record});
}

// The slide of the second body along the screw axis, 0 in the design position.
void dmsScrewJoint::AttachSensors()
{
    dmsBody* a = BodyParam(0);
    dmsBody* b = BodyParam(1);
    if (!a || !b)
        return;
    if (auto* slide = EnsureJointSensor<dmsBodyNodeDisplacement>(this, "s"))
        slide->AttachToJoint(a, Block(0).globalFrame(), b, Block(1).globalFrame(), 0);
}

std::size_t dmsScrewJoint::SensorsToMake() const { return BodyParam(0) && BodyParam(1) ? 1 : 0; }

// ---- rack ----

dmsRackJoint::dmsRackJoint() : dmsRecipeJoint(dmsMethod::JOINT_RACK) {}

bool dmsRackJoint::Verify()
{
    if (!VerifyImage())
        return false;
    double radius = 0;
    if (!ReadLengthParameter(*this, 7, radius))
        return false;
    if (radius < 0 || std::abs(radius) <= geomZeroTolerance())
        return FailJoint();
    parameters_.radius = radius;
    dmsBody *housing, *shaft, *rack;
    if (!ReadDistinctBodies({{0, &housing}, {1, &shaft}, {2, &rack}}))
        return false;
    const AttachmentPoint onShaft = AttachmentPoint::OfAxis(Slot(*this, 4), 0, Slot(*this, 3));
    const AttachmentPoint onRack = AttachmentPoint::OfAxis(Slot(*this, 6), 0, Slot(*this, 5));
    return BindStartAndOffer({housing, shaft, rack, housing}, {onShaft, onShaft, onRack, onRack});
}

// The turn of the pinion shaft in the housing about the shaft axis.
void dmsRackJoint::AttachSensors()
{
    dmsBody* housing = BodyParam(0);
    dmsBody* shaft = BodyParam(1);
    if (!housing || !shaft)
        return;
    if (auto* gamma = EnsureJointSensor<dmsAngleAxis>(this, "gamma"))
        gamma->AttachToJoint(housing, Block(0).globalFrame().axes, shaft, Block(0).globalFrame().axes, 0);
}

std::size_t dmsRackJoint::SensorsToMake() const { return BodyParam(0) && BodyParam(1) ? 1 : 0; }

void dmsRackJoint::AttachedBodies(std::vector<dmsBody*>& out) const
{
    const std::vector<dmsBody*>& bodies = BoundBodies();
    for (std::size_t i = 0; i < 3 && i < bodies.size(); ++i)
        out.push_back(bodies[i]);
}

// ---- sphere-sphere ----

dmsSphereSphereJoint::dmsSphereSphereJoint() : dmsRecipeJoint(dmsMethod::JOINT_SPHERE_SPHERE) {}

bool dmsSphereSphereJoint::Verify()
{
    dmsBody *a, *b;
    if (!VerifyWithBodies({{0, &a}, {2, &b}}))
        return false;
    Vector3 p1, p2;
    if (!PointAt(*this, 1, p1) || !PointAt(*this, 3, p2))
        return FailJoint();
    // A rod of no length makes the equation's row vanish: the mechanism would be singular.
    const double rod = length(p2 - p1);
    if (rod <= geomZeroTolerance())
        return FailJoint();
    parameters_.length = rod;
    return BindAndStart({a, b}, {AttachmentPoint::OfPoint(Slot(*this, 1)), AttachmentPoint::OfPoint(Slot(*this, 3))});
}
