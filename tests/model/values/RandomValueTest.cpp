#include <gsl/gsl_cdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/values/ModelValues.h"
#include "model/values/Pcg32.h"
#include "model/values/dmsBoolLink.h"
#include "model/values/dmsRandomValue.h"
#include "model/core/TypeCodes.h"

namespace {

TEST(Pcg32, MatchesThePublishedReferenceSequence)
{
    // The demonstration of the PCG family: stream 54, state 42.
    Pcg32 generator;
    generator.Seed(42, 54);
    EXPECT_EQ(generator.increment, 109u);
    const std::uint32_t expected[] = {0xa15c02b7, 0x7b47f409, 0xba1d3330, 0x83d2f293, 0xbfa4784b, 0xcbed606e};
    for (std::uint32_t value : expected)
        EXPECT_EQ(generator.Next(), value);
}

TEST(Pcg32, UnitValuesTakeFiftyThreeBitsOfTwoOutputs)
{
    Pcg32 a;
    a.Seed(42, 54);
    Pcg32 b = a;
    const double u = a.NextUnit();
    const std::uint64_t o1 = b.Next();
    const std::uint64_t o2 = b.Next();
    EXPECT_EQ(u, std::ldexp(static_cast<double>(o2 * 2097152 + o1 / 2048), -53));
    EXPECT_GE(u, 0.0);
    EXPECT_LT(u, 1.0);
    EXPECT_EQ(a.state, b.state);
}

// ---------------------------------------------------------------------------------------------
// Draws from a fixed seed against the closed forms and the distribution functions of GSL.

constexpr int kDraws = 100000;

struct Sample {
    std::vector<double> values;
    double mean = 0;
    double variance = 0;
};

Sample Draw(dmsRandomValue& value, int count)
{
    value.Generator().Seed(20240917, 7);
    Sample sample;
    sample.values.resize(static_cast<std::size_t>(count));
    for (auto& v : sample.values)
        v = value.Draw();
    sample.mean = std::accumulate(sample.values.begin(), sample.values.end(), 0.0) / count;
    for (double v : sample.values)
        sample.variance += (v - sample.mean) * (v - sample.mean);
    sample.variance /= count - 1;
    return sample;
}

// The Kolmogorov-Smirnov distance between the sample and a distribution function.
double KolmogorovDistance(std::vector<double> values, const std::function<double(double)>& cdf)
{
    std::sort(values.begin(), values.end());
    const double n = static_cast<double>(values.size());
    double distance = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double f = cdf(values[i]);
        distance = std::max({distance, f - static_cast<double>(i) / n, static_cast<double>(i + 1) / n - f});
    }
    return distance;
}

// A value object of the distribution with its numbers set as a successful check stores them.
template <class Value>
class Preset : public Value {
public:
    Preset(double p1, double p2)
    {
        this->p1_ = p1;
        this->p2_ = p2;
    }
};

