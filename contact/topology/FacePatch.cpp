#include "contact/topology/FacePatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>

#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/geometry/SweptFaces.h"
#include "contact/numerics/SuperEllipsoidFoot.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/TopologyPair.h"

namespace Mekvora::Contact::TopologyPair {

using Topology::ContactFace;
using Topology::ContactVertex;

namespace {

const Geometry::RGKPlane* PlaneOf(const ContactFace& face)
{
    return dynamic_cast<const Geometry::RGKPlane*>(face.geometry.get());
}

// Twice the signed area of a polygon.
// The in-plane axes of a flat face whose global normal is n: its tangent u made square to n, and n × that.
void InPlaneAxes(const Geometry::RGKPlane& plane, const Vector3& n, Vector3& e1, Vector3& e2)
{
    e1 = Geometry::ToGlobalDirection(plane.Placement(), plane.tangentU);
    e1 = e1 - n * dot(e1, n);
    e1 = e1 * (1 / length(e1));
    e2 = cross(n, e1);
}

// The corners on the axes (e1, e2) about o, in the plane (the third coordinate 0).
void FlatPolygon(const std::vector<std::shared_ptr<Topology::ContactVertex>>& corners, const Vector3& o,
                 const Vector3& e1, const Vector3& e2, std::vector<PatchCorner>& out)
{
    out.clear();
    for (const auto& corner : corners) {
        const Vector3 d = corner->geometry->Position() - o;
        out.push_back({dot(d, e1), dot(d, e2), 0.0});
    }
}

// A corner pair of a patch in contact at a point of the plane, the plane's normal n pointing out of it towards
// the first body, with its share of the patch's force.
void Touch(PatchCornerPair& pair, const Vector3& onPlane, const Vector3& n, double depth, double share)
{
    pair.secondPoint = onPlane;
    pair.firstPoint = onPlane + n * depth;
    pair.normal = -n;
    pair.previousDistance = pair.distance;
    pair.distance = depth;
    pair.inContact = true;
    pair.forceShare = share;
}

double TwiceArea(const std::vector<PatchCorner>& p)
{
    double sum = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const PatchCorner& a = p[i];
        const PatchCorner& b = p[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Clips `in` to where value(corner) >= 0, value being linear over the plane.
template <class Value>
void Clip(const std::vector<PatchCorner>& in, const Value& value, std::vector<PatchCorner>& out)
{
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PatchCorner& a = in[i];
        const PatchCorner& b = in[(i + 1) % n];
        const double va = value(a), vb = value(b);
        if (va >= 0)
            out.push_back(a);
        if ((va >= 0) != (vb >= 0)) {
            const double t = va / (va - vb);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.depth + t * (b.depth - a.depth)});
        }
    }
}

// Whether (x, y) lies inside the convex polygon, or within `tolerance` of it.
bool Inside(const std::vector<PatchCorner>& p, double x, double y, double tolerance)
{
    const double turn = TwiceArea(p) >= 0 ? 1.0 : -1.0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) {
        const PatchCorner& a = p[i];
        const PatchCorner& b = p[(i + 1) % n];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double edge = std::hypot(ex, ey);
        if (edge == 0)
            continue;
        if (turn * (ex * (y - a.y) - ey * (x - a.x)) / edge < -tolerance)
            return false;
    }
    return true;
}

// The face's corners in the order of its boundary, when it is a planar, convex polygon of straight edges (each
// corner turning the same way); else nothing.
bool OrderedCorners(const ContactFace& face, std::vector<std::shared_ptr<ContactVertex>>& corners, double& area,
                    double& diameter)
{
    const Geometry::RGKPlane* plane = PlaneOf(face);
    const std::size_t n = face.vertices.size();
    if (!plane || n < 3 || face.edges.size() != n)
        return false;
    for (const auto& edge : face.edges)
        if (!edge || !edge->geometry || edge->geometry->Kind() != Geometry::GeometryKind::RGKLine)
            return false;
    for (const auto& vertex : face.vertices)
        if (!vertex || !vertex->geometry)
            return false;
    const Vector3 centre = plane->GlobalCenter();
    const Vector3 normal = plane->GlobalNormal();
    Vector3 u = Geometry::ToGlobalDirection(plane->Placement(), plane->tangentU);
    u = u - normal * dot(u, normal);
    if (length(u) == 0)
        return false;
    u = u * (1 / length(u));
    const Vector3 v = cross(normal, u);
    std::vector<PatchCorner> flat(n);
    double cx = 0, cy = 0;
    diameter = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 p = face.vertices[i]->geometry->Position();
        flat[i] = {dot(p - centre, u), dot(p - centre, v), dot(p - centre, normal)};
        cx += flat[i].x / static_cast<double>(n);
        cy += flat[i].y / static_cast<double>(n);
        for (std::size_t j = 0; j < i; ++j)
            diameter = std::max(diameter, std::hypot(flat[i].x - flat[j].x, flat[i].y - flat[j].y));
    }
    if (!(diameter > 0))
        return false;
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return std::atan2(flat[a].y - cy, flat[a].x - cx) < std::atan2(flat[b].y - cy, flat[b].x - cx);
    });
    std::vector<PatchCorner> sorted(n);
    for (std::size_t i = 0; i < n; ++i) {
        sorted[i] = flat[order[i]];
        // Off the plane: not a flat face after all.
        if (std::abs(sorted[i].depth) > 1e-9 * diameter)
            return false;
    }
    // Every corner turns left (counter-clockwise by the angle order) by more than a sliver.
    for (std::size_t i = 0; i < n; ++i) {
        const PatchCorner& a = sorted[i];
        const PatchCorner& b = sorted[(i + 1) % n];
        const PatchCorner& c = sorted[(i + 2) % n];
        if ((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) <= 1e-9 * diameter * diameter)
            return false;
    }
    corners.clear();
    for (std::size_t i = 0; i < n; ++i)
        corners.push_back(face.vertices[order[i]]);
    area = 0.5 * TwiceArea(sorted);
    return true;
}

// A flat disc of revolution: a whole turn of a straight profile out from the axis, square to it. Its centre, outer
// normal and rim point at the start angle in the face's local coordinates.
template <int K>
bool DiscOf(const Geometry::RGKRevolution<K>& face, Vector3& centre, Vector3& normal, Vector3& rim)
{
    const Geometry::ParameterRange& profile = face.ProfileRange();
    const Geometry::ParameterRange& angles = face.AngleRange();
    if (!(angles.hi - angles.lo >= 2.0 * std::numbers::pi - 1e-9))
        return false;
    const double a0 = angles.lo;
    const auto at = [&](double p) { return K == 1 ? face.FramePoint(p, a0) : face.FramePoint(a0, p); };
    // A kernel failure leaves the face as no disc.
    try {
        const Vector3 lo = at(profile.lo), hi = at(profile.hi);
        const double rLo = std::hypot(lo.x, lo.y), rHi = std::hypot(hi.x, hi.y);
        const double radius = std::max(rLo, rHi);
        const double tolerance = 1e-9 * (1.0 + radius);
        if (!(radius > tolerance) || !(std::min(rLo, rHi) <= tolerance))
            return false;
        const Vector3 outer = rLo > rHi ? lo : hi;
        for (int i = 1; i <= 4; ++i) {
            // The profile keeps the height of its ends and lies on the line out from the axis through the rim.
            const Vector3 q = at(profile.lo + (profile.hi - profile.lo) * i / 4.0);
            if (!(std::abs(q.z - lo.z) <= tolerance) ||
                !(std::abs(q.x * outer.y - q.y * outer.x) <= tolerance * radius))
                return false;
        }
        const double axisEnd = rLo < rHi ? profile.lo : profile.hi;
        const double rimEnd = rLo < rHi ? profile.hi : profile.lo;
        const double middle = 0.5 * (axisEnd + rimEnd);
        centre = K == 1 ? face.LocalPointAt(axisEnd, a0) : face.LocalPointAt(a0, axisEnd);
        rim = K == 1 ? face.LocalPointAt(rimEnd, a0) : face.LocalPointAt(a0, rimEnd);
        normal = K == 1 ? face.LocalNormalAt(middle, a0) : face.LocalNormalAt(a0, middle);
    } catch (const std::exception&) {
        return false;
    }
    return length(normal) > 0.5 && length(rim - centre) > 0;
}

// A plane face bounded by one edge, a whole circle: its centre, outer normal and a rim point in the face's local
// coordinates.
bool CircleOf(const ContactFace& face, const Geometry::RGKPlane& plane, Vector3& centre, Vector3& normal, Vector3& rim)
{
    if (face.edges.size() != 1 || !face.edges[0] || !face.edges[0]->geometry)
        return false;
    const Geometry::ParameterizedCurve& curve = *face.edges[0]->geometry;
    const Geometry::ParameterRange& range = curve.range;
    if (!(std::isfinite(range.lo) && std::isfinite(range.hi) && range.hi > range.lo))
        return false;
    const CoordinateFrame& placement = plane.Placement();
    const auto local = [&](double t) {
        return Geometry::ToLocalDirection(placement, curve.PointAt(t) - placement.origin);
    };
    // Evenly spaced over a whole circle, the samples' mean is its centre.
    constexpr int samples = 8;
    Vector3 points[samples];
    Vector3 mean;
    try {
        for (int i = 0; i < samples; ++i) {
            points[i] = local(range.lo + (range.hi - range.lo) * i / samples);
            mean = mean + points[i] * (1.0 / samples);
        }
        normal = plane.LocalNormalAt(0, 0);
    } catch (const std::exception&) {
        return false;
    }
    const double radius = length(points[0] - mean);
    if (!(radius > 0) || !(length(normal) > 0.5))
        return false;
    const double tolerance = 1e-9 * (1.0 + radius);
    for (const Vector3& q : points) {
        if (!(std::abs(length(q - mean) - radius) <= tolerance) || !(std::abs(dot(q - mean, normal)) <= tolerance))
            return false;
    }
    // A whole turn: the curve closes on itself.
    Vector3 end;
    try {
        end = local(range.hi);
    } catch (const std::exception&) {
        return false;
    }
    if (!(length(end - points[0]) <= tolerance))
        return false;
    centre = mean;
    rim = points[0];
    return true;
}

bool DiscOutline(const ContactFace& face, FlatOutline& out)
{
    const auto* geometry = face.geometry.get();
    if (!geometry)
        return false;
    Vector3 centre, normal, rim;
    bool disc = false;
    if (const auto* r0 = dynamic_cast<const Geometry::RGKRevolution<0>*>(geometry))
        disc = DiscOf(*r0, centre, normal, rim);
    else if (const auto* r1 = dynamic_cast<const Geometry::RGKRevolution<1>*>(geometry))
        disc = DiscOf(*r1, centre, normal, rim);
    else if (const auto* plane = PlaneOf(face))
        disc = CircleOf(face, *plane, centre, normal, rim);
    if (!disc)
        return false;
    out.corners.clear();
    out.centre = centre;
    out.normal = normal * (1 / length(normal));
    out.radius = length(rim - centre);
    out.axisU = (rim - centre) * (1 / out.radius);
    out.axisV = cross(out.normal, out.axisU);
    const double n = static_cast<double>(FacePatch::rimSamples);
    out.area = 0.5 * n * out.radius * out.radius * std::sin(2.0 * std::numbers::pi / n);
    out.diameter = 2.0 * out.radius;
    out.sag = out.radius * (1.0 - std::cos(std::numbers::pi / n));
    return true;
}

}  // namespace

