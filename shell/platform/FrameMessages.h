// What the frame window answers besides its commands: a right click on the empty MDI client area offers the
// frame menu's top-level menus in a pop-up, F1 without an active child window names the help topic of the
// interface, and message 6060 shows the pending messages in a box.
#pragma once

#include <functional>
#include <memory>

#include <QBrush>
#include <QSize>

class QDialog;
class dmsPassport;
class QMenu;
class QMenuBar;
class QWidget;
class vdFrameWindow;

// A pop-up holding the menu bar's top-level menus as its items, with their texts (at most 49 characters).
// The menus stay the bar's: the pop-up only refers to them.
std::unique_ptr<QMenu> MirroredFrameMenu(const QMenuBar& bar);

// Sees the mirrored menu in place of showing it (tests).
void SetFramePopupHook(std::function<void(QMenu& menu)> hook);

void InstallFrameMessages(vdFrameWindow& frame);

// The smallest track size of the frame: the bars that are visible keep their heights (the command bar, a docked
// output window and the status bar, with a border of one pixel above and below), at least the system's
// minimum height while the type bar is hidden; the width takes a visible reference book beside the type bar.
// The frame's own layout may ask for more, so that no window inside overflows the frame.
inline constexpr int kMinTrackWidth = 136;
inline constexpr int kMinTrackHeight = 39;
QSize FrameMinimumSize(const vdFrameWindow& frame);
// Moving through the frame's menus brings back the idle hint of the status bar while a project with a model
// that may be edited is open and nothing runs.
void OnFrameMenuSelect();
// The pointer moving over the frame's windows brings back the idle hint of the status bar while nothing runs (the
// run states below 2); a message shown stays until the status bar is reset.
void OnFrameSetCursor();
// The file dialogs of the program open centred on the screen.
void CenterFileDialog(QDialog& dialog);
// The brushes the frame's windows share: the button face colour (two uses share one brush) and the button
// shadow colour of the application's palette. The frame makes them at its start and makes them again when the
// application's palette changes.
struct SharedBrushes {
    QBrush face;
    QBrush shadow;
};
const SharedBrushes& FrameSharedBrushes();
void RecreateSharedBrushes();
// The model object that an edit request (6049) opens: null while a modal dialog is active or without an
// object; for an object that refers to another one (other than a body, type 1012) the question 433
// decides between the object it refers to (Yes) and the object itself (No).
dmsPassport* EditRequestTarget(dmsPassport* object);
