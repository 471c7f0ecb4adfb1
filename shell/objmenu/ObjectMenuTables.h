// The static tables of the object popup menus: the rows of every type, the picture rows of the submenus,
// the command lists of the list submenus, the pairs never offered, the rows a window context leaves out and
// the flag keys that get a value submenu. The ids are the contract with the resource library.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace objmenu {

// One row of the menu tables.
struct ObjectMenuRow {
    std::int32_t type;     // 1000: any object (1 in the submenu table)
    std::int32_t command;  // negative: a submenu
    std::uint16_t textId;
    std::int16_t check;    // non-zero: ask the availability rule
    std::int16_t mode;     // 0 always, 1 while fixed or running, -1 while edited
    std::int16_t picture;  // 0 none, 1 the object's own picture of the command, else that picture id
    std::int16_t icon;     // 0 plain text, > 0 that icon, -1 the object's own picture of the command
};

struct ContextExclusion {
    std::int32_t command;
    std::string_view context;
};

struct FlagSubmenuKey {
    std::int32_t key;
    std::int32_t needsEditRight;
    std::uint16_t textId;
};

struct TypeCommandPair {
    std::int32_t type;
    std::int32_t command;
};

inline constexpr std::int32_t kAnyType = 1000;
inline constexpr std::int32_t kEndType = 1055;

std::span<const ObjectMenuRow> ObjectMenuTable();           // 92 rows
std::span<const ObjectMenuRow> ObjectSubmenuTable();        // 12 rows
std::span<const TypeCommandPair> ForbiddenCommandPairs();   // 33 pairs
std::span<const ContextExclusion> MenuContextExclusions();  // 17 records
std::span<const FlagSubmenuKey> FlagSubmenuKeys();          // 8 records

// The command lists of the list submenus, without their -1 end marks.
std::span<const std::int32_t> CommandListA();
std::span<const std::int32_t> CommandListB();
std::span<const std::int32_t> CommandListC();
std::span<const std::int32_t> CommandListD();
std::span<const std::int32_t> CommandListE();

bool IsForbiddenPair(std::int32_t type, std::int32_t command);
bool IsExcludedInContext(std::int32_t command, std::string_view context);
// The text id of a command: the first menu row with it, else the first submenu row; 0 when neither has it.
std::uint16_t CommandTextId(std::int32_t command);

}  // namespace objmenu
