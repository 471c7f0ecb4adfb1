/*
 * Runs an algorithm and supplies the evaluations, finite differences and bound handling that the
 * algorithms share. UnconstrainedMinimize and Minimize scale the start, call MinimizeScaled, then
 * unscale and bound the point it returns. In between, the algorithms work on scaled points, while
 * the user's functions receive points in the caller's units with the bounds applied. That flattens
 * a function beyond a clamping bound, so several derivative helpers probe inwards there and drop
 * slopes that push outwards. The counters are static and therefore shared by all optimisers, and
 * the best-point record must be cleared whenever the objective changes.
 */
#include "solver/nlsolver/Optimizer.h"

#include "solver/nlsolver/LineSearch.h"

#include <cmath>

namespace Mekvora::NLSolver {

// Kind 1 clamps, kind 2 treats the interval as periodic and shifts by its width; a coordinate of
// another kind, or one without a bound entry, stays as it is. NaN also passes through unchanged,
// since both comparisons are false.
void ApplyVariableBounds(const std::vector<VariableBound>& bounds, Eigen::VectorXd& x)
{
    const auto n = std::min<Eigen::Index>(x.size(), static_cast<Eigen::Index>(bounds.size()));
    for (Eigen::Index i = 0; i < n; ++i) {
        const VariableBound& b = bounds[static_cast<std::size_t>(i)];
        if (b.kind == 1) {
            if (x[i] > b.upper)
                x[i] = b.upper;
            else if (x[i] < b.lower)
                x[i] = b.lower;
        } else if (b.kind == 2) {
            // With bounds 0 and 360 the width is 360, so -30 becomes 330 and 370 becomes 10.
            if (x[i] < b.lower)
                x[i] += b.upper - b.lower;
            else if (x[i] > b.upper)
                x[i] -= b.upper - b.lower;
        }
    }
}

// With a scale of 100 the value 50 becomes 0.5. Difference steps and step tolerances apply to
// these scaled values, so a difference step of 0.01 then moves the real variable by 1. A scale
// entry must not be zero.
Eigen::VectorXd ScaleVariables(const Eigen::VectorXd& x, const Eigen::VectorXd& scale)
{
    return x.cwiseQuotient(scale);
}

Eigen::VectorXd UnscaleVariables(const Eigen::VectorXd& y, const Eigen::VectorXd& scale)
{
    return y.cwiseProduct(scale);
}

bool IdenticalPoints(const Eigen::VectorXd& a, const Eigen::VectorXd& b)
{
    // The sizes are compared first because Eigen's elementwise comparison needs equal sizes. A
    // point holding NaN is not identical even to itself.
    return a.size() == b.size() && (a.array() == b.array()).all();
}

Optimizer::Optimizer(int kind, bool withConstraintHandler, const ObjectiveData& objectiveData,
                     std::int64_t variableCount, std::int64_t equalityCount, std::int64_t inequalityCount)
    : kind(kind), objectiveData(objectiveData), variableCount(variableCount), equalityCount(equalityCount),
      inequalityCount(inequalityCount), constrained(equalityCount != 0 || inequalityCount != 0)
{
    // These counters are static, so constructing an optimiser also resets the counts seen by any
    // other.
    evaluationCount = 0;
    iterationCount = 0;
    // Without this flag constraintHandler stays null. UnconstrainedMinimize dereferences it, so
    // such an optimiser can only run Minimize or MinimizeScaled unless a handler is assigned
    // first.
    if (withConstraintHandler) {
        constraintHandlerKind = 3;
        constraintHandler = CreateConstraintHandler(3, objectiveData);
    }
    scale = Eigen::VectorXd::Ones(variableCount);
    bounds.resize(static_cast<std::size_t>(variableCount));
}

// Defined here rather than in the header because destroying the unique_ptr needs the complete
// LineSearch type, which the header only declares.
Optimizer::~Optimizer() = default;

void Optimizer::ApplyBounds(Eigen::VectorXd& x) const { ApplyVariableBounds(bounds, x); }

// The exception leaves from inside an evaluation, so an algorithm is abandoned in mid-step and
// needs no stop test of its own.
void Optimizer::CheckStop() const
{
    if (callbackStop && callbackStop())
        throw StopException();
}

double Optimizer::Evaluate(const ScaledObjective& f, const Eigen::VectorXd& y, const Eigen::VectorXd& scale)
{
    Eigen::VectorXd x = UnscaleVariables(y, scale);
    // Checked before counting, so an evaluation that is refused by the stop does not enter the
    // count.
    CheckStop();
    ++evaluationCount;
    ApplyBounds(x);
    const double value = f(x);
    // NaN and infinities go back to the caller but are never recorded. The strict comparison keeps
    // the earliest of equally good points. The point is stored scaled and before bounding, which
    // is why FailurePoint applies both conversions again, using the member scale.
    if (std::isfinite(value) && value < bestValue) {
        bestValue = value;
        bestPoint = y;
    }
    return value;
}

Eigen::VectorXd Optimizer::FailurePoint(const Eigen::VectorXd& start) const
{
    if (!std::isfinite(bestValue))
        return start;
    Eigen::VectorXd x = UnscaleVariables(bestPoint, scale);
    ApplyBounds(x);
    return x;
}

// An infinite bestValue marks the record as empty: any finite value then replaces it, and
// FailurePoint falls back to the start.
void Optimizer::ForgetBestPoint()
{
    bestValue = std::numeric_limits<double>::infinity();
    bestPoint.resize(0);
}

std::tuple<double, std::vector<double>, std::vector<double>>
Optimizer::EvaluateObjectiveData(const ObjectiveData& data, const Eigen::VectorXd& y, const Eigen::VectorXd& scale)
{
    // Follows the same order as Evaluate but leaves the best-point record alone, as a raw
    // objective value is not comparable with the modified objective of a subproblem.
    Eigen::VectorXd x = UnscaleVariables(y, scale);
    CheckStop();
    ++evaluationCount;
    ApplyBounds(x);
    return data(x);
}

// Costs one evaluation per variable plus one at y, whose value is returned so that the caller need
// not compute it again.
std::pair<Eigen::VectorXd, double> Optimizer::Gradient(const ScaledObjective& f, const Eigen::VectorXd& y,
                                                       const Eigen::VectorXd& scale, Eigen::VectorXd* slopes)
{
    const double h = differenceStep;
    const double f0 = Evaluate(f, y, scale);
    Eigen::VectorXd g(y.size());
    if (slopes)
        slopes->resize(y.size());
    for (Eigen::Index i = 0; i < y.size(); ++i) {
        // Next to a clamping bound the forward point is moved back onto the bound, and its difference
        // would be zero whichever way the objective falls: the difference is then taken inwards.
        Eigen::VectorXd yp = y;
        const double sign = InwardSign(i, y[i], h, scale);
        yp[i] += sign * h;
        // Multiplying by the sign turns the inward difference back into a slope along +y. For x
        // squared at an upper bound of 1 with h = 0.01 and scale 1, the probe is 0.99 and the
        // slope is -(0.9801 - 1) / 0.01 = 1.99.
        g[i] = sign * (Evaluate(f, yp, scale) - f0) / h;
        if (slopes)
            (*slopes)[i] = g[i];
        // At a clamping bound a descent that leads out of the box moves nothing: that component is no part
        // of the gradient the methods follow and measure.
        if (LeadsOutOfBox(i, y[i], g[i], scale))
            g[i] = 0.0;
    }
    return {g, f0};
}

bool Optimizer::LeadsOutOfBox(Eigen::Index i, double y, double gi, const Eigen::VectorXd& scale) const
{
    const VariableBound* b = ClampingBound(i);
    if (!b)
        return false;
    const double h = differenceStep;
    const double s = i < scale.size() ? scale[i] : 1.0;
    const double x = y * s;
    // Descent changes y by -gi and hence x by -gi times the scale, so a negative scale is handled
    // too. With upper bound 1, scale 1, h = 0.01 and x = 0.995, a slope of -2 leads out and a
    // slope of +2 does not. A zero slope never does.
    const double move = -gi * s;
    return (x + h * std::abs(s) > b->upper && move > 0.0) || (x - h * std::abs(s) < b->lower && move < 0.0);
}

// g must hold the raw slopes. A component already set to zero by Gradient or CentralGradient no
// longer points outwards, so a held variable would be listed as free.
std::vector<Eigen::Index> Optimizer::FreeVariables(const Eigen::VectorXd& y, const Eigen::VectorXd& g,
                                                   const Eigen::VectorXd& scale) const
{
    std::vector<Eigen::Index> free;
    for (Eigen::Index i = 0; i < g.size(); ++i)
        if (!LeadsOutOfBox(i, y[i], g[i], scale))
            free.push_back(i);
    return free;
}

const VariableBound* Optimizer::ClampingBound(Eigen::Index i) const
{
    if (i < 0 || static_cast<std::size_t>(i) >= bounds.size() || bounds[static_cast<std::size_t>(i)].kind != 1)
        return nullptr;
    // The pointer refers into bounds and becomes invalid when that vector is resized.
    return &bounds[static_cast<std::size_t>(i)];
}

double Optimizer::InwardSign(Eigen::Index i, double y, double step, const Eigen::VectorXd& scale) const
{
    const VariableBound* b = ClampingBound(i);
    if (!b)
        return 1.0;
    const double s = i < scale.size() ? scale[i] : 1.0;
    const auto outside = [b](double x) { return x > b->upper || x < b->lower; };
    // If both probes fall outside, as in a box narrower than the step, the sign stays +1. On a
    // lower bound it is +1 as well, because the forward point already lies inside.
    return outside((y + step) * s) && !outside((y - step) * s) ? -1.0 : 1.0;
}

// Periodic variables are left alone; for them every scaled value still maps to a meaningful point
// through ApplyVariableBounds. The test is made in real units, so it also holds for a negative
// scale.
void Optimizer::ClampScaled(Eigen::VectorXd& y, const Eigen::VectorXd& scale) const
{
    for (Eigen::Index i = 0; i < y.size(); ++i) {
        const VariableBound* b = ClampingBound(i);
        if (!b)
            continue;
        const double s = i < scale.size() ? scale[i] : 1.0;
        const double x = y[i] * s;
        if (x > b->upper)
            y[i] = b->upper / s;
        else if (x < b->lower)
            y[i] = b->lower / s;
    }
}

namespace {

// Whether the differences along a variable at y are taken on one side: inward of a bound that y + h would cross
// (sign -1), or on the clamping bound b where y - h lies outside it and y + h within. s is the variable's scale.
bool OneSided(double sign, const VariableBound* b, double y, double h, double s)
{
    if (sign < 0.0)
        return true;
    if (!b)
        return false;
    const auto outside = [b](double x) { return x > b->upper || x < b->lower; };
    // This is the lower-bound case: with bounds 0 to 1, y = 0 and scale 1, y - h is outside and y
    // + h inside, so the differences run forwards although the sign is +1.
    return outside((y - h) * s) && !outside((y + h) * s);
}

}  // namespace

Eigen::VectorXd Optimizer::CentralGradient(const ScaledObjective& f, const Eigen::VectorXd& y,
                                           const Eigen::VectorXd& scale)
{
    const double h = differenceStep;
    const Eigen::Index n = y.size();
    Eigen::VectorXd g(n);
    // The value at y is needed only by one-sided differences, so it is computed on first use and
    // then shared; away from the bounds that evaluation is saved.
    double f0 = std::numeric_limits<double>::quiet_NaN();
    bool haveF0 = false;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double sign = InwardSign(i, y[i], h, scale);
        const bool oneSided = OneSided(sign, ClampingBound(i), y[i], h, i < scale.size() ? scale[i] : 1.0);
        Eigen::VectorXd yp = y, ym = y;
        if (!oneSided) {
            yp[i] += h;
            ym[i] -= h;
            g[i] = (Evaluate(f, yp, scale) - Evaluate(f, ym, scale)) / (2.0 * h);
        } else {
            if (!haveF0) {
                f0 = Evaluate(f, y, scale);
                haveF0 = true;
            }
            yp[i] += sign * h;
            ym[i] += 2.0 * sign * h;
            const double near = Evaluate(f, yp, scale);
            // Three-point formula, exact for a quadratic. For x squared at an upper bound of 1
            // with h = 0.1, the values are 1, 0.81 and 0.64, giving -(3.24 - 3 - 0.64) / 0.2 = 2,
            // the true slope.
            g[i] = sign * (4.0 * near - 3.0 * f0 - Evaluate(f, ym, scale)) / (2.0 * h);
        }
        if (LeadsOutOfBox(i, y[i], g[i], scale))
            g[i] = 0.0;
    }
    return g;
}

