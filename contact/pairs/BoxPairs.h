// Two boxes. A box is a super-ellipsoid with one exponent e on all three axes, |x/a|^p + |y/b|^p + |z/c|^p = 1
// with p = 2/e, whose faces are nearly flat: their normals turn with the (p - 1)-th power of the distance from
// the face centres. Tracked over the normal's angles, two boxes lying face on face take a hundred and more
// evaluations per search, because the distance between the points with opposed normals has a cusp there, and
// the points are then placed again across the faces from the last contact (see ConvexSurfaceConvexSurface).
//
// Once the pair has a contact, the search over the angles is left out: the points are placed straight away from
// the last contact and its normal, both carried with the first box, by the same search across the faces (a line
// along the normal through a point of the plane across it, moved until the two faces' slopes along it vanish,
// then turned to the first face's normal there). That search ends on the same pair of points with opposed
// normals, joined along them, whichever nearby normal it starts from. Where it fails, after a start search
// (which also makes the periodic re-search of a free pair) and for the first contact, the search over the angles
// runs as before.
#pragma once

#include "contact/pairs/SurfaceSurfacePairs.h"

namespace Mekvora::Contact::GeometryPair {

class BoxBox : public ConvexSurfaceConvexSurface {
public:
    BoxBox(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool LocalSearch() override;

    // The points placed from the last contact alone. False, with the pair unchanged, before there is one or where
    // the placement fails.
    bool PlaceFromLastContact();

    // How many searches ran over the angles, and how many were placed from the last contact.
    std::uint64_t angleSearches = 0;
    std::uint64_t placements = 0;

private:
    // Keeps the midpoint of the points and the normal as the last contact, in the first box's local axes.
    void RememberContact();
    void KeepContact(const Vector3& point, const Vector3& localNormal);

    std::shared_ptr<Geometry::SuperEllipsoid> boxA;
    std::shared_ptr<Geometry::SuperEllipsoid> boxB;
    Vector3 lastPoint;
    Vector3 lastNormal;
    bool haveLastContact = false;
};

// The pair class of two geometries of the convex-surface family: two boxes get BoxBox, any other couple the
// general ConvexSurfaceConvexSurface.
std::unique_ptr<ContactPair> MakeConvexSurfacePair(const GeometryPtr& a, const GeometryPtr& b);

}  // namespace Mekvora::Contact::GeometryPair
