// Solids read from model text: mass properties against closed forms, the kernel's volumes of the
// Boolean solids, copies that move and turn the mass properties, and the checks of the parameters.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Rotation.h"
#include "geometry/solids/Solid.h"
#include "geometry/ru/Queries.h"
#include "geometry/solids/SolidOperations.h"
#include "geometry/solids/SolidPrimitives.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vectorplane_test;

std::string ReadFixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "solids.mlr"); }

// Mass properties of a solid in the global frame.
MassInertia Global(dmsSolid* solid)
{
    EXPECT_TRUE(solid->BringUpToDate());
    return solid->MassInertiaIn(CoordinateFrame{});
}

void ExpectRelative(double actual, double expected, double tol, const char* what)
{
    EXPECT_NEAR(actual, expected, tol * std::max(1.0, std::fabs(expected))) << what;
}

struct SolidModel : VectorPlaneModel {
    dmsSolid* Solid(const std::string& name) { return Find<dmsSolid>(name); }
};

TEST(SolidText, FixtureReadsWritesAndReadsBackTheSame)
{
    const std::string original = ReadFixture();
    ASSERT_FALSE(original.empty());
    std::string first;
    {
        SolidModel model;
        ASSERT_EQ(model.Read(original), 0) << model.Messages();
        EXPECT_TRUE(model.Codes().empty()) << model.Messages();
        ASSERT_TRUE(modeltext::WriteModelText(first, *model.root, false));
    }
    SolidModel again;
    ASSERT_EQ(again.Read(first), 0) << first << again.Messages();
    std::string second;
    ASSERT_TRUE(modeltext::WriteModelText(second, *again.root, false));
    EXPECT_EQ(second, first);
    for (const char* piece :
         {"density = 1000 [kg/m3]", "mass = 3 [kg]", "sphere(Q, 500 [mm]", "union(both", "rotate(B, ez, 90 [deg]",
          "mirror(B, yz)", "sweepScaleMode = scaleAll:", "pyramidP2 = Mid",
          "linkCut = cutFirstPoint:", "revolve(Side, ez, spinFis = 180 [deg]", "extrude(Thin, ez, 0.2 [m]"})
        EXPECT_NE(first.find(piece), std::string::npos) << piece << "\n" << first;
}

// Closed forms: m = ρV and the inertia of each primitive about its centre.
TEST(SolidMass, PrimitivesMatchTheirClosedForms)
{
    SolidModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();

    const MassInertia box = Global(model.Solid("B"));
    ExpectRelative(box.mass, 6000, 1e-9, "box mass");
    ExpectRelative(box.Ixx, 6500, 1e-9, "box Ixx");
    ExpectRelative(box.Iyy, 5000, 1e-9, "box Iyy");
    ExpectRelative(box.Izz, 2500, 1e-9, "box Izz");

    const MassInertia cyl = Global(model.Solid("Cyl"));
    ExpectRelative(cyl.mass, 3, 1e-9, "cylinder mass");
    EXPECT_NEAR(cyl.cx, 0, 1e-12);
    EXPECT_NEAR(cyl.cy, 0, 1e-12);
    EXPECT_NEAR(cyl.cz, 1, 1e-12);
    ExpectRelative(cyl.Ixx, 1.75, 1e-9, "cylinder Ixx");
    ExpectRelative(cyl.Iyy, 1.75, 1e-9, "cylinder Iyy");
    ExpectRelative(cyl.Izz, 1.5, 1e-9, "cylinder Izz");

    const MassInertia sphere = Global(model.Solid("S"));
    ExpectRelative(sphere.mass, 7800 * 4.0 / 3.0 * M_PI * 0.125, 1e-9, "sphere mass");
    EXPECT_NEAR(sphere.mass, 4084.07, 0.01);
    EXPECT_NEAR(sphere.Ixx, 408.407, 0.001);
    EXPECT_NEAR(sphere.cx, 0.3, 1e-12);

    const MassInertia se = Global(model.Solid("SE"));
    ExpectRelative(se.mass, 1, 1e-9, "super-ellipsoid mass");
    ExpectRelative(se.Ixx, 2.6, 1e-9, "super-ellipsoid Ixx");
    ExpectRelative(se.Iyy, 2.0, 1e-9, "super-ellipsoid Iyy");
    ExpectRelative(se.Izz, 1.0, 1e-9, "super-ellipsoid Izz");

    // Capsule along z: its own x axis runs from O to Z2, so the axial moment is Izz here.
    const MassInertia cap = Global(model.Solid("Cap"));
    ExpectRelative(cap.mass, 10 * M_PI / 3, 1e-9, "capsule mass");
    EXPECT_NEAR(cap.Izz, 4.81711, 1e-5);
    EXPECT_NEAR(cap.Ixx, 12.67109, 1e-5);
    EXPECT_NEAR(cap.Iyy, 12.67109, 1e-5);
    EXPECT_NEAR(cap.cz, 1, 1e-12);

    // Neither mass nor density: zero properties.
    EXPECT_EQ(Global(model.Solid("B2")).mass, 0.0);
}

