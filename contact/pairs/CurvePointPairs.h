// Pairs of a curve and a point: the curve point nearest to the point, the point second. The kernel line
// in closed form, other curves by the start search once and local searches from the previous parameter.
#pragma once

#include "contact/geometry/Point.h"
#include "contact/geometry/RGKCurve.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact::GeometryPair {

// Whether the curve's edge still exists and has adjacent faces.
bool EdgeHasAdjacentFaces(const GeometryPtr& curve);
// The mean outward normal of the faces adjacent to the curve's edge, at their points nearest to the given
// point; zero when the curve has no such faces.
Vector3 MeanAdjacentFaceNormal(const GeometryPtr& curve, const Vector3& at);
// The edge rule of the curve pairs: the zero vector on free edges, else the handed-over `edgeNormal`. Before
// any hand-over, the unit vector from the first to the second point, turned to the side `faceSide` points
// to (zero for coincident points), so that the pair measures a signed distance and can enter contact.
Vector3 EdgeRuleNormal(bool hasAdjacentFaces, const Vector3& edgeNormal, const Vector3& firstPoint,
                       const Vector3& secondPoint, const Vector3& faceSide);

class GeneralizedCurvePoint : public ContactPair {
public:
    GeneralizedCurvePoint(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return curve; }
    GeometryPtr SecondGeometry() const override { return point; }
    // The edge rule: the zero vector on a free edge, else `edgeNormal`. On an edge with faces that no
    // neighbouring pair has handed its normal to yet, the unit vector from the curve point to the point,
    // turned to the side the adjacent faces' mean normal points to, so that the pair measures a signed
    // distance and can enter contact.
    void UpdateNormal() override;
    // The first side's parameters as a vector; by default through `ReadParameters` and `WriteParameters`.
    virtual std::vector<double> Parameters() const;
    virtual void SetParameters(const std::vector<double>& p);

    Vector3 edgeNormal;
    bool hasAdjacentFaces = false;

protected:
    GeometryPtr curve;
    std::shared_ptr<Geometry::Point> point;
};

class ParameterizedCurvePoint : public GeneralizedCurvePoint {
public:
    ParameterizedCurvePoint(const GeometryPtr& a, const GeometryPtr& b);

    // Signed on an edge with adjacent faces, plain on a free one.
    bool EvaluateTracked() override;
    void UpdatePoints() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;
    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double t = 0.0;

protected:
    std::shared_ptr<Geometry::ParameterizedCurve> parameterized;
    Numerics::ContactMinimizers<1> searchMinimizers;
};

class RGKLinePoint : public GeneralizedCurvePoint {
public:
    RGKLinePoint(const GeometryPtr& a, const GeometryPtr& b);

    bool Evaluate() override;
    // Signed on an edge with adjacent faces, plain on a free one.
    bool EvaluateTracked() override;
    void UpdatePoints() override;
    bool FindStartPoint() override { return LocalSearch(); }
    bool LocalSearch() override;
    bool ReadParameters(int side, ParameterValues& out) const override;
    bool WriteParameters(int side, const ParameterValues& in) override;

    double t = 0.0;

private:
    std::shared_ptr<Geometry::RGKLine> line;
};

}  // namespace Mekvora::Contact::GeometryPair
