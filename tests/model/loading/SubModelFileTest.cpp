#include <filesystem>

#include "base/TextCodec.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/model/loading/LoadingFixture.h"

namespace {

namespace fs = std::filesystem;
using mekvora::test::readFile;
using mekvora::test::writeFile;

TEST_F(LoadingTest, SubModelReadsItsFile)
{
    writeFile(dir / "parts" / "sub.mlt", "scalar a = 1;\r\nscalar b = a * 2;\r\n");
    struct Case {
        const char* label;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"absolute", (dir / "parts" / "sub.mlt").string()},
        {"relative to the model file", "parts/sub.mlt"},
        {"with dot segments", "./parts/../parts/sub.mlt"},
    };
    int n = 0;
    for (const auto& c : cases) {
        assembly* sub = SubModel("s" + std::to_string(n++), c.name);
        ASSERT_TRUE(modelfiles::ReadModelFile(*sub)) << c.label;
        EXPECT_TRUE(sub->isLoaded) << c.label;
        EXPECT_NE(sub->FindChild("a"), nullptr) << c.label;
        EXPECT_NE(sub->FindChild("b"), nullptr) << c.label;
        EXPECT_TRUE(modelfiles::OpenFiles().empty()) << c.label;
    }
}

TEST_F(LoadingTest, SubModelMayNotReadTheFileOfAModelAroundIt)
{
    writeFile(dir / "main.mlr", "scalar a = 1;");
    fs::create_directories(dir / "sub");
    fs::create_symlink(dir / "main.mlr", dir / "link.mlr");
    const std::vector<std::string> spellings = {(dir / "main.mlr").string(), "./main.mlr", "sub/../main.mlr",
                                                (dir / "sub" / ".." / "main.mlr").string(), "link.mlr"};
    int n = 0;
    for (const auto& name : spellings) {
        messages.clear();
        assembly* sub = SubModel("r" + std::to_string(n++), name);
        EXPECT_FALSE(modelfiles::ReadModelFile(*sub)) << name;
        EXPECT_TRUE(Logged("Рекурсивное открытие файла")) << name;
        EXPECT_FALSE(sub->isLoaded) << name;
        EXPECT_TRUE(modelfiles::OpenFiles().empty()) << name;
    }
}

// The same in a folder with a Cyrillic name, the model's paths being 8-bit texts (Windows-1251): a link to the
// model's own file is still the model's file.
TEST_F(LoadingTest, SubModelMayNotReadTheFileOfTheModelThroughALinkInAFolderWithACyrillicName)
{
    const fs::path folder = dir / "Модели";
    writeFile(folder / "модель.mlr", "scalar a = 1;");
    fs::create_symlink(folder / "модель.mlr", folder / "ссылка.mlr");
    root->sourcePath = fromUtf8((folder / "модель.mlr").string());
    for (const std::string& name : {fromUtf8("ссылка.mlr"), fromUtf8((folder / "ссылка.mlr").string())}) {
        messages.clear();
        assembly* sub = SubModel("q" + std::to_string(name.size()), name);
        EXPECT_FALSE(modelfiles::ReadModelFile(*sub)) << toUtf8(name);
        EXPECT_TRUE(Logged("Рекурсивное открытие файла")) << toUtf8(name);
        EXPECT_FALSE(sub->isLoaded) << toUtf8(name);
    }
}

TEST_F(LoadingTest, FailedSubModelReadGivesTheUnitsBack)
{
    writeFile(dir / "bad.mlt", "set units = CGS;\nscalar a = 1;\nscalar b = ;\n");
    selectUnitSystem("US");
    const UnitSystem before = *currentUnitSystem();
    assembly* sub = SubModel("bad", "bad.mlt");
    EXPECT_FALSE(modelfiles::ReadModelFile(*sub));
    // The read failed after the file had switched the units.
    EXPECT_EQ(AllMessages().find("системы единиц"), std::string::npos) << AllMessages();
    EXPECT_EQ(currentUnitSystem()->texts(), before.texts());
    EXPECT_TRUE(modelfiles::OpenFiles().empty());
    // A good read keeps the caller's units as well.
    writeFile(dir / "good.mlt", "set units = CGS;\nscalar a = 1;\n");
    assembly* good = SubModel("good", "good.mlt");
    EXPECT_TRUE(modelfiles::ReadModelFile(*good)) << AllMessages();
    EXPECT_EQ(currentUnitSystem()->texts(), before.texts());
}

