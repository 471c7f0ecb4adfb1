// available(x) and regular(a, b): a failed first attempt gives 0 or the fallback and leaves no message.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/MessageLog.h"
#include "model/variables/dmsBaseVariable.h"
#include "tests/model/language/ReaderFixture.h"

namespace {

class GuardedBuiltins : public ReaderTest {};

TEST_F(GuardedBuiltins, AFailedAttemptGivesTheFallbackWithoutMessages)
{
    // With s = 2, ln(0 - s) and sqrt(0 - s) have no value, so available gives 0 and regular gives
    // its second argument, which may itself be an expression: s * 4 = 8.
    const struct {
        const char* expression;
        double expected;
    } cases[] = {
        {"available(s)", 1},
        {"available(s * 3 + 1)", 1},
        {"available(ln(0 - s))", 0},
        {"available(sqrt(0 - s))", 0},
        {"regular(s, 5)", 2},
        {"regular(ln(0 - s), 5)", 5},
        {"regular(sqrt(0 - s), s * 4)", 8},
    };
    for (const auto& c : cases) {
        // Each case declares s and r anew, so the fixture is set up again for it.
        SetUp();
        const std::string text = std::string("scalar s = 2;\nscalar r = ") + c.expression + ";";
        ASSERT_EQ(Read(text), 0) << c.expression << " (col " << error.column << ")";
        dmsBaseVariable* r = AsVariable(Find("r"));
        ASSERT_NE(r, nullptr) << c.expression;
        // Taken after the read, so only messages left by the evaluation count.
        const auto mark = Mark();
        // NAN equals nothing, so a result that was never written cannot pass the comparison.
        double value = NAN;
        ASSERT_TRUE(r->CurrentValue(value)) << c.expression;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.expression;
        EXPECT_EQ(Mark(), mark) << c.expression << " left a message";
    }
}

TEST_F(GuardedBuiltins, ArgumentsOfAnotherKindOrUnitAreRefused)
{
    // The kind is tested before the unit: worldX(P) is a length and would also clash with the
    // dimensionless s, yet gives 91, while 5 [m] is of an accepted kind and fails only on its
    // unit, 92.
    const struct {
        const char* expression;
        int code;
    } cases[] = {
        {"available(worldX(P))", 91},
        {"regular(s, worldX(P))", 91},
        {"regular(s, 5 [m])", 92},
    };
    for (const auto& c : cases) {
        SetUp();
        // Taken before the read, because the refusal is logged while the text is being read.
        const auto mark = Mark();
        EXPECT_NE(
            Read(std::string("scalar s = 2;\npoint P = point(1 [m], 2 [m], 3 [m]);\nscalar r = ") + c.expression + ";"),
            0)
            << c.expression;
        EXPECT_TRUE(Logged(mark, 26, c.code)) << c.expression;
    }
}

TEST_F(GuardedBuiltins, ObjectStateReadsTheParameterOfTheKeyThatTakesTheFlag)
{
    // H is declared with visible = hide: and V with visible = show:, so asking for the declared
    // flag gives 1 and for the other flag 0.
    const struct {
        const char* expression;
        double expected;  // NAN: refused with (26,91)
    } cases[] = {
        {"objectState(H, hide:)", 1}, {"objectState(H, show:)", 0},     {"objectState(V, show:)", 1},
        {"objectState(V, hide:)", 0}, {"objectState(H, sensor:)", NAN},  // no key of a point takes an object type
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string text = std::string("point H = point(1 [m], 2 [m], 3 [m], visible = hide:);\n"
                                             "point V = point(1 [m], 2 [m], 3 [m], visible = show:);\nscalar r = ") +
                                 c.expression + ";";
        const auto mark = Mark();
        // A NAN expectation needs isnan, since comparing with NAN by equality is never true; such
        // a case ends here, as there is no r to evaluate.
        if (std::isnan(c.expected)) {
            EXPECT_NE(Read(text), 0) << c.expression;
            EXPECT_TRUE(Logged(mark, 26, 91)) << c.expression;
            continue;
        }
        ASSERT_EQ(Read(text), 0) << c.expression << " (col " << error.column << ")";
        double value = NAN;
        ASSERT_TRUE(AsVariable(Find("r"))->CurrentValue(value)) << c.expression;
        EXPECT_EQ(value, c.expected) << c.expression;
    }
}

}  // namespace
