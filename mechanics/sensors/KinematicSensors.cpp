#include "mechanics/sensors/KinematicSensors.h"

#include <algorithm>
#include <memory>

#include "base/MessageLog.h"
#include "geometry/construction/Point.h"
#include "geometry/construction/Vector.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr double kZero = 1e-8;

Vector3 Transposed(const Matrix3& R, const Vector3& x) { return R.transposed() * x; }

// What brings the measuring direction e up to date. With the direction locked, the vector's direction at fixation
// kept in the carrier body's axes (eCarrier) and turned with that body; otherwise the vector's current direction.
// The carrier and the vector are read each time it runs.
template <class CarrierOf>
std::function<bool()> DirectionRefresher(bool locked, dmsVector* const& vector, Vector3& eCarrier, Vector3& e,
                                         CarrierOf carrier)
{
    if (locked) {
        vector->BringUpToDate();
        eCarrier = Transposed(KinematicSensor::MotionOf(carrier()).R, vector->direction);
        return [carrier, &eCarrier, &e] {
            e = carrier()->globalFrame().axes * eCarrier;
            return true;
        };
    }
    return [&vector, &e] {
        if (!vector->BringUpToDate())
            return false;
        e = vector->direction;
        return true;
    };
}

// Twelve doubles of an equation row from its four parts (the two bodies' translation and rotation).
void PutRow(double* rows, const Vector3 (&part)[4])
{
    for (int k = 0; k < 4; ++k) {
        rows[3 * k] = part[k].x;
        rows[3 * k + 1] = part[k].y;
        rows[3 * k + 2] = part[k].z;
    }
}

// Both bodies, and the vector's geometry when the direction follows it.
DependencySets BodiesAndVector(dmsBody* first, dmsBody* second, bool locked, dmsVector* vector)
{
    DependencySets sets;
    DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(first));
    DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(second));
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

dmsBody* KinematicSensor::BodyParam(int index) const
{
    dmsPassport* p = GetParam(index);
    return p ? dynamic_cast<dmsBody*>(p->GetResolvedTarget()) : nullptr;
}

BasePoint* KinematicSensor::PointParam(int index) const
{
    dmsPassport* p = GetParam(index);
    return p ? dynamic_cast<BasePoint*>(p->GetResolvedTarget()) : nullptr;
}

dmsVector* KinematicSensor::VectorParam(int index) const
{
    dmsPassport* p = GetParam(index);
    return p ? dynamic_cast<dmsVector*>(p->GetResolvedTarget()) : nullptr;
}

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
    return !FlagGiven(index, flag) || flag == dmsFlag::flagLOCK_VECTOR;
}

bool KinematicSensor::PointPosition(BasePoint* point, Vector3& out)
{
    if (!point)
        return false;
    const bool current = point->BringUpToDate();
    point->GetPosition(out);
    return current;
}

dmsBody* KinematicSensor::BodyOfPoint(BasePoint* point)
{
    return point ? dynamic_cast<dmsBody*>(point->body) : nullptr;
}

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

bool AveragedKinematicSensor::ComputeDerivative(double* derivatives)
{
    double value = 0.0;
    bool valid = false;
    if (!InstantValue(value, valid))
        return false;
    derivatives[stateOffset] = value;
    return true;
}

void AveragedKinematicSensor::ReleaseFixation()
{
    ResetAveraging();
    KinematicSensor::ReleaseFixation();
}

int KinematicSensor::LevelWith(int base, const dmsPassport* object)
{
    return object ? std::max(base, object->UpdateLevel()) : base;
}

// ---- dmsBodyDisplacement ----

dmsBodyDisplacement::dmsBodyDisplacement() : KinematicSensor(kMethodCode, 6, 1, 0) {}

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
    if (!first_ || !second_ || !firstPoint_ || !secondPoint_ || !vector_)
        return false;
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
    const bool valid = Refresh();
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    positionFirst_ = a.o + a.R * pFirst_;
    positionSecond_ = b.o + b.R * pSecond_;
    SetComputed(dot(positionSecond_ - positionFirst_, e_), valid);
}

