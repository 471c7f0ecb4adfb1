// "ideal2": the regulated sensor Y made an exact function of the argument sensor X, Y = f(X), at the
// level at which Y depends on the mechanism (position, velocity or acceleration); like a constraint
// joint it may act as a stiff spring-damper in force-link mode.
#pragma once

#include <vector>

#include "base/Unit.h"
#include "mechanics/motions/dmsMotion.h"
#include "model/core/Semantic.h"
#include "model/variables/ValueSource.h"

class dmsIdealMotion : public dmsMotion, public Mekvora::Semantic<dmsIdealMotion> {
public:
    dmsIdealMotion();
    ~dmsIdealMotion() override;

    bool Verify() override;
    bool UsesPositionLevel() const override { return positionLevel_; }
    bool UsesVelocityLevel() const override { return velocityLevel_; }
    // Y's bodies, then X's.
    void CollectBodies(std::vector<dmsPassport*>& out) const override;

    bool ComputeJacobian() override;
    bool ComputePositionErrors() override;
    bool ComputeVelocityErrors() override;
    bool ComputeAccelerationTerms() override;
    // On: the force-link forces; off: zero forces on every block.
    bool ComputeForces() override;
    // Only in force-link mode.
    bool SupportsImplicit() const override;
    bool DeclareForceDependencies() override { return DeclarePenaltyDependencies(); }
    bool ComputeForceJacobianAnalytic() override { return PenaltyForceJacobian(); }
    // Leaves force-link mode.
    void UseConstraintForm() override;
    // Force links with the current link stiffness and damping, except at acceleration level.
    void UsePenaltyForm() override;

    dmsSensor* Regulated() const { return y_; }
    dmsSensor* Argument() const { return x_; }
    int ArgumentLevel() const;

protected:
    bool HoldsCheckedSensors() const override { return y_ == SensorParam(1) && x_ == SensorParam(2); }

private:
    dmsSensor* y_ = nullptr;
    dmsSensor* x_ = nullptr;
    Unit valueUnit_;
    std::vector<Unit> argumentUnits_;
    ValueSource provider_;
    bool positionLevel_ = false;
    bool velocityLevel_ = false;
};
