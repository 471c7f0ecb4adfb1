// Parse-tree nodes: children of every count up to five, in order, with null children keeping their
// place, through building, adding, copying and freeing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/core/SmallBlockPool.h"
#include "model/values/ModelValues.h"

namespace {

using Tree = std::unique_ptr<vdTreeExpr>;

Tree L(int index) { return vdTreeExpr::Leaf(2, index); }

// A call (op 3) with leaves #0 .. #count-1 added one by one; a negative index adds a null child.
Tree CallWith(const std::vector<int>& indices)
{
    auto call = vdTreeExpr::Leaf(3, 9);
    for (int index : indices)
        EXPECT_TRUE(call->Add(index < 0 ? nullptr : L(index)));
    return call;
}

TEST(ExpressionTree, ChildrenOfEveryCountKeepTheirOrder)
{
    const struct {
        std::vector<int> indices;
        const char* described;
    } cases[] = {
        {{}, "(3)"},
        {{0}, "(3 #0)"},
        {{0, 1}, "(3 #0 #1)"},
        {{0, 1, 2}, "(3 #0 #1 #2)"},
        {{4, 3, 2, 1}, "(3 #4 #3 #2 #1)"},
        {{0, 1, 2, 3, 4}, "(3 #0 #1 #2 #3 #4)"},
    };
    for (const auto& c : cases) {
        const Tree call = CallWith(c.indices);
        const int n = static_cast<int>(c.indices.size());
        ASSERT_EQ(call->ChildCount(), n) << c.described;
        EXPECT_EQ(call->Describe(), c.described);
        for (int k = 0; k < n; ++k) {
            ASSERT_NE(call->Child(k), nullptr) << c.described << " child " << k;
            EXPECT_EQ(call->Child(k)->index, c.indices[static_cast<std::size_t>(k)]) << c.described;
            EXPECT_EQ(call->Child(k)->ChildCount(), 0) << c.described;
        }
        EXPECT_EQ(call->Child(-1), nullptr) << c.described;
        EXPECT_EQ(call->Child(n), nullptr) << c.described;
        EXPECT_EQ(call->Child(vdTreeExpr::kMaxChildren), nullptr) << c.described;
        // The copy has the same shape, in nodes of its own.
        const Tree copy = vdExpression::CloneTree(call.get());
        EXPECT_EQ(copy->Describe(), c.described);
        for (int k = 0; k < n; ++k)
            EXPECT_NE(copy->Child(k), call->Child(k));
    }
}

TEST(ExpressionTree, OperationsLeaveOutNullOperandsAndNullChildrenKeepTheirPlace)
{
    const struct {
        Tree node;
        const char* described;
    } cases[] = {
        {vdTreeExpr::Node(42, L(7)), "(42 #7)"},
        {vdTreeExpr::Node(43, nullptr, L(1)), "(43 #1)"},
        {vdTreeExpr::Node(74, L(0), nullptr, L(2)), "(74 #0 #2)"},
        {vdTreeExpr::Node(74, L(0), L(1), vdTreeExpr::Node(45, L(2), L(3))), "(74 #0 #1 (45 #2 #3))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.node->Describe(), c.described);

    // A null child counts and keeps the children after it in place, in the node and in its copy.
    const Tree call = CallWith({0, -1, 2});
    ASSERT_EQ(call->ChildCount(), 3);
    EXPECT_EQ(call->Child(1), nullptr);
    EXPECT_EQ(call->Child(2)->index, 2);
    const Tree copy = vdExpression::CloneTree(call.get());
    ASSERT_EQ(copy->ChildCount(), 3);
    EXPECT_EQ(copy->Child(0)->index, 0);
    EXPECT_EQ(copy->Child(1), nullptr);
    EXPECT_EQ(copy->Child(2)->index, 2);
    // The empty slot shows in the diagnostic form instead of being followed.
    EXPECT_EQ(call->Describe(), "(3 #0 _ #2)");
    EXPECT_EQ(copy->Describe(), "(3 #0 _ #2)");

    // A full node refuses a sixth child and keeps its five.
    const Tree full = CallWith({0, 1, 2, 3, 4});
    EXPECT_FALSE(full->Add(L(5)));
    EXPECT_EQ(full->Describe(), "(3 #0 #1 #2 #3 #4)");
}

TEST(ExpressionTree, ArgumentsAreMarkedThroughEveryChild)
{
    // $0 under the first child of a binary node, $2 under the last child of a call of five, $4 nowhere.
    auto call = vdTreeExpr::Leaf(3, 0);
    for (int k = 0; k < 4; ++k)
        call->Add(L(k));
    call->Add(vdTreeExpr::Node(42, vdTreeExpr::Leaf(4, 2)));
    const Tree tree = vdTreeExpr::Node(43, vdTreeExpr::Node(45, vdTreeExpr::Leaf(4, 0), L(0)), std::move(call));
    std::vector<bool> marks(5, false);
    std::uint8_t unmarked = 3;
    EXPECT_FALSE(tree->MarkUsedArguments(marks, unmarked));
    EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(unmarked, 1);
}

// Operations made with their children at once keep them in the node's block; children added afterwards
// move them to an array of their own. Either way the order holds and freeing the tree gives every node
// back to the pool.
TEST(ExpressionTree, OperationsMadeWithTheirChildrenGrowAndFreeLikeAnyOther)
{
    const std::size_t before = SmallBlockPool::LiveBlocks();
    {
        Tree two = vdTreeExpr::Node(43, L(0), L(1));
        Tree three = vdTreeExpr::Node(74, L(2), L(3), L(4));
        EXPECT_EQ(two->Describe(), "(43 #0 #1)");
        EXPECT_EQ(three->Describe(), "(74 #2 #3 #4)");
        // Grown past the children it was made with, then to the limit.
        EXPECT_TRUE(two->Add(L(5)));
        EXPECT_TRUE(two->Add(L(6)));
        EXPECT_TRUE(two->Add(L(7)));
        EXPECT_FALSE(two->Add(L(8)));
        EXPECT_EQ(two->Describe(), "(43 #0 #1 #5 #6 #7)");
        EXPECT_TRUE(three->Add(std::move(two)));
        EXPECT_EQ(three->Describe(), "(74 #2 #3 #4 (43 #0 #1 #5 #6 #7))");
        const Tree copy = vdExpression::CloneTree(three.get());
        EXPECT_EQ(copy->Describe(), three->Describe());
        // Every node is a block of the pool: the two operations made with their children (in larger
        // blocks), the leaves (3 + 5) and every node of the copy (10, made one by one).
        EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 2 + 8 + 10);
    }
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before);

    // A sum as deep as it is long is freed without a recursion per level.
    {
        Tree sum = L(0);
        for (int k = 1; k < 200000; ++k)
            sum = vdTreeExpr::Node(43, std::move(sum), L(k));
        EXPECT_EQ(SmallBlockPool::LiveBlocks(), before + 200000 + 199999);
    }
    EXPECT_EQ(SmallBlockPool::LiveBlocks(), before);
}

}  // namespace
