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

#include "model/sources/ModelSource.h"
#include "project/ProjectFilePath.h"
#include "project/library/ModelLibrary.h"

namespace {

// Model instance files: a file whose first statement names a typical model reads as the typical model's text
// with the instance's parameter block in place of the typical model's own.
class InstanceFiles : public LoadingTest {
protected:
    void SetUp() override
    {
        LoadingTest::SetUp();
        InstallModelLibraryLookups();
        typical = dir / "Типовые" / "типовая.mlr";
        // Code page 1251, CR LF, as the program writes model files.
        writeFile(typical, fromUtf8("set remark = \"типовая модель\";\r\nscalar base = 2;\r\n//{\r\nscalar k = 100;\r\n"
                                    "scalar длина = 3;\r\n//}\r\nscalar f = k * base;\r\nscalar g = длина * 10;\r\n"));
    }
    void TearDown() override
    {
        SetModelSourceServices({});
        SetLibraryLookups(nullptr, nullptr);
        LoadingTest::TearDown();
    }

    // The instance text naming the typical model by the name (8-bit text), with its own block.
    static std::string Instance(const std::string& name)
    {
        return "set modelName=\"" + name + "\";\r\n//{\r\n" + fromUtf8("scalar k = 250;\r\nscalar длина = 7;\r\n//}");
    }
    static double ValueOf(dmsPassport* model, const std::string& utf8Name)
    {
        auto* scalar = dynamic_cast<dmsScalar*>(model->FindChild(fromUtf8(utf8Name)));
        double value = -1;
        if (!scalar || !scalar->Value(value))
            ADD_FAILURE() << utf8Name << " has no value";
        return value;
    }
    static std::vector<std::string> ChildNames(dmsPassport* model)
    {
        std::vector<std::string> names;
        for (dmsPassport* child : model->GetChildren())
            if (child->RawName())
                names.push_back(*child->RawName());
        return names;
    }
    // The objects of the typical model, in its order, one of each name: those of the block with the values the
    // instance gives them.
    void ExpectJoined(dmsPassport* model, const std::string& label)
    {
        SCOPED_TRACE(label);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(ValueOf(model, "k"), 250.0);
        EXPECT_EQ(ValueOf(model, "длина"), 7.0);
        EXPECT_EQ(ValueOf(model, "base"), 2.0);
        const std::vector<std::string> expected = {"base", "k", fromUtf8("длина"), "f", "g"};
        std::vector<std::string> names;
        for (const std::string& name : ChildNames(model))
            if (std::find(expected.begin(), expected.end(), name) != expected.end())
                names.push_back(name);
        EXPECT_EQ(names, expected);
    }
    std::string TypicalText() const { return fromUtf8(typical.string()); }

