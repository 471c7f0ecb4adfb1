// The cantilever checked by hand in motion: its modes linearised about a steady spin on a hub, its energy as
// it swings freely against the integrator's step, its sag under a rigid body welded at its tip for more than
// one tip mass, and its bending as the connecting rod of a slow slider-crank and, at rest, under its weight.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// The beam hinged at its root and set spinning at Ω = 30 rad/s (the condition change), about z (its bending in z
// across the plane of the turn, flapwise) or about y (in the plane). A real beam stiffens by the tension of its
// own centrifugal load, Southwell's ω² = ω_0² + α Ω² with α = 1.193 flapwise for the uniform cantilever on a hub
// of zero radius (Wright et al., J. Appl. Mech. 49 (1982); +18 % here) and 0.193 − 1 in the plane. The body's
// modal equations hold no stress stiffness: their velocity terms are the Coriolis coupling
// 2 q̇ (Σ m φ_i × φ_j)·ω and the load ωᵀK_iω of the undeformed body, both zero for deflections all along z, and
// their inertia does not follow the deformation in this body. So, linearised about the spin, with the velocity
// terms (damped form) and without them, the flapwise modes keep the welded beam's ω_i (the spin about z neither
// moves nor turns a node along z, and leaves the free turn of zero frequency), and the in-plane ones those of
// the beam hinged about y at rest, the reduced system in the swing θ and q of HingedSystem without gravity (its
// swing of zero frequency left out): the spin changes neither.
TEST_F(CantileverModesTest, LinearisedAboutASteadySpinTheModesKeepTheirFrequenciesAtRest)
{
    const FeBeam& beam = Clamped();
    Eigen::MatrixXd hm, hk;
    HingedSystem(beam, 0, hm, hk);
    std::vector<double> hinged = ReducedFrequencies(hk, hm);
    ASSERT_EQ(hinged.size(), static_cast<std::size_t>(kModes + 1));
    ASSERT_LT(hinged.front(), 1e-6);
    hinged.erase(hinged.begin());
    std::vector<double> welded;
    for (int c = 0; c < kModes; ++c)
        welded.push_back(beam.omega(c) / kTwoPi);
    struct Case {
        const char* axis;
        int component;  // of the spin, 2 for z, 1 for y
        const std::vector<double>* frequencies;
    };
    for (const Case& c : {Case{"vector(0, 0, 1)", 2, &welded}, Case{"vector(0, 1, 0)", 1, &hinged}}) {
        const std::string lines = std::string("vector ax = ") + c.axis +
                                  ";\njoint H = rotational(G, B.ID_1, P0, ax);\n"
                                  "condition spin = rotVelocity(G, ax, B.ID_1, 0 [rad/s], velComponents = "
                                  "oneComponent:, work = off:);\n"
                                  "scalar speed = 30 [rad/s];\n"
                                  "command change = condChange(list(condValue(spin, speed)));\n"
                                  "command modes = normalModes();\n"
                                  "command damped = normalModes(freqDamping = yesDamping:);\n";
        for (const char* name : {"modes", "damped"}) {
            SCOPED_TRACE(std::string(c.axis) + " " + name);
            ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
            auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
            auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName(name));
            ASSERT_TRUE(change && modes);
            ASSERT_TRUE(store->FixModel()) << Last();
            ASSERT_TRUE(change->Execute()) << ::testing::PrintToString(Logged());
            auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
            ASSERT_NE(root, nullptr);
            const Vector3 w = root->angularVelocity();
            EXPECT_NEAR(c.component == 2 ? w.z : w.y, 30.0, 1e-9);
            ASSERT_TRUE(modes->Execute()) << ::testing::PrintToString(Logged());
            store->ReleaseModel();
            std::vector<double> got = modes->dampedFrequencies;
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got.size(), c.frequencies->size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_NEAR(got[i] / (*c.frequencies)[i], 1.0, 1e-7) << i;
            for (double z : modes->relativeDamping)
                EXPECT_NEAR(z, 0, 1e-9);
            NextCase();
        }
    }
}

