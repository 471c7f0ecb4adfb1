/*
 * Checks how calculation settings travel between a CalcSettings object and their JSON file: the
 * exact bytes saved, the texts a load accepts or passes over, and what happens when a file or
 * folder cannot be used. The usual path is to put a text or an object into a fresh temporary
 * folder, load or save it, and compare fields or bytes afterwards. A load fills an object that
 * already exists, so a field it does not set keeps its earlier value. The object behind
 * calcSettings() and the message log are shared by the whole process, so tests that change the
 * former restore it, and tests that count messages start from a count taken just before. The last
 * tests cover string quoting and the exact reading of decimal text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <boost/json/parse.hpp>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/SettingsFile.h"
#include "base/TextCodec.h"
#include "tests/support/TempDir.h"

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

namespace {

// The whole expected file: CRLF line ends, three spaces of indent, a fixed key order and reals in
// their shortest form. Four tests compare against it, so a changed default, a moved key or a new
// key that is written unconditionally must be matched here. The co-simulation limits are absent
// because they are saved only when they differ from their defaults.
const char* const kDefaultCalcSettings = "{\r\n"
                                         "   \"corrPos\": true,\r\n"
                                         "   \"corrVel\": true,\r\n"
                                         "   \"autoDoLinksKinematic\": true,\r\n"
                                         "   \"endParkDelta\": false,\r\n"
                                         "   \"endParkAV\": false,\r\n"
                                         "   \"endParkAVDelta\": true,\r\n"
                                         "   \"flagNumCalcForceJac_ALL\": false,\r\n"
                                         "   \"is_use_rgk_distance_calculator\": false,\r\n"
                                         "   \"is_check_global_minimum_distance\": false,\r\n"
                                         "   \"setOptimalValues\": false,\r\n"
                                         "   \"NLT_iterNoG\": 3,\r\n"
                                         "   \"NLT_maxIter\": 16,\r\n"
                                         "   \"maxIterAddDiag\": 3,\r\n"
                                         "   \"maxIterVel\": 4,\r\n"
                                         "   \"iterParkMax\": 64,\r\n"
                                         "   \"NStepEqtnStabilization\": 16,\r\n"
                                         "   \"distance_max_iter\": 1000,\r\n"
                                         "   \"start_n_branches\": 2,\r\n"
                                         "   \"start_n_tree_iterations\": 10,\r\n"
                                         "   \"n_global_minimum_check_time_step_factor\": 5,\r\n"
                                         "   \"FlowVisionCosim_port\": 3739,\r\n"
                                         "   \"zero\": 1e-12,\r\n"
                                         "   \"geom_zero\": 1e-06,\r\n"
                                         "   \"minAtomMass\": 1e-09,\r\n"
                                         "   \"maxVel\": 1e+08,\r\n"
                                         "   \"maxAcc\": 1e+08,\r\n"
                                         "   \"ERR_VDC_PosPrecision\": 1e-05,\r\n"
                                         "   \"ERR_VDC_VelPrecision\": 0.001,\r\n"
                                         "   \"TEqtnStabilization\": 0.1,\r\n"
                                         "   \"ksiEqtnStabilization\": 0.4,\r\n"
                                         "   \"AbsAccStabilizationLimit\": 1,\r\n"
                                         "   \"RelAccStabilizationLimit\": 0.001,\r\n"
                                         "   \"limitDeviation_GM\": 1e-24,\r\n"
                                         "   \"NLT_goalPrecision\": 1e-10,\r\n"
                                         "   \"goalPrecisionVel\": 1e-08,\r\n"
                                         "   \"d1_AddDiagRel\": 1e-10,\r\n"
                                         "   \"limitDeviation_FJ\": 1e-24,\r\n"
                                         "   \"k_link\": 1e+08,\r\n"
                                         "   \"damp_link\": 1e-04,\r\n"
                                         "   \"precisionP\": 1e-06,\r\n"
                                         "   \"dX\": 1e-06,\r\n"
                                         "   \"absErrDeltaPark\": 1e-10,\r\n"
                                         "   \"relErrDeltaPark\": 1e-10,\r\n"
                                         "   \"absErrAVPark\": 0.001,\r\n"
                                         "   \"relErrAVPark\": 1e-05,\r\n"
                                         "   \"distance_tolerance\": 1e-06,\r\n"
                                         "   \"superellipsoid_parameter\": 0.5,\r\n"
                                         "   \"bounding_box_min_size_factor\": 0.05\r\n"
                                         "}\r\n";

}  // namespace

// Nothing here creates "sub", so the save has to make the missing parent folder itself. The name
// ending in .tmp must be gone once the save has succeeded.
TEST(CalcSettings, DefaultsAreWrittenByteForByte)
{
    TempDir dir;
    const auto file = dir / "sub" / "CalcSettings.json";
    ASSERT_TRUE(saveCalcSettings(file, CalcSettings{}));
    EXPECT_EQ(readFile(file), kDefaultCalcSettings);
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "CalcSettings.json.tmp"));

    // One real, one integer and one flag are moved off their defaults first. On an untouched
    // object the checks below would pass even if the load did nothing.
    CalcSettings read;
    read.zero = 5;
    read.NLT_maxIter = 1;
    read.corrPos = false;
    loadCalcSettings(file, read);
    EXPECT_EQ(read.zero, 1e-12);
    EXPECT_EQ(read.NLT_maxIter, 16);
    EXPECT_TRUE(read.corrPos);
    // The file holds this real as a bare 1, which a JSON parser delivers as an integer, so the
    // reader must accept whole numbers for real fields.
    EXPECT_EQ(read.AbsAccStabilizationLimit, 1.0);
}

// The co-simulation's wait limits are read from the file and written only when they were changed, after the
// other keys: a file of default settings stays what it always was.
TEST(CalcSettings, WaitLimitsAreWrittenOnlyWhenChanged)
{
    TempDir dir;
    const auto file = dir / "c.json";
    // 60 is an integer in JSON and 0.5 a real; both have to land in fields compared as doubles.
    writeFile(file, R"({"FlowVisionCosim_acceptLimit": 60, "FlowVisionCosim_answerLimit": 0.5})");
    CalcSettings read;
    loadCalcSettings(file, read);
    EXPECT_EQ(read.FlowVisionCosim_acceptLimit, 60.0);
    EXPECT_EQ(read.FlowVisionCosim_answerLimit, 0.5);
    ASSERT_TRUE(saveCalcSettings(file, read));
    const std::string written = readFile(file);
    // The searched text starts with the comma after the previous key and ends with the closing
    // brace, which proves that the two limits stand last, in this order, with no trailing comma.
    EXPECT_NE(
        written.find(",\r\n   \"FlowVisionCosim_acceptLimit\": 60,\r\n   \"FlowVisionCosim_answerLimit\": 0.5\r\n}"),
        std::string::npos)
        << written;
    CalcSettings back;
    loadCalcSettings(file, back);
    EXPECT_EQ(back.FlowVisionCosim_acceptLimit, 60.0);
    EXPECT_EQ(back.FlowVisionCosim_answerLimit, 0.5);
    // Saving defaults over a file that holds both limits must drop them again: the save writes the
    // text anew and does not merge with the keys already there.
    ASSERT_TRUE(saveCalcSettings(file, CalcSettings{}));
    EXPECT_EQ(readFile(file), kDefaultCalcSettings);
}

// The library-coupled co-simulation's connect limit, likewise: read, written only when changed, after the others.
TEST(CalcSettings, TheEngeeConnectLimitIsWrittenOnlyWhenChanged)
{
    TempDir dir;
    const auto file = dir / "c.json";
    writeFile(file, R"({"EngeeCosim_connectLimit": 90})");
    CalcSettings read;
    loadCalcSettings(file, read);
    EXPECT_EQ(read.EngeeCosim_connectLimit, 90.0);
    // The key is missing from the file, so the field keeps its default of 3600, and the save below
    // must therefore leave it out. Each limit is judged on its own: a changed connect limit does
    // not bring the others into the file.
    EXPECT_EQ(read.FlowVisionCosim_acceptLimit, 3600.0);
    ASSERT_TRUE(saveCalcSettings(file, read));
    const std::string written = readFile(file);
    EXPECT_NE(written.find(",\r\n   \"EngeeCosim_connectLimit\": 90\r\n}"), std::string::npos) << written;
    EXPECT_EQ(written.find("FlowVisionCosim_acceptLimit"), std::string::npos) << written;
    ASSERT_TRUE(saveCalcSettings(file, CalcSettings{}));
    EXPECT_EQ(readFile(file), kDefaultCalcSettings);
}

// Two levels of leniency are told apart. Text that does not parse is refused whole, so the
// trailing comma row loses even its valid "zero": 3. In an object that parses, a value of the
// wrong type or range costs just its own key: "corrPos": 1 is ignored while the 7 beside it is
// taken.
TEST(CalcSettings, ReadingIsLenient)
{
    struct Case {
        const char* name;
        const char* text;
        double zero;
        std::int32_t maxIter;
        bool corrPos;
    };
    // Rows that name a field of d expect that field to stay at its default, whatever the text says
    // about it.
    const CalcSettings d;
    // The range rows sit at the edges of a signed 32-bit integer: -2147483648 is taken, while
    // -2147483649 is ignored instead of wrapping to 2147483647. The lowest value is spelled
    // -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied. 1e1
    // equals 10 but is a real in JSON, so it does not fill an integer field.
    const Case cases[] = {
        {"empty object", "{}", d.zero, d.NLT_maxIter, d.corrPos},
        {"integral real", R"({"zero": 0})", 0.0, d.NLT_maxIter, d.corrPos},
        {"real for an integer", R"({"NLT_maxIter": 16.0, "zero": 2})", 2.0, d.NLT_maxIter, d.corrPos},
        {"number for a flag", R"({"corrPos": 1, "NLT_maxIter": 7})", d.zero, 7, d.corrPos},
        {"comment first", "// settings\n/* more */ {\"corrPos\": false}", d.zero, d.NLT_maxIter, false},
        {"trailing comma", R"({"zero": 3, "NLT_maxIter": 5,})", d.zero, d.NLT_maxIter, d.corrPos},
        {"not an object", "[1, 2]", d.zero, d.NLT_maxIter, d.corrPos},
        {"not JSON", "zero = 3", d.zero, d.NLT_maxIter, d.corrPos},
        {"empty file", "", d.zero, d.NLT_maxIter, d.corrPos},
        {"beyond 32 bits", R"({"NLT_maxIter": 4294967312})", d.zero, d.NLT_maxIter, d.corrPos},
        {"below 32 bits", R"({"NLT_maxIter": -2147483649})", d.zero, d.NLT_maxIter, d.corrPos},
        {"32-bit limits", R"({"NLT_maxIter": -2147483648})", d.zero, -2147483647 - 1, d.corrPos},
        {"huge unsigned", R"({"NLT_maxIter": 18446744073709551615})", d.zero, d.NLT_maxIter, d.corrPos},
        {"key case", R"({"Zero": 3, "ZERO": 4})", d.zero, d.NLT_maxIter, d.corrPos},
        {"exponent for an integer", R"({"NLT_maxIter": 1e1})", d.zero, d.NLT_maxIter, d.corrPos},
        {"string for a real", R"({"zero": "1"})", d.zero, d.NLT_maxIter, d.corrPos},
    };
    // Each text gets its own folder, so a .bad copy left by a refused one cannot be met by the
    // next case.
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir / "c.json", c.text);
        CalcSettings s;
        loadCalcSettings(dir / "c.json", s);
        EXPECT_EQ(s.zero, c.zero) << c.name;
        EXPECT_EQ(s.NLT_maxIter, c.maxIter) << c.name;
        EXPECT_EQ(s.corrPos, c.corrPos) << c.name;
    }
    // A path that does not exist is no error for the caller: the load returns and the object keeps
    // its values.
    CalcSettings s;
    loadCalcSettings("/nonexistent/folder/c.json", s);
    EXPECT_EQ(s.zero, d.zero);
}

