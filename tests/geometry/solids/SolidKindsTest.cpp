// The derived solids against closed forms and the kernel: the capsule's mass properties, the
// super-ellipsoid's (latitude exponent e2, longitude exponent e1) and its sections, the extrusion's
// frame halfway between its end planes, the half cylinder of revolution, and the Boolean volumes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>

#include "geometry/ru/Queries.h"
#include "geometry/solids/Solid.h"
#include "geometry/solids/SolidPrimitives.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

struct KindsModel : VectorPlaneModel {
    dmsSolid* Solid(const std::string& name) { return Find<dmsSolid>(name); }
    // Built, and its mass properties in its own frame.
    MassInertia Local(const std::string& name)
    {
        dmsSolid* s = Solid(name);
        EXPECT_NE(s, nullptr) << name;
        if (!s)
            return {};
        EXPECT_TRUE(s->BringUpToDate()) << name << Messages();
        return s->m_MIP_in_LSK;
    }
    MassInertia Global(const std::string& name)
    {
        dmsSolid* s = Solid(name);
        EXPECT_TRUE(s && s->BringUpToDate()) << name << Messages();
        return s ? s->MassInertiaIn(CoordinateFrame{}) : MassInertia{};
    }
    double KernelVolume(const std::string& name)
    {
        double v = 0;
        EXPECT_EQ(ru::get_volume(*SolidKernelContext(), Solid(name)->m_rgk_body_in_LSK, v), 0) << name;
        return v;
    }
};

// Capsule r = 1, L = 2, density 1: V = 4π/3 + 2π; Ixx = 0.4 Ms r² + 0.5 Mc r²;
// Iyy = Ms (t² + 83/320 r²) + Mc (L²/3 + r²)/4 with t = 3r/8 + L/2.
TEST(SolidKinds, CapsuleMassPropertiesAndTheZeroRadius)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point A = point(-1, 0, 0);\npoint B = point(1, 0, 0);\n"
                         "solid Cap = sphereLine(A, B, 1 [m], density = 1);\n"),
              0)
        << model.Messages();
    const MassInertia c = model.Local("Cap");
    EXPECT_NEAR(c.mass, 10.47198, 1e-5);
    EXPECT_NEAR(c.Ixx, 4.81711, 1e-5);
    EXPECT_NEAR(c.Iyy, 12.67109, 1e-5);
    EXPECT_NEAR(c.Izz, 12.67109, 1e-5);
    EXPECT_NEAR(c.cx, 0, 1e-12);
    // The body's own volume agrees with the closed form.
    EXPECT_NEAR(model.KernelVolume("Cap"), 10.47198, 1e-3);

    model.ClearCodes();
    model.Read("solid Z = sphereLine(A, B, 0 [m], density = 1);\n");
    EXPECT_TRUE(model.Logged(15, 5)) << model.Messages();
    if (dmsSolid* z = model.Solid("Z")) {
        EXPECT_FALSE(std::isnan(z->m_MIP_in_LSK.mass));
    }
}

struct SuperCase {
    double e1, e2, mass, ixx, iyy, izz;
    double loftTolerance;  // relative
};

