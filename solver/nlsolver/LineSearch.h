// Line searches along a direction from a scaled point: an exact one (bracket, then a one-dimensional
// minimiser) and a backtracking one with quadratic and cubic interpolation.
#pragma once

#include "solver/nlsolver/ConstraintHandler.h"
#include "solver/nlsolver/UnivarMinimizer.h"

#include <memory>
#include <utility>

namespace Mekvora::NLSolver {

class Optimizer;

class LineSearch {
public:
    LineSearch(int kind, int univarMinimizerKind) : kind(kind), univarMinimizerKind(univarMinimizerKind) {}
    virtual ~LineSearch() = default;
    // evaluations is raised once per trial point, on top of the optimiser's own count of the evaluation.
    virtual std::pair<Eigen::VectorXd, double> SearchMinimum(Optimizer* optimizer, const ScaledObjective& f,
                                                             Eigen::VectorXd x, const Eigen::VectorXd& scale,
                                                             Eigen::VectorXd d, std::uint64_t& evaluations, double fx,
                                                             Eigen::VectorXd gradient) = 0;

    int kind;
    int univarMinimizerKind;
};

class LineSearchExact : public LineSearch {
public:
    LineSearchExact(int univarMinimizerKind, double tolerance);
    std::pair<Eigen::VectorXd, double> SearchMinimum(Optimizer* optimizer, const ScaledObjective& f, Eigen::VectorXd x,
                                                     const Eigen::VectorXd& scale, Eigen::VectorXd d,
                                                     std::uint64_t& evaluations, double fx,
                                                     Eigen::VectorXd gradient) override;

    std::unique_ptr<UnivarMinimizer> minimizer;
    double tolerance;
};

class LineSearchApproximate : public LineSearch {
public:
    explicit LineSearchApproximate(int univarMinimizerKind) : LineSearch(1, univarMinimizerKind) {}
    std::pair<Eigen::VectorXd, double> SearchMinimum(Optimizer* optimizer, const ScaledObjective& f, Eigen::VectorXd x,
                                                     const Eigen::VectorXd& scale, Eigen::VectorXd d,
                                                     std::uint64_t& evaluations, double fx,
                                                     Eigen::VectorXd gradient) override;
};

// 0 exact (tolerance 1e-4), 1 approximate; empty for any other kind.
std::unique_ptr<LineSearch> CreateLineSearch(int kind, int univarMinimizerKind);

}  // namespace Mekvora::NLSolver
