// The vector constructions read from model text: their results, their messages and how they follow
// a body during a run.
#include <gtest/gtest.h>

#include <cmath>

#include "base/Rotation.h"
#include "model/core/CalcStamps.h"
#include "tests/geometry/construction/VectorPlaneFixture.h"

namespace {

using namespace vectorplane_test;

// Despite its name this holds 1/√2, about 0.7071, the component of a unit vector that lies halfway
// between two axes.
const double kRoot2 = 1.0 / std::sqrt(2.0);

// The expected direction has unit length whatever length the text gives, and the start is the
// origin where the text names no point.
struct ResultCase {
    const char* text;  // defines "v" (and what it needs)
    Vector3 direction;
    Vector3 start;
};

// The loop builds a fresh model for each case, so all of the texts can define the same names, "v"
// above all, without clashing.
TEST(Vector, ConstructionsGiveTheirClosedForms)
{
    // Worked values: (3, 4, 0) has length 5 and gives (0.6, 0.8, 0). Projecting (1, 0, 1) onto the
    // plane with normal (0, 0, 2) drops the z part and leaves (1, 0, 0). Two planes with normals x
    // and y meet along x × y = (0, 0, 1), and their offsets 1 and 2 do not affect the direction.
    const ResultCase cases[] = {
        {"vector v = vector(0 [m], 0 [m], 5 [m]);", {0, 0, 1}, {0, 0, 0}},
        {"vector v = vector(3, 4, 0);", {0.6, 0.8, 0}, {0, 0, 0}},
        {"vector a = vector(1, 0, 0); vector z = vector(0, 0, 1); vector v = rotate(a, z, 90 [deg]);",
         {0, 1, 0},
         {0, 0, 0}},
        {"vector a = vector(1, 0, 0); vector v = rotate(a, a, 1 [rad]);", {1, 0, 0}, {0, 0, 0}},
        {"vector a = vector(1, 0, 0); vector b = vector(0, 1, 0); vector v = vectorVXV(a, b);", {0, 0, 1}, {0, 0, 0}},
        {"vector a = vector(1, 0, 1); vector n = vector(0, 0, 2); vector v = vectorToPlane(a, n);",
         {1, 0, 0},
         {0, 0, 0}},
        {"vector a = vector(1, 2, 3); vector v = reverse(a);",
         {-1 / std::sqrt(14.0), -2 / std::sqrt(14.0), -3 / std::sqrt(14.0)},
         {0, 0, 0}},
        {"vector a = vector(1, 1, 0); vector v = copy(a);", {kRoot2, kRoot2, 0}, {0, 0, 0}},
        {"vector a = vector(0, 0, 1); vector n = vector(0, 0, 1); plane p = plane(n, 0); vector v = mirror(a, p);",
         {0, 0, -1},
         {0, 0, 0}},
        {"vector nx = vector(1, 0, 0); vector ny = vector(0, 1, 0); plane px = plane(nx, 1); plane py = plane(ny, 2);"
         "vector v = vectorFromPlanes(px, py);",
         {0, 0, 1},
         {0, 0, 0}},
    };
    for (const ResultCase& c : cases) {
        VectorPlaneModel model;
        ASSERT_EQ(model.Read(c.text), 0) << c.text << model.Messages();
        dmsVector* v = model.VectorNamed("v");
        ASSERT_NE(v, nullptr) << c.text;
        ASSERT_TRUE(v->BringUpToDate()) << c.text;
        ExpectNear(v->direction, c.direction);
        ExpectNear(v->startPoint, c.start);
        // A right result is not enough: a construction that also logged a message while being read
        // or computed fails here.
        EXPECT_TRUE(model.Codes().empty()) << c.text;
    }
}

// The code is the (group, code) pair that must be among the logged messages; others may be logged
// beside it.
struct FailureCase {
    const char* text;
    std::pair<int, int> code;
};

TEST(Vector, DegenerateInputsAreReported)
{
    // Code (10, 0) goes with a length that vanishes, (10, 1) with two directions that are parallel
    // or opposed, whose cross product is zero: (0, 0, 1) × (0, 0, -3) = 0. Code (5, 103) goes with
    // a wrong unit.
    const FailureCase cases[] = {
        {"vector v = vector(0, 0, 0);", {10, 0}},
        {"vector a = vector(0, 0, 1); vector b = vector(0, 0, -3); vector v = vectorVXV(a, b);", {10, 1}},
        {"vector a = vector(0, 0, 1); vector n = vector(0, 0, 1); vector v = vectorToPlane(a, n);", {10, 0}},
        {"vector nx = vector(1, 0, 0); plane p1 = plane(nx, 1); plane p2 = plane(nx, 2);"
         "vector v = vectorFromPlanes(p1, p2);",
         {10, 1}},
        // A coordinate that is not a length, an angle that is not an angle.
        {"vector v = vector(1 [m], 0 [m], 1 [s]);", {5, 103}},
        {"vector a = vector(1, 0, 0); vector v = rotate(a, a, 1 [m]);", {5, 103}},
    };
    for (const FailureCase& c : cases) {
        VectorPlaneModel model;
        // The return value is left unchecked on purpose, since the reader may refuse a degenerate
        // text. What counts is the message, and v may or may not exist afterwards, hence the null
        // check below.
        model.Read(c.text);
        EXPECT_TRUE(model.Logged(c.code.first, c.code.second)) << c.text << model.Messages();
        dmsVector* v = model.VectorNamed("v");
        if (v) {
            EXPECT_FALSE(v->Verify()) << c.text;
        }
    }
}

TEST(Vector, NodeAndPointConstructions)
{
    VectorPlaneModel model;
    auto* node = model.Add<TestNode>("N");
    node->nodeFrame.origin = {1, 2, 3};
    axisRotationMatrix(2, kPi / 2, node->nodeFrame.axes);  // X -> (0,1,0), Y -> (-1,0,0)
    model.AddPoint("P1", {1, 0, 0});
    model.AddPoint("P2", {1, 0, 4});
    model.AddPoint("Q", {7, 7, 7});
    // The optional point replaces the default start: vz and pq start at Q = (7, 7, 7), while the
    // others start at the node's origin or at P1. vectorN takes its components in the node's axes,
    // so (1, 1, 0) becomes (0, 1, 0) + (-1, 0, 0) = (-1, 1, 0), scaled to unit length.
    ASSERT_EQ(model.Read("vector vx = vectorX(N); vector vy = vectorY(N); vector vz = vectorZ(N, point = Q);"
                         "vector vn = vectorN(N, 1, 1, 0); vector pp = vectorPP(P1, P2);"
                         "vector pq = vectorPP(P1, P2, point = Q);"),
              0);
    struct Expect {
        const char* name;
        Vector3 direction, start;
    } expected[] = {
        {"vx", {0, 1, 0}, {1, 2, 3}}, {"vy", {-1, 0, 0}, {1, 2, 3}},
        {"vz", {0, 0, 1}, {7, 7, 7}}, {"vn", {-kRoot2, kRoot2, 0}, {1, 2, 3}},
        {"pp", {0, 0, 1}, {1, 0, 0}}, {"pq", {0, 0, 1}, {7, 7, 7}},
    };
    for (const Expect& e : expected) {
        dmsVector* v = model.VectorNamed(e.name);
        ASSERT_NE(v, nullptr) << e.name;
        ASSERT_TRUE(v->BringUpToDate()) << e.name;
        ExpectNear(v->direction, e.direction);
        ExpectNear(v->startPoint, e.start);
    }
    EXPECT_TRUE(model.Codes().empty());
}

TEST(Vector, CoincidentPointsFailAfterTheStartPointMoved)
{
    VectorPlaneModel model;
    model.AddPoint("P1", {1, 0, 0});
    auto* p2 = model.AddPoint("P2", {1, 0, 4});
    ASSERT_EQ(model.Read("vector pp = vectorPP(P1, P2);"), 0);
    dmsVector* v = model.VectorNamed("pp");
    ASSERT_TRUE(v->BringUpToDate());
    // P2 now lies on P1, so the difference of the two points is zero and no direction can be
    // formed.
    p2->position = {1, 0, 0};
    model.ClearCodes();
    EXPECT_FALSE(v->BringUpToDate());
    // The comparison is exact, so both the order and the absence of further messages count: first
    // the zero length, then the general failure (5, 100).
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{10, 0}, {5, 100}}));
    ExpectNear(v->direction, {0, 0, 1});  // the direction stays
    ExpectNear(v->startPoint, {1, 0, 0});
}

