/*
 * Turns parameter slots into cached coefficients and evaluates closed formulas with derivatives up
 * to the third order. Each Verify here checks units and ranges, stops at the first problem and
 * returns false. Calc and the derivative methods do not check that Verify has succeeded, so it
 * must run first, and again after a parameter changes. The two hyperbola classes differ in how
 * Verify obtains the scale and leave evaluation to their base class, which can fail near the
 * asymptote.
 */
#include "model/functions/dmsAnalyticFunctions.h"

#include <cmath>
#include <numbers>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

using namespace functionsupport;

namespace {

constexpr double kPi = std::numbers::pi;
// Parameters must exceed this margin, and evaluation stops this far short of the asymptote, which
// keeps the divisor a - x above zero.
constexpr double kHyperGap = 1e-8;

bool SameDimension(const Unit& a, const Unit& b) { return a.exponents == b.exponents; }

// (26,2): argument 1 of the function has the wrong dimension.
void ReportArgumentUnit(const dmsPassport* object)
{
    logError(26, 2);
    addMessageIntArg(1);
    addMessageArg(FullDottedName(object));
}

void ReportValueName(const dmsPassport* object, const char* name)
{
    logError(26, 94);
    addMessageArg(FullDottedName(object));
    addMessageArg(name);
}

}  // namespace

// ---- sine ----

dmsSinFunction::dmsSinFunction() : dmsFunction(methodcode::FUNCTION_SIN, 3) { argumentUnits_ = {Unit{}}; }

// Slot 0 is the amplitude, slot 1 the period, slot 2 the shift. The period supplies the argument
// unit.
bool dmsSinFunction::Verify()
{
    valueUnit_ = SlotUnit(this, 0);
    argumentUnits_ = {SlotUnit(this, 1)};
    Unit shift = SlotUnit(this, 2);
    // Units of the same dimension cancel out; a remainder means that the shift cannot be
    // subtracted from x.
    shift /= argumentUnits_[0];
    if (!shift.isDimensionless()) {
        ReportNamed(26, 0, this);
        return false;
    }
    double period = 0.0;
    if (!ReadSlot(this, 0, amplitude_) || !ReadSlot(this, 1, period) || !ReadSlot(this, 2, shift_))
        return false;
    // The period becomes a divisor; a negative one is refused too.
    if (period <= zeroTolerance()) {
        ReportNamed(26, 1, this);
        return false;
    }
    omega_ = 2.0 * kPi / period;
    return true;
}

double dmsSinFunction::ValueMin() { return amplitude_ == 0.0 ? 1.0 : std::fabs(1.1 * amplitude_); }

bool dmsSinFunction::Calc(double* out, double x, double, double, double, double)
{
    *out = amplitude_ * std::sin(omega_ * (x - shift_));
    return true;
}

bool dmsSinFunction::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    *out = i == 0 ? amplitude_ * omega_ * std::cos(omega_ * (x - shift_)) : 0.0;
    return true;
}

bool dmsSinFunction::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    *out = i == 0 ? -amplitude_ * omega_ * omega_ * std::sin(omega_ * (x - shift_)) : 0.0;
    return true;
}

bool dmsSinFunction::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double)
{
    *out = i == 0 && j == 0 && k == 0 ? -amplitude_ * std::pow(omega_, 3) * std::cos(omega_ * (x - shift_)) : 0.0;
    return true;
}

// ---- jump ----

dmsJumpFunction::dmsJumpFunction() : dmsFunction(methodcode::FUNCTION_JUMP, 4) { argumentUnits_ = {Unit{}}; }

// Slot 0 is the start, slot 1 the length, slots 2 and 3 the levels before and after the step. Each
// pair has to share a dimension because Calc adds or subtracts its members.
bool dmsJumpFunction::Verify()
{
    valueUnit_ = SlotUnit(this, 2);
    argumentUnits_ = {SlotUnit(this, 1)};
    if (!SameDimension(SlotUnit(this, 0), argumentUnits_[0])) {
        ReportArgumentUnit(this);
        return false;
    }
    if (!SameDimension(SlotUnit(this, 3), valueUnit_)) {
        ReportNamed(26, 0, this);
        return false;
    }
    if (!ReadSlot(this, 0, x0_) || !ReadSlot(this, 1, length_) || !ReadSlot(this, 2, y0_) || !ReadSlot(this, 3, y1_))
        return false;
    if (length_ <= zeroTolerance()) {
        ReportNamed(26, 3, this);
        return false;
    }
    return true;
}

