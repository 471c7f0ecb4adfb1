// Three 1 kg boxes of 0.2 m stacked on a ground box through "contactMB" (Kelvin-Voigt k 1e6, c 2000, brush
// friction 0.5) under gravity. At rest each contact carries the weight above it, so the compressions are
// 3 m g / k, 2 m g / k and m g / k from the bottom up; once settled the stack neither drifts nor tilts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/contact/elements/BoxStackScene.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kStiffness = 1e6;

// The centre and the tilt (the angle of the body's z axis from the global one) of each box at chosen times, and the
// largest tilt of any box at any frame.
struct StackRecorder : RunServices {
    std::vector<const Part*> boxes;
    std::vector<double> times;  // ascending
    std::vector<std::vector<Vector3>> centres;
    std::vector<std::vector<double>> tilts;
    double largestTilt = 0;
    std::size_t frames = 0;
    std::size_t next = 0;
    bool RecordFrame() override
    {
        for (const Part* box : boxes) {
            if (!box || !box->atom)
                return false;
            const Vector3 z = box->atom->orientation.column(2);
            largestTilt = std::max(largestTilt, std::atan2(std::hypot(z.x, z.y), z.z));
        }
        ++frames;
        while (next < times.size() && currentModelTime >= times[next] - 1e-9) {
            std::vector<Vector3> c;
            std::vector<double> t;
            for (const Part* box : boxes) {
                c.push_back(box->atom->position);
                const Vector3 z = box->atom->orientation.column(2);
                t.push_back(std::atan2(std::hypot(z.x, z.y), z.z));
            }
            centres.push_back(c);
            tilts.push_back(t);
            ++next;
        }
        return true;
    }
};

class StackingScene : public ContactElementRun {};

// Each box starts 0.1 mm above the one below.
std::string StackText(double endTime)
{
    std::vector<double> centres;
    for (int k = 1; k <= 3; ++k)
        centres.push_back(0.2 * k - 0.1 + 1e-4 * k);
    return BoxStackText(centres, endTime);
}

// The stack is critically damped per contact (c = 2 sqrt(k m)); the compressions are read at 1 s and the drift
// and tilt over the next 10 s. The step, 0.25 ms, keeps RK4 inside its stability bound: the stiffest motion of the
// three boxes along the vertical (the largest eigenvalue of the chain's matrix is 3.247) decays at about 5,950 1/s, and
// h times that is 1.5 against the bound of 2.79 on the real axis.
TEST_F(StackingScene, TheStackSettlesWithTheStaticCompressionsAndStaysPut)
{
    const double settled = 1.0, endTime = 11.0;
    currentModelTime = 0;
    ASSERT_EQ(Read(StackText(endTime)), 0) << Last();
    StackRecorder recorder;
    for (int k = 1; k <= 3; ++k)
        recorder.boxes.push_back(dynamic_cast<const Part*>(store->FindByName("B" + std::to_string(k))));
    recorder.times = {settled, endTime};
    ASSERT_NE(Dynamics(), nullptr);
    ASSERT_TRUE(RunRecorded(recorder)) << Last();
    ASSERT_EQ(recorder.centres.size(), 2u);

    // Compression of each contact from the bottom up: the gap the centres leave against the sizes.
    const std::vector<Vector3>& rest = recorder.centres[0];
    const double compressions[] = {0.1 - rest[0].z, rest[0].z + 0.2 - rest[1].z, rest[1].z + 0.2 - rest[2].z};
    const double expected[] = {3 * kG / kStiffness, 2 * kG / kStiffness, kG / kStiffness};
    EXPECT_NEAR(expected[0], 2.9420e-5, 1e-9);
    EXPECT_NEAR(expected[1], 1.9613e-5, 1e-9);
    EXPECT_NEAR(expected[2], 9.8067e-6, 1e-9);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(compressions[k], expected[k], 0.005 * expected[k]) << "contact " << k;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_LT(length(recorder.centres[1][k] - rest[k]), 1e-6) << "box " << k;
        EXPECT_LT(recorder.tilts[0][k], 1e-6) << "box " << k;
        EXPECT_LT(recorder.tilts[1][k], 1e-6) << "box " << k;
    }
}