TEST(RandomValueDraws, MomentsAndFitOfEveryDistribution)
{
    // Excess kurtosis g of each distribution bounds the spread of the sample variance.
    const double s = 0.5;
    const double lnMean = std::exp(s * s / 2);
    const double lnVariance = (std::exp(s * s) - 1) * std::exp(s * s);
    const double lnKurtosis = std::exp(4 * s * s) + 2 * std::exp(3 * s * s) + 3 * std::exp(2 * s * s) - 6;
    struct Case {
        const char* name;
        std::unique_ptr<dmsRandomValue> value;
        double mean, variance, excessKurtosis;
        std::function<double(double)> cdf;
    };
    std::vector<Case> cases;
    cases.push_back({"uniform", std::make_unique<Preset<dmsUniformValue>>(1.0, 3.0), 2.0, 4.0 / 12, -1.2,
                     [](double x) { return gsl_cdf_flat_P(x, 1.0, 3.0); }});
    cases.push_back({"normal", std::make_unique<Preset<dmsNormalValue>>(2.0, 0.5), 2.0, 0.25, 0.0,
                     [](double x) { return gsl_cdf_gaussian_P(x - 2.0, 0.5); }});
    cases.push_back({"lognormal", std::make_unique<Preset<dmsLogNormalValue>>(0.0, s), lnMean, lnVariance, lnKurtosis,
                     [s](double x) { return gsl_cdf_lognormal_P(x, 0.0, s); }});
    cases.push_back({"chiSquared 1", std::make_unique<Preset<dmsChiSquaredValue>>(1.0, 0.0), 1.0, 2.0, 12.0,
                     [](double x) { return gsl_cdf_chisq_P(x, 1.0); }});
    cases.push_back({"chiSquared 5", std::make_unique<Preset<dmsChiSquaredValue>>(5.0, 0.0), 5.0, 10.0, 12.0 / 5,
                     [](double x) { return gsl_cdf_chisq_P(x, 5.0); }});
    // Each branch of the gamma draw: shape 1, a product of uniforms (shapes 2 to 19), the rejection from a
    // Cauchy density (half shapes, and whole shapes from 20 on).
    for (double k : {2.0, 3.0, 4.0, 38.0, 40.0, 41.0})
        cases.push_back({"chiSquared", std::make_unique<Preset<dmsChiSquaredValue>>(k, 0.0), k, 2 * k, 12 / k,
                         [k](double x) { return gsl_cdf_chisq_P(x, k); }});
    cases.push_back({"exponential", std::make_unique<Preset<dmsExponentialValue>>(2.0, 0.0), 0.5, 0.25, 6.0,
                     [](double x) { return gsl_cdf_exponential_P(x, 0.5); }});
    for (auto& c : cases) {
        const Sample sample = Draw(*c.value, kDraws);
        // Five standard errors of the mean and of the variance.
        const double meanBound = 5 * std::sqrt(c.variance / kDraws);
        const double varianceBound = 5 * c.variance * std::sqrt((2.0 + c.excessKurtosis) / kDraws);
        EXPECT_NEAR(sample.mean, c.mean, meanBound) << c.name << " " << c.mean;
        EXPECT_NEAR(sample.variance, c.variance, varianceBound) << c.name << " " << c.mean;
        // The Kolmogorov-Smirnov bound at the 0.1 % level.
        EXPECT_LT(KolmogorovDistance(sample.values, c.cdf), 1.949 / std::sqrt(double(kDraws)))
            << c.name << " " << c.mean;
    }
}

TEST(RandomValueDraws, CauchyQuartilesAndFit)
{
    Preset<dmsCauchyValue> value(3.0, 2.0);
    Sample sample = Draw(value, kDraws);
    std::vector<double> sorted = sample.values;
    std::sort(sorted.begin(), sorted.end());
    // The quartiles of the Cauchy distribution are location -+ scale; their standard error is
    // sqrt(p (1 - p) / n) / density at the quartile.
    const double quartileError = std::sqrt(0.75 * 0.25 / kDraws) / (1 / (M_PI * 2.0 * 2));
    EXPECT_NEAR(sorted[kDraws / 4], 1.0, 5 * quartileError);
    EXPECT_NEAR(sorted[kDraws / 2], 3.0, 5 * std::sqrt(0.25 / kDraws) * M_PI * 2.0);
    EXPECT_NEAR(sorted[3 * kDraws / 4], 5.0, 5 * quartileError);
    EXPECT_LT(KolmogorovDistance(sample.values, [](double x) { return gsl_cdf_cauchy_P(x - 3.0, 2.0); }),
              1.949 / std::sqrt(double(kDraws)));
}

TEST(RandomValueDraws, TheSameSeedGivesTheSameStreamAndNewObjectsDiffer)
{
    Preset<dmsNormalValue> a(0.0, 1.0);
    Preset<dmsNormalValue> b(0.0, 1.0);
    std::vector<double> first, second;
    for (int i = 0; i < 8; ++i) {
        first.push_back(a.Draw());
        second.push_back(b.Draw());
    }
    EXPECT_NE(first, second);  // each object seeds its own stream from the system
    EXPECT_NE(a.Generator().increment, b.Generator().increment);
    EXPECT_EQ(Draw(a, 10).values, Draw(b, 10).values);
}

