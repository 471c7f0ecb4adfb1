// OpenCRG files written by hand in the shapes road data comes in: comment records of 80 and more characters,
// comments after "!" on definition lines, virtual channels, numbers that fill their fixed-width fields,
// "*missing*" placeholders, long sections at unequal v, a file that takes its data from another and a binary
// payload. Heights are checked against values worked out by hand from the written numbers, both from the data
// set and from the road geometry sampled over it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/opencrg/OpenCrg.h"
#include "tests/platform/opencrg/ChordArc.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/platform/opencrg/LoadedRoad.h"
#include "tests/support/TempDir.h"
#include "tire/road/OpenCRG.h"

namespace {

namespace rg = Mekvora::Road::Geometry;

const std::string kStars(80, '*');

// A read data set with a contact point and the road geometry sampled over it, as a fixed road holds them.
struct ReadRoad : mekvora::test::LoadedRoad {
    explicit ReadRoad(const std::filesystem::path& path) : LoadedRoad(path), road(&frame, 0, nullptr, 1.0)
    {
        if (id <= 0)
            return;
        road.dataSetId = id;
        built = road.Build();
        road.Attach(id, crgContactPointCreate(id));
    }

    // The height where a vertical ray through (x, y) meets the sampled road.
    double hit(double x, double y) const
    {
        double t = NAN;
        EXPECT_TRUE(road.IntersectRay({x, y, 10.0}, {0, 0, -1}, 0.0, 20.0, t)) << x << ", " << y;
        return 10.0 - t;
    }

    CoordinateFrame frame;
    rg::OpenCRG road;
    bool built = false;
};

// value in a field of the given width and decimals, right-aligned, with no blank when it fills the field.
std::string field(double value, int width, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
    return text;
}

// Heights of the straight road in 128ths of a metre (exact in floats): five records of four long sections.
constexpr int kStraight[5][4] = {{1, 2, -3, 4}, {5, -6, -7, 8}, {10, 12, -14, 16}, {-20, -18, -16, -14}, {0, 1, 2, 3}};

std::string straightHeader(const std::string& kind)
{
    return "* a straight road 4 m long and 3 m wide, written by hand for the reader's tests: " + kStars + "\n" +
           "$CT                                                ! comment text block\n"
           "straight reference line along x, grid of 1 m by 1 m\n"
           "% comment records may be long too: " +
           kStars + "\n$!" + kStars +
           "\n"
           "$ROAD_CRG                                          ! crg road parameters\n"
           "REFERENCE_LINE_END_U     = 4.0\n"
           "REFERENCE_LINE_INCREMENT = 1.0\n"
           "LONG_SECTION_V_RIGHT     = -1.50                   ! no explicit definition below\n"
           "LONG_SECTION_V_LEFT      =  1.50\n"
           "LONG_SECTION_V_INCREMENT =  1.00\n"
           "$!" +
           kStars +
           "\n"
           "$KD_Definition                                     ! sequential data definition block\n"
           "#:" +
           kind +
           "                                             ! the payload's kind\n"
           "U:reference line u,m,0,1.0                         ! virtual channel, for viewing only\n"
           "D:long section 1,m                                 ! 1.5 m right of the reference line\n"
           "D:long section 2,m                                 ! 0.5 m right\n"
           "D:long section 3,m                                 ! 0.5 m left\n"
           "D:long section 4,m                                 ! 1.5 m left\n"
           "$!" +
           kStars + "\n" + std::string(80, '$') + "\n";
}

// The straight road as single-precision text: eight fields of ten characters a line, records running on from
// line to line, negative numbers filling their field.
std::string straightText()
{
    std::string out = straightHeader("LRFI");
    int written = 0;
    for (const auto& record : kStraight)
        for (const int h : record) {
            out += field(h / 128.0, 10, 7);
            if (++written % 8 == 0)
                out += "\n";
        }
    return out + "\n";
}

void appendFloat(std::string& out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    for (int b = 0; b < 4; ++b)
        out += static_cast<char>(bits >> (24 - 8 * b));
}

std::string straightBinary()
{
    std::string out = straightHeader("KRBI");
    for (const auto& record : kStraight)
        for (const int h : record)
            appendFloat(out, static_cast<float>(h / 128.0));
    return out;
}

// Hand values of the straight road (x = u, y = v): nodes, bilinear points of the data set, and the sampled
// cell's triangles (a b c) and (a c d), which meet on the diagonal from a (i, j) to c (i + 1, j + 1).
void expectStraight(const ReadRoad& road)
{
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    double a = 0, b = 0;
    ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
    EXPECT_EQ(a, 0.0);  // REFERENCE_LINE_START_U defaults to 0
    EXPECT_NEAR(b, 4.0, 1e-12);
    EXPECT_NEAR(road.z(2, -0.5), 12 / 128.0, 1e-9);
    EXPECT_NEAR(road.z(4, 1.5), 3 / 128.0, 1e-9);
    EXPECT_NEAR(road.z(1, 0.5), -7 / 128.0, 1e-9);
    // Cell (2, 1) at its middle: (12 - 14 - 18 - 16) / 4.
    EXPECT_NEAR(road.z(2.5, 0.0), -9 / 128.0, 1e-9);
    // Cell (0, 0) at a quarter of both sides: 0.5625 * 1 + 0.1875 * 5 + 0.0625 * -6 + 0.1875 * 2 = 1.5.
    EXPECT_NEAR(road.z(0.25, -1.25), 1.5 / 128.0, 1e-9);
    EXPECT_NEAR(road.hit(2, -0.5), 12 / 128.0, 1e-9);
    EXPECT_NEAR(road.hit(3, 1.5), -14 / 128.0, 1e-9);
    // On the diagonal of cell (2, 1): the mean of a = 12 and c = -16.
    EXPECT_NEAR(road.hit(2.5, 0.0), -2 / 128.0, 1e-9);
    // Inside triangle (a b c) of cell (1, 2) at a + 0.75 (b - a) + 0.25 (c - b): a = -7, b = -14, c = 16.
    EXPECT_NEAR(road.hit(1.75, 0.75), (-7 + 0.75 * (-14 + 7) + 0.25 * (16 + 14)) / 128.0, 1e-9);
}

TEST(OpenCrgFileShapesTest, AStraightTextRoadWithLongCommentsVirtualUAndFullFields)
{
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "straight.crg", straightText());
    const ReadRoad road(dir / "straight.crg");
    expectStraight(road);
}

