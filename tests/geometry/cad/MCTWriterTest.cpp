// Writing MCT files: the exact bytes of small documents, the round trip of a sample, and failures that
// must leave the old file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/TextCodec.h"
#include "geometry/cad/mct/MCTReader.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::readFile;

// Writes documents into a temporary folder and compares the bytes, or reads them back through
// readText, which parses into a fresh document on each call. A document built by hand needs two
// steps for each record: store it in the table of its type under an id, and list that id in the
// content of the root or of a structure, where Write finds it. Names in memory are Windows-1251
// bytes while the files are UTF-8, so the names in byte escapes here appear as Russian text in the
// output.
MCTDocument readText(const std::string& text)
{
    std::istringstream in(text);
    MCTDocument document;
    ReadMCTDocument(in, document);
    return document;
}

TEST(MCTWriterTest, AnEmptyDocumentHasTheRootAndAnEmptyHeader)
{
    mekvora::test::TempDir dir;
    MCTDocument().Write((dir / "empty.mct").string());
    EXPECT_EQ(readFile(dir / "empty.mct"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MCT>\n  <header />\n</MCT>\n");
}

TEST(MCTWriterTest, ElementsAreWrittenInTheFormatsOrder)
{
    // The ids are the ones the reader will hand out for the written file: 1 for the root solid, 2
    // for the root structure, 3 for the point inside it. That lets the document read back be
    // compared as a whole.
    MCTDocument document;
    MCT::Solid solid;
    solid.name = "\xC1\xEE\xEB\xF2";  // a Windows-1251 name
    solid.visible = false;
    solid.LCS = MCT::CS{{1.5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}};
    document.solidsById.emplace(1, solid);
    document.content.solids.push_back(1);
    MCT::Structure structure;
    structure.name = "S";
    MCT::Point point;
    point.name = "P";
    point.center = {0.1, 1e-5, 1.0 / 3.0};
    document.pointsById.emplace(3, point);
    // The id goes in before the structure is copied into the table on the next line; added
    // afterwards, it would be missing from the stored record.
    structure.content.points.push_back(3);
    document.structuresById.emplace(2, structure);
    document.content.structures.push_back(2);

    mekvora::test::TempDir dir;
    document.Write((dir / "out.mct").string());
    // An unset comment leaves no attribute, while empty vertices and faces still get their
    // elements, each holding one line feed. One third takes 16 digits, the fewest that read back
    // to the same double.
    EXPECT_EQ(readFile(dir / "out.mct"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<MCT>\n"
              "  <header />\n"
              "  <solid method=\"triangulation\" name=\"Болт\" LCS=\"CS, 1.5, 0, 0, 1, 0, 0, "
              "0, 1, 0, 0, 0, 1\" visible=\"false\">\n"
              "    <vertices>\n</vertices>\n"
              "    <faces>\n</faces>\n"
              "  </solid>\n"
              "  <structure name=\"S\">\n"
              "    <point center=\"0.1, 1e-05, 0.3333333333333333\" method=\"pointXYZ\" "
              "name=\"P\" />\n"
              "  </structure>\n"
              "</MCT>\n");
    EXPECT_EQ(readText(readFile(dir / "out.mct")), document);
}

TEST(MCTWriterTest, TheSampleSurvivesLoadSaveLoadSave)
{
    mekvora::test::TempDir dir;
    const MCTDocument first = readText(readFile(mekvora::test::dataDir() / "mct" / "frame.mct"));
    first.Write((dir / "one.mct").string());
    const MCTDocument second = readText(readFile(dir / "one.mct"));
    second.Write((dir / "two.mct").string());
    EXPECT_EQ(second, first);  // every number read back exactly
    const std::string bytes = readFile(dir / "one.mct");
    // The first writing settles the form: writing what was read from it must give the same bytes.
    EXPECT_EQ(readFile(dir / "two.mct"), bytes);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);  // no byte-order mark
}

TEST(MCTWriterTest, AWindows1251FileIsWrittenAsUtf8WithTheSameNames)
{
    mekvora::test::TempDir dir;
    const MCTDocument document = readText(readFile(mekvora::test::dataDir() / "mct" / "cp1251.mct"));
    document.Write((dir / "out.mct").string());
    const std::string bytes = readFile(dir / "out.mct");
    EXPECT_NE(bytes.find("encoding=\"UTF-8\""), std::string::npos);
    // The literal here is UTF-8, so finding it shows that the name itself was converted and not
    // only the declaration changed.
    EXPECT_NE(bytes.find("name=\"Рама\""), std::string::npos);
    EXPECT_EQ(readText(bytes), document);
}

TEST(MCTWriterTest, FailuresLeaveTheOldFile)
{
    mekvora::test::TempDir dir;
    const std::string path = (dir / "keep.mct").string();
    mekvora::test::writeFile(path, "old");

    MCTDocument unknownMethod;
    MCT::Line line;
    line.name = "L";
    // 3 is no known method. That ends in a std::logic_error, unlike the std::runtime_error for a
    // file that cannot be saved.
    line.method = static_cast<MCT::Line::Method>(3);
    unknownMethod.linesById.emplace(1, line);
    unknownMethod.content.lines.push_back(1);
    try {
        unknownMethod.Write(path);
        FAIL() << "written";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "ERROR! Unknown MCT::Line::Method: 3");
    }

    MCTDocument missingRecord;
    // The list names point 42, but pointsById has no such record, so the lookup fails.
    missingRecord.content.points.push_back(42);
    EXPECT_THROW(missingRecord.Write(path), std::out_of_range);
    // One check covers both failures: each was given the path of the old file, and neither may
    // have changed it.
    EXPECT_EQ(readFile(path), "old");

    // Write does not create folders, so a path into a missing one ends in the save error with that
    // path in it.
    const std::string nowhere = (dir / "no such folder" / "x.mct").string();
    try {
        MCTDocument().Write(nowhere);
        FAIL() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to save MCT file: " + nowhere);
    }
}

// A structure with Russian names holding a solid whose numbers are at the edges of the doubles (the largest,
// the smallest normal and subnormal, a negative zero, 0.1 + 0.2, one third) and a header with the extreme
// 32-bit versions: written and read back, every number has the same bits and the bytes written again are the
// same. An empty document reads back empty.
TEST(MCTWriterTest, EdgeValuesAndRussianNamesReadBackBitForBit)
{
    const double edges[] = {1.7976931348623157e308,
                            2.2250738585072014e-308,
                            4.9406564584124654e-324,
                            -0.0,
                            0.1 + 0.2,
                            1.0 / 3.0,
                            -1e-300,
                            123456789.12345678,
                            2.5,
                            -7};
    MCTDocument document;
    document.header.minorVersion = std::numeric_limits<std::int32_t>::min();
    document.header.majorVersion = std::numeric_limits<std::int32_t>::max();
    document.header.producerName = "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0";  // Программа
    MCT::Solid solid;
    solid.name = "\xC2\xE0\xEB";             // Вал
    solid.comment = "\xF1\xF2\xE0\xEB\xFC";  // сталь
    solid.color = MCT::RGB{255, 0, 255};
    MCT::MIP mip;
    std::copy(std::begin(edges), std::end(edges), mip.values.begin());
    solid.MIP = mip;
    MCT::CS cs;
    // A CS has twelve values and edges has ten, so the index wraps: values 10 and 11 repeat edges
    // 0 and 1.
    for (std::size_t i = 0; i < cs.values.size(); ++i)
        cs.values[i] = edges[i % std::size(edges)];
    solid.LCS = cs;
    // Each vertex takes three neighbouring numbers, starting one further on each time. i runs from
    // 0 to 7, which gives eight vertices, and the last one reads up to edges[9].
    for (std::size_t i = 0; i + 2 < std::size(edges); ++i)
        solid.vertices.push_back({edges[i], edges[i + 1], edges[i + 2]});
    // Vertex numbers start at 1, so 8 is the last of the eight vertices; the reader would refuse a
    // 9.
    solid.faces = {{1, 2, 3}, {8, 7, 6}};
    document.solidsById.emplace(2, solid);
    MCT::Structure structure;
    structure.name = "\xD0\xE0\xEC\xE0";  // Рама
    structure.content.solids.push_back(2);
    document.structuresById.emplace(1, structure);
    document.content.structures.push_back(1);

    mekvora::test::TempDir dir;
    document.Write((dir / "one.mct").string());
    const std::string bytes = readFile(dir / "one.mct");
    EXPECT_NE(bytes.find("name=\"Рама\""), std::string::npos);
    EXPECT_NE(bytes.find("name=\"Вал\" comment=\"сталь\""), std::string::npos);
    const MCTDocument again = readText(bytes);
    EXPECT_EQ(again.header, document.header);
    ASSERT_EQ(again.solidsById.size(), 1u);
    ASSERT_EQ(again.structuresById.size(), 1u);
    // begin() finds the single record without relying on the id the reader gave it; the size
    // checks above make sure there is one.
    EXPECT_EQ(again.structuresById.begin()->second.name, structure.name);
    const MCT::Solid& read = again.solidsById.begin()->second;
    EXPECT_EQ(read.name, solid.name);
    EXPECT_EQ(read.comment, solid.comment);
    EXPECT_EQ(read.color, solid.color);
    // Comparing the bytes tells -0.0 from 0.0, which == holds to be equal.
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The loops below dereference both optionals, so the test must end here when either is
    // missing.
    ASSERT_TRUE(read.MIP && read.LCS);
    for (std::size_t i = 0; i < mip.values.size(); ++i)
        EXPECT_TRUE(sameBits(read.MIP->values[i], mip.values[i])) << i << ": " << read.MIP->values[i];
    for (std::size_t i = 0; i < cs.values.size(); ++i)
        EXPECT_TRUE(sameBits(read.LCS->values[i], cs.values[i])) << i << ": " << read.LCS->values[i];
    ASSERT_EQ(read.vertices.size(), solid.vertices.size());
    for (std::size_t i = 0; i < solid.vertices.size(); ++i)
        EXPECT_TRUE(sameBits(read.vertices[i].x, solid.vertices[i].x) &&
                    sameBits(read.vertices[i].y, solid.vertices[i].y) &&
                    sameBits(read.vertices[i].z, solid.vertices[i].z))
            << i;
    EXPECT_EQ(read.faces, solid.faces);
    again.Write((dir / "two.mct").string());
    EXPECT_EQ(readFile(dir / "two.mct"), bytes);

    MCTDocument().Write((dir / "empty.mct").string());
    EXPECT_EQ(readText(readFile(dir / "empty.mct")), MCTDocument());
}

}  // namespace
