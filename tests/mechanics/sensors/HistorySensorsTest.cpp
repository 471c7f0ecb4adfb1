// Time-history sensors in a hand-written run: RK4 steps over the integral block, the step notifications
// of accepted steps, and rejected steps that evaluate without notifying. Expected values are closed
// forms: integrals of constants, means of sin over whole periods, difference quotients of t^2 and sin
// shifted by the delay.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/HistorySensors.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/IntegralVariable.h"
#include "tests/model/ModelStoreFixture.h"
#include "tests/support/AddressSanitizer.h"

namespace {

Unit U(const char* text)
{
    Unit unit;
    EXPECT_TRUE(parseUnit(unit, text)) << text;
    return unit;
}

// An input that follows a function of the model time (level 2: it follows the state).
class Input : public dmsSensor {
public:
    Input() : dmsSensor(5) { SetChannel(2); }
    void Compute() override
    {
        if (valid && f)
            SetComputed(f(currentModelTime), true);
        else
            SetComputed(constant, valid);
    }
    std::function<double(double)> f;
    double constant = 0.0;
    bool valid = true;
};

// A constant parameter with a unit.
class Given : public dmsSensor {
public:
    Given(double v, const Unit& unit) : dmsSensor(5), value(v) { SetVariableUnit(unit); }
    void Compute() override { SetComputed(value, true); }
    double value;
};

class HistorySensorsTest : public ModelStoreTest {
protected:
    template <class T, class... Args>
    T* Make(Args... args)
    {
        auto* object = new T(args...);
        root->AddChild(object, true, true);
        return object;
    }

    Input* MakeInput(std::function<double(double)> f, const char* unit = "m")
    {
        auto* input = Make<Input>();
        input->f = std::move(f);
        input->SetVariableUnit(U(unit));
        return input;
    }

    // A sensor with its input and, when given, its second parameter.
    template <class T>
    T* Sensor(dmsPassport* input, dmsPassport* second = nullptr)
    {
        auto* sensor = Make<T>();
        sensor->SetParam(0, input);
        if (second)
            sensor->SetParam(1, second);
        return sensor;
    }

    static bool Logged(int group, int code, std::size_t from = 0)
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return true;
        return false;
    }

    // Stamps for a new time and state.
    static void Advance(double t)
    {
        currentModelTime = t;
        CurrentCalcStamps()->MarkLevelChanged(1);
        CurrentCalcStamps()->MarkLevelChanged(2);
    }

    // Starts a run: fixation, the block's layout and the start's notifications.
    void Start()
    {
        objects = {root->GetChildren().begin(), root->GetChildren().end()};
        Advance(0.0);
        for (dmsPassport* object : objects)
            ASSERT_TRUE(object->Verify());
        for (dmsPassport* object : objects)
            ASSERT_TRUE(object->Fixation());
        block = IntegralBlock();
        block.Collect(objects);
        y.assign(block.Layout(0), 0.0);
        block.InitialState(y.data());
        t = 0.0;
        Advance(0.0);
        Accepted();
    }

    // An RK4 step of h; its trial states are evaluated but nothing is notified.
    bool Step(double h)
    {
        const std::size_t n = y.size();
        std::vector<double> k[4], stage(n), d(n);
        auto derivative = [&](double time, const std::vector<double>& state, std::vector<double>& out) {
            stage = state;
            Advance(time);
            block.SetState(stage.data());
            out.assign(n, 0.0);
            return block.Derivatives(stage.data(), out.data());
        };
        std::vector<double> trial(n);
        if (!derivative(t, y, k[0]))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            trial[i] = y[i] + h / 2 * k[0][i];
        if (!derivative(t + h / 2, trial, k[1]))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            trial[i] = y[i] + h / 2 * k[1][i];
        if (!derivative(t + h / 2, trial, k[2]))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            trial[i] = y[i] + h * k[2][i];
        if (!derivative(t + h, trial, k[3]))
            return false;
        for (std::size_t i = 0; i < n; ++i)
            next[i] = y[i] + h / 6 * (k[0][i] + 2 * k[1][i] + 2 * k[2][i] + k[3][i]);
        return true;
    }

