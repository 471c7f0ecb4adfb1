/*
 * Implements four spring-damper force elements between two bodies: two act along the x axis of the
 * first attachment, two along the line joining the attachment points, and each pair has one linear
 * law and one given by a characteristic. Verify reads the parameters into fields and binds the
 * bodies and points; evaluation and Jacobian then combine these fields with the current frames
 * from AttachmentEnds. Each law is written twice, in EvaluateActiveForces and in JacobianAt, and
 * the two must be changed together, or the derivatives no longer belong to the force.
 */
#include "mechanics/forces/TranslationalSprings.h"

#include "mechanics/forces/ForceParameters.h"
#include "mechanics/forces/LineForceJacobian.h"

#include <array>
#include <cmath>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

using forceparams::DirectionOfSlot;
using forceparams::PositionOfSlot;

// Slots of the four classes' parameters.
namespace trans {
// Slots 0 to 4 must stay the same for both directed springs: BindAndFinish and the Verify of the
// characteristic spring take the bodies, points and vector from here. From slot 5 on the two
// layouts differ.
constexpr int kBody1 = 0, kPoint1 = 1, kVector = 2, kBody2 = 3, kPoint2 = 4, kStiffness = 5, kForce = 6,
              kFreeLengthSlot = 7, kDamp = 8, kSlots = 12;
}
namespace transForce {
constexpr int kFunction = 5, kType = 6, kDamp = 7, kSlots = 11;
}
namespace simple {
// Slots 0 to 3 are likewise shared by both point springs, whose layouts part at slot 4.
constexpr int kBody1 = 0, kPoint1 = 1, kBody2 = 2, kPoint2 = 3, kStiffness = 4, kForce = 5, kFreeLengthSlot = 6,
              kDamp = 7, kSlots = 11;
}
namespace simpleForce {
constexpr int kFunction = 4, kType = 5, kDamp = 6, kSlots = 10;
}

// Lengths, values and differences within this of zero count as zero.
constexpr double kSlack = 1e-8;

// The order is the index into the table in UnitOf, so the two have to change together.
enum class Quantity { Stiffness, Force, Length, Time };

const Unit& UnitOf(Quantity q)
{
    static const std::array<Unit, 4> parsed = [] {
        std::array<Unit, 4> u;
        parseUnit(u[0], "[N / m]");
        parseUnit(u[1], "[N]");
        parseUnit(u[2], "[m]");
        parseUnit(u[3], "[s]");
        return u;
    }();
    return parsed[static_cast<std::size_t>(q)];
}

std::string UnitTextOf(Quantity q)
{
    std::string text;
    formatUnit(UnitOf(q), text);
    return text;
}

using forceparams::WithinGeomZero;

double ZeroedLength(const Vector3& v) { return forceparams::Zeroed(length(v)); }

// The value of a scalar that measures the quantity; false when it does not (or has no value).
bool ReadMeasured(dmsPassport* object, Quantity q, double& out, bool& dimensionOk)
{
    // dimensionOk tells the caller which failure it has: false means the object does not measure
    // the quantity, and the caller logs that; true with a false result means there is no finite
    // value, and the callers return without a message of their own.
    dimensionOk = false;
    dmsBaseVariable* variable = AsVariable(object);
    if (!variable || !variable->MatchUnit(UnitOf(q)))
        return false;
    dimensionOk = true;
    return variable->CurrentValue(out) && std::isfinite(out);
}

// A missing object and one whose target is no flag both give 0, so callers that must tell them
// apart test for null first, as ReadCharacteristic does.
int FlagOf(dmsPassport* object)
{
    if (!object)
        return 0;
    const auto* flag = dynamic_cast<const dmsFlagHolder*>(object->GetTarget());
    return flag ? flag->FlagValue() : 0;
}

using forceparams::Assign;

// The first body's x axis, along which a directed spring acts.
Vector3 DirectedAxis(const VDCBodyBlock& b1) { return b1.globalFrame().axes.column(0); }

// From the first attachment to the second.
Vector3 Separation(const VDCBodyBlock& b1, const VDCBodyBlock& b2)
{
    return b2.globalFrame().origin - b1.globalFrame().origin;
}

