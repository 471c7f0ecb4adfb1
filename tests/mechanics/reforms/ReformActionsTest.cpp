// Reforms read from model text and performed on a fixed model: the change of a mass, the model time,
// the complex reform's order and failure, the rebuild requests of switched force elements, the
// welds' body counts, loops of reforms refused at Verify, and colours and visibility changed for a run.
#include <string>
#include <vector>

#include "analysis/commands/dmsComDoReforms.h"
#include "geometry/mass/dmsMIP.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/reforms/dmsReform.h"
#include "mechanics/reforms/dmsReformRef.h"
#include "model/core/CoreServices.h"
#include "model/core/IFixable.h"
#include "model/core/RealTimePacing.h"
#include "model/values/dmsImage.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

// A ground, a body carrying a 5 kg point mass, and a spring between them.
const std::string kScene = "body base = body();\n"
                           "body b = body();\n"
                           "point O = point(0 [m], 0 [m], 0 [m]);\n"
                           "body base < (O);\n"
                           "point P = point(1 [m], 0 [m], 0 [m]);\n"
                           "MIP m = massPoint(P, 5 [kg]);\n"
                           "body b < (P, m);\n"
                           "force S = spring(base, O, b, P, 100 [N/m]);\n"
                           "set ground = base;\n";

class ReformActions : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        truncateMessages(0);
        currentModelTime = 0;
    }
    void TearDown() override
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        currentModelTime = 0;
        CommandTest::TearDown();
    }
    dmsReform* Reform(const char* name) { return dynamic_cast<dmsReform*>(store->FindByName(name)); }
    // Whether (group, code) is among the messages still in the log.
    static bool Logged(int group, int code)
    {
        for (const LogMessage& e : MessageLog::instance().entries())
            if (e.group == group && e.code == code)
                return true;
        return false;
    }
};

TEST_F(ReformActions, ChangeMassAddsToTheMassOrSetsIt)
{
    struct Case {
        const char* mode;
        double mass;
    };
    for (const Case c : {Case{"addMass:", 7.0}, Case{"setMass:", 2.0}}) {
        SCOPED_TRACE(c.mode);
        SetUp();
        ASSERT_EQ(Read(kScene + "reform r = changeMass(m, " + c.mode + ", 2 [kg]);\n"), 0) << Last();
        ASSERT_TRUE(store->FixModel()) << Last();
        auto* mip = dynamic_cast<dmsMIP*>(store->FindByName("m"));
        ASSERT_NE(mip, nullptr);
        EXPECT_DOUBLE_EQ(mip->Mass(), 5.0);
        store->reformApplied = false;
        ASSERT_TRUE(Reform("r")->Perform()) << Last();
        EXPECT_DOUBLE_EQ(mip->Mass(), c.mass);
        EXPECT_TRUE(store->reformApplied);
        TearDown();
    }
}

// The mass is changed on the body it is fixed on when the reform is performed: 5 kg + 2 kg = 7 kg on c when
// the mass moved from b to c after the check, and a refusal (22,13) with the mass left at 5 kg when its body
// was deleted since (the reform reached the deleted body before).
TEST_F(ReformActions, ChangeMassActsOnTheBodyTheMassIsOnWhenPerformed)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "body deleted" : "mass moved");
        SetUp();
        ASSERT_EQ(Read(kScene + "reform r = changeMass(m, addMass:, 2 [kg]);\nbody c = body();\n"), 0) << Last();
        auto* mip = dynamic_cast<dmsMIP*>(store->FindByName("m"));
        auto* b = dynamic_cast<dmsBodyClassic*>(store->FindByName("b"));
        auto* c = dynamic_cast<dmsBodyClassic*>(store->FindByName("c"));
        ASSERT_TRUE(mip && b && c && mip->GetFixable());
        ASSERT_EQ(mip->GetFixable()->body, b);
        if (deleted) {
            ASSERT_TRUE(store->DeleteObject(b));
            truncateMessages(0);
            EXPECT_FALSE(Reform("r")->Perform());
            EXPECT_TRUE(Logged(22, 13)) << Last();
            EXPECT_DOUBLE_EQ(mip->Mass(), 5.0);
        } else {
            ASSERT_TRUE(b->RemoveFixable(mip->GetFixable(), false));
            ASSERT_TRUE(c->AddFixable(mip->GetFixable()));
            EXPECT_DOUBLE_EQ(c->BodyMassInertia().mass, 5.0);
            ASSERT_TRUE(Reform("r")->Perform()) << Last();
            EXPECT_DOUBLE_EQ(mip->Mass(), 7.0);
            EXPECT_DOUBLE_EQ(c->BodyMassInertia().mass, 7.0);
            EXPECT_DOUBLE_EQ(b->BodyMassInertia().mass, 0.0);
        }
        TearDown();
    }
}

