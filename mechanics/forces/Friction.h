// Dry friction between two bodies at one contact point, along (transFrict) or about (rotFrict) a
// direction carried by the second body. While the contact sticks, the friction is a stiff spring with
// optional damping on the deformation since the last slip, limited by the static friction k_r F_s;
// past that limit the contact slips and the friction equals the sliding friction F_s until the
// deformation falls back within F_s / k. F_s comes from a sensor. The deformation is integrated
// over the accepted steps only, so evaluations inside a step, and rejected steps, change nothing.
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
    // the accepted step.
    void StepNotification(bool beforeOutput) override;

    virtual bool RelativeDisplacement(double& out) const = 0;
    virtual bool RelativeVelocity(double& out) const = 0;

    // Sticking, with the deformation at the current relative displacement and the previous time the
    // current model time (an element switched on during a run integrates nothing before that).
    bool Reset();
    // The friction force (or moment) for the current state; false with a message when the sliding
    // friction cannot be read or is negative.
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

protected:
    // The model time the law integrates over.
    static double Now();
    // The name used in the law's messages.
    virtual const dmsPassport& Owner() const = 0;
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
