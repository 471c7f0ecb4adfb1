#include <gtest/gtest.h>

#include <numbers>

#include "FunctionTestSupport.h"

namespace {

using AnalyticFunctions = FunctionTest;
constexpr double kPi = std::numbers::pi;

// Values against the closed forms, and every derivative against central differences of the order below.
TEST_F(AnalyticFunctions, ValuesAndDerivativesFollowTheirFormulas)
{
    const struct {
        const char* text;
        std::function<double(double)> expected;
        std::vector<double> at;
    } cases[] = {
        {"function f = sinusoid(2, 4 [s], 1 [s]);",
         [](double x) { return 2 * std::sin(kPi / 2 * (x - 1)); },
         {0.3, 1.0, 2.7}},
        {"function f = jump(1, 2, 3, 7);",
         [](double x) { return x <= 1  ? 3.0
                               : x > 3 ? 7.0
                                       : ((3.0 - 7.0) * std::cos(kPi * (x - 1) / 2) + 10) / 2; },
         {0.5, 1.4, 2.0, 2.9, 3.5}},
        {"function f = swing(0, 4, 1, 2, k = 0.5);",
         [](double x) {
             if (x <= 0 || x > 4)
                 return 1.0;
             if (x <= 1)
                 return 1 + 1.0 * (1 + std::sin(kPi * (x - 0.5)));
             if (x <= 3)
                 return 1 + 1.0 * (1.5 * std::cos(kPi * (x - 1) / 2) + 0.5);
             return 1 + 0.5 * (std::sin(kPi * (x - 3.5)) - 1);
         },
         {0.3, 0.9, 1.7, 2.5, 3.2, 3.8}},
        {"function f = hyp1(2, 5);", [](double x) { return x < 0 ? 0.0 : 2 * x * 5 / (5 - x); }, {-1.0, 1.0, 3.0, 4.5}},
        {"function f = hyp1(2, 5, hypX0 = 1, hypNegative = odd:);",
         [](double x) {
             auto h = [](double t) { return t < 1 ? 0.0 : 2 * (t - 1) * 4 / (5 - t); };
             return x < 0 ? -h(-x) : h(x);
         },
         {-4.0, -2.0, 2.0, 3.5}},
        {"function f = hyp2(3, 2, 6);",
         [](double x) { return x < 0 ? 0.0 : (3.0 * 4 / (2 * 6)) * x * 6 / (6 - x); },
         {1.0, 2.0, 5.0}},
    };
    for (const auto& c : cases) {
        SetUp();
        dmsFunction* f = ReadFunction(c.text, "f");
        ASSERT_NE(f, nullptr) << c.text;
        ASSERT_TRUE(f->Verify()) << c.text;
        for (double x : c.at) {
            EXPECT_NEAR(Value(f, x), c.expected(x), 1e-12) << c.text << " at " << x;
            const double h = 1e-5;
            double d1 = 0, d2 = 0, d3 = 0;
            ASSERT_TRUE(f->CalcD1(&d1, 0, x, 0, 0, 0, 0));
            ASSERT_TRUE(f->CalcD2(&d2, 0, x, 0, 0, 0, 0));
            ASSERT_TRUE(f->CalcD3(&d3, 0, 0, 0, x, 0, 0, 0, 0));
            EXPECT_NEAR(d1, CentralDifference([&](double t) { return Value(f, t); }, x, h), 1e-5 * (1 + std::fabs(d1)))
                << c.text << " D1 at " << x;
            auto D1 = [&](double t) {
                double v = 0;
                f->CalcD1(&v, 0, t, 0, 0, 0, 0);
                return v;
            };
            auto D2 = [&](double t) {
                double v = 0;
                f->CalcD2(&v, 0, t, 0, 0, 0, 0);
                return v;
            };
            EXPECT_NEAR(d2, CentralDifference(D1, x, h), 1e-5 * (1 + std::fabs(d2))) << c.text << " D2 at " << x;
            EXPECT_NEAR(d3, CentralDifference(D2, x, h), 1e-4 * (1 + std::fabs(d3))) << c.text << " D3 at " << x;
        }
    }
}

TEST_F(AnalyticFunctions, EndsAndPeaksAreExact)
{
    dmsFunction* jump = ReadFunction("function j = jump(1, 2, 3, 7);", "j");
    ASSERT_TRUE(jump && jump->Verify());
    EXPECT_EQ(Value(jump, 1.0), 3.0);
    EXPECT_EQ(Value(jump, 3.0), 7.0);
    EXPECT_EQ(jump->Smoothness(), 1);
    double d = 1;
    jump->CalcD1(&d, 0, 3.0, 0, 0, 0, 0);
    EXPECT_NEAR(d, 0.0, 1e-15);

    // Swing with the ratio omitted is symmetric: y0 + A at L/4, y0 - A at 3L/4.
    dmsFunction* swing = ReadFunction("function s = swing(0, 4, 1, 2);", "s");
    ASSERT_TRUE(swing && swing->Verify());
    EXPECT_NEAR(Value(swing, 1.0), 3.0, 1e-12);
    EXPECT_NEAR(Value(swing, 3.0), -1.0, 1e-12);

    dmsFunction* sine = ReadFunction("function w = sinusoid(1, 2 [s], 0 [s]);", "w");
    ASSERT_TRUE(sine && sine->Verify());
    EXPECT_NEAR(Value(sine, 0.5), 1.0, 1e-15);
    EXPECT_EQ(sine->Smoothness(), 3);

    // hyp2 without a start goes through its given point.
    dmsFunction* hyp = ReadFunction("function h = hyp2(3, 2, 6);", "h");
    ASSERT_TRUE(hyp && hyp->Verify());
    EXPECT_NEAR(Value(hyp, 2.0), 3.0, 1e-12);
}

TEST_F(AnalyticFunctions, RefusedParametersAreReported)
{
    const struct {
        const char* text;
        int group, code;
    } cases[] = {
        {"function f = sinusoid(1, 0 [s], 0 [s]);", 26, 1},
        {"function f = sinusoid(1, 2 [s], 0 [m]);", 26, 0},
        {"function f = jump(0 [m], 1 [s], 0, 1);", 26, 2},
        {"function f = jump(0, 0, 0, 1);", 26, 3},
        {"function f = swing(0, 1, 0, 1, k = 2 [m]);", 26, 4},
        {"function f = hyp1(0, 5);", 26, 94},
        {"function f = hyp1(1, 0);", 26, 94},
        {"function f = hyp1(1, 5, hypX0 = 5);", 26, 95},
        {"function f = hyp2(1, 7, 6);", 26, 95},
        {"function f = hyp2(1, 2 [s], 6 [m]);", 26, 93},
    };
    // The reader checks each object it makes: a refused function stops the reading.
    for (const auto& c : cases) {
        SetUp();
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_TRUE(Logged(mark, c.group, c.code)) << c.text;
    }
}

TEST_F(AnalyticFunctions, HyperbolaHasNoValueAtItsAsymptote)
{
    dmsFunction* f = ReadFunction("function h = hyp1(1, 2);", "h");
    ASSERT_TRUE(f && f->Verify());
    const auto mark = MessageLog::instance().messageCount();
    double out = 0;
    EXPECT_FALSE(f->Calc(&out, 2.0 - 1e-9, 0, 0, 0, 0));
    ASSERT_TRUE(Logged(mark, 26, 19));
    EXPECT_EQ(MessageLog::instance().entries().back().args.at(1), "1.999999999");
    // "flagFlat" or no flag: nothing below the start.
    EXPECT_EQ(Value(f, -1.0), 0.0);
}

}  // namespace