// The sphere (1, 1), the double cone of latitude exponent 2 (two cones r = h = 1: V = 2π/3,
// Izz = 0.3 M r², Ixx = 2 m (3r²/20 + h²/10) with m = π/3), and the diamond cross-sections of longitude
// exponent 2 under a round meridian (V = ∫ 2(1 − z²) dz = 8/3).
TEST(SolidKinds, SuperEllipsoidClosedFormsFollowTheSurfacesExponents)
{
    const SuperCase cases[] = {
        {1, 1, 4.18879, 1.67552, 1.67552, 1.67552, 0.01},
        // The smooth loft rounds the double cone's edge at the equator: 1.2 % more volume.
        {1, 2, 2.09440, 0.52360, 0.52360, 0.62832, 0.015},
        {2, 1, 8.0 / 3, -1, -1, -1, 0.01},
    };
    for (const SuperCase& c : cases) {
        KindsModel model;
        std::ostringstream text;
        text << "point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
             << "solid E = superellipsoid(C, 1 [m], 1 [m], 1 [m], " << c.e1 << ", " << c.e2 << ", density = 1);\n";
        ASSERT_EQ(model.Read(text.str()), 0) << model.Messages();
        const MassInertia m = model.Local("E");
        EXPECT_NEAR(m.mass, c.mass, 1e-5) << c.e1 << " " << c.e2;
        if (c.ixx > 0) {
            EXPECT_NEAR(m.Ixx, c.ixx, 1e-5) << c.e1 << " " << c.e2;
            EXPECT_NEAR(m.Iyy, c.iyy, 1e-5) << c.e1 << " " << c.e2;
            EXPECT_NEAR(m.Izz, c.izz, 1e-5) << c.e1 << " " << c.e2;
        }
        // The lofted body agrees with the closed form.
        EXPECT_NEAR(model.KernelVolume("E"), c.mass, c.loftTolerance * c.mass) << c.e1 << " " << c.e2;
        // Sections: the poles and 20 rings of 20 points closed by the first again.
        const auto& s = static_cast<dmsSuperEllipsoid*>(model.Solid("E"))->m_section_points;
        ASSERT_EQ(s.size(), 22u);
        EXPECT_EQ(s.front().size(), 1u);
        EXPECT_EQ(s.back().size(), 1u);
        EXPECT_NEAR(s.front().front().z(), -1, 1e-12);
        for (std::size_t i = 1; i <= 20; ++i) {
            ASSERT_EQ(s[i].size(), 21u);
            EXPECT_EQ(s[i].front(), s[i].back());
        }
    }
}

// A given mass stays exact whatever the exponents.
TEST(SolidKinds, SuperEllipsoidGivenMass)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                         "solid E = superellipsoid(C, 1 [m], 2 [m], 0.5 [m], 0.3, 1.7, mass = 2 [kg]);\n"),
              0)
        << model.Messages();
    EXPECT_DOUBLE_EQ(model.Local("E").mass, 2.0);
}

// Super-ellipsoids alike in sizes and exponents each get a body of their own with the closed form's volume
// (4π/3 for the unit sphere); one differing in a semi-axis or an exponent never gets the body of another
// (8π/3 for the semi-axis 2; 2π/3 for the double cone).
TEST(SolidKinds, AlikeSuperEllipsoidsGetBodiesOfTheirOwnAndOthersTheirOwnShape)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                         "point Q = point(5, 0, 0);\nnode D = node(Q, 0, 0, 0);\n"
                         "solid E1 = superellipsoid(C, 1 [m], 1 [m], 1 [m], 1, 1, density = 1);\n"
                         "solid E2 = superellipsoid(D, 1 [m], 1 [m], 1 [m], 1, 1, density = 1);\n"
                         "solid E3 = superellipsoid(C, 2 [m], 1 [m], 1 [m], 1, 1, density = 1);\n"
                         "solid E4 = superellipsoid(D, 1 [m], 1 [m], 1 [m], 1, 2, density = 1);\n"
                         "solid E5 = superellipsoid(C, 1 [m], 1 [m], 1 [m], 1, 1, density = 1);\n"),
              0)
        << model.Messages();
    const struct {
        const char* name;
        double volume, tolerance;
    } cases[] = {{"E1", 4 * M_PI / 3, 0.01},
                 {"E2", 4 * M_PI / 3, 0.01},
                 {"E3", 8 * M_PI / 3, 0.01},
                 {"E4", 2 * M_PI / 3, 0.015},
                 {"E5", 4 * M_PI / 3, 0.01}};
    for (const auto& c : cases) {
        ASSERT_TRUE(model.Solid(c.name) && model.Solid(c.name)->BringUpToDate()) << c.name << model.Messages();
        EXPECT_NEAR(model.KernelVolume(c.name), c.volume, c.tolerance * c.volume) << c.name;
    }
    // No two solids share one shape: faceting or changing one leaves the others alone.
    for (const char* a : {"E1", "E2", "E5"})
        for (const char* b : {"E1", "E2", "E5"})
            if (a != b) {
                EXPECT_FALSE(model.Solid(a)->m_rgk_body_in_LSK == model.Solid(b)->m_rgk_body_in_LSK) << a << b;
            }
}

