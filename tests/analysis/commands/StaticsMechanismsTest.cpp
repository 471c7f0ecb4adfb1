// The static equilibrium command on mechanisms a user builds first, read from model text, against rests
// worked out by hand: a preloaded spring, a chain of links under a tip force, a four-bar on a torsion spring
// (a redundant loop), a joint held by a motion, a rope that hangs slack, bodies resting on a contact, a body on
// four directed springs free in its other directions, light mechanisms whose loads are all below a newton, a
// mechanism without a rest, the normal modes and the dynamic run that start from the rest, a pendulum whose
// positions are not projected, a light body pulled hard towards its rest, a slider whose only equilibrium is
// unstable, shafts coupled by geared joints, a body pushed aside on every kind of joint that lets it swing, and balls
// that jets blow on.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands/dmsComDynamics.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "base/CalcSettings.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/Part.h"
#include "tests/contact/elements/KernelContactRun.h"
#include "tests/support/BushingFiles.h"
#include "tests/support/HungBodyText.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

using kernel_contact_run::Number;

// Two shafts of 1 kg, s1 at O and s2 at P = (1, 0, 0) m of the base, the first on a hinge about ez under a torsion
// spring of 10 N m/rad, its angle the sensor g1; the base with O, P and ez comes before it.
const std::string kTwoShafts =
    "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
    "body s1 = body();\npoint Q1 = point(0 [m], 0 [m], 0 [m]);\nnode n1 = node(Q1, 0 [rad], 0 [rad], 0 [rad]);\n"
    "MIP m1 = massNode(n1, 1 [kg], t1);\nbody s1 < (Q1, n1, m1);\n"
    "body s2 = body();\npoint Q2 = point(1 [m], 0 [m], 0 [m]);\nnode n2 = node(Q2, 0 [rad], 0 [rad], 0 [rad]);\n"
    "MIP m2 = massNode(n2, 1 [kg], t1);\nbody s2 < (Q2, n2, m2);\n"
    "joint j1 = rotational(base, s1, O, ez);\n"
    "force tw = springRotary(base, O, ez, s1, O, 10 [N m/rad]);\nsensor g1 = j1.gamma;\n";

// A body's point given in the design pose, and where the body's motion since then has carried it.
struct Probe {
    const char* body;
    Vector3 point;
};

class StaticsMechanisms : public KernelContactRun {
protected:
    void SetUp() override
    {
        KernelContactRun::SetUp();
        currentModelTime = 0;
        frames = SensorFrames{};
        SetRunServices(&frames);
        truncateMessages(0);
    }

    // Reads and fixes the model with a fresh store; the sensors named are read at every frame.
    bool Load(const std::string& text, const std::vector<const char*>& sensors = {})
    {
        TearDown();
        SetUp();
        if (Read(text) != 0 || !store->FixModel())
            return false;
        for (const char* name : sensors) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            frames.readings.sensors.push_back(sensor);
        }
        return true;
    }

    // Executes the equilibrium command of the model loaded; out: where the probes' points are then (NaN when
    // the command failed).
    bool Statics(const std::vector<Probe>& probes, std::vector<Vector3>& out)
    {
        std::vector<CoordinateFrame> design;
        for (const Probe& p : probes)
            design.push_back(PartOf(p.body)->globalFrame());
        auto* command = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        const bool solved = command && command->Execute();
        out.clear();
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const CoordinateFrame motion =
                CoordinateFrame::Compose(PartOf(probes[i].body)->globalFrame(), CoordinateFrame::Inverse(design[i]));
            out.push_back(motion.toGlobal(probes[i].point));
        }
        return solved;
    }

    // The equilibrium of the model loaded fails for its body (by default "slider") with the reason given and the
    // command's own failure, records no frame and leaves the body where it stood; the model is released.
    void ExpectSliderHasNoRest(const std::string& reason, const char* body = "slider")
    {
        std::vector<Vector3> at;
        EXPECT_FALSE(Statics({{body, {0, 0, 0}}}, at))
            << "rest at " << at[0].x << ", " << at[0].y << ", " << at[0].z << " m";
        EXPECT_TRUE(WasLogged(reason)) << Last();
        EXPECT_TRUE(WasLogged("E: Не удалось обеспечить равновесное состояние механизма"));
        EXPECT_EQ(frames.frames, 0);
        EXPECT_NEAR(length(at[0]), 0, 1e-12);
        store->ReleaseModel();
    }

    // The value the sensor had in the frame recorded by the equilibrium command.
    double Recorded(std::size_t sensor) const
    {
        return frames.readings.values.empty() ? NAN : frames.readings.values.front().at(sensor);
    }

    const Part* PartOf(const char* name) const { return dynamic_cast<const Part*>(store->FindByName(name)); }

    // Executes the dynamic command named from the pose the model is in, recording the body's frames in run.
    void Run(const char* command, const char* body, BodyFrames& run)
    {
        run.body = PartOf(body);
        SetRunServices(&run);
        auto* dynamics = Dynamics(command);
        ASSERT_NE(dynamics, nullptr);
        ASSERT_TRUE(dynamics->Execute()) << Last();
    }

    static bool WasLogged(const std::string& text)
    {
        for (const std::string& line : Logged())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    SensorFrames frames;
};

// A 1 kg slider on a translational joint along z under a spring of 1000 N/m from the ground point 1 m above,
// with the spring's force in the design pose given (F0, pulling the slider up): the spring carries the weight
// where F0 + k (−z) = m g, below the design pose for a preload short of the weight, above it for a larger one.
TEST_F(StaticsMechanisms, APreloadedSpringCarriesTheWeightBeyondItsPreload)
{
    for (const double preload : {0.0, 5.0, 20.0}) {
        SCOPED_TRACE(preload);
        const std::string text =
            "body base = body();\nbody slider = body();\n"
            "point anchor = point(0 [m], 0 [m], 1 [m]);\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\nbody base < (anchor, ez);\n"
            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
            "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\n"
            "joint slide = translational(base, slider, centre, ez);\n"
            "force s = spring(base, anchor, slider, centre, 1000 [N/m], F0 = " +
            Number(preload) +
            " [N]);\n"
            "sensor pull = projectionF(s, slider, ez);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
        ASSERT_TRUE(Load(text, {"pull"})) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"slider", {0, 0, 0}}}, at)) << Last();
        // A linear spring: one Newton step lands on the rest.
        EXPECT_NEAR(at[0].z, -(kG - preload) / 1000, 1e-12);
        EXPECT_NEAR(at[0].x, 0, 1e-12);
        EXPECT_NEAR(Recorded(0), kG, 1e-9);
        store->ReleaseModel();
    }
}

// A slider of 1 kg on a slide along x, 0.5 m from the ground point of a spring of 1000 N/m whose free length is
// 0.6 m, beside a probe of 1 kg on a slide of its own along x or along y, without gravity: the slider rests where
// the spring has its free length, and every place of the probe, which nothing loads, is at rest, so the
// equilibrium leaves the probe where it stands (the slider's step must not carry it along).
TEST_F(StaticsMechanisms, ABodyThatNothingLoadsStaysWhereItStandsWhileAnotherComesToItsRest)
{
    for (const char* slide : {"ex", "ey"}) {
        SCOPED_TRACE(slide);
        const std::string text =
            std::string("body base = body();\nbody slider = body();\nbody probe = body();\n"
                        "point anchor = point(0 [m], 0 [m], 0 [m]);\npoint centre = point(0.5 [m], 0 [m], 0 [m]);\n"
                        "point side = point(0 [m], 1 [m], 0 [m]);\n"
                        "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nbody base < (anchor, ex, ey);\n"
                        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                        "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\n"
                        "node pm = node(side, 0 [rad], 0 [rad], 0 [rad]);\n"
                        "MIP mp = massNode(pm, 1 [kg], inertia);\nbody probe < (side, pm, mp);\n"
                        "joint slide = translational(base, slider, centre, ex);\n"
                        "joint glide = translational(base, probe, side, ") +
            slide +
            ");\n"
            "force s = spring(base, anchor, slider, centre, 1000 [N/m], s0 = 0.6 [m]);\nset ground = base;\n";
        ASSERT_TRUE(Load(text)) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"slider", {0.5, 0, 0}}, {"probe", {0, 1, 0}}}, at)) << Last();
        EXPECT_NEAR(at[0].x, 0.6, 1e-9);
        EXPECT_NEAR(at[1].x, 0, 1e-12);
        EXPECT_NEAR(at[1].y, 1, 1e-12);
        EXPECT_NEAR(at[1].z, 0, 1e-12);
        store->ReleaseModel();
    }
}

// Three links of 1 m hanging from the ground one below the other on hinges about y, point masses of 1, 2 and 3 kg
// at their lower ends, the lowest pushed by 10 N along x in a fixed direction. Link i carries the push and the
// weight of the masses from it down: tan θᵢ = F / (g Σⱼ≥ᵢ mⱼ). The top hinge holds back the push and carries all the
// weight.
TEST_F(StaticsMechanisms, AChainOfLinksUnderATipForceLeansLinkByLinkAsTheLoadsBelowIt)
{
    std::string text = "body base = body();\npoint P0 = point(0 [m], 0 [m], 0 [m]);\nvector ay = vector(0, 1, 0);\n"
                       "vector ex = vector(1, 0, 0);\nvector ez = vector(0, 0, 1);\nbody base < (P0, ay, ex, ez);\n"
                       "tensor small = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n";
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i), up = i == 1 ? "base" : "L" + std::to_string(i - 1);
        text += "body L" + n + " = body();\npoint P" + n + " = point(0 [m], 0 [m], -" + n + " [m]);\nnode N" + n +
                " = node(P" + n + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP M" + n + " = massNode(N" + n + ", " + n +
                " [kg], small);\nbody L" + n + " < (P" + n + ", N" + n + ", M" + n + ");\njoint J" + n +
                " = rotational(" + up + ", L" + n + ", P" + std::to_string(i - 1) + ", ay);\n";
    }
    text += "scalar push = 10 [N];\nforce tip = force(L3, P3, ex, push, list(), fixing = unlock:);\n"
            "sensor backX = projectionF(J1, L1, ex, fixingVector = unlockVector:);\n"
            "sensor upZ = projectionF(J1, L1, ez, fixingVector = unlockVector:);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    ASSERT_TRUE(Load(text, {"backX", "upZ"})) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"L1", {0, 0, -1}}, {"L2", {0, 0, -2}}, {"L3", {0, 0, -3}}}, at)) << Last();
    Vector3 end;
    const double below[] = {6, 5, 3};
    for (int i = 0; i < 3; ++i) {
        const double theta = std::atan(10 / (kG * below[i]));
        end = end + Vector3{std::sin(theta), 0, -std::cos(theta)};
        // The residual moments are within the force goal of 1e-4 over stiffnesses of some 10 N m/rad.
        EXPECT_NEAR(at[static_cast<std::size_t>(i)].x, end.x, 1e-5) << i;
        EXPECT_NEAR(at[static_cast<std::size_t>(i)].z, end.z, 1e-5) << i;
        EXPECT_NEAR(at[static_cast<std::size_t>(i)].y, 0, 1e-12) << i;
    }
    EXPECT_NEAR(Recorded(0), -10, 1e-4);
    EXPECT_NEAR(Recorded(1), 6 * kG, 1e-4);
    store->ReleaseModel();
}

