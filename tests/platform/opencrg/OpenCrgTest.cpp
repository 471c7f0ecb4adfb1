// The OpenCRG reader and its evaluations against closed forms, on files the tests write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/opencrg/OpenCrg.h"
#include "tests/platform/opencrg/ChordArc.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/platform/opencrg/LoadedRoad.h"
#include "tests/support/TempDir.h"

using mekvora::test::LoadedRoad;

// The bilinear value of the straight road's heights at (u, v), computed from the written values.
double straightBilinear(double u, double v)
{
    using mekvora::test::StraightRoad;
    const int i = std::min(static_cast<int>(std::floor(u / 0.1)), StraightRoad::nu - 2);
    const int j = std::min(static_cast<int>(std::floor((v + 2) / 0.05)), StraightRoad::nv - 2);
    const double s = (u - StraightRoad::u(i)) / 0.1, t = (v - StraightRoad::v(j)) / 0.05;
    return (1 - s) * (1 - t) * StraightRoad::height(i, j) + s * (1 - t) * StraightRoad::height(i + 1, j) +
           s * t * StraightRoad::height(i + 1, j + 1) + (1 - s) * t * StraightRoad::height(i, j + 1);
}

TEST(OpenCrgTest, StraightLineAnswersTheWrittenHeightsAndItsPlacement)
{
    using mekvora::test::StraightRoad;
    mekvora::test::TempDir dir;
    const LoadedRoad road(StraightRoad::file("LRFI").write(dir, "straight.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    EXPECT_TRUE(crgLastError().empty());
    EXPECT_NE(crgCheck(road.id), 0);
    double a = 0, b = 0;
    ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a, 0.0);
    EXPECT_NEAR(b, 100.0, 1e-9);
    ASSERT_NE(crgDataSetGetVRange(road.id, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a, -2.0);
    EXPECT_NEAR(b, 2.0, 1e-12);
    ASSERT_NE(crgDataSetGetIncrements(road.id, &a, &b), 0);
    EXPECT_DOUBLE_EQ(a, 0.1);
    EXPECT_DOUBLE_EQ(b, 0.05);
    ASSERT_GE(road.cp, 0);

    const double c = std::cos(StraightRoad::kPi / 6), s = std::sin(StraightRoad::kPi / 6);
    for (int i = 0; i < StraightRoad::nu; i += 37) {
        for (int j = 0; j < StraightRoad::nv; j += 7) {
            const double u = StraightRoad::u(i), v = StraightRoad::v(j);
            EXPECT_NEAR(road.z(u, v), StraightRoad::height(i, j) + 1.0, 1e-12) << i << "," << j;
            double x = 0, y = 0;
            ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
            EXPECT_NEAR(x, 10 + u * c - v * s, 1e-9);
            EXPECT_NEAR(y, 5 + u * s + v * c, 1e-9);
        }
    }
    std::mt19937 random(57);
    std::uniform_real_distribution<double> alongU(0, 100), acrossV(-2, 2);
    for (int k = 0; k < 200; ++k) {
        const double u = alongU(random), v = acrossV(random);
        EXPECT_NEAR(road.z(u, v), straightBilinear(u, v) + 1.0, 1e-12) << u << "," << v;
        double x = 10 + u * c - v * s, y = 5 + u * s + v * c, uu = 0, vv = 0;
        ASSERT_NE(crgEvalxy2uv(road.cp, x, y, &uu, &vv), 0);
        EXPECT_NEAR(uu, u, 1e-9);
        EXPECT_NEAR(vv, v, 1e-9);
    }
}

TEST(OpenCrgTest, EveryPayloadKindAnswersIdentically)
{
    using mekvora::test::StraightRoad;
    mekvora::test::TempDir dir;
    std::vector<std::unique_ptr<LoadedRoad>> roads;
    for (const char* kind : {"LRFI", "LDFI", "KRBI", "KDBI"}) {
        roads.push_back(std::make_unique<LoadedRoad>(StraightRoad::file(kind).write(dir, std::string(kind) + ".crg")));
        ASSERT_GT(roads.back()->id, 0) << kind << ": " << crgLastError();
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<double> alongU(-1, 101), acrossV(-2.5, 2.5);
    for (int k = 0; k < 300; ++k) {
        const double u = alongU(random), v = acrossV(random);
        const double z0 = roads[0]->z(u, v);
        double x0 = 0, y0 = 0;
        ASSERT_NE(crgEvaluv2xy(roads[0]->cp, u, v, &x0, &y0), 0);
        for (std::size_t r = 1; r < roads.size(); ++r) {
            EXPECT_EQ(roads[r]->z(u, v), z0) << r;
            double x = 0, y = 0;
            ASSERT_NE(crgEvaluv2xy(roads[r]->cp, u, v, &x, &y), 0);
            EXPECT_EQ(x, x0);
            EXPECT_EQ(y, y0);
        }
    }
}

// The heights of a small grid, u 0..3 by 1 and v -1..1 by 1, at its nodes: single-precision files answer their
// floats to the bit, and where a scale or a NaN cell's offset makes them numbers that are no floats, the numbers
// the double arithmetic gives (the scaled float, the neighbour's float plus the offset), not their floats; the
// doubles of a double-precision file stay themselves. Half way between the nodes, the mean of the four.
TEST(OpenCrgTest, HeightsAreTheFilesFloatsOrTheDoublesTheirScaleAndFillMake)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Floats of full mantissa, and doubles no float is.
    const double floats[4][3] = {
        {0.1f, 1.0f / 3.0f, 123.456f}, {-7.77f, 1e-7f, 65504.1f}, {2.0f / 3.0f, -0.3f, 0.7f}, {nan, 5.55f, -1e-3f}};
    const double doubles[4][3] = {{0.1, 1.0 / 3, 0.2}, {0.3, -0.7, 1e-9}, {2.0 / 3, 0.01, 0.99}, {nan, 0.123, 7.0}};
    struct Case {
        const char* kind;
        const char* modifiers;
        double scale;   // SCALE_Z_GRID
        double offset;  // GRID_NAN_OFFSET
    };
    const Case cases[] = {{"KRBI", "", 1.0, 0.0},
                          {"LRFI", "", 1.0, 0.0},
                          {"KRBI", "SCALE_Z_GRID = 0.1", 0.1, 0.0},
                          {"LRFI", "SCALE_Z_GRID = 0.1", 0.1, 0.0},
                          {"KRBI", "GRID_NAN_OFFSET = 0.1", 1.0, 0.1},
                          {"LDFI", "", 1.0, 0.0},
                          {"KDBI", "SCALE_Z_GRID = 3", 3.0, 0.0}};
    mekvora::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.modifiers);
        const bool single = c.kind[1] == 'R';
        mekvora::test::CrgFile f;
        f.kind = c.kind;
        f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_INCREMENT = 1"};
        if (*c.modifiers)
            f.modifiers = {c.modifiers};
        f.channels = {"D:long section at v = -1.0,m", "D:long section at v = 0.0,m", "D:long section at v = 1.0,m"};
        const auto& given = single ? floats : doubles;
        for (const auto& record : given)
            f.records.push_back({record[0], record[1], record[2]});
        const LoadedRoad road(f.write(dir, "heights.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        // The heights the file means: the NaN at the right of the last record is its neighbour's, plus the offset.
        double expected[4][3];
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                expected[i][j] = std::isnan(given[i][j]) ? given[i][1] * c.scale + c.offset : given[i][j] * c.scale;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(road.z(i, j - 1), expected[i][j]) << i << ' ' << j;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j) {
                const double mean =
                    (expected[i][j] + expected[i + 1][j] + expected[i + 1][j + 1] + expected[i][j + 1]) / 4;
                EXPECT_NEAR(road.z(i + 0.5, j - 0.5), mean, 1e-12 * (1 + std::abs(mean))) << i << ' ' << j;
            }
    }
}

// The digest of a data set: the same for the same file read twice and for the text and the binary file of the
// same floats; another for a file one of whose heights is the next float, or whose road is moved.
TEST(OpenCrgTest, DataSetsOfTheSameNumbersShareADigestAndOneHeightChangesIt)
{
    using mekvora::test::StraightRoad;
    mekvora::test::TempDir dir;
    auto digestOf = [&](const mekvora::test::CrgFile& f, const std::string& name) {
        const LoadedRoad road(f.write(dir, name));
        EXPECT_GT(road.id, 0) << crgLastError();
        std::uint64_t digest = 0;
        EXPECT_NE(crgDataSetGetDigest(road.id, &digest), 0);
        return digest;
    };
    const std::uint64_t binary = digestOf(StraightRoad::file("KRBI"), "binary.crg");
    EXPECT_EQ(digestOf(StraightRoad::file("KRBI"), "again.crg"), binary);
    EXPECT_EQ(digestOf(StraightRoad::file("LRFI"), "text.crg"), binary);
    mekvora::test::CrgFile bumped = StraightRoad::file("KRBI");
    bumped.records[500][40] = std::nextafter(static_cast<float>(bumped.records[500][40]), 1.0f);
    EXPECT_NE(digestOf(bumped, "bumped.crg"), binary);
    mekvora::test::CrgFile moved = StraightRoad::file("KRBI");
    moved.modifiers = {"REFLINE_OFFSET_Y = 0.001"};
    EXPECT_NE(digestOf(moved, "moved.crg"), binary);
    std::uint64_t digest = 0;
    EXPECT_EQ(crgDataSetGetDigest(987654, &digest), 0);
}

// Files of several blocks of 1 MiB are read from the file block by block: every height of every record, where a
// record or a line straddles the blocks' ends, with and without a declared record count (a text payload without one
// grows its heights as it reads), with a header longer than a block, a text payload on one line, a binary one
// padded with NaNs to its last 80-byte record; and a binary payload cut short is refused at the byte where its last
// record starts.
TEST(OpenCrgTest, APayloadOverSeveralBlocksGivesEveryHeightOfEveryRecord)
{
    constexpr int kSections = 7;  // records of 28 or 56 bytes: no block ends between two of them
    const auto height = [](int i, int j) { return 0.001 * (i % 1000) + 0.01 * j + 1e-7 * ((i * 7 + j) % 13); };
    struct Case {
        const char* what;
        const char* kind;
        int records;
        bool declared;  // REFERENCE_LINE_END_U gives the count
        bool longHeader = false, oneLine = false, padded = false;
    };
    const Case cases[] = {
        {"binary floats, declared", "KRBI", 40001, true},
        {"binary floats padded with NaNs, not declared", "KRBI", 40001, false, false, false, true},
        {"binary doubles, not declared, a header over a block", "KDBI", 40000, false, true},
        {"text floats, not declared", "LRFI", 40000, false},
        {"text floats on one line, declared", "LRFI", 30000, true, false, true},
        {"text doubles, not declared", "LDFI", 40000, false},
        {"text doubles, declared, a header over a block", "LDFI", 40000, true, true},
    };
    mekvora::test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool single = c.kind[1] == 'R';
        mekvora::test::CrgFile f;
        f.kind = c.kind;
        f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_INCREMENT = 1", "LONG_SECTION_V_RIGHT = -3",
                  "LONG_SECTION_V_LEFT = 3", "LONG_SECTION_V_INCREMENT = 1"};
        if (c.declared)
            f.road.push_back("REFERENCE_LINE_END_U = " + std::to_string(c.records - 1));
        for (int j = 0; j < kSections; ++j)
            f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
        for (int i = 0; i < c.records; ++i) {
            f.records.emplace_back();
            for (int j = 0; j < kSections; ++j)
                f.records.back().push_back(height(i, j));
        }
        std::string header = f.header(), payload = f.payload();
        if (c.longHeader) {
            std::string comments = "$CT\n";
            while (comments.size() < 1200000)
                comments += "A comment line of the road's long history, written by the tests\n";
            header = comments + "$\n" + header;
        }
        if (c.oneLine) {
            std::replace(payload.begin(), payload.end(), '\n', ' ');
            payload.back() = '\n';
        }
        while (c.padded && payload.size() % 80 != 0)
            mekvora::test::CrgFile::bigEndian(payload, std::numeric_limits<double>::quiet_NaN(), true);
        ASSERT_GT(payload.size(), std::size_t{1} << 20);
        mekvora::test::writeFile(dir / "long.crg", header + payload);
        const LoadedRoad road(dir / "long.crg");
        ASSERT_GT(road.id, 0) << crgLastError();
        double uMin = 0, uMax = 0;
        ASSERT_NE(crgDataSetGetURange(road.id, &uMin, &uMax), 0);
        EXPECT_EQ(uMin, 0.0);
        EXPECT_EQ(uMax, c.records - 1.0);
        int wrong = 0;
        for (int i = 0; i < c.records; ++i)
            for (int j = 0; j < kSections; ++j) {
                const double expected = single ? static_cast<float>(height(i, j)) : height(i, j);
                double z = 0;
                if (crgEvaluv2z(road.cp, i, j - 3, &z) == 0 || z != expected) {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "record " << i << ", section " << j << ": " << z << " for " << expected;
                }
            }
        EXPECT_EQ(wrong, 0);
    }

    // Cut short in its last record: refused at the byte where that record starts, as the file's size shows.
    mekvora::test::CrgFile f;
    f.kind = "KDBI";
    f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_INCREMENT = 1", "LONG_SECTION_V_RIGHT = -3",
              "LONG_SECTION_V_LEFT = 3", "LONG_SECTION_V_INCREMENT = 1"};
    for (int j = 0; j < kSections; ++j)
        f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    f.records.assign(30000, std::vector<double>(kSections, 0.25));
    std::string bytes = f.bytes();
    bytes.resize(bytes.size() - 5);
    const auto path = dir / "cut.crg";
    mekvora::test::writeFile(path, bytes);
    const std::size_t lastRecord = f.header().size() + 29999 * 56;
    EXPECT_EQ(mekvora::test::failureOf(path), path.string() + ": byte " + std::to_string(lastRecord) +
                                                  ": a truncated payload: the last record has 51 of 56 bytes");
}

