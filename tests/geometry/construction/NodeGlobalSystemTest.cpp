// The objects the program makes for an assembly's coordinate system, a special body's centre and a
// line's child points: their global geometry in the root model and in a placed sub-model, their own
// colour and visibility, the links between the node and its vectors, and the child points' owner.
#include "geometry/construction/NodeGlobalSystem.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/Rotation.h"
#include "base/Unit.h"
#include "geometry/construction/ConstructionFamilies.h"
#include "model/core/CalcStamps.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

constexpr double kTol = 1e-12;

void ExpectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, kTol);
    EXPECT_NEAR(actual.y, expected.y, kTol);
    EXPECT_NEAR(actual.z, expected.z, kTol);
}

Matrix3 Rows(Vector3 a, Vector3 b, Vector3 c) { return Matrix3{{a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z}}; }

// A point whose position its owner line would write; counts its recomputes.
class OwnerPoint : public BaseFixablePoint {
public:
    OwnerPoint() : BaseFixablePoint(dmsMethod::DEFINE, 0) {}
    int recomputes = 0;

protected:
    bool ComputePosition() override
    {
        ++recomputes;
        return true;
    }
};

class NodeGlobalSystemTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        InstallConstructionFamilies();
        BuildDictionary(true);
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    void SetUp() override
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
    }
    void TearDown() override { store.reset(); }

    // The standard set of a model: the node, its three axis vectors and the three coordinate planes.
    struct Set {
        dmsNodeSystemCS* node;
        dmsVectorSystemCS* axes[3];
        dmsPlaneSystem* planes[3];
    };
    Set MakeSet(assembly* owner)
    {
        auto place = [&](BaseGeom* object) {
            owner->AddChild(object, true, true);
            object->MarkInternal();
            store->objectList.Append(object);
        };
        Set set{};
        set.node = new dmsNodeSystemCS();
        place(set.node);
        EXPECT_TRUE(set.node->Rebuild());
        const Vector3 directions[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int i = 0; i < 3; ++i) {
            set.axes[i] = new dmsVectorSystemCS();
            place(set.axes[i]);
            set.axes[i]->localDirection = directions[i];
            EXPECT_TRUE(set.axes[i]->Rebuild());
        }
        set.node->SetAxisVectors(set.axes[0], set.axes[1], set.axes[2]);
        const Matrix3 frames[] = {Rows({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), Rows({1, 0, 0}, {0, 0, 1}, {0, -1, 0}),
                                  Rows({0, 0, 1}, {1, 0, 0}, {0, 1, 0})};
        for (int i = 0; i < 3; ++i) {
            set.planes[i] = new dmsPlaneSystem();
            place(set.planes[i]);
            set.planes[i]->localFrame.axes = frames[i];
            set.planes[i]->SetVisible(false);
            set.planes[i]->RefreshVisibility();
            EXPECT_TRUE(set.planes[i]->Rebuild());
        }
        return set;
    }

    std::unique_ptr<dmsObjectStore> store;
    assembly* root = nullptr;
};

TEST_F(NodeGlobalSystemTest, TheRootSetIsTheGlobalFrame)
{
    const Set set = MakeSet(root);
    EXPECT_TRUE(CoordinateFrame::IsNearIdentity(set.node->m_LSK_in_SKP, kTol));
    ExpectNear(set.axes[0]->direction, {1, 0, 0});
    ExpectNear(set.axes[0]->startPoint, {0, 0, 0});
    ExpectNear(set.planes[1]->frame.axes.column(2), {0, 1, 0});  // planeXZ
    ExpectNear(set.planes[2]->frame.axes.column(2), {1, 0, 0});  // planeYZ
    // Level 0: computed once, kept through a run.
    EXPECT_EQ(set.node->UpdateLevel(), 0);
    EXPECT_EQ(set.axes[1]->UpdateLevel(), 0);
    EXPECT_EQ(set.node->AxisVector(2), set.axes[2]);
    EXPECT_EQ(set.axes[2]->owningNode, set.node);
}

