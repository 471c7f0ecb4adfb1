// The reform and event families as the dictionary knows them, and their creators.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mechanics/events/EventKinds.h"
#include "mechanics/reforms/ReformClasses.h"
#include "mechanics/reforms/ReformVocabulary.h"
#include "mechanics/reforms/dmsReformRef.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/mechanics/VocabularyFixture.h"

namespace {

// Registers both families because the tests below query events and reforms in one dictionary:
// event 5003, for one, must report REFORM as the element type of its list. It takes no arguments
// because it is handed to the fixture as a template argument.
void RegisterFamilies()
{
    RegisterReformVocabulary();
    InstallEventClasses();
    InstallReformClasses();
}

using ReformVocabularyTest = VocabularyFixture<RegisterFamilies>;

// Walks the class table by index and keeps its order and any duplicates, so comparing the result
// with a literal list checks membership, order and count at once.
std::vector<int32_t> MethodsOf(const dmsDictionary& d, int32_t type)
{
    std::vector<int32_t> out;
    for (int i = 0; i < d.ClassCount(); ++i)
        if (d.Classes()[i].typeCode == type) {
            out.push_back(d.Classes()[i].methodCode);
            // EXPECT rather than ASSERT: a fatal assertion cannot be used in a function that
            // returns a value, and this way the list is still collected in full after a failure.
            EXPECT_TRUE(d.Classes()[i].inClassMenu) << d.Classes()[i].methodCode;
        }
    return out;
}

TEST_F(ReformVocabularyTest, ReformsAreListedInTheirOrder)
{
    // The order is not numeric (3838 stands between 5170 and 5162), so a new reform has to be
    // added here at its position in the table.
    EXPECT_EQ(MethodsOf(*d, typecode::REFORM),
              (std::vector<int32_t>{5158, 5159, 5156, 5157, 5153, 5152, 5184, 5185, 5154, 5155, 5163, 5164,
                                    5165, 5166, 5172, 5173, 5161, 5160, 5167, 5168, 5169, 5170, 3838, 5162,
                                    5171, 5175, 5174, 5176, 5177, 5178, 5179, 5180, 5181, 5182, 5183}));
    const struct {
        const char* keyword;
        int32_t method;
        int declared;
        int32_t caption;
    } cases[] = {
        {"jointsDelete", 5155, 1, 10185},   {"stop", 5162, 0, 9190},
        {"changeTime", 5171, 1, 9846},      {"updateSensor", 5170, 2, 9672},
        {"updateSensorDLL", 3838, 4, 9667}, {"changeColor", 5176, 2, 11833},
        {"unFixingBodies", 5183, 1, 12087},
    };
    // Each row is looked up both ways, keyword to code and code to keyword, so a keyword shared by
    // two codes or a swapped pair shows up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::REFORM), c.method);
        EXPECT_EQ(d->GetClassKeyword(typecode::REFORM, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::REFORM, c.method), c.declared);
        EXPECT_EQ(d->GetClassTextId(typecode::REFORM, c.method), c.caption);
    }
    // The check inside runs only if an entry with code 5171 exists; the ordered list above is what
    // requires that entry.
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::REFORM && d->Classes()[i].methodCode == 5171) {
            EXPECT_EQ(d->Classes()[i].paramUnits, "[s];");
        }
    // A list parameter keeps its element type after the declared parameters.
    EXPECT_EQ(d->GetParamKind(typecode::REFORM, 5161, 0), typecode::OBJ_LIST);
    EXPECT_EQ(d->GetParamKind(typecode::REFORM, 5161, 1), typecode::REFORM);
    // Here index 0 is already REFORM, unlike 5161, where index 0 is the list and its element type
    // follows at 1.
    EXPECT_EQ(d->GetParamKind(typecode::REFORM, 5183, 0), typecode::REFORM);
}

TEST_F(ReformVocabularyTest, EventsAreListedWithTheirKeys)
{
    EXPECT_EQ(MethodsOf(*d, typecode::EVENT), (std::vector<int32_t>{5151, 5001, 5002, 5003, 5004}));
    const struct {
        const char* keyword;
        int32_t method;
        int declared;
        // Counts the declared parameters plus the keyed ones after them, so it is never below
        // `declared`.
        int slots;
        int32_t caption;
        int32_t lastKey;
    } cases[] = {
        {"reformsBySensor", 5151, 3, 8, 11092, dmsKey::keyWORK}, {"pointSwitchM", 5001, 4, 7, 9327, dmsKey::keyWORK},
        {"intervalSwitchM", 5002, 5, 8, 9333, dmsKey::keyWORK},  {"extremum", 5003, 3, 8, 11145, dmsKey::keyWORK},
        {"regularEvent", 5004, 4, 6, 11815, dmsKey::keyWORK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        EXPECT_EQ(d->FindClassMethod(c.keyword, typecode::EVENT), c.method);
        EXPECT_EQ(d->GetDeclaredParamCount(typecode::EVENT, c.method), c.declared);
        EXPECT_EQ(d->GetParamCount(typecode::EVENT, c.method), c.slots);
        EXPECT_EQ(d->GetClassTextId(typecode::EVENT, c.method), c.caption);
        // The last index is slots - 1: "regularEvent" has 4 declared of 6 slots, so index 5 must
        // carry keyWORK while index 4 holds another key, checked below.
        EXPECT_EQ(d->GetParamKey(typecode::EVENT, c.method, c.slots - 1), c.lastKey);
    }
    // "extremum": the reform list's element type at the declared count, the keys after it.
    EXPECT_EQ(d->GetParamKind(typecode::EVENT, 5003, 3), typecode::REFORM);
    EXPECT_EQ(d->GetParamKey(typecode::EVENT, 5003, 3), dmsKey::keyRESTRICTION_INEQUALITY);
    // The reverse lookup returns an index; 4 equals the declared count of both 5004 and 5001, so
    // these keys come right after the declared parameters.
    EXPECT_EQ(d->FindParamByKey(typecode::EVENT, 5004, dmsKey::keyRESTRICTION_INEQUALITY), 4);
    EXPECT_EQ(d->FindParamByKey(typecode::EVENT, 5001, dmsKey::keyGAUGE), 4);
}

TEST_F(ReformVocabularyTest, CreatorsMakeTheClassesOfTheirCodesOnly)
{
    std::unique_ptr<dmsPassport> off(CreateReformObject(5155));
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->TypeCode(), typecode::REFORM);
    EXPECT_EQ(off->MethodCode(), 5155);
    // Code 7 is not in the reform list, yet it yields a reference object, whereas 5150 below
    // yields null.
    std::unique_ptr<dmsPassport> reference(CreateReformObject(7));
    EXPECT_NE(dynamic_cast<dmsReformRef*>(reference.get()), nullptr);
    EXPECT_EQ(CreateReformObject(5150), nullptr);
    const struct {
        int32_t method;
        bool made;
    } events[] = {{5001, true}, {5002, true}, {5003, true}, {5004, true}, {5151, true}, {5000, false}};
    for (const auto& e : events) {
        // The creator returns a raw pointer, which the test owns and frees here.
        std::unique_ptr<dmsPassport> event(CreateEventObject(e.method));
        EXPECT_EQ(event != nullptr, e.made) << e.method;
        // Guards the dereference for 5000, where null is the expected result.
        if (event) {
            EXPECT_EQ(event->TypeCode(), typecode::EVENT);
        }
    }
    std::unique_ptr<dmsPassport> extremum(CreateEventObject(5003));
    EXPECT_NE(dynamic_cast<dmsEventLocalExtremum*>(extremum.get()), nullptr);
}

}  // namespace
