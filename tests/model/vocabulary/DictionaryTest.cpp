// The built dictionary: its tables, every lookup with its fallback, rebuilding and destruction.
#include <gtest/gtest.h>

#include <string>

#include "base/Unit.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsTypeVisibility.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "model/core/TypeCodes.h"

namespace {

// Checks the dictionary as one process-wide object. The fixture rebuilds it before each of its
// tests and replaces resource loading with a stub that turns an id into "res" plus the number, so
// expected captions reveal which id was looked up. The tests go from raw tables to lookups by
// keyword and by code, pairing known entries with unknown ones to pin the fallback answers.
// Writing and reading of flags, and public and private types, are checked as round trips. The last
// test leaves the fixture aside, because it needs the state before the build.
class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Prepare on a dictionary that is already built returns it unchanged, so the one left by
        // an earlier test has to go first.
        dmsDictionary::Destroy();
        dmsFrameHooks hooks;
        hooks.loadResourceString = [](int32_t id) { return "res" + std::to_string(id); };
        dmsDictionary::SetFrameHooks(hooks);
        d = dmsDictionary::Prepare(false);
    }
    // Puts default hooks back so the stub does not leak into tests outside the fixture. The built
    // dictionary itself stays alive until the next Destroy.
    void TearDown() override { dmsDictionary::SetFrameHooks({}); }
    dmsDictionary* d = nullptr;
};

TEST_F(DictionaryTest, BuiltTablesHaveTheirSizesAndEnds)
{
    EXPECT_EQ(d->TypeCount(), 65);
    EXPECT_EQ(d->OperatorCount(), 38);
    EXPECT_EQ(d->KeyCount(), 285);
    EXPECT_EQ(d->FlagCount(), 272);
    // A lower bound, unlike the exact sizes above, so added classes do not break this check.
    EXPECT_GE(d->ClassCount(), 8);
    EXPECT_EQ(d->Types()[0].keyword, "pair");
    // With 65 types the last valid index is 64, and likewise 271 for the 272 flags below. Checking
    // both ends of a table catches a shifted or reordered one that a bare count would miss.
    EXPECT_EQ(d->Types()[64].typeCode, typecode::VALUE);
    EXPECT_EQ(d->Flags()[0].keyword, "oneComponent:");
    EXPECT_EQ(d->Flags()[271].keyword, "setMass:");
    EXPECT_EQ(d->Keys()[0].keyword, "abs_Amax");
    EXPECT_EQ(d->Keys()[0].keyCode, 259);
    EXPECT_EQ(d->Operators()[0].keyword, "project");
    EXPECT_EQ(d->Operators()[0].statementType, typecode::INLINE_OPERATOR);
}

TEST_F(DictionaryTest, TypeLookupsByKeywordAndByCode)
{
    // A text that names no type gives 1, not an error. Matching is exact: "BODY", "Body" and "body
    // " with its trailing blank all miss. Note that "constraint" yields RESTRICTION, while
    // CONSTRAINT is reached through the whole phrase "joint, force, motion".
    const struct {
        std::string text;
        int32_t code;
    } byKeyword[] = {
        {"body", typecode::BODY},
        {"constraint", typecode::RESTRICTION},
        {"MIP", typecode::dmsMIC},
        {"sensor+", typecode::SENSOR_DEFINED},
        {"stifness6x6", typecode::SYMMETRIC_6X6},
        {"inline", typecode::INLINE_OPERATOR},
        {"joint, force, motion", typecode::CONSTRAINT},
        {"joint", typecode::JOINT},
        {"BODY", 1},
        {"Body", 1},
        {"", 1},
        {"body ", 1},
    };
    for (const auto& c : byKeyword)
        EXPECT_EQ(d->FindTypeCode(c.text), c.code) << "'" << c.text << "'";

    // The fallbacks for an unknown type are an empty keyword, method 1, bitmap 5005 and four times
    // false. VALUE has a row of its own, the last one in the table, and still answers "", 1 and
    // 5005, so these three answers do not prove that a row is absent.
    const struct {
        int32_t type;
        std::string keyword;
        int32_t defaultMethod;
        int32_t bitmap;
        bool parameter, definition, bindings, inlineDefinable;
    } byCode[] = {
        {typecode::BODY, "body", 1, 6010, true, true, true, false},
        {typecode::ASSEMBLY, "assembly", 1, 6016, false, true, true, true},
        {typecode::SCALAR, "scalar", 7, 6001, true, true, false, true},
        {typecode::CAD_DETAIL, "detail", 1, 6051, false, false, false, false},
        {typecode::BOOL_OBJ, "", 1, 5005, false, true, false, true},
        {typecode::VALUE, "", 1, 5005, true, true, false, true},
        {typecode::ACTUATOR, "", 1, 5005, false, false, false, false},  // ACTUATOR: a code without a row
        {999, "", 1, 5005, false, false, false, false},
    };
    for (const auto& c : byCode) {
        EXPECT_EQ(d->GetTypeKeyword(c.type), c.keyword) << c.type;
        EXPECT_EQ(d->GetTypeDefaultMethod(c.type), c.defaultMethod) << c.type;
        EXPECT_EQ(d->GetTypeBitmapId(c.type), c.bitmap) << c.type;
        EXPECT_EQ(d->IsParameterType(c.type), c.parameter) << c.type;
        EXPECT_EQ(d->IsDefinitionType(c.type), c.definition) << c.type;
        EXPECT_EQ(d->AcceptsParameterBindings(c.type), c.bindings) << c.type;
        EXPECT_EQ(d->IsInlineDefinable(c.type), c.inlineDefinable) << c.type;
    }
    EXPECT_TRUE(d->IsTextDefined(typecode::FUNCTION, methodcode::ANY));
    EXPECT_FALSE(d->IsTextDefined(typecode::SCALAR, methodcode::ANY));
    // The number inside the name is the bitmap id of the type, 6010 for body. Spacing differs
    // between types: body has a blank before the parenthesis and parameter has none, so the exact
    // text matters here. A type without a row gives an empty name rather than "res5005".
    EXPECT_EQ(d->GetTypeDisplayName(typecode::BODY), "res6010 (body)");
    EXPECT_EQ(d->GetTypeDisplayName(typecode::PARAMETER), "res1001(parameter)");
    EXPECT_EQ(d->GetTypeDisplayName(typecode::ACTUATOR), "");
}

