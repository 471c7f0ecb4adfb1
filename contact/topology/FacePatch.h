// The contact patch of two flat faces lying on each other. Two kernel faces that are planar, convex polygons with
// straight edges, or flat discs (the end of a spun solid, a plane face bounded by one whole circle; taken as the
// polygon of rimSamples points round the rim), touch over an area, not in a point: the nearest-point pairs of the
// faces, their edges and their vertices then give points anywhere on a parallel edge or face, and forces at those
// points tip the body. While the faces face each other within a small angle and the usual pairs find them touching, the
// patch takes the place of every pair inside it: the smaller face's polygon, projected onto the larger face's plane, is
// clipped against the larger face and against the penetrated half, and each corner of what remains carries a share of
// one contact's force, in proportion to its depth (a flat face takes the force of one point contact, split over its
// corners; a lifted corner's share falls continuously to zero).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "base/Vector3.h"
#include "contact/pairs/ContactPair.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "contact/topology/DiscreteElement.h"

namespace Mekvora::Contact::Geometry {
class SuperEllipsoid;
}

namespace Mekvora::Contact::TopologyPair {

class TopLevelTopologyPair;

// One corner of a patch: a geometry pair whose points, normal and distance the patch sets; it searches nothing.
// The first geometry is the smaller face, the second the larger; the normal runs from the first to the second.
class PatchCornerPair : public GeometryPair::ContactPair {
public:
    PatchCornerPair(GeometryPair::GeometryPtr first, GeometryPair::GeometryPtr second)
        : first(std::move(first)), second(std::move(second))
    {
    }
    GeometryPair::GeometryPtr FirstGeometry() const override { return first; }
    GeometryPair::GeometryPtr SecondGeometry() const override { return second; }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override { return true; }
    bool Overlaps() override { return inContact; }

private:
    GeometryPair::GeometryPtr first;
    GeometryPair::GeometryPtr second;
};

// A corner of a polygon in the plane of the larger face, with its signed distance from that plane along the
// larger face's outer normal (negative in penetration) of the smaller face's point above it.
struct PatchCorner {
    double x = 0;
    double y = 0;
    double depth = 0;
};

// Clips a polygon (corners in order, either turn) against the half-plane where a x + b y + c >= 0; depths are
// interpolated linearly along the cut edges. out may not be in.
void ClipPolygon(const std::vector<PatchCorner>& in, double a, double b, double c, std::vector<PatchCorner>& out);

// Sets one corner pair of `corners` for each of the touching corners (placed in a plane by o, e1, e2, its normal n),
// at its depth and with its part of the depth summed over them all as its share; pairs are added (on the geometries
// of the first) where there are fewer than corners. Returns how many were set.
std::size_t PlaceCornerPairs(const std::vector<PatchCorner>& touching, const Vector3& o, const Vector3& e1,
                             const Vector3& e2, const Vector3& n,
                             std::vector<std::shared_ptr<PatchCornerPair>>& corners);

// The outline of a flat face: a convex polygon of straight edges, or a flat disc (of revolution, or a plane face
// bounded by one whole circle).
struct FlatOutline {
    std::shared_ptr<Topology::ContactFace> face;
    // A polygon's corners in the order of its boundary; empty for a disc.
    std::vector<std::shared_ptr<Topology::ContactVertex>> corners;
    // A disc's centre, outer normal, two axes across it (in the face's local coordinates) and radius.
    Vector3 centre;
    Vector3 normal;
    Vector3 axisU;
    Vector3 axisV;
    double radius = 0;
    double area = 0;
    double diameter = 0;
    // How far the sides of the polygon that stands for a disc come inside its rim (metres); 0 for a polygon.
    double sag = 0;

