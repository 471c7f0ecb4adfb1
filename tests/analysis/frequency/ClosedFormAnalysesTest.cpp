// The first checks an engineer makes of the linear analyses, on models written in model text whose answers are
// known by hand: two sliders between three springs (the frequencies, the shapes and, with dampers proportional to
// the springs, the damping of each mode), a pendulum on a spherical joint (two equal swings), a body on a spring
// at 45° to gravity (its modes turned in the plane of the spring), a pendulum held aside by a side force after the
// statics has found its rest, the response of one slider to a force against H(ω) = 1/(k − m·ω² + i·c·ω), and the
// modes under force derivatives taken by differences against those differences worked by hand.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <complex>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "base/CalcSettings.h"
#include "base/TextCodec.h"
#include "model/commands/RunServices.h"
#include "model/variables/dmsSensor.h"
#include "project/ActiveProjectFile.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/RunDriver.h"
#include "solver/frequency/FrequencyModel.h"
#include "tests/analysis/commands/ProjectCommandFixture.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr double kG = 9.80665;
constexpr double kTwoPi = 2 * std::numbers::pi;

std::string Num(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A body "name" with its centre at (x, y, z) metres, mass m kg and central inertia i kg m² about each axis; the
// point at its centre is "c<name>".
std::string Body(const std::string& name, double x, double y, double z, double m, double i)
{
    return "body " + name + " = body();\npoint c" + name + " = point(" + Num(x) + " [m], " + Num(y) + " [m], " +
           Num(z) + " [m]);\nnode n" + name + " = node(c" + name + ", 0 [rad], 0 [rad], 0 [rad]);\ntensor t" + name +
           " = mainTensor(" + Num(i) + " [kg m2], " + Num(i) + " [kg m2], " + Num(i) + " [kg m2]);\nMIP m" + name +
           " = massNode(n" + name + ", " + Num(m) + " [kg], t" + name + ");\nbody " + name + " < (c" + name + ", n" +
           name + ", m" + name + ");\n";
}

const std::string kGround = "set units = SI;\n"
                            "body base = body();\n"
                            "point O = point(0 [m], 0 [m], 0 [m]);\n"
                            "vector ex = vector(1, 0, 0);\n"
                            "vector ey = vector(0, 1, 0);\n"
                            "vector ez = vector(0, 0, 1);\n"
                            "body base < (O, ex, ey, ez);\n";
const std::string kGravity = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";

// Two sliders along z, m1 = 1 kg at 1 m and m2 = 2 kg at 2 m, between the ground at 0 and a wall at 3 m on springs
// of 1000, 500 and 2000 N/m, with dampers of `beta` times each spring beside it.
std::string TwoSliders(double beta)
{
    std::string text = kGround + "point W = point(0 [m], 0 [m], 3 [m]);\nbody base < (W);\n" +
                       Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                       "joint j1 = translational(base, b1, cb1, ez);\n"
                       "joint j2 = translational(base, b2, cb2, ez);\n"
                       "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
                       "force k2 = spring(b1, cb1, b2, cb2, 500 [N/m], s0 = 1 [m]);\n"
                       "force k3 = spring(b2, cb2, base, W, 2000 [N/m], s0 = 1 [m]);\n";
    if (beta > 0)
        text += "force d1 = damperTrans(base, O, ez, b1, cb1, " + Num(1000 * beta) +
                " [N s/m]);\n"
                "force d2 = damperTrans(b1, cb1, ez, b2, cb2, " +
                Num(500 * beta) +
                " [N s/m]);\n"
                "force d3 = damperTrans(b2, cb2, ez, base, W, " +
                Num(2000 * beta) + " [N s/m]);\n";
    return text;
}

// A mode as the command reports it: its undamped natural frequency (Hz) and damping ratio, and, where given, the
// direction in which it moves the centre of the body "shaped" (global axes, any length).
struct Mode {
    double fn;
    double zeta;
    std::vector<double> direction = {};
};

struct Case {
    std::string name;
    std::string text;
    bool damped;
    std::vector<Mode> modes;  // ascending
};

class ClosedFormAnalyses : public ProjectCommandTest {
protected:
    // Reads the model with the normal-modes command "modes" and fixes it.
    dmsComNormalModesUser* ReadModes(const std::string& model, bool damped)
    {
        const std::string text = model + "set ground = base;\ncommand modes = normalModes(" +
                                 (damped ? "freqDamping = yesDamping:" : "") + ");\n";
        EXPECT_EQ(Read(text), 0) << Last() << "\n" << text;
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
        EXPECT_NE(modes, nullptr);
        EXPECT_TRUE(store->FixModel()) << Last();
        return modes;
    }
    // The index of the atom that carries the body `name`, in the frequency model the driver builds for the model as
    // it stands (the analyses release theirs).
    std::size_t AtomOf(const std::string& name) const
    {
        const auto* part = dynamic_cast<const Part*>(store->FindByName(name));
        RunDriver& driver = *store->runDriver;
        std::size_t found = static_cast<std::size_t>(-1);
        if (driver.RebuildFrequencyModel())
            for (std::size_t i = 0; i < driver.atoms.size(); ++i)
                for (const Part* p : driver.atoms[i]->parts)
                    if (p == part)
                        found = i;
        driver.ReleaseFrequencyModel();
        return found;
    }
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    // K = [1500 −500; −500 2500], M = diag(1, 2): det(K − λM) = 2·(λ² − 2750·λ + 1750000), λ = 1000 and 1750, with
    // the shapes (1500 − λ)·z1 = 500·z2: z2 = z1 and z2 = −z1/2. With C = β·K (β = 2e-3) the modes keep their shapes
    // and ζ = β·ω/2.
    const double w1 = std::sqrt(1000.0), w2 = std::sqrt(1750.0), beta = 2e-3;
    for (const bool damped : {false, true})
        cases.push_back(
            {damped ? "two sliders between three springs, asked for damping" : "two sliders between three springs",
             TwoSliders(0),
             damped,
             {{w1 / kTwoPi, 0, {1, 1}}, {w2 / kTwoPi, 0, {1, -0.5}}}});
    cases.push_back({"two sliders with dampers proportional to their springs",
                     TwoSliders(beta),
                     true,
                     {{w1 / kTwoPi, beta * w1 / 2, {1, 1}}, {w2 / kTwoPi, beta * w2 / 2, {1, -0.5}}}});
    // One 1 kg slider on 100 N/m just short of its critical damping, c = 19.9999 N·s/m: ζ = c/(2·√(k·m)) = 0.999995,
    // an oscillation of 10·√(1 − ζ²) rad/s, some 5 mHz.
    cases.push_back({"slider just below its critical damping",
                     kGround + Body("b1", 0, 0, 1, 1, 1e-2) +
                         "joint j1 = translational(base, b1, cb1, ez);\n"
                         "force k1 = spring(base, O, b1, cb1, 100 [N/m], s0 = 1 [m]);\n"
                         "force d1 = damperTrans(base, O, ez, b1, cb1, 19.9999 [N s/m]);\n",
                     true,
                     {{10 / kTwoPi, 0.999995}}});
    // The second slider of two, the first driven by a prescribed motion: it swings alone on the spring of 2000 N/m
    // between them, damped by 10 N·s/m across them: √(k/m) = √1000, ζ = c/(2·√(k·m)).
    cases.push_back({"slider beside a driven one",
                     kGround + Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                         "joint j1 = translational(base, b1, cb1, ez);\n"
                         "joint j2 = translational(base, b2, cb2, ez);\n"
                         "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
                         "force k2 = spring(b1, cb1, b2, cb2, 2000 [N/m], s0 = 1 [m]);\n"
                         "force d2 = damperTrans(b1, cb1, ez, b2, cb2, 10 [N s/m]);\n"
                         "function move(t[s]) = 0.01 [m] * sin(3 [rad/s] * #t);\n"
                         "motion push = ideal2(move, j1.s, time);\n",
                     true,
                     {{std::sqrt(1000.0) / kTwoPi, 10 / (2 * std::sqrt(4000.0))}}});
    // The same two sliders, the first driven at a given speed or a given acceleration (its velocity or its
    // acceleration prescribed, its position left to follow): a harmonic motion about the state holds its coordinate
    // still as well, and the second swings alone on k2, √(2000/2) rad/s, damped by 10 N·s/m across the two.
    const std::string sliders = kGround + Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                                "joint j1 = translational(base, b1, cb1, ez);\n"
                                "joint j2 = translational(base, b2, cb2, ez);\n"
                                "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
                                "force k2 = spring(b1, cb1, b2, cb2, 2000 [N/m], s0 = 1 [m]);\n"
                                "sensor v = transVelocity(base, ez, b1, cb1);\n"
                                "sensor a = transAcceleration(base, ez, b1, cb1);\n";
    const struct {
        const char* name;
        std::string motion;
    } drives[] = {
        {"speed", "function f(t[s]) = 0.1 [m/s];\nmotion drive = ideal2(f, v, time);\n"},
        {"acceleration", "function f(t[s]) = 0.5 [m/s2];\nmotion drive = ideal2(f, a, time);\n"},
    };
    for (const auto& drive : drives)
        for (const bool damped : {false, true})
            cases.push_back(
                {std::string("slider beside one driven at a given ") + drive.name + (damped ? ", damped" : ""),
                 sliders + drive.motion + (damped ? "force d2 = damperTrans(b1, cb1, ez, b2, cb2, 10 [N s/m]);\n" : ""),
                 damped,
                 {{std::sqrt(1000.0) / kTwoPi, damped ? 10 / (2 * std::sqrt(4000.0)) : 0}}});
    // A 1 kg slider (0.01 kg·m²) on a rail along x of a table (10 kg, 2 kg·m² about z) that turns about z at Ω = 2
    // rad/s, its rate prescribed, held 0.5 m from the axis by a spring of 100 N/m whose preload m·Ω²·r keeps it there
    // (the condition change "change" sets the rates first): along the rail it swings at √(k/m − Ω²).
    cases.push_back({"slider on a table turning at a given rate",
                     kGround +
                         "body table = body();\nnode nt = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                         "tensor tt = mainTensor(1 [kg m2], 1 [kg m2], 2 [kg m2]);\n"
                         "MIP mt = massNode(nt, 10 [kg], tt);\npoint A = point(0 [m], 0 [m], 0 [m]);\n"
                         "body table < (A, nt, mt);\n"
                         "joint spin = rotational(base, table, O, ez);\n"
                         "sensor w = rotVelocity(base, ez, table);\nfunction turn(t[s]) = 2 [rad/s];\n"
                         "motion drive = ideal2(turn, w, time);\n" +
                         Body("slider", 0.5, 0, 0, 1, 1e-2) +
                         "joint rail = translational(table, slider, cslider, ex);\n"
                         "force k = springTrans(table, A, ex, slider, cslider, 100 [N/m], F01 = 2 [N]);\n"
                         "condition table0 = rotVelocity(base, ez, table, 0 [rad/s], velComponents = oneComponent:, "
                         "work = off:);\n"
                         "condition rest = transVelocity(table, ex, slider, cslider, 0 [m/s], velComponents = "
                         "oneComponent:, work = off:);\n"
                         "scalar speed = 2 [rad/s];\nscalar still = 0 [m/s];\n"
                         "command change = condChange(list(condValue(table0, speed), condValue(rest, still)));\n",
                     false,
                     {{std::sqrt(96.0) / kTwoPi, 0}}});
    // A 1 kg bob (1e-3 kg·m²) 1 m below a spherical joint: J_O = 1.001 kg·m², two equal swings √(m·g·L/J_O); its
    // spin about the vertical stands on nothing and is no mode.
    const std::string spherical =
        kGround + Body("bob", 0, 0, -1, 1, 1e-3) + "joint ball = spherical(base, bob, O);\n" + kGravity;
    const double swing = std::sqrt(kG / 1.001) / kTwoPi;
    for (const bool damped : {false, true})
        cases.push_back({damped ? "spherical pendulum, asked for damping" : "spherical pendulum",
                         spherical,
                         damped,
                         {{swing, 0}, {swing, 0}}});
    // A free 4 kg body on three springs of 100 N/m along x, y and z from the ground, all at its centre, with equal
    // dampers of 4 N·s/m along x and y: two equal damped modes, ζ = c/(2·√(k·m)) = 0.1, and one undamped, all at
    // √(100/4) rad/s; its turns are free.
    const double f5 = 5 / kTwoPi;
    cases.push_back({"body on three springs with two equal dampers",
                     kGround +
                         "point ax = point(1 [m], 0 [m], 0 [m]);\npoint ay = point(0 [m], 1 [m], 0 [m]);\n"
                         "point az = point(0 [m], 0 [m], 1 [m]);\nbody base < (ax, ay, az);\n" +
                         Body("shaped", 0, 0, 0, 4, 1e-2) +
                         "force kx = spring(base, ax, shaped, cshaped, 100 [N/m], s0 = 1 [m]);\n"
                         "force ky = spring(base, ay, shaped, cshaped, 100 [N/m], s0 = 1 [m]);\n"
                         "force kz = spring(base, az, shaped, cshaped, 100 [N/m], s0 = 1 [m]);\n"
                         "force dx = damperTrans(base, ax, ex, shaped, cshaped, 4 [N s/m]);\n"
                         "force dy = damperTrans(base, ay, ey, shaped, cshaped, 4 [N s/m]);\n",
                     true,
                     {{f5, 0, {0, 0, 1}}, {f5, 0.1}, {f5, 0.1}}});
    // A free 2 kg body hanging at rest at the origin from a spring of 200 N/m (1 m long, stretched by its weight
    // T = m·g), with a slack spring of k = 300 N/m (1 m, no tension) from an anchor at 45° below it in the x-z plane,
    // both at its centre: across y it swings on T/L alone, √(g/L); in x-z the stiffness is [a b; b d] = [T/L + k/2,
    // k/2; k/2, 200 + k/2], λ = (a + d)/2 ∓ √(((a − d)/2)² + b²) over m, each mode along (b, λ − a) in x and z. Its
    // turns are free.
    {
        const double m = 2, T = m * kG, k = 300, a = T + k / 2, d = 200 + k / 2, b = k / 2;
        const double mean = (a + d) / 2, half = std::sqrt((a - d) * (a - d) / 4 + b * b);
        const std::string slanted =
            kGround + "point top = point(0 [m], 0 [m], 1 [m]);\npoint low = point(" + Num(-std::sqrt(0.5)) +
            " [m], 0 [m], " + Num(-std::sqrt(0.5)) + " [m]);\nbody base < (top, low);\n" +
            Body("shaped", 0, 0, 0, m, 1e-2) +
            "force up = spring(base, top, shaped, cshaped, 200 [N/m], s0 = " + Num(1 - T / 200) +
            " [m]);\n"
            "force slant = spring(base, low, shaped, cshaped, 300 [N/m], s0 = 1 [m]);\n" +
            kGravity;
        for (const bool damped : {false, true})
            cases.push_back(
                {damped ? "body on a spring at 45 degrees, asked for damping" : "body on a spring at 45 degrees",
                 slanted,
                 damped,
                 {{std::sqrt(kG) / kTwoPi, 0, {0, 1, 0}},
                  {std::sqrt((mean - half) / m) / kTwoPi, 0, {b, 0, mean - half - a}},
                  {std::sqrt((mean + half) / m) / kTwoPi, 0, {b, 0, mean + half - a}}}});
    }
    // The pendulum (1 kg at L = 1 m, J_O = 1.001 kg·m²) hinged on a cart that a prescribed motion drives along x at
    // a = 4 m/s² (x = a·t²/2, at rest at t = 0), built at its rest relative to the cart, leaning back by φ0 =
    // atan(a/g): it swings on m·L·(g·cos φ0 + a·sin φ0) = m·L·√(g² + a²).
    {
        const double acc = 4, phi = std::atan(acc / kG);
        for (const bool damped : {false, true})
            cases.push_back(
                {damped ? "pendulum on an accelerated cart, asked for damping" : "pendulum on an accelerated cart",
                 kGround + Body("cart", 0, 0, 0, 2, 1e-2) + Body("arm", -std::sin(phi), 0, -std::cos(phi), 1, 1e-3) +
                     "joint rail = translational(base, cart, O, ex);\n"
                     "joint hinge = rotational(cart, arm, ccart, ey);\n"
                     "function move(t[s]) = 2 [m/s2] * #t * #t;\n"
                     "motion push = ideal2(move, rail.s, time);\n" +
                     kGravity,
                 damped,
                 {{std::sqrt(std::hypot(kG, acc) / 1.001) / kTwoPi, 0}}});
    }
    return cases;
}

// The modes of the cases: frequencies, damping ratios and, where a case gives them, the directions of the shapes
// (of the two sliders' travel along z, or of the centre of the body "shaped"), to a complex factor.
TEST_F(ClosedFormAnalyses, NormalModesOfSmallModels)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        SetUp();
        dmsComNormalModesUser* modes = ReadModes(c.text, c.damped);
        // A case that sets its rates first has them set by its condition change "change".
        if (auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"))) {
            ASSERT_TRUE(change->Verify()) << Last();
            ASSERT_TRUE(change->Execute()) << Last();
        }
        ASSERT_TRUE(modes && modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Last();
        const std::size_t count = modes->undampedFrequencies.size();
        ASSERT_EQ(modes->relativeDamping.size(), count);
        ASSERT_EQ(modes->dampedFrequencies.size(), count);
        EXPECT_EQ(count, c.modes.size()) << (count ? modes->undampedFrequencies[0] : 0.0);
        ASSERT_GT(count, 0u);
        ASSERT_EQ(modes->realShapes.size() % count, 0u);
        const std::size_t atoms = modes->realShapes.size() / count;
        // The modes in ascending frequency, equal ones by their damping.
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const double fa = modes->undampedFrequencies[a], fb = modes->undampedFrequencies[b];
            return std::abs(fa - fb) > 1e-9 * fb ? fa < fb : modes->relativeDamping[a] < modes->relativeDamping[b];
        });
        for (std::size_t j = 0; j < count && j < c.modes.size(); ++j) {
            const std::size_t i = order[j];
            const Mode& want = c.modes[j];
            EXPECT_NEAR(modes->undampedFrequencies[i], want.fn, 1e-7 * want.fn) << j;
            EXPECT_NEAR(modes->relativeDamping[i], want.zeta, 1e-9) << j;
            EXPECT_NEAR(modes->dampedFrequencies[i], want.fn * std::sqrt(1 - want.zeta * want.zeta), 1e-7 * want.fn)
                << j;
            if (want.direction.empty())
                continue;
            // The shape's components that the direction names: the sliders' z, or the body's x, y and z.
            std::vector<std::complex<double>> shape;
            auto take = [&](std::size_t atom, int axis) {
                const ModeShapeRecord& re = modes->realShapes[i * atoms + atom];
                const ModeShapeRecord& im = modes->imaginaryShapes[i * atoms + atom];
                shape.emplace_back(re.translation[axis], im.translation[axis]);
            };
            if (want.direction.size() == 2) {
                const std::size_t b1 = AtomOf("b1"), b2 = AtomOf("b2");
                ASSERT_TRUE(b1 < atoms && b2 < atoms) << j;
                take(b1, 2);
                take(b2, 2);
            } else {
                const std::size_t body = AtomOf("shaped");
                ASSERT_LT(body, atoms) << j;
                for (int axis = 0; axis < 3; ++axis)
                    take(body, axis);
            }
            double dot2 = 0, shapeNorm = 0, wantNorm = 0;
            std::complex<double> dot = 0;
            for (std::size_t k = 0; k < shape.size(); ++k) {
                dot += want.direction[k] * shape[k];
                shapeNorm += std::norm(shape[k]);
                wantNorm += want.direction[k] * want.direction[k];
            }
            dot2 = std::norm(dot);
            ASSERT_GT(shapeNorm, 0) << j;
            // |⟨d, s⟩|² = |d|²·|s|² exactly when the shape is the direction times a complex factor.
            EXPECT_NEAR(dot2 / (shapeNorm * wantNorm), 1, 1e-9) << j;
        }
        TearDown();
    }
}

