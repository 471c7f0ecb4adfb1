// Storage round trip, refusal of foreign files, attributes on copies and transforms, and sessions.
#include "KernelFixture.h"

#include "../../support/TempDir.h"
#include "platform/geomkernel/Utils.h"

using namespace kerneltest;

class StorageSession : public ::testing::Test {
protected:
    Common::Context c = makeContext();
    Attributes::Attribute attach(Topols::Body& b, const std::string& name, Attributes::Type type)
    {
        Attributes::Definition def;
        EXPECT_EQ(c.GetSession().AddAttributeDefinition(name, type, def), Common::Success);
        Attributes::Attribute a;
        EXPECT_EQ(b.AddAttribute(c, def, a), Common::Success);
        return a;
    }
};

TEST_F(StorageSession, RoundTripKeepsBodiesTypesAndAttributes)
{
    mekvora::test::TempDir dir;
    Topols::Body solid = box(c, {0, 0, 0}, {1, 2, 3});
    attach(solid, "Sys.Color", Attributes::Type::Int).SetInt(0x00ff8040);
    attach(solid, "Sys.Density", Attributes::Type::Double).SetDouble(7850.123456789012);
    Topols::Body sheet = disc(c, {0, 0, 0}, {0, 0, 1}, 1.0);
    attach(sheet, "Sys.Color", Attributes::Type::Int).SetInt(42);
    const Topols::Body line = wire(c, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Generators::BodyReport acorn;
    Generators::AcornBodyCreator::Create(c, {0, {1, 2, 3}}, acorn);

    Utils::Storage::WriteData data;
    data.SetFormat(0);
    data.SetDocumentName("Деталь 1");
    for (const auto& b : {solid, sheet, line, acorn.GetBody()})
        data.AddPart(b);
    const std::string path = (dir / "parts.rgk_xml").string();
    Utils::Storage::WriteReport wr;
    ASSERT_EQ(Utils::Storage::WriteFile(c, data, path, wr), Common::Success);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    Utils::Storage::ReadReport rr;
    ASSERT_EQ(Utils::Storage::ReadFile(c, path, rr), Common::Success);
    EXPECT_EQ(rr.GetDocumentName(), "Деталь 1");
    ASSERT_EQ(rr.GetParts().size(), 4u);
    const int types[] = {4, 3, 2, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rr.GetParts()[i].GetBodyType(), types[i]);
    EXPECT_NEAR(props(c, rr.GetParts()[0]).GetVolume(), 6.0, 1e-9);
    const auto& attrs = rr.GetParts()[0].GetAttributes();
    ASSERT_EQ(attrs.size(), 2u);
    int colour = 0;
    double density = 0;
    EXPECT_EQ(attrs[0].GetDefinition().GetName(), "Sys.Color");
    EXPECT_EQ(attrs[0].GetInt(colour), Common::Success);
    EXPECT_EQ(colour, 0x00ff8040);
    EXPECT_EQ(attrs[1].GetDouble(density), Common::Success);
    EXPECT_EQ(density, 7850.123456789012);
    EXPECT_EQ(attrs[1].GetInt(colour), Common::AttributeTypeMismatch);
    expectNear(rr.GetParts()[3].GetVertex(0).GetPoint().GetCoords(), {1, 2, 3}, 0);
}

TEST_F(StorageSession, ForeignOrBrokenFilesAreRefusedWithAMessage)
{
    mekvora::test::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        Common::Result expected;
    };
    const Case cases[] = {
        {"another root", "<?xml version=\"1.0\"?><Project><Part bodyType=\"4\"/></Project>", Common::ForeignStorage},
        {"not XML", "solid cube\n facet normal 0 0 1\n", Common::ForeignStorage},
        {"empty", "", Common::StorageReadFailed},
        {"part without shape",
         "<MekvoraGeometryStorage><Part bodyType=\"4\"><Shape>junk</Shape></Part></MekvoraGeometryStorage>",
         Common::StorageReadFailed},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        mekvora::test::writeFile(dir / "f.rgk_xml", k.text);
        Utils::Storage::ReadReport rr;
        EXPECT_EQ(Utils::Storage::ReadFile(c, (dir / "f.rgk_xml").string(), rr), k.expected);
        EXPECT_FALSE(rr.GetMessage().empty());
        EXPECT_TRUE(rr.GetParts().empty());
    }
    Utils::Storage::ReadReport rr;
    EXPECT_EQ(Utils::Storage::ReadFile(c, (dir / "missing.rgk_xml").string(), rr), Common::StorageReadFailed);
}

