// The point classes in a model: coordinate points in the assembly's and a node's frame, the derived
// constructions against closed forms, their messages, marker styles, update levels, dependencies and
// the following of a body.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/construction/PointCoordinates.h"
#include "geometry/construction/PointDerived.h"
#include "model/core/CalcStamps.h"
#include "model/language/ObjectFactory.h"
#include "tests/geometry/construction/PointFixture.h"

namespace {

// Points are built from parameter objects in a model, and their positions are compared with closed
// forms, or the construction is expected to be refused with a given code while the last good
// position stays. The fixture's Point helper makes the object, fills its slots in order and
// reports success through ok. Update checks the slots, binds them and computes; BringUpToDate
// works with what is already bound. Between FixModel and ReleaseModel the level counters of the
// calculation stamps decide what is recomputed, so tests that move something by hand mark the
// level themselves. ResetMessages goes before a step whose codes are examined.
constexpr double pi = std::numbers::pi;

using PointClasses = PointTest;

TEST_F(PointClasses, CoordinatePointsInTheModelFrame)
{
    bool ok = false;
    auto* cart = Point<dmsPointDef>("P0", {Value("x", 1, "m"), Value("y", -2, "m"), Value("z", 3, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(cart->position, {1, -2, 3});
    // The slots are angle, radius and height: (2 cos(pi/2), 2 sin(pi/2), 1) = (0, 2, 1).
    auto* cyl = Point<dmsPointCYL>("P1", {Value("a", pi / 2, "rad"), Value("r", 2, "m"), Value("h", 1, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(cyl->position, {0, 2, 1});
    auto* sph =
        Point<dmsPointSPH>("P2", {Value("f", pi / 2, "rad"), Value("t", pi / 2, "rad"), Value("rho", 3, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(sph->position, {0, 3, 0});
    // With the second angle zero the point lies on the Z axis, and the first angle has no
    // influence.
    auto* pole = Point<dmsPointSPH>("P3", {Value("f0", 0, "rad"), Value("t0", 0, "rad"), Value("r3", 3, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(pole->position, {0, 0, 3});
    // millimetres have the dimension of metres
    auto* mm = Point<dmsPointDef>("P4", {Value("xm", 0.25, "mm"), Value("ym", 0, "m"), Value("zm", 0, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(mm->position, {0.25, 0, 0});
    EXPECT_TRUE(Codes().empty());
}

TEST_F(PointClasses, AssemblyPlacementMovesTheLocalPoint)
{
    // The matrix is written row by row and sends (x, y, z) to (-y, x, z). The local point (1,0,2)
    // becomes (0,1,2), and the origin (1,0,0) is then added. The placement is set before the point
    // is made, as the point is computed on creation.
    root->placement.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    root->placement.origin = {1, 0, 0};
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 0, "m"), Value("z", 2, "m")});
    ExpectAt(p->position, {1, 1, 2});
}

TEST_F(PointClasses, NodePointsUseTheNodeFrame)
{
    auto* node = Make<TestNode>("N");
    node->frame.origin = {1, 2, 3};
    node->frame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};  // turned by pi/2 about z
    bool ok = false;
    // Slot 0 is the node, which shifts the coordinates to slots 1 to 3. Local (1,0,0) turns to
    // (0,1,0), and with the node's origin added it is (1,3,3).
    auto* p = Point<dmsPointN>("P", {node, Value("x", 1, "m"), Value("y", 0, "m"), Value("z", 0, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(p->position, {1, 3, 3});
    auto* c = Point<dmsPointNCYL>("C", {node, Value("a", pi, "rad"), Value("r", 2, "m"), Value("h", 1, "m")}, &ok);
    EXPECT_TRUE(ok);
    // The turn takes (-2, 0, 1) to (0, -2, 1) before the origin (1,2,3) is added.
    ExpectAt(c->position, {1, 0, 4});  // local (-2, 0, 1)
    auto* s =
        Point<dmsPointNSPH>("S", {node, Value("f", 0, "rad"), Value("t", pi / 2, "rad"), Value("q", 1, "m")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(s->position, {1, 3, 3});  // local (1, 0, 0)

    // a node that cannot be brought up to date fails the point, reported (5,100)
    node->fail = true;
    ResetMessages();
    // A copy, not a reference, so that it would reveal a position overwritten by the failed
    // update.
    const Vector3 before = p->position;
    EXPECT_FALSE(p->Update());
    EXPECT_TRUE(HasCode(5, 100));
    ExpectAt(p->position, before);
}

TEST_F(PointClasses, CoordinateOfAnotherDimensionIsNamedInTheMessage)
{
    // Starts as the opposite of what is expected, so the false below must come from the call.
    bool ok = true;
    auto* angle = Value("ang", 1, "rad");
    Point<dmsPointDef>("P", {angle, Value("y", 0, "m"), Value("z", 0, "m")}, &ok);
    EXPECT_FALSE(ok);
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->group, 5);
    EXPECT_EQ(Last()->code, 103);
    // The arguments name the offending value first and the point second. The last two must differ
    // from each other, or the message would not explain the mismatch.
    ASSERT_EQ(Last()->args.size(), 4u);
    EXPECT_EQ(Last()->args[0], "ang");
    EXPECT_EQ(Last()->args[1], "P");
    EXPECT_NE(Last()->args[2], Last()->args[3]);
    // a cylindrical angle in metres as well
    ResetMessages();
    Point<dmsPointCYL>("C", {Value("len", 1, "m"), Value("r", 1, "m"), Value("h", 0, "m")}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(5, 103));
}

TEST_F(PointClasses, MissingOrWrongKindParametersFailTheCheck)
{
    auto* node = Make<TestNode>("N");
    auto* vector = Make<TestVector>("V");
    auto* x = Value("x", 0, "m");
    // The parameters go into the slots in order; slots beyond the end of the list stay empty.
    struct Case {
        const char* label;
        BaseFixablePoint* point;
        std::vector<dmsPassport*> params;
    };
    // These objects come from Make and not from Point, so their first update is the one in the
    // loop. A null in the middle, no parameters at all and objects of the wrong kind must all end
    // in the same code.
    Case cases[] = {
        {"empty coordinate", Make<dmsPointDef>("A"), {x, nullptr, x}},
        {"no parameters", Make<dmsPointSPH>("B"), {}},
        {"vector as node", Make<dmsPointN>("C"), {vector, x, x, x}},
        {"node as value", Make<dmsPointDef>("D"), {x, node, x}},
        {"value as point", Make<dmsPointMove>("E"), {x, vector, x}},
        {"node as plane", Make<dmsPointMirror>("F"), {Make<dmsPointDef>("G"), node}},
        {"missing second line", Make<dmsPointFromLines>("H"), {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        ResetMessages();
        int i = 0;
        for (dmsPassport* p : c.params)
            c.point->SetParam(i++, p);
        // The failure has to come from the check of the slots, before a parameter is used as
        // something it is not.
        EXPECT_FALSE(c.point->Update());
        EXPECT_TRUE(HasCode(5, 1));
    }
}

TEST_F(PointClasses, MoveAlongAVector)
{
    auto* base = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 3, "m")});
    auto* v = Make<TestVector>("V");
    v->direction = {0, 0, 1};
    bool ok = false;
    // The result is the base plus distance times direction: 3 + 2 = 5 in Z.
    ExpectAt(Point<dmsPointMove>("M1", {base, v, Value("d", 2, "m")}, &ok)->position, {1, 2, 5});
    EXPECT_TRUE(ok);
    ExpectAt(Point<dmsPointMove>("M2", {base, v, Value("d0", 0, "m")})->position, {1, 2, 3});
    // A negative distance is valid and goes against the vector.
    ExpectAt(Point<dmsPointMove>("M3", {base, v, Value("dn", -1, "m")})->position, {1, 2, 2});
    ExpectAt(Point<dmsPointMove>("M4", {base, v, Value("dmm", 0.5, "mm")})->position, {1, 2, 3.5});
    ResetMessages();
    // An angle cannot serve as the distance, so the dimension check refuses it.
    Point<dmsPointMove>("M5", {base, v, Value("da", 1, "rad")}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(5, 103));
}

TEST_F(PointClasses, MirrorInAPlaneWithAnOffset)
{
    auto* plane = Make<TestPlane>("PL");
    // The point at z = 5 is 3 above the plane z = 2 and lands 3 below it, at 5 - 2 * 3 = -1. The
    // plane's origin is far off in X and Y to show that only the distance along the normal counts.
    plane->Set({5, -7, 2}, {0, 0, 1});
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 5, "m")});
    ExpectAt(Point<dmsPointMirror>("M", {p, plane})->position, {1, 2, -1});
    // A point in the plane has distance 0 and must be returned unchanged.
    auto* inPlane = Point<dmsPointDef>("Q", {Value("a", 4, "m"), Value("b", 4, "m"), Value("c", 2, "m")});
    ExpectAt(Point<dmsPointMirror>("M2", {inPlane, plane})->position, {4, 4, 2});
}

TEST_F(PointClasses, RotateAboutTheVectorsLine)
{
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 0, "m"), Value("z", 0, "m")});
    auto* axis = Make<TestVector>("A");
    axis->direction = {0, 0, 1};
    ExpectAt(Point<dmsPointRotate>("R1", {p, axis, Value("q", pi / 2, "rad")})->position, {0, 1, 0});
    // The axis now runs through (2,0,0). The point's offset from it, (-1,0,0), is turned by pi
    // into (1,0,0), giving (3,0,0); a turn about the origin would give (-1,0,0).
    axis->start = {2, 0, 0};
    ExpectAt(Point<dmsPointRotate>("R2", {p, axis, Value("h", pi, "rad")})->position, {3, 0, 0});
    ResetMessages();
    bool ok = true;
    Point<dmsPointRotate>("R3", {p, axis, Value("m", 1, "m")}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(5, 103));
}

TEST_F(PointClasses, ProjectionOnAPlane)
{
    auto* plane = Make<TestPlane>("XY");
    plane->Set({3, 3, 0}, {0, 0, 1});
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 3, "m")});
    bool ok = false;
    auto* orthogonal = Point<dmsPointToPlane>("O", {p, plane}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(orthogonal->position, {1, 2, 0});
    auto* slant = Make<TestVector>("S");
    // Going down along this direction changes X by as much as Z, so the point at height 3 reaches
    // the plane 3 further along X, at 1 + 3 = 4.
    slant->direction = {std::sqrt(0.5), 0, -std::sqrt(0.5)};
    ExpectAt(Point<dmsPointToPlane>("D", {p, plane, slant})->position, {4, 2, 0});
    // a default the program made counts as not given
    auto* made = Make<TestVector>("");
    made->MarkInternal();
    // This direction lies in the plane, so using it would fail. The orthogonal result shows that
    // it was ignored.
    made->direction = {1, 0, 0};
    ExpectAt(Point<dmsPointToPlane>("I", {p, plane, made})->position, {1, 2, 0});
    // a direction parallel to the plane: (9,0), then (5,100), and the position stays
    auto* parallel = Make<TestVector>("PV");
    parallel->direction = {1, 0, 0};
    // Made without a direction first, so that there is a good position to keep when the bad
    // direction is put in.
    auto* q = Point<dmsPointToPlane>("F", {p, plane});
    ResetMessages();
    q->SetParam(2, parallel);
    EXPECT_FALSE(q->Update());
    // The exact list also fixes the order: the geometric cause first, then the general failure of
    // the update.
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{9, 0}, {5, 100}}));
    ExpectAt(q->position, {1, 2, 0});
}

TEST_F(PointClasses, PointOnASegment)
{
    auto* a = Point<dmsPointDef>("A", {Value("x", 0, "m"), Value("y", 0, "m"), Value("z", 0, "m")});
    auto* b = Point<dmsPointDef>("B", {Value("bx", 2, "m"), Value("by", 4, "m"), Value("bz", 6, "m")});
    ExpectAt(Point<dmsPointOnRay>("M", {a, b, Value("half", 0.5, "")})->position, {1, 2, 3});
    // The parameter is a ratio and not limited to the segment: 2 goes as far beyond B as B is from
    // A.
    ExpectAt(Point<dmsPointOnRay>("E", {a, b, Value("two", 2, "")})->position, {4, 8, 12});
    // Both ends are the same point. No direction is needed, so any ratio gives that point and no
    // error.
    ExpectAt(Point<dmsPointOnRay>("S", {a, a, Value("any", 7, "")})->position, {0, 0, 0});
    bool ok = true;
    ResetMessages();
    // The ratio must be without dimension, so a length is refused although its number would be
    // usable.
    Point<dmsPointOnRay>("U", {a, b, Value("len", 0.5, "m")}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(5, 103));
}

TEST_F(PointClasses, MassCentreOfBodies)
{
    auto* b1 = Make<MassBody>("B1");
    b1->mass = 1;
    b1->centre = {0, 0, 0};
    auto* b2 = Make<MassBody>("B2");
    b2->mass = 3;
    b2->centre = {1, 0, 0};
    // Centres are given in the body's own frame, so (1,0,0) becomes (4,0,0) here. The mass centre
    // is then (1 * 0 + 3 * 4) / (1 + 3) = 3 in X.
    b2->Motion().globalFrame.origin = {3, 0, 0};  // global centre (4, 0, 0)
    auto* light = Make<MassBody>("B3");
    // No mass is set for this body. Its distant centre would show up clearly in the result if it
    // were weighed.
    light->centre = {100, 100, 100};
    auto* list = Make<dmsObjList>("L", methodcode::DEFINE, 1);
    auto* plain = Make<dmsList>("");
    plain->SetElement(0, b1);
    plain->SetElement(1, b2);
    plain->SetElement(2, light);
    // The bodies sit in a plain list, and that list is slot 0 of the list object the point
    // receives.
    list->SetParam(0, plain);
    bool ok = false;
    auto* centre = Point<dmsPointMassCenter>("C", {list}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(centre->position, {3, 0, 0});
    // Level 2 because the result changes with the positions of the bodies during a run.
    EXPECT_EQ(centre->UpdateLevel(), 2);
    // The body without mass is still a dependency: what the point depends on is decided by the
    // list, not by the weights.
    EXPECT_EQ(centre->CollectDependencies().bodies,
              (DependencySets::BodySet{static_cast<Part*>(b1), static_cast<Part*>(b2), static_cast<Part*>(light)}));

    auto* zero = Make<dmsObjList>("Z", methodcode::DEFINE, 1);
    auto* zeroPlain = Make<dmsList>("");
    zeroPlain->SetElement(0, light);
    zero->SetParam(0, zeroPlain);
    // With a total mass of zero there is nothing to divide by; the result is the origin and not
    // NaN.
    ExpectAt(Point<dmsPointMassCenter>("C0", {zero})->position, {0, 0, 0});

    auto* wrong = Make<dmsObjList>("W", methodcode::DEFINE, 1);
    auto* wrongPlain = Make<dmsList>("");
    wrongPlain->SetElement(0, b1);
    // One node among the bodies is enough to refuse the whole list, even though the first element
    // is valid.
    wrongPlain->SetElement(1, Make<TestNode>("N"));
    wrong->SetParam(0, wrongPlain);
    ResetMessages();
    Point<dmsPointMassCenter>("CW", {wrong}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(16, 13));
}

TEST_F(PointClasses, CopyFollowsWhileEditedAndKeepsItsPlaceDuringARun)
{
    auto* x = Value("x", 1, "m");
    auto* source = Point<dmsPointDef>("S", {x, Value("y", 2, "m"), Value("z", 3, "m")});
    auto* copy = Point<dmsPointCopy>("C", {source});
    ExpectAt(copy->position, {1, 2, 3});
    // Level 0 and no dependencies, since the copy stands still once the model is fixed.
    EXPECT_EQ(copy->UpdateLevel(), 0);
    EXPECT_TRUE(copy->CollectDependencies().Empty());
    x->SetWithUnit(5, parseUnitExpression("m").unit, true, false);
    // Only the copy is asked; it has to bring its source up to date itself to see the new
    // coordinate.
    ASSERT_TRUE(copy->BringUpToDate());
    ExpectAt(copy->position, {5, 2, 3});

    ASSERT_TRUE(store->FixModel());
    // Overwritten directly, so a copy that read its source again would end at (9,9,9).
    source->position = {9, 9, 9};
    CurrentCalcStamps()->MarkLevelChanged(0);
    // Recalculate asks for the computation outright, so the copy itself has to hold its place and
    // does not merely skip the work.
    ASSERT_TRUE(copy->Recalculate());
    ExpectAt(copy->position, {5, 2, 3});
}

TEST_F(PointClasses, CrossingOfTwoLines)
{
    auto* p1 = Point<dmsPointDef>("P1", {Value("a", 0, "m"), Value("b", 0, "m"), Value("c", 0, "m")});
    auto* p2 = Point<dmsPointDef>("P2", {Value("d", 1, "m"), Value("e", 1, "m"), Value("f", 0, "m")});
    auto* vx = Make<TestVector>("VX");
    vx->direction = {1, 0, 0};
    auto* vy = Make<TestVector>("VY");
    vy->direction = {0, 1, 0};
    bool ok = false;
    // The first line is the X axis and the second runs along Y through (1,1,0), so they cross in
    // (1,0,0).
    ExpectAt(Point<dmsPointIntersectLines>("X", {p1, vx, p2, vy}, &ok)->position, {1, 0, 0});
    EXPECT_TRUE(ok);
    ResetMessages();
    // Lines starting from the same point are refused with a code of their own, although their
    // directions differ.
    Point<dmsPointIntersectLines>("Same", {p1, vx, p1, vy}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 8));
    ResetMessages();
    // Parallel directions give no single crossing and are told apart by (9,9).
    Point<dmsPointIntersectLines>("Par", {p1, vx, p2, vx}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 9));
}

TEST_F(PointClasses, CommonPointOfThreePlanes)
{
    auto* px = Make<TestPlane>("PX");
    px->Set({2, 0, 0}, {1, 0, 0});
    auto* py = Make<TestPlane>("PY");
    py->Set({0, -3, 0}, {0, 1, 0});
    auto* pz = Make<TestPlane>("PZ");
    pz->Set({0, 0, 0.5}, {0, 0, 1});
    bool ok = false;
    // The planes are x = 2, y = -3 and z = 0.5, so the coordinates can be read off.
    ExpectAt(Point<dmsPointFromPlanes>("X", {px, py, pz}, &ok)->position, {2, -3, 0.5});
    EXPECT_TRUE(ok);
    auto* px2 = Make<TestPlane>("PX2");
    // The plane x = 7 with its normal reversed is parallel to the first one. The opposite sign of
    // the normal must not make the three look independent.
    px2->Set({7, 0, 0}, {-1, 0, 0});
    ResetMessages();
    Point<dmsPointFromPlanes>("None", {px, py, px2}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Codes(), (std::vector<std::pair<int, int>>{{9, 10}, {5, 100}}));
}

TEST_F(PointClasses, PointsOnCirclesAreComputedOrRefusedWithTheirMessage)
{
    auto* c1 = Point<dmsPointDef>("C1", {Value("a", 0, "m"), Value("b", 0, "m"), Value("c", 0, "m")});
    auto* c2 = Point<dmsPointDef>("C2", {Value("d", 1, "m"), Value("e", 0, "m"), Value("f", 0, "m")});
    auto* far = Point<dmsPointDef>("F", {Value("g", 2, "m"), Value("h", 0, "m"), Value("i", 0, "m")});
    auto* n = Make<TestVector>("N");
    n->direction = {0, 0, 1};
    // The height of a triangle with sides of 1: circles of radius 1 whose centres are 1 apart meet
    // at x = 0.5 and y = +-sqrt(1 - 0.25).
    const double s3 = std::sqrt(3.0) / 2.0;
    bool ok = false;
    // Two points satisfy the radii; with the normal along +Z the one with positive Y is chosen.
    ExpectAt(Point<dmsPointIntersectionCC>("I", {c1, Value("r1", 1, "m"), c2, Value("r2", 1, "m"), n}, &ok)->position,
             {0.5, s3, 0});
    EXPECT_TRUE(ok);
    // From distance 2 to a circle of radius 1 the touching point lies at an angle whose cosine is
    // 1/2, which is the same point as above.
    ExpectAt(Point<dmsPointTangentC>("T", {c1, Value("r", 1, "m"), far, n}, &ok)->position, {0.5, s3, 0});
    EXPECT_TRUE(ok);
    // With equal radii the common tangent is parallel to the line of centres and touches the first
    // circle straight above its centre.
    ExpectAt(Point<dmsPointTangentCC>("E", {c1, Value("r3", 0.5, "m"), c2, Value("r4", 0.5, "m"), n}, &ok)->position,
             {0, 0.5, 0});
    EXPECT_TRUE(ok);
    // refusals: a tangent from inside the circle, a negative radius, circles that do not meet
    ResetMessages();
    // The point is 2 from the centre of a circle of radius 3, so no tangent passes through it.
    Point<dmsPointTangentC>("In", {c1, Value("r5", 3, "m"), far, n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 3));
    ResetMessages();
    Point<dmsPointIntersectionCC>("Neg", {c1, Value("r6", -1, "m"), c2, Value("r7", 1, "m"), n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 2));
    ResetMessages();
    // The radii add up to 0.4 while the centres are 2 apart.
    Point<dmsPointIntersectionCC>("Apart", {c1, Value("r8", 0.2, "m"), far, Value("r9", 0.2, "m"), n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 3));
    // circles about one centre; a tangent from the centre itself
    ResetMessages();
    Point<dmsPointIntersectionCC>("Same", {c1, Value("r10", 1, "m"), c1, Value("r11", 2, "m"), n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 1));
    ResetMessages();
    Point<dmsPointTangentCC>("SameT", {c1, Value("r12", 1, "m"), c1, Value("r13", 2, "m"), n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 1));
    ResetMessages();
    // The centre also lies inside the circle, but it is reported as (9,4) and not as the (9,3) of
    // other inner points.
    Point<dmsPointTangentC>("AtCentre", {c1, Value("r14", 1, "m"), c1, n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(9, 4));
    ResetMessages();
    Point<dmsPointTangentC>("Rad", {c1, Value("rad", 1, "rad"), c2, n}, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(HasCode(5, 103));
    // The wrong dimension is found in the check, so the general failure of the computation must
    // not be reported as well.
    EXPECT_FALSE(HasCode(5, 100));
}

TEST_F(PointClasses, FailedCircleConstructionKeepsThePreviousPosition)
{
    auto* c1 = Point<dmsPointDef>("C1", {Value("a", 0, "m"), Value("b", 0, "m"), Value("c", 0, "m")});
    auto* c2 = Point<dmsPointDef>("C2", {Value("d", 1, "m"), Value("e", 0, "m"), Value("f", 0, "m")});
    auto* n = Make<TestVector>("N");
    n->direction = {0, 0, 1};
    auto* r2 = Value("r2", 1, "m");
    bool ok = false;
    auto* p = Point<dmsPointIntersectionCC>("I", {c1, Value("r1", 1, "m"), c2, r2, n}, &ok);
    ASSERT_TRUE(ok);
    // The value changes behind a link that is already bound. A circle of radius 5 now encloses the
    // first one: the crossing would need x = (1 + 1 - 25) / 2 = -11.5, and the root of 1 - 11.5
    // squared does not exist.
    r2->SetValue(5.0);
    EXPECT_FALSE(p->Update());
    // Tested separately so that a NaN written before the failure was noticed is reported plainly.
    EXPECT_TRUE(std::isfinite(p->position.y));
    ExpectAt(p->position, {0.5, std::sqrt(3.0) / 2.0, 0});
}

TEST_F(PointClasses, MarkerStyleFromTheStyleKey)
{
    struct Case {
        int32_t flag;
        bool internal;
        int expected;
    } cases[] = {
        {dmsFlag::flagCROSS, false, 1},
        {dmsFlag::flagTHICKDOT, false, 2},
        {dmsFlag::flagDOT, false, 0},
        {dmsFlag::flagCROSS, true, 0},  // a default the program made counts as not given
    };
    auto* x = Value("x", 0, "m");
    int n = 0;
    for (const auto& c : cases) {
        auto* style = Make<dmsFLAG>(c.internal ? "" : "s" + std::to_string(n), 0);
        style->SetFlag(c.flag);
        if (c.internal)
            style->MarkInternal();
        // The style is the optional fourth slot. One value serves all three coordinates, since
        // only the marker matters here.
        auto* p = Point<dmsPointDef>("P" + std::to_string(n++), {x, x, x, style});
        EXPECT_EQ(p->markerStyle, c.expected) << c.flag;
        auto* ref = Point<dmsPointRef>("R" + std::to_string(n), {p});
        // A reference shows the marker of its point, having no style of its own here.
        EXPECT_EQ(ref->markerStyle, c.expected);
    }
    // a style taken away gives the dot again
    auto* style = Make<dmsFLAG>("cross", 0);
    style->SetFlag(dmsFlag::flagCROSS);
    auto* p = Point<dmsPointDef>("Q", {x, x, x, style});
    EXPECT_EQ(p->markerStyle, 1);
    p->SetParam(3, nullptr);
    // Emptying the slot is not enough by itself; the update has to derive the marker again from
    // what is there.
    ASSERT_TRUE(p->Update());
    EXPECT_EQ(p->markerStyle, 0);
}

TEST_F(PointClasses, ReferenceTakesThePositionOfItsPoint)
{
    auto* x = Value("x", 1, "m");
    auto* p = Point<dmsPointDef>("P", {x, Value("y", 2, "m"), Value("z", 3, "m")});
    bool ok = false;
    auto* ref = Point<dmsPointRef>("R", {p}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(ref->position, {1, 2, 3});
    // The referenced point is on no body, so the reference has none to pass on.
    EXPECT_TRUE(ref->CollectDependencies().Empty());
    x->SetWithUnit(4, parseUnitExpression("m").unit, true, false);
    // Unlike the fixed place of a copy, this is a plain pass-through: the new X must travel from
    // the value through the point to the reference.
    ASSERT_TRUE(ref->BringUpToDate());
    ExpectAt(ref->position, {4, 2, 3});
}

// A parameter set to one of the object's own users closes a cycle: the computation is refused with the
// cycle named, instead of calling itself until the stack runs out; the cycle opened again computes.
TEST_F(PointClasses, ACycleOfParametersIsRefusedNamingIt)
{
    auto* base = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 3, "m")});
    auto* v = Make<TestVector>("V");
    v->direction = {0, 0, 1};
    auto* a = Point<dmsPointMove>("A", {base, v, Value("d", 2, "m")});
    auto* b = Point<dmsPointMove>("B", {a, v, Value("d2", 3, "m")});
    // A adds 2 and B adds 3 along Z: 3 + 2 + 3 = 8.
    ExpectAt(b->position, {1, 2, 8});
    ResetMessages();
    // Setting the parameter is accepted even though it closes the cycle; the refusal comes with
    // the update.
    ASSERT_TRUE(a->SetParam(0, b));
    EXPECT_FALSE(a->Update());
    ExpectAt(a->position, {1, 2, 5});  // the last good position stays
    const LogMessage* cycle = nullptr;
    // Messages may already have been passed on to the fixture or may still be in the log, so both
    // places are searched.
    for (const LogMessage& m : flushed)
        if (m.group == 5 && m.code == 108)
            cycle = &m;
    for (const LogMessage& m : MessageLog::instance().entries())
        if (m.group == 5 && m.code == 108)
            cycle = &m;
    ASSERT_NE(cycle, nullptr);
    ASSERT_EQ(cycle->args.size(), 2u);
    EXPECT_EQ(cycle->args[0], FullDottedName(a));
    // The path starts and ends with the object whose update was asked for, so the whole cycle can
    // be read from it.
    EXPECT_EQ(cycle->args[1], FullDottedName(a) + " -> " + FullDottedName(b) + " -> " + FullDottedName(a));
    // What the points depend on is collected once round the cycle.
    const DependencySets sets = a->CollectDependencies();
    EXPECT_TRUE(sets.bodies.empty());
    // A point moved along the vector from itself: the shortest cycle.
    ResetMessages();
    ASSERT_TRUE(a->SetParam(0, a));
    EXPECT_FALSE(a->Update());
    EXPECT_TRUE(HasCode(5, 108));
    ResetMessages();
    ASSERT_TRUE(a->SetParam(0, base));
    // A is updated first to bind its new base; B kept its link to A and needs only to be brought
    // up to date.
    EXPECT_TRUE(a->Update());
    EXPECT_TRUE(b->BringUpToDate());
    ExpectAt(b->position, {1, 2, 8});
    EXPECT_TRUE(Codes().empty());
}

TEST_F(PointClasses, FixedPointFollowsItsBodyAndReturnsOnRelease)
{
    auto* body = Make<StandInBody>("body");
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 3, "m")});
    ASSERT_TRUE(Bodies().AddFixable(body, p));
    EXPECT_EQ(p->CollectDependencies().bodies, DependencySets::BodySet{static_cast<Part*>(body)});
    // The point's place in the body is taken here, while the body is still in its starting pose,
    // so the body may be moved only after this.
    ASSERT_TRUE(store->FixModel());
    const Vector3 o{10, -5, 0.5};
    body->Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    body->Motion().globalFrame.origin = o;
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(p->BringUpToDate());
    // The turn takes (1,2,3) to (-2,1,3), and then the body's new origin is added.
    ExpectAt(p->position, Vector3{-2, 1, 3} + o);
    store->ReleaseModel();
    // The release restores the design position by itself, without an update.
    ExpectAt(p->position, {1, 2, 3});
}

