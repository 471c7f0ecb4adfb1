// A definition typed over the text of a function defined by an expression: read again, renaming the function
// when its head changes; a faulty one leaves the function as it was, with the reader's error shown.
#include <QLineEdit>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "base/TextCodec.h"
#include "model/core/TypeCodes.h"
#include "model/writer/ModelTextWriter.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"

namespace {

namespace fs = std::filesystem;

class TypedDefinition : public TreeFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        OpenThroughMenu(ExampleCopy("pendulum.mlr"));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr);
        shell->AddBroadcastListener(&listener);
        tree = std::make_unique<vdtree::ReferenceTree>();
        tree->resize(300, 500);
        tree->show();
    }
    void TearDown() override
    {
        tree.reset();
        TreeFixture::TearDown();
    }
    // The text item of the function in its relation tree of usage.
    QTreeWidgetItem* DefinitionItem(dmsPassport* function)
    {
        tree->FillRelationTree(function, vdtree::kUsage);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        if (!root || root->childCount() != 1)
            return nullptr;
        return root->child(0);
    }
    static std::string Text(dmsPassport* object)
    {
        std::string text = object->GetValueText();
        return toUtf8(text.empty() ? object->GetRefText() : text);
    }
    std::unique_ptr<vdtree::ReferenceTree> tree;
};

TEST_F(TypedDefinition, ANewDefinitionIsReadAndAFaultyOneLeavesTheFunction)
{
    dmsPassport* torque = Object("torque");
    ASSERT_NE(torque, nullptr);
    QTreeWidgetItem* item = DefinitionItem(torque);
    ASSERT_NE(item, nullptr);
    const std::string before = Text(torque);
    EXPECT_EQ(item->text(0).toStdString(), before);
    EXPECT_NE(before.find("sin(#phi)"), std::string::npos) << before;

    // Faulty: the reader's error is in the output window, the editor opens again, nothing changed.
    const std::size_t logged = OutputText().size();
    EXPECT_FALSE(tree->ApplyLabel(item, QStringLiteral("torque(phi[rad]) = 2 * * sin(#phi)")));
    EXPECT_GT(OutputText().size(), logged);
    EXPECT_EQ(tree->reopenedText(), QStringLiteral("torque(phi[rad]) = 2 * * sin(#phi)"));
    EXPECT_EQ(Object("torque"), torque);
    EXPECT_EQ(Text(torque), before);
    EXPECT_FALSE(vdManager_5s::Current()->IsModified());
    tree->closePersistentEditor(item, 0);

    // Quoted and new: read again in place.
    ASSERT_TRUE(tree->ApplyLabel(item, QStringLiteral("\"torque(phi[rad]) = 3 [N m] * sin(#phi)\"")));
    EXPECT_EQ(Object("torque"), torque);
    EXPECT_NE(Text(torque).find("3"), std::string::npos) << Text(torque);
    EXPECT_EQ(item->text(0).toStdString(), Text(torque));
    EXPECT_TRUE(vdManager_5s::Current()->IsModified());
    shell->PumpMessages(false);
    EXPECT_GE(listener.Count(6038, torque), 1);

    // A new head renames the function.
    item = DefinitionItem(torque);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(tree->ApplyLabel(item, QStringLiteral("twist(phi[rad]) = 3 [N m] * sin(#phi)")));
    EXPECT_EQ(store->FindByName("twist"), torque);
    EXPECT_EQ(store->FindByName("torque"), nullptr);
}

// A head naming another object: the name table refuses it, and the function keeps its name and the head of its
// text, so that the model is not written out with two definitions of that name.
TEST_F(TypedDefinition, AHeadNamingAnotherObjectIsRefusedAndTheTextKeepsItsOwnHead)
{
    dmsPassport* torque = Object("torque");
    ASSERT_NE(torque, nullptr);
    QTreeWidgetItem* item = DefinitionItem(torque);
    ASSERT_NE(item, nullptr);
    const std::size_t logged = OutputText().size();
    EXPECT_FALSE(tree->ApplyLabel(item, QStringLiteral("title(phi[rad]) = 3 [N m] * sin(#phi)")));
    EXPECT_GT(OutputText().size(), logged);
    EXPECT_EQ(tree->reopenedText(), QStringLiteral("title(phi[rad]) = 3 [N m] * sin(#phi)"));
    EXPECT_EQ(Object("torque"), torque);
    EXPECT_EQ(Text(torque).rfind("torque(", 0), 0u) << Text(torque);
    std::string model;
    modeltext::WriteModelText(model, *store->Root(), false);
    EXPECT_EQ(model.find("function title("), std::string::npos) << model;
    EXPECT_NE(model.find("function torque("), std::string::npos) << model;
}

TEST_F(TypedDefinition, RenamingAFunctionRewritesTheHeadOfItsText)
{
    // A function nothing else uses (a used one is not renamed: its users hold its name).
    const fs::path file = dir.path() / "spare.mlr";
    std::ofstream(file) << "set units = SI;\nfunction spare(x[m]) = 2 * #x;\n";
    OpenThroughMenu(fromUtf8(file.string()));
    store = dmsObjectStore::Current();
    dmsPassport* spare = Object("spare");
    ASSERT_NE(spare, nullptr) << OutputText();
    tree->FillTypeTree(Root(), typecode::FUNCTION);
    QTreeWidgetItem* item = tree->LocateObjectItem(spare);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(tree->ApplyLabel(item, QStringLiteral("twice")));
    EXPECT_EQ(store->FindByName("twice"), spare);
    const std::string text = Text(spare);
    EXPECT_EQ(text.rfind("twice(", 0), 0u) << text;
    EXPECT_NE(text.find("2 * #x"), std::string::npos) << text;
}

}  // namespace