// A circle r = 0.1 in the xy plane at the origin, extruded between z = 1 and z = 3: the frame sits at
// z = 2, halfway between the end planes; the body spans ±1 about it. Coinciding points: (15,11).
TEST(SolidKinds, ExtrusionFrameSitsHalfwayAndCoincidingPointsAreRefused)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint A = point(0.5, 0, 1);\npoint B = point(0.5, 0, 3);\n"
                         "vector ez = vector(0, 0, 1);\nline K = circle(O, ez, 0.1 [m]);\n"
                         "solid E = extrude(K, A, B, density = 1000 [kg/m3]);\n"),
              0)
        << model.Messages();
    dmsSolid* e = model.Solid("E");
    ASSERT_TRUE(e->BringUpToDate());
    EXPECT_NEAR(e->m_LSK_in_SKP.origin.x, 0, 1e-9);
    EXPECT_NEAR(e->m_LSK_in_SKP.origin.y, 0, 1e-9);
    EXPECT_NEAR(e->m_LSK_in_SKP.origin.z, 2, 1e-9);
    const MassInertia local = e->m_MIP_in_LSK;
    EXPECT_NEAR(local.cz, 0, 1e-7);
    EXPECT_NEAR(local.mass, 1000 * M_PI * 0.01 * 2, 1e-4);
    EXPECT_NEAR(model.Global("E").cz, 2, 1e-7);

    model.ClearCodes();
    model.Read("solid Z = extrude(K, A, A, density = 1);\n");
    EXPECT_TRUE(model.Logged(15, 11)) << model.Messages();
    EXPECT_FALSE(model.Logged(47, 0)) << model.Messages();
}

// The rectangle 0 ≤ r ≤ 1, 0 ≤ z ≤ 2 in the xz plane turned by π about z at 1000 kg/m³: the half
// cylinder, mass 1000 π, centroid 4/(3π) = 0.424413 from the axis in the half-plane a quarter turn on,
// z = 1. Counted from ey the half-plane turns by a further quarter; the profile stored backwards
// gives the same values.
TEST(SolidKinds, HalfCylinderOfRevolution)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint R0 = point(1, 0, 0);\npoint R1 = point(1, 0, 2);\n"
                         "point R2 = point(0, 0, 2);\nvector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\n"
                         "vector ey = vector(0, 1, 0);\n"
                         "list F = list(O, R0, R1, R2, O);\nline P = polyLine(F);\n"
                         "list G = list(O, R2, R1, R0, O);\nline Q = polyLine(G);\n"
                         "solid H = spin(P, ez, spinFi = 180 [deg], density = 1000 [kg/m3]);\n"
                         "solid HB = spin(Q, ez, spinFi = 180 [deg], density = 1000 [kg/m3]);\n"
                         "solid HY = spin(P, ez, spinFi = 180 [deg], spinV0 = ey, density = 1000 [kg/m3]);\n"
                         "solid Full = spin(P, ez, density = 1000 [kg/m3]);\n"
                         "solid Given = spin(Q, ez, spinFi = 90 [deg], mass = 2 [kg]);\n"),
              0)
        << model.Messages();
    const double centroid = 4.0 / (3 * M_PI);
    for (const char* name : {"H", "HB"}) {
        const MassInertia h = model.Global(name);
        EXPECT_NEAR(h.mass, 3141.593, 1e-3) << name;
        EXPECT_NEAR(h.cx, 0, 1e-6) << name;
        EXPECT_NEAR(h.cy, centroid, 1e-6) << name;
        EXPECT_NEAR(h.cz, 1, 1e-6) << name;
    }
    const MassInertia y = model.Global("HY");
    EXPECT_NEAR(y.mass, 3141.593, 1e-3);
    EXPECT_NEAR(y.cx, -centroid, 1e-6);
    EXPECT_NEAR(y.cy, 0, 1e-6);
    // The half cylinder about its own centre (the cut in the xz plane, the centroid off it along y):
    // Izz = M r²/2 − M c², Iyy = M (3r² + h²)/12, Ixx = Iyy − M c²; no products.
    const MassInertia h = model.Global("H");
    const double M = 1000 * M_PI;
    EXPECT_NEAR(h.Izz, M / 2 - M * centroid * centroid, 1e-3);
    EXPECT_NEAR(h.Iyy, M * 7 / 12, 1e-3);
    EXPECT_NEAR(h.Ixx, M * 7 / 12 - M * centroid * centroid, 1e-3);
    EXPECT_NEAR(h.Ixy, 0, 1e-3);
    EXPECT_NEAR(h.Ixz, 0, 1e-3);
    EXPECT_NEAR(h.Iyz, 0, 1e-3);
    // The full cylinder: on the axis, M = 2000π, Izz = M/2, Ixx = Iyy = M (3 + 4)/12.
    const MassInertia f = model.Global("Full");
    EXPECT_NEAR(f.mass, 2 * M, 1e-3);
    EXPECT_NEAR(f.cx, 0, 1e-9);
    EXPECT_NEAR(f.cy, 0, 1e-9);
    EXPECT_NEAR(f.Izz, M, 1e-3);
    EXPECT_NEAR(f.Ixx, 2 * M * 7 / 12, 1e-3);
    // A given mass on the profile stored clockwise: positive mass and moments.
    const MassInertia g = model.Global("Given");
    EXPECT_NEAR(g.mass, 2, 1e-12);
    EXPECT_GT(g.Ixx, 0);
    EXPECT_GT(g.Iyy, 0);
    EXPECT_NEAR(g.Izz, 2 * 0.5 - 2 * std::pow(std::sqrt(2.0) * 2 / (3 * M_PI / 2) * 1, 2), 1e-6);
}

