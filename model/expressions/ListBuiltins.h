// The built-ins over object lists: sum, prod, maxList, minList, maxAbsList, minAbsList and innerProd.
#pragma once

#include <cstdint>

#include "model/expressions/BuiltinFunctions.h"

// The callbacks of ids 235 to 241; null for the other ids.
BuiltinUnitCallback ListUnitCallback(std::int32_t id);
BuiltinEvalCallback ListEvalCallback(std::int32_t id);
