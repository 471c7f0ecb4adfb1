/*
 * These tests cover what the store derives from its objects: the collected lists per type, the
 * reports made from them, and the fixing of loose points to the ground body. Objects are hung into
 * the fixture's store, then either collected directly or through FixModel, and the results are
 * read from the lists, the recorded messages or the objects themselves. FixModel and ReleaseModel
 * bracket a run, and several checks depend on which side of that bracket a call falls. Hooks that
 * a test replaces are shared beyond it and have to be put back.
 */
#include "CoreFixture.h"

#include "model/core/DrawServices.h"
#include "model/core/IFixable.h"
#include "solver/core/RunDriver.h"
#include "model/core/TypeCodes.h"

namespace {

class ModelLists : public CoreTest {
protected:
    void TearDown() override
    {
        // The body hooks outlive a single test, so any lambdas installed by one are dropped here
        // before the base fixture is torn down.
        Bodies() = BodyServices{};
        CoreTest::TearDown();
    }
};

TEST_F(ModelLists, CollectGathersTypesDeeplyAsResolvedTargets)
{
    auto* sub = Make<assembly1>("sub");
    sub->EnsureModelNameTable();
    auto* b1 = Make("b1", nullptr, typecode::BODY, 0);
    auto* b2 = Make("b2", sub, typecode::BODY, 0);
    auto* s1 = Make("s1", nullptr, typecode::SENSOR, 0);
    // The loads have no name and bypass Make, so each is added to both the tree and the object
    // list by hand. They differ in the second argument: the one with 3 is left out of the
    // collected loads, the TYPE1 one is kept.
    auto* load3 = new dmsPassport(typecode::LOAD, 3, 0, std::nullopt, nullptr);
    root->AddChild(load3, false, false);
    store->objectList.Append(load3);
    auto* loadType1 = new dmsPassport(typecode::LOAD, methodcode::TYPE1, 0, std::nullopt, nullptr);
    root->AddChild(loadType1, false, false);
    store->objectList.Append(loadType1);

    store->CollectModelLists();
    auto& lists = store->modelLists;
    EXPECT_EQ(lists.bodies, (std::vector<dmsPassport*>{b1, b2}));
    EXPECT_EQ(lists.sensors, (std::vector<dmsPassport*>{s1}));
    EXPECT_EQ(lists.loads, (std::vector<dmsPassport*>{loadType1}));
    EXPECT_TRUE(lists.joints.empty());
    // Named user objects: sub, b1, b2, s1.
    EXPECT_EQ(lists.userObjectCount, 4u);
}

TEST_F(ModelLists, CollectDoesNothingWhileFixed)
{
    Make("j1", nullptr, typecode::JOINT, 0);
    ASSERT_TRUE(store->FixModel());
    // A copy, not a reference, so that the comparison still means something after the second
    // collection.
    const auto before = store->modelLists.joints;
    Make("j2", nullptr, typecode::JOINT, 0);
    store->CollectModelLists();
    EXPECT_EQ(store->modelLists.joints, before);
    store->ReleaseModel();
    EXPECT_TRUE(store->modelLists.joints.empty());
}

TEST_F(ModelLists, ReportCountsSeparatesUserAndSystemSensors)
{
    for (int i = 0; i < 3; ++i)
        Make("b" + std::to_string(i), nullptr, typecode::BODY, 0);
    Make("s1", nullptr, typecode::SENSOR, 0);
    Make("s2", nullptr, typecode::SENSOR, 0);
    auto* system = Make("sys", nullptr, typecode::SENSOR, 0);
    system->MarkInternal();
    Make("f", nullptr, typecode::FORCE, 0);
    // No collection comes first. Seven objects exist; marking one internal leaves 6 as the leading
    // count, and the sensors split into 2 and 1 at the end.
    store->modelLists.ReportCounts();
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(std::make_pair(Last()->group, Last()->code), std::make_pair(3, 82));
    EXPECT_EQ(Last()->args, (std::vector<std::string>{"6", "3", "3", "0", "1", "2", "1"}));
}

TEST_F(ModelLists, ReportAtomsNeedsARunDriver)
{
    EXPECT_FALSE(store->modelLists.ReportAtoms());
    EXPECT_TRUE(Codes().empty());
    auto* b1 = Make("b1", nullptr, typecode::JOINT, 0);
    auto* b2 = Make("b2", nullptr, typecode::JOINT, 0);
    ASSERT_TRUE(store->FixModel());
    // The first atom yields 88 and one 89, the second 87 and two 89s, one per member. Index 5 is
    // therefore the second atom's first member, b2.
    store->runDriver->atoms = {{true, {b1}}, {false, {b2, b1}}};
    EXPECT_TRUE(store->modelLists.ReportAtoms());
    const std::vector<std::pair<int, int>> expected = {{3, 100}, {3, 86}, {3, 88}, {3, 89}, {3, 87}, {3, 89}, {3, 89}};
    EXPECT_EQ(Codes(), expected);
    EXPECT_EQ(Pending()[5].args, (std::vector<std::string>{"b2"}));
    store->ReleaseModel();
}

// A point-like drawable object that can be fixed to a body.
struct LoosePoint : FixableObject, DrawableHolder {
    void OnVisibilityChanged() override { ++visibilityChanges; }
    int visibilityChanges = 0;
    LoosePoint() : FixableObject(1) {}
};

struct MemberVocabulary : TestVocabulary {
    bool AcceptsMembers(int container, int member, const dmsPassport*) const override
    {
        return container == typecode::BODY && member == typecode::BASE_VECTOR;
    }
};

TEST_F(ModelLists, GroundAttachmentFixesLoosePointsForTheRunOnly)
{
    MemberVocabulary members;
    SetVocabulary(&members);
    // Static so that the lambda below can read it without a capture; it is assigned separately so
    // that a repeated run takes the new object.
    static dmsPassport* groundBody;
    groundBody = Make("ground", nullptr, typecode::BODY, 0);
    Bodies().IsClassicBody = [](const dmsPassport* o) { return o == groundBody; };
    Bodies().AddFixable = [](dmsPassport* body, IFixable* f) {
        f->body = body;
        return true;
    };
    Bodies().RemoveFixable = [](dmsPassport*, IFixable* f) { f->body = nullptr; };
    store->modelLists.ground = groundBody;
    auto* loose = Make<LoosePoint>("loose");
    auto* grouped = Make<LoosePoint>("grouped");
    auto* group = Make("group", nullptr, typecode::dmsGROUP, 1);
    group->SetParam(0, grouped);

    // Enabling comes before FixModel, which does the attaching; the visibility counter then shows
    // one change at the fix and one at the release.
    store->groundAttachment.SetEnabled(true);
    ASSERT_TRUE(store->FixModel());
    EXPECT_EQ(loose->body, groundBody);
    EXPECT_FALSE(loose->cachedVisible);  // hidden during the calculation
    EXPECT_EQ(loose->visibilityChanges, 1);
    EXPECT_EQ(grouped->body, nullptr);  // its only user is a group
    EXPECT_EQ(store->groundAttachment.Entries().size(), 1u);
    store->ReleaseModel();
    EXPECT_EQ(loose->body, nullptr);
    EXPECT_TRUE(loose->cachedVisible);
    EXPECT_EQ(loose->visibilityChanges, 2);
    EXPECT_TRUE(store->groundAttachment.Entries().empty());
    // The replacement vocabulary is local to this test, so the fixture's own is set again before
    // it goes out of scope.
    SetVocabulary(&vocabulary);
}

TEST_F(ModelLists, EnablingDuringARunShowsANotice)
{
    struct Boxes : RecordingFrame {
        int shown = 0;
        void ShowMessageBox(const std::string&, int style, int caption) override
        {
            // Adds 1 only for a box with this style and caption, so other boxes do not disturb the
            // count.
            shown += style == 1 && caption == 44;
        }
    } boxes;
    SetFrame(&boxes);
    store->groundAttachment.SetEnabled(true);
    EXPECT_EQ(boxes.shown, 0);
    ASSERT_TRUE(store->FixModel());
    store->groundAttachment.SetEnabled(true);
    EXPECT_EQ(boxes.shown, 1);
    store->ReleaseModel();
    SetFrame(&frame);
}

}  // namespace
