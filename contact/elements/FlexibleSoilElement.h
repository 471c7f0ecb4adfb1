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

private:
    // Every attachment block's force and moment set to zero.
    void ClearBlocks();

    FlexibleBodyOnSoil* flexBody_ = nullptr;
    std::unique_ptr<Mekvora::Soil::FlexSoilSurfaceData> surfaceData_;
    std::unique_ptr<Mekvora::Soil::FlexBodyInteractionModel> model_;
    SoilSystemSensors sensors_;
    int active_ = 1;
    Vector3 resultantForce_{}, resultantMoment_{};
    std::vector<double> generalizedForces_;
};

// Fills the constructor of "contactFlexSoil" in the force family.
void InstallFlexibleSoilElement();
