/*
 * Moves values between settings dialogs and a command's parameter slots, and judges cell texts
 * before they are stored. The setters list a new sub-object before its owner and put it into the
 * slot, while a text that merely names a model object makes the slot refer to that object. A pick
 * stores its conditions in file-level variables and broadcasts a filter that reads them; the
 * picked functions repeat the tests on the chosen object with messages. A check reports failure
 * through failedCheck, which points at the last logged message, so the message has to be logged
 * first.
 */
#include "PrePostUI/dlgs/editing/SettingsEditing.h"

#include <cmath>
#include <cstdint>
#include <unordered_set>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/functions/dmsFunction.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsPair.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr int kAnyType = 1;
constexpr int kValueType = 84;
constexpr int kSensorType = 1015;
constexpr int kFunctionType = 1020;
constexpr int kScalarType = 1021;
constexpr int kStringType = 1022;
constexpr int kFlagType = 1038;
constexpr int kValueListType = 1041;
constexpr int kCommandType = 1801;
constexpr int kReferenceMethod = 7;
// Goes out with the broadcast of a sensor pick; isSensorPick itself compares with kSensorType.
constexpr int kSensorPickType = 1049;

// Conditions of the latest pick. The filter travels as a bare function pointer and cannot carry
// them, so they are kept here, and the next start that sets them replaces them.
bool g_pickSimpleOnly = false;
std::optional<Unit> g_pickExpectedUnit;

dmsObjectStore* store() { return dmsObjectStore::Current(); }

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

dmsPassport* findByName(const std::string& text) { return findObjectByName(text); }

// The type code a name check compares: a value object stands for a scalar.
int namedType(dmsPassport* object)
{
    const int type = object->GetTarget()->TypeCode();
    return type == kValueType ? kScalarType : type;
}

// Deletes the one object without following its sub-objects, which is enough for the plain number
// that attachValueTextUnlessDefault discards.
void deleteCheckedObject(dmsPassport* object)
{
    dmsObjectStore* s = store();
    if (object->IsListed() && s)
        s->DeleteObject(object);
    else
        delete object;
}

bool unitFits(dmsPassport* object, const std::optional<Unit>& expected)
{
    // With no expected unit everything fits, even an object that is not a variable. A false result
    // therefore means that expected holds a value, and callers dereference it on that ground.
    if (!expected)
        return true;
    dmsBaseVariable* variable = AsVariable(object);
    return variable && variable->MatchUnit(*expected);
}

// An object that is not a variable gives the default Unit, which hasDimension counts as
// dimensionless.
Unit unitOf(dmsPassport* object)
{
    dmsBaseVariable* variable = AsVariable(object);
    return variable ? variable->VariableUnit() : Unit{};
}

// The unit messages of a variable that does not fit the expected unit: dimensionless expected, a dimensionless
// variable where a dimension is expected, or two different dimensions.
void logUnitMismatch(const std::string& name, const Unit& unit, const Unit& expected, int dimensionlessExpected,
                     int dimensionlessGiven, int different)
{
    // The arguments follow the case: the given unit when none is expected, the expected unit when
    // none is given, otherwise the given one and then the expected one.
    if (!hasDimension(expected)) {
        logError(4, dimensionlessExpected);
        addMessageArg(name);
        addMessageArg(unitToString(unit));
    } else if (!hasDimension(unit)) {
        logError(4, dimensionlessGiven);
        addMessageArg(name);
        addMessageArg(unitToString(expected));
    } else {
        logError(4, different);
        addMessageArg(name);
        addMessageArg(unitToString(unit));
        addMessageArg(unitToString(expected));
    }
}

void listBefore(dmsPassport* object, dmsPassport* owner, bool removeFromPrevious)
{
    registerSubObject(object, owner, removeFromPrevious);
}

void broadcastPick(int typeCode, PickFilter filter)
{
    // The filter's address travels as an integer, so a receiver has to cast it back to PickFilter.
    // Without a frame nothing is sent.
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(kMsgPickFilter, typeCode, reinterpret_cast<std::intptr_t>(filter));
}

}  // namespace

// Compares the exponents alone with those of a default Unit; two units of the same dimension are
// alike here.
bool hasDimension(const Unit& unit) { return unit.exponents != Unit{}.exponents; }

// ---- setters ----

