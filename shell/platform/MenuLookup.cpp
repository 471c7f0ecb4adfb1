/*
 * Compares the number stored in a menu action's data with a command id; the lookups by command
 * read it through one helper, so they agree on what counts as an item. The text helpers prepare
 * names for display, and only strings leave them.
 */
#include "shell/platform/MenuLookup.h"

#include <QAction>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <algorithm>

namespace {

// Zero stands for no command: null, separators, submenu items and data that is not an integer give
// it, so the lookups refuse id 0 before comparing.
int commandOf(const QAction* action)
{
    if (!action || action->isSeparator() || action->menu())
        return 0;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

}  // namespace

QMenu* FindMenuWithItem(QMenu* menu, int commandId, bool recursive)
{
    if (!menu || commandId == 0)
        return nullptr;
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) {
            if (recursive)
                if (QMenu* found = FindMenuWithItem(submenu, commandId, true))
                    return found;
            continue;
        }
        if (commandOf(action) == commandId)
            return menu;
    }
    return nullptr;
}

int MenuItemPosition(const QMenu* menu, int commandId)
{
    if (!menu || commandId == 0)
        return -1;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (commandOf(actions[i]) == commandId)
            return i;
    return -1;
}

int MenuItemPositionByText(const QMenu* menu, const QString& text)
{
    if (!menu)
        return -1;
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i]->isSeparator() && actions[i]->text().startsWith(text))
            return i;
    return -1;
}

QString LiteralMenuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

int MenuItemTextWidth(const QWidget& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.mapToGlobal(frame.rect().center()));
    if (!screen)
        screen = frame.screen() ? frame.screen() : QGuiApplication::primaryScreen();
    // An area 1920 pixels wide gives 960; no screen at all gives 512, and areas under 400 still
    // give 200.
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return std::max(screenWidth / 2, 200);
}

QString FittedMenuText(const QString& text, const QMenu& menu, int width)
{
    // Shortening comes first: ampersands doubled earlier would be measured twice, and the cut
    // could split a pair.
    return LiteralMenuText(QFontMetrics(menu.font()).elidedText(text, Qt::ElideMiddle, width));
}