// A section that encloses nothing with the axis (a line parallel to it, 1 m off) turns into a tube's wall, a
// surface: given a density it is refused by the kernel's volume, not passed as a solid of no mass. The
// same wall joined to the axis by two radii turns into the cylinder V = π · 1² · 2.
TEST(SolidKinds, ASectionThatEnclosesNothingWithTheAxisIsRefused)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point A0 = point(0, 0, 0);\npoint R0 = point(1, 0, 0);\npoint R1 = point(1, 0, 2);\n"
                         "point A1 = point(0, 0, 2);\nvector ez = vector(0, 0, 1);\n"
                         "list W = list(R0, R1);\nline Wall = polyLine(W);\n"
                         "list F = list(A0, R0, R1, A1);\nline Open = polyLine(F);\n"
                         "solid C = spin(Open, ez, density = 1 [kg/m3]);\n"),
              0)
        << model.Messages();
    EXPECT_NEAR(model.Global("C").mass, 2 * M_PI, 1e-6);
    model.ClearCodes();
    EXPECT_NE(model.Read("solid T = spin(Wall, ez, density = 1 [kg/m3]);\n"), 0);
    EXPECT_TRUE(model.Logged(47, 0)) << model.Messages();
    EXPECT_TRUE(model.Logged(5, 100)) << model.Messages();
}

// A circle r = 0.1 about (1, 0, 0) in the xz plane (its own frame turned: local z along global y) turned half a
// turn about z: the angle reference, given globally, is taken into the circle's frame, so the half torus starts
// at the reference: centroid (2/π)(R² + r²/4)/R = 0.638210 from the axis, a quarter turn past the reference.
TEST(SolidKinds, TheAngleReferenceFollowsTheSectionsFrame)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point C = point(1, 0, 0);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                         "vector ez = vector(0, 0, 1);\nline K = circle(C, ey, 0.1 [m]);\n"
                         "solid HX = spin(K, ez, spinFi = 180 [deg], spinV0 = ex, density = 1);\n"
                         "solid HY = spin(K, ez, spinFi = 180 [deg], spinV0 = ey, density = 1);\n"),
              0)
        << model.Messages();
    const double d = 2 / M_PI * (1 + 0.01 / 4);
    const MassInertia x = model.Global("HX");
    EXPECT_NEAR(x.mass, M_PI * M_PI * 0.01, 1e-6);
    EXPECT_NEAR(x.cx, 0, 1e-6);
    EXPECT_NEAR(x.cy, d, 1e-6);
    const MassInertia y = model.Global("HY");
    EXPECT_NEAR(y.cx, -d, 1e-6);
    EXPECT_NEAR(y.cy, 0, 1e-6);
}

