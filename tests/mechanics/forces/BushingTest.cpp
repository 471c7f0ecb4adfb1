// The bushing: its linear law from tabulated curves with damping, its balance, and the refusals of
// its bushing file (root, duplicate curves, unsorted or narrow tables, damping units, missing curves).
#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <random>
#include <string>

#include "base/TextCodec.h"
#include "mechanics/forces/Bushing.h"
#include "tests/mechanics/forces/TwoBodyElement.h"
#include "tests/support/TempDir.h"

using namespace twobody;

namespace {

const std::string kNodes = R"(
node N = nodeXY(P1, V, VY);
node NT = nodeXY(P1, VY, VZ);
)";

std::string Statement(const char* node, const char* file)
{
    const std::string path = (mekvora::test::dataDir() / "bushing" / file).string();
    return kNodes + "force S = silentBlock(B1, " + node + ", B2, \"" + path + "\");";
}

}  // namespace

TEST(Bushing, LinearCurvesRestoreAlongTheNodeAxes)
{
    struct Case {
        const char* node;
        Vector3 x;  // the node's x axis, global
        Vector3 z;  // the node's z axis, global
    };
    for (const Case& c : {Case{"N", {1, 0, 0}, {0, 0, 1}}, Case{"NT", {0, 1, 0}, {1, 0, 0}}}) {
        Element s;
        ASSERT_EQ(s.Read(Statement(c.node, "linear.sbl")), 0) << c.node;
        auto* bushing = dynamic_cast<dmsSilentBlock*>(s.element);
        ASSERT_NE(bushing, nullptr);
        EXPECT_TRUE(bushing->CurvesLoaded());
        EXPECT_DOUBLE_EQ(bushing->damping[0], 50.0);
        EXPECT_DOUBLE_EQ(bushing->damping[5], 2.0);
        // The design position carries the curves' values at zero: nothing.
        ASSERT_TRUE(s.Evaluate());
        ExpectVector(s.On(1).force, {}, 1e-9, c.node);
        ExpectVector(s.On(1).moment, {}, 1e-9, c.node);
        // Body 2 moved 1 mm along the node's x axis: the first body sits at -1 mm in the second's
        // frame, and 1e5 N/m gives -100 N on body 2, +100 N on body 1.
        Pose p;
        p.shift = 0.001 * c.x;
        ASSERT_TRUE(s.Evaluate(p));
        ExpectVector(s.On(1).force, -100.0 * c.x, 1e-6, c.node);
        ExpectVector(s.On(0).force, 100.0 * c.x, 1e-6, c.node);
        EXPECT_TRUE(s.element->IsBalanced()) << c.node;
        // Body 2 turned 1 mrad about the node's z axis: 1e5 N·m/rad gives -100 N·m on body 2.
        Pose t;
        t.turn = Turn(c.z, 0.001);
        ASSERT_TRUE(s.Evaluate(t));
        ExpectVector(s.On(1).moment, -100.0 * c.z, 1e-6, c.node);
        ExpectVector(s.On(0).moment, 100.0 * c.z, 1e-6, c.node);
        // Damping at rest pose: 50 N·s/m at 1 m/s along x, 2 N·m·s/rad at 3 rad/s about z.
        Pose v;
        v.v2 = c.x;
        v.w2 = 3.0 * c.z;
        ASSERT_TRUE(s.Evaluate(v));
        ExpectVector(s.On(1).force, -50.0 * c.x, 1e-9, c.node);
        ExpectVector(s.On(1).moment, -6.0 * c.z, 1e-9, c.node);
    }
}

TEST(Bushing, BalancedAtRandomPosesAndVelocities)
{
    Element s;
    ASSERT_EQ(s.Read(Statement("NT", "linear.sbl")), 0);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> any(-1, 1);
    for (int k = 0; k < 20; ++k) {
        Pose p;
        p.shift = {0.01 * any(random), 0.01 * any(random), 0.01 * any(random)};
        p.turn = Turn(Vector3{0.36, 0.48, 0.8}, 0.01 * any(random));
        p.v1 = {any(random), any(random), any(random)};
        p.v2 = {any(random), any(random), any(random)};
        p.w1 = {any(random), any(random), any(random)};
        p.w2 = {any(random), any(random), any(random)};
        ASSERT_TRUE(s.Evaluate(p));
        EXPECT_TRUE(s.element->IsBalanced()) << k;
    }
}

