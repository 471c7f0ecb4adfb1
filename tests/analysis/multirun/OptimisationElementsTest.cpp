// Design variables and simple constraints read from model text: the values they keep after their
// check, the messages of every refused case, and the constraint expressions g <= 0.
#include <cmath>
#include <limits>
#include <string>

#include "analysis/multirun/OptimisationElements.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

// Stands for a bound left out of the model text. EXPECT_DOUBLE_EQ accepts two infinities of the
// same sign as equal, so open bounds go through the same comparison as finite ones.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds to the command fixture what the case tables below need: a search of the message log by
// group and code, and a restart between two model texts within one test.
class OptimisationElements : public CommandTest {
protected:
    // Searches the whole log rather than its last entry, so an expected code is still found when
    // further messages follow it.
    static bool LoggedCode(int group, int code)
    {
        for (const auto& entry : MessageLog::instance().entries())
            if (entry.group == group && entry.code == code)
                return true;
        return false;
    }
    // Runs the fixture's own teardown and setup again so that the next text does not meet the
    // names of the one before. Objects must be looked up in the store again afterwards.
    void Fresh()
    {
        TearDown();
        SetUp();
    }
};

TEST_F(OptimisationElements, DesignVariableKeepsStartScaleAndBounds)
{
    struct Case {
        const char* text;
        double x0, k, lower, upper;
    };
    // Expected numbers are in base units: 2 [kN/m] is kept as 2000 and 0.5 [kN/m] as 500. The
    // third case starts exactly on its lower bound, 500 against 500, which is accepted.
    const Case cases[] = {
        {"scalar x0 = 800 [N/m];\nscalar sc = 2;\nscalar lo = 500 [N/m];\nscalar hi = 2 [kN/m];\n"
         "variable dv = designVariable(kk, x0, sc, lowerBound = lo, upperBound = hi);\n",
         800, 2, 500, 2000},
        {"scalar x0 = 800 [N/m];\nscalar sc = 0.5;\nvariable dv = designVariable(kk, x0, sc);\n", 800, 0.5, -kInf,
         kInf},
        {"scalar x0 = 500 [N/m];\nscalar sc = 1;\nscalar lo = 500 [N/m];\n"
         "variable dv = designVariable(kk, x0, sc, lowerBound = lo);\n",
         500, 1, 500, kInf},
        // Numbers written in place depend on nothing.
        {"variable dv = designVariable(kk, 800 [N/m], 2, lowerBound = 0.5 [kN/m], upperBound = 900 [N/m]);\n", 800, 2,
         500, 900},
    };
    for (const Case& c : cases) {
        Fresh();
        ASSERT_EQ(Read(std::string("scalar kk = 1000 [N/m];\n") + c.text), 0) << Last();
        auto* dv = dynamic_cast<dmsDesignVariable*>(store->FindByName("dv"));
        ASSERT_NE(dv, nullptr);
        ASSERT_TRUE(dv->Verify()) << Last();
        // Compares addresses, not values: another scalar that also holds 1000 N/m would fail here.
        EXPECT_EQ(dv->x, store->FindByName("kk"));
        EXPECT_DOUBLE_EQ(dv->x0, c.x0);
        EXPECT_DOUBLE_EQ(dv->k, c.k);
        EXPECT_DOUBLE_EQ(dv->lower, c.lower);
        EXPECT_DOUBLE_EQ(dv->upper, c.upper);
    }
}

