#include <gtest/gtest.h>

#include <cmath>

#include "solver/nlsolver/BrentRootFinder.h"

namespace {

struct Counted {
    int calls = 0;
    double (*f)(double) = nullptr;
    double failAt = NAN;
};

bool Call(void* context, double x, double* out)
{
    auto* c = static_cast<Counted*>(context);
    ++c->calls;
    if (!std::isnan(c->failAt))
        return false;
    *out = c->f(x);
    return true;
}

TEST(BrentRootFinder, FindsTheRootOfABracket)
{
    Counted c{0, [](double x) { return std::cos(x) - x; }};
    BrentRootFinder finder(-1e-12, 1e-14);
    EXPECT_EQ(finder.xTolerance, 1e-12);
    EXPECT_EQ(finder.epsilon, std::ldexp(1.0, -53));
    finder.function = &Call;
    finder.context = &c;
    double root = 1;
    ASSERT_TRUE(finder.Solve(0.0, 1.0, 1.0, std::cos(1.0) - 1.0, &root));
    EXPECT_NEAR(root, 0.7390851332151607, 1e-11);  // the Dottie number
}

TEST(BrentRootFinder, EndsWithinToleranceAndDeadZone)
{
    Counted c{0, [](double x) { return x; }};
    BrentRootFinder finder(1e-9, 1e-6);
    finder.function = &Call;
    finder.context = &c;
    double root = 1;
    ASSERT_TRUE(finder.Solve(5e-7, 5e-7, 1.0, 1.0, &root));
    EXPECT_EQ(root, 5e-7);
    EXPECT_EQ(c.calls, 0);
    // Both ends inside the dead zone of 1e-8 but above the tolerance: no bracket.
    BrentRootFinder strict(1e-12, 1e-12);
    strict.function = &Call;
    strict.context = &c;
    EXPECT_FALSE(strict.Solve(-5e-9, -5e-9, 5e-9, 5e-9, &root));
    EXPECT_EQ(root, 0.0);
    // A function without a value fails the search.
    c.failAt = 0.0;
    EXPECT_FALSE(strict.Solve(-1.0, -1.0, 2.0, 2.0, &root));
}

// f(x) = x - 1 with no number (NaN) on a band of x: the search either finds the root 1 or fails; it never
// answers with a point where f has no number, nor with a point where f is far from zero.
struct NanBand {
    double from, to;
};

bool LinearWithNanBand(void* context, double x, double* out)
{
    const auto* band = static_cast<const NanBand*>(context);
    *out = x > band->from && x < band->to ? NAN : x - 1.0;
    return true;
}

TEST(BrentRootFinder, ValueWithoutNumberIsNotARoot)
{
    struct Case {
        double a, b;  // the bracket
        NanBand band;
    };
    const Case cases[] = {
        {0.0, 4.0, {0.45, 0.55}},  // no number near 0.5, away from the root
        {0.0, 4.0, {0.9, 1.1}},    // no number round the root
        {0.0, 2.0, {0.95, 1.5}},   // the first bisection lands in the band
        {-3.0, 1.5, {-2.0, 1.2}},  // nearly the whole bracket
    };
    for (const Case& k : cases) {
        NanBand band = k.band;
        BrentRootFinder finder(1e-12, 1e-12);
        finder.function = &LinearWithNanBand;
        finder.context = &band;
        double fa = 0, fb = 0;
        LinearWithNanBand(&band, k.a, &fa);
        LinearWithNanBand(&band, k.b, &fb);
        double root = -7.0;
        if (finder.Solve(k.a, fa, k.b, fb, &root)) {
            EXPECT_NEAR(root, 1.0, 1e-9) << "bracket " << k.a << " " << k.b << ", band " << k.band.from;
        }
    }
    // An end value without a number brackets nothing.
    NanBand atEnd{2.5, 3.5};
    BrentRootFinder finder(1e-12, 1e-12);
    finder.function = &LinearWithNanBand;
    finder.context = &atEnd;
    double root = -7.0;
    EXPECT_FALSE(finder.Solve(-2.0, -3.0, 3.0, NAN, &root));
    EXPECT_EQ(root, 0.0);
    atEnd = {-2.5, -1.5};
    EXPECT_FALSE(finder.Solve(-2.0, NAN, 3.0, 2.0, &root));
}

TEST(UniformAxis, FillsFromStepOrCount)
{
    std::vector<double> axis;
    int count = 0;
    double step = 0;
    buildUniformAxis(axis, count, step, 0.0, 1.0, true, 0.3);
    ASSERT_EQ(count, 5);
    const double expected[] = {0.0, 0.3, 0.6, 0.9, 1.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(axis[i], expected[i], 1e-15);
    buildUniformAxis(axis, count, step, 2.0, 3.0, false, 2);
    EXPECT_EQ(axis, (std::vector<double>{2.0, 3.0}));
    buildUniformAxis(axis, count, step, 3.0, 2.0, false, 4);  // start above end: unchanged
    EXPECT_EQ(count, 2);
    buildUniformAxis(axis, count, step, 1.0, 1.0, false, 4);
    EXPECT_TRUE(axis.empty());
    EXPECT_EQ(count, 0);
}

}  // namespace