    // The outline of a face, or nothing when it is neither a planar, convex polygon of straight edges nor a flat disc.
    static bool Of(const std::shared_ptr<Topology::ContactFace>& face, FlatOutline& out);
    // Where the face is now: its corners, centre, outer normal and an axis across it. A disc's corners lie round
    // its rim from the point that reaches farthest along `towards` (square to the disc), so that its deepest point
    // is a corner.
    void Place(const Vector3& towards, std::vector<Vector3>& points, Vector3& origin, Vector3& outer,
               Vector3& across) const;
    std::size_t CornerCount() const;
};

class FacePatch {
public:
    // Faces whose normals differ from opposite by more than this angle (radians) touch in points, not a patch.
    static constexpr double MaxTilt = 0.1;
    // The corners of the polygon that stands for a disc: its sides come within 0.5 % of the radius to the rim.
    static constexpr std::size_t rimSamples = 32;

    // The patch of two faces, or nothing when either is neither a planar, convex polygon of straight edges nor a
    // flat disc.
    static std::unique_ptr<FacePatch> Make(const std::shared_ptr<Topology::ContactFace>& a,
                                           const std::shared_ptr<Topology::ContactFace>& b);

    // After the children of `top` were evaluated: when the faces face each other, the usual pairs find them in
    // contact inside the patch (or the patch was in contact at the last Apply) and some corner penetrates, takes those
    // pairs out of top's contactPairs and lists the patch's corner pairs in their place. Returns whether the patch is
    // in contact.
    bool Apply(TopLevelTopologyPair& top);
    const Topology::ContactTopology* SmallerFace() const { return smaller.face.get(); }
    const Topology::ContactTopology* LargerFace() const { return larger.face.get(); }

    // The patch's corner pairs listed by the last Apply (the first `activeCorners` of `corners`).
    std::size_t activeCorners = 0;
    std::vector<std::shared_ptr<PatchCornerPair>> corners;

private:
    FacePatch() = default;

    FlatOutline smaller;
    FlatOutline larger;
    double size = 0;  // the larger of the two faces' diameters (metres)
    // In contact at the last Apply: the patch then holds without the usual pairs.
    bool engaged = false;
    // Work lists, sized when the patch is made.
    std::vector<PatchCorner> polygon;
    std::vector<PatchCorner> clipped;
    std::vector<PatchCorner> projected;      // the smaller face's polygon on the larger face's plane
    std::vector<PatchCorner> largerPolygon;  // the larger face's polygon in its plane
    std::vector<Vector3> smallerPoints;
    std::vector<Vector3> largerPoints;
};

// The contact of a straight edge lying on a flat face of the other body. The nearest-point pairs of an edge
// parallel to a plane find one point anywhere along it (in practice one of its ends, the same one from both faces
// that meet at the edge), and that lone force turns the body about an axis across the edge. While the edge lies
// along the face within the patch's tilt and the usual pairs find it touching, the part of the edge over the face
// and below its plane carries the contact at its two ends, each with a share of one contact's force in proportion
// to its depth (a lifted end's share falls continuously to zero, where the usual pairs' lone end takes over).
class EdgePatch {
public:
    // The patch of an edge and a face, or nothing when the edge is not straight between two vertices or the face
    // is not a planar, convex polygon of straight edges.
    static std::unique_ptr<EdgePatch> Make(const std::shared_ptr<Topology::ContactEdge>& edge,
                                           const std::shared_ptr<Topology::ContactFace>& face);

    // As FacePatch::Apply, for the pairs whose points lie on the edge and on the face.
    bool Apply(TopLevelTopologyPair& top);
    const Topology::ContactEdge* Edge() const { return edge.get(); }
    const Topology::ContactFace* Face() const { return face.get(); }

    std::size_t activeCorners = 0;
    std::vector<std::shared_ptr<PatchCornerPair>> corners;

private:
    EdgePatch() = default;

