/*
 * Turns the parameter slots of a construction into typed inputs, numbers and frames. The slot
 * functions choose objects by kind at binding time, and the readers fetch current values and
 * positions when a result is computed. BindingSnapshot records which objects were bound, so that a
 * later computation can tell whether the slots still hold them. Positions of points other than
 * nodes come through one shared reader, which has to be installed first.
 */
#include "geometry/construction/VectorInputs.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "geometry/construction/BaseGeom.h"
#include "model/core/CoreServices.h"
#include "model/core/PosTraceCheck.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace {

// While this is null, PointPosition fails for anything but a node.
PointPositionReader g_pointReader = nullptr;

}  // namespace

// An omitted parameter may be an empty slot or an unnamed internal object; a named internal object
// counts as given.
bool IsUnsetParameter(const dmsPassport* object) { return !object || (object->IsInternal() && object->IsUnnamed()); }

// The resolved target is tried first, so a reference yields the flag it points to. 0 means unset
// as well as "not a flag", so callers that must tell these apart check IsUnsetParameter
// themselves.
int FlagCode(dmsPassport* object)
{
    if (IsUnsetParameter(object))
        return 0;
    const auto* flag = dynamic_cast<const dmsFlagHolder*>(object->GetResolvedTarget());
    if (!flag)
        flag = dynamic_cast<const dmsFlagHolder*>(object);
    return flag ? flag->FlagValue() : 0;
}

int FlagStyle(dmsPassport* object, int unset, std::initializer_list<FlagStyleRow> rows, int fallback)
{
    // Tested before the code is looked up, because FlagCode answers 0 for an unset parameter and a
    // row with flag 0 would then match. Among rows with equal flags the first one wins.
    if (IsUnsetParameter(object))
        return unset;
    const int code = FlagCode(object);
    for (const FlagStyleRow& row : rows)
        if (row.flag == code)
            return row.style;
    return fallback;
}

BaseGeom* SlotGeom(const dmsPassport& owner, int index, int typeCode)
{
    dmsPassport* object = owner.GetParam(index);
    // The type is checked on the object in the slot, before it is resolved; what is returned is
    // the resolved object, which may be a different one.
    if (!object || object->TypeCode() != typeCode)
        return nullptr;
    return object->AsResolvedBaseGeom();
}

BaseGeom* SlotPoint(const dmsPassport& owner, int index)
{
    // A node stands wherever a point is asked for.
    if (BaseGeom* point = SlotGeom(owner, index, dmsType::BASE_POINT))
        return point;
    return SlotGeom(owner, index, dmsType::BASE_NODE);
}

dmsPassport* SlotValue(const dmsPassport& owner, int index)
{
    dmsPassport* object = owner.GetParam(index);
    return object && AsVariable(object) ? object : nullptr;
}

// Lets NaN through as a valid reading, unlike ReadValue.
bool ReadRawValue(dmsPassport* value, double& out)
{
    dmsBaseVariable* variable = AsVariable(value);
    return variable && variable->CurrentValue(out);
}

bool ReadValue(dmsPassport* value, double& out)
{
    dmsBaseVariable* variable = AsVariable(value);
    // When the value is NaN the answer is false, yet out has already been overwritten with it.
    return variable && variable->CurrentValue(out) && !std::isnan(out);
}

bool ValueHasDimensionOf(dmsPassport* value, const char* unitText)
{
    // A unit text that cannot be parsed sets no condition, so any value passes.
    const ParsedUnit expected = parseUnitExpression(unitText);
    if (!expected.ok)
        return true;
    // A plain number takes the expected unit here (its text gains it); anything else must have it.
    if (dmsBaseVariable* variable = AsVariable(value))
        return variable->MatchUnit(expected.unit);
    ModelUnit actual;
    if (!value || !value->GetUnit(actual))
        actual = ModelUnit{};  // an object without a unit counts as a pure number
    return actual.sameDimension(expected.unit);
}

// Not a pure query: the check may give a plain number the expected unit. The actual unit is read
// again only for the message.
bool CheckValueDimension(dmsPassport* value, const dmsPassport& user, const char* unitText)
{
    if (ValueHasDimensionOf(value, unitText))
        return true;
    ModelUnit actual;
    if (!value || !value->GetUnit(actual))
        actual = ModelUnit{};
    logError(5, 103);
    addMessageArg(MessageName(value));
    addMessageArg(MessageName(&user));
    addMessageArg(UnitText(parseUnitExpression(unitText).unit));
    addMessageArg(UnitText(actual));
    return false;
}

bool PointPosition(BaseGeom* point, Vector3& out)
{
    if (!point)
        return false;
    // A node given where a point is asked for stands for its origin.
    const NodeServices& nodes = Nodes();
    if (nodes.IsNode && nodes.IsNode(point)) {
        CoordinateFrame frame;
        if (!NodeFrame(point, frame))
            return false;
        out = frame.origin;
        return true;
    }
    // The order matters: the reader copies stored results, so the point is brought up to date
    // first, and a failed update leaves out unwritten.
    return g_pointReader && point->BringUpToDate() && g_pointReader(*point, out);
}

bool NodeFrame(BaseGeom* node, CoordinateFrame& out)
{
    const NodeServices& nodes = Nodes();
    // The service table may be only partly filled, so its entries are tested before they are
    // called.
    if (!node || !nodes.IsNode || !nodes.GlobalFrame || !nodes.IsNode(node))
        return false;
    if (!node->BringUpToDate())
        return false;
    return nodes.GlobalFrame(node, out);
}

// An object outside any assembly gets a default-constructed frame; the caller is not told of the
// difference.
CoordinateFrame AssemblyFrame(const dmsPassport& object)
{
    const assembly* model = object.GetAssembly(true);
    return model ? model->placement : CoordinateFrame{};
}

// Without a current store the model counts as not fixed.
bool IsModelFixed()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->IsFixed();
}

void BindingSnapshot::Take(const dmsPassport& owner)
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    int count = dictionary ? dictionary->GetDeclaredParamCount(owner.TypeCode(), owner.MethodCode()) : 0;
    // The owner may have fewer slots than its class declares: 6 declared and 4 present records 4.
    // A negative count records none.
    count = std::min(count, owner.SlotCount());
    slots.assign(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    for (int i = 0; i < count; ++i)
        slots[static_cast<std::size_t>(i)] = owner.GetParam(i);
    // Set even when no slot was recorded; such a snapshot stays current until Clear.
    taken = true;
}

void BindingSnapshot::Clear()
{
    slots.clear();
    // Emptying the slots is not enough, since an empty taken snapshot counts as current.
    taken = false;
}

// Compares object identity only: a replaced object or a vanished slot is noticed, a changed value
// inside the same object is not.
bool BindingSnapshot::IsCurrent(const dmsPassport& owner) const
{
    if (!taken)
        return false;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (static_cast<int>(i) >= owner.SlotCount() || owner.GetParam(static_cast<int>(i)) != slots[i])
            return false;
    return true;
}

// One reader serves the whole program; a later call replaces it.
void SetPointPositionReader(PointPositionReader reader) { g_pointReader = reader; }

std::string MessageName(const dmsPassport* object) { return object ? FullDottedName(object) : std::string(); }