// Fixed and exponent notation compete and the shorter text wins: 1000 beats 1e+03, but 1e+08 beats
// 100000000 and 1e-04 beats 0.0001. At equal length the fixed form is kept, which is why the
// default file shows 0.001 and not 1e-03. The sum 0.1 + 0.2 needs all 17 digits to be told from
// 0.3.
TEST(CalcSettings, RealsAreWrittenShortestAndReadBackExactly)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {2.0, "2"},
        {1000, "1000"},
        {1e-4, "1e-04"},
        {0.1, "0.1"},
        {1e8, "1e+08"},
        {-0.5, "-0.5"},
        {123456789012.0, "123456789012"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatShortestReal(c.value), c.text);
        TempDir dir;
        CalcSettings s;
        s.maxVel = c.value;
        ASSERT_TRUE(saveCalcSettings(dir / "c.json", s));
        CalcSettings back;
        loadCalcSettings(dir / "c.json", back);
        EXPECT_EQ(back.maxVel, c.value) << c.text;
    }
}

// A negative zero written as "-0" read back as the integer 0: the second writing of the file differed from
// the first.
TEST(CalcSettings, NegativeZeroKeepsItsSignThroughTheFile)
{
    TempDir dir;
    // The exponent makes the parser treat the number as a real, so the sign of the zero survives
    // this first load.
    writeFile(dir / "in.json", R"({"maxVel": -0e999})");
    CalcSettings s;
    loadCalcSettings(dir / "in.json", s);
    // -0.0 == 0.0 is true, so equality alone cannot see a lost sign; the signbit checks do that.
    ASSERT_EQ(s.maxVel, 0.0);
    ASSERT_TRUE(std::signbit(s.maxVel));
    ASSERT_TRUE(saveCalcSettings(dir / "first.json", s));
    CalcSettings back;
    loadCalcSettings(dir / "first.json", back);
    EXPECT_TRUE(std::signbit(back.maxVel)) << readFile(dir / "first.json");
    ASSERT_TRUE(saveCalcSettings(dir / "second.json", back));
    EXPECT_EQ(readFile(dir / "second.json"), readFile(dir / "first.json"));
}

