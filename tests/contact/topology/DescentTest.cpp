// Trimming and descent on kernel bodies: a sphere rolled over a cube's edge, a point past an edge's end, and the
// own-boundary and missing-bounding-pair cases.
#include <algorithm>
#include <cmath>

#include "contact/topology/BoundaryResolution.h"
#include "contact/topology/LeafPairs.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

namespace {

// The deepest in-contact geometry pair of the step; empty when none is in contact.
ContactPairPtr Deepest(const TopLevelTopologyPair& root)
{
    ContactPairPtr best;
    for (const auto& p : root.contactPairs) {
        if (p->inContact && (!best || p->distance < best->distance)) {
            best = p;
        }
    }
    return best;
}

template <class Leaf>
std::shared_ptr<Leaf> ChildOn(const BodyPairBase& root, const TopologyPtr& a, const TopologyPtr& b)
{
    for (const auto& child : root.children) {
        if (child->FirstTopology() == a && child->SecondTopology() == b) {
            return std::dynamic_pointer_cast<Leaf>(child);
        }
    }
    return {};
}

// A leaf standing in for a sub-pair down a tree: its geometry pair is the test's, and its evaluation does nothing.
class StandInLeaf : public LeafTopologyPair {
public:
    StandInLeaf(TopologyPtr a, TopologyPtr b, std::weak_ptr<BaseTopologyPair> owner, double distance)
        : LeafTopologyPair(std::move(a), std::move(b), std::move(owner))
    {
        geometryPair = std::make_shared<StubContactPair>();
        geometryPair->inContact = true;
        geometryPair->distance = distance;
    }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override { return true; }
};

// A boundary pair whose evaluation descends two levels at once, as a face-face leaf's boundary may (a face-edge pair
// to an edge-edge pair and on to an edge-vertex pair): it ends holding the middle pair, which holds the lowest, and
// only the lowest pair's geometry pair is registered, as each pair handing over takes its own out.
class TwoLevelsDown : public StandInLeaf {
public:
    using StandInLeaf::StandInLeaf;
    bool EvaluateTracked() override
    {
        auto middle = std::make_shared<StandInLeaf>(first, second, owner, -2e-4);
        lowest = std::make_shared<StandInLeaf>(first, second, owner, -2e-4);
        middle->subPair = lowest;
        subPair = middle;
        RegisterContactPair(*this, lowest->geometryPair);
        return true;
    }
    std::shared_ptr<StandInLeaf> lowest;
};

}  // namespace

// A point pressed 1 mm into the middle of a cube's top face, its face pair in contact there with its points inside
// the face, and a sub-pair on the face's boundary still in contact, 0.1 mm deep: the face pair is the deeper and keeps
// the contact, the sub-pair measured now giving way. Measured, the sub-pair descends two levels: the contact list
// holds the face pair's geometry pair alone. The pair two levels down stayed in it, and the contact counted twice.
TEST_F(KernelTrees, ALeafKeepingItsContactTakesOutEveryPairItsBoundaryDescendedTo)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto point = PointAt({0.5, 0.5, 1.001});
    const auto root = std::dynamic_pointer_cast<BodyPoint>(Create(box, point));
    ASSERT_TRUE(root);
    std::shared_ptr<Topology::ContactFace> top;
    for (const auto& face : box->faces)
        if (std::all_of(face->vertices.begin(), face->vertices.end(),
                        [](const auto& v) { return std::abs(v->geometry->Position().z - 1) < 1e-12; }))
            top = face;
    ASSERT_TRUE(top);
    const auto leaf = std::dynamic_pointer_cast<FacePoint>(Create(top, point, root));
    ASSERT_TRUE(leaf);
    ClearStepLists(*root);
    ASSERT_TRUE(leaf->EvaluateTracked());
    ASSERT_FALSE(leaf->GeometryPair()->inContact);
    MoveTo(*point, {0.5, 0.5, 0.999});
    ClearStepLists(*root);
    ASSERT_TRUE(leaf->EvaluateTracked());
    ASSERT_TRUE(leaf->GeometryPair()->inContact);
    ASSERT_NEAR(leaf->GeometryPair()->distance, -1e-3, 1e-12);
    ASSERT_FALSE(leaf->subPair);

    const auto boundary = std::make_shared<TwoLevelsDown>(top, point, root, -1e-4);
    leaf->subPair = boundary;
    ClearStepLists(*root);
    ASSERT_TRUE(leaf->EvaluateTracked());
    ASSERT_TRUE(boundary->lowest);
    EXPECT_EQ(std::count(root->contactPairs.begin(), root->contactPairs.end(), leaf->GeometryPair()), 1);
    EXPECT_EQ(std::count(root->contactPairs.begin(), root->contactPairs.end(), boundary->GeometryPair()), 0);
    EXPECT_EQ(std::count(root->contactPairs.begin(), root->contactPairs.end(), boundary->lowest->GeometryPair()), 0);
    EXPECT_EQ(root->contactPairs.size(), 1u);
}

