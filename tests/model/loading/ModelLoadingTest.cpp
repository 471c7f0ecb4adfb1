#include <filesystem>

#include "model/core/CoreServices.h"
#include "model/language/saFile.h"
#include "project/ProjectArchiveFile.h"
#include "model/sources/ModelSource.h"
#include "shell/FrameProjects.h"
#include "shell/vdManager_5s.h"
#include "model/loading/ModelLoading.h"
#include "project/ProjectDirectory.h"
#include "tests/model/loading/LoadingFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"

namespace {

namespace fs = std::filesystem;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

class RootLoading : public LoggedMessagesTest {
protected:
    void SetUp() override
    {
        buildUnitSystems();
        setCurrentUnitSystem(*unitSystemList().front());
        InstallModelReader();
        flushMessages();
        setMessageListener([this](std::string_view text, std::string_view) { messages.emplace_back(text); });
        store = std::make_unique<dmsObjectStore>();
    }
    void TearDown() override
    {
        store.reset();
        setMessageListener(nullptr);
        setCurrentUnitSystem(*unitSystemList().front());
    }

    TempDir dir;
    std::unique_ptr<dmsObjectStore> store;
};

TEST_F(RootLoading, ReadsTheProjectFileIntoANewRoot)
{
    writeFile(dir / "model.mlr", "scalar a = 1;\r\nscalar b = a + 1;\r\nset units = CGS;\r\n");
    ASSERT_TRUE(LoadRootModel(*store, (dir / "model.mlr").string(), 0, nullptr)) << AllMessages();
    assembly* root = store->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->FindChild("a"), nullptr);
    EXPECT_NE(root->FindChild("b"), nullptr);
    EXPECT_TRUE(root->isLoaded);
    // The root keeps the units its file sets.
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");
    // The cache of file texts is off again.
    EXPECT_FALSE(saMapFile::CacheEnabled());
}

// A model that names itself ("set modelName") is still a file model: the files its objects name are found beside
// it, whatever the current folder, not against its name.
TEST_F(RootLoading, FilesNamedInANamedModelAreFoundBesideIt)
{
    writeFile(dir / "named.mlr", "set modelName = \"wheel\";\r\nscalar a = 1;\r\n");
    ASSERT_TRUE(LoadRootModel(*store, (dir / "named.mlr").string(), 0, nullptr)) << AllMessages();
    assembly* root = store->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->modelName, "wheel");
    EXPECT_TRUE(root->libraryModelName.empty());
    const fs::path resolved = root->ResolvePath("road.crg");
    EXPECT_EQ(resolved.lexically_normal(), (dir / "road.crg").lexically_normal());
    auto* a = root->FindChild("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(fs::path(a->ResolvePath("data/table.txt")).lexically_normal(),
              (dir / "data" / "table.txt").lexically_normal());
}

TEST_F(RootLoading, RefusedKinds)
{
    struct Case {
        const char* file;
        const char* message;
    };
    writeFile(dir / "old.mbg", "binary");
    const std::vector<Case> cases = {
        {"old.mbg", "Прямая загрузка MBG файлов больше не поддерживается"},
        {"missing.mpp", "E: Файл не существует"},
        {"missing.mlr", "не найден"},
    };
    for (const auto& c : cases) {
        messages.clear();
        dmsObjectStore fresh;
        EXPECT_FALSE(LoadRootModel(fresh, (dir / c.file).string(), 0, nullptr)) << c.file;
        EXPECT_TRUE(Logged(c.message)) << c.file;
    }
}

// The box that refuses an old structure file reads as the log does: its text was handed over in UTF-8
// where the frame takes Windows-1251.
TEST_F(RootLoading, TheOldStructureFileBoxIsInWindows1251)
{
    struct BoxFrame : ModelFrame {
        std::vector<std::string> boxes;
        void ShowMessageBox(const std::string& text, int, int) override { boxes.push_back(text); }
    } frame;
    writeFile(dir / "old.mbg", "binary");
    SetFrame(&frame);
    dmsObjectStore fresh;
    const bool loaded = LoadRootModel(fresh, (dir / "old.mbg").string(), 0, nullptr);
    SetFrame(nullptr);
    EXPECT_FALSE(loaded);
    ASSERT_EQ(frame.boxes.size(), 1u);
    EXPECT_EQ(toUtf8(frame.boxes[0]), "Прямая загрузка MBG файлов больше не поддерживается. "
                                      "Воспользуйтесь конвертором для конвертации их в MCT.");
}

