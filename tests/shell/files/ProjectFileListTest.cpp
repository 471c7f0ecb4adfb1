// The files a project's copy takes along: a sub-model read from a folder of its own names its files from
// there, not from the project file's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "project/ProjectFileCopy.h"
#include "shell/files/FrameTools.h"
#include "tests/model/loading/LoadingFixture.h"

namespace {

TEST_F(LoadingTest, ASubModelsFileIsFoundBesideTheSubModel)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir / "parts");
    for (const fs::path& file : {dir / "main.mlr", dir / "parts" / "sub.mlr", dir / "parts" / "data.mlr"})
        std::ofstream(file) << "scalar a = 1;\n";
    assembly* sub = SubModel("sub", "parts/sub.mlr");
    sub->sourcePath = (dir / "parts" / "sub.mlr").string();
    // A model inside the sub-model, named by the sub-model's text relative to its own folder.
    auto* file = new dmsStringDef("data.mlr");
    file->ClearName(false);
    sub->AddChild(file, true, true);
    store->objectList.Append(file);
    auto* inner = new assembly1();
    inner->SetParam(0, file);
    sub->AddChild(inner, true, true);
    store->objectList.Append(inner);

    const ProjectFileList list = CollectProjectFiles(*store, (dir / "main.mlr").string());
    ASSERT_EQ(list.files.size(), 3u);
    EXPECT_EQ(fs::path(list.files[0].path), dir / "main.mlr");
    EXPECT_EQ(fs::path(list.files[1].path), dir / "parts" / "sub.mlr");
    EXPECT_EQ(fs::path(list.files[2].path), dir / "parts" / "data.mlr");
    for (const ProjectFileRecord& record : list.files)
        EXPECT_TRUE(record.exists) << record.path;
    EXPECT_EQ(fs::path(list.baseFolder), dir.path());
}

}  // namespace
