// The file of exchange regions: its exact bytes, the numbers and names in it, reading it back, the bodies
// of a model in a turned exchange frame, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/MessageLog.h"
#include "cosim/exportfile/CosimExport.h"
#include "cosim/objects/CosimInterface.h"
#include "cosim/objects/dmsFlowVision.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/support/TempDir.h"

using namespace Mekvora::Cosim;
using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

TEST(CosimExportFile, EmptyTableGivesTheExactFile)
{
    EXPECT_EQ(ExportFileText("hello", {}, 6, 1e-9),
              "{\n  \"comment\": {\n    \"text\": \"hello\"\n  },\n  \"bodies\": [\n  ]\n}\n");
}

TEST(CosimExportFile, OneBodyBlockLayout)
{
    ExportBody b;
    b.name = "R";
    b.description = "d";
    b.position = {1, 0.5, -2};
    const std::string text = ExportFileText("", {b, b}, 1, 1e-9);
    const std::string block = "\n    {\n      \"name\": \"R\",\n      \"description\": \"d\",\n"
                              "      \"position\":    [1.0, 0.5, -2.0],\n"
                              "      \"orientation\": [1.0, 0, 0,\n"
                              "                      0, 1.0, 0,\n"
                              "                      0, 0, 1.0]\n    }";
    EXPECT_EQ(text,
              "{\n  \"comment\": {\n    \"text\": \"\"\n  },\n  \"bodies\": [" + block + "," + block + "\n  ]\n}\n");
}

TEST(CosimExportFile, Numbers)
{
    struct Case {
        double x;
        int d;
        double z;
        const char* text;
    };
    const Case cases[] = {
        {0.5, 6, 1e-9, "0.500000"},
        {2.5e6, 3, 1e-9, "2.500e+06"},
        {1e-12, 6, 1e-9, "0"},
        {0.0, 6, 0.0, "0.000000e+00"},
        {-1e-12, 6, 1e-9, "0"},
        {999999.5, 2, 1e-9, "999999.50"},
        {1000000.0, 2, 1e-9, "1.00e+06"},
        {0.05, 3, 1e-9, "5.000e-02"},
        // Past the 15th digit (the 16th below one) only zeros are written; the exponent is kept.
        {123456.123456789012, 15, 0, "123456.123456789000000"},
        {0.123456789012345678, 18, 0, "0.123456789012345000"},
        {1.0 / 3.0, 17, 0, "0.33333333333333300"},
        {1.0e-20 / 3.0, 17, 0, "3.33333333333333000e-21"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatExportNumber(c.x, c.d, c.z), c.text) << c.x << " d " << c.d;
}

TEST(CosimExportFile, UniqueNames)
{
    std::set<std::string> used;
    std::vector<std::string> got;
    for (const char* t : {"Body", "Body", "Body #7", "Body #7", " Body ", "", "   ", "A#", "A#", "x # 3", "x # 3"})
        got.push_back(MakeUniqueName(t, used));
    EXPECT_EQ(got, (std::vector<std::string>{"Body", "Body #2", "Body #7", "Body #8", "Body #3", "", "", "A#", "A# #2",
                                             "x # 3", "x #3"}));
}

TEST(CosimExportFile, TextsRoundTripAndRefusedFilesGiveNothing)
{
    TempDir dir;
    ExportBody a, b;
    a.name = "say \"hi\"\\";
    a.description = "tab\there\x01";
    b.name = "Тело";
    const std::string comment = "line one\nline two";
    const std::string text = ExportFileText(comment, {a, b}, 6, 1e-9);
    EXPECT_NE(text.find("\"say \\\"hi\\\"\\\\\""), std::string::npos);
    EXPECT_NE(text.find("\"tab\\there\\u0001\""), std::string::npos);
    EXPECT_NE(text.find("\"line one\\nline two\""), std::string::npos);
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(dir / "c.json", text, reason)) << reason;
    EXPECT_EQ(readFile(dir / "c.json"), text);
    ASSERT_TRUE(WriteFileAtomically(dir / "c.json", text, reason));
    EXPECT_EQ(readFile(dir / "c.json"), text);

    RememberedExport back = ReadExportFile(dir / "c.json", 2);
    ASSERT_TRUE(back.taken);
    EXPECT_EQ(back.comment, comment);
    ASSERT_EQ(back.regions.size(), 2u);
    EXPECT_EQ(back.regions[0].name, a.name);
    EXPECT_EQ(back.regions[0].description, a.description);
    EXPECT_EQ(back.regions[1].name, "Тело");

    // Another number of bodies, no file, a folder, invalid JSON, a body that is no object: nothing.
    EXPECT_FALSE(ReadExportFile(dir / "c.json", 3).taken);
    EXPECT_FALSE(ReadExportFile(dir / "none.json", 0).taken);
    EXPECT_FALSE(ReadExportFile(dir.path(), 0).taken);
    writeFile(dir / "bad.json", "{\"bodies\": [");
    EXPECT_FALSE(ReadExportFile(dir / "bad.json", 0).taken);
    writeFile(dir / "odd.json", "{\"comment\": {\"text\": \"c\"}, \"bodies\": [{}, 5]}");
    RememberedExport odd = ReadExportFile(dir / "odd.json", 2);
    EXPECT_FALSE(odd.taken);
    EXPECT_TRUE(odd.comment.empty());
    // Members of another kind read as empty texts.
    writeFile(dir / "kinds.json", "{\"comment\": {\"text\": 1}, \"bodies\": [{\"name\": 2, \"description\": \"d\"}]}");
    RememberedExport kinds = ReadExportFile(dir / "kinds.json", 1);
    ASSERT_TRUE(kinds.taken);
    EXPECT_EQ(kinds.comment, "");
    EXPECT_EQ(kinds.regions[0].name, "");
    EXPECT_EQ(kinds.regions[0].description, "d");
}

