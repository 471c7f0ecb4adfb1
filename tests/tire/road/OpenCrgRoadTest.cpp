// The OpenCRG road geometry over files the test writes: grid and drawing counts, samples at the nodes,
// every payload kind alike, the nearest cell under random rays (found by trying every cell), fine cells,
// clamped and undefined coordinates, and no query without a live contact point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "platform/opencrg/OpenCrg.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/support/TempDir.h"
#include "tests/tire/road/RoadBruteForce.h"
#include "tire/road/OpenCRG.h"

namespace {

namespace rg = Mekvora::Road::Geometry;
using mekvora::test::CrgFile;
using mekvora::test::StraightRoad;

// A data set read from a written file, released at the end.
struct DataSet {
    explicit DataSet(const CrgFile& file, const std::string& name = "road.crg")
    {
        id = crgLoaderReadFile(file.write(dir, name).string().c_str());
        EXPECT_GT(id, 0) << crgLastError();
    }
    ~DataSet()
    {
        if (id > 0)
            crgDataSetRelease(id);
    }
    mekvora::test::TempDir dir;
    int id = 0;
};

// The geometry built over the data set and given a live contact point, as a fixed road has it.
struct Built {
    Built(const DataSet& data, double quality) : road(&frame, data.id, &mesh, quality)
    {
        built = road.Build();
        road.Attach(data.id, crgContactPointCreate(data.id));
    }
    CoordinateFrame frame;
    Mekvora::Road::Visualization::VisualizationData mesh;
    rg::OpenCRG road;
    bool built = false;
};

TEST(OpenCrgRoadTest, TheStraightRoadIsSampledOnItsOwnGrid)
{
    const DataSet data(StraightRoad::file("LRFI"));
    const Built half(data, 0.5);
    ASSERT_TRUE(half.built);
    EXPECT_EQ(half.road.axisU.count, 1000u);
    EXPECT_EQ(half.road.axisV.count, 80u);
    EXPECT_EQ(half.road.points.size(), 1001u * 81u);
    EXPECT_EQ(half.road.elements.size(), 1000u * 80u);
    // Drawing steps 0.55 and 0.275, fitted to 182 and 15 intervals.
    EXPECT_EQ(half.mesh.points.size(), 183u * 16u);
    EXPECT_EQ(half.mesh.indices.size(), 4u * 182u * 15u);
    const double c = std::cos(StraightRoad::kPi / 6), s = std::sin(StraightRoad::kPi / 6);
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{17, 40}, std::pair{1000, 80}, std::pair{503, 7}}) {
        const Vector3& p = half.road.points[static_cast<std::size_t>(i) * 81 + j];
        const double u = StraightRoad::u(i), v = StraightRoad::v(j);
        EXPECT_NEAR(p.x, 10 + u * c - v * s, 1e-9);
        EXPECT_NEAR(p.y, 5 + u * s + v * c, 1e-9);
        EXPECT_NEAR(p.z, 1 + StraightRoad::height(i, j), 1e-9);
        // A vertical ray through the node meets the road at the node's height.
        double t = 0.0;
        ASSERT_TRUE(half.road.IntersectRay({p.x, p.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t)) << i << ' ' << j;
        EXPECT_NEAR(t, 3.0 - p.z, 1e-9);
    }
    // Between nodes: the bilinear value of the cell, within the part of its twist that its split into two
    // triangles does not follow (a quarter of z_a + z_c - z_b - z_d at most).
    for (const auto& [i, j, fu, fv] :
         {std::tuple{5, 10, 0.3, 0.6}, std::tuple{250, 33, 0.5, 0.5}, std::tuple{999, 79, 0.9, 0.2}}) {
        const double za = StraightRoad::height(i, j), zb = StraightRoad::height(i + 1, j);
        const double zc = StraightRoad::height(i + 1, j + 1), zd = StraightRoad::height(i, j + 1);
        const double bilinear = 1 + (1 - fu) * (1 - fv) * za + fu * (1 - fv) * zb + fu * fv * zc + (1 - fu) * fv * zd;
        const double u = StraightRoad::u(i) + 0.1 * fu, v = StraightRoad::v(j) + 0.05 * fv;
        double t = 0.0;
        ASSERT_TRUE(half.road.IntersectRay({10 + u * c - v * s, 5 + u * s + v * c, 3.0}, {0, 0, -1}, 0.0, 4.0, t));
        EXPECT_NEAR(3.0 - t, bilinear, std::abs(za + zc - zb - zd) / 4 + 1e-12) << i << ' ' << j;
    }
    // Quality 1: the drawing is the computation grid.
    const Built full(data, 1.0);
    EXPECT_EQ(full.mesh.points.size(), full.road.points.size());
}