TEST(OpenCrgTest, SlopeAndBankingAddTheirIntegralAndTheCrossfall)
{
    using mekvora::test::StraightRoad;
    mekvora::test::TempDir dir;
    // Constant slope 0.02 and banking 0.01, then both growing along u; the u axis from an independent channel
    // this time, and the two reference-line channels in front of the long sections.
    struct Case {
        double slope, slopeRate, banking, bankingRate;
    };
    for (const Case c : {Case{0.02, 0, 0.01, 0}, Case{0.02, 1e-3, 0.01, 2e-4}}) {
        mekvora::test::CrgFile f = StraightRoad::file("KDBI");
        f.road.erase(f.road.begin(), f.road.begin() + 3);
        f.channels.insert(f.channels.begin(), {"U:reference line u,m,0.0,0.1", "D:reference line slope,m/m",
                                               "D:reference line banking,m/m"});
        for (int i = 0; i < StraightRoad::nu; ++i) {
            const double u = StraightRoad::u(i);
            f.records[i].insert(f.records[i].begin(), {c.slope + c.slopeRate * u, c.banking + c.bankingRate * u});
        }
        const LoadedRoad road(f.write(dir, "sloped.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        // Record i's slope is that of the segment ending at node i: the line rises du (slope + rate u_i) over
        // it, 1 + slope u_k + rate u_k (u_k + du) / 2 at node k, and linearly in between; the banking lies at
        // the nodes, linear in between.
        auto reference = [&](double u, double v) {
            const double du = 0.1;
            const int k = std::clamp(static_cast<int>(std::floor(u / du)), 0, StraightRoad::nu - 2);
            const double uk = du * k;
            return 1 + c.slope * uk + 0.5 * c.slopeRate * uk * (uk + du) +
                   (u - uk) * (c.slope + c.slopeRate * (uk + du)) + (c.banking + c.bankingRate * u) * v;
        };
        for (int i = 0; i < StraightRoad::nu; i += 50)
            for (int j = 0; j < StraightRoad::nv; j += 10)
                EXPECT_NEAR(road.z(StraightRoad::u(i), StraightRoad::v(j)),
                            StraightRoad::height(i, j) + reference(StraightRoad::u(i), StraightRoad::v(j)), 1e-11);
        for (const auto& [u, v] : {std::pair{12.345, -1.234}, {77.77, 1.99}, {0.05, 0.0}})
            EXPECT_NEAR(road.z(u, v), straightBilinear(u, v) + reference(u, v), 1e-11);
    }
}

TEST(OpenCrgTest, AnArcOfRadiusFiftyMapsBothWays)
{
    mekvora::test::TempDir dir;
    // Segments of 0.5 m turning as an arc of radius 50 does, heading 0.3 at the start.
    const mekvora::test::ChordArc arc{-7, 12, 0.3, 50, 0.5, 200};
    mekvora::test::CrgFile f;
    f.kind = "LDFI";
    f.road = {"REFERENCE_LINE_START_X = -7", "REFERENCE_LINE_START_Y = 12", "LONG_SECTION_V_RIGHT = -3",
              "LONG_SECTION_V_INCREMENT = 1.5"};
    f.channels = {"D:reference line u,m", "D:reference line phi,rad"};
    for (int j = 0; j < 5; ++j)
        f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    for (int i = 0; i <= 200; ++i)  // the first record's heading has no segment: passed over
        f.records.push_back({0.5 * i, i == 0 ? 99.0 : arc.heading(i), 0, 0, 0, 0, 0});
    const LoadedRoad road(f.write(dir, "arc.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    std::mt19937 random(50);
    std::uniform_real_distribution<double> alongU(-5, 105), acrossV(-4, 4);
    for (int k = 0; k < 500; ++k) {
        const double u = alongU(random), v = acrossV(random);
        double x = 0, y = 0, ex = 0, ey = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
        arc.point(u, v, ex, ey);
        EXPECT_NEAR(x, ex, 1e-9) << u << "," << v;
        EXPECT_NEAR(y, ey, 1e-9) << u << "," << v;
        double uu = 0, vv = 0, xx = 0, yy = 0;
        ASSERT_NE(crgEvalxy2uv(road.cp, x, y, &uu, &vv), 0);
        EXPECT_NEAR(uu, u, 1e-9);
        EXPECT_NEAR(vv, v, 1e-9);
        ASSERT_NE(crgEvaluv2xy(road.cp, uu, vv, &xx, &yy), 0);
        EXPECT_NEAR(std::hypot(xx - x, yy - y), 0.0, 1e-9);
    }
    // The nodes lie on the circle of radius 0.25 / sin(0.005) through the start, the centre to its left.
    const double r = 0.25 / std::sin(0.005);
    for (const double u : {0.0, 0.5, 37.0, 100.0}) {
        double x = 0, y = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, u, 0, &x, &y), 0);
        EXPECT_NEAR(std::hypot(x - (-7 - r * std::sin(0.3)), y - (12 + r * std::cos(0.3))), r, 1e-9) << u;
    }
    // The same arc placed by its reference point: the point at the middle of u, 1 m left, goes to (100, 200, 3)
    // with the line's direction there (0.3 + 50 / 50) turned to +x.
    f.modifiers = {"REFPOINT_U_FRAC = 0.5", "REFPOINT_V = 1", "REFPOINT_X = 100",
                   "REFPOINT_Y = 200",      "REFPOINT_Z = 3", "REFPOINT_PHI = 0"};
    const LoadedRoad placed(f.write(dir, "placed.crg"));
    ASSERT_GT(placed.id, 0) << crgLastError();
    double rx = 0, ry = 0;
    arc.point(50, 1, rx, ry);
    const double turn = -1.3;
    for (const auto& [u, v] : {std::pair{50.0, 1.0}, {0.0, 0.0}, {80.5, -2.5}, {99.0, 3.0}}) {
        double x = 0, y = 0, ax = 0, ay = 0;
        ASSERT_NE(crgEvaluv2xy(placed.cp, u, v, &x, &y), 0);
        arc.point(u, v, ax, ay);
        EXPECT_NEAR(x, 100 + std::cos(turn) * (ax - rx) - std::sin(turn) * (ay - ry), 1e-9) << u;
        EXPECT_NEAR(y, 200 + std::sin(turn) * (ax - rx) + std::cos(turn) * (ay - ry), 1e-9) << u;
        EXPECT_NEAR(placed.z(u, v), 3, 1e-12);
    }

    // A second contact point starts without history and finds the same answers.
    const int fresh = crgContactPointCreate(road.id);
    double x = 0, y = 0, uu = 0, vv = 0;
    ASSERT_NE(crgEvaluv2xy(road.cp, 93.1, -2.5, &x, &y), 0);
    ASSERT_NE(crgEvalxy2uv(fresh, x, y, &uu, &vv), 0);
    EXPECT_NEAR(uu, 93.1, 1e-9);
    EXPECT_NEAR(vv, -2.5, 1e-9);
}

// The winding line: heading 0.5 sin(u / 20), from u = -20 m by 0.25 m (2001 nodes), a flat road 4 m to either
// side; the keys given follow the road's own.
mekvora::test::CrgFile WindingLine(const std::vector<std::string>& keys = {})
{
    mekvora::test::CrgFile f;
    f.kind = "KDBI";
    f.road = {"REFERENCE_LINE_START_U = -20", "REFERENCE_LINE_INCREMENT = 0.25", "LONG_SECTION_V_RIGHT = -4",
              "LONG_SECTION_V_LEFT = 4", "LONG_SECTION_V_INCREMENT = 4"};
    f.road.insert(f.road.end(), keys.begin(), keys.end());
    f.channels = {"D:reference line phi,rad", "D:long section 1,m", "D:long section 2,m", "D:long section 3,m"};
    for (int i = 0; i <= 2000; ++i)
        f.records.push_back({0.5 * std::sin((-20 + 0.25 * i) / 20), 0, 0, 0});
    return f;
}

TEST(OpenCrgTest, AWindingLineMapsBackFromAnyHistory)
{
    // Heading 0.5 sin(u / 20): curvature radius 40 m at least, the line bends both ways. Points come in random
    // order, so each projection starts from a stale segment or searches afresh. The second time in map
    // coordinates of millions of metres, where a double resolves about 1e-9 m.
    mekvora::test::TempDir dir;
    for (const double scale : {1.0, 1e6}) {
        SCOPED_TRACE(scale);
        const mekvora::test::CrgFile f = WindingLine({"REFERENCE_LINE_START_X = " + std::to_string(0.5 * scale),
                                                      "REFERENCE_LINE_START_Y = " + std::to_string(5.6 * scale)});
        const LoadedRoad road(f.write(dir, "winding.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        const double tolerance = scale > 1 ? 1e-8 : 1e-9;
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> alongU(-20, 480), acrossV(-4, 4);
        for (int k = 0; k < 400; ++k) {
            const double u = alongU(random), v = acrossV(random);
            double x = 0, y = 0, uu = 0, vv = 0;
            ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
            ASSERT_NE(crgEvalxy2uv(road.cp, x, y, &uu, &vv), 0);
            EXPECT_NEAR(uu, u, tolerance);
            EXPECT_NEAR(vv, v, tolerance);
        }
    }
}

// Both ends of a stretch mapped in one call, on the winding line: each end maps back to its own (u, v), and the
// answers, the history of the contact point included, are to the bit those of two calls in turn. An end that is
// not finite fails the call.
TEST(OpenCrgTest, BothEndsOfAStretchMapInOneCallAsInTwo)
{
    mekvora::test::TempDir dir;
    const LoadedRoad road(WindingLine().write(dir, "winding.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    const int paired = crgContactPointCreate(road.id), single = crgContactPointCreate(road.id);
    std::mt19937 random(108);
    std::uniform_real_distribution<double> alongU(-20, 480), acrossV(-4, 4), step(-0.3, 0.3);
    for (int k = 0; k < 400; ++k) {
        // Ends near each other as a ray's are, and every tenth stretch far from the last, from a stale history.
        const double uA = alongU(random), vA = acrossV(random);
        const double uB = uA + (k % 10 ? step(random) : 100.0), vB = std::clamp(vA + step(random), -4.0, 4.0);
        double xA = 0, yA = 0, xB = 0, yB = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, uA, vA, &xA, &yA), 0);
        ASSERT_NE(crgEvaluv2xy(road.cp, uB, vB, &xB, &yB), 0);
        double pair[4] = {}, two[4] = {};
        ASSERT_NE(crgEvalxy2uvPair(paired, xA, yA, xB, yB, &pair[0], &pair[1], &pair[2], &pair[3]), 0);
        ASSERT_NE(crgEvalxy2uv(single, xA, yA, &two[0], &two[1]), 0);
        ASSERT_NE(crgEvalxy2uv(single, xB, yB, &two[2], &two[3]), 0);
        EXPECT_NEAR(pair[0], uA, 1e-9);
        EXPECT_NEAR(pair[1], vA, 1e-9);
        EXPECT_NEAR(pair[2], uB, 1e-9);
        EXPECT_NEAR(pair[3], vB, 1e-9);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ(std::memcmp(&pair[e], &two[e], sizeof(double)), 0) << k << ' ' << e;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double u = 0, v = 0, uu = 0, vv = 0;
    EXPECT_EQ(crgEvalxy2uvPair(paired, nan, 0, 1, 0, &u, &v, &uu, &vv), 0);
    EXPECT_FALSE(crgLastError().empty());
    EXPECT_EQ(crgEvalxy2uvPair(paired, 1, 0, 1, nan, &u, &v, &uu, &vv), 0);
    EXPECT_FALSE(crgLastError().empty());
    EXPECT_EQ(crgEvalxy2uvPair(paired, 1, 0, 2, 0, &u, &v, nullptr, &vv), 0);
}

// A hairpin: 300 m along x, a half turn of radius 10 m, 300 m back at y = 20, by 0.1 m (6315 nodes). A point
// asked with no history is searched for over the whole line; the nearest segment of the other leg lies 12 m
// or more beyond the road's side, and a walk from there ends on that leg. Every point maps back to its own
// (u, v).
TEST(OpenCrgTest, AHairpinMapsBackFromNoHistoryAllAlongIt)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile f;
    f.kind = "KDBI";
    f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_INCREMENT = 0.1", "LONG_SECTION_V_RIGHT = -4",
              "LONG_SECTION_V_LEFT = 4", "LONG_SECTION_V_INCREMENT = 4"};
    f.channels = {"D:reference line phi,rad", "D:long section 1,m", "D:long section 2,m", "D:long section 3,m"};
    const double pi = 3.14159265358979323846, turn = 10 * pi;
    const int nodes = static_cast<int>((600 + turn) / 0.1);
    for (int i = 0; i < nodes; ++i) {
        const double u = 0.1 * i;
        f.records.push_back({u < 300 ? 0.0 : u < 300 + turn ? (u - 300) / 10 : pi, 0, 0, 0});
    }
    const LoadedRoad road(f.write(dir, "hairpin.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> alongU(0, 0.1 * (nodes - 1)), acrossV(-4, 4);
    for (int k = 0; k < 400; ++k) {
        const double u = alongU(random), v = acrossV(random);
        double x = 0, y = 0, uu = 0, vv = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
        const int fresh = crgContactPointCreate(road.id);
        ASSERT_NE(crgEvalxy2uv(fresh, x, y, &uu, &vv), 0);
        EXPECT_NEAR(uu, u, 1e-9) << k;
        EXPECT_NEAR(vv, v, 1e-9) << k;
    }
}

// A small grid, u 0..4 by 1 and v -1..1 by 0.5, whose first two records have NaN at their sides.
mekvora::test::CrgFile nanEdgeRoad(const std::string& modifiers)
{
    mekvora::test::CrgFile f;
    f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_INCREMENT = 1", "REFERENCE_LINE_START_Z = 2"};
    if (!modifiers.empty())
        f.modifiers = {modifiers, "GRID_NAN_OFFSET = 0.25"};
    for (const char* v : {"-1.0", "-0.5", "0.0", "0.5", "1.0"})
        f.channels.push_back(std::string("D:long section at v = ") + v + ",m");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    f.records = {{nan, nan, 3, 4, nan}, {nan, 1, 2, 3, 4}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}};
    return f;
}

TEST(OpenCrgTest, NanCellsAtTheSidesFollowTheNanMode)
{
    mekvora::test::TempDir dir;
    struct Case {
        const char* modifiers;
        bool answers;
        double atRight, atLeft;  // grid heights at (0, -1) and (0, 1)
    };
    const Case cases[] = {
        {"GRID_NAN_MODE = 0", false, 0, 0},
        {"GRID_NAN_MODE = 1", true, 0.25, 0.25},
        {"GRID_NAN_MODE = 2", true, 3.25, 4.25},
        {"", true, 3, 4},  // the default keeps the last value, with no offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modifiers);
        const LoadedRoad road(nanEdgeRoad(c.modifiers).write(dir, "nan.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        double z = 0;
        EXPECT_EQ(crgEvaluv2z(road.cp, 0, -1, &z) != 0, c.answers);
        if (c.answers) {
            EXPECT_NEAR(z, c.atRight + 2, 1e-12);
            EXPECT_NEAR(road.z(0, 1), c.atLeft + 2, 1e-12);
        } else {
            EXPECT_FALSE(crgLastError().empty());
        }
        // Valid cells answer alike in every mode, including a node next to a kept NaN.
        EXPECT_NEAR(road.z(0, 0), 3 + 2, 1e-12);
        EXPECT_NEAR(road.z(2.5, 0.25), 3.5 + 2, 1e-12);
    }
}

TEST(OpenCrgTest, BorderModesAnswerBeyondTheGrid)
{
    mekvora::test::TempDir dir;
    struct Case {
        const char* option;
        double u, v;
        bool answers;
        double grid;
    };
    // Heights of nanEdgeRoad's filled rows 2..4: 1 2 3 4 5 across v; row 0 and 1 keep their sides (mode 2).
    const Case cases[] = {
        {"BORDER_MODE_U = 0", 5, 0, false, 0},        {"BORDER_MODE_V = 0", 3, 1.5, false, 0},
        {"BORDER_MODE_U = 0", 4 + 1e-12, 1, true, 5}, {"BORDER_MODE_V = 1", 3, -1 - 1e-12, true, 1},
        {"BORDER_MODE_U = 1", 7, 0.5, true, 0},       {"BORDER_MODE_V = 1", 3, -3, true, 0},
        {"BORDER_MODE_U = 2", 1e300, 1, true, 5},     {"BORDER_MODE_V = 2", 3, -1e300, true, 1},
        {"BORDER_MODE_V = 3", 3, 1.5, true, 2},       {"BORDER_MODE_V = 4", 3, 1.5, true, 4},
        {"BORDER_MODE_U = 4", 6, 1, true, 5},         {"BORDER_MODE_U = 3", 5.5, 1, true, 4.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        mekvora::test::CrgFile f = nanEdgeRoad("");
        f.options = {c.option};
        const LoadedRoad road(f.write(dir, "border.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        double z = 0;
        ASSERT_EQ(crgEvaluv2z(road.cp, c.u, c.v, &z) != 0, c.answers) << crgLastError();
        if (c.answers) {
            EXPECT_NEAR(z, c.grid + 2, 1e-12);
        }
    }
}

TEST(OpenCrgTest, CoordinatesThatAreNotFiniteFailAndFarOnesAreClamped)
{
    mekvora::test::TempDir dir;
    const LoadedRoad road(nanEdgeRoad("").write(dir, "far.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    double z = 0, x = 0, y = 0;
    for (const auto& [u, v] : {std::pair{nan, 0.0}, {0.0, nan}, {inf, 0.0}, {0.0, -inf}}) {
        EXPECT_EQ(crgEvaluv2z(road.cp, u, v, &z), 0);
        EXPECT_EQ(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
        EXPECT_EQ(crgEvalxy2uv(road.cp, u, v, &x, &y), 0);
    }
    EXPECT_NEAR(road.z(-1e308, 1e308), 4 + 2, 1e-12);
    EXPECT_NEAR(road.z(1e308, -1e308), 1 + 2, 1e-12);
    EXPECT_NEAR(road.z(std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()), 1 + 2, 1e-12);
}

TEST(OpenCrgTest, ModifiersScaleAndMoveTheRoad)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile f = nanEdgeRoad("");
    f.road.push_back("REFERENCE_LINE_START_X = 1");
    f.road.push_back("REFERENCE_LINE_START_Y = 2");
    f.road.push_back("REFERENCE_LINE_START_LAT = 'north'");  // geodetic keys are passed over
    f.modifiers = {"SCALE_Z_GRID = 2",      "SCALE_LENGTH = 3",
                   "SCALE_WIDTH = 0.5",     "REFLINE_OFFSET_PHI = 1.5707963267948966",
                   "REFLINE_OFFSET_X = 10", "REFLINE_OFFSET_Z = -1"};
    const LoadedRoad road(f.write(dir, "mods.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    double a = 0, b = 0;
    ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
    EXPECT_NEAR(b - a, 12, 1e-12);
    ASSERT_NE(crgDataSetGetVRange(road.id, &a, &b), 0);
    EXPECT_NEAR(a, -0.5, 1e-12);
    EXPECT_NEAR(b, 0.5, 1e-12);
    // Height 4 at u 3, v 0.25 of the unscaled grid: doubled, on the start height 2 lowered by 1.
    EXPECT_NEAR(road.z(9, 0.25), 8 + 1, 1e-12);
    // Turned a quarter about the start point, then shifted by 10 in x: u runs along +y, v along -x.
    double x = 0, y = 0;
    ASSERT_NE(crgEvaluv2xy(road.cp, 6, 0.5, &x, &y), 0);
    EXPECT_NEAR(x, 11 - 0.5, 1e-12);
    EXPECT_NEAR(y, 2 + 6, 1e-12);
}

TEST(OpenCrgTest, AReferencedFileIsFoundBesideTheReferencingOneAndItsSectionsGiveWay)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile data = nanEdgeRoad("");
    data.modifiers = {"SCALE_Z_GRID = 5", "GRID_NAN_MODE = 1"};
    data.write(dir, "roads/data/surface.crg");
    mekvora::test::CrgFile wrapper;
    wrapper.modifiers = {"SCALE_Z_GRID = 2"};
    wrapper.references = {"data/surface.crg"};
    const LoadedRoad road(wrapper.write(dir, "roads/wrapper.crg"));
    ASSERT_GT(road.id, 0) << crgLastError();
    // The wrapper's modifiers replace the data file's: its scale, and the NaN mode by default (keep the last).
    EXPECT_NEAR(road.z(3, 0), 3 * 2 + 2, 1e-12);
    EXPECT_NEAR(road.z(0, -1), 3 * 2 + 2, 1e-12);
    // A wrapper without modifiers (an empty options section, and its name over two records) leaves the data
    // file's: scale 5, NaN cells zero.
    mekvora::test::CrgFile bare;
    bare.options = {"* nothing but a comment"};
    bare.references = {"data/surf", "ace.crg   ! the name runs on"};
    const LoadedRoad plain(bare.write(dir, "roads/bare.crg"));
    ASSERT_GT(plain.id, 0) << crgLastError();
    EXPECT_NEAR(plain.z(3, 0), 3 * 5 + 2, 1e-12);
    EXPECT_NEAR(plain.z(0, -1), 0 + 2, 1e-12);

    // A wrapper written on Windows names the file with backslashes.
    mekvora::test::CrgFile windows = wrapper;
    windows.references = {"data\\surface.crg"};
    const LoadedRoad backslashed(windows.write(dir, "roads/windows.crg"));
    ASSERT_GT(backslashed.id, 0) << crgLastError();
    EXPECT_NEAR(backslashed.z(3, 0), 3 * 2 + 2, 1e-12);

    // A fault of the referenced file names that file.
    data.records[3][2] = std::numeric_limits<double>::quiet_NaN();
    data.write(dir, "roads/data/surface.crg");
    EXPECT_EQ(crgLoaderReadFile((dir / "roads/wrapper.crg").c_str()), 0);
    EXPECT_NE(crgLastError().find((dir / "roads/data/surface.crg").string() + ": line " +
                                  std::to_string(data.headerLines() + 4) + ": NaN inside a cross section"),
              std::string::npos)
        << crgLastError();
}

TEST(OpenCrgTest, IdsOfReleasedDataSetsAndDeletedContactPointsAnswerNothing)
{
    mekvora::test::TempDir dir;
    const auto path = nanEdgeRoad("").write(dir, "ids.crg");
    const int first = crgLoaderReadFile(path.c_str());
    const int second = crgLoaderReadFile(path.c_str());
    ASSERT_GT(first, 0);
    ASSERT_GT(second, first);
    const int cp1 = crgContactPointCreate(first), cp2 = crgContactPointCreate(second);
    ASSERT_GE(cp1, 0);
    ASSERT_GT(cp2, cp1);
    crgContactPointDeleteAll(first);
    double z = 0;
    EXPECT_EQ(crgEvaluv2z(cp1, 1, 0, &z), 0);
    EXPECT_NE(crgEvaluv2z(cp2, 1, 0, &z), 0);
    EXPECT_TRUE(crgLastError().empty());
    crgDataSetRelease(second);
    EXPECT_EQ(crgCheck(second), 0);
    EXPECT_EQ(crgEvaluv2z(cp2, 1, 0, &z), 0);
    EXPECT_EQ(crgContactPointCreate(second), -1);
    double a = 0, b = 0;
    EXPECT_EQ(crgDataSetGetURange(second, &a, &b), 0);
    EXPECT_NE(crgCheck(first), 0);
    crgDataSetRelease(first);
    // A new read never reuses a released id.
    const int third = crgLoaderReadFile(path.c_str());
    EXPECT_GT(third, second);
    crgDataSetRelease(third);
}

TEST(OpenCrgTest, ChannelScalesRotationCentreAndBorderOffsets)
{
    using mekvora::test::StraightRoad;
    mekvora::test::TempDir dir;

    // Slope 0.02 and banking 0.01 scaled by 2 and 3 (under either name of the banking scale).
    for (const char* bankingKey : {"SCALE_BANKING = 3", "SCALE_BANK = 3"}) {
        SCOPED_TRACE(bankingKey);
        mekvora::test::CrgFile f = StraightRoad::file("KDBI");
        f.channels.insert(f.channels.begin(), {"D:reference line slope,m/m", "D:reference line banking,m/m"});
        for (auto& record : f.records)
            record.insert(record.begin(), {0.02, 0.01});
        f.modifiers = {"SCALE_SLOPE = 2", bankingKey};
        const LoadedRoad road(f.write(dir, "scaled.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        for (const auto& [u, v] : {std::pair{12.345, -1.234}, {77.77, 1.99}, {0.05, 0.0}})
            EXPECT_NEAR(road.z(u, v), straightBilinear(u, v) + 1 + 0.04 * u + 0.03 * v, 1e-11);
    }

    // An arc of radius 50 whose curvature is halved: the turn from segment to segment halves about the first
    // segment's heading 0.3 + 0.25 / 50, which is that of an arc of radius 100 whose tangent at the start is
    // 0.3 + 0.25 / 50 - 0.25 / 100.
    {
        const mekvora::test::ChordArc given{-7, 12, 0.3, 50, 0.5, 200};
        const mekvora::test::ChordArc arc{-7, 12, 0.3 + 0.25 / 100, 100, 0.5, 200};
        mekvora::test::CrgFile f;
        f.kind = "LDFI";
        f.road = {"REFERENCE_LINE_START_X = -7", "REFERENCE_LINE_START_Y = 12", "LONG_SECTION_V_RIGHT = -3",
                  "LONG_SECTION_V_INCREMENT = 1.5"};
        f.channels = {"D:reference line u,m", "D:reference line phi,rad"};
        for (int j = 0; j < 5; ++j)
            f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
        for (int i = 0; i <= 200; ++i)
            f.records.push_back({0.5 * i, given.heading(std::max(i, 1)), 0, 0, 0, 0, 0});
        f.modifiers = {"SCALE_CURVATURE = 0.5"};
        const LoadedRoad road(f.write(dir, "flatter.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        for (const auto& [u, v] : {std::pair{0.0, 0.0}, {37.5, 1.5}, {100.0, -3.0}, {61.3, 2.2}}) {
            double x = 0, y = 0, ex = 0, ey = 0;
            ASSERT_NE(crgEvaluv2xy(road.cp, u, v, &x, &y), 0);
            arc.point(u, v, ex, ey);
            EXPECT_NEAR(x, ex, 1e-9) << u;
            EXPECT_NEAR(y, ey, 1e-9) << u;
        }

        // The reference point at u = 50 % + 10 m, on the left edge (v fraction 1), placed at the origin with the
        // line's direction there turned to +x; the fractions under their long names or their short ones.
        for (const char* fraction : {"_FRACTION", "_FRAC"}) {
            SCOPED_TRACE(fraction);
            f.modifiers = {std::string("REFPOINT_U") + fraction + " = 0.5",
                           "REFPOINT_U_OFFSET = 10",
                           std::string("REFPOINT_V") + fraction + " = 1",
                           "REFPOINT_X = 0",
                           "REFPOINT_Y = 0",
                           "REFPOINT_PHI = 0"};
            const LoadedRoad placed(f.write(dir, "placed.crg"));
            ASSERT_GT(placed.id, 0) << crgLastError();
            double rx = 0, ry = 0;
            given.point(60, 3, rx, ry);
            const double turn = -given.frame(120);
            for (const auto& [u, v] : {std::pair{60.0, 3.0}, {60.0, 0.0}, {10.0, -3.0}, {95.5, 1.0}}) {
                double x = 0, y = 0, ax = 0, ay = 0;
                ASSERT_NE(crgEvaluv2xy(placed.cp, u, v, &x, &y), 0);
                given.point(u, v, ax, ay);
                EXPECT_NEAR(x, std::cos(turn) * (ax - rx) - std::sin(turn) * (ay - ry), 1e-9) << u << "," << v;
                EXPECT_NEAR(y, std::sin(turn) * (ax - rx) + std::cos(turn) * (ay - ry), 1e-9) << u << "," << v;
            }
        }
    }

    // Turned a quarter about the origin instead of the start point (1, 2), then shifted 5 m in y: the start goes
    // to (-2, 6); u runs along +y and v along -x.
    {
        mekvora::test::CrgFile f = nanEdgeRoad("");
        f.road.push_back("REFERENCE_LINE_START_X = 1");
        f.road.push_back("REFERENCE_LINE_START_Y = 2");
        f.modifiers = {"REFLINE_OFFSET_PHI = 1.5707963267948966", "REFLINE_ROTCENTER_X = 0", "REFLINE_ROTCENTER_Y = 0",
                       "REFLINE_OFFSET_Y = 5"};
        const LoadedRoad road(f.write(dir, "centre.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        double x = 0, y = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, 3, 0.5, &x, &y), 0);
        EXPECT_NEAR(x, -2 - 0.5, 1e-12);
        EXPECT_NEAR(y, 6 + 3, 1e-12);
    }

    // Border offsets raise the heights only beyond the grid, under the modes that keep a height there.
    struct Case {
        std::vector<std::string> options;
        double u, v, z;
    };
    const Case cases[] = {
        {{"BORDER_MODE_U = 2", "BORDER_OFFSET_U = 0.5"}, 6, 1, 5 + 0.5 + 2},
        {{"BORDER_MODE_U = 2", "BORDER_OFFSET_U = 0.5"}, 3, 1, 5 + 2},
        {{"BORDER_MODE_V = 1", "BORDER_OFFSET_V = -0.25"}, 3, -3, 0 - 0.25 + 2},
        {{"BORDER_MODE_V = 1", "BORDER_OFFSET_V = -0.25"}, 3, -1, 1 + 2},
        {{"BORDER_MODE_U = 1", "BORDER_OFFSET_U = 0.5", "BORDER_MODE_V = 2", "BORDER_OFFSET_V = 0.25"}, 7, 2, 0.75 + 2},
        {{"BORDER_MODE_U = 3", "BORDER_OFFSET_U = 0.5"}, 5.5, 1, 4.5 + 2},  // repeated: no offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front() + ", " + c.options.back());
        mekvora::test::CrgFile f = nanEdgeRoad("");
        f.options = c.options;
        const LoadedRoad road(f.write(dir, "offsets.crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        EXPECT_NEAR(road.z(c.u, c.v), c.z, 1e-12);
    }
}

TEST(OpenCrgTest, AFileNamedInCyrillicWithSpacesIsReadOnItsOffsetGrid)
{
    // u from 10 to 14 by 1, v from -0.5 to 1.5 by 0.5 (not centred on the line), the line from (3, 0) along x;
    // heights 0.1 i + 0.01 j. The u axis given by the keys, then by an independent channel, in text and binary.
    mekvora::test::TempDir dir;
    std::filesystem::create_directories(dir / "мои дороги");
    auto height = [](int i, int j) { return 0.1 * i + 0.01 * j; };
    const char* kinds[] = {"LDFI", "KRBI"};
    for (int variant = 0; variant < 4; ++variant) {
        SCOPED_TRACE(variant);
        mekvora::test::CrgFile f;
        f.kind = kinds[variant % 2];
        f.road = {"LONG_SECTION_V_RIGHT = -0.5", "LONG_SECTION_V_LEFT = 1.5", "LONG_SECTION_V_INCREMENT = 0.5",
                  "REFERENCE_LINE_START_X = 3"};
        if (variant < 2)
            f.road.insert(f.road.end(),
                          {"REFERENCE_LINE_START_U = 10", "REFERENCE_LINE_END_U = 14", "REFERENCE_LINE_INCREMENT = 1"});
        else
            f.channels.push_back("U:reference line u,m,10,1");
        for (int j = 0; j < 5; ++j)
            f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
        for (int i = 0; i < 5; ++i) {
            f.records.emplace_back();
            for (int j = 0; j < 5; ++j)
                f.records.back().push_back(height(i, j));
        }
        const LoadedRoad road(f.write(dir, "мои дороги/участок " + std::to_string(variant) + ".crg"));
        ASSERT_GT(road.id, 0) << crgLastError();
        double a = 0, b = 0;
        ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
        EXPECT_NEAR(a, 10, 1e-12);
        EXPECT_NEAR(b, 14, 1e-12);
        ASSERT_NE(crgDataSetGetVRange(road.id, &a, &b), 0);
        EXPECT_NEAR(a, -0.5, 1e-12);
        EXPECT_NEAR(b, 1.5, 1e-12);
        // A node, and the middle of a cell: the mean of its four corners (floats in KRBI).
        EXPECT_NEAR(road.z(13, 1), height(3, 3), 1e-6);
        EXPECT_NEAR(road.z(12.5, 0.25), (height(2, 1) + height(3, 1) + height(2, 2) + height(3, 2)) / 4, 1e-6);
        double x = 0, y = 0, u = 0, v = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, 12, 0.5, &x, &y), 0);
        EXPECT_NEAR(x, 5, 1e-9);
        EXPECT_NEAR(y, 0.5, 1e-9);
        ASSERT_NE(crgEvalxy2uv(road.cp, 5.5, 0.75, &u, &v), 0);
        EXPECT_NEAR(u, 12.5, 1e-9);
        EXPECT_NEAR(v, 0.75, 1e-9);
    }
}