// Two unit cubes offset by half an edge along x: union 1.5, difference 0.5, intersection 0.5 (density 1).
// An operand that cannot be computed fails the union, which keeps its last body.
TEST(SolidKinds, BooleanVolumesAndAFailingOperand)
{
    KindsModel model;
    TestPoint* moving = model.AddPoint("M", {3, 0, 0});
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint H = point(0.5, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                         "node D = node(H, 0, 0, 0);\nsolid A = box(C, 1 [m], 1 [m], 1 [m]);\n"
                         "solid B = box(D, 1 [m], 1 [m], 1 [m]);\nlist AB = list(A, B);\n"
                         "solid U = union(AB, density = 1);\nsolid S = subtraction(A, B, density = 1);\n"
                         "solid I = intersection(A, B, density = 1);\n"
                         "solid Ball = sphere(M, 0.2 [m]);\nlist ABall = list(A, Ball);\n"
                         "solid UB = union(ABall, density = 1);\n"),
              0)
        << model.Messages();
    EXPECT_NEAR(model.Local("U").mass, 1.5, 1e-6);
    EXPECT_NEAR(model.Local("S").mass, 0.5, 1e-6);
    EXPECT_NEAR(model.Local("I").mass, 0.5, 1e-6);
    EXPECT_NEAR(model.Local("S").cx, -0.25, 1e-6);

    const double before = model.Local("UB").mass;
    EXPECT_NEAR(before, 1 + 4.0 / 3 * M_PI * 0.008, 1e-4);
    moving->fail = true;
    model.ClearCodes();
    EXPECT_FALSE(model.Solid("UB")->BringUpToDate());
    EXPECT_NEAR(model.Solid("UB")->m_MIP_in_LSK.mass, before, 1e-12);
}

struct Expected {
    const char* name;
    double mass;
    Vector3 centre;
    double ixx, iyy, izz, ixy;
};

// Two boxes joined, centres c_i, tensors about them: the joint centre and tensor by the parallel-axis rule,
// a negative mass taking a part away (inclusion-exclusion for an overlap).
Expected Joined(const char* name, std::initializer_list<std::array<double, 6>> boxes)
{
    // Each box: sides a, b, c, centre x, y and a sign.
    double m = 0, cx = 0, cy = 0;
    for (const auto& b : boxes) {
        const double mi = b[5] * b[0] * b[1] * b[2];
        m += mi;
        cx += mi * b[3];
        cy += mi * b[4];
    }
    cx /= m;
    cy /= m;
    Expected e{name, m, {cx, cy, 0}, 0, 0, 0, 0};
    for (const auto& b : boxes) {
        const double mi = b[5] * b[0] * b[1] * b[2], dx = b[3] - cx, dy = b[4] - cy;
        e.ixx += mi * (b[1] * b[1] + b[2] * b[2]) / 12 + mi * dy * dy;
        e.iyy += mi * (b[0] * b[0] + b[2] * b[2]) / 12 + mi * dx * dx;
        e.izz += mi * (b[0] * b[0] + b[1] * b[1]) / 12 + mi * (dx * dx + dy * dy);
        e.ixy -= mi * dx * dy;
    }
    return e;
}

