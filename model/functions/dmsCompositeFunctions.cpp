/*
 * Evaluates functions by calling other functions: directly, with the argument shifted into one
 * period, or by searching for the argument that yields a given value. Verify takes the source from
 * a parameter slot and derives the units from it; the abstract function parses its units from text
 * and receives its source through SetImplementation. The pointers are kept between calls without
 * ownership, so a source has to outlive its use here. Evaluation returns false while no source is
 * bound.
 */
#include "model/functions/dmsCompositeFunctions.h"

#include <cmath>
#include <limits>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/values/ReferenceObjects.h"
#include "model/variables/dmsBaseVariable.h"
#include "solver/nlsolver/BrentRootFinder.h"

using namespace functionsupport;

// ---- reference ----

dmsRefFunction::dmsRefFunction() : dmsFunction(methodcode::REFERENCE, 1) {}

// Asks the target for its own target, so a reference to a reference ends at the final object.
dmsPassport* dmsRefFunction::GetTarget()
{
    dmsPassport* p = GetParamRaw(0);
    return p ? p->GetTarget() : this;
}

bool dmsRefFunction::Verify()
{
    // Without a target the reference has nothing to evaluate: it is refused rather than left to
    // answer for a function that is not there.
    dmsFunction* target = AsFunction(GetParam(0));
    if (!target || target == this) {
        target_ = nullptr;
        return false;
    }
    // Units are copied, one for each argument, so a later change in the target shows up here only
    // after another Verify.
    target_ = target;
    valueUnit_ = target->ValueUnit();
    argumentUnits_.clear();
    for (int i = 0; i < target->ArgumentCount(); ++i)
        argumentUnits_.push_back(target->ArgumentUnit(static_cast<unsigned>(i)));
    return true;
}

int dmsRefFunction::Smoothness() { return Bound() ? Bound()->Smoothness() : 0; }
double dmsRefFunction::ArgumentMin(unsigned i) { return Bound() ? Bound()->ArgumentMin(i) : 0.0; }
double dmsRefFunction::ArgumentMax(unsigned i) { return Bound() ? Bound()->ArgumentMax(i) : 0.0; }
double dmsRefFunction::ValueMin() { return Bound() ? Bound()->ValueMin() : 0.0; }
double dmsRefFunction::ValueMax() { return Bound() ? Bound()->ValueMax() : 0.0; }

// Without a bound target the call returns false and leaves out untouched; the derivatives and
// Integrate1 below do the same.
bool dmsRefFunction::Calc(double* out, double x0, double x1, double x2, double x3, double x4)
{
    return Bound() && Bound()->Calc(out, x0, x1, x2, x3, x4);
}

bool dmsRefFunction::CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return Bound() && Bound()->CalcD1(out, i, x0, x1, x2, x3, x4);
}

bool dmsRefFunction::CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return Bound() && Bound()->CalcD2(out, i, x0, x1, x2, x3, x4);
}

bool dmsRefFunction::CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                                 double x4)
{
    return Bound() && Bound()->CalcD2Mixed(out, i, j, x0, x1, x2, x3, x4);
}

bool dmsRefFunction::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2, double x3,
                            double x4)
{
    return Bound() && Bound()->CalcD3(out, i, j, k, x0, x1, x2, x3, x4);
}

bool dmsRefFunction::Integrate1(double lower, double x, double relTol, double* out)
{
    return Bound() && Bound()->Integrate1(lower, x, relTol, out);
}

// ---- abstract ----

dmsAbstractFunction::dmsAbstractFunction() : dmsFunction(methodcode::FUNCTION_ABSTRACT, 2) {}

