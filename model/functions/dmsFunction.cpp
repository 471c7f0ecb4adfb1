/*
 * Gives function objects their common evaluation paths: default answers for the value and the
 * derivatives, calls that take an argument array, and an adaptive integral. The array forms copy
 * the arguments into five zero-filled slots and pass them to the virtual Calc family, where a
 * derived class supplies its formulas. Integrate samples through EvaluateSelected, so the value
 * and each derivative kind share one integration loop. Failure travels back as false, and out is
 * then not a result.
 */
#include "model/functions/dmsFunction.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/CalcSettings.h"
#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"

dmsFunction::dmsFunction(const Unit& valueUnit, const std::vector<Unit>& argumentUnits)
    : dmsPassport(typecode::FUNCTION, methodcode::PROGRAMM), valueUnit_(valueUnit), argumentUnits_(argumentUnits)
{
}

dmsFunction::dmsFunction(int methodCode) : dmsPassport(1020, methodCode) {}

// Both units keep their defaults, so ArgumentCount() is 0 until a derived constructor fills
// argumentUnits_, as dmsVarFreqX and dmsVarFreqF do.
dmsFunction::dmsFunction(int methodCode, int parameterCount)
    : dmsPassport(1020, methodCode, parameterCount, std::nullopt, nullptr)
{
}

dmsPassport* dmsFunction::CastTo(int typeCode) { return typeCode == 1047 || typeCode == TypeCode() ? this : nullptr; }

bool dmsFunction::Calc(double*, double, double, double, double, double) { return false; }
bool dmsFunction::CalcD1(double*, unsigned, double, double, double, double, double) { return false; }
bool dmsFunction::CalcD2(double*, unsigned, double, double, double, double, double) { return false; }

bool dmsFunction::CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                              double x4)
{
    // Equal indices are a plain second derivative, so a class that overrides CalcD2 alone still
    // answers this case.
    if (i == j)
        return CalcD2(out, i, x0, x1, x2, x3, x4);
    // A function kind without mixed derivatives says so instead of leaving the caller an exception.
    logError(26, 23);
    addMessageArg(FullDottedName(this));
    addMessageArg(PointText(x0, x1, x2, x3, x4));
    addMessageIntArg(static_cast<std::int32_t>(std::max(i, j)));
    addMessageIntArg(static_cast<std::int32_t>(std::min(i, j)));
    return false;
}

bool dmsFunction::CalcD3(double*, unsigned, unsigned, unsigned, double, double, double, double, double)
{
    return false;
}

bool dmsFunction::CalcD3WithArgs(double* out, int count, const double* args, unsigned i, unsigned j, unsigned k)
{
    if (count < 1 || count > kMaxFunctionArguments)
        return false;
    std::array<double, 5> x{};
    for (int n = 0; n < count; ++n)
        x[n] = args[n];
    return CalcD3(out, i, j, k, x[0], x[1], x[2], x[3], x[4]);
}

Unit dmsFunction::ArgumentUnit(unsigned i) const { return i < argumentUnits_.size() ? argumentUnits_[i] : Unit{}; }

bool dmsFunction::CalcWithArgs(double* out, int count, const double* args)
{
    if (count < 0 || count > kMaxFunctionArguments || (count > 0 && !args))
        return false;
    std::array<double, 5> x{};
    for (int n = 0; n < count; ++n)
        x[n] = args[n];
    return Calc(out, x[0], x[1], x[2], x[3], x[4]);
}

bool dmsFunction::CalcWithArgVector(double* out, const std::vector<double>& args)
{
    const int count = ArgumentCount();
    if (count > kMaxFunctionArguments || args.size() < static_cast<std::size_t>(count))
        return false;
    return CalcWithArgs(out, count, args.data());
}

bool dmsFunction::CalcD1WithArgs(double* out, int count, const double* args, unsigned i)
{
    if (count < 0 || count > kMaxFunctionArguments || (count > 0 && !args))
        return false;
    std::array<double, 5> x{};
    for (int n = 0; n < count; ++n)
        x[n] = args[n];
    return CalcD1(out, i, x[0], x[1], x[2], x[3], x[4]);
}