bool FlatOutline::Of(const std::shared_ptr<ContactFace>& face, FlatOutline& out)
{
    if (!face)
        return false;
    out = FlatOutline{};
    out.face = face;
    if (OrderedCorners(*face, out.corners, out.area, out.diameter))
        return true;
    return DiscOutline(*face, out);
}

std::size_t FlatOutline::CornerCount() const { return corners.empty() ? FacePatch::rimSamples : corners.size(); }

namespace {

// The rim of a circle of radius r about c square to the unit normal n, as FacePatch::rimSamples points from the one
// farthest along `towards`; from the axis u where `towards` runs along n.
void RimPoints(const Vector3& c, const Vector3& n, const Vector3& u, double r, const Vector3& towards,
               std::vector<Vector3>& points)
{
    Vector3 first = towards - n * dot(towards, n);
    const double across = length(first);
    first = across > 1e-12 * length(towards) && across > 0 ? first * (1 / across) : u;
    const Vector3 second = cross(n, first);
    for (std::size_t i = 0; i < FacePatch::rimSamples; ++i) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(FacePatch::rimSamples);
        points.push_back(c + (first * std::cos(a) + second * std::sin(a)) * r);
    }
}

}  // namespace

void FlatOutline::Place(const Vector3& towards, std::vector<Vector3>& points, Vector3& origin, Vector3& outer,
                        Vector3& across) const
{
    points.clear();
    if (!corners.empty()) {
        const auto* plane = PlaneOf(*face);
        origin = plane->GlobalCenter();
        outer = plane->GlobalNormal();
        across = Geometry::ToGlobalDirection(plane->Placement(), plane->tangentU);
        for (const auto& corner : corners)
            points.push_back(corner->geometry->Position());
        return;
    }
    const CoordinateFrame& placement = face->geometry->Placement();
    origin = Geometry::ToGlobalPoint(placement, centre);
    outer = Geometry::ToGlobalDirection(placement, normal);
    across = Geometry::ToGlobalDirection(placement, axisU);
    RimPoints(origin, outer, across, radius, towards, points);
}

void ClipPolygon(const std::vector<PatchCorner>& in, double a, double b, double c, std::vector<PatchCorner>& out)
{
    Clip(
        in, [&](const PatchCorner& p) { return a * p.x + b * p.y + c; }, out);
}

std::size_t PlaceCornerPairs(const std::vector<PatchCorner>& touching, const Vector3& o, const Vector3& e1,
                             const Vector3& e2, const Vector3& n,
                             std::vector<std::shared_ptr<PatchCornerPair>>& corners)
{
    if (touching.empty() || corners.empty())
        return 0;
    double total = 0;
    for (const PatchCorner& p : touching)
        total += p.depth;
    // A clipped face may have more corners than pairs were made for it: each corner gets a pair, so that the
    // shares, parts of the depth summed over every corner, sum to one. Stopping at the pairs made left a face of
    // more corners bearing less than its force.
    while (corners.size() < touching.size())
        corners.push_back(
            std::make_shared<PatchCornerPair>(corners.front()->FirstGeometry(), corners.front()->SecondGeometry()));
    for (std::size_t i = 0; i < touching.size(); ++i) {
        const PatchCorner& p = touching[i];
        Touch(*corners[i], o + e1 * p.x + e2 * p.y, n, p.depth, p.depth / total);
    }
    return touching.size();
}

namespace {

// The patch's corner pairs and how many of them the last Apply listed.
struct PatchCorners {
    std::vector<std::shared_ptr<PatchCornerPair>>& corners;
    std::size_t& activeCorners;
};

// Lists the touching corners (placed in the face's plane by o, e1, e2, its normal n) as the patch's corner pairs,
// each bearing its share of the summed depth, in place of the pairs `replaced` picks; false, and the pairs left
// alone, when the depths do not sum below zero.
template <class Replaced>
bool TouchBelowPlane(TopLevelTopologyPair& top, const std::vector<PatchCorner>& touching, const Vector3& o,
                     const Vector3& e1, const Vector3& e2, const Vector3& n, PatchCorners patch, Replaced replaced)
{
    double total = 0;
    for (const PatchCorner& p : touching)
        total += p.depth;
    if (!(total < 0))
        return false;
    std::erase_if(top.contactPairs, [&](const ContactPairPtr& pair) { return pair && replaced(*pair); });
    patch.activeCorners = PlaceCornerPairs(touching, o, e1, e2, n, patch.corners);
    for (std::size_t i = 0; i < patch.activeCorners; ++i) {
        top.contactPairs.push_back(patch.corners[i]);
        top.registeredPairs.push_back(patch.corners[i]);
    }
    return true;
}

// Clips the polygon in place against each side of a convex one (either way round), with scratch as the work list.
void ClipToConvex(std::vector<PatchCorner>& polygon, const std::vector<PatchCorner>& convex,
                  std::vector<PatchCorner>& scratch)
{
    const double turn = TwiceArea(convex) >= 0 ? 1.0 : -1.0;
    for (std::size_t i = 0, n = convex.size(); i < n && !polygon.empty(); ++i) {
        const PatchCorner& p = convex[i];
        const PatchCorner& q = convex[(i + 1) % n];
        const double a = -turn * (q.y - p.y), b = turn * (q.x - p.x);
        ClipPolygon(polygon, a, b, -(a * p.x + b * p.y), scratch);
        polygon.swap(scratch);
    }
}

}  // namespace

std::unique_ptr<FacePatch> FacePatch::Make(const std::shared_ptr<ContactFace>& a, const std::shared_ptr<ContactFace>& b)
{
    if (!a || !b)
        return nullptr;
    std::unique_ptr<FacePatch> patch(new FacePatch());
    FlatOutline outlineA, outlineB;
    if (!FlatOutline::Of(a, outlineA) || !FlatOutline::Of(b, outlineB))
        return nullptr;
    const bool aSmaller = outlineA.area <= outlineB.area;
    patch->smaller = aSmaller ? outlineA : outlineB;
    patch->larger = aSmaller ? outlineB : outlineA;
    patch->size = std::max(outlineA.diameter, outlineB.diameter);
    const std::size_t most = outlineA.CornerCount() + outlineB.CornerCount() + 2;
    patch->corners.reserve(most);
    for (std::size_t i = 0; i < most; ++i)
        patch->corners.push_back(
            std::make_shared<PatchCornerPair>(patch->smaller.face->geometry, patch->larger.face->geometry));
    patch->polygon.reserve(most);
    patch->clipped.reserve(most);
    patch->projected.reserve(most);
    patch->largerPolygon.reserve(most);
    patch->smallerPoints.reserve(most);
    patch->largerPoints.reserve(most);
    return patch;
}

bool FacePatch::Apply(TopLevelTopologyPair& top)
{
    activeCorners = 0;
    // Each face's rim, where it is a disc, from its point deepest into the other's plane.
    Vector3 oS, nS, acrossS, oL, nL, acrossL;
    larger.Place(Vector3{}, largerPoints, oL, nL, acrossL);
    smaller.Place(-nL, smallerPoints, oS, nS, acrossS);
    if (larger.corners.empty())
        larger.Place(-nS, largerPoints, oL, nL, acrossL);
    const double facing = std::cos(MaxTilt);
    if (dot(nS, nL) > -facing) {
        engaged = false;
        return false;
    }
    Vector3 e1 = acrossL - nL * dot(acrossL, nL);
    e1 = e1 * (1 / length(e1));
    const Vector3 e2 = cross(nL, e1);

    // The larger face's polygon, and the smaller one's projected onto its plane.
    largerPolygon.clear();
    for (const Vector3& p : largerPoints)
        largerPolygon.push_back({dot(p - oL, e1), dot(p - oL, e2), 0.0});
    polygon.clear();
    for (const Vector3& p : smallerPoints) {
        const Vector3 d = p - oL;
        polygon.push_back({dot(d, e1), dot(d, e2), dot(d, nL)});
    }
    const double tolerance = 1e-9 + 1e-6 * size;
    projected = polygon;

    // Clipped against each edge of the larger face.
    ClipToConvex(polygon, largerPolygon, clipped);
    if (polygon.empty()) {
        engaged = false;
        return false;
    }

    // The usual pairs decide when the faces come to touch: at least one of them in contact inside the patch. Once
    // engaged, the patch holds while a corner penetrates (the usual pairs' points wander over the flat faces,
    // and a fresh one may stay out of contact at some depth).
    // A pair lies inside the patch when one of its points lies on the larger face's plane over both faces and the
    // other on the smaller face's plane, or, past the faces' touching, within the patch's depth (`slack`) of it and
    // of the larger face's plane. Those of the faces facing each other decide the touching; the patch stands for
    // all of them, also for those of a face beside the smaller one whose normal runs along the plane (the side of a
    // cylinder reaching through the plane at its base: measured from the plane's points across its whole end, it
    // went as deep as the radius).
    const auto inside = [&](const ContactPairPtr& pair, bool facingOnly, double slack) {
        if (!pair || !pair->inContact || (facingOnly && std::abs(dot(pair->normal, nL)) < facing))
            return false;
        for (int side = 0; side < 2; ++side) {
            const Vector3& onSmall = side == 0 ? pair->firstPoint : pair->secondPoint;
            const Vector3& onLarge = side == 0 ? pair->secondPoint : pair->firstPoint;
            if (std::abs(dot(onSmall - oS, nS)) > tolerance + slack || std::abs(dot(onLarge - oL, nL)) > tolerance ||
                dot(onSmall - oL, nL) > tolerance + slack)
                continue;
            const Vector3 d = onLarge - oL;
            const double x = dot(d, e1), y = dot(d, e2);
            if (Inside(largerPolygon, x, y, tolerance + larger.sag) && Inside(projected, x, y, tolerance + smaller.sag))
                return true;
        }
        return false;
    };
    const auto touches = [&](const ContactPairPtr& pair) { return inside(pair, true, 0.0); };
    if (!engaged && std::none_of(top.contactPairs.begin(), top.contactPairs.end(), touches))
        return false;

    // The penetrated part.
    Clip(
        polygon, [](const PatchCorner& p) { return -p.depth; }, clipped);
    // Corners on the cut carry nothing: those within rounding of it are left out.
    const double touching = -1e-12 * size;
    double total = 0, deepest = 0;
    for (const PatchCorner& p : clipped) {
        if (p.depth < touching)
            total += p.depth;
        deepest = std::max(deepest, -p.depth);
    }
    if (!(total < 0)) {
        engaged = false;
        return false;
    }
    engaged = true;

    std::erase_if(top.contactPairs, [&](const ContactPairPtr& pair) { return inside(pair, false, deepest); });
    for (const PatchCorner& p : clipped) {
        if (!(p.depth < touching) || activeCorners >= corners.size())
            continue;
        Touch(*corners[activeCorners++], oL + e1 * p.x + e2 * p.y, nL, p.depth, p.depth / total);
        top.contactPairs.push_back(corners[activeCorners - 1]);
        top.registeredPairs.push_back(corners[activeCorners - 1]);
    }
    return true;
}

