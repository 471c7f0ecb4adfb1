/*
 * Each editor here first looks for a dialog already open on the command and only otherwise makes
 * one; the system dynamics editor skips this step. Command dialogs are found through
 * openCommandDialogOf, settings dialogs through an address stored on the widget as a property. The
 * caller's callback is then tied to the dialog's finished signal, so for the modeless dialogs the
 * editor returns before the answer is known. The returned bool therefore tells whether the command
 * was taken for editing, not whether it was accepted.
 */
#include "PrePostUI/dlgs/commands/CommandEditors.h"

#include <QApplication>
#include <QDialog>

#include "PrePostUI/dlgs/commands/BoundaryProblemDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/CommandListDialog.h"
#include "PrePostUI/dlgs/commands/ConditionDialog.h"
#include "PrePostUI/dlgs/commands/HookeJeevesDialog.h"
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"
#include "PrePostUI/dlgs/commands/NonlinearVibrationDialog.h"
#include "PrePostUI/dlgs/commands/NormalModesDialog.h"
#include "PrePostUI/dlgs/commands/OptimizeComplexDialog.h"
#include "PrePostUI/dlgs/commands/ParametricSweepDialog.h"
#include "PrePostUI/dlgs/commands/PositionTraceDialog.h"
#include "PrePostUI/dlgs/commands/ReformsDialog.h"
#include "PrePostUI/dlgs/commands/VibrationDialog.h"
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"
#include "PrePostUI/dlgs/settings/IntegratorDialog.h"
#include "analysis/commands/dmsComDynamics.h"
#include "model/commands/dmsCommand.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

// The property by which a settings dialog names the command it edits (the command dialogs know theirs).
constexpr char kEditedCommand[] = "editedCommand";

// The dialog already open on the command, brought to the front: a second dialog on the same command would hold
// the sub-objects that the first one replaces and deletes when it is accepted.
QDialog* raiseOpenDialog(dmsCommand& command)
{
    // The address is compared as a plain number and never followed, so a property left on some
    // other dialog does no harm here.
    QDialog* dialog = openCommandDialogOf(&command);
    const QVariant edited = QVariant::fromValue(reinterpret_cast<quintptr>(&command));
    // The first match wins, and a command dialog found above keeps the loop from replacing it.
    // Hidden dialogs are passed over, so one that has closed but still exists is not reused.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* other = qobject_cast<QDialog*>(window);
            !dialog && other && other->isVisible() && other->property(kEditedCommand) == edited)
            dialog = other;
    if (dialog) {
        dialog->raise();
        dialog->activateWindow();
    }
    return dialog;
}

// A settings dialog opened on the command, marked with it.
QDialog* markEdited(QDialog* dialog, dmsCommand& command)
{
    // Taking the command as dmsCommand& matters: the stored address is that of the base part, the
    // same one raiseOpenDialog compares, even when the caller holds a derived class.
    dialog->setProperty(kEditedCommand, QVariant::fromValue(reinterpret_cast<quintptr>(&command)));
    return dialog;
}

// Each call adds a connection, so a dialog asked for twice reports to both callers when it
// finishes. An empty callback is not connected, since calling an empty std::function throws. Any
// result other than QDialog::Accepted is reported as false.
void reportClosing(QDialog* dialog, const std::function<void(bool accepted)>& closed)
{
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
}

// Shows the dialog that the opener makes for the command (or the one open on it) and reports its closing.
template <class D, D* (*Open)(dmsPassport*)>
bool editWith(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    QDialog* dialog = raiseOpenDialog(command);
    // Open runs only when no dialog was found. It is a template argument, so every dialog class
    // and opener pair becomes a plain function that fits CommandDialogFactory.
    reportClosing(dialog ? dialog : Open(&command), closed);
    return true;
}

}  // namespace

