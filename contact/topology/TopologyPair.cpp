#include "contact/topology/TopologyPair.h"

#include <algorithm>
#include <utility>

#include "contact/pairs/PairDispatch.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/FacePatch.h"

namespace Mekvora::Contact::TopologyPair {

BaseTopologyPair::~BaseTopologyPair() = default;
TopLevelTopologyPair::~TopLevelTopologyPair() = default;
BodyPairBase::~BodyPairBase() = default;

namespace {
void ReserveStepLists(TopLevelTopologyPair& pair)
{
    pair.registeredPairs.reserve(10);
    pair.contactPairs.reserve(10);
}
}  // namespace

template <typename Operation>
bool BodyPairBase::EvaluateChildren(Operation operation)
{
    ClearStepLists(*this);
    for (const auto& child : children) {
        if (!operation(*child)) {
            return false;
        }
    }
    return true;
}

bool BodyPairBase::Evaluate()
{
    return EvaluateChildren([](BaseTopologyPair& child) { return child.Evaluate(); });
}

bool BodyPairBase::EvaluateTracked()
{
    return EvaluateChildren([](BaseTopologyPair& child) { return child.EvaluateTracked(); });
}

BodyBody::BodyBody(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner)
    : BodyPairBase(std::move(first), std::move(second), std::move(owner))
{
}

BodyBody::~BodyBody() = default;

void BodyBody::Update()
{
    const auto a = first->SubTopologies();
    const auto b = second->SubTopologies();
    children.reserve(children.size() + a.size() * b.size());
    const std::weak_ptr<BaseTopologyPair> self = weak_from_this();
    for (const auto& x : a) {
        for (const auto& y : b) {
            children.push_back(Create(x, y, self));
            if (x->Kind() == Topology::TopologyKind::Face && y->Kind() == Topology::TopologyKind::Face) {
                if (auto patch = FacePatch::Make(std::static_pointer_cast<Topology::ContactFace>(x),
                                                 std::static_pointer_cast<Topology::ContactFace>(y))) {
                    patches.push_back(std::move(patch));
                    usedFaces.reserve(2 * (patches.size() + sidePatches.size() + ringPatches.size()));
                }
                const auto fx = std::static_pointer_cast<Topology::ContactFace>(x);
                const auto fy = std::static_pointer_cast<Topology::ContactFace>(y);
                for (const bool swapped : {false, true}) {
                    if (auto patch = swapped ? SidePatch::Make(fy, fx) : SidePatch::Make(fx, fy)) {
                        sidePatches.push_back(std::move(patch));
                        usedFaces.reserve(2 * (patches.size() + sidePatches.size() + ringPatches.size()));
                    }
                    if (auto patch = swapped ? RingPatch::Make(fy, fx) : RingPatch::Make(fx, fy)) {
                        ringPatches.push_back(std::move(patch));
                        usedFaces.reserve(2 * (patches.size() + sidePatches.size() + ringPatches.size()));
                    }
                }
            }
        }
    }
    // Each straight edge of one body once, with each face of the other.
    const auto edgesOf = [](const std::vector<TopologyPtr>& topologies) {
        std::vector<std::shared_ptr<Topology::ContactEdge>> edges;
        for (const auto& t : topologies) {
            if (t->Kind() != Topology::TopologyKind::Face)
                continue;
            for (const auto& edge : std::static_pointer_cast<Topology::ContactFace>(t)->edges)
                if (edge && std::find(edges.begin(), edges.end(), edge) == edges.end())
                    edges.push_back(edge);
        }
        return edges;
    };
    const auto edgesOn = [&](const std::vector<TopologyPtr>& withEdges, const std::vector<TopologyPtr>& withFaces) {
        for (const auto& edge : edgesOf(withEdges))
            for (const auto& y : withFaces)
                if (y->Kind() == Topology::TopologyKind::Face)
                    if (auto patch = EdgePatch::Make(edge, std::static_pointer_cast<Topology::ContactFace>(y)))
                        edgePatches.push_back(std::move(patch));
    };
    edgesOn(a, b);
    edgesOn(b, a);
    ReserveStepLists(*this);
}

bool BodyBody::Evaluate()
{
    if (!BodyPairBase::Evaluate()) {
        return false;
    }
    DropRepeatedPairs();
    ApplyPatches();
    return true;
}

bool BodyBody::EvaluateTracked()
{
    if (!BodyPairBase::EvaluateTracked()) {
        return false;
    }
    DropRepeatedPairs();
    ApplyPatches();
    return true;
}

void BodyPairBase::DropRepeatedPairs()
{
    // The faces around a vertex (or at an edge) each hand their contact to a pair of their own on that vertex
    // (or edge) with the same feature of the other body, or with the same discrete element: one contact, measured
    // more than once. The first of them in contact stands for all, in the place of the first listed.
    const auto same = [](const ContactPairPtr& a, const ContactPairPtr& b) {
        const auto* a0 = a->CurrentGeometryOf(0);
        const auto* a1 = a->CurrentGeometryOf(1);
        const auto* b0 = b->CurrentGeometryOf(0);
        const auto* b1 = b->CurrentGeometryOf(1);
        return a0 && a1 && ((a0 == b0 && a1 == b1) || (a0 == b1 && a1 == b0));
    };
    auto& list = contactPairs;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        bool repeated = false;
        for (std::size_t j = 0; j < kept; ++j) {
            if (list[i] && list[j] && list[i] != list[j] && same(list[j], list[i])) {
                if (list[i]->inContact && !list[j]->inContact)
                    list[j] = list[i];
                repeated = true;
                break;
            }
        }
        if (!repeated)
            list[kept++] = list[i];
    }
    list.resize(kept);
}

