/*
 * Maps model-object type codes to icons and looks up help pages by marker. A fixed table feeds a
 * map of icons built at the first request, and later requests only search that map. The help
 * opener is independent of both.
 */
#include "shell/files/TypeIcons.h"

#include <map>
#include <mutex>

#include "model/vocabulary/dmsVocabulary.h"
#include "shell/FrameCommands.h"

// Built at the first call and returned by reference, so callers may keep pointers to its rows.
// Codes are not sorted, and several may share a picture: 1013 and 1033 both use "joint.png".
const std::vector<TypeIconRow>& objectTypeIconTable()
{
    static const std::vector<TypeIconRow> table = {
        {-1, "", ":/icons/mekvora_x32_back.png"},
        {3, "UNDEFINED_OBJECT", "all.png"},
        {1, "ERROR_OBJECT", "all.png"},
        {1040, "DMS_ALIAS", "alias.png"},
        {1002, "ASSEMBLY", "assembly.png"},
        {1012, "BODY", "body.png"},
        {1805, "BUILDER", "builder.png"},
        {1804, "CAMERA", "camera.png"},
        {1046, "CHECK_PRJ", "check.png"},
        {1026, "dmsCOLOR", "color.png"},
        {1801, "COMMAND", "command.png"},
        {1003, "CONDITION", "condition.png"},
        {1044, "CONSTRAINT", "constraint.png"},
        {1054, "COSIMULATION", "cosimulation.png"},
        {1018, "EVENT", "event.png"},
        {1038, "FLAG", "flag.png"},
        {1039, "FLEX_BODY", "flex_body.png"},
        {1014, "FORCE", "force.png"},
        {1020, "FUNCTION", "function.png"},
        {1029, "FUN_ARRAY", "function.png"},
        {1004, "GRAVITY", "gravity.png"},
        {1027, "dmsGROUP", "group.png"},
        {1013, "JOINT", "joint.png"},
        {1033, "IMPORTED_JOINT", "joint.png"},
        {1007, "BASE_LINE", "line.png"},
        {1041, "OBJ_LIST", "list.png"},
        {1051, "LOAD", "load.png"},
        {1028, "MEDIUM", "medium.png"},
        {1025, "dmsMIC", "mic.png"},
        {1032, "MIP_CONTROL", "mip_control.png"},
        {1017, "MOTION", "motion.png"},
        {1009, "BASE_NODE", "node.png"},
        {1034, "OMEGA_SPECTRUM", "omega_spectrum.png"},
        {1001, "PARAMETER", "parameter.png"},
        {1008, "BASE_PLANE", "plane.png"},
        {1011, "BASE_POINT", "point.png"},
        {1019, "REFORM", "reform.png"},
        {1036, "ROAD", "road.png"},
        {1037, "SOIL", "soil.png"},
        {1021, "SCALAR", "scalar.png"},
        {84, "VALUE", "scalar.png"},
        {1031, "SCALAR_ARRAY", "scalar.png"},
        {1015, "SENSOR", "sensor.png"},
        {1030, "SENSOR_ARRAY", "sensor.png"},
        {156, "SENSOR_ONLY", "sensor_only.png"},
        {1005, "SOLID", "solid.png"},
        {1022, "STRING", "string.png"},
        {1042, "STRUCTURE", "structure.png"},
        {1006, "SURFACE", "surface.png"},
        {1023, "SYMMETRIC_6X6", "symmetric_6x6.png"},
        {1035, "BASE_TEMPLATE", "template.png"},
        {1024, "TENSOR", "tensor.png"},
        {1010, "BASE_VECTOR", "vector.png"},
        {1053, "PAIR", "pair.png"},
        {1050, "FORCE_LOAD", "forceload.png"},
    };
    return table;
}

QIcon objectTypeIcon(int typeCode)
{
    // Threads that arrive during the first call wait until the map is full; after that it is only
    // read, so lookups need no lock.
    static std::once_flag once;
    static std::map<int, QIcon> icons;
    std::call_once(once, [] {
        // The names bind to the row's fields by position, so reordering TypeIconRow would silently
        // swap keyword and file.
        for (const auto& [code, keyword, file] : objectTypeIconTable()) {
            // The first row of a code wins; a later row with the same code would have no effect on
            // the icon.
            if (icons.count(code))
                continue;
            // "joint.png" becomes ":/icons/dms_Objects/joint.png", while the row of -1 already
            // starts with ':' and is used as it stands. The first character is read unchecked, so
            // a row's file must not be null.
            const QString name = file[0] == ':' ? QString::fromUtf8(file)
                                                : QStringLiteral(":/icons/dms_Objects/") + QString::fromUtf8(file);
            icons.emplace(code, QIcon(name));
        }
    });
    // Uses find rather than operator[], which would insert an empty icon for each unknown code and
    // change the map after it was built.
    const auto it = icons.find(typeCode);
    return it == icons.end() ? QIcon() : it->second;
}

std::string_view openHelp(std::string_view marker)
{
    // The key is stored before the lookup, so an unknown marker also replaces the former key. The
    // view is copied into a string because its text may not outlive the call.
    SetHelpTopicKey(std::string(marker));
    return FindHelpTopic(marker);
}
