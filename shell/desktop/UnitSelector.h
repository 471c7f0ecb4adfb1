// The unit selector of the dialogs that show values lives with the object dialogs, below the object editor,
// so that the object selection dialog holds one too; the object editor's code knows it by these names.
#pragma once

#include "shell/objmenu/UnitSelector.h"

namespace vddesk {

using objmenu::ClearUnitTextHistory;
using objmenu::LastUnitSelection;
using objmenu::ReadUnitText;
using objmenu::SelectUnitsDialog;
using objmenu::UnitSelector;
using objmenu::UnitTextHistory;

}  // namespace vddesk
