#include "PrePostUI/dlgs/DirTreeView.h"
#include "PrePostUI/dlgs/FileListView.h"

#include <QApplication>
#include <QMetaType>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "project/library/ModelLibrary.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vd::window;

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance())
            app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

TEST(FileListView, OpensFoldersAndModels)
{
    EXPECT_STREQ(QMetaType::fromType<FileSpace>().name(), "vd::window::FileSpace");
    FileListView list;
    QSignalSpy files(&list, &FileListView::fileOpened);
    QSignalSpy dirs(&list, &FileListView::dirOpened);
    QSignalSpy spaces(&list, &FileListView::spaceChanged);
    QSignalSpy tops(&list, &FileListView::topDirChanged);

    EXPECT_TRUE(list.open(" :moduleW\\parts "));
    EXPECT_EQ(list.currentFolder(), ":moduleW/parts");
    EXPECT_EQ(list.entries(), (QStringList{":moduleW/parts/geomTire", ":moduleW/parts/lever"}));
    EXPECT_EQ(list.lastModelFolder, ":moduleW/parts");
    EXPECT_EQ(list.entryToolTip(1), ":moduleW/parts/lever (lever)");
    ASSERT_EQ(spaces.size(), 1);
    EXPECT_EQ(spaces[0][0].value<FileSpace>(), FileSpace::Model);
    EXPECT_EQ(tops.size(), 0);
    ASSERT_EQ(dirs.size(), 1);

    EXPECT_TRUE(list.open(1));
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][0].toString(), ":moduleW/parts/lever");
    EXPECT_EQ(list.currentFolder(), ":moduleW/parts");

    EXPECT_FALSE(list.open());  // nothing selected
    EXPECT_FALSE(list.open(7));
    EXPECT_TRUE(list.open(":nothing"));
    EXPECT_TRUE(list.open("/usr"));
    EXPECT_EQ(list.currentFolder(), ":moduleW/parts");

    EXPECT_TRUE(list.openParentDir());
    EXPECT_EQ(list.currentFolder(), ":moduleW");
    EXPECT_TRUE(list.openParentDir());
    EXPECT_EQ(list.currentFolder(), ":");
    ASSERT_EQ(tops.size(), 1);
    EXPECT_TRUE(tops[0][0].toBool());
    EXPECT_FALSE(list.openParentDir());
    EXPECT_EQ(list.lastUserModelFolder, "::");
}

TEST(DirTreeView, RootsOfTheSpaces)
{
    DirTreeView tree;
    tree.setFileSpace(FileSpace::Model);
    // The root opens at once; its sub-folders stay folded until opened.
    EXPECT_EQ(tree.nodePaths(), (QStringList{":", ":moduleW"}));
    tree.setFileSpace(FileSpace::Computer);
    EXPECT_EQ(tree.nodePaths(), QStringList{"Этот компьютер"});
    tree.setFileSpace(FileSpace::Unset);
    EXPECT_TRUE(tree.nodePaths().isEmpty());
    EXPECT_EQ(tree.property("fileSpace").value<FileSpace>(), FileSpace::Unset);
}

// A user library with Cyrillic folder names: folders to sort, to nest and to fold, seven models in one folder, and
// a model whose file is missing.
class UserLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const std::filesystem::path root(dir.path().toStdString());
        std::filesystem::create_directories(root / "!_modules");
        std::ofstream(root / "a.mlr") << "set class = \"axle\";\n";
        std::ofstream(root / "!_modules" / "m.yaml")
            << "INCLUDED:\n  CLASSES: []\n  MODELS:\n"
               "    - Beta:\n        - b1: a.mlr\n"
               "    - alpha:\n        - a1: a.mlr\n"
               "    - Alpha:\n        - Детали:\n            - Глубже:\n                - y: a.mlr\n"
               "        - Узлы:\n            - z: a.mlr\n"
               "    - Пусто:\n        - lone: a.mlr\n"
               "    - seven:\n        - s1: a.mlr\n        - s2: a.mlr\n        - s3: a.mlr\n        - s4: a.mlr\n"
               "        - s5: a.mlr\n        - s6: a.mlr\n        - s7: a.mlr\n"
               "    - gone: missing.mlr\n"
               "    - axle: a.mlr\n";
        ASSERT_TRUE(ModelLibrary::Load(root.string()));
    }
    void TearDown() override { ModelLibrary::Load("/nonexistent-library"); }
    QTemporaryDir dir;
};