    fs::path typical;
};

TEST_F(InstanceFiles, SubModelReadsTheTypicalModelWithItsBlock)
{
    // The same typical model saved as UTF-8 by an editor, with LF line ends.
    const fs::path utf8 = dir / "Типовые" / "utf8.mlt";
    writeFile(utf8, "scalar base = 2;\n//{\nscalar k = 100;\nscalar длина = 3;\n//}\nscalar f = k * base;\n"
                    "scalar g = длина * 10;\n");
    struct Case {
        const char* label;
        fs::path file;
        std::string modelName;
        std::string typical;
    };
    const std::vector<Case> cases = {
        {"mlt, absolute name", dir / "Экземпляры" / "экземпляр.mlt", TypicalText(), TypicalText()},
        {"mlr, absolute name", dir / "Экземпляры" / "экземпляр.mlr", TypicalText(), TypicalText()},
        {"name beside the instance", dir / "Экземпляры" / "рядом.mlt", fromUtf8("../Типовые/типовая.mlr"),
         TypicalText()},
        {"backslashes", dir / "Экземпляры" / "обратные.mlt", fromUtf8("..\\Типовые\\типовая.mlr"), TypicalText()},
        {"typical model in UTF-8", dir / "Экземпляры" / "utf8.mlt", fromUtf8(utf8.string()), fromUtf8(utf8.string())},
    };
    // The typical model read itself: the instances have its objects, in its order.
    assembly* plain = SubModel("t", TypicalText());
    ASSERT_TRUE(modelfiles::ReadModelFile(*plain)) << AllMessages();
    EXPECT_EQ(ValueOf(plain, "k"), 100.0);
    int n = 0;
    for (const auto& c : cases) {
        messages.clear();
        writeFile(c.file, Instance(c.modelName));
        assembly* sub = SubModel("w" + std::to_string(n++), fromUtf8(c.file.string()));
        ASSERT_TRUE(modelfiles::ReadModelFile(*sub)) << c.label << AllMessages();
        ExpectJoined(sub, c.label);
        EXPECT_EQ(ChildNames(sub), ChildNames(plain)) << c.label;
        // Saved as an instance, the model names the typical model it was read from.
        EXPECT_EQ(sub->libraryModelName, c.typical) << c.label;
        EXPECT_TRUE(modelfiles::OpenFiles().empty()) << c.label;
    }
}

TEST_F(InstanceFiles, ProjectRootReadsTheTypicalModelWithItsBlock)
{
    for (const char* name : {"проект.mlt", "проект.mlr"}) {
        messages.clear();
        writeFile(dir / name, Instance(TypicalText()));
        dmsObjectStore fresh;
        ASSERT_TRUE(LoadRootModel(fresh, fromUtf8((dir / name).string()), 0, nullptr)) << name << AllMessages();
        ExpectJoined(fresh.Root(), name);
        store->MakeCurrent();
    }
}

TEST_F(InstanceFiles, MissingTypicalModelIsSaidAndTheReadFails)
{
    fs::create_directories(dir / "папка.mlr");
    struct Case {
        std::string modelName;
        const char* message;
    };
    const std::vector<Case> cases = {
        {fromUtf8((dir / "нет.mlr").string()), "E: Файл <"},
        {fromUtf8((dir / "папка.mlr").string()), "E: Некорректное имя файла"},
        {fromUtf8("::Нет/модели"), "ссылается на несуществующую пользовательскую типовую модель <::Нет/модели>"},
        {fromUtf8(":нет"), "ссылается на несуществующую типовую модель <:нет>"},
    };
    int n = 0;
    for (const auto& c : cases) {
        messages.clear();
        const fs::path file = dir / ("m" + std::to_string(n) + ".mlt");
        writeFile(file, Instance(c.modelName));
        assembly* sub = SubModel("m" + std::to_string(n++), file.string());
        EXPECT_FALSE(modelfiles::ReadModelFile(*sub)) << toUtf8(c.modelName);
        EXPECT_TRUE(Logged(c.message)) << toUtf8(c.modelName) << "\n" << AllMessages();
        EXPECT_TRUE(Logged(toUtf8(c.modelName))) << AllMessages();
        EXPECT_FALSE(sub->isLoaded);
        EXPECT_EQ(sub->FindChild("k"), nullptr);
        EXPECT_TRUE(modelfiles::OpenFiles().empty());
    }
    // As a project's root model as well.
    messages.clear();
    dmsObjectStore fresh;
    EXPECT_FALSE(LoadRootModel(fresh, (dir / "m0.mlt").string(), 0, nullptr));
    EXPECT_TRUE(Logged("нет.mlr> не найден")) << AllMessages();
    store->MakeCurrent();
}

// Texts that are no instances, or whose blocks cannot be joined, read as they stand.
TEST_F(InstanceFiles, OtherTextsReadAsTheyStand)
{
    const std::string block = fromUtf8("//{\r\nscalar k = 250;\r\n//}\r\n");
    const std::string own = fromUtf8((dir / "сам.mlt").string());
    struct Case {
        const char* label;
        const char* file;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"another statement first", "класс.mlt",
         "set class=\"Spring\";\r\nset modelName=\"" + TypicalText() + "\";\r\n" + block},
        {"names its own file", "сам.mlt", "set modelName=\"" + own + "\";\r\n" + block},
        {"no block of its own", "без.mlt", "set modelName=\"" + TypicalText() + "\";\r\nscalar k = 250;\r\n"},
        {"no closing mark", "незакрыт.mlt", "set modelName=\"" + TypicalText() + "\";\r\n//{\r\nscalar k = 250;\r\n"},
        {"a model's own name", "имя.mlt", "set modelName=\"Пружина\";\r\n" + block},
    };
    int n = 0;
    for (const auto& c : cases) {
        messages.clear();
        const fs::path file = dir / c.file;
        writeFile(file, c.text);
        assembly* sub = SubModel("o" + std::to_string(n++), fromUtf8(file.string()));
        ASSERT_TRUE(modelfiles::ReadModelFile(*sub)) << c.label << AllMessages();
        EXPECT_EQ(ValueOf(sub, "k"), 250.0) << c.label;
        EXPECT_EQ(sub->FindChild("f"), nullptr) << c.label;
        EXPECT_TRUE(sub->libraryModelName.empty()) << c.label;
    }
}

// A model read from an instance and saved as an instance names its typical model, and reads back the same.
TEST_F(InstanceFiles, SavedInstanceReadsBackJoined)
{
    const fs::path first = dir / "Экземпляры" / "рядом.mlt";
    writeFile(first, Instance(fromUtf8("../Типовые/типовая.mlr")));
    assembly* sub = SubModel("w", fromUtf8(first.string()));
    ASSERT_TRUE(modelfiles::ReadModelFile(*sub)) << AllMessages();
    const fs::path saved = dir / "Другая папка" / "копия.mlt";
    fs::create_directories(saved.parent_path());
    ASSERT_TRUE(modelfiles::SaveModelFile(*sub, fromUtf8(saved.string()), false)) << AllMessages();
    EXPECT_EQ(readFile(saved).rfind("set modelName=\"" + TypicalText() + "\";\r\n", 0), 0u) << readFile(saved);
    assembly* again = SubModel("v", fromUtf8(saved.string()));
    ASSERT_TRUE(modelfiles::ReadModelFile(*again)) << AllMessages();
    ExpectJoined(again, "saved instance");
    // Saved again in place, the file before is kept as its backup beside it.
    const std::string first8 = readFile(saved);
    ASSERT_TRUE(modelfiles::SaveModelFile(*again, fromUtf8(saved.string()), true)) << AllMessages();
    EXPECT_EQ(readFile(dir / "Другая папка" / "копия.bak"), first8);
    EXPECT_EQ(readFile(saved), first8);
}

}  // namespace
