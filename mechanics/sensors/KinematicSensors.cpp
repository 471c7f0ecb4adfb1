/*
 * Measures distances, velocities and accelerations of points and bodies, along a chosen direction
 * or as a magnitude, and supplies several of them as equation rows for the solver. In general
 * Verify resolves the parameters and sets the update level, Fixation stores points and a locked
 * direction in body axes, and later calls rebuild both from the bodies' current motion. Fixation
 * therefore has to succeed before a run value exists; only the two displacement sensors can
 * measure straight from their geometry objects. The averaged sensors pass through InstantValue,
 * which feeds both the displayed value and the integrated state. A direction that is not locked is
 * read from its vector at each refresh, and time derivatives are then refused.
 */
#include "mechanics/sensors/KinematicSensors.h"

#include <algorithm>
#include <memory>

#include "base/MessageLog.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/ResolvedParam.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr double kZero = 1e-8;

// Turns a global vector into a body's own axes; the transpose serves as the inverse because the
// axes matrix is a rotation.
Vector3 Transposed(const Matrix3& R, const Vector3& x) { return R.transposed() * x; }

// What brings the measuring direction e up to date. With the direction locked, the vector's direction at fixation
// kept in the carrier body's axes (eCarrier) and turned with that body; otherwise the vector's current direction.
// The carrier and the vector are read each time it runs.
template <class CarrierOf>
std::function<bool()> DirectionRefresher(bool locked, dmsVector* const& vector, Vector3& eCarrier, Vector3& e,
                                         CarrierOf carrier)
{
    // The returned function keeps references to the caller's vector pointer, eCarrier and e, so
    // these must stay at the same address for as long as the function is held.
    if (locked) {
        vector->BringUpToDate();
        // Only the carrier-axes copy is set here; e itself gets its value at the first refresh.
        // With eCarrier (1,0,0), a carrier later turned 90 degrees about z gives e = (0,1,0),
        // whatever the vector object does meanwhile.
        eCarrier = Transposed(KinematicSensor::MotionOf(carrier()).R, vector->direction);
        return [carrier, &eCarrier, &e] {
            e = carrier()->globalFrame().axes * eCarrier;
            return true;
        };
    }
    return [&vector, &e] {
        // When the vector cannot be brought up to date, e keeps the direction of the last good
        // refresh and the caller learns of it by the false result.
        if (!vector->BringUpToDate())
            return false;
        e = vector->direction;
        return true;
    };
}

// Twelve doubles of an equation row from its four parts (the two bodies' translation and rotation).
void PutRow(double* rows, const Vector3 (&part)[4])
{
    // Places 0-2 hold the first body's translation, 3-5 its rotation, 6-8 the second body's
    // translation and 9-11 its rotation; part[2].y, for example, lands in rows[7].
    for (int k = 0; k < 4; ++k) {
        rows[3 * k] = part[k].x;
        rows[3 * k + 1] = part[k].y;
        rows[3 * k + 2] = part[k].z;
    }
}

// A measured frame at a body's placement.
void PutFrame(const CoordinateFrame& f, SensorFrame& frame)
{
    frame.position = {f.origin.x, f.origin.y, f.origin.z};
    std::copy(std::begin(f.axes.m), std::end(f.axes.m), frame.axes.begin());
}

// The equation row of a turn about e of the second body relative to the first: (0, -e) and (0, e).
void AngularRow(double* rows, const Vector3& e)
{
    const Vector3 part[4] = {Vector3{}, -e, Vector3{}, e};
    PutRow(rows, part);
}

// Both bodies, and the vector's geometry when the direction follows it.
DependencySets BodiesAndVector(dmsBody* first, dmsBody* second, bool locked, dmsVector* vector)
{
    DependencySets sets;
    DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(first));
    DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(second));
    // A locked direction turns with one of the two bodies already listed and the vector is not
    // read again after fixation, so its geometry is needed only when the direction follows it.
    if (!locked)
        sets.AddGeomDependenciesOf(vector);
    return sets;
}

// The body that carries a locked direction, or the vector's geometry when the direction follows it.
DependencySets CarrierOrVector(dmsBody* carrier, bool locked, dmsVector* vector)
{
    DependencySets sets;
    if (locked)
        DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(carrier));
    else
        sets.AddGeomDependenciesOf(vector);
    return sets;
}

}  // namespace

// ---- the shared part ----

KinematicSensor::KinematicSensor(int methodCode, int parameterCount, int lengthExponent, int timeExponent)
    : dmsSensor(methodCode, parameterCount)
{
    Unit unit;
    unit.exponents[kLength] = lengthExponent;
    unit.exponents[kTime] = timeExponent;
    SetVariableUnit(unit);
}

