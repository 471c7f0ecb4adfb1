// The force-element descriptor tables as plain constant data, generated at build time from
// mechanics/vocabulary/data/force_*.tsv. Only the family's registration reads these arrays.
#pragma once

#include <cstdint>

namespace forceVocabularyData {

// One listed parameter; the standard key parameters "work", "color", "visible" are not listed.
struct ParamRow {
    int32_t kind;      // type code of a positional parameter, 0 for a key parameter
    int32_t refType;   // referenced type (REFtoOBJECT) or element type (OBJ_LIST), else 0
    int32_t key;       // key code of a key parameter, 0 for a positional one
    const char* unit;  // unit of a positional parameter, "" when it has none
    const char* description;
};

struct ClassRow {
    int32_t type;
    const char* keyword;
    int32_t method;
    const char* className;
    uint16_t positional;  // N
    uint16_t keyCount;    // K, the three standard key parameters included
    int32_t captionId;
    bool offered;
    const ParamRow* params;  // N + K - 3 rows in index order
};

extern const ClassRow kClasses[];
extern const int kClassCount;

}  // namespace forceVocabularyData
