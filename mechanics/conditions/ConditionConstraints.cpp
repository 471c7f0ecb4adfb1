// The equation conditions: their checks, fixation and equations.
#include "mechanics/conditions/ConditionConstraints.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/motions/SensorEquationRows.h"
#include "mechanics/orientation/dmsOrientation.h"
#include "mechanics/sensors/AngleSensors.h"
#include "mechanics/sensors/JointSensors.h"
#include "mechanics/tires/dmsTireRoadBase.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/values/ReferenceObjects.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/atoms/Part.h"

namespace {

// The equation bits every condition equation carries besides its level (1, 2, 64 and 128).
constexpr std::uint32_t kEquationBase = vdcequation::kActive | 2u | vdcequation::kRecorded | vdcequation::kRequired;

Unit VelocityUnit(bool angular)
{
    Unit unit;
    unit.exponents[angular ? kAngle : kLength] = 1;
    unit.exponents[kTime] = -1;
    return unit;
}

// True when the value object has the dimension of expected (its six exponents).
bool HasDimension(dmsPassport* value, const Unit& expected)
{
    if (dmsBaseVariable* variable = AsVariable(value))
        return variable->MatchUnit(expected);
    ModelUnit actual;
    if (!value || !value->GetUnit(actual))
        actual = ModelUnit{};
    return actual.sameDimension(expected);
}

CoordinateFrame ToFrame(const SensorFrame& f)
{
    CoordinateFrame out;
    out.origin = {f.position[0], f.position[1], f.position[2]};
    std::copy(f.axes.begin(), f.axes.end(), std::begin(out.axes.m));
    return out;
}

dmsBody* BodyIn(dmsPassport* object) { return object ? dynamic_cast<dmsBody*>(object->GetResolvedTarget()) : nullptr; }

// A body the sensor does not name is the model's ground.
dmsPassport* BodyOrGround(dmsPassport* body)
{
    if (body)
        return body->GetResolvedTarget();
    dmsObjectStore* store = dmsObjectStore::Current();
    return store ? store->modelLists.GetGround() : nullptr;
}

// Where a block is now and how it moves, from its part's current state.
struct BlockMotion {
    CoordinateFrame frame;
    Vector3 velocity, angularVelocity;
};

BlockMotion MotionOf(const VDCBodyBlock& block)
{
    BlockMotion out;
    const Part* part = block.part;
    if (!part) {
        out.frame = block.globalFrame();
        return out;
    }
    out.frame = CoordinateFrame::Compose(part->globalFrame(), block.frameInPart);
    out.angularVelocity = part->angularVelocity();
    out.velocity = part->velocity() + cross(part->angularVelocity(), out.frame.origin - part->globalFrame().origin);
    return out;
}

// The sensors whose value is an angle given within one turn (−π, π]: the signed angles between
// directions, the angles of a rotation sequence and the rotation-vector components of a joint. A joint's
// turn angle follows its turns and is not one of them.
bool WrapsAtHalfTurn(const dmsSensor& sensor)
{
    if (const auto* angle = dynamic_cast<const AngleSensor*>(&sensor))
        return angle->IsSigned();
    return dynamic_cast<const AngleThreeRotationBase*>(&sensor) || dynamic_cast<const dmsSensorREP*>(&sensor);
}

// x reduced modulo 2π into (−π, π].
double NearestTurn(double x)
{
    constexpr double kTurn = 2 * std::numbers::pi;
    double r = std::remainder(x, kTurn);
    if (r <= -std::numbers::pi)
        r += kTurn;
    return r;
}

Vector3 UnitColumn(const Matrix3& axes, int i)
{
    const Vector3 c = axes.column(i);
    const double n = length(c);
    return n > 0 ? c * (1.0 / n) : c;
}

}  // namespace

// ---- the base of the equation conditions ----

dmsConditionConstraint::dmsConditionConstraint(int methodCode, int bodyCount, int equationCount)
    : dmsCondition(methodCode)
{
    Init(bodyCount, equationCount);
}

void dmsConditionConstraint::ReleaseFixation()
{
    binding_.FillBodyBlocks();
    reached_ = target_;
    SetActive(initialActive_ != 0);
}

void dmsConditionConstraint::ForgetBody(const dmsBody* body)
{
    if (binding_.ForgetBody(body))
        lostBody_ = true;
}

