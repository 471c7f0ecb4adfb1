// Force elements and bodies an engineer checks by hand, in runs and statics read from model text: the decay of
// swings under dry friction in a hinge, on a slide and on a pendulum, and the stick and slip of a friction whose
// deformation is limited, and the rests friction holds in statics; the coiled spring of conical coils and its shortest
// length, the damped torsion bar and coil, their preloads at rest; the silent block's damping in each of its six
// directions; pulleys on a belt, a capsule's inertia, a cylinder in a groove; and the refusals that name the element.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/GroovePipeElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/mechanics/run/HingedDiscText.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"
#include "tests/support/SliderText.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kGravity = 9.80665;

// A disc of 1 kg, Izz = 0.01 kg m², on a rotational joint `hinge` about z through the ground's pivot.
std::string DiscText(const std::string& extra) { return testmodels::HingedDisc("angle", extra); }

// The root of f on [a, b], where f changes sign, by bisection.
double Root(const std::function<double(double)>& f, double a, double b)
{
    double fa = f(a);
    for (int i = 0; i < 200; ++i) {
        const double m = 0.5 * (a + b);
        const double fm = f(m);
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

// A 1 kg slider on a slope of 20°: the slide along x, the gravity tilted towards -x. `friction` holds it.
std::string SlopeText(const std::string& friction)
{
    const double s = std::sin(20 * std::numbers::pi / 180), c = std::cos(20 * std::numbers::pi / 180);
    char down[96];
    std::snprintf(down, sizeof down, "vector down = vector(%.17g, 0, %.17g);\n", -s, -c);
    return testmodels::SliderAlongX("1 [kg]", std::string(down) + "gravity earth = parallel(down);\n" + friction +
                                                  "sensor x = slide.s;\nset ground = base;\n");
}

// The sensor Fs of μ times the slider's weight across the slope.
std::string SlidingFriction(double mu)
{
    char line[64];
    std::snprintf(line, sizeof line, "sensor Fs = %.17g [N];\n", mu * kGravity * std::cos(20 * std::numbers::pi / 180));
    return line;
}

class ElementsByHand : public sensorrun::SensorRunTest {
protected:
    // The pulleys build their cylinders on the geometry kernel; the groove needs the contact classes.
    static void SetUpTestSuite()
    {
        sensorrun::SensorRunTest::SetUpTestSuite();
        ru::install_kernel_session_factory();
        RegisterContactTemplates();
        RegisterGroovePipeElements();
        Mekvora::Contact::Model::InstallContactDistanceServices();
    }

    // Reads the text and runs "run" from its initial conditions, recording the named sensors.
    bool RunFromConditions(const std::string& text, const std::vector<std::string>& names)
    {
        currentModelTime = 0;
        return ReadRecording(text, names) && RunRecordedWithConditions(frames);
    }

    // The largest |q| of sensor `column` between successive changes of its sign: one a half swing.
    std::vector<double> Peaks(std::size_t column) const
    {
        std::vector<double> peaks;
        double peak = 0;
        double sign = 0;
        for (const std::vector<double>& frame : frames.values) {
            const double q = frame[column];
            if (q == 0)
                continue;
            if (sign != 0 && (q > 0) != (sign > 0)) {
                peaks.push_back(peak);
                peak = 0;
            }
            sign = q;
            peak = std::max(peak, std::abs(q));
        }
        return peaks;
    }

    // Reads the text, solves its static equilibrium and then runs "run" from there in the same fixed model,
    // recording the named sensors: the equilibrium's frame first, then the run's. False when either fails.
    // With `staticsSolves` false the equilibrium must be refused (recording no frame) and the run go on from the
    // pose the refusal left.
    bool StaticsThenRun(const std::string& text, const std::vector<std::string>& names, bool staticsSolves = true)
    {
        currentModelTime = 0;
        if (!ReadRecording(text, names))
            return false;
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        dmsComDynamics* run = Dynamics();
        if (!statics || !run)
            return false;
        SetRunServices(&frames);
        const bool solved = store->FixModel() && statics->Execute() == staticsSolves &&
                            frames.values.size() == (staticsSolves ? 1u : 0u) && run->Execute();
        if (store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        return solved;
    }

    // The statics of `text` and the run after it, recording "x": the run's frames (over a thousand) start at `rest`
    // and end at `span`.
    void RunFromTheRest(const std::string& text, double rest, double span)
    {
        ASSERT_TRUE(StaticsThenRun(text, {"x"})) << Messages();
        ASSERT_GT(frames.values.size(), 1000u);
        EXPECT_NEAR(frames.values.front()[0], rest, 1e-9);
        EXPECT_NEAR(frames.times.back(), span, 1e-9);
    }

    // Whether (group, code) was logged.
    static bool WasLogged(int group, int code)
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        return false;
    }
};

}  // namespace

// Coulomb friction T against a restoring law of potential V, from rest at the bottom with the speed ω0: the first
// turning point P1 takes the start's kinetic energy, ½ J ω0² = V(P1) + T P1, and every later half swing loses the
// friction's work, V(P) − V(P') = T (P + P'). For a linear spring K that is P − P' = 2T/K, 4T/K a cycle; for the
// pendulum V = m g l (1 − cos θ), 4T/(m g l) a cycle at small angles. The contact's elastic travel, (1 + k_r)T over
// the contact stiffness at each turn, is a thousandth of the loss or less.
TEST_F(ElementsByHand, DryFrictionTakesItsWorkFromEveryHalfSwing)
{
    struct Case {
        const char* name;
        std::string text;  // the model without its command
        std::string coordinate;
        double inertia, friction, start;  // J (or m), T (or F), ω0 (or v0)
        std::function<double(double)> potential;
        double step, span;
    };
    const double mgl = 1.0 * kGravity * 1.0;
    const Case cases[] = {
        {"hinge under a rotary spring",
         DiscText("force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad]);\n"
                  "sensor ms = 0.005 [N m];\n"
                  "force RF = rotFrict(disc, pivot, base, axis, ms, 1e4 [N m/rad], 4 [N m s/rad]);\n"
                  "condition spin = rotVelocity(base, axis, disc, 1 [rad/s]);\n"),
         "angle", 0.01, 0.005, 1.0, [](double q) { return 0.5 * q * q; }, 1e-4, 3.0},
        {"slide under a spring",
         testmodels::SliderAlongX("1 [kg]",
                                  "force S = spring(base, anchor, slider, centre, 100 [N/m]);\n"
                                  "sensor Fs = 0.5 [N];\n"
                                  "force F = transFrict(slider, centre, base, ex, Fs, 1e5 [N/m], 100 [N s/m]);\n"
                                  "sensor x = slide.s;\n"
                                  "condition push = transVelocity(base, ex, slider, centre, 1 [m/s]);\n"
                                  "set ground = base;\n"),
         "x", 1.0, 0.5, 1.0, [](double q) { return 50 * q * q; }, 1e-4, 3.0},
        // The friction's axis carried by the turning or sliding body, the ground its first body.
        {"hinge under a rotary spring, the disc second",
         DiscText("force S = springRotary(base, pivot, axis, disc, pivot, 1 [N m/rad]);\n"
                  "sensor ms = 0.005 [N m];\n"
                  "force RF = rotFrict(base, pivot, disc, axis, ms, 1e4 [N m/rad], 4 [N m s/rad]);\n"
                  "condition spin = rotVelocity(base, axis, disc, 1 [rad/s]);\n"),
         "angle", 0.01, 0.005, 1.0, [](double q) { return 0.5 * q * q; }, 1e-4, 3.0},
        {"slide under a spring, the slider second",
         testmodels::SliderAlongX("1 [kg]",
                                  "force S = spring(base, anchor, slider, centre, 100 [N/m]);\n"
                                  "sensor Fs = 0.5 [N];\n"
                                  "force F = transFrict(base, centre, slider, ex, Fs, 1e5 [N/m], 100 [N s/m]);\n"
                                  "sensor x = slide.s;\n"
                                  "condition push = transVelocity(base, ex, slider, centre, 1 [m/s]);\n"
                                  "set ground = base;\n"),
         "x", 1.0, 0.5, 1.0, [](double q) { return 50 * q * q; }, 1e-4, 3.0},
        {"pendulum",
         testmodels::Pendulum()
             .Extra("sensor angle = hinge.gamma;\n"
                    "sensor ms = 0.05 [N m];\n"
                    "force RF = rotFrict(arm, pivot, base, axis, ms, 1e4 [N m/rad], 40 [N m s/rad]);\n"
                    "condition swing = rotVelocity(base, axis, arm, 0.3 [rad/s]);\n")
             .Text(),
         "angle", 1.001, 0.05, 0.3, [mgl](double q) { return mgl * (1 - std::cos(q)); }, 5e-4, 7.0},
    };
    for (const Case& c : cases) {
        for (const char* method : {"constRK4", "constGear"}) {
            SCOPED_TRACE(std::string(c.name) + " " + method);
            Fresh();
            const std::string command = std::string(method) + "(" + std::to_string(c.span) + " [s], " +
                                        std::to_string(c.step) + " [s]" +
                                        (std::string(method) == "constGear" ? ", 2" : "") + ")";
            ASSERT_TRUE(RunFromConditions(c.text + "command run = " + command + ";\n", {c.coordinate}))
                << LastCode().first << "," << LastCode().second << "\n"
                << Messages();
            const std::vector<double> peaks = Peaks(0);
            const double T = c.friction;
            // The turning points the energy balance gives, while the restoring law still beats the static friction.
            std::vector<double> expected{
                Root([&](double p) { return c.potential(p) + T * p - 0.5 * c.inertia * c.start * c.start; }, 0, 1)};
            while (expected.size() < 6) {
                const double p = expected.back();
                const double next = Root([&](double q) { return c.potential(p) - c.potential(q) - T * (p + q); }, 0, p);
                expected.push_back(next);
            }
            ASSERT_GE(peaks.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_NEAR(peaks[i], expected[i], 2e-4 * (expected[0] - expected[5])) << i;
            // The loss of a cycle against its small-swing form 4T/K (K = V''(0)).
            const double K = (c.potential(1e-3) - 2 * c.potential(0) + c.potential(-1e-3)) / 1e-6;
            EXPECT_NEAR((peaks[0] - peaks[4]) / 2, 4 * T / K, 0.02 * 4 * T / K);
        }
    }
}

// A conical coil, D1 = 4 cm to D2 = 6 cm, d = 5 mm, 10 coils, G = 8e10 Pa: the torsion of the wire summed along the
// coil, δ = ∫ F R³ / (G J) dφ with R running linearly from R1 to R2, gives k = G d⁴ / (2 n (D1 + D2)(D1² + D2²))
// = 4807.69 N/m. A 2 kg slider let go at 0.1 m/s from the design length swings as x = v0/ω sin ωt.
TEST_F(ElementsByHand, ConicalCoiledSpringSwingsAtTheStiffnessOfItsCoils)
{
    const double k = 8e10 * std::pow(0.005, 4) / (2 * 10 * (0.04 + 0.06) * (0.04 * 0.04 + 0.06 * 0.06));
    const double w = std::sqrt(k / 2), v0 = 0.1;
    for (const bool implicit : {false, true}) {
        const std::string method = implicit ? "constGear(0.3 [s], 0.0001 [s], 2)" : "constRK4(0.3 [s], 0.0001 [s])";
        SCOPED_TRACE(method);
        // The second-order method's phase lag, of the order of (ωh)² ωt, is some 6e-4 of the swing by the end.
        const double tolerance = (implicit ? 2e-3 : 2e-6) * v0 / w;
        Fresh();
        const std::string text = testmodels::SliderAlongX(
            "2 [kg]", std::string("force K = springCoiled(base, anchor, slider, centre, 0.04 [m], 0.06 [m], 0.005 [m], "
                                  "10, 8e10 [N/m2]);\n"
                                  "sensor x = slide.s;\n"
                                  "sensor pull = projectionF(K, slider, ex);\n"
                                  "condition go = transVelocity(base, ex, slider, centre, 0.1 [m/s]);\n"
                                  "set ground = base;\n"
                                  "command run = ") +
                          method + ";\n");
        ASSERT_TRUE(RunFromConditions(text, {"x", "pull"})) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.3, 1e-9);
        for (std::size_t i = 0; i < frames.times.size(); i += 50) {
            const double t = frames.times[i], x = v0 / w * std::sin(w * t);
            EXPECT_NEAR(frames.values[i][0], x, tolerance) << t;
            EXPECT_NEAR(frames.values[i][1], -k * x, tolerance * k) << t;
        }
    }
}

// Without a free length the coils may close to a twentieth of the design length, 2.5 cm of 0.5 m. A 3000 N push
// on the 2 kg slider against k = 5000 N/m drives it as x = -F/k (1 - cos ωt), ω = 50 rad/s, which reaches the
// limit at cos ωt = 1 - 0.475 k / F: the run stops there, naming the spring. With s0 given there is no limit and
// the run goes on through that length.
TEST_F(ElementsByHand, CoiledSpringClosedToItsShortestLengthStopsTheRun)
{
    const double k = 5000, F = 3000, w = 50, h = 1e-5;
    const double reach = std::acos(1 - 0.475 * k / F) / w;
    for (const bool freeLength : {false, true}) {
        SCOPED_TRACE(freeLength);
        Fresh();
        const std::string text = testmodels::SliderAlongX(
            "2 [kg]", std::string("force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], 0.005 [m], "
                                  "10, 8e10 [N/m2]") +
                          (freeLength ? ", s0 = 0.5 [m]" : "") +
                          ");\n"
                          "scalar push = -3000 [N];\n"
                          "force P = force(slider, centre, ex, push, list());\n"
                          "sensor x = slide.s;\n"
                          "set ground = base;\n"
                          "command run = constRK4(0.04 [s], 0.00001 [s]);\n");
        const bool ran = Run(text, {"x"});
        ASSERT_FALSE(frames.times.empty()) << Messages();
        if (freeLength) {
            EXPECT_TRUE(ran) << Messages();
            EXPECT_NEAR(frames.times.back(), 0.04, 1e-9);
            EXPECT_LT(frames.values.back()[0], -0.475);
            continue;
        }
        EXPECT_FALSE(ran);
        EXPECT_NE(Messages().find("E: В силовом элементе < K > в процессе движения расстояние между точками крепления "
                                  "элемента стало меньше допустимого"),
                  std::string::npos)
            << Messages();
        EXPECT_GT(frames.times.back(), reach - 2 * h);
        EXPECT_LT(frames.times.back(), reach + h);
        EXPECT_NEAR(frames.values.back()[0], -F / k * (1 - std::cos(w * frames.times.back())), 1e-6);
    }
}

// A free block of 1 kg, central moments 0.01 kg m², held at its centre by a silent block whose six linear curves
// have the slopes k = 1e3, 2e3, 4e3 N/m and 10, 20, 40 N m/rad and whose damping is c = 20, 40, 80 N s/m and
// 0.2, 0.4, 0.8 N m s/rad. Set moving in one direction at a time, the block rings down in that direction alone as
// an oscillator of ω = √(k/m) and ζ = c / (2 √(k m)), from v0: v = v0 e^(-ζωt) (cos ωd t - ζ/√(1-ζ²) sin ωd t).
TEST_F(ElementsByHand, SilentBlockDampsEachOfItsSixDirectionsByItsOwnCoefficient)
{
    const double slopes[6] = {1e3, 2e3, 4e3, 10, 20, 40};
    const double damping[6] = {20, 40, 80, 0.2, 0.4, 0.8};
    const char* curves[6] = {"Fx", "Fy", "Fz", "Mx", "My", "Mz"};
    const char* axes[3] = {"ex", "ey", "ez"};
    mekvora::test::TempDir folder;
    std::string children;
    std::string attributes;
    for (int i = 0; i < 6; ++i) {
        const std::string file = (folder / (std::string(curves[i]) + ".tbl")).string();
        mekvora::test::writeFile(file, "2\nx[]\ty[]\n-1 " + std::to_string(-slopes[i]) + "\n0 0\n1 " +
                                           std::to_string(slopes[i]) + "\n");
        children += "  <" + std::string(curves[i]) + "_Curve>" + file + "</" + curves[i] + "_Curve>\n";
        attributes += " " + std::string(curves[i]) + "_damping=\"" + std::to_string(damping[i]) +
                      (i < 3 ? " [N s/m]\"" : " [N m s/rad]\"");
    }
    const std::string sbl = (folder / "block.sbl").string();
    mekvora::test::writeFile(sbl, "<SilentBlock" + attributes + ">\n" + children + "</SilentBlock>\n");
    const double mass[6] = {1, 1, 1, 0.01, 0.01, 0.01};
    for (int i = 0; i < 6; ++i) {
        for (const char* method : {"constRK4(0.5 [s], 0.0001 [s])", "constGear(0.5 [s], 0.0001 [s], 2)"}) {
            SCOPED_TRACE(std::string(curves[i]) + " " + method);
            Fresh();
            const std::string axis = axes[i % 3];
            const bool turning = i >= 3;
            const std::string text = "body base = body();\n"
                                     "body block = body();\n"
                                     "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                     "vector ex = vector(1, 0, 0);\n"
                                     "vector ey = vector(0, 1, 0);\n"
                                     "vector ez = vector(0, 0, 1);\n"
                                     "body base < (O, ex, ey, ez);\n"
                                     "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                     "MIP m = massNode(N, 1 [kg], inertia);\n"
                                     "point C = point(0 [m], 0 [m], 0 [m]);\n"
                                     "body block < (N, m, C);\n"
                                     "force B = silentBlock(base, N, block, \"" +
                                     sbl + "\");\n" +
                                     (turning ? "sensor v = rotVelocity(base, " + axis +
                                                    ", block);\n"
                                                    "condition go = rotVelocity(base, " +
                                                    axis + ", block, 0.01 [rad/s]);\n"
                                              : "sensor v = transVelocity(base, " + axis +
                                                    ", block, O);\n"
                                                    "condition go = transVelocity(base, " +
                                                    axis + ", block, O, 0.01 [m/s]);\n") +
                                     "sensor moving = velocity(C);\n"
                                     "set ground = base;\n"
                                     "command run = " +
                                     method + ";\n";
            ASSERT_TRUE(RunFromConditions(text, {"v", "moving"})) << Messages();
            ASSERT_FALSE(frames.times.empty());
            EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
            const double w = std::sqrt(slopes[i] / mass[i]), zeta = damping[i] / (2 * std::sqrt(slopes[i] * mass[i]));
            const double root = std::sqrt(1 - zeta * zeta), wd = w * root, v0 = 0.01;
            for (std::size_t f = 0; f < frames.times.size(); f += 50) {
                const double t = frames.times[f];
                const double v = v0 * std::exp(-zeta * w * t) * (std::cos(wd * t) - zeta / root * std::sin(wd * t));
                EXPECT_NEAR(frames.values[f][0], v, 1e-5 * v0) << t;
                // A turn about the centre moves no point of it; a push moves it along its own axis alone.
                EXPECT_NEAR(frames.values[f][1], turning ? 0.0 : std::abs(v), 1e-5 * v0) << t;
            }
        }
    }
}

// Wrong kinds of parameters and values out of range are refused where the model is read, by a message that
// names the element (and the scalar, where the message has a place for it).
TEST_F(ElementsByHand, RefusalsNameTheElementAndItsScalar)
{
    mekvora::test::TempDir folder;
    const std::string table = (folder / "line.tbl").string();
    mekvora::test::writeFile(table, "2\nx[]\ty[]\n-1 -1\n0 0\n1 1\n");
    std::string curves;
    for (const char* c : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"})
        curves += std::string("  <") + c + "_Curve>" + table + "</" + c + "_Curve>\n";
    const std::string sbl = (folder / "newtons.sbl").string();
    mekvora::test::writeFile(sbl, "<SilentBlock Fx_damping=\"1 [N]\" Fy_damping=\"1 [N s/m]\" Fz_damping=\"1 [N s/m]\" "
                                  "Mx_damping=\"1 [N m s/rad]\" My_damping=\"1 [N m s/rad]\" "
                                  "Mz_damping=\"1 [N m s/rad]\">\n" +
                                      curves + "</SilentBlock>\n");
    // Curve names that name no file but a folder: none, blanks, the bushing file's own folder.
    std::string folderNamed[3];
    for (int i = 0; i < 3; ++i) {
        std::string named = std::string("  <Fx_Curve>") + (i == 0 ? "" : i == 1 ? "   " : ".") + "</Fx_Curve>\n";
        for (const char* c : {"Fy", "Fz", "Mx", "My", "Mz"})
            named += std::string("  <") + c + "_Curve>" + table + "</" + c + "_Curve>\n";
        folderNamed[i] = (folder / ("folder" + std::to_string(i) + ".sbl")).string();
        mekvora::test::writeFile(folderNamed[i], "<SilentBlock Fx_damping=\"1 [N s/m]\" Fy_damping=\"1 [N s/m]\" "
                                                 "Fz_damping=\"1 [N s/m]\" Mx_damping=\"1 [N m s/rad]\" "
                                                 "My_damping=\"1 [N m s/rad]\" Mz_damping=\"1 [N m s/rad]\">\n" +
                                                     named + "</SilentBlock>\n");
    }
    const struct {
        std::string element;
        std::string message;
    } cases[] = {
        {"force RF = rotFrict(disc, pivot, base, axis, ms, kneg, 0 [N m s/rad]);",
         "E: В силовом элементе < RF > линейная/угловая жесткость упругой деформации в точке контакта должна быть "
         "больше нуля"},
        {"force RF = rotFrict(disc, pivot, base, axis, ms, 100 [N/m], 0 [N m s/rad]);",
         "E: В силовом элементе < RF > линейная/угловая жесткость упругой деформации в точке контакта имеет "
         "некорректную размерность, ожидаемая размерность объекта: "},
        {"force RF = rotFrict(disc, pivot, base, axis, fs, 100 [N m/rad], 0 [N m s/rad]);",
         "E: В силовом элементе < RF > предельная сила/момент трения имеет некорректную размерность"},
        {"force RF = rotFrict(disc, pivot, base, axis, ms, 100 [N m/rad], 0 [N m s/rad], g0 = 1 [m]);",
         "E: В объекте < RF > должен иметь размерность [rad]"},
        {"force F = transFrict(disc, pivot, base, axis, fs, 100 [N/m], 0 [N s/m], k_r = 0.5);",
         "E: В объекте < F > скаляр, определяющий относительный коэффициент трения покоя, должен быть больше или "
         "равен 1"},
        {"force F = transFrict(disc, pivot, base, axis, fs, 100 [N/m], -1 [N s/m]);",
         "E: В силовом элементе < F > коэффициент относительного демпфирования должен быть неотрицательным числом"},
        {"force K = springCoiled(base, below, disc, pivot, 0.05 [m], 0.05 [m], 0.005 [m], 10, Gneg);",
         "E: Скаляр <Gneg>, используемый при задании объекта < K >, должен быть больше нуля"},
        {"force K = springCoiled(base, below, disc, pivot, 0.05 [m], 0.05 [m], 0.005 [m], coilsInMetres, G);",
         "E: Скаляр <coilsInMetres>, используемый при задании объекта < K >, имеет некорректную размерность"},
        {"force K = springCoiled(base, below, disc, pivot, 0.05 [m], 0.05 [m], 0.005 [m], 10, G, F0 = lengthF0);",
         "E: В силовом элементе < K > скаляр < lengthF0 >, определяющий силу в исходном положении механизма, не "
         "имеет размерности силы"},
        {"force K = springCoiled(base, below, disc, pivot, 0.05 [m], 0.05 [m], 0.005 [m], 10, G, s0 = forceS0);",
         "E: В силовом элементе < K > скаляр < forceS0 >, определяющий длину элемента в свободном состоянии, не "
         "имеет размерности длины"},
        {"force K = springCoiled(base, below, disc, pivot, 0.05 [m], 0.05 [m], 0 [m], 10, G, F0 = pull);",
         "E: В силовом элементе < K > скаляр < pull >, определяющий силу в исходном положении механизма, не равен "
         "нулю при коэффициенте жесткости, равном нулю. Это недопустимо"},
        {"force T = torsion(base, below, disc, pivot, dneg, G);",
         "E: Скаляр <dneg>, используемый при задании объекта < T >, должен быть больше нуля"},
        {"force T = torsion(base, below, disc, pivot, 0.01 [m], G, fi0 = -1.2 [rad]);",
         "E: В силовом элементе < T > начальный угол закрутки превысил 67.5 градусов. Для данного силового элемента "
         "это недопустимо"},
        {"force T = torsion(base, below, disc, pivot, 0.01 [m], G, fi0 = lengthF0);",
         "E: В силовом элементе < T > скаляр < lengthF0 >, определяющий угол закрутки элемента в исходном положении "
         "механизма, не имеет размерности угла"},
        {"force T = torsion(base, below, disc, pivot, 0 [m], G, M0 = twist);",
         "E: В силовом элементе < T > скаляр < twist >, определяющий момент в исходном положении механизма, не равен "
         "нулю при коэффициенте жесткости, равном нулю. Это недопустимо"},
        {"force D = damperComplex(base, pivot, disc, pivot, 1 [N s/m], 1 [N s/m]);",
         "E: В силовом элементе < D > коэффициент демпфирования имеет некорректную размерность, ожидаемая "
         "размерность объекта: "},
        {"force D = damperComplex(base, pivot, disc, pivot, 1 [N m s/rad], 1 [N m s/rad]);",
         "E: В силовом элементе < D > коэффициент демпфирования имеет некорректную размерность"},
        {"force D = damperComplex(base, pivot, disc, pivot, -1 [N s/m], 1 [N m s/rad]);",
         "E: В силовом элементе < D > коэффициент демпфирования должен быть неотрицательным числом"},
        {"node N = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\nforce B = silentBlock(base, N, disc, \"" + sbl + "\");",
         "E: Силовой элемент < B > : ошибка чтения значений коэффициентов демпфирования"},
        // A folder is no bushing file, and no table: the curve is refused as a table that cannot be read.
        {"node N = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\nforce B = silentBlock(base, N, disc, \"" +
             folder.path().string() + "\");",
         "E: Ошибка при чтении XML-файла < " + folder.path().string() + " >: Path names a folder, not a file"},
        {"node N = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\nforce B = silentBlock(base, N, disc, \"" + folderNamed[0] +
             "\");",
         "E: Силовой элемент < B > : неправильное количество столбцов в таблице с функциями одной переменной"},
        {"node N = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\nforce B = silentBlock(base, N, disc, \"" + folderNamed[1] +
             "\");",
         "E: Силовой элемент < B > : неправильное количество столбцов в таблице с функциями одной переменной"},
        {"node N = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\nforce B = silentBlock(base, N, disc, \"" + folderNamed[2] +
             "\");",
         "E: Силовой элемент < B > : неправильное количество столбцов в таблице с функциями одной переменной"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        Fresh();
        const std::string text = DiscText("sensor ms = 0.01 [N m];\nsensor fs = 1 [N];\nscalar kneg = -100 [N m/rad];\n"
                                          "scalar G = 8e10 [N/m2];\nscalar Gneg = -8e10 [N/m2];\n"
                                          "scalar coilsInMetres = 10 [m];\nscalar lengthF0 = 1 [m];\n"
                                          "scalar dneg = -0.01 [m];\nscalar forceS0 = 1 [N];\n"
                                          "scalar pull = 100 [N];\nscalar twist = 1 [N m];\n" +
                                          c.element + "\n");
        EXPECT_NE(Read(text), 0);
        EXPECT_NE(Messages().find(c.message), std::string::npos) << Messages();
    }
}

// Two steel pulleys on hinges about z, R1 = 5 cm and R2 = 10 cm (given in millimetres and centimetres, the density
// in g/cm³), both 2 cm thick, coupled as by a belt (a gear pair turning both the same way, ratio R2/R1 = 2) and
// driven by 0.1 N m on the small one. Each pulley's inertia is that of its cylinder, J = π ρ R⁴ L / 2, so J2 = 16 J1;
// the drive sees J1 + J2 / 4 and turns at α1 = M / (J1 + J2 / 4), the large pulley at half the rate, its belt pull
// J2 α2 / R2 giving it the torque J2 α2.
TEST_F(ElementsByHand, PulleysOnABeltTurnAtTheRatioOfTheirRadiiWithTheInertiaOfTheirCylinders)
{
    const double rho = 7800, L = 0.02, R1 = 0.05, R2 = 0.1, M = 0.1;
    const double j1 = std::numbers::pi * rho * std::pow(R1, 4) * L / 2,
                 j2 = std::numbers::pi * rho * std::pow(R2, 4) * L / 2;
    const double a1 = M / (j1 + j2 / 4), a2 = a1 / 2;
    for (const char* method : {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        const std::string text =
            std::string("body base = body();\n"
                        "point O1 = point(0 [m], 0 [m], 0 [m]);\n"
                        "point O2 = point(0.3 [m], 0 [m], 0 [m]);\n"
                        "vector ez = vector(0, 0, 1);\n"
                        "body base < (O1, O2, ez);\n"
                        "body small = pulleyCyl(O1, ez, 50 [mm], 2 [cm], density = 7.8 [g/cm3]);\n"
                        "body large = pulleyCyl(O2, ez, 0.1 [m], 0.02 [m], density = 7800 [kg/m3]);\n"
                        "joint h1 = rotational(base, small, O1, ez);\n"
                        "joint h2 = rotational(base, large, O2, ez);\n"
                        "scalar two = 2;\n"
                        "joint belt = wheelGear(small, O1, ez, large, O2, ez, two);\n"
                        "scalar M = 0.1 [N m];\n"
                        "force drive = moment(small, O1, ez, M, list());\n"
                        "sensor w1 = rotVelocity(base, ez, small);\n"
                        "sensor w2 = rotVelocity(base, ez, large);\n"
                        "set ground = base;\n"
                        "command run = ") +
            method + ";\n";
        ASSERT_TRUE(Run(text, {"w1", "w2"})) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 1, 1e-9);
        for (std::size_t i = 0; i < frames.times.size(); i += 20) {
            const double t = frames.times[i];
            EXPECT_NEAR(frames.values[i][0], a1 * t, 1e-6 * a1) << t;
            EXPECT_NEAR(frames.values[i][1], a2 * t, 1e-6 * a1) << t;
        }
    }
}

// A cylinder of radius RC = 1 cm whose axis (along z through the block's point P) may wander across a straight
// groove along x by the clearance g(s) = 2 cm + 0.01 s, s the arc length from the groove's start at x = -1 m: its
// walls stand g + RC from the centre line, the right one on the line y = -(a + b x), a = 4 cm, b = 0.01. A 1 kg
// block on a slide across the groove at x = 0, pressed by gravity along -y, rests on that wall: the axis stands
// D = (y + a) / √(1 + b²) from it, the Kelvin-Voigt wall (k = 1e4 N/m) pushes k (RC - D) along its normal, whose
// y part k (RC - D) / √(1 + b²) carries m g0. So y = (RC - m g0 √(1 + b²) / k) √(1 + b²) - a, 0.98 mm past the
// clearance of 3 cm at x = 0.
TEST_F(ElementsByHand, CylinderInAGrooveRestsOnItsWallPastTheClearanceByTheWallsGive)
{
    const double k = 1e4, a = 0.04, b = 0.01, rc = 0.01, slant = std::sqrt(1 + b * b);
    const double rest = (rc - kGravity * slant / k) * slant - a;
    // The runs and, with no command, the static equilibrium.
    for (const std::string method : {"constRK4(2 [s], 0.0001 [s])", "constGear(2 [s], 0.0001 [s], 2)", ""}) {
        SCOPED_TRACE(method);
        Fresh();
        const std::string text = std::string("body base = body();\n"
                                             "body block = body();\n"
                                             "point A = point(-1 [m], 0 [m], 0 [m]);\n"
                                             "point B = point(1 [m], 0 [m], 0 [m]);\n"
                                             "list AB = list(A, B);\n"
                                             "line L = polyLine(AB);\n"
                                             "point P = point(0 [m], 0 [m], 0 [m]);\n"
                                             "vector ey = vector(0, 1, 0);\n"
                                             "vector my = vector(0, -1, 0);\n"
                                             "vector ez = vector(0, 0, 1);\n"
                                             "body base < (A, B, L, ey, my);\n"
                                             "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                                             "body block < (P, cm, m);\n"
                                             "joint slide = translational(base, block, P, ey);\n"
                                             "gravity earth = parallel(my);\n"
                                             "function gap(s[m]) = 0.02 [m] + 0.01 * #s;\n"
                                             "template Law = kelvinVoigt1(1e4 [N/m], 100 [N s/m]);\n"
                                             "template T = contactParameters(Law);\n"
                                             "force G = contactPLgroove(P, ez, L, gap, T, RC = 0.01 [m]);\n"
                                             "sensor y = slide.s;\n"
                                             "set ground = base;\n") +
                                 (method.empty() ? "" : "command run = " + method + ";\n");
        if (method.empty()) {
            const std::vector<double> rests = Statics(text, {"y"});
            ASSERT_EQ(rests.size(), 1u) << Messages();
            EXPECT_NEAR(rests[0], rest, 1e-10);
            continue;
        }
        ASSERT_TRUE(Run(text, {"y"})) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 2, 1e-9);
        // Damped at ζ = c / (2 √(k m)) = 0.5, the block has settled long before the end.
        EXPECT_NEAR(frames.values.back()[0], rest, 1e-10);
    }
}

// The elements made from a real part, damped by their time τ (c = k τ), ringing down from their design pose under the
// explicit and the implicit methods: the torsion bar (d = 1 cm, G = 8e10 Pa, 0.5 m: k = π d⁴ G / (32 L) = 50π N m/rad)
// on the disc of J = 0.01 kg m² started at 1 rad/s, τ = 1 ms; the coiled spring (k = 5000 N/m) on a 2 kg slider
// started at 0.1 m/s, τ = 2 ms. Each is the oscillator q = v0/ωd e^(-ζωt) sin ωd t, ω = √(k/m), ζ = ω τ / 2.
TEST_F(ElementsByHand, RealPartElementsRingDownByTheirDampingTimeUnderEveryMethod)
{
    const struct {
        const char* name;
        std::string text;  // without the command
        double k, inertia, tau, v0;
    } cases[] = {
        {"torsion",
         DiscText("force T = torsion(base, below, disc, pivot, 0.01 [m], 8e10 [N/m2], damp = 0.001 [s]);\n"
                  "condition go = rotVelocity(base, axis, disc, 1 [rad/s]);\n"),
         50 * std::numbers::pi, 0.01, 0.001, 1.0},
        {"springCoiled",
         testmodels::SliderAlongX("2 [kg]", "force K = springCoiled(base, anchor, slider, centre, 0.05 [m], 0.05 [m], "
                                            "0.005 [m], 10, 8e10 [N/m2], damp = 0.002 [s]);\n"
                                            "sensor angle = slide.s;\n"
                                            "condition go = transVelocity(base, ex, slider, centre, 0.1 [m/s]);\n"
                                            "set ground = base;\n"),
         5000, 2, 0.002, 0.1},
    };
    for (const auto& c : cases) {
        for (const char* method : {"constRK4", "constGear", "constPARK"}) {
            SCOPED_TRACE(std::string(c.name) + " " + method);
            Fresh();
            const bool implicit = std::string(method) != "constRK4";
            const std::string command = std::string(method) + "(0.2 [s], 0.0001 [s]" + (implicit ? ", 2" : "") + ")";
            ASSERT_TRUE(RunFromConditions(c.text + "command run = " + command + ";\n", {"angle"})) << Messages();
            ASSERT_FALSE(frames.times.empty());
            EXPECT_NEAR(frames.times.back(), 0.2, 1e-9);
            const double w = std::sqrt(c.k / c.inertia), zeta = w * c.tau / 2, wd = w * std::sqrt(1 - zeta * zeta);
            const double amplitude = c.v0 / wd;
            // The second-order methods lag in phase by some (ωh)² ωt: a few thousandths of the swing by the end.
            const double tolerance = (implicit ? 5e-3 : 1e-6) * amplitude;
            for (std::size_t i = 0; i < frames.times.size(); i += 25) {
                const double t = frames.times[i];
                EXPECT_NEAR(frames.values[i][0], amplitude * std::exp(-zeta * w * t) * std::sin(wd * t), tolerance)
                    << t;
            }
        }
    }
}

// Static rests against the laws worked by hand: a torsion bar preloaded by M0 = 0.1 N m (its moment into the bar, on
// the disc along -z) under 0.3 N m on the disc rests at γ = (0.3 - 0.1) / k, k = 50π N m/rad; the conical coil of
// k = 4807.69 N/m preloaded in tension by F0 = 20 N under a 50 N push along x rests at (50 - 20) / k.
TEST_F(ElementsByHand, RealPartElementsRestInStaticsWhereTheirPreloadAndTheLoadBalance)
{
    const double kt = 50 * std::numbers::pi;
    const double kc = 8e10 * std::pow(0.005, 4) / (2 * 10 * (0.04 + 0.06) * (0.04 * 0.04 + 0.06 * 0.06));
    const struct {
        std::string text;
        const char* sensor;
        double expected;
    } cases[] = {
        {DiscText("force T = torsion(base, below, disc, pivot, 0.01 [m], 8e10 [N/m2], M0 = 0.1 [N m]);\n"
                  "scalar M1 = 0.3 [N m];\nforce P = moment(disc, pivot, axis, M1, list());\n"),
         "angle", (0.3 - 0.1) / kt},
        {testmodels::SliderAlongX("2 [kg]", "force K = springCoiled(base, anchor, slider, centre, 0.04 [m], 0.06 [m], "
                                            "0.005 [m], 10, 8e10 [N/m2], F0 = 20 [N]);\n"
                                            "scalar push = 50 [N];\n"
                                            "force P = force(slider, centre, ex, push, list());\n"
                                            "sensor x = slide.s;\n"
                                            "set ground = base;\n"),
         "x", (50 - 20) / kc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sensor);
        Fresh();
        const std::vector<double> got = Statics(c.text, {c.sensor});
        ASSERT_EQ(got.size(), 1u) << Messages();
        EXPECT_NEAR(got[0], c.expected, 2e-6 * std::abs(c.expected));
    }
}

// A steel capsule (a sphere-line solid: centres at x = ±0.1 m, radius 5 cm, ρ = 7800 kg/m³) as the whole of a body
// on a hinge through its middle, turned by 0.1 N m: about its own axis it takes the cylinder's m_c R²/2 and the two
// caps' 2/5 m_s R²; across it, m_c (R²/4 + L²/12) and, each cap's centroid 3R/8 beyond its centre,
// m_s (2/5 R² + L²/4 + 3 L R / 8). The rate grows as M t / I.
TEST_F(ElementsByHand, CapsuleTurnsWithTheInertiaOfItsCylinderAndCaps)
{
    const double R = 0.05, L = 0.2, rho = 7800, M = 0.1;
    const double mc = rho * std::numbers::pi * R * R * L, ms = rho * 4.0 / 3.0 * std::numbers::pi * R * R * R;
    const double along = mc * R * R / 2 + 0.4 * ms * R * R;
    const double across = mc * (R * R / 4 + L * L / 12) + ms * (0.4 * R * R + L * L / 4 + 3 * L * R / 8);
    for (const auto& [axis, inertia] : {std::pair{"ex", along}, std::pair{"ez", across}}) {
        SCOPED_TRACE(axis);
        Fresh();
        const std::string text = std::string("body base = body();\n"
                                             "body capsule = body();\n"
                                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                             "point P1 = point(-0.1 [m], 0 [m], 0 [m]);\n"
                                             "point P2 = point(0.1 [m], 0 [m], 0 [m]);\n"
                                             "vector ex = vector(1, 0, 0);\n"
                                             "vector ez = vector(0, 0, 1);\n"
                                             "body base < (O, ex, ez);\n"
                                             "sensor r = 0.05 [m];\n"
                                             "solid S = sphereLine(P1, P2, r, density = 7800 [kg/m3]);\n"
                                             "body capsule < (S);\n"
                                             "joint hinge = rotational(base, capsule, O, ") +
                                 axis +
                                 ");\n"
                                 "scalar M = 0.1 [N m];\n"
                                 "force drive = moment(capsule, O, " +
                                 axis +
                                 ", M, list());\n"
                                 "sensor w = rotVelocity(base, " +
                                 axis +
                                 ", capsule);\n"
                                 "set ground = base;\n"
                                 "command run = constRK4(0.5 [s], 0.001 [s]);\n";
        ASSERT_TRUE(Run(text, {"w"})) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
        for (std::size_t i = 0; i < frames.times.size(); i += 50)
            EXPECT_NEAR(frames.values[i][0], M * frames.times[i] / inertia, 1e-9 * M / inertia) << frames.times[i];
    }
}

// A slider driven at v = 0.01 m/s against dry friction of F_s = 10 N, k = 1000 N/m, k_r = 1.3 whose deformation is
// limited to d0 = 1 mm: the contact stiffens as k x d0 / (d0 - x) up to 0.9 d0 and with 100 k beyond, so the static
// friction 13 N is reached at x = 0.81 d0 + 13 N / (100 k) = 0.94 mm, where the contact must slip and hold the
// sliding friction from then on. The rate is v from the start, so the deformation is x = v t.
TEST_F(ElementsByHand, DeformationLimitedFrictionSlipsWhereItsStiffenedContactReachesTheStaticFriction)
{
    const double k = 1000, fs = 10, kr = 1.3, lim = 0.001, v = 0.01, h = 1e-4;
    const auto elastic = [=](double x) {
        return x <= 0.9 * lim ? -k * x * lim / (lim - x) : -100 * k * (x - 0.81 * lim);
    };
    const double slip = (0.81 * lim + kr * fs / (100 * k)) / v;
    for (const char* method : {"constRK4(0.5 [s], 0.0001 [s])", "constGear(0.5 [s], 0.0001 [s], 2)"}) {
        SCOPED_TRACE(method);
        Fresh();
        const std::string text = testmodels::SliderAlongX(
            "1 [kg]",
            std::string("sensor u = transVelocity(base, ex, slider, centre);\n"
                        "function drive(t[s]) = 0.01 [m/s] + 0 [m/s2] * #t;\n"
                        "motion push = ideal2(drive, u, time);\n"
                        "sensor Fs = 10 [N];\n"
                        "force F = transFrict(slider, centre, base, ex, Fs, 1000 [N/m], 0 [N s/m], k_r = 1.3, "
                        "d0 = 1 [mm]);\n"
                        "sensor grip = projectionF(F, slider, ex);\n"
                        "set ground = base;\n"
                        "command run = ") +
                method + ";\n");
        ASSERT_TRUE(Run(text, {"grip"})) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
        std::size_t sticking = 0, slipping = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            if (t >= h && t < slip - 2 * h) {
                EXPECT_NEAR(frames.values[i][0], elastic(v * t), 1e-6) << t;
                ++sticking;
            } else if (t > slip + 2 * h) {
                EXPECT_NEAR(frames.values[i][0], -fs, 1e-9) << t;
                ++slipping;
            }
        }
        EXPECT_GT(sticking, 900u);
        EXPECT_GT(slipping, 4000u);
    }
}

// The same contact driven to and fro, v = 0.01 m/s cos 2πt: x = a sin ωt with a = 0.01 / 2π m from the start. It
// sticks until x reaches 0.94 mm, slips at -F_s held at the sliding deformation x_s = 0.81 d0 + F_s / (100 k)
// = 0.91 mm until the drive turns at t = 0.25 s, and then sticks on the way back, x = x_s + a (sin ωt - 1), its
// force turning from -F_s through 0 to the static +13 N within the limit, until x = -0.94 mm (t = 0.526 s); then it
// slips at +F_s until the drive turns again at t = 0.75 s and sticks once more.
TEST_F(ElementsByHand, DeformationLimitedFrictionDrivenToAndFroTurnsWithinItsLimit)
{
    const double k = 1000, fs = 10, kr = 1.3, lim = 0.001, h = 1e-4, w = 2 * std::numbers::pi, a = 0.01 / w;
    const auto elastic = [=](double x) {
        const double s = std::abs(x);
        const double e = s <= 0.9 * lim ? k * s * lim / (lim - s) : 100 * k * (s - 0.81 * lim);
        return -std::copysign(std::min(e, kr * fs), x);
    };
    const double xStatic = 0.81 * lim + kr * fs / (100 * k), xSliding = 0.81 * lim + fs / (100 * k);
    const double firstSlip = std::asin(xStatic / a) / w;
    const double secondSlip = (std::numbers::pi + std::asin((xSliding + xStatic) / a - 1)) / w;
    const auto expected = [=](double t, bool& edge) {
        // Where the drive turns, the travel of a step falls below the law's slack of 1e-8 m for some 1.6 ms and
        // the contact sticks again that much early: a few hundredths of a micrometre, some millinewtons where
        // the contact is stiffest.
        edge = std::abs(t - firstSlip) < 3 * h || std::abs(t - secondSlip) < 3 * h || std::abs(t - 0.25) < 0.003 ||
               std::abs(t - 0.75) < 0.003;
        if (t < firstSlip)
            return elastic(a * std::sin(w * t));
        if (t < 0.25)
            return -fs;
        if (t < secondSlip)
            return elastic(xSliding + a * (std::sin(w * t) - 1));
        if (t < 0.75)
            return fs;
        return elastic(-xSliding + a * (std::sin(w * t) + 1));
    };
    const std::string text = testmodels::SliderAlongX(
        "1 [kg]", "sensor u = transVelocity(base, ex, slider, centre);\n"
                  "function drive(t[s]) = 0.01 [m/s] * cos(6.283185307179586 [rad/s] * #t);\n"
                  "motion push = ideal2(drive, u, time);\n"
                  "sensor Fs = 10 [N];\n"
                  "force F = transFrict(slider, centre, base, ex, Fs, 1000 [N/m], 0 [N s/m], k_r = 1.3, d0 = 1 [mm]);\n"
                  "sensor grip = projectionF(F, slider, ex);\n"
                  "set ground = base;\n"
                  "command run = constRK4(0.8 [s], 0.0001 [s]);\n");
    ASSERT_TRUE(Run(text, {"grip"})) << Messages();
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), 0.8, 1e-9);
    std::size_t checked = 0;
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        bool edge = false;
        const double f = expected(frames.times[i], edge);
        if (edge)
            continue;
        EXPECT_NEAR(frames.values[i][0], f, 0.01) << frames.times[i];
        ++checked;
    }
    EXPECT_GT(checked, 7800u);
}

