/*
 * Builds functions from a list of pairs, in two kinds. The first pairs an argument with a value:
 * its points are sorted, freed of repeats and given to an interpolator, which then answers values,
 * derivatives and integrals; with a single distinct point there is no interpolator and the
 * function is constant. The second pairs a position with a whole function and blends linearly
 * between two neighbouring functions. In both, Verify fills the tables that the calculations read,
 * so it has to come first. The interpolator works on numbers read during Verify, while the second
 * kind reads its positions again on each call.
 */
#include "model/functions/dmsPieceLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionKinds.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"
#include "solver/interpolation/Interpolation.h"

using namespace functionsupport;

namespace {

constexpr int kPairType = 1053;

std::string FixedText(double value)
{
    // The buffer holds the longest text "%f" can give for a double: about 309 digits before the
    // point, six after it and a sign.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

void ReportZeroInterval(const dmsPassport* object, double a, double b)
{
    logError(26, 14);
    addMessageArg(FullDottedName(object));
    addMessageArg(FixedText(a));
    addMessageArg(FixedText(b));
}

void ReportIndexed(int code, int index, const dmsPassport* object)
{
    logError(26, code);
    addMessageIntArg(index);
    addMessageArg(FullDottedName(object));
}

// Spline and extrapolation kinds of the flags in two key slots; a flag not given selects 0 and 1.
bool KindsOfSlots(const dmsPassport* owner, int splineSlot, int extrapolationSlot, int& spline, int& extrapolation)
{
    spline = IsGiven(owner, splineSlot) ? SplineKindOfFlag(SlotFlag(owner, splineSlot)) : 0;
    extrapolation = IsGiven(owner, extrapolationSlot) ? ExtrapolationKindOfFlag(SlotFlag(owner, extrapolationSlot)) : 1;
    // A negative kind stands for a flag that could not be matched. Both flags are resolved before
    // the test, so one message covers either.
    if (spline >= 0 && extrapolation >= 0)
        return true;
    ReportNamed(50, 2, owner);
    return false;
}

}  // namespace

bool PairMembers(dmsPassport* element, dmsPassport*& first, dmsPassport*& second)
{
    // The element is followed to its target before the type is tested. The slot count is checked
    // before the two parameters are read. When only one of them is present the answer is false,
    // although both outputs have been overwritten.
    dmsPassport* pair = element ? element->GetTarget() : nullptr;
    if (!pair || pair->TypeCode() != kPairType || pair->SlotCount() < 2)
        return false;
    first = pair->GetParam(0);
    second = pair->GetParam(1);
    return first && second;
}

// ---- pieceLine ----

dmsPieceLineF::dmsPieceLineF() : dmsFunction(methodcode::FUNCTION_PIECE, 3) { argumentUnits_ = {Unit{}}; }
dmsPieceLineF::~dmsPieceLineF() = default;

bool dmsPieceLineF::Verify()
{
    std::vector<dmsPassport*> elements;
    if (!SlotListElements(this, 0, elements))
        return false;
    if (!CheckElementTypes(this, 0, kPairType))
        return false;
    points_.clear();
    int spline = 0, extrapolation = 1;
    if (!KindsOfSlots(this, 1, 2, spline, extrapolation))
        return false;
    if (elements.empty()) {
        ReportNamed(26, 12, this);
        return false;
    }
    Unit argumentUnit, valueUnit;
    for (std::size_t n = 0; n < elements.size(); ++n) {
        dmsPassport *first = nullptr, *second = nullptr;
        if (!PairMembers(elements[n], first, second)) {
            ReportNamed(26, 99, this);
            return false;
        }
        dmsBaseVariable* x = AsVariable(first);
        dmsBaseVariable* y = AsVariable(second);
        if (!x || !y) {
            if (n == 0)
                ReportNamed(26, 99, this);
            return false;
        }
        // The first pair sets the units that the following pairs have to match, and they become
        // the units of the function.
        if (n == 0) {
            argumentUnit = x->VariableUnit();
            valueUnit = y->VariableUnit();
        }
        points_.push_back({x, y});
        if (x->VariableUnit().exponents != argumentUnit.exponents ||
            y->VariableUnit().exponents != valueUnit.exponents) {
            ReportNamed(26, 13, this);
            return false;
        }
    }
    // Sorted by x; the points are read once here, so a scalar that cannot be read fails the check.
    std::vector<std::pair<double, double>> values;
    for (const Point& p : points_) {
        double x = 0, y = 0;
        if (!p.x->CurrentValue(x) || !p.y->CurrentValue(y))
            return false;
        values.emplace_back(x, y);
    }
    // Indices are sorted instead of the points, so that one order can be applied to both points_
    // and values. The stable sort leaves pairs with equal x in the order of the list.
    std::vector<std::size_t> order(points_.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a].first < values[b].first; });
    std::vector<Point> sorted;
    std::vector<double> xs, ys;
    for (std::size_t i : order)
        sorted.push_back(points_[i]);
    points_ = std::move(sorted);
    // A repeated point is dropped. The same x with another y leaves no way to choose between the
    // two values, so it is refused instead of keeping whichever the sort left first.
    for (std::size_t i : order) {
        const double x = values[i].first, y = values[i].second;
        // Compared with the last x that was kept, not with the previous point. With a tolerance of
        // 0.1, the points 0, 0.08 and 0.16 lose only 0.08, since 0.16 is measured from 0.
        if (!xs.empty() && std::fabs(xs.back() - x) <= zeroTolerance()) {
            if (std::fabs(ys.back() - y) > 1e-8) {
                ReportZeroInterval(this, xs.back(), x);
                return false;
            }
            continue;
        }
        xs.push_back(x);
        ys.push_back(y);
    }
    // Only spline kind 0 accepts a single point; the function is then that point's value
    // everywhere.
    if (spline != 0 && points_.size() < 2) {
        ReportNamed(26, 12, this);
        return false;
    }
    // Repeats are gone from xs but remain in points_. Several pairs at one x therefore leave more
    // than one stored point and still no interpolator.
    std::shared_ptr<Interpolation> interpolator =
        xs.size() >= 2 ? CreateInterpolation(spline, extrapolation, xs, {ys}) : nullptr;
    // Prepared here so that unusable data fails the check and not a later calculation.
    if (interpolator && !interpolator->EnsurePrepared()) {
        interpolator_ = interpolator;
        ReportNamed(26, 28, this);
        return false;
    }
    interpolator_ = interpolator;
    valueUnit_ = valueUnit;
    argumentUnits_ = {argumentUnit};
    return true;
}

