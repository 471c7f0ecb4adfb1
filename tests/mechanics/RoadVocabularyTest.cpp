// The road and soil families as the dictionary knows them, and their creators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/vocabulary/RoadVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

// Checks road and soil descriptors against one table of expected records, then the creators of
// both families. The first test compares the registration order from the class list, then looks up
// one table row after another by type and method code. The two families share keywords such as
// "plane", so a lookup needs the type as well. The second test sets a road constructor, creates
// through it and clears it, because the constructors outlive the fixture.
struct ClassCase {
    int32_t type;
    const char* keyword;
    int32_t method;
    int positional;
    int keys;
    int32_t caption;
    const char* units;
};

// The records in registration order; the display keys close all but "complex".
const ClassCase kClasses[] = {
    {typecode::ROAD, "plane", 4401, 3, 9, 9727, ";[m];[m];"},
    {typecode::ROAD, "microprofile", 4402, 4, 10, 9731, ";[m];[m];[m];"},
    {typecode::ROAD, "surface", 4403, 2, 7, 12077, ""},
    {typecode::ROAD, "openCRG", 4404, 2, 8, 12080, ""},
    {typecode::ROAD, "complex", 4405, 1, 0, 9367, ""},
    {typecode::SOIL, "plane", 4451, 4, 9, 12041, ";[m];[m];;"},
    {typecode::SOIL, "microprofile", 4452, 5, 9, 12046, ";[m];[m];;;"},
    {typecode::SOIL, "surface", 4453, 3, 9, 12052, ""},
    {typecode::SOIL, "complex", 4454, 1, 0, 12056, ""},
};

using RoadVocabularyTest = VocabularyFixture<RegisterRoadVocabulary>;

TEST_F(RoadVocabularyTest, EveryDescriptorMatchesItsRecord)
{
    std::vector<int32_t> roads, soils;
    for (int i = 0; i < d->ClassCount(); ++i) {
        // One pass fills both lists: the order counts only within a family, and classes of other
        // types are passed over.
        const dmsClassInfo& c = d->Classes()[i];
        if (c.typeCode == typecode::ROAD)
            roads.push_back(c.methodCode);
        if (c.typeCode == typecode::SOIL)
            soils.push_back(c.methodCode);
        if (c.typeCode == typecode::ROAD || c.typeCode == typecode::SOIL) {
            EXPECT_TRUE(c.inClassMenu) << c.keyword;
        }
    }
    EXPECT_EQ(roads, (std::vector<int32_t>{4401, 4402, 4403, 4404, 4405}));
    EXPECT_EQ(soils, (std::vector<int32_t>{4451, 4452, 4453, 4454}));

    for (const ClassCase& c : kClasses) {
        SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.method));
        // The same keyword names a class of each type; the type decides.
        EXPECT_EQ(d->FindClassMethod(c.keyword, c.type), c.method);
        EXPECT_EQ(d->GetClassKeyword(c.type, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(c.type, c.method), c.positional);
        // Keyed parameters follow the positional ones, so the road "plane" has 3 + 9 = 12 slots.
        EXPECT_EQ(d->GetParamCount(c.type, c.method), c.positional + c.keys);
        EXPECT_EQ(d->GetClassTextId(c.type, c.method), c.caption);
        // Captions run on from the class caption: the road "plane", 9727, has R9728 to R9730, and
        // 9731 is already the caption of "microprofile".
        for (int i = 0; i < c.positional; ++i)
            EXPECT_EQ(d->GetParamCaption(c.type, c.method, i), "R" + std::to_string(c.caption + 1 + i));
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == c.type && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].paramUnits, c.units);
            }
        // The complex classes have one positional slot and no keys; total - 5 would give them the
        // index -4.
        if (c.keys > 0) {
            const int total = c.positional + c.keys;
            const int32_t display[] = {dmsKey::keySURSTYLE, dmsKey::keyPNTSTYLE, dmsKey::keyLINESTYLE, dmsKey::keyCOLOR,
                                       dmsKey::keyVISIBLE};
            // For the road "plane" total is 12, so the display keys are expected at the indices 7
            // to 11, in just this order.
            for (int j = 0; j < 5; ++j)
                EXPECT_EQ(d->GetParamKey(c.type, c.method, total - 5 + j), display[j]) << j;
        }
    }
    // A complex road takes a list of roads, a complex soil a list of soils.
    EXPECT_EQ(d->GetParamKind(typecode::ROAD, 4405, 0), typecode::OBJ_LIST);
    // Index 1 lies past the single declared parameter; there the dictionary answers with the type
    // of the list's elements.
    EXPECT_EQ(d->GetParamKind(typecode::ROAD, 4405, 1), typecode::ROAD);
    EXPECT_EQ(d->GetParamKind(typecode::SOIL, 4454, 1), typecode::SOIL);
    // Keys by name where the families differ.
    EXPECT_GE(d->FindParamByKey(typecode::ROAD, 4401, dmsKey::keyN1), 3);
    EXPECT_LT(d->FindParamByKey(typecode::ROAD, 4404, dmsKey::keyN1), 0);
    EXPECT_GE(d->FindParamByKey(typecode::SOIL, 4451, dmsKey::keySoilStep), 4);
    EXPECT_LT(d->FindParamByKey(typecode::ROAD, 4401, dmsKey::keySoilStep), 0);
}

dmsPassport* MakeTestRoad() { return new dmsPassport(typecode::ROAD, 4401); }

TEST_F(RoadVocabularyTest, CreatorsMakeOnlyTheClassesFilledIn)
{
    // A registered descriptor alone creates nothing: without a constructor the answer is null.
    EXPECT_EQ(CreateRoad(4401), nullptr);
    // 4451 is a soil code, so it is refused under the type ROAD although a soil class has it.
    EXPECT_FALSE(SetRoadConstructor(typecode::ROAD, 4451, &MakeTestRoad));
    EXPECT_FALSE(SetRoadConstructor(typecode::ROAD, methodcode::REFERENCE, &MakeTestRoad));
    ASSERT_TRUE(SetRoadConstructor(typecode::ROAD, 4401, &MakeTestRoad));
    std::unique_ptr<dmsPassport> road(CreateRoad(4401));
    ASSERT_NE(road, nullptr);
    EXPECT_EQ(road->TypeCode(), typecode::ROAD);
    EXPECT_EQ(CreateSoil(4401), nullptr);  // a road code makes no soil
    EXPECT_EQ(CreateRoad(methodcode::REFERENCE), nullptr);
    // Clearing succeeds, and the creator is back to null, the state the test began with.
    EXPECT_TRUE(SetRoadConstructor(typecode::ROAD, 4401, nullptr));
    EXPECT_EQ(CreateRoad(4401), nullptr);
}

}  // namespace
