// The special geometries: a pin (a kernel line) in a flat groove and a ball (a point) in a round groove,
// measured like every pair, and the bounding boxes, which only answer whether they are touched.
#pragma once

#include "contact/geometry/AABB.h"
#include "contact/geometry/Grooves.h"
#include "contact/geometry/Point.h"
#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/GeneralizedPairs.h"
#include "contact/pairs/PointPairs.h"
#include "contact/pairs/SurfaceCurvePairs.h"

namespace Mekvora::Contact::GeometryPair {

// The guide parameter s and the line parameter t searched together; the contact is with the wall on the
// line's side, or with the rounded closed end. The normal points from the wall into the groove.
class FlatGrooveRGKLine : public GeneralizedSurfaceGeneralizedCurve {
public:
    FlatGrooveRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    bool EvaluateTracked() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;

    std::vector<double> FirstParameters() const override { return {s}; }
    std::vector<double> SecondParameters() const override { return {t}; }
    void SetFirstParameters(const std::vector<double>& p) override;
    void SetSecondParameters(const std::vector<double>& p) override;

    double s = 0.0;
    double t = 0.0;

private:
    std::shared_ptr<Geometry::FlatGroove> groove;
    std::shared_ptr<Geometry::RGKLine> line;
    Numerics::ContactMinimizers<2> searchMinimizers;
};

// The guide parameter nearest to the point; the contact is with the pipe's wall around it, or with the
// rounded closed end.
class RoundGroovePoint : public GeneralizedSurfacePoint {
public:
    RoundGroovePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool EvaluateTracked() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;
    std::vector<double> Parameters() const override { return {s}; }
    void SetParameters(const std::vector<double>& p) override;

    double s = 0.0;

private:
    std::shared_ptr<Geometry::RoundGroove> groove;
    Numerics::ContactMinimizers<1> searchMinimizers;
};

// A box and a point: contained within the half sizes widened by `distance_tolerance`.
class AABBPoint : public GeneralizedSurfacePoint {
public:
    AABBPoint(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override { return false; }
    bool EvaluateTracked() override { return false; }
    bool Overlaps() override;

private:
    std::shared_ptr<Geometry::AABB> box;
};

// A box and a sphere, the box first: the sphere's radius strictly beyond the centre's distance to the box.
class AABBSphere : public GeneralizedSurfaceGeneralizedSurface {
public:
    AABBSphere(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override { return false; }
    bool EvaluateTracked() override { return false; }
    bool Overlaps() override;

private:
    std::shared_ptr<Geometry::AABB> box;
    std::shared_ptr<Geometry::Sphere> sphere;
};

// Two boxes: the second box's corners in the first box's axes, tested along the first box's axes alone.
class AABBAABB : public GeneralizedSurfaceGeneralizedSurface {
public:
    AABBAABB(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override { return false; }
    bool EvaluateTracked() override { return false; }
    bool Overlaps() override;

private:
    std::shared_ptr<Geometry::AABB> firstBox;
    std::shared_ptr<Geometry::AABB> secondBox;
};

}  // namespace Mekvora::Contact::GeometryPair
