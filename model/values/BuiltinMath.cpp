#include "model/values/BuiltinMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/CalcSettings.h"
#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/values/ModelValues.h"
#include "model/values/TreeResults.h"

namespace builtin_math {

std::optional<double> Tangent(double x, double tol)
{
    if (!std::isfinite(x))
        return std::nullopt;
    // One exact reduction to [0, 2π), then to [0, π]: a huge argument takes no longer than a small one.
    double a = std::fmod(x, kTwoPi);
    if (a < 0)
        a += kTwoPi;
    if (a > kPi)
        a -= kPi;
    if (std::abs(a - kHalfPi) <= tol)
        return std::nullopt;
    return std::tan(a);
}

std::optional<double> ArcSin(double x, double tol)
{
    if (!(std::abs(x) <= 1 + tol))
        return std::nullopt;
    return std::asin(std::clamp(x, -1.0, 1.0));
}

std::optional<double> ArcCos(double x, double tol)
{
    if (!(std::abs(x) <= 1 + tol))
        return std::nullopt;
    return std::acos(std::clamp(x, -1.0, 1.0));
}

std::optional<double> NaturalLog(double x, double tol)
{
    if (!(x >= tol))
        return std::nullopt;
    return std::log(x);
}

std::optional<double> DecimalLog(double x, double tol)
{
    if (!(x >= tol))
        return std::nullopt;
    return std::log10(x);
}

std::optional<double> SquareRoot(double x, double tol)
{
    if (std::abs(x) <= tol)
        return 0.0;
    if (x < -tol)
        return std::nullopt;
    return std::sqrt(x);
}

double Sign(double x, double tol)
{
    if (std::abs(x) <= tol)
        return 0.0;
    return x < 0 ? -1.0 : 1.0;
}

std::optional<double> Exponential(double x)
{
    // An overflow is no value: an infinity would pass for a number through every later step.
    const double value = std::exp(x);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> Power(double x, double y, double tol)
{
    double p = std::abs(y) <= tol ? 0.0 : y;
    // A negative base takes whole exponents only; an exponent within the tolerance of a whole number on
    // either side (3.0000000000000004 from 0.1 * 3 * 10, or 2.9999999999999996) counts as that number and is
    // used as it, since the power of a negative base to a broken exponent has no value. The test is made
    // on doubles: an exponent beyond the 32-bit range is whole anyway.
    if (x < 0) {
        const double whole = std::round(p);
        if (std::abs(p - whole) > tol)
            return std::nullopt;
        p = whole;
    }
    if (std::abs(x) <= tol && p < -tol)
        return std::nullopt;
    const double value = std::pow(x, p);
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

double IntegerPart(double x) { return std::trunc(x); }
double FractionalPart(double x) { return x - std::trunc(x); }
double NormAngle(double x) { return x - kTwoPi * std::floor(x / kTwoPi + 0.5); }
double Round(double x) { return std::round(x); }

double Mod(double x, double y, double tol)
{
    if (std::abs(y) <= tol)
        return x;
    // Beyond the 32-bit range of the quotient the product y floor(x / y) has lost the last digits (mod(2^60,
    // 10) would come out as -64): the exact remainder is taken and given the sign of y.
    if (!(std::abs(x / y) < 2147483648.0)) {
        const double r = std::fmod(x, y);
        return r != 0 && (r < 0) != (y < 0) ? r + y : r;
    }
    return x - y * std::floor(x / y);
}

double Rem(double x, double y, double tol)
{
    if (std::abs(y) <= tol)
        return 1e300;
    // Quotients within the 32-bit range take the truncated quotient; beyond it no integer conversion
    // is made and the exact remainder is taken instead (the product would have lost every digit).
    const double quotient = x / y;
    if (std::abs(quotient) < 2147483648.0)
        return x - y * std::trunc(quotient);
    return std::fmod(x, y);
}

double SmoothSign(double x, double y)
{
    const double d = x - y;
    if (d < -kSmoothSignWidth)
        return -1.0;
    if (d - kSmoothSignWidth > 0)
        return 1.0;
    const double s = d / kSmoothSignWidth;
    return (3 - s * s) * s / 2;
}

}  // namespace builtin_math

namespace {

using namespace builtin_math;

constexpr std::array<std::int32_t, 6> kAngleExponents{0, 0, 0, 1, 0, 0};

[[noreturn]] void Fail(const vdExpression& expression, int code)
{
    logError(26, code);
    addMessageArg(ExpressionOwnerName(expression));
    throw MekvoraException();
}

[[noreturn]] void Fail(const vdExpression& expression, int code, std::string_view second)
{
    logError(26, code);
    addMessageArg(ExpressionOwnerName(expression));
    addMessageArg(second);
    throw MekvoraException();
}

const vdTreeExpr* Child(const vdTreeExpr* node, int k) { return node ? node->Child(k) : nullptr; }

TreeUnits Deduce(vdExpression& expression, const vdTreeExpr* node, int k)
{
    TreeUnits units;
    DeduceArgument(expression, Child(node, k), units);
    return units;
}

// Evaluates argument k; false (out invalid) when it has no value.
bool Evaluate(vdExpression& expression, const vdTreeExpr* node, int k, const double* arguments, dmsTreeResult& out,
              double& x)
{
    dmsTreeResult argument;
    EvaluateArgument(expression, Child(node, k), argument, arguments);
    if (!argument.valid) {
        out.valid = false;
        return false;
    }
    x = argument.value;
    return true;
}

// Evaluates both arguments (the second also when the first has no value); false when either has none.
bool EvaluatePair(vdExpression& expression, const vdTreeExpr* node, const double* arguments, dmsTreeResult& out,
                  double& x, double& y)
{
    const bool first = Evaluate(expression, node, 0, arguments, out, x);
    const bool second = Evaluate(expression, node, 1, arguments, out, y);
    return first && second;
}

// ---- unit rules

void AngleArgumentUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    const TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar || !(a.unit.isDimensionless() || a.unit.exponents == kAngleExponents))
        Fail(expression, 6, BuiltinFunctionName(node->op));
    out = TreeUnits{};
}

void DimensionlessArgumentUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    const TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar || !a.unit.isDimensionless())
        Fail(expression, 6, BuiltinFunctionName(node->op));
    out = TreeUnits{kTreeScalar, a.unit};
}

void SameUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    const TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar)
        Fail(expression, 63);
    out = TreeUnits{kTreeScalar, a.unit};
}

void DimensionlessResultUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    if (Deduce(expression, node, 0).kind != kTreeScalar)
        Fail(expression, 63);
    out = TreeUnits{};
}

void SquareRootUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar)
        Fail(expression, 63);
    if (!a.unit.sqrt())
        Fail(expression, 7);
    out = TreeUnits{kTreeScalar, a.unit};
}

void DimensionlessPairUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    const TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar)
        Fail(expression, 63);
    const TreeUnits b = Deduce(expression, node, 1);
    if (b.kind != kTreeScalar)
        Fail(expression, 63);
    if (!a.unit.isDimensionless() || !b.unit.isDimensionless())
        Fail(expression, 6, expression.text);
    out = TreeUnits{kTreeScalar, b.unit};
}

void NormAngleUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    const TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar)
        Fail(expression, 63);
    if (a.unit.exponents != kAngleExponents)
        Fail(expression, 6, "normAngle");
    out = TreeUnits{kTreeScalar, a.unit};
}

void SmoothSignUnits(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    const TreeUnits a = Deduce(expression, node, 0);
    if (a.kind != kTreeScalar)
        Fail(expression, 63);
    const TreeUnits b = Deduce(expression, node, 1);
    if (b.kind != kTreeScalar)
        Fail(expression, 63);
    if (!a.unit.sameDimension(b.unit))
        Fail(expression, 92);
    out = TreeUnits{};
}

// ---- evaluation

// One argument, a total function of it.
template <double (*F)(double)>
void EvalPlain(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    double x = 0;
    if (Evaluate(expression, node, 0, arguments, out, x))
        out.value = F(x);
}

// One argument with a domain; outside it (26,10) naming the function.
template <std::optional<double> (*F)(double, double), const char* Name>
void EvalDomain(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    double x = 0;
    if (!Evaluate(expression, node, 0, arguments, out, x))
        return;
    const std::optional<double> value = F(x, zeroTolerance());
    if (!value)
        Fail(expression, 10, Name);
    out.value = *value;
}

// The logarithms: an argument without a value is a domain error as well.
template <std::optional<double> (*F)(double, double), const char* Name>
void EvalLogarithm(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    double x = 0;
    const bool valued = Evaluate(expression, node, 0, arguments, out, x);
    const std::optional<double> value = valued ? F(x, zeroTolerance()) : std::nullopt;
    if (!value)
        Fail(expression, 10, Name);
    out.valid = true;
    out.value = *value;
}