TEST(OpenCrgRoadTest, EveryPayloadKindGivesTheSameRoad)
{
    const DataSet text(StraightRoad::file("LRFI"));
    const Built reference(text, 0.5);
    for (const char* kind : {"LDFI", "KRBI", "KDBI"}) {
        const DataSet other(StraightRoad::file(kind));
        const Built road(other, 0.5);
        ASSERT_TRUE(road.built) << kind;
        ASSERT_EQ(road.road.points.size(), reference.road.points.size());
        for (std::size_t k = 0; k < road.road.points.size(); k += 97)
            ASSERT_EQ(road.road.points[k], reference.road.points[k]) << kind << ' ' << k;
    }
}

TEST(OpenCrgRoadTest, RandomRaysFindTheNearestCell)
{
    // A short stretch of the straight road with a bumpy surface, so that slanted rays cross several cells.
    CrgFile file = StraightRoad::file("LDFI");
    file.road[1] = "REFERENCE_LINE_END_U = 5.0";
    file.records.resize(51);
    for (std::size_t i = 0; i < file.records.size(); ++i)
        for (std::size_t j = 0; j < file.records[i].size(); ++j)
            file.records[i][j] = 0.03 * std::sin(3.1 * i * 0.1) * std::cos(2.3 * j * 0.05) + 0.01 * std::sin(1.7 * j);
    const DataSet data(file);
    const Built built(data, 1.0);
    ASSERT_TRUE(built.built);
    std::vector<rg::RoadQuad> cells;
    for (std::size_t k = 0; k < built.road.elements.size(); ++k)
        cells.push_back(built.road.elements[k]);
    const double c = std::cos(StraightRoad::kPi / 6), s = std::sin(StraightRoad::kPi / 6);
    std::mt19937 random(23);
    std::uniform_real_distribution<double> u(-0.3, 5.3), v(-2.2, 2.2), slope(-0.3, 0.3), tMax(0.1, 1.0);
    int hits = 0;
    for (int k = 0; k < 300; ++k) {
        const double uu = u(random), vv = v(random);
        const Vector3 origin{10 + uu * c - vv * s, 5 + uu * s + vv * c, 1.3};
        const Vector3 direction{slope(random), slope(random), -1.0};
        const double limit = tMax(random);
        const auto expected = BruteForceNearestQuad(cells, origin, direction, 0.0, limit);
        double t = 0.0;
        const bool hit = built.road.IntersectRay(origin, direction, 0.0, limit, t);
        ASSERT_EQ(hit, expected.has_value()) << k;
        if (hit) {
            EXPECT_NEAR(t, *expected, 1e-12) << k;
            ++hits;
        }
    }
    EXPECT_GT(hits, 50);
}

