// The unit menu of the expression editors: a popup of unit symbols, grouped by quantity, that opens on F3
// or by itself while a unit is typed in brackets, and inserts the chosen symbol at the caret with the
// brackets and blanks the text still lacks. Also the small operations around a field's unit label.
#pragma once

#include <string>
#include <vector>

#include "base/Unit.h"
#include "shell/objmenu/TextField.h"

namespace objmenu {

// The keys that may open the menu when released in a writable editor.
enum class UnitMenuKey { F3, Space, OpenBracket, Slash, Divide, Other };

// False after a menu closed without a choice: then only F3 (or a direct request) opens it, until F3 or a
// chosen unit arms it again. True at start.
bool& UnitMenuArmed();

// Whether a released key opens the menu: F3 always (and it arms the menu), Space, '/' and the divide key
// inside a bracket, '[' when the bracket is not closed; never with Shift held.
bool IsUnitMenuKey(const TextField& field, UnitMenuKey key, bool shift);

// The menu: one group per quantity code 1 .. 19, each with the symbols of that quantity in table order;
// the groups of codes 9 and 17 start a new column.
struct UnitMenuItem {
    int id = 0;  // 100 + the index in the symbol table
    std::string symbol;
};
struct UnitMenuGroup {
    int quantity = 0;
    std::string title;
    bool newColumn = false;
    std::vector<UnitMenuItem> items;
};
std::vector<UnitMenuGroup> UnitMenuGroups();

// Inserts the symbol of menu item `id` (0 or below: the menu closed without a choice, which disarms it).
// A selection is replaced by the bare symbol; otherwise brackets and blanks are added as the text needs.
void InsertUnitChoice(TextField& field, int id);

// The text a unit label shows for a unit: its form in the current unit system, "[  ]" when dimensionless.
std::string UnitLabelText(const Unit& unit);

// Completes a plain number typed into a field with the field's unit (the label must be shown): the unit
// text is appended and the field's selection, or else its whole text, replaced by the result. False when
// nothing was done.
bool AppendUnitToNumber(TextField& field, const Unit& unit, bool labelShown, std::string& text);

}  // namespace objmenu
