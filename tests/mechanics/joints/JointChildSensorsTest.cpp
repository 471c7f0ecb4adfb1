// The coordinate sensors of the two-angle, rotation-exchange, screw, rack, reduction and differential
// joints: each joint owns its named children in their order, internal and of their measuring class, and
// they read the joint's design position; the fixtures write no child and read back with the same ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/sensors/JointSensors.h"
#include "model/core/CalcStamps.h"
#include "model/core/dmsObjectStore.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/model/writer/WriterFixture.h"
#include "tests/support/TempDir.h"

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

// The child sensors of a joint, in the order it holds them.
std::vector<dmsSensor*> ChildSensors(dmsPassport* joint)
{
    std::vector<dmsSensor*> out;
    for (dmsPassport* child : joint->GetChildren())
        if (auto* sensor = dynamic_cast<dmsSensor*>(child))
            out.push_back(sensor);
    return out;
}

// The names in order, each the joint's own child of the class its name stands for.
void ExpectChildren(dmsPassport* joint, const std::vector<std::string>& names, const std::string& where)
{
    const std::vector<dmsSensor*> children = ChildSensors(joint);
    ASSERT_EQ(children.size(), names.size()) << where;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        SCOPED_TRACE(where + " " + name);
        EXPECT_EQ(joint->FindChild(name), children[i]);
        EXPECT_TRUE(children[i]->IsInternal());
        EXPECT_EQ(children[i]->GetOwner(), joint);
        if (name == "gamma" || name == "teta") {
            EXPECT_NE(dynamic_cast<dmsAngleAxis*>(children[i]), nullptr);
        } else if (name.rfind("fi", 0) == 0) {
            EXPECT_NE(dynamic_cast<dmsSensorREP*>(children[i]), nullptr);
        } else {
            EXPECT_NE(dynamic_cast<dmsBodyNodeDisplacement*>(children[i]), nullptr);
        }
    }
}

class JointChildSensors : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }

    // The sensor fixed with every body at rest in its design place, then read.
    double Measure(dmsPassport* joint, const std::string& name)
    {
        auto* sensor = dynamic_cast<dmsSensor*>(joint->FindChild(name));
        EXPECT_NE(sensor, nullptr) << name;
        if (!sensor)
            return NAN;
        for (const char* body : {"G", "A", "B", "H"}) {
            dmsBody* b = Body(body);
            b->Motion().globalFrame = CoordinateFrame{};
            b->Motion().velocity = b->Motion().angularVelocity = b->Motion().acceleration =
                b->Motion().angularAcceleration = Vector3{};
        }
        EXPECT_TRUE(sensor->Fixation()) << name;
        sensor->Invalidate();
        sensor->Refresh();
        double v = NAN;
        EXPECT_TRUE(sensor->Value(v)) << name;
        return v;
    }
};