// Closed forms of the super-ellipsoid volume: a box-like (exponents → 0) limit is not reachable,
// but exponent 2 in both gives the octahedron |x/a| + |y/b| + |z/c| ≤ 1 of volume 4abc/3.
TEST(SolidMass, SuperEllipsoidVolumeOfTheOctahedron)
{
    double volume = 0, ixx = 0, iyy = 0, izz = 0;
    SuperEllipsoidUnitProperties(1, 2, 3, 2, 2, volume, ixx, iyy, izz);
    EXPECT_NEAR(volume, 4.0 * 6 / 3, 1e-12);
    // Octahedron |x|+|y|+|z| ≤ 1 scaled: ∫z² dV = (2/5)·(1/3)·... for a = b = c = 1, ∫x² dV = 2/15.
    SuperEllipsoidUnitProperties(1, 1, 1, 2, 2, volume, ixx, iyy, izz);
    EXPECT_NEAR(izz, 2 * 2.0 / 15, 1e-12);
    EXPECT_NEAR(ixx, 2 * 2.0 / 15, 1e-12);
}

TEST(SolidMass, BooleanSolidsFromTheKernelBody)
{
    SolidModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();

    const MassInertia u = Global(model.Solid("U"));
    ExpectRelative(u.mass, 3000, 1e-6, "union mass");
    EXPECT_NEAR(u.cx, 1.0 / 6, 1e-6);
    EXPECT_NEAR(u.cy, 1.0 / 3, 1e-6);
    EXPECT_NEAR(u.cz, 0, 1e-6);
    ExpectRelative(u.Ixx, 3500.0 / 3, 1e-6, "union Ixx");
    ExpectRelative(u.Iyy, 3500.0 / 3, 1e-6, "union Iyy");
    ExpectRelative(u.Izz, 5500.0 / 3, 1e-6, "union Izz");
    ExpectRelative(u.Ixy, -1000.0 / 3, 1e-6, "union Ixy");

    // The sphere (r 0.15 at (0.3, 0.2, 0.1)) lies inside the box: box volume minus sphere volume, and the
    // centre moves away from the hole: c = −V_s·q / (V_b − V_s).
    const MassInertia d = Global(model.Solid("D"));
    const double vs = 4.0 / 3.0 * M_PI * 0.15 * 0.15 * 0.15;
    ExpectRelative(d.mass, 1000 * (6 - vs), 1e-6, "subtraction mass");
    EXPECT_NEAR(d.cx, -vs * 0.3 / (6 - vs), 1e-6);

    // Box 1×2×3 centred at the origin cut by the cylinder r 1 on z from 0 to 2: mass given.
    const MassInertia i = Global(model.Solid("I"));
    ExpectRelative(i.mass, 2, 1e-9, "intersection mass");
    EXPECT_NEAR(i.cz, 0.75, 1e-6);
}

