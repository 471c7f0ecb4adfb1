// Lookups that ask model objects (through the installed hooks), families of class descriptors
// registered from outside, and what a rebuild does to descriptors handed out before it.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/vocabulary/dmsDictionary.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "model/core/TypeCodes.h"

namespace {

// Stands in for a model object: the dictionary only sees it through the hooks.
struct FakeObject {
    explicit FakeObject(int32_t t = 1, int32_t m = 1) : type(t), method(m) {}
    int32_t type;
    int32_t method;
    FakeObject* target = nullptr;
    bool isList = false;
    std::vector<FakeObject*> elements;
    std::set<int32_t> castsTo;
    std::string ref, full;
    std::vector<FakeObject*> params;
    bool isFlag = false;
    int32_t flag = 0;
};

dmsPassport* P(FakeObject* o) { return reinterpret_cast<dmsPassport*>(o); }
FakeObject* F(dmsPassport* p) { return reinterpret_cast<FakeObject*>(p); }

bool desktopOpen = false;

dmsObjectHooks FakeHooks()
{
    dmsObjectHooks h;
    h.typeCode = [](dmsPassport* p) { return F(p)->type; };
    h.methodCode = [](dmsPassport* p) { return F(p)->method; };
    h.target = [](dmsPassport* p) { return F(p)->target ? P(F(p)->target) : p; };
    h.castTo = [](dmsPassport* p, int32_t t) { return F(p)->castsTo.count(t) ? p : nullptr; };
    h.listElements = [](dmsPassport* p, std::vector<dmsPassport*>& out) {
        if (!F(p)->isList)
            return false;
        for (FakeObject* e : F(p)->elements)
            out.push_back(P(e));
        return true;
    };
    h.refText = [](dmsPassport* p) { return F(p)->ref; };
    h.fullName = [](dmsPassport* p) { return F(p)->full; };
    h.paramSlotCount = [](dmsPassport* p) { return static_cast<int>(F(p)->params.size()); };
    h.paramSlot = [](dmsPassport* p, int i) { return F(p)->params[i] ? P(F(p)->params[i]) : nullptr; };
    h.flagValue = [](dmsPassport* p, int32_t& flag) {
        flag = F(p)->flag;
        return F(p)->isFlag;
    };
    return h;
}

// A family the tests register, as a model-object family does at start-up.
void RegisterTestClasses(dmsClassInfoList& list)
{
    auto copy = std::make_unique<dmsClassInfo>();
    copy->keyword = "copy";
    copy->typeCode = typecode::SCALAR;
    copy->methodCode = 8;
    copy->declaredParamCount = 1;
    copy->paramKinds[0] = typecode::SCALAR;
    list.push_back(std::move(copy));

    auto pulley = std::make_unique<dmsClassInfo>();
    pulley->keyword = "pulleyData";
    pulley->typeCode = typecode::Pulley_data;
    pulley->methodCode = 5;
    pulley->declaredParamCount = 1;
    pulley->paramKinds[0] = typecode::FLAG;
    pulley->paramFlagValues[0] = {14, 15};
    pulley->paramKeys[1] = dmsVocabulary::KeyCode("keyPulley_data_Rot");
    list.push_back(std::move(pulley));

    auto event = std::make_unique<dmsClassInfo>();
    event->keyword = "eventOnEdit";
    event->typeCode = typecode::EVENT;
    event->methodCode = 5004;
    event->editsOnCreation = true;
    event->noEditWhileDesktopOpen = true;
    list.push_back(std::move(event));
}

class DictionaryObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClassFamily(dmsClassFamily::Point, &RegisterTestClasses);
        dmsDictionary::SetObjectHooks(FakeHooks());
        dmsFrameHooks frame;
        frame.isDesktopOpen = [] { return desktopOpen; };
        dmsDictionary::SetFrameHooks(frame);
        desktopOpen = false;
        d = dmsDictionary::Prepare(true);
    }
    void TearDown() override
    {
        d->relaxedCompatibility = true;
        dmsDictionary::SetObjectHooks({});
        dmsDictionary::SetFrameHooks({});
    }
    dmsDictionary* d = nullptr;
};