bool setFlagParameter(dmsPassport* owner, int slot, bool on, int flagCode)
{
    if (!on) {
        owner->SetParam(slot, nullptr);
        return true;
    }
    auto* flag = new dmsFLAG(flagCode);
    listBefore(flag, owner, true);
    // The slot is filled before the update, so a flag that fails to update is already in its slot,
    // where a roll-back finds it and deletes it.
    owner->SetParam(slot, flag);
    return flag->Update();
}

std::pair<dmsEnumList*, dmsList*> attachEnumListParameter(dmsPassport* owner, int slot)
{
    auto* list = new dmsEnumList(kAnyType);
    list->SetDirectElements();
    // The outer list is listed first so that the inner one can be inserted directly before it.
    // Both stay with the model; the returned pointers are for filling them.
    listBefore(list, owner, false);
    owner->SetParam(slot, list);
    auto* items = new dmsList(5, kAnyType);
    listBefore(items, list, false);
    list->SetParam(0, items);
    return {list, items};
}

bool setParameterByName(dmsPassport* owner, int slot, const std::string& typed, int typeCode)
{
    const std::string name = trimmed(typed);
    dmsPassport* object = findByName(name);
    // namedType turns a value object into a scalar, so a named number is accepted where
    // kScalarType is asked for. For the same reason kValueType as the wanted type would match
    // nothing.
    if (object && namedType(object) == typeCode)
        return owner->SetParam(slot, object);
    // One set of codes is for a name of the wrong type, the other for an unknown name: in a scalar
    // cell a sensor's name logs 117 and an unknown name 116. Other wanted types fail without a
    // message.
    const int code = object ? (typeCode == kSensorType    ? 119
                               : typeCode == kScalarType  ? 117
                               : typeCode == kCommandType ? 126
                                                          : 0)
                            : (typeCode == kSensorType    ? 118
                               : typeCode == kScalarType  ? 116
                               : typeCode == kCommandType ? 125
                                                          : 0);
    if (code) {
        logError(4, code);
        addMessageArg(name);
    }
    return false;
}

// Null empties the slot. Any other object is taken over and loses its name when it is listed, so a
// reference to a named model object must not be made this way.
void attachParameter(dmsPassport* owner, int slot, dmsPassport* object, bool removeFromPrevious)
{
    if (object)
        listBefore(object, owner, removeFromPrevious);
    owner->SetParam(slot, object);
}

// Returns what the list holds now and the snapshot did not, in list order. attachParsedParameter
// depends on that order to keep sub-objects ahead of the objects that use them.
std::vector<dmsPassport*> newListObjects(const std::vector<dmsPassport*>& snapshot)
{
    std::vector<dmsPassport*> out;
    dmsObjectStore* s = store();
    if (!s)
        return out;
    const std::unordered_set<dmsPassport*> before(snapshot.begin(), snapshot.end());
    for (dmsPassport* object : s->objectList.Objects())
        if (!before.count(object))
            out.push_back(object);
    return out;
}

bool attachParsedParameter(dmsPassport* owner, int slot, const std::string& text, int typeCode)
{
    dmsObjectStore* s = store();
    if (!s)
        return false;
    // The list is copied before parsing; afterwards, objects the text made could not be told from
    // those already in the model.
    const std::vector<dmsPassport*> snapshot(s->objectList.Objects().begin(), s->objectList.Objects().end());
    dmsPassport* object = parseObjectText(trimmed(text), typeCode);
    if (!object)
        return false;
    // A text that only names an object of the model refers to it.
    if (std::find(snapshot.begin(), snapshot.end(), object) != snapshot.end() && !object->IsUnnamed()) {
        owner->SetParam(slot, object);
        return object->GetTarget()->TypeCode() == kValueType || object->Update();
    }
    std::vector<dmsPassport*> made = newListObjects(snapshot);
    // An object the reader left unlisted goes last, behind the sub-objects it uses.
    if (!object->IsListed())
        made.push_back(object);
    s->objectList.Renumber();
    // The new objects are taken out and put back as one block before the owner. If the list reads
    // A, owner, B, P after parsing, with B and P new, it ends as A, B, P, owner.
    for (dmsPassport* listed : made)
        if (listed->IsListed())
            s->objectList.Remove(listed);
    if (owner->IsListed())
        s->objectList.InsertSeveralBefore(owner, made);
    else
        for (dmsPassport* listed : made)
            s->objectList.Append(listed);
    object->ClearName(false);
    if (s->Root())
        s->Root()->AddChild(object, false, false);
    owner->SetParam(slot, object);
    // A plain number counts as done without an update; other objects must update successfully,
    // though the slot is filled by then either way.
    return object->TypeCode() == kValueType || object->Update();
}

