#include "PrePostUI/dlgs/DirTreeView.h"
#include "PrePostUI/dlgs/FileListView.h"

#include <QApplication>
#include <QMetaType>
#include <QSignalSpy>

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
    EXPECT_EQ(tree.nodePaths(), (QStringList{":", ":moduleW", ":moduleW/parts"}));
    tree.setFileSpace(FileSpace::Computer);
    EXPECT_EQ(tree.nodePaths(), QStringList{"Этот компьютер"});
    tree.setFileSpace(FileSpace::Unset);
    EXPECT_TRUE(tree.nodePaths().isEmpty());
    EXPECT_EQ(tree.property("fileSpace").value<FileSpace>(), FileSpace::Unset);
}

}  // namespace
