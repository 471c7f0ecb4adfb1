// The constraint joints of the model language whose equations are one recipe of JointEquations: each
// class reads its parameters, binds its bodies to attachment frames and answers the solver's four
// equation operations with its kind's recipe.
#pragma once

#include "mechanics/joints/JointEquations.h"
#include "mechanics/joints/dmsJoint.h"

// A constraint joint answered by the recipe of its method code.
class dmsRecipeJoint : public dmsJointConstraint {
public:
    explicit dmsRecipeJoint(int methodCode);

    // The check (no drawing of its own yet).
    bool Update() override;

    bool ComputeJacobian() override;
    bool ComputePositionErrors() override;
    bool ComputeVelocityErrors() override;
    bool ComputeAccelerationTerms() override;

    const JointEquationParameters& EquationParameters() const { return parameters_; }

protected:
    // dmsImage's check first; false ends the check.
    bool VerifyImage();
    // dmsImage's check, then the bodies of the slots (ReadDistinctBodies); false ends the check.
    bool VerifyWithBodies(std::initializer_list<std::pair<int, dmsBody**>> slots);
    // Binds the bodies (a record that cannot be read: (18,7)), then the initial switches; true when bound.
    bool BindAndStart(std::vector<dmsBody*> bodies, std::vector<AttachmentPoint> records);
    // BindAndStart, then the sensors are offered: the end of a successful check.
    bool BindStartAndOffer(std::vector<dmsBody*> bodies, std::vector<AttachmentPoint> records);

    JointEquationParameters parameters_;

private:
    const JointEquationRecipe* recipe_;
};

// Body A, body B, the centre point and the axis vector; both bodies carry the frame with x along the axis
// ("rotational", "translational", "cylindrical").
class dmsAxisJoint : public dmsRecipeJoint {
public:
    using dmsRecipeJoint::dmsRecipeJoint;
    bool Verify() override;

protected:
    void AttachSensors() override;
    std::size_t SensorsToMake() const override;
};

class dmsRotationalJoint : public dmsAxisJoint {
public:
    dmsRotationalJoint();
};

class dmsTranslationalJoint : public dmsAxisJoint {
public:
    dmsTranslationalJoint();
};

class dmsCylindricalJoint : public dmsAxisJoint {
public:
    dmsCylindricalJoint();
};

// The centre point on both bodies, global axes.
class dmsSphericalJoint : public dmsRecipeJoint {
public:
    dmsSphericalJoint();
    bool Verify() override;

protected:
    void AttachSensors() override;
    std::size_t SensorsToMake() const override;
};

// The two-angle joints: the shafts' frames of TwoAngleJointFrames at the centre ("ideal", "transIdeal").
class dmsEulerJoint : public dmsRecipeJoint {
public:
    dmsEulerJoint();
    bool Verify() override;

protected:
    void AttachSensors() override;
    std::size_t SensorsToMake() const override;
    // The two shafts' frames at the centre; false when they cannot be read or are antiparallel.
    bool ShaftFrames(CoordinateFrame& fa, CoordinateFrame& fb) const;

protected:
    using dmsRecipeJoint::dmsRecipeJoint;
};

class dmsEulerTransJoint : public dmsEulerJoint {
public:
    dmsEulerTransJoint();
};

// The cross arms: each body's frame has z along its shaft and x toward the cross vector ("cardan",
// "transCardan").
class dmsCardanJoint : public dmsRecipeJoint {
public:
    dmsCardanJoint();
    bool Verify() override;

protected:
    using dmsRecipeJoint::dmsRecipeJoint;
};

class dmsCardanTransJoint : public dmsCardanJoint {
public:
    dmsCardanTransJoint();
};

// Equal spins about two transfer axes, each at its own point ("rotTransfer").
class dmsRotExchangeJoint : public dmsRecipeJoint {
public:
    dmsRotExchangeJoint();
    bool Verify() override;

protected:
    void AttachSensors() override;
    std::size_t SensorsToMake() const override;
    // The frames at the two points; false when they cannot be read or the axes are antiparallel.
    bool TransferFrames(CoordinateFrame& f1, CoordinateFrame& f2) const;
};

// Slide along the axis tied to the turn by the step ("screw").
class dmsScrewJoint : public dmsRecipeJoint {
public:
    dmsScrewJoint();
    bool Verify() override;
    double Step() const { return parameters_.step; }

protected:
    void AttachSensors() override;
    std::size_t SensorsToMake() const override;
};

// Housing, shaft and rack; the rack slides by the radius per radian of the shaft ("rack").
class dmsRackJoint : public dmsRecipeJoint {
public:
    dmsRackJoint();
    bool Verify() override;
    // Appends housing, shaft and rack (the housing once) without emptying the output.
    void AttachedBodies(std::vector<dmsBody*>& out) const override;

protected:
    void AttachSensors() override;
    std::size_t SensorsToMake() const override;
};

// A rod of fixed length between a point of each body ("sphericalSpherical").
class dmsSphereSphereJoint : public dmsRecipeJoint {
public:
    dmsSphereSphereJoint();
    bool Verify() override;
    double RodLength() const { return parameters_.length; }
};
