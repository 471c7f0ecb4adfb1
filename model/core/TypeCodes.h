// Type, method and message codes of the model language that the object model core tests itself.
#pragma once

namespace typecode {
inline constexpr int ANY = 1;
inline constexpr int COMMENT = 81;
inline constexpr int LIST = 82;
inline constexpr int REF_TO_ELEM = 83;
inline constexpr int VALUE = 84;
inline constexpr int EXPRESSION = 85;
inline constexpr int RESTRICTION = 152;
inline constexpr int dmsSHELL = 160;
inline constexpr int dmsObjUserUsual_beg1 = 1000;
inline constexpr int PARAMETER = 1001;
inline constexpr int ASSEMBLY = 1002;
inline constexpr int CONDITION = 1003;
inline constexpr int GRAVITY = 1004;
inline constexpr int BASE_NODE = 1009;
inline constexpr int BODY = 1012;
inline constexpr int JOINT = 1013;
inline constexpr int FORCE = 1014;
inline constexpr int SENSOR = 1015;
inline constexpr int MOTION = 1017;
inline constexpr int EVENT = 1018;
inline constexpr int FUNCTION = 1020;
inline constexpr int SCALAR = 1021;
inline constexpr int STRING = 1022;
inline constexpr int dmsMIC = 1025;
inline constexpr int dmsGROUP = 1027;
inline constexpr int MIP_CONTROL = 1032;
inline constexpr int IMPORTED_JOINT = 1033;
inline constexpr int OMEGA_SPECTRUM = 1034;
inline constexpr int SOIL = 1037;
inline constexpr int FLAG = 1038;
inline constexpr int FLEX_BODY = 1039;
inline constexpr int DMS_ALIAS = 1040;
inline constexpr int OBJ_LIST = 1041;
inline constexpr int STRUCTURE = 1042;
inline constexpr int FORCE_LOAD = 1050;
inline constexpr int LOAD = 1051;
inline constexpr int COSIMULATION = 1054;
inline constexpr int COMMAND = 1801;
inline constexpr int DESIGN_VARIABLE = 1803;
inline constexpr int IDENTIFICATION_VARIABLE = 1806;
inline constexpr int IDENTIFICATION_FUNCTION = 1807;
inline constexpr int IDENTIFICATION_VALUE = 1808;
inline constexpr int INLINE_OPERATOR = 2002;
}  // namespace typecode

namespace methodcode {
inline constexpr int ANY = 1;
inline constexpr int DEFINE = 5;
inline constexpr int VOIDdms = 6;
inline constexpr int REFERENCE = 7;
inline constexpr int COPY = 8;
inline constexpr int TYPE1 = 9;
inline constexpr int CONDITION_CHANGE = 5554;
inline constexpr int TRACE_POS = 5561;
}  // namespace methodcode

// Window messages the core broadcasts through the frame.
namespace wm {
inline constexpr int ModelPrepared = 6028;
inline constexpr int ModelChanged = 6032;
inline constexpr int ObjectsDeleted = 6033;
inline constexpr int ObjectChanged = 6038;
inline constexpr int EditingEnded = 6039;
inline constexpr int PlaybackPace = 6059;
}  // namespace wm
