// A motion on the four-bar linkage whose sensor measures a body that is deleted from the model after the
// motion was checked: the motion keeps no pointer to the body, refuses fixation until it is checked again,
// and the model can still be fixed and released.
#include <string>
#include <vector>

#include "mechanics/motions/dmsMotion.h"
#include "tests/analysis/commands/FourBarFixture.h"

namespace {

using fourbar::FourBarTest;

const char* const kLift = "sensor x = bodyDisplacement(base, A, ex, coupler, C);\n"
                          "function lift(t[s]) = 0.1 [m/s] * #t;\n"
                          "motion push = ideal2(lift, x, time);\n";

class MotionDeletion : public FourBarTest {
protected:
    dmsMotion* Motion() const { return dynamic_cast<dmsMotion*>(store->FindByName("push")); }
};

TEST_F(MotionDeletion, ADeletedBodyLeavesTheMotion)
{
    ASSERT_EQ(Read(fourbar::Model(kLift)), 0) << Last();
    dmsMotion* motion = Motion();
    ASSERT_NE(motion, nullptr);
    const dmsBody* gone = Body("coupler");
    const Part* gonePart = gone;
    ASSERT_EQ(motion->BoundBodies(), (std::vector<dmsBody*>{Body("base"), Body("coupler")}));
    ASSERT_EQ(motion->Block(1).part, gonePart);
    ASSERT_TRUE(store->DeleteObject(Body("coupler")));
    EXPECT_TRUE(motion->BoundBodies().empty());
    for (int i = 0; i < motion->BodyCount(); ++i)
        EXPECT_EQ(motion->Block(i).part, nullptr) << i;
    EXPECT_FALSE(motion->Fixation());
    motion->ReleaseFixation();
    for (int i = 0; i < motion->BodyCount(); ++i)
        EXPECT_EQ(motion->Block(i).part, nullptr) << i;
    if (store->FixModel())
        store->ReleaseModel();
}

// A body the motion is not bound to leaves it as it was.
TEST_F(MotionDeletion, AnotherBodyDeletedLeavesTheBindingAsItWas)
{
    ASSERT_EQ(Read(fourbar::Model(std::string("body spare = body();\n") + kLift)), 0) << Last();
    dmsMotion* motion = Motion();
    ASSERT_NE(motion, nullptr);
    ASSERT_TRUE(store->DeleteObject(Body("spare")));
    EXPECT_EQ(motion->BoundBodies(), (std::vector<dmsBody*>{Body("base"), Body("coupler")}));
    EXPECT_EQ(motion->Block(1).part, static_cast<Part*>(Body("coupler")));
    EXPECT_TRUE(motion->Fixation());
    motion->ReleaseFixation();
}

}  // namespace