// A constant without an interpolator claims order 1, in step with CalcD1, which answers 0 for it.
int dmsPieceLineF::Smoothness() { return interpolator_ ? interpolator_->SmoothnessOrder() : 1; }

double dmsPieceLineF::ArgumentMin(unsigned)
{
    return interpolator_ && !interpolator_->arguments.empty() ? interpolator_->arguments.front() : 0.0;
}

double dmsPieceLineF::ArgumentMax(unsigned)
{
    return interpolator_ && !interpolator_->arguments.empty() ? interpolator_->arguments.back() : 0.0;
}

bool dmsPieceLineF::Calc(double* out, double x, double, double, double, double)
{
    if (interpolator_) {
        *out = interpolator_->Value(x, 0);
        return true;
    }
    // One point: the function is that point's value everywhere. Before a successful check there is
    // no point to read, which is said instead of reading an empty table.
    if (points_.empty()) {
        ReportNoValue(this, ShortestText(x));
        return false;
    }
    return points_.front().y->CurrentValue(*out);
}

bool dmsPieceLineF::CalcD1(double* out, unsigned i, double x, double, double, double, double)
{
    if (i != 0)
        return false;
    *out = interpolator_ ? interpolator_->Derivative1(x, 0) : 0.0;
    // The slope 0 of a constant is a valid answer, but only once there is a point to take the
    // constant from.
    return interpolator_ || !points_.empty();
}