// A sphere r = 0.1 rolled over the edge x = 1, z = 1 of the unit cube, pressed in by 1 mm: over the top face the
// signed distance is the centre's height above the face less r, around the edge the centre's distance to the
// edge less r, along the side face the centre's distance to it less r.
TEST_F(KernelTrees, SphereRolledOverACubeEdgeGoesFaceEdgeFace)
{
    const double r = 0.1;
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto sphere = SphereAt({0.8, 0.5, 1.0 + r + 0.001}, r);
    const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, sphere));
    ASSERT_TRUE(root);

    struct Step {
        Vector3 centre;
        double expected;
        bool onEdge;
    };
    std::vector<Step> path;
    path.push_back({{0.8, 0.5, 1.0 + r + 0.001}, 0.001, false});
    for (int k = 0; k < 10; ++k) {
        const double x = 0.8 + 0.02 * k;
        path.push_back({{x, 0.5, 1.0 + r - 0.001}, -0.001, false});
    }
    for (int k = 1; k < 9; ++k) {
        const double a = k * (M_PI / 2) / 9;
        const double rho = r - 0.001 - 0.0001 * (k % 3);
        path.push_back({{1.0 + rho * std::sin(a), 0.5, 1.0 + rho * std::cos(a)}, rho - r, true});
    }
    for (int k = 1; k <= 10; ++k) {
        path.push_back({{1.0 + r - 0.001, 0.5, 1.0 - 0.02 * k}, -0.001, false});
    }

    bool sawEdge = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        SCOPED_TRACE(i);
        MoveTo(*sphere, path[i].centre);
        ASSERT_TRUE(FindActivePair(*root));
        ASSERT_TRUE(root->EvaluateTracked());
        if (i == 0) {
            continue;  // approaching: no contact yet
        }
        const auto deepest = Deepest(*root);
        ASSERT_TRUE(deepest) << "contact lost";
        EXPECT_NEAR(deepest->distance, path[i].expected, 1e-9);
        if (path[i].onEdge) {
            const auto edgePair = std::any_of(root->children.begin(), root->children.end(), [&](const auto& c) {
                auto* face = dynamic_cast<DiscreteElementFace*>(c.get());
                return face && face->subPair && dynamic_cast<DiscreteElementEdge*>(face->subPair.get()) &&
                       face->subPair->GeometryPair() == deepest;
            });
            auto* direct = static_cast<const BaseTopologyPair*>(nullptr);
            for (const auto& c : root->children) {
                if (dynamic_cast<DiscreteElementEdge*>(c.get()) && c->GeometryPair() == deepest) {
                    direct = c.get();
                }
            }
            EXPECT_TRUE(edgePair || direct) << "the edge pair measures the contact";
            // The edge pair lists the element-face pairs of both faces at the edge for the hand-over.
            for (const auto& c : root->children) {
                auto* face = dynamic_cast<DiscreteElementFace*>(c.get());
                if (auto* edge = face ? dynamic_cast<DiscreteElementEdge*>(face->subPair.get()) : nullptr) {
                    ASSERT_EQ(edge->elementFacePairs.size(), 2u);
                    const auto& adjacent = static_cast<Topology::ContactEdge&>(*edge->SecondTopology()).adjacentFaces;
                    for (std::size_t j = 0; j < 2; ++j) {
                        const auto listed = edge->elementFacePairs[j].lock();
                        ASSERT_TRUE(listed);
                        EXPECT_EQ(listed->SecondTopology(), adjacent[j].lock());
                        EXPECT_EQ(listed->FirstTopology(), sphere);
                    }
                }
            }
            sawEdge = true;
        } else {
            const bool face = std::any_of(root->children.begin(), root->children.end(), [&](const auto& c) {
                return dynamic_cast<DiscreteElementFace*>(c.get()) && c->GeometryPair() == deepest;
            });
            EXPECT_TRUE(face) << "a face pair measures the contact";
        }
    }
    EXPECT_TRUE(sawEdge);
}