// Slot 0 holds the text of the value unit, slot 1 a list of strings with the argument units in
// order. The implementation is not examined here, so a successful Verify does not mean that Calc
// can answer.
bool dmsAbstractFunction::Verify()
{
    if (!CheckElementTypes(this, 1, typecode::STRING))
        return false;
    std::string text;
    Unit unit;
    if (!SlotText(this, 0, text) || !parseUnit(unit, text)) {
        ReportNamed(26, 134, this);
        return false;
    }
    valueUnit_ = unit;
    argumentUnits_.clear();
    std::vector<dmsPassport*> elements;
    SlotListElements(this, 1, elements);
    for (dmsPassport* element : elements) {
        // The cast yields null for an empty element as well as for a wrong type, so both end in
        // the same report.
        auto* string = dynamic_cast<dmsString*>(element ? element->GetTarget() : nullptr);
        Unit argument;
        if (!string || !parseUnit(argument, string->Text())) {
            ReportNamed(26, 134, this);
            return false;
        }
        argumentUnits_.push_back(argument);
    }
    return true;
}

bool dmsAbstractFunction::Calc(double* out, double x0, double x1, double x2, double x3, double x4)
{
    return implementation_ && implementation_->Calc(out, x0, x1, x2, x3, x4);
}

bool dmsAbstractFunction::CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return implementation_ && implementation_->CalcD1(out, i, x0, x1, x2, x3, x4);
}

bool dmsAbstractFunction::CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    return implementation_ && implementation_->CalcD2(out, i, x0, x1, x2, x3, x4);
}

bool dmsAbstractFunction::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2,
                                 double x3, double x4)
{
    return implementation_ && implementation_->CalcD3(out, i, j, k, x0, x1, x2, x3, x4);
}

// ---- periodic ----

dmsPeriodicFunction::dmsPeriodicFunction() : dmsFunction(methodcode::PERIODIC, 3) { argumentUnits_ = {Unit{}}; }

bool dmsPeriodicFunction::Verify()
{
    // Without its source, start or period the function could only divide by zero or call nothing.
    source_ = SlotFunction(this, 0);
    // A function that is its own source would make Calc call itself without end.
    if (!source_ || source_ == this || !GetParam(1) || !GetParam(2)) {
        source_ = nullptr;
        return false;
    }
    if (source_->ArgumentCount() >= 2) {
        ReportNamed(26, 73, this);
        return false;
    }
    argumentUnits_ = {source_->ArgumentUnit(0)};
    dmsBaseVariable* start = SlotVariable(this, 1);
    dmsBaseVariable* period = SlotVariable(this, 2);
    if (!start || !period)
        return false;
    if (source_->ArgumentCount() == 1 && !start->MatchUnit(argumentUnits_[0])) {
        ReportNamed2(26, 74, this, source_);
        return false;
    }
    if (!period->MatchUnit(source_->ArgumentUnit(0))) {
        ReportNamed2(26, 75, this, source_);
        return false;
    }
    if (!start->CurrentValue(x0_) || !period->CurrentValue(period_))
        return false;
    // The absolute value admits a negative period; only one too close to zero to divide by is
    // refused.
    if (std::fabs(period_) <= zeroTolerance()) {
        ReportNamed(26, 76, this);
        return false;
    }
    valueUnit_ = source_->ValueUnit();
    return true;
}

double dmsPeriodicFunction::ArgumentMin(unsigned) { return x0_ - std::fabs(period_); }
double dmsPeriodicFunction::ArgumentMax(unsigned) { return x0_ + 2.0 * std::fabs(period_); }