TEST_F(LoadingTest, MissingAndWrongFiles)
{
    writeFile(dir / "data.txt", "scalar a = 1;");
    fs::create_directories(dir / "folder.mlt");
    struct Case {
        const char* name;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing.mlt", "не найден"},
        {"data.txt", "не является агрегатом"},
        {"folder.mlt", "Некорректное имя файла"},
    };
    int n = 0;
    for (const auto& c : cases) {
        messages.clear();
        assembly* sub = SubModel("m" + std::to_string(n++), c.name);
        EXPECT_FALSE(modelfiles::ReadModelFile(*sub)) << c.name;
        EXPECT_TRUE(Logged(c.message)) << c.name;
    }
}

TEST_F(LoadingTest, SaveKeepsABackupAndWritesReadableText)
{
    writeFile(dir / "sub.mlt", "scalar a = 1;\n");
    assembly* sub = SubModel("s", "sub.mlt");
    ASSERT_TRUE(modelfiles::ReadModelFile(*sub));
    const std::string target = (dir / "sub.mlt").string();
    ASSERT_TRUE(modelfiles::SaveModelFile(*sub, target, true));
    EXPECT_EQ(readFile(dir / "sub.bak"), "scalar a = 1;\n");
    // A library model file names its model first; the model text follows as its body.
    const std::string saved = readFile(target);
    EXPECT_EQ(saved.rfind("set modelName=\"sub.mlt\";\r\n//{\r\nscalar a = 1;\r\n", 0), 0u) << saved;
    // A plain model file is the model text alone.
    const std::string plain = (dir / "plain.mlr").string();
    ASSERT_TRUE(modelfiles::SaveModelFile(*sub, plain, false));
    EXPECT_EQ(readFile(plain).rfind("scalar a = 1;\r\n", 0), 0u) << readFile(plain);
    // Both read back as the same model; the library form under its recorded name.
    sub->libraryModelName = "Wheel";
    ASSERT_TRUE(modelfiles::SaveModelFile(*sub, target, false));
    EXPECT_EQ(readFile(target).rfind("set modelName=\"Wheel\";\r\n", 0), 0u);
    for (const char* file : {"sub.mlt", "plain.mlr"}) {
        assembly* again = SubModel(std::string("t") + file[0], file);
        ASSERT_TRUE(modelfiles::ReadModelFile(*again)) << file << AllMessages();
        EXPECT_NE(again->FindChild("a"), nullptr) << file;
    }
}

TEST_F(LoadingTest, FailedSaveLeavesTheOldFile)
{
    writeFile(dir / "sub.mlt", "scalar a = 1;\n");
    assembly* sub = SubModel("s", "sub.mlt");
    ASSERT_TRUE(modelfiles::ReadModelFile(*sub));
    // A model that can not be written faithfully is not saved at all.
    auto* text = new dmsStringDef("a \" quote");
    sub->AddChild(text, true, true);
    ASSERT_EQ(dmsNameTable::Register(sub->GetNameTable(), "q", text, true), 0);
    store->objectList.Append(text);
    EXPECT_FALSE(modelfiles::SaveModelFile(*sub, (dir / "sub.mlt").string(), true));
    EXPECT_EQ(readFile(dir / "sub.mlt"), "scalar a = 1;\n");
    // A target that can not be replaced leaves the file there untouched.
    fs::create_directories(dir / "blocked.mlt");
    store->objectList.Remove(text);
    sub->GetChildrenForEdit().pop_back();
    EXPECT_FALSE(modelfiles::SaveModelFile(*sub, (dir / "blocked.mlt").string(), false));
    EXPECT_TRUE(fs::is_directory(dir / "blocked.mlt"));
    store->DeleteObject(text);  // taken out of the model by hand above: freed here
}

