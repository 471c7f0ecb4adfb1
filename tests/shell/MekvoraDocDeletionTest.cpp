// The document deletes an object of a model read from text with everything that uses it, including what
// uses the sensors the object owns (a joint's angle, a force element's offset): nothing is left holding a
// sensor that went, and the model left fixes and runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands/CommandDeletion.h"
#include "shell/MekvoraDoc.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;

// The broadcasts of the frame, with their object argument.
class Recorder : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
    {
        messages.push_back({message, lParam});
    }
    std::vector<std::pair<unsigned, std::intptr_t>> messages;
};

class DocumentDeletion : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        manager.SetStore(store.get());
        frame.AddBroadcastListener(&recorder);
    }
    void TearDown() override
    {
        frame.RemoveBroadcastListener(&recorder);
        manager.SetStore(nullptr);
        RunFixture::TearDown();
    }
    // The objects announced as going, in the order of the announcements.
    std::vector<std::intptr_t> Announced() const
    {
        std::vector<std::intptr_t> out;
        for (const auto& [message, object] : recorder.messages)
            if (message == static_cast<unsigned>(kMsgObjectsDeleting))
                out.push_back(object);
        return out;
    }
    static std::intptr_t Id(const dmsPassport* object) { return reinterpret_cast<std::intptr_t>(object); }
    dmsPassport* Object(const char* name) const { return store->FindByName(name); }
    // Deletes the object as the object menu does, with the notifications.
    void Delete(const char* name)
    {
        dmsPassport* object = Object(name);
        ASSERT_NE(object, nullptr) << name;
        MekvoraDoc doc(&manager);
        EXPECT_TRUE(doc.DeleteObject(object, true));
    }

    vdShell_0E frame;
    Recorder recorder;
    vdManager_5s manager;
};

// The pendulum's link turned at 2 rad/s by a motion on the hinge's own angle; "g" names the angle and
// "q" the link's centre point.
std::string DrivenPendulum()
{
    return testmodels::Pendulum()
        .Extra("function turn(t[s]) = 2 [rad/s] * #t;\n"
               "motion drive = ideal2(turn, hinge.gamma, time);\n"
               "sensor g = hinge.gamma;\n"
               "point q = arm.bodyGC;\n")
        .Tail("command run = constRK4(0.2 [s], 0.01 [s]);\n")
        .Text();
}

// The hinge goes with the motion and the reference on its angle, each announced before it goes, the
// change of the model after them; the link, free now, falls from rest: z = -1 - g t² / 2, x = 0, and it
// does not turn.
TEST_F(DocumentDeletion, AJointGoesWithWhatUsesItsSensors)
{
    ASSERT_EQ(Read(DrivenPendulum()), 0) << Last();
    const std::intptr_t hinge = Id(Object("hinge")), drive = Id(Object("drive")), g = Id(Object("g"));
    ASSERT_NE(drive, 0);
    // The sensors the hinge owns go with it, each announced after the hinge and before it goes.
    std::vector<std::intptr_t> owned;
    for (const dmsPassport* child : Object("hinge")->GetChildren())
        if (child && child->IsListed())
            owned.push_back(Id(child));
    ASSERT_FALSE(owned.empty());
    Delete("hinge");
    std::vector<std::intptr_t> announced = Announced();
    ASSERT_EQ(announced.size(), 3u + owned.size());
    std::vector<std::intptr_t> tail(announced.end() - static_cast<std::ptrdiff_t>(owned.size()), announced.end());
    std::sort(tail.begin(), tail.end());
    std::sort(owned.begin(), owned.end());
    EXPECT_EQ(tail, owned);
    announced.resize(announced.size() - owned.size());
    EXPECT_EQ(announced.back(), hinge);
    announced.pop_back();
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (std::vector<std::intptr_t>{std::min(drive, g), std::max(drive, g)}));
    ASSERT_FALSE(recorder.messages.empty());
    EXPECT_EQ(recorder.messages.back(), std::make_pair(static_cast<unsigned>(kMsgModelChanged), std::intptr_t{0}));
    EXPECT_EQ(Object("hinge"), nullptr);
    EXPECT_EQ(Object("drive"), nullptr);
    EXPECT_EQ(Object("g"), nullptr);
    EXPECT_NE(Object("arm"), nullptr);
    EXPECT_NE(Object("turn"), nullptr);

    BodyFrames falling;
    falling.body = dynamic_cast<const Part*>(Object("arm"));
    ASSERT_NE(falling.body, nullptr);
    ASSERT_TRUE(RunRecorded(falling)) << Last();
    ASSERT_EQ(falling.times.size(), 21u);
    for (std::size_t i = 0; i < falling.times.size(); ++i) {
        const double t = falling.times[i];
        EXPECT_NEAR(falling.positions[i].x, 0, 1e-9) << t;
        EXPECT_NEAR(falling.positions[i].z, -1 - kG * t * t / 2, 1e-9) << t;
        EXPECT_NEAR(falling.angularVelocities[i].y, 0, 1e-9) << t;
    }
}

