// The hooks the object core installs at start-up answer for real model objects read from a text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/core/EditingServices.h"
#include "model/core/StartupWiring.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/dmsSymbolTF.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/model/ModelStoreFixture.h"
#include "model/core/TypeCodes.h"

namespace {

class StartupWiring : public ModelStoreTest {
protected:
    void SetUp() override
    {
        ModelStoreTest::SetUp();
        InstallObjectCoreHooks();
    }

    void TearDown() override
    {
        ModelStoreTest::TearDown();
        // Other tests of this program run with no hooks and no parser.
        dmsDictionary::SetObjectHooks({});
        SetTypedValueParser(nullptr);
        SetModelTextParser(nullptr);
        SetModelFileReader({});
    }

    void Read(const std::string& text)
    {
        saSFile source(text);
        dmsTF reader;
        reader.ReadModel(source, root);
    }

    dmsPassport* Find(const std::string& name) { return root->FindChild(name); }

    // A sub-model of the root under the name, with the objects of the text.
    assembly* MakeSub(const std::string& name, const std::string& text)
    {
        auto* sub = new assembly1();
        root->AddChild(sub, false, true);
        store->objectList.Append(sub);  // the store frees what it lists
        EXPECT_EQ(dmsNameTable::Register(root->EnsureModelNameTable(), name, sub, false), 0);
        saSFile source(text);
        dmsTF reader;
        reader.ReadModel(source, sub);
        return sub;
    }
};

TEST_F(StartupWiring, EveryObjectHookAnswersForModelObjects)
{
    ASSERT_NO_THROW(Read("scalar a = 1; scalar b = a + 2; list L = list( a, b );"));
    dmsPassport* a = Find("a");
    dmsPassport* b = Find("b");
    dmsPassport* list = Find("L");
    ASSERT_TRUE(a && b && list);
    const dmsObjectHooks& hooks = dmsDictionary::ObjectHooks();
    ASSERT_TRUE(hooks.typeCode && hooks.methodCode && hooks.target && hooks.castTo && hooks.listElements &&
                hooks.refText && hooks.fullName && hooks.paramSlotCount && hooks.paramSlot && hooks.flagValue);

    for (dmsPassport* o : {a, b, list}) {
        EXPECT_EQ(hooks.typeCode(o), o->TypeCode());
        EXPECT_EQ(hooks.methodCode(o), o->MethodCode());
        EXPECT_EQ(hooks.target(o), o->GetTarget());
        EXPECT_EQ(hooks.castTo(o, o->TypeCode()), o->CastTo(o->TypeCode()));
        EXPECT_EQ(hooks.refText(o), o->GetRefText());
    }
    EXPECT_EQ(hooks.typeCode(a), typecode::SCALAR);
    EXPECT_EQ(hooks.fullName(a), "a");

    // An object list keeps its elements in a plain list in slot 0; both hooks reach them in order.
    ASSERT_EQ(hooks.paramSlotCount(list), list->SlotCount());
    dmsPassport* plain = hooks.paramSlot(list, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(hooks.typeCode(plain), typecode::LIST);
    ASSERT_EQ(hooks.paramSlotCount(plain), 2);
    EXPECT_EQ(hooks.paramSlot(plain, 0), a);
    EXPECT_EQ(hooks.paramSlot(plain, 1), b);
    EXPECT_EQ(hooks.paramSlot(plain, 2), nullptr);
    EXPECT_EQ(hooks.paramSlot(plain, -1), nullptr);
    std::vector<dmsPassport*> elements;
    ASSERT_TRUE(hooks.listElements(list, elements));
    EXPECT_EQ(elements, (std::vector<dmsPassport*>{a, b}));

    // A sub-object's name is dotted from the root; an unnamed object has none.
    assembly* sub = MakeSub("sub", "scalar c = 3;");
    ASSERT_NE(sub->FindChild("c"), nullptr);
    EXPECT_EQ(hooks.fullName(sub->FindChild("c")), "sub.c");
    auto* unnamed = new dmsValue(4.0);
    root->AddChild(unnamed, false, false);
    store->objectList.Append(unnamed);
    EXPECT_EQ(hooks.fullName(unnamed), "");
}

TEST_F(StartupWiring, FlagAndObjectListHooksRecogniseOnlyTheirKinds)
{
    ASSERT_NO_THROW(Read("scalar a = 1; scalar b = 2;"));
    dmsPassport* a = Find("a");
    dmsPassport* b = Find("b");
    ASSERT_TRUE(a && b);
    const dmsObjectHooks& hooks = dmsDictionary::ObjectHooks();

    auto* flag = new dmsFLAG(7);
    root->AddChild(flag, false, false);
    store->objectList.Append(flag);
    int32_t value = -1;
    EXPECT_TRUE(hooks.flagValue(flag, value));
    EXPECT_EQ(value, 7);
    value = -1;
    EXPECT_FALSE(hooks.flagValue(a, value));
    EXPECT_EQ(value, -1);

    auto* elements = new dmsList();
    elements->SetElement(0, b);
    elements->SetElement(1, a);
    auto* objects = new dmsObjList(5, 1);
    objects->SetParam(0, elements);
    for (dmsPassport* o : {static_cast<dmsPassport*>(elements), static_cast<dmsPassport*>(objects)}) {
        root->AddChild(o, false, false);
        store->objectList.Append(o);
    }
    std::vector<dmsPassport*> out{flag};
    ASSERT_TRUE(hooks.listElements(objects, out));
    EXPECT_EQ(out, (std::vector<dmsPassport*>{b, a}));
    EXPECT_FALSE(hooks.listElements(elements, out));  // a plain list is no object list
    EXPECT_FALSE(hooks.listElements(a, out));
}

TEST_F(StartupWiring, TypedTextsAreReadInTheRootModel)
{
    ASSERT_NO_THROW(Read("scalar a = 1;"));
    dmsPassport* a = Find("a");
    ASSERT_NE(a, nullptr);
    assembly* sub = MakeSub("sub", "scalar a = 5;");
    ASSERT_NE(sub->FindChild("a"), nullptr);

    // A name gives the named object of the root model; a broken text gives nothing.
    EXPECT_EQ(ParseTypedValue(typecode::SCALAR, methodcode::DEFINE, "a"), a);
    EXPECT_EQ(ParseTypedValue(typecode::SCALAR, methodcode::DEFINE, "a +"), nullptr);
    EXPECT_EQ(ParseTypedValue(typecode::SCALAR, methodcode::DEFINE, "nothing_here"), nullptr);
    dmsPassport* sum = ParseTypedValue(typecode::SCALAR, methodcode::DEFINE, "a + 1");
    ASSERT_NE(sum, nullptr);
    EXPECT_TRUE(sum->IsListed());

    // ParseInModel reports where a text breaks, and reads in the context it is given.
    int line = 0, column = 0;
    EXPECT_EQ(ParseInModel(typecode::SCALAR, -1, "a", line, column, nullptr, -1), a);
    EXPECT_EQ(ParseInModel(typecode::SCALAR, -1, "a *", line, column, nullptr, -1), nullptr);
    EXPECT_EQ(line, 1);
    EXPECT_GT(column, 1);
    EXPECT_EQ(ParseInModel(typecode::SCALAR, -1, "a", line, column, sub, -1), sub->FindChild("a"));

    // The typed finders hand out the object only together with a view of the wanted kind.
    dmsPassport* view = nullptr;
    EXPECT_EQ(FindScalar(5, "a", view), a);
    EXPECT_EQ(view, a->GetTarget());
    dmsFLAG* wrong = reinterpret_cast<dmsFLAG*>(1);
    EXPECT_EQ(FindVariable(typecode::SCALAR, 5, "a", wrong), nullptr);
    EXPECT_EQ(wrong, nullptr);
}

// The object core reads a text only through the parser installed at start-up.
TEST_F(StartupWiring, TextsAreReadThroughTheInstalledParser)
{
    Read("scalar a = 1;");
    dmsPassport* a = root->FindChild("a");
    ASSERT_NE(a, nullptr);
    int line = 0, column = 0;
    SetModelTextParser(nullptr);
    EXPECT_EQ(ParseInModel(typecode::SCALAR, -1, "a", line, column, nullptr, -1), nullptr);
    EXPECT_EQ(ParseTypedValue(typecode::SCALAR, methodcode::DEFINE, "a"), nullptr);
    InstallObjectCoreHooks();
    EXPECT_EQ(ParseInModel(typecode::SCALAR, -1, "a", line, column, nullptr, -1), a);
}

TEST_F(StartupWiring, NoModelNoTypedObject)
{
    store.reset();
    int line = 0, column = 0;
    EXPECT_EQ(ParseInModel(typecode::SCALAR, -1, "1", line, column, nullptr, -1), nullptr);
    EXPECT_EQ(ParseTypedValue(typecode::VALUE, methodcode::VALUE_DEF, "1"), nullptr);
}

}  // namespace
