// The writer fixture of the mass controls: their switches as read, and read, write, read the text again
// and write it again give the same objects and the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "mechanics/MechanicsFamilies.h"
#include "mechanics/bodies/ControlMIC.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::string Fixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "mass_controls.mlr"); }

class MassControlWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMechanicsFamilies(); }
};

TEST_F(MassControlWriter, FixtureRoundTripsWithItsSwitches)
{
    ReadModel first;
    ASSERT_EQ(first.Read(Fixture()), 0);
    auto* on = dynamic_cast<ControlMIC*>(first.root->FindChild("C"));
    auto* off = dynamic_cast<ControlMIC*>(first.root->FindChild("D"));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_TRUE(on->IsSwitchedOn());
    EXPECT_FALSE(off->IsSwitchedOn());

    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok) << text1;
    EXPECT_NE(text1.find("MIP_control_1("), std::string::npos) << text1;
    EXPECT_NE(text1.find("work = off:"), std::string::npos) << text1;
    const auto signature1 = first.Signature();
    first.store.reset();

    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    const std::string text2 = second.Write(&ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(second.Signature(), signature1) << text1;
    EXPECT_EQ(text2, text1);
}

}  // namespace