    std::shared_ptr<Topology::ContactEdge> edge;
    std::shared_ptr<Topology::ContactFace> face;
    std::vector<std::shared_ptr<Topology::ContactVertex>> faceCorners;
    double size = 0;  // the larger of the edge's length and the face's diameter (metres)
    bool engaged = false;
    std::vector<PatchCorner> facePolygon;
};

// The contact of the side of a cone or a cylinder of revolution lying on a flat face of the other body. Its nearest
// points to a plane it lies along are anywhere on the straight line of the side that touches it (and at the ends of
// that line, on the tip or the rim), so the lone forces there leave the body free to turn about them: a cone lying
// on its side turned ever faster about its tip. While that line lies along the face within the patch's tilt and the
// usual pairs find it touching, the part of it over the face and below its plane carries the contact at its two
// ends, each with a share of one contact's force in proportion to its depth, as an edge lying on a face does.
class SidePatch {
public:
    // The patch of a face and a flat face, or nothing when the first is not a whole face of revolution with a
    // straight profile (a cone, a cylinder) or the second is not a planar, convex polygon of straight edges.
    static std::unique_ptr<SidePatch> Make(const std::shared_ptr<Topology::ContactFace>& side,
                                           const std::shared_ptr<Topology::ContactFace>& face);

    // As FacePatch::Apply, for the pairs whose points lie on the touching line and on the face.
    bool Apply(TopLevelTopologyPair& top);
    const Topology::ContactFace* Side() const { return side.get(); }
    const Topology::ContactFace* Face() const { return face.get(); }

    std::size_t activeCorners = 0;
    std::vector<std::shared_ptr<PatchCornerPair>> corners;

private:
    SidePatch() = default;

    std::shared_ptr<Topology::ContactFace> side;
    std::shared_ptr<Topology::ContactFace> face;
    std::vector<std::shared_ptr<Topology::ContactVertex>> faceCorners;
    // The side's profile in its face frame at angle 0 (the point at angle a is turned by a about the frame's z):
    // its two ends, and the angle of the profile about z.
    Vector3 profileStart;
    Vector3 profileEnd;
    double profileAngle = 0;
    double profileMiddle = 0;  // the profile parameter half way along it
    double angleLow = 0;       // the start of the angle range
    int angleIndex = 0;        // which surface parameter is the angle
    // The face frame in the body's local coordinates: its origin and axes (the columns).
    Vector3 frameOrigin;
    Matrix3 frameAxes;
    double size = 0;  // the larger of the profile's length and the face's diameter (metres)
    bool engaged = false;
    std::vector<PatchCorner> facePolygon;
};

// A torus (a kernel face of one whole tube swept round a circle, all of it or an arc of it) lying on a flat face of
// the other body. It touches the plane along the ring of its tube's lowest points, and the nearest-point pair of its
// face with the plane finds one point anywhere on that ring: the lone force there tipped the torus, and it rocked and
// spun on it. While its axis stands within the patch's tilt of the face's normal, the ring carries the contact at
// FacePatch::rimSamples points round it (the lowest point of the tube at each, from the ring's deepest point; over
// the arc of a part of a torus, evenly from one end to the other), those below the plane over the face each with a
// share of one contact's force in proportion to its depth, in place of the torus face's pairs with the face.
class RingPatch {
public:
    // The patch of a face and a flat face, or nothing when the first is not a torus swept round a whole circle or an
    // arc of it (its tube radius less than its ring's) or the second is not a planar, convex polygon of straight
    // edges.
    static std::unique_ptr<RingPatch> Make(const std::shared_ptr<Topology::ContactFace>& torus,
                                           const std::shared_ptr<Topology::ContactFace>& face);

    // After the children of `top` were evaluated: when some point of the ring lies below the face's plane over the
    // face, takes the torus face's pairs with the face out of top's contactPairs and lists the corner pairs in their
    // place. Returns whether the patch is in contact.
    bool Apply(TopLevelTopologyPair& top);
    const Topology::ContactFace* Torus() const { return torus.get(); }
    const Topology::ContactFace* Face() const { return face.get(); }

    std::size_t activeCorners = 0;
    std::vector<std::shared_ptr<PatchCornerPair>> corners;

private:
    RingPatch() = default;

