// The geometric centre of the ordinary body: an internal point child "bodyGC", made once, placed at the
// "bodyGC" key's point (its global position carried into the body's model) or at the model's origin.
#include <algorithm>
#include <iterator>
#include <string>

#include "geometry/construction/NodeGlobalSystem.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

class BodyCentre : public JointTest {
protected:
    int CentreCount(dmsPassport* body) const
    {
        int count = 0;
        for (dmsPassport* child : body->GetChildren())
            count += dynamic_cast<dmsPointSystem*>(child) != nullptr;
        return count;
    }

    // A sub-model "sub" turned by 90 degrees about Z and lifted by 1 m, holding a new body "S".
    dmsBodyAbstract* AddTurnedSubModelBody(assembly1** made = nullptr)
    {
        auto* sub = new assembly1();
        if (made)
            *made = sub;
        root->AddChild(sub, false, false);
        dmsNameTable::Register(root->EnsureNameTable(), "sub", sub, true);
        store->objectList.Append(sub);
        sub->EnsureModelNameTable();
        CoordinateFrame placed;
        placed.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
        placed.origin = {0, 0, 1};
        sub->SetPlacement(placed);
        auto* body = new dmsBodyAbstract();
        sub->AddChild(body, false, false);
        dmsNameTable::Register(sub->EnsureNameTable(), "S", body, true);
        store->objectList.Append(body);
        return body;
    }
};

TEST_F(BodyCentre, EveryBodyKeepsOneInternalCentrePoint)
{
    ASSERT_EQ(Read(Scene() + "body C = body(bodyGC = P);\n"), 0) << error.code;
    const struct {
        const char* body;
        Vector3 centre;
    } cases[] = {{"A", {0, 0, 0}}, {"C", {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto* body = dynamic_cast<dmsBodyAbstract*>(Body(c.body));
        ASSERT_NE(body, nullptr);
        dmsPointSystem* centre = body->CentrePoint();
        ASSERT_NE(centre, nullptr);
        EXPECT_EQ(body->FindChild("bodyGC"), centre);
        EXPECT_EQ(Find(std::string(c.body) + ".bodyGC"), centre);
        EXPECT_TRUE(centre->IsInternal());
        EXPECT_EQ(centre->GetOwner(), body);
        EXPECT_EQ(centre->VisibilityParameter(), std::optional<bool>(false));
        EXPECT_TRUE(store->objectList.Contains(centre));
        ExpectNear(centre->position, c.centre, 1e-12);
        ExpectNear(body->GeometricCentre(), c.centre, 1e-12);
        // Checking again keeps the one point.
        ASSERT_TRUE(body->Verify());
        ASSERT_TRUE(body->Update());
        EXPECT_EQ(CentreCount(body), 1);
        EXPECT_EQ(body->CentrePoint(), centre);
    }
    // The key taken away: the centre goes back to the model's origin.
    auto* body = dynamic_cast<dmsBodyAbstract*>(Body("C"));
    ASSERT_TRUE(body->SetParam(0, nullptr));
    ASSERT_TRUE(body->Verify());
    ExpectNear(body->GeometricCentre(), {0, 0, 0}, 1e-12);
}

// In a model turned by 90 degrees about Z and lifted by 1 m, the centre without a key is the model's
// origin (0, 0, 1); with the key it stays on the given point wherever the model stands.
TEST_F(BodyCentre, TheCentreFollowsItsModelsPlacement)
{
    ASSERT_EQ(Read(Scene()), 0);
    dmsBodyAbstract* body = AddTurnedSubModelBody();

    ASSERT_TRUE(body->Verify());
    ExpectNear(body->GeometricCentre(), {0, 0, 1}, 1e-12);
    ASSERT_TRUE(body->SetParam(0, Find("P")));
    ASSERT_TRUE(body->Verify());
    ExpectNear(body->GeometricCentre(), {1, 2, 3}, 1e-12);
    // Its coordinates in the model: R^T (p - o) with p = (1, 2, 3), o = (0, 0, 1).
    ExpectNear(body->CentrePoint()->localCoordinates, {2, -1, 2}, 1e-12);
}

// The point is made only when it is first asked for (or the store's list is counted): made after its
// model moved, it still stands where the body's last check put it (R^T (p - o) of the placement at the
// check), listed after the body and found by its dotted name; a refused statement that asked for it
// first leaves it to the body.
TEST_F(BodyCentre, ACentreAskedForAfterTheCheckStandsWhereTheCheckPutIt)
{
    ASSERT_EQ(Read(Scene() + "body C = body(bodyGC = P);\n"), 0) << error.code;
    // A statement that names C's centre and is refused: the centre stays C's.
    EXPECT_NE(Read("point bad = point(C.bodyGC, 0 [m], 0 [m]);\n"), 0);
    auto* c = dynamic_cast<dmsBodyAbstract*>(Body("C"));
    ASSERT_NE(c, nullptr);
    dmsPointSystem* kept = c->CentrePoint();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(Find("C.bodyGC"), kept);
    EXPECT_TRUE(store->objectList.Contains(kept));
    ExpectNear(c->GeometricCentre(), {1, 2, 3}, 1e-12);

    // Counting the store's list makes the points waiting: asking for them afterwards adds none.
    const std::size_t listed = store->objectList.Size();
    for (const char* name : {"G", "A", "B", "H", "C"}) {
        auto* read = dynamic_cast<dmsBodyAbstract*>(Body(name));
        ASSERT_NE(read, nullptr) << name;
        EXPECT_NE(read->CentrePoint(), nullptr) << name;
    }
    EXPECT_EQ(store->objectList.Size(), listed);

    assembly1* sub = nullptr;
    dmsBodyAbstract* body = AddTurnedSubModelBody(&sub);
    ASSERT_TRUE(body->SetParam(0, Find("P")));
    ASSERT_TRUE(body->Verify());

    CoordinateFrame moved;
    moved.origin = {5, 0, 0};
    sub->SetPlacement(moved);
    dmsPointSystem* centre = body->CentrePoint();
    ASSERT_NE(centre, nullptr);
    ExpectNear(centre->localCoordinates, {2, -1, 2}, 1e-12);
    EXPECT_EQ(Find("sub.S.bodyGC"), centre);
    EXPECT_EQ(CentreCount(body), 1);
    ASSERT_TRUE(store->objectList.Contains(centre));
    EXPECT_EQ(*std::next(std::find(store->objectList.Objects().begin(), store->objectList.Objects().end(), body)),
              centre);
}

}  // namespace
