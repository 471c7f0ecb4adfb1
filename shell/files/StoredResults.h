// Stored results of a project in the frame: a run's cache or a packed project's results opened onto the
// project's model and shown in the results view, the state the frame's commands follow, and getting the
// results ready for the next calculation. These run on the frame's thread.
#pragma once

#include <string>

class ResultsHistory;
class vdManager_5s;

// The project's stored results: those of the manager's "results file to open" when one is set, else those of
// the packed project the manager opened. Results it held go first; the model is fixed when it is not (the
// results view is on meanwhile); then the view shows frame 0 (EnterResultsView) and the commands follow the
// opened history (OnResultsOpened). False, with no results left, when the file does not open (its message
// shown), while a calculation runs, or when the model cannot be fixed (project menu, run state 0).
bool OpenResults(vdManager_5s& manager);
// The stored results of a results file, as OpenResults with that file.
bool OpenResultsFile(vdManager_5s& manager, const std::string& name);
// Shows the results history from its frame 0 with run state 1 and the results-view button pressed; the
// windows hear 6028, 6030 and 6035 (0). Without a history: (6,12) in a box, button 1201 pressed, false. A first
// frame that cannot be shown: its message in a box and false; the results view stays on.
bool EnterResultsView(vdManager_5s& manager);
// After stored results were opened: without an open project archive 1311 and 1312 grey; with recorded commands
// 1206 and 1115 enabled, else (3,13) and both greyed. The messages are flushed.
void OnResultsOpened(vdManager_5s& manager, const ResultsHistory* history);
// Before a calculation: a project without results gets its history (recording on), then the commands and
// the title follow; true.
bool PrepareResults(vdManager_5s& manager);
// The commands and the title follow the project; out of the results view the operation counters are
// settled as after an operation. True.
bool RefreshResultsState(vdManager_5s& manager);
