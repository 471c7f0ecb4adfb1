// Solids swept from lines — the sweep, the directional sphere and the pyramid — with volumes and
// moments against closed forms (Pappus for the swept rings), and the checks of their inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/solids/Solid.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

MassInertia Global(dmsSolid* solid)
{
    EXPECT_TRUE(solid);
    if (!solid)
        return {};
    EXPECT_TRUE(solid->BringUpToDate());
    return solid->MassInertiaIn(CoordinateFrame{});
}

void ExpectRelative(double actual, double expected, double tol, const char* what)
{
    EXPECT_NEAR(actual, expected, tol * std::max(1.0, std::fabs(expected))) << what;
}

struct CheckCase {
    const char* statement;
    int group;
    int code;
};

constexpr const char* kBase = "point O = point(0, 0, 0);\n"
                              "point Top = point(0, 0, 1);\n"
                              "point C = point(1, 0, 0);\n"
                              "vector ex = vector(1, 0, 0);\n"
                              "vector ey = vector(0, 1, 0);\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "list OT = list(O, Top);\n"
                              "line Axis = polyLine(OT);\n"
                              "line Small = circle(O, ez, 0.05 [m]);\n"
                              "line Ring = circle(O, ez, 1 [m]);\n"
                              "line Section = circle(C, ey, 0.1 [m]);\n";

// A circle r = 0.05 swept 1 m along its normal: the cylinder, m = ρπr²L, Izz = mr²/2,
// Ixx = m(3r² + L²)/12 about the centre at L/2. The same circle swept round a circle of radius 1
// (a closed path) is the torus of Pappus, V = 2π²Rr².
TEST(SolidSweep, CircleAlongALineIsACylinderAndAlongACircleATorus)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "solid Tube = sweep(Small, Axis, density = 1000 [kg/m3]);\n"
                                              "solid Torus = sweep(Section, Ring, density = 1);\n"),
              0)
        << model.Messages();
    const double r = 0.05, m = 1000 * M_PI * r * r;
    const MassInertia tube = Global(model.Find<dmsSolid>("Tube"));
    ExpectRelative(tube.mass, 7.85398, 1e-5, "tube mass");
    ExpectRelative(tube.mass, m, 1e-6, "tube mass closed form");
    EXPECT_NEAR(tube.Izz, 0.0098175, 1e-7);
    ExpectRelative(tube.Ixx, m * (3 * r * r + 1) / 12, 1e-5, "tube Ixx");
    EXPECT_NEAR(tube.cz, 0.5, 1e-6);
    const MassInertia torus = Global(model.Find<dmsSolid>("Torus"));
    ExpectRelative(torus.mass, 2 * M_PI * M_PI * 1.0 * 0.01, 1e-4, "torus volume");
    EXPECT_NEAR(torus.cx, 0, 1e-5);
    EXPECT_NEAR(torus.cy, 0, 1e-5);
}

// A law that doubles the section along the path (scale 1 + t, all modes) makes a cone frustum:
// V = πr²L(1 + 1 + ... ) = πr²L·(1 + s + s²)/3 with s = 2; a twist changes nothing of a circle.
TEST(SolidSweep, ScaleLawMakesAFrustumAndTwistKeepsTheVolume)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "function grow(t[]) = 1 + #t;\n"
                                              "function turn(t[]) = 1 [rad] * #t;\n"
                                              "solid F = sweep(Small, Axis, sweepScaleLaw = grow, "
                                              "sweepScaleMode = scaleAll:, density = 1);\n"
                                              "solid W = sweep(Small, Axis, sweepTwist = turn, density = 1);\n"),
              0)
        << model.Messages();
    const double r = 0.05;
    ExpectRelative(Global(model.Find<dmsSolid>("F")).mass, M_PI * r * r * (1 + 2 + 4) / 3, 2e-3, "frustum");
    ExpectRelative(Global(model.Find<dmsSolid>("W")).mass, M_PI * r * r, 2e-3, "twisted cylinder");
}