bool dmsBodyDisplacement::FirstDerivative(double& out)
{
    if (!fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_);
    const Motion b = MotionOf(second_);
    const Vector3 ra = a.R * pFirst_, rb = b.R * pSecond_;
    const Vector3 d = (b.o + rb) - (a.o + ra);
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
    out = dot(b.Acceleration(rb) - a.Acceleration(ra), e_) +
          2.0 * dot(b.Velocity(rb) - a.Velocity(ra), cross(a.w, e_)) +
          dot(d, cross(a.e, e_) + cross(a.w, cross(a.w, e_)));
    return true;
}

dmsPassport* dmsBodyDisplacement::MeasuredBody(int index) const { return index == 0 ? first_ : second_; }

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
    w = (b.v - a.v) + cross(b.w - a.w, r) + cross(a.w, a.o - b.o);
    wRate = (b.a - a.a) + cross(a.e, a.o - b.o) + cross(a.w, a.v - b.v) + cross(b.e - a.e, r) +
            cross(b.w - a.w, cross(b.w, r));
}

// The equation row of the second body's point (at r from its origin) along e relative to the first body.
void PointRow(const KinematicSensor::Motion& a, const KinematicSensor::Motion& b, const Vector3& r, const Vector3& e,
              double* rows)
{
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
    return dot(e, cross(a.w, a.v - b.v) + cross(b.w - a.w, cross(b.w, r))) + dot(w, cross(turn, e));
}

}  // namespace

dmsTransVelocity::dmsTransVelocity() : KinematicSensor(kMethodCode, 6, 1, -1) {}

bool dmsTransVelocity::Verify()
{
    first_ = BodyParam(0);
    vector_ = VectorParam(1);
    second_ = BodyParam(2);
    point_ = PointParam(3);
    fixed_ = LockFlag(4);
    int flag = 0;
    fixOnSecond_ = FlagGiven(5, flag) && flag != dmsFlag::flagFIRST_BODY;
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return true;
}

void dmsTransVelocity::RecomputeUpdateLevel() { SetChannel(fixed_ ? 3 : LevelWith(3, vector_)); }

bool dmsTransVelocity::Refresh() { return refresher_ && refresher_(); }

bool dmsTransVelocity::Fixation()
{
    if (!first_ || !second_ || !point_ || !vector_)
        return false;
    const Motion b = MotionOf(second_);
    Vector3 q;
    PointPosition(point_, q);
    p_ = Transposed(b.R, q - b.o);
    refresher_ = DirectionRefresher(fixed_, vector_, eCarrier_, e_, [this] { return Carrier(); });
    return dmsSensor::Fixation();
}

void dmsTransVelocity::Compute()
{
    if (!refresher_) {
        SetValid(false);
        return;
    }
    const bool valid = Refresh();
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    Vector3 w, wRate;
    RelativeMotion(a, b, b.R * p_, w, wRate);
    SetComputed(dot(e_, w), valid);
}

bool dmsTransVelocity::FirstDerivative(double& out)
{
    if (!fixed_ || !refresher_)
        return false;
    const Motion a = MotionOf(first_), b = MotionOf(second_), c = MotionOf(Carrier());
    const Vector3 e = c.R * eCarrier_;
    Vector3 w, wRate;
    RelativeMotion(a, b, b.R * p_, w, wRate);
    out = dot(e, wRate) + dot(w, cross(c.w, e));
    return true;
}

