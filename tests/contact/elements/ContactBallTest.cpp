// A ball of 1 kg and radius 0.05 on a ground sphere of radius 1, joined by "contactGG", read from model text and
// run by the dynamics command. Impacts run without gravity, rests with g = 9.80665. Expected values are closed
// forms: Hertz impact δmax = (5 m v² / 4k)^(2/5) and t = 2.94324 δmax / v; rest δ = (m g / k)^(2/3); the
// Kelvin-Voigt oscillator's restitution exp(−ζπ/√(1−ζ²)) and its clipped form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/commands/dmsComCondChange.h"
#include "analysis/commands/dmsComDynamics.h"
#include "contact/elements/ContactForce.h"
#include "model/commands/RunServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsNameTable.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/Atom.h"
#include "solver/atoms/Part.h"
#include "solver/core/RunDriver.h"
#include "tests/contact/elements/ContactSceneFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kBallRadius = 0.05;
constexpr double kGroundRadius = 1.0;

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

struct Scene {
    std::string normalTemplate;  // the normal law's template
    double speed = 0;            // initial approach speed [m/s]
    double gap = 1e-3;           // initial distance of the surfaces [m]
    bool gravity = false;
    double interval = 0.01;
    double step = 1e-5;
    double groundRadius = kGroundRadius;
    double mass = 1.0;
};

std::string SceneText(const Scene& s)
{
    std::string text = "body G = body();\n"
                       "body B = body();\n"
                       "point GC = point(0 [m], 0 [m], " +
                       Number(-s.groundRadius) +
                       " [m]);\n"
                       "solid GS = sphere(GC, " +
                       Number(s.groundRadius) +
                       " [m]);\n"
                       "body G < (GC, GS);\n"
                       "point C = point(0 [m], 0 [m], " +
                       Number(kBallRadius + s.gap) +
                       " [m]);\n"
                       "solid S = sphere(C, " +
                       Number(kBallRadius) + " [m], mass = " + Number(s.mass) +
                       " [kg]);\n"
                       "body B < (C, S);\n"
                       "set ground = G;\n"
                       "template N = " +
                       s.normalTemplate +
                       ";\n"
                       "template T = contactParameters(N);\n"
                       "force K = contactGG(S, GS, T);\n"
                       "vector down = vector(0, 0, -1);\n";
    if (s.speed > 0)
        text += "condition v0 = transVelocity(G, down, B, C, " + Number(s.speed) + " [m/s]);\n";
    if (s.gravity)
        text += "gravity earth = parallel(down);\n";
    text += "command run = constRK4(" + Number(s.interval) + " [s], " + Number(s.step) + " [s]);\n";
    return text;
}

// Records the ball's height and vertical speed, and the element's sensors, at every frame.
struct Recorder : RunServices {
    const Part* ball = nullptr;
    dmsSensor* delta = nullptr;
    dmsSensor* gap = nullptr;
    dmsSensor* normalForce = nullptr;
    std::vector<double> times, heights, speeds, deltas, forces;
    bool RecordFrame() override
    {
        const Atom* atom = ball->atom;
        if (!atom)
            return false;
        times.push_back(currentModelTime);
        heights.push_back(atom->position.z);
        speeds.push_back(atom->velocity.z);
        double d = 0, f = 0;
        deltas.push_back(delta->Value(d) ? d : 0.0);
        forces.push_back(normalForce->Value(f) ? f : 0.0);
        return true;
    }
    // Penetration from the ball's height (the surfaces touch at z = r).
    double Penetration(std::size_t i) const { return kBallRadius - heights[i]; }
};

class ContactBall : public ContactSceneTest {
protected:
    dmsSensor* Sensor(const char* name, const char* elementName = "K")
    {
        dmsPassport* element = store->FindByName(elementName);
        return element ? dynamic_cast<dmsSensor*>(dmsNameTable::Find(element->GetNameTable(), name)) : nullptr;
    }