void dmsConditionConstraint::BindBodies(const std::vector<dmsPassport*>& bodies,
                                        const std::vector<AttachmentPoint>& points)
{
    binding_.Bind(bodies, points);
    DependOnBodies(bodies);
    lostBody_ = false;
}

void dmsConditionConstraint::SetActive(bool on)
{
    dmsCondition::SetActive(on);
    if (on)
        VDCFlags::Set(flags, vdcobject::kActive);
    else
        VDCFlags::Clear(flags, vdcobject::kActive);
}

void dmsConditionConstraint::UseConstraintForm() { VDCFlags::Set(flags, vdcobject::kConstraintForm); }

void dmsConditionConstraint::SetLevelFlags(bool positionLevel)
{
    using namespace vdcobject;
    flags.word = kConstraintForm | (positionLevel ? kPositionLevel : kVelocityLevel) | (flags.word & kActive);
    for (VDCFlags& f : equationFlags)
        f.word = kEquationBase | (positionLevel ? vdcequation::kPositionLevel : vdcequation::kVelocityLevel);
    positionLevel_ = positionLevel ? 1 : 0;
    velocityLevel_ = positionLevel ? 0 : 1;
}

bool dmsConditionConstraint::ParameterValue(int slot, double& out) const
{
    dmsPassport* object = slot < SlotCount() ? GetParam(slot) : nullptr;
    if (dmsBaseVariable* variable = AsVariable(object))
        return variable->CurrentValue(out);
    if (auto* value = object ? dynamic_cast<dmsValue*>(object->GetResolvedTarget()) : nullptr) {
        out = value->Value();
        return std::isfinite(out);
    }
    return false;
}

bool dmsConditionConstraint::LostBody() const
{
    if (!lostBody_)
        return false;
    logUtf8Message("E: Условие < @1 > не может участвовать в расчете: звено, с которым оно связано, удалено");
    addMessageArg(FullDottedName(this));
    return true;
}

// ---- "sensorValue" ----

dmsSensorCondition::dmsSensorCondition() : dmsConditionConstraint(dmsMethod::COND_SENSOR, 2, 1) {}

bool dmsSensorCondition::Verify()
{
    dmsSensor* sensor = ReferencedSensor(SlotCount() > 0 ? GetParam(0) : nullptr);
    if (!sensor || !sensor->IsEquationSubject())
        return Fail(25, 0);
    dmsPassport* value = SlotCount() > 1 ? GetParam(1) : nullptr;
    if (!value)
        return Fail(25, 3);
    if (!HasDimension(value, sensor->VariableUnit()))
        return Fail(25, 1);
    if (value->UpdateLevel() > 1) {
        logErrorArgs2(20, 84, FullDottedName(this), FullDottedName(value));
        return false;
    }
    const int level = sensor->UpdateLevel();
    if (level != 2 && level != 3)
        return Fail(25, 0);
    sensor_ = sensor;
    SetLevelFlags(level == 2);

    std::vector<dmsPassport*> bodies;
    std::vector<AttachmentPoint> points;
    for (int i = 0; i < 2; ++i) {
        bodies.push_back(BodyOrGround(sensor->MeasuredBody(i)));
        SensorFrame frame;
        points.push_back(
            AttachmentPoint::OfFrame(sensor->MeasuredFrame(i, frame) ? ToFrame(frame) : CoordinateFrame{}));
    }
    BindBodies(bodies, points);
    InitActiveState();
    return true;
}

namespace {

// The sensor's current value. A model that no run has moved holds no velocities of its own state yet: its
// bodies rest, so the velocity level counts as set before a velocity sensor is read (instead of leaving
// it without a value).
bool CurrentSensorValue(dmsSensor* sensor, double& out)
{
    if (!sensor)
        return false;
    CalcStamps* stamps = CurrentCalcStamps();
    if (stamps && sensor->UpdateLevel() == 3 && !stamps->IsAvailable(3) && stamps->IsAvailable(2))
        stamps->MarkLevelChanged(3);
    return sensor->CurrentValue(out);
}

}  // namespace

bool dmsSensorCondition::Fixation()
{
    if (LostBody())
        return false;
    dmsSensor* sensor = Sensor();
    double current = 0;
    if (CurrentSensorValue(sensor, current))
        start_ = reached_ = target_ = current;
    double value = 0;
    if (InitiallyActive() && ParameterValue(1, value))
        target_ = value;
    binding_.FillBodyBlocks();
    return true;
}

