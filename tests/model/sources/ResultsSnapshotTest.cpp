#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/sources/ResultsSnapshot.h"
#include "model/values/ModelValues.h"
#include "tests/support/PackedProject.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

std::string G(const fs::path& p) { return p.generic_string(); }

// An empty root model with its name table, placed in the store.
assembly2* PlaceEmptyRoot(dmsObjectStore& store)
{
    auto* root = new assembly2();
    store.SetRoot(root);
    root->EnsureModelNameTable();
    store.objectList.Append(root);
    return root;
}

TEST(ResultsSnapshot, SnapshotNamesInsideAndOutsideTheModelFolder)
{
    TempDir dir;
    const fs::path m = dir / "m";
    ResultsSnapshot snapshot;
    snapshot.modelFolder = G(m);
    snapshot.modelPath = G(m / "model.mlr");
    ModelFileMap map;
    map[snapshot.modelPath];
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {m / "tables" / "a.tbl", "tables/a.tbl"},
        {dir / "d" / "a.tbl", "global/a.tbl"},
        {dir / "e" / "a.tbl", "global/a(1).tbl"},
        {dir / "f" / "a.tbl", "global/a(2).tbl"},
        {dir / "x" / "data", "global/data"},
        {dir / "y" / "data", "global/data(1)"},
        // a sibling whose name begins with the model folder's name lies outside
        {dir / "m2" / "x.txt", "global/x.txt"},
        {m / "sub" / ".." / "b.tbl", "b.tbl"},
    };
    for (const auto& [path, name] : cases)
        map[G(path)].push_back({"written/" + name, std::nullopt, snapshot.modelPath});
    const SnapshotNames names = snapshot.AssignSnapshotNames(map);
    ASSERT_EQ(names.size(), cases.size() + 1);
    EXPECT_EQ(names[0].second, "model.mlr");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(names[i + 1].second, cases[i].second) << cases[i].first;
        EXPECT_EQ(map.Entries()[i + 1].second.front().newName, cases[i].second);
    }
}

TEST(ResultsSnapshot, LinksInTheModelFolderKeepTheNamesTheyHaveThere)
{
    // A data file or folder of the model that is a link to a shared place is the model's file under its own
    // name; a name that climbs out of the folder goes with the files from outside.
    TempDir dir;
    const fs::path m = dir / "m";
    fs::create_directories(dir / "shared" / "set");
    writeFile(dir / "shared" / "s.tbl", "s");
    writeFile(dir / "shared" / "set" / "t.tbl", "t");
    fs::create_directories(m);
    fs::create_symlink(dir / "shared" / "s.tbl", m / "linked.tbl");
    fs::create_symlink(dir / "shared" / "set", m / "tables");
    ResultsSnapshot snapshot;
    snapshot.modelFolder = G(m);
    snapshot.modelPath = G(m / "model.mlr");
    ModelFileMap map;
    map[snapshot.modelPath];
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {m / "linked.tbl", "linked.tbl"},
        {m / "tables" / "t.tbl", "tables/t.tbl"},
        {m / "sub" / ".." / ".." / "out" / "c.tbl", "global/c.tbl"},
    };
    for (const auto& [path, name] : cases)
        map[G(path)].push_back({"written/" + name, std::nullopt, snapshot.modelPath});
    const SnapshotNames names = snapshot.AssignSnapshotNames(map);
    ASSERT_EQ(names.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(names[i + 1].second, cases[i].second) << cases[i].first;
}

TEST(ResultsSnapshot, OutsideFolderAvoidsTakenNames)
{
    struct Case {
        std::vector<std::string> paths;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{"/m/model.mlr", "/o/a.tbl"}, "global"},
        {{"/m/model.mlr", "/m/global/a.tbl"}, "global(1)"},
        {{"/m/model.mlr", "/m/globalsettings.txt"}, "global(1)"},  // a plain substring test
        {{"/m/model.mlr", "/m/global/a.tbl", "/m/global(1)/b.tbl"}, "global(2)"},
    };
    for (const auto& c : cases) {
        ModelFileMap map;
        for (const auto& p : c.paths)
            map[p];
        EXPECT_EQ(ChooseOutsideFolderName("/m", map), c.expected) << c.paths.back();
    }
}