TEST_F(RootLoading, ReaderErrorInTheProjectFileFails)
{
    writeFile(dir / "bad.mlr", "scalar a = 1;\nscalar = 2;\n");
    EXPECT_FALSE(LoadRootModel(*store, (dir / "bad.mlr").string(), 0, nullptr));
    EXPECT_FALSE(saMapFile::CacheEnabled());
    EXPECT_FALSE(messages.empty() && !Logged("E:"));
}

}  // namespace

#include "model/core/dmsObjectStore.h"
#include "model/loading/SubModelFile.h"

namespace {

TEST_F(RootLoading, NewSubAssemblyReadsTheFileOrLeavesNothing)
{
    writeFile(dir / "model.mlr", "scalar a = 1;\n");
    writeFile(dir / "sub.mlt", "scalar x = 5;\n");
    writeFile(dir / "bad.mlt", "scalar x = ;\n");
    ASSERT_TRUE(LoadRootModel(*store, (dir / "model.mlr").string(), 0, nullptr)) << AllMessages();
    const std::size_t before = store->objectList.Size();

    assembly* sub = NewSubAssembly(*store, (dir / "sub.mlt").string(), 6, nullptr, typecode::ASSEMBLY);
    ASSERT_NE(sub, nullptr) << AllMessages();
    EXPECT_NE(sub->FindChild("x"), nullptr);
    EXPECT_FALSE(sub->GetName().empty());
    EXPECT_EQ(store->Root()->FindChild(sub->GetName()), sub);
    const std::size_t withSub = store->objectList.Size();
    EXPECT_GT(withSub, before);

    for (const char* file : {"bad.mlt", "missing.mlt"}) {
        EXPECT_EQ(NewSubAssembly(*store, (dir / file).string(), 6, nullptr, typecode::ASSEMBLY), nullptr) << file;
        EXPECT_EQ(store->objectList.Size(), withSub) << file;
        modelfiles::PendingError().reset();
    }
    // The project's own file can not become one of its sub-models, however it is spelled.
    EXPECT_EQ(NewSubAssembly(*store, (dir / "." / "model.mlr").string(), 6, nullptr, typecode::ASSEMBLY), nullptr);
    EXPECT_TRUE(Logged("Рекурсивное открытие файла"));
    EXPECT_EQ(store->objectList.Size(), withSub);
}

}  // namespace

namespace {

// A packed project opens into the current manager's own directory when the caller gives none.
TEST_F(RootLoading, PackedProjectOpensIntoTheManagersDirectory)
{
    const std::string path = (dir / "empty.mpp").string();
    ProjectArchiveFile archive;
    ASSERT_TRUE(archive.CreateEmptyFile(path));

    // Without a manager there is nowhere to open it.
    EXPECT_FALSE(LoadRootModel(*store, path, 0, nullptr));
    EXPECT_TRUE(Logged("E: Файл результатов не удалось открыть"));

    messages.clear();
    vdManager_5s manager;
    manager.MakeCurrent();
    dmsObjectStore fresh;
    // The archive holds no project: false without a message.
    EXPECT_FALSE(LoadRootModel(fresh, path, 0, nullptr));
    EXPECT_TRUE(manager.Directory().IsOpen());
    EXPECT_FALSE(Logged("E:")) << AllMessages();
}

// The model file of a packed project is read from the archive: one whose stored bytes fail their control sum
// reads as nothing, and the project must be refused, not opened as a model without objects.
TEST_F(RootLoading, APackedProjectWhoseModelFileIsDamagedIsRefused)
{
    const std::string path = (dir / "car.mpp").string();
    {
        ProjectDirectory packing;
        ASSERT_TRUE(packing.Open(path, 2));
        ASSERT_TRUE(packing.AddFolder("car"));
        ProjectFolder* folder = packing.GetFolder("car");
        ASSERT_NE(folder, nullptr);
        const std::string text = "scalar a = 1;\r\n";
        ASSERT_TRUE(folder->AddFiles({{"car.mlr", ByteVector(text.begin(), text.end())}}));
        ASSERT_TRUE(folder->WriteProjectInfo("car.mlr", true));
        ASSERT_TRUE(packing.Close(true));
    }
    const std::string intact = mekvora::test::readFile(path);
    // The model file is the first file stored, right after the 46 bytes of the header.
    std::string damaged = intact;
    damaged[46] = static_cast<char>(damaged[46] ^ 0x01);
    const ModelSourceServices saved = GetModelSourceServices();
    InstallPackedProjectSources();
    const struct {
        const std::string* bytes;
        bool loads;
    } cases[] = {{&intact, true}, {&damaged, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loads ? "intact" : "damaged");
        writeFile(dir / "car.mpp", *c.bytes);
        messages.clear();
        {
            vdManager_5s manager;
            manager.MakeCurrent();
            dmsObjectStore fresh;
            EXPECT_EQ(LoadRootModel(fresh, path, 0, nullptr), c.loads) << AllMessages();
            if (c.loads) {
                ASSERT_NE(fresh.Root(), nullptr);
                EXPECT_NE(fresh.Root()->FindChild("a"), nullptr);
            } else {
                EXPECT_TRUE(Logged("E: Файл результатов не удалось открыть")) << AllMessages();
            }
        }
        EXPECT_EQ(mekvora::test::readFile(path), *c.bytes);
        EXPECT_FALSE(fs::exists(path + ".lock"));
    }
    SetModelSourceServices(saved);
}

}  // namespace