// A four-bar in the xz plane closed by four hinges about y (three of the loop's rows repeat the others): ground
// pivots A (0, 0, 0) and D (2, 0, 0), a crank AB of 0.5 m at 60°, a coupler BC of 2 m and a rocker DC of 1 m, links of
// 1, 2 and 1 kg with their centres halfway along, a torsion spring of 20 N m/rad at A unstretched in the design pose.
// The rest is where the virtual work vanishes, dV/dφ = 0 with V(φ) = Σ m g z_c + ½ k (φ − φ₀)², the coupler pin C
// found from the crank angle by the intersection of the two circles (bisection over φ, by hand).
TEST_F(StaticsMechanisms, AFourBarOnATorsionSpringRestsWhereTheVirtualWorkVanishes)
{
    const double a = 0.5, b = 2, c = 1, d = 2, k = 20, phi0 = kPi / 3;
    auto pinC = [&](double phi, double& bx, double& bz, double& cx, double& cz) {
        bx = a * std::cos(phi), bz = a * std::sin(phi);
        const double dx = d - bx, dz = -bz, l = std::hypot(dx, dz);
        const double along = (l * l + b * b - c * c) / (2 * l), h = std::sqrt(b * b - along * along);
        cx = bx + along * dx / l - h * dz / l;
        cz = bz + along * dz / l + h * dx / l;
    };
    auto potential = [&](double phi) {
        double bx, bz, cx, cz;
        pinC(phi, bx, bz, cx, cz);
        return kG * (1 * bz / 2 + 2 * (bz + cz) / 2 + 1 * cz / 2) + 0.5 * k * (phi - phi0) * (phi - phi0);
    };
    auto slope = [&](double phi) { return (potential(phi + 1e-6) - potential(phi - 1e-6)) / 2e-6; };
    double lo = 0, hi = 2;  // slope(lo) < 0 < slope(hi)
    for (int i = 0; i < 100; ++i) {
        const double mid = 0.5 * (lo + hi);
        (slope(mid) < 0 ? lo : hi) = mid;
    }
    const double phi = 0.5 * (lo + hi);
    double bx, bz, cx, cz;
    pinC(phi0, bx, bz, cx, cz);
    const std::string text =
        "body base = body();\npoint A = point(0 [m], 0 [m], 0 [m]);\npoint D = point(2 [m], 0 [m], 0 [m]);\n"
        "vector ay = vector(0, 1, 0);\nbody base < (A, D, ay);\n"
        "point B = point(" +
        Number(bx) + " [m], 0 [m], " + Number(bz) + " [m]);\npoint C = point(" + Number(cx) + " [m], 0 [m], " +
        Number(cz) +
        " [m]);\ntensor rod = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\n"
        "body crank = body();\npoint cc = point(" +
        Number(bx / 2) + " [m], 0 [m], " + Number(bz / 2) +
        " [m]);\nnode ncc = node(cc, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP mc = massNode(ncc, 1 [kg], rod);\nbody crank < (B, cc, ncc, mc);\n"
        "body coupler = body();\npoint bc = point(" +
        Number((bx + cx) / 2) + " [m], 0 [m], " + Number((bz + cz) / 2) +
        " [m]);\nnode nbc = node(bc, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP mb = massNode(nbc, 2 [kg], rod);\nbody coupler < (C, bc, nbc, mb);\n"
        "body rocker = body();\npoint rc = point(" +
        Number((cx + d) / 2) + " [m], 0 [m], " + Number(cz / 2) +
        " [m]);\nnode nrc = node(rc, 0 [rad], 0 [rad], 0 [rad]);\n"
        "MIP mr = massNode(nrc, 1 [kg], rod);\nbody rocker < (rc, nrc, mr);\n"
        "joint jA = rotational(base, crank, A, ay);\njoint jB = rotational(crank, coupler, B, ay);\n"
        "joint jC = rotational(coupler, rocker, C, ay);\njoint jD = rotational(base, rocker, D, ay);\n"
        "force tw = springRotary(base, A, ay, crank, A, 20 [N m/rad]);\n"
        "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    ASSERT_TRUE(Load(text)) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"crank", {bx, 0, bz}}, {"rocker", {cx, 0, cz}}}, at)) << Last();
    double restBx, restBz, restCx, restCz;
    pinC(phi, restBx, restBz, restCx, restCz);
    // The residual moment is within 1e-4 over a stiffness of some 30 N m/rad.
    EXPECT_NEAR(std::atan2(at[0].z, at[0].x), phi, 1e-5);
    EXPECT_NEAR(std::hypot(at[0].x, at[0].z), a, 1e-9);
    EXPECT_NEAR(at[1].x, restCx, 1e-5);
    EXPECT_NEAR(at[1].z, restCz, 1e-5);
    store->ReleaseModel();
}

// A double pendulum of two 1 kg point masses on 1 m links, its upper hinge held at its design angle of 0.5 rad by a
// motion, the lower link let go at 1 rad to it: the lower link hangs straight down from the upper one, and the
// motion holds the moment of both weights about the pivot, −2 m g sin 0.5 about y.
TEST_F(StaticsMechanisms, AMotionHoldsItsJointWhereTheRestOfTheMechanismComesToRest)
{
    const double held = 0.5, swung = 1.0;
    const Vector3 p1{std::sin(held), 0, -std::cos(held)};
    const Vector3 p2 = p1 + Vector3{std::sin(held + swung), 0, -std::cos(held + swung)};
    const std::string text = "body base = body();\npoint P0 = point(0 [m], 0 [m], 0 [m]);\npoint P1 = point(" +
                             Number(p1.x) + " [m], 0 [m], " + Number(p1.z) + " [m]);\npoint P2 = point(" +
                             Number(p2.x) + " [m], 0 [m], " + Number(p2.z) +
                             " [m]);\nvector ay = vector(0, 1, 0);\nbody base < (P0, ay);\n"
                             "tensor small = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
                             "body L1 = body();\nnode N1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP M1 = massNode(N1, 1 [kg], small);\nbody L1 < (P1, N1, M1);\n"
                             "body L2 = body();\nnode N2 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP M2 = massNode(N2, 1 [kg], small);\nbody L2 < (P2, N2, M2);\n"
                             "joint J1 = rotational(base, L1, P0, ay);\njoint J2 = rotational(L1, L2, P1, ay);\n"
                             "function hold(t[s]) = 0 [rad];\nmotion drive = ideal2(hold, J1.gamma, time);\n"
                             "sensor holding = projectionM(drive, L1, P0, ay);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    ASSERT_TRUE(Load(text, {"holding"})) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"L1", p1}, {"L2", p2}}, at)) << Last();
    EXPECT_NEAR(at[0].x, p1.x, 1e-9);
    EXPECT_NEAR(at[0].z, p1.z, 1e-9);
    // The residual moment within 1e-4 over the stiffness m g L of the lower link.
    EXPECT_NEAR(at[1].x, p1.x, 1e-5);
    EXPECT_NEAR(at[1].z, p1.z - 1, 1e-9);
    EXPECT_NEAR(Recorded(0), -2 * kG * std::sin(held), 1e-4);
    store->ReleaseModel();
}

// A 1 kg body on a rope of 1000 N/m from the ground point 1 m above it: a spring that only pulls, of free length 1.2 m,
// slack in the design pose. On a vertical slide and free in space alike it drops until the rope carries its weight,
// at 1 − 1.2 − m g / k; with a free length of 0.9 m the rope is taut from the start and it rests at 1 − 0.9 − m g / k.
TEST_F(StaticsMechanisms, ABodyOnASlackRopeDropsUntilTheRopeCarriesIt)
{
    const struct {
        const char* what;
        const char* slide;
        double length;
    } cases[] = {{"on a slide", "joint slide = translational(base, slider, centre, ez);\n", 1.2},
                 {"free", "", 1.2},
                 {"free, taut", "", 0.9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            std::string("body base = body();\nbody slider = body();\n"
                        "point anchor = point(0 [m], 0 [m], 1 [m]);\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
                        "vector ez = vector(0, 0, 1);\nbody base < (anchor, ez);\n"
                        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                        "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\n") +
            c.slide + "function rope(s[m]) = #s > " + Number(c.length) + " [m] -> 1000 [N/m] * (#s - " +
            Number(c.length) +
            " [m]), 0 [N];\n"
            "force r = springForce(base, anchor, slider, centre, rope, typeS = distance:);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
        ASSERT_TRUE(Load(text)) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"slider", {0, 0, 0}}}, at)) << Last();
        EXPECT_NEAR(at[0].z, 1 - c.length - kG / 1000, 1e-7);
        EXPECT_NEAR(at[0].x, 0, 1e-9);
        EXPECT_NEAR(at[0].y, 0, 1e-9);
        EXPECT_EQ(frames.frames, 1);
        store->ReleaseModel();
    }
}

