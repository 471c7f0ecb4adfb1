// The guarded built-ins: available(x), 1 when x can be evaluated and 0 otherwise, and regular(a, b),
// a when it can be evaluated and b otherwise (both drop the messages of their first attempt), and
// objectState(object, flag), 1 when the object's parameter of the key that takes the flag holds it.
#pragma once

#include <cstdint>

#include "model/expressions/BuiltinFunctions.h"

// The callbacks of ids 226, 227 and 229; null for the other ids.
BuiltinUnitCallback GuardedUnitCallback(std::int32_t id);
BuiltinEvalCallback GuardedEvalCallback(std::int32_t id);