// The keys view string literals, so they stay valid after the returned vector is gone. Commands
// whose editor needs a cast, the property mark or a modal call are listed with their own functions
// instead of editWith.
std::vector<std::pair<std::string_view, CommandDialogFactory>> commandDialogFactories()
{
    return {
        {"dmsComNormalModesUser", &editNormalModesCommand},
        {"dmsComVibration", &editWith<dlgCommandVibration, &openVibrationDialog>},
        {"dmsComDoReforms", &editWith<dlgCommandReforms, &openReformsDialog>},
        {"dmsComList", &editWith<dlgCommandList, &openCommandListDialog>},
        {"dmsComMonteCarlo", &editWith<dlgCommandMonteCarlo, &openMonteCarloDialog>},
        {"dmsComOptimizeHookeJeeves", &editWith<dlgCommandHookeJeeves, &openHookeJeevesDialog>},
        {"dmsComParametricSweep", &editWith<dlgCommandParametric, &openParametricSweepDialog>},
        {"dmsComOptimizeComplex", &editWith<dlgCommandOptimizeComplex, &openOptimizeComplexDialog>},
        {"dmsComNonlinearVibration", &editWith<dlgCommandNonlinearVibration, &openNonlinearVibrationDialog>},
        {"dmsComBoundaryProblem", &editWith<dlgCommandBoundProblem, &openBoundaryProblemDialog>},
        {"dmsComCondChangeUser", &editWith<dlgCommandCondition, &openConditionChangeDialog>},
        {"dmsComPosTraceUser", &editWith<dlgCommandPosTrace, &openPositionTraceDialog>},
        {"dmsComDynamicsVariant", &editDynamicsCommand},
        {"dmsComDynamicsSys", &editSystemDynamicsCommand},
        {"dmsComIdentification", &editIdentificationCommand},
        {"dmsComSensitivity", &editSensitivityCommand},
        {"dmsComSensitivityHC", &editSensitivityHCCommand},
    };
}

bool editNormalModesCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    QDialog* dialog = raiseOpenDialog(command);
    reportClosing(dialog ? dialog : openNormalModesDialog(&command), closed);
    return true;
}

namespace {
// A modeless settings dialog for the command (the one open on it, when there is one); closed (when given) hears
// whether it was accepted.
template <class D, class C>
bool showSettingsDialog(C& command, std::function<void(bool accepted)> closed)
{
    if (QDialog* open = raiseOpenDialog(command)) {
        reportClosing(open, closed);
        return true;
    }
    // The mark and the callback are set before show(), so the dialog can already be found and
    // heard once it is visible.
    QDialog* dialog = markEdited(new D(&command, frameWidget()), command);
    reportClosing(dialog, closed);
    dialog->show();
    return true;
}
}  // namespace

bool editDynamicsCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    // A command of another class gives null: the editor returns false, opens nothing and never
    // calls closed. The cast is also needed because DynamicsDialog is constructed from the derived
    // pointer.
    auto* dynamics = dynamic_cast<dmsComDynamics*>(&command);
    if (!dynamics)
        return false;
    return showSettingsDialog<DynamicsDialog>(*dynamics, std::move(closed));
}

bool editSystemDynamicsCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    auto* system = dynamic_cast<dmsComDynamicsSys*>(&command);
    if (!system)
        return false;
    // The call returns only with the answer, so there is no finished signal to connect and closed
    // is called directly, before this function returns.
    const bool accepted = openIntegratorParametersDialog(system);
    if (closed)
        closed(accepted);
    return true;
}

bool editIdentificationCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    // The dialog is built from the dmsCommand pointer itself, so no cast can fail and the result
    // is always true.
    return showSettingsDialog<IdentificationDialog>(command, std::move(closed));
}

bool editSensitivityCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    return showSettingsDialog<SensitivityDialog>(command, std::move(closed));
}

bool editSensitivityHCCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    return showSettingsDialog<SensitivityHCDialog>(command, std::move(closed));
}

}  // namespace vd::window
