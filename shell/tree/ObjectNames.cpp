#include "shell/tree/ObjectNames.h"

#include <algorithm>

#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "mechanics/conditions/dmsCondition.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/values/dmsImage.h"
#include "model/vocabulary/dmsDictionary.h"

namespace vdtree {

bool IsNameLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c == 0xA8 || c == 0xB8 ||
           c >= 0xC0;
}

bool IsValidObjectName(std::string_view text)
{
    if (text.empty() || !IsNameLetter(static_cast<unsigned char>(text.front())))
        return false;
    return std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return IsNameLetter(c) || (c >= '0' && c <= '9');
    });
}

bool IsInternalUnnamed(const dmsPassport* object) { return object && object->IsInternal() && object->IsUnnamed(); }

dmsPassport* ParameterShownObject(dmsPassport* object, bool follow)
{
    if (!object || !object->IsAssemblyParameter() || !object->Partner() || object->TypeCode() == typecode::BODY)
        return object;
    return follow ? object->GetTarget() : object->Partner();
}

void AppendParameterValue(const dmsPassport* object, std::string& text)
{
    if (!object || !object->Partner() || !object->HasExternalBinding())
        return;
    const dmsPassport* partner = object->Partner();
    std::string value;
    const int type = partner->TypeCode();
    if (partner->IsUnnamed() && (type == typecode::SCALAR || type == typecode::SENSOR))
        value = partner->GetRefText();
    else if (partner->IsUnnamed() && type == typecode::STRING)
        value = partner->GetValueText();
    else if (partner->IsUnnamed() && type == typecode::FLAG)
        value = partner->GetRefText();
    else
        value = FullDottedName(partner);
    text += '=';
    text += value;
}

std::string ItemLabel(const dmsPassport* object, bool fullName)
{
    if (!object)
        return {};
    std::string text = fullName ? FullDottedName(object) : object->GetName();
    AppendParameterValue(object, text);
    return text;
}

namespace {

// The flag value held by the object's parameter of the given key: -1 when the parameter is empty or holds
// no flag; `present` tells whether the object's class has such a parameter at all.
int keyFlagValue(dmsPassport* object, int key, bool& present)
{
    present = false;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int index = dictionary ? dictionary->FindParamByKey(object->TypeCode(), object->MethodCode(), key) : -1;
    if (index < 0 || index >= object->SlotCount())
        return -1;
    present = true;
    dmsPassport* parameter = object->GetParam(index);
    const auto* flag = parameter ? dynamic_cast<const dmsFlagHolder*>(parameter->GetTarget()) : nullptr;
    return flag ? flag->FlagValue() : -1;
}

// Frozen joints and switched-off objects: from their parameters while the model can be edited; from the
// run-time state of the fixed or running model where the objects keep one.
int switchFlags(dmsPassport* object)
{
    int flags = 0;
    const bool running = IsModelFixedOrRunning();
    bool present = false;
    const int freeze = keyFlagValue(object, dmsKey::keyJOINT_FREEZE, present);
    if (present) {
        const auto* joint = dynamic_cast<const dmsJointConstraint*>(object);
        if (running ? joint && joint->IsFrozen() : freeze == dmsFlag::flagJOINT_FREEZE_YES)
            flags |= kStateFrozen;
    }
    const int work = keyFlagValue(object, dmsKey::keyWORK, present);
    if (!present)
        return flags;
    const auto* condition = dynamic_cast<const dmsCondition*>(object);
    if (running && condition)
        return condition->IsActive() ? flags : flags | kStateOff;
    if (work == dmsFlag::flagWorkOff)
        flags |= kStateOff;
    return flags;
}

}  // namespace

int ObjectStateFlags(dmsPassport* object)
{
    if (!object)
        return 0;
    dmsPassport* target = object->GetTarget();
    int flags = 0;
    // Of the model's objects only assemblies carry a remark text.
    if (const auto* model = dynamic_cast<const assembly*>(target); model && !model->remark.empty())
        flags |= kStateRemark;
    if (object->IsAssemblyParameter()) {
        const dmsPassport* owner = object->GetOwner();
        const dmsObjectStore* store = dmsObjectStore::Current();
        if (owner && store && owner == static_cast<const dmsPassport*>(store->Root()))
            flags |= kStateRootParameter;
        if (!object->Partner())
            flags |= kStateUnbound;
        else
            flags |= object->HasExternalBinding() ? kStateOuterBound : kStateBound;
    }
    if (target != object)
        flags |= kStateAlias;
    if (dmsImage* image = target->AsImage(); image && !image->OwnVisibility())
        flags |= kStateHidden;
    if (target->TypeCode() == typecode::BODY) {
        const dmsObjectStore* store = dmsObjectStore::Current();
        const dmsPassport* ground = store ? store->modelLists.GetGround() : nullptr;
        if (ground && (ground == target || ground == object))
            flags |= kStateGround;
    }
    return flags | switchFlags(object);
}

const std::vector<int>& ObjectTypeOrder()
{
    static const std::vector<int> order = {
        1000, 1000, 1021, 1002, 1012, 1006, 1026, 1003, 1018, 1014, 1004, 1013, 1017, 1009, 1008, 1011, 1019, 1015,
        1005, 1010, 1027, 1007, 1025, 1020, 1024, 1023, 1022, 1028, 1032, 1034, 1035, 1036, 1045, 1038, 1040, 1041,
        1046, 1048, 1,    1001, 1801, 1805, 1804, 1042, 1044, 1047, 1049, 1051, 1039, 1054, 1053, 1037, 1050, 1055};
    return order;
}

int ObjectTypeOrderPosition(int typeCode)
{
    const auto& order = ObjectTypeOrder();
    // The end code closes the list and has no place of its own.
    const auto last = order.end() - 1;
    const auto it = std::find(order.begin(), last, typeCode);
    return it == last ? -1 : static_cast<int>(it - order.begin());
}

int TypeImageIndex(int typeCode)
{
    if (typeCode == 157)
        typeCode = typecode::SENSOR;
    if (typeCode < 1000 || typeCode > 1808)
        return -1;
    return kFixedIconCount + typeCode - 1000;
}

int DisplayTypeCode(dmsPassport* object)
{
    dmsPassport* target = object->GetTarget();
    const int type = target->TypeCode();
    if (type == typecode::VALUE)
        return typecode::SCALAR;
    if (type == typecode::EXPRESSION)
        return target->UpdateLevel() != 0 ? typecode::SENSOR : typecode::SCALAR;
    return type;
}

}  // namespace vdtree