// Uses 1 + 2n + n(n - 1)/2 evaluations, 10 for three variables. Unlike the other two gradients, g
// keeps the components that lead out of the box, because the Newton step passes it to
// FreeVariables, which needs them.
std::tuple<double, Eigen::VectorXd, Eigen::MatrixXd>
Optimizer::GradientAndHessian(const ScaledObjective& f, const Eigen::VectorXd& y, const Eigen::VectorXd& scale)
{
    const double h = differenceStep;
    const Eigen::Index n = y.size();
    const double f0 = Evaluate(f, y, scale);
    Eigen::VectorXd g(n), fp(n), sign(n);
    Eigen::MatrixXd H = Eigen::MatrixXd::Zero(n, n);
    for (Eigen::Index i = 0; i < n; ++i) {
        // On a clamping bound the probe beyond it is evaluated on the bound, where the objective is flat: the
        // central difference would halve the slope and turn the curvature into the slope over h, huge and of
        // either sign. The differences are taken on the inner side instead, from y, y + sign h and y + 2 sign h.
        sign[i] = InwardSign(i, y[i], h, scale);
        const bool oneSided = OneSided(sign[i], ClampingBound(i), y[i], h, i < scale.size() ? scale[i] : 1.0);
        Eigen::VectorXd yp = y, ym = y;
        if (!oneSided) {
            yp[i] += h;
            ym[i] -= h;
            // Kept for the mixed terms below. In both branches it is the value at y + sign h, the
            // sign being +1 in the central case.
            fp[i] = Evaluate(f, yp, scale);
            const double fm = Evaluate(f, ym, scale);
            g[i] = (fp[i] - fm) / (2.0 * h);
            H(i, i) = (fp[i] - 2.0 * f0 + fm) / (h * h);
        } else {
            yp[i] += sign[i] * h;
            ym[i] += 2.0 * sign[i] * h;
            fp[i] = Evaluate(f, yp, scale);
            const double far = Evaluate(f, ym, scale);
            g[i] = sign[i] * (4.0 * fp[i] - 3.0 * f0 - far) / (2.0 * h);
            H(i, i) = (f0 - 2.0 * fp[i] + far) / (h * h);
        }
    }
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = i + 1; j < n; ++j) {
            Eigen::VectorXd yij = y;
            yij[i] += sign[i] * h;
            yij[j] += sign[j] * h;
            const double fij = Evaluate(f, yij, scale);
            // The corner point uses the same signs as the stored single probes, and their product
            // corrects the orientation. For x times y at (1, 1) with signs -1 and +1 and h = 0.1:
            // -(0.99 - 0.9 - 1.1 + 1) / 0.01 = 1. Both halves are filled, so H stays symmetric.
            H(i, j) = H(j, i) = sign[i] * sign[j] * (fij - fp[i] - fp[j] + f0) / (h * h);
        }
    }
    return {f0, g, H};
}