TEST(OpenCrgFileShapesTest, TheSameRoadInBinaryFloats)
{
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "straight_binary.crg", straightBinary());
    const ReadRoad road(dir / "straight_binary.crg");
    expectStraight(road);
}

// An editor that saves as UTF-8 may put the byte order mark before the first comment: the file reads the same,
// text and binary payload alike.
TEST(OpenCrgFileShapesTest, AByteOrderMarkBeforeTheHeaderIsSkipped)
{
    mekvora::test::TempDir dir;
    const std::string mark = "\xEF\xBB\xBF";
    mekvora::test::writeFile(dir / "marked.crg", mark + straightText());
    mekvora::test::writeFile(dir / "marked_binary.crg", mark + straightBinary());
    expectStraight(ReadRoad(dir / "marked.crg"));
    expectStraight(ReadRoad(dir / "marked_binary.crg"));
}

TEST(OpenCrgFileShapesTest, AFileThatTakesItsDataFromAnotherBesideIt)
{
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "data" / "straight.crg", straightText());
    const std::string wrapper = "$CT\nthe straight road raised by half a metre, its data from another file\n$\n"
                                "$ROAD_CRG_MODS\nREFLINE_OFFSET_Z = 0.5                ! raised\n$\n"
                                "$ROAD_CRG_FILE\nFILE = \"data/straight.crg\"           ! beside this file\n$\n";
    mekvora::test::writeFile(dir / "raised.crg", wrapper);
    const ReadRoad road(dir / "raised.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    EXPECT_NEAR(road.z(2, -0.5), 0.5 + 12 / 128.0, 1e-9);
    EXPECT_NEAR(road.z(2.5, 0.0), 0.5 - 9 / 128.0, 1e-9);
    EXPECT_NEAR(road.hit(2.5, 0.0), 0.5 - 2 / 128.0, 1e-9);
}

