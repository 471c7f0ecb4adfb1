// The windows the object menus open that live with the results: the values board and the monitor of an
// object's sensors, and the co-simulation export of a flow-solver co-simulation.
#pragma once

namespace vdresp {

// Installs the object menus' opener of boards and monitors (10026, 10027) and the export window (10063).
void InstallObjectMenuWindows();

}  // namespace vdresp
