// The value grammars and written forms of MCT files.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "geometry/cad/mct/MCTFormat.h"

namespace {

using namespace MCT;

// Feeds short literal strings to the MCT parsers and checks the values they fill in, the text of
// their failures and what the formatters write. The attribute parsers throw std::runtime_error,
// which failureOf turns into a string, empty when nothing was thrown; other exception types pass
// through it and fail the test. The list parsers return false instead and put the reason in a
// report. The last test joins both directions by parsing numbers just written.
std::string failureOf(auto&& parse)
{
    try {
        parse();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(MCTFormatTest, CoordinateSystemsReadWithOrWithoutBlanksAndIgnoreWhatFollows)
{
    CS tight, loose, longer;
    ParseMCTCS("LCS", "CS,1,2,3,1,0,0,0,1,0,0,0,1", tight);
    ParseMCTCS("LCS", "  CS , 1,\t2,\n3, 1, 0, 0, 0, 1, 0, 0, 0, 1", loose);
    // Reading ends after the twelfth number, so neither the 99 nor the word behind it is an error.
    ParseMCTCS("LCS", "CS, 1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 99, anything", longer);
    const CS expected{{1, 2, 3, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    EXPECT_EQ(tight, expected);
    EXPECT_EQ(loose, expected);
    EXPECT_EQ(longer, expected);
}

TEST(MCTFormatTest, AWrongFirstTokenFailsWithoutAReport)
{
    CS cs;
    EXPECT_EQ(failureOf([&] { ParseMCTCS("LCS", "cs, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1", cs); }),
              "Unable to parse XML Attribute \"LCS\" with string value \"cs, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1\" as "
              "CS!\n");
}

TEST(MCTFormatTest, AMissingSeparatorIsReportedWithLineAndMarker)
{
    const std::string text = "CS, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0";  // eleven numbers
    CS cs;
    const std::string message = failureOf([&] { ParseMCTCS("LCS", text, cs); });
    // The twelfth number is missing, so the comma is expected at the very end: one underscore for
    // each character of the text puts the caret just past its last character.
    EXPECT_EQ(message, "Unable to parse XML Attribute \"LCS\" with string value \"" + text + "\" as CS!\nIn line 1:\n" +
                           "Error! Expecting: ',' here:\n" + text + "\n" + std::string(text.size(), '_') + "^_\n");
}

TEST(MCTFormatTest, ColoursAreBytes)
{
    RGB rgb;
    ParseMCTRGB("color", "RGB, 255, 0, 0", rgb);
    EXPECT_EQ(rgb, (RGB{255, 0, 0}));
    // Leading zeros do not make the number octal: 007 is 7. Text after the third number is
    // ignored.
    ParseMCTRGB("color", "RGB,007,8,9 rest", rgb);
    EXPECT_EQ(rgb, (RGB{7, 8, 9}));
    EXPECT_NE(failureOf([&] { ParseMCTRGB("color", "RGB, 256, 0, 0", rgb); }), "");
    EXPECT_NE(failureOf([&] { ParseMCTRGB("color", "RGB, -1, 0, 0", rgb); }), "");
}

TEST(MCTFormatTest, MassPropertiesPointsAndNumbers)
{
    MIP mip;
    ParseMCTMIP("MIP", "MIP, 1, 2, 3, 4.5, 1e-3, .5, 5., -0, inf, nan", mip);
    EXPECT_EQ(mip.values[3], 4.5);
    EXPECT_EQ(mip.values[4], 1e-3);
    EXPECT_EQ(mip.values[5], 0.5);
    EXPECT_EQ(mip.values[6], 5.0);
    // -0 equals 0 and nan equals nothing, itself included, so these two need signbit and isnan
    // instead of a comparison.
    EXPECT_TRUE(std::signbit(mip.values[7]));
    EXPECT_TRUE(std::isinf(mip.values[8]));
    EXPECT_TRUE(std::isnan(mip.values[9]));
    Coord3D point;
    ParseMCTCoord3D("center", " 1.5e2 ,-2,3;", point);
    EXPECT_EQ(point, (Coord3D{150, -2, 3}));
    EXPECT_NE(failureOf([&] { ParseMCTCoord3D("center", "1, 2", point); }).find("Expecting: ','"), std::string::npos);
}

TEST(MCTFormatTest, IntegersAndBooleans)
{
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    };
    // A leading blank or plus sign is accepted, a trailing blank is not. 2147483648 is one more
    // than the largest 32-bit value and must fail rather than wrap.
    for (const Case& c : {Case{" 7", true, 7}, Case{"+7", true, 7}, Case{"-2147483648", true, INT32_MIN},
                          Case{"7 ", false, 0}, Case{"2147483648", false, 0}, Case{"7x", false, 0}}) {
        std::int32_t value = 0;
        const std::string failure = failureOf([&] { ParseMCTInteger("minorVersion", c.text, value); });
        EXPECT_EQ(failure.empty(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(failure, std::string("Unable to parse XML Attribute \"minorVersion\" with string value \"") +
                                   c.text + "\" as Integer!");
        }
    }
    bool flag = false;
    ParseMCTBoolean("visible", "TRUE", flag);
    EXPECT_TRUE(flag);
    ParseMCTBoolean("visible", " false", flag);
    EXPECT_FALSE(flag);
    EXPECT_EQ(failureOf([&] { ParseMCTBoolean("visible", "False ", flag); }),
              "Unable to parse XML Attribute \"visible\" with string value \"False \" as Boolean!");
}

TEST(MCTFormatTest, VertexAndFaceLists)
{
    std::vector<Coord3D> vertices;
    std::string report;
    EXPECT_TRUE(ParseMCTVertexList("\n0, 0, 0;\n1, 2, 3;\n", vertices, report));
    EXPECT_EQ(vertices.size(), 2u);
    vertices.clear();
    // The list ends without error at the x, where no vertex begins, so one vertex is kept. In the
    // next case "1, 2;" does begin a vertex, so its missing third number is an error.
    EXPECT_TRUE(ParseMCTVertexList("0, 0, 0; x 1, 2, 3;", vertices, report));
    EXPECT_EQ(vertices.size(), 1u);
    vertices.clear();
    EXPECT_FALSE(ParseMCTVertexList("0, 0, 0; 1, 2;", vertices, report));
    EXPECT_NE(report.find("Error! Expecting: ','"), std::string::npos);

    std::vector<RawFace> faces;
    EXPECT_FALSE(ParseMCTFaceList("1, 2, 3", faces, report));
    EXPECT_NE(report.find("Error! Expecting: ';'"), std::string::npos);
    faces.clear();
    // As the writer writes a list: a line feed, then a face a line; the third face is on line 4.
    EXPECT_FALSE(ParseMCTFaceList("\n1, 2, 3;\n1, 2, 3;\n1, 2 3;\n", faces, report));
    // Only the faulty line is quoted. Blanks are skipped before the comma is looked for, so the
    // caret stands under the 3, after five underscores.
    EXPECT_EQ(report, "In line 4:\nError! Expecting: ',' here:\n1, 2 3;\n_____^_\n");
}

TEST(MCTFormatTest, NumbersAreWrittenSoThatTheyReadBackExactly)
{
    EXPECT_EQ(FormatMCTNumber(1), "1");
    EXPECT_EQ(FormatMCTNumber(0.1), "0.1");
    EXPECT_EQ(FormatMCTNumber(1e-5), "1e-05");
    // 0.1 + 0.2 is 0.30000000000000004 and differs from 0.3, so a writer that cut digits would
    // show up here.
    for (const double value : {1.0 / 3.0, 0.1 + 0.2, 1e9, 1e-300, -2.5e17, std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min()}) {
        Coord3D point;
        const Coord3D written{value, -value, value / 7};
        ParseMCTCoord3D("center", FormatMCTCoord3D(written), point);
        EXPECT_EQ(point, written) << FormatMCTCoord3D(written);
    }
    CS cs;
    cs.values[0] = 1.5;
    // A fresh CS holds zeros except for ones at indices 3, 7 and 11, so setting values[0] alone
    // gives this text.
    EXPECT_EQ(FormatMCTCS(cs), "CS, 1.5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1");
    EXPECT_EQ(FormatMCTRGB(RGB{255, 0, 7}), "RGB, 255, 0, 7");
    EXPECT_EQ(FormatMCTVertices({}), "\n");
    EXPECT_EQ(FormatMCTFaces({Face{1, 2, 3}}), "\n1, 2, 3;\n");
}

}  // namespace
