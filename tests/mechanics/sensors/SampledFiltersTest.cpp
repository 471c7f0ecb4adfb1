// Sampled filters read from model text and sampled by hand at their sample times: a least-squares
// polynomial that returns an exact cubic (also a million seconds into a run), the mean before the window
// fills, an alpha-beta filter that finds the slope of a ramp, a FIR filter whose coefficients match GNU
// Octave's remez (the fixture of the designer's own tests), and the checks with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <new>
#include <numeric>
#include <sstream>
#include <string>

#include "base/MessageLog.h"
#include "mechanics/sensors/SampledFilters.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsNameTable.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

// An input whose value is a function of the model time, read afresh at every call.
class TimeFunction : public dmsSensor {
public:
    explicit TimeFunction(std::function<double(double)> f) : dmsSensor(5), f_(std::move(f)) { SetChannel(1); }
    bool Value(double& out) override
    {
        out = f_(currentModelTime);
        return true;
    }
    bool CurrentValue(double& out) override { return Value(out); }

private:
    std::function<double(double)> f_;
};

class SampledFilters : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
        currentModelTime = 0;
    }
    void TearDown() override
    {
        currentModelTime = 0;
        JointTest::TearDown();
    }

    // Makes "in" follow f, then reads the text.
    int ReadWithInput(std::function<double(double)> f, const std::string& text)
    {
        auto* input = new TimeFunction(std::move(f));
        root->AddChild(input, true, true);
        dmsNameTable::Register(root->EnsureModelNameTable(), "in", input, false);
        return Read(text);
    }

    template <class T>
    T* Get(const char* name)
    {
        return dynamic_cast<T*>(Find(name));
    }

    static double Measure(dmsSensor* sensor, bool& valid)
    {
        sensor->Invalidate();
        sensor->Refresh();
        double v = 0;
        valid = sensor->Value(v);
        return v;
    }

    // Samples the filter at its sample times up to t (inclusive), with the model time at each.
    static void SampleUpTo(SampledSensor* filter, double t)
    {
        while (filter->NextSampleTime() >= 0 && filter->NextSampleTime() <= t + 1e-9) {
            currentModelTime = filter->NextSampleTime();
            ASSERT_TRUE(filter->Sample(currentModelTime));
        }
        currentModelTime = t;
    }

    static std::pair<int, int> LastCode()
    {
        const auto& entries = MessageLog::instance().entries();
        return entries.empty() ? std::pair{0, 0} : std::pair{entries.back().group, entries.back().code};
    }
};

// y = 0.5 (t - c)^3 - 2 (t - c)^2 + (t - c) + 3 around c: a cubic over 6 points is fitted exactly, between
// samples too, whether the run is at 0 s or a million seconds in.
TEST_F(SampledFilters, ApproximationReturnsAnExactCubic)
{
    for (const double start : {0.0, 1e6}) {
        SCOPED_TRACE(start);
        TearDown();
        SetUp();
        auto cubic = [start](double t) {
            const double s = t - start - 0.3;
            return 0.5 * s * s * s - 2 * s * s + s + 3;
        };
        ASSERT_EQ(ReadWithInput(cubic, "scalar dt = 0.1 [s];\nsensor a = approximation(in, 3, 6, dt);\n"), 0);
        auto* a = Get<dmsSensorApproximation>("a");
        ASSERT_TRUE(a);
        a->StartSampling();
        // The run's first sample is due at its start.
        while (a->NextSampleTime() < start - 1e-9)
            ASSERT_TRUE(a->Sample(a->NextSampleTime()));
        for (int k = 6; k < 40; ++k) {
            const double t = start + 0.1 * k + 0.037;
            SampleUpTo(a, t);
            bool valid = false;
            const double value = Measure(a, valid);
            ASSERT_TRUE(valid);
            EXPECT_NEAR(value, cubic(t), 1e-9 * std::max(1.0, std::abs(cubic(t)))) << t;
            EXPECT_EQ(a->FittedDegree(), 3);
        }
    }
}