TEST_F(PointClasses, NodePointDependsOnTheBodyItsNodeIsFixedOn)
{
    auto* body = Make<StandInBody>("body");
    auto* node = Make<TestNode>("N");
    auto* p = Point<dmsPointN>("P", {node, Value("x", 1, "m"), Value("y", 0, "m"), Value("z", 0, "m")});
    // The point itself is never put on a body in this test. The body must appear through its node,
    // and without an update after the node was fixed.
    EXPECT_TRUE(p->CollectDependencies().bodies.empty());
    ASSERT_TRUE(Bodies().AddFixable(body, node));
    EXPECT_EQ(p->CollectDependencies().bodies, DependencySets::BodySet{static_cast<Part*>(body)});
}

TEST_F(PointClasses, FreePointsRecomputeOnlyWhenTheirLevelMoved)
{
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 3, "m")});
    auto* copy = Point<dmsPointCopy>("C", {p});
    // Both ends are at (1,2,3), so the midpoint is there too.
    auto* onRay = Point<dmsPointOnRay>("R", {p, copy, Value("s", 0.5, "")});
    ASSERT_TRUE(store->FixModel());
    // a level-0 object keeps its geometry during the run, whatever the counters do
    p->position = {7, 7, 7};
    CurrentCalcStamps()->MarkLevelChanged(0);
    ASSERT_TRUE(onRay->BringUpToDate());
    ExpectAt(onRay->position, {1, 2, 3});
}

