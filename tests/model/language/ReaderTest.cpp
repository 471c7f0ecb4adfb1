/*
 * Feeds short model-language texts to the reader and compares the objects, codes and error
 * positions that come out with what the text says. In the fixture tests a text usually goes
 * through Read, which gives 0 or an error code, and the results are then looked up by name with
 * Find or walked slot by slot. Tests that need a file, a sub-model or a single definition drive
 * dmsTF, dmsSymbolTF or ParseText directly, where a refusal arrives as a dmsErrorTF or, from
 * ParseText, as null with a line and column. Successive reads go into the same model until SetUp
 * is called, so table loops call it by hand when their rows reuse names, while other tests rely on
 * what an earlier read left behind.
 */
#include "ReaderFixture.h"

#include <filesystem>

#include "model/core/dmsNameTable.h"
#include "model/core/dmsShell.h"
#include "model/expressions/BuiltinFunctions.h"
#include "tests/support/TempDir.h"
#include "model/core/TypeCodes.h"
#include "tests/analysis/AnalysisEnvironment.h"
#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/support/LibraryEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

using Reader = ReaderTest;

// Finds the number behind an object that may wrap it, by following slot 0 until a dmsValue turns
// up. Gives null for a null object, for a chain that ends without a value and for one nested too
// deeply.
dmsValue* ValueOf(dmsPassport* object)
{
    // Tests at most four objects: the one passed in and up to three below it. The limit also ends
    // the walk if slot 0 ever leads back to an object already seen.
    for (int depth = 0; object && depth < 4; ++depth) {
        if (auto* v = dynamic_cast<dmsValue*>(object))
            return v;
        // An object without slots has nothing to follow, so it becomes null here and the loop
        // condition stops before the next cast.
        object = object->SlotCount() > 0 ? object->GetParamRaw(0) : nullptr;
    }
    return nullptr;
}

TEST_F(Reader, ValueDefinitionKeepsCaptionUnitAndText)
{
    // "масса обода" in the 8-bit code page
    const std::string caption = "\xEC\xE0\xF1\xF1\xE0 \xEE\xE1\xEE\xE4\xE0";
    // The second statement declares two scalars after one keyword, so n and k must both come out
    // as objects of their own.
    ASSERT_EQ(Read("scalar M_rim \"" + caption + "\" = 15 [ kg ];\nscalar n = -2.5[m], k = 0.3;"), 0) << error.code;
    dmsPassport* m = Find("M_rim");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->TypeCode(), typecode::SCALAR);
    EXPECT_EQ(m->MethodCode(), methodcode::DEFINE);
    EXPECT_EQ(m->Caption(), caption);
    dmsValue* v = ValueOf(m);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Value(), 15.0);
    // The text keeps the blanks inside the brackets as written but not the blank after '=' nor the
    // ';'. For n below, written without blanks, it is "-2.5[m]".
    EXPECT_EQ(v->Text(), "15 [ kg ]");
    // Comparing exponents checks the dimension (mass here), not the scale of the unit.
    EXPECT_EQ(v->GetUnitOfValue().exponents, parseUnitExpression("kg").unit.exponents);
    EXPECT_FALSE(v->GetUnitOfValue().isDimensionless());
    EXPECT_EQ(ValueOf(Find("n"))->Value(), -2.5);
    EXPECT_EQ(ValueOf(Find("n"))->Text(), "-2.5[m]");
    EXPECT_EQ(ValueOf(Find("k"))->Value(), 0.3);
    EXPECT_TRUE(m->IsListed());
    EXPECT_EQ(m->GetOwner(), root);
}

