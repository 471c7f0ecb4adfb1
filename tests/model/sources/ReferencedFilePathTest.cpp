// Resolving the file names that model objects give: library names, absolute paths, and relative names
// taken against the files of the enclosing models, with the message of every refusal.
#include <gtest/gtest.h>

#include <map>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/sources/ModelSource.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::TempDir;

class ReferencedFilePath : public ::testing::Test {
protected:
    void SetUp() override
    {
        buildUnitSystems();
        dmsDictionary::Prepare(false);
        store.MakeCurrent();
        root = new assembly2();
        store.SetRoot(root);
        root->EnsureModelNameTable();
        store.objectList.Append(root);
        SetFile(root, "/proj/model.mlr");
        holder = Child(root, "holder");

        ModelSourceServices services;
        services.libraryEntry = [this](const std::string& name) {
            const auto it = library.find(name);
            return it == library.end() ? LibraryEntry{} : it->second;
        };
        services.builtinEntry = [this](const std::string& name) {
            const auto it = builtins.find(name);
            return it == builtins.end() ? LibraryEntry{} : it->second;
        };
        services.packedProjectModelName = [this]() { return packedModelName; };
        SetModelSourceServices(services);
    }
    void TearDown() override { SetModelSourceServices({}); }

    // The model's file name stands in its first parameter, as the reader leaves it.
    void SetFile(assembly* model, const std::string& file)
    {
        auto* text = new dmsStringDef(file);
        text->ClearName(false);
        model->AddChild(text, true, true);
        store.objectList.Append(text);
        ASSERT_TRUE(model->SetParam(0, text));
    }
    dmsPassport* Child(assembly* model, const std::string& name)
    {
        auto* object = new dmsStringDef("x");
        model->AddChild(object, true, true);
        store.objectList.Append(object);
        object->Rename(name);
        return object;
    }
    assembly* SubModel(assembly* owner, const std::string& name, const std::string& file)
    {
        auto* sub = new assembly1();
        owner->AddChild(sub, true, true);
        store.objectList.Append(sub);
        sub->Rename(name);
        sub->EnsureModelNameTable();
        SetFile(sub, file);
        return sub;
    }
    // The resolved name, and the logged message when there is none.
    std::string Resolve(const dmsPassport* object, const std::string& name, std::string* message = nullptr)
    {
        const std::uint64_t before = messageCount();
        const std::string result = ResolveReferencedFilePath(object, name);
        if (message)
            *message = messageCount() > before ? toUtf8(lastMessageText(true)) : std::string();
        return result;
    }

    dmsObjectStore store;
    assembly2* root = nullptr;
    dmsPassport* holder = nullptr;
    std::map<std::string, LibraryEntry> library{
        {"::lib/model", {true, false, "/library/models/model.mlr"}},
        {"::lib", {true, true, "/library"}},
        {"::empty", {true, false, ""}},
        {"::colon", {true, false, ":std/x"}},
        {"::relative", {true, false, "models/x.mlr"}},
    };
    std::map<std::string, LibraryEntry> builtins{{":std/wheel", {true, false, ""}}, {":std", {true, true, ""}}};
    std::optional<std::string> packedModelName;
};

TEST_F(ReferencedFilePath, NamesOutsideTheModel)
{
    EXPECT_EQ(Resolve(holder, "/data/../data/a.rgk_xml"), "/data/a.rgk_xml");
    EXPECT_EQ(Resolve(holder, "\\data\\sub\\..\\a.tbl"), "/data/a.tbl");
    EXPECT_EQ(Resolve(holder, "::lib/./model"), "/library/models/model.mlr");
    EXPECT_EQ(Resolve(holder, ":std/./wheel"), ":std/wheel");
}

TEST_F(ReferencedFilePath, RefusalsAreLogged)
{
    struct Case {
        std::string name;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "W: Путь к файлу объекта <holder> пустой."},
        {"::lib", "E: Объект <holder> не должен ссылаться на директорию пользовательских типовых моделей <::lib>."},
        {"::none", "E: Объект <holder> ссылается на несуществующую пользовательскую типовую модель <::none>."},
        {"::empty", "E: Пустой расшифрованный путь к файлу пользовательской типовой модели <::empty>, на которую "
                    "ссылается объект <holder>."},
        {"::colon", "E: Неподдерживаемый расшифрованный путь <:std/x> к файлу пользовательской типовой модели "
                    "<::colon>, на которую ссылается объект <holder>. Необходимо указать путь к файлу на диске."},
        {"::relative", "E: Расшифрованный путь <models/x.mlr> к файлу пользовательской типовой модели <::relative>, "
                       "на которую ссылается объект <holder>, не должен быть относительным."},
        {":none", "E: Объект <holder> ссылается на несуществующую типовую модель <:none>."},
        {":std/.", "E: Объект <holder> не должен ссылаться на директорию типовых моделей <:std>."},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Resolve(holder, c.name, &message), "") << c.name;
        EXPECT_EQ(message, c.message) << c.name;
    }
    std::string message;
    EXPECT_EQ(Resolve(nullptr, "a.tbl", &message), "");
    EXPECT_EQ(message, "E: Внутренняя ошибка при получении полного пути к объекту <a.tbl>.");
}