TEST_F(DictionaryTest, SubtypesCompatibilityAndMembership)
{
    // Here the actual type comes first and the required one second. The relation is strict and
    // directed: BASE_NODE counts as a BASE_POINT, but not the reverse, and BASE_POINT is not a
    // subtype of itself. A required type of 1 takes even the unknown code 1234.
    const struct {
        int32_t actual, required;
        bool subtype;
    } subtypes[] = {
        {typecode::BASE_NODE, typecode::BASE_POINT, true},
        {typecode::VALUE, typecode::SENSOR, true},
        {typecode::EXPRESSION, typecode::SENSOR, true},
        {typecode::SCALAR, typecode::SENSOR, true},
        {typecode::SCALAR, typecode::FUNCTION, true},
        {typecode::EXPRESSION, typecode::FUNCTION, true},
        {typecode::VALUE, typecode::FUNCTION, true},
        {typecode::OBJ_LIST, typecode::dmsGROUP, true},
        {typecode::BODY, typecode::dmsGROUP, true},
        {typecode::JOINT, typecode::CONSTRAINT, true},
        {typecode::MOTION, typecode::CONSTRAINT, true},
        {typecode::FORCE, typecode::CONSTRAINT, true},
        {typecode::BASE_POINT, typecode::BASE_POINT, false},
        {typecode::BASE_POINT, typecode::BASE_NODE, false},
        {1234, 1, true},
        {typecode::SENSOR, typecode::ACTUATOR, false},
    };
    for (const auto& c : subtypes)
        EXPECT_EQ(d->IsSubtype(c.actual, c.required), c.subtype) << c.actual << " as " << c.required;

    // The argument order is the reverse of IsSubtype: required first, then actual. Swapping them
    // compiles silently, since both are plain integers. Unlike the subtype relation, this one
    // accepts equal types, as JOINT for JOINT shows. PARAMETER follows IsParameterType: SCALAR
    // passes, ACTUATOR does not.
    const struct {
        int32_t required, actual;
        bool compatible;
    } compatible[] = {
        {typecode::PARAMETER, typecode::SCALAR, true},
        {typecode::PARAMETER, typecode::JOINT, false},
        {typecode::PARAMETER, typecode::ACTUATOR, false},
        {typecode::JOINT, typecode::JOINT, true},
        {1, typecode::JOINT, true},
        {typecode::DMS_ALIAS, typecode::JOINT, true},
        {typecode::BASE_POINT, typecode::BASE_NODE, true},
        {typecode::BASE_NODE, typecode::BASE_POINT, false},
    };
    for (const auto& c : compatible)
        EXPECT_EQ(d->IsCompatible(c.required, c.actual, nullptr), c.compatible) << c.actual << " as " << c.required;

    // Acceptance depends on the pair, not on the member alone: a body takes CAD_DETAIL, an
    // OBJ_LIST refuses it.
    const struct {
        int32_t container, member;
        bool accepted;
    } members[] = {
        {typecode::BODY, typecode::SURFACE, true},         {typecode::BODY, typecode::SOLID, true},
        {typecode::BODY, typecode::FIGURE, true},          {typecode::BODY, typecode::CAD_DETAIL, true},
        {typecode::BODY, typecode::JOINT, false},          {typecode::OBJ_LIST, typecode::dmsMIC, true},
        {typecode::OBJ_LIST, typecode::CAD_DETAIL, false}, {typecode::JOINT, typecode::SOLID, false},
    };
    for (const auto& c : members)
        EXPECT_EQ(d->AcceptsMembers(c.container, c.member, nullptr), c.accepted) << c.member << " in " << c.container;
    EXPECT_TRUE(d->HasMemberTypes(typecode::BODY));
    EXPECT_FALSE(d->HasMemberTypes(typecode::JOINT));
    // The relation has a direction: FLEX_BODY accompanies BODY, but BODY does not accompany
    // FLEX_BODY. The visibility test below relies on this.
    EXPECT_TRUE(d->IsCompanionType(typecode::BODY, typecode::FLEX_BODY));
    EXPECT_TRUE(d->IsCompanionType(typecode::ASSEMBLY, typecode::STRUCTURE));
    EXPECT_FALSE(d->IsCompanionType(typecode::FLEX_BODY, typecode::BODY));
}

