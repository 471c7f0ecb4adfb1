// dmsSoilForceElement: the base of the force elements that press a body into deformable soils (the tire on
// soil and the point and surface soil contacts). It keeps the soil link, the element's own bodies with their
// attachment records, its data initializer and the interaction model of the current run, and forwards: at every
// evaluation it zeroes its outputs and wrenches, asks the model and hands the reactions to the body blocks (the
// soils' bodies first, then the contact body). After every accepted step the model commits the soil state.
#pragma once

#include <memory>
#include <vector>

#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/soil/DataInitializer.h"
#include "mechanics/soil/SoilInteraction.h"
#include "solver/equations/InternalVariable.h"

class dmsSoilForceElement : public dmsForceElement, public Mekvora::InternalVariable::InternalVariableObject {
public:
    dmsSoilForceElement(int methodCode, int paramCount);
    ~dmsSoilForceElement() override;

    void SetSoilLink(dmsPassport* soil) { soilObject = soil; }
    dmsPassport* SoilLink() const { return soilObject; }

    // The frame a contact on no body acts at (global, fixed).
    void SetAttachmentPoints(const CoordinateFrame& frame) { groundFrame_ = frame; }
    const CoordinateFrame& GroundFrame() const { return groundFrame_; }
    // The element's own bodies, each with its attachment record (global origin and axes at Verify).
    void ClearBodies();
    void AddBody(dmsPassport* body, const CoordinateFrame& attachment);
    dmsPassport* AttachedBody() const { return elementBodies.empty() ? nullptr : elementBodies.front(); }

    // Replaces (and deletes) the model of the previous run.
    void SetModel(std::unique_ptr<Mekvora::Soil::InteractionModel> model) { model_ = std::move(model); }
    Mekvora::Soil::InteractionModel* Model() const { return model_.get(); }
    Mekvora::Soil::DataInitializer* Initializer() const { return initializer_.get(); }

    // True when every element body has its attachment record; else (42,6) naming the element.
    bool Fixation() override;
    // Pair lists emptied, outputs and wrenches zero, then the force element's release. Without an initializer
    // the pair step is skipped.
    void ReleaseFixation() override;
    // The model forgets its contact state when the element is switched; then the element switches.
    bool SetActive(bool on) override;
    // Outputs and wrenches zeroed; while on, the model's reactions into the blocks.
    bool ComputeForces() override;
    // The forces depend on the pose and the velocity of every attached body: the implicit methods and the
    // linearisation take their derivatives by differences of ComputeForces. SetSolverCoupling declares it; true.
    bool SupportsImplicit() const override { return true; }
    bool SetSolverCoupling();
    bool DeclareForceDependencies() override { return SetSolverCoupling(); }
    // The run's notice around every accepted step; nothing without a model.
    void StepNotification(bool beforeOutput) override;

    // The contact body's reaction of the last evaluation (global axes, moment about its attachment origin).
    Vector3 Reaction() const;
    Vector3 ReactionMoment() const;
    Mekvora::Soil::SensorValues& Values() { return sensorValues_; }
    const Mekvora::Soil::SensorValues& Values() const { return sensorValues_; }

    dmsPassport* soilObject = nullptr;
    std::vector<dmsPassport*> elementBodies;
    std::vector<CoordinateFrame> attachments;
    unsigned averagingSteps = 0;
    double slipSinkageFactor = 1.0;
    double bearingRatio = 0.5;

protected:
    void ClearBodyWrenches();
    void ReplaceInitializer(std::unique_ptr<Mekvora::Soil::DataInitializer> initializer)
    {
        initializer_ = std::move(initializer);
    }

    Mekvora::Soil::SensorValues sensorValues_{};
    std::unique_ptr<Mekvora::Soil::DataInitializer> initializer_;

private:
    CoordinateFrame groundFrame_;
    std::unique_ptr<Mekvora::Soil::InteractionModel> model_;
};