bool dmsTransVelocity::FillJacobian(double* rows)
{
    if (!rows || !fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    PointRow(a, b, b.R * p_, e_, rows);
    return true;
}

bool dmsTransVelocity::FillAccelerationTerm(double& out)
{
    if (!fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    out = PointAccelerationTerm(a, b, b.R * p_, e_, MotionOf(Carrier()).w);
    return true;
}

dmsPassport* dmsTransVelocity::MeasuredBody(int index) const { return index == 0 ? first_ : second_; }

bool dmsTransVelocity::MeasuredFrame(int index, SensorFrame& frame) const
{
    frame = SensorFrame{};
    if (index == 0) {
        if (!first_)
            return false;
        const CoordinateFrame& f = first_->globalFrame();
        frame.position = {f.origin.x, f.origin.y, f.origin.z};
        std::copy(std::begin(f.axes.m), std::end(f.axes.m), frame.axes.begin());
        return true;
    }
    Vector3 q;
    if (!PointPosition(point_, q))
        return false;
    frame.position = {q.x, q.y, q.z};
    return true;
}

DependencySets dmsTransVelocity::CollectDependencies() { return BodiesAndVector(first_, second_, fixed_, vector_); }

// ---- dmsTransAcceleration ----

dmsTransAcceleration::dmsTransAcceleration() : AveragedKinematicSensor(kMethodCode, 6, 1, -2) {}

bool dmsTransAcceleration::Verify()
{
    first_ = BodyParam(0);
    vector_ = VectorParam(1);
    second_ = BodyParam(2);
    point_ = PointParam(3);
    fixed_ = LockFlag(4);
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return AveragingSetUp(5);
}

void dmsTransAcceleration::RecomputeUpdateLevel() { SetChannel(fixed_ ? 4 : LevelWith(4, vector_)); }

bool dmsTransAcceleration::Refresh() { return refresher_ && refresher_(); }

bool dmsTransAcceleration::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    ResetAveraging();
    if (!first_ || !second_ || !point_ || !vector_)
        return false;
    const Motion b = MotionOf(second_);
    Vector3 q;
    PointPosition(point_, q);
    p_ = Transposed(b.R, q - b.o);
    refresher_ = DirectionRefresher(fixed_, vector_, eFirst_, e_, [this] { return first_; });
    return true;
}

bool dmsTransAcceleration::InstantValue(double& out, bool& valid)
{
    if (!refresher_)
        return false;
    valid = Refresh();
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    Vector3 w, wRate;
    RelativeMotion(a, b, b.R * p_, w, wRate);
    out = dot(e_, wRate) + dot(w, cross(a.w, e_));
    return true;
}

bool dmsTransAcceleration::FillJacobian(double* rows)
{
    if (!rows || !fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    PointRow(a, b, b.R * p_, e_, rows);
    return true;
}

bool dmsTransAcceleration::FillAccelerationTerm(double& out)
{
    if (!fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    out = PointAccelerationTerm(a, b, b.R * p_, e_, a.w);
    return true;
}

dmsPassport* dmsTransAcceleration::MeasuredBody(int index) const { return index == 0 ? first_ : second_; }

bool dmsTransAcceleration::MeasuredFrame(int index, SensorFrame& frame) const
{
    frame = SensorFrame{};
    if (index == 0) {
        if (!first_)
            return false;
        const CoordinateFrame f = first_->AssemblyPlacement();
        frame.position = {f.origin.x, f.origin.y, f.origin.z};
        std::copy(std::begin(f.axes.m), std::end(f.axes.m), frame.axes.begin());
        return true;
    }
    Vector3 q;
    if (!PointPosition(point_, q))
        return false;
    frame.position = {q.x, q.y, q.z};
    return true;
}

DependencySets dmsTransAcceleration::CollectDependencies() { return CarrierOrVector(first_, fixed_, vector_); }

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

// ---- dmsComponentVelocity, dmsComponentAcceleration ----

dmsComponentMotion::dmsComponentMotion(int methodCode, int parameterCount, bool acceleration)
    : AveragedKinematicSensor(methodCode, parameterCount, 1, acceleration ? -2 : -1), acceleration_(acceleration)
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
    SetChannel(LevelWith(LevelWith(acceleration_ ? 4 : 3, VectorParam(1)), PointParam(0)));
}

bool dmsComponentMotion::Fixation()
{
    if (acceleration_ && !dmsSensor::Fixation())
        return false;
    BasePoint* point = PointParam(0);
    body_ = BodyOfPoint(point);
    if (!body_)
        return PointNotOnBody();
    Vector3 q;
    PointPosition(point, q);
    const Motion k = MotionOf(body_);
    p_ = Transposed(k.R, q - k.o);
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
    if (acceleration_ && !valid)
        return false;
    const Motion k = MotionOf(body_);
    const Vector3 r = k.R * p_;
    out = dot(acceleration_ ? k.Acceleration(r) : k.Velocity(r), vector->direction);
    return true;
}

DependencySets dmsComponentMotion::CollectDependencies()
{
    DependencySets sets;
    if (!acceleration_)
        DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(body_));
    return sets;
}

// ---- dmsAbsVelocity, dmsAbsAcceleration ----

dmsAbsMotion::dmsAbsMotion(int methodCode, int parameterCount, bool acceleration)
    : AveragedKinematicSensor(methodCode, parameterCount, 1, acceleration ? -2 : -1), acceleration_(acceleration)
{
    SetChannel(acceleration ? 4 : 3);
}

bool dmsAbsMotion::Fixation()
{
    if (acceleration_ && !dmsSensor::Fixation())
        return false;
    BasePoint* point = PointParam(0);
    body_ = BodyOfPoint(point);
    if (!body_)
        return PointNotOnBody();
    Vector3 q;
    PointPosition(point, q);
    const Motion k = MotionOf(body_);
    p_ = Transposed(k.R, q - k.o);
    if (acceleration_)
        return AveragingSetUp(1);
    return dmsSensor::Fixation();
}

bool dmsAbsMotion::InstantValue(double& out, bool& valid)
{
    if (!body_)
        return false;
    const Motion k = MotionOf(body_);
    const Vector3 r = k.R * p_;
    const double s = length(acceleration_ ? k.Acceleration(r) : k.Velocity(r));
    out = s <= kZero ? 0.0 : s;
    valid = true;
    return true;
}

DependencySets dmsAbsMotion::CollectDependencies()
{
    DependencySets sets;
    if (!acceleration_)
        DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(body_));
    return sets;
}