bool dmsPeriodicFunction::Calc(double* out, double x, double, double, double, double)
{
    if (!source_ || period_ == 0.0)
        return false;
    const double tol = zeroTolerance();
    const double d = x - x0_, q = d / period_;
    // A whole number of periods beyond the 32-bit range has no integer count to subtract: there the exact
    // remainder of the offset is taken, given the sign of the period (the start of a period for a
    // whole number of them), as the count would place it.
    if (!(std::fabs(q) < 2147483647.0)) {
        double r = std::fmod(d, period_);
        // fmod takes the sign of the offset, which may oppose the period: an offset of -5 with
        // period 3 leaves -2, and adding the period gives 1.
        if (r != 0 && (r < 0) != (period_ < 0))
            r += period_;
        return source_->Calc(out, x0_ + r, 0.0, 0.0, 0.0, 0.0);
    }
    // s is -1 below the start and 0 otherwise; offsets inside the tolerance count as the start
    // itself. For x0 = 0 and period 2, x = 5 gives n = 2 and maps to 1, while x = -3 gives n = -1,
    // n + s = -2 and maps to 1 too.
    const int s = (x <= x0_ && std::fabs(d) > tol) ? -1 : 0;
    auto n = static_cast<std::int32_t>(s == 0 ? std::floor(q) : std::ceil(q));
    // A whole number of periods below the start lands on the start: with x0 = 0 and period 2, x =
    // -4 gives n = -2, raised to -1, and n + s = -2 maps it to 0. The test n != 0 spares points
    // just below the start, which would otherwise stay outside the period.
    if (s == -1 && n != 0 && std::fabs(q - n) <= tol)
        n += 1;
    const double mapped = x - (static_cast<double>(n) + s) * period_;
    return source_->Calc(out, mapped, 0.0, 0.0, 0.0, 0.0);
}

// ---- inverse ----

dmsInverseFunction::dmsInverseFunction() : dmsFunction(methodcode::INVERSE, 4) { argumentUnits_ = {Unit{}}; }

// Slot 0 is the source, slot 1 an optional tolerance, slots 2 and 3 the optional ends of the
// search interval, given both or not at all.
bool dmsInverseFunction::Verify()
{
    source_ = SlotFunction(this, 0);
    // Reset first, because an earlier Verify may have set these from slots that are empty now.
    hasInterval_ = false;
    tolerance_ = 1e-9;
    // Without a source there is nothing to invert: refused instead of evaluating a null function.
    if (!source_ || source_ == this) {
        source_ = nullptr;
        return false;
    }
    if (source_->ArgumentCount() != 1) {
        ReportNamed(26, 77, this);
        return false;
    }
    if (argumentUnits_.empty())
        argumentUnits_.emplace_back();
    // The inverse takes values of the source and returns arguments, so the units trade places.
    argumentUnits_[0] = source_->ValueUnit();
    const Unit argument = source_->ArgumentUnit(0);
    if (IsGiven(this, 1)) {
        dmsBaseVariable* tolerance = SlotVariable(this, 1);
        if (!tolerance || !tolerance->MatchUnit(argument)) {
            ReportNamed2(26, 78, this, source_);
            return false;
        }
        if (!tolerance->CurrentValue(tolerance_))
            return false;
    }
    if (IsGiven(this, 2)) {
        dmsBaseVariable* start = SlotVariable(this, 2);
        if (!start || !start->MatchUnit(argument)) {
            ReportNamed2(26, 74, this, source_);
            return false;
        }
        hasInterval_ = true;
        if (!start->CurrentValue(lo_))
            return false;
    }
    if (!IsGiven(this, 3)) {
        if (hasInterval_) {
            ReportNamed(26, 80, this);
            return false;
        }
    } else {
        if (!hasInterval_) {
            ReportNamed(26, 80, this);
            return false;
        }
        dmsBaseVariable* end = SlotVariable(this, 3);
        if (!end || !end->MatchUnit(argument)) {
            ReportNamed2(26, 79, this, source_);
            return false;
        }
        if (!end->CurrentValue(hi_))
            return false;
        if (lo_ > hi_) {
            ReportNamed(26, 81, this);
            return false;
        }
    }
    valueUnit_ = argument;
    return true;
}

namespace {

// Carries the source and the wanted value through the untyped pointer that Residual receives.
struct InverseContext {
    dmsFunction* source;
    double y;
};

bool Residual(void* context, double x, double* out)
{
    auto* c = static_cast<InverseContext*>(context);
    double f = 0.0;
    if (!c->source->Calc(&f, x, 0.0, 0.0, 0.0, 0.0))
        return false;
    *out = f - c->y;
    return true;
}

// Residuals within 1e-8 of zero count as 0. As 0 differs from 1 and -1, an end that nearly hits y
// completes a bracket in Solve unless the other end is as close.
int DeadZoneSign(double v) { return v > 1e-8 ? 1 : (v < -1e-8 ? -1 : 0); }

}  // namespace

