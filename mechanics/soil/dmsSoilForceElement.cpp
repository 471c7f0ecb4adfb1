#include "mechanics/soil/dmsSoilForceElement.h"

#include "base/MessageLog.h"
#include "mechanics/forces/ForceParameters.h"
#include "model/core/CoreServices.h"

dmsSoilForceElement::dmsSoilForceElement(int methodCode, int paramCount) : dmsForceElement(2, methodCode, paramCount) {}

dmsSoilForceElement::~dmsSoilForceElement()
{
    model_.reset();
    initializer_.reset();
}

void dmsSoilForceElement::ClearBodies()
{
    elementBodies.clear();
    attachments.clear();
}

void dmsSoilForceElement::AddBody(dmsPassport* body, const CoordinateFrame& attachment)
{
    elementBodies.push_back(body);
    attachments.push_back(attachment);
}

bool dmsSoilForceElement::Fixation()
{
    if (attachments.size() != elementBodies.size()) {
        logErrorArg(42, 6, FullDottedName(this));
        return false;
    }
    return dmsForceElement::Fixation();
}

void dmsSoilForceElement::ReleaseFixation()
{
    if (initializer_)
        initializer_->ClearPairLists();
    sensorValues_.fill(0.0);
    ClearBodyWrenches();
    dmsForceElement::ReleaseFixation();
}

bool dmsSoilForceElement::SetActive(bool on)
{
    if (model_)
        model_->ResetContact(on);
    if (!on)
        sensorValues_.fill(0.0);
    return dmsForceElement::SetActive(on);
}

void dmsSoilForceElement::StepNotification(bool beforeOutput)
{
    if (model_)
        model_->AcceptStep(beforeOutput);
}

void dmsSoilForceElement::ClearBodyWrenches()
{
    for (VDCBodyBlock& block : Blocks())
        block.Motion().appliedWrench = Wrench{};
}

bool dmsSoilForceElement::ComputeForces()
{
    sensorValues_.fill(0.0);
    ClearBodyWrenches();
    if (!IsActive())
        return true;
    if (!model_ || !model_->Calculate())
        return false;
    const Mekvora::Soil::CommonCalcData& common = model_->Common();
    const std::size_t soilBlocks = initializer_ ? initializer_->SoilBlockCount() : 0;
    const std::size_t blocks = Blocks().size();
    // The soils' reactions to the blocks of the bodies that carry them, the contact body's to its own block; a
    // second element body (a tire's ring) gets none.
    for (std::size_t i = 0; i < common.soilCount && i < soilBlocks && i < blocks && i < common.reactions.size(); ++i)
        Blocks()[i].Motion().appliedWrench = common.reactions[i];
    if (common.reactions.size() > common.soilCount && !elementBodies.empty() && soilBlocks < blocks)
        Blocks()[soilBlocks].Motion().appliedWrench = common.reactions[common.soilCount];
    return true;
}

Vector3 dmsSoilForceElement::Reaction() const
{
    if (!model_ || model_->Common().reactions.size() <= model_->Common().soilCount)
        return {};
    return model_->Common().reactions[model_->Common().soilCount].force;
}

Vector3 dmsSoilForceElement::ReactionMoment() const
{
    if (!model_ || model_->Common().reactions.size() <= model_->Common().soilCount)
        return {};
    return model_->Common().reactions[model_->Common().soilCount].moment;
}

bool dmsSoilForceElement::SetSolverCoupling()
{
    forceparams::DeclareFullDependence(*this);
    return true;
}
