// Calls of function objects in expressions (the built-in entry of id 3) and their derivatives by the
// built-ins _D and _Di.
#pragma once

#include <cstdint>

#include "model/expressions/BuiltinFunctions.h"

inline constexpr std::int32_t kCallFunctionObject = 3;
inline constexpr std::int32_t kBuiltinDerivative = 217;
inline constexpr std::int32_t kBuiltinDerivativeBy = 218;
// The longest chain of _D and _Di nodes: function objects have derivatives up to the third order.
inline constexpr int kMaxDerivativeChain = 3;

// The callbacks of ids 3, 217 and 218; null for the other ids.
BuiltinUnitCallback CallUnitCallback(std::int32_t id);
BuiltinEvalCallback CallEvalCallback(std::int32_t id);
