// Curves and surfaces: evaluation against closed forms, reversal, parameterisation, intervals,
// interpolation, intersections and projection.
#include "KernelFixture.h"

#include "platform/geomkernel/Utils.h"

using namespace kerneltest;

class CurvesSurfaces : public ::testing::Test {
protected:
    Common::Context c = makeContext();
    Geometry::Circle circle(const Vector3D& centre, const Vector3D& normal, double r)
    {
        Geometry::Circle k;
        EXPECT_EQ(Geometry::Circle::CreateByCenterAndRadius(c, centre, normal, r, k), Common::Success);
        return k;
    }
};

TEST_F(CurvesSurfaces, CircleEvaluatesToItsClosedForm)
{
    const double r = 2.0;
    const Geometry::Circle k = circle({1, 0, 0}, {0, 0, 1}, r);
    Math::Interval i;
    ASSERT_EQ(k.GetInterval(i), Common::Success);
    EXPECT_TRUE(i.IsPeriodic());
    EXPECT_NEAR(i.GetLength(), 2 * M_PI, 1e-12);
    for (double t : {0.0, 0.3, 2.0, 5.5}) {
        Vector3D p, d, kappa;
        ASSERT_EQ(k.EvaluatePoint(c, t, p), Common::Success);
        ASSERT_EQ(k.EvaluateTangent(c, t, d), Common::Success);
        ASSERT_EQ(k.EvaluateCurvature(c, t, kappa), Common::Success);
        EXPECT_NEAR(p.DistanceTo({1, 0, 0}), r, 1e-12);
        EXPECT_NEAR(d.Length(), r, 1e-12);
        EXPECT_NEAR(kappa.Length(), 1.0 / r, 1e-12);
        // The curvature vector points at the centre.
        expectNear(p + kappa * (r * r), {1, 0, 0}, 1e-10);
    }
    double len = 0;
    ASSERT_EQ(k.FindLength(c, Math::Interval(0.0, 1.5), len), Common::Success);
    EXPECT_NEAR(len, 3.0, 1e-9);
    // Samples at most one step apart; a step far too small for the curve is refused.
    Common::ArrayList<Vector3D> pts;
    Common::ArrayList<double> ts;
    ASSERT_EQ(k.OutputPoints(c, i, {0.1, 0.1, 0.5}, pts, ts), Common::Success);
    ASSERT_EQ(pts.size(), ts.size());
    for (std::size_t n = 1; n < pts.size(); ++n) {
        EXPECT_LE(pts[n].DistanceTo(pts[n - 1]), 0.5 + 1e-12);
        EXPECT_GT(ts[n], ts[n - 1]);
    }
    EXPECT_EQ(k.OutputPoints(c, i, {0.1, 0.1, 1e-7}, pts, ts), Common::InvalidArgument);
}

// A chord tolerance finer than the kernel resolves (callers scale it to the size of small profiles) samples
// at the finest one it does: the points of a 1 cm circle lie on it and at most one step apart, and a segment
// keeps its ends.
TEST_F(CurvesSurfaces, AChordToleranceFinerThanTheKernelsSamplesAtItsFinest)
{
    const double r = 0.01;
    const Geometry::Circle k = circle({1, 2, 3}, {0, 0, 1}, r);
    Math::Interval i;
    ASSERT_EQ(k.GetInterval(i), Common::Success);
    Common::ArrayList<Vector3D> pts;
    Common::ArrayList<double> ts;
    for (double chord : {1e-8, 1e-10}) {
        SCOPED_TRACE(chord);
        ASSERT_EQ(k.OutputPoints(c, i, {chord, 0.01, 1e-3}, pts, ts), Common::Success);
        ASSERT_GE(pts.size(), 63u);  // 2π r / 1e-3
        for (std::size_t n = 0; n < pts.size(); ++n) {
            EXPECT_NEAR(pts[n].DistanceTo({1, 2, 3}), r, 1e-12);
            if (n > 0) {
                EXPECT_LE(pts[n].DistanceTo(pts[n - 1]), 1e-3 + 1e-12);
            }
        }
    }
    Geometry::Line line;
    ASSERT_EQ(Geometry::Line::CreateByTwoPoints(c, {0, 0, 0}, {0.02, 0, 0.05}, line), Common::Success);
    ASSERT_EQ(line.OutputPoints(c, Math::Interval(0.0, std::sqrt(0.0029)), {1e-9, 0.01, 1e-5}, pts, ts),
              Common::Success);
    expectNear(pts.front(), {0, 0, 0}, 1e-15);
    expectNear(pts.back(), {0.02, 0, 0.05}, 1e-12);
}