// ---------------------------------------------------------------------------------------------
// Exact draws of the first input of a Monte Carlo study: seed 10011999 on the default stream. The
// expected numbers come from a Python transcription of the published generator and transformations.

Pcg32 StudyInput(std::uint64_t k)
{
    Pcg32 generator;
    generator.Seed(10011999 + k, 1442695040888963407ULL >> 1U);
    return generator;
}

template <class Value>
double FirstDraw(double p1, double p2)
{
    Preset<Value> value(p1, p2);
    value.Restart(StudyInput(0));
    return value.Draw();
}

TEST(RandomValueDraws, TheFirstStudyInputDrawsThePublishedNumbers)
{
    Pcg32 engine = StudyInput(0);
    EXPECT_EQ(engine.increment, 1442695040888963407ULL);
    EXPECT_EQ(engine.Next(), 1055169740u);
    EXPECT_EQ(engine.Next(), 2699027122u);
    EXPECT_EQ(StudyInput(1).NextUnit(), 0.45884280084244045);

    const struct {
        const char* law;
        double value;
        double expected;
    } cases[] = {
        {"uniform(2, 5)", FirstDraw<dmsUniformValue>(2, 5), 3.885248666335136},
        {"exponential(2)", FirstDraw<dmsExponentialValue>(2, 0), 0.49499046388157214},
        {"normal(0, 1)", FirstDraw<dmsNormalValue>(0, 1), 1.8412533022882587},
        {"lognormal(0, 1)", FirstDraw<dmsLogNormalValue>(0, 1), 6.304434674099978},
        {"Cauchy(0, 1)", FirstDraw<dmsCauchyValue>(0, 1), 0.4268439589928071},
        {"chi-squared(1)", FirstDraw<dmsChiSquaredValue>(1, 0), 1.109524603713954},
        {"chi-squared(2)", FirstDraw<dmsChiSquaredValue>(2, 0), 1.9799618555262886},
        {"chi-squared(3)", FirstDraw<dmsChiSquaredValue>(3, 0), 0.32687361802016435},
        {"chi-squared(4)", FirstDraw<dmsChiSquaredValue>(4, 0), 2.0130575308892724},
        {"chi-squared(41)", FirstDraw<dmsChiSquaredValue>(41, 0), 35.989687304889195},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value, c.expected) << c.law;
}

// Bounds of opposite signs near the largest number: their width is beyond it, and every draw is still a finite
// number within [a, b), spread over the interval (its mean near the middle, 0).
TEST(RandomValueDraws, UniformBoundsWhoseWidthIsBeyondTheLargestNumberDrawWithinThem)
{
    const double big = 0.9 * std::numeric_limits<double>::max();
    Preset<dmsUniformValue> value(-big, big);
    const int n = 10000;
    const Sample sample = Draw(value, n);
    double mean = 0;  // summed in parts of the count: the sum itself would pass the largest number
    for (double v : sample.values) {
        ASSERT_TRUE(std::isfinite(v)) << v;
        ASSERT_GE(v, -big);
        ASSERT_LT(v, big);
        mean += v / n;
    }
    // The standard deviation of the mean of n uniform draws is (b - a) / sqrt(12 n): here big / sqrt(3 n).
    EXPECT_LT(std::fabs(mean), 4 * big / std::sqrt(3.0 * n));
}

TEST(RandomValueDraws, NormalPairsAreSharedAndLognormalDrawsAreNot)
{
    Preset<dmsNormalValue> normal(0, 1);
    normal.Restart(StudyInput(0));
    EXPECT_DOUBLE_EQ(normal.Draw(), 1.8412533022882587);
    const std::uint64_t afterPair = normal.Generator().state;
    EXPECT_DOUBLE_EQ(normal.Draw(), 1.1699623234300356);  // the stored second value
    EXPECT_EQ(normal.Generator().state, afterPair);

    // The lognormal law discards the second value: its next draw is exp of the next pair's first.
    Preset<dmsLogNormalValue> lognormal(0, 1);
    lognormal.Restart(StudyInput(0));
    lognormal.Draw();
    EXPECT_EQ(lognormal.Generator().state, afterPair);
    EXPECT_DOUBLE_EQ(lognormal.Draw(), std::exp(0.5886477480404728));
    EXPECT_NE(lognormal.Generator().state, afterPair);
}