// The call a failed Boolean operation names in its message, as the user reads it in the log: the tool taken as it
// is, or first moved into the target's frame; the union's next body likewise.
TEST(SolidMass, BooleanFailuresNameTheirCallsAsTheUserReadsThem)
{
    using Function = RGK::Generators::Boolean::Function;
    const struct {
        std::string text, expected;
    } cases[] = {
        {solidcalls::BooleanCallText(static_cast<int>(Function::Subtract), false),
         "ru::make_boolean_copy_inputs(context, target_body, tool_body, RGK::Generators::Boolean::Function::Subtract, "
         "m_rgk_body_in_LSK)"},
        {solidcalls::BooleanCallText(static_cast<int>(Function::Intersect), true),
         "ru::make_boolean_copy_inputs(context, target_body, tool_body_in_target_body_LSK, "
         "RGK::Generators::Boolean::Function::Intersect, m_rgk_body_in_LSK)"},
        {solidcalls::UnionCallText(false), "ru::make_boolean_copy_inputs(context, union_result, current_body, "
                                           "RGK::Generators::Boolean::Function::Unite, union_result)"},
        {solidcalls::UnionCallText(true), "ru::make_boolean_copy_inputs(context, union_result, transformed_body, "
                                          "RGK::Generators::Boolean::Function::Unite, union_result)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(SolidMass, CopiesKeepTheMassAndMoveOrTurnTheRest)
{
    SolidModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    const MassInertia moved = Global(model.Solid("M"));
    ExpectRelative(moved.mass, 6000, 1e-6, "moved mass");
    EXPECT_NEAR(moved.cx, 2, 1e-6);
    ExpectRelative(moved.Ixx, 6500, 1e-6, "moved Ixx");

    const MassInertia turned = Global(model.Solid("R"));
    ExpectRelative(turned.mass, 6000, 1e-6, "turned mass");
    ExpectRelative(turned.Ixx, 5000, 1e-6, "turned Ixx");
    ExpectRelative(turned.Iyy, 6500, 1e-6, "turned Iyy");
    ExpectRelative(turned.Izz, 2500, 1e-6, "turned Izz");

    // The mirror in x = 0 of a box centred on it: same mass, same place, left-handed frame.
    dmsSolid* mirror = model.Solid("Mi");
    const MassInertia mirrored = Global(mirror);
    ExpectRelative(mirrored.mass, 6000, 1e-6, "mirrored mass");
    EXPECT_GT(mirrored.mass, 0);
    ExpectRelative(mirrored.Ixx, 6500, 1e-6, "mirrored Ixx");
    const Matrix3& axes = mirror->m_LSK_in_SKP.axes;
    EXPECT_NEAR(dot(cross(axes.column(0), axes.column(1)), axes.column(2)), -1, 1e-12);
}

// A cylinder r = 0.5 from P (1, 2, 3) to Q (4, 6, 3) at 2 kg/m³ (m = 2.5π, axis d = (0.6, 0.8, 0)) has the
// tensor It·(E − d dᵀ) + Ia·d dᵀ about its centre, Ia = m r²/2, It = m (3r² + L²)/12 with L = 5. Turned a
// quarter about the vertical through P (the axis vector starts there), its far end goes to (−3, 5, 3) and d
// to (−0.8, 0.6, 0); mirrored in the plane through Q with normal (1, 1, 0)/√2, its centre (2.5, 4, 3) goes
// to (6, 7.5, 3) and d to (−0.8, −0.6, 0); moved 2 m along (1, 1, 0)/√2, only the centre moves.
TEST(SolidMass, CopiesTurnAboutTheAxisThroughItsStartPointAndMirrorInAPlaneAwayFromTheOrigin)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point P = point(1 [m], 2 [m], 3 [m]);\npoint Q = point(4 [m], 6 [m], 3 [m]);\n"
                         "vector up = vector(0, 0, 1, point = P);\nvector w = vector(1, 1, 0);\n"
                         "plane across = planePV(Q, w);\n"
                         "solid Cy = cylinder(P, Q, 0.5 [m], density = 2 [kg/m3]);\n"
                         "solid Turned = rotate(Cy, up, 90 [deg]);\nsolid Mirrored = mirror(Cy, across);\n"
                         "solid Moved = move(Cy, w, 2 [m]);\n"),
              0)
        << model.Messages();
    const double m = 2.5 * M_PI, ia = m * 0.25 / 2, it = m * (0.75 + 25) / 12, s = std::sqrt(0.5);
    const struct {
        const char* name;
        Vector3 centre, axis;
    } cases[] = {
        {"Cy", {2.5, 4, 3}, {0.6, 0.8, 0}},
        {"Turned", {-1, 3.5, 3}, {-0.8, 0.6, 0}},
        {"Mirrored", {6, 7.5, 3}, {-0.8, -0.6, 0}},
        {"Moved", {2.5 + 2 * s, 4 + 2 * s, 3}, {0.6, 0.8, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MassInertia got = Global(model.Solid(c.name));
        const Vector3& d = c.axis;
        ExpectRelative(got.mass, m, 1e-9, "mass");
        EXPECT_NEAR(got.cx, c.centre.x, 1e-9);
        EXPECT_NEAR(got.cy, c.centre.y, 1e-9);
        EXPECT_NEAR(got.cz, c.centre.z, 1e-9);
        EXPECT_NEAR(got.Ixx, it * (1 - d.x * d.x) + ia * d.x * d.x, 1e-9);
        EXPECT_NEAR(got.Iyy, it * (1 - d.y * d.y) + ia * d.y * d.y, 1e-9);
        EXPECT_NEAR(got.Izz, it, 1e-9);
        EXPECT_NEAR(got.Ixy, (ia - it) * d.x * d.y, 1e-9);
        EXPECT_NEAR(got.Ixz, 0, 1e-9);
        EXPECT_NEAR(got.Iyz, 0, 1e-9);
    }
}

TEST(SolidMass, MassInertiaInATurnedFrameSwapsIxxAndIyy)
{
    SolidModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    dmsSolid* box = model.Solid("B");
    ASSERT_TRUE(box->BringUpToDate());
    CoordinateFrame turned;
    turned.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    turned.origin = {1, 0, 0};
    const MassInertia m = box->MassInertiaIn(turned);
    ExpectRelative(m.Ixx, 5000, 1e-12, "Ixx");
    ExpectRelative(m.Iyy, 6500, 1e-12, "Iyy");
    // The origin (0,0,0) seen from a frame at (1,0,0) turned a quarter: local (0, 1, 0).
    EXPECT_NEAR(m.cx, 0, 1e-12);
    EXPECT_NEAR(m.cy, 1, 1e-12);
    const MassInertia same = box->MassInertiaIn(box->m_LSK_in_SKP);
    EXPECT_EQ(same.Ixx, box->m_MIP_in_LSK.Ixx);
    EXPECT_EQ(same.mass, box->m_MIP_in_LSK.mass);
}

struct CheckCase {
    const char* statement;
    int group;
    int code;
};

TEST(SolidChecks, FaultyParametersAreReported)
{
    const CheckCase cases[] = {
        {"solid X = box(C, 1 [m], 1 [m], 1 [m], mass = 1 [kg], density = 1 [kg/m3]);", 15, 16},
        {"solid X = sphere(O, -0.001 [m]);", 15, 5},
        {"solid X = box(C, 1 [m], -0.001 [m], 1 [m]);", 15, 5},
        {"solid X = sphere(O, 1 [kg]);", 5, 103},
        {"solid X = box(C, 1 [m], 1 [m], 1 [m], mass = -1e-7 [kg]);", 5, 3},
        {"solid X = box(C, 1 [m], 1 [m], 1 [m], density = 5 [kg]);", 5, 4},
        {"solid X = cylinder(O, O, 1 [m]);", 15, 11},
        {"solid X = sphereLine(O, O, 1 [m]);", 15, 24},
        {"solid X = superellipsoid(C, 1 [m], 1 [m], 1 [m], 2.1, 1);", 15, 3},
        {"solid X = superellipsoid(C, 1 [m], 1e-9 [m], 1 [m], 1, 1);", 15, 5},
        {"solid X = subtraction(B, B);", 5, 1},
        {"solid X = sphere(O, 0 [m]);", 47, 0},
        {"point Z9 = point(0, 0, 1);\nsolid X = cylinder(O, Z9, 0 [m]);", 15, 5},
        {"point Z9 = point(0, 0, 1);\nsolid X = cylinder(O, Z9, 1e-12 [m]);", 15, 5},
        {"solid X = box(C, 0 [m], 1 [m], 1 [m]);", 47, 0},
        {"solid X = intersection(B, B);", 5, 1},
    };
    for (const CheckCase& c : cases) {
        SolidModel model;
        ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                             "solid B = box(C, 1 [m], 1 [m], 1 [m]);\n"),
                  0)
            << model.Messages();
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
}

TEST(SolidChecks, EdgeValuesThatPass)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                         "solid E2 = superellipsoid(C, 1 [m], 1 [m], 1 [m], 2, 2, density = 1);\n"
                         "solid L = box(C, 1 [m], 1 [m], 1 [m], mass = -1e-9 [kg]);\n"
                         "solid R = sphere(O, 500 [mm], mass = 2 [kg]);\n"),
              0)
        << model.Messages();
    EXPECT_TRUE(model.Codes().empty()) << model.Messages();
    EXPECT_NEAR(Global(model.Solid("E2")).mass, 4.0 / 3, 1e-12);
    EXPECT_NEAR(Global(model.Solid("R")).Ixx, 0.4 * 2 * 0.25, 1e-12);
}