TEST(SolidSweep, FaultyContoursAndLawsAreReported)
{
    const CheckCase cases[] = {
        {"solid X = sweep(Axis, Ring);", 15, 28},
        {"solid X = sweep(Open, Axis);", 15, 29},
        {"solid X = sweep(Small, Axis, sweepScaleLaw = grow);", 15, 32},
        {"solid X = sweep(Small, Axis, sweepScaleMode = scaleAll:);", 15, 32},
        {"solid X = sweep(Small, Axis, sweepScaleLaw = grow, sweepScaleMode = scaleSize:);", 15, 31},
        {"solid X = sweep(Small, Axis, sweepScaleLaw = dip, sweepScaleMode = scaleAll:);", 15, 30},
        {"solid X = sweep(Small, Axis, sweepTwist = grow);", 26, 120},
        // Round a sharp corner the tube turned with the path overlaps itself on the inner side.
        {"solid X = sweep(Small, Bent);", 15, 26},
    };
    for (const CheckCase& c : cases) {
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(std::string(kBase) + "function grow(t[]) = 1 + #t;\n"
                                                  "function dip(t[]) = 1 - 3 * #t;\n"
                                                  "point A = point(1, 1, 0);\nlist OCA = list(O, C, A);\n"
                                                  "line Open = polyLine(OCA);\n"
                                                  "point U = point(1, 0, 1);\nlist OTU = list(O, Top, U);\n"
                                                  "line Bent = polyLine(OTU);\n"),
                  0)
            << model.Messages();
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
}

// On a closed path a twist that does not come back to a whole turn warns and the body is built;
// a whole turn does not warn; an open path never warns.
TEST(SolidSweep, NonPeriodicTwistOnAClosedPathWarnsAndBuilds)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "function half(t[]) = 0.5 [rad] * #t;\n"
                                              "function whole(t[]) = 6.283185307179586 [rad] * #t;\n"),
              0)
        << model.Messages();
    struct WarnCase {
        const char* statement;
        bool warns;
    };
    const WarnCase cases[] = {
        {"solid X1 = sweep(Section, Ring, sweepTwist = half, density = 1);", true},
        {"solid X2 = sweep(Section, Ring, sweepTwist = whole, density = 1);", false},
        {"solid X3 = sweep(Small, Axis, sweepTwist = half, density = 1);", false},
    };
    for (const WarnCase& c : cases) {
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_EQ(model.Logged(15, 33), c.warns) << c.statement << "\n" << model.Messages();
        // A warning is flushed at once, before the kernel is asked for the body.
        const bool flushed =
            std::find(model.flushed.begin(), model.flushed.end(), std::pair{15, 33}) != model.flushed.end();
        EXPECT_EQ(flushed, c.warns) << c.statement;
        // The warning does not stop the sweep: every one of them is a body, none intersects itself.
        EXPECT_FALSE(model.Logged(15, 26)) << c.statement << "\n" << model.Messages();
        EXPECT_FALSE(model.Logged(5, 100)) << c.statement << "\n" << model.Messages();
    }
    // The whole turn closes on itself: the torus of Pappus.
    model.ClearCodes();
    const MassInertia x2 = Global(model.Find<dmsSolid>("X2"));
    EXPECT_TRUE(model.Codes().empty()) << model.Messages();
    ExpectRelative(x2.mass, 2 * M_PI * M_PI * 0.01, 1e-3, "torus turned once");
    // Half a radian never comes back: the ring is closed by a bridge over its last step. A circle turned in its
    // own plane is the same circle, so the body is the torus again, save what the straight rulings between the
    // 32 sections cut off: the chords of the ring (1 − sin(π/32)/(π/32) = 0.16 %) and, on the bridge, the
    // waist of the twisted ruling, (1 − (2 + cos 0.48)/3)/32 = 0.12 %; 0.3 % in all.
    model.ClearCodes();
    const MassInertia x1 = Global(model.Find<dmsSolid>("X1"));
    EXPECT_FALSE(model.Logged(15, 26)) << model.Messages();
    ExpectRelative(x1.mass, 2 * M_PI * M_PI * 0.01, 3e-3, "torus closed by a bridge");
    EXPECT_LT(x1.mass, 2 * M_PI * M_PI * 0.01);
    EXPECT_NEAR(x1.cx, 0, 3e-3);
    EXPECT_NEAR(x1.cy, 0, 3e-3);
}

