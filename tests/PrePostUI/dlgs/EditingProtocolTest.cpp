// Taking a command into editing, writing the result back and rolling it back, on a model read from text.
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "model/core/EditingServices.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

class EditingProtocol : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar a = 1;\nscalar b = 2;\nstring label = \"x\";\n"
                       "command modes = normalModes();\n"),
                  0);
        command = store->FindByName("modes");
        ASSERT_NE(command, nullptr);
        ASSERT_GE(command->GetParamCount(), 1);
        flushMessages();
    }
    dmsPassport* command = nullptr;
};

TEST_F(EditingProtocol, ValueTextKinds)
{
    const struct {
        const char* text;
        int status, kind;
    } cases[] = {
        {"", 1, 0},       {"5", 1, 2},  {".5", 1, 2}, {"a+b", 1, 2}, {"a b", 1, 2},
        {"x.y_$1", 1, 1}, {"a", 19, 1}, {"5", 19, 1}, {"", 19, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueTextKind(c.text, c.status), c.kind) << c.text << " " << c.status;
}

TEST_F(EditingProtocol, AttachByNameChecksKindAndExistence)
{
    EXPECT_TRUE(attachObjectByName(0, "a", 1021, command));
    EXPECT_EQ(command->GetParamRaw(0), store->FindByName("a"));
    flushMessages();
    EXPECT_FALSE(attachObjectByName(0, "label", 1021, command));
    EXPECT_EQ(Last(), "E: Недопустимый тип объекта при определении параметра метода");
    flushMessages();
    EXPECT_FALSE(attachObjectByName(0, "ghost", 1021, command));
    EXPECT_EQ(Last(), "E: Ссылка на неопределенный объект < ghost >");
    EXPECT_EQ(command->GetParamRaw(0), store->FindByName("a"));  // the slot keeps its object
}

TEST_F(EditingProtocol, NewSubObjectsAreListedBeforeTheirOwner)
{
    ASSERT_TRUE(attachValueFromText(0, "", 1021, command, 1));
    dmsPassport* zero = command->GetParamRaw(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_TRUE(zero->IsUnnamed());
    store->objectList.Renumber();
    EXPECT_EQ(zero->ListOrdinal() + 1, command->ListOrdinal());
    double value = -1;
    ASSERT_NE(AsVariable(zero), nullptr);
    AsVariable(zero)->Value(value);
    EXPECT_EQ(value, 0.0);
}

TEST_F(EditingProtocol, CommitDeletesReplacedUnnamedObjectsAndRollbackRestores)
{
    ASSERT_TRUE(attachFlagObject(0, true, 2312, command));
    dmsPassport* original = command->GetParamRaw(0);
    const EditingSnapshot saved = takeEditingSnapshot(command, 1801);
    EXPECT_EQ(saved.savedName, "modes");
    EXPECT_TRUE(saved.wasListed);
    const std::size_t listed = store->objectList.Size();

    // Rolled back: the new flag goes, the old one returns.
    ASSERT_TRUE(attachFlagObject(0, true, 2311, command));
    EXPECT_EQ(store->objectList.Size(), listed + 1);
    EXPECT_FALSE(applyCommandEdits(command, saved, false));
    EXPECT_EQ(command->GetParamRaw(0), original);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_TRUE(command->IsListed());

    // Committed: the replaced flag goes.
    ASSERT_TRUE(attachFlagObject(0, true, 2311, command));
    dmsPassport* fresh = command->GetParamRaw(0);
    EXPECT_TRUE(applyCommandEdits(command, saved, true));
    EXPECT_EQ(command->GetParamRaw(0), fresh);
    EXPECT_TRUE(fresh->FlagEquals(0, 2311));
    EXPECT_EQ(store->objectList.Size(), listed);
}

TEST_F(EditingProtocol, ANewCommandIsNamedAndUnlistedAgainOnRollback)
{
    auto* fresh = new dmsComNormalModes();
    const EditingSnapshot saved = takeEditingSnapshot(fresh, 1801);
    EXPECT_FALSE(saved.wasListed);
    EXPECT_EQ(saved.savedName, makeUniqueObjectName(1801));
    const std::size_t listed = store->objectList.Size();
    flushMessages();
    EXPECT_FALSE(applyCommandName(fresh, "a"));  // another object's name
    EXPECT_EQ(Last(), "E: Повторное использование имени < a >");
    EXPECT_FALSE(fresh->IsListed());
    ASSERT_TRUE(applyCommandName(fresh, "  "));
    EXPECT_TRUE(fresh->IsListed());
    EXPECT_EQ(fresh->GetName(), saved.savedName);
    EXPECT_EQ(store->FindByName(saved.savedName), fresh);
    EXPECT_TRUE(applyCommandName(fresh, saved.savedName));  // its own name
    ASSERT_TRUE(attachNewValue(0, 3.0, fresh));
    EXPECT_FALSE(applyCommandEdits(fresh, saved, false));
    EXPECT_FALSE(fresh->IsListed());
    EXPECT_EQ(fresh->GetOwner(), nullptr);
    EXPECT_EQ(store->objectList.Size(), listed);
    // Its name left the model's scope with it: the scope must not keep an entry that the deletion leaves dangling.
    EXPECT_EQ(store->FindByName(saved.savedName), nullptr);
    deletePassportTree(fresh);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_EQ(makeUniqueObjectName(1801), saved.savedName);
}

TEST_F(EditingProtocol, DialogTextsCrossAsTheModelsCodePage)
{
    auto* fresh = new dmsComNormalModes();
    ASSERT_TRUE(ui::applyCommandName(fresh, QStringLiteral(" Формы ")));
    EXPECT_EQ(store->FindByName("\xd4\xee\xf0\xec\xfb"), fresh);
    EXPECT_EQ(ui::dialogText(fresh->GetName()), QStringLiteral("Формы"));
    EXPECT_TRUE(ui::attachValueFromText(0, QStringLiteral("a"), 1021, fresh, 1));
    EXPECT_EQ(fresh->GetParamRaw(0), store->FindByName("a"));
    fresh->SetParam(0, nullptr);
    deletePassportTree(fresh);
}

TEST_F(EditingProtocol, AFailingExtraCheckRollsBack)
{
    ASSERT_TRUE(attachFlagObject(0, true, 2312, command));
    dmsPassport* original = command->GetParamRaw(0);
    const EditingSnapshot saved = takeEditingSnapshot(command, 1801);
    const std::size_t listed = store->objectList.Size();
    int asked = 0;
    ASSERT_TRUE(attachFlagObject(0, true, 2311, command));
    EXPECT_FALSE(finishCommandEdits(command, saved, true, [&] {
        ++asked;
        return false;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(command->GetParamRaw(0), original);
    EXPECT_EQ(store->objectList.Size(), listed);
    // Not asked when the edits failed already.
    ASSERT_TRUE(attachFlagObject(0, true, 2311, command));
    EXPECT_FALSE(finishCommandEdits(command, saved, false, [&] {
        ++asked;
        return true;
    }));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(store->objectList.Size(), listed);
    ASSERT_TRUE(attachFlagObject(0, true, 2311, command));
    EXPECT_TRUE(finishCommandEdits(command, saved, true, [] { return true; }));
    EXPECT_EQ(store->objectList.Size(), listed);
}

TEST_F(EditingProtocol, ObjectNamesOfTheSettingsDialogs)
{
    auto* fresh = new dmsComNormalModes();
    const std::string free = makeUniqueObjectName(fresh->TypeCode());
    ASSERT_TRUE(applyObjectName(fresh, "", true));
    EXPECT_TRUE(fresh->IsListed());
    EXPECT_EQ(fresh->GetName(), free);
    ASSERT_TRUE(applyObjectName(fresh, " named ", false));
    EXPECT_EQ(store->FindByName("named"), fresh);
    deletePassportTree(fresh);
}

TEST_F(EditingProtocol, DeletingAListTakesItsUnnamedElements)
{
    ASSERT_EQ(Read("scalar keep = 4;\n"), 0);
    const std::size_t without = store->objectList.Size();
    ASSERT_EQ(Read("list many = list(1, 2, 3, 4, 5);\n"), 0);
    const std::size_t before = store->objectList.Size();
    dmsPassport* scalar = store->FindByName("many");
    ASSERT_NE(scalar, nullptr);
    std::vector<dmsPassport*> tree{scalar};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (dmsPassport* sub : collectSubObjects(tree[i]))
            if (sub && sub->IsUnnamed())
                tree.push_back(sub);
    ASSERT_GE(tree.size(), 6u);  // the list and its five values
    deletePassportTree(scalar);
    EXPECT_EQ(store->objectList.Size(), without);  // the model as it was before the list
    EXPECT_EQ(store->FindByName("many"), nullptr);
    EXPECT_NE(store->FindByName("keep"), nullptr);

    // The breadth-first twin leaves the same model.
    ASSERT_EQ(Read("list more = list(1, 2, 3, 4, 5);\n"), 0);
    EXPECT_EQ(store->objectList.Size(), before);
    deleteObjectTree(store->FindByName("more"));
    EXPECT_EQ(store->objectList.Size(), without);
    EXPECT_NE(store->FindByName("keep"), nullptr);
}

}  // namespace