// A pull of the bodies towards each other: force on the first, its opposite on the second, with the moment of
// the pair about the first attachment.
void AssignPull(VDCBodyBlock& b1, VDCBodyBlock& b2, const Vector3& force, const Vector3& d)
{
    // The moment keeps the pair in balance when the force does not lie along d. With d = (2, 1, 0)
    // and force = (10, 0, 0), the opposite force on the second body has the moment (0, 0, 10)
    // about the first attachment, and d × force = (0, 0, -10) cancels it. For a force along d the
    // product is zero.
    Assign(b2, -force, {});
    Assign(b1, force, cross(d, force));
}

void AssignNone(VDCBodyBlock& b1, VDCBodyBlock& b2)
{
    // The zeros are written out because returning without an assignment would leave the blocks
    // with the loads they held before.
    Assign(b2, {}, {});
    Assign(b1, {}, {});
}

}  // namespace

// ---- the shared part ----

dmsTranslationalSpring::dmsTranslationalSpring(int methodCode, int paramCount)
    : dmsForceElement(2, methodCode, paramCount)
{
}

bool dmsTranslationalSpring::IsGiven(int slot) const { return forceparams::IsGiven(*this, slot); }

dmsTranslationalSpring::Ends dmsTranslationalSpring::AttachmentEnds()
{
    VDCBodyBlock& b1 = Block(0);
    VDCBodyBlock& b2 = Block(1);
    return {b1, b2, DirectedAxis(b1), Separation(b1, b2)};
}

bool dmsTranslationalSpring::ComputeForceJacobianAnalytic()
{
    // An inactive element gets a stored zero Jacobian and counts as done, so JacobianAt runs only
    // for a spring that is acting.
    if (lineforce::StoreZeroWhenInactive(*this))
        return true;
    return JacobianAt(AttachmentEnds());
}

bool dmsTranslationalSpring::JacobianAt(const Ends&) { return false; }

// Logs and returns false in every case, so that a failing evaluation can end with "return
// CannotEvaluate()".
bool dmsTranslationalSpring::CannotEvaluate() const
{
    logErrorArg(19, 51, FullDottedName(this));
    return false;
}

bool dmsTranslationalSpring::ReadDamping(int slot)
{
    return forceparams::ReadDampingKey(*this, slot, UnitOf(Quantity::Time), dampingTime_, dampingOn_);
}

void dmsTranslationalSpring::BindDirected(int body1, int point1, int vector, int body2, int point2)
{
    // DeclareForceDependencies reads this flag later to decide whether the rotation of the first
    // body matters, so binding has to come before it.
    directed_ = true;
    BodyBinding().Bind({GetParam(body1), GetParam(body2)},
                       {AttachmentPoint::OfAxis(GetParam(vector), 0, GetParam(point1)),
                        AttachmentPoint::OfAxis(GetParam(vector), 0, GetParam(point2))});
}

void dmsTranslationalSpring::BindPointSpring(int body1, int point1, int body2, int point2)
{
    directed_ = false;
    BodyBinding().Bind({GetParam(body1), GetParam(body2)},
                       {AttachmentPoint::OfPoint(GetParam(point1)), AttachmentPoint::OfPoint(GetParam(point2))});
}

bool dmsTranslationalSpring::BindAndFinish(int dampSlot, bool directed)
{
    // Damping is read before anything is bound, so a refused damping key ends Verify without
    // touching the binding.
    if (!ReadDamping(dampSlot))
        return false;
    if (directed)
        BindDirected(trans::kBody1, trans::kPoint1, trans::kVector, trans::kBody2, trans::kPoint2);
    else
        BindPointSpring(simple::kBody1, simple::kPoint1, simple::kBody2, simple::kPoint2);
    return FinishVerify();
}

bool dmsTranslationalSpring::FinishVerify()
{
    InitActiveState();
    // A plain Verify only renews a drawing that already exists; UpdateWithKeys is the one that
    // always builds it.
    if (DrawObject())
        RebuildDrawing(*this);
    return true;
}

bool dmsTranslationalSpring::UpdateWithKeys(int lengthSlot, int forceSlot)
{
    // Dropped before Verify, so an update that is refused does not go on showing the drawing of
    // the earlier parameters.
    DropDrawObject();
    if (!Verify())
        return false;
    // A given free length and an initial force exclude each other: FreeLength would take the
    // length and leave the force unread. Springs without these keys pass -1, which skips the test.
    if (lengthSlot >= 0 && IsGiven(lengthSlot) && IsGiven(forceSlot)) {
        logErrorArg(19, 38, FullDottedName(this));
        return false;
    }
    RebuildDrawing(*this);
    return true;
}