TEST_F(DictionaryTest, OwnClassDescriptors)
{
    // A class is identified by type and method together; LOAD, for instance, appears with methods
    // 9 and 10 under two keywords. The slot count may exceed the declared count, because further
    // slots are filled by key. The constraint row has 1 declared parameter and 3 slots, so slots 1
    // and 2 are the keyed ones, checked below as keys 254 and 253.
    const struct {
        int32_t type, method;
        std::string keyword;
        int declared;
        int slots;
        int32_t captionId;
        bool inMenu, editsOnCreation;
    } classes[] = {
        {typecode::DMS_ALIAS, 6, "", 1, 1, 9751, true, false},
        {typecode::BOOL_OBJ, 6, "logical", 1, 1, 9627, false, true},
        {typecode::RESTRICTION, 6, "constraint", 1, 3, 6015, false, false},
        {typecode::FUN_ARRAY, 5, "tablePieceLineA", 1, 4, 9625, true, false},
        {typecode::LOAD, 9, "loadFB1", 2, 2, 11773, true, false},
        {typecode::LOAD, 10, "loadFB2", 2, 3, 11776, true, false},
        {typecode::FLEX_BODY, 5, "flexBody", 2, 5, 9695, true, false},
        {typecode::FUN_ARRAY, 9, "varFreq", 6, 8, 11766, true, false},
        {typecode::ASSEMBLY, 5, "assembly", 2, 5, 9376, false, false},
        {typecode::ASSEMBLY, 6, "assembly2", 1, 5, 11536, true, false},
        {typecode::STRUCTURE, 5, "geometry", 2, 3, 11600, true, false},
        {typecode::STRUCTURE, 305, "geometryRGK", 2, 3, 11606, true, false},
    };
    for (const auto& c : classes) {
        // An assertion that ends the test, because the queries after it would otherwise just
        // compare fallback answers for a class that does not exist.
        ASSERT_TRUE(d->HasClass(c.type, c.method)) << c.keyword;
        EXPECT_EQ(d->GetClassKeyword(c.type, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(c.type, c.method), c.declared) << c.keyword;
        EXPECT_EQ(d->GetParamCount(c.type, c.method), c.slots) << c.keyword;
        EXPECT_EQ(d->GetClassTextId(c.type, c.method), c.captionId) << c.keyword;
        EXPECT_EQ(d->EditsOnCreation(c.type, c.method), c.editsOnCreation) << c.keyword;
        // The alias class has no keyword, so there is nothing to search by and the reverse lookup
        // is skipped for it.
        if (!c.keyword.empty()) {
            EXPECT_EQ(d->FindClassMethod(c.keyword, c.type), c.method) << c.keyword;
        }
        // The menu flag is read from the class rows themselves. Both codes must match, since the
        // same type occurs with several methods and their flags can differ: assembly is out of the
        // menu, assembly2 is in it.
        for (int i = 0; i < d->ClassCount(); ++i) {
            if (d->Classes()[i].typeCode == c.type && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].inClassMenu, c.inMenu) << c.keyword;
            }
        }
    }
    // The sub-model classes come in their own order, and assembly2 takes its base node by key.
    EXPECT_EQ(d->GetParamKey(typecode::ASSEMBLY, methodcode::VOIDdms, 1), 571);
    EXPECT_EQ(d->GetParamKind(typecode::ASSEMBLY, methodcode::DEFINE, 1), typecode::BASE_NODE);
    EXPECT_EQ(d->FindParamByKey(typecode::ASSEMBLY, 5, 1361), 3);

    EXPECT_EQ(d->GetParamKind(typecode::RESTRICTION, methodcode::VOIDdms, 0), typecode::SENSOR);
    EXPECT_EQ(d->GetParamKey(typecode::RESTRICTION, methodcode::VOIDdms, 1), 254);
    EXPECT_EQ(d->GetParamKey(typecode::RESTRICTION, methodcode::VOIDdms, 2), 253);
    // Key 1 means that the slot has no key: slot 0 is the one declared parameter of this class.
    EXPECT_EQ(d->GetParamKey(typecode::RESTRICTION, methodcode::VOIDdms, 0), 1);
    // The inverse of GetParamKey: slot 2 carries key 253, so 253 leads back to 2. A missing key
    // gives -1, because 0 is already a valid slot.
    EXPECT_EQ(d->FindParamByKey(typecode::RESTRICTION, 6, 253), 2);
    EXPECT_EQ(d->FindParamByKey(typecode::RESTRICTION, 6, 7), -1);
    EXPECT_EQ(d->GetParamKind(typecode::LOAD, methodcode::TYPE1, 0), 4);
    EXPECT_EQ(d->GetParamRefType(typecode::LOAD, 9, 0), typecode::FLEX_BODY);
    // A slot that refers to no particular type answers 1, whereas slot 0 of the same class names
    // FLEX_BODY.
    EXPECT_EQ(d->GetParamRefType(typecode::LOAD, 9, 1), 1);
    EXPECT_EQ(d->GetParamKind(typecode::DMS_ALIAS, methodcode::VOIDdms, 0), 1);
    // The alias class has one slot, so index 5 is out of range. It gets the answer 1 instead of
    // failing, the same value as the real slot 0.
    EXPECT_EQ(d->GetParamKind(typecode::DMS_ALIAS, methodcode::VOIDdms, 5), 1);

    EXPECT_EQ(d->GetClassCaption(typecode::FUN_ARRAY, 9), "res11766");
    EXPECT_EQ(d->GetParamCaption(typecode::FUN_ARRAY, 9, 3), "res11770");
    // varFreq declares 6 parameters, so index 6 is the first keyed slot. Its caption comes from
    // the text of key 301, while slot 3 above has a caption id belonging to the class.
    EXPECT_EQ(d->GetParamCaption(typecode::FUN_ARRAY, 9, 6), "res" + std::to_string(d->GetKeyTextId(301)));
    EXPECT_EQ(d->GetParamUnitText(typecode::FUN_ARRAY, 9, 3), "[s]");
    EXPECT_TRUE(d->ParamHasUnit(typecode::FUN_ARRAY, 9, 1));
    EXPECT_FALSE(d->ParamHasUnit(typecode::FUN_ARRAY, 9, 0));
    EXPECT_TRUE(d->ParamHasUnit(typecode::FUN_ARRAY, 9, 4));  // "[]" is a unit text too
    EXPECT_FALSE(d->ParamHasUnit(typecode::FUN_ARRAY, 9, 6));

    Unit unit;
    // 42 is a marker: if the call left the output untouched, the factor would still be 42 and the
    // check would fail. It is set again before each call for the same reason.
    unit.factor = 42;
    d->GetParamUnit(typecode::FUN_ARRAY, 9, 3, unit);
    EXPECT_DOUBLE_EQ(unit.factor, 1.0);
    EXPECT_EQ(unit.exponents[kTime], 1);
    unit.factor = 42;
    // The unit still holds the time exponent 1 from the previous call, so this also shows that a
    // slot without a unit clears old exponents and does not merely reset the factor.
    d->GetParamUnit(typecode::FUN_ARRAY, 9, 0, unit);
    EXPECT_TRUE(unit.isDimensionless());
    EXPECT_DOUBLE_EQ(unit.factor, 1.0);
    unit.factor = 42;
    // An unknown class resets the output as well, so callers may reuse a Unit object without
    // clearing it.
    d->GetParamUnit(4242, 9, 0, unit);
    EXPECT_DOUBLE_EQ(unit.factor, 1.0);
}