TEST(ResultsSnapshot, FileNamesAreReplacedOnlyAsWholeStringLiterals)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"assembly a = assembly(\"t.tbl\");", "assembly a = assembly(\"global/t.tbl\");"},
        {"string s = \"t.tbl\"; string u = \"t.tbl\";", "string s = \"global/t.tbl\"; string u = \"global/t.tbl\";"},
        // not inside longer strings, names or comments
        {"string s = \"old/t.tbl\";", "string s = \"old/t.tbl\";"},
        {"string s = \"t.tbl2\";", "string s = \"t.tbl2\";"},
        {"// \"t.tbl\"\nstring s = \"x\";", "// \"t.tbl\"\nstring s = \"x\";"},
        {"/* \"t.tbl\" */", "/* \"t.tbl\" */"},
        {"/\\ \"t.tbl\"\n", "/\\ \"t.tbl\"\n"},
        {"/# \"t.tbl\"", "/# \"t.tbl\""},
        {"scalar t = 1; string s = \"t.tbl\"", "scalar t = 1; string s = \"global/t.tbl\""},
        {"string s = \"t.tbl", "string s = \"t.tbl"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplaceFileNameLiterals(c.text, "t.tbl", "global/t.tbl"), c.expected) << c.text;
}

TEST(ResultsSnapshot, GatheredTextsNameTheStoredFiles)
{
    buildUnitSystems();
    TempDir dir;
    dmsObjectStore store;
    PlaceEmptyRoot(store);
    const std::string modelPath = G(dir / "m" / "model.mlr");
    const std::string sub = G(dir / "m" / "sub.mlt");
    const std::string table = G(dir / "o" / "t.tbl");
    const std::string subText = "string s = \"../o/t.tbl\"; // \"../o/t.tbl\"\n";
    writeFile(sub, subText);
    writeFile(table, "1 2 3");

    ModelFileMap map;
    map[modelPath];
    map[table].push_back({"../o/t.tbl", std::string("global/t.tbl"), sub});
    map[sub];
    FileContents contents;
    ASSERT_TRUE(GatherFileContents(modelPath, map, contents));
    EXPECT_EQ(contents[sub], "string s = \"global/t.tbl\"; // \"../o/t.tbl\"\n");
    EXPECT_EQ(contents[table], "1 2 3");
    EXPECT_EQ(contents.count(modelPath), 1u);
    EXPECT_EQ(readFile(sub), subText);  // the file on disk stays as it was

    map[G(dir / "o" / "missing.tbl")];
    EXPECT_FALSE(GatherFileContents(modelPath, map, contents));
    EXPECT_TRUE(contents.empty());
}

// Asked to, the gathering reads only the texts it may rewrite: a file that no reference names as its referring
// text is checked to be a regular file and left where it is, and a missing one, or a folder, still fails it.
TEST(ResultsSnapshot, FilesThatAreNoReferringTextStayOnDisk)
{
    buildUnitSystems();
    TempDir dir;
    dmsObjectStore store;
    PlaceEmptyRoot(store);
    const std::string modelPath = G(dir / "m" / "model.mlr");
    const std::string sub = G(dir / "m" / "sub.mlt");
    const std::string table = G(dir / "o" / "t.tbl");
    const std::string inner = G(dir / "m" / "inner.mlt");
    writeFile(sub, "string s = \"../o/t.tbl\";\n");
    writeFile(inner, "string t = \"../o/t.tbl\";\n");
    writeFile(table, "1 2 3");

    ModelFileMap map;
    map[modelPath];
    map[table].push_back({"../o/t.tbl", std::string("global/t.tbl"), sub});
    // A file of the map that is also a referring text is read, wherever it comes in the map.
    map[inner].push_back({"inner.mlt", std::nullopt, sub});
    map[table].push_back({"../o/t.tbl", std::string("global/t.tbl"), inner});
    map[sub];
    FileContents contents;
    std::set<std::string> leftOnDisk;
    ASSERT_TRUE(GatherFileContents(modelPath, map, contents, &leftOnDisk));
    EXPECT_EQ(leftOnDisk, (std::set<std::string>{table}));
    EXPECT_EQ(contents.count(table), 0u);
    EXPECT_EQ(contents[sub], "string s = \"global/t.tbl\";\n");
    EXPECT_EQ(contents[inner], "string t = \"global/t.tbl\";\n");
    EXPECT_EQ(contents.count(modelPath), 1u);

    for (const fs::path& bad : {dir / "o" / "missing.tbl", dir / "o"}) {
        ModelFileMap failing = map;
        failing[G(bad)];
        EXPECT_FALSE(GatherFileContents(modelPath, failing, contents, &leftOnDisk)) << bad;
        EXPECT_TRUE(contents.empty());
        EXPECT_TRUE(leftOnDisk.empty());
    }
}

