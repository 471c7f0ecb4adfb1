// A body sums a mass whose centre and moments are functions of its mass together with a point mass, by the
// parallel-axis rule: checked against the closed form, then again after the variable mass changed.
#include <gtest/gtest.h>

#include <string>

#include "geometry/mass/VariableMIP.h"
#include "mechanics/bodies/dmsBody.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

using VariableMassBody = JointTest;

// A global mass record: mass, centre, inertia about the centre.
struct Expected {
    double m, cx, cy, cz, Ixx, Iyy, Izz, Ixy, Ixz, Iyz;
};

void ExpectRecord(const MassInertia& g, const Expected& e)
{
    constexpr double tol = 1e-9;
    EXPECT_NEAR(g.mass, e.m, tol);
    EXPECT_NEAR(g.cx, e.cx, tol);
    EXPECT_NEAR(g.cy, e.cy, tol);
    EXPECT_NEAR(g.cz, e.cz, tol);
    EXPECT_NEAR(g.Ixx, e.Ixx, tol);
    EXPECT_NEAR(g.Iyy, e.Iyy, tol);
    EXPECT_NEAR(g.Izz, e.Izz, tol);
    EXPECT_NEAR(g.Ixy, e.Ixy, tol);
    EXPECT_NEAR(g.Ixz, e.Ixz, tol);
    EXPECT_NEAR(g.Iyz, e.Iyz, tol);
}

TEST_F(VariableMassBody, SumsTheVariableMassByTheParallelAxisRule)
{
    ASSERT_EQ(Read("body K = body();\n"
                   "point C = point(1 [m], 2 [m], 3 [m]);\n"
                   "node NC = node(C, 0, 0, 1.5707963267948966 [rad]);\n"
                   "point Q = point(-1 [m], 0 [m], 0 [m]);\n"
                   "function xc(m[kg]) = 0.1 [m/kg] * #m;\n"
                   "function ix(m[kg]) = 0.5 [m2] * #m;\n"
                   "function ip(m[kg]) = 0.25 [m2] * #m;\n"
                   "MIP mv = varMIP_1(NC, 4 [kg], xc, ix, ip);\n"
                   "MIP mq = massPoint(Q, 4 [kg]);\n"
                   "body K < (C, NC, Q, mv, mq);\n"),
              0);
    auto* body = Body("K");
    ASSERT_NE(body, nullptr);
    // mv: 4 kg at (1, 2.4, 3), tensor diag(1, 2, 1); mq: 4 kg at (-1, 0, 0). Centre (0, 1.2, 1.5); each mass is
    // d = ±(1, 1.2, 1.5) from it, |d|² = 4.69: the shift adds 4 (|d|² − d_i²) to the diagonal and −4 d_i d_j to
    // the products, twice.
    ExpectRecord(body->GlobalMassInertia(), {8, 0, 1.2, 1.5, 1 + 2 * 4 * (4.69 - 1), 2 + 2 * 4 * (4.69 - 1.44),
                                             1 + 2 * 4 * (4.69 - 2.25), -2 * 4 * 1.2, -2 * 4 * 1.5, -2 * 4 * 1.8});

    // Down to 2 kg: x_c 0.2, tensor diag(0.5, 1, 0.5) at (1, 2.2, 3). Total 6 kg, centre (-1/3, 2.2/3, 1);
    // offsets d1 = (4/3, 4.4/3, 2) for 2 kg and d2 = (-2/3, -2.2/3, -1) for 4 kg.
    auto* mv = dynamic_cast<dmsMIPVariable*>(Find("mv"));
    ASSERT_NE(mv, nullptr);
    mv->AddMass(-2);
    const double a = 4.0 / 3, b = 4.4 / 3, c = 2, p = -2.0 / 3, q = -2.2 / 3, r = -1;
    ExpectRecord(body->GlobalMassInertia(),
                 {6, -1.0 / 3, 2.2 / 3, 1, 0.5 + 2 * (b * b + c * c) + 4 * (q * q + r * r),
                  1 + 2 * (a * a + c * c) + 4 * (p * p + r * r), 0.5 + 2 * (a * a + b * b) + 4 * (p * p + q * q),
                  -2 * a * b - 4 * p * q, -2 * a * c - 4 * p * r, -2 * b * c - 4 * q * r});
}

}  // namespace