bool dmsFunction::EvaluateSelected(double* out, int count, const double* args, const DerivativeSelector& what)
{
    if (count < 0 || count > kMaxFunctionArguments || (count > 0 && !args))
        return false;
    std::array<double, 5> x{};
    for (int n = 0; n < count; ++n)
        x[n] = args[n];
    const auto i = static_cast<unsigned>(what.i), j = static_cast<unsigned>(what.j), k = static_cast<unsigned>(what.k);
    switch (what.kind) {
    case 0: return Calc(out, x[0], x[1], x[2], x[3], x[4]);
    case 1: return CalcD1(out, i, x[0], x[1], x[2], x[3], x[4]);
    case 2: return CalcD2(out, i, x[0], x[1], x[2], x[3], x[4]);
    case 3: return CalcD2Mixed(out, i, j, x[0], x[1], x[2], x[3], x[4]);
    // CalcD3WithArgs refuses a count below 1, so a call without arguments passes 1 and reads the
    // zero in x[0].
    case 4: return CalcD3WithArgs(out, std::max(count, 1), x.data(), i, j, k);
    default: return false;
    }
}

bool dmsFunction::Integrate(const DerivativeSelector& what, const double* args, int count, unsigned i, double lower,
                            double relTol, double* out)
{
    if (count < 0 || count > kMaxFunctionArguments || i >= static_cast<unsigned>(count) || !args)
        return false;
    std::array<double, 5> work{};
    for (int n = 0; n < count; ++n)
        work[n] = args[n];
    const double a = lower, b = args[i];
    *out = 0.0;
    if (std::fabs(b - a) <= zeroTolerance())
        return true;

    // Weights of the closed eight-panel Newton-Cotes rule. With both halves counted they add up to
    // 8, so a constant 1 integrates to 8 * step.
    constexpr double w0 = 3956.0 / 14175.0, w1 = 23552.0 / 14175.0, w2 = -3712.0 / 14175.0, w3 = 41984.0 / 14175.0,
                     w4 = -18160.0 / 14175.0;
    constexpr int levMin = 1, levOut = 6;
    int levMax = 30;
    // Starts at 5000 - 8 * (24 + 128) = 3784 evaluations, a reserve for finishing the remaining
    // intervals at the reduced depth.
    int noFin = 5000 - 8 * (levMax - levOut + (1 << (levOut + 1)));
    double qRight[32] = {};
    double fSave[9][32] = {}, xSave[9][32] = {};
    double f[17] = {}, x[17] = {};
    bool failed = false;
    auto eval = [&](double at) {
        work[i] = at;
        double value = 0.0;
        if (!EvaluateSelected(&value, count, work.data(), what))
            failed = true;
        return value;
    };

    double area = 0.0, correction = 0.0, result = 0.0, qPrev = 0.0;
    int lev = 0, nim = 1, noFun = 0;
    double x0 = a;
    double f0 = eval(x0);
    if (failed)
        return false;
    const double stone = (b - a) / 16.0;
    x[16] = b;
    x[8] = (x0 + x[16]) / 2.0;
    x[4] = (x0 + x[8]) / 2.0;
    x[12] = (x[8] + x[16]) / 2.0;
    x[2] = (x0 + x[4]) / 2.0;
    x[6] = (x[4] + x[8]) / 2.0;
    x[10] = (x[8] + x[12]) / 2.0;
    x[14] = (x[12] + x[16]) / 2.0;
    for (int j = 2; j <= 16; j += 2) {
        f[j] = eval(x[j]);
        if (failed)
            return false;
    }
    noFun = 9;
    for (;;) {
        x[1] = (x0 + x[2]) / 2.0;
        f[1] = eval(x[1]);
        for (int j = 3; j <= 15 && !failed; j += 2) {
            x[j] = (x[j - 1] + x[j + 1]) / 2.0;
            f[j] = eval(x[j]);
        }
        if (failed) {
            *out = result;
            return false;
        }
        noFun += 8;
        const double step = (x[16] - x0) / 16.0;
        const double qLeft =
            (w0 * (f0 + f[8]) + w1 * (f[1] + f[7]) + w2 * (f[2] + f[6]) + w3 * (f[3] + f[5]) + w4 * f[4]) * step;
        qRight[lev + 1] =
            (w0 * (f[8] + f[16]) + w1 * (f[9] + f[15]) + w2 * (f[10] + f[14]) + w3 * (f[11] + f[13]) + w4 * f[12]) *
            step;
        const double qNow = qLeft + qRight[lev + 1];
        // qPrev is the estimate the parent made for this interval, so adding the difference swaps
        // it for the finer value and keeps area an estimate of the whole integral.
        const double qDiff = qNow - qPrev;
        area += qDiff;
        // Halving the step divides the leading error of this rule by 2^10 = 1024, so the two
        // estimates differ by about 1023 times the error left in qNow.
        const double estErr = std::fabs(qDiff) / 1023.0;
        // An interval gets the share of the tolerance that matches its length: step / stone is 1/2
        // at lev 1 and 1/4 at lev 2.
        const double tolErr = relTol * std::fabs(area) * (step / stone);
        bool accept = false;
        // The whole range is split at least once, since at lev 0 qPrev is still 0 and qDiff says
        // nothing about the error.
        if (lev < levMin) {
            accept = false;
        } else if (lev >= levMax) {
            accept = true;
        } else if (noFun > noFin) {
            // Past the budget this interval is taken as it stands, and later ones stop splitting
            // at lev 6.
            noFin *= 2;
            levMax = levOut;
            accept = true;
        } else {
            accept = estErr <= tolErr;
        }
        if (!accept) {
            // Intervals are numbered as a binary tree: nim splits into 2 * nim on the left, done
            // next, and 2 * nim + 1 on the right, whose points wait in fSave and xSave.
            nim *= 2;
            ++lev;
            for (int n = 1; n <= 8; ++n) {
                fSave[n][lev] = f[n + 8];
                xSave[n][lev] = x[n + 8];
            }
            qPrev = qLeft;
            // Runs from f[16] = f[8] down to f[2] = f[1]; the other direction would overwrite
            // points before they are copied.
            for (int n = 1; n <= 8; ++n) {
                const int j = -n;
                f[2 * j + 18] = f[j + 9];
                x[2 * j + 18] = x[j + 9];
            }
            continue;
        }
        result += qNow;
        correction += qDiff / 1023.0;
        // An odd nim is a right half, so its parent is finished too and the climb goes on. At lev
        // 1, nim 2 becomes 3 and the right half follows; nim 3 then climbs to lev -1, which ends
        // the integral.
        while (nim % 2 != 0) {
            nim /= 2;
            --lev;
        }
        ++nim;
        if (lev <= 0) {
            *out = result + correction;
            return true;
        }
        qPrev = qRight[lev];
        x0 = x[16];
        f0 = f[16];
        for (int n = 1; n <= 8; ++n) {
            f[2 * n] = fSave[n][lev];
            x[2 * n] = xSave[n][lev];
        }
    }
}

