// The calculation-data steps the Mekvora tire models run in each calculation.
#include <algorithm>
#include <cmath>

#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireForce.h"
#include "tire/tire/TireRoadPair.h"

namespace Mekvora::Tire {

namespace {

Vector3 normalized(const Vector3& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : v;
}

double deadBandSign(double v) { return v > 1e-8 ? 1.0 : v < -1e-8 ? -1.0 : 0.0; }

}  // namespace

void MekvoraCalcData::clear_wrenches()
{
    for (std::uint64_t i = 0; i < wheelIndex; ++i) {
        if (i < normalWrenches.size())
            normalWrenches[i] = Wrench{};
        if (i < tangentialWrenches.size())
            tangentialWrenches[i] = Wrench{};
    }
    elementForceSum = {};
    normalWrenchSum = Wrench{};
    tangentialWrenchSum = Wrench{};
    for (Wrench& w : bodyWrenches)
        w = Wrench{};
}

void MekvoraCalcData::update_pairs()
{
    for (const auto& pair : pairs)
        pair->Evaluate();
}

double MekvoraCalcData::camber_angle(const CoordinateFrame& wheelFrame) const
{
    return std::asin(std::clamp(dot(roadNormal, wheelFrame.axes.column(1)), -1.0, 1.0));
}

void MekvoraCalcData::update_camber_geometry(const CoordinateFrame& wheelFrame)
{
    const MekvoraTireGeometry& g = *parameters->geometry;
    camber = camber_angle(wheelFrame);
    const double gamma = std::abs(camber);
    deflection = g.deflectionTable.value(gamma, contactGeometry->totalVolume);
    loadedRadius = g.reachTable.value(gamma) - deflection;
    lateralShift = -deadBandSign(camber) * g.shiftTable.value(gamma, deflection);
}

void MekvoraCalcData::update_contact_frame(const CoordinateFrame& wheelFrame)
{
    const Vector3& n = roadNormal;
    const Vector3 a = wheelFrame.axes.column(1);
    const Vector3 y = normalized(a - dot(a, n) * n);
    const Vector3 x = normalized(cross(y, n));
    contactFrame.axes = Matrix3{{x.x, y.x, n.x, x.y, y.y, n.y, x.z, y.z, n.z}};
    contactFrame.origin = wheelFrame.origin + lateralShift * std::cos(camber) * y +
                          (lateralShift * std::sin(camber) - loadedRadius / std::cos(camber)) * n;
}

void MekvoraCalcData::EvaluateNormalForces(bool plane, const Vector3& wheelVelocity,
                                           const Vector3& wheelAngularVelocity)
{
    Geometry::EquivalentVolume& e = *contactGeometry;
    const MekvoraTireParameters& p = *parameters;
    e.update_frames_and_forces(p.geometry->profileCamberTable, p.volumeStiffnessTable, *this, plane, elementForceSum,
                               roadNormal);
    // Each element's position, force and moment about the wheel centre, summed on its road, in one pass.
    e.compute_normal_wrenches(bodyFrames, bodyVelocities, bodyAngularVelocities, wheelVelocity, wheelAngularVelocity,
                              roadNormal, p.moverDamp, p.moverDampV2, normalWrenches);
    for (std::uint64_t i = 0; i < wheelIndex && i < normalWrenches.size(); ++i) {
        normalWrenchSum.force += normalWrenches[i].force;
        normalWrenchSum.moment += normalWrenches[i].moment;
    }
    if (!plane) {
        normalLoad = dot(elementForceSum, roadNormal);
        normalForce = dot(normalWrenchSum.force, roadNormal);
    }
}

void MekvoraCalcData::evaluate_normal_forces_plane(const Vector3& v, const Vector3& w)
{
    EvaluateNormalForces(true, v, w);
}

void MekvoraCalcData::evaluate_normal_forces(const Vector3& v, const Vector3& w) { EvaluateNormalForces(false, v, w); }

void MekvoraCalcData::update_sliding() { contactGeometry->update_deflections(bodyFrames, contactFrame); }

void MekvoraCalcData::evaluate_tangential_forces()
{
    contactGeometry->accumulate_tangential_wrenches(tangentialWrenches, roadNormal, contactFrame);
    for (std::uint64_t i = 0; i < wheelIndex && i < tangentialWrenches.size(); ++i) {
        tangentialWrenchSum.force += tangentialWrenches[i].force;
        tangentialWrenchSum.moment += tangentialWrenches[i].moment;
    }
}

void MekvoraCalcData::update_elements() { contactGeometry->update_states(contactFrame); }

void MekvoraCalcData::commit_elements() { contactGeometry->commit_anchors(bodyFrames); }

void MekvoraCalcData::update_dominant_body() { contactRoadIndex = contactGeometry->dominant_body(roads); }

}  // namespace Mekvora::Tire
