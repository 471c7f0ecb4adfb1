// Expression, converter, processor, variable and root sensors read from model text and followed through
// a dynamic run against their closed forms in time.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "mechanics/sensors/ExpressionSensors.h"
#include "mechanics/sensors/RootSensors.h"
#include "mechanics/sensors/VariableSensors.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/CalcStamps.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/SliderText.h"
#include "tests/support/TempDir.h"

namespace {

class ExpressionSensorsRun : public sensorrun::SensorRunTest {
protected:
    dmsSensor* Sensor(const char* name) { return dynamic_cast<dmsSensor*>(store->FindByName(name)); }
};

// A free 1 kg body (no gravity, no forces) keeps the mechanism trivial; the sensors depend on time only.
// Closed forms over t:
// - y = var(1 m) with dy/dt = -y / 2 s: e^(-t/2) m;
// - converter of time with T2 = 1 s, T1 = 2 s (Y'' + 2Y' + Y = t from rest at 0): t - 2 + (2 + t) e^(-t);
// - converter of time with T1 = 1 s only (Y' + Y = t): t - 1 + e^(-t);
// - equationRoot of a² - b with b = t² + 4 on [0, 10]: √(t² + 4); rootValue of z² - t² - 4 likewise;
// - currentValue u := 3t; processor two(a, b) = a + 2b over (time, 3t, a third sensor): 7t;
// - an expression of time: 2t + 1 s.
TEST_F(ExpressionSensorsRun, SensorsFollowTheirClosedFormsThroughARun)
{
    const std::string text = "body base = body();\n"
                             "set ground = base;\n"
                             "body free = body();\n"
                             "point o = point(0 [m], 0 [m], 0 [m]);\n"
                             "node cm = node(o, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                             "MIP m = massNode(cm, 1 [kg], inertia);\n"
                             "body free < (o, cm, m);\n"
                             "sensor y = var(1 [m]);\n"
                             "sensor d = diff(y, -y / 2 [s]);\n"
                             "sensor c2 = converter(time, 1 [s], 2 [s], 0 [s], 0 [s]);\n"
                             "sensor c1 = converter(time, 0 [s], 1 [s], 0 [s], 0 [s]);\n"
                             "function sq(a [s], b [s2]) = #a * #a - #b;\n"
                             "sensor b = time * time + 4 [s2];\n"
                             "list L = list(b);\n"
                             "sensor r = equationRoot(sq, L, nUnknown = 1, domainX0 = 0 [s], domainX1 = 10 [s]);\n"
                             "sensor z = var(1 [s]);\n"
                             "sensor res = z * z - time * time - 4 [s2];\n"
                             "sensor rv = rootValue(z, res, domainX0 = 0 [s], domainX1 = 10 [s]);\n"
                             "sensor u = var(0 [s]);\n"
                             "sensor cv = currentValue(u, time * 3);\n"
                             "function two(a [s], b [s]) = #a + 2 * #b;\n"
                             "list P = list(time, u, y);\n"
                             "sensor p = processor(two, P);\n"
                             "sensor e = 2 * time + 1 [s];\n"
                             "command run = constRK4(1 [s], 0.01 [s]);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    const char* names[] = {"y", "c2", "c1", "r", "rv", "u", "p", "e"};
    for (const char* name : names) {
        ASSERT_NE(Sensor(name), nullptr) << name;
        frames.sensors.push_back(Sensor(name));
    }
    EXPECT_NE(dynamic_cast<dmsSensorExpression*>(Sensor("e")), nullptr);
    auto* y = dynamic_cast<dmsSensorVar*>(Sensor("y"));
    auto* d = dynamic_cast<dmsSensorDiff*>(Sensor("d"));
    ASSERT_TRUE(y && d && d->Integrator());
    EXPECT_EQ(y->Source(), d->Integrator());
    EXPECT_EQ(dynamic_cast<dmsConverter*>(Sensor("c2"))->Order(), 2);
    EXPECT_EQ(dynamic_cast<dmsConverter*>(Sensor("c1"))->Order(), 1);

    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&frames);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();

