// Curves copied or moved from one monitor to another: the transfer made by a monitor's command (2334 copy the
// current curve, 2335 copy all, 2336 move the current curve, 2337 move all) or by a Ctrl (copy) or Shift (move)
// press on its picture (the code negated), carried until a left-button release over a monitor drops it.
#pragma once

#include <memory>
#include <vector>

#include <Qt>

class QWidget;
class TableD;

namespace monitors {
class TableDiagram;
}

namespace vdmon {

class MonitorWindow;

// The monitors of the frame whose diagrams hold rows; the transfer commands need two of them.
int CountMonitorsWithData();
// The tables of the source's current curve or of all its curves go into a new transfer (a previous one is
// dropped). A drag (negative code) whose key or left button is no longer down is cancelled at once.
void StartCurveTransfer(MonitorWindow* window, int code, Qt::KeyboardModifiers keys, Qt::MouseButtons buttons);
void MakeCurveTransfer(std::vector<std::unique_ptr<TableD>> tables, MonitorWindow* source, int code,
                       Qt::KeyboardModifiers keys, Qt::MouseButtons buttons);
// The transfer's code, 0 without one.
int CurveTransferCode();
// A drag whose key and button are let go ends; true while the transfer cursor shows.
bool CurveTransferCursor(Qt::KeyboardModifiers keys, Qt::MouseButtons buttons);
void CancelCurveTransfer();
// Drops the transfer onto the monitor (or its picture) under the pointer: another window cancels it; the
// source itself only ends it; an argument measured otherwise than the target's gives (3, 57) and changes
// nothing; a target without a diagram (a graph monitor) cancels it. A move takes the curves out of the source
// (closing it when nothing is left to show).
bool DropCurveTransfer(QWidget* window);

}  // namespace vdmon
