// Finding places in the frame's menus: the menu that holds a command, an item's position by command or by
// the beginning of its text. Separators never match; nothing here changes a menu.
#pragma once

#include <QString>

class QMenu;

// The menu that holds the command directly: the menu itself, or with recursive the first submenu (searched
// in item order, depth first) that does; null when none.
QMenu* FindMenuWithItem(QMenu* menu, int commandId, bool recursive);
// The position of the menu's own first item of the command; -1 when none (submenus are not searched).
int MenuItemPosition(const QMenu* menu, int commandId);
// The position of the menu's first item whose text begins with the text; -1 when none.
int MenuItemPositionByText(const QMenu* menu, const QString& text);
// A text shown in a menu item as it is written (a file's or a window's name): each "&" doubled, so that it is
// shown and marks no menu key.
QString LiteralMenuText(QString text);