TEST_F(CurvesSurfaces, ReversalMapsTToMinusTForEveryCurveKind)
{
    Geometry::Line line;
    ASSERT_EQ(Geometry::Line::CreateByTwoPoints(c, {0, 0, 0}, {1, 2, 2}, line), Common::Success);
    Geometry::NURBSCurve spline;
    std::vector<double> knots;
    ASSERT_EQ(Geometry::NURBSCurve::CreateCurveGlobalInt(c, {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 2, 1}}, {}, knots,
                                                         spline, 3, false, 0.0, false, 1),
              Common::Success);
    const Geometry::Curve curves[] = {line, circle({0, 0, 0}, {1, 1, 0}, 1.5), spline};
    for (const auto& curve : curves) {
        Geometry::Curve rev, back;
        ASSERT_EQ(curve.MakeReversed(rev), Common::Success);
        ASSERT_EQ(rev.MakeReversed(back), Common::Success);
        Math::Interval i, ri;
        curve.GetInterval(i);
        rev.GetInterval(ri);
        if (!i.IsInfinite()) {
            EXPECT_DOUBLE_EQ(ri.GetStart(), -i.GetEnd());
            EXPECT_DOUBLE_EQ(ri.GetEnd(), -i.GetStart());
        }
        for (double t : {0.0, 0.25, 0.5}) {
            Vector3D p, q, d, e, b;
            curve.EvaluatePoint(c, t, p);
            rev.EvaluatePoint(c, -t, q);
            back.EvaluatePoint(c, t, b);
            curve.EvaluateTangent(c, t, d);
            rev.EvaluateTangent(c, -t, e);
            expectNear(p, q, 1e-12);
            expectNear(b, p, 1e-12);
            expectNear(d, -e, 1e-12);
            double s = 99;
            ASSERT_EQ(rev.Parameterise(c, p, s), Common::Success);
            EXPECT_NEAR(s, -t, 1e-7);
        }
    }
}

TEST_F(CurvesSurfaces, ParameteriseFailsForAPointOffTheCurve)
{
    const Geometry::Circle k = circle({0, 0, 0}, {0, 0, 1}, 1.0);
    struct Case {
        Vector3D p;
        Common::Result expected;
        double t;
    };
    const Case cases[] = {{{0, 1, 0}, Common::Success, M_PI / 2},
                          {{0, 1 + 1e-9, 0}, Common::Success, M_PI / 2},
                          {{0, 1.001, 0}, Common::PointNotOnCurve, 0},
                          {{0, 0, 0}, Common::PointNotOnCurve, 0}};
    for (const auto& k2 : cases) {
        double t = -1;
        EXPECT_EQ(k.Parameterise(c, k2.p, t), k2.expected);
        if (k2.expected == Common::Success) {
            EXPECT_NEAR(t, k2.t, 1e-7);
        }
    }
    Math::Interval arc;
    ASSERT_EQ(k.FindInterval(c, {0, -1, 0}, {1, 0, 0}, 1e-7, arc), Common::Success);
    EXPECT_NEAR(arc.GetLength(), M_PI / 2, 1e-9);
    EXPECT_EQ(k.FindInterval(c, {0, -2, 0}, {1, 0, 0}, 1e-7, arc), Common::PointNotOnCurve);
}

TEST_F(CurvesSurfaces, InterpolationPassesThroughThePointsAtEachDegree)
{
    const std::vector<Vector3D> pts{{0, 0, 0}, {1, 0.5, 0}, {2, 0, 0.3}, {3, -1, 0}, {4, 0, 0}, {5, 1, 1}};
    for (int degree : {1, 2, 3}) {
        SCOPED_TRACE(degree);
        Geometry::NURBSCurve curve;
        std::vector<double> knots;
        ASSERT_EQ(Geometry::NURBSCurve::CreateCurveGlobalInt(c, pts, {}, knots, curve, degree, false, 0.0, false,
                                                             Geometry::NURBSCurve::KnotGenerateMethod::ChordLength),
                  Common::Success);
        EXPECT_EQ(curve.GetDegree(), degree);
        EXPECT_EQ(knots.size(), pts.size() + degree + 1);
        for (const auto& p : pts) {
            double t;
            EXPECT_EQ(curve.Parameterise(c, p, t, 1e-9), Common::Success);
        }
        if (degree == 1) {
            // Degree 1 is the polyline itself: its midpoints lie on the chords.
            double t;
            EXPECT_EQ(curve.Parameterise(c, (pts[1] + pts[2]) * 0.5, t, 1e-9), Common::Success);
        }
    }
    Geometry::NURBSCurve closed;
    std::vector<double> knots;
    ASSERT_EQ(Geometry::NURBSCurve::CreateCurveGlobalInt(c, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {}, knots,
                                                         closed, 3, true, 0.0, false, 1),
              Common::Success);
    expectEndsMeet(c, closed, 1e-12);
    Geometry::NURBSCurve bad;
    EXPECT_NE(
        Geometry::NURBSCurve::CreateCurveGlobalInt(c, {{1, 0, 0}, {1, 0, 0}}, {}, knots, bad, 1, false, 0, false, 1),
        Common::Success);
}

