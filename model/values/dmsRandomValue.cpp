#include "model/values/dmsRandomValue.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/MessageLog.h"
#include "model/core/ParameterVariation.h"
#include "model/values/ModelValues.h"

namespace {

// The number a distribution parameter stands for: through the variable interface, a plain value, or
// the value a scalar is defined by; 0 when none can be read.
double NumberOf(dmsPassport* object)
{
    for (int depth = 0; object && depth < 16; ++depth) {
        object = object->GetTarget();
        if (auto* variable = dynamic_cast<VariableValue*>(object)) {
            double value = 0.0;
            return variable->CurrentValue(value) ? value : 0.0;
        }
        if (auto* value = dynamic_cast<dmsValue*>(object))
            return value->Value();
        if (!dynamic_cast<dmsScalar*>(object))
            return 0.0;
        object = object->GetParam(0);
    }
    return 0.0;
}

// The unit an object is measured in; dimensionless when it has none.
Unit UnitOf(const dmsPassport* object)
{
    Unit unit;
    if (!object || !object->GetUnit(unit))
        return Unit{};
    return unit;
}

// Whether the parameter is measured in that unit's dimension. A variable answers itself: a number written in place
// without a unit of its own takes the unit (a bare "500" for a stiffness in N/m is 500 N/m), a scalar compares.
bool MatchesUnit(dmsPassport* parameter, const Unit& unit)
{
    if (auto* variable = parameter ? dynamic_cast<dmsBaseVariable*>(parameter) : nullptr)
        return variable->MatchUnit(unit);
    return UnitOf(parameter).sameDimension(unit);
}

}  // namespace

dmsRandomValue* dmsRandomValue::Create(int methodCode)
{
    switch (methodCode) {
    case kUniformDistribution: return new dmsUniformValue();
    case kNormalDistribution: return new dmsNormalValue();
    case kLogNormalDistribution: return new dmsLogNormalValue();
    case kChiSquaredDistribution: return new dmsChiSquaredValue();
    case kCauchyDistribution: return new dmsCauchyValue();
    case kExponentialDistribution: return new dmsExponentialValue();
    default: return nullptr;
    }
}

dmsRandomValue::dmsRandomValue(int methodCode, int parameterSlots, double p1, double p2)
    : dmsPassport(kRandomValueType, methodCode, parameterSlots, std::nullopt, nullptr), p1_(p1), p2_(p2)
{
    generator_.SeedFromSystem();
}

bool dmsRandomValue::Refuse(int code)
{
    logError(26, code);
    return false;
}

bool dmsRandomValue::Verify()
{
    source_ = GetParam(0);
    if (!source_ || source_->IsUnnamed())
        return Refuse(29);
    if (source_->IsAssemblyParameter() && source_->Partner())
        return Refuse(34);
    return true;
}

bool dmsRandomValue::IsSource(int slot) const
{
    dmsPassport* parameter = GetParam(slot);
    return parameter && parameter == source_;
}

double dmsRandomValue::ParameterValue(int slot) const { return NumberOf(GetParam(slot)); }

bool dmsRandomValue::HasSourceDimension(int slot) const { return MatchesUnit(GetParam(slot), UnitOf(source_)); }

bool dmsRandomValue::IsDimensionless(int slot) const { return MatchesUnit(GetParam(slot), Unit{}); }

std::pair<double, double> dmsRandomValue::PolarPair()
{
    double z1 = 0.0, z2 = 0.0, q = 0.0;
    do {
        z1 = 2 * generator_.NextUnit() - 1;
        z2 = 2 * generator_.NextUnit() - 1;
        q = z1 * z1 + z2 * z2;
    } while (!(q < 1 && z1 != 0 && z2 != 0));
    double logQ = 0.0;
    if (q > 1e-4) {
        logQ = std::log(q);
    } else {
        // A pair close to the origin is scaled up by a power of two first, so its logarithm keeps
        // its precision.
        const int e = std::ilogb(std::max(std::abs(z1), std::abs(z2)));
        z1 = std::ldexp(z1, -e);
        z2 = std::ldexp(z2, -e);
        q = z1 * z1 + z2 * z2;
        logQ = std::log(q) + e * 1.3862943611198906;  // 2 ln 2
    }
    const double f = std::sqrt(-2 * logQ / q);
    return {f * z1, f * z2};
}

double dmsRandomValue::StandardNormal()
{
    if (normalWaiting_) {
        normalWaiting_ = false;
        return waitingNormal_;
    }
    const auto [first, second] = PolarPair();
    waitingNormal_ = second;
    normalWaiting_ = true;
    return first;
}

double dmsRandomValue::NonZeroUnit()
{
    double u = generator_.NextUnit();
    while (u == 0)
        u = generator_.NextUnit();
    return u;
}

