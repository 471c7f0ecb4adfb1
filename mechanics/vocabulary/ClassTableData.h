// Descriptor tables of the mechanics families as plain constant data, generated at build time from
// mechanics/vocabulary/data/<family>_classes.tsv and <family>_params.tsv. Only the families'
// registrations read these arrays; everyone else asks the dictionary.
#pragma once

#include <cstdint>

namespace classTableData {

// One listed parameter; the standard key parameters are not listed.
struct ParamRow {
    int32_t kind;      // type code of a positional parameter, 0 for a key parameter
    int32_t refType;   // referenced type (REFtoOBJECT) or element type (OBJ_LIST), else 0
    int32_t key;       // key code of a key parameter, 0 for a positional one
    const char* unit;  // unit of a positional parameter, "" when it has none
    const char* description;
    // The flag values a positional FLAG parameter accepts, ended by 0; null when the table names none.
    const int32_t* flags = nullptr;
};

// The key parameters that close a descriptor without being listed in its table.
enum class StandardKeys {
    None,
    Element,  // "work", "color", "visible"
    Display,  // "surfaceStyle", "pointStyle", "lineStyle", "color", "visible"
};

struct ClassRow {
    int32_t type;
    const char* keyword;
    int32_t method;
    const char* className;
    uint16_t positional;  // N
    uint16_t keyCount;    // K, the standard key parameters included
    int32_t captionId;
    bool offered;
    StandardKeys standardKeys;
    const ParamRow* params;  // N + K rows in index order, less the standard ones
};

struct ClassTable {
    const ClassRow* rows;
    int count;
};

// One table per family, in registration order.
extern const ClassTable kForceClasses;
extern const ClassTable kStiffnessClasses;
extern const ClassTable kRoadClasses;
extern const ClassTable kMediumClasses;
extern const ClassTable kConditionClasses;
extern const ClassTable kMotionClasses;
extern const ClassTable kMipControlClasses;
extern const ClassTable kTemplateClasses;
extern const ClassTable kJointClasses;
extern const ClassTable kReformClasses;
extern const ClassTable kEventClasses;

}  // namespace classTableData
