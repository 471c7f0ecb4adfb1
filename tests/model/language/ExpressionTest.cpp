#include <algorithm>
#include <cmath>

#include "ReaderFixture.h"
#include "model/core/TypeCodes.h"

namespace {

using Expressions = ReaderTest;

// Each text defines "e" after four scalars a, b, c, d (operands are numbered in order of first use).
TEST_F(Expressions, TreesFollowThePrecedenceAndTheRegrouping)
{
    const struct {
        const char* expression;
        const char* tree;
    } cases[] = {
        {"a - b + c - d", "(44 (43 #0 #2) (43 #1 #3))"},
        {"a / b * c / d", "(46 (45 #0 #2) (45 #1 #3))"},
        {"a * b / c / d", "(46 (45 #0 #1) (45 #2 #3))"},
        {"-a * b", "(45 (42 #0) #1)"},
        {"a + b * c", "(43 #0 (45 #1 #2))"},
        {"(a + b) * c", "(45 (43 #0 #1) #2)"},
        {"(a + b) * c > 0 -> a, b", "(74 (15 (45 (43 #0 #1) #2) #3) #0 #1)"},
        {"a > 0 -> 1, b < 0 -> 2, 3", "(74 (15 #0 #1) #2 (74 (13 #3 #4) #5 #6))"},
        {"!a > 0 -> 1, 2", "(74 (71 (15 #0 #1)) #2 #3)"},
        {"a > 0 & b > 0 | c == d -> 1, 2", "(74 (73 (72 (15 #0 #1) (15 #2 #3)) (11 #4 #5)) #6 #7)"},
        {"a <= b -> 1, 2", "(74 (14 #0 #1) #2 #3)"},
        {"a != b -> 1, 2", "(74 (12 #0 #1) #2 #3)"},
        {"pow(a, 2) + sqrt(b)", "(43 (212 #0 #1) (210 #2))"},
        {"currentPlatform() * a", "(45 (5) #0)"},
        {"a + a", "(43 #0 #0)"},
        {"+a - -b", "(44 #0 (42 #1))"},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(Read(std::string("scalar a = 1, b = 2, c = 3, d = 4;\nscalar e = ") + c.expression + ";"), 0)
            << c.expression << " code " << error.code << " col " << error.column;
        dmsPassport* e = Find("e");
        ASSERT_NE(e, nullptr) << c.expression;
        EXPECT_EQ(TreeOf(e), c.tree) << c.expression;
        EXPECT_EQ(ExpressionOf(e)->text, c.expression);
    }
}

TEST_F(Expressions, SingleOperandsMakeNoExpressionObject)
{
    ASSERT_EQ(Read("scalar a = 1;\nscalar v = -(5);\nscalar w = -7 [kg];\nscalar r = a;\nsensor s = a + 1;\n"
                   "sensor t = s;"),
              0)
        << error.code << " col " << error.column;
    // A negated number is the value itself, negated, with its written text.
    auto* w = dynamic_cast<dmsValue*>(Find("w")->GetParamRaw(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Value(), -7.0);
    EXPECT_EQ(w->Text(), "-7 [kg]");
    EXPECT_EQ(Find("r")->MethodCode(), methodcode::REFERENCE);
    EXPECT_EQ(Find("r")->GetParamRaw(0), Find("a"));
    EXPECT_EQ(Find("s")->TypeCode(), typecode::SENSOR);
    // Numbers inside expressions keep the text they were written as.
    ASSERT_EQ(Read("scalar k = a * 15 [ kg ] + 2.50 [kg]/a;"), 0);
    dmsPassport* operands = Find("k")->GetParamRaw(0);
    ASSERT_EQ(operands->SlotCount(), 3);
    EXPECT_EQ(dynamic_cast<dmsValue*>(operands->GetParamRaw(1))->Text(), "15 [ kg ]");
    EXPECT_EQ(dynamic_cast<dmsValue*>(operands->GetParamRaw(2))->Text(), "2.50 [kg]");
    EXPECT_EQ(Find("t")->MethodCode(), methodcode::REFERENCE);
    EXPECT_EQ(Find("t")->GetParamRaw(0), Find("s"));
    // A sensor is no operand where a scalar is expected.
    EXPECT_EQ(Read("scalar u = s;"), 21);
}

TEST_F(Expressions, ErrorsOfExpressions)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"scalar y = a -> 1, 2;", 48},
        {"scalar y = a > 0 | 1;", 49},
        {"scalar y = a > 0 & 1;", 49},
        {"scalar y = !1;", 49},
        {"scalar y = a > 0 | 1 -> 2, 3;", 48},  // "1 -> 2" compares, and the condition then lacks its arrow
        {"scalar y = a > 0 -> 1 2;", 7},
        {"scalar y = pow(2);", 7},
        {"scalar y = currentPlatform(1);", 27},
        {"scalar y = (a + 1;", 27},
        // Parentheses hold a sum or a logical expression, never a conditional.
        {"scalar y = (a > 0 -> 1, 2) * 2;", 27},
        {"scalar y = 2 * (a > 0 -> 1, 2);", 27},
        {"scalar y = 1 + #x;", 32},
        {"scalar y = 1 + f;", 37},
        {"scalar y = 1 + f(1;", 27},
        {"scalar y = 1 + f(1, 2);", 27},
        {"scalar y = 1 + zz;", 17},
        {"scalar y = 1 + str;", 21},
        {"scalar y = 1 + ;", 28},
        {"scalar y = 1 + nosuch:;", 19},
        {"function g(x[m]) = #y;", 32},
        {"function g(x) = 1;", 35},
        {"function g(x[m] y[m]) = 1;", 27},
        {"function g(5[m]) = 1;", 24},
        {"function g(x[m]) 1;", 11},
        {"function g(x[m]) = late + #x; scalar late = 1;", 17},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(Read("scalar a = 1; function f(x[m]) = #x * 2; string str = \"s\";"), 0) << error.code;
        EXPECT_EQ(Read(c.text), c.code) << c.text;
    }
}

