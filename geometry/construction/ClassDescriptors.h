// The descriptors of the point and line classes: their parameters come positionals and keys mixed, in the
// order of the slots, and every one ends with the family's style key, the colour and the visibility.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace geomclass {

// A positional row names the type it refers to (and, for a list, its element type); a key row names its key.
struct ParamRow {
    int32_t kind = 0;
    int32_t element = 0;
    int32_t key = 0;
    const char* description = "";
};

inline ParamRow Pos(int32_t kind, const char* description) { return {kind, 0, 0, description}; }
inline ParamRow ListOf(int32_t element, const char* description)
{
    return {dmsType::OBJ_LIST, element, 0, description};
}
inline ParamRow Key(int32_t key, const char* description) { return {0, 0, key, description}; }

// The rows, then the style key given, the colour and the visibility; listed in the class menu.
std::unique_ptr<dmsClassInfo> StyledClass(int32_t type, int32_t styleKey, const char* keyword, int32_t method,
                                          int32_t caption, const char* units, std::initializer_list<ParamRow> params);

}  // namespace geomclass
