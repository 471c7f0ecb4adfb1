#include "tire/tire/MekvoraM3.h"

#include <cmath>

#include "base/Rotation.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraTireParameters.h"

namespace Mekvora::Tire {

namespace {

// Components within 1e-9 of zero become zero: tiny relative motions give no spring or damper force.
Vector3 withoutNoise(Vector3 v)
{
    for (double* c : {&v.x, &v.y, &v.z})
        if (std::abs(*c) <= 1e-9)
            *c = 0.0;
    return v;
}

}  // namespace

template <int K>
MekvoraM3<K>::MekvoraM3(const CalcData& common, const std::any& modelData, SensorValues& outputs)
{
    this->data = std::any_cast<const MekvoraCalcData&>(modelData);
    static_cast<CalcData&>(this->data) = common;
    MekvoraCalcData& d = this->data;
    sensorWriter = {this, &outputs};
    rimIndex = d.wheelIndex;
    ringIndex = d.wheelIndex + 1;
    if (d.contactGeometry && !d.contactGeometry->wheelFrame && d.bodyFrames.size() > ringIndex)
        d.contactGeometry->wheelFrame = d.bodyFrames[ringIndex];
    if (d.contactGeometry && d.parameters)
        d.contactGeometry->set_element_stiffness(d.parameters->longitudinalAreaStiffness,
                                                 d.parameters->lateralAreaStiffness);
}

template <int K>
void MekvoraM3<K>::RingSpringDamper()
{
    const MekvoraCalcData& d = this->data;
    const MekvoraTireParameters& p = *d.parameters;
    const CoordinateFrame& rim = *d.bodyFrames[rimIndex];
    const CoordinateFrame& ring = *d.bodyFrames[ringIndex];
    const Matrix3 toRim = rim.axes.transposed();
    const CoordinateFrame relative = CoordinateFrame::Compose(CoordinateFrame::Inverse(rim), ring);
    Vector3 rotation;
    matrixToRotationVector(relative.axes, rotation);
    ringOffset = withoutNoise(relative.origin);
    ringRotation = withoutNoise(rotation);
    ringVelocity = withoutNoise(toRim * (*d.bodyVelocities[ringIndex] - *d.bodyVelocities[rimIndex]));
    ringAngularVelocity =
        withoutNoise(toRim * (*d.bodyAngularVelocities[ringIndex] - *d.bodyAngularVelocities[rimIndex]));

    const double h = 2.0 * p.tireKsi / (40.0 * M_PI);
    const Vector3& o = ringOffset;
    const Vector3& v = ringVelocity;
    const Vector3& a = ringRotation;
    const Vector3& w = ringAngularVelocity;
    const double radial = std::sqrt(o.x * o.x + o.z * o.z);
    const double kr = p.ringStiffnessTable.value(radial);
    const double kl = p.lateralCarcassStiffness, kt = p.torsionStiffness, kw = p.windupStiffness;
    const Vector3 force{kr * (o.x + h * v.x), kl * (o.y + h * v.y), kr * (o.z + h * v.z)};
    const Vector3 moment{kt * (a.x + h * w.x), kw * (a.y + h * w.y), kt * (a.z + h * w.z)};
    ringForce = rim.axes * force;
    ringMoment = rim.axes * moment;
}

template <int K>
bool MekvoraM3<K>::calculate()
{
    MekvoraCalcData& d = this->data;
    d.clear_wrenches();
    d.normalLoad = d.normalForce = 0;
    d.contactGeometry->reset();
    d.update_pairs();
    d.update_dominant_body();
    d.inContact = d.contactGeometry->update_contact();

    RingSpringDamper();

    const CoordinateFrame& rim = *d.bodyFrames[rimIndex];
    const CoordinateFrame& ring = *d.bodyFrames[ringIndex];
    if (d.inContact) {
        MultiPoint::EvaluateNormalForces(d, kPlane, *d.bodyVelocities[ringIndex], *d.bodyAngularVelocities[ringIndex]);
        d.update_camber_geometry(ring);
        d.update_contact_frame(ring);
        if constexpr (kTangential) {
            d.update_sliding();
            d.evaluate_tangential_forces();
        }
        MultiPoint::DistributeToRoads(d, ring.origin);
    }
    d.bodyWrenches[rimIndex] = {ringForce, ringMoment};
    d.bodyWrenches[ringIndex] = {d.normalWrenchSum.force + d.tangentialWrenchSum.force - ringForce,
                                 d.normalWrenchSum.moment + d.tangentialWrenchSum.moment -
                                     (ringMoment + cross(rim.origin - ring.origin, ringForce))};
    // Without contact the outputs stay as the element cleared them (all zero), as for a wheel in the air.
    if (d.inContact)
        MultiPoint::WriteOutputs(d, rimIndex, *sensorWriter.outputs);
    return true;
}

template <int K>
void MekvoraM3<K>::acceptStep(bool beforeOutput)
{
    if constexpr (kTangential)
        MultiPoint::CommitElements(this->data, beforeOutput, ringIndex);
}

template <int K>
void MekvoraM3<K>::setActive(bool on)
{
    MultiPoint::SetActive(this->data, on);
}

template <int K>
ContactPointInfo MekvoraM3<K>::contactPoint()
{
    return MultiPoint::QueryContact(this->data, kPlane, ringIndex);
}

template class MekvoraM3<0>;
template class MekvoraM3<1>;
template class MekvoraM3<2>;
template class MekvoraM3<3>;

}  // namespace Mekvora::Tire