std::tuple<double, Eigen::VectorXd, std::vector<double>, std::vector<Eigen::VectorXd>, std::vector<double>,
           std::vector<Eigen::VectorXd>>
Optimizer::ObjectiveDataGradients(const ObjectiveData& data, const Eigen::VectorXd& y, const Eigen::VectorXd& scale)
{
    const double h = differenceStep;
    const Eigen::Index n = y.size();
    auto [f0, h0, g0] = EvaluateObjectiveData(data, y, scale);
    Eigen::VectorXd df(n);
    std::vector<Eigen::VectorXd> dh(h0.size(), Eigen::VectorXd::Zero(n));
    std::vector<Eigen::VectorXd> dg(g0.size(), Eigen::VectorXd::Zero(n));
    for (Eigen::Index i = 0; i < n; ++i) {
        // A probe beyond a clamping bound is evaluated on the bound and would see a flat function: the
        // difference is taken on the inner side there.
        double hi = h;
        Eigen::VectorXd yp = y;
        yp[i] += h;
        if (i < static_cast<Eigen::Index>(bounds.size()) && bounds[static_cast<std::size_t>(i)].kind == 1) {
            const VariableBound& b = bounds[static_cast<std::size_t>(i)];
            const double probe = yp[i] * scale[i];
            if (probe > b.upper || probe < b.lower) {
                // The divisor carries the direction, so no separate sign is needed: for x squared
                // at an upper bound of 1 with h = 0.1, (0.81 - 1) / -0.1 = 1.9.
                hi = -h;
                yp[i] = y[i] - h;
            }
        }
        const auto [fi, hv, gv] = EvaluateObjectiveData(data, yp, scale);
        df[i] = (fi - f0) / hi;
        // The lists at y fix how many gradients there are. If a probe returns fewer residuals, the
        // missing derivatives stay zero.
        for (std::size_t k = 0; k < h0.size() && k < hv.size(); ++k)
            dh[k][i] = (hv[k] - h0[k]) / hi;
        for (std::size_t k = 0; k < g0.size() && k < gv.size(); ++k)
            dg[k][i] = (gv[k] - g0[k]) / hi;
    }
    return {f0, df, h0, dh, g0, dg};
}

