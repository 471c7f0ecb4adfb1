// A sphere against a parameterised surface: the surface point closest to the sphere's centre and the sphere
// point facing it. The surface is first and the sphere second whatever the order given. Built so far: the
// kernel plane face against a sphere and
// against a sphere-line.
#pragma once

#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/GeneralizedPairs.h"

namespace Mekvora::Contact::GeometryPair {

class RGKPlaneSphere : public GeneralizedSurfaceGeneralizedSurface {
public:
    RGKPlaneSphere(const GeometryPtr& a, const GeometryPtr& b);

    // 0 when the second point lies behind the first along the normal by more than 1e-8.
    double Separation() const override;
    bool EvaluateTracked() override;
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

    std::vector<double> FirstParameters() const override { return {u, v}; }
    std::vector<double> SecondParameters() const override { return {sphereU, sphereV}; }
    void SetFirstParameters(const std::vector<double>& p) override;
    void SetSecondParameters(const std::vector<double>& p) override;

    double u = 0.0;
    double v = 0.0;
    double sphereU = 0.0;
    double sphereV = 0.0;

private:
    std::shared_ptr<Geometry::RGKPlane> plane;
    std::shared_ptr<Geometry::Sphere> sphere;
};

// A kernel plane face and a sphere-line (capsule): the plane point nearest to the deeper end of the axis,
// or to its middle when the axis lies parallel to the plane.
class RGKPlaneSphereLine : public GeneralizedSurfaceGeneralizedSurface {
public:
    RGKPlaneSphereLine(const GeometryPtr& a, const GeometryPtr& b);

    double Separation() const override;
    bool EvaluateTracked() override;
    // The plane point, the normal towards the axis point and the capsule's point along it. An axis point
    // behind the plane turns the normal to the plane's outer side, so that the depth counts from the far
    // side of the axis; an axis point on the plane keeps the previous normal, else takes the plane's.
    void UpdatePoints() override;
    // The closed form needs no start: the start search is the closed form itself.
    bool FindStartPoint() override { return LocalSearch(); }
    bool LocalSearch() override;

    std::vector<double> FirstParameters() const override { return {u, v}; }
    std::vector<double> SecondParameters() const override { return {s}; }
    void SetFirstParameters(const std::vector<double>& p) override;
    void SetSecondParameters(const std::vector<double>& p) override;

    double u = 0.0;
    double v = 0.0;
    double s = 0.0;

private:
    std::shared_ptr<Geometry::RGKPlane> plane;
    std::shared_ptr<Geometry::SphereLine> sphereLine;
};

}  // namespace Mekvora::Contact::GeometryPair
