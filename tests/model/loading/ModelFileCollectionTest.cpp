/*
 * Checks the list of files a model depends on and the folder they share. Each test gives the root
 * a path, adds sub-models that only name their files, and runs the collection over the store.
 * Nothing is written to disk, so the results come from the path texts alone.
 */
#include "model/loading/ModelFileCollection.h"
#include "tests/model/loading/LoadingFixture.h"

namespace {

TEST_F(LoadingTest, CollectsModelFilesAndTheirCommonFolder)
{
    root->sourcePath = "C:\\m\\model.mlr";
    SubModel("a", "..\\tables\\sub.mlt");
    SubModel("b", "./parts/sub2.mlt");
    SubModel("c", "D:\\data\\t.mlt");
    SubModel("d", "::lib.Wheel");
    // The same file as "b" in another case and as an absolute path: six names, root included, give
    // five entries.
    SubModel("e", "c:\\M\\PARTS\\SUB2.MLT");
    std::vector<ModelFileEntry> files;
    std::string common;
    CollectModelFiles(*store, files, common);
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& f : files)
        got.push_back({f.path, f.relativeToModel});
    const std::vector<std::pair<std::string, bool>> expected = {
        {"C:\\m\\model.mlr", true}, {"C:\\tables\\sub.mlt", true}, {"C:\\m\\parts\\sub2.mlt", true},
        {"D:\\data\\t.mlt", false}, {"::lib.Wheel", false},
    };
    EXPECT_EQ(got, expected);
    // C:\m, C:\tables and C:\m\parts share only the drive; the D: file and the library name are
    // not counted.
    EXPECT_EQ(common, "C:");
}

TEST_F(LoadingTest, CommonFolderCases)
{
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"a\\x.mlt", "b\\c\\y.mlt"}, "C:\\m"},
        {{"x.mlt"}, "C:\\m"},
        {{"D:\\o\\x.mlt"}, "C:\\m"},  // absolute names take no part
    };
    for (const auto& c : cases) {
        // A fresh store for each case, so that earlier sub-models do not add to the list and names
        // such as s0 can be used again.
        LoadingTest::TearDown();
        LoadingTest::SetUp();
        root->sourcePath = "C:\\m\\model.mlr";
        int n = 0;
        for (const auto& name : c.names)
            SubModel("s" + std::to_string(n++), name);
        std::vector<ModelFileEntry> files;
        std::string common;
        CollectModelFiles(*store, files, common);
        EXPECT_EQ(common, c.expected) << c.names.front();
    }
}

TEST_F(LoadingTest, UnsavedModelHasNoFiles)
{
    root->sourcePath.clear();
    SubModel("a", "x.mlt");
    // Filled beforehand to show that the call empties both results.
    std::vector<ModelFileEntry> files{{"stale", true}};
    std::string common = "stale";
    CollectModelFiles(*store, files, common);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(common.empty());
}

}  // namespace
