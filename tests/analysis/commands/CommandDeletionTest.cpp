// Deleting commands: the inline objects that only the command uses go with it, shared ones stay; the
// objects that use a command go before it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/commands/CommandDeletion.h"
#include "model/core/CoreServices.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

struct MarkingManager : ModelManager {
    void SetModified(bool flag) override { marks.push_back(flag); }
    std::vector<bool> marks;
};

class CommandDeletion : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        SetCurrentManager(&manager);
    }
    void TearDown() override
    {
        SetCurrentManager(nullptr);
        CommandTest::TearDown();
    }

    bool Live(const dmsPassport* object) const { return store->dependencyGraph.IsLive(object); }

    MarkingManager manager;
};

TEST_F(CommandDeletion, InlineParametersOnlyTheCommandUsesGoWithIt)
{
    ASSERT_EQ(Read("command c = constRK4(1 [s], 0.01 [s]);\n"
                   "command d = constRK4(2 [s], 0.02 [s]);\n"),
              0)
        << Last();
    dmsPassport* c = store->FindByName("c");
    dmsPassport* d = store->FindByName("d");
    ASSERT_TRUE(c && d);
    dmsPassport* interval = c->GetParamRaw(0);
    dmsPassport* step = c->GetParamRaw(1);
    ASSERT_TRUE(interval && step && interval->IsUnnamed() && step->IsUnnamed());
    // The named command d uses the interval as well.
    ASSERT_TRUE(d->SetParam(0, interval));
    ASSERT_EQ(interval->Users().size(), 2u);

    EXPECT_TRUE(DeleteCommand(c, true, true));
    EXPECT_EQ(store->FindByName("c"), nullptr);
    EXPECT_TRUE(Live(interval));
    EXPECT_FALSE(Live(step));
    EXPECT_EQ(d->GetParamRaw(0), interval);
    // Each deletion marks the project modified.
    EXPECT_FALSE(manager.marks.empty());
    EXPECT_EQ(manager.marks, std::vector<bool>(manager.marks.size(), true));
    EXPECT_TRUE(DeleteCommand(nullptr, true, true));
}

TEST_F(CommandDeletion, TheSequencesThatListACommandGoFirst)
{
    ASSERT_EQ(Read("command a = constRK4(1 [s], 0.01 [s]);\n"
                   "command b = constRK4(1 [s], 0.01 [s]);\n"
                   "list items = list(a, b);\n"
                   "command second = sequence(items);\n"
                   "list only = list(a);\n"
                   "command first = sequence(only);\n"),
              0)
        << Last();
    dmsPassport* a = store->FindByName("a");
    ASSERT_NE(a, nullptr);
    // The object lists that hold it and their users, in model-list order.
    std::vector<dmsPassport*> dependants;
    CollectDependentObjects(a, dependants);
    EXPECT_EQ(dependants, (std::vector<dmsPassport*>{store->FindByName("items"), store->FindByName("second"),
                                                     store->FindByName("only"), store->FindByName("first")}));

    EXPECT_TRUE(DeleteCommandWithDependents(a));
    for (const char* gone : {"a", "second", "first", "items", "only"})
        EXPECT_EQ(store->FindByName(gone), nullptr) << gone;
    EXPECT_NE(store->FindByName("b"), nullptr);
}

// An unnamed command written inside a sequence's list leaves with the sequence.
TEST_F(CommandDeletion, AnInlineCommandGoesWithItsOnlyUser)
{
    ASSERT_EQ(Read("list items = list(constRK4(1 [s], 0.01 [s]));\n"
                   "command run = sequence(items);\n"),
              0)
        << Last();
    dmsPassport* items = store->FindByName("items");
    ASSERT_NE(items, nullptr);
    // The object list holds its elements in a list of its own.
    dmsPassport* elements = items->GetParamRaw(0);
    ASSERT_NE(elements, nullptr);
    dmsPassport* inlined = elements->GetParamRaw(0);
    ASSERT_TRUE(inlined && inlined->IsUnnamed());
    std::vector<dmsPassport*> dependants;
    CollectDependentObjects(inlined, dependants);
    EXPECT_EQ(dependants, (std::vector<dmsPassport*>{items, store->FindByName("run")}));

    EXPECT_TRUE(DeleteCommandWithDependents(inlined));
    EXPECT_EQ(store->FindByName("run"), nullptr);
    EXPECT_EQ(store->FindByName("items"), nullptr);
    EXPECT_FALSE(Live(inlined));
}

// While the model is fixed for a calculation a deletion leaves the project's modified mark alone; the
// model is released afterwards without the deleted objects.
TEST_F(CommandDeletion, DeletingWhileTheModelIsFixedLeavesTheModifiedMarkAlone)
{
    ASSERT_EQ(Read("command a = constRK4(1 [s], 0.01 [s]);\n"
                   "command b = constRK4(1 [s], 0.01 [s]);\n"
                   "list items = list(a, b);\n"
                   "command all = sequence(items);\n"
                   "command c = constRK4(2 [s], 0.02 [s]);\n"),
              0)
        << Last();
    ASSERT_TRUE(store->FixModel()) << Last();
    dmsPassport* c = store->FindByName("c");
    ASSERT_NE(c, nullptr);
    dmsPassport* step = c->GetParamRaw(1);
    EXPECT_TRUE(DeleteCommand(c, true, true));
    EXPECT_FALSE(Live(step));
    EXPECT_TRUE(DeleteCommandWithDependents(store->FindByName("a")));
    EXPECT_TRUE(manager.marks.empty());
    store->ReleaseModel();
    for (const char* gone : {"a", "c", "items", "all"})
        EXPECT_EQ(store->FindByName(gone), nullptr) << gone;
    EXPECT_NE(store->FindByName("b"), nullptr);
    // The model can be fixed again without them.
    ASSERT_TRUE(store->FixModel()) << Last();
    store->ReleaseModel();
}

}  // namespace
