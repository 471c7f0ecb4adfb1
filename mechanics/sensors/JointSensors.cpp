#include "mechanics/sensors/JointSensors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/Matrix3Rows.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/sensors/KinematicSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"

namespace {

using Motion = KinematicSensor::Motion;

Vector3 Column(const Matrix3& m, int k)
{
    if (k < 0 || k > 2)
        return {};
    return {m.element(0, k), m.element(1, k), m.element(2, k)};
}

double Component(const Vector3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : (k == 2 ? v.z : 0.0)); }

void AxesOf(const Matrix3& m, SensorFrame& frame) { std::copy(std::begin(m.m), std::end(m.m), frame.axes.begin()); }

// Equal to the bit (a zero's sign included): a shared record stands for copies of the same numbers.
template <class T>
bool SameBits(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

void PutRows(const Vector3 (&part)[4], double* rows)
{
    for (int k = 0; k < 4; ++k) {
        rows[3 * k] = part[k].x;
        rows[3 * k + 1] = part[k].y;
        rows[3 * k + 2] = part[k].z;
    }
}

}  // namespace

// ---- the shared part ----

JointSensor::JointSensor(dmsPassport* owner, const std::string& name, int lengthExponent, int angleExponent)
    : dmsSensor(kMethodCode)
{
    Unit unit;
    unit.exponents[kLength] = lengthExponent;
    unit.exponents[kAngle] = angleExponent;
    // A joint's displacement is a length and its turn an angle, shown in the unit system's units of those.
    if (lengthExponent == 1 && angleExponent == 0)
        unit.quantityCode = kQuantityLength;
    else if (lengthExponent == 0 && angleExponent == 1)
        unit.quantityCode = kQuantityAngle;
    SetVariableUnit(unit);
    SetChannel(2);
    MarkInternal();
    if (!owner)
        return;
    owner->AddChild(this, false, false);
    dmsNameTable::Register(owner->EnsureNameTable(), name, this, false);
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        if (dmsPassport* after = JointSensorPlacement::Anchor(); after && after->IsListed()) {
            store->objectList.InsertAfter(after, this);
            JointSensorPlacement::Advance(this);
        } else {
            store->objectList.Append(this);
        }
        store->dependencyGraph.SetDependencies(this, {owner});
    }
}

namespace {

dmsPassport*& PlacementAnchor()
{
    static dmsPassport* anchor = nullptr;
    return anchor;
}

}  // namespace

JointSensorPlacement::JointSensorPlacement(dmsPassport* joint) : previous_(PlacementAnchor())
{
    PlacementAnchor() = joint;
}

JointSensorPlacement::~JointSensorPlacement() { PlacementAnchor() = previous_; }

dmsPassport* JointSensorPlacement::Anchor() { return PlacementAnchor(); }

void JointSensorPlacement::Advance(dmsPassport* made) { PlacementAnchor() = made; }

bool JointSensor::OwnerActive() const
{
    const dmsPassport* owner = GetOwner();
    if (owner != castOwner_) {
        ownerJoint_ = dynamic_cast<const dmsJoint*>(owner);
        castOwner_ = owner;
    }
    return !ownerJoint_ || ownerJoint_->IsActive();
}

dmsPassport* JointSensor::MeasuredBody(int index) const { return index == 0 ? body1_ : body2_; }

DependencySets JointSensor::CollectDependencies()
{
    DependencySets sets;
    DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(body1_));
    DependencySets::AddBodyDependency(sets.bodies, static_cast<Part*>(body2_));
    return sets;
}

void JointSensor::BindBodies(dmsBody* body1, dmsBody* body2)
{
    body1_ = body1;
    body2_ = body2;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    std::vector<dmsPassport*> dependencies;
    if (GetOwner())
        dependencies.push_back(GetOwner());
    for (dmsBody* body : {body1, body2})
        if (body)
            dependencies.push_back(body);
    store->dependencyGraph.SetDependencies(this, dependencies);
}

void JointSensor::ForgetBody(const dmsBody* body)
{
    if (!body || (body != body1_ && body != body2_))
        return;
    body1_ = body2_ = nullptr;
    SetValid(false);
}

