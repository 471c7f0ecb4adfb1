#include "PrePostUI/dlgs/commands/CommandEditors.h"

#include <QDialog>

#include "PrePostUI/dlgs/commands/BoundaryProblemDialog.h"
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
#include "model/commands/dmsCommand.h"

namespace vd::window {

namespace {

// Shows the dialog that the opener makes for the command and reports its closing.
template <class D, D* (*Open)(dmsPassport*)>
bool editWith(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    D* dialog = Open(&command);
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
    return true;
}

}  // namespace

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
    };
}

bool editNormalModesCommand(dmsCommand& command, std::function<void(bool accepted)> closed)
{
    dlgCommandNormalModes* dialog = openNormalModesDialog(&command);
    if (closed)
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [closed](int result) { closed(result == QDialog::Accepted); });
    return true;
}

}  // namespace vd::window