    // Reads the scene, fixes it and runs its command.
    bool Run(const Scene& scene)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(SceneText(scene)), 0) << Last();
        recorder.ball = dynamic_cast<const Part*>(store->FindByName("B"));
        recorder.delta = Sensor("delta");
        recorder.gap = Sensor("gap");
        recorder.normalForce = Sensor("Fn");
        if (!recorder.ball || !recorder.delta || !recorder.gap || !recorder.normalForce)
            return false;
        // The initial velocity is a condition, solved before the run as the program does.
        return RunRecordedWithConditions(recorder);
    }

    // Times of the first entry into and exit from contact, linearly interpolated on the ball's height.
    std::pair<double, double> ContactWindow() const
    {
        const auto& r = recorder;
        double enter = -1, leave = -1;
        for (std::size_t i = 1; i < r.times.size(); ++i) {
            const double a = r.Penetration(i - 1), b = r.Penetration(i);
            const double t = r.times[i - 1] + (r.times[i] - r.times[i - 1]) * (-a) / (b - a);
            if (enter < 0 && a < 0 && b >= 0)
                enter = t;
            else if (enter >= 0 && a >= 0 && b < 0) {
                leave = t;
                break;
            }
        }
        return {enter, leave};
    }

    Recorder recorder;
};

// k = 1e7 N/m^1.5 written as FU = k · deltaU^1.5 at deltaU = 1 mm; no damping.
const char* kHertzNoDamping = "extendedHertz1(0.001 [m], 316.22776601683796 [N], 1 [m/s], 0.001 [m], 0 [N])";

}  // namespace

TEST_F(ContactBall, HertzImpactMatchesTheClosedForm)
{
    Scene scene;
    scene.normalTemplate = kHertzNoDamping;
    scene.speed = 1.0;
    scene.interval = 0.008;
    ASSERT_TRUE(Run(scene)) << Last();
    double deepest = 0;
    for (std::size_t i = 0; i < recorder.times.size(); ++i)
        deepest = std::max(deepest, recorder.Penetration(i));
    const double deltaMax = std::pow(5.0 * 1.0 * 1.0 / (4.0 * 1e7), 0.4);
    EXPECT_NEAR(deltaMax, 1.73286e-3, 1e-8);
    EXPECT_NEAR(deepest, deltaMax, 0.005 * deltaMax);
    const auto [enter, leave] = ContactWindow();
    ASSERT_GT(enter, 0);
    ASSERT_GT(leave, enter);
    EXPECT_NEAR(leave - enter, 5.1003e-3, 0.005 * 5.1003e-3);
    // Back out at the approach speed.
    EXPECT_NEAR(recorder.speeds.back(), 1.0, 0.002);
}