TEST_F(Reader, StatementForms)
{
    // Each row gives a text, the object to look up and its expected type and method. The method
    // depends on the form of the right side: for a scalar, a bare name gives REFERENCE while a * 3
    // gives SCALAR_EXPRSN. A sensor set to 1 + 2 is an expression as well, but a function set to 2
    // * 3 is a DEFINE.
    const struct {
        const char* text;
        const char* name;
        int type;
        int method;
    } cases[] = {
        {"scalar a = 2; scalar b = a * 3;", "b", typecode::SCALAR, methodcode::SCALAR_EXPRSN},
        {"scalar a = 2; scalar r = a;", "r", typecode::SCALAR, methodcode::REFERENCE},
        {"sensor s = 1 + 2;", "s", typecode::SENSOR, methodcode::SCALAR_EXPRSN},
        {"string s = \"hello\";", "s", typecode::STRING, methodcode::DEFINE},
        {"string s = \"x\"; string t = s;", "t", typecode::STRING, methodcode::REFERENCE},
        {"string c = stringClass( \"tire\", \":moduleW/tire\");", "c", typecode::STRING, methodcode::STRING_CLASS_NAME},
        {"flag f = yes:;", "f", typecode::FLAG, methodcode::REFERENCE},
        {"function f(x[m], v[m/s]) = #x * 2 + #v * 1 [s];", "f", typecode::FUNCTION, methodcode::DEFINE},
        {"function g = 2 * 3;", "g", typecode::FUNCTION, methodcode::DEFINE},
        {"scalar a = 1, b = 2; list L = list( a, b );", "L", typecode::OBJ_LIST, methodcode::DEFINE},
        {"scalar a = 1; list L = list( a, objType = scalar: );", "L", typecode::OBJ_LIST, methodcode::DEFINE},
        {"scalar x = 1; scalar c = x > 0 -> 1, 2;", "c", typecode::SCALAR, methodcode::SCALAR_EXPRSN},
        {"scalar p = pow(2, 10) + sin(0) - currentPlatform();", "p", typecode::SCALAR, methodcode::SCALAR_EXPRSN},
    };
    for (const auto& c : cases) {
        // Names such as a, s and f recur in the rows, and a name already taken is refused, so
        // every row starts from a new model.
        SetUp();
        ASSERT_EQ(Read(c.text), 0) << c.text << " code " << error.code << " at " << error.column;
        dmsPassport* object = Find(c.name);
        ASSERT_NE(object, nullptr) << c.text;
        EXPECT_EQ(object->TypeCode(), c.type) << c.text;
        EXPECT_EQ(object->MethodCode(), c.method) << c.text;
        EXPECT_TRUE(object->IsListed()) << c.text;
    }
}

TEST_F(Reader, ReferencesAndListsHoldTheNamedObjects)
{
    ASSERT_EQ(Read("scalar a = 1, b = 2;\nstring s = \"x\"; string t = s;\nscalar r = a;\n"
                   "list L = list( a, b );\nflag f = on:;"),
              0)
        << error.code;
    // A reference holds the named object itself in slot 0, so the pointers are compared and not
    // the values.
    EXPECT_EQ(Find("r")->GetParamRaw(0), Find("a"));
    EXPECT_EQ(Find("t")->GetParamRaw(0), Find("s"));
    EXPECT_EQ(StringTextOf(Find("t")), "x");
    // The list keeps its elements one level down: slot 0 is a container, and the container's slots
    // are the elements in written order.
    dmsPassport* plain = Find("L")->GetParamRaw(0);
    ASSERT_NE(plain, nullptr);
    // Must hold before slots 0 and 1 are read below.
    ASSERT_EQ(plain->SlotCount(), 2);
    EXPECT_EQ(plain->GetParamRaw(0), Find("a"));
    EXPECT_EQ(plain->GetParamRaw(1), Find("b"));
    // A flag is a reference too, so its holder is reached through GetTarget.
    auto* flag = dynamic_cast<dmsFlagHolder*>(Find("f")->GetTarget());
    ASSERT_NE(flag, nullptr);
    // The colon is part of the flag's name in the dictionary lookup.
    EXPECT_EQ(flag->FlagValue(), dmsDictionary::Instance()->FindFlagCode("on:"));
}

TEST_F(Reader, FunctionKeepsItsWholeDefinitionAndArgumentUnits)
{
    ASSERT_EQ(Read("function f(x[m], v[m/s]) = #x * 2 + #v * 1 [s];\nscalar y = f(1 [m], 2 [m/s]) * 3;"), 0)
        << error.code;
    auto* f = dynamic_cast<dmsFuncExpression*>(Find("f"));
    ASSERT_NE(f, nullptr);
    // The kept text runs from the function's name through the last unit; the keyword and the ';'
    // are left out.
    EXPECT_EQ(f->expression.text, "f(x[m], v[m/s]) = #x * 2 + #v * 1 [s]");
    ASSERT_EQ(f->ArgumentUnits().size(), 2u);
    EXPECT_EQ(f->ArgumentUnits()[0].exponents, parseUnitExpression("m").unit.exponents);
    EXPECT_EQ(f->ArgumentUnits()[1].exponents, parseUnitExpression("m/s").unit.exponents);
    // In the printed tree $0 and $1 are the arguments x and v in header order, while #0 and #1 are
    // the constants 2 and 1 [s]. The sum is the outer node with both products inside it, which
    // shows that * binds tighter than +.
    EXPECT_EQ(TreeOf(f), "(43 (45 $0 #0) (45 $1 #1))");
    // The call with its two arguments, operands 1 and 2, is the left side of the product, and the
    // factor 3 is operand 3.
    EXPECT_EQ(TreeOf(Find("y")), "(45 (3 #1 #2) #3)");
    EXPECT_EQ(ExpressionOf(Find("y"))->text, "f(1 [m], 2 [m/s]) * 3");
}