TEST(CalcSettings, UnwritableFolderLeavesTheOldFile)
{
    TempDir dir;
    // A regular file stands where a folder is needed, so the folder cannot be created whatever
    // rights the user running the test has.
    writeFile(dir / "blocked", "not a folder");
    EXPECT_FALSE(saveCalcSettings(dir / "blocked" / "c.json", CalcSettings{}));

    // A folder occupies the name of the temporary file. The save must report failure and leave the
    // old text whole, which holds only if the target is not touched before the temporary file
    // exists.
    writeFile(dir / "c.json", "old");
    std::filesystem::create_directories(dir / "c.json.tmp");  // the temporary file cannot be made
    EXPECT_FALSE(saveCalcSettings(dir / "c.json", CalcSettings{}));
    EXPECT_EQ(readFile(dir / "c.json"), "old");
}

// "zero": 1e400 parses as an infinity. Before, it was stored, written back as "inf", and on the next start
// the whole file was refused: a user's NLT_maxIter of 33 became 16.
TEST(CalcSettings, NonFiniteRealsKeepTheirDefaultAndNeverReachTheFile)
{
    const CalcSettings d;
    // The overflowing real comes before the good key, after it, and as a repeat of a key whose
    // first value was finite. In each order NLT_maxIter must still arrive as 33; for the repeated
    // key only a finite result is required, not a particular one.
    const char* const texts[] = {
        R"({"zero": 1e400, "NLT_maxIter": 33})",
        R"({"NLT_maxIter": 33, "zero": -1e999})",
        R"({"zero": 1e308, "NLT_maxIter": 33, "zero": 1e309})",
    };
    for (const char* text : texts) {
        TempDir dir;
        writeFile(dir / "CalcSettings.json", text);
        CalcSettings s;
        loadCalcSettings(dir / "CalcSettings.json", s);
        EXPECT_EQ(s.NLT_maxIter, 33) << text;
        EXPECT_TRUE(std::isfinite(s.zero)) << text;
        // A number out of range is a matter for its own key. The file itself is not refused, so no
        // copy of it is put aside.
        EXPECT_FALSE(std::filesystem::exists(dir / "CalcSettings.json.bad")) << text;
    }

    TempDir dir;
    const auto file = dir / "CalcSettings.json";
    CalcSettings s;
    // The other direction: the non-finite values come from memory, as a calculation could leave
    // them, and the save must still succeed and keep their finite neighbours.
    s.zero = std::numeric_limits<double>::infinity();
    s.maxVel = -std::numeric_limits<double>::infinity();
    s.k_link = std::numeric_limits<double>::quiet_NaN();
    s.NLT_maxIter = 33;
    s.dX = 2e-6;
    ASSERT_TRUE(saveCalcSettings(file, s));
    std::error_code ec;
    // JSON has no spelling for an infinity or NaN, so a standard parser would report an error if
    // one had been written as inf or nan.
    boost::json::parse(readFile(file), ec);
    ASSERT_FALSE(ec) << readFile(file);
    CalcSettings back;
    loadCalcSettings(file, back);
    EXPECT_EQ(back.zero, d.zero);
    EXPECT_EQ(back.maxVel, d.maxVel);
    EXPECT_EQ(back.k_link, d.k_link);
    EXPECT_EQ(back.NLT_maxIter, 33);
    EXPECT_EQ(back.dX, 2e-6);
}

