// The condition family as the dictionary knows it, and its creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/conditions/ConditionVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

using ConditionVocabularyTest = VocabularyFixture<RegisterConditionVocabulary>;

TEST_F(ConditionVocabularyTest, EveryDescriptorMatchesItsRecord)
{
    const struct {
        const char* keyword;
        int32_t method;
        int positional;
        int slots;
        int32_t caption;
        const char* units;
    } cases[] = {
        {"sensorValue", 3101, 2, 3, 11116, ""},
        {"transVelocity", 3104, 5, 7, 10187, ";;;;[m/s];"},
        {"rotVelocity", 3105, 4, 6, 11135, ";;;[rad/s];"},
        {"wheelNoSlip", 3106, 1, 2, 11140, ""},
        {"jointFixation", 3102, 1, 3, 11133, ""},
        {"bodiesFixation", 3103, 1, 3, 11131, ""},
        {"reformBeforeConditions", 3107, 1, 2, 10197, ""},
        {"reformAfterConditions", 3108, 1, 2, 10199, ""},
    };
    std::vector<int32_t> order;
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::CONDITION) {
            order.push_back(d->Classes()[i].methodCode);
            EXPECT_TRUE(d->Classes()[i].inClassMenu);
        }
    EXPECT_EQ(order, (std::vector<int32_t>{3101, 3104, 3105, 3106, 3102, 3103, 3107, 3108}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::CONDITION), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::CONDITION, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::CONDITION, c.method), c.positional);
        EXPECT_EQ(d->GetParamCount(typecode::CONDITION, c.method), c.slots);
        EXPECT_EQ(d->GetClassTextId(typecode::CONDITION, c.method), c.caption);
        EXPECT_EQ(d->GetParamCaption(typecode::CONDITION, c.method, 0), "R" + std::to_string(c.caption + 1));
        // "work" closes every record.
        EXPECT_EQ(d->GetParamKey(typecode::CONDITION, c.method, c.slots - 1), dmsKey::keyWORK);
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::CONDITION && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].paramUnits, c.units);
            }
    }
    // Bodies are fixed as a list, a joint by reference.
    EXPECT_EQ(d->GetParamKind(typecode::CONDITION, 3103, 0), typecode::OBJ_LIST);
    EXPECT_EQ(d->GetParamKind(typecode::CONDITION, 3103, 1), typecode::BODY);
    EXPECT_EQ(d->GetParamKind(typecode::CONDITION, 3102, 0), 4);
    EXPECT_EQ(d->GetParamKind(typecode::CONDITION, 3102, 1), typecode::JOINT);
    EXPECT_EQ(d->FindParamByKey(typecode::CONDITION, 3102, dmsKey::keyCOND_TYPE), 1);
    EXPECT_FALSE(d->HasClass(typecode::CONDITION, 3109));
}

dmsPassport* MakeTestCondition() { return new dmsPassport(typecode::CONDITION, 3101); }

TEST_F(ConditionVocabularyTest, CreatorMakesOnlyTheClassesFilledIn)
{
    EXPECT_EQ(CreateConditionObject(3101), nullptr);
    EXPECT_FALSE(SetConditionConstructor(3109, &MakeTestCondition));
    ASSERT_TRUE(SetConditionConstructor(3101, &MakeTestCondition));
    std::unique_ptr<dmsPassport> condition(CreateConditionObject(3101));
    ASSERT_NE(condition, nullptr);
    EXPECT_EQ(condition->TypeCode(), typecode::CONDITION);
    EXPECT_EQ(CreateConditionObject(3109), nullptr);
    EXPECT_TRUE(SetConditionConstructor(3101, nullptr));
    EXPECT_EQ(CreateConditionObject(3101), nullptr);
}

}  // namespace
