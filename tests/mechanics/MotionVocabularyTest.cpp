// The motion family as the dictionary knows it, and its creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/motions/MotionVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

using MotionVocabularyTest = VocabularyFixture<RegisterMotionVocabulary>;

// Reads the motion descriptors back from the dictionary the fixture has prepared as d, then tries
// the creator functions. The first test walks the class list for the registration order and asks
// the lookup methods about one class at a time, so both ways in must agree. The second works on
// the constructors, which are free functions with state outside the fixture, so a constructor set
// there has to be cleared again.
TEST_F(MotionVocabularyTest, EveryDescriptorMatchesItsRecord)
{
    const struct {
        const char* keyword;
        int32_t method;
        int positional;
        int slots;
        int32_t caption;
        const char* units;
    } cases[] = {
        {"ideal2", 101, 3, 4, 11077, ""},
        {"differential2", 103, 4, 9, 9195, ";;[s];[s];"},
        {"differential3", 104, 4, 9, 12111, ";;[1/s];;"},
        {"direct", 105, 2, 3, 12116, ""},
    };
    // Method codes are gathered in list order and compared as a whole, so a missing, doubled or
    // reordered motion class fails here.
    std::vector<int32_t> order;
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::MOTION) {
            order.push_back(d->Classes()[i].methodCode);
            EXPECT_TRUE(d->Classes()[i].inClassMenu);
        }
    EXPECT_EQ(order, (std::vector<int32_t>{101, 103, 104, 105}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::MOTION), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::MOTION, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::MOTION, c.method), c.positional);
        EXPECT_EQ(d->GetParamCount(typecode::MOTION, c.method), c.slots);
        EXPECT_EQ(d->GetClassTextId(typecode::MOTION, c.method), c.caption);
        // Parameter i has the caption "R" plus the class caption + 1 + i; for "direct" index 1
        // gives 12116 + 2, "R12118".
        EXPECT_EQ(d->GetParamCaption(typecode::MOTION, c.method, 1), "R" + std::to_string(c.caption + 2));
        // "work" is the last parameter of every motion.
        EXPECT_EQ(d->GetParamKey(typecode::MOTION, c.method, c.slots - 1), dmsKey::keyWORK);
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::MOTION && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].paramUnits, c.units);
            }
    }
    // "work" accepts only "on:" and "off:", "on:" by default.
    EXPECT_EQ(d->GetFlagDefault(typecode::MOTION, 101, dmsKey::keyWORK), dmsFlag::flagWorkOn);
    EXPECT_TRUE(d->IsFlagValueAllowedFor(typecode::MOTION, 101, dmsKey::keyWORK, dmsFlag::flagWorkOff));
    // Of the nine slots of 104, index 7 is the last but one, just before "work" at 8.
    EXPECT_EQ(d->FindParamByKey(typecode::MOTION, 104, dmsKey::keyRIGHT_STOP_MOTION), 7);
    for (int32_t absent : {102, 106})
        EXPECT_FALSE(d->HasClass(typecode::MOTION, absent)) << absent;
}

dmsPassport* MakeTestMotion() { return new dmsPassport(typecode::MOTION, 105); }

TEST_F(MotionVocabularyTest, CreatorMakesOnlyTheClassesFilledIn)
{
    // The descriptor of 105 is registered, but no constructor has been set, so the creator answers
    // null.
    EXPECT_EQ(CreateMotion(105), nullptr);
    EXPECT_FALSE(SetMotionConstructor(102, &MakeTestMotion));
    EXPECT_FALSE(SetMotionConstructor(106, &MakeTestMotion));
    ASSERT_TRUE(SetMotionConstructor(105, &MakeTestMotion));
    std::unique_ptr<dmsPassport> motion(CreateMotion(105));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->TypeCode(), typecode::MOTION);
    EXPECT_EQ(CreateMotion(102), nullptr);
    // Null is accepted and empties the entry, so that the expectation of null at the start also
    // holds when the test is repeated.
    EXPECT_TRUE(SetMotionConstructor(105, nullptr));
}

}  // namespace