TEST_F(Reader, CommentsBecomeObjectsInStatementOrder)
{
    ASSERT_EQ(Read("// first\nscalar a = 1;\n/* block */\n/\\ section;\nscalar b = 2; /# the rest scalar z = 3;"), 0)
        << error.code;
    std::vector<std::string> comments;
    std::vector<std::string> order;
    // Walks the store in its own order, noting a comment as "#" and a named object by its name, so
    // that one vector shows how comments and statements interleave.
    for (dmsPassport* p : store->objectList.Objects()) {
        if (auto* c = dynamic_cast<dmsComment*>(p)) {
            comments.push_back(c->Text());
            order.push_back("#");
        } else if (p->RawName() && !p->IsInternal()) {
            // The model's own default objects ("PI", "time", ...) come from no statement.
            order.push_back(*p->RawName());
        }
    }
    EXPECT_EQ(comments, (std::vector<std::string>{"// first", "\n/* block */", "/# the rest scalar z = 3;"}));
    EXPECT_EQ(order, (std::vector<std::string>{"#", "a", "#", "b", "#"}));
    EXPECT_EQ(Find("z"), nullptr);
    EXPECT_EQ(Find("a")->GetOwner(), root);
}

TEST_F(Reader, SettingsApplyToTheModel)
{
    // The order matters in two places: a must exist before it is named as a parameter, and
    // privateType = scalar has to follow publicType = ALL, which would otherwise make scalars
    // public again.
    ASSERT_EQ(Read("set class = \"wheel\";\nset document = \"d\";\nset formName = \"f\";\nset modelName = \"m\";\n"
                   "set insideParameters = yes:;\nset remark = \"r\";\nset units = SI;\nset length = mm;\n"
                   "set check_level = 3;\nset disable_check = on:;\nscalar a = 1; set parameters = ( a );\n"
                   "set publicType = ALL;\nset privateType = scalar;"),
              0)
        << error.code << " line " << error.line;
    EXPECT_EQ(root->className, "wheel");
    EXPECT_EQ(root->document, "d");
    EXPECT_EQ(root->formName, "f");
    EXPECT_EQ(root->modelName, "m");
    EXPECT_TRUE(root->insideParameters);
    EXPECT_EQ(root->remark, "r");
    EXPECT_EQ(root->checkLevel, 3);
    EXPECT_TRUE(root->disableCheck);
    EXPECT_TRUE(root->IsFormalParameter(Find("a")));
    // ALL set the bits of the user types and the later private type cleared the one for scalars,
    // so a body is still public.
    EXPECT_FALSE(root->filter.publicTypes.test(typecode::SCALAR));
    EXPECT_TRUE(root->filter.publicTypes.test(typecode::BODY));
    // The length given after units = SI is the one in force, in place of the system's own.
    EXPECT_EQ(currentUnitSystem()->unitName(1), "mm");
}

// The use of a once-only key is counted for one text and not for the model: the same root takes a
// class from two reads, with no SetUp between them, and keeps the later one.
TEST_F(Reader, OnceOnlyKeysCountPerText)
{
    EXPECT_EQ(Read("set class = \"a\";"), 0);
    EXPECT_EQ(Read("set class = \"b\";"), 0);  // another text may set it again
    EXPECT_EQ(root->className, "b");
}