// A flat road of 4 x 4 cells of 1 m (u 0..4, v -2..2 from the origin along x) with one node raised to 1 m: the
// far corner (4, 4), which only cell (3, 3) holds, as its vertex c. Its triangle (a, c, d) rises from 0 at a = (3,
// 1) and d = (3, 2) to 1 at c = (4, 2): over (x, y) its height is x - 3. The heights table must reach that
// corner, and a slanted ray from over the cell beside it must be met there.
TEST(OpenCrgRoadTest, TheFarCornerOfTheLastCellIsMetByVerticalAndSlantedRays)
{
    CrgFile file;
    file.kind = "LDFI";
    file.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_END_U = 4", "REFERENCE_LINE_INCREMENT = 1",
                 "LONG_SECTION_V_RIGHT = -2",  "LONG_SECTION_V_LEFT = 2",  "LONG_SECTION_V_INCREMENT = 1"};
    for (int j = 0; j < 5; ++j)
        file.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    file.records.assign(5, std::vector<double>(5, 0.0));
    file.records[4][4] = 1.0;
    const DataSet data(file);
    const Built built(data, 1.0);
    ASSERT_TRUE(built.built);
    ASSERT_EQ(built.road.elements.size(), 16u);
    struct Case {
        Vector3 origin, direction;
        double tMax, t;  // t by hand; negative: no hit
    };
    const Case cases[] = {
        // Over (3.9, 1.95): the height 0.9.
        {{3.9, 1.95, 2.0}, {0, 0, -1}, 1.2, 1.1},
        // Over (3.5, 1.9): 0.5; stopped above it, no hit.
        {{3.5, 1.9, 2.0}, {0, 0, -1}, 1.4, -1.0},
        {{3.5, 1.9, 2.0}, {0, 0, -1}, 1.6, 1.5},
        // From over cell (2, 2) at (2.9, 0.95), 2.5 high, along (0.5, 0.5, -1): x - 3 = 2.5 - t at t = 26 / 15.
        {{2.9, 0.95, 2.5}, {0.5, 0.5, -1}, 2.0, 26.0 / 15.0},
        // The same ray backwards over the flat cells, from over (3.9, 1.9): it meets the raised triangle at once
        // (height 0.9 under it, 0.95 high above it: x - 3 = 0.95 - t with x = 3.9 - 0.5 t at t = 0.1).
        {{3.9, 1.9, 0.95}, {-0.5, -0.5, -1}, 1.0, 0.1},
        // Over the flat cells the road is at 0.
        {{1.3, -0.4, 0.5}, {0.2, -0.1, -1}, 1.0, 0.5},
    };
    for (const Case& c : cases) {
        double t = -1.0;
        const bool hit = built.road.IntersectRay(c.origin, c.direction, 0.0, c.tMax, t);
        ASSERT_EQ(hit, c.t >= 0) << c.origin.x << ' ' << c.origin.y << ' ' << c.tMax;
        if (hit)
            EXPECT_NEAR(t, c.t, 1e-12) << c.origin.x << ' ' << c.origin.y;
    }
}

// The greatest height over rectangles of nodes, small ones read node by node and large ones through the blocks
// they hold whole, is the greatest of the file's heights there, found by trying every node (the whole grid
// first, as the tire asks for the road's top).
TEST(OpenCrgRoadTest, TheGreatestHeightOverAnyRectangleIsTheFilesOwn)
{
    CrgFile file;
    file.kind = "LDFI";
    file.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_END_U = 6.6", "REFERENCE_LINE_INCREMENT = 0.1",
                 "LONG_SECTION_V_RIGHT = -1",  "LONG_SECTION_V_LEFT = 1",    "LONG_SECTION_V_INCREMENT = 0.05"};
    for (int j = 0; j < 41; ++j)
        file.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    std::mt19937 random(5);
    std::uniform_real_distribution<double> z(-0.05, 0.05);
    file.records.assign(67, std::vector<double>(41));
    for (auto& record : file.records)
        for (double& h : record)
            h = z(random);
    const DataSet data(file);
    const Built built(data, 1.0);
    ASSERT_TRUE(built.built);
    ASSERT_EQ(built.road.heights.rows(), 67u);
    ASSERT_EQ(built.road.heights.columns(), 41u);
    std::uniform_int_distribution<std::size_t> row(0, 66), column(0, 40);
    for (int k = 0; k < 2000; ++k) {
        std::size_t i0 = row(random), i1 = row(random), j0 = column(random), j1 = column(random);
        if (k == 0) {
            i0 = j0 = 0;
            i1 = 66;
            j1 = 40;
        }
        if (i0 > i1)
            std::swap(i0, i1);
        if (j0 > j1)
            std::swap(j0, j1);
        double expected = -std::numeric_limits<double>::infinity();
        for (std::size_t i = i0; i <= i1; ++i)
            for (std::size_t j = j0; j <= j1; ++j)
                expected = std::max(expected, file.records[i][j]);
        // The samples at the nodes are the file's heights within the rounding of u and v; any two of the
        // random heights lie farther apart.
        ASSERT_NEAR(built.road.heights.Max(i0, i1, j0, j1), expected, 1e-13)
            << i0 << ".." << i1 << ", " << j0 << ".." << j1;
    }
}