// An engine at state 0 with increment 1 gives the outputs 0 and 0 first (from states 0 and 1), so
// its first canonical number is 0; the integer branch must not take the logarithm of that factor.
TEST(RandomValueDraws, AZeroFirstFactorOfTheIntegerChiSquaredBranchIsDrawnAgain)
{
    Preset<dmsChiSquaredValue> value(4, 0);
    Pcg32 zeros;
    zeros.increment = 1;
    zeros.state = 0;
    Pcg32 probe = zeros;
    ASSERT_EQ(probe.NextUnit(), 0.0);
    value.Restart(zeros);
    const double drawn = value.Draw();
    EXPECT_TRUE(std::isfinite(drawn));
    EXPECT_GT(drawn, 0.0);
}

// ---------------------------------------------------------------------------------------------
// Checks

class RandomValueCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    void TearDown() override
    {
        // Users go before what they use.
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            delete *it;
    }

    template <class T>
    T* Own(T* object)
    {
        owned.push_back(object);
        return object;
    }

    // A scalar defined by a value in a unit ("" for a plain number); unnamed when name is null.
    dmsPassport* Scalar(const char* name, double value, const char* unit = "")
    {
        auto* number = new dmsValue(value);
        if (*unit) {
            const ParsedUnit parsed = parseUnitExpression(unit);
            EXPECT_TRUE(parsed.ok);
            number->SetUnit(parsed.unit);
        }
        auto* scalar = new dmsScalar();
        scalar->SetParam(0, number);
        if (name)
            scalar->SetName(name);
        owned.insert(owned.begin(), number);
        owned.push_back(scalar);
        return scalar;
    }

    // Checks the value with its parameters; the code of the message it logged, 0 when accepted.
    int Check(dmsRandomValue* value, std::vector<dmsPassport*> parameters)
    {
        Own(value);
        for (std::size_t i = 0; i < parameters.size(); ++i)
            value->SetParam(static_cast<int>(i), parameters[i]);
        const auto before = messageCount();
        const bool accepted = value->Update();
        EXPECT_EQ(messageCount(), accepted ? before : before + 1);
        if (accepted)
            return 0;
        lastText = toUtf8(lastMessageText(true));
        return 1;
    }

    std::vector<dmsPassport*> owned;
    std::string lastText;
};

