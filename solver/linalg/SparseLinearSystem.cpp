#include "solver/linalg/SparseLinearSystem.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"

namespace {

// A row without a pivot is satisfied only when its residual is also small against the size of the system: its
// largest entry times the largest component of the solution, plus the largest right-hand side. The factorisation
// drops entries below its fixed threshold, so a system whose entries are all of that order or smaller (1e-13 and
// the like) keeps no pivot at all and gets the solution 0, whose residual, the right-hand side itself, is below an
// absolute tolerance: such a result is not a solution of the system. Rows that a larger system leaves without a
// pivot because they are small against it, or that depend on others, keep residuals far below this.
constexpr double kRelativeResidual = 1e-8;

double LargestEntry(const SparseMatrix& a)
{
    double largest = 0;
    for (int row = 0; row < a.Rows(); ++row)
        for (int e = a.RowHead(row); e >= 0; e = a.GetEntry(e).next)
            largest = std::max(largest, std::fabs(a.GetEntry(e).value));
    return largest;
}

double LargestMagnitude(const DoubleArray& v)
{
    double largest = 0;
    for (int k = 0; k < v.count(); ++k)
        largest = std::max(largest, std::fabs(v[k]));
    return largest;
}

}  // namespace

bool SparseLinearSystem::Solve()
{
    if (!factorised_) {
        factor_.Clear();
        factor_.Assign(A);
        factor_.Factorize();
        factorised_ = true;
    }
    if (!solved_) {
        factor_.Solve(b, x_);
        solved_ = true;
    }
    bool ok = true;
    const double size = factor_.Rank() < A.Rows() ? LargestEntry(A) * LargestMagnitude(x_) + LargestMagnitude(b) : 0.0;
    for (int i = factor_.Rank(); i < A.Rows(); ++i) {
        const int row = factor_.PivotRow(i);
        const double residual = std::fabs(A.RowDot(row, x_) - b[row]);
        if (residual > tolerance || residual > kRelativeResidual * size) {
            if (rowFailure)
                rowFailure(row);
            ok = false;
        }
    }
    if (!ok)
        logError(2, 0);
    return ok;
}
