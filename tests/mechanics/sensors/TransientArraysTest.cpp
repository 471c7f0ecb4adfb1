// The transient-process array and its running-mean sensor in a hand-written run (RK4 steps over the
// integral block, step notifications of accepted steps). Expected values are closed forms: the
// underdamped step response x(t) = 1 - e^(-ζωt) (cos ωd t + ζ/√(1-ζ²) sin ωd t) overshoots by
// e^(-πζ/√(1-ζ²)) and settles where |x - 1| last reaches the tolerance; means of constants and ramps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/InternalVariableObject.h"
#include "model/core/CoreServices.h"
#include "mechanics/sensors/arrays/TransientArrays.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/variables/IntegralVariable.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

Unit U(const char* text)
{
    Unit unit;
    EXPECT_TRUE(parseUnit(unit, text)) << text;
    return unit;
}

// An input that follows a function of the model time.
class Input : public dmsSensor {
public:
    Input() : dmsSensor(5) { SetChannel(2); }
    void Compute() override { SetComputed(f ? f(currentModelTime) : 0.0, true); }
    std::function<double(double)> f;
};

// A constant parameter with a unit.
class Given : public dmsSensor {
public:
    Given(double v, const Unit& unit) : dmsSensor(5), value(v) { SetVariableUnit(unit); }
    void Compute() override { SetComputed(value, true); }
    double value;
};

using E = Mekvora::dmsTransientParamsSensors;

class TransientArraysTest : public ModelStoreTest {
public:
    template <class T, class... Args>
    T* Make(Args... args)
    {
        auto* object = new T(args...);
        root->AddChild(object, true, true);
        store->objectList.Append(object);
        return object;
    }

    Input* MakeInput(std::function<double(double)> f, const char* unit = "m")
    {
        auto* input = Make<Input>();
        input->f = std::move(f);
        input->SetVariableUnit(U(unit));
        return input;
    }

    // An array on the input with the interval and the tolerances of slots 2, 3 and 4 (relative accuracy,
    // absolute band, relative band); a NaN leaves that tolerance out.
    dmsTransientParams* Array(dmsPassport* input, double interval, std::vector<double> tolerances = {})
    {
        auto* array = Make<dmsTransientParams>();
        array->SetParam(0, input);
        array->SetParam(1, Make<Given>(interval, U("s")));
        const char* units[3] = {"", "m", ""};
        for (std::size_t i = 0; i < tolerances.size(); ++i)
            if (!std::isnan(tolerances[i]))
                array->SetParam(static_cast<int>(2 + i), Make<Given>(tolerances[i], U(units[i])));
        return array;
    }

    static bool Logged(int group, int code, std::size_t from)
    {
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = from; i < entries.size(); ++i)
            if (entries[i].group == group && entries[i].code == code)
                return true;
        return false;
    }

    static void Advance(double time)
    {
        currentModelTime = time;
        CurrentCalcStamps()->MarkLevelChanged(1);
        CurrentCalcStamps()->MarkLevelChanged(2);
    }

    // Updates every object, fixes them, lays out the integral block and notifies the start.
    void Begin()
    {
        for (dmsPassport* object : store->objectList.ToVector())
            ASSERT_TRUE(object->Update()) << FullDottedName(object);
        objects = store->objectList.ToVector();
        Advance(0.0);
        for (dmsPassport* object : objects)
            ASSERT_TRUE(object->Fixation());
        block = IntegralBlock();
        block.Collect(objects);
        y.assign(block.Layout(0), 0.0);
        block.InitialState(y.data());
        t = 0.0;
        if (onStart)
            onStart();
        Accepted();
    }

    void Accepted()
    {
        NotifyInternalVariables(objects, true);
        RefreshMarkedSensors(objects);
        NotifyInternalVariables(objects, false);
    }

    // RK4 steps of h up to the end, each accepted.
    void Run(double end, double h)
    {
        const std::size_t n = y.size();
        while (t < end - 1e-12) {
            std::vector<double> k[4], trial(n);
            auto derivative = [&](double time, std::vector<double> state, std::vector<double>& out) {
                Advance(time);
                block.SetState(state.data());
                out.assign(n, 0.0);
                ASSERT_TRUE(block.Derivatives(state.data(), out.data()));
            };
            derivative(t, y, k[0]);
            for (std::size_t i = 0; i < n; ++i)
                trial[i] = y[i] + h / 2 * k[0][i];
            derivative(t + h / 2, trial, k[1]);
            for (std::size_t i = 0; i < n; ++i)
                trial[i] = y[i] + h / 2 * k[1][i];
            derivative(t + h / 2, trial, k[2]);
            for (std::size_t i = 0; i < n; ++i)
                trial[i] = y[i] + h * k[2][i];
            derivative(t + h, trial, k[3]);
            for (std::size_t i = 0; i < n; ++i)
                y[i] += h / 6 * (k[0][i] + 2 * k[1][i] + 2 * k[2][i] + k[3][i]);
            t += h;
            Advance(t);
            block.SetState(y.data());
            Accepted();
        }
    }

    // The value and valid mark of one output.
    static std::pair<double, bool> Out(dmsTransientParams* array, E output)
    {
        dmsSensor* sensor = array->OutputSensors().at(static_cast<std::size_t>(output));
        double v = NAN;
        const bool valid = sensor->Value(v);
        return {v, valid};
    }
    static double Read(dmsTransientParams* array, E output) { return Out(array, output).first; }

    std::vector<dmsPassport*> objects;
    IntegralBlock block;
    std::vector<double> y;
    double t = 0.0;
    std::function<void()> onStart;
};

