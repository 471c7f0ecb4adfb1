// Contact elements in dynamic runs read from model text: a ball settling on a ground box under gravity through
// "contactMB" with a Kelvin-Voigt template. At rest the spring carries the weight, so the compression is m g / k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <omp.h>
#include <string>
#include <vector>

#include "contact/elements/ContactTemplates.h"
#include "contact/elements/DistanceServices.h"
#include "contact/elements/GroovePipeElements.h"
#include "contact/elements/MultibodyElement.h"
#include "contact/elements/SweptPlaneElements.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kG = 9.80665;

// Records the time, the z and the velocity of one body at every frame.
struct HeightRecorder : BodyFrames {
    std::vector<double> heights;
    std::vector<Vector3> spins;
    bool RecordFrame() override
    {
        if (!BodyFrames::RecordFrame())
            return false;
        heights.push_back(positions.back().z);
        spins.push_back(angularVelocities.back());
        return true;
    }
};

class ContactRun : public RunFixture {
protected:
    static void SetUpTestSuite()
    {
        ru::install_kernel_session_factory();
        CommandTest::SetUpTestSuite();
        RegisterContactTemplates();
        RegisterSweptPlaneElements();
        RegisterGroovePipeElements();
        RegisterMultibodyElement();
        Mekvora::Contact::Model::InstallContactDistanceServices();
    }

    // Reads the scene, fixes it and runs its command "run", recording the named body.
    bool Run(const std::string& text, const char* body)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        recorder.body = dynamic_cast<const Part*>(store->FindByName(body));
        if (!recorder.body || !Dynamics())
            return false;
        return RunRecorded(recorder);
    }

    HeightRecorder recorder;
};

// A 1 kg ball of radius 0.1 whose lowest point starts 1 mm above the plane z = 0, pressed down by gravity; the
// ground side and the element come from the case.
std::string RestingBall(const std::string& ground, const std::string& element)
{
    return "body G = body();\n"
           "body Ball = body();\n"
           "point C = point(0 [m], 0 [m], 0.101 [m]);\n"
           "solid S = sphere(C, 0.1 [m], mass = 1 [kg]);\n"
           "point A = point(-2 [m], 0 [m], 0 [m]);\n"
           "point B = point(2 [m], 0 [m], 0 [m]);\n"
           "list AB = list(A, B);\n"
           "line L = polyLine(AB);\n"
           "vector ey = vector(0, 1, 0);\n"
           "vector ez = vector(0, 0, 1);\n"
           "plane Top = plane(ez, 0, l1 = 4 [m], l2 = 4 [m]);\n"
           "set ground = G;\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "template T = contactParams(100000 [N/m], 400 [N s/m], 0.3);\n"
           "list both = list(G, Ball);\n" +
           ground + element + "command run = constRK4(0.6 [s], 0.0001 [s]);\n";
}

TEST_F(ContactRun, ABallRestsWithTheStaticCompression)
{
    const double k = 1e5;
    const struct {
        const char* name;
        std::string ground;
        std::string element;
    } cases[] = {
        // Every object of both bodies in contact: the sphere on the plane sheet.
        {"contactMB", "body G < (Top);\nbody Ball < (S);\n", "force F = contactMB(both, T);\n"},
        // The ball's centre with RC = 0.1 against the strip the segment sweeps along y.
        {"contactPLplane", "body G < (A, B, L, ey);\nbody Ball < (S, C);\n",
         "force F = contactPLplane(C, L, ey, T, RC = 0.1 [m]);\n"},
    };
    for (const auto& c : cases) {
        SetUp();
        recorder.heights.clear();
        ASSERT_TRUE(Run(RestingBall(c.ground, c.element), "Ball")) << c.name << ": " << Last();
        ASSERT_GT(recorder.heights.size(), 10u);
        // The centre ends at the radius less m g / k (the damping has long taken the motion out).
        EXPECT_NEAR(recorder.heights.back(), 0.1 - kG / k, 1e-9) << c.name;
        TearDown();
    }
}

TEST_F(ContactRun, APointRestsOnTheWallOfAPipe)
{
    // A 1 kg body held by its point P, which starts on the axis of a pipe of clearance 0.05 along x; gravity takes
    // it to the wall and the spring carries the weight: z = -0.05 - m g / k.
    const std::string text = "body G = body();\nbody K = body();\n"
                             "point A = point(-2 [m], 0 [m], 0 [m]);\npoint B = point(2 [m], 0 [m], 0 [m]);\n"
                             "list AB = list(A, B);\nline L = polyLine(AB);\n"
                             "point P = point(0 [m], 0 [m], 0 [m]);\n"
                             "solid S = sphere(P, 0.01 [m], mass = 1 [kg]);\n"
                             "function gap(s[m]) = 0.05 [m];\n"
                             "body G < (A, B, L);\nbody K < (P, S);\nset ground = G;\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "template T = contactParams(100000 [N/m], 400 [N s/m], 0.3);\n"
                             "force F = contactPLpipe(P, L, gap, T);\n"
                             "command run = constRK4(0.6 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(Run(text, "K")) << Last();
    ASSERT_GT(recorder.heights.size(), 10u);
    EXPECT_NEAR(recorder.heights.back(), -0.05 - kG / 1e5, 1e-9);
}

