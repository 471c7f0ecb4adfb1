// The chooser of the model language's built-in functions: a menu of their names in columns of five with
// the description of the highlighted one as a hint; the chosen name goes into the field as "name()" with
// the caret between the brackets.
#pragma once

#include <QPoint>

#include <memory>
#include <string>
#include <vector>

#include "shell/objmenu/TextField.h"

class QMenu;
class QWidget;

namespace objmenu {

struct StandardFunctionItem {
    int id = 0;  // 201 .. 243
    std::string name;
    std::string description;
    bool newColumn = false;  // the sixth item and every fifth after it
};
std::vector<StandardFunctionItem> StandardFunctionItems();

// The chooser's menu: the items as buttons in columns of five, in the order of their ids, each with its
// description as its tip; a click closes the menu and leaves the item's id in chosenId.
std::unique_ptr<QMenu> MakeStandardFunctionMenu(QWidget* owner, int& chosenId);

// Runs the chooser for the field at the screen point; false when nothing was chosen. The chooser may be
// replaced (tests answer for the user): it returns an item id, or 0 for none.
bool ShowStandardFunctionChooser(QWidget* owner, TextField& field, QPoint at);
using StandardFunctionPicker = int (*)(QWidget* owner, QPoint at);
void SetStandardFunctionPicker(StandardFunctionPicker picker);

}  // namespace objmenu
