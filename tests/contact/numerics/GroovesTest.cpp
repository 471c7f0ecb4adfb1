// Groove pairs on straight grooves of constant profile, where the gaps follow by hand: a pin at offset y
// in a flat groove of half-width g is g - r - |y| from the near wall, and past a closed end it meets the
// rounded end about the end point; a ball in a round groove likewise.
#include "AnalyticShapes.h"

#include "contact/numerics/Grooves.h"

#include <gtest/gtest.h>

namespace {

using namespace Mekvora::Contact::Numerics;
using namespace numerics_test;

// Centre line along x from t = 0 to 10 in the plane z = 0, up = +z; walls at y = +g (first) and -g.
struct StraightFlatGroove {
    ParameterRange centreRange{1, 0, 10};
    double pinRadius = 0.2;
    double startHalfWidth = 1.0;
    double endHalfWidth = 1.0;
    bool closedStart = true;
    bool closedEnd = false;
    Vector3 CentrePointAt(double t) const { return {t, 0, 0}; }
    bool IsOnSecondWallSide(double t, const Vector3& x) const { return dot({0, 1, 0}, x - CentrePointAt(t)) <= 1e-8; }
    Vector3 FirstWallPointAt(double t) const { return {t, startHalfWidth, 0}; }
    Vector3 SecondWallPointAt(double t) const { return {t, -startHalfWidth, 0}; }
    Vector3 FirstWallNormalAt(double) const { return {0, -1, 0}; }  // T1 x up
    Vector3 SecondWallNormalAt(double) const { return {0, 1, 0}; }  // up x T2
};

// A tube of radius R about the x axis from t = 0 to 10; angle 0 at the bottom (0, 0, -R), turning about +x.
struct StraightRoundGroove {
    CoordinateFrame placement;
    const CoordinateFrame& Placement() const { return placement; }
    ParameterRange centreRange{1, 0, 10};
    double ballRadius = 0.3;
    double startRadius = 1.0;
    double endRadius = 1.0;
    bool closedStart = false;
    bool closedEnd = true;
    Vector3 LocalCentrePointAt(double t) const { return {t, 0, 0}; }
    Vector3 CentrePointAt(double t) const { return placement.toGlobal(LocalCentrePointAt(t)); }
    double AngleOfPoint(double t, const Vector3& x) const
    {
        const Vector3 d = placement.axes.transposed() * (x - CentrePointAt(t));
        return std::atan2(-d.y, -d.z);  // from (0, 0, -1) towards d, about +x
    }
    Vector3 Offset(double angle) const { return {0, -std::sin(angle), -std::cos(angle)}; }
    Vector3 WallPointAt(double t, double angle) const
    {
        return placement.toGlobal(LocalCentrePointAt(t) + startRadius * Offset(angle));
    }
    Vector3 WallNormalAt(double, double angle) const { return placement.axes * (-1.0 * Offset(angle)); }
};

double Signed(const Vector3& groovePoint, const Vector3& elementPoint, const Vector3& n)
{
    return dot(elementPoint - groovePoint, n);
}

TEST(Grooves, PinInAFlatGroove)
{
    const StraightFlatGroove groove;
    struct Case {
        const char* name;
        Vector3 axisBase;  // an upright pin axis through this point
        double gap;
        Vector3 normal;
    } cases[] = {
        {"near the second wall", {4, -0.5, 0}, 1.0 - 0.2 - 0.5, {0, 1, 0}},
        {"near the first wall", {6, 0.7, 0}, 1.0 - 0.2 - 0.7, {0, -1, 0}},
        {"cutting into the wall", {5, 0.95, 0}, 1.0 - 0.2 - 0.95, {0, -1, 0}},
        // Past the closed start: the rounded end of radius 1 about (0, 0, 0), normal towards it.
        {"past the closed start", {-0.5, 0, 0}, 1.0 - 0.2 - 0.5, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        LineCurve pin;
        pin.placement = Frame(c.axisBase);
        pin.direction = {0, 0, 1};
        pin.range = {1, -1, 1};
        ContactMinimizers<2> set;
        SetUpGrooveAndLine(set, groove, pin);
        double t = 0, s = 0;
        StartLineParameters(set, groove, pin, t, s);
        Vector3 n, g, p;
        ASSERT_TRUE(LineContactPoints(set, groove, pin, t, s, n, g, p)) << c.name;
        EXPECT_NEAR(Signed(g, p, n), c.gap, 1e-6) << c.name;
        EXPECT_NEAR(n.x, c.normal.x, 1e-6) << c.name;
        EXPECT_NEAR(n.y, c.normal.y, 1e-6) << c.name;
    }
}

TEST(Grooves, BallInARoundGroove)
{
    StraightRoundGroove groove;
    groove.placement = Frame({1, 2, 3}, {0, 0, 1}, 0.3);
    struct Case {
        const char* name;
        Vector3 local;  // the ball centre in the groove's frame
        double gap;
    } cases[] = {
        {"off the centre line", {4, 0.3, -0.4}, 1.0 - 0.3 - 0.5},
        {"on the other side", {7, -0.6, 0.0}, 1.0 - 0.3 - 0.6},
        // Past the closed end: the spherical end of radius 1 about (10, 0, 0).
        {"past the closed end", {10.4, 0.3, 0}, 1.0 - 0.3 - 0.5},
    };
    for (const Case& c : cases) {
        const Vector3 centre = groove.placement.toGlobal(c.local);
        ContactMinimizers<1> set;
        SetUpGrooveAndPoint(set, groove);
        double t = 0;
        StartPointParameter(set, groove, centre, t);
        Vector3 n, g, b;
        ASSERT_TRUE(PointContactPoints(set, groove, centre, t, n, g, b)) << c.name;
        EXPECT_NEAR(Signed(g, b, n), c.gap, 1e-6) << c.name;
        EXPECT_NEAR(length(n), 1.0, 1e-9) << c.name;
    }
}

}  // namespace
