// Comparison with independent implementations: GSL at run time (chords, Akima, periodic cubic splines) and
// fixtures made by GNU Octave (not-a-knot and clamped cubic splines with their piece coefficients, values,
// derivatives and integrals; tests/data/interpolation/make_cubic_reference.m).
#include "solver/interpolation/InterpolationImpl.h"

#include "tests/support/TempDir.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>
#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The bound is relative above magnitude 1 and absolute below it: with 1e-12, an expected 50 allows
// a difference of 5e-11 and an expected 0.002 allows 1e-12, so results near zero do not ask for
// impossible precision. A NaN in actual fails, because the comparison is then false.
void ExpectClose(double actual, double expected, double relative, const std::string& what)
{
    EXPECT_LE(std::abs(actual - expected), relative * std::max(1.0, std::abs(expected)))
        << what << ": " << actual << " expected " << expected;
}

struct GslCase {
    const char* name;
    const gsl_interp_type* type;
    // Passed on as the first two arguments of CreateInterpolation: the spline kind and the
    // extrapolation kind.
    int kx, ky;
    bool closed;  // the table must start and end with the same value
};

// Knots and values with no two neighbouring chord slopes alike, so that every slope estimate has weights.
const std::vector<double> kX = {0.0, 0.35, 0.9, 1.2, 2.05, 2.6, 3.1, 4.3, 4.75, 5.5};
std::vector<double> Values(bool closed)
{
    std::vector<double> y;
    for (double x : kX)
        y.push_back(std::sin(1.7 * x) + 0.3 * x * x - 0.1 * x * x * x);
    // kX starts at 0, where the formula gives 0, so a closed table ends in 0 as well. The
    // overwritten value also changes the last chord slope.
    if (closed)
        y.back() = y.front();
    return y;
}

