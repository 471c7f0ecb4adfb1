// Surfaces read from model text: the function surface passes through f at its grid and its kernel
// sheet has the closed-form area of the plane it samples; copies move only the frame.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "base/TextCodec.h"
#include "geometry/ru/Queries.h"
#include "geometry/surfaces/SurfaceConstructions.h"
#include "geometry/surfaces/TableSurface.h"
#include "model/core/KernelSession.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"
#include "tests/support/TempDir.h"

namespace {

using namespace vectorplane_test;

std::string ReadFixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "solids.mlr"); }

TEST(SurfaceText, FunctionSurfacePassesThroughItsGridAndHasThePlaneArea)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    auto* w = model.Find<dmsSurfaceFunctionXY>("W");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->BringUpToDate());
    EXPECT_EQ(w->m_N1, 3u);
    EXPECT_EQ(w->m_N2, 5u);
    EXPECT_EQ(w->m_surface_style, 2);
    ASSERT_EQ(w->points.size(), 15u);
    // x outer from -1 by 1, y inner from -1 by 0.5; z = x / 2.
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 5; ++j) {
            const Vector3& p = w->points[i * 5 + j];
            EXPECT_NEAR(p.x, -1.0 + i, 1e-12);
            EXPECT_NEAR(p.y, -1.0 + 0.5 * j, 1e-12);
            EXPECT_NEAR(p.z, p.x * 0.5, 1e-12);
        }
    // The plane z = x/2 over 2 × 2: area 4·√(1 + 1/4).
    const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
    ASSERT_TRUE(context);
    MassInertia mip;
    double area = 0;
    ASSERT_EQ(ru::get_mip_and_area(*context, w->m_rgk_body_in_LSK, 1.0, mip, area), 0);
    EXPECT_NEAR(area, 4.0 * std::sqrt(1.25), 1e-6);
}

TEST(SurfaceText, CopiesMoveTurnAndMirrorTheFrame)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
    auto* moved = model.Find<dmsSurface>("WM");
    ASSERT_TRUE(moved && moved->BringUpToDate());
    ExpectNear(moved->m_LSK_in_SKP.origin, {0, 0, 1});
    auto* turned = model.Find<dmsSurface>("WR");
    ASSERT_TRUE(turned && turned->BringUpToDate());
    ExpectNear(turned->m_LSK_in_SKP.axes.column(0), {0, 1, 0});
    auto* mirrored = model.Find<dmsSurface>("WMi");
    ASSERT_TRUE(mirrored && mirrored->BringUpToDate());
    ExpectNear(mirrored->m_LSK_in_SKP.axes.column(0), {-1, 0, 0});
    ExpectNear(mirrored->m_LSK_in_SKP.axes.column(1), {0, 1, 0});
}

// A plane in place of the source surface: each copy refuses it with its own text (the turned copy's
// text has no full stop), and builds nothing.
TEST(SurfaceText, CopiesOfAPlaneAreRefusedWithTheirOwnText)
{
    const struct {
        const char* statement;
        const char* text;
    } cases[] = {
        {"surface X = mirror(yz, yz);\n", "Для отражения плоскостей используйте аналогичный метод."},
        {"surface X = move(yz, ez, 1 [m]);\n", "Для перемещения плоскостей используйте аналогичный метод."},
        {"surface X = rotate(yz, ez, 90 [deg]);\n", "Для вращения плоскостей используйте аналогичный метод"},
    };
    for (const auto& c : cases) {
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(ReadFixture()), 0) << model.Messages();
        model.ClearCodes();
        model.Read(c.statement);
        const std::string messages = toUtf8(model.Messages());
        const std::string expected = std::string("E: Данный метод принимает только поверхности. ") + c.text;
        const auto at = messages.find(expected);
        ASSERT_NE(at, std::string::npos) << c.statement << messages;
        // the rotated copy's text ends without a full stop
        EXPECT_NE(messages.substr(at + expected.size(), 1), ".") << c.statement << messages;
        auto* x = model.Find<dmsSurface>("X");
        if (x) {
            EXPECT_TRUE(x->m_rgk_body_in_LSK.IsEmpty()) << c.statement;
        }
    }
}

