// Mass properties an engineer checks by hand, read from model text: solids and masses on turned nodes and
// slanted axes (the tensor goes into global axes as R I Rᵀ, a mirror as H I H), hollow, cut and composite
// solids from the kernel body, solids of revolution and sweeps, an oblique extrusion and the belt of a link.
// Every expected value is a closed form written out here (or, for the belt, the shoelace moments of its
// outline), never a figure taken from a run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry/mass/dmsMIP.h"
#include "geometry/solids/Solid.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace solid_hand_checks {

using vectorplane_test::VectorPlaneModel;

// A 3×3 matrix written out, so that the expected tensors are worked apart from the program's own algebra.
struct M3 {
    double a[3][3] = {};
};

M3 Product(const M3& x, const M3& y)
{
    M3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                out.a[i][j] += x.a[i][k] * y.a[k][j];
    return out;
}

M3 Transposed(const M3& x)
{
    M3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.a[i][j] = x.a[j][i];
    return out;
}

// R I Rᵀ.
M3 Turned(const M3& r, const M3& inertia) { return Product(Product(r, inertia), Transposed(r)); }

M3 Diagonal(double xx, double yy, double zz)
{
    M3 out;
    out.a[0][0] = xx;
    out.a[1][1] = yy;
    out.a[2][2] = zz;
    return out;
}

// The reflection E − 2nnᵀ in a plane of unit normal n.
M3 Reflection(const double n[3])
{
    M3 out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.a[i][j] = (i == j ? 1.0 : 0.0) - 2 * n[i] * n[j];
    return out;
}

struct Expected {
    const char* name;
    double mass;
    double c[3];
    M3 inertia;        // about the centre, in global axes; off-diagonal elements are the tensor's
    double tolerance;  // relative to the largest of the mass and the moments
};

struct HandModel : VectorPlaneModel {
    MassInertia GlobalOf(const std::string& name)
    {
        dmsPassport* object = root->FindChild(name);
        if (auto* solid = dynamic_cast<dmsSolid*>(object)) {
            EXPECT_TRUE(solid->BringUpToDate()) << name << Messages();
            return solid->MassInertiaIn(CoordinateFrame{});
        }
        if (auto* mip = dynamic_cast<dmsMIP*>(object)) {
            EXPECT_TRUE(mip->BringUpToDate()) << name << Messages();
            return mip->MassInertiaIn(CoordinateFrame{});
        }
        ADD_FAILURE() << name << " is neither a solid nor a mass";
        return {};
    }
    void Check(const Expected& e)
    {
        SCOPED_TRACE(e.name);
        const MassInertia m = GlobalOf(e.name);
        double scale = std::fabs(e.mass);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                scale = std::max(scale, std::fabs(e.inertia.a[i][j]));
        const double tol = e.tolerance * scale;
        EXPECT_NEAR(m.mass, e.mass, tol);
        EXPECT_NEAR(m.cx, e.c[0], 1e-7);
        EXPECT_NEAR(m.cy, e.c[1], 1e-7);
        EXPECT_NEAR(m.cz, e.c[2], 1e-7);
        EXPECT_NEAR(m.Ixx, e.inertia.a[0][0], tol);
        EXPECT_NEAR(m.Iyy, e.inertia.a[1][1], tol);
        EXPECT_NEAR(m.Izz, e.inertia.a[2][2], tol);
        EXPECT_NEAR(m.Ixy, e.inertia.a[0][1], tol);
        EXPECT_NEAR(m.Ixz, e.inertia.a[0][2], tol);
        EXPECT_NEAR(m.Iyz, e.inertia.a[1][2], tol);
    }
};

const char* const kAxes = "point O = point(0, 0, 0);\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
                          "vector ez = vector(0, 0, 1);\nnode N0 = node(O, 0, 0, 0);\n";

