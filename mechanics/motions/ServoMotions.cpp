#include "mechanics/motions/ServoMotions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "mechanics/motions/IdealMotion.h"
#include "mechanics/motions/MotionVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsModelLists.h"
#include "model/variables/SolverStateView.h"
#include "model/variables/dmsSensor.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

constexpr double kTolerance = 1e-8;

// A limit within the general zero tolerance counts as absent.
bool IsSet(double limit) { return !IsWithinZeroTolerance(limit); }

// True when the value has the dimension of expected; a plain number takes it.
bool HasDimension(dmsPassport* value, const Unit& expected)
{
    if (dmsBaseVariable* variable = AsVariable(value))
        return variable->MatchUnit(expected);
    ModelUnit actual;
    if (!value || !value->GetUnit(actual))
        actual = ModelUnit{};
    return actual.sameDimension(expected);
}

Unit WithTimePower(Unit unit, int power)
{
    unit.exponents[kTime] += power;
    unit.factor = 1.0;
    unit.quantityCode = 0;
    unit.index = -1;
    return unit;
}

Unit TimeUnit(int power)
{
    Unit unit;
    unit.exponents[kTime] = power;
    return unit;
}

// A coefficient that must be positive: neither within the geometric zero tolerance nor negative.
bool IsPositiveCoefficient(double value) { return !(std::abs(value) <= geomZeroTolerance()) && !(value < -kTolerance); }

}  // namespace

// ---- the channel ----

double ServoChannel::PositionError(double y) const
{
    if (IsSet(upperLimit) && y > upperLimit)
        return y - upperLimit;
    if (IsSet(lowerLimit))
        return y - std::max(lowerLimit, y);
    return 0;
}

double ServoChannel::VelocityError(double y, double dy) const
{
    double v = dy;
    if (IsSet(velocityLimit)) {
        if (v > velocityLimit + kTolerance)
            v = velocityLimit;
        else if (v < -velocityLimit - kTolerance)
            v = -velocityLimit;
    }
    if (IsSet(upperLimit) && y >= upperLimit - kTolerance && v > kTolerance)
        v = 0;
    else if (IsSet(lowerLimit) && y <= lowerLimit + kTolerance && v < -kTolerance)
        v = 0;
    return dy - v;
}

double ServoChannel::Acceleration(double u, double y, double dy) const
{
    double a = (u - y - t1 * dy) / t2Squared;
    if (IsSet(accelerationLimit)) {
        if (a > accelerationLimit + kTolerance)
            a = accelerationLimit;
        else if (a < -accelerationLimit - kTolerance)
            a = -accelerationLimit;
    }
    if (IsSet(velocityLimit) && ((dy >= velocityLimit - kTolerance && a > kTolerance) ||
                                 (dy <= -velocityLimit + kTolerance && a < -kTolerance)))
        a = 0;
    if (IsSet(upperLimit) && y >= upperLimit - kTolerance && a > kTolerance)
        a = 0;
    else if (IsSet(lowerLimit) && y <= lowerLimit + kTolerance && a < -kTolerance)
        a = 0;
    return a;
}

// ---- direct motion ----

dmsDirectMotion::dmsDirectMotion() : dmsMotion(dmsMethod::DIRECT) {}

void dmsDirectMotion::CollectBodies(std::vector<dmsPassport*>& out) const
{
    if (dmsSensor* y = SensorParam(0))
        for (int i = 0; i < y->BodyCount(); ++i)
            out.push_back(y->MeasuredBody(i));
}

bool dmsDirectMotion::Verify()
{
    dmsSensor* y = SensorParam(0);
    dmsSensor* s = SensorParam(1);
    if (!y || !s)
        return false;
    const int level = SensorLevel(*y);
    if (level < 2 || level > 4)
        return Fail(47);
    if ((level == 2 || level == 3) && y->DerivativeCount() <= 0)
        return Fail(48);
    if (level == 2 && y->DerivativeCount() < 2)
        return Fail(49);
    if (!y->HasDimension(s->VariableUnit()))
        return Fail(50);
    // The value is written as an equation on Y's bodies only when the sensor gives its Jacobian row.
    if (!y->IsEquationSubject())
        return Fail(47);
    y_ = y;
    s_ = s;
    level_ = level;
    BindEquation(y->BodyCount(), vdcobject::kAccelerationLevel, vdcequation::kAccelerationLevel, {{y, y->BodyCount()}});
    return true;
}

