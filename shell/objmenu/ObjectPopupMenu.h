// The object popup menu on screen: the menu description of ObjectMenuBuilder as a QMenu (pictures drawn
// from their captions where the art has none), tracked through one hook that tests answer without blocking,
// and the command chosen carried out by the object command handler. InstallObjectMenuCommands puts the menu
// behind the project tree, the 3-D view and the deletion of objects.
#pragma once

#include <QMenu>

#include <functional>
#include <string>

#include "shell/objmenu/ObjectMenuBuilder.h"

namespace objmenu {

// Every popup of this folder is tracked through the hook: it gets the menu shown (not yet executed) and
// answers the chosen id, or -1 when the menu was closed without a choice. Without a hook: QMenu::exec.
using PopupHook = std::function<int(QMenu& menu)>;
void SetPopupHook(PopupHook hook);
int TrackPopup(QMenu& menu, const QPoint& at);

// The menu of the object as the window with that context opens it; the chosen command is run and the two
// pointers cleared. Returns the command chosen (-1: none).
int ShowObjectPopupMenu(dmsPassport* object, const std::string& context);
// The QMenu of a description (for tests and screenshots); item ids in QAction::data.
void FillQMenu(QMenu& menu, const Menu& description);
// The text shown for an item.
QString ItemText(const MenuItem& item);
// The picture of a caption: a framed tile with the caption written in it.
QPixmap CaptionPicture(const QString& caption, QSize size = QSize(96, 40));

// Wires the menus into the program: project tree, 3-D view, object deletion, the colour chooser, the
// deletion broadcast that clears the menu pointers, and the frame commands of this folder.
void InstallObjectMenuCommands();

}  // namespace objmenu