std::unique_ptr<EdgePatch> EdgePatch::Make(const std::shared_ptr<Topology::ContactEdge>& edge,
                                           const std::shared_ptr<ContactFace>& face)
{
    if (!edge || !face || !edge->geometry || edge->geometry->Kind() != Geometry::GeometryKind::RGKLine ||
        !edge->startVertex || !edge->endVertex || edge->startVertex == edge->endVertex ||
        !edge->startVertex->geometry || !edge->endVertex->geometry)
        return nullptr;
    std::unique_ptr<EdgePatch> patch(new EdgePatch());
    double area = 0, diameter = 0;
    if (!OrderedCorners(*face, patch->faceCorners, area, diameter))
        return nullptr;
    const double edgeLength = length(edge->endVertex->geometry->Position() - edge->startVertex->geometry->Position());
    if (!(edgeLength > 0))
        return nullptr;
    patch->edge = edge;
    patch->face = face;
    patch->size = std::max(diameter, edgeLength);
    for (int i = 0; i < 2; ++i)
        patch->corners.push_back(std::make_shared<PatchCornerPair>(edge->geometry, face->geometry));
    patch->facePolygon.reserve(patch->faceCorners.size());
    return patch;
}

namespace {

// The state a straight line lying on a flat face keeps between evaluations.
struct LineOnFaceState {
    bool& engaged;
    std::vector<PatchCorner>& facePolygon;
    std::vector<std::shared_ptr<PatchCornerPair>>& corners;
    std::size_t& activeCorners;
};

// The contact of the straight line from a to b of one body (its corner pairs in `state`) with a flat, convex face of
// the other: while the line lies along the face within the patch's tilt and the usual pairs find it touching, the
// part of it over the face and below its plane carries the contact at its two ends, each with a share of one
// contact's force in proportion to its depth, in place of the pairs on the line and the face. The pairs of `whole`
// (a surface the line lies on, touching the face along it) with the face are in its place as well.
bool LineOnFace(TopLevelTopologyPair& top, const Vector3& a, const Vector3& b, const ContactFace& faceTopology,
                const std::vector<std::shared_ptr<ContactVertex>>& faceCorners, double size, LineOnFaceState state,
                const Geometry::ContactGeometry* whole = nullptr)
{
    bool& engaged = state.engaged;
    std::vector<PatchCorner>& facePolygon = state.facePolygon;
    const auto* plane = PlaneOf(faceTopology);
    const Vector3 nF = plane->GlobalNormal();
    const Vector3 oF = plane->GlobalCenter();
    const Vector3 along = b - a;
    const double edgeLength = length(along);
    if (!(edgeLength > 0) || std::abs(dot(along, nF)) > std::sin(FacePatch::MaxTilt) * edgeLength) {
        engaged = false;
        return false;
    }
    Vector3 e1, e2;
    InPlaneAxes(*plane, nF, e1, e2);
    FlatPolygon(faceCorners, oF, e1, e2, facePolygon);
    const PatchCorner pa{dot(a - oF, e1), dot(a - oF, e2), dot(a - oF, nF)};
    const PatchCorner pb{dot(b - oF, e1), dot(b - oF, e2), dot(b - oF, nF)};

    // The part of the line over the face and below its plane: t in [t0, t1] along a to b. Each bound is where a
    // value linear along the line, va at a and vb at b, stops being non-negative.
    double t0 = 0, t1 = 1;
    const auto keep = [&](double va, double vb) {
        if (va < 0 && vb < 0) {
            t1 = -1;
        } else if (va < 0) {
            t0 = std::max(t0, va / (va - vb));
        } else if (vb < 0) {
            t1 = std::min(t1, va / (va - vb));
        }
    };
    const double turn = TwiceArea(facePolygon) >= 0 ? 1.0 : -1.0;
    for (std::size_t i = 0, n = facePolygon.size(); i < n; ++i) {
        const PatchCorner& p = facePolygon[i];
        const PatchCorner& q = facePolygon[(i + 1) % n];
        const double ca = -turn * (q.y - p.y), cb = turn * (q.x - p.x), cc = -(ca * p.x + cb * p.y);
        keep(ca * pa.x + cb * pa.y + cc, ca * pb.x + cb * pb.y + cc);
    }
    if (t0 > t1) {
        engaged = false;
        return false;
    }

    const double tolerance = 1e-9 + 1e-6 * size;
    const double facing = std::cos(FacePatch::MaxTilt);
    const auto onEdge = [&](const Vector3& p) {
        const double t = std::clamp(dot(p - a, along) / (edgeLength * edgeLength), 0.0, 1.0);
        return length(p - (a + along * t)) <= tolerance;
    };
    const auto covered = [&](const ContactPairPtr& pair) {
        if (!pair || !pair->inContact || std::abs(dot(pair->normal, nF)) < facing)
            return false;
        if (whole) {
            const auto* g0 = pair->FirstGeometry().get();
            const auto* g1 = pair->SecondGeometry().get();
            if ((g0 == whole && g1 == plane) || (g0 == plane && g1 == whole))
                return true;
        }
        for (int side = 0; side < 2; ++side) {
            const Vector3& onE = side == 0 ? pair->firstPoint : pair->secondPoint;
            const Vector3& onF = side == 0 ? pair->secondPoint : pair->firstPoint;
            if (!onEdge(onE) || std::abs(dot(onF - oF, nF)) > tolerance)
                continue;
            const Vector3 d = onF - oF;
            if (Inside(facePolygon, dot(d, e1), dot(d, e2), tolerance))
                return true;
        }
        return false;
    };
    if (!engaged && std::none_of(top.contactPairs.begin(), top.contactPairs.end(), covered))
        return false;

    keep(-pa.depth, -pb.depth);
    if (t0 > t1) {
        engaged = false;
        return false;
    }
    const auto at = [&](double t) {
        return PatchCorner{pa.x + t * (pb.x - pa.x), pa.y + t * (pb.y - pa.y), pa.depth + t * (pb.depth - pa.depth)};
    };
    PatchCorner ends[2] = {at(t0), at(t1)};
    const std::size_t count = t1 - t0 > 1e-12 ? 2 : 1;
    const double touching = -1e-12 * size;
    double total = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (ends[i].depth < touching)
            total += ends[i].depth;
    if (!(total < 0)) {
        engaged = false;
        return false;
    }
    engaged = true;

    std::erase_if(top.contactPairs, covered);
    for (std::size_t i = 0; i < count; ++i) {
        const PatchCorner& p = ends[i];
        if (!(p.depth < touching))
            continue;
        Touch(*state.corners[state.activeCorners++], oF + e1 * p.x + e2 * p.y, nF, p.depth, p.depth / total);
        top.contactPairs.push_back(state.corners[state.activeCorners - 1]);
        top.registeredPairs.push_back(state.corners[state.activeCorners - 1]);
    }
    return true;
}

}  // namespace

bool EdgePatch::Apply(TopLevelTopologyPair& top)
{
    activeCorners = 0;
    return LineOnFace(top, edge->startVertex->geometry->Position(), edge->endVertex->geometry->Position(), *face,
                      faceCorners, size, {engaged, facePolygon, corners, activeCorners});
}

std::unique_ptr<SidePatch> SidePatch::Make(const std::shared_ptr<ContactFace>& side,
                                           const std::shared_ptr<ContactFace>& face)
{
    if (!side || !face || side == face || !side->geometry)
        return nullptr;
    std::unique_ptr<SidePatch> patch(new SidePatch());
    double area = 0, diameter = 0;
    if (!OrderedCorners(*face, patch->faceCorners, area, diameter))
        return nullptr;
    // The profile in the face frame at angle 0, the ranges of its parameter and of the angle.
    std::function<Vector3(double)> profile;
    const Geometry::ParameterRange* along = nullptr;
    const Geometry::ParameterRange* angle = nullptr;
    const auto* geometry = side->geometry.get();
    if (const auto* r1 = dynamic_cast<const Geometry::RGKRevolution<1>*>(geometry)) {
        profile = [r1](double p) { return r1->FramePoint(p, 0.0); };
        along = &r1->ProfileRange();
        angle = &r1->AngleRange();
        patch->angleIndex = 1;
        patch->frameOrigin = r1->frame.origin;
        patch->frameAxes = r1->frame.axes;
    } else if (const auto* r0 = dynamic_cast<const Geometry::RGKRevolution<0>*>(geometry)) {
        profile = [r0](double p) { return r0->FramePoint(0.0, p); };
        along = &r0->ProfileRange();
        angle = &r0->AngleRange();
        patch->frameOrigin = r0->frame.origin;
        patch->frameAxes = r0->frame.axes;
    } else if (const auto* c1 = dynamic_cast<const Geometry::RGKCylinder<1>*>(geometry)) {
        profile = [c1](double p) { return Vector3{c1->radialPoint.x, c1->radialPoint.y, p}; };
        along = &c1->AxialRange();
        angle = &c1->AngleRange();
        patch->angleIndex = 1;
        patch->frameOrigin = c1->frame.origin;
        patch->frameAxes = c1->frame.axes;
    } else if (const auto* c0 = dynamic_cast<const Geometry::RGKCylinder<0>*>(geometry)) {
        profile = [c0](double p) { return Vector3{c0->radialPoint.x, c0->radialPoint.y, p}; };
        along = &c0->AxialRange();
        angle = &c0->AngleRange();
        patch->frameOrigin = c0->frame.origin;
        patch->frameAxes = c0->frame.axes;
    } else {
        return nullptr;
    }
    // A whole turn about the axis, so that every line of the side is on the face.
    if (!std::isfinite(along->lo) || !std::isfinite(along->hi) || !(along->hi > along->lo) ||
        !(angle->hi - angle->lo >= 2 * std::numbers::pi * (1 - 1e-9)) || !std::isfinite(angle->lo))
        return nullptr;
    // A straight profile in a half-plane through the axis.
    Vector3 samples[5];
    try {
        for (int i = 0; i < 5; ++i)
            samples[i] = profile(along->lo + 0.25 * i * (along->hi - along->lo));
    } catch (const std::exception&) {
        return nullptr;
    }
    const Vector3 start = samples[0], end = samples[4];
    const double profileLength = length(end - start);
    if (!(profileLength > 0))
        return nullptr;
    const Vector3 direction = (end - start) * (1 / profileLength);
    const double straight = 1e-9 + 1e-7 * profileLength;
    for (const Vector3& q : samples) {
        const Vector3 d = q - start;
        if (length(d - direction * dot(d, direction)) > straight)
            return nullptr;
    }
    const Vector3& middle = samples[2];
    if (!(std::hypot(middle.x, middle.y) > straight))
        return nullptr;
    const double profileAngle = std::atan2(middle.y, middle.x);
    const Vector3 radial{std::cos(profileAngle), std::sin(profileAngle), 0};
    for (const Vector3& q : {start, end})
        if (dot(q, radial) < -straight || std::abs(q.x * radial.y - q.y * radial.x) > straight)
            return nullptr;
    patch->side = side;
    patch->face = face;
    patch->profileStart = start;
    patch->profileEnd = end;
    patch->profileAngle = profileAngle;
    patch->profileMiddle = 0.5 * (along->lo + along->hi);
    patch->angleLow = angle->lo;
    patch->size = std::max(diameter, profileLength);
    for (int i = 0; i < 2; ++i)
        patch->corners.push_back(std::make_shared<PatchCornerPair>(side->geometry, face->geometry));
    patch->facePolygon.reserve(patch->faceCorners.size());
    return patch;
}