// A number closed by "," or ";" is the value itself: the same object, SI value and written text as
// a number read through the expression parser, and no operand container is left behind.
TEST_F(Expressions, PlainNumbersAreValuesWithTheirText)
{
    const auto ListsAmongChildren = [&] {
        const auto& children = root->GetChildren();
        return std::count_if(children.begin(), children.end(),
                             [](dmsPassport* child) { return dynamic_cast<dmsList*>(child) != nullptr; });
    };
    ASSERT_EQ(Read(""), 0) << error.code;
    const struct {
        std::size_t objects;
        std::ptrdiff_t lists;
    } emptyModel{store->objectList.Size(), ListsAmongChildren()};

    const struct {
        const char* text;
        const char* name;
        double si;
        const char* written;
        std::size_t scalars;
    } cases[] = {
        {"scalar a = 0.5 [ mm ];", "a", 0.0005, "0.5 [ mm ]", 1},
        {"scalar a = 12, b = 1.5e3 [kg];", "a", 12.0, "12", 2},
        {"scalar a = 12, b = 1.5e3 [kg];", "b", 1500.0, "1.5e3 [kg]", 2},
        {"scalar a = 1.5 [ km ]\n   ;", "a", 1500.0, "1.5 [ km ]", 1},
        {"scalar a = (2 [mm]);", "a", 0.002, "(2 [mm])", 1},
        {"scalar a = -7 [kg];", "a", -7.0, "-7 [kg]", 1},
        {"scalar a = - 0.25 [ km ]\n  ;", "a", -250.0, "- 0.25 [ km ]", 1},
        {"scalar a = -.5, b = -2e-3 [kg];", "a", -0.5, "-.5", 2},
        {"scalar a = -.5, b = -2e-3 [kg];", "b", -0.002, "-2e-3 [kg]", 2},
        {"scalar a = 1, b = -0;", "b", 0.0, "-0", 2},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(Read(c.text), 0) << c.text << " code " << error.code << " col " << error.column;
        dmsPassport* scalar = Find(c.name);
        ASSERT_NE(scalar, nullptr) << c.text;
        auto* value = dynamic_cast<dmsValue*>(scalar->GetParamRaw(0));
        ASSERT_NE(value, nullptr) << c.text;
        EXPECT_DOUBLE_EQ(value->Value(), c.si) << c.text;
        EXPECT_EQ(value->Text(), c.written) << c.text;
        double out = 0;
        auto* variable = dynamic_cast<dmsBaseVariable*>(scalar);
        ASSERT_NE(variable, nullptr) << c.text;
        ASSERT_TRUE(variable->Value(out)) << c.text;
        EXPECT_DOUBLE_EQ(out, c.si) << c.text;
        // Beyond what an empty model text makes, the text made its scalars and their values only: no list
        // made for operands stays behind.
        EXPECT_EQ(store->objectList.Size(), emptyModel.objects + 2 * c.scalars) << c.text;
        EXPECT_EQ(ListsAmongChildren(), emptyModel.lists) << c.text;
    }
    // A number followed by an operator still starts an expression.
    SetUp();
    ASSERT_EQ(Read("scalar a = 2 [ m ] * 3;"), 0) << error.code;
    EXPECT_EQ(TreeOf(Find("a")), "(45 #0 #1)");
    EXPECT_EQ(ExpressionOf(Find("a"))->text, "2 [ m ] * 3");
}

