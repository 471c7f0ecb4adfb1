// Topology pairs: the tree through which two contact candidates are measured. A top-level pair joins the two
// topologies a contact domain found; body pairs split into one leaf per combination of their faces, edges and
// vertices. Pairs are held by shared pointers downwards and refer to their owner through weak ones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "contact/pairs/ContactPair.h"
#include "contact/topology/ContactTopology.h"

namespace Mekvora::Contact::TopologyPair {

using Topology::TopologyPtr;
using ContactPairPtr = std::shared_ptr<GeometryPair::ContactPair>;

class BaseTopologyPair;
using TopologyPairPtr = std::shared_ptr<BaseTopologyPair>;

class BaseTopologyPair : public std::enable_shared_from_this<BaseTopologyPair> {
public:
    explicit BaseTopologyPair(std::weak_ptr<BaseTopologyPair> owner) : owner(std::move(owner)) {}
    virtual ~BaseTopologyPair();
    BaseTopologyPair(const BaseTopologyPair&) = delete;
    BaseTopologyPair& operator=(const BaseTopologyPair&) = delete;

    // Builds the pair's contents; run once by Create right after construction.
    virtual void Update() = 0;
    virtual TopologyPtr FirstTopology() const = 0;
    virtual TopologyPtr SecondTopology() const = 0;
    // The detailed geometry pair; empty for body pairs.
    virtual ContactPairPtr GeometryPair() const = 0;
    virtual bool Evaluate() = 0;
    virtual bool EvaluateTracked() = 0;

    // The narrow-phase pair of the two bounding geometries, the quick test of the broad phase.
    std::unique_ptr<GeometryPair::ContactPair> boundingPair;
    // The top-level pair that made this one; empty for pairs made directly by a domain.
    std::weak_ptr<BaseTopologyPair> owner;
    // Set by TopLevelTopologyPair: lets the per-step loops tell the kind without a dynamic_cast.
    bool topLevel = false;
    // Set by the top-level pairs of one geometry pair for life (SingleGeometryTopLevelPair), likewise.
    bool singleGeometry = false;
};

// The base of the pairs a domain pairs directly: the two topologies and the lists its leaves fill per step.
class TopLevelTopologyPair : public BaseTopologyPair {
public:
    TopLevelTopologyPair(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner)
        : BaseTopologyPair(std::move(owner)), first(std::move(first)), second(std::move(second))
    {
        topLevel = true;
    }
    ~TopLevelTopologyPair() override;

    TopologyPtr FirstTopology() const override { return first; }
    TopologyPtr SecondTopology() const override { return second; }
    // A copy of the child pairs; empty for pairs without children.
    virtual std::vector<TopologyPairPtr> Children() const { return {}; }
    // Whether a contact patch in contact at the last evaluation stands for the pairs of the topology (of one of the
    // two bodies), so that its leaves' pairs need not be followed.
    virtual bool PatchHolds(const Topology::ContactTopology* /*topology*/) const { return false; }

    TopologyPtr first;
    TopologyPtr second;
    // Every geometry pair evaluated under this pair in the current step (the step operation advances them).
    std::vector<ContactPairPtr> registeredPairs;
    // The same registrations, less those a leaf handed over to a sub-pair; read by the force calculation.
    std::vector<ContactPairPtr> contactPairs;
    // The leaves already evaluated in the current step.
    std::vector<TopologyPairPtr> visitedPairs;
    // The broad-phase verdict of FindActivePair.
    bool active = false;
};

// The pair as a top-level pair, or null when it is a leaf (or null).
inline const TopLevelTopologyPair* AsTopLevel(const BaseTopologyPair* pair)
{
    return pair != nullptr && pair->topLevel ? static_cast<const TopLevelTopologyPair*>(pair) : nullptr;
}
inline TopLevelTopologyPair* AsTopLevel(BaseTopologyPair* pair)
{
    return pair != nullptr && pair->topLevel ? static_cast<TopLevelTopologyPair*>(pair) : nullptr;
}

// Two kernel bodies, a body and a discrete element, or a body and a point: one child per combination of
// sub-topologies.
class BodyPairBase : public TopLevelTopologyPair {
public:
    using TopLevelTopologyPair::TopLevelTopologyPair;
    ~BodyPairBase() override;

    ContactPairPtr GeometryPair() const override { return {}; }
    bool Evaluate() override;
    bool EvaluateTracked() override;
    std::vector<TopologyPairPtr> Children() const override { return children; }

