// Generated-model sensors with a stand-in for the library wrapper: the fixed-step advance of the
// library's states (steps, the shortened last step, Euler and Runge-Kutta against their discrete sums),
// the sensor read from model text (inputs in the units of their description, tunable parameters,
// outputs in SI, one advance per calculation state) and the checks of its texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/GeneratedModelSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/support/TempDir.h"

namespace {

// x' = t (one state), y = x; records the time of every derivative call.
struct Ramp : IntegralSub {
    bool Initialise() override
    {
        Size(0, 1);
        return true;
    }
    bool Derivatives(double t, const DoubleArray&, const DoubleArray&, DoubleArray& d) override
    {
        times.push_back(t);
        d[0] = t;
        return true;
    }
    bool Outputs(double, const DoubleArray&, const DoubleArray& states, DoubleArray& y) override
    {
        y[0] = states[0];
        return true;
    }
    // The start of every step: Runge-Kutta asks four times a step, Euler once.
    std::vector<double> Starts() const
    {
        const std::size_t stride = method == ClassicRungeKutta ? 4 : 1;
        std::vector<double> out;
        for (std::size_t i = 0; i < times.size(); i += stride)
            out.push_back(times[i]);
        return out;
    }
    std::vector<double> times;
};

TEST(IntegralSub, AdvancesInWholeStepsAndShortensTheLastOne)
{
    struct Case {
        double step;
        std::int32_t method;
        std::vector<double> starts;  // the start of each step
        double expected;             // x(0.1)
    };
    // Runge-Kutta integrates x' = t exactly: x = t²/2. Euler sums s·t_k over its steps.
    const Case cases[] = {
        {0.01, IntegralSub::ClassicRungeKutta, {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09}, 0.005},
        {0.03, IntegralSub::ClassicRungeKutta, {0, 0.03, 0.06, 0.09}, 0.005},
        {0.03, IntegralSub::ExplicitEuler, {0, 0.03, 0.06, 0.09}, 0.03 * (0 + 0.03 + 0.06) + 0.01 * 0.09},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Ramp ramp;
        ASSERT_TRUE(ramp.Initialise());
        ramp.step = c.step;
        ramp.method = c.method;
        DoubleArray y(1);
        ASSERT_TRUE(ramp.Advance(0.1, DoubleArray(), y));
        const std::vector<double> starts = ramp.Starts();
        ASSERT_EQ(starts.size(), c.starts.size());
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_NEAR(starts[i], c.starts[i], 1e-12) << i;
        }
        EXPECT_NEAR(y[0], c.expected, 1e-14);
        EXPECT_DOUBLE_EQ(ramp.stateTime, 0.1);
        // The same time again, or one within the tolerance, only computes the outputs.
        const std::size_t calls = ramp.times.size();
        ASSERT_TRUE(ramp.Advance(0.1 + 5e-9, DoubleArray(), y));
        EXPECT_EQ(ramp.times.size(), calls);
        EXPECT_NEAR(y[0], c.expected, 1e-14);
    }
    Ramp unknown;
    ASSERT_TRUE(unknown.Initialise());
    unknown.method = 2;
    DoubleArray y(1);
    EXPECT_FALSE(unknown.Advance(0.1, DoubleArray(), y));
}

// The library's model: x' = gain·u, y = x, with the tunable parameter "gain" (default 1).
struct Model {
    int loadCode = 0;
    int loads = 0;
    std::string loadedPath;
    int derivativeCalls = 0;
    std::vector<double> inputsSeen;
    double gain = 1.0;
};

class StandIn : public SimInstanceDLL {
public:
    explicit StandIn(Model& model) : model_(model) {}
    bool Load(const std::string& path, int& code) override
    {
        code = model_.loadCode;
        ++model_.loads;
        model_.loadedPath = path;
        loaded_ = code == 0;
        if (loaded_)
            libraryPath = path;
        return loaded_;
    }
    bool IsLoaded() const override { return loaded_; }
    void Unload() override { loaded_ = false; }
    int NumInputs() const override { return 1; }
    int NumOutputs() const override { return 1; }
    int NumStates() const override { return 1; }
    void GetInitialState(DoubleArray& states) override { states.assign(1, 0.0); }
    bool Derivatives(double, const DoubleArray&, const DoubleArray& u, DoubleArray& d) override
    {
        ++model_.derivativeCalls;
        model_.inputsSeen.push_back(u[0]);
        d[0] = model_.gain * u[0];
        return true;
    }
    bool Outputs(double, const DoubleArray& x, const DoubleArray&, DoubleArray& y) override
    {
        y[0] = x[0];
        return true;
    }
    void GetParameters(DoubleArray& p) override { p.assign(1, model_.gain); }
    void ParameterIndex(const std::string& name, int& index) const override { index = name == "gain" ? 0 : -1; }
    int NumParameters() const override { return 1; }
    bool ParameterName(unsigned index, std::string& name) override
    {
        if (index != 0)
            return false;
        name = "gain";
        return true;
    }
    void SetParameters(const DoubleArray& p) override { model_.gain = p[0]; }

private:
    Model& model_;
    bool loaded_ = false;
};

