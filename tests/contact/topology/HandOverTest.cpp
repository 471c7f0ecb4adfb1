// The hand-over between neighbouring leaves: the edge-edge hold table, a held face-face pair, and the marking.
#include "contact/topology/LeafPairs.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

namespace {

// Members initialise in declaration order, so root has to stay first: the initialisers of both
// leaves pass it on.
struct HoldTree {
    std::shared_ptr<BodyBody> root = std::make_shared<BodyBody>(nullptr, nullptr, std::weak_ptr<BaseTopologyPair>{});
    std::shared_ptr<FaceFace> faceFace = std::make_shared<FaceFace>(nullptr, nullptr, root);
    std::shared_ptr<EdgeEdge> edgeEdge = std::make_shared<EdgeEdge>(nullptr, nullptr, root);

    HoldTree()
    {
        edgeEdge->geometryPair = std::make_shared<StubContactPair>();
        // Both entries are the same face pair, so a hold set through either one shows in the
        // single flag the tests read.
        edgeEdge->faceFacePairs = {faceFace, faceFace};
    }
    // One tracked step of the edge pair at distance d.
    void Step(double d)
    {
        auto& pair = *edgeEdge->geometryPair;
        // Saved before the overwrite; the other way round both distances would equal d and every
        // step would look like standing still.
        pair.previousDistance = pair.distance;
        pair.distance = d;
        edgeEdge->ApplyHold();
    }
};

}  // namespace

TEST(HandOver, EdgeEdgeHoldTable)
{
    struct Case {
        const char* name;
        std::vector<double> distances;
        bool heldBefore;  // state before the last step
        bool heldAfter;
    };
    // Distances are in metres. The last two rows both end at 0.002 yet differ in outcome: at
    // exactly 2 mm a changing distance leaves the state as it was, held after 0.001 and not held
    // after 0.003.
    const std::vector<Case> cases = {
        {"closing below 2 mm holds", {0.003, 0.001}, false, true},
        {"standing at 1 mm releases", {0.003, 0.001, 0.001}, true, false},
        {"2.5 mm releases", {0.003, 0.001, 0.0025}, true, false},
        {"penetrating and standing keeps the hold", {0.003, -0.001, -0.001}, true, true},
        {"exactly 2 mm and changing keeps the hold", {0.003, 0.001, 0.002}, true, true},
        {"exactly 2 mm and changing takes no hold", {0.003, 0.002}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case, because distances and hold carry over from step to step.
        HoldTree tree;
        for (std::size_t i = 0; i < c.distances.size(); ++i) {
            if (i + 1 == c.distances.size()) {
                EXPECT_EQ(tree.faceFace->holdSubPair, c.heldBefore);
            }
            tree.Step(c.distances[i]);
        }
        EXPECT_EQ(tree.faceFace->holdSubPair, c.heldAfter);
        EXPECT_EQ(tree.edgeEdge->holding, c.heldAfter);
    }
}

TEST(HandOver, HeldFaceFaceReturnsItsSubPairsResult)
{
    HoldTree tree;
    auto sub = std::make_shared<StubPair>();
    // False, to be told apart from the true that the second visit returns.
    sub->result = false;
    // With a contact pair of its own present, the root's empty lists show that it was passed over.
    tree.faceFace->geometryPair = std::make_shared<StubContactPair>();
    tree.faceFace->subPair = sub;
    tree.faceFace->holdSubPair = true;
    EXPECT_FALSE(tree.faceFace->EvaluateTracked());
    EXPECT_EQ(sub->trackedEvaluations, 1);
    EXPECT_TRUE(tree.root->contactPairs.empty());  // its own pair is neither registered nor evaluated
    EXPECT_TRUE(tree.root->registeredPairs.empty());
    // Visited once per step.
    EXPECT_TRUE(tree.faceFace->EvaluateTracked());
    EXPECT_EQ(sub->trackedEvaluations, 1);
}

TEST(HandOver, MarkingTwiceEqualsMarkingOnce)
{
    StubPair pair;
    MarkFreshContact(pair);
    // Copied by value, so the second marking cannot alter it.
    const bool once = pair.geometryPair->freshContact;
    MarkFreshContact(pair);
    EXPECT_TRUE(once);
    EXPECT_EQ(pair.geometryPair->freshContact, once);
}
