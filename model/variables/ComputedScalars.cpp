#include "model/variables/ComputedScalars.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/functions/FunctionSupport.h"
#include "model/functions/dmsFunction.h"

using namespace functionsupport;

bool dmsScalarFixValue::Verify()
{
    dmsPassport* p = GetParam(0);
    dmsBaseVariable* source = p && p != this ? AsVariable(p) : nullptr;
    if (!source || source == this)
        return false;
    unit_ = source->VariableUnit();
    double value = 0.0;
    const bool ok = source->CurrentValue(value);
    if (ok)
        value_ = value;
    return ok;
}

bool dmsScalarIntegral::Verify()
{
    dmsFunction* f = SlotFunction(this, 0);
    if (!f || f == static_cast<dmsPassport*>(this))
        return false;
    if (f->ArgumentCount() > 1) {
        ReportNamed2(26, 38, this, f);
        return false;
    }
    const Unit argument = f->ArgumentUnit(0);
    dmsBaseVariable* lower = SlotVariable(this, 1);
    if (!lower || !lower->MatchUnit(argument)) {
        ReportNamed(26, 39, this);
        return false;
    }
    dmsBaseVariable* upper = SlotVariable(this, 2);
    if (!upper || !upper->MatchUnit(argument)) {
        ReportNamed(26, 40, this);
        return false;
    }
    double tolerance = kDefaultTolerance;
    if (IsGiven(this, 3)) {
        dmsBaseVariable* given = SlotVariable(this, 3);
        double value = 0.0;
        if (!given || !given->CurrentValue(value)) {
            ReportNamed(26, 41, this);
            return false;
        }
        if (value < -1e-8) {
            ReportNamed(26, 42, this);
            return false;
        }
        if (!given->MatchUnit(Unit{})) {
            ReportNamed(26, 43, this);
            return false;
        }
        tolerance = value;
    }
    double a = 0.0;
    double b = 0.0;
    double result = 0.0;
    const auto integral = [f, tolerance](double from, double to, double* part) {
        return f->Integrate1(from, to, tolerance, part);
    };
    if (!lower->CurrentValue(a) || !upper->CurrentValue(b) ||
        !functionsupport::CheckedIntegral(integral, a, b, tolerance, &result)) {
        ReportNamed(26, 41, this);
        return false;
    }
    value_ = result;
    Unit unit = f->ValueUnit();
    unit *= argument;
    unit_ = unit;
    return true;
}
