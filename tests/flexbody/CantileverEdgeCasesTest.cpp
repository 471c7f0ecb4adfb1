// The cantilever as an engineer checks its edges by hand: a parametric sweep over the template's relative
// damping, every mode of the file turned off, a mode of zero frequency, and a mesh sensor on a node the file
// does not hold. Expected values from the damped single-mode step response of each unit-mass mode of the
// welded beam (its modes do not couple), q̈ + 2ζω q̇ + ω² q = w F, and from the rigid body's fall.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <cstddef>
#include <string>
#include <vector>

#include "analysis/multirun/dmsComParametricSweep.h"
#include "tests/flexbody/CantileverModesFixture.h"

namespace {

using namespace cantilever_modes;
// The beam's length, not the length dimension that base/Unit.h names kLength as well.
using cantilever_modes::kLength;

// q(t) of q̈ + 2ζω q̇ + ω² q = p from rest, p switched on at t = 0 (0 ≤ ζ < 1; ω = 0 with damping c = 2ζω
// given apart: q̈ + c q̇ = p).
double StepResponse(double omega, double zeta, double p, double t, double c = 0)
{
    if (omega == 0)
        return c == 0 ? p * t * t / 2 : p * (t / c - (1 - std::exp(-c * t)) / (c * c));
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * omega * t);
    return p / (omega * omega) * (1 - e * (std::cos(wd * t) + zeta * omega / wd * std::sin(wd * t)));
}

// The tip's deflection of the welded beam at t under a 1 N step load down at the tip: Σ_k w_k q_k with
// q_k the step response of mode k to −w_k, at the damping ratio ζ_k and the frequency ω_k given.
double TipStepResponse(const FeBeam& beam, const std::vector<double>& omega, const std::vector<double>& zeta, double t,
                       double zeroModeDamping = 0)
{
    double tip = 0;
    for (int k = 0; k < kModes; ++k) {
        const double w = beam.w(kElements, k);
        tip += w * StepResponse(omega[static_cast<std::size_t>(k)], zeta[static_cast<std::size_t>(k)], -w, t,
                                zeroModeDamping);
    }
    return tip;
}

// The value of the sensor named `name` in the store, NaN when it has none.
template <class Store>
double SensorValue(Store& store, const char* name)
{
    auto* sensor = dynamic_cast<dmsSensor*>(store.FindByName(name));
    double v = std::nan("");
    if (!sensor)
        return v;
    sensor->Invalidate();
    return sensor->Value(v) ? v : std::nan("");
}

std::vector<double> Frequencies(const FeBeam& beam)
{
    std::vector<double> omega;
    for (int k = 0; k < kModes; ++k)
        omega.push_back(beam.omega(k));
    return omega;
}

// The welded beam, a 1 N load down at the tip from the start, and the tip's deflection along z. The load keeps
// its direction ("fixing = unlock:"): locked to the tip node, it would turn with the tip's slope.
const std::string kStepAtTheTip = kWelded + "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                            "vector ez = vector(0, 0, 1);\nsensor load = 1 [N];\n"
                                            "force F = force(B.ID_21, tip, down, load, list(), fixing = unlock:);\n"
                                            "sensor x = bodyDisplacement(G, tip, ez, B.ID_21, tip);\n";

