/*
 * Turns cell text into a status code by finding the object it names, or parsing it, and testing
 * kind, position and unit; the same unit also turns objects back into cell text. The reference
 * checks stop at the first failed test, so one text gets one status. Name lookups go to the
 * current store, so a result can change when the model does. The file's only lasting state is the
 * stack of pick limits, which dialogs push and remove and which isPickable reads from the top.
 */
#include "PrePostUI/dlgs/editing/CellChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/editing/ParsedObject.h"
#include "base/MessageLog.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/variables/dmsSensor.h"

namespace vd::window {

namespace {

constexpr int kForceType = 1014;
constexpr int kFunctionType = 1020;
constexpr int kScalarType = 1021;
constexpr int kValueListType = 1041;
constexpr int kValueType = 84;
constexpr int kStringType = 1022;
constexpr int kReferenceMethod = 7;
constexpr int kTableFunctionMethod = 3666;

// Pointers to limits their dialogs own, the newest last. A limit must be released before it is
// destroyed, because isPickable dereferences the last entry.
std::vector<const PickLimit*>& activeLimits()
{
    static std::vector<const PickLimit*> limits;
    return limits;
}

dmsPassport* findByName(const std::string& text) { return findObjectByName(text); }

// In Windows-1251 the letters Ё and ё stand apart at 0xA8 and 0xB8, while the other Russian
// letters fill 0xC0 to 0xFF. The argument must be unsigned: as a negative char, a Russian letter
// would fail all these comparisons.
bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$' || c == '_' || c == 0xA8 || c == 0xB8 ||
           c >= 0xC0;
}

// Shared body of the scalar and sensor checks; the caller supplies the two codes that differ. Kind
// is tested before position, so an object of the wrong class listed after the command reports the
// wrong class. The unit is filled in only together with the valid status.
template <class Kind>
ReferenceCheck checkVariableCell(const std::string& text, const PickLimit& limit, int wrongKind, int after)
{
    ReferenceCheck result;
    if (text.empty())
        return result;
    dmsPassport* object = findByName(text);
    if (!object) {
        result.status = kCellNoObject;
        return result;
    }
    auto* variable = dynamic_cast<Kind*>(object);
    if (!variable) {
        result.status = wrongKind;
        return result;
    }
    if (!limit.allows(object)) {
        result.status = after;
        return result;
    }
    result.status = kCellValid;
    result.unit = variable->VariableUnit();
    return result;
}

}  // namespace

// Gives null for an empty name or when no store is current. A name with a dot or bracket skips the
// root's table, and a plain name missing from that table still gets the store's own search.
dmsPassport* findObjectByName(const std::string& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || name.empty())
        return nullptr;
    if (name.find_first_of(".[") == std::string::npos && store->Root())
        if (dmsPassport* named = dmsNameTable::Find(store->Root()->GetNameTable(), name))
            return named;
    return store->FindByName(name);
}

const std::string& cellStatusTip(int status)
{
    // Static, like the table below, because the function returns a reference that must outlive the
    // call.
    static const std::string empty;
    if (status == kCellEmpty || status == kCellValid || status == kCellNotApplicable)
        return empty;
    static const std::unordered_map<int, std::string> tips = {
        {2, "Ссылка на несуществующий объект"},
        {3, "Объект не является скаляром"},
        {4, "Объект не является датчиком"},
        {5, "Объект не является функцией"},
        // The force-element table's codes: without a text a refused cell would not say why.
        {6, "Объект не является силовым элементом"},
        {7, "Силовой элемент другого метода: нагрузки совместного расчёта не принимает"},
        {8, "Скаляр определён после команды"},
        {9, "Датчик определён после команды"},
        {10, "Функция определена после команды"},
        {11, "Силовой элемент определён после команды"},
        {12, "В таблице уже есть ссылки на скаляр"},
        {13, "В таблице уже есть ссылки на датчик"},
        {14, "Некорректное имя"},
        {15, "Некорректное числовое значение"},
        {16, "В значении скаляра не должно быть выражения или ссылки на другой объект"},
        {17, "Несовместимые единицы измерения"},
        {18, "В значении скаляра не должно быть единиц измерения"},
    };
    const auto found = tips.find(status);
    return found == tips.end() ? empty : found->second;
}

