// Two curves, the edges of kernel bodies: general curves by a search over both parameters, two straight
// edges in closed form. The curve of an edge with adjacent faces comes first; the normal follows the edge
// rule of the curve pairs.
#pragma once

#include "contact/geometry/RGKCurve.h"
#include "contact/numerics/ContactMinimizers.h"
#include "contact/pairs/ContactPair.h"

namespace Mekvora::Contact::GeometryPair {

class GeneralizedCurveGeneralizedCurve : public ContactPair, public ParameterPairAccess {
public:
    // a first when its edge has adjacent faces, else b first.
    GeneralizedCurveGeneralizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return firstCurve; }
    GeometryPtr SecondGeometry() const override { return secondCurve; }

    Vector3 edgeNormal;
    bool hasAdjacentFaces = false;

protected:
    // The edge rule on the current points; before any hand-over the faces of either edge tell the side.
    Vector3 EdgeNormal(const GeometryPtr& first, const GeometryPtr& second) const;

    GeometryPtr firstCurve;
    GeometryPtr secondCurve;
};

class ParameterizedCurveParameterizedCurve : public GeneralizedCurveGeneralizedCurve {
public:
    ParameterizedCurveParameterizedCurve(const GeometryPtr& a, const GeometryPtr& b);

    // Signed on edges with adjacent faces, plain on free ones.
    bool EvaluateTracked() override;
    void UpdatePoints() override;
    void UpdateNormal() override;
    bool FindStartPoint() override;
    bool LocalSearch() override;

    std::vector<double> FirstParameters() const override { return {t1}; }
    std::vector<double> SecondParameters() const override { return {t2}; }
    void SetFirstParameters(const std::vector<double>& p) override;
    void SetSecondParameters(const std::vector<double>& p) override;

    double t1 = 0.0;
    double t2 = 0.0;

protected:
    std::shared_ptr<Geometry::ParameterizedCurve> first;
    std::shared_ptr<Geometry::ParameterizedCurve> second;
    Numerics::ContactMinimizers<2> searchMinimizers;
};

// Two straight segments in closed form, kept in the order the creator gave them whatever order the edge
// rule chose for the base: p1 lies on the creator's first line.
class RGKLineRGKLine : public ParameterizedCurveParameterizedCurve {
public:
    RGKLineRGKLine(const GeometryPtr& a, const GeometryPtr& b);

    GeometryPtr FirstGeometry() const override { return lineA; }
    GeometryPtr SecondGeometry() const override { return lineB; }
    bool Evaluate() override;
    // Always signed.
    bool EvaluateTracked() override;
    void UpdatePoints() override {}
    void UpdateNormal() override;
    bool LocalSearch() override;

private:
    std::shared_ptr<Geometry::RGKLine> lineA;
    std::shared_ptr<Geometry::RGKLine> lineB;
};

}  // namespace Mekvora::Contact::GeometryPair
