// Reading steps that the force elements share: a scalar parameter measured in an expected unit, the
// positions and directions of the geometry they are attached at, and the wrench of a block.
#pragma once

#include <string>

#include "base/Unit.h"
#include "base/Vector3.h"
#include "solver/equations/VDCBase.h"

class dmsPassport;

namespace forceparams {

// Lengths, values and differences within this of zero count as zero.
constexpr double kSlack = 1e-8;

// A unit parsed once from its text ("[N s/m]") and kept for the life of the program.
const Unit& UnitOf(const char* text);
std::string UnitText(const Unit& unit);

// The value of the scalar (or other variable) in the slot. dimensionOk tells whether it measures the
// expected unit; false when it does not, or has no finite value.
bool ReadMeasured(dmsPassport* object, const Unit& expected, double& out, bool& dimensionOk);

// A key parameter that was written in the model (absent keys hold an unnamed placeholder).
bool IsGiven(const dmsPassport& element, int slot);

// The damping key in the slot, measured in the unit: value 0 and off when it is absent; (19,5) naming
// the element and the unit when its dimension is wrong, (19,6) when it is negative; on when it is not
// zero. False on a fault (without a message of its own when the key has no value).
bool ReadDampingKey(const dmsPassport& element, int slot, const Unit& unit, double& value, bool& on);

Vector3 PositionOfSlot(const dmsPassport& element, int slot);
Vector3 DirectionOfSlot(const dmsPassport& element, int slot);

// True when |x| lies within the settings' geometric zero tolerance.
bool WithinGeomZero(double x);
// x, or 0 when |x| lies within kSlack (a length or distance that rounding left just off zero).
double Zeroed(double x);

inline void Assign(VDCBodyBlock& block, const Vector3& force, const Vector3& moment)
{
    block.Motion().appliedWrench.force = force;
    block.Motion().appliedWrench.moment = moment;
}

// (19,51) naming the element; false.
bool CannotEvaluate(const dmsPassport& element);

// Numerical force derivatives against every pose and velocity of both blocks.
void DeclareFullDependence(VDCBase& vdc);

}  // namespace forceparams