// Without sizes and counts the grid is 1 m × 1 m of 2 × 2 points at ±0.5 m; counts are rounded up.
TEST(SurfaceText, FunctionSurfaceGridDefaultsAndRoundedCounts)
{
    const struct {
        const char* keys;
        double l1;
        std::uint64_t n1, n2;
    } cases[] = {
        {"", 1.0, 2, 2},
        {", n1 = 2.2", 1.0, 3, 2},
        {", n1 = 1.5, n2 = 4", 1.0, 2, 4},
        {", l1 = 3 [m]", 3.0, 2, 2},
    };
    for (const auto& c : cases) {
        VectorPlaneModel model;
        ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\n"
                             "function f(x[m], y[m]) = #x;\n"),
                  0)
            << model.Messages();
        ASSERT_EQ(model.Read(std::string("surface S = functionXY(C, f") + c.keys + ");\n"), 0)
            << c.keys << model.Messages();
        auto* s = model.Find<dmsSurfaceFunctionXY>("S");
        ASSERT_TRUE(s) << c.keys;
        EXPECT_EQ(s->m_L1, c.l1) << c.keys;
        EXPECT_EQ(s->m_L2, 1.0) << c.keys;
        EXPECT_EQ(s->m_N1, c.n1) << c.keys;
        EXPECT_EQ(s->m_N2, c.n2) << c.keys;
        ASSERT_EQ(s->points.size(), c.n1 * c.n2) << c.keys;
        EXPECT_EQ(s->points.front().x, -c.l1 / 2) << c.keys;
        EXPECT_EQ(s->points.front().y, -0.5) << c.keys;
        EXPECT_NEAR(s->points.back().x, c.l1 / 2, 1e-15) << c.keys;
        EXPECT_NEAR(s->points.back().y, 0.5, 1e-15) << c.keys;
    }
}

TEST(SurfaceText, GridCountBelowTwoAndConstructionsNotBuiltYet)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\nfunction f(x[m], y[m]) = #x;\n"), 0)
        << model.Messages();
    model.ClearCodes();
    model.Read("surface S = functionXY(C, f, n1 = 1);\n");
    EXPECT_TRUE(model.Logged(12, 5)) << model.Messages();
}

// A grid of rows × perRow points in the plane z = height, row after row, as a .tbl text.
std::string GridTable(int rows, int perRow, double height)
{
    std::string text = "3 x[m] y[m] z[m]\n";
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < perRow; ++k)
            text += std::to_string(k) + " " + std::to_string(r) + " " + std::to_string(height) + "\n";
    return text;
}

struct TableModel : VectorPlaneModel {
    mekvora::test::TempDir dir;
    std::filesystem::path file = dir / "grid.tbl";
    std::string Prepare(const std::string& key)
    {
        const std::string path = fromUtf8(file.string());
        EXPECT_EQ(Read("point O = point(0, 0, 0);\nnode C = node(O, 0, 0, 0);\nstring path = \"" + path + "\";\n"), 0)
            << Messages();
        ClearCodes();
        return "surface T = tableSurface(C, path" + key + ");\n";
    }
};

TEST(TableSurfaceText, RowsFromTheSpacingOrFromQPointsAndTheFileIsReadAgainWhenItChanges)
{
    TableModel model;
    const std::string statement = model.Prepare("");
    mekvora::test::writeFile(model.dir / "grid.tbl", GridTable(3, 4, 0.5));
    ASSERT_EQ(model.Read(statement), 0) << model.Messages();
    auto* t = model.Find<dmsTableSurface>("T");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->pointsPerRow, 4u);
    ASSERT_EQ(t->points.size(), 12u);
    EXPECT_EQ(t->points[5].x, 1.0);
    EXPECT_EQ(t->points[5].y, 1.0);
    EXPECT_EQ(t->points[5].z, 0.5);
    // A 3 × 2 plane: its area.
    const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
    MassInertia mip;
    double area = 0;
    ASSERT_EQ(ru::get_mip_and_area(*context, t->m_rgk_body_in_LSK, 1.0, mip, area), 0);
    EXPECT_NEAR(area, 6.0, 1e-6);

    // The file gets a new text and a new time: the next check reads it again.
    mekvora::test::writeFile(model.dir / "grid.tbl", GridTable(3, 4, 2.0));
    std::filesystem::last_write_time(model.dir / "grid.tbl", std::filesystem::last_write_time(model.dir / "grid.tbl") +
                                                                 std::chrono::seconds(5));
    ASSERT_TRUE(t->Verify()) << model.Messages();
    EXPECT_EQ(t->points[5].z, 2.0);
}