TEST_F(DictionaryTest, ReferenceAndExpressionClassesAnswerWhateverTheTablesHold)
{
    // A reference class has one parameter whose kind is the referenced type itself, here JOINT.
    // The answer does not depend on a table row, which the lifecycle test confirms on an empty
    // dictionary.
    EXPECT_EQ(d->GetParamCount(typecode::JOINT, methodcode::REFERENCE), 1);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, methodcode::REFERENCE, 0), typecode::JOINT);
    EXPECT_EQ(d->GetDeclaredParamCount(typecode::EXPRESSION, 115), 1);
    EXPECT_EQ(d->GetParamCount(typecode::EXPRESSION, methodcode::SCALAR_EXPRSN), 1);
    EXPECT_EQ(d->GetClassTextId(typecode::JOINT, 7), 9385);
    EXPECT_EQ(d->GetClassTextId(typecode::SCALAR, 7), 5005);
    EXPECT_EQ(d->GetClassTextId(typecode::SENSOR, 7), 5005);
    // The caption is not built from the text id: the id is 9385, yet the caption loads resource
    // 1000. The single parameter shares that caption.
    EXPECT_EQ(d->GetClassCaption(typecode::JOINT, 7), "res1000");
    EXPECT_EQ(d->GetParamCaption(typecode::JOINT, 7, 0), "res1000");
    EXPECT_FALSE(d->ParamHasUnit(typecode::JOINT, 7, 0));
    EXPECT_EQ(d->GetParamCount(typecode::JOINT, 2400), 0);
    EXPECT_EQ(d->GetClassKeyword(typecode::JOINT, 2400), "");
    EXPECT_EQ(d->GetClassTextId(typecode::JOINT, 2400), 5005);
    // An unknown class answers text id 5005 but an empty caption, so the fallback id is not loaded
    // as a text.
    EXPECT_EQ(d->GetClassCaption(typecode::JOINT, 2400), "");
}