// The pendulum (1 kg at L = 1 m, J_O = 1.001 kg·m²) built hanging straight down under a side force of F = 5 N at its
// centre, rested by the statics before its modes are asked for. A force of the ground's direction holds it at
// tan θ = F/(m·g), where V'' = m·g·L·cos θ + F·L·sin θ = m·g·L·cos θ·(1 + tan² θ); a force that turns with the
// link keeps its moment F·L and holds it at sin θ = F/(m·g), where V'' = m·g·L·cos θ.
TEST_F(ClosedFormAnalyses, APendulumSwingsAboutTheRestTheStaticsFindsUnderASideForce)
{
    const double F = 5;
    const struct {
        const char* fixing;
        double angle, stiffness;
    } cases[] = {
        {", fixing = unlock:", std::atan(F / kG), kG * std::cos(std::atan(F / kG)) * (1 + F * F / (kG * kG))},
        {"", std::asin(F / kG), kG * std::cos(std::asin(F / kG))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixing);
        SetUp();
        dmsComNormalModesUser* modes = ReadModes(kGround + Body("arm", 0, 0, -1, 1, 1e-3) +
                                                     "joint hinge = rotational(base, arm, O, ey);\n"
                                                     "scalar F = 5 [N];\n"
                                                     "force side = force(arm, carm, ex, F, list()" +
                                                     c.fixing + ");\nsensor angle = hinge.gamma;\n" + kGravity,
                                                 false);
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        auto* angle = dynamic_cast<dmsSensor*>(store->FindByName("angle"));
        ASSERT_TRUE(modes && statics && angle && modes->Verify()) << Last();
        QuietServices services;
        SetRunServices(&services);
        const bool rested = statics->Execute();
        SetRunServices(nullptr);
        ASSERT_TRUE(rested) << Last();
        double at = 0;
        ASSERT_TRUE(angle->CurrentValue(at));
        // The hinge turns about ey, which takes the bob towards −x for a positive angle.
        EXPECT_NEAR(-at, c.angle, 1e-8);
        ASSERT_TRUE(modes->Execute()) << Last();
        ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
        const double f = std::sqrt(c.stiffness / 1.001) / kTwoPi;
        EXPECT_NEAR(modes->undampedFrequencies[0], f, 1e-7 * f);
        TearDown();
    }
}