void JointSensor::RelativeRates(Vector3& w, Vector3& e) const
{
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    const Matrix3 t = m1.R.transposed();
    w = t * (m2.w - m1.w);
    e = t * (m2.e - m1.e - cross(m1.w, m2.w - m1.w));
}

// ---- dmsAngleAxis ----

dmsAngleAxis::dmsAngleAxis(dmsPassport* owner, const std::string& name) : JointSensor(owner, name, 0, 1)
{
    SetRefreshEachStep(true);
}

void dmsAngleAxis::AttachToJoint(dmsBody* body1, const Matrix3& orientation1, dmsBody* body2,
                                 const Matrix3& orientation2, int axis)
{
    BindBodies(body1, body2);
    orientation1_ = orientation1;
    orientation2_ = orientation2;
    axis_ = axis;
    // The joint may attach its sensor after the sensor's own fixation (a sensor the model text made
    // before its joint was listed is fixed first): the frames held in the bodies are taken here too.
    if (body1_ && body2_) {
        local1_ = body1_->globalFrame().axes.transposed() * orientation1_;
        local2_ = body2_->globalFrame().axes.transposed() * orientation2_;
    }
    SetComputed(0.0, true);
}

bool dmsAngleAxis::Fixation()
{
    if (!dmsSensor::Fixation() || !body1_ || !body2_)
        return false;
    local1_ = body1_->globalFrame().axes.transposed() * orientation1_;
    local2_ = body2_->globalFrame().axes.transposed() * orientation2_;
    return true;
}

void dmsAngleAxis::ReleaseFixation()
{
    if (body1_ && body2_) {
        orientation1_ = body1_->globalFrame().axes * local1_;
        orientation2_ = body2_->globalFrame().axes * local2_;
    }
    previousAngle_ = 0.0;
    dmsSensor::ReleaseFixation();
}

void dmsAngleAxis::Compute()
{
    if (!body1_ || !body2_) {
        SetValid(false);
        return;
    }
    const bool active = OwnerActive();
    // The two frames and their relative turn (orientation1ᵀ·orientation2), at every step: row by row in place, each
    // entry summed as the 3 x 3 product sums it.
    const double* axes1 = body1_->globalFrame().axes.m;
    const double* axes2 = body2_->globalFrame().axes.m;
    for (int i = 0; i < 3; ++i) {
        ProductRow(axes1[3 * i], axes1[3 * i + 1], axes1[3 * i + 2], local1_.m, orientation1_.m + 3 * i);
        ProductRow(axes2[3 * i], axes2[3 * i + 1], axes2[3 * i + 2], local2_.m, orientation2_.m + 3 * i);
    }
    Matrix3 relative;
    const double* o1 = orientation1_.m;
    for (int i = 0; i < 3; ++i)
        ProductRow(o1[i], o1[3 + i], o1[6 + i], orientation2_.m, relative.m + 3 * i);
    Vector3 r;
    matrixToRotationVector(relative, r);
    const double d = angleDifference(previousAngle_, Component(r, axis_));
    if (std::fabs(d) - 1e-8 > 3.0 * kPi / 4.0) {
        logErrorArg(18, 47, FullDottedName(this));
        SetValid(false);
        return;
    }
    SetComputed(previousAngle_ + d, active);
}

bool dmsAngleAxis::FirstDerivative(double& out)
{
    if (!OwnerActive() || !body1_ || !body2_) {
        SetValid(false);
        return false;
    }
    Vector3 w, e;
    RelativeRates(w, e);
    out = Component(local1_.transposed() * w, axis_);
    return true;
}

bool dmsAngleAxis::SecondDerivative(double& out)
{
    if (!OwnerActive() || !body1_ || !body2_) {
        SetValid(false);
        return false;
    }
    Vector3 w, e;
    RelativeRates(w, e);
    out = Component(local1_.transposed() * e, axis_);
    return true;
}

bool dmsAngleAxis::MeasuredFrame(int index, SensorFrame& frame) const
{
    frame = SensorFrame{};
    AxesOf(index == 0 ? orientation1_ : orientation2_, frame);
    return true;
}

