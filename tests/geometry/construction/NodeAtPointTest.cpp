// The node at a point ("nodePoint"): its drawing dropped and made again by a check, kept and refreshed by a
// verification, both failing (and no drawing left) when its point cannot be computed; identity axes at the
// point; on a fixed body it follows the body whatever its point does.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/Rotation.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Node.h"
#include "geometry/construction/NodeFamily.h"
#include "geometry/construction/Point.h"
#include "model/core/CalcStamps.h"
#include "model/core/DrawServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "solver/atoms/Part.h"

namespace {

// A point at a fixed place whose computation can be made to fail.
class MovablePoint : public BaseFixablePoint {
public:
    explicit MovablePoint(Vector3 p) : BaseFixablePoint(dmsMethod::DEFINE, 0) { position = p; }
    bool fail = false;

protected:
    bool ComputePosition() override { return !fail; }
};

class BodyStandIn : public dmsImage, public Part {
public:
    BodyStandIn() : dmsImage(typecode::BODY, dmsMethod::DEFINE, 0, std::nullopt, nullptr) {}
};

// A drawing that counts what is done to it.
struct Counts {
    int made = 0, deleted = 0, updated = 0;
};
class CountingDrawing : public Mekvora::Graphics::DrawObjectBase {
public:
    explicit CountingDrawing(Counts& counts) : counts_(counts) { ++counts_.made; }
    ~CountingDrawing() override { ++counts_.deleted; }
    void update() override { ++counts_.updated; }

private:
    Counts& counts_;
};

bool Registered(const Mekvora::Graphics::Workbench& bench, const Mekvora::Graphics::DrawObjectBase* drawing)
{
    for (auto* d : bench.registered())
        if (d == drawing)
            return true;
    return false;
}

class NodeAtPointTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterValueClasses();
        RegisterNodeFamily();
        BuildDictionary(true);
        InstallModelReader();
        if (unitSystemList().empty())
            buildUnitSystems();
    }

    void SetUp() override
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        SetDrawObjectMaker(DrawObjectKind::Node,
                           [this](dmsImage&) { return Mekvora::Graphics::DrawObjectPtr(new CountingDrawing(counts)); });
        Mekvora::Graphics::SetCurrentWorkbench(&bench);
        point = Add(new MovablePoint({3, -2, 1.5}), "P");
        node = dynamic_cast<dmsNode*>(CreateModelObject(typecode::BASE_NODE, dmsMethod::NODE_P));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(dynamic_cast<dmsNodeP*>(node), nullptr);
        node->SetParam(0, point);
        Add(node, "N");
    }

    void TearDown() override
    {
        store.reset();
        Mekvora::Graphics::SetCurrentWorkbench(nullptr);
        SetDrawObjectMaker(DrawObjectKind::Node, nullptr);
    }

    template <class T>
    T* Add(T* object, const char* name)
    {
        root->AddChild(object, true, true);
        object->SetName(name);
        store->objectList.Append(object);
        return object;
    }

    Counts counts;
    Mekvora::Graphics::Workbench bench;
    std::unique_ptr<dmsObjectStore> store;
    assembly* root = nullptr;
    MovablePoint* point = nullptr;
    dmsNode* node = nullptr;
};

TEST_F(NodeAtPointTest, IdentityAxesAtThePoint)
{
    ASSERT_TRUE(node->Rebuild());
    const CoordinateFrame& f = node->get_LSK_in_SKP();
    EXPECT_EQ(f.origin.x, 3.0);
    EXPECT_EQ(f.origin.y, -2.0);
    EXPECT_EQ(f.origin.z, 1.5);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(f.axes.element(r, c), r == c ? 1.0 : 0.0) << r << c;
}

TEST_F(NodeAtPointTest, ChecksMakeRefreshAndDropTheDrawing)
{
    // A check drops the drawing and makes a fresh one, registered with the workbench.
    ASSERT_TRUE(node->Rebuild());
    EXPECT_EQ(counts.made, 1);
    auto* first = node->DrawObject();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(Registered(bench, first));
    ASSERT_TRUE(node->Rebuild());
    EXPECT_EQ(counts.made, 2);
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_TRUE(Registered(bench, node->DrawObject()));
    EXPECT_EQ(bench.registered().size(), 1u);

    // A verification keeps the drawing and updates it in place, highlighted still when it was.
    auto* drawing = node->DrawObject();
    bench.set_highlighted(drawing);
    const int updates = counts.updated;
    ASSERT_TRUE(node->Verify());
    EXPECT_EQ(node->DrawObject(), drawing);
    EXPECT_EQ(counts.updated, updates + 1);
    EXPECT_EQ(bench.highlighted(), drawing);
    EXPECT_TRUE(Registered(bench, drawing));

    // The point cannot be computed: the verification fails, the recompute fails, and a check fails having
    // dropped the old drawing without making a new one.
    point->fail = true;
    EXPECT_FALSE(node->Verify());
    EXPECT_FALSE(node->BringUpToDate());
    const int made = counts.made;
    EXPECT_FALSE(node->Rebuild());
    EXPECT_EQ(node->DrawObject(), nullptr);
    EXPECT_EQ(counts.made, made);
    EXPECT_EQ(counts.deleted, counts.made);
    EXPECT_TRUE(bench.registered().empty());
    EXPECT_EQ(bench.highlighted(), nullptr);

    // Once the point computes again, the next check draws it again.
    point->fail = false;
    ASSERT_TRUE(node->Rebuild());
    EXPECT_NE(node->DrawObject(), nullptr);
}

TEST_F(NodeAtPointTest, OnAFixedBodyItFollowsTheBodyAndIgnoresThePoint)
{
    ASSERT_TRUE(node->Rebuild());
    auto* body = new BodyStandIn();
    root->AddChild(body, true, true);
    body->SetName("Body");
    node->body = body;
    node->OnFixationChanged();
    const DependencySets sets = node->CollectDependencies();
    EXPECT_EQ(sets.bodies.count(static_cast<Part*>(body)), 1u);
    ASSERT_TRUE(store->FixModel());
    // The body turned a quarter turn about z and moved to (0, 0, 2): the node at R·(3, −2, 1.5) + o with axes R.
    rotationVectorToMatrix({0, 0, std::acos(-1.0) / 2}, body->Motion().globalFrame.axes);
    body->Motion().globalFrame.origin = {0, 0, 2};
    point->fail = true;  // its point is not read while it follows the body
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(node->BringUpToDate());
    const CoordinateFrame& f = node->get_LSK_in_SKP();
    EXPECT_NEAR(f.origin.x, 2.0, 1e-12);
    EXPECT_NEAR(f.origin.y, 3.0, 1e-12);
    EXPECT_NEAR(f.origin.z, 3.5, 1e-12);
    EXPECT_NEAR(f.axes.element(0, 1), -1.0, 1e-12);
    EXPECT_NEAR(f.axes.element(1, 0), 1.0, 1e-12);
    EXPECT_NEAR(f.axes.element(2, 2), 1.0, 1e-12);
    point->fail = false;
    ASSERT_TRUE(store->ReleaseModel());
    node->body = nullptr;
    node->OnFixationChanged();
}

}  // namespace
