// The host side of the plotting library for graph monitors: the seven functions the library calls to compare,
// convert and check units, open a one-graph monitor, fit the window around its view and block the program's
// windows while one of its dialogs is modal.
#pragma once

#include <string>

namespace vdPlotter {
class Window;
}

namespace vdmon {

// Both texts read as units with equal exponents and exactly equal SI factors ("mm" is not "m", "[m]" is "m").
bool PlotterUnitsEqual(const std::string& units1, const std::string& units2);
// value in fromUnits expressed in toUnits; false without a project, for a unit text that does not read, or for
// units of different dimensions.
bool PlotterConvertValue(double value, const std::string& fromUnits, const std::string& toUnits, double& result);
// Whether the model object named (in UTF-8, as the library has it) is measured in units of this dimension;
// otherwise (5, 12) with the object's unit and the normalised units is logged and told to the message listener;
// message stays empty.
bool PlotterCheckUnits(const std::string& name, const std::string& units, std::string& message);
// The window around the plotting view is resized so that its client area is width × height.
void PlotterResizeRequest(vdPlotter::Window* window, int width, int height);
// The program's windows are disabled while a dialog of the library is modal, and enabled again after it.
void PlotterModalDialogOpening();
void PlotterModalDialogClosed();
// A new graph monitor of one curve over the argument; the current monitor stays current. Null when none opened.
vdPlotter::Window* PlotterCreateGraphWindow(const std::string& argumentName, const std::string& curveName);
// Installs the seven hooks into the library (again each time a graph monitor opens).
void InstallPlotterHooks();

}  // namespace vdmon
