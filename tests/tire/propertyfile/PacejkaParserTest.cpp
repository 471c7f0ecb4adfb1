// The PAC89 and PAC94 readers: every section into its members with the SI conversion, section order and
// repetition, bit-exact numbers, refused files with their one-line diagnostic, the oddities accepted, a lab's file
// and the example's file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tire/propertyfile/PacejkaParser.h"
#include "tire/propertyfile/TirePropertyFormat.h"
#include "tire/tire/PacejkaFormulas.h"

namespace {

using namespace Mekvora::Tire;

// The sections of one file, kept apart so that tests can reorder and repeat them.
struct Sections {
    // The reads pass over this section and no test expects a value from it. Its FILE_FORMAT key is
    // a different key from the PROPERTY_FILE_FORMAT of [MODEL], so 'ASCII' must not be taken for
    // the model kind.
    std::string header = "[MDI_HEADER]\nFILE_TYPE = 'tir'\nFILE_VERSION = 3.0\nFILE_FORMAT = 'ASCII'\n";
    // Millimetres and kilonewtons make the length factor 0.001 and the force factor 1000, so a
    // value that misses its conversion is wrong by a thousand or more and cannot pass by accident.
    std::string units = "[UNITS]\nLENGTH = 'mm'\nFORCE = 'kn'\nANGLE = 'radian'\nMASS = 'kg'\nTIME = 'second'\n";
    // Stays empty here because the format name differs between the two kinds of file;
    // pac89Sections and pac94Sections fill it in.
    std::string model;
    std::string dimension = "[DIMENSION]\nUNLOADED_RADIUS = 326\nWIDTH = 225\nASPECT_RATIO = 0.55\n";
    // Stiffness is force over length, so both factors act on it: 200 kN/mm is 200 x 1000 / 0.001 =
    // 2e8 N/m. ROLLING_RESISTANCE has no unit and must come back as written.
    std::string parameter = "[PARAMETER]\nVERTICAL_STIFFNESS = 200\nVERTICAL_DAMPING = 0.5\n"
                            "LATERAL_STIFFNESS = 150\nROLLING_RESISTANCE = 0.01\n";
    // The first column converts by length and the second by force: the row "1 0.2" is 0.001 m and
    // 200 N. The line in braces is a comment and must not count as a row.
    std::string curve = "[DEFLECTION_LOAD_CURVE]\n{pen fz}\n0 0\n1 0.2\n2 0.5\n";
    // Both columns are plain ratios, so unlike the load curve's rows these must come through the
    // [UNITS] factors unchanged.
    std::string shape = "[SHAPE]\n{radial width}\n1.0 0.0\n1.0 0.4\n0.9 1.0\n";
    std::string lateral, longitudinal, aligning, scaling;

