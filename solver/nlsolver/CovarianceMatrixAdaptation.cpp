/*
 * Minimises a function without derivatives by drawing generations of normally distributed samples
 * and moving their mean towards the best ones. Each generation is sampled from the mean m, the
 * step size sigma and the covariance C, ranked by value, and then used to adapt all three. Two
 * decaying paths, pSigma and pc, carry the memory between generations that steers sigma and C. The
 * run ends when sigma or the spread of the values is small enough, when a limit is reached, or
 * when values are not numbers.
 */
#include "solver/nlsolver/CovarianceMatrixAdaptation.h"

#include "solver/nlsolver/RandomSource.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Mekvora::NLSolver {

CovarianceMatrixAdaptation::CovarianceMatrixAdaptation(const ObjectiveData& objectiveData, std::int64_t variableCount,
                                                       std::int64_t equalityCount, std::int64_t inequalityCount)
    : Optimizer(8, true, objectiveData, variableCount, equalityCount, inequalityCount)
{
}

// Works in scaled variables throughout. The point returned is the mean of the distribution, not
// the best sample drawn.
OptimizerResult CovarianceMatrixAdaptation::MinimizeScaled(const ScaledObjective& f, const Eigen::VectorXd& y0)
{
    const Eigen::Index n = y0.size();
    // Without a variable there is nothing to sample (the generation's size 12 + 3 ln n has no value).
    if (n == 0)
        return {true, NLSolverMessages::OptimumFound, y0, 0.0};
    const double dn = static_cast<double>(n);
    // One variable gives 12 samples, of which the best 3 shape the next generation; five variables
    // give 16 and 4.
    const auto lambda = static_cast<Eigen::Index>(12 + std::floor(3.0 * std::log(dn)));
    const Eigen::Index mu = lambda / 4;
    Eigen::VectorXd w(mu);
    // Better ranks weigh more: for mu = 3 the normalised weights are about 0.64, 0.28 and 0.08,
    // and muEff is about 2.03.
    for (Eigen::Index i = 0; i < mu; ++i)
        w[i] = std::log(static_cast<double>(mu) + 0.5) - std::log(static_cast<double>(i + 1));
    w /= w.sum();
    const double muEff = 1.0 / w.squaredNorm();
    const double cSigma = (muEff + 2.0) / (dn + muEff + 5.0);
    const double dSigma = 1.0 + 2.0 * std::max(0.0, std::sqrt((muEff - 1.0) / (dn + 1.0)) - 1.0) + cSigma;
    const double cc = (4.0 + muEff / dn) / (dn + 4.0 + 2.0 * muEff / dn);
    const double c1 = 2.0 / ((dn + 1.3) * (dn + 1.3) + muEff);
    // The cap keeps the old matrix's weight, 1 - c1 - cMu, from going negative.
    const double cMu = std::min(1.0 - c1, 2.0 * (muEff - 2.0 + 1.0 / muEff) / ((dn + 2.0) * (dn + 2.0) + muEff));
    // Approximates the expected length of a standard normal vector in n dimensions, the yardstick
    // for pSigma below.
    const double chiN = std::sqrt(dn) * (1.0 - 1.0 / (4.0 * dn) + 1.0 / (21.0 * dn * dn));

    // The bounds are in the caller's units and the samples are scaled, so the clamp uses bounds / scale. A
    // periodic variable's range is one period, not a limit: its samples are left as drawn and the evaluation
    // shifts them into the period.
    Eigen::VectorXd lower(n), upper(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const VariableBound b =
            static_cast<std::size_t>(i) < bounds.size() ? bounds[static_cast<std::size_t>(i)] : VariableBound{};
        if (b.kind == 2) {
            lower[i] = -std::numeric_limits<double>::infinity();
            upper[i] = std::numeric_limits<double>::infinity();
            continue;
        }
        // A negative scale swaps the ends: bounds 0 and 10 with scale -2 become -5 and 0.
        lower[i] = std::min(b.lower / scale[i], b.upper / scale[i]);
        upper[i] = std::max(b.lower / scale[i], b.upper / scale[i]);
    }

    Eigen::VectorXd m = y0;
    double sigma = initialStepSize;
    Eigen::MatrixXd C = Eigen::MatrixXd::Identity(n, n);
    Eigen::VectorXd pSigma = Eigen::VectorXd::Zero(n), pc = Eigen::VectorXd::Zero(n);
    Eigen::MatrixXd X(n, lambda), Y(n, lambda);
    Eigen::VectorXd F(lambda);
    std::vector<Eigen::Index> index(static_cast<std::size_t>(lambda));
    // An infinite or NaN tolerance accepts the start point without any evaluation.
    if (!(tolerance < std::numeric_limits<double>::infinity()))
        return {true, NLSolverMessages::OptimumFound, m, sigma};
    for (std::uint64_t g = 0;; ++g) {
        if (sigma - kMargin <= spreadTolerance)
            return {true, NLSolverMessages::OptimumFound, m, sigma};
        // Tested between generations only, so a generation once begun is sampled in full.
        if (LimitsReached())
            return {false, NLSolverMessages::ParameterAccuracyNotReached, m, sigma};
        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> sampler(sigma * sigma * C);
        // T times its transpose is sigma^2 C, which gives T * z that covariance. Rounding can
        // leave tiny negative eigenvalues, whose square root would be NaN.
        const Eigen::MatrixXd T = sampler.eigenvectors() * sampler.eigenvalues().cwiseMax(0.0).cwiseSqrt().asDiagonal();
        for (Eigen::Index j = 0; j < lambda; ++j) {
            Eigen::VectorXd z(n);
            for (Eigen::Index i = 0; i < n; ++i)
                z[i] = StandardNormal();
            Eigen::VectorXd x = m + T * z;
            x = x.cwiseMin(upper).cwiseMax(lower);
            // Stores the clamped sample, so the adaptation learns from the points actually
            // evaluated.
            X.col(j) = x;
            F[j] = Evaluate(f, x, scale);
        }
        std::iota(index.begin(), index.end(), 0);
        // NaN ranks last. Without the second condition it would compare equivalent to every number
        // and break the strict weak ordering std::sort requires.
        std::sort(index.begin(), index.end(), [&](Eigen::Index l, Eigen::Index r) {
            return F[l] < F[r] || (!std::isnan(F[l]) && std::isnan(F[r]));
        });
        Eigen::VectorXd sortedF(lambda);
        for (Eigen::Index k = 0; k < lambda; ++k)
            sortedF[k] = F[index[static_cast<std::size_t>(k)]];
        // Needs the mean and sigma the samples were drawn with, so it must come before both are
        // updated.
        for (Eigen::Index j = 0; j < lambda; ++j)
            Y.col(j) = (X.col(j) - m) / sigma;
        Eigen::VectorXd yw = Eigen::VectorXd::Zero(n);
        // The values enter the adaptation through their ranks alone, so an infinite one does not
        // spoil m or C.
        for (Eigen::Index k = 0; k < mu; ++k)
            yw += w[k] * Y.col(index[static_cast<std::size_t>(k)]);
        m += sigma * yw;

        const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigC(C);
        // Built from C before its update, to undo the shape the samples were drawn with. The floor
        // on the eigenvalues avoids dividing by zero.
        const Eigen::MatrixXd CInvSqrt = eigC.eigenvectors() *
                                         eigC.eigenvalues().cwiseMax(1e-300).cwiseSqrt().cwiseInverse().asDiagonal() *
                                         eigC.eigenvectors().transpose();
        pSigma = (1.0 - cSigma) * pSigma + std::sqrt(cSigma * (2.0 - cSigma) * muEff) * (CInvSqrt * yw);
        // A path longer than chiN means successive steps agree, and sigma grows; a shorter one
        // shrinks it.
        sigma *= std::exp((pSigma.norm() / chiN - 1.0) * cSigma / dSigma);
        // Holds back the pc update while pSigma is unusually long. The root corrects for the path
        // having started at zero, and g + 1 keeps it from being zero in the first generation.
        const double hSigma =
            pSigma.norm() / std::sqrt(1.0 - std::pow(1.0 - cSigma, 2.0 * static_cast<double>(g + 1))) <
                    (1.4 + 2.0 / (dn + 1.0)) * chiN
                ? 1.0
                : 0.0;
        pc = (1.0 - cc) * pc + hSigma * std::sqrt(cc * (2.0 - cc) * muEff) * yw;
        Eigen::MatrixXd R = Eigen::MatrixXd::Zero(n, n);
        for (Eigen::Index k = 0; k < mu; ++k) {
            const Eigen::VectorXd yk = Y.col(index[static_cast<std::size_t>(k)]);
            R += cMu * w[k] * yk * yk.transpose();
        }
        // When hSigma is 0, the extra share of C makes up for the variance missing from pc.
        C = (1.0 - c1 - cMu) * C + c1 * (pc * pc.transpose() + (1.0 - hSigma) * cc * (2.0 - cc) * C) + R;
        // Mirrors the upper triangle so that rounding cannot make C drift from symmetry.
        const Eigen::MatrixXd upperPart = C.triangularView<Eigen::Upper>();
        const Eigen::MatrixXd strictUpper = C.triangularView<Eigen::StrictlyUpper>();
        C = upperPart + strictUpper.transpose();

        const Eigen::VectorXd worst = X.col(index.back());
        const double meanF = F.mean();
        // The gap between the average and the worst value, per unit of distance from the new mean
        // to the worst sample.
        const double spread = std::abs(meanF - sortedF[lambda - 1]) / (worst - m).norm();
        ++iterationCount;
        if (callbackData)
            ReportProgress(m, meanF, sigma, constraintViolation);
        // Values that are not numbers make the spread one and would otherwise end the run as converged.
        if (std::isnan(meanF))
            return {false, NLSolverMessages::ObjectiveFunctionFailed, m, sigma};
        // An infinite value makes the spread infinity minus infinity: the values say nothing about
        // convergence yet, so the search goes on (and ends at its limits if nothing finite turns up).
        if (std::isinf(meanF))
            continue;
        // The negated test also stops on a NaN spread, which finite values give as 0 / 0 when they
        // are all equal and the worst sample coincides with m.
        if (!(spread - kMargin > tolerance))
            return {true, NLSolverMessages::OptimumFound, m, sigma};
    }
}

}  // namespace Mekvora::NLSolver