bool dmsTranslationalSpring::DeclareForceDependencies()
{
    dependsOnPositions = 1;
    dependsOnVelocities = dampingOn_ ? 1 : 0;
    analyticDerivatives = HasAnalyticDerivatives() ? 1 : 0;
    // The analytic laws write their velocity derivatives themselves.
    proportionalVelocityDerivatives = dampingOn_ && !analyticDerivatives ? 1 : 0;
    // For f = c·s + cτ·ṡ the derivative by velocity is τ times the one by position: c = 1000 N/m
    // and τ = 0.01 s give 10 N s/m. The factor is just τ, so it fits a characteristic with its
    // local slope as well.
    velocityDerivativeFactor = dampingOn_ ? dampingTime_ : 0.0;
    poseParts.clear();
    velocityParts.clear();
    integratedSensors.clear();
    for (int i = 0; i < BodyCount(); ++i) {
        Block(i).translationDependence = 1;
        // A directed spring turns with its first body; a point spring's line depends on the points only.
        Block(i).rotationDependence = (directed_ && i == 0) ? 1 : 0;
    }
    return true;
}

namespace {

// Reads the stiffness in the slot: (19,3) wrong dimension, (19,4) negative.
bool ReadStiffness(const dmsPassport& element, int slot, double& c)
{
    bool dimensionOk = false;
    if (!ReadMeasured(element.GetParam(slot), Quantity::Stiffness, c, dimensionOk)) {
        if (dimensionOk)
            return false;
        logErrorArgs2(19, 3, FullDottedName(&element), UnitTextOf(Quantity::Stiffness));
        return false;
    }
    // Values down to -1e-8 pass as rounding and are kept as they are, not raised to zero.
    if (c < -kSlack) {
        logErrorArg(19, 4, FullDottedName(&element));
        return false;
    }
    return true;
}

// The free length reduced by an initial force in the slot: (19,19) wrong dimension, (19,20) a force
// with no stiffness.
bool ApplyInitialForce(const dmsPassport& element, int slot, double c, double& length)
{
    dmsPassport* scalar = element.GetParam(slot);
    double force = 0;
    bool dimensionOk = false;
    if (!ReadMeasured(scalar, Quantity::Force, force, dimensionOk)) {
        if (dimensionOk)
            return false;
        logError(19, 19);
        addMessageArg(FullDottedName(&element));
        addMessageArg(FullDottedName(scalar));
        addMessageArg(UnitTextOf(Quantity::Force));
        return false;
    }
    // Tested before the stiffness, so an initial force of zero is accepted even for a spring with
    // zero stiffness.
    if (WithinGeomZero(force))
        return true;
    // Guards the division below: without stiffness no change of length can produce the force.
    if (WithinGeomZero(c)) {
        logErrorArgs2(19, 20, FullDottedName(&element), FullDottedName(scalar));
        return false;
    }
    // With c = 1000 N/m, a force of 50 N and a measured length of 0.30 m the free length becomes
    // 0.25 m, so the spring pulls with 1000 · 0.05 = 50 N in the modelled position.
    length -= force / c;
    return true;
}

// The free length given in the slot: (19,18) wrong dimension.
bool ReadFreeLength(const dmsPassport& element, int slot, double& length)
{
    dmsPassport* scalar = element.GetParam(slot);
    bool dimensionOk = false;
    if (!ReadMeasured(scalar, Quantity::Length, length, dimensionOk)) {
        if (dimensionOk)
            return false;
        logError(19, 18);
        addMessageArg(FullDottedName(&element));
        addMessageArg(FullDottedName(scalar));
        addMessageArg(UnitTextOf(Quantity::Length));
        return false;
    }
    return true;
}

// The free length given in lengthSlot, else the measured one reduced by an initial force in forceSlot.
template <class Measure>
bool FreeLength(const dmsPassport& element, int lengthSlot, int forceSlot, double c, Measure measure, double& length)
{
    if (forceparams::IsGiven(element, lengthSlot))
        return ReadFreeLength(element, lengthSlot, length);
    // measure runs only when no free length is given; dmsSpringSimple::Verify relies on this to
    // know whether its distance was filled.
    length = measure();
    return !forceparams::IsGiven(element, forceSlot) || ApplyInitialForce(element, forceSlot, c, length);
}

// Reads the characteristic in functionSlot; displacement: the flag in typeSlot is absent or displacementFlag.
bool ReadCharacteristic(ValueSource& characteristic, const dmsPassport& element, int functionSlot, int typeSlot,
                        int displacementFlag, bool& displacement)
{
    characteristic.Assign(element.GetParam(functionSlot));
    if (!characteristic.Verify())
        return false;
    dmsPassport* type = element.GetParam(typeSlot);
    // Without a type the displacement reading is the default. A type that holds any other flag, or
    // none, selects the absolute length.
    displacement = !type || FlagOf(type) == displacementFlag;
    return true;
}

// The characteristic's slope at s: analytic for a smooth one, else a central difference.
bool Slope(const ValueSource& source, double s, bool fine, double& out)
{
    // The second argument picks the characteristic's first and only input, the stretch. A source
    // that is not smooth has no usable derivative, hence the difference quotient.
    if (source.SmoothnessOrder() > 0)
        return source.Derivative(out, 0, s);
    return CentralDerivative(source, s, fine, out);
}

// The characteristic's force at s, plus τ f'(s) times the rate (asked for only then) with damping on; false when
// the characteristic cannot be evaluated.
template <class Rate>
bool DampedCharacteristic(const ValueSource& source, double s, bool fine, bool damping, double tau, Rate rate,
                          double& f)
{
    // f already holds the undamped force when the slope fails, so it must not be used after false.
    // With f(s) = 200·s, s = 0.1, τ = 0.01 and a rate of 0.5 the result is 20 + 0.01 · 200 · 0.5 =
    // 21.
    if (!source.Value(f, s))
        return false;
    if (!damping)
        return true;
    double slope = 0;
    if (!Slope(source, s, fine, slope))
        return false;
    f += tau * slope * rate();
    return true;
}

// The characteristic's force and slope at s, with its curvature where asked for; false when the characteristic
// cannot be evaluated there.
bool ForceAndSlope(const ValueSource& source, double s, bool fine, double& f, double& slope, double* curvature)
{
    return source.Value(f, s) && lineforce::CharacteristicSlope(source, s, fine, slope, curvature);
}

// A force characteristic of the stretch, as both characteristic springs take it.
ValueSource StretchCharacteristic(dmsPassport* owner)
{
    return ValueSource(owner, UnitOf(Quantity::Force), UnitOf(Quantity::Force), {UnitOf(Quantity::Length)});
}

// The gradient of d·e against the attachments, e turning with the first body.
lineforce::Row DirectedStretch(const Vector3& e, const Vector3& d)
{
    // Columns 0 to 2 are the first body's translation, 3 to 5 its rotation, 6 to 8 the second
    // body's translation; the rest stays zero. A small turn θ changes e by θ × e and so d·e by
    // θ·(e × d). With e along x and d along y that is (0, 0, 1): turning about z swings the axis
    // towards d.
    const Eigen::Vector3d E = lineforce::ToEigen(e);
    lineforce::Row stretch = lineforce::Row::Zero();
    stretch.segment<3>(0) = -E.transpose();
    stretch.segment<3>(3) = E.cross(lineforce::ToEigen(d)).transpose();
    stretch.segment<3>(6) = E.transpose();
    return stretch;
}

}  // namespace