// Replaces the unit set by the constructor, which knows only length and time; the rotation sensors
// call it after passing a length exponent of 0.
void KinematicSensor::SetAngularUnit(int timeExponent)
{
    Unit unit;
    unit.exponents[kAngle] = 1;
    unit.exponents[kTime] = timeExponent;
    SetVariableUnit(unit);
}

// Takes one snapshot of a body's placement, velocities and accelerations in global axes. A null
// body gives a default Motion instead of a failure, so callers that need a real body must check
// for it themselves.
KinematicSensor::Motion KinematicSensor::MotionOf(const dmsBody* body)
{
    Motion m;
    if (!body)
        return m;
    m.o = body->globalFrame().origin;
    m.R = body->globalFrame().axes;
    m.v = body->velocity();
    m.w = body->angularVelocity();
    m.a = body->acceleration();
    m.e = body->angularAcceleration();
    return m;
}

dmsBody* KinematicSensor::BodyParam(int index) const { return ResolvedParam<dmsBody>(*this, index); }

BasePoint* KinematicSensor::PointParam(int index) const { return ResolvedParam<BasePoint>(*this, index); }

dmsVector* KinematicSensor::VectorParam(int index) const { return ResolvedParam<dmsVector>(*this, index); }

// False means that the parameter is absent or does not resolve to a flag; flag is then left
// untouched, so the caller must test the result before using it.
bool KinematicSensor::FlagGiven(int index, int& flag) const
{
    dmsPassport* p = GetParam(index);
    const auto* holder = p ? dynamic_cast<const dmsFlagHolder*>(p->GetResolvedTarget()) : nullptr;
    if (!holder)
        return false;
    flag = holder->FlagValue();
    return true;
}

bool KinematicSensor::LockFlag(int index) const
{
    int flag = 0;
    // A missing flag counts as locked. The order matters: FlagGiven has to run first, since it
    // fills the flag compared on the right.
    return !FlagGiven(index, flag) || flag == dmsFlag::flagLOCK_VECTOR;
}

// The position is written even when the point could not be brought up to date, and the false
// result then marks it as stale. Only a null point leaves out unwritten.
bool KinematicSensor::PointPosition(BasePoint* point, Vector3& out)
{
    if (!point)
        return false;
    const bool current = point->BringUpToDate();
    point->GetPosition(out);
    return current;
}

// Gives the point's fixed coordinates in the body: a body at (1,0,0) with unturned axes and a
// point at (3,2,0) give (2,2,0). It must be taken while the point and the body belong to the same
// state, as at fixation, because later positions are rebuilt from it.
Vector3 KinematicSensor::LocalPoint(const dmsBody* body, BasePoint* point)
{
    Vector3 q;
    PointPosition(point, q);
    const Motion k = MotionOf(body);
    return Transposed(k.R, q - k.o);
}

bool KinematicSensor::PointFrame(BasePoint* point, SensorFrame& frame)
{
    Vector3 q;
    if (!PointPosition(point, q))
        return false;
    frame.position = {q.x, q.y, q.z};
    return true;
}

dmsBody* KinematicSensor::BodyOfPoint(BasePoint* point)
{
    return point ? dynamic_cast<dmsBody*>(point->body) : nullptr;
}

// Returns false in every case, so that a fixation can log the error and fail in one statement.
bool KinematicSensor::PointNotOnBody() const
{
    logErrorArg(20, 18, FullDottedName(this));
    return false;
}

AveragedKinematicSensor::AveragedKinematicSensor(int methodCode, int parameterCount, int lengthExponent,
                                                 int timeExponent)
    : KinematicSensor(methodCode, parameterCount, lengthExponent, timeExponent)
{
    SetUpAveraging(0);
}

// Averaging is first put back to none, so a step count that cannot be read leaves no earlier
// setting in force. The false result then fails the Verify or Fixation that called this.
bool AveragedKinematicSensor::AveragingSetUp(int keyIndex)
{
    (void)keyIndex;
    SetRefreshEachStep(false);
    SetUpAveraging(0);
    int steps = 0;
    if (!AveragingSteps(this, steps))
        return false;
    SetUpAveraging(steps);
    return true;
}

// The average has priority when there is one; otherwise the instantaneous value is shown. When
// neither can be had, the sensor is only marked invalid and no new value is set.
void AveragedKinematicSensor::Compute()
{
    double average = 0.0;
    if (Average(average)) {
        SetComputed(average, true);
        return;
    }
    double value = 0.0;
    bool valid = false;
    if (InstantValue(value, valid))
        SetComputed(value, valid);
    else
        SetValid(false);
}

