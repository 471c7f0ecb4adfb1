/*
 * Keeps the menu rows, submenu rows, command lists, forbidden pairs, context exclusions and flag
 * keys as compile-time constants and answers lookups over them. Callers either walk a table
 * through a span or ask one of the two predicates or the text lookup, which scan their tables from
 * the top. Nothing here changes at run time, so there is no state to set up and no order of calls
 * to keep. The numbers in the rows are ids that must agree with the command handlers and the
 * resource library.
 */
#include "shell/objmenu/ObjectMenuTables.h"

#include <algorithm>
#include <array>

namespace objmenu {
namespace {

// N does not mean unavailable: the row is simply taken without asking the availability rule.
constexpr std::int16_t Y = 1, N = 0;                      // availability asked or not
// The signs matter, since readers of the table test the mode column by these values: -1, 1 and 0
// as ObjectMenuRow lists them.
constexpr std::int16_t EDIT = -1, FIXED = 1, ALWAYS = 0;  // mode
constexpr std::int16_t TEXT = 0, OWN = -1;                // icon: plain text item, the object's own picture

// Columns are type, command, text, availability, mode, picture, icon. {1002, 10031, 197, Y,
// ALWAYS, 0, 132} gives objects of type 1002 the command 10031 with text 197 and icon 132, in
// every mode, once the availability rule agrees. The picture column is 0 throughout, because
// picture items have their own table below. Keep the array size in step with the rows: one row too
// many fails to compile, but one too few silently leaves an all-zero row at the end.
constexpr std::array<ObjectMenuRow, 92> kMenuRows{{
    {1001, 10008, 85, N, EDIT, 0, TEXT},     {1001, 10022, 160, N, EDIT, 0, TEXT},
    {1000, 10006, 83, Y, ALWAYS, 0, 506},    {1000, 10023, 163, Y, ALWAYS, 0, 506},
    {1021, -10003, 82, N, ALWAYS, 0, 128},   {84, -10003, 82, N, ALWAYS, 0, 128},
    {85, -10003, 82, N, ALWAYS, 0, 128},     {1038, -10003, 82, Y, EDIT, 0, 128},
    {1022, -10003, 82, N, ALWAYS, 0, 128},   {1040, -10003, 82, Y, ALWAYS, 0, 128},
    {1022, 10025, 168, Y, EDIT, 0, 141},     {1020, -10005, 81, N, ALWAYS, 0, 137},
    {1015, -10005, 81, N, ALWAYS, 0, 137},   {1015, -10003, 82, N, ALWAYS, 0, 128},
    {1012, 10019, 149, Y, EDIT, 0, 202},     {1012, 10002, 80, Y, ALWAYS, 0, 201},
    {1012, 10015, 147, Y, ALWAYS, 0, 142},   {1013, -10000, 150, Y, FIXED, 0, 6026},
    {1013, -10001, 86, N, EDIT, 0, 127},     {1013, -10013, 473, N, ALWAYS, 0, TEXT},
    {1033, -10001, 86, N, EDIT, 0, 127},     {1014, -10000, 150, Y, FIXED, 0, 6026},
    {1014, -10001, 86, N, EDIT, 0, 127},     {1017, -10000, 150, Y, FIXED, 0, 6026},
    {1017, -10001, 86, N, EDIT, 0, 127},     {1003, -10001, 86, N, EDIT, 0, 127},
    {1018, -10001, 86, N, EDIT, 0, 127},     {1018, -10000, 150, Y, FIXED, 0, 6026},
    {1032, -10000, 150, Y, FIXED, 0, 6026},  {1032, -10001, 86, N, EDIT, 0, 127},
    {1019, -10000, 150, Y, FIXED, 0, 6026},  {1005, 10015, 147, N, ALWAYS, 0, 142},
    {1025, 10015, 147, N, ALWAYS, 0, 142},   {1042, 10015, 147, N, ALWAYS, 0, 142},
    {1002, 1127, 525, Y, ALWAYS, 0, 143},    {1002, 1183, 534, Y, ALWAYS, 0, 144},
    {1002, 10018, 148, Y, ALWAYS, 0, 6007},  {1002, 10032, 198, Y, EDIT, 0, 138},
    {1002, 10033, 199, Y, EDIT, 0, 139},     {1002, 10034, 200, Y, EDIT, 0, 140},
    {1002, 10031, 197, Y, ALWAYS, 0, 132},   {1801, 10038, 309, Y, FIXED, 0, OWN},
    {1801, 1057, 642, Y, FIXED, 0, 322},     {1801, 1058, 643, Y, FIXED, 0, 322},
    {1801, 1059, 644, Y, FIXED, 0, 322},     {1801, 1060, 645, Y, FIXED, 0, 322},
    {1801, 1061, 647, Y, FIXED, 0, 314},     {1801, 1073, 651, Y, FIXED, 0, 314},
    {1801, 1062, 647, Y, FIXED, 0, 312},     {1801, 1067, 651, Y, FIXED, 0, 312},
    {1801, 1063, 647, Y, FIXED, 0, 317},     {1801, 1068, 651, Y, FIXED, 0, 317},
    {1801, 1064, 648, Y, FIXED, 0, 313},     {1801, 1066, 649, Y, FIXED, 0, 313},
    {1801, 1065, 647, Y, FIXED, 0, 300},     {1801, 1069, 647, Y, FIXED, 0, 323},
    {1801, 1070, 647, Y, FIXED, 0, 324},     {1801, 1071, 647, Y, FIXED, 0, 315},
    {1801, 1072, 651, Y, FIXED, 0, 315},     {1801, 1074, 647, Y, FIXED, 0, 320},
    {1801, 1075, 652, Y, FIXED, 0, 320},     {1801, 1076, 642, Y, FIXED, 0, 321},
    {1054, 10063, 646, Y, ALWAYS, 0, TEXT},  {1805, 10038, 309, Y, EDIT, 0, 6039},
    {1020, -10009, 328, N, ALWAYS, 0, TEXT}, {1015, -10008, 327, N, ALWAYS, 0, TEXT},
    {1015, -10016, 650, N, ALWAYS, 0, TEXT}, {1027, -10010, 368, Y, ALWAYS, 0, TEXT},
    {1030, 10039, 400, Y, FIXED, 0, 103},    {1030, 10040, 401, Y, FIXED, 0, 103},
    {1030, 10041, 402, Y, FIXED, 0, 103},    {1039, 10062, 452, Y, ALWAYS, 0, 6060},
    {1039, 10015, 147, N, EDIT, 0, 142},     {1000, 10000, 73, Y, ALWAYS, 0, 204},
    {1000, 10001, 74, Y, ALWAYS, 0, 205},    {1000, -10004, 84, Y, ALWAYS, 0, 201},
    {1000, 10030, 196, Y, ALWAYS, 0, 132},   {1000, -10002, 155, Y, FIXED, 0, 127},
    {1000, -10007, 254, Y, EDIT, 0, 6019},   {1000, 10024, 164, Y, ALWAYS, 0, 510},
    {1000, 10026, 119, Y, FIXED, 0, 180},    {1000, 10027, 18, Y, FIXED, 0, 103},
    {1000, 10053, 491, Y, EDIT, 0, 6019},    {1000, 10052, 488, Y, EDIT, 0, 510},
    {1000, 10051, 489, Y, EDIT, 0, 6032},    {1005, 10064, 800, Y, EDIT, 0, 145},
    {1042, 10065, 801, Y, EDIT, 0, 145},     {1000, 10055, 700, Y, EDIT, 0, 6003},
    {1000, 10056, 701, Y, EDIT, 0, 6002},    {1000, 10057, 702, Y, EDIT, 0, 6008},
    {1015, 10059, 550, Y, FIXED, 0, TEXT},   {1030, 10059, 550, Y, FIXED, 0, TEXT},
}};

// Picture items of the submenus: any object, no icon; availability and mode are not read for them.
constexpr std::array<ObjectMenuRow, 12> kSubmenuRows{{
    {1, 10011, 88, 0, 0, 1, 0},
    {1, 10012, 89, 0, 0, 1, 0},
    {1, 10010, 91, 0, 0, 1, 0},
    {1, 10009, 90, 0, 0, 1, 0},
    {1, 10013, 0, 0, 0, 10185, 0},
    {1, 10014, 150, 0, 0, 1, 0},
    {1, 10020, 0, 0, 0, 7001, 0},
    {1, 10021, 0, 0, 0, 7000, 0},
    {1, 10028, 0, 0, 0, 7001, 0},
    {1, 10029, 0, 0, 0, 7000, 0},
    {1, 10036, 0, 0, 0, 9184, 0},
    {1, 10037, 0, 0, 0, 9180, 0},
}};

// Every id in these five lists has a row in kSubmenuRows, so an id added here needs a row there as
// well. A and B share four commands but list them in a different order, and B adds 10014 and
// 10013, so one cannot stand in for the other.
constexpr std::array<std::int32_t, 4> kListA{10011, 10012, 10009, 10010};
constexpr std::array<std::int32_t, 6> kListB{10009, 10010, 10014, 10011, 10012, 10013};
constexpr std::array<std::int32_t, 2> kListC{10021, 10020};
constexpr std::array<std::int32_t, 2> kListD{10029, 10028};
constexpr std::array<std::int32_t, 2> kListE{10036, 10037};

// The four commands named here have rows for type 1000, any object, and each pair takes such a row
// away from one type. For example, {1000, 10024} would reach type 84 too, and {84, 10024}
// withdraws it. Types are compared exactly, so a pair with 1000 would not act as a wildcard.
constexpr std::array<TypeCommandPair, 33> kForbidden{{
    {82, 10000},    {82, 10006},    {84, 10006},    {2, 10006},     {84, 10024},    {82, -10004},   {1038, -10004},
    {2, -10004},    {1022, -10004}, {1014, -10004}, {1013, -10004}, {1015, -10004}, {1017, -10004}, {1003, -10004},
    {1021, -10004}, {85, -10004},   {1020, -10004}, {1018, -10004}, {1004, -10004}, {1026, -10004}, {1019, -10004},
    {1023, -10004}, {1028, -10004}, {1801, -10004}, {1805, -10004}, {1002, -10004}, {1032, -10004}, {1030, -10004},
    {1029, -10004}, {1033, -10004}, {1034, -10004}, {1024, -10004}, {1054, -10004},
}};

// A command left out in several windows needs one record per window, as 10023 has four. The views
// point at string literals, so they stay valid as long as the program runs.
constexpr std::array<ContextExclusion, 17> kExclusions{{
    {10000, "refTree"},
    {10001, "usageTree"},
    {10002, "workerTree"},
    {-10004, "workerTree"},
    {-10004, "desktop"},
    {-10001, "desktop"},
    {10011, "desktop"},
    {10012, "desktop"},
    {10010, "desktop"},
    {10009, "desktop"},
    {10015, "desktop"},
    {10023, "desktop"},
    {10023, "group"},
    {10023, "replaceParameter"},
    {10023, "bodyWorker"},
    {10015, "bodyWorker"},
    {10006, "benchcontents"},
}};

// Only key 4 does without the edit right; the other seven ask for it.
constexpr std::array<FlagSubmenuKey, 8> kFlagKeys{{
    {4, 0, 87},
    {552, 1, 57},
    {553, 1, 58},
    {554, 1, 152},
    {282, 1, 153},
    {281, 1, 154},
    {256, 1, 250},
    {284, 1, 413},
}};

}  // namespace

// The spans refer to arrays with static storage, so callers may keep them, and nothing is copied.
std::span<const ObjectMenuRow> ObjectMenuTable() { return kMenuRows; }
std::span<const ObjectMenuRow> ObjectSubmenuTable() { return kSubmenuRows; }
std::span<const TypeCommandPair> ForbiddenCommandPairs() { return kForbidden; }
std::span<const ContextExclusion> MenuContextExclusions() { return kExclusions; }
std::span<const FlagSubmenuKey> FlagSubmenuKeys() { return kFlagKeys; }
std::span<const std::int32_t> CommandListA() { return kListA; }
std::span<const std::int32_t> CommandListB() { return kListB; }
std::span<const std::int32_t> CommandListC() { return kListC; }
std::span<const std::int32_t> CommandListD() { return kListD; }
std::span<const std::int32_t> CommandListE() { return kListE; }

// Both numbers must match: (82, 10000) is forbidden, while (84, 10000) is not.
bool IsForbiddenPair(std::int32_t type, std::int32_t command)
{
    return std::any_of(kForbidden.begin(), kForbidden.end(),
                       [&](const TypeCommandPair& p) { return p.type == type && p.command == command; });
}

// The context is compared as a whole and with its case. An empty or unlisted context matches no
// record, so this table then leaves nothing out.
bool IsExcludedInContext(std::int32_t command, std::string_view context)
{
    return std::any_of(kExclusions.begin(), kExclusions.end(),
                       [&](const ContextExclusion& e) { return e.command == command && e.context == context; });
}

// A repeated command takes the text of its first row, so rows that share a command should share
// the text, as they do now: 10015 has 147 in each of its rows.
std::uint16_t CommandTextId(std::int32_t command)
{
    for (const auto& row : kMenuRows)
        if (row.command == command)
            return row.textId;
    // Reached only by commands without a menu row: 10014 is found here and gives 150.
    for (const auto& row : kSubmenuRows)
        if (row.command == command)
            return row.textId;
    // A result of 0 is ambiguous: 1104 has no row at all, while 10013 has a row whose text id is
    // 0. Callers treat both as "no text" and look elsewhere.
    return 0;
}

}  // namespace objmenu