// ---- springTrans ----

dmsSpringTrans::dmsSpringTrans() : dmsTranslationalSpring(methodcode::FORCE_SPRING_TRANS, trans::kSlots) {}

bool dmsSpringTrans::Verify()
{
    using namespace trans;
    if (!dmsImage::Verify())
        return false;
    // Cleared first, so that a failure before BindAndFinish reads the damping key does not leave
    // damping on from an earlier Verify.
    dampingOn_ = false;
    if (!ReadStiffness(*this, kStiffness, stiffness))
        return false;
    // The measured length is a signed projection: it is negative when the second point lies behind
    // the first along the vector, and offsets across the vector do not count.
    const auto along = [this] {
        return dot(PositionOfSlot(*this, kPoint2) - PositionOfSlot(*this, kPoint1), DirectionOfSlot(*this, kVector));
    };
    // Needs the stiffness read above, because an initial force is turned into a length by dividing
    // by it.
    if (!FreeLength(*this, kFreeLengthSlot, kForce, stiffness, along, freeLength))
        return false;
    return BindAndFinish(kDamp, true);
}

bool dmsSpringTrans::Update() { return UpdateWithKeys(trans::kFreeLengthSlot, trans::kForce); }

bool dmsSpringTrans::EvaluateActiveForces()
{
    const auto [b1, b2, e, d] = AttachmentEnds();
    // A positive f pulls the bodies together. With 1000 N/m, a projection of 0.12 m and a free
    // length of 0.10 m it is 20 N. Nothing is divided by the distance, so points that meet need no
    // special case here.
    double f = stiffness * (dot(d, e) - freeLength);
    if (dampingOn_)
        f += stiffness * dampingTime_ * lineforce::DirectedRateValue(b1, b2, e, d);
    AssignPull(b1, b2, f * e, d);
    return true;
}

