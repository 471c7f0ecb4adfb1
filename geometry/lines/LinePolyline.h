// "polyLine": a line through a list of points, as straight segments or (with "interpolateC2:" and at
// least three points) one curve interpolated through them.
#pragma once

#include <vector>

#include "geometry/lines/Line.h"

class dmsPolyline : public LineCommon<dmsPolyline> {
public:
    dmsPolyline();

    bool interpolate = false;

protected:
    bool BindParameters() override;
    bool Compute() override;
    // The points of the list are read through the list; none of them is its own dependency here.
    void CollectParameterDependencies(DependencySets& /*sets*/) override {}

private:
    dmsPassport* list = nullptr;
};

// The polyline's points made relative to the centre of their box (the line's origin, returned): a
// point equal to the one kept before it within precision is skipped.
Vector3 PolylineLocalPoints(const std::vector<Vector3>& global, double precision, std::vector<Vector3>& local);