TEST(InterpolationReference, AgreesWithGsl)
{
    // GSL's default handler aborts the process on an error. With it off, gsl_interp_init returns a
    // status that the assertion below can report.
    gsl_set_error_handler_off();
    // Every sample below lies within the table, so the two linear cases must match the same
    // reference although their extrapolation kinds differ. GSL's periodic cubic spline needs equal
    // end values, hence its closed table; its periodic Akima spline is run on both an open and a
    // closed one.
    const GslCase cases[] = {
        {"linear", gsl_interp_linear, 0, 1, false},
        {"linear", gsl_interp_linear, 0, 2, false},
        {"akima", gsl_interp_akima, 3, 1, false},
        {"akima periodic", gsl_interp_akima_periodic, 3, 0, false},
        {"akima periodic closed", gsl_interp_akima_periodic, 3, 0, true},
        {"cubic periodic", gsl_interp_cspline_periodic, 1, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> y = Values(c.closed);
        gsl_interp* reference = gsl_interp_alloc(c.type, kX.size());
        ASSERT_EQ(gsl_interp_init(reference, kX.data(), y.data(), kX.size()), GSL_SUCCESS);
        // The accelerator remembers the interval last found for this one reference. It speeds up
        // the look-ups without affecting their results.
        gsl_interp_accel* acc = gsl_interp_accel_alloc();
        auto p = CreateInterpolation(c.kx, c.ky, kX, {y});
        ASSERT_TRUE(p && p->EnsurePrepared());

        // The 10 knots plus three points inside each of the 9 intervals make 37 samples.
        std::vector<double> points = kX;
        for (std::size_t i = 0; i + 1 < kX.size(); ++i)
            for (double f : {0.2, 0.5, 0.85})
                points.push_back(kX[i] + f * (kX[i + 1] - kX[i]));
        for (double at : points) {
            // Exact comparison is enough here, since the knots in points are bitwise copies of
            // those in kX.
            const bool knot = std::find(kX.begin(), kX.end(), at) != kX.end();
            ExpectClose(p->Value(at, 0), gsl_interp_eval(reference, kX.data(), y.data(), at, acc), 1e-12, "value");
            if (c.kx == 0 && knot)
                continue;  // chord slopes jump at the knots
            ExpectClose(p->Derivative1(at, 0), gsl_interp_eval_deriv(reference, kX.data(), y.data(), at, acc), 1e-12,
                        "first derivative");
            if (c.kx == 3 && knot)
                continue;  // Akima curvature jumps at the knots
            ExpectClose(p->Derivative2(at, 0), gsl_interp_eval_deriv2(reference, kX.data(), y.data(), at, acc), 1e-12,
                        "second derivative");
        }
        // In order: the whole table, a span inside the first interval, knot to knot, a span across
        // several knots, a very short span starting on a knot, and a reversed one.
        const std::pair<double, double> limits[] = {
            {kX.front(), kX.back()}, {0.1, 0.2}, {0.35, 4.75}, {1.0, 3.0}, {2.6, 2.61}, {5.0, 0.5}};
        for (const auto& [a, b] : limits) {
            // GSL rejects a lower limit above the upper one, so the limits are sorted for it and
            // the sign is put back: (5.0, 0.5) expects minus the integral from 0.5 to 5.0.
            const double lo = std::min(a, b), hi = std::max(a, b);
            const double expected =
                (a <= b ? 1 : -1) * gsl_interp_eval_integ(reference, kX.data(), y.data(), lo, hi, acc);
            ExpectClose(p->Integral(a, b, 0), expected, 1e-9, "integral");
        }
        gsl_interp_accel_free(acc);
        gsl_interp_free(reference);
    }
}

// Periodic continuation of GSL's periodic splines: the integral over several periods and a shifted range.
TEST(InterpolationReference, PeriodicIntegralsAgreeWithGslOverSeveralPeriods)
{
    const std::vector<double> y = Values(true);
    gsl_interp* reference = gsl_interp_alloc(gsl_interp_cspline_periodic, kX.size());
    ASSERT_EQ(gsl_interp_init(reference, kX.data(), y.data(), kX.size()), GSL_SUCCESS);
    auto p = CreateInterpolation(1, 0, kX, {y});
    ASSERT_TRUE(p && p->EnsurePrepared());
    const double period = kX.back() - kX.front();
    // GSL integrates within the table's range alone, so longer spans are put together from these
    // three pieces. Passing nullptr instead of an accelerator makes GSL search for the interval
    // afresh.
    const double whole = gsl_interp_eval_integ(reference, kX.data(), y.data(), kX.front(), kX.back(), nullptr);
    const double part = gsl_interp_eval_integ(reference, kX.data(), y.data(), 1.0, kX.back(), nullptr);
    const double head = gsl_interp_eval_integ(reference, kX.data(), y.data(), kX.front(), 2.0, nullptr);
    // The period is 5.5, so the span runs from 1.0 to 18.5: 1.0 to 5.5 is part, 5.5 to 16.5 is two
    // whole periods, and 16.5 to 18.5 repeats 0 to 2.0, which is head.
    ExpectClose(p->Integral(1.0, 2.0 + 3 * period, 0), part + 2 * whole + head, 1e-9, "three periods");
    ExpectClose(p->Integral(2.0 + 3 * period, 1.0, 0), -(part + 2 * whole + head), 1e-9, "reversed");
    // From -10 to 1.0 is exactly two periods, whose integral does not depend on where they start.
    ExpectClose(p->Integral(1.0 - 2 * period, 1.0, 0), 2 * whole, 1e-9, "two periods left");
    ExpectClose(p->Value(2.0 - 5 * period, 0), gsl_interp_eval(reference, kX.data(), y.data(), 2.0, nullptr), 1e-11,
                "shifted value");
    gsl_interp_free(reference);
}

// One fixture. coef has a row per interval, with entry k belonging to the k-th power of the
// distance from the interval's left knot. A point holds the argument, the value and the first
// three derivatives; an integral holds its two limits and the result.
struct OctaveCase {
    std::string name;
    int ky = 1;
    std::vector<double> x, y;
    std::vector<std::array<double, 4>> coef;
    std::vector<std::array<double, 5>> points;
    std::vector<std::array<double, 3>> integrals;
};

// Reads from the current position, after the tag, until the line ends or something other than a
// number follows.
std::vector<double> Numbers(std::istringstream& line)
{
    std::vector<double> out;
    double v;
    while (line >> v)
        out.push_back(v);
    return out;
}

// A "case" line opens a new entry and the lines after it fill the latest one, so it has to precede
// its data. Lines with other tags are skipped.
std::vector<OctaveCase> ReadOctaveCases()
{
    // The shared data folder, else the one beside this source file.
    std::filesystem::path path = mekvora::test::dataDir() / "interpolation" / "cubic_reference.txt";
    if (!std::filesystem::exists(path))
        path = std::filesystem::path(__FILE__).parent_path() / "../../data/interpolation/cubic_reference.txt";
    // A file that cannot be opened yields no cases, which the caller's check of the count turns
    // into a failure.
    std::ifstream file(path);
    std::vector<OctaveCase> cases;
    std::string text;
    while (std::getline(file, text)) {
        std::istringstream line(text);
        std::string tag;
        line >> tag;
        if (tag == "case") {
            cases.emplace_back();
            line >> cases.back().name >> cases.back().ky;
        } else if (tag == "x") {
            cases.back().x = Numbers(line);
        } else if (tag == "y") {
            cases.back().y = Numbers(line);
        } else if (tag == "coef") {
            // The first number is dropped, so the rows must stand in the file in interval order.
            auto v = Numbers(line);
            cases.back().coef.push_back({v[1], v[2], v[3], v[4]});
        } else if (tag == "point") {
            auto v = Numbers(line);
            cases.back().points.push_back({v[0], v[1], v[2], v[3], v[4]});
        } else if (tag == "integral") {
            auto v = Numbers(line);
            cases.back().integrals.push_back({v[0], v[1], v[2]});
        }
    }
    return cases;
}

// The extrapolation kind selects the concrete type to cast to. An interpolator of another spline
// kind makes the cast throw std::bad_cast, so callers check SplineKind first. The result refers
// into p, which must outlive it.
const SplineData<1>& CubicData(const Interpolation& p)
{
    switch (p.ExtrapolationKind()) {
    case 0: return dynamic_cast<const InterpolationImpl<1, 0>&>(p);
    case 1: return dynamic_cast<const InterpolationImpl<1, 1>&>(p);
    case 2: return dynamic_cast<const InterpolationImpl<1, 2>&>(p);
    default: return dynamic_cast<const InterpolationImpl<1, 3>&>(p);
    }
}

TEST(InterpolationReference, CubicSplinesAgreeWithOctaveFixtures)
{
    const auto cases = ReadOctaveCases();
    // Without this check an empty list would let the loop pass without comparing anything.
    ASSERT_EQ(cases.size(), 8u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = CreateInterpolation(1, c.ky, c.x, {c.y});
        ASSERT_TRUE(p && p->EnsurePrepared());
        ASSERT_EQ(p->SplineKind(), 1);
        const SplineData<1>& data = CubicData(*p);
        // n knots bound n - 1 intervals; the loop below relies on this when it indexes the
        // prepared coefficients.
        ASSERT_EQ(c.coef.size() + 1, c.x.size());
        for (std::size_t i = 0; i < c.coef.size(); ++i)
            for (int k = 0; k < 4; ++k)
                ExpectClose(data.coef[k](static_cast<Eigen::Index>(i), 0), c.coef[i][k], 1e-12,
                            "coefficient " + std::to_string(k) + " of interval " + std::to_string(i));
        for (const auto& pt : c.points) {
            const std::string at = " at " + std::to_string(pt[0]);
            ExpectClose(p->Value(pt[0], 0), pt[1], 1e-12, "value" + at);
            ExpectClose(p->Derivative1(pt[0], 0), pt[2], 1e-12, "first derivative" + at);
            ExpectClose(p->Derivative2(pt[0], 0), pt[3], 1e-12, "second derivative" + at);
            ExpectClose(p->Derivative3(pt[0], 0), pt[4], 1e-12, "third derivative" + at);
        }
        for (const auto& in : c.integrals)
            ExpectClose(p->Integral(in[0], in[1], 0), in[2], 1e-9,
                        "integral " + std::to_string(in[0]) + " " + std::to_string(in[1]));
    }
}

}  // namespace
// The fourth-degree spline against the same conditions set up as one dense linear system: interpolation at both
// ends of every piece, continuous first to third derivatives, and the end conditions of each extrapolation kind.
namespace {

// Coefficients (5 per interval) of the quartic spline through (x, y) by one dense solve.
std::vector<double> DenseQuartic(const std::vector<double>& x, const std::vector<double>& y, int ky)
{
    // Each of the N pieces has five unknowns. Interpolation gives 2N rows and continuity 3(N - 1),
    // which leaves three for the end conditions: with n = 5, 8 + 9 + 3 = 20 = 5N.
    const int n = static_cast<int>(x.size()), N = n - 1, size = 5 * N;
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(size, size);
    Eigen::VectorXd b = Eigen::VectorXd::Zero(size);
    int row = 0;
    const auto h = [&](int i) { return x[i + 1] - x[i]; };
    // Derivative of order d of piece i at t, as coefficients of its five unknowns.
    const auto put = [&](int r, int i, int d, double t, double sign) {
        // The factor is p(p-1)...(p-d+1): for d = 2 and p = 4 it is 12, multiplying t squared. At
        // t = 0 just the term p = d remains, since pow(0, 0) is 1. The row is not advanced here;
        // callers do that once a row is complete.
        for (int p = d; p <= 4; ++p) {
            double f = 1;
            for (int k = 0; k < d; ++k)
                f *= p - k;
            A(r, 5 * i + p) += sign * f * std::pow(t, p - d);
        }
    };
    // Fixing both end values of each piece already makes the spline continuous, so the derivative
    // rows below start at order 1.
    for (int i = 0; i < N; ++i) {
        put(row, i, 0, 0, 1);
        b(row++) = y[i];
        put(row, i, 0, h(i), 1);
        b(row++) = y[i + 1];
    }
    for (int k = 1; k < N; ++k)
        for (int d = 1; d <= 3; ++d) {
            // The left piece at its right end minus the right piece at its left end must be zero;
            // b already holds that zero.
            put(row, k - 1, d, h(k - 1), 1);
            put(row++, k, d, 0, -1);
        }
    // Equal fourth derivatives, on top of the continuity rows, make the pieces on both sides of
    // knot k one and the same polynomial.
    const auto notAKnot = [&](int k) {
        put(row, k - 1, 4, h(k - 1), 1);
        put(row++, k, 4, 0, -1);
    };
    // Periodic: the first three derivatives at the end equal those at the start. Equal values must
    // come from the table itself.
    if (ky == 0) {
        for (int d = 1; d <= 3; ++d) {
            put(row, N - 1, d, h(N - 1), 1);
            put(row++, 0, d, 0, -1);
        }
    } else {
        // The middle knot is 2 for n = 5 and 3 for n = 8. Five knots are the least for kind 1:
        // with four, the middle knot would be knot 1 again and the system singular.
        notAKnot((n - 1) / 2);
        if (ky == 1) {
            notAKnot(1);
            notAKnot(n - 2);
        } else {
            put(row, 0, 1, 0, 1);
            // Kind 2 takes the end slopes from the first and last chords, kind 3 sets them to
            // zero.
            b(row++) = ky == 2 ? (y[1] - y[0]) / h(0) : 0.0;
            put(row, N - 1, 1, h(N - 1), 1);
            b(row++) = ky == 2 ? (y[n - 1] - y[n - 2]) / h(N - 1) : 0.0;
        }
    }
    // Every branch must have added exactly three rows, or the system would not be square in its
    // conditions.
    EXPECT_EQ(row, size);
    const Eigen::VectorXd c = A.fullPivLu().solve(b);
    return std::vector<double>(c.data(), c.data() + size);
}

TEST(InterpolationReference, QuarticSplinesSolveTheirConditionsAsOneSystem)
{
    const std::vector<double> x = {0.0, 0.4, 1.1, 1.5, 2.3, 3.0, 3.2, 4.1};
    std::vector<double> y;
    for (double v : x)
        y.push_back(std::cos(1.3 * v) + 0.2 * v);
    for (int ky = 0; ky < 4; ++ky)
        for (std::size_t n : {5u, 6u, 7u, 8u}) {
            SCOPED_TRACE("ky " + std::to_string(ky) + ", n " + std::to_string(n));
            std::vector<double> xs(x.begin(), x.begin() + n), ys(y.begin(), y.begin() + n);
            // The periodic system has no row that ties the end values together, so the table has
            // to close itself.
            if (ky == 0)
                ys.back() = ys.front();
            auto p = CreateInterpolation(2, ky, xs, {ys});
            ASSERT_TRUE(p && p->EnsurePrepared());
            ASSERT_EQ(p->SplineKind(), 2);
            // The periodic kind takes an even number of knots: an odd table gets the midpoint of its middle interval.
            std::vector<double> kx = xs, kyv = ys;
            if (ky == 0 && n % 2 == 1) {
                // For n = 5, k is 2 and the new knot is (1.1 + 1.5) / 2 = 1.3 with the mean of its
                // neighbours' values. The reference needs this same knot, or its pieces would
                // differ from the interpolator's.
                const std::size_t k = n / 2;
                kx.insert(kx.begin() + k + 1, (xs[k] + xs[k + 1]) / 2);
                kyv.insert(kyv.begin() + k + 1, (ys[k] + ys[k + 1]) / 2);
            }
            const std::vector<double> c = DenseQuartic(kx, kyv, ky);
            for (std::size_t i = 0; i + 1 < kx.size(); ++i)
                for (double f : {0.0, 0.3, 0.7}) {
                    // The factor 0.0 samples each piece at its own left knot, so the right-hand
                    // limits are compared there too.
                    const double t = f * (kx[i + 1] - kx[i]), at = kx[i] + t;
                    // Piece i starts at 5 * i, the column layout DenseQuartic uses, in ascending
                    // powers of t.
                    const double* a = &c[5 * i];
                    const double value = a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])));
                    const double slope = a[1] + t * (2 * a[2] + t * (3 * a[3] + t * 4 * a[4]));
                    const double curvature = 2 * a[2] + t * (6 * a[3] + t * 12 * a[4]);
                    const double third = 6 * a[3] + 24 * a[4] * t;
                    const std::string where = " at " + std::to_string(at);
                    // The tolerance widens tenfold with each order, as differentiating magnifies
                    // rounding errors in the coefficients.
                    ExpectClose(p->Value(at, 0), value, 1e-10, "value" + where);
                    ExpectClose(p->Derivative1(at, 0), slope, 1e-9, "slope" + where);
                    ExpectClose(p->Derivative2(at, 0), curvature, 1e-8, "second derivative" + where);
                    ExpectClose(p->Derivative3(at, 0), third, 1e-7, "third derivative" + where);
                }
        }
}

}  // namespace