// A 1 kg sphere of radius 0.05 m and a 1 kg box 0.4 x 0.4 x 0.1 m (off the origin, turned about z) on a plane through
// a Kelvin-Voigt contact of 1e5 N/m: each rests m g / k deep, flat, let go 0.1 mm or 1 cm above the plane or touching
// it.
TEST_F(StaticsMechanisms, BodiesRestOnAContactAtTheDepthOfItsStiffnessLaw)
{
    const double rest = 0.05 - kG / 1e5;
    for (const double above : {1e-4, 0.01, 0.0}) {
        for (const bool box : {false, true}) {
            SCOPED_TRACE(::testing::Message() << above << (box ? " box" : " sphere"));
            const Vector3 centre{box ? 0.3 : 0.0, box ? -0.2 : 0.0, 0.05 + above};
            std::string text = "body G = body();\nbody B = body();\nvector up = vector(0, 0, 1);\n"
                               "plane P = plane(up, 0, l1 = 20 [m], l2 = 20 [m]);\nbody G < (P);\nset ground = G;\n";
            if (box) {
                // Made 1 m below its place and moved up, so that the kernel body carries its contact.
                text += "point O = point(" + Number(centre.x) + " [m], " + Number(centre.y) + " [m], " +
                        Number(centre.z - 1) +
                        " [m]);\nnode N = node(O, 0 [rad], 0 [rad], 0.3 [rad]);\n"
                        "solid Bx = box(N, 0.4 [m], 0.4 [m], 0.1 [m], mass = 1 [kg]);\n"
                        "solid S = move(Bx, up, 1 [m]);\nbody B < (S);\n";
            } else {
                text += "point O = point(0 [m], 0 [m], " + Number(centre.z) +
                        " [m]);\nsolid S = sphere(O, 0.05 [m], mass = 1 [kg]);\nbody B < (O, S);\n";
            }
            text += "template Law = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\ntemplate T = contactParameters(Law);\n"
                    "force K = contactGG(S, P, T);\nvector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
            ASSERT_TRUE(Load(text)) << Last();
            std::vector<Vector3> at;
            const Vector3 corner = centre + Vector3{0.2, 0.2, 0};
            ASSERT_TRUE(Statics({{"B", centre}, {"B", corner}}, at)) << Last();
            EXPECT_NEAR(at[0].z, rest, 1e-9);
            EXPECT_NEAR(at[0].x, centre.x, 1e-9);
            EXPECT_NEAR(at[0].y, centre.y, 1e-9);
            EXPECT_NEAR(at[1].z, rest, 1e-9);
            store->ReleaseModel();
        }
    }
}

// A 1000 kg body on four springs of 20000 N/m at (±1.3, ±0.8) m, each acting along the ground's z (free along x and
// y, and in yaw), its centre of mass at (c, 0, 0.5) m. Centred, it sinks by m g / 4k without a turn; 0.2 m forward it
// also pitches: the exact balance of the vertical forces and of their moments about the centre of mass, with the
// spring points turned by the pitch θ about y, solved by hand (Newton on the two equations).
TEST_F(StaticsMechanisms, ABodyOnFourDirectedSpringsSinksAndPitchesAsTheyCarryIt)
{
    const double xs[] = {1.3, 1.3, -1.3, -1.3}, ys[] = {0.8, -0.8, 0.8, -0.8}, k = 20000, m = 1000;
    for (const double cx : {0.0, 0.2}) {
        SCOPED_TRACE(cx);
        std::string text = "body base = body();\nvector ez = vector(0, 0, 1);\nbody base < (ez);\nbody car = body();\n"
                           "point cg = point(" +
                           Number(cx) +
                           " [m], 0 [m], 0.5 [m]);\nnode ncg = node(cg, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "tensor I = mainTensor(500 [kg m2], 1500 [kg m2], 1800 [kg m2]);\n"
                           "MIP M = massNode(ncg, 1000 [kg], I);\nbody car < (cg, ncg, M);\n";
        for (int i = 0; i < 4; ++i) {
            const std::string n = std::to_string(i);
            text += "point g" + n + " = point(" + Number(xs[i]) + " [m], " + Number(ys[i]) + " [m], -0.2 [m]);\n" +
                    "point c" + n + " = point(" + Number(xs[i]) + " [m], " + Number(ys[i]) + " [m], 0.3 [m]);\n" +
                    "body base < (g" + n + ");\nbody car < (c" + n + ");\nforce s" + n + " = springTrans(base, g" + n +
                    ", ez, car, c" + n + ", 20000 [N/m]);\n";
        }
        text += "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
        // The sink t and the pitch θ where the spring forces f_i = −k Δz_i carry m g and have no moment about the
        // centre of mass.
        auto residual = [&](double t, double theta, double& force, double& moment) {
            force = -m * kG, moment = 0;
            for (int i = 0; i < 4; ++i) {
                const double rx = xs[i] - cx, rz = 0.3 - 0.5;
                const double px = std::cos(theta) * rx + std::sin(theta) * rz;
                const double pz = -std::sin(theta) * rx + std::cos(theta) * rz;
                const double f = -k * (pz + t - rz);
                force += f;
                moment -= px * f;
            }
        };
        double t = 0, theta = 0;
        for (int it = 0; it < 20; ++it) {
            double f, mo, ft, mt, fa, ma;
            residual(t, theta, f, mo);
            residual(t + 1e-7, theta, ft, mt);
            residual(t, theta + 1e-7, fa, ma);
            const double a11 = (ft - f) / 1e-7, a12 = (fa - f) / 1e-7, a21 = (mt - mo) / 1e-7, a22 = (ma - mo) / 1e-7;
            const double det = a11 * a22 - a12 * a21;
            t -= (a22 * f - a12 * mo) / det;
            theta -= (a11 * mo - a21 * f) / det;
        }
        if (cx == 0) {
            EXPECT_NEAR(t, -m * kG / (4 * k), 1e-12);
            EXPECT_NEAR(theta, 0, 1e-12);
        }
        ASSERT_TRUE(Load(text)) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"car", {cx, 0, 0.5}}, {"car", {cx + 1, 0, 0.5}}, {"car", {cx, 1, 0.5}}}, at)) << Last();
        // The residual forces within 1e-4 over stiffnesses of 8e4 N/m and 1.35e5 N m/rad.
        EXPECT_NEAR(at[0].z, 0.5 + t, 1e-8);
        EXPECT_NEAR(at[0].x, cx, 1e-8);
        EXPECT_NEAR(at[0].y, 0, 1e-8);
        EXPECT_NEAR(std::asin(at[0].z - at[1].z), theta, 1e-8);
        // No roll and no yaw.
        EXPECT_NEAR(at[2].z, at[0].z, 1e-8);
        EXPECT_NEAR(at[2].x, cx, 1e-8);
        store->ReleaseModel();
    }
}

// A pendulum of 1 m whose bob weighs 10 mg or 0.1 g, let go at 1 rad: its moment about the pivot, m g L sin 1, is below
// the force goal of 1e-4 (10 mg) or of the order of it (0.1 g), and a goal taken as it stands for loads of a newton
// had the first at rest where it stood and the second stopped 2° short of the vertical. It comes to rest hanging
// down, as the 1 kg pendulum does.
TEST_F(StaticsMechanisms, ALightPendulumComesToRestHangingDown)
{
    for (const double mass : {1e-5, 1e-4, 1.0}) {
        SCOPED_TRACE(mass);
        std::string text = testmodels::Pendulum().Swung(1.0).Text();
        const std::string bob = "massNode(cm, 1 [kg], inertia)", tensor = "1e-3 [kg m2]";
        text.replace(text.find(bob), bob.size(), "massNode(cm, " + Number(mass) + " [kg], inertia)");
        for (std::size_t at = text.find(tensor); at != std::string::npos; at = text.find(tensor))
            text.replace(at, tensor.size(), Number(mass * 1e-3) + " [kg m2]");
        ASSERT_TRUE(Load(text)) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"arm", {-std::sin(1.0), 0, -std::cos(1.0)}}}, at)) << Last();
        EXPECT_NEAR(std::atan2(at[0].x, -at[0].z), 0, 1e-6);
        EXPECT_NEAR(std::hypot(at[0].x, at[0].z), 1, 1e-9);
        store->ReleaseModel();
    }
}

// A 1 kg slider along x on a spring of 100 N/m, pushed by 10 N, with a force the user gives through a sensor of its
// displacement x, −300 N/m times x, and (one case) a force through a sensor of its velocity v, −50 N s/m times v.
// At rest v = 0 and they carry the push where 10 = (100 + 300) x: x = 0.025 m, read also by the sensor then. From
// the design pose, and after a run that left the slider moving (its sensors held the values of the run's end).
TEST_F(StaticsMechanisms, AForceGivenBySensorsOfTheBodyRestsWhereTheirValuesAtTheRestBalanceIt)
{
    const std::string text = "body base = body();\nbody slider = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\nvector ex = vector(1, 0, 0);\n"
                             "body base < (O, ex);\npoint C = point(0 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (C, cm, m);\n"
                             "joint slide = translational(base, slider, C, ex);\n"
                             "force K = springTrans(base, O, ex, slider, C, 100 [N/m]);\n"
                             "scalar push = 10 [N];\nforce F = force(slider, C, ex, push, list());\n"
                             "sensor x = bodyDisplacement(base, O, ex, slider, C);\n"
                             "sensor v = transVelocity(base, ex, slider, C);\n"
                             "function stiff(d[m]) = -300 [N/m] * #d;\n"
                             "force G = force(slider, C, ex, stiff, list(x));\n"
                             "set ground = base;\ncommand run = constRK4(0.3 [s], 0.001 [s]);\n";
    const std::string damping = "function damp(u[m/s]) = -50 [N s/m] * #u;\n"
                                "force H = force(slider, C, ex, damp, list(v));\n";
    for (const bool damped : {false, true})
        for (const bool afterRun : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << (damped ? "damped, " : "") << (afterRun ? "after a run" : "at the design"));
            ASSERT_TRUE(Load(text + (damped ? damping : ""), {"x", "v"})) << Last();
            if (afterRun) {
                ASSERT_TRUE(Dynamics("run")->Execute()) << Last();
                ASSERT_FALSE(frames.readings.values.empty());
                ASSERT_GT(std::fabs(frames.readings.values.back()[1]), 0.01);
                frames.frames = 0;
                frames.readings.values.clear();
                frames.readings.valid.clear();
            }
            std::vector<Vector3> at;
            ASSERT_TRUE(Statics({}, at)) << Last();
            // The slider's frame is the global one in the design pose.
            EXPECT_NEAR(PartOf("slider")->globalFrame().origin.x, 0.025, 1e-9);
            ASSERT_EQ(frames.frames, 1);
            EXPECT_NEAR(Recorded(0), 0.025, 1e-9);
            EXPECT_NEAR(Recorded(1), 0, 1e-9);
            store->ReleaseModel();
        }
}

