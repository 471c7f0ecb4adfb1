// Tire property files as users bring them, written by hand: Windows line ends, tabs, trailing blanks,
// comments in every place the format takes them, numbers in every spelling, Russian text, optional sections
// left out or in another order, a key given twice, no line end after the last line; and files that are
// wrong, each refused with the line it fails on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/TextEdits.h"
#include "tire/propertyfile/PacejkaParser.h"
#include "tire/propertyfile/TirePropertyFormat.h"

namespace {

using namespace Mekvora::Tire;

// A PAC94 file in millimetres and newtons. Its values, worked by hand into SI, are checked below.
std::string plainFile()
{
    // The edits below search for pieces of this text literally, blanks and line ends included, so
    // a changed value or spacing here has to be followed there. The order of the sections matters
    // too, because the tests pick sections by index: 0 is the header, 1 the units, 6 the shape, 7
    // the scaling.
    return "[MDI_HEADER]\n"
           "FILE_TYPE = 'tir'\n"
           "FILE_VERSION = 3.0\n"
           "[UNITS]\n"
           "LENGTH = 'mm'\n"
           "FORCE = 'newton'\n"
           "ANGLE = 'radian'\n"
           "MASS = 'kg'\n"
           "TIME = 'second'\n"
           "[MODEL]\n"
           "PROPERTY_FILE_FORMAT = 'PAC94'\n"
           "USE_MODE = 4.\n"
           "TYRESIDE = 'LEFT'\n"
           "[DIMENSION]\n"
           "UNLOADED_RADIUS = 326\n"
           "WIDTH = 2.05E+02\n"
           "ASPECT_RATIO = .55\n"
           "[PARAMETER]\n"
           "VERTICAL_STIFFNESS = 3.1e2\n"
           "LATERAL_STIFFNESS = 1.9E+02\n"
           "ROLLING_RESISTANCE = -0\n"
           "[DEFLECTION_LOAD_CURVE]\n"
           "{pen     fz}\n"
           "0 0\n"
           "10. 3.1E+03\n"
           "2e1 6500\n"
           "[SHAPE]\n"
           "{radial width}\n"
           "1 0\n"
           "1. .5\n"
           ".95 1\n"
           "[SCALING_COEFFICIENTS]\n"
           "DLAT = 1\n"
           "DLON = 1.\n"
           "BCDLAT = .5\n"
           "BCDLON = 1e0\n"
           "[LATERAL_COEFFICIENTS]\n"
           "A0 = 1.65\n"
           "A1 = -34\n"
           "A2 = 1.25e3\n"
           "A17 = 1E-03\n"
           "[LONGITUDINAL_COEFFICIENTS]\n"
           "B0 = 1.\n"
           "B13 = -.5\n"
           "[ALIGNING_COEFFICIENTS]\n"
           "C0 = +2.4\n"
           "C20 = -0\n";
}

using mekvora::test::replaceAll;

std::string withoutLastLineEnd(std::string text)
{
    // Carriage returns go as well, so the same helper serves files with Windows line ends. Blanks
    // and tabs stop the loop, so a last line "C20 = -0 \t\r\n" keeps its trailing " \t".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The sections from their headers, in the file's order.
std::vector<std::string> sectionsOf(const std::string& text)
{
    // The pieces joined again give the text back unchanged. Each one keeps its closing line end,
    // so they can be put in another order without two lines running together, provided the text
    // itself ends with one.
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        // The header at the current position has no line end before it within the search, so the
        // next one is found. Adding 1 leaves the line end with the earlier section: "[A]\nx =
        // 1\n[B]\n" matches at 9 and is cut at 10.
        std::size_t next = text.find("\n[", at);
        next = next == std::string::npos ? text.size() : next + 1;
        out.push_back(text.substr(at, next - at));
        at = next;
    }
    return out;
}

// Comments wherever a line takes one: whole lines of each of the four kinds, behind values, between a key and
// its "=", between the two numbers of a row, with Russian text in them.
std::string commented(std::string text)
{
    // The patterns here hold bare "\n" and " = ", so this has to run on the plain text, before
    // line ends or blanks are changed.
    text = "$----- шина 205/55 R16, записано вручную -----\n! a second comment line\n" + text;
    text = replaceAll(text, "[UNITS]\n", "[UNITS] $ единицы файла\n{ a caption in braces }\n");
    text = replaceAll(text, "LENGTH = 'mm'\n", "LENGTH = 'mm' ! миллиметры\n");
    // The parenthesis is left open on purpose of the case: the comment ends with its line, and the
    // "=" and the value follow on the next one.
    text = replaceAll(text, "USE_MODE = 4.\n", "USE_MODE ( the switch\n= 4. { combined slip }\n");
    text = replaceAll(text, "WIDTH = 2.05E+02\n", "WIDTH $ ширина\n= 2.05E+02 $ мм\n");
    // The row is spread over two lines, so its second number must be found past a comment and a
    // line end.
    text = replaceAll(text, "10. 3.1E+03\n", "10. ! деформация\n3.1E+03 ( нагрузка )\n");
    text = replaceAll(text, "A1 = -34\n", "( the slope of the peak )\nA1 = -34 ! комментарий\n");
    return text;
}

// The values of plainFile in SI: lengths by 0.001, forces by 1.
void expectPlainValues(const Pacejka94& r)
{
    EXPECT_EQ(r.model.propertyFileFormat, TireModels::Pac94);
    EXPECT_EQ(r.model.useMode, 4u);
    EXPECT_EQ(r.model.tyreSide, "LEFT");
    // 326 mm times 0.001 is 0.326 m. The conversion may round, so the comparison allows a few
    // units in the last place; the aspect ratio has no unit and must match exactly.
    EXPECT_DOUBLE_EQ(r.dimension.unloadedRadius, 0.326);
    EXPECT_DOUBLE_EQ(r.dimension.width, 0.205);
    EXPECT_EQ(r.dimension.aspectRatio, 0.55);
    // A stiffness is force over length, so the length factor divides: 310 / 0.001 = 310000 N/m.
    EXPECT_DOUBLE_EQ(r.parameter.verticalStiffness, 310000.0);  // 310 N/mm
    EXPECT_DOUBLE_EQ(r.parameter.lateralStiffness, 190000.0);
    // The file gives "-0" here, and negative zero compares equal to 0.0.
    EXPECT_EQ(r.parameter.rollingResistance, 0.0);
    // Only the first column is a length: 0, 10 and 20 mm become 0, 0.01 and 0.02 m, while the
    // loads in newtons stay as written.
    EXPECT_EQ(r.loadCurveDeflections, (std::vector<double>{0, 0.01, 0.02}));
    EXPECT_EQ(r.loadCurveLoads, (std::vector<double>{0, 3100, 6500}));
    // The shape table is relative, so neither column is scaled although the file is in
    // millimetres.
    EXPECT_EQ(r.shapeRadii, (std::vector<double>{1, 1, 0.95}));
    EXPECT_EQ(r.shapePositions, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(r.scalingCoefficients.dlat, 1.0);
    EXPECT_EQ(r.scalingCoefficients.dlon, 1.0);
    EXPECT_EQ(r.scalingCoefficients.bcdlat, 0.5);
    EXPECT_EQ(r.scalingCoefficients.bcdlon, 1.0);
    // A3 does not occur in the file; its entry checks that a coefficient left out reads as 0.
    const std::vector<std::pair<int, double>> lateral = {{0, 1.65}, {1, -34}, {2, 1250}, {3, 0}, {17, 0.001}};
    for (const auto& [i, value] : lateral)
        EXPECT_EQ(r.lateralCoefficients[i], value) << "A" << i;
    EXPECT_EQ(r.longitudinalCoefficients[0], 1.0);
    EXPECT_EQ(r.longitudinalCoefficients[13], -0.5);
    EXPECT_EQ(r.aligningCoefficients[0], 2.4);
    EXPECT_EQ(r.aligningCoefficients[20], 0.0);
}

}  // namespace

TEST(TirPracticeFilesTest, HandWrittenFilesInEveryUsualShapeGiveTheWrittenValues)
{
    const std::string plain = plainFile();
    std::vector<std::string> sections = sectionsOf(plain);
    std::vector<std::string> reversed(sections.rbegin(), sections.rend());
    std::string reversedText;
    for (const std::string& s : reversed)
        reversedText += s;
    // The replacements work from the inside out: comments first, while their patterns still match,
    // then blanks and Windows line ends, then tabs around "=", and last a tab before each header
    // that follows a line end.
    std::string everything = withoutLastLineEnd(
        replaceAll(replaceAll(replaceAll(commented(plain), "\n", " \t\r\n"), " = ", "\t=\t"), "\n[", "\n\t["));
    struct Case {
        const char* name;
        std::string text;
    };
    // Every text must give the same values. With the units last or the sections reversed, lengths
    // are read before their unit is known, so the result may not depend on that order. In the
    // doubled key, taking the first value would give a width of 0.195 instead of 0.205.
    const Case cases[] = {
        {"as written", plain},
        {"Windows line ends", replaceAll(plain, "\n", "\r\n")},
        {"tabs", replaceAll(replaceAll(plain, " = ", "\t=\t"), "\n", "\n\t")},
        {"trailing blanks", replaceAll(plain, "\n", "   \t\n")},
        {"comments everywhere", commented(plain)},
        {"the sections in reverse order", reversedText},
        {"units last", replaceAll(plain, sections[1], "") + sections[1]},
        {"the header section left out", plain.substr(sections[0].size())},
        {"a key given twice: the last one counts",
         replaceAll(plain, "WIDTH = 2.05E+02\n", "WIDTH = 195\nWIDTH = 2.05E+02\n")},
        {"no line end after the last line", withoutLastLineEnd(plain)},
        {"Windows line ends without the last one", withoutLastLineEnd(replaceAll(plain, "\n", "\r\n"))},
        {"all of these at once", everything},
    };
    // The format is read on its own first, then the whole file into a fresh result, so no value
    // can carry over from an earlier case. A failed ASSERT ends the whole test, and the trace
    // names the case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string format, diagnostic;
        ASSERT_TRUE(ParseTirePropertyFormat(c.text, format, &diagnostic)) << diagnostic;
        EXPECT_EQ(format, "PAC94");
        Pacejka94 r;
        ASSERT_TRUE(PacejkaParser::parse94(c.text, r, &diagnostic)) << diagnostic;
        expectPlainValues(r);
    }