TEST(Vector, MirroredStartPointAndCopyKeepingItsDirection)
{
    VectorPlaneModel model;
    model.AddPoint("S", {0, 0, 1});
    auto* node = model.Add<TestNode>("N");
    ASSERT_EQ(model.Read("vector a = vector(1, 0, 1, point = S); vector n = vector(0, 0, 1);"
                         "plane p = plane(n, 5); vector m = mirror(a, p);"
                         "vector x = vectorX(N, point = S); vector c = copy(x);"),
              0);
    dmsVector* m = model.VectorNamed("m");
    ASSERT_TRUE(m->BringUpToDate());
    // The plane has normal z and lies at z = 5, so S at z = 1 goes to 2 · 5 - 1 = 9. The direction
    // (1, 0, 1) just has its z component reversed, as the plane's offset matters to points alone.
    ExpectNear(m->startPoint, {0, 0, 9});
    ExpectNear(m->direction, {kRoot2, 0, -kRoot2});

    // The copy keeps its direction when the source turns, until it is checked again; its start point
    // follows the source's at once.
    axisRotationMatrix(2, kPi / 2, node->nodeFrame.axes);
    // S is the start point of x, and the copy c takes its start from x, so moving S shows up in c
    // without a new check.
    model.Find<TestPoint>("S")->position = {2, 2, 2};
    dmsVector* c = model.VectorNamed("c");
    ASSERT_TRUE(c->BringUpToDate());
    ExpectNear(c->startPoint, {2, 2, 2});
    ExpectNear(c->direction, {1, 0, 0});
    // Verify reads the source's direction afresh. X of the turned node is (0, 1, 0), and the copy
    // now takes that over.
    ASSERT_TRUE(c->Verify());
    ExpectNear(c->direction, {0, 1, 0});
}