// The pair is returned empty and not yet updated; filling it is left to the caller.
dmsPair* attachNewPair(dmsPassport* owner, int slot)
{
    auto* pair = new dmsPair();
    listBefore(pair, owner, false);
    owner->SetParam(slot, pair);
    return pair;
}

void attachValueParameter(dmsPassport* owner, int slot, double number)
{
    auto* value = new dmsValue();
    value->SetValue(number);
    listBefore(value, owner, true);
    owner->SetParam(slot, value);
    value->Update();
}

bool attachValueTextParameter(dmsPassport* owner, int slot, const std::string& text)
{
    // parseScalarText has logged the reason when it returns null, and the slot keeps its old
    // content.
    dmsPassport* object = parseScalarText(trimmed(text));
    if (!object)
        return false;
    if (object->IsListed() && !object->IsUnnamed()) {  // a bare name refers to the named scalar
        owner->SetParam(slot, object);
        return true;
    }
    // An object named in the model has left above; listing it here would clear its name.
    listBefore(object, owner, false);
    owner->SetParam(slot, object);
    return object->TypeCode() == kValueType || object->Update();
}

bool attachValueTextUnlessDefault(dmsPassport* owner, int slot, const std::string& text, double defaultNumber)
{
    dmsPassport* object = parseScalarText(trimmed(text));
    if (!object)
        return false;
    // A named scalar is kept even when its value equals the default now, since the cell refers to
    // the object and not to its present number.
    if (object->IsListed() && !object->IsUnnamed()) {
        owner->SetParam(slot, object);
        return true;
    }
    // Just a plain number can be dropped as the default; an expression is stored even if it works
    // out to the same value.
    if (auto* value = dynamic_cast<dmsValue*>(object); value && object->TypeCode() == kValueType) {
        double number = 0.0;
        value->Value(number);
        // The tolerance is absolute. With a default of 1, the text 1.000000001 differs by 1e-9 and
        // empties the slot, while 1.0000001 differs by 1e-7 and is stored.
        if (std::fabs(number - defaultNumber) <= 1e-8) {
            deleteCheckedObject(object);
            owner->SetParam(slot, nullptr);
            return true;
        }
    }
    listBefore(object, owner, false);
    owner->SetParam(slot, object);
    return object->TypeCode() == kValueType || object->Update();
}

bool attachStringParameter(dmsPassport* owner, int slot, const std::string& text)
{
    auto* string = new dmsStringDef();
    const bool stored = string->SetText(text);  // a double quote is refused with its message
    listBefore(string, owner, true);
    owner->SetParam(slot, string);
    // Update stands first so that it runs even when the text was refused. The string object is in
    // the slot in both cases, and false leaves it to the caller to roll back.
    return string->Update() && stored;
}

// ---- picking ----

void startScalarPick(bool simpleOnly, const std::optional<Unit>& expected)
{
    // The conditions are set before the broadcast, because a receiver may call the filter at once.
    g_pickSimpleOnly = simpleOnly;
    g_pickExpectedUnit = expected;
    broadcastPick(kScalarType, &isScalarPick);
}

void startSensorPick(const std::optional<Unit>& expected)
{
    // The simple-value condition is left as it was, since isSensorPick does not read it.
    g_pickExpectedUnit = expected;
    broadcastPick(kSensorPickType, &isSensorPick);
}

void startFunctionPick() { broadcastPick(kFunctionType, &isFunctionPick); }

// A silent test for candidates: it returns false without logging, and pickedScalar gives the
// reasons once an object has been chosen.
bool isScalarPick(dmsPassport* candidate)
{
    if (!candidate)
        return false;
    // The type comes from the target, so a reference to a scalar can be picked like the scalar
    // itself.
    const int type = candidate->GetTarget()->TypeCode();
    if (type != kScalarType && type != kValueType)
        return false;
    if (g_pickSimpleOnly && !isSimpleValue(candidate))
        return false;
    return unitFits(candidate, g_pickExpectedUnit);
}