// Bodies held by the force elements of a suspension and of its surroundings, each where its law carries the load:
// - a 10 kg body on a bushing of 1e5 N/m and 1e5 N m/rad about and along each axis sinks by m g / 1e5 and does not
//   turn;
// - a 1 kg slider on a vertical slide, its point 0.05 m below a line of the ground along x, drawn to the line by
//   1000 N/m times its distance, rests m g / 1000 below it; a free 1 kg body with two transverse forces of 1000 and
//   2000 N/m along its y and z rests m g / 2000 below it;
// - a 1 kg slider on a vertical slide at the end of the 0.3 m arm of an anti-roll bar (a rod of 0.02 m, E = 2.1e11 Pa,
//   ν = 0.3, bar 1 m, its other arm's end and both supports on the ground): the twist θ = atan(z / 0.3) of the arm
//   gives the moment k θ, k = 3 π E d⁴ a² / (64 (3 a² b + 2 a³)) with a = 0.3, b = 1.3, and the arm's end takes
//   m g = k θ 0.3 / (0.09 + z²), solved by bisection;
// - a 2 kg ball on a slide along x and a spring of 100 N/m, in a wind of 10 m/s along x that drags it with
//   ½ ρ S cx W² (ρ = 1.225 kg/m³, S = 0.1 m², cx = 1): it rests that drag over 100 N/m downwind;
// - a platform of 10 kg hung from the ground on three parallel links of 1 m and 0.01 kg (two closed loops, their
//   constraints redundant), pushed by 20 N along x: the links lean by tan θ = F / ((M + 3 m / 2) g).
TEST_F(StaticsMechanisms, BodiesRestWhereTheSuspensionElementsCarryTheirLoads)
{
    mekvora::test::TempDir folder;
    mekvora::test::writeLinearBushing(folder.path());
    const auto body = [](const char* name, double mass, const Vector3& at) {
        const std::string n = name;
        return "body " + n + " = body();\npoint " + n + "C = point(" + Number(at.x) + " [m], " + Number(at.y) +
               " [m], " + Number(at.z) + " [m]);\nnode " + n + "N = node(" + n + "C, 0 [rad], 0 [rad], 0 [rad]);\n" +
               "tensor " + n + "T = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.01 [kg m2]);\nMIP " + n + "M = massNode(" +
               n + "N, " + Number(mass) + " [kg], " + n + "T);\nbody " + n + " < (" + n + "C, " + n + "N, " + n +
               "M);\n";
    };
    const std::string ground =
        "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
        "body base < (O, ex, ey, ez);\nvector down = vector(0, 0, -1);\n"
        "gravity earth = parallel(down);\nset ground = base;\n";
    const std::string line = "point L0 = point(0 [m], 0 [m], 0 [m]);\npoint L1 = point(1 [m], 0 [m], 0 [m]);\n"
                             "point L2 = point(2 [m], 0 [m], 0 [m]);\npoint L3 = point(3 [m], 0 [m], 0 [m]);\n"
                             "body base < (L0, L1, L2, L3);\nlist LP = list(L0, L1, L2, L3);\n"
                             "function fk(d[m]) = 1000 [N/m] * #d;\nfunction f2k(d[m]) = 2000 [N/m] * #d;\n";
    const double k = 3 * kPi * 2.1e11 * std::pow(0.02, 4) * 0.09 / (64 * (3 * 0.09 * 1.3 + 2 * 0.027));
    double low = -0.1, high = 0;
    for (int i = 0; i < 200; ++i) {
        const double z = 0.5 * (low + high);
        (k * std::atan(-z / 0.3) * 0.3 / (0.09 + z * z) > kG ? low : high) = z;
    }
    const double lean = std::atan(20 / ((10 + 3 * 0.01 / 2) * kG));
    std::string links = body("Pl", 10, {0, 0, -1}) + "scalar f = 20 [N];\nforce F = force(Pl, PlC, ex, f, list());\n";
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i), x = Number(-0.5 + 0.5 * i);
        links += body(("L" + n).c_str(), 0.01, {-0.5 + 0.5 * i, 0, -0.5}) + "point A" + n + " = point(" + x +
                 " [m], 0 [m], 0 [m]);\npoint D" + n + " = point(" + x + " [m], 0 [m], -1 [m]);\njoint ja" + n +
                 " = rotational(base, L" + n + ", A" + n + ", ey);\njoint jd" + n + " = rotational(L" + n + ", Pl, D" +
                 n + ", ey);\n";
    }
    const struct {
        const char* what;
        std::string text;
        Vector3 start, rest;
    } cases[] = {
        {"bushing",
         body("B", 10, {}) + "node BN0 = node(BC, 0 [rad], 0 [rad], 0 [rad]);\nbody base < (BN0);\n" +
             "force S = silentBlock(base, BN0, B, \"" + (folder / "all.sbl").string() + "\");\n",
         {},
         {0, 0, -10 * kG / 1e5}},
        {"point-line force",
         body("B", 1, {1.2, 0, -0.05}) + line +
             "joint slide = translational(base, B, BC, ez);\n"
             "force S = forcePointLine1(BC, LP, fk, list());\n",
         {1.2, 0, -0.05},
         {1.2, 0, -kG / 1000}},
        {"point-line forces",
         body("B", 1, {1.2, 0, -0.05}) + line +
             "vector by = vector(0, 1, 0);\nvector bz = vector(0, 0, 1);\nbody B < (by, bz);\n"
             "force S = forcePointLine2(BC, LP, by, fk, bz, f2k, list());\n",
         {1.2, 0, -0.05},
         {1.2, 0, -kG / 2000}},
        {"anti-roll bar",
         body("B", 1, {0.3, 0.5, 0}) +
             "point S2 = point(0 [m], 0.5 [m], 0 [m]);\npoint S3 = point(0 [m], -0.5 [m], 0 [m]);\n"
             "point S4 = point(0.3 [m], -0.5 [m], 0 [m]);\nbody base < (S2, S3, S4);\n"
             "joint slide = translational(base, B, BC, ez);\n"
             "force S = stabilizer(B, BC, base, S2, base, S3, base, 0.02 [m], 2.1e11 [N/m2], 0.3);\n",
         {0.3, 0.5, 0},
         {0.3, 0.5, low}},
        {"wind",
         body("B", 2, {}) + "joint slide = translational(base, B, BC, ex);\n"
                            "force K = springTrans(base, O, ex, B, BC, 100 [N/m]);\n"
                            "function wind(t[s]) = 10 [m/s] + 0 [m/s2] * #t;\n"
                            "medium air = mediumV(1.225 [kg/m3], 340 [m/s], ex, wind);\n"
                            "scalar cx = 1;\nlist none = list( time );\n"
                            "force drag = aerodynamics9(air, B, BC, 0.1 [m2], cx, none);\n",
         {},
         {0.5 * 1.225 * 0.1 * 100 / 100, 0, 0}},
        {"three links", links, {0, 0, -1}, {std::sin(lean), 0, -std::cos(lean)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(ground + c.text)) << Last();
        const char* name = c.text.compare(0, 12, "body Pl = bo") == 0 ? "Pl" : "B";
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{name, c.start}, {name, c.start + Vector3{1, 1, 1}}}, at)) << Last();
        for (int i = 0; i < 2; ++i) {
            const Vector3 expected = c.rest + Vector3{1, 1, 1} * i;
            EXPECT_NEAR(at[i].x, expected.x, 1e-8) << i;
            EXPECT_NEAR(at[i].y, expected.y, 1e-8) << i;
            EXPECT_NEAR(at[i].z, expected.z, 1e-8) << i;
        }
        store->ReleaseModel();
    }
}

// The frame the equilibrium records shows the solver-state sensors of the equilibrium that has just been solved
// (its iteration count, the largest error of its constraints at the rest), not nothing or what an earlier run left.
TEST_F(StaticsMechanisms, TheSolverStateSensorsShowTheEquilibrium)
{
    TearDown();
    SetUp();
    ASSERT_EQ(Read(testmodels::Pendulum().Swung(1.0).Text()), 0) << Last();
    for (const char* name : {"nIterPos", "constraint_pos_error_max"}) {
        dmsSensor* sensor = CreateSolverStateSensor(name);
        root->AddChild(sensor, true, true);
        store->objectList.Append(sensor);
        frames.readings.sensors.push_back(sensor);
    }
    ASSERT_TRUE(store->FixModel()) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"arm", {-std::sin(1.0), 0, -std::cos(1.0)}}}, at)) << Last();
    ASSERT_EQ(frames.frames, 1);
    ASSERT_TRUE(frames.readings.valid[0][0]);
    ASSERT_TRUE(frames.readings.valid[0][1]);
    EXPECT_GE(Recorded(0), 0);
    EXPECT_EQ(Recorded(0), std::floor(Recorded(0)));
    // The hinge holds the link at its rest to the position goal.
    EXPECT_GE(Recorded(1), 0);
    EXPECT_LE(Recorded(1), 1e-8);
    store->ReleaseModel();
}

// A body with nothing to hold it against its load has no rest: a free body under gravity, a slider on a vertical
// slide under gravity, and a free body pushed by a constant force without gravity. The command fails saying so, with
// the body's name, records no frame and leaves the body where it stood.
TEST_F(StaticsMechanisms, AMechanismWithoutARestFailsSayingWhichBodiesNothingHolds)
{
    const std::string body =
        "body base = body();\nbody slider = body();\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\nbody base < (ez);\n"
        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
        "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\nset ground = base;\n";
    const std::string gravity = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
    for (const std::string& lines :
         {gravity, gravity + "joint slide = translational(base, slider, centre, ez);\n",
          std::string("vector ex = vector(1, 0, 0);\nscalar push = 5 [N];\n"
                      "force p = force(slider, centre, ex, push, list(), fixing = unlock:);\n")}) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(Load(body + lines)) << Last();
        ExpectSliderHasNoRest("E: Механизм не приходит в равновесие: нагрузки на звенья < slider > не уравновешены ни "
                              "связями, ни упругими элементами");
    }
}

// A 1 kg body pulled by a central field towards its centre 1000 m below (10 m/s² there, R0²/r² away from it), with
// nothing to hold it, on a slide along the field's line or free: the pull weakens with the distance but never
// vanishes, so there is no rest. Newton's steps carried it away from the centre to where the pull was below the
// force goal, hundreds of kilometres out, and called that its rest, though each step there is half the distance
// again. The equilibrium fails, and the body stays where it stood. Held by a spring of 100 N/m from 1 m above, it
// rests where k s = m g (R0 / (R0 - s))², s the spring's stretch.
TEST_F(StaticsMechanisms, ABodyThatAFadingPullCarriesAwayHasNoRest)
{
    const std::string body =
        "body base = body();\nbody slider = body();\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
        "point top = point(0 [m], 0 [m], 1 [m]);\nvector ez = vector(0, 0, 1);\nbody base < (top, ez);\n"
        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
        "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (centre, cm, m);\nset ground = base;\n"
        "vector down = vector(0, 0, -1);\ngravity earth = central(down, gR0 = 1000 [m], g = 10 [m/s2]);\n";
    const std::string slide = "joint slide = translational(base, slider, centre, ez);\n";
    for (const std::string& lines : {slide, std::string()}) {
        SCOPED_TRACE(lines);
        ASSERT_TRUE(Load(body + lines)) << Last();
        // The steps down to the centre give up first (the pull grows without bound there), and theirs is the
        // reason given; the steps out were what found the false rest.
        ExpectSliderHasNoRest("E: Положение равновесия механизма не найдено за 65 шагов метода Ньютона: наибольшая "
                              "неуравновешенная нагрузка приходится на звенья < slider >");
    }
    ASSERT_TRUE(Load(body + slide + "force spr = spring(base, top, slider, centre, 100 [N/m], s0 = 1 [m]);\n"))
        << Last();
    double s = 0.1;
    for (int i = 0; i < 50; ++i)
        s = 10 * std::pow(1000 / (1000 - s), 2) / 100;
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"slider", {0, 0, 0}}}, at)) << Last();
    EXPECT_NEAR(at[0].z, -s, 1e-9);
    store->ReleaseModel();
}

