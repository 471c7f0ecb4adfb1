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

// Four minima with value 0: (3, 2), (-2.805118, 3.131312), (-3.779310, -3.283186), (3.584428, -1.848126).
inline double Himmelblau(const Eigen::VectorXd& x)
{
    return std::pow(x[0] * x[0] + x[1] - 11, 2) + std::pow(x[0] + x[1] * x[1] - 7, 2);
}

// Minimum 0 at (3, 0.5).
inline double Beale(const Eigen::VectorXd& x)
{
    return std::pow(1.5 - x[0] + x[0] * x[1], 2) + std::pow(2.25 - x[0] + x[0] * x[1] * x[1], 2) +
           std::pow(2.625 - x[0] + x[0] * x[1] * x[1] * x[1], 2);
}

// Minimum 0 at (1, 1, 1, 1).
inline double Wood(const Eigen::VectorXd& x)
{
    return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2) + 90 * std::pow(x[3] - x[2] * x[2], 2) +
           std::pow(1 - x[2], 2) + 10.1 * (std::pow(x[1] - 1, 2) + std::pow(x[3] - 1, 2)) +
           19.8 * (x[1] - 1) * (x[3] - 1);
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
