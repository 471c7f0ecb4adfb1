// The cantilever at rest under loads, against the closed forms of the beam within the four modes' truncation and
// exactly against the reduced system: its own weight, a tip load with a spring from the tip to the ground, a
// force on a lever beyond the tip with a rotary spring, its weight hinged at the root and held by a tip spring
// (the reactions of a statically determinate beam), and the drag of a wind on the tip.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <string>
#include <vector>

#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// Welded at its root and bent by its own weight alone: the tip rests at the reduced system's
// Σ_k w_k (−g Σ_j m_j w_jk) / ω_k², within the four modes' truncation the uniform load's q L⁴ / (8EI).
TEST_F(CantileverModesTest, ItsOwnWeightSagsTheTipByTheUniformLoadsDeflection)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    double reduced = 0;
    for (int c = 0; c < kModes; ++c) {
        double weight = 0;
        for (int j = 0; j <= kElements; ++j)
            weight += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
        reduced += beam.w(kElements, c) * (-g * weight) / (beam.omega(c) * beam.omega(c));
    }
    EXPECT_NEAR(reduced / (-kRhoA * g * std::pow(kLength, 4) / (8 * kEI)), 1.0, 0.002);
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         kWelded + "vector down = vector(0, 0, -1);\n"
                                   "gravity earth = parallel(down);\n"))
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    // The modal forces are within the force goal of 1e-4.
    EXPECT_NEAR(tip->globalFrame().origin.z, reduced, kModes * 1e-4 / (beam.omega(0) * beam.omega(0)));
    store->ReleaseModel();
}

// A spring of 500 N/m from the tip node to the ground along z: the modes are those of Ω² + k w wᵀ (w the
// tip's deflection per mode), and a 1 N tip load deflects the tip by P / (3EI/L³ + k) within the modes'
// truncation, exactly by the reduced system's wᵀ (Ω² + k w wᵀ)⁻¹ w P.
TEST_F(CantileverModesTest, ASpringFromTheTipToTheGroundStiffensTheBeam)
{
    const FeBeam& beam = Clamped();
    const double spring = 500;
    const Eigen::VectorXd w = TipDeflections(beam);
    const Eigen::MatrixXd k = ModalStiffness(beam) + spring * w * w.transpose();
    const std::vector<double> expected = ReducedFrequencies(k, Eigen::MatrixXd::Identity(kModes, kModes));
    const double deflection = -w.dot(k.ldlt().solve(w));
    EXPECT_NEAR(deflection / (-1.0 / (3 * kEI / (kLength * kLength * kLength) + spring)), 1.0, 1e-3);
    const std::string lines = kWelded + "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                        "vector ez = vector(0, 0, 1);\nsensor load = 1 [N];\n"
                                        "force F = force(B.ID_21, tip, down, load, list());\n"
                                        "force K = springTrans(G, tip, ez, B.ID_21, tip, 500 [N/m]);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    const std::vector<double> f = NormalModes();
    ASSERT_EQ(f.size(), static_cast<std::size_t>(kModes)) << ::testing::PrintToString(Logged());
    for (int i = 0; i < kModes; ++i)
        EXPECT_NEAR(f[static_cast<std::size_t>(i)] / expected[static_cast<std::size_t>(i)], 1.0, 1e-6) << i;
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    // The modal forces are within the force goal of 1e-4.
    EXPECT_NEAR(tip->globalFrame().origin.z, deflection, kModes * 1e-4 / k(0, 0));
    store->ReleaseModel();
}

// Loads at the tip node through a lever and a rotary spring, at rest: a 1 N force down at a point e = 0.1 m
// beyond the tip, on the tip node, bends the beam as the force and its moment e F about y at the node,
// the modal force −F (w_k + e ψ_k) (the node turns by −ψ about y); a rotary spring of 20 N·m/rad about y from
// the ground to the tip node adds κ ψ ψᵀ to the modal stiffness. The tip then rests at the reduced
// system's Σ w_k q_k with (Ω² + κ ψ ψᵀ) q = −F (w + e ψ).
TEST_F(CantileverModesTest, ALeverAndARotarySpringAtTheTipLoadItsTurn)
{
    const FeBeam& beam = Clamped();
    const double e = 0.1, p = 1.0, kappa = 20;
    const Eigen::VectorXd w = TipDeflections(beam);
    Eigen::VectorXd psi(kModes);
    for (int c = 0; c < kModes; ++c)
        psi(c) = beam.psi(kElements, c);
    for (const bool spring : {false, true}) {
        SCOPED_TRACE(spring);
        const Eigen::MatrixXd k = ModalStiffness(beam) + (spring ? kappa : 0.0) * psi * psi.transpose();
        const Eigen::VectorXd rest = k.ldlt().solve(-p * (w + e * psi));
        std::string lines = std::string(kWelded) +
                            "point lever = point(1.1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                            "sensor load = 1 [N];\n"
                            "force F = force(B.ID_21, lever, down, load, list());\n";
        if (spring)
            lines += "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ey = vector(0, 1, 0);\n"
                     "force R = springRotary(G, tip, ey, B.ID_21, tip, 20 [N m/rad]);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_NE(tip, nullptr);
        // The force goal of 1e-4 on each modal force.
        EXPECT_NEAR(tip->globalFrame().origin.z, w.dot(rest), kModes * 1e-4 / k(0, 0));
        for (int c = 0; c < kModes; ++c)
            EXPECT_NEAR(body->q[c], rest(c), 1e-4 / k(c, c) * kModes) << c;
        store->ReleaseModel();
        NextCase();
    }
}