TEST_F(NodeGlobalSystemTest, ASubModelSetFollowsItsPlacement)
{
    auto* sub = new assembly1();
    root->AddChild(sub, true, true);
    store->objectList.Append(sub);
    CoordinateFrame placed;
    rotationVectorToMatrix({0.3, -0.4, 1.1}, placed.axes);
    placed.origin = {1, -2, 5};
    sub->SetPlacement(placed);
    const Set set = MakeSet(sub);
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(set.node->m_LSK_in_SKP, placed, kTol));
    ExpectNear(set.axes[1]->direction, placed.axes * Vector3{0, 1, 0});
    ExpectNear(set.axes[1]->startPoint, placed.origin);
    ExpectNear(set.planes[2]->frame.origin, placed.origin);
    ExpectNear(set.planes[2]->frame.axes.column(2), placed.axes * Vector3{1, 0, 0});
}

TEST_F(NodeGlobalSystemTest, ColourAndVisibilityAreTheObjectsOwn)
{
    const Set set = MakeSet(root);
    for (dmsPlaneSystem* plane : set.planes) {
        EXPECT_EQ(plane->VisibilityParameter(), std::optional<bool>(false));
        EXPECT_FALSE(plane->cachedVisible);
        plane->SetVisible(true);
        EXPECT_TRUE(plane->RefreshVisibility());
        EXPECT_TRUE(plane->cachedVisible);
        EXPECT_EQ(plane->GetParamCount(), 0);  // no visibility parameter was made
    }
    // The vectors start with the project's palette colour of their type and keep a colour set on them.
    EXPECT_EQ(set.axes[0]->ColorParameter(), std::optional<std::uint32_t>(ProjectDefaultColor(typecode::BASE_VECTOR)));
    set.axes[0]->SetColor(202);
    EXPECT_EQ(set.axes[0]->Color(), 202u);
    // The node was given no visibility of its own: it is shown exactly when named.
    EXPECT_FALSE(set.node->VisibilityParameter().has_value());
}

TEST_F(NodeGlobalSystemTest, EitherOfNodeAndVectorMayGoFirst)
{
    {
        auto node = std::make_unique<dmsNodeSystemCS>();
        auto x = std::make_unique<dmsVectorSystemCS>();
        auto y = std::make_unique<dmsVectorSystemCS>();
        node->SetAxisVectors(x.get(), y.get(), nullptr);
        x.reset();
        EXPECT_EQ(node->AxisVector(0), nullptr);
        EXPECT_EQ(node->AxisVector(1), y.get());
        node.reset();
        EXPECT_EQ(y->owningNode, nullptr);
    }
}

TEST_F(NodeGlobalSystemTest, SpecialBodyCentreInTheAssembly)
{
    auto* sub = new assembly1();
    root->AddChild(sub, true, true);
    CoordinateFrame placed;
    rotationVectorToMatrix({0, 0, kPi / 2}, placed.axes);
    placed.origin = {0, 0, 1};
    sub->SetPlacement(placed);
    auto* centre = new dmsPointSystem();
    sub->AddChild(centre, true, true);
    centre->localCoordinates = {1, 0, 0};
    ASSERT_TRUE(centre->Rebuild());
    ExpectNear(centre->position, {0, 1, 1});
    EXPECT_TRUE(centre->Fixation());
}

TEST_F(NodeGlobalSystemTest, ChildPointsBelongToTheirOwner)
{
    auto* owner = new OwnerPoint();
    root->AddChild(owner, true, true);
    owner->SetName("Line");
    owner->EnsureNameTable();
    store->objectList.Append(owner);
    auto* child = new dmsPointGeomChild(owner, "v1");
    EXPECT_EQ(child->GetOwner(), owner);
    EXPECT_TRUE(child->IsInternal());
    EXPECT_EQ(child->GetName(), "v1");
    EXPECT_EQ(owner->FindChild("v1"), child);
    EXPECT_TRUE(store->objectList.Contains(child));
    EXPECT_FALSE(child->ColorParameter().has_value());
    EXPECT_FALSE(child->VisibilityParameter().has_value());
    // Outside a fixed model it keeps what its owner wrote and does not ask the owner.
    child->position = {4, 5, 6};
    const int before = owner->recomputes;
    ASSERT_TRUE(child->BringUpToDate());
    ExpectNear(child->position, {4, 5, 6});
    EXPECT_EQ(owner->recomputes, before);
    // In a fixed model it brings its owner up to date.
    ASSERT_TRUE(store->FixModel());
    child->SetUpdateLevel(2);
    owner->SetUpdateLevel(2);
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(child->BringUpToDate());
    EXPECT_EQ(owner->recomputes, before + 1);
    ASSERT_TRUE(store->ReleaseModel());
}

}  // namespace