TEST(SolidChecks, ContactShapeIsKeptAndUpdatedInPlace)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nscalar r = 1 [m];\nsolid S = sphere(O, r);\n"), 0)
        << model.Messages();
    dmsSolid* sphere = model.Solid("S");
    ASSERT_TRUE(sphere->BringUpToDate());
    const auto shape = sphere->ContactGeometry();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->kind, 15);
    EXPECT_EQ(shape->semiAxes.x, 1.0);
    ASSERT_EQ(model.Read("scalar r2 = 2 [m];\n"), 0) << model.Messages();
    sphere->SetParam(1, model.Find("r2"));
    ASSERT_TRUE(sphere->Rebuild()) << model.Messages();
    EXPECT_EQ(sphere->ContactGeometry(), shape);
    EXPECT_EQ(shape->semiAxes.x, 2.0);
}

// A cut end is the straight edge across its centre. Equal radii r at distance D cut at the first
// centre: the rectangle 2rD and one half disc beyond the second centre. Unequal radii cut at the
// second centre: the first circle's far sector r1²(π/2 + α) and the polygon through the tangent
// points and the cut edge (shoelace), sin α = (r1 − r2)/D.
TEST(SolidLink, CutEndsAreStraightEdgesThroughTheirCentres)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point A = point(0, 0, 0);\npoint B = point(2, 0, 0);\nvector ez = vector(0, 0, 1);\n"
                         "solid F = link(A, B, 0.5 [m], 0.5 [m], 0.1 [m], ez, linkCut = cutFirstPoint:, "
                         "density = 1000 [kg/m3]);\n"
                         "solid S = link(A, B, 0.5 [m], 0.25 [m], 0.2 [m], ez, linkCut = cutSecondPoint:, "
                         "density = 1);\n"
                         "solid N = link(A, B, 0.5 [m], 0.5 [m], 0.1 [m], ez, linkCut = cutNone:, density = 1);\n"),
              0)
        << model.Messages();
    const double r = 0.5, D = 2;
    const double rectangle = 2 * r * D, halfDisc = M_PI * r * r / 2;
    const MassInertia f = Global(model.Solid("F"));
    ExpectRelative(f.mass, 1000 * 0.1 * (rectangle + halfDisc), 1e-6, "first end cut");
    const double cx = (rectangle * 1 + halfDisc * (D + 4 * r / (3 * M_PI))) / (rectangle + halfDisc);
    EXPECT_NEAR(f.cx, cx, 1e-6);
    EXPECT_NEAR(f.cy, 0, 1e-6);

    const double r1 = 0.5, r2 = 0.25, a = std::asin((r1 - r2) / D);
    const double x3 = r1 * std::sin(a), y3 = r1 * std::cos(a);
    const double area = r1 * r1 * (M_PI / 2 + a) + (2 * r2 + 2 * y3 - x3 * r2);
    ExpectRelative(Global(model.Solid("S")).mass, 0.2 * area, 1e-6, "second end cut");
    ExpectRelative(Global(model.Solid("N")).mass, 0.1 * (M_PI * r * r + rectangle), 1e-6, "no cut");
}

}  // namespace