// The response of a 0.5 kg slider on 2000 N/m pushed along its slide by F = 2 N, |x| = F·|H(ω)|, H = 1/(k − m·ω² +
// i·c·ω), undamped and with c = 5 N·s/m, below, at and above its natural frequency √(k/m) (at it, undamped, there is
// no steady response: only the damped case goes there); of a free 2 kg body pushed by 4 N, F/(m·ω²); and of the
// second of two sliders pushed by 4 N while the first is driven by a prescribed motion (of its position or of its
// velocity), F/|k2 − m2·ω² + i·c·ω| on k2 = 2000 N/m, m2 = 2 kg and c = 10 N·s/m across the two.
TEST_F(ClosedFormAnalyses, ResponsesToAForceAreTheMagnitudeOfTheReceptance)
{
    const double wn = std::sqrt(4000.0);
    const std::string slider = kGround + Body("b", 0, 0, 1, 0.5, 1e-2) +
                               "joint j = translational(base, b, cb, ez);\n"
                               "force k = spring(base, O, b, cb, 2000 [N/m], s0 = 1 [m]);\n"
                               "scalar F = 2 [N];\nforce push = force(b, cb, ez, F, list(), fixing = unlock:);\n"
                               "sensor x = bodyDisplacement(base, O, ez, b, cb);\n";
    const std::string freeBody = kGround + Body("b", 0, 0, 0, 2, 1e-2) +
                                 "scalar F = 4 [N];\nforce push = force(b, cb, ex, F, list(), fixing = unlock:);\n"
                                 "sensor x = bodyDisplacement(base, O, ex, b, cb);\n";
    const std::string driven = kGround + Body("b1", 0, 0, 1, 1, 1e-2) + Body("b2", 0, 0, 2, 2, 1e-2) +
                               "joint j1 = translational(base, b1, cb1, ez);\n"
                               "joint j2 = translational(base, b2, cb2, ez);\n"
                               "force k1 = spring(base, O, b1, cb1, 1000 [N/m], s0 = 1 [m]);\n"
                               "force k2 = spring(b1, cb1, b2, cb2, 2000 [N/m], s0 = 1 [m]);\n"
                               "function move(t[s]) = 0.01 [m] * sin(3 [rad/s] * #t);\n"
                               "motion push = ideal2(move, j1.s, time);\nscalar F = 4 [N];\n"
                               "force f2 = force(b2, cb2, ez, F, list(), fixing = unlock:);\n"
                               "sensor x = bodyDisplacement(base, O, ez, b2, cb2);\n";
    // The first slider driven at 0.1 m/s instead (its velocity prescribed): the second responds as before.
    std::string drivenAtSpeed = driven;
    const std::string byPosition = "function move(t[s]) = 0.01 [m] * sin(3 [rad/s] * #t);\n"
                                   "motion push = ideal2(move, j1.s, time);\n";
    drivenAtSpeed.replace(drivenAtSpeed.find(byPosition), byPosition.size(),
                          "sensor v1 = transVelocity(base, ez, b1, cb1);\nfunction move(t[s]) = 0.1 [m/s];\n"
                          "motion push = ideal2(move, v1, time);\n");
    const struct {
        const char* name;
        std::string text;
        bool damped;
        std::vector<double> hz;
        double F, k, m, c;
    } cases[] = {
        {"slider", slider, false, {1, 0.99 * wn / kTwoPi, 1.01 * wn / kTwoPi, 40}, 2, 2000, 0.5, 0},
        {"damped slider",
         slider + "force d = damperTrans(base, O, ez, b, cb, 5 [N s/m]);\n",
         true,
         {1, wn / kTwoPi, 40},
         2,
         2000,
         0.5,
         5},
        {"free body", freeBody, false, {0.5, 2, 8}, 4, 0, 2, 0},
        {"free body asked for damping", freeBody, true, {0.5, 2, 8}, 4, 0, 2, 0},
        {"slider beside one driven at a given speed", drivenAtSpeed, false, {1, 2, 10}, 4, 2000, 2, 0},
        {"slider beside a driven one",
         driven + "force d2 = damperTrans(b1, cb1, ez, b2, cb2, 10 [N s/m]);\n",
         true,
         {1, 2, std::sqrt(1000.0) / kTwoPi, 10},
         4,
         2000,
         2,
         10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::string list;
        for (const double f : c.hz)
            list += (list.empty() ? "" : ", ") + Num(f) + " [Hz]";
        ASSERT_EQ(Read(c.text + "set ground = base;\ncommand vib = vibrationResponse(list(x), list(" + list + ")" +
                       (c.damped ? ", freqDamping = yesDamping:" : "") + ");\n"),
                  0)
            << Last();
        auto* vib = dynamic_cast<dmsComVibration*>(store->FindByName("vib"));
        ASSERT_TRUE(vib && vib->Verify()) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        ASSERT_TRUE(vib->Execute()) << Last();
        ASSERT_EQ(vib->response.size(), c.hz.size());
        for (std::size_t i = 0; i < c.hz.size(); ++i) {
            const double w = kTwoPi * vib->frequencies[i];
            EXPECT_NEAR(vib->frequencies[i], c.hz[i], 1e-12 * c.hz[i]);
            const double X = c.F / std::abs(std::complex<double>(c.k - c.m * w * w, c.c * w));
            ASSERT_EQ(vib->response[i].size(), 1u);
            EXPECT_NEAR(vib->response[i][0], X, 1e-7 * X) << vib->frequencies[i];
        }
        TearDown();
    }
}

// A spring from an anchor to the centre of a body at the origin: the force on the body, −k·(L − L0)·u/L with u
// from the anchor to the body displaced by d.
struct AnchoredSpring {
    Eigen::Vector3d anchor;
    double k, L0;
    Eigen::Vector3d Force(const Eigen::Vector3d& d) const
    {
        const Eigen::Vector3d u = d - anchor;
        const double L = u.norm();
        return -k * (L - L0) / L * u;
    }
};

// The stiffness of the springs on the body's centre as one-sided differences with the position step of 1e-5 m
// take it: column a is −(F(h·e_a) − F(0))/h.
Eigen::Matrix3d OneSidedStiffness(const std::vector<AnchoredSpring>& springs)
{
    const double h = 1e-5;
    Eigen::Matrix3d K = Eigen::Matrix3d::Zero();
    for (const AnchoredSpring& s : springs)
        for (int a = 0; a < 3; ++a)
            K.col(a) -= (s.Force(h * Eigen::Vector3d::Unit(a)) - s.Force(Eigen::Vector3d::Zero())) / h;
    return K;
}

// The modes of a body of mass m on the stiffness K and damping C (its translations): undamped, those of K's
// symmetric part; damped, the eigenvalues of the state matrix, ωn = |λ| and ζ = −Re λ/|λ|. Ascending.
std::vector<Mode> ModesOf(const Eigen::Matrix3d& K, const Eigen::Matrix3d& C, double m, bool damped)
{
    std::vector<Mode> modes;
    if (!damped) {
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(0.5 * (K + K.transpose()) / m);
        for (int i = 0; i < 3; ++i)
            modes.push_back({std::sqrt(solver.eigenvalues()[i]) / kTwoPi, 0});
    } else {
        Eigen::Matrix<double, 6, 6> A = Eigen::Matrix<double, 6, 6>::Zero();
        A.topRightCorner<3, 3>().setIdentity();
        A.bottomLeftCorner<3, 3>() = -K / m;
        A.bottomRightCorner<3, 3>() = -C / m;
        const Eigen::EigenSolver<Eigen::Matrix<double, 6, 6>> solver(A);
        for (int i = 0; i < 6; ++i) {
            const std::complex<double> l = solver.eigenvalues()[i];
            if (l.imag() > 0)
                modes.push_back({std::abs(l) / kTwoPi, -l.real() / std::abs(l)});
        }
    }
    std::sort(modes.begin(), modes.end(), [](const Mode& a, const Mode& b) { return a.fn < b.fn; });
    return modes;
}

// The cases again with the setting that takes every force derivative by differences. Those are one-sided with a
// step of 1e-5 m: a spring whose length and direction both change as its end moves across it comes out stiffer or
// softer by some k·h/L, which puts the body on the slanted spring some 1.4e-5 above its closed form and splits the
// three equal frequencies of the body on three springs by 5e-6 (and gives the mode the dampers do not touch a
// ratio of 1e-10). The analyses give what those differences give, worked by hand here, and no more: the undamped
// one the modes of the difference stiffness's symmetric part (read by one triangle, it was 2.3e-6 off them), the
// damped one those of the stiffness as it is. Along the sliders' line the differences are exact: the chain keeps
// its closed form.
TEST_F(ClosedFormAnalyses, NumericalForceDerivativesGiveTheirOneSidedDifferences)
{
    const double s = std::sqrt(0.5), T = 2 * kG;
    const Eigen::Matrix3d slanted = OneSidedStiffness({{{0, 0, 1}, 200, 1 - T / 200}, {{-s, 0, -s}, 300, 1}});
    const Eigen::Matrix3d three = OneSidedStiffness({{{1, 0, 0}, 100, 1}, {{0, 1, 0}, 100, 1}, {{0, 0, 1}, 100, 1}});
    const Eigen::Matrix3d none = Eigen::Matrix3d::Zero(), dampers = Eigen::Vector3d(4, 4, 0).asDiagonal();
    const std::vector<Case> all = Cases();
    const struct {
        const char* name;
        std::vector<Mode> modes;  // empty: the case's closed form
    } cases[] = {
        {"two sliders between three springs", {}},
        {"two sliders between three springs, asked for damping", {}},
        {"two sliders with dampers proportional to their springs", {}},
        {"body on a spring at 45 degrees", ModesOf(slanted, none, 2, false)},
        {"body on a spring at 45 degrees, asked for damping", ModesOf(slanted, none, 2, true)},
        {"body on three springs with two equal dampers", ModesOf(three, dampers, 4, true)},
    };
    // The setting is the process's: it is put back whatever a case's outcome.
    struct Differences {
        Differences() { calcSettings().flagNumCalcForceJac_ALL = true; }
        ~Differences() { calcSettings().flagNumCalcForceJac_ALL = false; }
    } differences;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = std::find_if(all.begin(), all.end(), [&](const Case& k) { return k.name == c.name; });
        ASSERT_NE(found, all.end());
        const std::vector<Mode>& want = c.modes.empty() ? found->modes : c.modes;
        SetUp();
        dmsComNormalModesUser* modes = ReadModes(found->text, found->damped);
        ASSERT_TRUE(modes && modes->Verify());
        ASSERT_TRUE(modes->Execute()) << Last();
        const std::size_t count = modes->undampedFrequencies.size();
        ASSERT_EQ(count, want.size());
        std::vector<std::size_t> order(count);
        for (std::size_t i = 0; i < count; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return modes->undampedFrequencies[a] < modes->undampedFrequencies[b];
        });
        for (std::size_t j = 0; j < count; ++j) {
            const std::size_t i = order[j];
            EXPECT_NEAR(modes->undampedFrequencies[i], want[j].fn, 1e-9 * want[j].fn) << j;
            EXPECT_NEAR(modes->relativeDamping[i], want[j].zeta, 1e-12) << j;
        }
        TearDown();
    }
}

}  // namespace