TEST_F(DictionaryObjectsTest, CompatibilityAsksTheObjectsTarget)
{
    FakeObject node{typecode::BASE_NODE};
    FakeObject force{typecode::FORCE};
    FakeObject aliasOfNode{typecode::DMS_ALIAS};
    aliasOfNode.target = &node;
    FakeObject aliasOfForce{typecode::DMS_ALIAS};
    aliasOfForce.target = &force;
    FakeObject castingAlias{typecode::DMS_ALIAS};
    castingAlias.castsTo = {typecode::JOINT, typecode::BASE_POINT};
    FakeObject plainNode{typecode::BASE_NODE};
    plainNode.castsTo = {typecode::BASE_POINT};

    const struct {
        int32_t required, actual;
        FakeObject* object;
        bool relaxed, compatible;
    } cases[] = {
        {typecode::BASE_POINT, typecode::DMS_ALIAS, &aliasOfNode, true, true},  // the target is an accepted subtype
        {typecode::JOINT, typecode::DMS_ALIAS, &aliasOfForce, true,
         false},  // a force is no joint and does not cast to one
        {typecode::JOINT, typecode::DMS_ALIAS, &castingAlias, true, true},  // the target casts
        {typecode::PARAMETER, typecode::ACTUATOR, &castingAlias, true,
         false},  // a required parameter asks the type row only
        {typecode::PARAMETER, typecode::DMS_ALIAS, &aliasOfForce, true, true},
        {typecode::BASE_POINT, typecode::DMS_ALIAS, &castingAlias, false, true},  // strict: only an alias that casts
        {typecode::BASE_POINT, typecode::BASE_NODE, &plainNode, false, false},
        {1, typecode::JOINT, nullptr, false, false},
        {typecode::DMS_ALIAS, typecode::JOINT, nullptr, false, false},
        {typecode::JOINT, typecode::JOINT, nullptr, false, true},
    };
    for (const auto& c : cases) {
        d->relaxedCompatibility = c.relaxed;
        EXPECT_EQ(d->IsCompatible(c.required, c.actual, c.object ? P(c.object) : nullptr), c.compatible)
            << c.actual << " as " << c.required << (c.relaxed ? " relaxed" : " strict");
    }
}