// The same stack under Gear's implicit method at 0.2 ms. A box is a super-ellipsoid of exponent 0.5 here, so the one
// contact point of two boxes lying face on face moves with the cube root of their tilt, and the moment of the contact
// force has no finite slope at the flat pose. Each step's corrector either converges on the contact forces, and the
// stack settles flat with the static compressions (each box carrying the weight above it), or the run ends with the
// corrector's iteration error: steps whose residual stays far above its allowance are not taken one after another.
TEST_F(StackingScene, TheStackStandsUnderTheImplicitMethodOrTheRunEndsWithTheCorrectorError)
{
    const double endTime = 1.0;
    std::vector<double> centres;
    for (int k = 1; k <= 3; ++k)
        centres.push_back(0.2 * k - 0.1 + 1e-4 * k);
    currentModelTime = 0;
    ASSERT_EQ(Read(BoxStackText(centres, endTime, "constGear", "0.0002", ", 1")), 0) << Last();
    StackRecorder recorder;
    for (int k = 1; k <= 3; ++k)
        recorder.boxes.push_back(dynamic_cast<const Part*>(store->FindByName("B" + std::to_string(k))));
    recorder.times = {0.5, endTime};
    ASSERT_NE(Dynamics(), nullptr);
    if (!RunRecorded(recorder)) {
        const std::vector<std::string> logged = Logged();
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const std::string& m) {
            return m.find("Превышено допустимое число итераций") != std::string::npos;
        })) << Last();
        // Every frame before the run ended stands flat.
        EXPECT_GT(recorder.frames, 0u);
        EXPECT_LT(recorder.largestTilt, 1e-6);
        return;
    }
    ASSERT_EQ(recorder.centres.size(), 2u);
    const std::vector<Vector3>& rest = recorder.centres[1];
    const double compressions[] = {0.1 - rest[0].z, rest[0].z + 0.2 - rest[1].z, rest[1].z + 0.2 - rest[2].z};
    for (int k = 0; k < 3; ++k) {
        const double expected = (3 - k) * kG / kStiffness;
        EXPECT_NEAR(compressions[k], expected, 0.005 * expected) << "contact " << k;
    }
    EXPECT_LT(recorder.largestTilt, 1e-6);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_LT(std::hypot(rest[k].x, rest[k].y), 1e-6) << "box " << k;
}

// A column of four 0.1 kg spheres of radius 0.025 m on a plane, each 1e-5 m above the one below (Kelvin-Voigt k 1e5,
// restitution 0.5, Coulomb 0.3), under the implicit methods at 10 ms, 1.6 times the period of one sphere on its
// contact: every gap closes within the first step, so every sphere presses on the one below before the step ends
// and the corrector needs the couples of pairs that did not touch when it began. At rest the contacts from the floor
// up carry 4, 3, 2 and 1 weights: compressions 4 m g / k ... m g / k.
std::string SphereColumnText(const std::string& method)
{
    std::string text = "body floor = body();\nvector up = vector(0, 0, 1);\n"
                       "plane surface = plane(up, 0, l1 = 0.4 [m], l2 = 0.4 [m]);\nbody floor < (surface);\n"
                       "point O = point(0 [m], 0 [m], 0 [m]);\nnode NO = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                       "solid region = box(NO, 0.4 [m], 0.4 [m], 1 [m]);\n";
    std::string names = "floor";
    for (int k = 0; k < 4; ++k) {
        const std::string i = std::to_string(k);
        text += "body b" + i + " = body();\npoint c" + i + " = point(0 [m], 0 [m], " +
                std::to_string(0.025 + 1e-5 + k * (0.05 + 1e-5)) + " [m]);\nsolid s" + i + " = sphere(c" + i +
                ", 0.025 [m], mass = 0.1 [kg]);\nbody b" + i + " < (s" + i + ");\n";
        names += ", b" + i;
    }
    text += "list bodies = list(" + names +
            ");\nlist regions = list(region);\n"
            "template law = kelvinVoigt2(100000 [N/m], 0.1 [kg], 0.5);\n"
            "template friction = coulomb(0.3, 0.001 [m/s], 0.002 [m/s], k_r = 1);\n"
            "template contact = contactParameters(law, frictionParameters = friction);\n"
            "force contacts = contactMB(bodies, contact, contactDomains = regions);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = floor;\n"
            "command run = " +
            method + "(0.5 [s], 0.01 [s], 1);\n";
    return text;
}

