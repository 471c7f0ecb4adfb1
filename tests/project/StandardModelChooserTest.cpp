/*
 * Drives the model chooser dialog through its widgets and checks which folder it shows, which path
 * it hands back and what it remembers between uses. Built-in paths begin with ":" and paths of a
 * user library with "::"; both run through the same list, tree and history combo box. The last
 * folder and the user library's directory live in the PathSettings singleton, so the fixture
 * clears them before each test. A test that needs a starting folder sets it before constructing
 * the chooser.
 */
#include "project/ui/StandardModelChooser.h"

#include "PrePostUI/dlgs/DirTreeView.h"
#include "PrePostUI/dlgs/FileListView.h"
#include "base/PathSettings.h"
#include "project/library/ModelLibrary.h"
#include "tests/project/UiTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace vd::window;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

// Initialising this variable registers the environment before main runs; GoogleTest then owns the
// object and deletes it, so it must not be freed here.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new mekvora::test::QtEnvironment);

// The folder the replaced question returns. Empty acts as a cancelled choice, which is what SetUp
// leaves for every test.
QString folderAnswer;
QString answerFolder(QWidget*, const QString&, const QString&) { return folderAnswer; }

class ChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PathSettings::instance().modelChooserDir.clear();
        PathSettings::instance().user_model_dir.clear();
        ModelLibrary::Load(temp.path().string());  // no "!_modules": keeps whatever was loaded
        // The hook is static and shared by all choosers. Without the replacement, a click on the
        // user library button would not get its answer from folderAnswer.
        StandardModelChooser::askFolder = answerFolder;
        folderAnswer.clear();
    }
    // Reads the combo box's items in order; they serve as the visited folders that back and
    // forward step through.
    QStringList history(const StandardModelChooser& chooser) const
    {
        QStringList items;
        for (int i = 0; i < chooser.ui->dir->count(); ++i)
            items << chooser.ui->dir->itemText(i);
        return items;
    }
    TempDir temp;
};

TEST_F(ChooserTest, FirstChooserOpensAtTheBuiltinRoot)
{
    StandardModelChooser chooser(true);
    EXPECT_EQ(chooser.ui->list->currentFolder(), ":");
    EXPECT_EQ(chooser.ui->list->entries(), QStringList{":moduleW"});
    EXPECT_FALSE(chooser.ui->button_back->isEnabled());
    EXPECT_FALSE(chooser.ui->button_forward->isEnabled());
    EXPECT_FALSE(chooser.ui->button_up->isEnabled());
    EXPECT_TRUE(chooser.ui->button_user_dir->isHidden());
    EXPECT_FALSE(chooser.ui->button_user->isChecked());
    EXPECT_EQ(chooser.ui->tree->fileSpace(), FileSpace::Model);
    EXPECT_EQ(chooser.ui->tree->nodePaths(), (QStringList{":", ":moduleW"}));
    EXPECT_EQ(history(chooser), QStringList{":"});
    EXPECT_TRUE(mekvora::test::saveWindowPicture(chooser, temp, "StandardModelChooser"));
}

// Three folders are visited but two entries remain: going back to ":moduleW" makes its existing
// entry current at index 0 instead of appending a third. That is why back is disabled and forward
// leads to ":moduleW/parts".
TEST_F(ChooserTest, HistoryMovesInsteadOfGrowing)
{
    PathSettings::instance().modelChooserDir = ":moduleW";
    StandardModelChooser chooser(true);
    EXPECT_TRUE(chooser.ui->button_up->isEnabled());
    chooser.openDir(":moduleW/parts");
    chooser.openDir(":moduleW");
    EXPECT_EQ(history(chooser), (QStringList{":moduleW", ":moduleW/parts"}));
    EXPECT_EQ(chooser.ui->dir->currentIndex(), 0);
    EXPECT_FALSE(chooser.ui->button_back->isEnabled());
    EXPECT_TRUE(chooser.ui->button_forward->isEnabled());
    QTest::mouseClick(chooser.ui->button_forward, Qt::LeftButton);
    EXPECT_EQ(chooser.ui->list->currentFolder(), ":moduleW/parts");
    QTest::mouseClick(chooser.ui->button_up, Qt::LeftButton);
    EXPECT_EQ(chooser.ui->list->currentFolder(), ":moduleW");
    EXPECT_EQ(PathSettings::instance().modelChooserDir, ":moduleW");
}

