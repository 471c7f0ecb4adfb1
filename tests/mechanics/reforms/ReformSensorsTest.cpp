// Reforms that act on sensors, read from model text and performed by hand: an alpha-beta filter switched
// off and on at the model time, a variable sensor given a new value that moves the point built from it,
// the refusals of both, and the process reforms opening and closing a vibration-exposure recording.
#include <string>

#include "analysis/frequency/VibrationExposureSensors.h"
#include "geometry/construction/Point.h"
#include "mechanics/reforms/dmsReform.h"
#include "mechanics/sensors/SampledFilters.h"
#include "mechanics/sensors/VariableSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

class ReformSensors : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        truncateMessages(0);
        currentModelTime = 0;
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }
    void TearDown() override
    {
        currentModelTime = 0;
        CommandTest::TearDown();
    }
    dmsReform* Reform(const char* name) { return dynamic_cast<dmsReform*>(store->FindByName(name)); }
    static bool Logged(int group, int code)
    {
        for (const LogMessage& e : MessageLog::instance().entries())
            if (e.group == group && e.code == code)
                return true;
        return false;
    }
};

TEST_F(ReformSensors, AlphaBetaFilterIsSwitchedOffAndOnAtTheModelTime)
{
    ASSERT_EQ(Read("sensor in = var(4 [m]);\nscalar dt = 0.1 [s];\n"
                   "sensor f = alphaBetaFilter(in, 0.5, 2, dt);\n"
                   "reform off = alphaBetaOff(f);\nreform on = alphaBetaOn(f);\n"),
              0)
        << Last();
    auto* f = dynamic_cast<dmsAlphaBetaFilter*>(store->FindByName("f"));
    ASSERT_NE(f, nullptr);
    f->StartSampling();
    ASSERT_TRUE(Reform("off")->Perform());
    EXPECT_FALSE(f->Working());
    EXPECT_LT(f->NextSampleTime(), 0.0);
    currentModelTime = 0.3;
    ASSERT_TRUE(Reform("on")->Perform());
    EXPECT_TRUE(f->Working());
    // Sampled at once, the next sample one step on.
    EXPECT_NEAR(f->NextSampleTime(), 0.4, 1e-12);
    f->Invalidate();
    f->Refresh();
    double v = 0;
    ASSERT_TRUE(f->Value(v));
    EXPECT_NEAR(v, 4.0, 1e-12);
}

TEST_F(ReformSensors, ObjectsTheSensorReformsDoNotApplyToAreRefused)
{
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"reform r = alphaBetaOn(in);\n", 5},
        {"reform r = alphaBetaOff(e);\n", 5},
        {"reform r = updateSensor(e, in);\n", 6},
        {"reform r = updateSensor(in, t2);\n", 7},
        {"sensor d = diff(in, in / 2 [s]);\nreform r = updateSensor(in, e);\n", 0},
        // A value of the variable itself (in := 2 in + 1 m) would be a cycle of its own.
        {"sensor u = currentValue(in, time * 1 [m/s]);\nreform r = updateSensor(in, e);\n", 14},
    };
    const std::string scene = "sensor in = var(4 [m]);\nsensor e = 2 * in + 1 [m];\nsensor t2 = time * 2;\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        const int error = Read(scene + c.text);
        if (c.code == 0) {
            EXPECT_EQ(error, 0) << Last();
        } else {
            EXPECT_NE(error, 0);
            EXPECT_TRUE(Logged(22, c.code)) << Last();
        }
        TearDown();
    }
}

TEST_F(ReformSensors, UpdatedVariableMovesThePointBuiltFromIt)
{
    ASSERT_EQ(Read("sensor x = var(1 [m]);\nsensor e = 2 * x + 1 [m];\n"
                   "point P = point(x, 2 [m], 0 [m]);\n"
                   "reform u = updateSensor(x, e);\n"),
              0)
        << Last();
    auto* x = dynamic_cast<dmsSensorVar*>(store->FindByName("x"));
    auto* p = dynamic_cast<BasePoint*>(store->FindByName("P"));
    ASSERT_NE(x, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(x->ReformDriven(), 0);
    EXPECT_NEAR(p->PositionRef().x, 1.0, 1e-12);
    // x := 2x + 1 twice: 3, then 7.
    for (const double expected : {3.0, 7.0}) {
        ASSERT_TRUE(Reform("u")->Perform()) << Last();
        double v = 0;
        ASSERT_TRUE(x->CurrentValue(v));
        EXPECT_NEAR(v, expected, 1e-12);
        EXPECT_NEAR(p->PositionRef().x, expected, 1e-12);
        EXPECT_NEAR(p->PositionRef().y, 2.0, 1e-12);
    }
}

// A ground, a body with a node and two vibration-exposure arrays on it, and a mass-inertia array.
const std::string kArrays = "body G = body();\n"
                            "body B = body();\n"
                            "point P = point(1 [m], 0 [m], 0 [m]);\n"
                            "node N = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "tensor T = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                            "MIP m = massNode(N, 1 [kg], T);\n"
                            "body B < (P, N, m);\n"
                            "set ground = G;\n"
                            "sensor_array V = vibration(B, N);\n"
                            "sensor_array C = vibration2(B, N);\n"
                            "list L = list(B);\n"
                            "sensor_array M = MIP(N, L);\n";

TEST_F(ReformSensors, ProcessReformsOpenAndCloseTheRecordingOfVibrationArrays)
{
    ASSERT_EQ(Read(kArrays + "reform s = startProcess(list(V, C));\nreform f = finishProcess(list(V, C));\n"), 0)
        << Last();
    auto* man = dynamic_cast<dmsVibrationActionSen*>(store->FindByName("V"));
    auto* car = dynamic_cast<dmsVibrationActionSen*>(store->FindByName("C"));
    ASSERT_TRUE(man && car);
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_FALSE(man->IsRecording());
    ASSERT_TRUE(Reform("s")->Perform());
    EXPECT_TRUE(man->IsRecording());
    EXPECT_TRUE(car->IsRecording());
    // Nothing was recorded: the evaluation fails, yet the reform succeeds and both stop recording.
    EXPECT_TRUE(Reform("f")->Perform());
    EXPECT_FALSE(man->IsRecording());
    EXPECT_FALSE(car->IsRecording());
    store->ReleaseModel();
}

TEST_F(ReformSensors, ProcessReformsRefuseOtherArrays)
{
    for (const char* text : {"reform r = startProcess(list(M));\n", "reform r = finishProcess(list(V, M));\n"}) {
        SCOPED_TRACE(text);
        SetUp();
        EXPECT_NE(Read(kArrays + text), 0);
        EXPECT_TRUE(Logged(22, 5)) << Last();
        TearDown();
    }
}

}  // namespace
