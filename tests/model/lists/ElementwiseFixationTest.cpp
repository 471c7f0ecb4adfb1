// A list fixed element by element onto a list of bodies: element i follows body i, the fixation is
// refused whole or undone whole, and it ends from either side. Also the element type check other
// objects make on a list, and enumerated lists built in code: items stored directly, and an unnamed
// leading item the model text could not name.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CalcStamps.h"
#include "geometry/construction/PointCoordinates.h"
#include "geometry/construction/PointDerived.h"
#include "model/core/dmsNameTable.h"
#include "model/lists/dmsEnumList.h"
#include "model/variables/dmsBaseVariable.h"
#include "tests/geometry/construction/PointFixture.h"

namespace {

// The body that refuses what is fixed on it (null: none refuses).
dmsPassport* refusingBody = nullptr;

// Takes the place of the plain add hook so that a test can make one body fail. The comparison
// comes first, so a refused body is not touched at all; with refusingBody null a real body goes
// straight on to StandInBody::Add.
bool AddUnlessRefused(dmsPassport* body, IFixable* fixable)
{
    return body != refusingBody && StandInBody::Add(body, fixable);
}

class ElementwiseFixation : public PointTest {
protected:
    // The base set-up runs first, so the two hooks assigned after it are the ones in force.
    // refusingBody is a global that outlives a test, hence the reset: a body left there by one
    // test would otherwise carry over into the next.
    void SetUp() override
    {
        PointTest::SetUp();
        refusingBody = nullptr;
        // The dynamic_cast yields null for a null pointer as well as for another kind of object,
        // so neither counts as a body here.
        Bodies().IsClassicBody = [](const dmsPassport* o) { return dynamic_cast<const StandInBody*>(o) != nullptr; };
        Bodies().AddFixable = &AddUnlessRefused;
    }

    // Builds a list the way the model does: an unnamed literal holds the items, the enumerated
    // list takes it as parameter 0, and the elements are counted only after Verify. The checks are
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    dmsEnumList* List(const std::string& name, const std::vector<dmsPassport*>& items)
    {
        auto* literal = Make<dmsList>("");
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_TRUE(literal->SetElement(static_cast<int>(i), items[i]));
        auto* list = Make<dmsEnumList>(name);
        EXPECT_TRUE(list->SetParam(0, literal));
        EXPECT_TRUE(list->Verify());
        EXPECT_EQ(list->ElementCount(), static_cast<int>(items.size()));
        return list;
    }

    // Makes a point from three named coordinates in metres; "P1" gives the values "P1x", "P1y" and
    // "P1z".
    dmsPointDef* At(const std::string& name, double x, double y, double z)
    {
        return Point<dmsPointDef>(name,
                                  {Value(name + "x", x, "m"), Value(name + "y", y, "m"), Value(name + "z", z, "m")});
    }

