// Discrete elements among themselves in closed form: two spheres, a sphere-line (capsule) and a sphere, two
// sphere-lines. No iteration and no tracking state: every evaluation starts from the current placements.
#pragma once

#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/GeneralizedPairs.h"

namespace Mekvora::Contact::GeometryPair {

// Two spheres in dispatch order.
class SphereSphere : public GeneralizedSurfaceGeneralizedSurface {
public:
    SphereSphere(const GeometryPtr& first, const GeometryPtr& second);

    // 0 when the second point lies behind the first along the normal by more than 1e-8.
    double Separation() const override;
    bool Evaluate() override;
    bool EvaluateTracked() override;
    // |c2 - c1| - r1 - r2 stored as the distance, points untouched.
    bool Overlaps() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::Sphere> firstSphere;
    std::shared_ptr<Geometry::Sphere> secondSphere;
};

// The sphere-line first, the sphere second, whatever the dispatch order.
class SphereLineSphere : public GeneralizedSurfaceGeneralizedSurface {
public:
    SphereLineSphere(const GeometryPtr& first, const GeometryPtr& second);

    bool Evaluate() override;
    bool EvaluateTracked() override;
    bool Overlaps() override;
    // The sphere's parameters of the point whose outward normal is -normal.
    void UpdatePoints() override;
    bool FindStartPoint() override { return false; }
    bool LocalSearch() override;

    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double u = 0.0;
    double v = 0.0;

private:
    // The closed form; returns the signed distance.
    double ClosedForm();

    std::shared_ptr<Geometry::SphereLine> sphereLine;
    std::shared_ptr<Geometry::Sphere> sphere;
};

// Two sphere-lines in dispatch order.
class SphereLineSphereLine : public GeneralizedSurfaceGeneralizedSurface {
public:
    SphereLineSphereLine(const GeometryPtr& first, const GeometryPtr& second);

    double Separation() const override;
    bool Evaluate() override;
    bool EvaluateTracked() override;
    bool Overlaps() override;
    bool FindStartPoint() override { return false; }
    bool LocalSearch() override;

private:
    double ClosedForm();

    std::shared_ptr<Geometry::SphereLine> firstLine;
    std::shared_ptr<Geometry::SphereLine> secondLine;
};

}  // namespace Mekvora::Contact::GeometryPair