// A refused file is replaced by the defaults at shut-down: its text is kept beside it first, with one
// warning line naming the copy.
TEST(CalcSettings, RefusedFileIsKeptBesideTheNewOne)
{
    TempDir dir;
    const auto file = dir / "CalcSettings.json";
    const auto copy = dir / "CalcSettings.json.bad";
    EXPECT_EQ(refusedSettingsCopy(file), copy);
    const std::string refused = R"({"zero": 3, "NLT_maxIter": 33,})";
    writeFile(file, refused);
    // The log may already hold lines from earlier tests in the same process, so only the
    // difference from this count means anything.
    const auto before = MessageLog::instance().messageCount();
    CalcSettings s;
    loadCalcSettings(file, s);
    // The trailing comma makes the whole text invalid, so the 33 that stands before it is not
    // taken either.
    EXPECT_EQ(s.NLT_maxIter, CalcSettings{}.NLT_maxIter);
    EXPECT_EQ(readFile(copy), refused);
    ASSERT_EQ(MessageLog::instance().messageCount(), before + 1);
    const std::string warning = toUtf8(MessageLog::instance().lastMessageText(true));
    EXPECT_TRUE(warning.starts_with("W: ")) << warning;
    EXPECT_NE(warning.find(copy.string()), std::string::npos) << warning;
    // Taking the warning back returns the log to its earlier length, which lets the last check of
    // this test compare with the same count.
    MessageLog::instance().truncateMessages(before);

    // The save replaces the refused file with defaults, while the copy has to keep the user's text
    // unchanged.
    ASSERT_TRUE(saveCalcSettings(file, s));
    EXPECT_EQ(readFile(file), kDefaultCalcSettings);
    EXPECT_EQ(readFile(copy), refused);

    // A good file, an empty one and a missing one leave no copy and say nothing.
    for (const char* text : {"{}", ""}) {
        TempDir other;
        writeFile(other / "CalcSettings.json", text);
        loadCalcSettings(other / "CalcSettings.json", s);
        EXPECT_FALSE(std::filesystem::exists(other / "CalcSettings.json.bad")) << text;
    }
    loadCalcSettings(dir / "missing.json", s);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.json.bad"));
    EXPECT_EQ(MessageLog::instance().messageCount(), before);
}

