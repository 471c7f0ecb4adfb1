/*
 * Checks design variables and constraints for the optimisation commands and keeps their accepted
 * values. Each Verify resolves the parameters, checks kind, unit and value in that order, and
 * changes the fields only once everything has passed. A constraint also turns its bounds into a
 * list of inequality expressions, which read the sensor through SensorValue, while IsSatisfied
 * compares the current sensor value with the bounds directly. The install function registers the
 * makers of both classes.
 */
#include "analysis/multirun/OptimisationElements.h"

#include <cmath>
#include <stdexcept>

#include "analysis/multirun/MultiRunSupport.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

using multirun::Independent;
using multirun::KeyParam;
using multirun::Positional;
using multirun::ValueOf;

namespace {

bool SameUnit(dmsPassport* a, dmsPassport* b)
{
    dmsBaseVariable* va = AsVariable(a);
    dmsBaseVariable* vb = AsVariable(b);
    // Only the dimensions are compared, and an object that is not a variable fails.
    return va && vb && va->VariableUnit().sameDimension(vb->VariableUnit());
}

bool Fail(int code, const dmsPassport* argument)
{
    if (argument)
        logErrorArg(37, code, multirun::ShownName(argument));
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
    // The return type has no room for a failure, so a missing sensor or value is thrown as an
    // exception; whoever evaluates an expression must be prepared for it.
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
    // The varied parameter is a scalar of the model; its start, scale and bounds may be numbers.
    if (px && !dynamic_cast<dmsScalar*>(px))
        return Fail(116, px);
    // Each parameter given must be a number or a scalar that can be varied, so none of them can
    // shift while the optimiser changes another. Missing ones are passed over here and handled by
    // the next check.
    for (dmsPassport* p : {px, px0, pk, pl, pu})
        if (p && !Independent(p))
            return Fail(116, p);
    // If the varied scalar is missing, the message names this object; a missing start or scale
    // passes a null pointer, which gives the message without a name.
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
    // The scale factor must exceed 1e-8, so zero and negative factors are refused as well.
    if (!ValueOf(pk, scale) || !(scale > 1e-8))
        return Fail(121, nullptr);
    // Infinite defaults stand for absent bounds and let the comparisons below run unchanged.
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
    // The tolerance also applies to the start: with an upper bound of 10, a start of 10.000000005
    // passes and is stored unchanged.
    if (!(lo - 1e-8 <= start && start <= hi + 1e-8))
        return Fail(123, nullptr);
    // A refused check keeps what the last successful one accepted.
    x = dynamic_cast<dmsScalar*>(px);
    // The source objects are kept beside their numbers. For an absent bound the object is null
    // while the number is infinite.
    initialObject = px0;
    scaleObject = pk;
    lowerObject = pl;
    upperObject = pu;
    k = scale;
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
    dmsBaseVariable* measured = AsVariable(ps);
    if (!measured)
        return false;
    if (pl) {
        if (!Independent(pl))
            return Fail(116, pl);
        // The comma operator logs first and then yields false as the result.
        if (!SameUnit(ps, pl))
            return logErrorArgs2(37, 124, multirun::ShownName(ps), multirun::ShownName(pl)), false;
    }
    if (pu) {
        if (!Independent(pu))
            return Fail(116, pu);
        if (!SameUnit(ps, pu))
            return logErrorArgs2(37, 125, multirun::ShownName(ps), multirun::ShownName(pu)), false;
    }
    // An absent bound is stored as 0 here, not as infinity, so lowerGiven and upperGiven must be
    // consulted before either number is used.
    double lo = 0, hi = 0;
    if ((pl && !ValueOf(pl, lo)) || (pu && !ValueOf(pu, hi)))
        return false;
    // Unlike a design variable, a constraint needs a real gap between its bounds: 5 and 5 are
    // refused, 5 and 5.1 pass.
    if (pl && pu && !(hi - 1e-8 > lo))
        return Fail(126, ps);
    // A refused check keeps what the last successful one accepted.
    sensor = measured;
    lowerObject = pl;
    upperObject = pu;
    lowerGiven = pl != nullptr;
    upperGiven = pu != nullptr;
    lower = lo;
    upper = hi;
    // The list is rebuilt on each successful check, so repeated checks do not pile up expressions.
    // It holds the lower bound first, then the upper, and stays empty when neither is given.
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
    // A sensor without a value counts as a violated constraint, not as an error.
    if (!sensor || !sensor->CurrentValue(v))
        return false;
    if (lowerGiven && v < lower - 1e-8)
        return false;
    // Both bounds allow 1e-8 of slack: with an upper bound of 10, a value of 10.000000005 still
    // satisfies the constraint and 10.1 does not.
    if (upperGiven && upper < v - 1e-8)
        return false;
    return true;
}

void InstallOptimisationElements()
{
    RegisterObjectCreator(dmsType::DESIGN_VARIABLE, &MakeDesignVariable);
    RegisterObjectCreator(dmsType::RESTRICTION, &MakeConstraint);
}
