// Masses given by expressions of other masses, read from model text: sums, differences, scalings and the
// mirror of a sum against the parallel-axis rule worked by hand; the unit rule and the refusal of an
// object that is no mass; the state record; and the text written back as it was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/mass/MIPExpression.h"
#include "model/core/dmsNameTable.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

constexpr double kTol = 1e-12;

// 1 kg at (1, 0, 0), 3 kg at (-1, 0, 0), and 2 kg at (0, 2, 0) with the principal tensor (2, 3, 4) in
// unturned node axes.
const char* const kModel = "point A = point(1 [m], 0 [m], 0 [m]);\n"
                           "point B = point(-1 [m], 0 [m], 0 [m]);\n"
                           "point C = point(0 [m], 2 [m], 0 [m]);\n"
                           "node N = node(C, 0, 0, 0);\n"
                           "vector ex = vector(1, 0, 0);\n"
                           "plane YZ = plane(ex, 0);\n"
                           "tensor T = mainTensor(2 [kg m2], 3 [kg m2], 4 [kg m2]);\n"
                           "MIP ma = massPoint(A, 1 [kg]);\n"
                           "MIP mb = massPoint(B, 3 [kg]);\n"
                           "MIP mn = massNode(N, 2 [kg], T);\n"
                           "MIP sum = ma + mb;\n"
                           "MIP diff = sum - mb;\n"
                           "MIP twice = 2 * ma;\n"
                           "MIP half = mb / 2;\n"
                           "MIP both = ma + mn;\n"
                           "MIP mirrored = mirror(sum, YZ);\n";

struct Expected {
    const char* name;
    double mass, cx, cy, cz, ixx, iyy, izz, ixy;
};

class MIPExpressionText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(model.Read(kModel), 0);
        for (const std::string& text : messages.texts)
            ADD_FAILURE() << toUtf8(text);
    }
    dmsMIP* Named(const char* name) { return dynamic_cast<dmsMIP*>(model.root->FindChild(name)); }

    FlushedMessages messages;
    ReadModel model;
};

TEST_F(MIPExpressionText, SumsDifferencesAndScalingsFollowTheParallelAxisRule)
{
    // sum: centre (1·1 − 3·1)/4 = −0.5; Iyy = Izz = 1·1.5² + 3·0.5² = 3.
    // diff: the sum less 3 kg at −1 gives back 1 kg at 1 with no inertia.
    // both: centre (1/3, 4/3, 0); about it r_a = (2/3, −4/3, 0), r_n = (−1/3, 2/3, 0), so
    //   Ixx = 2 + 1·16/9 + 2·4/9 = 14/3, Iyy = 3 + 1·4/9 + 2·1/9 = 11/3, Izz = 4 + 20/9 + 10/9 = 22/3,
    //   Ixy = −Σ m x y = 8/9 + 4/9 = 4/3.
    // mirrored: the sum reflected in x = 0.
    const Expected cases[] = {
        {"sum", 4, -0.5, 0, 0, 0, 3, 3, 0},
        {"diff", 1, 1, 0, 0, 0, 0, 0, 0},
        {"twice", 2, 1, 0, 0, 0, 0, 0, 0},
        {"half", 1.5, -1, 0, 0, 0, 0, 0, 0},
        {"both", 3, 1.0 / 3, 4.0 / 3, 0, 14.0 / 3, 11.0 / 3, 22.0 / 3, 4.0 / 3},
        {"mirrored", 4, 0.5, 0, 0, 0, 3, 3, 0},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.name);
        dmsMIP* mip = Named(e.name);
        ASSERT_NE(mip, nullptr);
        ASSERT_TRUE(mip->Verify());
        EXPECT_NEAR(mip->Mass(), e.mass, kTol);
        const MassInertia g = mip->MassInertiaIn(CoordinateFrame{});
        EXPECT_NEAR(g.mass, e.mass, kTol);
        EXPECT_NEAR(g.cx, e.cx, kTol);
        EXPECT_NEAR(g.cy, e.cy, kTol);
        EXPECT_NEAR(g.cz, e.cz, kTol);
        EXPECT_NEAR(g.Ixx, e.ixx, kTol);
        EXPECT_NEAR(g.Iyy, e.iyy, kTol);
        EXPECT_NEAR(g.Izz, e.izz, kTol);
        EXPECT_NEAR(g.Ixy, e.ixy, kTol);
        EXPECT_NEAR(g.Ixz, 0.0, kTol);
        EXPECT_NEAR(g.Iyz, 0.0, kTol);
    }
    EXPECT_NE(dynamic_cast<dmsMIPExpression*>(Named("sum")), nullptr);
    EXPECT_FALSE(Named("sum")->HasVariableMass(true));
    EXPECT_FALSE(Named("sum")->AcceptsMassControl());
}