TEST_F(Reader, IncludedFileObjectsBelongToTheModel)
{
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "inc.mlr", "scalar q = 7;\r\n");
    mekvora::test::writeFile(dir / "main.mlr", "inline project \"inc.mlr\";\r\nscalar r = q * 2;\r\n");
    // Read as a real file, since the inline statement names another file that has to lie on disk.
    saMapFile source((dir / "main.mlr").string());
    dmsTF reader;
    ASSERT_NO_THROW(reader.ReadModel(source, root));
    ASSERT_NE(Find("q"), nullptr);
    ASSERT_NE(Find("r"), nullptr);
    // An included object is owned by the including model, like one written there directly; the
    // inline mark is what tells the two apart.
    EXPECT_EQ(Find("q")->GetOwner(), root);
    EXPECT_TRUE(Find("q")->IsInlineMember());
    ASSERT_EQ(root->inlineFiles.size(), 1u);

    mekvora::test::writeFile(dir / "bad.mlr", "scalar q = ;\r\n");
    mekvora::test::writeFile(dir / "main2.mlr", "inline project \"bad.mlr\";\r\n");
    // The first reading left q in the model, so the second needs a new one.
    SetUp();
    saMapFile second((dir / "main2.mlr").string());
    try {
        dmsTF again;
        again.ReadModel(second, root);
        // Reached only when ReadModel returns normally, which would mean the error in bad.mlr was
        // lost.
        ADD_FAILURE() << "the included file's error must end the reading";
    } catch (const dmsErrorTF& e) {
        // The error names the included file and counts lines within it, so it does not point at
        // the inline statement in main2.mlr.
        EXPECT_EQ(e.source, (dir / "bad.mlr").string());
        EXPECT_EQ(e.line, 1);
    }
}

TEST_F(Reader, EntriesForDefinitionsAndValues)
{
    ASSERT_EQ(Read("scalar a = 4;"), 0);
    {
        // A definition entry gets the type as an argument, so its text starts at the name, without
        // the keyword, and needs no ';'.
        saSFile text("x = a * 2");
        dmsSymbolTF context(&text);
        dmsPassport* object = context.ParseDefinition(typecode::SCALAR, root, nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->TypeCode(), typecode::SCALAR);
    }
    {
        // The entry takes a single definition; another one after the ';' is refused with 32.
        saSFile text("x = 5; y = 6");
        dmsSymbolTF context(&text);
        try {
            context.ParseDefinition(typecode::SCALAR, root, nullptr);
            ADD_FAILURE();
        } catch (const dmsErrorTF& e) {
            EXPECT_EQ(e.code, 32);
        }
    }
    {
        // An empty definition is an error, 24, whereas the empty value text in the next block
        // simply gives null.
        saSFile text("");
        dmsSymbolTF context(&text);
        try {
            context.ParseDefinition(typecode::SCALAR, root, nullptr);
            ADD_FAILURE();
        } catch (const dmsErrorTF& e) {
            EXPECT_EQ(e.code, 24);
        }
    }
    {
        saSFile text("");
        dmsSymbolTF context(&text);
        EXPECT_EQ(context.ParseValueText(typecode::SCALAR, root, -1), nullptr);
    }
    {
        // The size before the call shows whether a refused text leaves objects behind: "1" is a
        // complete value by the time the "2" is met.
        const std::size_t before = store->objectList.Size();
        saSFile text("1 2");
        dmsSymbolTF context(&text);
        try {
            context.ParseValueText(typecode::SCALAR, root, -1);
            ADD_FAILURE();
        } catch (const dmsErrorTF& e) {
            EXPECT_EQ(e.code, 32);
        }
        EXPECT_EQ(store->objectList.Size(), before);  // the value made for "1" is gone
    }
    int line = 0, column = 0;
    dmsPassport* value = ParseText(typecode::SCALAR, -1, "a + 1", line, column, root, -1);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->IsListed());
    // ParseText does not let the error out as an exception: it returns null and reports the place
    // through line and column.
    EXPECT_EQ(ParseText(typecode::SCALAR, -1, "a +", line, column, root, -1), nullptr);
    EXPECT_EQ(line, 1);
    EXPECT_GT(column, 1);
    // A bare name gives back the existing object rather than a new reference to it.
    EXPECT_EQ(ParseText(typecode::SCALAR, -1, "a", line, column, root, -1), Find("a"));
}