// A sweep over the template's relative damping or stiffness s (1, 2, 3; a ratio ζ = 0.01 in the file) runs each
// point with its own modes: the damping coefficients 2ζω scaled by s (the ratio s ζ), or the modal stiffness
// ω² scaled by s with the coefficients kept (the frequency ω √s, the ratio ζ / √s). The tip's deflection after
// 0.1 s under a step load is that of the damped modes.
TEST_F(CantileverModesTest, ASweepOverTheTemplatesCoefficientsRunsEachPointWithItsModes)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.01, end = 0.1;
    AtomFlexData d = beam.Record(zeta);
    ASSERT_TRUE(Mekvora::FlexBody::WriteMFBFile(d, dir / "beam.mfb", 1));
    // The static deflection Σ_k w_k² / ω_k² sets the scale.
    double statics = 0;
    for (int k = 0; k < kModes; ++k)
        statics += beam.w(kElements, k) * beam.w(kElements, k) / (beam.omega(k) * beam.omega(k));
    for (const bool stiffness : {false, true}) {
        SCOPED_TRACE(stiffness ? "relStiff" : "relDamp");
        // The scalar stands before the template that names it.
        ASSERT_EQ(Read("scalar s = 1;\ntemplate T = FEModel(\"" + (dir / "beam.mfb").string() + "\", " +
                       (stiffness ? "relStiff" : "relDamp") +
                       " = s);\n"
                       "point P0 = point(0 [m], 0 [m], 0 [m]);\nnode N0 = node(P0, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "flexBody B = flexBody(T, N0);\nbody G = body();\nset ground = G;\n" +
                       kStepAtTheTip +
                       "command run = constRK4(0.1 [s], 0.00005 [s]);\n"
                       "command Sw = parametricSweep(list(s), list(1), list(2), list(3), list(x), run);\n"),
                  0)
            << Last();
        auto* sweep = dynamic_cast<dmsComParametricSweep*>(store->FindByName("Sw"));
        ASSERT_NE(sweep, nullptr);
        ASSERT_TRUE(sweep->Verify()) << Last();
        ASSERT_TRUE(sweep->Execute()) << ::testing::PrintToString(Logged());
        ASSERT_EQ(sweep->finalOutputs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            const double s = sweep->grid[i][0];
            EXPECT_DOUBLE_EQ(s, 1.0 + static_cast<double>(i));
            std::vector<double> omega = Frequencies(beam);
            std::vector<double> ratio(kModes, s * zeta);
            if (stiffness)
                for (int k = 0; k < kModes; ++k) {
                    omega[static_cast<std::size_t>(k)] *= std::sqrt(s);
                    ratio[static_cast<std::size_t>(k)] = zeta / std::sqrt(s);
                }
            const double expected = TipStepResponse(beam, omega, ratio, end);
            ASSERT_EQ(sweep->finalOutputs[i].size(), 1u);
            EXPECT_NEAR(sweep->finalOutputs[i][0], expected, 1e-6 * std::abs(statics)) << "s = " << s;
        }
        NextCase();
    }
}

// Every mode of the file turned off (none selected): the body is rigid. Welded, it has no natural frequency,
// no mode shapes, and under a load its tip does not move, its root carries no modal stress and it stores no
// strain energy; free, it falls as one mass, z = −g t²/2, and a load file at its
// middle node pushes it as one mass.
TEST_F(CantileverModesTest, WithEveryModeTurnedOffTheBodyIsRigid)
{
    const FeBeam& beam = Clamped();
    AtomFlexData off = beam.Record(0);
    off.selectedModes.clear();
    off.selectedModeCount = 0;
    ASSERT_TRUE(ReadBeam(off, "0 [rad]",
                         kStepAtTheTip + "sensor_array root = sensorStressFLEX(B, 1);\n"
                                         "command run = constRK4(0.1 [s], 0.0001 [s]);\n"))
        << Last();
    EXPECT_TRUE(NormalModes().empty());
    auto* modes = dynamic_cast<dmsObjList*>(body->FindChild("modes"));
    ASSERT_NE(modes, nullptr);
    EXPECT_EQ(modes->ElementCount(), 0);
    EXPECT_TRUE(body->ModeShapeObjects().empty());
    std::vector<double> tip, stress, strain;
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        tip.push_back(SensorValue(*store, "x"));
        stress.push_back(Output("root", "stressXX"));
        double u = std::nan("");
        auto* eu = dynamic_cast<dmsSensor*>(body->FindChild("Eu"));
        if (eu)
            eu->Value(u);
        strain.push_back(u);
        return 0.0;
    }));
    ASSERT_FALSE(tip.empty());
    for (std::size_t i = 0; i < tip.size(); ++i) {
        ASSERT_NEAR(tip[i], 0.0, 1e-12) << frames.times[i];
        ASSERT_EQ(stress[i], 0.0) << frames.times[i];
        ASSERT_EQ(strain[i], 0.0) << frames.times[i];
    }
    NextCase();

    const double g = 9.80665, push = 1.0, mass = kRhoA * kLength, end = 0.2;
    mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n11 0 0 -1\n</LoadFB>\n");
    ASSERT_TRUE(ReadBeam(off, "0 [rad]",
                         "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                         "load L = loadFB2(B, \"" +
                             (dir / "load.txt").string() +
                             "\");\n"
                             "command run = constRK4(0.2 [s], 0.001 [s]);\n"))
        << Last();
    BodyFrames fall;
    const auto* tipNode = dynamic_cast<const dmsBodyNode*>(body->FindChild("ID_21"));
    ASSERT_NE(tipNode, nullptr);
    ASSERT_TRUE(RunAtTip(fall, [tipNode] { return tipNode->globalFrame().origin.z; }));
    ASSERT_NEAR(fall.times.back(), end, 1e-9);
    EXPECT_NEAR(fall.probes.back(), -(g + push / mass) * end * end / 2, 1e-9);
}

