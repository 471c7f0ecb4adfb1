#include "PrePostUI/dlgs/editing/ValueListText.h"

#include <cmath>
#include <vector>

#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"
#include "model/lists/NumericLists.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"

namespace vd::window {

namespace {

constexpr int kScalarType = 1021;

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        if (comma == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// An object of the user's own, with a name of its own (a list element's place "[n]" is no name).
bool isNamed(const dmsPassport* object)
{
    if (!object || object->IsUnnamed() || objectNameText(object).empty())
        return false;
    const std::string name = fullNameText(object);
    return !name.empty() && name.front() != '[';
}

// A bound, a step or an item: a named object by its full name, so that the text refers to it again; an unnamed
// expression (1/3, 2*a) as it reads, as the model text writes it; any other unnamed one by its value with unit.
// Printed as its value, an expression would come back as a number rounded to six digits, cut loose from the
// scalars it refers to. An expression with a comma (a function of several arguments) would be split as items are,
// so it keeps the value form.
std::string numberText(dmsPassport* object)
{
    if (isNamed(object))
        return fullNameText(object);
    if (object && object->TypeCode() == kScalarType) {
        const std::string expression = trimmed(std::string(object->GetRefText()));
        if (!expression.empty() && expression.front() != '[' && expression.find(',') == std::string::npos)
            return expression;
    }
    return trimmed(variableValueText(object));
}

dmsList* innerList(dmsPassport* list) { return list ? dynamic_cast<dmsList*>(list->GetParamRaw(0)) : nullptr; }

std::string joinedItems(dmsList* items, std::string (*text)(dmsPassport*))
{
    std::string out;
    if (!items)
        return out;
    for (int i = 0; i < items->Size(); ++i) {
        if (i > 0)
            out += ", ";
        out += text(items->GetParamRaw(i));
    }
    return out;
}

}  // namespace

std::string valueListText(dmsPassport* object)
{
    if (!object)
        return {};
    if (dynamic_cast<dmsEnumList*>(object) && object->MethodCode() == methodcode::DEFINE && !isNamed(object))
        return joinedItems(innerList(object), &valueItemText);
    return valueItemText(object);
}

std::string valueItemText(dmsPassport* object)
{
    if (!object)
        return {};
    // A named list or range is one item: it is referred to by its name.
    if (isNamed(object) && object->TypeCode() == typecode::OBJ_LIST)
        return fullNameText(object);
    switch (object->TypeCode()) {
    case typecode::VALUE:
    case typecode::SENSOR:
    case typecode::SCALAR: return numberText(object);
    case typecode::OBJ_LIST: break;
    default: return {};
    }
    if (object->MethodCode() == methodcode::LIST_RANGE)
        return "range(" + numberText(object->GetParamRaw(0)) + ", " + numberText(object->GetParamRaw(1)) + ", " +
               numberText(object->GetParamRaw(2)) + ")";
    if (object->MethodCode() == methodcode::LIST_RANGE_LG) {
        dmsPassport* steps = object->GetParamRaw(2);
        const std::string third = isNamed(steps)
                                      ? fullNameText(steps)
                                      : std::to_string(static_cast<long long>(std::trunc(variableValue(steps))));
        return "rangeLg(" + numberText(object->GetParamRaw(0)) + ", " + numberText(object->GetParamRaw(1)) + ", " +
               third + ")";
    }
    return "list(" + joinedItems(innerList(object), &numberText) + ")";
}

namespace {

bool parseValueListText(int n, const std::string& given, dmsPassport* owner)
{
    if (!owner)
        return false;
    const std::string text = trimmed(given);
    if (text.empty())
        return owner->SetParam(n, nullptr);
    // The depth is checked first: a text whose parentheses do not balance is refused before anything is made.
    int depth = 0;
    for (char c : text) {
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (depth < 0)
            return false;
    }
    if (depth != 0)
        return false;

    NewEnumList made;
    std::string::size_type start = 0;
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        const char c = text[i];
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c != ',' || depth != 0)
            continue;
        if (!made.list)
            made = attachNewEnumList(n, kScalarType, owner);
        if (!parseValueItem(made.items->Size(), text.substr(start, i - start), made.items))
            return false;
        start = i + 1;
    }
    if (!made.list)
        return parseValueItem(n, text, owner);
    if (!parseValueItem(made.items->Size(), text.substr(start), made.items))
        return false;
    return made.list->Update();
}

}  // namespace

// A scalar named in the list that stands after the owner would be written into the model text as nothing: the
// list is refused, naming it.
bool parseValueList(int n, const std::string& given, dmsPassport* owner)
{
    return parseValueListText(n, given, owner) && refersOnlyBack(owner, n);
}

bool parseValueItem(int n, const std::string& text, dmsPassport* owner)
{
    const std::string t = trimmed(text);
    const auto open = t.find('(');
    const auto close = t.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        const std::string head = trimmed(t.substr(0, open));
        const std::string inner = trimmed(t.substr(open + 1, close - open - 1));
        if (head == "rangeLg")
            return makeValueRange(n, inner, true, owner);
        if (head == "range")
            return makeValueRange(n, inner, false, owner);
        if (head == "list")
            return makeValueList(n, inner, owner);
    }
    if (owner->TypeCode() == typecode::COMMAND)
        return makeValueList(n, t, owner);
    return attachValueFromText(n, t, kScalarType, owner, 0);
}

bool makeValueRange(int n, const std::string& inner, bool logarithmic, dmsPassport* owner)
{
    const std::vector<std::string> parts = splitAtCommas(inner);
    if (parts.size() < 3)
        return false;
    dmsPassport* range = logarithmic ? static_cast<dmsPassport*>(new dmsListRangeLg()) : new dmsListRange();
    registerSubObject(range, owner, true);
    owner->SetParam(n, range);
    for (int i = 0; i < 3; ++i)
        if (!attachValueFromText(i, trimmed(parts[static_cast<std::size_t>(i)]), kScalarType, range, 0))
            return false;
    return range->Update();
}

bool makeValueList(int n, const std::string& inner, dmsPassport* owner)
{
    const std::vector<std::string> parts = splitAtCommas(inner);
    const NewEnumList made = attachNewEnumList(n, kScalarType, owner);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!attachValueFromText(static_cast<int>(i), trimmed(parts[i]), kScalarType, made.items, 0))
            return false;
    return made.list->Update();
}

}  // namespace vd::window
