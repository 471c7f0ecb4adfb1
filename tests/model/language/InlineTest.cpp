#include "ReaderFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/loading/ModelFileCollection.h"
#include "model/sources/ModelSource.h"
#include "tests/support/TempDir.h"
#include "model/core/TypeCodes.h"

namespace {

using Inline = ReaderTest;

class InlineFiles : public ReaderTest {
protected:
    // Reads the file of the temporary folder into the root; the reader's code, 0 on success.
    int ReadFile(const std::string& name)
    {
        saMapFile source((dir / name).string());
        try {
            dmsTF reader;
            reader.ReadModel(source, root);
            return 0;
        } catch (const dmsErrorTF& e) {
            error = e;
            return e.code;
        }
    }

    std::string LastMessage() { return toUtf8(lastMessageText(true)); }

    mekvora::test::TempDir dir;
};

TEST_F(InlineFiles, RepeatedInclusionIsRefused)
{
    mekvora::test::writeFile(dir / "inc.mlr", "scalar q = 7;\r\n");
    mekvora::test::writeFile(dir / "self.mlr", "inline project \"self.mlr\";\r\n");
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"inline project \"inc.mlr\";\r\ninline project \"inc.mlr\";\r\n", 38},
        {"inline project \"inc.mlr\";\r\ninline project \"INC.mlr\";\r\n", 38},
        {"inline project \"self.mlr\";\r\n", 38},
        {"inline project \"inc.mlr\";\r\n", 0},
    };
    for (const auto& c : cases) {
        SetUp();
        mekvora::test::writeFile(dir / "main.mlr", c.text);
        EXPECT_EQ(ReadFile("main.mlr"), c.code) << c.text;
        EXPECT_LE(root->inlineFiles.size(), 1u) << c.text;
    }
    SetUp();
    mekvora::test::writeFile(dir / "main.mlr", "inline project \"inc.mlr\";\r\ninline project \"Inc.MLR\";\r\n");
    ASSERT_EQ(ReadFile("main.mlr"), 38);
    EXPECT_NE(LastMessage().find("Рекурсивное открытие файла"), std::string::npos) << LastMessage();
}

// A file that could not be included is not in use: once it is there and sound, the same model may
// include it.
TEST_F(InlineFiles, FailedInclusionMayBeRetried)
{
    const struct {
        const char* name;
        const char* firstContent;  // null: the file is missing at first
        const char* message;
    } cases[] = {
        {"missing.mlr", nullptr, "Невозможно открыть файл"},
        {"broken.mlr", "scalar q = ;\r\n", ""},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string statement = std::string("inline project \"") + c.name + "\";\r\n";
        mekvora::test::writeFile(dir / "first.mlr", statement);
        mekvora::test::writeFile(dir / "second.mlr", statement);
        std::filesystem::remove(dir / c.name);
        if (c.firstContent)
            mekvora::test::writeFile(dir / c.name, c.firstContent);

        const std::uint64_t before = messageCount();
        EXPECT_NE(ReadFile("first.mlr"), 0) << c.name;
        if (*c.message) {
            ASSERT_GT(messageCount(), before);
            EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
        }
        EXPECT_TRUE(root->inlineFiles.empty()) << c.name;
        EXPECT_TRUE(root->inlineAssemblies.empty()) << c.name;

        mekvora::test::writeFile(dir / c.name, "scalar q = 7;\r\n");
        EXPECT_EQ(ReadFile("second.mlr"), 0) << c.name << " code " << error.code;
        EXPECT_NE(Find("q"), nullptr) << c.name;
        EXPECT_EQ(root->inlineFiles.size(), 1u) << c.name;
    }
}

// A name the file system refuses (a component over 255 bytes, in the file or in a folder) is a file
// that cannot be included: the statement gets the reader's positioned error, nothing escapes.
TEST_F(InlineFiles, NamesTheFileSystemRefusesGetAPositionedError)
{
    const std::string longName(300, 'a');
    for (const std::string& name : {longName + ".mlr", longName + "/inc.mlr", "sub/" + longName}) {
        SetUp();
        mekvora::test::writeFile(dir / "main.mlr", "scalar q = 1;\r\ninline project \"" + name + "\";\r\n");
        int code = -1;
        EXPECT_NO_THROW(code = ReadFile("main.mlr")) << name;
        EXPECT_EQ(code, TF_BUILD_FAILED) << name;
        EXPECT_EQ(error.line, 2) << name;
        EXPECT_GT(error.column, 0) << name;
        EXPECT_EQ(error.source, (dir / "main.mlr").string()) << name;
        EXPECT_TRUE(root->inlineFiles.empty()) << name;
    }
}