// ---- dmsRotVelocity ----

dmsRotVelocity::dmsRotVelocity() : KinematicSensor(kMethodCode, 4, 0, -1)
{
    Unit unit;
    unit.exponents[kAngle] = 1;
    unit.exponents[kTime] = -1;
    SetVariableUnit(unit);
}

bool dmsRotVelocity::Verify()
{
    first_ = BodyParam(0);
    vector_ = VectorParam(1);
    second_ = BodyParam(2);
    fixed_ = LockFlag(3);
    RecomputeUpdateLevel();
    if (vector_)
        origin_ = vector_->startPoint;
    SetComputed(0.0, false);
    return true;
}

void dmsRotVelocity::RecomputeUpdateLevel() { SetChannel(fixed_ ? 3 : LevelWith(3, vector_)); }

bool dmsRotVelocity::Fixation()
{
    if (!first_ || !second_ || !vector_)
        return false;
    refresher_ = DirectionRefresher(fixed_, vector_, eFirst_, e_, [this] { return first_; });
    return dmsSensor::Fixation();
}

void dmsRotVelocity::Compute()
{
    if (!refresher_) {
        SetValid(false);
        return;
    }
    const bool valid = Refresh();
    SetComputed(dot(MotionOf(second_).w - MotionOf(first_).w, e_), valid);
}

bool dmsRotVelocity::FirstDerivative(double& out)
{
    if (!fixed_ || !Refresh())
        return false;
    const Motion a = MotionOf(first_), b = MotionOf(second_);
    out = dot(b.e - a.e, e_) + dot(b.w - a.w, cross(a.w, e_));
    return true;
}

dmsPassport* dmsRotVelocity::MeasuredBody(int index) const { return index == 0 ? first_ : second_; }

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
    const Vector3 part[4] = {Vector3{}, -e_, Vector3{}, e_};
    PutRow(rows, part);
    return true;
}