TEST_F(ReferencedFilePath, RelativeNamesFollowTheEnclosingModels)
{
    EXPECT_EQ(Resolve(holder, "sub\\part.rgk_xml"), "/proj/sub/part.rgk_xml");
    assembly* unit = SubModel(root, "unit", "parts\\unit.mlr");
    EXPECT_EQ(Resolve(Child(unit, "inner"), "sub/part.rgk_xml"), "/proj/parts/sub/part.rgk_xml");
    // The sub-model's own file is resolved for the sub-model, against the model that holds it.
    EXPECT_EQ(Resolve(unit, "other.mlr"), "/proj/other.mlr");
    assembly* library = SubModel(root, "wheel", "::lib/model");
    EXPECT_EQ(Resolve(Child(library, "tyre"), "tyre.tbl"), "/library/models/tyre.tbl");

    std::string message;
    assembly* builtin = SubModel(root, "std", ":std/wheel");
    EXPECT_EQ(Resolve(Child(builtin, "tyre"), "tyre.tbl", &message), "");
    EXPECT_EQ(message, "E: Неподдерживаемый путь <tyre.tbl> к файлу объекта <std.tyre>. Агрегат типовой модели <std> "
                       "может ссылаться только на другие типовые модели.");
}

TEST_F(ReferencedFilePath, NoAbsoluteFileOrNoFileParameter)
{
    std::string message;
    dmsStringDef* file = static_cast<dmsStringDef*>(root->GetParam(0));
    file->SetText("model.mlr");  // an unsaved, relative root
    EXPECT_EQ(Resolve(holder, "a.tbl", &message), "");
    EXPECT_EQ(message, "E: Внутренняя ошибка при получении полного пути к объекту <a.tbl>.");

    auto* bare = new assembly1();
    root->AddChild(bare, true, true);
    store.objectList.Append(bare);
    bare->Rename("bare");
    bare->EnsureModelNameTable();
    EXPECT_EQ(Resolve(Child(bare, "x"), "a.tbl", &message), "");
    EXPECT_EQ(message, "E: Внутренняя ошибка при получении полного пути к агрегату <bare>.");
}

TEST_F(ReferencedFilePath, PackedProjectsAndBackupTexts)
{
    TempDir dir;
    dmsStringDef* file = static_cast<dmsStringDef*>(root->GetParam(0));
    file->SetText((dir / "project.mpp").string());
    EXPECT_EQ(Resolve(holder, "a.tbl"), (dir / "a.tbl").string());
    packedModelName = ":std/wheel";  // the packed project was made from a built-in model
    std::string message;
    EXPECT_EQ(Resolve(holder, "a.tbl", &message), "");
    EXPECT_NE(message.find("Агрегат типовой модели <"), std::string::npos) << message;

    packedModelName.reset();
    file->SetText((dir / "model.mlr").string());
    mekvora::test::writeFile(dir / "unit.mlt", "set modelName = \"::lib/model\";\nscalar a = 1;\n");
    assembly* unit = SubModel(root, "unit", "unit.mlt");
    EXPECT_EQ(Resolve(Child(unit, "x"), "t.tbl"), "/library/models/t.tbl");
}

}  // namespace

namespace {

// A model read from an instance file holds its typical model's text: the files it names lie beside the typical
// model, and a typical model that an instance names by a relative path lies beside the instance.
TEST_F(ReferencedFilePath, InstancesFindTheirFilesBesideTheTypicalModel)
{
    TempDir dir;
    static_cast<dmsStringDef*>(root->GetParam(0))->SetText((dir / "model.mlr").string());
    assembly* read = SubModel(root, "read", "parts/unit.mlr");
    read->libraryModelName = "/typical/spring.mlr";
    EXPECT_EQ(Resolve(Child(read, "x"), "geom/coil.tbl"), "/typical/geom/coil.tbl");
    read->libraryModelName = "::lib/model";
    EXPECT_EQ(Resolve(Child(read, "y"), "t.tbl"), "/library/models/t.tbl");

    // Not read yet: the name the instance file records, taken beside it.
    mekvora::test::writeFile(dir / "parts" / "unit.mlt", "set modelName = \"../typical/spring.mlr\";\n//{\n//}\n");
    assembly* unit = SubModel(root, "unit", "parts/unit.mlt");
    EXPECT_EQ(Resolve(Child(unit, "x"), "coil.tbl"), (dir / "typical" / "coil.tbl").string());
    // A model's own name is no file: the files lie beside the model that holds it, as before.
    mekvora::test::writeFile(dir / "parts" / "named.mlt", "set modelName = \"Spring\";\n");
    assembly* named = SubModel(root, "named", "parts/named.mlt");
    EXPECT_EQ(Resolve(Child(named, "x"), "coil.tbl"), (dir / "coil.tbl").string());
}

}  // namespace