#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/vdShell_0E.h"

namespace {

class NewObjects : public RootLoading {
protected:
    void SetUp() override
    {
        RootLoading::SetUp();
        dmsDictionary::Prepare(false);
        setFileChooserHook([this](std::string_view, std::string_view, int mode, std::string_view) {
            modes.push_back(mode);
            return chosen;
        });
        writeFile(dir / "model.mlr", "scalar a = 1;\nscalar b = 2;\n");
        ASSERT_TRUE(LoadRootModel(*store, (dir / "model.mlr").string(), 0, nullptr)) << AllMessages();
        root = store->Root();
    }
    void TearDown() override
    {
        setFileChooserHook(nullptr);
        RootLoading::TearDown();
    }
    std::vector<dmsPassport*>& Children() { return root->GetChildrenForEdit(); }

    vdShell_0E frame;
    assembly* root = nullptr;
    std::string chosen;
    std::vector<int> modes;
};

TEST_F(NewObjects, FileNameStringFollowsTheFileDialog)
{
    const std::size_t children = Children().size();
    const std::size_t listed = store->objectList.Size();
    // Cancelled: nothing is made.
    for (const int method : {9, 10})
        EXPECT_EQ(NewObject(*store, typecode::STRING, method), nullptr) << method;
    EXPECT_EQ(Children().size(), children);
    EXPECT_EQ(store->objectList.Size(), listed);
    EXPECT_EQ(modes, (std::vector<int>{2, 2}));
    EXPECT_EQ(MakeFileNameString(5), nullptr);

    chosen = "/data/wheel.tbl";
    auto* text = dynamic_cast<dmsStringDef*>(NewObject(*store, typecode::STRING, 9));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), chosen);
    EXPECT_EQ(Children().back(), text);
    // Listed in the store like every object of the model, so that it is written and freed with it.
    EXPECT_TRUE(store->objectList.Contains(text));
    EXPECT_EQ(store->objectList.Size(), listed + 1);
}

TEST_F(NewObjects, UnknownTypeIsLoggedWithItsKeyword)
{
    const std::size_t children = Children().size();
    const int type = typecode::SCALAR_ARRAY;  // a type the factory can not make here
    ASSERT_EQ(CreateModelObject(type, 5), nullptr);
    EXPECT_EQ(NewObject(*store, type, 5), nullptr);
    EXPECT_TRUE(Logged("нельзя создавать объекты типа")) << AllMessages();
    EXPECT_EQ(Children().size(), children);
}

