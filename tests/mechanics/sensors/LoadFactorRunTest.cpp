// The load factor in a run under standard gravity along -z: a point of the ground reads 1 along +z,
// -1 along -z and 0 across; a point of a falling body reads 0; the averaged value equals the
// instantaneous one for these constant loads from the first frame on.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mechanics/sensors/DistanceSensor.h"
#include "mechanics/sensors/LoadFactorSensor.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

class LoadFactorRun : public sensorrun::SensorRunTest {};

TEST_F(LoadFactorRun, RestAndFreeFall)
{
    const std::string text = "body base = body();\n"
                             "set ground = base;\n"
                             "point p0 = point(1 [m], 2 [m], 3 [m]);\n"
                             "body base < (p0);\n"
                             "body fall = body();\n"
                             "point o = point(0 [m], 0 [m], 0 [m]);\n"
                             "point q = point(0.5 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(o, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                             "body fall < (o, q, cm, m);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "sensor up = loadFactor(base, ez, p0);\n"
                             "sensor dn = loadFactor(base, down, p0, fixingVector = unlockVector:);\n"
                             "sensor across = loadFactor(base, ex, p0);\n"
                             "sensor falling = loadFactor(fall, ez, q);\n"
                             "command run = constRK4(0.5 [s], 0.01 [s]);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    const char* names[] = {"up", "dn", "across", "falling"};
    const double expected[] = {1.0, -1.0, 0.0, 0.0};
    for (const char* name : names) {
        auto* sensor = dynamic_cast<dmsLoadFactor*>(store->FindByName(name));
        ASSERT_NE(sensor, nullptr) << name;
        EXPECT_EQ(sensor->AveragingCount(), 3) << name;
        EXPECT_EQ(sensor->UpdateLevel(), 4) << name;
        frames.sensors.push_back(sensor);
    }
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&frames);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    ASSERT_EQ(frames.values.size(), 51u);
    for (std::size_t i = 0; i < frames.values.size(); ++i)
        for (std::size_t k = 0; k < std::size(names); ++k) {
            EXPECT_TRUE(frames.valid[i][k]) << names[k] << " frame " << i;
            EXPECT_NEAR(frames.values[i][k], expected[k], 1e-9) << names[k] << " frame " << i;
        }
}

// A 1 kg mass on a spring of 100 N/m let go 0.01 m out, no gravity: x = 0.5 + 0.01 cos 10t, so the
// point's acceleration along x is -cos 10t and the instantaneous load factor -cos(10t) / 9.80665. The
// sensor shows the mean over the accepted steps recorded so far, at most the last three: over [t_a, t]
// that mean is -(sin 10t - sin 10t_a) / (10 (t - t_a)) / 9.80665; the first frame shows the
// instantaneous value.
TEST_F(LoadFactorRun, TheMeanOverTheLastThreeStepsAndTheDistanceOnASpring)
{
    const std::string text = sensorrun::SpringText("sensor n = loadFactor(mass, ex, end);\n"
                                                   "sensor gap = distance(end, anchor);\n");
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    auto* sensor = dynamic_cast<dmsLoadFactor*>(store->FindByName("n"));
    ASSERT_NE(sensor, nullptr);
    frames.sensors.push_back(sensor);
    // The distance of the moving point to the ground's anchor follows the mass: 0.5 + 0.01 cos 10t.
    auto* gap = dynamic_cast<dmsDistance*>(store->FindByName("gap"));
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(gap->UpdateLevel(), 2);
    frames.sensors.push_back(gap);
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&frames);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        EXPECT_TRUE(frames.valid[i][1]);
        EXPECT_NEAR(frames.values[i][1], 0.5 + 0.01 * std::cos(10 * frames.times[i]), 1e-6);
    }
    constexpr double g = 9.80665;
    EXPECT_NEAR(frames.values[0][0], -1.0 / g, 1e-9);
    for (std::size_t i = 1; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        const double ta = frames.times[i >= 3 ? i - 3 : 0];
        const double mean = -(std::sin(10 * t) - std::sin(10 * ta)) / (10 * (t - ta)) / g;
        EXPECT_TRUE(frames.valid[i][0]) << t;
        EXPECT_NEAR(frames.values[i][0], mean, 1e-6) << t;
        // The mean differs from the instantaneous value by far more than the tolerance.
        if (i >= 3) {
            EXPECT_GT(std::fabs(mean + std::cos(10 * t) / g), 1e-3) << t;
        }
    }
}

}  // namespace
