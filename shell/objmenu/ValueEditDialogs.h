// The native edit dialogs of value objects, as the object core's edit operation reaches them: expression
// objects and references go to the expression dialog, RGB colours to the colour chooser with a name panel.
#pragma once

#include <cstdint>

class QWidget;
class dmsPassport;

namespace objmenu {

// Installs the dialogs as the core's value-object editor (dmsPassport::Edit asks it first).
void InstallValueEditDialogs();

// The colour chooser of an RGB colour object, with its name and formal-parameter state under it. A new
// object (not listed) gets three values from the colour 1 first. True when the colour was confirmed.
bool EditRgbColour(dmsPassport* colour, QWidget* owner = nullptr);

// The colour commands of the object menus: 10035 edits the colour object in the object's second-to-last
// parameter slot, 10036 and 10037 make a new index or RGB colour object there.
bool EditObjectColour(dmsPassport* object);
bool NewColourObject(dmsPassport* object, int method);

}  // namespace objmenu