// A mode of the file whose frequency is 0 (the welded beam's first mode given as 0 Hz) has no stiffness:
// under a step load at the tip its modal coordinate grows as w F t²/2 undamped, and with Rayleigh damping
// c = α ω² + β, whose ratio c/2ω is then infinite, as the damped free mass, q̈ + β q̇ = w F; the other modes
// respond as before.
TEST_F(CantileverModesTest, AModeOfZeroFrequencyHasNoStiffness)
{
    const FeBeam& beam = Clamped();
    const double end = 0.05;
    std::vector<double> omega = Frequencies(beam);
    omega[0] = 0;
    struct Case {
        double alpha, beta;
    } cases[] = {{0, 0}, {1e-5, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beta);
        AtomFlexData d = beam.Record(0);
        d.frequencies[0] = 0;
        if (c.beta > 0) {
            d.damping.model = 2;
            d.damping.ksiOrAlpha = c.alpha;
            d.damping.beta = c.beta;
            d.damping.Recompute(d.frequencies);
            d.blocks[Mekvora::FlexBody::mfbBlockNames.at(12)].present = true;
        }
        ASSERT_TRUE(ReadBeam(d, "0 [rad]", kStepAtTheTip + "command run = constRK4(0.05 [s], 0.00005 [s]);\n"))
            << Last();
        std::vector<double> zeta;
        for (int k = 0; k < kModes; ++k)
            zeta.push_back(k == 0 ? 0.0 : (c.alpha * omega[k] * omega[k] + c.beta) / (2 * omega[k]));
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [this] { return SensorValue(*store, "x"); })) << Last();
        ASSERT_NEAR(frames.times.back(), end, 1e-9);
        const double expected = TipStepResponse(beam, omega, zeta, end, c.beta);
        EXPECT_NEAR(frames.probes.back(), expected, 1e-6 * std::abs(expected));
        NextCase();
    }
}

// A mesh sensor, a stress sensor or a load file on a node the file does not hold is refused, with a message.
TEST_F(CantileverModesTest, ANodeTheFileDoesNotHoldIsRefused)
{
    const FeBeam& beam = Clamped();
    mekvora::test::writeFile(dir / "load.txt", "<LoadFB Nodal>\n999 0 0 -1\n</LoadFB>\n");
    const std::string lines[] = {
        "sensor_array far = sensorFLEX(B, 999);\n",
        "sensor_array far = sensorStressFLEX(B, 999);\n",
        "load L = loadFB2(B, \"" + (dir / "load.txt").string() + "\");\n",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::size_t before = Logged().size();
        const bool read = ReadBeam(beam.Record(0), "0 [rad]", kWelded + line);
        EXPECT_FALSE(read && store->FixModel());
        if (store->IsFixed())
            store->ReleaseModel();
        EXPECT_GT(Logged().size(), before);
        EXPECT_EQ(Last().rfind("E: ", 0), 0u) << Last();
        NextCase();
    }
}

}  // namespace

