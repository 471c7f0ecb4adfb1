/*
 * Derives the stiffness of a coil spring and of a torsion bar from their dimensions and shear
 * modulus, and computes the bar's moment during a run. Each Verify reads its sizes through the
 * realpart helpers, which report wrong units and signs, then works out the starting state and
 * binds the two bodies. The bar's evaluation relies on the length, stiffness, damping and
 * attachment frames left by that check, so Verify must have succeeded first. RegisterRealSprings
 * makes both kinds available to the force-element creator.
 */
#include "mechanics/forces/RealSprings.h"

#include "mechanics/forces/ForceParameters.h"

#include <cmath>
#include <numbers>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

using forceparams::PositionOfSlot;

// Slack for signs and limits: a size this far below zero still passes as rounding.
constexpr double kSlack = 1e-8;

namespace coiled {
// Positions passed to GetParam; kSlots is the slot count given to the base constructor.
constexpr int kBody1 = 0, kPoint1 = 1, kBody2 = 2, kPoint2 = 3, kD1 = 4, kD2 = 5, kWire = 6, kCoils = 7, kShear = 8,
              kForce = 9, kFreeLength = 10, kDamp = 11, kSlots = 15;
}
namespace torsion {
constexpr int kBody1 = 0, kPoint1 = 1, kBody2 = 2, kPoint2 = 3, kDiameter = 4, kShear = 5, kMoment = 6, kTwist = 7,
              kDamp = 8, kSlots = 12;
}

// Largest initial twist of a torsion bar (67.5 degrees) and largest twist in a run (135 degrees).
constexpr double kMaxInitialTwist = 3 * std::numbers::pi / 8;
constexpr double kMaxTwist = 3 * std::numbers::pi / 4;

// An empty text skips the parser and yields a default-constructed Unit.
Unit UnitFromText(std::string_view text)
{
    Unit u;
    if (!text.empty())
        parseUnit(u, std::string(text));
    return u;
}

// Parsing and formatting again puts the unit into messages in the formatter's own notation.
std::string UnitText(std::string_view text)
{
    std::string out;
    formatUnit(UnitFromText(text), out);
    return out;
}

using forceparams::Zeroed;

// The variable in the slot when it measures the unit; (group,code) with the scalar, the element and
// the unit otherwise.
dmsBaseVariable* MeasuringVariable(const dmsPassport& element, int slot, std::string_view unit)
{
    dmsPassport* object = element.GetParam(slot);
    dmsBaseVariable* variable = AsVariable(object);
    if (variable && variable->MatchUnit(UnitFromText(unit)))
        return variable;
    logError(26, 132);
    addMessageArg(FullDottedName(object));
    addMessageArg(FullDottedName(&element));
    addMessageArg(UnitText(unit));
    return nullptr;
}

}  // namespace

namespace realpart {

// Zero is accepted, and so is -1e-9, while -1e-6 is reported with (26,133). A value that cannot be
// computed or is not finite fails without a message from here.
bool ReadSize(const dmsPassport& element, int slot, std::string_view unit, double& value)
{
    dmsBaseVariable* variable = MeasuringVariable(element, slot, unit);
    if (!variable || !variable->CurrentValue(value) || !std::isfinite(value))
        return false;
    if (value < -kSlack) {
        logErrorArgs2(26, 133, FullDottedName(element.GetParam(slot)), FullDottedName(&element));
        return false;
    }
    return true;
}

bool ReadPositiveSize(const dmsPassport& element, int slot, std::string_view unit, double& value)
{
    if (!ReadSize(element, slot, unit, value))
        return false;
    // Stricter than ReadSize because the result is used as a divisor; negative sizes were already
    // reported there.
    if (value <= kSlack) {
        logErrorArgs2(26, 133, FullDottedName(element.GetParam(slot)), FullDottedName(&element));
        return false;
    }
    return true;
}

// Takes values of either sign, since forces, moments and twists have a direction. The caller
// supplies the message code within group 19, and the element is named before the object, the
// reverse of MeasuringVariable.
bool ReadKey(const dmsPassport& element, int slot, std::string_view unit, int code, double& value)
{
    dmsPassport* object = element.GetParam(slot);
    dmsBaseVariable* variable = AsVariable(object);
    if (!variable || !variable->MatchUnit(UnitFromText(unit))) {
        logError(19, code);
        addMessageArg(FullDottedName(&element));
        addMessageArg(FullDottedName(object));
        addMessageArg(UnitText(unit));
        return false;
    }
    return variable->CurrentValue(value) && std::isfinite(value);
}

}  // namespace realpart

