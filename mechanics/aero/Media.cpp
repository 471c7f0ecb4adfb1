/*
 * Answers point queries about a medium: density, sound speed, pressure, temperature, velocity and
 * rotation. The sources are a uniform flow, a field computed by callbacks, a single jet and an
 * array that mixes several jets. The field and the jet carry the point into their own frame
 * through a stored inverse, compute there, then turn the velocity back and add that of their
 * carrier. The array asks its working jets and keeps one mixed state, reused while point, time and
 * the jets' revision sum stay the same. A false result means there is no usable value, even if the
 * output was written.
 */
#include "mechanics/aero/Media.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/core/RealTimePacing.h"

namespace Mekvora::Medium {

namespace {

constexpr double kEps = 1e-8;
constexpr double kGasConstant = 8.31446261815324;  // J/(mol K)
constexpr double kPi = 3.141592653589793;

bool Finite(double v) { return std::isfinite(v); }

}  // namespace

double MediumTime() { return currentModelTime; }

// ---- common ----

void MediumState::AngularVelocityOffset(const Vector3& position, Vector3& out)
{
    // A medium that cannot tell its frame's rotation counts as not rotating, so the result is then
    // zero.
    Vector3 w;
    if (!FrameAngularVelocity(position, w))
        w = Vector3{};
    out = Vector3{} - w;
}

bool MediumState::SwirlAngularVelocity(const CoordinateFrame& frame, Vector3& out)
{
    // The swirl is sampled at the origin of the frame alone and stands for the whole body attached
    // to it.
    return AngularVelocity(frame.origin, out);
}

// ---- uniform flow ----

bool MediumV::Density(const Vector3&, double& out)
{
    // Zero stands for a value that was not given: the output is written all the same, but the call
    // reports failure. Sound speed, pressure and temperature follow the same rule.
    out = density;
    return density != 0.0;
}

bool MediumV::SoundSpeed(const Vector3&, double& out)
{
    out = soundSpeed;
    return soundSpeed != 0.0;
}

bool MediumV::Pressure(const Vector3&, double& out)
{
    out = pressure;
    return pressure != 0.0;
}

bool MediumV::Temperature(const Vector3&, double& out)
{
    out = temperature;
    return temperature != 0.0;
}

bool MediumV::Velocity(const Vector3&, Vector3& out)
{
    // Both a missing speed function and one without a value at the current time leave the output
    // untouched.
    if (!speed)
        return false;
    const std::optional<double> s = speed(MediumTime());
    if (!s)
        return false;
    // The direction is not normalised here, so its length scales the speed.
    out = Vector3{*s * direction.x, *s * direction.y, *s * direction.z};
    return true;
}

bool MediumV::FrameAngularVelocity(const Vector3&, Vector3& out)
{
    out = Vector3{};
    return true;
}

bool MediumV::AngularVelocity(const Vector3&, Vector3& out)
{
    out = Vector3{};
    return true;
}

// ---- flow field ----

void XYZ::SetBase(const CoordinateFrame& frame)
{
    // The two frames belong together: a base changed without its inverse would send query points
    // to the wrong local place.
    base = frame;
    inverse = CoordinateFrame::Inverse(frame);
}

void XYZ::Update()
{
    if (update)
        update();
}

bool XYZ::Quantity(MediumFunction f, const Vector3& position, double& out, int warning)
{
    if (!calc)
        return false;
    // The callback works in the coordinates of the field, so the point is moved there first.
    const Vector3 l = inverse.axes * position + inverse.origin;
    const bool result = calc(f, out, l.x, l.y, l.z, MediumTime());
    // These quantities cannot be negative. Rounding down to -kEps passes; anything lower is logged
    // under the field's name and refused.
    if (out < -kEps) {
        logErrorArg(36, warning, name);
        return false;
    }
    return result;
}

bool XYZ::Density(const Vector3& p, double& out) { return Quantity(MediumFunction::Density, p, out, 23); }
bool XYZ::SoundSpeed(const Vector3& p, double& out) { return Quantity(MediumFunction::SoundSpeed, p, out, 24); }
bool XYZ::Pressure(const Vector3& p, double& out)
{
    return hasPressure && Quantity(MediumFunction::Pressure, p, out, 20);
}
bool XYZ::Temperature(const Vector3& p, double& out)
{
    return hasTemperature && Quantity(MediumFunction::Temperature, p, out, 21);
}

bool XYZ::Velocity(const Vector3& position, Vector3& out)
{
    // The update comes first because it may move the base and the carrier values used below.
    Update();
    if (!calc)
        return false;
    const Vector3 l = inverse.axes * position + inverse.origin;
    const double t = MediumTime();
    Vector3 w;
    calc(MediumFunction::VelocityX, w.x, l.x, l.y, l.z, t);
    calc(MediumFunction::VelocityY, w.y, l.x, l.y, l.z, t);
    calc(MediumFunction::VelocityZ, w.z, l.x, l.y, l.z, t);
    const Vector3 u = base.axes * w;
    const Vector3 v = u + carrierVelocity;
    // A carrier that outruns its own flow would turn it round; the result is then still air. A
    // flow of 10 with a carrier at -4 leaves 6, with a carrier at -15 it gives 0 and not -5.
    out = dot(v, u) < -kEps ? Vector3{} : v;
    return true;
}

bool XYZ::FrameAngularVelocity(const Vector3&, Vector3& out)
{
    Update();
    out = carrierAngularVelocity;
    return true;
}

bool XYZ::AngularVelocity(const Vector3& position, Vector3& out)
{
    Update();
    if (!dCalc || !isDerive)
        return false;
    const Vector3 l = inverse.axes * position + inverse.origin;
    const double t = MediumTime();
    // In this order: dVz/dy, dVy/dz, dVx/dz, dVz/dx, dVy/dx, dVx/dy.
    struct Need {
        MediumFunction f;
        int k;
    };
    static constexpr Need needs[6] = {{MediumFunction::VelocityZ, 1}, {MediumFunction::VelocityY, 2},
                                      {MediumFunction::VelocityX, 2}, {MediumFunction::VelocityZ, 0},
                                      {MediumFunction::VelocityY, 0}, {MediumFunction::VelocityX, 1}};
    double d[6];
    for (int i = 0; i < 6; ++i) {
        // All six derivatives are needed; one that is not available refuses the whole rotation
        // rather than counting as 0.
        if (isDerive(needs[i].f) == 0)
            return false;
        d[i] = 0.0;
        dCalc(needs[i].f, d[i], needs[i].k, l.x, l.y, l.z, t);
    }
    // The rotation vector of the flow is half its curl.
    const Vector3 local{0.5 * (d[0] - d[1]), 0.5 * (d[2] - d[3]), 0.5 * (d[4] - d[5])};
    out = base.axes * local + carrierAngularVelocity;
    return true;
}

// ---- jet profile ----

double JetProfile::InitialVelocity(double x, double r) const
{
    // Velocity in the first stretch, up to L_. The jet widens by 0.27 per unit of x while the core
    // at full speed narrows by 0.08: with r0 = 1 and x = 5 the edge is at 2.35 and the core ends
    // at 0.6.
    if (r - kEps > n_.r0 + 0.27 * x)
        return 0.0;
    const double rc = n_.r0 - 0.08 * x;
    if (rc - kEps > r)
        return n_.u0;
    const double width = (0.27 + 0.08) * x;
    if (width <= 0.0)  // the nozzle exit plane at its edge
        return n_.u0;
    const double eta = (r - rc) / width;
    // Falls from u0 at the core (eta = 0) to 0 at the edge (eta = 1); it is the square of 1 -
    // eta^1.5, the same shape as in MainVelocity.
    return n_.u0 * (1.0 - (2.0 * std::pow(eta, 1.5) - eta * eta * eta));
}

double JetProfile::MainVelocity(double x, double r) const
{
    // The edge continues from its radius at L_ with the flatter slope 0.22, so the two stretches
    // join without a step.
    const double R = n_.r0 + 0.27 * L_ + 0.22 * (x - L_);
    if (r - kEps > R)
        return 0.0;
    const double eta = r / R;
    const double s = 1.0 - std::pow(eta, 1.5);
    // On the axis the speed decays as L_ / x, to half of u0 at x = 2 * L_.
    return n_.u0 * L_ / x * s * s;
}

double JetProfile::Velocity(double x, double r) const
{
    if (x > L_ + kEps)
        return MainVelocity(x, r);
    // Behind the nozzle the jet has no flow; the tolerance keeps points on the exit plane in the
    // first stretch.
    if (x < -kEps)
        return 0.0;
    return InitialVelocity(x, r);
}

double JetProfile::Temperature(double x, double r) const
{
    const double Ta = n_.temperatureAmbient;
    // The exit plane itself counts as ambient, which also keeps the division by x below away from
    // 0.
    if (x <= kEps)
        return Ta;
    const double cp = n_.cp;
    if (x <= L_ + kEps) {
        if (r >= n_.r0 + 0.27 * x - kEps)
            return Ta;
        const double rc = n_.r0 - 0.08 * x;
        if (r <= rc + kEps)
            return n_.T0;
        const double u = InitialVelocity(x, r);
        // The total temperature, gas heat plus u0^2 / (2 cp), falls linearly across the mixing
        // layer, and the local kinetic share is then taken off. This gives T0 at the core and Ta
        // at the edge.
        return Ta + (1.0 - (r - rc) / ((0.27 + 0.08) * x)) * (n_.T0 + n_.u0 * n_.u0 / (2.0 * cp) - Ta) -
               u * u / (2.0 * cp);
    }
    const double R = n_.r0 + 0.27 * L_ + 0.22 * (x - L_);
    if (r >= R - kEps)
        return Ta;
    const double um = n_.u0 * L_ / x;
    // um / u0 is L / x: an idle jet (u0 = 0) still has the temperature of its gas, not 0 / 0.
    const double decay = n_.u0 != 0.0 ? um / n_.u0 : L_ / x;
    const double eta = r / R;
    const double u = MainVelocity(x, r);
    // On the axis the kinetic terms cancel and the excess decays with L_ / x: T0 = 900 and Ta =
    // 300 give 600 at x = 2 * L_.
    return Ta + (1.0 - std::pow(eta, 1.5)) * ((n_.T0 - Ta) * decay + um * um / (2.0 * cp)) - u * u / (2.0 * cp);
}

double JetProfile::Density(double x, double r) const
{
    if (x <= kEps)
        return n_.rhoAmbient;
    // Gas law at ambient pressure: density goes with molecular mass over temperature, so the same
    // gas at twice the ambient temperature has half the density.
    return n_.rhoAmbient * n_.muJet * n_.temperatureAmbient / (Temperature(x, r) * n_.muAmbient);
}

double JetThrust(double r0, double u0, double T0, double muGramPerMol, double pa)
{
    // The molecular mass is given in g/mol; the gas law takes kg/mol.
    const double rho = pa * (muGramPerMol * 1e-3) / (T0 * kGasConstant);
    // Momentum flow through the round exit, density * u0^2 * area. At 101325 Pa, 29 g/mol and 300
    // K the density is about 1.18; u0 = 100 and r0 = 0.1 then give about 370 N.
    return rho * u0 * u0 * (kPi * r0 * r0);
}

// ---- jet ----

void JetStream::SetNozzle(const Vector3& point, const Vector3& direction)
{
    outflow = direction;
    nozzle.origin = point;
    // The outflow becomes axis 0 of the nozzle frame, which Local and Velocity rely on.
    nozzle.axes = Matrix3::FromAxis(0, direction);
    inverse = CoordinateFrame::Inverse(nozzle);
}

void JetStream::Reprofile()
{
    // Changes in numbers reach the profile through this call alone. The raised revision makes an
    // array drop the state it mixed from the old profile.
    profile_ = std::make_unique<JetProfile>(numbers);
    ++revision_;
}

void JetStream::Local(const Vector3& position, double& x, double& r)
{
    // The update may move the nozzle, so it has to run before the inverse is used.
    if (update)
        update();
    const Vector3 l = inverse.axes * position + inverse.origin;
    x = l.x;
    // The jet is symmetric about its axis, so distance along it and distance from it describe the
    // point fully.
    r = std::sqrt(l.y * l.y + l.z * l.z);
}

bool JetStream::Density(const Vector3& position, double& out)
{
    double x, r;
    Local(position, x, r);
    // Until Reprofile has built a profile, the jet answers as ambient gas at rest relative to its
    // carrier.
    out = profile_ ? profile_->Density(x, r) : numbers.rhoAmbient;
    return true;
}

bool JetStream::Temperature(const Vector3& position, double& out)
{
    double x, r;
    Local(position, x, r);
    out = profile_ ? profile_->Temperature(x, r) : numbers.temperatureAmbient;
    return true;
}

bool JetStream::SoundSpeed(const Vector3&, double& out)
{
    // One value for the whole jet, whatever the local temperature; pressure is likewise ambient
    // throughout.
    out = numbers.soundSpeed;
    return true;
}

bool JetStream::Pressure(const Vector3&, double& out)
{
    out = numbers.pressureAmbient;
    return true;
}

bool JetStream::Velocity(const Vector3& position, Vector3& out)
{
    double x, r;
    Local(position, x, r);
    const double u = profile_ ? profile_->Velocity(x, r) : 0.0;
    const Vector3 v = nozzle.axes.column(0) * u + carrierVelocity;
    // As in the field, a carrier that would drag the flow back against the outflow gives still
    // air.
    out = dot(v, outflow) < -kEps ? Vector3{} : v;
    return true;
}

bool JetStream::Fraction(const Vector3& position, double& out)
{
    double x, r;
    Local(position, x, r);
    out = profile_ ? profile_->Fraction(x, r) : 0.0;
    return true;
}

bool JetStream::FrameAngularVelocity(const Vector3&, Vector3& out)
{
    if (update)
        update();
    out = carrierAngularVelocity;
    return true;
}

bool JetStream::AngularVelocity(const Vector3&, Vector3& out)
{
    out = Vector3{};
    return true;
}

bool JetStream::SetWorking(bool on)
{
    if (working_ != on)
        ++revision_;  // an array mixes the jet in or out from now on
    working_ = on;
    return true;
}

// ---- jet array ----

bool JetArray::Mix(const Vector3& p)
{
    const double now = MediumTime();
    // Revisions only count up, so a change in one jet cannot be cancelled by another in this sum.
    std::uint64_t revisions = 0;
    for (const JetStream* jet : jets)
        revisions += jet->Revision();
    // The cached state holds for the same point at the same model time only, and only while no jet was checked
    // again: the jets move and change between evaluations, and an edit changes their numbers.
    if (useCache && cache_.valid && cache_.time == now && cache_.revisions == revisions &&
        std::fabs(p.x - cache_.point.x) <= kEps && std::fabs(p.y - cache_.point.y) <= kEps &&
        std::fabs(p.z - cache_.point.z) <= kEps)
        return true;
    // Cleared before mixing, so a failure below cannot leave an old state marked as valid.
    cache_.valid = false;
    if (jets.empty())
        return false;
    const JetNumbers& first = jets.front()->numbers;
    // The ambient state is taken from the first jet for the whole array, whether that jet is
    // working or not.
    const double muA = first.muAmbient, rhoA = first.rhoAmbient, TA = first.temperatureAmbient;
    double sumF = 0, sumW = 0, sumTW = 0, sumMuW = 0, sumWOverMu = 0;
    Vector3 sumMV;
    for (JetStream* jet : jets) {
        // A jet switched off (its engine stopped, by its key or a reform) blows nothing into the mixed flow.
        if (!jet->Working())
            continue;
        Vector3 v;
        double rho = 0, T = 0, f = 0;
        if (!jet->Velocity(p, v) || !jet->Density(p, rho) || !jet->Temperature(p, T) || !jet->Fraction(p, f))
            return false;
        if (!Finite(rho) || !Finite(T) || !Finite(f) || rho <= 0.0 || T <= 0.0)
            return false;
        f = std::clamp(f, 0.0, 1.0);
        if (f == 0.0)
            continue;
        // m is the jet's share of mass, w its mass flow; temperature and molecular mass are
        // weighted by w, momentum by m.
        const double m = f * rho;
        const double w = m * length(v);
        sumF += f;
        sumW += w;
        sumTW += (T - TA) * w;
        sumMV += v * m;
        const double muJ = jet->numbers.muJet;
        if (muJ > 0.0 && w > 0.0) {
            sumMuW += w;
            sumWOverMu += w / muJ;
        }
    }
    cache_.point = p;
    cache_.time = now;
    cache_.revisions = revisions;
    // No jet reaches the point, or none moves there: the result is ambient gas at rest. It is
    // cached like any other, and the division by sumW is avoided.
    if (sumF <= 0.0 || sumW <= 0.0) {
        cache_.velocity = Vector3{};
        cache_.density = rhoA;
        cache_.temperature = TA;
        cache_.valid = true;
        return true;
    }
    // Overlapping jets cannot fill more than the whole. One jet with fraction 0.5 at 600 over an
    // ambient 300 gives a mixture at 450.
    const double F = std::min(1.0, sumF);
    const double Tmix = TA + F * sumTW / sumW;
    // Mean of molecular masses by mass flow: equal flows of 20 and 30 give 24, not 25.
    const double muMix = sumMuW > 0.0 && sumWOverMu > 0.0 ? sumMuW / sumWOverMu : first.muJet;
    const double rhoMix = rhoA * TA * muMix / (Tmix * muA);
    if (!Finite(rhoMix) || rhoMix <= 0.0)
        return false;
    // Total momentum over the mixed mass, so a mixture denser than the jet moves more slowly.
    cache_.velocity = sumMV * (1.0 / (F * rhoMix));
    cache_.density = rhoMix;
    cache_.temperature = Tmix;
    cache_.valid = true;
    return true;
}

void JetArray::ForgetJet(const JetStream* jet)
{
    // The array holds plain pointers, so a jet has to be taken out before it is destroyed. The
    // stored mixture may contain its share and is dropped with it.
    if (std::erase(jets, jet) > 0)
        cache_.valid = false;
}

bool JetArray::Density(const Vector3& p, double& out)
{
    if (!Mix(p))
        return false;
    out = cache_.density;
    return true;
}

bool JetArray::Temperature(const Vector3& p, double& out)
{
    if (!Mix(p))
        return false;
    out = cache_.temperature;
    return true;
}

bool JetArray::Velocity(const Vector3& p, Vector3& out)
{
    if (!Mix(p))
        return false;
    out = cache_.velocity;
    return true;
}

bool JetArray::SoundSpeed(const Vector3&, double& out)
{
    if (jets.empty())
        return false;
    // Like pressure, this comes from the first jet and needs no mixing; an empty array has no
    // answer.
    out = jets.front()->numbers.soundSpeed;
    return true;
}

bool JetArray::Pressure(const Vector3&, double& out)
{
    if (jets.empty())
        return false;
    out = jets.front()->numbers.pressureAmbient;
    return true;
}

bool JetArray::FrameAngularVelocity(const Vector3&, Vector3& out)
{
    // The mixed flow has no carrier of its own: its frame does not turn.
    out = Vector3{};
    return true;
}

bool JetArray::AngularVelocity(const Vector3&, Vector3& out)
{
    out = Vector3{};
    return true;
}

}  // namespace Mekvora::Medium
