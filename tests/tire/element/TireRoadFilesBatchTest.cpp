// A wheel of 5000 N of weight standing on each kind of road file a user brings, run by the program in its
// batch form as a user starts it: OpenCRG roads in text of single and double precision (one of them written
// by hand with CR LF, a byte order mark, tabs, comments and Russian text), in big-endian binary floats and
// doubles, and a file that takes its data from another beside it; and a plane road under the same tire's
// property file as another tool writes it (millimetres and kilonewtons, CR LF, a byte order mark). Set down
// at the deflection that carries its weight, the wheel stays at rest and its tire's vertical force is m g.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisFamilies.h"
#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "mechanics/MechanicsFamilies.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/support/RecordedSeries.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextEdits.h"
#include "tire/ElementClasses.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWeight = 5000.0;  // N: the wheel's 509.858106 kg under 9.80665 m/s^2

using mekvora::test::replaceAll;

// The example's wheel on a vertical slider, its centre at the road's height plus the free radius 0.3 m less the
// 20 mm that carry its weight (250 kN/m), on the road of the line given.
std::string Wheel(const std::string& road, const std::string& tir, double roadHeight)
{
    char centre[96];
    std::snprintf(centre, sizeof centre, "point centre = point(0 [m], 0 [m], %.17g [m]);\n", roadHeight + 0.28);
    return "set units = SI;\n"
           "body base \"ground\" = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\nvector ey = vector(0, 1, 0);\nvector ez = vector(0, 0, 1);\n"
           "point roadStart = point(-5 [m], 0 [m], 0 [m]);\n"
           "node N = node(roadStart, 0 [rad], 0 [rad], 0 [rad]);\n"
           "body base < (O, ex, ey, N);\n"
           "tensor disc = mainTensor(1 [kg m2], 2 [kg m2], 1 [kg m2]);\n"
           "body wheel = body();\n" +
           std::string(centre) +
           "node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mass = massNode(cm, 509.858106 [kg], disc);\n"
           "body wheel < (centre, cm, mass);\n"
           "joint slide = translational(base, wheel, centre, ez);\n"
           "road R = " +
           road + ";\ntemplate P = pacejkaTireParameters(\"" + tir +
           "\");\n"
           "force W = tire(R, centre, ey, list(wheel), P);\n"
           "command run = constRK4(1 [s], 0.0005 [s]);\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "set ground = base;\n";
}

// A flat OpenCRG road 10 m long and 4 m wide at the given height, from the road node along x.
mekvora::test::CrgFile FlatCrg(const std::string& kind, double height)
{
    mekvora::test::CrgFile f;
    f.kind = kind;
    f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_END_U = 10", "REFERENCE_LINE_INCREMENT = 0.1",
              "LONG_SECTION_V_RIGHT = -2",  "LONG_SECTION_V_LEFT = 2",   "LONG_SECTION_V_INCREMENT = 0.5"};
    for (int j = 0; j < 9; ++j)
        f.channels.push_back("D:long section " + std::to_string(j + 1) + ",m");
    f.records.assign(101, std::vector<double>(9, height));
    return f;
}

// The same road as a user writes it by hand: CR LF, a byte order mark, tabs, comments, Russian text, the
// heights in two spellings, no line end after the last record.
std::string HandWrittenCrg()
{
    std::string text = "\xEF\xBB\xBF* Ровная дорога, высота 1 см\r\n$CT\r\nзаписано вручную\r\n$\r\n"
                       "$road_crg ! ключи\r\nreference_line_start_u\t=\t0\r\nREFERENCE_LINE_END_U = 1e1 \t\r\n"
                       "REFERENCE_LINE_INCREMENT = .1 ! шаг, м\r\nLONG_SECTION_V_RIGHT = -2.\r\n"
                       "LONG_SECTION_V_LEFT = 2\r\nLONG_SECTION_V_INCREMENT = 5E-01\r\n$\r\n"
                       "$KD_Definition\r\n#:LRFI\r\n";
    for (int j = 0; j < 9; ++j)
        text += "D:long section " + std::to_string(j + 1) + ",m\r\n";
    text += "$\r\n" + std::string(72, '$') + "\r\n";
    for (int i = 0; i <= 100; ++i)
        for (int j = 0; j < 9; ++j)
            text += std::string(j % 2 ? "1E-02" : "0.01") + (j == 8 ? (i == 100 ? "" : "\r\n") : "\t");
    return text;
}

// The example's property file as another tool writes it: millimetres and kilonewtons, CR LF, a byte order mark.
std::string ToolsPropertyFile(const fs::path& example)
{
    std::string text = mekvora::test::readFile(example);
    text = replaceAll(text, "LENGTH = 'meter'", "LENGTH = 'MM'");
    text = replaceAll(text, "FORCE = 'newton'", "FORCE = 'kN'");
    text = replaceAll(text, "UNLOADED_RADIUS = 0.3", "UNLOADED_RADIUS = 300.");
    text = replaceAll(text, "WIDTH = 0.2", "WIDTH = 2E+02 $ мм");
    text = replaceAll(text, "VERTICAL_STIFFNESS = 250000", "VERTICAL_STIFFNESS = .25 ! kN/mm");
    text = replaceAll(text, "LATERAL_STIFFNESS = 190000", "LATERAL_STIFFNESS = 0.19");
    text = replaceAll(text, "VERTICAL_DAMPING = 1000", "VERTICAL_DAMPING = 1e-3");
    return "\xEF\xBB\xBF" + replaceAll(text, "\n", "\r\n");
}