void BodyBody::ApplyPatches()
{
    // Each patch takes the two faces it lays on each other, unless one of them lies in an earlier patch.
    const auto applyEach = [this](const auto& patchList, auto facesOf) {
        for (const auto& patch : patchList) {
            patch->activeCorners = 0;
            const std::pair<const Topology::ContactTopology*, const Topology::ContactTopology*> faces = facesOf(*patch);
            const bool used = std::any_of(usedFaces.begin(), usedFaces.end(), [&](const Topology::ContactTopology* f) {
                return f == faces.first || f == faces.second;
            });
            if (!used && patch->Apply(*this)) {
                usedFaces.push_back(faces.first);
                usedFaces.push_back(faces.second);
            }
        }
    };
    // A face lies flat on at most one other here: two patches over the same corners would count them twice.
    usedFaces.clear();
    applyEach(patches, [](const FacePatch& p) { return std::pair(p.SmallerFace(), p.LargerFace()); });
    // A side lies along a face apart from the faces lying flat on each other.
    applyEach(sidePatches, [](const SidePatch& p) { return std::pair(p.Side(), p.Face()); });
    // A torus lies on one face at a time.
    applyEach(ringPatches, [](const RingPatch& p) { return std::pair(p.Torus(), p.Face()); });
    // An edge of a face lying flat on another, or of a side lying along one, is part of that patch.
    const auto used = [&](const Topology::ContactTopology* f) {
        return std::find(usedFaces.begin(), usedFaces.end(), f) != usedFaces.end();
    };
    for (const auto& patch : edgePatches) {
        patch->activeCorners = 0;
        if (used(patch->Face()) && std::any_of(patch->Edge()->adjacentFaces.begin(), patch->Edge()->adjacentFaces.end(),
                                               [&](const auto& f) { return used(f.lock().get()); }))
            continue;
        patch->Apply(*this);
    }
}

BodyDiscreteElement::BodyDiscreteElement(TopologyPtr first, TopologyPtr second, std::weak_ptr<BaseTopologyPair> owner)
    : BodyPairBase(std::move(first), std::move(second), std::move(owner))
{
}

BodyDiscreteElement::~BodyDiscreteElement() = default;

void BodyDiscreteElement::Update()
{
    const std::weak_ptr<BaseTopologyPair> self = weak_from_this();
    const auto element = std::dynamic_pointer_cast<Topology::DiscreteElement>(second);
    for (const auto& s : first->SubTopologies()) {
        children.push_back(Create(s, second, self));
        if (element && s->Kind() == Topology::TopologyKind::Face) {
            const auto face = std::static_pointer_cast<Topology::ContactFace>(s);
            if (auto patch = EndPatch::Make(element, face))
                endPatches.push_back(std::move(patch));
            if (auto patch = BoxFacePatch::Make(element, face))
                boxPatches.push_back(std::move(patch));
        }
    }
    ReserveStepLists(*this);
}

bool BodyDiscreteElement::Evaluate()
{
    if (!BodyPairBase::Evaluate())
        return false;
    DropRepeatedPairs();
    ApplyEndPatches();
    return true;
}

