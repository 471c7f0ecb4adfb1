// The frequency table of a normal-modes command (undamped and damped frequency and relative damping of
// every mode) and the phases of its mode animation.
#pragma once

#include <vector>

class QDialog;
class QString;
class dmsComNormalModesUser;

namespace vdresp {

// The style sheet of the result tables' horizontal headers.
QString ResultTableHeaderStyle();

// The phases of one animation run: k 2pi / frames for k = 1 .. cycles x frames (phase 0 is not in it).
std::vector<double> ModeAnimationPhases(int framesPerCycle, int cycles);
// The animation timer's interval: 1000 / frames per cycle, truncated (41 ms for 24 frames).
int ModeAnimationInterval(int framesPerCycle);
// The mode spin box's value kept within 1 .. the number of modes.
int ClampModeNumber(int mode, int modeCount);

// Shows the table modally; true after it closed. Without current results or without a mode the table is
// refused with a message and nothing opens. The dialog goes to the test hook before it runs.
bool ShowFrequencyTable(dmsComNormalModesUser& command);

}  // namespace vdresp
