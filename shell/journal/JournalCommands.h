// The frame commands answered by the windows of this folder: 1115 (journal window), 546 and 547 (first and
// last journal frame), 1209 (picture composer), 1410 (drawing font), 1414 (remark of the root assembly); and
// the table views of model tables (the frame's part of closing and refreshing them).
#pragma once

namespace vdjournal {

void InstallJournalCommands();

}  // namespace vdjournal