bool dmsPieceLineF::CalcD2(double* out, unsigned i, double x, double, double, double, double)
{
    if (i != 0)
        return false;
    *out = interpolator_ ? interpolator_->Derivative2(x, 0) : 0.0;
    // Second and third derivatives need the interpolator; a constant function fails here even
    // though the number written is 0.
    return interpolator_ != nullptr;
}

bool dmsPieceLineF::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x, double, double, double, double)
{
    if (i != 0 || j != 0 || k != 0)
        return false;
    *out = interpolator_ ? interpolator_->Derivative3(x, 0) : 0.0;
    return interpolator_ != nullptr;
}

// The tolerance is left unnamed because neither way uses it: the interpolator integrates by
// itself, and the sum below is exact for a constant.
bool dmsPieceLineF::Integrate1(double lower, double upper, double, double* out)
{
    if (interpolator_) {
        *out = interpolator_->Integral(lower, upper, 0);
        return true;
    }
    // Without an interpolator the function is constant (one point): a trapezoid sum over the stored
    // points, which is exact for it. A single stored point makes no segment to sum over: its constant
    // value times the length of the range is the integral.
    *out = 0.0;
    if (points_.size() == 1) {
        double value = 0;
        if (!Calc(&value, lower, 0, 0, 0, 0))
            return false;
        *out = value * (upper - lower);
        return true;
    }
    // Reached with several stored points when they all share one x. Two pairs (1, 5) integrated
    // from 2 to 6 form one segment that is both first and last; its ends become 2 and 6, and the
    // sum is (5 + 5) * 0.5 * 4 = 20.
    const std::size_t segments = points_.empty() ? 0 : points_.size() - 1;
    bool started = false;
    for (std::size_t s = 0; s < segments; ++s) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        if (!points_[s].x->CurrentValue(x0) || !points_[s].y->CurrentValue(y0) || !points_[s + 1].x->CurrentValue(x1) ||
            !points_[s + 1].y->CurrentValue(y1))
            return false;
        const bool last = s + 1 == segments;
        if (x0 > upper && started)
            break;
        // Segments wholly below the range are skipped, except the last one, which has to remain so
        // that a range beyond all points is still summed.
        if (lower > x0 && lower > x1 && !last)
            continue;
        // The first segment used begins at the lower limit, even when that lies to the left of the
        // first point.
        if (!started) {
            x0 = lower;
            if (!Calc(&y0, lower, 0, 0, 0, 0))
                return false;
            started = true;
        }
        // The last segment is stretched or cut to end at the upper limit.
        if (x1 > upper || last) {
            x1 = upper;
            if (!Calc(&y1, upper, 0, 0, 0, 0))
                return false;
        }
        *out += (y1 + y0) * 0.5 * (x1 - x0);
    }
    return true;
}

// ---- pieceLineF ----

dmsPieceLineF2::dmsPieceLineF2() : dmsFunction(methodcode::FUNCTION_PIECE_2, 1) {}