TEST_F(ContactRun, ABallRollsDownAnInclineAtFiveSeventhsOfTheSlidingAcceleration)
{
    // A 1 kg solid ball of radius 0.1 on a plane tilted 20 degrees about y, Coulomb friction 0.3 holding it to
    // rolling: a = g sin θ / (1 + I / (m r²)) = 5/7 g sin θ down the slope u = (-cos θ, 0, -sin θ).
    const double theta = 20.0 * M_PI / 180.0;
    const Vector3 n{-std::sin(theta), 0, std::cos(theta)};
    char centre[160];
    std::snprintf(centre, sizeof centre, "point C = point(%.17g [m], 0 [m], %.17g [m]);\n", 0.101 * n.x, 0.101 * n.z);
    char normal[160];
    std::snprintf(normal, sizeof normal, "vector n = vector(%.17g, 0, %.17g);\n", n.x, n.z);
    const std::string text = std::string("body G = body();\nbody Ball = body();\n") + centre + normal +
                             "solid S = sphere(C, 0.1 [m], mass = 1 [kg]);\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "plane Slope = planePV(O, n, l1 = 20 [m], l2 = 20 [m]);\n"
                             "body G < (Slope);\nbody Ball < (S);\nset ground = G;\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                             "template Fr = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                             "template T = contactParameters(N, frictionParameters = Fr);\n"
                             "list both = list(G, Ball);\nforce F = contactMB(both, T);\n"
                             "command run = constRK4(2 [s], 0.0001 [s]);\n";
    ASSERT_TRUE(Run(text, "Ball")) << Last();
    const Vector3 u{-std::cos(theta), 0, -std::sin(theta)};
    const double a = (dot(recorder.VelocityAt(2.0), u) - dot(recorder.VelocityAt(1.0), u)) / 1.0;
    EXPECT_NEAR(a, 5.0 / 7.0 * kG * std::sin(theta), 0.01 * 2.39577);
    EXPECT_NEAR(5.0 / 7.0 * kG * std::sin(theta), 2.39577, 1e-5);
    // The contact point lies midway between the two surfaces, r - δ/2 below the centre along -n with the static
    // compression δ = m g cos θ / k; it slips slower than the breakaway velocity.
    const double depth = kG * std::cos(theta) / 1e5;
    const Vector3 slip = recorder.velocities.back() + cross(recorder.spins.back(), n * -(0.1 - depth / 2));
    EXPECT_LT(length(slip), 1e-3);
    EXPECT_GT(dot(recorder.velocities.back(), u), 4.0);
}

// A solid cylinder of 1 kg, radius 0.1 and length 0.4 lying along y on a plane tilted 20 degrees about y, Coulomb
// friction 0.3 holding it to rolling (μ > tan θ / 3): a = g sin θ / (1 + I / (m r²)) = 2/3 g sin θ down the slope,
// as the analytic cylinder and as a kernel solid, a circle extruded along y.
// Past 28 rad/s (1.26 s) the plane used to hand the contact normal to the analytic cylinder, lose the contact and
// let it tumble: the turn of its surface between two evaluations was read as a turn of the contact. The side of
// the extruded circle had its normal into the solid, and the solid sank through the plane.
TEST_F(ContactRun, ACylinderRollsDownAnInclineAtTwoThirdsOfTheSlidingAcceleration)
{
    const double theta = 20.0 * M_PI / 180.0;
    const Vector3 n{-std::sin(theta), 0, std::cos(theta)};
    char ends[320];
    std::snprintf(
        ends, sizeof ends,
        "point E1 = point(%.17g [m], -0.2 [m], %.17g [m]);\npoint E2 = point(%.17g [m], 0.2 [m], %.17g [m]);\n",
        0.1001 * n.x, 0.1001 * n.z, 0.1001 * n.x, 0.1001 * n.z);
    char normal[160];
    std::snprintf(normal, sizeof normal, "vector n = vector(%.17g, 0, %.17g);\n", n.x, n.z);
    const struct {
        const char* name;
        const char* solid;
        double spin;  // the largest turn about the other two axes
    } cases[] = {
        {"analytic cylinder", "solid S = cylinder(E1, E2, 0.1 [m], mass = 1 [kg]);\n", 1e-3},
        // Its end circles touch the plane beside its side: it rocks a little between the three contacts.
        {"extruded circle",
         "vector ey = vector(0, 1, 0);\nline Ci = circle(E1, ey, 0.1 [m]);\n"
         "solid S = extrude(Ci, E1, E2, mass = 1 [kg]);\n",
         0.05},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        recorder = HeightRecorder{};
        const std::string text = std::string("body G = body();\nbody Roll = body();\n") + ends + normal + c.solid +
                                 "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                 "plane Slope = planePV(O, n, l1 = 20 [m], l2 = 20 [m]);\n"
                                 "body G < (Slope);\nbody Roll < (S);\nset ground = G;\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                                 "template Fr = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(N, frictionParameters = Fr);\n"
                                 "list both = list(G, Roll);\nforce F = contactMB(both, T);\n"
                                 "command run = constRK4(2 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(Run(text, "Roll")) << Last();
        const Vector3 u{-std::cos(theta), 0, -std::sin(theta)};
        const double a = (dot(recorder.VelocityAt(2.0), u) - dot(recorder.VelocityAt(1.0), u)) / 1.0;
        EXPECT_NEAR(2.0 / 3.0 * kG * std::sin(theta), 2.23605, 1e-4);
        EXPECT_NEAR(a, 2.0 / 3.0 * kG * std::sin(theta), 0.01 * 2.23605);
        // It rolls about its axis, without slip: hardly any turn about the normal or the slope.
        EXPECT_LT(std::abs(recorder.spins.back().x), c.spin);
        EXPECT_LT(std::abs(recorder.spins.back().z), c.spin);
        EXPECT_NEAR(std::abs(recorder.spins.back().y), dot(recorder.velocities.back(), u) / 0.1, 0.01 * 44.7);
        TearDown();
    }
}