TEST_F(UserLibrary, TheTreeSortsRemembersOpenFoldersAndKeepsTheSelection)
{
    DirTreeView tree;
    tree.resize(300, 400);
    tree.setFileSpace(FileSpace::UserModel);
    EXPECT_EQ(tree.nodePaths(), (QStringList{"::", "::Alpha", "::Beta", "::alpha", "::seven", "::Пусто"}));
    EXPECT_EQ(tree.rows()[1].name, "Alpha");
    EXPECT_EQ(tree.rows()[1].level, 1);
    ASSERT_TRUE(tree.toggleFolded(1));  // ::Alpha
    EXPECT_EQ(tree.nodePaths().mid(1, 3), (QStringList{"::Alpha", "::Alpha/Детали", "::Alpha/Узлы"}));
    EXPECT_EQ(tree.rows()[2].name, "Детали");
    ASSERT_TRUE(tree.toggleFolded(2));  // ::Alpha/Детали
    EXPECT_EQ(tree.nodePaths()[3], "::Alpha/Детали/Глубже");
    EXPECT_EQ(tree.rows()[3].name, "Детали/Глубже");
    EXPECT_EQ(tree.rows()[3].level, 3);
    // A folder with models only opens to nothing.
    const int empty = int(tree.nodePaths().indexOf("::Пусто"));
    const qsizetype before = tree.nodePaths().size();
    ASSERT_TRUE(tree.toggleFolded(empty));
    EXPECT_EQ(tree.nodePaths().size(), before);
    EXPECT_TRUE(tree.isUnfolded("::Пусто"));
    // The selection below a folded folder moves up with its row; inside it, it goes to the folder.
    QSignalSpy selected(&tree, &DirTreeView::dirSelected);
    const int beta = int(tree.nodePaths().indexOf("::Beta"));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(200, beta * tree.rowHeight() + 5));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toString(), "::Beta");
    ASSERT_TRUE(tree.toggleFolded(1));
    EXPECT_EQ(tree.nodePaths()[tree.selectedRow()], "::Beta");
    ASSERT_TRUE(tree.toggleFolded(1));  // opened again: the open sub-folder comes back
    EXPECT_EQ(tree.nodePaths().mid(1, 4),
              (QStringList{"::Alpha", "::Alpha/Детали", "::Alpha/Детали/Глубже", "::Alpha/Узлы"}));
    EXPECT_EQ(tree.nodePaths()[tree.selectedRow()], "::Beta");
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(200, 3 * tree.rowHeight() + 5));
    ASSERT_TRUE(tree.toggleFolded(1));
    EXPECT_EQ(tree.selectedRow(), 1);
    // A click on the arrow folds without announcing; a click below the rows selects nothing.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(tree.rows()[1].indent + 5, tree.rowHeight() + 5));
    EXPECT_TRUE(tree.isUnfolded("::Alpha"));
    selected.clear();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(200, 50 * tree.rowHeight()));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_FALSE(tree.toggleFolded(-1));
    EXPECT_FALSE(tree.toggleFolded(int(tree.rows().size())));
    // Another space and back: the open root opens again with its children.
    tree.setFileSpace(FileSpace::Model);
    EXPECT_EQ(tree.nodePaths(), (QStringList{":", ":moduleW"}));
    tree.setFileSpace(FileSpace::UserModel);
    tree.setFileSpace(FileSpace::Model);
    EXPECT_EQ(tree.nodePaths(), (QStringList{":", ":moduleW"}));
    tree.setFileSpace(FileSpace::UserModel);
    EXPECT_TRUE(tree.nodePaths().contains("::Alpha/Детали/Глубже"));
    tree.setFileSpace(FileSpace::Computer);
    EXPECT_TRUE(tree.toggleFolded(0));
    EXPECT_EQ(tree.nodePaths(), QStringList{"Этот компьютер"});
    EXPECT_FALSE(tree.isUnfolded("Этот компьютер"));
}