    // Accepts the step just taken: state and time move on, the sensors are told and refreshed.
    void Accept(double h)
    {
        y = next;
        t += h;
        Advance(t);
        block.SetState(y.data());
        Accepted();
    }

    // The run's calls around the output of an accepted step (frame values read in between).
    void Accepted()
    {
        NotifyInternalVariables(objects, true);
        if (onOutput)
            onOutput();
        RefreshMarkedSensors(objects);
        NotifyInternalVariables(objects, false);
    }

    // A rejected step: the trial is evaluated, then state and time go back to the last accepted step.
    void Reject(double h)
    {
        EXPECT_TRUE(Step(h));
        Advance(t);
        block.SetState(y.data());
    }

    void Run(double end, double h)
    {
        next.assign(y.size(), 0.0);
        while (t < end - 1e-12) {
            ASSERT_TRUE(Step(h));
            Accept(h);
        }
    }

    void Release()
    {
        for (dmsPassport* object : objects)
            object->ReleaseFixation();
    }

    static double Read(dmsSensor* sensor)
    {
        double v = NAN;
        EXPECT_TRUE(sensor->Value(v));
        return v;
    }

    std::vector<dmsPassport*> objects;
    IntegralBlock block;
    std::vector<double> y, next;
    double t = 0.0;
    std::function<void()> onOutput;
};

TEST_F(HistorySensorsTest, IntegralOfTwoOverThreeSecondsIsSixAndRestartsAtZero)
{
    auto* input = MakeInput([](double) { return 2.0; }, "m/s");
    auto* integral = Sensor<dmsIntegral>(input);
    Start();
    Run(3.0, 0.01);
    EXPECT_NEAR(Read(integral), 6.0, 1e-9);
    EXPECT_EQ(integral->VariableUnit().exponents, U("m").exponents);
    Release();
    Start();
    EXPECT_EQ(Read(integral), 0.0);
}

TEST_F(HistorySensorsTest, IntegralReportsAnInputWithoutValue)
{
    auto* input = MakeInput(nullptr);
    input->valid = false;
    auto* integral = Sensor<dmsIntegral>(input);
    integral->SetName(std::string_view("sum"));
    Start();
    EXPECT_FALSE(Step(0.1));
    EXPECT_TRUE(Logged(20, 120));
    // Nothing but the integral itself: fed back into its input it is no cycle.
    const DependencySets sets = integral->CollectDependencies();
    EXPECT_EQ(sets.first.size(), 1u);
    EXPECT_TRUE(sets.first.count(integral));
}

TEST_F(HistorySensorsTest, MeanOfSinOverWholePeriodsIsZeroAndOverAShortRunTheRecordedMean)
{
    const double period = 2 * std::numbers::pi;
    auto* input = MakeInput([](double time) { return std::sin(time); });
    auto* mean = Sensor<dmsSensorMean>(input, Make<Given>(period, U("s")));
    auto* shortMean = Sensor<dmsSensorMean>(input, Make<Given>(1.0, U("s")));
    Start();
    // A single sample: the input itself.
    EXPECT_NEAR(Read(mean), 0.0, 1e-15);
    const double h = period / 200;
    Run(0.5, h);
    // Mean of sin over [0, t]: (1 - cos t) / t.
    EXPECT_NEAR(Read(shortMean), (1 - std::cos(t)) / t, 1e-8);
    Run(2 * period, h);
    EXPECT_NEAR(Read(mean), 0.0, 1e-8);
    // Over the last second: (cos(t - 1) - cos t) / 1.
    // The integral at t - 1 is interpolated between samples h apart.
    EXPECT_NEAR(Read(shortMean), std::cos(t - 1) - std::cos(t), h * h / 8);
}

