#include "solver/nlsolver/NelderMead.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Mekvora::NLSolver {

NelderMead::NelderMead(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
                       std::int64_t inequalityCount)
    : Optimizer(10, true, objectiveData, variableCount, equalityCount, inequalityCount)
{
}

namespace {

double Spread(const Eigen::VectorXd& values)
{
    const double mean = values.mean();
    return std::sqrt((values.array() - mean).square().sum() / static_cast<double>(values.size()));
}

}  // namespace

OptimizerResult NelderMead::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& y0)
{
    const Eigen::Index n = y0.size();
    const double L = simplexSize;
    Eigen::MatrixXd D = Eigen::MatrixXd::Identity(n, n);
    for (Eigen::Index i = 0; i < n && i < static_cast<Eigen::Index>(bounds.size()); ++i) {
        const VariableBound& b = bounds[static_cast<std::size_t>(i)];
        const double gap = y0[i] - b.upper;
        if (b.kind != 3 && b.kind != 2 && -L <= gap && gap <= L)
            D(i, i) = -1.0;
    }
    const double dn = static_cast<double>(n);
    Eigen::MatrixXd simplex(n, n + 1);
    Eigen::VectorXd values(n + 1);
    const auto buildSimplex = [&](const Eigen::VectorXd& origin, const Eigen::MatrixXd& directions, double edge) {
        const double p = edge * (std::sqrt(dn + 1.0) + dn - 1.0) / (dn * std::sqrt(2.0));
        const double q = edge * (std::sqrt(dn + 1.0) - 1.0) / (dn * std::sqrt(2.0));
        simplex.col(0) = origin;
        const Eigen::VectorXd columnSum = directions.rowwise().sum();
        for (Eigen::Index k = 0; k < n; ++k)
            simplex.col(k + 1) = origin + p * directions.col(k) + q * (columnSum - directions.col(k));
        for (Eigen::Index k = 0; k <= n; ++k)
            values[k] = Evaluate(f, simplex.col(k), scale);
    };
    buildSimplex(y0, D, L);
    // Beyond a clamping bound the objective is evaluated on the bound and is flat in that variable: vertices
    // out there (past a corner, all of them) can have equal values anywhere, and their spread is then no sign
    // of convergence.
    const auto outsideTheBox = [&]() {
        for (Eigen::Index k = 0; k <= n; ++k) {
            Eigen::VectorXd y = simplex.col(k);
            ClampScaled(y, scale);
            if (y != simplex.col(k))
                return true;
        }
        return false;
    };
    double restartValue = std::numeric_limits<double>::infinity();

    double sigma = Spread(values);
    // The spread of values that include one that is not a number is not a number and would pass the test.
    auto ended = [&](Eigen::Index b) -> OptimizerResult {
        if (std::isnan(sigma))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, simplex.col(b), sigma};
        return {true, NLSolverMessages::OptimumFound, simplex.col(b), sigma};
    };
    if (callbackData)
        ReportProgress(simplex.col(0), values[0], sigma, constraintViolation);
    if (!(spreadTolerance < sigma - kMargin))
        return ended(0);
    Eigen::Index b = 0;
    std::vector<Eigen::Index> order(static_cast<std::size_t>(n + 1));
    for (;;) {
        if (LimitsReached())
            return {false, NLSolverMessages::ParameterAccuracyNotReached, simplex.col(b), sigma};
        std::iota(order.begin(), order.end(), 0);
        // Values that are not numbers go last; a plain "<" would not be an ordering and could break the sort.
        std::sort(order.begin(), order.end(), [&](Eigen::Index l, Eigen::Index r) {
            return values[l] < values[r] || (!std::isnan(values[l]) && std::isnan(values[r]));
        });
        Eigen::MatrixXd sorted(n, n + 1);
        Eigen::VectorXd sortedValues(n + 1);
        for (Eigen::Index k = 0; k <= n; ++k) {
            sorted.col(k) = simplex.col(order[static_cast<std::size_t>(k)]);
            sortedValues[k] = values[order[static_cast<std::size_t>(k)]];
        }
        simplex = sorted;
        values = sortedValues;
        const double fb = values[0];
        double fw = values[n];
        const double fs = values[n > 0 ? n - 1 : 0];
        const Eigen::VectorXd c = n > 0 ? Eigen::VectorXd(simplex.leftCols(n).rowwise().mean()) : Eigen::VectorXd();
        const Eigen::VectorXd xr = c + reflectionCoefficient * (c - simplex.col(n));
        const double fr = Evaluate(f, xr, scale);
        if (fr < fb - kMargin) {
            const Eigen::VectorXd xe = c + expansionCoefficient * (xr - c);
            const double fe = Evaluate(f, xe, scale);
            if (fe < fr - kMargin) {
                simplex.col(n) = xe;
                values[n] = fe;
            } else {
                simplex.col(n) = xr;
                values[n] = fr;
            }
        } else if (fr - kMargin > fs) {
            if (!(fr - kMargin > fw)) {
                simplex.col(n) = xr;
                values[n] = fr;
                fw = fr;
            }
            const Eigen::VectorXd xc = c + contractionCoefficient * (simplex.col(n) - c);
            const double fc = Evaluate(f, xc, scale);
            if (fc - kMargin > fw) {
                for (Eigen::Index k = 1; k <= n; ++k) {
                    simplex.col(k) = (simplex.col(k) + simplex.col(0)) * 0.5;
                    values[k] = Evaluate(f, simplex.col(k), scale);
                }
            } else {
                simplex.col(n) = xc;
                values[n] = fc;
            }
        } else {
            simplex.col(n) = xr;
            values[n] = fr;
        }
        sigma = Spread(values);
        b = 0;
        for (Eigen::Index k = 1; k <= n; ++k) {
            if (values[k] < values[b])
                b = k;
        }
        ++iterationCount;
        if (callbackData)
            ReportProgress(simplex.col(b), values[b], sigma, constraintViolation);
        if (!(spreadTolerance < sigma - kMargin)) {
            // Vertices on either side of a minimum can have equal values (a parabola from 0 with the
            // minimum at 2 ends with vertices 1.9 and 2.1): the spread is then no sign of convergence. Where
            // the centroid of the vertices is lower than the best of them, it replaces the worst and the
            // search goes on.
            if (n > 0 && !std::isnan(sigma)) {
                const Eigen::VectorXd centroid = simplex.rowwise().mean();
                const double fc = Evaluate(f, centroid, scale);
                if (fc < values[b] - kMargin) {
                    Eigen::Index w = 0;
                    for (Eigen::Index k = 1; k <= n; ++k) {
                        if (values[k] > values[w])
                            w = k;
                    }
                    simplex.col(w) = centroid;
                    values[w] = fc;
                    sigma = Spread(values);
                    continue;
                }
                // A simplex that settled with vertices beyond a clamping bound starts afresh from its best
                // vertex moved onto the box, its edges turned inwards where they would leave it. The fresh
                // simplex is small (edge √tolerance, over which a unit curvature spreads the values by the
                // tolerance): one as large as the first one reflects past the corner again and settles
                // there. The run ends once a fresh start no longer lowers the value by more than the
                // tolerance.
                if (outsideTheBox() && spreadTolerance < restartValue - values[b]) {
                    restartValue = values[b];
                    Eigen::VectorXd origin = simplex.col(b);
                    ClampScaled(origin, scale);
                    const double edge = std::min(L, std::sqrt(std::max(spreadTolerance, kMargin)));
                    Eigen::MatrixXd directions = Eigen::MatrixXd::Identity(n, n);
                    for (Eigen::Index i = 0; i < n; ++i)
                        directions(i, i) = InwardSign(i, origin[i], edge, scale);
                    buildSimplex(origin, directions, edge);
                    sigma = Spread(values);
                    b = 0;
                    if (!(spreadTolerance < sigma - kMargin))
                        return ended(0);
                    continue;
                }
            }
            return ended(b);
        }
    }
}

}  // namespace Mekvora::NLSolver