TEST_F(CurvesSurfaces, CurveCurveIntersections)
{
    Geometry::Line diag, flat, parallel;
    Geometry::Line::CreateByTwoPoints(c, {0, 0, 0}, {2, 2, 2}, diag);
    Geometry::Line::CreateByTwoPoints(c, {0, 1, 1}, {2, 1, 1}, flat);
    Geometry::Line::CreateByTwoPoints(c, {0, 0, 1}, {2, 2, 3}, parallel);
    const Geometry::Circle c1 = circle({0, 0, 0}, {0, 0, 1}, 1.0), c2 = circle({1, 0, 0}, {0, 0, 1}, 1.0);
    Math::Interval full;
    c1.GetInterval(full);
    Geometry::Plane z0;
    Geometry::Plane::CreateByNormalAndPoint(c, {0, 0, 1}, {0, 0, 0}, z0);
    struct Case {
        const char* name;
        Geometry::Curve::IntersectData data;
        std::vector<Vector3D> points;
    };
    Geometry::Curve::IntersectData circles(c1, full, c2, full, 1e-7);
    circles.SetSurface(z0);
    const Case cases[] = {
        {"crossing lines", {diag, {0, 4}, flat, {0, 2}, 1e-7}, {{1, 1, 1}}},
        {"parallel lines", {diag, {0, 4}, parallel, {0, 4}, 1e-7}, {}},
        {"lines crossing beyond an interval", {diag, {0, 1}, flat, {0, 2}, 1e-7}, {}},
        {"two circles in their plane", circles, {{0.5, std::sqrt(3) / 2, 0}, {0.5, -std::sqrt(3) / 2, 0}}},
        {"two circles in space", {c1, full, c2, full, 1e-7}, {{0.5, std::sqrt(3) / 2, 0}, {0.5, -std::sqrt(3) / 2, 0}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Geometry::Curve::IntersectReport report;
        ASSERT_EQ(Geometry::Curve::IntersectCurve(c, k.data, report), Common::Success);
        ASSERT_EQ(report.GetIntersectionCount(), k.points.size());
        for (const auto& e : k.points) {
            bool found = false;
            for (unsigned i = 0; i < report.GetIntersectionCount(); ++i)
                found = found || report.GetIntersectionPoint(i).IsEqual(e, 1e-7);
            EXPECT_TRUE(found);
        }
    }
}

TEST_F(CurvesSurfaces, ProjectionOntoAPlaneKeepsTheParameters)
{
    const Geometry::Circle tilted = circle({0, 0, 5}, {1, 0, 1}, 2.0);
    Geometry::Plane z0;
    Geometry::Plane::CreateByNormalAndPoint(c, {0, 0, 1}, {0, 0, 0}, z0);
    Math::Interval i;
    tilted.GetInterval(i);
    Common::ArrayList<Geometry::ParametricCurve> out;
    ASSERT_EQ(Geometry::ParametricCurve::ProjectCurveOnSurface(c, z0, tilted, i, 1e-7, out), Common::Success);
    ASSERT_EQ(out.size(), 1u);
    for (double t : {0.0, 1.0, 2.5, 4.0}) {
        Vector3D p, q;
        tilted.EvaluatePoint(c, t, p);
        out[0].EvaluatePoint(c, t, q);
        expectNear(q, {p.x(), p.y(), 0.0}, 1e-9);
    }
}

TEST_F(CurvesSurfaces, SurfaceQueries)
{
    Geometry::Sphere s;
    ASSERT_EQ(Geometry::Sphere::Create(c, Math::LCS3D({1, 2, 3}), 2.0, s), Common::Success);
    Math::Vector2D uv;
    ASSERT_EQ(s.FindNearestPoint(c, {{1, 2, 10}, {1, 2, 5}, 1e-7}, uv), Common::Success);
    Vector3D p, n;
    ASSERT_EQ(s.EvaluatePointNormal(c, uv.x(), uv.y(), p, n), Common::Success);
    expectNear(p, {1, 2, 5}, 1e-7);
    expectNear(n, {0, 0, 1}, 1e-7);  // outward
    Vector3D d1, d2;
    double k1, k2;
    ASSERT_EQ(s.EvaluateCurvature(c, 0.3, 0.2, n, d1, d2, k1, k2), Common::Success);
    EXPECT_NEAR(k1, -0.5, 1e-9);  // bending away from the outward normal
    EXPECT_NEAR(k2, -0.5, 1e-9);

    Geometry::Line through;
    Geometry::Line::CreateByTwoPoints(c, {1, 2, -10}, {1, 2, 10}, through);
    Geometry::Surface::IntersectCurveReport report;
    ASSERT_EQ(Geometry::Surface::IntersectCurve(c, {s, through, Math::Interval(0, 0, Math::Interval::Infinite), 1e-5},
                                                report),
              Common::Success);
    ASSERT_EQ(report.GetIntersectionCount(), 2u);
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_NEAR(report.GetIntersectionPoint(i).DistanceTo({1, 2, 3}), 2.0, 1e-9);

    Geometry::Plane plane;
    EXPECT_EQ(Geometry::Plane::CreateIfPointsOnPlane(c, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {3, 3, 1}}, plane),
              Common::Success);
    expectNear(plane.GetLCS().GetZAxis().GetNorm(0) * plane.GetLCS().GetZAxis().z(), {0, 0, 1}, 1e-12);
    EXPECT_EQ(Geometry::Plane::CreateIfPointsOnPlane(c, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {3, 3, 1.1}}, plane),
              Common::NotPlanar);
    EXPECT_EQ(Geometry::Plane::CreateIfPointsOnPlane(c, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, plane), Common::NotPlanar);
}

