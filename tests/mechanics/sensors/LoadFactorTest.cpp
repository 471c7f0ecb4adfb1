// The load factor outside a run: gravity is asked at the point's global position (a central field tells
// it from the point's body coordinates), and only accepted steps enter its window, never trial
// evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mechanics/bodies/dmsBody.h"
#include "mechanics/sensors/LoadFactorSensor.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class LoadFactor : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }
    void TearDown() override
    {
        currentModelTime = 0;
        JointTest::TearDown();
    }

    // Body B at rest with its origin at (0, 0, -10); its point P at the global origin, 10 m above B's
    // origin along its z axis. The central field pulls towards (0, 0, -12) with g = 9.80665 m/s² at 12 m.
    dmsLoadFactor* Scene()
    {
        const int code = Read("body B = body();\n"
                              "point P = point(0 [m], 0 [m], 0 [m]);\n"
                              "body B < (P);\n"
                              "vector up = vector(0, 0, 1);\n"
                              "vector down = vector(0, 0, -1);\n"
                              "gravity earth = central(down, gR0 = 12 [m]);\n"
                              "sensor n = loadFactor(B, up, P);\n");
        EXPECT_EQ(code, 0);
        auto* body = Body("B");
        auto* sensor = dynamic_cast<dmsLoadFactor*>(Find("n"));
        if (!body || !sensor)
            return nullptr;
        body->Motion().globalFrame = CoordinateFrame{};
        body->Motion().globalFrame.origin = Vector3{0, 0, -10};
        body->Motion().velocity = body->Motion().acceleration = body->Motion().angularVelocity =
            body->Motion().angularAcceleration = Vector3{};
        return sensor;
    }

    static double Read(dmsSensor* sensor)
    {
        // Refreshed after each step in a run, the sensor answers its cache: refresh it as the run does.
        sensor->Invalidate();
        sensor->Refresh();
        double v = NAN;
        EXPECT_TRUE(sensor->Value(v));
        return v;
    }
    using JointTest::Read;
};

TEST_F(LoadFactor, GravityIsAskedAtTheGlobalPositionOfThePoint)
{
    dmsLoadFactor* n = Scene();
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->Fixation());
    // 12 m from the centre the field is 9.80665 m/s² towards -z: one unit of load along +z. Asked at the
    // body coordinates (0, 0, 10), 22 m from the centre, it would read (12 / 22)².
    double value = 0;
    ASSERT_TRUE(n->Instantaneous(value));
    EXPECT_NEAR(value, 1.0, 1e-12);
    EXPECT_NEAR(Read(n), 1.0, 1e-12);
    n->ReleaseFixation();
}

TEST_F(LoadFactor, OnlyAcceptedStepsEnterTheWindow)
{
    dmsLoadFactor* n = Scene();
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(n->Fixation());
    ASSERT_EQ(n->AveragingCount(), 3);
    // Accepted steps at t = 0, 1, 2 with integrated values 0, 2, 6: the mean rate over them is 3.
    const double times[] = {0, 1, 2};
    const double integrals[] = {0, 2, 6};
    for (int i = 0; i < 3; ++i) {
        currentModelTime = times[i];
        n->values[0] = integrals[i];
        n->StepNotification(true);
        n->StepNotification(false);
    }
    EXPECT_NEAR(Read(n), 3.0, 1e-12);
    // Trial evaluations of a step that is then rejected: derivatives asked at other states change
    // nothing that the value shows.
    double derivative[1] = {0};
    for (double trial : {2.5, 3.0, 2.25}) {
        currentModelTime = trial;
        n->values[0] = 100 * trial;
        ASSERT_TRUE(n->ComputeDerivative(derivative));
        EXPECT_NEAR(derivative[0], 1.0, 1e-12);
    }
    EXPECT_NEAR(Read(n), 3.0, 1e-12);
    // The next accepted step drops the oldest sample: (10 - 0) / (3 - 0) over four samples.
    currentModelTime = 3;
    n->values[0] = 10;
    n->StepNotification(true);
    EXPECT_NEAR(Read(n), 10.0 / 3.0, 1e-12);
    currentModelTime = 4;
    n->values[0] = 11;
    n->StepNotification(true);
    EXPECT_NEAR(Read(n), (11.0 - 2.0) / 3.0, 1e-12);
    n->ReleaseFixation();
}

}  // namespace