bool isSensorPick(dmsPassport* candidate)
{
    return candidate && candidate->GetTarget()->TypeCode() == kSensorType && unitFits(candidate, g_pickExpectedUnit);
}

bool isFunctionPick(dmsPassport* candidate) { return candidate && candidate->GetTarget()->TypeCode() == kFunctionType; }

PickedReference pickedScalar(dmsPassport* object, bool simpleOnly, const std::optional<Unit>& expected)
{
    PickedReference picked;
    // Without an object the result stays at its defaults and nothing is logged.
    if (!object)
        return picked;
    const std::string name = fullNameText(object);
    const int type = object->GetTarget()->TypeCode();
    if (type != kScalarType && type != kValueType) {
        logErrorArg(4, 117, name);
        return picked;
    }
    if (simpleOnly && !isSimpleValue(object)) {
        logErrorArg(4, 124, name);
        return picked;
    }
    if (!unitFits(object, expected)) {
        // unitFits fails only when a unit is expected, so expected can be dereferenced here.
        logUnitMismatch(name, unitOf(object), *expected, 113, 114, 115);
        return picked;
    }
    picked.ok = true;
    picked.name = name;
    picked.units = {unitOf(object)};
    return picked;
}

PickedReference pickedSensor(dmsPassport* object, const std::optional<Unit>& expected)
{
    PickedReference picked;
    if (!object)
        return picked;
    const std::string name = fullNameText(object);
    if (object->GetTarget()->TypeCode() != kSensorType) {
        logErrorArg(4, 119, name);
        return picked;
    }
    if (!unitFits(object, expected)) {
        logUnitMismatch(name, unitOf(object), *expected, 127, 128, 129);
        return picked;
    }
    picked.ok = true;
    picked.name = name;
    picked.units = {unitOf(object)};
    return picked;
}

PickedReference pickedFunction(dmsPassport* object)
{
    PickedReference picked;
    if (!object)
        return picked;
    const std::string name = fullNameText(object);
    auto* function = dynamic_cast<dmsFunction*>(object->GetTarget());
    if (object->GetTarget()->TypeCode() != kFunctionType || !function) {
        logErrorArg(4, 131, name);
        return picked;
    }
    picked.ok = true;
    picked.name = name;
    // The unit of the function's value comes first and the argument units follow in order, so a
    // function of two arguments gives three entries.
    picked.units.push_back(function->ValueUnit());
    for (const Unit& unit : function->ArgumentUnits())
        picked.units.push_back(unit);
    return picked;
}

// ---- readers ----

std::string nameOrFreeName(dmsPassport* object)
{
    if (!object)
        return {};
    if (!object->IsUnnamed())
        return object->GetName();
    // The free name is a proposal and is not given to the object; until it is applied, a second
    // call can return the same one.
    return makeUniqueObjectName(object->TypeCode());
}

std::vector<std::string> otherCommandNames(const dmsPassport* leftOut)
{
    std::vector<std::string> names;
    dmsObjectStore* s = store();
    if (!s)
        return names;
    // Reads the collected model lists, not the object list, so it reflects the last collection,
    // such as the one commitDialogChanges starts. Unnamed commands and those that cannot be nested
    // are passed over.
    for (dmsPassport* object : s->modelLists.commands) {
        auto* command = dynamic_cast<dmsCommand*>(object);
        if (!command || object == leftOut || !command->CanBeNested() || object->IsUnnamed())
            continue;
        names.push_back(object->GetName());
    }
    return names;
}

int flagValueOf(dmsPassport* object)
{
    if (object && object->TypeCode() == kFlagType)
        if (auto* flag = dynamic_cast<dmsFLAG*>(object))
            return flag->FlagValue();
    // Null and objects of another type end here. The returned 1 is a fallback that looks like an
    // ordinary flag value, so the logged message is the sole sign of failure.
    logError(4, 106);
    return 1;
}

dmsPassport* asValueList(dmsPassport* object)
{
    // An empty slot is an accepted state and gives null silently; an object of another type gives
    // null with a message.
    if (!object)
        return nullptr;
    if (object->TypeCode() == kValueListType)
        return object;
    logError(4, 120);
    return nullptr;
}

