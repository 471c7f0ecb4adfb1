// The helpers through which the settings dialogs and their table models put objects into the parameter slots of
// an edited object, read parameter objects into field values, read typed texts as model objects, check typed
// texts, and take picked objects into cells. They sit on the same editing core as the command dialogs' protocol
// (EditingProtocol.h) and, like it, work on 8-bit model text (Windows-1251) without any widget.
//
// "Listing an object before the owner" means: its name is cleared (not internal), it is inserted into the model
// object list just before the owner and it becomes a child of the root with the removeFromPrevious value each
// setter names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Unit.h"

class dmsEnumList;
class dmsList;
class dmsPair;
class dmsPassport;

namespace vd::window {

// ---- parameter setters (owner = the edited object, slot = the parameter index) ----

// On: a new flag of the code before the owner, put into the slot; its update is the result. Off: the slot is
// emptied; true.
bool setFlagParameter(dmsPassport* owner, int slot, bool on, int flagCode);
// A new enumeration list before the owner in the slot, holding a new plain list of any element type in its slot 0.
std::pair<dmsEnumList*, dmsList*> attachEnumListParameter(dmsPassport* owner, int slot);
// A named object of the type (a value object counting as a scalar) into the slot; a missing or wrong object logs
// its message for sensors, scalars and commands and gives false.
bool setParameterByName(dmsPassport* owner, int slot, const std::string& typed, int typeCode);
// A present object is listed before the owner; the slot takes the object (or none).
void attachParameter(dmsPassport* owner, int slot, dmsPassport* object, bool removeFromPrevious);
// The text read as an object of the type (see parseObjectText); everything the reading listed is moved before the
// owner. True for a value object, else its update.
bool attachParsedParameter(dmsPassport* owner, int slot, const std::string& text, int typeCode);
dmsPair* attachNewPair(dmsPassport* owner, int slot);
void attachValueParameter(dmsPassport* owner, int slot, double number);
bool attachValueTextParameter(dmsPassport* owner, int slot, const std::string& text);
// As attachValueTextParameter, except that a plain value within 1e-8 of the default leaves the slot empty.
bool attachValueTextUnlessDefault(dmsPassport* owner, int slot, const std::string& text, double defaultNumber);
bool attachStringParameter(dmsPassport* owner, int slot, const std::string& text);
// The objects now in the model object list that the snapshot does not hold, in list order.
std::vector<dmsPassport*> newListObjects(const std::vector<dmsPassport*>& snapshot);

// ---- picking ----

// Messages and their wParam of the pick requests.
constexpr unsigned kMsgPickFilter = 6067;
using PickFilter = bool (*)(dmsPassport*);

// Each stores its conditions and asks the reference book, by 6067, to offer only what its filter accepts.
void startScalarPick(bool simpleOnly, const std::optional<Unit>& expected);
void startSensorPick(const std::optional<Unit>& expected);
void startFunctionPick();
bool isScalarPick(dmsPassport* candidate);
bool isSensorPick(dmsPassport* candidate);
bool isFunctionPick(dmsPassport* candidate);

struct PickedReference {
    bool ok = false;
    std::string name;         // the full dotted name
    std::vector<Unit> units;  // a variable's unit; a function's result unit, then its argument units
};
PickedReference pickedScalar(dmsPassport* object, bool simpleOnly, const std::optional<Unit>& expected);
PickedReference pickedSensor(dmsPassport* object, const std::optional<Unit>& expected);
PickedReference pickedFunction(dmsPassport* object);

// ---- field readers ----

// The name, or a free name of the object's own type keyword when it has none.
std::string nameOrFreeName(dmsPassport* object);
// The named, nestable commands of the model's command list, in calculation order, but the one left out.
std::vector<std::string> otherCommandNames(const dmsPassport* leftOut);
// A flag object's code; else (4,106) and 1.
int flagValueOf(dmsPassport* object);
// A value list gives itself, none gives none; anything else logs (4,120) and gives none.
dmsPassport* asValueList(dmsPassport* object);
// The full dotted name of an object of the type; else the type's message and an empty text.
std::string fullNameOfType(dmsPassport* object, int typeCode);
double scalarValueOf(dmsPassport* object);
std::string scalarValueTextOf(dmsPassport* object);
std::string stringTextOf(dmsPassport* object);

// ---- readers of the model language (the caller owns what they give) ----

// A value of the type; a text of another kind is read again as any object, which the caller's kind test refuses.
dmsPassport* parseObjectText(const std::string& text, int typeCode);
// A scalar; a reference is rebuilt before it is given. A reading that gives nothing logs (4,112).
dmsPassport* parseScalarText(const std::string& text);

// ---- checks of typed texts ----

// The result of a check: on failure the index of the message it has just logged.
struct CheckResult {
    bool ok = true;
    std::uint64_t messageIndex = 0;
};
// The failure of the message logged last.
CheckResult failedCheck();

CheckResult checkFunctionName(const std::string& text, std::vector<Unit>& units);
CheckResult checkNewName(const std::string& typed, const std::string& saved);
CheckResult checkPlainScalarName(const std::string& text, std::optional<Unit>& unit);
CheckResult checkObjectReference(const std::string& text, const std::optional<Unit>& expected);
CheckResult checkSensorName(const std::string& text, const std::optional<Unit>& expected);
CheckResult sensorNameUnit(const std::string& text, std::optional<Unit>& unit);
CheckResult checkStringText(const std::string& text);
CheckResult checkUnitText(const std::string& text, const std::optional<Unit>& expected);

// Whether a unit has a dimension (some exponent differs from the dimensionless unit's).
bool hasDimension(const Unit& unit);

}  // namespace vd::window
