// Small steps shared by the commands that run a model many times: the model's change counter, the
// resolved items of a list parameter, scalar casts and the unit labels of result columns, and the
// dependency test of a scalar on another object.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class dmsPassport;
class dmsScalar;

namespace multirun {

// The model level of the change counters: any edit of the model advances it.
std::uint64_t ModelChangeCounter();
// The items of the list in the owner's slot, each resolved to its target; empty when the slot holds
// no list.
std::vector<dmsPassport*> ListOf(const dmsPassport* owner, int slot);
dmsScalar* AsScalar(dmsPassport* object);
// Positional parameter slot of the owner, resolved; null when absent.
dmsPassport* Positional(const dmsPassport& owner, int slot);
// The object given for a key of the owner's class, resolved; null when the key is not given.
dmsPassport* KeyParam(const dmsPassport& owner, int key);
// "[…]" from the first "[" of the entered text of the scalar's number; "[]" without one.
std::string EnteredUnitLabel(dmsScalar* scalar);
// The unit of an output variable in the current unit system; "[]" for none.
std::string OutputUnitLabel(dmsPassport* output);
// True when the scalar is the object itself or uses it, directly or through other users.
bool ReferencesScalar(const dmsPassport* object, const dmsPassport* scalar);
// A scalar defined by a number, or a number itself (its value depends on no other object).
bool Independent(const dmsPassport* object);
// The current value of a variable; false when it has none or it is not a finite number.
bool ValueOf(dmsPassport* object, double& out);
// The object as a message names it: its full dotted name, or for a number written in place (which has
// no name) the number as written.
std::string ShownName(const dmsPassport* object);
// Whether item i of the list stands earlier in it too (a scalar varied twice keeps only its last value).
inline bool ListedBefore(const std::vector<dmsPassport*>& list, std::size_t i)
{
    return std::find(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i), list[i]) !=
           list.begin() + static_cast<std::ptrdiff_t>(i);
}

}  // namespace multirun
