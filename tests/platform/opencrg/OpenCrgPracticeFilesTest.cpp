// OpenCRG files as users bring them, written by hand: Windows line ends, a byte order mark, tabs, trailing
// blanks, comments wherever the format takes them, keywords in either case, numbers in every spelling,
// Russian text, optional sections left out or in another order, no line end after the last record; a road of
// 200 m by 4 m at 1 cm; and files that are wrong, each refused naming the file and the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/opencrg/OpenCrg.h"
#include "tests/platform/opencrg/LoadedRoad.h"
#include "tests/support/TempDir.h"
#include "tests/support/TextEdits.h"

namespace {

// u 0..4 by 1, v -1..1 by 1; the heights below, written in as many spellings as a number has.
const char* const kPayload = "-0 0. .5\n"
                             "1 1e-1 1E+00\n"
                             "2.5E-01 +.25 25e-2\n"
                             "1e-3 1E-03 0.001\n"
                             "-1. -.5 -1e0\n";
const double kHeights[5][3] = {{0, 0, 0.5}, {1, 0.1, 1}, {0.25, 0.25, 0.25}, {0.001, 0.001, 0.001}, {-1, -0.5, -1}};

std::string plainFile()
{
    return "$CT\n"
           "Дорога, записанная вручную: пять поперечных сечений\n"
           "$ROAD_CRG\n"
           "REFERENCE_LINE_START_U = -0\n"
           "REFERENCE_LINE_END_U = 4e0\n"
           "REFERENCE_LINE_INCREMENT = 1.\n"
           "LONG_SECTION_V_RIGHT = -1E+00\n"
           "LONG_SECTION_V_LEFT=1\n"
           "LONG_SECTION_V_INCREMENT = 1\n"
           "$\n"
           "$KD_Definition\n"
           "#:LRFI\n"
           "D:long section 1,m\n"
           "D:long section 2,m\n"
           "D:long section 3,m\n"
           "$\n"
           "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n" +
           std::string(kPayload);
}

using mekvora::test::replaceAll;

// Lower case everywhere but in the comment text.
std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Comments in every place the header takes one: before the first section, in each section, behind keys and
// channel definitions, and "$!" records.
std::string commented(std::string text)
{
    text = "* Файл дороги: комментарий перед первым разделом\n% another comment record\n" + text;
    text = replaceAll(text, "$ROAD_CRG\n", "$ROAD_CRG ! ключи дороги\n* a comment record in the keys\n");
    text = replaceAll(text, "REFERENCE_LINE_INCREMENT = 1.\n", "REFERENCE_LINE_INCREMENT = 1. ! шаг по u, м\n");
    text = replaceAll(text, "LONG_SECTION_V_LEFT=1\n",
                      "LONG_SECTION_V_LEFT=1! no blank before the mark\n$! a "
                      "comment record of its own\n");
    text = replaceAll(text, "#:LRFI\n", "#:LRFI   ! text, single precision\n% the channels\n");
    text = replaceAll(text, "D:long section 2,m\n", "D:long section 2,m ! середина\n");
    return text;
}

// The optional sections in another order: the data definition first, the keys after it, the comment last.
std::string reordered()
{
    const std::string file = plainFile();
    const auto keys = file.find("$ROAD_CRG\n"), definition = file.find("$KD_Definition\n"), end = file.find("$$$$");
    return file.substr(definition, end - definition) + "$ROAD_CRG_OPTS\nBORDER_MODE_U = 2\n$\n" +
           file.substr(keys, definition - keys) + "$CT\nКомментарий в конце заголовка\n$\n" + file.substr(end);
}

// No $ROAD_CRG section at all: u from a channel of start and increment, v from the long sections' names.
std::string withoutKeys()
{
    std::string text = plainFile();
    text = text.substr(text.find("$KD_Definition\n"));
    text = replaceAll(text, "#:LRFI\n", "#:LRFI\nU:reference line u,m,0,1\n");
    text = replaceAll(text, "long section 1,m", "long section at v = -1,m");
    text = replaceAll(text, "long section 2,m", "long section at v = 0,m");
    return replaceAll(text, "long section 3,m", "long section at v = 1.0,m");
}

// The header without $CT and without the keys the grid does not need (the u start, the left v).
std::string withoutOptional()
{
    std::string text = plainFile();
    text = text.substr(text.find("$ROAD_CRG\n"));
    text = replaceAll(text, "REFERENCE_LINE_START_U = -0\n", "");
    return replaceAll(text, "LONG_SECTION_V_LEFT=1\n", "");
}

// The text without the line end of its last line (and the blanks before it).
std::string withoutLastLineEnd(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

using mekvora::test::failureOf;
using mekvora::test::LoadedRoad;

std::size_t lineOf(const std::string& text, const std::string& what)
{
    const auto at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

}  // namespace

TEST(OpenCrgPracticeFilesTest, HandWrittenFilesInEveryUsualShapeGiveTheWrittenHeights)
{
    mekvora::test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string plain = plainFile();
    std::string everything = replaceAll(commented(lowerCase(plain)), "\n", " \t\r\n");
    everything = "\xEF\xBB\xBF" + replaceAll(everything, " = ", "\t=\t");
    everything = withoutLastLineEnd(everything);
    const Case cases[] = {
        {"as written", plain},
        {"Windows line ends", replaceAll(plain, "\n", "\r\n")},
        {"a byte order mark", "\xEF\xBB\xBF" + plain},
        {"tabs", replaceAll(replaceAll(plain, " = ", "\t=\t"), " ", "\t")},
        {"trailing blanks", replaceAll(plain, "\n", "  \t \n")},
        {"comments", commented(plain)},
        {"lower case keywords", lowerCase(plain)},
        {"sections in another order", reordered()},
        {"optional sections and keys left out", withoutOptional()},
        {"no keys section: the axes from the data definition", withoutKeys()},
        {"no line end after the last record", withoutLastLineEnd(plain)},
        {"Windows line ends without the last one", withoutLastLineEnd(replaceAll(plain, "\n", "\r\n"))},
        {"all of these at once", everything},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "road.crg";
        mekvora::test::writeFile(path, c.text);
        const LoadedRoad road(path);
        ASSERT_GT(road.id, 0) << crgLastError();
        double a = 0, b = 0;
        ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
        EXPECT_DOUBLE_EQ(a, 0);
        EXPECT_DOUBLE_EQ(b, 4);
        ASSERT_NE(crgDataSetGetVRange(road.id, &a, &b), 0);
        EXPECT_DOUBLE_EQ(a, -1);
        EXPECT_DOUBLE_EQ(b, 1);
        ASSERT_NE(crgDataSetGetIncrements(road.id, &a, &b), 0);
        EXPECT_DOUBLE_EQ(a, 1);
        EXPECT_DOUBLE_EQ(b, 1);
        ASSERT_GE(road.cp, 0);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(road.z(i, j - 1), static_cast<float>(kHeights[i][j]), 1e-12) << i << ", " << j;
        // Between the nodes the grid is bilinear: the middle of the first cell, a quarter into the last.
        EXPECT_NEAR(road.z(0.5, -0.5), (0 + 0 + 1 + 0.1f) / 4, 1e-7);
        EXPECT_NEAR(road.z(3.25, 0.75),
                    0.75 * 0.25 * 0.001f + 0.25 * 0.25 * -0.5 + 0.75 * 0.75 * 0.001f + 0.25 * 0.75 * -1.0, 1e-7);
        // The straight reference line starts at the origin along x.
        double x = 0, y = 0;
        ASSERT_NE(crgEvaluv2xy(road.cp, 3, -1, &x, &y), 0);
        EXPECT_NEAR(x, 3, 1e-12);
        EXPECT_NEAR(y, -1, 1e-12);
    }
}

TEST(OpenCrgPracticeFilesTest, WrongFilesAreRefusedNamingTheFileAndTheLine)
{
    mekvora::test::TempDir dir;
    const std::string plain = plainFile();
    struct Case {
        const char* name;
        std::string text;
        const char* expected;  // a part of the refusal
        std::string at;        // the line named: the first line that holds this text
    };
    const Case cases[] = {
        {"a truncated data block", plain.substr(0, plain.size() - 6), "truncated payload", "-1. -.5"},
        {"a number cut short", replaceAll(plain, "1 1e-1 1E+00\n", "1 1e-1 1E+\n"), "not a number", "1 1e-1"},
        {"a letter in a number", replaceAll(plain, "+.25", "+.2S"), "not a number", "2.5E-01"},
        {"a letter O for a nought", replaceAll(plain, "1E-03", "1E-O3"), "not a number", "1e-3 1E"},
        {"a decimal comma", replaceAll(plain, "0.001", "0,001"), "not a number", "1e-3 1E"},
        {"a letter in a key", replaceAll(plain, "= 4e0", "= 4m"), "REFERENCE_LINE_END_U is not a finite number",
         "REFERENCE_LINE_END_U"},
        {"a key given twice with two values",
         replaceAll(plain, "LONG_SECTION_V_INCREMENT = 1\n",
                    "LONG_SECTION_V_INCREMENT = 1\nLONG_SECTION_V_RIGHT = -2\n"),
         "LONG_SECTION_V_RIGHT is given twice", "LONG_SECTION_V_RIGHT = -2"},
        {"a negative count of records", replaceAll(plain, "= 4e0", "= -4"), "holds no grid", "REFERENCE_LINE_END_U"},
        {"a u increment of 0", replaceAll(plain, "= 1.\n", "= 0\n"), "the u increment must be positive",
         "REFERENCE_LINE_INCREMENT"},
        {"a negative u increment", replaceAll(plain, "= 1.\n", "= -1\n"), "the u increment must be positive",
         "REFERENCE_LINE_INCREMENT"},
        {"a v increment of 0",
         replaceAll(withoutOptional(), "LONG_SECTION_V_INCREMENT = 1", "LONG_SECTION_V_INCREMENT = 0"),
         "the v increment must be positive", "LONG_SECTION_V_INCREMENT"},
        {"a v increment of 0 beside both sides",
         replaceAll(plain, "LONG_SECTION_V_INCREMENT = 1", "LONG_SECTION_V_INCREMENT = 0"),
         "the v increment must be positive", "LONG_SECTION_V_INCREMENT"},
        {"the left side right of the right one",
         replaceAll(replaceAll(plain, "LEFT=1", "LEFT=-3"), "LONG_SECTION_V_INCREMENT = 1\n", ""),
         "the v increment must be positive", "LONG_SECTION_V_LEFT"},
        {"an end line lost",
         replaceAll(plain, "$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n", ""),
         "no end line", "-0 0. .5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / "Дорога с ошибкой.crg";
        mekvora::test::writeFile(path, c.text);
        const std::string failure = failureOf(path);
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
        const std::string where = path.string() + ": line " + std::to_string(lineOf(c.text, c.at)) + ": ";
        EXPECT_NE(failure.find(where), std::string::npos) << failure << "\nexpected " << where;
    }
}

// Keys in one file, the data in another it names: a u or v step that is not positive is refused at the key's own
// file and line, not at that line number of the data file.
TEST(OpenCrgPracticeFilesTest, AWrongStepGivenBesideTheDataIsNamedInItsOwnFile)
{
    mekvora::test::TempDir dir;
    std::string data = plainFile();
    for (const char* key :
         {"LONG_SECTION_V_RIGHT = -1E+00\n", "LONG_SECTION_V_LEFT=1\n", "LONG_SECTION_V_INCREMENT = 1\n"})
        data = replaceAll(data, key, "");
    mekvora::test::writeFile(dir / "data.crg", data);
    struct Case {
        const char* name;
        std::string keys;
        const char* expected;  // a part of the refusal
        std::string at;        // the line named in the file of the keys
    };
    const Case cases[] = {
        {"a v increment of 0", "LONG_SECTION_V_INCREMENT = 0\n", "the v increment must be positive",
         "LONG_SECTION_V_INCREMENT"},
        {"the left side right of the right one", "LONG_SECTION_V_RIGHT = -1\nLONG_SECTION_V_LEFT = -3\n",
         "the v increment must be positive", "LONG_SECTION_V_LEFT"},
        {"a u increment of 0 over the data file's 1", "LONG_SECTION_V_INCREMENT = 1\nREFERENCE_LINE_INCREMENT = 0\n",
         "the u increment must be positive", "REFERENCE_LINE_INCREMENT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text =
            "$CT\nКлючи отдельно от данных\n$ROAD_CRG\n" + c.keys + "$\n$ROAD_CRG_FILE\ndata.crg\n$\n";
        const auto path = dir / "keys.crg";
        mekvora::test::writeFile(path, text);
        const std::string failure = failureOf(path);
        EXPECT_NE(failure.find(c.expected), std::string::npos) << failure;
        const std::string where = path.string() + ": line " + std::to_string(lineOf(text, c.at)) + ": ";
        EXPECT_NE(failure.find(where), std::string::npos) << failure << "\nexpected " << where;
    }
}

namespace {

// 200 m by 4 m at 1 cm: 20001 cross sections of 401 heights, z = 0.02 sin(2 pi u / 5) cos(pi v / 4) + 0.001 v.
double largeHeight(int i, int j)
{
    const double u = 0.01 * i, v = -2 + 0.01 * j;
    return static_cast<float>(0.02 * std::sin(2 * M_PI * u / 5) * std::cos(M_PI * v / 4) + 0.001 * v);
}

std::string largeFile(bool text)
{
    std::string out = "$ROAD_CRG\r\nREFERENCE_LINE_START_U = 0\r\nREFERENCE_LINE_END_U = 200\r\n"
                      "REFERENCE_LINE_INCREMENT = 0.01\r\nLONG_SECTION_V_RIGHT = -2\r\nLONG_SECTION_V_LEFT = 2\r\n"
                      "LONG_SECTION_V_INCREMENT = 0.01\r\n$\r\n$KD_Definition\r\n#:";
    out += text ? "LRFI\r\n" : "KRBI\r\n";
    for (int j = 1; j <= 401; ++j)
        out += "D:long section " + std::to_string(j) + ",m\r\n";
    out += "$\r\n" + std::string(72, '$') + "\r\n";
    out.reserve(out.size() + 20001u * 401u * (text ? 11 : 4));
    char number[32];
    for (int i = 0; i <= 20000; ++i) {
        for (int j = 0; j <= 400; ++j) {
            const double z = largeHeight(i, j);
            if (text) {
                std::snprintf(number, sizeof number, "%.9g", z);
                out += number;
                out += j == 400 ? "\r\n" : " ";
            } else {
                const float f = static_cast<float>(z);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &f, 4);
                for (int b = 0; b < 4; ++b)
                    out += static_cast<char>(bits >> (24 - 8 * b));
            }
        }
    }
    return out;
}

}  // namespace

TEST(OpenCrgPracticeFilesTest, ARoadOf200By4MetresAtOneCentimetreReadsWhole)
{
    mekvora::test::TempDir dir;
    for (const bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        const auto path = dir / "large.crg";
        mekvora::test::writeFile(path, largeFile(text));
        const LoadedRoad road(path);
        ASSERT_GT(road.id, 0) << crgLastError();
        double a = 0, b = 0;
        ASSERT_NE(crgDataSetGetURange(road.id, &a, &b), 0);
        EXPECT_DOUBLE_EQ(a, 0);
        EXPECT_NEAR(b, 200, 1e-9);
        ASSERT_NE(crgDataSetGetIncrements(road.id, &a, &b), 0);
        EXPECT_DOUBLE_EQ(a, 0.01);
        EXPECT_DOUBLE_EQ(b, 0.01);
        for (const auto& [i, j] : {std::pair{0, 0}, {1, 400}, {12345, 200}, {20000, 400}, {20000, 0}, {9999, 17}})
            EXPECT_NEAR(road.z(0.01 * i, -2 + 0.01 * j), largeHeight(i, j), 1e-12) << i << ", " << j;
        // Inside a cell, bilinear in the four heights of its corners.
        const double s = 0.3, t = 0.6;
        const double bilinear = (1 - s) * (1 - t) * largeHeight(7001, 150) + s * (1 - t) * largeHeight(7002, 150) +
                                (1 - s) * t * largeHeight(7001, 151) + s * t * largeHeight(7002, 151);
        EXPECT_NEAR(road.z(0.01 * (7001 + s), -2 + 0.01 * (150 + t)), bilinear, 1e-9);
    }
}