struct Outcome {
    int code = -1;
    std::string out;
};

// The program as a user starts it from a shell in the model's folder, with a user data folder of its own.
Outcome RunProgram(const fs::path& folder, const std::string& model)
{
    const std::string home = folder.string();
    const std::string command = "cd '" + home + "' && env -u DISPLAY -u WAYLAND_DISPLAY APPDATA='" + home +
                                "' TMPDIR='" + home + "' '" MEKVORA_PROGRAM "' '^" + model + "[hide]@run@1' > '" +
                                home + "/out.txt' 2>&1";
    const int status = std::system(command.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = mekvora::test::readFile(folder / "out.txt");
    return r;
}

class TireRoadFilesBatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        InstallConstructionFamilies();
        InstallMechanicsFamilies();
        InstallAnalysisFamilies();
        InstallContactTireAndSoilClasses();
        BuildDictionary(true);
        InstallModelReader();
        ru::install_kernel_session_factory();
        if (unitSystemList().empty())
            buildUnitSystems();
        for (const auto& system : unitSystemList())
            if (system && system->name() == "SI")
                setCurrentUnitSystem(*system);
    }

    // The run's recorded vertical force of the tire, read back from its results.
    void Recorded(const fs::path& folder, const std::string& model, std::vector<double>& rz)
    {
        std::vector<double> times;
        ASSERT_NO_FATAL_FAILURE(mekvora::test::ReadRecordedSeries(folder, model, "W.Rz", times, rz));
        ASSERT_GE(times.size(), 100u);
        EXPECT_NEAR(times.back(), 1.0, 1e-9);
    }
};

TEST_F(TireRoadFilesBatchTest, AWheelAtRestOnEveryKindOfRoadFileCarriesItsWeight)
{
    const fs::path example =
        mekvora::test::sourceDataDir().parent_path().parent_path() / "examples" / "wheel-pac89.tir";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // name, bytes
        std::string road;
        std::string tir = "wheel.tir";
        double height = 0.01;
    };
    const std::string referencing = "$ROAD_CRG_FILE\nFILE = 'data/flat.crg'\n$\n$ROAD_CRG\n"
                                    "REFERENCE_LINE_START_U = 0\n$\n";
    const Case cases[] = {
        {"text, single precision", {{"road.crg", FlatCrg("LRFI", 0.01).bytes()}}, "openCRG(N, \"road.crg\")"},
        {"text, double precision", {{"road.crg", FlatCrg("LDFI", 0.01).bytes()}}, "openCRG(N, \"road.crg\")"},
        {"binary floats", {{"road.crg", FlatCrg("KRBI", 0.01).bytes()}}, "openCRG(N, \"road.crg\")"},
        {"binary doubles", {{"road.crg", FlatCrg("KDBI", 0.01).bytes()}}, "openCRG(N, \"road.crg\")"},
        {"written by hand", {{"Дорога.crg", HandWrittenCrg()}}, "openCRG(N, \"Дорога.crg\")"},
        {"data in a file beside it",
         {{"road.crg", referencing}, {"data/flat.crg", FlatCrg("KDBI", 0.01).bytes()}},
         "openCRG(N, \"road.crg\")"},
        {"a plane road under another tool's property file",
         {{"tool.tir", ToolsPropertyFile(example)}},
         "plane(N, 10 [m], 4 [m])",
         "tool.tir",
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mekvora::test::TempDir dir;
        mekvora::test::writeFile(dir / "wheel.tir", mekvora::test::readFile(example));
        for (const auto& [name, bytes] : c.files)
            mekvora::test::writeFile(dir / name, bytes);
        mekvora::test::writeFile(dir / "wheel.mlr", Wheel(c.road, c.tir, c.height));
        const Outcome run = RunProgram(dir.path(), "wheel.mlr");
        ASSERT_EQ(run.code, 0) << run.out;
        ASSERT_NE(run.out.find("I: Результаты расчёта сохранены: "), std::string::npos) << run.out;
        ASSERT_EQ(run.out.find("E: "), std::string::npos) << run.out;
        std::vector<double> rz;
        Recorded(dir.path(), "wheel", rz);
        ASSERT_FALSE(rz.empty());
        double lo = rz.front(), hi = rz.front();
        for (double f : rz) {
            ASSERT_TRUE(std::isfinite(f));
            lo = std::min(lo, f);
            hi = std::max(hi, f);
        }
        // The road's 1 cm read as anything else, or the file's millimetres as metres, moves it by thousands.
        EXPECT_NEAR(rz.back(), kWeight, 0.001 * kWeight) << "from " << lo << " to " << hi;
        EXPECT_NEAR(lo, kWeight, 0.002 * kWeight);
        EXPECT_NEAR(hi, kWeight, 0.002 * kWeight);
    }
}

}  // namespace
