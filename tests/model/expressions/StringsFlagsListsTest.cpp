// Strings, flags and literal lists: concatenation, the model class check, flags passed on by reference
// flags, the element type a list is expected to hold, its item count and update level; the scalar classes.
#include "ExpressionFixture.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ReferenceObjects.h"
#include "model/values/ScalarClasses.h"
#include "model/values/dmsSensorConst.h"

namespace {

// These tests build the objects straight in the root model, wire them by slot number with SetParam
// or SetElement, and only then call Verify, so a single class can be checked without a model text
// around it. The few tests that need the reader call Read instead and look the objects up by name.
class StringsAndLists : public ExpressionTest {
protected:
    // A listed object of the root model.
    template <class T>
    T* Add(T* object)
    {
        // The object goes both under the root and into the store's object list. The tests never
        // delete what this returns, so a result can be passed straight on as a parameter. Objects
        // that are not added here, such as those the factory tests make, are handed to
        // DeleteObject instead.
        root->AddChild(object, false, true);
        store->objectList.Append(object);
        return object;
    }

    dmsStringDef* Text(const std::string& text) { return Add(new dmsStringDef(text)); }

    // An object list whose plain list holds the items.
    dmsObjList* ObjectList(std::initializer_list<dmsPassport*> items)
    {
        // The items sit two levels down: slot 0 of the returned object list holds the plain list,
        // and the plain list holds the items. With no items the plain list is still made and set,
        // so an empty list differs from a missing parameter.
        auto* plain = Add(new dmsList());
        int i = 0;
        for (dmsPassport* item : items)
            plain->SetElement(i++, item);
        auto* list = Add(new dmsObjList(methodcode::DEFINE, 2));
        list->SetParam(0, plain);
        return list;
    }

    dmsStringClass* ClassCheck(const std::string& className, const std::string& file)
    {
        // Slot 0 takes the expected class name and slot 1 the model file. The check is returned
        // unverified, so a caller can mark the message count first and see only what its own
        // Verify reports.
        auto* check = Add(new dmsStringClass());
        check->SetParam(0, Text(className));
        check->SetParam(1, Text(file));
        return check;
    }