bool BodyDiscreteElement::EvaluateTracked()
{
    // The pairs of a face that lay on the box at the last evaluation, and of its edges and corners, are not
    // followed while it lies there: its patch takes their place, and following the edges' pairs along the box's
    // rounded rim was nearly all of the time of a box resting over the rim. They go on from where they were once
    // the patch lets go; one that lets go at this pose does so before they are evaluated, so that they carry the
    // contact in the evaluation it lets go in.
    ClearStepLists(*this);
    for (const auto& patch : boxPatches)
        patch->LetGoWhereApart(*this);
    for (const auto& child : children) {
        const auto* a = child->FirstTopology().get();
        const auto* b = child->SecondTopology().get();
        if (PatchHolds(a) || PatchHolds(b))
            continue;
        if (!child->EvaluateTracked())
            return false;
    }
    DropRepeatedPairs();
    ApplyEndPatches();
    return true;
}

bool BodyDiscreteElement::PatchHolds(const Topology::ContactTopology* topology) const
{
    return std::any_of(boxPatches.begin(), boxPatches.end(), [&](const auto& patch) { return patch->Holds(topology); });
}

void BodyDiscreteElement::ApplyEndPatches()
{
    for (const auto& patch : endPatches)
        patch->Apply(*this);
    for (const auto& patch : boxPatches)
        patch->Apply(*this);
}

TopologyPairPtr Root(BaseTopologyPair& pair)
{
    if (auto root = pair.owner.lock()) {
        return root;
    }
    return pair.shared_from_this();
}

void RegisterContactPair(BaseTopologyPair& pair, const ContactPairPtr& contactPair)
{
    const auto root = Root(pair);
    if (auto* top = AsTopLevel(root.get())) {
        top->contactPairs.push_back(contactPair);
        top->registeredPairs.push_back(contactPair);
    }
}

void UnregisterContactPair(BaseTopologyPair& pair, const GeometryPair::ContactPair* contactPair)
{
    const auto root = Root(pair);
    if (auto* top = AsTopLevel(root.get())) {
        std::erase_if(top->contactPairs, [contactPair](const ContactPairPtr& p) { return p.get() == contactPair; });
    }
}

bool MarkVisited(BaseTopologyPair& pair)
{
    const TopologyPairPtr owner{pair.owner};  // throws std::bad_weak_ptr without a living owner
    auto* top = AsTopLevel(owner.get());
    if (top == nullptr) {
        return false;
    }
    const auto found = std::find_if(top->visitedPairs.begin(), top->visitedPairs.end(),
                                    [&pair](const TopologyPairPtr& p) { return p.get() == &pair; });
    if (found != top->visitedPairs.end()) {
        return true;
    }
    top->visitedPairs.push_back(pair.shared_from_this());
    return false;
}

void MarkFreshContact(BaseTopologyPair& pair)
{
    if (const auto geometryPair = pair.GeometryPair()) {
        geometryPair->freshContact = true;
    }
}

void ClearStepLists(TopLevelTopologyPair& pair)
{
    pair.visitedPairs.clear();
    pair.contactPairs.clear();
    pair.registeredPairs.clear();
}

bool FindActivePair(TopLevelTopologyPair& pair)
{
    pair.active = true;
    if (pair.boundingPair) {
        const bool anyInContact = std::any_of(pair.contactPairs.begin(), pair.contactPairs.end(),
                                              [](const ContactPairPtr& p) { return p && p->inContact; });
        if (!anyInContact) {
            pair.active = pair.boundingPair->Overlaps();
        }
        return pair.active;
    }
    const auto& a = pair.first->boundingNode;
    const auto& b = pair.second->boundingNode;
    if (!a || !b || !a->geometry || !b->geometry) {
        return pair.active;
    }
    if (a->geometry == pair.first->Geometry() && b->geometry == pair.second->Geometry()) {
        return pair.active;
    }
    pair.boundingPair = GeometryPair::Create(a->geometry, b->geometry);
    pair.active = pair.boundingPair->Overlaps();
    return pair.active;
}

bool EvaluateAll(const std::vector<std::shared_ptr<TopLevelTopologyPair>>& pairs)
{
    for (const auto& pair : pairs) {
        if (!pair->Evaluate()) {
            return false;
        }
    }
    return true;
}

}  // namespace Mekvora::Contact::TopologyPair