TEST_F(ReformActions, ChangeTimeRefusesToGoBackAndNegativeValuesBeyondTheSlack)
{
    ASSERT_EQ(Read(kScene + "reform back = changeTime(0.5 [s]);\nreform ahead = changeTime(2 [s]);\n"
                            "reform slack = changeTime(-5e-9 [s]);\n"),
              0)
        << Last();
    ASSERT_TRUE(store->FixModel());
    currentModelTime = 1.0;
    EXPECT_FALSE(Reform("back")->Perform());
    EXPECT_TRUE(Logged(22, 11));
    EXPECT_EQ(currentModelTime, 1.0);
    ASSERT_TRUE(Reform("ahead")->Perform());
    EXPECT_EQ(currentModelTime, 2.0);
    store->ReleaseModel();

    SetUp();
    EXPECT_NE(Read(kScene + "reform below = changeTime(-2e-8 [s]);\n"), 0);
    EXPECT_TRUE(Logged(22, 10));
}

TEST_F(ReformActions, AComplexReformStopsAtItsFirstFailingMember)
{
    ASSERT_EQ(Read(kScene + "reform more = changeMass(m, addMass:, 1 [kg]);\n"
                            "reform back = changeTime(0 [s]);\n"
                            "reform all = complex(list(more, back, more));\n"),
              0)
        << Last();
    ASSERT_TRUE(store->FixModel());
    currentModelTime = 1.0;
    EXPECT_FALSE(Reform("all")->Perform());
    // The first member was performed, the second failed, the third was not reached.
    EXPECT_DOUBLE_EQ(dynamic_cast<dmsMIP*>(store->FindByName("m"))->Mass(), 6.0);
    EXPECT_TRUE(Logged(22, 11));
}

TEST_F(ReformActions, SwitchingASpringOffAsksForARebuildOnlyInTheConstraintForm)
{
    ASSERT_EQ(Read(kScene + "reform off = forcesOff(list(S));\nreform on = forcesOn(list(S));\n"), 0) << Last();
    ASSERT_TRUE(store->FixModel());
    auto* spring = dynamic_cast<dmsForceElement*>(store->FindByName("S"));
    ASSERT_NE(spring, nullptr);
    store->reformApplied = false;
    ASSERT_TRUE(Reform("off")->Perform());
    EXPECT_FALSE(spring->IsActive());
    EXPECT_FALSE(store->reformApplied);
    VDCFlags::Set(spring->flags, vdcobject::kConstraintForm);
    ASSERT_TRUE(Reform("on")->Perform());
    EXPECT_TRUE(spring->IsActive());
    EXPECT_TRUE(store->reformApplied);
}