TEST_F(OptimisationElements, DesignVariableRefusals)
{
    struct Case {
        const char* text;
        int code;
    };
    // Each text is paired with the code its refusal must log. In the 122 case the bounds cross
    // (2000 above 500), so the start of 1000 lies outside both, yet the code for the bounds is
    // still required. In the 123 case the bound is valid and only the start, 300 below 500, is
    // wrong.
    const Case cases[] = {
        {"scalar twice = kk * 2;\nscalar x0 = 1 [N/m];\nscalar sc = 1;\n"
         "variable dv = designVariable(twice, x0, sc);\n",
         116},
        {"scalar x0 = 1 [m];\nscalar sc = 1;\nvariable dv = designVariable(kk, x0, sc);\n", 117},
        {"scalar x0 = 1 [N/m];\nscalar sc = 1 [m];\nvariable dv = designVariable(kk, x0, sc);\n", 118},
        {"scalar x0 = 1 [N/m];\nscalar sc = 1;\nscalar lo = 0 [m];\n"
         "variable dv = designVariable(kk, x0, sc, lowerBound = lo);\n",
         119},
        {"scalar x0 = 1 [N/m];\nscalar sc = 1;\nscalar hi = 5 [kg];\n"
         "variable dv = designVariable(kk, x0, sc, upperBound = hi);\n",
         120},
        {"scalar x0 = 1 [N/m];\nscalar sc = 1e-9;\nvariable dv = designVariable(kk, x0, sc);\n", 121},
        {"scalar x0 = 1000 [N/m];\nscalar sc = 1;\nscalar lo = 2000 [N/m];\nscalar hi = 500 [N/m];\n"
         "variable dv = designVariable(kk, x0, sc, lowerBound = lo, upperBound = hi);\n",
         122},
        {"scalar x0 = 300 [N/m];\nscalar sc = 1;\nscalar lo = 500 [N/m];\n"
         "variable dv = designVariable(kk, x0, sc, lowerBound = lo);\n",
         123},
    };
    for (const Case& c : cases) {
        Fresh();
        // The result is left unchecked because a refusal may come while reading or only in Verify.
        // The log check at the end of the loop covers both ways.
        Read(std::string("scalar kk = 1000 [N/m];\n") + c.text);
        if (auto* dv = dynamic_cast<dmsDesignVariable*>(store->FindByName("dv"))) {
            EXPECT_FALSE(dv->Verify()) << c.code;
        }
        EXPECT_TRUE(LoggedCode(37, c.code)) << c.code << " " << Last();
    }
}

// The sensor reads 3 m. Bounds 1 m and 5 m give g = 1 - 3 and g = 3 - 5; an upper bound of 2 m is missed.
TEST_F(OptimisationElements, ConstraintExpressionsAndSatisfaction)
{
    // The sensor's value is 2 + 1 = 3 m, and both readings below share this text, so only the
    // upper bound differs between them.
    const std::string head = "scalar a = 2 [m];\nsensor s = a + 1 [m];\nscalar lo = 1 [m];\n";
    ASSERT_EQ(Read(head + "scalar hi = 5 [m];\nconstraint c = constraint(s, lowerBound = lo, upperBound = hi);\n"), 0)
        << Last();
    auto* c = dynamic_cast<dmsConstraint*>(store->FindByName("c"));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Verify()) << Last();
    // One expression per given bound, the lower one first: lower minus value, then value minus
    // upper. Both come to -2 here, so the constraint is satisfied with room on either side.
    ASSERT_EQ(c->expressions.size(), 2u);
    EXPECT_EQ(c->expressions[0]->kind, ConstraintExpression::Inequality);
    EXPECT_DOUBLE_EQ(c->expressions[0]->Value(), 1 - 3);
    EXPECT_DOUBLE_EQ(c->expressions[1]->Value(), 3 - 5);
    EXPECT_TRUE(c->IsSatisfied());

    Fresh();
    ASSERT_EQ(Read(head + "scalar hi = 2 [m];\nconstraint c = constraint(s, lowerBound = lo, upperBound = hi);\n"), 0)
        << Last();
    c = dynamic_cast<dmsConstraint*>(store->FindByName("c"));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Verify()) << Last();
    // Value minus upper is now 3 - 2 = 1, above zero. Verify still passed: a constraint that is
    // not met is a valid model, unlike the refusals below.
    EXPECT_FALSE(c->IsSatisfied());

    struct Refusal {
        const char* text;
        int code;
    };
    // The first case crosses the bounds, 0.5 m under 1 m. The last one has the right unit, 2 * 2 =
    // 4 m, and is refused for being given by an expression, with the same code 116 as a design
    // variable's computed scalar.
    const Refusal refusals[] = {
        {"scalar hi = 0.5 [m];\nconstraint c = constraint(s, lowerBound = lo, upperBound = hi);\n", 126},
        {"scalar lk = 1 [kg];\nconstraint c = constraint(s, lowerBound = lk);\n", 124},
        {"scalar hk = 1 [kg];\nconstraint c = constraint(s, upperBound = hk);\n", 125},
        {"scalar hd = a * 2;\nconstraint c = constraint(s, upperBound = hd);\n", 116},
    };
    for (const Refusal& r : refusals) {
        Fresh();
        Read(head + r.text);
        if (auto* refused = dynamic_cast<dmsConstraint*>(store->FindByName("c"))) {
            EXPECT_FALSE(refused->Verify()) << r.code;
        }
        EXPECT_TRUE(LoggedCode(37, r.code)) << r.code << " " << Last();
    }
}

}  // namespace
