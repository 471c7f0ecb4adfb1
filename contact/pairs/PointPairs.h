// Pairs of a point geometry with another geometry in closed form: two points, a sphere and a point, a
// sphere-line and a point. The point is always the second geometry; the normal points from the first
// geometry towards it.
#pragma once

#include "contact/geometry/Point.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact::GeometryPair {

// Two points in the order given. The distance is never negative, so the pair never enters contact.
class PointPoint : public ContactPair {
public:
    PointPoint(const GeometryPtr& first, const GeometryPtr& second);

    GeometryPtr FirstGeometry() const override { return first; }
    GeometryPtr SecondGeometry() const override { return second; }
    bool Evaluate() override;
    bool EvaluateTracked() override { return Evaluate(); }
    // The zero vector for coincident points, else the unit direction from the first to the second.
    void UpdateNormal() override;
    // Refreshes both positions.
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::Point> first;
    std::shared_ptr<Geometry::Point> second;
};

// A surface and a point, the point second whatever the order given.
class GeneralizedSurfacePoint : public ContactPair, public ParameterPairAccess {
public:
    GeneralizedSurfacePoint(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return surface; }
    GeometryPtr SecondGeometry() const override { return point; }
    // The first side's parameters as a vector; by default through `ReadParameters` and `WriteParameters`.
    virtual std::vector<double> Parameters() const;
    virtual void SetParameters(const std::vector<double>& p);

protected:
    GeometryPtr surface;
    std::shared_ptr<Geometry::Point> point;
};

// A parameterised surface and a point: the global start search over (u, v) once, then local searches from
// the previous parameters, with the normal check that recovers from a false minimum.
class ParameterizedSurfacePoint : public GeneralizedSurfacePoint {
public:
    ParameterizedSurfacePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool EvaluateTracked() override;
    void UpdatePoints() override;
    void UpdateNormal() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;

protected:
    std::shared_ptr<Geometry::ParameterizedSurface> parameterized;
    Numerics::ContactMinimizers<2> searchMinimizers;
};

// A convex analytic surface (super-ellipsoid, cylinder, box) and a point: the search over the angles without the
// normal check; on a box-like super-ellipsoid the foot on its implicit form first, where it is found.
class ConvexSurfacePoint : public ParameterizedSurfacePoint {
public:
    ConvexSurfacePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool FindStartPoint() override;
    bool LocalSearch() override;

private:
    const Geometry::SuperEllipsoid* superEllipsoid = nullptr;  // a box-like one, owned by the pair's surface
};

// A sphere and a point: the sphere point facing the point.
class SpherePoint : public GeneralizedSurfacePoint {
public:
    SpherePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    // |p - c| - r stored as the distance; points and normal untouched.
    bool Overlaps() override;
    void UpdatePoints() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;

private:
    std::shared_ptr<Geometry::Sphere> sphere;
};

// A kernel plane face and a point: the projection onto the plane's axes, clamped to its rectangle; the
// normal is the plane's outward normal.
class RGKPlanePoint : public GeneralizedSurfacePoint {
public:
    RGKPlanePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    void UpdatePoints() override;
    void UpdateNormal() override;
    bool FindStartPoint() override { return LocalSearch(); }
    bool LocalSearch() override;
    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;

private:
    std::shared_ptr<Geometry::RGKPlane> plane;
};

// A sphere-line and a point: the axis point nearest to the point, offset by the radius towards it.
class SphereLinePoint : public GeneralizedSurfacePoint {
public:
    SphereLinePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    bool Overlaps() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::SphereLine> sphereLine;
};

}  // namespace Mekvora::Contact::GeometryPair
