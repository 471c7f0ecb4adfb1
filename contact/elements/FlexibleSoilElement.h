// "contactFlexSoil": the load a deformable soil applies to a flexible body. The soil reaction is
// computed per surface element of the body's mesh; the element passes the element forces to the
// body, sums the node forces into a resultant force and moment in the body's axes, projects them on
// the body's modes as generalized forces, and shows the nine system sensors of the soil contacts.
#pragma once

#include <memory>
#include <vector>

#include "contact/elements/SoilElements.h"
#include "flexbody/FlexibleBodyOnSoil.h"
#include "flexbody/dmsForceLoad.h"
#include "mechanics/soil/FlexSoilInteraction.h"
#include "solver/equations/InternalVariable.h"

class VDCBodyBinding;

class dmsContactFlexSoil : public dmsForceLoad,
                           public AtomFlexLoad,
                           public Mekvora::InternalVariable::InternalVariableObject {
public:
    static constexpr int kMethodCode = methodcode::SOIL_FORCE_FLEXBODY;
    dmsContactFlexSoil();
    ~dmsContactFlexSoil() override;

    // The sensors on the first call, then Verify; the sensors are refreshed after each output step.
    bool Update() override;
    // Binds the soil and the flexible body and builds the body's surface data afresh.
    bool Verify() override;
    // The model for the run, the soils bound, the averaging restarted, the load registered with the
    // body; the generalized forces sized to the body's coordinates and every result zero.
    bool Fixation() override;
    void ReleaseFixation() override;
    bool SetActive(bool on) override;

    // The element forces of the current state into the attachment blocks (six values per surface
    // element); nothing while the element is off. False when the model cannot compute.
    bool ComputeForces() override;
    // The generalized loads from the contact nodes: with R the body's axes and x_ref its reference
    // point, every node force F (global) at x adds F_local = Rᵀ F to the resultant force,
    // (Rᵀ(x - x_ref)) × F_local to the resultant moment and F_local · φ_i(node) to Q_i.
    void Evaluate() override;
    void StepNotification(bool beforeOutput) override;

    double SensorValue(int index) const { return sensors_.SensorValue(index); }
    SoilSystemSensors& SystemSensors() { return sensors_; }
    Mekvora::Soil::FlexSoilSurfaceData* SurfaceData() const { return surfaceData_.get(); }
    const Vector3& ResultantForce() const { return resultantForce_; }
    const Vector3& ResultantMoment() const { return resultantMoment_; }
    const std::vector<double>& GeneralizedForces() const { return generalizedForces_; }

    // True when the soils keep their points: the body's triangle surface is pressed into them point by point, and
    // the element's blocks are those of the soils' bodies.
    bool OnSoilPoints() const { return pointsModel_ != nullptr || onSoilPoints_; }
    const Mekvora::Soil::CommonCalcData& SoilData() const { return common_; }

private:
    // Every attachment block's force and moment set to zero.
    void ClearBlocks();
    // The soils, the bodies that carry them bound to the blocks, their frames and the body surface's frame.
    void BuildSoilSurfaces(dmsPassport* soil);

    FlexibleBodyOnSoil* flexBody_ = nullptr;
    std::unique_ptr<Mekvora::Soil::FlexSoilSurfaceData> surfaceData_;
    std::unique_ptr<Mekvora::Soil::FlexPressInteractionModel> model_;
    std::unique_ptr<Mekvora::Soil::FlexBodyInteractionModel> pointsModel_;
    Mekvora::Soil::CommonCalcData common_;
    bool onSoilPoints_ = false;
    std::unique_ptr<VDCBodyBinding> soilBinding_;
    CoordinateFrame meshFrame_;
    // The velocities of the mesh frame's origin and of the body (global), read with its placement.
    Vector3 meshVelocity_, meshAngularVelocity_;
    std::vector<CoordinateFrame> restingFrames_;
    Vector3 rest_;
    SoilSystemSensors sensors_;
    int active_ = 1;
    Vector3 resultantForce_{}, resultantMoment_{};
    std::vector<double> generalizedForces_;
};

// Fills the constructor of "contactFlexSoil" in the force family.
void InstallFlexibleSoilElement();
