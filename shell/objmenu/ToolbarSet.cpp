/*
 * Manages a set of toolbars with one button each, addressed by the command number stored as the
 * data of the button's action. Both adding methods work out a rectangle and hand it to Make, which
 * creates the bar, shows it and lists it for the later lookups. Most of these go through
 * FindAction and so reach the first match only, while SetButtonImage changes every match. An
 * unknown command is no error: the setters do nothing and the queries return false or an empty
 * rectangle.
 */
#include "shell/objmenu/ToolbarSet.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "base/TextCodec.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectMenuBuilder.h"

namespace objmenu {

QToolBar* ToolbarSet::Make(QRect geometry, int command, bool checkable, int tipId, const QPixmap& picture, QSize button)
{
    auto* bar = new QToolBar(parent_);
    // The bar is not listed yet, hence the + 1: the first is "toolbar1", and the numbers start
    // over after DestroyToolbars.
    bar->setObjectName(QStringLiteral("toolbar%1").arg(toolbars_.size() + 1));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(button);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setStyleSheet("QToolBar { border: 0px; padding: 0px; spacing: 0px; }");
    QAction* action = bar->addAction(QIcon(picture), QString());
    action->setData(command);
    action->setCheckable(checkable);
    // Kept on the action so that GetButtonTip can return the id, including the -1 that stands for
    // no tip.
    action->setProperty("tipId", tipId);
    if (tipId != -1)
        action->setToolTip(QString::fromStdString(toUtf8(MenuText(tipId))));
    else
        bar->setToolTipDuration(0);
    bar->setGeometry(geometry);
    bar->setFixedSize(geometry.size());
    // Qt keeps a child hidden when it is added to a parent already on screen, until it is shown
    // explicitly.
    bar->show();
    toolbars_.push_back(bar);
    return bar;
}

QToolBar* ToolbarSet::AddToolbar(QWidget* placeholder, int command, bool checkable, int tipId, const QPixmap& picture,
                                 QSize button)
{
    if (!placeholder)
        return nullptr;
    const QRect place = placeholder->geometry();
    // The bar is at least 8 pixels larger than the button: for a button 16 wide, a place of 23
    // becomes 24 and one of 30 stays 30.
    const int width = place.width() > button.width() + 7 ? place.width() : button.width() + 8;
    const int height = place.height() > button.height() + 7 ? place.height() : button.height() + 8;
    const bool focusable = placeholder->focusPolicy() & Qt::TabFocus;
    // The bar takes the placeholder's position, so its geometry and focus policy are read before
    // this; the caller's pointer is invalid afterwards.
    delete placeholder;
    QToolBar* bar = Make(QRect(place.topLeft(), QSize(width, height)), command, checkable, tipId, picture, button);
    bar->setFocusPolicy(focusable ? Qt::TabFocus : Qt::NoFocus);
    return bar;
}

QToolBar* ToolbarSet::AddToolbarAt(QPoint position, int command, bool checkable, int tipId, const QPixmap& picture,
                                   QSize button)
{
    return Make(QRect(position, button + QSize(8, 8)), command, checkable, tipId, picture, button);
}

void ToolbarSet::DestroyToolbars()
{
    // Deleting a child widget also takes it off its parent, so the parent does not delete it a
    // second time.
    for (QToolBar* bar : toolbars_)
        delete bar;
    // The lookups use the listed bars without a test, so no deleted one may stay in the list.
    toolbars_.clear();
}

void ToolbarSet::Clear() { DestroyToolbars(); }

QAction* ToolbarSet::FindAction(int command) const
{
    for (QToolBar* bar : toolbars_)
        for (QAction* action : bar->actions())
            if (action->data().toInt() == command)
                return action;
    return nullptr;
}

void ToolbarSet::SetButtonImage(int command, const QPixmap& picture)
{
    for (QToolBar* bar : toolbars_)
        for (QAction* action : bar->actions())
            if (action->data().toInt() == command)
                action->setIcon(QIcon(picture));
}

void ToolbarSet::CheckButton(int command, bool checked)
{
    // setChecked emits toggled but not triggered, so setting the state here does not act as a
    // click.
    if (QAction* action = FindAction(command))
        action->setChecked(checked);
}

void ToolbarSet::EnableButton(int command)
{
    if (QAction* action = FindAction(command))
        action->setEnabled(true);
}

void ToolbarSet::DisableButton(int command)
{
    if (QAction* action = FindAction(command))
        action->setEnabled(false);
}

bool ToolbarSet::IsButtonChecked(int command) const
{
    QAction* action = FindAction(command);
    return action && action->isChecked();
}

bool ToolbarSet::IsButtonEnabled(int command) const
{
    QAction* action = FindAction(command);
    return action && action->isEnabled();
}

QRect ToolbarSet::GetButtonRect(int command) const
{
    for (QToolBar* bar : toolbars_)
        for (QAction* action : bar->actions())
            if (action->data().toInt() == command) {
                QWidget* button = bar->widgetForAction(action);
                if (!button)
                    return {};
                // In screen coordinates, unlike the geometry the bar was made with, which is
                // relative to its parent.
                return QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
            }
    return {};
}

bool ToolbarSet::GetButtonTip(int command, int& tipId) const
{
    QAction* action = FindAction(command);
    // tipId is left as it was when the command is unknown.
    if (!action)
        return false;
    tipId = action->property("tipId").toInt();
    return true;
}

void ToolbarSet::SuppressCursor()
{
    for (QToolBar* bar : toolbars_)
        bar->setCursor(Qt::BlankCursor);
    cursorSuppressed_ = true;
}

void ToolbarSet::RestoreCursor()
{
    // Without an earlier SuppressCursor nothing is unset, so a cursor given to a bar in another
    // way survives.
    if (!cursorSuppressed_)
        return;
    for (QToolBar* bar : toolbars_)
        bar->unsetCursor();
    cursorSuppressed_ = false;
}

}  // namespace objmenu