dmsSensor* dmsSensorCondition::Sensor() const
{
    dmsSensor* sensor = ReferencedSensor(SlotCount() > 0 ? GetParam(0) : nullptr);
    return sensor && sensor == sensor_ ? sensor : nullptr;
}

Unit dmsSensorCondition::TargetUnit() const
{
    const dmsSensor* sensor = Sensor();
    return sensor ? sensor->VariableUnit() : Unit{};
}

bool dmsSensorCondition::CurrentConditionValue(double& out) { return CurrentSensorValue(Sensor(), out); }

bool dmsSensorCondition::ComputeJacobian()
{
    dmsSensor* sensor = Sensor();
    if (!sensor)
        return false;
    double rows[12] = {};
    if (!sensor->FillJacobian(rows))
        return false;
    MoveRowsToAttachments(*this, 0, 2, rows);
    for (int k = 0; k < 2; ++k) {
        std::copy_n(rows + 6 * k, 6, Block(k).GlobalRow(0));
        LocalizeJacobianColumn(0, k, k);
    }
    return true;
}

bool dmsSensorCondition::ComputePositionErrors()
{
    positionError[0] = 0;
    if (!AtPositionLevel())
        return true;
    dmsSensor* sensor = Sensor();
    double value = 0;
    if (!sensor || !sensor->CurrentValue(value))
        return false;
    positionError[0] = value - target_;
    // An angle that wraps at ±π stands for every angle a whole number of turns from it: the error is
    // taken to the nearest turn, so that a target past a half turn (a crank driven round) is reached.
    if (WrapsAtHalfTurn(*sensor))
        positionError[0] = NearestTurn(positionError[0]);
    return true;
}

bool dmsSensorCondition::ComputeVelocityErrors()
{
    velocityError[0] = 0;
    if (!AtVelocityLevel())
        return true;
    dmsSensor* sensor = Sensor();
    double value = 0;
    if (!sensor || !sensor->CurrentValue(value))
        return false;
    velocityError[0] = value - target_;
    return true;
}

// ---- "transVelocity" and "rotVelocity" ----

dmsConditionBodyVelocity::dmsConditionBodyVelocity(int methodCode, bool rotational)
    : dmsConditionConstraint(methodCode, 2, 0), rotational_(rotational), valueSlot_(rotational ? 3 : 4)
{
}

dmsConditionTransV::dmsConditionTransV() : dmsConditionBodyVelocity(dmsMethod::COND_BODY_V, false) {}

dmsConditionRotV::dmsConditionRotV() : dmsConditionBodyVelocity(dmsMethod::COND_BODY_W, true) {}

bool dmsConditionBodyVelocity::Verify()
{
    dmsPassport* first = SlotCount() > 0 ? GetParam(0) : nullptr;
    dmsPassport* second = SlotCount() > 2 ? GetParam(2) : nullptr;
    dmsBody* body1 = BodyIn(first);
    dmsBody* body2 = BodyIn(second);
    // The same body twice is refused before anything else is looked at.
    if (body1 && body1 == body2)
        return Fail(25, 8);
    dmsPassport* value = valueSlot_ < SlotCount() ? GetParam(valueSlot_) : nullptr;
    if (!HasDimension(value, VelocityUnit(rotational_)))
        return Fail(5, rotational_ ? 15 : 14);
    if (value->UpdateLevel() > 1) {
        logErrorArgs2(20, 84, FullDottedName(this), FullDottedName(value));
        return false;
    }
    const std::optional<int> components = ConditionFlag(*this, dmsKey::keyVelComponents);
    int count = 0;
    if (!components || *components == dmsFlag::flag3component)
        count = 3;
    else if (*components == dmsFlag::flag1component)
        count = 1;
    threeComponents_ = count == 3;
    Init(2, count);
    SetLevelFlags(false);

    dmsPassport* direction = SlotCount() > 1 ? GetParam(1) : nullptr;
    std::vector<dmsPassport*> bodies{first ? first->GetResolvedTarget() : nullptr,
                                     second ? second->GetResolvedTarget() : nullptr};
    CoordinateFrame frame;
    if (!rotational_) {
        dmsPassport* point = SlotCount() > 3 ? GetParam(3) : nullptr;
        const AttachmentPoint at = AttachmentPoint::OfAxis(direction, 0, point);
        BindBodies(bodies, {at, at});
        frame = at.Resolve(bodies[0]);
    } else {
        // The axes of the direction at the second body's origin.
        frame = AttachmentPoint::OfAxis(direction, 0, nullptr).Resolve(bodies[1]);
        frame.origin = body2 ? body2->globalFrame().origin : Vector3{};
        const AttachmentPoint at = AttachmentPoint::OfFrame(frame);
        BindBodies(bodies, {at, at});
    }
    RebuildSensors(body1, body2, frame, count);
    InitActiveState();
    return true;
}