TEST_F(StackingScene, ASphereColumnSettlesUnderTheImplicitMethodsAtALargeStep)
{
    const double weight = 0.1 * kG / 1e5;  // m g / k
    EXPECT_NEAR(weight, 9.80665e-6, 1e-12);
    for (const char* method : {"constGear", "constPARK"}) {
        TearDown();
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(SphereColumnText(method)), 0) << Last();
        StackRecorder recorder;
        for (int k = 0; k < 4; ++k)
            recorder.boxes.push_back(dynamic_cast<const Part*>(store->FindByName("b" + std::to_string(k))));
        recorder.times = {0.5};
        ASSERT_NE(Dynamics(), nullptr);
        ASSERT_TRUE(RunRecorded(recorder)) << method << ": " << Last();
        ASSERT_EQ(recorder.centres.size(), 1u) << method;
        const std::vector<Vector3>& rest = recorder.centres[0];
        for (int k = 0; k < 4; ++k) {
            const double below = k == 0 ? 0.0 : rest[static_cast<std::size_t>(k - 1)].z + 0.025;
            const double compression = below + 0.025 - rest[static_cast<std::size_t>(k)].z;
            EXPECT_NEAR(compression, (4 - k) * weight, 0.01 * (4 - k) * weight) << method << ", contact " << k;
        }
    }
}

}  // namespace

namespace {

// A 1 kg ball of radius 0.1 dropped 1 mm onto the face centre of a 2 m x 2 m x 0.2 m ground box (Kelvin-Voigt
// k 1e5, c 400, brush friction 0.5): it comes to rest with its centre m g / k below the radius and stays there.
TEST_F(StackingScene, ABallRestsOnTheFaceOfABox)
{
    const std::string text = "body G = body();\n"
                             "point OG = point(0 [m], 0 [m], -0.1 [m]);\n"
                             "node NG = node(OG, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "solid Floor = box(NG, 2 [m], 2 [m], 0.2 [m]);\n"
                             "body G < (Floor);\nset ground = G;\n"
                             "body Ball = body();\n"
                             "point C = point(0 [m], 0 [m], 0.101 [m]);\n"
                             "solid S = sphere(C, 0.1 [m], mass = 1 [kg]);\n"
                             "body Ball < (S);\n"
                             "list both = list(G, Ball);\n"
                             "template N = kelvinVoigt1(100000 [N/m], 400 [N s/m]);\n"
                             "template Fr = brush(0.5);\n"
                             "template T = contactParameters(N, frictionParameters = Fr);\n"
                             "force F = contactMB(both, T);\n"
                             "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                             "command run = constRK4(1 [s], 0.0001 [s]);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    StackRecorder recorder;
    recorder.boxes.push_back(dynamic_cast<const Part*>(store->FindByName("Ball")));
    recorder.times = {0.5, 1.0};
    ASSERT_NE(Dynamics(), nullptr);
    ASSERT_TRUE(RunRecorded(recorder)) << Last();
    ASSERT_EQ(recorder.centres.size(), 2u);
    for (const std::vector<Vector3>& at : recorder.centres) {
        EXPECT_NEAR(at[0].z, 0.1 - kG / 1e5, 1e-9);
        EXPECT_NEAR(at[0].x, 0.0, 1e-7);
        EXPECT_NEAR(at[0].y, 0.0, 1e-7);
    }
}

}  // namespace
