/*
 * Checks the numerical built-ins at two levels: first the plain functions of builtin_math, called
 * directly with a tolerance, then the table callbacks that deduce units and compute values for a
 * call in an expression tree. For the second level the fixture registers a tiny evaluator through
 * SetTreeEvaluatorSteps, so a callback that needs an argument comes back to TestDeduce or
 * TestEvaluate, which answer for leaves and send nested calls to the table again. A failure shows
 * as a MekvoraException plus one logged message, and UnitError and EvalError turn that pair into a
 * string to compare. The steps and the argument units are global, so they are set before each
 * fixture test and the steps are taken away after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "base/CalcSettings.h"
#include "base/MekvoraException.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/expressions/BuiltinFunctions.h"
#include "model/values/BuiltinMath.h"
#include "model/values/ModelValues.h"
#include "model/values/TreeResults.h"

namespace {

using namespace builtin_math;

// The cases step around this bound: half of it must be absorbed (the root of -tol/2 is 0), while
// twice it must not be (-8 to the power 3 + 2 tol has no value).
constexpr double kTol = 1e-10;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(BuiltinMath, ValuesFromTheirClosedForms)
{
    // Mod follows the sign of the divisor and Rem that of the dividend: for -7 and 3, Mod rounds
    // the quotient down to -3 and gives -7 + 9 = 2, while Rem cuts it to -2 and gives -7 + 6 = -1.
    // NormAngle keeps angles in a range that holds -pi but not pi, so pi itself comes back as -pi.
    // The 0.6875 of SmoothSign agrees with (3t - t^3) / 2 at t = 0.5, which is 0.75 - 0.0625.
    const struct {
        const char* what;
        // Computed while the table is built, before the loop runs. Rows with value_or(NAN) turn a
        // missing result into a NaN, which EXPECT_NEAR never accepts, so such a row fails under
        // its own label. The infinite remainder is mapped to 0 or 1 for the same reason: its NaN
        // could not be compared.
        double value;
        double expected;
    } cases[] = {
        {"mod(-7, 3)", Mod(-7, 3, kTol), 2},
        {"mod(7, -3)", Mod(7, -3, kTol), -2},
        {"mod(5, 0)", Mod(5, 0, kTol), 5},
        // Quotients beyond the 32-bit range keep the remainder exact and in the sign of the divisor.
        {"mod(2^60, 10)", Mod(1152921504606846976.0, 10, kTol), 6},
        {"mod(1e17, 3)", Mod(1e17, 3, kTol), 1},
        {"mod(-1e17, 3)", Mod(-1e17, 3, kTol), 2},
        {"mod(1e20, -7)", Mod(1e20, -7, kTol), -5},
        {"mod(10, 0.1)", Mod(10, 0.1, kTol), 0},
        {"rem(-7, 3)", Rem(-7, 3, kTol), -1},
        {"rem(5, 0)", Rem(5, 0, kTol), 1e300},
        {"rem(1e12, 3)", Rem(1e12, 3, kTol), 1},
        {"rem(-1e10, 7)", Rem(-1e10, 7, kTol), -4},
        {"rem(1e20, 3)", Rem(1e20, 3, kTol), 1},
        {"rem(-1e20, 7)", Rem(-1e20, 7, kTol), -2},
        {"rem(inf, 3)", std::isnan(Rem(kInf, 3, kTol)) ? 0.0 : 1.0, 0},
        {"round(2.5)", Round(2.5), 3},
        {"round(-2.5)", Round(-2.5), -3},
        {"int(-2.7)", IntegerPart(-2.7), -2},
        {"frac(-2.7)", FractionalPart(-2.7), -0.7},
        {"normAngle(pi)", NormAngle(kPi), -kPi},
        {"normAngle(-pi)", NormAngle(-kPi), -kPi},
        {"normAngle(7)", NormAngle(7), 7 - 2 * M_PI},
        {"normAngle(-10)", NormAngle(-10), -10 + 4 * M_PI},
        {"sign(tol/2)", Sign(kTol / 2, kTol), 0},
        {"sign(-3)", Sign(-3, kTol), -1},
        {"sSign(1, 1)", SmoothSign(1, 1), 0},
        {"sSign(1e-8/2, 0)", SmoothSign(0.5e-8, 0), 0.6875},
        {"sSign(-1e-8/2, 0)", SmoothSign(-0.5e-8, 0), -0.6875},
        {"sSign(0, 1)", SmoothSign(0, 1), -1},
        {"sqrt(-tol/2)", *SquareRoot(-kTol / 2, kTol), 0},
        {"sqrt(2)", *SquareRoot(2, kTol), M_SQRT2},
        {"arcsin(1 + tol/2)", *ArcSin(1 + kTol / 2, kTol), M_PI_2},
        {"arccos(-1)", *ArcCos(-1, kTol), M_PI},
        {"pow(-2, 3)", *Power(-2, 3, kTol), -8},
        {"pow(0, 0)", *Power(0, 0, kTol), 1},
        {"pow(0, -tol/2)", *Power(0, -kTol / 2, kTol), 1},
        {"pow(2, -2)", *Power(2, -2, kTol), 0.25},
        // Whole exponents beyond the 32-bit range are whole all the same.
        {"pow(-1, 3000000001)", *Power(-1, 3000000001.0, kTol), -1},
        {"pow(-1, 1e16)", *Power(-1, 1e16, kTol), 1},
        // A negative base to an exponent within the tolerance of a whole number, on either side of it, is the
        // power to that number (the broken exponent itself has no real power: it was refused).
        {"pow(-2, 3 + tol/2)", Power(-2, 3 + kTol / 2, kTol).value_or(NAN), -8},
        {"pow(-2, 3 - tol/2)", Power(-2, 3 - kTol / 2, kTol).value_or(NAN), -8},
        {"pow(-0.5, -2 + tol/2)", Power(-0.5, -2 + kTol / 2, kTol).value_or(NAN), 4},
        {"pow(-3, 1 - tol/2)", Power(-3, 1 - kTol / 2, kTol).value_or(NAN), -3},
        {"ln(e)", *NaturalLog(M_E, kTol), 1},
        {"lg(1000)", *DecimalLog(1000, kTol), 3},
        {"tg(pi/4)", *Tangent(M_PI_4, kTol), 1},
        {"tg(-pi/4)", *Tangent(-M_PI_4, kTol), -1},
        {"tg(3pi/2 + 1e-3)", *Tangent(3 * M_PI_2 + 1e-3, kTol), std::tan(M_PI_2 + 1e-3)},
        {"tg(2pi + 1)", *Tangent(2 * M_PI + 1, kTol), std::tan(1.0)},
    };
    // The allowed error grows with the expected value. At 1e300 neighbouring doubles lie far more
    // than 1e-12 apart, so a fixed bound would demand an exact match there, while results below 1
    // still get the plain 1e-12.
    for (const auto& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-12 * std::max(1.0, std::abs(c.expected))) << c.what;
}

// A missing value is reported as an empty optional, both for arguments outside the domain and for
// results too large for a double, such as 0.5 to the power -2000, which is 2^2000 against a limit
// just under 2^1024.
TEST(BuiltinMath, DomainErrors)
{
    const struct {
        const char* what;
        std::optional<double> value;
    } cases[] = {
        {"tg(pi/2)", Tangent(M_PI_2, kTol)},
        {"tg(-pi/2)", Tangent(-M_PI_2, kTol)},
        {"tg(inf)", Tangent(kInf, kTol)},
        {"tg(-inf)", Tangent(-kInf, kTol)},
        {"tg(nan)", Tangent(std::nan(""), kTol)},
        {"arccos(1.5)", ArcCos(1.5, kTol)},
        {"arcsin(-1.5)", ArcSin(-1.5, kTol)},
        {"ln(0)", NaturalLog(0, kTol)},
        {"ln(tol/2)", NaturalLog(kTol / 2, kTol)},
        {"lg(-1)", DecimalLog(-1, kTol)},
        {"sqrt(-1)", SquareRoot(-1, kTol)},
        {"pow(-8, 1/3)", Power(-8, 1.0 / 3, kTol)},
        {"pow(-8, 3 + 2 tol)", Power(-8, 3 + 2 * kTol, kTol)},
        {"pow(-8, 2.5)", Power(-8, 2.5, kTol)},
        {"pow(0, -1)", Power(0, -1, kTol)},
        // Beyond the largest double (about e^709.78) there is no value, never an infinity.
        {"exp(710)", Exponential(710)},
        {"pow(10, 400)", Power(10, 400, kTol)},
        {"pow(-2, 1e10)", Power(-2, 1e10, kTol)},
        {"pow(0.5, -2000)", Power(0.5, -2000, kTol)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(c.value.has_value()) << c.what;
    // A huge argument is reduced in one step.
    const std::optional<double> huge = Tangent(1e300, kTol);
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(huge.has_value());
    EXPECT_TRUE(std::isfinite(*huge));
}

// ---------------------------------------------------------------------------------------------
// The callbacks, through a small evaluator: leaves of operation 4 are the expression's arguments
// (with the units and kinds below), a leaf of operation 99 has no value, calls go to the table.

constexpr int kNoValue = 99;
// Indexed by the index of an operation 4 leaf without a range check, so leaves must stay within 0
// to 4. The tests set entries 0 and 1, and SetUp puts the defaults back.
TreeUnits g_argumentUnits[5];

// Leaves answer here, and other operations go to the unit callback of their table entry, which
// asks for its own arguments through the registered steps and so recurses into this function. A
// null node or a leaf without a value leaves the caller's units untouched.
void TestDeduce(vdExpression& expression, const vdTreeExpr* node, TreeUnits& out)
{
    if (!node)
        return;
    if (node->op == 4) {
        out = g_argumentUnits[node->index];
        return;
    }
    if (node->op == kNoValue)
        return;
    const BuiltinFunctionEntry* entry = FindBuiltinFunction(node->op);
    // A failed ASSERT leaves only this helper, not the calling test, and it needs the function to
    // return void.
    ASSERT_TRUE(entry && entry->unitCallback) << node->op;
    entry->unitCallback(expression, node, out);
}

// The value counterpart of TestDeduce, with the argument array handed down unchanged through
// nested calls. A leaf with a value writes only the value and leaves the valid flag as it came in.
void TestEvaluate(vdExpression& expression, const vdTreeExpr* node, dmsTreeResult& out, const double* arguments)
{
    if (!node)
        return;
    if (node->op == 4) {
        out.value = arguments[node->index];
        return;
    }
    if (node->op == kNoValue) {
        // A missing value is passed up as a flag, not as an exception, so the built-in that asked
        // for it decides what follows.
        out.valid = false;
        return;
    }
    const BuiltinFunctionEntry* entry = FindBuiltinFunction(node->op);
    ASSERT_TRUE(entry && entry->evalCallback) << node->op;
    entry->evalCallback(expression, node, out, arguments);
}

// Supplies the object name that the expected messages below show between angle brackets.
std::string TestOwner(const vdExpression&) { return "obj"; }

class BuiltinCallbacks : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The unit systems outlive a single test, so they are built only when the list is still
        // empty.
        if (unitSystemList().empty())
            buildUnitSystems();
        SetTreeEvaluatorSteps({TestDeduce, TestEvaluate, TestOwner});
        // Units and kinds set by an earlier test would otherwise leak into this one, since the
        // array is global.
        for (auto& u : g_argumentUnits)
            u = TreeUnits{};
    }
    // The table callbacks reach the steps through global state, so the test functions are
    // withdrawn before other tests run.
    void TearDown() override { SetTreeEvaluatorSteps({}); }

    // EXPECT is used because ASSERT cannot stand in a function that returns a value. A text that
    // fails to parse is therefore reported, and the test goes on with whatever unit the parser
    // left.
    static Unit U(const char* text)
    {
        const ParsedUnit parsed = parseUnitExpression(text);
        EXPECT_TRUE(parsed.ok) << text;
        return parsed.unit;
    }

    // A call of the named built-in on the expression's arguments 0 and 1 (or on the given leaves).
    static std::unique_ptr<vdTreeExpr> Call(const char* name, std::unique_ptr<vdTreeExpr> a = vdTreeExpr::Leaf(4, 0),
                                            std::unique_ptr<vdTreeExpr> b = vdTreeExpr::Leaf(4, 1))
    {
        // The name must be one the table knows, since the entry found by its id is used at once.
        const int id = FindBuiltinFunctionId(name);
        // For a one-argument built-in the second leaf is dropped, so the tests can loop over mixed
        // names with the same call.
        if (FindBuiltinFunction(id)->argumentCount == 1)
            return vdTreeExpr::Node(id, std::move(a));
        return vdTreeExpr::Node(id, std::move(a), std::move(b));
    }

    // The message the unit deduction of the call reports, or "" when it gives a unit.
    std::string UnitError(const vdTreeExpr& call, TreeUnits& out, const std::string& text = "expr")
    {
        vdExpression expression;
        expression.text = text;
        // The counts before and after tie the two signs of failure together: an exception must
        // come with exactly one new message, and a success with none. An empty string from this
        // helper thus means neither was seen.
        const auto before = messageCount();
        try {
            TestDeduce(expression, &call, out);
        } catch (const MekvoraException&) {
            EXPECT_EQ(messageCount(), before + 1);
            // The text is read right after the throw, while the message of this call is still the
            // last one.
            return toUtf8(lastMessageText(true));
        }
        EXPECT_EQ(messageCount(), before);
        return {};
    }

    std::string EvalError(const vdTreeExpr& call, dmsTreeResult& out, double x, double y = 0)
    {
        vdExpression expression;
        // Arguments beyond x and y are zero; the array has five places like g_argumentUnits, so
        // the same leaf indices fit both.
        const double arguments[5] = {x, y, 0, 0, 0};
        const auto before = messageCount();
        try {
            TestEvaluate(expression, &call, out, arguments);
        } catch (const MekvoraException&) {
            EXPECT_EQ(messageCount(), before + 1);
            return toUtf8(lastMessageText(true));
        }
        EXPECT_EQ(messageCount(), before);
        return {};
    }
};

// Ends inside the open bracket, so a test appends the function name, or for pow and mod the
// expression text, and then the closing bracket.
const std::string kBadUnits =
    "E: Ошибка в выражении при задании объекта < obj > : некорректные единицы аргумента функции < ";
const std::string kBadValue =
    "E: Ошибка при вычислении выражения для объекта < obj >: недопустимое значение аргумента функции < ";
const std::string kNoUnits = "E: Невозможно вычислить единицы измерения для < obj >";

TEST_F(BuiltinCallbacks, EveryMathematicalBuiltinHasBothCallbacks)
{
    for (const char* name :
         {"sin", "cos",  "tg",  "arcsin",    "arccos", "arctg",   "exp",   "lg",    "ln",   "sqrt", "sign", "pow",
          "int", "frac", "abs", "normAngle", "sSign",  "valueSI", "round", "floor", "ceil", "rem",  "mod"}) {
        const BuiltinFunctionEntry* entry = FindBuiltinFunction(FindBuiltinFunctionId(name));
        // Stops before the null entry would be dereferenced below.
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_NE(entry->unitCallback, nullptr) << name;
        EXPECT_NE(entry->evalCallback, nullptr) << name;
    }
    // Having a table entry does not imply having callbacks: this one is found but has no
    // evaluation. An id without a name gives an empty string, not a null pointer, which
    // EXPECT_STREQ tells apart.
    EXPECT_EQ(FindBuiltinFunction(kBuiltinCurrentPlatform)->evalCallback, nullptr);
    EXPECT_STREQ(BuiltinFunctionName(216), "normAngle");
    EXPECT_STREQ(BuiltinFunctionName(200), "");
}

// The steps build on each other: argument 1 stays without units until seconds are set near the
// end, so the earlier two-argument calls pair a unit with a plain number.
TEST_F(BuiltinCallbacks, UnitRules)
{
    TreeUnits out;
    g_argumentUnits[0].unit = U("m");
    EXPECT_EQ(UnitError(*Call("sin"), out), kBadUnits + "sin >");
    EXPECT_EQ(UnitError(*Call("exp"), out), kBadUnits + "exp >");
    EXPECT_EQ(UnitError(*Call("sqrt"), out),
              "E: Ошибка в выражении при задании объекта < obj > : при вычислении sqrt показатели степеней единиц "
              "измерения должны быть четными");
    // The message for pow quotes the whole expression text, not the function name, so the text is
    // passed in to be recognised.
    EXPECT_EQ(UnitError(*Call("pow"), out, "pow(x, 2)"), kBadUnits + "pow(x, 2) >");
    EXPECT_EQ(UnitError(*Call("sSign"), out), "E: У аргументов функции < obj > не совпадают единицы измерения");

    g_argumentUnits[0].unit = U("m2");
    EXPECT_EQ(UnitError(*Call("sqrt"), out), "");
    // Halving the exponents turns square metres into metres, 2 / 2 = 1. The plain metre above was
    // refused because 1 has no whole half.
    EXPECT_EQ(out.unit.exponents, U("m").exponents);

    g_argumentUnits[0].unit = U("N");
    EXPECT_EQ(UnitError(*Call("abs"), out), "");
    EXPECT_EQ(out.unit.exponents, U("N").exponents);
    EXPECT_EQ(UnitError(*Call("valueSI"), out), "");
    EXPECT_TRUE(out.unit.isDimensionless());

    // An angle is accepted by cos and kept by normAngle with its own factor, so degrees stay
    // degrees.
    g_argumentUnits[0].unit = U("deg");
    EXPECT_EQ(UnitError(*Call("cos"), out), "");
    EXPECT_TRUE(out.unit.isDimensionless());
    EXPECT_EQ(UnitError(*Call("normAngle"), out), "");
    EXPECT_DOUBLE_EQ(out.unit.factor, U("deg").factor);

    g_argumentUnits[0].unit = Unit{};
    // A plain number is not an angle for normAngle, though tg takes it.
    EXPECT_EQ(UnitError(*Call("normAngle"), out), kBadUnits + "normAngle >");
    EXPECT_EQ(UnitError(*Call("tg"), out), "");
    g_argumentUnits[1].unit = U("s");
    EXPECT_EQ(UnitError(*Call("mod"), out, "mod(a, b)"), kBadUnits + "mod(a, b) >");
    // A percent passes beside a plain number, where seconds were refused for mod.
    g_argumentUnits[1].unit = U("%");
    EXPECT_EQ(UnitError(*Call("rem"), out), "");
    EXPECT_DOUBLE_EQ(out.unit.factor, 0.01);  // the second argument's unit
}

// The built-ins fall into two groups by the message they give for this kind of argument: some
// report that units cannot be computed, the others call the argument's units wrong.
TEST_F(BuiltinCallbacks, AMassInertiaArgument)
{
    g_argumentUnits[0].kind = kTreeMassInertia;
    g_argumentUnits[1].kind = kTreeMassInertia;
    TreeUnits out;
    for (const char* name : {"abs", "sign", "valueSI", "sqrt", "pow", "rem", "mod", "normAngle", "sSign"})
        EXPECT_EQ(UnitError(*Call(name), out), kNoUnits) << name;
    for (const char* name :
         {"sin", "cos", "tg", "arcsin", "arccos", "arctg", "exp", "lg", "ln", "int", "frac", "round", "floor", "ceil"})
        EXPECT_EQ(UnitError(*Call(name), out), kBadUnits + name + " >") << name;
    // The second argument is checked after the first.
    g_argumentUnits[0].kind = kTreeScalar;
    // Argument 0 is now a scalar and argument 1 still a mass inertia, so this message can come
    // only from the check of the second one.
    EXPECT_EQ(UnitError(*Call("pow"), out), kNoUnits);
}

TEST_F(BuiltinCallbacks, Evaluation)
{
    const struct {
        const char* name;
        double x, y, expected;
    } cases[] = {
        {"mod", -7, 3, 2},      {"rem", -7, 3, -1},
        {"round", -2.5, 0, -3}, {"normAngle", 7, 0, 7 - 2 * M_PI},
        {"pow", 2, 10, 1024},   {"sSign", 0.5e-8, 0, 0.6875},
        {"abs", -4, 0, 4},      {"valueSI", 3, 0, 3},
        {"ln", M_E, 0, 1},      {"sqrt", 9, 0, 3},
        {"floor", -0.5, 0, -1}, {"ceil", -0.5, 0, 0},
    };
    for (const auto& c : cases) {
        // A fresh result for each row, so a flag or value left by the previous call cannot pass
        // for this one.
        dmsTreeResult out;
        EXPECT_EQ(EvalError(*Call(c.name), out, c.x, c.y), "") << c.name;
        EXPECT_TRUE(out.valid) << c.name;
        EXPECT_NEAR(out.value, c.expected, 1e-12) << c.name;
    }
    dmsTreeResult out;
    // These arguments gave an empty optional or a refusal in the direct tests; through the
    // callback the same refusal becomes an exception and a message naming the function.
    EXPECT_EQ(EvalError(*Call("tg"), out, M_PI_2), kBadValue + "tg >");
    EXPECT_EQ(EvalError(*Call("arccos"), out, 1.5), kBadValue + "arccos >");
    EXPECT_EQ(EvalError(*Call("pow"), out, -8, 1.0 / 3), kBadValue + "pow >");
    EXPECT_EQ(EvalError(*Call("sqrt"), out, -1), kBadValue + "sqrt >");
}

TEST_F(BuiltinCallbacks, AnArgumentWithoutAValue)
{
    for (const char* name : {"sin", "sqrt", "pow", "mod", "sSign", "abs"}) {
        dmsTreeResult out;
        EXPECT_EQ(EvalError(*Call(name, vdTreeExpr::Leaf(kNoValue, 0)), out, 1, 1), "") << name;
        EXPECT_FALSE(out.valid) << name;
        dmsTreeResult second;
        EXPECT_EQ(EvalError(*Call(name, vdTreeExpr::Leaf(4, 0), vdTreeExpr::Leaf(kNoValue, 0)), second, 1, 1), "");
        // The second leaf has no value here. One-argument built-ins never received it and stay
        // valid, as sin does, while pow, mod and sSign must come out invalid.
        EXPECT_EQ(second.valid, FindBuiltinFunction(FindBuiltinFunctionId(name))->argumentCount == 1) << name;
    }
    // Both arguments are evaluated before the call looks at their values.
    dmsTreeResult both;
    // Argument 0 is 0, so the nested ln fails. If pow stopped at its first operand, which has no
    // value, the result would be invalid and no message would appear.
    EXPECT_EQ(EvalError(*Call("pow", vdTreeExpr::Leaf(kNoValue, 0), Call("ln")), both, 0), kBadValue + "ln >");
    // The logarithms take a missing value for a bad one.
    for (const char* name : {"ln", "lg"}) {
        dmsTreeResult out;
        EXPECT_EQ(EvalError(*Call(name, vdTreeExpr::Leaf(kNoValue, 0)), out, 1), kBadValue + name + " >");
    }
}

TEST_F(BuiltinCallbacks, WithoutAnEvaluatorArgumentsHaveNoValue)
{
    SetTreeEvaluatorSteps({});
    vdExpression expression;
    const auto call = Call("sin");
    dmsTreeResult out;
    // No argument array is needed: with the steps gone nothing reads it, and the argument simply
    // has no value.
    FindBuiltinFunction(201)->evalCallback(expression, call.get(), out, nullptr);
    EXPECT_FALSE(out.valid);
    TreeUnits units;
    // Unit deduction is stricter than evaluation here: without the steps it throws, where
    // evaluation only reports an invalid result.
    EXPECT_THROW(FindBuiltinFunction(201)->unitCallback(expression, call.get(), units), MekvoraException);
}

}  // namespace