class GeneratedModelSensors : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        // The library sits in the model's folder; the stand-in is what loads it.
        mekvora::test::writeFile(folder.path() / "model.so", "stand-in");
        root->sourcePath = (folder.path() / "model.mlr").string();
        SetSimInstanceFactory([this](int method) -> std::unique_ptr<SimInstanceDLL> {
            return method == methodcode::SIMULINK_DLL ? std::make_unique<StandIn>(model) : nullptr;
        });
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetSimInstanceFactory(nullptr);
        currentModelTime = 0;
        JointTest::TearDown();
    }

    // A speed of 0.5 m/s as a sensor and a gain of 2, then the sensor with the given texts and step.
    int ReadSensor(const std::string& outputs, const std::string& step, const std::string& keyword = "simulink")
    {
        // A model read from its file in the folder of the library.
        root->isLoaded = true;
        return Read("scalar speed = 0.5 [m/s];\nsensor v = outside(speed);\nscalar k = 2;\n"
                    "sensor_array g = " +
                    keyword + "(\"model.so\", \"v [mm/s]\", \"" + outputs + "\", \"gain=k [ ];\", " + step + ");\n");
    }

    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair{0, 0} : std::pair{entries.back().group, entries.back().code};
    }

    Model model;
    mekvora::test::TempDir folder;
};

// The library sees the speed in mm/s (500) and integrates x' = 2·500 = 1000 mm/s; its output y in mm
// is 1000·t mm, that is t metres.
TEST_F(GeneratedModelSensors, FeedTheLibraryInTheUnitsOfTheDescriptionAndGiveOutputsInSI)
{
    ASSERT_EQ(ReadSensor("y [mm]", "0.01 [s]"), 0) << LastCode().first << "," << LastCode().second;
    // Reading the model loads nothing.
    EXPECT_EQ(model.loads, 0);
    auto* y = dynamic_cast<dmsSensor*>(root->FindChild("g.y"));
    ASSERT_NE(y, nullptr);
    double value = 0;
    // Outside a run nothing is computed.
    y->Invalidate();
    EXPECT_FALSE(y->Value(value));

    ASSERT_TRUE(store->FixModel()) << [] {
        std::string all;
        for (std::uint64_t i = 0; i < MessageLog::instance().messageCount(); ++i)
            all += MessageLog::instance().messageText(i, true) + "\n";
        return all;
    }();
    EXPECT_EQ(model.loads, 1);
    // By its canonical absolute path in the model's folder.
    EXPECT_EQ(model.loadedPath, std::filesystem::weakly_canonical(folder.path() / "model.so").string());
    EXPECT_DOUBLE_EQ(model.gain, 2.0);
    for (const double t : {0.1, 0.25}) {
        currentModelTime = t;
        store->MarkLevelChanged(1);
        ASSERT_TRUE(y->CurrentValue(value)) << t;
        EXPECT_NEAR(value, t, 1e-12) << t;
    }
    ASSERT_FALSE(model.inputsSeen.empty());
    EXPECT_DOUBLE_EQ(model.inputsSeen.back(), 500.0);
    // A second read in the same state advances nothing.
    const int calls = model.derivativeCalls;
    y->Invalidate();
    ASSERT_TRUE(y->CurrentValue(value));
    EXPECT_EQ(model.derivativeCalls, calls);
    EXPECT_NEAR(value, 0.25, 1e-12);
}

TEST_F(GeneratedModelSensors, UnchangedOutputNamesKeepTheirObjects)
{
    ASSERT_EQ(ReadSensor("y [mm],z [ ];", "0.01 [s]"), 0) << LastCode().second;
    auto* sensor = dynamic_cast<dmsSensorSim1D<methodcode::SIMULINK_DLL>*>(root->FindChild("g"));
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->OutputNames(), (std::vector<std::string>{"y", "z"}));
    dmsPassport* y = root->FindChild("g.y");
    ASSERT_NE(y, nullptr);
    ASSERT_TRUE(sensor->Verify());
    EXPECT_EQ(root->FindChild("g.y"), y);
}

TEST_F(GeneratedModelSensors, RefuseWhatCannotWork)
{
    struct Case {
        const char* keyword;
        const char* outputs;
        const char* step;
        int loadCode;
        bool atFixation;              // the library is loaded, and refused, only when the model is fixed
        std::pair<int, int> message;  // a refusal that must be logged
    };
    const Case cases[] = {
        {"simulink", "y [mm]", "0.01 [m]", 0, false, {5, 81}},       // a step that is no time
        {"simulink", "y [ ],y [ ];", "0.01 [s]", 0, false, {4, 5}},  // an output name twice
        {"simulink", "y [mm", "0.01 [s]", 0, false, {5, 83}},        // an output list that does not read
        {"simulink", "y [ ]", "0.01 [s]", 100, true, {44, 0}},       // a library that cannot be loaded
        {"simulink", "y [ ]", "0.01 [s]", 4, true, {44, 4}},         // a library without an entry point
        {"simulink", "y [ ],z [ ];", "0.01 [s]", 0, true, {5, 83}},  // more outputs than the library has
        {"simintech", "y [ ]", "0.01 [s]", 0, true, {44, 0}},        // no wrapper for the kind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keyword) + " " + c.outputs + " " + c.step);
        SetUp();
        model.loadCode = c.loadCode;
        if (c.atFixation) {
            ASSERT_EQ(ReadSensor(c.outputs, c.step, c.keyword), 0) << LastCode().first << "," << LastCode().second;
            EXPECT_FALSE(store->FixModel());
        } else {
            EXPECT_NE(ReadSensor(c.outputs, c.step, c.keyword), 0);
        }
        bool found = false;
        for (const LogMessage& e : MessageLog::instance().entries())
            found = found || (e.group == c.message.first && e.code == c.message.second);
        EXPECT_TRUE(found) << LastCode().first << "," << LastCode().second;
        TearDown();
    }
}

}  // namespace