namespace {

TEST(SolidFixation, FollowsItsBodyDuringARunAndReturnsAfterIt)
{
    SolidModel model;
    auto* body = new MovingBody();  // not listed: the fixed model needs no ground for it
    model.root->AddChild(body, false, false);
    body->Motion().globalFrame.origin = {1, 0, 0};
    ASSERT_EQ(model.Read("point P = point(0, 0, 3);\nsolid S = sphere(P, 1 [m], mass = 2 [kg]);\n"), 0)
        << model.Messages();
    dmsSolid* s = model.Solid("S");
    s->body = body;
    ASSERT_TRUE(s->Verify());
    const MassInertia before = s->m_MIP_in_LSK;
    ASSERT_TRUE(model.store->FixModel()) << model.Messages();
    // The body turns a quarter about x and moves to (0, 5, 0): the centre (0,0,3), at (-1,0,3) in the
    // body, goes to (-1, 2, 0); the mass properties stay as they were.
    axisRotationMatrix(0, M_PI / 2, body->Motion().globalFrame.axes);
    body->Motion().globalFrame.origin = {0, 5, 0};
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(s->BringUpToDate());
    ExpectNear(s->m_LSK_in_SKP.origin, {-1, 2, 0});
    EXPECT_EQ(s->m_MIP_in_LSK.Ixx, before.Ixx);
    const MassInertia inBody = s->MassInertiaIn(body->globalFrame());
    EXPECT_NEAR(inBody.cx, -1, 1e-12);
    EXPECT_NEAR(inBody.cz, 3, 1e-12);
    ASSERT_TRUE(model.store->ReleaseModel());
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(s->m_LSK_in_SKP, CoordinateFrame{{0, 0, 3}, Matrix3::identity()}, 1e-15));
    s->body = nullptr;
}

