// A motion on the four-bar linkage whose sensor measures a body that is deleted from the model after the
// motion was checked: the motion keeps no pointer to the body, refuses fixation until it is checked again,
// and the model can still be fixed and released. A motion whose sensor went with its joint (the store
// deleting the joint alone, without its users) holds the model back with its name rather than letting a
// run reach the sensor.
#include <string>
#include <utility>
#include <vector>

#include "base/TextCodec.h"
#include "mechanics/motions/dmsMotion.h"
#include "tests/analysis/commands/FourBarFixture.h"
#include "tests/support/SliderText.h"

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

// The motion that lost its body says so when it is fixed.
TEST_F(MotionDeletion, ADeletedBodyHoldsTheMotionBackWithItsName)
{
    ASSERT_EQ(Read(fourbar::Model(kLift)), 0) << Last();
    dmsMotion* motion = Motion();
    ASSERT_NE(motion, nullptr);
    ASSERT_TRUE(store->DeleteObject(Body("coupler")));
    const std::uint64_t before = messageCount();
    EXPECT_FALSE(motion->Fixation());
    ASSERT_GT(messageCount(), before);
    EXPECT_EQ(Last(), "E: Невозможно рассчитать программное движение < push >");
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

// A body deleted without the joints and conditions bound to it (the store deletes the body alone) holds the model
// back with the name of the first of them it reaches; the model fixed without a word before.
TEST_F(MotionDeletion, AJointOrConditionThatLostItsBodyHoldsTheModelBackWithItsName)
{
    ASSERT_EQ(Read(fourbar::Model("")), 0) << Last();
    ASSERT_TRUE(store->DeleteObject(Body("coupler")));
    std::uint64_t before = messageCount();
    if (store->FixModel())
        store->ReleaseModel();
    ASSERT_GT(messageCount(), before);
    EXPECT_EQ(Last(),
              "E: Шарнир < couplerPin > не может участвовать в расчете: одно из связываемых им звеньев не задано");

    TearDown();
    SetUp();
    ASSERT_EQ(Read(fourbar::Model("body spare = body();\n"
                                  "point P = point(0.1 [m], 0 [m], 0 [m]);\n"
                                  "body spare < (P);\n"
                                  "sensor xs = bodyDisplacement(base, A, ex, spare, P);\n"
                                  "condition go = sensorValue(xs, 0.2 [m]);\n")),
              0)
        << Last();
    ASSERT_TRUE(store->DeleteObject(Body("spare")));
    before = messageCount();
    if (store->FixModel())
        store->ReleaseModel();
    ASSERT_GT(messageCount(), before);
    EXPECT_EQ(Last(), "E: Условие < go > не может участвовать в расчете: звено, с которым оно связано, удалено");
}

class MotionOnAJointSensor : public CommandTest {};

// Each motion class on the slide of a translational joint; the store deletes the joint with its sensors
// and leaves the motion. The model does not fix, and the message names the motion, also after the motion
// was checked again with its sensor gone.
TEST_F(MotionOnAJointSensor, ASensorThatWentWithItsJointHoldsTheModelBack)
{
    const char* const motions[] = {
        "motion drive = ideal2(move, slide.s, time);\n",
        "motion drive = direct(slide.s, u);\n",
        "motion drive = differential2(slide.s, u, 0.1 [s], 0.2 [s]);\n",
    };
    for (const char* motion : motions) {
        SCOPED_TRACE(motion);
        TearDown();
        SetUp();
        ASSERT_EQ(Read(testmodels::SliderAlongX("2 [kg]", std::string("function move(t[s]) = 0.1 [m/s] * #t;\n"
                                                                      "sensor u = 0.1 [m];\n") +
                                                              motion + "set ground = base;\n")),
                  0)
            << Last();
        auto* drive = dynamic_cast<dmsMotion*>(store->FindByName("drive"));
        ASSERT_NE(drive, nullptr);
        ASSERT_TRUE(store->DeleteObject(store->FindByName("slide")));
        ASSERT_EQ(store->FindByName("drive"), drive);
        for (const bool checkedAgain : {false, true}) {
            if (checkedAgain)
                drive->Update();
            const std::uint64_t before = messageCount();
            const bool fixed = store->FixModel();
            EXPECT_FALSE(fixed) << checkedAgain;
            if (fixed)
                store->ReleaseModel();
            EXPECT_FALSE(store->IsFixed());
            ASSERT_GT(messageCount(), before) << checkedAgain;
            EXPECT_EQ(Last(), "E: Невозможно рассчитать программное движение < drive >") << checkedAgain;
        }
    }
}

}  // namespace