TEST_F(NewObjects, PlaceInRootChildren)
{
    dmsPassport* a = root->FindChild("a");
    dmsPassport* b = root->FindChild("b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    writeFile(dir / "sub.mlt", "scalar inner = 1;\n");
    assembly* sub = NewSubAssembly(*store, (dir / "sub.mlt").string(), 6, nullptr, typecode::ASSEMBLY);
    ASSERT_NE(sub, nullptr) << AllMessages();
    dmsPassport* inner = sub->FindChild("inner");
    ASSERT_NE(inner, nullptr);

    struct Case {
        const char* label;
        dmsPassport* anchor;
        dmsPassport* expectedNext;  // null: placed last
    };
    const std::vector<Case> cases = {
        {"no anchor", nullptr, nullptr},
        {"anchor among the root's children", b, b},
        {"anchor inside a sub-model", inner, nullptr},
    };
    for (const auto& c : cases) {
        store->objectList.SetInsertionAnchor(c.anchor);
        auto* object = new dmsStringDef("x");
        PlaceInRootChildren(*store, object);
        auto& children = Children();
        const auto at = std::find(children.begin(), children.end(), object);
        ASSERT_NE(at, children.end()) << c.label;
        EXPECT_EQ(std::count(children.begin(), children.end(), object), 1) << c.label;
        if (c.expectedNext)
            EXPECT_EQ(*(at + 1), c.expectedNext) << c.label;
        else
            EXPECT_EQ(at + 1, children.end()) << c.label;
        // Placing it again changes nothing.
        const auto before = children;
        PlaceInRootChildren(*store, object);
        EXPECT_EQ(children, before) << c.label;
        store->objectList.Append(object);  // the store frees it with the model
    }
    store->objectList.SetInsertionAnchor(nullptr);
}

}  // namespace

namespace {

// The root keeps its file's units; making its project current again brings them back.
TEST_F(RootLoading, ModelKeepsItsUnitsAndItsProjectGivesThemBack)
{
    writeFile(dir / "model.mlr", "scalar a = 1;\r\nset units = CGS;\r\n");
    writeFile(dir / "sub.mlt", "set units = CGS;\r\nscalar x = 1;\r\n");
    vdManager_5s manager;
    manager.SetStore(store.get());
    manager.MakeCurrent();
    ASSERT_TRUE(LoadRootModel(*store, (dir / "model.mlr").string(), 0, nullptr)) << AllMessages();
    ASSERT_NE(store->Root()->unitSystem, nullptr);
    EXPECT_EQ(store->Root()->unitSystem->name(), "CGS");

    selectUnitSystem("SI");
    // A sub-model keeps its own units and leaves the reader's in force.
    assembly* sub = NewSubAssembly(*store, (dir / "sub.mlt").string(), 6, nullptr, typecode::ASSEMBLY);
    ASSERT_NE(sub, nullptr) << AllMessages();
    ASSERT_NE(sub->unitSystem, nullptr);
    EXPECT_EQ(sub->unitSystem->name(), "CGS");
    EXPECT_EQ(currentUnitSystem()->name(), "SI");

    vdManager_5s other;
    other.MakeCurrent();
    EXPECT_EQ(currentUnitSystem()->name(), "SI");
    manager.MakeCurrent();
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");
}

// A model that sets the unit of one quantity reads its numbers in a unit system of its own, named "user": the
// unit was written into the system in place, which kept its name, so the next model read in the session took
// that system for the one it starts from (or names) and read its bare lengths in millimetres.
TEST_F(RootLoading, AModelsOwnUnitIsNotLeftInTheSystemItStartedFrom)
{
    struct Case {
        const char* first;
        const char* second;
        double expected;  // the x of the second model's point, in metres
    } cases[] = {
        {"set length = mm;\r\n", "", 5.0},
        {"set length = mm;\r\n", "set units = SI;\r\n", 5.0},
        {"set units = CGS;\r\nset length = mm;\r\n", "set units = CGS;\r\n", 0.05},
        {"set units = US;\r\nset length = ft;\r\nset force = kN;\r\n", "set units = US;\r\n", 5 * 0.0254},
    };
    const std::string point = "point p = point(5, 0, 0);\r\nscalar x = worldX(p);\r\n";
    auto xOf = [](dmsObjectStore& s) {
        double x = NAN;
        auto* variable = s.Root() ? AsVariable(s.Root()->FindChild("x")) : nullptr;
        return variable && variable->CurrentValue(x) ? x : NAN;
    };
    RegisterValueClasses();
    InstallConstructionFamilies();
    BuildDictionary(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << &c - cases);
        writeFile(dir / "first.mlr", c.first + point);
        writeFile(dir / "second.mlr", c.second + point);
        store = std::make_unique<dmsObjectStore>();
        ASSERT_TRUE(LoadRootModel(*store, (dir / "first.mlr").string(), 0, nullptr)) << AllMessages();
        EXPECT_EQ(currentUnitSystem()->name(), "user");
        EXPECT_EQ(store->Root()->unitSystem->name(), "user");
        store = std::make_unique<dmsObjectStore>();
        ASSERT_TRUE(LoadRootModel(*store, (dir / "second.mlr").string(), 0, nullptr)) << AllMessages();
        EXPECT_DOUBLE_EQ(xOf(*store), c.expected);
    }
    // The predefined systems keep their units.
    for (const auto& system : unitSystemList())
        if (system->name() == "SI" || system->name() == "CGS" || system->name() == "US") {
            Unit length;
            ASSERT_TRUE(parseUnit(length, system->unitName(1)));
            EXPECT_NE(length.factor, 0.001) << system->name();
        }
}

}  // namespace

