// Interpolating curves under the caller's tolerance, closure, periodicity and tangent constraints.
#include "KernelFixture.h"

#include "platform/geomkernel/Geometry.h"

using namespace kerneltest;

namespace {

class CurveFit : public ::testing::Test {
protected:
    Common::Context c = makeContext();
    Common::Result fit(const std::vector<Vector3D>& pts, const std::vector<int>& orders, Geometry::NURBSCurve& curve,
                       int degree, bool closed, double tol, bool periodic)
    {
        std::vector<double> knots;
        return Geometry::NURBSCurve::CreateCurveGlobalInt(c, pts, orders, knots, curve, degree, closed, tol, periodic,
                                                          Geometry::NURBSCurve::KnotGenerateMethod::ChordLength);
    }
};

Vector3D unit(const Vector3D& v) { return v / v.Length(); }

std::vector<Vector3D> circlePoints(int n, bool repeatStart)
{
    std::vector<Vector3D> pts;
    for (int k = 0; k < n; ++k)
        pts.emplace_back(std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n), 0.0);
    if (repeatStart)
        pts.push_back(pts.front());
    return pts;
}

TEST_F(CurveFit, PeriodicCurveIsSmoothAcrossItsSeamAndFollowsTheCircle)
{
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        Geometry::NURBSCurve curve;
        ASSERT_EQ(fit(circlePoints(12, repeat), {}, curve, 3, true, 1e-6, true), Common::Success);
        Math::Interval i;
        ASSERT_EQ(curve.GetInterval(i), Common::Success);
        Vector3D p0, a1, a2, p1, b1, b2;
        curve.EvaluateDerivatives(c, i.GetStart(), p0, a1, a2);
        curve.EvaluateDerivatives(c, i.GetEnd(), p1, b1, b2);
        // Position, first and second derivative agree at the seam: no kink where the curve closes.
        expectNear(p0, p1, 1e-9);
        expectNear(a1, b1, 1e-7 * a1.Length());
        expectNear(a2, b2, 1e-6 * a2.Length());
        // A cubic through 12 samples of the unit circle stays within a thousandth of it everywhere.
        for (int k = 0; k < 97; ++k) {
            Vector3D p;
            curve.EvaluatePoint(c, i.GetStart() + i.GetLength() * k / 96.0, p);
            EXPECT_NEAR(p.Length(), 1.0, 1e-3);
        }
    }
}

TEST_F(CurveFit, ClosedButNotPeriodicCurveEndsWhereItStarts)
{
    // The end point lies within the tolerance of the start: it closes the curve, no extra point is added.
    auto pts = circlePoints(8, false);
    pts.push_back(pts.front() + Vector3D(0, 1e-5, 0));
    Geometry::NURBSCurve curve;
    ASSERT_EQ(fit(pts, {}, curve, 3, true, 1e-4, false), Common::Success);
    EXPECT_EQ(curve.GetPoleCount(), 9);
    expectEndsMeet(c, curve, 1e-12);
}

TEST_F(CurveFit, PointsCloserThanTheToleranceAreOnePoint)
{
    const std::vector<Vector3D> pts{{0, 0, 0}, {1, 1, 0}, {1 + 2e-4, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}};
    struct Case {
        double tol;
        int poles;
    } cases[] = {{1e-3, 5}, {1e-5, 6}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.tol);
        Geometry::NURBSCurve curve;
        ASSERT_EQ(fit(pts, {}, curve, 3, false, k.tol, false), Common::Success);
        EXPECT_EQ(curve.GetPoleCount(), k.poles);
        for (const auto& p : pts) {
            double t;
            EXPECT_EQ(curve.Parameterise(c, p, t, k.tol), Common::Success);
        }
    }
}