TEST(OpenCrgFileShapesTest, ABankedAndSlopedRoad)
{
    // Slopes 0.02 + 0.004 i in record i, each that of the segment of 2.5 m ending at node i (the first has no
    // segment), banking 0.05, heights of the grid zero, start 1 m high: the line is 1 + 0.05 k + 0.005 k (k + 1)
    // high at node k and linear in between; z = that + 0.05 v.
    std::string file = "$ROAD_CRG\nREFERENCE_LINE_START_U = 0.0\nREFERENCE_LINE_END_U = 10.0\n"
                       "REFERENCE_LINE_INCREMENT = 2.5\nREFERENCE_LINE_START_Z = 1.0\n$\n"
                       "$KD_Definition\n#:LDFI   ! double-precision text\n"
                       "D:reference line slope,m/m     ! longitudinal slope\n"
                       "D:reference line banking,m/m   ! cross slope\n"
                       "D:long section at v = -2.000,m\nD:long section at v = 0.000,m\nD:long section at v = 2.000,m\n"
                       "$\n" +
                       std::string(80, '$') + "\n";
    for (int i = 0; i < 5; ++i)
        file += field(0.02 + 0.004 * i, 20, 12) + field(0.05, 20, 12) + field(0, 20, 12) + field(0, 20, 12) + "\n" +
                field(0, 20, 12) + "\n";
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "banked.crg", file);
    const ReadRoad road(dir / "banked.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    EXPECT_NEAR(road.z(5, 1), 1 + 0.1 + 0.03 + 0.05, 1e-9);
    EXPECT_NEAR(road.z(6.25, -2), 1 + 0.1 + 0.03 + 1.25 * 0.032 - 0.1, 1e-9);
    EXPECT_NEAR(road.z(10, 2), 1 + 0.2 + 0.1 + 0.1, 1e-9);
    EXPECT_NEAR(road.hit(5, 2), 1 + 0.1 + 0.03 + 0.1, 1e-9);
    EXPECT_NEAR(road.hit(7.5, -1), 1 + 0.15 + 0.06 - 0.05, 1e-9);
}

TEST(OpenCrgFileShapesTest, ACurvedRoadFromVirtualHeadingAndStartChannels)
{
    // Segment headings 0.01 rad more at each metre, the segment ending at u = 1 heading 0.005: the chords of a
    // left turn of radius 100 m from (5, -3), heading +x at the start; every height 0.125.
    std::string file = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1.0\nLONG_SECTION_V_RIGHT = -1.0\n"
                       "LONG_SECTION_V_INCREMENT = 1.0\n$\n$KD_Definition\n#:LRFI\n"
                       "U:reference line phi,rad,-0.005,0.01   ! virtual: heading growing along u\n"
                       "U:reference line x,m,5.0               ! virtual: start point\n"
                       "U:reference line y,m,-3.0\n"
                       "U:reference line z,m,0.0               ! not used by the road\n"
                       "D:long section 1,m\nD:long section 2,m\nD:long section 3,m\n$\n" +
                       std::string(80, '$') + "\n";
    for (int i = 0; i <= 20; ++i)
        file += "0.125 0.125 0.125\n";
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "curved.crg", file);
    const ReadRoad road(dir / "curved.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    const mekvora::test::ChordArc arc{5, -3, 0, 100, 1, 20};
    // The nodes on the circle of radius 0.5 / sin(0.005) about (5, -3 + that radius), v along its radius at
    // the inner nodes.
    const double r = 0.5 / std::sin(0.005);
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {10.0, 0.5}, {20.0, -1.0}, {13.3, 0.7}, {7.0, 0.0}}) {
        double x = 0, y = 0;
        arc.point(u, v, x, y);
        double px = 0, py = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &px, &py), 0);
        EXPECT_NEAR(px, x, 1e-9) << u;
        EXPECT_NEAR(py, y, 1e-9) << u;
        if (u == std::floor(u) && (v == 0 || (u > 0 && u < 20))) {
            EXPECT_NEAR(std::hypot(px - 5 - (r - v) * std::sin(u / 100), py + 3 - r + (r - v) * std::cos(u / 100)), 0,
                        1e-9)
                << u;
        }
        EXPECT_NEAR(road.z(u, v), 0.125, 1e-9);
        EXPECT_NEAR(road.hit(x, y), 0.125, 1e-9);
    }
}