TEST_F(LoadingTest, UsesFileComparesInCapitals)
{
    root->sourcePath = "C:/m/Model.mlr";
    root->inlineFiles = {"parts/Шасси.txt"};
    struct Case {
        std::string text;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"c:/M/MODEL.MLR", true},
        {"parts/\xF8\xE0\xF1\xF1\xE8.txt", false},  // cp1251 bytes: not the UTF-8 text above
        {"PARTS/Шасси.TXT", true},
        {"C:/m/Model.mlt", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modelfiles::UsesFile(*root, c.text), c.expected) << c.text;
    EXPECT_EQ(modelfiles::UpperCp1251("a\xE0\xFF\xB8z"), "A\xC0\xDF\xA8Z");
}

}  // namespace

#include "model/sources/ModelSource.h"
#include "shell/vdManager_5s.h"

namespace {

TEST_F(LoadingTest, SubModelOfAPackedProjectReadsFromMemory)
{
    vdManager_5s manager;
    manager.archiveMode = true;
    manager.MakeCurrent();
    ModelSourceServices services;
    services.packedFile = [](const std::string& name) -> std::optional<std::string> {
        if (name == "parts/sub.mlt")
            return std::string("scalar fromArchive = 3;\n");
        return std::nullopt;
    };
    SetModelSourceServices(services);
    // Nothing of that name lies on disk.
    assembly* sub = SubModel("s", "parts/sub.mlt");
    const bool read = modelfiles::ReadModelFile(*sub);
    SetModelSourceServices({});
    ASSERT_TRUE(read) << AllMessages();
    EXPECT_NE(sub->FindChild("fromArchive"), nullptr);
}

}  // namespace

namespace {

TEST_F(LoadingTest, ForgottenInclusionNoLongerUsesItsFile)
{
    auto* name = new dmsStringDef((dir / "part.mlr").string());
    name->ClearName(false);
    auto* inclusion = new InlineAssembly();
    inclusion->SetParam(0, name);
    root->inlineFiles = {"other.mlr", (dir / "part.mlr").string()};
    root->inlineAssemblies.insert(inclusion);
    EXPECT_TRUE(modelfiles::UsesFile(*root, (dir / "part.mlr").string()));

    EXPECT_TRUE(ForgetInclusion(*root, inclusion));
    EXPECT_FALSE(modelfiles::UsesFile(*root, (dir / "part.mlr").string()));
    EXPECT_EQ(root->inlineFiles, std::vector<std::string>{"other.mlr"});
    EXPECT_TRUE(root->inlineAssemblies.empty());
    // A second call finds nothing to forget; other objects are not inclusions.
    EXPECT_FALSE(ForgetInclusion(*root, inclusion));
    EXPECT_FALSE(ForgetInclusion(*root, name));
    delete inclusion;
    delete name;
}

}  // namespace

namespace {

// A sub-model that the reader makes is brought up to date through its own Update: that is where
// its file must be read.
TEST_F(LoadingTest, UpdatingASubModelReadsItsFile)
{
    writeFile(dir / "sub.mlt", "scalar x = 3;\r\n");
    assembly* sub = SubModel("p", "sub.mlt");
    ASSERT_TRUE(sub->Update()) << AllMessages();
    EXPECT_TRUE(sub->isLoaded);
    EXPECT_NE(sub->FindChild("x"), nullptr);
    // A missing file fails the update with the reader's message.
    assembly* missing = SubModel("m", "missing.mlt");
    EXPECT_FALSE(missing->Update());
    EXPECT_TRUE(Logged("missing.mlt"));

    // A model without a file has nothing to read.
    assembly2 bare;
    EXPECT_TRUE(bare.Update());
}

}  // namespace

