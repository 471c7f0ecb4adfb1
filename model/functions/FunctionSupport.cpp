/*
 * Reads typed values out of an owner's parameter slots and logs evaluation failures. Most readers
 * start from Slot, which turns a missing owner or a bad index into null, and then cast the object
 * to the type they want, so a wrong slot ends as null, false, zero or an empty unit. The reporting
 * functions first log a message by group and code and then append its arguments, in the order the
 * message numbers them.
 */
#include "model/functions/FunctionSupport.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"

namespace functionsupport {

namespace {

// Valid indices run from 0 to SlotCount() - 1: with three slots, both -1 and 3 give null.
dmsPassport* Slot(const dmsPassport* owner, int slot)
{
    return owner && slot >= 0 && slot < owner->SlotCount() ? owner->GetParam(slot) : nullptr;
}

}  // namespace

// Works on the raw slot content from GetParamRaw, so it does its own bounds check and does not go
// through Slot. An internal object that has a name still counts as given.
bool IsGiven(const dmsPassport* owner, int slot)
{
    if (!owner || slot < 0 || slot >= owner->SlotCount())
        return false;
    const dmsPassport* object = owner->GetParamRaw(slot);
    return object && !(object->IsInternal() && object->IsUnnamed());
}

dmsBaseVariable* SlotVariable(const dmsPassport* owner, int slot) { return AsVariable(Slot(owner, slot)); }

bool ReadSlot(const dmsPassport* owner, int slot, double& value)
{
    dmsBaseVariable* variable = SlotVariable(owner, slot);
    return variable && variable->CurrentValue(value);
}

Unit SlotUnit(const dmsPassport* owner, int slot)
{
    dmsBaseVariable* variable = SlotVariable(owner, slot);
    return variable ? variable->VariableUnit() : Unit{};
}

// Follows targets until a flag turns up. An object that is its own target ends the walk at once;
// the limit of 64 steps ends longer cycles, such as two objects that refer to each other.
int SlotFlag(const dmsPassport* owner, int slot)
{
    dmsPassport* object = Slot(owner, slot);
    for (int depth = 0; object && depth < 64; ++depth) {
        if (auto* flag = dynamic_cast<dmsFlagHolder*>(object))
            return flag->FlagValue();
        dmsPassport* next = object->GetTarget();
        if (next == object)
            return 0;
        object = next;
    }
    return 0;
}

// Looks at the slot's object and, failing that, at its direct target, but no further. On false the
// caller's text is left as it was.
bool SlotText(const dmsPassport* owner, int slot, std::string& text)
{
    dmsPassport* object = Slot(owner, slot);
    auto* string = dynamic_cast<dmsString*>(object);
    if (!string && object)
        string = dynamic_cast<dmsString*>(object->GetTarget());
    if (!string)
        return false;
    text = string->Text();
    return true;
}

bool SlotFilePath(const dmsPassport* owner, int slot, std::string& resolved)
{
    std::string text;
    if (!SlotText(owner, slot, text))
        return false;
    // The owner cannot be null here, because SlotText has already succeeded with it.
    resolved = owner->ResolvePath(text);
    // Falling back to the raw text means that true tells of a string in the slot, not of a file
    // that exists.
    if (resolved.empty())
        resolved = text;
    return true;
}

dmsFunction* SlotFunction(const dmsPassport* owner, int slot) { return AsFunction(Slot(owner, slot)); }

bool SlotListElements(const dmsPassport* owner, int slot, std::vector<dmsPassport*>& elements)
{
    // Cleared before the checks, so a failed call leaves an empty vector and not the elements of
    // an earlier one.
    elements.clear();
    dmsPassport* object = Slot(owner, slot);
    auto* list = dynamic_cast<dmsObjList*>(object);
    if (!list && object)
        list = dynamic_cast<dmsObjList*>(object->GetTarget());
    if (!list)
        return false;
    // List elements are numbered from 1 and the vector from 0: TargetElement(1) becomes
    // elements[0].
    for (int n = 1; n <= list->ElementCount(); ++n)
        elements.push_back(list->TargetElement(n));
    return true;
}

bool CheckElementTypes(const dmsPassport* owner, int slot, int elementType)
{
    dmsPassport* object = Slot(owner, slot);
    auto* list = dynamic_cast<dmsObjList*>(object);
    if (!list && object)
        list = dynamic_cast<dmsObjList*>(object->GetTarget());
    return list && list->CheckElementTypes(elementType, true, owner);
}

void ReportNamed(int group, int code, const dmsPassport* object)
{
    logError(group, code);
    addMessageArg(FullDottedName(object));
}

void ReportNamed2(int group, int code, const dmsPassport* first, const dmsPassport* second)
{
    logError(group, code);
    addMessageArg(FullDottedName(first));
    addMessageArg(FullDottedName(second));
}

void ReportNoValue(const dmsPassport* object, const std::string& point)
{
    logError(26, 19);
    addMessageArg(FullDottedName(object));
    addMessageArg(point);
}

void ReportNoDerivativeValue(int group, int code, const std::string& name, const std::string& point,
                             std::uint64_t index)
{
    logError(group, code);
    addMessageArg(name);
    addMessageArg(point);
    addMessageUInt64Arg(index);
}

void ReportNoDerivativeValue3(int group, int code, const std::string& name, const std::string& point, std::uint64_t i,
                              std::uint64_t j, std::uint64_t k)
{
    logError(group, code);
    addMessageArg(name);
    addMessageArg(point);
    addMessageUInt64Arg(i);
    addMessageUInt64Arg(j);
    addMessageUInt64Arg(k);
}

void ReportNoD1(const dmsPassport* object, const std::string& point, unsigned i)
{
    ReportNoDerivativeValue(26, 20, FullDottedName(object), point, i);
}

void ReportNoD2(const dmsPassport* object, const std::string& point, unsigned i)
{
    ReportNoDerivativeValue(26, 21, FullDottedName(object), point, i);
}

// Adds its two indices as signed 32-bit arguments, whereas the other derivative reports add 64-bit
// unsigned ones. Its code is 23; 22 belongs to the third derivative.
void ReportNoD2Mixed(const dmsPassport* object, const std::string& point, unsigned i, unsigned j)
{
    logError(26, 23);
    addMessageArg(FullDottedName(object));
    addMessageArg(point);
    addMessageIntArg(static_cast<std::int32_t>(i));
    addMessageIntArg(static_cast<std::int32_t>(j));
}

void ReportNoD3(const dmsPassport* object, const std::string& point, unsigned i, unsigned j, unsigned k)
{
    ReportNoDerivativeValue3(26, 22, FullDottedName(object), point, i, j, k);
}

}  // namespace functionsupport