// A 1 kg slider on a slide along x under a force given by its place x: pushed on by 10 N / (1 + x / 1 m)², a push
// that fades but nothing opposes, it has no rest (the steps went on to x of some hundreds of metres and stopped
// there, the push below the force goal); held by −1000 N/m³ (x − 0.5 m)³, whose stiffness vanishes at its rest, it
// comes to x = 0.5 m within the place where the law's force is the goal, (1e-4 N / 1000 N/m³)^⅓, though its
// Newton steps only shrink by a third each.
TEST_F(StaticsMechanisms, ASliderPushedByAForceThatFadesWithItsPlaceHasNoRestAndOneOnACubicLawHasOne)
{
    const std::string slider =
        "body base = body();\nbody slider = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
        "vector ex = vector(1, 0, 0);\nbody base < (O, ex);\npoint C = point(0 [m], 0 [m], 0 [m]);\n"
        "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
        "MIP m = massNode(cm, 1 [kg], inertia);\nbody slider < (C, cm, m);\n"
        "joint slide = translational(base, slider, C, ex);\nsensor x = bodyDisplacement(base, O, ex, slider, C);\n"
        "force G = force(slider, C, ex, law, list(x));\nset ground = base;\n";
    ASSERT_TRUE(Load("function law(d[m]) = 10 [N] / ((1 [m] + #d) * (1 [m] + #d) / (1 [m2]));\n" + slider)) << Last();
    ExpectSliderHasNoRest("E: Механизм не приходит в равновесие: нагрузки на звенья < slider > не уравновешены ни "
                          "связями, ни упругими элементами");
    ASSERT_TRUE(Load(
        "function law(d[m]) = -1000 [N/m] * (#d - 0.5 [m]) * (#d - 0.5 [m]) * (#d - 0.5 [m]) / (1 [m2]);\n" + slider))
        << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"slider", {0, 0, 0}}}, at)) << Last();
    EXPECT_NEAR(at[0].x, 0.5, std::cbrt(1e-4 / 1000));
    EXPECT_EQ(frames.frames, 1);
    store->ReleaseModel();
}

// Two sliders come to rest together: one on a stiff spring (1e9 N/m) pulled 1 mm from its rest, one 5.5 mm from
// the rest of a cubic law. Newton's first step takes the stiff one to its rest at once and leaves the cubic one
// two thirds of the way out, the force falling by ten orders while the step shrinks by a half: each is a rest, and
// so is the pair, where the two laws vanish (x = 1 mm and x = 0).
TEST_F(StaticsMechanisms, AStiffSpringAtItsRestInOneStepBesideACubicLawStillLetsBothRest)
{
    std::string model = "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                        "vector ex = vector(1, 0, 0);\nbody base < (O, ex);\n"
                        "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                        "function stiff(d[m]) = -1e5 [N/m] * (#d - 1e-3 [m]);\n"
                        "function cubic(d[m]) = -1000 [N/m] * (#d + 5.5e-3 [m]) * (#d + 5.5e-3 [m]) * "
                        "(#d + 5.5e-3 [m]) / (1 [m2]);\n";
    for (const char* name : {"stiffSlider", "cubicSlider"}) {
        const std::string n = name;
        const std::string law = n == "stiffSlider" ? "stiff" : "cubic";
        model += "body " + n + " = body();\npoint C" + n + " = point(0 [m], 0 [m], 0 [m]);\nnode cm" + n + " = node(C" +
                 n + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + n + " = massNode(cm" + n + ", 1 [kg], inertia);\nbody " +
                 n + " < (C" + n + ", cm" + n + ", m" + n + ");\njoint j" + n + " = translational(base, " + n + ", C" +
                 n + ", ex);\nsensor x" + n + " = bodyDisplacement(base, O, ex, " + n + ", C" + n + ");\nforce F" + n +
                 " = force(" + n + ", C" + n + ", ex, " + law + ", list(x" + n + "));\n";
    }
    model += "set ground = base;\n";
    ASSERT_TRUE(Load(model)) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"stiffSlider", {0, 0, 0}}, {"cubicSlider", {0, 0, 0}}}, at)) << Last();
    EXPECT_NEAR(at[0].x, 1e-3, 1e-9);
    EXPECT_NEAR(at[1].x, -5.5e-3, std::cbrt(1e-4 / 1000));
    EXPECT_EQ(frames.frames, 1);
    store->ReleaseModel();
}

// The air of a jet at a point x along its axis from the nozzle and r from the axis, as the medium gives it: the
// initial region of 12.4 r0 keeps u0 in a core narrowing by 0.08 x; beyond it the speed on the axis is u0 L / x, and
// both fall to the edge of the jet (0.27 x or 0.22 (x - L) beyond the core's or the region's start) as
// (1 - η^1.5)². Its temperature mixes T0 and the heat of the flow with the still air's, and the density follows
// it. The jets here blow air (29 g/mol, cp 1005 J/kg K) at 100 m/s and 300 K into the default still air (293.15 K,
// 29.97 g/mol, 1.225 kg/m³).
struct JetAir {
    double speed = 0;
    double density = 0;
};

JetAir AirOfJet(double x, double r, double r0)
{
    constexpr double u0 = 100, T0 = 300, cp = 1005, Ta = 293.15, mua = 29.97, rhoa = 1.225, muj = 29;
    const double L = 12.4 * r0;
    double u = 0, T = Ta;
    if (x > L) {
        const double R = r0 + 0.27 * L + 0.22 * (x - L);
        if (r < R) {
            const double um = u0 * L / x, eta = r / R;
            u = um * std::pow(1 - std::pow(eta, 1.5), 2);
            T = Ta + (1 - std::pow(eta, 1.5)) * ((T0 - Ta) * um / u0 + um * um / (2 * cp)) - u * u / (2 * cp);
        }
    } else if (x > 0 && r < r0 + 0.27 * x) {
        const double rc = r0 - 0.08 * x;
        const double eta = std::max(0.0, (r - rc) / (0.35 * x));
        u = u0 * std::pow(1 - std::pow(eta, 1.5), 2);
        T = Ta + (1 - eta) * (T0 + u0 * u0 / (2 * cp) - Ta) - u * u / (2 * cp);
    }
    return {u, x > 0 ? rhoa * muj * Ta / (T * mua) : rhoa};
}

