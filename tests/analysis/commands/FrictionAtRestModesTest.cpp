// Normal modes and the vibration response of a block on an incline held by dry friction, after the statics
// that holds it or refuses to: the analyses linearise the system the statics left. The 1 kg block slides along
// the incline on a translational joint, a spring of k = 1000 N/m to the ground and a friction contact of
// stiffness kf = 1e4 N/m (sliding friction μ m g cos φ, μ = 0.5, k_r = 1) share the load m g sin φ. The
// statics rests them at x = m g sin φ / (k + kf) with the friction taking kf x: it holds while kf / (k + kf)
// tan φ ≤ μ, that is up to φ = atan(0.55) = 28.81°. Held, the block swings on both springs, ω² = (k + kf) / m;
// past the limit the statics fails, says so and leaves the block where it was, and there the friction's
// deformation does not follow a move of the block (it is integrated over a run's steps), so ω² = k / m and the
// load m g sin φ drives the response |x| = m g sin φ / (k − m ω²).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "model/commands/RunServices.h"
#include "model/commands/dmsCommand.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "tests/analysis/commands/ProjectCommandFixture.h"
#include "tests/analysis/commands/SensorDrivenForces.h"
#include "tests/support/DiscText.h"
#include "tests/support/SliderText.h"

namespace {

constexpr double kGravity = 9.80665;

using sensorforces::Num;

// The block on the incline of `deg` degrees, its friction contact F and spring K, the normal modes "modes" and the
// response "vib" of its travel x at 1 and 3 Hz.
std::string Block(double deg, double k, double kf, double mu)
{
    const double phi = deg * std::numbers::pi / 180, m = 1;
    return testmodels::SliderAlongX("1 [kg]", "vector slope = vector(" + Num(std::sin(phi)) + ", 0, " +
                                                  Num(-std::cos(phi)) +
                                                  ");\n"
                                                  "gravity earth = parallel(slope);\n"
                                                  "sensor Fs = " +
                                                  Num(mu * m * kGravity * std::cos(phi)) +
                                                  " [N];\n"
                                                  "force F = transFrict(slider, centre, base, ex, Fs, " +
                                                  Num(kf) +
                                                  " [N/m], 0 [N s/m], k_r = 1);\n"
                                                  "force K = springTrans(base, anchor, ex, slider, centre, " +
                                                  Num(k) +
                                                  " [N/m], s01 = 0.5 [m]);\n"
                                                  "sensor x = bodyDisplacement(base, anchor, ex, slider, centre);\n"
                                                  "set ground = base;\n"
                                                  "command modes = normalModes();\n"
                                                  "command vib = vibrationResponse(list(x), list(1 [Hz], 3 [Hz]));\n");
}

// A disc (Izz = 0.01 kg m²) on a hinge about z, turned by a moment M0 against a rotary spring of kt and a friction
// contact of angular stiffness kf and sliding moment Ms in the hinge (k_r = 1); the same commands on its angle.
std::string Disc(double M0, double kt, double kf, double Ms)
{
    return testmodels::DiscOnHinge("sensor x = hinge.gamma;\n"
                                   "scalar M0 = " +
                                   Num(M0) +
                                   " [N m];\n"
                                   "force P = moment(disc, pivot, axis, M0, list());\n"
                                   "sensor Ms = " +
                                   Num(Ms) +
                                   " [N m];\n"
                                   "force F = rotFrict(disc, pivot, base, axis, Ms, " +
                                   Num(kf) +
                                   " [N m/rad], 0 [N m s/rad], k_r = 1);\n"
                                   "force K = springRotary(base, pivot, axis, disc, pivot, " +
                                   Num(kt) +
                                   " [N m/rad]);\n"
                                   "set ground = base;\n"
                                   "command modes = normalModes();\n"
                                   "command vib = vibrationResponse(list(x), list(1 [Hz], 3 [Hz]));\n");
}

class FrictionAtRest : public ProjectCommandTest {
protected:
    // Reads the text, solves its statics (which holds the body `rest` on from the `start` of the sensor x, or fails
    // with the friction's message and leaves it at the start), then has the normal modes (twice) and the response of x
    // at 1 and 3 Hz: the one mode at ω, and the amplitudes `load` / |stiffness − inertia ω²| (none when held, at rest).
    void Check(const std::string& text, bool holds, double start, double rest, double w, double load, double stiffness,
               double inertia)
    {
        SetUp();
        ASSERT_EQ(Read(text), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        auto* x = dynamic_cast<dmsSensor*>(store->FindByName("x"));
        ASSERT_TRUE(modes && modes->Verify() && vib && vib->Verify() && statics && x) << Last();
        QuietServices services;
        SetRunServices(&services);
        const std::uint64_t before = messageCount();
        const bool rested = statics->Execute();
        SetRunServices(nullptr);
        ASSERT_EQ(rested, holds) << Last();
        double at = NAN;
        ASSERT_TRUE(x->CurrentValue(at));
        EXPECT_NEAR(at, start + (holds ? rest : 0.0), 1e-9);
        if (!holds) {
            EXPECT_TRUE(Logs("E: Невозможно рассчитать силовой элемент < F >", before)) << Last();
            EXPECT_TRUE(Logs("E: Не удалось обеспечить равновесное состояние механизма", before)) << Last();
        }
        // Twice, so that the first analysis leaves the state the second sees as it found it.
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_TRUE(modes->Execute()) << pass << ": " << Last();
            ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
            EXPECT_NEAR(modes->undampedFrequencies[0], w / (2 * std::numbers::pi), 1e-6 * w) << pass;
        }
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const double wi = 2 * std::numbers::pi * vib->frequencies[i];
            const double expected = holds ? 0.0 : load / std::abs(stiffness - inertia * wi * wi);
            ASSERT_EQ(vib->response[i].size(), 1u);
            EXPECT_NEAR(vib->response[i][0], expected, 1e-6 * expected + 1e-12) << vib->frequencies[i];
        }
        TearDown();
    }
};

}  // namespace

