// The cantilever in a model written in another unit system: its points and a spring's stiffness and free length
// given as bare numbers of the model's units, its tip load in the system's force unit (dynes, pounds-force,
// kilograms-force), bend it as the same loads in SI do. The body's file stays in SI. Under its weight and a tip load of
// 1 N, plus a spring of 500 N/m from the tip to the ground, the tip rests at the reduced system's wᵀ (Ω² + k w wᵀ)⁻¹
// (f_g − w P), and its mesh sensor reads that deflection; the normal modes are those of Ω² + k w wᵀ.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

}  // namespace

TEST_F(CantileverModesTest, InAnyUnitSystemTheBeamTakesItsLoadsAsInSI)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, p = 1.0, spring = 500;
    const Eigen::VectorXd w = TipDeflections(beam);
    Eigen::VectorXd weight = Eigen::VectorXd::Zero(kModes);
    for (int c = 0; c < kModes; ++c)
        for (int j = 0; j <= kElements; ++j)
            weight(c) -= g * beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * w * w.transpose();
    const double rest = w.dot(k.ldlt().solve(weight - p * w));
    const std::vector<double> frequencies = ReducedFrequencies(k, Eigen::MatrixXd::Identity(kModes, kModes));
    struct System {
        const char* name;
        // One model unit in SI: of length, of force, and of a stiffness, which the model composes from its units
        // of mass and time (kg/s², g/s², lb/s², kgf s²/m / s²; in US not lbf/in, its force and length units).
        double length, force;
        const char* forceUnit;
        double stiffness;
    } systems[] = {{"SI", 1, 1, "N", 1},
                   {"CGS", 0.01, 1e-5, "din", 1e-3},
                   {"US", 0.0254, 4.44822, "lbf", 0.45359237},
                   {"MKGFS", 1, 9.80665, "kgf", 9.80665}};
    for (const System& s : systems) {
        SCOPED_TRACE(s.name);
        NextCase();
        AtomFlexData record = beam.Record(0);
        ASSERT_TRUE(fb::WriteMFBFile(record, dir / "beam.mfb", 1));
        const auto length = [&](double metres) { return Number(metres / s.length); };
        const std::string text = std::string("set units = ") + s.name +
                                 ";\n"
                                 "template T = FEModel(\"" +
                                 (dir / "beam.mfb").string() +
                                 "\");\n"
                                 "point P0 = point(0, 0, 0);\n"
                                 "node N0 = node(P0, 0, 0, 0);\n"
                                 "flexBody B = flexBody(T, N0);\n"
                                 "body G = body();\nset ground = G;\n"
                                 "joint J = rigid(list(G, B.ID_1));\n"
                                 "point tip = point(" +
                                 length(1) + ", 0, 0);\npoint below = point(" + length(1) + ", 0, " + length(-0.5) +
                                 ");\n"
                                 "vector down = vector(0, 0, -1);\nvector ez = vector(0, 0, 1);\n"
                                 "body G < (tip, below, down, ez);\n"
                                 "gravity earth = parallel(down);\n"
                                 "sensor load = " +
                                 Number(p / s.force) + " [" + s.forceUnit +
                                 "];\n"
                                 "force F = force(B.ID_21, tip, down, load, list(), fixing = unlock:);\n"
                                 "force K = springTrans(G, below, ez, B.ID_21, tip, " +
                                 Number(spring / s.stiffness) + ", s01 = " + length(0.5) +
                                 ");\n"
                                 "sensor_array tipMesh = sensorFLEX(B, 21);\n"
                                 "command modes = normalModes();\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        body = dynamic_cast<dmsFlexBody*>(store->FindByName("B"));
        ASSERT_NE(body, nullptr);
        const std::vector<double> f = NormalModes();
        ASSERT_EQ(f.size(), frequencies.size()) << ::testing::PrintToString(Logged());
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_NEAR(f[i] / frequencies[i], 1.0, 1e-6) << i;
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tipNode = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tipNode, nullptr);
        const double goal = kModes * 1e-4 / k(0, 0);
        EXPECT_NEAR(tipNode->globalFrame().origin.z, rest, goal);
        EXPECT_NEAR(Output("tipMesh", "posZ"), rest, goal);
        store->ReleaseModel();
    }
}
