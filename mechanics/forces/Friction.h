// Dry friction between two bodies at one contact point, along (transFrict) or about (rotFrict) a
// direction carried by the second body. While the contact sticks, the friction is a stiff spring with
// optional damping on the deformation since the last slip, limited by the static friction k_r F_s;
// past that limit the contact slips and the friction equals the sliding friction F_s until the
// deformation falls back within F_s / k. F_s comes from a sensor. The deformation is integrated
// over the accepted steps only, so evaluations inside a step, and rejected steps, change nothing.
// While a static equilibrium is solved time stands still and no step is taken: there the deformation
// follows the relative displacement the solver moves the bodies through, from the deformation the
// contact had when the solve first evaluated it, and a run after the equilibrium goes on from there.
// Until then, and while the model's time stands where the equilibrium left it, the contact it held is the
// spring of its stiffness (an analysis about that rest linearises it so); one that ended without a rest
// leaves the contact as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "mechanics/forces/dmsForceElement.h"
#include "solver/equations/InternalVariable.h"

class dmsBaseVariable;

// The friction law and its state, shared by both elements.
class dmsCalcFriction : public Mekvora::InternalVariable::InternalVariableObject {
public:
    // Commits an accepted step (trial false): the deformation grows by the trapezoid of the relative
    // velocity since the last commit, then the stick/slip state follows it. Nothing on a trial.
    // Nothing on the call before the output; after it the deformation and the stick/slip state follow
    // the accepted step. The first commit after an equilibrium takes the deformation it left and the
    // current time and velocity as the start of the trapezoid.
    void StepNotification(bool beforeOutput) override;

    virtual bool RelativeDisplacement(double& out) const = 0;
    virtual bool RelativeVelocity(double& out) const = 0;

    // Sticking, with the deformation at the current relative displacement and the previous time the
    // current model time (an element switched on during a run integrates nothing before that); no
    // equilibrium's displacement is carried over.
    bool Reset();
    // The friction force (or moment) for the current state; false with a message when the sliding
    // friction cannot be read or is negative. In an equilibrium the elastic force of the deformation
    // alone; while the rest it reached is checked, false with restRefused set and nothing said when that
    // rest needs more than the friction's limit (k_r F_s sticking, F_s slipping). A rest held gives the
    // elastic (and damping) force without the limit until the model's time moves on.
    bool Force(double& f) const;

    dmsBaseVariable* characteristic = nullptr;
    bool dampingOn = false;
    bool slipping = false;
    double slidingFriction = 0;
    double stiffness = 0;
    double damping = 0;
    double staticFactor = 1.3;
    bool limitOn = false;
    double deformationLimit = 0;
    double deformation = 0;
    double previousVelocity = 0;
    double previousTime = 0;
    // Set from the first evaluation in a static equilibrium until the next commit (or reset, or restored
    // state): the deformation is then `deformation` plus the relative displacement since restDisplacement.
    bool resting = false;
    double restDisplacement = 0;
    // Set when the check after the equilibrium found its rest held, at the model time restTime, by the check
    // numbered restCheck: the rest stands only if that check kept it (no other law refused it).
    bool restHeld = false;
    double restTime = 0;
    std::uint64_t restCheck = 0;
    // Set by the last Force that refused an equilibrium's rest.
    mutable bool restRefused = false;

protected:
    // The model time the law integrates over.
    static double Now();
    // The name used in the law's messages.
    virtual const dmsPassport& Owner() const = 0;
    // The deformation the law acts on: the trapezoid since the last commit in a run, the displacement since
    // the equilibrium began while one is solved or has been and no step followed.
    double CurrentDeformation(double velocity) const;
    // The elastic force -k x, stiffening near the deformation limit.
    double Elastic(double x) const;
    // The deformation whose elastic force has this magnitude (not negative): F / k, or within the limit.
    double DeformationFor(double force) const;
    // Reads the parameters shared by both elements (units by kind); false with the message.
    bool ReadFrictionParameters(dmsPassport& element, bool rotary);
    void AppendFrictionState(std::vector<std::uint8_t>& buffer) const;
    // Reads the four fields; false when the record is short.
    bool ReadFrictionState(const std::vector<std::uint8_t>& buffer, std::size_t& offset);
};

class dmsFrictionElement : public dmsForceElement, public dmsCalcFriction {
public:
    dmsFrictionElement(int methodCode, bool rotary);
    bool Verify() override;
    bool Update() override;
    bool Fixation() override;
    bool SetActive(bool on) override;
    void SaveState(std::vector<std::uint8_t>& buffer) const override;
    void RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset) override;
    bool SupportsImplicit() const override { return true; }
    bool DeclareForceDependencies() override;

protected:
    const dmsPassport& Owner() const override { return *this; }
    // The friction axis: the x axis of the second body's attachment frame.
    Vector3 Axis() const;

    bool rotary_;
};

// transFrict: the force f a on body 1 and -f a on body 2.
class dmsTransFrict : public dmsFrictionElement {
public:
    dmsTransFrict();
    bool RelativeDisplacement(double& out) const override;
    bool RelativeVelocity(double& out) const override;

protected:
    bool EvaluateActiveForces() override;
};

// rotFrict: the moment f a on body 1 and -f a on body 2.
class dmsRotFrict : public dmsFrictionElement {
public:
    dmsRotFrict();
    bool RelativeDisplacement(double& out) const override;
    bool RelativeVelocity(double& out) const override;

protected:
    bool EvaluateActiveForces() override;
};

void RegisterFriction();