// The model text is Windows-1251; the file on disk has the same name in UTF-8.
TEST_F(InlineFiles, CyrillicNamesAreFoundOnDisk)
{
    mekvora::test::writeFile(dir / "узел.mlr", "scalar q = 7;\r\n");
    mekvora::test::writeFile(dir / "main.mlr", "inline project \"" + fromUtf8("узел.mlr") + "\";\r\n");
    ASSERT_EQ(ReadFile("main.mlr"), 0) << error.code;
    EXPECT_NE(Find("q"), nullptr);
}

// An included file is one of the files the model reads: it is listed with the model's files, so that a
// copy of the model, or the snapshot a results file keeps of it, holds the included text as well.
TEST_F(InlineFiles, TheIncludedFileIsAmongTheModelsFiles)
{
    mekvora::test::writeFile(dir / "part.mlr", "scalar q = 7;\r\n");
    mekvora::test::writeFile(dir / "main.mlr", "scalar p = 1;\r\ninline project \"part.mlr\";\r\n");
    root->sourcePath = (dir / "main.mlr").string();
    store->objectList.Append(root);
    ASSERT_EQ(ReadFile("main.mlr"), 0) << error.code;
    dmsPassport* inclusion = nullptr;
    for (auto* c : root->GetChildren())
        if (c->TypeCode() == typecode::INLINE_OPERATOR)
            inclusion = c;
    ASSERT_NE(inclusion, nullptr);
    std::vector<std::string> names{"left from before"};
    inclusion->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"part.mlr"});

    std::vector<ModelFileEntry> files;
    std::string common;
    CollectModelFiles(*store, files, common);
    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back(f.path);
    std::string folder = dir.path().string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    EXPECT_EQ(paths, (std::vector<std::string>{folder + "\\main.mlr", folder + "\\part.mlr"}));
    EXPECT_EQ(common, folder);
}

// A file included by an included file is found beside the file that includes it, and listed from there: the
// list named it beside the model's file, so that a copy of the model went without the file read.
TEST_F(InlineFiles, AFileIncludedByAnIncludedFileIsListedWhereItWasRead)
{
    mekvora::test::writeFile(dir / "case" / "main.mlr",
                             "scalar a = 1;\r\ninline project \"sub/part.mlr\";\r\nscalar d = a + b * c;\r\n");
    mekvora::test::writeFile(dir / "case" / "sub" / "part.mlr", "inline project \"inner.mlr\";\r\nscalar b = 2;\r\n");
    mekvora::test::writeFile(dir / "case" / "sub" / "inner.mlr", "scalar c = 3;\r\n");
    root->sourcePath = (dir / "case" / "main.mlr").string();
    store->objectList.Append(root);
    ASSERT_EQ(ReadFile("case/main.mlr"), 0) << error.code << " " << LastMessage();

    std::vector<ModelFileEntry> files;
    std::string common;
    CollectModelFiles(*store, files, common);
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& f : files)
        got.push_back({f.path, f.relativeToModel});
    std::string folder = (dir / "case").string();
    std::replace(folder.begin(), folder.end(), '/', '\\');
    const std::vector<std::pair<std::string, bool>> expected = {
        {folder + "\\main.mlr", true}, {folder + "\\sub\\part.mlr", true}, {folder + "\\sub\\inner.mlr", true}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(common, folder);

    // The copy the list makes, each file at its place below the common folder, reads as the model does.
    const std::filesystem::path copy = dir / "copy";
    for (const auto& f : files) {
        ASSERT_EQ(f.path.compare(0, common.size() + 1, common + "\\"), 0) << f.path;
        std::string below = f.path.substr(common.size() + 1);
        std::replace(below.begin(), below.end(), '\\', '/');
        std::string source = f.path;
        std::replace(source.begin(), source.end(), '\\', '/');
        std::filesystem::create_directories((copy / below).parent_path());
        std::filesystem::copy_file(source, copy / below);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(copy / "sub" / "inner.mlr"));
    SetUp();
    ASSERT_EQ(ReadFile("copy/main.mlr"), 0) << error.code << " " << LastMessage();
    EXPECT_NE(Find("c"), nullptr);
    EXPECT_NE(Find("d"), nullptr);
}

