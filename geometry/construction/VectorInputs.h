// How vectors and planes read the objects they are built on: the unset-parameter rule, the bound
// construction objects of a slot (checked for presence and kind), values with their unit checks, point
// positions, node frames and the frame of the enclosing assembly.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "base/Vector3.h"

class dmsPassport;
class BaseGeom;

// An optional parameter counts as not given when its slot is empty or it holds an internal object
// without a name (a default the program made).
bool IsUnsetParameter(const dmsPassport* object);

// The item code of the flag object in an optional slot (through a reference to it); 0 when the slot
// is unset or holds no flag.
int FlagCode(dmsPassport* object);

// A display style chosen by a flag slot: `unset` when the slot is unset, the style of the row whose
// flag the slot holds, otherwise `fallback`.
struct FlagStyleRow {
    int flag;
    int style;
};
int FlagStyle(dmsPassport* object, int unset, std::initializer_list<FlagStyleRow> rows, int fallback);

// The construction object of type typeCode in slot index of owner, or null when the slot is empty or
// holds anything else.
BaseGeom* SlotGeom(const dmsPassport& owner, int index, int typeCode);
// The point (or the node, which stands for its origin) in slot index of owner, or null.
BaseGeom* SlotPoint(const dmsPassport& owner, int index);
// The value object in slot index of owner, or null when the slot is empty or holds no value.
dmsPassport* SlotValue(const dmsPassport& owner, int index);

// The current value of a value object; false (and no message) when it has none or it is no number.
bool ReadValue(dmsPassport* value, double& out);
// True when the unit of value has the dimension of unitText. Otherwise (5,103) naming the value, the
// object it is used by, the expected unit in the current unit system and the value's own unit. A unit
// text that does not parse skips the test.
bool CheckValueDimension(dmsPassport* value, const dmsPassport& user, const char* unitText);
// The current value as it is, NaN included (for callers that range-check it with their own message).
bool ReadRawValue(dmsPassport* value, double& out);
// True when the value's unit has the dimension of unitText (no message); a plain number without a
// unit takes that unit (dmsValue::MatchUnit). A text that does not parse counts as matching.
bool ValueHasDimensionOf(dmsPassport* value, const char* unitText);

// Brings a point up to date and reads its global position.
bool PointPosition(BaseGeom* point, Vector3& out);
// Brings a node up to date and reads its frame in the global system (through the Nodes() hooks).
bool NodeFrame(BaseGeom* node, CoordinateFrame& out);
// The frame of the enclosing assembly (the root as fallback) in the global system; the identity
// when there is none.
CoordinateFrame AssemblyFrame(const dmsPassport& object);
// True while the current store's model is fixed for a calculation.
bool IsModelFixed();

// The objects the positional slots held when the inputs were bound. A slot changed since then (by an
// edit, or because its object went away) leaves the bound links stale: the object must not compute
// through them until it is checked again.
struct BindingSnapshot {
    std::vector<const dmsPassport*> slots;
    bool taken = false;

    void Take(const dmsPassport& owner);
    void Clear();
    bool IsCurrent(const dmsPassport& owner) const;
};

// How points answer their position. The point family installs its reader at start-up; until then no
// object counts as a point here.
using PointPositionReader = bool (*)(BaseGeom& point, Vector3& out);
void SetPointPositionReader(PointPositionReader reader);

// The full dotted name used in messages.
std::string MessageName(const dmsPassport* object);