// A value or a definition whose ';' is followed by blanks ends there: it reads as the same text without them,
// and is not refused for a second, empty statement.
TEST_F(Reader, AStatementEndBeforeTrailingBlanksEndsTheText)
{
    ASSERT_EQ(Read("scalar a = 4;"), 0);
    int n = 0;
    for (const char* tail : {"; ", ";\n", ";\r\n", "; \t "}) {
        SCOPED_TRACE(::testing::PrintToString(tail));
        // The model is kept through the loop, so each round defines a new name, x0 to x3.
        const std::string name = "x" + std::to_string(n++);
        int line = 0, column = 0;
        dmsValue* value =
            ValueOf(ParseText(typecode::SCALAR, -1, std::string("1.5 [m]") + tail, line, column, root, -1));
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->Value(), 1.5);
        saSFile text(name + " = a * 2" + tail);
        dmsSymbolTF context(&text);
        // Starts as null so that, if the next line reports an exception, the check after it stops
        // the test before the object is used.
        dmsPassport* object = nullptr;
        EXPECT_NO_THROW(object = context.ParseDefinition(typecode::SCALAR, root, nullptr));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->TypeCode(), typecode::SCALAR);
    }
}

TEST_F(Reader, ElementReferencesReadTheirIndexAsAValue)
{
    ASSERT_EQ(Read("scalar a = 1, b = 2; list L = list( a, b ); scalar i = 2; scalar e = L[i] + 1;"), 0)
        << error.code << " col " << error.column;
    dmsPassport* e = Find("e");
    ASSERT_NE(e, nullptr);
    // Slot 0 of an expression is the container of its operands, and slot 0 of that is the first
    // operand, here L[i].
    dmsPassport* container = e->GetParamRaw(0);
    ASSERT_NE(container, nullptr);
    auto* ref = dynamic_cast<dmsElementRef*>(container->GetParamRaw(0));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->GetParamRaw(0), Find("L"));
    // The index stays as the text i and is not replaced by its value 2, so the reference keeps
    // naming the scalar.
    EXPECT_EQ(ref->IndexText(), "i");
}

}  // namespace

namespace {

TEST_F(Reader, LongListsKeepEveryElementInOrder)
{
    constexpr int kCount = 30000;
    std::string text = "scalar a = 1, b = 2;\nlist L = list(";
    // All elements are a except the last, which is b, so a lost or shifted element shows at the
    // end of the list.
    for (int i = 0; i < kCount; ++i)
        text += i == kCount - 1 ? "b" : "a,";
    text += ");\nscalar s = a";
    // Makes a sum of 41 times a and once b.
    for (int i = 0; i < 40; ++i)
        text += " + a";
    text += " + b;";
    ASSERT_EQ(Read(text), 0) << error.code;
    dmsPassport* plain = Find("L")->GetParamRaw(0);
    ASSERT_EQ(plain->SlotCount(), kCount);
    // Slots count from 0, so 29998 is the last a and 29999 is b.
    EXPECT_EQ(plain->GetParamRaw(kCount - 2), Find("a"));
    EXPECT_EQ(plain->GetParamRaw(kCount - 1), Find("b"));
    auto* list = dynamic_cast<dmsObjList*>(Find("L"));
    ASSERT_NE(list, nullptr);
    // TargetElement counts from 1, unlike the slots: element 30000 is the object in slot 29999.
    EXPECT_EQ(list->TargetElement(kCount), Find("b"));
    // The 42 terms share two slots, one for a and one for b.
    EXPECT_EQ(Find("s")->GetParamRaw(0)->SlotCount(), 2);  // each operand once
}

}  // namespace

namespace {

TEST_F(Reader, DottedNamesReachIntoSubModels)
{
    auto* sub = new assembly1();
    store->objectList.Append(sub);  // the store frees it with the rest
    root->AddChild(sub, false, true);
    // Registering the name is what lets statements of the root write aT; being a child alone gives
    // the sub-model no name here.
    ASSERT_EQ(dmsNameTable::Register(root->EnsureModelNameTable(), "aT", sub, false), 0);
    {
        // Read into sub and not into root, so B_tire and name can be reached from the root only
        // through aT.
        saSFile text("scalar B_tire = 2;\nstring name = \"tire\";");
        dmsTF reader;
        ASSERT_NO_THROW(reader.ReadModel(text, sub));
    }
    ASSERT_EQ(Read("scalar yRim = aT.B_tire * 0.48;\nscalar R_tire = aT.B_tire;\nstring s = aT.name;"), 0)
        << error.code << " col " << error.column;
    dmsPassport* inner = sub->FindChild("B_tire");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Find("yRim")->MethodCode(), methodcode::SCALAR_EXPRSN);
    // The operand is the sub-model's own object and not a copy of it.
    EXPECT_EQ(Find("yRim")->GetParamRaw(0)->GetParamRaw(0), inner);
    EXPECT_EQ(Find("R_tire")->MethodCode(), methodcode::REFERENCE);
    EXPECT_EQ(Find("R_tire")->GetParamRaw(0), inner);
    EXPECT_EQ(StringTextOf(Find("s")), "tire");
    // A member that does not exist gives 17, while one of the wrong type, a string used as a
    // scalar, gives 21. The second read can use q again because the refused one did not keep the
    // name.
    EXPECT_EQ(Read("scalar q = aT.nothing;"), 17);
    EXPECT_EQ(Read("scalar q = aT.name;"), 21);
}