// A storage file of ours cut short (an interrupted copy, a full disk) used to be called foreign (16); it is
// ours, damaged. Whatever a read refuses, its report says why, result 5 of the kernel included.
TEST_F(StorageSession, TruncatedOwnFileIsDamagedAndEveryRefusalSaysWhy)
{
    mekvora::test::TempDir dir;
    Utils::Storage::WriteData data;
    data.SetDocumentName("Деталь");
    Topols::Body solid = box(c, {0, 0, 0}, {1, 2, 3});
    attach(solid, "Sys.Color", Attributes::Type::Int).SetInt(7);
    data.AddPart(solid);
    data.AddPart(disc(c, {0, 0, 0}, {0, 0, 1}, 1.0));
    const std::string whole = (dir / "whole.rgk_xml").string();
    Utils::Storage::WriteReport wr;
    ASSERT_EQ(Utils::Storage::WriteFile(c, data, whole, wr), Common::Success);
    const std::string text = mekvora::test::readFile(whole);
    ASSERT_GT(text.size(), 400u);

    const std::size_t root = text.find("<MekvoraGeometryStorage");
    ASSERT_NE(root, std::string::npos);
    const std::size_t cuts[] = {root + 10,       root + 40,        text.size() / 4,
                                text.size() / 2, text.size() - 30, text.size() - 2};
    for (std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        mekvora::test::writeFile(dir / "cut.rgk_xml", text.substr(0, cut));
        Utils::Storage::ReadReport rr;
        EXPECT_EQ(Utils::Storage::ReadFile(c, (dir / "cut.rgk_xml").string(), rr), Common::StorageReadFailed);
        EXPECT_NE(rr.GetMessage().find("damaged"), std::string::npos) << rr.GetMessage();
        EXPECT_TRUE(rr.GetParts().empty());
    }

    // The shape text of a part replaced by one the kernel's reader fails on, in a well-formed document.
    const std::size_t open = text.find("<![CDATA[");
    const std::size_t close = text.find("]]>", open);
    ASSERT_NE(open, std::string::npos);
    const std::string brokenShapes[] = {
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 1\n1\n",
        "CASCADE Topology V1, (c) Matra-Datavision\nLocations 0\nCurve2ds 0\nCurves 1\n1 0 0 0",
        text.substr(open + 9, (close - open - 9) / 2),
    };
    for (const std::string& shape : brokenShapes) {
        mekvora::test::writeFile(dir / "shape.rgk_xml", text.substr(0, open + 9) + shape + text.substr(close));
        Utils::Storage::ReadReport rr;
        const Common::Result r = Utils::Storage::ReadFile(c, (dir / "shape.rgk_xml").string(), rr);
        SCOPED_TRACE(r);
        EXPECT_NE(r, Common::Success);
        EXPECT_NE(r, Common::ForeignStorage);
        EXPECT_FALSE(rr.GetMessage().empty());
        EXPECT_TRUE(rr.GetParts().empty());
        // A location table with a singular transformation makes the kernel's reader throw: result 5, and the
        // report used to be empty.
        if (&shape == &brokenShapes[0]) {
            EXPECT_EQ(r, Common::KernelException);
            EXPECT_NE(rr.GetMessage().find("geometry kernel failure"), std::string::npos) << rr.GetMessage();
        }
    }
}