// P (1, 2, 3), Q (4, 6, 3). The rotation-exchange frames have z along their axes: the second point lies
// at (3, 4, 0) from the first, that is 5 m across the first axis, and the second frame is the first turned
// by π/2 about ey, so (x, y) · (fiX, fiY) = (3, 4, 0) · (0, π/2, 0) = 2π. The two-angle joints bend by the
// angle between their shafts, about an axis across the first shaft.
TEST_F(JointChildSensors, EachJointOwnsItsNamedSensorsReadingTheDesignPosition)
{
    const struct {
        const char* definition;
        std::vector<std::string> names;
    } cases[] = {
        {"ideal(A, B, P, ez, ex)", {"fiX", "fiY"}},
        {"transIdeal(A, B, P, ez, ey)", {"s", "fiX", "fiY"}},
        {"rotTransfer(A, B, P, ez, Q, ex)", {"x", "y", "z", "fiX", "fiY"}},
        {"screw(A, B, P, ez, step)", {"s"}},
        {"rack(G, A, B, O, ex, P, ey, R)", {"gamma"}},
        {"reduction(H, A, B, O, ex, P, ey, 3)", {"gamma"}},
        {"differential(H, A, B, G, O, ez, P, ex, -2)", {"gamma", "teta"}},
        {"wheelGear(A, O, ex, B, P, ey, 2)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        SetUp();
        auto [joint, message] = Joint(c.definition);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(message, std::make_pair(0, 0));
        ExpectChildren(joint, c.names, c.definition);
        const std::string kind = c.definition;
        if (kind.rfind("ideal", 0) == 0 || kind.rfind("transIdeal", 0) == 0) {
            const double fx = Measure(joint, "fiX"), fy = Measure(joint, "fiY");
            EXPECT_NEAR(std::hypot(fx, fy), kHalfPi, 1e-12);
            if (kind.rfind("transIdeal", 0) == 0) {
                EXPECT_NEAR(Measure(joint, "s"), 0.0, 1e-12);
            }
        } else if (kind.rfind("rotTransfer", 0) == 0) {
            const double x = Measure(joint, "x"), y = Measure(joint, "y"), z = Measure(joint, "z");
            const double fx = Measure(joint, "fiX"), fy = Measure(joint, "fiY");
            EXPECT_NEAR(std::hypot(x, y), 5.0, 1e-12);
            EXPECT_NEAR(z, 0.0, 1e-12);
            EXPECT_NEAR(std::hypot(fx, fy), kHalfPi, 1e-12);
            EXPECT_NEAR(x * fx + y * fy, 2 * std::numbers::pi, 1e-12);
        } else {
            for (const std::string& name : c.names) {
                EXPECT_NEAR(Measure(joint, name), 0.0, 1e-12) << name;
            }
        }
        TearDown();
    }
}

// A check run again keeps the same sensors (a reference to one stays good) and makes no second set.
TEST_F(JointChildSensors, ASecondCheckKeepsTheSameSensors)
{
    auto [joint, message] = Joint("differential(H, A, B, G, O, ez, P, ex, -2)");
    ASSERT_NE(joint, nullptr);
    const std::vector<dmsSensor*> before = ChildSensors(joint);
    ASSERT_TRUE(joint->Verify());
    EXPECT_EQ(ChildSensors(joint), before);
}

TEST(JointChildSensorsText, FixturesWriteNoChildAndReadBackWithTheSameOnes)
{
    InstallMechanicsFamilies();
    const struct {
        const char* file;
        std::vector<std::pair<const char*, std::vector<std::string>>> joints;
    } fixtures[] = {
        {"joints.mlr",
         {{"Jid", {"fiX", "fiY"}},
          {"Jtid", {"s", "fiX", "fiY"}},
          {"Jrt", {"x", "y", "z", "fiX", "fiY"}},
          {"Jscr", {"s"}},
          {"Jrack", {"gamma"}}}},
        {"geared_joints.mlr", {{"Jred", {"gamma"}}, {"Jdif", {"gamma", "teta"}}, {"Jgear", {}}}},
    };
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.file);
        ReadModel first;
        ASSERT_EQ(first.Read(mekvora::test::readFile(mekvora::test::dataDir() / "writer" / f.file)), 0);
        for (const auto& [name, children] : f.joints) {
            dmsPassport* joint = first.root->FindChild(name);
            ASSERT_NE(joint, nullptr) << name;
            ExpectChildren(joint, children, name);
        }
        bool ok = false;
        const std::string text = first.Write(&ok);
        ASSERT_TRUE(ok) << text;
        for (const char* child : {"gamma", "teta", "fiX", "fiY", "sensor"}) {
            EXPECT_EQ(text.find(child), std::string::npos) << child << "\n" << text;
        }
        first.store.reset();

        ReadModel second;
        ASSERT_EQ(second.Read(text), 0) << text;
        for (const auto& [name, children] : f.joints) {
            dmsPassport* joint = second.root->FindChild(name);
            ASSERT_NE(joint, nullptr) << name;
            ExpectChildren(joint, children, name);
        }
        EXPECT_EQ(second.Write(&ok), text);
    }
}