double dmsJumpFunction::ValueMin()
{
    ReadSlot(this, 2, y0_);
    return y0_ == 0.0 ? 1.0 : 1.15 * y0_;
}

double dmsJumpFunction::ValueMax()
{
    ReadSlot(this, 3, y1_);
    return y1_ == 0.0 ? 0.0 : 0.85 * y1_;
}

bool dmsJumpFunction::Calc(double* out, double x, double, double, double, double)
{
    // The cosine runs from 1 to -1 and meets both levels without a gap. With x0 = 0, L = 2, y0 = 1
    // and y1 = 3, x = 1 gives cos(pi/2) = 0 and (1 + 3) / 2 = 2.
    if (x <= x0_)
        *out = y0_;
    else if (x > x0_ + length_)
        *out = y1_;
    else
        *out = ((y0_ - y1_) * std::cos(kPi * (x - x0_) / length_) + y0_ + y1_) / 2.0;
    return true;
}

// The sine vanishes at both ends of the step, so the slope joins the flat parts continuously. The
// second derivative generally jumps there, which fits a Smoothness of 1.
bool dmsJumpFunction::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    *out = i == 0 && Inside(x) ? (y1_ - y0_) * kPi / (2.0 * length_) * std::sin(kPi * (x - x0_) / length_) : 0.0;
    return true;
}

bool dmsJumpFunction::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    *out = i == 0 && Inside(x)
               ? (y1_ - y0_) * kPi * kPi / (2.0 * length_ * length_) * std::cos(kPi * (x - x0_) / length_)
               : 0.0;
    return true;
}

bool dmsJumpFunction::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double)
{
    *out = i == 0 && j == 0 && k == 0 && Inside(x)
               ? (y0_ - y1_) * std::pow(kPi / length_, 3) / 2.0 * std::sin(kPi * (x - x0_) / length_)
               : 0.0;
    return true;
}

// ---- swing ----

dmsSwingFunction::dmsSwingFunction() : dmsFunction(methodcode::FUNCTION_SWING, 5) { argumentUnits_ = {Unit{}}; }

// Slots 0 to 3 are the start, length, base level and amplitude; slot 4 is the optional ratio of
// the downward to the upward swing.
bool dmsSwingFunction::Verify()
{
    // A swing with an empty slot has no length to divide by: it is refused rather than left with a
    // cache that evaluation would divide by zero.
    for (int slot = 0; slot < 4; ++slot)
        if (!GetParam(slot)) {
            ReportNamed(26, 3, this);
            return false;
        }
    argumentUnits_ = {SlotUnit(this, 0)};
    valueUnit_ = SlotUnit(this, 2);
    if (!SameDimension(SlotUnit(this, 1), argumentUnits_[0])) {
        ReportArgumentUnit(this);
        return false;
    }
    if (!SameDimension(SlotUnit(this, 3), valueUnit_)) {
        ReportNamed(26, 0, this);
        return false;
    }
    if (!ReadSlot(this, 0, x0_) || !ReadSlot(this, 1, length_) || !ReadSlot(this, 2, y0_) ||
        !ReadSlot(this, 3, amplitude_))
        return false;
    if (length_ <= zeroTolerance()) {
        ReportNamed(26, 3, this);
        return false;
    }
    if (!IsGiven(this, 4)) {
        ratio_ = 1.0;
        return true;
    }
    if (!SlotUnit(this, 4).isDimensionless()) {
        ReportNamed(26, 4, this);
        return false;
    }
    return ReadSlot(this, 4, ratio_);
}

