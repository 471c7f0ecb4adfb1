#include "tire/tire/MekvoraM2.h"

#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireFormulas.h"

namespace Mekvora::Tire {

namespace MultiPoint {

void EvaluateNormalForces(MekvoraCalcData& d, bool plane, const Vector3& velocity, const Vector3& angularVelocity)
{
    if (plane)
        d.evaluate_normal_forces_plane(velocity, angularVelocity);
    else
        d.evaluate_normal_forces(velocity, angularVelocity);
}

void DistributeToRoads(MekvoraCalcData& d, const Vector3& centre)
{
    for (std::uint64_t i = 0; i < d.wheelIndex; ++i) {
        const Vector3 f = d.normalWrenches[i].force + d.tangentialWrenches[i].force;
        const Vector3 m = d.normalWrenches[i].moment + d.tangentialWrenches[i].moment;
        const Vector3 arm = centre - d.bodyFrames[i]->origin;
        d.bodyWrenches[i] = {-f, -(m + cross(arm, f))};
    }
}

double SlidingShare(const Geometry::EquivalentVolume& volume)
{
    const TireGeometryBase& layout = *volume.layout;
    double sliding = 0, all = 0;
    for (const Geometry::VolumeSection& s : volume.sections) {
        if (!s.active)
            continue;
        for (const Geometry::VolumeElement& e : s.elements) {
            if (!e.inContact)
                continue;
            const double area = layout.segmentWidth * layout.sectorAngle * e.radius;
            all += area;
            if (e.state == 2)
                sliding += area;
        }
    }
    return all > 0 ? sliding / all : 0.0;
}

void FreeElements(Geometry::EquivalentVolume& volume)
{
    for (Geometry::VolumeSection& s : volume.sections)
        for (Geometry::VolumeElement& e : s.elements)
            e.state = 0;
    volume.forget_turn();
}

void CommitElements(MekvoraCalcData& d, bool beforeOutput, std::uint64_t body)
{
    if (beforeOutput)
        return;
    if (!d.inContact) {
        if (d.contactGeometry)
            d.contactGeometry->forget_turn();
        return;
    }
    d.update_elements();
    d.contactGeometry->backdate_new_contacts(d.contactFrame, d.bodyFrames, d.bodyVelocities, d.bodyAngularVelocities,
                                             body);
    d.commit_elements();
}

void SetActive(MekvoraCalcData& d, bool on)
{
    if (!on && d.contactGeometry)
        FreeElements(*d.contactGeometry);
}

void WriteOutputs(const MekvoraCalcData& d, std::uint64_t wheel, SensorValues& out)
{
    const Vector3 x = d.contactFrame.axes.column(0), y = d.contactFrame.axes.column(1),
                  n = d.contactFrame.axes.column(2);
    const std::uint64_t road = d.contactRoadIndex < d.wheelIndex ? d.contactRoadIndex : 0;
    const Vector3 dv = *d.bodyVelocities[wheel] - *d.bodyVelocities[road];
    const MekvoraTireGeometry& g = *d.parameters->geometry;
    const double re = effectiveRollingRadius(g.profileRadius, g.freeRadius, d.lateralShift, d.loadedRadius, d.camber);
    const Vector3 force = d.normalWrenchSum.force + d.tangentialWrenchSum.force;
    const Vector3 moment = d.normalWrenchSum.moment + d.tangentialWrenchSum.moment;
    out[SensorValues::SlipAngle] = slipAngle(dv, x, y);
    out[SensorValues::Camber] = d.camber;
    out[SensorValues::LongitudinalSlip] = longitudinalSlip(dv, *d.bodyAngularVelocities[wheel], x, y, re);
    out[SensorValues::ForceX] = dot(force, x);
    out[SensorValues::ForceY] = dot(force, y);
    out[SensorValues::ForceZ] = dot(force, n);
    out[SensorValues::MomentX] = dot(moment, x);
    out[SensorValues::MomentY] = dot(moment, y);
    out[SensorValues::MomentZ] = dot(moment, n);
    out[SensorValues::Deflection] = d.deflection;
    out[SensorValues::SlidingShare] = SlidingShare(*d.contactGeometry);
}

ContactPointInfo QueryContact(MekvoraCalcData& d, bool plane, std::uint64_t body)
{
    d.clear_wrenches();
    d.contactGeometry->reset();
    d.update_pairs();
    d.inContact = d.contactGeometry->update_contact();
    if (!d.inContact)
        return {};
    EvaluateNormalForces(d, plane, *d.bodyVelocities[body], *d.bodyAngularVelocities[body]);
    const CoordinateFrame& frame = *d.bodyFrames[body];
    d.update_camber_geometry(frame);
    d.update_contact_frame(frame);
    const MekvoraTireGeometry& g = *d.parameters->geometry;
    const double re = effectiveRollingRadius(g.profileRadius, g.freeRadius, d.lateralShift, d.loadedRadius, d.camber);
    return {d.contactFrame.axes.column(0), frame.origin - re * d.roadNormal, true};
}

}  // namespace MultiPoint

template <int K>
MekvoraM2<K>::MekvoraM2(const CalcData& common, const std::any& modelData, SensorValues& outputs)
{
    this->data = std::any_cast<const MekvoraCalcData&>(modelData);
    static_cast<CalcData&>(this->data) = common;
    MekvoraCalcData& d = this->data;
    sensorWriter = {this, &outputs};
    contactBodyIndex = d.wheelIndex;
    if (d.contactGeometry && !d.contactGeometry->wheelFrame && d.bodyFrames.size() > d.wheelIndex)
        d.contactGeometry->wheelFrame = d.bodyFrames[d.wheelIndex];
    if (d.contactGeometry && d.parameters)
        d.contactGeometry->set_element_stiffness(d.parameters->longitudinalElementStiffness,
                                                 d.parameters->lateralElementStiffness);
}

template <int K>
bool MekvoraM2<K>::calculate()
{
    MekvoraCalcData& d = this->data;
    const std::uint64_t wheel = contactBodyIndex;
    d.clear_wrenches();
    d.normalLoad = d.normalForce = 0;
    d.contactGeometry->reset();
    d.update_pairs();
    d.update_dominant_body();
    d.inContact = d.contactGeometry->update_contact();
    if (!d.inContact)
        return true;

    const CoordinateFrame& frame = *d.bodyFrames[wheel];
    MultiPoint::EvaluateNormalForces(d, kPlane, *d.bodyVelocities[wheel], *d.bodyAngularVelocities[wheel]);
    d.update_camber_geometry(frame);
    d.update_contact_frame(frame);
    if constexpr (kTangential) {
        d.update_sliding();
        d.evaluate_tangential_forces();
    }
    MultiPoint::DistributeToRoads(d, frame.origin);
    d.bodyWrenches[wheel] = {d.normalWrenchSum.force + d.tangentialWrenchSum.force,
                             d.normalWrenchSum.moment + d.tangentialWrenchSum.moment};
    MultiPoint::WriteOutputs(d, wheel, *sensorWriter.outputs);
    return true;
}

template <int K>
void MekvoraM2<K>::acceptStep(bool beforeOutput)
{
    if constexpr (kTangential)
        MultiPoint::CommitElements(this->data, beforeOutput, contactBodyIndex);
}

template <int K>
void MekvoraM2<K>::setActive(bool on)
{
    MultiPoint::SetActive(this->data, on);
}

template <int K>
ContactPointInfo MekvoraM2<K>::contactPoint()
{
    return MultiPoint::QueryContact(this->data, kPlane, contactBodyIndex);
}

template class MekvoraM2<0>;
template class MekvoraM2<1>;
template class MekvoraM2<2>;
template class MekvoraM2<3>;

}  // namespace Mekvora::Tire
