// A mass object may carry a negative mass (a hole taken out of what else the body holds): it is taken where it
// is declared, and only a body whose total mass comes out negative is refused, with (17,0) naming the body at
// the statement that fixes the mass on it.
#include <gtest/gtest.h>

#include <string>

#include "model/variables/dmsSensor.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

using NegativeMass = JointTest;

TEST_F(NegativeMass, IsRefusedWhereItMakesItsBodysMassNegative)
{
    const char* declarations[] = {
        "massPoint(C, -2 [kg])",
        "massNode(N, -2 [kg], inertia)",
        "varMIP_1(N, -2 [kg], xc, ix, ix)",
    };
    for (const char* declaration : declarations) {
        SCOPED_TRACE(declaration);
        TearDown();
        SetUp();
        const std::uint64_t mark = Mark();
        const int code = Read(std::string("body K = body();\n"
                                          "point C = point(1 [m], 0 [m], 0 [m]);\n"
                                          "node N = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                          "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                                          "function xc(m[kg]) = 0.1 [m/kg] * #m;\n"
                                          "function ix(m[kg]) = 0.5 [m2] * #m;\n"
                                          "MIP m = ") +
                              declaration + ";\nbody K < (C, N, m);\n");
        EXPECT_NE(code, 0);
        EXPECT_EQ(error.line, 8);
        EXPECT_TRUE(Logged(mark, 17, 0));
        EXPECT_FALSE(Logged(mark, 5, 3));
    }
}

// 12 kg with the central tensor diag(10, 10, 10) kg m² at the origin, less a point mass of 1 kg 0.5 m out
// along x: 11 kg centred at x = -0.5/11 m; the two-mass rule m1 m2 / (m1 + m2) L² = -12/11 · 0.25 kg m²
// about y and z.
TEST_F(NegativeMass, TakesItsMassAndMomentsAwayFromTheBody)
{
    const std::uint64_t mark = Mark();
    ASSERT_EQ(Read("body K = body();\n"
                   "point O = point(0 [m], 0 [m], 0 [m]);\n"
                   "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "tensor inertia = mainTensor(10 [kg m2], 10 [kg m2], 10 [kg m2]);\n"
                   "MIP whole = massNode(N, 12 [kg], inertia);\n"
                   "point H = point(0.5 [m], 0 [m], 0 [m]);\n"
                   "MIP hole = massPoint(H, -1 [kg]);\n"
                   "body K < (O, N, whole, H, hole);\n"
                   "list L = list(K);\n"
                   "sensor_array S = MIP(N, L);\n"),
              0);
    EXPECT_FALSE(Logged(mark, 5, 3));
    const auto value = [this](const char* name) {
        double v = NAN;
        auto* sensor = dynamic_cast<dmsSensor*>(Find(std::string("S.") + name));
        EXPECT_TRUE(sensor && sensor->Value(v)) << name;
        return v;
    };
    EXPECT_NEAR(value("mass"), 11, 1e-12);
    EXPECT_NEAR(value("Xmc"), -0.5 / 11, 1e-12);
    EXPECT_NEAR(value("Ixx"), 10, 1e-12);
    EXPECT_NEAR(value("Iyy"), 10 - 3.0 / 11, 1e-12);
    EXPECT_NEAR(value("Izz"), 10 - 3.0 / 11, 1e-12);
}

TEST_F(NegativeMass, ZeroAndRoundingAboveMinusTolerancePass)
{
    ASSERT_EQ(Read("point C = point(1 [m], 0 [m], 0 [m]);\n"
                   "MIP a = massPoint(C, 0 [kg]);\n"
                   "MIP b = massPoint(C, -1e-9 [kg]);\n"),
              0);
}

}  // namespace
