// Picture buttons of the native dialogs and bars: one tool bar per button, usually put where a placeholder
// control of the dialog lies. Commands are found by id across the tool bars of the set, in order.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

#include <vector>

class QToolBar;
class QWidget;
class QAction;

namespace objmenu {

class ToolbarSet {
public:
    explicit ToolbarSet(QWidget* parent) : parent_(parent) {}
    ~ToolbarSet() { Clear(); }
    ToolbarSet(const ToolbarSet&) = delete;
    ToolbarSet& operator=(const ToolbarSet&) = delete;

    // Replaces the placeholder by a tool bar with one button whose command is the placeholder's id (its
    // objectName holds the id as a number). A placeholder within 7 pixels of the button's size gives a tool bar
    // 8 pixels larger than the button in that direction. tipId -1: no tool tip.
    QToolBar* AddToolbar(QWidget* placeholder, int command, bool checkable, int tipId, const QPixmap& picture,
                         QSize button);
    QToolBar* AddToolbarAt(QPoint position, int command, bool checkable, int tipId, const QPixmap& picture,
                           QSize button);
    void Clear();
    void DestroyToolbars();
    int Count() const { return static_cast<int>(toolbars_.size()); }
    QToolBar* Toolbar(int i) const { return toolbars_[static_cast<std::size_t>(i)]; }

    // Every button of the command gets the picture.
    void SetButtonImage(int command, const QPixmap& picture);
    // The first tool bar that has the command.
    void CheckButton(int command, bool checked);
    void EnableButton(int command);
    void DisableButton(int command);
    bool IsButtonChecked(int command) const;
    bool IsButtonEnabled(int command) const;
    // The button's rectangle in screen coordinates; empty when no tool bar has the command.
    QRect GetButtonRect(int command) const;
    // The tool tip's string id of the command's button; false when no tool bar has it.
    bool GetButtonTip(int command, int& tipId) const;
    void SuppressCursor();
    void RestoreCursor();

private:
    QAction* FindAction(int command) const;
    QToolBar* Make(QRect geometry, int command, bool checkable, int tipId, const QPixmap& picture, QSize button);
    QWidget* parent_;
    std::vector<QToolBar*> toolbars_;
    bool cursorSuppressed_ = false;
};

}  // namespace objmenu