bool dmsAngleAxis::FillJacobian(double* rows)
{
    if (!rows || !body1_ || !body2_)
        return false;
    // The joint axis as the first body carries it: the angle's rate is u·(ω2 - ω1).
    const Vector3 u = Column(body1_->globalFrame().axes * local1_, axis_);
    PutRows({Vector3{}, -u, Vector3{}, u}, rows);
    return true;
}

bool dmsAngleAxis::FillAccelerationTerm(double& out)
{
    if (!body1_ || !body2_)
        return false;
    const Vector3 u = Column(body1_->globalFrame().axes * local1_, axis_);
    out = -dot(u, cross(body1_->angularVelocity(), body2_->angularVelocity()));
    return true;
}

void dmsAngleAxis::OnStep(bool afterStep)
{
    if (!afterStep)
        previousAngle_ = CachedValue();
}

void dmsAngleAxis::StepNotification(bool beforeOutput)
{
    // Called after the start and after every accepted step, before the output: the accepted state's
    // angle, measured from the last accepted one, is the new starting angle.
    // The read is the sensor's own: a switched-off joint leaves the angle without a value, and that is
    // no message here (a user's read still reports it). Its angle is computed all the same and followed,
    // so the joint switched on again goes on from where its bodies are.
    if (!beforeOutput)
        return;
    Refresh();
    if (std::isfinite(CachedValue()))
        previousAngle_ = CachedValue();
}

void dmsAngleAxis::Synchronize() { previousAngle_ = CachedValue(); }

void dmsAngleAxis::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    const std::size_t before = offset;
    dmsSensor::RestoreState(buffer, offset);
    // The frame holds the continuous angle computed for its state (an invalid one still keeps the last
    // angle computed); a state left unread keeps the reference as it is.
    if (offset != before && std::isfinite(CachedValue()))
        previousAngle_ = CachedValue();
}

void dmsAngleAxis::SetValues(const std::vector<double>& values)
{
    if (!values.empty())
        previousAngle_ = values.front();
}

// ---- dmsBodyNodeDisplacement ----

dmsBodyNodeDisplacement::dmsBodyNodeDisplacement(dmsPassport* owner, const std::string& name)
    : JointSensor(owner, name, 1, 0)
{
}

void dmsBodyNodeDisplacement::AttachToJoint(dmsBody* body1, const CoordinateFrame& frame1, dmsBody* body2,
                                            const CoordinateFrame& frame2, int component)
{
    BindBodies(body1, body2);
    frame1_ = frame1;
    point2_ = frame2.origin;
    component_ = component;
    // As for the angle: a sensor fixed before its joint attached it takes the joint's frames now.
    TakeBodyFrames();
    SetComputed(0.0, true);
}

void dmsBodyNodeDisplacement::TakeBodyFrames()
{
    if (!body1_ || !body2_)
        return;
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    localPoint1_ = m1.R.transposed() * (frame1_.origin - m1.o);
    localPoint2_ = m2.R.transposed() * (point2_ - m2.o);
    localAxis_ = m1.R.transposed() * Column(frame1_.axes, component_);
}

bool dmsBodyNodeDisplacement::Fixation()
{
    if (!dmsSensor::Fixation() || !body1_ || !body2_)
        return false;
    TakeBodyFrames();
    return true;
}

void dmsBodyNodeDisplacement::Compute()
{
    if (!body1_ || !body2_) {
        SetValid(false);
        return;
    }
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    const Vector3 u = m1.R * localAxis_;
    const Vector3 pa = m1.R * localPoint1_ + m1.o, pb = m2.R * localPoint2_ + m2.o;
    SetComputed(dot(pb - pa, u), OwnerActive());
}

bool dmsBodyNodeDisplacement::FirstDerivative(double& out)
{
    if (!OwnerActive() || !body1_ || !body2_) {
        SetValid(false);
        return false;
    }
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    const Vector3 u = m1.R * localAxis_;
    const Vector3 ra = m1.R * localPoint1_, rb = m2.R * localPoint2_;
    const Vector3 d = (m2.o + rb) - (m1.o + ra);
    out = dot(m2.Velocity(rb) - m1.Velocity(ra), u) + dot(d, cross(m1.w, u));
    return true;
}