TEST_F(DictionaryTest, KeyLookups)
{
    // The element type differs from 1 just for lists that name what they hold, and "startList"
    // shows that a list may leave it open. The unit is kept as written, so "[]" and "[ ]" are
    // distinct texts, and both count as having a unit, while an empty text does not.
    const struct {
        std::string keyword;
        int32_t code, valueType, elementType;
        std::string unit;
    } keys[] = {
        {"abs_Amax", 259, typecode::SCALAR, 1, ""},
        {"vectorAdd", 569, typecode::BASE_VECTOR, 1, ""},
        {"k_h", 1514, typecode::SCALAR, 1, "[]"},
        {"ratio", 1902, typecode::FLAG, 1, ""},
        {"damp", 751, typecode::SCALAR, 1, "[s]"},
        {"relDamp", 2053, typecode::SCALAR, 1, "[]"},
        {"calculations", 1928, typecode::OBJ_LIST, typecode::SCALAR, ""},
        {"inputFiles", 2069, typecode::LIST, typecode::STRING, ""},
        {"startList", 1113, typecode::OBJ_LIST, 1, ""},
        {"Mx0", 1658, typecode::SCALAR, 1, "[N m]"},
        {"n1", 555, typecode::SCALAR, 1, "[ ]"},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(d->FindKeyCode(k.keyword), k.code) << k.keyword;
        EXPECT_EQ(d->GetKeyKeyword(k.code), k.keyword);
        EXPECT_EQ(d->GetKeyType(k.code), k.valueType) << k.keyword;
        EXPECT_EQ(d->GetKeyElementType(k.code), k.elementType) << k.keyword;
        EXPECT_EQ(d->GetKeyUnitText(k.code), k.unit) << k.keyword;
        EXPECT_EQ(d->HasKeyUnit(k.code), !k.unit.empty()) << k.keyword;
    }
    // Key keywords match exactly too: "mass" exists, but "mass " with a trailing blank gives 1.
    for (const std::string text : {"Abs_Amax", "", "keyAbsAmax", "mass "})
        EXPECT_EQ(d->FindKeyCode(text), 1) << "'" << text << "'";
    // keyTireCDR has a code but no record.
    EXPECT_EQ(d->GetKeyKeyword(2271), "");
    EXPECT_EQ(d->GetKeyType(2271), 1);
    EXPECT_EQ(d->GetKeyElementType(2271), 1);
    EXPECT_EQ(d->GetKeyTextId(2271), 5005);
    EXPECT_FALSE(d->HasKeyUnit(2271));
    Unit unit;
    unit.factor = 42;
    d->GetKeyUnit(2271, unit);
    EXPECT_DOUBLE_EQ(unit.factor, 1.0);
    // N m is kg m^2 s^-2, hence the exponents 1, 2 and -2.
    d->GetKeyUnit(1657, unit);  // "M0" in [N m]
    EXPECT_EQ(unit.exponents[kMass], 1);
    EXPECT_EQ(unit.exponents[kLength], 2);
    EXPECT_EQ(unit.exponents[kTime], -2);
}