TEST_F(HistorySensorsTest, NumDerivativeOfTSquaredIsTheDifferenceQuotient)
{
    auto* input = MakeInput([](double time) { return time * time; });
    auto* one = Sensor<dmsNumDerivative>(input);
    auto* three = Sensor<dmsNumDerivative>(input, Make<Given>(3.0, Unit{}));
    auto* truncated = Sensor<dmsNumDerivative>(input, Make<Given>(2.7, Unit{}));
    const double h = 0.01;
    int frame = 0;
    std::vector<bool> threeValid;
    onOutput = [&] {
        double v;
        three->Refresh();
        threeValid.push_back(three->Value(v));
        ++frame;
    };
    Start();
    EXPECT_EQ(truncated->StepCount(), 2u);
    Run(1.0, h);
    // (t^2 - (t - nh)^2) / (nh) = 2t - nh.
    EXPECT_NEAR(Read(one), 2 * t - h, 1e-9);
    EXPECT_NEAR(Read(three), 2 * t - 3 * h, 1e-9);
    EXPECT_NEAR(Read(truncated), 2 * t - 2 * h, 1e-9);
    // The frames of the start and of the first two steps have no value.
    ASSERT_GE(threeValid.size(), 4u);
    EXPECT_FALSE(threeValid[0]);
    EXPECT_FALSE(threeValid[1]);
    EXPECT_FALSE(threeValid[2]);
    EXPECT_TRUE(threeValid[3]);
    EXPECT_EQ(one->VariableUnit().exponents, U("m/s").exponents);
}

