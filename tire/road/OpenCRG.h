// The OpenCRG road: the surface of an OpenCRG data set sampled once on the data set's own (u, v) grid
// into cells in the road frame and searched like a grid micro-profile; a coarser sampling, chosen by
// the drawing quality, fills the drawing mesh. The queries turn (x, y) into (u, v) through the
// library's contact point, which exists only while the model is fixed for a run.
#pragma once

#include <string>

#include "tire/road/Road.h"
#include "tire/road/RoadGeometry.h"

namespace Mekvora::Road::Geometry {

class OpenCRG : public RoadGeometryCommon<OpenCRG>, public DiscreteRoadData<4> {
public:
    OpenCRG(const CoordinateFrame* frame, int dataSetId, Visualization::VisualizationData* drawing, double quality);

    // Samples the data set; false when a range, the increments, the contact point or a sample fails.
    bool Build();
    // The bytes Build takes for the data set's grid and the drawing of this quality (infinite when the data
    // set gives no grid).
    static double BuildBytes(int dataSetId, double quality);

    double BoundingRadius() const { return boundingRadius; }
    Vector3 BoundingCenter() const { return frame->toGlobal(center); }
    // False while no contact point is live (between runs): a released data set is never asked.
    bool IntersectRay(const Vector3& origin, const Vector3& direction, double tMin, double tMax, double& t) const;

    // The data set and contact point of a run (Fixation); Detach forgets them (ReleaseFixation).
    void Attach(int dataSet, int contactPoint);
    void Detach();

    // Where the last build found no point of the road: the library's reason and the (u, v) it was asked at;
    // empty after a build that sampled every point.
    std::string sampleFault;

    int dataSetId;
    int contactPointId = -1;
    GridAxis axisU, axisV;
    Vector3 center;
    double boundingRadius = 0.0;
    RangeMaxTable2D heights;
    Visualization::VisualizationData* drawing;
    double quality;
};

}  // namespace Mekvora::Road::Geometry
