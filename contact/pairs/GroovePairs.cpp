/*
 * Measures a line or a point against a groove and answers overlap questions for bounding boxes. In
 * the groove pairs the start search sets the parameters, and the local search refines them and
 * delivers the wall normal and both contact points in one go, which the signed evaluation then
 * uses. The box pairs skip all that: they bring the other geometry into the box's own axes and
 * compare extents there, leaving points and distance alone.
 */
#include "contact/pairs/GroovePairs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/CalcSettings.h"
#include "contact/numerics/Grooves.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

// The wall normals of a groove are not unit vectors; the signed distance needs one.
Vector3 Unit(const Vector3& v)
{
    // A gap of 0.1 along (0,3,4), whose length is 5, would otherwise read 0.5; the result here is
    // (0,0.6,0.8). A zero vector comes back unchanged instead of being divided by zero.
    const double l = length(v);
    return l > 0.0 ? v * (1.0 / l) : v;
}

}  // namespace

// A flat groove and a line

FlatGrooveRGKLine::FlatGrooveRGKLine(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedCurve(a, b),
      groove(Typed<Geometry::FlatGroove>(surface, Geometry::GeometryKind::FlatGroove)),
      line(Typed<Geometry::RGKLine>(curve, Geometry::GeometryKind::RGKLine))
{
    Numerics::SetUpGrooveAndLine(searchMinimizers, *groove, *line);
}

bool FlatGrooveRGKLine::FindStartPoint()
{
    return Numerics::StartLineParameters(searchMinimizers, *groove, *line, s, t);
}

bool FlatGrooveRGKLine::LocalSearch()
{
    // A local normal, so that a failed search leaves the stored one as it was.
    Vector3 n;
    if (!Numerics::LineContactPoints(searchMinimizers, *groove, *line, s, t, n, firstPoint, secondPoint))
        return false;
    normal = Unit(n);
    return true;
}

bool FlatGrooveRGKLine::EvaluateTracked()
{
    if (!LocateSigned())
        return false;
    // The wall fixes the direction of the normal, so a line that has passed through the wall gives
    // a negative distance.
    EvaluateSignedDistance();
    return true;
}

void FlatGrooveRGKLine::SetFirstParameters(const std::vector<double>& p) { AssignParameters(p, s); }
void FlatGrooveRGKLine::SetSecondParameters(const std::vector<double>& p) { AssignParameters(p, t); }

// A round groove and a point

RoundGroovePoint::RoundGroovePoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfacePoint(a, b), groove(Typed<Geometry::RoundGroove>(surface, Geometry::GeometryKind::RoundGroove))
{
    Numerics::SetUpGrooveAndPoint(searchMinimizers, *groove);
}

bool RoundGroovePoint::FindStartPoint()
{
    return Numerics::StartPointParameter(searchMinimizers, *groove, point->Position(), s);
}

bool RoundGroovePoint::LocalSearch()
{
    Vector3 n;
    // The position is fetched on each call, so the search follows a moving ball, while s carries
    // over from the last result.
    if (!Numerics::PointContactPoints(searchMinimizers, *groove, point->Position(), s, n, firstPoint, secondPoint))
        return false;
    normal = Unit(n);
    return true;
}

bool RoundGroovePoint::EvaluateTracked()
{
    if (!LocateSigned())
        return false;
    EvaluateSignedDistance();
    return true;
}

void RoundGroovePoint::SetParameters(const std::vector<double>& p) { AssignParameters(p, s); }

// Bounding boxes

AABBPoint::AABBPoint(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfacePoint(a, b), box(Typed<Geometry::AABB>(surface, Geometry::GeometryKind::AABB))
{
}

// The box is aligned only with its own frame, so the point is brought into that frame before the
// test.
bool AABBPoint::Overlaps() { return box->ContainsPoint(Geometry::ToLocalPoint(box->Placement(), point->Position())); }

AABBSphere::AABBSphere(const GeometryPtr& a, const GeometryPtr& b) : GeneralizedSurfaceGeneralizedSurface(a, b)
{
    // Must run before the typed references are taken from first and second. The exchange also
    // counts in orderChanges.
    if (a && a->Kind() == Geometry::GeometryKind::Sphere)
        SwapGeometries();
    box = Typed<Geometry::AABB>(first, Geometry::GeometryKind::AABB);
    sphere = Typed<Geometry::Sphere>(second, Geometry::GeometryKind::Sphere);
}

bool AABBSphere::Overlaps()
{
    const Vector3 c = Geometry::ToLocalPoint(box->Placement(), sphere->Placement().origin) - box->center;
    // Measuring from the centre makes the box symmetric, which relies on center being the midpoint
    // of the corners. The clamp below needs minCorner not to exceed maxCorner on each axis.
    const Vector3 half = (box->maxCorner - box->minCorner) * 0.5;
    const Vector3 clamped{std::clamp(c.x, -half.x, half.x), std::clamp(c.y, -half.y, half.y),
                          std::clamp(c.z, -half.z, half.z)};
    // The clamped point is the box point nearest to the sphere's centre. With half sizes of 1, a
    // centre at (3,0,0) clamps to (1,0,0), 2 away: radius 2 only touches and gives false, 2.1
    // gives true. A centre inside the box is its own nearest point, at distance 0.
    return sphere->semiAxes.x > length(c - clamped);
}

AABBAABB::AABBAABB(const GeometryPtr& a, const GeometryPtr& b)
    : GeneralizedSurfaceGeneralizedSurface(a, b), firstBox(Typed<Geometry::AABB>(a, Geometry::GeometryKind::AABB)),
      secondBox(Typed<Geometry::AABB>(b, Geometry::GeometryKind::AABB))
{
}

bool AABBAABB::Overlaps()
{
    const CoordinateFrame& frameA = firstBox->Placement();
    const CoordinateFrame& frameB = secondBox->Placement();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Inverted infinite bounds let the first corner set both lo and hi.
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (int i = 0; i < 8; ++i) {
        // Each bit of i picks the upper or lower corner on one axis: i = 5 takes the maximum x,
        // the minimum y and the maximum z.
        const Vector3 corner{(i & 1) ? secondBox->maxCorner.x : secondBox->minCorner.x,
                             (i & 2) ? secondBox->maxCorner.y : secondBox->minCorner.y,
                             (i & 4) ? secondBox->maxCorner.z : secondBox->minCorner.z};
        const Vector3 q = Geometry::ToLocalPoint(frameA, Geometry::ToGlobalPoint(frameB, corner));
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    const Vector3 centreB = Geometry::ToLocalPoint(frameA, Geometry::ToGlobalPoint(frameB, secondBox->center));
    // Half the extent of the turned box, not of the box itself: a cube with half size 1 turned by
    // 45 degrees about z has about 1.414 along x and y.
    const Vector3 halfB = (hi - lo) * 0.5;
    const Vector3 halfA = (firstBox->maxCorner - firstBox->minCorner) * 0.5;
    const Vector3 offset = centreB - firstBox->center;
    // A gap on one axis is enough for false, and so is mere touching. Turned boxes that are apart
    // only along some other direction can still give true, so true means a possible overlap, and
    // the answer may depend on which box comes first.
    return halfB.x + halfA.x > std::abs(offset.x) && halfB.y + halfA.y > std::abs(offset.y) &&
           halfB.z + halfA.z > std::abs(offset.z);
}

}  // namespace Mekvora::Contact::GeometryPair