// A unit step through a spring-mass of ω = 2π rad/s and ζ = 0.2, rising from 0 or falling from 2 to 1.
// A relative accuracy of 0.03 (about 0.03 near the final value 1) lies between the fifth and sixth
// overshoots (0.041 and 0.021); band 0.05, window 3 s.
TEST_F(TransientArraysTest, StepResponseGivesTheClosedFormOvershootSettlingAndBandEntry)
{
    const double zeta = 0.2, omega = 2 * std::numbers::pi;
    const double root = std::sqrt(1 - zeta * zeta), omegaD = omega * root;
    auto x = [=](double time) {
        return 1 - std::exp(-zeta * omega * time) * (std::cos(omegaD * time) + zeta / root * std::sin(omegaD * time));
    };
    const double tol = 0.03, band = 0.05, interval = 3.0, h = 0.01;
    const double overshoot = std::exp(-std::numbers::pi * zeta / root);
    // Closed-form settling time: the last time |x - 1| reaches tol, searched back from where the envelope
    // e^(-ζωt)/√(1-ζ²) falls to tol.
    double settle = std::log(1 / (tol * root)) / (zeta * omega);
    while (std::abs(x(settle) - 1) < tol)
        settle -= 1e-6;
    // The first time x reaches 1 - band, by bisection over the first rise.
    double lo = 0, hi = std::numbers::pi / omegaD;
    for (int i = 0; i < 60; ++i)
        (x((lo + hi) / 2) < 1 - band ? lo : hi) = (lo + hi) / 2;
    const double entry = lo;

    for (const bool rising : {true, false}) {
        SetUp();
        auto* input = MakeInput(rising ? std::function<double(double)>(x) : [x](double s) { return 2 - x(s); });
        auto* array = Array(input, interval, {tol, band, 0});
        onStart = [array] { array->Start(); };
        Begin();
        Run(settle + interval + 0.5, h);
        const char* name = rising ? "rising" : "falling";
        EXPECT_EQ(Out(array, E::definedSS), std::make_pair(1.0, true)) << name;
        EXPECT_NEAR(Read(array, E::steadyState), 1.0, 2e-3) << name;
        EXPECT_NEAR(Read(array, E::peak), overshoot, 2e-3) << name;
        EXPECT_NEAR(Read(array, E::timeP), settle, h) << name;
        EXPECT_NEAR(Read(array, E::timeN), entry, 1e-3) << name;
        // Long after settling the window's mean is the final value and the deviation tends to zero.
        EXPECT_NEAR(Read(array, E::mean), 1.0, 2e-3) << name;
        EXPECT_LT(Read(array, E::deviation), tol) << name;
        EXPECT_EQ(array->Input()->VariableUnit().exponents, U("m").exponents);
        EXPECT_EQ(array->OutputSensors()[static_cast<int>(E::peak)]->VariableUnit().exponents, U("m").exponents);
        EXPECT_EQ(array->OutputSensors()[static_cast<int>(E::timeN)]->VariableUnit().exponents, U("s").exponents);
        TearDown();
    }
}

struct SmallCase {
    const char* name;
    std::function<double(double)> f;
    double interval;
    std::vector<double> tolerances;
    double found;  // expected definedSS
    double timeP, timeN, peak, steady;
};

