#include "model/values/dmsRandomValue.h"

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

bool dmsRandomValue::HasSourceDimension(int slot) const
{
    return UnitOf(GetParam(slot)).sameDimension(UnitOf(source_));
}

bool dmsRandomValue::IsDimensionless(int slot) const { return UnitOf(GetParam(slot)).isDimensionless(); }

double dmsRandomValue::StandardNormal()
{
    if (normalWaiting_) {
        normalWaiting_ = false;
        return waitingNormal_;
    }
    for (;;) {
        const double v1 = 2 * generator_.NextUnit() - 1;
        const double v2 = 2 * generator_.NextUnit() - 1;
        const double s = v1 * v1 + v2 * v2;
        if (s > 0 && s < 1 && v1 != 0 && v2 != 0) {
            const double f = std::sqrt(-2 * std::log(s) / s);
            waitingNormal_ = v2 * f;
            normalWaiting_ = true;
            return v1 * f;
        }
    }
}

double dmsRandomValue::StandardGamma(double shape)
{
    // Marsaglia and Tsang; a shape below 1 is raised by one and scaled back by a power of a uniform.
    if (shape < 1)
        return StandardGamma(shape + 1) * std::pow(1 - generator_.NextUnit(), 1 / shape);
    const double d = shape - 1.0 / 3.0;
    const double c = 1 / std::sqrt(9 * d);
    for (;;) {
        const double x = StandardNormal();
        double v = 1 + c * x;
        if (v <= 0)
            continue;
        v = v * v * v;
        const double u = 1 - generator_.NextUnit();  // in (0, 1]
        if (u < 1 - 0.0331 * x * x * x * x || std::log(u) < 0.5 * x * x + d * (1 - v + std::log(v)))
            return d * v;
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
    if (!(lower < upper - kCheckTolerance))
        return Refuse(33);
    p1_ = lower;
    p2_ = upper;
    return true;
}

double dmsUniformValue::Draw() { return p1_ + generator_.NextUnit() * (p2_ - p1_); }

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
    if (!(deviation - kCheckTolerance > 0))
        return Refuse(31);
    p1_ = mean;
    p2_ = deviation;
    ForgetNormal();
    return true;
}

double dmsNormalValue::Draw() { return p1_ + p2_ * StandardNormal(); }

double dmsLogNormalValue::Draw() { return std::exp(p1_ + p2_ * StandardNormal()); }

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

double dmsChiSquaredValue::Draw() { return 2 * StandardGamma(p1_ / 2); }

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
    if (!(scale - kCheckTolerance > 0))
        return Refuse(128);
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
    if (!(rate - kCheckTolerance > 0))
        return Refuse(130);
    p1_ = rate;
    return true;
}

double dmsExponentialValue::Draw() { return -std::log(1 - generator_.NextUnit()) / p1_; }
