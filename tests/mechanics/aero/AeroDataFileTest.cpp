// Element 10 and its "Aero_Part" data file: the quantities of the root, the load from the three tables by
// hand, the reload rule, the packed project, and each message of a bad file with the element keeping the
// tables it had.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "mechanics/aero/AeroDataFiles.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/sources/ModelSource.h"
#include "tests/mechanics/aero/AeroFixture.h"

namespace {

namespace fs = std::filesystem;
constexpr double qS = 122.5;

// Cx 0.3, Cn 2·α and mb 0.5·α over α in 0 .. 3.2 rad and M in 0 .. 1.
std::string Table(const char* name, double atEnd)
{
    const std::string end = std::to_string(atEnd), start = atEnd == 0.3 ? "0.3" : "0";
    return std::string("<") + name + ">\n2 " + name + " [] alpha [rad] 0 3.2 M []\n0 " + start + " " + end + "\n1 " +
           start + " " + end + "\n</" + name + ">\n";
}

std::string GoodFile(const std::string& x = "-0.5 [m]")
{
    return "<?xml version=\"1.0\"?>\n<Aero_Part La=\"2 [m]\" Sa=\"500000 [mm2]\" x=\"" + x + "\">\n" +
           Table("Cx", 0.3) + Table("Cn", 6.4) + Table("mb", 1.6) + "</Aero_Part>\n";
}

class AeroFile : public AeroTest {
protected:
    void SetUp() override
    {
        AeroTest::SetUp();
        dir = fs::temp_directory_path() / ("aero63-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        saved = GetModelSourceServices();
    }
    void TearDown() override
    {
        SetModelSourceServices(saved);
        std::error_code ec;
        fs::remove_all(dir, ec);
        AeroTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The ball with element 10 on the axis (0.8, 0.6, 0) in a flow of 20 m/s along +X.
    dmsAerodynamics10* Element10(const std::string& file)
    {
        EXPECT_EQ(Read(Air(20) + Ball() +
                       "vector axis = vector(0.8, 0.6, 0);\n"
                       "force aero = aerodynamics10(air, ball, P, axis, \"" +
                       file + "\");\n"),
                  0)
            << Last();
        return Element<dmsAerodynamics10>();
    }
    // The ball with element 10 on the axis +X in a flow of `speed` from θ in the XY plane (αS = θ, n = +Y,
    // t = +Z); null when the model is not read or the file not loaded.
    dmsAerodynamics10* Element10OnX(const std::string& file, double speed, double theta)
    {
        const std::string flow = std::to_string(-std::cos(theta)) + ", " + std::to_string(-std::sin(theta)) + ", 0";
        EXPECT_EQ(Read(Air(speed, flow) + Ball() + "vector axis = vector(1, 0, 0);\n" +
                       "force aero = aerodynamics10(air, ball, P, axis, \"" + file + "\");\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics10>();
        EXPECT_TRUE(aero && aero->Loaded()) << Last();
        return aero && aero->Loaded() ? aero : nullptr;
    }
    // The load of the rising Cx grid over α and M (cx = 0.2 + 0.4·α/90° + 2·M), Cn 0.5 and mb 0.1 on La 2 m and
    // Sa 0.5 m² at `speed` from θ.
    static void ExpectRisingGridLoad(const Wrench& w, double speed, double theta)
    {
        const double degrees = theta * 180 / std::numbers::pi;
        const double mach = speed / 340, q = 0.5 * 1.225 * speed * speed * 0.5;
        const double cx = 0.2 + 0.4 * degrees / 90 + 2 * mach;
        ExpectNear(w.force, Vector3{-q * cx, q * 0.5, 0}, 1e-6 * q);
        ExpectNear(w.moment, Vector3{0, 0, q * 2 * 0.1}, 1e-6 * q);
    }

    fs::path dir;
    ModelSourceServices saved;
};

TEST(AeroQuantity, NumberAndUnitInBrackets)
{
    const Unit metre = forceparams::UnitOf("[m]");
    struct Case {
        const char* text;
        const Unit* unit;
        bool valid;
        double value;
    };
    const Unit none{};
    for (const Case c :
         {Case{"1.2", &metre, false, 0}, Case{"1200 [mm]", &metre, true, 1.2}, Case{"1.2[m]", &metre, true, 1.2},
          Case{" 1.2 m [m]", &metre, true, 1.2}, Case{"   ", &metre, false, 0}, Case{"", &metre, false, 0},
          Case{"+1 [m]", &metre, false, 0}, Case{"1 [kg]", &metre, false, 0}, Case{"0.8", &none, true, 0.8},
          Case{"0.8 [ ]", &none, true, 0.8}, Case{"2e-1 [m]", &metre, true, 0.2}, Case{"nan [m]", &metre, false, 0},
          Case{"inf [m]", &metre, false, 0}, Case{"-infinity [m]", &metre, false, 0}, Case{"NAN", &none, false, 0},
          Case{"1e999 [m]", &metre, false, 0}}) {
        SCOPED_TRACE(c.text);
        const aero::Quantity q = aero::ParseQuantity(c.text, *c.unit);
        EXPECT_EQ(q.valid, c.valid);
        if (c.valid) {
            EXPECT_NEAR(q.value, c.value, 1e-15);
        }
    }
}

// α = π − atan(0.6/0.8); u = −w; n = (−0.6, 0.8, 0); t = ex × n = Z. F = −qS·Cx·ex + qS·Cn·n, M = qS·La·mb·t,
// at the base point moved by x = −0.5 m along the axis.
TEST_F(AeroFile, ElementTenLoadsFromItsTables)
{
    auto* aero = Element10(Write("part.xml", GoodFile()));
    ASSERT_NE(aero, nullptr);
    ASSERT_TRUE(aero->Loaded()) << Last();
    EXPECT_EQ(aero->ReferenceLength(), 2.0);
    EXPECT_NEAR(aero->ReferenceArea(), 0.5, 1e-15);
    EXPECT_EQ(aero->Offset(), -0.5);
    ExpectNear(aero->Block(0).globalFrame().origin, Vector3{-0.4, -0.3, 0}, 1e-12);
    const Wrench w = Load(*aero);
    const double alpha = std::numbers::pi - std::atan2(0.6, 0.8);
    EXPECT_NEAR(aero->Output(0), alpha, 1e-12);
    const Vector3 ex{0.8, 0.6, 0}, n{-0.6, 0.8, 0};
    ExpectNear(w.force, ex * (-qS * 0.3) + n * (qS * 2 * alpha), 1e-9);
    ExpectNear(w.moment, Vector3{0, 0, qS * 2 * 0.5 * alpha}, 1e-9);
    std::vector<std::string> names;
    aero->GetFileNames(names);
    ASSERT_EQ(names.size(), 1u);
}

// Flow along the axis: no normal force, no moment, and (19,170) when Cn or mb is not zero there.
TEST_F(AeroFile, ElementTenAlongItsAxisWarns)
{
    const std::string file = Write("part.xml", "<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n" +
                                                   Table("Cx", 0.3) + Table("Cn", 6.4) +
                                                   "<mb>\n2 mb [] alpha [rad] 0 3.2 M []\n0 1 1\n1 1 1\n</mb>\n"
                                                   "</Aero_Part>\n");
    ASSERT_EQ(Read(Air(20) + Ball() +
                   "vector axis = vector(-1, 0, 0);\n"
                   "force aero = aerodynamics10(air, ball, P, axis, \"" +
                   file + "\");\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics10>();
    ASSERT_NE(aero, nullptr);
    const Wrench w = Load(*aero);
    ExpectNear(w.force, Vector3{-qS * 0.3 * -1, 0, 0}, 1e-9);
    ExpectNear(w.moment, Vector3{});
    EXPECT_EQ(LastCode(), (std::pair{19, 170}));
}

// The file is read again only when its path or its time changed.
TEST_F(AeroFile, AChangedFileIsReadAgain)
{
    const std::string path = Write("part.xml", GoodFile());
    auto* aero = Element10(path);
    ASSERT_NE(aero, nullptr);
    ASSERT_EQ(aero->ReadCount(), 1);
    ASSERT_TRUE(aero->Verify());
    EXPECT_EQ(aero->ReadCount(), 1);
    Write("part.xml", GoodFile("0.25 [m]"));
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    ASSERT_TRUE(aero->Verify()) << Last();
    EXPECT_EQ(aero->ReadCount(), 2);
    EXPECT_EQ(aero->Offset(), 0.25);
}

// The model names the file in 8-bit text (Windows-1251): in a folder with a Cyrillic name it is read, left
// alone while unchanged and read again when its time changes.
TEST_F(AeroFile, AFileInAFolderWithACyrillicNameIsReadAndReadAgainWhenItChanges)
{
    fs::create_directories(dir / "Аэродинамика");
    const fs::path path = fs::path(Write("Аэродинамика/деталь.xml", GoodFile()));
    auto* aero = Element10(fromUtf8(path.string()));
    ASSERT_NE(aero, nullptr);
    ASSERT_TRUE(aero->Loaded()) << Last();
    EXPECT_EQ(aero->Offset(), -0.5);
    ASSERT_EQ(aero->ReadCount(), 1);
    ASSERT_TRUE(aero->Verify());
    EXPECT_EQ(aero->ReadCount(), 1);
    Write("Аэродинамика/деталь.xml", GoodFile("0.25 [m]"));
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(10));
    ASSERT_TRUE(aero->Verify()) << Last();
    EXPECT_EQ(aero->ReadCount(), 2);
    EXPECT_EQ(aero->Offset(), 0.25);
}

// In a packed project the file is the archive's entry of that name; a missing entry gives (5,101).
TEST_F(AeroFile, APackedProjectReadsItsArchive)
{
    ModelSourceServices packed = saved;
    packed.packedProjectModelName = [] { return std::optional<std::string>("model"); };
    packed.packedFile = [](const std::string& name) -> std::optional<std::string> {
        if (name == "data/part.xml")
            return GoodFile() + std::string(1, '\0') + "ignored";
        return std::nullopt;
    };
    SetModelSourceServices(packed);
    auto* aero = Element10("data/part.xml");
    ASSERT_NE(aero, nullptr);
    EXPECT_TRUE(aero->Loaded()) << Last();
    EXPECT_EQ(aero->Offset(), -0.5);

    EXPECT_NE(Read("force other = aerodynamics10(air, ball, P, axis, \"data/other.xml\");\n"), 0);
    EXPECT_EQ(LastCode(), (std::pair{5, 101}));
    EXPECT_NE(Last().find("No document element found"), std::string::npos) << Last();
}

// A load reads the file once: the lines of the three tables are counted in the text that was read, not in the file
// read again for each of them. A wrong unit names the same line as from the disk (9, as in the test above).
TEST_F(AeroFile, ALoadReadsTheFileOnce)
{
    const std::string good = GoodFile();
    const std::string wrongUnit = "<?xml version=\"1.0\"?>\n<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n" +
                                  Table("Cx", 0.3) + "<Cn>\n2 Cn [] s [m] 0 3.2 M []\n0 0 1\n1 0 1\n</Cn>\n" +
                                  Table("mb", 1.6) + "</Aero_Part>\n";
    int reads = 0;
    ModelSourceServices packed = saved;
    packed.packedProjectModelName = [] { return std::optional<std::string>("model"); };
    packed.packedFile = [&](const std::string& name) -> std::optional<std::string> {
        ++reads;
        if (name == "data/part.xml")
            return good;
        if (name == "data/unit.xml")
            return wrongUnit;
        return std::nullopt;
    };
    SetModelSourceServices(packed);
    auto* aero = Element10("data/part.xml");
    ASSERT_NE(aero, nullptr);
    EXPECT_TRUE(aero->Loaded()) << Last();
    EXPECT_EQ(aero->ReadCount(), 1);
    EXPECT_EQ(reads, 1);

    reads = 0;
    EXPECT_NE(Read("force other = aerodynamics10(air, ball, P, axis, \"data/unit.xml\");\n"), 0);
    EXPECT_EQ(reads, 1);
    const auto& entries = MessageLog::instance().entries();
    bool found = false;
    for (const auto& e : entries)
        if (e.group == 19 && e.code == 165) {
            found = true;
            EXPECT_NE(toUtf8(messageText(&e - entries.data(), true)).find("< 9 >"), std::string::npos)
                << toUtf8(messageText(&e - entries.data(), true));
        }
    EXPECT_TRUE(found) << Last();
}

// Each message of a bad file; the element keeps the tables of its last good read.
TEST_F(AeroFile, BadFilesAreReportedAndTheTablesKept)
{
    const std::string path = Write("part.xml", GoodFile());
    auto* aero = Element10(path);
    ASSERT_TRUE(aero && aero->Loaded()) << Last();
    const dmsTable2Function* cx = aero->Function(0).get();
    const std::string header = "<?xml version=\"1.0\"?>\n<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n";
    const std::string rest = Table("Cn", 6.4) + Table("mb", 1.6) + "</Aero_Part>\n";
    struct Case {
        const char* what;
        std::string text;
        std::pair<int, int> code;
    } cases[] = {
        {"not XML", "<Aero_Part La=", {5, 101}},
        {"root", "<aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\"/>", {19, 163}},
        {"La without unit", "<Aero_Part La=\"2\" Sa=\"0.5 [m2]\" x=\"0 [m]\"/>", {19, 156}},
        {"x missing", "<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\"/>", {19, 156}},
        {"x not a number", "<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"nan [m]\"/>", {19, 156}},
        {"tag", header + Table("Cx", 0.3) + "<Cz/>\n</Aero_Part>\n", {19, 157}},
        {"attribute", header + "<Cn a=\"1\">x</Cn>\n</Aero_Part>\n", {19, 189}},
        {"tb2", header + "<Cx>\nno table here\n</Cx>\n</Aero_Part>\n", {19, 161}},
        {"missing", header + Table("Cx", 0.3) + Table("Cn", 6.4) + "</Aero_Part>\n", {19, 164}},
        // Grids the table cannot be interpolated in: refused at the check, not at every evaluation of a run.
        {"one row", header + "<Cx>\n2 Cx [] alpha [rad] 0 3.2 M []\n0 0.3 0.3\n</Cx>\n" + rest, {19, 179}},
        {"one column", header + "<Cx>\n1 Cx [] alpha [rad] 0 M []\n0 0.3\n1 0.3\n</Cx>\n" + rest, {19, 179}},
        {"equal rows",
         header + "<Cx>\n2 Cx [] alpha [rad] 0 3.2 M []\n0 0.3 0.3\n0 0.3 0.3\n</Cx>\n" + rest,
         {19, 182}},
        {"equal columns",
         header + "<Cx>\n3 Cx [] alpha [deg] 0 180 0 M []\n0 0.3 0.3 0.3\n1 0.3 0.3 0.3\n</Cx>\n" + rest,
         {19, 182}},
    };
    int stamp = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("part.xml", c.text);
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(++stamp * 10));
        EXPECT_FALSE(aero->Verify());
        EXPECT_EQ(LastCode(), c.code) << Last();
        EXPECT_FALSE(aero->Loaded());
        EXPECT_EQ(aero->Function(0).get(), cx);
    }
}

// A table whose column argument is a length: (19,165) with the line of the data file where it starts.
TEST_F(AeroFile, AWrongUnitNamesTheLineOfTheTable)
{
    const std::string text = "<?xml version=\"1.0\"?>\n<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n" +
                             Table("Cx", 0.3) + "<Cn>\n2 Cn [] s [m] 0 3.2 M []\n0 0 1\n1 0 1\n</Cn>\n" +
                             Table("mb", 1.6) + "</Aero_Part>\n";
    EXPECT_NE(Read(Air(20) + Ball() +
                   "vector axis = vector(0.8, 0.6, 0);\n"
                   "force aero = aerodynamics10(air, ball, P, axis, \"" +
                   Write("part.xml", text) + "\");\n"),
              0);
    auto* aero = Element<dmsAerodynamics10>();
    ASSERT_NE(aero, nullptr);
    EXPECT_FALSE(aero->Loaded());
    const auto& entries = MessageLog::instance().entries();
    ASSERT_FALSE(entries.empty());
    // Lines: 1 declaration, 2 root, 3-7 Cx, 8 "<Cn>", 9 the table's first line.
    bool found = false;
    for (const auto& e : entries)
        if (e.group == 19 && e.code == 165) {
            found = true;
            EXPECT_NE(toUtf8(messageText(&e - entries.data(), true)).find("< 9 >"), std::string::npos)
                << toUtf8(messageText(&e - entries.data(), true));
        }
    EXPECT_TRUE(found) << Last();
}

}  // namespace

namespace {

// Six Mach families with members at M 0.3 and 0.7 (constant tables: Cx 0.2, Cy 0.4, Cz 0.6, mx 0.02,
// my 0.04, mz 0.06 at 0.3, twice that at 0.7) and the damping table Dx −0.1, Dy −0.2, Dz −0.3.
std::string XyzFile(const std::string& second = "0.7", bool damping = true)
{
    static const char* const tags[6] = {"Cx", "Cy", "Cz", "mx", "my", "mz"};
    static const double values[6] = {0.2, 0.4, 0.6, 0.02, 0.04, 0.06};
    std::string text = "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n";
    if (damping)
        text += "<mW>\n4 M[ ] Dx[ ] Dy[ ] Dz[ ]\n0 -0.1 -0.2 -0.3\n2 -0.1 -0.2 -0.3\n</mW>\n";
    for (int i = 0; i < 6; ++i)
        for (const auto& [key, factor] : {std::pair<std::string, double>{"0.3", 1}, {second, 2}}) {
            const std::string v = std::to_string(values[i] * factor);
            text += std::string("<") + tags[i] + " M=\"" + key + "\">\n2 c [] alphaS [rad] 0 3.14159 phiS [rad]\n" +
                    "-3.14159 " + v + " " + v + "\n3.14159 " + v + " " + v + "\n</" + tags[i] + ">\n";
        }
    return text + "</Aero_XYZ>\n";
}

// Flow head-on along −X at 20 m/s with a speed of sound of 40 m/s: M = 0.5, half-way between the keys;
// F = qS·(−Cx, Cy, Cz), M = qS·La·(mx, my, mz) − k·D·Ω with k = qS·La²/V and Ω = −ω.
TEST_F(AeroFile, ElementEightInterpolatesInTheMachNumber)
{
    ASSERT_EQ(Read(Air(20, "-1, 0, 0") + Ball() + "medium slow = mediumV(1.225 [kg/m3], 40 [m/s], flow, wind);\n" +
                   "force aero = aerodynamics8(slow, ball, N, \"" + Write("xyz.xml", XyzFile()) + "\");\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics8>();
    ASSERT_TRUE(aero && aero->Loaded() && aero->HasDamping()) << Last();
    const Vector3 omega{0.5, 0.7, 2};
    const Wrench w = Load(*aero, {}, omega);
    EXPECT_NEAR(aero->Mach(), 0.5, 1e-12);
    ExpectNear(w.force, Vector3{-0.3, 0.6, 0.9} * qS, 1e-9);
    const double k = qS * 4 / 20;
    const Vector3 damping{-k * -0.1 * -omega.x, -k * -0.2 * -omega.y, -k * -0.3 * -omega.z};
    ExpectNear(w.moment, Vector3{0.03, 0.06, 0.09} * (qS * 2) + damping, 1e-9);
}

// Element 8 reads its file once for a load too: the damping table and the twelve member tables take their lines
// from the text that was read, and the load is the one from the disk above.
TEST_F(AeroFile, ElementEightReadsItsFileOnce)
{
    int reads = 0;
    ModelSourceServices packed = saved;
    packed.packedProjectModelName = [] { return std::optional<std::string>("model"); };
    packed.packedFile = [&](const std::string& name) -> std::optional<std::string> {
        ++reads;
        return name == "data/xyz.xml" ? std::optional<std::string>(XyzFile()) : std::nullopt;
    };
    SetModelSourceServices(packed);
    ASSERT_EQ(Read(Air(20, "-1, 0, 0") + Ball() + "medium slow = mediumV(1.225 [kg/m3], 40 [m/s], flow, wind);\n" +
                   "force aero = aerodynamics8(slow, ball, N, \"data/xyz.xml\");\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics8>();
    ASSERT_TRUE(aero && aero->Loaded() && aero->HasDamping()) << Last();
    EXPECT_EQ(reads, 1);
    const Wrench w = Load(*aero);
    ExpectNear(w.force, Vector3{-0.3, 0.6, 0.9} * qS, 1e-9);
}

// Below the first key the first member, above the last the last (no extrapolation); a file without
// "mW" gives no damping.
TEST_F(AeroFile, ElementEightClampsTheMachNumberAndMayHaveNoDamping)
{
    ASSERT_EQ(Read(Air(20, "-1, 0, 0") + Ball() + "force aero = aerodynamics8(air, ball, N, \"" +
                   Write("xyz.xml", XyzFile("0.7", false)) + "\");\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics8>();
    ASSERT_TRUE(aero && aero->Loaded()) << Last();
    EXPECT_FALSE(aero->HasDamping());
    const Wrench w = Load(*aero, {}, {1, 2, 3});
    ExpectNear(w.force, Vector3{-0.2, 0.4, 0.6} * qS, 1e-9);  // M = 20/340 below 0.3
    ExpectNear(w.moment, Vector3{0.02, 0.04, 0.06} * (qS * 2), 1e-9);
}

TEST_F(AeroFile, ElementEightRefusesBadFiles)
{
    struct Case {
        const char* what;
        std::string text;
        std::pair<int, int> code;
    } cases[] = {
        {"two members at one Mach number", XyzFile("0.3"), {19, 168}},
        {"no attribute", "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<Cx>x</Cx>\n</Aero_XYZ>\n", {19, 189}},
        {"a family missing", "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n</Aero_XYZ>\n", {19, 164}},
        {"a damping table of three columns",
         "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<mW>\n3 M[ ] Dx[ ] Dy[ ]\n"
         "0 -0.1 -0.2\n2 -0.1 -0.2\n</mW>\n</Aero_XYZ>\n",
         {19, 158}},
        {"an unreadable damping table",
         "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<mW>x</mW>\n</Aero_XYZ>\n",
         {19, 160}},
        {"Mach with a unit",
         "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<Cx M=\"1 [m]\">\n2 c [] a [rad] 0 1 p [rad]\n"
         "0 1 1\n1 1 1\n</Cx>\n</Aero_XYZ>\n",
         {19, 171}},
        {"root", "<Aero_SY La=\"2 [m]\" Sa=\"0.5 [m2]\"/>", {19, 163}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_NE(Read(Air(20) + Ball() + "force aero = aerodynamics8(air, ball, N, \"" + Write("xyz.xml", c.text) +
                       "\");\n"),
                  0);
        EXPECT_EQ(LastCode(), c.code) << Last();
        auto* aero = Element<dmsAerodynamics8>();
        ASSERT_NE(aero, nullptr);
        EXPECT_FALSE(aero->Loaded());
        TearDown();
    }
    SetUp();
}

// A family member whose argument is a length: (19,165) names the line of the data file where its table starts,
// not its line within the table text.
TEST_F(AeroFile, AWrongUnitInAFamilyMemberNamesItsLineInTheFile)
{
    std::string text = XyzFile();
    text.replace(text.find("alphaS [rad]"), 12, "alphaS [m]");
    const std::size_t before = MessageLog::instance().entries().size();
    EXPECT_NE(
        Read(Air(20) + Ball() + "force aero = aerodynamics8(air, ball, N, \"" + Write("xyz.xml", text) + "\");\n"), 0);
    // Lines: 1 root, 2-6 the damping table, 7 "<Cx M=\"0.3\">", 8 the member's first line.
    bool found = false;
    const auto& entries = MessageLog::instance().entries();
    for (std::size_t k = before; k < entries.size(); ++k)
        if (const auto& e = entries[k]; e.group == 19 && e.code == 165) {
            found = true;
            EXPECT_NE(toUtf8(messageText(&e - entries.data(), true)).find("< 8 >"), std::string::npos)
                << toUtf8(messageText(&e - entries.data(), true));
        }
    EXPECT_TRUE(found) << Last();
}

// "Aero_S1" with nine functions of the Mach number: Cx 0.3, Cxb 0.1, mxw −0.05, mbw −0.2, Cn slope 2 per
// rad, Cn at 90° 1.5, mX 0.01, mB slope 0.5 per rad, mB at 90° 0.4. The body meets the flow at
// αS = atan(0.6/0.8): s = 0.6, Cn = 2 s + (1.5 − 2) s², mB = 0.5 s + (0.4 − 0.5) s².
TEST_F(AeroFile, ElementFiveFromNineMachFunctions)
{
    const std::string s1 = "<Aero_S1 La=\"2 [m]\" Sa=\"0.5 [m2]\">\n"
                           "10 M[ ] Cx[ ] Cxb[ ] mxw[ ] mbw[ ] cna[1/rad] cn90[ ] mX[ ] mba[1/rad] mb90[ ]\n"
                           "0 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n"
                           "2 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n</Aero_S1>\n";
    ASSERT_EQ(Read(Air(20, "-0.8, -0.6, 0") + Ball() + "force aero = aerodynamics5(air, ball, N, \"" +
                   Write("s1.xml", s1) + "\");\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics5>();
    ASSERT_TRUE(aero && aero->Loaded()) << Last();
    EXPECT_EQ(aero->LayoutVariant(), dmsAerodynamics5::Variant::S1_9);
    EXPECT_EQ(aero->FunctionCount(), 9);
    const Vector3 omega{0.5, 0, 2};
    const Wrench w = Load(*aero, {}, omega);
    EXPECT_NEAR(aero->Output(0), std::atan2(0.6, 0.8), 1e-12);
    const double s = 0.6, Cn = 2 * s - 0.5 * s * s, mB = 0.5 * s - 0.1 * s * s;
    // n = (0, −1, 0) (the flow across the axis), b = ex × n = (0, 0, −1).
    ExpectNear(w.force, Vector3{-0.3 * qS * 0.8, -qS * Cn, 0}, 1e-9);
    const double K = qS * 4 / 20;
    const Vector3 Omega = -omega;
    const double Mx = qS * 2 * 0.01 - K * -0.05 * Omega.x;
    const double Mb = -K * -0.2 * dot(Omega, Vector3{0, 0, -1});
    ExpectNear(w.moment, Vector3{Mx, 0, -(Mb + qS * 2 * mB)}, 1e-9);
}

TEST_F(AeroFile, ElementFiveRefusesAWrongColumnCount)
{
    const std::string s1 =
        "<Aero_S1 La=\"2 [m]\" Sa=\"0.5 [m2]\">\n12 a[ ] b[ ] c[ ] d[ ] e[ ] f[ ] g[ ] h[ ] i[ ] j[ ] "
        "k[ ] l[ ]\n0 1 1 1 1 1 1 1 1 1 1 1\n</Aero_S1>\n";
    EXPECT_NE(Read(Air(20) + Ball() + "force aero = aerodynamics5(air, ball, N, \"" + Write("s1.xml", s1) + "\");\n"),
              0);
    EXPECT_EQ(LastCode(), (std::pair{19, 158})) << Last();
}

}  // namespace

namespace {

// A table constant over its two arguments.
std::string Flat(const std::string& tag, const std::string& attribute, double value)
{
    const std::string v = std::to_string(value);
    return "<" + tag + attribute + ">\n2 c [] a [rad] -3 3 M []\n0 " + v + " " + v + "\n2 " + v + " " + v + "\n</" +
           tag + ">\n";
}

// Cy = 0.1 + 2δ from its base and members at dY ±0.2; Cz = 0.2 + 2δ from one member at dZ 0.1;
// my = 0.05 + δ; mz = −0.05 − δ; mx = 0.5·|δr|; Cx0 0.3, Cb 0.1, D (−0.1, −0.2, −0.3); b 0.1 m.
std::string SyFile(const std::string& extra = "")
{
    return "<Aero_SY La=\"2 [m]\" Sa=\"0.5 [m2]\" b=\"0.1 [m]\">\n"
           "<CxmW>\n6 M[ ] Cx0[ ] Cb[ ] Dx[ ] Dy[ ] Dz[ ]\n0 0.3 0.1 -0.1 -0.2 -0.3\n2 0.3 0.1 -0.1 -0.2 -0.3\n"
           "</CxmW>\n<mx>\n2 mx [] d [rad] 0 1 M []\n0 0 0.5\n2 0 0.5\n</mx>\n" +
           Flat("Cy", "", 0.1) + Flat("Cy", " dY=\"0.2 [rad]\"", 0.5) + Flat("Cy", " dY=\"-0.2 [rad]\"", -0.3) +
           Flat("Cy", " dZ=\"0.2 [rad]\"", 99) + Flat("Cz", "", 0.2) + Flat("Cz", " dZ=\"0.1 [rad]\"", 0.4) +
           Flat("my", "", 0.05) + Flat("my", " dZ=\"0.1 [rad]\"", 0.15) + Flat("mz", "", -0.05) +
           Flat("mz", " dY=\"0.2 [rad]\"", -0.25) + extra + "</Aero_SY>\n";
}

// Linear in the deflection between the family's keys and the base table at 0, extrapolated beyond them;
// a member of the other plane is skipped.
TEST_F(AeroFile, ElementSevenInterpolatesInTheDeflection)
{
    ASSERT_EQ(Read(Air(20, "-0.8, 0.6, 0") + Ball() + "list d = list( time, time, time );\n" +
                   "force aero = aerodynamics7(air, ball, N, \"" + Write("sy.xml", SyFile()) + "\", d);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics7>();
    ASSERT_TRUE(aero && aero->Loaded()) << Last();
    ASSERT_TRUE(aero->UpdateAirState());
    struct Case {
        int coefficient;
        double deflection, value;
    };
    for (const Case c : {Case{0, 0.1, 0.3}, Case{0, -0.1, -0.1}, Case{0, 0.3, 0.7}, Case{0, -0.3, -0.5},
                         Case{0, 0, 0.1}, Case{0, 1.1e-8, 0.1 + 2.2e-8}, Case{1, 0.05, 0.3}, Case{1, -0.05, 0.1},
                         Case{2, 0.2, 0.25}, Case{3, 0.1, -0.15}}) {
        SCOPED_TRACE(std::to_string(c.coefficient) + " at " + std::to_string(c.deflection));
        double v = 0;
        ASSERT_TRUE(aero->DeflectionCoefficient(c.coefficient, c.deflection, v));
        EXPECT_NEAR(v, c.value, 1e-9);
    }

    // At rest in the flow (−0.8, 0.6, 0)·20 with no deflection: α = αS = atan(0.75), β = 0;
    // Cx = Cx0·cos αS, the base Cy, Cz, my, mz.
    const Wrench w = Load(*aero);
    EXPECT_NEAR(aero->Alpha(), std::atan(0.75), 1e-12);
    EXPECT_NEAR(aero->Beta(), 0, 1e-12);
    ExpectNear(w.force, Vector3{-0.3 * 0.8, 0.1, 0.2} * qS, 1e-9);
    ExpectNear(w.moment, Vector3{0, 0.05, -0.05} * (qS * 2), 1e-9);
}

TEST_F(AeroFile, ElementSevenRefusesAMemberAtZeroDeflectionAndAShortSensorList)
{
    EXPECT_NE(Read(Air(20) + Ball() + "list d = list( time, time, time );\n" +
                   "force aero = aerodynamics7(air, ball, N, \"" +
                   Write("sy.xml", SyFile(Flat("Cy", " dY=\"0 [deg]\"", 0.1))) + "\", d);\n"),
              0);
    EXPECT_EQ(LastCode(), (std::pair{19, 168})) << Last();
    EXPECT_NE(Read("list two = list( time, time );\nforce short = aerodynamics7(air, ball, N, \"" +
                   Write("sy2.xml", SyFile()) + "\", two);\n"),
              0);
    EXPECT_EQ(LastCode(), (std::pair{19, 172})) << Last();
}

}  // namespace

namespace {

// Three fins at 0.3 rad, 0.3 + 2π/3 and 0.3 + 4π/3 with deflections 0.1, 0.2, −0.05:
// dX = Σδ, dN = Σδ·cos(φ + π/2), dB = Σδ·cos φ (worked out apart from the program).
TEST(AeroFins, DeflectionSumsOfThreeFins)
{
    const double d[3] = {0.1, 0.2, -0.05};
    double dX = 0, dN = 0, dB = 0;
    dmsAerodynamics6::DeflectionSums(d, 3, 0.3, 0.0, dX, dN, dB);
    EXPECT_NEAR(dX, 0.25, 1e-12);
    EXPECT_NEAR(dN, -0.2142244223527863, 1e-12);
    EXPECT_NEAR(dB, -0.04009858934694659, 1e-12);
    // Four fins, (d, 0, d, 0): dX = 2d, dN = dB = 0; (d, 0, −d, 0): dX = 0, dB = 2d.
    const double a[4] = {0.1, 0, 0.1, 0}, b[4] = {0.1, 0, -0.1, 0};
    dmsAerodynamics6::DeflectionSums(a, 4, 0, 0, dX, dN, dB);
    EXPECT_NEAR(dX, 0.2, 1e-15);
    EXPECT_NEAR(dN, 0, 1e-15);
    EXPECT_NEAR(dB, 0, 1e-15);
    dmsAerodynamics6::DeflectionSums(b, 4, 0, 0, dX, dN, dB);
    EXPECT_NEAR(dX, 0, 1e-15);
    EXPECT_NEAR(dB, 0.2, 1e-15);
}

// Base tables Cx 0.4 and 0 for the others, the six required families at 0.1 rad, and a roll-angle family
// of Cx with one member 0.2 at π/3 (three fins).
std::string SrFile(const std::string& extra = "", const std::string& rollAt = "1.0471975511965976")
{
    return "<Aero_SR La=\"2 [m]\" Sa=\"0.5 [m2]\">\n"
           "<CxmW>\n4 M[ ] Cxb[ ] mxw[ ] mw[ ]\n0 0.1 -0.05 -0.2\n2 0.1 -0.05 -0.2\n</CxmW>\n" +
           Flat("Cx", "", 0.4) + Flat("Cn", "", 0) + Flat("Cb", "", 0) + Flat("mx", "", 0) + Flat("mn", "", 0) +
           Flat("mb", "", 0) + Flat("Cx", " dX=\"0.1 [rad]\"", 0.6) + Flat("Cn", " dN=\"0.1 [rad]\"", 0.5) +
           Flat("Cb", " dB=\"0.1 [rad]\"", 0.5) + Flat("mx", " dX=\"0.1 [rad]\"", 0.02) +
           Flat("mn", " dB=\"0.1 [rad]\"", 0.03) + Flat("mb", " dN=\"0.1 [rad]\"", 0.04) +
           Flat("Cx", " fiS=\"" + rollAt + " [rad]\"", 0.2) + extra + "</Aero_SR>\n";
}

// The flow (−0.8, 0, 0.6)·20 gives φS = −π/2 and αS = atan(0.75); no deflection. The roll factor of Cx
// with one member m at π/3: (cos(3φS)·(B − m)/2 + (B + m)/2)/B = 0.75, so Cx = 0.3. Damping about ex and n.
TEST_F(AeroFile, ElementSixRollFactorAndDamping)
{
    ASSERT_EQ(Read(Air(20, "-0.8, 0, 0.6") + Ball() + "list d = list( time, time, time );\n" +
                   "force aero = aerodynamics6(air, ball, N, \"" + Write("sr.xml", SrFile()) + "\", 0 [rad], 3, d);\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics6>();
    ASSERT_TRUE(aero && aero->Loaded()) << Last();
    EXPECT_EQ(aero->FinCount(), 3);
    const Vector3 omega{0.5, 0, 2};
    const Wrench w = Load(*aero, {}, omega);
    EXPECT_NEAR(aero->PhiS(), -std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(aero->Sums()[0], 0, 1e-15);
    EXPECT_NEAR(aero->Coefficients()[3], 0.3, 1e-12);
    const double K = qS * 4 / 20;
    ExpectNear(w.force, Vector3{-0.3 * qS, 0, 0}, 1e-9);
    // n = (0, 0, 1): Mx = −K·mxw·Ωx, Mn = −K·mw·(Ω·n), Ω = −ω.
    ExpectNear(w.moment, Vector3{-K * -0.05 * -0.5, 0, -K * -0.2 * -2}, 1e-9);
}

TEST_F(AeroFile, ElementSixChecks)
{
    struct Case {
        const char* what;
        std::string file, fins, sensors;
        std::pair<int, int> code;
    } cases[] = {
        {"a member at deflection 0", SrFile(Flat("Cn", " dN=\"0 [rad]\"", 0.1)), "3", "time, time, time", {19, 168}},
        {"two members at one deflection",
         SrFile(Flat("Cn", " dN=\"0.1 [rad]\"", 0.1)),
         "3",
         "time, time, time",
         {19, 168}},
        {"a roll family without π/nR", SrFile("", "0.7853981633974483"), "3", "time, time, time", {19, 167}},
        {"a negative fin count", SrFile(), "-0.5", "time", {19, 175}},
        {"fins and sensors", SrFile(), "2", "time, time, time", {19, 166}},
        {"an unknown attribute", SrFile(Flat("Cn", " dQ=\"0.1 [rad]\"", 0.1)), "3", "time, time, time", {19, 189}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_NE(Read(Air(20) + Ball() + "list d = list( " + c.sensors + " );\n" +
                       "force aero = aerodynamics6(air, ball, N, \"" + Write("sr.xml", c.file) + "\", 0 [rad], " +
                       c.fins + ", d);\n"),
                  0);
        EXPECT_EQ(LastCode(), c.code) << Last();
        TearDown();
    }
    SetUp();
}

}  // namespace

namespace {

std::string S2File(const std::string& extra = "")
{
    return "<Aero_S2 La=\"2 [m]\" Sa=\"0.5 [m2]\">\n"
           "<CxmW>\n5 M[ ] Cx[ ] Cxb[ ] mxw[ ] mbw[ ]\n0 0.3 0.1 -0.05 -0.2\n2 0.3 0.1 -0.05 -0.2\n</CxmW>\n"
           "<Cn>\n2 Cn [] alpha [rad] 0 3.2 M []\n0 0 3.2\n2 0 3.2\n</Cn>\n" +
           Flat("mX", "", 0.01) + "<xd>\n2 xd [m] alpha [rad] 0 3.2 M []\n0 0.5 0.5\n2 0.5 0.5\n</xd>\n" + extra +
           "</Aero_S2>\n";
}

// "Aero_S2" with the centre-of-pressure table: Cn = αS, mX 0.01, xd 0.5 m, so mB = Cn·xd/La = αS/4.
TEST_F(AeroFile, ElementFiveFromTwoArgumentTables)
{
    ASSERT_EQ(Read(Air(20, "-0.8, -0.6, 0") + Ball() + "force aero = aerodynamics5(air, ball, N, \"" +
                   Write("s2.xml", S2File()) + "\");\n"),
              0)
        << Last();
    auto* aero = Element<dmsAerodynamics5>();
    ASSERT_TRUE(aero && aero->Loaded()) << Last();
    EXPECT_EQ(aero->LayoutVariant(), dmsAerodynamics5::Variant::S2_xd);
    const Wrench w = Load(*aero);
    const double alpha = std::atan(0.75);
    ExpectNear(w.force, Vector3{-0.3 * 0.8 * qS, -qS * alpha, 0}, 1e-9);
    ExpectNear(w.moment, Vector3{qS * 2 * 0.01, 0, -qS * 2 * alpha / 4}, 1e-9);
}

// A tag the element does not take: element 5 reads its tables in the order of the file and stops at the first
// refusal; elements 6, 7 and 8 look at every tag before they read a table.
TEST_F(AeroFile, ATagNotTakenIsReportedInTheOrderOfEachElementsReading)
{
    const std::string badTable = "<Cn>\nx\n</Cn>\n";
    const std::string five = "force aero = aerodynamics5(air, ball, N, \"",
                      s2 = "<Aero_S2 La=\"2 [m]\" Sa=\"0.5 [m2]\">\n";
    struct Case {
        const char* what;
        std::string call, file, tail;
        std::pair<int, int> first, last;
    } cases[] = {
        {"element 5, a bad table first", five, s2 + badTable + "<Q/>\n</Aero_S2>\n", "\");\n", {0, 5}, {19, 161}},
        {"element 5, the unknown tag first",
         five,
         s2 + "<Q/>\n" + badTable + "</Aero_S2>\n",
         "\");\n",
         {19, 157},
         {19, 157}},
        {"element 8",
         "force aero = aerodynamics8(air, ball, N, \"",
         "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n<Cx M=\"1\">x</Cx>\n<Q/>\n</Aero_XYZ>\n",
         "\");\n",
         {19, 157},
         {19, 157}},
        {"element 6",
         "list d = list( time, time, time );\nforce aero = aerodynamics6(air, ball, N, \"",
         "<Aero_SR La=\"2 [m]\" Sa=\"0.5 [m2]\">\n" + badTable + "<Q/>\n</Aero_SR>\n",
         "\", 0 [rad], 3, d);\n",
         {19, 157},
         {19, 157}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::size_t before = MessageLog::instance().entries().size();
        EXPECT_NE(Read(Air(20) + Ball() + c.call + Write("f.xml", c.file) + c.tail), 0);
        const auto& entries = MessageLog::instance().entries();
        ASSERT_GT(entries.size(), before);
        EXPECT_EQ((std::pair{entries[before].group, entries[before].code}), c.first) << Last();
        EXPECT_EQ(LastCode(), c.last) << Last();
        TearDown();
    }
    SetUp();
}

TEST_F(AeroFile, ElementFiveRefusesBothMomentAndCentreOfPressure)
{
    EXPECT_NE(Read(Air(20) + Ball() + "force aero = aerodynamics5(air, ball, N, \"" +
                   Write("s2.xml", S2File(Flat("mB", "", 0.1))) + "\");\n"),
              0);
    EXPECT_EQ(LastCode(), (std::pair{19, 162})) << Last();
}

}  // namespace

namespace {

// The (19,201) refusals logged since mark, as element name, quantity (UTF-8) and value.
std::vector<std::vector<std::string>> ReferenceRefusals(std::uint64_t mark)
{
    std::vector<std::vector<std::string>> out;
    const auto& entries = MessageLog::instance().entries();
    for (std::size_t i = mark; i < entries.size(); ++i)
        if (entries[i].group == 19 && entries[i].code == 201 && entries[i].args.size() == 4)
            out.push_back({entries[i].args[0], toUtf8(entries[i].args[1]), entries[i].args[2]});
    return out;
}

// Tables of a real grid, the angle in degrees: Cx = 0.2 + 0.4·α/90° + 2·M over α 0°, 90°, 180° and M 0, 0.1
// (bilinear, so exact between the rows), Cn 0.5 and mb 0.1. Element 10 on the axis +X with the flow from
// θ = 0.5 rad (αS = θ, n = +Y, t = +Z) at 20 m/s (M = 20/340, between the rows) and at 68 m/s (M = 0.2, past
// the last row, where the table's last interval is carried on).
TEST_F(AeroFile, ElementTenInterpolatesBetweenTheRowsOfItsGrid)
{
    const double theta = 0.5;
    for (const double speed : {20.0, 68.0}) {
        SCOPED_TRACE(speed);
        SetUp();
        const std::string file =
            Write("grid.xml", "<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n"
                              "<Cx>\n3 Cx [] alpha [deg] 0 90 180 M []\n0 0.2 0.6 1.0\n0.1 0.4 0.8 1.2\n</Cx>\n"
                              "<Cn>\n2 Cn [] alpha [deg] 0 180 M []\n0 0.5 0.5\n1 0.5 0.5\n</Cn>\n"
                              "<mb>\n2 mb [] alpha [deg] 0 180 M []\n0 0.1 0.1\n1 0.1 0.1\n</mb>\n</Aero_Part>\n");
        auto* aero = Element10OnX(file, speed, theta);
        ASSERT_NE(aero, nullptr);
        const Wrench w = Load(*aero);
        EXPECT_NEAR(aero->Output(0), theta, 1e-6);
        ExpectRisingGridLoad(w, speed, theta);
        TearDown();
    }
    SetUp();
}

// The same Cx grid written with its angles and its Mach numbers falling: the element takes it as it is, and the
// load is the one of the rising grid, cx = 0.2 + 0.4·θ/90° + 2·M.
TEST_F(AeroFile, ElementTenTakesAGridWrittenFalling)
{
    const double theta = 0.5, speed = 20;
    const std::string file =
        Write("grid.xml", "<Aero_Part La=\"2 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n"
                          "<Cx>\n3 Cx [] alpha [deg] 180 90 0 M []\n0.1 1.2 0.8 0.4\n0 1.0 0.6 0.2\n</Cx>\n"
                          "<Cn>\n2 Cn [] alpha [deg] 180 0 M []\n1 0.5 0.5\n0 0.5 0.5\n</Cn>\n"
                          "<mb>\n2 mb [] alpha [deg] 0 180 M []\n0 0.1 0.1\n1 0.1 0.1\n</mb>\n</Aero_Part>\n");
    auto* aero = Element10OnX(file, speed, theta);
    ASSERT_NE(aero, nullptr);
    ExpectRisingGridLoad(Load(*aero), speed, theta);
}

}  // namespace

// A reference area or length that is not above zero turns the force around or removes it: the element's check
// refuses it, naming the element, the quantity and the value, whether it is a parameter or a data file's.
TEST_F(AeroFile, ReferenceAreasAndLengthsAboveZeroAreCheckedWithTheElement)
{
    const std::string part =
        "\"" +
        Write("part.xml", "<Aero_Part La=\"0 [m]\" Sa=\"0.5 [m2]\" x=\"0 [m]\">\n" + Table("Cx", 0.3) +
                              Table("Cn", 6.4) + Table("mb", 1.6) + "</Aero_Part>\n") +
        "\"";
    const std::string s1 = "\"" +
                           Write("s1.xml", "<Aero_S1 La=\"2 [m]\" Sa=\"-0.1 [m2]\">\n"
                                           "10 M[ ] Cx[ ] Cxb[ ] mxw[ ] mbw[ ] cna[1/rad] cn90[ ] mX[ ] "
                                           "mba[1/rad] mb90[ ]\n0 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n"
                                           "2 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n</Aero_S1>\n") +
                           "\"";
    struct Case {
        std::string element;
        const char* quantity;
        const char* value;
    };
    const Case cases[] = {
        {"aerodynamics1(air, ball, P, axis, -0.1 [m2], c, c, xa, none)", "площади S", "-0.1 [m2]"},
        {"aerodynamics2(air, ball, P, axis, 0.5 [m2], 0 [m], c, c, c, md, md, none)", "характерного размера L",
         "0 [m]"},
        {"aerodynamics3(air, ball, N, -2 [m2], 2 [m], noAeroSymmetrical:, c, c, c, c, md, md, none)", "площади S",
         "-2 [m2]"},
        {"aerodynamics4(air, ball, N, 0.5 [m2], -1 [m], noAeroSymmetrical:, c, c, c, c, c, c, md, md, md, none)",
         "характерного размера L", "-1 [m]"},
        {"aerodynamics9(air, ball, P, 0 [m2], c, none)", "площади S", "0 [m2]"},
        {"aerodynamics5(air, ball, N, " + s1 + ")", "площади Sa", "-0.1 [m2]"},
        {"aerodynamics10(air, ball, P, axis, " + part + ")", "характерного размера La", "0 [m]"},
    };
    ASSERT_EQ(Read(Air(20) + Ball() +
                   "vector axis = vector(1, 0, 0);\nscalar c = 0.3;\nscalar xa = 0.1 [m];\n"
                   "scalar md = -0.1 [1/rad];\n"),
              0)
        << Last();
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "bad" + std::to_string(++n);
        const std::uint64_t mark = MessageLog::instance().entries().size();
        EXPECT_NE(Read("force " + name + " = " + c.element + ";\n"), 0) << c.element;
        const auto refusals = ReferenceRefusals(mark);
        ASSERT_EQ(refusals.size(), 1u) << c.element << ": " << Last();
        EXPECT_EQ(refusals[0][0], name);
        EXPECT_EQ(refusals[0][1], c.quantity);
        EXPECT_EQ(refusals[0][2], c.value);
    }
    // The same elements with sizes above zero are taken.
    EXPECT_EQ(Read("force good = aerodynamics1(air, ball, P, axis, 0.1 [m2], c, c, xa, none);\n"), 0) << Last();
}

namespace {

// Element 5 on a node turned a quarter turn about x (ey = Z, ez = −Y), moving through still air at
// V·(cos a ex + sin a ey): αS = a, M = V/340 between the table's rows at M 0 and 2, so Cx = 0.3 + 0.1 M;
// n = −ey (the flow across the axis), b = ex × n; damping on Ω = −ω.
TEST_F(AeroFile, ElementFiveOnATurnedNodeMovingThroughStillAir)
{
    const std::string s1 = "<Aero_S1 La=\"2 [m]\" Sa=\"0.5 [m2]\">\n"
                           "10 M[ ] Cx[ ] Cxb[ ] mxw[ ] mbw[ ] cna[1/rad] cn90[ ] mX[ ] mba[1/rad] mb90[ ]\n"
                           "0 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n"
                           "2 0.5 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n</Aero_S1>\n";
    struct Case {
        double V, a;
    };
    for (const Case c : {Case{136, 0.3}, Case{272, 1.1}}) {
        SCOPED_TRACE(testing::Message() << c.V << " " << c.a);
        SetUp();
        ASSERT_EQ(Read(Air(0) + Ball(std::numbers::pi / 2) + "force aero = aerodynamics5(air, ball, N, \"" +
                       Write("s1.xml", s1) + "\");\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics5>();
        ASSERT_TRUE(aero && aero->Loaded()) << Last();
        const Vector3 ex{1, 0, 0}, ey{0, 0, 1};
        const Vector3 u = (ex * std::cos(c.a) + ey * std::sin(c.a)) * c.V;
        const Vector3 omega{0.5, 0.3, 2};
        const Wrench w = Load(*aero, u, omega);
        const double M = c.V / 340;
        EXPECT_NEAR(aero->Output(0), c.a, 1e-12);
        EXPECT_NEAR(aero->Mach(), M, 1e-12);
        const double q = 0.5 * 1.225 * c.V * c.V * 0.5, K = q * 4 / c.V;
        const double s = std::sin(c.a), Cx = 0.3 + 0.1 * M, Cn = 2 * s - 0.5 * s * s, mB = 0.5 * s - 0.1 * s * s;
        const Vector3 n = ey * -1.0, b = cross(ex, n);
        ExpectNear(w.force, ex * (-Cx * q * std::cos(c.a)) + n * (q * Cn), 1e-8);
        const Vector3 Omega = -omega;
        const double Mx = q * 2 * 0.01 - K * -0.05 * dot(Omega, ex);
        const double Mb = -K * -0.2 * dot(Omega, b);
        ExpectNear(w.moment, ex * Mx + b * (Mb + q * 2 * mB), 1e-8);
        TearDown();
    }
    SetUp();
}

}  // namespace

namespace {

// The forms a hand-written file takes: comments of the table text and of the XML, a declaration, the
// reference quantities in other units, Mach rows out of order (sorted by the table functions), CR LF line
// ends; a row short of one column is refused with (19,160).
TEST_F(AeroFile, HandWrittenFileForms)
{
    const std::string head = "10 M[ ] Cx[ ] Cxb[ ] mxw[ ] mbw[ ] cna[1/rad] cn90[ ] mX[ ] mba[1/rad] mb90[ ]\n";
    const std::string r0 = "0 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n",
                      r2 = "2 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n";
    struct Case {
        std::string name, text;
        bool ok;
        std::pair<int, int> code;
    };
    const std::string open = "<Aero_S1 La=\"2 [m]\" Sa=\"0.5 [m2]\">";
    for (const Case& c : std::vector<Case>{
             {"lexer comments",
              open + "// the Mach table\n" + head + "/* first */ " + r0 + r2 + "</Aero_S1>",
              true,
              {}},
             {"xml comment",
              "<?xml version=\"1.0\"?>\n<!-- made by hand -->\n" + open + "<!-- note -->\n" + head + r0 + r2 +
                  "</Aero_S1>",
              true,
              {}},
             {"mm units", "<Aero_S1 La=\"2000 [mm]\" Sa=\"5000 [cm2]\">" + head + r0 + r2 + "</Aero_S1>", true, {}},
             {"unsorted", open + head + "2 0.5 0.1 -0.05 -0.2 2 1.5 0.01 0.5 0.4\n" + r0 + "</Aero_S1>", true, {}},
             {"missing column",
              open + head + "0 0.3 0.1 -0.05 -0.2 2 1.5 0.01 0.5\n" + r2 + "</Aero_S1>",
              false,
              {19, 160}},
             {"crlf", open + "\r\n" + head + r0 + r2 + "</Aero_S1>\r\n", true, {}},
         }) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int rc = Read(Air(20, "-0.8, -0.6, 0") + Ball() + "force aero = aerodynamics5(air, ball, N, \"" +
                            Write("s1.xml", c.text) + "\");\n");
        auto* aero = Element<dmsAerodynamics5>();
        if (!c.ok) {
            EXPECT_NE(rc, 0);
            EXPECT_EQ(LastCode(), c.code) << Last();
            TearDown();
            continue;
        }
        ASSERT_EQ(rc, 0) << Last();
        ASSERT_TRUE(aero && aero->Loaded()) << Last();
        const Wrench w = Load(*aero);
        const double s = 0.6, Cn = 2 * s - 0.5 * s * s;
        const double Cx = c.name == "unsorted" ? 0.3 + 0.1 * 20 / 340 : 0.3;
        ExpectNear(w.force, Vector3{-Cx * qS * 0.8, -qS * Cn, 0}, 1e-9);
        TearDown();
    }
    SetUp();
}

}  // namespace

namespace {

// A fin count of 2.7 is two fins; no fins with an empty list is accepted and sums no deflection.
TEST_F(AeroFile, ElementSixFinCountIsTruncatedAndMayBeZero)
{
    const std::string noRoll = "<Aero_SR La=\"2 [m]\" Sa=\"0.5 [m2]\">\n"
                               "<CxmW>\n4 M[ ] Cxb[ ] mxw[ ] mw[ ]\n0 0.1 -0.05 -0.2\n2 0.1 -0.05 -0.2\n</CxmW>\n" +
                               Flat("Cx", "", 0.4) + Flat("Cn", "", 0) + Flat("Cb", "", 0) + Flat("mx", "", 0) +
                               Flat("mn", "", 0) + Flat("mb", "", 0) + Flat("Cx", " dX=\"0.1 [rad]\"", 0.6) +
                               Flat("Cn", " dN=\"0.1 [rad]\"", 0.5) + Flat("Cb", " dB=\"0.1 [rad]\"", 0.5) +
                               Flat("mx", " dX=\"0.1 [rad]\"", 0.02) + Flat("mn", " dB=\"0.1 [rad]\"", 0.03) +
                               Flat("mb", " dN=\"0.1 [rad]\"", 0.04) + "</Aero_SR>\n";
    struct Case {
        std::string fins, list;
        int n;
    };
    for (const Case& c : {Case{"2.7", "list( time, time )", 2}, Case{"0", "list( time )", 0}}) {
        SCOPED_TRACE(c.fins);
        SetUp();
        ASSERT_EQ(Read(Air(20, "-0.8, 0, 0.6") + Ball() + "list d = " + c.list + ";\n" +
                       "force aero = aerodynamics6(air, ball, N, \"" + Write("sr.xml", noRoll) + "\", 0 [rad], " +
                       c.fins + ", " + (c.n ? "d" : "list()") + ");\n"),
                  0)
            << Last();
        auto* aero = Element<dmsAerodynamics6>();
        ASSERT_TRUE(aero && aero->Loaded()) << Last();
        EXPECT_EQ(aero->FinCount(), c.n);
        const Wrench w = Load(*aero);
        EXPECT_EQ(aero->Sums()[0], 0.0);
        ExpectNear(w.force, Vector3{-0.4 * qS, 0, 0}, 1e-9);
        TearDown();
    }
    SetUp();
}

}  // namespace

namespace {

// Tables over the roll angle 0..π hold for either sign of φS: a body moving through still air with its
// velocity across the axis at −π/2, −2π/3 and π/3 from ey gets Cy = |φS| (the Cy table is φS itself).
TEST_F(AeroFile, ElementEightFoldsANegativeRollAngleMovingThroughStillAir)
{
    const std::string pi = "3.14159265358979";
    std::string text = "<Aero_XYZ La=\"2 [m]\" Sa=\"0.5 [m2]\">\n";
    for (const char* tag : {"Cx", "Cy", "Cz", "mx", "my", "mz"}) {
        const bool cy = std::string(tag) == "Cy";
        text += std::string("<") + tag + " M=\"0.5\">\n2 c [] alphaS [rad] 0 " + pi + " phiS [rad]\n" +
                (cy ? "0 0 0\n" + pi + " " + pi + " " + pi + "\n" : "0 0 0\n" + pi + " 0 0\n") + "</" + tag + ">\n";
    }
    text += "</Aero_XYZ>\n";
    struct Case {
        Vector3 across;  // unit, normal to x: the body's velocity across its axis
        double phiS;
    };
    const double s3 = std::sqrt(3.0) / 2, kPi = std::numbers::pi;
    for (const Case c : {Case{{0, 0, -1}, -kPi / 2}, Case{{0, 0.5, -s3}, -2 * kPi / 3}, Case{{0, -0.5, s3}, kPi / 3}}) {
        SCOPED_TRACE(c.phiS);
        SetUp();
        ASSERT_EQ(
            Read(Air(0) + Ball() + "force aero = aerodynamics8(air, ball, N, \"" + Write("xyz.xml", text) + "\");\n"),
            0)
            << Last();
        auto* aero = Element<dmsAerodynamics8>();
        ASSERT_TRUE(aero && aero->Loaded()) << Last();
        const double a = 0.4, V = 30;
        const Vector3 u = (Vector3{1, 0, 0} * std::cos(a) + c.across * std::sin(a)) * V;
        const Wrench w = Load(*aero, u);
        EXPECT_NEAR(aero->Output(0), a, 1e-12);
        EXPECT_NEAR(aero->Output(1), c.phiS, 1e-12);
        const double q = 0.5 * 1.225 * V * V * 0.5;
        ExpectNear(w.force, Vector3{0, q * std::abs(c.phiS), 0}, 1e-8);
        TearDown();
    }
    SetUp();
}

}  // namespace