// At rest the contact carries the weight: δ = (m g / k)^(2/3) and "Fn" = m g. A 1 kg ball with k = 1e7 rests at
// 9.8707e-5 m; two steel spheres of radius 0.05 (k = 2.43252e10) pressed by 769.23 N and 6153.85 N rest at 1e-5
// and 4e-5 m (k δ^1.5).
TEST_F(ContactBall, RestingBallCarriesItsWeight)
{
    struct Case {
        const char* name;
        double stiffness;
        double groundRadius;
        double force;  // the weight the contact carries
        double rest;   // the closed form's indentation
        double step;
        double interval;
    };
    const Case cases[] = {
        {"ball", 1e7, kGroundRadius, kG, 9.8707e-5, 1e-4, 1.5},
        {"steel 1e-5", 2.43252e10, kBallRadius, 769.23, 1e-5, 2e-5, 0.3},
        {"steel 4e-5", 2.43252e10, kBallRadius, 6153.85, 4e-5, 2e-5, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        recorder = Recorder{};
        const double rest = std::pow(c.force / c.stiffness, 2.0 / 3.0);
        EXPECT_NEAR(rest, c.rest, 1e-4 * c.rest);
        Scene scene;
        // FU = k · deltaU^1.5 at deltaU = 1 mm; the damping of e = 0.5 for the ball's mass settles it.
        scene.normalTemplate = "extendedHertz2(0.001 [m], " + Number(c.stiffness * std::pow(1e-3, 1.5)) + " [N], " +
                               Number(c.force / kG) + " [kg], 0.5)";
        scene.mass = c.force / kG;
        scene.groundRadius = c.groundRadius;
        scene.gravity = true;
        scene.gap = rest;
        scene.interval = c.interval;
        scene.step = c.step;
        ASSERT_TRUE(Run(scene)) << Last();
        EXPECT_NEAR(recorder.deltas.back(), rest, 0.005 * rest);
        EXPECT_NEAR(recorder.forces.back(), c.force, 0.005 * c.force);
        EXPECT_NEAR(recorder.Penetration(recorder.times.size() - 1), rest, 0.005 * rest);
    }
}

// Kelvin-Voigt, k 1e5, m 1, e 0.5 at 1 m/s. With sticking the oscillator runs its whole half period:
// e = 0.5. Clipped (the default) it leaves when the force reaches zero, earlier and faster: the clipped
// oscillator's closed form gives 0.5503.
TEST_F(ContactBall, KelvinVoigtRestitutionWithAndWithoutSticking)
{
    struct Case {
        const char* name;
        const char* normal;
        double restitution;
    };
    const Case cases[] = {
        {"sticking", "kelvinVoigt2(100000 [N/m], 1 [kg], 0.5, contactSticking = stickingOn:)", 0.5},
        {"clipped", "kelvinVoigt2(100000 [N/m], 1 [kg], 0.5)", 0.5503},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        recorder = Recorder{};
        Scene scene;
        scene.normalTemplate = c.normal;
        scene.speed = 1.0;
        scene.interval = 0.02;
        ASSERT_TRUE(Run(scene)) << Last();
        EXPECT_NEAR(recorder.speeds.back(), c.restitution, 0.005 * c.restitution);
    }
}

TEST_F(ContactBall, ExtendedHertzRestitutionHoldsAcrossSpeeds)
{
    for (double speed : {0.5, 1.0, 2.0}) {
        SCOPED_TRACE(speed);
        TearDown();
        SetUp();
        recorder = Recorder{};
        Scene scene;
        scene.normalTemplate = "extendedHertz2(0.001 [m], 316.22776601683796 [N], 1 [kg], 0.8)";
        scene.speed = speed;
        scene.interval = 0.012 / speed + 0.01;
        ASSERT_TRUE(Run(scene)) << Last();
        EXPECT_NEAR(recorder.speeds.back() / speed, 0.8, 0.004);
    }
}

namespace {

// What the element keeps after each accepted step of a ball resting on a plane.
struct PointRecorder : Recorder {
    const dmsContactForce* element = nullptr;
    std::vector<ContactPointRecord> lastPoints;
    std::size_t lastFrameBytes = 0;
    std::size_t emptyFrameBytes = 0;
    bool RecordFrame() override
    {
        lastPoints = element->ContactPoints();
        std::vector<std::uint8_t> frame;
        element->SaveState(frame);
        lastFrameBytes = frame.size();
        return Recorder::RecordFrame();
    }
};

}  // namespace

// A 1 kg ball on a plane fixed to the ground (Kelvin-Voigt, k 1e5): it settles at δ = m g / k, and every frame
// carries the one contact point, its force on the plane's body (the second geometry) and its frame, in 8 + 153
// bytes after the force element's record.
TEST_F(ContactBall, BallOnAPlaneKeepsItsContactPointInEveryFrame)
{
    const std::string text = "body G = body();\n"
                             "body B = body();\n"
                             "vector up = vector(0, 0, 1);\n"
                             "plane P = plane(up, 0);\n"
                             "body G < (P);\n"
                             "point C = point(0.3 [m], -0.2 [m], 0.0501 [m]);\n"
                             "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n"
                             "body B < (C, S);\n"
                             "set ground = G;\n"
                             "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                             "template T = contactParameters(N);\n"
                             "force K = contactGG(S, P, T);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "command run = constRK4(1 [s], 0.0001 [s]);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    PointRecorder points;
    points.ball = dynamic_cast<const Part*>(store->FindByName("B"));
    points.element = dynamic_cast<const dmsContactForce*>(store->FindByName("K"));
    points.delta = Sensor("delta");
    points.normalForce = Sensor("Fn");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(points.ball && points.element && points.delta && points.normalForce && run);
    std::vector<std::uint8_t> empty;
    points.element->SaveState(empty);
    SetRunServices(&points);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();

    const double rest = kG / 1e5;
    EXPECT_NEAR(0.05 - points.heights.back(), rest, 0.005 * rest);
    EXPECT_NEAR(points.deltas.back(), rest, 0.005 * rest);
    EXPECT_NEAR(points.forces.back(), kG, 0.005 * kG);
    ASSERT_EQ(points.lastPoints.size(), 1u);
    const ContactPointRecord& p = points.lastPoints.front();
    EXPECT_TRUE(p.inContact);
    // A body pair lists the plane's body first: its point beneath the ball, then the ball's lowest point.
    EXPECT_NEAR(p.pointA.x, 0.3, 1e-9);
    EXPECT_NEAR(p.pointA.y, -0.2, 1e-9);
    EXPECT_NEAR(p.pointA.z, 0.0, 1e-12);
    EXPECT_NEAR(p.pointB.z, -rest, 0.005 * rest);
    // The normal is vertical; the force on the ball (the second geometry's body) carries its weight.
    EXPECT_NEAR(std::abs(p.frame.column(2).z), 1.0, 1e-12);
    EXPECT_NEAR(p.force.z, kG, 0.005 * kG);
    EXPECT_EQ(p.ordinalA, store->FindByName("G")->ListOrdinal());
    EXPECT_EQ(p.ordinalB, store->FindByName("B")->ListOrdinal());
    // The frame of the element without points holds the count 0; the one point adds 153 bytes.
    EXPECT_EQ(points.lastFrameBytes, empty.size() + 153);
}

// The example model as shipped: the ball falls 0.2 m (impact at √(2 g h)) and leaves the floor with the clipped
// Kelvin-Voigt restitution 0.5503 of that speed.
TEST_F(ContactBall, ExampleModelRunsAndBounces)
{
    const auto file = mekvora::test::dataDir().parent_path().parent_path() / "examples" / "contact-ball.mlr";
    currentModelTime = 0;
    ASSERT_EQ(Read(mekvora::test::readFile(file)), 0) << Last();
    recorder.ball = dynamic_cast<const Part*>(store->FindByName("ball"));
    recorder.delta = Sensor("delta", "impact");
    recorder.normalForce = Sensor("Fn", "impact");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("drop"));
    ASSERT_TRUE(recorder.ball && recorder.delta && recorder.normalForce && run);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    const double impact = std::sqrt(2 * kG * 0.2);
    const double rebound = *std::max_element(recorder.speeds.begin(), recorder.speeds.end());
    EXPECT_NEAR(rebound, 0.5503 * impact, 0.01 * 0.5503 * impact);
}