bool dmsSpringTrans::JacobianAt(const Ends& ends)
{
    using namespace lineforce;
    const auto& [b1, b2, e, d] = ends;
    // Zero without damping, which makes the rate terms below drop out without a branch.
    const double ct = dampingOn_ ? stiffness * dampingTime_ : 0.0;
    double f = stiffness * (dot(d, e) - freeLength);
    if (dampingOn_)
        f += ct * DirectedRateValue(b1, b2, e, d);
    Gradient g;
    g.directionPose = DirectedLinePose(e);
    // The stretch s = d·e − l0.
    const Row stretch = DirectedStretch(e, d);
    Row ratePose;
    Row rateVelocity;
    DirectedRate(b1, b2, ratePose, rateVelocity);
    // Stretch and rate both change with the pose, because the axis turns with the first body; by
    // velocity only the rate changes.
    g.forcePose = stiffness * stretch + ct * ratePose;
    g.forceVelocity = ct * rateVelocity;
    // Store takes the force value as well as the gradient, so f has to be complete, damping
    // included, and equal to that of EvaluateActiveForces.
    Store(*this, f, e, d, true, g);
    return true;
}

// ---- springTransForce ----

dmsSpringTransForce::dmsSpringTransForce()
    : dmsTranslationalSpring(methodcode::FORCE_SPRING_TRANS_FORCE, transForce::kSlots),
      characteristic(StretchCharacteristic(this))
{
}

bool dmsSpringTransForce::Verify()
{
    using namespace trans;
    if (!dmsImage::Verify())
        return false;
    bool displacement = true;
    if (!ReadCharacteristic(characteristic, *this, transForce::kFunction, transForce::kType,
                            dmsFlag::flagS1_DISPLACEMENT, displacement))
        return false;
    // With a modelled projection of 0.20 m and a current one of 0.25 m the characteristic is read
    // at 0.05 in displacement mode and at 0.25 otherwise.
    initialDistance = displacement ? dot(PositionOfSlot(*this, kPoint2) - PositionOfSlot(*this, kPoint1),
                                         DirectionOfSlot(*this, kVector))
                                   : 0.0;
    // The qualifier matters: a plain kDamp would be slot 8 of the linear spring, while the damping
    // of this class is in slot 7.
    return BindAndFinish(transForce::kDamp, true);
}

bool dmsSpringTransForce::Update() { return UpdateWithKeys(-1, -1); }

bool dmsSpringTransForce::EvaluateActiveForces()
{
    const auto [b1, b2, e, d] = AttachmentEnds();
    const double s = dot(d, e) - initialDistance;
    double f = 0;
    // (Bound names are captured through their own references: not every compiler captures them yet.)
    const auto rate = [&b1 = b1, &b2 = b2, &e = e, &d = d] { return lineforce::DirectedRateValue(b1, b2, e, d); };
    // The slope mode (false) has to agree with the one in JacobianAt, so that force and
    // derivatives rest on the same slope.
    if (!DampedCharacteristic(characteristic, s, false, dampingOn_, dampingTime_, rate, f))
        return CannotEvaluate();
    AssignPull(b1, b2, f * e, d);
    return true;
}