TEST_F(DictionaryTest, FlagValuesOfKeys)
{
    // "axisAdd" allows the three axes, "objType" 39 kinds; "mass" takes no flag at all.
    const dmsKeyInfo* axisAdd = nullptr;
    const dmsKeyInfo* objType = nullptr;
    const dmsKeyInfo* mass = nullptr;
    for (int i = 0; i < d->KeyCount(); ++i) {
        if (d->Keys()[i].keyword == "axisAdd")
            axisAdd = &d->Keys()[i];
        if (d->Keys()[i].keyword == "objType")
            objType = &d->Keys()[i];
        if (d->Keys()[i].keyword == "mass")
            mass = &d->Keys()[i];
    }
    // Stops before the dereferences below if one of the keywords has left the table.
    ASSERT_TRUE(axisAdd && objType && mass);
    EXPECT_EQ(axisAdd->allowedFlagValues, (dmsCodeSet{855, 856, 857}));
    EXPECT_EQ(axisAdd->defaultFlagValue, 855);
    EXPECT_EQ(objType->allowedFlagValues.size(), 39u);
    EXPECT_EQ(objType->defaultFlagValue, 435);
    // The record stores 0 for a key without flags, but GetFlagDefault further down answers 1 for
    // the same key, 251. Code that reads records directly must expect 0.
    EXPECT_EQ(mass->defaultFlagValue, 0);
    EXPECT_TRUE(mass->allowedFlagValues.empty());

    EXPECT_TRUE(d->IsFlagValueAllowed(570, 856));
    EXPECT_FALSE(d->IsFlagValueAllowed(570, 2));
    EXPECT_FALSE(d->IsFlagValueAllowed(251, 2));  // "mass" is not flag-valued
    EXPECT_FALSE(d->IsFlagValueAllowed(2271, 2));
    // The allowed values belong to the key, but the class must exist.
    EXPECT_TRUE(d->IsFlagValueAllowedFor(typecode::RESTRICTION, 6, 4, 8));
    EXPECT_FALSE(d->IsFlagValueAllowedFor(typecode::RESTRICTION, 6, 4, 2));
    // Key 4 allows 8, as the first check shows, but the class (JOINT, 2400) does not exist, so the
    // value is refused.
    EXPECT_FALSE(d->IsFlagValueAllowedFor(typecode::JOINT, 2400, 4, 8));
    // The default comes from the key: none of the three slots of this class carries key 4, and 8
    // is still returned. With an unknown class the answer falls back to 1.
    EXPECT_EQ(d->GetFlagDefault(typecode::RESTRICTION, methodcode::VOIDdms, 4), 8);
    EXPECT_EQ(d->GetFlagDefault(typecode::JOINT, 2400, 4), 1);
    EXPECT_EQ(d->GetFlagDefault(typecode::RESTRICTION, methodcode::VOIDdms, 251), 1);
    // Flag parameters of (FLAG, VOIDdms) accept every value.
    EXPECT_TRUE(d->IsParamFlagValueAllowed(typecode::FLAG, 6, 0, 12345));
    EXPECT_FALSE(d->IsParamFlagValueAllowed(typecode::RESTRICTION, 6, 0, 2));
}

TEST_F(DictionaryTest, FlagLookupsByKeywordAndByCode)
{
    // The colon belongs to the keyword, so "yes" without it misses and gives 1. Two keywords may
    // share a code: "force:" and "forceElement:" both give 1363, which is written back as
    // "force:".
    const struct {
        std::string text;
        int32_t code;
    } byKeyword[] = {
        {"yes:", 2},
        {"force:", 1363},
        {"forceElement:", 1363},
        {"moment:", 1116},
        {"solid:", 1354},
        {"solid1:", 1656},
        {"stifness6x6:", 1371},
        {"rRot:", 14},
        {"lRot:", 15},
        {"yes", 1},
        {"Yes:", 1},
        {"", 1},
        {"flagYES", 1},
    };
    for (const auto& c : byKeyword)
        EXPECT_EQ(d->FindFlagCode(c.text), c.code) << "'" << c.text << "'";

    // The two text lookups fall back differently: 5005 for the plain id, 4199 for the menu id. The
    // menu lookup does not simply replace 5005 by 4199, since 2313 has a keyword and keeps 5005 in
    // both.
    const struct {
        int32_t code;
        std::string keyword;
        int32_t textId, menuTextId;
    } byCode[] = {
        {1363, "force:", 7160, 7160},      {1115, "", 5005, 4199},
        {1510, "rRot:", 7352, 7352},       {1, "", 5005, 4199},
        {2004, "odd:", 7318, 7318},        {254, "delta:", 4199, 4199},
        {2313, "NelderMead:", 5005, 5005},
    };
    for (const auto& c : byCode) {
        EXPECT_EQ(d->GetFlagKeyword(c.code), c.keyword) << c.code;
        EXPECT_EQ(d->GetFlagTextId(c.code), c.textId) << c.code;
        EXPECT_EQ(d->GetFlagMenuTextId(c.code), c.menuTextId) << c.code;
        int32_t id = 0;
        // A non-empty start value proves that the call also overwrites the keyword when the flag
        // has none. The id it returns is the menu variant, so code 1115 gives 4199, not 5005.
        std::string keyword = "x";
        d->GetFlagKeywordAndTextId(c.code, id, keyword);
        EXPECT_EQ(keyword, c.keyword);
        EXPECT_EQ(id, c.menuTextId);
    }
    EXPECT_EQ(d->GetFlagCaption(2), "res7356");
    EXPECT_EQ(d->GetFlagCaption(1115), "");
}

