// What the frame window answers besides its commands: a right click on the empty MDI client area offers the
// frame menu's top-level menus in a pop-up, F1 without an active child window names the help topic of the
// interface, and message 6060 shows the pending messages in a box.
#pragma once

#include <functional>
#include <memory>

class QMenu;
class QMenuBar;
class vdFrameWindow;

// A pop-up holding the menu bar's top-level menus as its items, with their texts (at most 49 characters).
// The menus stay the bar's: the pop-up only refers to them.
std::unique_ptr<QMenu> MirroredFrameMenu(const QMenuBar& bar);

// Sees the mirrored menu in place of showing it (tests).
void SetFramePopupHook(std::function<void(QMenu& menu)> hook);

void InstallFrameMessages(vdFrameWindow& frame);