std::string fullNameOfType(dmsPassport* object, int typeCode)
{
    if (!object)
        return {};
    if (object->TypeCode() == typeCode)
        return fullNameText(object);
    // A present object of the wrong type gives an empty text as an empty slot does, but with a
    // message for the types listed here.
    switch (typeCode) {
    case kSensorType: logError(4, 121); break;
    case kFunctionType: logErrorArg(4, 131, fullNameText(object)); break;
    case kScalarType: logError(4, 104); break;
    case kCommandType: logError(4, 122); break;
    default: break;
    }
    return {};
}

double scalarValueOf(dmsPassport* object)
{
    // Unlike fullNameOfType, a null object is logged as well, because 0.0 alone could be taken for
    // a real value.
    if (object && (object->TypeCode() == kValueType || object->TypeCode() == kScalarType))
        return variableValue(object);
    logError(4, 104);
    return 0.0;
}

std::string scalarValueTextOf(dmsPassport* object)
{
    if (object && (object->TypeCode() == kValueType || object->TypeCode() == kScalarType))
        return object->GetRefText();
    logError(4, 104);
    return {};
}

std::string stringTextOf(dmsPassport* object)
{
    if (object && object->TypeCode() == kStringType)
        if (auto* string = dynamic_cast<dmsString*>(object))
            return string->Text();
    logError(4, 105);
    return {};
}

// ---- readers of the model language ----

dmsPassport* parseObjectText(const std::string& text, int typeCode)
{
    int line = 0;
    int column = 0;
    dmsPassport* object = ParseInModel(typeCode, -1, text, line, column, nullptr, -1);
    // The second attempt accepts any type, so the result may differ from the type asked for, and a
    // caller that needs a certain type has to test it.
    if (!object && typeCode != kAnyType)
        object = ParseInModel(kAnyType, -1, text, line, column, nullptr, -1);
    return object;
}

dmsPassport* parseScalarText(const std::string& text)
{
    // The count before reading shows whether the reader logged a reason. If it did not, 112 is
    // logged, so that each null result has a message for failedCheck to point at.
    const std::uint64_t logged = messageCount();
    int line = 0;
    int column = 0;
    dmsPassport* object = ParseInModel(kScalarType, -1, text, line, column, nullptr, -1);
    if (!object) {
        if (messageCount() == logged) {  // the reader gave nothing and said nothing
            logError(4, 112);
            addMessageArg(text);
        }
        return nullptr;
    }
    // A reference is updated before it is handed out, so that a caller does not test its unit in
    // the state the reader left it.
    if (object->MethodCode() == kReferenceMethod)
        object->Update();
    return object;
}

// ---- checks ----

CheckResult failedCheck()
{
    CheckResult result;
    result.ok = false;
    const std::uint64_t count = messageCount();
    // The index of the newest message: with five messages logged it is 4. An empty log gives 0
    // instead of wrapping below zero.
    result.messageIndex = count ? count - 1 : 0;
    return result;
}

CheckResult checkFunctionName(const std::string& text, std::vector<Unit>& units)
{
    const std::string name = trimmed(text);
    // An empty cell passes and leaves units as the caller had them; the old units are replaced
    // once the name has proved to be a function.
    if (name.empty())
        return {};
    dmsPassport* object = findByName(name);
    if (!object) {
        logErrorArg(4, 130, name);
        return failedCheck();
    }
    auto* function = dynamic_cast<dmsFunction*>(object);
    if (object->TypeCode() != kFunctionType || !function) {
        logErrorArg(4, 131, name);
        return failedCheck();
    }
    units.clear();
    units.push_back(function->ValueUnit());
    for (const Unit& unit : function->ArgumentUnits())
        units.push_back(unit);
    return {};
}

CheckResult checkNewName(const std::string& typed, const std::string& saved)
{
    return validateNewObjectName(typed, saved) ? CheckResult{} : failedCheck();
}

CheckResult checkPlainScalarName(const std::string& text, std::optional<Unit>& unit)
{
    const std::string name = trimmed(text);
    if (name.empty())
        return {};
    dmsPassport* object = findByName(name);
    if (!object) {
        logErrorArg(4, 116, name);
        return failedCheck();
    }
    // The object's own type is compared, without the step through namedType, so a named value
    // object is refused here with 117.
    if (object->TypeCode() != kScalarType) {
        logErrorArg(4, 117, name);
        return failedCheck();
    }
    if (!isSimpleValue(object)) {
        logErrorArg(4, 124, name);
        return failedCheck();
    }
    // The unit is written on success alone; after an empty or refused name it still holds what the
    // caller put in.
    unit = unitOf(object);
    return {};
}