// The instantaneous value is the rate of this sensor's own state entry, so integration accumulates
// its integral over time. The valid flag is not looked at here; only a refused InstantValue makes
// the derivative fail.
bool AveragedKinematicSensor::ComputeDerivative(double* derivatives)
{
    double value = 0.0;
    bool valid = false;
    if (!InstantValue(value, valid))
        return false;
    derivatives[stateOffset] = value;
    return true;
}

// The averaging history is dropped with the fixation, so that one run's samples do not enter the
// next run's average.
void AveragedKinematicSensor::ReleaseFixation()
{
    ResetAveraging();
    KinematicSensor::ReleaseFixation();
}

// A sensor must not be updated before an object it reads, so its level is raised to that object's:
// base 3 with a vector at level 5 gives 5, while a null object leaves 3.
int KinematicSensor::LevelWith(int base, const dmsPassport* object)
{
    return object ? std::max(base, object->UpdateLevel()) : base;
}

dmsPassport* KinematicSensor::BodyPair::Body(int index) const { return index == 0 ? first : second; }

// A locked direction no longer reads the vector during the run, so the vector's level counts only
// for a direction that follows it.
int KinematicSensor::BodyPair::Level(int base) const { return fixed ? base : LevelWith(base, vector); }

// Parameters 0, 1 and 2 are the first body, the vector and the second body in each sensor that
// uses a pair; only the position of the lock flag differs.
KinematicSensor::BodyPair KinematicSensor::BodyPairParams(int flagIndex) const
{
    BodyPair pair;
    pair.first = BodyParam(0);
    pair.vector = VectorParam(1);
    pair.second = BodyParam(2);
    pair.fixed = LockFlag(flagIndex);
    return pair;
}

// ---- dmsBodyDisplacement ----

dmsBodyDisplacement::dmsBodyDisplacement() : KinematicSensor(kMethodCode, 6, 1, 0) {}

// The objects are looked up once here and held for later calls; Fixation works on these pointers
// and does not resolve the parameters again.
bool dmsBodyDisplacement::Verify()
{
    first_ = BodyParam(0);
    firstPoint_ = PointParam(1);
    vector_ = VectorParam(2);
    second_ = BodyParam(3);
    secondPoint_ = PointParam(4);
    fixed_ = LockFlag(5);
    RecomputeUpdateLevel();
    DesignValue();
    MarkCurrent();
    return true;
}

// Measures from the points and the vector directly, without the bodies. Points at (1,0,0) and
// (4,2,0) with direction (1,0,0) give 3; a missing or stale point gives an invalid 0.
void dmsBodyDisplacement::DesignValue()
{
    Vector3 qa, qb;
    if (!vector_ || !PointPosition(firstPoint_, qa) || !PointPosition(secondPoint_, qb)) {
        SetComputed(0.0, false);
        return;
    }
    vector_->BringUpToDate();
    SetComputed(dot(qb - qa, vector_->direction), true);
}

void dmsBodyDisplacement::RecomputeUpdateLevel() { SetChannel(fixed_ ? 2 : LevelWith(2, vector_)); }

bool dmsBodyDisplacement::Refresh()
{
    if (!refresher_)
        return false;
    return refresher_();
}

bool dmsBodyDisplacement::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    // An object its check did not find (one deleted since the model was read) leaves the sensor without a
    // value in the run, as an invalid sensor: it measures nothing rather than what is gone, and the
    // objects that need it say so themselves.
    if (!first_ || !second_ || !firstPoint_ || !secondPoint_ || !vector_) {
        refresher_ = nullptr;
        SetComputed(0.0, false);
        return true;
    }
    // Both points are stored in their bodies' axes, so from here on Compute follows the bodies'
    // motion and no longer asks the point objects.
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    Vector3 qa, qb;
    PointPosition(firstPoint_, qa);
    PointPosition(secondPoint_, qb);
    pFirst_ = Transposed(a.R, qa - a.o);
    pSecond_ = Transposed(b.R, qb - b.o);
    refresher_ = DirectionRefresher(fixed_, vector_, eFirst_, e_, [this] { return first_; });
    return true;
}

void dmsBodyDisplacement::Compute()
{
    // Before the first fixation the design state is measured from the objects themselves.
    if (!refresher_) {
        DesignValue();
        return;
    }
    // If the refresh fails, the value is still computed with the last direction but is reported as
    // invalid.
    const bool valid = Refresh();
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    positionFirst_ = a.o + a.R * pFirst_;
    positionSecond_ = b.o + b.R * pSecond_;
    SetComputed(dot(positionSecond_ - positionFirst_, e_), valid);
}