// Joins a rise over the first quarter of L, a fall over the middle half and a return over the last
// quarter. With y0 = 0, L = 8, A = 2 and k = 0.5 the value is 2 at u = 2, 0.5 at u = 4, -1 at u =
// 6 and 0 at u = 8.
double dmsSwingFunction::Evaluate(int order, double x) const
{
    const double u = x - x0_, L = length_, A = amplitude_, k = ratio_;
    if (u <= 0.0 || u > L)
        return order == 0 ? y0_ : 0.0;
    const double w = 4.0 * kPi / L;
    // p runs from -pi/2 to pi/2, so 1 + sin(p) goes from 0 to 2 and the value from y0 to y0 + A,
    // with zero slope at both ends.
    if (u <= L / 4.0) {
        const double p = w * (u - L / 8.0);
        switch (order) {
        case 0: return y0_ + A / 2.0 * (1.0 + std::sin(p));
        case 1: return 2.0 * kPi * A / L * std::cos(p);
        case 2: return -8.0 * kPi * kPi * A / (L * L) * std::sin(p);
        default: return -32.0 * std::pow(kPi / L, 3) * A * std::cos(p);
        }
    }
    // p runs from 0 to pi and the value from y0 + A to y0 - k * A. Zero slope at both ends matches
    // the neighbouring pieces, but the second derivative can jump there.
    if (u <= 3.0 * L / 4.0) {
        const double p = 2.0 * kPi * (u - L / 4.0) / L;
        switch (order) {
        case 0: return y0_ + A / 2.0 * ((k + 1.0) * std::cos(p) + 1.0 - k);
        case 1: return -(k + 1.0) * kPi * A / L * std::sin(p);
        case 2: return -(k + 1.0) * 2.0 * kPi * kPi * A / (L * L) * std::cos(p);
        default: return (k + 1.0) * 4.0 * std::pow(kPi / L, 3) * A * std::sin(p);
        }
    }
    const double p = w * (u - 7.0 * L / 8.0);
    switch (order) {
    case 0: return y0_ + k * A / 2.0 * (std::sin(p) - 1.0);
    case 1: return 2.0 * kPi * k * A / L * std::cos(p);
    case 2: return -8.0 * kPi * kPi * k * A / (L * L) * std::sin(p);
    default: return -32.0 * std::pow(kPi / L, 3) * k * A * std::cos(p);
    }
}

bool dmsSwingFunction::Calc(double* out, double x, double, double, double, double)
{
    *out = Evaluate(0, x);
    return true;
}

bool dmsSwingFunction::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    *out = i == 0 ? Evaluate(1, x) : 0.0;
    return true;
}

bool dmsSwingFunction::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    *out = i == 0 ? Evaluate(2, x) : 0.0;
    return true;
}

bool dmsSwingFunction::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double)
{
    *out = i == 0 && j == 0 && k == 0 ? Evaluate(3, x) : 0.0;
    return true;
}

// ---- hyperbola ----

double dmsBaseHyperFunction::ValueMin() { return 10.0 * asymptote_ * std::tan(scale_); }

// The formula has slope k at the start and grows without bound towards a. With k = 2, b = 0, a =
// 10 and x = 5 the value is 2 * 5 * 10 / 5 = 20. On a false return out is left unchanged.
bool dmsBaseHyperFunction::Evaluate(int order, double x, double& out) const
{
    // A mirrored x meets the same limit on its side. Without the odd flag a negative x lies below
    // the start, which ReadStart requires to be 0 or more, and gives 0.
    const bool mirrored = odd_ && x < 0.0;
    const double at = mirrored ? -x : x;
    if (at >= asymptote_ - kHyperGap)
        return false;
    const double a = asymptote_, b = start_, k = scale_;
    double h = 0.0;
    // At the start itself the right-hand formulas apply: the first derivative is k there and 0
    // just below a positive start.
    if (at >= b) {
        const double d = a - at;
        switch (order) {
        case 0: h = k * (at - b) * (a - b) / d; break;
        case 1: h = k * (a - b) * (a - b) / (d * d); break;
        case 2: h = 2.0 * k * (a - b) * (a - b) / (d * d * d); break;
        default: h = 6.0 * k * (a - b) * (a - b) / (d * d * d * d); break;
        }
    }
    // The odd continuation: the value and the second derivative change sign, the others do not.
    out = mirrored && (order == 0 || order == 2) ? -h : h;
    return true;
}

bool dmsBaseHyperFunction::Calc(double* out, double x, double, double, double, double)
{
    if (Evaluate(0, x, *out))
        return true;
    ReportNoValue(this, ShortestText(x));
    return false;
}