TEST_F(Reader, AttachmentsReadEachItemOnItsOwn)
{
    // The code tells what was wrong: 41 for a list put into a list, 54 for an unknown name in the
    // parentheses, 37 for missing parentheses, 32 for a caption, and 17 when the list itself is
    // unknown.
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"scalar a = 1; list L = list(a); list M = list(a); list L < (M);", 41},
        {"scalar a = 1; list L = list(a); list L < (zz);", 54},
        {"scalar a = 1; list L = list(a); list L < zz;", 37},
        {"scalar a = 1; list L \"c\" < (a);", 32},
        {"list Q < (a);", 17},
    };
    for (const auto& c : cases) {
        SetUp();
        EXPECT_EQ(Read(c.text), c.code) << c.text;
    }
}

}  // namespace

namespace {

// A key given twice takes the later value; what the earlier value made for it does not stay in the model
// unused (it was left there, owned by the model and used by nothing, and a model written and read again no
// longer held it). A named object given first stays, as other statements may use it.
TEST(ReaderKeys, AKeyGivenTwiceTakesTheLaterValueAndLeavesNothingBehind)
{
    // Solids build their bodies while they are read: the store of the writer's tests has the kernel.
    ReadModel model;
    // Covers the three mixes of a repeated mass: two literals, a named scalar followed by a
    // literal, and a literal followed by a named scalar. The later one wins, so u gets 3 from m1
    // and not 5.
    ASSERT_EQ(model.Read("point c = point(0 [m], 0 [m], 0 [m]);\nscalar m1 = 3 [kg];\n"
                         "solid s = sphere(c, 1 [m], mass = 1 [kg], mass = 2 [kg]);\n"
                         "solid t = sphere(c, 1 [m], mass = m1, mass = 4 [kg]);\n"
                         "solid u = sphere(c, 1 [m], mass = 5 [kg], mass = m1);\n"),
              0);
    dmsDictionary* dictionary = dmsDictionary::Instance();
    const struct {
        const char* name;
        double mass;
    } cases[] = {{"s", 2.0}, {"t", 4.0}, {"u", 3.0}};
    for (const auto& c : cases) {
        dmsPassport* solid = model.root->FindChild(c.name);
        ASSERT_NE(solid, nullptr) << c.name;
        // The slot of a key depends on the type and method of the object, so it is asked from the
        // dictionary and not written as a number.
        const int slot =
            dictionary->FindParamByKey(solid->TypeCode(), solid->MethodCode(), dictionary->FindKeyCode("mass"));
        ASSERT_GE(slot, 0) << c.name;
        dmsValue* mass = ValueOf(solid->GetParamRaw(slot));
        ASSERT_NE(mass, nullptr) << c.name;
        EXPECT_EQ(mass->Value(), c.mass) << c.name;
    }
    // In t the reference to m1 was replaced by 4 [kg], yet the statement that defined m1 still
    // stands.
    ASSERT_NE(model.root->FindChild("m1"), nullptr);
    // The values given first are gone from the model (a zero length the store makes for itself stays).
    for (const dmsPassport* o : model.store->objectList.Objects())
        if (const auto* value = dynamic_cast<const dmsValue*>(o); value && !o->HasUsers())
            EXPECT_TRUE(value->Text() != "1 [kg]" && value->Text() != "5 [kg]") << value->Text();
}

TEST_F(Reader, KeyListsCheckFlagsAndSaveSubModelBindings)
{
    // The sub-model is read when it is made: its file must be there and offer both parameters.
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "x.mlt",
                             "scalar typeM = 1;\nscalar other = 1;\nset parameters = ( typeM, other );\n");
    // Forward slashes keep backslashes out of the path, which is pasted into a quoted string of
    // the model text.
    const std::string file = (dir / "x.mlt").generic_string();
    // One binding states its type before the name and the other does not; both forms are accepted.
    ASSERT_EQ(Read("string st = \"" + file +
                   "\";\nscalar k = 3;\n"
                   "assembly a2 = assembly2( st, visible = show:, #scalar typeM = k, #other = 2 );"),
              0)
        << error.code << " col " << error.column << " " << toUtf8(lastMessageText(true));
    auto* a2 = dynamic_cast<assembly*>(Find("a2"));
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->MethodCode(), methodcode::VOIDdms);
    // The file was read, so the saved bindings were applied to its parameters and let go.
    EXPECT_TRUE(a2->savedBindings.empty());
    dmsPassport* typeM = a2->FindChild("typeM");
    dmsPassport* other = a2->FindChild("other");
    ASSERT_NE(typeM, nullptr);
    ASSERT_NE(other, nullptr);
    // A binding to a name makes that very object the partner, while the literal 2 gets a value of
    // its own.
    EXPECT_EQ(typeM->Partner(), Find("k"));
    ASSERT_NE(dynamic_cast<dmsValue*>(other->Partner()), nullptr);
    // Read after the text above without SetUp, since the rows use its string st. In turn they give
    // a flag that does not suit the key, an unknown key, a missing '=', an unknown type, a missing
    // '=' in a binding, and a name already taken.
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"assembly a3 = assembly2( st, visible = yes: );", 19},
        {"assembly a3 = assembly2( st, nokey = 1 );", 25},
        {"assembly a3 = assembly2( st, visible show: );", 11},
        {"assembly a3 = assembly2( st, #nosuchtype x = 1 );", 12},
        {"assembly a3 = assembly2( st, #scalar x 1 );", 11},
        {"assembly st = assembly2( st, visible = show: );", 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(c.text), c.code) << c.text;
    // The refused objects took their name with them.
    EXPECT_EQ(Read("assembly a3 = assembly2( st, visible = hide: );"), 0) << error.code;
    EXPECT_NE(Find("a3"), nullptr);
}

}  // namespace