TEST(CosimExportFile, AFailedWriteIsReportedAndKeepsThePreviousFile)
{
    TempDir dir;
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(dir / "no" / "such" / "x.json", "{}", reason));
    EXPECT_FALSE(reason.empty());
    // A target that cannot be replaced (a folder with contents): refused, the folder and its contents stay and
    // no partial file is left behind.
    writeFile(dir / "t.json" / "inside", "keep");
    reason.clear();
    EXPECT_FALSE(WriteFileAtomically(dir / "t.json", "{}", reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(readFile(dir / "t.json" / "inside"), "keep");
    int entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

namespace {

class CosimExportModel : public JointTest {
protected:
    static void SetUpTestSuite()
    {
        static const bool installed = [] {
            InstallCosimulation();
            return true;
        }();
        (void)installed;
        JointTest::SetUpTestSuite();
    }
};

}  // namespace

TEST_F(CosimExportModel, RowsAndBodiesInATurnedExchangeFrame)
{
    // E's x axis is ey and its y axis -ex; M1 lies at (1, 2, 3) with global axes; M2 at (4, 6, 3) turned 90°
    // about x (its y axis ez, its z axis -ey).
    ASSERT_EQ(Read(Scene() +
                   "vector mx = vector(-1, 0, 0);\nvector my = vector(0, -1, 0);\nnode E = nodeXY(O, ey, mx);\n"
                   "node M1 = nodeXY(P, ex, ey);\nnode M2 = nodeXY(Q, ex, ez);\n"
                   "force F1 = forceOutRigid(A, M1);\nforce F2 = forceOutRigid(A, M2);\n"
                   "force F3 = forcesOutRigid(list(A, B, H), list(M1, M2, M1));\n"
                   "scalar ten = 10 [N];\nforce V = force(A, P, ex, ten, list());\n"
                   "set ground = G;\nscalar dt = 0.01 [s];\n"
                   "cosimulation C = flowVision(\"solver\", E, list(F1, F3, F2), dt);\n"),
              0)
        << MessageLog::instance().lastMessageText(true);
    dmsPassport* c = Find("C");
    ASSERT_NE(c, nullptr);
    const ExportTable table = ExportTableOf(c);
    ASSERT_EQ(table.elements.size(), 3u);
    EXPECT_EQ(table.elements[0].name, "F1");
    EXPECT_EQ(table.elements[1].firstRow, 1);
    EXPECT_EQ(table.elements[1].rows, 3);
    EXPECT_EQ(table.elements[2].firstRow, 4);
    ASSERT_EQ(table.rows.size(), 5u);
    std::vector<std::string> names;
    for (const ExportRow& r : table.rows)
        names.push_back(r.bodyName);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A", "B", "H", "A"}));

    std::vector<ExportBody> bodies;
    int faultRow = 0;
    std::vector<ExportTexts> texts(5);
    texts[2].name = "Flap";
    texts[2].description = "upper";
    ASSERT_EQ(CollectExportBodies(c, table, texts, bodies, faultRow), ExportFault::None);
    ASSERT_EQ(bodies.size(), 5u);
    EXPECT_EQ(bodies[0].name, "A");
    EXPECT_EQ(bodies[1].name, "A #2");
    EXPECT_EQ(bodies[2].name, "Flap");
    EXPECT_EQ(bodies[2].description, "upper");
    EXPECT_EQ(bodies[3].name, "H");
    EXPECT_EQ(bodies[4].name, "A #3");
    // Rᵀ(p − o) with R = [ey, −ex, ez] as columns: (p·ey, −p·ex, p·ez).
    const Vector3 expected[] = {{2, -1, 3}, {2, -1, 3}, {6, -4, 3}, {2, -1, 3}, {6, -4, 3}};
    for (int i = 0; i < 5; ++i)
        ExpectNear(bodies[i].position, expected[i], 1e-12);
    // (A·Rᵀ)(i, j) = Σk A(i, k) R(j, k): for M1 (A = I) the rows of Rᵀ; for M2 (A's columns ex, ez, −ey) the
    // product worked by hand.
    const double m1[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    const double m2[3][3] = {{0, 1, 0}, {0, 0, -1}, {-1, 0, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(bodies[0].orientation.element(i, j), m1[i][j], 1e-12);
            EXPECT_NEAR(bodies[2].orientation.element(i, j), m2[i][j], 1e-12);
        }

    // A row for a body the element does not have, and no exchange node: refused.
    ExportTable broken = table;
    broken.rows[1].bodyIndex = 7;
    EXPECT_EQ(CollectExportBodies(c, broken, texts, bodies, faultRow), ExportFault::BadAttachment);
    EXPECT_EQ(faultRow, 1);
    EXPECT_EQ(CollectExportBodies(nullptr, table, texts, bodies, faultRow), ExportFault::NoExchangeNode);
}
