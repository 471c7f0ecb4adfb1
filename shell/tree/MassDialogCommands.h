// The frame commands that open the mass-inertia and project-filter dialogs. The dialogs install themselves
// through MassDialogs; until they are there, each command says in the output window that its dialog is not
// available.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/MassInertia.h"

class assembly;
class dmsPassport;

namespace vd::window {
struct objectItem;
}

namespace vdtree {

using TreeFill = std::function<void(vd::window::objectItem&)>;

// The settings the project filter dialog edits in place: which types are shown (codes 1001 to 1054), the
// objects shown whatever their type (full dotted names, UTF-8) and the switch.
struct FilterSettings {
    std::map<int, bool> typeShown;
    std::vector<std::string> names;
    bool enabled = false;
};
// The model's project filter as the dialog's settings, and back: names that denote no object of the project
// are dropped, type codes above 1054 are skipped, and the switch applies the filter to the model again.
void FilterToSettings(const assembly& model, FilterSettings& settings);
void FilterFromSettings(assembly& model, const FilterSettings& settings);

// What the dialogs register: each runs its dialog modally with the fill function (and for the object
// dialog, the name of the entry to select first, empty for none).
struct MassDialogs {
    std::function<void(const TreeFill& fill, const std::string& select)> objectDialog;
    std::function<void(const std::function<void(MassInertia&)>& compute)> projectDialog;
    std::function<void(const TreeFill& fill, FilterSettings& settings)> filterDialog;
};
void SetMassDialogs(MassDialogs dialogs);

// Commands 1402 and 1429, the object menu's mass properties, and 1415. Without a ready model they do
// nothing (the filter also needs a model that may be edited). The filter command returns 1, the others 0;
// whatever its dialog answers, the settings go back into the model, which counts as changed.
int ShellViewBodyMIC();
int ShellViewMIC(dmsPassport* object);
int ShellViewProjectMIC();
int ShellSetProjectFilter();

}  // namespace vdtree