TEST(SolidFixation, AFailedRebuildKeepsTheLastGoodBody)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point P = point(0, 0, 0);\nscalar r = 1 [m];\nscalar bad = -1 [m];\n"
                         "solid S = sphere(P, r, density = 1);\n"),
              0)
        << model.Messages();
    dmsSolid* s = model.Solid("S");
    ASSERT_TRUE(s->BringUpToDate());
    const double mass = s->m_MIP_in_LSK.mass;
    s->SetParam(1, model.Find("bad"));
    model.ClearCodes();
    EXPECT_FALSE(s->Rebuild());
    EXPECT_TRUE(model.Logged(15, 5)) << model.Messages();
    EXPECT_EQ(s->m_MIP_in_LSK.mass, mass);
}

}  // namespace

namespace {

// Equal radii r at distance D, thickness t: the stadium πr² + 2rD times t. Unequal radii: the belt
// of two circles, area r1²(π/2 + α) + r2²(π/2 − α) + (r1 + r2)·D·cos α with sin α = (r1 − r2)/D.
TEST(SolidLink, VolumeOfTheExtrudedBeltMatchesItsClosedForm)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point A = point(0, 0, 0);\npoint B = point(2, 0, 0);\npoint B2 = point(2, 0, 0.5);\n"
                         "vector ez = vector(0, 0, 1);\n"
                         "solid L = link(A, B, 0.5 [m], 0.5 [m], 0.1 [m], ez, density = 1000 [kg/m3]);\n"
                         "solid U = link(A, B2, 0.5 [m], 0.25 [m], 0.2 [m], ez, density = 1);\n"),
              0)
        << model.Messages();
    const MassInertia l = Global(model.Solid("L"));
    ExpectRelative(l.mass, 1000 * 0.1 * (M_PI * 0.25 + 2 * 0.5 * 2), 1e-6, "stadium mass");
    EXPECT_NEAR(l.cx, 1, 1e-6);
    EXPECT_NEAR(l.cz, 0, 1e-6);
    const double D = 2, r1 = 0.5, r2 = 0.25, a = std::asin((r1 - r2) / D);
    const double area = r1 * r1 * (M_PI / 2 + a) + r2 * r2 * (M_PI / 2 - a) + (r1 + r2) * D * std::cos(a);
    const MassInertia u = Global(model.Solid("U"));
    ExpectRelative(u.mass, 0.2 * area, 1e-6, "belt mass");
    // The contour lies in the plane through the midpoint of the centres.
    EXPECT_NEAR(u.cz, 0.25, 1e-6);
}

TEST(SolidLink, NestedCirclesAndAnOrientationAlongTheCentresAreReported)
{
    const CheckCase cases[] = {
        {"solid X = link(A, B, 2 [m], 0.5 [m], 0.1 [m], ez);", 15, 35},
        {"solid X = link(A, B, 0.5 [m], 0.5 [m], 0.1 [m], ex);", 15, 36},
        {"solid X = link(A, B, 0.5 [m], 0.5 [m], 0 [m], ez);", 15, 5},
        {"solid X = link(A, B, 0.5 [m], 0.5 [kg], 0.1 [m], ez);", 5, 103},
    };
    for (const CheckCase& c : cases) {
        SolidModel model;
        ASSERT_EQ(model.Read("point A = point(0, 0, 0);\npoint B = point(1, 0, 0);\nvector ez = vector(0, 0, 1);\n"
                             "vector ex = vector(1, 0, 0);\n"),
                  0)
            << model.Messages();
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
}

}  // namespace

namespace {

// The cylinder's frame comes from the unit axis: orthonormal for a long axis and along global x.
TEST(SolidFrames, CylinderAxesAreOrthonormalForAnyAxis)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint F = point(0, 0, 100);\npoint X = point(3, 0, 0);\n"
                         "solid Long = cylinder(O, F, 1 [m]);\nsolid AlongX = cylinder(O, X, 1 [m]);\n"),
              0)
        << model.Messages();
    for (const char* name : {"Long", "AlongX"}) {
        dmsSolid* c = model.Solid(name);
        ASSERT_TRUE(c->BringUpToDate()) << name;
        const Matrix3& m = c->m_LSK_in_SKP.axes;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(dot(m.column(i), m.column(j)), i == j ? 1.0 : 0.0, 1e-12) << name;
        EXPECT_NEAR(dot(cross(m.column(0), m.column(1)), m.column(2)), 1.0, 1e-12) << name;
    }
    ExpectNear(model.Solid("AlongX")->m_LSK_in_SKP.axes.column(2), {1, 0, 0});
}

}  // namespace

