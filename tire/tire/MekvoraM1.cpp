#include "tire/tire/MekvoraM1.h"

#include <cmath>

#include "base/Rotation.h"
#include "tire/road/Road.h"
#include "tire/road/RoadGeometry.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"

namespace Mekvora::Tire {

namespace {

Vector3 normalized(const Vector3& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : v;
}

// The wrench's moment about another point q, for a wrench given about p.
Wrench shiftPoint(const Wrench& w, const Vector3& p, const Vector3& q)
{
    return {w.force, w.moment + cross(p - q, w.force)};
}

}  // namespace

template <int K>
MekvoraM1<K>::MekvoraM1(const CalcData& common, const std::any& modelData, SensorValues& outputs)
    : patchModel(nullptr, nullptr)
{
    this->data = std::any_cast<const MekvoraCalcData&>(modelData);
    static_cast<CalcData&>(this->data) = common;
    MekvoraCalcData& d = this->data;
    const MekvoraTireParameters* p = d.parameters;
    patchModel = BrushContactPatch(p ? p->geometry : nullptr, p);
    sensorWriter = {this, &outputs};
    if constexpr (kOnePoint) {
        if (d.onePointContact)
            d.onePointContact->origin = &wheelFrame.origin;
    } else if (d.contactGeometry) {
        d.contactGeometry->wheelFrame = &wheelFrame;
        // The tangential forces come from the brush patch: of the elements only the sums are read.
        d.contactGeometry->elementDetail = false;
    }
    if (!d.roads.empty() && d.roads[0])
        patchModel.set_friction(d.roads[0]->frictionCoefficient);
}

template <int K>
void MekvoraM1<K>::NonSpinningAxes(const Vector3& a, const Vector3& n, Vector3& rolling, Vector3& radial)
{
    rolling = cross(a, n);
    const double l = length(rolling);
    // A wheel lying flat on the road has no rolling direction: any one across its axis does.
    if (!(l > 1e-12)) {
        rolling = std::abs(a.x) < 0.9 ? cross(a, Vector3{1, 0, 0}) : cross(a, Vector3{0, 1, 0});
        rolling = normalized(rolling);
    } else {
        rolling = rolling * (1.0 / l);
    }
    radial = cross(rolling, a);
}

template <int K>
void MekvoraM1<K>::UpdateWheelFrame()
{
    const CoordinateFrame& body = *this->data.bodyFrames[this->data.wheelIndex];
    CoordinateFrame offset;
    // The twist turns with the wheel's axis but not with its spin: its rotation vector in the body frame is
    // made afresh from the axes that do not spin.
    Vector3 twist{};
    if (twistAlongRolling_ != 0 || twistAlongRadius_ != 0) {
        Vector3 rolling, radial;
        NonSpinningAxes(body.axes.column(1), this->data.roadNormal, rolling, radial);
        twist = body.axes.transposed() * (twistAlongRolling_ * rolling + twistAlongRadius_ * radial);
        twist.y = 0;
    }
    rotationVectorToMatrix(twist, offset.axes);
    offset.origin = {complianceOffset[3], complianceOffset[4], complianceOffset[5]};
    wheelFrame = CoordinateFrame::Compose(body, offset);
}

template <int K>
double MekvoraM1<K>::EffectiveRadius() const
{
    const MekvoraCalcData& d = this->data;
    const MekvoraTireGeometry& g = *d.parameters->geometry;
    return effectiveRollingRadius(g.profileRadius, g.freeRadius, d.lateralShift, d.loadedRadius, d.camber);
}

template <int K>
bool MekvoraM1<K>::OnePointContactState()
{
    MekvoraCalcData& d = this->data;
    const MekvoraTireGeometry& g = *d.parameters->geometry;
    Geometry::OnePointContact& point = *d.onePointContact;
    if (!point.hit)
        return false;
    // The tire is the same either side of its plane: the tables, built for cambers from 0, are read at the
    // camber's size, and the shift of a negative camber is that of the positive one mirrored.
    const double gamma = std::abs(d.camber);
    const double r = point.distance;
    const double delta = g.reachTable.value(gamma) - r;
    point.displacedVolume = g.volumeTable.value(gamma, delta);
    d.loadedRadius = r;
    d.deflection = delta;
    d.lateralShift = (d.camber < 0 ? 1.0 : -1.0) * g.shiftTable.value(gamma, delta);
    return point.displacedVolume - 1e-14 > 0;
}

template <int K>
void MekvoraM1<K>::OnePointNormalForce()
{
    MekvoraCalcData& d = this->data;
    const MekvoraTireParameters& p = *d.parameters;
    const Vector3& n = d.roadNormal;
    const double load = p.loadVolumeTable.value(d.onePointContact->displacedVolume);
    d.normalLoad = load;
    d.elementForceSum = load * n;
    const Vector3 x = d.contactFrame.axes.column(0);
    const Vector3 overturning = load * (d.loadedRadius * std::tan(d.camber) + d.lateralShift) * x;
    d.normalForce =
        load * normalDampingFactor(contactNormalSpeed(d, d.contactFrame.origin), p.moverDamp, p.moverDampV2);
    d.normalWrenches[0].force += d.normalForce * n;
    d.normalWrenches[0].moment += overturning;
    d.normalWrenchSum.force += d.normalForce * n;
    d.normalWrenchSum.moment += overturning;
}

template <int K>
bool MekvoraM1<K>::calculate()
{
    MekvoraCalcData& d = this->data;
    const MekvoraTireParameters& p = *d.parameters;
    const MekvoraTireGeometry& g = *p.geometry;
    const std::uint64_t wheel = d.wheelIndex;
    d.clear_wrenches();
    d.normalLoad = d.normalForce = 0;
    slipAngle_ = slip_ = 0;
    if constexpr (!kOnePoint)
        d.contactGeometry->reset();
    UpdateWheelFrame();
    d.update_pairs();

    if constexpr (kOnePoint) {
        d.roadNormal = d.roads[0]->geometry->frame->axes.column(2);
        d.camber = d.camber_angle(wheelFrame);
        if (std::abs(d.camber) - 1e-8 > 1.0)
            return false;
        d.inContact = OnePointContactState();
    } else {
        d.inContact = d.contactGeometry->update_contact();
    }
    if (!d.inContact)
        return true;

    const Vector3& vw = *d.bodyVelocities[wheel];
    const Vector3& ww = *d.bodyAngularVelocities[wheel];
    const Vector3& vr = *d.bodyVelocities[0];
    const Vector3& wr = *d.bodyAngularVelocities[0];
    // The contact frame of this state comes first: the normal damping takes the approach speed of the wheel
    // at this contact point, and the overturning and rolling-resistance moments act about its axes.
    if constexpr (kOnePoint) {
        d.update_contact_frame(wheelFrame);
        OnePointNormalForce();
    } else {
        d.evaluate_normal_forces(vw, ww);
        d.update_camber_geometry(wheelFrame);
        d.update_contact_frame(wheelFrame);
    }

    // Rolling resistance, about the lateral axis of the contact frame.
    {
        const Vector3 x = d.contactFrame.axes.column(0), y = d.contactFrame.axes.column(1);
        slipAngle_ = slipAngle(vw - vr, x, y);
        const double spin = dot(ww, y);
        const double speed = spin * d.loadedRadius;
        const double f = p.moverDamp * 0.012 * (1 + p.moverDampV2 * 0.0024 * speed * speed);
        rollingResistanceMoment = std::cos(slipAngle_) * f * (-d.normalLoad * g.freeRadius) * smoothSign(spin, 0.01);
        d.normalWrenches[0].moment += rollingResistanceMoment * y;
        d.normalWrenchSum.moment += rollingResistanceMoment * y;
    }

    const Vector3 x = d.contactFrame.axes.column(0), y = d.contactFrame.axes.column(1), n = d.roadNormal;
    const Vector3 arm = d.contactFrame.origin - wheelFrame.origin;
    const double mu = d.roads[0]->frictionCoefficient;
    double slidingShare = 1.0;
    if constexpr (kTangential) {
        const double re = EffectiveRadius();
        slip_ = longitudinalSlip(vw - vr, ww, x, y, re);
        const double magnitude = std::abs(slip_);
        if (magnitude >= 0.8) {
            frictionMode = 0;
            adhesionWeight = 0;
        } else if (magnitude > 0.5) {
            frictionMode = 1;
            adhesionWeight = (0.8 - magnitude) / 0.3;
        } else if (magnitude < 0.5) {
            frictionMode = 2;
            adhesionWeight = 1;
        }
        if (frictionMode != 2) {
            const Vector3 dv = vw - vr, dw = ww - wr;
            const double sx = dot(dv, x) - re * dot(dw, y);
            const double sy = dot(dv, y) + re * dot(dw, x);
            d.tangentialWrenchSum = Wrench{};
            if (std::abs(sx) > 1e-8 || std::abs(sy) > 1e-8) {
                const double s = std::hypot(sx, sy);
                Vector3 force = -d.normalForce * mu * normalized(sx * x + sy * y);
                if (s < 0.001)
                    force *= s / 0.001;
                force *= 1 - adhesionWeight;
                d.tangentialWrenchSum = {force, cross(arm, force)};
            }
            d.tangentialWrenches[0] = d.tangentialWrenchSum;
        }
        if (frictionMode != 0) {
            BrushContactPatch& patch = patchModel;
            if (patch.build_patch(d.lateralShift, d.loadedRadius, d.camber)) {
                patch.split_adhesion(d.normalForce, rollingResistanceMoment);
                patch.build_pressure(BrushContactPatch::sweepReverses(ww, d.contactFrame));
                patch.update_geometry(g.profileTable, ww, d.contactFrame, d.lateralShift, d.camber, d.loadedRadius);
                patch.update_kinematics(vr, vw, ww, d.contactFrame, d.camber);
                patch.evaluate_bristles(vr, vw, ww, d.contactFrame);
                const double w = adhesionWeight;
                const Vector3 force = patch.force[0] * x + patch.force[1] * y;
                d.tangentialWrenchSum.force += w * force;
                d.tangentialWrenchSum.moment += w * (patch.moment * n + cross(arm, force));
                d.tangentialWrenches[0] = d.tangentialWrenchSum;
                double sliding = 0, all = 0;
                for (const BrushBristle& b : patch.bristles) {
                    all += b.normalLoad;
                    if (b.state == 2)
                        sliding += b.normalLoad;
                }
                slidingShare = all > 0 ? sliding / all : 0.0;
            } else {
                d.tangentialWrenchSum = Wrench{};
                d.tangentialWrenches[0] = Wrench{};
                slidingShare = 0.0;
            }
        }
    }

    // The wheel takes the sum; the road the opposite, moved to its own origin.
    const Wrench total{d.normalWrenchSum.force + d.tangentialWrenchSum.force,
                       d.normalWrenchSum.moment + d.tangentialWrenchSum.moment};
    d.bodyWrenches.back() = total;
    const Wrench moved = shiftPoint(total, d.bodyFrames[wheel]->origin, d.bodyFrames[0]->origin);
    d.bodyWrenches[0] = {-moved.force, -moved.moment};

    SensorValues& out = *sensorWriter.outputs;
    out[SensorValues::SlipAngle] = slipAngle_;
    out[SensorValues::Camber] = d.camber;
    out[SensorValues::LongitudinalSlip] = slip_;
    out[SensorValues::ForceX] = dot(total.force, x);
    out[SensorValues::ForceY] = dot(total.force, y);
    out[SensorValues::ForceZ] = dot(total.force, n);
    out[SensorValues::MomentX] = dot(total.moment, x);
    out[SensorValues::MomentY] = dot(total.moment, y);
    out[SensorValues::MomentZ] = dot(total.moment, n);
    out[SensorValues::Deflection] = d.deflection;
    out[SensorValues::SlidingShare] = (kTangential && frictionMode != 0) ? slidingShare : 1.0;
    return true;
}

template <int K>
void MekvoraM1<K>::acceptStep(bool beforeOutput)
{
    MekvoraCalcData& d = this->data;
    if (beforeOutput || !d.inContact)
        return;
    const Matrix3 toBody = d.bodyFrames[d.wheelIndex]->axes.transposed();
    const Vector3 f = toBody * (d.normalWrenchSum.force + d.tangentialWrenchSum.force);
    const Vector3 m = toBody * (d.normalWrenchSum.moment + d.tangentialWrenchSum.moment);
    const MekvoraTireParameters& p = *d.parameters;
    complianceOffset = {m.x / p.torsionStiffness,        0.0, m.z / p.torsionStiffness, 0.0,
                        f.y / p.lateralCarcassStiffness, 0.0};
    // The same twist along the axes that do not spin, for the calculations of the steps to come: kept in the
    // body frame it would turn with the rim, by the spin of a step (a tenth of a radian in 5 ms at 10 m/s),
    // and carry the large twist about the rolling direction (the side force's arm) over into a steer.
    const CoordinateFrame& body = *d.bodyFrames[d.wheelIndex];
    const Vector3 twist = body.axes * Vector3{complianceOffset[0], 0.0, complianceOffset[2]};
    Vector3 rolling, radial;
    NonSpinningAxes(body.axes.column(1), d.roadNormal, rolling, radial);
    twistAlongRolling_ = dot(twist, rolling);
    twistAlongRadius_ = dot(twist, radial);
}

template <int K>
ContactPointInfo MekvoraM1<K>::contactPoint()
{
    MekvoraCalcData& d = this->data;
    const std::uint64_t wheel = d.wheelIndex;
    if constexpr (kOnePoint) {
        UpdateWheelFrame();
        d.update_pairs();
        d.roadNormal = d.roads[0]->geometry->frame->axes.column(2);
        d.camber = d.camber_angle(wheelFrame);
        if (std::abs(d.camber) - 1e-8 > 1.0471975511965976) {
            d.inContact = false;
            return {};
        }
        d.inContact = OnePointContactState();
        if (!d.inContact)
            return {};
        d.clear_wrenches();
        d.update_contact_frame(wheelFrame);
        OnePointNormalForce();
    } else {
        d.contactGeometry->reset();
        UpdateWheelFrame();
        d.update_pairs();
        d.inContact = d.contactGeometry->update_contact();
        if (!d.inContact)
            return {};
        d.clear_wrenches();
        d.evaluate_normal_forces(*d.bodyVelocities[wheel], *d.bodyAngularVelocities[wheel]);
        d.update_camber_geometry(wheelFrame);
        d.update_contact_frame(wheelFrame);
    }
    return {d.contactFrame.axes.column(0), wheelFrame.origin - EffectiveRadius() * d.roadNormal, true};
}

template class MekvoraM1<0>;
template class MekvoraM1<1>;
template class MekvoraM1<2>;
template class MekvoraM1<3>;

}  // namespace Mekvora::Tire