// One damaged byte in a shape text puts the kernel's reader out of step with it: the line end after the first
// vertex's tolerance turned into a digit joins the tolerance to the coordinates, and the reader met a token
// that is no number further on. It went on looping over the failed stream and the read never ended; the read
// is now refused with a message.
TEST_F(StorageSession, AShapeTextOutOfStepIsRefusedAndTheReadEnds)
{
    mekvora::test::TempDir dir;
    Utils::Storage::WriteData data;
    data.AddPart(box(c, {0, 0, 0}, {1, 1, 1}));
    const std::string whole = (dir / "whole.rgk_xml").string();
    Utils::Storage::WriteReport wr;
    ASSERT_EQ(Utils::Storage::WriteFile(c, data, whole, wr), Common::Success);
    std::string text = mekvora::test::readFile(whole);
    const std::size_t vertex = text.find("\nVe\n");
    ASSERT_NE(vertex, std::string::npos) << text;
    const std::size_t tolerance_end = text.find('\n', vertex + 4);
    ASSERT_NE(tolerance_end, std::string::npos);
    text[tolerance_end] = '9';
    mekvora::test::writeFile(dir / "damaged.rgk_xml", text);
    Utils::Storage::ReadReport rr;
    const Common::Result r = Utils::Storage::ReadFile(c, (dir / "damaged.rgk_xml").string(), rr);
    EXPECT_EQ(r, Common::KernelException);
    EXPECT_NE(rr.GetMessage().find("geometry kernel failure"), std::string::npos) << rr.GetMessage();
    EXPECT_TRUE(rr.GetParts().empty());
}

// One changed type code in a shape text makes the kernel's reader build a trimmed or offset curve or surface on the
// numbers after it, whose basis is then of no known kind: the reader built on the empty basis and the program died.
// The read is refused with result 5 and says which record is damaged; the same file undamaged reads.
TEST_F(StorageSession, AChangedGeometryKindIsRefusedWithoutCrashing)
{
    mekvora::test::TempDir dir;
    Utils::Storage::WriteData data;
    data.AddPart(box(c, {0, 0, 0}, {1, 2, 3}));
    data.AddPart(sphere(c, {0, 0, 0}, 0.5));
    const std::string whole = (dir / "whole.rgk_xml").string();
    Utils::Storage::WriteReport wr;
    ASSERT_EQ(Utils::Storage::WriteFile(c, data, whole, wr), Common::Success);
    const std::string text = mekvora::test::readFile(whole);
    struct Case {
        const char* table;
        const char* kind;  // in place of the first record's
    };
    const Case cases[] = {
        {"Curve2ds", "8"}, {"Curve2ds", "9"}, {"Curves", "8"},    {"Curves", "9"},
        {"Surfaces", "6"}, {"Surfaces", "7"}, {"Surfaces", "10"}, {"Surfaces", "11"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.table) + " " + k.kind);
        const std::size_t table = text.find(std::string("\n") + k.table + " ");
        ASSERT_NE(table, std::string::npos);
        const std::size_t record = text.find('\n', table + 1) + 1;
        const std::size_t code = text.find(' ', record);
        ASSERT_EQ(text.substr(record, code - record), "1");
        mekvora::test::writeFile(dir / "damaged.rgk_xml", text.substr(0, record) + k.kind + text.substr(code));
        Utils::Storage::ReadReport rr;
        EXPECT_EQ(Utils::Storage::ReadFile(c, (dir / "damaged.rgk_xml").string(), rr), Common::KernelException);
        EXPECT_NE(rr.GetMessage().find("geometry kernel failure while reading the storage"), std::string::npos)
            << rr.GetMessage();
        EXPECT_NE(rr.GetMessage().find(k.table), std::string::npos) << rr.GetMessage();
        EXPECT_TRUE(rr.GetParts().empty());
    }
    Utils::Storage::ReadReport rr;
    ASSERT_EQ(Utils::Storage::ReadFile(c, whole, rr), Common::Success) << rr.GetMessage();
    EXPECT_EQ(rr.GetParts().size(), 2u);
}

