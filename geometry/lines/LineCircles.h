// Circles and arcs: "circle" (centre, normal, radius), "circlePPP" (the arc or the whole circle
// through three points) and "circlePPV" (from two points and the tangent at the first). Each holds one
// kernel circle and one interval.
#pragma once

#include "geometry/lines/Line.h"

// "circle": the whole circle about the centre in the plane of the normal; the frame sits at the centre.
class dmsCircle : public LineCommon<dmsCircle> {
public:
    dmsCircle();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    BaseGeom* centre = nullptr;
    BaseGeom* normal = nullptr;
    dmsPassport* radius = nullptr;
};

// "circlePPP": through the first, the middle and the last point; the arc from the first to the last
// point unless the "arc" key says "circle:". The frame sits at the centre of the points' box.
class dmsCircle3Point : public LineCommon<dmsCircle3Point> {
public:
    dmsCircle3Point();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    BaseGeom* first = nullptr;
    BaseGeom* last = nullptr;
    BaseGeom* middle = nullptr;
    bool arc = true;
};

// "circlePPV": the circle through the begin and the end point whose tangent at the begin point runs
// along the vector; the arc from the begin to the end point unless the "arc" key says "circle:". The
// frame sits midway between the points.
class dmsCirclePPV : public LineCommon<dmsCirclePPV> {
public:
    dmsCirclePPV();

protected:
    bool BindParameters() override;
    bool Compute() override;

private:
    BaseGeom* begin = nullptr;
    BaseGeom* end = nullptr;
    BaseGeom* tangent = nullptr;
    bool arc = true;
};

// The centre of the circle through a and b whose tangent at a runs along v, and the unit normal the
// circle turns about (from a towards b on the side v points to). 34 when a and b coincide, 36 when v
// runs along the chord (the codes of group 13), else 0.
int CentreFromStartTangent(const Vector3& a, const Vector3& b, const Vector3& v, double zero, double geomZero,
                           Vector3& centre, Vector3& normal);
