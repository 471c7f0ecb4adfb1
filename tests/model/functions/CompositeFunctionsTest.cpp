#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "FunctionTestSupport.h"
#include "model/functions/dmsCompositeFunctions.h"
#include "model/functions/dmsIntegralFunction.h"
#include "model/functions/dmsLocalSmoothF.h"
#include "model/values/ModelValues.h"
#include "tests/support/TempDir.h"

namespace {

using CompositeFunctions = FunctionTest;

TEST_F(CompositeFunctions, PeriodicMapsEveryArgumentIntoOnePeriod)
{
    dmsFunction* p = ReadFunction("function g(x[]) = #x;\nfunction p = periodic(g, 0, 1);", "p");
    ASSERT_TRUE(p && p->Verify());
    const double cases[][2] = {{2.25, 0.25}, {-0.25, 0.75}, {-1.0, 0.0}, {1.0, 0.0}, {0.5, 0.5}};
    for (const auto& c : cases)
        EXPECT_NEAR(Value(p, c[0]), c[1], 1e-12) << c[0];
    double d = 0;
    EXPECT_FALSE(p->CalcD1(&d, 0, 0.5, 0, 0, 0, 0));
}

// Arguments billions of periods away from the start (a fine pitch over a long way) land in the period as
// near ones do: x minus the whole periods between it and the start.
TEST_F(CompositeFunctions, PeriodicMapsArgumentsManyPeriodsAway)
{
    const struct {
        const char* text;
        double x, mapped, tolerance;
    } cases[] = {
        {"function g(x[]) = #x;\nfunction p = periodic(g, 0, 1);", 3e9 + 0.25, 0.25, 0},
        {"function g(x[]) = #x;\nfunction p = periodic(g, 0, 1);", -3e9 - 0.25, 0.75, 0},
        {"function g(x[]) = #x;\nfunction p = periodic(g, 0, 1);", 1e10 + 0.5, 0.5, 0},
        {"function g(x[]) = #x;\nfunction p = periodic(g, 0, 1);", -1e10, 0.0, 0},
        {"function g(x[]) = #x;\nfunction p = periodic(g, 1, -1);", 3e9 + 0.25, 0.25, 0},
        {"function g(x[]) = #x;\nfunction p = periodic(g, 0, 1e-3);", 3e6 + 2.5e-4, 2.5e-4, 1e-9},
    };
    for (const auto& c : cases) {
        SetUp();
        dmsFunction* p = ReadFunction(c.text, "p");
        ASSERT_TRUE(p && p->Verify()) << c.text;
        EXPECT_NEAR(Value(p, c.x), c.mapped, c.tolerance) << c.text << " at " << c.x;
    }
}

TEST_F(CompositeFunctions, InverseSolvesForTheArgument)
{
    dmsFunction* i = ReadFunction("function d(x[]) = 2 * #x;\nfunction i = inverse(d);", "i");
    ASSERT_TRUE(i && i->Verify());
    EXPECT_NEAR(Value(i, 3.0), 1.5, 1e-8);  // the search widens hi from 1 to 10
    EXPECT_NEAR(Value(i, -4.0), -2.0, 1e-8);

    dmsFunction* clamp = ReadFunction("function e(x[]) = #x;\nfunction c = inverse(e, rangeX0 = 0, rangeX1 = 1);", "c");
    ASSERT_TRUE(clamp && clamp->Verify());
    EXPECT_EQ(Value(clamp, 5.0), 1.0);
    EXPECT_EQ(Value(clamp, -5.0), 0.0);
    EXPECT_NEAR(Value(clamp, 0.3), 0.3, 1e-8);

    // x^2 + 1 never reaches 0: the search gives up and says so.
    dmsFunction* none = ReadFunction("function q(x[]) = #x * #x + 1;\nfunction n = inverse(q);", "n");
    ASSERT_TRUE(none && none->Verify());
    const auto mark = MessageLog::instance().messageCount();
    double out = 0;
    EXPECT_FALSE(none->Calc(&out, 0.0, 0, 0, 0, 0));
    EXPECT_TRUE(Logged(mark, 26, 19));
}

// A source read from a table that has no number from 0 to 0.1 and is x from 0.1 on: the inverse at 0.5
// is 0.5 or has no value, never an end of the interval taken as the nearest where an end has no number.
TEST_F(CompositeFunctions, InverseOfASourceWithoutANumberAtAnEnd)
{
    mekvora::test::TempDir dir;
    const auto table = dir.path() / "source.tbl";
    mekvora::test::writeFile(table, "2\nx[]\ty[]\n0 nan\n0.1 0.1\n2 2\n");
    const char* ranges[] = {"", ", rangeX0 = 0, rangeX1 = 2", ", rangeX0 = 0.05, rangeX1 = 2"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(ranges[k]);
        const std::string t = "t" + std::to_string(k), name = "i" + std::to_string(k);
        dmsFunction* i = ReadFunction("function " + t + " = tablePieceLine(\"" + table.string() + "\");\nfunction " +
                                          name + " = inverse(" + t + ranges[k] + ");",
                                      name);
        ASSERT_TRUE(i && i->Verify());
        const auto mark = MessageLog::instance().messageCount();
        double out = -7;
        if (i->Calc(&out, 0.5, 0, 0, 0, 0))
            EXPECT_NEAR(out, 0.5, 1e-8);
        else
            EXPECT_TRUE(Logged(mark, 26, 19));
    }
}

TEST_F(CompositeFunctions, RefusedSettingsAreReported)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"function g(x[], y[]) = #x + #y;\nfunction p = periodic(g, 0, 1);", 73},
        {"function g(x[]) = #x;\nfunction p = periodic(g, 0, 0);", 76},
        {"function g(x[m]) = #x;\nfunction p = periodic(g, 0 [m], 1 [s]);", 75},
        {"function g(x[]) = #x;\nfunction p = inverse(g, rangeX0 = 0);", 80},
        {"function g(x[]) = #x;\nfunction p = inverse(g, rangeX0 = 2, rangeX1 = 1);", 81},
        {"function g(x[], y[]) = #x;\nfunction p = inverse(g);", 77},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_TRUE(Logged(mark, 26, c.code)) << c.text;
    }
}

