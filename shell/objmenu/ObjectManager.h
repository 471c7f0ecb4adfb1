// The object manager: a small MDI child with one tool button per chosen model object, each running one object
// command on its object (by default freeze or release for a joint, switch off or on for others, perform for a
// reform). The buttons follow the availability of their commands; the window shows itself when the model is
// prepared for a calculation (6028) and hides when it is released (6029). Frame command 1319 opens one.
#pragma once

#include <QToolBar>
#include <QWidget>

#include <string>
#include <vector>

#include "shell/vdShell_0E.h"

class QToolButton;
class dmsPassport;

namespace objmenu {

// The window belongs to the project current when it was made (`manager`): it hears only that project's
// broadcasts and goes and comes with it.
class ObjectManager : public QWidget, public BroadcastListener, public vdWindow {
    Q_OBJECT
public:
    ObjectManager(const std::vector<dmsPassport*>& objects, const QString& name, QWidget* parent = nullptr);
    ~ObjectManager() override;
    // The window takes the broadcasts itself.
    const MessageTableEntry* MessageMap() const override { return nullptr; }

    // Rebuilds the buttons from the names (objects no longer there get none).
    void BuildToolbar();
    // Buttons follow the availability of their commands; true when a command changed.
    bool RefreshButtons();
    // Runs the button's command on its object.
    void RunButton(int index);
    // The size the window takes for its buttons.
    void FitToButtons();

    QToolBar* toolbar() const { return toolbar_; }
    int labelLength() const { return labelLength_; }
    int iconSize() const { return iconSize_; }
    void setLabelLength(int length) { labelLength_ = length; }
    void setIconSize(int size) { iconSize_ = size == 32 ? 32 : 16; }
    const std::vector<int>& actions() const { return actions_; }
    void setAction(int index, int command);
    const std::vector<std::string>& objectNames() const { return names_; }
    dmsPassport* ButtonObject(int index) const;
    QToolButton* Button(int index) const;
    // The two-page settings (commands, exterior); applied on OK.
    bool OpenSettings();

    static int Count();
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::vector<std::string> names_;
    std::vector<int> actions_;
    std::vector<dmsPassport*> buttonObjects_;
    QToolBar* toolbar_ = nullptr;
    int labelLength_ = 20;
    int iconSize_ = 16;
};

// Frame command 1319: the objects are chosen in the "ObjectManager" list dialog, then the window opens.
ObjectManager* OpenObjectManager();

}  // namespace objmenu