// Linear input 2t + 1, p = 1, N = 3: the mean of the samples until three are held, then the input itself.
TEST_F(SampledFilters, ApproximationAveragesUntilTheWindowFills)
{
    auto line = [](double t) { return 2 * t + 1; };
    ASSERT_EQ(ReadWithInput(line, "scalar dt = 0.1 [s];\nsensor a = approximation(in, 1, 3, dt);\n"), 0);
    auto* a = Get<dmsSensorApproximation>("a");
    ASSERT_TRUE(a);
    a->StartSampling();
    bool valid = false;
    currentModelTime = 0;
    EXPECT_NEAR(Measure(a, valid), 1.0, 1e-12);  // no sample yet: the input
    const struct {
        double t;
        double expected;
    } cases[] = {{0.05, 1.0}, {0.15, 1.1}, {0.2, 2 * 0.2 + 1}, {0.25, 1.5}, {0.95, 2.9}};
    for (const auto& c : cases) {
        SampleUpTo(a, c.t);
        EXPECT_NEAR(Measure(a, valid), c.expected, 1e-12) << c.t;
        EXPECT_TRUE(valid);
    }
}

// A window of more points than any count (1e12, a typo for 12) never fills within a run: the sensor keeps the
// mean of all its samples, for the line 2t + 1 sampled at 0, 0.1, ..., 0.9 s the value 1 + 2 · 0.45 = 1.9.
TEST_F(SampledFilters, ApproximationOverAWindowBeyondAnyCountAveragesAllItsSamples)
{
    for (const char* points : {"1e12", "1e300"}) {
        SCOPED_TRACE(points);
        TearDown();
        SetUp();
        auto line = [](double t) { return 2 * t + 1; };
        ASSERT_EQ(ReadWithInput(line, std::string("scalar dt = 0.1 [s];\nsensor a = approximation(in, 1, ") + points +
                                          ", dt);\n"),
                  0);
        auto* a = Get<dmsSensorApproximation>("a");
        ASSERT_TRUE(a);
        a->StartSampling();
        SampleUpTo(a, 0.95);
        bool valid = false;
        EXPECT_NEAR(Measure(a, valid), 1.9, 1e-12);
        EXPECT_TRUE(valid);
    }
}

// An input flat at 1 that turns into a ramp of slope 3 at t = 0.5 s: the filter's velocity converges
// to 3 and its position to the ramp.
TEST_F(SampledFilters, AlphaBetaFindsTheSlopeOfARamp)
{
    auto ramp = [](double t) { return t < 0.5 ? 1.0 : 1.0 + 3.0 * (t - 0.5); };
    ASSERT_EQ(ReadWithInput(ramp, "scalar dt = 0.01 [s];\nsensor f = alphaBetaFilter(in, 0.5, 0.3, dt);\n"), 0);
    auto* f = Get<dmsAlphaBetaFilter>("f");
    ASSERT_TRUE(f);
    f->StartSampling();
    SampleUpTo(f, 0.4);
    bool valid = false;
    EXPECT_NEAR(Measure(f, valid), 1.0, 1e-12);
    EXPECT_NEAR(f->Velocity(), 0.0, 1e-12);
    SampleUpTo(f, 3.0);
    EXPECT_NEAR(f->Velocity(), 3.0, 1e-6);
    EXPECT_NEAR(Measure(f, valid), ramp(3.0), 1e-6);
    EXPECT_TRUE(valid);
}

