// The vibration-exposure sensors read from model text: what they record of the body's motion, how a
// 4 Hz vertical vibration of 1 m/s² is assessed, the validity of their outputs before, during and after a
// process, and the refusal of a missing body, node or ground before a run.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/frequency/VibrationExposureSensors.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

const double kPi = std::acos(-1.0);

const std::string kModel = "body G = body();\n"
                           "body B = body();\n"
                           "point P = point(1 [m], 0 [m], 0 [m]);\n"
                           "node N = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "node NZ = node(P, 0 [rad], 0 [rad], 90 [deg]);\n"
                           "tensor T = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                           "MIP m = massNode(N, 1 [kg], T);\n"
                           "body B < (P, N, NZ, m);\n"
                           "set ground = G;\n"
                           "sensor_array V = vibration(B, N);\n"
                           "sensor_array VZ = vibration(B, NZ);\n"
                           "sensor_array C = vibration2(B, N);\n";

class ExposureSensors : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_EQ(Read(kModel), 0) << Last();
        body = dynamic_cast<dmsBody*>(store->FindByName("B"));
        man = dynamic_cast<dmsVibrationActionMan*>(store->FindByName("V"));
        turned = dynamic_cast<dmsVibrationActionMan*>(store->FindByName("VZ"));
        car = dynamic_cast<dmsVibrationActionCar*>(store->FindByName("C"));
        ASSERT_TRUE(body && man && turned && car);
        ASSERT_TRUE(store->FixModel()) << Last();
        currentModelTime = 0;
    }
    void TearDown() override
    {
        store->ReleaseModel();
        CommandTest::TearDown();
    }

    // Reads output name of the array as a model read would (no value logs (20,91)); false when it has none.
    bool Read(dmsSensorArray* array, const std::string& name, double& value)
    {
        auto* sensor = dynamic_cast<dmsSensor*>(array->FindChild(name));
        EXPECT_NE(sensor, nullptr) << name;
        return sensor && sensor->CurrentValue(value);
    }
    using CommandTest::Read;

    // The body at rest in its place, accelerating with a and turning with w.
    void Move(double t, const Vector3& a, const Vector3& w = {})
    {
        currentModelTime = t;
        body->Motion().globalFrame = CoordinateFrame{};
        body->Motion().velocity = {};
        body->Motion().angularVelocity = w;
        body->Motion().acceleration = a;
        body->Motion().angularAcceleration = {};
        // Accelerations are known from here on, as in a run.
        CurrentCalcStamps()->available |= (1u << 3) | (1u << 4);
        CurrentCalcStamps()->MarkLevelChanged(4);
    }

    dmsBody* body = nullptr;
    dmsVibrationActionMan* man = nullptr;
    dmsVibrationActionMan* turned = nullptr;
    dmsVibrationActionCar* car = nullptr;
};

TEST_F(ExposureSensors, AFourHertzVerticalSineIsAssessedByItsBand)
{
    double v = 0;
    EXPECT_FALSE(Read(man, "Az", v));
    EXPECT_FALSE(Read(man, "Az_rms", v));
    man->StartRecording();
    car->StartRecording();
    // 10 s at 1 kHz: 10,001 samples, p·T·fmax = 7200 for the person.
    for (int i = 0; i <= 10000; ++i) {
        const double t = i * 1e-3;
        Move(t, {0, 0, std::sin(2 * kPi * 4 * t)});
        ASSERT_TRUE(Read(man, "Az", v));
        EXPECT_NEAR(v, std::sin(2 * kPi * 4 * t), 1e-12);
        ASSERT_TRUE(Read(car, "Az", v));
        EXPECT_FALSE(Read(man, "Uz", v));
    }
    ASSERT_EQ(man->History(2)->RowCount(), 10001);
    ASSERT_TRUE(man->Evaluate());
    ASSERT_TRUE(car->Evaluate());

    const double rms = 1 / std::sqrt(2.0);
    const auto& r = man->Results();
    double az = 0, uz = 0, u = 0, fatigue = 0, safety = 0, comfort = 0, ax = 0;
    ASSERT_TRUE(Read(man, "Az_rms", az));
    ASSERT_TRUE(Read(man, "Uz", uz));
    ASSERT_TRUE(Read(man, "U", u));
    ASSERT_TRUE(Read(man, "rAz_tiredness", fatigue));
    ASSERT_TRUE(Read(man, "rAz_safety", safety));
    ASSERT_TRUE(Read(man, "rAz_comfort", comfort));
    ASSERT_TRUE(Read(man, "Ax_rms", ax));
    EXPECT_NEAR(az, rms, 0.01 * rms);
    EXPECT_NEAR(uz, az, 1e-12);  // W_v = 1 at 4 Hz
    EXPECT_NEAR(u, uz, 1e-12);   // nothing horizontal
    EXPECT_NEAR(fatigue, rms / 0.315, 0.01 * rms / 0.315);
    EXPECT_NEAR(safety, 0.5 * fatigue, 1e-12);
    EXPECT_NEAR(comfort, 3.15 * fatigue, 1e-12);
    EXPECT_NEAR(ax, 0, 1e-12);
    EXPECT_EQ(r[6], az);
    // While evaluated the accelerations have no value.
    EXPECT_FALSE(Read(man, "Az", v));

    // The vehicle evaluates the same history (with its own FFT length, for 20 Hz) and shows the first six
    // outputs only.
    EXPECT_EQ(car->OutputSensors().size(), 6u);
    ASSERT_TRUE(Read(car, "Az_rms", v));
    EXPECT_NEAR(v, rms, 0.01 * rms);
    EXPECT_EQ(car->FindChild("Uz"), nullptr);
    // A second end of the process evaluates nothing more.
    EXPECT_TRUE(man->Evaluate());
}