// A 1 kg block on a slope of 20° (the slide along x, gravity tilted towards -x) held by transFrict whose sliding
// friction is μ N, μ = 0.5: its weight down the slope, F = m g sin 20° = 3.355 N, is below the static friction
// k_r μ m g cos 20° = 5.99 N, so the stuck contact holds it where its elastic law balances F: x = -F / k, and with
// a deformation limit d0 at the inverse of the stiffened law, |x| = F d0 / (k d0 + F) while F stays below 9 k d0,
// F / (100 k) + 0.81 d0 beyond. A pendulum let go 0.3 rad from the bottom and held by rotFrict of k = 100 N m/rad
// rests where k φ + m g l sin(0.3 + φ) = 0.
TEST_F(ElementsByHand, DryFrictionHoldsTheRestItsStuckContactBalancesInStatics)
{
    const double weight = kGravity * std::sin(20 * std::numbers::pi / 180);  // 1 kg down the slope
    const double d0 = 0.001, theta0 = 0.3, mgl = kGravity;
    const struct {
        const char* name;
        std::string text;
        const char* sensor;
        double expected, tolerance;
    } cases[] = {
        {"block",
         SlopeText(SlidingFriction(0.5) +
                   "force F = transFrict(slider, centre, base, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n"),
         "x", -weight / 1e4, 1e-9},
        {"block, axis on the ground",
         SlopeText(SlidingFriction(0.5) +
                   "force F = transFrict(base, centre, slider, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n"),
         "x", -weight / 1e4, 1e-9},
        {"block, damped, within 0.9 d0",
         SlopeText(SlidingFriction(0.5) +
                   "force F = transFrict(slider, centre, base, ex, Fs, 1000 [N/m], 10 [N s/m], d0 = 1 [mm]);\n"),
         "x", -weight * d0 / (1000 * d0 + weight), 1e-9},
        {"block, beyond 0.9 d0",
         SlopeText(SlidingFriction(0.5) +
                   "force F = transFrict(slider, centre, base, ex, Fs, 300 [N/m], 0 [N s/m], d0 = 1 [mm]);\n"),
         "x", -(weight / (100 * 300) + 0.81 * d0), 1e-9},
        {"pendulum",
         testmodels::Pendulum()
             .Swung(theta0)
             .Extra("sensor angle = hinge.gamma;\n"
                    "sensor ms = 3 [N m];\n"
                    "force RF = rotFrict(arm, pivot, base, axis, ms, 100 [N m/rad], 0 [N m s/rad]);\n")
             .Text(),
         "angle", Root([&](double p) { return 100 * p + mgl * std::sin(theta0 + p); }, -theta0, 0), 1e-8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        const std::vector<double> got = Statics(c.text, {c.sensor});
        ASSERT_EQ(got.size(), 1u) << Messages();
        EXPECT_NEAR(got[0], c.expected, c.tolerance);
    }
}

// With μ = 0.2 the static friction k_r μ m g cos 20° = 2.40 N is below the weight down the slope, 3.355 N, and a
// rotFrict of 1 N m holds 1.3 N m, below the pendulum's m g l sin θ > 2.7 N m anywhere the contact's law would
// balance it: no deformation within the friction's limit holds either, and the equilibrium is refused, naming the
// element, with no result.
TEST_F(ElementsByHand, DryFrictionBelowTheLoadHoldsNoRestInStatics)
{
    const struct {
        const char* name;
        std::string text;
        const char* sensor;
    } cases[] = {
        {"block",
         SlopeText(SlidingFriction(0.2) +
                   "force F = transFrict(slider, centre, base, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n"),
         "x"},
        {"block within d0",
         SlopeText(SlidingFriction(0.2) +
                   "force F = transFrict(slider, centre, base, ex, Fs, 1000 [N/m], 0 [N s/m], d0 = 1 [mm]);\n"),
         "x"},
        {"pendulum",
         testmodels::Pendulum()
             .Swung(0.3)
             .Extra("sensor angle = hinge.gamma;\n"
                    "sensor ms = 1 [N m];\n"
                    "force RF = rotFrict(arm, pivot, base, axis, ms, 100 [N m/rad], 0 [N m s/rad]);\n")
             .Text(),
         "angle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        EXPECT_TRUE(Statics(c.text, {c.sensor}).empty());
        EXPECT_TRUE(WasLogged(2, 104)) << Messages();
    }
}

// A run after the equilibrium starts from the contact's deformation there: the block and the pendulum stay where
// the equilibrium left them (the rests by hand above) instead of taking the weight up again from an unloaded contact.
TEST_F(ElementsByHand, RunAfterAFrictionHeldEquilibriumStaysAtRest)
{
    const double weight = kGravity * std::sin(20 * std::numbers::pi / 180), theta0 = 0.3;
    const struct {
        const char* name;
        std::string text;
        const char* sensor;
        double rest;
    } cases[] = {
        {"block",
         SlopeText(SlidingFriction(0.5) +
                   "force F = transFrict(slider, centre, base, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n"),
         "x", -weight / 1e4},
        {"pendulum",
         testmodels::Pendulum()
             .Swung(theta0)
             .Extra("sensor angle = hinge.gamma;\n"
                    "sensor ms = 3 [N m];\n"
                    "force RF = rotFrict(arm, pivot, base, axis, ms, 100 [N m/rad], 0 [N m s/rad]);\n")
             .Text(),
         "angle", Root([&](double p) { return 100 * p + kGravity * std::sin(theta0 + p); }, -theta0, 0)},
    };
    for (const auto& c : cases) {
        for (const char* method : {"constRK4(0.5 [s], 0.0001 [s])", "constGear(0.5 [s], 0.0001 [s], 2)"}) {
            SCOPED_TRACE(std::string(c.name) + " " + method);
            Fresh();
            ASSERT_TRUE(StaticsThenRun(c.text + "command run = " + method + ";\n", {c.sensor})) << Messages();
            ASSERT_GT(frames.values.size(), 100u);
            EXPECT_NEAR(frames.values.front()[0], c.rest, 1e-8);
            EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
            for (std::size_t i = 1; i < frames.values.size(); ++i)
                ASSERT_NEAR(frames.values[i][0], frames.values.front()[0], 1e-6) << frames.times[i];
        }
    }
}

// The block of the rests above (k = 1e4 N/m) pushed up the slope after its equilibrium by r t, r = 2 N/s: the stuck
// contact goes on from the deformation of the rest, so the block leaves the rest x_r = -m g sin 20° / k as the
// undamped oscillator driven by a ramp, x = x_r + r / k (t - sin ωt / ω), ω = √(k / m) = 100 rad/s; the push stays
// below the static friction left over (k_r μ m g cos 20° - m g sin 20° = 2.6 N) for the whole 0.5 s.
TEST_F(ElementsByHand, RampAfterAFrictionHeldEquilibriumDeformsTheContactFromItsRest)
{
    const double weight = kGravity * std::sin(20 * std::numbers::pi / 180), k = 1e4, r = 2, w = 100;
    const std::string text =
        SlopeText(SlidingFriction(0.5) + "force F = transFrict(slider, centre, base, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n"
                                         "sensor push = time * 2 [N/s];\n"
                                         "force P = force(slider, centre, ex, push, list());\n") +
        "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    const double rest = -weight / k;
    ASSERT_NO_FATAL_FAILURE(RunFromTheRest(text, rest, 0.5));
    for (std::size_t i = 1; i < frames.values.size(); i += 10) {
        const double t = frames.times[i];
        EXPECT_NEAR(frames.values[i][0], rest + r / k * (t - std::sin(w * t) / w), 1e-9) << t;
    }
}

// The block of the rests above on a slope its friction cannot hold (μ = 0.2 < tan 20°): the equilibrium is refused,
// and a run in the same fixed model afterwards goes on from where the block stood, as a run without the equilibrium
// does. From rest the unloaded contact takes the weight's pull F = m g sin 20° as an undamped oscillator, x = -(F/k)
// (1 - cos ωt), until k|x| reaches the static friction k_r F_s (F_s = μ m g cos 20°) at cos ωt1 = 1 - k_r F_s / F;
// then it slips, and the block slides on from x1, v1 at a = (F - F_s) / m. A refused equilibrium must leave nothing
// of its rest in the friction, or the run would fail at its first step or start from the equilibrium's last iterate.
TEST_F(ElementsByHand, RunAfterARefusedFrictionEquilibriumSlidesDown)
{
    const double s = std::sin(20 * std::numbers::pi / 180), c = std::cos(20 * std::numbers::pi / 180);
    const double k = 1e4, w = 100, pull = kGravity * s, sliding = 0.2 * kGravity * c, sticking = 1.3 * sliding;
    const double t1 = std::acos(1 - sticking / pull) / w, x1 = -sticking / k, v1 = -pull / k * w * std::sin(w * t1);
    const auto expected = [&](double t) {
        if (t <= t1)
            return -pull / k * (1 - std::cos(w * t));
        const double tau = t - t1;
        return x1 + v1 * tau - (pull - sliding) * tau * tau / 2;
    };
    const std::string text = SlopeText(SlidingFriction(0.2) +
                                       "force F = transFrict(slider, centre, base, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n") +
                             "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(StaticsThenRun(text, {"x"}, false)) << Messages();
    EXPECT_TRUE(WasLogged(2, 104)) << Messages();
    ASSERT_GT(frames.values.size(), 1000u);
    EXPECT_NEAR(frames.times.back(), 0.5, 1e-9);
    // The slip begins at the end of the step that passes t1: a step's delay of (k_r - 1) F_s h in speed.
    for (std::size_t i = 0; i < frames.values.size(); i += 50)
        EXPECT_NEAR(frames.values[i][0], expected(frames.times[i]), 1e-4) << frames.times[i];
}

// The block held at its rest by μ = 0.5 on the slope (x_r = -m g sin 20° / k) loses its friction right after the
// equilibrium (F_s falls as e^(-t/τ), τ = 1 µs, within the first step of 10 µs): the run that follows must let the
// contact slip, and the block slides from the rest at a = g sin 20°, x = x_r - a t² / 2 (the friction's impulse,
// F_s τ, and the first step's stage that still holds the block move it by under a micrometre over 0.1 s). The check
// of the equilibrium's rest against the limit must not refuse the run's own stages.
TEST_F(ElementsByHand, ARunAfterAFrictionHeldEquilibriumSlipsWhereItsFrictionFallsAway)
{
    const double pull = kGravity * std::sin(20 * std::numbers::pi / 180), k = 1e4;
    char sliding[128];
    std::snprintf(sliding, sizeof sliding, "sensor Fs = %.17g [N] * exp(-time / 1e-6 [s]);\n",
                  0.5 * kGravity * std::cos(20 * std::numbers::pi / 180));
    const std::string text = SlopeText(std::string(sliding) +
                                       "force F = transFrict(slider, centre, base, ex, Fs, 1e4 [N/m], 0 [N s/m]);\n") +
                             "command run = constRK4(0.1 [s], 1e-5 [s]);\n";
    const double rest = -pull / k;
    ASSERT_NO_FATAL_FAILURE(RunFromTheRest(text, rest, 0.1));
    for (std::size_t i = 1; i < frames.values.size(); i += 100) {
        const double t = frames.times[i];
        EXPECT_NEAR(frames.values[i][0], rest - pull * t * t / 2, 1e-6) << t;
    }
}