bool dmsBodyNodeDisplacement::SecondDerivative(double& out)
{
    if (!OwnerActive() || !body1_ || !body2_) {
        SetValid(false);
        return false;
    }
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    const Vector3 u = m1.R * localAxis_;
    const Vector3 ra = m1.R * localPoint1_, rb = m2.R * localPoint2_;
    const Vector3 d = (m2.o + rb) - (m1.o + ra);
    out = dot(m2.Acceleration(rb) - m1.Acceleration(ra), u) +
          2.0 * dot(m2.Velocity(rb) - m1.Velocity(ra), cross(m1.w, u)) +
          dot(d, cross(m1.e, u) + cross(m1.w, cross(m1.w, u)));
    return true;
}

bool dmsBodyNodeDisplacement::FillJacobian(double* rows)
{
    if (!rows || !body1_ || !body2_)
        return false;
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    const Vector3 u = m1.R * localAxis_;
    const Vector3 ra = m1.R * localPoint1_, rb = m2.R * localPoint2_;
    const Vector3 d = (m2.o + rb) - (m1.o + ra);
    PutRows({-u, cross(u, d) - cross(ra, u), u, cross(rb, u)}, rows);
    return true;
}

bool dmsBodyNodeDisplacement::FillAccelerationTerm(double& out)
{
    if (!body1_ || !body2_)
        return false;
    const Motion m1 = KinematicSensor::MotionOf(body1_), m2 = KinematicSensor::MotionOf(body2_);
    const Vector3 u = m1.R * localAxis_;
    const Vector3 ra = m1.R * localPoint1_, rb = m2.R * localPoint2_;
    const Vector3 d = (m2.o + rb) - (m1.o + ra);
    out = dot(cross(m2.w, cross(m2.w, rb)) - cross(m1.w, cross(m1.w, ra)), u) +
          2.0 * dot(m2.Velocity(rb) - m1.Velocity(ra), cross(m1.w, u)) + dot(d, cross(m1.w, cross(m1.w, u)));
    return true;
}

bool dmsBodyNodeDisplacement::MeasuredFrame(int index, SensorFrame& frame) const
{
    frame = SensorFrame{};
    if (index == 0) {
        frame.position = {frame1_.origin.x, frame1_.origin.y, frame1_.origin.z};
        AxesOf(frame1_.axes, frame);
    } else {
        frame.position = {point2_.x, point2_.y, point2_.z};
    }
    return true;
}

// ---- dmsSensorREP ----

dmsSensorREP::dmsSensorREP(dmsPassport* owner, const std::string& name) : JointSensor(owner, name, 0, 1) {}

void dmsSensorREP::AttachToJoint(dmsBody* body1, const Matrix3& orientation1, dmsBody* body2,
                                 const Matrix3& orientation2, int component)
{
    BindBodies(body1, body2);
    // As for the angle: a sensor fixed before its joint attached it takes the joint's frames now.
    Frames frames;
    frames.orientation1 = orientation1;
    frames.orientation2 = orientation2;
    if (body1_ && body2_) {
        frames.local1 = body1_->globalFrame().axes.transposed() * orientation1;
        frames.local2 = body2_->globalFrame().axes.transposed() * orientation2;
    }
    // A record of its own: one shared with other components is left to them. Every component whose four
    // orientations are the identity (a spherical joint of bodies in the global axes) takes one record
    // kept here; the record is copied before a change like any shared one.
    static const std::shared_ptr<Frames> identityFrames = std::make_shared<Frames>();
    frames_ = SameBits(frames, *identityFrames) ? identityFrames : std::make_shared<Frames>(frames);
    component_ = component;
    SetComputed(0.0, true);
}

void dmsSensorREP::ShareFramesWith(const dmsSensorREP& other)
{
    if (&other != this && frames_ && other.frames_ && frames_ != other.frames_ && SameBits(*frames_, *other.frames_))
        frames_ = other.frames_;
}

