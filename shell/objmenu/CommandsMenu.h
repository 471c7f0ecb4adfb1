// The frame's analysis-commands menu as it opens (icons for the command items, items of unregistered
// command classes removed, the trailing item 3011 that lists all commands), the command list dialog
// "COMMANDALL", the system information box and the interface language dialog.
#pragma once

#include <QDialog>
#include <QIcon>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class dmsCommand;

namespace vdcmd {

// The icon of a command item: its resource number, -1 for none, -10 for an item whose command class is not
// in the vocabulary (it leaves the menu).
int CommandIconId(int commandId);
// The method code of a command item (all of type 1801), 1 for an item without one.
int CommandMethodCode(int commandId);
// A submenu takes the icon of its first item (looking into nested submenus); an empty one icon 134.
int SubmenuIconId(const QMenu* submenu);
// The loader of the resource icons (24 x 24); a null icon leaves the item as it is.
void SetCommandIconLoader(std::function<QIcon(int iconId)> loader);
// Whether the vocabulary holds the class (1801, method); tests may put their own answer in place.
void SetCommandClassTest(std::function<bool(int methodCode)> test);

// Before the menu that holds command 3010 opens: icons, removals, command states and item 3011 (once).
void DecorateCommandsMenu(QMenu* menu);

// The command list: the root model's named commands of the method filter (1 every command, 5400..5416 the
// dynamics methods, else that method), in model order.
std::vector<dmsCommand*> ListedCommands(int filter);

// "COMMANDALL": lists the commands and remembers what the user asked for; the action runs after the
// dialog has closed (RunPendingCommandAction).
class CommandListDialog : public QDialog {
public:
    enum Action { None = -1, EditCommand = 101, RunCommand = 102, NewCommand = 106 };
    CommandListDialog(int filter, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    QPushButton* Button(int id) const;
    dmsCommand* SelectedCommand() const;
    Action PendingAction() const { return action_; }
    dmsCommand* PendingCommand() const { return pending_; }

private:
    void Choose(Action action, dmsCommand* command);
    void DeleteSelected();
    void Activate();
    int filter_;
    QListWidget* list_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    Action action_ = None;
    dmsCommand* pending_ = nullptr;
};

// Runs the dialog modally and then carries out its pending action: edit, run, or edit a new command (kept
// in the model list when its editor is accepted, deleted when it is refused or cannot open).
void ShowCommandListDialog(int filter);

// The system information text, line by line (Windows-1251): processor, count, system version and platform,
// user and computer names, each line left out when its value is unknown.
std::string SystemInformationText();
void ShowSystemInformation(QWidget* owner);

// The interface language: always 1049 (Russian); the dialog "SETLANGUAGE" shows the choice and changes
// nothing.
int GetInterfaceLanguage();
int ShowLanguageDialog();

}  // namespace vdcmd
