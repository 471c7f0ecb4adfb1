// The windowed start of the program: the frame opens, the project of the command line (if any) opens in it,
// the frame's loop runs, and the frame is torn down again.
#pragma once

#include <functional>

#include "shell/CommandLine.h"

// Whether the program runs with windows: a display is there and the line does not ask for a batch run (an
// analysis command with the argument "1", after which the program ends).
bool WindowedStartWanted(const CommandLine& line);
// The start-up sequence with windows; the exit code (non-zero when the frame could not be made). An analysis
// command the line names runs once the project is open, and the frame's loop follows.
int RunWindowedApplication(const CommandLine& line);
// Side panels and bars that the program adds to the frame once it is made (run in the order added).
void AddFrameExtension(std::function<void()> extension);
// What the windowed start does when the command line names no file (the welcome dialog).
void SetStartWithoutFile(std::function<void()> start);