bool dmsRotVelocity::FillAccelerationTerm(double& out)
{
    if (!Refresh())
        return false;
    out = dot(cross(MotionOf(first_).w, e_), MotionOf(second_).w);
    return true;
}

DependencySets dmsRotVelocity::CollectDependencies() { return BodiesAndVector(first_, second_, fixed_, vector_); }

// ---- dmsRotAcceleration ----

dmsRotAcceleration::dmsRotAcceleration() : AveragedKinematicSensor(kMethodCode, 5, 0, -2)
{
    Unit unit;
    unit.exponents[kAngle] = 1;
    unit.exponents[kTime] = -2;
    SetVariableUnit(unit);
}

bool dmsRotAcceleration::Verify()
{
    first_ = BodyParam(0);
    vector_ = VectorParam(1);
    second_ = BodyParam(2);
    fixed_ = LockFlag(3);
    RecomputeUpdateLevel();
    SetComputed(0.0, false);
    return AveragingSetUp(4);
}

void dmsRotAcceleration::RecomputeUpdateLevel() { SetChannel(fixed_ ? 4 : LevelWith(4, vector_)); }

bool dmsRotAcceleration::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    ResetAveraging();
    if (!first_ || !second_ || !vector_)
        return false;
    if (fixed_) {
        vector_->BringUpToDate();
        eFirst_ = Transposed(MotionOf(first_).R, vector_->direction);
    }
    fixedOnce_ = true;
    return true;
}

bool dmsRotAcceleration::InstantValue(double& out, bool& valid)
{
    if (!fixedOnce_)
        return false;
    Vector3 e;
    valid = true;
    if (fixed_) {
        e = first_->globalFrame().axes * eFirst_;
    } else {
        valid = vector_->BringUpToDate();
        e = vector_->direction;
    }
    out = dot(MotionOf(second_).e - MotionOf(first_).e, e);
    return true;
}

bool dmsRotAcceleration::FillJacobian(double* rows)
{
    if (!rows || !fixed_ || !fixedOnce_)
        return false;
    const Vector3 e = first_->globalFrame().axes * eFirst_;
    const Vector3 part[4] = {Vector3{}, -e, Vector3{}, e};
    PutRow(rows, part);
    return true;
}

bool dmsRotAcceleration::FillAccelerationTerm(double& out)
{
    if (!fixed_ || !fixedOnce_)
        return false;
    out = 0;
    return true;
}

dmsPassport* dmsRotAcceleration::MeasuredBody(int index) const { return index == 0 ? first_ : second_; }

DependencySets dmsRotAcceleration::CollectDependencies() { return CarrierOrVector(first_, fixed_, vector_); }

// ---- makers (the descriptors are in SensorRegistry.cpp) ----

namespace {

template <class T>
dmsPassport* Make(int /*method*/)
{
    return new T();
}

}  // namespace

void RegisterKinematicSensors()
{
    RegisterSensorKind(dmsBodyDisplacement::kMethodCode, &Make<dmsBodyDisplacement>);
    RegisterSensorKind(dmsTransVelocity::kMethodCode, &Make<dmsTransVelocity>);
    RegisterSensorKind(dmsTransAcceleration::kMethodCode, &Make<dmsTransAcceleration>);
    RegisterSensorKind(dmsDisplacement::kMethodCode, &Make<dmsDisplacement>);
    RegisterSensorKind(dmsComponentVelocity::kMethodCode, &Make<dmsComponentVelocity>);
    RegisterSensorKind(dmsComponentAcceleration::kMethodCode, &Make<dmsComponentAcceleration>);
    RegisterSensorKind(dmsAbsVelocity::kMethodCode, &Make<dmsAbsVelocity>);
    RegisterSensorKind(dmsAbsAcceleration::kMethodCode, &Make<dmsAbsAcceleration>);
    RegisterSensorKind(dmsRotVelocity::kMethodCode, &Make<dmsRotVelocity>);
    RegisterSensorKind(dmsRotAcceleration::kMethodCode, &Make<dmsRotAcceleration>);
}
