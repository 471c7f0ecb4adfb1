#include "analysis/multirun/OptimisationElements.h"

#include <cmath>
#include <stdexcept>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The object given for a key, resolved; null when the key is not given.
dmsPassport* KeyParam(const dmsPassport& owner, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int slot = dictionary ? dictionary->FindParamByKey(owner.TypeCode(), owner.MethodCode(), key) : -1;
    dmsPassport* p = slot >= 0 && slot < owner.SlotCount() ? owner.GetParam(slot) : nullptr;
    return p ? p->GetResolvedTarget() : nullptr;
}

dmsPassport* Positional(const dmsPassport& owner, int slot)
{
    dmsPassport* p = slot < owner.SlotCount() ? owner.GetParam(slot) : nullptr;
    return p ? p->GetResolvedTarget() : nullptr;
}

// A scalar whose value depends on no other object: one defined by a number.
bool Independent(dmsPassport* object)
{
    auto* scalar = object ? dynamic_cast<dmsScalar*>(object) : nullptr;
    return scalar && scalar->CanBeVaried();
}

bool SameUnit(dmsPassport* a, dmsPassport* b)
{
    dmsBaseVariable* va = AsVariable(a);
    dmsBaseVariable* vb = AsVariable(b);
    return va && vb && va->VariableUnit().sameDimension(vb->VariableUnit());
}

bool ValueOf(dmsPassport* object, double& out)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->CurrentValue(out) && std::isfinite(out);
}

bool Fail(int code, const dmsPassport* argument)
{
    if (argument)
        logErrorArg(37, code, FullDottedName(argument));
    else
        logError(37, code);
    return false;
}

dmsPassport* MakeDesignVariable(int /*type*/, int method)
{
    return method == dmsMethod::VOIDdms ? new dmsDesignVariable() : nullptr;
}

dmsPassport* MakeConstraint(int /*type*/, int method)
{
    return method == dmsMethod::VOIDdms ? new dmsConstraint() : nullptr;
}

}  // namespace

double ConstraintExpression::SensorValue() const
{
    double v = 0;
    if (!sensor || !sensor->CurrentValue(v))
        throw std::runtime_error("constraint sensor has no value");
    return v;
}

// ---- design variable ----

dmsDesignVariable::dmsDesignVariable()
    : dmsPassport(dmsType::DESIGN_VARIABLE, dmsMethod::VOIDdms, 5, std::nullopt, nullptr)
{
}

bool dmsDesignVariable::Verify()
{
    dmsPassport* px = Positional(*this, 0);
    dmsPassport* px0 = Positional(*this, 1);
    dmsPassport* pk = Positional(*this, 2);
    dmsPassport* pl = KeyParam(*this, dmsKey::keyLOWER_BOUND);
    dmsPassport* pu = KeyParam(*this, dmsKey::keyUPPER_BOUND);
    for (dmsPassport* p : {px, px0, pk, pl, pu})
        if (p && !Independent(p))
            return Fail(116, p);
    if (!px || !px0 || !pk)
        return Fail(116, px ? (px0 ? pk : px0) : static_cast<dmsPassport*>(this));
    if (!SameUnit(px, px0))
        return Fail(117, px);
    if (!AsVariable(pk)->VariableUnit().isDimensionless())
        return Fail(118, nullptr);
    if (pl && !SameUnit(px, pl))
        return Fail(119, px);
    if (pu && !SameUnit(px, pu))
        return Fail(120, px);
    double scale = 0;
    if (!ValueOf(pk, scale) || !(scale > 1e-8))
        return Fail(121, nullptr);
    k = scale;
    double lo = -std::numeric_limits<double>::infinity();
    double hi = std::numeric_limits<double>::infinity();
    if (pl && !ValueOf(pl, lo))
        return false;
    if (pu && !ValueOf(pu, hi))
        return false;
    if (hi < lo - 1e-8)
        return Fail(122, nullptr);
    double start = 0;
    if (!ValueOf(px0, start))
        return false;
    if (!(lo - 1e-8 <= start && start <= hi + 1e-8))
        return Fail(123, nullptr);
    x = dynamic_cast<dmsScalar*>(px);
    x0 = start;
    lower = lo;
    upper = hi;
    return true;
}

// ---- constraint ----

dmsConstraint::dmsConstraint() : dmsPassport(dmsType::RESTRICTION, dmsMethod::VOIDdms, 3, std::nullopt, nullptr) {}

bool dmsConstraint::Verify()
{
    dmsPassport* ps = Positional(*this, 0);
    dmsPassport* pl = KeyParam(*this, dmsKey::keyLOWER_BOUND);
    dmsPassport* pu = KeyParam(*this, dmsKey::keyUPPER_BOUND);
    sensor = AsVariable(ps);
    if (!sensor)
        return false;
    if (pl) {
        if (!Independent(pl))
            return Fail(116, pl);
        if (!SameUnit(ps, pl))
            return logErrorArgs2(37, 124, FullDottedName(ps), FullDottedName(pl)), false;
    }
    if (pu) {
        if (!Independent(pu))
            return Fail(116, pu);
        if (!SameUnit(ps, pu))
            return logErrorArgs2(37, 125, FullDottedName(ps), FullDottedName(pu)), false;
    }
    lowerGiven = pl && ValueOf(pl, lower);
    upperGiven = pu && ValueOf(pu, upper);
    if ((pl && !lowerGiven) || (pu && !upperGiven))
        return false;
    if (lowerGiven && upperGiven && !(upper - 1e-8 > lower))
        return Fail(126, ps);
    expressions.clear();
    if (lowerGiven)
        expressions.push_back(
            std::make_shared<ConstraintReversedExpression>(sensor, lower, ConstraintExpression::Inequality));
    if (upperGiven)
        expressions.push_back(
            std::make_shared<ConstraintDirectExpression>(sensor, upper, ConstraintExpression::Inequality));
    return true;
}

bool dmsConstraint::IsSatisfied()
{
    double v = 0;
    if (!sensor || !sensor->CurrentValue(v))
        return false;
    if (lowerGiven && v < lower - 1e-8)
        return false;
    if (upperGiven && upper < v - 1e-8)
        return false;
    return true;
}

void InstallOptimisationElements()
{
    RegisterObjectCreator(dmsType::DESIGN_VARIABLE, &MakeDesignVariable);
    RegisterObjectCreator(dmsType::RESTRICTION, &MakeConstraint);
}
