#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>

#include "base/TextCodec.h"
#include "model/sources/ModelSource.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::TempDir;
using mekvora::test::writeFile;

std::optional<std::string> ReadAll(bool packed, const std::string& name, ModelSourceServices services = {})
{
    SetModelSourceServices(std::move(services));
    std::unique_ptr<std::istream> stream;
    OpenModelSource(packed, stream, name, std::ios_base::in);
    SetModelSourceServices({});
    if (!stream)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(*stream), {});
}

ModelSourceServices Library(std::map<std::string, std::string> packed, std::map<std::string, std::string> modules,
                            std::map<std::string, std::string> builtins)
{
    ModelSourceServices s;
    auto find = [](std::map<std::string, std::string> table) {
        return [table](const std::string& name) -> std::optional<std::string> {
            auto it = table.find(name);
            if (it == table.end())
                return std::nullopt;
            return it->second;
        };
    };
    s.packedFile = find(std::move(packed));
    s.moduleFile = find(std::move(modules));
    s.builtinText = find(std::move(builtins));
    s.mergedModel = [](const std::string& text, const std::string& model) -> std::optional<std::string> {
        if (model != "Lib.Wheel")
            return std::nullopt;
        return "library wheel + [" + text + "]";
    };
    return s;
}

// A model names its files in 8-bit text (Windows-1251); a file in a folder with a Cyrillic name is found by it.
TEST(ModelSource, AFileInAFolderWithACyrillicNameIsRead)
{
    TempDir dir;
    const auto file = dir / "Данные" / "таблица.txt";
    writeFile(file.string(), "1 2\r\n3 4");
    EXPECT_EQ(ReadAll(false, fromUtf8(file.string())), "1 2\n3 4");
}

// A folder named where a file is expected opens no source: its first read threw out of the reading and aborted the
// whole model's loading ("basic_filebuf::underflow ... Is a directory").
TEST(ModelSource, AFolderNamedAsAFileOpensNoSource)
{
    TempDir dir;
    const auto folder = dir / "таблицы.tbl";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(ReadAll(false, fromUtf8(folder.string())), std::nullopt);
}

TEST(ModelSource, PackedFilesComeFirst)
{
    TempDir dir;
    const std::string disk = (dir / "m.mlr").string();
    writeFile(disk, "on disk");
    auto services = Library({{disk, "packed text"}}, {}, {});
    EXPECT_EQ(ReadAll(true, disk, services), "packed text");
    // Without the packed mark the file on disk is read.
    EXPECT_EQ(ReadAll(false, disk, services), "on disk");
}

TEST(ModelSource, PackedModelNamingALibraryModelIsMerged)
{
    const std::string named = "set modelName = \"Lib.Wheel\"; scalar a = 1;";
    const std::string unknown = "set modelName = \"Lib.None\";";
    const std::string emptyName = "set modelName = \"\"; scalar a = 1;";
    auto services = Library({{"a.mlr", named}, {"b.mlr", unknown}, {"c.mlr", emptyName}}, {}, {});
    EXPECT_EQ(ReadAll(true, "a.mlr", services), "library wheel + [" + named + "]");
    // No library model of that name (a model that names itself): the text as it stands, as from a disk file.
    EXPECT_EQ(ReadAll(true, "b.mlr", services), unknown);
    EXPECT_EQ(ReadAll(true, "c.mlr", services), emptyName);
}

TEST(ModelSource, FilesOnDiskInheritLibraryModelsExceptStandardModels)
{
    TempDir dir;
    const std::string text = "set modelName = \"Lib.Wheel\";\r\nscalar a = 1;";
    writeFile(dir / "m.mlr", text);
    writeFile(dir / "m.mlt", text);
    auto services = Library({}, {}, {});
    EXPECT_EQ(ReadAll(false, (dir / "m.mlr").string(), services),
              "library wheel + [set modelName = \"Lib.Wheel\";\nscalar a = 1;]");
    EXPECT_EQ(ReadAll(false, (dir / "m.mlt").string(), services), "set modelName = \"Lib.Wheel\";\nscalar a = 1;");
}

TEST(ModelSource, LibraryNames)
{
    TempDir dir;
    writeFile(dir / "module.mlt", "module text\r\n");
    auto services = Library({}, {{"::Wheels.Small", (dir / "module.mlt").string()}}, {{":Pendulum", "builtin"}});
    struct Case {
        const char* name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"::Wheels.Small", "module text\n"},
        {"::Wheels", std::nullopt},  // a folder or an unknown module
        {"::", std::nullopt},
        {":Pendulum", "builtin"},
        {":", std::nullopt},
        {":Missing", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(false, c.name, services), c.expected) << c.name;
}

TEST(ModelSource, TextModeFoldsLineEndsBinaryKeepsThem)
{
    TempDir dir;
    const std::string path = (dir / "t.tbl").string();
    writeFile(path, "a\r\nb\rc\r\n");
    EXPECT_EQ(ReadAll(false, path), "a\nb\rc\n");
    std::unique_ptr<std::istream> stream;
    OpenModelSource(false, stream, path, std::ios_base::in | std::ios_base::binary);
    ASSERT_TRUE(stream);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(*stream), {}), "a\r\nb\rc\r\n");
    EXPECT_EQ(ReadAll(false, (dir / "missing.tbl").string()), std::nullopt);
}

}  // namespace
