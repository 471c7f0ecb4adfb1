// The roads example end to end: it reads with every road verified, writes, and reads back to the same
// text; a copy with a road parameter in the wrong unit is refused naming the road.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "geometry/construction/Node.h"
#include "mechanics/MechanicsFamilies.h"
#include "tests/model/writer/WriterFixture.h"
#include "tire/road/SurfaceRoad.h"
#include "tire/road/dmsRoad.h"

namespace {

class RoadsExampleTest : public InTemporaryFolder {
protected:
    static void SetUpTestSuite()
    {
        InstallMechanicsFamilies();
        RegisterRoadClassConstructors();
        RegisterOpenCrgRoad();
    }
    void SetUp() override
    {
        InTemporaryFolder::SetUp();
        // The OpenCRG file the example names lies beside it.
        std::filesystem::copy_file(ExampleFolder() / "roads.crg", "roads.crg");
    }
    static std::filesystem::path ExampleFolder()
    {
        return mekvora::test::sourceDataDir().parent_path().parent_path() / "examples";
    }
    // The example's text, read in the example's own folder (files it names lie beside it).
    static std::string ExampleText() { return mekvora::test::readFile(ExampleFolder() / "roads.mlr"); }
};

TEST_F(RoadsExampleTest, TheExampleReadsWritesAndReadsBackTheSame)
{
    const std::string text = ExampleText();
    ASSERT_FALSE(text.empty());
    ReadModel first;
    ASSERT_EQ(first.Read(text), 0);
    for (const char* name : {"flat", "wavy", "bridge", "cobbled", "track"}) {
        auto* road = dynamic_cast<dmsRoad*>(first.root->FindChild(name));
        ASSERT_NE(road, nullptr) << name;
        EXPECT_FALSE(road->bodies.empty()) << name;
    }
    EXPECT_EQ(dynamic_cast<dmsRoad*>(first.root->FindChild("track"))->simpleRoads.size(), 4u);
    bool ok = false;
    const std::string written = first.Write(&ok);
    ASSERT_TRUE(ok);
    ReadModel second;
    ASSERT_EQ(second.Read(written), 0) << written;
    EXPECT_EQ(second.Write(), written);
    EXPECT_EQ(second.Signature(), first.Signature());
}

// The surface road lies where the example says, on the third stretch from x = 30 m to 40 m: a vertical ray
// meets it there at the ground's height, and not under the flat road at the origin. The rays are cast in the
// road's frame, that of its node.
TEST_F(RoadsExampleTest, TheBridgeLiesOnTheThirdStretch)
{
    ReadModel model;
    ASSERT_EQ(model.Read(ExampleText()), 0);
    auto* bridge = dynamic_cast<dmsSurfaceRoad*>(model.root->FindChild("bridge"));
    ASSERT_NE(bridge, nullptr);
    ASSERT_NE(bridge->surfaceGeometry, nullptr);
    const CoordinateFrame frame = CoordinateFrame::Inverse(bridge->BaseNode()->m_LSK_in_SKP);
    const Vector3 down = frame.axes * Vector3(0, 0, -1);
    for (const double x : {30.5, 35.0, 39.5}) {
        double t = 0;
        ASSERT_TRUE(bridge->surfaceGeometry->IntersectRay(frame.toGlobal(Vector3(x, 1.5, 1)), down, 0, 2, t)) << x;
        EXPECT_NEAR(t, 1.0, 1e-9) << x;
    }
    for (const double x : {0.0, 25.0, 45.0}) {
        double t = 0;
        EXPECT_FALSE(bridge->surfaceGeometry->IntersectRay(frame.toGlobal(Vector3(x, 0, 1)), down, 0, 2, t)) << x;
    }
}

// A key scalar of another dimension is refused with (26,132); the length and width are checked first,
// against metres, with (5,103). Either names the road.
TEST_F(RoadsExampleTest, AParameterInTheWrongUnitIsRefusedNamingTheRoad)
{
    struct Case {
        const char* good;
        const char* bad;
        int code;
        const char* road;
    };
    for (const Case& c : {Case{"Smax = 0.1 [m]", "Smax = 0.1 [N m]", 132, "wavy"},
                          Case{"10 [m], 4 [m], mu_s", "10 [m], 4 [N m], mu_s", 103, "flat"}}) {
        std::string text = ExampleText();
        const auto at = text.find(c.good);
        ASSERT_NE(at, std::string::npos) << c.good;
        text.replace(at, std::string(c.good).size(), c.bad);
        const std::size_t mark = MessageLog::instance().entries().size();
        ReadModel model;
        EXPECT_NE(model.Read(text), 0) << c.bad;
        bool named = false;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = mark; i < entries.size(); ++i)
            if (entries[i].code == c.code && (entries[i].group == 26 || entries[i].group == 5))
                for (const std::string& argument : entries[i].args)
                    named = named || argument.find(c.road) != std::string::npos;
        EXPECT_TRUE(named) << c.bad;
    }
}

}  // namespace