    const std::vector<std::function<double(double)>> closed = {
        [](double t) { return std::exp(-t / 2); },
        [](double t) { return t - 2 + (2 + t) * std::exp(-t); },
        [](double t) { return t - 1 + std::exp(-t); },
        [](double t) { return std::sqrt(t * t + 4); },
        [](double t) { return std::sqrt(t * t + 4); },
        [](double t) { return 3 * t; },
        [](double t) { return 7 * t; },
        [](double t) { return 2 * t + 1; },
    };
    const double tolerance[] = {1e-8, 1e-8, 1e-8, 1e-8, 1e-8, 1e-12, 1e-12, 1e-12};
    ASSERT_EQ(frames.times.size(), 101u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        for (std::size_t k = 0; k < closed.size(); ++k) {
            EXPECT_TRUE(frames.valid[i][k]) << names[k] << " t " << t;
            EXPECT_NEAR(frames.values[i][k], closed[k](t), tolerance[k]) << names[k] << " t " << t;
        }
    }
}

// A slider driven at v = 0.3 m/s from x = 0 (an ideal motion on its speed). A lead-lag converter of its
// travel, T1 Y' + Y = X + S1 X' with T1 = 0.1 s, S1 = 0.3 s, from rest at X(0) = 0, gives
// Y = v t + (S1 - T1) v (1 - e^(-t/T1)); the derivative of the travel is v. Each input is given straight,
// through a named reference ("sensor x = slide.s;") and through a reference to that reference: a
// reference holds only its target's value, and the converter and the derivative refused it as a sensor
// without derivatives with (20,16) and (20,1).
TEST_F(ExpressionSensorsRun, ConverterAndDerivativeTakeTheDerivativesOfTheSensorAReferenceNames)
{
    const double v = 0.3, t1 = 0.1, s1 = 0.3;
    const struct {
        const char* input;
        const char* source;
    } cases[] = {
        {"", "slide.s"},
        {"sensor x = slide.s;\n", "x"},
        {"sensor x0 = slide.s;\nsensor x = x0;\n", "x"},
        {"sensor b = bodyDisplacement(base, anchor, ex, slider, centre);\nsensor x = b;\n", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        TearDown();
        SetUp();
        frames = {};
        const std::string source = c.source;
        const std::string text =
            testmodels::SliderAlongX("2 [kg]", std::string(c.input) +
                                                   "sensor v = transVelocity(base, ex, slider, centre);\n"
                                                   "function law = jump(0 [s], 1 [s], 0.3 [m/s], 0.3 [m/s]);\n"
                                                   "motion drive = ideal2(law, v, time);\n"
                                                   "sensor y = converter(" +
                                                   source +
                                                   ", 0 [s], 0.1 [s], 0 [s], 0.3 [s]);\n"
                                                   "sensor rate = derivative(" +
                                                   source +
                                                   ");\n"
                                                   "set ground = base;\n"
                                                   "command run = constRK4(0.5 [s], 0.001 [s]);\n");
        ASSERT_TRUE(Run(text, {"y", "rate"})) << Last();
        ASSERT_EQ(frames.times.size(), 501u);
        const double offset = std::string(c.input).find("bodyDisplacement") != std::string::npos ? 0.5 : 0.0;
        for (std::size_t i = 0; i < frames.times.size(); i += 25) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1]);
            EXPECT_NEAR(frames.values[i][0], offset + v * t + (s1 - t1) * v * (1 - std::exp(-t / t1)), 1e-6);
            EXPECT_NEAR(frames.values[i][1], v, 1e-9);
        }
    }
}

// A named reference to a sensor offers the derivatives of the sensor it names, through a chain of references:
// it offered none, so that whatever asked a reference itself for them was refused.
TEST_F(ExpressionSensorsRun, ANamedReferenceOffersTheDerivativesOfTheSensorItNames)
{
    const std::string text = testmodels::SliderAlongX("2 [kg]", "sensor x0 = slide.s;\nsensor x = x0;\n"
                                                                "sensor v = transVelocity(base, ex, slider, centre);\n"
                                                                "sensor xv = v;\nset ground = base;\n");
    ASSERT_EQ(Read(text), 0) << Last();
    const struct {
        const char* reference;
        const char* named;
    } cases[] = {{"x0", "slide.s"}, {"x", "slide.s"}, {"xv", "v"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reference);
        dmsSensor* reference = Sensor(c.reference);
        auto* named = dynamic_cast<dmsSensor*>(store->FindByName(c.named));
        ASSERT_TRUE(reference && named);
        ASSERT_NE(reference, named);
        EXPECT_GT(named->DerivativeCount(), 0);
        EXPECT_EQ(reference->DerivativeCount(), named->DerivativeCount());
    }
}

