// Every vector and plane keyword that needs no point or node reads, writes and reads back the same.
#include <gtest/gtest.h>

#include <cmath>

#include "model/writer/ModelTextWriter.h"
#include "tests/support/TempDir.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

std::string ReadFixture()
{
    return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "vectors_planes.mlr");
}

// A failed write is recorded with EXPECT_TRUE and whatever text there is still goes back, because
// gtest's ASSERT macros can't be used in a function that returns a value.
std::string Write(VectorPlaneModel& model)
{
    std::string text;
    EXPECT_TRUE(modeltext::WriteModelText(text, *model.root, false));
    return text;
}

TEST(VectorPlaneText, FixtureReadsWritesAndReadsBackTheSame)
{
    const std::string original = ReadFixture();
    ASSERT_FALSE(original.empty());
    std::string first;
    {
        // The inner block ends the first model before the second is built. Two must not overlap:
        // the constructor takes over the process-wide node services and the message observer, and
        // the destructor puts them back.
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(original), 0) << model.Messages();
        EXPECT_TRUE(model.Codes().empty()) << model.Messages();
        first = Write(model);
    }
    VectorPlaneModel again;
    ASSERT_EQ(again.Read(first), 0) << first << again.Messages();
    // The second writing is held against the first, not against the fixture, so the writer may lay
    // the text out differently from the fixture as long as its own output is stable.
    EXPECT_EQ(Write(again), first);
    // The written text keeps the keys and units it was given.
    for (const char* piece : {"axisX = ey", "l2 = 500 [mm]", "surfaceStyle = tileStyle:", "lineStyle = dash:",
                              "rotate(side, ey, 45 [deg]", "vectorFromPlanes(base, side)"})
        EXPECT_NE(first.find(piece), std::string::npos) << piece << "\n" << first;
}

TEST(VectorPlaneText, RealPointsAndNodesOfTheFixture)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    // The component of a unit vector halfway between two axes: (-1, 1, 0) has length √2, so its
    // direction is (-r, r, 0).
    const double r = 1.0 / std::sqrt(2.0);
    // N sits at A = (1,0,0), turned a quarter about z.
    dmsVector* nx = model.VectorNamed("nx");
    ASSERT_TRUE(nx->BringUpToDate());
    ExpectNear(nx->direction, {0, 1, 0});
    ExpectNear(nx->startPoint, {1, 0, 0});
    dmsVector* ny = model.VectorNamed("ny");
    ASSERT_TRUE(ny->BringUpToDate());
    ExpectNear(ny->direction, {-1, 0, 0});
    ExpectNear(ny->startPoint, {0, 0, 2});
    dmsVector* nv = model.VectorNamed("nv");
    ASSERT_TRUE(nv->BringUpToDate());
    ExpectNear(nv->direction, {-r, r, 0});
    dmsVector* ab = model.VectorNamed("ab");
    ASSERT_TRUE(ab->BringUpToDate());
    ExpectNear(ab->direction, {-r, r, 0});
    ExpectNear(ab->startPoint, {0, 0, 2});
    dmsPlane* abo = model.PlaneNamed("abo");
    ASSERT_TRUE(abo->BringUpToDate());
    // The columns of the axes matrix are the frame's own axes in global coordinates: column 2 is
    // the plane's Z axis, column 0 its X axis, which here has the same direction as the vector ab.
    ExpectNear(abo->frame.axes.column(2), {0, 0, 1});
    ExpectNear(abo->frame.axes.column(0), {-r, r, 0});
    EXPECT_EQ(abo->gridCountX, 3);
    dmsPlane* pn = model.PlaneNamed("pn");
    ASSERT_TRUE(pn->BringUpToDate());
    ExpectNear(pn->frame.origin, {1, 0, 0});
}

}  // namespace