TEST(Vector, MissingOrWrongKindParametersFailTheCheck)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("vector a = vector(1, 0, 0);"), 0);
    // Made directly and not through the reader, which checks objects as it reads them, so the
    // object can stand in the model with its slots empty.
    auto* s = new dmsVectorRotV();  // made bare: no parameter given
    model.root->AddChild(s, false, false);
    model.store->objectList.Append(s);
    model.ClearCodes();
    EXPECT_FALSE(s->Rebuild());
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{10, 2}}));
    // A plane where a vector belongs.
    s->SetParam(0, model.Find("a"));
    s->SetParam(1, model.Find("a"));
    s->SetParam(2, model.Find("a"));
    model.ClearCodes();
    EXPECT_FALSE(s->Rebuild());
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{10, 2}}));
    // A reference with an empty slot fails in the same way, and once the slot holds a vector it
    // takes over that vector's direction.
    auto* ref = new dmsVectorRef();
    model.root->AddChild(ref, false, false);
    model.ClearCodes();
    EXPECT_FALSE(ref->Rebuild());
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{10, 2}}));
    ref->SetParam(0, model.Find("a"));
    ASSERT_TRUE(ref->Rebuild());
    ExpectNear(ref->direction, {1, 0, 0});
}

TEST(Vector, FollowsItsBodyDuringARunAndReturnsAfterIt)
{
    VectorPlaneModel model;
    auto* body = new MovingBody();  // not listed: the fixed model needs no ground for it
    model.root->AddChild(body, false, false);
    ASSERT_EQ(model.Read("vector v = vector(1, 0, 0);"), 0);
    dmsVector* v = model.VectorNamed("v");
    ASSERT_TRUE(v->Rebuild());
    // The body is attached directly, since the text has no key for it here, and Verify must
    // follow: after it the vector reports level 2, the level whose counter is marked below.
    v->body = body;
    ASSERT_TRUE(v->Verify());
    EXPECT_EQ(v->UpdateLevel(), 2);

    ASSERT_TRUE(model.store->FixModel()) << model.Messages();
    // The body turns a quarter about z and moves by (0, 0, 2).
    axisRotationMatrix(2, kPi / 2, body->Motion().globalFrame.axes);
    body->Motion().globalFrame.origin = {0, 0, 2};
    // Moving the body's frame does not announce itself. Without this mark the vector would see an
    // unchanged counter and keep its cached values.
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(v->BringUpToDate());
    ExpectNear(v->direction, {0, 1, 0});
    ExpectNear(v->startPoint, {0, 0, 2});
    // Its dependencies are that body alone.
    const DependencySets sets = v->CollectDependencies();
    // The set holds Part pointers, and MovingBody has Part as its second base, so the cast picks
    // the same address that the set must contain.
    EXPECT_EQ(sets.bodies, (DependencySets::BodySet{static_cast<Part*>(body)}));

    ASSERT_TRUE(model.store->ReleaseModel());
    // Release brings back the design values although the body's frame is still turned and moved.
    ExpectNear(v->direction, {1, 0, 0});
    ExpectNear(v->startPoint, {0, 0, 0});
    v->body = nullptr;
}

