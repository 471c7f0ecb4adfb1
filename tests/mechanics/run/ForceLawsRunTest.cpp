// Force elements of every kind in dynamic runs read from model text, against closed forms: springs and
// dampers on a slider and on a disc (natural frequency, preload, free length, logarithmic decrement, the
// sign of a rotary spring's moment), the coiled spring and torsion bar from their geometry and material,
// dry friction on an incline, and force and moment pairs between two bodies.
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "model/commands/dmsCommand.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/mechanics/run/DampedSliderSprings.h"
#include "tests/mechanics/run/HingedDiscText.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/TempDir.h"
#include "tests/support/SliderText.h"

namespace {

constexpr double kGravity = 9.80665;

// A disc of 1 kg, Izz = 0.01 kg m², on a rotational joint `hinge` about z through the ground's pivot.
std::string DiscText(const std::string& extra)
{
    return testmodels::HingedDisc("angle", "sensor rate = rotVelocity(base, axis, disc);\n" + extra);
}

// The disc's text beside another mechanism on the same ground: its own names for its mass.
std::string Renamed(std::string text)
{
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("body base = body();\n", "");
    replace("tensor inertia", "tensor discInertia");
    replace("node cm = node(pivot", "node discCm = node(pivot");
    replace("MIP m = massNode(cm, 1 [kg], inertia)", "MIP discMass = massNode(discCm, 1 [kg], discInertia)");
    replace("body disc < (cm, m)", "body disc < (discCm, discMass)");
    return text;
}

// A bushing file in the folder: the six linear curves of slopes 1e3, 2e3, 4e3 N/m and 10, 20, 40 N m/rad, with
// light damping in every direction, after the given prolog.
std::string BushingFile(const mekvora::test::TempDir& folder, const std::string& name, const std::string& prolog)
{
    const double slopes[6] = {1e3, 2e3, 4e3, 10, 20, 40};
    const char* names[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
    std::string curves;
    for (int i = 0; i < 6; ++i) {
        const std::string file = (folder / (std::string(names[i]) + ".tbl")).string();
        mekvora::test::writeFile(file, "2\nx[]\ty[]\n-1 " + std::to_string(-slopes[i]) + "\n0 0\n1 " +
                                           std::to_string(slopes[i]) + "\n");
        curves += "  <" + std::string(names[i]) + "_Curve>" + file + "</" + names[i] + "_Curve>\n";
    }
    const std::string sbl = (folder / name).string();
    mekvora::test::writeFile(sbl, prolog +
                                      "<SilentBlock Fx_damping=\"50 [N s/m]\" Fy_damping=\"50 [N s/m]\" "
                                      "Fz_damping=\"50 [N s/m]\" Mx_damping=\"1 [N m s/rad]\" "
                                      "My_damping=\"1 [N m s/rad]\" Mz_damping=\"1 [N m s/rad]\">\n" +
                                      curves + "</SilentBlock>\n");
    return sbl;
}

// Global loads at O on `block`, the forces (1, 4, -2) N or the moments (1, 2, -4) mN m, and the displacements of
// O along the axes, of Q = (1, 0, 0) along y and z and of R = (0, 1, 0) along z.
std::string BushingLoadsAndSensors(bool forces)
{
    return std::string("scalar a = ") + (forces ? "1 [N]" : "0.001 [N m]") +
           ";\nscalar b = " + (forces ? "4 [N]" : "0.002 [N m]") +
           ";\nscalar c = " + (forces ? "-2 [N]" : "-0.004 [N m]") + ";\n" +
           (forces ? "force Lx = force(block, O, ex, a, list());\n"
                     "force Ly = force(block, O, ey, b, list());\n"
                     "force Lz = force(block, O, ez, c, list());\n"
                   : "force Lx = moment(block, O, ex, a, list());\n"
                     "force Ly = moment(block, O, ey, b, list());\n"
                     "force Lz = moment(block, O, ez, c, list());\n") +
           "point Q = point(1 [m], 0 [m], 0 [m]);\n"
           "point R = point(0 [m], 1 [m], 0 [m]);\n"
           "body block < (Q, R);\n"
           "sensor dx = bodyDisplacement(base, O, ex, block, O);\n"
           "sensor dy = bodyDisplacement(base, O, ey, block, O);\n"
           "sensor dz = bodyDisplacement(base, O, ez, block, O);\n"
           "sensor qy = bodyDisplacement(base, Q, ey, block, Q);\n"
           "sensor qz = bodyDisplacement(base, Q, ez, block, Q);\n"
           "sensor rz = bodyDisplacement(base, R, ez, block, R);\n";
}

// A 1 kg block held to the base by the bushing B at the node N, which `nodes` declares (with what it needs) after
// the base's frame; the block's mass sits at the node `massAt`. Then the loads and sensors above, and `sensors`.
std::string BushingBlock(const std::string& nodes, const std::string& massAt, const std::string& sbl, bool forces,
                         const std::string& sensors)
{
    return "body base = body();\n"
           "body block = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "body base < (O, ex, ey, ez);\n" +
           nodes + "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\nMIP m = massNode(" +
           massAt + ", 1 [kg], inertia);\nbody block < (" + massAt + ", m);\nforce B = silentBlock(base, N, block, \"" +
           sbl + "\");\n" + BushingLoadsAndSensors(forces) + sensors + "set ground = base;\n";
}

class ForceLaws : public sensorrun::SensorRunTest {
protected:
    // The last frame of the named sensors after a run of the command, or their static equilibrium for none.
    std::vector<double> Settled(const std::string& text, const std::string& command,
                                const std::vector<std::string>& names)
    {
        if (command.empty())
            return Statics(text, names);
        EXPECT_TRUE(Run(text + "command run = " + command + ";\n", names)) << Messages();
        return frames.values.empty() ? std::vector<double>{} : frames.values.back();
    }

    // Runs and checks the named sensors against the closed forms at every tenth frame.
    void Follow(const std::string& text, const std::vector<std::string>& names,
                const std::vector<std::function<double(double)>>& expected, double tolerance,
                std::size_t frames_expected)
    {
        ASSERT_TRUE(Run(text, names)) << LastCode().first << "," << LastCode().second << "\n" << Messages();
        ASSERT_EQ(frames.times.size(), frames_expected);
        for (std::size_t i = 0; i < frames.times.size(); i += 10) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            for (std::size_t k = 0; k < expected.size(); ++k) {
                ASSERT_TRUE(frames.valid[i][k]) << names[k];
                EXPECT_NEAR(frames.values[i][k], expected[k](t), tolerance) << names[k];
            }
        }
    }
};

}  // namespace

// D1 = D2 = 0.05 m, d = 5 mm, 10 coils, G = 8e10 Pa: k = G d⁴ / (8 n D³) = 5000 N/m; on a 2 kg slider
// ω = 50 rad/s. The preload F0 = 50 N (tension) puts the free length 1 cm short of the design distance:
// s = -0.01 (1 - cos ωt), and the spring pulls the slider with -50 cos ωt along x.
TEST_F(ForceLaws, CoiledSpringTakesItsStiffnessFromItsCoilsAndItsFreeLengthFromThePreload)
{
    const std::string text = testmodels::SliderAlongX(
        "2 [kg]", "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], 10, "
                  "8e10 [N/m2], F0 = 50 [N]);\n"
                  "sensor x = slide.s;\n"
                  "sensor pull = projectionF(K, slider, ex);\n"
                  "set ground = base;\n"
                  "command run = constRK4(0.3 [s], 0.0001 [s]);\n");
    const double w = 50;
    Follow(text, {"x", "pull"},
           {[w](double t) { return -0.01 * (1 - std::cos(w * t)); }, [w](double t) { return -50 * std::cos(w * t); }},
           1e-6, 3001);
}