TEST_F(PointClasses, FactoryMakesEveryPointClass)
{
    const int methods[] = {5,   501, 503, 504, 502, 505, 506, 507, 510, 516,
                           511, 512, 513, 514, 8,   518, 519, 520, 110, 7};
    for (int method : methods) {
        SCOPED_TRACE(method);
        // The created object belongs to the caller, so the pointer releases it at the end of the
        // pass.
        std::unique_ptr<dmsPassport> o(CreateModelObject(typecode::BASE_POINT, method));
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->MethodCode(), method);
        EXPECT_NE(dynamic_cast<BaseFixablePoint*>(o.get()), nullptr);
        // Method 7 is left out of the comparison with the dictionary's parameter count; for the
        // others a difference would mean that text and object disagree about the slots.
        if (method != 7) {
            EXPECT_EQ(o->SlotCount(), dmsDictionary::Instance()->GetParamCount(typecode::BASE_POINT, method));
        }
    }
    // A method number the factory does not know gives null and not some default point.
    EXPECT_EQ(CreateModelObject(typecode::BASE_POINT, 515), nullptr);
}

TEST_F(PointClasses, PointFromCoordinatesPicksClassAndUnits)
{
    // The same three numbers are used for all forms, so only the units and the class may differ
    // between the rows.
    const double c[3] = {pi / 2, 2, 1};
    struct Case {
        CoordinateForm form;
        bool onNode;
        int method;
        const char* units[3];
    } cases[] = {
        {CoordinateForm::Cartesian, false, 5, {"m", "m", "m"}},
        {CoordinateForm::Cylindrical, false, 503, {"rad", "m", "m"}},
        {CoordinateForm::Spherical, false, 504, {"rad", "rad", "m"}},
        {CoordinateForm::Cartesian, true, 505, {"m", "m", "m"}},
        {CoordinateForm::Cylindrical, true, 506, {"rad", "m", "m"}},
        {CoordinateForm::Spherical, true, 507, {"rad", "rad", "m"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.method);
        PointFromCoordinates made = MakePointFromCoordinates(c, k.form, k.onNode);
        // The point and its three values come back as separate objects that the caller owns, hence
        // a pointer for each.
        std::unique_ptr<BaseFixablePoint> point(made.point);
        ASSERT_NE(point, nullptr);
        EXPECT_EQ(point->MethodCode(), k.method);
        // The forms on a node need one more slot, for the node itself.
        EXPECT_EQ(point->SlotCount(), k.onNode ? 7 : 6);
        for (int i = 0; i < 3; ++i) {
            std::unique_ptr<dmsValue> value(made.values[i]);
            EXPECT_DOUBLE_EQ(value->Value(), c[i]);
            EXPECT_TRUE(value->VariableUnit().sameDimension(parseUnitExpression(k.units[i]).unit));
        }
    }
    // the cylindrical point built from them stands at (0, 2, 1)
    PointFromCoordinates made = MakePointFromCoordinates(c, CoordinateForm::Cylindrical, false);
    auto* point = Make<dmsPointCYL>("P");
    for (int i = 0; i < 3; ++i) {
        root->AddChild(made.values[i], false, false);
        // From here the values are held by the model and must not be deleted by the test.
        store->objectList.Append(made.values[i]);
        point->SetParam(i, made.values[i]);
    }
    // The returned point is not needed, as another one takes the values. Deleting it must leave
    // them intact, for the update below reads them.
    delete made.point;
    ASSERT_TRUE(point->Update());
    ExpectAt(point->position, {0, 2, 1});
}

}  // namespace