TEST_F(RandomValueCheck, DistributionRules)
{
    const char* twoHundredThirty = "E: При определении случайной величины варьируемый скаляр нельзя использовать в "
                                   "качестве параметра, определяющего характеристики распределения";
    dmsPassport* source = Scalar("x", 1.0, "m");

    auto* uniform = new dmsUniformValue();
    EXPECT_EQ(Check(uniform, {source, Scalar("a", 1.0, "m"), Scalar("b", 1.1, "m")}), 0);
    EXPECT_DOUBLE_EQ(uniform->P1(), 1.0);
    EXPECT_DOUBLE_EQ(uniform->P2(), 1.1);
    EXPECT_EQ(Check(new dmsUniformValue(), {source, Scalar("a", 1.0, "m"), Scalar("b", 1 + 5e-9, "m")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с равномерным законом распределения значение для "
                        "верхней границы интервала должно быть больше нижнего");
    EXPECT_EQ(Check(new dmsUniformValue(), {source, Scalar("a", 1.0, "m"), Scalar("b", 2.0, "s")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с равномерным законом распределения неправильно "
                        "задана размерность одной из границ интервала распределения");

    // The source as a parameter is refused before any dimension check.
    EXPECT_EQ(Check(new dmsNormalValue(), {source, Scalar("m", 0.0, "s"), source}), 1);
    EXPECT_EQ(lastText, twoHundredThirty);
    EXPECT_EQ(Check(new dmsNormalValue(), {source, Scalar("m", 0.0, "m"), Scalar("d", 0.0, "m")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с нормальным законом распределения стандартное "
                        "отклонение должно быть положительным");
    auto* normal = new dmsNormalValue();
    EXPECT_EQ(Check(normal, {source, Scalar("m", 2.0, "m"), Scalar("d", 0.5, "m")}), 0);
    EXPECT_DOUBLE_EQ(normal->P2(), 0.5);

    EXPECT_EQ(Check(new dmsLogNormalValue(), {source, Scalar("m", 0.0), Scalar("d", 1.0, "m")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины неправильно задана размерность одного из входных "
                        "параметров");
}

TEST_F(RandomValueCheck, ChiSquaredDegreesOfFreedom)
{
    dmsPassport* source = Scalar("x", 1.0);
    const struct {
        double k;
        bool accepted;
        double stored;
    } cases[] = {{2 + 5e-9, true, 2}, {3 - 5e-9, false, 0}, {2.5, false, 0}, {0.5, false, 0}, {7, true, 7}};
    for (const auto& c : cases) {
        auto* value = new dmsChiSquaredValue();
        EXPECT_EQ(Check(value, {source, Scalar("k", c.k)}) == 0, c.accepted) << c.k;
        if (c.accepted) {
            EXPECT_EQ(value->P1(), c.stored);
        }
    }
    EXPECT_EQ(Check(new dmsChiSquaredValue(), {source, Scalar("k", 0.5)}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с законом распределения хи-квадрат число степеней "
                        "свободы должно быть больше либо равно 1");
    EXPECT_EQ(Check(new dmsChiSquaredValue(), {source, Scalar("k", 2.0, "m")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с законом распределения хи-квадрат скаляр, "
                        "определяющий число степеней свободы, должен быть безразмерным");
}

TEST_F(RandomValueCheck, CauchyAndExponential)
{
    dmsPassport* source = Scalar("x", 1.0, "N");
    EXPECT_EQ(Check(new dmsCauchyValue(), {source, Scalar("l", 0.0, "N"), Scalar("s", 1.0)}), 0);
    EXPECT_EQ(Check(new dmsCauchyValue(), {source, Scalar("l", 0.0, "N"), Scalar("s", 1.0, "N")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с законом распределения Коши скаляр, определяющий "
                        "масштабирующий коэффициент, должен быть безразмерным");
    EXPECT_EQ(Check(new dmsCauchyValue(), {source, Scalar("l", 0.0, "N"), Scalar("s", 0.0)}), 1);
    auto* exponential = new dmsExponentialValue();
    EXPECT_EQ(Check(exponential, {source, Scalar("r", 3.0)}), 0);
    EXPECT_EQ(exponential->P1(), 3.0);
    EXPECT_EQ(Check(new dmsExponentialValue(), {source, Scalar("r", -1.0)}), 1);
    EXPECT_EQ(lastText, "E: При определении случайной величины с экспоненциальным законом распределения скаляр, "
                        "определяющий коэффициент интенсивности, должен быть положительным");
}

// A parameter that is no finite number (a scalar defined by an expression that overflowed) is refused with the
// message of its distribution's value rule, or for a mean or a location with the message of a wrongly given
// parameter: accepted, it would be drawn as infinities and NaN into every run.
TEST_F(RandomValueCheck, ParametersThatAreNoFiniteNumbersAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        int method;
        double p1, p2;
        const char* message;
    } cases[] = {
        {"uniform, infinite upper bound", kUniformDistribution, 0, inf, "должно быть больше нижнего"},
        {"uniform, infinite lower bound", kUniformDistribution, -inf, 1, "должно быть больше нижнего"},
        {"uniform, NaN lower bound", kUniformDistribution, nan, 1, "должно быть больше нижнего"},
        {"normal, NaN mean", kNormalDistribution, nan, 1, "неправильно задана размерность одного из входных"},
        {"normal, infinite mean", kNormalDistribution, -inf, 1, "неправильно задана размерность одного из входных"},
        {"normal, infinite deviation", kNormalDistribution, 0, inf, "стандартное отклонение должно быть положительным"},
        {"normal, NaN deviation", kNormalDistribution, 0, nan, "стандартное отклонение должно быть положительным"},
        {"lognormal, NaN mean", kLogNormalDistribution, nan, 1, "неправильно задана размерность одного из входных"},
        {"Cauchy, NaN location", kCauchyDistribution, nan, 1, "неправильно задана размерность одного из входных"},
        {"Cauchy, infinite scale", kCauchyDistribution, 0, inf, "коэффициент, должен быть положительным"},
        {"exponential, infinite rate", kExponentialDistribution, inf, 0, "интенсивности, должен быть положительным"},
        {"exponential, NaN rate", kExponentialDistribution, nan, 0, "интенсивности, должен быть положительным"},
        {"chi-squared, infinite k", kChiSquaredDistribution, inf, 0, "должно быть задано целым числом"},
        {"chi-squared, NaN k", kChiSquaredDistribution, nan, 0, "должно быть больше либо равно 1"},
    };
    for (const auto& c : cases) {
        const bool located = c.method != kChiSquaredDistribution && c.method != kExponentialDistribution;
        const bool scaleless = c.method == kChiSquaredDistribution || c.method == kExponentialDistribution ||
                               c.method == kCauchyDistribution;
        dmsPassport* source = Scalar("x", 1.0, located ? "m" : "");
        std::vector<dmsPassport*> parameters = {source, Scalar("p", c.p1, located ? "m" : "")};
        if (c.method != kChiSquaredDistribution && c.method != kExponentialDistribution)
            parameters.push_back(Scalar("q", c.p2, scaleless ? "" : "m"));
        EXPECT_EQ(Check(dmsRandomValue::Create(c.method), parameters), 1) << c.what;
        EXPECT_NE(lastText.find(c.message), std::string::npos) << c.what << ": " << lastText;
    }
}

TEST_F(RandomValueCheck, AnUnnamedSourceIsRefusedWhateverTheParameters)
{
    dmsPassport* unnamed = Scalar(nullptr, 1.0, "m");
    EXPECT_EQ(Check(new dmsUniformValue(), {unnamed, Scalar("a", 1.0, "m"), Scalar("b", 2.0, "m")}), 1);
    EXPECT_EQ(lastText, "E: При определении случайных величин можно использовать только именованные скаляры");
    EXPECT_EQ(Check(new dmsExponentialValue(), {}), 1);
}

TEST(RandomValueFactory, MethodCodesSelectTheDistribution)
{
    for (int code = 122; code <= 129; ++code) {
        std::unique_ptr<dmsRandomValue> value(dmsRandomValue::Create(code));
        EXPECT_EQ(value != nullptr, code >= 123 && code <= 128) << code;
        if (value) {
            EXPECT_EQ(value->TypeCode(), 155);
            EXPECT_EQ(value->MethodCode(), code);
        }
    }
}

}  // namespace

namespace {

// An object whose check answers as told.
class Checked : public dmsPassport {
public:
    explicit Checked(bool answer)
        : dmsPassport(typecode::SCALAR, methodcode::DEFINE, 0, std::nullopt, nullptr), answer_(answer)
    {
    }
    bool Verify() override { return answer_; }

private:
    bool answer_;
};

TEST(BoolLink, ChecksAsItsFirstObject)
{
    dmsBoolLink empty(2);
    EXPECT_TRUE(empty.IsVerified());
    EXPECT_EQ(empty.TypeCode(), 151);
    EXPECT_EQ(empty.MethodCode(), 5);
    EXPECT_TRUE(empty.Verify());
    Checked refusing(false), accepting(true);
    {
        dmsBoolLink link(2);
        link.SetParam(0, &refusing);
        link.SetParam(1, &accepting);
        EXPECT_FALSE(link.Verify());
        link.SetParam(0, &accepting);
        EXPECT_TRUE(link.Verify());
        link.SetParam(0, nullptr);
        link.SetParam(1, nullptr);
    }
}

}  // namespace