    // Without its optional sections the file reads, and what they would give stays at its start.
    std::string bare = plain;
    // These are the header, the scaling and the shape. They are removed by their text, not by
    // position, so earlier removals do not shift the later ones.
    for (const std::size_t k : {std::size_t{0}, std::size_t{7}, std::size_t{6}})
        bare = replaceAll(bare, sections[k], "");
    Pacejka94 r;
    std::string diagnostic;
    ASSERT_TRUE(PacejkaParser::parse94(bare, r, &diagnostic)) << diagnostic;
    EXPECT_DOUBLE_EQ(r.dimension.width, 0.205);
    EXPECT_TRUE(r.shapeRadii.empty());
    EXPECT_EQ(r.scalingCoefficients.dlat, 1.0);  // a factor the file does not give is 1
    EXPECT_EQ(r.lateralCoefficients[2], 1250.0);
}

TEST(TirPracticeFilesTest, WrongFilesAreRefusedAtTheirLine)
{
    const std::string plain = plainFile();
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
        std::string at;  // the line named: the first that holds this text
    };
    // Each case spoils one place in a file that otherwise reads. The cuts keep three characters of
    // the match: "2e1" leaves a row with one number, "'LE" a quote never closed. B13 is read in
    // the plain file, so B14 tests the first index past the end.
    const Case cases[] = {
        {"a table cut in the middle of a row", plain.substr(0, plain.find("2e1 6500") + 3), "expected end of input",
         "2e1"},
        {"a file cut inside a quoted text", plain.substr(0, plain.find("'LEFT'") + 3), "expected \"'\"", "TYRESIDE"},
        {"a letter O for a nought", replaceAll(plain, "2.05E+02", "2.O5E+02"), "Letter in a number", "WIDTH"},
        {"a letter l for a one", replaceAll(plain, "A2 = 1.25e3", "A2 = 1.25el"), "Letter in a number", "A2 ="},
        {"a letter inside a row", replaceAll(plain, "2e1 6500", "2e1 65O0"), "Letter in a number", "2e1"},
        {"a decimal comma", replaceAll(plain, "ASPECT_RATIO = .55", "ASPECT_RATIO = 0,55"), "Decimal comma",
         "ASPECT_RATIO"},
        {"a negative use mode", replaceAll(plain, "USE_MODE = 4.", "USE_MODE = -4"), "Wrong use mode", "USE_MODE"},
        {"a coefficient beyond its list", replaceAll(plain, "B13 = -.5", "B14 = -.5"), "Wrong coefficient index",
         "B14"},
        {"a unit the table does not know", replaceAll(plain, "'mm'", "'millimetres'"), "Unknown units", "LENGTH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pacejka94 r;
        // A value no file here contains; finding it unchanged afterwards shows that a refused file
        // leaves the caller's width alone.
        r.dimension.width = 7.0;
        std::string diagnostic;
        EXPECT_FALSE(PacejkaParser::parse94(c.text, r, &diagnostic));
        EXPECT_EQ(r.dimension.width, 7.0);
        const auto line = 1 + std::count(c.text.begin(), c.text.begin() + static_cast<long>(c.text.find(c.at)), '\n');
        EXPECT_EQ(diagnostic.rfind("line " + std::to_string(line) + ": ", 0), 0u) << diagnostic;
        EXPECT_NE(diagnostic.find(c.reason), std::string::npos) << diagnostic;
    }
}