    std::shared_ptr<Topology::ContactFace> torus;
    std::shared_ptr<Topology::ContactFace> face;
    std::vector<std::shared_ptr<Topology::ContactVertex>> faceCorners;
    // The torus in its body's local coordinates: its centre, its unit axis, the radius of the ring of its tube's
    // centres and the tube's radius.
    Vector3 centre;
    Vector3 axis;
    double ringRadius = 0;
    double tubeRadius = 0;
    // The arc the tube is swept round: from the unit direction `start` (local, square to the axis, from the centre
    // towards the tube at one end of the sweep) by `sweep` radians (a whole turn for a whole torus) turning about
    // the axis times `turn` (+1 or -1).
    Vector3 start;
    double sweep = 0;
    double turn = 1;
    double size = 0;  // the larger of the face's diameter and the torus's (metres)
    std::vector<PatchCorner> facePolygon;
    std::vector<PatchCorner> touching;
};

// The ends of an analytic cylinder (a discrete element) on a flat face of a body. The element's surface rounds the
// cylinder's flat ends and sharp rims into one smooth shape, whose nearest point to a plane moves smoothly across the
// base as the cylinder tilts: a cylinder standing on its base rocked on it as on a rocker, without the impacts of
// its rim, and never came to rest. Wherever the rim of an end reaches through the face's plane over the face, the
// part of each end below that plane carries the contact at its corners (an end taken as the polygon of
// FacePatch::rimSamples points round its rim, from its deepest point), each with a share of one contact's force in
// proportion to its depth, in place of the element's own pair with the face.
class EndPatch {
public:
    // The patch of a cylinder element and a face, or nothing when the element is no cylinder or the face is not a
    // planar, convex polygon of straight edges.
    static std::unique_ptr<EndPatch> Make(const std::shared_ptr<Topology::DiscreteElement>& element,
                                          const std::shared_ptr<Topology::ContactFace>& face);

    // After the children of `top` were evaluated: when some corner of an end is below the face's plane over the
    // face, takes the element's pairs with the face out of top's contactPairs and lists the corner pairs in their
    // place. Returns whether the patch is in contact.
    bool Apply(TopLevelTopologyPair& top);

    std::size_t activeCorners = 0;
    std::vector<std::shared_ptr<PatchCornerPair>> corners;

private:
    EndPatch() = default;

    std::shared_ptr<Topology::DiscreteElement> element;
    std::shared_ptr<Topology::ContactFace> face;
    std::vector<std::shared_ptr<Topology::ContactVertex>> faceCorners;
    double radius = 0;
    double halfLength = 0;
    double size = 0;  // the larger of the face's diameter and the cylinder's (metres)
    std::vector<PatchCorner> facePolygon;
    std::vector<PatchCorner> polygon;
    std::vector<PatchCorner> clipped;
    std::vector<PatchCorner> touching;  // the corners below the plane of both ends
    std::vector<Vector3> rim;
};

// A flat kernel face lying on an analytic box (a discrete element). The pair of the face with the box finds one
// point under the face, and the face's edges and corners meet the box only as that pair's sub-pairs: each edge pair
// picks one end, some corners never get a pair, and a box resting off the middle of the floor box stood on its face
// point and two corners on one diagonal, and tipped over it. While the face faces the box within the patch's tilt
// and lies over the box (all its corners over it; a face reaching past the box's rim rests on the rim too, and the
// usual pairs stand there), its corners carry the contact, each at its depth below the box's tangent plane under the
// face's centre and with a share of one contact's force in proportion to it, in place of the pairs of the face, its
// edges and its corners with the box. Where the top under the face falls away from that plane (a rounded box's top,
// ever faster towards its edge), the face bears instead by each of its points' depth below the top itself, one
// contact's force at their mean depth split over its corners; while the top is nearly flat under the face the
// plane's corners bear a part of the force that falls smoothly to nothing as the top rounds under it. Over a nearly
// sharp box, whose section is a rectangle, a face reaching past the rim rests on the part of it that the top holds, up
// to where the rounded top falls away below the face: one contact's force stands where that part bears it, each of its
// points in proportion to its depth below the top's surface over its part of the face, split over the corners of the
// face clipped to the section.
class BoxFacePatch {
public:
    // The rows of the triangles a face's bearing below a box's top is integrated over, from the corners' mean to
    // each side, before they are refined.
    static constexpr std::size_t rimRows = 8;

