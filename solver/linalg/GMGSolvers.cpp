#include "solver/linalg/GMGSolvers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/DoublePair.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

// Cholesky of a profile-stored lower triangle (row r holds columns first[r] .. r from start[r]).
// `absolute`: the pivot is sqrt(|b|) and must reach the tolerance, with the diagonal of G at least
// 1e-16; otherwise b itself must reach the tolerance.
bool ProfileCholesky(const std::vector<int>& first, const std::vector<int>& start, std::vector<double>& l,
                     double tolerance, bool absolute)
{
    const int n = static_cast<int>(first.size());
    auto at = [&](int r, int c) -> double& {
        return l[static_cast<std::size_t>(start[static_cast<std::size_t>(r)] + c - first[static_cast<std::size_t>(r)])];
    };
    for (int i = 0; i < n; ++i) {
        const int fi = first[static_cast<std::size_t>(i)];
        const double diagonal = at(i, i);
        if (absolute && !(std::fabs(diagonal) >= 1e-16))
            return false;
        for (int j = fi; j < i; ++j) {
            const int from = std::max(fi, first[static_cast<std::size_t>(j)]);
            double s = at(i, j);
            for (int k = from; k < j; ++k)
                s -= at(i, k) * at(j, k);
            at(i, j) = s / at(j, j);
        }
        double b = diagonal;
        for (int k = fi; k < i; ++k)
            b -= at(i, k) * at(i, k);
        if (absolute) {
            const double pivot = std::sqrt(std::fabs(b));
            if (!(pivot >= tolerance) || pivot == 0)
                return false;
            at(i, i) = pivot;
        } else {
            if (!(b >= tolerance) || b <= 0)
                return false;
            at(i, i) = std::sqrt(b);
        }
    }
    return true;
}

void ProfileSolve(const std::vector<int>& first, const std::vector<int>& start, const std::vector<double>& l,
                  const DoubleArray& rhs, DoubleArray& out)
{
    const int n = static_cast<int>(first.size());
    auto at = [&](int r, int c) {
        return l[static_cast<std::size_t>(start[static_cast<std::size_t>(r)] + c - first[static_cast<std::size_t>(r)])];
    };
    out.resizeUninit(n);
    for (int i = 0; i < n; ++i) {
        double s = rhs[i];
        for (int k = first[static_cast<std::size_t>(i)]; k < i; ++k)
            s -= at(i, k) * out[k];
        out[i] = s / at(i, i);
    }
    for (int i = n - 1; i >= 0; --i) {
        out[i] /= at(i, i);
        for (int k = first[static_cast<std::size_t>(i)]; k < i; ++k)
            out[k] -= at(i, k) * out[i];
    }
}

// Fills a profile from the packed entries (an entry above the diagonal goes to the row of its column).
template <typename Solver>
void FillProfile(const Solver& solver, const std::vector<int>& first, const std::vector<int>& start,
                 std::vector<double>& values)
{
    std::fill(values.begin(), values.end(), 0.0);
    solver.ForEachEntry([&](int r, int c, double v) {
        values[static_cast<std::size_t>(start[static_cast<std::size_t>(c)] + r - first[static_cast<std::size_t>(c)])] =
            v;
    });
}

void ProfileStarts(const std::vector<int>& first, std::vector<int>& start)
{
    start.assign(first.size() + 1, 0);
    for (std::size_t r = 0; r < first.size(); ++r)
        start[r + 1] = start[r] + static_cast<int>(r) - first[r] + 1;
}

// Whether the pivot d of row k (its diagonal entry `diagonal`) is kept: above `dependence` times the diagonal,
// and the row not marked in `dropped` (null: none marked). A row marked in `kept` (null: none) is known to
// repeat no other row (a bridge's row, its object's own rows not repeating each other): it is kept at any
// positive pivot, however small beside its diagonal (a long chain's bending rows fall like the cube of its
// length). Every kernel below drops the others.
inline bool KeepsPivot(double d, double diagonal, double dependence, const std::uint8_t* dropped, std::ptrdiff_t k,
                       const std::uint8_t* kept)
{
    return !(dropped && dropped[k]) && (d > dependence * diagonal || (kept && kept[k] && d > 0));
}

// The entry of D for the pivot d of row k: d where it is kept, else ∞ (the row dropped, counted in
// `dependent`, its pivot kept in droppedPivots[k]); a pivot that is not a finite number clears `finite`.
inline double JudgedPivot(double d, double diagonal, double dependence, const std::uint8_t* dropped, std::ptrdiff_t k,
                          bool& finite, int& dependent, double* droppedPivots, const std::uint8_t* kept)
{
    if (!std::isfinite(d))
        finite = false;
    if (KeepsPivot(d, diagonal, dependence, dropped, k, kept))
        return d;
    ++dependent;
    droppedPivots[k] = d;
    return std::numeric_limits<double>::infinity();
}

// The groups of R rows (R even) of the kernels of any size below, two rows side by side in each lane pair: each
// row's operations alone and in the order the row takes them by itself.

// Column j of the rows i .. i + R − 1 of L: (G(r, j) − Σ_k L(r, k)·v(k)) / d.
template <int R>
[[gnu::always_inline]] inline void DenseColumnOfRows(double* f, std::ptrdiff_t n, std::ptrdiff_t i, std::ptrdiff_t j,
                                                     const double* v, Mekvora::DoublePair dd)
{
    using Mekvora::DoublePair;
    constexpr int P = R / 2;
    double* l[R];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
        l[r] = f + (i + r) * n;
    DoublePair sums[P];
#pragma GCC unroll 2
    for (int q = 0; q < P; ++q)
        sums[q] = DoublePair{l[2 * q][j], l[2 * q + 1][j]};
    for (std::ptrdiff_t k = 0; k < j; ++k) {
        const DoublePair vk = Mekvora::SplatPair(v[k]);
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q)
            sums[q] -= DoublePair{l[2 * q][k], l[2 * q + 1][k]} * vk;
    }
#pragma GCC unroll 2
    for (int q = 0; q < P; ++q) {
        sums[q] /= dd;
        l[2 * q][j] = sums[q][0];
        l[2 * q + 1][j] = sums[q][1];
    }
}

// The forward substitution of the rows i .. i + R − 1: their terms over the columns before i (b read before y(i) is
// written), then each row's terms of the rows of the group before it.
template <int R>
[[gnu::always_inline]] inline void DenseForwardRows(const double* f, int n, int i, const double* b, double* y)
{
    using Mekvora::DoublePair;
    constexpr int P = R / 2;
    const double* l[R];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
        l[r] = f + static_cast<std::ptrdiff_t>(i + r) * n;
    DoublePair sums[P];
#pragma GCC unroll 2
    for (int q = 0; q < P; ++q)
        sums[q] = DoublePair{b[i + 2 * q], b[i + 2 * q + 1]};
    for (int k = 0; k < i; ++k) {
        const DoublePair yk = Mekvora::SplatPair(y[k]);
#pragma GCC unroll 2
        for (int q = 0; q < P; ++q)
            sums[q] -= DoublePair{l[2 * q][k], l[2 * q + 1][k]} * yk;
    }
    double solved[R];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
        double sum = sums[r / 2][r % 2];
#pragma GCC unroll 4
        for (int c = 0; c < r; ++c)
            sum -= l[r][i + c] * solved[c];
        solved[r] = sum;
    }
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r)
        y[i + r] = solved[r];
}

// The back substitution of the rows top .. top − R + 1: the rows' own y first taking their shares of the rows above
// them in the group, then every y(k) below them its share of each row from the top, two values of k side by side.
template <int R>
[[gnu::always_inline]] inline void DenseBackRows(const double* f, int n, int top, double* y)
{
    using Mekvora::DoublePair;
    const double* l[R];
    double solved[R];
    DoublePair splat[R];
#pragma GCC unroll 4
    for (int r = 0; r < R; ++r) {
        l[r] = f + static_cast<std::ptrdiff_t>(top - r) * n;
#pragma GCC unroll 4
        for (int c = 0; c < r; ++c)
            y[top - r] -= l[c][top - r] * solved[c];
        solved[r] = y[top - r];
        splat[r] = Mekvora::SplatPair(solved[r]);
    }
    const int below = top - (R - 1);
    int k = 0;
    for (; k + 1 < below; k += 2) {
        DoublePair yk = Mekvora::LoadPair(y + k);
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r)
            yk -= Mekvora::LoadPair(l[r] + k) * splat[r];
        Mekvora::StorePair(y + k, yk);
    }
    for (; k < below; ++k) {
#pragma GCC unroll 4
        for (int r = 0; r < R; ++r)
            y[k] -= l[r][k] * solved[r];
    }
}

// The dense LDLᵀ kernels of GMGSolver_Eigen on an n × n row-major array, written once for a size known
// when compiling (N > 0, the loops unrolled for the few rows of a small mechanism) and once for any size
// (N = 0, n given): the same operations in the same order either way.
template <int N>
bool DenseFactorKernel(const double* a, double* f, double* v, std::ptrdiff_t size, double dependence, int& dependent,
                       const std::uint8_t* dropped, bool requireDiagonals, const std::uint8_t* kept)
{
    const std::ptrdiff_t n = N > 0 ? N : size;
    // A row of G without a diagonal is a constraint without a Jacobian: no factorisation can mend that, and none
    // is begun.
    if (requireDiagonals) {
#pragma GCC unroll 6
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (!(std::fabs(a[i * n + i]) >= 1e-16))
                return false;
    }
    // a = f: the factorisation in place (the lower triangle of G is in f already).
    if (a != f) {
#pragma GCC unroll 6
        for (std::ptrdiff_t i = 0; i < n; ++i)
#pragma GCC unroll 6
            for (std::ptrdiff_t k = 0; k <= i; ++k)
                f[i * n + k] = a[i * n + k];
    }
    dependent = 0;
    // A known size keeps v and the pivots in locals (the pivots are written to f as well): the values f holds,
    // without reading them back from it after every store.
    double work[N > 0 ? N : 1], pivots[N > 0 ? N : 1];
    if constexpr (N > 0)
        v = work;
    const auto pivotOf = [&](std::ptrdiff_t k) { return N > 0 ? pivots[k] : f[k * n + k]; };
#pragma GCC unroll 6
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        double* lj = f + j * n;
        const double diagonal = lj[j];
        double d = diagonal;
        std::ptrdiff_t first = 0;
        if constexpr (N == 0) {
            // Any size: two columns' v side by side (v = 0 where l = 0, by a mask), d taking their terms in order.
            using Mekvora::DoublePair;
            using Mask = long long __attribute__((vector_size(16)));
            for (; first + 1 < j; first += 2) {
                const DoublePair l = Mekvora::LoadPair(lj + first);
                const DoublePair product = l * DoublePair{f[first * n + first], f[(first + 1) * n + first + 1]};
                const DoublePair vk = (DoublePair)((Mask)product & (l != DoublePair{0.0, 0.0}));
                Mekvora::StorePair(v + first, vk);
                const DoublePair terms = l * vk;
                d -= terms[0];
                d -= terms[1];
            }
        }
#pragma GCC unroll 6
        for (std::ptrdiff_t k = first; k < j; ++k) {
            // A dropped column has L = 0 and D = ∞: it takes no part.
            const double l = lj[k];
            const double product = l * pivotOf(k);
            v[k] = l == 0 ? 0 : product;
            d -= l * v[k];
        }
        if (!std::isfinite(d))
            return false;
        if (KeepsPivot(d, diagonal, dependence, dropped, j, kept)) {
            lj[j] = d;
            if constexpr (N > 0)
                pivots[j] = d;
            std::ptrdiff_t i = j + 1;
            if constexpr (N == 0) {
                // Any size: four rows and then two at a time.
                const Mekvora::DoublePair dd = Mekvora::SplatPair(d);
                for (; i + 3 < n; i += 4)
                    DenseColumnOfRows<4>(f, n, i, j, v, dd);
                for (; i + 1 < n; i += 2)
                    DenseColumnOfRows<2>(f, n, i, j, v, dd);
            }
#pragma GCC unroll 6
            for (; i < n; ++i) {
                double* li = f + i * n;
                double sum = li[j];
#pragma GCC unroll 6
                for (std::ptrdiff_t k = 0; k < j; ++k)
                    sum -= li[k] * v[k];
                li[j] = sum / d;
            }
        } else {
            lj[j] = std::numeric_limits<double>::infinity();
            if constexpr (N > 0)
                pivots[j] = std::numeric_limits<double>::infinity();
#pragma GCC unroll 6
            for (std::ptrdiff_t i = j + 1; i < n; ++i)
                f[i * n + j] = 0;
            ++dependent;
        }
    }
    return true;
}

