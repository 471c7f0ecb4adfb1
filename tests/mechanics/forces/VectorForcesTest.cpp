// Force and moment vectors read from model text: the action and reaction pair of the two-body
// classes, the one-body classes, locked and unlocked working geometry, characteristics from sensors
// through a function, and the checks of the characteristic and its list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mechanics/forces/VectorForces.h"
#include "tests/mechanics/forces/ElementFixture.h"
#include "tests/support/TempDir.h"

using namespace textelement;

namespace {

// Shared model text; a test appends its element, named "S". The units are part of the setup: ten
// is in N and two in N m, so each suits only one kind of load. The sensors read sa = 2 + 1 = 3 m
// and sb = 0.5 m. P2 lies 0.2 m off the x axis, so a force along V through it has a lever arm
// about P1.
const std::string kGeometry = R"(
body B1 = body();
body B2 = body();
point P1 = point(0 [m], 0 [m], 0 [m]);
point P2 = point(0.5 [m], 0.2 [m], 0 [m]);
point Q = point(1 [m], 0 [m], 0 [m]);
vector V = vector(1, 0, 0);
vector W = vector(0, 0, 1);
scalar ten = 10 [N];
scalar two = 2 [N m];
scalar a = 2 [m];
scalar b = 0.5 [m];
sensor sa = a + 1 [m];
sensor sb = b * 1;
function f1(x[m]) = 100 [N/m] * #x;
function f2(x[m], y[m]) = 100 [N/m2] * #x * #y;
function fm(x[m]) = 1 [N] * #x;
)";

// Turns v about z, counterclockwise for a positive angle: (1, 0, 0) by 0.3 rad becomes (0.955,
// 0.296, 0).
Vector3 RotatedZ(const Vector3& v, double angle)
{
    return {std::cos(angle) * v.x - std::sin(angle) * v.y, std::sin(angle) * v.x + std::cos(angle) * v.y, v.z};
}

}  // namespace

TEST(VectorForces, ForcePairActsOnTheLineThroughTheSecondPoint)
{
    Element e;
    ASSERT_EQ(e.Read(kGeometry + "force S = force2(B1, P1, V, B2, P2, ten, list());"), 0);
    ASSERT_TRUE(e.Evaluate());
    ExpectVector(e.On(1).force, {-10, 0, 0}, 1e-12, "body 2 force");
    ExpectVector(e.On(1).moment, {}, 1e-12, "body 2 moment");
    ExpectVector(e.On(0).force, {10, 0, 0}, 1e-12, "body 1 force");
    // (P2 - P1) × F1 = (0.5, 0.2, 0) × (10, 0, 0).
    ExpectVector(e.On(0).moment, {0, 0, -2}, 1e-12, "body 1 moment");
    // Only body 1 shows a moment, yet the pair balances: about P1 the reaction at P2 gives (0.5,
    // 0.2, 0) × (-10, 0, 0) = (0, 0, 2), which cancels the -2 on body 1.
    EXPECT_TRUE(e.element->IsBalanced());
}

TEST(VectorForces, LockedGeometryMovesWithTheBodiesUnlockedStaysWithTheObjects)
{
    const double turn = 0.3;
    // Body 1 turned about z by 0.3 rad, body 2 shifted by (0, 1, 0).
    const std::vector<BodyPose> poses{{{}, {0, 0, turn}}, {{0, 1, 0}, {}}};
    {
        Element e;
        ASSERT_EQ(e.Read(kGeometry + "force S = force2(B1, P1, V, B2, P2, ten, list(), fixing = lock:);"), 0);
        ASSERT_TRUE(e.Evaluate(poses));
        // The locked direction turns with body 1, so V is rotated by that body's angle; the shift
        // of body 2 does not affect it.
        const Vector3 f = 10.0 * RotatedZ({1, 0, 0}, turn);
        ExpectVector(e.On(0).force, f, 1e-12, "locked, body 1");
        ExpectVector(e.On(1).force, -f, 1e-12, "locked, body 2");
        // P1 sits at the origin and stays there under the turn, while P2 is carried by body 2 to
        // (0.5, 1.2, 0). The arm is therefore the moved P2, and the z moment is about -9.99 N m.
        ExpectVector(e.On(0).moment, cross(Vector3{0.5, 1.2, 0}, f), 1e-12, "locked, body 1 moment");
        EXPECT_TRUE(e.element->IsBalanced());
    }
    {
        Element e;
        ASSERT_EQ(e.Read(kGeometry + "force S = force2(B1, P1, V, B2, P2, ten, list(), fixing = unlock:);"), 0);
        ASSERT_TRUE(e.Evaluate(poses));
        // The direction stays along V and the line runs through P2 itself; body 2's attachment point
        // moved away from it, so body 2 takes the moment of the offset.
        ExpectVector(e.On(0).force, {10, 0, 0}, 1e-12, "unlocked, body 1");
        ExpectVector(e.On(0).moment, cross(Vector3{0.5, 0.2, 0}, Vector3{10, 0, 0}), 1e-12, "unlocked, body 1 moment");
        // The arm runs from the attachment point, now at (0.5, 1.2, 0), back to P2 at (0.5, 0.2,
        // 0), which gives a z moment of -10 N m. About the origin body 2 then contributes 12 - 10
        // = 2, against -2 from body 1.
        ExpectVector(e.On(1).moment, cross(Vector3{0, -1, 0}, Vector3{-10, 0, 0}), 1e-12, "unlocked, body 2 moment");
        EXPECT_TRUE(e.element->IsBalanced());
    }
}

