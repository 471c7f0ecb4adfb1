// The two angles that describe how a body meets the flow: the angle of attack, measured about one body
// axis from the flow's projection on the plane normal to it, and the sideslip angle, between the flow
// and that plane. The aerodynamic data array and the aerodynamic force elements share them.
#pragma once

#include "base/Vector3.h"

// The angle about c from the negated projection of a on the plane normal to c to b, in [-π, π]; 0 when
// that projection vanishes. With a the flow seen by the body, b its X axis and c its Z axis: the angle of
// attack.
double AngleOfAttack(const Vector3& a, const Vector3& b, const Vector3& c);
// The angle between -a and the plane normal to b, in [-π/2, π/2], positive when -a has a component
// along b; ±π/2 when a is parallel to b (−π/2 also for a zero a). With a the flow and b the Z axis: the
// sideslip angle.
double SideslipAngle(const Vector3& a, const Vector3& b);