    mekvora::test::TempDir dir;
};

TEST_F(StringsAndLists, ConcatenationJoinsTheTextsAndKeepsItsTextOnAFailure)
{
    auto* joined = Add(new dmsStringCat());
    // The empty middle text adds nothing and no separator is put between items: "ab", "" and "c"
    // give "abc".
    joined->SetParam(0, ObjectList({Text("ab"), Text(""), Text("c")}));
    ASSERT_TRUE(joined->Verify());
    EXPECT_EQ(joined->Text(), "abc");

    auto* broken = Add(new dmsStringCat());
    // This first, successful check stores "x". Without it the later failure would have no earlier
    // text to keep.
    broken->SetParam(0, ObjectList({Text("x")}));
    ASSERT_TRUE(broken->Verify());
    auto* value = Add(new dmsValue(1.0));
    // The first item is a good string and the second is a number. The text must stay "x" and not
    // become "y", which shows that a list failing part way through leaves no partial result.
    broken->SetParam(0, ObjectList({Text("y"), value}));
    const auto mark = messageCount();
    EXPECT_FALSE(broken->Verify());
    EXPECT_NE(MessagesSince(mark).find("Некорректный тип объекта при создании списка"), std::string::npos);
    EXPECT_EQ(broken->Text(), "x");

    auto* empty = Add(new dmsStringCat());
    // A list without items is valid input: the check passes and the text is empty.
    empty->SetParam(0, ObjectList({}));
    ASSERT_TRUE(empty->Verify());
    EXPECT_EQ(empty->Text(), "");
}

TEST_F(StringsAndLists, ConcatenationReadsFromTheModelText)
{
    // The string r only refers to t, so reading its text has to pass through the reference to the
    // concatenation, and from there through L to the three strings.
    ASSERT_EQ(Read("string a = \"ab\";\nstring b = \"\";\nstring c = \"c\";\nlist L = list( a, b, c );\n"
                   "string t = concat(L);\nstring r = t;"),
              0)
        << error.code << " at " << error.line << ":" << error.column;
    auto* joined = dynamic_cast<dmsStringCat*>(Find("t"));
    ASSERT_NE(joined, nullptr);
    ASSERT_TRUE(joined->Verify());
    EXPECT_EQ(StringTextOf(Find("r")), "abc");
}

TEST_F(StringsAndLists, ModelClassCheck)
{
    mekvora::test::writeFile(dir / "tire.mlr", "set class = \"tire\";\nscalar a = 1;\n");
    mekvora::test::writeFile(dir / "plain.mlr", "scalar a = 1;\n");
    const std::string tire = (dir / "tire.mlr").string();
    const std::string plain = (dir / "plain.mlr").string();
    const std::string missing = (dir / "missing.mlr").string();
    // Each row holds the two inputs, the expected verdict and the message for a refusal. The
    // second row combines an empty class name with a file that does not exist, so the message
    // shows which condition is tested first.
    const struct {
        const char* label;
        std::string className, file;
        bool ok;
        std::string message;
    } cases[] = {
        {"the named class", "tire", tire, true, ""},
        {"an empty class name, before the file is looked at", "", missing, false,
         "Класс типовой модели не должен быть пустым"},
        {"a missing file", "tire", missing, false, "Файл типовой модели < " + missing + " > не найден"},
        {"another class", "wheel", tire, false,
         "Типовая модель в файле < " + tire + " > имеет класс 'tire', ожидается 'wheel'"},
        {"a file without a class", "tire", plain, false,
         "Типовая модель в файле < " + plain + " > имеет класс '', ожидается 'tire'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        dmsStringClass* check = ClassCheck(c.className, c.file);
        // The mark is taken before both Verify and Update, so the row that succeeds must stay
        // silent through both calls.
        const auto mark = messageCount();
        EXPECT_EQ(check->Verify(), c.ok);
        // Updating the object checks the file again, with the same answer.
        EXPECT_EQ(check->Update(), c.ok);
        const std::string messages = MessagesSince(mark);
        // Success demands no message at all, while a refusal only has to contain the expected
        // text, since it is reported by two calls and may stand among other output.
        if (c.ok)
            EXPECT_EQ(messages, "");
        else
            EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // The string stands for the model file, which an assembly given it reads.
        EXPECT_EQ(check->Text(), c.file);
    }
    // A check with no file parameter fails without a message, unlike one whose class name is
    // present but empty, which reports it.
    auto* incomplete = Add(new dmsStringClass());
    incomplete->SetParam(0, Text("tire"));
    const auto mark = messageCount();
    EXPECT_FALSE(incomplete->Verify());
    EXPECT_EQ(MessagesSince(mark), "");
}

// A sub-model named through a model class check reads the model file the check names.
TEST_F(StringsAndLists, ASubModelGivenAModelClassCheckReadsItsFile)
{
    mekvora::test::writeFile(dir / "wheel.mlt", "set class = \"wheel\";\nscalar k = 3;\n");
    // The path is put inside a quoted string of the model text, so it is written with forward
    // slashes on every platform.
    const std::string wheel = (dir / "wheel.mlt").generic_string();
    ASSERT_EQ(Read("point O = point(0, 0, 0);\nnode N = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "string st = stringClass(\"wheel\", \"" +
                   wheel + "\");\nassembly A = assembly(st, N);\nscalar z = A.k * 2;"),
              0)
        << MessagesSince(0);
    // The value 6 is 3 * 2, and the 3 exists only in wheel.mlt. It can be reached only if the
    // assembly took the file from the check it was given as its first argument.
    double z = 0;
    ASSERT_TRUE(ValueOf(Find("z"), z));
    EXPECT_EQ(z, 6);
}

// The class in a model file's header is read as the model reader reads the file: in UTF-8 from a file
// saved so, in code page 1251 from one saved in it.
TEST_F(StringsAndLists, AModelClassWithRussianLettersMatchesInEitherEncoding)
{
    // This is the class name in code page 1251. The first file receives the literal's UTF-8 bytes,
    // the second these converted bytes, and both are compared with this same name.
    const std::string wheel = fromUtf8("колесо");
    mekvora::test::writeFile(dir / "utf8.mlt", "set class = \"колесо\";\nscalar k = 1;\n");
    mekvora::test::writeFile(dir / "cp1251.mlt", "set class = \"" + wheel + "\";\nscalar k = 1;\n");
    for (const char* file : {"utf8.mlt", "cp1251.mlt"}) {
        SCOPED_TRACE(file);
        const auto mark = messageCount();
        dmsStringClass* check = ClassCheck(wheel, (dir / file).string());
        EXPECT_TRUE(check->Verify()) << MessagesSince(mark);
        // The name differs only in its capital first letter and must be refused: the comparison is
        // case-sensitive for Russian letters too.
        EXPECT_FALSE(ClassCheck(fromUtf8("Колесо"), (dir / file).string())->Verify());
    }
}

TEST_F(StringsAndLists, AFlagPassedOnByAReferenceFlagMustSuitTheKey)
{
    // The object list's key objType takes the flags of element types.
    auto* list = Add(new dmsObjList(methodcode::DEFINE, 2));
    auto* flag = Add(new dmsFLAG(dmsFlag::flagBODY));
    auto* reference = Add(new dmsRefFLAG());
    // The chain runs from the list's slot 1 to the reference and from there to the flag. The flag
    // has no direct link to the list, so the key it must suit is found through the reference that
    // uses it.
    reference->SetParam(0, flag);
    list->SetParam(1, reference);
    EXPECT_TRUE(reference->Verify());
    EXPECT_EQ(reference->FlagValue(), dmsFlag::flagBODY);
    EXPECT_TRUE(flag->Verify());

    // Only the value changes and the wiring stays. flagYES is not an element type, so the flag now
    // fails its own check.
    flag->SetFlag(dmsFlag::flagYES);
    const auto mark = messageCount();
    EXPECT_FALSE(flag->Verify());
    EXPECT_NE(MessagesSince(mark).find("Некорректный флаг ( : строка - 0, колонка - 0)"), std::string::npos)
        << MessagesSince(mark);

    // Used directly, the flag is not checked here.
    auto* direct = Add(new dmsObjList(methodcode::DEFINE, 2));
    auto* plainFlag = Add(new dmsFLAG(dmsFlag::flagYES));
    direct->SetParam(1, plainFlag);
    EXPECT_TRUE(plainFlag->Verify());

    // A reference flag with no target fails, and so does one whose target is a string. The last
    // one, made with the method VOIDdms, passes with no target set.
    auto* dangling = Add(new dmsRefFLAG());
    EXPECT_FALSE(dangling->Verify());
    auto* notAFlag = Add(new dmsRefFLAG());
    notAFlag->SetParam(0, Text("on"));
    EXPECT_FALSE(notAFlag->Verify());
    EXPECT_TRUE(Add(new dmsRefFLAG(methodcode::VOIDdms))->Verify());
}

TEST_F(StringsAndLists, ItemCountCountsNestedItems)
{
    // The outer list has three direct elements: a string, a plain list of two and an object list
    // of four. Nested lists are replaced by their contents in the count and do not count
    // themselves.
    auto* inner = Add(new dmsList());
    inner->SetElement(0, Text("b"));
    inner->SetElement(1, Text("c"));
    auto* four = ObjectList({Text("1"), Text("2"), Text("3"), Text("4")});
    auto* list = Add(new dmsList());
    list->SetElement(0, Text("a"));
    list->SetElement(1, inner);
    list->SetElement(2, four);
    // One, two and four.
    EXPECT_EQ(list->ItemCount(), 7);
    // The added slot holds no object, yet it counts as one item.
    list->GrowParameters(1);
    EXPECT_EQ(list->ItemCount(), 8);

    // Clearing must also remove the list from the users of its elements. Being a child of the root
    // is not a use, so inner ends with no users.
    list->ClearParameters();
    EXPECT_EQ(list->Size(), 0);
    EXPECT_FALSE(inner->HasUsers());
}

TEST_F(StringsAndLists, UpdateLevelIsTheLargestOfTheItems)
{
    // The channel numbers serve as the levels here: 1 and 3 give 3, where a sum would give 4. An
    // empty list has level 0.
    auto* slow = Add(new dmsSensorConst());
    slow->SetChannel(1);
    auto* fast = Add(new dmsSensorConst());
    fast->SetChannel(3);
    auto* list = Add(new dmsList());
    EXPECT_TRUE(list->Verify());
    EXPECT_EQ(list->UpdateLevel(), 0);
    list->SetElement(0, slow);
    list->SetElement(1, Add(new dmsValue(2.0)));
    list->SetElement(2, fast);
    // The list is verified again after its elements change and before its level is read.
    EXPECT_TRUE(list->Verify());
    EXPECT_EQ(list->UpdateLevel(), 3);
}

TEST_F(StringsAndLists, ExpectedElementTypeComesFromTheUser)
{
    // A list that nobody uses has no expectation, so it accepts any type. The expectation appears
    // once the list is set as a parameter of another object.
    auto* items = Add(new dmsList());
    EXPECT_EQ(items->ExpectedElementType(), typecode::ANY);

    auto* scalars = Add(new dmsObjList(methodcode::DEFINE, 2));
    scalars->SetElementType(typecode::SCALAR);
    scalars->SetParam(0, items);
    EXPECT_EQ(items->ExpectedElementType(), typecode::SCALAR);

    // A declared parameter gives its referenced type.
    auto* strings = Add(new dmsList());
    // No element type is set on this user. STRING agrees with the dictionary's reference type for
    // slot 0 of this method, which StringDescriptors checks.
    auto* joined = Add(new dmsStringCat());
    joined->SetParam(0, strings);
    EXPECT_EQ(strings->ExpectedElementType(), typecode::STRING);
}

TEST_F(StringsAndLists, FactoryMakesTheStringAndFlagClasses)
{
    // The method asked for and the method stored can differ: a string asked for as VOIDdms reports
    // DEFINE, while a flag keeps VOIDdms. The zeros in rows where nothing is made are not
    // compared.
    const struct {
        int type, method;
        bool made;
        int storedMethod, slots;
    } cases[] = {
        {typecode::STRING, methodcode::DEFINE, true, methodcode::DEFINE, 0},
        {typecode::STRING, methodcode::VOIDdms, true, methodcode::DEFINE, 0},
        {typecode::STRING, methodcode::REFERENCE, true, methodcode::REFERENCE, 1},
        {typecode::STRING, methodcode::LIST_OBJ, true, methodcode::LIST_OBJ, 1},
        {typecode::STRING, methodcode::STRING_CLASS_NAME, true, methodcode::STRING_CLASS_NAME, 2},
        {typecode::STRING, methodcode::COPY, false, 0, 0},
        {typecode::FLAG, methodcode::FLAG_DEF, true, methodcode::FLAG_DEF, 0},
        {typecode::FLAG, methodcode::VOIDdms, true, methodcode::VOIDdms, 1},
        {typecode::FLAG, methodcode::DEFINE, false, 0, 0},
    };
    for (const auto& c : cases) {
        dmsPassport* object = CreateModelObject(c.type, c.method);
        ASSERT_EQ(object != nullptr, c.made) << c.type << "," << c.method;
        if (!object)
            continue;
        EXPECT_EQ(object->MethodCode(), c.storedMethod) << c.method;
        EXPECT_EQ(object->SlotCount(), c.slots) << c.method;
        // The object was never added to the model, so it is released here before the next row.
        store->DeleteObject(object);
    }
    // The method code alone does not show this class, because the object reports DEFINE as a plain
    // string does. The cast tells them apart.
    auto* file = CreateModelObject(typecode::STRING, methodcode::VOIDdms);
    EXPECT_NE(dynamic_cast<dmsStringFile*>(file), nullptr);
    store->DeleteObject(file);
    auto* flag = dynamic_cast<dmsFLAG*>(CreateModelObject(typecode::FLAG, methodcode::FLAG_DEF));
    ASSERT_NE(flag, nullptr);
    // A newly made flag holds flagERROR until a value is set.
    EXPECT_EQ(flag->FlagValue(), dmsFlag::flagERROR);
    store->DeleteObject(flag);
}

TEST_F(StringsAndLists, StringDescriptors)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    EXPECT_EQ(d->FindClassMethod("concat", typecode::STRING), methodcode::LIST_OBJ);
    // The kind says what the slot itself takes, an object list, and the reference type below says
    // what the elements of that list must be.
    EXPECT_EQ(d->GetParamKind(typecode::STRING, methodcode::LIST_OBJ, 0), typecode::OBJ_LIST);
    EXPECT_EQ(d->GetParamRefType(typecode::STRING, methodcode::LIST_OBJ, 0), typecode::STRING);
    EXPECT_EQ(d->GetClassTextId(typecode::STRING, methodcode::LIST_OBJ), 11307);
    EXPECT_EQ(d->GetDeclaredParamCount(typecode::STRING, methodcode::STRING_CLASS_NAME), 2);
    EXPECT_EQ(d->GetClassTextId(typecode::STRING, methodcode::VOIDdms), 9381);
}

using Scalars = ExpressionTest;

TEST_F(Scalars, DescriptorsOfTheScalarKinds)
{
    const dmsDictionary* d = dmsDictionary::Instance();
    // Declared parameters and slots are counted apart: the integral declares 3 but has 4 slots,
    // the extra one being reached by a key. The definition and the expression share an empty
    // keyword and a caption.
    const struct {
        const char* keyword;
        int method;
        int declared, slots, captionId;
        bool inMenu;
    } cases[] = {
        {"", methodcode::DEFINE, 1, 1, 9013, false},       {"", methodcode::SCALAR_EXPRSN, 1, 1, 9013, true},
        {"_S", methodcode::INTEGRAL, 3, 4, 9580, true},    {"sumList", methodcode::SUM_LIST_ELEM, 3, 3, 10590, true},
        {"fixValue", methodcode::COPY, 1, 1, 11493, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        ASSERT_TRUE(d->HasClass(typecode::SCALAR, c.method));
        EXPECT_EQ(d->GetClassKeyword(typecode::SCALAR, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::SCALAR, c.method), c.declared);
        EXPECT_EQ(d->GetParamCount(typecode::SCALAR, c.method), c.slots);
        EXPECT_EQ(d->GetClassTextId(typecode::SCALAR, c.method), c.captionId);
    }
    // The integral's fourth parameter is the key of its tolerance; the sum's indices are plain numbers.
    EXPECT_EQ(d->GetParamKey(typecode::SCALAR, methodcode::INTEGRAL, 3), dmsKey::keyREL_ERR_S);
    EXPECT_EQ(d->GetParamUnitText(typecode::SCALAR, methodcode::SUM_LIST_ELEM, 1), "[]");
    EXPECT_EQ(d->GetParamRefType(typecode::SCALAR, methodcode::SUM_LIST_ELEM, 0), typecode::SCALAR);
    // Both spellings name the sum; only "sumList" is offered for creation.
    EXPECT_EQ(d->FindClassMethod("sumList", typecode::SCALAR), methodcode::SUM_LIST_ELEM);
    EXPECT_EQ(d->FindClassMethod("SumList", typecode::SCALAR), methodcode::SUM_LIST_ELEM);
    int sums = 0;
    // Of the scalar classes offered in the menu, exactly one may be the sum. The alternative
    // spelling and the plain reference must not appear there at all.
    for (int i = 0; i < d->ClassCount(); ++i) {
        const dmsClassInfo& c = d->Classes()[i];
        if (c.typeCode != typecode::SCALAR || !c.inClassMenu)
            continue;
        EXPECT_NE(c.keyword, "SumList");
        EXPECT_NE(c.methodCode, methodcode::REFERENCE);
        sums += c.methodCode == methodcode::SUM_LIST_ELEM;
    }
    EXPECT_EQ(sums, 1);
}

TEST_F(Scalars, MakerGivesTheClassOfTheMethod)
{
    const struct {
        int method;
        // The lambdas capture nothing, so they convert to plain function pointers. The expression
        // row also compares the type code, which is read only after the cast has succeeded.
        bool (*isClass)(dmsPassport*);
    } cases[] = {
        {methodcode::DEFINE, [](dmsPassport* o) { return dynamic_cast<dmsScalar*>(o) != nullptr; }},
        {methodcode::REFERENCE, [](dmsPassport* o) { return dynamic_cast<dmsScalarRef*>(o) != nullptr; }},
        {methodcode::SCALAR_EXPRSN,
         [](dmsPassport* o) { return dynamic_cast<dmsExpression*>(o) && o->TypeCode() == typecode::SCALAR; }},
    };
    for (const auto& c : cases) {
        dmsPassport* object = CreateModelObject(typecode::SCALAR, c.method);
        EXPECT_TRUE(object && c.isClass(object)) << c.method;
        store->DeleteObject(object);
    }
    // The scalar maker has no class for VOIDdms and returns null, whereas the factory does make a
    // string for that method.
    EXPECT_EQ(CreateScalarObject(methodcode::VOIDdms), nullptr);
}

}  // namespace

namespace {

using ListUnits = ExpressionTest;

TEST_F(ListUnits, CommonUnitOfTheVariablesOfAList)
{
    // L mixes metres and millimetres, which share a dimension. M mixes metres and kilograms, which
    // do not, and must be refused.
    ASSERT_EQ(Read("scalar a = 1 [m];\nscalar b = 2 [mm];\nscalar c = 3 [kg];\nlist L = list( a, b );\n"
                   "list M = list( a, c );"),
              0)
        << error.code;
    Unit unit;
    ASSERT_TRUE(vdExpression::EvaluateListArgument(dynamic_cast<dmsObjList*>(Find("L")), nullptr, unit));
    EXPECT_EQ(unit.exponents, UnitOf("m").exponents);
    // The factor 1 is that of the metre, although b is given in millimetres.
    EXPECT_EQ(unit.factor, 1.0);

    const auto mark = messageCount();
    EXPECT_FALSE(vdExpression::EvaluateListArgument(dynamic_cast<dmsObjList*>(Find("M")), nullptr, unit));
    EXPECT_NE(MessagesSince(mark).find("Все объекты списка, должны иметь одинаковую размерность"), std::string::npos);
}

}  // namespace
