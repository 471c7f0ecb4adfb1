// Global B-spline interpolation of any degree (OpenCASCADE interpolates at degree 3 only):
// parameters by the knot method, knots by averaging, one linear system per coordinate set.
#include "platform/geomkernel/OcctImpl.h"

#include <BSplCLib.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <math_Matrix.hxx>

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <Eigen/SparseLU>

#include <cmath>

namespace RGK {
namespace occ {

// Turns a row of points into a B-spline curve that passes through them, in three stages:
// parameters, a knot vector, then a sparse linear solve for the poles. This first function assigns
// the parameters, rising from 0 to exactly 1, and refuses fewer than two points or coincident
// neighbours. The open fit finds its matrix rows with findSpan and basis, while the periodic fit
// samples a trial curve instead. Both fits return a null handle when the input sizes do not match
// or the solve fails, so callers must test the result. Distances 1 and 4 give 0, 0.2, 1 by chord
// length and 0, 1/3, 1 by method 2.
bool parametersFor(const std::vector<gp_Pnt>& points, int method, std::vector<double>& params)
{
    const std::size_t n = points.size();
    if (n < 2)
        return false;
    params.assign(n, 0.0);
    double total = 0.0;
    std::vector<double> d(n, 0.0);
    for (std::size_t i = 1; i < n; ++i) {
        double l = points[i].Distance(points[i - 1]);
        if (method == 0)
            l = 1.0;
        else if (method == 2)
            l = std::sqrt(l);
        d[i] = l;
        total += l;
    }
    if (!(total > 0.0))
        return false;
    for (std::size_t i = 1; i < n; ++i) {
        if (!(d[i] > 0.0))
            return false;  // coincident neighbours
        params[i] = params[i - 1] + d[i] / total;
    }
    params[n - 1] = 1.0;
    return true;
}

namespace {
// Basis functions of degree p at u in span (The NURBS Book, A2.2).
void basis(int span, double u, int p, const std::vector<double>& U, std::vector<double>& N)
{
    // N[r] ends as the value of pole span - p + r; the p + 1 values sum to one. At degree 1, a
    // quarter of the way through a span, they are 0.75 and 0.25.
    N.assign(p + 1, 0.0);
    std::vector<double> left(p + 1), right(p + 1);
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denom = right[r + 1] + left[j - r];
            // Repeated knots can make the denominator zero; such a term counts as zero by the
            // usual B-spline convention.
            const double tmp = denom != 0.0 ? N[r] / denom : 0.0;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
}

// Binary search for the knot span with U[mid] <= u < U[mid + 1]. n is the last pole index, and u
// must not lie below U[p], where the search starts.
int findSpan(int n, int p, double u, const std::vector<double>& U)
{
    // The end parameter fits no half-open span, so it is given to the last one; without this the
    // search for u = U[n + 1] would not end.
    if (u >= U[n + 1])
        return n;
    int lo = p, hi = n + 1, mid = (lo + hi) / 2;
    while (u < U[mid] || u >= U[mid + 1]) {
        if (u < U[mid])
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}
}  // namespace

Handle(Geom_BSplineCurve) interpolateCurve(const std::vector<gp_Pnt>& points, const std::vector<double>& params,
                                           int degree, std::vector<double>* knotsOut)
{
    const int count = static_cast<int>(points.size());
    if (count < 2 || params.size() != points.size())
        return nullptr;
    // A degree p curve needs at least p + 1 poles, so three points asked for degree 3 get degree
    // 2.
    const int p = std::max(1, std::min(degree, count - 1));
    const int n = count - 1;
    // Clamped knot vector by averaging.
    std::vector<double> U(n + p + 2, 0.0);
    // Repeating each end value p + 1 times makes the curve start and end on its first and last
    // pole.
    for (int i = 0; i <= p; ++i) {
        U[i] = params.front();
        U[n + 1 + i] = params.back();
    }
    // Each inner knot is the mean of p successive inner parameters, which keeps parameters and
    // knots interleaved so that the system can be solved. Five points at 0, 0.25, 0.5, 0.75, 1
    // with p = 3 give one inner knot, (0.25 + 0.5 + 0.75) / 3 = 0.5.
    for (int j = 1; j <= n - p; ++j) {
        double s = 0.0;
        for (int i = j; i <= j + p - 1; ++i)
            s += params[i];
        U[j + p] = s / p;
    }
    // The collocation matrix is banded (p + 1 entries a row): a sparse solve keeps long fits fast.
    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(static_cast<std::size_t>(count) * (p + 1));
    std::vector<double> N;
    for (int k = 0; k < count; ++k) {
        const int span = findSpan(n, p, params[k], U);
        basis(span, params[k], p, U, N);
        for (int j = 0; j <= p; ++j)
            if (N[j] != 0.0)
                entries.emplace_back(k, span - p + j, N[j]);
    }
    Eigen::SparseMatrix<double> A(count, count);
    A.setFromTriplets(entries.begin(), entries.end());
    A.makeCompressed();
    // X, Y and Z are three right-hand sides of one matrix, so a single factorisation serves all of
    // them.
    Eigen::MatrixXd Q(count, 3);
    for (int k = 0; k < count; ++k)
        Q.row(k) << points[k].X(), points[k].Y(), points[k].Z();
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(A);
    if (lu.info() != Eigen::Success)
        return nullptr;
    // A nearly singular matrix may still factorise and yield infinities or NaN, hence the check on
    // the values too.
    const Eigen::MatrixXd P = lu.solve(Q);
    if (lu.info() != Eigen::Success || !P.allFinite())
        return nullptr;

    TColgp_Array1OfPnt poles(1, count);
    for (int k = 0; k < count; ++k)
        poles.SetValue(k + 1, gp_Pnt(P(k, 0), P(k, 1), P(k, 2)));
    // Distinct knots with multiplicities.
    std::vector<double> kv;
    // Geom_BSplineCurve wants distinct knots with counts, so 0,0,0,0,0.5,1,1,1,1 becomes 0, 0.5, 1
    // with 4, 1, 4. The counts must add up to poles + p + 1, here 5 + 3 + 1 = 9.
    std::vector<int> mult;
    for (double u : U) {
        if (!kv.empty() && std::fabs(u - kv.back()) < 1e-15)
            ++mult.back();
        else {
            kv.push_back(u);
            mult.push_back(1);
        }
    }
    TColStd_Array1OfReal knots(1, static_cast<int>(kv.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(kv.size()));
    for (std::size_t i = 0; i < kv.size(); ++i) {
        knots.SetValue(static_cast<int>(i) + 1, kv[i]);
        mults.SetValue(static_cast<int>(i) + 1, mult[i]);
    }
    // Hands out the flat vector with repeats, and only once the solve has succeeded.
    if (knotsOut)
        *knotsOut = U;
    return new Geom_BSplineCurve(poles, knots, mults, p);
}

Handle(Geom_BSplineCurve)
    interpolatePeriodic(const std::vector<gp_Pnt>& points, const std::vector<double>& params, int degree)
{
    // One knot at every point's parameter, period params.back(): an odd degree then gives a
    // well-posed cyclic system and a curve that is smooth to order degree - 1 everywhere, seam included.
    const int n = static_cast<int>(points.size());
    // One parameter more than points: the last is where the first point is met again, so that
    // point must not be listed twice.
    if (n < 2 || static_cast<int>(params.size()) != n + 1)
        return nullptr;
    int p = std::max(1, std::min(degree, n - 1));
    // Even degrees go up by one when the point count allows it, otherwise down: degree 2 becomes 3
    // with five points but 1 with three.
    if (p % 2 == 0)
        p = p + 1 <= n - 1 ? p + 1 : p - 1;
    if (p < 1)
        return nullptr;
    TColgp_Array1OfPnt poles(1, n);
    // Zero poles are the blank state from which the loop below raises one pole at a time.
    for (int k = 1; k <= n; ++k)
        poles.SetValue(k, gp_Pnt(0, 0, 0));
    TColStd_Array1OfReal knots(1, n + 1);
    TColStd_Array1OfInteger mults(1, n + 1);
    for (int k = 0; k <= n; ++k) {
        knots.SetValue(k + 1, params[k]);
        mults.SetValue(k + 1, 1);
    }
    Handle(Geom_BSplineCurve) unit = new Geom_BSplineCurve(poles, knots, mults, p, Standard_True);
    // Collocation matrix column by column: the curve with one unit pole is that pole's basis function.
    std::vector<Eigen::Triplet<double>> entries;
    for (int j = 1; j <= n; ++j) {
        unit->SetPole(j, gp_Pnt(1, 0, 0));
        for (int i = 0; i < n; ++i) {
            const double v = unit->Value(params[i]).X();
            if (std::fabs(v) > 1e-15)
                entries.emplace_back(i, j - 1, v);
        }
        // The pole must be cleared before the next column, or the samples would add up several
        // basis functions.
        unit->SetPole(j, gp_Pnt(0, 0, 0));
    }
    Eigen::SparseMatrix<double> A(n, n);
    A.setFromTriplets(entries.begin(), entries.end());
    A.makeCompressed();
    Eigen::MatrixXd Q(n, 3);
    // The closing parameter gets no row, since periodicity already makes the curve return to the
    // first point there.
    for (int k = 0; k < n; ++k)
        Q.row(k) << points[k].X(), points[k].Y(), points[k].Z();
    Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
    lu.compute(A);
    if (lu.info() != Eigen::Success)
        return nullptr;
    const Eigen::MatrixXd P = lu.solve(Q);
    if (lu.info() != Eigen::Success || !P.allFinite())
        return nullptr;
    for (int k = 0; k < n; ++k)
        poles.SetValue(k + 1, gp_Pnt(P(k, 0), P(k, 1), P(k, 2)));
    return new Geom_BSplineCurve(poles, knots, mults, p, Standard_True);
}

}  // namespace occ
}  // namespace RGK