// Every value the writer writes for a flag key must read back as itself, also where one keyword
// names two flags ("rRot:" is both flagRightRot and flagRRot).
TEST_F(DictionaryTest, EveryAllowedFlagValueOfEveryKeyReadsBack)
{
    int checked = 0;
    for (int i = 0; i < d->KeyCount(); ++i) {
        const dmsKeyInfo& key = d->Keys()[i];
        for (int32_t value : key.allowedFlagValues) {
            const std::string written = d->GetFlagKeyword(value);
            // An empty text would be read back as 1, so a flag without a keyword must not be
            // allowed for a key.
            ASSERT_FALSE(written.empty()) << key.keyword << " " << value;
            // The key settles shared keywords. Value 1510 is written as "rRot:", which the plain
            // lookup reads as 14; with the key "rot", which allows 1510, it comes back as 1510.
            EXPECT_EQ(d->FindFlagCodeForKey(written, key.keyCode), value) << key.keyword << " " << written;
            ++checked;
        }
    }
    // Guards against an empty pass: with no keys or no allowed values the loops would check
    // nothing and still succeed.
    EXPECT_GT(checked, 200);
    const int32_t rot = d->FindKeyCode("rot");
    EXPECT_EQ(d->FindFlagCodeForKey("rRot:", rot), 1510);
    EXPECT_EQ(d->FindFlagCodeForKey("lRot:", rot), 1511);
    EXPECT_EQ(d->FindFlagCodeForKey("rRot:", d->FindKeyCode("windingPath")), 14);
    // Not allowed for the key: the plain answer, which the caller's check then refuses.
    EXPECT_EQ(d->FindFlagCodeForKey("yes:", rot), 2);
    EXPECT_FALSE(d->IsFlagValueAllowed(rot, d->FindFlagCodeForKey("yes:", rot)));
    EXPECT_EQ(d->FindFlagCodeForKey("nothing:", rot), 1);
    EXPECT_EQ(d->FindFlagCodeForKey("", rot), 1);
    // A key parameter of a class resolves through its key.
    EXPECT_EQ(d->FindFlagCodeForParam("rRot:", typecode::RESTRICTION, 6, 0), 14);
}

TEST_F(DictionaryTest, OperatorLookups)
{
    // The statement type is part of the search: "modelName" is found as a set operator, but gives
    // 1 as an inline operator.
    EXPECT_EQ(d->FindOperatorCode(typecode::SET_OPERATOR, "modelName"), 43);
    EXPECT_EQ(d->FindOperatorCode(typecode::INLINE_OPERATOR, "modelName"), 1);
    EXPECT_EQ(d->FindOperatorCode(typecode::INLINE_OPERATOR, "project"), 37);
    EXPECT_EQ(d->FindOperatorCode(typecode::SET_OPERATOR, "strain"), 1);
    EXPECT_EQ(d->FindOperatorCode(typecode::SET_OPERATOR, ""), 1);
    EXPECT_EQ(d->GetOperatorValueType(typecode::SET_OPERATOR, 28), typecode::LIST);
    EXPECT_EQ(d->GetOperatorValueType(typecode::SET_OPERATOR, 2), typecode::BODY);
    // No operator has code 19, so its value type is 1 and its keyword, checked below, is empty.
    EXPECT_EQ(d->GetOperatorValueType(typecode::SET_OPERATOR, 19), 1);
    EXPECT_EQ(d->GetOperatorValueType(typecode::INLINE_OPERATOR, 37), typecode::STRING);
    EXPECT_EQ(d->GetOperatorKeyword(35), "nonfiltrableObjects");
    EXPECT_EQ(d->GetOperatorKeyword(19), "");
}