// Density 1 throughout. The tube R = 0.5, r = 0.3, L = 2 cut from a cylinder by a longer coaxial one:
// m = π (R² − r²) L, Izz = m (R² + r²)/2, Ixx = m (3 (R² + r²) + L²)/12. The cone r = 0.5, h = 2 turned from
// its right-angled triangle: m = π r² h/3, centre h/4 above the base, Izz = 3 m r²/10, Ixx = 3 m (4r² + h²)/80.
// Two unit cubes overlapping in a 0.5 × 0.5 × 1 prism: the overlap counts once (1 + 1 − 0.25). The
// L-section (2 × 0.5 and 0.5 × 2.5 rectangles) extruded 1 m: the two boxes with their product of inertia.
TEST(SolidKinds, TubeConeOverlappingBoxesAndExtrudedLSection)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint Top = point(0, 0, 2);\npoint Below = point(0, 0, -1);\n"
                         "point Above = point(0, 0, 3);\nsolid Outer = cylinder(O, Top, 0.5 [m]);\n"
                         "solid Inner = cylinder(Below, Above, 0.3 [m]);\n"
                         "solid Tube = subtraction(Outer, Inner, density = 1);\n"
                         "point R = point(0.5, 0, 0);\nvector ez = vector(0, 0, 1);\nlist Tri = list(O, R, Top, O);\n"
                         "line Triangle = polyLine(Tri);\nsolid Cone = spin(Triangle, ez, density = 1);\n"
                         "node N1 = node(O, 0, 0, 0);\npoint H = point(0.5, 0.5, 0);\nnode N2 = node(H, 0, 0, 0);\n"
                         "solid B1 = box(N1, 1 [m], 1 [m], 1 [m]);\nsolid B2 = box(N2, 1 [m], 1 [m], 1 [m]);\n"
                         "list Both = list(B1, B2);\nsolid U = union(Both, density = 1);\n"
                         "point L2 = point(2, 0, 0);\npoint L3 = point(2, 0.5, 0);\npoint L4 = point(0.5, 0.5, 0);\n"
                         "point L5 = point(0.5, 3, 0);\npoint L6 = point(0, 3, 0);\n"
                         "list Corners = list(O, L2, L3, L4, L5, L6, O);\nline Section = polyLine(Corners);\n"
                         "point Up = point(0, 0, 1);\nsolid LBar = extrude(Section, O, Up, density = 1);\n"),
              0)
        << model.Messages();
    const double R2 = 0.25, r2 = 0.09, tube = M_PI * (R2 - r2) * 2;
    const double cone = M_PI * 0.25 * 2 / 3;
    Expected lbar = Joined("LBar", {{2, 0.5, 1, 1, 0.25, 1}, {0.5, 2.5, 1, 0.25, 1.75, 1}});
    lbar.centre.z = 0.5;
    const Expected cases[] = {
        {"Tube",
         tube,
         {0, 0, 1},
         tube * (3 * (R2 + r2) + 4) / 12,
         tube * (3 * (R2 + r2) + 4) / 12,
         tube * (R2 + r2) / 2,
         0},
        {"Cone", cone, {0, 0, 0.5}, 3 * cone * (1 + 4) / 80, 3 * cone * (1 + 4) / 80, 0.3 * cone * 0.25, 0},
        Joined("U", {{1, 1, 1, 0, 0, 1}, {1, 1, 1, 0.5, 0.5, 1}, {0.5, 0.5, 1, 0.25, 0.25, -1}}),
        lbar,
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        const MassInertia m = model.Global(e.name);
        const double tol = 1e-7 * e.mass;
        EXPECT_NEAR(m.mass, e.mass, tol);
        EXPECT_NEAR(m.cx, e.centre.x, 1e-7);
        EXPECT_NEAR(m.cy, e.centre.y, 1e-7);
        EXPECT_NEAR(m.cz, e.centre.z, 1e-7);
        EXPECT_NEAR(m.Ixx, e.ixx, tol);
        EXPECT_NEAR(m.Iyy, e.iyy, tol);
        EXPECT_NEAR(m.Izz, e.izz, tol);
        EXPECT_NEAR(m.Ixy, e.ixy, tol);
        EXPECT_NEAR(m.Ixz, 0, tol);
        EXPECT_NEAR(m.Iyz, 0, tol);
    }
}

// In a model whose lengths are millimetres and masses grams, plain numbers take those units, so a density
// 0.0078 is 0.0078 g/mm³ = 7800 kg/m³: the box 100 × 200 × 300 mm at (10, 20, 30) mm has m = 46.8 kg and
// Ixx = m (0.2² + 0.3²)/12 m²; given as 500 g it has m = 0.5 kg. In CGS the same numbers are centimetres,
// grams and g/cm³ (7.8 kg/m³): 1 × 2 × 3 m, m = 46.8 kg again, ten times further off the origin.
TEST(SolidKinds, PlainNumbersTakeTheModelsLengthAndMassUnits)
{
    const struct {
        const char* head;
        double length;  // metres per unit of length
    } systems[] = {{"set units = SI;\nset length = mm;\nset mass = g;\n", 0.001}, {"set units = CGS;\n", 0.01}};
    for (const auto& s : systems) {
        SCOPED_TRACE(s.head);
        KindsModel model;
        ASSERT_EQ(model.Read(std::string(s.head) + "point O = point(10, 20, 30);\nnode N = node(O, 0, 0, 0);\n"
                                                   "solid B = box(N, 100, 200, 300, density = 0.0078);\n"
                                                   "solid G = box(N, 100, 200, 300, mass = 500);\n"),
                  0)
            << model.Messages();
        const double a = 100 * s.length, b = 200 * s.length, c = 300 * s.length;
        const double m = 0.0078 * 1e-3 / std::pow(s.length, 3) * a * b * c;
        EXPECT_NEAR(m, 46.8, 1e-9);
        const MassInertia box = model.Global("B");
        EXPECT_NEAR(box.mass, m, 1e-9 * m);
        EXPECT_NEAR(box.cx, 10 * s.length, 1e-12);
        EXPECT_NEAR(box.cz, 30 * s.length, 1e-12);
        EXPECT_NEAR(box.Ixx, m * (b * b + c * c) / 12, 1e-9 * box.Ixx);
        EXPECT_NEAR(box.Iyy, m * (a * a + c * c) / 12, 1e-9 * box.Iyy);
        EXPECT_NEAR(box.Izz, m * (a * a + b * b) / 12, 1e-9 * box.Izz);
        const MassInertia given = model.Global("G");
        EXPECT_NEAR(given.mass, 0.5, 1e-12);
        EXPECT_NEAR(given.Ixx, 0.5 * (b * b + c * c) / 12, 1e-9 * given.Ixx);
    }
    UseSI();
}

