// Every vector and plane keyword that needs no point or node reads, writes and reads back the same.
#include <gtest/gtest.h>

#include "model/writer/ModelTextWriter.h"
#include "tests/support/TempDir.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

std::string ReadFixture()
{
    return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "vectors_planes.mlr");
}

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
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(original), 0) << model.Messages();
        EXPECT_TRUE(model.Codes().empty()) << model.Messages();
        first = Write(model);
    }
    VectorPlaneModel again;
    ASSERT_EQ(again.Read(first), 0) << first << again.Messages();
    EXPECT_EQ(Write(again), first);
    // The written text keeps the keys and units it was given.
    for (const char* piece : {"axisX = ey", "l2 = 500 [mm]", "surfaceStyle = tileStyle:", "lineStyle = dash:",
                              "rotate(side, ey, 45 [deg]", "vectorFromPlanes(base, side)"})
        EXPECT_NE(first.find(piece), std::string::npos) << piece << "\n" << first;
}

}  // namespace