// The same two cylinders lying along y on a level plane, their axes 0.1 mm above it, Coulomb friction: they settle
// with the static compression m g / k and lie still. The extruded circle's side found its contact anywhere along
// the line it lies on, at an end mostly, and rocked from end to end for as long as it ran.
TEST_F(ContactRun, ACylinderLyingOnAPlaneRestsStill)
{
    const struct {
        const char* name;
        const char* solid;
    } cases[] = {
        {"analytic cylinder", "solid S = cylinder(E1, E2, 0.1 [m], mass = 1 [kg]);\n"},
        {"extruded circle", "vector ey = vector(0, 1, 0);\nline Ci = circle(E1, ey, 0.1 [m]);\n"
                            "solid S = extrude(Ci, E1, E2, mass = 1 [kg]);\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        recorder = HeightRecorder{};
        const std::string text = std::string("body G = body();\nbody Roll = body();\n") +
                                 "point E1 = point(0 [m], -0.2 [m], 0.1001 [m]);\n"
                                 "point E2 = point(0 [m], 0.2 [m], 0.1001 [m]);\n" +
                                 c.solid +
                                 "vector up = vector(0, 0, 1);\nplane P = plane(up, 0);\n"
                                 "body G < (P);\nbody Roll < (S);\nset ground = G;\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                                 "template Fr = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
                                 "template T = contactParameters(N, frictionParameters = Fr);\n"
                                 "list both = list(G, Roll);\nforce F = contactMB(both, T);\n"
                                 "command run = constRK4(2 [s], 0.0001 [s]);\n";
        ASSERT_TRUE(Run(text, "Roll")) << Last();
        ASSERT_GT(recorder.times.size(), 10u);
        double spin = 0, speed = 0;
        for (std::size_t i = recorder.times.size() / 2; i < recorder.times.size(); ++i) {
            spin = std::max(spin, length(recorder.spins[i]));
            speed = std::max(speed, length(recorder.velocities[i]));
        }
        EXPECT_NEAR(recorder.heights.back(), 0.1 - kG / 1e5, 1e-9);
        EXPECT_LT(spin, 1e-9);
        EXPECT_LT(speed, 1e-9);
        EXPECT_LT(std::hypot(recorder.positions.back().x, recorder.positions.back().y), 1e-9);
        TearDown();
    }
}

// A 1 kg block (central inertia 1 kg m², so the friction's small lever across the penetration cannot turn it)
// whose centre of mass P touches an inclined plane through "contactPLplane" (RC 0); the plane is the strip of a
// horizontal line swept down the slope. Coulomb: a = g (sin θ - μ cos θ) when tan θ > μ, else it creeps at the speed
// where μ(v) = tan θ. Brush: it holds while tan θ < k_r μ and slides at g (sin θ - μ cos θ) above.
TEST_F(ContactRun, ABlockOnAnInclineCreepsHoldsOrSlidesByItsFrictionLaw)
{
    const struct {
        const char* name;
        double degrees;
        const char* friction;
        double speedAt2;  // along the slope at t = 2 s; < 0: not checked
        double speedTolerance;
        double acceleration;  // between 1 s and 2 s; < 0: not checked
        double accelerationTolerance;
        double maxTravel;  // < 0: not checked
    } cases[] = {
        {"coulomb 20", 20, "coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1)", 1.1790, 0.005 * 1.1790, 0.58950,
         0.005 * 0.58950, -1},
        {"coulomb 15", 15, "coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1)", 7.197e-4, 0.01 * 7.197e-4, -1, 0, -1},
        // μ 0.5 holds at 20°: below vStick μ(v) = 2 μ (3 b² − 2 b³ − 1/2), b = (v + vStick) / (2 vStick), equals
        // tan 20° at 3 b² − 2 b³ = 0.86397, b = 0.768438: a steady creep of vStick (2 b − 1) = 5.3688e-4 m/s down.
        {"coulomb 0.5 at 20", 20, "coulomb(0.5, 0.001 [m/s], 0.002 [m/s], k_r = 1)", 5.3688e-4, 1e-3 * 5.3688e-4, -1, 0,
         -1},
        {"brush 20", 20, "brush(0.3, k_r = 1.3)", -1, 0, -1, 0, 1e-3},
        {"brush 22", 22, "brush(0.3, k_r = 1.3)", -1, 0, 0.94587, 0.02 * 0.94587, -1},
    };
    for (const auto& c : cases) {
        const double theta = c.degrees * M_PI / 180.0;
        const Vector3 n{-std::sin(theta), 0, std::cos(theta)};
        const Vector3 u{-std::cos(theta), 0, -std::sin(theta)};
        char geometry[400];
        std::snprintf(geometry, sizeof geometry,
                      "point P = point(%.17g [m], 0 [m], %.17g [m]);\nvector downhill = vector(%.17g, 0, %.17g);\n",
                      1e-4 * n.x, 1e-4 * n.z, u.x, u.z);
        const std::string text = std::string("body G = body();\nbody K = body();\n") + geometry +
                                 "point A = point(0 [m], -2 [m], 0 [m]);\npoint B = point(0 [m], 2 [m], 0 [m]);\n"
                                 "list AB = list(A, B);\nline L = polyLine(AB);\n"
                                 "node NP = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor J = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                                 "MIP M = massNode(NP, 1 [kg], J);\n"
                                 "body G < (A, B, L, downhill);\nbody K < (P, NP, M);\nset ground = G;\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                                 "template Fr = " +
                                 c.friction +
                                 ";\ntemplate T = contactParameters(N, frictionParameters = Fr);\n"
                                 "force F = contactPLplane(P, L, downhill, T);\n"
                                 "command run = constRK4(2 [s], 0.0001 [s]);\n";
        SetUp();
        recorder = HeightRecorder{};
        ASSERT_TRUE(Run(text, "K")) << c.name << ": " << Last();
        ASSERT_FALSE(recorder.velocities.empty());
        const double v1 = dot(recorder.VelocityAt(1.0), u);
        const double v2 = dot(recorder.VelocityAt(2.0), u);
        if (c.speedAt2 >= 0) {
            EXPECT_NEAR(v2, c.speedAt2, c.speedTolerance) << c.name;
        }
        if (c.acceleration >= 0) {
            EXPECT_NEAR(v2 - v1, c.acceleration, c.accelerationTolerance) << c.name;
        }
        if (c.maxTravel >= 0) {
            EXPECT_LT(std::fabs(dot(recorder.positions.back() - recorder.positions.front(), u)), c.maxTravel) << c.name;
        }
        TearDown();
    }
}

// Records the positions of many bodies at the last frame, and its time.
struct LastPositions : RunServices {
    std::vector<const Part*> bodies;
    std::vector<Vector3> positions;
    std::vector<Vector3> velocities;
    std::vector<Vector3> spins;
    double time = -1;
    bool RecordFrame() override
    {
        positions.assign(bodies.size(), Vector3{});
        velocities.assign(bodies.size(), Vector3{});
        spins.assign(bodies.size(), Vector3{});
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            if (!bodies[i]->atom)
                return false;
            positions[i] = bodies[i]->atom->position;
            velocities[i] = bodies[i]->atom->velocity;
            spins[i] = bodies[i]->atom->angularVelocity;
        }
        time = currentModelTime;
        return true;
    }
};