// Cells of a centimetre: |G| = 1e-8 m^4, which an absolute threshold would drop.
TEST(OpenCrgRoadTest, CentimetreCellsAreHit)
{
    CrgFile file;
    file.kind = "LDFI";
    file.road = {"REFERENCE_LINE_START_U = 0.0", "REFERENCE_LINE_END_U = 0.5", "REFERENCE_LINE_INCREMENT = 0.01",
                 "LONG_SECTION_V_RIGHT = -0.1",  "LONG_SECTION_V_LEFT = 0.1",  "LONG_SECTION_V_INCREMENT = 0.01"};
    for (int j = 0; j < 21; ++j)
        file.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    file.records.assign(51, std::vector<double>(21, 0.02));
    const DataSet data(file);
    const Built built(data, 1.0);
    ASSERT_TRUE(built.built);
    ASSERT_EQ(built.road.elements.size(), 50u * 20u);
    double t = 0.0;
    ASSERT_TRUE(built.road.IntersectRay({0.255, 0.005, 1.0}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_NEAR(t, 0.98, 1e-12);
}

TEST(OpenCrgRoadTest, FarOrUndefinedCoordinatesNeverBecomeCellIndexes)
{
    const DataSet data(StraightRoad::file("KDBI"));
    const Built built(data, 0.5);
    ASSERT_TRUE(built.built);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double t = 0.0;
    EXPECT_FALSE(built.road.IntersectRay({1e12, -1e12, 1.0}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_FALSE(built.road.IntersectRay({nan, 5.0, 1.0}, {0, 0, -1}, 0.0, 2.0, t));
    EXPECT_FALSE(built.road.IntersectRay({1e300, 1e300, 1.0}, {1e300, 0, -1}, 0.0, 2.0, t));
}

TEST(OpenCrgRoadTest, NoQueryWithoutALiveContactPoint)
{
    const DataSet data(StraightRoad::file("LRFI"));
    Built built(data, 0.5);
    ASSERT_TRUE(built.built);
    const Vector3& p = built.road.points[40];
    double t = 0.0;
    ASSERT_TRUE(built.road.IntersectRay({p.x, p.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));
    built.road.Detach();
    EXPECT_FALSE(built.road.IntersectRay({p.x, p.y, 3.0}, {0, 0, -1}, 0.0, 4.0, t));
}

TEST(OpenCrgRoadTest, AReleasedDataSetFailsTheBuild)
{
    int id = 0;
    {
        const DataSet data(StraightRoad::file("LRFI"));
        id = data.id;
    }
    CoordinateFrame frame;
    rg::OpenCRG road(&frame, id, nullptr, 0.5);
    EXPECT_FALSE(road.Build());
}

}  // namespace

// A road as users bring them from a survey: 200 m by 4 m at 1 cm, 20001 x 401 heights in binary floats. The
// whole grid is sampled, and a wheel's ray anywhere on it meets the height of the file.
TEST(OpenCrgRoadTest, ARoadOf200By4MetresAtOneCentimetreIsSampledWhole)
{
    auto height = [](int i, int j) {
        return static_cast<double>(static_cast<float>(0.02 * std::sin(2 * M_PI * 0.01 * i / 5) + 0.001 * j));
    };
    CrgFile file;
    file.kind = "KRBI";
    file.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_END_U = 200", "REFERENCE_LINE_INCREMENT = 0.01",
                 "LONG_SECTION_V_RIGHT = -2",  "LONG_SECTION_V_LEFT = 2",    "LONG_SECTION_V_INCREMENT = 0.01"};
    for (int j = 0; j <= 400; ++j)
        file.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    file.records.assign(20001, std::vector<double>(401));
    for (int i = 0; i <= 20000; ++i)
        for (int j = 0; j <= 400; ++j)
            file.records[i][j] = height(i, j);
    const DataSet data(file);
    file.records.clear();
    const Built built(data, 0.5);
    ASSERT_TRUE(built.built);
    EXPECT_EQ(built.road.points.size(), 20001u * 401u);
    EXPECT_EQ(built.road.elements.size(), 20000u * 400u);
    // In the cells at the corners and inside: the bilinear value, within a quarter of the cell's twist.
    for (const auto& [i, j] : {std::pair{0, 0}, std::pair{19999, 399}, std::pair{12345, 77}, std::pair{3, 398}}) {
        const double fu = 0.2, fv = 0.7;
        const double za = height(i, j), zb = height(i + 1, j), zc = height(i + 1, j + 1), zd = height(i, j + 1);
        const double bilinear = (1 - fu) * (1 - fv) * za + fu * (1 - fv) * zb + fu * fv * zc + (1 - fu) * fv * zd;
        double t = 0.0;
        ASSERT_TRUE(built.road.IntersectRay({0.01 * (i + fu), -2 + 0.01 * (j + fv), 1.0}, {0, 0, -1}, 0.0, 2.0, t))
            << i << ' ' << j;
        EXPECT_NEAR(1.0 - t, bilinear, std::abs(za + zc - zb - zd) / 4 + 1e-9) << i << ' ' << j;
    }
}