namespace {

TEST_F(Reader, TheBundledExampleReads)
{
    // Goes two levels up from the test data directory and then down into examples.
    const auto file = mekvora::test::dataDir().parent_path().parent_path() / "examples" / "pendulum.mlr";
    saMapFile source(file.string());
    dmsTF reader;
    // The error is caught here so that a failure shows the code and the place in the example file.
    try {
        reader.ReadModel(source, root);
    } catch (const dmsErrorTF& e) {
        FAIL() << e.code << " at " << e.line << ":" << e.column;
    }
    for (const char* name : {"L", "m", "g", "T0", "vMax", "torque", "damped", "E0", "title", "shown"})
        EXPECT_NE(Find(name), nullptr) << name;
    EXPECT_EQ(root->modelName, "pendulum");
    EXPECT_EQ(Find("damped")->TypeCode(), typecode::FUNCTION);
}

}  // namespace

namespace {

TEST_F(Reader, ElementPathsReachMembersOfListElements)
{
    auto* sub = new assembly1();
    store->objectList.Append(sub);  // the store frees it with the rest
    root->AddChild(sub, false, true);
    ASSERT_EQ(dmsNameTable::Register(root->EnsureModelNameTable(), "aT", sub, false), 0);
    {
        saSFile text("scalar B_tire = 2;");
        dmsTF reader;
        ASSERT_NO_THROW(reader.ReadModel(text, sub));
    }
    // Indices in the text count from 1, so A[1] is the only element, the sub-model aT.
    ASSERT_EQ(Read("list A = list( aT );\nscalar z = A[1].B_tire * 2;"), 0) << error.code << " col " << error.column;
    dmsPassport* operands = Find("z")->GetParamRaw(0);
    ASSERT_NE(operands, nullptr);
    // With an element path the operand is a shell whose target is the member, whereas a plain
    // dotted name puts the member itself in the slot.
    auto* shell = dynamic_cast<dmsShell*>(operands->GetParamRaw(0));
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->GetTarget(), sub->FindChild("B_tire"));
    EXPECT_EQ(Read("scalar w = A[1].nothing;"), 17);
}

}  // namespace
