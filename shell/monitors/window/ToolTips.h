// Tooltips over the controls of the workspace's windows: one tooltip per owner window, controls or the cells of
// a grid drawn in a control as its tools, the texts asked of the owner when a tooltip is about to show. The
// tooltip events of the tools are watched by one application-wide filter that lives while any tool is
// registered.
#pragma once

#include <functional>
#include <string>

#include <QRect>
#include <QSize>

class QWidget;

namespace vdmon {

// The owner's answer for a tool: the control and, for a grid, the cell number (column × rows + row; -1 for a
// whole control). Texts are code-page text.
using ToolTipTextRequest = std::function<std::string(QWidget* control, int cell)>;
void SetToolTipTextRequest(QWidget* owner, ToolTipTextRequest request);

struct ToolTipWindow;

// The control becomes a tool of the owner's tooltip (made when the owner has none yet).
void AttachToolTip(QWidget* control, QWidget* owner);
// Every cell of a grid of cell-sized cells over the control's client area becomes a tool of its own; a control
// smaller than one cell gets none. The control's class is remembered as watched.
void AttachGridToolTips(QWidget* control, QWidget* owner, QSize cell);
// The control as a tool of the given tooltip with the string resource textId (the owner is asked when textId is
// negative). No record is made, so the filter does not watch it: only with watch set does the tooltip watch the
// control itself.
void AddToolTipTool(QWidget* control, QWidget* owner, ToolTipWindow* tooltip, int textId, bool watch);
// The owner's tools and tooltip go; with the last owner the filter goes too.
void DetachToolTips(QWidget* owner);
// Forgets the watched classes (at shut-down).
void FreeToolTipSubclasses();

// What the tests and the windows look at.
ToolTipWindow* ToolTipOf(QWidget* owner);
int ToolTipToolCount(const ToolTipWindow* tooltip);
bool ToolTipFilterInstalled();
int ToolTipSubclassCount();
// The text the tooltip shows for the point of the control (empty: none).
std::string ToolTipTextAt(QWidget* control, QPoint at);

}  // namespace vdmon