// Works in stages: accept an end that already fits, clamp to a given interval, look for a bracket,
// then refine it. Without an interval the search starts from 0 and 1.
bool dmsInverseFunction::Solve(double y, double& x)
{
    if (!source_)
        return false;
    InverseContext context{source_, y};
    double lo = hasInterval_ ? lo_ : 0.0, hi = hasInterval_ ? hi_ : 1.0;
    double fLo = 0.0, fHi = 0.0;
    // An end where the source has no finite number neither brackets nor bounds the search.
    if (!source_->Calc(&fLo, lo, 0, 0, 0, 0) || !source_->Calc(&fHi, hi, 0, 0, 0, 0) || !std::isfinite(fLo) ||
        !std::isfinite(fHi))
        return false;
    double gLo = fLo - y, gHi = fHi - y;
    if (tolerance_ > std::fabs(gLo)) {
        x = lo;
        return true;
    }
    if (tolerance_ > std::fabs(gHi)) {
        x = hi;
        return true;
    }
    // A y beyond the values at the interval's ends yields the end with the nearer value instead of
    // a failure. For f(x) = x * x on [1, 3], y = 10 exceeds 9 and gives x = 3, while y = 4 leaves
    // residuals -3 and 5 and goes on to the root finder.
    if (hasInterval_) {
        const bool rising = fHi > fLo;
        if ((rising && y > fHi) || (!rising && y < fHi)) {
            x = hi;
            return true;
        }
        if ((rising && y < fLo) || (!rising && y > fLo)) {
            x = lo;
            return true;
        }
    }
    const int sLo = DeadZoneSign(gLo);
    int sHi = DeadZoneSign(gHi);
    // The residual grows away from zero towards 1, so the search turns to the negative side. For
    // f(x) = x and y = -5 the residuals 5 and 6 switch hi to -1, where it is 4; the loop below
    // then reaches -10 with -5 and has its bracket.
    if (!hasInterval_ && sLo == sHi && ((sLo > 0 && gHi > gLo) || (sLo < 0 && gHi < gLo))) {
        hi = -hi;
        if (!Residual(&context, hi, &gHi))
            return false;
        sHi = DeadZoneSign(gHi);
    }
    // The division leaves room for one more multiplication by 10, so hi cannot overflow before the
    // test sees it.
    const double limit = std::numeric_limits<double>::max() / 1000.0;
    // With an interval, the clamping has put y between the end values, so equal signs mean that
    // both ends lie in the dead zone; hi then moves a tenth of the way towards lo per step.
    // Without one, hi grows tenfold and lo stays at 0.
    while (sLo == sHi) {
        if (hasInterval_) {
            hi -= 0.1 * (hi - lo);
            if (std::fabs(hi - lo) <= zeroTolerance())
                return false;
        } else {
            hi *= 10.0;
            if (std::fabs(hi) > limit)
                return false;
        }
        if (!Residual(&context, hi, &gHi))
            return false;
        sHi = DeadZoneSign(gHi);
    }
    // lo may exceed hi here, after a search on the negative side. The context is a local that
    // outlives the finder's work.
    BrentRootFinder finder(std::fabs(tolerance_), std::fabs(tolerance_));
    finder.function = &Residual;
    finder.context = &context;
    return finder.Solve(lo, gLo, hi, gHi, &x);
}

// The result is written only on success; a failure inside Solve, whatever its cause, becomes one
// report naming y.
bool dmsInverseFunction::Calc(double* out, double y, double, double, double, double)
{
    lastY_ = y;
    double x = 0.0;
    if (Solve(y, x)) {
        *out = x;
        return true;
    }
    ReportNoValue(this, ShortestText(y));
    return false;
}