bool dmsSpringTransForce::JacobianAt(const Ends& ends)
{
    using namespace lineforce;
    const auto& [b1, b2, e, d] = ends;
    const double s = dot(d, e) - initialDistance;
    double f = 0;
    double slope = 0;
    double curvature = 0;
    // Curvature enters only through the damping term, so it is not asked for when damping is off.
    if (!ForceAndSlope(characteristic, s, false, f, slope, dampingOn_ ? &curvature : nullptr))
        return CannotEvaluate();
    Gradient g;
    g.directionPose = DirectedLinePose(e);
    // The stretch s = d·e − s_i.
    const Row stretch = DirectedStretch(e, d);
    g.forcePose = slope * stretch;
    if (dampingOn_) {
        // f(s) + τ f'(s) ṡ: the slope itself changes with the stretch.
        const double rate = DirectedRateValue(b1, b2, e, d);
        Row ratePose;
        Row rateVelocity;
        DirectedRate(b1, b2, ratePose, rateVelocity);
        // The product rule on τ f'(s) ṡ: the slope changes by the curvature times the stretch, and
        // the rate changes with the pose.
        g.forcePose += dampingTime_ * (curvature * rate * stretch + slope * ratePose);
        g.forceVelocity = dampingTime_ * slope * rateVelocity;
        f += dampingTime_ * slope * rate;
    }
    Store(*this, f, e, d, true, g);
    return true;
}

// ---- spring ----

dmsSpringSimple::dmsSpringSimple() : dmsTranslationalSpring(methodcode::FORCE_SPRING_SIMPLE, simple::kSlots) {}

// Takes the code and slot count from the caller, but Verify still reads the slots of namespace
// simple, so an element built this way has to keep that layout.
dmsSpringSimple::dmsSpringSimple(int methodCode, int paramCount) : dmsTranslationalSpring(methodCode, paramCount) {}

bool dmsSpringSimple::Verify()
{
    using namespace simple;
    if (!dmsImage::Verify())
        return false;
    dampingOn_ = false;
    if (!ReadStiffness(*this, kStiffness, stiffness))
        return false;
    double distance = 0;
    const auto apart = [this, &distance] {
        distance = length(PositionOfSlot(*this, kPoint2) - PositionOfSlot(*this, kPoint1));
        // Points within 1e-8 of each other give a free length of exactly zero, which the
        // evaluation treats as a spring that may shrink to nothing.
        return distance <= kSlack ? 0.0 : distance;
    };
    if (!FreeLength(*this, kFreeLengthSlot, kForce, stiffness, apart, freeLength))
        return false;
    // Has to follow FreeLength, whose call to apart fills distance. Points modelled 0.4 m apart
    // may approach to 0.02 m; with a given free length the minimum is zero and only meeting points
    // are refused.
    minimumLength = IsGiven(kFreeLengthSlot) ? 0.0 : 0.05 * distance;
    return BindAndFinish(kDamp, false);
}

bool dmsSpringSimple::Update() { return UpdateWithKeys(simple::kFreeLengthSlot, simple::kForce); }

bool dmsSpringSimple::LengthAllowed(double l) const
{
    // Points that meet leave a spring of non-zero free length without a direction: refused as
    // when they come closer than the minimum length.
    if (l < minimumLength - kSlack || l == 0.0) {
        logErrorArg(19, 16, FullDottedName(this));
        return false;
    }
    return true;
}

bool dmsSpringSimple::EvaluateActiveForces()
{
    const auto [b1, b2, e, d] = AttachmentEnds();
    const double l = ZeroedLength(d);
    const Vector3 relativeVelocity = b2.globalVelocity() - b1.globalVelocity();
    const bool freeLengthZero = WithinGeomZero(freeLength);
    // Must come before the division by l. A zero free length has no elastic force here, so the
    // missing direction does no harm.
    if (freeLengthZero && WithinGeomZero(l)) {
        // No direction: only the damping acts, against the relative velocity of the points.
        const double speed = ZeroedLength(relativeVelocity);
        if (dampingOn_ && !WithinGeomZero(speed)) {
            const Vector3 force = stiffness * dampingTime_ * relativeVelocity;
            Assign(b2, -force, {});
            Assign(b1, force, {});
        } else {
            AssignNone(b1, b2);
        }
        return true;
    }
    // After this test l is not zero: a zero free length with meeting points has returned above,
    // and LengthAllowed refuses zero for all others.
    if (!freeLengthZero && !LengthAllowed(l))
        return false;
    const Vector3 n = d * (1.0 / l);
    double f = stiffness * (l - freeLength);
    if (dampingOn_)
        f += stiffness * dampingTime_ * dot(relativeVelocity, n);
    // No moments are needed, because the force lies on the line through both points.
    Assign(b2, -f * n, {});
    Assign(b1, f * n, {});
    return true;
}

