/*
 * Checks numeric integration and the argument checks and failure reports of model functions.
 * Functions read from model text are integrated by Integrate1 and compared with a GSL reference
 * computed from matching C++ lambdas. A small subclass of dmsFunction then stands in for a model
 * function, so that its call counter shows how often, or whether, the base class reached Calc.
 * Tests that look for a message take messageCount() before the call and search only what was
 * logged after it.
 */
#include <gsl/gsl_integration.h>

#include <cmath>

#include "ExpressionFixture.h"

namespace {

// Integrals against GSL's adaptive Gauss-Kronrod quadrature.
class FunctionBase : public ExpressionTest {};

double Qags(double (*f)(double, void*), double a, double b)
{
    // The limit of 1000 subintervals passed to the integrator may not exceed the size allocated
    // here.
    gsl_integration_workspace* w = gsl_integration_workspace_alloc(1000);
    gsl_function F{f, nullptr};
    double result = 0.0, error = 0.0;
    // With an absolute tolerance of 0 the relative 1e-13 alone decides, far tighter than the 1e-10
    // asked of Integrate1, so the reference adds next to nothing to the difference compared.
    gsl_integration_qags(&F, a, b, 0.0, 1e-13, 1000, w, &result, &error);
    gsl_integration_workspace_free(w);
    return result;
}

TEST_F(FunctionBase, IntegralsMatchGsl)
{
    ASSERT_EQ(Read("function e(x[]) = exp(#x);\nfunction r(x[]) = 1 / (1 + #x * #x);"), 0) << error.code;
    // Each lambda must compute the same formula as the model function of that name; the unused
    // void* only fits GSL's signature.
    const struct {
        const char* name;
        double (*f)(double, void*);
        double a, b;
    } cases[] = {
        {"e", [](double x, void*) { return std::exp(x); }, 0.0, 1.0},
        {"r", [](double x, void*) { return 1.0 / (1.0 + x * x); }, -5.0, 5.0},
    };
    for (const auto& c : cases) {
        auto* f = AsFunction(Find(c.name));
        ASSERT_NE(f, nullptr);
        double out = 0.0;
        ASSERT_TRUE(f->Integrate1(c.a, c.b, 1e-10, &out));
        const double expected = Qags(c.f, c.a, c.b);
        EXPECT_NEAR(out, expected, 1e-9 * std::fabs(expected)) << c.name;
        // Reversed limits give the opposite sign; equal limits give zero without evaluating.
        ASSERT_TRUE(f->Integrate1(c.b, c.a, 1e-10, &out));
        EXPECT_NEAR(out, -expected, 1e-9 * std::fabs(expected)) << c.name;
        ASSERT_TRUE(f->Integrate1(c.a, c.a, 1e-10, &out));
        EXPECT_EQ(out, 0.0);
    }
}

// A function that counts its evaluations and fails at one point.
class Counting : public dmsFunction {
public:
    Counting() : dmsFunction(Unit{}, {Unit{}}) {}
    bool Calc(double* out, double x0, double, double, double, double) override
    {
        // Counted before the failure test, so a failing call counts too.
        ++calls;
        // A negative failAt never fails; otherwise the point is matched within 1e-9, so rounding
        // in the integrator's abscissa does not miss it.
        if (failAt >= 0 && std::fabs(x0 - failAt) < 1e-9)
            return false;
        *out = 1.0;
        return true;
    }
    int calls = 0;
    double failAt = -1;
};

TEST_F(FunctionBase, ConstantIntegralTakesThirtyThreeEvaluations)
{
    Counting f;
    double out = 0.0;
    ASSERT_TRUE(f.Integrate1(0.0, 2.0, 1e-10, &out));
    EXPECT_DOUBLE_EQ(out, 2.0);
    EXPECT_EQ(f.calls, 33);
    // 1.0 is the midpoint of [0, 2] and must be among the evaluated points: one failed evaluation
    // fails the whole integral.
    f.failAt = 1.0;
    EXPECT_FALSE(f.Integrate1(0.0, 2.0, 1e-10, &out));
}

TEST_F(FunctionBase, ArgumentCountsAreChecked)
{
    Counting f;
    double out = 0.0;
    const double args[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_FALSE(f.CalcWithArgs(&out, 6, args));
    EXPECT_FALSE(f.CalcD1WithArgs(&out, 6, args, 0));
    EXPECT_FALSE(f.EvaluateSelected(&out, 6, args, DerivativeSelector{}));
    EXPECT_FALSE(f.CalcWithArgVector(&out, {}));
    // The refusals above come before Calc is reached; the valid call below would raise the count.
    EXPECT_EQ(f.calls, 0);
    EXPECT_TRUE(f.CalcWithArgVector(&out, {0.5}));
    EXPECT_EQ(f.ArgumentUnit(1).exponents, Unit{}.exponents);
    EXPECT_EQ(f.CastTo(1047), &f);
    EXPECT_EQ(f.CastTo(1020), &f);
    EXPECT_EQ(f.CastTo(1), nullptr);
}

// The base has no mixed derivative: it says so and answers false.
TEST_F(FunctionBase, BaseMixedDerivativeIsReported)
{
    Counting f;
    f.SetName("base");
    double out = 0.0;
    const std::uint64_t mark = messageCount();
    // The message names the second index first, and its point lists one coordinate because the
    // function has one argument, though five are passed.
    EXPECT_FALSE(f.CalcD2Mixed(&out, 0, 1, 0.5, 0, 0, 0, 0));
    EXPECT_NE(MessagesSince(mark).find("по аргументам < 1 > и < 0 > не имеет значения в точке (0.5)"),
              std::string::npos)
        << MessagesSince(mark);
}

TEST_F(FunctionBase, FunctionExpressionsReportTheirPoint)
{
    ASSERT_EQ(Read("function q(a[], b[]) = #a / #b;"), 0);
    auto* q = dynamic_cast<dmsFuncExpression*>(Find("q"));
    ASSERT_NE(q, nullptr);
    double out = 0.0;
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(q->Calc(&out, 1.5, 0, 0, 0, 0));
    const std::string messages = MessagesSince(mark);
    EXPECT_NE(messages.find("W: Деление на ноль"), std::string::npos) << messages;
    EXPECT_NE(messages.find("E: Функция < q > не имеет значения в точке (1.5, 0)"), std::string::npos) << messages;
    // The failed division also leaves the expression's stored result marked invalid.
    EXPECT_FALSE(q->expression.result.valid);
}

TEST_F(FunctionBase, FunctionExpressionChecks)
{
    const std::uint64_t mark = messageCount();
    EXPECT_NE(Read("function six(a[], b[], c[], d[], e[], f[]) = #a;"), 0);
    EXPECT_NE(MessagesSince(mark).find("превышает ограничение (5)"), std::string::npos) << MessagesSince(mark);
    ASSERT_EQ(Read("function two(a[], b[]) = #a * 2; function both(a[], b[]) = #a * #b; function none = 3;"), 0);
    // b is declared but not used in two; none has no arguments, so it counts as using all of them.
    EXPECT_FALSE(dynamic_cast<dmsFuncExpression*>(Find("two"))->UsesAllArguments());
    EXPECT_TRUE(dynamic_cast<dmsFuncExpression*>(Find("both"))->UsesAllArguments());
    EXPECT_TRUE(dynamic_cast<dmsFuncExpression*>(Find("none"))->UsesAllArguments());
}

}  // namespace