std::tuple<double, Eigen::VectorXd, Eigen::MatrixXd, std::vector<Eigen::VectorXd>, std::vector<Eigen::MatrixXd>,
           std::vector<Eigen::VectorXd>, std::vector<Eigen::MatrixXd>>
Optimizer::ObjectiveDataSecondDerivatives(const ObjectiveData& data, const Eigen::VectorXd& y,
                                          const Eigen::VectorXd& scale)
{
    const double step = differenceStep;
    const double step2 = step * step;
    const Eigen::Index n = y.size();
    auto [f0, h0, g0] = EvaluateObjectiveData(data, y, scale);
    // Each quantity is handled as one value list: the objective first, then the equalities, then the
    // inequalities, so one pass of the central-difference scheme fills every gradient and Hessian.
    auto pack = [](double f, const std::vector<double>& h, const std::vector<double>& g) {
        std::vector<double> v;
        v.reserve(1 + h.size() + g.size());
        v.push_back(f);
        v.insert(v.end(), h.begin(), h.end());
        v.insert(v.end(), g.begin(), g.end());
        return v;
    };
    const std::vector<double> c0 = pack(f0, h0, g0);
    const std::size_t count = c0.size();
    std::vector<Eigen::VectorXd> grad(count, Eigen::VectorXd::Zero(n));
    std::vector<Eigen::MatrixXd> hess(count, Eigen::MatrixXd::Zero(n, n));
    std::vector<std::vector<double>> cp(static_cast<std::size_t>(n));
    auto at = [](const std::vector<double>& v, std::size_t k) {
        // A residual missing from a probe reads as NaN, so its derivatives become NaN instead of
        // an index running past the end.
        return k < v.size() ? v[k] : std::numeric_limits<double>::quiet_NaN();
    };
    for (Eigen::Index i = 0; i < n; ++i) {
        Eigen::VectorXd yp = y, ym = y;
        yp[i] += step;
        ym[i] -= step;
        {
            auto [f, h, g] = EvaluateObjectiveData(data, yp, scale);
            // The forward values of all variables are kept, since the mixed differences below need
            // them for both i and j.
            cp[static_cast<std::size_t>(i)] = pack(f, h, g);
        }
        auto [f, h, g] = EvaluateObjectiveData(data, ym, scale);
        const std::vector<double> cm = pack(f, h, g);
        for (std::size_t k = 0; k < count; ++k) {
            const double plus = at(cp[static_cast<std::size_t>(i)], k);
            const double minus = at(cm, k);
            grad[k][i] = (plus - minus) / (2.0 * step);
            hess[k](i, i) = (plus - 2.0 * c0[k] + minus) / step2;
        }
    }
    for (Eigen::Index i = 0; i < n; ++i) {
        for (Eigen::Index j = i + 1; j < n; ++j) {
            Eigen::VectorXd yij = y;
            yij[i] += step;
            yij[j] += step;
            auto [f, h, g] = EvaluateObjectiveData(data, yij, scale);
            const std::vector<double> cij = pack(f, h, g);
            for (std::size_t k = 0; k < count; ++k) {
                hess[k](i, j) = hess[k](j, i) = (at(cij, k) - at(cp[static_cast<std::size_t>(i)], k) -
                                                 at(cp[static_cast<std::size_t>(j)], k) + c0[k]) /
                                                step2;
            }
        }
    }
    // Undoes the packing. With two equalities and three inequalities, index 0 is the objective, 1
    // and 2 are the equalities and 3 to 5 the inequalities.
    const std::size_t me = h0.size();
    std::vector<Eigen::VectorXd> dh(grad.begin() + 1, grad.begin() + 1 + static_cast<std::ptrdiff_t>(me));
    std::vector<Eigen::MatrixXd> d2h(hess.begin() + 1, hess.begin() + 1 + static_cast<std::ptrdiff_t>(me));
    std::vector<Eigen::VectorXd> dg(grad.begin() + 1 + static_cast<std::ptrdiff_t>(me), grad.end());
    std::vector<Eigen::MatrixXd> d2g(hess.begin() + 1 + static_cast<std::ptrdiff_t>(me), hess.end());
    return {f0, grad[0], hess[0], dh, d2h, dg, d2g};
}

