// A hinge's "gamma" in a real run: the input shaft of a reduction joint turns several times while its
// output swings, and the hinge angle follows the shaft without jumping at ±π.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "model/core/dmsModelLists.h"
#include "model/variables/dmsSensor.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"

namespace {

struct AngleRecorder : RunServices {
    const Part* shaft = nullptr;
    dmsSensor* hingeAngle = nullptr;
    std::vector<Matrix3> axes;
    std::vector<double> values;
    std::vector<char> valid;
    bool RecordFrame() override
    {
        if (!shaft || !shaft->atom || !hingeAngle)
            return false;
        axes.push_back(shaft->atom->Frame().axes);
        double v = 0;
        valid.push_back(hingeAngle->Value(v) ? 1 : 0);
        values.push_back(v);
        return true;
    }
};

class JointAngleRun : public RunFixture {
protected:
    AngleRecorder recorder;
};

// The scene of a reduction joint (K = 12) between a balanced input wheel A and an eccentric 1 kg output
// B let go 10° from the top under gravity; A turns about y on the hinge inA.
TEST_F(JointAngleRun, TheHingeAngleIsContinuousOverSeveralTurns)
{
    const double start = 10 * std::numbers::pi / 180, r = 0.2;
    char centre[200];
    std::snprintf(centre, sizeof centre, "point c = point(%.17g [m], 1 [m], %.17g [m]);\n", r * std::sin(start),
                  r * std::cos(start));
    const std::string text = std::string("body H = body();\n"
                                         "body A = body();\n"
                                         "body B = body();\n"
                                         "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                         "point P = point(0 [m], 1 [m], 0 [m]);\n"
                                         "vector ey = vector(0, 1, 0);\n"
                                         "body H < (O, P, ey);\n"
                                         "node na = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "tensor ia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                         "MIP wheel = massNode(na, 1 [kg], ia);\n"
                                         "body A < (na, wheel);\n") +
                             centre +
                             "node nb = node(c, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ib = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bob = massNode(nb, 1 [kg], ib);\n"
                             "body B < (c, nb, bob);\n"
                             "scalar K = 12;\n"
                             "joint gear = reduction(H, A, B, O, ey, P, ey, K);\n"
                             "joint inA = rotational(H, A, O, ey);\n"
                             "joint inB = rotational(H, B, P, ey);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = H;\n"
                             "command run = constRK4(1.5 [s], 0.0005 [s]);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0);
    recorder.shaft = dynamic_cast<const Part*>(store->FindByName("A"));
    dmsPassport* hinge = store->FindByName("inA");
    ASSERT_NE(hinge, nullptr);
    recorder.hingeAngle = dynamic_cast<dmsSensor*>(hinge->FindChild("gamma"));
    ASSERT_NE(recorder.hingeAngle, nullptr);
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(run->Execute());
    store->ReleaseModel();

    ASSERT_GT(recorder.values.size(), 100u);
    // The shaft's turn about y, unwrapped from frame to frame (the frames are far closer than π apart).
    double turned = 0, previous = 0, largest = 0;
    for (std::size_t i = 0; i < recorder.axes.size(); ++i) {
        const double angle = std::atan2(recorder.axes[i].element(0, 2), recorder.axes[i].element(0, 0));
        if (i > 0) {
            double d = angle - previous;
            d -= 2 * std::numbers::pi * std::round(d / (2 * std::numbers::pi));
            turned += d;
        }
        previous = angle;
        largest = std::max(largest, std::abs(turned));
        ASSERT_TRUE(recorder.valid[i]) << i;
        ASSERT_NEAR(recorder.values[i], turned, 1e-9) << i;
    }
    EXPECT_GT(largest, 4 * 2 * std::numbers::pi);
}

// A hinge switched off at 0.05 s by a reform: its angle has no value from then on. Its own bookkeeping of
// the accepted steps logs nothing; a reader who asks for the angle is told at each read (20,91).
TEST_F(JointAngleRun, ASwitchedOffHingeIsSilentUntilItsAngleIsRead)
{
    struct Reader : RunServices {
        dmsSensor* angle = nullptr;
        bool read = false;
        std::vector<double> times;
        std::vector<char> valid;
        bool RecordFrame() override
        {
            times.push_back(currentModelTime);
            double v = 0;
            valid.push_back(read ? (angle->CurrentValue(v) ? 1 : 0) : (angle->Value(v) ? 1 : 0));
            return true;
        }
    };
    const std::string text = testmodels::Pendulum()
                                 .Swung(0.05)
                                 .Extra("reform cut = jointsDelete(list(hinge));\n"
                                        "event off = reformsBySensor(list(cut), time, 0.05 [s]);\n")
                                 .Tail("command run = constRK4(0.3 [s], 0.001 [s]);\n")
                                 .Text();
    const auto count91 = [] {
        int n = 0;
        for (const auto& entry : MessageLog::instance().entries())
            n += entry.group == 20 && entry.code == 91;
        return n;
    };
    for (const bool read : {false, true}) {
        SCOPED_TRACE(read);
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0);
        Reader reader;
        reader.read = read;
        reader.angle = dynamic_cast<dmsSensor*>(store->FindByName("hinge")->FindChild("gamma"));
        ASSERT_NE(reader.angle, nullptr);
        const int before = count91();
        ASSERT_TRUE(RunRecorded(reader));
        ASSERT_GT(reader.times.size(), 250u);
        int off = 0;
        for (std::size_t i = 0; i < reader.times.size(); ++i) {
            SCOPED_TRACE(reader.times[i]);
            if (reader.times[i] < 0.05 - 1e-9) {
                EXPECT_TRUE(reader.valid[i]);
            } else if (reader.times[i] > 0.05 + 1e-9) {
                EXPECT_FALSE(reader.valid[i]);
            }
            off += reader.valid[i] ? 0 : 1;
        }
        EXPECT_GT(off, 240);
        EXPECT_EQ(count91() - before, read ? off : 0);
        TearDown();
    }
}

}  // namespace
