// dmsSoilForceElement: the base of the force elements that press a body into a deformable soil. It
// keeps the soil link, the attachment of the one body (or a fixed frame when the contact is on no
// body) and the interaction model of the current run, and applies the model's reaction to the body.
#pragma once

#include <memory>

#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/soil/SoilInteraction.h"

class dmsSoilForceElement : public dmsForceElement {
public:
    dmsSoilForceElement(int methodCode, int paramCount);
    ~dmsSoilForceElement() override;

    void SetSoilLink(dmsPassport* soil) { soilLink_ = soil; }
    dmsPassport* SoilLink() const { return soilLink_; }

    // Replaces the attachment record: the element acts at `frame` (global position and axes, at
    // design). On a body the frame follows it during a run; on none it stays where it is and the
    // reaction goes to no body.
    void SetAttachmentPoints(const CoordinateFrame& frame);
    // The body list: empty, or the one body the element acts on.
    void ClearBodies();
    void AddBody(dmsPassport* body);
    dmsPassport* AttachedBody() const { return body_; }
    // The frame the model works on: the block's while a body is attached, else the design frame.
    CoordinateFrame CurrentAttachment();

    // Replaces (and deletes) the model of the previous run.
    void SetModel(std::unique_ptr<Mekvora::Soil::InteractionModel> model) { model_ = std::move(model); }
    Mekvora::Soil::InteractionModel* Model() const { return model_.get(); }

    // The model is told first; then the element switches.
    bool SetActive(bool on) override;

    // The last reaction the model gave (global axes, moment about the attachment origin).
    const Vector3& Reaction() const { return force_; }
    const Vector3& ReactionMoment() const { return moment_; }

protected:
    // The model's reaction into the body's block; false without a model or when it cannot compute.
    bool EvaluateActiveForces() override;

private:
    // The blocks and the binding from the body list and the attachment record.
    void Rebind();

    dmsPassport* soilLink_ = nullptr;
    dmsPassport* body_ = nullptr;
    CoordinateFrame groundFrame_;
    std::unique_ptr<Mekvora::Soil::InteractionModel> model_;
    Vector3 force_{}, moment_{};
};
