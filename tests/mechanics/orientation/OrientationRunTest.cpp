// An ideal motion on an orientation angle in a dynamic run: the pendulum, let go off its rest position
// under gravity, is held where it stands by a motion keeping the first y-x-z angle between a ground
// node and a node on the link at 0.3 rad; then the same angle is driven along 0.3 + 0.2 sin 2t.
#include <cmath>
#include <string>

#include "mechanics/orientation/dmsOrientation.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"

namespace {

class OrientationRun : public RunFixture {
protected:
    // The ground node n1 at the pivot, the link's node n2 turned by 0.3 rad about y in the link, and
    // the orientation "turn" between them (y-x-z: its first angle is the turn about y).
    bool Run(const std::string& motion)
    {
        currentModelTime = 0;
        const std::string extra = "node n1 = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "body base < (n1);\n"
                                  "node n2 = node(centre, 0 [rad], 0.3 [rad], 0 [rad]);\n"
                                  "body arm < (n2);\n"
                                  "sensor_array turn = orientation(n1, n2, axisY:, axisX:, axisZ:);\n" +
                                  motion;
        EXPECT_EQ(Read(testmodels::Pendulum()
                           .Swung(0.5)
                           .Extra(extra)
                           .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
                           .Text()),
                  0)
            << Last();
        const auto* arm = dynamic_cast<const Part*>(store->FindByName("arm"));
        auto* orientation = dynamic_cast<dmsOrientation*>(store->FindByName("turn"));
        if (!arm || !orientation || !orientation->Sensor(0))
            return false;
        dmsSensor* angle = orientation->Sensor(0);
        recorder.body = arm;
        const Matrix3 design = arm->globalFrame().axes;
        recorder.probe = [arm, design] {
            const Matrix3 R = arm->globalFrame().axes * design.transposed();
            return std::atan2(R.element(0, 2), R.element(0, 0));
        };
        readings.clear();
        recorder.extra = [this, angle] {
            double v = 0;
            readings.push_back(angle->Value(v) ? v : 1e9);
        };
        return RunRecorded(recorder);
    }

    struct Recorder : BodyFrames {
        std::function<void()> extra;
        bool RecordFrame() override
        {
            if (extra)
                extra();
            return BodyFrames::RecordFrame();
        }
    } recorder;
    std::vector<double> readings;
};

TEST_F(OrientationRun, AMotionHoldsAnOrientationAngle)
{
    ASSERT_TRUE(Run("function hold(t[s]) = 0.3 [rad] + 0 [rad/s] * #t;\n"
                    "motion keep = ideal2(hold, turn.fiI, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    ASSERT_EQ(readings.size(), recorder.times.size());
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        ASSERT_NEAR(readings[i], 0.3, 1e-9) << "t = " << recorder.times[i];
        ASSERT_NEAR(recorder.probes[i], 0.0, 1e-9) << "t = " << recorder.times[i];
    }
    EXPECT_NEAR(recorder.times.back(), 2.0, 1e-9);
}

TEST_F(OrientationRun, AMotionDrivesAnOrientationAngle)
{
    ASSERT_TRUE(Run("function wave(t[s]) = 0.3 [rad] + 0.2 [rad] * sin(2 [rad/s] * #t);\n"
                    "motion drive = ideal2(wave, turn.fiI, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        ASSERT_NEAR(readings[i], 0.3 + 0.2 * std::sin(2 * t), 1e-6) << "t = " << t;
        // The link turns about y by the change of the angle.
        ASSERT_NEAR(recorder.probes[i], 0.2 * std::sin(2 * t), 1e-6) << "t = " << t;
        ASSERT_NEAR(recorder.angularVelocities[i].y, 0.4 * std::cos(2 * t), 1e-5) << "t = " << t;
    }
}

}  // namespace