TEST_F(CompositeFunctions, SourcelessCompositesAreRefused)
{
    // Made by program code and checked before their source is set: no division by zero, no null call.
    dmsPeriodicFunction periodic;
    dmsInverseFunction inverse;
    dmsRefFunction reference;
    dmsLocalSmoothF smooth;
    dmsIntegralFunction integral;
    dmsFunction* all[] = {&periodic, &inverse, &reference, &smooth, &integral};
    for (dmsFunction* f : all) {
        EXPECT_FALSE(f->Verify()) << f->MethodCode();
        double out = 0;
        EXPECT_FALSE(f->Calc(&out, 0.5, 0, 0, 0, 0)) << f->MethodCode();
    }
}

TEST_F(CompositeFunctions, AbstractFunctionTakesItsUnitsFromTexts)
{
    dmsFunction* a = ReadFunction("function a = abstract(\"N\", list(\"m\", \"s\"));", "a");
    ASSERT_TRUE(a && a->Verify());
    ASSERT_EQ(a->ArgumentCount(), 2);
    Unit metre;
    ASSERT_TRUE(parseUnit(metre, "m"));
    EXPECT_EQ(a->ArgumentUnit(0).exponents, metre.exponents);
    double out = 0;
    EXPECT_FALSE(a->Calc(&out, 1, 2, 0, 0, 0));  // nothing attached yet
    SetUp();
    dmsFunction* g =
        ReadFunction("function a = abstract(\"N\", list(\"m\", \"s\"));\nfunction g(x[m], y[s]) = #x * #y;", "g");
    ASSERT_NE(g, nullptr);
    auto* abstract = dynamic_cast<dmsAbstractFunction*>(AsFunction(Find("a")));
    ASSERT_TRUE(abstract && abstract->Verify());
    abstract->SetImplementation(g);
    EXPECT_TRUE(abstract->Calc(&out, 3, 4, 0, 0, 0));
    EXPECT_EQ(out, 12.0);

    SetUp();
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_NE(Read("scalar s = 1;\nfunction a = abstract(\"N\", list(s));"), 0);
    EXPECT_TRUE(Logged(mark, 16, 13));
}