namespace {

// A hub at r = 0.2 m beside the beam's root, across it along −y, turns the welded beam about z at a constant
// Ω = 10 rad/s; the beam's four modes bend it along y, in the plane of the turn. Turning with it, every node
// carries the centrifugal load m Ω² r along +y of the root's circle (the load along the beam, m Ω² x, has no
// share in modes across it, and the modes' Coriolis couplings Σ m φ_i × φ_j are zero in one plane), and the
// body's modal equations carry no term of the deflection (the README: no stiffening, and no softening from
// the centrifugal load of the deflection either): every mode damped at ζ = 0.5, the modal coordinates rest at
// q_k = Ω² r Σ m w_k / ω_k², the hub's own rate Ω.
TEST_F(CantileverModesTest, AHubBesideTheRootLoadsTheModesByItsCentrifugalForce)
{
    const FeBeam& beam = Clamped();
    AtomFlexData d = beam.Record(0.5);
    for (int c = 0; c < kModes; ++c)
        for (int i = 0; i <= kElements; ++i)
            d.modeShapeStorage[static_cast<std::size_t>(c * (kElements + 1) + i)] =
                Vector6{{0, beam.w(i, c), 0, 0, 0, beam.psi(i, c)}};
    d.UseOwnedModeShapes();
    const double omega = 10, r = 0.2;
    ASSERT_TRUE(ReadBeam(d, "0 [rad]",
                         "vector ez = vector(0, 0, 1);\npoint hub = point(0 [m], -0.2 [m], 0 [m]);\n"
                         "joint hinge = rotational(G, B.ID_1, hub, ez);\n"
                         "function turn(t[s]) = 10 [rad/s] * (#t - 0.05 [s] * (1 - exp(0 - #t / 0.05 [s])));\n"
                         "motion drive = ideal2(turn, hinge.gamma, time);\n"
                         "command run = constRK4(1 [s], 0.0002 [s]);\n"))
        << Last();
    std::vector<double> q[kModes];
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [&] {
        for (int k = 0; k < kModes; ++k)
            q[k].push_back(body->ModeCount() > k ? body->q[k] : std::nan(""));
        return 0.0;
    }));
    ASSERT_NEAR(frames.times.back(), 1.0, 1e-9);
    EXPECT_NEAR(frames.angularVelocities.back().z, omega, 1e-6);
    for (int k = 0; k < kModes; ++k) {
        double a = 0;
        for (int j = 0; j <= kElements; ++j)
            a += beam.masses[static_cast<std::size_t>(j)] * beam.w(j, k);
        const double expected = omega * omega * r * a / (beam.omega(k) * beam.omega(k));
        EXPECT_NEAR(q[k].back(), expected, 1e-3 * std::abs(expected) + 1e-12) << k;
    }
}

}  // namespace

namespace {

// Free in space with its free-free modes (orthogonal to its rigid motions), undamped, the beam is struck down
// at its tip by a smooth pulse of impulse J = F0 τ √π. After it the momentum balances the impulse: the centre
// of mass, which CS0 follows, moves down at J/m, and the beam turns about y at ω = (L/2) J / J_c, the moment
// of the impulse about the centre over the lumped masses' inertia there, J_c = Σ m ((x − L/2)² + ρ²).
TEST_F(CantileverModesTest, StruckFreeTheBeamTakesTheImpulsesMomentum)
{
    const FeBeam& beam = Free();
    const double f0 = 1.0, tau = 0.002, impulse = f0 * tau * std::sqrt(std::numbers::pi), m = kRhoA * kLength;
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                         "sensor s = (time - 0.02 [s]) / 0.002 [s];\nsensor load = 1 [N] * exp(0 - s * s);\n"
                         "force F = force(B.ID_21, tip, down, load, list(), fixing = unlock:);\n"
                         "command run = constRK4(0.1 [s], 0.00005 [s]);\n"))
        << Last();
    dmsNodeFlexCS0* cs0 = body->CS0();
    ASSERT_NE(cs0, nullptr);
    BodyFrames frames;
    ASSERT_TRUE(RunAtTip(frames, [cs0] {
        cs0->BringUpToDate();
        return cs0->get_LSK_in_SKP().origin.z;
    }));
    ASSERT_NEAR(frames.times.back(), 0.1, 1e-9);
    double inertia = 0;
    for (int j = 0; j <= kElements; ++j) {
        const double x = kLength * j / kElements - kLength / 2;
        inertia += beam.masses[static_cast<std::size_t>(j)] * (x * x + kRho * kRho);
    }
    // The centre's speed between two frames well after the pulse.
    std::size_t a = 0;
    while (frames.times[a] < 0.06)
        ++a;
    const std::size_t b = frames.times.size() - 1;
    const double speed = (frames.probes[b] - frames.probes[a]) / (frames.times[b] - frames.times[a]);
    EXPECT_NEAR(speed / (-impulse / m), 1.0, 1e-6);
    EXPECT_NEAR(frames.angularVelocities[a].y / (kLength / 2 * impulse / inertia), 1.0, 1e-6);
    EXPECT_NEAR(frames.angularVelocities[b].y / (kLength / 2 * impulse / inertia), 1.0, 1e-6);
}

