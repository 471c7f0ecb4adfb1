// Files the reader refuses: each failure names the file and the line (header, text payload) or the byte offset
// (binary payload), and keeps nothing of what was read.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "platform/opencrg/OpenCrg.h"
#include "tests/platform/opencrg/CrgFileWriter.h"
#include "tests/platform/opencrg/LoadedRoad.h"
#include "tests/support/TempDir.h"

// u 0..4 by 1 declared, v -1..1 by 0.5: five records of five heights.
mekvora::test::CrgFile smallRoad(const std::string& kind)
{
    mekvora::test::CrgFile f;
    f.kind = kind;
    f.road = {"REFERENCE_LINE_START_U = 0", "REFERENCE_LINE_END_U = 4", "REFERENCE_LINE_INCREMENT = 1",
              "LONG_SECTION_V_RIGHT = -1",  "LONG_SECTION_V_LEFT = 1",  "LONG_SECTION_V_INCREMENT = 0.5"};
    for (int j = 1; j <= 5; ++j)
        f.channels.push_back("D:long section " + std::to_string(j) + ",m");
    for (int i = 0; i < 5; ++i)
        f.records.push_back({0.1 * i, 1, 2, 3, 4});
    return f;
}

using mekvora::test::failureOf;

TEST(OpenCrgBadInputTest, EachFaultIsNamedWithItsPlace)
{
    mekvora::test::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const char* kind;
        std::function<void(mekvora::test::CrgFile&)> damage;
        std::string expected;  // a part of the failure's text
        std::function<std::string(const mekvora::test::CrgFile&)> where;
    };
    auto line = [](std::size_t n) { return "line " + std::to_string(n); };
    auto byte = [](std::size_t n) { return "byte " + std::to_string(n); };
    const Case cases[] = {
        {"misplaced exponent sign", "LRFI", [](auto& f) { f.options = {"BORDER_OFFSET_U = 2.000000000+e00"}; },
         "BORDER_OFFSET_U is not a finite number", [&](const auto& f) { return line(f.lineOf("BORDER_OFFSET_U")); }},
        {"stars that are no placeholder", "LRFI", [](auto&) {}, "not a number",
         [&](const auto& f) { return line(f.headerLines() + 2); }},
        {"unknown channel", "LRFI", [](auto& f) { f.channels[2] = "D:reference line curvature,1/m"; },
         "unknown channel \"reference line curvature\"",
         [&](const auto& f) { return line(f.lineOf("D:reference line curvature")); }},
        {"unknown kind", "LRFI", [](auto& f) { f.kind = "LRFX"; }, "unknown payload kind",
         [&](const auto& f) { return line(f.lineOf("#:")); }},
        {"truncated text", "LRFI", [](auto& f) { f.records.back().pop_back(); }, "truncated payload",
         [&](const auto& f) { return line(f.headerLines() + 5); }},
        {"truncated binary", "KRBI",
         [](auto& f) {
             f.road.erase(f.road.begin() + 1);
             f.records.back().pop_back();
         },
         "truncated payload", [&](const auto& f) { return byte(f.header().size() + 4 * 20); }},
        {"NaN inside a row, text", "LDFI", [&](auto& f) { f.records[2][2] = nan; }, "NaN inside a cross section",
         [&](const auto& f) { return line(f.headerLines() + 3); }},
        {"NaN inside a row, binary", "KDBI", [&](auto& f) { f.records[3][3] = nan; }, "NaN inside a cross section",
         [&](const auto& f) { return byte(f.header().size() + 8 * (3 * 5 + 3)); }},
        {"grid longer than the text", "LRFI", [](auto& f) { f.road[1] = "REFERENCE_LINE_END_U = 6"; },
         "declared grid larger than the file", [&](const auto& f) { return line(f.headerLines() + 5); }},
        {"grid longer than the binary", "KDBI", [](auto& f) { f.road[1] = "REFERENCE_LINE_END_U = 5"; },
         "declared grid larger than the file", [&](const auto& f) { return byte(f.bytes().size()); }},
        {"text longer than the grid", "LRFI",
         [](auto& f) {
             f.records.push_back({0.5, 1, 2, 3, 4});
         },
         "payload longer than the declared grid: 5 records declared",
         [&](const auto& f) { return line(f.headerLines() + 6); }},
        {"a value past the grid on the last line", "LDFI", [](auto& f) { f.records.back().push_back(5); },
         "payload longer than the declared grid: 5 records declared",
         [&](const auto& f) { return line(f.headerLines() + 5); }},
        {"binary longer than the grid", "KRBI",
         [](auto& f) {
             f.records.push_back({0.5, 1, 2, 3, 4});
         },
         "payload longer than the declared grid: 5 records declared",
         [&](const auto& f) { return byte(f.header().size() + 4 * 25); }},
        {"grid wider than the definition", "KRBI", [](auto& f) { f.road[4] = "LONG_SECTION_V_LEFT = 2"; },
         "declared grid larger than the file", [&](const auto& f) { return line(f.lineOf("LONG_SECTION_V_LEFT")); }},
        {"a mode out of its range", "KRBI", [](auto& f) { f.options = {"BORDER_MODE_U = 7"}; },
         "BORDER_MODE_U must be a whole number from 0 to 4",
         [&](const auto& f) { return line(f.lineOf("BORDER_MODE_U")); }},
        {"a NaN mode out of its range", "KRBI", [](auto& f) { f.modifiers = {"GRID_NAN_MODE = 3"}; },
         "GRID_NAN_MODE must be a whole number from 0 to 2",
         [&](const auto& f) { return line(f.lineOf("GRID_NAN_MODE")); }},
        // The payload is read before the modifiers that say how to fill and scale its heights: its fault is told.
        {"a NaN mode out of its range over a damaged payload", "LDFI",
         [&](auto& f) {
             f.modifiers = {"GRID_NAN_MODE = 3"};
             f.records[2][2] = nan;
         },
         "NaN inside a cross section", [&](const auto& f) { return line(f.headerLines() + 3); }},
        {"a key that is not a number", "LRFI", [](auto& f) { f.road.push_back("REFERENCE_LINE_START_X = east"); },
         "REFERENCE_LINE_START_X is not a finite number",
         [&](const auto& f) { return line(f.lineOf("REFERENCE_LINE_START_X")); }},
        {"heights in millimetres", "LRFI", [](auto& f) { f.channels[1] = "D:long section 2,mm"; },
         "the channel \"long section 2\" is given in mm, where OpenCRG road data are in m",
         [&](const auto& f) { return line(f.lineOf("D:long section 2")); }},
        {"heights in bracketed millimetres", "LRFI", [](auto& f) { f.channels[3] = "D:long section 4, [mm]"; },
         "the channel \"long section 4\" is given in mm, where OpenCRG road data are in m",
         [&](const auto& f) { return line(f.lineOf("D:long section 4")); }},
        {"heights in centimetres, spelled out in parentheses", "KDBI",
         [](auto& f) { f.channels[0] = "D:long section 1,(Centimetres)"; },
         "the channel \"long section 1\" is given in centimetres, where OpenCRG road data are in m",
         [&](const auto& f) { return line(f.lineOf("D:long section 1")); }},
        {"a heading in degrees", "LDFI",
         [&](auto& f) {
             f.channels.insert(f.channels.begin(), "D:reference line phi,deg");
             for (auto& r : f.records)
                 r.insert(r.begin(), 0.0);
         },
         "the channel \"reference line phi\" is given in deg, where OpenCRG road data are in rad",
         [&](const auto& f) { return line(f.lineOf("D:reference line phi")); }},
        {"a slope in per cent", "LDFI",
         [&](auto& f) {
             f.channels.insert(f.channels.begin(), "D:reference line slope,%");
             for (auto& r : f.records)
                 r.insert(r.begin(), 0.0);
         },
         "the channel \"reference line slope\" is given in %, where OpenCRG road data are in m/m",
         [&](const auto& f) { return line(f.lineOf("D:reference line slope")); }},
        {"a banking in per cent, spelled out", "KRBI",
         [&](auto& f) {
             f.channels.insert(f.channels.begin(), "D:reference line banking,[percent]");
             for (auto& r : f.records)
                 r.insert(r.begin(), 0.0);
         },
         "the channel \"reference line banking\" is given in percent, where OpenCRG road data are in m/m",
         [&](const auto& f) { return line(f.lineOf("D:reference line banking")); }},
        {"a u step lost in the start's magnitude", "LRFI",
         [](auto& f) {
             f.road = {"REFERENCE_LINE_START_U = 4e55", "REFERENCE_LINE_INCREMENT = 1", "LONG_SECTION_V_RIGHT = -1",
                       "LONG_SECTION_V_LEFT = 1", "LONG_SECTION_V_INCREMENT = 0.5"};
         },
         "the grid's nodes along u are not distinct numbers", [&](const auto& f) { return line(f.headerLines() + 1); }},
        {"not a number", "LRFI", [](auto&) {}, "not a number",
         [&](const auto& f) { return line(f.headerLines() + 2); }},
        {"a reference line with a hole", "LDFI",
         [&](auto& f) {
             f.channels.insert(f.channels.begin(), "D:reference line phi,rad");
             f.records[0].insert(f.records[0].begin(), 0.0);
             f.records[1].insert(f.records[1].begin(), nan);
             for (std::size_t i = 2; i < f.records.size(); ++i)
                 f.records[i].insert(f.records[i].begin(), 0.0);
         },
         "NaN inside a reference-line channel", [&](const auto& f) { return line(f.headerLines() + 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mekvora::test::CrgFile f = smallRoad(c.kind);
        c.damage(f);
        std::string bytes = f.bytes();
        if (std::string(c.name) == "not a number") {
            const auto at = f.header().size() + f.payload().find('\n') + 1;
            bytes.replace(at, 1, "x");
        }
        if (std::string(c.name) == "stars that are no placeholder") {
            const auto at = f.header().size() + f.payload().find('\n') + 1;
            bytes.replace(at, 1, "**********");
        }
        const auto path = dir / "bad.crg";
        mekvora::test::writeFile(path, bytes);
        const std::string failure = failureOf(path);
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
        EXPECT_NE(failure.find(path.string() + ": " + c.where(f) + ":"), std::string::npos) << failure;
    }
}

TEST(OpenCrgBadInputTest, AHeaderWithoutItsEndLineIsRefused)
{
    mekvora::test::TempDir dir;
    const mekvora::test::CrgFile f = smallRoad("LRFI");
    std::string bytes = f.bytes();
    const std::string end = std::string(72, '$') + "\n";
    bytes.erase(bytes.find(end), end.size());
    const auto path = dir / "open.crg";
    mekvora::test::writeFile(path, bytes);
    std::string failure = failureOf(path);
    EXPECT_NE(failure.find("\"$$\""), std::string::npos) << failure;
    EXPECT_NE(failure.find(path.string() + ": line " + std::to_string(f.headerLines())), std::string::npos) << failure;

    // A file that ends inside its data definition.
    bytes = f.header().substr(0, f.header().find("D:long section 3"));
    mekvora::test::writeFile(path, bytes);
    failure = failureOf(path);
    EXPECT_NE(failure.find("\"$$\""), std::string::npos) << failure;
}

// A payload written by hand in text under a data definition that names no kind ("#:" line left out), or that names
// a binary kind (a header copied from a binary file): read as big-endian floats or doubles, the text is a road a few
// tenths of a nanometre high (the bytes "0 1 " are the float 5.8e-10), two records where four were written. It is
// refused at the kind's line, or at the definition where none is given, with the grid's end declared or not; a binary
// payload without the "#:" line still reads (OpenCrgFileShapesTest).
TEST(OpenCrgBadInputTest, ATextPayloadUnderABinaryKindIsRefused)
{
    mekvora::test::TempDir dir;
    for (const char* kind : {"", "KRBI", "KDBI"}) {
        for (const bool declared : {false, true}) {
            SCOPED_TRACE(std::string(kind) + (declared ? ", end declared" : ", no end"));
            mekvora::test::CrgFile f = smallRoad(*kind ? kind : "LRFI");
            f.road.erase(f.road.begin() + 1);
            if (declared)
                f.road.push_back("REFERENCE_LINE_END_U = 3");
            std::string bytes = f.header();
            if (!*kind)
                bytes.erase(bytes.find("#:LRFI\n"), 7);
            for (int i = 0; i < 8; ++i)
                bytes += "0 1 2 3 4\n";
            const auto path = dir / "unnamed.crg";
            mekvora::test::writeFile(path, bytes);
            const std::string failure = failureOf(path);
            const std::size_t line = f.lineOf(*kind ? "#:" : "$KD_Definition");
            EXPECT_NE(failure.find(path.string() + ": line " + std::to_string(line) + ":"), std::string::npos)
                << failure;
            EXPECT_NE(failure.find("and the payload is text"), std::string::npos) << failure;
        }
    }
}

TEST(OpenCrgBadInputTest, AReferenceCycleIsNamedWhereItCloses)
{
    mekvora::test::TempDir dir;
    mekvora::test::CrgFile a, b;
    a.references = {"b.crg"};
    b.modifiers = {"SCALE_Z_GRID = 2"};
    b.references = {"sub/../a.crg"};
    a.write(dir, "a.crg");
    b.write(dir, "b.crg");
    std::filesystem::create_directories(dir / "sub");
    const std::string failure = failureOf(dir / "a.crg");
    EXPECT_NE(failure.find("reference cycle"), std::string::npos) << failure;
    EXPECT_NE(failure.find((dir / "b.crg").string() + ": line " + std::to_string(b.lineOf("sub/../a.crg"))),
              std::string::npos)
        << failure;

    // A file referencing nothing readable, and one with no data anywhere.
    a.references = {"missing.crg"};
    a.write(dir, "a.crg");
    EXPECT_NE(failureOf(dir / "a.crg").find("missing.crg does not exist"), std::string::npos) << crgLastError();
    b.references.clear();
    EXPECT_NE(failureOf(b.write(dir, "b.crg")).find("no data definition"), std::string::npos) << crgLastError();
}

TEST(OpenCrgBadInputTest, AFailedReadKeepsNothing)
{
    mekvora::test::TempDir dir;
    const auto good = smallRoad("LRFI").write(dir, "good.crg");
    mekvora::test::CrgFile bad = smallRoad("KDBI");
    bad.road[1] = "REFERENCE_LINE_END_U = 400000";
    const auto badPath = bad.write(dir, "bad.crg");
    const int first = crgLoaderReadFile(good.c_str());
    ASSERT_GT(first, 0);
    crgDataSetRelease(first);
    EXPECT_EQ(crgLoaderReadFile(badPath.c_str()), 0);
    EXPECT_EQ(crgCheck(first + 1), 0);
    EXPECT_EQ(crgContactPointCreate(first + 1), -1);
    // The next data set takes the next id: the failed read held none.
    const int next = crgLoaderReadFile(good.c_str());
    EXPECT_EQ(next, first + 1);
    EXPECT_TRUE(crgLastError().empty());
    crgDataSetRelease(next);
    EXPECT_EQ(crgLoaderReadFile((dir / "nowhere.crg").c_str()), 0);
    EXPECT_NE(crgLastError().find("nowhere.crg: the file does not exist"), std::string::npos) << crgLastError();
}
