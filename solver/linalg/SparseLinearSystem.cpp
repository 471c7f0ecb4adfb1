#include "solver/linalg/SparseLinearSystem.h"

#include <cmath>

#include "base/MessageLog.h"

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
    for (int i = factor_.Rank(); i < A.Rows(); ++i) {
        const int row = factor_.PivotRow(i);
        if (std::fabs(A.RowDot(row, x_) - b[row]) > tolerance) {
            if (rowFailure)
                rowFailure(row);
            ok = false;
        }
    }
    if (!ok)
        logError(2, 0);
    return ok;
}