// For equalities -0.2 and 0.1 and inequalities -1 and 0.3 the sum is 0.2 + 0.1 + 0 + 0.3 = 0.6.
// The argument order in std::max matters: with gi first a NaN is returned and reaches the sum,
// where the callers test for it; with 0.0 first it would count as satisfied.
double Optimizer::ConstraintViolation(const std::vector<double>& h, const std::vector<double>& g)
{
    // Absolute values per residual: residuals of opposite sign must not cancel into "feasible".
    double violation = 0.0;
    for (double hj : h)
        violation += std::abs(hj);
    for (double gi : g)
        violation += std::max(gi, 0.0);
    return violation;
}

std::pair<bool, NLSolverMessages::Message> Optimizer::CheckConvergence(double step, double violation) const
{
    // NaN must be caught first, because both comparisons below are false for it and the result
    // would be OptimumFound.
    if (std::isnan(step) || std::isnan(violation))
        return {false, NLSolverMessages::ObjectiveFunctionFailed};
    // Tested before the step, so a point that misses both tolerances is reported as violating the
    // constraints.
    if (constraintTolerance < violation - kMargin)
        return {false, NLSolverMessages::ConstraintAccuracyNotReached};
    if (stepTolerance < step - kMargin)
        return {false, NLSolverMessages::ParameterAccuracyNotReached};
    return {true, NLSolverMessages::OptimumFound};
}

