// The windows the object menus open that live above the menus: the values board and the monitor of an
// object's sensors, the text editor of a table file, and the co-simulation export of a flow-solver
// co-simulation.
#pragma once

namespace vdresp {

// Installs the object menus' opener of boards and monitors (10026, 10027), the table-file editor with the
// project's re-reading (10025) and the export window (10063).
void InstallObjectMenuWindows();

}  // namespace vdresp