TEST_F(DictionaryObjectsTest, MembershipOfObjectsAndOfObjectLists)
{
    FakeObject solid{typecode::SOLID};
    FakeObject surface{typecode::SURFACE};
    FakeObject joint{typecode::JOINT};
    FakeObject aliasOfSolid{typecode::DMS_ALIAS};
    aliasOfSolid.target = &solid;
    FakeObject emptyList{typecode::OBJ_LIST};
    emptyList.isList = true;
    FakeObject goodList{typecode::OBJ_LIST};
    goodList.isList = true;
    goodList.elements = {&solid, &surface, &aliasOfSolid};
    FakeObject badList{typecode::OBJ_LIST};
    badList.isList = true;
    badList.elements = {&solid, &joint};
    FakeObject notAList{typecode::OBJ_LIST};

    const struct {
        int32_t container, member;
        FakeObject* object;
        bool accepted;
    } cases[] = {
        {typecode::BODY, 1, &emptyList, true},
        {typecode::BODY, 1, &goodList, true},
        {typecode::BODY, 1, &badList, false},
        {typecode::BODY, typecode::JOINT, &aliasOfSolid, true},
        {typecode::BODY, typecode::SOLID, &joint, false},
        {typecode::BODY, typecode::SOLID, &notAList, true},
        {typecode::BODY, typecode::JOINT, &notAList, false},
        {typecode::JOINT, typecode::SOLID, &solid, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d->AcceptsMembers(c.container, c.member, P(c.object)), c.accepted)
            << c.member << " in " << c.container;
}

TEST_F(DictionaryObjectsTest, DescribesAnObjectByItsClassAndParameters)
{
    FakeObject sensor{typecode::SENSOR};
    sensor.full = sensor.ref = "m.s1";
    FakeObject bound{typecode::VALUE};
    bound.ref = "5";
    FakeObject constraint{typecode::RESTRICTION, 6};
    constraint.full = constraint.ref = "m.c1";
    constraint.params = {&sensor, nullptr, &bound};
    EXPECT_EQ(d->DescribeObject(P(&constraint)), "constraint(m.s1, upperBound = 5)");
    constraint.params = {nullptr, nullptr, &bound};
    EXPECT_EQ(d->DescribeObject(P(&constraint)), "constraint(upperBound = 5)");

    FakeObject tmpl{typecode::BASE_TEMPLATE};
    tmpl.full = tmpl.ref = "m.t";
    FakeObject node{typecode::BASE_NODE};
    node.full = node.ref = "m.n";
    FakeObject shown{typecode::FLAG};
    shown.isFlag = true;
    shown.flag = 8;
    FakeObject flex{typecode::FLEX_BODY, 5};
    flex.full = flex.ref = "m.f";
    flex.params = {&tmpl, &node, nullptr, nullptr, &shown};
    EXPECT_EQ(d->DescribeObject(P(&flex)), "flexBody(m.t, m.n, visible = show:)");

    FakeObject inner{typecode::SENSOR, 3800};
    inner.ref = "sensor(...)";
    EXPECT_EQ(d->DescribeObject(P(&inner)), "sensor(...)");
    EXPECT_EQ(d->DescribeObject(nullptr), "");
}

TEST_F(DictionaryObjectsTest, ClassKeywordsSharedByTypesNameNoTypeByThemselves)
{
    const struct {
        std::string text;
        int32_t type, method, resolvedType;
    } cases[] = {
        {"copy", 1, 1, 1},
        {"copy", typecode::SCALAR, 8, typecode::SCALAR},
        {"copy", typecode::FUNCTION, 8, typecode::SCALAR},
        {"pulleyData", 1, 5, typecode::Pulley_data},
        {"pulleyData", typecode::PARAMETER, 1, typecode::PARAMETER},
        {"varFreq", 1, 9, typecode::FUN_ARRAY},
        {"nothing", 1, 1, 1},
        {"", typecode::DMS_ALIAS, 6, typecode::DMS_ALIAS},
    };
    for (const auto& c : cases) {
        int32_t type = c.type;
        EXPECT_EQ(d->ResolveClassKeyword(c.text, type), c.method) << c.text << " for " << c.type;
        EXPECT_EQ(type, c.resolvedType) << c.text << " for " << c.type;
    }
    EXPECT_TRUE(d->IsClassKeywordOfTypes("copy", typecode::FUNCTION, typecode::SENSOR, typecode::SCALAR));
    EXPECT_FALSE(d->IsClassKeywordOfTypes("copy", typecode::FUNCTION, typecode::SENSOR, typecode::JOINT));
    EXPECT_FALSE(d->IsUnreservedClassKeyword(typecode::SCALAR, 8));
    EXPECT_TRUE(d->IsUnreservedClassKeyword(typecode::Pulley_data, 5));
    EXPECT_FALSE(d->IsUnreservedClassKeyword(typecode::DMS_ALIAS, 6));
}

TEST_F(DictionaryObjectsTest, FlagParametersResolveSharedKeywordsAmongTheirValues)
{
    EXPECT_EQ(d->FindFlagCodeForParam("rRot:", typecode::Pulley_data, 5, 0), 14);
    EXPECT_EQ(d->FindFlagCodeForParam("lRot:", typecode::Pulley_data, 5, 0), 15);
    EXPECT_EQ(d->FindFlagCodeForParam("rRot:", typecode::Pulley_data, 5, 1), 1510);
    EXPECT_EQ(d->FindFlagCodeForParam("lRot:", typecode::Pulley_data, 5, 1), 1511);
    EXPECT_EQ(d->FindFlagCodeForParam("yes:", typecode::Pulley_data, 5, 0), 2);
    EXPECT_EQ(d->FindFlagCodeForParam("rRot:", 4242, 5, 0), 14);
    EXPECT_TRUE(d->IsParamFlagValueAllowed(typecode::Pulley_data, 5, 0, 15));
    EXPECT_FALSE(d->IsParamFlagValueAllowed(typecode::Pulley_data, 5, 0, 1511));
    EXPECT_EQ(d->GetParamCount(typecode::Pulley_data, methodcode::DEFINE), 2);
}

TEST_F(DictionaryObjectsTest, EditOnCreationWaitsForTheDesktopToClose)
{
    EXPECT_TRUE(d->EditsOnCreation(typecode::EVENT, 5004));
    desktopOpen = true;
    EXPECT_FALSE(d->EditsOnCreation(typecode::EVENT, 5004));
    EXPECT_TRUE(d->EditsOnCreation(typecode::BOOL_OBJ, 6));
    EXPECT_FALSE(d->EditsOnCreation(typecode::SCALAR, 8));
}

TEST_F(DictionaryObjectsTest, FamiliesAreGatheredInSlotOrderAndOnlyOnce)
{
    RegisterClassFamily(dmsClassFamily::Point, &RegisterTestClasses);  // a repeat changes nothing
    d = dmsDictionary::Prepare(true);
    int copies = 0, firstCopy = -1, alias = -1;
    for (int i = 0; i < d->ClassCount(); ++i) {
        const dmsClassInfo& c = d->Classes()[i];
        if (c.keyword == "copy") {
            ++copies;
            if (firstCopy < 0)
                firstCopy = i;
        }
        if (c.typeCode == typecode::DMS_ALIAS && c.methodCode == methodcode::VOIDdms)
            alias = i;
    }
    EXPECT_EQ(copies, 1);
    EXPECT_LT(firstCopy, alias) << "points are gathered before the alias";

    dmsClassList classes;
    d->CollectClasses(typecode::SCALAR, classes, false);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0]->keyword, "copy");
    dmsClassList none;
    d->CollectClasses(typecode::SCALAR, none, true);
    EXPECT_TRUE(none.empty());
    dmsClassList companions;
    d->CollectCompanionClasses(typecode::BODY, companions, false);
    ASSERT_EQ(companions.size(), 1u);
    EXPECT_EQ(companions[0]->keyword, "flexBody");
}