    // Gives the sections in their usual order, 10 parts for PAC89 and 11 for PAC94. The units must
    // stay at index 1, because the test that moves them to the end erases that position.
    std::vector<std::string> all() const
    {
        std::vector<std::string> out{header, units, model, dimension, parameter, curve};
        if (!scaling.empty())
            out.push_back(scaling);
        // The shape table goes last, so the reversed list begins with a table and reaches [UNITS]
        // after the values that need its factors.
        out.insert(out.end(), {lateral, longitudinal, aligning, shape});
        return out;
    }
};

// Writes one entry per index with the value index + 1.25, for example a0 = 1.25 and a13 = 14.25.
// The values all differ, so a coefficient stored in the wrong place shows, and quarters are exact
// in binary, so expectCoefficients can compare them without a tolerance.
std::string coefficientSection(const char* header, char letter, int count)
{
    std::string s = std::string(header) + "\n";
    for (int i = 0; i < count; ++i)
        s += letter + std::to_string(i) + " = " + std::to_string(i + 1) + ".25\n";
    return s;
}

// The counts 14, 11 and 18 fill the PAC89 lists exactly; a14, b11 and c18 are the first indices
// refused. The letters must be lower case, since the PAC89 reader passes over upper-case entries.
Sections pac89Sections()
{
    Sections s;
    s.model = "[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC89'\nUSE_MODE = 2\nTYRESIDE = 'LEFT'\n";
    s.lateral = coefficientSection("[LATERAL_COEFFICIENTS]", 'a', 14);
    s.longitudinal = coefficientSection("[LONGITUDINAL_COEFFICIENTS]", 'b', 11);
    s.aligning = coefficientSection("[ALIGNING_COEFFICIENTS]", 'c', 18);
    return s;
}

// PAC94 names its coefficients with upper-case letters and has longer lists, 18, 14 and 21
// entries, so A18, B14 and C21 are the first indices refused. It also fills the scaling section,
// which pac89Sections leaves empty and all() then leaves out.
Sections pac94Sections()
{
    Sections s;
    s.model = "[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC94'\nUSE_MODE = 2\nTYRESIDE = 'LEFT'\n";
    s.scaling = "[SCALING_COEFFICIENTS]\nDLAT = 0.5\nDLON = 0.75\nBCDLAT = 1.25\nBCDLON = 1.5\n";
    s.lateral = coefficientSection("[LATERAL_COEFFICIENTS]", 'A', 18);
    s.longitudinal = coefficientSection("[LONGITUDINAL_COEFFICIENTS]", 'B', 14);
    s.aligning = coefficientSection("[ALIGNING_COEFFICIENTS]", 'C', 21);
    return s;
}

// Puts nothing between the parts, so each part must end with its own line end. Without it the next
// section's header would stand behind other text on the same line and would not be read as a
// header.
std::string join(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += p;
    return out;
}

// The values written above times the factors of mm (0.001) and kN (1000).
void expectClassicPart(const PacejkaClassicParameters& r)
{
    // Takes the part that both records share, so the PAC89 and PAC94 tests both call it. The
    // format is left to the callers because it differs between them.
    EXPECT_EQ(r.model.useMode, 2u);
    EXPECT_EQ(r.model.tyreSide, "LEFT");
    // Converted values are compared with EXPECT_DOUBLE_EQ, since 326 x 0.001 may round in its last
    // bits. Values without a unit, such as the aspect ratio, are compared exactly.
    EXPECT_DOUBLE_EQ(r.dimension.unloadedRadius, 0.326);
    EXPECT_DOUBLE_EQ(r.dimension.width, 0.225);
    EXPECT_EQ(r.dimension.aspectRatio, 0.55);
    EXPECT_DOUBLE_EQ(r.parameter.verticalStiffness, 2e8);
    EXPECT_DOUBLE_EQ(r.parameter.lateralStiffness, 1.5e8);
    // Damping in kN·s/mm: 0.5 × 1000 × 1 / 0.001.
    EXPECT_DOUBLE_EQ(r.parameter.verticalDamping, 5e5);
    EXPECT_EQ(r.parameter.rollingResistance, 0.01);
    // A list of the wrong length ends this helper here, before the loop below would index past its
    // end. The calling test still goes on to its own checks.
    ASSERT_EQ(r.loadCurveDeflections.size(), 3u);
    ASSERT_EQ(r.loadCurveLoads.size(), 3u);
    const double pen[] = {0.0, 0.001, 0.002};
    const double fz[] = {0.0, 200.0, 500.0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(r.loadCurveDeflections[i], pen[i]) << i;
        EXPECT_DOUBLE_EQ(r.loadCurveLoads[i], fz[i]) << i;
    }
    // The rows are split by column: the first numbers of the three rows go to the radii and the
    // second to the positions, in the order of the file.
    EXPECT_EQ(r.shapeRadii, (std::vector<double>{1.0, 1.0, 0.9}));
    EXPECT_EQ(r.shapePositions, (std::vector<double>{0.0, 0.4, 1.0}));
}

// N comes from the record's own array type, so the loop covers the whole list whatever its length,
// and a last coefficient that was not read shows up as a wrong value.
template <std::size_t N>
void expectCoefficients(const std::array<double, N>& list)
{
    for (std::size_t i = 0; i < N; ++i)
        EXPECT_EQ(list[i], static_cast<double>(i + 1) + 0.25) << i;
}

bool sameRecord(const Pacejka89& a, const Pacejka89& b)
{
    // Compares exactly, rounding included: the same numbers times the same factors must give the
    // same bits whatever the order of the sections. A member added to Pacejka89 has to be added
    // here too, or the order test will not see it.
    return a.model.propertyFileFormat == b.model.propertyFileFormat && a.model.useMode == b.model.useMode &&
           a.model.tyreSide == b.model.tyreSide && a.dimension.unloadedRadius == b.dimension.unloadedRadius &&
           a.dimension.width == b.dimension.width && a.dimension.aspectRatio == b.dimension.aspectRatio &&
           a.parameter.verticalStiffness == b.parameter.verticalStiffness &&
           a.parameter.verticalDamping == b.parameter.verticalDamping &&
           a.parameter.lateralStiffness == b.parameter.lateralStiffness &&
           a.parameter.rollingResistance == b.parameter.rollingResistance &&
           a.loadCurveDeflections == b.loadCurveDeflections && a.loadCurveLoads == b.loadCurveLoads &&
           a.shapeRadii == b.shapeRadii && a.shapePositions == b.shapePositions &&
           a.lateralCoefficients == b.lateralCoefficients && a.longitudinalCoefficients == b.longitudinalCoefficients &&
           a.aligningCoefficients == b.aligningCoefficients;
}

TEST(PacejkaParserTest, Pac89FileFillsEveryMemberInSI)
{
    Pacejka89 r;
    std::string diagnostic;
    ASSERT_TRUE(PacejkaParser::parse89(join(pac89Sections().all()), r, &diagnostic)) << diagnostic;
    // The format name from the file must arrive as the enumerator; the shared helper does not look
    // at it.
    EXPECT_EQ(r.model.propertyFileFormat, TireModels::Pac89);
    expectClassicPart(r);
    expectCoefficients(r.lateralCoefficients);
    expectCoefficients(r.longitudinalCoefficients);
    expectCoefficients(r.aligningCoefficients);
}

TEST(PacejkaParserTest, Pac89SectionsReversedRepeatedOrWithUnitsLastGiveTheSameRecord)
{
    const Sections s = pac89Sections();
    Pacejka89 expected;
    // The read in the usual order is the reference. Its values are checked in the test before this
    // one, so here it is enough that the other arrangements equal it.
    ASSERT_TRUE(PacejkaParser::parse89(join(s.all()), expected));

    // Here [SHAPE] comes first and [UNITS] comes after every value it applies to, so the factors
    // can't be applied line by line as the values are read.
    std::vector<std::string> reversed = s.all();
    std::reverse(reversed.begin(), reversed.end());
    std::vector<std::string> unitsLast = s.all();
    // Index 1 is the place all() gives the units; if the order in all() changes, this has to
    // change with it.
    unitsLast.erase(unitsLast.begin() + 1);
    unitsLast.push_back(s.units);
    // Key sections and coefficient sections given twice: the later values are the same, so the record is.
    std::vector<std::string> repeated = s.all();
    // The load curve and the shape table are left out of the repetition on purpose: their rows
    // append, so a second [DEFLECTION_LOAD_CURVE] would give six points instead of three and the
    // records would differ.
    repeated.insert(repeated.end(),
                    {s.units, s.model, s.dimension, s.parameter, s.lateral, s.longitudinal, s.aligning});
    for (const auto& parts : {reversed, unitsLast, repeated}) {
        Pacejka89 r;
        ASSERT_TRUE(PacejkaParser::parse89(join(parts), r));
        EXPECT_TRUE(sameRecord(r, expected)) << join(parts);
    }
}

TEST(PacejkaParserTest, RepeatedTableSectionsAppendAndLaterKeysWin)
{
    // The two kinds of section treat repetition differently: the rows 1 2 and 3 4 are joined into
    // radii {1, 3} and positions {2, 4}, while the second WIDTH replaces the first. With no
    // [UNITS] the numbers stay as written.
    const std::string text = "[SHAPE]\n1 2\n[DIMENSION]\nWIDTH = 1\n[SHAPE]\n3 4\n[DIMENSION]\nWIDTH = 2\n";
    Pacejka89 r;
    ASSERT_TRUE(PacejkaParser::parse89(text, r));
    EXPECT_EQ(r.shapeRadii, (std::vector<double>{1, 3}));
    EXPECT_EQ(r.shapePositions, (std::vector<double>{2, 4}));
    EXPECT_EQ(r.dimension.width, 2.0);
}

TEST(PacejkaParserTest, Pac94FileFillsEveryMemberInSI)
{
    Pacejka94 r;
    std::string diagnostic;
    ASSERT_TRUE(PacejkaParser::parse94(join(pac94Sections().all()), r, &diagnostic)) << diagnostic;
    // Compares the enumerator's number instead of its name, so giving PAC94 another value in the
    // enumeration fails here.
    EXPECT_EQ(static_cast<std::uint64_t>(r.model.propertyFileFormat), 6u);
    expectClassicPart(r);
    expectCoefficients(r.lateralCoefficients);
    expectCoefficients(r.longitudinalCoefficients);
    expectCoefficients(r.aligningCoefficients);
    // Scaling coefficients carry no unit.
    EXPECT_EQ(r.scalingCoefficients.dlat, 0.5);
    EXPECT_EQ(r.scalingCoefficients.dlon, 0.75);
    EXPECT_EQ(r.scalingCoefficients.bcdlat, 1.25);
    EXPECT_EQ(r.scalingCoefficients.bcdlon, 1.5);
}

TEST(PacejkaParserTest, Pac89ReaderPassesOverScalingSectionAndUpperCaseEntries)
{
    // Three entries are passed over without an error: a scaling key, an upper-case A3, and b2,
    // whose letter does not belong to the lateral section. The a4 after them must still be read,
    // which shows that passing over a line does not end the section.
    const std::string text = "[SCALING_COEFFICIENTS]\nDLAT = 3\n[LATERAL_COEFFICIENTS]\nA3 = 1.0\nb2 = 1.0\na4 = 2\n";
    Pacejka89 r;
    ASSERT_TRUE(PacejkaParser::parse89(text, r));
    EXPECT_EQ(r.lateralCoefficients[3], 0.0);
    EXPECT_EQ(r.lateralCoefficients[4], 2.0);
    // The b2 must not reach the longitudinal list either: an entry counts only under the section
    // it stands in, not by its letter alone.
    EXPECT_EQ(r.longitudinalCoefficients[2], 0.0);
}

// The coefficient set of a passenger-car tire, in both notations; every value must come back bit for bit.
TEST(PacejkaParserTest, RealisticCoefficientsReadBackBitExactly)
{
    // The expected values are literals converted by the compiler, while the texts below go through
    // the reader. Exact equality therefore requires the reader to round each decimal to the same
    // double as the compiler does.
    const double a[14] = {1.65,    -34.0,    1250.0,   3036.0,   12.8,    0.00501, -0.02103,
                          0.77394, 0.002289, 0.013442, 0.003709, 19.1656, 1.21356, 6.26206};
    const double b[11] = {1.67272, 0.0, 1688.0, 0.0, 229.0, 0.0, 0.0, 0.0, -10.0, 0.0, 0.0};
    const double c[18] = {2.34,      1.495,      6.416654,  -3.57403, -0.087737, 0.098410,
                          0.0027699, -0.0001151, 0.1,       -1.33329, 0.025501,  -0.02357,
                          0.03,      -0.0647,    0.0211329, 0.89469,  -0.099443, -3.336941};
    // The same numbers in other spellings, such as -34.0 as -3.4e1 and 0.00501 as 5.01e-3. Scaling
    // a separately read mantissa by a power of ten could miss the last bit.
    const char* aText[14] = {"1.65",    "-3.4e1",   "1.25E+03", "3036",      "12.8",    "5.01e-3", "-2.103e-2",
                             "0.77394", "2.289E-3", "0.013442", "3.709e-03", "19.1656", "1.21356", "6.26206"};
    // Zero is spelled in several ways here, a bare point on either side included. The comparison
    // below can't tell "-0" from 0, because the two compare equal; the lab file's test checks the
    // sign.
    const char* bText[11] = {"1.67272", "0", "1.688e3", "0.", "229", "0.0", "-0", "0e0", "-1E1", ".0", "0"};
    const char* cText[18] = {"2.34",      "1.495",     "6.416654",  "-3.57403", "-8.7737e-2", "0.098410",
                             "2.7699E-3", "-1.151e-4", ".1",        "-1.33329", "0.025501",   "-0.02357",
                             "3e-2",      "-0.0647",   "0.0211329", "0.89469",  "-9.9443e-2", "-3.336941"};
    std::string text = "[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC89'\n[LATERAL_COEFFICIENTS]\n";
    for (int i = 0; i < 14; ++i)
        text += "a" + std::to_string(i) + " = " + aText[i] + "\n";
    text += "[LONGITUDINAL_COEFFICIENTS]\n";
    // Each list has its own line form: blanks around the sign above, none here and a trailing
    // comment, then a tab and CR LF for the aligning list. None of these may change a value.
    for (int i = 0; i < 11; ++i)
        text += "b" + std::to_string(i) + "=" + bText[i] + "   $ remark\n";
    text += "[ALIGNING_COEFFICIENTS]\n";
    for (int i = 0; i < 18; ++i)
        text += "c" + std::to_string(i) + " =\t" + cText[i] + "\r\n";
    Pacejka89 r;
    ASSERT_TRUE(PacejkaParser::parse89(text, r));
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(r.lateralCoefficients[i], a[i]) << "a" << i;
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(r.longitudinalCoefficients[i], b[i]) << "b" << i;
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(r.aligningCoefficients[i], c[i]) << "c" << i;
}

// One refused file and what its message must contain. The message is matched by parts, so its
// wording around the reason and the excerpt is left open.
struct BadCase {
    const char* name;
    // Chooses the reader. It matters for more than the upper-case names, since each reader refuses
    // the other's format name.
    bool pac94;
    std::string text;
    // Counted from 1. For an error at the end of the input it is the line after the last line end:
    // three complete lines give 4, and two more empty ones give 6.
    std::size_t line;
    const char* reason;
    // A piece of the offending line, or "(end of input)" where the input ran out before the error
    // was found.
    const char* excerpt;
};

TEST(PacejkaParserTest, RefusedFilesGiveOneMessageAndLeaveTheRecordUntouched)
{
    // Many cases sit right at a limit: a14 follows an accepted a13, and 18446744073709551616 is
    // 2^64, the first whole number that no longer fits 64 unsigned bits. The two texts with 500
    // letters are there to make the message cut its excerpt.
    const BadCase cases[] = {
        {"lowerCaseFormat", false, "[MODEL]\nPROPERTY_FILE_FORMAT = 'pac89'\n", 2, "Unknown file format",
         "PROPERTY_FILE_FORMAT = 'pac89'"},
        {"formatWithBlank", false, "[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC89 '\n", 2, "Unknown file format",
         "PROPERTY_FILE_FORMAT"},
        {"secondModelNamesPac94", false,
         "[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC89'\n[DIMENSION]\nWIDTH = 1\n[MODEL]\n  PROPERTY_FILE_FORMAT = 'PAC94'\n",
         6, "Unknown file format", "PROPERTY_FILE_FORMAT = 'PAC94'"},
        {"pac89InPac94Reader", true, "[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC89'\n", 2, "Unknown file format", ""},
        {"forceSymbol", false, "[UNITS]\nLENGTH = 'mm'\nFORCE='lbf'\n", 3, "Unknown units", "FORCE='lbf'"},
        {"pluralAngle", false, "[UNITS]\nANGLE = 'degrees'\n", 2, "Unknown units", "ANGLE"},
        {"a14", false, "[LATERAL_COEFFICIENTS]\na13 = 1\na14 = 0.5\n", 3, "Wrong coefficient index", "a14 = 0.5"},
        {"b11", false, "[LONGITUDINAL_COEFFICIENTS]\nb11 = 0.5\n", 2, "Wrong coefficient index", "b11"},
        {"c18", false, "[ALIGNING_COEFFICIENTS]\nc18 = 0.5\n", 2, "Wrong coefficient index", "c18"},
        {"negativeIndex", false, "[LATERAL_COEFFICIENTS]\na-1 = 2.0\n", 2, "Wrong coefficient index", "a-1"},
        {"A18", true, "[LATERAL_COEFFICIENTS]\nA17 = 1\nA18 = 1\n", 3, "Wrong coefficient index", "A18 = 1"},
        {"B14", true, "[LONGITUDINAL_COEFFICIENTS]\nB14 = 1\n", 2, "Wrong coefficient index", "B14"},
        {"C21", true, "[ALIGNING_COEFFICIENTS]\nC21 = 1\n", 2, "Wrong coefficient index", "C21"},
        {"quoteLeftOpen", false, "[MODEL]\nTYRESIDE = 'LEFT\nUSE_MODE = 1\n", 4, "expected \"'\"", "(end of input)"},
        {"quoteLeftOpenNamesItsLine", false, "[MODEL]\nTYRESIDE = 'LEFT\nUSE_MODE = 1\n\n\n", 6,
         "for the quote opened on line 2", "(end of input)"},
        // The quote closes on a later line: the format line after it would be lost to the reader while the format
        // detection, which does not read this line's quotes, finds it.
        {"tyreSideQuoteClosedOnALaterLine", false,
         "[MODEL]\nTYRESIDE = 'LEFT\nPROPERTY_FILE_FORMAT = 'PAC89'\nUSE_MODE = 4\n", 2, "Quote not closed on its line",
         "TYRESIDE = 'LEFT"},
        {"tyreSideQuoteClosedOnALaterLinePac94", true,
         "[MODEL]\r\nTYRESIDE = 'LEFT\r\nPROPERTY_FILE_FORMAT = 'PAC94'\r\n", 2, "Quote not closed on its line",
         "TYRESIDE"},
        // Text before the [MODEL] header on its line: the format detection finds the header, the reader takes it into
        // the line it passes over, and the read would end with no model kind.
        {"textBeforeModelHeader", false,
         "[UNITS]\nTIME = 'second'\n'[MODEL]\nPROPERTY_FILE_FORMAT = 'PAC89'\nUSE_MODE = 4\n", 3,
         "Section header not read, text stands before it on its line", "'[MODEL]"},
        {"textBeforeModelHeaderPac94", true,
         "[DIMENSION]\r\nWIDTH = 0.2\r\nx [MODEL]\r\nPROPERTY_FILE_FORMAT = 'PAC94'\r\n", 3, "Section header not read",
         "x [MODEL]"},
        {"badEscape", false, "[MODEL]\nTYRESIDE = 'LE\\FT'\n", 2, "expected \"'\"", "\\FT'"},
        {"loneNumberLast", false, "[SHAPE]\n1 2\n3", 3, "expected end of input", "3"},
        {"wordBeforeFirstSection", false, "Tire data\n[MODEL]\n", 1, "expected end of input", "Tire data"},
        {"loneBracket", false, "[DIMENSION]\nWIDTH = 1\n[\n", 3, "expected end of input", "["},
        {"emptyBrackets", false, "[]\n", 1, "expected end of input", "[]"},
        {"useModeNegative", false, "[MODEL]\nUSE_MODE = -1\n", 2, "Wrong use mode", "USE_MODE = -1"},
        {"useModeHuge", false, "[MODEL]\nUSE_MODE = 1e30\n", 2, "Wrong use mode", "USE_MODE"},
        {"useModeTwoTo64", false, "[MODEL]\nUSE_MODE = 18446744073709551616\n", 2, "Wrong use mode", ""},
        {"useModeNan", false, "[MODEL]\nUSE_MODE = nan\n", 2, "Wrong use mode", ""},
        {"useModeInfinity", false, "[MODEL]\nUSE_MODE = -INF\n", 2, "Wrong use mode", ""},
        {"longLine", false, "[MODEL]\nTYRESIDE = 'LEFT" + std::string(500, 'x'), 2, "expected \"'\"", ""},
        {"longLeftOver", false, std::string(500, 'x') + "\n", 1, "expected end of input", "xxxxxxxxxx"},
        // A number written with a decimal comma would keep only its whole part: the line is refused.
        {"decimalCommaKey", false, "[DIMENSION]\nWIDTH = 0.2\nUNLOADED_RADIUS = 0,326\n", 3,
         "Decimal comma in a number", "UNLOADED_RADIUS = 0,326"},
        {"decimalCommaStiffness", false, "[PARAMETER]\r\n\tVERTICAL_STIFFNESS\t=\t310,5 $ N/mm\r\n", 2,
         "Decimal comma in a number", "VERTICAL_STIFFNESS"},
        {"decimalCommaCoefficient", false, "[LATERAL_COEFFICIENTS]\na0 = 1.65\na1 = -22,1\n", 3,
         "Decimal comma in a number", "a1 = -22,1"},
        {"decimalCommaLoad", false, "[DEFLECTION_LOAD_CURVE]\n{pen fz}\n0 0\n0,01 3000\n", 4,
         "Decimal comma in a number", "0,01 3000"},
        {"decimalCommaSecondOfRow", false, "[SHAPE]\n1 0\n0.95 0,5\n", 3, "Decimal comma in a number", "0.95 0,5"},
        {"decimalCommaUseMode", false, "[MODEL]\nUSE_MODE = 4,0\n", 2, "Decimal comma in a number", "USE_MODE"},
        {"decimalCommaScaling", true, "[SCALING_COEFFICIENTS]\nDLAT = 0,9\n", 2, "Decimal comma in a number",
         "DLAT = 0,9"},
        // An exponent written with D, as Fortran programs print it, would end the number before the D and keep
        // the mantissa alone (3.26D+02 read as 3.26, a row 1.0D-2 3.0D+03 dropped): the line is refused.
        {"exponentDKey", false, "[DIMENSION]\nWIDTH = 0.2\nUNLOADED_RADIUS = 3.26D+02\n", 3,
         "Exponent written with D in a number", "UNLOADED_RADIUS = 3.26D+02"},
        {"exponentDCoefficient", false, "[LATERAL_COEFFICIENTS]\r\na0 = 1.65\r\na2 = 1.25d3\r\n", 3,
         "Exponent written with D in a number", "a2 = 1.25d3"},
        {"exponentDRow", false, "[DEFLECTION_LOAD_CURVE]\n0 0\n1.0D-2 3.0D+03\n", 3,
         "Exponent written with D in a number", "1.0D-2 3.0D+03"},
        {"exponentDSecondOfRow", false, "[SHAPE]\n1 0\n0.95 1D0\n", 3, "Exponent written with D", "0.95 1D0"},
        {"exponentDScaling", true, "[SCALING_COEFFICIENTS]\nDLAT = 9.0D-1\n", 2, "Exponent written with D", "DLAT"},
        {"exponentDUseMode", false, "[MODEL]\nUSE_MODE = 1.4D+01\n", 2, "Exponent written with D", "USE_MODE"},
        // A coefficient that is no finite number makes every force of the tire NaN; no later check sees the lists.
        {"nanCoefficient", false, "[LATERAL_COEFFICIENTS]\na0 = 1.65\na1 = nan\n", 3, "Coefficient not a finite number",
         "a1 = nan"},
        {"infinityCoefficient", true, "[ALIGNING_COEFFICIENTS]\nC20 = -Infinity\n", 2,
         "Coefficient not a finite number", "C20 = -Infinity"},
        {"overflowingCoefficient", false, "[LONGITUDINAL_COEFFICIENTS]\n\tb3 = 1e400\n", 2,
         "Coefficient not a finite number", "b3 = 1e400"},
        {"nanScaling", true, "[SCALING_COEFFICIENTS]\nDLON = 1\nBCDLON = NaN\n", 3, "Coefficient not a finite number",
         "BCDLON = NaN"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string diagnostic;
        bool ok = true;
        if (c.pac94) {
            Pacejka94 r;
            // The record starts with values that none of the texts contain, so a reader that wrote
            // into it before finding the error would be caught. A refused read must leave the
            // caller's record as it was.
            r.dimension.width = 7.0;
            r.lateralCoefficients[0] = 3.0;
            ok = PacejkaParser::parse94(c.text, r, &diagnostic);
            EXPECT_EQ(r.dimension.width, 7.0);
            EXPECT_EQ(r.lateralCoefficients[0], 3.0);
            // The format stays None even when the text is refused only after a number of good
            // lines, so a caller can't mistake a failed read for a loaded model.
            EXPECT_EQ(r.model.propertyFileFormat, TireModels::None);
        } else {
            Pacejka89 r;
            // A number, a string and a list are set, one of each kind of member, since each could
            // be cleared or overwritten on its own.
            r.dimension.width = 7.0;
            r.model.tyreSide = "RIGHT";
            r.shapeRadii = {5.0};
            ok = PacejkaParser::parse89(c.text, r, &diagnostic);
            EXPECT_EQ(r.dimension.width, 7.0);
            EXPECT_EQ(r.model.tyreSide, "RIGHT");
            EXPECT_EQ(r.shapeRadii, std::vector<double>{5.0});
            EXPECT_EQ(r.model.propertyFileFormat, TireModels::None);
        }
        EXPECT_FALSE(ok);
        // The message has to fit on one line of a log, so neither a line end from the file nor a
        // long excerpt may get into it: no line feed here, and at most 120 bytes in the next
        // check.
        EXPECT_EQ(diagnostic.find('\n'), std::string::npos) << diagnostic;
        EXPECT_LE(diagnostic.size(), 120u) << diagnostic;
        EXPECT_EQ(diagnostic.rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << diagnostic;
        EXPECT_NE(diagnostic.find(c.reason), std::string::npos) << diagnostic;
        EXPECT_NE(diagnostic.find(c.excerpt), std::string::npos) << diagnostic;
    }
}

TEST(PacejkaParserTest, AcceptedOddities)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // None of these texts sets a unit: [units] and [ UNITS] are not the section [UNITS], and an
    // unquoted mm, a lower-case key and the key LENGTHS are not the LENGTH line. They are passed
    // over, not refused.
    const Case emptyCases[] = {
        {"empty", ""},
        {"comments", "$ a tire\n! more\n{ braces }\n( parentheses\n  \t\r\n"},
        {"lowerCaseUnits", "[units]\nLENGTH = 'mm'\n[ UNITS]\nLENGTH = 'mm'\n"},
        {"unquotedAndLowerCaseKeys", "[UNITS]\nLENGTH = mm\nlength = 'mm'\nLENGTHS = 'mm'\n"},
    };
    for (const Case& c : emptyCases) {
        SCOPED_TRACE(c.name);
        Pacejka89 r;
        r.dimension.width = 7.0;
        // The added section makes a unit visible if one was taken by mistake: WIDTH = 2 would then
        // come back as 0.002.
        ASSERT_TRUE(PacejkaParser::parse89(c.text + "[DIMENSION]\nWIDTH = 2\n", r));
        EXPECT_EQ(r.dimension.width, 2.0);  // no length factor was set
        // The second record reads the text alone. A successful read replaces the whole record, so
        // the old width 7 becomes 0 and the old shape list is emptied, the opposite of a refused
        // read.
        Pacejka89 d;
        d.dimension.width = 7.0;
        d.shapeRadii = {1.0};
        ASSERT_TRUE(PacejkaParser::parse89(c.text, d));
        EXPECT_EQ(d.dimension.width, 0.0);
        EXPECT_TRUE(d.shapeRadii.empty());
    }

    Pacejka89 rows;
    // Pairs are formed from the stream of numbers and not from lines: 1 2 3 4 gives two pairs, and
    // the 7 left over on the second line takes the 8 from the third. This is why a single number
    // at the end of the input is refused.
    ASSERT_TRUE(PacejkaParser::parse89("[SHAPE]\n1 2 3 4\n5 6 7\n8 9 10\n", rows));
    EXPECT_EQ(rows.shapeRadii, (std::vector<double>{1, 3, 5, 7, 9}));
    EXPECT_EQ(rows.shapePositions, (std::vector<double>{2, 4, 6, 8, 10}));

    Pacejka89 units;
    // Unit names are matched without regard to case, unlike section names, keys and format names.
    // The stiffness 3 becomes 3 x 1000 / 1 = 3000 N/m.
    ASSERT_TRUE(PacejkaParser::parse89(
        "[UNITS]\nLENGTH = 'Meter'\nFORCE = 'KN'\n[DIMENSION]\nWIDTH = 2\n[PARAMETER]\nVERTICAL_STIFFNESS = 3\n",
        units));
    EXPECT_EQ(units.dimension.width, 2.0);
    EXPECT_DOUBLE_EQ(units.parameter.verticalStiffness, 3000.0);

    Pacejka89 direct;
    // A unit name is taken for its factor whatever quantity it measures, and a prefix may be
    // joined to it: kilo times pound_mass is 1000 x 0.45359237, so a width of 2 reads as
    // 907.18474.
    ASSERT_TRUE(PacejkaParser::parse89("[UNITS]\nLENGTH = 'kilo_pound_mass'\nFORCE = 'ounce_force'\n"
                                       "[DIMENSION]\nWIDTH = 2\n[DEFLECTION_LOAD_CURVE]\n0 2\n",
                                       direct));
    EXPECT_DOUBLE_EQ(direct.dimension.width, 2 * 453.59237);
    EXPECT_DOUBLE_EQ(direct.loadCurveLoads[0], 2 * 0.278013851);
}

// A stray line is passed over on its own: the lines after it, a section header included, are read.
TEST(PacejkaParserTest, StrayLineIsPassedOverAlone)
{
    // The stray lines stand where losing the next line would show: one before a section header,
    // one between two coefficients, and "X =" before a row of numbers, whose 0.03 must not be
    // taken as the value of X. The unit written after 0.2 is dropped and not applied.
    const std::string text = "[DIMENSION]\nWidth of the tire\nWIDTH = 0.2 m\nUNLOADED_RADIUS = 0.3\n"
                             "caption a b\n[LATERAL_COEFFICIENTS]\na0 = 1.5\nsome words\na1 = 2.5\n"
                             "[DEFLECTION_LOAD_CURVE]\nPEN FZ\n0.01 3000\nrim = 5\n0.02 6000\nX =\n0.03 9000\n";
    Pacejka89 r;
    ASSERT_TRUE(PacejkaParser::parse89(text, r));
    EXPECT_EQ(r.dimension.width, 0.2);
    EXPECT_EQ(r.dimension.unloadedRadius, 0.3);
    EXPECT_EQ(r.lateralCoefficients[0], 1.5);
    EXPECT_EQ(r.lateralCoefficients[1], 2.5);
    // All three rows must be there in pairs; a number taken from "rim = 5" would shift each later
    // deflection into the loads.
    EXPECT_EQ(r.loadCurveDeflections, (std::vector<double>{0.01, 0.02, 0.03}));
    EXPECT_EQ(r.loadCurveLoads, (std::vector<double>{3000, 6000, 9000}));
}

TEST(PacejkaParserTest, LastLineWithoutLineEndIsTakenOnlyAsKeyLine)
{
    Pacejka89 r;
    // RIM_RADIUS is an unknown key, but the line has the form of a key line, so it is accepted
    // without a line end. A plain word needs its line end, as the next reads show.
    EXPECT_TRUE(PacejkaParser::parse89("[DIMENSION]\nWIDTH = 1\nRIM_RADIUS = 2", r));
    EXPECT_EQ(r.dimension.width, 1.0);
    EXPECT_TRUE(PacejkaParser::parse89("[DIMENSION]\nWIDTH = 1\nwords\n", r));
    EXPECT_FALSE(PacejkaParser::parse89("[DIMENSION]\nWIDTH = 1\nwords", r));
    // Two near misses of a key line: this one has no key before the sign, and in the next one the
    // $ starts a comment that hides the sign. Without a line end both are refused.
    EXPECT_FALSE(PacejkaParser::parse89("[DIMENSION]\nWIDTH = 1\n= 3", r));
    EXPECT_FALSE(PacejkaParser::parse89("[DIMENSION]\nWIDTH = 1\nRIM $ = 3", r));
}

TEST(PacejkaParserTest, LoadCurveConvertsDeflectionsByLengthAndLoadsByForce)
{
    Pacejka89 r;
    // [UNITS] follows the table it applies to, and the same pair 2 5 stands in both tables: it
    // becomes 0.002 m and 5000 N in the load curve and stays 2 and 5 in the shape.
    ASSERT_TRUE(PacejkaParser::parse89("[DEFLECTION_LOAD_CURVE]\n2 5\n[UNITS]\nLENGTH = 'mm'\nFORCE = 'kn'\n"
                                       "[SHAPE]\n2 5\n",
                                       r));
    EXPECT_EQ(r.loadCurveDeflections, std::vector<double>{0.002});
    EXPECT_EQ(r.loadCurveLoads, std::vector<double>{5000.0});
    EXPECT_EQ(r.shapeRadii, std::vector<double>{2.0});
    EXPECT_EQ(r.shapePositions, std::vector<double>{5.0});
}

TEST(PacejkaParserTest, VerticalDampingIsConvertedByForceTimesTimeOverLength)
{
    Pacejka89 r;
    // The prefix 'milli' alone serves as a unit of 0.001. Leaving the time factor out would give
    // 2e6 here, while with seconds, as in the full files above, the mistake would not show.
    ASSERT_TRUE(PacejkaParser::parse89(
        "[UNITS]\nLENGTH = 'mm'\nFORCE = 'kn'\nTIME = 'milli'\n[PARAMETER]\nVERTICAL_DAMPING = 2\n", r));
    // 2 kN·ms/mm = 2 × 1000 × 0.001 / 0.001 N·s/m.
    EXPECT_DOUBLE_EQ(r.parameter.verticalDamping, 2000.0);
}

TEST(PacejkaParserTest, CoefficientEntryForms)
{
    // Signs, leading zeros and blanks are allowed in an index, so a-0 is a0 and a007 is a7. An
    // entry may run over several lines with a comment in between: a, 4, = and 6 give a4 = 6. An
    // index too large for 32 bits is passed over, and a99 = x has no number, so its index is not
    // examined.
    const std::string text = "[LATERAL_COEFFICIENTS]\na-0 = 2.0\na+1 = 3\na007 = 4\na 3 = 5\na\n4\n$ c\n=\n6\n"
                             "a99999999999 = 1.0\na99 = x\na5=7 a6=8\n";
    Pacejka89 r;
    ASSERT_TRUE(PacejkaParser::parse89(text, r));
    // a2 is given nowhere and stays 0. The 7 and 8 at indices 5 and 6 come from two entries on one
    // line, and the 4 at index 7 comes from a007.
    const double expected[14] = {2, 3, 0, 5, 6, 7, 8, 4, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(r.lateralCoefficients[i], expected[i]) << i;
}

TEST(PacejkaParserTest, ModelLines)
{
    Pacejka89 r;
    // A backslash protects a quote or another backslash inside the quotes, and a $ there starts no
    // comment. The format name without quotes is passed over like an unknown line, so the read
    // succeeds with no format set instead of being refused.
    ASSERT_TRUE(PacejkaParser::parse89("[MODEL]\nUSE_MODE = 14.7\nTYRESIDE = 'it\\'s \\\\ $'\n"
                                       "PROPERTY_FILE_FORMAT = PAC94\n",
                                       r));
    // The mode is cut to its whole part and not rounded, so 14.7 gives 14.
    EXPECT_EQ(r.model.useMode, 14u);
    EXPECT_EQ(r.model.tyreSide, "it's \\ $");
    EXPECT_EQ(r.model.propertyFileFormat, TireModels::None);
    // The first number is 2^64 - 2048, the largest double below 2^64, so it is the last mode
    // accepted before the refused 2^64. The quoted '3' is not a number and its line is passed
    // over, so it does not replace the mode.
    ASSERT_TRUE(PacejkaParser::parse89("[MODEL]\nUSE_MODE = 18446744073709549568\nUSE_MODE = '3'\n", r));
    EXPECT_EQ(r.model.useMode, 18446744073709549568u);
}

// A file as a measurement lab writes it: CR LF line ends, tabs, both comment styles at line ends and on lines of
// their own, keys and sections the format does not know, the sections in another order than usual, numbers in
// every form, a quoted text with blanks and [UNITS] in millimetres and newtons placed among the others. Every value
// must be the file's times its unit factor (mm: 0.001).
TEST(PacejkaParserTest, LabFileWithCrLfTabsCommentsAndShuffledSections)
{
    const std::string text =
        "$--------------------------------------------------------------------\r\n"
        "! measured on the flat-track rig\r\n"
        "[MDI_HEADER]\r\nFILE_TYPE\t=\t'tir'\t$ type\r\nFILE_VERSION = 2.0\r\n"
        "[SHAPE]\r\n{radial width}\r\n 1.0\t0.0\r\n 1.0 .5 ! middle\r\n 0.95   1.\r\n"
        "[PARAMETER]\r\nVERTICAL_STIFFNESS = 3.1E2 $ N/mm\r\nVERTICAL_DAMPING = +.5\r\n"
        "LATERAL_STIFFNESS\t= 1.9e+2 (N/mm)\r\nROLLING_RESISTANCE = 1e-2\r\n"
        "[UNITS]\r\n LENGTH = 'mm' $ millimetres\r\n FORCE = 'Newton'\r\n ANGLE = 'deg'\r\n MASS = 'kg'\r\n"
        " TIME = 'sec'\r\n PRESSURE = 'pascal'\r\n"
        "[MODEL]\r\n$ the format line\r\nPROPERTY_FILE_FORMAT = 'PAC89'\r\nUSE_MODE = 4.0 { tyre use switch }\r\n"
        "TYRESIDE = 'LEFT SIDE'\r\nFUNCTION_NAME = 'TYR902'\r\n"
        "[DIMENSION]\r\nUNLOADED_RADIUS = 326.\r\nWIDTH = 225 ( mm )\r\nASPECT_RATIO = 0.55\r\nRIM_RADIUS = 190\r\n"
        "\r\n\r\n[DEFLECTION_LOAD_CURVE]\r\n{pen fz}\r\n0 0\r\n10 3100\r\n20 6500\r\n"
        "[LATERAL_COEFFICIENTS]\r\na0 = 1.65\r\na1 = -0 $ zero\r\na13 = 1E3\r\n"
        "[LONGITUDINAL_COEFFICIENTS]\r\nb10 = -1E-3\r\n"
        "[ALIGNING_COEFFICIENTS]\r\nc17 = +2\r\n$ end of file\r\n";
    std::string format;
    std::string diagnostic;
    // The format detection and the reader go through the text separately, so both have to find the
    // format line among the comments and the shuffled sections. If they disagreed, the wrong
    // reader could be chosen for a valid file.
    ASSERT_TRUE(ParseTirePropertyFormat(text, format, &diagnostic)) << diagnostic;
    EXPECT_EQ(format, "PAC89");
    Pacejka89 r;
    ASSERT_TRUE(PacejkaParser::parse89(text, r, &diagnostic)) << diagnostic;
    EXPECT_EQ(r.model.propertyFileFormat, TireModels::Pac89);
    EXPECT_EQ(r.model.useMode, 4u);
    EXPECT_EQ(r.model.tyreSide, "LEFT SIDE");
    EXPECT_DOUBLE_EQ(r.dimension.unloadedRadius, 0.326);
    EXPECT_DOUBLE_EQ(r.dimension.width, 0.225);
    EXPECT_EQ(r.dimension.aspectRatio, 0.55);
    // 310 N/mm divided by 0.001 is 3.1e5 N/m. The text in parentheses after the lateral stiffness
    // is a comment, so its unit is not read.
    EXPECT_DOUBLE_EQ(r.parameter.verticalStiffness, 3.1e5);
    EXPECT_DOUBLE_EQ(r.parameter.lateralStiffness, 1.9e5);
    EXPECT_DOUBLE_EQ(r.parameter.verticalDamping, 500.0);  // 0.5 N s/mm
    EXPECT_EQ(r.parameter.rollingResistance, 0.01);
    EXPECT_EQ(r.loadCurveDeflections, (std::vector<double>{0, 0.01, 0.02}));
    EXPECT_EQ(r.loadCurveLoads, (std::vector<double>{0, 3100, 6500}));
    EXPECT_EQ(r.shapeRadii, (std::vector<double>{1, 1, 0.95}));
    EXPECT_EQ(r.shapePositions, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(r.lateralCoefficients[0], 1.65);
    EXPECT_EQ(r.lateralCoefficients[1], 0.0);
    // Zero and minus zero compare equal, so the sign needs a check of its own: "-0" must keep it
    // through the reading.
    EXPECT_TRUE(std::signbit(r.lateralCoefficients[1]));
    EXPECT_EQ(r.lateralCoefficients[13], 1000.0);
    EXPECT_EQ(r.longitudinalCoefficients[10], -1e-3);
    EXPECT_EQ(r.aligningCoefficients[17], 2.0);
}

// A file in inches and pounds as a tool writes it (CR LF, tabs, comments, no line end after its last line): the
// dimensions and stiffnesses come in SI by the table's factors (in 0.0254 m, lbf 4.44822 N), the coefficients stay
// as written, and the formulas built from them give the Magic Formula's forces at the file's coefficients, worked
// by hand: y = D sin(C atan(B x - E (B x - atan(B x)))) + Sv with x = input + Sh, B = BCD / (C D), Fz in kN.
TEST(PacejkaParserTest, AFileInInchesAndPoundsGivesTheMagicFormulaOfItsCoefficients)
{
    // [LONGITUDINAL_COEFFICIENTS] leaves out b5 to b7, b9 and b10, which therefore stay zero, and
    // its last entry b8 = -10 ends the file without a line end.
    const std::string text =
        "[MDI_HEADER]\r\nFILE_TYPE\t= 'tir'\r\n$ car tire, front\r\n"
        "[UNITS]\r\nLENGTH\t= 'inch'\r\nFORCE\t= 'pound_force'\r\nANGLE = 'deg'\r\nMASS = 'pound_mass'\r\n"
        "TIME = 'second'\r\n"
        "[MODEL]\r\nPROPERTY_FILE_FORMAT = 'PAC89'\r\nUSE_MODE = 4\r\n"
        "[DIMENSION]\r\nUNLOADED_RADIUS = 12.5 $ in\r\nWIDTH = 8.5\r\nASPECT_RATIO = .55\r\n"
        "[PARAMETER]\r\nVERTICAL_STIFFNESS = 1.2E+03 ! lbf/in\r\nLATERAL_STIFFNESS = 900.\r\n"
        "[LATERAL_COEFFICIENTS]\r\n"
        "a0 = 1.65\r\na1 = -34\r\na2 = 1250\r\na3 = 3036\r\na4 = 12.8\r\na5 = 0.00501\r\na6 = -0.02103\r\n"
        "a7 = 0.77394\r\na8 = 0.002289\r\na9 = 0.013442\r\na10 = 0.003709\r\na11 = 19.1656\r\n"
        "a12 = 1.21356\r\na13 = 6.26206\r\n"
        "[LONGITUDINAL_COEFFICIENTS]\r\nb0 = 1.67272\r\nb1 = 0\r\nb2 = 1688\r\nb3 = 0\r\nb4 = 229\r\nb8 = -10";
    std::string format;
    ASSERT_TRUE(ParseTirePropertyFormat(text, format));
    ASSERT_EQ(format, "PAC89");
    Pacejka89 r;
    std::string diagnostic;
    ASSERT_TRUE(PacejkaParser::parse89(text, r, &diagnostic)) << diagnostic;
    // 12.5 in x 0.0254 = 0.3175 m. The expected numbers are worked from the file's values and not
    // taken from the reader's own factors.
    EXPECT_DOUBLE_EQ(r.dimension.unloadedRadius, 0.3175);
    EXPECT_DOUBLE_EQ(r.dimension.width, 0.2159);
    EXPECT_EQ(r.dimension.aspectRatio, 0.55);
    EXPECT_NEAR(r.parameter.verticalStiffness, 210152.125984252, 1e-6);  // 1200 x 4.44822 / 0.0254
    EXPECT_NEAR(r.parameter.lateralStiffness, 157614.094488189, 1e-6);
    EXPECT_EQ(r.lateralCoefficients[4], 12.8);
    // Reads the entry that has no line end after it. Were it lost, b8 would be 0 and the
    // longitudinal forces below would come out wrong as well.
    EXPECT_EQ(r.longitudinalCoefficients[8], -10.0);
    // The first row worked through: D = 4 (-34 x 4 + 1250) = 4456 N, B = 0.2351, Sh = 0.0575 and
    // Sv = 11.12 N, so x = 2.0575 and y = 2924.3 N. The second row has a negative slip angle and
    // the third adds camber.
    const struct {
        double fz, alpha, gamma, fy;
    } lateral[] = {
        {4.0, 2.0, 0.0, 2924.282626679547},
        {4.0, -5.0, 0.0, -4227.211731057975},
        {6.5, 8.0, 1.5, 6882.112379110671},
    };
    // The coefficients, the load and the camber fix the curve first, and the slip angle is then
    // put into it. The load goes in as kilonewtons although the record is in SI, because the
    // coefficients are kept as the file has them.
    for (const auto& p : lateral)
        EXPECT_NEAR(Pacejka::pac89Lateral(r.lateralCoefficients, p.fz, p.gamma)(p.alpha), p.fy, 1e-9 * std::abs(p.fy))
            << p.fz << " kN, " << p.alpha << " deg";
    // The peak here is D = 4 x 1688 = 6752 N. At -20 % the slip is past the peak, so the force is
    // smaller in size than at 5 %, which checks the falling side of the curve too.
    const struct {
        double fz, kappa, fx;
    } longitudinal[] = {{4.0, 5.0, 5347.117626102981}, {4.0, -20.0, -4508.985432007545}};
    for (const auto& p : longitudinal)
        EXPECT_NEAR(Pacejka::pac89Longitudinal(r.longitudinalCoefficients, p.fz)(p.kappa), p.fx, 1e-9 * std::abs(p.fx))
            << p.fz << " kN, " << p.kappa << " %";
}

// A comma that is no decimal comma keeps its meaning: a pair written "0.1, 200" is no row, an unknown key's value
// is not examined, and a comma before a letter ends the number as before.
TEST(PacejkaParserTest, CommasThatAreNoDecimalCommasAreAccepted)
{
    Pacejka89 r;
    std::string diagnostic;
    ASSERT_TRUE(PacejkaParser::parse89("[SHAPE]\n0.1, 200\n1 0\n[DIMENSION]\nRIM_RADIUS = 0,19\nWIDTH = 0.2,m\n"
                                       "[MDI_HEADER]\nFILE_VERSION = 2,0\n",
                                       r, &diagnostic))
        << diagnostic;
    // The line "0.1, 200" is dropped whole, so the two lists stay paired. A comma is refused as a
    // decimal comma only with a digit right after it, as in 0,326.
    EXPECT_EQ(r.shapeRadii, std::vector<double>{1.0});
    EXPECT_EQ(r.shapePositions, std::vector<double>{0.0});
    EXPECT_EQ(r.dimension.width, 0.2);
}

// The example's property file reads as its model expects: the values written in it, in SI as they stand.
TEST(PacejkaParserTest, TheWheelExamplePropertyFileReadsAsWritten)
{
    const std::string text = mekvora::test::readFile(mekvora::test::sourceDataDir().parent_path().parent_path() /
                                                     "examples" / "wheel-pac89.tir");
    // An empty text is a valid input for the reader and gives an empty record, so it is ruled out
    // here, where the cause is still plain.
    ASSERT_FALSE(text.empty());
    std::string format;
    ASSERT_TRUE(ParseTirePropertyFormat(text, format));
    EXPECT_EQ(format, "PAC89");
    Pacejka89 r;
    std::string diagnostic;
    ASSERT_TRUE(PacejkaParser::parse89(text, r, &diagnostic)) << diagnostic;
    EXPECT_EQ(r.model.propertyFileFormat, TireModels::Pac89);
    EXPECT_EQ(r.model.useMode, 4u);
    EXPECT_EQ(r.model.tyreSide, "LEFT");
    // The file is already in metres and newtons, so the factors are 1 and exact comparison is
    // right even for the values that carry a unit.
    EXPECT_EQ(r.dimension.unloadedRadius, 0.3);
    EXPECT_EQ(r.dimension.width, 0.2);
    EXPECT_EQ(r.dimension.aspectRatio, 0.5);
    // The batch test of the road files relies on this number: 5000 N over 250000 N/m is the 0.02 m
    // by which it sets its wheel down. It also replaces this file's lines by their exact text, so
    // a change to the file's spelling affects that test.
    EXPECT_EQ(r.parameter.verticalStiffness, 250000.0);
    EXPECT_EQ(r.parameter.verticalDamping, 1000.0);
    EXPECT_EQ(r.parameter.lateralStiffness, 190000.0);
    EXPECT_EQ(r.parameter.rollingResistance, 0.01);
    // The example has no load curve, and both lists must then stay empty instead of receiving a
    // default point.
    EXPECT_TRUE(r.loadCurveLoads.empty());
    EXPECT_TRUE(r.loadCurveDeflections.empty());
    EXPECT_EQ(r.shapeRadii, (std::vector<double>{1.0, 1.0, 0.95}));
    EXPECT_EQ(r.shapePositions, (std::vector<double>{0.0, 0.5, 1.0}));
    // The literals carry the same digits as the file, because the arrays are compared below
    // without a tolerance; shortening one of them would fail the test.
    const std::array<double, 14> a{1.49975356208205,
                                   -4.84987524731462,
                                   812.449795340733,
                                   2613.92367840654,
                                   48.857910109076,
                                   0,
                                   -0.00879541881020228,
                                   0.376999015041155,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
    const std::array<double, 11> b{1.50018802672136,
                                   -15.7761466722458,
                                   1022.11238546683,
                                   -2.55317715303733,
                                   208.777316195246,
                                   0.0073134908964823,
                                   -0.00376410345674027,
                                   0.156330736057758,
                                   -1.15310023217878,
                                   0,
                                   0};
    const std::array<double, 18> c{2.34,    0.990427, 2.96848, -0.277098, -0.944859, 0, 0.0027699, -0.0001151, 0.10,
                                   -1.3329, 0,        0,       0,         0,         0, 0,         0,          0};
    // Compares the lists as whole arrays, so the trailing zeros are checked along with the
    // coefficients that have a value.
    EXPECT_EQ(r.lateralCoefficients, a);
    EXPECT_EQ(r.longitudinalCoefficients, b);
    EXPECT_EQ(r.aligningCoefficients, c);
}

}  // namespace