bool SidePatch::Apply(TopLevelTopologyPair& top)
{
    activeCorners = 0;
    const auto* plane = PlaneOf(*face);
    const auto* surface = side->geometry->AsParameterizedSurface();
    if (!plane || !surface) {
        engaged = false;
        return false;
    }
    const Vector3 nF = plane->GlobalNormal();
    const CoordinateFrame& placement = side->geometry->Placement();
    // The line of the side nearest the plane: the one whose outer side faces against the plane's normal.
    const Vector3 n = frameAxes.transposed() * Geometry::ToLocalDirection(placement, nF);
    if (!(std::hypot(n.x, n.y) > 1e-12)) {
        engaged = false;
        return false;
    }
    const double turn = 2 * std::numbers::pi;
    double a = std::atan2(-n.y, -n.x) - profileAngle;
    a = angleLow + (a - angleLow - turn * std::floor((a - angleLow) / turn));
    const double u = angleIndex == 1 ? profileMiddle : a;
    const double v = angleIndex == 1 ? a : profileMiddle;
    if (!(dot(surface->NormalAt(u, v), nF) < -std::cos(FacePatch::MaxTilt))) {
        engaged = false;
        return false;
    }
    const auto global = [&](const Vector3& q) {
        return Geometry::ToGlobalPoint(placement, frameAxes * Geometry::RotateZ(q, a) + frameOrigin);
    };
    return LineOnFace(top, global(profileStart), global(profileEnd), *face, faceCorners, size,
                      {engaged, facePolygon, corners, activeCorners}, side->geometry.get());
}

namespace {

// The circle through three points: its centre, unit normal and radius; false when they lie on one line.
bool CircleThrough(const Vector3& a, const Vector3& b, const Vector3& c, Vector3& centre, Vector3& normal,
                   double& radius)
{
    const Vector3 ab = b - a, ac = c - a;
    const Vector3 n = cross(ab, ac);
    const double nn = dot(n, n);
    if (!(nn > 1e-24 * dot(ab, ab) * dot(ac, ac)) || !(nn > 0))
        return false;
    centre = a + (cross(n, ab) * dot(ac, ac) + cross(ac, n) * dot(ab, ab)) * (0.5 / nn);
    normal = n * (1 / std::sqrt(nn));
    radius = length(a - centre);
    return true;
}

}  // namespace

std::unique_ptr<RingPatch> RingPatch::Make(const std::shared_ptr<ContactFace>& torus,
                                           const std::shared_ptr<ContactFace>& face)
{
    if (!torus || !face || torus == face || !torus->geometry)
        return nullptr;
    const auto* surface = torus->geometry->AsParameterizedSurface();
    if (!surface || PlaneOf(*torus))
        return nullptr;
    // At most a whole turn in both parameters, all of it on the face; a whole turn round the tube (checked below,
    // once it is known which parameter goes round it).
    const double turn = 2 * std::numbers::pi;
    const double spans[2] = {surface->uRange.hi - surface->uRange.lo, surface->vRange.hi - surface->vRange.lo};
    const auto whole = [&](double span) { return span >= turn * (1 - 1e-9); };
    for (const Geometry::ParameterRange* range : {&surface->uRange, &surface->vRange})
        if (!std::isfinite(range->lo) || !std::isfinite(range->hi) || !(range->hi - range->lo > 1e-6) ||
            !(range->hi - range->lo <= turn * (1 + 1e-9)))
            return nullptr;
    if (torus->containmentMode != ContactFace::RangeDecides && torus->containmentMode != ContactFace::Everywhere)
        return nullptr;
    std::unique_ptr<RingPatch> patch(new RingPatch());
    double area = 0, diameter = 0;
    if (!OrderedCorners(*face, patch->faceCorners, area, diameter))
        return nullptr;
    const double u0 = surface->uRange.lo, v0 = surface->vRange.lo;
    try {
        const auto at = [&](double u, double v) { return surface->LocalPointAt(u0 + u, v0 + v); };
        // The circles of one parameter at two values of the other: the circles round the axis share their normal,
        // and their centres lie on it; the tube's circles turn with the angle about it.
        // Three points of each circle and two values of the other parameter, all within the face's ranges (for a
        // whole turn a third of it apart and a quarter of a turn apart).
        Vector3 c[2][2], n[2][2];
        double r[2][2];
        for (int along = 0; along < 2; ++along)
            for (int k = 0; k < 2; ++k) {
                const double other = k * 0.25 * std::min(spans[1 - along], turn);
                const double step = std::min(spans[along], turn) / 3;
                const auto point = [&](double t) { return along == 0 ? at(t, other) : at(other, t); };
                if (!CircleThrough(point(0), point(step), point(2 * step), c[along][k], n[along][k], r[along][k]))
                    return nullptr;
            }
        int round = -1;
        for (int along = 0; along < 2; ++along) {
            const Vector3 shift = c[along][1] - c[along][0];
            if (length(cross(n[along][0], n[along][1])) < 1e-9 &&
                length(shift - n[along][0] * dot(shift, n[along][0])) < 1e-9 * (1 + length(shift)))
                round = along;
        }
        if (round < 0)
            return nullptr;
        const int tube = 1 - round;
        if (!whole(spans[tube]))
            return nullptr;
        const Vector3 a = n[round][0];
        const Vector3 tubeCentre = c[tube][0];
        // The centre on the axis in the plane of the tube's centres.
        const Vector3 o = c[round][0] + a * dot(tubeCentre - c[round][0], a);
        const double ring = length(tubeCentre - o), tubeRadius = r[tube][0];
        if (!(tubeRadius > 0) || !(ring > tubeRadius) || std::abs(r[tube][1] - tubeRadius) > 1e-9 * ring)
            return nullptr;
        // Every point of the face on that torus.
        const double tolerance = 1e-9 + 1e-7 * (ring + tubeRadius);
        for (int i = 0; i <= 12; ++i)
            for (int j = 0; j <= 12; ++j) {
                const Vector3 d = at(std::min(spans[0], turn) * i / 12, std::min(spans[1], turn) * j / 12) - o;
                const double h = dot(d, a);
                const double rho = length(d - a * h);
                if (std::abs(std::hypot(rho - ring, h) - tubeRadius) > tolerance)
                    return nullptr;
            }
        patch->centre = o;
        patch->axis = a;
        patch->ringRadius = ring;
        patch->tubeRadius = tubeRadius;
        // The sweep's start, the tube's centre at the round parameter's first value, and the way it turns: towards
        // the centre of the tube's circle a quarter of the sweep on.
        const Vector3 toFirst = tubeCentre - o, toNext = c[tube][1] - o;
        patch->start = toFirst * (1 / length(toFirst));
        patch->turn = dot(cross(toFirst, toNext), a) < 0 ? -1.0 : 1.0;
        patch->sweep = whole(spans[round]) ? turn : spans[round];
        patch->size = std::max(diameter, 2 * (ring + tubeRadius));
    } catch (const std::exception&) {
        return nullptr;
    }
    patch->torus = torus;
    patch->face = face;
    for (std::size_t i = 0; i < FacePatch::rimSamples; ++i)
        patch->corners.push_back(std::make_shared<PatchCornerPair>(torus->geometry, face->geometry));
    patch->facePolygon.reserve(patch->faceCorners.size());
    patch->touching.reserve(FacePatch::rimSamples);
    return patch;
}

bool RingPatch::Apply(TopLevelTopologyPair& top)
{
    activeCorners = 0;
    const auto* plane = PlaneOf(*face);
    if (!plane)
        return false;
    const Vector3 nF = plane->GlobalNormal();
    const Vector3 oF = plane->GlobalCenter();
    const CoordinateFrame& placement = torus->geometry->Placement();
    const Vector3 a = Geometry::ToGlobalDirection(placement, axis);
    const Vector3 o = Geometry::ToGlobalPoint(placement, centre);
    // Lying on the face's outer side (its centre in front of the plane), its axis along the face's normal.
    const double height = dot(o - oF, nF);
    if (!(std::abs(dot(a, nF)) >= std::cos(FacePatch::MaxTilt)) || !(height > 0))
        return false;
    // Nothing to do while the torus stays above the plane.
    if (!(height < ringRadius * std::sqrt(std::max(0.0, 1 - dot(a, nF) * dot(a, nF))) + tubeRadius))
        return false;
    Vector3 e1, e2;
    InPlaneAxes(*plane, nF, e1, e2);
    FlatPolygon(faceCorners, oF, e1, e2, facePolygon);
    // Round the ring from the direction in which its plane dips deepest.
    Vector3 down = -nF - a * dot(-nF, a);
    if (length(down) < 1e-12)
        down = e1 - a * dot(e1, a);
    down = down * (1 / length(down));
    const Vector3 side = cross(a, down);
    const double below = -1e-12 * size;
    // Over the arc of a part of a torus, evenly from one end of the sweep to the other.
    const bool arc = sweep < 2 * std::numbers::pi;
    const Vector3 first = Geometry::ToGlobalDirection(placement, start);
    const Vector3 onward = cross(a, first) * turn;
    touching.clear();
    for (std::size_t k = 0; k < FacePatch::rimSamples; ++k) {
        const double phi = arc ? sweep * static_cast<double>(k) / (FacePatch::rimSamples - 1)
                               : 2 * std::numbers::pi * static_cast<double>(k) / FacePatch::rimSamples;
        const Vector3 radial =
            arc ? first * std::cos(phi) + onward * std::sin(phi) : down * std::cos(phi) + side * std::sin(phi);
        // The lowest point of the tube's circle in the half-plane of the axis through `radial`.
        const Vector3 across = cross(a, radial);
        Vector3 lowest = -nF - across * dot(-nF, across);
        lowest = lowest * (1 / length(lowest));
        const Vector3 p = o + radial * ringRadius + lowest * tubeRadius;
        const Vector3 d = p - oF;
        const PatchCorner corner{dot(d, e1), dot(d, e2), dot(d, nF)};
        if (corner.depth < below && Inside(facePolygon, corner.x, corner.y, 0.0))
            touching.push_back(corner);
    }
    // The pairs of the torus face, and of its seams and their vertex, with the face stand for the same contact: a
    // seam round the tube touches the plane at its lowest point.
    const auto* faceGeometry = face->geometry.get();
    const auto onTorus = [&](const Geometry::ContactGeometry* g) {
        if (g == torus->geometry.get())
            return true;
        for (const auto& edge : torus->edges)
            if (edge && edge->geometry.get() == g)
                return true;
        for (const auto& vertex : torus->vertices)
            if (vertex && vertex->geometry.get() == g)
                return true;
        return false;
    };
    return TouchBelowPlane(top, touching, oF, e1, e2, nF, {corners, activeCorners},
                           [&](const GeometryPair::ContactPair& pair) {
                               const auto* x = pair.CurrentGeometryOf(0);
                               const auto* y = pair.CurrentGeometryOf(1);
                               return (onTorus(x) && y == faceGeometry) || (x == faceGeometry && onTorus(y));
                           });
}

std::unique_ptr<EndPatch> EndPatch::Make(const std::shared_ptr<Topology::DiscreteElement>& element,
                                         const std::shared_ptr<ContactFace>& face)
{
    if (!element || !face || !element->geometry || element->geometry->Kind() != Geometry::GeometryKind::Cylinder)
        return nullptr;
    const auto* cylinder = dynamic_cast<const Geometry::SuperEllipsoid*>(element->geometry.get());
    if (!cylinder || !(cylinder->semiAxes.x > 0) || !(cylinder->semiAxes.z > 0))
        return nullptr;
    std::unique_ptr<EndPatch> patch(new EndPatch());
    double area = 0, diameter = 0;
    if (!OrderedCorners(*face, patch->faceCorners, area, diameter))
        return nullptr;
    patch->element = element;
    patch->face = face;
    patch->radius = cylinder->semiAxes.x;
    patch->halfLength = cylinder->semiAxes.z;
    patch->size = std::max(diameter, 2.0 * std::hypot(patch->radius, patch->halfLength));
    // Each end's rim clipped by the face's sides and by the plane: at most two corners more per end.
    const std::size_t most = 2 * (FacePatch::rimSamples + patch->faceCorners.size() + 2);
    for (std::size_t i = 0; i < most; ++i)
        patch->corners.push_back(std::make_shared<PatchCornerPair>(element->geometry, face->geometry));
    patch->facePolygon.reserve(patch->faceCorners.size());
    patch->polygon.reserve(most);
    patch->clipped.reserve(most);
    patch->touching.reserve(most);
    patch->rim.reserve(FacePatch::rimSamples);
    return patch;
}