// The integral of the same slider's travel, I = 0.15 t² m s, given the travel straight or through a named
// reference: its second derivative is the travel's rate, 0.3 m/s, and a converter Y = I + S2² I'' with
// S2 = 0.2 s reads 0.15 t² + 0.012. Through the reference the integral offered no second derivative and
// the converter was refused with (20,15).
TEST_F(ExpressionSensorsRun, AnIntegralOfANamedReferenceHasTheSecondDerivativeOfTheSensorItNames)
{
    for (const char* source : {"slide.s", "x"}) {
        SCOPED_TRACE(source);
        TearDown();
        SetUp();
        frames = {};
        const std::string text =
            testmodels::SliderAlongX("2 [kg]", std::string("sensor x = slide.s;\n"
                                                           "sensor v = transVelocity(base, ex, slider, centre);\n"
                                                           "function law = jump(0 [s], 1 [s], 0.3 [m/s], 0.3 [m/s]);\n"
                                                           "motion drive = ideal2(law, v, time);\n"
                                                           "sensor I = integral(") +
                                                   source +
                                                   ");\n"
                                                   "sensor rate = derivative(derivative(I));\n"
                                                   "sensor y = converter(I, 0 [s], 0 [s], 0.2 [s], 0 [s]);\n"
                                                   "set ground = base;\n"
                                                   "command run = constRK4(0.5 [s], 0.001 [s]);\n");
        ASSERT_TRUE(Run(text, {"rate", "y"})) << Last();
        ASSERT_EQ(frames.times.size(), 501u);
        for (std::size_t i = 0; i < frames.times.size(); i += 25) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            EXPECT_NEAR(frames.values[i][0], 0.3, 1e-9);
            EXPECT_NEAR(frames.values[i][1], 0.15 * t * t + 0.012, 1e-6);
        }
    }
}

}  // namespace

// Sensors over a velocity, an acceleration and a force take a trial value when the model is read (and a
// converter when the model is fixed), before any of these is known: the trial read has no value and is no
// fault, so neither reading the model nor starting the run logs (20,91) "sensor has no value". A read at
// a level that is not valid still reports it, each time, for the sensor read; and the run gives the
// values of the spring's closed form (v = -0.1 sin 10t m/s, a = -cos 10t m/s², pull on the mass
// F = -cos 10t N).
TEST_F(ExpressionSensorsRun, ReadingAModelLogsNoMissingValueForSensorsOverStateBeforeARun)
{
    std::vector<LogMessage> flushed;
    MessageLog::instance().setEntryObserver([&flushed](const LogMessage& entry) { flushed.push_back(entry); });
    const auto missing = [&flushed] {
        std::vector<std::string> names;
        for (const LogMessage& e : flushed)
            if (e.group == 20 && e.code == 91)
                names.push_back(e.args.empty() ? std::string() : e.args.front());
        for (const LogMessage& e : MessageLog::instance().entries())
            if (e.group == 20 && e.code == 91)
                names.push_back(e.args.empty() ? std::string() : e.args.front());
        return names;
    };
    truncateMessages(0);
    const std::string text = sensorrun::SpringText("sensor v = transVelocity(base, ex, mass, end);\n"
                                                   "sensor a = transAcceleration(base, ex, mass, end);\n"
                                                   "sensor f = projectionF(S, mass, ex);\n"
                                                   "sensor p = 3 [kg] * v;\n"
                                                   "sensor q = a * 2 [kg] - f;\n"
                                                   "sensor r = v;\n"
                                                   "sensor g = f;\n"
                                                   "sensor y = converter(v, 0 [s], 0 [s], 0 [s], 0 [s]);\n"
                                                   "sensor m = max(a);\n"
                                                   "sensor dv = derivative(v);\n"
                                                   "function two(x [N], z [m/s]) = #x + 1 [kg/s] * #z;\n"
                                                   "list L = list(f, v);\n"
                                                   "sensor s = processor(two, L);\n");
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    EXPECT_TRUE(missing().empty()) << Messages();

    auto* v = Sensor("v");
    auto* p = Sensor("p");
    ASSERT_TRUE(v && p);
    double value = 1.0;
    EXPECT_FALSE(v->CurrentValue(value));
    EXPECT_EQ(value, 0.0);
    EXPECT_FALSE(v->CurrentValue(value));
    EXPECT_EQ(missing(), (std::vector<std::string>{"v", "v"}));
    EXPECT_FALSE(p->CurrentValue(value));
    const std::vector<std::string> afterExpression = missing();
    ASSERT_FALSE(afterExpression.empty());
    EXPECT_EQ(afterExpression.back(), "p");

    for (const char* name : {"p", "q", "r", "g", "s"})
        frames.sensors.push_back(Sensor(name));
    const std::size_t beforeRun = missing().size();
    ASSERT_TRUE(RunRecorded()) << Last();
    EXPECT_EQ(missing().size(), beforeRun) << Messages();
    MessageLog::instance().setEntryObserver(nullptr);
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        const double vt = -0.1 * std::sin(10 * t), ft = -std::cos(10 * t);
        const double expected[] = {3 * vt, 2 * ft - ft, vt, ft, ft + vt};
        for (std::size_t k = 0; k < 5; ++k) {
            ASSERT_TRUE(frames.valid[i][k]) << k;
            EXPECT_NEAR(frames.values[i][k], expected[k], 2e-5) << k;
        }
    }
}

