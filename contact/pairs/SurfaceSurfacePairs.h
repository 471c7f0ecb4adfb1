// Two parameterised surfaces: the closest points, or the deepest penetration, of two kernel faces or convex
// analytic surfaces. The contact normal is the first surface's outward normal at p1. A free search runs
// over the four parameters; a close contact is tracked over the two angles of the normal, then over the
// second surface's parameters; a kernel plane face or a convex surface uses its closed forms where it can.
// A pair whose tracked normal turns towards the second surface's side exchanges the surfaces, and the next
// free search restores the order its class fixes.
#pragma once

#include <memory>

#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/numerics/SphereLinePlane.h"
#include "contact/pairs/GeneralizedPairs.h"

namespace Mekvora::Contact::GeometryPair {

using Numerics::Parameters;

class ParameterizedSurfaceParameterizedSurface : public GeneralizedSurfaceGeneralizedSurface {
public:
    ParameterizedSurfaceParameterizedSurface(const GeometryPtr& a, const GeometryPtr& b);

    void UpdatePoints() override;
    void UpdateNormal() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool TrackNormal() override;
    bool TrackParameters() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    // Points and normal, the generic and typed references and the two parameter pairs exchanged.
    void SwapGeometries();
    // The records of the class: the search over the four parameters, the direction and parameter trackers and
    // the closest-point record on the first surface.
    virtual void SetupMinimizers();

    double uA = 0.0;
    double vA = 0.0;
    double uB = 0.0;
    double vB = 0.0;
    bool geometriesSwapped = false;

protected:
    struct NoSetup {};
    ParameterizedSurfaceParameterizedSurface(const GeometryPtr& a, const GeometryPtr& b, NoSetup);

    // The records of two general surfaces, whatever the class.
    void SetupGeneralMinimizers();
    // True, with the geometries exchanged and the general records made, when the normal points more
    // against the line between the points than the second surface's normal does.
    bool SwapWhenTurned();
    // Exchanges back when a swap moved the surface the class fixes at construction to the other side.
    void RestoreOrder();
    // The direction tracking of two general surfaces (the second by its closed form when `convexSecond`).
    bool TrackDirection(const std::shared_ptr<Geometry::ConvexSurface>& convexSecond);
    // The tracking over the second surface's parameters on the signed distance from the first surface.
    bool TrackSecondParameters();

    std::shared_ptr<Geometry::ParameterizedSurface> surfaceA;
    std::shared_ptr<Geometry::ParameterizedSurface> surfaceB;
    Numerics::ContactMinimizers<4> searchMinimizers;
    Numerics::ContactMinimizers<2> normalTracker;
    Numerics::ContactMinimizers<2> parameterTracker;
    std::unique_ptr<Numerics::ContactMinimizers<2>> auxiliaryMinimizers;
};

// A general face and a convex analytic surface, the convex surface second.
class ParameterizedSurfaceConvexSurface : public ParameterizedSurfaceParameterizedSurface {
public:
    ParameterizedSurfaceConvexSurface(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr SecondGeometry() const override { return convex; }
    // The fine primary over the four parameters, polished by the secondary where that comes nearer.
    bool LocalSearch() override;
    bool TrackNormal() override;
    void SetupMinimizers() override;

private:
    std::shared_ptr<Geometry::ConvexSurface> convex;
};

// Two convex analytic surfaces: every search runs over the direction of the normal, both points by the
// closed-form inverse of the normal map; always signed, no tracking states.
class ConvexSurfaceConvexSurface : public ParameterizedSurfaceParameterizedSurface {
public:
    ConvexSurfaceConvexSurface(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return convexA; }
    GeometryPtr SecondGeometry() const override { return convexB; }
    bool EvaluateTracked() override;
    // The search over the four parameters, then the direction between the points as the new tracking frame:
    // between the placements' origins where the points coincide, or where the direction search from there
    // ends clearly nearer and in overlap.
    bool FindStartPoint() override;
    bool LocalSearch() override;

private:
    // The distance between the first surface's point of normal m and the second's of normal -m.
    double OpposedPointsDistance(const Vector3& m) const;
    // That distance where the direction search started along m ends (infinity where it fails), and the
    // signed distance along the normal it ends on.
    double DirectionSearchFrom(const Vector3& m, double& signedDistance);
    // The direction search over the angles in the frame, from the angles given; the result is written back.
    bool MinimizeDirection(const Matrix3& frame, Parameters<2>& angles);

