// The template family as the dictionary knows it, and its creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/vocabulary/TemplateVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Compares the template descriptors with a table of expected records, then tests the template
// creator. SetUp registers the family first and prepares the dictionary after that; it runs before
// each test, so the registration has to bear being repeated. The first test uses both the
// dictionary's lookups and Descriptor, which reaches the fields of the record itself. The second
// sets a constructor, creates through it and clears it, because the constructors do not belong to
// the fixture.
class TemplateVocabularyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTemplateVocabulary();
        d = dmsDictionary::Prepare(true);
    }
    // Searches the class list for a template with this method code and returns null if there is
    // none. The pointer leads into the dictionary's own list, so it must not be deleted.
    const dmsClassInfo* Descriptor(int32_t method) const
    {
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::BASE_TEMPLATE && d->Classes()[i].methodCode == method)
                return &d->Classes()[i];
        return nullptr;
    }
    dmsDictionary* d = nullptr;
};

TEST_F(TemplateVocabularyTest, EveryDescriptorMatchesItsRecord)
{
    // The rows stand in registration order, not in order of code: "FEModel" has the lowest code,
    // 1506, and comes last.
    const struct {
        const char* keyword;
        int32_t method;
        int positional;
        int32_t caption;
        // Whether the class is in the class menu. "tireGeom" and "tireGeometrySimple" share the
        // caption 11400 and the units, but only the second is offered.
        bool offered;
        const char* units;
    } cases[] = {
        {"tireGeom", 1507, 4, 11400, false, "[m];[m];[m];[m];"},
        {"tireGeometrySimple", 1508, 4, 11400, true, "[m];[m];[m];[m];"},
        {"tireGeometryPrecise", 1509, 2, 12065, true, ""},
        {"tireParams", 1510, 4, 11410, false, ";[N];[m];[N/rad];"},
        {"mekvoraTireParameters", 1511, 6, 11415, true, ";[N];[m];[Pa];[];[N/rad];"},
        {"keldyshTireParameters", 1512, 12, 12028, true,
         ";[N];[m];[Pa];[];[N/m];[N m/rad ];[];[m];[1/m rad];[1/m2];[1/m rad];"},
        {"pacejkaTireParameters", 1513, 1, 12071, true, ""},
        {"soilMechProps", 1515, 1, 11320, true, ""},
        {"contactParams", 1518, 3, 9710, false, "[N/m];[N s/m];[];"},
        {"contactParams2", 1519, 4, 9788, false, "[N/m];[kg];[];[];"},
        {"contactParams3", 1520, 6, 9793, false, "[m];[N];[m/s];[m];[N];[];"},
        {"contactParams4", 1521, 5, 9800, false, "[m];[N];[kg];[];[];"},
        {"contactParams5", 1522, 7, 9806, false, "[m];[m];[N];[m/s];[m];[N];[];"},
        {"contactParameters", 1525, 1, 11897, true, ""},
        {"kelvinVoigt1", 1526, 2, 11900, true, "[N/m];[N s/m];"},
        {"kelvinVoigt2", 1527, 3, 11903, true, "[N/m];[kg];[];"},
        {"extendedHertz1", 1528, 5, 11907, true, "[m];[N];[m/s];[m];[N];"},
        {"extendedHertz2", 1529, 4, 11913, true, "[m];[N];[kg];[];"},
        {"rubberLike", 1530, 6, 11918, true, "[m];[m];[N];[m/s];[m];[N];"},
        {"normalInteractionLaw", 1531, 2, 12018, true, "[N];[N];"},
        {"brush", 1532, 1, 11925, true, "[];"},
        {"coulomb", 1533, 3, 11927, true, "[];[m/s];[m/s];"},
        {"FEModel", 1506, 1, 11700, true, ""},
    };
    std::vector<int32_t> order;
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::BASE_TEMPLATE)
            order.push_back(d->Classes()[i].methodCode);
    // This has to be an ASSERT: the loop below takes its length from order and would read past the
    // end of cases if order were longer.
    ASSERT_EQ(order.size(), std::size(cases));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(order[i], cases[i].method) << i;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::BASE_TEMPLATE), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::BASE_TEMPLATE, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::BASE_TEMPLATE, c.method), c.positional);
        EXPECT_EQ(d->GetClassTextId(typecode::BASE_TEMPLATE, c.method), c.caption);
        const dmsClassInfo* info = Descriptor(c.method);
        // Stops the test before info is used, since Descriptor may answer null.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->inClassMenu, c.offered);
        EXPECT_EQ(info->paramUnits, c.units);
    }
    // The older tire parameters have the number of contact points, the newer ones do not.
    EXPECT_EQ(d->GetParamCount(typecode::BASE_TEMPLATE, 1510), 17);
    EXPECT_EQ(d->GetParamCount(typecode::BASE_TEMPLATE, 1511), 18);
    // 1510 has the positional indices 0 to 3, so a key found at 4 or later lies behind them; a
    // negative index means that the class lacks the key.
    EXPECT_GE(d->FindParamByKey(typecode::BASE_TEMPLATE, 1510, dmsKey::keyTireNc), 4);
    EXPECT_LT(d->FindParamByKey(typecode::BASE_TEMPLATE, 1511, dmsKey::keyTireNc), 0);
    // These codes lie below the family's codes or in the gaps between them, and no descriptor may
    // claim them.
    for (int32_t absent : {1501, 1505, 1514, 1516, 1517, 1523, 1524})
        EXPECT_FALSE(d->HasClass(typecode::BASE_TEMPLATE, absent)) << absent;
}

dmsPassport* MakeTestTemplate() { return new dmsTemplate(typecode::BASE_TEMPLATE, 1532); }

TEST_F(TemplateVocabularyTest, CreatorMakesReferencesAndTheClassesFilledIn)
{
    // References are made without any constructor being set, unlike the other classes here.
    std::unique_ptr<dmsPassport> ref(CreateTemplate(methodcode::REFERENCE));
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->TypeCode(), typecode::BASE_TEMPLATE);
    EXPECT_EQ(ref->MethodCode(), methodcode::REFERENCE);
    EXPECT_NE(dynamic_cast<dmsReferenceTemplate*>(ref.get()), nullptr);

    // 1532 is registered as "brush", yet it gives null until its constructor is set below.
    EXPECT_EQ(CreateTemplate(1532), nullptr);
    // A code without a descriptor cannot be given a constructor; the call answers false.
    for (int32_t absent : {1501, 1514, 1524})
        EXPECT_FALSE(SetTemplateConstructor(absent, &MakeTestTemplate)) << absent;
    ASSERT_TRUE(SetTemplateConstructor(1532, &MakeTestTemplate));
    std::unique_ptr<dmsPassport> brush(CreateTemplate(1532));
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->MethodCode(), 1532);
    EXPECT_EQ(CreateTemplate(1514), nullptr);
    // Setting null succeeds and takes the test constructor out again, so a later run finds 1532
    // empty as expected above.
    EXPECT_TRUE(SetTemplateConstructor(1532, nullptr));
}

}  // namespace
