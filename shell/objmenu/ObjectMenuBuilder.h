// The popup menu of a model object as a plain description: rows of the menu tables filtered by the object's
// type, the model's state, the availability rule and the window context, with the value submenus, the flag
// submenus, the assembly-parameter rows and the closing item. The Qt layer (ObjectPopupMenu) shows it.
// Also the two process-wide pointers of the open menu: the menu object and the clicked object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/objmenu/CommandAvailability.h"

class dmsPassport;

namespace objmenu {

struct MenuItem {
    enum class Kind { Separator, Text, Picture };
    Kind kind = Kind::Text;
    int id = 0;        // the command (0: an item that runs nothing)
    int textId = 0;    // resource text (0 with a picture: a picture item)
    int icon = 0;      // icon of an owner-drawn text item (0: a plain text item)
    int picture = 0;   // picture of a picture item
    std::string text;  // the text of plain items made from the model (values, names, units)
    bool columnBreak = false;
    bool greyed = false;
    int check = 0;  // 0 none, 1 checked, 2 explicitly unchecked
    std::vector<MenuItem> submenu;
    bool IsSubmenu() const { return !submenu.empty(); }
};

using Menu = std::vector<MenuItem>;

// What the builder reads besides the objects: the state of the program, the window context and the items
// 1104/1105 of the frame's menu that the root model's menu copies (id and text, only those enabled).
struct MenuBuildInput {
    dmsPassport* menuObject = nullptr;
    dmsPassport* clickedObject = nullptr;
    std::string context;
    AvailabilityState state;
    std::vector<std::pair<int, std::string>> frameItems;
    bool projectHasFile = false;
};

Menu BuildObjectMenu(const MenuBuildInput& input);
// The object that defines the object (the target of its binding, the first element of a list), or null.
dmsPassport* DefiningObject(dmsPassport* object);
// The item of the id in the menu or its submenus (null when none).
MenuItem* FindMenuItem(Menu& menu, int id);
// The item that applies the values an optimisation (Hooke-Jeeves, complex method) or an identification
// found is grey once the command applied them.
void GreyAppliedResultItem(Menu& menu, dmsPassport* object);
// The submenu of a negative command id for the menu object.
Menu BuildObjectSubmenu(int submenu, dmsPassport* object, const AvailabilityState& state);
// The object whose commands a click on the object lists (the target of a binding, except bodies and values).
dmsPassport* MenuObjectFor(dmsPassport* clicked);

// The object's own picture of a command (-1 when none) and whether the command's state is the object's.
int CommandPicture(dmsPassport* object, int command);
bool IsCommandChecked(dmsPassport* object, int command);

// The two pointers of the open menu; cleared after every dispatch and when their object is deleted.
dmsPassport* MenuObject();
dmsPassport* ClickedObject();
void SetMenuObjects(dmsPassport* menuObject, dmsPassport* clicked);
void ClearMenuObjects();
// An object is about to be deleted: the pointers that hold it are cleared.
void ForgetMenuObject(const dmsPassport* object);

// The texts of the resource library as the builder needs them (values, missing definitions); the program
// installs the library's loader, without one the vocabulary's loader answers.
void SetMenuTextLoader(std::function<std::string(int id)> loader);
std::string MenuText(int id);

// Walks a menu and its submenus.
void ForEachItem(const Menu& menu, const std::function<void(const MenuItem&, int depth)>& visit, int depth = 0);
// A short text of a menu for golden checks: "id" per item, "-" separators, "[...]" submenus.
std::string DescribeMenu(const Menu& menu);

}  // namespace objmenu