TEST_F(CurvesSurfaces, SplineFitFollowsTheFunctionAndPassesItsFailureOn)
{
    struct Helix : Math::VectorFunction {
        Common::Result failAt = Common::Success;
        Common::Result Evaluate(double t, Vector3D& p, Vector3D*) const override
        {
            if (failAt != Common::Success && t > 3.0)
                return failAt;
            p = {std::cos(t), std::sin(t), 0.1 * t};
            return Common::Success;
        }
        Math::Interval GetInterval() const override { return {0, 2 * M_PI}; }
    } helix;
    Utils::CubicSplineInterpolation::Report report;
    ASSERT_EQ(Utils::CubicSplineInterpolation::Run(c, {helix, {0, 2 * M_PI}}, report), Common::Success);
    ASSERT_EQ(report.GetSplines().size(), 1u);
    for (double t = 0.05; t < 2 * M_PI; t += 0.37) {
        Vector3D p, q;
        report.GetSplines()[0].EvaluatePoint(c, t, p);
        helix.Evaluate(t, q, nullptr);
        expectNear(p, q, 1e-6);
    }
    helix.failAt = Common::OrientationMismatch;
    Utils::CubicSplineInterpolation::Report failed;
    EXPECT_EQ(Utils::CubicSplineInterpolation::Run(c, {helix, {0, 2 * M_PI}}, failed), Common::OrientationMismatch);
    EXPECT_TRUE(failed.GetSplines().empty());
}

TEST_F(CurvesSurfaces, SurfaceThroughAGridInterpolatesItsPoints)
{
    std::vector<Vector3D> grid;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 5; ++j)
            grid.push_back({double(i), double(j), 0.1 * i * j});
    for (int degree : {1, 2}) {
        std::vector<double> ku, kv;
        Geometry::NURBSSurface s;
        ASSERT_EQ(
            Utils::NURBSInterpolationBuilder::CreateSurfaceGlobalInt(c, 4, 5, grid, ku, kv, 1e-7, s, degree, degree),
            Common::Success);
        for (const auto& p : grid) {
            Math::Vector2D uv;
            ASSERT_EQ(s.FindNearestPoint(c, {p, p, 1e-9}, uv), Common::Success);
            Vector3D q;
            s.EvaluatePoint(c, uv.x(), uv.y(), q);
            EXPECT_NEAR(q.DistanceTo(p), 0.0, 1e-7);
        }
    }
}