// Whether a file is included already is told by where it is: one name written in files of two folders names
// two files (the second was refused as a recursive inclusion), and two spellings of one file's path name one.
TEST_F(InlineFiles, AFileInUseIsKnownByItsPathNotItsName)
{
    mekvora::test::writeFile(dir / "a" / "p.mlr", "inline project \"x.mlr\";\r\n");
    mekvora::test::writeFile(dir / "a" / "x.mlr", "scalar u = 1;\r\n");
    mekvora::test::writeFile(dir / "b" / "q.mlr", "inline project \"x.mlr\";\r\n");
    mekvora::test::writeFile(dir / "b" / "x.mlr", "scalar v = 2;\r\n");
    mekvora::test::writeFile(dir / "x.mlr", "scalar w = 3;\r\n");
    mekvora::test::writeFile(dir / "a" / "up.mlr", "inline project \"../x.mlr\";\r\n");
    const struct {
        const char* text;
        int code;
        std::vector<const char*> found;
    } cases[] = {
        {"inline project \"a/p.mlr\";\r\ninline project \"b/q.mlr\";\r\n", 0, {"u", "v"}},
        {"inline project \"x.mlr\";\r\ninline project \"a/up.mlr\";\r\n", 38, {"w"}},
        {"inline project \"x.mlr\";\r\ninline project \"./x.mlr\";\r\n", 38, {"w"}},
        {"inline project \"a/x.mlr\";\r\ninline project \"a/p.mlr\";\r\n", 38, {"u"}},
    };
    for (const auto& c : cases) {
        SetUp();
        mekvora::test::writeFile(dir / "main.mlr", c.text);
        const auto mark = Mark();
        EXPECT_EQ(ReadFile("main.mlr"), c.code) << c.text << LastMessage();
        EXPECT_EQ(Logged(mark, 0, 41), c.code != 0) << c.text;
        for (const char* name : c.found)
            EXPECT_NE(Find(name), nullptr) << c.text << name;
    }
}

std::vector<dmsPassport*> InclusionsOf(assembly* model)
{
    std::vector<dmsPassport*> found;
    for (auto* c : model->GetChildren())
        if (c->TypeCode() == typecode::INLINE_OPERATOR)
            found.push_back(c);
    return found;
}

// Deleting an inclusion gives its file back: the model may include the file again.
TEST_F(InlineFiles, DeletedInclusionMayBeIncludedAgain)
{
    mekvora::test::writeFile(dir / "inc.mlr", "scalar q = 7;\r\n");
    mekvora::test::writeFile(dir / "other.mlr", "scalar p = 1;\r\n");
    mekvora::test::writeFile(dir / "main.mlr", "inline project \"inc.mlr\";\r\ninline project \"other.mlr\";\r\n");
    ASSERT_EQ(ReadFile("main.mlr"), 0) << error.code;
    ASSERT_EQ(root->inlineFiles.size(), 2u);
    auto inclusions = InclusionsOf(root);
    ASSERT_EQ(inclusions.size(), 2u);

    // What the file brought goes first, as a user would clear it; then the inclusion itself.
    ASSERT_TRUE(store->DeleteObject(Find("q")));
    ASSERT_TRUE(store->DeleteObject(inclusions[0]));
    EXPECT_EQ(root->inlineFiles, std::vector<std::string>{"other.mlr"});
    EXPECT_EQ(root->inlineAssemblies.count(inclusions[0]), 0u);
    EXPECT_EQ(root->inlineAssemblies.size(), 1u);

    mekvora::test::writeFile(dir / "again.mlr", "inline project \"inc.mlr\";\r\n");
    EXPECT_EQ(ReadFile("again.mlr"), 0) << error.code << " " << LastMessage();
    EXPECT_NE(Find("q"), nullptr);
    EXPECT_EQ(root->inlineFiles.size(), 2u);
    // The file still included stays refused.
    mekvora::test::writeFile(dir / "twice.mlr", "inline project \"other.mlr\";\r\n");
    EXPECT_EQ(ReadFile("twice.mlr"), 38);
}

TEST_F(InlineFiles, LibraryTextsAreIncludedByTheirName)
{
    const ModelSourceServices saved = GetModelSourceServices();
    ModelSourceServices services;
    services.builtinText = [](const std::string& name) -> std::optional<std::string> {
        if (name == ":parts/inc")
            return std::string("scalar q = 7;\r\n");
        return std::nullopt;
    };
    SetModelSourceServices(services);
    mekvora::test::writeFile(dir / "main.mlr", "inline project \":parts/inc\";\r\nscalar r = q * 2;\r\n");
    EXPECT_EQ(ReadFile("main.mlr"), 0) << error.code;
    EXPECT_NE(Find("q"), nullptr);
    SetModelSourceServices(saved);
}

}  // namespace