// A minus sign and a number are read ahead as one value; whatever follows the number other than ",", ";"
// or ")" puts the reader back before the sign, so the text is read as the expression it is.
TEST_F(Expressions, NegativeNumbersFollowedByAnOperatorStayExpressions)
{
    const struct {
        const char* text;
        const char* tree;
        double si;
    } cases[] = {
        {"-2 [ m ] * 3", "(45 (42 #0) #1)", -6.0}, {"-2 [ m ] - 3 [ m ]", "(44 (42 #0) #1)", -5.0},
        {"- 4 / 2", "(46 (42 #0) #1)", -2.0},      {"-1 > 0 -> 1, 2", "(74 (15 (42 #0) #1) #2 #3)", 2.0},
        {"-a * 2", "(45 (42 #0) #1)", -6.0},
    };
    for (const auto& c : cases) {
        SetUp();
        ASSERT_EQ(Read(std::string("scalar a = 3;\nscalar e = ") + c.text + ";"), 0)
            << c.text << " code " << error.code << " col " << error.column;
        dmsPassport* e = Find("e");
        ASSERT_NE(e, nullptr) << c.text;
        EXPECT_EQ(TreeOf(e), c.tree) << c.text;
        EXPECT_EQ(ExpressionOf(e)->text, c.text);
        double out = 0;
        auto* variable = dynamic_cast<dmsBaseVariable*>(e);
        ASSERT_NE(variable, nullptr) << c.text;
        ASSERT_TRUE(variable->Value(out)) << c.text;
        EXPECT_DOUBLE_EQ(out, c.si) << c.text;
    }
}

// A number is converted to SI and then negated; a number however small keeps the value written, as the
// text shown for it says (it was once taken as zero below 1e-24 in SI).
TEST_F(Expressions, TinyNumbersKeepTheirValue)
{
    ASSERT_EQ(Read("scalar a = -1e-30, b = -3e-25 [mm], c = 2.5e-25 [kg], d = 1e-300, e = 1e-24;"), 0) << error.code;
    const struct {
        const char* name;
        double si;
    } cases[] = {{"a", -1e-30}, {"b", -3e-28}, {"c", 2.5e-25}, {"d", 1e-300}, {"e", 1e-24}};
    for (const auto& c : cases) {
        auto* value = dynamic_cast<dmsValue*>(Find(c.name)->GetParamRaw(0));
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_DOUBLE_EQ(value->Value(), c.si) << c.name;
    }
}

// A negative number too large once converted to SI is refused where an expression over it would be:
// right after the number, with the same message.
TEST_F(Expressions, NegativeNumberOutOfRangeFailsAfterTheNumber)
{
    auto mark = Mark();
    ASSERT_EQ(Read("scalar a = -1e307 [km] * 1;"), TF_BUILD_FAILED);
    const dmsErrorTF inExpression = error;
    EXPECT_TRUE(Logged(mark, 26, 46));
    SetUp();
    mark = Mark();
    ASSERT_EQ(Read("scalar a = -1e307 [km];"), TF_BUILD_FAILED);
    EXPECT_TRUE(Logged(mark, 26, 46));
    EXPECT_EQ(error.line, inExpression.line);
    EXPECT_EQ(error.column, inExpression.column);
    EXPECT_EQ(Find("a"), nullptr);
}

// Finite operands whose result overflows to infinity give a scalar without a value: it is refused with the
// message of a number beyond the range of doubles, while a large finite result is kept.
TEST_F(Expressions, ResultBeyondTheRangeOfDoublesIsRefused)
{
    const struct {
        const char* expression;
        double value;  // 0: refused
    } cases[] = {
        {"1e200 * 1e200", 0},         {"-1e200 * 1e200", 0},    {"1.5e308 + 1.5e308", 0},
        {"1e300 * 1e300 / 1e300", 0}, {"1e200 * 1e100", 1e300}, {"1e308 * 1.5", 1.5e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        SetUp();
        const auto mark = Mark();
        const int rc = Read(std::string("scalar a = ") + c.expression + ";");
        if (c.value == 0) {
            EXPECT_EQ(rc, TF_BUILD_FAILED);
            EXPECT_TRUE(Logged(mark, 26, 46));
            EXPECT_EQ(Find("a"), nullptr);
            continue;
        }
        ASSERT_EQ(rc, 0) << error.code;
        auto* a = dynamic_cast<dmsBaseVariable*>(Find("a"));
        ASSERT_NE(a, nullptr);
        double value = 0;
        ASSERT_TRUE(a->CurrentValue(value));
        EXPECT_DOUBLE_EQ(value, c.value);
    }
}

}  // namespace