bool dmsBodyDisplacement::FirstDerivative(double& out)
{
    // The rate needs the turning speed of e, which is known only when the first body carries it; a
    // direction that follows its vector is therefore refused.
    if (!fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    const Vector3 ra = a.R * pFirst_, rb = b.R * pSecond_;
    const Vector3 d = (b.o + rb) - (a.o + ra);
    // Product rule on d·e: the relative velocity of the two points along e, plus the distance
    // vector against the rate of e, which is a.w × e.
    out = dot(b.Velocity(rb) - a.Velocity(ra), e_) + dot(d, cross(a.w, e_));
    return true;
}

bool dmsBodyDisplacement::SecondDerivative(double& out)
{
    if (!fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    const Vector3 ra = a.R * pFirst_, rb = b.R * pSecond_;
    const Vector3 d = (b.o + rb) - (a.o + ra);
    // The second derivative of d·e has three parts: relative acceleration along e, twice the
    // relative velocity against the rate of e, and d against the second rate of e, made of the
    // angular acceleration part and the centripetal part.
    out = dot(b.Acceleration(rb) - a.Acceleration(ra), e_) +
          2.0 * dot(b.Velocity(rb) - a.Velocity(ra), cross(a.w, e_)) +
          dot(d, cross(a.e, e_) + cross(a.w, cross(a.w, e_)));
    return true;
}

dmsPassport* dmsBodyDisplacement::MeasuredBody(int index) const { return index == 0 ? first_ : second_; }

// Reads the position from the point object itself and not from the coordinates stored at fixation,
// so it also works before a run. Only the position is filled; the axes stay at their defaults.
bool dmsBodyDisplacement::MeasuredFrame(int index, SensorFrame& frame) const
{
    Vector3 q;
    if (!PointPosition(index == 0 ? firstPoint_ : secondPoint_, q))
        return false;
    frame = SensorFrame{};
    frame.position = {q.x, q.y, q.z};
    return true;
}

bool dmsBodyDisplacement::FillJacobian(double* rows)
{
    if (!rows || !Refresh())
        return false;
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    const Vector3 ra = a.R * pFirst_, rb = b.R * pSecond_;
    const Vector3 d = (b.o + rb) - (a.o + ra);
    // The first body's rotation part joins two effects: it turns e, giving e × d, and moves its
    // own point, giving -(ra × e). With ra zero, d = (2,0,0) and e = (0,1,0) it is (0,0,-2): a
    // unit turn of the first body about z lowers the distance at rate 2.
    const Vector3 part[4] = {-e_, cross(e_, d) - cross(ra, e_), e_, cross(rb, e_)};
    PutRow(rows, part);
    return true;
}

bool dmsBodyDisplacement::FillAccelerationTerm(double& out)
{
    if (!Refresh())
        return false;
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    const Vector3 ra = a.R * pFirst_, rb = b.R * pSecond_;
    const Vector3 d = (b.o + rb) - (a.o + ra);
    // What remains of the second derivative once the terms with the bodies' accelerations, which
    // the row of FillJacobian multiplies, are taken out. Both must use the same split, or the
    // equation would count a term twice or lose it. With b.w = (0,0,3) and rb = (1,0,0) the second
    // point contributes (-9,0,0) before projection on e.
    out = dot(cross(b.w, cross(b.w, rb)) - cross(a.w, cross(a.w, ra)), e_) +
          2.0 * dot(b.Velocity(rb) - a.Velocity(ra), cross(a.w, e_)) + dot(d, cross(a.w, cross(a.w, e_)));
    return true;
}

DependencySets dmsBodyDisplacement::CollectDependencies() { return BodiesAndVector(first_, second_, fixed_, vector_); }

// ---- dmsTransVelocity ----

namespace {

// The velocity of the second body's point relative to the first body's frame (w) and its rate (w').
void RelativeMotion(const KinematicSensor::Motion& a, const KinematicSensor::Motion& b, const Vector3& r, Vector3& w,
                    Vector3& wRate)
{
    // The velocity of the second body's point minus that of the first body's material at the same
    // place. With both bodies' velocities zero, a.w = (0,0,1), the second body not turning and its
    // origin 2 along x from the first, the result at r = 0 is (0,-2,0).
    w = (b.v - a.v) + cross(b.w - a.w, r) + cross(a.w, a.o - b.o);
    // The term-by-term time derivative of w in global axes; the last cross product appears because
    // r itself turns with the second body.
    wRate = (b.a - a.a) + cross(a.e, a.o - b.o) + cross(a.w, a.v - b.v) + cross(b.e - a.e, r) +
            cross(b.w - a.w, cross(b.w, r));
}

// The equation row of the second body's point (at r from its origin) along e relative to the first body.
void PointRow(const KinematicSensor::Motion& a, const KinematicSensor::Motion& b, const Vector3& r, const Vector3& e,
              double* rows)
{
    // The arm of the first body reaches from its origin to the measured point and not to a point
    // of its own, since the velocity is taken against the first body's moving frame.
    const Vector3 part[4] = {-e, cross(e, b.o + r - a.o), e, cross(r, e)};
    PutRow(rows, part);
}

// The rate of that point's relative velocity along e without the bodies' accelerations, then e turning at the
// angular velocity `turn`.
double PointAccelerationTerm(const KinematicSensor::Motion& a, const KinematicSensor::Motion& b, const Vector3& r,
                             const Vector3& e, const Vector3& turn)
{
    Vector3 w, wRate;
    RelativeMotion(a, b, r, w, wRate);
    // Repeats the terms of wRate that hold velocities only; the terms with a.a, b.a, a.e and b.e
    // belong to the row built by PointRow. A change in RelativeMotion has to be carried over here
    // as well.
    return dot(e, cross(a.w, a.v - b.v) + cross(b.w - a.w, cross(b.w, r))) + dot(w, cross(turn, e));
}

}  // namespace

void KinematicSensor::ReadRelativePoint(RelativePoint& m) const
{
    m.pair = BodyPairParams(4);
    m.point = PointParam(3);
}

// Needs ReadRelativePoint to have run. The refresher refers to fields of m, so m must not be moved
// or copied elsewhere while the refresher is in use.
bool KinematicSensor::FixRelativePoint(RelativePoint& m, std::function<dmsBody*()> carrier)
{
    if (!m.pair.Resolved() || !m.point)
        return false;
    m.p = LocalPoint(m.pair.second, m.point);
    m.refresher = DirectionRefresher(m.pair.fixed, m.pair.vector, m.eCarrier, m.e, std::move(carrier));
    return true;
}

void KinematicSensor::RelativePoint::RelativeVelocity(Vector3& w, Vector3& wRate) const
{
    const Motion b = MotionOf(pair.second);
    RelativeMotion(MotionOf(pair.first), b, b.R * p, w, wRate);
}

bool KinematicSensor::RelativePoint::FillJacobian(double* rows) const
{
    // The row is given only for a locked direction, and the refresh must come before e is used,
    // since the bodies may have moved since the last call.
    if (!rows || !pair.fixed || !Refresh())
        return false;
    const Motion b = MotionOf(pair.second);
    PointRow(MotionOf(pair.first), b, b.R * p, e, rows);
    return true;
}

// Index 0 is the first body's whole frame, taken at its assembly or its current placement as
// asked; another index gives the measured point, with a position only.
bool KinematicSensor::RelativePoint::Frame(int index, bool assembly, SensorFrame& frame) const
{
    frame = SensorFrame{};
    if (index != 0)
        return PointFrame(point, frame);
    if (!pair.first)
        return false;
    PutFrame(assembly ? pair.first->AssemblyPlacement() : pair.first->globalFrame(), frame);
    return true;
}

dmsTransVelocity::dmsTransVelocity() : KinematicSensor(kMethodCode, 6, 1, -1) {}

bool dmsTransVelocity::Verify()
{
    ReadRelativePoint(m_);
    int flag = 0;
    // A missing flag leaves the first body as the choice; only a flag that is given and differs
    // from flagFIRST_BODY sets fixOnSecond_.
    fixOnSecond_ = FlagGiven(5, flag) && flag != dmsFlag::flagFIRST_BODY;
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return true;
}

void dmsTransVelocity::RecomputeUpdateLevel() { SetChannel(m_.pair.Level(3)); }

bool dmsTransVelocity::Fixation()
{
    // The carrier is passed as a function and not as a pointer, so each refresh asks for the
    // current one.
    if (!FixRelativePoint(m_, [this] { return Carrier(); }))
        return false;
    return dmsSensor::Fixation();
}

void dmsTransVelocity::Compute()
{
    if (!m_.refresher) {
        SetValid(false);
        return;
    }
    const bool valid = m_.Refresh();
    Vector3 w, wRate;
    m_.RelativeVelocity(w, wRate);
    SetComputed(dot(m_.e, w), valid);
}

bool dmsTransVelocity::FirstDerivative(double& out)
{
    if (!m_.pair.fixed || !m_.refresher)
        return false;
    const Motion c = MotionOf(Carrier());
    // The direction is rebuilt here from the carrier's present axes, so the rate does not depend
    // on an earlier Compute having refreshed m_.e.
    const Vector3 e = c.R * m_.eCarrier;
    Vector3 w, wRate;
    m_.RelativeVelocity(w, wRate);
    out = dot(e, wRate) + dot(w, cross(c.w, e));
    return true;
}

bool dmsTransVelocity::FillJacobian(double* rows) { return m_.FillJacobian(rows); }

bool dmsTransVelocity::FillAccelerationTerm(double& out)
{
    if (!m_.pair.fixed || !m_.Refresh())
        return false;
    const Motion b = MotionOf(m_.pair.second);
    // The direction turns at the carrier's angular velocity, while the relative velocity stays
    // measured against the first body; the two differ when the second body carries the direction.
    out = PointAccelerationTerm(MotionOf(m_.pair.first), b, b.R * m_.p, m_.e, MotionOf(Carrier()).w);
    return true;
}

bool dmsTransVelocity::MeasuredFrame(int index, SensorFrame& frame) const { return m_.Frame(index, false, frame); }

DependencySets dmsTransVelocity::CollectDependencies()
{
    return BodiesAndVector(m_.pair.first, m_.pair.second, m_.pair.fixed, m_.pair.vector);
}

// ---- dmsTransAcceleration ----

dmsTransAcceleration::dmsTransAcceleration() : AveragedKinematicSensor(kMethodCode, 6, 1, -2) {}

bool dmsTransAcceleration::Verify()
{
    ReadRelativePoint(m_);
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return AveragingSetUp(5);
}

void dmsTransAcceleration::RecomputeUpdateLevel() { SetChannel(m_.pair.Level(4)); }

bool dmsTransAcceleration::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    ResetAveraging();
    return FixRelativePoint(m_, [this] { return m_.pair.first; });
}

bool dmsTransAcceleration::InstantValue(double& out, bool& valid)
{
    if (!m_.refresher)
        return false;
    valid = m_.Refresh();
    Vector3 w, wRate;
    m_.RelativeVelocity(w, wRate);
    // The time derivative of the relative velocity along e, with e turning with the first body,
    // which is the carrier given at fixation.
    out = dot(m_.e, wRate) + dot(w, cross(MotionOf(m_.pair.first).w, m_.e));
    return true;
}

// Accelerations enter the measured value with the same factors as velocities enter the relative
// velocity, so the velocity row serves here. Row times accelerations plus FillAccelerationTerm
// gives InstantValue for a locked direction.
bool dmsTransAcceleration::FillJacobian(double* rows) { return m_.FillJacobian(rows); }

bool dmsTransAcceleration::FillAccelerationTerm(double& out)
{
    if (!m_.pair.fixed || !m_.Refresh())
        return false;
    const Motion a = MotionOf(m_.pair.first), b = MotionOf(m_.pair.second);
    out = PointAccelerationTerm(a, b, b.R * m_.p, m_.e, a.w);
    return true;
}

bool dmsTransAcceleration::MeasuredFrame(int index, SensorFrame& frame) const { return m_.Frame(index, true, frame); }

DependencySets dmsTransAcceleration::CollectDependencies()
{
    return CarrierOrVector(m_.pair.first, m_.pair.fixed, m_.pair.vector);
}

// ---- dmsDisplacement ----

dmsDisplacement::dmsDisplacement() : KinematicSensor(kMethodCode, 3, 1, 0) {}

bool dmsDisplacement::Verify()
{
    ComputeUpdateLevel();
    Compute();
    MarkCurrent();
    return true;
}

void dmsDisplacement::Compute()
{
    BasePoint* p1 = PointParam(0);
    BasePoint* p2 = PointParam(1);
    dmsVector* vector = VectorParam(2);
    if (!p1 || !p2 || !vector) {
        SetComputed(0.0, false);
        return;
    }
    Vector3 q1, q2;
    bool valid = PointPosition(p1, q1);
    // The call stands before the && so that each object is brought up to date even when an earlier
    // one has failed; the other way round, a stale first point would leave q2 unset.
    valid = PointPosition(p2, q2) && valid;
    valid = vector->BringUpToDate() && valid;
    SetComputed(dot(q2 - q1, vector->direction), valid);
}

DependencySets dmsDisplacement::CollectDependencies()
{
    DependencySets sets;
    for (int i = 0; i < 3; ++i)
        sets.AddGeomDependenciesOf(GetParam(i));
    return sets;
}

// ---- dmsComponentVelocity, dmsComponentAcceleration, dmsAbsVelocity, dmsAbsAcceleration ----

PointMotionSensor::PointMotionSensor(int methodCode, int parameterCount, bool acceleration)
    : AveragedKinematicSensor(methodCode, parameterCount, 1, acceleration ? -2 : -1), acceleration_(acceleration)
{
}

// Must succeed before PointMotion is used: it finds the body that carries the point and stores the
// point in that body's axes, so the motion follows from the body alone.
bool PointMotionSensor::FixPoint()
{
    BasePoint* point = PointParam(0);
    body_ = BodyOfPoint(point);
    if (!body_)
        return PointNotOnBody();
    p_ = LocalPoint(body_, point);
    return true;
}

Vector3 PointMotionSensor::PointMotion() const
{
    const Motion k = MotionOf(body_);
    const Vector3 r = k.R * p_;
    return acceleration_ ? k.Acceleration(r) : k.Velocity(r);
}

DependencySets PointMotionSensor::CollectDependencies()
{
    DependencySets sets;
    if (!acceleration_)
        DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(body_));
    return sets;
}

