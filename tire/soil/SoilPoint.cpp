// The soil laws on one soil point: pressure with unloading and elastic reloading, shear with its
// elastic and plastic parts under a friction limit, and slip sinkage beyond a share of the bearing
// pressure. Every evaluation starts again from the committed values.
#include <algorithm>
#include <cmath>

#include "tire/soil/SoilMechanics.h"
#include "tire/soil/SoilSurface.h"

namespace Mekvora::Soil::Geometry {

namespace {
constexpr double kDeadZone = 1e-8;
}

void SoilSurfacePoint::UpdatePressure()
{
    const double pressed = std::abs(gap);
    sinkage = committedPlasticSinkage + pressed;
    const double ku = soilTables->unloadingStiffness.value(committedPlasticSinkage);
    const double pMax = soilTables->reloadLimit.value(committedPlasticSinkage);
    const double pe = pressed * ku;
    double p = pe;
    if (pe - pMax - kDeadZone > 0) {
        // Beyond the reload line: back on the first-loading curve, at a new greatest sinkage. Unloading from here
        // runs along the stiffness of this sinkage (k_u of the old residual sinkage belongs to a shallower one, is
        // softer and gave back too much, the more the fewer steps took the point down).
        p = soilTables->loadingCurve.value(sinkage);
        const double unloading = soilTables->UnloadingStiffnessAfter(sinkage);
        elasticSinkage = p / unloading;
        plasticSinkage = sinkage - p / unloading;
    } else {
        elasticSinkage = pressed;
        plasticSinkage = committedPlasticSinkage;
    }
    pressure = p;
}

void SoilSurfacePoint::UpdatePosition()
{
    totalSinkage = sinkage + slipSinkage;
    position.z = initialPosition.z - totalSinkage;
}

void SoilSurfacePoint::UpdateSlip(const Matrix3& m)
{
    if (anchored) {
        const Vector3 d = anchorTarget - anchorPosition;
        slip = {dot(d, m.column(0)), dot(d, m.column(1))};
    } else {
        slip = {0.0, 0.0};
        anchorPosition = anchorTarget;
        // A point anchoring afresh has been sheared by nothing yet beyond its committed plastic shear.
        committedShearDisplacement = committedPlasticShear;
    }
}

void SoilSurfacePoint::UpdateShearStress(const Matrix3& m)
{
    frictionLimit =
        contactState == 2 ? pressure * frictionCoefficient : pressure * frictionCoefficient * staticFrictionFactor;
    shearSlip = std::hypot(slip[0], slip[1]);
    shearDisplacement = shearSlip + committedPlasticShear;
    const double ks = soilTables->shearStiffness.value(pressure);
    const double envelope = soilTables->envelopeCurve.value(pressure, committedPlasticShear);
    // The anchor follows the committed plastic shear, so the slip from it is the whole elastic displacement: the
    // elastic stress is k_s times that slip alone (adding the committed stress counted every earlier step again).
    const double trial = ks * shearSlip;
    double tau = trial;
    if (trial - envelope - kDeadZone > 0) {
        tau = soilTables->shearCurve.value(pressure, shearDisplacement);
        plasticShear = shearDisplacement - tau / ks;
    } else {
        plasticShear = committedPlasticShear;
    }
    shearStressMagnitude = tau;
    if (std::abs(slip[0]) <= kDeadZone && std::abs(slip[1]) <= kDeadZone) {
        shearStress = {};
        return;
    }
    trialShearStress = tau;
    if (tau > frictionLimit) {
        tau = frictionLimit;
        shearStressMagnitude = tau;
    }
    shearDirection = m * Vector3{slip[0] / shearSlip, slip[1] / shearSlip, 0.0};
    shearStress = -shearStressMagnitude * shearDirection;
}

double SoilSurfacePoint::UpdateSlipSinkage()
{
    const SoilStrength& strength = *soilStrength;
    const double delta = std::atan2(shearStressMagnitude, pressure);
    const double ratio = std::abs(shearStressMagnitude / pressure);
    double ultimate = 0.0;
    if (ratio < std::sin(strength.frictionAngle) - kDeadZone) {
        ultimate = bearingCapacityClosedForm(strength, totalSinkage, delta);
    } else {
        const double phi = strength.frictionAngle;
        ultimate = bearingCapacityFromFactors(strength, totalSinkage, soilTables->bearingFactorGamma.value(phi, delta),
                                              soilTables->bearingFactorQ.value(phi, delta),
                                              soilTables->bearingFactorC.value(phi, delta));
    }
    const double s = soilShearStrength(strength, pressure);
    double rate = 0.0;
    // A soil without strength at this pressure gives no finite rate; it then sinks by its pressure alone.
    if (pressure - kDeadZone > ultimate * bearingRatio && s > 0.0)
        rate = (pressure - ultimate * bearingRatio) * slipSinkageFactor / s;
    // The slip from the anchor is the whole elastic displacement, not this step's: the sinkage grows only with
    // the displacement beyond that of the last accepted step, so it does not depend on the step count.
    const double growth = std::max(0.0, shearSlip + committedPlasticShear - committedShearDisplacement);
    slipSinkage = rate * growth + committedSlipSinkage;
    return s;
}

void SoilSurfacePoint::Commit()
{
    committedPlasticSinkage = plasticSinkage;
    committedSlipSinkage = slipSinkage;
    committedPlasticShear = plasticShear;
    committedShearStress = shearStressMagnitude;
    committedShearDisplacement = shearDisplacement;
}

void SoilSurfacePoint::UpdateContactState()
{
    if (contactState == 0)
        contactState = 1;
    else
        contactState = frictionLimit - kDeadZone > trialShearStress ? 1 : 2;
}

void SoilSurfacePoint::Reset()
{
    position = initialPosition;
    totalSinkage = sinkage = elasticSinkage = plasticSinkage = slipSinkage = 0.0;
    shearDisplacement = shearSlip = plasticShear = 0.0;
    committedPlasticSinkage = committedSlipSinkage = committedPlasticShear = committedShearStress = 0.0;
    committedShearDisplacement = 0.0;
    pressure = shearStressMagnitude = trialShearStress = frictionLimit = 0.0;
    contactState = 0;
    inContact = false;
    anchored = false;
    anchorElement = nullptr;
    contactElement = nullptr;
}

}  // namespace Mekvora::Soil::Geometry
