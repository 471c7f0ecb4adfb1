// What the function kinds share: reading their parameter slots (scalars, flags, strings), telling a
// key parameter that was not given, and reporting evaluation failures at a point.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Unit.h"
#include "model/functions/dmsFunction.h"

class dmsBaseVariable;

namespace functionsupport {

// A key or optional parameter counts as not given when its slot is empty or holds an object that is
// both internal and unnamed.
bool IsGiven(const dmsPassport* owner, int slot);
// The variable in a slot (through references), or null.
dmsBaseVariable* SlotVariable(const dmsPassport* owner, int slot);
// The current value of the variable in a slot; false when there is none or it cannot be read.
bool ReadSlot(const dmsPassport* owner, int slot, double& value);
// The unit of the variable in a slot (dimensionless when there is none).
Unit SlotUnit(const dmsPassport* owner, int slot);
// The flag code held in a slot (through references); 0 when the slot holds no flag.
int SlotFlag(const dmsPassport* owner, int slot);
// The text of a string in a slot; false when the slot holds no string.
bool SlotText(const dmsPassport* owner, int slot, std::string& text);
// The function in a slot (through references), or null.
dmsFunction* SlotFunction(const dmsPassport* owner, int slot);

// The elements of the object list in a slot, in order (empty slots kept as null); false when the slot
// holds no object list.
bool SlotListElements(const dmsPassport* owner, int slot, std::vector<dmsPassport*>& elements);
// The list's own element check (dmsObjList::CheckElementTypes) on the list in a slot, reporting with
// the owner named: (16,13) with the owner and the type's keyword. A slot without a list fails silently.
bool CheckElementTypes(const dmsPassport* owner, int slot, int elementType);

// Logs (group, code) with the object's full dotted name as its first argument.
void ReportNamed(int group, int code, const dmsPassport* object);
// Logs (group, code) with the two objects' full dotted names.
void ReportNamed2(int group, int code, const dmsPassport* first, const dmsPassport* second);

// Logs (group, code) with @1 the object's name, @2 the point text and the argument indices after them.
void ReportNoDerivativeValue(int group, int code, const std::string& name, const std::string& point,
                             std::uint64_t index);
void ReportNoDerivativeValue3(int group, int code, const std::string& name, const std::string& point, std::uint64_t i,
                              std::uint64_t j, std::uint64_t k);

// The failure messages of the evaluation operations: (26,19) value, (26,20) first, (26,21) second,
// (26,23) mixed and (26,22) third derivative, with the point text and the indices as passed.
void ReportNoValue(const dmsPassport* object, const std::string& point);
void ReportNoD1(const dmsPassport* object, const std::string& point, unsigned i);
void ReportNoD2(const dmsPassport* object, const std::string& point, unsigned i);
void ReportNoD2Mixed(const dmsPassport* object, const std::string& point, unsigned i, unsigned j);
void ReportNoD3(const dmsPassport* object, const std::string& point, unsigned i, unsigned j, unsigned k);

}  // namespace functionsupport
