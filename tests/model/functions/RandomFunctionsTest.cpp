#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <numbers>

#include "FunctionTestSupport.h"
#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionKinds.h"
#include "model/functions/dmsRandomFunctions.h"
#include "model/tables/Table.h"

namespace {

// A frequency scale of the test's own: fixed band limits in hertz.
class TestScale : public dmsPassport, public FrequencyBandSource {
public:
    explicit TestScale(std::vector<double> limits) : dmsPassport(1034, 1), limits_(std::move(limits)) {}
    bool BandLimits(std::vector<double>& limits) override
    {
        limits = limits_;
        return true;
    }
    Unit ScaleUnit() const override
    {
        Unit hertz;
        parseUnit(hertz, "Hz");
        return hertz;
    }

private:
    std::vector<double> limits_;
};

class RandomFunctions : public FunctionTest {
protected:
    template <class T>
    T* Own(T* object)
    {
        root->AddChild(object, true, true);
        store->objectList.Append(object);  // the store frees it with the model
        return object;
    }

    dmsPassport* Number(double value, const char* unit = "")
    {
        auto* v = Own(new dmsValue(value));
        Unit u;
        if (*unit)
            parseUnit(u, unit);
        v->SetVariableUnit(u);
        return v;
    }

    // "random1" with a distribution D(f) = 1 over the given limits, from 0 over 10 s.
    dmsFunction* Random1(std::vector<double> limits, int kind, dmsPassport* detail = nullptr,
                         dmsPassport* type = nullptr)
    {
        if (!Find("D")) {
            EXPECT_EQ(Read("function D(f[Hz]) = 1;"), 0);
        }
        auto* f = Own(static_cast<dmsFunction*>(CreateFunctionObject(methodcode::RANDOM)));
        f->SetParam(0, Own(new dmsFLAG(dmsFlag::flagFreq)));
        f->SetParam(1, Own(new TestScale(std::move(limits))));
        f->SetParam(2, Own(new dmsFLAG(kind)));
        f->SetParam(3, Find("D"));
        f->SetParam(4, Number(0, "s"));
        f->SetParam(5, Number(10, "s"));
        if (detail)
            f->SetParam(6, detail);
        f->SetParam(7, type ? type : Number(1));
        return f;
    }