TEST_F(SampledFilters, AlphaBetaSwitchedOffHasNoValueUntilSwitchedOn)
{
    ASSERT_EQ(ReadWithInput([](double) { return 4.0; },
                            "scalar dt = 0.1 [s];\nsensor f = alphaBetaFilter(in, 0.5, 2, dt, work = off:);\n"),
              0);
    auto* f = Get<dmsAlphaBetaFilter>("f");
    ASSERT_TRUE(f);
    f->StartSampling();
    EXPECT_LT(f->NextSampleTime(), 0.0);
    bool valid = true;
    Measure(f, valid);
    EXPECT_FALSE(valid);
    ASSERT_TRUE(f->SwitchOn(0.3));
    EXPECT_NEAR(f->NextSampleTime(), 0.4, 1e-12);
    EXPECT_NEAR(Measure(f, valid), 4.0, 1e-12);  // a constant from the first sample on
    EXPECT_TRUE(valid);
    f->ReleaseFixation();
    EXPECT_FALSE(f->Working());
}

std::vector<double> OctaveLowpass31()
{
    std::ifstream in(MEKVORA_REMEZ_FIXTURE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string name;
        std::size_t count = 0;
        fields >> name >> count;
        if (name != "lowpass31")
            continue;
        std::vector<double> h(count);
        for (double& v : h)
            fields >> v;
        return h;
    }
    return {};
}

// The lowpass of the Octave fixture: 31 taps, pass 0-100 Hz, stop 200-500 Hz at 1 kHz. A constant input
// gives the sum of the coefficients times the constant from the first sample; "f.eps" is the deviation.
TEST_F(SampledFilters, FirMatchesOctaveRemezAndFiltersAConstant)
{
    const std::vector<double> reference = OctaveLowpass31();
    ASSERT_EQ(reference.size(), 31u);
    const std::string text = "scalar f0 = 0 [Hz];\nscalar f1 = 100 [Hz];\nscalar f2 = 200 [Hz];\n"
                             "scalar f3 = 500 [Hz];\nscalar dt = 0.001 [s];\n"
                             "sensor f = fir_pm(in, list((f0, f1), (f2, f3)), list(1, 0), list(1, 1), 31, dt);\n";
    ASSERT_EQ(ReadWithInput([](double) { return 2.5; }, text), 0) << LastCode().first << "," << LastCode().second;
    auto* f = Get<dmsFirFilterOptPM>("f");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->Coefficients().size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_NEAR(f->Coefficients()[i], reference[i], 1e-6) << i;
    auto* eps = dynamic_cast<dmsBaseVariable*>(root->FindChild("f.eps"));
    ASSERT_TRUE(eps);
    double deviation = 0;
    ASSERT_TRUE(eps->CurrentValue(deviation));
    EXPECT_DOUBLE_EQ(deviation, f->Deviation());
    EXPECT_GT(deviation, 0.0);
    ASSERT_TRUE(f->Verify());  // a second check updates the same scalar
    EXPECT_EQ(root->FindChild("f.eps"), eps);

    f->StartSampling();
    SampleUpTo(f, 0.0);
    bool valid = false;
    EXPECT_NEAR(Measure(f, valid), 2.5 * std::accumulate(reference.begin(), reference.end(), 0.0), 1e-6);
    EXPECT_TRUE(valid);
}

// Band edges written as numbers with their units design the same filter as named scalars.
TEST_F(SampledFilters, FirTakesBandEdgesWrittenInPlace)
{
    const std::vector<double> reference = OctaveLowpass31();
    ASSERT_EQ(reference.size(), 31u);
    const std::string text = "sensor f = fir_pm(in, list((0 [Hz], 100 [Hz]), (0.2 [kHz], 500 [Hz])), list(1, 0), "
                             "list(1, 1), 31, 1 [ms]);\n";
    ASSERT_EQ(ReadWithInput([](double) { return 2.5; }, text), 0) << LastCode().first << "," << LastCode().second;
    auto* f = Get<dmsFirFilterOptPM>("f");
    ASSERT_TRUE(f);
    ASSERT_EQ(f->Coefficients().size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i)
        EXPECT_NEAR(f->Coefficients()[i], reference[i], 1e-6) << i;
}