// A derivative over more steps than any memory holds (2e18, 1e19 and 1e30 steps, typos for 2, 1 and 30) fails at
// the start of the run as an allocation that memory cannot give, the failure the run reports as lack of memory,
// whatever the count: neither a vector larger than its maximum size nor a count wrapped round to a short history.
TEST_F(HistorySensorsTest, NumDerivativeOverMoreStepsThanMemoryHoldsFailsAsAnAllocation)
{
    if (mekvora::test::kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer ends the program on a block this large instead of throwing std::bad_alloc";
    auto* input = MakeInput([](double time) { return time; });
    for (const double steps : {2e18, 1e19, 1e30}) {
        SCOPED_TRACE(steps);
        auto* derivative = Sensor<dmsNumDerivative>(input, Make<Given>(steps, Unit{}));
        ASSERT_TRUE(derivative->Verify());
        EXPECT_THROW(derivative->Fixation(), std::bad_alloc);
    }
}

TEST_F(HistorySensorsTest, DelayOfSinIsSinShiftedWithinTheInterpolationBound)
{
    auto* input = MakeInput([](double time) { return std::sin(time); });
    auto* delay = Sensor<dmsSensorDelay>(input, Make<Given>(0.1, U("s")));
    auto* longDelay = Sensor<dmsSensorDelay>(input, Make<Given>(0.2, U("s")));
    const double h = 0.03;
    Start();
    Run(0.09, h);
    // Newest sample at 0.09, delay 0.2: the first recorded value.
    EXPECT_EQ(Read(longDelay), 0.0);
    Run(2.0, h);
    // Linear interpolation between samples h apart errs by at most h^2 / 8 max|sin''|.
    EXPECT_NEAR(Read(delay), std::sin(t - 0.1), h * h / 8);
}

TEST_F(HistorySensorsTest, PrevValueShowsThePreviousStepInItsFrame)
{
    auto* input = MakeInput([](double time) { return 10 * time; });
    auto* previous = Sensor<dmsPrevValue>(input);
    std::vector<double> frames;
    onOutput = [&] { frames.push_back(Read(previous)); };
    Start();
    Run(0.3, 0.1);
    ASSERT_EQ(frames.size(), 4u);
    const double expected[] = {0.0, 0.0, 1.0, 2.0};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(frames[i], expected[i], 1e-12) << i;
    // After the frame it shows the step itself.
    EXPECT_NEAR(Read(previous), 3.0, 1e-12);
}

TEST_F(HistorySensorsTest, ARejectedStepChangesNoHistory)
{
    auto* input = MakeInput([](double time) { return std::sin(3 * time) + time; });
    dmsSensor* sensors[] = {
        Sensor<dmsIntegral>(input),
        Sensor<dmsSensorMean>(input, Make<Given>(0.25, U("s"))),
        Sensor<dmsPrevValue>(input),
        Sensor<dmsNumDerivative>(input, Make<Given>(2.0, Unit{})),
        Sensor<dmsSensorDelay>(input, Make<Given>(0.15, U("s"))),
    };
    Start();
    Run(0.5, 0.05);
    std::vector<double> before;
    for (dmsSensor* s : sensors)
        before.push_back(Read(s));
    Reject(0.05);
    Reject(0.02);
    for (std::size_t i = 0; i < std::size(sensors); ++i)
        EXPECT_EQ(Read(sensors[i]), before[i]) << i;
    // And the run goes on as if the rejected steps were never tried: compare with a run without them.
    Run(1.0, 0.05);
    std::vector<double> after;
    for (dmsSensor* s : sensors)
        after.push_back(Read(s));
    Release();
    Start();
    Run(1.0, 0.05);
    for (std::size_t i = 0; i < std::size(sensors); ++i)
        EXPECT_NEAR(Read(sensors[i]), after[i], 1e-14) << i;
}

TEST_F(HistorySensorsTest, ParameterFaults)
{
    auto* input = MakeInput(nullptr);
    auto* notSensor = Make<dmsValue>(1.0);
    const struct {
        std::function<dmsSensor*()> make;
        int code;
    } cases[] = {
        {[&] { return Sensor<dmsSensorMean>(input, Make<Given>(0.0, U("s"))); }, 26},
        {[&] { return Sensor<dmsSensorMean>(input, Make<Given>(5e-9, U("s"))); }, 26},
        {[&] { return Sensor<dmsSensorMean>(input, Make<Given>(1.0, U("m"))); }, 27},
        {[&] { return Sensor<dmsSensorDelay>(input, Make<Given>(-1.0, U("s"))); }, 24},
        {[&] { return Sensor<dmsSensorDelay>(input, Make<Given>(1.0, U("kg"))); }, 25},
        {[&] { return Sensor<dmsNumDerivative>(input, Make<Given>(0.5, Unit{})); }, 76},
        {[&] { return Sensor<dmsSensorDelay>(notSensor, Make<Given>(1.0, U("s"))); }, 19},
    };
    for (const auto& c : cases) {
        const std::size_t from = MessageLog::instance().entries().size();
        dmsSensor* sensor = c.make();
        EXPECT_FALSE(sensor->Verify()) << c.code;
        EXPECT_TRUE(Logged(20, c.code, from)) << c.code;
    }
}

TEST_F(HistorySensorsTest, TheClassesAreInTheTableOfSensorKinds)
{
    InstallHistorySensorKinds();
    const struct {
        int code;
        std::function<bool(dmsPassport*)> is;
    } cases[] = {
        {methodcode::INTEGRAL, [](dmsPassport* p) { return dynamic_cast<dmsIntegral*>(p) != nullptr; }},
        {methodcode::SENSOR_MEAN, [](dmsPassport* p) { return dynamic_cast<dmsSensorMean*>(p) != nullptr; }},
        {methodcode::SENSOR_PREV_VALUE, [](dmsPassport* p) { return dynamic_cast<dmsPrevValue*>(p) != nullptr; }},
        {methodcode::NUM_DIFFERENTIAL, [](dmsPassport* p) { return dynamic_cast<dmsNumDerivative*>(p) != nullptr; }},
        {methodcode::DELAY_SENSOR, [](dmsPassport* p) { return dynamic_cast<dmsSensorDelay*>(p) != nullptr; }},
    };
    for (const auto& c : cases) {
        SensorKindMaker maker = FindSensorKind(c.code);
        ASSERT_NE(maker, nullptr) << c.code;
        dmsPassport* object = maker(c.code);
        EXPECT_TRUE(c.is(object)) << c.code;
        EXPECT_EQ(object->TypeCode(), typecode::SENSOR);
        EXPECT_EQ(object->MethodCode(), c.code);
        root->AddChild(object, true, true);
    }
}

}  // namespace