namespace {

// A radius of 0 passes the check and the kernel refuses it: (47,0) with the call, then (5,100); the
// solid keeps its last body, mass properties and frame together.
TEST(SolidFrames, AKernelFailureKeepsTheLastGeometry)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point P = point(1, 0, 0);\npoint Q = point(5, 0, 0);\nscalar r = 1 [m];\n"
                         "scalar zero = 0 [m];\nsolid S = sphere(P, r, density = 1);\n"),
              0)
        << model.Messages();
    dmsSolid* s = model.Solid("S");
    ASSERT_TRUE(s->BringUpToDate());
    const MassInertia before = s->m_MIP_in_LSK;
    s->SetParam(0, model.Find("Q"));
    s->SetParam(1, model.Find("zero"));
    model.ClearCodes();
    EXPECT_FALSE(s->Rebuild());
    EXPECT_TRUE(model.Logged(47, 0)) << model.Messages();
    EXPECT_TRUE(model.Logged(5, 100)) << model.Messages();
    EXPECT_NE(model.Messages().find("ru::make_sphere"), std::string::npos) << model.Messages();
    EXPECT_EQ(s->m_MIP_in_LSK.mass, before.mass);
    EXPECT_EQ(s->m_MIP_in_LSK.Ixx, before.Ixx);
    ExpectNear(s->m_LSK_in_SKP.origin, {1, 0, 0});
}

// A primitive brought up to date again (as it is for every object fixed beside it on a body) keeps the kernel body
// it made while its sizes stay, moved or not; a new size makes a new body of the new volume.
TEST(SolidFrames, APrimitiveMakesItsBodyAgainOnlyWhenASizeChanges)
{
    struct Case {
        const char* text;
        int sizeSlot;
        double newVolume;  // after the size in sizeSlot became 2 m
    };
    const Case cases[] = {
        {"solid S = box(N, 1 [m], 1 [m], 1 [m]);\n", 1, 2.0},
        {"solid S = cylinder(P, Q, 1 [m]);\n", 2, 4 * M_PI},
        {"solid S = sphere(P, 1 [m]);\n", 1, 32 * M_PI / 3},
        {"solid S = sphereLine(P, Q, 1 [m]);\n", 2, 4 * M_PI + 32 * M_PI / 3},
    };
    for (const Case& c : cases) {
        SolidModel model;
        ASSERT_EQ(model.Read(std::string("point P = point(0, 0, 0);\npoint Q = point(0, 0, 1);\n"
                                         "point R = point(3, 0, 0);\npoint RQ = point(3, 0, 1);\n"
                                         "node N = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "node NR = node(R, 0 [rad], 0 [rad], 0 [rad]);\nscalar two = 2 [m];\n") +
                             c.text),
                  0)
            << c.text << model.Messages();
        dmsSolid* s = model.Solid("S");
        ASSERT_TRUE(s->BringUpToDate()) << c.text;
        const RGK::Topols::Body first = s->get_rgk_body_in_LSK();
        ASSERT_FALSE(first.IsEmpty()) << c.text;
        ASSERT_TRUE(s->BringUpToDate()) << c.text;
        EXPECT_TRUE(s->get_rgk_body_in_LSK() == first) << c.text;
        // Moved by 3 m along x, sizes as they were.
        const bool box = std::string(c.text).find("box") != std::string::npos;
        s->SetParam(0, model.Find(box ? "NR" : "R"));
        if (c.sizeSlot == 2)
            s->SetParam(1, model.Find("RQ"));
        ASSERT_TRUE(s->Rebuild()) << c.text << model.Messages();
        EXPECT_TRUE(s->get_rgk_body_in_LSK() == first) << c.text;
        EXPECT_DOUBLE_EQ(s->m_LSK_in_SKP.origin.x, 3.0) << c.text;
        s->SetParam(c.sizeSlot, model.Find("two"));
        ASSERT_TRUE(s->Rebuild()) << c.text << model.Messages();
        EXPECT_FALSE(s->get_rgk_body_in_LSK() == first) << c.text;
        double volume = 0;
        ASSERT_EQ(ru::get_volume(*SolidKernelContext(), s->get_rgk_body_in_LSK(), volume), RGK::Common::Success);
        EXPECT_NEAR(volume, c.newVolume, 0.01 * c.newVolume) << c.text;
    }
}

}  // namespace