// Angle columns make cylindrical (angle, radius, z) or spherical (azimuth, angle from Z, radius) points;
// an angle in degrees is taken in radians. Rows of 4 (qPoints), 3 rows; point 5 is row 1, point 1.
TEST(TableSurfaceText, AngleColumnsGiveCylindricalAndSphericalPoints)
{
    const double d = M_PI / 180.0;
    std::string cylinder = "3 a[deg] r[m] z[m]\n", sphere = "3 phi[rad] theta[rad] r[m]\n";
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k) {
            cylinder += std::to_string(30 * k) + " 2 " + std::to_string(r) + "\n";
            sphere += std::to_string(0.3 * k) + " " + std::to_string(0.5 + 0.5 * r) + " 2\n";
        }
    const struct {
        const std::string& table;
        Vector3 point5;
    } cases[] = {
        {cylinder, {2 * std::cos(30 * d), 2 * std::sin(30 * d), 1}},
        {sphere, {2 * std::sin(1.0) * std::cos(0.3), 2 * std::sin(1.0) * std::sin(0.3), 2 * std::cos(1.0)}},
    };
    for (const auto& c : cases) {
        TableModel model;
        const std::string statement = model.Prepare(", qPoints = 4");
        mekvora::test::writeFile(model.dir / "grid.tbl", c.table);
        ASSERT_EQ(model.Read(statement), 0) << c.table << model.Messages();
        auto* t = model.Find<dmsTableSurface>("T");
        ASSERT_TRUE(t);
        ASSERT_EQ(t->points.size(), 12u);
        EXPECT_NEAR(t->points[5].x, c.point5.x, 1e-12) << c.table;
        EXPECT_NEAR(t->points[5].y, c.point5.y, 1e-12) << c.table;
        EXPECT_NEAR(t->points[5].z, c.point5.z, 1e-12) << c.table;
    }
}

// A check with the file untouched (same path, same time) keeps the points it holds, even when the
// text behind them was changed under the old time.
TEST(TableSurfaceText, AnUnchangedFileIsNotReadAgain)
{
    TableModel model;
    const std::string statement = model.Prepare("");
    const auto file = model.dir / "grid.tbl";
    mekvora::test::writeFile(file, GridTable(3, 4, 0.5));
    ASSERT_EQ(model.Read(statement), 0) << model.Messages();
    auto* t = model.Find<dmsTableSurface>("T");
    ASSERT_TRUE(t);
    const auto time = std::filesystem::last_write_time(file);
    mekvora::test::writeFile(file, GridTable(3, 4, 7.0));
    std::filesystem::last_write_time(file, time);
    ASSERT_TRUE(t->Verify()) << model.Messages();
    ASSERT_EQ(t->points.size(), 12u);
    EXPECT_EQ(t->points[5].z, 0.5);
}

TEST(TableSurfaceText, FaultsAreReported)
{
    const struct {
        std::string table;
        const char* key;
        int group, code;
    } cases[] = {
        {GridTable(3, 4, 0), ", qPoints = 5", 14, 6},
        {GridTable(1, 4, 0), ", qPoints = 4", 14, 7},
        {GridTable(3, 4, 0), ", qPoints = 1", 14, 4},
        {GridTable(3, 4, 0), ", qPoints = 1e300", 14, 4},
        {"2 x[m] y[m]\n0 0\n1 0\n2 0\n3 0\n", "", 14, 13},
        {"3 x[m] y[m] z[m]\n0 0 0\n1 0 0\n2 0 0\n", "", 14, 14},
        {"3 x[m] y[s] z[m]\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n", "", 13, 6},
        {"3 x[m] y[m] z[m]\n0 0 0\n0 0 0\n2 0 0\n0 1 0\n", "", 14, 12},
        {"3 x[m] y[m] z[m]\n0 0 0\n0 0 0\n2 0 0\n0 1 0\n", "", 14, 5},
        {"3 x[m] a[rad] z[m]\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n", "", 13, 6},
    };
    for (const auto& c : cases) {
        TableModel model;
        const std::string statement = model.Prepare(c.key);
        mekvora::test::writeFile(model.dir / "grid.tbl", c.table);
        model.Read(statement);
        EXPECT_TRUE(model.Logged(c.group, c.code)) << c.key << "\n" << c.table << model.Messages();
    }
}

TEST(TableSurfaceText, AMissingFileIsReportedByItsName)
{
    TableModel model;
    const std::string statement = model.Prepare("");
    model.Read(statement);
    EXPECT_TRUE(model.Logged(40, 6)) << model.Messages();
    EXPECT_NE(model.Messages().find("grid.tbl"), std::string::npos) << model.Messages();
}