template <int N>
void DenseSolveKernel(const double* f, const double* b, double* x, int size)
{
    const int n = N > 0 ? N : size;
    // A known size works on a copy of b in registers (x is written once, at the end), any other in x: the
    // same operations in the same order either way.
    double local[N > 0 ? N : 1];
    double* y = x;
    if constexpr (N > 0) {
        y = local;
#pragma GCC unroll 6
        for (int i = 0; i < N; ++i)
            y[i] = b[i];
        b = y;
    }
    int i = 0;
    if constexpr (N == 0) {
        // Any size: four rows and then two at a time.
        for (; i + 3 < n; i += 4)
            DenseForwardRows<4>(f, n, i, b, y);
        for (; i + 1 < n; i += 2)
            DenseForwardRows<2>(f, n, i, b, y);
    }
#pragma GCC unroll 6
    for (; i < n; ++i) {
        const double* li = f + static_cast<std::ptrdiff_t>(i) * n;
        double sum = b[i];
#pragma GCC unroll 6
        for (int k = 0; k < i; ++k)
            sum -= li[k] * y[k];
        y[i] = sum;
    }
#pragma GCC unroll 6
    for (int r = 0; r < n; ++r)
        y[r] /= f[static_cast<std::ptrdiff_t>(r) * n + r];
    int top = n - 1;
    if constexpr (N == 0) {
        // Any size: four rows and then two at a time.
        for (; top > 3; top -= 4)
            DenseBackRows<4>(f, n, top, y);
        for (; top > 1; top -= 2)
            DenseBackRows<2>(f, n, top, y);
    }
#pragma GCC unroll 6
    for (; top > 0; --top) {
        const double* li = f + static_cast<std::ptrdiff_t>(top) * n;
        const double yi = y[top];
#pragma GCC unroll 6
        for (int k = 0; k < top; ++k)
            y[k] -= li[k] * yi;
    }
    if constexpr (N > 0) {
#pragma GCC unroll 6
        for (int i = 0; i < N; ++i)
            x[i] = y[i];
    }
}

// The kernel of the size n: unrolled in full up to six rows (a joint of a body on the ground), the general
// one beyond. With requireDiagonals, false (and nothing done) where a diagonal entry of a is below 1e-16 in
// magnitude.
bool DenseFactor(const double* a, double* f, double* v, std::ptrdiff_t n, double dependence, int& dependent,
                 const std::uint8_t* dropped, bool requireDiagonals = false, const std::uint8_t* kept = nullptr)
{
    switch (n) {
    case 1: return DenseFactorKernel<1>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    case 2: return DenseFactorKernel<2>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    case 3: return DenseFactorKernel<3>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    case 4: return DenseFactorKernel<4>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    case 5: return DenseFactorKernel<5>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    case 6: return DenseFactorKernel<6>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    default: return DenseFactorKernel<0>(a, f, v, n, dependence, dependent, dropped, requireDiagonals, kept);
    }
}

// The kernel of any size out of line: inlined, it takes registers that the callers' other ways then save.
[[gnu::noinline]] void DenseSolveAnySize(const double* f, const double* b, double* x, int n)
{
    DenseSolveKernel<0>(f, b, x, n);
}

void DenseSolve(const double* f, const double* b, double* x, int n)
{
    switch (n) {
    case 1: return DenseSolveKernel<1>(f, b, x, n);
    case 2: return DenseSolveKernel<2>(f, b, x, n);
    case 3: return DenseSolveKernel<3>(f, b, x, n);
    case 4: return DenseSolveKernel<4>(f, b, x, n);
    case 5: return DenseSolveKernel<5>(f, b, x, n);
    case 6: return DenseSolveKernel<6>(f, b, x, n);
    default: return DenseSolveAnySize(f, b, x, n);
    }
}

}  // namespace

std::unique_ptr<GMGSolverBase> CreateGMGSolver(int kind)
{
    switch (kind) {
    case 0: return std::make_unique<GMGSolver_SM>();
    case 1: return std::make_unique<GMGSolver_SDM>();
    case 2: return std::make_unique<GMGSolver_BM>();
    case 3: return std::make_unique<GMGSolver_LM>();
    case 4: return std::make_unique<GMGSolver_Eigen>();
    default: return nullptr;
    }
}

// ---- kind 0 ----

void GMGSolver_SM::Analyse()
{
    source_.Clear();
    const int n = EquationCount();
    for (int i = 0; i < n; ++i) {
        source_.AddBlockRow(1);
        source_.AddBlockColumn(1);
    }
    slots_.clear();
    ForEachEntry([&](int r, int c, double) {
        if (r == c) {
            slots_.emplace_back(source_.AddBlock(r, r), 0);
        } else {
            const int lower = source_.AddBlock(c, r);
            slots_.emplace_back(lower, source_.AddBlock(r, c));
        }
    });
    source_.FinishStructure();
    factor_.CopyFrom(source_);
    factor_.SymbolicFactorise();
}

bool GMGSolver_SM::Factorise(double tolerance, int retries)
{
    std::size_t k = 0;
    ForEachEntry([&](int, int, double v) {
        const auto [a, b] = slots_[k++];
        *source_.BlockValues(a) = v;
        if (b)
            *source_.BlockValues(b) = v;
    });
    return factor_.FactoriseRegularised(source_, tolerance, retries, RegularisationFlags());
}

bool GMGSolver_SM::SolveFactorised(const DoubleArray& rhs, DoubleArray& out)
{
    factor_.Solve(rhs, out);
    return true;
}

// ---- kind 1 ----

void GMGSolver_SDM::Analyse()
{
    const int n = EquationCount();
    // The symbolic Cholesky pattern of a row starts at its first entry left of the diagonal, so the
    // factor's envelope runs from there.
    first_.resize(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r)
        first_[static_cast<std::size_t>(r)] = r;
    ForEachEntry([&](int r, int c, double) {
        if (r < c)
            first_[static_cast<std::size_t>(c)] = std::min(first_[static_cast<std::size_t>(c)], r);
    });
    ProfileStarts(first_, start_);
    source_.assign(static_cast<std::size_t>(start_.back()), 0.0);
    factor_ = source_;
    start_.pop_back();
}

bool GMGSolver_SDM::Factorise(double tolerance, int retries)
{
    FillProfile(*this, first_, start_, source_);
    double a = tolerance;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        factor_ = source_;
        if (attempt > 0) {
            for (std::size_t r = 0; r < first_.size(); ++r)
                factor_[static_cast<std::size_t>(start_[r]) + r - static_cast<std::size_t>(first_[r])] *= 1 + a;
            a *= 2;
        }
        if (ProfileCholesky(first_, start_, factor_, tolerance, false))
            return true;
    }
    return false;
}

bool GMGSolver_SDM::SolveFactorised(const DoubleArray& rhs, DoubleArray& out)
{
    ProfileSolve(first_, start_, factor_, rhs, out);
    return true;
}

// ---- kind 2 ----

void GMGSolver_BM::Analyse()
{
    source_.Clear();
    blockRow_.assign(static_cast<std::size_t>(EquationCount()), 0);
    rowInBlock_.assign(static_cast<std::size_t>(EquationCount()), 0);
    std::vector<int> objectRow(static_cast<std::size_t>(ObjectCount()), -1);
    int rows = 0;
    for (int o = 0; o < ObjectCount(); ++o) {
        const int e = SelectedCount(o);
        if (e == 0)
            continue;
        source_.AddBlockRow(e);
        source_.AddBlockColumn(e);
        objectRow[static_cast<std::size_t>(o)] = rows;
        for (int p = 0; p < e; ++p) {
            blockRow_[static_cast<std::size_t>(FirstEquation(o) + p)] = rows;
            rowInBlock_[static_cast<std::size_t>(FirstEquation(o) + p)] = p;
        }
        source_.AddBlock(rows, rows);
        ++rows;
    }
    for (const Pair& p : Pairs()) {
        const int i = objectRow[static_cast<std::size_t>(p.first)], j = objectRow[static_cast<std::size_t>(p.second)];
        source_.AddBlock(i, j);
        source_.AddBlock(j, i);
    }
    source_.FinishStructure();
    factor_.CopyFrom(source_);
    factor_.SymbolicFactorise();
    // The width of a block is the number of equations of the object in its block column.
    width_.assign(static_cast<std::size_t>(rows), 0);
    for (int row : blockRow_)
        ++width_[static_cast<std::size_t>(row)];
}

bool GMGSolver_BM::Factorise(double tolerance, int retries)
{
    source_.ZeroValues();
    auto put = [&](int r, int c, double v) {
        const int br = blockRow_[static_cast<std::size_t>(r)], bc = blockRow_[static_cast<std::size_t>(c)];
        double* values = source_.BlockValues(source_.FindBlock(br, bc));
        values[rowInBlock_[static_cast<std::size_t>(r)] * width_[static_cast<std::size_t>(bc)] +
               rowInBlock_[static_cast<std::size_t>(c)]] = v;
    };
    ForEachEntry([&](int r, int c, double v) {
        put(r, c, v);
        if (r != c)
            put(c, r, v);
    });
    return factor_.FactoriseRegularised(source_, tolerance, retries, RegularisationFlags());
}

bool GMGSolver_BM::SolveFactorised(const DoubleArray& rhs, DoubleArray& out)
{
    factor_.Solve(rhs, out);
    return true;
}

// ---- kind 3 ----

void GMGSolver_LM::Analyse()
{
    const int n = EquationCount();
    first_.assign(static_cast<std::size_t>(n), 0);
    std::vector<int> owner(static_cast<std::size_t>(n), 0);
    for (int o = 0; o < ObjectCount(); ++o)
        for (int p = 0; p < SelectedCount(o); ++p)
            owner[static_cast<std::size_t>(FirstEquation(o) + p)] = o;
    for (int r = 0; r < n; ++r) {
        int firstColumn = FirstEquation(owner[static_cast<std::size_t>(r)]);
        for (const Pair& p : Pairs())
            if (p.second == owner[static_cast<std::size_t>(r)])
                firstColumn = std::min(firstColumn, FirstEquation(p.first));
        first_[static_cast<std::size_t>(r)] = std::min(firstColumn, r);
    }
    ProfileStarts(first_, start_);
    source_.assign(static_cast<std::size_t>(start_.back()), 0.0);
    factor_ = source_;
    start_.pop_back();
}

bool GMGSolver_LM::Factorise(double tolerance, int retries)
{
    FillProfile(*this, first_, start_, source_);
    const auto& flags = RegularisationFlags();
    double a = tolerance;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        factor_ = source_;
        if (attempt > 0) {
            for (std::size_t r = 0; r < first_.size(); ++r)
                if (flags[r])
                    factor_[static_cast<std::size_t>(start_[r]) + r - static_cast<std::size_t>(first_[r])] *= 1 + a;
            a *= 10;
        }
        if (ProfileCholesky(first_, start_, factor_, tolerance, true))
            return true;
    }
    return false;
}

bool GMGSolver_LM::SolveFactorised(const DoubleArray& rhs, DoubleArray& out)
{
    ProfileSolve(first_, start_, factor_, rhs, out);
    return true;
}

// ---- kind 4 ----

namespace {

// Whether |values[slots[i]]| ≥ 1e-16 for every i < n (false for a value that is not a number), two entries at a
// time and without a branch for each (they nearly always reach it).
bool DiagonalsReach(const double* values, const int* slots, int n)
{
    using Mask = long long __attribute__((vector_size(16)));
    using Mekvora::DoublePair;
    const Mask magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
    const DoublePair least = Mekvora::SplatPair(1e-16);
    Mask reach = {-1, -1};
    int i = 0;
    for (; i + 1 < n; i += 2) {
        const DoublePair v = {values[slots[i]], values[slots[i + 1]]};
        reach &= reinterpret_cast<DoublePair>(reinterpret_cast<Mask>(v) & magnitude) >= least;
    }
    if (i < n)
        return (reach[0] & reach[1]) != 0 && std::fabs(values[slots[i]]) >= 1e-16;
    return (reach[0] & reach[1]) != 0;
}

}  // namespace

void ReusableLDLT::PrepareReuse(const Eigen::SparseMatrix<double>& a)
{
    const Eigen::Index n = a.cols();
    ordered_.resize(n, n);
    ordered_.selfadjointView<Eigen::Upper>() = a.selfadjointView<Eigen::Lower>().twistedBy(m_P);
    ordered_.makeCompressed();
    // Entry (r, c) of the ordered matrix is a(i, j) with r = P(i), c = P(j).
    std::vector<Eigen::Index> original(static_cast<std::size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i)
        original[static_cast<std::size_t>(m_P.size() ? m_P.indices()[i] : i)] = i;
    source_.assign(static_cast<std::size_t>(ordered_.nonZeros()), 0);
    // The diagonal entry of each column of the ordered triangle (−1 where the pattern has none).
    orderedDiagonals_.assign(static_cast<std::size_t>(n), -1);
    for (Eigen::Index c = 0; c < n; ++c)
        for (Eigen::SparseMatrix<double>::InnerIterator it(ordered_, c); it; ++it)
            if (it.index() == c)
                orderedDiagonals_[static_cast<std::size_t>(c)] = static_cast<int>(&it.valueRef() - ordered_.valuePtr());
    for (Eigen::Index c = 0; c < n; ++c)
        for (Eigen::SparseMatrix<double>::InnerIterator it(ordered_, c); it; ++it) {
            // The lower triangle of a holds the values, as for Eigen's own factorisation.
            const Eigen::Index i = original[static_cast<std::size_t>(it.row())];
            const Eigen::Index j = original[static_cast<std::size_t>(c)];
            const Eigen::Index column = std::min(i, j);
            const Eigen::Index row = std::max(i, j);
            const Eigen::Index begin = a.outerIndexPtr()[column];
            const Eigen::Index end = a.outerIndexPtr()[column + 1];
            const int* rows = a.innerIndexPtr();
            const auto found = std::lower_bound(rows + begin, rows + end, static_cast<int>(row));
            source_[static_cast<std::size_t>(&it.valueRef() - ordered_.valuePtr())] = found - rows;
        }
    // The rows of L by the elimination tree, once: row k of L has its entries in the columns reached from
    // the entries of column k of the ordered upper triangle, and the factorisations visit them in that
    // order.
    const int size = static_cast<int>(n);
    row_.assign(static_cast<std::size_t>(size), 0.0);
    droppedPivots_.assign(static_cast<std::size_t>(size), 0.0);
    work_.assign(static_cast<std::size_t>(size), 0.0);
    pattern_.resize(static_cast<std::size_t>(size));
    tags_.resize(static_cast<std::size_t>(size));
    rowStarts_.assign(static_cast<std::size_t>(size) + 1, 0);
    rowColumns_.clear();
    for (int k = 0; k < size; ++k) {
        int top = size;
        tags_[static_cast<std::size_t>(k)] = k;
        for (Eigen::SparseMatrix<double>::InnerIterator it(ordered_, k); it; ++it) {
            int i = static_cast<int>(it.index());
            if (i > k)
                continue;
            int len = 0;
            for (; tags_[static_cast<std::size_t>(i)] != k; i = m_parent[i]) {
                pattern_[static_cast<std::size_t>(len++)] = i;
                tags_[static_cast<std::size_t>(i)] = k;
            }
            while (len > 0)
                pattern_[static_cast<std::size_t>(--top)] = pattern_[static_cast<std::size_t>(--len)];
        }
        rowColumns_.insert(rowColumns_.end(), pattern_.begin() + top, pattern_.end());
        rowStarts_[static_cast<std::size_t>(k) + 1] = static_cast<int>(rowColumns_.size());
    }
    PrepareEnvelope();
}

