#include "mechanics/joints/dmsRigidLink.h"

#include <algorithm>

#include "mechanics/bodies/dmsBody.h"
#include "model/core/TypeCodes.h"

namespace {

bool IsNodeBody(const dmsPassport* body) { return body && body->MethodCode() == methodcode::NODE; }

}  // namespace

dmsRigidLink::dmsRigidLink(dmsBody* anchor, dmsBody* second)
    : dmsJointConstraint(2, 6, methodcode::VOIDdms), anchor_(anchor), second_(second)
{
    SizeEquationStorage();
}

bool dmsRigidLink::Update()
{
    if (!dmsImage::Verify())
        return false;
    const CoordinateFrame here = second_ ? second_->globalFrame() : CoordinateFrame{};
    if (!BindBodies({anchor_, second_}, {AttachmentPoint::OfFrame(here), AttachmentPoint::OfFrame(here)}))
        return false;
    SetActive(true);
    return true;
}

bool dmsRigidLink::ComputeJacobian()
{
    JacobianPointCoincidence(0, 0, 1);
    JacobianLockedRotation(3, 0, 1);
    return true;
}

bool dmsRigidLink::ComputePositionErrors()
{
    PositionErrorPointCoincidence(0, 0, 1);
    PositionErrorLockedRotation(3, 0, 1);
    return true;
}

bool dmsRigidLink::ComputeVelocityErrors()
{
    VelocityErrorPointCoincidence(0, 0, 1);
    VelocityErrorLockedRotation(3, 0, 1);
    return true;
}

bool dmsRigidLink::ComputeAccelerationTerms()
{
    AccelerationTermPointCoincidence(0);
    AccelerationTermPointCoincidence(3);
    return true;
}

std::vector<std::unique_ptr<dmsRigidLink>> MakeRigidLinks(const std::vector<dmsPassport*>& group, dmsPassport* owner)
{
    std::vector<std::unique_ptr<dmsRigidLink>> links;
    if (std::none_of(group.begin(), group.end(), IsNodeBody))
        return links;
    auto anchorAt = std::find_if(group.begin(), group.end(), [](const dmsPassport* body) {
        return dynamic_cast<const dmsBodyClassic*>(body) != nullptr;
    });
    if (anchorAt == group.end())
        anchorAt = std::find_if(group.begin(), group.end(), IsNodeBody);
    auto* anchor = dynamic_cast<dmsBody*>(*anchorAt);
    for (dmsPassport* member : group) {
        auto* body = dynamic_cast<dmsBody*>(member);
        if (!body || member == *anchorAt)
            continue;
        auto link = std::make_unique<dmsRigidLink>(anchor, body);
        link->SetOwner(owner);
        link->Update();
        links.push_back(std::move(link));
    }
    return links;
}
