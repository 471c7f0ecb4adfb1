// The dense block kernels of BlockSparseMatrix's factorisation and solve. Each kernel is a template on one block
// size: N > 0 fixes it (the loops unrolled, a row or a vector kept in registers), N = 0 is the generic loop over the
// size given at run time. Both do the same products and sums in the same order, so they give the same bits; the
// fixed sizes only save the loop and index work. WithBlockSize picks the instance once per block (or row).
#pragma once

#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace blocksparse {

// to[k] += x·from[k] for k < n, two values at a time: each the same product and sum as one at a time.
inline void AddScaledValues(double* to, const double* from, int n, double x)
{
    int k = 0;
#if defined(__SSE2__)
    const __m128d scale = _mm_set1_pd(x);
    for (; k + 2 <= n; k += 2)
        _mm_storeu_pd(to + k, _mm_add_pd(_mm_loadu_pd(to + k), _mm_mul_pd(scale, _mm_loadu_pd(from + k))));
#endif
    for (; k < n; ++k)
        to[k] += x * from[k];
}

// Calls f with std::integral_constant<int, n> for the sizes that have their own instance, with 0 otherwise.
template <class F>
inline void WithBlockSize(int n, F&& f)
{
    switch (n) {
    case 1: f(std::integral_constant<int, 1>{}); return;
    case 2: f(std::integral_constant<int, 2>{}); return;
    case 3: f(std::integral_constant<int, 3>{}); return;
    case 4: f(std::integral_constant<int, 4>{}); return;
    case 5: f(std::integral_constant<int, 5>{}); return;
    case 6: f(std::integral_constant<int, 6>{}); return;
    case 12: f(std::integral_constant<int, 12>{}); return;
    default: f(std::integral_constant<int, 0>{}); return;
    }
}

// x[r] -= Σ_c a[r·nc + c] y[c] for the rows r < N (or nr), the sum taken by rising c, x held in registers across a
// whole run of blocks: Begin loads it, Subtract takes one block, End stores it.
template <int N>
struct RowVector {
    static constexpr int capacity = N > 0 ? N : 1;
    double v[capacity];
    double* x;
    int n;

    RowVector(double* to, int size) : x(to), n(N > 0 ? N : size)
    {
        if constexpr (N > 0) {
#pragma GCC unroll 12
            for (int r = 0; r < N; ++r)
                v[r] = x[r];
        }
    }
    void Subtract(const double* a, const double* y, int nc)
    {
        if constexpr (N > 0) {
            // By column: each row's sum still runs by rising c, and the rows are independent of each other.
            for (int c = 0; c < nc; ++c, ++a) {
                const double yc = y[c];
#pragma GCC unroll 12
                for (int r = 0; r < N; ++r)
                    v[r] -= a[r * nc] * yc;
            }
        } else {
            for (int r = 0; r < n; ++r)
                for (int c = 0; c < nc; ++c)
                    x[r] -= a[r * nc + c] * y[c];
        }
    }
    // x ← L⁻¹ x with the unit lower triangle of the n×n block d.
    void ForwardUnitLower(const double* d)
    {
        if constexpr (N > 0) {
#pragma GCC unroll 12
            for (int r = 1; r < N; ++r)
#pragma GCC unroll 12
                for (int p = 0; p < r; ++p)
                    v[r] -= d[r * N + p] * v[p];
        } else {
            for (int r = 1; r < n; ++r)
                for (int p = 0; p < r; ++p)
                    x[r] -= d[r * n + p] * x[p];
        }
    }
    // x ← U⁻¹ x with the upper triangle (diagonal included) of the n×n block d.
    void BackwardUpper(const double* d)
    {
        if constexpr (N > 0) {
#pragma GCC unroll 12
            for (int r = N - 1; r >= 0; --r) {
#pragma GCC unroll 12
                for (int p = r + 1; p < N; ++p)
                    v[r] -= d[r * N + p] * v[p];
                v[r] /= d[r * N + r];
            }
        } else {
            for (int r = n - 1; r >= 0; --r) {
                for (int p = r + 1; p < n; ++p)
                    x[r] -= d[r * n + p] * x[p];
                x[r] /= d[r * n + r];
            }
        }
    }
    void End()
    {
        if constexpr (N > 0) {
#pragma GCC unroll 12
            for (int r = 0; r < N; ++r)
                x[r] = v[r];
        }
    }
};