TEST(Bushing, FaultyFilesAreRefusedWithTheirMessage)
{
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"wrongroot.sbl", "неизвестный корневой тег 'Bushing'"},
        {"duplicate.sbl", "должно быть не более одного тега 'Fx_Curve'"},
        {"unsorted.sbl", "должна быть отсортирована в порядке возрастания аргумента"},
        {"forcedamping.sbl", "ошибка чтения значений коэффициентов демпфирования"},
        {"baredamping.sbl", "ошибка чтения значений коэффициентов демпфирования"},
        {"onecolumn.sbl", "неправильное количество столбцов"},
        {"fivecurves.sbl", "неправильное количество столбцов"},
        {"absent.sbl", "Ошибка при чтении XML-файла"},
    };
    for (const Case& c : cases) {
        Element s;
        FlushedMessages messages;
        EXPECT_NE(s.Read(Statement("N", c.file)), 0) << c.file;
        EXPECT_TRUE(messages.Contains(c.message)) << c.file;
    }
}

TEST(Bushing, FaultsInTheRootKeepTheCurvesAndFaultsInACurveDropThemAll)
{
    namespace fs = std::filesystem;
    mekvora::test::TempDir dir;
    const fs::path data = mekvora::test::dataDir() / "bushing";
    for (const char* table : {"linear.tbl", "zero.tbl", "unsorted.tbl"})
        fs::copy_file(data / table, dir / table);
    const fs::path file = dir / "block.sbl";
    const auto use = [&](const char* fixture) {
        mekvora::test::writeFile(file, mekvora::test::readFile(data / fixture));
    };
    use("linear.sbl");
    Element s;
    ASSERT_EQ(s.Read(kNodes + "force S = silentBlock(B1, N, B2, \"" + file.string() + "\");"), 0);
    auto* bushing = dynamic_cast<dmsSilentBlock*>(s.element);
    ASSERT_NE(bushing, nullptr);

    use("forcedamping.sbl");
    EXPECT_FALSE(bushing->Verify());
    EXPECT_TRUE(bushing->CurvesLoaded());
    EXPECT_DOUBLE_EQ(bushing->damping[0], 50.0);
    Pose p;
    p.shift = {0.001, 0, 0};
    ASSERT_TRUE(s.Evaluate(p));
    ExpectVector(s.On(1).force, {-100, 0, 0}, 1e-6, "kept curves");

    use("unsorted.sbl");
    EXPECT_FALSE(bushing->Verify());
    EXPECT_FALSE(bushing->CurvesLoaded());
    FlushedMessages messages;
    EXPECT_FALSE(s.Evaluate(p));
    EXPECT_TRUE(messages.Contains("Невозможно рассчитать силовой элемент"));

    use("linear.sbl");
    // The model is verified in its design position.
    s.Place({});
    ASSERT_TRUE(bushing->Verify());
    ASSERT_TRUE(s.Evaluate(p));
    ExpectVector(s.On(1).force, {-100, 0, 0}, 1e-6, "read again");
}

// The model names the bushing file in 8-bit text (Windows-1251): in a folder with a Cyrillic name the
// file and its curves are read, and read again when the file changes.
TEST(Bushing, AFileInAFolderWithACyrillicNameIsReadAndReadAgain)
{
    namespace fs = std::filesystem;
    mekvora::test::TempDir dir;
    const fs::path data = mekvora::test::dataDir() / "bushing";
    const fs::path folder = dir / "Втулки";
    fs::create_directories(folder);
    for (const char* table : {"linear.tbl", "zero.tbl"})
        fs::copy_file(data / table, folder / table);
    const fs::path file = folder / "втулка.sbl";
    mekvora::test::writeFile(file, mekvora::test::readFile(data / "linear.sbl"));
    Element s;
    ASSERT_EQ(s.Read(kNodes + "force S = silentBlock(B1, N, B2, \"" + fromUtf8(file.string()) + "\");"), 0);
    auto* bushing = dynamic_cast<dmsSilentBlock*>(s.element);
    ASSERT_NE(bushing, nullptr);
    EXPECT_TRUE(bushing->CurvesLoaded());
    EXPECT_DOUBLE_EQ(bushing->damping[0], 50.0);
    Pose p;
    p.shift = {0.001, 0, 0};
    ASSERT_TRUE(s.Evaluate(p));
    ExpectVector(s.On(1).force, {-100, 0, 0}, 1e-6, "read");

    std::string text = mekvora::test::readFile(data / "linear.sbl");
    text.replace(text.find("\"50 [N s/m]\""), 12, "\"70 [N s/m]\"");
    mekvora::test::writeFile(file, text);
    s.Place({});
    ASSERT_TRUE(bushing->Verify());
    EXPECT_DOUBLE_EQ(bushing->damping[0], 70.0);
}