dmsComponentMotion::dmsComponentMotion(int methodCode, int parameterCount, bool acceleration)
    : PointMotionSensor(methodCode, parameterCount, acceleration)
{
}

bool dmsComponentMotion::Verify()
{
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return true;
}

void dmsComponentMotion::RecomputeUpdateLevel()
{
    // The vector and the point are both included, because this sensor has no locked direction: an
    // acceleration starts at 4, and a point at level 5 raises it to 5.
    SetChannel(LevelWith(LevelWith(acceleration_ ? 4 : 3, VectorParam(1)), PointParam(0)));
}

bool dmsComponentMotion::Fixation()
{
    if (acceleration_ && !dmsSensor::Fixation())
        return false;
    if (!FixPoint())
        return false;
    if (acceleration_) {
        RecomputeUpdateLevel();
        return AveragingSetUp(2);
    }
    return dmsSensor::Fixation();
}

bool dmsComponentMotion::InstantValue(double& out, bool& valid)
{
    dmsVector* vector = VectorParam(1);
    if (!body_ || !vector)
        return false;
    valid = vector->BringUpToDate();
    // The two kinds treat a stale vector differently: an acceleration gives no value, which also
    // stops its state derivative, while a velocity is still computed and marked invalid.
    if (acceleration_ && !valid)
        return false;
    out = dot(PointMotion(), vector->direction);
    return true;
}

