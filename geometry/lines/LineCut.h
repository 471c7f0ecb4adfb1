// "lineCut": the part of a smooth line left after cutting it where a second smooth line crosses it; a
// point on the part that stays and one on the part cut away say which. The line publishes its ends as
// the child points "BeginPoint" and "EndPoint".
#pragma once

#include <vector>

#include "geometry/lines/Line.h"
#include "geometry/lines/LineEndPoints.h"

// The interval kept of [start, end] given the sorted parameters of the crossings and the parameters of
// the kept point and of the cut point: 0 with the interval, or the group-13 code 52 (the two points at
// one parameter) or 53 (no crossing between them). One crossing at an end keeps the whole interval.
int KeptInterval(double start, double end, const std::vector<double>& crossings, double keep, double cut,
                 double& keptStart, double& keptEnd);

class dmsLineCut : public LineCommon<dmsLineCut> {
public:
    dmsLineCut();

    LineEndPoints ends;

protected:
    bool BindParameters() override;
    bool Recompute() override;
    void PlaceChildPoints() override { ends.Place(m_LSK_in_SKP); }
    bool Compute() override;
    void BeforeCreateDrawObject() override { ends.Rebuild(); }

private:
    // The parameter of a point on the curve: an end when it lies there, else the kernel's.
    bool ParameterOf(const RGK::Geometry::Curve& curve, const RGK::Math::Interval& interval, const Vector3& point,
                     BaseGeom* pointObject, double& t) const;

    dmsLine* source = nullptr;
    dmsLine* cutter = nullptr;
    BaseGeom* keepPoint = nullptr;
    BaseGeom* cutPoint = nullptr;
};