void ReusableLDLT::PrepareEnvelope()
{
    const int size = static_cast<int>(ordered_.rows());
    first_.resize(static_cast<std::size_t>(size));
    std::int64_t entries = 0, span = 0;
    bool ascending = true;
    for (int k = 0; k < size; ++k) {
        const auto begin = rowColumns_.begin() + rowStarts_[static_cast<std::size_t>(k)];
        const auto end = rowColumns_.begin() + rowStarts_[static_cast<std::size_t>(k) + 1];
        first_[static_cast<std::size_t>(k)] = begin == end ? k : std::min(k, *std::min_element(begin, end));
        ascending = ascending && std::is_sorted(begin, end);
        entries += end - begin;
        span += k - first_[static_cast<std::size_t>(k)];
    }
    // The envelope holds every entry of L; it is taken when it holds at most half as many again (a zero
    // costs a multiplication, but the inner products run over contiguous values without indices), and
    // when each row of L is reached column after column in increasing order: then the inner products
    // add their terms in the order of the sparse factorisation, and the factor is the same to the last
    // bit (the envelope's zeros add exact zeros).
    envelope_ = ascending && 2 * span <= 3 * entries;
    byRows_ = !envelope_;
    PrepareRows();
    envelopeStart_.clear();
    envelopeSlots_.clear();
    blockStarts_.clear();
    envelopeL_.clear();
    envelopeZeros_.clear();
    spare_.clear();
    if (!envelope_) {
        spare_.assign(static_cast<std::size_t>(ordered_.nonZeros()), 0.0);
        return;
    }
    envelopeStart_.assign(static_cast<std::size_t>(size) + 1, 0);
    for (int k = 0; k < size; ++k)
        envelopeStart_[static_cast<std::size_t>(k) + 1] =
            envelopeStart_[static_cast<std::size_t>(k)] + k - first_[static_cast<std::size_t>(k)] + 1;
    // Column k of the ordered upper triangle is row k of the lower one, within the envelope of L.
    envelopeSlots_.assign(static_cast<std::size_t>(ordered_.nonZeros()), 0);
    for (int k = 0; k < size; ++k)
        for (int p = ordered_.outerIndexPtr()[k]; p < ordered_.outerIndexPtr()[k + 1]; ++p)
            envelopeSlots_[static_cast<std::size_t>(p)] = envelopeStart_[static_cast<std::size_t>(k)] +
                                                          ordered_.innerIndexPtr()[p] -
                                                          first_[static_cast<std::size_t>(k)];
    // The blocks: rows that start in the same column, at most kEnvelopeBlock together.
    for (int k = 0; k < size; ++k)
        if (k == 0 || first_[static_cast<std::size_t>(k)] != first_[static_cast<std::size_t>(k) - 1] ||
            k - blockStarts_.back() == kEnvelopeBlock)
            blockStarts_.push_back(k);
    blockStarts_.push_back(size);
    // The runs of blocks of one size whose rows start that many columns before them (see chainRun_).
    {
        const std::size_t blocks = blockStarts_.size() - 1;
        const auto rows = [this](std::size_t b) { return blockStarts_[b + 1] - blockStarts_[b]; };
        const auto chained = [&](std::size_t b) {
            const int k = blockStarts_[b];
            return first_[static_cast<std::size_t>(k)] == k - rows(b);
        };
        chainRun_.assign(blocks, 0);
        chainRunEnd_.assign(blocks, 0);
        chainRuns_ = false;
        for (std::size_t b = 0; b < blocks;) {
            std::size_t e = b;
            while (e < blocks && chained(e) && rows(e) == rows(b))
                ++e;
            if (e - b >= kShortestChainRun) {
                chainRun_[b] = static_cast<int>(e - b);
                chainRunEnd_[e - 1] = static_cast<int>(e - b);
                chainRuns_ = true;
            }
            b = std::max(e, b + 1);
        }
    }
    blockT_.assign(static_cast<std::size_t>(size) * kEnvelopeBlock, 0.0);
    envelopeL_.assign(static_cast<std::size_t>(envelopeStart_.back()), 0.0);
    spare_.assign(envelopeL_.size(), 0.0);
    // The places of the envelope that no value of A is put in: zero in A, and in L too unless filled in.
    std::vector<std::uint8_t> taken(envelopeL_.size(), 0);
    for (const int slot : envelopeSlots_)
        taken[static_cast<std::size_t>(slot)] = 1;
    for (std::size_t slot = 0; slot < taken.size(); ++slot)
        if (!taken[slot])
            envelopeZeros_.push_back(static_cast<int>(slot));
    envelopeDiagonals_.resize(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k)
        envelopeDiagonals_[static_cast<std::size_t>(k)] = envelopeStart_[static_cast<std::size_t>(k) + 1] - 1;
    envelopeD_.assign(static_cast<std::size_t>(size), 0.0);
    envelopeInverseD_.assign(static_cast<std::size_t>(size), 0.0);
    forward_.assign(static_cast<std::size_t>(size), 0.0);
}

void ReusableLDLT::PrepareRows()
{
    rowFactor_ = false;
    columnsStale_ = true;
    columnSlots_.clear();
    termStarts_.clear();
    termSources_.clear();
    rowTerms_.clear();
    rowValues_.clear();
    rowBlockStarts_.clear();
    rowBlockColumns_.clear();
    rowBlockTermStarts_.clear();
    rowBlockTerms_.clear();
    rowBlockT_.clear();
    rowInverseD_.clear();
    rowSortedPlaces_.clear();
    rowSortedColumns_.clear();
    if (!byRows_)
        return;
    const int size = static_cast<int>(ordered_.rows());
    // Each row of L by rows in increasing order of its columns (rowValues_, columns in rowSortedColumns_), the
    // entry q of rowColumns_ at rowSortedPlaces_[q].
    rowSortedPlaces_.resize(rowColumns_.size());
    rowSortedColumns_.resize(rowColumns_.size());
    {
        std::vector<std::pair<int, int>> sorted;
        for (int r = 0; r < size; ++r) {
            const int begin = rowStarts_[static_cast<std::size_t>(r)];
            sorted.clear();
            for (int q = begin; q < rowStarts_[static_cast<std::size_t>(r) + 1]; ++q)
                sorted.emplace_back(rowColumns_[static_cast<std::size_t>(q)], q);
            std::sort(sorted.begin(), sorted.end());
            for (std::size_t at = 0; at < sorted.size(); ++at) {
                rowSortedPlaces_[static_cast<std::size_t>(sorted[at].second)] = begin + static_cast<int>(at);
                rowSortedColumns_[static_cast<std::size_t>(begin) + at] = sorted[at].first;
            }
        }
    }
    // The terms of entry (k, r): the columns of row r that row k has as well (not all of them: row k reaches
    // r through the elimination tree, but not every column that reaches r), in the order row k eliminates
    // them. A factorisation of more terms than largestRowTerms_, or whose terms take more entries than eight
    // times that to find, stays with the up-looking one, whose work arrays do not grow with them.
    std::size_t searched = 0;
    std::vector<int> mark(static_cast<std::size_t>(size), -1), place(static_cast<std::size_t>(size), 0);
    std::vector<std::pair<int, RowTerm>> found;
    termStarts_.assign(rowColumns_.size() + 1, 0);
    for (int k = 0; k < size; ++k) {
        const int begin = rowStarts_[static_cast<std::size_t>(k)];
        const int end = rowStarts_[static_cast<std::size_t>(k) + 1];
        for (int q = begin; q < end; ++q) {
            const auto c = static_cast<std::size_t>(rowColumns_[static_cast<std::size_t>(q)]);
            mark[c] = k;
            place[c] = q;
        }
        for (int q = begin; q < end; ++q) {
            const int r = rowColumns_[static_cast<std::size_t>(q)];
            searched += static_cast<std::size_t>(rowStarts_[static_cast<std::size_t>(r) + 1] -
                                                 rowStarts_[static_cast<std::size_t>(r)]);
            found.clear();
            for (int p = rowStarts_[static_cast<std::size_t>(r)]; p < rowStarts_[static_cast<std::size_t>(r) + 1];
                 ++p) {
                const int c = rowSortedColumns_[static_cast<std::size_t>(p)];
                if (mark[static_cast<std::size_t>(c)] == k)
                    found.push_back({place[static_cast<std::size_t>(c)], RowTerm{p, c}});
            }
            std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
            for (const auto& term : found)
                rowTerms_.push_back(term.second);
            termStarts_[static_cast<std::size_t>(q) + 1] = static_cast<int>(rowTerms_.size());
            if (rowTerms_.size() > largestRowTerms_ || searched > 8 * largestRowTerms_) {
                byRows_ = false;
                termStarts_.clear();
                rowTerms_.clear();
                rowTerms_.shrink_to_fit();
                rowSortedPlaces_.clear();
                rowSortedColumns_.clear();
                return;
            }
        }
    }
    // Row k's value of A in each column of its pattern: every entry of column k of the ordered triangle above
    // the diagonal starts the elimination tree's path to k, so its row is among those columns.
    termSources_.assign(rowColumns_.size(), -1);
    for (int k = 0; k < size; ++k) {
        for (int q = rowStarts_[static_cast<std::size_t>(k)]; q < rowStarts_[static_cast<std::size_t>(k) + 1]; ++q)
            place[static_cast<std::size_t>(rowColumns_[static_cast<std::size_t>(q)])] = q;
        for (int p = ordered_.outerIndexPtr()[k]; p < ordered_.outerIndexPtr()[k + 1]; ++p) {
            const int i = ordered_.innerIndexPtr()[p];
            if (i < k)
                termSources_[static_cast<std::size_t>(place[static_cast<std::size_t>(i)])] = p;
        }
    }
    // Entry (k, i) of L takes the place in column i after those of the rows before k.
    const int* Lp = m_matrix.outerIndexPtr();
    std::vector<int> taken(static_cast<std::size_t>(size), 0);
    columnSlots_.resize(rowColumns_.size());
    for (std::size_t q = 0; q < rowColumns_.size(); ++q) {
        const int i = rowColumns_[q];
        columnSlots_[q] = Lp[i] + taken[static_cast<std::size_t>(i)]++;
    }
    rowValues_.assign(rowColumns_.size(), 0.0);
    PrepareRowBlocks();
}