// The link goes with the hinge on it and so with the motion on the hinge's angle, and with the reference
// to its own centre point; the ground alone fixes.
TEST_F(DocumentDeletion, ABodyGoesWithTheMotionOnItsJointsSensor)
{
    ASSERT_EQ(Read(DrivenPendulum()), 0) << Last();
    Delete("arm");
    for (const char* name : {"arm", "hinge", "drive", "g", "q"})
        EXPECT_EQ(Object(name), nullptr) << name;
    EXPECT_NE(Object("base"), nullptr);
    const std::uint64_t before = messageCount();
    ASSERT_TRUE(store->FixModel()) << Last();
    EXPECT_EQ(messageCount(), before);
    store->ReleaseModel();
}

// Two point-line forces acting at the point P of B1 against the line points of B2, each with a sensor on it.
constexpr const char* kTwoForcesAtP = "body B1 = body();\n"
                                      "body B2 = body();\n"
                                      "point P = point(1.2 [m], 0.1 [m], 0 [m]);\n"
                                      "point L0 = point(0 [m], 0 [m], 0 [m]);\n"
                                      "point L1 = point(1 [m], 0 [m], 0 [m]);\n"
                                      "point L2 = point(2 [m], 0 [m], 0 [m]);\n"
                                      "body B1 < (P);\n"
                                      "body B2 < (L0, L1, L2);\n"
                                      "list LP = list(L0, L1, L2);\n"
                                      "function fk(d[m]) = 1000 [N/m] * #d;\n"
                                      "force S = forcePointLine1(P, LP, fk, list());\n"
                                      "force T = forcePointLine1(P, LP, fk, list());\n"
                                      "sensor d = S.delta;\n"
                                      "sensor e = T.delta;\n";

// A force element's own sensor: a reference to the point-line offset goes with the element, and a sensor
// of another element stays.
TEST_F(DocumentDeletion, AForceElementGoesWithWhatUsesItsSensors)
{
    ASSERT_EQ(Read(kTwoForcesAtP), 0) << Last();
    ASSERT_NE(Object("d"), nullptr);
    Delete("S");
    EXPECT_EQ(Object("S"), nullptr);
    EXPECT_EQ(Object("d"), nullptr);
    EXPECT_NE(Object("T"), nullptr);
    EXPECT_NE(Object("e"), nullptr);
}

// A point two force elements act at, each with a sensor on it: taken out through the object menu (the document)
// or through the project tree's dependents dialog, the point goes with both elements and their sensors, the
// bodies and the line points stay, and the model left fixes without a message.
TEST_F(DocumentDeletion, APointGoesWithTheForceElementsThatActAtIt)
{
    const std::string text = std::string("body G = body();\n") + kTwoForcesAtP + "set ground = G;\n";
    const struct {
        const char* path;
        bool (*remove)(vdManager_5s&, dmsPassport*);
    } paths[] = {
        {"object menu", [](vdManager_5s& m, dmsPassport* o) { return MekvoraDoc(&m).DeleteObject(o, true); }},
        {"dependents dialog", [](vdManager_5s&, dmsPassport* o) { return DeleteCommandWithDependents(o); }},
    };
    bool first = true;
    for (const auto& path : paths) {
        SCOPED_TRACE(path.path);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        ASSERT_EQ(Read(text), 0) << Last();
        ASSERT_TRUE(path.remove(manager, Object("P")));
        for (const char* name : {"P", "S", "T", "d", "e"})
            EXPECT_EQ(Object(name), nullptr) << name;
        for (const char* name : {"G", "B1", "B2", "L0", "L1", "L2", "LP", "fk"})
            EXPECT_NE(Object(name), nullptr) << name;
        const std::uint64_t before = messageCount();
        ASSERT_TRUE(store->FixModel()) << Last();
        EXPECT_EQ(messageCount(), before) << Last();
        store->ReleaseModel();
    }
}

}  // namespace