bool dmsConditionBodyVelocity::Fixation()
{
    if (LostBody())
        return false;
    start_ = 0;
    reached_ = 0;
    double value = 0;
    if (InitiallyActive() && ParameterValue(valueSlot_, value)) {
        target_ = value;
        reached_ = target_;
    }
    binding_.FillBodyBlocks();
    return true;
}

Unit dmsConditionBodyVelocity::TargetUnit() const { return VelocityUnit(rotational_); }

dmsSensor* dmsConditionBodyVelocity::ComponentSensor(int i) const
{
    return i >= 0 && static_cast<std::size_t>(i) < sensors_.size() ? sensors_[static_cast<std::size_t>(i)] : nullptr;
}

void dmsConditionBodyVelocity::RebuildSensors(dmsBody* body1, dmsBody* body2, const CoordinateFrame& frame, int count)
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsSensor* old : sensors_)
            store->DeleteObject(old);
    sensors_.clear();
    // A sensor measures between two bodies only.
    if (!body1 || !body2)
        return;
    for (int i = 0; i < count; ++i) {
        if (rotational_) {
            auto* sensor = new dmsSensorREP(this, std::string());
            sensor->AttachToJoint(body1, frame.axes, body2, frame.axes, i);
            sensors_.push_back(sensor);
        } else {
            auto* sensor = new dmsBodyNodeDisplacement(this, std::string());
            sensor->AttachToJoint(body1, frame, body2, frame, i);
            sensors_.push_back(sensor);
        }
    }
}

Matrix3 dmsConditionBodyVelocity::Axes() const
{
    Matrix3 axes;
    for (int i = 0; i < 3; ++i)
        axes.setColumn(i, UnitColumn(Block(0).globalFrame().axes, i));
    return axes;
}

double dmsConditionBodyVelocity::RelativeRate(int i) const
{
    const BlockMotion a = MotionOf(Block(0));
    const BlockMotion b = MotionOf(Block(1));
    const Vector3 u = UnitColumn(a.frame.axes, i);
    if (rotational_)
        return dot(u, b.angularVelocity - a.angularVelocity);
    const Vector3 d = b.frame.origin - a.frame.origin;
    return dot(u, b.velocity - a.velocity - cross(a.angularVelocity, d));
}

bool dmsConditionBodyVelocity::CurrentConditionValue(double& out)
{
    if (EquationCount() < 1 || !Block(0).part || !Block(1).part)
        return false;
    out = RelativeRate(0);
    return true;
}

bool dmsConditionBodyVelocity::ComputeJacobian()
{
    for (int i = 0; i < EquationCount(); ++i) {
        const Vector3 u = UnitColumn(Block(0).globalFrame().axes, i);
        if (rotational_)
            JacobianAxisRotation(i, 0, u, 1);
        else
            JacobianAlongAxis(i, 0, u, 1);
    }
    return true;
}

bool dmsConditionBodyVelocity::ComputePositionErrors()
{
    std::fill(positionError.begin(), positionError.end(), 0.0);
    return true;
}

bool dmsConditionBodyVelocity::ComputeVelocityErrors()
{
    for (int i = 0; i < EquationCount(); ++i) {
        const Vector3 u = UnitColumn(Block(0).globalFrame().axes, i);
        if (rotational_)
            VelocityErrorAxisRotation(i, 0, u, 1);
        else
            VelocityErrorAlongAxis(i, 0, u, 1);
    }
    if (EquationCount() > 0)
        velocityError[0] -= reached_;
    return true;
}

// ---- "wheelNoSlip" ----

dmsConditionWheelNoSlip::dmsConditionWheelNoSlip() : dmsConditionConstraint(dmsMethod::COND_WHEEL_SLIP, 2, 1) {}

dmsConditionWheelNoSlip::~dmsConditionWheelNoSlip()
{
    // The internal condition goes with its owner; the model's list must not keep it.
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && internal_)
        std::erase(store->modelLists.conditions, internal_);
}