TEST_F(MIPExpressionText, StateRecordRoundTripsAndAShortOneIsRefused)
{
    dmsMIP* mip = Named("both");
    ASSERT_NE(mip, nullptr);
    ASSERT_TRUE(mip->Verify());
    std::vector<std::uint8_t> first;
    mip->SaveState(first);
    ASSERT_EQ(first.size(), sizeof(double));
    std::size_t offset = 0;
    mip->RestoreState(first, offset);
    EXPECT_EQ(offset, first.size());
    std::vector<std::uint8_t> second;
    mip->SaveState(second);
    EXPECT_EQ(first, second);
    const std::vector<std::uint8_t> shortRecord(first.begin(), first.end() - 1);
    offset = 0;
    EXPECT_THROW(mip->RestoreState(shortRecord, offset), std::runtime_error);
}

TEST_F(MIPExpressionText, WritesBackAsRead)
{
    bool ok = false;
    const std::string written = model.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_NE(written.find("sum = ma + mb"), std::string::npos) << written;
    ReadModel again;
    ASSERT_EQ(again.Read(written), 0) << written;
    EXPECT_EQ(again.Signature(), model.Signature());
    bool ok2 = false;
    EXPECT_EQ(again.Write(&ok2), written);
}

// The (group, code) pairs logged while the text is read.
std::vector<std::pair<int, int>> CodesOfReading(const std::string& text, int& answer)
{
    std::vector<std::pair<int, int>> codes;
    MessageLog::instance().truncateMessages(0);
    MessageLog::instance().setEntryObserver([&codes](const LogMessage& e) { codes.push_back({e.group, e.code}); });
    ReadModel model;
    answer = model.Read(text);
    for (const auto& m : MessageLog::instance().entries())
        codes.push_back({m.group, m.code});
    MessageLog::instance().setEntryObserver(nullptr);
    return codes;
}

TEST(MIPExpressionRefusals, AScaleWithAUnitIsRefused)
{
    int answer = 0;
    const auto codes = CodesOfReading(std::string(kModel) + "MIP bad = 2 [kg] * ma;\n", answer);
    EXPECT_NE(answer, 0);
    EXPECT_NE(std::find(codes.begin(), codes.end(), std::make_pair(26, 64)), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), std::make_pair(26, 63)), codes.end());
}

TEST(MIPExpressionRefusals, ASolidInPlaceOfAMassIsRefusedNamingTheExpression)
{
    ReadModel model;
    ASSERT_EQ(model.Read("point O = point(0 [m], 0 [m], 0 [m]);\n"
                         "solid S = sphere(O, 500 [mm], density = 7800 [kg/m3]);\n"),
              0);
    dmsPassport* solid = model.root->FindChild("S");
    ASSERT_NE(solid, nullptr);
    auto* e = new dmsMIPExpression();
    model.root->AddChild(e, false, false);
    ASSERT_EQ(dmsNameTable::Register(model.root->EnsureNameTable(), "w", e, true), 0);
    model.store->objectList.Append(e);
    e->SetParam(0, solid);

    std::vector<std::pair<int, int>> codes;
    MessageLog::instance().truncateMessages(0);
    MessageLog::instance().setEntryObserver([&codes](const LogMessage& m) { codes.push_back({m.group, m.code}); });
    EXPECT_FALSE(e->Verify());
    for (const auto& m : MessageLog::instance().entries())
        codes.push_back({m.group, m.code});
    MessageLog::instance().setEntryObserver(nullptr);
    EXPECT_NE(std::find(codes.begin(), codes.end(), std::make_pair(31, 8)), codes.end());
}

}  // namespace