// The filter of 31 coefficients above given 1e19 or 1e30 of them (typos for 19 and 30): a design over that many is
// an allocation that memory cannot give, whatever the count, neither a vector larger than its maximum size nor a
// count wrapped round and refused as too few.
TEST_F(SampledFilters, AFirOfMoreCoefficientsThanMemoryHoldsFailsAsAnAllocation)
{
    const std::string text = "sensor f = fir_pm(in, list((0 [Hz], 100 [Hz]), (0.2 [kHz], 500 [Hz])), list(1, 0), "
                             "list(1, 1), 31, 1 [ms]);\n";
    ASSERT_EQ(ReadWithInput([](double) { return 2.5; }, text), 0) << LastCode().first << "," << LastCode().second;
    auto* f = Get<dmsFirFilterOptPM>("f");
    ASSERT_TRUE(f);
    auto* taps = dynamic_cast<dmsValue*>(f->GetParamRaw(4));
    ASSERT_TRUE(taps);
    for (const double count : {1e19, 1e30}) {
        SCOPED_TRACE(count);
        taps->SetValue(count);
        EXPECT_THROW(f->Verify(), std::bad_alloc);
    }
}

TEST_F(SampledFilters, ChecksRefuseWithTheirMessages)
{
    const std::string bands = "scalar f0 = 0 [Hz];\nscalar f1 = 100 [Hz];\nscalar f2 = 200 [Hz];\n"
                              "scalar f3 = 600 [Hz];\nscalar f4 = 500 [Hz];\nscalar dt = 0.001 [s];\n"
                              "scalar tiny = 1e-9 [s];\nscalar zero = 0 [s];\nscalar len = 1 [m];\n"
                              "string word = \"a\";\n";
    const struct {
        const char* definition;
        int code;
    } cases[] = {
        {"approximation(in, 4, 4, dt)", 103},
        {"approximation(in, 5, 8, dt)", 101},
        {"approximation(in, len, 8, dt)", 102},
        {"approximation(in, 1, 3, zero)", 105},
        {"approximation(in, 1, 3, tiny)", 105},
        {"approximation(in, 1, 3, len)", 106},
        {"alphaBetaFilter(in, 1, 1, dt)", 109},
        {"alphaBetaFilter(in, 0.5, 2.1, dt)", 110},
        {"alphaBetaFilter(in, len, 1, dt)", 108},
        {"fir_pm(in, list((f0, f1), (f2, f4)), list(1, 0), list(1, 1), 1, dt)", 134},
        {"fir_pm(in, list((f0, f1), (f2, f3)), list(1, 0), list(1, 1), 31, dt)", 138},
        {"fir_pm(in, list((f0, f1), (f2, f4)), list(1, 0), list(0, 0), 31, dt)", 139},
        {"fir_pm(in, list((f0, f1), (f2, f4)), list(1), list(1, 1), 31, dt)", 122},
        {"fir_pm(in, list((f0, f1), (f2, f4)), list(1, 0), list(1, 1), 2.5, dt)", 129},
        {"fir_pm(in, list((word, f1), (f2, f4)), list(1, 0), list(1, 1), 31, dt)", 124},
        {"fir_pm(in, list((f0, f1), (len, f4)), list(1, 0), list(1, 1), 31, dt)", 125},
        {"fir_pm(in, list((f0, 1 [m]), (f2, f4)), list(1, 0), list(1, 1), 31, dt)", 125},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        EXPECT_NE(ReadWithInput([](double) { return 1.0; }, bands + "sensor s = " + c.definition + ";\n"), 0);
        EXPECT_EQ(LastCode(), (std::pair{20, c.code}));
    }
    // β = 2 is accepted.
    TearDown();
    SetUp();
    EXPECT_EQ(ReadWithInput([](double) { return 1.0; }, bands + "sensor s = alphaBetaFilter(in, 0.5, 2, dt);\n"), 0);
}

}  // namespace
