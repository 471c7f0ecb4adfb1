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

    const std::string text1 = ExpectStableRewrite(first);
    EXPECT_NE(text1.find("MIP_control_1("), std::string::npos) << text1;
    EXPECT_NE(text1.find("work = off:"), std::string::npos) << text1;
}

}  // namespace