TEST(VectorForces, EachClassAppliesItsLoad)
{
    // Loads expected on each body. For a one-body element force2 and moment2 stay empty and are
    // not compared.
    struct Case {
        const char* statement;
        Vector3 force1, moment1, force2, moment2;
    };
    const Case cases[] = {
        {"force S = moment2(B1, P1, W, B2, P2, two, list());", {}, {0, 0, 2}, {}, {0, 0, -2}},
        // Locked, the force acts at the body's attachment point itself: no moment about it.
        {"force S = force(B1, Q, V, ten, list());", {10, 0, 0}, {}, {}, {}},
        {"force S = force(B1, Q, W, ten, list());", {0, 0, 10}, {}, {}, {}},
        {"force S = moment(B1, Q, W, two, list());", {}, {0, 0, 2}, {}, {}},
    };
    for (const Case& c : cases) {
        Element e;
        ASSERT_EQ(e.Read(kGeometry + c.statement), 0) << c.statement;
        ASSERT_TRUE(e.Evaluate()) << c.statement;
        ExpectVector(e.On(0).force, c.force1, 1e-12, c.statement);
        // Moments are taken about the attachment point, not the body's origin: for the force along
        // W at Q the origin would see (1, 0, 0) × (0, 0, 10) = (0, -10, 0), but zero is expected.
        ExpectVector(e.On(0).moment, c.moment1, 1e-12, c.statement);
        // One-body loads have no second block to read and no reaction to balance them.
        if (e.element->BodyCount() == 2) {
            ExpectVector(e.On(1).force, c.force2, 1e-12, c.statement);
            ExpectVector(e.On(1).moment, c.moment2, 1e-12, c.statement);
            EXPECT_TRUE(e.element->IsBalanced());
        }
    }
}

TEST(VectorForces, FunctionTakesTheSensorsOfTheList)
{
    struct Case {
        const char* statement;
        double force;
    };
    // A list may be longer than the function needs: f1 takes one argument, so list(sb, sa) uses sb
    // alone and gives 100 * 0.5 = 50 N.
    const Case cases[] = {
        {"force S = force(B1, P1, V, f1, list(sa));", 300},          // 100 * 3
        {"force S = force(B1, P1, V, f2, list(sa, sb));", 150},      // 100 * 3 * 0.5
        {"force S = force(B1, P1, V, f1, list(sb, sa));", 50},       // the first item is the argument
        {"force S = force(B1, P1, V, sa, list(sb));", 0},            // a sensor ignores the list
        {"force S = force2(B1, P1, V, B2, P2, f1, list(sb));", 50},  // the pair takes it the same way
    };
    for (const Case& c : cases) {
        Element e;
        const int rc = e.Read(kGeometry + c.statement);
        // Zero marks a statement whose read must fail, so a valid load of zero cannot be listed in
        // this table.
        if (c.force == 0) {
            // A sensor measuring metres is no force.
            EXPECT_NE(rc, 0) << c.statement;
            continue;
        }
        ASSERT_EQ(rc, 0) << c.statement;
        ASSERT_TRUE(e.Evaluate()) << c.statement;
        ExpectVector(e.On(0).force, {c.force, 0, 0}, 1e-9, c.statement);
    }
}