// A ball of radius 0.05 launched along a plane at 2 m/s without spin, Coulomb friction μ 0.3: it slides until
// v = 5/7 v0 = 1.42857 m/s at t = 2 v0 / (7 μ g) = 0.19423 s, then rolls at that speed. The friction's moment
// about the ball's centre is what spins it up. The ball starts 1e-7 m above the plane: a pair already
// penetrating at its first evaluation never enters contact.
TEST_F(ContactBall, SlidingBallStartsRollingAtTheClosedFormSpeed)
{
    const std::string text = "body G = body();\n"
                             "body B = body();\n"
                             "vector up = vector(0, 0, 1);\n"
                             "plane P = plane(up, 0);\n"
                             "body G < (P);\n"
                             "point C = point(0 [m], 0 [m], 0.0500001 [m]);\n"
                             "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n"
                             "body B < (C, S);\n"
                             "set ground = G;\n"
                             "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\n"
                             "template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                             "template T = contactParameters(N, frictionParameters = F);\n"
                             "force K = contactGG(S, P, T);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "condition v0 = transVelocity(G, ex, B, C, 2 [m/s]);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    struct Along : Recorder {
        std::vector<double> vx;
        bool RecordFrame() override
        {
            vx.push_back(ball->atom ? ball->atom->velocity.x : 0.0);
            return Recorder::RecordFrame();
        }
    } along;
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    along.ball = dynamic_cast<const Part*>(store->FindByName("B"));
    along.delta = Sensor("delta");
    along.normalForce = Sensor("Fn");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(along.ball && along.delta && along.normalForce && run);
    SetRunServices(&along);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver) && run->Execute()) << Last();
    store->ReleaseModel();

    const double rolling = 5.0 / 7.0 * 2.0;
    ASSERT_GT(along.vx.size(), 10u);
    EXPECT_NEAR(along.vx.front(), 2.0, 1e-9);
    // The first frame within 0.1 % of the rolling speed.
    double start = -1;
    for (std::size_t i = 0; i < along.vx.size(); ++i) {
        if (std::abs(along.vx[i] - rolling) < 1e-3 * rolling) {
            start = along.times[i];
            break;
        }
    }
    EXPECT_NEAR(start, 2 * 2.0 / (7 * 0.3 * kG), 0.01 * 0.19423);
    EXPECT_NEAR(along.vx.back(), rolling, 0.005 * rolling);
}