// The limits are inclusive: with a maximum of 1000, the 1001st evaluation is the first to trip the
// test.
bool Optimizer::LimitsReached() const { return evaluationCount > maxEvaluations || iterationCount > maxIterations; }

std::pair<Eigen::VectorXd, double> Optimizer::SearchAlongDirection(const ScaledObjective& f, const Eigen::VectorXd& y,
                                                                   const Eigen::VectorXd& scale,
                                                                   const Eigen::VectorXd& direction, double fy,
                                                                   const Eigen::VectorXd& gradient)
{
    // The empty point has no coordinates, so a method that uses the result as its next iterate
    // needs lineSearch to be set beforehand.
    if (!lineSearch)
        return {Eigen::VectorXd(), 0.0};
    auto found = lineSearch->SearchMinimum(this, f, y, scale, direction, evaluationCount, fy, gradient);
    // Beyond a clamping bound the objective is flat in that variable, and an iterate left out there could
    // never come back to a minimum inside; the point is moved onto the bound, where it was evaluated.
    ClampScaled(found.first, scale);
    return found;
}

void Optimizer::ReportProgress(const Eigen::VectorXd& y, double value, double measure, double violation) const
{
    Eigen::VectorXd x = UnscaleVariables(y, scale);
    ApplyBounds(x);
    callbackData(std::vector<double>(x.data(), x.data() + x.size()), value, measure, violation);
}