// Discrete cases with h = 0.1 from t = 0: a window of T is complete at the first step with t > T + 1e-8.
TEST_F(TransientArraysTest, DiscreteCasesOfTheWindowAndTheBand)
{
    const SmallCase cases[] = {
        // Constant with every tolerance 0: found at t = 0.6, timeP = 0.1, timeN = the first sample's time.
        {"constant, zero tolerances", [](double) { return 2.5; }, 0.5, {0, 0, 0}, 1, 0.1, 0.0, 0.0, 2.5},
        // An interval of 0 never holds two samples.
        {"zero interval", [](double) { return 2.5; }, 0.0, {0, 0, 0}, 0, 0, 0, 0, 0},
        // Starting within the band (|1.04 - 1| < 0.05): found at t = 0.6, timeN is the first sample's
        // time and the peak the first sample's distance from S, the mean of 1 + 0.04 e^(-20s) over
        // [0.1, 0.6]: S = 1 + 0.04 (e^(-2) - e^(-12)) / (20 · 0.5).
        {"starts inside the band",
         [](double s) { return 1 + 0.04 * std::exp(-20 * s); },
         0.5,
         {0.03, 0.05, 0},
         1,
         0.1,
         0.0,
         0.04 - 0.004 * (std::exp(-2.0) - std::exp(-12.0)),
         1 + 0.004 * (std::exp(-2.0) - std::exp(-12.0))},
        // A band not wider than the tolerance counts the response as inside from the start.
        {"band not above the tolerance",
         [](double s) { return s < 0.25 ? 0.0 : 1.0; },
         0.5,
         {0.05, 0.05, 0},
         1,
         0.3,
         0.0,
         1.0,
         1.0},
    };
    for (const SmallCase& c : cases) {
        SetUp();
        auto* array = Array(MakeInput(c.f), c.interval, c.tolerances);
        onStart = [array] { array->Start(); };
        Begin();
        Run(2.0, 0.1);
        EXPECT_EQ(Read(array, E::definedSS), c.found) << c.name;
        EXPECT_NEAR(Read(array, E::timeP), c.timeP, 1e-9) << c.name;
        EXPECT_NEAR(Read(array, E::timeN), c.timeN, 1e-9) << c.name;
        EXPECT_NEAR(Read(array, E::peak), c.peak, 1e-4) << c.name;
        EXPECT_NEAR(Read(array, E::steadyState), c.steady, 1e-4) << c.name;
        TearDown();
    }
}

// Before the process starts only the indicator has a value; a step without a start takes no sample,
// and a second notification at the same time adds none.
TEST_F(TransientArraysTest, NothingIsObservedBeforeTheStart)
{
    auto* array = Array(MakeInput([](double) { return 3.0; }), 0.5, {0, 0, 0});
    Begin();
    Run(1.0, 0.1);
    EXPECT_EQ(Out(array, E::definedSS), std::make_pair(0.0, true));
    for (E e : {E::steadyState, E::timeP, E::peak, E::timeN, E::mean, E::deviation})
        EXPECT_EQ(Out(array, e), std::make_pair(0.0, false)) << static_cast<int>(e);
    EXPECT_TRUE(array->Samples().empty());
    EXPECT_FALSE(array->MeanSensor()->Active());

    array->Start();
    array->StepNotification(true);
    array->StepNotification(true);
    EXPECT_EQ(array->Samples().size(), 1u);
    EXPECT_EQ(Out(array, E::mean), std::make_pair(0.0, true));
    // A new run clears the start and the samples.
    for (dmsPassport* object : objects)
        object->ReleaseFixation();
    ASSERT_TRUE(array->Fixation());
    EXPECT_FALSE(array->Started());
    EXPECT_TRUE(array->Samples().empty());
}

struct RefusalCase {
    const char* name;
    int code;
    std::function<void(TransientArraysTest&, dmsTransientParams*)> spoil;
};

