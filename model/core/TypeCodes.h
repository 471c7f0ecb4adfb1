// Type, method and message codes of the model language under the names the object model core uses.
// Type and method codes are the vocabulary's generated names (dmsType, dmsMethod of dmsCodes.h); the
// core adds only the "any" of its required-type and required-method checks.
#pragma once

#include "model/vocabulary/dmsCodes.h"

namespace typecode {
using namespace dmsType;
// Any type: a required type that every object meets (the code of dmsType::ERROR_OBJECT).
inline constexpr int ANY = dmsType::ERROR_OBJECT;
}  // namespace typecode

namespace methodcode {
using namespace dmsMethod;
// Any method (the code of dmsMethod::ERROR_METHOD).
inline constexpr int ANY = dmsMethod::ERROR_METHOD;
}  // namespace methodcode

// Window messages the core broadcasts through the frame (the frame's own names follow these numbers).
namespace wm {
inline constexpr int ModelPrepared = 6028;
inline constexpr int ModelChanged = 6032;
inline constexpr int ObjectsDeleted = 6033;
inline constexpr int ObjectChanged = 6038;
inline constexpr int EditingEnded = 6039;
inline constexpr int PlaybackPace = 6059;
}  // namespace wm
