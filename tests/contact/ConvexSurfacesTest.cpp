// Super-ellipsoids, boxes, cylinders and spheres: closed-form points, normals, inverse normal map, inside test,
// tangents, ranges and the factories' refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "base/CalcSettings.h"
#include "contact/geometry/SuperEllipsoid.h"

using namespace Mekvora::Contact::Geometry;

namespace {

constexpr double pi = std::numbers::pi;

void expectNear(const Vector3& a, const Vector3& b, double tol)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The outward normal of an implicit super-ellipsoid F(x, y, z) = 1 is grad F, computed independently of the
// parametric formulas.
Vector3 implicitNormal(const SuperEllipsoid& s, const Vector3& p)
{
    const double a = s.semiAxes.x, b = s.semiAxes.y, c = s.semiAxes.z, eu = s.exponentU, ev = s.exponentV;
    auto powSigned = [](double x, double e) { return std::copysign(std::pow(std::abs(x), e), x); };
    const double xy = std::pow(std::abs(p.x / a), 2 / eu) + std::pow(std::abs(p.y / b), 2 / eu);
    const double k = std::pow(xy, eu / ev - 1) * (2 / ev);
    const Vector3 g{k * powSigned(p.x / a, 2 / eu - 1) / a, k * powSigned(p.y / b, 2 / eu - 1) / b,
                    (2 / ev) * powSigned(p.z / c, 2 / ev - 1) / c};
    return g * (1 / length(g));
}

}  // namespace

TEST(ConvexSurfaces, SphereOfRadiusTwo)
{
    auto s = MakeSphere(nullptr, 2.0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Kind(), GeometryKind::Sphere);
    expectNear(s->LocalPointAt(0, 0), {2, 0, 0}, 1e-15);
    expectNear(s->LocalPointAt(pi / 2, 0), {0, 2, 0}, 1e-15);
    expectNear(s->LocalPointAt(0, pi / 2), {0, 0, 2}, 1e-15);
    expectNear(s->LocalNormalAt(0, 0), {1, 0, 0}, 1e-15);
    expectNear(s->Extents(), {4, 4, 4}, 0);

    struct Case {
        Vector3 n;
        double u, v;
    };
    for (const Case& c : {Case{{0, 1, 0}, pi / 2, 0}, Case{{0, 0, -1}, 0, -pi / 2}, Case{{-1, 0, 0}, pi, 0}}) {
        double u = 9, v = 9;
        s->LocalParametersForNormal(c.n, u, v);
        EXPECT_NEAR(u, c.u, 1e-15);
        EXPECT_NEAR(v, c.v, 1e-15);
    }
}

TEST(ConvexSurfaces, NormalsAreUnitAndMatchTheImplicitGradient)
{
    auto e = MakeSuperEllipsoid(nullptr, {1, 2, 3}, 0.6, 1.3);
    ASSERT_TRUE(e);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> U(-3.0, 3.0), V(-1.4, 1.4);
    for (int i = 0; i < 50; ++i) {
        const double u = U(rng), v = V(rng);
        const Vector3 n = e->LocalNormalAt(u, v);
        EXPECT_NEAR(length(n), 1.0, 1e-14);
        expectNear(n, implicitNormal(*e, e->LocalPointAt(u, v)), 1e-9);
    }
}

TEST(ConvexSurfaces, InverseNormalMapReturnsTheParameters)
{
    struct Shape {
        Vector3 axes;
        double eu, ev, tol;
    };
    const Shape shapes[] = {
        {{2, 2, 2}, 1, 1, 1e-9}, {{1, 2, 3}, 1, 1, 1e-9}, {{1, 2, 3}, 0.5, 0.5, 1e-7}, {{3, 1, 2}, 1.5, 0.7, 1e-7}};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> U(-pi + 0.05, pi - 0.05), V(-pi / 2 + 0.05, pi / 2 - 0.05);
    for (const Shape& s : shapes) {
        auto e = MakeSuperEllipsoid(nullptr, s.axes, s.eu, s.ev);
        ASSERT_TRUE(e);
        for (int i = 0; i < 100; ++i) {
            const double u = U(rng), v = V(rng);
            double u2 = 0, v2 = 0;
            e->LocalParametersForNormal(e->LocalNormalAt(u, v), u2, v2);
            EXPECT_NEAR(u2, u, s.tol) << s.eu << " " << s.ev;
            EXPECT_NEAR(v2, v, s.tol) << s.eu << " " << s.ev;
        }
    }
}