void ReusableLDLT::PrepareRowBlocks()
{
    const int size = static_cast<int>(ordered_.rows());
    const auto start = [this](int k) { return rowStarts_[static_cast<std::size_t>(k)]; };
    const auto sameTerms = [this](int q, int p) {
        const int from = termStarts_[static_cast<std::size_t>(q)], to = termStarts_[static_cast<std::size_t>(q) + 1];
        const int other = termStarts_[static_cast<std::size_t>(p)];
        if (termStarts_[static_cast<std::size_t>(p) + 1] - other != to - from)
            return false;
        for (int at = 0; at < to - from; ++at) {
            const RowTerm& x = rowTerms_[static_cast<std::size_t>(from + at)];
            const RowTerm& y = rowTerms_[static_cast<std::size_t>(other + at)];
            if (x.value != y.value || x.column != y.column)
                return false;
        }
        return true;
    };
    // Row k + g joins the block of k (rows k .. k + g − 1) when its columns are row k's in its order, then
    // k .. k + g − 1, and each entry's terms those of its column in the first row of the block that has it.
    const auto joins = [&](int k, int g) {
        const int m = start(k + 1) - start(k);
        const int q = start(k + g);
        if (start(k + g + 1) - q != m + g)
            return false;
        for (int p = 0; p < m + g; ++p) {
            const int column = rowColumns_[static_cast<std::size_t>(q + p)];
            const int reference = p < m ? start(k) + p : start(k + p - m + 1) + p;
            if (column != (p < m ? rowColumns_[static_cast<std::size_t>(start(k) + p)] : k + p - m) ||
                !sameTerms(q + p, reference))
                return false;
        }
        return true;
    };
    std::vector<int> place(static_cast<std::size_t>(size), 0);
    rowBlockTermStarts_.push_back(0);
    int widest = 0;
    for (int k = 0; k < size;) {
        int rows = 1;
        while (rows < kRowBlock && k + rows < size && joins(k, rows))
            ++rows;
        const int m = start(k + 1) - start(k);
        rowBlockStarts_.push_back(k);
        rowBlockColumns_.push_back(static_cast<int>(rowBlockTermStarts_.size()) - 1);
        // The block's columns in the order of its last row, which has them all.
        const int last = start(k + rows - 1);
        for (int p = 0; p < m + rows - 1; ++p)
            place[static_cast<std::size_t>(rowColumns_[static_cast<std::size_t>(last + p)])] = p;
        for (int p = 0; p < m + rows - 1; ++p) {
            // Block column p's terms: those of its entry in the first row that has it.
            const int q = p < m ? start(k) + p : start(k + p - m + 1) + p;
            for (int at = termStarts_[static_cast<std::size_t>(q)]; at < termStarts_[static_cast<std::size_t>(q) + 1];
                 ++at) {
                const RowTerm& term = rowTerms_[static_cast<std::size_t>(at)];
                rowBlockTerms_.push_back({term.value, place[static_cast<std::size_t>(term.column)] * rows});
            }
            rowBlockTermStarts_.push_back(static_cast<int>(rowBlockTerms_.size()));
        }
        widest = std::max(widest, (m + rows) * rows);
        k += rows;
    }
    rowBlockStarts_.push_back(size);
    rowBlockColumns_.push_back(static_cast<int>(rowBlockTermStarts_.size()) - 1);
    // Each block's rows side by side in rowValues_ where they share row k's m columns: L(k + g, ·)'s sorted
    // entry p < m at start(k) + p·G + g, its entry m + i (column k + i) after those, at
    // start(k) + m·G + g·(g − 1)/2 + i. The block keeps its place: only the places within it change.
    std::vector<int> moved(rowColumns_.size(), 0);
    for (std::size_t b = 0; b + 1 < rowBlockStarts_.size(); ++b) {
        const int k = rowBlockStarts_[b];
        const int rows = rowBlockStarts_[b + 1] - k;
        const int m = start(k + 1) - start(k);
        for (int g = 0; g < rows; ++g)
            for (int p = 0; p < m + g; ++p)
                moved[static_cast<std::size_t>(start(k + g) + p)] =
                    start(k) + (p < m ? p * rows + g : m * rows + g * (g - 1) / 2 + p - m);
    }
    for (int& q : rowSortedPlaces_)
        q = moved[static_cast<std::size_t>(q)];
    for (RowTerm& term : rowBlockTerms_)
        term.value = moved[static_cast<std::size_t>(term.value)];
    rowBlockT_.assign(static_cast<std::size_t>(widest), 0.0);
    rowInverseD_.assign(static_cast<std::size_t>(size), 0.0);
    termStarts_.clear();
    termStarts_.shrink_to_fit();
    rowTerms_.clear();
    rowTerms_.shrink_to_fit();
}

namespace {

// The sums of the G rows of a block, two by two side by side (each lane the operations of its own row) and an odd
// last row on its own.
template <int G>
struct PairedRowSums {
    static constexpr int pairs = G / 2;
    static constexpr bool odd = G % 2 == 1;
    Mekvora::DoublePair paired[pairs > 0 ? pairs : 1];
    double last;

    explicit PairedRowSums(const double* s)
    {
#pragma GCC unroll 6
        for (int h = 0; h < pairs; ++h)
            paired[h] = Mekvora::DoublePair{s[2 * h], s[2 * h + 1]};
        last = s[G - 1];
    }
    // Row g's sum less l[g]·x, for every row.
    [[gnu::always_inline]] void Subtract(const double* l, double x)
    {
        const Mekvora::DoublePair xx = Mekvora::SplatPair(x);
#pragma GCC unroll 6
        for (int h = 0; h < pairs; ++h)
            paired[h] -= Mekvora::LoadPair(l + 2 * h) * xx;
        if constexpr (odd)
            last -= l[G - 1] * x;
    }
    void Store(double* s) const
    {
#pragma GCC unroll 6
        for (int h = 0; h < pairs; ++h) {
            s[2 * h] = paired[h][0];
            s[2 * h + 1] = paired[h][1];
        }
        if constexpr (odd)
            s[G - 1] = last;
    }
};

// Where rows k .. k + G − 1 of the envelope, which start in the same column fk, stand as arrays indexed by
// column (row[g][fk] is row k + g's first value): the rows lie one after another, row k + g being k + g − fk + 1
// long, so only row k's place is read.
template <int G, typename T>
[[gnu::always_inline]] inline void RowsOfBlock(int k, int fk, const int* starts, T* values, T* (&row)[G])
{
    T* at = values + (starts[k] - fk);
    const int width = k - fk + 1;
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g) {
        row[g] = at;
        at += width + g;
    }
}

// The rows k .. k + G − 1 of L, which start in the same column fk, by the bordered (up-looking)
// elimination on the envelope, together: with t_j = L(r, j)·D(j), t_j = A(r, j) − Σ_m t_m·L(j, m) over the
// columns m of both rows before j, then L(r, j) = t_j / D(j) and D(r) = A(r, r) − Σ_j L(r, j)·t_j. Each row
// has its own sums in the order it has alone, but every value of L(j, ·) read serves the G rows, whose
// t are kept side by side (t[(m − fk)·G + g]). The columns k .. k + G − 1 follow row by row: the pivot of
// row k + i is tested before any later row of the block takes its column. A dropped row has D = ∞, so its
// column of L is zero.
template <int G, typename Pivot>
void EnvelopeBlockFactor(int k, const int* firsts, const int* starts, double* factor, const double* diag, double* t,
                         Pivot& pivot)
{
    using Mekvora::DoublePair;
    const int fk = firsts[k];
    // A's values and L's share the rows (L is written over A, each value of A read before L takes its place).
    double* l[G];
    double d[G], diagonal[G];
    RowsOfBlock<G>(k, fk, starts, factor, l);
    double* const* a = l;
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g) {
        diagonal[g] = a[g][k + g];
        d[g] = diagonal[g];
    }
    // The columns left of the block, the rows two by two side by side (each lane the operations of its row
    // alone, in the same order) and an odd last row on its own.
    using Sums = PairedRowSums<G>;
    Sums dsum(d);
    for (int j = fk; j < k; ++j) {
        const int fj = firsts[j];
        const double* lj = factor + starts[j] - fj;
        double aj[G];
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g)
            aj[g] = a[g][j];
        Sums sum(aj);
        const int from = std::max(fk, fj);
        const double* tm = t + static_cast<std::ptrdiff_t>(from - fk) * G;
        for (int m = from; m < j; ++m, tm += G)
            sum.Subtract(tm, lj[m]);
        double* tj = t + static_cast<std::ptrdiff_t>(j - fk) * G;
        const double dj = diag[j];
        const DoublePair djj = Mekvora::SplatPair(dj);
#pragma GCC unroll 6
        for (int p = 0; p < Sums::pairs; ++p) {
            Mekvora::StorePair(tj + 2 * p, sum.paired[p]);
            // A dropped column has D = ∞: its entries of L are zero.
            const DoublePair q = sum.paired[p] / djj;
            dsum.paired[p] -= q * sum.paired[p];
            l[2 * p][j] = q[0];
            l[2 * p + 1][j] = q[1];
        }
        if constexpr (Sums::odd) {
            tj[G - 1] = sum.last;
            const double q = sum.last / dj;
            dsum.last -= q * sum.last;
            l[G - 1][j] = q;
        }
    }
    dsum.Store(d);
    // The columns k .. k + G − 1 for the rows after them in the block: s[i][g] is row g's sum for column k + i.
    // Their terms over the columns left of the block come first, for all of them in one pass over those
    // columns (each t there read once for them all); then column after column the terms over the block's
    // own columns before it. Every sum still takes its terms in the order of their columns.
    double s[G][G];
#pragma GCC unroll 6
    for (int i = 0; i + 1 < G; ++i)
#pragma GCC unroll 6
        for (int g = i + 1; g < G; ++g)
            s[i][g] = a[g][k + i];
    if constexpr (G > 1) {
        const double* tm = t;
        for (int m = fk; m < k; ++m, tm += G) {
#pragma GCC unroll 6
            for (int i = 0; i + 1 < G; ++i) {
                const double x = l[i][m];
#pragma GCC unroll 6
                for (int g = i + 1; g < G; ++g)
                    s[i][g] -= tm[g] * x;
            }
        }
    }
    // The block's own entries of L, lb[g][i] = L(k + g, k + i), kept with the sums for the columns after them:
    // t of column k + i for row g is s[i][g] as that column leaves it, so neither goes through memory on the
    // way from one column's quotients to the next column's sums and pivot.
    double lb[G][G];
#pragma GCC unroll 6
    for (int i = 0; i < G; ++i) {
        const int c = k + i;
        // The pivot as judged, at hand for the column's quotients (read back from D, it would wait on its store).
        const double dc = pivot(c, d[i], diagonal[i]);
        if (i + 1 == G)
            break;
            // Column c for the rows after it in the block, each value of L(c, ·) taken once for them all.
#pragma GCC unroll 6
        for (int m = 0; m < i; ++m) {
            const double x = lb[i][m];
#pragma GCC unroll 6
            for (int g = i + 1; g < G; ++g)
                s[i][g] -= s[m][g] * x;
        }
#pragma GCC unroll 6
        for (int g = i + 1; g < G; ++g) {
            const double q = s[i][g] / dc;
            d[g] -= q * s[i][g];
            l[g][c] = q;
            lb[g][i] = q;
        }
    }
}

// The forward substitution of the same rows: y(r) = (P·b)(r) − Σ_j L(r, j)·y(j), each y(j) read once for
// the G rows, each row's terms in its own order; z = y/D for the back substitution.
template <int G, bool Permuted>
void EnvelopeBlockForward(int k, const int* firsts, const int* starts, const double* factor, const double* inverse,
                          const double* b, const int* back, double* y, double* z)
{
    const int fk = firsts[k];
    const double* l[G];
    RowsOfBlock<G>(k, fk, starts, factor, l);
    double s[G];
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g)
        s[g] = b[Permuted ? back[k + g] : k + g];
    for (int j = fk; j < k; ++j) {
        const double yj = y[j];
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g)
            s[g] -= l[g][j] * yj;
    }
#pragma GCC unroll 6
    for (int i = 0; i < G; ++i) {
        const int c = k + i;
        y[c] = s[i];
        z[c] = s[i] * inverse[c];
#pragma GCC unroll 6
        for (int g = i + 1; g < G; ++g)
            s[g] -= l[g][c] * s[i];
    }
}

// The back substitution of the same rows by rows of L, from the last: x(r) = z(r) once every row after r
// has taken its share off z(r), then z(c) −= L(r, c)·x(r) over the columns c of row r, the rows of the block
// in decreasing order for every column (the order of the row-by-row substitution), each z(c) left of the
// block read and written once for them all. x(r) goes to its place in the original order.
template <int G, bool Permuted>
void EnvelopeBlockBackward(int k, const int* firsts, const int* starts, const double* factor, const int* back,
                           double* z, double* x)
{
    const int fk = firsts[k];
    const double* l[G];
    RowsOfBlock<G>(k, fk, starts, factor, l);
    double v[G];
    // The block's own z in locals while its rows take their shares off each other.
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g)
        v[g] = z[k + g];
#pragma GCC unroll 6
    for (int i = G - 1; i >= 0; --i) {
#pragma GCC unroll 6
        for (int g = 0; g < i; ++g)
            v[g] -= l[i][k + g] * v[i];
        x[Permuted ? back[k + i] : k + i] = v[i];
    }
    // Two columns side by side (each lane takes its column's terms in the same order as one column alone).
    using Mekvora::DoublePair;
    DoublePair w[G];
#pragma GCC unroll 6
    for (int i = 0; i < G; ++i)
        w[i] = Mekvora::SplatPair(v[i]);
    int c = fk;
    for (; c + 1 < k; c += 2) {
        DoublePair s = Mekvora::LoadPair(z + c);
#pragma GCC unroll 6
        for (int i = G - 1; i >= 0; --i)
            s -= Mekvora::LoadPair(l[i] + c) * w[i];
        Mekvora::StorePair(z + c, s);
    }
    if (c < k) {
        double s = z[c];
#pragma GCC unroll 6
        for (int i = G - 1; i >= 0; --i)
            s -= l[i][c] * v[i];
        z[c] = s;
    }
}

// EnvelopeBlockForward over a run of `count` blocks of G rows from row k whose rows start G columns before them, so
// that each block's columns are the rows of the block before it: the same operations in the same order, each block's
// solved values carried in registers to the next block's sums instead of through y (which still gets them), which
// keeps a store and its load off the chain of dependent operations from row to row. The first block takes the G
// values before it from y.
template <int G, bool Permuted>
void EnvelopeChainForward(int k, int count, const int* starts, const double* factor, const double* inverse,
                          const double* b, const int* back, double* y, double* z)
{
    double carried[G];
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g)
        carried[g] = y[k - G + g];
    for (int n = 0; n < count; ++n, k += G) {
        const int fk = k - G;
        const double* l[G];
        RowsOfBlock<G>(k, fk, starts, factor, l);
        double s[G];
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g)
            s[g] = b[Permuted ? back[k + g] : k + g];
#pragma GCC unroll 6
        for (int j = 0; j < G; ++j)
#pragma GCC unroll 6
            for (int g = 0; g < G; ++g)
                s[g] -= l[g][fk + j] * carried[j];
#pragma GCC unroll 6
        for (int i = 0; i < G; ++i) {
            const int c = k + i;
            y[c] = s[i];
            z[c] = s[i] * inverse[c];
#pragma GCC unroll 6
            for (int g = i + 1; g < G; ++g)
                s[g] -= l[g][c] * s[i];
        }
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g)
            carried[g] = s[g];
    }
}