// A file gone from its place (moved away, deleted) under the same name leaves the points last read from it: the
// next check keeps the surface as it was and reads the file again once it is back with a new time.
TEST(TableSurfaceText, AFileGoneFromItsPlaceLeavesThePointsLastRead)
{
    TableModel model;
    const std::string statement = model.Prepare("");
    const auto file = model.dir / "grid.tbl";
    mekvora::test::writeFile(file, GridTable(3, 4, 0.5));
    ASSERT_EQ(model.Read(statement), 0) << model.Messages();
    auto* t = model.Find<dmsTableSurface>("T");
    ASSERT_TRUE(t);
    const auto time = std::filesystem::last_write_time(file);
    std::filesystem::remove(file);
    model.ClearCodes();
    ASSERT_TRUE(t->Verify()) << model.Messages();
    EXPECT_FALSE(model.Logged(40, 6)) << model.Messages();
    ASSERT_EQ(t->points.size(), 12u);
    EXPECT_EQ(t->points[5].z, 0.5);
    EXPECT_FALSE(t->m_rgk_body_in_LSK.IsEmpty());

    mekvora::test::writeFile(file, GridTable(3, 4, 2.0));
    std::filesystem::last_write_time(file, time + std::chrono::seconds(5));
    ASSERT_TRUE(t->Verify()) << model.Messages();
    EXPECT_EQ(t->points[5].z, 2.0);
}

// A file that opens but holds a value that is no number is reported by the table reader at its row and column;
// it was also reported as a file that could not be opened (40,6).
TEST(TableSurfaceText, AFaultyTextIsReportedWhereItIsAndNotAsAFileThatCannotBeOpened)
{
    TableModel model;
    const std::string statement = model.Prepare("");
    mekvora::test::writeFile(model.dir / "grid.tbl", "3 x[m] y[m] z[m]\n0 0 0\n1 0 0\n2 zz 0\n0 1 0\n1 1 0\n");
    model.Read(statement);
    EXPECT_FALSE(model.Logged(40, 6)) << model.Messages();
    EXPECT_NE(model.Messages().find("grid.tbl"), std::string::npos) << model.Messages();
}

// A point's coordinate written "nan" is refused at its line and column (it was reported as rows of
// different point counts, with no place in the file).
TEST(TableSurfaceText, ACoordinateThatIsNoNumberIsRefusedAtItsLine)
{
    TableModel model;
    const std::string statement = model.Prepare("");
    mekvora::test::writeFile(model.dir / "grid.tbl",
                             "3 x[m] y[m] z[m]\n0 0 0\n1 0 0\n2 0 0\n0 1 0\n1 1 nan\n2 1 0\n0 2 0\n1 2 0\n2 2 0\n");
    EXPECT_NE(model.Read(statement), 0);
    const std::string messages = toUtf8(model.Messages());
    EXPECT_FALSE(model.Logged(14, 5)) << messages;
    EXPECT_FALSE(model.Logged(14, 6)) << messages;
    EXPECT_NE(messages.find("grid.tbl"), std::string::npos) << messages;
    EXPECT_NE(messages.find("строка - 6, колонка - 5"), std::string::npos) << messages;
}

// A table in a folder named in Cyrillic letters (held by the model in Windows-1251) is read there, and
// read again when it changes.
TEST(TableSurfaceText, AFileInAFolderWithACyrillicNameIsReadAgainWhenItChanges)
{
    TableModel model;
    std::filesystem::create_directories(model.dir / "Сетки");
    model.file = model.dir / "Сетки" / "сетка.tbl";
    const std::string statement = model.Prepare("");
    mekvora::test::writeFile(model.file, GridTable(3, 4, 0.5));
    ASSERT_EQ(model.Read(statement), 0) << model.Messages();
    auto* t = model.Find<dmsTableSurface>("T");
    ASSERT_TRUE(t);
    ASSERT_EQ(t->points.size(), 12u);
    EXPECT_EQ(t->points[5].z, 0.5);

    mekvora::test::writeFile(model.file, GridTable(3, 4, 2.0));
    std::filesystem::last_write_time(model.file,
                                     std::filesystem::last_write_time(model.file) + std::chrono::seconds(5));
    ASSERT_TRUE(t->Verify()) << model.Messages();
    EXPECT_EQ(t->points[5].z, 2.0);
}

}  // namespace
