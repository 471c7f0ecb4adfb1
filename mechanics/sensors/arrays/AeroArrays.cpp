/*
 * Computes how a body meets a medium at a node: relative speed, medium state, Mach number, flow
 * angles and angular rates. Verify binds the three parameters and stores the medium's state; after
 * that, ComputeOutput fills the requested output from the node's current frame. The medium is one
 * object held through two interface pointers, and the four bound pointers are either all set or
 * all null. Speed, Mach number and the angles all start from the vector FlowVelocity returns,
 * which points from the body's motion towards the medium's.
 */
#include "mechanics/sensors/arrays/AeroArrays.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "geometry/construction/Node.h"
#include "mechanics/aero/AeroAngles.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/KinematicSensors.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

// Used both as a cut-off for lengths and as the margin of the dot product test in FlowVelocity.
constexpr double kSmall = 1e-8;

// A row's position is its output index: the switch in ComputeOutput and the loop over 1 to 4 in
// Verify rely on it, so a row moved here has to move there too.
std::vector<OutputDescriptor> AeroTable()
{
    Unit pressure = UnitFromExponents(1, -1, -2);
    pressure.quantityCode = kQuantityPressure;
    Unit temperature;
    temperature.exponents[kTemperature] = 1;
    temperature.quantityCode = kQuantityTemperature;
    Unit angle = UnitFromExponents(0, 0, 0, 1);
    angle.quantityCode = kQuantityAngle;
    const Unit speed = UnitFromExponents(0, 1, -1), density = UnitFromExponents(1, -3, 0),
               rate = UnitFromExponents(0, 0, -1, 1);
    return {
        {speed, 3, "V", "Скорость относительно среды"},
        {density, 2, "ro", "Плотность среды"},
        {speed, 2, "a", "Скорость звука в среде"},
        {pressure, 2, "p", "Давление среды"},
        {temperature, 2, "T", "Температура среды"},
        {Unit{}, 3, "Mach", "Число М"},
        {angle, 3, "alpha", "Угол атаки"},
        {angle, 3, "beta", "Угол скольжения"},
        {angle, 3, "alphaSpace", "Пространственный угол атаки"},
        {angle, 3, "phiSpace", "Аэродинамический угол крена"},
        {rate, 3, "Wx", "Проекция вектора угловой скорости звена относительно среды на вектор X"},
        {rate, 3, "Wy", "Проекция вектора угловой скорости звена относительно среды на вектор Y"},
        {rate, 3, "Wz", "Проекция вектора угловой скорости звена относительно среды на вектор Z"},
        {rate, 3, "WMx", "Проекция вектора угловой скорости собственной закрутки среды на вектор X"},
        {rate, 3, "WMy", "Проекция вектора угловой скорости собственной закрутки среды на вектор Y"},
        {rate, 3, "WMz", "Проекция вектора угловой скорости собственной закрутки среды на вектор Z"},
    };
}

// Null for a method code other than this array's own; the mass and position arrays register a
// maker of their own under the same type.
dmsPassport* MakeAeroArray(int /*type*/, int method)
{
    return method == dmsAeroData::kMethodCode ? new dmsAeroData() : nullptr;
}

// With k = 0, 1, 2 this gives the node's x, y or z axis, since the frame's axes are stored as
// columns.
Vector3 Column(const Matrix3& m, int k) { return {m.element(0, k), m.element(1, k), m.element(2, k)}; }

// The comparison is strict: 5e-9 becomes 0, while 1e-8 itself is kept.
double ZeroIfSmall(double x) { return std::fabs(x) < kSmall ? 0.0 : x; }

}  // namespace

dmsAeroData::dmsAeroData() : dmsSensorArray(kMethodCode, 3, AeroTable()) {}

