// How the nodes read the objects they are built on: points (a node stands as its origin), vectors,
// angle values with their unit check, the frame of the enclosing assembly. The point and
// vector families install their readers at start-up; until then only nodes count as points and no
// object counts as a vector here.
#pragma once

#include <string>

#include "base/Vector3.h"

class dmsPassport;
class BaseGeom;

namespace nodeinputs {

// Reads the global position of a point, or the unit global direction of a vector, already current.
using GeometryReader = bool (*)(BaseGeom& object, Vector3& out);
void SetPointReader(GeometryReader reader);
void SetVectorReader(GeometryReader reader);

// An optional parameter counts as not given when its slot is empty or it holds an internal object
// without a name (a default the program made).
bool IsUnset(const dmsPassport* object);

// Brings a point (or a node) up to date and reads its global position.
bool PointPosition(BaseGeom* point, Vector3& out);
// Brings a vector up to date and reads its unit global direction.
bool VectorDirection(BaseGeom* vector, Vector3& out);
// Whether an object is one the readers take as a point, or as a vector.
bool IsPointLike(dmsPassport* object);
bool IsVectorLike(dmsPassport* object);

// The current value of a value object; false (and no message) when it has none or it is no number.
bool ReadValue(dmsPassport* value, double& out);
// True when the unit of value has the dimension of unitText (a text that does not parse passes); a
// plain number takes that unit. Otherwise (5,103) naming the value, its user, the expected unit and the value's own
// unit.
bool CheckValueDimension(dmsPassport* value, const dmsPassport& user, const char* unitText);

// The frame of the enclosing assembly (the root as fallback); false when there is none.
bool AssemblyFrame(const dmsPassport& object, CoordinateFrame& out);

// The full dotted name used in messages.
std::string MessageName(const dmsPassport* object);

}  // namespace nodeinputs