TEST_F(DictionaryObjectsTest, RebuildGivesTheSameDescriptorsAndKeepsHandedOutOnesAlive)
{
    auto snapshot = [](const dmsDictionary* dict) {
        std::vector<std::string> rows;
        for (int i = 0; i < dict->ClassCount(); ++i) {
            const dmsClassInfo& c = dict->Classes()[i];
            std::string row = c.keyword + "|" + std::to_string(c.typeCode) + "|" + std::to_string(c.methodCode) + "|" +
                              std::to_string(c.declaredParamCount) + "|" + std::to_string(c.captionId) + "|" +
                              c.paramUnits;
            for (int k = 0; k < 10; ++k) {
                auto key = c.paramKeys.find(k);
                auto desc = c.paramDescriptions.find(k);
                row += "|" + (key == c.paramKeys.end() ? std::string("-") : std::to_string(key->second));
                row += "|" + (desc == c.paramDescriptions.end() ? std::string("-") : desc->second);
            }
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<std::string> before = snapshot(d);

    dmsClassList held;
    d->CollectClasses(typecode::FUN_ARRAY, held, false);
    ASSERT_EQ(held.size(), 2u);
    std::weak_ptr<const dmsClassInfo> watch = held[0];

    d = dmsDictionary::Prepare(true);
    EXPECT_EQ(snapshot(d), before);
    dmsDictionary::Destroy();
    EXPECT_FALSE(watch.expired()) << "a rebuild must not free descriptors a caller still holds";
    EXPECT_EQ(held[0]->keyword, "tablePieceLineA");
    EXPECT_EQ(held[1]->keyword, "varFreq");
    EXPECT_EQ(held[1]->paramDescriptions.at(0), "Амплитуда колебаний");
    held.clear();
    EXPECT_TRUE(watch.expired()) << "the old descriptors go with their last holder";

    d = dmsDictionary::Prepare(false);
    EXPECT_EQ(snapshot(d), before);
}

// Names that are and are not class keywords of functions, sensors and scalars, asked of a class table
// of our own: every type slot of the question counts, a keyword shared with another type counts only
// for its own types, and a class table set anew replaces the old answers.
TEST(DictionaryClassKeywords, NamesAreKeywordsOfExactlyTheTypesOfTheirClasses)
{
    auto classOf = [](const char* keyword, int32_t type, int32_t method) {
        dmsClassInfo c;
        c.keyword = keyword;
        c.typeCode = type;
        c.methodCode = method;
        return c;
    };
    dmsDictionary dictionary;
    dictionary.SetClasses({classOf("sin", typecode::FUNCTION, 20), classOf("velocity", typecode::SENSOR, 30),
                           classOf("copy", typecode::JOINT, 8), classOf("copy", typecode::SCALAR, 8),
                           classOf("integral", typecode::SCALAR, 9), classOf("integral", typecode::SENSOR, 31),
                           classOf("spring", typecode::FORCE, 5), classOf("", typecode::DMS_ALIAS, 6)});

    const int32_t askedTypes[] = {typecode::FUNCTION, typecode::SENSOR, typecode::SCALAR,
                                  typecode::JOINT,    typecode::FORCE,  typecode::DMS_ALIAS};
    const struct {
        std::string_view name;
        std::set<int32_t> types;  // of the classes the name is the keyword of
    } cases[] = {
        {"sin", {typecode::FUNCTION}},
        {"velocity", {typecode::SENSOR}},
        {"copy", {typecode::SCALAR, typecode::JOINT}},
        {"integral", {typecode::SCALAR, typecode::SENSOR}},
        {"spring", {typecode::FORCE}},
        {"", {typecode::DMS_ALIAS}},
        {std::string_view("sinh", 3), {typecode::FUNCTION}},  // a view into a longer text
        {"Sin", {}},
        {"si", {}},
        {"sine", {}},
        {"copy ", {}},
        {"a1", {}},
    };
    for (const auto& c : cases) {
        for (int32_t type : askedTypes) {
            const bool expected = c.types.count(type) > 0;
            // The type in each of the three places, with the other two asking for no class at all.
            EXPECT_EQ(dictionary.IsClassKeywordOfTypes(c.name, type, 1, 1), expected) << c.name << " " << type;
            EXPECT_EQ(dictionary.IsClassKeywordOfTypes(c.name, 1, type, 1), expected) << c.name << " " << type;
            EXPECT_EQ(dictionary.IsClassKeywordOfTypes(c.name, 1, 1, type), expected) << c.name << " " << type;
        }
        const bool reserved =
            c.types.count(typecode::FUNCTION) || c.types.count(typecode::SENSOR) || c.types.count(typecode::SCALAR);
        EXPECT_EQ(dictionary.IsClassKeywordOfTypes(c.name, typecode::FUNCTION, typecode::SENSOR, typecode::SCALAR),
                  reserved)
            << c.name;
    }

    dictionary.Clear();
    EXPECT_FALSE(dictionary.IsClassKeywordOfTypes("sin", typecode::FUNCTION, typecode::SENSOR, typecode::SCALAR));
    dictionary.SetClasses({classOf("cos", typecode::FUNCTION, 21)});
    EXPECT_TRUE(dictionary.IsClassKeywordOfTypes("cos", typecode::FUNCTION, 1, 1));
    EXPECT_FALSE(dictionary.IsClassKeywordOfTypes("sin", typecode::FUNCTION, 1, 1));
    EXPECT_FALSE(dictionary.IsClassKeywordOfTypes("copy", typecode::SCALAR, 1, 1));
}

// The built dictionary answers for every keyword of its class table, and for near misses of each,
// what a walk over the table says.
TEST_F(DictionaryObjectsTest, EveryKeywordOfTheBuiltTableAnswersAsTheTableSays)
{
    const int32_t askedTypes[] = {typecode::FUNCTION, typecode::SENSOR, typecode::SCALAR};
    auto walk = [this](const std::string& name, int32_t type) {
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].keyword == name && d->Classes()[i].typeCode == type)
                return true;
        return false;
    };
    std::set<std::string> names;
    std::set<int32_t> tableTypes;
    for (int i = 0; i < d->ClassCount(); ++i) {
        const std::string& keyword = d->Classes()[i].keyword;
        names.insert({keyword, keyword + "x", "x" + keyword, keyword.substr(0, keyword.size() / 2)});
        tableTypes.insert(d->Classes()[i].typeCode);
    }
    ASSERT_GT(names.size(), 20u);
    int keywords = 0;
    for (const std::string& name : names) {
        for (int32_t type : askedTypes) {
            keywords += walk(name, type);
            EXPECT_EQ(d->IsClassKeywordOfTypes(name, type, type, type), walk(name, type)) << name << " " << type;
        }
        for (int32_t type : tableTypes)
            EXPECT_EQ(d->IsClassKeywordOfTypes(name, 1, 1, type), walk(name, 1) || walk(name, type))
                << name << " " << type;
    }
    EXPECT_GT(keywords, 0) << "the table holds a keyword of one of the three types";
}

}  // namespace