// Solids built in a model placed turned a quarter about z (local (x, y, z) lies at (−y, x, z) + (10, 20, 30)):
// the cylinder r = 0.3 from (1, 2, 3) to (3, 4, 5) at density 2 has its axis along (−1, 1, 1)/√3 and the
// tensor It (E − n nᵀ) + Ia n nᵀ about its centre (7, 22, 34); the box 1 × 2 × 3 on a node at (1, 2, 3) takes
// the model's axes, so its local y side lies along global x: Ixx = m (1² + 3²)/12, Iyy = m (2² + 3²)/12; the
// cone r = 0.5, h = 2 turned about the local vertical through (1, 2, 0) has its centre h/4 above (8, 21, 30).
TEST(SolidKinds, SolidsOfAModelPlacedTurnedAndMoved)
{
    KindsModel model;
    model.root->placement.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    model.root->placement.origin = {10, 20, 30};
    ASSERT_EQ(model.Read("point A = point(1, 2, 3);\npoint B = point(3, 4, 5);\n"
                         "solid Cy = cylinder(A, B, 0.3 [m], density = 2);\n"
                         "node N = node(A, 0, 0, 0);\nsolid Bx = box(N, 1 [m], 2 [m], 3 [m], density = 1);\n"
                         "point F = point(1, 2, 0);\npoint R = point(1.5, 2, 0);\npoint T = point(1, 2, 2);\n"
                         "vector up = vector(0, 0, 1, point = F);\nlist Tri = list(F, R, T, F);\n"
                         "line Triangle = polyLine(Tri);\nsolid Cone = spin(Triangle, up, density = 1);\n"),
              0)
        << model.Messages();

    const double L = 2 * std::sqrt(3.0), m = 2 * M_PI * 0.09 * L;
    const double ia = m * 0.09 / 2, it = m * (3 * 0.09 + L * L) / 12;
    const Vector3 n = (1 / std::sqrt(3.0)) * Vector3{-1, 1, 1};
    const MassInertia cy = model.Global("Cy");
    EXPECT_NEAR(cy.mass, m, 1e-9 * m);
    EXPECT_NEAR(cy.cx, 7, 1e-9);
    EXPECT_NEAR(cy.cy, 22, 1e-9);
    EXPECT_NEAR(cy.cz, 34, 1e-9);
    const double nn[3] = {n.x, n.y, n.z};
    const double got[3][3] = {{cy.Ixx, cy.Ixy, cy.Ixz}, {cy.Ixy, cy.Iyy, cy.Iyz}, {cy.Ixz, cy.Iyz, cy.Izz}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got[i][j], it * ((i == j) - nn[i] * nn[j]) + ia * nn[i] * nn[j], 1e-9) << i << j;

    const MassInertia bx = model.Global("Bx");
    EXPECT_NEAR(bx.mass, 6, 1e-12);
    EXPECT_NEAR(bx.cx, 8, 1e-12);
    EXPECT_NEAR(bx.cy, 21, 1e-12);
    EXPECT_NEAR(bx.cz, 33, 1e-12);
    EXPECT_NEAR(bx.Ixx, 6 * (1 + 9) / 12.0, 1e-9);
    EXPECT_NEAR(bx.Iyy, 6 * (4 + 9) / 12.0, 1e-9);
    EXPECT_NEAR(bx.Izz, 6 * (1 + 4) / 12.0, 1e-9);
    EXPECT_NEAR(bx.Ixy, 0, 1e-9);

    const double cone = M_PI * 0.25 * 2 / 3;
    const MassInertia c = model.Global("Cone");
    EXPECT_NEAR(c.mass, cone, 1e-7 * cone);
    EXPECT_NEAR(c.cx, 8, 1e-7);
    EXPECT_NEAR(c.cy, 21, 1e-7);
    EXPECT_NEAR(c.cz, 30.5, 1e-7);
    EXPECT_NEAR(c.Izz, 0.3 * cone * 0.25, 1e-7 * cone);
    EXPECT_NEAR(c.Ixx, 3 * cone * (1 + 4) / 80, 1e-7 * cone);
    EXPECT_NEAR(c.Iyy, 3 * cone * (1 + 4) / 80, 1e-7 * cone);
}