// ---- springCoiled ----

dmsSpringCoiled::dmsSpringCoiled() : dmsSpringSimple(methodcode::FORCE_TRANS_REAL, coiled::kSlots) {}

bool dmsSpringCoiled::Verify()
{
    using namespace coiled;
    if (!dmsImage::Verify())
        return false;
    // Cleared first, so a check that returns early leaves no damping behind from a previous one.
    dampingOn_ = false;
    double d1 = 0, d2 = 0, wire = 0, coils = 0, shear = 0;
    // The coil count and the sum of the end diameters divide the stiffness: neither may be zero.
    if (!realpart::ReadSize(*this, kD1, "[m]", d1) || !realpart::ReadSize(*this, kD2, "[m]", d2) ||
        !realpart::ReadSize(*this, kWire, "[m]", wire) || !realpart::ReadPositiveSize(*this, kCoils, "", coils) ||
        !realpart::ReadSize(*this, kShear, "[N/m2]", shear))
        return false;
    // One end diameter alone may be zero; the pair is rejected, under the name of the second, when
    // the sum vanishes.
    if (d1 + d2 <= kSlack) {
        logErrorArgs2(26, 133, FullDottedName(GetParam(kD2)), FullDottedName(this));
        return false;
    }
    // With equal diameters D this becomes the usual G d^4 / (8 n D^3). A wire of 0.002 m, D = 0.02
    // m, 10 coils and 8e10 N/m2 give 1.28 / 6.4e-4 = 2000 N/m.
    stiffness = std::pow(wire, 4) * shear / ((d1 * d1 + d2 * d2) * 2 * coils * (d1 + d2));

    const double distance = length(PositionOfSlot(*this, kPoint2) - PositionOfSlot(*this, kPoint1));
    if (!forceparams::IsGiven(*this, kFreeLength)) {
        // Without further keys the spring is relaxed at the design distance.
        freeLength = Zeroed(distance);
        if (forceparams::IsGiven(*this, kForce)) {
            double force = 0;
            if (!realpart::ReadKey(*this, kForce, "[N]", 19, force))
                return false;
            const bool forceZero = std::abs(force) <= geomZeroTolerance();
            // A nonzero force needs a stiffness to turn it into a length; a zero force skips the
            // division, so it is accepted even with zero stiffness.
            if (!forceZero && std::abs(stiffness) <= geomZeroTolerance()) {
                logErrorArgs2(19, 20, FullDottedName(this), FullDottedName(GetParam(kForce)));
                return false;
            }
            if (!forceZero)
                freeLength -= force / stiffness;
        }
        minimumLength = std::abs(0.05 * distance);
    } else {
        if (!realpart::ReadKey(*this, kFreeLength, "[m]", 18, freeLength))
            return false;
        minimumLength = 0;
    }
    if (!ReadDamping(kDamp))
        return false;
    // Binding waits until the sizes, keys and damping have been accepted, so a failure above
    // leaves the previous binding in place.
    BindPointSpring(kBody1, kPoint1, kBody2, kPoint2);
    return FinishVerify();
}

bool dmsSpringCoiled::Update() { return UpdateWithKeys(coiled::kFreeLength, coiled::kForce); }

// ---- torsion ----

dmsTorsion::dmsTorsion() : dmsForceElement(2, methodcode::FORCE_ROTATE_REAL, torsion::kSlots) {}

