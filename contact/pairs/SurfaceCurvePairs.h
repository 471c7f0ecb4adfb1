// A surface against a curve, the curve second whatever the order given: p1 on the surface, p2 on the curve,
// the normal the surface's outward normal at p1 (from the axis towards the curve for the sphere-lines), so
// the signed distance is negative where the curve point lies below the surface. General surfaces and
// curves search (u, v, t) together and track a close contact over the normal's direction, then over t;
// planes, spheres and straight lines use their closed forms where they have one.
#pragma once

#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/GeneralizedPairs.h"
#include "contact/pairs/PairSupport.h"

namespace Mekvora::Contact::GeometryPair {

using Numerics::Parameters;

// The surface first, the curve second.
class GeneralizedSurfaceGeneralizedCurve : public ContactPair, public ParameterPairAccess {
public:
    GeneralizedSurfaceGeneralizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return surface; }
    GeometryPtr SecondGeometry() const override { return curve; }

protected:
    GeometryPtr surface;
    GeometryPtr curve;
};

// A general surface and a general curve.
class ParameterizedSurfaceParameterizedCurve : public GeneralizedSurfaceGeneralizedCurve {
public:
    ParameterizedSurfaceParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    void UpdatePoints() override;
    void UpdateNormal() override;
    // The search over (u, v, t) from the start samples, then the polish by projections.
    bool FindStartPoint() override;
    bool LocalSearch() override;
    // Over the two angles of the normal in the tracking frame: the surface point with the normal d and the
    // curve point with -d, nearest together. Succeeds only on a convex surface point with a normal within
    // 2 degrees of the line between the points; (u, v) come back on failure, t always.
    bool TrackNormal() override;
    // Over t on the signed normal distance, then the normal-angle check of the surface parameters.
    bool TrackParameters() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;
    double t = 0.0;

protected:
    // For the variants that keep their own search record: the typed references and the trackers alone.
    struct OwnSearch {};
    ParameterizedSurfaceParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b, OwnSearch);

    // From the searched parameters, the surface's nearest point of the curve point and the curve's nearest
    // point of that surface point in turn, while the distance falls.
    void PolishByProjections();

    // The direction minimisation of TrackNormal from the angles; writes the angles back.
    virtual bool MinimizeDirection(Parameters<2>& angles);
    // (u, v) for the normal n, t for -n, from the current values; false where the step cannot follow.
    virtual bool ParametersForDirection(const Vector3& n);
    // The t refinement of TrackParameters with its check.
    virtual bool RefineCurveParameter();
    // t for the curve normal d and the curve point p there; false where the curve has no point of that normal.
    bool CurvePointForNormal(const Vector3& d, Vector3& p);

    std::shared_ptr<Geometry::ParameterizedSurface> typedSurface;
    std::shared_ptr<Geometry::ParameterizedCurve> typedCurve;
    Numerics::ContactMinimizers<3> searchMinimizers;
    Numerics::ContactMinimizers<2> normalTracker;
    Numerics::ContactMinimizers<1> parameterTracker;
    Numerics::ContactMinimizers<2> auxiliaryMinimizers;
};

// A convex analytic surface and a general curve: the closed-form normal map in the direction tracking, the
// t tracking without the normal-angle check.
class ConvexSurfaceParameterizedCurve : public ParameterizedSurfaceParameterizedCurve {
public:
    ConvexSurfaceParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b);

protected:
    bool MinimizeDirection(Parameters<2>& angles) override;
    bool ParametersForDirection(const Vector3& n) override;
    bool RefineCurveParameter() override;

private:
    std::shared_ptr<Geometry::ConvexSurface> convex;
};

// A kernel plane face and a general curve: the curve searched over t alone, the face point below each
// curve point in closed form; tracking takes the curve point whose tangent lies in the plane.
class RGKPlaneParameterizedCurve : public ParameterizedSurfaceParameterizedCurve {
public:
    RGKPlaneParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool TrackNormal() override;
    bool TrackParameters() override;

protected:
    std::shared_ptr<Geometry::RGKPlane> plane;
    Numerics::ContactMinimizers<1> curveSearch;
};

// A kernel plane face and a straight edge: the end of the line nearer to the face (the hi end on a tie),
// or its middle when it lies parallel to the face; tracked by the signed distance, so the deeper end wins.
class RGKPlaneRGKLine : public RGKPlaneParameterizedCurve {
public:
    RGKPlaneRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    bool LocalSearch() override;
    bool TrackNormal() override { return false; }
    bool TrackParameters() override;

private:
    void NearerEnd(bool signedDistance);

    std::shared_ptr<Geometry::RGKLine> line;
};

// A sphere and a general curve: the curve point nearest to the centre and the sphere point facing it,
// signed. A curve point at the centre keeps the previous normal, else the sphere's normal at its current
// parameters.
class SphereParameterizedCurve
    : public SphereTypePair<ParameterizedSurfaceParameterizedCurve, SphereTracking::Located> {
public:
    SphereParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool LocalSearch() override;

private:
    void FaceCurvePoint();

    std::shared_ptr<Geometry::Sphere> sphere;
    Numerics::ContactMinimizers<1> curveSearch;
};

// A general surface and a straight edge: tracked over t from the start.
class ParameterizedSurfaceRGKLine : public ParameterizedSurfaceParameterizedCurve {
public:
    ParameterizedSurfaceRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    bool TrackNormal() override { return false; }

private:
    std::shared_ptr<Geometry::RGKLine> line;
};

// A sphere-line and a general curve: the axis parameter s and t searched together; the normal runs from the
// axis point towards the curve point. A curve point on the axis keeps the previous normal turned across the
// axis, else takes a unit vector across it, so p1 stays on the surface.
class SphereLineParameterizedCurve
    : public SphereTypePair<GeneralizedSurfaceGeneralizedCurve, SphereTracking::Located> {
public:
    SphereLineParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    void UpdatePoints() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double s = 0.0;
    double t = 0.0;

private:
    std::shared_ptr<Geometry::SphereLine> sphereLine;
    std::shared_ptr<Geometry::ParameterizedCurve> typedCurve;
    Numerics::ContactMinimizers<2> searchMinimizers;
};

// A sphere and a kernel line: the line point nearest to the centre and the sphere point facing it. A line
// through the centre keeps the previous normal, else takes the sphere's normal at its current parameters.
class SphereRGKLine : public GeneralizedSurfaceGeneralizedCurve {
public:
    SphereRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    void UpdatePoints() override;
    void UpdateNormal() override;
    bool LocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;
    double t = 0.0;

private:
    Vector3 direction;  // from the centre towards the line point
    std::shared_ptr<Geometry::Sphere> sphere;
    std::shared_ptr<Geometry::RGKLine> line;
};

// A sphere-line and a kernel line: the closest points of the axis and the line segment.
class SphereLineRGKLine : public SphereTypePair<GeneralizedSurfaceGeneralizedCurve, SphereTracking::ClosedForm> {
public:
    SphereLineRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::SphereLine> sphereLine;
    std::shared_ptr<Geometry::RGKLine> line;
};

}  // namespace Mekvora::Contact::GeometryPair