// The example as shipped: two hundred balls of 0.1 kg and radius 0.05 dropped 1 cm onto the floor in a box
// region (more than 64 discrete elements: a regular mesh) come to rest on it, each compressed by m g / k.
TEST_F(ContactRun, TheSpheresExampleSettlesOnTheFloor)
{
    const auto file = mekvora::test::dataDir().parent_path().parent_path() / "examples" / "contact-spheres.mlr";
    currentModelTime = 0;
    ASSERT_EQ(Read(mekvora::test::readFile(file)), 0) << Last();
    LastPositions last;
    for (int k = 0; k < 200; ++k) {
        const auto* body = dynamic_cast<const Part*>(store->FindByName("b" + std::to_string(k)));
        ASSERT_NE(body, nullptr) << k;
        last.bodies.push_back(body);
    }
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("drop"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&last);
    // One thread: the pair evaluation's threads are compared elsewhere, and on a loaded machine its parallel
    // regions cost far more than the few hundred pairs they share out.
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    ASSERT_TRUE(store->FixModel()) << Last();
    const bool ran = run->Execute();
    store->ReleaseModel();
    omp_set_num_threads(threads);
    ASSERT_TRUE(ran) << Last();
    ASSERT_EQ(last.positions.size(), 200u);
    for (std::size_t k = 0; k < last.positions.size(); ++k) {
        EXPECT_NEAR(last.positions[k].z, 0.05 - 0.1 * kG / 1e5, 1e-8) << k;
    }
}

