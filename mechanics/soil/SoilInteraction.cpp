#include "mechanics/soil/SoilInteraction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Mekvora::Soil {

namespace {

void WriteValues(SensorValues& values, const Vector3& force, const Vector3& moment, double sinkage,
                 const PressResponse& response)
{
    values = {force.x, force.y, force.z, moment.x, moment.y, moment.z, sinkage, response.elastic, response.plastic};
}

}  // namespace

double SinkageAt(const SoilModel& soil, const CoordinateFrame& base, const Vector3& global, Vector3& local)
{
    local = base.axes.transposed() * (global - base.origin);
    return soil.SurfaceHeight(local.x, local.y) - local.z;
}

// The patch lies on the undisturbed surface right under the point, so the normal reaction passes
// through the point and has no moment about it.
template <>
bool SurfaceInteractionModel<0>::Compute(const CoordinateFrame& attachment, Vector3& force, Vector3& moment)
{
    values_.fill(0.0);
    force = {};
    moment = {};
    const SoilModel* soil = common_.Soil();
    if (!soil || !data_.surface)
        return false;
    if (!active_)
        return true;
    const CoordinateFrame base = soil->BaseFrame();
    Vector3 local;
    const double h = SinkageAt(*soil, base, attachment.origin, local);
    if (!(h > 0.0))
        return true;
    const PressResponse response = soil->Press(h);
    const double r = data_.surface->radius;
    const Vector3 reaction{0.0, 0.0, response.pressure * std::numbers::pi * r * r};
    force = base.axes * reaction;
    WriteValues(values_, reaction, {}, h, response);
    return true;
}

// Each triangle below the surface carries the pressure of its centroid's sinkage over its area
// projected on the base plane; the moment is taken about the attachment origin. The sinkage sensors
// report the deepest triangle.
template <>
bool SurfaceInteractionModel<1>::Compute(const CoordinateFrame& attachment, Vector3& force, Vector3& moment)
{
    values_.fill(0.0);
    force = {};
    moment = {};
    const SoilModel* soil = common_.Soil();
    if (!soil || !data_.surface)
        return false;
    if (!active_)
        return true;
    const CoordinateFrame base = soil->BaseFrame();
    const Matrix3 toBase = base.axes.transposed();
    double deepest = 0.0;
    for (const auto& triangle : data_.surface->triangles) {
        const Vector3 a = attachment.toGlobal(triangle[0]);
        const Vector3 b = attachment.toGlobal(triangle[1]);
        const Vector3 c = attachment.toGlobal(triangle[2]);
        const Vector3 centroid = (a + b + c) * (1.0 / 3.0);
        Vector3 local;
        const double h = SinkageAt(*soil, base, centroid, local);
        if (!(h > 0.0))
            continue;
        const Vector3 areaVector = toBase * (cross(b - a, c - a) * 0.5);
        const double projected = data_.surface->sheet ? std::abs(areaVector.z) : std::max(0.0, -areaVector.z);
        if (projected <= 0.0)
            continue;
        const Vector3 f = base.axes * Vector3{0.0, 0.0, soil->Press(h).pressure * projected};
        force += f;
        moment += cross(centroid - attachment.origin, f);
        deepest = std::max(deepest, h);
    }
    const PressResponse response = deepest > 0.0 ? soil->Press(deepest) : PressResponse{};
    WriteValues(values_, toBase * force, toBase * moment, deepest, response);
    return true;
}

template <>
bool SurfaceInteractionModel<2>::Compute(const CoordinateFrame& /*attachment*/, Vector3& force, Vector3& moment)
{
    values_.fill(0.0);
    force = {};
    moment = {};
    return false;
}

}  // namespace Mekvora::Soil