TEST(OpenCrgFileShapesTest, AnUnusedFirstHeadingAndSlopeTakeTheFirstSegments)
{
    // Heading 0.01 rad and slope 0.02 from the second record on, "**unused**" in the first (the channels' values
    // lie between records); ten values a record, wrapped after eight, as 80-character cards hold them; every
    // height of the grid 0.125: a straight line at 0.01 rad from the origin, z = 0.125 + 0.02 u.
    std::string file = "$ROAD_CRG                                          ! crg road parameters\n"
                       "REFERENCE_LINE_END_U     = 10.0\nREFERENCE_LINE_INCREMENT = 1.0\n"
                       "LONG_SECTION_V_RIGHT     =-1.50         ! with explicit definition below\n"
                       "LONG_SECTION_V_LEFT      = 1.50         ! with explicit definition below\n$\n"
                       "$KD_Definition\n#:LRFI\nD:reference line phi,rad\nD:reference line banking,m/m\n"
                       "D:reference line slope,m/m\n";
    for (int j = 0; j < 7; ++j)
        file += "D:long section at v = " + field(-1.5 + 0.5 * j, 6, 3) + ",m\n";
    file += "$\n$$$$$$$$10$$$$$$$$20$$$$$$$$30$$$$$$$$40$$$$$$$$50$$$$$$$$60$$$$$$$$70$$$$$$$$80\n";
    for (int i = 0; i <= 10; ++i) {
        file += i == 0 ? "**unused**" + field(0, 10, 7) + "**unused**"
                       : field(0.01, 10, 7) + field(0, 10, 7) + field(0.02, 10, 7);
        for (int j = 0; j < 7; ++j)
            file += field(0.125, 10, 7) + (j == 4 ? "\n" : "");
        file += "\n";
    }
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "unused.crg", file);
    const ReadRoad road(dir / "unused.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {0.5, 1.0}, {4.0, -1.5}, {10.0, 0.25}}) {
        double x = 0, y = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
        EXPECT_NEAR(x, u * std::cos(0.01) - v * std::sin(0.01), 1e-6) << u;
        EXPECT_NEAR(y, u * std::sin(0.01) + v * std::cos(0.01), 1e-6) << u;
        EXPECT_NEAR(road.z(u, v), 0.125 + 0.02 * u, 1e-6) << u;
    }
}

TEST(OpenCrgFileShapesTest, MissingPlaceholdersOfAnyWidthAreNan)
{
    // Five long sections from v = -1 by 0.5; the first records lack heights at their sides, written as
    // "*missing*" padded with stars to the field's width. The default NaN mode keeps the nearest height of the
    // cross section.
    const std::string header = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1.0\nLONG_SECTION_V_RIGHT = -1.0\n"
                               "LONG_SECTION_V_LEFT = 1.0\n$\n$KD_Definition\n#:KIND\n"
                               "D:long section 1,m\nD:long section 2,m\nD:long section 3,m\nD:long section 4,m\n"
                               "D:long section 5,m\n$\n" +
                               std::string(80, '$') + "\n";
    struct Case {
        const char* kind;
        int width;
        const char* missing;
    };
    for (const Case c : {Case{"LRFI", 10, " *missing*"}, Case{"LDFI", 20, "**********missing***"}}) {
        SCOPED_TRACE(c.kind);
        std::string file = header;
        file.replace(file.find("KIND"), 4, c.kind);
        file +=
            std::string(c.missing) + c.missing + field(0.25, c.width, 4) + field(0.5, c.width, 4) + c.missing + "\n";
        file += std::string(c.missing) + field(0.75, c.width, 4) + field(1, c.width, 4) + field(1.25, c.width, 4) +
                field(1.5, c.width, 4) + "\n";
        file += field(2, c.width, 4) + field(2, c.width, 4) + field(2, c.width, 4) + field(2, c.width, 4) +
                field(2, c.width, 4) + "\n";
        mekvora::test::TempDir dir;
        mekvora::test::writeFile(dir / "holes.crg", file);
        const ReadRoad road(dir / "holes.crg");
        ASSERT_GT(road.id, 0) << crgLastError();
        ASSERT_TRUE(road.built);
        EXPECT_NEAR(road.z(0, -1), 0.25, 1e-9);
        EXPECT_NEAR(road.z(0, -0.5), 0.25, 1e-9);
        EXPECT_NEAR(road.z(0, 1), 0.5, 1e-9);
        EXPECT_NEAR(road.z(1, -1), 0.75, 1e-9);
        EXPECT_NEAR(road.z(0.5, -0.75), (0.25 + 0.25 + 0.75 + 0.75) / 4, 1e-9);
        EXPECT_NEAR(road.hit(0, 1), 0.5, 1e-9);
        EXPECT_NEAR(road.hit(2, 0), 2, 1e-9);
    }
}