// The lines after the bodies of a pile of spheres in the box region `region` over `floor`: the bodies
// listed, their contact with a stiff Kelvin-Voigt law and Coulomb friction, gravity down, the floor as ground.
std::string SpheresOnTheFloor(const std::string& names)
{
    return "list bodies = list(" + names +
           ");\nlist regions = list(region);\n"
           "template law = kelvinVoigt2(100000 [N/m], 0.1 [kg], 0.5);\n"
           "template friction = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
           "template contact = contactParameters(law, frictionParameters = friction);\n"
           "force contacts = contactMB(bodies, contact, contactDomains = regions);\n"
           "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = floor;\n";
}

// Five hundred balls dropped from just above the floor of a box region, side by side within tracking reach: the
// positions after 0.5 s are the same to the bit whether the pairs are evaluated on one thread or eight. The step is
// 1 ms (the contact period 2 pi sqrt(m / k) is 6.3 ms): the point is the equality, and by then the balls rest on the
// floor compressed by m g / k. Its test waits passively (see CMakeLists.txt): eight spinning threads on a machine
// with fewer free cores wait a time slice at many of the 2,000 parallel regions.
TEST_F(ContactRun, PositionsDoNotDependOnTheThreadCount)
{
    std::string text = "body floor = body();\nvector up = vector(0, 0, 1);\n"
                       "plane surface = plane(up, 0, l1 = 4 [m], l2 = 4 [m]);\nbody floor < (surface);\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\nnode NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "solid region = box(NO, 4 [m], 4 [m], 1 [m]);\n";
    std::string names = "floor";
    constexpr int kBalls = 500;
    for (int k = 0; k < kBalls; ++k) {
        const double x = -1.25 + 0.101 * (k % 25);
        const double y = -1.0 + 0.101 * (k / 25);
        const std::string i = std::to_string(k);
        text += "body b" + i + " = body();\npoint c" + i + " = point(" + std::to_string(x) + " [m], " +
                std::to_string(y) + " [m], " + std::to_string(0.0501 + 0.0005 * (k % 7)) + " [m]);\n" + "solid s" + i +
                " = sphere(c" + i + ", 0.05 [m], mass = 0.1 [kg]);\nbody b" + i + " < (s" + i + ");\n";
        names += ", b" + i;
    }
    text += SpheresOnTheFloor(names) + "command run = constRK4(0.5 [s], 0.001 [s]);\n";
    std::vector<std::vector<Vector3>> results;
    const int threads = omp_get_max_threads();
    for (const int count : {1, 8}) {
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Last();
        // The positions are read from the last frame: once the run is over the bodies no longer carry them.
        LastPositions last;
        for (int k = 0; k < kBalls; ++k) {
            const auto* body = dynamic_cast<const Part*>(store->FindByName("b" + std::to_string(k)));
            ASSERT_NE(body, nullptr) << k;
            last.bodies.push_back(body);
        }
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        ASSERT_NE(run, nullptr);
        SetRunServices(&last);
        omp_set_num_threads(count);
        ASSERT_TRUE(store->FixModel()) << Last();
        const bool ran = run->Execute();
        store->ReleaseModel();
        omp_set_num_threads(threads);
        ASSERT_TRUE(ran) << Last();
        EXPECT_NEAR(last.time, 0.5, 1e-9) << count;
        ASSERT_EQ(last.positions.size(), static_cast<std::size_t>(kBalls)) << count;
        results.push_back(last.positions);
        TearDown();
    }
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t k = 0; k < results[0].size(); ++k) {
        EXPECT_EQ(results[0][k], results[1][k]) << k;
    }
    // The balls did fall and meet the floor, and rest on it.
    EXPECT_LT(results[0][0].z, 0.05);
    for (std::size_t k = 0; k < results[0].size(); ++k) {
        EXPECT_NEAR(results[0][k].z, 0.05 - 0.1 * kG / 1e5, 1e-8) << k;
    }
}

// A square pyramid of spheres of radius 0.025 and 0.1 kg on the floor of a box region: a base of `base` by `base`
// standing 0.5 mm apart, then layers of one fewer a side, each sphere over the pocket of the four below it, 0.2 mm
// above touching them, every sphere set off sideways by up to 0.1 mm so that no force of the pile cancels another by
// symmetry. A sphere touches up to eight others. The method runs it over the span at the step.
struct Pyramid {
    std::string text;
    int count = 0;
    double topHeight = 0;  // the top sphere's centre at the start
    double span = 0;
};