double dmsRandomValue::Gamma(double shape, double scale)
{
    constexpr double kE = 2.718281828459045;
    constexpr double kPi = 3.141592653589793;
    if (shape < 1) {
        // Ahrens and Dieter's rejection from a mix of a power and an exponential density.
        const double p = kE / (shape + kE);
        for (;;) {
            const double u1 = generator_.NextUnit();
            const double v = NonZeroUnit();
            double x = 0.0, q = 0.0;
            if (u1 < p) {
                x = std::pow(v, 1 / shape);
                q = std::exp(-x);
            } else {
                x = 1 - std::log(v);
                q = std::pow(x, shape - 1);
            }
            if (generator_.NextUnit() < q)
                return scale * x;
        }
    }
    if (shape == 1)
        return scale * -std::log(1 - generator_.NextUnit());
    if (shape < 20 && shape == std::floor(shape)) {
        // A sum of exponentials as the logarithm of one product; a zero factor is drawn again, the
        // first one too, so the logarithm stays finite.
        double product = NonZeroUnit();
        for (int k = 1; k < static_cast<int>(shape); ++k)
            product *= NonZeroUnit();
        return scale * -std::log(product);
    }
    // Rejection from a Cauchy density around the mode.
    const double s = std::sqrt(2 * shape - 1);
    for (;;) {
        const double y = std::tan(kPi * generator_.NextUnit());
        const double x = s * y + shape - 1;
        if (x <= 0)
            continue;
        const double w = generator_.NextUnit();
        if (w <= (1 + y * y) * std::exp((shape - 1) * std::log(x / (shape - 1)) - s * y))
            return scale * x;
    }
}

// ---- the distributions

bool dmsUniformValue::Verify()
{
    if (!dmsRandomValue::Verify())
        return false;
    if (IsSource(1) || IsSource(2))
        return Refuse(123);
    if (!HasSourceDimension(1) || !HasSourceDimension(2))
        return Refuse(32);
    const double lower = ParameterValue(1);
    const double upper = ParameterValue(2);
    // Infinite bounds would draw infinities and NaN.
    if (!(lower < upper - kCheckTolerance) || !std::isfinite(lower) || !std::isfinite(upper))
        return Refuse(33);
    p1_ = lower;
    p2_ = upper;
    return true;
}

double dmsUniformValue::Draw()
{
    const double u = generator_.NextUnit();
    const double width = p2_ - p1_;
    if (std::isfinite(width))
        return p1_ + u * width;
    // Bounds of opposite signs near the largest number have a width beyond it: the draw is made on the halves
    // (each halving and doubling exact), so that it stays a finite number within the bounds.
    return 2 * (p1_ / 2 + u * (p2_ / 2 - p1_ / 2));
}

bool dmsNormalValue::Verify()
{
    if (!dmsRandomValue::Verify())
        return false;
    if (IsSource(1) || IsSource(2))
        return Refuse(123);
    if (!HasSourceDimension(1) || !HasSourceDimension(2))
        return Refuse(30);
    const double mean = ParameterValue(1);
    const double deviation = ParameterValue(2);
    if (!(deviation - kCheckTolerance > 0) || !std::isfinite(deviation))
        return Refuse(31);
    // A mean that is no finite number (a scalar defined by an overflowing expression) would be drawn as
    // such into every run.
    if (!std::isfinite(mean))
        return Refuse(30);
    p1_ = mean;
    p2_ = deviation;
    ForgetNormal();
    return true;
}

double dmsNormalValue::Draw() { return StandardNormal() * p2_ + p1_; }

// Every draw takes a new polar pair and leaves its second value unused.
double dmsLogNormalValue::Draw() { return std::exp(PolarPair().first * p2_ + p1_); }

bool dmsChiSquaredValue::Verify()
{
    if (!dmsRandomValue::Verify())
        return false;
    if (IsSource(1))
        return Refuse(123);
    if (!IsDimensionless(1))
        return Refuse(124);
    const double k = ParameterValue(1);
    if (!(k >= 1))
        return Refuse(125);
    const double whole = std::floor(k);
    if (!(std::abs(whole - k) <= kCheckTolerance))
        return Refuse(126);
    p1_ = whole;
    return true;
}

double dmsChiSquaredValue::Draw() { return Gamma(p1_ / 2, 2.0); }

bool dmsCauchyValue::Verify()
{
    if (!dmsRandomValue::Verify())
        return false;
    if (IsSource(1) || IsSource(2))
        return Refuse(123);
    if (!HasSourceDimension(1))
        return Refuse(30);
    if (!IsDimensionless(2))
        return Refuse(127);
    const double location = ParameterValue(1);
    const double scale = ParameterValue(2);
    if (!(scale - kCheckTolerance > 0) || !std::isfinite(scale))
        return Refuse(128);
    if (!std::isfinite(location))
        return Refuse(30);
    p1_ = location;
    p2_ = scale;
    return true;
}

double dmsCauchyValue::Draw() { return p1_ + p2_ * std::tan(std::numbers::pi * (generator_.NextUnit() - 0.5)); }

bool dmsExponentialValue::Verify()
{
    if (!dmsRandomValue::Verify())
        return false;
    if (IsSource(1))
        return Refuse(123);
    if (!IsDimensionless(1))
        return Refuse(129);
    const double rate = ParameterValue(1);
    if (!(rate - kCheckTolerance > 0) || !std::isfinite(rate))
        return Refuse(130);
    p1_ = rate;
    return true;
}

double dmsExponentialValue::Draw() { return -std::log(1 - generator_.NextUnit()) / p1_; }