bool PickLimit::allows(const dmsPassport* object) const { return object && allows(object->ListOrdinal()); }

// With limits A and B active, activating A again gives B, A: the old entry goes first, so a limit
// is never listed twice and one release removes it completely.
void activatePickLimit(const PickLimit* limit)
{
    if (!limit)
        return;
    releasePickLimit(limit);
    activeLimits().push_back(limit);
}

// Removes the limit wherever it stands, so dialogs may close in any order. Releasing a limit that
// isn't listed does nothing.
void releasePickLimit(const PickLimit* limit)
{
    auto& limits = activeLimits();
    limits.erase(std::remove(limits.begin(), limits.end(), limit), limits.end());
}

// Only the newest limit decides; the older ones beneath it are not consulted. With no limit active
// every ordinal passes.
bool isPickable(int ordinal)
{
    const auto& limits = activeLimits();
    return limits.empty() || limits.back()->allows(ordinal);
}

ReferenceCheck checkScalarCell(const std::string& text, const PickLimit& limit)
{
    return checkVariableCell<dmsScalar>(text, limit, kCellNotScalar, kCellScalarAfter);
}

ReferenceCheck checkSensorCell(const std::string& text, const PickLimit& limit)
{
    return checkVariableCell<dmsSensor>(text, limit, kCellNotSensor, kCellSensorAfter);
}

// The method is tested last, so a force element of another method that also lies past the bound
// shows 11, not 7.
int checkForceCell(const std::string& text, const PickLimit& limit)
{
    if (text.empty())
        return kCellEmpty;
    dmsPassport* object = findByName(text);
    if (!object)
        return kCellNoObject;
    if (object->TypeCode() != kForceType)
        return kCellNotForce;
    if (!limit.allows(object))
        return kCellForceAfter;
    return object->MethodCode() == 1727 || object->MethodCode() == 1728 ? kCellValid : kCellForceMethod;
}

// Unlike the force check, a wrong method here gives the same status as a wrong type, and both come
// before the bound.
int checkFunctionCell(const std::string& text, const PickLimit& limit)
{
    if (text.empty())
        return kCellEmpty;
    dmsPassport* object = findByName(text);
    if (!object)
        return kCellNoObject;
    if (object->TypeCode() != kFunctionType || object->MethodCode() != kTableFunctionMethod)
        return kCellNotFunction;
    return limit.allows(object) ? kCellValid : kCellFunctionAfter;
}

int checkValueCell(const std::string& text, const Unit& expected, int referenceStatus, const PickLimit& limit)
{
    // Without a valid reference there is no unit to compare with, so the value cell stays neutral
    // and the error shows in the reference cell alone.
    if (text.empty() || referenceStatus != kCellValid)
        return kCellEmpty;
    ParsedObject parsed(kScalarType, text);
    dmsPassport* object = parsed.get();
    if (!object)
        return kCellBadNumber;
    // A name, or a reference to a named object: the object named must come before the bound.
    dmsPassport* named = nullptr;
    if (!parsed.owned())
        named = object;
    else if (object->MethodCode() == kReferenceMethod) {
        // The parsed reference is verified before its parameter is read. If parameter 0 is empty
        // the target serves instead, unless the target is the object itself, which means that
        // nothing was named.
        object->Verify();
        named = object->GetParam(0);
        if (!named)
            named = TargetOf(object) != object ? TargetOf(object) : nullptr;
        if (!named)
            return kCellNotScalar;
    }
    if (named) {
        if (!limit.allows(named))
            return kCellScalarAfter;
        dmsBaseVariable* variable = AsVariable(named);
        return variable && variable->MatchUnit(expected) ? kCellValid : kCellUnitMismatch;
    }
    // What is left names no object. Anything other than a plain number object, such as an
    // expression, is refused with 16.
    auto* value = dynamic_cast<dmsValue*>(object);
    if (!value)
        return kCellNotPlain;
    return value->MatchUnit(expected) ? kCellValid : kCellUnitMismatch;
}

