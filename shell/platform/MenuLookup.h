// Finding places in the frame's menus: the menu that holds a command, an item's position by command or by
// the beginning of its text; and the texts of items that name files or windows. Separators never match;
// nothing here changes a menu.
#pragma once

#include <QString>

class QMenu;
class QWidget;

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
// The widest text an item of the frame's menus that names a file or a window may show: half the width of the
// screen under the middle of the frame, so that the item with the menu's margins and shortcuts, and a submenu
// beside its menu, stay on the screen.
int MenuItemTextWidth(const QWidget& frame);
// The text shortened in its middle (a path's folders) to the width in the menu's font, then made literal; as it
// stands when it fits.
QString FittedMenuText(const QString& text, const QMenu& menu, int width);
