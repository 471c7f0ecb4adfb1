// Leaf topology pairs: a face, edge or vertex of a body with one of another body, a discrete element or a
// point. A leaf owns the geometry pair of its two exact geometries, checks that the closest points lie on the
// trimmed face or inside the edge, and otherwise hands the contact to a sub-pair on the boundary feature there.
// Edge and vertex leaves mark their neighbours fresh while in contact so that a moving contact is not lost.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/ContactVertex.h"
#include "contact/topology/DiscreteElement.h"
#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact::TopologyPair {

// The neighbouring leaves a leaf marks fresh in the hand-over. They belong to the tree (the Root's children and
// their sub-pairs); the list only refers to them. Held strongly, a sub-pair listing the leaf that holds it would
// keep both, with their topologies and geometries, alive after the tree is gone.
using NeighbourPairs = std::vector<std::weak_ptr<BaseTopologyPair>>;

// The common protocol of every leaf: visited check, registration, evaluation, boundary check and descent.
class LeafTopologyPair : public BaseTopologyPair {
public:
    LeafTopologyPair(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner)
        : BaseTopologyPair(std::move(owner)), first(std::move(first)), second(std::move(second))
    {
    }
    ~LeafTopologyPair() override;

    TopologyPtr FirstTopology() const override { return first; }
    TopologyPtr SecondTopology() const override { return second; }
    ContactPairPtr GeometryPair() const override { return geometryPair; }
    // Rebuilds the bounding pair (face and element-face leaves), the update-time neighbour lists, then the
    // geometry pair.
    void Update() override;
    bool Evaluate() override { return Run(false); }
    bool EvaluateTracked() override { return Run(true); }

    TopologyPtr first;
    TopologyPtr second;
    ContactPairPtr geometryPair;
    // The pair standing in for this one while the contact lies on a boundary.
    TopologyPairPtr subPair;
    // inContact of the geometry pair just before the latest tracked evaluation.
    bool wasInContact = false;
    // The geometry pair's signed distance as its evaluation before the latest one left it (infinite before that).
    double lastDistance = std::numeric_limits<double>::infinity();
    // Whether the latest descent kept the sub-pair it had.
    bool keptSubPair = false;

protected:
    // Whether the leaf keeps a bounding pair and skips its geometry pair while the bounds part.
    virtual bool UsesBoundingPair() const { return false; }
    // Whether the tracked evaluation records wasInContact.
    virtual bool RecordsContactHistory() const { return true; }
    // Whether a descent hands the geometry pair's normal to a curve sub-pair.
    virtual bool HandsOverNormal() const { return false; }
    // Vertices and points have no boundary: the leaf registers and evaluates its geometry pair only.
    virtual bool IsTerminal() const { return false; }
    virtual void CollectUpdateLists() {}
    // Neighbour work of a tracked evaluation that ends inside both topologies.
    virtual void NeighbourWork() {}
    // FaceFace's hold on its sub-pair.
    virtual bool HoldsSubPair() const { return false; }

    bool Run(bool tracked);
    bool RunTerminal(bool tracked);
    // Makes or keeps the sub-pair for two replacement topologies and marks it fresh after a contact.
    void RefreshSubPair(const TopologyPtr& replacement1, const TopologyPtr& replacement2);
    void WarmStart(const TopologyPtr& replacement1, const TopologyPtr& replacement2, const Vector3 closest[2],
                   const GeometryPair::ParameterValues parameters[2]);
    // The leaf's own pair gives way to the sub-pair, which is evaluated in its place.
    bool HandOverToSubPair(bool tracked);
};

class FaceFace : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~FaceFace() override;
    bool holdSubPair = false;

protected:
    bool UsesBoundingPair() const override { return true; }
    bool HandsOverNormal() const override { return true; }
    bool HoldsSubPair() const override { return holdSubPair; }
};

class FaceEdge : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~FaceEdge() override;
    NeighbourPairs faceFacePairs;

protected:
    bool HandsOverNormal() const override { return true; }
    void CollectUpdateLists() override;
    void NeighbourWork() override;
};

class FaceVertex : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~FaceVertex() override;
    NeighbourPairs faceFacePairs;
    NeighbourPairs faceEdgePairs;

protected:
    bool HandsOverNormal() const override { return true; }
    void CollectUpdateLists() override;
    void NeighbourWork() override;
};

class EdgeEdge : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~EdgeEdge() override;
    NeighbourPairs faceFacePairs;
    NeighbourPairs faceEdgePairs;
    bool holding = false;

    // The distance below which two edges hold the face-face pairs of their faces on their sub-pairs (metres).
    static constexpr double HoldDistance = 0.002;
    // The hold rule on the geometry pair's distance and previous distance.
    void ApplyHold();

protected:
    bool HandsOverNormal() const override { return true; }
    void CollectUpdateLists() override;
    void NeighbourWork() override;
};

class EdgeVertex : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~EdgeVertex() override;
    NeighbourPairs faceFacePairs;
    NeighbourPairs faceEdgePairs;
    NeighbourPairs faceVertexPairs;

protected:
    bool RecordsContactHistory() const override { return false; }
    void CollectUpdateLists() override;
    void NeighbourWork() override;
};

class VertexVertex : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~VertexVertex() override;

protected:
    bool IsTerminal() const override { return true; }
};

class DiscreteElementFace : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~DiscreteElementFace() override;

protected:
    bool UsesBoundingPair() const override { return true; }
};

class DiscreteElementEdge : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~DiscreteElementEdge() override;
    NeighbourPairs elementFacePairs;

protected:
    void CollectUpdateLists() override;
    void NeighbourWork() override;
};

class DiscreteElementVertex : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~DiscreteElementVertex() override;
    NeighbourPairs elementFacePairs;
    NeighbourPairs elementEdgePairs;

protected:
    bool IsTerminal() const override { return true; }
    bool RecordsContactHistory() const override { return false; }
    void CollectUpdateLists() override;
    void NeighbourWork() override;
};

class FacePoint : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~FacePoint() override;
};

class EdgePoint : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~EdgePoint() override;
    NeighbourPairs facePointPairs;

protected:
    bool RecordsContactHistory() const override { return false; }
    void NeighbourWork() override;
};

class VertexPoint : public LeafTopologyPair {
public:
    using LeafTopologyPair::LeafTopologyPair;
    ~VertexPoint() override;

protected:
    bool IsTerminal() const override { return true; }
};

}  // namespace Mekvora::Contact::TopologyPair
