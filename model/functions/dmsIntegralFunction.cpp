/*
 * Computes integrals by wrapping the integrand's own Integrate1 or Integrate in a lambda and
 * handing it to CheckedIntegral. Verify comes first, because it stores the integrand, the lower
 * limit and the tolerance used later. With several arguments, a derivative along the integration
 * argument reduces to the integrand or one of its derivatives, one order lower; a derivative along
 * other arguments is itself integrated. First and pure second derivatives read the integration
 * argument and the limit again from their slots, while the value, the mixed and the third
 * derivatives use what Verify stored.
 */
#include "model/functions/dmsIntegralFunction.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

using namespace functionsupport;

namespace {

// The relative tolerance of the key in slot: the default when not given; (26,42) for a negative one,
// (26,43) for one with a unit.
bool ReadTolerance(dmsFunction* owner, int slot, double& tolerance)
{
    if (!IsGiven(owner, slot)) {
        tolerance = kDefaultIntegralTolerance;
        return true;
    }
    double value = 0.0;
    if (!ReadSlot(owner, slot, value))
        return false;
    if (value < 0.0) {
        ReportNamed(26, 42, owner);
        return false;
    }
    if (!SlotUnit(owner, slot).isDimensionless()) {
        ReportNamed(26, 43, owner);
        return false;
    }
    tolerance = value;
    return true;
}

// The argument number in slot as a zero-based index; -1 below the first argument.
bool ReadArgumentIndex(const dmsPassport* owner, int slot, long long& index)
{
    double number = 0.0;
    // Infinities and NaN are refused here because the cast to an integer below has no defined
    // result for NaN.
    if (!ReadSlot(owner, slot, number) || !std::isfinite(number))
        return false;
    // The clamp keeps the number within the range of the cast. Truncation comes before the
    // subtraction, so 2.9 gives index 1 and 0.5 gives -1, but -1.5 gives -2: callers have to test
    // for below zero, not for -1.
    index = static_cast<long long>(std::trunc(std::clamp(number, -1e9, 1e9))) - 1;
    return true;
}

}  // namespace

// ---- _Sx ----

dmsIntegralFunction::dmsIntegralFunction() : dmsFunction(methodcode::INTEGRAL, 3) { argumentUnits_ = {Unit{}}; }

bool dmsIntegralFunction::Verify()
{
    dmsFunction* f = SlotFunction(this, 0);
    // A function that is its own integrand would need its own value to compute it.
    if (!f || f == this)
        return false;
    if (f->ArgumentCount() != 1) {
        ReportNamed2(26, 38, this, f);
        return false;
    }
    integrand_ = f;
    const Unit argument = f->ArgumentUnit(0);
    argumentUnits_ = {argument};
    dmsBaseVariable* lower = SlotVariable(this, 1);
    if (!lower || !lower->MatchUnit(argument)) {
        ReportNamed(26, 39, this);
        return false;
    }
    if (!lower->CurrentValue(lower_))
        return false;
    if (!ReadTolerance(this, 2, tolerance_))
        return false;
    // The integral has the unit of value times argument: a force integrated over a length gives
    // force times length.
    valueUnit_ = f->ValueUnit();
    valueUnit_ *= argument;
    return true;
}

bool dmsIntegralFunction::Calc(double* out, double x, double, double, double, double)
{
    dmsFunction* f = integrand_;
    // The limits are parameters because CheckedIntegral supplies them; the tolerance serves both
    // the integration and the check around it.
    const auto integral = [f, this](double a, double b, double* value) {
        return f->Integrate1(a, b, tolerance_, value);
    };
    if (f && CheckedIntegral(integral, lower_, x, tolerance_, out))
        return true;
    ReportNamed(26, 41, this);
    ReportNoValue(this, ShortestText(x));
    return false;
}

// ---- _Sxi ----

dmsIntegralFunctionN::dmsIntegralFunctionN() : dmsFunction(methodcode::INTEGRAL_N, 4) {}

bool dmsIntegralFunctionN::Verify()
{
    dmsFunction* f = SlotFunction(this, 0);
    if (!f || f == this)
        return false;
    long long k = 0;
    if (!ReadArgumentIndex(this, 1, k))
        return false;
    if (!SlotUnit(this, 1).isDimensionless()) {
        ReportNamed(26, 55, this);
        return false;
    }
    const int n = f->ArgumentCount();
    // Compared while k is still signed: after the cast to unsigned, -1 would become a huge index.
    // The bound on n keeps the points within the five values that the calculation methods take.
    if (k < 0 || k >= n || n > kMaxFunctionArguments) {
        ReportNamed(26, 57, this);
        return false;
    }
    integrand_ = f;
    argument_ = static_cast<unsigned>(k);
    // The function takes the same arguments as its integrand, but the one at argument_ now means
    // the upper limit of the integral.
    argumentUnits_.clear();
    for (int i = 0; i < n; ++i)
        argumentUnits_.push_back(f->ArgumentUnit(static_cast<unsigned>(i)));
    dmsBaseVariable* lower = SlotVariable(this, 2);
    if (!lower || !lower->MatchUnit(argumentUnits_[argument_])) {
        ReportNamed(26, 39, this);
        return false;
    }
    if (!lower->CurrentValue(lower_))
        return false;
    if (!ReadTolerance(this, 3, tolerance_))
        return false;
    valueUnit_ = f->ValueUnit();
    valueUnit_ *= argumentUnits_[argument_];
    return true;
}

// An integrand of order 0 gives 1, and one of order 3 stays at 3; without an integrand the answer
// is 0.
int dmsIntegralFunctionN::Smoothness()
{
    // Integration adds one continuous derivative; no kind claims more than three.
    return integrand_ ? std::min(integrand_->Smoothness() + 1, 3) : 0;
}