// q(t) of q̈ + 2ζω q̇ + ω² q = p sin Ωt from rest: the steady part A sin Ωt + B cos Ωt, amplified by
// 1/|1 − (Ω/ω)²| with its damping, and the free swing that starts it from rest.
double HarmonicResponse(double omega, double zeta, double p, double forcing, double t)
{
    const double d = omega * omega - forcing * forcing, c = 2 * zeta * omega * forcing, den = d * d + c * c;
    const double a = p * d / den, b = -p * c / den;
    const double wd = omega * std::sqrt(1 - zeta * zeta);
    const double c1 = -b, c2 = (zeta * omega * c1 - a * forcing) / wd;
    return a * std::sin(forcing * t) + b * std::cos(forcing * t) +
           std::exp(-zeta * omega * t) * (c1 * std::cos(wd * t) + c2 * std::sin(wd * t));
}

// A harmonic force of 1 N down at the tip, at half and at twice the first frequency, every mode damped at
// ζ = 0.02, from rest: the first modal coordinate, the tip's deflection and the root's stress σ_xx follow the
// modes' forced responses Σ_k q_k (w_k,tip or σ_k,root), each q_k its mode's response to −w_k,tip sin Ωt
// (the first mode's steady amplitude P w²/ω² /|1 − r²| with its damping) over the whole run.
TEST_F(CantileverModesTest, AHarmonicTipForceAwayFromResonanceBendsTheBeamAsItsModesSay)
{
    const FeBeam& beam = Clamped();
    const double zeta = 0.02;
    for (const double r : {0.5, 2.0}) {
        SCOPED_TRACE(r);
        const double forcing = r * beam.omega(0);
        char load[96];
        std::snprintf(load, sizeof load, "sensor load = 1 [N] * sin(%.17g * s);\n", forcing);
        ASSERT_TRUE(ReadBeam(beam.Record(zeta), "0 [rad]",
                             kWelded +
                                 "point tip = point(1 [m], 0 [m], 0 [m]);\nvector down = vector(0, 0, -1);\n"
                                 "vector ez = vector(0, 0, 1);\nsensor s = time / 1 [s];\n" +
                                 load +
                                 "force F = force(B.ID_21, tip, down, load, list(), fixing = unlock:);\n"
                                 "sensor x = bodyDisplacement(G, tip, ez, B.ID_21, tip);\n"
                                 "sensor_array root = sensorStressFLEX(B, 1);\n"
                                 "command run = constRK4(0.4 [s], 0.0001 [s]);\n"))
            << Last();
        std::vector<double> q1, tip, stress;
        BodyFrames frames;
        ASSERT_TRUE(RunAtTip(frames, [&] {
            q1.push_back(body->ModeCount() > 0 ? body->q[0] : std::nan(""));
            tip.push_back(SensorValue(*store, "x"));
            stress.push_back(Output("root", "stressXX"));
            return 0.0;
        }));
        ASSERT_NEAR(frames.times.back(), 0.4, 1e-9);
        const double w1 = beam.w(kElements, 0);
        const double steady =
            w1 / (beam.omega(0) * beam.omega(0)) / std::sqrt((1 - r * r) * (1 - r * r) + 4 * zeta * zeta * r * r);
        double tipScale = 0, stressScale = 0;
        for (int k = 0; k < kModes; ++k) {
            tipScale += beam.w(kElements, k) * beam.w(kElements, k) / (beam.omega(k) * beam.omega(k));
            stressScale += std::abs(beam.w(kElements, k) * beam.ModalStress(k, 0)) / (beam.omega(k) * beam.omega(k));
        }
        for (std::size_t i = 0; i < frames.times.size(); i += 10) {
            const double t = frames.times[i];
            double x = 0, sigma = 0;
            std::vector<double> q(kModes);
            for (int k = 0; k < kModes; ++k) {
                const double wk = beam.w(kElements, k);
                q[static_cast<std::size_t>(k)] = HarmonicResponse(beam.omega(k), zeta, -wk, forcing, t);
                x += wk * q[static_cast<std::size_t>(k)];
                sigma += beam.ModalStress(k, 0) * q[static_cast<std::size_t>(k)];
            }
            ASSERT_NEAR(q1[i], q[0], 1e-6 * std::abs(steady)) << t;
            ASSERT_NEAR(tip[i], x, 1e-6 * tipScale) << t;
            ASSERT_NEAR(stress[i], sigma, 1e-6 * stressScale) << t;
        }
        NextCase();
    }
}