namespace {

TEST_F(PointClasses, NodeStandsWhereAPointIsAskedFor)
{
    auto* node = Make<TestNode>("N");
    node->frame.origin = {2, 4, 6};
    auto* p = Point<dmsPointDef>("P", {Value("x", 0, "m"), Value("y", 0, "m"), Value("z", 0, "m")});
    bool ok = false;
    // A node can fill a point slot and counts with the origin of its frame: halfway from (0,0,0)
    // to (2,4,6) is (1,2,3).
    auto* mid = Point<dmsPointOnRay>("M", {p, node, Value("s", 0.5, "")}, &ok);
    EXPECT_TRUE(ok);
    ExpectAt(mid->position, {1, 2, 3});
    Vector3 at;
    ASSERT_TRUE(PointPositionOf(*node, at));
    ExpectAt(at, {2, 4, 6});
    // but a vector is no point
    auto* v = Make<TestVector>("V");
    EXPECT_FALSE(PointPositionOf(*v, at));
}

TEST_F(PointClasses, KernelEntityInTheGlobalAndAGivenFrame)
{
    auto* p = Point<dmsPointDef>("P", {Value("x", 1, "m"), Value("y", 2, "m"), Value("z", 3, "m")});
    const auto global = p->copy_rgk_body_in_LSK();
    // The result is optional and its point may be missing too, so both are tested before the
    // coordinates are read.
    ASSERT_TRUE(global && global->GetPoint());
    EXPECT_DOUBLE_EQ(global->GetPoint()->x(), 1);
    EXPECT_DOUBLE_EQ(global->GetPoint()->z(), 3);
    CoordinateFrame frame;
    frame.origin = {1, 0, 0};
    frame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    const auto local = p->copy_rgk_body_in_SK(frame);  // transpose(R) (p - o) = (2, 0, 3)
    ASSERT_TRUE(local && local->GetPoint());
    EXPECT_NEAR(local->GetPoint()->x(), 2, 1e-12);
    EXPECT_NEAR(local->GetPoint()->y(), 0, 1e-12);
    EXPECT_NEAR(local->GetPoint()->z(), 3, 1e-12);
}

}  // namespace