bool EndPatch::Apply(TopLevelTopologyPair& top)
{
    activeCorners = 0;
    const auto* plane = PlaneOf(*face);
    const Vector3 nF = plane->GlobalNormal();
    const Vector3 oF = plane->GlobalCenter();
    const CoordinateFrame& placement = element->geometry->Placement();
    const Vector3 axis = Geometry::ToGlobalDirection(placement, Vector3{0, 0, 1});
    // The cylinder's lowest point over the face's plane: nothing to do while it stays above.
    const double along = std::abs(dot(axis, nF));
    const double reach = halfLength * along + radius * std::sqrt(std::max(0.0, 1.0 - along * along));
    if (!(dot(placement.origin - oF, nF) < reach))
        return false;
    Vector3 e1, e2;
    InPlaneAxes(*plane, nF, e1, e2);
    FlatPolygon(faceCorners, oF, e1, e2, facePolygon);

    const Vector3 across = Geometry::ToGlobalDirection(placement, Vector3{1, 0, 0});
    const double below = -1e-12 * size;
    // Below the plane of a face of a solid is inside the solid only as far as the solid reaches: an end beyond the
    // solid's bounding box lies past its far side. Where the cylinder crosses the face (a box lying across a long
    // cylinder, its side faces crossed by the cylinder's top), the far end's rim lies over the face behind its plane,
    // and taken for a depth, as deep as the cylinder is long beyond the face, it threw the box. A sheet has no inside,
    // and its plane bounds all it touches.
    auto* solid = dynamic_cast<Topology::ContactRGKBody*>(face->Body().get());
    const bool bounded = solid && solid->kernelBody.GetBodyType() == RGK::Topols::Body::Solid;
    const CoordinateFrame* bodyPlacement = bounded ? &solid->BodyPlacement() : nullptr;
    const auto withinSolid = [&](const PatchCorner& p) {
        if (!bounded)
            return true;
        const Vector3 local = Topology::TransformPoint(oF + e1 * p.x + e2 * p.y + nF * p.depth, *bodyPlacement);
        const Vector3 off = local - solid->boundingCenter, half = solid->boundingSize * 0.5;
        const double slack = 1e-9 + 1e-6 * size;
        return std::abs(off.x) <= half.x + slack && std::abs(off.y) <= half.y + slack &&
               std::abs(off.z) <= half.z + slack;
    };
    touching.clear();
    for (const double side : {-1.0, 1.0}) {
        RimPoints(placement.origin + axis * (side * halfLength), axis, across, radius, -nF, rim);
        polygon.clear();
        for (const Vector3& p : rim) {
            const Vector3 d = p - oF;
            polygon.push_back({dot(d, e1), dot(d, e2), dot(d, nF)});
        }
        rim.clear();
        // Over the face only, then the part below its plane.
        ClipToConvex(polygon, facePolygon, clipped);
        Clip(
            polygon, [](const PatchCorner& p) { return -p.depth; }, clipped);
        for (const PatchCorner& p : clipped)
            if (p.depth < below && withinSolid(p))
                touching.push_back(p);
    }
    // The element's own pairs with the face stand for the same contact.
    const auto* elementGeometry = element->geometry.get();
    const auto* faceGeometry = face->geometry.get();
    return TouchBelowPlane(
        top, touching, oF, e1, e2, nF, {corners, activeCorners}, [&](const GeometryPair::ContactPair& pair) {
            const auto* a = pair.FirstGeometry().get();
            const auto* b = pair.SecondGeometry().get();
            return (a == elementGeometry && b == faceGeometry) || (a == faceGeometry && b == elementGeometry);
        });
}

std::unique_ptr<BoxFacePatch> BoxFacePatch::Make(const std::shared_ptr<Topology::DiscreteElement>& element,
                                                 const std::shared_ptr<ContactFace>& face)
{
    if (!element || !face || !element->geometry || element->geometry->Kind() != Geometry::GeometryKind::Box)
        return nullptr;
    std::unique_ptr<BoxFacePatch> patch(new BoxFacePatch());
    double area = 0, diameter = 0;
    if (!OrderedCorners(*face, patch->faceCorners, area, diameter))
        return nullptr;
    patch->element = element;
    patch->face = face;
    patch->size = diameter;
    const Vector3& half = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry).semiAxes;
    patch->reach = std::min(diameter, std::min(half.x, std::min(half.y, half.z)));
    // Clipped to a rectangle, the face has up to four corners more.
    for (std::size_t i = 0; i < patch->faceCorners.size() + 4; ++i)
        patch->corners.push_back(std::make_shared<PatchCornerPair>(face->geometry, element->geometry));
    patch->facePolygon.reserve(patch->faceCorners.size() + 4);
    return patch;
}

namespace {

bool MeanValueWeights(const std::vector<PatchCorner>& polygon, double x, double y, std::vector<double>& weights,
                      std::vector<double>& halfTangents);

}  // namespace

bool BoxFacePatch::ApplyToCorners(TopLevelTopologyPair& top, bool engage, bool& overBox)
{
    activeCorners = 0;
    overBox = false;
    const auto* plane = PlaneOf(*face);
    const Vector3 nF = plane->GlobalNormal();
    Vector3 e1, e2;
    InPlaneAxes(*plane, nF, e1, e2);
    const auto& box = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry);
    const CoordinateFrame& placement = box.Placement();

    // The box's surface straight under the face's centre, where the line along the face's normal crosses it, and
    // its outer normal there: the plane the corners are measured from. It is the box's, whatever the face's tilt, so
    // that a tilted face presses its lower corners in deeper and is turned back.
    const Vector3 centre = [&] {
        Vector3 sum;
        for (const auto& corner : faceCorners)
            sum = sum + corner->geometry->Position();
        return sum * (1.0 / static_cast<double>(faceCorners.size()));
    }();
    const Vector3 localCentre = Geometry::ToLocalDirection(placement, centre - placement.origin);
    const Vector3 localAlong = Geometry::ToLocalDirection(placement, nF);
    // The box's implicit form F along the line (F < 1 inside; not a number where it cannot be evaluated).
    const auto implicitAt = [&](double t) {
        double f;
        Vector3 g;
        return Numerics::SuperEllipsoidImplicit(box, localCentre + localAlong * t, f, g) ? f : std::nan("");
    };
    // Found once for the pose: the evaluation measures the face twice at one pose.
    const BoxShape shape = BoxShape::Of(box);
    SurfaceCrossing& crossing = lastCrossing;
    if (!crossing.valid || !(crossing.shape == shape) || !(crossing.from == localCentre) ||
        !(crossing.along == localAlong)) {
        crossing.valid = false;
        double outside = -reach, inside = reach;
        crossing.met = implicitAt(outside) > 1 && implicitAt(inside) < 1;
        if (crossing.met) {
            for (int i = 0; i < 80 && inside - outside > 1e-15 * reach; ++i) {
                const double middle = 0.5 * (outside + inside);
                (implicitAt(middle) < 1 ? inside : outside) = middle;
            }
            crossing.at = 0.5 * (outside + inside);
        }
        crossing.shape = shape;
        crossing.from = localCentre;
        crossing.along = localAlong;
        crossing.valid = true;
    }
    if (!crossing.met)
        return false;
    const Vector3 localFoot = localCentre + localAlong * crossing.at;
    // The gradient of the implicit form there.
    double f;
    Vector3 gradient;
    if (!Numerics::SuperEllipsoidImplicit(box, localFoot, f, gradient) || !(length(gradient) > 0) ||
        !std::isfinite(length(gradient)))
        return false;
    Vector3 outer = Geometry::ToGlobalDirection(placement, gradient);
    outer = outer * (1 / length(outer));
    if (dot(outer, nF) > -std::cos(FacePatch::MaxTilt))
        return false;
    const Vector3 onBox = Geometry::ToGlobalPoint(placement, localFoot);

    // Each corner below the box's tangent plane there, at its depth below that plane, while all lie over the box. A
    // corner lies over the box when the box is met straight under it within `reach` of the plane: the top of a box
    // rounded to a super-ellipsoid falls away from the plane towards its rim (12.5 um at 0.2 m across the middle of
    // a 4 m wide one), and a corner there stands below the plane before it enters the box.
    Vector3 a1 = e1 - outer * dot(e1, outer);
    a1 = a1 * (1 / length(a1));
    const Vector3 a2 = cross(outer, a1);
    const double below = -1e-12 * size;
    std::vector<PatchCorner>& touching = facePolygon;
    touching.clear();
    bool allOver = true;
    for (const auto& corner : faceCorners) {
        const Vector3 p = corner->geometry->Position();
        const Vector3 d = p - onBox;
        const double depth = dot(d, outer);
        if (!element->ContainsPoint(p - outer * (depth + reach))) {
            allOver = false;
            break;
        }
        if (depth < below)
            touching.push_back({dot(d, a1), dot(d, a2), depth});
    }
    // A face reaching past the box's rim rests on that rim as well, which its corners do not give: the usual pairs
    // stand there, but for a box whose section is a rectangle, a nearly sharp one: there the pairs' points on the box
    // lie on lines across its flat top (its parameters reach no other points there), none enters, and a box turned
    // over its edge fell through. The face is clipped to that rectangle instead. So is a face lying all over such a
    // box once its top has begun to round over under one of the corners: measured from the flat top, that corner
    // bore as deep as the others though the top under it lay far below the face, and the force's point jumped as
    // it passed the rim.
    Vector3 o = onBox, b1 = a1, b2 = a2, n = outer;
    if (!allOver || RoundsUnderCorners(localCentre, outer, touching)) {
        if (ClipToSection(localCentre, nF, below, o, b1, b2, n, touching)) {
            overBox = true;
            return SpreadOverSection(top, engage, o, b1, b2, n, touching);
        }
        if (!allOver)
            return false;
        o = onBox;
        b1 = a1;
        b2 = a2;
        n = outer;
    }
    overBox = true;
    // The tangent plane under the face's centre stands above a top that rounds away under the face: a face over the
    // rounded part of a box's top, 0.1 mm into the top at its highest-standing edge, bore as if pressed 1.3 to
    // 6.4 mm in. There the face bears by its depths below the top itself, and while the top is nearly flat under it
    // the plane's corners bear a part that falls smoothly to nothing, so that the force does not jump between the
    // two.
    const double part = TopBearingPart(o, n, touching);
    if (part > 0) {
        double total = 0;
        for (const PatchCorner& p : touching)
            total += p.depth;
        const bool planeBears = part < 1 && total < 0;
        double depth = 0;
        Vector3 point, normal;
        const bool topBears = BearBelowTop(n, false, depth, point, normal);
        if (!engage || (!planeBears && !topBears))
            return planeBears || topBears;
        std::erase_if(top.contactPairs, [&](const ContactPairPtr& pair) { return pair && Replaces(*pair); });
        activeCorners = 0;
        if (planeBears) {
            activeCorners = PlaceCornerPairs(touching, o, b1, b2, n, corners);
            for (std::size_t k = 0; k < activeCorners; ++k)
                corners[k]->forceShare *= 1 - part;
        }
        if (topBears) {
            // The face's corners, at that depth, in shares that place the force at its point.
            Vector3 c1 = b1 - normal * dot(b1, normal);
            c1 = c1 * (1 / length(c1));
            const Vector3 c2 = cross(normal, c1);
            topPolygon.clear();
            for (const auto& corner : faceCorners) {
                const Vector3 d = corner->geometry->Position() - point;
                topPolygon.push_back({dot(d, c1), dot(d, c2), dot(d, normal)});
            }
            const bool spread = MeanValueWeights(topPolygon, 0, 0, topShares, spreadScratch);
            const std::size_t needed = activeCorners + (spread ? topPolygon.size() : 1);
            while (corners.size() < needed)
                corners.push_back(std::make_shared<PatchCornerPair>(face->geometry, element->geometry));
            if (spread) {
                for (std::size_t k = 0; k < topPolygon.size(); ++k)
                    if (topShares[k] > 0)
                        Touch(*corners[activeCorners++], faceCorners[k]->geometry->Position() - normal * depth, normal,
                              depth, part * topShares[k]);
            } else {
                Touch(*corners[activeCorners++], point - normal * depth, normal, depth, part);
            }
        }
        for (std::size_t k = 0; k < activeCorners; ++k) {
            top.contactPairs.push_back(corners[k]);
            top.registeredPairs.push_back(corners[k]);
        }
        return true;
    }
    if (!engage) {
        double total = 0;
        for (const PatchCorner& p : touching)
            total += p.depth;
        return total < 0;
    }
    return TouchBelowPlane(top, touching, o, b1, b2, n, {corners, activeCorners},
                           [&](const GeometryPair::ContactPair& pair) { return Replaces(pair); });
}

