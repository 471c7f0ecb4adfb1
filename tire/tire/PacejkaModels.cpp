#include "tire/tire/PacejkaModels.h"

#include <algorithm>
#include <cmath>

#include "tire/PacejkaClassicParameters.h"
#include "tire/road/Road.h"
#include "tire/road/RoadGeometry.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/TireFormulas.h"
#include "tire/tire/TireRoadPair.h"

namespace Mekvora::Tire {

namespace {

Vector3 normalized(const Vector3& v)
{
    const double l = length(v);
    return l > 0 ? v * (1.0 / l) : v;
}

// The road normal n turned about the wheel axis a so that, seen along a, it points where the displaced volume
// pushes the wheel: the sum of the active sections' volumes along their inward directions. Over a slope, a step
// or a bump of the road that its node's plane does not show, the contact tilts with the road under the wheel;
// on a road level under the wheel it stays n. Turning about a keeps the camber n . a.
Vector3 volumeNormal(const Geometry::EquivalentVolume& volume, const CoordinateFrame& wheel, const Vector3& n,
                     const Vector3& a)
{
    Vector3 push{};
    for (const std::uint64_t c : volume.activeSections) {
        const Geometry::VolumeSection& s = volume.sections[c];
        push = push - s.volume * (wheel.axes * s.direction);
    }
    const Vector3 from = n - dot(n, a) * a, to = push - dot(push, a) * a;
    const double sine = dot(a, cross(from, to)), cosine = dot(from, to);
    if (!(std::abs(sine) > 0) || !(cosine * cosine + sine * sine > 0))
        return n;
    const double angle = std::atan2(sine, cosine), c = std::cos(angle), sn = std::sin(angle);
    // Rodrigues' rotation of n about the unit axis a.
    return normalized(c * n + sn * cross(a, n) + (1 - c) * dot(a, n) * a);
}

// The normal n tilted across the wheel as the road under it slopes across: a least-squares plane
// h = c0 + c1 u + c2 w through the points where the rays in contact met the road (u along the rolling direction,
// w along the wheel axis projected on the road, h along n) gives the cross slope c2, and the normal becomes
// n - c2 w. Without points across the width (one segment in contact) n stays.
Vector3 crossSlopeNormal(const Geometry::EquivalentVolume& volume, const CoordinateFrame& wheel, const Vector3& n,
                         const Vector3& a)
{
    const Vector3 w = normalized(a - dot(a, n) * n), u = normalized(cross(w, n));
    const std::vector<double>& lateral = volume.layout->segmentLateral;
    double s[3][3] = {}, r[3] = {};
    for (const std::uint64_t c : volume.activeSections) {
        const Geometry::VolumeSection& section = volume.sections[c];
        const Vector3 direction = wheel.axes * section.direction;
        for (const Geometry::VolumeElement& e : section.elements) {
            if (!e.inContact || e.segmentIndex >= lateral.size())
                continue;
            const Vector3 q = lateral[e.segmentIndex] * a + e.depth * direction;  // from the wheel centre
            const double p[3] = {1.0, dot(q, u), dot(q, w)}, h = dot(q, n);
            for (int i = 0; i < 3; ++i) {
                r[i] += p[i] * h;
                for (int j = 0; j < 3; ++j)
                    s[i][j] += p[i] * p[j];
            }
        }
    }
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(s);
    // Points spread along and across: the centred second moments' product is the determinant's scale.
    if (!(s[0][0] > 0) || !(std::abs(d) > 1e-9 * s[0][0] * s[1][1] * s[2][2]))
        return n;
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = j == 2 ? r[i] : s[i][j];
    const double slope = det(m) / d;  // Cramer's rule for c2
    return normalized(n - slope * w);
}

}  // namespace

void PacejkaEvaluation::bind()
{
    pac89_ = nullptr;
    pac94_ = nullptr;
    if (pac94Model_)
        pac94_ = dynamic_cast<const Pacejka94*>(data_.parameters);
    else
        pac89_ = dynamic_cast<const Pacejka89*>(data_.parameters);
    if (data_.parameters)
        useMode = Pacejka::useModeChannels(static_cast<std::int64_t>(data_.parameters->model.useMode));
}

bool PacejkaEvaluation::UpdateContact(double& volume)
{
    PacejkaClassicCalcData& d = data_;
    const PacejkaClassicParameters& p = *d.parameters;
    const CoordinateFrame& wheel = *d.bodyFrames[d.wheelIndex];
    d.inContact = false;
    if (d.contactGeometry)
        d.contactGeometry->reset();
    for (const auto& pair : d.pairs)
        pair->Evaluate();
    Vector3 n = d.roads[0]->geometry->frame->axes.column(2);
    const Vector3 a = wheel.axes.column(1);
    d.roadNormal = n;
    camber = std::asin(std::clamp(dot(n, a), -1.0, 1.0));
    const double g = std::abs(camber);
    if (d.onePointContact) {
        Geometry::OnePointContact& point = *d.onePointContact;
        if (!point.hit)
            return false;
        deflection = p.reachTable.value(g) - point.distance;
        volume = p.volumeTable.value(g, deflection);
        point.displacedVolume = volume;
        loadedRadius = point.distance;
        if (!(volume - 1e-14 > 0))
            return false;
    } else if (d.contactGeometry) {
        if (!d.contactGeometry->update_contact())
            return false;
        // The road under the wheel: its slope along and across, and the camber on it.
        n = volumeNormal(*d.contactGeometry, *d.contactGeometry->wheelFrame, n, a);
        n = crossSlopeNormal(*d.contactGeometry, *d.contactGeometry->wheelFrame, n, a);
        d.roadNormal = n;
        camber = std::asin(std::clamp(dot(n, a), -1.0, 1.0));
        const double onRoad = std::abs(camber);
        volume = d.contactGeometry->totalVolume;
        deflection = p.deflectionTable.value(onRoad, volume);
        loadedRadius = p.reachTable.value(onRoad) - deflection;
    } else {
        return false;
    }
    const Vector3 y = normalized(a - dot(a, n) * n);
    const Vector3 x = normalized(cross(y, n));
    d.contactFrame.axes = Matrix3{{x.x, y.x, n.x, x.y, y.y, n.y, x.z, y.z, n.z}};
    d.contactFrame.origin = wheel.origin - loadedRadius * n;
    d.contactRoadIndex = 0;
    d.inContact = true;
    return true;
}

bool PacejkaEvaluation::calculate()
{
    PacejkaClassicCalcData& d = data_;
    // Without a set of the model's format, a road or the wheel's slot there is nothing to evaluate.
    if ((!pac89_ && !pac94_) || d.roads.empty() || !d.roads[0] || d.bodyFrames.size() <= d.wheelIndex ||
        d.bodyWrenches.size() <= d.wheelIndex || d.wheelIndex == 0)
        return false;
    for (Wrench& w : d.bodyWrenches)
        w = Wrench{};
    normalForce = rollingResistance = 0;
    inputs = {};
    double volume = 0;
    if (!UpdateContact(volume))
        return true;

    const PacejkaClassicParameters& p = *d.parameters;
    const std::uint64_t wheel = d.wheelIndex;
    const CoordinateFrame& wheelFrame = *d.bodyFrames[wheel];
    const CoordinateFrame& roadFrame = *d.bodyFrames[0];
    const Vector3 x = d.contactFrame.axes.column(0), y = d.contactFrame.axes.column(1), n = d.roadNormal;
    const Vector3& point = d.contactFrame.origin;

    // The wheel centre's motion over the road point beneath it.
    const Vector3 roadPoint = *d.bodyVelocities[0] + cross(*d.bodyAngularVelocities[0], point - roadFrame.origin);
    const Vector3 dv = *d.bodyVelocities[wheel] - roadPoint;
    const Vector3 dw = *d.bodyAngularVelocities[wheel] - *d.bodyAngularVelocities[0];
    const double u = dot(dv, x), v = dot(dv, y), separating = dot(dv, n);
    const double spin = dot(dw, y);
    const double re = effectiveRollingRadius(0.0, p.freeRadius, 0.0, loadedRadius, camber);
    inputs = Pacejka::formulaInputs(u, v, u - re * spin, camber);

    normalForce = std::max(0.0, p.loadTable.value(volume) - p.parameter.verticalDamping * separating);
    double fx = 0, fy = 0, mz = 0;
    if (normalForce > 0) {
        const double fz = normalForce / 1000;
        double dx = 0, dy = 0;
        if (useMode.longitudinal) {
            Pacejka::Channel ch = pac89_
                                      ? Pacejka::pac89Longitudinal(pac89_->longitudinalCoefficients, fz)
                                      : Pacejka::pac94Longitudinal(pac94_->longitudinalCoefficients, fz, inputs.kappa);
            if (pac94_) {
                ch.D *= pac94_->scalingCoefficients.dlon;
                ch.BCD *= pac94_->scalingCoefficients.bcdlon;
            }
            fx = ch(inputs.kappa);
            dx = std::abs(ch.D);
            rollingResistance = -p.parameter.rollingResistance * normalForce * loadedRadius * smoothSign(spin, 0.01);
        }
        if (useMode.lateral) {
            Pacejka::Channel ch =
                pac89_ ? Pacejka::pac89Lateral(pac89_->lateralCoefficients, fz, inputs.gamma)
                       : Pacejka::pac94Lateral(pac94_->lateralCoefficients, fz, inputs.alpha, inputs.gamma);
            if (pac94_) {
                ch.D *= pac94_->scalingCoefficients.dlat;
                ch.BCD *= pac94_->scalingCoefficients.bcdlat;
            }
            fy = ch(inputs.alpha);
            dy = std::abs(ch.D);
            mz = pac89_ ? Pacejka::pac89Aligning(pac89_->aligningCoefficients, fz, inputs.gamma)(inputs.alpha)
                        : Pacejka::pac94Aligning(pac94_->aligningCoefficients, fz, inputs.alpha,
                                                 inputs.gamma)(inputs.alpha);
        }
        if (useMode.combined)
            Pacejka::onFrictionEllipse(fx, fy, dx, dy);
    }
    const Pacejka::ContactForces c = Pacejka::toContactFrame(fx, fy, mz, u);

    // On the wheel about its centre; the road takes the opposite, moved to its own origin.
    const Vector3 force = c.fx * x + c.fy * y + normalForce * n;
    const Vector3 moment = cross(point - wheelFrame.origin, force) + rollingResistance * y + c.mz * n;
    d.bodyWrenches.back() = {force, moment};
    d.bodyWrenches[0] = {-force, -(moment + cross(wheelFrame.origin - roadFrame.origin, force))};

    if (outputs_) {
        SensorValues& out = *outputs_;
        // The slip angle the formulas take, below the smallest rolling speed as well: a wheel standing still
        // read +-90 degrees at any sideways creep (atan2 over a rolling speed of 0).
        out[SensorValues::SlipAngle] = std::atan2(v, std::max(std::abs(u), Pacejka::kMinimumRollingSpeed));
        out[SensorValues::Camber] = camber;
        out[SensorValues::LongitudinalSlip] = -inputs.kappa / 100;
        out[SensorValues::ForceX] = dot(force, x);
        out[SensorValues::ForceY] = dot(force, y);
        out[SensorValues::ForceZ] = dot(force, n);
        out[SensorValues::MomentX] = dot(moment, x);
        out[SensorValues::MomentY] = dot(moment, y);
        out[SensorValues::MomentZ] = dot(moment, n);
        out[SensorValues::Deflection] = deflection;
        out[SensorValues::SlidingShare] = 0;
    }
    return true;
}

ContactPointInfo PacejkaEvaluation::contactPoint()
{
    double volume = 0;
    if ((!pac89_ && !pac94_) || data_.roads.empty() || !data_.roads[0] || data_.bodyFrames.size() <= data_.wheelIndex ||
        !UpdateContact(volume))
        return {};
    // The point that rolls without slip lies on the effective rolling radius the slip is taken on, not at the
    // loaded radius where the forces act: a wheel started there spins as fast as it rolls.
    const double re = effectiveRollingRadius(0.0, data_.parameters->freeRadius, 0.0, loadedRadius, camber);
    return {data_.contactFrame.axes.column(0), data_.bodyFrames[data_.wheelIndex]->origin - re * data_.roadNormal,
            true};
}

}  // namespace Mekvora::Tire