dmsAbsMotion::dmsAbsMotion(int methodCode, int parameterCount, bool acceleration)
    : PointMotionSensor(methodCode, parameterCount, acceleration)
{
    SetChannel(acceleration ? 4 : 3);
}

bool dmsAbsMotion::Fixation()
{
    if (acceleration_ && !dmsSensor::Fixation())
        return false;
    if (!FixPoint())
        return false;
    if (acceleration_)
        return AveragingSetUp(1);
    return dmsSensor::Fixation();
}

bool dmsAbsMotion::InstantValue(double& out, bool& valid)
{
    if (!body_)
        return false;
    const double s = length(PointMotion());
    // Tiny magnitudes are shown as exact zero: 5e-9 becomes 0, while 2e-8 is kept as it is.
    out = s <= kZero ? 0.0 : s;
    valid = true;
    return true;
}

// ---- dmsRotVelocity ----

dmsRotVelocity::dmsRotVelocity() : KinematicSensor(kMethodCode, 4, 0, -1) { SetAngularUnit(-1); }

bool dmsRotVelocity::Verify()
{
    pair_ = BodyPairParams(3);
    RecomputeUpdateLevel();
    // The vector's start point is copied once, only to place the sensor in MeasuredFrame, and does
    // not follow later motion.
    if (pair_.vector)
        origin_ = pair_.vector->startPoint;
    SetComputed(0.0, false);
    return true;
}

