// The condition base, the rigid conditions and the constructors of the condition family.
#include "mechanics/conditions/dmsCondition.h"

#include <algorithm>
#include <optional>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/conditions/ConditionConstraints.h"
#include "mechanics/conditions/ConditionVocabulary.h"
#include "mechanics/conditions/ReformConditions.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// The flag held by the key's parameter; none when the class has no such key or the slot holds no flag.
std::optional<int> ConditionKeyFlag(const dmsPassport& object, int key)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return std::nullopt;
    const int index = dictionary->FindParamByKey(object.TypeCode(), object.MethodCode(), key);
    if (index < 0 || index >= object.SlotCount())
        return std::nullopt;
    auto* flag = dynamic_cast<dmsFlagHolder*>(object.GetParam(index));
    if (!flag)
        return std::nullopt;
    return flag->FlagValue();
}

}  // namespace

std::optional<int> ConditionFlag(const dmsPassport& object, int key) { return ConditionKeyFlag(object, key); }

// ---- the base ----

dmsCondition::dmsCondition(int methodCode) : dmsPassport(dmsType::CONDITION, methodCode) {}

dmsCondition::dmsCondition(int methodCode, int paramCount)
    : dmsPassport(dmsType::CONDITION, methodCode, paramCount, std::nullopt, nullptr)
{
}

void dmsCondition::InitActiveState()
{
    const std::optional<int> flag = ConditionKeyFlag(*this, dmsKey::keyWORK);
    initialActive_ = flag && *flag == dmsFlag::flagWorkOff ? 0 : 1;
    SetActive(initialActive_ != 0);
}

void dmsCondition::SaveState(std::vector<std::uint8_t>& buffer) const
{
    const std::uint32_t word = active_ ? 0u : 1u;
    for (int i = 0; i < 4; ++i)
        buffer.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

void dmsCondition::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    if (offset > buffer.size() || buffer.size() - offset < 4)
        return;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(buffer[offset + static_cast<std::size_t>(i)]) << (8 * i);
    offset += 4;
    const bool on = (word & 1u) == 0;
    if (on != IsActive())
        SetActive(on);
}

bool dmsCondition::Fail(int group, int code) const
{
    logErrorArg(group, code, FullDottedName(this));
    return false;
}

void dmsCondition::DependOnBodies(const std::vector<dmsPassport*>& bodies)
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->dependencyGraph.AddDependencies(this, bodies);
}

// ---- rigid conditions ----

void dmsConditionRigid::TakeBodies(std::vector<dmsBody*> bodies)
{
    bodies_ = std::move(bodies);
    DependOnBodies(std::vector<dmsPassport*>(bodies_.begin(), bodies_.end()));
}

void dmsConditionRigid::ForgetBody(const dmsBody* body) { std::erase(bodies_, body); }

void dmsConditionRigid::ReadLevels()
{
    const std::optional<int> type = ConditionKeyFlag(*this, dmsKey::keyCOND_TYPE);
    if (!type || *type == dmsFlag::flagPOS_AND_VEL) {
        positionLevel_ = 1;
        velocityLevel_ = 1;
    } else if (*type == dmsFlag::flagPOS) {
        positionLevel_ = 1;
        velocityLevel_ = 0;
    } else if (*type == dmsFlag::flagVEL) {
        positionLevel_ = 0;
        velocityLevel_ = 1;
    }
}

dmsConditionBody::dmsConditionBody() : dmsConditionRigid(dmsMethod::COND_BODY_DISP) {}

bool dmsConditionBody::Verify()
{
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, 0, elements);
    // Fewer than two elements is refused whatever they are.
    if (elements.size() < 2)
        return Fail(25, 2);
    if (!functionsupport::CheckElementTypes(this, 0, dmsType::BODY))
        return false;
    std::vector<dmsBody*> bodies;
    for (dmsPassport* element : elements)
        if (auto* body = element ? dynamic_cast<dmsBody*>(element->GetResolvedTarget()) : nullptr)
            bodies.push_back(body);
    TakeBodies(std::move(bodies));
    ReadLevels();
    InitActiveState();
    return true;
}

dmsConditionJoint::dmsConditionJoint() : dmsConditionRigid(dmsMethod::COND_JOINT_FIX) {}

bool dmsConditionJoint::Verify()
{
    dmsPassport* slot = SlotCount() > 0 ? GetParam(0) : nullptr;
    auto* joint = slot ? dynamic_cast<dmsJoint*>(slot->GetResolvedTarget()) : nullptr;
    if (!joint)
        return Fail(25, 12);
    std::vector<dmsBody*> bodies;
    joint->AttachedBodies(bodies);
    TakeBodies(std::move(bodies));
    ReadLevels();
    InitActiveState();
    return true;
}

dmsConditionBodyProgramm::dmsConditionBodyProgramm(std::vector<dmsBody*> bodies, bool positionLevel, bool velocityLevel)
    : dmsConditionRigid(dmsMethod::COND_BODY_DISP_PROGRAMM, 0)
{
    TakeBodies(std::move(bodies));
    positionLevel_ = positionLevel ? 1 : 0;
    velocityLevel_ = velocityLevel ? 1 : 0;
    initialActive_ = 1;
    active_ = 1;
}

// ---- the family's constructors ----

void InstallConditionClasses()
{
    SetConditionConstructor(dmsMethod::COND_BODY_DISP, []() -> dmsPassport* { return new dmsConditionBody(); });
    SetConditionConstructor(dmsMethod::COND_JOINT_FIX, []() -> dmsPassport* { return new dmsConditionJoint(); });
    SetConditionConstructor(dmsMethod::COND_SENSOR, []() -> dmsPassport* { return new dmsSensorCondition(); });
    SetConditionConstructor(dmsMethod::COND_BODY_V, []() -> dmsPassport* { return new dmsConditionTransV(); });
    SetConditionConstructor(dmsMethod::COND_BODY_W, []() -> dmsPassport* { return new dmsConditionRotV(); });
    SetConditionConstructor(dmsMethod::COND_BEFORE, []() -> dmsPassport* { return new dmsConditionBeforeUser(); });
    SetConditionConstructor(dmsMethod::COND_AFTER, []() -> dmsPassport* { return new dmsConditionAfterUser(); });
    SetConditionConstructor(dmsMethod::COND_WHEEL_SLIP, []() -> dmsPassport* { return new dmsConditionWheelNoSlip(); });
}