// Undamped and hinged at its root, let go 60° from hanging with the mass matrix following the deformation, the
// beam keeps its energy (kinetic and strain of its sensors, and −m g·c of its weight at its centre of mass c,
// which CS0 follows) up to the error of the step. The explicit method is of the fourth order: the swing's energy
// error falls as h⁴, while the stiff bending modes (ω h near one at the coarsest step) lose theirs as h⁵
// (|R(iωh)|² = 1 − (ωh)⁶/72). At coarse steps the two parts partly cancel; at fine ones the run's largest
// departure from the energy at the release falls by at least 2⁴ × 0.75 = 12 when the step halves.
TEST_F(CantileverModesTest, AFreeSwingKeepsItsEnergyWithinTheErrorOfTheStep)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, m = kRhoA * kLength;
    const Vector3 gv{0.5 * g, 0, -0.86602540378443865 * g};
    const double start = -m * g * kLength / 2 * 0.5;
    std::vector<double> departures;
    for (const char* step : {"0.0005 [s]", "0.000125 [s]", "0.0000625 [s]"}) {
        SCOPED_TRACE(step);
        const std::string lines = std::string("vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                                              "vector hanging = vector(0.5, 0, -0.86602540378443865);\n"
                                              "gravity earth = parallel(hanging);\n"
                                              "command run = constRK4(0.6 [s], ") +
                                  step + ");\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines, ", massModel = linearMass:")) << Last();
        auto* ek = dynamic_cast<dmsSensor*>(body->FindChild("Ek"));
        auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
        dmsNodeFlexCS0* cs0 = body->CS0();
        ASSERT_TRUE(ek && eu && cs0);
        double worst = 0, kinetic = 0;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            double k = std::nan(""), u = std::nan("");
            ek->Value(k);
            eu->Value(u);
            cs0->BringUpToDate();
            worst = std::max(worst, std::abs(k + u - m * dot(gv, cs0->get_LSK_in_SKP().origin) - start));
            kinetic = std::max(kinetic, k);
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 0.6, 1e-9);
        // The swing has fallen most of its way: a good part of m g (L/2) cos 60° is kinetic.
        EXPECT_GT(kinetic, 0.5 * m * g * kLength / 2 * 0.5);
        departures.push_back(worst);
        NextCase();
    }
    ASSERT_EQ(departures.size(), 3u);
    EXPECT_LT(departures[0], 1e-6);
    EXPECT_GT(departures[0], departures[1]) << ::testing::PrintToString(departures);
    EXPECT_GT(departures[2], 1e-11);
    EXPECT_GT(departures[1] / departures[2], 12.0) << ::testing::PrintToString(departures);
}

// A rigid body of mass m_t (inertia 1e-4 kg·m²) welded with its centre at the tip, gravity across the beam along
// −z. The modes rest on Ω² q = −g (m_t w_tip + Σ_j m_j w_j); within the truncation to four modes the tip sinks by
// the cantilever's closed forms for a tip load and its own uniform weight, m_t g L³/(3EI) + ρA g L⁴/(8EI)
// (Timoshenko & Gere, Mechanics of Materials, table of beam deflections). Two tip masses, the second four
// times the first.
TEST_F(CantileverModesTest, StaticsUnderATipBodyHoldForEveryTipMass)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665;
    Eigen::VectorXd tip(kModes), weight = Eigen::VectorXd::Zero(kModes);
    for (int c = 0; c < kModes; ++c) {
        tip(c) = beam.w(kElements, c);
        for (int j = 0; j <= kElements; ++j)
            weight(c) += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, c);
    }
    const Eigen::MatrixXd k = ModalStiffness(beam);
    for (const double tipMass : {0.5, 2.0}) {
        SCOPED_TRACE(tipMass);
        const std::string lines = std::string(kWelded) +
                                  "point cm = point(1 [m], 0 [m], 0 [m]);\n"
                                  "node tipCm = node(cm, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "tensor tipInertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                                  "MIP tipMass = massNode(tipCm, " +
                                  std::to_string(tipMass) +
                                  " [kg], tipInertia);\n"
                                  "body tipBody = body();\n"
                                  "body tipBody < (cm, tipCm, tipMass);\n"
                                  "joint W = rigid(list(B.ID_21, tipBody));\n"
                                  "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
        ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]", lines)) << Last();
        const Eigen::VectorXd rest = k.ldlt().solve(-g * (tipMass * tip + weight));
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(SolveStatics());
        const auto* tipBody = dynamic_cast<const dmsBody*>(store->FindByName("tipBody"));
        ASSERT_NE(tipBody, nullptr);
        const CoordinateFrame& f = tipBody->globalFrame();
        const double sag = (f.origin + f.axes * Vector3{1, 0, 0}).z;
        // The force goal of 1e-4 on each modal force.
        for (int c = 0; c < kModes; ++c)
            EXPECT_NEAR(body->q[c], rest(c), 1e-4 / k(0, 0) * 4) << c;
        EXPECT_NEAR(sag, tip.dot(rest), kModes * 1e-4 * tip.norm() / k(0, 0));
        const double closed =
            -g * (tipMass * std::pow(kLength, 3) / (3 * kEI) + kRhoA * std::pow(kLength, 4) / (8 * kEI));
        EXPECT_NEAR(sag / closed, 1.0, 2e-3);
        store->ReleaseModel();
        NextCase();
    }
}