const dmsSensorREP::Frames& dmsSensorREP::HeldFrames() const
{
    static const Frames identity;
    return frames_ ? *frames_ : identity;
}

void dmsSensorREP::TakeBodyFrames()
{
    if (!body1_ || !body2_ || !frames_)
        return;
    const Matrix3 local1 = body1_->globalFrame().axes.transposed() * frames_->orientation1;
    const Matrix3 local2 = body2_->globalFrame().axes.transposed() * frames_->orientation2;
    if (SameBits(local1, frames_->local1) && SameBits(local2, frames_->local2))
        return;
    if (frames_.use_count() > 1)
        frames_ = std::make_shared<Frames>(*frames_);
    frames_->local1 = local1;
    frames_->local2 = local2;
}

bool dmsSensorREP::Fixation()
{
    if (!dmsSensor::Fixation() || !body1_ || !body2_)
        return false;
    TakeBodyFrames();
    return true;
}

bool dmsSensorREP::Relative(Vector3& r, Vector3& w, Vector3& e) const
{
    if (!body1_ || !body2_)
        return false;
    const Matrix3 a = body1_->globalFrame().axes * HeldFrames().local1,
                  b = body2_->globalFrame().axes * HeldFrames().local2;
    matrixToRotationVector(a.transposed() * b, r);
    RelativeRates(w, e);
    w = HeldFrames().local1.transposed() * w;
    e = HeldFrames().local1.transposed() * e;
    return true;
}

void dmsSensorREP::Compute()
{
    Vector3 r, w, e;
    if (!Relative(r, w, e)) {
        SetValid(false);
        return;
    }
    SetComputed(Component(r, component_), OwnerActive());
}

bool dmsSensorREP::FirstDerivative(double& out)
{
    Vector3 r, w, e, rate;
    if (!OwnerActive() || !Relative(r, w, e)) {
        SetValid(false);
        return false;
    }
    out = Component(rotationVectorRate(r, w, rate), component_);
    return true;
}

bool dmsSensorREP::SecondDerivative(double& out)
{
    Vector3 r, w, e, acc;
    if (!OwnerActive() || !Relative(r, w, e)) {
        SetValid(false);
        return false;
    }
    out = Component(rotationVectorAcceleration(r, w, e, acc), component_);
    return true;
}

bool dmsSensorREP::FillJacobian(double* rows)
{
    Vector3 r, w, e;
    if (!rows || !Relative(r, w, e))
        return false;
    // The component's rate is linear in the relative angular velocity w taken in the first frame's axes,
    // r_k' = t·w; with w = A1ᵀ(ω2 − ω1) (A1 the first frame's axes) the row on ω2 − ω1 is A1·t. Only for a
    // turn about r itself is t the frame's axis k.
    Vector3 column;
    const Vector3 t{Component(rotationVectorRate(r, Vector3{1, 0, 0}, column), component_),
                    Component(rotationVectorRate(r, Vector3{0, 1, 0}, column), component_),
                    Component(rotationVectorRate(r, Vector3{0, 0, 1}, column), component_)};
    const Vector3 g = body1_->globalFrame().axes * (HeldFrames().local1 * t);
    PutRows({Vector3{}, -g, Vector3{}, g}, rows);
    return true;
}

bool dmsSensorREP::FillAccelerationTerm(double& out)
{
    Vector3 r, w, e;
    if (!Relative(r, w, e))
        return false;
    // The second derivative with the bodies' angular accelerations left out: the rate of w is then that of
    // the first frame turning under it alone.
    const Vector3 w1 = body1_->angularVelocity(), w2 = body2_->angularVelocity();
    const Matrix3 toFrame = (body1_->globalFrame().axes * HeldFrames().local1).transposed();
    Vector3 acceleration;
    out = Component(rotationVectorAcceleration(r, w, toFrame * -cross(w1, w2 - w1), acceleration), component_);
    return true;
}

bool dmsSensorREP::MeasuredFrame(int index, SensorFrame& frame) const
{
    frame = SensorFrame{};
    AxesOf(index == 0 ? HeldFrames().orientation1 : HeldFrames().orientation2, frame);
    return true;
}