double dmsIntegralFunctionN::ArgumentMin(unsigned)
{
    // Read from the slot on each call. ArgumentMax comes here too, so both ends of the reported
    // range are the lower limit.
    double lower = lower_;
    ReadSlot(this, 2, lower);
    return lower;
}

bool dmsIntegralFunctionN::FreshArgument(unsigned& k, double& lower) const
{
    long long index = 0;
    if (!ReadArgumentIndex(this, 1, index) || !ReadSlot(this, 2, lower) || index < 0 || index >= ArgumentCount())
        return false;
    k = static_cast<unsigned>(index);
    return true;
}

bool dmsIntegralFunctionN::IntegralOf(const DerivativeSelector& what, const double* x, unsigned k, double lower,
                                      double* out)
{
    dmsFunction* f = integrand_;
    const int count = ArgumentCount();
    // Entries past the argument count stay zero, since only the function's own arguments are
    // copied.
    double point[5] = {0, 0, 0, 0, 0};
    std::copy(x, x + std::min(count, 5), point);
    const auto integral = [&](double a, double b, double* value) {
        // The upper limit travels inside the point, at position k, while the lower limit is passed
        // on its own. The other coordinates stay fixed during the integration.
        point[k] = b;
        return f->Integrate(what, point, count, k, a, tolerance_, value);
    };
    // The test of k comes before x[k] is read and before the lambda writes point[k], both of which
    // hold five values.
    if (f && k < 5 && CheckedIntegral(integral, lower, x[k], tolerance_, out))
        return true;
    ReportNamed(26, 41, this);
    return false;
}

bool dmsIntegralFunctionN::Calc(double* out, double x0, double x1, double x2, double x3, double x4)
{
    const double x[5] = {x0, x1, x2, x3, x4};
    // The first selector field chooses what is integrated: 0 the value, 1 a first, 2 a pure
    // second, 3 a mixed second and 4 a third derivative. The others name the arguments.
    if (IntegralOf(DerivativeSelector{0, 0, 0, 0}, x, argument_, lower_, out))
        return true;
    ReportNoValue(this, PointText(x0, x1, x2, x3, x4));
    return false;
}

bool dmsIntegralFunctionN::CalcD1(double* out, unsigned a, double x0, double x1, double x2, double x3, double x4)
{
    unsigned k = 0;
    double lower = 0.0;
    if (!integrand_ || !FreshArgument(k, lower))
        return false;
    // The derivative by the upper limit is the integrand at that limit, so nothing is integrated.
    // For x0*x1 integrated along x0 from 0, the integral is x0*x0*x1/2 and its derivative along x0
    // is x0*x1 again.
    if (a == k)
        return integrand_->Calc(out, x0, x1, x2, x3, x4);
    const double x[5] = {x0, x1, x2, x3, x4};
    if (IntegralOf(DerivativeSelector{1, a, 0, 0}, x, k, lower, out))
        return true;
    ReportNoD1(this, PointText(x0, x1, x2, x3, x4), a);
    return false;
}

bool dmsIntegralFunctionN::CalcD2(double* out, unsigned a, double x0, double x1, double x2, double x3, double x4)
{
    unsigned k = 0;
    double lower = 0.0;
    if (!integrand_ || !FreshArgument(k, lower))
        return false;
    if (a == k)
        return integrand_->CalcD1(out, a, x0, x1, x2, x3, x4);
    const double x[5] = {x0, x1, x2, x3, x4};
    if (IntegralOf(DerivativeSelector{2, a, 0, 0}, x, k, lower, out))
        return true;
    ReportNoD2(this, PointText(x0, x1, x2, x3, x4), a);
    return false;
}

bool dmsIntegralFunctionN::CalcD2Mixed(double* out, unsigned a, unsigned b, double x0, double x1, double x2, double x3,
                                       double x4)
{
    if (!integrand_)
        return false;
    const unsigned k = argument_;
    // One differentiation along k cancels the integration and leaves the integrand's derivative
    // along the other argument. With a and b both equal to k, this gives its first derivative
    // along k.
    if (a == k)
        return integrand_->CalcD1(out, b, x0, x1, x2, x3, x4);
    if (b == k)
        return integrand_->CalcD1(out, a, x0, x1, x2, x3, x4);
    const double x[5] = {x0, x1, x2, x3, x4};
    if (IntegralOf(DerivativeSelector{3, a, b, 0}, x, k, lower_, out))
        return true;
    ReportNoD2Mixed(this, PointText(x0, x1, x2, x3, x4), a, b);
    return false;
}

bool dmsIntegralFunctionN::CalcD3(double* out, unsigned a, unsigned b, unsigned c, double x0, double x1, double x2,
                                  double x3, double x4)
{
    if (!integrand_)
        return false;
    const unsigned k = argument_;
    // One occurrence of k is cancelled and the other two indices are passed on. They may be equal,
    // for instance when all three are k, so the integrand's CalcD2Mixed is also asked for pure
    // second derivatives.
    if (a == k)
        return integrand_->CalcD2Mixed(out, b, c, x0, x1, x2, x3, x4);
    if (b == k)
        return integrand_->CalcD2Mixed(out, a, c, x0, x1, x2, x3, x4);
    if (c == k)
        return integrand_->CalcD2Mixed(out, a, b, x0, x1, x2, x3, x4);
    const double x[5] = {x0, x1, x2, x3, x4};
    if (IntegralOf(DerivativeSelector{4, a, b, c}, x, k, lower_, out))
        return true;
    ReportNoD3(this, PointText(x0, x1, x2, x3, x4), a, b, c);
    return false;
}
