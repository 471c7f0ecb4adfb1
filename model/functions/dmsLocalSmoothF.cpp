/*
 * Averages the source over a grid of nine samples per argument and differences that average to get
 * derivatives. Verify stores the source and the width variables, and the calculations test Ready
 * before using them. The widths are read again at each use, so a changed scalar takes effect
 * without another check. The same half-width is both the size of the box and the step of the
 * differences. The cost is nine to the power of the argument count: with five arguments, one
 * average takes 59049 source calls.
 */
#include "model/functions/dmsLocalSmoothF.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionSupport.h"
#include "model/variables/dmsBaseVariable.h"

using namespace functionsupport;

namespace {

// (26,116) a difference of the given order, (26,117) a mixed one, could not be computed.
void ReportDifference(int code, int order, const dmsPassport* object)
{
    logError(26, code);
    addMessageIntArg(order);
    addMessageArg(FullDottedName(object));
}

}  // namespace

dmsLocalSmoothF::dmsLocalSmoothF() : dmsFunction(methodcode::FUNCTION_SMOOTH, 2) {}

bool dmsLocalSmoothF::Verify()
{
    source_ = SlotFunction(this, 0);
    // The list is emptied first and is empty again after a failure below, which makes Ready answer
    // false.
    widths_.clear();
    if (!source_ || source_ == this) {
        // ArgumentMin, ValueMin and their counterparts forward to source_, so keeping a reference
        // to itself would make them recurse without end.
        source_ = nullptr;
        return false;
    }
    if (!CheckElementTypes(this, 1, typecode::SCALAR))
        return false;
    std::vector<dmsPassport*> elements;
    SlotListElements(this, 1, elements);
    const int n = source_->ArgumentCount();
    if (static_cast<int>(elements.size()) != n || n > kMaxFunctionArguments) {
        ReportNamed2(26, 48, this, source_);
        return false;
    }
    // A source without arguments has no neighbourhood to average over.
    if (n == 0) {
        ReportNamed2(26, 48, this, source_);
        return false;
    }
    argumentUnits_.clear();
    for (int i = 0; i < n; ++i)
        argumentUnits_.push_back(source_->ArgumentUnit(static_cast<unsigned>(i)));
    for (int i = 0; i < n; ++i) {
        dmsBaseVariable* width = AsVariable(elements[i]);
        double h = 0.0;
        if (!width || !width->CurrentValue(h)) {
            widths_.clear();
            return false;
        }
        // The half-width is a divisor in the differences, so it has to be positive and clearly
        // above zero.
        if (std::fabs(h) <= zeroTolerance() || h < 0.0) {
            widths_.clear();
            ReportNamed(26, 54, this);
            return false;
        }
        // Widths are added to the argument's coordinate, so the unit exponents have to agree.
        if (width->VariableUnit().exponents != argumentUnits_[i].exponents) {
            widths_.clear();
            logError(26, 49);
            addMessageArg(FullDottedName(this));
            addMessageArg(FullDottedName(source_));
            addMessageIntArg(i + 1);
            return false;
        }
        widths_.push_back(width);
    }
    valueUnit_ = source_->ValueUnit();
    return true;
}

bool dmsLocalSmoothF::Ready() const
{
    // The count is compared again because the source may have changed its arguments since Verify.
    return source_ && !widths_.empty() && static_cast<int>(widths_.size()) == source_->ArgumentCount();
}

bool dmsLocalSmoothF::HalfWidth(unsigned k, double& h) const
{
    // The difference methods call this before Shifted, so an index without a width fails here and
    // does not reach the array in the point.
    return k < widths_.size() && widths_[k]->CurrentValue(h);
}

// Recurses from the highest argument down to argument 0, where the source is called with all
// coordinates set. The point is passed by value, so each level moves its own copy and leaves the
// caller's unchanged.
bool dmsLocalSmoothF::SmoothValue(int level, Point x, double& out)
{
    double h = 0.0;
    if (level < 0 || !HalfWidth(static_cast<unsigned>(level), h))
        return false;
    const double center = x[level];
    double sum = 0.0;
    for (int j = 0; j <= 8; ++j) {
        // The samples include both ends of the box: centre 10 with half-width 2 gives 8, 8.5, 9
        // and so on up to 12.
        x[level] = (center - h) + h * (2.0 * j) * 0.125;
        double v = 0.0;
        if (level > 0) {
            if (!SmoothValue(level - 1, x, v))
                return false;
        } else if (!source_->CalcWithArgs(&v, static_cast<int>(widths_.size()), x.data())) {
            ReportNamed2(26, 50, this, source_);
            return false;
        }
        sum = v + sum;
    }
    // All nine samples weigh the same. A linear source keeps its value, whereas x*x at 0 with
    // half-width 1 averages to about 0.417.
    out = sum / 9.0;
    return true;
}

bool dmsLocalSmoothF::SmoothD1(unsigned k, const Point& x, double& out)
{
    double h = 0.0, plus = 0.0, minus = 0.0;
    if (!HalfWidth(k, h))
        return false;
    // Each shifted average has its own box, so the source is evaluated up to two half-widths from
    // x.
    if (!Smooth(Shifted(x, k, h), plus) || !Smooth(Shifted(x, k, -h), minus)) {
        ReportDifference(116, 1, this);
        return false;
    }
    out = (plus - minus) / (2.0 * h);
    return true;
}

