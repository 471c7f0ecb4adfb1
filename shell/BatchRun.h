// The batch form of the command line, "^model.mlr[hide]@command@1": run one analysis command of the
// opened project and, with the argument "1", close it at once. The results of the run are kept beside
// the model in the project's results cache, and the log names that file.
#pragma once

#include <string>

class dmsPassport;
class vdManager_5s;

// How the run of a command ended; the values are the program's exit codes.
enum class BatchResult : int {
    Done = 0,
    // The project could not be opened (the code the program has always used for it).
    OpenFailed = 1,
    // No such object, not an analysis command, or the model could not be prepared.
    NotRun = 2,
    // The command ran and reported failure.
    RunFailed = 3,
};

// SIGTERM and SIGINT (a scheduler's stop, Ctrl+C) stop a batch run as the user's stop does: the run ends at
// its next step, the frames recorded so far stay in the results cache, whose lock goes as after any run, and
// the program says so and ends with 128 + the signal's number. A second signal of a kind ends the program at
// once, as it would without this.
void InstallBatchStopSignals();
// The signal that stopped the run, 0 when none came.
int BatchStopSignal();

// Finds the command by its dotted name in the manager's root model, prepares the calculation (the
// research mode) and executes it as the running command (dmsCommand::Execute); every refusal is
// logged.
BatchResult RunProjectCommand(vdManager_5s& manager, const std::string& name);
// A frame the results cache would not take stops the run that recorded it, which then ends as if it had run
// to its end (the history logs the failed write). The one who starts a run clears the mark before it and asks
// after it, so that such a run is said to have failed.
void ClearFailedFrameWrite(vdManager_5s& manager);
bool FrameWriteFailed(const vdManager_5s& manager);

// Stores the recorded results as the document's Save Results does and logs the cache file; then the
// fixed model is released and the results are let go. False when results existed and could not be
// stored.
bool KeepResultsAndClose(vdManager_5s& manager);