// EnvelopeBlockBackward over the same run from its last block (row k): each block's shares off the z of the block
// before it, taken off the z in memory, are carried in registers to that block instead of through z; the run's
// first block leaves its shares in z for the rows before the run.
template <int G, bool Permuted>
void EnvelopeChainBackward(int k, int count, const int* starts, const double* factor, const int* back, double* z,
                           double* x)
{
    double v[G];
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g)
        v[g] = z[k + g];
    for (int n = 0; n < count; ++n, k -= G) {
        const int fk = k - G;
        const double* l[G];
        RowsOfBlock<G>(k, fk, starts, factor, l);
#pragma GCC unroll 6
        for (int i = G - 1; i >= 0; --i) {
#pragma GCC unroll 6
            for (int g = 0; g < i; ++g)
                v[g] -= l[i][k + g] * v[i];
            x[Permuted ? back[k + i] : k + i] = v[i];
        }
        using Mekvora::DoublePair;
        DoublePair w[G];
#pragma GCC unroll 6
        for (int i = 0; i < G; ++i)
            w[i] = Mekvora::SplatPair(v[i]);
        double next[G];
        int c = 0;
#pragma GCC unroll 6
        for (; c + 1 < G; c += 2) {
            DoublePair s = Mekvora::LoadPair(z + fk + c);
#pragma GCC unroll 6
            for (int i = G - 1; i >= 0; --i)
                s -= Mekvora::LoadPair(l[i] + fk + c) * w[i];
            next[c] = s[0];
            next[c + 1] = s[1];
        }
        if (c < G) {
            double s = z[fk + c];
#pragma GCC unroll 6
            for (int i = G - 1; i >= 0; --i)
                s -= l[i][fk + c] * v[i];
            next[c] = s;
        }
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g)
            v[g] = next[g];
    }
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g)
        z[k + g] = v[g];
}

// f(std::integral_constant<int, G>) for a block of G rows (1 to kEnvelopeBlock): the kernels above written
// for each size.
template <int Largest, typename F>
void ForBlockSize(int rows, const F& f)
{
    switch (rows) {
    case 1: f(std::integral_constant<int, 1>{}); break;
    case 2: f(std::integral_constant<int, 2>{}); break;
    case 3: f(std::integral_constant<int, 3>{}); break;
    case 4: f(std::integral_constant<int, 4>{}); break;
    case 5: f(std::integral_constant<int, 5>{}); break;
    default: f(std::integral_constant<int, Largest>{}); break;
    }
}

}  // namespace

// L and D on the envelope block after block (see PrepareEnvelope): the same operations in the same order
// as the row-wise elimination, the pivot of every row tested in that order.
bool ReusableLDLT::FactorizeEnvelopeDroppingDependent(double dependence, const std::uint8_t* dropped)
{
    const int* firsts = first_.data();
    const int* starts = envelopeStart_.data();
    // L takes the place of A, row after row: the kernels read each value of A before they write L there.
    // The places that A leaves zero may hold a filled-in value of the last L.
    double* factor = envelopeL_.data();
    for (const int slot : envelopeZeros_)
        factor[slot] = 0.0;
    double* diag = envelopeD_.data();
    double* inverse = envelopeInverseD_.data();
    double* t = blockT_.data();
    double* droppedPivots = droppedPivots_.data();
    dependentRows_ = 0;
    bool finite = true;
    // D(k) as judged; 1/D for the solves after every pivot (see below).
    auto pivot = [&](int k, double d, double diagonal) {
        const double judged =
            JudgedPivot(d, diagonal, dependence, dropped, k, finite, dependentRows_, droppedPivots, kept_);
        diag[k] = judged;
        return judged;
    };
    const int blocks = static_cast<int>(blockStarts_.size()) - 1;
    for (int b = 0; b < blocks; ++b) {
        const int k = blockStarts_[static_cast<std::size_t>(b)];
        ForBlockSize<kEnvelopeBlock>(blockStarts_[static_cast<std::size_t>(b) + 1] - k, [&](auto g) {
            EnvelopeBlockFactor<decltype(g)::value>(k, firsts, starts, factor, diag, t, pivot);
        });
    }
    // The reciprocals two at a time once the pivots are known: divisions taken between the pivots would hold up
    // the divisions by each pivot, on which the next pivot waits.
    const int size = static_cast<int>(envelopeD_.size());
    int r = 0;
    for (; r + 1 < size; r += 2)
        Mekvora::StorePair(inverse + r, Mekvora::SplatPair(1.0) / Mekvora::LoadPair(diag + r));
    if (r < size)
        inverse[r] = 1.0 / diag[r];
    m_info = finite ? Eigen::Success : Eigen::NumericalIssue;
    return finite;
}

// x = Pᵀ·L⁻ᵀ·D⁻¹·L⁻¹·P·b on the envelope: forward by rows of L, block after block (P·b read in place), each
// solved value kept for the rows after it and multiplied by 1/D for the back substitution, which goes back
// by the same rows of L, block after block from the last, over contiguous values without indices (the
// sparse solve's terms, each sum taken in the order of the rows from the last), and x written in place. Runs of
// blocks along a chain go by EnvelopeChainForward and EnvelopeChainBackward. Flattened, so that the kernels of
// every block size stay inline as the solve grows.
[[gnu::flatten]] void ReusableLDLT::SolveEnvelope(const double* b, double* x) const
{
    const int* firsts = first_.data();
    const int* starts = envelopeStart_.data();
    const double* factor = envelopeL_.data();
    const double* inverse = envelopeInverseD_.data();
    const int* back = m_Pinv.size() > 0 ? m_Pinv.indices().data() : nullptr;
    double* y = forward_.data();
    double* z = work_.data();
    const int blocks = static_cast<int>(blockStarts_.size()) - 1;
    // The kernels written with the permutation and without it, block after block where no run of blocks goes
    // along a chain.
    const auto solveBlocks = [&](auto permuted) {
        constexpr bool Permuted = decltype(permuted)::value;
        for (int bl = 0; bl < blocks; ++bl) {
            const int k = blockStarts_[static_cast<std::size_t>(bl)];
            ForBlockSize<kEnvelopeBlock>(blockStarts_[static_cast<std::size_t>(bl) + 1] - k, [&](auto g) {
                EnvelopeBlockForward<decltype(g)::value, Permuted>(k, firsts, starts, factor, inverse, b, back, y, z);
            });
        }
        for (int bl = blocks - 1; bl >= 0; --bl) {
            const int k = blockStarts_[static_cast<std::size_t>(bl)];
            ForBlockSize<kEnvelopeBlock>(blockStarts_[static_cast<std::size_t>(bl) + 1] - k, [&](auto g) {
                EnvelopeBlockBackward<decltype(g)::value, Permuted>(k, firsts, starts, factor, back, z, x);
            });
        }
    };
    const auto solve = [&](auto permuted) {
        constexpr bool Permuted = decltype(permuted)::value;
        for (int bl = 0; bl < blocks;) {
            const int k = blockStarts_[static_cast<std::size_t>(bl)];
            const int size = blockStarts_[static_cast<std::size_t>(bl) + 1] - k;
            if (const int run = chainRun_[static_cast<std::size_t>(bl)]) {
                ForBlockSize<kEnvelopeBlock>(size, [&](auto g) {
                    EnvelopeChainForward<decltype(g)::value, Permuted>(k, run, starts, factor, inverse, b, back, y, z);
                });
                bl += run;
                continue;
            }
            ForBlockSize<kEnvelopeBlock>(size, [&](auto g) {
                EnvelopeBlockForward<decltype(g)::value, Permuted>(k, firsts, starts, factor, inverse, b, back, y, z);
            });
            ++bl;
        }
        for (int bl = blocks - 1; bl >= 0;) {
            const int k = blockStarts_[static_cast<std::size_t>(bl)];
            const int size = blockStarts_[static_cast<std::size_t>(bl) + 1] - k;
            if (const int run = chainRunEnd_[static_cast<std::size_t>(bl)]) {
                ForBlockSize<kEnvelopeBlock>(size, [&](auto g) {
                    EnvelopeChainBackward<decltype(g)::value, Permuted>(k, run, starts, factor, back, z, x);
                });
                bl -= run;
                continue;
            }
            ForBlockSize<kEnvelopeBlock>(size, [&](auto g) {
                EnvelopeBlockBackward<decltype(g)::value, Permuted>(k, firsts, starts, factor, back, z, x);
            });
            --bl;
        }
    };
    if (!chainRuns_) {
        if (back)
            solveBlocks(std::true_type{});
        else
            solveBlocks(std::false_type{});
    } else if (back)
        solve(std::true_type{});
    else
        solve(std::false_type{});
}

void ReusableLDLT::CopyValues(const Eigen::SparseMatrix<double>& a)
{
    double* to = ordered_.valuePtr();
    const double* from = a.valuePtr();
    for (std::size_t k = 0; k < source_.size(); ++k)
        to[k] = from[source_[k]];
}

void ReusableLDLT::FactorizeReusing(const Eigen::SparseMatrix<double>& a)
{
    CopyValues(a);
    factorize_preordered<true>(ordered_);
    envelopeFactor_ = false;
    rowFactor_ = false;
    columnsStale_ = true;
}

std::vector<int> ReusableLDLT::OrderedSlots(const Eigen::SparseMatrix<double>& a) const
{
    std::vector<int> slots(static_cast<std::size_t>(a.nonZeros()), -1);
    for (std::size_t k = 0; k < source_.size(); ++k)
        slots[static_cast<std::size_t>(source_[k])] = envelope_ ? envelopeSlots_[k] : static_cast<int>(k);
    return slots;
}

bool ReusableLDLT::FactorizeDroppingDependent(const Eigen::SparseMatrix<double>& a, double dependence,
                                              const std::uint8_t* dropped)
{
    if (envelope_) {
        double* to = envelopeL_.data();
        const double* from = a.valuePtr();
        for (std::size_t k = 0; k < source_.size(); ++k)
            to[envelopeSlots_[k]] = from[source_[k]];
    } else {
        CopyValues(a);
    }
    return FactorizeOrderedDroppingDependent(dependence, dropped);
}

ReusableLDLT::LastPivots ReusableLDLT::Pivots() const
{
    // Neither factorisation writes over the diagonal entries it reads: the envelope's L takes only the places
    // left of the diagonal, and the ordered triangle is read into a row of work.
    if (envelopeFactor_)
        return {envelopeD_.data(), envelopeL_.data(), envelopeDiagonals_.data()};
    return {m_diag.data(), ordered_.valuePtr(), orderedDiagonals_.data()};
}

double ReusableLDLT::SmallestPivotShare() const
{
    const auto size = static_cast<std::size_t>(ordered_.rows());
    const auto [d, values, slots] = Pivots();
    double smallest = std::numeric_limits<double>::infinity();
    for (std::size_t k = 0; k < size; ++k) {
        if (slots[k] < 0)
            return 0;
        if (!std::isinf(d[k]))
            smallest = std::min(smallest, d[k] / values[slots[k]]);
    }
    return smallest;
}

double ReusableLDLT::LargestDroppedPivotShare() const
{
    const auto size = static_cast<std::size_t>(ordered_.rows());
    const auto [d, values, slots] = Pivots();
    double largest = 0;
    for (std::size_t k = 0; k < size; ++k) {
        if (!std::isinf(d[k]))
            continue;
        if (slots[k] < 0)
            return std::numeric_limits<double>::infinity();
        const double share = droppedPivots_[k] / values[slots[k]];
        if (std::isnan(share))
            return std::numeric_limits<double>::infinity();
        largest = std::max(largest, share);
    }
    return largest;
}

bool ReusableLDLT::DroppedAtPositivePivot(int k) const
{
    return std::isinf(Pivots().d[k]) && droppedPivots_[static_cast<std::size_t>(k)] > 0;
}

void ReusableLDLT::DroppedRows(std::vector<std::uint8_t>& out) const
{
    const auto size = static_cast<std::size_t>(ordered_.rows());
    const double* d = Pivots().d;
    out.resize(size);
    for (std::size_t k = 0; k < size; ++k)
        out[k] = std::isinf(d[k]) ? 1 : 0;
}

void ReusableLDLT::DroppedMatrixRows(std::vector<std::uint8_t>& out) const
{
    const auto size = static_cast<std::size_t>(ordered_.rows());
    const double* d = Pivots().d;
    // Row k of the elimination is row back[k] of the matrix (as the solves put x back in place).
    const int* back = m_Pinv.size() > 0 ? m_Pinv.indices().data() : nullptr;
    out.resize(size);
    // The flags through a pointer of their own: a store through the vector would make every pass read its
    // place again (a byte may alias it).
    std::uint8_t* flags = out.data();
    if (back)
        for (std::size_t k = 0; k < size; ++k)
            flags[back[k]] = std::isinf(d[k]) ? 1 : 0;
    else
        for (std::size_t k = 0; k < size; ++k)
            flags[k] = std::isinf(d[k]) ? 1 : 0;
}