namespace {

// A circle r = 0.1 extruded 0.2 at 1000 kg/m³: the cylinder's closed forms.
TEST(SolidExtrude, CircleExtrudedIsACylinder)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint T = point(0, 0, 0.2);\nvector ez = vector(0, 0, 1);\n"
                         "line K = circle(O, ez, 0.1 [m]);\nsolid E = extrude(K, O, T, density = 1000 [kg/m3]);\n"),
              0)
        << model.Messages();
    const MassInertia e = Global(model.Solid("E"));
    ExpectRelative(e.mass, 6.283185307, 1e-6, "extrusion mass");
    EXPECT_NEAR(e.Izz, 0.0314159265, 1e-7);
    EXPECT_NEAR(e.Ixx, 0.0366519143, 1e-7);
    EXPECT_NEAR(e.Iyy, 0.0366519143, 1e-7);
    EXPECT_NEAR(e.cz, 0.1, 1e-7);
}

}  // namespace

namespace {

// A circle r = 0.1 about (1, 0, 0) in the xz plane turned about z: a torus, V = 2π²Rr² (Pappus); a
// half turn gives half of it; angles of 0 and 7 rad and a reference vector along the axis are refused.
TEST(SolidSpin, TorusByPappusAndTheAngleChecks)
{
    SolidModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint C = point(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                         "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\n"
                         "line K = circle(C, ey, 0.1 [m]);\nsolid T = spin(K, ez, density = 1);\n"
                         "solid H = spin(K, ez, spinFi = 180 [deg], spinV0 = ex, density = 1);\n"),
              0)
        << model.Messages();
    const double torus = 2 * M_PI * M_PI * 1.0 * 0.01;
    ExpectRelative(Global(model.Solid("T")).mass, torus, 1e-5, "torus");
    ExpectRelative(Global(model.Solid("H")).mass, torus / 2, 1e-5, "half torus");
    const CheckCase cases[] = {
        {"solid X = spin(K, ez, spinFi = 0);", 15, 12},
        {"solid X2 = spin(K, ez, spinFi = 7);", 15, 12},
        {"solid X3 = spin(K, ez, spinV0 = ez);", 15, 23},
    };
    for (const CheckCase& c : cases) {
        model.ClearCodes();
        model.Read(c.statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.statement << "\n" << model.Messages();
    }
}

}  // namespace

namespace {

// The swept solids of the fixture: a circle r = 0.05 swept 1 m at 1000 kg/m³ (7.85398 kg,
// Izz = mr²/2), the square pyramid a = 2, h = 3 (V = a²h/3), its frustum with the given mass, the
// sphere r = 0.2 along 1 m (πr²L + 4πr³/3) and the link cut at its first centre (2rD + πr²/2).
TEST(SolidMass, SweptSolidsOfTheFixture)
{
    SolidModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    const MassInertia sw = Global(model.Solid("Sw"));
    EXPECT_NEAR(sw.mass, 7.85398, 1e-5);
    EXPECT_NEAR(sw.Izz, 0.0098175, 1e-7);
    EXPECT_GT(Global(model.Solid("SwL")).mass, 0);
    ExpectRelative(Global(model.Solid("Py")).mass, 4, 1e-6, "pyramid");
    const MassInertia fr = Global(model.Solid("Fr"));
    ExpectRelative(fr.mass, 2, 1e-12, "frustum");
    // The frustum of the square pyramid between z = 0 and 1.5: centroid from the closed form
    // z̄ = h(A1 + 2√(A1A2) + 3A2)/(4(A1 + √(A1A2) + A2)) with A1 = 4, A2 = 1, h = 1.5.
    EXPECT_NEAR(fr.cz, 1.5 * (4 + 2 * 2 + 3) / (4 * (4 + 2 + 1)), 1e-6);
    const double r = 0.2;
    ExpectRelative(Global(model.Solid("SD")).mass, M_PI * r * r + 4 * M_PI * r * r * r / 3, 1e-4, "capsule");
    const double D = std::sqrt(0.5 * 0.5 + 1.0);
    ExpectRelative(Global(model.Solid("LkC")).mass, 0.1 * (2 * 0.5 * D + M_PI * 0.25 / 2), 1e-6, "cut link");
}

}  // namespace