// The node at (1, 2, 3) turned by 2π/3 about (1, 1, 1) (rotation vector 2π/(3√3) in each component) takes
// x to y, y to z and z to x. On it: a box 0.2 × 0.4 × 0.6 m at 1000 kg/m³ (48 kg, local diag(2.08, 1.6, 0.8)),
// and 2 kg with the tensor entered as Ixx 2, Ixy 0.5, Ixz 0, Iyy 3, Iyz 0, Izz 4 (the products entered as
// positive centrifugal moments, so the tensor holds −0.5). A cylinder r = 0.5 from O to (1, 2, 2) (h = 3,
// unit axis d) at 1000 kg/m³ has I = It E + (Ip − It) d dᵀ about its midpoint, Ip = m r²/2,
// It = m (3r² + h²)/12. Each solid and mass mirrored in the plane through (1, 0, 0), (0, 2, 0), (0, 0, 3)
// (unit normal (6, 3, 2)/7) has its centre reflected and the tensor H I H.
TEST(SolidHandChecks, TurnedAndMirroredPartsTakeTheirTensorIntoGlobalAxes)
{
    HandModel model;
    ASSERT_EQ(model.Read(std::string(kAxes) +
                         "point PA = point(1, 2, 3);\n"
                         "node NA = node(PA, 1.2091995761561452 [rad], 1.2091995761561452 [rad], "
                         "1.2091995761561452 [rad]);\n"
                         "solid BA = box(NA, 0.2 [m], 0.4 [m], 0.6 [m], density = 1000 [kg/m3]);\n"
                         "tensor T = tensor(2 [kg m2], 0.5 [kg m2], 0 [kg m2], 3 [kg m2], 0 [kg m2], 4 [kg m2]);\n"
                         "MIP MN = massNode(NA, 2 [kg], T);\n"
                         "point B2 = point(1, 2, 2);\n"
                         "solid CB = cylinder(O, B2, 0.5 [m], density = 1000 [kg/m3]);\n"
                         "point A = point(1, 0, 0);\npoint B = point(0, 2, 0);\npoint C = point(0, 0, 3);\n"
                         "plane P3 = planePPP(A, B, C);\n"
                         "solid MBA = mirror(BA, P3);\nMIP MMN = mirror(MN, P3);\n"),
              0)
        << model.Messages();
    M3 r;  // columns: the node's axes in global coordinates
    r.a[1][0] = r.a[2][1] = r.a[0][2] = 1;
    const M3 box = Turned(r, Diagonal(48 * (0.16 + 0.36) / 12, 48 * (0.04 + 0.36) / 12, 48 * (0.04 + 0.16) / 12));
    M3 entered = Diagonal(2, 3, 4);
    entered.a[0][1] = entered.a[1][0] = -0.5;
    const M3 node = Turned(r, entered);

    const double mc = 1000 * M_PI * 0.25 * 3, ip = mc * 0.25 / 2, it = mc * (3 * 0.25 + 9) / 12;
    const double d[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
    M3 cylinder;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            cylinder.a[i][j] = (i == j ? it : 0.0) + (ip - it) * d[i] * d[j];

    const double n[3] = {6.0 / 7, 3.0 / 7, 2.0 / 7};
    const double off = (1 - 1) * n[0] + 2 * n[1] + 3 * n[2];  // (c − (1, 0, 0))·n for c = (1, 2, 3)
    const double mirrored[3] = {1 - 2 * off * n[0], 2 - 2 * off * n[1], 3 - 2 * off * n[2]};
    const M3 h = Reflection(n);

    const Expected cases[] = {
        {"BA", 48, {1, 2, 3}, box, 1e-12},
        {"MN", 2, {1, 2, 3}, node, 1e-12},
        {"CB", mc, {0.5, 1, 1}, cylinder, 1e-12},
        {"MBA", 48, {mirrored[0], mirrored[1], mirrored[2]}, Turned(h, box), 1e-12},
        {"MMN", 2, {mirrored[0], mirrored[1], mirrored[2]}, Turned(h, node), 1e-12},
    };
    for (const Expected& e : cases)
        model.Check(e);
}

// The same box and mass in a model of millimetres, grams and degrees, all in plain numbers: 200 × 400 × 600 mm
// at 0.001 g/mm³ is 48 kg again; the node turned by 90 (degrees) about z takes x to y, so the box's global
// moments are (1.6, 2.08, 0.8); a tensor of 2e9 g mm² is 2 kg m², and one given in g cm² is 1e-7 kg m² each.
TEST(SolidHandChecks, PlainNumbersInMillimetresGramsAndDegrees)
{
    HandModel model;
    ASSERT_EQ(model.Read("set units = SI;\nset length = mm;\nset mass = g;\nset angle = deg;\n"
                         "point PA = point(1000, 2000, 3000);\nnode NA = node(PA, 0, 0, 90);\n"
                         "solid BA = box(NA, 200, 400, 600, density = 0.001);\n"
                         "tensor T = tensor(2e9, 0.5e9, 0, 3e9, 0, 4e9);\nMIP MN = massNode(NA, 2000, T);\n"
                         "tensor Tg = tensor(2 [g cm2], 0.5 [g cm2], 0 [g cm2], 3 [g cm2], 0 [g cm2], 4 [g cm2]);\n"
                         "point O = point(0, 0, 0);\nnode N0 = node(O, 0, 0, 0);\nMIP MG = massNode(N0, 2000, Tg);\n"),
              0)
        << model.Messages();
    // The factor of "deg" is 0.01745329251994, a little short of π/180: the turned axes are off by 3e-13.
    M3 node = Diagonal(3, 2, 4);
    node.a[0][1] = node.a[1][0] = 0.5;
    M3 grams = Diagonal(2e-7, 3e-7, 4e-7);
    grams.a[0][1] = grams.a[1][0] = -0.5e-7;
    const Expected cases[] = {
        {"BA", 48, {1, 2, 3}, Diagonal(1.6, 2.08, 0.8), 1e-12},
        {"MN", 2, {1, 2, 3}, node, 1e-12},
        {"MG", 2, {0, 0, 0}, grams, 1e-12},
    };
    for (const Expected& e : cases)
        model.Check(e);
}

// Hollow, cut and composite solids at density 1 unless given a mass:
// - a hollow sphere r1 = 1, r2 = 0.9 (a void shell inside): V = 4π(r1³ − r2³)/3, I = 2/5 m (r1⁵ − r2⁵)/(r1³ − r2³);
//   given 2 kg, the same shape with m = 2;
// - a cube of side 2 with a ball r = 0.5 taken out at (0.3, 0, 0): the centre moves to −mb·0.3/m and the
//   ball's moments come off by the parallel axes;
// - a bar 4 × 1 × 1 cut in two by a box 1 × 2 × 2 across its middle: two halves of 1.5 kg at x = ±1.25;
// - the octant of a ball r = 1 about the cube's corner (1, 1, 1): m = π/6, centre 3/8 in from the corner,
//   Ixx = (2/5 − 2·9/64) m, and the product ∫xy dV = 1/15 about the corner gives Ixy = −(1/15 − m·9/64);
// - a ball inside the cube united with it: the cube alone, whichever comes first;
// - a thin-walled tube r1 = 1, r2 = 0.95, h = 2 (the bore longer than the tube): m (3(r1² + r2²) + h²)/12 and
//   m (r1² + r2²)/2.
TEST(SolidHandChecks, HollowCutAndCompositeSolidsFromTheKernelBody)
{
    HandModel model;
    ASSERT_EQ(model.Read(std::string(kAxes) +
                         "solid S1 = sphere(O, 1 [m]);\nsolid S2 = sphere(O, 0.9 [m]);\n"
                         "solid Hollow = subtraction(S1, S2, density = 1);\n"
                         "solid HollowM = subtraction(S1, S2, mass = 2 [kg]);\n"
                         "solid Cube = box(N0, 2 [m], 2 [m], 2 [m]);\n"
                         "point K = point(0.3, 0, 0);\nsolid Cav = sphere(K, 0.5 [m]);\n"
                         "solid Cavity = subtraction(Cube, Cav, density = 1);\n"
                         "solid Bar = box(N0, 4 [m], 1 [m], 1 [m]);\nsolid Cutter = box(N0, 1 [m], 2 [m], 2 [m]);\n"
                         "solid Halves = subtraction(Bar, Cutter, density = 1);\n"
                         "point Corner = point(1, 1, 1);\nsolid Ball = sphere(Corner, 1 [m]);\n"
                         "solid Octant = intersection(Cube, Ball, density = 1);\n"
                         "list In = list(Cube, Cav);\nsolid Whole = union(In, density = 1);\n"
                         "list In2 = list(Cav, Cube);\nsolid Whole2 = union(In2, density = 1);\n"
                         "point Z2 = point(0, 0, 2);\npoint Zm = point(0, 0, -0.1);\npoint Zp = point(0, 0, 2.1);\n"
                         "solid Out = cylinder(O, Z2, 1 [m]);\nsolid Bore = cylinder(Zm, Zp, 0.95 [m]);\n"
                         "solid Tube = subtraction(Out, Bore, density = 1);\n"),
              0)
        << model.Messages();
    const double shell = 1 - 0.9 * 0.9 * 0.9, hollow = 4 * M_PI * shell / 3;
    const double k = 0.4 * (1 - std::pow(0.9, 5)) / shell;
    const double ball = 4 * M_PI * 0.125 / 3, cavity = 8 - ball, cx = -ball * 0.3 / cavity;
    const double cubeI = 8 * 8.0 / 12, ballI = 0.4 * ball * 0.25;
    const double octant = M_PI / 6, ixyOctant = -(1.0 / 15 - octant * 9 / 64);
    M3 octantI = Diagonal(1, 1, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            octantI.a[i][j] = i == j ? (0.4 - 2 * 9.0 / 64) * octant : ixyOctant;
    const double r1 = 1, r2 = 0.95, tube = M_PI * (r1 * r1 - r2 * r2) * 2;
    const double tubeT = tube * (3 * (r1 * r1 + r2 * r2) + 4) / 12, tubeA = tube * (r1 * r1 + r2 * r2) / 2;
    const Expected cases[] = {
        {"Hollow", hollow, {0, 0, 0}, Diagonal(k * hollow, k * hollow, k * hollow), 1e-7},
        {"HollowM", 2, {0, 0, 0}, Diagonal(2 * k, 2 * k, 2 * k), 1e-7},
        {"Cavity",
         cavity,
         {cx, 0, 0},
         Diagonal(cubeI - ballI, cubeI - ballI - ball * 0.09 - cavity * cx * cx,
                  cubeI - ballI - ball * 0.09 - cavity * cx * cx),
         1e-7},
        {"Halves",
         3,
         {0, 0, 0},
         Diagonal(3 * 2.0 / 12, 2 * (1.5 * 3.25 / 12 + 1.5 * 1.5625), 2 * (1.5 * 3.25 / 12 + 1.5 * 1.5625)),
         1e-7},
        {"Octant", octant, {0.625, 0.625, 0.625}, octantI, 1e-7},
        {"Whole", 8, {0, 0, 0}, Diagonal(cubeI, cubeI, cubeI), 1e-7},
        {"Whole2", 8, {0, 0, 0}, Diagonal(cubeI, cubeI, cubeI), 1e-7},
        {"Tube", tube, {0, 0, 1}, Diagonal(tubeT, tubeT, tubeA), 1e-7},
    };
    for (const Expected& e : cases)
        model.Check(e);
}

// Solids of revolution at density 1:
// - a circle r = 0.5 about (2, 0, 0) turned about z: the torus, V = 2π²Rr², Izz = m (R² + 3r²/4),
//   Ixx = Iyy = m (R²/2 + 5r²/8); given 2 kg, the same with m = 2;
// - the square 1 ≤ x ≤ 2, 0 ≤ z ≤ 1 turned about the line x = 3 (a vector from (3, 0, 0) to (3, 0, 1)): an
//   annulus of radii 1 and 2 about that line, m = 3π, Izz = m (1 + 4)/2, Ixx = m (1 + 4)/4 + m/12;
// - the unit square 0 ≤ x, z ≤ 1 turned by 90° about z: the quarter cylinder, centroid 4/(3π) off both axes,
//   and ∫xy dV = 1/8 gives Ixy = −(1/8 − m (4/(3π))²);
// - a ball r = 0.2 swept round the unit circle: the torus again.
TEST(SolidHandChecks, SolidsOfRevolutionMatchPappusAndTheTorus)
{
    HandModel model;
    ASSERT_EQ(model.Read(std::string(kAxes) +
                         "point TC = point(2, 0, 0);\nline Section = circle(TC, ey, 0.5 [m]);\n"
                         "solid Torus = spin(Section, ez, density = 1);\n"
                         "solid TorusM = spin(Section, ez, mass = 2 [kg]);\n"
                         "point R1 = point(1, 0, 0);\npoint R2 = point(2, 0, 0);\npoint R3 = point(2, 0, 1);\n"
                         "point R4 = point(1, 0, 1);\nlist RL = list(R1, R2, R3, R4, R1);\nline Rect = polyLine(RL);\n"
                         "point A1 = point(3, 0, 0);\npoint A2 = point(3, 0, 1);\nvector ax = vectorPP(A1, A2);\n"
                         "solid Annulus = spin(Rect, ax, density = 1);\n"
                         "point Q1 = point(1, 0, 0);\npoint Q2 = point(1, 0, 1);\npoint Q3 = point(0, 0, 1);\n"
                         "list QL = list(O, Q1, Q2, Q3, O);\nline Square = polyLine(QL);\n"
                         "solid Quarter = spin(Square, ez, spinFi = 90 [deg], density = 1);\n"
                         "line Unit = circle(O, ez, 1 [m]);\n"
                         "solid Ring = sphereDirectional(Unit, 0.2 [m], density = 1);\n"),
              0)
        << model.Messages();
    const auto torus = [](double R, double r, double m) {
        return Diagonal(m * (R * R / 2 + 5 * r * r / 8), m * (R * R / 2 + 5 * r * r / 8), m * (R * R + 0.75 * r * r));
    };
    const double mt = 2 * M_PI * M_PI * 2 * 0.25, mr = 2 * M_PI * M_PI * 1 * 0.04;
    const double ma = 3 * M_PI;
    const double mq = M_PI / 4, cq = 4 / (3 * M_PI);
    M3 quarter = Diagonal(mq * (0.25 + 1.0 / 3) - mq * (cq * cq + 0.25), mq * (0.25 + 1.0 / 3) - mq * (cq * cq + 0.25),
                          mq / 2 - 2 * mq * cq * cq);
    quarter.a[0][1] = quarter.a[1][0] = -(1.0 / 8 - mq * cq * cq);
    const Expected cases[] = {
        {"Torus", mt, {0, 0, 0}, torus(2, 0.5, mt), 1e-5},
        {"TorusM", 2, {0, 0, 0}, torus(2, 0.5, 2), 1e-5},
        {"Annulus", ma, {3, 0, 0.5}, Diagonal(ma * 5 / 4 + ma / 12, ma * 5 / 4 + ma / 12, ma * 5 / 2), 1e-7},
        {"Quarter", mq, {cq, cq, 0.5}, quarter, 1e-7},
        {"Ring", mr, {0, 0, 0}, torus(1, 0.2, mr), 1e-5},
    };
    for (const Expected& e : cases)
        model.Check(e);
}

// Extrusions and the link at density 1:
// - the unit circle extruded from O to (0, 1, 1): the section is projected on the plane normal to the
//   direction, an ellipse of semi-axes 1 (x) and 1/√2 (along u = (0, 1, −1)/√2), over the length √2: m = π, centre
//   (0, 0.5, 0.5), moments m (b²/4 + L²/12) about x, m (a²/4 + L²/12) about u and m (a² + b²)/4 about the
//   direction, so Iyy = Izz = (Iu + Id)/2 and Iyz = (Id − Iu)/2;
// - the open line O, (1, 0, 0), (1, 1, 0) extruded by 1 along z is closed by its chord: the right triangle's
//   prism, centroid (2/3, 1/3, 1/2), Ixx = Iyy = 1/36 + 0.5/12, Izz = 1/18 and Ixy = −(1/8 − 1/9);
// - the link of circles r1 = 0.5 at O and r2 = 0.25 at (2, 1, 0) with their outer tangents, 0.2 thick: the
//   outline's area and moments by the shoelace formulas over 40002 vertices of its arcs.
TEST(SolidHandChecks, ObliqueExtrusionAChordClosedSectionAndTheBeltOfALink)
{
    HandModel model;
    ASSERT_EQ(model.Read(std::string(kAxes) +
                         "line Unit = circle(O, ez, 1 [m]);\npoint D1 = point(0, 1, 1);\n"
                         "solid Oblique = extrude(Unit, O, D1, density = 1);\n"
                         "point A = point(1, 0, 0);\npoint B = point(1, 1, 0);\npoint Up = point(0, 0, 1);\n"
                         "list OAB = list(O, A, B);\nline Open = polyLine(OAB);\n"
                         "solid Prism = extrude(Open, O, Up, density = 1);\n"
                         "point P1 = point(2, 1, 0);\n"
                         "solid Belt = link(O, P1, 0.5 [m], 0.25 [m], 0.2 [m], ez, density = 1);\n"),
              0)
        << model.Messages();
    const double ix = M_PI * (0.5 / 4 + 2.0 / 12), iu = M_PI * (1.0 / 4 + 2.0 / 12), id = M_PI * 1.5 / 4;
    M3 oblique = Diagonal(ix, (iu + id) / 2, (iu + id) / 2);
    oblique.a[1][2] = oblique.a[2][1] = (id - iu) / 2;
    M3 prism = Diagonal(1.0 / 36 + 0.5 / 12, 1.0 / 36 + 0.5 / 12, 1.0 / 18);
    prism.a[0][1] = prism.a[1][0] = -(1.0 / 8 - 1.0 / 9);
    M3 belt = Diagonal(0.0750865143, 0.2269531532, 0.2991351110);
    belt.a[0][1] = belt.a[1][0] = -0.1012444259;
    const Expected cases[] = {
        {"Oblique", M_PI, {0, 0.5, 0.5}, oblique, 1e-7},
        {"Prism", 0.5, {2.0 / 3, 1.0 / 3, 0.5}, prism, 1e-7},
        {"Belt", 0.4356834722, {0.7488490155, 0.3744245077, 0}, belt, 1e-7},
    };
    for (const Expected& e : cases)
        model.Check(e);
}

}  // namespace solid_hand_checks