namespace {

// The entries of the rows k .. k + G − 1 of L by rows (see ReusableLDLT::FactorizeRowsDroppingDependent), together:
// block column p (row k's column p, or k + p − m within the block) takes its terms (L(r, c) at `value`, c's solved
// values from t + `column`) once for every row that has it, each row's solved values side by side in t
// (t[place·G + g], place: c's among the block's columns). Each row takes its entries in its own order, each entry its
// terms in theirs: row k + g has row k's m columns first, then k .. k + g − 1, whose pivots are judged before any later
// row takes them.
struct RowBlockData {
    const int* columns;
    const int* starts;
    const int* sources;
    const int* places;
    const int* slots;
    const int* diagonalSources;
    const double* a;
    double* values;
    double* lx;
    double* diag;
    double* t;
};

template <int G, typename Term, typename Pivot>
void RowBlockFactor(int k, const RowBlockData& data, const int* termStarts, const Term* terms, Pivot& pivot)
{
    const int* sources = data.sources;
    const double* a = data.a;
    const double* values = data.values;
    double* t = data.t;
    int q[G];
    double d[G], diagonal[G];
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g) {
        q[g] = data.starts[k + g];
        const int source = data.diagonalSources[k + g];
        // As the up-looking factorisation adds A's entries to a cleared row: 0 + a (a −0 becomes +0).
        diagonal[g] = source >= 0 ? 0.0 + a[source] : 0.0;
        d[g] = diagonal[g];
    }
    const int m = data.starts[k + 1] - q[0];
    const auto finish = [&](int p, int g, double sum, double dr) __attribute__((always_inline))
    {
        t[p * G + g] = sum;
        // A dropped column has D = ∞: its entries of L are zero.
        const double l = sum / dr;
        d[g] -= l * sum;
        data.values[data.places[q[g] + p]] = l;
        data.lx[data.slots[q[g] + p]] = l;
    };
    // Row k's columns: the rows side by side (PairedRowSums).
    for (int p = 0; p < m; ++p) {
        double s[G];
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g) {
            const int source = sources[q[g] + p];
            s[g] = source >= 0 ? 0.0 + a[source] : 0.0;
        }
        PairedRowSums<G> sums(s);
        for (const Term *term = terms + termStarts[p], *end = terms + termStarts[p + 1]; term != end; ++term)
            sums.Subtract(t + term->column, values[term->value]);
        sums.Store(s);
        const double dr = data.diag[data.columns[q[0] + p]];
#pragma GCC unroll 6
        for (int g = 0; g < G; ++g)
            finish(p, g, s[g], dr);
    }
#pragma GCC unroll 6
    for (int i = 0; i < G; ++i) {
        pivot(k + i, d[i], diagonal[i]);
        if (i + 1 == G)
            break;
        // Column k + i for the rows after it in the block.
        const int p = m + i;
        double s[G];
#pragma GCC unroll 6
        for (int g = i + 1; g < G; ++g) {
            const int source = sources[q[g] + p];
            s[g] = source >= 0 ? 0.0 + a[source] : 0.0;
        }
        for (const Term *term = terms + termStarts[p], *end = terms + termStarts[p + 1]; term != end; ++term) {
            const double x = values[term->value];
            const double* tc = t + term->column;
#pragma GCC unroll 6
            for (int g = i + 1; g < G; ++g)
                s[g] -= tc[g] * x;
        }
        const double dr = data.diag[k + i];
#pragma GCC unroll 6
        for (int g = i + 1; g < G; ++g)
            finish(p, g, s[g], dr);
    }
}

// The forward substitution of the same rows, y(r) = (P·b)(r) − Σ L(r, c)·y(c) over the columns of row r in
// increasing order (those of row k, then k .. r − 1), each y(c) of row k's columns read once for the G rows.
// There the block's rows lie side by side (see PrepareRowBlocks), taken two by two (each lane the operations
// of its row alone) and an odd last row on its own.
template <int G, bool Permuted>
void RowBlockForward(int k, const int* starts, const int* columns, const double* values, const double* b,
                     const int* back, double* y)
{
    double s[G];
#pragma GCC unroll 6
    for (int g = 0; g < G; ++g)
        s[g] = b[Permuted ? back[k + g] : k + g];
    const int* c = columns + starts[k];
    const int m = starts[k + 1] - starts[k];
    const double* l = values + starts[k];
    PairedRowSums<G> sums(s);
#pragma GCC unroll 2
    for (int p = 0; p < m; ++p, l += G)
        sums.Subtract(l, y[c[p]]);
    sums.Store(s);
    // The block's own columns: row g's entry for column k + i at g·(g − 1)/2 + i.
#pragma GCC unroll 6
    for (int i = 0; i < G; ++i) {
        y[k + i] = s[i];
#pragma GCC unroll 6
        for (int g = i + 1; g < G; ++g)
            s[g] -= l[g * (g - 1) / 2 + i] * s[i];
    }
}

// The back substitution by the full columns of L (Lp, Li, Lx) after the forward one by rows: y(j)·(1/D(j)) less
// L(i, j)·y(i) over the rows i of column j in increasing order, two terms a turn and an odd last one after them
// (a remainder taken first would cost a branch more for every column); each column ends where the next
// starts. y(j) goes to x as well, in its place in the original order (`back`, or none).
template <bool Permuted>
void ColumnsBackward(int size, const int* Lp, const int* Li, const double* Lx, const double* inverse, const int* back,
                     double* y, double* x)
{
    int end = Lp[size];
    for (int j = size - 1; j >= 0; --j) {
        int p = Lp[j];
        const int last = end;
        end = p;
        double sum = y[j] * inverse[j];
        for (; p + 1 < last; p += 2) {
            sum -= Lx[p] * y[Li[p]];
            sum -= Lx[p + 1] * y[Li[p + 1]];
        }
        if (p < last)
            sum -= Lx[p] * y[Li[p]];
        y[j] = sum;
        x[Permuted ? back[j] : j] = sum;
    }
}

}  // namespace

// The up-looking factorisation below by rows of L: row k solves L·y = A(·, k) over its columns r in the
// order of the elimination tree, y(r) = A(r, k) − Σ L(r, c)·y(c) over the columns c of row r that row k
// has (each a descendant of r, so eliminated before it). The up-looking one takes the same terms off y(r),
// column c after column c as it eliminates them: the same products and differences in the same order,
// gathered into one sum instead of scattered over the row. The rows go in blocks (PrepareRowBlocks).
bool ReusableLDLT::FactorizeRowsDroppingDependent(double dependence, const std::uint8_t* dropped)
{
    const int size = static_cast<int>(ordered_.rows());
    double* Lx = m_matrix.valuePtr();
    if (columnsStale_) {
        int* Li = m_matrix.innerIndexPtr();
        for (int k = 0; k < size; ++k)
            for (int q = rowStarts_[static_cast<std::size_t>(k)]; q < rowStarts_[static_cast<std::size_t>(k) + 1]; ++q)
                Li[columnSlots_[static_cast<std::size_t>(q)]] = k;
        for (int i = 0; i < size; ++i)
            m_nonZerosPerCol[i] = m_matrix.outerIndexPtr()[i + 1] - m_matrix.outerIndexPtr()[i];
        columnsStale_ = false;
    }
    m_diag.resize(size);
    dependentRows_ = 0;
    bool finite = true;
    const RowBlockData data{rowColumns_.data(),      rowStarts_.data(),   termSources_.data(),
                            rowSortedPlaces_.data(), columnSlots_.data(), orderedDiagonals_.data(),
                            ordered_.valuePtr(),     rowValues_.data(),   Lx,
                            m_diag.data(),           rowBlockT_.data()};
    double* diag = m_diag.data();
    double* inverse = rowInverseD_.data();
    double* droppedPivots = droppedPivots_.data();
    auto pivot = [&](int k, double d, double diagonal) {
        diag[k] = JudgedPivot(d, diagonal, dependence, dropped, k, finite, dependentRows_, droppedPivots, kept_);
        inverse[k] = 1.0 / diag[k];
    };
    const int* termStarts = rowBlockTermStarts_.data();
    const RowTerm* terms = rowBlockTerms_.data();
    const int blocks = static_cast<int>(rowBlockStarts_.size()) - 1;
    for (int b = 0; b < blocks; ++b) {
        const int k = rowBlockStarts_[static_cast<std::size_t>(b)];
        const int* starts = termStarts + rowBlockColumns_[static_cast<std::size_t>(b)];
        ForBlockSize<kRowBlock>(rowBlockStarts_[static_cast<std::size_t>(b) + 1] - k,
                                [&](auto g) { RowBlockFactor<decltype(g)::value>(k, data, starts, terms, pivot); });
    }
    rowFactor_ = true;
    m_info = finite ? Eigen::Success : Eigen::NumericalIssue;
    m_factorizationIsOk = true;
    return finite;
}

// Eigen's up-looking factorisation (row k of L by a sparse triangular solve along the elimination tree),
// with the dependent pivots dropped instead of stopping at a zero one.
bool ReusableLDLT::FactorizeOrderedDroppingDependent(double dependence, const std::uint8_t* dropped)
{
    envelopeFactor_ = envelope_;
    if (envelope_)
        return FactorizeEnvelopeDroppingDependent(dependence, dropped);
    if (byRows_)
        return FactorizeRowsDroppingDependent(dependence, dropped);
    rowFactor_ = false;
    const int size = static_cast<int>(ordered_.rows());
    const int* Lp = m_matrix.outerIndexPtr();
    int* Li = m_matrix.innerIndexPtr();
    double* Lx = m_matrix.valuePtr();
    m_diag.resize(size);
    dependentRows_ = 0;
    bool finite = true;
    double* row = row_.data();
    double* droppedPivots = droppedPivots_.data();
    for (int k = 0; k < size; ++k) {
        row[k] = 0;
        m_nonZerosPerCol[k] = 0;
        for (Eigen::SparseMatrix<double>::InnerIterator it(ordered_, k); it; ++it) {
            const auto i = static_cast<int>(it.index());
            if (i <= k)
                row[i] += it.value();
        }
        const double diagonal = row[k];
        double d = diagonal;
        row[k] = 0;
        const int* columns = rowColumns_.data();
        for (int at = rowStarts_[static_cast<std::size_t>(k)]; at < rowStarts_[static_cast<std::size_t>(k) + 1]; ++at) {
            const int i = columns[at];
            const double yi = row[i];
            row[i] = 0;
            // A dropped column has D = ∞: its entries of L are zero.
            const double lki = yi / m_diag[i];
            const int end = Lp[i] + m_nonZerosPerCol[i];
            int p = Lp[i];
            for (; p < end; ++p)
                row[Li[p]] -= Lx[p] * yi;
            d -= lki * yi;
            Li[p] = k;
            Lx[p] = lki;
            ++m_nonZerosPerCol[i];
        }
        m_diag[k] = JudgedPivot(d, diagonal, dependence, dropped, k, finite, dependentRows_, droppedPivots, kept_);
    }
    m_info = finite ? Eigen::Success : Eigen::NumericalIssue;
    m_factorizationIsOk = true;
    return finite;
}

void ReusableLDLT::SolveInto(const double* b, double* x) const
{
    if (envelopeFactor_) {
        SolveEnvelope(b, x);
        return;
    }
    if (rowFactor_) {
        SolveRows(b, x);
        return;
    }
    const auto size = static_cast<int>(ordered_.cols());
    // x = P·b, then L, D and Lᵀ in turn, then Pᵀ back into place.
    double* y = work_.data();
    if (m_P.size() > 0)
        for (int i = 0; i < size; ++i)
            y[m_P.indices()[i]] = b[i];
    else
        std::copy_n(b, size, y);
    SolveColumns(y);
    if (m_Pinv.size() > 0)
        for (int i = 0; i < size; ++i)
            x[m_Pinv.indices()[i]] = y[i];
    else
        std::copy_n(y, size, x);
}

// By the rows of the factorisation by rows: y(r) takes the terms of its row in increasing order of their
// columns, as it takes them column after column in SolveColumns. The rows of a block of the factorisation have
// row k's columns first, in the same increasing order: each y(c) there is read once for them all. P·b is read
// in place, and x written in place by the back substitution.
void ReusableLDLT::SolveRows(const double* b, double* x) const
{
    const auto size = static_cast<int>(m_matrix.cols());
    const int* back = m_Pinv.size() > 0 ? m_Pinv.indices().data() : nullptr;
    double* y = work_.data();
    const int* columns = rowSortedColumns_.data();
    const int* starts = rowStarts_.data();
    const double* values = rowValues_.data();
    const int blocks = static_cast<int>(rowBlockStarts_.size()) - 1;
    // The factorisation by rows keeps 1/D (the same quotient as SolveColumns takes).
    const int* Lp = m_matrix.outerIndexPtr();
    const int* Li = m_matrix.innerIndexPtr();
    const double* Lx = m_matrix.valuePtr();
    // The kernels written with the permutation and without it.
    const auto solve = [&](auto permuted) {
        constexpr bool Permuted = decltype(permuted)::value;
        for (int bl = 0; bl < blocks; ++bl) {
            const int k = rowBlockStarts_[static_cast<std::size_t>(bl)];
            ForBlockSize<kRowBlock>(rowBlockStarts_[static_cast<std::size_t>(bl) + 1] - k, [&](auto g) {
                RowBlockForward<decltype(g)::value, Permuted>(k, starts, columns, values, b, back, y);
            });
        }
        ColumnsBackward<Permuted>(size, Lp, Li, Lx, rowInverseD_.data(), back, y, x);
    };
    if (back)
        solve(std::true_type{});
    else
        solve(std::false_type{});
}