// A sphere r swept along a segment of length L: cylinder and two half balls, V = πr²L + 4πr³/3;
// along a closed circle: the torus. A guide of two curves, and a sphere wider than the ring, are refused.
TEST(SolidSphereDirectional, CapsuleAndRingVolumes)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "solid Cap = sphereDirectional(Axis, 0.2 [m], density = 1);\n"
                                              "solid Tor = sphereDirectional(Ring, 0.1 [m], density = 1);\n"
                                              "point A = point(1, 1, 0);\nlist OCA = list(O, C, A);\n"
                                              "line Bent = polyLine(OCA);\n"),
              0)
        << model.Messages();
    const double r = 0.2;
    const MassInertia cap = Global(model.Find<dmsSolid>("Cap"));
    ExpectRelative(cap.mass, M_PI * r * r + 4.0 / 3.0 * M_PI * r * r * r, 1e-4, "capsule");
    EXPECT_NEAR(cap.cz, 0.5, 1e-5);
    ExpectRelative(Global(model.Find<dmsSolid>("Tor")).mass, 2 * M_PI * M_PI * 0.01, 1e-4, "ring");
    const CheckCase cases[] = {
        {"solid X = sphereDirectional(Bent, 0.1 [m]);", 15, 25},
        {"solid X2 = sphereDirectional(Axis, -0.1 [m]);", 15, 5},
        {"solid X3 = sphereDirectional(Axis, 1 [kg]);", 5, 103},
        // A sphere wider than the ring's radius of 1 m folds the swept body over itself.
        {"solid X4 = sphereDirectional(Ring, 1.2 [m]);", 15, 26},
    };
    for (const CheckCase& c : cases) {
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
}

// A sphere r swept along a cylindrical spiral of radius R, height H and n turns (length L = √((2πRn)² + H²),
// pitch angle α with tan α = H / (2πRn), curvature κ = cos²α / R): the tube of section πr² (the section
// is never folded, κr < 1, and the turns stay apart) and the two half balls past the ends, V = πr²L + 4πr³/3.
// About the axis each section, tilted by α and weighed by the bend's 1 + κu, adds R² + r²(2 + cos²α)/4 and each
// half ball R² + 2r²/5; both ends sit over the start at angle 0, so the centre lies off the axis by the balls'
// share of R, and halfway up. Springs are built alike from a hairspring of 3 mm (a wire of 0.15 mm) to a coil of 1 m.
TEST(SolidSphereDirectional, TubeAlongASpiralMatchesItsClosedFormAtEverySize)
{
    for (double size : {0.003, 0.01, 1.0}) {
        SCOPED_TRACE(size);
        const double R = size / 2, H = size, r = size / 40;
        const int n = 3;
        char text[512];
        std::snprintf(text, sizeof text,
                      "point B = point(0, 0, 0);\npoint E = point(0, 0, %.17g);\n"
                      "line Coil = spiral(B, %.17g [m], E, %.17g [m], coils = %d);\n"
                      "solid Spring = sphereDirectional(Coil, %.17g [m], density = 1);\n",
                      H, R, R, n, r);
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(text), 0) << model.Messages();
        const MassInertia spring = Global(model.Find<dmsSolid>("Spring"));
        ASSERT_TRUE(model.Codes().empty()) << model.Messages();
        const double turn = 2 * M_PI * R * n, L = std::hypot(turn, H), cos2 = turn * turn / (L * L);
        const double tube = M_PI * r * r * L, balls = 4.0 / 3.0 * M_PI * r * r * r, m = tube + balls;
        const double off = R * balls / m;
        const double Izz = tube * (R * R + r * r * (2 + cos2) / 4) + balls * (R * R + 0.4 * r * r) - m * off * off;
        EXPECT_NEAR(spring.mass, m, 1e-4 * m);
        EXPECT_NEAR(std::hypot(spring.cx, spring.cy), off, 1e-4 * R);
        EXPECT_NEAR(spring.cz, H / 2, 1e-5 * H);
        EXPECT_NEAR(spring.Izz, Izz, 1e-4 * Izz);
    }
}

