// Three 1 kg boxes of 0.2 m stacked on a ground box through "contactMB" (Kelvin-Voigt k 1e6, c 2000, brush
// friction 0.5) under gravity. At rest each contact carries the weight above it, so the compressions are
// 3 m g / k, 2 m g / k and m g / k from the bottom up; once settled the stack neither drifts nor tilts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/contact/elements/BoxStackScene.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kStiffness = 1e6;

// The centre and the tilt (the angle of the body's z axis from the global one) of each box at chosen times.
struct StackRecorder : RunServices {
    std::vector<const Part*> boxes;
    std::vector<double> times;  // ascending
    std::vector<std::vector<Vector3>> centres;
    std::vector<std::vector<double>> tilts;
    std::size_t next = 0;
    bool RecordFrame() override
    {
        for (const Part* box : boxes) {
            if (!box || !box->atom)
                return false;
        }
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