namespace {

// A value of update level 2 (it changes with the state of the mechanism) that counts its reads.
class StateValue : public dmsValue {
public:
    int reads = 0;
    int UpdateLevel() const override { return 2; }
    // Counts before passing the call on, so the counter tells a real recomputation from an answer
    // that was kept.
    bool Value(double& out) override
    {
        ++reads;
        return dmsValue::Value(out);
    }
};

TEST_F(PointClasses, PointOnAStateValueRecomputesByItsLevel)
{
    auto* x = Make<StateValue>("x");
    x->SetWithUnit(1, parseUnitExpression("m").unit, true, false);
    auto* p = Point<dmsPointDef>("P", {x, Value("y", 0, "m"), Value("z", 0, "m")});
    // The point itself has level-0 coordinates in Y and Z; the one changing value raises it to
    // level 2.
    EXPECT_EQ(p->UpdateLevel(), 2);
    // in the design state every call recomputes
    int reads = x->reads;
    ASSERT_TRUE(p->BringUpToDate());
    ASSERT_TRUE(p->BringUpToDate());
    // Exactly one read for each of the two calls.
    EXPECT_EQ(x->reads, reads + 2);
    // while fixed only a move of the level's counter does
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(p->BringUpToDate());
    // Taken after the first call in the fixed state, so it does not matter whether that call still
    // had to compute.
    reads = x->reads;
    ASSERT_TRUE(p->BringUpToDate());
    EXPECT_EQ(x->reads, reads);
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(p->BringUpToDate());
    ASSERT_TRUE(p->BringUpToDate());
    // One mark is good for one recomputation: the second call finds the point current again.
    EXPECT_EQ(x->reads, reads + 1);
}

}  // namespace

