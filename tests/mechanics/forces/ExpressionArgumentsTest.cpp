// Which arguments an expression function uses: the marks of the walk over its parse tree, and the
// early end of the walk once every argument is marked.
#include <gtest/gtest.h>

#include <string>

#include "tests/mechanics/forces/TwoBodyElement.h"

namespace {

dmsFuncExpression* Function(ReadModel& m, const char* name)
{
    return dynamic_cast<dmsFuncExpression*>(m.root->FindChild(name));
}

}  // namespace

TEST(ExpressionArguments, MarksOfTheUsedArguments)
{
    ReadModel m;
    ASSERT_EQ(m.Read("function both(a[], b[]) = #a * #b + 1;\n"
                     "function first(a[], b[]) = #a * 2 + #a * #a;\n"
                     "function second(a[], b[]) = 3 + #b;\n"
                     "function neither(a[], b[]) = 3;\n"
                     "function none = 3;\n"),
              0);
    struct Case {
        const char* name;
        bool all;
        std::vector<bool> marks;
    };
    const Case cases[] = {
        {"both", true, {true, true}},
        {"first", false, {true, false}},
        {"second", false, {false, true}},
        {"neither", false, {false, false}},
        {"none", true, {}},
    };
    for (const Case& c : cases) {
        dmsFuncExpression* f = Function(m, c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(f->UsesAllArguments(), c.all) << c.name;
        EXPECT_EQ(f->UsedArguments(), c.marks) << c.name;
        // Asking again starts from cleared marks.
        EXPECT_EQ(f->UsesAllArguments(), c.all) << c.name;
        EXPECT_EQ(f->UsedArguments(), c.marks) << c.name;
    }
}

TEST(ExpressionArguments, WalkCountsEachArgumentOnceAndStopsWhenAllAreMarked)
{
    // (+ (* $0 $1) (- $0 $7)): both arguments are marked inside the first subtree; the walk ends there
    // with the marks of a full walk, and the reference past the marks in the second is never reached.
    auto tree = vdTreeExpr::Node(10, vdTreeExpr::Node(12, vdTreeExpr::Leaf(4, 0), vdTreeExpr::Leaf(4, 1)),
                                 vdTreeExpr::Node(11, vdTreeExpr::Leaf(4, 0), vdTreeExpr::Leaf(4, 7)));
    std::vector<bool> marks(2, false);
    std::uint8_t unmarked = 2;
    EXPECT_TRUE(tree->MarkUsedArguments(marks, unmarked));
    EXPECT_EQ(marks, (std::vector<bool>{true, true}));
    EXPECT_EQ(unmarked, 0);

    // Three arguments, the second never used, the first used twice: counted down once.
    std::vector<bool> three(3, false);
    std::uint8_t left = 3;
    EXPECT_FALSE(tree->MarkUsedArguments(three, left));
    EXPECT_EQ(three, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(left, 1);

    // No arguments: true at the root.
    std::vector<bool> empty;
    std::uint8_t zero = 0;
    EXPECT_TRUE(tree->MarkUsedArguments(empty, zero));
}
