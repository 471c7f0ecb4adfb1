/*
 * Joins the analysis part to the rest of the program in one call at start-up, from the command
 * vocabulary and run preparation to the multi-run families and the editing route of commands.
 */
#include "analysis/AnalysisFamilies.h"

#include "analysis/commands/CommandEditors.h"
#include "analysis/commands/CommandVocabulary.h"
#include "analysis/commands/DefaultCommands.h"
#include "analysis/commands/dmsComCondChange.h"
#include "model/core/dmsModelLists.h"
#include "mechanics/run/ModelRun.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "analysis/commands/dmsComNonlinearVibration.h"
#include "analysis/frequency/FrequencyScales.h"
#include "analysis/frequency/VibrationExposureSensors.h"
#include "analysis/frequency/VibrationProcessReforms.h"
#include "analysis/multirun/MultiRunVocabulary.h"

void InstallAnalysisFamilies()
{
    RegisterCommandVocabulary();
    InstallRunPreparation();
    RegisterDefaultCommands();
    InstallVibrationExposureSensors();
    // Stores the function in the table that RunModels gives out; nothing is solved at this point.
    RunModels().SolveInitialConditions = &SolveInitialConditions;
    InstallFrequencyScales();
    InstallVibrationProcessReforms();
    InstallMultiRunFamilies();
    command_editors::InstallCommandEditing();
}
