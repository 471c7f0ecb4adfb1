#include "tire/tire/Keldysh.h"

#include <algorithm>
#include <cmath>

#include "model/variables/ProgramVarIntegral.h"
#include "tire/road/PlaneRoad.h"
#include "tire/road/Road.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireParameters.h"
#include "tire/tire/TireRoadPair.h"

namespace Mekvora::Tire {

namespace {

constexpr double kCamberLimit = 1.0471975511965976;  // pi/3
// The patch starts undeformed, as it is after a time off the road: a deflection and twist of 1e-6 gave a wheel at
// rest a side force and an aligning moment that nothing at rest balances (a cambered wheel free to turn, a car
// standing free on its tires: statics found no rest).
constexpr double kInitialState = 0.0;

Vector3 normalized(const Vector3& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : v;
}

}  // namespace

Keldysh::Keldysh(const CalcData& common, const std::any& modelData, SensorValues& out)
{
    this->data = std::any_cast<const KeldyshCalcData&>(modelData);
    static_cast<CalcData&>(this->data) = common;
    outputs = &out;
    KeldyshCalcData& d = this->data;
    if (d.firstIntegral) {
        d.firstIntegral->SetDerivative([this](double& rate) { return LateralDeflectionRate(rate); }, kInitialState);
        d.firstIntegral->ResetValue(kInitialState);
    }
    if (d.secondIntegral) {
        d.secondIntegral->SetDerivative([this](double& rate) { return TwistRate(rate); }, kInitialState);
        d.secondIntegral->ResetValue(kInitialState);
    }
}

void Keldysh::ContactAxes(Vector3& x, Vector3& y) const
{
    const KeldyshCalcData& d = this->data;
    const Vector3& n = d.roadNormal;
    const Vector3 a = d.bodyFrames[d.wheelIndex]->axes.column(1);
    y = normalized(a * dot(n, n) - dot(n, a) * n);
    x = cross(y, n);
}

double Keldysh::SlipAngle() const
{
    const KeldyshCalcData& d = this->data;
    Vector3 x, y;
    ContactAxes(x, y);
    const Vector3 dv = *d.bodyVelocities[d.wheelIndex] - *d.bodyVelocities[0];
    // Measured from the line the wheel rolls along, forwards or backwards: a wheel rolling backwards and sliding
    // to +y builds up its patch's deflection as one rolling forwards does (atan over the signed speed turned
    // the rate round, and the lateral force of a reversing wheel pushed it further aside). A wheel sliding
    // straight sideways slips by 90 degrees, the limit of a slower and slower roll, so a standing wheel pushed
    // sideways deflects its patch until it holds (0 there let it slide off without any side force).
    return std::atan2(dot(dv, y), std::abs(dot(dv, x)));
}

// Off the road the patch has no deflection to build up: both rates are 0, so the states stay at the 0 the
// contact search gave them until the wheel lands again.
bool Keldysh::LateralDeflectionRate(double& rate) const
{
    const KeldyshCalcData& d = this->data;
    rate = 0.0;
    if (!d.inContact)
        return true;
    const double speed = length(*d.bodyVelocities[d.wheelIndex] - *d.bodyVelocities[0]);
    rate = speed * (SlipAngle() - twistAngle);
    return true;
}

bool Keldysh::TwistRate(double& rate) const
{
    const KeldyshCalcData& d = this->data;
    rate = 0.0;
    if (!d.inContact)
        return true;
    const KeldyshTireParameters& p = *d.parameters;
    const double speed = length(*d.bodyVelocities[d.wheelIndex] - *d.bodyVelocities[0]);
    rate = speed * (p.alpha * lateralDeflection - p.beta * twistAngle - p.gammaCoefficient * camber) - HeadingRate();
    return true;
}

double Keldysh::HeadingRate() const
{
    const KeldyshCalcData& d = this->data;
    const Vector3& w = *d.bodyAngularVelocities[d.wheelIndex];
    const Vector3& n = d.roadNormal;
    const Vector3 a = d.bodyFrames[d.wheelIndex]->axes.column(1);
    Vector3 x, y;
    ContactAxes(x, y);
    // The heading x = y x n turns at -w . (a x x) / cos(gamma), with a = cos(gamma) y + sin(gamma) n: w . n less
    // tan(gamma) times w . y. The wheel's spin about its axis, whose part along the normal is the roll rate times
    // sin(gamma), turns neither the axis nor the heading.
    const double c = dot(a, y);
    if (!(c > 1e-9))
        return dot(w, n);
    return dot(w, n) - dot(a, n) / c * dot(w, y);
}

bool Keldysh::FindContact()
{
    KeldyshCalcData& d = this->data;
    for (const auto& pair : d.pairs)
        pair->Evaluate();
    d.roadNormal = d.roads[0]->geometry->frame->axes.column(2);
    const Vector3 a = d.bodyFrames[d.wheelIndex]->axes.column(1);
    camber = std::asin(std::clamp(dot(d.roadNormal, a), -1.0, 1.0));
    Geometry::OnePointContact& point = *d.onePointContact;
    if (point.hit) {
        const MekvoraTireGeometry& g = *d.parameters->geometry;
        distance = point.distance;
        // The tire is the same either side of its plane: the tables, built for cambers from 0, are read at
        // the camber's size.
        deflection = g.reachTable.value(std::abs(camber)) - distance;
        point.displacedVolume = g.volumeTable.value(std::abs(camber), deflection);
        d.inContact = point.displacedVolume - 1e-14 > 0;
        if (d.inContact)
            return true;
    }
    d.inContact = false;
    deflection = lateralDeflection = twistAngle = 0;
    for (BaseVariable::ProgramVarIntegral* state : {d.firstIntegral, d.secondIntegral})
        if (state)
            state->values[0] = 0.0;
    return false;
}

bool Keldysh::ReadState(const BaseVariable::ProgramVarIntegral* state, double& value) const
{
    if (!state || state->values.empty() || !std::isfinite(state->values[0]))
        return false;
    value = state->values[0];
    return true;
}

bool Keldysh::calculate()
{
    KeldyshCalcData& d = this->data;
    const KeldyshTireParameters& p = *d.parameters;
    normalLoad = normalForce = contactNormalForce = lateralForce = overturningMoment = aligningMoment = 0;
    loadVector = normalForceVector = Vector3{};
    wheelWrench = Wrench{};
    for (Wrench& w : d.bodyWrenches)
        w = Wrench{};
    if (!d.normalWrenches.empty())
        d.normalWrenches[0] = Wrench{};

    if (!FindContact())
        return true;
    if (std::abs(camber) - 1e-8 > kCamberLimit)
        return false;
    double y = 0, phi = 0;
    if (!ReadState(d.firstIntegral, y) || !ReadState(d.secondIntegral, phi))
        return false;
    lateralDeflection = y;
    twistAngle = phi;

    // Normal force, damped by the normal speed of the wheel at the contact point below its centre.
    const std::uint64_t wheel = d.wheelIndex;
    const Vector3& n = d.roadNormal;
    const Vector3 centre = d.bodyFrames[wheel]->origin;
    const Vector3 contact = centre - distance * n;
    normalLoad = p.loadTable.value(d.onePointContact->displacedVolume);
    loadVector = normalLoad * n;
    normalForce = normalLoad * normalDampingFactor(contactNormalSpeed(d, contact), p.moverDamp, p.moverDampV2);
    normalForceVector = normalForce * n;
    contactNormalForce = normalForce;
    if (!d.normalWrenches.empty())
        d.normalWrenches[0].force = normalForceVector;

    // The patch lies at -y from the wheel's plane (see the header): the carcass pulls the wheel towards it.
    lateralForce = -p.lateralStiffness * y + p.sigma * camber * normalForce;
    overturningMoment = (p.ro * camber - p.sigma * y) * normalForce;
    aligningMoment = p.heelStiffness * phi;

    Vector3 xc, yc;
    ContactAxes(xc, yc);
    d.contactFrame.axes = Matrix3{{xc.x, yc.x, n.x, xc.y, yc.y, n.y, xc.z, yc.z, n.z}};
    d.contactFrame.origin = contact;

    // The lateral force acts where the wheel plane meets the road below the centre. The ray is cast in the frame
    // of the road's own geometry, the frame its bounds and height are given in.
    const double c = std::cos(camber);
    const MekvoraTireGeometry& g = *p.geometry;
    forcePoint = centre - g.freeRadius * c * n;
    if (const auto* plane = dynamic_cast<const Road::Geometry::PlaneRoad*>(d.roads[0]->geometry.get())) {
        const CoordinateFrame& roadFrame = *plane->frame;
        const Matrix3 toRoad = roadFrame.axes.transposed();
        double t = 0;
        if (plane->IntersectRay(toRoad * (centre - roadFrame.origin), -c * (toRoad * n), g.seatRadius, g.freeRadius, t))
            forcePoint = centre - t * c * n;
    }

    const Vector3 lateral = lateralForce * yc;
    wheelWrench.force = normalForceVector + lateral;
    wheelWrench.moment = cross(d.contactFrame.origin - centre, normalForceVector) +
                         cross(forcePoint - centre, lateral) + overturningMoment * xc + aligningMoment * n;
    d.bodyWrenches.back() = wheelWrench;
    const Vector3 arm = centre - d.bodyFrames[0]->origin;
    d.bodyWrenches[0] = {-wheelWrench.force, -(wheelWrench.moment + cross(arm, wheelWrench.force))};

    SensorValues& out = *outputs;
    out[SensorValues::SlipAngle] = SlipAngle();
    out[SensorValues::ForceX] = dot(wheelWrench.force, xc);
    out[SensorValues::ForceY] = dot(wheelWrench.force, yc);
    out[SensorValues::ForceZ] = dot(wheelWrench.force, n);
    out[SensorValues::MomentX] = dot(wheelWrench.moment, xc);
    out[SensorValues::MomentY] = dot(wheelWrench.moment, yc);
    out[SensorValues::MomentZ] = dot(wheelWrench.moment, n);
    out[SensorValues::Deflection] = deflection;
    return true;
}

ContactPointInfo Keldysh::contactPoint()
{
    KeldyshCalcData& d = this->data;
    if (!FindContact())
        return {};
    Vector3 xc, yc;
    ContactAxes(xc, yc);
    const Vector3& n = d.roadNormal;
    const Vector3 centre = d.bodyFrames[d.wheelIndex]->origin;
    d.contactFrame.axes = Matrix3{{xc.x, yc.x, n.x, xc.y, yc.y, n.y, xc.z, yc.z, n.z}};
    d.contactFrame.origin = centre - distance * n;
    const MekvoraTireGeometry& g = *d.parameters->geometry;
    const double re = effectiveRollingRadius(g.profileRadius, g.freeRadius, lateralDeflection, distance, camber);
    return {xc, centre - re * n, true};
}

}  // namespace Mekvora::Tire