TEST(OpenCrgFileShapesTest, LongSectionsGivenOnlyAnIncrementLieEvenlyAboutTheLine)
{
    // A minimal file: an empty comment section, no u start, no v range; five long sections 0.5 apart lie at
    // v = -1 .. 1. Heights 0.125 j + 0.25 i, with "*missing*" at the sides of the second record.
    std::string file = "$CT\n$\n$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1.0\nLONG_SECTION_V_INCREMENT = 0.50\n$\n"
                       "$KD_Definition\n#:LRFI\n";
    for (int j = 1; j <= 5; ++j)
        file += "D:long section " + std::to_string(j) + ",m\n";
    file += "$\n$$$$\n";
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 5; ++j)
            file += i == 1 && (j == 0 || j == 4) ? std::string(" *missing*") : field(0.125 * j + 0.25 * i, 10, 7);
        file += "\n";
    }
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "minimal.crg", file);
    const ReadRoad road(dir / "minimal.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    double a = 0, b = 0;
    ASSERT_NE(crgDataSetGetVRange(road.id, &a, &b), 0);
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(b, 1.0);
    ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 2.0);
    EXPECT_NEAR(road.z(0, -1), 0, 1e-9);
    EXPECT_NEAR(road.z(2, 1), 0.5 + 0.5, 1e-9);
    EXPECT_NEAR(road.z(1, -1), 0.25 + 0.125, 1e-9);  // the nearest height of its cross section
    EXPECT_NEAR(road.z(1, 1), 0.25 + 0.375, 1e-9);
    EXPECT_NEAR(road.z(0.5, 0.25), 0.125 + 0.3125, 1e-9);
    EXPECT_NEAR(road.hit(2, 0.5), 0.5 + 0.375, 1e-9);
}

TEST(OpenCrgFileShapesTest, SegmentHeadingsTurnTheShortWayAcrossPlusMinusPi)
{
    // Four segments of 10 m heading 1.5, 3.0, -3.0 and -1.5 rad (the first record "**unused**"): the nodes
    // follow the segments from the origin, and at the node between 3.0 and -3.0 the line's direction is half way
    // the short way round, pi, so that v = 1 lies 1 m towards -y.
    std::string file = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 10.0\nLONG_SECTION_V_RIGHT = -1.5\n"
                       "LONG_SECTION_V_LEFT = 1.5\n$\n$KD_Definition\n#:LRFI\nD:reference line phi,rad\n"
                       "D:long section at v = -1.500,m\nD:long section at v =  1.500,m\n$\n" +
                       std::string(80, '$') + "\n**unused** 0.0000000 0.0000000\n";
    const double headings[4] = {1.5, 3.0, -3.0, -1.5};
    for (const double h : headings)
        file += field(h, 10, 7) + " 0.0000000 0.0000000\n";
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "turns.crg", file);
    const ReadRoad road(dir / "turns.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    double nx[5] = {0}, ny[5] = {0};
    for (int k = 1; k < 5; ++k) {
        nx[k] = nx[k - 1] + 10 * std::cos(headings[k - 1]);
        ny[k] = ny[k - 1] + 10 * std::sin(headings[k - 1]);
    }
    EXPECT_NEAR(ny[4], 0, 1e-12);
    auto at = [&](double u, double v, double ex, double ey) {
        double x = 0, y = 0, uu = 0, vv = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
        EXPECT_NEAR(x, ex, 1e-6) << u << ", " << v;
        EXPECT_NEAR(y, ey, 1e-6) << u << ", " << v;
        ASSERT_NE(crgEvalxy2uv(road.cp, x, y, &uu, &vv), 0);
        EXPECT_NEAR(uu, u, 1e-9);
        EXPECT_NEAR(vv, v, 1e-9);
    };
    at(0, 0, 0, 0);
    at(0, 1, -std::sin(1.5), std::cos(1.5));  // the first segment's direction at the start
    at(5, 0, 5 * std::cos(1.5), 5 * std::sin(1.5));
    at(10, -1, nx[1] + std::sin(2.25), ny[1] - std::cos(2.25));
    at(20, 1, nx[2], ny[2] - 1);
    at(25, 0, 0.5 * (nx[2] + nx[3]), 0.5 * (ny[2] + ny[3]));
    at(40, 0.5, nx[4] - 0.5 * std::sin(-1.5), ny[4] + 0.5 * std::cos(-1.5));
    at(45, 0, nx[4] + 5 * std::cos(-1.5), ny[4] + 5 * std::sin(-1.5));  // straight on beyond the end
}