OptimizerResult Optimizer::UnconstrainedMinimize(const Eigen::VectorXd& start)
{
    try {
        Eigen::VectorXd y = ScaleVariables(start, scale);
        constraintViolation = 0.0;
        // Cleared before the first evaluation, so that a failure there yields the start and not a
        // point left from an earlier run.
        ForgetBestPoint();
        {
            const auto [f, h, g] = EvaluateObjectiveData(objectiveData, y, scale);
            constraintViolation = ConstraintViolation(h, g);
        }
        constraintHandler->Init(equalityCount, inequalityCount);
        // Reset after the initial evaluation, which therefore does not count towards the limit.
        // This loop does not reset the counters between rounds.
        evaluationCount = 0;
        iterationCount = 0;
        // Infinity forces at least one subproblem even from a feasible start, provided
        // maxOuterIterations is not zero.
        double step = std::numeric_limits<double>::infinity();
        for (std::uint64_t k = 0; k < maxOuterIterations && (constraintViolation - kMargin > constraintTolerance ||
                                                             step - kMargin > stepTolerance);
             ++k) {
            const ScaledObjective F = constraintHandler->ModifyObjectiveFunction();
            // The handler supplies the objective anew for this round, so values from the previous
            // round must not compete with the new ones.
            ForgetBestPoint();
            const auto [ok, message, point, measure] = MinimizeScaled(F, y);
            if (message == NLSolverMessages::ObjectiveFunctionFailed)
                return {false, message, FailurePoint(start), measure};
            // On other failures the caller gets its own start back, even if earlier rounds had
            // moved on.
            if (!ok)
                return {false, message, start, measure};
            // Measured in scaled units. Without variables the step is zero, leaving only the
            // constraints to decide whether the loop goes on.
            step = y.size() == 0 ? 0.0 : (point - y).norm();
            y = point;
            const auto [f, h, g] = EvaluateObjectiveData(objectiveData, y, scale);
            constraintViolation = ConstraintViolation(h, g);
            // A NaN would make the loop's constraint comparison false and look like a feasible
            // point. Returning here also keeps it out of the handler's Update.
            if (std::isnan(constraintViolation))
                return {false, NLSolverMessages::ObjectiveFunctionFailed, FailurePoint(start), step};
            constraintHandler->Update(h, g);
        }
        // The loop may have ended on the tolerances or on the round limit. The check uses the same
        // comparisons as the loop condition, so it reports success in the first case and names the
        // missed tolerance in the second.
        const auto [ok, message] = CheckConvergence(step, constraintViolation);
        Eigen::VectorXd x = UnscaleVariables(y, scale);
        ApplyBounds(x);
        return {ok, message, x, step};
    } catch (const NLException& e) {
        // Only a failed objective returns the best finite point seen; any other code returns the
        // start. The measure is 0.0 because the step is out of scope here.
        const NLSolverMessages::Message code = e.Code();
        return {false, code, code == NLSolverMessages::ObjectiveFunctionFailed ? FailurePoint(start) : start, 0.0};
    }
}

OptimizerResult Optimizer::Minimize(const Eigen::VectorXd& start)
{
    try {
        evaluationCount = 0;
        iterationCount = 0;
        ForgetBestPoint();
        const Eigen::VectorXd y0 = ScaleVariables(start, scale);
        const ObjectiveData data = objectiveData;
        // The lambda owns its copy of the functions and passes on the first value alone. Evaluate
        // applies the bounds before calling it, so the bounds still hold although the constraints
        // are ignored.
        const ScaledObjective phi = [data](const Eigen::VectorXd& x) { return std::get<0>(data(x)); };
        auto [ok, message, point, measure] = MinimizeScaled(phi, y0);
        if (message == NLSolverMessages::ObjectiveFunctionFailed)
            return {false, message, FailurePoint(start), measure};
        // Reached with ok false as well, for example when a method stops short of its tolerance:
        // the point it returned is then passed on, where UnconstrainedMinimize would give back the
        // start.
        Eigen::VectorXd x = UnscaleVariables(point, scale);
        ApplyBounds(x);
        return {ok, message, x, measure};
    } catch (const NLException& e) {
        const NLSolverMessages::Message code = e.Code();
        return {false, code, code == NLSolverMessages::ObjectiveFunctionFailed ? FailurePoint(start) : start, 0.0};
    }
}

}  // namespace Mekvora::NLSolver