// A rate that has no number (read from a table) or an infinite one (a product overflowing) from t = 0.5 s
// on: the rate is 1 up to 0.5 s, so the integral is t there, and then it has no value. The integral and
// the variable of a derivative stop the run with (20,120) where the rate loses its number; they never
// integrate it into a value without a number for the rest of the run.
TEST_F(ExpressionSensorsRun, ARateWithoutANumberStopsTheRunWhereItLosesIt)
{
    mekvora::test::TempDir dir;
    const auto table = dir.path() / "rate.tbl";
    mekvora::test::writeFile(table, "2\nx[]\ty[]\n0 1\n0.5 1\n1 nan\n2 nan\n");
    const std::string fromTable =
        "function table = tablePieceLine(\"" + table.string() + "\");\nsensor rate = table(time * 1 [1/s]);\n";
    const std::string overflowing = "sensor rate = time <= 0.5 [s] -> 1, 1e308 * (10 + time * 1 [1/s]);\n";
    const struct {
        const char* sensors;
        const char* integral;  // the name (20,120) gives
    } kinds[] = {
        {"sensor i = integral(rate);\n", "i"},
        {"sensor i = var(0 [s]);\nsensor d = diff(i, rate);\n", "d[*]"},
    };
    for (const std::string& rate : {fromTable, overflowing})
        for (const auto& kind : kinds) {
            SCOPED_TRACE(rate + kind.sensors);
            Fresh();
            const std::string text = "body base = body();\nset ground = base;\nbody free = body();\n"
                                     "point o = point(0 [m], 0 [m], 0 [m]);\n"
                                     "node cm = node(o, 0 [rad], 0 [rad], 0 [rad]);\n"
                                     "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                                     "MIP m = massNode(cm, 1 [kg], inertia);\nbody free < (o, cm, m);\n" +
                                     rate + kind.sensors + "command run = constRK4(1 [s], 0.1 [s]);\n";
            const std::size_t before = Logged().size();
            EXPECT_FALSE(Run(text, {"i"})) << Messages();
            const std::vector<std::string> logged = Logged();
            const std::vector<std::string> since(logged.begin() + static_cast<std::ptrdiff_t>(before), logged.end());
            const std::string expected = std::string("E: В датчике-интеграле < ") + kind.integral +
                                         " > обнаружена ошибка при расчете производной, датчик-производная < rate > "
                                         "не имеет значение";
            EXPECT_NE(std::find(since.begin(), since.end(), expected), since.end()) << Messages();
            ASSERT_FALSE(frames.times.empty());
            EXPECT_LE(frames.times.back(), 0.5 + 1e-9);
            for (std::size_t i = 0; i < frames.times.size(); ++i)
                EXPECT_NEAR(frames.values[i][0], frames.times[i], 1e-12) << "t " << frames.times[i];
        }
}