// A ball of 1 kg (S 0.01 m², Cx 1) under gravity, the drag of each jet on it ½ ρ u² S along that jet's axis.
//
// Between two jets, on a table (a carriage sliding along x, the ball on it along y), from the origin: one jet from
// (-5, 0.5) m along x, one from (-3, 1.5) m at 30° below it, both of r0 0.05 m. There is no rest while the ball is in
// either jet (their drags both have a share along x and cannot cancel); both carry it downstream and out of their
// sides, weakening as it goes. Newton's steps were 0.9 m, shrinking by 1 to 5 % each, while the drag fell e-fold at
// every step: the goal was met at (9.45, -2.59) m and that was called the ball's rest. There the ball is 0.17 m inside
// the first jet's edge and 0.22 m inside the second's, in both (0.025 and 0.061 m/s), and the nearest place out of
// both lies 4.2 m on, downstream. Such a fall is no force law's near a rest (see EquilibriumSolver::Receding): the
// equilibrium fails, saying that nothing holds the ball.
//
// On a slide along the axis of one jet (r0 0.1 m), 1 m downstream of its nozzle: the drag fades as 1 / x² and has no
// rest (the steps went out to 1.3 km). On a slide at 60° to that jet's axis from 5 m downstream and 0.6 m beside it,
// the drag's share along the slide carries the ball to where the slide leaves the jet, t* = (R(5 m) − 0.6 m) / (sin 60°
// − 0.22 cos 60°) along it, with the edge's radius R(x) = r0 + 0.27 L + 0.22 (x − L): a rest where the drag vanishes
// as the fourth power of the distance to the edge (Newton's steps shrink by a quarter each), found within the place
// where it is the force goal. On the table beside two jets (S 0.1 m²) whose edges meet near it, the ball rests where
// it leaves both, within 2 cm of the place out of both (its steps turn from one jet's edge to the other's, and only
// over several of them do they show the shrinking of an edge's rest). Free over a jet blowing up from 4 m below it,
// the ball rests on the axis where ½ ρ u² S = m g.
TEST_F(StaticsMechanisms, ABallThatJetsCarryDownstreamHasNoRestAndOneThatAJetLetsGoOrHoldsUpHasOne)
{
    const auto model = [](const std::string& jets, const std::string& holder, const std::string& drags) {
        return "body floor = body();\nvector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\n"
               "vector ez = vector(0, 0, 1);\npoint C = point(0 [m], 0 [m], 0 [m]);\n" +
               jets + "body floor < (C, ex, ey, ez);\nset ground = floor;\n" +
               "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\nbody ball = body();\n"
               "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\nMIP bob = massNode(cm, 1 [kg], inertia);\n"
               "body ball < (cm, bob);\n" +
               holder + "scalar cx = 1;\nlist none = list( time );\n" + drags +
               "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
    };
    const auto jet = [](const char* name, const char* nozzle, const char* direction, const char* radius) {
        return std::string("point n") + name + " = point(" + nozzle + ");\nvector d" + name + " = vector(" + direction +
               ");\nbody floor < (n" + name + ", d" + name + ");\nmedium " + name + " = mediumJet(n" + name + ", d" +
               name + ", " + radius + ", 100 [m/s], 340 [m/s], 300 [K], 29, 1005 [J /kg K]);\n";
    };
    const auto drag = [](const char* name, const char* area = "0.01 [m2]") {
        return std::string("force a") + name + " = aerodynamics9(" + name + ", ball, C, " + area + ", cx, none);\n";
    };
    const std::string table =
        "tensor light = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\nbody cart = body();\n"
        "node cn = node(C, 0 [rad], 0 [rad], 0 [rad]);\nMIP cartMass = massNode(cn, 0.1 [kg], light);\n"
        "body cart < (cn, cartMass);\njoint alongX = translational(floor, cart, C, ex);\n"
        "joint alongY = translational(cart, ball, C, ey);\n";
    const std::string unheld = "E: Механизм не приходит в равновесие: нагрузки на звенья < ball > не уравновешены ни "
                               "связями, ни упругими элементами";
    // Refused: between two jets on the table, and along one jet's axis.
    ASSERT_TRUE(Load(model(jet("j1", "-5 [m], 0.5 [m], 0 [m]", "1, 0, 0", "0.05 [m]") +
                               jet("j2", "-3 [m], 1.5 [m], 0 [m]", "0.8660254037844387, -0.5, 0", "0.05 [m]"),
                           table, drag("j1") + drag("j2"))))
        << Last();
    ExpectSliderHasNoRest(unheld, "ball");
    const std::string axial = jet("j", "-1 [m], 0 [m], 0 [m]", "1, 0, 0", "0.1 [m]");
    ASSERT_TRUE(Load(model(axial, "joint slide = translational(floor, ball, C, ex);\n", drag("j")))) << Last();
    ExpectSliderHasNoRest(unheld, "ball");
    // At the edge of the jet, along the oblique slide.
    const double r0 = 0.1, L = 12.4 * r0, s60 = std::sqrt(3.0) / 2;
    const double edge = (r0 + 0.27 * L + 0.22 * (5 - L) - 0.6) / (s60 - 0.22 * 0.5);
    const auto slideForce = [&](double t) {
        const double x = 5 + 0.5 * t, r = 0.6 + s60 * t;
        const JetAir air = AirOfJet(x, r, r0);
        return 0.5 * air.density * air.speed * air.speed * 0.01 * 0.5;
    };
    double inside = 0, goalPlace = edge;  // slideForce(inside) > goal >= slideForce(goalPlace)
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (inside + goalPlace);
        // The goal bounds the largest component of the residual along the slide.
        (slideForce(mid) * s60 > 1e-4 + 1e-8 ? inside : goalPlace) = mid;
    }
    ASSERT_TRUE(Load(model(jet("j", "-5 [m], -0.6 [m], 0 [m]", "1, 0, 0", "0.1 [m]"),
                           "vector oblique = vector(0.5, 0.8660254037844386, 0);\nbody floor < (oblique);\n"
                           "joint slide = translational(floor, ball, C, oblique);\n",
                           drag("j"))))
        << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"ball", {0, 0, 0}}}, at)) << Last();
    EXPECT_GE(at[0].y / s60, goalPlace - 1e-9);
    EXPECT_LE(at[0].y / s60, edge + 1e-9);
    EXPECT_NEAR(at[0].x, 0.5 * at[0].y / s60, 1e-9);
    EXPECT_EQ(frames.frames, 1);
    store->ReleaseModel();
    // Out of two jets across the table where their edges meet.
    const double n1[2] = {0.211, -0.667}, d1[2] = {0.4251749071, 0.9051112078};
    const double n2[2] = {-0.236, -1.061}, d2[2] = {0.3554361403, 0.9347005671};
    ASSERT_TRUE(Load(model(jet("j1", "0.211 [m], -0.667 [m], 0 [m]", "0.4251749071, 0.9051112078, 0", "0.05 [m]") +
                               jet("j2", "-0.236 [m], -1.061 [m], 0 [m]", "0.3554361403, 0.9347005671, 0", "0.05 [m]"),
                           table, drag("j1", "0.1 [m2]") + drag("j2", "0.1 [m2]"))))
        << Last();
    ASSERT_TRUE(Statics({{"ball", {0, 0, 0}}}, at)) << Last();
    const auto outOfBoth = [&](double x, double y) {
        for (const auto& [n, d] : {std::pair{n1, d1}, std::pair{n2, d2}}) {
            const double along = (x - n[0]) * d[0] + (y - n[1]) * d[1];
            const double across = std::fabs((y - n[1]) * d[0] - (x - n[0]) * d[1]);
            if (AirOfJet(along, across, 0.05).speed > 0)
                return false;
        }
        return true;
    };
    // Out of both jets within 2 cm of the rest.
    bool nearOut = false;
    for (int k = 0; k < 720 && !nearOut; ++k)
        for (int i = 0; i <= 200 && !nearOut; ++i)
            nearOut =
                outOfBoth(at[0].x + 1e-4 * i * std::cos(kPi * k / 360), at[0].y + 1e-4 * i * std::sin(kPi * k / 360));
    EXPECT_TRUE(nearOut) << at[0].x << ", " << at[0].y;
    store->ReleaseModel();
    // Held up on the axis of a jet blowing up from 4 m below the ball.
    double low = L + 1e-6, high = 1000;  // the drag at the height low above the nozzle exceeds the weight
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (low + high);
        const JetAir air = AirOfJet(mid, 0, r0);
        (0.5 * air.density * air.speed * air.speed * 0.01 > kG ? low : high) = mid;
    }
    ASSERT_TRUE(Load(model(jet("j", "0 [m], 0 [m], -4 [m]", "0, 0, 1", "0.1 [m]"), "", drag("j")))) << Last();
    ASSERT_TRUE(Statics({{"ball", {0, 0, 0}}}, at)) << Last();
    EXPECT_NEAR(at[0].z, 0.5 * (low + high) - 4, 1e-6);
    EXPECT_NEAR(at[0].x, 0, 1e-9);
    EXPECT_NEAR(at[0].y, 0, 1e-9);
    store->ReleaseModel();
}

// The normal mode and the dynamic run that follow the equilibrium of a pendulum let go at 1 rad start from its rest,
// hanging down: the mode is that of the small swing there, √(m g L / (m L² + I)) / 2π (at the design pose it would
// be √cos 1 of it), and the run stays at rest.
TEST_F(StaticsMechanisms, TheNormalModesAndTheRunAfterTheEquilibriumStartFromTheRest)
{
    const std::string text = testmodels::Pendulum()
                                 .Swung(1.0)
                                 .Tail("command modes = normalModes();\ncommand run = constRK4(1 [s], 0.001 [s]);\n")
                                 .Text();
    ASSERT_TRUE(Load(text)) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"arm", {-std::sin(1.0), 0, -std::cos(1.0)}}}, at)) << Last();
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Execute()) << Last();
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(kG / 1.001) / (2 * kPi), 1e-6);

    BodyFrames run;
    ASSERT_NO_FATAL_FAILURE(Run("run", "arm", run));
    ASSERT_GT(run.positions.size(), 100u);
    // Left within 1e-5 rad of the vertical, it swings by no more than that.
    for (std::size_t i = 0; i < run.positions.size(); ++i)
        ASSERT_LT(length(run.angularVelocities[i]), 1e-4) << run.times[i];
    store->ReleaseModel();
}

// The pendulum hanging down, pushed sideways at its bob by 5 N along x in a fixed direction: it comes to rest at
// tan φ0 = F / (m g), and the normal mode there swings on V = −m g L cos φ − F L sin φ, V'' = L √((m g)² + F²), with
// J = m L² + I.
TEST_F(StaticsMechanisms, TheNormalModeOfAPendulumHeldAsideByAForceOfFixedDirectionIsThatOfItsRest)
{
    const double F = 5;
    const std::string text = testmodels::Pendulum()
                                 .Swung(0)
                                 .Extra("vector ex = vector(1, 0, 0);\nbody base < (ex);\nscalar push = 5 [N];\n"
                                        "force side = force(arm, centre, ex, push, list(), fixing = unlock:);\n")
                                 .Tail("command modes = normalModes();\n")
                                 .Text();
    ASSERT_TRUE(Load(text)) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"arm", {0, 0, -1}}}, at)) << Last();
    const double phi = std::atan2(F, kG);
    EXPECT_NEAR(at[0].x, std::sin(phi), 1e-6);
    EXPECT_NEAR(at[0].z, -std::cos(phi), 1e-6);
    auto* modes = dynamic_cast<dmsComNormalModesUser*>(store->FindByName("modes"));
    ASSERT_NE(modes, nullptr);
    ASSERT_TRUE(modes->Execute()) << Last();
    ASSERT_EQ(modes->undampedFrequencies.size(), 1u);
    EXPECT_NEAR(modes->undampedFrequencies[0], std::sqrt(std::hypot(kG, F) / 1.001) / (2 * kPi), 1e-6);
    store->ReleaseModel();
}

// A pendulum of 1 m let go above the horizontal: falling past the horizontal, where the stiffness against its
// moment nearly vanishes, the Newton step is many radians. As a rotation vector that lands anywhere, and from
// some starting angles the iteration wandered between the two sides for all its steps and failed. A step is
// now at most half a radian of turn, and from every one of these angles the pendulum comes to rest hanging down.
TEST_F(StaticsMechanisms, APendulumLetGoAboveTheHorizontalComesToRestHangingDown)
{
    for (const double angle : {1.7, 1.71, 2.15, 2.28, 2.43, 2.5, 2.56, 2.6, 2.9}) {
        SCOPED_TRACE(angle);
        ASSERT_TRUE(Load(testmodels::Pendulum().Swung(angle).Text())) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"arm", {-std::sin(angle), 0, -std::cos(angle)}}}, at)) << Last();
        // The residual moment within the force goal 1e-4 over the stiffness m g L.
        EXPECT_NEAR(at[0].x, 0, 2e-5);
        EXPECT_NEAR(at[0].z, -1, 1e-9);
        store->ReleaseModel();
    }
}

// A double pendulum of two 1 kg point masses on 1 m hinged links, let go with its lower link folded back
// (the angle b between the links) or its upper link above the horizontal (a): Newton's steps came to rest on an
// equilibrium that is not stable, one link standing on the other or on the pivot. The steps now go downhill in
// the directions where the forces push the mechanism away, and it comes to rest hanging down.
TEST_F(StaticsMechanisms, ADoublePendulumLetGoFoldedUpComesToRestHangingDown)
{
    const struct {
        double a, b;
    } starts[] = {{0.1, 3.0}, {0.4, 2.7}, {0.7, 2.4}, {1.0, 1.8}, {1.3, 2.7},
                  {1.9, 1.2}, {2.2, 1.5}, {2.5, 0.9}, {2.8, 0.3}, {3.1, -3.0}};
    for (const auto& start : starts) {
        SCOPED_TRACE(::testing::Message() << start.a << " " << start.b);
        const Vector3 p1{std::sin(start.a), 0, -std::cos(start.a)};
        const Vector3 p2 = p1 + Vector3{std::sin(start.a + start.b), 0, -std::cos(start.a + start.b)};
        const std::string text =
            "body base = body();\npoint P0 = point(0 [m], 0 [m], 0 [m]);\npoint P1 = point(" + Number(p1.x) +
            " [m], 0 [m], " + Number(p1.z) + " [m]);\npoint P2 = point(" + Number(p2.x) + " [m], 0 [m], " +
            Number(p2.z) +
            " [m]);\nvector ay = vector(0, 1, 0);\nbody base < (P0, ay);\n"
            "tensor small = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n"
            "body L1 = body();\nnode N1 = node(P1, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP M1 = massNode(N1, 1 [kg], small);\nbody L1 < (P1, N1, M1);\n"
            "body L2 = body();\nnode N2 = node(P2, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP M2 = massNode(N2, 1 [kg], small);\nbody L2 < (P2, N2, M2);\n"
            "joint J1 = rotational(base, L1, P0, ay);\njoint J2 = rotational(L1, L2, P1, ay);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
        ASSERT_TRUE(Load(text)) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"L1", p1}, {"L2", p2}}, at)) << Last();
        // The residual moments within 1e-4 over stiffnesses of some 10 N m/rad.
        EXPECT_NEAR(at[0].x, 0, 2e-5);
        EXPECT_NEAR(at[0].z, -1, 1e-9);
        EXPECT_NEAR(at[1].x, 0, 4e-5);
        EXPECT_NEAR(at[1].z, -2, 1e-8);
        store->ReleaseModel();
    }
}