namespace {

// x^power, by squaring where the power is a whole number up to 1024 (a nearly sharp box's exponents give 100):
// within a few ulp of std::pow at a fraction of its cost.
double PowerOf(double x, double power)
{
    if (!(power >= 1 && power <= 1024) || power != std::floor(power))
        return std::pow(x, power);
    auto n = static_cast<unsigned>(power);
    double result = 1;
    while (n) {
        if (n & 1)
            result *= x;
        x *= x;
        n >>= 1;
    }
    return result;
}

// x^power for x near 1 (within 1e-4 below it: the flat part of a nearly sharp box's top) by the first four terms of
// the binomial series, within 1e-16; from 1e-6 up to that and for the small powers of a nearly sharp box's roots (up
// to 0.025) as exp(power log x), within an ulp of std::pow at three quarters of its cost; else std::pow.
double PowerNearOne(double x, double power)
{
    const double e = 1 - x;
    if (!(e >= 0 && e < 1e-4))
        return x >= 1e-6 && x <= 1 && power > 0 && power <= 0.025 ? std::exp(power * std::log(x)) : std::pow(x, power);
    const double a = power;
    return 1 - e * (a + e * (a * (1 - a) / 2 + e * (a * (1 - a) * (2 - a) / 6)));
}

// How far from the box's middle its surface stands along its local axis k over a point of its local coordinates (the
// implicit form solved for that coordinate); false where the box's outline across that axis leaves the point out.
// Quick: its powers of whole numbers taken by squaring, those of 1 left out and the roots near 1 by their series, for
// the many depths of a face's bearing over a nearly sharp box (not bit for bit the same).
template <bool quick>
bool SurfaceAlongOf(const Geometry::SuperEllipsoid& box, const Vector3& local, std::uint8_t k, double& height)
{
    const Vector3& s = box.semiAxes;
    const double p = 2 / box.exponentU, q = 2 / box.exponentV, kx = box.exponentU / box.exponentV;
    const auto term = [](double x, double a, double power) {
        return quick ? PowerOf(std::abs(x) / a, power) : std::pow(std::abs(x) / a, power);
    };
    const auto raise = [](double x, double power) { return quick && power == 1 ? x : std::pow(x, power); };
    const auto root = [](double x, double power) { return quick ? PowerNearOne(x, power) : std::pow(x, power); };
    if (k == 2) {
        const double g = term(local.x, s.x, p) + term(local.y, s.y, p);
        const double rest = 1 - raise(g, kx);
        if (!(rest > 0))
            return false;
        height = s.z * root(rest, 1 / q);
        return std::isfinite(height);
    }
    const double rest = 1 - term(local.z, s.z, q);
    if (!(rest > 0))
        return false;
    const double other = k == 0 ? term(local.y, s.y, p) : term(local.x, s.x, p);
    const double left = raise(rest, 1 / kx) - other;
    if (!(left > 0))
        return false;
    height = (k == 0 ? s.x : s.y) * root(left, 1 / p);
    return std::isfinite(height);
}

bool SurfaceAlong(const Geometry::SuperEllipsoid& box, const Vector3& local, std::uint8_t k, double& height)
{
    return SurfaceAlongOf<false>(box, local, k, height);
}

bool QuickSurfaceAlong(const Geometry::SuperEllipsoid& box, const Vector3& local, std::uint8_t k, double& height)
{
    return SurfaceAlongOf<true>(box, local, k, height);
}

}  // namespace

bool BoxFacePatch::RoundsUnderCorners(const Vector3& localCentre, const Vector3& outer,
                                      const std::vector<PatchCorner>& touching) const
{
    // Only a box nearly sharp enough for its section to be a rectangle (ClipToSection tells) bears by its rounding,
    // and only a face whose centre lies in it, sunk into the top (the section is then taken at the centre's level).
    const auto& box = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry);
    if (!(std::max(box.exponentU, box.exponentV) < 0.05))
        return false;
    double f;
    Vector3 g;
    if (!Numerics::SuperEllipsoidImplicit(box, localCentre, f, g) || !(f < 1))
        return false;
    double deepest = 0;
    for (const PatchCorner& p : touching)
        deepest = std::min(deepest, p.depth);
    if (!(deepest < 0))
        return false;
    const CoordinateFrame& placement = box.Placement();
    const Vector3 localOuter = Geometry::ToLocalDirection(placement, outer);
    std::uint8_t k = 0;
    for (std::uint8_t m = 1; m < 3; ++m)
        if (std::abs(localOuter.element(m)) > std::abs(localOuter.element(k)))
            k = m;
    // A corner over which the top has fallen from its flat part by a thousandth of the deepest corner's depth.
    for (const auto& corner : faceCorners) {
        const Vector3 local = Geometry::ToLocalDirection(placement, corner->geometry->Position() - placement.origin);
        double height = 0;
        if (!SurfaceAlong(box, local, k, height) || box.semiAxes.element(k) - height > -1e-3 * deepest)
            return true;
    }
    return false;
}

bool BoxFacePatch::ClipToSection(const Vector3& localCentre, const Vector3& nF, double below, Vector3& onBox,
                                 Vector3& a1, Vector3& a2, Vector3& outer, std::vector<PatchCorner>& touching)
{
    const auto& box = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry);
    const CoordinateFrame& placement = box.Placement();
    const Vector3 localOuter = Geometry::ToLocalDirection(placement, outer);
    const auto insideAt = [&](const Vector3& local) {
        double f;
        Vector3 g;
        return Numerics::SuperEllipsoidImplicit(box, local, f, g) && f < 1;
    };
    // The box's axis along the tangent plane's normal and the two across it.
    std::uint8_t k = 0;
    for (std::uint8_t m = 1; m < 3; ++m)
        if (std::abs(localOuter.element(m)) > std::abs(localOuter.element(k)))
            k = m;
    const std::uint8_t i = (k + 1) % 3, j = (k + 2) % 3;
    const double side = localOuter.element(k) > 0 ? 1.0 : -1.0;
    // The section across that axis at the face's centre, or just under the top where the centre lies above it.
    Vector3 level;
    level.element(k) = insideAt(localCentre) ? localCentre.element(k) : side * box.semiAxes.element(k) * (1 - 1e-6);
    // Its half-widths along the other two axes, each found once for the section (the evaluation measures the face
    // twice at one pose).
    const BoxShape shape = BoxShape::Of(box);
    const auto halfWidth = [&](std::uint8_t axis) {
        SectionWidth& last = lastWidths[axis];
        if (last.valid && last.shape == shape && last.level == level)
            return last.width;
        double in = 0, out = box.semiAxes.element(axis) * (1 + 1e-9);
        for (int n = 0; n < 80 && out - in > 1e-15 * out; ++n) {
            const double middle = 0.5 * (in + out);
            Vector3 q = level;
            q.element(axis) = middle;
            (insideAt(q) ? in : out) = middle;
        }
        last = {true, shape, level, in};
        return in;
    };
    if (!insideAt(level))
        return false;
    const double wi = halfWidth(i), wj = halfWidth(j);
    // A rectangle to within 1 % of its half-widths at its corners; a rounder box keeps its usual pairs.
    Vector3 corner = level;
    corner.element(i) = 0.99 * wi;
    corner.element(j) = 0.99 * wj;
    if (!(wi > 0) || !(wj > 0) || !insideAt(corner))
        return false;
    // The top of such a box is flat: the depths are measured from its own plane, not from the tangent plane under
    // the face's centre, which near the rim is turned with the rounding there (by 1.8e-3 rad 4 cm from the rim of a
    // box of exponent 0.02 and 0.1 m half-height), and across a face 0.4 m wide made its far side 0.35 mm deeper.
    Vector3 axis;
    axis.element(k) = side;
    outer = Geometry::ToGlobalDirection(placement, axis);
    if (dot(outer, nF) > -std::cos(FacePatch::MaxTilt))
        return false;
    Vector3 top;
    top.element(k) = side * box.semiAxes.element(k);
    onBox = Geometry::ToGlobalPoint(placement, top);
    a1 = a1 - outer * dot(a1, outer);
    a1 = a1 * (1 / length(a1));
    a2 = cross(outer, a1);
    std::vector<PatchCorner> section;
    for (const auto& [si, sj] :
         {std::pair{1.0, 1.0}, std::pair{-1.0, 1.0}, std::pair{-1.0, -1.0}, std::pair{1.0, -1.0}}) {
        Vector3 q = level;
        q.element(i) = si * wi;
        q.element(j) = sj * wj;
        const Vector3 d = Geometry::ToGlobalPoint(placement, q) - onBox;
        section.push_back({dot(d, a1), dot(d, a2), 0.0});
    }
    std::vector<PatchCorner> polygon, scratch;
    for (const auto& faceCorner : faceCorners) {
        const Vector3 d = faceCorner->geometry->Position() - onBox;
        polygon.push_back({dot(d, a1), dot(d, a2), dot(d, outer)});
    }
    ClipToConvex(polygon, section, scratch);
    if (polygon.empty())
        return false;
    touching.swap(polygon);
    // What the top holds, each point of the face at its depth below the top's own surface straight over it along
    // the top's axis (the part held ends where the rounded top falls away below the face, and the depths fall to
    // zero there; beside the top or beyond the box's far side a point bears nothing): the face's bearing integrated
    // over it, one point at the depth and the place where the part held bears. An even sampling of 256 points
    // stood for a strip along the rim narrower than its rows by the few points in it, and the force jumped from
    // step to step between half and one and a quarter times itself as the face moved over the rim.
    held.reset();
    double depth = 0;
    Vector3 point, normal;
    if (BearBelowTop(outer, true, depth, point, normal) && depth < below)
        held = HeldPart{depth, point};
    return true;
}

