#include "mechanics/soil/dmsSoilForceElement.h"

dmsSoilForceElement::dmsSoilForceElement(int methodCode, int paramCount) : dmsForceElement(1, methodCode, paramCount) {}

dmsSoilForceElement::~dmsSoilForceElement() { model_.reset(); }

void dmsSoilForceElement::SetAttachmentPoints(const CoordinateFrame& frame)
{
    groundFrame_ = frame;
    Rebind();
}

void dmsSoilForceElement::ClearBodies()
{
    body_ = nullptr;
    Rebind();
}

void dmsSoilForceElement::AddBody(dmsPassport* body)
{
    body_ = body;
    Rebind();
}

void dmsSoilForceElement::Rebind()
{
    if (body_) {
        Init(1, 0);
        BodyBinding().Bind({body_}, {AttachmentPoint::OfFrame(groundFrame_)});
        BodyBinding().FillBodyBlocks();
    } else {
        Init(0, 0);
        BodyBinding().Bind({}, {});
    }
}

CoordinateFrame dmsSoilForceElement::CurrentAttachment()
{
    return body_ && BodyCount() > 0 ? Block(0).globalFrame : groundFrame_;
}

bool dmsSoilForceElement::SetActive(bool on)
{
    if (model_)
        model_->SetActive(on);
    if (!on) {
        force_ = {};
        moment_ = {};
    }
    return dmsForceElement::SetActive(on);
}

bool dmsSoilForceElement::EvaluateActiveForces()
{
    force_ = {};
    moment_ = {};
    if (!model_)
        return false;
    if (!model_->Compute(CurrentAttachment(), force_, moment_))
        return false;
    if (body_ && BodyCount() > 0) {
        Block(0).appliedWrench.force = force_;
        Block(0).appliedWrench.moment = moment_;
    }
    return true;
}
