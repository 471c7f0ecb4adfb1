#include "solver/nlsolver/LinearSystemSolver.h"

#include <Eigen/SVD>

namespace Mekvora::NLSolver {
namespace {

// The SVD needs its options at compute time, so it gets its own small adapter.
class SvdDecomposition {
public:
    void compute(const Eigen::MatrixXd& A) { svd.compute(A, Eigen::ComputeFullU | Eigen::ComputeFullV); }
    Eigen::VectorXd solve(const Eigen::VectorXd& b) const { return svd.solve(b); }

private:
    Eigen::BDCSVD<Eigen::MatrixXd> svd;
};

}  // namespace

std::unique_ptr<LinearSystemSolver> CreateLinearSystemSolver(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<EigenSolver<Eigen::FullPivLU<Eigen::MatrixXd>>>(kind);
    case 1: return std::make_unique<EigenSolver<Eigen::PartialPivLU<Eigen::MatrixXd>>>(kind);
    case 2: return std::make_unique<EigenSolver<Eigen::HouseholderQR<Eigen::MatrixXd>>>(kind);
    case 3: return std::make_unique<EigenSolver<Eigen::LLT<Eigen::MatrixXd, Eigen::Lower>>>(kind);
    case 4: return std::make_unique<EigenSolver<Eigen::LDLT<Eigen::MatrixXd, Eigen::Lower>>>(kind);
    case 5: return std::make_unique<EigenSolver<SvdDecomposition>>(kind);
    default: return nullptr;
    }
}

}  // namespace Mekvora::NLSolver
