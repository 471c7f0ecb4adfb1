// The masses that vary with their own mass (functions of it) or with sensors, read from model text: the
// global centre and tensor in a turned node, the functions followed as the mass changes, the unit checks,
// the state record, and the fixture of every mass kind written back as it was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/mass/VariableMIP.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kTol = 1e-12;

template <class T>
T* Named(ReadModel& model, const char* name)
{
    dmsPassport* object = model.root->FindChild(name);
    return object ? dynamic_cast<T*>(object) : nullptr;
}

std::string Fixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "masses.mlr"); }

// Expected global record: centre and tensor of a node at (1, 2, 3) turned 90° about z (its X axis is the
// global Y), with a centre x_c on the node's X axis and the tensor diag(ix, ip, ip) in its axes:
// centre (1, 2 + x_c, 3), global tensor diag(ip, ix, ip).
void ExpectAxisymmetric(const MassInertia& g, double m, double xc, double ix, double ip)
{
    EXPECT_NEAR(g.mass, m, kTol);
    EXPECT_NEAR(g.cx, 1.0, kTol);
    EXPECT_NEAR(g.cy, 2.0 + xc, kTol);
    EXPECT_NEAR(g.cz, 3.0, kTol);
    EXPECT_NEAR(g.Ixx, ip, kTol);
    EXPECT_NEAR(g.Iyy, ix, kTol);
    EXPECT_NEAR(g.Izz, ip, kTol);
    EXPECT_NEAR(g.Ixy, 0.0, kTol);
    EXPECT_NEAR(g.Ixz, 0.0, kTol);
    EXPECT_NEAR(g.Iyz, 0.0, kTol);
}

class VariableMass : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(model.Read(Fixture()), 0);
        for (const std::string& text : messages.texts)
            ADD_FAILURE() << toUtf8(text);
    }
    FlushedMessages messages;
    ReadModel model;
};

TEST_F(VariableMass, FunctionsOfTheMassGiveCentreAndMomentsAsTheMassChanges)
{
    auto* mv = Named<dmsMIPVariable>(model, "mv");
    ASSERT_NE(mv, nullptr);
    ASSERT_TRUE(mv->Verify());
    EXPECT_TRUE(mv->AcceptsMassControl());
    EXPECT_EQ(mv->InitialMass(), 4.0);
    // m = 4: x_c = 0.4 m, I_x = 2, I_p = 1 kg m².
    ExpectAxisymmetric(mv->MassInertiaIn(CoordinateFrame{}), 4, 0.4, 2, 1);

    mv->AddMass(-3);
    ASSERT_TRUE(mv->BringUpToDate());
    ExpectAxisymmetric(mv->MassInertiaIn(CoordinateFrame{}), 1, 0.1, 0.5, 0.25);

    // Taken down to zero within rounding: exactly zero, with the functions at zero.
    mv->AddMass(-1 + 1e-15);
    ASSERT_TRUE(mv->BringUpToDate());
    EXPECT_EQ(mv->Mass(), 0.0);
    ExpectAxisymmetric(mv->MassInertiaIn(CoordinateFrame{}), 0, 0, 0, 0);

    // Released, the design mass comes back and the functions follow it.
    mv->ReleaseFixation();
    ExpectAxisymmetric(mv->MassInertiaIn(CoordinateFrame{}), 4, 0.4, 2, 1);
}

TEST_F(VariableMass, SensorsGiveMassCentreAndMoments)
{
    auto* ms = Named<dmsMIPVariableBySensor>(model, "ms");
    ASSERT_NE(ms, nullptr);
    ASSERT_TRUE(ms->Verify());
    EXPECT_TRUE(ms->HasVariableMass(false));
    EXPECT_FALSE(ms->AcceptsMassControl());
    ExpectAxisymmetric(ms->MassInertiaIn(CoordinateFrame{}), 3, 0.5, 2, 1);
    // Adding mass changes nothing: the sensor decides.
    ms->AddMass(5);
    EXPECT_EQ(ms->Mass(), 3.0);

    // In a frame moved to (1, 2, 3) and turned like the node: the record in the node's own axes.
    CoordinateFrame frame;
    frame.origin = {1, 2, 3};
    frame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    const MassInertia local = ms->MassInertiaIn(frame);
    EXPECT_NEAR(local.cx, 0.5, kTol);
    EXPECT_NEAR(local.cy, 0.0, kTol);
    EXPECT_NEAR(local.Ixx, 2.0, kTol);
    EXPECT_NEAR(local.Iyy, 1.0, kTol);
}

TEST_F(VariableMass, StateRecordRoundTripsAndAShortOneIsRefused)
{
    for (const char* name : {"mv", "ms"}) {
        SCOPED_TRACE(name);
        auto* mip = Named<dmsMIP>(model, name);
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
        EXPECT_EQ(offset, 0u);
    }
}

TEST(VariableMassText, WrongUnitsAreRefusedNamingTheParameter)
{
    struct Case {
        const char* text;
        int group, code;
    };
    const std::string head = "point P0 = point(1 [m], 2 [m], 3 [m]);\n"
                             "node N1 = node(P0, 0, 0, 0);\n"
                             "function xc(m[kg]) = 0.1 [m/kg] * #m;\n"
                             "function ix(m[kg]) = 0.5 [m2] * #m;\n"
                             "function bad(m[kg]) = 0.5 [m] * #m;\n"
                             "sensor sm = 3 [kg];\nsensor sx = 0.5 [m];\nsensor si = 2 [kg m2];\nscalar len = 4 [m];\n";
    const Case cases[] = {
        {"MIP v = varMIP_1(N1, len, xc, ix, ix);\n", 5, 103},
        {"MIP s = varMIP_2(N1, sx, sx, si, si);\n", 5, 103},
        {"MIP s = varMIP_2(N1, sm, sx, sx, si);\n", 5, 103},
    };
    // The reader checks each object as it reads it: the text is refused with the unit message logged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::pair<int, int>> codes;
        MessageLog::instance().truncateMessages(0);
        MessageLog::instance().setEntryObserver([&codes](const LogMessage& e) { codes.push_back({e.group, e.code}); });
        ReadModel model;
        EXPECT_NE(model.Read(head + c.text), 0);
        for (const auto& m : MessageLog::instance().entries())
            codes.push_back({m.group, m.code});
        MessageLog::instance().setEntryObserver(nullptr);
        EXPECT_NE(std::find(codes.begin(), codes.end(), std::make_pair(c.group, c.code)), codes.end());
    }
    // A moment function that gives metres is refused already by the reader.
    ReadModel model;
    EXPECT_NE(model.Read(head + "MIP v = varMIP_1(N1, 4 [kg], xc, bad, ix);\n"), 0);
}

TEST_F(VariableMass, EveryMassKindWritesBackAsRead)
{
    bool ok = false;
    const std::string written = model.Write(&ok);
    ASSERT_TRUE(ok);
    ReadModel again;
    ASSERT_EQ(again.Read(written), 0) << written;
    EXPECT_EQ(again.Signature(), model.Signature());
    bool ok2 = false;
    EXPECT_EQ(again.Write(&ok2), written);
}

}  // namespace