    // Compares addresses as IFixable pointers, which is how the body stores its parts. It tells
    // that a part is present, not how many times.
    static bool Holds(StandInBody* body, IFixable* part)
    {
        return std::find(body->fixables.begin(), body->fixables.end(), part) != body->fixables.end();
    }
};

TEST_F(ElementwiseFixation, EachElementFollowsItsBodyAndTheFixationEndsFromEitherSide)
{
    auto* b1 = Make<StandInBody>("b1");
    auto* b2 = Make<StandInBody>("b2");
    auto* p1 = At("P1", 1, 0, 0);
    auto* p2 = At("P2", 0, 2, 0);
    dmsEnumList* bodies = List("B", {b1, b2});
    dmsEnumList* points = List("L", {p1, p2});

    ASSERT_TRUE(bodies->FixElementwise(points));
    EXPECT_EQ(bodies->ElementwiseState(), dmsObjList::Elementwise::Bodies);
    EXPECT_EQ(bodies->ElementwiseLists(), std::vector<dmsObjList*>{points});
    EXPECT_EQ(points->ElementwiseState(), dmsObjList::Elementwise::Fixed);
    EXPECT_EQ(points->ElementwiseBodies(), bodies);
    EXPECT_EQ(p1->body, b1);
    EXPECT_EQ(p2->body, b2);
    // The two links of a fixed element differ: body is the element's own body, while parent is the
    // list through which it was fixed. The cast selects the list's IFixable side for the
    // comparison.
    EXPECT_EQ(p1->parent, static_cast<IFixable*>(points));
    EXPECT_EQ(p2->parent, static_cast<IFixable*>(points));
    EXPECT_TRUE(Holds(b1, p1) && Holds(b2, p2));

    // b1 shifted by (10, 0, 0); b2 turned a quarter about z (x' = -y, y' = x) and shifted by (0, 5, 0).
    ASSERT_TRUE(store->FixModel());
    // The frames are written by hand instead of being computed by a motion. P1 at (1, 0, 0) moves
    // to (1 + 10, 0, 0) = (11, 0, 0); P2 at (0, 2, 0) turns to (-2, 0, 0) and then shifts to (-2,
    // 5, 0).
    b1->Motion().globalFrame.origin = {10, 0, 0};
    b2->Motion().globalFrame.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    b2->Motion().globalFrame.origin = {0, 5, 0};
    // Nothing announces the direct writes above, so the level is marked as changed before the
    // points are asked to bring themselves up to date.
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(p1->BringUpToDate());
    ASSERT_TRUE(p2->BringUpToDate());
    ExpectAt(p1->position, {11, 0, 0});
    ExpectAt(p2->position, {-2, 5, 0});
    // Closes the FixModel above before the fixation itself is changed.
    store->ReleaseModel();

    // Released from the fixed list's side: both lists are free and the bodies hold nothing.
    points->ReleaseElementwise();
    EXPECT_EQ(points->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_EQ(bodies->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_TRUE(bodies->ElementwiseLists().empty());
    EXPECT_EQ(p1->body, nullptr);
    EXPECT_EQ(p2->parent, nullptr);
    EXPECT_TRUE(b1->fixables.empty() && b2->fixables.empty());

    // Two lists on the same bodies, released from the bodies' side.
    auto* p3 = At("P3", 0, 0, 1);
    auto* p4 = At("P4", 0, 0, 2);
    dmsEnumList* others = List("L2", {p3, p4});
    // The same two lists are fixed a second time, so the release above must have left them fit for
    // use. The bodies then carry a second list beside the first.
    ASSERT_TRUE(bodies->FixElementwise(points));
    ASSERT_TRUE(bodies->FixElementwise(others));
    EXPECT_EQ(bodies->ElementwiseLists().size(), 2u);
    EXPECT_TRUE(Holds(b1, p1) && Holds(b1, p3) && Holds(b2, p2) && Holds(b2, p4));
    // One call from the bodies' side has to free both lists, whereas the call from the fixed side
    // named a single one.
    bodies->ReleaseElementwise();
    EXPECT_EQ(bodies->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_EQ(points->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_EQ(others->ElementwiseState(), dmsObjList::Elementwise::None);
    for (dmsPointDef* p : {p1, p2, p3, p4}) {
        EXPECT_EQ(p->body, nullptr);
        EXPECT_EQ(p->parent, nullptr);
    }
    EXPECT_TRUE(b1->fixables.empty() && b2->fixables.empty());

    // An element detached on its own (as when it is deleted) leaves its body, which keeps no pointer to it.
    ASSERT_TRUE(bodies->FixElementwise(points));
    p1->DetachFromBody();
    EXPECT_EQ(p1->body, nullptr);
    EXPECT_EQ(p1->parent, nullptr);
    EXPECT_TRUE(b1->fixables.empty());
    EXPECT_TRUE(Holds(b2, p2));
    // The release now meets an element that has already left its body; it must still free the
    // other one.
    bodies->ReleaseElementwise();
    EXPECT_TRUE(b2->fixables.empty());
}

TEST_F(ElementwiseFixation, RefusedFixationsFixNothing)
{
    auto* b1 = Make<StandInBody>("b1");
    auto* b2 = Make<StandInBody>("b2");
    auto* p1 = At("P1", 1, 0, 0);
    auto* p2 = At("P2", 0, 1, 0);
    auto* p3 = At("P3", 0, 0, 1);
    dmsEnumList* bodies = List("B", {b1, b2});
    dmsEnumList* pair = List("L", {p1, p2});
    dmsEnumList* three = List("L3", {p1, p2, p3});
    dmsEnumList* notBodies = List("N", {p3, p3});
    auto* q1 = At("Q1", 2, 0, 0);
    auto* q2 = At("Q2", 0, 2, 0);
    dmsEnumList* onBody = List("F", {q1, q2});
    // Here the list itself is the fixable: b1 receives onBody as one part, not q1 and q2
    // separately.
    ASSERT_TRUE(Bodies().AddFixable(b1, onBody));

    struct Case {
        const char* what;
        dmsEnumList* bodies;
        dmsEnumList* list;
    } cases[] = {
        {"lengths differ", bodies, three},
        {"targets are no bodies", notBodies, pair},
        {"list already fixed on a body", bodies, onBody},
        {"a list on itself", bodies, bodies},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.bodies->FixElementwise(c.list)) << c.what;
        EXPECT_EQ(c.bodies->ElementwiseState(), dmsObjList::Elementwise::None) << c.what;
    }
    for (dmsPointDef* p : {p1, p2, p3})
        EXPECT_EQ(p->body, nullptr);
    // Exactly one entry remains, so the refused attempts neither added a point to b1 nor disturbed
    // the fixation made beforehand.
    EXPECT_EQ(b1->fixables, std::vector<IFixable*>{onBody});
    EXPECT_TRUE(b2->fixables.empty());

    // A list fixed element-wise is fixed once; a fixed list takes no lists itself.
    ASSERT_TRUE(bodies->FixElementwise(pair));
    // The bodies stand in reverse order, so a wrongly accepted second fixation would move P1 to b2
    // and P2 to b1, which the last two checks would show.
    dmsEnumList* bodies2 = List("B2", {b2, b1});
    EXPECT_FALSE(bodies2->FixElementwise(pair));
    EXPECT_FALSE(pair->FixElementwise(List("L4", {At("R1", 0, 0, 0), At("R2", 0, 0, 0)})));
    EXPECT_EQ(p1->body, b1);
    EXPECT_EQ(p2->body, b2);
}

TEST_F(ElementwiseFixation, ABodyRefusingTheSecondElementLeavesEveryElementFree)
{
    auto* b1 = Make<StandInBody>("b1");
    auto* b2 = Make<StandInBody>("b2");
    auto* b3 = Make<StandInBody>("b3");
    auto* p1 = At("P1", 1, 0, 0);
    auto* p2 = At("P2", 0, 1, 0);
    auto* p3 = At("P3", 0, 0, 1);
    dmsEnumList* bodies = List("B", {b1, b2, b3});
    dmsEnumList* points = List("L", {p1, p2, p3});
    // The refusing body is the middle one of three, so there is an element on either side of the
    // failure: one that may already be fixed and must be undone, and one that must not be fixed
    // afterwards.
    refusingBody = b2;

    EXPECT_FALSE(bodies->FixElementwise(points));
    for (dmsPointDef* p : {p1, p2, p3}) {
        EXPECT_EQ(p->body, nullptr);
        EXPECT_EQ(p->parent, nullptr);
    }
    EXPECT_TRUE(b1->fixables.empty() && b2->fixables.empty() && b3->fixables.empty());
    EXPECT_EQ(bodies->ElementwiseState(), dmsObjList::Elementwise::None);
    EXPECT_EQ(points->ElementwiseState(), dmsObjList::Elementwise::None);

    // Once the body takes it, the same lists fix.
    refusingBody = nullptr;
    EXPECT_TRUE(bodies->FixElementwise(points));
    EXPECT_EQ(p2->body, b2);
}

// The second argument of CheckElementTypes decides whether a mismatch is reported: the answer is
// the same either way, but only true logs a message. The third is the object named in that
// message.
TEST_F(ElementwiseFixation, ElementTypeCheckNamesTheUserAndTheRequiredType)
{
    auto* p1 = At("P1", 1, 0, 0);
    auto* p2 = At("P2", 0, 1, 0);
    auto* user = Make<StandInBody>("user");
    dmsEnumList* points = List("L", {p1, p2});
    auto* empty = Make<dmsEnumList>("E");
    // A literal without items gives a list without elements, so no element can have the wrong type
    // and the two different types asked for below both pass.
    empty->SetParam(0, Make<dmsList>(""));
    empty->Verify();

    EXPECT_TRUE(points->CheckElementTypes(p1->TypeCode(), true, user));
    EXPECT_TRUE(empty->CheckElementTypes(typecode::SCALAR, true, user));
    EXPECT_TRUE(empty->CheckElementTypes(typecode::STRING, true, user));
    // Clears the log so that the silent check can be shown to leave it empty.
    ResetMessages();
    EXPECT_FALSE(points->CheckElementTypes(typecode::SCALAR, false, user));
    EXPECT_TRUE(Codes().empty());
    EXPECT_FALSE(points->CheckElementTypes(typecode::SCALAR, true, user));
    ASSERT_NE(Last(), nullptr);
    EXPECT_EQ(Last()->group, 16);
    EXPECT_EQ(Last()->code, 13);
    ASSERT_EQ(Last()->args.size(), 2u);
    EXPECT_EQ(Last()->args[0], "user");
    EXPECT_EQ(Last()->args[1], dmsDictionary::Instance()->GetTypeKeyword(typecode::SCALAR));
}

// Only the combination is refused: a move without a name. The same kind with a name passes, and so
// does a value without one.
TEST_F(ElementwiseFixation, ANamedListRefusesAnUnnamedLeadingItemTheTextCannotName)
{
    auto* named = Make<dmsPointMove>("M1");
    auto* unnamedMove = Make<dmsPointMove>("");
    auto* unnamedValue = Make<dmsValue>("");
    auto* p = At("P", 1, 0, 0);
    const struct {
        dmsPassport* first;
        bool accepted;
    } cases[] = {{unnamedMove, false}, {named, true}, {unnamedValue, true}, {p, true}};
    int k = 0;
    for (const auto& c : cases) {
        auto* literal = Make<dmsList>("");
        ASSERT_TRUE(literal->SetElement(0, c.first));
        // The counter gives the lists distinct names, L0 to L3. It is already raised when the
        // checks print it, so a failure on L0 shows 1.
        auto* list = Make<dmsEnumList>("L" + std::to_string(k++));
        ASSERT_TRUE(list->SetParam(0, literal));
        ResetMessages();
        EXPECT_EQ(list->Verify(), c.accepted) << k;
        if (c.accepted) {
            EXPECT_EQ(list->ElementCount(), 1) << k;
            continue;
        }
        ASSERT_NE(Last(), nullptr);
        EXPECT_EQ(Last()->group, 16);
        EXPECT_EQ(Last()->code, 5);
        EXPECT_EQ(Last()->args, std::vector<std::string>{"move"});
        // A refused list ends up with no elements, not with the item it rejected.
        EXPECT_EQ(list->ElementCount(), 0);
    }
}

TEST_F(ElementwiseFixation, DirectlyStoredItemsAreTheElementsAndOnlyUnnamedOnesGetElementNames)
{
    auto* p = At("P", 1, 0, 0);
    auto* v = Make<dmsPointDef>("");
    auto* literal = Make<dmsList>("");
    ASSERT_TRUE(literal->SetElement(0, p));
    ASSERT_TRUE(literal->SetElement(1, v));
    auto* list = Make<dmsEnumList>("L");
    // Direct storage is chosen before the literal is set and verified, so the elements are the
    // items themselves.
    list->SetDirectElements();
    ASSERT_TRUE(list->SetParam(0, literal));
    ASSERT_TRUE(list->Verify());
    EXPECT_FALSE(list->WrapsElements());
    EXPECT_EQ(list->StoredElements(), (std::vector<dmsPassport*>{p, v}));
    EXPECT_EQ(list->TargetElement(1), p);
    // Element names count from 1, as does TargetElement. P has a name of its own and gets no
    // "[1]"; the unnamed second item is found as "[2]".
    EXPECT_EQ(dmsNameTable::Find(list->GetNameTable(), "[1]"), nullptr);
    EXPECT_EQ(dmsNameTable::Find(list->GetNameTable(), "[2]"), v);
    double size = 0;
    ASSERT_TRUE(AsVariable(list->FindChild("size"))->CurrentValue(size));
    EXPECT_EQ(size, 2.0);

    // Shrunk to its first item: the second item leaves the name table but stays in the model.
    literal->ClearParameters();
    // The literal is emptied and refilled in place, without another SetParam; the next Verify of
    // the list picks up the new content.
    ASSERT_TRUE(literal->SetElement(0, p));
    ASSERT_TRUE(list->Verify()) << toUtf8(lastMessageText(true));
    EXPECT_EQ(list->StoredElements(), std::vector<dmsPassport*>{p});
    EXPECT_EQ(dmsNameTable::Find(list->GetNameTable(), "[2]"), nullptr);
    EXPECT_TRUE(store->objectList.Contains(v));
    // The size is read anew through the list's child variable, which must have followed the change
    // from 2 to 1.
    ASSERT_TRUE(AsVariable(list->FindChild("size"))->CurrentValue(size));
    EXPECT_EQ(size, 1.0);
}

}  // namespace