// Directions a hair off the pole, as the downward normal is in the frame of a ball turned a little about one axis:
// the point keeps the hair. Its offset from the pole is r times the direction's tangential part (closed form on a
// sphere); at the pole itself a ball under its normal force would feel a moment of that force times r θ.
TEST(ConvexSurfaces, DirectionsAHairOffThePoleKeepTheirPoint)
{
    const double r = 0.025;
    auto s = MakeSphere(nullptr, r);
    ASSERT_TRUE(s);
    // The small part of the direction across the pole (0, 0, -1).
    const Vector3 cases[] = {{0, 1e-12, 0}, {0, -3e-10, 0},   {0, 2e-9, 0},     {1e-11, 0, 0},    {-4e-9, 0, 0},
                             {0, 1e-7, 0},  {5e-10, 2e-9, 0}, {2e-9, 5e-10, 0}, {1e-25, 3e-9, 0}, {3e-9, 1e-25, 0}};
    for (const Vector3& t : cases) {
        const Vector3 n{t.x, t.y, -1.0};
        double u = 0, v = 0;
        s->LocalParametersForNormal(n, u, v);
        const Vector3 p = s->LocalPointAt(u, v);
        const Vector3 expected = n * (r / length(n));
        // Near the pole v is known to the rounding of π/2, and the offset to r times that.
        EXPECT_NEAR(p.x, expected.x, 1e-15 * r) << t.x << " " << t.y;
        EXPECT_NEAR(p.y, expected.y, 1e-15 * r) << t.x << " " << t.y;
        EXPECT_NEAR(p.z, expected.z, 1e-15 * r) << t.x << " " << t.y;
    }
}

TEST(ConvexSurfaces, RoundEllipsoidTangentsAreTheDerivativesOfItsCosines)
{
    // Exponents 1: x = a cos u cos v, y = b sin u cos v, z = c sin v, whose derivatives are closed forms.
    const double a = 1, b = 2, c = 3;
    auto e = MakeSuperEllipsoid(nullptr, {a, b, c}, 1, 1);
    ASSERT_TRUE(e);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> U(-pi + 0.05, pi - 0.05), V(-pi / 2 + 0.05, pi / 2 - 0.05);
    for (int i = 0; i < 50; ++i) {
        const double u = U(rng), v = V(rng);
        if (std::abs(std::sin(2 * u)) < 1e-3 || std::abs(std::sin(2 * v)) < 1e-3)
            continue;
        Vector3 tu, tv;
        e->LocalTangentsAt(u, v, tu, tv);
        expectNear(tu, {-a * std::sin(u) * std::cos(v), b * std::cos(u) * std::cos(v), 0}, 1e-14);
        expectNear(tv, {-a * std::cos(u) * std::sin(v), -b * std::sin(u) * std::sin(v), c * std::cos(v)}, 1e-14);
        expectNear(e->LocalPointAt(u, v),
                   {a * std::cos(u) * std::cos(v), b * std::sin(u) * std::cos(v), c * std::sin(v)}, 1e-15);
    }
}

TEST(ConvexSurfaces, BoxAndCylinderInsideTests)
{
    CalcSettings saved = calcSettings();
    calcSettings().superellipsoid_parameter = 0.5;
    auto box = MakeBox(nullptr, {2, 2, 2});
    auto cyl = MakeCylinder(nullptr, 0.5, 4.0);
    calcSettings() = saved;
    ASSERT_TRUE(box);
    ASSERT_TRUE(cyl);
    EXPECT_EQ(box->Kind(), GeometryKind::Box);
    EXPECT_EQ(box->exponentU, 0.5);
    EXPECT_TRUE(box->ContainsPoint({0.99, 0, 0}));
    EXPECT_FALSE(box->ContainsPoint({1.01, 0, 0}));
    EXPECT_FALSE(box->ContainsPoint({0.9, 0.9, 0}));  // rounded corners: 2 x 0.9^4 > 1
    EXPECT_TRUE(box->ContainsPoint({-0.99, 0, 0}));
    EXPECT_FALSE(box->ContainsPoint({-0.9, -0.9, 0}));
    EXPECT_TRUE(box->ContainsPoint({1, 0, 0}));  // on the surface counts as inside

    EXPECT_EQ(cyl->Kind(), GeometryKind::Cylinder);
    EXPECT_TRUE(cyl->ContainsPoint({0, 0, 0.99 * 2}));
    EXPECT_TRUE(cyl->ContainsPoint({0.99 * 0.5, 0, 0}));
    EXPECT_FALSE(cyl->ContainsPoint({0, 0, 1.01 * 2}));
    expectNear(cyl->Extents(), {1, 1, 4}, 0);
}