    // The patch of a face and a box element, or nothing when the element is no box or the face is not a planar,
    // convex polygon of straight edges.
    static std::unique_ptr<BoxFacePatch> Make(const std::shared_ptr<Topology::DiscreteElement>& element,
                                              const std::shared_ptr<Topology::ContactFace>& face);

    // After the children of `top` were evaluated: when the box's surface lies under the face's centre along its
    // normal, every corner lies over the box and some below the box's tangent plane there, takes the pairs of the face,
    // its edges and its corners with the box out of top's contactPairs and lists the corner pairs in their place.
    // Returns whether the patch is in contact.
    bool Apply(TopLevelTopologyPair& top);
    // Whether the patch was in contact at the last Apply and the topology is its face, one of the face's edges or
    // one of its corners: the pairs it took the place of.
    bool Holds(const Topology::ContactTopology* topology) const;
    // Before the children of `top` are evaluated: a patch in contact at the last Apply that no longer is at the
    // present pose lets go now, so that the pairs it stood for are followed in this evaluation and carry the
    // contact in it. Apply then finds it let go.
    void LetGoWhereApart(TopLevelTopologyPair& top);

    std::size_t activeCorners = 0;
    std::vector<std::shared_ptr<PatchCornerPair>> corners;

private:
    BoxFacePatch() = default;
    // Apply's work: lists the corners below the box's tangent plane when `engage`; otherwise only measures them.
    // Whether the patch is in contact; `overBox` tells whether the face faced the box within the tilt with all its
    // corners over it.
    bool ApplyToCorners(TopLevelTopologyPair& top, bool engage, bool& overBox);
    // For a face reaching past the box's rim: when the box's section across its axis nearest `outer` (at the face's
    // centre, or just under the top where the centre lies above it) is a rectangle, as that of a nearly sharp box,
    // the box's flat top in place of the tangent plane (onBox, a1, a2 and outer set to it), the face's polygon
    // clipped to the section into `polygon` (each corner at its depth below the top's plane), and the depth and the
    // point of the part the top holds (BearBelowTop, where below `below`) in `held`; false, and the
    // usual pairs left to stand, where the section is rounder, the face is turned from the top by more than the tilt or
    // misses the section. For a face lying over a box nearly sharp enough for ClipToSection, its centre (`localCentre`,
    // in the box's frame) inside the box, whether the top under one of its corners has begun to round over towards the
    // rim (fallen from the flat top by a thousandth of the deepest of the `touching` corners' depths): the face then
    // bears by the top's rounding as one reaching past the rim does, so that its force does not jump as a corner
    // passes the rim.
    bool RoundsUnderCorners(const Vector3& localCentre, const Vector3& outer,
                            const std::vector<PatchCorner>& touching) const;
    // For a face lying over the box: how far the top under the face falls away from the tangent plane under its
    // centre, the most at any corner (the top is convex: no point of the face strays further) over the depth of the
    // deepest of the `touching` corners below that plane, and from that the part of the face's force borne by its
    // depths below the top itself: 0 (the plane bears it all, as over a flat top) up to a ten-thousandth, 1 from a
    // hundredth on, and rising smoothly between.
    double TopBearingPart(const Vector3& onBox, const Vector3& outer, const std::vector<PatchCorner>& touching) const;
    // The face's bearing below the box's top itself (depths along the top's axis nearest `outer`): the face cut into
    // triangles; one wholly below the top integrated for the depth taken quadratic over it, one across the top's rim
    // refined where the depth is not near linear over it and its part below the top integrated exactly for the depth
    // taken linear. The depth the force law sees (the parts' mean of their depths weighted by what they bear, each in
    // proportion to its depth), the point where it stands and the top's outer normal under that point; false where
    // no part of the face lies below the top.
    // Taken once for the pose: the evaluations of a step measure the face at one pose twice (before the pairs are
    // followed, to let go, and after them), and over a nearly sharp box the bearing is nearly all of the patch's time.
    // Any change of the face's corners, the box's placement or shape, or the top's axis takes it afresh.
    bool BearBelowTop(const Vector3& outer, bool capped, double& depth, Vector3& point, Vector3& normal);
    bool IntegrateBelowTop(const Vector3& outer, bool capped, double& depth, Vector3& point, Vector3& normal);
    bool ClipToSection(const Vector3& localCentre, const Vector3& nF, double below, Vector3& onBox, Vector3& a1,
                       Vector3& a2, Vector3& outer, std::vector<PatchCorner>& polygon);
    // The contact of the part held over the rim, once ClipToSection found it: one contact's force at the depth and
    // the point where it bears, split over the corners of the clipped polygon (placed in the top's plane by o, e1,
    // e2, its normal n), or of the face where the point lies outside that, in shares that place it there. Lists the
    // pairs when `engage`; whether the part held bears.
    bool SpreadOverSection(TopLevelTopologyPair& top, bool engage, const Vector3& o, const Vector3& e1,
                           const Vector3& e2, const Vector3& n, const std::vector<PatchCorner>& polygon);
    // Whether the pair is one of the face's, its edges' or its corners' with the box.
    bool Replaces(const GeometryPair::ContactPair& pair) const;