// Each block builds its own chooser, because picking a model ends the dialog and leaves
// selectedPath and viewOnly set.
TEST_F(ChooserTest, ModelsComeBackWithTheirViewFlag)
{
    {
        StandardModelChooser chooser(false);
        EXPECT_FALSE(chooser.ui->button_open->isEnabled());
        // A path that names a model, not a folder, accepts the dialog at once. This chooser was
        // built with false, so the model comes back view only.
        chooser.openDir(":moduleW/wheel");
        EXPECT_EQ(chooser.selectedPath, ":moduleW/wheel");
        EXPECT_TRUE(chooser.viewOnly);
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
    {
        StandardModelChooser chooser(true);
        chooser.openDir(":moduleW");
        // Looked up by path, so the test does not depend on the order of the entries.
        const int index = int(chooser.ui->list->entries().indexOf(":moduleW/spring"));
        chooser.ui->list->setSelectedIndex(index);
        QTest::mouseClick(chooser.ui->button_open, Qt::LeftButton);
        EXPECT_EQ(chooser.selectedPath, ":moduleW/spring");
        EXPECT_FALSE(chooser.viewOnly);
    }
    {
        StandardModelChooser chooser(true);
        chooser.openDir(":moduleW");
        chooser.ui->list->setSelectedIndex(int(chooser.ui->list->entries().indexOf(":moduleW/parts")));
        // On a folder the view button only enters it: no path is selected and the view flag stays
        // false. On a model, as below, it selects the path and sets the flag.
        QTest::mouseClick(chooser.ui->button_view, Qt::LeftButton);
        EXPECT_TRUE(chooser.selectedPath.isEmpty());
        EXPECT_EQ(chooser.ui->list->currentFolder(), ":moduleW/parts");
        EXPECT_FALSE(chooser.viewOnly);
        chooser.ui->list->setSelectedIndex(int(chooser.ui->list->entries().indexOf(":moduleW/parts/lever")));
        QTest::mouseClick(chooser.ui->button_view, Qt::LeftButton);
        EXPECT_EQ(chooser.selectedPath, ":moduleW/parts/lever");
        EXPECT_TRUE(chooser.viewOnly);
    }
    {
        StandardModelChooser chooser(true);
        chooser.ui->dir->setEditText(":moduleW/damper");
        QTest::keyClick(chooser.ui->dir->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(chooser.selectedPath, ":moduleW/damper");
    }
    {
        StandardModelChooser chooser(true);
        chooser.show();
        QTest::keyClick(&chooser, Qt::Key_Escape);
        EXPECT_TRUE(chooser.selectedPath.isEmpty());
    }
}

TEST_F(ChooserTest, UserLibraryChoice)
{
    StandardModelChooser chooser(true);
    // Cancelled: the button is unchecked again and the built-in space stays.
    QTest::mouseClick(chooser.ui->button_user, Qt::LeftButton);
    EXPECT_FALSE(chooser.ui->button_user->isChecked());
    EXPECT_EQ(chooser.ui->list->fileSpace(), FileSpace::Model);
    // Not a library: nothing changes either.
    folderAnswer = QString::fromStdString(temp.path().string());
    // The temporary folder holds no "!_modules", so the choice is refused before the setting is
    // written.
    EXPECT_FALSE(chooser.chooseUserLibrary());
    EXPECT_TRUE(PathSettings::instance().user_model_dir.empty());

    TempDir lib;
    // "axle" maps straight to a file and becomes a model; "trucks" holds a list and becomes a
    // folder. The list therefore shows both, while the tree below shows only "::" and "::trucks".
    writeFile(lib / "!_modules/m.yaml", "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - axle: a.mlr\n    - trucks:\n"
                                        "        - truck: t.mlr\n");
    writeFile(lib / "a.mlr", "set class = \"axle\";\r\n");
    // Planted directly in the combo box as a leftover from an earlier library; choosing a new one
    // has to drop it from the history.
    chooser.ui->dir->addItem("::old");
    folderAnswer = QString::fromStdString(lib.path().string());
    QTest::mouseClick(chooser.ui->button_user, Qt::LeftButton);
    EXPECT_TRUE(chooser.ui->button_user->isChecked());
    EXPECT_FALSE(chooser.ui->button_user_dir->isHidden());
    EXPECT_EQ(chooser.ui->button_user_dir->text(), folderAnswer);
    EXPECT_EQ(PathSettings::instance().user_model_dir, lib.path().string());
    EXPECT_EQ(chooser.ui->list->currentFolder(), "::");
    EXPECT_EQ(chooser.ui->list->entries(), (QStringList{"::axle", "::trucks"}));
    EXPECT_FALSE(history(chooser).contains("::old"));
    EXPECT_EQ(chooser.ui->tree->nodePaths(), (QStringList{"::", "::trucks"}));
    EXPECT_TRUE(mekvora::test::saveWindowPicture(chooser, temp, "StandardModelChooserUserLibrary"));
    // Back to the built-in space through the toggle.
    QTest::mouseClick(chooser.ui->button_user, Qt::LeftButton);
    EXPECT_EQ(chooser.ui->list->fileSpace(), FileSpace::Model);
    EXPECT_TRUE(chooser.ui->button_user_dir->isHidden());
}

}  // namespace