bool dmsDirectMotion::ComputeJacobian()
{
    if (!y_ || !WriteSensorRow(*y_, 0))
        return Fail(51);
    return true;
}

bool dmsDirectMotion::ComputeAccelerationTerms()
{
    if (!y_ || !s_)
        return false;
    double gY = 0;
    if (!SensorAccelerationTerm(*y_, 0, gY))
        return Fail(51);
    accelerationTerm[0] = gY;
    const SolverStateView* view = CurrentSolverState();
    const double h = view && view->HasIntegrator() ? view->LastStep() : 0.0;
    double u = 0;
    if (!s_->CurrentValue(u))
        return false;
    double y = 0, dy = 0;
    switch (level_) {
    case 4: accelerationOffset[0] = u; return true;
    case 3:
        if (!(h > 0))
            return Fail(37);
        if (!y_->CurrentValue(y))
            return false;
        accelerationOffset[0] = (u - y) / h;
        return true;
    default:
        if (!(h > 0))
            return Fail(37);
        if (!y_->CurrentValue(y) || !y_->FirstDerivative(dy))
            return false;
        accelerationOffset[0] = 2 * (u - y - h * dy) / (h * h);
        return true;
    }
}

// ---- differential motions ----

template <int Method>
dmsDifMotion<Method>::dmsDifMotion() : dmsMotion(Method)
{
}

template <int Method>
void dmsDifMotion<Method>::CollectBodies(std::vector<dmsPassport*>& out) const
{
    if (dmsSensor* y = SensorParam(0))
        for (int i = 0; i < y->BodyCount(); ++i)
            out.push_back(y->MeasuredBody(i));
}

template <int Method>
bool dmsDifMotion<Method>::ReadCoefficients()
{
    const std::string name = FullDottedName(this);
    dmsPassport* first = SlotValue(*this, 2);
    dmsPassport* second = SlotValue(*this, 3);
    double a = 0, b = 0;
    if constexpr (Method == 103) {
        if (!HasDimension(first, TimeUnit(1))) {
            logErrorArgs2(21, 11, name, unitToString(TimeUnit(1)));
            return false;
        }
        if (!ReadValue(first, a))
            return false;
        if (!IsPositiveCoefficient(a))
            return Fail(19);
        if (!HasDimension(second, TimeUnit(1))) {
            logErrorArgs2(21, 12, name, unitToString(TimeUnit(1)));
            return false;
        }
        if (!ReadValue(second, b))
            return false;
        if (!IsPositiveCoefficient(b))
            return Fail(20);
        channel_.t2Squared = a * a;
        channel_.t1 = b;
    } else {
        if (!HasDimension(first, TimeUnit(-1))) {
            logErrorArgs2(21, 43, name, unitToString(TimeUnit(-1)));
            return false;
        }
        if (!ReadValue(first, a))
            return false;
        if (!IsPositiveCoefficient(a))
            return Fail(45);
        if (!HasDimension(second, Unit{})) {
            logErrorArgs2(21, 44, name, unitToString(Unit{}));
            return false;
        }
        if (!ReadValue(second, b))
            return false;
        if (b < -kTolerance)
            return Fail(46);
        const double t2 = 1.0 / (2.0 * std::numbers::pi * a);
        channel_.t2Squared = t2 * t2;
        channel_.t1 = b / (std::numbers::pi * a);
    }
    return true;
}

template <int Method>
bool dmsDifMotion<Method>::ReadLimits()
{
    const std::string name = FullDottedName(this);
    const Unit yUnit = y_->VariableUnit();
    ServoChannel& c = channel_;
    c.accelerationLimit = c.velocityLimit = c.lowerLimit = c.upperLimit = 0;
    auto inForce = [this](int index) -> dmsPassport* {
        dmsPassport* value = index < SlotCount() ? GetParam(index) : nullptr;
        return IsUnsetParameter(value) ? nullptr : value;
    };
    struct Limit {
        int index;
        int timePower;
        int dimensionCode;
        int zeroCode;  // 0: a zero value is allowed
        double* target;
    };
    const Limit limits[] = {
        {4, -2, 32, 34, &c.accelerationLimit},
        {5, -1, 33, 35, &c.velocityLimit},
        {6, 0, 13, 0, &c.lowerLimit},
        {7, 0, 14, 0, &c.upperLimit},
    };
    for (const Limit& limit : limits) {
        dmsPassport* value = inForce(limit.index);
        if (!value)
            continue;
        const Unit expected = WithTimePower(yUnit, limit.timePower);
        if (!HasDimension(value, expected)) {
            logErrorArgs2(21, limit.dimensionCode, name, unitToString(expected));
            return false;
        }
        double v = 0;
        const bool read = ReadValue(value, v);
        if (limit.zeroCode != 0 && (!read || IsWithinZeroTolerance(v)))
            return Fail(limit.zeroCode);
        if (!read)
            return false;
        *limit.target = v;
    }
    if (IsSet(c.lowerLimit) && IsSet(c.upperLimit) && c.lowerLimit - kTolerance > c.upperLimit)
        return Fail(16);
    return true;
}