// Hinged about y at its root, held at its tip by a vertical spring of 1000 N/m and bent by its own weight
// W = ρA L g: a statically determinate beam, so the hinge and the spring each carry W/2 whatever the beam's
// stiffness, as the force sensors on the hinge and the spring read at the tip and root nodes, and the tip
// sinks by W/2k. The middle node sinks by half of that and the simply supported beam's 5 q L⁴ / (384 EI)
// within the four modes' truncation, exactly by the reduced system in the swing θ and the modes q
// (node j at z = −x_j θ + w_j q; K = diag(0, Ω²) + k dz_tip dz_tipᵀ, f = −g Σ m_j dz_j).
TEST_F(CantileverModesTest, HingedAndHeldByATipSpringTheBeamCarriesHalfItsWeightAtEachEnd)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, spring = 1000, weight = kRhoA * kLength * g;
    const int n = kModes + 1, mid = kElements / 2;
    const auto dz = [&](int j) {
        Eigen::VectorXd v(n);
        v(0) = -kLength * j / kElements;
        for (int a = 0; a < kModes; ++a)
            v(a + 1) = beam.w(j, a);
        return v;
    };
    Eigen::MatrixXd k = spring * dz(kElements) * dz(kElements).transpose();
    Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
    for (int a = 0; a < kModes; ++a)
        k(a + 1, a + 1) += beam.omega(a) * beam.omega(a);
    for (int j = 0; j <= kElements; ++j)
        f -= g * beam.masses[static_cast<std::size_t>(j)] * dz(j);
    const Eigen::VectorXd rest = k.fullPivLu().solve(f);
    const double midSag = dz(mid).dot(rest);
    EXPECT_NEAR(midSag / (-weight / (4 * spring) - 5 * weight * std::pow(kLength, 3) / (384 * kEI)), 1.0, 0.003);
    const std::string lines = "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                              "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector ez = vector(0, 0, 1);\n"
                              "force K = springTrans(G, tip, ez, B.ID_21, tip, 1000 [N/m]);\n"
                              "sensor root = projectionF(H, B.ID_1, ez);\nsensor ground = projectionF(H, G, ez);\n"
                              "sensor held = projectionF(K, B.ID_21, ez);\n"
                              "sensor_array middle = sensorFLEX(B, 11);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const auto read = [&](const char* name) {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        double v = std::nan("");
        if (!sensor)
            return v;
        sensor->Invalidate();
        return sensor->Value(v) ? v : std::nan("");
    };
    // The static equilibrium's force goal is 1e-4.
    EXPECT_NEAR(read("root"), weight / 2, 1e-4);
    EXPECT_NEAR(read("ground"), -weight / 2, 1e-4);
    EXPECT_NEAR(read("held"), weight / 2, 1e-4);
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->globalFrame().origin.z, -weight / (2 * spring), 1e-4 / spring);
    EXPECT_NEAR(Output("middle", "posZ"), midSag, 1e-4 / spring + kModes * 1e-4 / k(1, 1));
    store->ReleaseModel();
}

// A wind of 2 m/s blowing down on the tip of the beam welded at its root, through an aerodynamic element on
// the tip node (drag along the flow, cx 1 on 0.1 m²): at rest the tip carries ½ρV²S·cx = 0.245 N and sinks
// by that force times the reduced compliance Σ_k w_k,tip² / ω_k² (PL³/3EI within the four modes' 0.1 %).
TEST_F(CantileverModesTest, AWindOnTheTipBendsTheBeamByItsDrag)
{
    const FeBeam& beam = Clamped();
    const std::string lines = "joint J = rigid(list(G, B.ID_1));\n"
                              "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                              "function wind(t[s]) = 2 [m/s] + 0 [m/s2] * #t;\n"
                              "medium air = mediumV(1.225 [kg/m3], 340 [m/s], down, wind);\n"
                              "scalar cx = 1;\nlist none = list( time );\n"
                              "force drag = aerodynamics9(air, B.ID_21, tip, 0.1 [m2], cx, none);\n";
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    double compliance = 0;
    for (int c = 0; c < kModes; ++c)
        compliance += beam.w(kElements, c) * beam.w(kElements, c) / (beam.omega(c) * beam.omega(c));
    EXPECT_NEAR(compliance * 3 * kEI / (kLength * kLength * kLength), 1.0, 1e-3);
    const double drag = 0.5 * 1.225 * 2 * 2 * 0.1;
    const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tip, nullptr);
    EXPECT_NEAR(tip->globalFrame().origin.z, -drag * compliance, 1e-6 * drag * compliance);
    store->ReleaseModel();
}

}  // namespace
