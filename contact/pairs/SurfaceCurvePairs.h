// A surface against a curve, the curve second whatever the order given. Built so far: the sphere and the
// sphere-line against a kernel line in closed form.
#pragma once

#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/GeneralizedPairs.h"

namespace Mekvora::Contact::GeometryPair {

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

    std::vector<double> FirstParameters() const override { return {u, v}; }
    std::vector<double> SecondParameters() const override { return {t}; }

    double u = 0.0;
    double v = 0.0;
    double t = 0.0;

private:
    Vector3 direction;  // from the centre towards the line point
    std::shared_ptr<Geometry::Sphere> sphere;
    std::shared_ptr<Geometry::RGKLine> line;
};

// A sphere-line and a kernel line: the closest points of the axis and the line segment.
class SphereLineRGKLine : public GeneralizedSurfaceGeneralizedCurve {
public:
    SphereLineRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    double Separation() const override;
    bool Evaluate() override;
    bool EvaluateTracked() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::SphereLine> sphereLine;
    std::shared_ptr<Geometry::RGKLine> line;
};

}  // namespace Mekvora::Contact::GeometryPair
