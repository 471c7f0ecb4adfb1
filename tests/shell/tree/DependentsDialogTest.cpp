// Deleting an object that others use, through the Del key over the reference book's tree: what the dependents
// dialog lists, when it is not needed at all, and the refusal of an object bound into an assembly's parameter.
#include <QListWidget>
#include <QTest>

#include "base/TextCodec.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/core/CoreServices.h"
#include "shell/tree/DependentsDialog.h"
#include "shell/tree/ReferenceTree.h"
#include "tests/shell/tree/TreeFixture.h"
#include "tests/support/TempDir.h"

using namespace vdtree;

namespace {

class DependentsDialogTest : public TreeFixture {
protected:
    void SetUp() override
    {
        const auto sub = dir.path() / "part.mlt";
        mekvora::test::writeFile(sub, "scalar typeM = 1;\nscalar other = 1;\nset parameters = ( typeM, other );\n");
        const auto project = dir.path() / "dependents.mlr";
        mekvora::test::writeFile(project, "set units = SI;\nscalar x = 2;\nscalar k = 3;\nscalar y = x + 1;\n"
                                          "scalar z = 5;\npoint Q = point(z * 1 [m], 0 [m], 0 [m]);\n"
                                          "string st = \"" +
                                              sub.generic_string() +
                                              "\";\nassembly a2 = assembly2( st, #scalar typeM = k );\n");
        ru::install_kernel_session_factory();
        MakeFrame();
        OpenThroughMenu(fromUtf8(project.string()));
        store = dmsObjectStore::Current();
        ASSERT_NE(store, nullptr) << OutputText();
        tree = std::make_unique<ReferenceTree>();
        tree->resize(300, 500);
        tree->show();
        tree->FillTypeTree(Root(), 1021);
        // The dialog is answered OK, and what it lists is kept.
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(QMessageBox::Yes);
            }
            dialogs.push_back(dialog.objectName().toStdString());
            if (auto* list = dialog.findChild<QListWidget*>(QStringLiteral("DependentsList")))
                for (int i = 0; i < list->count(); ++i)
                    listed.push_back(list->item(i)->text().toStdString());
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override
    {
        tree.reset();
        TreeFixture::TearDown();
    }
    bool DeleteByKey(const char* name)
    {
        QTreeWidgetItem* item = tree->LocateObjectItem(Object(name));
        if (!item)
            return false;
        tree->setCurrentItem(item);
        tree->setFocus();
        QTest::keyClick(tree.get(), Qt::Key_Delete);
        return true;
    }
    std::unique_ptr<ReferenceTree> tree;
    std::vector<std::string> listed;
};

TEST_F(DependentsDialogTest, NamedDependentsAreListedAndGoWithTheObject)
{
    ASSERT_TRUE(DeleteByKey("x"));
    EXPECT_EQ(dialogs, (std::vector<std::string>{"DELETEDEPENDENT"}));
    EXPECT_EQ(listed, (std::vector<std::string>{"y"}));
    EXPECT_EQ(Object("x"), nullptr);
    EXPECT_EQ(Object("y"), nullptr);
}

// Only an unnamed expression uses z: there is nothing to ask about, and the object goes at once.
TEST_F(DependentsDialogTest, AnObjectWhoseDependentsAreAllUnnamedGoesWithoutTheDialog)
{
    ASSERT_FALSE(OutsideUsers(Object("z")).empty());
    ASSERT_TRUE(DeleteByKey("z"));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(Object("z"), nullptr);
}

// k is bound to the formal parameter typeM of the assembly: the refusal is shown in a box and nothing goes.
TEST_F(DependentsDialogTest, AnObjectBoundIntoAnAssemblysParameterIsRefusedInABox)
{
    ASSERT_TRUE(DeleteByKey("k"));
    EXPECT_TRUE(dialogs.empty());
    ASSERT_EQ(boxes.size(), 1u) << OutputText();
    EXPECT_EQ(boxes[0].rfind("E: ", 0), 0u) << boxes[0];
    EXPECT_NE(boxes[0].find("k"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("a2.typeM"), std::string::npos) << boxes[0];
    EXPECT_NE(Object("k"), nullptr);
}

}  // namespace