void ReusableLDLT::SolveColumns(double* y) const
{
    const auto size = static_cast<int>(m_matrix.cols());
    const int* Lp = m_matrix.outerIndexPtr();
    const int* Li = m_matrix.innerIndexPtr();
    const double* Lx = m_matrix.valuePtr();
    for (int j = 0; j < size; ++j) {
        const double yj = y[j];
        const int end = Lp[j] + m_nonZerosPerCol[j];
#pragma GCC unroll 4
        for (int p = Lp[j]; p < end; ++p)
            y[Li[p]] -= Lx[p] * yj;
    }
    // y(j)·(1/D(j)) as each column's back substitution starts (the same product as a pass of its own before
    // it: y(j) is not read before). Two terms a turn and an odd last one after them (the terms in their
    // order): a remainder taken first would cost a branch more for every column.
    for (int j = size - 1; j >= 0; --j) {
        double sum = y[j] * (1.0 / m_diag[j]);
        const int end = Lp[j] + m_nonZerosPerCol[j];
        int p = Lp[j];
        for (; p + 1 < end; p += 2) {
            sum -= Lx[p] * y[Li[p]];
            sum -= Lx[p + 1] * y[Li[p + 1]];
        }
        if (p < end)
            sum -= Lx[p] * y[Li[p]];
        y[j] = sum;
    }
}

void GMGSolver_Eigen::Analyse()
{
    spreadAtomsFound_ = false;
    judgementMade_ = false;
    dropped_.clear();
    const int n = EquationCount();
    dense_ = n <= kDenseLimit;
    ldlt_.KeepRows(nullptr);
    keepsRows_ = false;
    kept_.assign(static_cast<std::size_t>(n), 0);
    eliminationPlace_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        eliminationPlace_[static_cast<std::size_t>(i)] = i;
    hasBridges_ = false;
    for (int o = 0; o < ObjectCount(); ++o)
        hasBridges_ |= SelectedCount(o) > 0 && BridgeObjects()[static_cast<std::size_t>(o)] != 0;
    rowObjects_.clear();
    candidates_.assign(static_cast<std::size_t>(ObjectCount()), 0);
    candidateList_.clear();
    slots_.clear();
    diagonalSlots_.assign(static_cast<std::size_t>(n), 0);
    auto makeDense = [&] {
        denseMatrix_.setZero(n, n);
        denseFactor_.setZero(n, n);
        denseWork_.setZero(n);
        matrix_ = Eigen::SparseMatrix<double>();
        denseSlots_.clear();
        ForEachEntry([&](int r, int c, double) { denseSlots_.push_back(std::max(r, c) * n + std::min(r, c)); });
        std::vector<std::uint8_t> taken(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
        for (const int slot : denseSlots_)
            taken[static_cast<std::size_t>(slot)] = 1;
        denseZeros_.clear();
        for (int r = 0; r < n; ++r)
            for (int c = 0; c <= r; ++c)
                if (!taken[static_cast<std::size_t>(r * n + c)])
                    denseZeros_.push_back(r * n + c);
    };
    if (dense_) {
        makeDense();
        return;
    }
    std::vector<Eigen::Triplet<double>> pattern;
    ForEachEntry([&](int r, int c, double) {
        pattern.emplace_back(r, c, 0.0);
        if (r != c)
            pattern.emplace_back(c, r, 0.0);
    });
    matrix_ = Eigen::SparseMatrix<double>(n, n);
    matrix_.setFromTriplets(pattern.begin(), pattern.end());
    matrix_.makeCompressed();
    auto slot = [&](int r, int c) {
        const int* rows = matrix_.innerIndexPtr();
        const int* found =
            std::lower_bound(rows + matrix_.outerIndexPtr()[c], rows + matrix_.outerIndexPtr()[c + 1], r);
        return static_cast<int>(found - rows);
    };
    ForEachEntry([&](int r, int c, double) {
        slots_.emplace_back(slot(c, r), r == c ? -1 : slot(r, c));
        if (r == c)
            diagonalSlots_[static_cast<std::size_t>(r)] = slots_.back().first;
    });
    ldlt_.analyzePattern(matrix_);
    const std::int64_t triangle = static_cast<std::int64_t>(n) * (n - 1) / 2;
    if (n <= kDenseFillLimit && ldlt_.FactorNonZeros() >= triangle) {
        dense_ = true;
        slots_.clear();
        makeDense();
        return;
    }
    ldlt_.PrepareReuse(matrix_);
    const std::vector<int> ordered = ldlt_.OrderedSlots(matrix_);
    orderedSlots_.clear();
    lowerSlots_.clear();
    for (const auto& [lower, upper] : slots_) {
        orderedSlots_.push_back(ordered[static_cast<std::size_t>(lower)]);
        lowerSlots_.push_back(lower);
    }
    // Row i of the matrix is row P(i) of the elimination.
    if (ldlt_.permutationP().size() > 0)
        for (int i = 0; i < n; ++i)
            eliminationPlace_[static_cast<std::size_t>(i)] = ldlt_.permutationP().indices()[i];
}

bool GMGSolver_Eigen::DroppedBridgeRows()
{
    if (!hasBridges_ || DependentRows() == 0)
        return false;
    const int n = EquationCount();
    if (rowObjects_.empty()) {
        rowObjects_.assign(static_cast<std::size_t>(n), -1);
        for (int o = 0; o < ObjectCount(); ++o)
            if (BridgeObjects()[static_cast<std::size_t>(o)])
                for (int c = 0; c < SelectedCount(o); ++c)
                    rowObjects_[static_cast<std::size_t>(
                        eliminationPlace_[static_cast<std::size_t>(FirstEquation(o) + c)])] = o;
    }
    const double* f = denseFactor_.data();
    bool added = false;
    for (int k = 0; k < n; ++k) {
        const int o = rowObjects_[static_cast<std::size_t>(k)];
        if (o < 0 || candidates_[static_cast<std::size_t>(o)])
            continue;
        if (dense_ ? std::isinf(f[static_cast<std::ptrdiff_t>(k) * n + k]) : ldlt_.DroppedAtPositivePivot(k)) {
            candidates_[static_cast<std::size_t>(o)] = 1;
            candidateList_.push_back(o);
            added = true;
        }
    }
    return added;
}

bool GMGSolver_Eigen::RefactoriseKeepingBridgeRows(double tolerance, const std::uint8_t* marked)
{
    if (!DroppedBridgeRows())
        return true;
    MarkKeptRows(Packed().data(), nullptr, tolerance);
    if (!keepsRows_)
        return true;
    CopyPackedToOrdered();
    return ldlt_.FactorizeOrderedDroppingDependent(tolerance, marked);
}

void GMGSolver_Eigen::MarkKeptRows(const double* values, const int* slots, double share)
{
    keepsRows_ = false;
    if (!candidateList_.empty()) {
        const auto value = [&](std::int64_t k) { return values[slots ? slots[k] : k]; };
        for (const int o : candidateList_) {
            const int e = SelectedCount(o);
            const int first = FirstEquation(o);
            const auto size = static_cast<std::size_t>(e);
            if (ownBlock_.size() < size * size)
                ownBlock_.resize(size * size);
            // The block's lower triangle, row-major: G(c, q) of the object's rows c ≥ q.
            double* a = ownBlock_.data();
            std::int64_t place = OwnEntriesStart(o);
            for (int c = 0; c < e; ++c)
                a[c * e + c] = value(first + c);
            for (int c = 0; c < e; ++c)
                for (int q = c + 1; q < e; ++q)
                    a[q * e + c] = value(place++);
            // LDLᵀ without pivoting, L below the diagonal, D on it.
            bool independent = true;
            for (int j = 0; j < e && independent; ++j) {
                const double diagonal = a[j * e + j];
                double d = diagonal;
                for (int k = 0; k < j; ++k)
                    d -= a[j * e + k] * a[j * e + k] * a[k * e + k];
                if (!(d > share * diagonal) || !std::isfinite(d)) {
                    independent = false;
                    break;
                }
                a[j * e + j] = d;
                for (int i = j + 1; i < e; ++i) {
                    double sum = a[i * e + j];
                    for (int k = 0; k < j; ++k)
                        sum -= a[i * e + k] * a[j * e + k] * a[k * e + k];
                    a[i * e + j] = sum / d;
                }
            }
            for (int c = 0; c < e; ++c)
                kept_[static_cast<std::size_t>(eliminationPlace_[static_cast<std::size_t>(first + c)])] =
                    independent ? 1 : 0;
            keepsRows_ |= independent;
        }
    }
    ldlt_.KeepRows(Kept());
}

double& GMGSolver_Eigen::Diagonal(int i)
{
    return dense_ ? denseMatrix_(i, i) : matrix_.valuePtr()[diagonalSlots_[static_cast<std::size_t>(i)]];
}

// LDLᵀ without pivoting of the lower triangle of the working matrix, row by row so that every inner
// product runs over contiguous values: v = L(j, 0..j-1)·D, d_j = a_jj − L(j, ·)·v, then
// L(i, j) = (a_ij − L(i, ·)·v) / d_j below. As in the sparse factorisation, a pivot that is not above
// `dependence` times its diagonal entry marks a row that depends on the rows before it: its column of L
// is zero and its D infinite, so the solve gives it no multiplier. False when a pivot is not a number.
bool GMGSolver_Eigen::FactoriseDense(double dependence)
{
    MarkKeptRows(denseMatrix_.data(), denseSlots_.data(), dependence);
    const auto factor = [&] {
        return DenseFactor(denseMatrix_.data(), denseFactor_.data(), denseWork_.data(), denseMatrix_.rows(), dependence,
                           denseDependentRows_, Dropped(), false, Kept());
    };
    const bool ok = factor();
    if (!ok || !DroppedBridgeRows())
        return ok;
    MarkKeptRows(denseMatrix_.data(), denseSlots_.data(), dependence);
    return !keepsRows_ || factor();
}

void GMGSolver_Eigen::CopyPackedToDense()
{
    double* a = denseMatrix_.data();
    const DoubleArray& packed = Packed();
    const int* slots = denseSlots_.data();
    const std::int64_t count = packed.count();
    for (std::int64_t k = 0; k < count; ++k)
        a[slots[k]] = packed[k];
}

void GMGSolver_Eigen::CopyPackedToOrdered()
{
    const DoubleArray& packed = Packed();
    double* ordered = ldlt_.OrderedValues();
    const std::int64_t count = packed.count();
    for (std::int64_t k = 0; k < count; ++k)
        ordered[orderedSlots_[static_cast<std::size_t>(k)]] = packed[k];
}

bool GMGSolver_Eigen::FactoriseOnce(double dependence)
{
    // A row of G without a diagonal is a constraint without a Jacobian: no solve can mend that.
    if (dense_) {
        const auto n = static_cast<std::ptrdiff_t>(EquationCount());
        const double* a = denseMatrix_.data();
        for (std::ptrdiff_t i = 0; i < n; ++i)
            if (!(std::fabs(a[i * n + i]) >= 1e-16))
                return false;
        return FactoriseDense(dependence);
    }
    for (int i = 0; i < EquationCount(); ++i)
        if (!(std::fabs(Diagonal(i)) >= 1e-16))
            return false;
    MarkKeptRows(matrix_.valuePtr(), lowerSlots_.data(), dependence);
    const bool ok = ldlt_.FactorizeDroppingDependent(matrix_, dependence, Dropped());
    if (!ok || !DroppedBridgeRows())
        return ok;
    MarkKeptRows(matrix_.valuePtr(), lowerSlots_.data(), dependence);
    return !keepsRows_ || ldlt_.FactorizeDroppingDependent(matrix_, dependence, Dropped());
}

bool GMGSolver_Eigen::Factorise(double tolerance, int retries)
{
    judgementSkipped_ = false;
    droppedEquationsFound_ = false;
    // The judgement made before G was taken straight in (AssemblyTarget) holds for that G, and for G from
    // the packed array after its factorisation failed. A held judgement holds for every G.
    judgementTaken_ = HoldsJudgement();
    const bool judged = judgedAhead_ || judgementTaken_;
    judgedAhead_ = false;
    if (geometricObjects_)
        judgementMade_ = true;
    if (geometricObjects_ && !judged) {
        // A failed attempt costs one factorisation of G: after one, the next few factorisations are judged
        // straight away, more of them after every further failure (the rows of a mechanism that G drops,
        // or whose pivots fall short of the bound, mostly stay so).
        if (!alwaysJudge_ && judgementWait_ == 0) {
            if (FactoriseJudgedIndependent(tolerance)) {
                judgementSkipped_ = true;
                judgementPause_ = 0;
                return true;
            }
            judgementPause_ = std::min(2 * judgementPause_ + 1, kLongestJudgementPause);
            judgementWait_ = judgementPause_;
            FindGeometricDependence();
        } else {
            JudgeStraightAway();
        }
    }
    if (dense_ && AssembledDirectly()) {
        // G's lower triangle is in the factor already: factorised in place, as FactoriseOnce does it from
        // the working matrix; when that fails, the entries come again through the packed array and the way
        // below goes on to lift the diagonal.
        const auto n = static_cast<std::ptrdiff_t>(EquationCount());
        // Where it drops a row of a bridge that was no candidate, the entries come again through the packed
        // array, where the bridges' own rows are judged (the factor has taken the place of G).
        double* f = denseFactor_.data();
        MarkKeptRows(f, denseSlots_.data(), tolerance);
        return DenseFactor(f, f, denseWork_.data(), n, tolerance, denseDependentRows_, Dropped(), true, Kept()) &&
               !DroppedBridgeRows();
    }
    if (dense_) {
        CopyPackedToDense();
    } else if (AssembledDirectly()) {
        // The entries are in the ordered triangle already (the diagonal ones first in the packed order):
        // the first factorisation as below; when it fails, the entries come again through the packed
        // array, and the way below goes on to lift the diagonal.
        // Every diagonal entry tested, without a branch for each (they are nearly always there).
        // So where it drops a row of a bridge that was no candidate (the envelope's factor takes the place of G).
        const double* ordered = ldlt_.OrderedValues();
        const int* slots = orderedSlots_.data();
        MarkKeptRows(ordered, slots, tolerance);
        if (DiagonalsReach(ordered, slots, EquationCount()) &&
            ldlt_.FactorizeOrderedDroppingDependent(tolerance, Dropped()) && !DroppedBridgeRows())
            return true;
        judgedAhead_ = geometricObjects_ != nullptr;
        return false;
    } else {
        // The packed entries go straight to the factorisation's ordered triangle; G itself is filled only
        // when that first factorisation fails and the diagonal is to be lifted.
        const DoubleArray& packed = Packed();
        CopyPackedToOrdered();
        MarkKeptRows(packed.data(), nullptr, tolerance);
        bool diagonals = true;
        for (int i = 0; i < EquationCount(); ++i)
            diagonals &= std::fabs(packed[i]) >= 1e-16;
        if (diagonals && ldlt_.FactorizeOrderedDroppingDependent(tolerance, Dropped()) &&
            RefactoriseKeepingBridgeRows(tolerance, Dropped()))
            return true;
        double* values = matrix_.valuePtr();
        std::size_t k = 0;
        ForEachEntry([&](int, int, double v) {
            const auto [lower, upper] = slots_[k++];
            values[lower] = v;
            if (upper >= 0)
                values[upper] = v;
        });
    }
    // G as it is, its dependent rows dropped: the tolerance is the relative size below which a pivot
    // counts as zero. Adding it to the diagonal instead would move every multiplier by the ratio of the
    // addition to G's smallest eigenvalue, which a light body turns into a steady constraint drift.
    if (dense_ && FactoriseOnce(tolerance))
        return true;
    const auto& flags = RegularisationFlags();
    double t = tolerance;
    for (int attempt = 0; attempt < retries; ++attempt, t *= 10) {
        for (int i = 0; i < EquationCount(); ++i)
            if (flags[static_cast<std::size_t>(i)])
                Diagonal(i) *= 1 + t;
        if (FactoriseOnce(tolerance))
            return true;
    }
    return false;
}

void GMGSolver_Eigen::JudgeStraightAway()
{
    if (judgementWait_ > 0)
        --judgementWait_;
    FindGeometricDependence();
}

double* GMGSolver_Eigen::AssemblyTarget(const std::vector<VDCBase*>& objects, const int*& slots)
{
    judgedAhead_ = false;
    if (geometricObjects_ && !HoldsJudgement()) {
        // Judged straight away: J·W·Jᵀ and G in one pass, J·W·Jᵀ factorised for the judgement (with the
        // same account of the factorisations still to be judged as Factorise keeps).
        if (&objects == geometricObjects_ && (alwaysJudge_ || judgementWait_ != 0)) {
            if (judgementWait_ > 0)
                --judgementWait_;
            if (dense_)
                AssembleWithUnitWeightIntoPacked(objects, denseMatrix_.data(), denseSlots_.data());
            else
                AssembleWithUnitWeight(objects, ldlt_.SpareValues(), ldlt_.OrderedValues(), orderedSlots_.data());
            FindAssembledGeometricDependence();
            judgedAhead_ = true;
            slots = nullptr;
            if (dense_)
                return nullptr;
            ldlt_.TakeSpareValues();
            return ldlt_.OrderedValues();
        }
        // G goes to the packed array where the factorisation may first be tried without the judgement,
        // which reads it there. A sparse G judged straight away goes into the ordered triangle once the
        // judgement is made there (the same judgement as Factorise makes, with the same account of the
        // factorisations still to be judged).
        if (dense_ || (!alwaysJudge_ && judgementWait_ == 0)) {
            slots = nullptr;
            return nullptr;
        }
        JudgeStraightAway();
        judgedAhead_ = true;
        slots = orderedSlots_.data();
        return ldlt_.OrderedValues();
    }
    if (dense_) {
        // Straight into the lower triangle of the factor, whose places that G leaves zero may hold a
        // filled-in value of the last L.
        double* f = denseFactor_.data();
        for (const int slot : denseZeros_)
            f[slot] = 0.0;
        slots = denseSlots_.data();
        return f;
    }
    slots = orderedSlots_.data();
    return ldlt_.OrderedValues();
}

bool GMGSolver_Eigen::SolveFactorised(const DoubleArray& rhs, DoubleArray& out)
{
    const int n = EquationCount();
    // Out mostly has its size already (the solves of a step reuse it).
    if (out.count() != n)
        out.resizeUninit(n);
    if (dense_) {
        // L·D·Lᵀ·x = b by rows of L, straight into out: forward (b[i] is read before x[i] is written, so out
        // may be rhs), through D (an infinite pivot gives 0), then back with each solved value taken off
        // the rows above it.
        DenseSolve(denseFactor_.data(), rhs.data(), out.data(), n);
        return true;
    }
    // SolveInto reads all of b before it writes x, so out may be rhs.
    ldlt_.SolveInto(rhs.data(), out.data());
    return true;
}

const std::uint8_t* GMGSolver_Eigen::DroppedEquations() const
{
    if (DependentRows() == 0)
        return nullptr;
    if (!droppedEquationsFound_) {
        if (dense_) {
            // The dense factor is in equation order, a dropped row's D infinite on its diagonal.
            const auto n = static_cast<std::size_t>(EquationCount());
            const double* f = denseFactor_.data();
            droppedEquations_.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                droppedEquations_[i] = std::isinf(f[i * n + i]) ? 1 : 0;
        } else {
            ldlt_.DroppedMatrixRows(droppedEquations_);
        }
        droppedEquationsFound_ = true;
    }
    return droppedEquations_.data();
}

void GMGSolver_Eigen::JudgeGeometricDependence(const std::vector<VDCBase*>* objects, double share)
{
    geometricObjects_ = objects;
    geometricShare_ = share;
    spreadAtomsFound_ = false;
    judgementMade_ = false;
    dropped_.clear();
    judgementPause_ = judgementWait_ = 0;
    ClearFactorised();
}

// J·W·Jᵀ factorised as G is, in the same order of elimination: the rows it drops are dropped from G's
// factorisations until the next assembly.
void GMGSolver_Eigen::FindGeometricDependence()
{
    if (dense_)
        AssembleUnitWeight(*geometricObjects_, denseMatrix_.data(), denseSlots_.data());
    else
        AssembleUnitWeight(*geometricObjects_, ldlt_.OrderedValues(), orderedSlots_.data());
    FindAssembledGeometricDependence();
}

void GMGSolver_Eigen::FindAssembledGeometricDependence()
{
    // The rows are flagged only where some are dropped: none dropped leaves dropped_ empty.
    if (dense_) {
        const int n = EquationCount();
        int dependent = 0;
        MarkKeptRows(denseMatrix_.data(), denseSlots_.data(), geometricShare_);
        const auto factor = [&] {
            return DenseFactor(denseMatrix_.data(), denseFactor_.data(), denseWork_.data(), n, geometricShare_,
                               dependent, nullptr, false, Kept());
        };
        bool ok = factor();
        // DependentRows reads denseDependentRows_: the judgement's count for DroppedBridgeRows.
        const int held = std::exchange(denseDependentRows_, dependent);
        if (ok && DroppedBridgeRows()) {
            MarkKeptRows(denseMatrix_.data(), denseSlots_.data(), geometricShare_);
            if (keepsRows_)
                ok = factor();
        }
        denseDependentRows_ = held;
        if (!ok || dependent == 0) {
            dropped_.clear();
            return;
        }
        dropped_.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j)
            dropped_[static_cast<std::size_t>(j)] = std::isinf(denseFactor_(j, j)) ? 1 : 0;
    } else {
        // Where it drops a row of a bridge that was no candidate, J·W·Jᵀ is formed again (the envelope's factor
        // takes its place), the candidates' own rows judged there and J·W·Jᵀ factorised again.
        MarkKeptRows(ldlt_.OrderedValues(), orderedSlots_.data(), geometricShare_);
        bool ok = ldlt_.FactorizeOrderedDroppingDependent(geometricShare_);
        if (ok && DroppedBridgeRows()) {
            AssembleUnitWeight(*geometricObjects_, ldlt_.OrderedValues(), orderedSlots_.data());
            MarkKeptRows(ldlt_.OrderedValues(), orderedSlots_.data(), geometricShare_);
            if (keepsRows_) {
                AssembleUnitWeight(*geometricObjects_, ldlt_.OrderedValues(), orderedSlots_.data());
                ok = ldlt_.FactorizeOrderedDroppingDependent(geometricShare_);
            }
        }
        if (ok && ldlt_.DependentRows() > 0)
            ldlt_.DroppedRows(dropped_);
        else
            dropped_.clear();
    }
}

