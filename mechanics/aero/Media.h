// The compute side of the media: what the surrounding gas is like at a global point at the current model
// time. Four kinds: a uniform flow, a flow field given by functions of position and time, the free jet of
// an engine nozzle (initial and main region) and an array of jets mixed into one flow. Each answers the
// sensor faces MediumBase and MediumFlow; the jet also answers the reform face Jet (switched on and off).
// Operations return false instead of throwing.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Vector3.h"
#include "mechanics/reforms/ReformTargets.h"
#include "mechanics/sensors/arrays/MediumFlowInterface.h"
#include "mechanics/sensors/arrays/MediumInterface.h"

namespace Mekvora::Medium {

// The current model time the media read (the process-wide time of the running calculation).
double MediumTime();

// What every medium adds to the two sensor faces: the working flag, the rotation of the medium's frame
// and of the flow, and the switch.
class MediumState : public MediumBase, public MediumFlow {
public:
    // While false, force elements in this medium produce no force.
    bool Working() const { return working_; }
    // Only a jet changes its flag; the others answer true and stay working.
    virtual bool SetWorking(bool /*on*/) { return true; }
    // The angular velocity of the frame that carries the medium.
    virtual bool FrameAngularVelocity(const Vector3& position, Vector3& out) = 0;
    // The rotation of the flow itself plus that of its carrier.
    virtual bool AngularVelocity(const Vector3& position, Vector3& out) = 0;

    // MediumFlow: the body's rate relative to the medium is its own rate minus the carrier's.
    void AngularVelocityOffset(const Vector3& position, Vector3& out) override;
    bool SwirlAngularVelocity(const CoordinateFrame& frame, Vector3& out) override;

protected:
    bool working_ = true;
};

// Uniform flow: speed(t) times a fixed direction; constant density, speed of sound, pressure, temperature
// (0 = not given).
class MediumV : public MediumState {
public:
    double density = 0, soundSpeed = 0, pressure = 0, temperature = 0;
    Vector3 direction;  // global components as of fixation, not normalised
    std::function<std::optional<double>(double)> speed;

    bool Density(const Vector3&, double& out) override;
    bool SoundSpeed(const Vector3&, double& out) override;
    bool Pressure(const Vector3&, double& out) override;
    bool Temperature(const Vector3&, double& out) override;
    bool HasPressure() const override { return pressure != 0.0; }
    bool HasTemperature() const override { return temperature != 0.0; }
    bool Velocity(const Vector3& position, Vector3& out) override;
    bool FrameAngularVelocity(const Vector3&, Vector3& out) override;
    bool AngularVelocity(const Vector3&, Vector3& out) override;
};

// Which quantity a field function gives.
enum class MediumFunction : int { Density, SoundSpeed, VelocityX, VelocityY, VelocityZ, Pressure, Temperature };

// Flow field: every quantity a function of the coordinates in a base frame and of time.
class XYZ : public MediumState {
public:
    bool hasPressure = true, hasTemperature = true;
    CoordinateFrame base;     // axes as columns in global coordinates
    CoordinateFrame inverse;  // global to local
    Vector3 carrierVelocity, carrierAngularVelocity;
    // value := f(x, y, z, t); answers whether the value is not 0.
    std::function<bool(MediumFunction, double&, double, double, double, double)> calc;
    // value := d f / d(argument k), k = 0, 1, 2 for x, y, z.
    std::function<bool(MediumFunction, double&, int, double, double, double, double)> dCalc;
    // The smoothness order of the source of f (0: not differentiable).
    std::function<std::uint64_t(MediumFunction)> isDerive;
    std::function<std::string(MediumFunction)> getName;
    // Brings the base frame and the carrier's motion up to date.
    std::function<bool()> update;
    std::string name;  // the medium's name in warnings