TEST(ConvexSurfaces, TangentsMatchCentralDifferencesAwayFromSingularAngles)
{
    auto e = MakeSuperEllipsoid(nullptr, {1, 2, 3}, 0.8, 1.2);
    ASSERT_TRUE(e);
    const double h = 1e-6;
    for (double u : {0.3, 1.1, -2.0, 2.8}) {
        for (double v : {-1.0, 0.2, 0.9}) {
            Vector3 tu, tv;
            e->LocalTangentsAt(u, v, tu, tv);
            expectNear(tu, (e->LocalPointAt(u + h, v) - e->LocalPointAt(u - h, v)) * (0.5 / h), 1e-6);
            expectNear(tv, (e->LocalPointAt(u, v + h) - e->LocalPointAt(u, v - h)) * (0.5 / h), 1e-6);
        }
    }
}

TEST(ConvexSurfaces, TangentsAreTakenOffTheSingularAngles)
{
    // On a sphere dS/du at (u, 0) is (-sin u, cos u, 0): the shift shows in the x component.
    auto s = MakeSphere(nullptr, 1.0);
    ASSERT_TRUE(s);
    struct Case {
        double u, evaluatedAt;
    };
    for (const Case& c :
         {Case{0.0, 2e-6}, Case{pi / 2, pi / 2 + 2e-6}, Case{5e-7, 1.5e-6}, Case{-pi / 2, -pi / 2}, Case{1.0, 1.0}}) {
        Vector3 tu, tv;
        s->LocalTangentsAt(c.u, 0.5, tu, tv);
        const double cv = std::cos(0.5);
        EXPECT_NEAR(tu.x, -std::sin(c.evaluatedAt) * cv, 1e-12) << c.u;
        EXPECT_NEAR(tu.y, std::cos(c.evaluatedAt) * cv, 1e-12) << c.u;
    }
}

TEST(ConvexSurfaces, RangesArePeriodic)
{
    auto s = MakeSphere(nullptr, 1.0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->uRange.kind, ParameterRange::Periodic);
    EXPECT_EQ(s->vRange.kind, ParameterRange::Periodic);
    double u = 0, v = 1.6;
    const ParameterRange ranges[] = {s->uRange, s->vRange};
    ClampSurfaceParameters(ranges, 2, u, v);
    EXPECT_DOUBLE_EQ(v, 1.6 - pi);
    EXPECT_TRUE(s->IsConvexAt(0.1, 0.2));
}

TEST(ConvexSurfaces, FactoriesRefuseShapesWithoutAFiniteNormal)
{
    EXPECT_FALSE(MakeSphere(nullptr, 0.0));
    EXPECT_FALSE(MakeSphere(nullptr, -1.0));
    EXPECT_FALSE(MakeBox(nullptr, {1, 0, 1}));
    EXPECT_FALSE(MakeCylinder(nullptr, 1.0, 0.0));
    for (double e : {0.0, 2.0, 2.5, -0.5, std::nan("")}) {
        EXPECT_FALSE(MakeSuperEllipsoid(nullptr, {1, 1, 1}, e, 1.0)) << e;
        EXPECT_FALSE(MakeSuperEllipsoid(nullptr, {1, 1, 1}, 1.0, e)) << e;
    }
    EXPECT_TRUE(MakeSuperEllipsoid(nullptr, {1, 1, 1}, 1.9, 0.1));
}

TEST(ConvexSurfaces, RootFinderFindsTheFootPointAndTheNormalPoint)
{
    auto e = MakeSuperEllipsoid(nullptr, {1, 2, 3}, 1, 1);  // an ellipsoid
    ASSERT_TRUE(e);
    // The foot of a point along the outward normal from a surface point is that surface point.
    const double u0 = 0.7, v0 = 0.4;
    const Vector3 target = e->LocalPointAt(u0, v0) + e->LocalNormalAt(u0, v0) * 0.5;
    double u = 0.5, v = 0.3;
    ASSERT_TRUE(e->SolveFootParameters(target, u, v));
    EXPECT_NEAR(u, u0, 1e-7);
    EXPECT_NEAR(v, v0, 1e-7);
    // The parameters of a normal direction, from a nearby start, agree with the closed form.
    u = 0.6;
    v = 0.3;
    ASSERT_TRUE(e->SolveParametersForNormal(e->LocalNormalAt(u0, v0), u, v));
    EXPECT_NEAR(u, u0, 1e-6);
    EXPECT_NEAR(v, v0, 1e-6);
}

