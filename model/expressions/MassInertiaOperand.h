// How the expression evaluator reads the value of a mass-inertia operand. The mass classes live in the
// construction layer, above the object core, so that layer installs the reader at start-up; without one
// a mass-inertia operand has no value.
#pragma once

#include "base/MassInertia.h"

class dmsPassport;

// Brings the mass object up to date and gives its record in the global frame; false when it cannot.
using MassInertiaOperandReader = bool (*)(dmsPassport* object, MassInertia& out);

void SetMassInertiaOperandReader(MassInertiaOperandReader reader);
MassInertiaOperandReader GetMassInertiaOperandReader();