// A characteristic of the displacement, f(s) = 200 N/m s + 2 N, on a 2 kg slider: ω = 10 rad/s about
// s = -1 cm. With damp = 0.02 s the damping is the slope times the time, c = 4 N s/m (ζ = 0.1).
TEST_F(ForceLaws, DirectedSpringOfACharacteristicOscillatesAboutItsZeroAndDampsWithItsSlope)
{
    for (const bool damped : {false, true}) {
        SCOPED_TRACE(damped);
        const std::string text = testmodels::SliderAlongX(
            "2 [kg]", std::string("function f(s[m]) = 200 [N/m] * #s + 2 [N];\n"
                                  "force K = springTransForce(base, anchor, ex, slider, centre, f") +
                          (damped ? ", damp = 0.02 [s]" : "") +
                          ");\n"
                          "sensor x = slide.s;\n"
                          "sensor pull = projectionF(K, slider, ex);\n"
                          "set ground = base;\n"
                          "command run = constRK4(1 [s], 0.001 [s]);\n");
        const double w = 10, zeta = damped ? 0.1 : 0, wd = w * std::sqrt(1 - zeta * zeta);
        const auto x = [=](double t) {
            return -0.01 * (1 - std::exp(-zeta * w * t) *
                                    (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
        };
        const auto v = [=](double t) {
            return -0.01 * std::exp(-zeta * w * t) * w / std::sqrt(1 - zeta * zeta) * std::sin(wd * t);
        };
        Follow(text, {"x", "pull"}, {x, [=](double t) { return -(200 * x(t) + 2) - (damped ? 4 * v(t) : 0); }}, 1e-6,
               1001);
        Fresh();
    }
}

// springRotary k = 1 N m/rad with fi01 = 0.1 rad on the disc (J = 0.01 kg m², ω = 10 rad/s): at the
// design position body 2 carries k φ0 along the axis, so the disc swings about γ = 0.1 rad. damp = 0.01 s
// gives c = 0.01 N m s/rad, ζ = 0.05.
TEST_F(ForceLaws, RotarySpringTurnsTheDiscTowardsItsInitialTwistAndDampsWithItsTime)
{
    for (const char* spring : {"springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], fi01 = 0.1 [rad]",
                               "springRotaryMoment(base, pivot, axis, disc, pivot, mk, fi01 = 0.1 [rad]"}) {
        for (const bool damped : {false, true}) {
            SCOPED_TRACE(std::string(spring) + (damped ? " damped" : ""));
            const std::string text = DiscText(std::string("function mk(f[rad]) = 1 [N m/rad] * #f;\nforce S = ") +
                                              spring + (damped ? ", damp = 0.01 [s]" : "") +
                                              ");\n"
                                              "sensor torque = projectionM(S, disc, pivot, axis);\n"
                                              "command run = constRK4(1 [s], 0.001 [s]);\n");
            const double w = 10, zeta = damped ? 0.05 : 0, wd = w * std::sqrt(1 - zeta * zeta);
            const auto g = [=](double t) {
                return 0.1 * (1 - std::exp(-zeta * w * t) *
                                      (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
            };
            const auto r = [=](double t) {
                return 0.1 * std::exp(-zeta * w * t) * w / std::sqrt(1 - zeta * zeta) * std::sin(wd * t);
            };
            Follow(text, {"angle", "rate", "torque"},
                   {g, r, [=](double t) { return -(g(t) - 0.1) - (damped ? 0.01 * r(t) : 0); }}, 1e-6, 1001);
            Fresh();
        }
    }
}

// The damped rotary springs of the test above under the implicit methods, their initial twist given as
// fi01 = 0.1 rad or as the equivalent M01 = -k fi01 = -0.1 N m: the disc swings about γ = 0.1 rad at
// ω = √(k/J) = 10 rad/s with ζ = k τ / (2 J ω) = 0.05, as under RK4.
TEST_F(ForceLaws, RotarySpringsSwingTheDiscAsTheClosedFormSaysUnderTheImplicitMethods)
{
    for (const char* spring :
         {"springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], fi01 = 0.1 [rad], damp = 0.01 [s])",
          "springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], M01 = -0.1 [N m], damp = 0.01 [s])",
          "springRotaryMoment(base, pivot, axis, disc, pivot, mk, fi01 = 0.1 [rad], damp = 0.01 [s])"})
        for (const char* method : {"constGear(1 [s], 0.0002 [s], 2)", "constPARK(1 [s], 0.0002 [s], 2)"}) {
            SCOPED_TRACE(std::string(spring) + " " + method);
            Fresh();
            const std::string text = DiscText(std::string("function mk(f[rad]) = 1 [N m/rad] * #f;\nforce S = ") +
                                              spring + ";\ncommand run = " + method + ";\n");
            ASSERT_TRUE(Run(text, {"angle", "rate"})) << Messages();
            ASSERT_FALSE(frames.times.empty());
            EXPECT_NEAR(frames.times.back(), 1, 1e-9);
            const double w = 10, zeta = 0.05, root = std::sqrt(1 - zeta * zeta), wd = w * root;
            for (std::size_t i = 0; i < frames.times.size(); i += 100) {
                const double t = frames.times[i];
                const double decay = std::exp(-zeta * w * t);
                EXPECT_NEAR(frames.values[i][0],
                            0.1 * (1 - decay * (std::cos(wd * t) + zeta / root * std::sin(wd * t))), 2e-6)
                    << t;
                EXPECT_NEAR(frames.values[i][1], 0.1 * decay * w / root * std::sin(wd * t), 2e-5) << t;
            }
        }
}

// A constant 1 N m on the disc against a rotary damper (c = 0.1 N m s/rad): ω = 10 (1 - e^(-10 t)); the
// complex damper's rotational coefficient acts the same way.
TEST_F(ForceLaws, RotaryDampersBrakeTheDiscToItsTerminalRate)
{
    for (const char* damper : {"damperRotary(base, pivot, axis, disc, pivot, 0.1 [N m s/rad])",
                               "damperComplex(base, pivot, disc, pivot, 3 [N s/m], 0.1 [N m s/rad])"}) {
        SCOPED_TRACE(damper);
        const std::string text = DiscText(std::string("force D = ") + damper +
                                          ";\n"
                                          "scalar M0 = 1 [N m];\n"
                                          "force P = moment(disc, pivot, axis, M0, list());\n"
                                          "sensor brake = projectionM(D, disc, pivot, axis);\n"
                                          "command run = constRK4(0.5 [s], 0.001 [s]);\n");
        Follow(
            text, {"rate", "brake"},
            {[](double t) { return 10 * (1 - std::exp(-10 * t)); }, [](double t) { return -(1 - std::exp(-10 * t)); }},
            1e-7, 501);
        Fresh();
    }
}

// damperComplex's translational coefficient on a 2 kg slider under gravity along x: v = m g / c (1 -
// e^(-ct/m)), c = 4 N s/m; the point damper acts the same way.
TEST_F(ForceLaws, PointDampersBrakeAFallingSlider)
{
    for (const char* damper : {"damperComplex(base, anchor, slider, centre, 4 [N s/m], 1 [N m s/rad])",
                               "damper(base, anchor, slider, centre, 4 [N s/m])"}) {
        SCOPED_TRACE(damper);
        const std::string text =
            testmodels::SliderAlongX("2 [kg]", std::string("force D = ") + damper +
                                                   ";\n"
                                                   "sensor v = transVelocity(base, ex, slider, centre);\n"
                                                   "gravity earth = parallel(ex);\n"
                                                   "set ground = base;\n"
                                                   "command run = constRK4(1 [s], 0.001 [s]);\n");
        const double vt = 2 * kGravity / 4;
        Follow(text, {"v"}, {[=](double t) { return vt * (1 - std::exp(-2 * t)); }}, 1e-7, 1001);
        Fresh();
    }
}

// A torsion bar from the ground 0.5 m below the pivot to the disc: d = 1 cm, G = 8e10 Pa, k = π d⁴ G / (32 L)
// = 50π N m/rad. A positive fi0 turns the moments into the bar: the disc swings about γ = -fi0.
TEST_F(ForceLaws, TorsionBarTakesItsStiffnessFromItsSectionAndLength)
{
    const std::string text =
        DiscText("force T = torsion(base, below, disc, pivot, 0.01 [m], 8e10 [N/m2], fi0 = 0.01 [rad]);\n"
                 "sensor torque = projectionM(T, disc, pivot, axis);\n"
                 "command run = constRK4(0.1 [s], 0.0001 [s]);\n");
    const double k = std::numbers::pi * 50, w = std::sqrt(k / 0.01);
    Follow(text, {"angle", "torque"},
           {[=](double t) { return -0.01 * (1 - std::cos(w * t)); },
            [=](double t) { return -k * 0.01 * std::cos(w * t); }},
           1e-6, 1001);
}

// A block on a slope of angle φ (the translational joint along x, gravity tilted by φ), held by dry
// friction F_s = μ m g cos φ with μ = 0.5 and k_r = 1: below tan φ = μ it sticks, creeping only by the
// contact's elastic deformation; above, it slides with a = g (sin φ - μ cos φ).
TEST_F(ForceLaws, FrictionBlockSticksBelowTheFrictionAngleAndSlidesAboveIt)
{
    for (const char* method : {"constRK4(1 [s], 0.0005 [s])", "constGear(1 [s], 0.0005 [s], 2)"}) {
        for (const double deg : {20.0, 35.0}) {
            SCOPED_TRACE(std::string(method) + " " + std::to_string(deg));
            const double phi = deg * std::numbers::pi / 180, mu = 0.5, m = 1;
            const double fs = mu * m * kGravity * std::cos(phi);
            const std::string text = testmodels::SliderAlongX(
                "1 [kg]", "vector slope = vector(" + std::to_string(std::sin(phi)) + ", 0, " +
                              std::to_string(-std::cos(phi)) +
                              ");\n"
                              "gravity earth = parallel(slope);\n"
                              "sensor Fs = " +
                              std::to_string(fs) +
                              " [N];\n"
                              "force F = transFrict(slider, centre, base, ex, Fs, 1e5 [N/m], 200 [N s/m], k_r = 1);\n"
                              "sensor x = slide.s;\n"
                              "sensor v = transVelocity(base, ex, slider, centre);\n"
                              "sensor grip = projectionF(F, slider, ex);\n"
                              "set ground = base;\n"
                              "command run = " +
                              method + ";\n");
            ASSERT_TRUE(Run(text, {"x", "v", "grip"})) << LastCode().first << "," << LastCode().second << "\n"
                                                       << Messages();
            ASSERT_GT(frames.times.size(), 100u);
            const double sinPart = kGravity * std::sin(phi) * m;
            if (std::tan(phi) < mu) {
                for (std::size_t i = frames.times.size() / 2; i < frames.times.size(); ++i) {
                    EXPECT_NEAR(frames.values[i][0], sinPart / 1e5, 2e-6) << frames.times[i];
                    EXPECT_NEAR(frames.values[i][2], -sinPart, 1e-2) << frames.times[i];
                }
            } else {
                const double a = kGravity * (std::sin(phi) - mu * std::cos(phi));
                const double t = frames.times.back();
                EXPECT_NEAR(frames.values.back()[1], a * t, 5e-3 * a * t);
                EXPECT_NEAR(frames.values.back()[2], -fs, 1e-6);
            }
            Fresh();
        }
    }
}

// force2 of 10 N between two 2 kg sliders on x (the vector along x, points at the two centres): the
// second is pushed back along -x, the first along +x, each at 5 m/s²; moment2 of 1 N m between two discs
// turns them apart at ±100 rad/s².
TEST_F(ForceLaws, ForceAndMomentPairsPushTheTwoBodiesApart)
{
    const std::string text =
        testmodels::SliderAlongX("2 [kg]", "body other = body();\n"
                                           "point far = point(1.5 [m], 0 [m], 0 [m]);\n"
                                           "node cm2 = node(far, 0 [rad], 0 [rad], 0 [rad]);\n"
                                           "MIP m2 = massNode(cm2, 2 [kg], inertia);\n"
                                           "body other < (far, cm2, m2);\n"
                                           "joint slide2 = translational(base, other, far, ex);\n"
                                           "scalar ten = 10 [N];\n"
                                           "force P = force2(slider, centre, ex, other, far, ten, list());\n"
                                           "sensor x1 = slide.s;\n"
                                           "sensor x2 = slide2.s;\n"
                                           "set ground = base;\n"
                                           "command run = constRK4(0.5 [s], 0.001 [s]);\n");
    Follow(text, {"x1", "x2"}, {[](double t) { return 2.5 * t * t; }, [](double t) { return -2.5 * t * t; }}, 1e-9,
           501);
    Fresh();
    const std::string discs = DiscText("body disc2 = body();\n"
                                       "point p2 = point(1 [m], 0 [m], 0 [m]);\n"
                                       "body base < (p2);\n"
                                       "node cm2 = node(p2, 0 [rad], 0 [rad], 0 [rad]);\n"
                                       "MIP m2 = massNode(cm2, 1 [kg], inertia);\n"
                                       "body disc2 < (cm2, m2);\n"
                                       "joint hinge2 = rotational(base, disc2, p2, axis);\n"
                                       "sensor angle2 = hinge2.gamma;\n"
                                       "scalar one = 1 [N m];\n"
                                       "force P = moment2(disc, pivot, axis, disc2, p2, one, list());\n"
                                       "command run = constRK4(0.5 [s], 0.001 [s]);\n");
    Follow(discs, {"angle", "angle2"}, {[](double t) { return 50 * t * t; }, [](double t) { return -50 * t * t; }},
           1e-8, 501);
}

// Motions on a 2 kg slider with gravity along x. Position: x = 0.1 sin 2πt through a sinusoid; the drive
// carries m x'' - m g. Velocity: x' = (1 - cos πt) / 2 m/s through a smooth step of one second; the
// drive pushes with m a - m g. Acceleration: x'' = 2 + t (m/s², s): x = t² + t³/6.
TEST_F(ForceLaws, PrescribedMotionsAreFollowedExactlyAndCarryTheirInertiaAndWeight)
{
    const double m = 2, g = kGravity, w = 2 * std::numbers::pi;
    const struct {
        const char* law;
        std::function<double(double)> x, force;
    } cases[] = {
        {"function law = sinusoid(0.1 [m], 1 [s], 0 [s]);\n"
         "motion drive = ideal2(law, slide.s, time);\n",
         [=](double t) { return 0.1 * std::sin(w * t); },
         [=](double t) { return -m * 0.1 * w * w * std::sin(w * t) - m * g; }},
        {"sensor v = transVelocity(base, ex, slider, centre);\n"
         "function law = jump(0 [s], 1 [s], 0 [m/s], 1 [m/s]);\n"
         "motion drive = ideal2(law, v, time);\n",
         [](double t) { return 0.5 * t - 0.5 * std::sin(std::numbers::pi * t) / std::numbers::pi; },
         [=](double t) { return m * 0.5 * std::numbers::pi * std::sin(std::numbers::pi * t) - m * g; }},
        {"sensor acc = transAcceleration(base, ex, slider, centre);\n"
         "function law(t[s]) = 2 [m/s2] + 1 [m/s3] * #t;\n"
         "motion drive = ideal2(law, acc, time);\n",
         [](double t) { return t * t + t * t * t / 6; }, [=](double t) { return m * (2 + t) - m * g; }},
    };
    for (const auto& c : cases) {
        for (const char* method : {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 2)"}) {
            SCOPED_TRACE(std::string(c.law) + method);
            const std::string text =
                testmodels::SliderAlongX("2 [kg]", std::string(c.law) +
                                                       "sensor x = slide.s;\n"
                                                       "sensor push = projectionF(drive, slider, ex);\n"
                                                       "gravity earth = parallel(ex);\n"
                                                       "set ground = base;\n"
                                                       "command run = " +
                                                       method + ";\n");
            ASSERT_TRUE(Run(text, {"x", "push"})) << LastCode().first << "," << LastCode().second << "\n" << Messages();
            for (std::size_t i = 0; i < frames.times.size(); i += 10) {
                const double t = frames.times[i];
                SCOPED_TRACE(t);
                EXPECT_NEAR(frames.values[i][0], c.x(t), 1e-6);
                EXPECT_NEAR(frames.values[i][1], c.force(t), 1e-4);
            }
            Fresh();
        }
    }
}

// The servo channels on the slider (no gravity), driven to a control signal of 0.1 m from rest:
// differential2 with T2 = 0.1 s, T1 = 0.2 s is critically damped at ωn = 10 rad/s, y = 0.1 (1 - (1 + 10t)
// e^(-10t)); differential3 at ν = 1/s, ζ = 0.5 is ωn = 2π, underdamped.
TEST_F(ForceLaws, ServoChannelsFollowTheirSecondOrderStepResponse)
{
    const double wn3 = 2 * std::numbers::pi, z3 = 0.5, wd3 = wn3 * std::sqrt(1 - z3 * z3);
    const struct {
        const char* motion;
        std::function<double(double)> y;
    } cases[] = {
        {"motion drive = differential2(slide.s, u, 0.1 [s], 0.2 [s]);\n",
         [](double t) { return 0.1 * (1 - (1 + 10 * t) * std::exp(-10 * t)); }},
        {"motion drive = differential3(slide.s, u, 1 [1/s], 0.5);\n",
         [=](double t) {
             return 0.1 * (1 - std::exp(-z3 * wn3 * t) *
                                   (std::cos(wd3 * t) + z3 / std::sqrt(1 - z3 * z3) * std::sin(wd3 * t)));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motion);
        const std::string text = testmodels::SliderAlongX("2 [kg]", std::string("sensor x = slide.s;\n"
                                                                                "sensor u = 0.1 [m];\n") +
                                                                        c.motion +
                                                                        "set ground = base;\n"
                                                                        "command run = constRK4(2 [s], 0.001 [s]);\n");
        Follow(text, {"x"}, {c.y}, 1e-6, 2001);
        Fresh();
    }
}

// A direct motion brings its sensor to the signal within one step of the integrator, from the step the
// integrator last took: an implicit corrector iterates on a step not yet taken, and the drive cannot
// follow it. Under constGear and constPARK the run is refused with the motion's name before the first
// step; the servo channel, an equation of the state alone, still follows its step response under both
// (differential2 as in the test above), and the direct motion still runs under constRK4.
TEST_F(ForceLaws, ADirectMotionRefusesTheImplicitIntegratorsWhichTheServoChannelRuns)
{
    const auto model = [](const char* motion, const std::string& method) {
        return testmodels::SliderAlongX("2 [kg]", std::string("sensor x = slide.s;\n"
                                                              "sensor u = 0.1 [m];\n") +
                                                      motion + "set ground = base;\ncommand run = " + method + ";\n");
    };
    const char* direct = "motion drive = direct(slide.s, u);\n";
    const auto y = [](double t) { return 0.1 * (1 - (1 + 10 * t) * std::exp(-10 * t)); };
    for (const char* method : {"constGear(1 [s], 0.001 [s], 2)", "constPARK(1 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        truncateMessages(0);
        EXPECT_FALSE(Run(model(direct, method), {"x"}));
        EXPECT_NE(Messages().find("Объект <drive> не допускает расчет неявным методом"), std::string::npos)
            << Messages();
        Fresh();
        truncateMessages(0);
        ASSERT_TRUE(Run(model("motion drive = differential2(slide.s, u, 0.1 [s], 0.2 [s]);\n", method), {"x"}))
            << Messages();
        ASSERT_GT(frames.times.size(), 1000u);
        for (std::size_t i = 0; i < frames.times.size(); i += 10)
            EXPECT_NEAR(frames.values[i][0], y(frames.times[i]), 1e-4) << frames.times[i];
        EXPECT_EQ(Messages().find("не допускает расчет неявным методом"), std::string::npos);
    }
    Fresh();
    truncateMessages(0);
    ASSERT_TRUE(Run(model(direct, "constRK4(0.1 [s], 0.001 [s])"), {"x"})) << Messages();
    EXPECT_NEAR(frames.values.back()[0], 0.1, 1e-9);
    EXPECT_EQ(Messages().find("не допускает расчет неявным методом"), std::string::npos);
}

// A free 1 kg body held at its centre by a bushing to the ground, its six curves linear with the slopes
// 1e3, 2e3, 4e3 N/m and 10, 20, 40 N m/rad, loaded by global forces and moments: at rest each
// displacement is the load over its slope. Forces and moments are loaded one group at a time so that
// the small turns do not mix the directions.
TEST_F(ForceLaws, BushingRestsAtTheLoadOverItsSlopeInEachOfItsSixDirections)
{
    mekvora::test::TempDir folder;
    const std::string sbl = BushingFile(folder, "block.sbl", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // Settled by a run of each integrator, and by the static equilibrium (no command).
    for (const std::string command : {"constRK4(3 [s], 0.001 [s])", "constGear(3 [s], 0.001 [s], 2)", ""})
        for (const bool forces : {true, false}) {
            const bool statics = command.empty();
            SCOPED_TRACE(std::to_string(forces) + " " + command);
            Fresh();
            const std::string text = BushingBlock("node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n", "N", sbl, forces,
                                                  "sensor fx = projectionF(B, block, ex);\n"
                                                  "sensor mz = projectionM(B, block, O, ez);\n");
            const std::vector<std::string> names = {"dx", "dy", "dz", "qy", "qz", "rz", "fx", "mz"};
            const std::vector<double> got = Settled(text, command, names);
            ASSERT_EQ(got.size(), 8u) << LastCode().first << "," << LastCode().second << "\n" << Messages();
            if (forces) {
                EXPECT_NEAR(got[0], 1 / 1e3, 1e-9);
                EXPECT_NEAR(got[1], 4 / 2e3, 1e-9);
                EXPECT_NEAR(got[2], -2 / 4e3, 1e-9);
                if (!statics) {
                    EXPECT_NEAR(got[6], -1, 1e-9);
                }
            } else {
                // Turns of 0.1 mrad about x and y and -0.1 mrad about z move Q and R by their lever of 1 m.
                EXPECT_NEAR(got[0], 0, 1e-9);
                EXPECT_NEAR(got[3], -1e-4, 3e-8);
                EXPECT_NEAR(got[4], -1e-4, 3e-8);
                EXPECT_NEAR(got[5], 1e-4, 3e-8);
                if (!statics) {
                    EXPECT_NEAR(got[7], 0.004, 1e-9);
                }
            }
        }
}

// The bushing of the test above at a node turned 45 degrees about z (its x axis along (1, 1, 0), its y
// axis along (-1, 1, 0)): the curves act along the node's axes, so each displacement is the sum over the
// axes of the load's component on an axis over that axis's slope, along the axis. For the loads
// (1, 4, -2) N: 5/√2 N along x', 3/√2 N along y', giving (0.0025 - 0.00075, 0.0025 + 0.00075, -0.0005) m;
// for (1, 2, -4) mN m: turns of (1.25e-4, 1.75e-4, -1e-4) rad. Settled by an explicit run, by the
// implicit methods and by the static equilibrium.
TEST_F(ForceLaws, BushingAtATurnedNodeActsAlongTheNodesAxes)
{
    mekvora::test::TempDir folder;
    const std::string sbl = BushingFile(folder, "turned.sbl", "");
    for (const std::string command :
         {"constRK4(3 [s], 0.001 [s])", "constGear(3 [s], 0.001 [s], 2)", "constPARK(3 [s], 0.001 [s], 2)", ""})
        for (const bool forces : {true, false}) {
            const bool statics = command.empty();
            SCOPED_TRACE(std::to_string(forces) + " " + command);
            Fresh();
            const std::string text = BushingBlock("vector diagonal = vector(1, 1, 0);\n"
                                                  "vector across = vector(-1, 1, 0);\n"
                                                  "node N = nodeXY(O, diagonal, across);\n"
                                                  "node C = node(O, 0 [rad], 0 [rad], 0 [rad]);\n",
                                                  "C", sbl, forces,
                                                  "sensor fy = projectionF(B, block, ey);\n"
                                                  "sensor mx = projectionM(B, block, O, ex);\n");
            const std::vector<std::string> sensors = {"dx", "dy", "dz", "qy", "qz", "rz", "fy", "mx"};
            const std::vector<double> got = Settled(text, command, sensors);
            ASSERT_EQ(got.size(), 8u) << LastCode().first << "," << LastCode().second << "\n" << Messages();
            if (forces) {
                EXPECT_NEAR(got[0], 0.00175, 1e-9);
                EXPECT_NEAR(got[1], 0.00325, 1e-9);
                EXPECT_NEAR(got[2], -0.0005, 1e-9);
                // The bushing holds the load: -4 N along y.
                if (!statics) {
                    EXPECT_NEAR(got[6], -4, 1e-9);
                }
            } else {
                // The turn θ moves Q = (1, 0, 0) by (0, θz, -θy) and R = (0, 1, 0) by (-θz, 0, θx).
                EXPECT_NEAR(got[0], 0, 1e-9);
                EXPECT_NEAR(got[3], -1e-4, 3e-8);
                EXPECT_NEAR(got[4], -1.75e-4, 3e-8);
                EXPECT_NEAR(got[5], 1.25e-4, 3e-8);
                if (!statics) {
                    EXPECT_NEAR(got[7], -0.001, 1e-9);
                }
            }
        }
}

// moment2V with M_max = 1 N m at phi_max = 0.5 rad (k1 = 2 N m/rad) between the ground's x axis and a
// vector of the disc 0.2 rad ahead of it: the disc swings about γ = -0.2 rad at ω = √(k1/J).
TEST_F(ForceLaws, TwoVectorMomentAlignsTheDiscsVectorWithTheGroundsAxis)
{
    const std::string text = DiscText("vector ex = vector(1, 0, 0);\n"
                                      "vector ahead = vector(" +
                                      std::to_string(std::cos(0.2)) + ", " + std::to_string(std::sin(0.2)) +
                                      ", 0);\n"
                                      "force V = moment2V(base, ex, pivot, disc, ahead, pivot, 1 [N m], 0.5 [rad]);\n"
                                      "command run = constRK4(0.5 [s], 0.0005 [s]);\n");
    const double w = std::sqrt(2 / 0.01);
    Follow(text, {"angle"}, {[=](double t) { return -0.2 * (1 - std::cos(w * t)); }}, 1e-5, 1001);
}

// A stabilizer with its bar from P2 = (0, 0.5, 0) to P3 = (0, -0.5, 0) (H = 1 m) and arms of G = 0.3 m
// along x, d = 2 cm, E = 2.1e11 Pa, ν = 0.3: k = 3π E d⁴ c² / (64 (3 H c² (1 + ν) + 2 G³)) with c = G.
// The first arm's end on a slider along z, the second arm's end and the bar on the ground: a force F
// along z at the first arm's end twists the bar by z / G, so the end rests at z = F G² / k.
TEST_F(ForceLaws, StabilizerRestsWhereItsTwistBalancesTheLoadOnItsArm)
{
    const double E = 2.1e11, nu = 0.3, d = 0.02, H = 1, G = 0.3, c = G;
    const double k =
        3 * std::numbers::pi * E * std::pow(d, 4) * c * c / (64 * (3 * H * c * c * (1 + nu) + 2 * G * G * G));
    const double F = 1e-4 * k / (G * G);
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "point P1 = point(0.3 [m], 0.5 [m], 0 [m]);\n"
                             "point P2 = point(0 [m], 0.5 [m], 0 [m]);\n"
                             "point P3 = point(0 [m], -0.5 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (P2, P3, ez);\n"
                             "node cm = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                             "body arm < (P1, cm, m);\n"
                             "joint guide = translational(base, arm, P1, ez);\n"
                             "force S = stabilizer(arm, P1, base, P2, base, P3, base, 0.02 [m], 2.1e11 [N/m2], 0.3);\n"
                             "scalar load = " +
                             std::to_string(F) +
                             " [N];\n"
                             "force L = force(arm, P1, ez, load, list(), fixing = unlock:);\n"
                             "sensor z = guide.s;\n"
                             "set ground = base;\n";
    const std::vector<double> got = Statics(text, {"z"});
    ASSERT_EQ(got.size(), 1u) << LastCode().first << "," << LastCode().second << "\n" << Messages();
    EXPECT_NEAR(got[0], 1e-4, 1e-8);
}

// Every element and motion of the kinds above, with their key parameters given, written back as model
// text and read again: the text is the same the second time, and the run of the model read back is the
// run of the first.
TEST_F(ForceLaws, ElementsAndMotionsWrittenBackRunAsBefore)
{
    const std::string text =
        testmodels::SliderAlongX(
            "2 [kg]",
            "function f(s[m]) = 200 [N/m] * #s + 2 [N];\n"
            "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.04 [m], 0.005 [m], 10, 8e10 [N/m2], "
            "F0 = 50 [N], damp = 0.001 [s]);\n"
            "force KF = springTransForce(base, anchor, ex, slider, centre, f, typeS1 = distance1:, damp = 0.002 "
            "[s]);\n"
            "sensor fs = 3 [N];\n"
            "force FR = transFrict(slider, centre, base, ex, fs, 1e4 [N/m], 20 [N s/m], k_r = 1.2, d0 = 0.01 [m]);\n"
            "sensor x = slide.s;\n") +
        Renamed(DiscText(
            "function mk(f[rad]) = 2 [N m/rad] * #f;\n"
            "force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], M01 = 0.05 [N m], damp = 0.01 "
            "[s]);\n"
            "force SM = springRotaryMoment(base, pivot, axis, disc, pivot, mk, fi01 = 0.02 [rad], damp = 0.001 "
            "[s]);\n"
            "force DR = damperRotary(base, pivot, axis, disc, pivot, 0.01 [N m s/rad]);\n"
            "force DC = damperComplex(base, pivot, disc, pivot, 3 [N s/m], 0.002 [N m s/rad]);\n"
            "sensor ms = 0.01 [N m];\n"
            "force RF = rotFrict(disc, pivot, base, axis, ms, 10 [N m/rad], 0.1 [N m s/rad], k_r = 1.5, g0 = 5 "
            "[deg]);\n"
            "force T = torsion(base, below, disc, pivot, 0.002 [m], 8e10 [N/m2], M0 = 0.02 [N m], damp = 0.001 "
            "[s]);\n"
            "vector ex2 = vector(1, 0, 0);\n"
            "vector ahead = vector(0.98, 0.2, 0);\n"
            "force V = moment2V(base, ex2, pivot, disc, ahead, pivot, 0.1 [N m], 0.5 [rad], damp = 0.001 [s]);\n"
            "body other = body();\n"
            "point far = point(1.5 [m], 0 [m], 0 [m]);\n"
            "node cm2 = node(far, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP m2 = massNode(cm2, 2 [kg], inertia);\n"
            "body other < (far, cm2, m2);\n"
            "joint slide2 = translational(base, other, far, ex);\n"
            "scalar ten = 10 [N];\n"
            "force P = force2(slider, centre, ex, other, far, ten, list(), fixing = unlock:);\n"
            "sensor u = 0.1 [m];\n"
            "motion servo = differential2(slide2.s, u, 0.1 [s], 0.2 [s], abs_Amax = 5 [m/s2], abs_Vmax = 0.2 "
            "[m/s], leftLimit = -1 [m], rightLimit = 0.05 [m]);\n"
            "function hold(t[s]) = 0.1 [m/s] * #t;\n"
            "motion spare = ideal2(hold, slide.s, time, work = off:);\n"
            "sensor x2 = slide2.s;\n"
            "command run = constRK4(0.5 [s], 0.0005 [s]);\n"));
    const std::vector<std::string> names = {"x", "x2", "angle", "rate"};
    ASSERT_TRUE(Run(text, names)) << LastCode().first << "," << LastCode().second << "\n" << Messages();
    const std::vector<std::vector<double>> first = frames.values;
    modeltext::InstallModelTextWriter();
    std::string written;
    ASSERT_TRUE(modeltext::WriteModelText(written, *root, false));
    Fresh();
    ASSERT_EQ(Read(written), 0) << Messages() << "\n" << written;
    std::string again;
    ASSERT_TRUE(modeltext::WriteModelText(again, *root, false));
    EXPECT_EQ(again, written);
    frames = {};
    for (const std::string& name : names)
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(RunRecorded()) << Messages();
    ASSERT_EQ(frames.values.size(), first.size());
    for (std::size_t i = 0; i < first.size(); i += 20)
        for (std::size_t k = 0; k < names.size(); ++k)
            EXPECT_EQ(frames.values[i][k], first[i][k]) << names[k] << " at " << frames.times[i];
}

// The springs, dampers and the two-vector moment of the tests above under the explicit and both implicit
// integrators: each stays within 0.2 % of its closed form over a second.
TEST_F(ForceLaws, SpringsAndDampersFollowTheirClosedFormsUnderEveryIntegrator)
{
    struct Case {
        std::string text;
        std::string sensor;
        std::function<double(double)> y;
    };
    const double w = 10;
    std::vector<Case> cases = {
        {testmodels::SliderAlongX("2 [kg]",
                                  "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], "
                                  "10, 8e10 [N/m2], F0 = 50 [N]);\nsensor x = slide.s;\nset ground = base;\n"),
         "x", [](double t) { return -0.01 * (1 - std::cos(50 * t)); }},
        {testmodels::SliderAlongX("2 [kg]",
                                  "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce K = springTransForce(base, "
                                  "anchor, ex, slider, centre, f);\nsensor x = slide.s;\nset ground = base;\n"),
         "x", [=](double t) { return -0.01 * (1 - std::cos(w * t)); }},
        {testmodels::SliderAlongX("2 [kg]", "force K = springTrans(base, anchor, ex, slider, centre, 200 [N/m], F01 = "
                                            "2 [N]);\nsensor x = slide.s;\nset ground = base;\n"),
         "x", [=](double t) { return -0.01 * (1 - std::cos(w * t)); }},
        {testmodels::SliderAlongX("2 [kg]", "force K = spring(base, anchor, slider, centre, 200 [N/m], F0 = 2 "
                                            "[N]);\nsensor x = slide.s;\nset ground = base;\n"),
         "x", [=](double t) { return -0.01 * (1 - std::cos(w * t)); }},
        {testmodels::SliderAlongX("2 [kg]", "function f(s[m]) = 200 [N/m] * #s + 2 [N];\nforce K = springForce(base, "
                                            "anchor, slider, centre, f);\nsensor x = slide.s;\nset ground = base;\n"),
         "x", [=](double t) { return -0.01 * (1 - std::cos(w * t)); }},
        {DiscText("force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad], fi01 = 0.1 [rad]);\n"), "angle",
         [](double t) { return 0.1 * (1 - std::cos(10 * t)); }},
        {DiscText("function mk(f[rad]) = 1 [N m/rad] * #f;\nforce S = springRotaryMoment(base, pivot, axis, disc, "
                  "pivot, mk, fi01 = 0.1 [rad]);\n"),
         "angle", [](double t) { return 0.1 * (1 - std::cos(10 * t)); }},
        {DiscText("force T = torsion(base, below, disc, pivot, 0.00357 [m], 8e10 [N/m2], fi0 = 0.01 [rad]);\n"),
         "angle",
         [](double t) {
             const double k = std::numbers::pi * std::pow(0.00357, 4) * 8e10 / 32 / 0.5;
             return -0.01 * (1 - std::cos(std::sqrt(k / 0.01) * t));
         }},
        {DiscText("force D = damperRotary(base, pivot, axis, disc, pivot, 0.1 [N m s/rad]);\nscalar M0 = 1 [N "
                  "m];\nforce P = moment(disc, pivot, axis, M0, list());\n"),
         "rate", [](double t) { return 10 * (1 - std::exp(-10 * t)); }},
        {DiscText("force D = damperComplex(base, pivot, disc, pivot, 3 [N s/m], 0.1 [N m s/rad]);\nscalar M0 = 1 [N "
                  "m];\nforce P = moment(disc, pivot, axis, M0, list());\n"),
         "rate", [](double t) { return 10 * (1 - std::exp(-10 * t)); }},
        {testmodels::SliderAlongX(
             "2 [kg]", "force D = damper(base, anchor, slider, centre, 4 [N s/m]);\nsensor v = transVelocity(base, ex, "
                       "slider, centre);\ngravity earth = parallel(ex);\nset ground = base;\n"),
         "v", [](double t) { return 2 * kGravity / 4 * (1 - std::exp(-2 * t)); }},
        {testmodels::SliderAlongX(
             "2 [kg]", "force D = damperTrans(base, anchor, ex, slider, centre, 4 [N s/m]);\nsensor v = "
                       "transVelocity(base, ex, slider, centre);\ngravity earth = parallel(ex);\nset ground = base;\n"),
         "v", [](double t) { return 2 * kGravity / 4 * (1 - std::exp(-2 * t)); }},
        {DiscText("vector ex = vector(1, 0, 0);\nvector ahead = vector(" + std::to_string(std::cos(0.1)) + ", " +
                  std::to_string(std::sin(0.1)) +
                  ", 0);\nforce V = moment2V(base, ex, pivot, disc, ahead, pivot, 1 [N m], 0.5 [rad]);\n"),
         "angle", [](double t) { return -0.1 * (1 - std::cos(std::sqrt(200.0) * t)); }},
    };
    for (const Case& c : cases) {
        for (const char* method :
             {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.0002 [s], 2)", "constPARK(1 [s], 0.0002 [s], 2)"}) {
            SCOPED_TRACE(c.text.substr(c.text.find("force")) + method);
            Fresh();
            if (!Run(c.text + "command run = " + method + ";\n", {c.sensor})) {
                ADD_FAILURE() << Messages();
                continue;
            }
            double worst = 0, scale = 0, at = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double e = std::abs(frames.values[i][0] - c.y(frames.times[i]));
                if (e > worst) {
                    worst = e;
                    at = frames.times[i];
                }
                scale = std::max(scale, std::abs(c.y(frames.times[i])));
            }
            EXPECT_LT(worst, 2e-3 * scale) << "at " << at << " frames " << frames.times.size();
        }
    }
}

// A slave slider held by ideal2 at twice the travel of a master slider (2 kg each) that a constant 10 N
// pushes: the pair moves as one mass m1 + 4 m2, x1 = t² / 2, x2 = t². The motion pushes the slave with
// m2 x2'' = 4 N and holds the master back with twice that, -8 N, so that its power is zero.
TEST_F(ForceLaws, MotionOfOneSliderOnAnothersTravelHoldsTheArgumentsBodyBackByTheRatio)
{
    for (const char* method : {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        const std::string text =
            testmodels::SliderAlongX("2 [kg]", std::string("body other = body();\n"
                                                           "point far = point(1.5 [m], 0 [m], 0 [m]);\n"
                                                           "node cm2 = node(far, 0 [rad], 0 [rad], 0 [rad]);\n"
                                                           "MIP m2 = massNode(cm2, 2 [kg], inertia);\n"
                                                           "body other < (far, cm2, m2);\n"
                                                           "joint slide2 = translational(base, other, far, ex);\n"
                                                           "scalar ten = 10 [N];\n"
                                                           "force P = force(slider, centre, ex, ten, list());\n"
                                                           "function twice(x[m]) = 2 * #x;\n"
                                                           "motion follow = ideal2(twice, slide2.s, slide.s);\n"
                                                           "sensor x1 = slide.s;\n"
                                                           "sensor x2 = slide2.s;\n"
                                                           "sensor pushed = projectionF(follow, other, ex);\n"
                                                           "sensor held = projectionF(follow, slider, ex);\n"
                                                           "set ground = base;\n"
                                                           "command run = ") +
                                                   method + ";\n");
        ASSERT_TRUE(Run(text, {"x1", "x2", "pushed", "held"})) << Messages();
        ASSERT_GE(frames.times.size(), 1001u);
        for (std::size_t i = 10; i < frames.times.size(); i += 50) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            EXPECT_NEAR(frames.values[i][0], t * t / 2, 1e-6);
            EXPECT_NEAR(frames.values[i][1], t * t, 2e-6);
            EXPECT_NEAR(frames.values[i][2], 4, 1e-3);
            EXPECT_NEAR(frames.values[i][3], -8, 2e-3);
        }
    }
}

// Shafts of the ground (0.01 and 0.2 kg m²), the first held at 4 rad/s by a motion, the last loaded by
// 1 N m about its axis: each coupling is checked on the speeds it imposes and on the torque the motion
// needs, from the power balance at constant speeds.
TEST_F(ForceLaws, GearedJointsImposeTheirSpeedsAndTakeTheTorquesOfThePowerBalance)
{
    const std::string shafts = "body base = body();\n"
                               "body a = body();\n"
                               "body b = body();\n"
                               "body c = body();\n"
                               "point P1 = point(0 [m], 0 [m], 0 [m]);\n"
                               "point P2 = point(1 [m], 0 [m], 0 [m]);\n"
                               "vector ay = vector(0, 1, 0);\n"
                               "vector ax = vector(1, 0, 0);\n"
                               "body base < (P1, P2, ay, ax);\n"
                               "node n1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "node n2 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "node n3 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                               "tensor j1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
                               "tensor j2 = mainTensor(0.2 [kg m2], 0.2 [kg m2], 0.2 [kg m2]);\n"
                               "MIP m1 = massNode(n1, 1 [kg], j1);\n"
                               "MIP m2 = massNode(n2, 1 [kg], j2);\n"
                               "MIP m3 = massNode(n3, 1 [kg], j2);\n"
                               "body a < (n1, m1);\n"
                               "body b < (n2, m2);\n"
                               "body c < (n3, m3);\n"
                               "sensor wa = rotVelocity(base, ay, a);\n"
                               "function rate(t[s]) = 4 [rad/s] + 0 [rad/s2] * #t;\n"
                               "motion drive = ideal2(rate, wa, time);\n"
                               "sensor tau = projectionM(drive, a, P1, ay);\n"
                               "scalar load = 1 [N m];\n"
                               "set ground = base;\n"
                               "command run = constRK4(1 [s], 0.001 [s]);\n";
    struct Case {
        std::string extra;
        std::vector<std::string> names;
        std::vector<double> expected;
    };
    const Case cases[] = {
        // wheelGear r = 2: ωb = ωa / 2 = 2 rad/s, τ = -L / 2.
        {"joint ha = rotational(base, a, P1, ay);\njoint hb = rotational(base, b, P2, ay);\n"
         "joint g = wheelGear(a, P1, ay, b, P2, ay, 2);\nforce L = moment(b, P2, ay, load, list());\n"
         "sensor wb = rotVelocity(base, ay, b);\n",
         {"wa", "wb", "tau"},
         {4, 2, -0.5}},
        // rotTransfer between a shaft about y and one about x: equal spins, τ = -L.
        {"joint ha = rotational(base, a, P1, ay);\njoint hb = rotational(base, b, P2, ax);\n"
         "joint g = rotTransfer(a, b, P1, ay, P2, ax);\nforce L = moment(b, P2, ax, load, list());\n"
         "sensor wb = rotVelocity(base, ax, b);\n",
         {"wa", "wb", "tau"},
         {4, 4, -1}},
        // differential K = 4, the first output held at 1 rad/s by a second motion: ω2 = 2 ωa / K - ω1 = 1;
        // both outputs carry the same torque, so the first output's motion gives L and the input -2 L / K.
        {"joint g = differential(base, a, b, c, P1, ay, P2, ay, 4);\nforce L = moment(c, P2, ay, load, list());\n"
         "sensor wb = rotVelocity(base, ay, b);\nsensor wc = rotVelocity(base, ay, c);\n"
         "function one(t[s]) = 1 [rad/s] + 0 [rad/s2] * #t;\nmotion hold = ideal2(one, wb, time);\n"
         "sensor tau1 = projectionM(hold, b, P2, ay);\n",
         {"wa", "wb", "wc", "tau", "tau1"},
         {4, 1, 1, -0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        Fresh();
        ASSERT_TRUE(Run(shafts + c.extra, c.names)) << LastCode().first << "," << LastCode().second << Messages();
        for (std::size_t i = 0; i < frames.times.size(); i += 100)
            for (std::size_t k = 0; k < c.names.size(); ++k)
                EXPECT_NEAR(frames.values[i][k], c.expected[k], 1e-6) << c.names[k] << " at " << frames.times[i];
    }
}

// A free 2 kg block with no joint, its travel along x prescribed as 0.1 sin 2πt through its displacement
// sensor, falling freely along z under gravity: the motion moves it along x alone and pushes it with
// m x''.
TEST_F(ForceLaws, PrescribedTravelOfAFreeBodyLeavesItFreeInTheOtherDirections)
{
    const std::string block = "body base = body();\n"
                              "body block = body();\n"
                              "point O = point(0 [m], 0 [m], 0 [m]);\n"
                              "vector ex = vector(1, 0, 0);\n"
                              "vector ey = vector(0, 1, 0);\n"
                              "vector ez = vector(0, 0, 1);\n"
                              "vector down = vector(0, 0, -1);\n"
                              "body base < (O, ex, ey, ez);\n"
                              "node C = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                              "MIP m = massNode(C, 2 [kg], inertia);\n"
                              "body block < (C, m);\n"
                              "sensor dx = bodyDisplacement(base, O, ex, block, O);\n"
                              "sensor dz = bodyDisplacement(base, O, ez, block, O);\n"
                              "function law = sinusoid(0.1 [m], 1 [s], 0 [s]);\n"
                              "motion drive = ideal2(law, dx, time);\n"
                              "sensor push = projectionF(drive, block, ex);\n"
                              "gravity earth = parallel(down);\n"
                              "set ground = base;\n";
    const double w = 2 * std::numbers::pi;
    for (const char* method : {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        ASSERT_TRUE(Run(block + "command run = " + method + ";\n", {"dx", "dz", "push"})) << Messages();
        for (std::size_t i = 0; i < frames.values.size(); i += 50) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            EXPECT_NEAR(frames.values[i][0], 0.1 * std::sin(w * t), 1e-7);
            EXPECT_NEAR(frames.values[i][1], -kGravity * t * t / 2, 2e-6);
            EXPECT_NEAR(frames.values[i][2], -2 * 0.1 * w * w * std::sin(w * t), 1e-4);
        }
    }
}

// A 2 kg slider on a spring of 200 N/m preloaded with 2 N (it settles 1 cm back), damped by c = 4 N s/m
// (ζ = 0.1) written as each spring's damping time (0.02 s) or as a damper beside a plain spring: the
// response decays with the logarithmic decrement 2πζ/√(1-ζ²) under the explicit and both implicit
// integrators alike.
TEST_F(ForceLaws, DampedSpringsDecayAtTheirLogarithmicDecrementUnderEveryIntegrator)
{
    const double w = 10, zeta = 0.1, wd = w * std::sqrt(1 - zeta * zeta);
    const auto x = [=](double t) {
        return -0.01 * (1 - std::exp(-zeta * w * t) *
                                (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
    };
    for (const char* spring : testmodels::kDampedSliderSprings) {
        for (const char* method :
             {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.0002 [s], 2)", "constPARK(1 [s], 0.0002 [s], 2)"}) {
            SCOPED_TRACE(std::string(spring) + method);
            Fresh();
            const std::string text = testmodels::SliderAlongX(
                "2 [kg]",
                std::string(spring) + "sensor x = slide.s;\nset ground = base;\ncommand run = " + method + ";\n");
            ASSERT_TRUE(Run(text, {"x"})) << Messages();
            double worst = 0;
            for (std::size_t i = 0; i < frames.times.size(); ++i)
                worst = std::max(worst, std::abs(frames.values[i][0] - x(frames.times[i])));
            EXPECT_LT(worst, 2e-5);
        }
    }
}

// forcePointLine2 across a straight line of four ground points along x: the slider's point starts 5 cm off
// the line along y and along z, on a joint along their diagonal; the transverse forces 200 N/m against
// ey and 600 N/m against ez give the 2 kg slider ω = √((k1 + k2) / (2 m)) along the diagonal.
TEST_F(ForceLaws, PointLineForceOfTwoDirectionsActsAgainstEachOffset)
{
    const std::string text = "body base = body();\n"
                             "body slider = body();\n"
                             "point L0 = point(0 [m], 0 [m], 0 [m]);\n"
                             "point L1 = point(1 [m], 0 [m], 0 [m]);\n"
                             "point L2 = point(2 [m], 0 [m], 0 [m]);\n"
                             "point L3 = point(3 [m], 0 [m], 0 [m]);\n"
                             "body base < (L0, L1, L2, L3);\n"
                             "list LP = list(L0, L1, L2, L3);\n"
                             "point centre = point(1.2 [m], 0.05 [m], 0.05 [m]);\n"
                             "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m = massNode(cm, 2 [kg], inertia);\n"
                             "body slider < (centre, cm, m);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector diagonal = vector(0, 1, 1);\n"
                             "function f1(d[m]) = 200 [N/m] * #d;\n"
                             "function f2(d[m]) = 600 [N/m] * #d;\n"
                             "force S = forcePointLine2(centre, LP, ey, f1, ez, f2, list());\n"
                             "joint slide = translational(base, slider, centre, diagonal);\n"
                             "sensor s = slide.s;\n"
                             "set ground = base;\n"
                             "command run = constRK4(1 [s], 0.0005 [s]);\n";
    const double s0 = 0.05 * std::sqrt(2.0), w = std::sqrt(200.0);
    Follow(text, {"s"}, {[=](double t) { return s0 * (std::cos(w * t) - 1); }}, 1e-6, 2001);
}

// A slave slider held by ideal2 at the square of a master slider's travel (2 kg each, y = x² / 1 m), the
// master pushed by 10 N from x = 0: the work F x goes into ½ ẋ² (m1 + 4 m2 x²), the slave following
// exactly as the law's slope grows from zero.
TEST_F(ForceLaws, MotionOfANonlinearLawFollowsTheSlopeOfItsArgument)
{
    const std::string text = testmodels::SliderAlongX("2 [kg]", "body other = body();\n"
                                                                "point far = point(1.5 [m], 0 [m], 0 [m]);\n"
                                                                "node cm2 = node(far, 0 [rad], 0 [rad], 0 [rad]);\n"
                                                                "MIP m2 = massNode(cm2, 2 [kg], inertia);\n"
                                                                "body other < (far, cm2, m2);\n"
                                                                "joint slide2 = translational(base, other, far, ex);\n"
                                                                "scalar ten = 10 [N];\n"
                                                                "force P = force(slider, centre, ex, ten, list());\n"
                                                                "function square(x[m]) = #x * #x / 1 [m];\n"
                                                                "motion follow = ideal2(square, slide2.s, slide.s);\n"
                                                                "sensor x1 = slide.s;\n"
                                                                "sensor x2 = slide2.s;\n"
                                                                "sensor v1 = transVelocity(base, ex, slider, centre);\n"
                                                                "set ground = base;\n"
                                                                "command run = constRK4(2 [s], 0.001 [s]);\n");
    ASSERT_TRUE(Run(text, {"x1", "x2", "v1"})) << Messages();
    ASSERT_EQ(frames.times.size(), 2001u);
    EXPECT_GT(frames.values.back()[0], 2);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        SCOPED_TRACE(frames.times[i]);
        const double x = frames.values[i][0];
        EXPECT_NEAR(frames.values[i][1], x * x, 1e-9);
        EXPECT_NEAR(frames.values[i][2], std::sqrt(2 * 10 * x / (2 + 8 * x * x)), 1e-6);
    }
}

// The same pair held at acceleration level, the slave's acceleration twice the master's: the pair moves as
// one mass m1 + 4 m2, a1 = 1 m/s², a2 = 2 m/s², and the motion holds the master back with 2 m2 a2 = 8 N.
// The master's acceleration has no value before the run's first solve, which is where the law's slope is
// first asked for.
TEST_F(ForceLaws, MotionAtAccelerationLevelTakesTheSlopeOfItsLawFromTheStart)
{
    const std::string text =
        testmodels::SliderAlongX("2 [kg]", "body other = body();\n"
                                           "point far = point(1.5 [m], 0 [m], 0 [m]);\n"
                                           "node cm2 = node(far, 0 [rad], 0 [rad], 0 [rad]);\n"
                                           "MIP m2 = massNode(cm2, 2 [kg], inertia);\n"
                                           "body other < (far, cm2, m2);\n"
                                           "joint slide2 = translational(base, other, far, ex);\n"
                                           "scalar ten = 10 [N];\n"
                                           "force P = force(slider, centre, ex, ten, list());\n"
                                           "sensor a1 = transAcceleration(base, ex, slider, centre);\n"
                                           "sensor a2 = transAcceleration(base, ex, other, far);\n"
                                           "function twice(x[m/s2]) = 2 * #x;\n"
                                           "motion follow = ideal2(twice, a2, a1);\n"
                                           "sensor x1 = slide.s;\n"
                                           "sensor x2 = slide2.s;\n"
                                           "sensor held = projectionF(follow, slider, ex);\n"
                                           "set ground = base;\n"
                                           "command run = constRK4(1 [s], 0.001 [s]);\n");
    const std::size_t before = Logged().size();
    ASSERT_TRUE(Run(text, {"x1", "x2", "held"})) << Messages();
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); i += 50) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], t * t / 2, 1e-9);
        EXPECT_NEAR(frames.values[i][1], t * t, 1e-9);
        if (i > 0) {
            EXPECT_NEAR(frames.values[i][2], -8, 1e-9);
        }
    }
    // Nothing went wrong on the way: no error was logged.
    const std::vector<std::string> log = Logged();
    for (std::size_t i = before; i < log.size(); ++i)
        EXPECT_NE(log[i].rfind("E:", 0), 0u) << log[i];
}

// A force of a function of two sensors of the slider, F = -200 N/m x - 4 N s/m v - 2 N, given to force,
// and the same as an expression sensor given straight as the characteristic: the 2 kg slider settles 1 cm
// back with ζ = 0.1, as on a damped spring.
TEST_F(ForceLaws, ForceOfAFunctionOfSensorsActsAsTheSpringItDescribes)
{
    const double w = 10, zeta = 0.1, wd = w * std::sqrt(1 - zeta * zeta);
    const auto x = [=](double t) {
        return -0.01 * (1 - std::exp(-zeta * w * t) *
                                (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
    };
    for (const char* law : {"function fn(x[m], v[m/s]) = -200 [N/m] * #x - 4 [N s/m] * #v - 2 [N];\n"
                            "force P = force(slider, centre, ex, fn, list(x, v));\n",
                            "sensor fs = -200 [N/m] * x - 4 [N s/m] * v - 2 [N];\n"
                            "force P = force(slider, centre, ex, fs, list());\n"}) {
        SCOPED_TRACE(law);
        Fresh();
        const std::string text =
            testmodels::SliderAlongX("2 [kg]", std::string("sensor x = slide.s;\n"
                                                           "sensor v = transVelocity(base, ex, slider, centre);\n") +
                                                   law +
                                                   "set ground = base;\n"
                                                   "command run = constRK4(1 [s], 0.001 [s]);\n");
        Follow(text, {"x"}, {x}, 1e-6, 1001);
        // The implicit integrator meets the same characteristic through the sensors' values alone.
        std::string implicit = text;
        implicit.replace(implicit.find("constRK4(1 [s], 0.001 [s])"), 26, "constGear(1 [s], 0.0002 [s], 2)");
        Fresh();
        ASSERT_TRUE(Run(implicit, {"x"})) << Messages();
        for (std::size_t i = 0; i < frames.times.size(); i += 100)
            EXPECT_NEAR(frames.values[i][0], x(frames.times[i]), 2e-5) << frames.times[i];
    }
}

// The block on the 20° slope (μ = 0.5, k_r = 1) pushed up it by 10 N for 0.2 s: it slides up with
// a1 = (-10 + m g sin φ + F_s) / m, then, the push gone, brakes at g sin φ + μ g cos φ, stops and sticks,
// since tan φ < μ: it rests where the two slides end, up to the contact's elastic creep.
TEST_F(ForceLaws, FrictionBlockPushedUpTheSlopeStopsAndSticks)
{
    const double phi = 20 * std::numbers::pi / 180, mu = 0.5, m = 1;
    const double down = m * kGravity * std::sin(phi), fs = mu * m * kGravity * std::cos(phi);
    for (const char* method : {"constRK4(1 [s], 0.0002 [s])", "constGear(1 [s], 0.0002 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        const std::string text = testmodels::SliderAlongX(
            "1 [kg]", "vector slope = vector(" + std::to_string(std::sin(phi)) + ", 0, " +
                          std::to_string(-std::cos(phi)) +
                          ");\n"
                          "gravity earth = parallel(slope);\n"
                          "sensor Fs = " +
                          std::to_string(fs) +
                          " [N];\n"
                          "force F = transFrict(slider, centre, base, ex, Fs, 1e5 [N/m], 200 [N s/m], k_r = 1);\n"
                          "sensor push = 0.2 [s] - time > 0 [s] -> -10 [N], 0 [N];\n"
                          "force P = force(slider, centre, ex, push, list());\n"
                          "sensor x = slide.s;\n"
                          "sensor v = transVelocity(base, ex, slider, centre);\n"
                          "set ground = base;\n"
                          "command run = " +
                          method + ";\n");
        ASSERT_TRUE(Run(text, {"x", "v"})) << Messages();
        const double a1 = (-10 + down + fs) / m, v1 = a1 * 0.2, a2 = (down + fs) / m;
        const double rest = a1 * 0.04 / 2 - v1 * v1 / (2 * a2), stop = 0.2 - v1 / a2;
        // The velocity at time t (the frame at or just after it).
        const auto at = [this](double t) {
            std::size_t i = 0;
            while (i + 1 < frames.times.size() && frames.times[i] < t - 1e-9)
                ++i;
            return frames.values[i];
        };
        // The elastic contact takes a few milliseconds to reach the sliding force: the accelerations are
        // read between times after it.
        EXPECT_NEAR((at(0.19)[1] - at(0.05)[1]) / 0.14, a1, 1e-3 * std::abs(a1));
        EXPECT_NEAR((at(0.24)[1] - at(0.21)[1]) / 0.03, a2, 1e-3 * a2);
        // Stopped, the contact springs back by its deformation and settles within a tenth of a second.
        const double still = at(stop + 0.1)[0];
        EXPECT_NEAR(still, rest, 2e-3);
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            if (frames.times[i] > stop + 0.1) {
                EXPECT_NEAR(frames.values[i][0], still, 1e-6) << frames.times[i];
                EXPECT_NEAR(frames.values[i][1], 0, 1e-5) << frames.times[i];
            }
    }
}

// A Cardan joint (and the one whose second centre may slide along the first shaft) between a shaft about
// z held at 2 rad/s and a light shaft at β = 30° to it loaded by 1 N m: the output's rate swings between
// ω cos β and ω / cos β, and the drive's power always equals the load's.
TEST_F(ForceLaws, CardanJointSwingsTheOutputRateAndPassesThePowerOn)
{
    const double beta = 30 * std::numbers::pi / 180;
    for (const char* joint :
         {"joint u = cardan(a, b, O, az, bz, ax);\n", "joint u = transCardan(a, b, O, az, bz, ax);\n"}) {
        Fresh();
        const std::string text = "body base = body();\nbody a = body();\nbody b = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector az = vector(0, 0, 1);\n"
                                 "vector ax = vector(1, 0, 0);\n"
                                 "vector bz = vector(" +
                                 std::to_string(std::sin(beta)) + ", 0, " + std::to_string(std::cos(beta)) +
                                 ");\n"
                                 "body base < (O, az, ax, bz);\n"
                                 "node n1 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "node n2 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor j = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                                 "MIP m1 = massNode(n1, 1e-3 [kg], j);\nMIP m2 = massNode(n2, 1e-3 [kg], j);\n"
                                 "body a < (n1, m1);\nbody b < (n2, m2);\n"
                                 "joint ha = rotational(base, a, O, az);\n"
                                 "joint hb = cylindrical(base, b, O, bz);\n" +
                                 std::string(joint) +
                                 "sensor wa = rotVelocity(base, az, a);\n"
                                 "sensor wb = rotVelocity(base, bz, b);\n"
                                 "function rate(t[s]) = 2 [rad/s] + 0 [rad/s2] * #t;\n"
                                 "motion drive = ideal2(rate, wa, time);\n"
                                 "sensor tau = projectionM(drive, a, O, az);\n"
                                 "scalar load = 1 [N m];\n"
                                 "force L = moment(b, O, bz, load, list());\n"
                                 "set ground = base;\ncommand run = constRK4(3.2 [s], 0.001 [s]);\n";
        SCOPED_TRACE(joint);
        ASSERT_TRUE(Run(text, {"wa", "wb", "tau"})) << Messages();
        double mx = 0, mn = 1e9, worst = 0;
        for (std::size_t i = 10; i < frames.values.size(); ++i) {
            mx = std::max(mx, frames.values[i][1]);
            mn = std::min(mn, frames.values[i][1]);
            worst = std::max(worst, std::abs(frames.values[i][2] * frames.values[i][0] + 1 * frames.values[i][1]));
        }
        EXPECT_NEAR(mx, 2 / std::cos(beta), 1e-5);
        EXPECT_NEAR(mn, 2 * std::cos(beta), 1e-5);
        EXPECT_LT(worst, 1e-5);
    }
}

// The stabilizer of the statics test above with its first arm's end a 1 kg slider: loaded by a constant
// force from rest it vibrates at ω = √(k / (G² m)) about z = F G² / k, damped by damp = 1 ms with
// ζ = τ ω / 2 (the damping acts on the twist rate, as the stiffness on the twist).
TEST_F(ForceLaws, StabilizerArmVibratesAtItsTwistStiffnessAndDampsWithItsTime)
{
    const double E = 2.1e11, nu = 0.3, d = 0.02, H = 1, G = 0.3, c = G, tau = 0.001;
    const double k =
        3 * std::numbers::pi * E * std::pow(d, 4) * c * c / (64 * (3 * H * c * c * (1 + nu) + 2 * G * G * G));
    const double ke = k / (G * G), F = 1e-4 * ke, w = std::sqrt(ke), zeta = tau * w / 2;
    const double wd = w * std::sqrt(1 - zeta * zeta);
    const std::string text = "body base = body();\n"
                             "body arm = body();\n"
                             "point P1 = point(0.3 [m], 0.5 [m], 0 [m]);\n"
                             "point P2 = point(0 [m], 0.5 [m], 0 [m]);\n"
                             "point P3 = point(0 [m], -0.5 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (P2, P3, ez);\n"
                             "node cm = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                             "body arm < (P1, cm, m);\n"
                             "joint guide = translational(base, arm, P1, ez);\n"
                             "force S = stabilizer(arm, P1, base, P2, base, P3, base, 0.02 [m], 2.1e11 [N/m2], 0.3, "
                             "damp = 0.001 [s]);\n"
                             "scalar load = " +
                             std::to_string(F) +
                             " [N];\n"
                             "force L = force(arm, P1, ez, load, list());\n"
                             "sensor z = guide.s;\n"
                             "set ground = base;\n"
                             "command run = constRK4(0.3 [s], 0.0001 [s]);\n";
    const auto z = [=](double t) {
        return 1e-4 * (1 - std::exp(-zeta * w * t) *
                               (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t)));
    };
    Follow(text, {"z"}, {z}, 2e-7, 3001);
}

// Rotary dry friction on the disc (J = 0.01 kg m²) with a sliding moment of 0.04 N m and k_r = 1.5: under
// 0.03 N m it holds, turned only by the contact's elastic angle M / k; under 0.1 N m it slides with
// α = (0.1 - 0.04) / J = 6 rad/s² against the sliding moment.
TEST_F(ForceLaws, RotaryFrictionHoldsBelowItsStaticMomentAndSlidesAbove)
{
    for (const double load : {0.03, 0.1}) {
        for (const char* method : {"constRK4(1 [s], 0.0005 [s])", "constGear(1 [s], 0.0005 [s], 2)"}) {
            SCOPED_TRACE(std::to_string(load) + " " + method);
            Fresh();
            const std::string text =
                DiscText("scalar M0 = " + std::to_string(load) +
                         " [N m];\n"
                         "force P = moment(disc, pivot, axis, M0, list());\n"
                         "sensor ms = 0.04 [N m];\n"
                         "force RF = rotFrict(disc, pivot, base, axis, ms, 100 [N m/rad], 1 [N m s/rad], k_r = 1.5);\n"
                         "sensor grip = projectionM(RF, disc, pivot, axis);\n"
                         "command run = " +
                         method + ";\n");
            ASSERT_TRUE(Run(text, {"angle", "rate", "grip"})) << Messages();
            const std::vector<double>& last = frames.values.back();
            if (load < 0.06) {
                EXPECT_NEAR(last[0], load / 100, 1e-6);
                EXPECT_NEAR(last[1], 0, 1e-6);
                EXPECT_NEAR(last[2], -load, 1e-6);
            } else {
                const double t = frames.times.back();
                EXPECT_NEAR(last[1], 6 * t, 0.01 * 6 * t);
                EXPECT_NEAR(last[2], -0.04, 1e-9);
            }
        }
    }
}

// Forces with a lever on the disc (J = 0.01 kg m²), at its point q 0.1 m off the axis. force of 1 N along
// the disc's own y (locked: direction and point turn with it) gives a constant 0.1 N m, γ = 5 t². force2
// of 1 N from the ground along the ground's y pushes q back along -y wherever it has turned: the disc
// swings as a pendulum, ½ J ω² + 0.1 F sin γ = 0.
TEST_F(ForceLaws, ForcesOnALeverTurnWithTheBodyTheyAreLockedTo)
{
    const std::string disc = DiscText("point q = point(0.1 [m], 0 [m], 0 [m]);\n"
                                      "vector ey = vector(0, 1, 0);\n"
                                      "body disc < (q);\n"
                                      "scalar one = 1 [N];\n");
    Follow(disc + "force P = force(disc, q, ey, one, list());\ncommand run = constRK4(1 [s], 0.001 [s]);\n",
           {"angle", "rate"}, {[](double t) { return 5 * t * t; }, [](double t) { return 10 * t; }}, 1e-7, 1001);
    Fresh();
    ASSERT_TRUE(Run(disc + "force P = force2(base, q, ey, disc, q, one, list());\n"
                           "command run = constRK4(1 [s], 0.0005 [s]);\n",
                    {"angle", "rate"}))
        << Messages();
    double lowest = 0;
    for (std::size_t i = 0; i < frames.times.size(); i += 20) {
        SCOPED_TRACE(frames.times[i]);
        const double g = frames.values[i][0], w = frames.values[i][1];
        EXPECT_NEAR(0.5 * 0.01 * w * w + 0.1 * std::sin(g), 0, 1e-8);
        lowest = std::min(lowest, g);
    }
    // It swings on past the quarter turn towards -π, where the force passes through the axis again.
    EXPECT_LT(lowest, -2.9);
}

// Static equilibria of the springs under a constant load: each rests at the load over its stiffness
// (after its preload or initial twist), the springs of a characteristic where it balances the load.
TEST_F(ForceLaws, SpringsRestInStaticsWhereTheyBalanceTheirLoad)
{
    const double kt = std::numbers::pi * std::pow(0.01, 4) * 8e10 / 32 / 0.5;
    const struct {
        bool disc;
        std::string elements;
        double expected;
    } cases[] = {
        {false,
         "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], 10, 8e10 [N/m2]);\n",
         5.0 / 5000},
        {false,
         "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], 10, 8e10 [N/m2], "
         "F0 = 50 [N]);\n",
         (5.0 - 50) / 5000},
        {false, "force K = spring(base, anchor, slider, centre, 1000 [N/m], s0 = 0.4 [m]);\n", 5.0 / 1000 - 0.1},
        {false,
         "function f(s[m]) = 1000 [N/m] * #s + 2000 [N/m2] * #s * #s;\n"
         "force K = springTransForce(base, anchor, ex, slider, centre, f);\n",
         (-1000 + std::sqrt(1000.0 * 1000 + 4 * 2000 * 5)) / (2 * 2000)},
        {true, "force S = springRotary(base, pivot, axis, disc, pivot, 2 [N m/rad], fi01 = 0.1 [rad]);\n",
         0.1 + 0.1 / 2},
        {true,
         "function mk(f[rad]) = 2 [N m/rad] * #f;\n"
         "force S = springRotaryMoment(base, pivot, axis, disc, pivot, mk);\n",
         0.05},
        {true, "force T = torsion(base, below, disc, pivot, 0.01 [m], 8e10 [N/m2]);\n", 0.1 / kt},
        {true,
         "vector ex2 = vector(1, 0, 0);\nforce V = moment2V(base, ex2, pivot, disc, ex2, pivot, 1 [N m], 0.5 [rad]);\n",
         0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elements);
        Fresh();
        const std::string text =
            c.disc
                ? DiscText(c.elements + "scalar M0 = 0.1 [N m];\nforce P = moment(disc, pivot, axis, M0, list());\n")
                : testmodels::SliderAlongX("1 [kg]", c.elements + "scalar push = 5 [N];\n"
                                                                  "force P = force(slider, centre, ex, push, list());\n"
                                                                  "sensor x = slide.s;\n"
                                                                  "set ground = base;\n");
        const std::vector<double> got = Statics(text, {c.disc ? "angle" : "x"});
        ASSERT_EQ(got.size(), 1u) << Messages();
        // Within the equilibrium's convergence, which ends on the residual force: linear laws land exactly.
        EXPECT_NEAR(got[0], c.expected, 2e-6 * std::abs(c.expected));
    }
}

// The bushing (its file named by a path with a blank), the general element with its matrix and preloads,
// the stabilizer, the point-line forces with their keys and the one-body force and moment, written back
// as model text and read again: the same text, and the same run.
TEST_F(ForceLaws, FileAndListElementsWrittenBackRunAsBefore)
{
    mekvora::test::TempDir folder;
    const std::filesystem::path dir = folder / "bushing files";
    const std::string line = (dir / "line.tbl").string();
    mekvora::test::writeFile(line, "2\nx[]\ty[]\n-1 -1000\n0 0\n1 1000\n");
    std::string curves;
    for (const char* name : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"})
        curves += std::string("  <") + name + "_Curve>" + line + "</" + name + "_Curve>\n";
    const std::string sbl = (dir / "block one.sbl").string();
    mekvora::test::writeFile(sbl,
                             "<SilentBlock Fx_damping=\"5 [N s/m]\" Fy_damping=\"5 [N s/m]\" Fz_damping=\"5 [N s/m]\" "
                             "Mx_damping=\"0.1 [N m s/rad]\" My_damping=\"0.1 [N m s/rad]\" "
                             "Mz_damping=\"0.1 [N m s/rad]\">\n" +
                                 curves + "</SilentBlock>\n");
    const std::string text =
        "body base = body();\n"
        "body block = body();\n"
        "body arm = body();\n"
        "body rider = body();\n"
        "point O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\n"
        "vector ey = vector(0, 1, 0);\n"
        "vector ez = vector(0, 0, 1);\n"
        "body base < (O, ex, ey, ez);\n"
        "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        "node C = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
        "body base < (N);\n"
        "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
        "MIP m = massNode(C, 1 [kg], inertia);\n"
        "body block < (C, m);\n"
        "force B = silentBlock(base, N, block, \"" +
        sbl +
        "\");\n"
        "stifness6x6 K = diagonal(1e4 [N/m], 2e4 [N/m], 3e4 [N/m], 100 [N m], 200 [N m], 300 [N m]);\n"
        "force G = general(base, N, block, O, K, Fx0 = 10 [N], Mz0 = 0.5 [N m], damp = 0.001 [s]);\n"
        "scalar lift = 3 [N];\n"
        "force F = force(block, O, ez, lift, list(), fixing = unlock:);\n"
        "scalar twist = 0.2 [N m];\n"
        "force M = moment(block, O, ey, twist, list());\n"
        "point P1 = point(0.3 [m], 0.5 [m], 1 [m]);\n"
        "point P2 = point(0 [m], 0.5 [m], 1 [m]);\n"
        "point P3 = point(0 [m], -0.5 [m], 1 [m]);\n"
        "body base < (P2, P3);\n"
        "node armCm = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP armMass = massNode(armCm, 1 [kg], inertia);\n"
        "body arm < (P1, armCm, armMass);\n"
        "joint guide = translational(base, arm, P1, ez);\n"
        "force S = stabilizer(arm, P1, base, P2, base, P3, base, 0.02 [m], 2.1e11 [N/m2], 0.3, damp = 0.001 [s]);\n"
        "force L = force(arm, P1, ez, lift, list());\n"
        "point L0 = point(0 [m], 0 [m], 2 [m]);\n"
        "point L1 = point(1 [m], 0 [m], 2 [m]);\n"
        "point L2 = point(2 [m], 0 [m], 2 [m]);\n"
        "point L3 = point(3 [m], 0 [m], 2 [m]);\n"
        "body base < (L0, L1, L2, L3);\n"
        "list LP = list(L0, L1, L2, L3);\n"
        "point R = point(1.2 [m], 0.05 [m], 2.05 [m]);\n"
        "node riderCm = node(R, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP riderMass = massNode(riderCm, 2 [kg], inertia);\n"
        "body rider < (R, riderCm, riderMass);\n"
        "vector diagonal = vector(0, 1, 1);\n"
        "joint slide = translational(base, rider, R, diagonal);\n"
        "function f1(d[m]) = 200 [N/m] * #d;\n"
        "function f2(d[m]) = 600 [N/m] * #d;\n"
        "function fk(d[m]) = 100 [N/m] * #d;\n"
        "force PL2 = forcePointLine2(R, LP, ey, f1, ez, f2, list(), forceZone = 0.8 [m], K_fr = 0.1, normDamp = 2 [N "
        "s/m]);\n"
        "force PL1 = forcePointLine1(R, LP, fk, list(), K_fr = 0.2);\n"
        "sensor bx = bodyDisplacement(base, O, ex, block, O);\n"
        "sensor bz = bodyDisplacement(base, O, ez, block, O);\n"
        "sensor z = guide.s;\n"
        "sensor s = slide.s;\n"
        "set ground = base;\n"
        "command run = constRK4(0.3 [s], 0.0005 [s]);\n";
    const std::vector<std::string> names = {"bx", "bz", "z", "s"};
    ASSERT_TRUE(Run(text, names)) << Messages();
    const std::vector<std::vector<double>> first = frames.values;
    modeltext::InstallModelTextWriter();
    std::string written;
    ASSERT_TRUE(modeltext::WriteModelText(written, *root, false));
    Fresh();
    ASSERT_EQ(Read(written), 0) << Messages() << "\n" << written;
    std::string again;
    ASSERT_TRUE(modeltext::WriteModelText(again, *root, false));
    EXPECT_EQ(again, written);
    for (const std::string& name : names)
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(RunRecorded()) << Messages();
    ASSERT_EQ(frames.values.size(), first.size());
    for (std::size_t i = 0; i < first.size(); i += 20)
        for (std::size_t k = 0; k < names.size(); ++k)
            EXPECT_EQ(frames.values[i][k], first[i][k]) << names[k] << " at " << frames.times[i];
    // The run moved every mechanism.
    for (std::size_t k = 0; k < names.size(); ++k)
        EXPECT_NE(first.back()[k], 0) << names[k];
}

// A motion and a friction element written with work = off: take no part in the run: the slider swings on
// its spring (the mass of the shared spring model, ω = 10 rad/s) as if they were not there.
TEST_F(ForceLaws, MotionsAndFrictionSwitchedOffLeaveTheSpringAlone)
{
    const std::string text = testmodels::SliderAlongX(
        "2 [kg]", "force K = springTrans(base, anchor, ex, slider, centre, 200 [N/m], F01 = 2 [N]);\n"
                  "function hold(t[s]) = 0.1 [m/s] * #t;\n"
                  "motion drive = ideal2(hold, slide.s, time, work = off:);\n"
                  "sensor fs = 100 [N];\n"
                  "force F = transFrict(slider, centre, base, ex, fs, 1e5 [N/m], 0 [N s/m], work = off:);\n"
                  "sensor x = slide.s;\n"
                  "sensor grip = projectionF(F, slider, ex);\n"
                  "set ground = base;\n"
                  "command run = constRK4(1 [s], 0.001 [s]);\n");
    Follow(text, {"x", "grip"}, {[](double t) { return -0.01 * (1 - std::cos(10 * t)); }, [](double) { return 0.0; }},
           1e-7, 1001);
}

// A 1 kg block held at r0 = 0.5 m from the axis of the disc, driven round at ω = 10 rad/s, by a damped
// six-component element at the disc's centre (1e4 N/m, 100 N m/rad, damp = 0.01 s). Once the start has
// died away (ζ = √(k/m) · 0.01 / 2 = 0.5) the pair turns as one: the element stretches radially to
// r = r0 / (1 - m ω² / k), pulls the block inwards with m ω² r and leaves it no lag behind the disc,
// for in a turn shared by both bodies nothing deflects and nothing is damped.
TEST_F(ForceLaws, DampedGeneralElementTurningWithItsDiscHoldsTheBlockWithoutLag)
{
    const std::string text = DiscText("point C = point(0.5 [m], 0 [m], 0 [m]);\n"
                                      "node bn = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                      "tensor tb = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                      "MIP bm = massNode(bn, 1 [kg], tb);\n"
                                      "body block = body();\n"
                                      "body block < (C, bn, bm);\n"
                                      "node N = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                                      "vector radius = vector(1, 0, 0);\n"
                                      "vector across = vector(0, 1, 0);\n"
                                      "body disc < (N, radius, across);\n"
                                      "stifness6x6 K = diagonal(1e4 [N/m], 1e4 [N/m], 1e4 [N/m], 100 [N m], 100 [N m], "
                                      "100 [N m]);\n"
                                      "force G = general(disc, N, block, C, K, damp = 0.01 [s]);\n"
                                      "function turn(t[s]) = 10 [rad/s] * #t;\n"
                                      "motion drive = ideal2(turn, hinge.gamma, time);\n"
                                      "sensor r = bodyDisplacement(disc, pivot, radius, block, C);\n"
                                      "sensor lag = bodyDisplacement(disc, pivot, across, block, C);\n"
                                      "sensor pull = projectionF(G, block, radius);\n"
                                      "sensor push = projectionF(G, block, across);\n"
                                      "sensor spin = rotVelocity(base, axis, block);\n"
                                      "command run = constRK4(1 [s], 0.0001 [s]);\n");
    ASSERT_TRUE(Run(text, {"r", "lag", "pull", "push", "spin"})) << LastCode().first << "," << LastCode().second << "\n"
                                                                 << Messages();
    ASSERT_EQ(frames.times.size(), 10001u);
    const double r = 0.5 / (1 - 100 / 1e4);
    const std::vector<double> expected{r, 0, -100 * r, 0, 10};
    const std::vector<double> tolerance{1e-8, 1e-8, 1e-6, 1e-6, 1e-8};
    for (std::size_t i = 5000; i < frames.times.size(); i += 1000) {
        SCOPED_TRACE(frames.times[i]);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], tolerance[k]) << k;
        }
    }
}

// The same block held at the disc by a bushing at its centre, its curves 1e4 N/m and 100 N m/rad, its
// damping 50 N s/m and 1 N m s/rad, with either body first: once the start has died away
// (ζ = 50 / (2 √(k m)) = 0.25) it runs round at r = r0 / (1 - m ω² / k) with no lag behind the disc.
TEST_F(ForceLaws, DampedBushingTurningWithItsDiscHoldsTheBlockWithoutLag)
{
    mekvora::test::TempDir folder;
    std::string curves;
    for (const char* name : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"}) {
        const std::string file = (folder / (std::string(name) + ".tbl")).string();
        const bool force = name[0] == 'F';
        mekvora::test::writeFile(file,
                                 force ? "2\nx[]\ty[]\n-1 -1e4\n0 0\n1 1e4\n" : "2\nx[]\ty[]\n-1 -100\n0 0\n1 100\n");
        curves += "  <" + std::string(name) + "_Curve>" + file + "</" + name + "_Curve>\n";
    }
    const std::string sbl = (folder / "block.sbl").string();
    mekvora::test::writeFile(sbl, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<SilentBlock Fx_damping=\"50 [N s/m]\" Fy_damping=\"50 [N s/m]\" "
                                  "Fz_damping=\"50 [N s/m]\" Mx_damping=\"1 [N m s/rad]\" "
                                  "My_damping=\"1 [N m s/rad]\" Mz_damping=\"1 [N m s/rad]\">\n" +
                                      curves + "</SilentBlock>\n");
    for (const std::string bodies : {"disc, N, block", "block, N, disc"}) {
        SCOPED_TRACE(bodies);
        Fresh();
        const std::string text = DiscText("point C = point(0.5 [m], 0 [m], 0 [m]);\n"
                                          "node bn = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                          "tensor tb = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                          "MIP bm = massNode(bn, 1 [kg], tb);\n"
                                          "body block = body();\n"
                                          "body block < (C, bn, bm);\n"
                                          "node N = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                          "vector radius = vector(1, 0, 0);\n"
                                          "vector across = vector(0, 1, 0);\n"
                                          "body disc < (radius, across);\n"
                                          "force B = silentBlock(" +
                                          bodies + ", \"" + sbl +
                                          "\");\n"
                                          "function turn(t[s]) = 10 [rad/s] * #t;\n"
                                          "motion drive = ideal2(turn, hinge.gamma, time);\n"
                                          "sensor r = bodyDisplacement(disc, pivot, radius, block, C);\n"
                                          "sensor lag = bodyDisplacement(disc, pivot, across, block, C);\n"
                                          "command run = constRK4(1 [s], 0.0001 [s]);\n");
        ASSERT_TRUE(Run(text, {"r", "lag"})) << LastCode().first << "," << LastCode().second << "\n" << Messages();
        ASSERT_EQ(frames.times.size(), 10001u);
        for (std::size_t i = 8000; i < frames.times.size(); i += 1000) {
            SCOPED_TRACE(frames.times[i]);
            EXPECT_NEAR(frames.values[i][0], 0.5 / (1 - 100 / 1e4), 1e-9);
            EXPECT_NEAR(frames.values[i][1], 0, 1e-9);
        }
    }
}

// A line of four points 1 m apart along the disc's x axis and a 2 kg block on a guide across it at
// x = 1.2 m, 0.05 m off the line, held to it by a point-line force of 2000 N/m with a transverse damping
// of 20 N s/m; the disc is brought up to ω = 10 (1 - e^(-5t)) rad/s. Turning with the disc the block
// feels m ω² y across the line, less than the line's pull (k > m ω²), so it comes to rest on the line:
// the shared turn carries the block and the line round together and is no motion across the line.
TEST_F(ForceLaws, DampedPointLineForceOnATurningDiscBringsItsPointToTheLine)
{
    const std::string text = DiscText("point L0 = point(0 [m], 0 [m], 0 [m]);\n"
                                      "point L1 = point(1 [m], 0 [m], 0 [m]);\n"
                                      "point L2 = point(2 [m], 0 [m], 0 [m]);\n"
                                      "point L3 = point(3 [m], 0 [m], 0 [m]);\n"
                                      "vector across = vector(0, 1, 0);\n"
                                      "body disc < (L0, L1, L2, L3, across);\n"
                                      "list LP = list(L0, L1, L2, L3);\n"
                                      "point P = point(1.2 [m], 0.05 [m], 0 [m]);\n"
                                      "node bn = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                                      "tensor tb = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                      "MIP bm = massNode(bn, 2 [kg], tb);\n"
                                      "body block = body();\n"
                                      "body block < (P, bn, bm);\n"
                                      "joint guide = translational(disc, block, P, across);\n"
                                      "function fk(d[m]) = 2000 [N/m] * #d;\n"
                                      "force S = forcePointLine1(P, LP, fk, list(), normDamp = 20 [N s/m]);\n"
                                      "function turn(t[s]) = 10 [rad/s] * (#t - (1 [s] - exp(-5 [1/s] * #t) * 1 [s]) / "
                                      "5);\n"
                                      "motion drive = ideal2(turn, hinge.gamma, time);\n"
                                      "sensor y = guide.s;\n"
                                      "command run = constRK4(4 [s], 0.0001 [s]);\n");
    ASSERT_TRUE(Run(text, {"y", "rate"})) << LastCode().first << "," << LastCode().second << "\n" << Messages();
    ASSERT_EQ(frames.times.size(), 40001u);
    for (std::size_t i = 36000; i < frames.times.size(); i += 1000) {
        SCOPED_TRACE(frames.times[i]);
        EXPECT_NEAR(frames.values[i][0], -0.05, 1e-5);
        EXPECT_NEAR(frames.values[i][1], 10 * (1 - std::exp(-5 * frames.times[i])), 1e-9);
    }
}

// Two discs on one axis (J1 = 0.01, J2 = 0.03 kg m²), both free on their hinges, joined by a rotary
// spring of 1 N m/rad twisted 0.1 rad at the start: they swing against each other at
// ω = √(k (1/J1 + 1/J2)) and their angular momentum stays zero.
TEST_F(ForceLaws, RotarySpringBetweenTwoTurningDiscsKeepsTheirMomentum)
{
    const std::string text =
        DiscText("body disc2 = body();\n"
                 "point p2 = point(0 [m], 0 [m], 1 [m]);\n"
                 "body base < (p2);\n"
                 "node cm2 = node(p2, 0 [rad], 0 [rad], 0 [rad]);\n"
                 "tensor heavy = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.03 [kg m2]);\n"
                 "MIP m2 = massNode(cm2, 1 [kg], heavy);\n"
                 "body disc2 < (cm2, m2);\n"
                 "joint hinge2 = rotational(base, disc2, p2, axis);\n"
                 "sensor angle2 = hinge2.gamma;\n"
                 "sensor rate2 = rotVelocity(base, axis, disc2);\n"
                 "force S = springRotary(disc, pivot, axis, disc2, p2, 1 [N m/rad], fi01 = 0.1 [rad]);\n"
                 "command run = constRK4(1 [s], 0.0005 [s]);\n");
    const double j1 = 0.01, j2 = 0.03, w = std::sqrt(1 / j1 + 1 / j2);
    // The relative turn γ2 - γ1 swings about 0.1 rad from 0: each disc takes its share by its inertia.
    const auto relative = [=](double t) { return 0.1 * (1 - std::cos(w * t)); };
    Follow(text, {"angle", "angle2", "rate", "rate2"},
           {[=](double t) { return -relative(t) * j2 / (j1 + j2); },
            [=](double t) { return relative(t) * j1 / (j1 + j2); },
            [=](double t) { return -0.1 * w * std::sin(w * t) * j2 / (j1 + j2); },
            [=](double t) { return 0.1 * w * std::sin(w * t) * j1 / (j1 + j2); }},
           1e-7, 2001);
}