double GMGSolver_Eigen::InverseMassSpread() const
{
    // The atoms are found once per structure: which atoms the rows act on, and whether each is a rigid atom
    // without modes, changes only with the structure (Analyse); their mass and inertia are read at every call.
    if (!spreadAtomsFound_) {
        spreadAtoms_.clear();
        spreadBounded_ = true;
        const std::vector<VDCBase*>& objects = *geometricObjects_;
        const auto count = std::min(objects.size(), static_cast<std::size_t>(ObjectCount()));
        for (std::size_t o = 0; o < count && spreadBounded_; ++o) {
            if (SelectedCount(static_cast<int>(o)) == 0)
                continue;
            for (const std::int32_t b : objects[o]->AtomBlocks()) {
                const VDCBodyBlock& block = objects[o]->Block(b);
                const Atom* atom = block.part ? block.part->atom : nullptr;
                if (!atom || atom->ground)
                    continue;
                const auto* rigid = dynamic_cast<const AtomRigid*>(atom);
                if (block.modeCount > 0 || atom->kind != Atom::Rigid || !rigid) {
                    spreadBounded_ = false;
                    break;
                }
                spreadAtoms_.push_back(rigid);
            }
        }
        // Each atom once: the least and the most value do not depend on the order or on repeats.
        std::sort(spreadAtoms_.begin(), spreadAtoms_.end());
        spreadAtoms_.erase(std::unique(spreadAtoms_.begin(), spreadAtoms_.end()), spreadAtoms_.end());
        spreadAtomsFound_ = true;
    }
    if (!spreadBounded_)
        return 0;
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    for (const AtomRigid* atom : spreadAtoms_) {
        // G takes a rigid atom's rows through its inertia (VDCBase::ComputeAtomJacobian); the diagonal
        // form's inverse is 1/m and the 1/I_i, and a constant mass keeps it as G took it.
        if (!atom->constantMass || atom->inertia.kind() != SpatialInertia::Diagonal)
            return 0;
        const Vector3& moments = atom->inertia.inverseMoments();
        for (const double v : {atom->inertia.inverseMass(), moments.x, moments.y, moments.z}) {
            if (!(v > 0) || !std::isfinite(v))
                return 0;
            least = std::min(least, v);
            most = std::max(most, v);
        }
    }
    return most > 0 ? least / most : 0;
}

// The first factorisation of Factorise with the rows of the last judgement marked (none where it dropped none),
// in the same storage and with the same operations; the judged way that follows when this one does not hold puts
// G in again. Where it holds, dropped_ flags the rows it dropped: those the judgement would drop, so that G
// factorised with them marked is this factorisation.
bool GMGSolver_Eigen::FactoriseJudgedIndependent(double tolerance)
{
    if (AssembledDirectly())
        return false;
    // Every relative pivot is at most 1: below that spread no pivot can meet the bound.
    const double spread = InverseMassSpread();
    if (!(spread >= kJudgementMargin * geometricShare_))
        return false;
    // The dense factorisation is taken without marked rows only.
    if (dense_ && !dropped_.empty())
        return false;
    const DoubleArray& packed = Packed();
    const int n = EquationCount();
    for (int i = 0; i < n; ++i)
        if (!(std::fabs(packed[i]) >= 1e-16))
            return false;
    if (dense_) {
        CopyPackedToDense();
        if (!FactoriseDense(tolerance))
            return false;
        double smallest = std::numeric_limits<double>::infinity();
        for (int j = 0; j < n; ++j)
            smallest = std::min(smallest, denseFactor_(j, j) / denseMatrix_(j, j));
        if (denseDependentRows_ > 0 || !(smallest * spread >= kJudgementMargin * geometricShare_))
            return false;
        dropped_.clear();
        return true;
    }
    CopyPackedToOrdered();
    MarkKeptRows(packed.data(), nullptr, tolerance);
    // Rows of a judgement made before the structure changed are not marked (any rows marked give a factorisation
    // that is tested below as it stands).
    const std::uint8_t* marked = dropped_.size() == static_cast<std::size_t>(n) ? Dropped() : nullptr;
    if (!ldlt_.FactorizeOrderedDroppingDependent(tolerance, marked) || !RefactoriseKeepingBridgeRows(tolerance, marked))
        return false;
    // The rows kept, by the bound on their relative pivots in J·W·Jᵀ from below; those dropped (marked, or by
    // their pivots in G), by the bound from above (see JudgeGeometricDependence).
    if (!(ldlt_.SmallestPivotShare() * spread >= kJudgementMargin * geometricShare_))
        return false;
    if (ldlt_.DependentRows() == 0) {
        dropped_.clear();
        return true;
    }
    if (!(kJudgementMargin * ldlt_.LargestDroppedPivotShare() <= geometricShare_ * spread))
        return false;
    ldlt_.DroppedRows(dropped_);
    return true;
}