    std::shared_ptr<Topology::DiscreteElement> element;
    std::shared_ptr<Topology::ContactFace> face;
    std::vector<std::shared_ptr<Topology::ContactVertex>> faceCorners;
    double size = 0;  // the face's diameter (metres)
    // How far under the tangent plane a corner over the box meets it at most: the face's diameter or the box's
    // smallest half-size, the smaller (metres).
    double reach = 0;
    std::vector<PatchCorner> facePolygon;
    // The part held over the rim at the last Apply: its depth and the point where it bears (none where it does not).
    struct HeldPart {
        double depth = 0;
        Vector3 point;
    };
    std::optional<HeldPart> held;
    // The shares of the corners of the part held over the rim, and a work list for them.
    std::vector<double> spreadShares;
    std::vector<double> spreadScratch;
    // The face's corners placed square to the normal of its bearing below the top, and its corners' shares there.
    std::vector<PatchCorner> topPolygon;
    std::vector<double> topShares;
    bool engaged = false;
    // At the last Apply the face lay over the box and faced it, none of its corners below the tangent plane.
    bool apartOverBox = false;
    // The box's shape a measure below was taken for.
    struct BoxShape {
        Vector3 semiAxes;
        double exponentU = 0;
        double exponentV = 0;
        static BoxShape Of(const Geometry::SuperEllipsoid& box);
        friend bool operator==(const BoxShape&, const BoxShape&) = default;
    };
    // The last bearing below the top: what it was taken for (the face's corners, the box's placement and shape, the
    // top's axis and whether the depth was capped) and what it gave.
    struct TopBearingTaken {
        bool valid = false;
        std::vector<Vector3> corners;
        CoordinateFrame placement;
        BoxShape shape;
        Vector3 outer;
        bool capped = false;
        bool bears = false;
        double depth = 0;
        Vector3 point;
        Vector3 normal;
    };
    TopBearingTaken lastTopBearing;
    // The last crossing of the box's surface along the face's normal from its centre (in the box's frame): the line's
    // point and direction, whether the surface was met within reach and where along the line.
    struct SurfaceCrossing {
        bool valid = false;
        BoxShape shape;
        Vector3 from;
        Vector3 along;
        bool met = false;
        double at = 0;
    };
    SurfaceCrossing lastCrossing;
    // The last half-width of the box's section along each axis, and the point of the section's plane it was measured
    // from.
    struct SectionWidth {
        bool valid = false;
        BoxShape shape;
        Vector3 level;
        double width = 0;
    };
    SectionWidth lastWidths[3];
};

}  // namespace Mekvora::Contact::TopologyPair