void dmsRotVelocity::RecomputeUpdateLevel() { SetChannel(pair_.Level(3)); }

bool dmsRotVelocity::Fixation()
{
    if (!pair_.Resolved())
        return false;
    refresher_ = DirectionRefresher(pair_.fixed, pair_.vector, eFirst_, e_, [this] { return pair_.first; });
    return dmsSensor::Fixation();
}

void dmsRotVelocity::Compute()
{
    if (!refresher_) {
        SetValid(false);
        return;
    }
    const bool valid = Refresh();
    SetComputed(dot(MotionOf(pair_.second).w - MotionOf(pair_.first).w, e_), valid);
}

bool dmsRotVelocity::FirstDerivative(double& out)
{
    if (!pair_.fixed || !Refresh())
        return false;
    const Motion a = MotionOf(pair_.first), b = MotionOf(pair_.second);
    // The relative angular acceleration along e, plus the relative angular velocity against the
    // rate of e as the first body turns it.
    out = dot(b.e - a.e, e_) + dot(b.w - a.w, cross(a.w, e_));
    return true;
}

bool dmsRotVelocity::MeasuredFrame(int /*index*/, SensorFrame& frame) const
{
    frame = SensorFrame{};
    frame.position = {origin_.x, origin_.y, origin_.z};
    return true;
}

