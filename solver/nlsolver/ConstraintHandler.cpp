/*
 * Turns a constrained problem into unconstrained objectives by adding terms for the equality
 * values h and the inequality values g, where g above 0 is a violation. Init resets the penalty,
 * the objective from ModifyObjectiveFunction is minimised, and Update then raises the penalty for
 * the next round. Because that objective reads the handler's members on each call, a function
 * obtained earlier also follows every later Update.
 */
#include "solver/nlsolver/ConstraintHandler.h"

#include <algorithm>
#include <cmath>

namespace Mekvora::NLSolver {

std::unique_ptr<ConstraintHandler> CreateConstraintHandler(int kind, const ObjectiveData& objectiveData)
{
    switch (kind) {
    case 1: return std::make_unique<ExteriorQuadraticPenaltyMethod>(objectiveData);
    case 2: return std::make_unique<ExtendedPenaltyMethod>(objectiveData);
    case 3: return std::make_unique<AugmentedLagrangianMethod>(objectiveData);
    default: return nullptr;
    }
}

void ExteriorQuadraticPenaltyMethod::Init(std::int64_t, std::int64_t) { penalty = initialPenalty; }

void ExteriorQuadraticPenaltyMethod::Update(const std::vector<double>&, const std::vector<double>&)
{
    penalty *= penaltyParameter;
}

ScaledObjective ExteriorQuadraticPenaltyMethod::ModifyObjectiveFunction()
{
    return [this](const Eigen::VectorXd& x) {
        const auto [f, h, g] = objectiveData(x);
        // Satisfied inequalities add nothing: with penalty 10, g = 0.5 and h = 0.1 add 10 * (0.25
        // + 0.01) = 2.6.
        double sum = 0.0;
        for (double gi : g)
            sum += std::max(gi, 0.0) * std::max(gi, 0.0);
        for (double hj : h)
            sum += hj * hj;
        return f + penalty * sum;
    };
}

void ExtendedPenaltyMethod::Init(std::int64_t, std::int64_t) { penalty = initialPenalty; }

// Growth comes from penaltyFactor here; penaltyParameter is the exponent in the transition point.
void ExtendedPenaltyMethod::Update(const std::vector<double>&, const std::vector<double>&) { penalty *= penaltyFactor; }

ScaledObjective ExtendedPenaltyMethod::ModifyObjectiveFunction()
{
    return [this](const Eigen::VectorXd& x) {
        const auto [f, h, g] = objectiveData(x);
        const double s = 1.0 / penalty;
        // The value of g at which the barrier changes form. It moves towards 0 as the penalty
        // grows: with the default settings, penalty 10 gives about -0.063 and penalty 100 gives
        // -0.02.
        const double eps = -transitionCoefficient * std::pow(s, penaltyParameter);
        double barrier = 0.0;
        for (double gi : g) {
            if (gi - kMargin > eps) {
                const double t = gi / eps;
                barrier += -t * t / eps - 3.0 * t + 3.0;
            } else {
                barrier += -1.0 / gi;
            }
        }
        double equality = 0.0;
        for (double hj : h)
            equality += hj * hj;
        // As the penalty grows the barrier fades while the equality term gains weight: penalty 100
        // scales them by 0.01 and 10.
        return f + s * barrier + equality / std::sqrt(s);
    };
}

void AugmentedLagrangianMethod::Init(std::int64_t equalityCount, std::int64_t inequalityCount)
{
    // With zero multipliers the first subproblem is the plain quadratic penalty.
    equalityMultipliers = Eigen::VectorXd::Zero(equalityCount);
    inequalityMultipliers = Eigen::VectorXd::Zero(inequalityCount);
    penalty = initialPenalty;
}

void AugmentedLagrangianMethod::Update(const std::vector<double>& h, const std::vector<double>& g)
{
    // The multipliers must be updated with the penalty the subproblem was solved with, so it is
    // raised last.
    const double r = penalty;
    for (std::size_t i = 0; i < g.size() && static_cast<Eigen::Index>(i) < inequalityMultipliers.size(); ++i) {
        const auto k = static_cast<Eigen::Index>(i);
        // The lower limit on psi keeps the multiplier from going negative: with multiplier 4 and r
        // = 10, g = -0.5 gives psi = -0.2 and a multiplier of 0, while g = 0.1 gives 6.
        const double psi = std::max(g[i], -inequalityMultipliers[k] / (2.0 * r));
        inequalityMultipliers[k] += 2.0 * r * psi;
    }
    for (std::size_t j = 0; j < h.size() && static_cast<Eigen::Index>(j) < equalityMultipliers.size(); ++j) {
        equalityMultipliers[static_cast<Eigen::Index>(j)] += 2.0 * r * h[j];
    }
    penalty *= penaltyParameter;
}

ScaledObjective AugmentedLagrangianMethod::ModifyObjectiveFunction()
{
    return [this](const Eigen::VectorXd& x) {
        const auto [f, h, g] = objectiveData(x);
        const double r = penalty;
        double p = f;
        for (std::size_t j = 0; j < h.size(); ++j) {
            const double mu = static_cast<Eigen::Index>(j) < equalityMultipliers.size()
                                  ? equalityMultipliers[static_cast<Eigen::Index>(j)]
                                  : 0.0;
            p += mu * h[j] + r * h[j] * h[j];
        }
        for (std::size_t i = 0; i < g.size(); ++i) {
            const double lambda = static_cast<Eigen::Index>(i) < inequalityMultipliers.size()
                                      ? inequalityMultipliers[static_cast<Eigen::Index>(i)]
                                      : 0.0;
            // The same limit as in Update. Once g is below it the term is constant, -0.4 for
            // lambda 4 and r = 10, and no longer pulls on x.
            const double psi = std::max(g[i], -lambda / (2.0 * r));
            p += lambda * psi + r * psi * psi;
        }
        return p;
    };
}

}  // namespace Mekvora::NLSolver