TEST_F(ReformActions, WeldsCountTheirBodies)
{
    struct Case {
        const char* text;
        int code;  // 0: read without a fault
    };
    const Case cases[] = {
        {"reform w = fixingBodies(list(b));\n", 17},
        {"reform w = fixingGround(list(b));\n", 0},
        {"reform w = fixingBodies(list(b, base));\n", 0},
        {"reform g = fixingGround(list(b));\nreform w = unFixingBodies(g);\n", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        const int read = Read(kScene + c.text);
        if (c.code == 0) {
            EXPECT_EQ(read, 0) << Last();
        } else {
            EXPECT_NE(read, 0);
            EXPECT_TRUE(Logged(22, c.code)) << Last();
        }
        TearDown();
    }
}

TEST_F(ReformActions, ReferencesThatLeadBackToThemselvesAreRefused)
{
    auto* first = new dmsReformRef();
    auto* second = new dmsReformRef();
    root->AddChild(first, true, true);
    root->AddChild(second, true, true);
    first->SetParam(0, second);
    second->SetParam(0, first);
    EXPECT_FALSE(first->Verify());
    EXPECT_TRUE(Logged(22, 5));
    second->SetParam(0, nullptr);
    EXPECT_TRUE(first->Verify());
    EXPECT_TRUE(second->Verify());
}

TEST_F(ReformActions, TheReformsCommandPerformsItsListAndStopsAtAFailure)
{
    ASSERT_EQ(Read(kScene + "reform more = changeMass(m, addMass:, 1 [kg]);\n"
                            "reform back = changeTime(0 [s]);\n"
                            "command twice = execReforms(list(more, more));\n"
                            "command broken = execReforms(list(more, back, more));\n"),
              0)
        << Last();
    ASSERT_TRUE(store->FixModel());
    auto* mip = dynamic_cast<dmsMIP*>(store->FindByName("m"));
    auto* twice = dynamic_cast<dmsComDoReforms*>(store->FindByName("twice"));
    auto* broken = dynamic_cast<dmsComDoReforms*>(store->FindByName("broken"));
    ASSERT_TRUE(mip && twice && broken);
    EXPECT_TRUE(twice->Execute());
    EXPECT_DOUBLE_EQ(mip->Mass(), 7.0);
    EXPECT_TRUE(Logged(2, 109));
    EXPECT_FALSE(Logged(2, 114));
    currentModelTime = 1.0;
    EXPECT_FALSE(broken->Execute());
    EXPECT_DOUBLE_EQ(mip->Mass(), 8.0);
    EXPECT_TRUE(Logged(2, 114));

    auto* empty = new dmsComDoReforms();
    root->AddChild(empty, true, true);
    ASSERT_TRUE(empty->Verify());
    EXPECT_FALSE(empty->Execute());
}

// Counts the "reform applied" broadcasts.
struct AppliedCounter : ModelFrame {
    int applied = 0;
    void Broadcast(int message, std::intptr_t, const dmsPassport*) override { applied += message == 6064; }
};

TEST_F(ReformActions, ColourAndVisibilityChangeForTheRunOnly)
{
    ASSERT_EQ(Read(kScene + "color red = RGB(255, 0, 0);\n"
                            "reform paint = changeColor(list(b), red);\n"
                            "reform hideB = hide(list(b));\n"
                            "reform showB = show(list(b));\n"),
              0)
        << Last();
    auto* body = dynamic_cast<dmsImage*>(store->FindByName("b"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(store->FixModel()) << Last();
    const std::uint32_t ownColour = body->cachedColor;
    ASSERT_NE(ownColour, 0x0000FFu);
    ASSERT_TRUE(body->cachedVisible);
    AppliedCounter frame;
    SetFrame(&frame);

    // Showing what is shown changes nothing, yet the reform still reports itself applied.
    ASSERT_TRUE(Reform("showB")->Perform());
    EXPECT_TRUE(body->cachedVisible);
    EXPECT_EQ(frame.applied, 1);
    ASSERT_TRUE(Reform("paint")->Perform());
    EXPECT_EQ(body->cachedColor, 0x0000FFu);  // red as 0x00BBGGRR
    ASSERT_TRUE(Reform("hideB")->Perform());
    EXPECT_FALSE(body->cachedVisible);
    EXPECT_EQ(frame.applied, 3);

    // After the run the body is drawn in its own colour and visibility again.
    Reform("paint")->ReleaseFixation();
    Reform("hideB")->ReleaseFixation();
    EXPECT_EQ(body->cachedColor, ownColour);
    EXPECT_TRUE(body->cachedVisible);
    SetFrame(nullptr);
}

}  // namespace
