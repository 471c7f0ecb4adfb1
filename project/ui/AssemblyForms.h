// The "edit" and "calc" parameter forms of an assembly, found beside its model file and opened as modeless
// dialogs run by the generic form handler.
#pragma once

class QDialog;
class assembly;

namespace vd::window {

bool hasEditForm(const assembly* model);
bool hasCalcForm(const assembly* model);
// Loads the form and shows it without a modal loop; the dialog (null when there is no form, it cannot be read or
// its top widget is no dialog).
QDialog* openEditForm(assembly* model);
QDialog* openCalcForm(assembly* model);

}  // namespace vd::window
