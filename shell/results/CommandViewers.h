// The result viewers of the analysis commands reached from a command's popup menu: the characteristics and
// sensor graphs of the nonlinear-vibration command, the iteration histories of the boundary problem and the
// optimisations, the identification dialog, the parametric sweep's final values and trajectories, and the
// registration of every viewer and of the popup menu's commands 1057-1076.
#pragma once

#include <optional>
#include <string>

#include "shell/results/FrequencyResponse.h"
#include "shell/results/IterationTables.h"

class QDialog;
class dmsComBoundaryProblem;
class dmsComIdentification;
class dmsComNonlinearVibration;
class dmsComOptimizeComplex;
class dmsComOptimizeHookeJeeves;
class dmsComParametricSweep;

namespace vdresp {

// What the nonlinear-vibration command holds, as its viewers read it: ratios and phase differences per
// output over the analysed frequencies, and the recorded runs (the input sensor stands for the excitation).
VibrationVisData VisDataOf(const dmsComNonlinearVibration& command);
SensorRunRecord RunRecordOf(const dmsComNonlinearVibration& command);

// Each is false without current results, when the choice is cancelled, or when nothing was chosen (no window
// opens then); true after the table went to a new monitor.
bool ShowNonlinearAmplitudeResponse(dmsComNonlinearVibration& command);
bool ShowPhaseResponse(dmsComNonlinearVibration& command);
bool ShowAmplitudePhaseResponse(dmsComNonlinearVibration& command);
bool ShowSensorGraphs(dmsComNonlinearVibration& command);

// The iteration records of the three iterating commands and their choice-dialog titles (UTF-8).
IterationRecord IterationRecordOf(const dmsComBoundaryProblem& command);
IterationRecord IterationRecordOf(const dmsComOptimizeComplex& command);
IterationRecord IterationRecordOf(const dmsComOptimizeHookeJeeves& command);
// Asks which quantities to show and shows their history; false when cancelled or nothing was ticked.
bool ViewIterationResults(const IterationRecord& record, const std::string& dialogTitle,
                          const std::string& monitorTitle);

// The identification dialog (modal): parameters, function and value characteristics and the criteria, with
// their "Посмотреть" graphs; true after it closed.
bool ViewIdentificationResults(const dmsComIdentification& command);
// The final value of a list shown in a cell: empty for an empty list.
std::optional<double> FinalValue(const std::vector<double>& values);

// The parametric sweep's viewers: false when the choice is cancelled (or nothing could be chosen).
bool ViewSweepFinalResults(const dmsComParametricSweep& command);
bool ViewSweepTrajectories(const dmsComParametricSweep& command);

// Registers the viewers the command classes run and the popup menu's commands 1057-1076.
void RegisterCommandViewers();

}  // namespace vdresp