// Passes a valid reference status so that the value check doesn't stop at its first test. Against
// a dimensionless unit a mismatch means the value carries a unit, hence 17 becomes 18; other codes
// pass through.
int checkFactorCell(const std::string& text, const PickLimit& limit)
{
    const int status = checkValueCell(text, Unit{}, kCellValid, limit);
    return status == kCellUnitMismatch ? kCellHasUnit : status;
}

int dimensionlessValueStatus(const std::string& text, const PickLimit& limit)
{
    if (text.empty())
        return kCellEmpty;
    // A named object that is no scalar or value is caught here as 3. Left to the factor check, a
    // name that is no variable would come out as a unit mismatch and show 18.
    if (dmsPassport* object = findByName(text)) {
        const int type = object->GetTarget()->TypeCode();
        if (type != kScalarType && type != kValueType)
            return kCellNotScalar;
    }
    return checkFactorCell(text, limit);
}

// Typed text "1, 2" is parsed as "list(1, 2)". Text that doesn't parse gives false before Verify
// is called.
bool isValidListText(const std::string& text)
{
    ParsedObject parsed(kValueListType, "list(" + text + ")");
    return parsed.get() && parsed.get()->Verify();
}

std::string fullNameText(const dmsPassport* object)
{
    if (!object)
        return {};
    std::string name;
    object->GetFullName(name, '.', nullptr);
    return name == "[*]" ? std::string() : name;
}

std::string variableValueText(dmsPassport* object)
{
    dmsBaseVariable* variable = object ? dynamic_cast<dmsBaseVariable*>(object) : nullptr;
    if (!variable)
        return "0";
    // A number keeps the form it was typed or read in ("1e-4" stays "1e-4", "900 [N/m]" keeps its unit), as
    // the model text writes it.
    if (auto* number = dynamic_cast<dmsValue*>(variable); number && !number->Text().empty())
        return number->Text();
    double value = 0;
    variable->Value(value);
    // The table is searched in order and the first matching entry wins. A stored 2500 with a
    // matching factor of 1000 prints as 2.5 and that entry's symbol; without a match the value is
    // printed undivided. Either way six significant digits remain.
    const Unit unit = variable->VariableUnit();
    char number[64];
    for (const UnitSymbolEntry& entry : unitSymbolTable)
        if (entry.quantityCode == unit.quantityCode && std::fabs(entry.factor - unit.factor) <= 1e-8) {
            std::snprintf(number, sizeof number, "%.6g", value / entry.factor);
            return std::string(number) + " [" + entry.symbol + "]";
        }
    std::snprintf(number, sizeof number, "%.6g", value);
    std::string formatted;
    formatUnit(unit, formatted);
    return std::string(number) + " " + formatted;
}

namespace {

// A list that holds a value of its own (a number typed into a cell of a command's list) gives it its place as
// its name, "[1]", "[2]" ..., for references into the list. That name is no name the user gave: such a value is
// shown by its value, or the cell would show "[1]" and read back as a reference to an object that is not there.
bool namedByItsPlaceInAList(dmsPassport* object)
{
    if (!dynamic_cast<dmsBaseVariable*>(object))
        return false;
    // "[12]" qualifies: the first non-digit after the opening bracket is the last character. "[]"
    // is too short, and "[*]" fails because its non-digit comes earlier.
    const std::string& name = object->GetName();
    return name.size() > 2 && name.front() == '[' && name.back() == ']' &&
           name.find_first_not_of("0123456789", 1) == name.size() - 1;
}

}  // namespace