// Fields are counted from 0 and separated by semicolons, so a leading semicolon makes field 0
// empty: in ";[Hz];[Hz];[s];[];[];" the fields run "", "[Hz]", "[Hz]", "[s]", and index 3 gives
// "[s]". An index past the end gives an empty text. The function is static, so no built dictionary
// or fixture is needed.
TEST(DictionaryUnitText, FieldsOfSemicolonSeparatedTexts)
{
    const struct {
        std::string text;
        int index;
        std::string field;
    } cases[] = {
        {"m;kg;s", 0, "m"}, {"m;kg;s", 2, "s"},
        {"m;kg;s", 3, ""},  {"m;", 1, ""},
        {"m;kg", 5, ""},    {"", 0, ""},
        {"m", 0, "m"},      {";[Hz];[Hz];[s];[];[];", 3, "[s]"},
        {";[Hz]", 0, ""},   {"[N m];", 0, "[N m]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dmsDictionary::GetUnitTextField(c.text, c.index), c.field) << c.text << " " << c.index;
}

// Code 25 makes types private and clears their bits, code 26 makes them public and sets them. The
// result is 0 when the value was applied and 12 when it was refused. "all" works in either letter
// case and covers the whole set.
TEST_F(DictionaryTest, PrivateAndPublicTypeStatementsUndoEachOther)
{
    dmsPublicTypes types;
    types.set();
    EXPECT_EQ(ApplyTypeVisibility(25, "all", types), 0);
    EXPECT_TRUE(types.none());
    EXPECT_EQ(ApplyTypeVisibility(26, "ALL", types), 0);
    EXPECT_TRUE(types.all());

    // A private type takes its companions with it; making it public again touches it alone.
    EXPECT_EQ(ApplyTypeVisibility(25, "body", types), 0);
    // The bit index is the type code minus the first code of the range, so a raw type code must
    // not be used as an index.
    EXPECT_FALSE(types.test(typecode::BODY - typecode::dmsObjUserUsual_beg1));
    EXPECT_FALSE(types.test(typecode::FLEX_BODY - typecode::dmsObjUserUsual_beg1));
    EXPECT_TRUE(types.test(typecode::JOINT - typecode::dmsObjUserUsual_beg1));
    EXPECT_EQ(ApplyTypeVisibility(26, "body", types), 0);
    EXPECT_TRUE(types.test(typecode::BODY - typecode::dmsObjUserUsual_beg1));
    // Still private: making a type public does not restore the companions, so the two statements
    // are not exact inverses for "body".
    EXPECT_FALSE(types.test(typecode::FLEX_BODY - typecode::dmsObjUserUsual_beg1));

    const dmsPublicTypes before = types;
    // "constraint" is a known type keyword and is refused all the same, so being found in the
    // dictionary is not enough to be accepted here.
    for (const char* value : {"nothing", "constraint", "set", ""}) {
        EXPECT_EQ(ApplyTypeVisibility(25, value, types), 12) << value;
        EXPECT_EQ(ApplyTypeVisibility(26, value, types), 12) << value;
    }
    // One comparison after all eight refused calls: a refusal must leave every bit as it was.
    EXPECT_EQ(types, before);
}

// Does not use the fixture, whose SetUp would already have built the dictionary. It first destroys
// whatever an earlier test left behind, since TearDown resets the hooks alone.
TEST(DictionaryLifecycle, EmptyBeforeTheBuildAndAfterDestroy)
{
    dmsDictionary::Destroy();
    dmsDictionary* empty = dmsDictionary::Instance();
    EXPECT_EQ(empty->TypeCount(), 0);
    EXPECT_EQ(empty->FindTypeCode("body"), 1);
    EXPECT_EQ(empty->GetParamCount(typecode::JOINT, 2400), 0);
    // Reference and scalar expression classes have their one parameter even without tables, while
    // the unknown method above has none.
    EXPECT_EQ(empty->GetParamCount(typecode::JOINT, methodcode::REFERENCE), 1);
    EXPECT_EQ(empty->GetParamCount(typecode::EXPRESSION, methodcode::SCALAR_EXPRSN), 1);
    EXPECT_FALSE(empty->HasClass(typecode::DMS_ALIAS, 6));
    EXPECT_EQ(empty->FindFlagCode("yes:"), 1);
    EXPECT_EQ(empty->FindKeyCode("mass"), 1);
    EXPECT_EQ(empty->FindOperatorCode(typecode::SET_OPERATOR, "units"), 1);
    EXPECT_TRUE(empty->IsCompatible(typecode::JOINT, typecode::JOINT, nullptr));
    EXPECT_TRUE(empty->IsCompatible(typecode::ANY, typecode::JOINT, nullptr));
    EXPECT_TRUE(empty->IsCompatible(typecode::DMS_ALIAS, typecode::JOINT, nullptr));
    // This pair is compatible once the dictionary is built, through the subtype relation. Without
    // tables, equal types, ANY and the alias still pass, but the subtype does not.
    EXPECT_FALSE(empty->IsCompatible(typecode::BASE_POINT, typecode::BASE_NODE, nullptr));

    dmsDictionary* built = dmsDictionary::Prepare(false);
    // Prepare fills the object that Instance handed out, so a pointer fetched before the build
    // stays valid through it.
    EXPECT_EQ(built, empty);
    EXPECT_EQ(built->TypeCount(), 65);
    // Kept to compare addresses after the rebuild. The object pointers from before Destroy are not
    // used again.
    const dmsTypeInfo* firstTypes = built->Types();
    EXPECT_EQ(dmsDictionary::Prepare(false), built);

    dmsDictionary::Destroy();
    dmsDictionary* again = dmsDictionary::Prepare(false);
    EXPECT_EQ(again->TypeCount(), 65);
    EXPECT_EQ(again->OperatorCount(), 38);
    EXPECT_EQ(again->KeyCount(), 285);
    EXPECT_EQ(again->FlagCount(), 272);
    EXPECT_EQ(again->Types(), firstTypes) << "the static tables are built once per process";
}

}  // namespace
