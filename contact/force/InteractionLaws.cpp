#include "contact/force/InteractionLaws.h"

#include <cmath>

namespace Mekvora::Contact::Model {

Deformation ComputePointKinematics(const PointInputs& in)
{
    const ContactPointData& cp = in.contact;
    const Vector3 c = 0.5 * (cp.p1 + cp.p2);
    const Vector3 velocityA = in.bodyA.velocity + cross(in.bodyA.angularVelocity, c - in.bodyA.placement.origin);
    const Vector3 velocityB = in.bodyB.velocity + cross(in.bodyB.angularVelocity, c - in.bodyB.placement.origin);
    in.output.point = c;
    in.output.relativeVelocity = velocityB - velocityA;
    return {std::abs(cp.distance), -dot(cp.normal, in.output.relativeVelocity)};
}

void NormalEvaluatorBase::WriteForce(double total) const
{
    if (noSticking && total < 0.0)
        total = 0.0;
    in.output.normalForce = in.contact.normal * total;
}

std::optional<double> KelvinVoigt::Force(const Data& d, double depth, double rate)
{
    const double elastic = d.stiffness * depth;
    const double viscous = d.damping * rate;
    if (d.d0 == std::numeric_limits<double>::infinity())
        return elastic + viscous;
    if (depth >= d.d0)
        return std::nullopt;
    const double factor = d.d0 / (d.d0 - depth);
    return factor * elastic + factor * viscous;
}

bool KelvinVoigt::Evaluate() const
{
    const Deformation def = ComputePointKinematics(in);
    const std::optional<double> f = Force(data, def.depth, def.rate);
    if (!f)
        return false;
    WriteForce(*f);
    return true;
}

namespace {
double Viscous(double c, double depth, double rate, double nDV, double nDP)
{
    const double sign = DeadBandSign(rate);
    if (sign == 0.0)
        return 0.0;
    return c * std::pow(std::abs(rate), nDV) * std::pow(depth, nDP) * sign;
}
}  // namespace

double ExtendedHertz::Force(const Data& d, double depth, double rate)
{
    return d.stiffness * std::pow(depth, d.nU) + Viscous(d.damping, depth, rate, d.nDV, d.nDP);
}

bool ExtendedHertz::Evaluate() const
{
    const Deformation def = ComputePointKinematics(in);
    WriteForce(Force(data, def.depth, def.rate));
    return true;
}

std::optional<double> RubberLike::Force(const Data& d, double depth, double rate)
{
    if (depth >= d.thickness)
        return std::nullopt;
    const double elastic = d.thickness / (d.thickness - depth) * (depth * d.stiffness);
    return elastic + Viscous(d.damping, depth, rate, d.nDV, d.nDP);
}

bool RubberLike::Evaluate() const
{
    const Deformation def = ComputePointKinematics(in);
    const std::optional<double> f = Force(data, def.depth, def.rate);
    if (!f)
        return false;
    WriteForce(*f);
    return true;
}

std::optional<double> UserDefined::Force(const Data& d, double depth, double rate)
{
    if (!d.elastic || !d.damping)
        return std::nullopt;
    const std::optional<double> elastic = d.elastic(depth);
    if (!elastic)
        return std::nullopt;
    const std::optional<double> viscous = d.damping(depth, rate);
    if (!viscous)
        return std::nullopt;
    return *elastic + *viscous;
}

bool UserDefined::Evaluate() const
{
    const Deformation def = ComputePointKinematics(in);
    const std::optional<double> f = Force(data, def.depth, def.rate);
    if (!f)
        return false;
    WriteForce(*f);
    return true;
}

bool NoFriction::Evaluate() const
{
    out.frictionForce = Vector3{};
    return true;
}

double Coulomb::Coefficient(const Data& d, double m)
{
    if (m > d.vSlide)
        return d.mu;
    if (m < d.vStick) {
        const double b = (m + d.vStick) / (2.0 * d.vStick);
        return 2.0 * d.muStatic * (3.0 * b * b - 2.0 * b * b * b - 0.5);
    }
    // vStick ≤ m ≤ vSlide. An empty band would divide 0 by 0: there the sliding coefficient holds.
    if (d.vSlide - d.vStick <= 1e-8)
        return d.mu;
    const double b = (m - d.vSlide) / (d.vStick - d.vSlide);
    return (d.muStatic - d.mu) * b * b * (3.0 - 2.0 * b) + d.mu;
}

bool Coulomb::Evaluate() const
{
    const Vector3 u = TangentialPart(out.relativeVelocity, normal);
    const double m = length(u);
    // At or below a slip of 1e-8 m/s the direction is not taken and the point carries no friction. That leaves
    // out at most μ(1e-8)·|N|, about 1.5e-8 μs |N| / vStick, and keeps the rounding-level spins of a body at rest
    // out of reach of the stick zone's steep slope: an explicit step beyond that slope's stability limit would
    // amplify them into a slip.
    if (m >= -1e-8 && m <= 1e-8) {
        out.frictionForce = Vector3{};
        return true;
    }
    const Vector3 t = u * (1.0 / m);
    out.frictionForce = t * (-length(out.normalForce) * Coefficient(data, m));
    return true;
}

bool Brush::Evaluate()
{
    if (state == kNoAnchor) {
        unsaturated = Vector3{};
        // Without an anchor there is no bristle: the point carries no friction force (not the last one written).
        out.frictionForce = Vector3{};
        return true;
    }
    limit = length(out.normalForce) * data.mu;
    if (state == kSticking)
        limit *= data.k_r;

    const Vector3 anchorGlobal = placementA.toGlobal(anchor);
    const Vector3 root = placementB ? placementB->toGlobal(anchorOnB) : out.point;
    const Vector3 dt = TangentialPart(anchorGlobal - root, normal);
    const double s = length(dt);
    const Vector3 e1 = (s >= -1e-8 && s <= 1e-8) ? Vector3{} : dt * (1.0 / s);

    const Vector3 u = TangentialPart(out.relativeVelocity, normal);
    const double q = length(u);
    const Vector3 e2 = (q >= -1e-8 && q <= 1e-8) ? Vector3{} : u * (1.0 / q);

    unsaturated = e1 * (s * data.bristleStiffness) - e2 * (q * data.bristleDamping);
    if (Saturated())
        out.frictionForce = unsaturated * (limit / length(unsaturated));
    else
        out.frictionForce = unsaturated;
    return true;
}

void Brush::Step(bool inContact)
{
    if (!inContact) {
        state = kNoAnchor;
        return;
    }
    const Matrix3 toLocal = placementA.axes.transposed();
    if (state == kNoAnchor) {
        anchor = toLocal * (out.point - placementA.origin);
        if (placementB)
            anchorOnB = placementB->axes.transposed() * (out.point - placementB->origin);
        state = kSticking;
        return;
    }
    const double g = length(unsaturated);
    if (g - 1e-8 > limit) {
        // Without bristle stiffness there is no spring to relax: the anchor stays where it is.
        if (data.bristleStiffness > 0.0)
            anchor -= toLocal * (unsaturated * (1.0 / g)) * ((g - limit) / data.bristleStiffness);
        state = kSliding;
    } else {
        state = kSticking;
    }
    if (placementB) {
        // The bristle keeps its stretch along the contact plane and moves its ends to the material points now at the
        // contact point. What a body's point has moved across the plane (on a rolling body it rises off the plane
        // each step) is no stretch of the bristle: kept, it would set the next ends inside the body, where they run
        // with the turning body and wind it up.
        const Vector3 stretch = TangentialPart(placementA.toGlobal(anchor) - placementB->toGlobal(anchorOnB), normal);
        anchorOnB = placementB->axes.transposed() * (out.point - placementB->origin);
        anchor = toLocal * (out.point + stretch - placementA.origin);
    }
}

}  // namespace Mekvora::Contact::Model
