/*
 * Finds the contact points of two boxes, trying a quick placement from the last contact before the
 * inherited search. Either route, when it succeeds, stores the midpoint and normal in the first
 * box's local axes, which seed the next placement. A start search drops that memory, so the local
 * search after it goes through the inherited route.
 */
#include "contact/pairs/BoxPairs.h"

#include <algorithm>
#include <cmath>

#include "contact/numerics/SuperEllipsoidFoot.h"

namespace Mekvora::Contact::GeometryPair {

namespace {

bool IsBox(const GeometryPtr& g) { return g && g->Kind() == Geometry::GeometryKind::Box; }

}  // namespace

// The casts give null for a geometry that is not a super-ellipsoid; placement and remembering then
// return early, leaving the inherited search to do all the work.
BoxBox::BoxBox(const GeometryPtr& a, const GeometryPtr& b)
    : ConvexSurfaceConvexSurface(a, b), boxA(std::dynamic_pointer_cast<Geometry::SuperEllipsoid>(FirstGeometry())),
      boxB(std::dynamic_pointer_cast<Geometry::SuperEllipsoid>(SecondGeometry()))
{
}

bool BoxBox::FindStartPoint()
{
    haveLastContact = false;
    return ConvexSurfaceConvexSurface::FindStartPoint();
}

bool BoxBox::LocalSearch()
{
    if (PlaceFromLastContact())
        return true;
    ++angleSearches;
    if (!ConvexSurfaceConvexSurface::LocalSearch())
        return false;
    RememberContact();
    return true;
}

bool BoxBox::PlaceFromLastContact()
{
    if (!haveLastContact || !boxA || !boxB)
        return false;
    const CoordinateFrame& frameA = boxA->Placement();
    const CoordinateFrame& frameB = boxB->Placement();
    // Both are stored in the first box's axes, so a rigid motion shared by the two boxes leaves
    // the guess exact.
    const Vector3 middle = Geometry::ToGlobalPoint(frameA, lastPoint);
    const Vector3 guess = Geometry::ToGlobalDirection(frameA, lastNormal);
    Vector3 p1, p2, n1;
    if (!Numerics::SuperEllipsoidContactPoints(*boxA, *boxB, middle, guess, p1, p2, &n1))
        return false;
    // The parameters from each box's own gradient at its point: near a face centre the point moves with the cube
    // root of the normal's small components, which a normal carried through the global axes would blur.
    double ua = uA, va = vA, ub = uB, vb = vB;
    if (!Numerics::SuperEllipsoidParametersOfPoint(*boxA, Geometry::ToLocalPoint(frameA, p1), ua, va) ||
        !Numerics::SuperEllipsoidParametersOfPoint(*boxB, Geometry::ToLocalPoint(frameB, p2), ub, vb))
        return false;
    // Written only once both boxes have yielded parameters, so a failure above leaves the pair as
    // it was for the fallback search.
    uA = ua;
    vA = va;
    uB = ub;
    vB = vb;
    normal = n1;
    // The angles of the normal in the tracking frame, where a later search over the angles starts.
    const Vector3 local = trackingFrame.transposed() * normal;
    // A local normal of (0, 0, 1) gives the angles 0 and π/2. Without the clamp, a z rounded just
    // past 1 would make asin return NaN.
    normalAngles[0] = std::atan2(local.y, local.x);
    normalAngles[1] = std::asin(std::clamp(local.z, -1.0, 1.0));
    ++placements;
    KeepContact(Geometry::ToLocalPoint(frameA, (p1 + p2) * 0.5), Geometry::ToLocalDirection(frameA, n1));
    return true;
}

void BoxBox::RememberContact()
{
    if (!boxA || !boxB)
        return;
    const CoordinateFrame& frameA = boxA->Placement();
    const Vector3 middle = (boxA->PointAt(uA, vA) + boxB->PointAt(uB, vB)) * 0.5;
    KeepContact(Geometry::ToLocalPoint(frameA, middle), boxA->LocalNormalAt(uA, vA));
}

void BoxBox::KeepContact(const Vector3& point, const Vector3& localNormal)
{
    lastPoint = point;
    lastNormal = localNormal;
    // One non-finite component leaves the flag false, so the next local search does not start from
    // it.
    haveLastContact = std::isfinite(lastPoint.x) && std::isfinite(lastPoint.y) && std::isfinite(lastPoint.z) &&
                      std::isfinite(lastNormal.x) && std::isfinite(lastNormal.y) && std::isfinite(lastNormal.z);
}

std::unique_ptr<ContactPair> MakeConvexSurfacePair(const GeometryPtr& a, const GeometryPtr& b)
{
    // A null geometry is no box, so it takes the general class below.
    if (IsBox(a) && IsBox(b))
        return std::make_unique<BoxBox>(a, b);
    return std::make_unique<ConvexSurfaceConvexSurface>(a, b);
}

}  // namespace Mekvora::Contact::GeometryPair