bool dmsSpringSimple::JacobianAt(const Ends& ends)
{
    using namespace lineforce;
    const auto& [b1, b2, e, d] = ends;
    const double l = ZeroedLength(d);
    const Vector3 relative = b2.globalVelocity() - b1.globalVelocity();
    const double ct = dampingOn_ ? stiffness * dampingTime_ : 0.0;
    const bool freeLengthZero = WithinGeomZero(freeLength);
    // The same case split as in EvaluateActiveForces; if the two differ, the solver gets a
    // derivative of another branch than the force.
    if (freeLengthZero && WithinGeomZero(l)) {
        // No line: the damping force ct·(v1 − v0) alone. Without a free length the elastic force c·d is
        // linear in the span whatever its direction, so its stiffness c·I stays where the points meet.
        StoreMeetingPoints(*this, ct, relative, d, stiffness);
        return true;
    }
    if (!freeLengthZero && !LengthAllowed(l))
        return false;
    const Vector3 n = d * (1.0 / l);
    const Eigen::Vector3d N = ToEigen(n);
    Gradient g;
    // Adds the direction's part to g and gives the change of n with d, which the damping needs:
    // the relative velocity has a new component along the line when the line turns, even at
    // constant speeds.
    const Eigen::Matrix3d turn = PointLinePose(N, l, g);
    // f = c (l − l0) + cτ (v1 − v0)·n.
    PointLineForce(stiffness * N.transpose() + ct * ToEigen(relative).transpose() * turn, ct, N, g);
    double f = stiffness * (l - freeLength);
    if (dampingOn_)
        f += ct * dot(relative, n);
    Store(*this, f, n, d, false, g);
    return true;
}

// ---- springForce ----

dmsSpringForce::dmsSpringForce()
    : dmsTranslationalSpring(methodcode::FORCE_SPRING_SIMPLE_FORCE, simpleForce::kSlots),
      characteristic(StretchCharacteristic(this))
{
}

bool dmsSpringForce::Verify()
{
    using namespace simple;
    if (!dmsImage::Verify())
        return false;
    if (!ReadCharacteristic(characteristic, *this, simpleForce::kFunction, simpleForce::kType,
                            dmsFlag::flagS_DISPLACEMENT, displacementMode))
        return false;
    initialDistance =
        displacementMode ? VectorLength(PositionOfSlot(*this, kPoint2) - PositionOfSlot(*this, kPoint1), kSlack) : 0.0;
    // Without displacement mode initialDistance is zero, so the minimum is zero too and
    // CheckShortLine only looks at points that meet.
    minimumLength = 0.05 * initialDistance;
    return BindAndFinish(simpleForce::kDamp, false);
}

bool dmsSpringForce::Update() { return UpdateWithKeys(-1, -1); }

bool dmsSpringForce::CheckShortLine(double l, bool& noLine) const
{
    noLine = false;
    double f = 0;
    // A line that is too short is tolerated when the characteristic gives no force at zero length.
    // With a modelled distance of 0.4 m the minimum is 0.02 m; at 0.01 m the test reads f(-0.4)
    // and refuses any value but zero.
    if (displacementMode && l < minimumLength - kSlack) {
        if (!characteristic.Value(f, -initialDistance))
            return CannotEvaluate();
        if (!WithinGeomZero(f)) {
            logErrorArg(19, 16, FullDottedName(this));
            return false;
        }
    }
    if (WithinGeomZero(l)) {
        if (!characteristic.Value(f, 0.0))
            return CannotEvaluate();
        // Outside displacement mode the stretch is the length itself, so f(0) is the force where
        // the points meet, and a non-zero one would have no direction to act in.
        if (!displacementMode && !WithinGeomZero(f)) {
            logErrorArg(19, 16, FullDottedName(this));
            return false;
        }
        noLine = true;
    }
    return true;
}

