// The topology-pair creator table, ownership and lifetime, and the pairs of discrete elements and points.
#include <cmath>
#include <stdexcept>

#include "contact/pairs/SpherePairs.h"
#include "contact/topology/ElementPairs.h"
#include "contact/topology/LeafPairs.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

TEST(TopologyPairCreation, TableHoldsThirtyThreeKeysAndTwentyFiveCreators)
{
    EXPECT_EQ(TopologyPairTableSize(), 33u);
    EXPECT_EQ(TopologyPairCreatorCount(), 25u);
}

TEST(TopologyPairCreation, PointAndSphereMakeAnElementPointPairWithTheSphereFirst)
{
    auto sphere = SphereAt({0, 0, 0}, 0.5);
    auto point = PointAt({0, 0, 2});
    const auto pair = Create(point, sphere);
    ASSERT_TRUE(dynamic_cast<DiscreteElementPoint<1>*>(pair.get()));
    EXPECT_EQ(pair->FirstTopology(), sphere);
    EXPECT_EQ(pair->SecondTopology(), point);
    // The made pair shares ownership with the pointer handed out.
    EXPECT_EQ(pair->shared_from_this(), pair);
    EXPECT_EQ(pair.use_count(), 1);
    EXPECT_TRUE(pair->owner.expired());
}

TEST_F(KernelTrees, TwoFacesMakeAFaceFaceInTheGivenOrder)
{
    auto a = Box({0, 0, 0}, {1, 1, 1});
    auto b = Box({0, 0, 2}, {1, 1, 1});
    const auto pair = Create(b->faces[2], a->faces[3]);
    ASSERT_TRUE(dynamic_cast<FaceFace*>(pair.get()));
    EXPECT_EQ(pair->FirstTopology(), b->faces[2]);
    EXPECT_EQ(pair->SecondTopology(), a->faces[3]);
    EXPECT_TRUE(pair->GeometryPair());
}