// An element written with "work = off:" starts switched off: it applies nothing and the ball falls through the
// floor freely, z = z0 − g t² / 2.
TEST_F(ContactBall, ElementSwitchedOffByItsWorkKeyAppliesNothing)
{
    Scene scene;
    scene.normalTemplate = "kelvinVoigt2(100000 [N/m], 1 [kg], 0.5)";
    scene.gravity = true;
    scene.gap = 1e-3;
    scene.interval = 0.2;
    scene.step = 1e-4;
    std::string text = SceneText(scene);
    const std::string element = "contactGG(S, GS, T)";
    text.replace(text.find(element), element.size(), "contactGG(S, GS, T, work = off:)");
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    recorder.ball = dynamic_cast<const Part*>(store->FindByName("B"));
    recorder.delta = Sensor("delta");
    recorder.normalForce = Sensor("Fn");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(recorder.ball && recorder.delta && recorder.normalForce && run);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    const double t = recorder.times.back();
    EXPECT_NEAR(t, 0.2, 1e-9);
    EXPECT_NEAR(recorder.heights.back(), kBallRadius + 1e-3 - 0.5 * kG * t * t, 1e-9);
    for (double f : recorder.forces) {
        EXPECT_EQ(f, 0.0);
    }
}

// From rest on a 20° slope (gravity turned by 20° against a level plane), Coulomb μ 0.3: the ball rolls without
// sliding (μ > 2/7 tan θ) and accelerates at 5/7 g sin θ = 2.39577 m/s². Half a second keeps it on the plane's
// sheet.
TEST_F(ContactBall, BallRollsDownASlopeAtFiveSeventhsOfTheSlidingAcceleration)
{
    const double angle = 20.0 * std::acos(-1.0) / 180.0;
    const std::string text = "body G = body();\n"
                             "body B = body();\n"
                             "vector up = vector(0, 0, 1);\n"
                             "plane P = plane(up, 0);\n"
                             "body G < (P);\n"
                             "point C = point(0 [m], 0 [m], 0.0500001 [m]);\n"
                             "solid S = sphere(C, 0.05 [m], mass = 1 [kg]);\n"
                             "body B < (C, S);\n"
                             "set ground = G;\n"
                             "template N = kelvinVoigt2(1000000 [N/m], 1 [kg], 0.5);\n"
                             "template F = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                             "template T = contactParameters(N, frictionParameters = F);\n"
                             "force K = contactGG(S, P, T);\n"
                             "vector slope = vector(" +
                             Number(std::sin(angle)) + ", 0, " + Number(-std::cos(angle)) +
                             ");\n"
                             "gravity earth = parallel(slope);\n"
                             "command run = constRK4(0.5 [s], 0.0001 [s]);\n";
    struct Along : Recorder {
        std::vector<double> vx;
        bool RecordFrame() override
        {
            vx.push_back(ball->atom ? ball->atom->velocity.x : 0.0);
            return Recorder::RecordFrame();
        }
    } along;
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    along.ball = dynamic_cast<const Part*>(store->FindByName("B"));
    along.delta = Sensor("delta");
    along.normalForce = Sensor("Fn");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(along.ball && along.delta && along.normalForce && run);
    SetRunServices(&along);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    const double a = 5.0 / 7.0 * kG * std::sin(angle);
    EXPECT_NEAR(a, 2.39577, 1e-5);
    EXPECT_NEAR(along.times.back(), 0.5, 1e-9);
    EXPECT_NEAR(along.vx.back(), 0.5 * a, 0.005 * 0.5 * a);
    // Pressed by the normal part of the weight.
    EXPECT_NEAR(along.forces.back(), kG * std::cos(angle), 0.005 * kG);
}

