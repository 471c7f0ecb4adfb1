#include "contact/topology/LeafPairs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/CalcSettings.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/pairs/CurveCurvePairs.h"
#include "contact/pairs/CurvePointPairs.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/pairs/PointPairs.h"
#include "contact/topology/BoundaryResolution.h"
#include "contact/topology/FacePatch.h"
#include "contact/topology/LeafPairSupport.h"

namespace Mekvora::Contact::TopologyPair {

using GeometryPair::ContactPair;
using Topology::ContactEdge;
using Topology::ContactFace;
using Topology::ContactTopology;
using Topology::ContactVertex;
using Topology::TopologyKind::Edge;
using Topology::TopologyKind::Face;
using namespace detail;

LeafTopologyPair::~LeafTopologyPair() = default;
FaceFace::~FaceFace() = default;
FaceEdge::~FaceEdge() = default;
FaceVertex::~FaceVertex() = default;
EdgeEdge::~EdgeEdge() = default;
EdgeVertex::~EdgeVertex() = default;
VertexVertex::~VertexVertex() = default;
DiscreteElementFace::~DiscreteElementFace() = default;
DiscreteElementEdge::~DiscreteElementEdge() = default;
DiscreteElementVertex::~DiscreteElementVertex() = default;
FacePoint::~FacePoint() = default;
EdgePoint::~EdgePoint() = default;
VertexPoint::~VertexPoint() = default;

namespace {

using GeometryPair::ParameterValues;

// The parameters of one side (0 first, 1 second) of a geometry pair; the point pairs keep theirs on the first
// side. The families that hold their parameters answer in place; the others through their vector forms.
ParameterValues SideParameters(const ContactPair& pair, int side)
{
    ParameterValues values;
    if (pair.ReadParameters(side, values)) {
        return values;
    }
    if (side == 0) {
        if (const auto* p = dynamic_cast<const GeometryPair::GeneralizedSurfacePoint*>(&pair)) {
            return ParameterValues::From(p->Parameters());
        }
        if (const auto* p = dynamic_cast<const GeometryPair::GeneralizedCurvePoint*>(&pair)) {
            return ParameterValues::From(p->Parameters());
        }
    }
    if (const auto* p = dynamic_cast<const GeometryPair::ParameterPairAccess*>(&pair)) {
        return ParameterValues::From(side == 0 ? p->FirstParameters() : p->SecondParameters());
    }
    return values;
}

void SetSideParameters(ContactPair& pair, int side, const ParameterValues& values)
{
    if (values.empty() || pair.WriteParameters(side, values)) {
        return;
    }
    if (auto* p = dynamic_cast<GeometryPair::GeneralizedSurfacePoint*>(&pair)) {
        if (side == 0) {
            p->SetParameters(values.ToVector());
        }
        return;
    }
    if (auto* p = dynamic_cast<GeometryPair::GeneralizedCurvePoint*>(&pair)) {
        if (side == 0) {
            p->SetParameters(values.ToVector());
        }
        return;
    }
    if (auto* p = dynamic_cast<GeometryPair::ParameterPairAccess*>(&pair)) {
        side == 0 ? p->SetFirstParameters(values.ToVector()) : p->SetSecondParameters(values.ToVector());
    }
}

GeometryPair::GeometryPtr SideGeometry(const ContactPair& pair, int side)
{
    return side == 0 ? pair.CurrentFirstGeometry() : pair.CurrentSecondGeometry();
}

// The side of the geometry pair that measures the topology's geometry (the first when neither does).
int SideOf(const ContactPair& pair, const ContactTopology& topology)
{
    const Geometry::ContactGeometry* const geometry = topology.GeometryAddress();
    if (geometry && pair.CurrentGeometryOf(1) == geometry && pair.CurrentGeometryOf(0) != geometry) {
        return 1;
    }
    return 0;
}

// The boundary topology at a point: a face's edge or vertex, an edge's vertex; the topology itself when it
// has none there.
TopologyPtr BoundaryAt(const TopologyPtr& topology, const Vector3& point)
{
    if (topology->Kind() == Face) {
        return Topology::ResolveFaceAt(std::static_pointer_cast<ContactFace>(topology), point);
    }
    if (topology->Kind() == Edge) {
        return Topology::ResolveEdgeAt(std::static_pointer_cast<ContactEdge>(topology), point);
    }
    return topology;
}

// Whether the parameters fall outside the face or the edge; other topologies have no boundary.
bool Outside(const ContactTopology& topology, const ContactPair& pair, int side, const ParameterValues& p)
{
    if (topology.Kind() == Face && p.size() >= 2) {
        return !static_cast<const ContactFace&>(topology).ContainsParameters(p[0], p[1]);
    }
    if (topology.Kind() == Edge && !p.empty()) {
        const auto curve = std::dynamic_pointer_cast<Geometry::GeneralizedCurve>(SideGeometry(pair, side));
        return curve && !curve->ParameterInRange(p[0]);
    }
    return false;
}

// Of two flat faces, the corner of one lying over the other face that is lowest above (or deepest below) the other
// face's plane, when it lies lower than `distance`: the side (0 first, 1 second) of its face, the corner and the
// other face's parameters under it. The heights over a plane are linear over a flat face, so the least height of
// one face over the other is that of a corner over it, or of the other's corner under it.
struct LowCorner {
    int side = -1;
    std::shared_ptr<ContactVertex> vertex;
    ParameterValues under;
};

LowCorner LowestCorner(const ContactFace& a, const ContactFace& b, double distance)
{
    LowCorner best;
    const ContactFace* faces[2] = {&a, &b};
    const auto* planes0 = dynamic_cast<const Geometry::RGKPlane*>(a.geometry.get());
    const auto* planes1 = dynamic_cast<const Geometry::RGKPlane*>(b.geometry.get());
    if (!planes0 || !planes1)
        return best;
    const Geometry::RGKPlane* planes[2] = {planes0, planes1};
    double lowest = distance - 1e-7;
    for (int s = 0; s < 2; ++s) {
        const Geometry::RGKPlane& other = *planes[1 - s];
        const Numerics::PlaneFaceFrame frame = Numerics::MakePlaneFaceFrame(other);
        for (const auto& vertex : faces[s]->vertices) {
            if (!vertex || !vertex->geometry)
                continue;
            const Vector3 p = vertex->geometry->Position();
            double u = 0, v = 0;
            Numerics::PlaneClosestParameters(frame, p, u, v);
            const double height = dot(p - frame.PointAt(u, v), frame.normal);
            if (height < lowest && faces[1 - s]->ContainsParameters(u, v)) {
                lowest = height;
                best.side = s;
                best.vertex = vertex;
                best.under = ParameterValues(u, v);
            }
        }
    }
    return best;
}

// The diagonal of the box around the corners of a face (0 without corners), no less than their diameter. Where
// one flat face crosses the plane of another, the heights of its points over that plane span no more than its
// diameter: no overlap of two faces is deeper than the smaller one's diagonal.
double VertexReach(const ContactFace& face)
{
    constexpr double kHuge = std::numeric_limits<double>::max();
    Vector3 low{kHuge, kHuge, kHuge}, high{-kHuge, -kHuge, -kHuge};
    bool any = false;
    for (const auto& vertex : face.vertices) {
        if (!vertex || !vertex->geometry) {
            continue;
        }
        const Vector3 p = vertex->geometry->Position();
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        any = true;
    }
    return any ? length(high - low) : 0.0;
}

// Whether a flat face meeting at the vertex or edge `feature` turns its outside within 45° of `normal`, the normal
// of the other body's face that the feature meets: the feature's body then lies beyond it, on the face's side, and
// the feature crossing the face is not a touch from outside (the top corners of a box that has sunk through a
// plane cross it last, from the wrong side).
bool BodyBeyondFeature(const ContactTopology& feature, const Vector3& normal)
{
    static const double facing = std::cos(std::numbers::pi / 4.0);
    const auto awayFrom = [&](const ContactTopology* face) {
        if (!face || face->Kind() != Face)
            return false;
        const auto* plane =
            dynamic_cast<const Geometry::RGKPlane*>(static_cast<const ContactFace*>(face)->geometry.get());
        if (!plane)
            return false;
        const Vector3 m = Numerics::MakePlaneFaceFrame(*plane).normal;
        return dot(m, normal) > facing * length(m) * length(normal);
    };
    if (feature.Kind() == Topology::TopologyKind::Vertex) {
        for (const auto& weak : static_cast<const ContactVertex&>(feature).faces)
            if (awayFrom(weak.lock().get()))
                return true;
    } else if (feature.Kind() == Edge) {
        for (const auto& weak : static_cast<const ContactEdge&>(feature).adjacentFaces)
            if (awayFrom(weak.lock().get()))
                return true;
    }
    return false;
}

// Whether two flat faces entering contact at these points (onA on a, onB on b) may touch there. Where one flat face
// presses through another, the point pressed through lies over the face it crossed; and where their planes cross
// (the faces turned from facing each other by more than a patch's tilt), each face reaches across the other's plane:
// a face lying wholly behind the other's plane meets it nowhere. Two faces whose planes cross beside the faces (a
// box's side face beside a floor box's side face, both upright) have closest points inside both whose distance along
// the normal measures how far one face's corner lies behind the other's plane, not any overlap: a box set down with
// a corner past a floor box's corner had its side faces found 0.3 and 0.4 m into the floor's and was thrown.
bool FlatFacesMayTouch(const ContactFace& a, const ContactFace& b, const Vector3& onA, const Vector3& onB, double depth)
{
    const auto* planeA = dynamic_cast<const Geometry::RGKPlane*>(a.geometry.get());
    const auto* planeB = dynamic_cast<const Geometry::RGKPlane*>(b.geometry.get());
    if (!planeA || !planeB)
        return true;
    const Numerics::PlaneFaceFrame frameA = Numerics::MakePlaneFaceFrame(*planeA);
    const Numerics::PlaneFaceFrame frameB = Numerics::MakePlaneFaceFrame(*planeB);
    const auto over = [](const ContactFace& face, const Numerics::PlaneFaceFrame& frame, const Vector3& p) {
        double u = 0, v = 0;
        Numerics::PlaneClosestParameters(frame, p, u, v);
        return face.ContainsParameters(u, v);
    };
    if (!over(b, frameB, onA) && !over(a, frameA, onB))
        return false;
    const double facing = std::cos(FacePatch::MaxTilt);
    if (-dot(frameA.normal, frameB.normal) >= facing * length(frameA.normal) * length(frameB.normal))
        return true;
    // How far a face's corners reach behind the other's plane (along its unit normal): the deepest and the shallowest.
    const auto behind = [](const ContactFace& face, const Numerics::PlaneFaceFrame& other, double& deepest,
                           double& shallowest) {
        const Vector3 n = other.normal * (1 / length(other.normal));
        deepest = -std::numeric_limits<double>::infinity();
        shallowest = std::numeric_limits<double>::infinity();
        for (const auto& vertex : face.vertices) {
            if (!vertex || !vertex->geometry)
                continue;
            const Vector3 p = vertex->geometry->Position();
            double u = 0, v = 0;
            Numerics::PlaneClosestParameters(other, p, u, v);
            const double depth = -dot(p - other.PointAt(u, v), n);
            deepest = std::max(deepest, depth);
            shallowest = std::min(shallowest, depth);
        }
        return deepest > -std::numeric_limits<double>::infinity();
    };
    // Polygons only: the corners of a disc or of a face bounded by curves do not bound its heights.
    if (a.vertices.size() < 3 || b.vertices.size() < 3)
        return true;
    double deepestA = 0, shallowestA = 0, deepestB = 0, shallowestB = 0;
    if (!behind(a, frameB, deepestA, shallowestA) || !behind(b, frameA, deepestB, shallowestB))
        return true;
    if (shallowestA > 0 || shallowestB > 0)
        return false;
    // Crossing, they overlap no deeper than the shallower of the two faces' reaches behind the other's plane.
    const double tolerance = calcSettings().distance_tolerance;
    return depth <= std::min(deepestA, deepestB) + tolerance;
}

}  // namespace

void LeafTopologyPair::Update()
{
    if (UsesBoundingPair() && first->boundingNode && second->boundingNode && first->boundingNode->geometry &&
        second->boundingNode->geometry) {
        boundingPair = GeometryPair::Create(first->boundingNode->geometry, second->boundingNode->geometry);
    }
    CollectUpdateLists();
    geometryPair = GeometryPair::Create(first->Geometry(), second->Geometry());
}

bool LeafTopologyPair::RunTerminal(bool tracked)
{
    RegisterContactPair(*this, geometryPair);
    if (!(tracked ? geometryPair->EvaluateTracked() : geometryPair->Evaluate())) {
        return false;
    }
    if (tracked) {
        NeighbourWork();
    }
    return true;
}

bool LeafTopologyPair::Run(bool tracked)
{
    if (MarkVisited(*this)) {
        return true;
    }
    if (IsTerminal()) {
        return RunTerminal(tracked);
    }
    if (tracked && HoldsSubPair() && subPair) {
        return subPair->EvaluateTracked();
    }
    // A leaf without a bounding pair has no pre-test and is evaluated every time: skipping it would miss
    // contact.
    if (tracked && UsesBoundingPair() && boundingPair && !geometryPair->inContact && !boundingPair->Overlaps()) {
        return true;
    }
    RegisterContactPair(*this, geometryPair);
    const bool inContactBefore = geometryPair->inContact;
    lastDistance = geometryPair->previousDistance;
    if (tracked && RecordsContactHistory()) {
        wasInContact = inContactBefore;
    }
    if (!(tracked ? geometryPair->EvaluateTracked() : geometryPair->Evaluate())) {
        return false;
    }
    // A vertex or an edge entering contact with a face while its own body lies beyond it stays out (see
    // BodyBeyondFeature); pressed in, it enters again only once it has been apart.
    if (!inContactBefore && geometryPair->inContact && first->Kind() == Face &&
        (second->Kind() == Topology::TopologyKind::Vertex || second->Kind() == Edge) &&
        BodyBeyondFeature(*second, geometryPair->normal)) {
        geometryPair->inContact = false;
    }

    // By address: the topologies are shared with other pairs evaluated on other threads (see SideOf).
    const ContactTopology* const topologies[2] = {first.get(), second.get()};
    Vector3 closest[2];
    ParameterValues parameters[2];
    int sides[2] = {0, 0};
    bool fetched[2] = {false, false};
    bool outside[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
        const int side = SideOf(*geometryPair, *topologies[s]);
        sides[s] = side;
        closest[s] = side == 0 ? geometryPair->firstPoint : geometryPair->secondPoint;
        // Only faces and edges have a boundary to test; the others' parameters are read when a sub-pair needs them.
        const auto kind = topologies[s]->Kind();
        if (kind == Face || kind == Edge) {
            parameters[s] = SideParameters(*geometryPair, side);
            fetched[s] = true;
            outside[s] = Outside(*topologies[s], *geometryPair, side, parameters[s]);
        }
    }
    // Two flat faces entering contact where they cannot touch stay out (see FlatFacesMayTouch).
    if (!inContactBefore && geometryPair->inContact && UsesBoundingPair() && first->Kind() == Face &&
        second->Kind() == Face &&
        !FlatFacesMayTouch(static_cast<const ContactFace&>(*first), static_cast<const ContactFace&>(*second),
                           closest[0], closest[1], -geometryPair->distance)) {
        geometryPair->inContact = false;
    }
    // A corner of one flat face lying lower over the other than the points found takes the contact (see
    // LowestCorner), below `bar`.
    const auto lowCornerTakes = [&](double bar) {
        if (!(UsesBoundingPair() && first->Kind() == Face && second->Kind() == Face)) {
            return false;
        }
        const LowCorner corner =
            LowestCorner(static_cast<const ContactFace&>(*first), static_cast<const ContactFace&>(*second), bar);
        if (!corner.vertex) {
            return false;
        }
        const int s = corner.side;
        const TopologyPtr replacement1 = s == 0 ? TopologyPtr(corner.vertex) : first;
        const TopologyPtr replacement2 = s == 1 ? TopologyPtr(corner.vertex) : second;
        parameters[1 - s] = corner.under;
        closest[s] = corner.vertex->geometry->Position();
        RefreshSubPair(replacement1, replacement2);
        WarmStart(replacement1, replacement2, closest, parameters);
        return true;
    };
    if (!outside[0] && !outside[1]) {
        // Closest points inside both topologies that lie apart while the sub-pair on their boundary still
        // penetrates cannot both hold: two flat faces that cross have no interior closest points, and their search
        // stops anywhere on them. The boundary keeps the contact then, as it does while the leaf holds it; so it
        // does when the leaf's points do not face each other along its normal, their distance measuring nothing.
        if (subPair) {
            const auto boundary = subPair->GeometryPair();
            if (boundary && boundary->inContact && !geometryPair->inContact &&
                (boundary->distance < geometryPair->distance || !geometryPair->FacesAlongNormal())) {
                return HandOverToSubPair(tracked);
            }
            // In contact, the leaf's own points are not always the deepest: on a floor box's nearly flat top, under
            // a box face tilted by a hundredth of a milliradian, the face's point facing the top lay at the face's
            // middle, 16 um shallower than its back edge, which held the box. Measured now, the boundary keeps the
            // contact while it lies deeper in it.
            const auto* boundaryLeaf = dynamic_cast<const LeafTopologyPair*>(subPair.get());
            if (boundary && boundary->inContact && geometryPair->inContact && boundaryLeaf && !boundaryLeaf->subPair) {
                if (!(tracked ? subPair->EvaluateTracked() : subPair->Evaluate()))
                    return false;
                if (!boundaryLeaf->subPair && boundary->inContact && boundary->distance < geometryPair->distance) {
                    UnregisterContactPair(*this, geometryPair.get());
                    return true;
                }
                // The boundary's evaluation may have descended more than one level (a face-edge pair to an edge-edge
                // pair and on to an edge-vertex pair): every pair down that line stands for the leaf's contact. Only
                // the first level down was taken out, and the pair two levels down counted the contact a second time.
                for (const BaseTopologyPair* down = subPair.get(); down;) {
                    if (const auto pair = down->GeometryPair())
                        UnregisterContactPair(*this, pair.get());
                    const auto* leaf = dynamic_cast<const LeafTopologyPair*>(down);
                    down = leaf ? leaf->subPair.get() : nullptr;
                }
            }
        }
        // Two flat faces that cross have no closest points inside both, and their search stops anywhere on them:
        // a corner of one lying lower over the other than the points found takes the contact.
        if (lowCornerTakes(geometryPair->distance)) {
            return HandOverToSubPair(tracked);
        }
        if (tracked) {
            NeighbourWork();
        }
        subPair.reset();
        return true;
    }
    // Out of contact, the leaf's points outside its topology tell only where its search went, not where a contact
    // moved: the sub-pair in contact keeps it. A box face's point over a floor box's flat top slid along the top past
    // the face's side, and the descent there dropped the back edge's pair holding the box for a side edge's pair
    // made pressed in, which stayed out.
    if (subPair && !geometryPair->inContact) {
        const auto boundary = subPair->GeometryPair();
        if (boundary && boundary->inContact) {
            return HandOverToSubPair(tracked);
        }
    }
    // Where the surfaces of two flat faces cross, their search may also stop outside the faces, as far along the
    // line where the surfaces meet as it likes, deeper than any overlap of the two faces can be: the boundary
    // there (a side face of a box tilted over a floor would descend to a corner of the floor metres away) is not
    // where the faces come closest. A corner of one face over the other, the lowest, is.
    if (UsesBoundingPair() && first->Kind() == Face && second->Kind() == Face && geometryPair->distance < 0 &&
        geometryPair->distance < -std::min(VertexReach(static_cast<const ContactFace&>(*first)),
                                           VertexReach(static_cast<const ContactFace&>(*second))) &&
        lowCornerTakes(std::numeric_limits<double>::infinity())) {
        return HandOverToSubPair(tracked);
    }
    for (int s = 0; s < 2; ++s) {
        if (!fetched[s]) {
            parameters[s] = SideParameters(*geometryPair, sides[s]);
        }
    }

    const TopologyPtr replacement1 = outside[0] ? BoundaryAt(first, closest[0]) : first;
    const TopologyPtr replacement2 = outside[1] ? BoundaryAt(second, closest[1]) : second;
    // A face without edges or an edge missing a vertex is its own boundary: a sub-pair on the same two
    // topologies would descend again without end, so the leaf keeps its own result.
    if (replacement1 == first && replacement2 == second) {
        subPair.reset();
        return true;
    }
    RefreshSubPair(replacement1, replacement2);
    WarmStart(replacement1, replacement2, closest, parameters);
    return HandOverToSubPair(tracked);
}

bool LeafTopologyPair::HandOverToSubPair(bool tracked)
{
    UnregisterContactPair(*this, geometryPair.get());
    // A sub-pair on an edge or a corner of a face lying on the other body, whose patch stands for its pairs, is not
    // followed while the patch holds: a box's side faces hand their contact to its bottom edges, and following those
    // along a floor box's rounded rim took nearly all of the time of a box resting over the rim.
    if (tracked) {
        const auto root = Root(*this);
        const auto* top = AsTopLevel(root.get());
        if (top &&
            (top->PatchHolds(subPair->FirstTopology().get()) || top->PatchHolds(subPair->SecondTopology().get())))
            return true;
    }
    return tracked ? subPair->EvaluateTracked() : subPair->Evaluate();
}

void LeafTopologyPair::RefreshSubPair(const TopologyPtr& replacement1, const TopologyPtr& replacement2)
{
    keptSubPair = subPair && Joins(*subPair, replacement1.get(), replacement2.get());
    if (!keptSubPair) {
        subPair = Create(replacement1, replacement2, owner);
        // When this leaf's own pair has just crossed from a gap into the other side, its points leaving its
        // topology, the contact it crossed into passes to the boundary: the new pair there enters contact on crossing
        // from that gap. Made from nothing, it counts as placed pressed in and stays out: a box landing on a floor
        // box's rounded edge, whose bottom face's search stopped now where the floor's top crosses the face and now
        // on the top's pole far behind the face, got no contact pair and fell through the floor.
        const auto made = subPair->GeometryPair();
        if (made && lastDistance > 0.0 && lastDistance < std::numeric_limits<double>::infinity() &&
            geometryPair->distance < 0.0)
            made->previousDistance = lastDistance;
    }
    if (geometryPair->inContact || wasInContact) {
        MarkFreshContact(*subPair);
    }
}

void LeafTopologyPair::WarmStart(const TopologyPtr& replacement1, const TopologyPtr& replacement2,
                                 const Vector3 closest[2], const ParameterValues parameters[2])
{
    const auto target = subPair->GeometryPair();
    if (!target) {
        return;
    }
    // A kept sub-pair in contact follows that contact itself; the solution of this leaf, out of contact, is no
    // start for it. A floor box's top pressed through the plane of a box's bottom face far behind the face set
    // the back edge's pair, in contact there, onto the floor's top pole 0.76 m away at every step, and from there
    // its search slid to the floor's bottom and measured the edge 0.18 m deep.
    if (keptSubPair && target->inContact && !geometryPair->inContact) {
        return;
    }
    const TopologyPtr original[2] = {first, second};
    const TopologyPtr replacement[2] = {replacement1, replacement2};
    for (int s = 0; s < 2; ++s) {
        const auto& topology = replacement[s];
        if (topology->Kind() == Topology::TopologyKind::Vertex || topology->Kind() == Topology::TopologyKind::Point) {
            continue;
        }
        const int side = SideOf(*target, *topology);
        if (topology == original[s]) {
            // A face, element or edge that stays keeps its parameters.
            SetSideParameters(*target, side, parameters[s]);
        } else if (topology->Kind() == Edge) {
            // A new edge takes the projection of the closest point on the topology it bounds.
            const auto curve = std::dynamic_pointer_cast<Geometry::ParameterizedCurve>(SideGeometry(*target, side));
            if (!curve) {
                continue;
            }
            const auto current = SideParameters(*target, side);
            double t = current.empty() ? 0.0 : current[0];
            curve->NearestParameter(closest[s], t);
            SetSideParameters(*target, side, ParameterValues(t));
        }
    }
    if (HandsOverNormal()) {
        if (auto* curves = dynamic_cast<GeometryPair::GeneralizedCurveGeneralizedCurve*>(target.get())) {
            curves->edgeNormal = geometryPair->normal;
        } else if (auto* curvePoint = dynamic_cast<GeometryPair::GeneralizedCurvePoint*>(target.get())) {
            curvePoint->edgeNormal = geometryPair->normal;
        }
    }
}

}  // namespace Mekvora::Contact::TopologyPair