TEST_F(CompositeFunctions, LocalSmoothAveragesOverItsNeighbourhood)
{
    dmsFunction* s = ReadFunction("function sq(x[]) = #x * #x;\nfunction s = localSmooth(sq, list(0.1));", "s");
    ASSERT_TRUE(s && s->Verify());
    // The mean of (1 + t)^2 over nine equally spaced t from -h to h: 1 + h^2 * 5/12.
    EXPECT_NEAR(Value(s, 1.0), 1.0 + 0.01 * 5.0 / 12.0, 1e-14);
    double d1 = 0, d2 = 0, d3 = 1;
    ASSERT_TRUE(s->CalcD1(&d1, 0, 1.0, 0, 0, 0, 0));
    ASSERT_TRUE(s->CalcD2(&d2, 0, 1.0, 0, 0, 0, 0));
    ASSERT_TRUE(s->CalcD3(&d3, 0, 0, 0, 1.0, 0, 0, 0, 0));
    EXPECT_NEAR(d1, 2.0, 1e-12);
    EXPECT_NEAR(d2, 2.0, 1e-9);
    EXPECT_NEAR(d3, 0.0, 1e-5);
    EXPECT_EQ(s->Smoothness(), 3);

    dmsFunction* c =
        ReadFunction("function cube(x[]) = #x * #x * #x;\nfunction c = localSmooth(cube, list(0.2));", "c");
    ASSERT_TRUE(c && c->Verify());
    ASSERT_TRUE(c->CalcD3(&d3, 0, 0, 0, 0.7, 0, 0, 0, 0));
    EXPECT_NEAR(d3, 6.0, 1e-6);

    // A linear function of two arguments keeps its value and its mixed derivative 0.
    dmsFunction* l =
        ReadFunction("function lin(x[], y[]) = 3 * #x - #y;\nfunction l = localSmooth(lin, list(0.3, 0.2));", "l");
    ASSERT_TRUE(l && l->Verify());
    double v = 0, m = 1;
    ASSERT_TRUE(l->Calc(&v, 1.0, 2.0, 0, 0, 0));
    EXPECT_NEAR(v, 1.0, 1e-12);
    ASSERT_TRUE(l->CalcD2Mixed(&m, 0, 1, 1.0, 2.0, 0, 0, 0));
    EXPECT_NEAR(m, 0.0, 1e-9);
}

TEST_F(CompositeFunctions, LocalSmoothRefusesBadNeighbourhoods)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"function sq(x[]) = #x;\nfunction s = localSmooth(sq, list(0));", 54},
        {"function sq(x[]) = #x;\nfunction s = localSmooth(sq, list(-0.1));", 54},
        {"function sq(x[]) = #x;\nfunction s = localSmooth(sq, list(0.1, 0.1));", 48},
        {"function sq(x[m]) = #x;\nfunction s = localSmooth(sq, list(0.1));", 49},
        {"function sq() = 1;\nfunction s = localSmooth(sq, list());", 48},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_TRUE(Logged(mark, 26, c.code)) << c.text;
    }
    // Only the dimension counts: millimetres for an argument in metres are accepted.
    SetUp();
    dmsFunction* s = ReadFunction("function sq(x[m]) = #x;\nfunction s = localSmooth(sq, list(1 [mm]));", "s");
    EXPECT_TRUE(s && s->Verify());
}

// A difference whose smoothed neighbour has no value (a root below zero) is reported in words, with the order
// and the function: the plain and the mixed difference each had a blank line in the log.
TEST_F(CompositeFunctions, FailedDifferencesAreReportedInWords)
{
    dmsFunction* s = ReadFunction("function r(x[], y[]) = sqrt(#x) + #y;\n"
                                  "function s = localSmooth(r, list(0.1, 0.1));",
                                  "s");
    ASSERT_TRUE(s && s->Verify());
    // At x = 0.15 the neighbour at x - h = 0.05 averages the root over [-0.05, 0.15].
    const struct {
        int code;
        bool mixed;
    } cases[] = {{116, false}, {117, true}};
    for (const auto& c : cases) {
        const auto mark = MessageLog::instance().messageCount();
        double d = 0;
        EXPECT_FALSE(c.mixed ? s->CalcD2Mixed(&d, 0, 1, 0.15, 1.0, 0, 0, 0) : s->CalcD1(&d, 0, 0.15, 1.0, 0, 0, 0));
        const LogMessage* found = LoggedEntry(mark, 26, c.code);
        ASSERT_NE(found, nullptr) << c.code;
        EXPECT_EQ(found->text.substr(0, 3), "E: ") << c.code;
        EXPECT_NE(found->text.find("< s >"), std::string::npos) << found->text;
        EXPECT_NE(found->text.find(c.mixed ? " 2 " : " 1 "), std::string::npos) << found->text;
        EXPECT_EQ(found->text.find('@'), std::string::npos) << found->text;
    }
}