// A square base 2 × 2 and the apex 3 above its centre: V = a²h/3 = 4, centroid h/4 above the base,
// Izz = m(a² + b²)/20, Ixx = Iyy = m(b²/20 + 3h²/80). Cut by the plane at half height: the frustum
// V − V/8. An open base polyline is closed by the pyramid; a given normal pointing away from the
// apex is turned round.
constexpr const char* kSquare = "point P1 = point(-1, -1, 0);\npoint P2 = point(1, -1, 0);\n"
                                "point P3 = point(1, 1, 0);\npoint P4 = point(-1, 1, 0);\n"
                                "point Apex = point(0, 0, 3);\npoint Mid = point(5, 5, 1.5);\n"
                                "list Corners = list(P1, P2, P3, P4, P1);\nline Square = polyLine(Corners);\n"
                                "list OpenCorners = list(P1, P2, P3, P4);\nline OpenSquare = polyLine(OpenCorners);\n"
                                "vector down = vector(0, 0, -5);\n";

TEST(SolidPyramid, SquarePyramidAndFrustumMatchTheirClosedForms)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + kSquare +
                         "solid Py = pyramid(Square, Apex, O, density = 1);\n"
                         "solid Fr = pyramid(OpenSquare, Apex, O, pyramidP2 = Mid, pyramidV = down, density = 1);\n"),
              0)
        << model.Messages();
    const MassInertia py = Global(model.Find<dmsSolid>("Py"));
    ExpectRelative(py.mass, 4, 1e-6, "pyramid volume");
    EXPECT_NEAR(py.cz, 0.75, 1e-6);
    EXPECT_NEAR(py.cx, 0, 1e-6);
    ExpectRelative(py.Izz, 4 * 8.0 / 20, 1e-6, "pyramid Izz");
    ExpectRelative(py.Ixx, 4 * (4.0 / 20 + 27.0 / 80), 1e-6, "pyramid Ixx");
    ExpectRelative(py.Iyy, 4 * (4.0 / 20 + 27.0 / 80), 1e-6, "pyramid Iyy");
    const MassInertia fr = Global(model.Find<dmsSolid>("Fr"));
    ExpectRelative(fr.mass, 4 - 0.5, 1e-6, "frustum volume");
}

// On a circle (one periodic curve, closed as it is) the pyramid is the cone through the sampled
// polygon: between the inscribed polygon's volume and the cone's πr²h/3, within a few per cent.
TEST(SolidPyramid, OnACircleItIsTheConeThroughTheSampledPolygon)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + "point Apex = point(0, 0, 3);\n"
                                              "solid Cone = pyramid(Ring, Apex, O, density = 1);\n"),
              0)
        << model.Messages();
    const MassInertia cone = Global(model.Find<dmsSolid>("Cone"));
    EXPECT_LT(cone.mass, M_PI);
    EXPECT_GT(cone.mass, 0.97 * M_PI);
    EXPECT_NEAR(cone.cz, 0.75, 1e-6);
}

// A base line off its plane: the contour is projected from the apex onto the plane through O normal
// to O→apex. The corner (1.5, 1.5, 1) seen from (0, 0, 3) meets z = 0 at (2.25, 2.25), so the base is
// the quadrilateral (−1, −1), (1, −1), (2.25, 2.25), (−1, 1) of area 6.5 (shoelace), and the volume
// A·h/3 = 6.5 with h = 3.
TEST(SolidPyramid, ABaseOffItsPlaneIsProjectedFromTheApex)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + kSquare +
                         "point Up = point(1.5, 1.5, 1);\nlist Bent = list(P1, P2, Up, P4, P1);\n"
                         "line BentSquare = polyLine(Bent);\n"
                         "solid Py = pyramid(BentSquare, Apex, O, density = 1);\n"),
              0)
        << model.Messages();
    const MassInertia py = Global(model.Find<dmsSolid>("Py"));
    ExpectRelative(py.mass, 6.5, 1e-6, "projected pyramid volume");
    EXPECT_NEAR(py.cz, 0.75, 1e-6);  // a quarter of the height, as for every pyramid
}

