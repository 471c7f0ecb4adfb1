/*
 * Checks the small value objects of the model and the expression tree nodes: how nodes print, how
 * lists number and release their elements, how references reach the text or flag behind them, and
 * which strings are refused. Tests that build object graphs make a store current first, link the
 * objects through SetParam or SetElement, and delete them by hand while that store still exists.
 */
#include <gtest/gtest.h>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"

namespace {

TEST(ExpressionTree, NodesHoldAtMostFiveChildrenAndDescribeThemselves)
{
    // A leaf of operation 2 prints as # with its index and one of operation 4 as $, while a node
    // with children prints its operation and the children in brackets.
    auto node = vdTreeExpr::Node(43, vdTreeExpr::Leaf(2, 0), vdTreeExpr::Node(42, vdTreeExpr::Leaf(4, 1)));
    EXPECT_EQ(node->Describe(), "(43 #0 (42 $1))");
    auto call = vdTreeExpr::Leaf(3, 7);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(call->Add(vdTreeExpr::Leaf(2, i)));
    // The sixth child is refused with false and the five already there stay. The index 7 given to
    // the node itself does not appear in its text.
    EXPECT_FALSE(call->Add(vdTreeExpr::Leaf(2, 5)));
    EXPECT_EQ(call->ChildCount(), 5);
    EXPECT_EQ(call->Describe(), "(3 #0 #1 #2 #3 #4)");
}

class Values : public ::testing::Test {
protected:
    void SetUp() override { store.MakeCurrent(); }
    dmsObjectStore store;
};

TEST_F(Values, ObjectListElementsAreNumberedFromOne)
{
    auto* a = new dmsValue(1.0);
    auto* b = new dmsValue(2.0);
    auto* plain = new dmsList();
    ASSERT_TRUE(plain->SetElement(0, a));
    ASSERT_TRUE(plain->SetElement(1, b));
    auto* list = new dmsObjList(5, 2);
    // The plain list counts its places from 0, while TargetElement of the object list counts from
    // 1, so place 0 is element 1. Numbers outside 1 to 2, zero and negative ones included, give
    // null.
    list->SetParam(0, plain);
    const struct {
        int n;
        dmsPassport* expected;
    } cases[] = {{0, nullptr}, {1, a}, {2, b}, {3, nullptr}, {-1, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(list->TargetElement(c.n), c.expected) << c.n;
    EXPECT_EQ(list->ElementCount(), 2);
    // A list cannot be attached to itself, and the same list can be attached only once.
    EXPECT_FALSE(list->Attach(list));
    auto* other = new dmsObjList(5, 2);
    EXPECT_TRUE(list->Attach(other));
    EXPECT_FALSE(list->Attach(other));
    for (dmsPassport* p : std::initializer_list<dmsPassport*>{list, other, plain, a, b})
        delete p;
}

TEST_F(Values, ReferencesAnswerWithTheirTargetsText)
{
    auto* text = new dmsStringDef("tire");
    auto* ref = new dmsStringRef();
    ref->SetParam(0, text);
    auto* refRef = new dmsStringRef();
    refRef->SetParam(0, ref);
    // The text is found through two references in a row, and GetTarget also goes to the end of the
    // chain, not to the next reference.
    EXPECT_EQ(StringTextOf(refRef), "tire");
    EXPECT_EQ(refRef->GetTarget(), text);
    auto* flag = new dmsFLAG(17);
    auto* flagRef = new dmsRefFLAG();
    // A reference without a target answers 0 instead of failing.
    EXPECT_EQ(flagRef->FlagValue(), 0);
    flagRef->SetParam(0, flag);
    EXPECT_EQ(flagRef->FlagValue(), 17);
    // References go before the objects they point to.
    for (dmsPassport* p : std::initializer_list<dmsPassport*>{flagRef, flag, refRef, ref, text})
        delete p;
}

}  // namespace

namespace {

TEST(StringValue, ADoubleQuoteIsRefusedAndTheTextKept)
{
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {
        {"plain", true},       {"", true},    {"it's ok; /* not a comment */", true},
        {"say \"hi\"", false}, {"\"", false}, {"tail\"", false},
    };
    // Each row starts from a known text, so a refused one shows as the old text kept. A message
    // must appear exactly when the text is refused; an empty text is accepted without one.
    for (const auto& c : cases) {
        dmsStringDef value("before");
        const std::uint64_t messages = messageCount();
        EXPECT_EQ(value.SetText(c.text), c.accepted) << c.text;
        EXPECT_EQ(value.Text(), c.accepted ? std::string(c.text) : std::string("before")) << c.text;
        EXPECT_EQ(messageCount() > messages, !c.accepted) << c.text;
    }
    const std::uint64_t messages = messageCount();
    dmsStringDef value;
    ASSERT_FALSE(value.SetText("a\"b"));
    // Makes sure a message was added before the last one is read; otherwise an older message could
    // be compared.
    ASSERT_GT(messageCount(), messages);
    EXPECT_EQ(toUtf8(lastMessageText(true)), "E: Значение строки должно быть задано без кавычек");
}

}  // namespace

namespace {

// A list kind that keeps its elements itself, as the generated and selection lists do.
class StoringList : public dmsObjList {
public:
    StoringList() : dmsObjList(5, 2) {}
    using dmsObjList::StoreElements;
};

// An element of a list that keeps its own copy of its elements goes: the list lets it go at once (its
// place stays empty until the list is built again), and the list and its plain list are to be checked
// again before the model is fixed. The list kept the deleted element, and what read it read freed memory.
TEST(ObjectListDeletion, AListLetsADeletedElementGoAndIsCheckedAgain)
{
    dmsObjectStore store;
    store.MakeCurrent();
    auto* a = new dmsValue(1.0);
    auto* b = new dmsValue(2.0);
    auto* plain = new dmsList();
    ASSERT_TRUE(plain->SetElement(0, a));
    ASSERT_TRUE(plain->SetElement(1, b));
    auto* list = new StoringList();
    list->SetParam(0, plain);
    // The list now holds its own copy of the pointers beside the plain list, so deleting an
    // element has to clear it here as well.
    list->StoreElements({a, b});
    ASSERT_EQ(list->TargetElement(2), b);
    // Deleting b empties its place without closing the gap, so a remains element 1 and element 2
    // becomes null.
    delete b;
    EXPECT_EQ(list->StoredElements(), (std::vector<dmsPassport*>{a, nullptr}));
    EXPECT_EQ(list->TargetElement(1), a);
    EXPECT_EQ(list->TargetElement(2), nullptr);
    EXPECT_TRUE(store.HasLostInput(list));
    EXPECT_TRUE(store.HasLostInput(plain));
    // Only what held b is marked for a new check; the remaining element lost nothing.
    EXPECT_FALSE(store.HasLostInput(a));
    for (dmsPassport* p : std::initializer_list<dmsPassport*>{list, plain, a})
        delete p;
}

}  // namespace
