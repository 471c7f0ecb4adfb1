// The medium family as the dictionary knows it, and its creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/vocabulary/MediumVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

using MediumVocabularyTest = VocabularyFixture<RegisterMediumVocabulary>;

// Compares the medium descriptors with a table, then checks that media are created just for codes
// whose constructor has been installed. The first test reads the dictionary in its own order, then
// queries it by keyword and by code for each row. The second goes through empty, refused,
// installed and cleared constructors in that order, because SetMediumConstructor keeps its state
// between calls.
TEST_F(MediumVocabularyTest, EveryDescriptorMatchesItsRecord)
{
    // Here keys is the number of key parameters alone, so "mediumJet" takes 8 + 5 = 13 slots, and
    // its last key sits at index 12.
    const struct {
        const char* keyword;
        int32_t method;
        int positional;
        int keys;
        int32_t caption;
        const char* units;
    } cases[] = {
        {"mediumV", 4504, 4, 2, 9559, "[kg / m3];[m / s];;[m / s];"},
        {"mediumXYZ", 4505, 6, 2, 9565, ";[kg / m3];[m / s];[m / s];[m / s];[m / s];"},
        {"mediumJet", 4506, 8, 5, 9875, ";;[m];[m / s];[m / s];[K];[];[J /kg K];"},
        {"mediumJetArray", 4507, 1, 0, 9889, ""},
    };
    std::vector<int32_t> order;
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::MEDIUM) {
            order.push_back(d->Classes()[i].methodCode);
            EXPECT_TRUE(d->Classes()[i].inClassMenu);
        }
    EXPECT_EQ(order, (std::vector<int32_t>{4504, 4505, 4506, 4507}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::MEDIUM), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::MEDIUM, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::MEDIUM, c.method), c.positional);
        EXPECT_EQ(d->GetParamCount(typecode::MEDIUM, c.method), c.positional + c.keys);
        EXPECT_EQ(d->GetClassTextId(typecode::MEDIUM, c.method), c.caption);
        // The first parameter's caption is "R" and the text id right after the class caption: 9559
        // gives "R9560" for "mediumV".
        EXPECT_EQ(d->GetParamCaption(typecode::MEDIUM, c.method, 0), "R" + std::to_string(c.caption + 1));
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::MEDIUM && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].paramUnits, c.units);
            }
    }
    // The jet's state after the switch to investigation is its last key; the array lists media.
    EXPECT_EQ(d->GetParamKey(typecode::MEDIUM, 4506, 12), dmsKey::keyWORK);
    EXPECT_EQ(d->GetParamKey(typecode::MEDIUM, 4504, 4), dmsKey::keyMediumPressure);
    EXPECT_EQ(d->GetParamKind(typecode::MEDIUM, 4507, 0), typecode::OBJ_LIST);
    // The array class has a single slot, yet index 1 still answers: it gives the kind of the
    // list's elements, one place after the list itself.
    EXPECT_EQ(d->GetParamKind(typecode::MEDIUM, 4507, 1), typecode::MEDIUM);
}

dmsPassport* MakeTestMedium() { return new dmsPassport(typecode::MEDIUM, 4504); }

TEST_F(MediumVocabularyTest, CreatorMakesOnlyTheClassesFilledIn)
{
    EXPECT_EQ(CreateMedium(4504), nullptr);
    // A reference code and 4508, one past the last class, are both refused although the function
    // is valid.
    EXPECT_FALSE(SetMediumConstructor(methodcode::REFERENCE, &MakeTestMedium));
    EXPECT_FALSE(SetMediumConstructor(4508, &MakeTestMedium));
    ASSERT_TRUE(SetMediumConstructor(4504, &MakeTestMedium));
    std::unique_ptr<dmsPassport> medium(CreateMedium(4504));
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(medium->MethodCode(), 4504);
    // Filling in 4504 must not make its neighbour creatable.
    EXPECT_EQ(CreateMedium(4505), nullptr);
    EXPECT_EQ(CreateMedium(methodcode::REFERENCE), nullptr);
    // Clearing the entry keeps the test constructor from staying installed after this test.
    EXPECT_TRUE(SetMediumConstructor(4504, nullptr));
}

}  // namespace
