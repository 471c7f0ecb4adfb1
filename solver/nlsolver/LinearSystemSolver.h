// Dense linear solvers chosen by kind for the steps of the nonlinear system solvers.
#pragma once

#include <Eigen/Dense>

#include <memory>

namespace Mekvora::NLSolver {

class LinearSystemSolver {
public:
    explicit LinearSystemSolver(int kind) : kind(kind) {}
    virtual ~LinearSystemSolver() = default;
    // No rank, pivot or definiteness check: a singular matrix gives what the decomposition gives.
    virtual Eigen::VectorXd Solve(const Eigen::MatrixXd& A, const Eigen::VectorXd& b) = 0;

    int kind;
};

template <typename Decomposition>
class EigenSolver : public LinearSystemSolver {
public:
    explicit EigenSolver(int kind) : LinearSystemSolver(kind) {}
    Eigen::VectorXd Solve(const Eigen::MatrixXd& A, const Eigen::VectorXd& b) override
    {
        decomposition.compute(A);
        return decomposition.solve(b);
    }

private:
    Decomposition decomposition;
};

// Kinds: 0 full-pivot LU, 1 partial-pivot LU, 2 Householder QR, 3 LLT, 4 LDLT, 5 divide-and-conquer SVD
// (least squares for non-square and rank-deficient systems); empty for any other kind.
std::unique_ptr<LinearSystemSolver> CreateLinearSystemSolver(int kind);

}  // namespace Mekvora::NLSolver