bool dmsTorsion::Verify()
{
    using namespace torsion;
    if (!dmsImage::Verify())
        return false;
    double diameter = 0, shear = 0;
    if (!realpart::ReadSize(*this, kDiameter, "[m]", diameter) || !realpart::ReadSize(*this, kShear, "[N/m2]", shear))
        return false;
    const Vector3 p1 = PositionOfSlot(*this, kPoint1);
    const Vector3 p2 = PositionOfSlot(*this, kPoint2);
    barLength = Zeroed(length(p2 - p1));
    // Coinciding points leave neither a stiffness nor an axis.
    if (barLength <= geomZeroTolerance()) {
        logErrorArg(19, 31, FullDottedName(this));
        return false;
    }
    // The factor is 1/32, from the polar moment of a solid round bar, pi d^4 / 32. A diameter of
    // 0.02 m, 8e10 N/m2 and a length of 1 m give about 1257 N m/rad.
    stiffness = std::numbers::pi * std::pow(diameter, 4) * shear / barLength * 0.03125;

    initialTwist = 0;
    // A given twist takes precedence and the moment is then not read; Update rejects the two
    // together.
    if (forceparams::IsGiven(*this, kTwist)) {
        if (!realpart::ReadKey(*this, kTwist, "[rad]", 14, initialTwist))
            return false;
    } else if (forceparams::IsGiven(*this, kMoment)) {
        double moment = 0;
        if (!realpart::ReadKey(*this, kMoment, "[N m]", 22, moment))
            return false;
        const bool momentZero = std::abs(moment) <= geomZeroTolerance();
        if (!momentZero && std::abs(stiffness) <= geomZeroTolerance()) {
            logErrorArgs2(19, 23, FullDottedName(this), FullDottedName(GetParam(kMoment)));
            return false;
        }
        // A positive moment acts into the bar, as a positive twist does.
        initialTwist = momentZero ? 0.0 : moment / stiffness;
    }
    // The limit holds for both ways of giving the twist. On a bar of 1257 N m/rad a moment of 1500
    // N m means 1.19 rad, above the limit of 1.178, and is refused.
    if (std::abs(initialTwist) - kSlack > kMaxInitialTwist) {
        logErrorArg(19, 45, FullDottedName(this));
        return false;
    }
    if (!forceparams::ReadDampingKey(*this, kDamp, forceparams::UnitOf("[s]"), dampingTime, dampingOn))
        return false;

    // Both frames have their x axis along the bar, and the second is turned about it by the
    // initial twist. The relative rotation measured in a run therefore already contains that
    // twist, and the evaluation must not add it again.
    const Vector3 axis = (p2 - p1) * (1.0 / barLength);
    CoordinateFrame f1;
    f1.origin = p1;
    f1.axes = Matrix3::FromAxis(0, axis);
    CoordinateFrame f2;
    f2.origin = p2;
    Matrix3 twist;
    rotationVectorToMatrix({initialTwist, 0, 0}, twist);
    Matrix3::Multiply(f1.axes, twist, f2.axes);
    BodyBinding().Bind({GetParam(kBody1), GetParam(kBody2)},
                       {AttachmentPoint::OfFrame(f1), AttachmentPoint::OfFrame(f2)});
    InitActiveState();
    // Only an existing drawing is refreshed here; Update builds the new one itself.
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsTorsion::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    // Checked here and not in Verify, which accepts both keys and uses the twist.
    if (forceparams::IsGiven(*this, torsion::kTwist) && forceparams::IsGiven(*this, torsion::kMoment)) {
        logErrorArg(19, 39, FullDottedName(this));
        return false;
    }
    RebuildDrawing(*this);
    return true;
}

bool dmsTorsion::EvaluateActiveForces()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    Matrix3 relative;
    // The second frame's orientation seen from the first; at the design position it is the initial
    // twist about x.
    Matrix3::Multiply(b1.globalFrame().axes.transposed(), b2.globalFrame().axes, relative);
    const Vector3 d = b2.globalFrame().origin - b1.globalFrame().origin;
    const double h = Zeroed(length(d));
    // The bar's direction comes from d, so the ends may not close to a fifth of the design length
    // or less.
    if (h <= geomZeroTolerance() || h <= 0.2 * barLength) {
        logErrorArg(19, 31, FullDottedName(this));
        return false;
    }
    Vector3 rotation;
    matrixToRotationVector(relative, rotation);
    const double theta = rotation.x;
    // A rotation vector cannot tell a turn past 180 degrees from a smaller one the other way, so
    // the run stops at 135 degrees, well before the sign of theta could flip.
    if (theta - kSlack > kMaxTwist || theta < -(kMaxTwist + kSlack)) {
        logErrorArg(19, 41, FullDottedName(this));
        return false;
    }
    const Vector3 n = d * (1.0 / h);
    double u = stiffness * theta;
    // The damping moment is the stiffness times a time times the twist rate about the current
    // axis: 1257 N m/rad, 0.001 s and 2 rad/s add about 2.5 N m.
    if (dampingOn)
        u += stiffness * dampingTime * dot(n, b2.angularVelocity() - b1.angularVelocity());
    // Equal and opposite moments without a force. A positive twist turns the first body forward
    // and the second back, which unwinds the bar.
    b1.Motion().appliedWrench = {{}, u * n};
    b2.Motion().appliedWrench = {{}, -u * n};
    return true;
}

void RegisterRealSprings()
{
    // The method code selects the kind; each constructor function hands its caller a newly
    // allocated element.
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_TRANS_REAL,
                               []() -> dmsPassport* { return new dmsSpringCoiled(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_ROTATE_REAL,
                               []() -> dmsPassport* { return new dmsTorsion(); });
}