    void SetBase(const CoordinateFrame& frame);
    bool Density(const Vector3& position, double& out) override;
    bool SoundSpeed(const Vector3& position, double& out) override;
    bool Pressure(const Vector3& position, double& out) override;
    bool Temperature(const Vector3& position, double& out) override;
    bool HasPressure() const override { return hasPressure; }
    bool HasTemperature() const override { return hasTemperature; }
    bool Velocity(const Vector3& position, Vector3& out) override;
    bool FrameAngularVelocity(const Vector3& position, Vector3& out) override;
    bool AngularVelocity(const Vector3& position, Vector3& out) override;

private:
    bool Quantity(MediumFunction f, const Vector3& position, double& out, int warning);
    void Update();
};

// The ten numbers of a jet, in their parameter order.
struct JetNumbers {
    double r0 = 0, u0 = 0, soundSpeed = 0, T0 = 0, muJet = 0, cp = 0;
    double pressureAmbient = 101325.0, temperatureAmbient = 293.15;
    double muAmbient = 29.97;  // kept as the model language defines it
    double rhoAmbient = 1.225;
};

// The free turbulent jet in nozzle coordinates: x along the axis from the nozzle exit, r from the axis.
class JetProfile {
public:
    explicit JetProfile(const JetNumbers& numbers) : n_(numbers), L_(12.4 * numbers.r0) {}
    double InitialLength() const { return L_; }
    double Velocity(double x, double r) const;
    double Temperature(double x, double r) const;
    double Density(double x, double r) const;
    double Fraction(double x, double r) const { return n_.u0 != 0.0 ? Velocity(x, r) / n_.u0 : 0.0; }

private:
    double InitialVelocity(double x, double r) const;
    double MainVelocity(double x, double r) const;
    const JetNumbers& n_;
    double L_;
};

// Thrust of a nozzle: rho_j u0^2 pi r0^2 with rho_j = pa mu / (R T0), mu given in g/mol.
double JetThrust(double r0, double u0, double T0, double muGramPerMol, double pa);

// The jet of one nozzle.
class JetStream : public MediumState, public Jet {
public:
    JetNumbers numbers;
    Vector3 outflow;          // global direction as given
    CoordinateFrame nozzle;   // origin the nozzle point, first axis the outflow
    CoordinateFrame inverse;  // global to nozzle
    Vector3 carrierVelocity, carrierAngularVelocity;
    std::function<bool()> update;

    // Nozzle frame from its point and outflow direction, and a new profile from the radius.
    void SetNozzle(const Vector3& point, const Vector3& direction);
    void Reprofile();
    const JetProfile* Profile() const { return profile_.get(); }
    // Counts the new profiles and the switchings, so that a mixed state of this jet can tell that the jet was
    // checked again or switched.
    std::uint64_t Revision() const { return revision_; }

    bool Density(const Vector3& position, double& out) override;
    bool SoundSpeed(const Vector3&, double& out) override;
    bool Pressure(const Vector3&, double& out) override;
    bool Temperature(const Vector3& position, double& out) override;
    bool HasPressure() const override { return true; }
    bool HasTemperature() const override { return true; }
    bool Velocity(const Vector3& position, Vector3& out) override;
    bool FrameAngularVelocity(const Vector3& position, Vector3& out) override;
    bool AngularVelocity(const Vector3&, Vector3& out) override;
    bool SetWorking(bool on) override;
    void SetActive(bool on) override { SetWorking(on); }
    // u(x, r) / u0 at the point.
    bool Fraction(const Vector3& position, double& out);

private:
    void Local(const Vector3& position, double& x, double& r);
    std::unique_ptr<JetProfile> profile_;
    std::uint64_t revision_ = 0;
};

// Several jets mixed into one flow; the mixed state of the last point and time is kept while no jet is
// checked again.
class JetArray : public MediumState {
public:
    std::vector<JetStream*> jets;  // not owned

    bool Density(const Vector3& position, double& out) override;
    bool SoundSpeed(const Vector3&, double& out) override;
    bool Pressure(const Vector3&, double& out) override;
    bool Temperature(const Vector3& position, double& out) override;
    bool HasPressure() const override { return true; }
    bool HasTemperature() const override { return true; }
    bool Velocity(const Vector3& position, Vector3& out) override;
    bool FrameAngularVelocity(const Vector3&, Vector3& out) override;
    bool AngularVelocity(const Vector3&, Vector3& out) override;
    // Drops the mixed state of the last point.
    void ForgetCache() { cache_.valid = false; }
    // Takes a jet that goes away out of the array.
    void ForgetJet(const JetStream* jet);
    bool useCache = true;

private:
    bool Mix(const Vector3& position);
    struct Cache {
        Vector3 point, velocity;
        double time = 0, density = 0, temperature = 0;
        std::uint64_t revisions = 0;  // the sum of the jets' revisions it was mixed from
        bool valid = false;
    } cache_;
};

}  // namespace Mekvora::Medium
