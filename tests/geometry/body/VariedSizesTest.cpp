// A step of an analysis that varies model parameters gives scalars new values: every solid, mass and special body
// built on them is made again, and the bodies they are fixed on take the new mass, centre and moments into the
// model prepared for the run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mechanics/bodies/dmsBody.h"
#include "model/core/ParameterVariation.h"
#include "tests/geometry/KernelJointFixture.h"

namespace {

class VariedSizes : public KernelJointTest {
protected:
    ::MassInertia MassOf(const std::string& name)
    {
        ::MassInertia m;
        auto* body = dynamic_cast<dmsBodyClassic*>(Body(name));
        EXPECT_NE(body, nullptr) << name;
        if (body)
            body->MassInertia(m);
        return m;
    }
};

struct Expected {
    const char* body;
    double mass;
    Vector3 centre;
    double ixx, iyy, izz;
};

void ExpectMass(const ::MassInertia& m, const Expected& e)
{
    SCOPED_TRACE(e.body);
    const double tol = 1e-9 * std::max(1.0, e.mass);
    EXPECT_NEAR(m.mass, e.mass, tol);
    ExpectNear({m.cx, m.cy, m.cz}, e.centre, 1e-9);
    EXPECT_NEAR(m.Ixx, e.ixx, tol);
    EXPECT_NEAR(m.Iyy, e.iyy, tol);
    EXPECT_NEAR(m.Izz, e.izz, tol);
}

// A: a cube of side a at 1000 kg/m³ centred on the node at (x, 0, 0), united with a unit cube at (3, 0, 0);
// B: a sphere of radius r and density rho at O; C: the pulley of radius r and thickness 0.2 m at P at
// density rho (axial moment m r²/2, transverse m (3r² + L²)/12); H: a mass m0 at P with the principal
// moments (i, i, i). a = 1 → 2, x = 0 → -1, r = 0.5 → 0.25, rho = 1000 → 2000, m0 = 2 → 5, i = 1 → 3.
TEST_F(VariedSizes, SolidsMassesAndSpecialBodiesFollowTheScalarsTheyAreBuiltOn)
{
    ASSERT_EQ(Read(Scene() + "scalar a = 1 [m];\nscalar x = 0 [m];\nscalar r = 0.5 [m];\n"
                             "scalar rho = 1000 [kg/m3];\nscalar m0 = 2 [kg];\nscalar i = 1 [kg m2];\n"
                             "point PX = point(x, 0 [m], 0 [m]);\nnode NX = nodePoint(PX);\n"
                             "point X3 = point(3 [m], 0 [m], 0 [m]);\nnode N3 = nodePoint(X3);\n"
                             "solid Cube = box(NX, a, a, a);\nsolid Unit = box(N3, 1 [m], 1 [m], 1 [m]);\n"
                             "list Both = list(Cube, Unit);\nsolid U = union(Both, density = 1000 [kg/m3]);\n"
                             "solid Ball = sphere(O, r, density = rho);\n"
                             "body C = pulleyCyl(P, ez, r, 0.2 [m], density = rho);\n"
                             "tensor T = mainTensor(i, i, i);\nnode NP = nodePoint(P);\nMIP M = massNode(NP, m0, T);\n"
                             "body A < (U);\nbody B < (Ball);\nbody H < (M);\nset ground = G;\n"),
              0)
        << error.code << " at " << error.line << ":" << error.column;

    auto expected = [](double a, double x, double r, double rho, double m0, double i) {
        const double cube = 1000 * a * a * a, unit = 1000, total = cube + unit;
        const double cx = (cube * x + unit * 3) / total;
        const double shift = cube * (x - cx) * (x - cx) + unit * (3 - cx) * (3 - cx);
        const double ball = rho * 4.0 / 3.0 * M_PI * r * r * r, pulley = rho * M_PI * r * r * 0.2;
        const double transverse = pulley * (3 * r * r + 0.04) / 12;
        return std::vector<Expected>{
            {"A",
             total,
             {cx, 0, 0},
             (cube * a * a + unit) / 6,
             (cube * a * a + unit) / 6 + shift,
             (cube * a * a + unit) / 6 + shift},
            {"B", ball, {0, 0, 0}, 0.4 * ball * r * r, 0.4 * ball * r * r, 0.4 * ball * r * r},
            {"C", pulley, {1, 2, 3}, transverse, transverse, pulley * r * r / 2},
            {"H", m0, {1, 2, 3}, i, i, i},
        };
    };
    for (const Expected& e : expected(1, 0, 0.5, 1000, 2, 1))
        ExpectMass(MassOf(e.body), e);

    const std::vector<dmsPassport*> varied{Find("a"), Find("x"), Find("r"), Find("rho"), Find("m0"), Find("i")};
    ASSERT_TRUE(ApplyVariedValues(varied, {2, -1, 0.25, 2000, 5, 3}, false));
    ASSERT_TRUE(store->IsFixed());
    for (const Expected& e : expected(2, -1, 0.25, 2000, 5, 3))
        ExpectMass(MassOf(e.body), e);
}

// Each solid on a body of its own, at density rho: the box a × 2 × 3 m centred on O (Ixx = m (2² + 3²)/12,
// Iyy = m (a² + 3²)/12, Izz = m (a² + 2²)/12); the cylinder of radius r from O to (0, 0, 2) (Izz = m r²/2,
// Ixx = m (3r² + 2²)/12 about its centre); the sphere of radius r at O (0.4 m r²); the tube cut from that
// cylinder by a longer coaxial one of radius ri (m = ρ π (r² − ri²) 2, Izz = m (r² + ri²)/2,
// Ixx = m (3 (r² + ri²) + 2²)/12). First the density alone changes (1000 → 2500), then the sizes alone
// (a 1 → 1.5, r 0.5 → 0.4, ri 0.2 → 0.3): the bodies take the new properties each time.
TEST_F(VariedSizes, BodiesFollowADensityOrASizeChangedOnItsOwn)
{
    ASSERT_EQ(
        Read(Scene() +
             "scalar a = 1 [m];\nscalar r = 0.5 [m];\nscalar ri = 0.2 [m];\n"
             "scalar rho = 1000 [kg/m3];\nnode NO = nodePoint(O);\n"
             "point Top = point(0 [m], 0 [m], 2 [m]);\npoint Below = point(0 [m], 0 [m], -1 [m]);\n"
             "point Above = point(0 [m], 0 [m], 3 [m]);\n"
             "solid Bx = box(NO, a, 2 [m], 3 [m], density = rho);\n"
             "solid Cy = cylinder(O, Top, r, density = rho);\n"
             "solid Sp = sphere(O, r, density = rho);\n"
             "solid Outer = cylinder(O, Top, r);\nsolid Inner = cylinder(Below, Above, ri);\n"
             "solid Hol = subtraction(Outer, Inner, density = rho);\n"
             "body E = body();\nbody A < (Bx);\nbody B < (Cy);\nbody H < (Sp);\nbody E < (Hol);\nset ground = G;\n"),
        0)
        << error.code << " at " << error.line << ":" << error.column;

    auto expected = [](double a, double r, double ri, double rho) {
        const double box = rho * a * 6, cyl = rho * M_PI * r * r * 2, ball = rho * 4.0 / 3.0 * M_PI * r * r * r;
        const double tube = rho * M_PI * (r * r - ri * ri) * 2, sum = r * r + ri * ri;
        return std::vector<Expected>{
            {"A", box, {0, 0, 0}, box * 13 / 12, box * (a * a + 9) / 12, box * (a * a + 4) / 12},
            {"B", cyl, {0, 0, 1}, cyl * (3 * r * r + 4) / 12, cyl * (3 * r * r + 4) / 12, cyl * r * r / 2},
            {"H", ball, {0, 0, 0}, 0.4 * ball * r * r, 0.4 * ball * r * r, 0.4 * ball * r * r},
            {"E", tube, {0, 0, 1}, tube * (3 * sum + 4) / 12, tube * (3 * sum + 4) / 12, tube * sum / 2},
        };
    };
    for (const Expected& e : expected(1, 0.5, 0.2, 1000))
        ExpectMass(MassOf(e.body), e);

    ASSERT_TRUE(ApplyVariedValues({Find("rho")}, {2500}, false));
    ASSERT_TRUE(store->IsFixed());
    for (const Expected& e : expected(1, 0.5, 0.2, 2500))
        ExpectMass(MassOf(e.body), e);

    ASSERT_TRUE(ApplyVariedValues({Find("a"), Find("r"), Find("ri")}, {1.5, 0.4, 0.3}, false));
    for (const Expected& e : expected(1.5, 0.4, 0.3, 2500))
        ExpectMass(MassOf(e.body), e);
}

}  // namespace
