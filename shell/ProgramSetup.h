// What the program installs before it opens anything, in the order it needs: the model families and their
// readers, the co-simulation, the dictionary and its hooks, the kernel sessions, the packed projects' sources,
// the run services and the model library; and what its windowed form installs besides (the frame's panels,
// the commands of its windows and the dialogs behind them). The program and the tests of its windows call
// these same functions.
#pragma once

class ShellRunServices;
class vdShell_0E;

// The run services stay installed until SetRunServices(nullptr); they must outlive the frame.
void InstallProgramModel(const vdShell_0E& frame, ShellRunServices& runServices);
void InstallProgramWindows();