TEST_F(CompositeFunctions, NeighbourhoodListTakesScalarsOnly)
{
    // A named scalar and a number stand for scalars; a string is refused with (16,13), which names the
    // function and the required type.
    dmsFunction* s = ReadFunction("scalar h = 0.1;\nfunction sq(x[], y[]) = #x * #y;\n"
                                  "function s = localSmooth(sq, list(h, 0.2));",
                                  "s");
    EXPECT_TRUE(s && s->Verify());
    SetUp();
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_NE(Read("string t = \"a\";\nfunction sq(x[]) = #x;\nfunction s = localSmooth(sq, list(t));"), 0);
    const LogMessage* found = LoggedEntry(mark, 16, 13);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->args,
              (std::vector<std::string>{"s", dmsDictionary::Instance()->GetTypeKeyword(typecode::SCALAR)}));
}

TEST_F(CompositeFunctions, IntegralsFollowTheirClosedForms)
{
    dmsFunction* s = ReadFunction("function one(x[]) = 1;\nfunction S = _Sx(one, 2);", "S");
    ASSERT_TRUE(s && s->Verify());
    EXPECT_NEAR(Value(s, 5.0), 3.0, 1e-10);
    EXPECT_NEAR(Value(s, 2.0), 0.0, 1e-15);
    EXPECT_EQ(s->Smoothness(), 0);

    dmsFunction* n = ReadFunction("function p(x[], y[]) = #x * #y;\nfunction N = _Sxi(p, 2, 0);", "N");
    ASSERT_TRUE(n && n->Verify());
    const double x1 = 1.5, x2 = 2.0;
    double out = 0;
    ASSERT_TRUE(n->Calc(&out, x1, x2, 0, 0, 0));
    EXPECT_NEAR(out, x1 * x2 * x2 / 2, 1e-10);
    ASSERT_TRUE(n->CalcD1(&out, 1, x1, x2, 0, 0, 0));
    EXPECT_NEAR(out, x1 * x2, 1e-12);
    ASSERT_TRUE(n->CalcD1(&out, 0, x1, x2, 0, 0, 0));
    EXPECT_NEAR(out, x2 * x2 / 2, 1e-10);
    ASSERT_TRUE(n->CalcD2Mixed(&out, 0, 1, x1, x2, 0, 0, 0));
    EXPECT_NEAR(out, x2, 1e-12);
    ASSERT_TRUE(n->CalcD2(&out, 1, x1, x2, 0, 0, 0));
    EXPECT_NEAR(out, x1, 1e-12);
    // 2.9 selects the second argument.
    SetUp();
    dmsFunction* m = ReadFunction("function p(x[], y[]) = #x * #y;\nfunction M = _Sxi(p, 2.9, 0, relErr_S = 0);", "M");
    ASSERT_TRUE(m && m->Verify());
    EXPECT_EQ(dynamic_cast<dmsIntegralFunctionN*>(m)->IntegrationArgument(), 1u);
}

// F(x, y) = integral of x^2 t^3 dt from 0 to y = x^2 y^4 / 4, every derivative by its closed form.
TEST_F(CompositeFunctions, IntegralDerivativesUnderTheSign)
{
    dmsFunction* n = ReadFunction("function p(x[], y[]) = #x * #x * #y * #y * #y;\nfunction N = _Sxi(p, 2, 0);", "N");
    ASSERT_TRUE(n && n->Verify());
    const double x = 1.3, y = 0.7;
    const struct {
        const char* what;
        std::function<bool(double*)> call;
        double expected;
    } cases[] = {
        {"value", [&](double* o) { return n->Calc(o, x, y, 0, 0, 0); }, x * x * std::pow(y, 4) / 4},
        {"d/dx", [&](double* o) { return n->CalcD1(o, 0, x, y, 0, 0, 0); }, x * std::pow(y, 4) / 2},
        {"d2/dx2", [&](double* o) { return n->CalcD2(o, 0, x, y, 0, 0, 0); }, std::pow(y, 4) / 2},
        {"d2/dxdy", [&](double* o) { return n->CalcD2Mixed(o, 0, 1, x, y, 0, 0, 0); }, 2 * x * std::pow(y, 3)},
        {"d3/dx2dy", [&](double* o) { return n->CalcD3(o, 0, 0, 1, x, y, 0, 0, 0); }, 2 * std::pow(y, 3)},
        {"d3/dx3", [&](double* o) { return n->CalcD3(o, 0, 0, 0, x, y, 0, 0, 0); }, 0.0},
    };
    for (const auto& c : cases) {
        double out = NAN;
        ASSERT_TRUE(c.call(&out)) << c.what;
        EXPECT_NEAR(out, c.expected, 1e-9) << c.what;
    }
}

