// The function objects and records through which callers hand a problem to the optimisers and the
// nonlinear-system solvers, and the shape of their results.
#pragma once

#include "solver/nlsolver/NLSolverMessages.h"

#include <Eigen/Dense>

#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <vector>

namespace Mekvora::NLSolver {

// For a point in the caller's units: objective value, equality residuals (satisfied at 0) and
// inequality values (satisfied when <= 0).
using ObjectiveData =
    std::function<std::tuple<double, std::vector<double>, std::vector<double>>(const Eigen::VectorXd&)>;
using CallbackData = std::function<void(std::vector<double> point, double value, double measure, double violation)>;
using CallbackStopFunction = std::function<bool()>;

// kind 1 clamps to [lower, upper], kind 2 shifts once by the period upper - lower, anything else is free.
struct VariableBound {
    std::int32_t kind = 3;
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
};

// (success, message, point, final convergence measure) - the measure is never the objective value.
using OptimizerResult = std::tuple<bool, NLSolverMessages::Message, Eigen::VectorXd, double>;

// Applies the bounds to x in place (shared by the optimisers and the system solvers).
void ApplyVariableBounds(const std::vector<VariableBound>& bounds, Eigen::VectorXd& x);

// Defaults shared by the optimisers, the system solvers and the numerical Jacobian.
inline constexpr std::uint64_t kDefaultMaxOuterIterations = 10;
inline constexpr double kDefaultTolerance = 0.01;
inline constexpr double kDefaultStepTolerance = 0.001;
inline constexpr double kDefaultDifferenceStep = 1e-6;
// Absolute margin of every convergence and acceptance test.
inline constexpr double kMargin = 1e-8;

}  // namespace Mekvora::NLSolver