namespace {

// A sub-model defined in the model text reads its own file while the project is read.
TEST_F(RootLoading, SubModelDefinedInTheTextReadsItsFile)
{
    writeFile(dir / "parts" / "wheel.mlt", "scalar radius = 0.3;\r\n");
    writeFile(dir / "model.mlr", "string st = \"parts/wheel.mlt\";\r\nassembly w = assembly2( st );\r\n");
    ASSERT_TRUE(LoadRootModel(*store, (dir / "model.mlr").string(), 0, nullptr)) << AllMessages();
    auto* wheel = dynamic_cast<assembly*>(store->Root()->FindChild("w"));
    ASSERT_NE(wheel, nullptr);
    EXPECT_TRUE(wheel->isLoaded);
    EXPECT_NE(wheel->FindChild("radius"), nullptr);

    // A definition naming a file that is not there stops the read with the reason.
    messages.clear();
    writeFile(dir / "broken.mlr", "string st = \"parts/none.mlt\";\r\nassembly w = assembly2( st );\r\n");
    dmsObjectStore fresh;
    EXPECT_FALSE(LoadRootModel(fresh, (dir / "broken.mlr").string(), 0, nullptr));
    EXPECT_TRUE(Logged("none.mlt")) << AllMessages();
    modelfiles::PendingError().reset();
}

// A sub-model whose objects the enclosing model uses may not read another file in their place: the new
// file name is refused with the reason, and the objects stay for those who use them. Without a user the
// same change reads the new file.
TEST_F(RootLoading, SubModelWithObjectsInUseKeepsItsFile)
{
    writeFile(dir / "one.mlt", "scalar k = 3;\r\n");
    writeFile(dir / "two.mlt", "scalar m = 1;\r\n");
    struct Case {
        const char* label;
        bool (*reread)(dmsObjectStore&, assembly&, dmsPassport*);
    };
    const std::vector<Case> cases = {
        {"the edited file name verified with what uses it",
         [](dmsObjectStore& s, assembly&, dmsPassport* name) { return s.VerifyChangedObject(name, true); }},
        {"the sub-model verified", [](dmsObjectStore&, assembly& m, dmsPassport*) { return m.Verify(); }},
        {"the sub-model read again", [](dmsObjectStore&, assembly& m, dmsPassport*) { return m.Update(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const bool used : {true, false}) {
            messages.clear();
            writeFile(dir / "model.mlr", std::string("string st = \"one.mlt\";\r\nassembly A = assembly2( st );\r\n") +
                                             (used ? "scalar z = A.k * 2;\r\n" : ""));
            store = std::make_unique<dmsObjectStore>();
            ASSERT_TRUE(LoadRootModel(*store, (dir / "model.mlr").string(), 0, nullptr)) << AllMessages();
            assembly* root = store->Root();
            auto* sub = dynamic_cast<assembly*>(root->FindChild("A"));
            auto* name = dynamic_cast<dmsStringDef*>(root->FindChild("st"));
            ASSERT_NE(sub, nullptr);
            ASSERT_NE(name, nullptr);
            ASSERT_TRUE(name->SetText("two.mlt"));
            if (!used) {
                EXPECT_TRUE(c.reread(*store, *sub, name)) << AllMessages();
                EXPECT_EQ(sub->FindChild("k"), nullptr);
                EXPECT_NE(sub->FindChild("m"), nullptr);
                continue;
            }
            EXPECT_FALSE(c.reread(*store, *sub, name));
            EXPECT_TRUE(Logged("Нельзя переопределять имя файла")) << AllMessages();
            EXPECT_NE(sub->FindChild("k"), nullptr);
            EXPECT_EQ(sub->FindChild("m"), nullptr);
            dmsBaseVariable* z = AsVariable(root->FindChild("z"));
            ASSERT_NE(z, nullptr);
            double value = 0;
            EXPECT_TRUE(z->CurrentValue(value));
            EXPECT_EQ(value, 6.0);
        }
    }
}

}  // namespace
