// Circles and arcs: "circle" (centre, normal, radius) and "circlePPP" (the arc or the whole circle
// through three points). Each holds one kernel circle and one interval.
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