// A point 0.4 mm past the end y = 0 of the edge x = 1, z = 1: the edge pair descends to the vertex (1, 0, 1).
TEST_F(KernelTrees, PointPastAnEdgeEndDescendsToTheVertex)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto point = PointAt({1.0003, -0.0004, 1.0003});
    const auto root = std::dynamic_pointer_cast<BodyPoint>(Create(box, point));
    ASSERT_TRUE(root);
    std::shared_ptr<Topology::ContactEdge> edge;
    for (const auto& face : box->faces) {
        for (const auto& e : face->edges) {
            const Vector3 a = e->startVertex->geometry->Position();
            const Vector3 b = e->endVertex->geometry->Position();
            if (std::abs(a.x - 1) < 1e-12 && std::abs(b.x - 1) < 1e-12 && std::abs(a.z - 1) < 1e-12 &&
                std::abs(b.z - 1) < 1e-12) {
                edge = e;
            }
        }
    }
    ASSERT_TRUE(edge);
    const auto leaf = std::dynamic_pointer_cast<EdgePoint>(Create(edge, point, root));
    ASSERT_TRUE(leaf);
    ClearStepLists(*root);
    ASSERT_TRUE(leaf->EvaluateTracked());
    auto* vertexPair = dynamic_cast<VertexPoint*>(leaf->subPair.get());
    ASSERT_TRUE(vertexPair);
    const Vector3 v =
        std::static_pointer_cast<Topology::ContactVertex>(vertexPair->FirstTopology())->geometry->Position();
    EXPECT_NEAR(v.x, 1, 1e-12);
    EXPECT_NEAR(v.y, 0, 1e-12);
    EXPECT_NEAR(v.z, 1, 1e-12);
    EXPECT_NEAR(vertexPair->GeometryPair()->distance, std::sqrt(0.0003 * 0.0003 * 2 + 0.0004 * 0.0004), 1e-12);
    // The edge pair's own geometry pair has handed over: it is no longer in the contact list.
    EXPECT_EQ(std::count(root->contactPairs.begin(), root->contactPairs.end(), leaf->GeometryPair()), 0);
    EXPECT_EQ(std::count(root->registeredPairs.begin(), root->registeredPairs.end(), leaf->GeometryPair()), 1);

    // The next step keeps the same sub-pair.
    const auto kept = leaf->subPair;
    ClearStepLists(*root);
    ASSERT_TRUE(leaf->EvaluateTracked());
    EXPECT_EQ(leaf->subPair, kept);
}

// A face whose edges are gone (as imported or periodic geometry may give) is its own boundary: the leaf keeps
// its own result instead of descending onto the same two topologies without end.
TEST_F(KernelTrees, FaceThatIsItsOwnBoundaryDoesNotDescend)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto point = PointAt({2, 2, 2});
    const auto root = std::dynamic_pointer_cast<BodyPoint>(Create(box, point));
    for (auto& face : box->faces) {
        face->edges.clear();
    }
    ASSERT_TRUE(root->Evaluate());
    ASSERT_TRUE(root->EvaluateTracked());
    for (const auto& face : box->faces) {
        const auto leaf = ChildOn<FacePoint>(*root, face, point);
        ASSERT_TRUE(leaf);
        EXPECT_FALSE(leaf->subPair);
    }
}

// An element-face pair made while the face had no bounding node has no pre-test and is evaluated every step.
TEST_F(KernelTrees, ElementFacePairWithoutBoundingPairIsEvaluatedEveryStep)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto sphere = SphereAt({0.5, 0.5, 3}, 0.1);
    for (auto& face : box->faces) {
        face->boundingNode.reset();
    }
    const auto root = std::dynamic_pointer_cast<BodyDiscreteElement>(Create(box, sphere));
    const auto leaf = ChildOn<DiscreteElementFace>(*root, sphere, box->faces.front());
    ASSERT_TRUE(leaf);
    EXPECT_FALSE(leaf->boundingPair);
    ASSERT_TRUE(root->EvaluateTracked());
    EXPECT_EQ(std::count(root->registeredPairs.begin(), root->registeredPairs.end(), leaf->GeometryPair()), 1);
}

// At a face's corner the boundary is the vertex of the first edge there; when that edge lacks its vertices the
// boundary is the edge itself.
TEST_F(KernelTrees, CornerOfAnEdgeWithoutVerticesResolvesToThatEdge)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    const auto& face = box->faces.front();
    const Vector3 corner = face->vertices.front()->geometry->Position();
    const auto candidates = face->BoundaryEdgesAt(corner);
    ASSERT_GE(candidates.size(), 2u);
    EXPECT_EQ(Topology::ResolveFaceAt(face, corner), face->vertices.front());
    candidates.front()->startVertex.reset();
    candidates.front()->endVertex.reset();
    EXPECT_EQ(Topology::ResolveFaceAt(face, corner), candidates.front());
}

// Two boxes far apart: every face pair skips its geometry pair on the bounding pre-test.
TEST_F(KernelTrees, FacePairsWithBoundsApartEvaluateNothing)
{
    auto a = Box({0, 0, 0}, {1, 1, 1});
    auto b = Box({0, 0, 5}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(a, b));
    ASSERT_TRUE(root->EvaluateTracked());
    EXPECT_TRUE(root->registeredPairs.empty());
    EXPECT_EQ(root->visitedPairs.size(), root->children.size());
    for (const auto& child : root->children) {
        EXPECT_TRUE(child->boundingPair);
        EXPECT_FALSE(std::static_pointer_cast<FaceFace>(child)->wasInContact);
    }
    // The untracked evaluation has no pre-test.
    ASSERT_TRUE(root->Evaluate());
    for (const auto& child : root->children) {
        EXPECT_EQ(std::count(root->registeredPairs.begin(), root->registeredPairs.end(), child->GeometryPair()), 1);
    }
}