TEST(ConvexSurfaces, GlobalFormsGoThroughThePlacement)
{
    auto frame = std::make_shared<CoordinateFrame>();
    frame->origin = {1, 2, 3};
    frame->axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};  // 90 degrees about z
    auto s = MakeBoundingSphere(frame, 2.0);
    expectNear(s->PointAt(0, 0), {1, 4, 3}, 1e-15);
    expectNear(s->NormalAt(0, 0), {0, 1, 0}, 1e-15);
    double u = 0, v = 0;
    s->ConvexSurface::ParametersForNormal({0, 1, 0}, u, v);  // global +y is local +x
    EXPECT_NEAR(u, 0, 1e-15);
    EXPECT_NEAR(v, 0, 1e-15);
    // Moving the frame moves the geometry without touching it.
    frame->origin = {0, 0, 0};
    expectNear(s->PointAt(0, 0), {0, 2, 0}, 1e-15);
}

// A box of 0.4 x 0.4 x 0.1 (exponent 0.5, faces |x/a|^4 + |z/c|^4 = 1) facing a plane through its bottom face
// tilted by a slope s along x or y. Past 3e-6 rad (and the rounding band of 1e-11 taken off) its point is the
// super-ellipsoid's, found here from the implicit surface: x^3 / a^4 = s |z|^3 / c^4, the cube root of the slope.
// Within 3e-6 rad it moves in proportion to the slope and meets that point at the band's edge: the cube root's
// unbounded rate kept the implicit correctors swinging a box at rest from side to side. A cylinder's round side,
// whose point already moves in proportion, keeps its circle.
TEST(ConvexSurfaces, AFaceNearlyFlatMovesItsPointInProportionToTheTilt)
{
    CalcSettings saved = calcSettings();
    calcSettings().superellipsoid_parameter = 0.5;
    auto box = MakeBox(nullptr, {0.4, 0.4, 0.1});
    auto cylinder = MakeCylinder(nullptr, 0.05, 0.4);
    calcSettings() = saved;
    ASSERT_TRUE(box);
    ASSERT_TRUE(cylinder);
    const double a = 0.2, c = 0.05, band = 1e-11, edge = 3e-6;
    // The implicit surface's point of slope s across the bottom face (y = 0), by fixed-point iteration on |z|.
    const auto faceOffset = [&](double s) {
        double z = c, x = 0;
        for (int i = 0; i < 20; ++i) {
            x = std::cbrt(s * std::pow(a, 4) * z * z * z / std::pow(c, 4));
            z = c * std::pow(1 - std::pow(x / a, 4), 0.25);
        }
        return x;
    };
    const auto offset = [&](double s, int along) {
        const Vector3 d = along == 0 ? Vector3{s, 0, -1} : Vector3{0, s, -1};
        double u = 0, v = 0;
        box->LocalParametersFacingPlane(d, u, v);
        return box->LocalPointAt(u, v).element(static_cast<std::uint8_t>(along));
    };
    const double rate = faceOffset(edge) / edge;
    for (int along : {0, 1}) {
        SCOPED_TRACE(along);
        EXPECT_EQ(offset(0.5 * band, along), 0.0);
        for (double s : {1e-8, 3e-7, 1e-6, 2.9e-6})
            EXPECT_NEAR(offset(s, along) / (s - band), rate, 1e-6 * rate) << s;
        for (double s : {3.1e-6, 1e-4, 1e-2})
            EXPECT_NEAR(offset(s, along), faceOffset(s - band), 1e-9 * faceOffset(s)) << s;
    }
    // The cylinder lying on its round side along z, turned about its axis by the slope s.
    for (double s : {1e-7, 1e-6, 1e-3}) {
        double u = 0, v = 0;
        cylinder->LocalParametersFacingPlane({-1, s, 0}, u, v);
        EXPECT_NEAR(cylinder->LocalPointAt(u, v).y, 0.05 * (s - band) / std::hypot(1 - band, s - band), 1e-15) << s;
    }
}