bool dmsLocalSmoothF::SmoothD2(unsigned k, const Point& x, double& out)
{
    double h = 0.0, mid = 0.0, plus = 0.0, minus = 0.0;
    if (!HalfWidth(k, h))
        return false;
    // A width that passed Verify can still have a square that counts as zero: with a tolerance of
    // 1e-10, 1e-6 passes but 1e-12 does not.
    if (std::fabs(h * h) <= zeroTolerance()) {
        logError(26, 53);
        addMessageIntArg(2);
        addMessageArg(FullDottedName(this));
        return false;
    }
    if (!Smooth(x, mid) || !Smooth(Shifted(x, k, h), plus) || !Smooth(Shifted(x, k, -h), minus)) {
        ReportDifference(116, 2, this);
        return false;
    }
    out = (plus - 2.0 * mid + minus) / (h * h);
    return true;
}

bool dmsLocalSmoothF::SmoothD2Mixed(unsigned i, unsigned j, const Point& x, double& out)
{
    // Equal indices take the three-point formula; nesting two first differences would reach twice
    // as far along that argument.
    if (i == j)
        return SmoothD2(i, x, out);
    double h = 0.0, plus = 0.0, minus = 0.0;
    if (!HalfWidth(j, h))
        return false;
    // The difference along j of the difference along i, which takes four averages in all.
    if (!SmoothD1(i, Shifted(x, j, h), plus) || !SmoothD1(i, Shifted(x, j, -h), minus)) {
        ReportDifference(117, 2, this);
        return false;
    }
    out = (plus - minus) / (2.0 * h);
    return true;
}

bool dmsLocalSmoothF::SmoothD3(unsigned k, const Point& x, double& out)
{
    double h = 0.0;
    if (!HalfWidth(k, h))
        return false;
    if (std::fabs(h * h) <= zeroTolerance()) {
        logError(26, 53);
        addMessageIntArg(3);
        addMessageArg(FullDottedName(this));
        return false;
    }
    double s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0;
    if (!Smooth(Shifted(x, k, h), s1) || !Smooth(Shifted(x, k, -h), s2) || !Smooth(Shifted(x, k, h / 3.0), s3) ||
        !Smooth(Shifted(x, k, -h / 3.0), s4)) {
        ReportDifference(116, 3, this);
        return false;
    }
    // Third difference over four points spaced 2h/3 apart, divided by the cube of that spacing,
    // 8h³/27. For x*x*x at 0 with h = 1 the bracket is 2 - 6/27 = 48/27, and times 27/8 that gives
    // 6, the exact third derivative.
    out = 27.0 * ((s4 - s3) * 3.0 + s1 - s2) / (8.0 * h * h * h);
    return true;
}

bool dmsLocalSmoothF::Calc(double* out, double x0, double x1, double x2, double x3, double x4)
{
    const Point x{x0, x1, x2, x3, x4};
    if (Ready() && Smooth(x, *out))
        return true;
    ReportNoValue(this, PointText(x0, x1, x2, x3, x4));
    return false;
}

bool dmsLocalSmoothF::CalcD1(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    const Point x{x0, x1, x2, x3, x4};
    if (Ready() && SmoothD1(i, x, *out))
        return true;
    ReportNoD1(this, PointText(x0, x1, x2, x3, x4), i);
    return false;
}

bool dmsLocalSmoothF::CalcD2(double* out, unsigned i, double x0, double x1, double x2, double x3, double x4)
{
    const Point x{x0, x1, x2, x3, x4};
    if (Ready() && SmoothD2(i, x, *out))
        return true;
    ReportNoD2(this, PointText(x0, x1, x2, x3, x4), i);
    return false;
}

bool dmsLocalSmoothF::CalcD2Mixed(double* out, unsigned i, unsigned j, double x0, double x1, double x2, double x3,
                                  double x4)
{
    const Point x{x0, x1, x2, x3, x4};
    if (Ready() && SmoothD2Mixed(i, j, x, *out))
        return true;
    ReportNoD2Mixed(this, PointText(x0, x1, x2, x3, x4), i, j);
    return false;
}

bool dmsLocalSmoothF::CalcD3(double* out, unsigned i, unsigned j, unsigned k, double x0, double x1, double x2,
                             double x3, double x4)
{
    const Point x{x0, x1, x2, x3, x4};
    bool ok = false;
    if (Ready()) {
        // Only three equal indices use the four-point formula. Other combinations difference the
        // second derivative along k: for 0, 1, 1 the mixed derivative of 0 and 1 is itself shifted
        // along 1, so the box centres lie up to two half-widths away.
        if (i == j && j == k) {
            ok = SmoothD3(k, x, *out);
        } else {
            double h = 0.0, plus = 0.0, minus = 0.0;
            if (!HalfWidth(k, h))
                return false;
            ok = SmoothD2Mixed(i, j, Shifted(x, k, h), plus) && SmoothD2Mixed(i, j, Shifted(x, k, -h), minus);
            if (ok)
                *out = (plus - minus) / (2.0 * h);
            else
                ReportDifference(117, 3, this);
        }
    }
    if (ok)
        return true;
    ReportNoD3(this, PointText(x0, x1, x2, x3, x4), i, j, k);
    return false;
}
