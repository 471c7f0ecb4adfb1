#include "project/ui/AssemblyForms.h"

#include "PrePostUI/dlgs/forms/FormListener.h"
#include "project/ui/FormLoader.h"

#include <QDialog>

namespace vd::window {

namespace {

QDialog* openForm(assembly* model, bool edit)
{
    if (!model)
        return nullptr;
    const QString file = assemblyModelFile(model);
    QWidget* widget = edit ? loadEditForm(file) : loadCalcForm(file);
    auto* dialog = qobject_cast<QDialog*>(widget);
    if (!dialog) {
        delete widget;
        return nullptr;
    }
    new FormListener(dialog, model);
    dialog->show();
    return dialog;
}

}  // namespace

bool hasEditForm(const assembly* model) { return model && hasEditForm(assemblyModelFile(model)); }
bool hasCalcForm(const assembly* model) { return model && hasCalcForm(assemblyModelFile(model)); }
QDialog* openEditForm(assembly* model) { return openForm(model, true); }
QDialog* openCalcForm(assembly* model) { return openForm(model, false); }

}  // namespace vd::window