TEST(Vector, CrossProductOfParallelVectorsFallsBackOnlyDuringARun)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("vector a = vector(0, 0, 1); vector b = vector(0, 1, 0); vector v = vectorVXV(a, b);"), 0);
    dmsVector* v = model.VectorNamed("v");
    // The text is read with a valid b, so the reader accepts it. The parallel case is made
    // afterwards by putting a into the second slot as well.
    v->SetParam(1, model.Find("a"));
    model.ClearCodes();
    EXPECT_FALSE(v->Verify());
    EXPECT_EQ(model.Codes(), (std::vector<std::pair<int, int>>{{10, 1}, {5, 100}}));
    ASSERT_TRUE(model.store->FixModel()) << model.Messages();
    // The same inputs that failed a moment ago now pass, because the fixed model allows the
    // fallback: (0, 0, 1) × (1, 0, 0) = (0, 1, 0).
    ASSERT_TRUE(v->Verify());
    ASSERT_TRUE(v->Recalculate());
    ExpectNear(v->direction, {0, 1, 0});  // a x X
    model.store->ReleaseModel();
}

}  // namespace

namespace {

using namespace vectorplane_test;

TEST(Vector, DependenciesAreTheUnionOfTheInputsOrTheBodyAlone)
{
    VectorPlaneModel model;
    auto* b1 = new MovingBody();
    auto* b2 = new MovingBody();
    model.root->AddChild(b1, false, false);
    model.root->AddChild(b2, false, false);
    ASSERT_EQ(model.Read("vector a = vector(1, 0, 0); vector b = vector(0, 1, 0); vector c = vectorVXV(a, b);"
                         "vector r = reverse(c); vector k = copy(a);"),
              0);
    dmsVector* a = model.VectorNamed("a");
    dmsVector* b = model.VectorNamed("b");
    a->body = b1;
    b->body = b2;
    // r has no body of its own and reaches b1 and b2 through two steps: its input c, then c's
    // inputs a and b.
    const DependencySets sets = model.VectorNamed("r")->CollectDependencies();
    EXPECT_EQ(sets.bodies, (DependencySets::BodySet{static_cast<Part*>(b1), static_cast<Part*>(b2)}));
    // A copy depends on nothing but a body it is fixed on.
    EXPECT_TRUE(model.VectorNamed("k")->CollectDependencies().Empty());
    a->body = nullptr;
    b->body = nullptr;
}

TEST(Vector, AnInternalUnnamedStartPointCountsAsNotGiven)
{
    VectorPlaneModel model;
    auto* given = model.AddPoint("S", {5, 5, 5});
    ASSERT_EQ(model.Read("vector v = vector(1, 0, 0, point = S);"), 0);
    dmsVector* v = model.VectorNamed("v");
    ASSERT_TRUE(v->BringUpToDate());
    ExpectNear(v->startPoint, {5, 5, 5});
    auto* internal = new TestPoint();
    internal->position = {9, 9, 9};
    // The point is both marked internal and left without a name, as it is added by AddChild alone
    // and not through the fixture's Add, which registers one.
    internal->MarkInternal();
    model.root->AddChild(internal, false, false);
    // Slot 3 is the start point, after the three coordinates. The point's position (9, 9, 9) must
    // be ignored, and the start falls back to the origin.
    v->SetParam(3, internal);
    ASSERT_TRUE(v->Verify());
    ExpectNear(v->startPoint, {0, 0, 0});
    (void)given;
}

}  // namespace