bool dmsRotVelocity::FillJacobian(double* rows)
{
    if (!rows || !Refresh())
        return false;
    AngularRow(rows, e_);
    return true;
}

bool dmsRotVelocity::FillAccelerationTerm(double& out)
{
    if (!Refresh())
        return false;
    // The velocity part of FirstDerivative in short form: a.w · (a.w × e) is zero, so only the
    // second body's angular velocity remains. With a.w = (0,0,1), e = (1,0,0) and b.w = (0,2,0)
    // the term is 2.
    out = dot(cross(MotionOf(pair_.first).w, e_), MotionOf(pair_.second).w);
    return true;
}

DependencySets dmsRotVelocity::CollectDependencies()
{
    return BodiesAndVector(pair_.first, pair_.second, pair_.fixed, pair_.vector);
}

// ---- dmsRotAcceleration ----

dmsRotAcceleration::dmsRotAcceleration() : AveragedKinematicSensor(kMethodCode, 5, 0, -2) { SetAngularUnit(-2); }

bool dmsRotAcceleration::Verify()
{
    pair_ = BodyPairParams(3);
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return AveragingSetUp(4);
}

void dmsRotAcceleration::RecomputeUpdateLevel() { SetChannel(pair_.Level(4)); }

bool dmsRotAcceleration::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    ResetAveraging();
    if (!pair_.Resolved())
        return false;
    // Only a locked direction has to be stored; one that follows its vector is read afresh in
    // InstantValue.
    if (pair_.fixed) {
        pair_.vector->BringUpToDate();
        eFirst_ = Transposed(MotionOf(pair_.first).R, pair_.vector->direction);
    }
    // Set only after the pair has been found and a locked direction stored; InstantValue and the
    // equation calls rely on it before they use the bodies or eFirst_.
    fixedOnce_ = true;
    return true;
}

bool dmsRotAcceleration::InstantValue(double& out, bool& valid)
{
    if (!fixedOnce_)
        return false;
    Vector3 e;
    valid = true;
    if (pair_.fixed) {
        e = pair_.first->globalFrame().axes * eFirst_;
    } else {
        valid = pair_.vector->BringUpToDate();
        e = pair_.vector->direction;
    }
    // Only the angular accelerations are projected on e; the turning of e adds nothing to this
    // value.
    out = dot(MotionOf(pair_.second).e - MotionOf(pair_.first).e, e);
    return true;
}

bool dmsRotAcceleration::FillJacobian(double* rows)
{
    if (!rows || !pair_.fixed || !fixedOnce_)
        return false;
    AngularRow(rows, pair_.first->globalFrame().axes * eFirst_);
    return true;
}

bool dmsRotAcceleration::FillAccelerationTerm(double& out)
{
    if (!pair_.fixed || !fixedOnce_)
        return false;
    // The value is linear in the two angular accelerations with no velocity part, so the row alone
    // describes it and the remainder is zero.
    out = 0;
    return true;
}

DependencySets dmsRotAcceleration::CollectDependencies()
{
    return CarrierOrVector(pair_.first, pair_.fixed, pair_.vector);
}

// ---- makers (the descriptors are in SensorRegistry.cpp) ----

void RegisterKinematicSensors()
{
    // Each maker is registered under the code its own class declares, so a class added to this
    // family needs its own entry here.
    RegisterSensorKind(dmsBodyDisplacement::kMethodCode, &MakeSensor<dmsBodyDisplacement>);
    RegisterSensorKind(dmsTransVelocity::kMethodCode, &MakeSensor<dmsTransVelocity>);
    RegisterSensorKind(dmsTransAcceleration::kMethodCode, &MakeSensor<dmsTransAcceleration>);
    RegisterSensorKind(dmsDisplacement::kMethodCode, &MakeSensor<dmsDisplacement>);
    RegisterSensorKind(dmsComponentVelocity::kMethodCode, &MakeSensor<dmsComponentVelocity>);
    RegisterSensorKind(dmsComponentAcceleration::kMethodCode, &MakeSensor<dmsComponentAcceleration>);
    RegisterSensorKind(dmsAbsVelocity::kMethodCode, &MakeSensor<dmsAbsVelocity>);
    RegisterSensorKind(dmsAbsAcceleration::kMethodCode, &MakeSensor<dmsAbsAcceleration>);
    RegisterSensorKind(dmsRotVelocity::kMethodCode, &MakeSensor<dmsRotVelocity>);
    RegisterSensorKind(dmsRotAcceleration::kMethodCode, &MakeSensor<dmsRotAcceleration>);
}