// The floor, a square plane `side` metres wide at z = 0, and the contact region about it, 1 m high.
std::string FloorScene(const std::string& side)
{
    return "body floor = body();\nvector up = vector(0, 0, 1);\nplane surface = plane(up, 0, l1 = " + side +
           " [m], l2 = " + side +
           " [m]);\nbody floor < (surface);\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\nnode NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
           "solid region = box(NO, " +
           side + " [m], " + side + " [m], 1 [m]);\n";
}

// A sphere of 25 mm and 0.1 kg centred at (x, y, z), the scene's next body; its name goes to `names`.
void AddSphere(Pyramid& scene, std::string& names, double x, double y, double z)
{
    const std::string k = std::to_string(scene.count++);
    char centre[160];
    std::snprintf(centre, sizeof centre, "point c%s = point(%.17g [m], %.17g [m], %.17g [m]);\n", k.c_str(), x, y, z);
    scene.text += "body b" + k + " = body();\n" + centre + "solid s" + k + " = sphere(c" + k +
                  ", 0.025 [m], mass = 0.1 [kg]);\nbody b" + k + " < (s" + k + ");\n";
    names += ", b" + k;
}

// A column of `layers` spheres standing at (x, y), the lowest 1e-5 m above the floor and each 1e-5 m above the one
// below.
void AddColumn(Pyramid& scene, std::string& names, double x, double y, int layers)
{
    constexpr double kRadius = 0.025;
    constexpr double kGap = 1e-5;
    for (int layer = 0; layer < layers; ++layer)
        AddSphere(scene, names, x, y, kRadius + kGap + layer * (2 * kRadius + kGap));
}

Pyramid PyramidOfSpheres(int base, const std::string& method, double span, double step)
{
    Pyramid p;
    p.span = span;
    p.text = FloorScene("1");
    std::string names = "floor";
    constexpr double kRadius = 0.025;
    constexpr double kPitch = 2 * kRadius + 5e-4;
    const double rise = std::sqrt(4 * kRadius * kRadius - 0.5 * kPitch * kPitch) + 2e-4;
    for (int layer = 0; layer < base; ++layer) {
        const int side = base - layer;
        for (int i = 0; i < side; ++i) {
            for (int j = 0; j < side; ++j) {
                const double x = kPitch * (i + 0.5 * layer) + 1e-4 * std::sin(1.7 * p.count);
                const double y = kPitch * (j + 0.5 * layer) + 1e-4 * std::cos(2.3 * p.count);
                const double z = kRadius + 1e-5 + layer * rise;
                p.topHeight = z;
                AddSphere(p, names, x, y, z);
            }
        }
    }
    p.text += SpheresOnTheFloor(names) + "command run = " + method + "(" + std::to_string(span) + " [s], " +
              std::to_string(step) + " [s]" + (method == "constGear" ? ", 1" : "") + ");\n";
    return p;
}

class PileRun : public ContactRun {
protected:
    // Two runs' last frames, equal to the bit body by body.
    static void ExpectSameToTheBit(const LastPositions& one, const LastPositions& four)
    {
        ASSERT_EQ(one.positions.size(), four.positions.size());
        for (std::size_t k = 0; k < one.positions.size(); ++k) {
            EXPECT_EQ(one.positions[k], four.positions[k]) << k;
            EXPECT_EQ(one.velocities[k], four.velocities[k]) << k;
        }
    }

    // The pyramid run on `threads` OpenMP threads: its last frame.
    LastPositions RunPyramid(const Pyramid& pyramid, int threads)
    {
        LastPositions last;
        SetUp();
        currentModelTime = 0;
        EXPECT_EQ(Read(pyramid.text), 0) << Last();
        for (int k = 0; k < pyramid.count; ++k) {
            const auto* body = dynamic_cast<const Part*>(store->FindByName("b" + std::to_string(k)));
            EXPECT_NE(body, nullptr) << k;
            if (!body) {
                TearDown();
                return last;
            }
            last.bodies.push_back(body);
        }
        auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
        EXPECT_NE(run, nullptr);
        const int saved = omp_get_max_threads();
        SetRunServices(&last);
        omp_set_num_threads(threads);
        const bool ran = run && store->FixModel() && run->Execute();
        store->ReleaseModel();
        omp_set_num_threads(saved);
        SetRunServices(nullptr);
        EXPECT_TRUE(ran) << Last();
        EXPECT_NEAR(last.time, pyramid.span, 1e-9) << threads;
        EXPECT_EQ(last.positions.size(), static_cast<std::size_t>(pyramid.count)) << threads;
        TearDown();
        return last;
    }

