/*
 * Checks that YAML module indexes become library entries that can be found by name, and that the
 * table of built-in models answers in the same way. The tests write indexes into the !_modules
 * folder of a temporary library, load it, and query the result through static functions of
 * ModelLibrary. Library names start with two colons and built-in names with one. The loaded
 * library and the installed lookups are shared by the whole process, so the tests that install
 * lookups clear them again at their end.
 */
#include "project/library/ModelLibrary.h"

#include "model/sources/ModelSource.h"
#include "base/TextCodec.h"
#include "project/ProjectFilePath.h"
#include "project/library/ModelFileText.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

// In MODELS a key with a plain value is a model file, and a key with a sequence is a folder whose
// items are read the same way. A DOC_LINK item inside a folder's sequence describes the folder and
// is not a child of it. The wheel class repeats DOC_LINK and run on purpose: the expectations
// below fix which of the repeated values is kept.
const char* kIndex = "NAME: T\n"
                     "DOC_LINK: http://doc/t\n"
                     "INCLUDED:\n"
                     "  CLASSES:\n"
                     "    - wheel:\n"
                     "        DOC_LINK: d1\n"
                     "        TESTS:\n"
                     "          - run: a.mlr\n"
                     "          - run: b.mlr\n"
                     "          - DOC_LINK: d2\n"
                     "  MODELS:\n"
                     "    - axle: a.mlr\n"
                     "    - vehicles:\n"
                     "        - truck: v/truck.mlr\n"
                     "        - DOC_LINK: vdoc\n";

std::string folderText(const TempDir& dir) { return dir.path().string(); }

class ModelLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ModelLibrary::Load(folderText(empty_)); }
    TempDir empty_;
    void writeModule(const TempDir& dir, const std::string& file, const std::string& text)
    {
        // Load looks for indexes in this subfolder of the library, not in the library folder
        // itself.
        writeFile(dir / ("!_modules/" + file), text);
    }
};

TEST_F(ModelLibraryTest, IndexGivesModelsFoldersAndClasses)
{
    TempDir lib;
    writeModule(lib, "m.yaml", kIndex);
    ASSERT_TRUE(ModelLibrary::Load(folderText(lib)));

    const auto truck = ModelLibrary::FindLibraryEntry("::vehicles/truck");
    ASSERT_TRUE(truck);
    EXPECT_FALSE(truck->isFolder);
    // A relative path in the index is taken from the library folder, not from the folder that
    // holds the index.
    EXPECT_EQ(truck->filePath, (lib.path() / "v/truck.mlr").string());

    const auto vehicles = ModelLibrary::FindLibraryEntry("::vehicles");
    ASSERT_TRUE(vehicles);
    EXPECT_TRUE(vehicles->isFolder);
    EXPECT_EQ(vehicles->docLink, "vdoc");

    // Children are returned as full names that can be passed straight back to FindLibraryEntry,
    // and an unknown folder gives an empty list, not a failure.
    EXPECT_EQ(ModelLibrary::ListLibraryChildren("::"), (std::vector<std::string>{"::axle", "::vehicles"}));
    EXPECT_EQ(ModelLibrary::ListLibraryChildren("::vehicles"), (std::vector<std::string>{"::vehicles/truck"}));
    EXPECT_TRUE(ModelLibrary::ListLibraryChildren("::nothing").empty());

    ASSERT_EQ(ModelLibrary::Modules().size(), 1u);
    const LibraryModule& module = ModelLibrary::Modules().front();
    EXPECT_EQ(module.name, "T");
    EXPECT_EQ(module.docLink, "http://doc/t");
    ASSERT_EQ(module.classes.size(), 1u);
    EXPECT_EQ(module.classes[0].name, "wheel");
    // The link found among the TESTS items replaces the class's own d1, whereas for the repeated
    // run key the first value, a.mlr, stays.
    EXPECT_EQ(module.classes[0].docLink, "d2");
    EXPECT_EQ(module.classes[0].tests.at("run"), "a.mlr");
    // The two name spaces do not overlap: a library name with one colon is not found, and neither
    // is a library folder among the built-in entries.
    EXPECT_FALSE(ModelLibrary::FindLibraryEntry(":vehicles"));
    EXPECT_FALSE(ModelLibrary::FindBuiltinEntry("::vehicles"));
}

TEST_F(ModelLibraryTest, RootsAreFoundWithoutALibrary)
{
    // The roots are entries in their own right, folders with no link, file, type or text, so a
    // walk over the tree can start from them.
    for (const auto& entry : {ModelLibrary::FindLibraryEntry("::"), ModelLibrary::FindBuiltinEntry(":")}) {
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->isFolder);
        EXPECT_TRUE(entry->docLink.empty() && entry->filePath.empty() && entry->typeName.empty());
        EXPECT_FALSE(entry->hasText);
    }
}