bool dmsConditionWheelNoSlip::Verify()
{
    dmsPassport* force = SlotCount() > 0 ? GetParam(0) : nullptr;
    auto* tire = force ? dynamic_cast<dmsTireRoadBase*>(force->GetResolvedTarget()) : nullptr;
    if (!tire) {
        logErrorArgs2(25, 5, FullDottedName(this), force ? FullDottedName(force) : std::string());
        return false;
    }
    tire_ = tire;
    SetLevelFlags(false);
    DeleteSensor();
    InitActiveState();
    if (InitiallyActive())
        sensor_ = new dmsBodyNodeDisplacement(this, std::string());
    return true;
}

bool dmsConditionWheelNoSlip::Fixation()
{
    if (!InitiallyActive())
        return true;
    dmsTireRoadBase* tire = Tire();
    const std::vector<dmsBody*> bodies = tire ? tire->TireBodies() : std::vector<dmsBody*>{};
    dmsBody* wheel = bodies.empty() ? nullptr : bodies.front();
    auto* road = dynamic_cast<dmsBody*>(BodyOrGround(tire ? tire->RoadContactBody() : nullptr));
    // A tire without a wheel, or a road on no body, has no contact the condition could hold.
    if (!wheel || !road || !sensor_) {
        logErrorArgs2(25, 5, FullDottedName(this), tire ? FullDottedName(tire) : std::string());
        return false;
    }
    const TireRoadContact contact = tire->RoadContact();
    CoordinateFrame frame;
    frame.origin = contact.point;
    // A contact without a direction cannot say what slipping is: it counts as no contact.
    const bool hasDirection = length(contact.direction) > 0;
    if (hasDirection)
        frame.axes = Matrix3::FromAxis(0, contact.direction);
    CoordinateFrame atWheel;
    atWheel.origin = contact.point;
    sensor_->AttachToJoint(road, frame, wheel, atWheel, 0);
    if (!contact.inContact || !hasDirection) {
        SetActive(false);
        return true;
    }
    const AttachmentPoint at = AttachmentPoint::OfFrame(frame);
    BindBodies({road, wheel}, {at, at});
    target_ = reached_ = 0;
    binding_.FillBodyBlocks();
    if (bodies.size() > 1) {
        DeleteInternalCondition();
        internal_ = new dmsConditionBodyProgramm(bodies, false, true);
        internal_->MarkInternal();
        AddChild(internal_, false, false);
        if (dmsObjectStore* store = dmsObjectStore::Current()) {
            store->objectList.Append(internal_);
            store->modelLists.conditions.push_back(internal_);
        }
    }
    return true;
}

void dmsConditionWheelNoSlip::ReleaseFixation()
{
    DeleteInternalCondition();
    dmsConditionConstraint::ReleaseFixation();
}

void dmsConditionWheelNoSlip::DeleteSensor()
{
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && sensor_)
        store->DeleteObject(sensor_);
    sensor_ = nullptr;
}

void dmsConditionWheelNoSlip::DeleteInternalCondition()
{
    if (!internal_)
        return;
    if (dmsObjectStore* store = dmsObjectStore::Current()) {
        std::erase(store->modelLists.conditions, internal_);
        store->DeleteObject(internal_);
    }
    internal_ = nullptr;
}

dmsSensor* dmsConditionWheelNoSlip::SlipSensor() const { return sensor_; }

dmsTireRoadBase* dmsConditionWheelNoSlip::Tire() const
{
    dmsPassport* slot = SlotCount() > 0 ? GetParam(0) : nullptr;
    auto* tire = slot ? dynamic_cast<dmsTireRoadBase*>(slot->GetResolvedTarget()) : nullptr;
    return tire && tire == tire_ ? tire : nullptr;
}

Unit dmsConditionWheelNoSlip::TargetUnit() const { return VelocityUnit(false); }

bool dmsConditionWheelNoSlip::CurrentConditionValue(double& out) { return sensor_ && sensor_->FirstDerivative(out); }

bool dmsConditionWheelNoSlip::ComputeJacobian()
{
    // The slip of the wheel's point at the contact relative to the road, along the contact direction:
    // the row of the displacement sensor's rate.
    JacobianAlongAxis(0, 0, UnitColumn(Block(0).globalFrame().axes, 0), 1);
    return true;
}

bool dmsConditionWheelNoSlip::ComputePositionErrors()
{
    positionError[0] = 0;
    return true;
}

bool dmsConditionWheelNoSlip::ComputeVelocityErrors()
{
    double slip = 0;
    if (!sensor_ || !sensor_->FirstDerivative(slip))
        return false;
    velocityError[0] = slip;
    return true;
}