TEST(OpenCrgFileShapesTest, ABinaryPayloadWithoutAnEndUEndsInItsRecordsNanPadding)
{
    // A measured track's shape: lower-case keys in exponent notation, tabs, "$" section ends, comment records
    // between sections, a virtual u channel, no REFERENCE_LINE_END_U; a heading channel whose first value is NaN
    // and three long sections. Six rows fill 96 bytes of floats (two records of 80 bytes, the second padded with
    // four rows of NaN) or 192 of doubles (three records, padded with a row and a half). Without a "#:" line
    // the payload is KRBI. The line runs straight from (233.99574256406882, 77.718214098040477) at 2.5 rad;
    // heights (i + j) / 8 at row i and section j.
    struct Case {
        const char* kindLine;
        bool single;
        std::size_t bytes;
    };
    for (const Case c : {Case{"#:KRBI\n", true, 160}, Case{"#:KDBI\n", false, 240}, Case{"", true, 160}}) {
        SCOPED_TRACE(c.kindLine);
        std::string file =
            "$CT\n% a measured track\n$\n$ROAD_CRG_OPTS\nwarn_curv_local\t\t =  0.0000000000000000e+000\n$\n"
            "$ROAD_CRG\nreference_line_start_u   =  7.3000000000000000e+002\n"
            "reference_line_increment =  1.0000000000000000e-002\n"
            "long_section_v_right     = -1.0000000000000000e+000\n"
            "long_section_v_left      =  1.0000000000000000e+000\n"
            "reference_line_start_x   =  2.3399574256406882e+002\n"
            "reference_line_start_y   =  7.7718214098040477e+001\n$\n"
            "* written at 2009-10-21 14:58:29\n$KD_DEFINITION\n" +
            std::string(c.kindLine) +
            "U:reference line u,m,730.000,0.010\nD:reference line phi,rad\nD:long section 1,m\n"
            "D:long section 2,m\nD:long section 3,m\n$\n" +
            std::string(72, '$') + "\n";
        std::vector<double> values;
        for (int i = 0; i < 6; ++i) {
            values.push_back(i == 0 ? NAN : 2.5);
            for (int j = 0; j < 3; ++j)
                values.push_back((i + j) / 8.0);
        }
        const std::size_t size = c.single ? 4 : 8;
        while (values.size() * size < c.bytes)
            values.push_back(NAN);
        for (const double value : values)
            mekvora::test::CrgFile::bigEndian(file, value, c.single);
        mekvora::test::TempDir dir;
        mekvora::test::writeFile(dir / "track.crg", file);
        const ReadRoad road(dir / "track.crg");
        ASSERT_GT(road.id, 0) << crgLastError();
        ASSERT_TRUE(road.built);
        double a = 0, b = 0;
        ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
        EXPECT_EQ(a, 730.0);
        EXPECT_NEAR(b, 730.05, 1e-9);  // six rows, the padding none of them
        EXPECT_NEAR(road.z(730, -1), 0, 1e-9);
        EXPECT_NEAR(road.z(730.05, 1), 7 / 8.0, 1e-9);
        EXPECT_NEAR(road.z(730.025, 0.5), (2.5 + 1.5) / 8.0, 1e-9);
        double x = 0, y = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, 730.03, 1, &x, &y), 0);
        EXPECT_NEAR(x, 233.99574256406882 + 0.03 * std::cos(2.5) - std::sin(2.5), 1e-9);
        EXPECT_NEAR(y, 77.718214098040477 + 0.03 * std::sin(2.5) + std::cos(2.5), 1e-9);
        EXPECT_NEAR(road.hit(x, y), (3 + 2) / 8.0, 1e-9);
    }

    // Three long sections of floats: six rows take 72 bytes of the one record, and the 8 bytes after them are
    // padding only when NaN; a value there, or a payload that stops short of its 80 bytes, is a truncated one.
    const std::string header = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 0.01\nLONG_SECTION_V_RIGHT = -1\n"
                               "LONG_SECTION_V_LEFT = 1\n$\n$KD_Definition\n#:KRBI\nD:long section 1,m\n"
                               "D:long section 2,m\nD:long section 3,m\n$\n$$$$\n";
    for (const bool cut : {false, true}) {
        std::string file = header;
        for (int k = 0; k < 20; ++k) {
            const float f = k < 18 ? static_cast<float>(k) / 8 : (k == 19 && !cut ? 1.0f : NAN);
            appendFloat(file, f);
        }
        if (cut)
            file.resize(file.size() - 4);
        mekvora::test::TempDir dir;
        mekvora::test::writeFile(dir / "cut.crg", file);
        EXPECT_EQ(crgLoaderReadFile((dir / "cut.crg").c_str()), 0);
        EXPECT_NE(crgLastError().find("cut.crg: byte " + std::to_string(header.size() + 72) + ": a truncated payload"),
                  std::string::npos)
            << crgLastError();
    }
}

