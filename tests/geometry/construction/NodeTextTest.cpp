// Every node keyword read from model text: the frames they give, their messages, and the text written
// back (the projected aliases under their plain keyword) that reads back the same.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/construction/Node.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kTol = 1e-12;

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTol);
    EXPECT_NEAR(actual.y, expected.y, kTol);
    EXPECT_NEAR(actual.z, expected.z, kTol);
}

// Returns null both when the root has no child of that name and when the child is not a node.
dmsNode* NodeNamed(ReadModel& model, const char* name)
{
    dmsPassport* object = model.root->FindChild(name);
    return object ? dynamic_cast<dmsNode*>(object) : nullptr;
}

TEST(NodeText, FixtureGivesTheFramesAndWritesBackThePlainKeywords)
{
    const std::string original = mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "nodes.mlr");
    ASSERT_FALSE(original.empty());
    // Created before the model is read, so that it is in place for whatever the reading reports.
    FlushedMessages messages;
    ReadModel model;
    const int code = model.Read(original);
    // Nothing is reported while reading.
    messages.Contains("");
    // Every reported text becomes a failure of its own before the return code is asserted, so a
    // failed read still shows why.
    for (const std::string& text : messages.texts)
        ADD_FAILURE() << toUtf8(text);
    ASSERT_EQ(code, 0);

    struct Case {
        const char* name;
        Vector3 origin, x, y, z;
    };
    // The axes not given follow from a right-handed frame: for XZ, X is (1,0,0), Z is (0,1,0) and
    // Y is Z x X = (0,0,-1). NF adds a quarter turn to that of N1, which makes a half turn. K and
    // R repeat the frame of N1.
    const Case cases[] = {
        {"N1", {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},  {"N2", {0, 0, 0.5}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
        {"NP", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {"NPN", {0, 0, 0.5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"NV", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {"NV2", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"XY", {1, 2, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {"XZ", {1, 2, 3}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"YX", {1, 2, 3}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {"PYX", {0, 0, 0.5}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"NF", {1, 2, 3}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {"K", {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"R", {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dmsNode* node = NodeNamed(model, c.name);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(node->BringUpToDate());
        ExpectNear(node->m_LSK_in_SKP.origin, c.origin);
        ExpectNear(node->m_LSK_in_SKP.axes.column(0), c.x);
        ExpectNear(node->m_LSK_in_SKP.axes.column(1), c.y);
        ExpectNear(node->m_LSK_in_SKP.axes.column(2), c.z);
    }
    // The alias is already gone once the text is read, so the writer has only the plain method to
    // go by.
    EXPECT_EQ(NodeNamed(model, "PXY")->MethodCode(), dmsMethod::NODE_XY);

    bool ok = false;
    const std::string first = model.Write(&ok);
    ASSERT_TRUE(ok);
    for (const char* fragment :
         {"node PXY = nodeXY(P1, ex, exy)", "node PYX = nodeYX(P1, ex, exy)", "axisAdd = axisZ:", "vectorAdd = ez",
          "visible = hide:", "nodePNFi(P0, N1, 0 [rad], 0 [rad], quarter)", "node K = copy(N1)", "node N1 \"поворот\""})
        EXPECT_NE(first.find(fragment), std::string::npos) << fragment << "\n" << first;
    // The two literals join into one keyword. A shorter search would not do, because nodePNFi
    // starts with the same letters and is written on purpose.
    EXPECT_EQ(first.find("nodeP"
                         "XY"),
              std::string::npos);
    ReadModel again;
    ASSERT_EQ(again.Read(first), 0) << first;
    // The second output is compared with the first, not with the fixture, since aliases come back
    // under their plain keyword. Equal texts show that writing has settled after one pass.
    EXPECT_EQ(again.Write(), first);
}

}  // namespace