TEST_F(StorageSession, FailedSaveLeavesTheOldFile)
{
    mekvora::test::TempDir dir;
    const auto path = dir / "keep.rgk_xml";
    mekvora::test::writeFile(path, "old");
    Utils::Storage::WriteData data;
    data.AddPart(Topols::Body());  // an empty part cannot be written
    Utils::Storage::WriteReport wr;
    EXPECT_NE(Utils::Storage::WriteFile(c, data, path.string(), wr), Common::Success);
    EXPECT_EQ(mekvora::test::readFile(path), "old");
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

    // A stream that stops taking bytes is a failed write, not a success.
    Utils::Storage::WriteData toStream;
    toStream.AddPart(box(c, {0, 0, 0}, {1, 1, 1}));
    toStream.SetStream(
        Common::OutputStream([](const char*, std::int64_t) -> std::int64_t { return -1; }, [] { return 0; }));
    EXPECT_EQ(Utils::Storage::Write(c, toStream, wr), Common::StorageWriteFailed);
    // Without a stream there is nothing to write to.
    EXPECT_EQ(Utils::Storage::Write(c, Utils::Storage::WriteData(), wr), Common::InvalidArgument);
}

TEST_F(StorageSession, CopiesAndTransformsKeepIndependentAttributes)
{
    Topols::Body b = box(c, {0, 0, 0}, {1, 1, 1});
    attach(b, "Sys.Density", Attributes::Type::Double).SetDouble(2.0);
    Generators::BodyReport copy, moved;
    ASSERT_EQ(Generators::BodyManager::Copy(c, {0, b}, copy), Common::Success);
    Math::AffineMap3D map;
    map.Rotate({0, 0, 0}, {0, 0, 1}, 0.5, 1e-7);
    ASSERT_EQ(Generators::BodyTransformer::Transform(c, {0, b, map}, moved), Common::Success);
    for (const auto* r : {&copy, &moved}) {
        ASSERT_EQ(r->GetBody().GetAttributes().size(), 1u);
        double d = 0;
        r->GetBody().GetAttributes()[0].GetDouble(d);
        EXPECT_EQ(d, 2.0);
    }
    Attributes::Attribute a = copy.GetBody().GetAttributes()[0];
    a.SetDouble(5.0);
    double original = 0;
    b.GetAttributes()[0].GetDouble(original);
    EXPECT_EQ(original, 2.0);
    EXPECT_FALSE(copy.GetBody() == b);
}

TEST_F(StorageSession, DefinitionsAndSessions)
{
    Attributes::Definition d1, d2;
    EXPECT_EQ(c.GetSession().AddAttributeDefinition("Sys.Color", Attributes::Type::Int, d1), Common::Success);
    EXPECT_EQ(c.GetSession().AddAttributeDefinition("Sys.Color", Attributes::Type::Int, d2), Common::Success);
    EXPECT_EQ(d2.GetName(), "Sys.Color");
    EXPECT_EQ(c.GetSession().AddAttributeDefinition("Sys.Color", Attributes::Type::Double, d2),
              Common::AttributeTypeMismatch);
    Common::Session session = c.GetSession();
    EXPECT_TRUE(c.IsValid());
    EXPECT_EQ(Common::Instance::CloseSession(session), Common::Success);
    EXPECT_FALSE(c.IsValid());
    EXPECT_FALSE(Common::ResultToString(Common::Result(999)).empty());
}

TEST_F(StorageSession, ScalarLawsInterpolateTheirSamples)
{
    Math::ScalarFunctionByCurve law;
    ASSERT_EQ(Math::ScalarFunctionByCurve::Create(c, {{0, 1}, {0.5, 3}, {1, 2}}, law), Common::Success);
    for (const auto& [t, v] : std::vector<std::pair<double, double>>{{0, 1}, {0.5, 3}, {1, 2}}) {
        double x = 0;
        ASSERT_EQ(law.Evaluate(c, t, x), Common::Success);
        EXPECT_NEAR(x, v, 1e-12);
    }
    double x = 0;
    EXPECT_EQ(law.Evaluate(c, 1.5, x), Common::InvalidArgument);
    EXPECT_EQ(Math::ScalarFunctionByCurve::Create(c, {{0, 1}, {0, 2}}, law), Common::InvalidArgument);
}