bool dmsPieceLineF2::Verify()
{
    std::vector<dmsPassport*> elements;
    if (!SlotListElements(this, 0, elements))
        return false;
    if (!CheckElementTypes(this, 0, kPairType))
        return false;
    // Calc blends between two neighbours, so a single pair is not enough.
    if (elements.size() < 2) {
        ReportNamed(26, 45, this);
        return false;
    }
    points_.clear();
    Unit positionUnit;
    dmsFunction* reference = nullptr;
    dmsFunction* widest = nullptr;
    int count = 0;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        dmsPassport *first = nullptr, *second = nullptr;
        dmsBaseVariable* position = nullptr;
        dmsFunction* function = nullptr;
        if (PairMembers(elements[i], first, second)) {
            position = AsVariable(first);
            function = AsFunction(second);
        }
        // A pair that names this very function is refused, because Calc would call itself without
        // end.
        if (!position || !function || function == this) {
            ReportNamed(26, 99, this);
            return false;
        }
        if (i == 0) {
            positionUnit = position->VariableUnit();
            reference = function;
            widest = function;
            count = function->ArgumentCount();
        }
        const int number = static_cast<int>(i) + 1;
        if (position->VariableUnit().exponents != positionUnit.exponents) {
            ReportIndexed(15, number, this);
            return false;
        }
        if (function->ValueUnit().exponents != reference->ValueUnit().exponents) {
            ReportIndexed(16, number, this);
            return false;
        }
        const int arguments = function->ArgumentCount();
        // The position takes the first of at most five arguments, which leaves four for the
        // functions.
        if (arguments > 4) {
            ReportNamed(26, 47, this);
            return false;
        }
        // Only the arguments that both functions have are compared, so their counts may differ. If
        // the first function takes one argument and the second three, the first argument alone is
        // compared here, and the result takes four: the position and the three of the widest
        // function.
        for (int j = 0; j < arguments && j < reference->ArgumentCount(); ++j)
            if (function->ArgumentUnit(j).exponents != reference->ArgumentUnit(j).exponents) {
                logError(26, 17);
                addMessageIntArg(j + 1);
                addMessageIntArg(number);
                addMessageArg(FullDottedName(this));
                return false;
            }
        points_.push_back({position, function});
        if (arguments > count) {
            count = arguments;
            widest = function;
        }
    }
    valueUnit_ = reference->ValueUnit();
    argumentUnits_ = {positionUnit};
    for (int j = 0; j < count; ++j)
        argumentUnits_.push_back(widest->ArgumentUnit(j));
    std::vector<std::pair<double, Point>> keyed;
    for (const Point& p : points_) {
        double x = 0;
        if (!p.position->CurrentValue(x))
            return false;
        keyed.emplace_back(x, p);
    }
    // Only the positions are compared; the stored points have no order of their own.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    points_.clear();
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        // Neighbours at the same position are refused even when they name the same function,
        // because Calc divides by the distance between two positions.
        if (i > 0 && std::fabs(keyed[i].first - keyed[i - 1].first) <= zeroTolerance()) {
            ReportZeroInterval(this, keyed[i - 1].first, keyed[i].first);
            points_.clear();
            return false;
        }
        points_.push_back(keyed[i].second);
    }
    return true;
}

bool dmsPieceLineF2::Calc(double* out, double t, double a1, double a2, double a3, double a4)
{
    const double args[4] = {a1, a2, a3, a4};
    const int n = ArgumentCount();
    // Before a successful check there are no two points to blend between.
    if (n < 1 || n > 5 || points_.size() < 2) {
        ReportNoValue(this, PointText(t, a1, a2, a3, a4));
        return false;
    }
    // The last point is the default, so a t beyond all positions extends the line of the last two
    // functions.
    std::size_t k = points_.size() - 1;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        double x = 0;
        if (!points_[i].position->CurrentValue(x))
            return false;
        if (t <= x) {
            k = i;
            break;
        }
    }
    // Point a is the first position not below t, and b its left neighbour, or the second point
    // when a is the first. With positions 0, 10 and 20, t = 5 uses 10 and 0, t = 25 uses 20 and
    // 10, and t = -5 uses 0 and 10.
    const std::size_t a = k, b = k == 0 ? 1 : k - 1;
    double xA = 0, xB = 0, fA = 0, fB = 0;
    if (!points_[a].position->CurrentValue(xA) || !points_[b].position->CurrentValue(xB))
        return false;
    // Both functions get n - 1 values, the count of the widest one. The result is the straight
    // line through both: with 4 at position 10 and 2 at position 0, t = 5 gives (2 * 10 - 4 * 0 +
    // (4 - 2) * 5) / 10 = 3.
    if (points_[a].function->CalcWithArgs(&fA, n - 1, args) && points_[b].function->CalcWithArgs(&fB, n - 1, args)) {
        *out = (fB * xA - fA * xB + (fA - fB) * t) / (xA - xB);
        return true;
    }
    ReportNoValue(this, PointText(t, a1, a2, a3, a4));
    return false;
}