// The paths of the map are texts of the model (Windows-1251): files in folders with Cyrillic names are read.
TEST(ResultsSnapshot, FilesInFoldersWithCyrillicNamesAreGathered)
{
    buildUnitSystems();
    TempDir dir;
    dmsObjectStore store;
    PlaceEmptyRoot(store);
    const fs::path folder = dir / "Модель";
    const std::string modelPath = fromUtf8(G(folder / "model.mlr"));
    const std::string table = fromUtf8(G(folder / "таблицы" / "t.tbl"));
    writeFile(folder / "таблицы" / "t.tbl", "1 2 3");

    ModelFileMap map;
    map[modelPath];
    map[table];
    FileContents contents;
    ASSERT_TRUE(GatherFileContents(modelPath, map, contents));
    EXPECT_EQ(contents[table], "1 2 3");
}

// A model opened from a packed project reads its files from the archive under the names its texts give them;
// the snapshot of a run gathers them from there too: nothing of them need lie beside the archive.
TEST(ResultsSnapshot, FilesOfAPackedProjectAreGatheredFromTheArchive)
{
    buildUnitSystems();
    TempDir dir;
    dmsObjectStore store;
    PlaceEmptyRoot(store);
    const std::string modelPath = G(dir / "fleet.mpp");
    const std::string tire = fromUtf8("данные/шина 1.tir");
    writeFile(dir / "beside.tbl", "on disk");
    writeFile(dir / "both.tbl", "stale copy on disk");
    const mekvora::test::PackedProject packed(
        {{"tire.tir", "tire data"}, {tire, "second tire"}, {"both.tbl", "archived"}});

    ModelFileMap map;
    map[modelPath];
    const struct {
        std::string written;
        std::string expected;
    } cases[] = {
        {"tire.tir", "tire data"},
        {tire, "second tire"},
        {"both.tbl", "archived"},
        {"beside.tbl", "on disk"},  // not in the archive: read beside it, as the readers do
    };
    for (const auto& c : cases)
        map[G(dir.path()) + "/" + c.written].push_back({c.written, std::nullopt, modelPath});
    FileContents contents;
    ASSERT_TRUE(GatherFileContents(modelPath, map, contents));
    for (const auto& c : cases)
        EXPECT_EQ(contents[G(dir.path()) + "/" + c.written], c.expected) << c.written;

    // A file in neither place still fails the snapshot.
    map[G(dir / "missing.tbl")].push_back({"missing.tbl", std::nullopt, modelPath});
    EXPECT_FALSE(GatherFileContents(modelPath, map, contents));
}

struct FakeResults : ResultStoreAccess {
    bool open = true;
    std::set<std::string> names;
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> files;
    std::map<std::string, std::pair<std::string, bool>> info;
    std::string current;
    bool IsOpen() const override { return open; }
    bool OpenForResults(const std::string&) override { return open = true; }
    bool RegisterResultName(const std::string& name) override { return names.insert(name).second; }
    void UnregisterResultName(const std::string& name) override { names.erase(name); }
    bool HasResultStore(const std::string&) override { return true; }
    bool AddFiles(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) override
    {
        files[name] = entries;
        return true;
    }
    bool WriteProjectInfo(const std::string& name, const std::string& main, bool mustExist) override
    {
        info[name] = {main, mustExist};
        return true;
    }
    void MakeCurrent(const std::string& name) override { current = name; }
};

class SnapshotPrepare : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildUnitSystems();
        dmsDictionary::Prepare(false);
        root = PlaceEmptyRoot(store);
    }
    TempDir dir;
    dmsObjectStore store;
    assembly2* root = nullptr;
    FakeResults results;
    ResultsSnapshot snapshot;
};

TEST_F(SnapshotPrepare, StoresTheModelTextUnderItsName)
{
    root->sourcePath = G(dir / "m" / "model.mlr");
    ASSERT_TRUE(snapshot.Prepare(G(dir / "r" / "run1.res"), &store, 0, results));
    EXPECT_EQ(results.current, "run1.res");
    ASSERT_EQ(results.files["run1.res"].size(), 1u);
    EXPECT_EQ(results.files["run1.res"][0].first, "model.mlr");
    EXPECT_EQ(results.info["run1.res"], std::make_pair(std::string("model.mlr"), true));
    // The same results file name while the directory stays open is refused.
    EXPECT_FALSE(snapshot.Prepare(G(dir / "r" / "run1.res"), &store, 0, results));
}

TEST_F(SnapshotPrepare, LibraryModelsStoreNoFiles)
{
    root->sourcePath = ":Pendulum";
    ASSERT_TRUE(snapshot.Prepare("run.res", &store, 0, results));
    EXPECT_TRUE(results.files.empty());
    EXPECT_EQ(results.info["run.res"], std::make_pair(std::string(":Pendulum"), false));
}