namespace {

// The mean value coordinates of the point (x, y) in a convex polygon (either turn): weights of its corners, positive
// and summing to one, that place the point; false where it lies on the polygon's rim or outside it. halfTangents is
// a work list.
bool MeanValueWeights(const std::vector<PatchCorner>& polygon, double x, double y, std::vector<double>& weights,
                      std::vector<double>& halfTangents)
{
    const std::size_t n = polygon.size();
    weights.assign(n, 0.0);
    halfTangents.assign(n, 0.0);
    if (n < 3)
        return false;
    double turn = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const PatchCorner& a = polygon[i];
        const PatchCorner& b = polygon[(i + 1) % n];
        const double ax = a.x - x, ay = a.y - y, bx = b.x - x, by = b.y - y;
        const double cross = ax * by - ay * bx;
        const double ra = std::hypot(ax, ay), rb = std::hypot(bx, by);
        if (!(ra > 0) || !(rb > 0))
            return false;
        if (turn == 0)
            turn = cross > 0 ? 1.0 : -1.0;
        // On the rim or outside: some side seen the other way round, or edge-on.
        if (!(turn * cross > 1e-12 * ra * rb))
            return false;
        halfTangents[i] = turn * cross / (ra * rb + ax * bx + ay * by);
    }
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const PatchCorner& a = polygon[i];
        weights[i] = (halfTangents[(i + n - 1) % n] + halfTangents[i]) / std::hypot(a.x - x, a.y - y);
        sum += weights[i];
    }
    if (!(sum > 0) || !std::isfinite(sum))
        return false;
    for (double& w : weights)
        w /= sum;
    return true;
}

}  // namespace

bool BoxFacePatch::SpreadOverSection(TopLevelTopologyPair& top, bool engage, const Vector3& o, const Vector3& e1,
                                     const Vector3& e2, const Vector3& n, const std::vector<PatchCorner>& polygon)
{
    // What the part held bears together, each of its parts in proportion to its depth over its area: the depth the
    // force law sees, the parts' mean of their depths weighted by what they bear, and the point where it stands.
    if (!held || !(held->depth < 0))
        return false;
    if (!engage)
        return true;
    const double depth = held->depth;
    const Vector3 centre = held->point;
    const double cx = dot(centre - o, e1), cy = dot(centre - o, e2);
    std::vector<double>& shares = spreadShares;
    std::erase_if(top.contactPairs, [&](const ContactPairPtr& pair) { return pair && Replaces(*pair); });
    activeCorners = 0;
    // The corners of the section's part of the face, at that depth, in shares that place the force there: their
    // depths and the force's point follow the pose smoothly, and the corners, spread over the part held, damp its
    // rocking as a face's corners do. Where the force stands outside that part (the section is taken just under the
    // top for a face whose centre stands above it, narrower than the part held near the rim), the face's own
    // corners.
    const std::vector<PatchCorner>* placed = &polygon;
    if (!MeanValueWeights(polygon, cx, cy, shares, spreadScratch)) {
        topPolygon.clear();
        for (const auto& corner : faceCorners) {
            const Vector3 d = corner->geometry->Position() - o;
            topPolygon.push_back({dot(d, e1), dot(d, e2), dot(d, n)});
        }
        placed = &topPolygon;
        if (!MeanValueWeights(topPolygon, cx, cy, shares, spreadScratch))
            placed = nullptr;
    }
    if (placed) {
        while (corners.size() < placed->size())
            corners.push_back(std::make_shared<PatchCornerPair>(face->geometry, element->geometry));
        for (std::size_t k = 0; k < placed->size(); ++k) {
            if (!(shares[k] > 0))
                continue;
            // The corner itself, the force's depth from it.
            const PatchCorner& p = (*placed)[k];
            Touch(*corners[activeCorners++], o + e1 * p.x + e2 * p.y + n * (p.depth - depth), n, depth, shares[k]);
        }
    } else {
        // On the face's rim: one pair where the force stands.
        Touch(*corners[activeCorners++], centre - n * depth, n, depth, 1.0);
    }
    for (std::size_t k = 0; k < activeCorners; ++k) {
        top.contactPairs.push_back(corners[k]);
        top.registeredPairs.push_back(corners[k]);
    }
    return true;
}

namespace {

// The box's axis (0, 1 or 2) nearest the direction `outer` (global), and which way along it `outer` points.
std::uint8_t AxisNearest(const Geometry::SuperEllipsoid& box, const Vector3& outer, double& side)
{
    const Vector3 local = Geometry::ToLocalDirection(box.Placement(), outer);
    std::uint8_t k = 0;
    for (std::uint8_t m = 1; m < 3; ++m)
        if (std::abs(local.element(m)) > std::abs(local.element(k)))
            k = m;
    side = local.element(k) > 0 ? 1.0 : -1.0;
    return k;
}

// A point of the face and its depth below the box's top.
struct DepthPoint {
    Vector3 p;
    double d = 0;
};

// What a part of the face bears: the integrals over it of its depth, of the depth squared and of the depth squared
// times the place.
struct Bearing {
    double weight = 0;
    double squares = 0;
    Vector3 moment;
};

// Adds the integrals over a triangle of the depth linear over it (exact: the barycentric moments of a triangle).
void AddTriangle(const DepthPoint& a, const DepthPoint& b, const DepthPoint& c, Bearing& out)
{
    const double area = 0.5 * length(cross(b.p - a.p, c.p - a.p));
    const double x = a.d, y = b.d, z = c.d;
    out.weight += area * (x + y + z) / 3;
    out.squares += area / 6 * (x * x + y * y + z * z + x * y + y * z + z * x);
    const auto along = [](double k, double m, double n) { return 3 * k * k + m * m + n * n + 2 * k * (m + n) + m * n; };
    out.moment = out.moment + (a.p * along(x, y, z) + b.p * along(y, z, x) + c.p * along(z, x, y)) * (area / 30);
}

// Adds the integrals over the part of a triangle where the depth, linear over it, is below zero.
void AddBelow(const DepthPoint& a, const DepthPoint& b, const DepthPoint& c, Bearing& out)
{
    if (a.d < 0 && b.d < 0 && c.d < 0) {
        AddTriangle(a, b, c, out);
        return;
    }
    DepthPoint part[4];
    int n = 0;
    const DepthPoint* v[3] = {&a, &b, &c};
    for (int i = 0; i < 3; ++i) {
        const DepthPoint& p = *v[i];
        const DepthPoint& q = *v[(i + 1) % 3];
        if (p.d < 0)
            part[n++] = p;
        if ((p.d < 0) != (q.d < 0))
            part[n++] = {p.p + (q.p - p.p) * (p.d / (p.d - q.d)), 0.0};
    }
    for (int i = 1; i + 1 < n; ++i)
        AddTriangle(part[0], part[i], part[i + 1], out);
}

// Adds the integrals over a triangle wholly below zero of the depth taken quadratic over it, through its values at
// the corners and the middles of the sides (ab, bc, ca), by the seven-point rule exact to degree five.
void AddQuadratic(const DepthPoint& a, const DepthPoint& b, const DepthPoint& c, double ab, double bc, double ca,
                  Bearing& out)
{
    const double area = 0.5 * length(cross(b.p - a.p, c.p - a.p));
    const double r = std::sqrt(15.0);
    const double a1 = (6 - r) / 21, b1 = (9 + 2 * r) / 21, w1 = (155 - r) / 1200;
    const double a2 = (6 + r) / 21, b2 = (9 - 2 * r) / 21, w2 = (155 + r) / 1200;
    const double rule[7][4] = {{1.0 / 3, 1.0 / 3, 1.0 / 3, 9.0 / 40},
                               {a1, a1, b1, w1},
                               {a1, b1, a1, w1},
                               {b1, a1, a1, w1},
                               {a2, a2, b2, w2},
                               {a2, b2, a2, w2},
                               {b2, a2, a2, w2}};
    for (const auto& [l, m, n, w] : rule) {
        const double d = a.d * l * (2 * l - 1) + b.d * m * (2 * m - 1) + c.d * n * (2 * n - 1) +
                         4 * (ab * l * m + bc * m * n + ca * n * l);
        const double part = area * w;
        out.weight += part * d;
        out.squares += part * d * d;
        out.moment = out.moment + (a.p * l + b.p * m + c.p * n) * (part * d * d);
    }
}

// The middle of the side pq and its depth.
template <class DepthAt>
DepthPoint Middle(const DepthPoint& p, const DepthPoint& q, const DepthAt& depthAt)
{
    DepthPoint m{(p.p + q.p) * 0.5};
    m.d = depthAt(m.p);
    return m;
}

// Adds a triangle's bearing, given the middles of its sides (ab, bc, ca): wholly below zero, by the depth taken
// quadratic over it; across zero, halved into four while the depth strays from linear along a side by more than
// `tolerance`, that bend times the triangle's area exceeds `spread` (none where it is negative) and `levels` remain,
// each quarter then taken linear. A triangle whose depths at its corners and the middles of its sides all stand well
// above zero (by four times the bend, or by the bend itself where `spread` is given) bears nothing. The inner
// quarter's sides are the corner quarters' inner sides, so the middles of those are found once for both.
template <class DepthAt>
void AddRefined(const DepthPoint& a, const DepthPoint& b, const DepthPoint& c, const DepthPoint& ab,
                const DepthPoint& bc, const DepthPoint& ca, int levels, double tolerance, double spread,
                const DepthAt& depthAt, Bearing& out)
{
    const double bend = std::max(
        {std::abs(ab.d - 0.5 * (a.d + b.d)), std::abs(bc.d - 0.5 * (b.d + c.d)), std::abs(ca.d - 0.5 * (c.d + a.d))});
    const double lowest = std::min({a.d, b.d, c.d, ab.d, bc.d, ca.d});
    if (lowest > (spread < 0 ? 4 : 1) * bend)
        return;
    const double highest = std::max({a.d, b.d, c.d, ab.d, bc.d, ca.d});
    if (highest < -4 * bend) {
        AddQuadratic(a, b, c, ab.d, bc.d, ca.d, out);
        return;
    }
    if (levels > 0 && bend > tolerance && bend * 0.5 * length(cross(b.p - a.p, c.p - a.p)) > spread) {
        const DepthPoint aAb = Middle(a, ab, depthAt), abCa = Middle(ab, ca, depthAt), caA = Middle(ca, a, depthAt);
        const DepthPoint abB = Middle(ab, b, depthAt), bBc = Middle(b, bc, depthAt), bcAb = Middle(bc, ab, depthAt);
        const DepthPoint caBc = Middle(ca, bc, depthAt), bcC = Middle(bc, c, depthAt), cCa = Middle(c, ca, depthAt);
        AddRefined(a, ab, ca, aAb, abCa, caA, levels - 1, tolerance, spread, depthAt, out);
        AddRefined(ab, b, bc, abB, bBc, bcAb, levels - 1, tolerance, spread, depthAt, out);
        AddRefined(ca, bc, c, caBc, bcC, cCa, levels - 1, tolerance, spread, depthAt, out);
        AddRefined(ab, bc, ca, bcAb, caBc, abCa, levels - 1, tolerance, spread, depthAt, out);
        return;
    }
    AddBelow(a, ab, ca, out);
    AddBelow(ab, b, bc, out);
    AddBelow(ca, bc, c, out);
    AddBelow(ab, bc, ca, out);
}

}  // namespace

