// SparseLinearSystem: one sparse system A·x = b with a residual check of the rows that got no pivot, so
// that a singular but consistent system succeeds and an inconsistent one fails, naming its rows. A row
// fails when its residual exceeds the tolerance or is not small against the size of the system (a system
// of entries below the factorisation's zero threshold gets no pivot and the solution 0: it fails).
#pragma once

#include <functional>
#include <vector>

#include "base/DoubleArray.h"
#include "solver/linalg/SparseMatrix.h"

class SparseLinearSystem {
public:
    explicit SparseLinearSystem(double residualTolerance) : tolerance(residualTolerance) {}

    // Factorises a copy of A (once), solves (once) and checks the unpivoted rows on every call; a
    // failure reports (2,0) once, after the row callback has seen every unsatisfied row.
    bool Solve();
    void Solution(DoubleArray& out) const { out = x_; }

    double tolerance;
    // Built by the caller and kept as built for the residual check.
    SparseMatrix A;
    DoubleArray b;
    // Called with the number of every row that the solution does not satisfy.
    std::function<void(int row)> rowFailure;

private:
    bool factorised_ = false;
    bool solved_ = false;
    DoubleArray x_;
    SparseMatrix factor_;
};
