// A sphere or a sphere-line against a parameterised surface, the surface first whatever the order given. A
// sphere is reduced to its centre: the surface point closest to it and the sphere point facing it (the
// deepest one once the centre has passed behind the surface, in the signed form). A sphere-line is reduced
// to its axis: the surface point and axis parameter of least distance, offset by the radius.
#pragma once

#include <array>

#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/pairs/GeneralizedPairs.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

// A general face and a sphere: the face's closest parameters by the search on one record; where the centre
// lies on the face, the sphere point is taken along the face's normal.
class ParameterizedSurfaceSphere
    : public SphereTypePair<GeneralizedSurfaceGeneralizedSurface, SphereTracking::LocatedSigned> {
public:
    ParameterizedSurfaceSphere(const GeometryPtr& a, const GeometryPtr& b);

    void UpdatePoints() override;
    void UpdateNormal() override;
    bool FindStartPoint() override;
    bool FindSignedStartPoint() override;
    bool LocalSearch() override;
    bool SignedLocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double uA = 0.0;
    double vA = 0.0;
    double uB = 0.0;
    double vB = 0.0;

protected:
    // The face's closest parameters of the centre from (uA, vA).
    virtual bool LocalFaceParameters(const Vector3& centre);

    std::shared_ptr<Geometry::ParameterizedSurface> surface;
    std::shared_ptr<Geometry::Sphere> sphere;
    Numerics::ContactMinimizers<2> searchMinimizers;
};

// A convex analytic surface and a sphere: the plain local step without the normal-angle check. On a
// super-ellipsoid the face point is the foot of the centre on the implicit form (from the radial point at a
// start, from the previous foot after), which stays exact where the angles (u, v) bunch up: at the face
// centres of a box, where a ball comes to rest.
class ConvexSurfaceSphere : public ParameterizedSurfaceSphere {
public:
    ConvexSurfaceSphere(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool FindSignedStartPoint() override;
    bool LocalSearch() override;
    bool SignedLocalSearch() override;

private:
    // The foot parameters of the centre on the super-ellipsoid; false when there is none or it was not found.
    bool FootParameters(const Vector3& centre, bool fromCurrent, double& u, double& v);

    std::shared_ptr<Geometry::ConvexSurface> convex;
    std::shared_ptr<Geometry::SuperEllipsoid> superEllipsoid;
};

// A general face, a kernel extrusion or a convex surface and a sphere-line: (u, v) and the axis parameter
// searched together. The normal runs from the face point to the axis point, turned to the face's outer
// side when the axis point lies behind the face, so that the depth counts from the far side of the axis;
// an axis through the face point keeps the previous normal, else takes the face's. A super-ellipsoid is
// searched along the axis instead, by the signed distance of the axis point from its foot: that distance is
// convex along a segment, so its least value over the axis is the deepest point even where the axis
// pierces the surface (the distance between the two points is zero anywhere along the piercing curve).
class ParameterizedSurfaceSphereLine
    : public SphereTypePair<GeneralizedSurfaceGeneralizedSurface, SphereTracking::Located> {
public:
    ParameterizedSurfaceSphereLine(const GeometryPtr& a, const GeometryPtr& b);

    void UpdatePoints() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double uA = 0.0;
    double vA = 0.0;
    double s = 0.0;

protected:
    std::shared_ptr<Geometry::ParameterizedSurface> surface;
    std::shared_ptr<Geometry::SphereLine> sphereLine;
    Numerics::ContactMinimizers<3> searchMinimizers;

    // Where the axis found pierces another surface (the distance searched is zero along the piercing curve),
    // the axis point farthest behind the surface, over the face points nearest each axis point.
    void TakeDeepestAxisPoint();
    // A sphere-line lying in a hollow reaches it with both ends of its axis, and the search follows the one it
    // found: the other end sank deep into the face unseen (a capsule rocking in a spherical hollow, 5 mm), and the
    // contact then jumped to it with its whole depth. Where the axis point found is an end, the other end is taken
    // when it lies deeper, over its own foot on the face.
    void TakeDeeperAxisEnd();

private:
    // The axis parameter of the least signed distance from a super-ellipsoid and the foot parameters there;
    // false (nothing written) when a foot is not found.
    bool SuperEllipsoidAxisSearch();

    std::shared_ptr<Geometry::SuperEllipsoid> superEllipsoid;
    Numerics::ContactMinimizers<2> footMinimizers;
};

class RGKPlaneSphere : public SphereTypePair<GeneralizedSurfaceGeneralizedSurface, SphereTracking::LocatedSigned> {
public:
    RGKPlaneSphere(const GeometryPtr& a, const GeometryPtr& b);

    // The plane point and the sphere point at the current parameters.
    void UpdatePoints() override;
    // The plane's outward normal.
    void UpdateNormal() override;
    // The plane's projection needs no start.
    bool FindStartPoint() override { return true; }
    bool FindSignedStartPoint() override { return true; }
    // The sphere point facing the plane point.
    bool LocalSearch() override;
    // The sphere point on the plane's outer side of the centre, deepest beyond the plane once the centre
    // has passed behind it.
    bool SignedLocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;
    double sphereU = 0.0;
    double sphereV = 0.0;

private:
    std::shared_ptr<Geometry::RGKPlane> plane;
    std::shared_ptr<Geometry::Sphere> sphere;
    // The plane's face frame, made again only where the plane's placement or its own data changed since: a floor
    // at rest has the same frame at every evaluation of every sphere on it. The inputs are kept bit for bit.
    const Numerics::PlaneFaceFrame& FaceFrame();
    std::array<double, 29> frameInputs{};
    Numerics::PlaneFaceFrame faceFrame;
    bool frameMade = false;
};

// A kernel plane face and a sphere-line (capsule): the plane point nearest to the deeper end of the axis,
// or to its middle when the axis lies parallel to the plane.
class RGKPlaneSphereLine : public SphereTypePair<GeneralizedSurfaceGeneralizedSurface, SphereTracking::Located> {
public:
    RGKPlaneSphereLine(const GeometryPtr& a, const GeometryPtr& b);

    // The plane point, the normal towards the axis point and the capsule's point along it. An axis point
    // behind the plane turns the normal to the plane's outer side, so that the depth counts from the far
    // side of the axis; an axis point on the plane keeps the previous normal, else takes the plane's.
    void UpdatePoints() override;
    // The closed form needs no start: the start search is the closed form itself.
    bool FindStartPoint() override { return LocalSearch(); }
    bool LocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;
    double s = 0.0;

private:
    std::shared_ptr<Geometry::RGKPlane> plane;
    std::shared_ptr<Geometry::SphereLine> sphereLine;
};

}  // namespace Mekvora::Contact::GeometryPair