bool dmsBaseHyperFunction::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    if (Evaluate(1, x, *out))
        return true;
    ReportNoD1(this, ShortestText(x), i);
    return false;
}

bool dmsBaseHyperFunction::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    if (Evaluate(2, x, *out))
        return true;
    ReportNoD2(this, ShortestText(x), i);
    return false;
}

bool dmsBaseHyperFunction::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double,
                                  double)
{
    if (Evaluate(3, x, *out))
        return true;
    ReportNoD3(this, ShortestText(x), i, j, k);
    return false;
}

// The caller must set argumentUnits_[0] first, since the start's unit is matched against it. An
// empty slot resets the start to 0.
bool dmsBaseHyperFunction::ReadStart(int slot, double limit)
{
    start_ = 0.0;
    if (!IsGiven(this, slot))
        return true;
    if (!ReadSlot(this, slot, start_))
        return false;
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(start_ < limit - kHyperGap && start_ >= 0.0)) {
        ReportNamed(26, 95, this);
        return false;
    }
    if (!SameDimension(SlotUnit(this, slot), argumentUnits_[0])) {
        ReportNamed(26, 93, this);
        return false;
    }
    return true;
}

dmsHyperFunction1::dmsHyperFunction1() : dmsBaseHyperFunction(methodcode::HYPER_FUNCTION1, 4)
{
    argumentUnits_ = {Unit{}};
}

// Slot 0 is the slope at the start, slot 1 the asymptote; slots 2 and 3, the start and the shape
// flag, are optional.
bool dmsHyperFunction1::Verify()
{
    double k = 0.0, a = 0.0;
    if (!ReadSlot(this, 0, k))
        return false;
    if (k - kHyperGap <= 0.0) {
        ReportValueName(this, "C");
        return false;
    }
    if (!ReadSlot(this, 1, a))
        return false;
    if (a - kHyperGap <= 0.0) {
        ReportValueName(this, "Xmax");
        return false;
    }
    argumentUnits_ = {SlotUnit(this, 1)};
    if (!ReadStart(2, a))
        return false;
    valueUnit_ = SlotUnit(this, 0);
    valueUnit_ *= argumentUnits_[0];
    odd_ = IsGiven(this, 3) && SlotFlag(this, 3) == kFlagOdd;
    scale_ = k;
    asymptote_ = a;
    return true;
}

dmsHyperFunction2::dmsHyperFunction2() : dmsBaseHyperFunction(methodcode::HYPER_FUNCTION2, 5)
{
    argumentUnits_ = {Unit{}};
}

// Slots 0 and 1 give the point's value and argument, slot 2 the asymptote; the start and shape
// flag in slots 3 and 4 are optional.
bool dmsHyperFunction2::Verify()
{
    double y1 = 0.0, a = 0.0, x1 = 0.0;
    if (!ReadSlot(this, 0, y1))
        return false;
    if (y1 - kHyperGap <= 0.0) {
        ReportValueName(this, "F1");
        return false;
    }
    if (!ReadSlot(this, 2, a))
        return false;
    if (a - kHyperGap <= 0.0) {
        ReportValueName(this, "Xmax");
        return false;
    }
    argumentUnits_ = {SlotUnit(this, 2)};
    if (!SameDimension(SlotUnit(this, 1), argumentUnits_[0])) {
        ReportNamed(26, 93, this);
        return false;
    }
    if (!ReadSlot(this, 1, x1))
        return false;
    if (!(x1 - kHyperGap > 0.0 && x1 < a - kHyperGap)) {
        ReportNamed(26, 95, this);
        return false;
    }
    // The limit is x1, not the asymptote: the start has to lie before the given point, or x1 - b
    // below could be zero or negative.
    if (!ReadStart(3, x1))
        return false;
    valueUnit_ = SlotUnit(this, 0);
    odd_ = IsGiven(this, 4) && SlotFlag(this, 4) == kFlagOdd;
    const double b = start_;
    // Solves h(x1) = y1 for the scale. With y1 = 20, a = 10, x1 = 5 and b = 0 it is 20 * 5 / (5 *
    // 10) = 2, and Evaluate then returns 20 at x = 5.
    scale_ = y1 * (a - x1) / ((x1 - b) * (a - b));
    asymptote_ = a;
    return true;
}
