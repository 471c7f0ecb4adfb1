#include "tire/soil/Soil.h"

#include <algorithm>

namespace Mekvora::Soil {

CoordinateFrame Soil::BaseFrame() const { return geometry && geometry->frame ? *geometry->frame : CoordinateFrame{}; }

double Soil::SurfaceHeight(double x, double y) const
{
    if (!geometry)
        return 0.0;
    return geometry->InitialHeightAt(x, y).value_or(0.0);
}

PressResponse Soil::Press(double sinkage) const
{
    PressResponse response;
    if (!(sinkage > 0.0) || tables.loadingCurve.pointCount == 0)
        return response;
    response.pressure = tables.loadingCurve.value(sinkage);
    // Below z* the loading line is the unloading line of z*: all of it comes back.
    const double z = std::max(sinkage, tables.transitionSinkage);
    const double stiffness = parameters.k0 + parameters.k1 * z;
    response.elastic = stiffness > 0.0 ? std::min(sinkage, response.pressure / stiffness) : sinkage;
    response.plastic = sinkage - response.elastic;
    return response;
}

void Soil::ResetPoints()
{
    if (!geometry)
        return;
    for (const auto& point : geometry->points)
        point->Reset();
    // The triangles take their undeformed shape with their points: a rut's tilted walls stay behind otherwise.
    for (const auto& element : geometry->elements) {
        element->listed = false;
        element->UpdateNormal();
    }
}

void Soil::RenewPoints()
{
    if (!geometry || geometry->asBuilt)
        return;
    for (const auto& point : geometry->points) {
        const Vector3 at = point->initialPosition;
        *point = Geometry::SoilSurfacePoint{};
        point->initialPosition = at;
        point->position = at;
    }
    for (const auto& element : geometry->elements)
        *element = Geometry::SoilSurfaceElement(element->pointA, element->pointB, element->pointC);
    geometry->asBuilt = true;
}

}  // namespace Mekvora::Soil