    // The spheres held each other up: the top sphere came down by less than half a free fall over the span, and
    // none moves at half the free fall's speed.
    static void ExpectStanding(const Pyramid& pyramid, const LastPositions& last)
    {
        ASSERT_FALSE(last.positions.empty());
        const double t = pyramid.span;
        EXPECT_GT(last.positions.back().z, pyramid.topHeight - 0.25 * kG * t * t);
        for (const Vector3& v : last.velocities)
            EXPECT_LT(length(v), 0.5 * kG * t);
    }
};

// Ninety-one spheres (a regular mesh), by RK4 and by the implicit method with its force derivatives: the positions
// and velocities are the same to the bit on one thread and on four. The search, the pair evaluation, the laws and
// the force derivatives share their work out by pairs, and the forces and derivatives are added up in one order;
// the couples' atom blocks share theirs out by couples. The loops over the 91 bodies and atoms (their motions and
// placements, the blocks' gather, the prediction, the states set, the residuals, the corrections) run on the calling
// thread below 128 of them; the piles below take them on the team.
// Its test waits passively, like the scene above.
TEST_F(PileRun, APileDoesNotDependOnTheThreadCount)
{
    // RK4 over 0.05 s at 0.2 ms, the pile standing at the end; the implicit method over 0.015 s at 0.1 ms (at
    // larger steps its corrector does not converge on this pile), while the layers land on each other.
    struct Case {
        const char* method;
        double span;
        double step;
    };
    for (const Case& c : {Case{"constRK4", 0.05, 2e-4}, Case{"constGear", 0.015, 1e-4}}) {
        SCOPED_TRACE(c.method);
        const Pyramid pyramid = PyramidOfSpheres(6, c.method, c.span, c.step);
        ASSERT_EQ(pyramid.count, 91);
        const LastPositions one = RunPyramid(pyramid, 1);
        const LastPositions four = RunPyramid(pyramid, 4);
        ExpectSameToTheBit(one, four);
        if (c.span >= 0.05)
            ExpectStanding(pyramid, one);
    }
}

// A hundred and forty spheres (seven layers) by the implicit method while the layers land on each other: each
// sphere's block gathers the sums of its pairs on the team, the 141 blocks in chunks of four over four threads, and the
// lists of each block's pairs are made again as pairs come and go. The positions and velocities are the same to the
// bit on one thread and on four.
TEST_F(PileRun, BlocksGatheringTheirPairsOnTheTeamDoNotDependOnTheThreadCount)
{
    const Pyramid pyramid = PyramidOfSpheres(7, "constGear", 0.01, 1e-4);
    ASSERT_EQ(pyramid.count, 140);
    const LastPositions one = RunPyramid(pyramid, 1);
    const LastPositions four = RunPyramid(pyramid, 4);
    ExpectSameToTheBit(one, four);
}

// Eighty-one columns of one, two or three spheres (radius 0.025 m, 0.1 kg) on the floor of a box region, 2 mm
// apart so that no column touches another, each sphere 0.01 mm above the one below: the implicit method's Newton
// matrix falls into 81 independent pieces, which are formed, factorised and solved on the team, as are the
// couples' additions to the force derivatives and the atoms' force sums. After 0.4 s at a step of 16.8 ms the
// positions and velocities are the same to the bit on one thread and on four, and each column stands on the floor
// with the Kelvin-Voigt force k·δ − c·δ' of its weight n·m·g (c = 2 ln(1/e) √(k m / (ln²(1/e) + π²)) for the
// restitution e = 0.5), within 1 %.
TEST_F(PileRun, IndependentColumnsSettleAlikeOnOneAndFourThreads)
{
    constexpr int kColumns = 81;
    constexpr int kPerRow = 9;
    constexpr double kRadius = 0.025;
    constexpr double kMass = 0.1;
    constexpr double kPitch = 0.052;
    Pyramid scene;
    scene.span = 0.4;
    scene.text = FloorScene("1");
    std::string names = "floor";
    std::vector<int> bottoms;
    std::vector<int> heights;
    for (int c = 0; c < kColumns; ++c) {
        const int layers = 1 + c % 3;
        bottoms.push_back(scene.count);
        heights.push_back(layers);
        AddColumn(scene, names, kPitch * (c % kPerRow - 0.5 * (kPerRow - 1)),
                  kPitch * (c / kPerRow - 0.5 * (kPerRow - 1)), layers);
    }
    scene.text += SpheresOnTheFloor(names) + "command run = constGear(0.4 [s], 0.0168 [s], 1);\n";
    ASSERT_EQ(scene.count, 162);
    const LastPositions one = RunPyramid(scene, 1);
    const LastPositions four = RunPyramid(scene, 4);
    ASSERT_EQ(one.positions.size(), static_cast<std::size_t>(scene.count));
    ExpectSameToTheBit(one, four);
    const double e = 0.5;
    const double l = std::log(1 / e);
    const double damping = 2 * l * std::sqrt(1e5 * kMass / (l * l + M_PI * M_PI));
    for (std::size_t c = 0; c < bottoms.size(); ++c) {
        const auto b = static_cast<std::size_t>(bottoms[c]);
        const double force = 1e5 * (kRadius - one.positions[b].z) - damping * one.velocities[b].z;
        const double weight = heights[c] * kMass * kG;
        EXPECT_NEAR(force, weight, 0.01 * weight) << "column " << c;
    }
}