// A settings folder that takes no file (here a regular file stands where the folder or its log folder
// should be, which stops root too) is one warning line naming the folder; a usable one says nothing.
TEST(SettingsFolder, AFolderThatTakesNoFileIsOneWarningNamingIt)
{
    TempDir dir;
    writeFile(dir / "file", "not a folder");
    writeFile(dir / "noLogs" / "Logs", "not a folder either");
    // Three obstacles: the folder's own path is a file, its parent is a file, and the folder is
    // usable but its Logs entry is a file. The last shows that the log folder is checked as well
    // as the folder itself.
    for (const auto& folder : {dir / "file", dir / "file" / "below", dir / "noLogs"}) {
        const auto before = MessageLog::instance().messageCount();
        EXPECT_FALSE(checkUserDataFolderWritable(folder)) << folder;
        ASSERT_EQ(MessageLog::instance().messageCount(), before + 1) << folder;
        const std::string warning = toUtf8(MessageLog::instance().lastMessageText(true));
        EXPECT_TRUE(warning.starts_with("W: ")) << warning;
        EXPECT_NE(warning.find(folder.string()), std::string::npos) << warning;
        MessageLog::instance().truncateMessages(before);
    }
    const auto before = MessageLog::instance().messageCount();
    // Neither level of this path exists yet, so the check creates what it needs, Logs included,
    // before it answers true.
    EXPECT_TRUE(checkUserDataFolderWritable(dir / "fresh" / "MekvoraSuite"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "fresh" / "MekvoraSuite" / "Logs"));
    // The single entry left is Logs.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "fresh" / "MekvoraSuite"),
                            std::filesystem::directory_iterator()),
              1);  // the probe files are gone
    EXPECT_EQ(MessageLog::instance().messageCount(), before);
}