TEST_F(FrictionAtRest, AnalysesAfterTheStaticsLineariseTheHeldOrTheUnheldBlock)
{
    const double k = 1000, kf = 1e4, mu = 0.5, m = 1;
    // 28.8° holds within 0.04 % of the limit: the force derivatives move the block by more than that.
    for (const double deg : {20.0, 28.0, 28.8, 28.85, 35.0}) {
        SCOPED_TRACE(deg);
        const double phi = deg * std::numbers::pi / 180, load = m * kGravity * std::sin(phi);
        const bool holds = kf / (k + kf) * std::tan(phi) <= mu;
        Check(Block(deg, k, kf, mu), holds, 0.5, load / (k + kf), std::sqrt((holds ? k + kf : k) / m), load, k, m);
    }
}

// The disc turned by M0 against kt = 1 N m/rad and the hinge's friction kf = 10 N m/rad, Ms = 0.04 N m: the statics
// rests it at M0 / (kt + kf) with the friction taking kf / (kt + kf) M0, held up to M0 = 0.044 N m; held it swings at
// ω² = (kt + kf) / J, past the limit at kt / J under the load M0.
TEST_F(FrictionAtRest, AnalysesAfterTheStaticsLineariseTheHeldOrTheUnheldHinge)
{
    const double kt = 1, kf = 10, Ms = 0.04, J = 0.01;
    for (const double M0 : {0.02, 0.0439, 0.05}) {
        SCOPED_TRACE(M0);
        const bool holds = kf / (kt + kf) * M0 <= Ms;
        Check(Disc(M0, kt, kf, Ms), holds, 0, M0 / (kt + kf), std::sqrt((holds ? kt + kf : kt) / J), M0, kt, J);
    }
}

// The block on the incline at 30° held by two friction contacts of kf = 1e4 N/m each beside the spring: at rest each
// would take kf m g sin φ / (k + 2 kf) = 2.33 N, past the 0.85 N of the weak one F (μ = 0.1), well within the 85 N of
// the strong one G (μ = 10). The statics fails on F whichever contact is checked first, and neither contact is left
// held by it: the analyses see the block on the spring alone, ω² = k / m. One held before the other was refused took
// the block's moves as a spring's, ω² = (k + kf) / m.
TEST_F(FrictionAtRest, ARestRefusedByOneContactLeavesNoneHeld)
{
    const double k = 1000, kf = 1e4, m = 1, deg = 30, phi = deg * std::numbers::pi / 180;
    const double load = m * kGravity * std::sin(phi);
    const std::string strong = "sensor Gs = " + Num(10 * m * kGravity * std::cos(phi)) +
                               " [N];\nforce G = transFrict(slider, centre, base, ex, Gs, " + Num(kf) +
                               " [N/m], 0 [N s/m], k_r = 1);\n";
    for (const bool strongFirst : {true, false}) {
        SCOPED_TRACE(strongFirst ? "G before F" : "F before G");
        std::string text = Block(deg, k, kf, 0.1);
        text.insert(text.find(strongFirst ? "sensor Fs = " : "force K = "), strong);
        Check(text, false, 0.5, 0, std::sqrt(k / m), load, k, m);
    }
}

// The block at 20° after the statics that holds it (once, twice, or with the normal modes between): a run of 0.2 s goes
// on from the contact's deformation the statics left, where the spring and the contact balance the load, so the block
// stays where it rests, x = m g sin φ / (k + kf), the contact taking kf x.
TEST_F(FrictionAtRest, ARunAfterTheStaticsGoesOnFromTheRestHeld)
{
    const double k = 1000, kf = 1e4, mu = 0.5, m = 1, deg = 20, phi = deg * std::numbers::pi / 180;
    const double rest = m * kGravity * std::sin(phi) / (k + kf);
    for (const char* between : {"", "statics", "modes"}) {
        SCOPED_TRACE(between);
        SetUp();
        ASSERT_EQ(Read(Block(deg, k, kf, mu) + "command run = constRK4(0.2 [s], 0.0005 [s]);\n"), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        auto* modes = dynamic_cast<dmsCommand*>(store->FindByName("modes"));
        auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
        auto* x = dynamic_cast<dmsSensor*>(store->FindByName("x"));
        ASSERT_TRUE(statics && modes && modes->Verify() && run && run->Verify() && x) << Last();
        QuietServices services;
        SetRunServices(&services);
        ASSERT_TRUE(statics->Execute()) << Last();
        if (std::string(between) == "statics")
            ASSERT_TRUE(statics->Execute()) << Last();
        if (std::string(between) == "modes")
            ASSERT_TRUE(modes->Execute()) << Last();
        SetRunningCommand(run);
        const bool ran = run->Execute();
        SetRunningCommand(nullptr);
        SetRunServices(nullptr);
        ASSERT_TRUE(ran) << Last();
        EXPECT_NEAR(currentModelTime, 0.2, 1e-9);
        double at = NAN;
        ASSERT_TRUE(x->CurrentValue(at));
        EXPECT_NEAR(at, 0.5 + rest, 1e-9);
        TearDown();
    }
}