    static std::vector<double> Column(const Table& table, int column)
    {
        std::vector<double> values;
        for (std::int64_t r = 0; r < table.RowCount(); ++r)
            values.push_back(table.Value(column, r));
        return values;
    }
};

TEST_F(RandomFunctions, Random1DrawsOneSinePerBand)
{
    dmsFunction* f = Random1({1, 2, 3}, dmsFlag::flagAmpl);
    ASSERT_TRUE(f->Verify());
    const Table* table = dynamic_cast<dmsRandomFunctionBase*>(f)->RandomRealisationTable();
    ASSERT_NE(table, nullptr);
    // N = trunc(L * M * top limit + 1) points, evenly spaced over [0, 10].
    ASSERT_EQ(table->RowCount(), 241);
    EXPECT_DOUBLE_EQ(table->Value(0, 240), 10.0);
    const auto first = Column(*table, 1);
    ASSERT_TRUE(f->Verify());  // a fixed seed draws the same realisation again
    EXPECT_EQ(Column(*dynamic_cast<dmsRandomFunctionBase*>(f)->RandomRealisationTable(), 1), first);
    // Two unit sines: never above 2, mean square near 1.
    double square = 0;
    for (double y : first) {
        EXPECT_LE(std::fabs(y), 2.0 + 1e-12);
        square += y * y;
    }
    EXPECT_NEAR(square / first.size(), 1.0, 0.15);
    // The ends give the end points, outside the interval the value is 0.
    EXPECT_EQ(Value(f, 0.0), first.front());
    EXPECT_NEAR(Value(f, 10.0), first.back(), 1e-12);
    EXPECT_EQ(Value(f, 10.0 + 1e-9), 0.0);
    // The integral over the whole table is the trapezoid sum.
    double sum = 0;
    for (std::size_t j = 1; j < first.size(); ++j)
        sum += (first[j] + first[j - 1]) * 0.5 * (10.0 / 240);
    double integral = 0;
    ASSERT_TRUE(f->Integrate1(0.0, 10.0, 1e-6, &integral));
    EXPECT_NEAR(integral, sum, 1e-12);
    // The value is 0 outside the table, so limits beyond it add nothing; exchanged limits negate. Limits
    // outside were joined to the nearest row by one trapezoid from the limit's 0 (from -5 to 10 that
    // added 5 y_1 / 2, from 0 to 20 the trapezoid from row 239 to (20, 0)).
    const struct {
        double a, b, integral;
    } ranges[] = {{-5.0, 10.0, sum},  {0.0, 20.0, sum},  {-5.0, 20.0, sum}, {10.0, 0.0, -sum},
                  {20.0, -5.0, -sum}, {-5.0, -1.0, 0.0}, {11.0, 12.0, 0.0}};
    for (const auto& r : ranges) {
        ASSERT_TRUE(f->Integrate1(r.a, r.b, 1e-6, &integral));
        EXPECT_NEAR(integral, r.integral, 1e-12) << r.a << " .. " << r.b;
    }
    // Limits inside segments take the broken line's values there: from the middle of segment 0 to the
    // middle of segment 239.
    const double h = 10.0 / 240;
    double inner = (first[0] + first[1]) * 0.5 * 0.5 * h * 0.5 + first[1] * 0.5 * h * 0.5;
    for (std::size_t j = 2; j < 240; ++j)
        inner += (first[j] + first[j - 1]) * 0.5 * h;
    inner += first[239] * 0.5 * h * 0.5 + (first[239] + first[240]) * 0.5 * 0.5 * h * 0.5;
    ASSERT_TRUE(f->Integrate1(0.5 * h, 10.0 - 0.5 * h, 1e-6, &integral));
    EXPECT_NEAR(integral, inner, 1e-12);
}

TEST_F(RandomFunctions, Random1Refusals)
{
    auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(Random1({1}, dmsFlag::flagAmpl)->Verify());  // no band at all
    EXPECT_TRUE(Logged(mark, 20, 121));
    mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(Random1({1, 2}, dmsFlag::flagAmpl, Number(3.4))->Verify());
    EXPECT_TRUE(Logged(mark, 20, 33));
    EXPECT_TRUE(Random1({1, 2}, dmsFlag::flagAmpl, Number(3.6))->Verify());
    mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(Random1({1, 2}, dmsFlag::flagAmpl, nullptr, Number(-0.5))->Verify());
    EXPECT_TRUE(Logged(mark, 26, 119));
    EXPECT_TRUE(Random1({1, 2}, dmsFlag::flagAmpl, nullptr, Number(4.9))->Verify());
    // A point count past the cap is refused instead of filling the memory.
    mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(Random1({1, 1e9}, dmsFlag::flagAmpl)->Verify());
    EXPECT_TRUE(Logged(mark, 26, 81));
}

// The distribution kinds give the amplitudes and the value unit: a density integrates over the band,
// a dispersion is a variance; a unit without a square root is refused.
TEST_F(RandomFunctions, DistributionKindsSetAmplitudesAndUnits)
{
    const struct {
        const char* distribution;
        int kind;
        double meanSquare;
        const char* unit;
    } cases[] = {{"function D(f[Hz]) = 1 [N2 / Hz];", dmsFlag::flagDensity, 2.0, "N"},
                 {"function D(f[Hz]) = 1 [N2];", dmsFlag::flagDispersion, 1.0, "N"},
                 {"function D(f[Hz]) = 1 [N];", dmsFlag::flagRMS, 1.0, "N"}};
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(Read(c.distribution), 0) << c.distribution;
        auto* f = Random1({1, 3}, c.kind);  // one band, 2 Hz wide
        ASSERT_TRUE(f->Verify()) << c.distribution;
        const auto y = Column(*dynamic_cast<dmsRandomFunctionBase*>(f)->RandomRealisationTable(), 1);
        double square = 0;
        for (double v : y)
            square += v * v;
        EXPECT_NEAR(square / y.size(), c.meanSquare, 0.02 * c.meanSquare) << c.distribution;
        Unit expected;
        parseUnit(expected, c.unit);
        EXPECT_EQ(f->ValueUnit().exponents, expected.exponents) << c.distribution;
    }
    SetUp();
    ASSERT_EQ(Read("function D(f[Hz]) = 1 [N];"), 0);
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(Random1({1, 3}, dmsFlag::flagDispersion)->Verify());
    EXPECT_TRUE(Logged(mark, 26, 70));
}

TEST_F(RandomFunctions, SeedsAreFixedAndDistinct)
{
    const double c[] = {2.0, 5.0}, a[] = {1.0, 0.5};
    double y1[50], x1[50], y2[50], x2[50], y3[50], x3[50];
    SynthesizeRandomSignal(RandomSeedOfType(2), 2, c, a, 1.0, 4.9, 50, y1, x1);
    SynthesizeRandomSignal(RandomSeedOfType(2), 2, c, a, 1.0, 4.9, 50, y2, x2);
    SynthesizeRandomSignal(RandomSeedOfType(3), 2, c, a, 1.0, 4.9, 50, y3, x3);
    EXPECT_TRUE(std::equal(y1, y1 + 50, y2));
    EXPECT_FALSE(std::equal(y1, y1 + 50, y3));
    EXPECT_EQ(x1[0], 1.0);
    EXPECT_DOUBLE_EQ(x1[49], 5.9);
}