CheckResult checkObjectReference(const std::string& text, const std::optional<Unit>& expected)
{
    const std::string value = trimmed(text);
    if (value.empty())
        return {};
    dmsObjectStore* s = store();
    // The objects present before the reading, kept to tell an object the text made from one it
    // merely named.
    std::unordered_set<const dmsPassport*> before;
    if (s)
        before.insert(s->objectList.Objects().begin(), s->objectList.Objects().end());
    dmsPassport* object = parseScalarText(value);
    if (!object)
        return failedCheck();
    // A bare name gives the named object itself: it is checked, never deleted.
    const bool owned = !before.count(object);
    CheckResult result;
    // A reference passes this test even when it does not count as a simple value; its unit is
    // still checked below.
    if (!isSimpleValue(object) && object->MethodCode() != kReferenceMethod) {
        logErrorArg(4, 108, value);
        result = failedCheck();
    } else if (!unitFits(object, expected)) {
        if (hasDimension(*expected))
            logErrorArgs2(4, 110, unitToString(unitOf(object)), unitToString(*expected));
        else
            logErrorArg(4, 109, unitToString(unitOf(object)));
        result = failedCheck();
    }
    // Deletion comes last because the messages above read the object's unit. It happens after a
    // passed check too: the object was made for the check alone.
    if (owned)
        deletePassportTree(object);
    return result;
}

CheckResult sensorNameUnit(const std::string& text, std::optional<Unit>& unit)
{
    const std::string name = trimmed(text);
    if (name.empty())
        return {};
    dmsPassport* object = findByName(name);
    if (!object) {
        logErrorArg(4, 118, name);
        return failedCheck();
    }
    if (object->TypeCode() != kSensorType) {
        logErrorArg(4, 119, name);
        return failedCheck();
    }
    unit = unitOf(object);
    return {};
}

CheckResult checkSensorName(const std::string& text, const std::optional<Unit>& expected)
{
    std::optional<Unit> unit;
    const CheckResult found = sensorNameUnit(text, unit);
    // A failed name, an empty cell and a missing expectation end here; in the empty cell unit has
    // stayed unset.
    if (!found.ok || !unit || !expected)
        return found;
    // sensorNameUnit hands back just the unit, so the object is looked up again; the name has
    // already been found and has the sensor type.
    dmsPassport* object = findByName(trimmed(text));
    if (unitFits(object, expected))
        return {};
    logUnitMismatch(trimmed(text), *unit, *expected, 127, 128, 129);
    return failedCheck();
}

CheckResult checkStringText(const std::string& text)
{
    // Refuses in the cell the double quote that SetText would refuse when attachStringParameter
    // stores the text.
    if (trimmed(text).find('"') == std::string::npos)
        return {};
    logError(4, 134);
    return failedCheck();
}

CheckResult checkUnitText(const std::string& text, const std::optional<Unit>& expected)
{
    std::string unitText = trimmed(text);
    if (unitText.empty())
        return {};
    // The unit may stand in brackets after a number: in "5 [mm]" the brackets are at 2 and 5, so 5
    // - 2 - 1 = 2 characters are taken from 3 on, "mm". Without a proper pair the whole text is
    // read as a unit.
    const auto open = unitText.find('[');
    const auto close = unitText.rfind(']');
    if (open != std::string::npos && close != std::string::npos && open < close)
        unitText = unitText.substr(open + 1, close - open - 1);
    const ParsedUnit parsed = parseUnitExpression(unitText);
    if (!parsed.ok) {
        logErrorArg(4, 133, unitText);
        return failedCheck();
    }
    // The exponents alone are compared, so another unit of the expected dimension passes. When a
    // dimensionless unit is expected, the message names just the unit that was typed.
    if (expected && expected->exponents != parsed.unit.exponents) {
        if (hasDimension(*expected))
            logErrorArgs2(4, 110, unitToString(parsed.unit), unitToString(*expected));
        else
            logErrorArg(4, 109, unitToString(parsed.unit));
        return failedCheck();
    }
    return {};
}

}  // namespace vd::window