TEST_F(ExposureSensors, RecordsThePointsAccelerationInTheNodesAxes)
{
    man->StartRecording();
    turned->StartRecording();
    // The body turning at 2 rad/s about Z: the node 1 m out on X feels -4 m/s² along X; in the axes turned
    // by 90° about Z that is +4 along Y. A body acceleration along X adds to both.
    Move(0.5, {1, 0, 0}, {0, 0, 2});
    double ax = 0, ay = 0;
    ASSERT_TRUE(Read(man, "Ax", ax));
    ASSERT_TRUE(Read(man, "Ay", ay));
    EXPECT_NEAR(ax, 1 - 4, 1e-12);
    EXPECT_NEAR(ay, 0, 1e-12);
    ASSERT_TRUE(Read(turned, "Ax", ax));
    ASSERT_TRUE(Read(turned, "Ay", ay));
    EXPECT_NEAR(ax, 0, 1e-12);
    EXPECT_NEAR(ay, 4 - 1, 1e-12);
    // One sample per model time, whichever output is read.
    ASSERT_TRUE(Read(man, "Az", ax));
    EXPECT_EQ(man->History(0)->RowCount(), 1);

    // A single sample cannot be evaluated: (20,31), and the results stay without value.
    const auto mark = messageCount();
    EXPECT_FALSE(man->Evaluate());
    ASSERT_GT(messageCount(), mark);
    EXPECT_EQ(MessageLog::instance().entries().back().group, 20);
    EXPECT_EQ(MessageLog::instance().entries().back().code, 31);
    double value = 0;
    EXPECT_FALSE(Read(man, "Az_rms", value));
}

TEST_F(ExposureSensors, AMissingBodyNodeOrGroundIsRefusedBeforeTheRun)
{
    store->ReleaseModel();
    auto lastCode = [] {
        const auto& e = MessageLog::instance().entries();
        return std::make_pair(e.back().group, e.back().code);
    };
    dmsPassport* node = man->GetParam(1);
    man->SetParam(1, nullptr);
    EXPECT_FALSE(man->Verify());
    EXPECT_EQ(lastCode(), std::make_pair(5, 1));
    EXPECT_FALSE(man->Fixation());
    man->SetParam(1, node);
    EXPECT_TRUE(man->Verify());

    dmsPassport* bodyParam = man->GetParam(0);
    man->SetParam(0, nullptr);
    EXPECT_FALSE(man->Verify());
    man->SetParam(0, bodyParam);

    // Without a ground the sensor cannot fix, so the model cannot.
    dmsPassport* ground = store->modelLists.ground;
    store->modelLists.ground = nullptr;
    EXPECT_FALSE(man->Fixation());
    EXPECT_EQ(lastCode(), std::make_pair(5, 1));
    store->modelLists.ground = ground;
    ASSERT_TRUE(store->FixModel()) << Last();
}

}  // namespace

namespace {

TEST_F(ExposureSensors, AreWrittenBackAsTheyWereRead)
{
    std::string text;
    ASSERT_TRUE(modeltext::WriteModelText(text, *root, false));
    for (const char* line : {"sensor_array V = vibration(B, N);", "sensor_array VZ = vibration(B, NZ);",
                             "sensor_array C = vibration2(B, N);"})
        EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("rAz_comfort"), std::string::npos) << text;
}

}  // namespace