bool dmsAeroData::Verify()
{
    dmsPassport* body = GetParam(0);
    dmsPassport* node = GetParam(1);
    dmsPassport* medium = GetParam(2);
    body_ = body ? dynamic_cast<dmsBody*>(body->GetResolvedTarget()) : nullptr;
    node_ = node ? dynamic_cast<dmsNode*>(node->GetResolvedTarget()) : nullptr;
    dmsPassport* target = medium ? medium->GetResolvedTarget() : nullptr;
    // Both casts start from the same object, which must implement the state interface and the
    // motion interface to be accepted.
    medium_ = dynamic_cast<Mekvora::Medium::MediumBase*>(target);
    flow_ = dynamic_cast<Mekvora::Medium::MediumFlow*>(target);
    // One missing piece clears all four pointers, so a refused array holds no mixture of old and
    // new objects and ComputeOutput returns false at its first test.
    if (!body_ || !node_ || !medium_ || !flow_) {
        body_ = nullptr;
        node_ = nullptr;
        medium_ = nullptr;
        flow_ = nullptr;
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    CoordinateFrame frame;
    // The result needs no test here, because node_ was found non-null just above.
    NodeFrame(frame);
    const std::vector<dmsArrayOutputSensor*>& outputs = OutputSensors();
    for (int i = 1; i <= 4; ++i) {
        // MediumState has already stored the value when it returns true, so OutputValue(i) below
        // is fresh; a state the medium does not give is stored as 0.0 and marked invalid.
        const bool valid = MediumState(i, frame.origin);
        if (static_cast<std::size_t>(i) < outputs.size() && outputs[static_cast<std::size_t>(i)])
            outputs[static_cast<std::size_t>(i)]->Store(valid ? OutputValue(i) : 0.0, valid);
    }
    return true;
}

bool dmsAeroData::NodeFrame(CoordinateFrame& frame) const
{
    if (!node_)
        return false;
    // The node has to be brought up to date before its frame is copied, or the outputs would use
    // an earlier position.
    node_->BringUpToDate();
    frame = node_->m_LSK_in_SKP;
    return true;
}

bool dmsAeroData::FlowVelocity(const CoordinateFrame& frame, Vector3& w) const
{
    Vector3 vm;
    if (!flow_ || !body_ || !flow_->Velocity(frame.origin, vm))
        return false;
    // The offset from m.o makes this the velocity of the node's point, which on a turning body
    // differs from that of m.o.
    const KinematicSensor::Motion m = KinematicSensor::MotionOf(body_);
    // In a medium flowing at 10 along X, a point moving at 4 gets w = 6 and keeps it; one moving
    // at 15 gets w = -5, the product with vm is -50, and w becomes zero. In a still medium vm is
    // zero, so the test never clears w.
    w = vm - m.Velocity(frame.origin - m.o);
    // A point that outruns the medium along its flow sees no flow.
    if (dot(w, vm) < -kSmall)
        w = Vector3{};
    return true;
}

bool dmsAeroData::MediumState(int index, const Vector3& at)
{
    if (!medium_)
        return false;
    double value = 0.0;
    bool available = false;
    switch (index) {
    case 1: available = medium_->Density(at, value); break;
    case 2: available = medium_->SoundSpeed(at, value); break;
    // Pressure and temperature are optional for a medium, so their presence is asked about before
    // the value.
    case 3: available = medium_->HasPressure() && medium_->Pressure(at, value); break;
    case 4: available = medium_->HasTemperature() && medium_->Temperature(at, value); break;
    default: return false;
    }
    // Without a value the output keeps what it held, and the caller learns of it only from the
    // false result.
    if (available)
        SetOutput(index, value);
    return available;
}

bool dmsAeroData::ComputeOutput(int index)
{
    CoordinateFrame frame;
    if (!body_ || !medium_ || !flow_ || !NodeFrame(frame))
        return false;
    const Vector3 x = Column(frame.axes, 0), y = Column(frame.axes, 1), z = Column(frame.axes, 2);
    Vector3 w;
    switch (index) {
    case 0:
        if (!FlowVelocity(frame, w))
            return false;
        SetOutput(0, ZeroIfSmall(length(w)));
        return true;
    case 1:
    case 2:
    case 3:
    case 4: return MediumState(index, frame.origin);
    case 5: {
        // The Mach number needs outputs 0 and 2, so both are recomputed and stored here instead of
        // relying on an earlier request. Each is stored even if the other fails. A speed of 340
        // with a sound speed of 170 gives 2.
        const bool speed = FlowVelocity(frame, w);
        if (speed)
            SetOutput(0, ZeroIfSmall(length(w)));
        if (!MediumState(2, frame.origin) || !speed)
            return false;
        const double a = OutputValue(2);
        // A zero speed of sound would divide by zero, so there is no Mach number then.
        if (a == 0.0)
            return false;
        SetOutput(5, OutputValue(0) / a);
        return true;
    }
    case 6:
        if (!FlowVelocity(frame, w))
            return false;
        SetOutput(6, AngleOfAttack(w, x, z));
        return true;
    case 7:
        if (!FlowVelocity(frame, w))
            return false;
        SetOutput(7, SideslipAngle(w, z));
        return true;
    case 8:
        if (!FlowVelocity(frame, w))
            return false;
        // The flow vector is reversed to give the motion of the point through the medium: a body
        // moving along its x axis in a still medium has w = (-100, 0, 0), and the angle is 0.
        SetOutput(8, angleBetween(w * -1.0, x));
        return true;
    case 9: {
        if (!FlowVelocity(frame, w))
            return false;
        // The part of w across the x axis: for x = (1, 0, 0) and w = (-100, -5, 0) it is (0, -5,
        // 0). When the flow runs along x nothing is left, the roll angle has no direction to
        // measure, and the output fails.
        const Vector3 q = w * dot(x, x) - x * dot(w, x);
        if (ZeroIfSmall(length(q)) <= geomZeroTolerance())
            return false;
        SetOutput(9, signedAngle(q, y, x));
        return true;
    }
    case 10:
    case 11:
    case 12: {
        Vector3 offset;
        flow_->AngularVelocityOffset(frame.origin, offset);
        // The medium's contribution is added as given, so its sign must already suit a rate
        // relative to the medium. The sum is then projected on one node axis: index 11 takes
        // axes[1], which is y.
        const Vector3 rate = KinematicSensor::MotionOf(body_).w + offset;
        const Vector3 axes[3] = {x, y, z};
        SetOutput(index, dot(rate, axes[index - 10]));
        return true;
    }
    case 13:
    case 14:
    case 15: {
        Vector3 swirl;
        if (!flow_->SwirlAngularVelocity(frame, swirl))
            return false;
        const Vector3 axes[3] = {x, y, z};
        SetOutput(index, dot(swirl, axes[index - 13]));
        return true;
    }
    default: return false;
    }
}

void InstallAeroArrays() { RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeAeroArray); }