double Sine(double x) { return std::sin(x); }
double Cosine(double x) { return std::cos(x); }
double ArcTangent(double x) { return std::atan(x); }
double Absolute(double x) { return std::abs(x); }
double Same(double x) { return x; }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double SignWithTolerance(double x) { return Sign(x, zeroTolerance()); }

constexpr char kTg[] = "tg";
constexpr char kArcsin[] = "arcsin";
constexpr char kArccos[] = "arccos";
constexpr char kLn[] = "ln";
constexpr char kLg[] = "lg";
constexpr char kSqrt[] = "sqrt";
constexpr char kExp[] = "exp";

std::optional<double> ExponentialInDomain(double x, double) { return Exponential(x); }

void EvalPower(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    double x = 0, y = 0;
    if (!EvaluatePair(expression, node, arguments, out, x, y))
        return;
    const double tol = zeroTolerance();
    // A pow made by the power rule of differentiation counts in its index the times the rule was applied
    // (parsed calls carry 0). The k-th derivative of u^v is v (v - 1) ... (v - k + 1) u^(v - k): for a whole
    // v from 0 to k - 1 the factors hold a zero, and the derivative of the polynomial is 0 also at u = 0,
    // where the power left by the rule has a pole. Its term is 0 whatever the power.
    if (node && node->index > 0 && std::abs(x) <= tol && y < -tol) {
        const double whole = std::round(y);
        if (std::abs(y - whole) <= tol && whole + node->index >= 0) {
            out.value = 0.0;
            return;
        }
    }
    const std::optional<double> value = Power(x, y, tol);
    if (!value)
        Fail(expression, 10, "pow");
    out.value = *value;
}

template <double (*F)(double, double, double)>
void EvalDivision(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    double x = 0, y = 0;
    if (EvaluatePair(expression, node, arguments, out, x, y))
        out.value = F(x, y, zeroTolerance());
}

void EvalSmoothSign(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    double x = 0, y = 0;
    if (EvaluatePair(expression, node, arguments, out, x, y))
        out.value = SmoothSign(x, y);
}

struct MathCallbacks {
    std::int32_t id;
    BuiltinUnitCallback units;
    BuiltinEvalCallback eval;
};

constexpr MathCallbacks kMathCallbacks[] = {
    {201, AngleArgumentUnits, EvalPlain<Sine>},
    {202, AngleArgumentUnits, EvalPlain<Cosine>},
    {203, AngleArgumentUnits, EvalDomain<Tangent, kTg>},
    {204, DimensionlessArgumentUnits, EvalDomain<ArcSin, kArcsin>},
    {205, DimensionlessArgumentUnits, EvalDomain<ArcCos, kArccos>},
    {206, DimensionlessArgumentUnits, EvalPlain<ArcTangent>},
    {207, DimensionlessArgumentUnits, EvalDomain<ExponentialInDomain, kExp>},
    {208, DimensionlessArgumentUnits, EvalLogarithm<DecimalLog, kLg>},
    {209, DimensionlessArgumentUnits, EvalLogarithm<NaturalLog, kLn>},
    {210, SquareRootUnits, EvalDomain<SquareRoot, kSqrt>},
    {211, DimensionlessResultUnits, EvalPlain<SignWithTolerance>},
    {212, DimensionlessPairUnits, EvalPower},
    {213, DimensionlessArgumentUnits, EvalPlain<IntegerPart>},
    {214, DimensionlessArgumentUnits, EvalPlain<FractionalPart>},
    {215, SameUnits, EvalPlain<Absolute>},
    {216, NormAngleUnits, EvalPlain<NormAngle>},
    {228, SmoothSignUnits, EvalSmoothSign},
    {231, DimensionlessResultUnits, EvalPlain<Same>},
    {232, DimensionlessArgumentUnits, EvalPlain<Round>},
    {233, DimensionlessArgumentUnits, EvalPlain<Floor>},
    {234, DimensionlessArgumentUnits, EvalPlain<Ceil>},
    {242, DimensionlessPairUnits, EvalDivision<Rem>},
    {243, DimensionlessPairUnits, EvalDivision<Mod>},
};

const MathCallbacks* FindMath(std::int32_t id)
{
    for (const auto& entry : kMathCallbacks)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

}  // namespace

BuiltinUnitCallback MathUnitCallback(std::int32_t id)
{
    const MathCallbacks* entry = FindMath(id);
    return entry ? entry->units : nullptr;
}

BuiltinEvalCallback MathEvalCallback(std::int32_t id)
{
    const MathCallbacks* entry = FindMath(id);
    return entry ? entry->eval : nullptr;
}