TEST_F(ModelLibraryTest, FailedLoadKeepsThePreviousLibrary)
{
    TempDir good;
    writeModule(good, "m.yaml", kIndex);
    ASSERT_TRUE(ModelLibrary::Load(folderText(good)));

    // Invalid indexes of every kind the module is rejected for; a YAML syntax error among them.
    const char* bad[] = {
        "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - axle:\n",
        "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - plain\n",
        "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - axle: {a: b}\n",
        "INCLUDED:\n  CLASSES: []\n",
        "- a\n",
        "",
        "INCLUDED: [\n",
        "INCLUDED:\n  CLASSES:\n    - wheel: x\n  MODELS: []\n",
    };
    for (const char* text : bad) {
        TempDir lib;
        writeModule(lib, "a.yaml", text);
        EXPECT_FALSE(ModelLibrary::Load(folderText(lib))) << text;
        // A refused index must leave the old entries and the old module list in place, so a new
        // library may replace them only once it has been read successfully.
        EXPECT_TRUE(ModelLibrary::FindLibraryEntry("::vehicles/truck")) << text;
        ASSERT_EQ(ModelLibrary::Modules().size(), 1u) << text;
    }
    TempDir noModules;
    // A folder without the !_modules subfolder fails to load, just as a missing folder does.
    EXPECT_FALSE(ModelLibrary::Load(folderText(noModules)));
    EXPECT_FALSE(ModelLibrary::Load(folderText(noModules) + "/missing"));
    EXPECT_TRUE(ModelLibrary::FindLibraryEntry("::axle"));
}

TEST_F(ModelLibraryTest, OnlyYamlFilesAreReadAndTheFirstModuleWins)
{
    TempDir lib;
    // Reading either of these two files would make the load fail with a syntax error, so its
    // success shows that the extension is matched exactly, in lower case.
    writeModule(lib, "upper.YAML", "broken: [\n");
    writeModule(lib, "other.yml", "broken: [\n");
    writeModule(lib, "a.yaml", "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - axle: a.mlr\n    - axle: b.mlr\n");
    ASSERT_TRUE(ModelLibrary::Load(folderText(lib)));
    ASSERT_EQ(ModelLibrary::Modules().size(), 1u);
    // With a repeated name the lookup takes the first entry, but the list of children below still
    // shows both.
    EXPECT_EQ(ModelLibrary::FindLibraryEntry("::axle")->filePath, (lib.path() / "a.mlr").string());
    EXPECT_EQ(ModelLibrary::ListLibraryChildren("::"), (std::vector<std::string>{"::axle", "::axle"}));

    TempDir two;
    writeModule(two, "a.yaml", "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - axle: one.mlr\n");
    // An absolute path is kept as it is and not joined to the library folder.
    writeModule(two, "b.yaml", "INCLUDED:\n  CLASSES: []\n  MODELS:\n    - axle: two.mlr\n    - cab: /abs/cab.mlr\n");
    ASSERT_TRUE(ModelLibrary::Load(folderText(two)));
    ASSERT_EQ(ModelLibrary::Modules().size(), 2u);
    // The listing order decides which module comes first.
    const std::string firstFile = ModelLibrary::Modules()[0].entries.count("::cab") ? "two.mlr" : "one.mlr";
    // The module that has ::cab is b.yaml; if it was listed first, its two.mlr has to win,
    // otherwise one.mlr.
    EXPECT_EQ(ModelLibrary::FindLibraryEntry("::axle")->filePath, (two.path() / firstFile).string());
    // One child from a.yaml and two from b.yaml; the repeated ::axle is counted twice.
    EXPECT_EQ(ModelLibrary::ListLibraryChildren("::").size(), 3u);
    EXPECT_EQ(ModelLibrary::FindLibraryEntry("::cab")->filePath, "/abs/cab.mlr");
}

TEST_F(ModelLibraryTest, EdgesOfTheIndex)
{
    TempDir lib;
    // Cut at the first NUL; a MODELS that is no sequence gives no entries; file values lose what
    // Windows-1251 lacks.
    writeModule(lib, "a.yaml",
                std::string("INCLUDED:\n  CLASSES: []\n  MODELS:\n    - \xd0\xbe\xd1\x81\xd1\x8c: "
                            "\xd0\xbe\xe4\xb8\xad.mlr\n    - DOC_LINK: rootdoc\n") +
                    std::string("\0garbage: [", 11));
    // Values of the wrong kind do not fail the load here: the module is kept with no entries and
    // no classes.
    writeModule(lib, "b.yaml", "INCLUDED:\n  CLASSES: 5\n  MODELS: 7\n");
    ASSERT_TRUE(ModelLibrary::Load(folderText(lib)));
    const auto axle = ModelLibrary::FindLibraryEntry("::\xd0\xbe\xd1\x81\xd1\x8c");
    ASSERT_TRUE(axle);
    // The Cyrillic letter becomes the single byte EE of Windows-1251, and the Chinese character
    // after it is dropped because that code page has none. The entry's name, unlike its path, is
    // looked up here in UTF-8.
    EXPECT_EQ(axle->filePath, (lib.path() / "\xee.mlr").string());
    // A link given at the top of MODELS stays in that module's own root entry, as the loop below
    // shows; the root of the whole library does not take it over.
    EXPECT_EQ(ModelLibrary::FindLibraryEntry("::")->docLink, "");
    for (const LibraryModule& module : ModelLibrary::Modules())
        if (module.entries.count("::"))
            EXPECT_EQ(module.entries.at("::").docLink, "rootdoc");
        else
            EXPECT_TRUE(module.entries.empty() && module.classes.empty());
}

