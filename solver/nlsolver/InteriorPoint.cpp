#include "solver/nlsolver/InteriorPoint.h"

#include "solver/nlsolver/LineSearch.h"

#include <algorithm>
#include <cmath>

namespace Mekvora::NLSolver {

InteriorPoint::InteriorPoint(const ObjectiveData& objectiveData, std::int64_t variableCount, std::int64_t equalityCount,
                             std::int64_t inequalityCount)
    : Optimizer(12, false, objectiveData, variableCount, equalityCount, inequalityCount)
{
    lineSearch = CreateLineSearch(lineSearchKind, univarMinimizerKind);
}

OptimizerResult InteriorPoint::MinimizeScaled(const ScaledObjective&, const Eigen::VectorXd& start)
{
    return {false, NLSolverMessages::ConstraintsRequired, start, 0.0};
}

namespace {

Eigen::MatrixXd Columns(const std::vector<Eigen::VectorXd>& vectors, Eigen::Index n)
{
    Eigen::MatrixXd M(n, static_cast<Eigen::Index>(vectors.size()));
    for (std::size_t k = 0; k < vectors.size(); ++k)
        M.col(static_cast<Eigen::Index>(k)) = vectors[k];
    return M;
}

constexpr double kFractionToBoundary = 0.995;
constexpr double kSlackFloor = 1e-2;

// Largest step in (0, 1] that leaves every entry of v at least (1 - tau) of its value.
double StepToBoundary(const Eigen::VectorXd& v, const Eigen::VectorXd& dv)
{
    double alpha = 1.0;
    for (Eigen::Index i = 0; i < v.size(); ++i) {
        if (dv[i] < 0.0)
            alpha = std::min(alpha, -kFractionToBoundary * v[i] / dv[i]);
    }
    return alpha;
}

Eigen::VectorXd ToVector(const std::vector<double>& v)
{
    return Eigen::Map<const Eigen::VectorXd>(v.data(), static_cast<Eigen::Index>(v.size()));
}

bool AllFinite(double f, const std::vector<double>& h, const std::vector<double>& g)
{
    auto finite = [](double v) { return std::isfinite(v); };
    return std::isfinite(f) && std::all_of(h.begin(), h.end(), finite) && std::all_of(g.begin(), g.end(), finite);
}

// The best iterate whose values are all numbers: feasible within the tolerance first, then the lower value.
struct BestIterate {
    bool seen = false;
    double excess = 0.0;
    double value = 0.0;
    Eigen::VectorXd y;

