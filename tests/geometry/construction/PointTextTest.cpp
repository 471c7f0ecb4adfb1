// Points read from model text, checked, written back and read again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>

#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/construction/Point.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Reads points from model text, compares their computed positions, and writes models back to check
// the text and its units. The construction families are installed once, before any test reads a
// model. Each test owns its models, but the message log is shared, so the test that searches it
// empties it first.
class PointText : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallConstructionFamilies(); }

    // Gives null both for a missing name and for an object that is not a point. Unnamed objects
    // are passed over before their name is asked for.
    static BasePoint* Find(ReadModel& model, const std::string& name)
    {
        for (dmsPassport* o : model.store->objectList.Objects())
            if (!o->IsUnnamed() && o->GetName() == name)
                return dynamic_cast<BasePoint*>(o);
        return nullptr;
    }
    static void ExpectAt(BasePoint* p, const Vector3& expected)
    {
        // Ends only this helper on a missing point; the calling test goes on to the next one.
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->position.x, expected.x, 1e-9);
        EXPECT_NEAR(p->position.y, expected.y, 1e-9);
        EXPECT_NEAR(p->position.z, expected.z, 1e-9);
    }
};

TEST_F(PointText, FixtureReadsComputesAndWritesBackUnchanged)
{
    const auto file = mekvora::test::dataDir() / "writer" / "points.mlr";
    ReadModel first;
    ASSERT_EQ(first.Read(mekvora::test::readFile(file)), 0);
    const double s = std::sin(0.25), c = std::cos(0.25);
    ExpectAt(Find(first, "P0"), {1, 2, 3});
    ExpectAt(Find(first, "P1"), {0, 2, 1});
    // Radius 2, 0.25 from the z axis and 0.5 about it.
    ExpectAt(Find(first, "P2"), {2 * s * std::cos(0.5), 2 * s * std::sin(0.5), 2 * c});
    ExpectAt(Find(first, "P3"), {3, 3, 3});
    ExpectAt(Find(first, "P4"), {0.5, 2, 2});
    ExpectAt(Find(first, "P5"), {0.5, 2, 2});
    ExpectAt(Find(first, "P6"), {0.5, 2, 2});
    // in the node N0 at P0 turned by pi/2 about z
    ExpectAt(Find(first, "PN"), {1, 3, 3});
    ExpectAt(Find(first, "PC"), {1, 0, 4});
    ExpectAt(Find(first, "PS"), {1, 3, 3});
    ExpectAt(Find(first, "NP"), {0.75, 2, 2.5});
    // from vectors and planes
    ExpectAt(Find(first, "M"), {1, 2, 5});
    ExpectAt(Find(first, "R"), {-2, 1, 3});
    // P0 is at z = 3, which is 2.5 above z = 0.5: mirroring there gives -2, the height of MI, and
    // projecting gives 0.5, that of PR.
    ExpectAt(Find(first, "MI"), {1, 2, -2});
    ExpectAt(Find(first, "PR"), {1, 2, 0.5});
    ExpectAt(Find(first, "PD"), {-0.25, 2, 0.5});
    ExpectAt(Find(first, "X"), {4, 2, 3});
    ExpectAt(Find(first, "T"), {2, -1, 0.5});
    // on circles in the plane z = 0, the side of ez x (towards the second point)
    const double s3 = std::sqrt(3.0) / 2.0;
    ExpectAt(Find(first, "IC"), {0.5, s3, 0});
    ExpectAt(Find(first, "TC"), {0.5, s3, 0});
    ExpectAt(Find(first, "TE"), {0, 1, 0});
    ExpectAt(Find(first, "TI"), {0.5, s3, 0});
    auto* p1 = dynamic_cast<BaseFixablePoint*>(Find(first, "P1"));
    auto* p2 = dynamic_cast<BaseFixablePoint*>(Find(first, "P2"));
    auto* p3 = dynamic_cast<BaseFixablePoint*>(Find(first, "P3"));
    // Find may give null and the cast may fail, so all three are checked before their members are
    // read.
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_EQ(p1->markerStyle, 1);
    EXPECT_EQ(p2->markerStyle, 2);
    EXPECT_FALSE(p3->cachedVisible);

    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok);
    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    // Compares two written texts, so the layout of the fixture file itself plays no part.
    EXPECT_EQ(second.Write(&ok), text1);
    EXPECT_EQ(second.Signature(), first.Signature());
}

TEST_F(PointText, PlainNumbersTakeTheUnitsOfTheirPlaces)
{
    ReadModel model;
    // The same number 0.5 stands once for a height and once for a fraction, so its place alone
    // decides the unit.
    ASSERT_EQ(model.Read("point P = pointCyl(1.5, 2, 0.5);\npoint Q = pointOnRay(P, P, 0.5);\n"), 0);
    ExpectAt(Find(model, "P"), {2 * std::cos(1.5), 2 * std::sin(1.5), 0.5});
    bool ok = false;
    const std::string text = model.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(text.find("pointCyl(1.5 [rad], 2 [m], 0.5 [m])"), std::string::npos) << text;
    // The fraction has no unit, and none may be added when it is written.
    EXPECT_NE(text.find("pointOnRay(P, P, 0.5)"), std::string::npos) << text;
}

TEST_F(PointText, CoordinateInRadiansStopsTheReadingNamingIt)
{
    ReadModel model;
    // Entries left by earlier tests could otherwise satisfy the search below.
    MessageLog::instance().truncateMessages(0);
    EXPECT_NE(model.Read("scalar a = 1 [rad];\npoint P = point(a, 0 [m], 0 [m]);\n"), 0);
    bool found = false;
    for (const auto& m : MessageLog::instance().entries())
        if (m.group == 5 && m.code == 103) {
            found = true;
            // Guards the two accesses that follow: the first argument names the offending value,
            // the second the point that uses it.
            ASSERT_EQ(m.args.size(), 4u);
            EXPECT_EQ(m.args[0], "a");
            EXPECT_EQ(m.args[1], "P");
        }
    EXPECT_TRUE(found);
}

}  // namespace