// Integrands that fool a quadrature on halved grids: sin(x)^2 over [0, 100], whose period lies near the first
// panel steps (the scheme alone gives 8.88), an end singularity, sqrt(x) at 0 (the scheme alone is off by 6e-5),
// and the same along the second argument of "_Sxi". Each integral is held to its relative tolerance 1e-6.
TEST_F(CompositeFunctions, IntegralsHoldTheirToleranceWhereThePanelsAlias)
{
    const struct {
        const char* text;
        double at;
        double expected;
    } cases[] = {
        {"function f(x[]) = sin(#x) * sin(#x);\nfunction S = _Sx(f, 0);", 100.0, 50.0 - std::sin(200.0) / 4},
        {"function f(x[]) = sqrt(#x);\nfunction S = _Sx(f, 0);", 1.0, 2.0 / 3.0},
        {"function f(x[]) = sqrt(#x);\nfunction S = _Sx(f, 0);", 0.0, 0.0},
        {"function f(x[]) = 1 / (1 + #x * #x);\nfunction S = _Sx(f, 0);", 1000.0, std::atan(1000.0)},
    };
    for (const auto& c : cases) {
        SetUp();
        dmsFunction* s = ReadFunction(c.text, "S");
        ASSERT_TRUE(s && s->Verify()) << c.text;
        EXPECT_NEAR(Value(s, c.at), c.expected, 1e-6 * std::max(1.0, std::fabs(c.expected))) << c.text;
    }
    SetUp();
    dmsFunction* n = ReadFunction("function p(x[], y[]) = #x * sin(#y) * sin(#y);\nfunction N = _Sxi(p, 2, 0);", "N");
    ASSERT_TRUE(n && n->Verify());
    double out = NAN;
    ASSERT_TRUE(n->Calc(&out, 2.0, 100.0, 0, 0, 0));
    EXPECT_NEAR(out, 2.0 * (50.0 - std::sin(200.0) / 4), 1e-4);
    // The derivative by the first argument integrates sin(y)^2 itself.
    ASSERT_TRUE(n->CalcD1(&out, 0, 2.0, 100.0, 0, 0, 0));
    EXPECT_NEAR(out, 50.0 - std::sin(200.0) / 4, 5e-5);
}

// A rough integrand (noise) that no quadrature settles: the checks of "_Sx" cost a bounded multiple of one
// quadrature of the whole range, not a quadrature per split part down to any depth.
class Noise : public dmsFunction {
public:
    Noise() : dmsFunction(Unit{}, {Unit{}}) {}
    bool Calc(double* out, double x, double, double, double, double) override
    {
        ++calls;
        *out = std::sin(x * 7919.0) * std::cos(x * 104729.0) + std::sin(x * x * 31.0);
        return true;
    }
    int calls = 0;
};

TEST_F(CompositeFunctions, IntegralChecksOfARoughIntegrandCostABoundedMultiple)
{
    auto* noise = new Noise();
    auto* lower = new dmsValue(0.0);
    auto* integral = new dmsIntegralFunction();
    ASSERT_TRUE(integral->SetParam(0, noise));
    ASSERT_TRUE(integral->SetParam(1, lower));
    ASSERT_TRUE(integral->Verify());
    double out = 0.0;
    ASSERT_TRUE(noise->Integrate1(0.0, 50.0, 1e-6, &out));
    const int one = noise->calls;
    noise->calls = 0;
    ASSERT_TRUE(integral->Calc(&out, 50.0, 0, 0, 0, 0));
    EXPECT_GT(noise->calls, one);
    EXPECT_LE(noise->calls, 25 * one);
    delete integral;
    delete lower;
    delete noise;
}

TEST_F(CompositeFunctions, IntegralsRefuseBadSettings)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"function p(x[], y[]) = #x;\nfunction S = _Sx(p, 0);", 38},
        {"function p(x[m]) = #x;\nfunction S = _Sx(p, 0 [s]);", 39},
        {"function p(x[]) = #x;\nfunction S = _Sx(p, 0, relErr_S = -1e-9);", 42},
        {"function p(x[]) = #x;\nfunction S = _Sx(p, 0, relErr_S = 1e-6 [m]);", 43},
        {"function p(x[], y[]) = #x;\nfunction S = _Sxi(p, 0, 0);", 57},
        {"function p(x[], y[]) = #x;\nfunction S = _Sxi(p, -1, 0);", 57},
        {"function p(x[], y[]) = #x;\nfunction S = _Sxi(p, 0.5, 0);", 57},
        {"function p(x[], y[]) = #x;\nfunction S = _Sxi(p, 3, 0);", 57},
        {"function p(x[], y[]) = #x;\nfunction S = _Sxi(p, 1 [m], 0);", 55},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_TRUE(Logged(mark, 26, c.code)) << c.text;
    }
}

}  // namespace
