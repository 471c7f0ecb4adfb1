// Sums and products of very many terms: the reader builds them as chains as deep as they have terms, and
// reading, unit deduction, evaluation, differentiation, copying and freeing must not need a stack as deep.
#include <cmath>

#include "ExpressionFixture.h"

namespace {

constexpr int kTerms = 100000;

// "first op term op term ..." with kTerms terms in all.
std::string Chain(const std::string& first, const std::string& op, const std::string& term, int terms = kTerms)
{
    std::string text = first;
    text.reserve(static_cast<std::size_t>(terms) * (op.size() + term.size()));
    for (int i = 1; i < terms; ++i)
        text += op + term;
    return text;
}

class LongExpressions : public ExpressionTest {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2 [m]; scalar q = 1.00001;"), 0) << error.code;
    }
};

TEST_F(LongExpressions, SumsAndProductsOfManyTermsEvaluateWithTheirUnits)
{
    const struct {
        std::string text;
        double value;
        const char* unit;
    } cases[] = {
        {Chain("len", " + ", "len"), 2.0 * kTerms, "m"},
        // The terms after "-" are summed apart: a chain of their own under the subtraction.
        {Chain("len", " - ", "len"), 2.0 * (2 - kTerms), "m"},
        {Chain("q", " * ", "q"), std::pow(1.00001, kTerms), ""},
        {Chain("len", " / ", "q"), 2.0 * std::pow(1.00001, 1 - kTerms), "m"},
        {Chain("len", " * ", "q") + " + " + Chain("len", " - ", "len"),
         2.0 * std::pow(1.00001, kTerms - 1) + 2.0 * (2 - kTerms), "m"},
    };
    for (const auto& c : cases) {
        const std::uint64_t mark = messageCount();
        dmsPassport* object = Typed(c.text);
        ASSERT_NE(object, nullptr) << c.text.substr(0, 40) << "\n" << MessagesSince(mark);
        double value = 0.0;
        ASSERT_TRUE(ValueOf(object, value)) << c.text.substr(0, 40);
        EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << c.text.substr(0, 40);
        Unit unit;
        ASSERT_TRUE(object->GetUnit(unit));
        EXPECT_EQ(unit.exponents, UnitOf(c.unit).exponents) << c.text.substr(0, 40);
    }
}

// The unit check of the last link still names both units, as in a sum of two terms.
TEST_F(LongExpressions, AUnitMismatchAtTheEndOfALongSumIsReported)
{
    const std::uint64_t mark = messageCount();
    EXPECT_EQ(Typed(Chain("len", " + ", "len") + " + 2 [s]"), nullptr);
    EXPECT_NE(MessagesSince(mark).find("E: Несовместимые единицы измерения: < [m] > и < [s] >"), std::string::npos)
        << MessagesSince(mark);
}

// A model statement of many terms reads, and its copy evaluates alike.
TEST_F(LongExpressions, ALongSumReadFromTheModelTextIsCopied)
{
    ASSERT_EQ(Read("scalar s = " + Chain("len", " + ", "len") + ";"), 0) << error.code;
    auto* s = dynamic_cast<dmsExpression*>(Find("s"));
    ASSERT_NE(s, nullptr);
    double value = 0.0;
    ASSERT_TRUE(ValueOf(s, value));
    EXPECT_DOUBLE_EQ(value, 2.0 * kTerms);

    ASSERT_EQ(Read("scalar t = len * 1;"), 0) << error.code;
    auto* t = dynamic_cast<dmsExpression*>(Find("t"));
    ASSERT_NE(t, nullptr);
    t->expression.Assign(s->expression);
    ASSERT_TRUE(t->Update());
    ASSERT_TRUE(ValueOf(t, value));
    EXPECT_DOUBLE_EQ(value, 2.0 * kTerms);
}

// d/dx of x + x + ... is the number of terms; of x + x*x + x*x + ... it is 1 + 2x (kTerms - 1), 1 + (kTerms - 1)
// at x = 1/2, and the second derivative 2 (kTerms - 1).
TEST_F(LongExpressions, ALongSumIsDifferentiated)
{
    ASSERT_EQ(Read("function f(x[]) = " + Chain("#x", " + ", "#x") + ";"), 0) << error.code;
    ASSERT_EQ(Read("function g(x[]) = " + Chain("#x", " + ", "#x * #x") + ";"), 0) << error.code;
    auto* f = dynamic_cast<dmsFuncExpression*>(Find("f"));
    auto* g = dynamic_cast<dmsFuncExpression*>(Find("g"));
    ASSERT_NE(f, nullptr);
    ASSERT_NE(g, nullptr);
    double d = 0.0;
    ASSERT_TRUE(f->CalcD1(&d, 0, 0.5, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(d, kTerms);
    ASSERT_TRUE(f->CalcD2Mixed(&d, 0, 0, 0.5, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(d, 0.0);
    ASSERT_TRUE(g->CalcD1(&d, 0, 0.5, 0, 0, 0, 0));
    EXPECT_NEAR(d, 1.0 + (kTerms - 1), 1e-9 * kTerms);
    ASSERT_TRUE(g->CalcD2Mixed(&d, 0, 0, 0.5, 0, 0, 0, 0));
    EXPECT_NEAR(d, 2.0 * (kTerms - 1), 1e-9 * kTerms);
    EXPECT_EQ(g->Smoothness(), 3);
}

}  // namespace