// Two noises left to the default seed are two realisations, though they are made within one second (the
// left and right tracks of a road); the fixed seeds still repeat theirs.
TEST_F(RandomFunctions, TheDefaultSeedGivesEveryNoiseItsOwnRealisation)
{
    ASSERT_EQ(Read("function a = whiteNoise(1 [m], 0 [s], 10 [s], 0.5 [Hz], 5 [Hz]);\n"
                   "function b = whiteNoise(1 [m], 0 [s], 10 [s], 0.5 [Hz], 5 [Hz]);\n"
                   "function c = whiteNoise(1 [m], 0 [s], 10 [s], 0.5 [Hz], 5 [Hz], randomType = 3);\n"
                   "function d = whiteNoise(1 [m], 0 [s], 10 [s], 0.5 [Hz], 5 [Hz], randomType = 3);"),
              0);
    auto values = [this](const char* name) {
        dmsFunction* f = AsFunction(Find(name));
        std::vector<double> v;
        for (int i = 0; i <= 100; ++i)
            v.push_back(Value(f, 0.1 * i));
        return v;
    };
    EXPECT_NE(values("a"), values("b"));
    EXPECT_EQ(values("c"), values("d"));
    // Checking the same noise again draws it anew.
    const std::vector<double> before = values("a");
    ASSERT_TRUE(Find("a")->Update());
    EXPECT_NE(values("a"), before);
}

// White noise of sigma 2 between 1 and 10 Hz: the variance is the sum of A_k^2 / 2 = sigma^2, and the
// spectrum of the record keeps its energy inside the bands.
TEST_F(RandomFunctions, WhiteNoiseKeepsItsVarianceAndBand)
{
    for (const char* scale : {"", ", spectrType = linear:"}) {
        SetUp();
        dmsFunction* f = ReadFunction(std::string("function w = whiteNoise(2 [N], 0 [s], 400 [s], 1 [Hz], 10 [Hz]") +
                                          scale + ", bandsN = 40, randomType = 1);",
                                      "w");
        ASSERT_TRUE(f && f->Verify()) << scale;
        const Table* table = dynamic_cast<dmsRandomFunctionBase*>(f)->RandomRealisationTable();
        const auto y = Column(*table, 1);
        const int n = static_cast<int>(y.size());
        double square = 0;
        for (double v : y)
            square += v * v;
        EXPECT_NEAR(square / n, 4.0, 0.2) << scale;

        std::vector<double> in(y);
        std::vector<fftw_complex> out(static_cast<std::size_t>(n / 2 + 1));
        fftw_plan plan = fftw_plan_dft_r2c_1d(n, in.data(), out.data(), FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        const double dt = 400.0 / (n - 1);
        double inside = 0, total = 0;
        for (int k = 1; k <= n / 2; ++k) {
            const double power = out[k][0] * out[k][0] + out[k][1] * out[k][1];
            const double frequency = k / (n * dt);
            total += power;
            if (frequency >= 0.85 && frequency <= 11.5)
                inside += power;
        }
        EXPECT_GT(inside / total, 0.98) << scale;
    }
}

TEST_F(RandomFunctions, WhiteNoiseRefusals)
{
    const struct {
        const char* text;
        int group, code;
    } cases[] = {
        {"function w = whiteNoise(0, 0 [s], 10 [s], 1 [Hz], 10 [Hz]);", 26, 101},
        {"function w = whiteNoise(1, 10 [s], 10 [s], 1 [Hz], 10 [Hz]);", 26, 81},
        {"function w = whiteNoise(1, 0 [s], 10 [m], 1 [Hz], 10 [Hz]);", 26, 100},
        {"function w = whiteNoise(1, 0 [s], 10 [s], 1 [m], 10 [Hz]);", 26, 68},
        {"function w = whiteNoise(1, 0 [s], 10 [s], 0 [Hz], 10 [Hz]);", 26, 94},
        {"function w = whiteNoise(1, 0 [s], 10 [s], 1 [Hz], 10 [Hz], bandsN = 1);", 26, 102},
        {"function w = whiteNoise(1, 0 [s], 10 [s], 0.01 [Hz], 10 [Hz], spectrType = linear:, bandsN = 10);", 39, 13},
        {"function w = whiteNoise(1, 0 [s], 1e9 [s], 1 [Hz], 10 [Hz]);", 26, 81},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_TRUE(Logged(mark, c.group, c.code)) << c.text;
    }
    // The lower frequency's refusal names the quantity in words (Windows-1251 like the rest of the text).
    SetUp();
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_NE(Read("function w = whiteNoise(1, 0 [s], 10 [s], 0 [Hz], 10 [Hz]);"), 0);
    const LogMessage* found = LoggedEntry(mark, 26, 94);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(toUtf8(found->text),
              "E: У функции < w > некорректно задано значение для частоты: оно должно быть больше нуля");
}

}  // namespace
