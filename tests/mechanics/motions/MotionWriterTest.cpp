// The writer fixture of the motions: every motion kind on displacement, velocity and turning-rate
// sensors beside stiffness matrices, mass controls and the public-object filter; read, write, read the
// text again and write it again give the same objects and the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "base/TextCodec.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/motions/dmsMotion.h"
#include "model/values/ModelValues.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

std::string Fixture() { return mekvora::test::readFile(mekvora::test::dataDir() / "writer" / "motions.mlr"); }

class MotionWriter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallMechanicsFamilies(); }
};

TEST_F(MotionWriter, FixtureRoundTripsWithEveryMotionKind)
{
    ReadModel first;
    ASSERT_EQ(first.Read(Fixture()), 0) << toUtf8(lastMessageText(true));
    for (const char* name : {"lifting", "servo", "tracking", "driving"})
        ASSERT_NE(dynamic_cast<dmsMotion*>(first.root->FindChild(name)), nullptr) << name;

    const std::string text1 = ExpectStableRewrite(first);
    for (const char* keyword : {"ideal2(", "differential2(", "differential3(", "direct(", "work = off:"})
        EXPECT_NE(text1.find(keyword), std::string::npos) << keyword << "\n" << text1;
}

}  // namespace