// The three rotation components of a spherical joint start from one set of orientations; each keeps
// the frames of its own fixing. B turned by 0.3 about ex and only fiY fixed again: fiY measures no turn,
// while fiX, still fixed at the design position, measures the whole turn (the x component of the
// rotation vector (0.3, 0, 0)) and fiZ none.
TEST_F(JointChildSensors, TheRotationComponentsOfOneJointKeepTheFramesOfTheirOwnFixing)
{
    auto [joint, message] = Joint("spherical(A, B, P)");
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(message, std::make_pair(0, 0));
    for (const char* name : {"fiX", "fiY", "fiZ"})
        EXPECT_NEAR(Measure(joint, name), 0.0, 1e-15) << name;

    const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
    Matrix3 turned;
    const double rows[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::copy(std::begin(rows), std::end(rows), turned.m);
    Body("B")->Motion().globalFrame.axes = turned;
    auto read = [&, joint = joint](const char* name) {
        auto* sensor = dynamic_cast<dmsSensor*>(joint->FindChild(name));
        EXPECT_NE(sensor, nullptr) << name;
        double v = NAN;
        if (!sensor)
            return v;
        sensor->Invalidate();
        sensor->Refresh();
        EXPECT_TRUE(sensor->Value(v)) << name;
        return v;
    };
    auto* fiY = dynamic_cast<dmsSensor*>(joint->FindChild("fiY"));
    ASSERT_NE(fiY, nullptr);
    ASSERT_TRUE(fiY->Fixation());
    EXPECT_NEAR(read("fiY"), 0.0, 1e-15);
    EXPECT_NEAR(read("fiX"), turn, 1e-15);
    EXPECT_NEAR(read("fiZ"), 0.0, 1e-15);
}

// Joints of bodies in the global axes hold the same (identity) frames: fixing a component of one joint
// at a turned body gives it frames of its own and leaves those of every other joint as designed.
TEST_F(JointChildSensors, FixingOneJointsComponentLeavesTheFramesOfAnotherJoint)
{
    auto [joint, message] = Joint("spherical(A, B, P);\njoint K = spherical(G, H, Q)");
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(message, std::make_pair(0, 0));
    dmsPassport* other = Find("K");
    ASSERT_NE(other, nullptr);

    const double turn = 0.3, c = std::cos(turn), s = std::sin(turn);
    Matrix3 turned;
    const double rows[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::copy(std::begin(rows), std::end(rows), turned.m);
    auto read = [&](dmsPassport* owner, const char* name) {
        auto* sensor = dynamic_cast<dmsSensor*>(owner->FindChild(name));
        EXPECT_NE(sensor, nullptr) << name;
        double v = NAN;
        if (!sensor)
            return v;
        sensor->Invalidate();
        sensor->Refresh();
        EXPECT_TRUE(sensor->Value(v)) << name;
        return v;
    };
    // J's components fixed with B turned: they measure from the turned position.
    Body("B")->Motion().globalFrame.axes = turned;
    for (const char* name : {"fiX", "fiY", "fiZ"}) {
        auto* sensor = dynamic_cast<dmsSensor*>(joint->FindChild(name));
        ASSERT_NE(sensor, nullptr) << name;
        ASSERT_TRUE(sensor->Fixation()) << name;
        EXPECT_NEAR(read(joint, name), 0.0, 1e-15) << name;
    }
    // K, never fixed, still measures from the design position: H turned as B is reads the turn.
    Body("H")->Motion().globalFrame.axes = turned;
    EXPECT_NEAR(read(other, "fiX"), turn, 1e-15);
    EXPECT_NEAR(read(other, "fiY"), 0.0, 1e-15);
    EXPECT_NEAR(read(other, "fiZ"), 0.0, 1e-15);
    Body("B")->Motion().globalFrame.axes = Matrix3::identity();
    EXPECT_NEAR(read(joint, "fiX"), -turn, 1e-15);
}

// A joint read from a model text makes its sensors at their first need: a look-up of a name by a later
// statement, a look-up of the joint's children, or a walk of the store's list. Whichever comes first,
// every joint's sensors are those it would have made at once: listed right after their joint in the
// order they are made, then the next joint and its own, then what the text reads after them.
TEST_F(JointChildSensors, ASensorsFirstNeedFindsThemWhereTheJointWouldHaveMadeThem)
{
    struct Case {
        std::string definition;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases{
        {"spherical(A, B, P)", {"fiX", "fiY", "fiZ"}},
        {"rotational(A, B, P, ez)", {"gamma"}},
        {"cylindrical(A, B, P, ez)", {"gamma", "s"}},
        {"transIdeal(A, B, P, ez, ey)", {"s", "fiX", "fiY"}},
        {"rotTransfer(A, B, P, ez, Q, ex)", {"x", "y", "z", "fiX", "fiY"}},
    };
    enum class Need { NameInText, Children, ListWalk };
    for (const Case& c : cases)
        for (Need need : {Need::NameInText, Need::Children, Need::ListWalk}) {
            const std::string where = c.definition + " need " + std::to_string(static_cast<int>(need));
            SCOPED_TRACE(where);
            SetUp();
            std::string text = Scene() + "joint J = " + c.definition + ";\njoint K = spherical(G, H, Q);\n";
            if (need == Need::NameInText)
                text += "sensor r = J." + c.names.back() + ";\n";
            text += "scalar after = 1;\n";
            ASSERT_EQ(Read(text), 0);
            dmsPassport* j = Find("J");
            dmsPassport* k = Find("K");
            ASSERT_NE(j, nullptr);
            ASSERT_NE(k, nullptr);
            // Read and listed last, each joint waits; a name asked for by the text made them all.
            for (dmsPassport* joint : {j, k})
                EXPECT_EQ(dynamic_cast<dmsJointConstraint*>(joint)->SensorsDeferred(), need != Need::NameInText);
            if (need == Need::Children)
                ExpectChildren(j, c.names, where);
            const std::vector<dmsPassport*> list = dmsObjectStore::Current()->objectList.ToVector();
            const auto at = std::find(list.begin(), list.end(), j);
            ASSERT_NE(at, list.end());
            std::vector<std::string> expected = c.names;
            expected.insert(expected.end(), {"K", "fiX", "fiY", "fiZ"});
            ASSERT_GE(list.end() - at, static_cast<std::ptrdiff_t>(expected.size() + 2));
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(at[static_cast<std::ptrdiff_t>(i) + 1]->GetName(), expected[i]) << i;
            // What the text reads after the joints comes after all of their sensors.
            const auto next = at + static_cast<std::ptrdiff_t>(expected.size()) + 1;
            EXPECT_EQ(dynamic_cast<JointSensor*>(*next), nullptr);
            EXPECT_NE(std::find(next, list.end(), Find(need == Need::NameInText ? "r" : "after")), list.end());
            ExpectChildren(j, c.names, where);
            ExpectChildren(k, {"fiX", "fiY", "fiZ"}, where);
            EXPECT_EQ(at[1]->GetOwner(), j);
            EXPECT_EQ(at[1 + static_cast<std::ptrdiff_t>(c.names.size()) + 1]->GetOwner(), k);
            if (need == Need::NameInText) {
                dmsPassport* r = Find("r");
                ASSERT_NE(r, nullptr);
                EXPECT_EQ(r->GetTarget(), j->FindChild(c.names.back()));
            }
        }
}

// A body deleted before anything asked for the sensors of its joint: they are there, and they have let the
// body go (no body measured, no value), while the sensors of another joint keep theirs.
TEST_F(JointChildSensors, ABodyDeletedBeforeTheSensorsWereAskedForIsLetGoByThem)
{
    ASSERT_EQ(Read(Scene() + "joint J = spherical(A, B, P);\njoint K = spherical(G, H, Q);\n"), 0);
    auto* j = dynamic_cast<dmsJointConstraint*>(Find("J"));
    ASSERT_NE(j, nullptr);
    ASSERT_TRUE(j->SensorsDeferred());
    ASSERT_TRUE(dmsObjectStore::Current()->DeleteObject(Body("B")));
    for (const char* name : {"fiX", "fiY", "fiZ"}) {
        SCOPED_TRACE(name);
        auto* own = dynamic_cast<dmsSensor*>(j->FindChild(name));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->MeasuredBody(0), nullptr);
        EXPECT_EQ(own->MeasuredBody(1), nullptr);
        own->Invalidate();
        own->Refresh();
        double v = 0;
        EXPECT_FALSE(own->Value(v));
        auto* other = dynamic_cast<dmsSensor*>(Find("K")->FindChild(name));
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->MeasuredBody(0), Body("G"));
        EXPECT_EQ(other->MeasuredBody(1), Body("H"));
    }
}

}  // namespace