namespace {

TEST_F(PointClasses, SlotChangedSinceTheCheckIsNotReadThroughTheOldLink)
{
    auto* a = Point<dmsPointDef>("A", {Value("x", 1, "m"), Value("y", 0, "m"), Value("z", 0, "m")});
    auto* b = Point<dmsPointDef>("B", {Value("u", 5, "m"), Value("v", 0, "m"), Value("w", 0, "m")});
    auto* v = Make<TestVector>("V");
    auto* moved = Point<dmsPointMove>("M", {a, v, Value("d", 1, "m")});
    ExpectAt(moved->position, {2, 0, 0});
    // The slot now holds B, but the point is still bound to A from its last check.
    ASSERT_TRUE(moved->SetParam(0, b));
    ResetMessages();
    // It must refuse instead of quietly computing with the old base, and it must not bind B
    // unchecked either.
    EXPECT_FALSE(moved->BringUpToDate());
    EXPECT_TRUE(HasCode(5, 100));
    ExpectAt(moved->position, {2, 0, 0});
    ASSERT_TRUE(moved->Update());
    // Update has bound the new base: 5 + 1 = 6.
    ExpectAt(moved->position, {6, 0, 0});

    auto* plane = Make<TestPlane>("XY");
    auto* projected = Point<dmsPointToPlane>("P", {a, plane, v});  // v along x lies in the plane z = 0
    EXPECT_FALSE(projected->Update());
    ASSERT_TRUE(projected->SetParam(2, nullptr));
    EXPECT_FALSE(projected->BringUpToDate());  // still bound to the direction that was taken away
    // With no direction the projection is orthogonal, and A already lies in the plane, so it keeps
    // its coordinates.
    ASSERT_TRUE(projected->Update());
    ExpectAt(projected->position, {1, 0, 0});
}

}  // namespace