namespace {

using namespace vectorplane_test;

TEST(Vector, ReleaseRestoresTheDesignValuesAlsoOnABodyWithoutAFrame)
{
    VectorPlaneModel model;
    // A body the construction objects cannot read a frame from.
    auto* body = new dmsImage(dmsType::BODY, dmsMethod::DEFINE, 0, std::nullopt, nullptr);
    model.root->AddChild(body, false, false);
    ASSERT_EQ(model.Read("vector v = vector(0, 3, 0);"), 0);
    dmsVector* v = model.VectorNamed("v");
    v->body = body;
    ASSERT_TRUE(model.store->FixModel()) << model.Messages();
    ASSERT_TRUE(model.store->ReleaseModel());
    ExpectNear(v->direction, {0, 1, 0});
    v->body = nullptr;
}

}  // namespace

namespace {

using namespace vectorplane_test;

TEST(Vector, ASlotChangedSinceTheCheckIsNotComputedThroughTheOldLink)
{
    VectorPlaneModel model;
    ASSERT_EQ(model.Read("vector a = vector(1, 0, 0); vector b = vector(0, 1, 0); vector v = reverse(a);"), 0);
    dmsVector* v = model.VectorNamed("v");
    // The slot now names b, but the link made at the last check still leads to a. BringUpToDate
    // therefore has to fail rather than compute from either.
    v->SetParam(0, model.Find("b"));
    EXPECT_FALSE(v->BringUpToDate());
    // The last good result, the reverse of a, stays in place. Verify then links the slot anew and
    // gives the reverse of b.
    ExpectNear(v->direction, {-1, 0, 0});
    ASSERT_TRUE(v->Verify());
    ExpectNear(v->direction, {0, -1, 0});
}

}  // namespace

namespace {

using namespace vectorplane_test;

TEST(Vector, WhileFixedItFollowsOnlyWhenItsLevelsCounterMoved)
{
    VectorPlaneModel model;
    auto* body = new MovingBody();  // not listed: the fixed model needs no ground for it
    model.root->AddChild(body, false, false);
    ASSERT_EQ(model.Read("vector v = vector(1, 0, 0);"), 0);
    dmsVector* v = model.VectorNamed("v");
    v->body = body;
    ASSERT_TRUE(v->Verify());
    ASSERT_TRUE(model.store->FixModel()) << model.Messages();
    // This first update under the fixed model stores a direction and the counter it belongs to,
    // while the body is still unturned. The checks that follow compare against that state.
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(v->BringUpToDate());
    // The body turns, but the counter of level 2 stays: the cached direction is kept.
    axisRotationMatrix(2, kPi / 2, body->Motion().globalFrame.axes);
    ASSERT_TRUE(v->BringUpToDate());
    ExpectNear(v->direction, {1, 0, 0});
    // Another level's counter changes nothing either; level 2's does.
    CurrentCalcStamps()->MarkLevelChanged(3);
    ASSERT_TRUE(v->BringUpToDate());
    ExpectNear(v->direction, {1, 0, 0});
    // The body has not moved since the turn above. The mark alone makes the vector read the frame
    // again, and (1, 0, 0) becomes (0, 1, 0).
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(v->BringUpToDate());
    ExpectNear(v->direction, {0, 1, 0});
    ASSERT_TRUE(model.store->ReleaseModel());
    v->body = nullptr;
}

}  // namespace