// a ← a U⁻¹ for the nr×N block a and the N×N upper triangle u: L_jk = A_jk U_kk⁻¹ row by row.
template <int N>
inline void RightUpperSolve(double* a, const double* u, int nr, int size)
{
    if constexpr (N > 0) {
        for (int r = 0; r < nr; ++r, a += N) {
            double row[N];
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c)
                row[c] = a[c];
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c) {
                row[c] /= u[c * N + c];
#pragma GCC unroll 12
                for (int c2 = c + 1; c2 < N; ++c2)
                    row[c2] -= row[c] * u[c * N + c2];
            }
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c)
                a[c] = row[c];
        }
    } else {
        const int nk = size;
        for (int r = 0; r < nr; ++r) {
            double* row = a + r * nk;
            for (int c = 0; c < nk; ++c) {
                row[c] /= u[c * nk + c];
                for (int c2 = c + 1; c2 < nk; ++c2)
                    row[c2] -= row[c] * u[c * nk + c2];
            }
        }
    }
}

// t -= l·u for t nr×N, l nr×nk and u nk×N, the terms of each element by rising p and those with l's element 0
// left out.
template <int N>
inline void SubtractBlockProduct(double* t, const double* l, const double* u, int nr, int nk, int size)
{
    if constexpr (N > 0) {
        for (int r = 0; r < nr; ++r, t += N, l += nk) {
            double row[N];
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c)
                row[c] = t[c];
            const double* up = u;
            for (int p = 0; p < nk; ++p, up += N) {
                const double f = l[p];
                if (f == 0)
                    continue;
#pragma GCC unroll 12
                for (int c = 0; c < N; ++c)
                    row[c] -= f * up[c];
            }
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c)
                t[c] = row[c];
        }
    } else {
        const int nm = size;
        for (int r = 0; r < nr; ++r)
            for (int p = 0; p < nk; ++p) {
                const double f = l[r * nk + p];
                if (f == 0)
                    continue;
                for (int c = 0; c < nm; ++c)
                    t[r * nm + c] -= f * u[p * nm + c];
            }
    }
}

// a ← L⁻¹ a for a nr×N and the unit lower triangle of the nr×nr block d: U_jm = L_jj⁻¹ A_jm.
template <int N>
inline void LeftUnitLowerSolve(double* a, const double* d, int nr, int size)
{
    if constexpr (N > 0) {
        for (int r = 1; r < nr; ++r) {
            double row[N];
            double* ar = a + r * N;
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c)
                row[c] = ar[c];
            const double* ap = a;
            for (int p = 0; p < r; ++p, ap += N) {
                const double f = d[r * nr + p];
#pragma GCC unroll 12
                for (int c = 0; c < N; ++c)
                    row[c] -= f * ap[c];
            }
#pragma GCC unroll 12
            for (int c = 0; c < N; ++c)
                ar[c] = row[c];
        }
    } else {
        const int nm = size;
        for (int r = 1; r < nr; ++r)
            for (int p = 0; p < r; ++p) {
                const double f = d[r * nr + p];
                for (int c = 0; c < nm; ++c)
                    a[r * nm + c] -= f * a[p * nm + c];
            }
    }
}

// The n×n block d in place by Doolittle, row by row (L's unit diagonal not stored). After each row the pivot's
// magnitude goes to accept(r, |pivot|); false from it stops the factorisation and is returned.
template <int N, class Accept>
inline bool DoolittleBlock(double* d, int size, Accept&& accept)
{
    const int n = N > 0 ? N : size;
#pragma GCC unroll 12
    for (int r = 0; r < n; ++r) {
#pragma GCC unroll 12
        for (int p = 0; p < r; ++p) {
            double s = d[r * n + p];
#pragma GCC unroll 12
            for (int q = 0; q < p; ++q)
                s -= d[r * n + q] * d[q * n + p];
            d[r * n + p] = s / d[p * n + p];
        }
#pragma GCC unroll 12
        for (int c = r; c < n; ++c) {
            double s = d[r * n + c];
#pragma GCC unroll 12
            for (int q = 0; q < r; ++q)
                s -= d[r * n + q] * d[q * n + c];
            d[r * n + c] = s;
        }
        if (!accept(r, d[r * n + r]))
            return false;
    }
    return true;
}

}  // namespace blocksparse
