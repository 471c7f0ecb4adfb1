// The runner of the edit dialogs of value objects: the dialog is a modeless window of the frame, and the
// runner waits in a nested event loop until it closes, so that picks in the live project tree still reach
// it (as 6040) while the model-editing commands are greyed. Objects made while it is open are placed just
// before the edited object; the outcome is announced to every window.
#pragma once

#include <functional>

class QDialog;
class dmsPassport;

namespace objmenu {

struct ObjectEditRequest {
    dmsPassport* object = nullptr;
    int result = 0;  // the dialog sets 1 when it closes with a change
    // Set by a dialog that closed because its project closed: the object and its store are gone then.
    bool projectClosed = false;
};

// Makes the dialog for the request (parent: the frame); the runner shows it and deletes it when it closes.
using EditDialogMaker = std::function<QDialog*(ObjectEditRequest& request)>;

// True when the dialog closed with a change: a new object is then entered into the model list, and 6039
// (the object's type code with the object editor open, else 1; -1) and 6038 (the object) are broadcast. A
// cancelled or unchanged dialog gives false after 6039 alone.
bool RunObjectEditDialog(ObjectEditRequest& request, const EditDialogMaker& make);

// Marks the project modified, except while the model is fixed for a calculation.
void MarkProjectModified(bool flag);

// The dialog that runs now (null when none): tests and pickers reach it through this.
QDialog* CurrentEditDialog();

}  // namespace objmenu
