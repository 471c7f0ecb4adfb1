// Cylinder, extrusion and revolution faces: point projections and the searches of other geometries
// against them, on faces whose distances follow in closed form (a cylinder, a circular extrusion, a torus).
#include "AnalyticShapes.h"

#include "contact/numerics/SweptFaces.h"

#include <gtest/gtest.h>

namespace {

using namespace Mekvora::Contact::Numerics;
using namespace numerics_test;

// Orientation 1 throughout: u the profile (or axial) parameter, v the sweep parameter.
struct FaceBase : Placed {
    CoordinateFrame frame;
    Vector3 PointAt(double u, double v) const { return Global(frame.toGlobal(FramePoint(u, v))); }
    virtual Vector3 FramePoint(double u, double v) const = 0;
    virtual ~FaceBase() = default;
};

// Radius 1 about the frame's z axis, axial u in [-2, 2], angle v over the full turn.
struct CylinderFace : FaceBase {
    ParameterRange uRange{1, -2, 2};
    ParameterRange vRange{2, 0, 2 * pi};
    Vector3 FramePoint(double u, double v) const override { return {std::cos(v), std::sin(v), u}; }
};

// A circle of radius 1 in the frame's xz plane swept along y in [-1, 1].
struct ExtrusionFace : FaceBase {
    ParameterRange uRange{2, 0, 2 * pi};
    ParameterRange vRange{1, -1, 1};
    Vector3 FramePoint(double u, double v) const override { return {std::cos(u), v, std::sin(u)}; }
};

// A torus: the circle of radius 0.5 about (2, 0, 0) in the xz plane turned about z by v in [0, pi].
struct TorusFace : FaceBase {
    ParameterRange uRange{2, 0, 2 * pi};
    ParameterRange vRange{1, 0, pi};
    Vector3 FramePoint(double u, double v) const override
    {
        const double x = 2 + 0.5 * std::cos(u), z = 0.5 * std::sin(u);
        return {x * std::cos(v), x * std::sin(v), z};
    }
};

template <class Face>
Face Placed(const Face& proto, const CoordinateFrame& placement, const CoordinateFrame& frame)
{
    Face f = proto;
    f.placement = placement;
    f.frame = frame;
    return f;
}

TEST(SweptFaces, PointProjectionsOntoExtrusionAndTorus)
{
    const ExtrusionFace extrusion = Placed(ExtrusionFace{}, Frame({1, 0, 0}, {0, 0, 1}, 0.4), Frame({0, 0, 1}));
    ContactMinimizers<1> set;
    SetUpFaceU(set, extrusion);
    struct Case {
        Vector3 frameTarget;
        double distance;
    } extrusionCases[] = {
        {{3, 0.5, 0}, 2.0},                 // over the face
        {{0, 0.2, -0.25}, 0.75},            // inside the tube
        {{0, 3, 2}, std::sqrt(4.0 + 1.0)},  // beyond the end: to the end circle
    };
    for (const Case& c : extrusionCases) {
        const Vector3 p = extrusion.Global(extrusion.frame.toGlobal(c.frameTarget));
        double u = 0, v = 0;
        SweptStartParameters<SweptKind::Extrusion, 1>(set, extrusion, p, u, v);
        SweptClosestParameters<SweptKind::Extrusion, 1>(set, extrusion, p, u, v);
        EXPECT_NEAR(length(extrusion.PointAt(u, v) - p), c.distance, 1e-8) << c.distance;
    }

    const TorusFace torus = Placed(TorusFace{}, Frame({0, 1, 0}, {1, 0, 0}, 0.2), Frame({0, 0, 0}));
    ContactMinimizers<1> torusSet;
    SetUpFaceU(torusSet, torus);
    const Vector3 q{0.5, 1.0, 1.5};  // angle inside [0, pi]
    const double rho = std::hypot(q.x, q.y);
    const Vector3 p = torus.Global(q);
    double u = 0, v = 0;
    SweptStartParameters<SweptKind::Revolution, 1>(torusSet, torus, p, u, v);
    SweptClosestParameters<SweptKind::Revolution, 1>(torusSet, torus, p, u, v);
    EXPECT_NEAR(length(torus.PointAt(u, v) - p), std::hypot(rho - 2, q.z) - 0.5, 1e-8);
}

TEST(SweptFaces, CylinderClosedFormAndAngleWrap)
{
    const CylinderFace cylinder = Placed(CylinderFace{}, Frame({0, 0, 0}), Frame({0, 0, 0}));
    double u = 0, v = 0;
    CylinderClosestParameters<1>(cylinder, {3, 0, 5}, u, v);
    EXPECT_DOUBLE_EQ(u, 2.0);     // beyond the axial end: the end
    EXPECT_DOUBLE_EQ(v, 2 * pi);  // atan2 0 becomes 2 pi
}

TEST(SweptFaces, CurveSurfaceAndSphereLineAgainstSweptFaces)
{
    // A line along x at y = 3 against the cylinder: gap 2, searched in t alone.
    const CylinderFace cylinder = Placed(CylinderFace{}, Frame({0, 0, 0}), Frame({0, 0, 0}));
    auto linePoint = [](const double* t) { return Vector3{t[0], 3, 0.5}; };
    const auto lineObjective = MakeSweptFaceDistance<SweptKind::Cylinder, 1, 1>(cylinder, linePoint);
    ContactMinimizers<1> lineSet;
    const ParameterRange lineRange[] = {{1, -5, 5}};
    lineSet.SetUp(SweptSearchRanges<SweptKind::Cylinder, 1>(cylinder, lineRange));
    double u = 0, v = 0, t = 0;
    SweptFaceStart(lineSet, lineObjective, u, v, {t});
    SweptFaceClosest(lineSet, lineObjective, u, v, {t});
    EXPECT_NEAR(length(cylinder.PointAt(u, v) - linePoint(&t)), 2.0, 1e-8);

    // An upright axis through the torus's centre, z in [-1, 1]: gap 2 - 0.5, searched in (profile, s).
    const TorusFace torus = Placed(TorusFace{}, Frame({0, 0, 0}), Frame({0, 0, 0}));
    auto axisPoint = [](const double* s) { return Vector3{0.3, 0.1, s[0]}; };
    const auto axisObjective = MakeSweptFaceDistance<SweptKind::Revolution, 1, 1>(torus, axisPoint);
    ContactMinimizers<2> axisSet;
    const ParameterRange axisRange[] = {{1, -1, 1}};
    axisSet.SetUp(SweptSearchRanges<SweptKind::Revolution, 1>(torus, axisRange));
    double s = 0;
    SweptFaceStart(axisSet, axisObjective, u, v, {s});
    SweptFaceClosest(axisSet, axisObjective, u, v, {s});
    EXPECT_NEAR(length(torus.PointAt(u, v) - axisPoint(&s)), 2 - 0.5 - std::hypot(0.3, 0.1), 1e-8);

    // A sphere surface of radius 0.5 about (0, 3, 0.2) against the extrusion: (profile, uB, vB).
    const ExtrusionFace extrusion = Placed(ExtrusionFace{}, Frame({0, 0, 0}), Frame({0, 0, 0}));
    EllipsoidSurface ball;
    ball.a = ball.b = ball.c = 0.5;
    ball.placement = Frame({3, 0.2, 0});
    auto ballPoint = [&ball](const double* x) { return ball.PointAt(x[0], x[1]); };
    const auto ballObjective = MakeSweptFaceDistance<SweptKind::Extrusion, 1, 2>(extrusion, ballPoint);
    ContactMinimizers<3> ballSet;
    const ParameterRange ballRanges[] = {ball.uRange, ball.vRange};
    ballSet.SetUp(SweptSearchRanges<SweptKind::Extrusion, 1>(extrusion, ballRanges));
    double uB = 0, vB = 0;
    SweptFaceStart(ballSet, ballObjective, u, v, {uB, vB});
    SweptFaceClosest(ballSet, ballObjective, u, v, {uB, vB});
    EXPECT_NEAR(length(extrusion.PointAt(u, v) - ball.PointAt(uB, vB)), 3 - 1 - 0.5, 1e-7);

    // The fine primary alone, from near the result (its steps are 5e-5 of the smallest width).
    ballSet.CreateFinePrimary(SweptSearchRanges<SweptKind::Extrusion, 1>(extrusion, ballRanges));
    uB += 1e-4;
    EXPECT_TRUE(SweptFaceClosestPrimaryOnly(ballSet, ballObjective, u, v, {uB, vB}));
    EXPECT_NEAR(length(extrusion.PointAt(u, v) - ball.PointAt(uB, vB)), 3 - 1 - 0.5, 1e-6);
}

}  // namespace