TEST_F(KernelTrees, BodyWithFaceIsOutOfTheTable)
{
    auto a = Box({0, 0, 0}, {1, 1, 1});
    try {
        Create(a, a->faces[0]);
        FAIL() << "a body with a face has no pair class";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}

TEST_F(KernelTrees, ChildrenReportTheirOwnerUntilItIsDestroyedAndOutliveIt)
{
    auto a = Box({0, 0, 0}, {1, 1, 1});
    auto b = Box({0, 0, 2}, {1, 1, 1});
    auto root = Create(a, b);
    auto* body = dynamic_cast<BodyBody*>(root.get());
    ASSERT_TRUE(body);
    TopologyPairPtr kept = body->children.front();
    EXPECT_EQ(kept->owner.lock(), root);
    EXPECT_EQ(Root(*kept), root);

    std::weak_ptr<BaseTopologyPair> other = body->children.back();
    root.reset();
    EXPECT_TRUE(other.expired());  // released with its body pair
    ASSERT_TRUE(kept);             // still listed elsewhere: alive
    EXPECT_TRUE(kept->owner.expired());
    EXPECT_EQ(Root(*kept), kept);
    EXPECT_THROW(MarkVisited(*kept), std::bad_weak_ptr);
}

TEST_F(KernelTrees, BodyBodyHasOneChildPerCombinationInOrder)
{
    auto a = Box({0, 0, 0}, {1, 1, 1});
    auto b = Box({0, 0, 2}, {1, 1, 1});
    const auto root = Create(a, b);
    const auto children = std::dynamic_pointer_cast<BodyBody>(root)->Children();
    const auto subA = a->SubTopologies();
    const auto subB = b->SubTopologies();
    // A solid pairs its faces; its edges and vertices are reached through the faces' descents.
    ASSERT_EQ(subA.size(), 6u);
    ASSERT_EQ(children.size(), subA.size() * subB.size());
    for (std::size_t i = 0; i < subA.size(); ++i) {
        for (std::size_t j = 0; j < subB.size(); ++j) {
            const auto& child = children[i * subB.size() + j];
            // The smaller kind first; equal kinds keep the first body's topology first.
            const bool swapped = subB[j]->Kind() < subA[i]->Kind();
            EXPECT_EQ(child->FirstTopology(), swapped ? subB[j] : subA[i]);
            EXPECT_EQ(child->SecondTopology(), swapped ? subA[i] : subB[j]);
        }
    }
    for (const auto& child : children) {
        EXPECT_TRUE(dynamic_cast<FaceFace*>(child.get()));
    }
}

TEST_F(KernelTrees, MarkVisitedAnswersFalseThenTrueWithinAStep)
{
    auto a = Box({0, 0, 0}, {1, 1, 1});
    auto b = Box({0, 0, 2}, {1, 1, 1});
    const auto root = std::dynamic_pointer_cast<BodyBody>(Create(a, b));
    auto& leaf = *root->children[5];
    EXPECT_FALSE(MarkVisited(leaf));
    EXPECT_TRUE(MarkVisited(leaf));
    ClearStepLists(*root);
    EXPECT_FALSE(MarkVisited(leaf));
}

TEST(TopologyPairCreation, UnregisterRemovesEveryEntryAndKeepsTheRegistration)
{
    auto sphere = SphereAt({0, 0, 0}, 0.5);
    auto root = std::make_shared<BodyDiscreteElement>(sphere, sphere, std::weak_ptr<BaseTopologyPair>{});
    auto leaf = std::make_shared<StubPair>();
    leaf->owner = root;
    auto other = std::make_shared<StubContactPair>();
    RegisterContactPair(*leaf, leaf->geometryPair);
    RegisterContactPair(*leaf, other);
    RegisterContactPair(*leaf, leaf->geometryPair);
    UnregisterContactPair(*leaf, leaf->geometryPair.get());
    ASSERT_EQ(root->contactPairs.size(), 1u);
    EXPECT_EQ(root->contactPairs[0], other);
    EXPECT_EQ(root->registeredPairs.size(), 3u);
}

TEST(ElementPairs, TwoSpheresAreOneGeometryPairAndActiveEveryStep)
{
    auto s1 = SphereAt({0, 0, 0}, 0.5);
    auto s2 = SphereAt({0, 0, 3}, 0.25);
    const auto pair = std::dynamic_pointer_cast<DiscreteElementDiscreteElement<1, 1>>(Create(s1, s2));
    ASSERT_TRUE(pair);
    EXPECT_TRUE(pair->Children().empty());
    ASSERT_TRUE(dynamic_cast<GeometryPair::SphereSphere*>(pair->GeometryPair().get()));
    ASSERT_EQ(pair->contactPairs.size(), 1u);
    EXPECT_EQ(pair->contactPairs[0], pair->GeometryPair());
    EXPECT_EQ(pair->registeredPairs, pair->contactPairs);

    for (double z : {3.0, 0.74, 5.0}) {
        MoveTo(*s2, {0, 0, z});
        EXPECT_TRUE(FindActivePair(*pair));
        EXPECT_FALSE(pair->boundingPair);
        ASSERT_TRUE(pair->EvaluateTracked());
        EXPECT_NEAR(pair->GeometryPair()->distance, z - 0.75, 1e-12);
        EXPECT_EQ(pair->contactPairs.size(), 1u);  // evaluations leave the lists alone
    }

    const auto before = pair->GeometryPair();
    pair->Update();
    EXPECT_NE(pair->GeometryPair(), before);
    ASSERT_EQ(pair->contactPairs.size(), 1u);
    EXPECT_EQ(pair->contactPairs[0], pair->GeometryPair());
}

TEST(ElementPairs, PointPointEvaluatesTheSameBothWays)
{
    auto p1 = PointAt({0, 0, 0});
    auto p2 = PointAt({3, 4, 0});
    const auto pair = Create(p1, p2);
    ASSERT_TRUE(dynamic_cast<PointPoint*>(pair.get()));
    ASSERT_TRUE(pair->Evaluate());
    const double untracked = pair->GeometryPair()->distance;
    ASSERT_TRUE(pair->EvaluateTracked());
    EXPECT_DOUBLE_EQ(pair->GeometryPair()->distance, untracked);
    EXPECT_NEAR(untracked, 5.0, 1e-12);
}

TEST_F(KernelTrees, BodyPairInContactStaysActiveAfterItsBoundsPart)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto sphere = SphereAt({0.5, 0.5, 1.2}, 0.25);
    const auto root = std::dynamic_pointer_cast<TopLevelTopologyPair>(Create(box, sphere));
    ASSERT_TRUE(root);
    EXPECT_TRUE(FindActivePair(*root));
    ASSERT_TRUE(root->boundingPair);

    MoveTo(*sphere, {0.5, 0.5, 5});
    EXPECT_FALSE(FindActivePair(*root));

    auto touching = std::make_shared<StubContactPair>();
    touching->inContact = true;
    root->contactPairs.push_back(touching);
    EXPECT_TRUE(FindActivePair(*root));
}

TEST_F(KernelTrees, BodyPairWithoutBoundingNodesIsActive)
{
    auto box = Box({0, 0, 0}, {1, 1, 1});
    auto sphere = SphereAt({0.5, 0.5, 9}, 0.25);
    box->boundingNode.reset();
    const auto root = std::dynamic_pointer_cast<TopLevelTopologyPair>(Create(box, sphere));
    EXPECT_TRUE(FindActivePair(*root));
    EXPECT_FALSE(root->boundingPair);
}