// "contactPS2": the sphere of radius RC about a body's point rests on a plane at δ = m g / k (Kelvin-Voigt).
TEST_F(ContactBall, SphereAboutAPointRestsOnAPlane)
{
    const std::string text = "body G = body();\n"
                             "body B = body();\n"
                             "vector up = vector(0, 0, 1);\n"
                             "plane P = plane(up, 0);\n"
                             "body G < (P);\n"
                             "point C = point(0 [m], 0 [m], 0.0501 [m]);\n"
                             "node CN = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP mass = massNode(CN, 1 [kg], inertia);\n"
                             "body B < (C, CN, mass);\n"
                             "set ground = G;\n"
                             "template N = kelvinVoigt2(100000 [N/m], 1 [kg], 0.5);\n"
                             "template T = contactParameters(N);\n"
                             "force K = contactPS2(C, P, T, RC = 0.05 [m]);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "command run = constRK4(1 [s], 0.0001 [s]);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    recorder.ball = dynamic_cast<const Part*>(store->FindByName("B"));
    recorder.delta = Sensor("delta");
    recorder.normalForce = Sensor("Fn");
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(recorder.ball && recorder.delta && recorder.normalForce && run);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_EQ(dynamic_cast<const dmsContactForce*>(store->FindByName("K"))->KindMask(), 3u);
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    const double rest = kG / 1e5;
    EXPECT_NEAR(recorder.deltas.back(), rest, 0.005 * rest);
    EXPECT_NEAR(recorder.forces.back(), kG, 0.005 * kG);
    EXPECT_NEAR(kBallRadius - recorder.heights.back(), rest, 0.005 * rest);
}

// The laws with a limit carry the weight where their elastic part equals m g: Kelvin-Voigt with d0,
// d0 / (d0 − δ) · k δ = m g gives δ = m g d0 / (k d0 + m g); the rubber layer h, h / (h − δ) · k δ = m g gives
// δ = m g h / (k h + m g), with k = (1 − deltaU / h) · FU / deltaU. A sticking Kelvin-Voigt law rests at m g / k.
TEST_F(ContactBall, EveryNormalLawRestsWhereItsElasticPartCarriesTheWeight)
{
    struct Case {
        const char* name;
        std::string law;
        double rest;  // the closed form's indentation
    };
    const double kd0 = 1e5 * 1e-3;
    const double rubber = (1.0 - 0.5) * 100.0 / 0.005;  // 1e4 N/m
    const Case cases[] = {
        {"Kelvin-Voigt d0", "kelvinVoigt1(100000 [N/m], 400 [N s/m], d0 = 0.001 [m])", kG * 1e-3 / (kd0 + kG)},
        {"rubber", "rubberLike(0.01 [m], 0.005 [m], 100 [N], 1 [m/s], 0.001 [m], 50 [N])",
         kG * 0.01 / (rubber * 0.01 + kG)},
        {"sticking", "kelvinVoigt2(100000 [N/m], 1 [kg], 0.3, contactSticking = stickingOn:)", kG / 1e5},
    };
    EXPECT_NEAR(cases[0].rest, 8.93090e-5, 1e-9);
    EXPECT_NEAR(cases[1].rest, 8.93090e-4, 1e-8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        recorder = Recorder{};
        Scene scene;
        scene.normalTemplate = c.law;
        scene.gravity = true;
        scene.gap = 1e-4;
        scene.interval = 1.5;
        scene.step = 1e-4;
        ASSERT_TRUE(Run(scene)) << Last();
        EXPECT_NEAR(recorder.deltas.back(), c.rest, 0.005 * c.rest);
        EXPECT_NEAR(recorder.forces.back(), kG, 0.005 * kG);
        EXPECT_NEAR(recorder.Penetration(recorder.times.size() - 1), c.rest, 0.005 * c.rest);
    }
}