// Every wrong parameter is refused by the check, before any run.
TEST_F(TransientArraysTest, WrongParametersAreRefusedWithTheirMessages)
{
    auto given = [](TransientArraysTest& f, double v, const char* unit) { return f.Make<Given>(v, U(unit)); };
    const RefusalCase cases[] = {
        {"input no sensor", 19,
         [](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(0, f.Make<dmsTransientParams>()); }},
        {"input missing", 19, [](TransientArraysTest&, dmsTransientParams* a) { a->SetParam(0, nullptr); }},
        {"interval in metres", 85,
         [given](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(1, given(f, 1, "m")); }},
        {"negative interval", 85,
         [given](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(1, given(f, -1, "s")); }},
        {"interval missing", 85, [](TransientArraysTest&, dmsTransientParams* a) { a->SetParam(1, nullptr); }},
        {"relative accuracy in metres", 87,
         [given](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(2, given(f, 0.1, "m")); }},
        {"absolute band dimensionless", 88,
         [given](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(3, given(f, 0.1, "")); }},
        {"relative band in metres", 89,
         [given](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(4, given(f, 0.1, "m")); }},
        {"negative relative accuracy", 90,
         [given](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(2, given(f, -0.1, "")); }},
        {"absolute band no variable", 88,
         [](TransientArraysTest& f, dmsTransientParams* a) { a->SetParam(3, f.Make<dmsTransientParams>()); }},
    };
    for (const RefusalCase& c : cases) {
        SetUp();
        auto* array = Array(MakeInput([](double) { return 1.0; }), 1.0, {0.1, 0.2, 0.1});
        ASSERT_TRUE(array->Update()) << c.name;
        c.spoil(*this, array);
        const std::size_t before = MessageLog::instance().entries().size();
        EXPECT_FALSE(array->Verify()) << c.name;
        EXPECT_TRUE(Logged(20, c.code, before)) << c.name;
        TearDown();
    }
}

// The tolerances land where the check reads them, and absent ones keep their values.
TEST_F(TransientArraysTest, TolerancesAreReadInOrder)
{
    auto* array = Array(MakeInput([](double) { return 1.0; }), 2.0, {0.2, NAN, 0.4});
    ASSERT_TRUE(array->Update());
    EXPECT_EQ(array->Interval(), 2.0);
    EXPECT_EQ(array->AbsAccuracy(), 0.0);
    EXPECT_EQ(array->RelAccuracy(), 0.2);
    EXPECT_EQ(array->AbsBand(), 0.0);
    EXPECT_EQ(array->RelBand(), 0.4);
    // The running mean is listed just before the array and follows the input over the interval.
    const auto list = store->objectList.ToVector();
    const auto at = std::find(list.begin(), list.end(), array);
    ASSERT_NE(at, list.begin());
    EXPECT_EQ(*(at - 1), array->MeanSensor());
    EXPECT_EQ(array->MeanSensor()->Source(), array->Input());
    EXPECT_EQ(array->MeanSensor()->Span(), 2.0);
    EXPECT_TRUE(array->MeanSensor()->IsInternal());
}

// The running mean: invalid before its start, the source itself right after it, then the time mean
// over the trailing span (over the covered time while that is shorter).
TEST_F(TransientArraysTest, RunningMeanFollowsTheClosedForms)
{
    struct Case {
        const char* name;
        std::function<double(double)> f;
        double start, end;  // start time and the run's end
        double expected;
    };
    // Span 1 s, steps of 0.1: samples begin at the first accepted step after the start (0.6), so a ramp s
    // read at 1.2 (covered 0.6 s) gives (0.6 + 1.2) / 2; read at 3 it gives the mean over [2, 3], 2.5;
    // a constant gives the constant.
    const Case cases[] = {
        {"ramp, short history", [](double s) { return s; }, 0.5, 1.2, 0.9},
        {"ramp, full span", [](double s) { return s; }, 0.5, 3.0, 2.5},
        {"constant", [](double) { return 4.0; }, 0.0, 0.2, 4.0},
    };
    for (const Case& c : cases) {
        SetUp();
        auto* input = MakeInput(c.f);
        auto* mean = Make<dmsSensorMeanProgramm>();
        mean->SetSource(input);
        mean->SetSpan(1.0);
        EXPECT_EQ(mean->UpdateLevel(), 2) << c.name;
        Begin();
        double v = NAN;
        EXPECT_FALSE(mean->Value(v)) << c.name;
        EXPECT_EQ(v, 0.0) << c.name;
        Run(c.start, 0.1);
        mean->Start();
        // Fewer than two samples: the source's value.
        EXPECT_TRUE(mean->Value(v)) << c.name;
        EXPECT_NEAR(v, c.f(c.start), 1e-12) << c.name;
        Run(c.end, 0.1);
        EXPECT_TRUE(mean->Value(v)) << c.name;
        EXPECT_NEAR(v, c.expected, 1e-9) << c.name;
        mean->ReleaseFixation();
        EXPECT_FALSE(mean->Active()) << c.name;
        TearDown();
    }
}

}  // namespace
