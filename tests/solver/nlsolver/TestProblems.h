// Problems with known answers shared by the solver tests, and GSL reference solutions of the same problems.
#pragma once

#include "solver/nlsolver/OptimizerTypes.h"

#include <cmath>

namespace Mekvora::NLSolver::Problems {

inline double Rosenbrock(const Eigen::VectorXd& x)
{
    double sum = 0.0;
    for (Eigen::Index i = 0; i + 1 < x.size(); ++i) {
        sum += 100.0 * std::pow(x[i + 1] - x[i] * x[i], 2) + std::pow(1.0 - x[i], 2);
    }
    return sum;
}

inline double Booth(const Eigen::VectorXd& x)
{
    return std::pow(x[0] + 2 * x[1] - 7, 2) + std::pow(2 * x[0] + x[1] - 5, 2);
}

inline double PowellSingular(const Eigen::VectorXd& x)
{
    return std::pow(x[0] + 10 * x[1], 2) + 5 * std::pow(x[2] - x[3], 2) + std::pow(x[1] - 2 * x[2], 4) +
           10 * std::pow(x[0] - x[3], 4);
}

inline ObjectiveData Unconstrained(double (*f)(const Eigen::VectorXd&))
{
    return [f](const Eigen::VectorXd& x) {
        return std::tuple<double, std::vector<double>, std::vector<double>>{f(x), {}, {}};
    };
}

// Minimum of a smooth function by GSL's BFGS (gradient by central differences), from start.
Eigen::VectorXd GslMinimum(double (*f)(const Eigen::VectorXd&), const Eigen::VectorXd& start);
// Root of a system by GSL's hybrid method with finite-difference Jacobian.
Eigen::VectorXd GslRoot(void (*F)(const Eigen::VectorXd&, Eigen::VectorXd&), const Eigen::VectorXd& start);
// Root of a scalar function in [a, b] by GSL's Brent solver.
double GslScalarRoot(double (*f)(double), double a, double b);
// Minimum of a scalar function in [a, b] around guess m by GSL's Brent minimiser.
double GslScalarMinimum(double (*f)(double), double m, double a, double b);

}  // namespace Mekvora::NLSolver::Problems