template <int Method>
bool dmsDifMotion<Method>::Verify()
{
    dmsSensor* y = SensorParam(0);
    dmsSensor* s = SensorParam(1);
    if (!y || SensorLevel(*y) != 2 || !s || SensorLevel(*s) > 3)
        return Fail(8);
    if (s->VariableUnit().exponents != y->VariableUnit().exponents)
        return Fail(9);
    if (!ReadCoefficients())
        return false;
    y_ = y;
    s_ = s;
    if (!ReadLimits())
        return false;
    if (y->DerivativeCount() == 0)
        return Fail(10);
    // The value is written as an equation on Y's bodies only when the sensor gives its Jacobian row.
    if (!y->IsEquationSubject())
        return Fail(8);
    level_ = 2;
    using namespace vdcobject;
    BindEquation(y->BodyCount(), kPositionLevel | kVelocityLevel | kAccelerationLevel,
                 vdcequation::kPositionLevel | vdcequation::kVelocityLevel | vdcequation::kAccelerationLevel,
                 {{y, y->BodyCount()}});
    return true;
}

template <int Method>
bool dmsDifMotion<Method>::ComputeJacobian()
{
    if (!y_ || !WriteSensorRow(*y_, 0))
        return Fail(39);
    return true;
}

template <int Method>
bool dmsDifMotion<Method>::ComputePositionErrors()
{
    double y = 0;
    if (!y_ || !y_->CurrentValue(y))
        return Fail(39);
    positionError[0] = channel_.PositionError(y);
    return true;
}

template <int Method>
bool dmsDifMotion<Method>::ComputeVelocityErrors()
{
    double y = 0, dy = 0;
    if (!y_ || !y_->CurrentValue(y) || !y_->FirstDerivative(dy))
        return Fail(39);
    velocityError[0] = channel_.VelocityError(y, dy);
    return true;
}

template <int Method>
bool dmsDifMotion<Method>::ComputeAccelerationTerms()
{
    if (!y_ || !s_)
        return false;
    double gY = 0;
    if (!SensorAccelerationTerm(*y_, 0, gY))
        return Fail(39);
    accelerationTerm[0] = gY;
    double y = 0, dy = 0, u = 0;
    if (!y_->CurrentValue(y))
        return false;
    if (!y_->FirstDerivative(dy))
        return Fail(39);
    if (!s_->CurrentValue(u))
        return Fail(38);
    accelerationOffset[0] = channel_.Acceleration(u, y, dy);
    return true;
}

template class dmsDifMotion<103>;
template class dmsDifMotion<104>;

namespace {

bool (*g_previousSwitch)(const dmsPassport*) = nullptr;

// The run leaves switched-off motions out; other objects are answered by the hook installed before.
bool MotionSwitchedOn(const dmsPassport* object)
{
    if (const auto* motion = dynamic_cast<const dmsMotion*>(object))
        return motion->IsEnabled();
    return g_previousSwitch ? g_previousSwitch(object) : true;
}

}  // namespace

void InstallMotionClasses()
{
    if (Bodies().IsSwitchedOn != &MotionSwitchedOn) {
        g_previousSwitch = Bodies().IsSwitchedOn;
        Bodies().IsSwitchedOn = &MotionSwitchedOn;
    }
    SetMotionConstructor(dmsMethod::IDEAL, []() -> dmsPassport* { return new dmsIdealMotion(); });
    SetMotionConstructor(dmsMethod::DIFFERENTIAL, []() -> dmsPassport* { return new dmsDifMotion<103>(); });
    SetMotionConstructor(dmsMethod::DIFFERENTIAL_FREQUENCY, []() -> dmsPassport* { return new dmsDifMotion<104>(); });
    SetMotionConstructor(dmsMethod::DIRECT, []() -> dmsPassport* { return new dmsDirectMotion(); });
}
