// The joint family as the dictionary knows it, and its creator.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/joints/JointVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

using JointVocabularyTest = VocabularyFixture<RegisterJointVocabulary>;

// Compares a table of joint descriptors with what the dictionary returns, then exercises the
// constructors behind CreateJointObject. The first test collects the joint method codes in
// dictionary order, looks up each table row by keyword and by code, and ends with single parameter
// kinds and codes that must be absent. The second installs, uses and clears one constructor; what
// SetJointConstructor stores persists between calls, so the order of its steps matters.
TEST_F(JointVocabularyTest, DescriptorsInMenuOrderWithTheirCounts)
{
    // Rows stand in the expected menu order, not in code order: 2405 comes before 2404. The slots
    // are the positional parameters plus the keys, so "rotational" has 4 + 4 = 8 and "rigid" 1 + 1
    // = 2. Non-empty units hold one entry per positional parameter, each closed by a semicolon: in
    // "screw" four empty entries put [m] at index 4, the last of its 5.
    const struct {
        const char* keyword;
        int32_t method;
        int positional;
        int slots;
        int32_t caption;
        const char* units;
    } cases[] = {
        {"translational", 2405, 4, 8, 10000, ""},
        {"rotational", 2404, 4, 8, 10007, ""},
        {"spherical", 2408, 3, 7, 10029, ""},
        {"cylindrical", 2406, 4, 8, 10014, ""},
        {"ideal", 2411, 5, 9, 10053, ""},
        {"transIdeal", 2412, 5, 9, 10061, ""},
        {"cardan", 2409, 6, 10, 10035, ""},
        {"transCardan", 2410, 6, 10, 10044, ""},
        {"wheelGear", 2420, 7, 11, 10419, ""},
        {"screw", 2407, 5, 9, 10021, ";;;;[m];"},
        {"rotTransfer", 2413, 6, 10, 10069, ""},
        {"differential", 2416, 9, 13, 10106, ""},
        {"rack", 2417, 8, 12, 10095, ";;;;;;;[m];"},
        {"reduction", 2415, 8, 12, 10084, ""},
        {"user", 2418, 9, 13, 10404, ""},
        {"user2", 2419, 10, 14, 12095, ""},
        {"sphericalSpherical", 2421, 4, 8, 10414, ""},
        {"rigid", 2401, 1, 2, 10568, ""},
        {"rigid2", 2402, 2, 3, 10587, ""},
    };
    std::vector<int32_t> order, expected;
    for (const auto& c : cases)
        expected.push_back(c.method);
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::JOINT) {
            // Codes are kept as found, without sorting, so a joint class that is misplaced,
            // repeated or absent fails the comparison with the table.
            order.push_back(d->Classes()[i].methodCode);
            EXPECT_TRUE(d->Classes()[i].inClassMenu);
        }
    EXPECT_EQ(order, expected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::JOINT), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::JOINT, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::JOINT, c.method), c.positional);
        EXPECT_EQ(d->GetParamCount(typecode::JOINT, c.method), c.slots);
        EXPECT_EQ(d->GetClassTextId(typecode::JOINT, c.method), c.caption);
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::JOINT && d->Classes()[i].methodCode == c.method) {
                EXPECT_EQ(d->Classes()[i].paramUnits, c.units);
            }
        const bool rigid = c.method == 2401 || c.method == 2402;
        // The key block: "freeze", "work", "color", "visible"; the rigid lists have "work" alone.
        const std::vector<int32_t> keys = rigid ? std::vector<int32_t>{dmsKey::keyWORK}
                                                : std::vector<int32_t>{dmsKey::keyJOINT_FREEZE, dmsKey::keyWORK,
                                                                       dmsKey::keyCOLOR, dmsKey::keyVISIBLE};
        for (std::size_t k = 0; k < keys.size(); ++k)
            EXPECT_EQ(d->GetParamKey(typecode::JOINT, c.method, c.positional + static_cast<int>(k)), keys[k]);
        // Keys start right after the positional parameters, so "work", second in the full block,
        // is at 4 + 1 = 5 for "rotational", but at 1 for "rigid", where it stands alone.
        EXPECT_EQ(d->FindParamByKey(typecode::JOINT, c.method, dmsKey::keyWORK), c.positional + (rigid ? 0 : 1));
    }
    // Bodies are references, except the first body of "rigid2", which is a body itself.
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2404, 0), dmsType::REFtoOBJECT);
    EXPECT_EQ(d->GetParamRefType(typecode::JOINT, 2404, 0), dmsType::BODY);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2404, 2), dmsType::BASE_POINT);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2404, 3), dmsType::BASE_VECTOR);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2402, 0), dmsType::BODY);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2402, 1), dmsType::OBJ_LIST);
    EXPECT_EQ(d->GetParamRefType(typecode::JOINT, 2402, 1), dmsType::BODY);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2419, 3), dmsType::BASE_NODE);
    EXPECT_EQ(d->GetParamKind(typecode::JOINT, 2419, 9), dmsType::FLAG);
    // 2403 and 2414 are gaps within 2401 to 2421; the other codes lie just outside that range.
    for (int32_t absent : {2400, 2403, 2414, 2422, 2423, 2424})
        EXPECT_FALSE(d->HasClass(typecode::JOINT, absent)) << absent;
}

dmsPassport* MakeTestJoint() { return new dmsPassport(typecode::JOINT, 2408); }

TEST_F(JointVocabularyTest, CreatorMakesOnlyTheClassesFilledIn)
{
    EXPECT_EQ(CreateJointObject(2408), nullptr);
    // The function passed here is the one accepted for 2408 below, so the refusal depends on the
    // code alone, and a refused call must leave nothing to create from.
    for (int32_t none : {2403, 2414, 2422, 2423, 6}) {
        EXPECT_FALSE(SetJointConstructor(none, &MakeTestJoint)) << none;
        EXPECT_EQ(CreateJointObject(none), nullptr) << none;
    }
    ASSERT_TRUE(SetJointConstructor(2408, &MakeTestJoint));
    std::unique_ptr<dmsPassport> joint(CreateJointObject(2408));
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->TypeCode(), typecode::JOINT);
    // Passing null is accepted and empties the entry, which returns 2408 to the state the first
    // check of this test relies on.
    EXPECT_TRUE(SetJointConstructor(2408, nullptr));
    EXPECT_EQ(CreateJointObject(2408), nullptr);
}

}  // namespace