TEST_F(UserLibrary, TheTreeWalksWithTheKeys)
{
    DirTreeView tree;
    tree.resize(300, 400);
    tree.setFileSpace(FileSpace::UserModel);
    QSignalSpy selected(&tree, &DirTreeView::dirSelected);
    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Down);
    QTest::keyClick(&tree, Qt::Key_Right);
    QTest::keyClick(&tree, Qt::Key_Return);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toString(), "::Alpha");
    EXPECT_TRUE(tree.isUnfolded("::Alpha"));
    QTest::keyClick(&tree, Qt::Key_Left);
    EXPECT_FALSE(tree.isUnfolded("::Alpha"));
}

TEST_F(UserLibrary, TheListSignalsInOrderAndOpensTheParentAtTheLastSlash)
{
    FileListView list;
    QStringList seen;
    QObject::connect(&list, &FileListView::spaceChanged, [&](FileSpace s) { seen << QString("space %1").arg(int(s)); });
    QObject::connect(&list, &FileListView::topDirChanged, [&](bool top) { seen << QString("top %1").arg(top); });
    QObject::connect(&list, &FileListView::dirOpened, [&](const QString& p) { seen << "dir " + p; });
    QObject::connect(&list, &FileListView::fileOpened, [&](const QString& p) { seen << "file " + p; });
    EXPECT_TRUE(list.open("::Alpha\\Детали\\Глубже"));
    EXPECT_EQ(list.currentFolder(), "::Alpha/Детали/Глубже");
    EXPECT_EQ(list.lastUserModelFolder, "::Alpha/Детали/Глубже");
    ASSERT_EQ(list.listed().size(), 1u);
    EXPECT_EQ(list.listed()[0].name, "Детали/Глубже/y");
    seen.clear();
    EXPECT_TRUE(list.open(":"));
    EXPECT_EQ(seen, (QStringList{"space 2", "top 1", "dir :"}));
    EXPECT_TRUE(list.open("::Alpha/Детали/Глубже"));
    ASSERT_TRUE(list.openParentDir());
    EXPECT_EQ(list.currentFolder(), "::Alpha/Детали");
    ASSERT_TRUE(list.openParentDir());
    EXPECT_EQ(list.currentFolder(), "::Alpha");
    ASSERT_TRUE(list.openParentDir());
    EXPECT_EQ(list.currentFolder(), "::");
    EXPECT_FALSE(list.openParentDir());
    // A model opens only itself; the list and the selection stay.
    list.setSelectedIndex(0);
    seen.clear();
    EXPECT_TRUE(list.open("::axle"));
    EXPECT_EQ(seen, QStringList{"file ::axle"});
    EXPECT_EQ(list.selectedIndex(), 0);
    // A model whose file is missing is not listed.
    EXPECT_FALSE(list.entries().contains("::gone"));
    EXPECT_TRUE(list.entries().contains("::axle"));
}

TEST_F(UserLibrary, TheLargeGridLaysOutItsColumns)
{
    FileListView list;
    list.setLargePixmaps(true);
    list.open("::seven");
    ASSERT_EQ(list.entries().size(), 7);
    const int cell = list.cellSize().width();
    ASSERT_GT(cell, 0);
    list.resize(3 * cell + 2 * list.frameWidth() + 5, 400);
    list.show();
    QApplication::processEvents();
    EXPECT_EQ(list.columnCount(), 3);
    EXPECT_EQ(list.rowCount(), 3);
    list.resize(cell + 2 * list.frameWidth() + cell / 2, 400);
    QApplication::processEvents();
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.rowCount(), 7);
    list.setLargePixmaps(false);
    EXPECT_EQ(list.columnCount(), 1);
    EXPECT_EQ(list.rowCount(), 7);
    // Keys walk the entries; Enter opens; Backspace goes up.
    QSignalSpy files(&list, &FileListView::fileOpened);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0][0].toString(), "::seven/s2");
    QTest::keyClick(&list, Qt::Key_Backspace);
    EXPECT_EQ(list.currentFolder(), "::");
    list.clear();
    list.setLargePixmaps(true);
    EXPECT_TRUE(list.entries().isEmpty());
    EXPECT_EQ(list.rowCount(), 0);
}

}  // namespace
