// The point classes as the dictionary knows them: keywords, methods, parameters, keys, units, captions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/construction/PointFamily.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// Compares the point classes held by the dictionary with a table of expected keywords, method
// codes, parameter counts, units and captions. Before each test the point family is registered and
// the frame hooks are set, and only then is the dictionary prepared and kept in d for the lookups.
// The hooks are static state of the dictionary class, so they are reset to default ones after each
// test.
class PointVocabularyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPointFamily();
        dmsFrameHooks frame;
        // Builds a text from the id, such as R9000 for 9000, so no real resources are needed.
        frame.loadResourceString = [](std::int32_t id) { return "R" + std::to_string(id); };
        dmsDictionary::SetFrameHooks(frame);
        d = dmsDictionary::Prepare(true);
    }
    void TearDown() override { dmsDictionary::SetFrameHooks({}); }
    // Matches type and method together, since a method code is looked up within its type. The
    // result points into the dictionary's own class array, or is null.
    const dmsClassInfo* Find(int32_t method) const
    {
        for (int i = 0; i < d->ClassCount(); ++i)
            if (d->Classes()[i].typeCode == typecode::BASE_POINT && d->Classes()[i].methodCode == method)
                return &d->Classes()[i];
        return nullptr;
    }
    dmsDictionary* d = nullptr;
};

TEST_F(PointVocabularyTest, EveryDescriptorMatchesItsRecord)
{
    // One row per point class. declared counts the positional parameters, extraKeys the keyed ones
    // between them and the three common keys. units has one slot per positional parameter, each
    // closed by a semicolon: empty for a reference, [] for a plain number. The whole text is empty
    // when no parameter has a unit.
    const struct {
        const char* keyword;
        int32_t method;
        int declared;
        int extraKeys;
        int32_t caption;
        const char* units;
    } cases[] = {
        {"point", 5, 3, 0, 9000, "[m];[m];[m];"},
        {"move", 501, 3, 0, 9017, ";;[m];"},
        {"pointCyl", 503, 3, 0, 9026, "[rad];[m];[m];"},
        {"pointSph", 504, 3, 0, 9031, "[rad];[rad];[m];"},
        {"mirror", 502, 2, 0, 9022, ""},
        {"pointN", 505, 4, 0, 9036, ";[m];[m];[m];"},
        {"pointNCyl", 506, 4, 0, 9042, ";[rad];[m];[m];"},
        {"pointNSph", 507, 4, 0, 9048, ";[rad];[rad];[m];"},
        {"pointToPlane", 510, 2, 1, 9223, ""},
        {"massCenter", 516, 1, 0, 9186, ""},
        {"pointOnRay", 511, 3, 0, 9663, ";;[];"},
        {"intersectionCC", 512, 5, 0, 10570, ";[m];;[m];;"},
        {"tangentC", 513, 4, 0, 10576, ";[m];;;"},
        {"tangentCC", 514, 5, 1, 10581, ";[m];;[m];;"},
        {"copy", 8, 1, 0, 11800, ""},
        {"intersect", 518, 4, 0, 10656, ""},
        {"pointFromPlanes", 519, 3, 0, 11959, ""},
        {"pointFromLines", 520, 2, 1, 11980, ""},
        {"rotate", 110, 3, 0, 11986, ";;[rad];"},
    };
    // Collected in dictionary order and compared as a whole, so a missing, additional, repeated or
    // moved class fails. A new point class needs its row at the matching place in the table.
    std::vector<int32_t> order;
    for (int i = 0; i < d->ClassCount(); ++i)
        if (d->Classes()[i].typeCode == typecode::BASE_POINT)
            order.push_back(d->Classes()[i].methodCode);
    std::vector<int32_t> expected;
    for (const auto& c : cases)
        expected.push_back(c.method);
    EXPECT_EQ(order, expected);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        const int32_t t = typecode::BASE_POINT;
        EXPECT_EQ(d->FindClassMethod(c.keyword, t), c.method);
        EXPECT_EQ(d->GetClassKeyword(t, c.method), c.keyword);
        EXPECT_EQ(d->GetDeclaredParamCount(t, c.method), c.declared);
        // The 3 stands for style, colour and visibility: point has 3 + 0 + 3 = 6 parameters,
        // tangentCC 5 + 1 + 3 = 9.
        EXPECT_EQ(d->GetParamCount(t, c.method), c.declared + c.extraKeys + 3);
        EXPECT_EQ(d->GetClassTextId(t, c.method), c.caption);
        // Indices start at 0, so this sum is the index of the first common key: 3 for
        // pointToPlane, whose own extra key sits at 2.
        const int style = c.declared + c.extraKeys;
        EXPECT_EQ(d->GetParamKey(t, c.method, style), dmsKey::keyPNTSTYLE);
        EXPECT_EQ(d->GetParamKey(t, c.method, style + 1), dmsKey::keyCOLOR);
        EXPECT_EQ(d->GetParamKey(t, c.method, style + 2), dmsKey::keyVISIBLE);
        const dmsClassInfo* info = Find(c.method);
        // Stops before the null pointer would be read.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->paramUnits, c.units);
        EXPECT_TRUE(info->inClassMenu);
        EXPECT_TRUE(info->reservedFlag);
    }
    // the extra keys sit right after the defining parameters
    EXPECT_EQ(d->GetParamKey(typecode::BASE_POINT, 510, 2), dmsKey::keyPROJECTDIRECT);
    EXPECT_EQ(d->GetParamKey(typecode::BASE_POINT, 514, 5), dmsKey::keyTangentSide);
    EXPECT_EQ(d->GetParamKey(typecode::BASE_POINT, 520, 2), dmsKey::keyIntersectAppr);
    // The reverse lookup, from key to index: the three coordinates of point take 0 to 2, so the
    // style is at 3.
    EXPECT_EQ(d->FindParamByKey(typecode::BASE_POINT, 5, dmsKey::keyPNTSTYLE), 3);
    // what the positional parameters refer to
    EXPECT_EQ(d->GetParamKind(typecode::BASE_POINT, 505, 0), typecode::BASE_NODE);
    EXPECT_EQ(d->GetParamKind(typecode::BASE_POINT, 505, 1), typecode::SENSOR);
    EXPECT_EQ(d->GetParamKind(typecode::BASE_POINT, 502, 1), typecode::BASE_PLANE);
    EXPECT_EQ(d->GetParamKind(typecode::BASE_POINT, 520, 1), typecode::BASE_LINE);
    EXPECT_EQ(d->GetParamKind(typecode::BASE_POINT, 516, 0), typecode::OBJ_LIST);
    // For a list parameter the kind says only that it is a list; the reference type says what the
    // list holds.
    EXPECT_EQ(d->GetParamRefType(typecode::BASE_POINT, 516, 0), typecode::BODY);
    // A single slot of the unit text, without its closing semicolon.
    EXPECT_EQ(d->GetParamUnitText(typecode::BASE_POINT, 503, 0), "[rad]");
}

}  // namespace
