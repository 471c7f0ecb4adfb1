/*
 * Presents the time derivative of another sensor as a sensor of its own. Verify must resolve the
 * source first, since the value, unit, level, bodies and equation terms all come from it.
 * Everything is shifted by one order: this value is the source's first rate, and this first rate
 * is the source's second.
 */
#include "mechanics/sensors/DerivativeSensor.h"

#include <memory>

#include "base/MessageLog.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/DependencySets.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ReferenceObjects.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Part.h"

dmsDerivative::dmsDerivative() : dmsSensor(kMethodCode, 1) {}

bool dmsDerivative::Verify()
{
    SetValid(false);
    // A named reference to a sensor holds only its target's value: the derivative is the named sensor's.
    source_ = ReferencedSensor(GetParam(0));
    if (!source_ || source_ == this || source_->DerivativeCount() == 0) {
        logErrorArg(20, 1, FullDottedName(this));
        return false;
    }
    Unit unit = source_->VariableUnit();
    Unit time;
    time.exponents[kTime] = 1;
    unit /= time;
    SetVariableUnit(unit);
    // The accepted source levels 1 to 3 put this sensor at 2 to 4, one above the source, so that
    // its level tells it apart as dependent on the source.
    const int level = source_->UpdateLevel();
    if (level < 1 || level > 3) {
        logErrorArg(20, 1, FullDottedName(this));
        return false;
    }
    SetChannel(level + 1);
    return true;
}

void dmsDerivative::RecomputeUpdateLevel()
{
    if (source_)
        SetChannel(source_->UpdateLevel() + 1);
}

int dmsDerivative::DerivativeCount() const
{
    if (!source_ || source_->DerivativeCount() == 0)
        return 0;
    // One order is used up as the value: a signed angle offering 2 leaves 1 here.
    return source_->DerivativeCount() - 1;
}

void dmsDerivative::Compute()
{
    double value = 0.0;
    const bool valid = source_ && source_->FirstDerivative(value);
    SetComputed(value, valid);
}

bool dmsDerivative::FirstDerivative(double& out) { return source_ && source_->SecondDerivative(out); }

dmsPassport* dmsDerivative::MeasuredBody(int index) const { return source_ ? source_->MeasuredBody(index) : nullptr; }

bool dmsDerivative::MeasuredFrame(int index, SensorFrame& frame) const
{
    return source_ && source_->MeasuredFrame(index, frame);
}

// The row passes unchanged because differentiating the rate J·v gives J·a plus a velocity term, so
// velocities and accelerations share the same coefficients.
bool dmsDerivative::FillJacobian(double* rows) { return source_ && source_->FillJacobian(rows); }

bool dmsDerivative::FillAccelerationTerm(double& out) { return source_ && source_->FillAccelerationTerm(out); }

DependencySets dmsDerivative::CollectDependencies()
{
    DependencySets sets;
    if (!source_)
        return sets;
    // The source's bodies go into the second set, not into bodies; a body that is no dmsPassport
    // is dropped.
    for (Part* body : source_->CollectDependencies().bodies)
        if (auto* object = dynamic_cast<dmsPassport*>(body))
            sets.second.insert(object);
    return sets;
}

void InstallDerivativeSensorKind()
{
    RegisterSensorKind(dmsDerivative::kMethodCode, [](int) -> dmsPassport* { return new dmsDerivative(); });
}