bool dmsFunction::Integrate1(double lower, double x, double relTol, double* out)
{
    const double args[1] = {x};
    return Integrate(DerivativeSelector{}, args, 1, 0, lower, relTol, out);
}

std::string ShortestText(double value)
{
    // The shortest form of a double needs at most 24 characters, so to_chars cannot run out of
    // room here.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string dmsFunction::PointText(double x0, double x1, double x2, double x3, double x4) const
{
    const double x[5] = {x0, x1, x2, x3, x4};
    std::string text;
    for (int n = 0; n < ArgumentCount() && n < kMaxFunctionArguments; ++n) {
        if (n > 0)
            text += ", ";
        text += ShortestText(x[n]);
    }
    return text;
}

dmsFunction* AsFunction(dmsPassport* object)
{
    // The depth limit ends the walk if references form a loop; a null object gives null at once.
    for (int depth = 0; object && depth < 64; ++depth) {
        if (auto* function = dynamic_cast<dmsFunction*>(object))
            return function;
        dmsPassport* next = object->GetTarget();
        // An object that names itself as target gets a second try through GetResolvedTarget(); if
        // that is itself again, there is no function to find.
        if (next == object)
            next = object->GetResolvedTarget();
        if (next == object)
            return nullptr;
        object = next;
    }
    return nullptr;
}