TEST_F(CurveFit, TangentConstraintsSetTheDirectionAtTheirPoints)
{
    // Order 1 entries are the tangent at the point just before them.
    const std::vector<Vector3D> pts{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 1}};
    const std::vector<int> orders{0, 1, 0, 0, 0, 1};
    Geometry::NURBSCurve curve;
    ASSERT_EQ(fit(pts, orders, curve, 3, false, 1e-7, false), Common::Success);
    Math::Interval i;
    curve.GetInterval(i);
    Vector3D t0, t1;
    curve.EvaluateTangent(c, i.GetStart(), t0);
    curve.EvaluateTangent(c, i.GetEnd(), t1);
    expectNear(unit(t0), {0, 1, 0}, 1e-9);
    expectNear(unit(t1), {0, 0, 1}, 1e-9);
    for (const Vector3D& p : {Vector3D(0, 0, 0), Vector3D(1, 0, 0), Vector3D(2, 0, 0), Vector3D(3, 0, 0)}) {
        double t;
        EXPECT_EQ(curve.Parameterise(c, p, t, 1e-7), Common::Success);
    }
    // Without the constraints the straight points give a straight start.
    Geometry::NURBSCurve plain;
    ASSERT_EQ(fit({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {}, plain, 3, false, 1e-7, false), Common::Success);
    plain.GetInterval(i);
    plain.EvaluateTangent(c, i.GetStart(), t0);
    expectNear(unit(t0), {1, 0, 0}, 1e-9);
}

TEST_F(CurveFit, MalformedConstraintListsAreRefused)
{
    const std::vector<Vector3D> pts{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    struct Case {
        std::vector<int> orders;
        Common::Result expected;
    } cases[] = {
        {{1, 0, 0}, Common::InvalidArgument},  // a tangent before any point
        {{0, 1, 1}, Common::InvalidArgument},  // two tangents for one point
        {{0, 0}, Common::InvalidArgument},     // list shorter than the points
        {{0, 2, 0}, Common::NotSupported},     // second derivatives are not fitted
    };
    for (const auto& k : cases) {
        Geometry::NURBSCurve curve;
        EXPECT_EQ(fit(pts, k.orders, curve, 3, false, 0.0, false), k.expected);
    }
    Geometry::NURBSCurve curve;
    EXPECT_EQ(fit(pts, {0, 0, 0}, curve, 3, false, -1.0, false), Common::InvalidArgument);
}

TEST_F(CurveFit, ProjectionOntoCurvedSurfacesFollowsTheNearestPointsAtTheSourceParameters)
{
    Geometry::Cylinder cylinder;
    ASSERT_EQ(Geometry::Cylinder::Create(c, Math::LCS3D({0, 0, 0}), 1.0, cylinder), Common::Success);
    Geometry::Sphere sphere;
    ASSERT_EQ(Geometry::Sphere::Create(c, Math::LCS3D({0, 0, 0}), 1.0, sphere), Common::Success);
    Geometry::Circle wide, high;
    ASSERT_EQ(Geometry::Circle::CreateByCenterAndRadius(c, {0, 0, 0.5}, {0, 0, 1}, 2.0, wide), Common::Success);
    ASSERT_EQ(Geometry::Circle::CreateByCenterAndRadius(c, {0, 0, 1}, {0, 0, 1}, 2.0, high), Common::Success);
    struct Case {
        const char* name;
        const Geometry::Surface& surface;
        const Geometry::Circle& source;
        Vector3D (*expected)(const Vector3D&);
    } cases[] = {
        {"circle onto a coaxial cylinder", cylinder, wide,
         [](const Vector3D& p) { return Vector3D(p.x() / 2, p.y() / 2, p.z()); }},
        {"circle onto a sphere", sphere, high, [](const Vector3D& p) { return unit(p); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Math::Interval i;
        k.source.GetInterval(i);
        Common::ArrayList<Geometry::ParametricCurve> out;
        ASSERT_EQ(Geometry::ParametricCurve::ProjectCurveOnSurface(c, k.surface, k.source, i, 1e-6, out),
                  Common::Success);
        ASSERT_EQ(out.size(), 1u);
        for (int s = 0; s <= 20; ++s) {
            const double t = i.GetStart() + i.GetLength() * s / 20.0;
            Vector3D p, q;
            k.source.EvaluatePoint(c, t, p);
            ASSERT_EQ(out[0].EvaluatePoint(c, t, q), Common::Success);
            expectNear(q, k.expected(p), 2e-6);
        }
    }
    // A curve already on the surface comes back unchanged.
    Geometry::Circle equator;
    ASSERT_EQ(Geometry::Circle::CreateByCenterAndRadius(c, {0, 0, 0}, {0, 0, 1}, 1.0, equator), Common::Success);
    Math::Interval i;
    equator.GetInterval(i);
    Common::ArrayList<Geometry::ParametricCurve> out;
    ASSERT_EQ(Geometry::ParametricCurve::ProjectCurveOnSurface(c, sphere, equator, i, 1e-7, out), Common::Success);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].GetType(), equator.GetType());
}

}  // namespace