    std::vector<TopologyPairPtr> children;

protected:
    // Keeps one of the pairs in contactPairs that measure the same two geometries.
    void DropRepeatedPairs();

private:
    template <typename Operation>
    bool EvaluateChildren(Operation operation);
};

class FacePatch;
class EdgePatch;
class EndPatch;
class BoxFacePatch;
class SidePatch;
class RingPatch;

class BodyBody : public BodyPairBase {
public:
    BodyBody(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner);
    ~BodyBody() override;
    // One child per (sub-topology of the first, sub-topology of the second), the first body's outer; a contact
    // patch for each couple of flat, convex faces, for each straight edge with a flat, convex face of the other, for
    // each side of a cone or a cylinder of revolution and for each whole torus with a flat, convex face of the other.
    void Update() override;
    // The children, then the patches of flat faces lying on each other, of sides and of edges lying on faces in
    // place of the pairs inside them.
    bool Evaluate() override;
    bool EvaluateTracked() override;

    std::vector<std::unique_ptr<FacePatch>> patches;
    std::vector<std::unique_ptr<EdgePatch>> edgePatches;
    std::vector<std::unique_ptr<SidePatch>> sidePatches;
    std::vector<std::unique_ptr<RingPatch>> ringPatches;

private:
    void ApplyPatches();
    std::vector<const Topology::ContactTopology*> usedFaces;
};

class BodyDiscreteElement : public BodyPairBase {
public:
    BodyDiscreteElement(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner);
    ~BodyDiscreteElement() override;
    // One child per sub-topology of the body with the element; the patch of a cylinder's ends with each flat,
    // convex face, and of each flat, convex face lying on a box.
    void Update() override;
    // The children, one of the pairs measuring the same two geometries, then the patches of a cylinder's ends in
    // place of its pairs with those faces and of faces lying on a box in place of their pairs and their edges' and
    // corners'.
    bool Evaluate() override;
    bool EvaluateTracked() override;

    // A face lying on the box, its edges and its corners, while the face's patch holds.
    bool PatchHolds(const Topology::ContactTopology* topology) const override;

    std::vector<std::unique_ptr<EndPatch>> endPatches;
    std::vector<std::unique_ptr<BoxFacePatch>> boxPatches;

private:
    void ApplyEndPatches();
};

class BodyPoint : public BodyBody {
public:
    using BodyBody::BodyBody;
};

// The owner while it lives, else the pair itself (std::bad_weak_ptr when it is not held by a shared pointer).
TopologyPairPtr Root(BaseTopologyPair& pair);
// Appends the geometry pair to contactPairs, then registeredPairs, of the Root (when the Root is top-level).
void RegisterContactPair(BaseTopologyPair& pair, const ContactPairPtr& contactPair);
// Removes every entry of the geometry pair from the Root's contactPairs; registeredPairs keeps it.
void UnregisterContactPair(BaseTopologyPair& pair, const GeometryPair::ContactPair* contactPair);
// Whether the leaf was already evaluated in this step of its owner; lists it when not. Needs a living owner
// (std::bad_weak_ptr otherwise).
bool MarkVisited(BaseTopologyPair& pair);
// Makes the next signed evaluation of the pair's geometry pair use the strict entry test.
void MarkFreshContact(BaseTopologyPair& pair);
// Empties the step lists, keeping their storage.
void ClearStepLists(TopLevelTopologyPair& pair);
// The broad phase of a top-level pair: sets and returns `active`.
bool FindActivePair(TopLevelTopologyPair& pair);
// Evaluate on each pair in order; false at the first that fails.
bool EvaluateAll(const std::vector<std::shared_ptr<TopLevelTopologyPair>>& pairs);

// The pair class for two topologies, ordered by kind (smaller first, equal kinds keep the given order), under
// shared ownership and updated once. A couple of kinds outside the table raises std::out_of_range
// ("invalid unordered_map<K, T> key").
TopologyPairPtr Create(const TopologyPtr& first, const TopologyPtr& second,
                       const std::weak_ptr<BaseTopologyPair>& owner = {});

// The creator table's key hash of two kind codes (smaller first).
std::uint64_t TopologyPairKeyHash(std::uint64_t smaller, std::uint64_t larger);
// The number of keys and of distinct creators in the table.
std::size_t TopologyPairTableSize();
std::size_t TopologyPairCreatorCount();

}  // namespace Mekvora::Contact::TopologyPair
