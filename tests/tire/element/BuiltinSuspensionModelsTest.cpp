// The built-in suspension models inserted into small host models by their library names, the host binding the
// models' bodies, points and parameters to its own. Expected values from closed forms: the spring's compression
// force k (L0 - L) + F0 (and its bump stop) balancing a weight, its period 2 pi sqrt(m / k); the damper's terminal
// speeds m g / c on rebound and on bump and its end stops; the lever swinging as a physical pendulum of its declared
// mass and inertia about its bushings' axis (the period from the arithmetic-geometric mean); the running gear carrying
// a body by its tires (the weights' sum), standing at its design height under the load that its springs' preload holds
// there (virtual work over the lever ratio), a wheel rate that grows with the spring rate by the lever ratio squared,
// and its body kept by the default run within twice its static deflection (tire and spring rates).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "model/core/dmsObjectStore.h"
#include "project/library/ModelLibrary.h"
#include "tests/support/TireRunFixture.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/dmsTireRoad.h"

namespace {

constexpr double g = 9.80665;

struct Quiet : RunServices {
    bool ConfirmResultsLoss() override { return true; }
};

// Run services that call `record` at every frame.
struct FrameCallback : Quiet {
    std::function<void()> record;
    bool RecordFrame() override
    {
        record();
        return true;
    }
};

// The bindings of a model inserted between the ground and b: hanging from A down to b's point P, or standing on
// the ground's origin O up to P.
std::string SlideBindings(bool hanging)
{
    return hanging ? "#body upper = base, #body lower = b, #point top = A, #point bottom = P"
                   : "#body upper = b, #body lower = base, #point top = P, #point bottom = O";
}

// A ground with a point A 1 m above its origin and a body b of mass m at 0.6 m (or 0.3 m) on a vertical slide;
// `insert` is the statement that inserts the model under test.
std::string SlideHost(double m, double z, const std::string& insert, const char* command = "")
{
    return "body base \"ground\" = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "point A = point(0 [m], 0 [m], 1 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, A, N);\n"
           "tensor J = mainTensor(0.1 [kg m2], 0.1 [kg m2], 0.1 [kg m2]);\n"
           "body b = body();\n"
           "point P = point(0 [m], 0 [m], " +
           std::to_string(z) +
           " [m]);\n"
           "node cm = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mb = massNode(cm, " +
           std::to_string(m) +
           " [kg], J);\n"
           "body b < (P, cm, mb);\n"
           "joint slide = translational(base, b, P, ez);\n" +
           insert +
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n" +
           command + "set ground = base;\n";
}

class BuiltinSuspensionModelsTest : public TireRunFixture {
protected:
    static void SetUpTestSuite()
    {
        TireRunFixture::SetUpTestSuite();
        InstallModelLibraryLookups();  // the class strings name built-in models
    }

    void Fresh()
    {
        TearDown();
        SetUp();
        currentModelTime = 0;
    }

    // The displacement of a point of a body (given where it stood in the model) after the static equilibrium of
    // the model read; `then` reads more of the solved model before it is released.
    bool SolveStatics(const std::function<void()>& then)
    {
        Quiet services;
        SetRunServices(&services);
        if (!store->FixModel())
            return false;
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        const bool solved = statics && statics->Execute();
        if (solved)
            then();
        store->ReleaseModel();
        SetRunServices(nullptr);
        return solved;
    }

    // Reads the built-in running gear as the whole model, followed by `more`; the reader's code.
    int ReadRunningGear(const std::string& more = "")
    {
        const auto entry = ModelLibrary::FindBuiltinEntry(":moduleW/L2P");
        EXPECT_TRUE(entry && entry->hasText);
        if (!entry)
            return -1;
        return Read(std::string(entry->text) + more);
    }

    Vector3 Moved(const char* body, const Vector3& at) const
    {
        const auto* part = dynamic_cast<const Part*>(store->FindByName(body));
        EXPECT_NE(part, nullptr) << body;
        return part ? part->globalFrame().toGlobal(at) - at : Vector3{NAN, NAN, NAN};
    }