    void Offer(const Eigen::VectorXd& point, double f, const std::vector<double>& h, const std::vector<double>& g,
               double violation, double tolerance)
    {
        if (!AllFinite(f, h, g))
            return;
        const double e = std::max(violation - tolerance, 0.0);
        if (!seen || e < excess || (e == excess && f < value)) {
            seen = true;
            excess = e;
            value = f;
            y = point;
        }
    }
};

}  // namespace

OptimizerResult InteriorPoint::UnconstrainedMinimize(const Eigen::VectorXd& x0)
{
    const double infinity = std::numeric_limits<double>::infinity();
    // The iterate is kept inside the clamping bounds: outside them every evaluation is clamped to the same
    // point, the differences come out zero, and a zero step would pass for convergence.
    auto project = [this](Eigen::VectorXd& y) {
        Eigen::VectorXd u = UnscaleVariables(y, scale);
        ApplyBounds(u);
        y = ScaleVariables(u, scale);
    };
    // Where the values stop being numbers, the run ends at the best iterate that had them, else at the start.
    BestIterate best;
    auto failurePoint = [&] {
        if (!best.seen)
            return Eigen::VectorXd(x0);
        Eigen::VectorXd u = UnscaleVariables(best.y, scale);
        ApplyBounds(u);
        return u;
    };
    try {
        const Eigen::Index n = variableCount;
        const auto mI = static_cast<Eigen::Index>(inequalityCount);
        const auto mE = static_cast<Eigen::Index>(equalityCount);
        Eigen::VectorXd x = ScaleVariables(x0, scale);
        project(x);
        constraintViolation = 0.0;

        auto [f, df, hv, dh, gv, dg] = ObjectiveDataGradients(objectiveData, x, scale);
        for (double gi : gv) {
            if (gi - kMargin > 0.0)
                return {false, NLSolverMessages::InfeasibleStartPoint, x0, 0.0};
        }
        Eigen::VectorXd h = ToVector(hv), g = ToVector(gv), gradF = df;
        Eigen::MatrixXd Jh = Columns(dh, n), Jg = Columns(dg, n);

        // Least-squares-like first multipliers from the stationarity of the Lagrangian.
        const Eigen::Index m0 = n + mI + mE;
        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(m0, m0);
        Eigen::VectorXd rhs = Eigen::VectorXd::Zero(m0);
        A.topLeftCorner(n, n).setIdentity();
        A.block(0, n, n, mI) = Jg;
        A.block(0, n + mI, n, mE) = -Jh;
        A.block(n, 0, mI, n) = Jg.transpose();
        A.block(n + mI, 0, mE, n) = -Jh.transpose();
        rhs.head(n) = -gradF;
        const Eigen::VectorXd sol = A.fullPivLu().solve(rhs);
        Eigen::VectorXd z = sol.segment(n, mI).cwiseMax(0.0);
        Eigen::VectorXd y = sol.segment(n + mI, mE).cwiseMax(0.0);
        // The steps below keep slacks and multipliers strictly positive, so they must start so: a slack on
        // its bound (an active start) is lifted a little and a multiplier is raised to the barrier's
        // complementarity 1/t where it would be smaller.
        Eigen::VectorXd s = (-g).cwiseMax(kSlackFloor);
        for (Eigen::Index i = 0; i < mI; ++i)
            z[i] = std::max(z[i], 1.0 / (initialBarrierParameter * s[i]));
        Eigen::MatrixXd B = Eigen::MatrixXd::Identity(n, n);
        std::vector<Eigen::MatrixXd> Hg(static_cast<std::size_t>(mI), Eigen::MatrixXd::Zero(n, n));
        std::vector<Eigen::MatrixXd> Hh(static_cast<std::size_t>(mE), Eigen::MatrixXd::Zero(n, n));

        constraintViolation = ConstraintViolation(hv, gv);
        best.Offer(x, f, hv, gv, constraintViolation, constraintTolerance);
        if (callbackData)
            ReportProgress(x, f, 0.0, constraintViolation);
        evaluationCount = 0;
        double step = infinity;
        barrierParameter = initialBarrierParameter;
        Eigen::VectorXd G = Eigen::VectorXd::Zero(n), Gprev = G, dx = G;
        bool firstNewtonStep = true;
        auto going = [&] {
            return (constraintViolation - kMargin > constraintTolerance || step - kMargin > stepTolerance) &&
                   evaluationCount < maxEvaluations;
        };
        const Eigen::Index N = n + 2 * mI + mE;
        for (std::uint64_t outer = 0; outer < maxOuterIterations && going(); ++outer) {
            const Eigen::VectorXd xPrev = x;
            for (std::int64_t inner = 0; inner < innerIterations && going(); ++inner) {
                const Eigen::VectorXd xStart = x;
                Gprev = G;
                if (useExactHessian) {
                    auto [f2, df2, d2f, dh2, d2h, dg2, d2g] =
                        ObjectiveDataSecondDerivatives(objectiveData, xStart, scale);
                    gradF = df2;
                    B = d2f;
                    Jh = Columns(dh2, n);
                    Jg = Columns(dg2, n);
                    Hh = d2h;
                    Hg = d2g;
                } else {
                    // The gradient change of the update is taken with the current multipliers at both points:
                    // mixing in the change of the multipliers makes the secant meaningless and soon indefinite.
                    Gprev = gradF + Jg * z - Jh * y;
                    auto [f1, df1, h1, dh1, g1, dg1] = ObjectiveDataGradients(objectiveData, xStart, scale);
                    gradF = df1;
                    h = ToVector(h1);
                    g = ToVector(g1);
                    Jh = Columns(dh1, n);
                    Jg = Columns(dg1, n);
                    G = gradF + Jg * z - Jh * y;
                    if (!firstNewtonStep) {
                        const Eigen::VectorXd q = G - Gprev;
                        const Eigen::VectorXd Bd = B * dx;
                        // A pair without positive curvature (a non-convex constraint makes them common) would turn
                        // B indefinite and end the run at its start; it is skipped.
                        if (q.dot(dx) > 0.0 && dx.dot(Bd) > 0.0) {
                            B = B - Bd * Bd.transpose() / dx.dot(Bd) + q * q.transpose() / q.dot(dx);
                        }
                    }
                }
                firstNewtonStep = false;
                const double det = n == 0 ? 1.0 : B.partialPivLu().determinant();
                if (!(det - kMargin > 0.0))
                    return {false, NLSolverMessages::ZeroHessianDeterminant, x0, step};

                const double mu = 1.0 / barrierParameter;
                Eigen::VectorXd r(N);
                r.head(n) = gradF + Jg * z - Jh * y;
                r.segment(n, mI) = s.cwiseProduct(z).array() - mu;
                r.segment(n + mI, mI) = s + g;
                r.tail(mE) = -h;
                r = -r;
                Eigen::MatrixXd K = Eigen::MatrixXd::Zero(N, N);
                Eigen::MatrixXd H = B;
                for (Eigen::Index i = 0; i < mI; ++i)
                    H += z[i] * Hg[static_cast<std::size_t>(i)];
                for (Eigen::Index j = 0; j < mE; ++j)
                    H -= y[j] * Hh[static_cast<std::size_t>(j)];
                K.topLeftCorner(n, n) = H;
                K.block(0, n + mI, n, mI) = Jg;
                K.block(0, n + 2 * mI, n, mE) = -Jh;
                K.block(n, n, mI, mI) = z.asDiagonal();
                K.block(n, n + mI, mI, mI) = s.asDiagonal();
                K.block(n + mI, 0, mI, n) = Jg.transpose();
                K.block(n + mI, n, mI, mI).setIdentity();
                K.block(n + 2 * mI, 0, mE, n) = -Jh.transpose();
                // A variable on its clamping bound whose Lagrangian slope pushes it outwards cannot move: it
                // takes no part in the step, or the curvature across the bound sends the coupled variables to
                // the minimum beyond it, the projection cuts the step back and the iterate stands still short
                // of the optimum on the bound.
                for (Eigen::Index i = 0; i < n; ++i) {
                    if (LeadsOutOfBox(i, x[i], -r[i], scale)) {
                        K.row(i).setZero();
                        K.col(i).setZero();
                        K(i, i) = 1.0;
                        r[i] = 0.0;
                    }
                }
                const Eigen::VectorXd delta = K.fullPivLu().solve(r);
                // Fraction to the boundary: a full Newton step can drive slacks or multipliers negative, and the
                // iterates then leave the feasible side and settle on points that violate the inequalities.
                const double alphaPrimal = StepToBoundary(s, delta.segment(n, mI));
                const double alphaDual = StepToBoundary(z, delta.segment(n + mI, mI));
                x += alphaPrimal * delta.head(n);
                project(x);
                s += alphaPrimal * delta.segment(n, mI);
                z += alphaDual * delta.segment(n + mI, mI);
                y += alphaDual * delta.tail(mE);

                auto [fe, he, ge] = EvaluateObjectiveData(objectiveData, x, scale);
                f = fe;
                hv = he;
                gv = ge;
                h = ToVector(he);
                g = ToVector(ge);
                constraintViolation = ConstraintViolation(he, ge);
                best.Offer(x, f, he, ge, constraintViolation, constraintTolerance);
                dx = x - xStart;
                step = dx.norm();
                if (callbackData)
                    ReportProgress(x, f, step, constraintViolation);
            }
            barrierParameter = std::min(barrierFactor * barrierParameter, maxBarrierParameter);
            step = (x - xPrev).norm();
        }
        auto [ok, message] = CheckConvergence(step, constraintViolation);
        // A singular factorisation of values that are not numbers gives a zero step, which would otherwise
        // pass for convergence.
        if (message == NLSolverMessages::ObjectiveFunctionFailed || std::isnan(f) || !gradF.allFinite())
            return {false, NLSolverMessages::ObjectiveFunctionFailed, failurePoint(), step};
        // A step stopped by a clamping bound is zero as well: on a bound the point is an optimum only where the
        // Lagrangian's slope would lead out of the box.
        if (ok && !ProperlyActive(x, z, y)) {
            ok = false;
            message = NLSolverMessages::ParameterAccuracyNotReached;
        }
        // Bounded like the result of every other entry point.
        Eigen::VectorXd result = UnscaleVariables(x, scale);
        ApplyBounds(result);
        return {ok, message, result, step};
    } catch (const NLException& e) {
        const NLSolverMessages::Message code = e.Code();
        return {false, code, code == NLSolverMessages::ObjectiveFunctionFailed ? failurePoint() : x0, 0.0};
    }
}

bool InteriorPoint::ProperlyActive(const Eigen::VectorXd& y, const Eigen::VectorXd& z,
                                   const Eigen::VectorXd& multipliers)
{
    const Eigen::Index n = y.size();
    const Eigen::VectorXd x = UnscaleVariables(y, scale);
    // +1 where the way into the box is the growing scaled variable, -1 where it is the falling one.
    Eigen::VectorXd inward = Eigen::VectorXd::Zero(n);
    for (Eigen::Index i = 0; i < n && i < static_cast<Eigen::Index>(bounds.size()); ++i) {
        const VariableBound& b = bounds[static_cast<std::size_t>(i)];
        if (b.kind != 1)
            continue;
        const double sign = scale[i] < 0.0 ? -1.0 : 1.0;
        if (x[i] <= b.lower)
            inward[i] = sign;
        else if (x[i] >= b.upper)
            inward[i] = -sign;
    }
    if (inward.isZero())
        return true;
    const auto [f, df, h, dh, g, dg] = ObjectiveDataGradients(objectiveData, y, scale);
    const Eigen::VectorXd slope = df + Columns(dg, n) * z - Columns(dh, n) * multipliers;
    for (Eigen::Index i = 0; i < n; ++i) {
        if (inward[i] != 0.0 && slope[i] * inward[i] < -(tolerance + kMargin))
            return false;
        // A Newton step cut short by a bound also stops the variables it is coupled with: those left free
        // must have no slope of their own, or the point only looks settled.
        if (inward[i] == 0.0 && std::abs(slope[i]) - kMargin > tolerance)
            return false;
    }
    return true;
}

}  // namespace Mekvora::NLSolver
