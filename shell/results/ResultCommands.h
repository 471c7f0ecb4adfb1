// The frame's commands of the result windows: the time machine (1322 and the journal's switch), the
// replay of stored results (1206), the command lists (3011 all, the list ids of
// the commands menu one kind), the boards of the project (2420), the system information (1605), the
// language dialog (1420), and the time machine's scale read before every paced run.
#pragma once

namespace vdresults {

// The replay of the current project's stored frames on the background runner, with the journal's range,
// the frame's stop request and the time machine's bars; the replay's result.
bool ReplayStoredResults();

void InstallResultCommands();

}  // namespace vdresults
