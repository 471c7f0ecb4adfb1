/*
 * Computes reference solutions with GSL for minima and roots of plain C++ functions. Each solver
 * function passes the caller's function pointer through GSL's void* params, and small adapters
 * cast it back and convert between gsl_vector and Eigen on every evaluation. The solver functions
 * share one pattern: allocate the state, set the problem, iterate up to a fixed cap, copy the
 * answer out, free the state. Reaching the cap is not reported; the last estimate is returned.
 */
#include "tests/solver/nlsolver/TestProblems.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_min.h>
#include <gsl/gsl_multimin.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_roots.h>

#include <stdexcept>

namespace Mekvora::NLSolver::Problems {
namespace {

using VectorFunction = double (*)(const Eigen::VectorXd&);

// GSL aborts the program on an error unless told otherwise; the callers judge the outcome themselves.
const bool errorHandlerOff = (gsl_set_error_handler_off(), true);

// Copies element by element, so the result stays valid after the gsl_vector or the solver owning
// it is freed.
Eigen::VectorXd FromGsl(const gsl_vector* v)
{
    Eigen::VectorXd x(static_cast<Eigen::Index>(v->size));
    for (std::size_t i = 0; i < v->size; ++i)
        x[static_cast<Eigen::Index>(i)] = gsl_vector_get(v, i);
    return x;
}

// The cast must name exactly the type the pointer had before it became void*, since the compiler
// cannot check the match.
double GslF(const gsl_vector* v, void* params) { return reinterpret_cast<VectorFunction>(params)(FromGsl(v)); }

void GslDf(const gsl_vector* v, void* params, gsl_vector* df)
{
    const auto f = reinterpret_cast<VectorFunction>(params);
    Eigen::VectorXd x = FromGsl(v);
    for (Eigen::Index i = 0; i < x.size(); ++i) {
        // The step grows with the coordinate but never drops below 1e-6: x[i] = 0.5 gives 1e-6,
        // x[i] = 2000 gives 2e-3.
        const double h = 1e-6 * std::max(1.0, std::abs(x[i]));
        // Fresh copies for each coordinate keep earlier shifts out of this difference; a gradient
        // costs 2n evaluations.
        Eigen::VectorXd xp = x, xm = x;
        xp[i] += h;
        xm[i] -= h;
        gsl_vector_set(df, static_cast<std::size_t>(i), (f(xp) - f(xm)) / (2 * h));
    }
}

void GslFdf(const gsl_vector* v, void* params, double* f, gsl_vector* df)
{
    *f = GslF(v, params);
    GslDf(v, params, df);
}

using SystemFunction = void (*)(const Eigen::VectorXd&, Eigen::VectorXd&);

int GslSystem(const gsl_vector* v, void* params, gsl_vector* out)
{
    // F is handed over empty, so the system function must size it itself, to no more than the n
    // entries that out holds.
    Eigen::VectorXd F;
    reinterpret_cast<SystemFunction>(params)(FromGsl(v), F);
    for (Eigen::Index i = 0; i < F.size(); ++i)
        gsl_vector_set(out, static_cast<std::size_t>(i), F[i]);
    return GSL_SUCCESS;
}

double GslScalar(double x, void* params) { return reinterpret_cast<double (*)(double)>(params)(x); }

}  // namespace

Eigen::VectorXd GslMinimum(VectorFunction f, const Eigen::VectorXd& start)
{
    const auto n = static_cast<std::size_t>(start.size());
    // The solver state keeps a pointer to this struct, so it must outlive the iterations.
    gsl_multimin_function_fdf fdf{&GslF, &GslDf, &GslFdf, n, reinterpret_cast<void*>(f)};
    gsl_vector* x = gsl_vector_alloc(n);
    for (std::size_t i = 0; i < n; ++i)
        gsl_vector_set(x, i, start[static_cast<Eigen::Index>(i)]);
    gsl_multimin_fdfminimizer* s = gsl_multimin_fdfminimizer_alloc(gsl_multimin_fdfminimizer_vector_bfgs2, n);
    gsl_multimin_fdfminimizer_set(s, &fdf, x, 0.01, 1e-4);
    for (int k = 0; k < 10000; ++k) {
        // A status other than success, such as no further progress, ends the search, and the
        // current point becomes the answer.
        if (gsl_multimin_fdfminimizer_iterate(s) != GSL_SUCCESS)
            break;
        if (gsl_multimin_test_gradient(s->gradient, 1e-8) == GSL_SUCCESS)
            break;
    }
    // Must come before the frees, because s->x belongs to s.
    Eigen::VectorXd result = FromGsl(s->x);
    gsl_multimin_fdfminimizer_free(s);
    gsl_vector_free(x);
    return result;
}

Eigen::VectorXd GslRoot(SystemFunction F, const Eigen::VectorXd& start)
{
    const auto n = static_cast<std::size_t>(start.size());
    gsl_multiroot_function function{&GslSystem, n, reinterpret_cast<void*>(F)};
    gsl_vector* x = gsl_vector_alloc(n);
    for (std::size_t i = 0; i < n; ++i)
        gsl_vector_set(x, i, start[static_cast<Eigen::Index>(i)]);
    gsl_multiroot_fsolver* s = gsl_multiroot_fsolver_alloc(gsl_multiroot_fsolver_hybrids, n);
    gsl_multiroot_fsolver_set(s, &function, x);
    for (int k = 0; k < 1000; ++k) {
        if (gsl_multiroot_fsolver_iterate(s) != GSL_SUCCESS)
            break;
        // The test sums the absolute residuals, so all equations together must fall below 1e-12.
        if (gsl_multiroot_test_residual(s->f, 1e-12) == GSL_SUCCESS)
            break;
    }
    Eigen::VectorXd result = FromGsl(s->x);
    gsl_multiroot_fsolver_free(s);
    gsl_vector_free(x);
    return result;
}

double GslScalarRoot(double (*f)(double), double a, double b)
{
    gsl_function function{&GslScalar, reinterpret_cast<void*>(f)};
    gsl_root_fsolver* s = gsl_root_fsolver_alloc(gsl_root_fsolver_brent);
    // GSL needs f(a) and f(b) to have opposite signs here.
    gsl_root_fsolver_set(s, &function, a, b);
    for (int k = 0; k < 200; ++k) {
        gsl_root_fsolver_iterate(s);
        // With a relative tolerance of 0, only the absolute bracket width of 1e-14 counts.
        if (gsl_root_test_interval(gsl_root_fsolver_x_lower(s), gsl_root_fsolver_x_upper(s), 1e-14, 0) == GSL_SUCCESS)
            break;
    }
    const double root = gsl_root_fsolver_root(s);
    gsl_root_fsolver_free(s);
    return root;
}

double GslScalarMinimum(double (*f)(double), double m, double a, double b)
{
    gsl_function function{&GslScalar, reinterpret_cast<void*>(f)};
    gsl_min_fminimizer* s = gsl_min_fminimizer_alloc(gsl_min_fminimizer_brent);
    // GSL needs f(m) to lie below both f(a) and f(b), so that the interval is known to hold a
    // minimum.
    gsl_min_fminimizer_set(s, &function, m, a, b);
    for (int k = 0; k < 200; ++k) {
        gsl_min_fminimizer_iterate(s);
        if (gsl_min_test_interval(gsl_min_fminimizer_x_lower(s), gsl_min_fminimizer_x_upper(s), 1e-10, 0) ==
            GSL_SUCCESS)
            break;
    }
    const double x = gsl_min_fminimizer_x_minimum(s);
    gsl_min_fminimizer_free(s);
    return x;
}

}  // namespace Mekvora::NLSolver::Problems