// Solids of revolution a few centimetres across: the cone r = 20 mm, h = 50 mm at 7800 kg/m³ turned from its
// triangle (m = ρ π r² h/3, centre h/4 above the base, Izz = 3 m r²/10, Ixx = 3 m (4r² + h²)/80) and the ring
// of a 2 mm circle 10 mm from the axis (Pappus: V = 2π² R r²). They were refused by the sampling of their
// profile.
TEST(SolidKinds, SmallSolidsOfRevolution)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\npoint R = point(0.02, 0, 0);\npoint T = point(0, 0, 0.05);\n"
                         "vector ez = vector(0, 0, 1);\nvector ey = vector(0, 1, 0);\nlist Tri = list(O, R, T, O);\n"
                         "line Triangle = polyLine(Tri);\n"
                         "solid Cone = spin(Triangle, ez, density = 7800 [kg/m3]);\n"
                         "point C = point(0.01, 0, 0);\nline K = circle(C, ey, 0.002 [m]);\n"
                         "solid Ring = spin(K, ez, density = 7800 [kg/m3]);\n"),
              0)
        << model.Messages();
    const double r = 0.02, h = 0.05, m = 7800 * M_PI * r * r * h / 3;
    const MassInertia cone = model.Global("Cone");
    EXPECT_NEAR(cone.mass, m, 1e-7 * m);
    EXPECT_NEAR(cone.cz, h / 4, 1e-9);
    EXPECT_NEAR(cone.Izz, 0.3 * m * r * r, 1e-7 * 0.3 * m * r * r);
    EXPECT_NEAR(cone.Ixx, 3 * m * (4 * r * r + h * h) / 80, 1e-7 * 3 * m * (4 * r * r + h * h) / 80);
    // The ring's mass comes from its sampled section: within the sampling's chord of 1e-7 m on r = 2 mm.
    const double ring = 7800 * 2 * M_PI * M_PI * 0.01 * 0.002 * 0.002;
    EXPECT_NEAR(model.Global("Ring").mass, ring, 1e-4 * ring);
    EXPECT_NEAR(model.KernelVolume("Ring"), ring / 7800, 1e-6 * ring / 7800);
}

// Super-ellipsoids a few centimetres across: the sphere of 10 mm (exponents 1, 1) and the ellipsoid of semi-axes
// 5, 10 and 20 mm at 7800 kg/m³ have the closed forms' masses m = 4/3 π ρ abc, and their lofted bodies the
// volume within the loft's 1 %. Their section rings, a few millimetres apart, were merged into single points and
// the loft refused.
TEST(SolidKinds, SmallSuperEllipsoids)
{
    KindsModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                         "solid S = superellipsoid(C, 10 [mm], 10 [mm], 10 [mm], 1, 1, density = 7800 [kg/m3]);\n"
                         "solid E = superellipsoid(C, 5 [mm], 10 [mm], 20 [mm], 1, 1, density = 7800 [kg/m3]);\n"),
              0)
        << model.Messages();
    const struct {
        const char* name;
        double a, b, c;
    } cases[] = {{"S", 0.01, 0.01, 0.01}, {"E", 0.005, 0.01, 0.02}};
    for (const auto& e : cases) {
        SCOPED_TRACE(e.name);
        const double volume = 4.0 / 3 * M_PI * e.a * e.b * e.c;
        const MassInertia m = model.Local(e.name);
        EXPECT_NEAR(m.mass, 7800 * volume, 1e-9 * 7800 * volume);
        EXPECT_NEAR(m.Ixx, 0.2 * m.mass * (e.b * e.b + e.c * e.c), 1e-9 * m.Ixx);
        EXPECT_NEAR(model.KernelVolume(e.name), volume, 0.01 * volume);
    }
}

}  // namespace