TEST(VectorForces, CharacteristicAndListAreChecked)
{
    struct Case {
        const char* statement;
        const char* message;
    };
    // f2 takes two arguments and f1 one, so the first two lists are one item short. The last two
    // rows swap the units: a force in N given to a moment, and a moment in N m given to a force.
    const Case cases[] = {
        {"force S = force(B1, P1, V, f2, list(sa));", "количество датчиков должно быть не меньше"},
        {"force S = force2(B1, P1, V, B2, P2, f1, list());", "количество датчиков должно быть не меньше"},
        // A point stands for no sensor; a scalar does (the vocabulary lets a scalar stand for a sensor).
        {"force S = force(B1, P1, V, ten, list(P1));", "используется список с объектами некорректного типа"},
        {"force S = moment(B1, P1, V, ten, list());", ""},
        {"force S = force(B1, P1, V, two, list());", ""},
    };
    for (const Case& c : cases) {
        Element e;
        FlushedMessages messages;
        EXPECT_NE(e.Read(kGeometry + c.statement), 0) << c.statement;
        // Every case must be refused; one with an empty message checks the refusal alone.
        if (*c.message) {
            EXPECT_TRUE(messages.Contains(c.message)) << c.statement;
        }
    }
}

TEST(VectorForces, AScalarStandsForASensorInTheSensorList)
{
    Element e;
    // The scalar a is passed directly. Through sa, which adds 1 m, the force would be 300 N, so
    // the result tells the two apart.
    ASSERT_EQ(e.Read(kGeometry + "force S = force(B1, P1, V, f1, list(a));"), 0);
    // f1(x) = 100 N/m · x with x = a = 2 m.
    ASSERT_TRUE(e.Evaluate());
    ExpectVector(e.On(0).force, {200, 0, 0}, 1e-12, "force");
}

TEST(VectorForces, ElementThatIsOffWritesNothing)
{
    Element e;
    ASSERT_EQ(e.Read(kGeometry + "force S = force2(B1, P1, V, B2, P2, ten, list(), work = off:);"), 0);
    // A load is planted before the evaluation, so a leftover reaching the result would break the
    // exact zero expected below.
    e.element->Block(0).Motion().appliedWrench.force = {1, 2, 3};
    // Being off is not a failure: the evaluation still has to report success.
    ASSERT_TRUE(e.Evaluate());
    ExpectVector(e.On(0).force, {}, 0, "off");
    ExpectVector(e.On(1).force, {}, 0, "off");
}

TEST(VectorForces, FixtureModelHoldsTheFourClasses)
{
    ReadModel m;
    const auto file = std::filesystem::path(MEKVORA_SOURCE_DIR) / "tests" / "data" / "writer" / "forces.mlr";
    ASSERT_EQ(m.Read(mekvora::test::readFile(file)), 0);
    struct Case {
        const char* name;
        int bodies;
        bool locked, active;
    };
    const Case cases[] = {
        {"VF1", 2, true, true}, {"VF2", 2, false, true}, {"VF3", 1, true, false}, {"VF4", 1, true, true}};
    for (const Case& c : cases) {
        auto* element = dynamic_cast<dmsVectorLoad*>(m.root->FindChild(c.name));
        // The cast gives null both for a missing name and for an object of another class, so stop
        // here before the pointer is used.
        ASSERT_NE(element, nullptr) << c.name;
        EXPECT_EQ(element->BodyCount(), c.bodies) << c.name;
        EXPECT_EQ(element->Locked(), c.locked) << c.name;
        EXPECT_EQ(element->IsActive(), c.active) << c.name;
    }
}

TEST(VectorForces, EachPointDependsOnTheBodyItMovesWith)
{
    Element e;
    ASSERT_EQ(e.Read(kGeometry + "force S = force2(B1, P1, V, B2, P2, ten, list());"), 0);
    ASSERT_TRUE(e.element->Fixation());
    // The entries are read while the fixation holds. They match the locked case above, where the
    // direction turns with body 1 and the line shifts with body 2.
    const auto& entries = e.element->PointBinding().Entries();
    // Stops the test before the indexing below if an entry is missing.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].body, e.bodies[0]);
    EXPECT_EQ(entries[1].body, e.bodies[0]);
    EXPECT_EQ(entries[2].body, e.bodies[1]);
    // Pairs with the Fixation call above; a mismatch in the body checks does not skip it, since
    // EXPECT lets the test go on.
    e.element->ReleaseFixation();
}
