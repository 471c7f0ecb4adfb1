// Reading MCT files: encodings, the element tree, ids, templates and the messages of every failure.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "base/TextCodec.h"
#include "geometry/cad/mct/MCTReader.h"
#include "tests/support/TempDir.h"

namespace {

// Parses MCT text held in memory and checks the resulting document or the whole message of the
// exception. A test wraps its elements with mct, then passes them to read for the document or to
// failureOf for the message, which begins with kPrefix. In the document, content lists hold ids
// only, and the record itself is fetched from the table of its type, so most checks go from a list
// to an id to a record. Templates are kept apart in maps keyed by name.
const std::string kPrefix = "Unable to load the MCT file! \n";

MCTDocument read(const std::string& text)
{
    std::istringstream in(text);
    MCTDocument document;
    ReadMCTDocument(in, document);
    return document;
}

// Returns the message of a refused text, or an empty string when it was read. Only
// std::runtime_error is caught; another exception type makes the test fail.
std::string failureOf(const std::string& text)
{
    try {
        read(text);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Puts the body inside the MCT root below an XML declaration. The encoding argument changes only
// the declared name: the bytes of the body go through as they are, so the caller must supply them
// in that encoding.
std::string mct(const std::string& body, const std::string& encoding = "UTF-8")
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<MCT>\n" + body + "\n</MCT>\n";
}

TEST(MCTReaderTest, EncodingsAreTakenAsDeclared)
{
    const MCTDocument utf8 = read(mct("<point center=\"1,2,3\" name=\"Точка\"/>"));
    ASSERT_EQ(utf8.pointsById.size(), 1u);
    EXPECT_EQ(utf8.pointsById.at(1).name, fromUtf8("Точка"));

    const std::string cp1251Name = "\xD2\xEE\xF7\xEA\xE0";  // the same word, byte for byte
    const MCTDocument cp1251 = read(mct("<point center=\"1,2,3\" name=\"" + cp1251Name + "\"/>", "windows-1251"));
    // Names are held as Windows-1251 whichever encoding the file declared: these five bytes come
    // through unchanged, while the UTF-8 name above is converted to the same five.
    EXPECT_EQ(cp1251.pointsById.at(1).name, cp1251Name);

    const MCTDocument undeclared = read("<MCT><point center=\"1,2,3\" name=\"Точка\"/></MCT>");
    EXPECT_EQ(undeclared.pointsById.at(1).name, fromUtf8("Точка"));

    // The encoding name is compared with its case, so utf-8 and Windows-1251 are refused although
    // UTF-8 and windows-1251 are supported.
    for (const char* refused : {"UTF-16", "utf-8", "KOI8-R", "Windows-1251"})
        EXPECT_EQ(failureOf(mct("", refused)), kPrefix + "The MCT file has unsupported encoding: " + refused +
                                                   "!\nSupported encodings: UTF-8, windows-1251.");
}

TEST(MCTReaderTest, IdsFollowTheReadingOrder)
{
    // A structure holding A then B: B's members are read before A's, the list keeps A then B.
    const MCTDocument document = read(mct(R"(
      <point center="0,0,0" name="root point"/>
      <structure name="S">
        <structure name="A"><point center="1,0,0" name="a"/></structure>
        <structure name="B"><point center="2,0,0" name="b"/></structure>
      </structure>)"));
    // Root members first (id 1), then S (2), its structures A (3) and B (4), then B's member (5), A's member (6).
    EXPECT_EQ(document.content.points, std::vector<MCT::Id>{1});
    // One counter serves points and structures alike: the root point took 1, so the first
    // structure gets 2.
    EXPECT_EQ(document.content.structures, std::vector<MCT::Id>{2});
    const MCT::Structure& s = document.structuresById.at(2);
    EXPECT_EQ(s.content.structures, (std::vector<MCT::Id>{3, 4}));
    EXPECT_EQ(document.structuresById.at(3).name, "A");
    EXPECT_EQ(document.structuresById.at(4).content.points, std::vector<MCT::Id>{5});
    EXPECT_EQ(document.structuresById.at(3).content.points, std::vector<MCT::Id>{6});
    EXPECT_EQ(document.pointsById.at(6).name, "a");
}

TEST(MCTReaderTest, TemplatesKeepTheFirstOfAName)
{
    const MCTDocument document = read(mct(R"(
      <templateLine name="L" comment="first"/>
      <templateLine name="L" comment="second"/>
      <template_structure name="T"><point center="0,0,0" name="p1"/>
        <structure name="nested"><point center="0,0,0" name="deep"/></structure></template_structure>
      <template_structure name="T"><point center="0,0,0" name="p2"/></template_structure>
      <structure name="S"><templateSolid name="ignored"/></structure>)"));
    EXPECT_EQ(document.templateLines.at("L").comment, "first");
    EXPECT_EQ(document.templateStructures.size(), 1u);
    const MCT::Structure& t = document.templateStructures.at("T");
    ASSERT_EQ(t.content.points.size(), 1u);
    EXPECT_EQ(document.pointsById.at(t.content.points[0]).name, "p1");
    // A structure inside a template goes into the ordinary id table; only the template itself is
    // kept by name.
    EXPECT_EQ(document.structuresById.at(t.content.structures.at(0)).name, "nested");
    // The dropped duplicate's member stays in the id table, listed by nobody.
    EXPECT_EQ(document.pointsById.size(), 3u);
    // The templateSolid sits inside structure S, where it makes no template and raises no error.
    EXPECT_TRUE(document.templateSolids.empty());
}

TEST(MCTReaderTest, DefaultsAndAbsentFields)
{
    const MCTDocument document = read(mct(R"(
      <header minorVersion=" 7" producerName=""/>
      <solid name="S" method="" comment="" visible="">
        <vertices>0,0,0; 1,0,0; 0,1,0;</vertices><faces><![CDATA[1,2,3;]]></faces></solid>)"));
    EXPECT_EQ(document.header.minorVersion, 7);
    EXPECT_FALSE(document.header.producerName.has_value());
    const MCT::Solid& solid = document.solidsById.at(1);
    // An attribute with an empty value acts as a missing one: method falls back to triangulation,
    // visible to true, and comment stays unset.
    EXPECT_EQ(solid.method, MCT::Solid::Method::triangulation);
    EXPECT_FALSE(solid.comment.has_value());
    EXPECT_FALSE(solid.LCS.has_value());
    EXPECT_TRUE(solid.visible);
    EXPECT_EQ(solid.vertices.size(), 3u);
    // Faces keep the one-based vertex numbers of the file, and the CDATA wrapping makes no
    // difference.
    EXPECT_EQ(solid.faces, std::vector<MCT::Face>{(MCT::Face{1, 2, 3})});

    // A root element with another name gives an empty document, not an error, and the point inside
    // it is skipped.
    EXPECT_EQ(read("<other><point center=\"1,2,3\" name=\"p\"/></other>"), MCTDocument{});
    EXPECT_EQ(read(mct("<header inform=\"x\"/>")).content, MCT::StructureContent{});
}

TEST(MCTReaderTest, FailuresNameWhatAndWhere)
{
    // An LCS with eleven numbers on solid Body in structure Frame.
    const std::string lcs = "CS, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0";
    const std::string message =
        failureOf(mct("<structure name=\"Frame\"><solid name=\"Body\" LCS=\"" + lcs + "\"/></structure>"));
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(
        message.rfind(kPrefix + "Unable to parse XML Attribute \"LCS\" with string value \"" + lcs + "\" as CS!\n", 0),
        0u)
        << message;
    EXPECT_NE(message.find("Error! Expecting: ',' here:\n"), std::string::npos);
    EXPECT_NE(message.find("^_\n"), std::string::npos);
    // The path runs from the root down to the failing element, with the names of the structure and
    // the solid in quotes.
    EXPECT_TRUE(message.ends_with("\nPath:/MCT/structure:\"Frame\"/solid:\"Body\"/")) << message;

    // Here the message ends without a path, and an attribute that is not there at all is reported
    // as empty.
    EXPECT_EQ(failureOf(mct("<point center=\"1,2,3\"/>")), kPrefix + "Mandatory attribute \"name\" is empty!");
    EXPECT_EQ(failureOf(mct("<solid name=\"S\" method=\"Triangulation\"/>")),
              kPrefix + "Attribute \"Method\" for Solid has wrong value! \nValid values: \"triangulation\". Got: "
                        "\"Triangulation\"\nPath:/MCT/solid:\"S\"/");
    EXPECT_EQ(failureOf(mct("<line name=\"L\" visible=\"no\"/>")),
              kPrefix + "Unable to parse XML Attribute \"visible\" with string value \"no\" as Boolean!\nPath:/MCT/"
                        "line:\"L\"/");
    EXPECT_EQ(failureOf(mct("<line name=\"L\"><vertices>0,0,0; 1,1;</vertices></line>"))
                  .rfind(kPrefix + "Unable to parse vertices!\nIn line 1:\nError! Expecting: ',' here:", 0),
              0u);
    EXPECT_EQ(failureOf("<MCT><point").rfind(kPrefix + "XML Parser Error at Offset ", 0), 0u);
}

TEST(MCTReaderTest, FaceIndicesMustNameVerticesOfTheSolid)
{
    const std::string vertices = "<vertices>0,0,0; 1,0,0; 0,1,0;</vertices>";
    // With three vertices the valid numbers are 1 to 3: 0 and -1 lie below, and 4 is the first one
    // above.
    for (const char* faces : {"0,2,3;", "1,2,99;", "-1,2,3;", "1,2,4;"}) {
        const std::string message =
            failureOf(mct("<structure name=\"Рама\"><solid name=\"Bolt\">" + vertices + "<faces>" + faces +
                          "</faces></solid>"
                          "</structure>"));
        EXPECT_EQ(message.rfind(kPrefix + "Unable to parse faces!\n", 0), 0u) << faces << ": " << message;
        EXPECT_TRUE(message.ends_with(fromUtf8("Path:/MCT/structure:\"Рама\"/solid:\"Bolt\"/"))) << message;
    }
    EXPECT_NO_THROW(read(mct("<solid name=\"Bolt\">" + vertices + "<faces>1,2,3; 3,2,1;</faces></solid>")));
}

TEST(MCTReaderTest, ReadsTheSampleStructure)
{
    const std::string text = mekvora::test::readFile(mekvora::test::dataDir() / "mct" / "frame.mct");
    ASSERT_FALSE(text.empty());
    const MCTDocument document = read(text);
    ASSERT_EQ(document.content.structures.size(), 1u);
    const MCT::Structure& frame = document.structuresById.at(document.content.structures[0]);
    EXPECT_EQ(frame.name, fromUtf8("Рама"));
    ASSERT_EQ(frame.content.solids.size(), 2u);
    const MCT::Solid& bolt = document.solidsById.at(frame.content.solids[0]);
    EXPECT_EQ(bolt.name, "Bolt");
    EXPECT_EQ(bolt.MIP->values[3], 2.5);
    EXPECT_EQ(bolt.color, (MCT::RGB{255, 0, 0}));
    // The comparison is exact, so the digits in the sample must lead to the very double that 1.0 /
    // 3.0 gives.
    EXPECT_EQ(bolt.vertices[1].x, 1.0 / 3.0);
    EXPECT_FALSE(document.solidsById.at(frame.content.solids[1]).visible);
    // A solid reference holds the name of its template, not an id.
    EXPECT_EQ(document.solidRefsById.at(frame.content.solidRefs[0]).templateName, "Tet");
    EXPECT_EQ(document.structureRefsById.at(frame.content.structureRefs[0]).MCS.values[0], 3.0);
    EXPECT_EQ(document.templatePoints.at("Tip").center.z, 0.1 + 0.2);
    EXPECT_EQ(document.header.inform, fromUtf8("Пример"));
}

}  // namespace