// The status is always valid, and a null object gives the text "0". Callers whose slot may be
// empty must test for null themselves.
CellEntry objectCellText(dmsPassport* object)
{
    CellEntry entry;
    if (object && !object->IsUnnamed() && !namedByItsPlaceInAList(object))
        entry.text = fullNameText(object);
    else
        entry.text = variableValueText(object);
    return entry;
}

std::string objectNameText(const dmsPassport* object) { return object ? object->GetName() : std::string(); }

std::string objectRemarkText(const dmsPassport* object) { return object ? object->Caption() : std::string(); }

// Both the class and the type code must match, so a string-class object of another type gives an
// empty text.
std::string stringObjectText(const dmsPassport* object)
{
    const auto* string = dynamic_cast<const dmsString*>(object);
    return string && object->TypeCode() == kStringType ? string->Text() : std::string();
}

double variableValue(dmsPassport* object)
{
    auto* variable = dynamic_cast<dmsBaseVariable*>(object);
    double value = 0.0;
    if (!variable || !variable->Value(value))
        return 0.0;
    return value;
}

// Stays invalid, with zero value and empty unit text, when the object is no variable.
VariableReading variableReading(dmsPassport* object)
{
    VariableReading reading;
    auto* variable = dynamic_cast<dmsBaseVariable*>(object);
    if (!variable)
        return reading;
    variable->Value(reading.value);
    const Unit unit = variable->VariableUnit();
    std::string text = unitToString(unit);
    // Cuts from the first opening to the last closing bracket and then trims blanks: "[ N/m ]"
    // becomes "N/m". Text without such a pair is only trimmed.
    const auto open = text.find('[');
    const auto close = text.rfind(']');
    if (open != std::string::npos && close != std::string::npos && close > open)
        text = text.substr(open + 1, close - open - 1);
    const auto first = text.find_first_not_of(' ');
    reading.unitText =
        first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
    reading.quantityCode = unit.quantityCode;
    reading.valid = true;
    return reading;
}

// The name is filled in even when the object turns out to be no variable; the unit then stays at
// its default.
NameAndUnit referenceNameAndUnit(dmsPassport* variable)
{
    NameAndUnit out;
    if (!variable)
        return out;
    out.name = fullNameText(variable);
    if (dmsBaseVariable* v = AsVariable(variable))
        out.unit = v->VariableUnit();
    return out;
}

// Tests the target, so a reference is judged by the object it leads to.
bool isSimpleValue(dmsPassport* object)
{
    if (!object)
        return false;
    dmsPassport* target = object->GetTarget();
    if (dynamic_cast<dmsValue*>(target))
        return true;
    auto* scalar = dynamic_cast<dmsScalar*>(target);
    return scalar && scalar->CanBeVaried();
}

bool isFlagValue(const dmsPassport* object, int flagCode)
{
    const auto* flag = dynamic_cast<const dmsFLAG*>(object);
    return flag && flag->FlagValue() == flagCode;
}

// Digits may follow but not lead: "F1" passes, "1F" doesn't. Dots, brackets and blanks are
// refused, which keeps own names distinct from dotted paths.
bool isWellFormedName(const std::string& name)
{
    if (name.empty() || !isNameStart(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin() + 1, name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return isNameStart(u) || (u >= '0' && u <= '9');
    });
}

// Blanks around the typed text are ignored. The saved name must pass before the lookup, or the
// edited object would find itself and report its own name as taken.
bool validateNewObjectName(const std::string& typed, const std::string& saved)
{
    const auto first = typed.find_first_not_of(" \t\r\n");
    const std::string name =
        first == std::string::npos ? std::string() : typed.substr(first, typed.find_last_not_of(" \t\r\n") - first + 1);
    if (name == saved || name.empty())
        return true;
    if (!isWellFormedName(name)) {
        logError(4, 107);
        addMessageArg(name);
        return false;
    }
    if (findByName(name)) {
        logError(4, 5);
        addMessageArg(name);
        return false;
    }
    return true;
}

}  // namespace vd::window