TEST(OpenCrgFileShapesTest, LongSectionsAtUnequalDistancesAreInterpolatedBetween)
{
    // Long sections at v = -1.5, -1.25, -1, 0, 1, 1.25, 1.5 (a trough), no u start and no u increment: four
    // records over u from 0 to REFERENCE_LINE_END_U = 3, each 0.125 higher than the last.
    std::string file = "$ROAD_CRG\nREFERENCE_LINE_END_U = 3.0\n$\n$KD_Definition\n#:LDFI\n";
    for (const char* v : {"-1.500", "-1.250", "-1.000", "0.000", "1.000", "1.250", "1.500"})
        file += std::string("D:long section at v = ") + v + ",m   ! explicit position\n";
    file += "$\n" + std::string(80, '$') + "\n";
    const double trough[7] = {0.5, 0.25, 0, 0, 0, 0.25, 0.5};
    for (int i = 0; i < 4; ++i) {
        for (const double h : trough)
            file += field(h + 0.125 * i, 20, 12);
        file += "\n";
    }
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "unequal.crg", file);
    const ReadRoad road(dir / "unequal.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    double a = 0, b = 0;
    ASSERT_NE(crgDataSetGetVRange(road.id, &a, &b), 0);
    EXPECT_EQ(a, -1.5);
    EXPECT_EQ(b, 1.5);
    ASSERT_NE(crgDataSetGetIncrements(road.id, &a, &b), 0);
    EXPECT_NEAR(a, 1.0, 1e-12);
    EXPECT_NEAR(b, 0.25, 1e-12);  // a step that samples every long section
    EXPECT_NEAR(road.z(1, -1.25), 0.25 + 0.125, 1e-9);
    EXPECT_NEAR(road.z(1, 0.5), 0.125, 1e-9);
    EXPECT_NEAR(road.z(2, -1.125), 0.125 + 0.25, 1e-9);
    EXPECT_NEAR(road.z(2.5, 1.375), 0.375 + 0.3125, 1e-9);
    EXPECT_NEAR(road.z(0, -0.5), 0, 1e-9);
    EXPECT_NEAR(road.hit(2, -1.125), 0.375, 1e-9);
    EXPECT_NEAR(road.hit(3, 1.25), 0.625, 1e-9);
    EXPECT_NEAR(road.hit(1, 0.5), 0.125, 1e-9);
}

// Long sections at v = -1, 0 and 0.37 m (gaps of 1 and 0.37 m: a common step of 0.01 m, a 37th of the smaller gap)
// holding a ridge of 1 m along v = 0 over three records. The road stands at the file's heights on each long
// section and linear between them, 1 - v / 0.37 on the left: the ridge was sampled 0.0275 m aside of it, at the
// smaller gap fitted to the width, and the road stood 0.906 m high on it. Long sections no step of the road's size
// samples are refused, naming the data definition's line.
TEST(OpenCrgFileShapesTest, LongSectionsAtUnequalDistancesAreSampledOnEachOfThem)
{
    mekvora::test::TempDir dir;
    auto write = [&](const char* name, std::initializer_list<const char*> positions) {
        std::string file = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1.0\n$\n$KD_Definition\n#:LDFI\n";
        for (const char* v : positions)
            file += std::string("D:long section at v = ") + v + ",m\n";
        file += "$\n" + std::string(80, '$') + "\n";
        for (int i = 0; i < 3; ++i) {
            for (std::size_t k = 0; k < positions.size(); ++k)
                file += field(k == 1 ? 1.0 : 0.0, 20, 12);
            file += "\n";
        }
        mekvora::test::writeFile(dir / name, file);
        return dir / name;
    };
    const ReadRoad road(write("ridge.crg", {"-1.00", "0.00", "0.37"}));
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    double du = 0, dv = 0;
    ASSERT_NE(crgDataSetGetIncrements(road.id, &du, &dv), 0);
    EXPECT_NEAR(dv, 0.01, 1e-12);
    EXPECT_EQ(road.road.axisV.count, 137u);
    for (const double u : {0.0, 0.5, 1.0, 2.0}) {
        SCOPED_TRACE(u);
        EXPECT_NEAR(road.hit(u, 0.0), 1.0, 1e-9);
        EXPECT_NEAR(road.hit(u, -0.5), 0.5, 1e-9);
        EXPECT_NEAR(road.hit(u, 0.2), 1 - 0.2 / 0.37, 1e-9);
        EXPECT_NEAR(road.hit(u, 0.37), 0.0, 1e-9);
    }

    // Gaps of 1 m and 1 um: a common step would need a million samples across.
    const auto fine = write("fine.crg", {"0", "1", "1.000001"});
    EXPECT_EQ(crgLoaderReadFile(fine.c_str()), 0);
    EXPECT_NE(crgLastError().find(fine.string() + ": line 4: the long sections stand at distances"), std::string::npos)
        << crgLastError();
}