// The converter and the running mean integrate their input too: an input that loses its number at
// t = 0.5 s fails the evaluation there (the run fails) as an input without a value does, and no frame
// holds an output without a number.
TEST_F(ExpressionSensorsRun, AnInputWithoutANumberStopsTheConverterAndTheMean)
{
    mekvora::test::TempDir dir;
    const auto table = dir.path() / "input.tbl";
    mekvora::test::writeFile(table, "2\nx[]\ty[]\n0 1\n0.5 1\n1 nan\n2 nan\n");
    const char* outputs[] = {
        "sensor y = converter(input, 0 [s], 0.1 [s], 0 [s], 0 [s]);\n",
        "sensor y = converter(input, 0.1 [s], 0.1 [s], 0 [s], 0 [s]);\n",
        "sensor y = sensorMean(input, 0.2 [s]);\n",
    };
    for (const char* output : outputs) {
        SCOPED_TRACE(output);
        Fresh();
        const std::string text = "body base = body();\nset ground = base;\nbody free = body();\n"
                                 "point o = point(0 [m], 0 [m], 0 [m]);\n"
                                 "node cm = node(o, 0 [rad], 0 [rad], 0 [rad]);\n"
                                 "tensor inertia = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                                 "MIP m = massNode(cm, 1 [kg], inertia);\nbody free < (o, cm, m);\n"
                                 "function table = tablePieceLine(\"" +
                                 table.string() + "\");\nsensor input = table(time * 1 [1/s]) * 1 [m];\n" + output +
                                 "command run = constRK4(1 [s], 0.1 [s]);\n";
        EXPECT_FALSE(Run(text, {"y"})) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_LE(frames.times.back(), 0.5 + 1e-9);
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            EXPECT_TRUE(std::isfinite(frames.values[i][0])) << "t " << frames.times[i];
    }
}

// An expression whose arithmetic leaves the doubles has no value: with b = 1e200 t, b² overflows from the
// first frame on (t = 0.01 s gives 1e396), so b² - b², 0 b², b² / b² and b² itself are no finite numbers
// there. Such a sensor records 0 without a value at those frames, as one whose
// evaluation fails does, a sensor over it has none either, and a read of it reports (20,91); the run goes
// on (the failing sensor only has no value).
TEST_F(ExpressionSensorsRun, AnExpressionWithoutAFiniteNumberHasNoValue)
{
    const std::string extra = "sensor big = time * 1e200 [1/s];\n"
                              "sensor nan1 = big * big - big * big;\n"
                              "sensor nan2 = big * big * 0;\n"
                              "sensor nan3 = (big * big) / (big * big);\n"
                              "sensor huge = big * big;\n"
                              "sensor over = nan1 + 1;\n"
                              "sensor plain = big / 1e200;\n";
    const std::vector<std::string> names = {"nan1", "nan2", "nan3", "huge", "over", "plain"};
    ASSERT_TRUE(Run(sensorrun::SpringText(extra), names)) << Messages();
    ASSERT_EQ(frames.times.size(), 31u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        // At t = 0: 0 - 0, 0, a division by zero (no value), 0 and 0 + 1.
        const int validAtStart[] = {1, 1, 0, 1, 1};
        const double atStart[] = {0, 0, 0, 0, 1};
        for (std::size_t k = 0; k + 1 < names.size(); ++k) {
            EXPECT_EQ(frames.valid[i][k], i == 0 ? validAtStart[k] : 0) << names[k];
            EXPECT_EQ(frames.values[i][k], i == 0 ? atStart[k] : 0.0) << names[k];
        }
        EXPECT_EQ(frames.valid[i].back(), 1);
        EXPECT_NEAR(frames.values[i].back(), t, 1e-15);
    }
    // Read as the elements read it, at a time of the design state where it has no number.
    currentModelTime = 0.5;
    if (CalcStamps* stamps = CurrentCalcStamps())
        stamps->MarkLevelChanged(1);
    const std::size_t before = Logged().size();
    double value = -1;
    EXPECT_FALSE(Sensor("nan1")->CurrentValue(value));
    EXPECT_EQ(value, 0.0);
    const std::vector<std::string> logged = Logged();
    ASSERT_GT(logged.size(), before);
    EXPECT_EQ(logged.back(), "W: Датчик < nan1 > не имеет значения");
    currentModelTime = 0;
}