// The size of the store's list counted with the sensors left to their need is the size once they are made,
// for every kind of joint that makes its own, and the count makes none of them.
TEST_F(JointChildSensors, TheListCountedWithWaitingSensorsIsTheListOnceTheyAreMade)
{
    struct Case {
        std::string definition;
        std::size_t sensors;
    };
    const std::vector<Case> cases{
        {"spherical(A, B, P)", 3},
        {"rotational(A, B, P, ez)", 1},
        {"translational(A, B, P, ez)", 1},
        {"cylindrical(A, B, P, ez)", 2},
        {"ideal(A, B, P, ez, ey)", 2},
        {"transIdeal(A, B, P, ez, ey)", 3},
        {"rotTransfer(A, B, P, ez, Q, ex)", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        SetUp();
        ASSERT_EQ(Read(Scene() + "joint J = " + c.definition + ";\n"), 0);
        auto* j = dynamic_cast<dmsJointConstraint*>(Find("J"));
        ASSERT_NE(j, nullptr);
        ASSERT_TRUE(j->SensorsDeferred());
        const ModelObjectList& list = dmsObjectStore::Current()->objectList;
        const std::size_t counted = list.SizeWithDeferred();
        EXPECT_TRUE(j->SensorsDeferred());
        EXPECT_EQ(counted, list.Size());
        EXPECT_FALSE(j->SensorsDeferred());
        EXPECT_EQ(ChildSensors(j).size(), c.sensors);
    }
}

// A model file is read into a list of its own, which then takes the objects listed before it in front of
// them: the joints' sensors keep waiting through that, and are made later right after their joint.
TEST_F(JointChildSensors, TheSensorsWaitThroughTheListsOfAFileBeingRead)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    ASSERT_EQ(Read("scalar before = 1;\n"), 0);
    store->PushObjectList(nullptr);
    ASSERT_EQ(Read(Scene() + "joint J = spherical(A, B, P);\nscalar after = 2;\n"), 0);
    store->PopObjectList();
    auto* j = dynamic_cast<dmsJointConstraint*>(Find("J"));
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->SensorsDeferred());
    const std::vector<dmsPassport*> list = store->objectList.ToVector();
    EXPECT_FALSE(j->SensorsDeferred());
    const auto before = std::find(list.begin(), list.end(), Find("before"));
    const auto at = std::find(list.begin(), list.end(), j);
    ASSERT_NE(before, list.end());
    ASSERT_NE(at, list.end());
    EXPECT_LT(before, at);
    ASSERT_GE(list.end() - at, 5);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(at[static_cast<std::ptrdiff_t>(i) + 1]->GetName(), std::string("fiX fiY fiZ").substr(4 * i, 3));
    // What the text reads after the joint comes after its sensors.
    EXPECT_EQ(dynamic_cast<JointSensor*>(at[4]), nullptr);
    EXPECT_NE(std::find(at + 4, list.end(), Find("after")), list.end());
    ExpectChildren(j, {"fiX", "fiY", "fiZ"}, "after the file's lists");
}