TEST(SolidPyramid, AnApexOnTheBasePlaneIsReported)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + kSquare), 0) << model.Messages();
    const CheckCase cases[] = {
        {"solid X = pyramid(Square, O, O);", 15, 11},
        {"solid X2 = pyramid(Square, C, O, pyramidV = ez);", 15, 11},
    };
    for (const CheckCase& c : cases) {
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
}

}  // namespace

namespace {

// The scale point is where it is in space: a circle centred on it, scaled in position only, keeps
// its centre on the path (centroid at the path's middle), though the circle's own frame sits away
// from the global origin.
TEST(SolidSweep, ScalePointIsTakenInTheContoursFrame)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("point P = point(3, 0, 0);\npoint Q = point(3, 0, 1);\nvector ez = vector(0, 0, 1);\n"
                         "line K = circle(P, ez, 0.05 [m]);\nlist PQ = list(P, Q);\nline Path = polyLine(PQ);\n"
                         "function grow(t[]) = 1 + #t;\n"
                         "solid S = sweep(K, Path, sweepScaleLaw = grow, sweepScaleMode = scalePosition:, "
                         "sweepScalePoint = P, density = 1);\n"),
              0)
        << model.Messages();
    const MassInertia s = Global(model.Find<dmsSolid>("S"));
    ExpectRelative(s.mass, M_PI * 0.05 * 0.05, 2e-3, "cylinder");
    EXPECT_NEAR(s.cx, 3, 1e-4);
    EXPECT_NEAR(s.cy, 0, 1e-4);
    EXPECT_NEAR(s.cz, 0.5, 1e-3);
}

}  // namespace

namespace {

// What a pyramid or a sweep depends on: its lines and points, not the second base plane's point, the
// normal, the laws or the scale point. Each input here is fixed on a body of its own.
TEST(SolidSweep, DependenciesLeaveOutTheKeyParameters)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(std::string(kBase) + kSquare +
                         "function grow(t[]) = 1 + #t;\n"
                         "solid Py = pyramid(Square, Apex, O, pyramidP2 = Mid, pyramidV = down);\n"
                         "solid Sw = sweep(Small, Axis, sweepScaleLaw = grow, sweepScaleMode = scalePosition:, "
                         "sweepScalePoint = Mid);\n"),
              0)
        << model.Messages();
    auto fixOn = [&](const char* name) {
        auto* body = new MovingBody();
        model.root->AddChild(body, false, false);
        auto* object = model.Find<BaseGeom>(name);
        EXPECT_TRUE(object) << name;
        object->body = body;
        object->OnFixationChanged();
        return static_cast<Part*>(body);
    };
    Part* apex = fixOn("Apex");
    Part* second = fixOn("Mid");
    Part* normal = fixOn("down");
    Part* small = fixOn("Small");
    const DependencySets py = model.Find<dmsSolid>("Py")->CollectDependencies();
    EXPECT_EQ(py.bodies.count(apex), 1u);
    EXPECT_EQ(py.bodies.count(second), 0u);
    EXPECT_EQ(py.bodies.count(normal), 0u);
    const DependencySets sw = model.Find<dmsSolid>("Sw")->CollectDependencies();
    EXPECT_EQ(sw.bodies.count(small), 1u);
    EXPECT_EQ(sw.bodies.count(second), 0u);
    for (const char* name : {"Apex", "Mid", "down", "Small"})
        model.Find<BaseGeom>(name)->body = nullptr;
}

}  // namespace