// The bushing file names its curve files with Cyrillic names: in UTF-8 (the XML default), relative to the
// bushing file's folder or absolute, and in a file declared in Windows-1251, whose bytes the XML reader passes
// unchanged. Every form finds the tables: 1e5 N/m gives -100 N at 1 mm.
TEST(Bushing, CurveFilesWithCyrillicNamesAreFound)
{
    namespace fs = std::filesystem;
    mekvora::test::TempDir dir;
    const fs::path data = mekvora::test::dataDir() / "bushing";
    const fs::path folder = dir / "Втулки";
    fs::create_directories(folder / "Кривые");
    fs::copy_file(data / "linear.tbl", folder / "Кривые" / "жёсткость.tbl");
    fs::copy_file(data / "zero.tbl", folder / "ноль.tbl");
    const std::string utf8 = mekvora::test::readFile(data / "linear.sbl");
    const auto named = [&utf8](const std::string& linear, const std::string& zero) {
        std::string text = utf8;
        for (std::size_t at; (at = text.find(">linear.tbl<")) != std::string::npos;)
            text.replace(at + 1, 10, linear);
        for (std::size_t at; (at = text.find(">zero.tbl<")) != std::string::npos;)
            text.replace(at + 1, 8, zero);
        return text;
    };
    const std::string absolute = (folder / "Кривые" / "жёсткость.tbl").string();
    std::string cp1251 = fromUtf8(named("Кривые/жёсткость.tbl", "ноль.tbl"));
    cp1251.replace(cp1251.find("UTF-8"), 5, "windows-1251");
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"relative, UTF-8", named("Кривые/жёсткость.tbl", "ноль.tbl")},
        {"relative with a backslash, UTF-8", named("Кривые\\жёсткость.tbl", "./ноль.tbl")},
        {"absolute, UTF-8", named(absolute, "ноль.tbl")},
        {"relative, Windows-1251", cp1251},
    };
    for (const auto& c : cases) {
        const fs::path file = folder / "втулка.sbl";
        mekvora::test::writeFile(file, c.text);
        Element s;
        ASSERT_EQ(s.Read(kNodes + "force S = silentBlock(B1, N, B2, \"" + fromUtf8(file.string()) + "\");"), 0)
            << c.what;
        auto* bushing = dynamic_cast<dmsSilentBlock*>(s.element);
        ASSERT_NE(bushing, nullptr) << c.what;
        EXPECT_TRUE(bushing->CurvesLoaded()) << c.what;
        Pose p;
        p.shift = {0.001, 0, 0};
        ASSERT_TRUE(s.Evaluate(p)) << c.what;
        ExpectVector(s.On(1).force, {-100, 0, 0}, 1e-6, c.what);
    }
}

// Damping coefficients written in other units are held in SI: 0.1 kgf s/m is 0.980665 N s/m, 1 lbf s/in
// is 4.44822 / 0.0254 N s/m (the unit table's pound-force), 1e5 din s/cm is 100 N s/m; 1 kgf m s/rad is 9.80665 N m
// s/rad, 1 N m s/deg is 180/π N m s/rad and 1e7 din cm s/rad is 1 N m s/rad. At 1 m/s along x the first body is pushed
// back with 0.980665 N.
TEST(Bushing, DampingWrittenInOtherUnitsIsHeldInSI)
{
    namespace fs = std::filesystem;
    mekvora::test::TempDir dir;
    const fs::path data = mekvora::test::dataDir() / "bushing";
    for (const char* table : {"linear.tbl", "zero.tbl"})
        fs::copy_file(data / table, dir / table);
    std::string text = mekvora::test::readFile(data / "linear.sbl");
    const auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("Fx_damping=\"50 [N s/m]\"", "Fx_damping=\"0.1 [kgf s / m]\"");
    replace("Fy_damping=\"0 [N s/m]\"", "Fy_damping=\"1 [lbf s / in]\"");
    replace("Fz_damping=\"0 [N s/m]\"", "Fz_damping=\"1e5 [din s / cm]\"");
    replace("Mx_damping=\"0 [N m s / rad]\"", "Mx_damping=\"1 [kgf m s / rad]\"");
    replace("My_damping=\"0 [N m s / rad]\"", "My_damping=\"1 [N m s / deg]\"");
    replace("Mz_damping=\"2 [N m s / rad]\"", "Mz_damping=\"1e7 [din cm s / rad]\"");
    const fs::path file = dir / "units.sbl";
    mekvora::test::writeFile(file, text);
    Element s;
    ASSERT_EQ(s.Read(kNodes + "force S = silentBlock(B1, N, B2, \"" + fromUtf8(file.string()) + "\");"), 0);
    auto* bushing = dynamic_cast<dmsSilentBlock*>(s.element);
    ASSERT_NE(bushing, nullptr);
    const double expected[6] = {0.980665, 4.44822 / 0.0254, 100, 9.80665, 180 / std::numbers::pi, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(bushing->damping[i], expected[i], 1e-9 * expected[i]) << i;
    Pose v;
    v.v2 = {1, 0, 0};
    ASSERT_TRUE(s.Evaluate(v));
    ExpectVector(s.On(1).force, {-0.980665, 0, 0}, 1e-9, "damping");
}