// The beam as the connecting rod of a slider-crank in the x-z plane: a crank of r = 0.1 m hinged about y at the
// origin, driven from rest to Ω = 5 rad/s (γ = Ω (t − τ (1 − e^(−t/τ))), τ = 0.05 s), the rod hinged to it at its
// root and held by a ball at its tip on a slider along x, no gravity, every mode damped at ζ = 0.1 so that the
// start's swing dies away. Ω and 2Ω lie far below the pinned-pinned rod's first frequency π² √(EI/ρA) / L² =
// 147 rad/s: the rod bends quasi-statically under its own transverse inertia load. A rigid rod's acceleration
// runs linearly from the crank pin's a_A to the slider's a_B, so the load across it is −ρA n·a, linear along the
// rod, and the pinned-pinned beam's middle deflects from its chord by 5 p̄ L⁴ / (384 EI), p̄ = −ρA n·(a_A + a_B)/2
// the mean load (Roark's Formulas for Stress and Strain, simply supported beam: the uniform load, and the
// triangular load whose middle deflection is half of it). The kinematics are the closed forms A = r (cos γ, 0,
// −sin γ) and x_B = r cos γ + √(L² − r² sin² γ), differentiated twice by central differences. The dynamic
// amplification (2Ω/ω)², the damping's lag 2ζ·2Ω/ω and the truncation to four modes leave a few per cent.
TEST_F(CantileverModesTest, AsTheRodOfASlowSliderCrankTheBeamBendsUnderItsOwnInertiaAndWeight)
{
    const FeBeam& beam = Clamped();
    const double r = 0.1, spin = 5, tau = 0.05;
    const std::string mechanism =
        "vector ey = vector(0, 1, 0);\nvector ex = vector(1, 0, 0);\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\npoint Ac = point(0.1 [m], 0 [m], 0 [m]);\n"
        "point Cc = point(0.05 [m], 0 [m], 0 [m]);\nnode crankCm = node(Cc, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor crankInertia = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
        "MIP crankMass = massNode(crankCm, 0.2 [kg], crankInertia);\n"
        "body crank = body();\nbody crank < (O, Ac, Cc, crankCm, crankMass);\n"
        "point Bs = point(1.1 [m], 0 [m], 0 [m]);\nnode sliderCm = node(Bs, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP sliderMass = massNode(sliderCm, 0.5 [kg], crankInertia);\n"
        "body slider = body();\nbody slider < (Bs, sliderCm, sliderMass);\n"
        "joint Jc = rotational(G, crank, O, ey);\n"
        "function turn(t[s]) = 5 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
        "motion drive = ideal2(turn, Jc.gamma, time);\n"
        "joint Ja = rotational(crank, B.ID_1, Ac, ey);\n"
        "joint Jb = spherical(slider, B.ID_21, Bs);\n"
        "joint slide = translational(G, slider, Bs, ex);\n";
    const auto gamma = [&](double t) { return spin * (t - tau * (1 - std::exp(-t / tau))); };
    const auto pin = [&](double t) { return Vector3{r * std::cos(gamma(t)), 0, -r * std::sin(gamma(t))}; };
    const auto slide = [&](double t) {
        const double s = std::sin(gamma(t));
        return Vector3{r * std::cos(gamma(t)) + std::sqrt(kLength * kLength - r * r * s * s), 0, 0};
    };
    const auto second = [](const auto& f, double t) {
        const double h = 1e-4;
        return (1 / (h * h)) * (f(t + h) - 2.0 * f(t) + f(t - h));
    };
    for (const char* command : {"constRK4(2 [s], 0.0001 [s])", "constGear(2 [s], 0.0002 [s], 2)"}) {
        SCOPED_TRACE(command);
        ASSERT_TRUE(ReadBeam(beam.Record(0.1), "0 [rad]", mechanism + "command run = " + command + ";\n", "",
                             "0.1 [m], 0 [m], 0 [m]"))
            << Last();
        const auto* root = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_1"));
        const auto* tip = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
        ASSERT_TRUE(root && tip);
        std::vector<double> deflections, pinErrors, slideErrors;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            const Vector3 a = root->globalFrame().origin, b = tip->globalFrame().origin;
            pinErrors.push_back(length(a - pin(currentModelTime)));
            slideErrors.push_back(length(b - slide(currentModelTime)));
            // The middle node (a mesh node) from its modes: the root keeps its place and slope in the body's
            // axes, whose z is n, so the middle lies off the chord by (w_mid − w_tip / 2)·q.
            double off = 0;
            for (int c = 0; c < kModes; ++c)
                off += (beam.w(kElements / 2, c) - 0.5 * beam.w(kElements, c)) * body->q[c];
            deflections.push_back(off);
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 2.0, 1e-9);
        std::vector<double> expected;
        double largest = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            const Vector3 a = pin(t), b = slide(t);
            const Vector3 d = (1 / length(b - a)) * (b - a);
            const Vector3 n{-d.z, 0, d.x};
            const double load = -kRhoA * dot(n, 0.5 * (second(pin, t) + second(slide, t)));
            expected.push_back(5 * load * std::pow(kLength, 4) / (384 * kEI));
            if (t > 0.8)
                largest = std::max(largest, std::abs(expected.back()));
        }
        // Two turns of the crank's 1.26 s period: the pin's 2.5 m/s² and the slider's, a deflection of 0.07 mm.
        EXPECT_GT(largest, 5e-5);
        int compared = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            if (frames.times[i] < 0.8)
                continue;
            ASSERT_LT(pinErrors[i], 1e-6) << frames.times[i];
            ASSERT_LT(slideErrors[i], 1e-5) << frames.times[i];
            EXPECT_NEAR(deflections[i], expected[i], 0.03 * largest) << frames.times[i];
            ++compared;
        }
        EXPECT_GT(compared, 100);
        NextCase();
    }

    // In statics at the dead centre (γ = 0 at time 0, the crank held by its drive) under gravity along −z, the rod
    // between the crank's hinge and the slider's ball is the simply supported beam under its own weight: its
    // middle sinks by 5 ρA g L⁴ / (384 EI) (the same table), within the truncation to four modes (1 %).
    ASSERT_TRUE(ReadBeam(beam.Record(0.1), "0 [rad]",
                         mechanism + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                     "sensor_array middle = sensorFLEX(B, 11);\n",
                         "", "0.1 [m], 0 [m], 0 [m]"))
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    const double sag = -5 * kRhoA * 9.80665 * std::pow(kLength, 4) / (384 * kEI);
    EXPECT_NEAR(Output("middle", "posZ") / sag, 1.0, 0.01);
    store->ReleaseModel();
}

}  // namespace
