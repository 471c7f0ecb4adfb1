// Writing MCT files: the exact bytes of small documents, the round trip of a sample, and failures that
// must leave the old file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/TextCodec.h"
#include "geometry/cad/mct/MCTReader.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::readFile;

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
    structure.content.points.push_back(3);
    document.structuresById.emplace(2, structure);
    document.content.structures.push_back(2);

    mekvora::test::TempDir dir;
    document.Write((dir / "out.mct").string());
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
    missingRecord.content.points.push_back(42);
    EXPECT_THROW(missingRecord.Write(path), std::out_of_range);
    EXPECT_EQ(readFile(path), "old");

    const std::string nowhere = (dir / "no such folder" / "x.mct").string();
    try {
        MCTDocument().Write(nowhere);
        FAIL() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to save MCT file: " + nowhere);
    }
}

}  // namespace