    double Sensor(const char* name) const
    {
        auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
        EXPECT_NE(sensor, nullptr) << name;
        double v = NAN;
        return sensor && sensor->Value(v) ? v : NAN;
    }
};

// The spring hanging from A holds b (tension k (L - L0) - F0 = m g), and standing on the ground under b it carries
// it (k (L0 - L) + F0 = m g), beyond its travel with the bump stop ten times as stiff: k (L0 - L) + F0 +
// 10 k (L0 - s - L) = m g.
TEST_F(BuiltinSuspensionModelsTest, TheSpringBalancesAWeightAtTheLengthOfItsLaw)
{
    const struct {
        const char* what;
        bool hanging;
        double m, k, L0, F0, stop, expectedLength;
    } cases[] = {
        {"hanging, the built-in rate", true, 10, 30000, 0.38, 0, 0.08, 0.38 + 10 * g / 30000},
        {"hanging with preload", true, 10, 2000, 0.3, 50, 0.08, 0.3 + (10 * g + 50) / 2000},
        {"standing", false, 10, 2000, 0.38, 0, 0.08, 0.38 - 10 * g / 2000},
        {"standing with preload", false, 10, 2000, 0.38, 30, 0.08, 0.38 - (10 * g - 30) / 2000},
        {"standing on the bump stop", false, 20, 2000, 0.38, 0, 0.05,
         (2000 * 0.38 + 10 * 2000 * (0.38 - 0.05) - 20 * g) / (11 * 2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::string bindings = SlideBindings(c.hanging);
        const std::string insert =
            "string sm = stringClass(\"SDE\", \":moduleW/spring\");\n"
            "scalar k = " +
            std::to_string(c.k) + " [N/m];\nscalar L0 = " + std::to_string(c.L0) +
            " [m];\nscalar F0 = " + std::to_string(c.F0) + " [N];\nscalar s = " + std::to_string(c.stop) +
            " [m];\n"
            "assembly S = assembly(sm, N, " +
            bindings +
            ", #scalar stiffness = k, #scalar freeLength = L0, #scalar preload = F0, #scalar bumpStop = s);\n";
        const double z0 = c.hanging ? 0.6 : 0.3;
        ASSERT_EQ(Read(SlideHost(c.m, z0, insert)), 0) << Last();
        double z = NAN;
        ASSERT_TRUE(SolveStatics([&] { z = z0 + Moved("b", {0, 0, z0}).z; })) << Last();
        const double length = c.hanging ? 1 - z : z;
        EXPECT_NEAR(length, c.expectedLength, 1e-6);
    }
}

// Let go 2 cm above its resting place, b bounces on the hanging spring with the period 2 pi sqrt(m / k).
TEST_F(BuiltinSuspensionModelsTest, AMassOnTheSpringBouncesWithItsPeriod)
{
    const double m = 10, k = 4000, L0 = 0.38;
    const double rest = 1 - (L0 + m * g / k);
    ASSERT_EQ(Read(SlideHost(m, rest + 0.02,
                             "string sm = stringClass(\"SDE\", \":moduleW/spring\");\n"
                             "scalar k = 4000 [N/m];\n"
                             "assembly S = assembly(sm, N, #body upper = base, #body lower = b, #point top = A, "
                             "#point bottom = P, #scalar stiffness = k);\n",
                             "command run = constRK4(1 [s], 0.0002 [s]);\n")),
              0)
        << Last();
    BodyFrames frames;
    frames.body = dynamic_cast<const Part*>(store->FindByName("b"));
    ASSERT_TRUE(RunRecorded(frames)) << Last();
    // The times at which the velocity turns from falling to rising: one period apart.
    std::vector<double> turns;
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        const double a = frames.velocities[i - 1].z, b = frames.velocities[i].z;
        if (a < 0 && b >= 0)
            turns.push_back(frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * (-a) / (b - a));
    }
    ASSERT_GE(turns.size(), 2u);
    EXPECT_NEAR(turns[1] - turns[0], 2 * std::numbers::pi * std::sqrt(m / k), 1e-4);
}

// Falling, b draws the damper out (rebound) when it hangs from A and pushes it in (bump) when it stands on it;
// after many time constants m / c it sinks at m g / c.
TEST_F(BuiltinSuspensionModelsTest, TheDamperLetsAWeightSinkAtTheSpeedOfItsStroke)
{
    const struct {
        const char* what;
        bool hanging;
        double m, c;
    } cases[] = {{"rebound", true, 20, 4500}, {"bump", false, 20, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::string bindings = SlideBindings(c.hanging);
        // Hanging 0.4 m below A or standing 0.4 m tall: the damper's middle length, 80 mm from its end stops.
        ASSERT_EQ(Read(SlideHost(c.m, c.hanging ? 0.6 : 0.4,
                                 "string dm = stringClass(\"SDE\", \":moduleW/damper\");\n"
                                 "assembly D = assembly(dm, N, " +
                                     bindings + ");\n",
                                 "command run = constRK4(0.3 [s], 0.0002 [s]);\n")),
                  0)
            << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("b"));
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        ASSERT_FALSE(frames.velocities.empty());
        EXPECT_NEAR(frames.velocities.back().z, -c.m * g / c.c, 1e-6);
    }
}

// At rest the damper gives no force, and a weight comes to lie on its end stops (500 kN/m) at half its stroke of
// 160 mm from its middle length of 400 mm: drawn out to 0.48 m + m g / 5e5 hanging, pushed in to 0.32 m - m g / 5e5
// standing.
TEST_F(BuiltinSuspensionModelsTest, TheDamperHoldsAWeightOnlyOnTheStopsAtTheEndsOfItsStroke)
{
    const struct {
        const char* what;
        bool hanging;
        double m, expectedLength;
    } cases[] = {{"drawn out", true, 20, 0.48 + 20 * g / 5e5}, {"pushed in", false, 20, 0.32 - 20 * g / 5e5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        const std::string bindings = SlideBindings(c.hanging);
        const double z0 = c.hanging ? 0.6 : 0.4;
        ASSERT_EQ(Read(SlideHost(c.m, z0,
                                 "string dm = stringClass(\"SDE\", \":moduleW/damper\");\n"
                                 "assembly D = assembly(dm, N, " +
                                     bindings + ");\n")),
                  0)
            << Last();
        double z = NAN;
        ASSERT_TRUE(SolveStatics([&] { z = z0 + Moved("b", {0, 0, z0}).z; })) << Last();
        EXPECT_NEAR(c.hanging ? 1 - z : z, c.expectedLength, 1e-6);
    }
}

// The lever hangs on its two bushings from the ground: its pivots lie on a line along x, its mass centre in the
// middle of its three points, (-133.3, 483.3, -6.67) mm, 133.5 mm from that line and almost level with it. Let go
// there, it swings as a pendulum of moment of inertia Ixx + m d^2 through the angle theta0 from the vertical; the
// half period is pi sqrt(I / (m g d)) / AGM(1, cos(theta0 / 2)).
TEST_F(BuiltinSuspensionModelsTest, TheLeverSwingsOnItsBushingsWithItsDeclaredMassAndInertia)
{
    for (const double mass : {6.0, 4.0}) {
        SCOPED_TRACE(mass);
        Fresh();
        const std::string text = "body base \"ground\" = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "body base < (O, N);\n"
                                 "string lm = stringClass(\"lever\", \":moduleW/parts/lever\");\n"
                                 "scalar m = " +
                                 std::to_string(mass) +
                                 " [kg];\n"
                                 "assembly L = assembly(lm, N, #body parent = base, #scalar mass = m);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "command run = constRK4(0.8 [s], 0.0001 [s]);\n"
                                 "set ground = base;\n";
        ASSERT_EQ(Read(text), 0) << Last();
        BodyFrames frames;
        frames.body = dynamic_cast<const Part*>(store->FindByName("L.arm"));
        ASSERT_NE(frames.body, nullptr);
        ASSERT_TRUE(RunRecorded(frames)) << Last();
        // The first time after the start at which the arm stops turning: half a period.
        double half = NAN;
        for (std::size_t i = 2; i < frames.times.size(); ++i) {
            const double a = frames.angularVelocities[i - 1].x, b = frames.angularVelocities[i].x;
            if (a != 0 && (a < 0) != (b < 0)) {
                half = frames.times[i - 1] + (frames.times[i] - frames.times[i - 1]) * a / (a - b);
                break;
            }
        }
        const double dy = (350 + 350 + 750) / 3.0 * 1e-3 - 0.35, dz = -20 / 3.0 * 1e-3;
        const double d = std::hypot(dy, dz);
        const double inertia = 0.1 + mass * d * d;
        const double theta0 = std::atan2(dy, -dz);
        double a = 1, b = std::cos(theta0 / 2);
        for (int i = 0; i < 10; ++i) {
            const double mean = (a + b) / 2;
            b = std::sqrt(a * b);
            a = mean;
        }
        EXPECT_NEAR(half, std::numbers::pi * std::sqrt(inertia / (mass * g * d)) / a, 1e-3);
    }
}

// The wheel inserted into another model stands on that model's ground when the host binds its base to it; the
// wheel's own gravity does not add to the host's.
TEST_F(BuiltinSuspensionModelsTest, TheWheelStandsOnTheGroundItsBaseIsBoundTo)
{
    ASSERT_EQ(Read("body ground \"ground\" = body();\n"
                   "point O = point(0 [m], 0 [m], 0 [m]);\n"
                   "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "body ground < (O, N);\n"
                   "string wm = stringClass(\"wheel\", \":moduleW/wheel\");\n"
                   "assembly W = assembly(wm, N, #body base = ground);\n"
                   "vector down = vector(0, 0, -1);\n"
                   "gravity earth = parallel(down);\n"
                   "set ground = ground;\n"),
              0)
        << Last();
    double rz = NAN;
    ASSERT_TRUE(SolveStatics([&] { rz = Sensor("W.contact.Rz"); })) << Last();
    EXPECT_NEAR(rz, 25 * g, 1e-3 * 25 * g);
}

// The running gear read by itself: its body of 520 kg stands on the springs and tires, held by the stand's springs
// from moving sideways and turning; at the static equilibrium the tires carry the body and the 70 kg of the
// knuckles, wheels and levers.
TEST_F(BuiltinSuspensionModelsTest, TheRunningGearReadByItselfStands)
{
    ASSERT_EQ(ReadRunningGear(), 0) << Last();
    double left = NAN, right = NAN;
    ASSERT_TRUE(SolveStatics([&] {
        left = Sensor("leftWheel.contact.Rz");
        right = Sensor("rightWheel.contact.Rz");
    })) << Last();
    EXPECT_NEAR(left + right, (520 + 70) * g, 1e-4 * 590 * g);
    EXPECT_NEAR(left, right, 1e-6 * left);
}

// The running gear inserted under a body on a vertical slide, its own body bound to that one and given the mass
// M - 1 kg (so the two weigh M), its stand taken off. Its levers are horizontal and parallel at the design
// position, so there the knuckle moves straight up with the lower ball joint, and the strut's lower point moves by
// 220 / 340 of that. By virtual work the tire load that the spring's 4000 N preload holds at the design position is
// 4000 * 220 / 340 + g (12 + 15 + 5 / 3 + 3 / 3) (knuckle, wheel, and the levers' mass centres at a third of their
// length), and the tires carry (M + 70 kg) g: M = 517.19 kg keeps the wheel centres at the design height relative to
// the body. Bushings are made stiff to leave their give out.
TEST_F(BuiltinSuspensionModelsTest, TheRunningGearCarriesABodyAtItsDesignHeight)
{
    const double ratio = 220.0 / 340.0;
    const double designLoad = 4000 * ratio + g * (12 + 15 + 5.0 / 3 + 1);
    const double designMass = 2 * designLoad / g - 70;
    // The relative height of the left wheel centre and the left tire's load under the body of mass M with the
    // spring rate k.
    auto stand = [&](double mass, double k, double& relative, double& load) {
        Fresh();
        const std::string text =
            "body ground \"ground\" = body();\n"
            "point O = point(0 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\n"
            "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
            "body ground < (O, N);\n"
            "tensor J = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
            "body car = body();\n"
            "point C = point(0 [m], 0 [m], 0.7 [m]);\n"
            "node cm = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
            "MIP carMass = massNode(cm, 1 [kg], J);\n"
            "body car < (C, cm, carMass);\n"
            "joint slide = translational(ground, car, C, ez);\n"
            "string axle = stringClass(\"moduleW\", \":moduleW/L2P\");\n"
            "scalar none = 0 [N/m];\n"
            "scalar stiff = 1e8 [N/m];\n"
            "scalar k = " +
            std::to_string(k) +
            " [N/m];\n"
            "scalar M = " +
            std::to_string(mass - 1) +
            " [kg];\n"
            "assembly A = assembly(axle, N, #body base = ground, #body frame = car, "
            "#scalar mountRate = none, #scalar p31_2 = M, #scalar p04_4 = stiff, #scalar p05_4 = stiff, "
            "#scalar p09_1 = k);\n"
            "vector down = vector(0, 0, -1);\n"
            "gravity earth = parallel(down);\n"
            "set ground = ground;\n";
        ASSERT_EQ(Read(text), 0) << Last();
        const Vector3 centre{0, 0.7, 0.447};
        double right = NAN;
        ASSERT_TRUE(SolveStatics([&] {
            relative = (Moved("A.leftKnuckle", centre) - Moved("car", centre)).z;
            load = Sensor("A.leftWheel.contact.Rz");
            right = Sensor("A.rightWheel.contact.Rz");
        })) << Last();
        EXPECT_NEAR(load + right, (mass + 70) * g, 1e-4 * mass * g);
        EXPECT_NEAR(load, right, 1e-6 * load);
    };
    double relative = NAN, load = NAN;
    stand(designMass, 45000, relative, load);
    EXPECT_NEAR(relative, 0, 2e-5);
    EXPECT_NEAR(load, designLoad, 1e-3 * designLoad);
    // Ten kilograms either side move the wheel by the wheel rate: its geometric part, which comes from the preloads
    // and the lever's shape, does not depend on the spring rate, so the rates of two springs differ by
    // (k2 - k1) ratio^2.
    double rates[2];
    const double springs[2] = {45000, 60000};
    for (int i = 0; i < 2; ++i) {
        double lowZ = NAN, lowLoad = NAN, highZ = NAN, highLoad = NAN;
        stand(designMass - 10, springs[i], lowZ, lowLoad);
        stand(designMass + 10, springs[i], highZ, highLoad);
        rates[i] = (highLoad - lowLoad) / (highZ - lowZ);
    }
    EXPECT_NEAR(rates[1] - rates[0], (springs[1] - springs[0]) * ratio * ratio, 0.005 * 15000 * ratio * ratio);
}

// Shifting the steering rack by s moves the tie rods' inner joints sideways; the rods keep their straight-ahead
// length, so each knuckle turns about its kingpin (the line through its ball joints) by delta with
// (u x r_t) . y delta = s, r_t the tie rod's outer joint from the axis, and the wheel centre moves forward by
// (u x r_c) . x delta (first order in s).
TEST_F(BuiltinSuspensionModelsTest, ShiftingTheRackSteersTheWheels)
{
    auto centreX = [&](double shift) {
        Fresh();
        const std::string text = "body ground \"ground\" = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "body ground < (O, N);\n"
                                 "string axle = stringClass(\"moduleW\", \":moduleW/L2P\");\n"
                                 "scalar shift = " +
                                 std::to_string(shift * 1000) +
                                 " [mm];\n"
                                 "assembly A = assembly(axle, N, #body base = ground, #scalar p08_2 = shift);\n"
                                 "vector down = vector(0, 0, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "set ground = ground;\n";
        double x = NAN;
        EXPECT_EQ(Read(text), 0) << Last();
        EXPECT_TRUE(SolveStatics([&] { x = Moved("A.leftKnuckle", {0, 0.7, 0.447}).x; })) << Last();
        return x;
    };
    const Vector3 lowerBall{0, 0.64, 0.3}, upperBall{0, 0.61, 0.65}, tieOuter{-0.13, 0.6, 0.4}, centre{0, 0.7, 0.447};
    const Vector3 u = (upperBall - lowerBall) * (1 / length(upperBall - lowerBall));
    const double shift = 0.002;
    const double delta = shift / cross(u, tieOuter - lowerBall).y;
    const double expected = cross(u, centre - lowerBall).x * delta;
    const double straight = centreX(0), steered = centreX(shift);
    // Straight ahead the wheel stays where it was built but for the give of its bushings (some micrometres).
    EXPECT_NEAR(straight, 0, 1e-4);
    EXPECT_NEAR(steered - straight, expected, 0.03 * std::fabs(expected));
}

// A wheel of the running gear's load (295 kg) on the built-in wheel's tire, its stand holding it upright and from
// turning but free sideways, under a weight that leans by a tenth towards +y; the tire's axis given as +y (a left
// wheel) or -y (a right wheel of a mirrored axle). The tire is the same either side of its plane: the two runs give
// the same normal reaction and aligning moment, and the lateral reaction, camber and overturning moment, measured
// along the contact frame's axes (which turn round with the axis), of opposite signs, frame by frame.
TEST_F(BuiltinSuspensionModelsTest, AWheelWithItsAxisReversedGivesTheSameForcesMirrored)
{
    struct Frame {
        double rz, ry, camber, mx, mz;
    };
    auto run = [&](const char* axis, std::vector<Frame>& frames) {
        Fresh();
        const std::string text = "body base \"ground\" = body();\n"
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "vector ex = vector(1, 0, 0);\n"
                                 "vector ey = vector(0, 1, 0);\n"
                                 "vector axis = " +
                                 std::string(axis) +
                                 ";\n"
                                 "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
                                 "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "body base < (O, ex, ey, N);\n"
                                 "road way = plane(N, 10 [m], 4 [m]);\n"
                                 "tensor J = mainTensor(0.5 [kg m2], 0.9 [kg m2], 0.5 [kg m2]);\n"
                                 "body hub = body();\n"
                                 "point centre = point(0 [m], 0 [m], 447 [mm]);\n"
                                 "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "MIP m = massNode(cm, 295 [kg], J);\n"
                                 "body hub < (centre, cm, m);\n"
                                 "scalar k = 1000000 [N/m];\n"
                                 "point axisPoint = point(0 [m], 300 [mm], 447 [mm]);\n"
                                 "point topPoint = point(0 [m], 0 [m], 747 [mm]);\n"
                                 "force slide = springTrans(base, centre, ex, hub, centre, k);\n"
                                 "force yaw = springTrans(base, axisPoint, ex, hub, axisPoint, k);\n"
                                 "force tilt = springTrans(base, topPoint, ey, hub, topPoint, k);\n"
                                 "template G = tireGeom(300 [mm], 450 [mm], 254 [mm], 170 [mm]);\n"
                                 "template P = tireParams(G, 4000 [N], 0.02 [m], 50000 [N/rad]);\n"
                                 "force contact = tire(way, centre, axis, list(hub), P);\n"
                                 "vector down = vector(0, 0.1, -1);\n"
                                 "gravity earth = parallel(down);\n"
                                 "command run = constRK4(0.15 [s], 0.0005 [s]);\n"
                                 "set ground = base;\n";
        ASSERT_EQ(Read(text), 0) << Last();
        BodyFrames recorded;
        recorded.body = dynamic_cast<const Part*>(store->FindByName("hub"));
        recorded.probe = [&] {
            frames.push_back({Sensor("contact.Rz"), Sensor("contact.Ry"), Sensor("contact.gamma"), Sensor("contact.Mx"),
                              Sensor("contact.Mz")});
            return 0.0;
        };
        ASSERT_TRUE(RunRecorded(recorded)) << Last();
    };
    std::vector<Frame> left, right;
    run("vector(0, 1, 0)", left);
    run("vector(0, -1, 0)", right);
    ASSERT_EQ(left.size(), right.size());
    ASSERT_GT(left.size(), 100u);
    for (std::size_t i = 0; i < left.size(); ++i) {
        SCOPED_TRACE(i);
        const Frame &a = left[i], &b = right[i];
        const double force = 1e-6 * (1 + std::abs(a.rz)), moment = 1e-6 * (1 + std::abs(a.rz));
        EXPECT_NEAR(b.rz, a.rz, force);
        EXPECT_NEAR(b.ry, -a.ry, force);
        EXPECT_NEAR(b.camber, -a.camber, 1e-9);
        EXPECT_NEAR(b.mx, -a.mx, moment);
        EXPECT_NEAR(b.mz, a.mz, moment);
    }
}

// The running gear read by itself, brought to its static equilibrium and run from there. `command` is its dynamics
// command; each frame records both tires' normal and lateral reactions and cambers and the knuckles' wheel centres.
class RunningGearStandingStillTest : public BuiltinSuspensionModelsTest {
protected:
    struct Frame {
        double time;
        double rz[2], ry[2], rx[2], camber[2];
        Vector3 centre[2];
    };

    bool StandAndRun(const std::string& command, std::vector<Frame>& frames)
    {
        if (ReadRunningGear("command run = " + command + ";\n") != 0)
            return false;
        FrameCallback recorder;
        const char* side[2] = {"left", "right"};
        const Vector3 centres[2] = {{0, 0.7, 0.447}, {0, -0.7, 0.447}};
        recorder.record = [&] {
            Frame f{currentModelTime, {}, {}, {}, {}, {}};
            for (int i = 0; i < 2; ++i) {
                const std::string tire = std::string(side[i]) + "Wheel.contact.";
                f.rz[i] = Sensor((tire + "Rz").c_str());
                f.ry[i] = Sensor((tire + "Ry").c_str());
                f.rx[i] = Sensor((tire + "Rx").c_str());
                f.camber[i] = Sensor((tire + "gamma").c_str());
                f.centre[i] = centres[i] + Moved((std::string(side[i]) + "Knuckle").c_str(), centres[i]);
            }
            frames.push_back(f);
        };
        SetRunServices(&recorder);
        bool ran = false;
        if (store->FixModel()) {
            auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
            if (statics && statics->Execute()) {
                recorder.record();  // the static state
                ran = Dynamics("run")->Execute();
            }
            store->ReleaseModel();
        }
        SetRunServices(nullptr);
        return ran;
    }
};

// Standing still, nothing moves: the tires keep carrying the body and the 70 kg of the knuckles, wheels and levers,
// (520 + 70) g / 2 each, at the camber of the static state (the tires' compliance takes its static turn M / k, some
// 0.5 N m over 30.6 kN m/rad, at the first step), and the wheel centres stay where statics left them. The
// braked wheels' sliding friction, mu N over the 1 mm/s of slip below which it is scaled down, acting at the loaded
// radius against the hub's and knuckle's roll inertia (about 0.58 kg m2), is a damping of some 1e6 /s: the classic
// Runge-Kutta method follows it at steps below 2.8e-6 s.
TEST_F(RunningGearStandingStillTest, ItStaysAtItsStaticState)
{
    std::vector<Frame> frames;
    ASSERT_TRUE(StandAndRun("constRK4(0.004 [s], 0.000002 [s])", frames)) << Last();
    ASSERT_GT(frames.size(), 100u);
    EXPECT_NEAR(frames.back().time, 0.004, 1e-9);
    const Frame& rest = frames.front();
    const double load = (520 + 70) * g / 2;
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(rest.rz[i], load, 1e-4 * load) << i;
    for (const Frame& f : frames)
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(f.time);
            EXPECT_NEAR(f.rz[i], load, 1e-4 * load) << i;
            EXPECT_NEAR(f.camber[i], rest.camber[i], 3e-5) << i;
            EXPECT_LT(length(f.centre[i] - rest.centre[i]), 1e-6) << i;
        }
}

// At the step of the built-in wheel's own run (0.5 ms) that damping is beyond the method: the lateral slip and with
// it the braked tires' tangential force swing between the limits +-mu N from one evaluation to the next. The run
// goes on, the tangential reaction never exceeds mu times the normal one (mu = 1.1, the plane road's friction), and
// the body stays on its tires.
TEST_F(RunningGearStandingStillTest, AtACoarseStepItsTiresKeepWithinTheirFrictionLimit)
{
    std::vector<Frame> frames;
    ASSERT_TRUE(StandAndRun("constRK4(0.1 [s], 0.0005 [s])", frames)) << Last();
    ASSERT_GT(frames.size(), 100u);
    EXPECT_NEAR(frames.back().time, 0.1, 1e-9);
    const double load = (520 + 70) * g / 2;
    for (const Frame& f : frames)
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(f.time);
            EXPECT_LE(std::hypot(f.rx[i], f.ry[i]), 1.1 * f.rz[i] * (1 + 1e-9)) << i;
            EXPECT_NEAR(f.rz[i], load, 0.1 * load) << i;
            EXPECT_LT(std::abs(f.camber[i]), 0.1) << i;
        }
}

// The dynamics command's defaults (classic Runge-Kutta at 0.01 s) run from the assembled start, where the tires are
// 3 mm deflected and the springs at their preload. The method is stable for h w < 2.8, so every mode of the running
// gear must stay below some 280 rad/s: levers on their bushings alone (2-3 MN/m on 3-5 kg) or the knuckle turning
// on a 10 MN/m tie rod (some 500 rad/s) made the run stop at its first step. The body settles towards its static
// height: the tires carry (520 + 70) g / 2 each, below the 4000 N they take at 20 mm, so the static height lies at
// most 17 mm (tire) and 0.7 mm (the body's 2.8 kg over the design mass on the wheel rate 45 kN/m (220 / 340)^2)
// below the start, and the body moves by at most twice that, the wheels staying on the road.
TEST_F(RunningGearStandingStillTest, TheDefaultMethodAndStepRunItFromItsAssembledStart)
{
    ASSERT_EQ(ReadRunningGear("command run = constRK4(0.1 [s], 0.01 [s]);\n"), 0) << Last();
    FrameCallback recorder;
    std::vector<double> times, drops, loads[2];
    recorder.record = [&] {
        times.push_back(currentModelTime);
        drops.push_back(-Moved("frame", {0, 0, 0.7}).z);
        loads[0].push_back(Sensor("leftWheel.contact.Rz"));
        loads[1].push_back(Sensor("rightWheel.contact.Rz"));
    };
    ASSERT_TRUE(RunRecorded(recorder)) << Last();
    ASSERT_EQ(times.size(), 11u);
    EXPECT_NEAR(times.back(), 0.1, 1e-9);
    const double ratio = 220.0 / 340.0;
    const double staticDrop = 0.017 + 2.8 / 2 * g / (45000 * ratio * ratio);
    for (std::size_t k = 0; k < times.size(); ++k) {
        SCOPED_TRACE(times[k]);
        EXPECT_GT(drops[k], -1e-6);
        EXPECT_LT(drops[k], 2 * staticDrop);
        for (int i = 0; i < 2; ++i)
            EXPECT_GT(loads[i][k], 0) << i;
    }
    // Above its static height at the start, the body has started down by 0.1 s.
    EXPECT_GT(drops.back(), 0.001);
}

}  // namespace