// A three-link arm of 1 m links with 1 kg at each joint and at its tip, laid out standing almost straight up from
// its pivot (each link 0.05 rad further off the vertical): it comes to rest hanging straight down.
TEST_F(StaticsMechanisms, AnArmLaidOutStandingUpComesToRestHangingDown)
{
    std::string text = "body base = body();\npoint P0 = point(0 [m], 0 [m], 0 [m]);\nvector ay = vector(0, 1, 0);\n"
                       "body base < (P0, ay);\n"
                       "tensor small = mainTensor(1e-4 [kg m2], 1e-4 [kg m2], 1e-4 [kg m2]);\n";
    std::vector<Probe> probes;
    Vector3 end;
    for (int i = 1; i <= 3; ++i) {
        end = end + Vector3{std::sin(0.05 * i), 0, std::cos(0.05 * i)};
        const std::string n = std::to_string(i), up = i == 1 ? "base" : "L" + std::to_string(i - 1);
        text += "body L" + n + " = body();\npoint P" + n + " = point(" + Number(end.x) + " [m], 0 [m], " +
                Number(end.z) + " [m]);\nnode N" + n + " = node(P" + n + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP M" + n +
                " = massNode(N" + n + ", 1 [kg], small);\nbody L" + n + " < (P" + n + ", N" + n + ", M" + n +
                ");\njoint J" + n + " = rotational(" + up + ", L" + n + ", P" + std::to_string(i - 1) + ", ay);\n";
    }
    text += "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    ASSERT_TRUE(Load(text)) << Last();
    std::vector<Vector3> at;
    Vector3 p;
    for (int i = 1; i <= 3; ++i) {
        p = p + Vector3{std::sin(0.05 * i), 0, std::cos(0.05 * i)};
        probes.push_back({i == 1 ? "L1" : i == 2 ? "L2" : "L3", p});
    }
    ASSERT_TRUE(Statics(probes, at)) << Last();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(at[static_cast<std::size_t>(i)].x, 0, 1e-4) << i;
        EXPECT_NEAR(at[static_cast<std::size_t>(i)].z, -(i + 1), 1e-7) << i;
    }
    store->ReleaseModel();
}

// With the position correction off ("corrPos"), the rest is sought without projecting the positions: the steps of a
// pendulum let go at 1 rad carry the link's hinge point off the pivot by their second-order terms, and the link
// comes to rest hanging straight below where that point went. Before, the acceleration solve kept the
// stabilisation of a dynamic run, which pulls the hinge point back with a force no pose balances, and the
// equilibrium gave up after its 65 Newton steps.
TEST_F(StaticsMechanisms, WithoutThePositionCorrectionAPendulumHangsBelowWhereItsHingePointWent)
{
    ASSERT_TRUE(Load(testmodels::Pendulum().Swung(1.0).Text())) << Last();
    // The equilibrium reads the settings when it builds its solver.
    const CalcSettings saved = calcSettings();
    calcSettings().corrPos = false;
    std::vector<Vector3> at;
    const bool solved = Statics({{"arm", {0, 0, 0}}, {"arm", {-std::sin(1.0), 0, -std::cos(1.0)}}}, at);
    calcSettings() = saved;
    ASSERT_TRUE(solved) << Last();
    EXPECT_EQ(frames.frames, 1);
    // Off the pivot: nothing brought the hinge point back.
    EXPECT_GT(length(at[0]), 1e-3);
    // The residual moment is within 1e-4 over the stiffness m g L.
    EXPECT_NEAR(at[1].x, at[0].x, 1e-5);
    EXPECT_NEAR(at[1].z, at[0].z - 1, 1e-9);
    EXPECT_NEAR(at[1].y, 0, 1e-12);
    store->ReleaseModel();
}

// A 1 g slider on a vertical slide, hung from the ground point 1 m above by a spring of 1e7 N/m and free length
// 0.98 m: let go in the design pose, 2e5 N pull it up at 2e8 m/s², beyond the acceleration limit of a dynamic run
// ("maxAcc", 1e8 m/s²). The rest is where the spring carries the weight, 0.02 m − m g / k above the design pose;
// before, the equilibrium took the accelerations for a failed state and gave up at once without saying why.
TEST_F(StaticsMechanisms, ALightBodyPulledHardTowardsItsRestStillComesToIt)
{
    const std::string text =
        "body base = body();\npoint top = point(0 [m], 0 [m], 1 [m]);\nvector ez = vector(0, 0, 1);\n"
        "body base < (top, ez);\nbody slider = body();\npoint centre = point(0 [m], 0 [m], 0 [m]);\n"
        "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor small = mainTensor(1e-9 [kg m2], 1e-9 [kg m2], 1e-9 [kg m2]);\n"
        "MIP m = massNode(cm, 0.001 [kg], small);\nbody slider < (centre, cm, m);\n"
        "joint slide = translational(base, slider, centre, ez);\n"
        "force s = spring(base, top, slider, centre, 1e7 [N/m], s0 = 0.98 [m]);\n"
        "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    ASSERT_TRUE(Load(text)) << Last();
    std::vector<Vector3> at;
    ASSERT_TRUE(Statics({{"slider", {0, 0, 0}}}, at)) << Last();
    EXPECT_EQ(frames.frames, 1);
    // A linear spring: the rest to rounding.
    EXPECT_NEAR(at[0].z, 0.02 - 0.001 * kG / 1e7, 1e-12);
    EXPECT_NEAR(at[0].x, 0, 1e-12);
    store->ReleaseModel();
}

// A 1 kg slider on a rail along x, let go 10 mm from the origin, pushed away from it by a load that follows its
// distance x from it: 1000 N/m · x, or 1000 N/m · (x − 5 mm) + 1e5 N/m³ · x³. The load grows along the rail, so the
// only equilibrium, where it vanishes, is one the load pushes the slider away from: x = 0, or the root of the cubic
// (found by bisection). The equilibrium is found there; before, the iteration that seeks a stable rest stepped away
// from it and gave up saying that nothing held the slider.
TEST_F(StaticsMechanisms, ASliderWhoseOnlyEquilibriumIsUnstableIsFoundThere)
{
    struct Case {
        const char* law;
        double (*load)(double);
    };
    const Case cases[] = {
        {"1000 [N/m] * #y", [](double x) { return 1000 * x; }},
        {"1000 [N/m] * (#y - 0.005 [m]) + 1e5 [N/m3] * #y * #y * #y",
         [](double x) { return 1000 * (x - 0.005) + 1e5 * x * x * x; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.law);
        double lo = -0.01, hi = 0.01;  // load(lo) < 0 < load(hi)
        for (int i = 0; i < 200; ++i) {
            const double mid = 0.5 * (lo + hi);
            (c.load(mid) < 0 ? lo : hi) = mid;
        }
        const double rest = 0.5 * (lo + hi);
        const std::string text =
            "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\nvector ex = vector(1, 0, 0);\n"
            "body base < (O, ex);\nbody slider = body();\npoint centre = point(0.01 [m], 0 [m], 0 [m]);\n"
            "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor small = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
            "MIP m = massNode(cm, 1 [kg], small);\nbody slider < (centre, cm, m);\n"
            "joint rail = translational(base, slider, centre, ex);\n"
            "sensor x = bodyDisplacement(base, O, ex, slider, centre);\nfunction push(y[m]) = " +
            std::string(c.law) +
            ";\nforce F = force(slider, centre, ex, push, list(x), fixing = unlock:);\nset ground = base;\n";
        ASSERT_TRUE(Load(text, {"x"})) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"slider", {0.01, 0, 0}}}, at)) << Last();
        EXPECT_FALSE(WasLogged("не уравновешены"));
        // The residual force is within 1e-4 over a stiffness of at least 1000 N/m.
        EXPECT_NEAR(at[0].x, rest, 1e-7);
        EXPECT_NEAR(Recorded(0), rest, 1e-7);
        EXPECT_NEAR(at[0].y, 0, 1e-12);
        store->ReleaseModel();
    }
}

// Two shafts on hinges about z in the ground, at (0, 0, 0) and (1, 0, 0), coupled by a geared joint: a torsion spring
// of 10 N m/rad holds the first, a moment of 2 N m about z turns the second. With the first shaft's angle γ₁ = K γ₂
// (a reduction of ratio K with the ground as housing, a wheel gear of ratio K), the virtual work −k γ₁ δγ₁ + M δγ₂
// vanishes at γ₁ = M / (k K), γ₂ = γ₁ / K. A rack of pinion radius R = 0.1 m in place of the second shaft, pushed
// along x by 2 N: s = R γ₁, and −k γ₁ δγ₁ + F δs vanishes at γ₁ = F R / k.
TEST_F(StaticsMechanisms, GearedJointsCarryTheLoadOfOneShaftToTheSpringOfTheOtherAtTheirRatio)
{
    const std::string shafts =
        "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\nvector ex = vector(1, 0, 0);\nbody base < (O, P, ez, ex);\n" +
        kTwoShafts + "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n";
    const std::string turned = "joint j2 = rotational(base, s2, P, ez);\nscalar M = 2 [N m];\n"
                               "force drive = moment(s2, P, ez, M, list());\nsensor g2 = j2.gamma;\n";
    const std::string pushed = "joint j2 = translational(base, s2, P, ex);\nscalar F = 2 [N];\n"
                               "force drive = force(s2, Q2, ex, F, list(), fixing = unlock:);\nsensor g2 = j2.s;\n";
    struct Case {
        std::string lines;
        double first, second;  // γ₁ and γ₂ (rad) or s (m)
    };
    const Case cases[] = {
        {turned + "joint red = reduction(base, s1, s2, O, ez, P, ez, 3);\n", 2.0 / 30, 2.0 / 90},
        {turned + "joint red = reduction(base, s1, s2, O, ez, P, ez, -3);\n", -2.0 / 30, 2.0 / 90},
        {turned + "joint gear = wheelGear(s1, O, ez, s2, P, ez, 3);\n", 2.0 / 30, 2.0 / 90},
        {pushed + "joint r = rack(base, s1, s2, O, ez, P, ex, 0.1 [m]);\n", 0.02, 0.002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_TRUE(Load(shafts + c.lines, {"g1", "g2"})) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({}, at)) << Last();
        // Linear springs and couplings: the rest to rounding.
        EXPECT_NEAR(Recorded(0), c.first, 1e-9);
        EXPECT_NEAR(Recorded(1), c.second, 1e-9);
        store->ReleaseModel();
    }
}