// Simply supported under its own weight W = ρA L g: hinged about y at its root and held at its tip by a long
// rod to a ground point far below (one row, the tip's height). At rest the hinge and the rod each carry W/2
// (a statically determinate beam), and the middle sags by the reduced system's answer on the null space of the
// tip's deflection (node j at z = −x_j θ + w_j q, K = diag(0, Ω²), f = −g Σ m_j dz_j), within the four modes'
// truncation the simply supported beam's 5 w L⁴ / (384 EI).
TEST_F(CantileverModesTest, SimplySupportedTheBeamSagsByItsWeightAndEachSupportCarriesHalf)
{
    const FeBeam& beam = Clamped();
    const double g = 9.80665, weight = kRhoA * kLength * g;
    const int n = kModes + 1, mid = kElements / 2;
    const auto dz = [&](int j) {
        Eigen::VectorXd v(n);
        v(0) = -kLength * j / kElements;
        for (int a = 0; a < kModes; ++a)
            v(a + 1) = beam.w(j, a);
        return v;
    };
    Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n, n);
    Eigen::VectorXd f = Eigen::VectorXd::Zero(n);
    for (int a = 0; a < kModes; ++a)
        k(a + 1, a + 1) = beam.omega(a) * beam.omega(a);
    for (int j = 0; j <= kElements; ++j)
        f -= g * beam.masses[static_cast<std::size_t>(j)] * dz(j);
    const Eigen::MatrixXd null = Eigen::FullPivLU<Eigen::MatrixXd>(dz(kElements).transpose()).kernel();
    const Eigen::VectorXd rest = null * (null.transpose() * k * null).ldlt().solve(null.transpose() * f);
    const double midSag = dz(mid).dot(rest);
    EXPECT_NEAR(midSag / (-5 * weight * std::pow(kLength, 3) / (384 * kEI)), 1.0, 0.01);
    ASSERT_TRUE(ReadBeam(beam.Record(0), "0 [rad]",
                         "vector ey = vector(0, 1, 0);\njoint H = rotational(G, B.ID_1, P0, ey);\n"
                         "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                         "point tip = point(1 [m], 0 [m], 0 [m]);\npoint far = point(1 [m], 0 [m], -100 [m]);\n"
                         "joint R = sphericalSpherical(G, far, B.ID_21, tip);\nvector ez = vector(0, 0, 1);\n"
                         "sensor root = projectionF(H, B.ID_1, ez);\nsensor held = projectionF(R, B.ID_21, ez);\n"
                         "sensor_array middle = sensorFLEX(B, 11);\n"))
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveStatics());
    // The static equilibrium's force goal is 1e-4.
    EXPECT_NEAR(SensorValue(*store, "root"), weight / 2, 1e-4);
    EXPECT_NEAR(SensorValue(*store, "held"), weight / 2, 1e-4);
    EXPECT_NEAR(SensorValue(*store, "root") + SensorValue(*store, "held"), weight, 1e-4);
    EXPECT_NEAR(Output("middle", "posZ"), midSag, kModes * 1e-4 / k(1, 1));
    store->ReleaseModel();
}

}  // namespace