TEST(CalcSettings, ZeroToleranceIncludesBothEnds)
{
    // calcSettings() is shared by the process, so the old tolerance is put back before the test
    // ends; later tests rely on the default. 0.5 has an exact binary form, so the comparison at
    // the bound involves no rounding.
    const double saved = calcSettings().zero;
    calcSettings().zero = 0.5;
    EXPECT_TRUE(IsWithinZeroTolerance(0.5));
    EXPECT_TRUE(IsWithinZeroTolerance(-0.5));
    EXPECT_FALSE(IsWithinZeroTolerance(0.5000001));
    EXPECT_EQ(zeroTolerance(), 0.5);
    calcSettings().zero = saved;
    EXPECT_EQ(geomZeroTolerance(), calcSettings().geom_zero);
}

TEST(SettingsText, StringsAreQuotedAsJson)
{
    struct Case {
        std::string cp1251;
        std::string json;
    };
    const Case cases[] = {
        {"C:\\work\\a.mlr", "\"C:\\\\work\\\\a.mlr\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"\b\t\n\f\r", "\"\\b\\t\\n\\f\\r\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {"\xCF\xF0\xEE\xE5\xEA\xF2", "\"\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB5\xD0\xBA\xD1\x82\""},  // Проект
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quoteJsonString(c.cp1251), c.json);
        std::error_code ec;
        const auto value = boost::json::parse(c.json, ec);
        ASSERT_FALSE(ec);
        std::string back = "unchanged";
        readJsonString(value, back);
        EXPECT_EQ(back, c.cp1251);
    }
    // A value that is not a string leaves the target as it was, so a caller can preset its
    // default.
    std::string target = "kept";
    readJsonString(boost::json::value(5), target);
    EXPECT_EQ(target, "kept");
}

// A real written in its shortest form must read back as the same double: the reader rounds the decimal
// text correctly (a fast reader is off by one unit in the last place for about a tenth of all values).
TEST(SettingsText, EveryShortestRealReadsBackAsTheSameDouble)
{
    // The last three are the limits of a double: the smallest subnormal, the smallest normal and
    // the largest finite value.
    const double cases[] = {934.5146729745181,       203.37631919293878,      109.15643991380871,
                            5.409760742964738e+124,  1.3927926388013963e-143, -1.6141610237995963e-68,
                            4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e+308};
    for (double value : cases) {
        TempDir dir;
        CalcSettings s;
        s.TEqtnStabilization = value;
        ASSERT_TRUE(saveCalcSettings(dir / "c.json", s));
        CalcSettings back;
        loadCalcSettings(dir / "c.json", back);
        EXPECT_EQ(back.TEqtnStabilization, value) << formatShortestReal(value);
    }
    // A sweep of ordinary values with up to seventeen significant digits, all in one file.
    TempDir dir;
    std::string text = "{\"v\": [";
    std::vector<double> values;
    for (int i = 1; i <= 4000; ++i) {
        // The product stays below 2 to the power 53 and ldexp only shifts the exponent, so both
        // are exact; the division by 3 then fills the low bits and calls for long decimals. For i
        // = 1 this is 2654435761 / 2097152 / 3, about 421.9, and i % 40 spreads the sizes down to
        // about 6e-8.
        const double value = std::ldexp(static_cast<double>(i) * 2654435761.0, -20 - i % 40) / 3.0;
        values.push_back(value);
        text += (i > 1 ? ", " : "") + formatShortestReal(value);
    }
    text += "]}";
    writeFile(dir / "v.json", text);
    const auto root = readSettingsObject(dir / "v.json");
    ASSERT_TRUE(root);
    const auto& array = root->at("v").as_array();
    ASSERT_EQ(array.size(), values.size());
    // Mismatches are counted, so a poor reader gives one failure with a number instead of up to
    // 4000 messages.
    int wrong = 0;
    for (std::size_t k = 0; k < values.size(); ++k) {
        double back = 0;
        ASSERT_TRUE(readJsonReal(array[k], back));
        wrong += back != values[k];
    }
    EXPECT_EQ(wrong, 0);
}