TEST_F(SnapshotPrepare, FailureGivesTheNameBack)
{
    root->sourcePath = G(dir / "m" / "model.mlr");
    auto* own = new dmsStringDef(root->sourcePath);
    own->ClearName(true);
    ASSERT_TRUE(root->SetParam(0, own));
    // A sub-model whose file is missing makes the snapshot fail.
    auto* file = new dmsStringDef("sub.mlt");
    file->ClearName(false);
    root->AddChild(file, true, true);
    store.objectList.Append(file);
    auto* sub = new assembly1();
    sub->SetParam(0, file);
    root->AddChild(sub, true, true);
    store.objectList.Append(sub);
    EXPECT_FALSE(snapshot.Prepare("run.res", &store, 0, results));
    EXPECT_TRUE(results.names.empty());
    EXPECT_TRUE(results.current.empty());
    // Once the file is there, the same results file is accepted.
    writeFile(dir / "m" / "sub.mlt", "scalar a = 1;");
    ASSERT_TRUE(snapshot.Prepare("run.res", &store, 0, results));
    std::vector<std::string> names;
    for (const auto& entry : results.files["run.res"])
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"model.mlr", "sub.mlt"}));
}

// An included text is stored with the model; one that a library holds (a name beginning with ':') is not
// a file of the project, and the snapshot stores the model without it instead of failing.
TEST_F(SnapshotPrepare, IncludedFilesAreStoredAndLibraryTextsAreNot)
{
    root->sourcePath = G(dir / "m" / "model.mlr");
    auto* own = new dmsStringDef(root->sourcePath);
    own->ClearName(true);
    ASSERT_TRUE(root->SetParam(0, own));
    writeFile(dir / "m" / "part.mlr", "scalar a = 1;");
    for (const char* name : {"part.mlr", ":parts/inc"}) {
        auto* file = new dmsStringDef(name);
        file->ClearName(false);
        root->AddChild(file, true, true);
        store.objectList.Append(file);
        auto* inclusion = new InlineAssembly();
        ASSERT_TRUE(inclusion->SetParam(0, file));
        root->AddChild(inclusion, true, true);
        store.objectList.Append(inclusion);
    }
    ASSERT_TRUE(snapshot.Prepare("run.res", &store, 0, results));
    std::vector<std::string> names;
    for (const auto& entry : results.files["run.res"])
        names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"model.mlr", "part.mlr"}));
}

// A file included by an included file lies where the reader found it, beside the file that holds its
// statement: "sub/part.mlr" including "inner.mlr" names m/sub/inner.mlr, not m/inner.mlr.
TEST_F(SnapshotPrepare, AFileIncludedByAnIncludedFileIsStoredFromWhereItWasRead)
{
    root->sourcePath = G(dir / "m" / "model.mlr");
    auto* own = new dmsStringDef(root->sourcePath);
    own->ClearName(true);
    ASSERT_TRUE(root->SetParam(0, own));
    writeFile(dir / "m" / "sub" / "part.mlr", "inline project \"inner.mlr\";\r\nscalar b = 2;\r\n");
    writeFile(dir / "m" / "sub" / "inner.mlr", "scalar c = 3;\r\n");
    const struct {
        const char* name;
        fs::path read;
    } inclusions[] = {{"sub/part.mlr", dir / "m" / "sub" / "part.mlr"}, {"inner.mlr", dir / "m" / "sub" / "inner.mlr"}};
    for (const auto& [name, read] : inclusions) {
        auto* file = new dmsStringDef(name);
        file->ClearName(false);
        root->AddChild(file, true, true);
        store.objectList.Append(file);
        dmsPassport* inclusion = CreateModelObject(typecode::INLINE_OPERATOR, methodcode::DEFINE);
        ASSERT_NE(inclusion, nullptr);
        ASSERT_TRUE(inclusion->SetParam(0, file));
        SetIncludedFileReadPath(inclusion, read.string());
        root->AddChild(inclusion, true, true);
        store.objectList.Append(inclusion);
    }
    ASSERT_TRUE(snapshot.Prepare("run.res", &store, 0, results));
    std::map<std::string, std::string> stored;
    for (const auto& [name, text] : results.files["run.res"])
        stored[name] = text;
    ASSERT_EQ(stored.count("sub/inner.mlr"), 1u);
    EXPECT_EQ(stored["sub/inner.mlr"], "scalar c = 3;\r\n");
    EXPECT_EQ(stored.count("inner.mlr"), 0u);
    EXPECT_EQ(stored.count("sub/part.mlr"), 1u);
}

TEST_F(SnapshotPrepare, UnsavedModel)
{
    ASSERT_TRUE(snapshot.Prepare("run.res", &store, 0, results));
    EXPECT_EQ(results.info["run.res"].first, "unsaved.mlr");
    EXPECT_EQ(fs::path(snapshot.modelPath).filename(), "unsaved.mlr");
}

}  // namespace