double BoxFacePatch::TopBearingPart(const Vector3& onBox, const Vector3& outer,
                                    const std::vector<PatchCorner>& touching) const
{
    const auto& box = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry);
    double deepest = 0;
    for (const PatchCorner& p : touching)
        deepest = std::min(deepest, p.depth);
    if (!(deepest < 0))
        return 0;
    const CoordinateFrame& placement = box.Placement();
    double side = 1;
    const std::uint8_t k = AxisNearest(box, outer, side);
    double most = 0;
    for (const auto& corner : faceCorners) {
        const Vector3 p = corner->geometry->Position();
        const Vector3 local = Geometry::ToLocalDirection(placement, p - placement.origin);
        double height = 0;
        if (!SurfaceAlong(box, local, k, height))
            return 1;
        most = std::max(most, std::abs(side * local.element(k) - height - dot(p - onBox, outer)));
    }
    const double stray = most / -deepest;
    constexpr double flat = 1e-4, rounded = 1e-2;
    if (!(stray > flat))
        return 0;
    if (!(stray < rounded))
        return 1;
    // Even in the square root of the stray, which grows about as the distance from the top's middle.
    const double t = (std::sqrt(stray) - std::sqrt(flat)) / (std::sqrt(rounded) - std::sqrt(flat));
    return t * t * (3 - 2 * t);
}

BoxFacePatch::BoxShape BoxFacePatch::BoxShape::Of(const Geometry::SuperEllipsoid& box)
{
    return {box.semiAxes, box.exponentU, box.exponentV};
}

bool BoxFacePatch::BearBelowTop(const Vector3& outer, bool capped, double& depth, Vector3& point, Vector3& normal)
{
    const auto& box = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry);
    TopBearingTaken& last = lastTopBearing;
    bool same = last.valid && last.corners.size() == faceCorners.size() &&
                last.placement.origin == box.Placement().origin && last.placement.axes == box.Placement().axes &&
                last.shape == BoxShape::Of(box) && last.outer == outer && last.capped == capped;
    for (std::size_t i = 0; same && i < faceCorners.size(); ++i)
        same = last.corners[i] == faceCorners[i]->geometry->Position();
    if (!same) {
        last.valid = false;
        last.bears = IntegrateBelowTop(outer, capped, last.depth, last.point, last.normal);
        last.corners.clear();
        for (const auto& corner : faceCorners)
            last.corners.push_back(corner->geometry->Position());
        last.placement = box.Placement();
        last.shape = BoxShape::Of(box);
        last.outer = outer;
        last.capped = capped;
        last.valid = true;
    }
    if (last.bears) {
        depth = last.depth;
        point = last.point;
        normal = last.normal;
    }
    return last.bears;
}

bool BoxFacePatch::IntegrateBelowTop(const Vector3& outer, bool capped, double& depth, Vector3& point, Vector3& normal)
{
    const auto& box = static_cast<const Geometry::SuperEllipsoid&>(*element->geometry);
    const CoordinateFrame& placement = box.Placement();
    double side = 1;
    const std::uint8_t k = AxisNearest(box, outer, side);
    // The depth below the top straight over a point along the top's axis; beside the top, or beyond the box's far
    // side, the point is not in the box.
    const auto depthAt = [&](const Vector3& p) {
        const Vector3 local = Geometry::ToLocalDirection(placement, p - placement.origin);
        double height = 0;
        if (!(capped ? QuickSurfaceAlong(box, local, k, height) : SurfaceAlong(box, local, k, height)))
            return reach;
        const double d = side * local.element(k) - height;
        return d > -reach ? d : reach;
    };
    // The triangles from the corners' mean to each side, each cut into rimRows^2 equal ones.
    const std::size_t n = faceCorners.size();
    Vector3 middle;
    for (const auto& corner : faceCorners)
        middle = middle + corner->geometry->Position();
    middle = middle * (1.0 / static_cast<double>(n));
    constexpr std::size_t rows = rimRows;
    std::vector<DepthPoint> grid((rows + 1) * (rows + 2) / 2 * n);
    const auto at = [&](std::size_t fan, std::size_t u, std::size_t v) -> DepthPoint& {
        return grid[fan * ((rows + 1) * (rows + 2) / 2) + u * (rows + 1) - u * (u - 1) / 2 + v];
    };
    double lowest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 a = faceCorners[i]->geometry->Position() - middle;
        const Vector3 b = faceCorners[(i + 1) % n]->geometry->Position() - middle;
        for (std::size_t u = 0; u <= rows; ++u)
            for (std::size_t v = 0; u + v <= rows; ++v) {
                DepthPoint& q = at(i, u, v);
                q.p = middle + a * (static_cast<double>(u) / rows) + b * (static_cast<double>(v) / rows);
                q.d = depthAt(q.p);
                lowest = std::min(lowest, q.d);
            }
    }
    // Refined to where the depth strays from linear by half a percent of the deepest.
    const double tolerance = std::max(5e-3 * -lowest, 1e-12 * size);
    // Over a nearly sharp box (`capped`) the depth is held no higher than a few times the deepest, and a millimetre
    // of the face: it rises steeply where the top falls to the box's side, far above any part that bears, and taken
    // as it is, the triangles there were refined to the last level along the whole rim (58 thousand depths an
    // evaluation). There a triangle is refined only while what its bend may take from the bearing exceeds a
    // thousandth of the face's bearing taken linear over the first triangles (the bend times its area), and one
    // standing above the top by more than its bend bears nothing.
    const double cap = capped ? std::max(4 * -lowest, 1e-3 * size) : std::numeric_limits<double>::infinity();
    if (capped)
        for (DepthPoint& q : grid)
            q.d = std::min(q.d, cap);
    const auto cappedAt = [&](const Vector3& p) { return std::min(depthAt(p), cap); };
    double spread = -1;
    if (capped) {
        Bearing coarse;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t u = 0; u < rows; ++u)
                for (std::size_t v = 0; u + v < rows; ++v) {
                    AddBelow(at(i, u, v), at(i, u + 1, v), at(i, u, v + 1), coarse);
                    if (u + v + 2 <= rows)
                        AddBelow(at(i, u + 1, v), at(i, u + 1, v + 1), at(i, u, v + 1), coarse);
                }
        if (coarse.weight < 0)
            spread = 1e-3 * -coarse.weight;
    }
    // The middles of the first triangles' sides, each found once for the two triangles that share it: along u from
    // (u, v), along v from (u, v), and across from (u + 1, v) to (u, v + 1).
    std::vector<DepthPoint> middles(3 * rows * rows * n);
    const auto middleOf = [&](std::size_t fan, std::size_t which, std::size_t u, std::size_t v) -> DepthPoint& {
        return middles[(fan * 3 + which) * rows * rows + u * rows + v];
    };
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t u = 0; u < rows; ++u)
            for (std::size_t v = 0; u + v < rows; ++v) {
                middleOf(i, 0, u, v) = Middle(at(i, u, v), at(i, u + 1, v), cappedAt);
                middleOf(i, 1, u, v) = Middle(at(i, u, v), at(i, u, v + 1), cappedAt);
                middleOf(i, 2, u, v) = Middle(at(i, u + 1, v), at(i, u, v + 1), cappedAt);
            }
    constexpr int levels = 6;
    Bearing bearing;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t u = 0; u < rows; ++u)
            for (std::size_t v = 0; u + v < rows; ++v) {
                AddRefined(at(i, u, v), at(i, u + 1, v), at(i, u, v + 1), middleOf(i, 0, u, v), middleOf(i, 2, u, v),
                           middleOf(i, 1, u, v), levels, tolerance, spread, cappedAt, bearing);
                if (u + v + 2 <= rows)
                    AddRefined(at(i, u + 1, v), at(i, u + 1, v + 1), at(i, u, v + 1), middleOf(i, 1, u + 1, v),
                               middleOf(i, 0, u, v + 1), middleOf(i, 2, u, v), levels, tolerance, spread, cappedAt,
                               bearing);
            }
    if (!(bearing.weight < 0) || !(bearing.squares > 0))
        return false;
    depth = bearing.squares / bearing.weight;
    point = bearing.moment * (1 / bearing.squares);
    // The top's outer normal straight under the force's point.
    Vector3 axis;
    axis.element(k) = side;
    normal = Geometry::ToGlobalDirection(placement, axis);
    const Vector3 local = Geometry::ToLocalDirection(placement, point - placement.origin);
    double height = 0, f = 0;
    Vector3 gradient;
    if (SurfaceAlong(box, local, k, height)) {
        Vector3 foot = local;
        foot.element(k) = side * height;
        if (Numerics::SuperEllipsoidImplicit(box, foot, f, gradient) && length(gradient) > 0 &&
            std::isfinite(length(gradient))) {
            normal = Geometry::ToGlobalDirection(placement, gradient);
            normal = normal * (1 / length(normal));
        }
    }
    return true;
}

// The pairs of the face, its edges and its corners with the box stand for the same contact.
bool BoxFacePatch::Replaces(const GeometryPair::ContactPair& pair) const
{
    const auto* faceGeometry = face->geometry.get();
    const auto* elementGeometry = element->geometry.get();
    const auto onFace = [&](const Geometry::ContactGeometry* g) {
        if (!g)
            return false;
        if (g == faceGeometry)
            return true;
        for (const auto& edge : face->edges)
            if (edge && edge->geometry.get() == g)
                return true;
        for (const auto& vertex : face->vertices)
            if (vertex && vertex->geometry.get() == g)
                return true;
        return false;
    };
    const auto* x = pair.CurrentGeometryOf(0);
    const auto* y = pair.CurrentGeometryOf(1);
    return (onFace(x) && y == elementGeometry) || (x == elementGeometry && onFace(y));
}

bool BoxFacePatch::Holds(const Topology::ContactTopology* topology) const
{
    if (!engaged || !topology)
        return false;
    if (topology == face.get())
        return true;
    for (const auto& edge : face->edges)
        if (edge.get() == topology)
            return true;
    for (const auto& vertex : face->vertices)
        if (vertex.get() == topology)
            return true;
    return false;
}

void BoxFacePatch::LetGoWhereApart(TopLevelTopologyPair& top)
{
    if (!engaged)
        return;
    // Measured only, as Apply's engaged patch would find it; Apply lists the corners once the pairs are evaluated.
    bool overBox = false;
    if (ApplyToCorners(top, false, overBox))
        return;
    engaged = false;
    apartOverBox = overBox;
}

bool BoxFacePatch::Apply(TopLevelTopologyPair& top)
{
    // The usual pairs decide when the face comes to touch the box (one found pressed in stays out until it has been
    // apart); once engaged, the patch holds while a corner lies below the box's tangent plane. A face that the
    // patch itself saw apart over the box at the last evaluation and finds below the tangent plane now has come to
    // touch it too: over the flat top of a nearly sharp box the usual pairs may never enter (its points there have
    // no parameters of their own, and the pairs' points lie apart across the top), and the face fell through.
    const bool usualPairsTouch =
        std::any_of(top.contactPairs.begin(), top.contactPairs.end(),
                    [&](const ContactPairPtr& pair) { return pair && pair->inContact && Replaces(*pair); });
    bool overBox = false;
    if (!engaged && !usualPairsTouch && !apartOverBox) {
        apartOverBox = !ApplyToCorners(top, false, overBox) && overBox;
        return false;
    }
    engaged = ApplyToCorners(top, true, overBox);
    apartOverBox = !engaged && overBox;
    return engaged;
}

}  // namespace Mekvora::Contact::TopologyPair