// Two columns of four spheres (radius 0.025 m, 0.1 kg) 52 mm apart, off the origin, each sphere 0.01 mm above the
// one below, by the implicit methods at a step of 20 ms over 0.6 s: they settle and stand where they were put. At
// rest every contact carries the weight above it, k δ = j m g for the j spheres it holds up, so that sphere i
// (0 at the floor) stands at r − 4 m g / k + Σ (2 r − (4 − l) m g / k) over l = 1 … i.
TEST_F(PileRun, ColumnsOfSpheresRestOnTheirWeightsUnderTheImplicitMethods)
{
    constexpr double kRadius = 0.025;
    constexpr double kMass = 0.1;
    constexpr double kPitch = 0.052;
    constexpr double kStiffness = 1e5;
    for (const char* method : {"constGear", "constPARK"}) {
        SCOPED_TRACE(method);
        Pyramid scene;
        scene.span = 0.6;
        scene.text = FloorScene("0.3");
        std::string names = "floor";
        for (int c = 0; c < 2; ++c)
            AddColumn(scene, names, kPitch * (c - 0.5), -0.5 * kPitch, 4);
        scene.text += SpheresOnTheFloor(names) + "command run = " + method + "(0.6 [s], 0.02 [s], 1);\n";
        const LastPositions last = RunPyramid(scene, 1);
        ASSERT_EQ(last.positions.size(), 8u);
        const double unit = kMass * kG / kStiffness;
        for (std::size_t k = 0; k < last.positions.size(); ++k) {
            const int layer = static_cast<int>(k % 4);
            double height = kRadius - 4 * unit;
            for (int l = 1; l <= layer; ++l)
                height += 2 * kRadius - (4 - l) * unit;
            EXPECT_NEAR(last.positions[k].z, height, 1e-3 * unit) << k;
            EXPECT_NEAR(last.positions[k].x, kPitch * (static_cast<double>(k / 4) - 0.5), 1e-9) << k;
            EXPECT_NEAR(last.positions[k].y, -0.5 * kPitch, 1e-9) << k;
            EXPECT_LT(length(last.velocities[k]), 1e-6) << k;
        }
    }
}

// Fifty-five spheres (up to 64 the region pairs every couple inside it): the 1,485 sphere couples outnumber 26
// per sphere, and the pile still stands. With the pair cache held to 26 pairs per sphere every couple was made
// anew at each search and never entered contact: the layers fell through the base at the free fall's speed.
TEST_F(PileRun, APileOfFiftyFiveSpheresStands)
{
    const Pyramid pyramid = PyramidOfSpheres(5, "constRK4", 0.05, 2e-4);
    ASSERT_EQ(pyramid.count, 55);
    ExpectStanding(pyramid, RunPyramid(pyramid, 1));
}

// Nine columns of four spheres 52 mm apart on a grid about the origin, every sphere 1e-5 m above the one below,
// run for 0.6 s: they settle and stand, and nothing turns them. A sphere turned about one axis only by the rounding
// of the run kept its deepest point at its pole, which turned with it: the floor's force, a hair off the centre,
// spun the bottom spheres of the columns on the axes up from 1e-15 rad/s at 44 /s, to 0.06 rad/s by 0.6 s, and
// the columns fell.
TEST_F(PileRun, ColumnsOfSpheresStandWithoutTurning)
{
    constexpr double kPitch = 0.052;
    Pyramid scene;
    scene.span = 0.6;
    scene.text = FloorScene("0.356");
    std::string names = "floor";
    for (int c = 0; c < 9; ++c)
        AddColumn(scene, names, kPitch * (c % 3 - 1), kPitch * (c / 3 - 1), 4);
    scene.text += SpheresOnTheFloor(names) + "command run = constRK4(0.6 [s], 0.0002 [s]);\n";
    const LastPositions last = RunPyramid(scene, 1);
    ASSERT_EQ(last.spins.size(), 36u);
    for (std::size_t k = 0; k < last.spins.size(); ++k) {
        EXPECT_LT(length(last.spins[k]), 1e-9) << k;
        EXPECT_NEAR(last.positions[k].x, kPitch * (static_cast<double>(k / 4 % 3) - 1), 1e-12) << k;
        EXPECT_NEAR(last.positions[k].y, kPitch * (static_cast<double>(k / 12) - 1), 1e-12) << k;
    }
}

}  // namespace