bool dmsSpringForce::EvaluateActiveForces()
{
    const auto [b1, b2, e, d] = AttachmentEnds();
    const double l = ZeroedLength(d);
    bool noLine = false;
    // Must run before d is divided by l: it either refuses the length or sets noLine for points
    // that meet.
    if (!CheckShortLine(l, noLine))
        return false;
    if (noLine) {
        AssignNone(b1, b2);
        return true;
    }
    double f = 0;
    const Vector3 n = d * (1.0 / l);
    const double s = l - initialDistance;
    const auto rate = [&b1 = b1, &b2 = b2, &n] { return dot(b2.globalVelocity() - b1.globalVelocity(), n); };
    // This spring asks for the fine slope, here and in both branches of JacobianAt; the three have
    // to stay alike.
    if (!DampedCharacteristic(characteristic, s, true, dampingOn_, dampingTime_, rate, f))
        return CannotEvaluate();
    AssignPull(b1, b2, f * n, d);
    return true;
}

bool dmsSpringForce::JacobianAt(const Ends& ends)
{
    using namespace lineforce;
    const auto& [b1, b2, e, d] = ends;
    const double l = ZeroedLength(d);
    bool noLine = false;
    if (!CheckShortLine(l, noLine))
        return false;
    // Zero length has no unit vector, so this branch has to return before n is formed.
    if (noLine) {
        // A characteristic that vanishes where the points meet makes the force f'·d there, whatever the
        // direction of the span: its stiffness f'·I stays. The evaluation applies no damping there.
        const double atMeeting = displacementMode ? -initialDistance : 0.0;
        double f0 = 0;
        double slope0 = 0;
        if (!ForceAndSlope(characteristic, atMeeting, true, f0, slope0, nullptr))
            return CannotEvaluate();
        // A displacement spring modelled at zero distance can get here with f(0) not zero.
        // EvaluateActiveForces applies no load then, and the zero Jacobian matches that.
        if (WithinGeomZero(f0))
            StoreMeetingPoints(*this, 0.0, b2.globalVelocity() - b1.globalVelocity(), d, slope0);
        else
            StoreZero(*this);
        return true;
    }
    double f = 0;
    const Vector3 n = d * (1.0 / l);
    const double s = l - initialDistance;
    double slope = 0;
    double curvature = 0;
    if (!ForceAndSlope(characteristic, s, true, f, slope, dampingOn_ ? &curvature : nullptr))
        return CannotEvaluate();
    const Eigen::Vector3d N = ToEigen(n);
    Gradient g;
    const Eigen::Matrix3d turn = PointLinePose(N, l, g);
    const Vector3 relative = b2.globalVelocity() - b1.globalVelocity();
    const double rate = dot(relative, n);
    // f(s) + τ f'(s) (v1 − v0)·n, s = |d| − s_i.
    Eigen::RowVector3d alongD = slope * N.transpose();
    double c = 0;
    if (dampingOn_) {
        c = dampingTime_ * slope;
        // Two damping parts: the slope changing with the stretch, and the line turning under the
        // relative velocity. The elastic part is already in alongD.
        alongD += dampingTime_ * curvature * rate * N.transpose() + c * ToEigen(relative).transpose() * turn;
        // Added last, since Store needs the full force while the lines above use only slope and
        // curvature.
        f += c * rate;
    }
    PointLineForce(alongD, c, N, g);
    Store(*this, f, n, d, false, g);
    return true;
}

// ---- registration ----

void RegisterTranslationalSprings()
{
    // The constructors capture nothing and return a new element at each call; a method code
    // becomes available only once this function has run.
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_TRANS,
                               []() -> dmsPassport* { return new dmsSpringTrans(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_TRANS_FORCE,
                               []() -> dmsPassport* { return new dmsSpringTransForce(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_SIMPLE,
                               []() -> dmsPassport* { return new dmsSpringSimple(); });
    SetForceElementConstructor(typecode::FORCE, methodcode::FORCE_SPRING_SIMPLE_FORCE,
                               []() -> dmsPassport* { return new dmsSpringForce(); });
}