// The smallest grid, one cell: two records of two long sections at v = -0.5 and 0.5, u 0 and 1, heights on the plane
// z = u + 2 (v + 0.5), met where a vertical ray crosses it. One record, or one long section, makes no grid and is
// refused naming the payload's first line or the data definition.
TEST(OpenCrgFileShapesTest, OneCellIsARoadAndOneRowIsNone)
{
    mekvora::test::TempDir dir;
    auto write = [&](const char* name, const char* sections, const char* payload) {
        const std::string file = std::string("$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1\nLONG_SECTION_V_RIGHT = -0.5\n"
                                             "LONG_SECTION_V_LEFT = 0.5\n$\n$KD_Definition\n#:LRFI\n") +
                                 sections + "$\n" + std::string(80, '$') + "\n" + payload;
        mekvora::test::writeFile(dir / name, file);
        return dir / name;
    };
    const char* two = "D:long section 1,m\nD:long section 2,m\n";
    const ReadRoad road(write("cell.crg", two, "0 2\n1 3"));
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    EXPECT_EQ(road.road.elements.size(), 1u);
    for (const auto& [x, y] : {std::pair{0.25, 0.1}, {0.9, -0.45}, {0.0, 0.5}, {1.0, -0.5}})
        EXPECT_NEAR(road.hit(x, y), x + 2 * (y + 0.5), 1e-6) << x << ", " << y;

    const auto row = write("row.crg", two, "0 2\n");
    EXPECT_EQ(crgLoaderReadFile(row.c_str()), 0);
    EXPECT_NE(crgLastError().find(row.string() + ": line 12: the grid needs at least two records"), std::string::npos)
        << crgLastError();
    const auto line = write("line.crg", "D:long section 1,m\n", "0\n1\n");
    EXPECT_EQ(crgLoaderReadFile(line.c_str()), 0);
    EXPECT_NE(crgLastError().find(line.string() + ": line 6: the grid needs at least two long sections"),
              std::string::npos)
        << crgLastError();
}

// A file saved with Windows line ends reads as the same road: the text payload's lines and, before a binary
// payload, the header's.
TEST(OpenCrgFileShapesTest, WindowsLineEndsReadTheSameRoad)
{
    auto crlf = [](std::string text, bool all) {
        std::string out;
        const std::size_t end = all ? text.size() : text.find(std::string(80, '$')) + 81;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\n' && k < end)
                out += '\r';
            out += text[k];
        }
        return out;
    };
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "a.crg", crlf(straightText(), true));
    mekvora::test::writeFile(dir / "b.crg", crlf(straightBinary(), false));
    expectStraight(ReadRoad(dir / "a.crg"));
    expectStraight(ReadRoad(dir / "b.crg"));
}

}  // namespace

TEST(OpenCrgFileShapesTest, AVerticalRayOnALongSectionOfATightCurveMeetsTheRoad)
{
    // A left turn of radius 5 m in segments of 0.5 m, long sections 1 m apart, every height 0.125. Between two
    // nodes the file's points at constant v lie on an arc about the turn's centre, while the sampled cells have
    // straight sides: at v = 1 half way between nodes the file's point lies (1 + 1) * (1 - cos(0.05)) = 2.5 mm
    // outside the chord, in the sampled cell below the one its v names. A tire rolling along that long section
    // must still meet the road there. (The outer sides, v = -2 and 2, bulge beyond the sampled road.)
    std::string file = "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 0.5\nLONG_SECTION_V_RIGHT = -2.0\n"
                       "LONG_SECTION_V_INCREMENT = 1.0\n$\n$KD_Definition\n#:LRFI\n"
                       "U:reference line phi,rad,-0.05,0.1\n"
                       "D:long section 1,m\nD:long section 2,m\nD:long section 3,m\nD:long section 4,m\n"
                       "D:long section 5,m\n$\n" +
                       std::string(80, '$') + "\n";
    for (int i = 0; i <= 20; ++i)
        file += "0.125 0.125 0.125 0.125 0.125\n";
    mekvora::test::TempDir dir;
    mekvora::test::writeFile(dir / "turn.crg", file);
    const ReadRoad road(dir / "turn.crg");
    ASSERT_GT(road.id, 0) << crgLastError();
    ASSERT_TRUE(road.built);
    for (const double v : {-1.0, 1.0, 0.999, -1.001, 0.0, 1.99, -1.99})
        for (const double u : {2.25, 5.25, 7.75, 9.1}) {
            double x = 0, y = 0;
            ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
            EXPECT_NEAR(road.hit(x, y), 0.125, 1e-9) << u << ", " << v;
        }
}