TEST_F(ModelLibraryTest, AliasBlowUpIsRefused)
{
    // The sequence a has 10 models, and each of the six levels b to g refers to the level before
    // it 10 times, so g stands for 10 * 10^6 = 10,000,000 models in a text of under 800 bytes. The
    // reader has to refuse it instead of expanding it.
    std::string text = "a: &a [{x: m.mlr}, {x: m.mlr}, {x: m.mlr}, {x: m.mlr}, {x: m.mlr}, {x: m.mlr}, {x: m.mlr}, "
                       "{x: m.mlr}, {x: m.mlr}, {x: m.mlr}]\n";
    const char* prev = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g"};
    for (const char* n : names) {
        text += std::string(n) + ": &" + n + " [";
        for (int i = 0; i < 10; ++i)
            text += std::string(i ? ", " : "") + "{f: *" + prev + "}";
        text += "]\n";
        prev = n;
    }
    text += "INCLUDED:\n  CLASSES: []\n  MODELS: *g\n";
    TempDir lib;
    writeModule(lib, "a.yaml", text);
    std::unordered_map<std::string, std::string> values;
    EXPECT_FALSE(ModelLibrary::ReadModuleIndex((lib.path() / "!_modules/a.yaml").string(), values, "::"));
}

// A folder whose sequence is an alias of a sequence that holds it is a tree without end: every level made a
// folder with a name one level longer, so a one-line index took all the memory there was before the item
// count stopped it (the frame loads the library at start).
TEST_F(ModelLibraryTest, AFolderThatHoldsItselfIsRefused)
{
    // The first text loops at the top (::a, ::a/a, ::a/a/a and so on). The second loops one level
    // down and has a proper model beside the alias, so comparing with the outermost sequence alone
    // would not catch it.
    for (const char* text : {"INCLUDED: {CLASSES: [], MODELS: &x [{a: *x}]}\n",
                             "INCLUDED: {CLASSES: [], MODELS: [{a: &y [{m: m.mlr}, {b: *y}]}]}\n"}) {
        SCOPED_TRACE(text);
        TempDir lib;
        writeModule(lib, "a.yaml", text);
        std::unordered_map<std::string, std::string> values;
        EXPECT_FALSE(ModelLibrary::ReadModuleIndex((lib.path() / "!_modules/a.yaml").string(), values, "::"));
    }
}

TEST(BuiltinModels, TableAndChildren)
{
    EXPECT_EQ(ModelLibrary::ListBuiltinChildren(":"), (std::vector<std::string>{":moduleW"}));
    // The order is part of the expectation: the folder comes before the models.
    EXPECT_EQ(ModelLibrary::ListBuiltinChildren(":moduleW"),
              (std::vector<std::string>{":moduleW/parts", ":moduleW/damper", ":moduleW/L2P", ":moduleW/spring",
                                        ":moduleW/tire", ":moduleW/wheel"}));
    EXPECT_EQ(ModelLibrary::ListBuiltinChildren(":moduleW/parts"),
              (std::vector<std::string>{":moduleW/parts/geomTire", ":moduleW/parts/lever"}));
    EXPECT_TRUE(ModelLibrary::ListBuiltinChildren(":moduleW/tire").empty());
    // The type is the last part of the name, while the class is what the text itself sets. They
    // can differ: spring and damper both have the class SDE, and L2P has moduleW.
    struct Case {
        const char* name;
        const char* type;
        const char* cls;
    } cases[] = {{":moduleW/tire", "tire", "tire"},         {":moduleW/L2P", "L2P", "moduleW"},
                 {":moduleW/wheel", "wheel", "wheel"},      {":moduleW/spring", "spring", "SDE"},
                 {":moduleW/damper", "damper", "SDE"},      {":moduleW/parts/geomTire", "geomTire", "geomTire"},
                 {":moduleW/parts/lever", "lever", "lever"}};
    for (const Case& c : cases) {
        const auto entry = ModelLibrary::FindBuiltinEntry(c.name);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_EQ(entry->typeName, c.type);
        EXPECT_TRUE(entry->hasText);
        EXPECT_FALSE(entry->isFolder);
        const std::string_view text = entry->text;
        EXPECT_TRUE(text.starts_with(std::string("set class = \"") + c.cls + "\";\r\nset insideParameters = yes:;\r\n"))
            << c.name;
        EXPECT_TRUE(text.ends_with("set units = SI;\r\n")) << c.name;
        // CR LF line ends only.
        for (std::size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') {
                // The check of i comes first because a line feed at position 0 has no character
                // before it.
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << c.name;
            }
    }
    const auto folder = ModelLibrary::FindBuiltinEntry(":moduleW/parts");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isFolder);
    EXPECT_FALSE(ModelLibrary::FindBuiltinEntry(":moduleW/none"));
}