#include "shell/vdShell_0E.h"

namespace {

// When the user mends the text at the reported error and asks for it to be read again, the model
// reads the mended file; declining leaves the model empty and the read failed.
TEST_F(LoadingTest, ReaderErrorReadsAgainWhenTheUserMendedTheText)
{
    vdShell_0E frame;
    for (const bool mend : {true, false}) {
        writeFile(dir / "sub.mlt", "scalar x = ;\n");
        int shown = 0;
        setSourceErrorHook([&](const void*, int, int) {
            ++shown;
            if (mend)
                writeFile(dir / "sub.mlt", "scalar x = 2;\n");
            return mend;
        });
        assembly* sub = SubModel(mend ? "mended" : "declined", "sub.mlt");
        const bool read = modelfiles::ReadModelFile(*sub);
        setSourceErrorHook(nullptr);
        EXPECT_EQ(shown, 1) << mend;
        EXPECT_EQ(read, mend) << mend << AllMessages();
        EXPECT_EQ(sub->FindChild("x") != nullptr, mend) << mend;
        ASSERT_NE(modelfiles::PendingError(), nullptr);
        EXPECT_TRUE(modelfiles::PendingError()->reportedByRead);
        modelfiles::PendingError().reset();
    }
}

}  // namespace

#include "model/sources/ModelSource.h"

namespace {

// A library model is known by the model name its text records, else by its library name.
TEST_F(LoadingTest, LibraryModelTakesItsRecordedName)
{
    ModelSourceServices services;
    services.builtinText = [](const std::string& name) -> std::optional<std::string> {
        if (name == ":lib:wheel")
            return std::string("set modelName=\"Wheel\";\nscalar r = 1;\n");
        if (name == ":lib:plain")
            return std::string("scalar r = 1;\n");
        return std::nullopt;
    };
    SetModelSourceServices(services);
    struct Case {
        const char* file;
        const char* expected;
    };
    const std::vector<Case> cases = {{":lib:wheel", "Wheel"}, {":lib:plain", ":lib:plain"}};
    int n = 0;
    for (const auto& c : cases) {
        assembly* sub = SubModel("l" + std::to_string(n++), c.file);
        const bool read = modelfiles::ReadModelFile(*sub);
        EXPECT_TRUE(read) << c.file << AllMessages();
        EXPECT_EQ(sub->libraryModelName, c.expected);
        EXPECT_NE(sub->FindChild("r"), nullptr) << c.file;
    }
    SetModelSourceServices({});
}

}  // namespace

namespace {

// A loaded sub-model whose file name now names another file reads that file on verification; an
// unchanged name only places it.
TEST_F(LoadingTest, VerifyReadsANewlyNamedFile)
{
    writeFile(dir / "one.mlt", "scalar first = 1;\n");
    writeFile(dir / "two.mlt", "scalar second = 2;\n");
    assembly* sub = SubModel("s", "one.mlt");
    ASSERT_TRUE(modelfiles::ReadModelFile(*sub)) << AllMessages();
    ASSERT_NE(sub->FindChild("first"), nullptr);

    EXPECT_TRUE(modelfiles::VerifyModelFile(*sub));
    EXPECT_NE(sub->FindChild("first"), nullptr);

    auto* name = dynamic_cast<dmsStringDef*>(sub->GetParamRaw(0));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->SetText("two.mlt"));
    EXPECT_TRUE(modelfiles::VerifyModelFile(*sub)) << AllMessages();
    EXPECT_EQ(sub->FindChild("first"), nullptr);
    EXPECT_NE(sub->FindChild("second"), nullptr);

    // A name that leads nowhere fails with the reason.
    ASSERT_TRUE(name->SetText("none.mlt"));
    EXPECT_FALSE(modelfiles::VerifyModelFile(*sub));
    EXPECT_TRUE(Logged("none.mlt"));
}

}  // namespace