// The shafts of the reduction and the wheel gear above under 60 N m: by virtual work the spring's shaft turns by
// M / (3 k) = 2 rad, the driven one by 2/3 rad, well beyond the eighth of a turn the joints follow from one evaluation
// to the next. Their shaft angles go on from every pose statics accepts, as from every step of a run (they stayed at
// the start, and the coupling gave up as soon as the shafts had turned that far); the implicit runs from the rest
// stay there.
TEST_F(StaticsMechanisms, GearedShaftsTurnedFarByTheirLoadRestAtTheirRatio)
{
    const std::string shafts =
        "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\nbody base < (O, P, ez);\n" +
        kTwoShafts +
        "joint j2 = rotational(base, s2, P, ez);\nscalar M = 60 [N m];\n"
        "force drive = moment(s2, P, ez, M, list());\nsensor g2 = j2.gamma;\n"
        "command gear = constGear(0.2 [s], 0.001 [s], 2);\ncommand park = constPARK(0.2 [s], 0.001 [s], 2);\n"
        "set ground = base;\n";
    for (const char* coupling : {"joint red = reduction(base, s1, s2, O, ez, P, ez, 3);\n",
                                 "joint wheels = wheelGear(s1, O, ez, s2, P, ez, 3);\n"}) {
        SCOPED_TRACE(coupling);
        ASSERT_TRUE(Load(shafts + coupling, {"g1", "g2"})) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({}, at)) << Last();
        EXPECT_NEAR(Recorded(0), 2, 1e-9);
        EXPECT_NEAR(Recorded(1), 2.0 / 3, 1e-9);
        for (const char* method : {"gear", "park"}) {
            SCOPED_TRACE(method);
            BodyFrames run;
            currentModelTime = 0;
            ASSERT_NO_FATAL_FAILURE(Run(method, "s1", run));
            ASSERT_GT(run.times.size(), 100u);
            for (std::size_t i = 0; i < run.times.size(); ++i)
                ASSERT_LT(length(run.angularVelocities[i]), 1e-6) << run.times[i];
        }
        store->ReleaseModel();
    }
}

// A 2 kg body, its centre 0.5 m below a joint at the origin, pushed along x by 10 N of fixed direction under
// gravity, hung by each kind of joint that lets it lean in the x-z plane: it rests leaning by atan(F / (m g)),
// its centre at 0.5 (sin θ, 0, -cos θ), whatever else the joint leaves free.
TEST_F(StaticsMechanisms, ABodyPushedAsideLeansByTheSameAngleOnEveryKindOfJointThatLetsItSwing)
{
    const std::string hung =
        testmodels::HungBody() + "scalar F = 10 [N];\nforce push = force(arm, C, ex, F, list(), fixing = unlock:);\n";
    const char* joints[] = {
        "joint j = rotational(base, arm, O, ey);\n",
        "joint j = spherical(base, arm, O);\n",
        "joint j = cardan(base, arm, O, ez, ez, ex);\n",
        "joint j = ideal(base, arm, O, ez, ez);\n",
        "joint j = user(base, arm, N, noX:, noY:, noZ:, noFiX:, yesFiY:, noFiZ:);\n",
        "joint j = user(base, arm, N, noX:, noY:, noZ:, yesFiX:, yesFiY:, noFiZ:);\n",
        "joint j = sphericalSpherical(base, O, arm, C);\n",
    };
    const double theta = std::atan2(10, 2 * kG);
    for (const char* joint : joints) {
        SCOPED_TRACE(joint);
        ASSERT_TRUE(Load(hung + joint)) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"arm", {0, 0, -0.5}}}, at)) << Last();
        EXPECT_NEAR(at[0].x, 0.5 * std::sin(theta), 1e-8);
        EXPECT_NEAR(at[0].y, 0, 1e-8);
        EXPECT_NEAR(at[0].z, -0.5 * std::cos(theta), 1e-8);
        store->ReleaseModel();
    }
}

// A disc on a hinge about y wound by a moment of 10 N m/rad towards a turn given by the hinge's own angle, with no
// other load: it rests at that turn, however far, its rim point (1, 0, 0) at (cos θ, 0, −sin θ). The angle counts
// continuously from one pose to the next, as it does from step to step in a run: beyond 3π/4 from the start in one
// go it had no value, the moment could not be computed and statics gave up. The implicit runs from the rest stay
// there, their angle going on from it.
TEST_F(StaticsMechanisms, ADiscWoundByAMomentOfItsHingesAngleRestsAtThatTurnHoweverFar)
{
    for (const double target : {2.5, 4.0, -5.0}) {
        SCOPED_TRACE(target);
        const std::string text =
            "body base = body();\nbody disc = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ay = vector(0, 1, 0);\nbody base < (O, ay);\npoint C = point(0 [m], 0 [m], 0 [m]);\n"
            "node n = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
            "tensor t = mainTensor(0.01 [kg m2], 0.02 [kg m2], 0.01 [kg m2]);\nMIP m = massNode(n, 1 [kg], t);\n"
            "body disc < (C, n, m);\njoint hinge = rotational(base, disc, O, ay);\nsensor turn = hinge.gamma;\n"
            "function wind(a[rad]) = 10 [N m/rad] * (" +
            Number(target) +
            " [rad] - #a);\nforce drive = moment(disc, O, ay, wind, list(turn));\n"
            "command gear = constGear(0.2 [s], 0.001 [s], 2);\ncommand park = constPARK(0.2 [s], 0.001 [s], 2);\n"
            "set ground = base;\n";
        ASSERT_TRUE(Load(text, {"turn"})) << Last();
        std::vector<Vector3> at;
        ASSERT_TRUE(Statics({{"disc", {1, 0, 0}}}, at)) << Last();
        EXPECT_NEAR(Recorded(0), target, 1e-9);
        EXPECT_NEAR(at[0].x, std::cos(target), 1e-9);
        EXPECT_NEAR(at[0].z, -std::sin(target), 1e-9);
        auto* turn = dynamic_cast<dmsSensor*>(store->FindByName("turn"));
        for (const char* method : {"gear", "park"}) {
            SCOPED_TRACE(method);
            BodyFrames run;
            run.probe = [turn] {
                double v = NAN;
                return turn->Value(v) ? v : NAN;
            };
            currentModelTime = 0;
            ASSERT_NO_FATAL_FAILURE(Run(method, "disc", run));
            ASSERT_GT(run.probes.size(), 100u);
            for (std::size_t i = 0; i < run.probes.size(); ++i) {
                ASSERT_NEAR(run.probes[i], target, 1e-8) << run.times[i];
                ASSERT_LT(length(run.angularVelocities[i]), 1e-6) << run.times[i];
            }
        }
        store->ReleaseModel();
    }
}

}  // namespace

// The fading push of the slider above beside a second slider held by a stiff spring (k from 100 N/m to 1e8 N/m, 1 mm
// from its rest): out where the push has fallen below the goal (some 400 m) its stiffness, 20 N / (1 m + x)³, is below
// 1e-8 of the spring's, yet no rounding of the tangent accounts for it, and the slider has no rest as it has none
// alone. A real spring of 0.5 N/m in its place brings it to its rest at 2 m beside any of them.
TEST_F(StaticsMechanisms, AFadingPushBesideAStiffSpringStillHasNoRest)
{
    for (const char* stiffness : {"1e2", "1e5", "1e8"})
        for (const bool fading : {true, false}) {
            SCOPED_TRACE(std::string(stiffness) + (fading ? " fading" : " soft"));
            std::string model =
                "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\n"
                "vector ex = vector(1, 0, 0);\nbody base < (O, ex);\n"
                "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                "function stiff(d[m]) = -" +
                std::string(stiffness) + " [N/m] * (#d - 1e-3 [m]);\nfunction push(d[m]) = " +
                (fading ? "10 [N] / ((1 [m] + #d) * (1 [m] + #d) / (1 [m2]))" : "-0.5 [N/m] * (#d - 2 [m])") + ";\n";
            for (const std::string n : {"stiffSlider", "slider"})
                model += "body " + n + " = body();\npoint C" + n + " = point(0 [m], 0 [m], 0 [m]);\nnode cm" + n +
                         " = node(C" + n + ", 0 [rad], 0 [rad], 0 [rad]);\nMIP m" + n + " = massNode(cm" + n +
                         ", 1 [kg], inertia);\nbody " + n + " < (C" + n + ", cm" + n + ", m" + n + ");\njoint j" + n +
                         " = translational(base, " + n + ", C" + n + ", ex);\nsensor x" + n +
                         " = bodyDisplacement(base, O, ex, " + n + ", C" + n + ");\nforce F" + n + " = force(" + n +
                         ", C" + n + ", ex, " + (n == "slider" ? "push" : "stiff") + ", list(x" + n + "));\n";
            ASSERT_TRUE(Load(model + "set ground = base;\n")) << Last();
            std::vector<Vector3> at;
            const bool rested = Statics({{"stiffSlider", {0, 0, 0}}, {"slider", {0, 0, 0}}}, at);
            if (fading) {
                EXPECT_FALSE(rested) << "rest at " << at[1].x << " m";
                EXPECT_TRUE(WasLogged("E: Механизм не приходит в равновесие: нагрузки на звенья < slider > не "
                                      "уравновешены ни связями, ни упругими элементами"))
                    << Last();
                EXPECT_EQ(frames.frames, 0);
                EXPECT_NEAR(at[1].x, 0, 1e-12);
            } else {
                ASSERT_TRUE(rested) << Last();
                EXPECT_NEAR(at[0].x, 1e-3, 1e-9);
                EXPECT_NEAR(at[1].x, 2, 1e-4 / 0.5);
            }
            store->ReleaseModel();
        }
}