TEST_F(ModelLibraryTest, CyrillicNamesAreFoundAsTheModelTextsAndTheChooserSpellThem)
{
    // The index is UTF-8; a model text names the model in the program's 8-bit code page, the chooser's
    // list in UTF-8. Both spellings reach one entry, its model file opens, and its folder lists it.
    TempDir lib;
    writeModule(lib, "m.yaml",
                "INCLUDED:\n"
                "  CLASSES: []\n"
                "  MODELS:\n"
                "    - Подвески:\n"
                "        - рычаг: рычаги/рычаг.mlr\n");
    writeFile(lib / "рычаги/рычаг.mlr", "set class = \"lever\";\r\n");
    ASSERT_TRUE(ModelLibrary::Load(folderText(lib)));
    const std::string utf8 = "::Подвески/рычаг";
    const std::string ansi = fromUtf8(utf8);
    // If the conversion left the name unchanged, the loop would try one spelling twice and prove
    // nothing.
    ASSERT_NE(ansi, utf8);
    InstallModelLibraryLookups();
    for (const std::string& name : {utf8, ansi}) {
        const auto entry = ModelLibrary::FindLibraryEntry(name);
        ASSERT_TRUE(entry) << toUtf8(name);
        EXPECT_FALSE(entry->isFolder);
        // The path comes back in the program's code page whichever spelling was asked for, so code
        // that opens the file has to expect that encoding.
        EXPECT_EQ(entry->filePath, fromUtf8((lib.path() / "рычаги/рычаг.mlr").string()));
        ModelFileText text;
        EXPECT_TRUE(ReadModelFileText(text, name)) << toUtf8(name);
        EXPECT_EQ(ReadClassNameFromFile(name), std::optional<std::string>("lever"));
        // ProjectFilePath resolves a library name through the installed lookups, which is why they
        // are installed before the loop.
        EXPECT_TRUE(ProjectFilePath(name).IsRegularFile());
    }
    // The children are listed in UTF-8 even when the folder was named in the code page.
    EXPECT_EQ(ModelLibrary::ListLibraryChildren(fromUtf8("::Подвески")), (std::vector<std::string>{utf8}));
    EXPECT_TRUE(ModelLibrary::FindLibraryEntry(fromUtf8("::Подвески"))->isFolder);
    EXPECT_FALSE(ModelLibrary::FindLibraryEntry(fromUtf8("::Подвески/вал")));
    // The lookups belong to the process, so they are cleared here to keep later tests from
    // resolving names through this library.
    SetLibraryLookups(nullptr, nullptr);
    SetModelSourceServices({});
}

TEST_F(ModelLibraryTest, LookupsAreInstalled)
{
    TempDir lib;
    writeModule(lib, "m.yaml", kIndex);
    ASSERT_TRUE(ModelLibrary::Load(folderText(lib)));
    InstallModelLibraryLookups();
    const ModelSourceServices& services = GetModelSourceServices();
    const LibraryEntry truck = services.libraryEntry("::vehicles/truck");
    EXPECT_TRUE(truck.found);
    EXPECT_FALSE(truck.isDirectory);
    EXPECT_EQ(truck.decodedPath, (lib.path() / "v/truck.mlr").string());
    EXPECT_TRUE(services.builtinEntry(":moduleW").isDirectory);
    // The service gives no text for a built-in folder, unlike ReadModelFileText, which succeeds on
    // the same name with an empty text.
    EXPECT_FALSE(services.builtinText(":moduleW"));
    EXPECT_TRUE(services.builtinText(":moduleW/tire"));
    // A folder has no file behind it, yet the path object below must still report it as a
    // directory.
    EXPECT_FALSE(services.moduleFile("::vehicles"));
    EXPECT_TRUE(ProjectFilePath("::vehicles").IsDirectory());
    SetLibraryLookups(nullptr, nullptr);
    SetModelSourceServices({});
}

}  // namespace