    // Where two nearly flat faces meet (a box lying on a box), the points whose normals are opposed move by the
    // cube root of any error in the normal, so the normal search leaves them apart sideways by far more than
    // their depth. The points are therefore placed again from the midpoint of the searched pair, by the slopes
    // of the two super-ellipsoids: unchanged where the search was exact, lined up along the normal where not.
    void PlaceContactPoints();
    // On a box-like super-ellipsoid apart: alternate projections between the feet from the points searched.
    void ProjectBetweenFeet();

    // The midpoint of the last placed pair in the first body's local axes.
    Vector3 placedPoint;
    bool placedBefore = false;

    std::shared_ptr<Geometry::ConvexSurface> convexA;
    std::shared_ptr<Geometry::ConvexSurface> convexB;
};

// A kernel plane face and a general face, the plane first.
class RGKPlaneParameterizedSurface : public ParameterizedSurfaceParameterizedSurface {
public:
    RGKPlaneParameterizedSurface(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return plane; }
    // The face point whose normal opposes the plane's, and the plane point below it.
    bool TrackNormal() override;
    // The height over the plane over the face's parameters; after a swap the general form.
    bool TrackParameters() override;
    void SetupMinimizers() override;

protected:
    // The face parameters with the normal opposed to the plane's; false when they cannot be found.
    virtual bool OpposedParameters(const Vector3& planeNormal);

    std::shared_ptr<Geometry::RGKPlane> plane;
};

// A kernel plane face and a convex analytic surface: the opposed point by its closed form.
class RGKPlaneConvexSurface : public RGKPlaneParameterizedSurface {
public:
    RGKPlaneConvexSurface(const GeometryPtr& a, const GeometryPtr& b);

    // The surface point opposed to the plane's normal, when it lies in front of the plane over its box: the
    // exact closest pair. When its foot lies beyond the box, the search over the surface's parameters of the
    // distance to the plane's nearest (clamped) point, from that opposed point. When the surface reaches
    // through the plane within its box, the search over the four parameters.
    bool LocalSearch() override;
    // The free search measures the unsigned length between its points: a surface that first meets the plane
    // reaching through it (beyond the tracking threshold) is taken into tracking with its signed depth, when
    // it lies across the plane over the face.
    bool EvaluateTracked() override;
    // The closed form, except where the surface point opposed to the plane's normal lies beyond the face's box
    // and the surface does not face the face there: then the distance to the face's nearest (clamped) point, never
    // a depth.
    bool TrackNormal() override;
    // After a swap, the closed form from the surface's side where the face lies over the point facing it.
    bool TrackParameters() override;

protected:
    bool OpposedParameters(const Vector3& planeNormal) override;

private:
    // With the surface first: its point facing the face and that point's foot on the face, when the foot lies
    // within the face's box; false, and nothing changed, otherwise.
    bool MeasuredFromSurface();
    // The surface point opposed to the face's normal (from the pair's parameters, into su, sv) and its foot on the
    // face's plane (footU, footV); whether the foot lies within the face's box.
    bool OpposedFoot(const Numerics::PlaneFaceFrame& frame, double& su, double& sv, double& footU, double& footV) const;

    std::shared_ptr<Geometry::ConvexSurface> convex;
};

// Two kernel plane faces: facing each other, the closed form of the smaller face over the larger (made the first);
// otherwise tracked over the second plane's parameters alone.
class RGKPlaneRGKPlane : public ParameterizedSurfaceParameterizedSurface {
public:
    RGKPlaneRGKPlane(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return planeA; }
    GeometryPtr SecondGeometry() const override { return planeB; }
    bool LocalSearch() override;
    // Only the swap test, with its swap; always false, so tracking runs over the parameters.
    bool TrackNormal() override;
    bool TrackParameters() override;
    void SetupMinimizers() override;

private:
    // The closed form of faces facing each other, the larger one made the first; false for faces at a steeper angle
    // or with no part of one over the other.
    bool OverEachOther(bool signedHeight);

    std::shared_ptr<Geometry::RGKPlane> planeA;
    std::shared_ptr<Geometry::RGKPlane> planeB;
};

}  // namespace Mekvora::Contact::GeometryPair
