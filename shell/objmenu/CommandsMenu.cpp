/*
 * Prepares the frame's analysis-commands menu and shows the list of the root model's commands.
 * DecorateCommandsMenu looks the items' ids up in one table that gives both the icon and the
 * command class that has to be registered, through two replaceable functions shared by the whole
 * process. The list dialog only records a request to edit, run or create; ShowCommandListDialog
 * carries it out once the modal loop has ended, while selecting and deleting happen inside the
 * dialog. Model names and resource strings are code-page text and go through qt() before Qt shows
 * them. The rest builds the system information text and a language dialog with a fixed result.
 */
#include "shell/objmenu/CommandsMenu.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "analysis/commands/CommandDeletion.h"
#include "analysis/commands/CommandEditors.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/commands/dmsCommand.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/loading/ModelLoading.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdcmd {
namespace {

// DecorateCommandsMenu strips the item with this id and adds it anew at each call, so its text and
// state are always fresh.
constexpr int kListAllId = 3011;
constexpr int kDirect = 0;

struct IconRow {
    int id;
    int methodCode;  // 0: the icon is given directly
    int icon;
};
// Serves both CommandIconId and CommandMethodCode, so a changed method code alters the class test
// of the menu item as well as the method the command stands for. Each id has one row; the searches
// stop at the first match.
const IconRow kIcons[] = {
    {1202, 5552, 307}, {1203, kDirect, 308}, {1204, kDirect, 302}, {1206, kDirect, 311}, {1212, kDirect, 310},
    {1401, 5554, 309}, {3005, 5554, 309},    {1405, kDirect, 304}, {3000, 5564, 300},    {3002, 5561, 301},
    {3008, 5562, 306}, {3010, kDirect, 303}, {3012, 5565, 312},    {3014, 5563, 313},    {3018, 5402, 302},
    {3019, 5403, 302}, {3020, 5567, 314},    {3022, 5575, 315},    {3024, 5404, 302},    {3025, 5407, 302},
    {3026, 5406, 302}, {3027, 5405, 302},    {3028, 5408, 302},    {3041, 5566, 317},    {3043, 5571, 318},
    {3045, 5572, 319}, {3047, 5557, 320},    {3049, 5558, 321},    {3051, 5559, 322},    {3058, 5574, 323},
    {3060, 5576, 324},
};

// The loader lives in a function-local static, made on first use and returned by reference, so
// that SetCommandIconLoader replaces it for later calls.
std::function<QIcon(int)>& iconLoader()
{
    static std::function<QIcon(int)> loader = [](int id) {
        return QIcon(QStringLiteral(":/icons/commands/%1.png").arg(id));
    };
    return loader;
}

// Held like the icon loader. Without a dictionary the default test answers false, and then each
// item with a method code counts as unregistered.
std::function<bool(int)>& classTest()
{
    static std::function<bool(int)> test = [](int method) {
        const dmsDictionary* dictionary = dmsDictionary::Instance();
        return dictionary && dictionary->HasClass(typecode::COMMAND, method);
    };
    return test;
}

// Gives 0 for a separator and for an item whose data is no number. No row of the icon table has
// the id 0, so such an item gets -1 from CommandIconId.
int commandOf(const QAction* action)
{
    if (!action || action->isSeparator())
        return 0;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Needs the frame's consent, a store with a root model and a current manager; a missing one counts
// as not editable, and so does archive mode.
bool editableModel()
{
    vdShell_0E* shell = vdShell_0E::Instance();
    dmsObjectStore* store = dmsObjectStore::Current();
    vdManager_5s* manager = vdManager_5s::Current();
    if (!shell || !shell->CanEditModel() || !store || !store->Root() || !manager)
        return false;
    return !manager->archiveMode;
}

}  // namespace

int CommandIconId(int commandId)
{
    for (const IconRow& row : kIcons) {
        if (row.id != commandId)
            continue;
        // Only rows with a method code are tested. Id 3000 gives icon 300 while class 5564 is
        // registered and -10 otherwise; id 1203 is direct and gives 308 in either case.
        if (row.methodCode != kDirect && !classTest()(row.methodCode))
            return -10;
        return row.icon;
    }
    return -1;
}

// An unknown id and a direct row both give 1, which ListedCommands takes as the filter for every
// command: 3012 gives 5565, 3010 gives 1.
int CommandMethodCode(int commandId)
{
    for (const IconRow& row : kIcons)
        if (row.id == commandId && row.methodCode != kDirect)
            return row.methodCode;
    return 1;
}

int SubmenuIconId(const QMenu* submenu)
{
    if (!submenu)
        return -1;
    const QList<QAction*> actions = submenu->actions();
    if (actions.isEmpty())
        return 134;
    const QAction* first = actions.front();
    // Descends through first items until one is a plain command, so the -10 of an unregistered
    // class comes back up to the outermost submenu.
    if (first->menu())
        return SubmenuIconId(first->menu());
    return CommandIconId(commandOf(first));
}

void SetCommandIconLoader(std::function<QIcon(int)> loader) { iconLoader() = std::move(loader); }
void SetCommandClassTest(std::function<bool(int)> test) { classTest() = std::move(test); }

void DecorateCommandsMenu(QMenu* menu)
{
    if (!menu)
        return;
    // 1. The trailing item 3011 and the items added after it go; the rest are the command items.
    QList<QAction*> actions = menu->actions();
    // Works from the end and stops at the first item that is neither 3011 nor numbered 40001 or
    // higher; a separator has id 0 and stops it too. Each deleted action also leaves the local
    // list, because the icon loop below walks that list and would otherwise touch freed items.
    while (!actions.isEmpty()) {
        QAction* last = actions.back();
        const int id = commandOf(last);
        if (id != kListAllId && id < 40001)
            break;
        menu->removeAction(last);
        delete last;
        actions.pop_back();
    }
    const bool editable = editableModel();
    // 2-4. Icons once; unregistered classes leave the menu.
    std::vector<QAction*> removed;
    for (QAction* action : actions) {
        // The property marks items that already have their picture, so a menu opened again does
        // not load icons twice.
        if (action->isSeparator() || action->property("decorated").toBool())
            continue;
        const int icon = action->menu() ? SubmenuIconId(action->menu()) : CommandIconId(commandOf(action));
        // A submenu gets here as well when its first command belongs to an unregistered class, and
        // then it leaves the menu as a whole.
        if (icon == -10) {
            removed.push_back(action);
            continue;
        }
        if (icon < 0)
            continue;
        const QIcon picture = iconLoader() ? iconLoader()(icon) : QIcon();
        // QIcon made from a file name that does not exist need not be null, so the sizes are
        // checked too. An item skipped here stays unmarked and is tried again at the next call.
        if (picture.isNull() || picture.availableSizes().isEmpty())
            continue;
        action->setIcon(picture);
        action->setProperty("decorated", true);
        action->setProperty("iconId", icon);
    }
    for (QAction* action : removed) {
        menu->removeAction(action);
        delete action;
    }
    // 5-6. The command states.
    vdShell_0E* shell = vdShell_0E::Instance();
    const bool busy = IsModelFixedOrRunning();
    if (shell) {
        for (int id : {3018, 3019})
            shell->SetCommandEnabled(id, editable && !busy);
        // The whole range 3024 to 3037 is switched, including ids that have no row in the icon
        // table.
        for (int id = 3024; id <= 3037; ++id)
            shell->SetCommandEnabled(id, editable && !busy);
    }
    for (QAction* action : menu->actions())
        if (action->menu() && !action->menu()->actions().isEmpty())
            action->menu()->actions().front()->setEnabled(editable && !busy);
    // 7. The item that lists every command, once.
    bool hasCommands = false;
    // Counted after the removals: a menu left empty or with separators only gets no list item.
    for (QAction* action : menu->actions())
        hasCommands = hasCommands || !action->isSeparator();
    if (!hasCommands)
        return;
    // The resource string is code-page text, so the built-in fallback is converted to the same
    // encoding before qt() turns either one into a QString.
    std::string text = shell ? shell->LoadResourceString(206) : std::string();
    if (text.empty())
        text = fromUtf8("Список команд");
    QAction* all = menu->addAction(qt(text + "..."));
    all->setData(kListAllId);
    vdManager_5s* manager = vdManager_5s::Current();
    // This state does not follow the busy flag. The results view disables the item; with a run
    // state of 2 or more it depends on whether a calculation is going on, so state 2 without a
    // calculation leaves it enabled.
    bool enabled = editable;
    if (enabled && manager && manager->resultsView)
        enabled = false;
    else if (enabled && shell && shell->RunState() >= 2)
        enabled = !shell->IsCalculating();
    all->setEnabled(enabled);
}

std::vector<dmsCommand*> ListedCommands(int filter)
{
    std::vector<dmsCommand*> out;
    dmsObjectStore* store = dmsObjectStore::Current();
    assembly* root = store ? store->Root() : nullptr;
    if (!root)
        return out;
    // Looks at the direct children of the root only; children that are no commands or have no name
    // are passed over.
    for (dmsPassport* child : static_cast<dmsPassport*>(root)->GetChildren()) {
        auto* command = dynamic_cast<dmsCommand*>(child);
        if (!command || command->GetName().empty())
            continue;
        const int method = command->MethodCode();
        // A filter from 5400 to 5416 stands for the whole range: 5402 also lists a command of
        // method 5407, whereas 5554 lists method 5554 alone.
        const bool match =
            filter == 1 || (filter >= 5400 && filter <= 5416 ? method >= 5400 && method <= 5416 : method == filter);
        if (match)
            out.push_back(command);
    }
    return out;
}

// ---- the command list ----

CommandListDialog::CommandListDialog(int filter, QWidget* parent) : QDialog(parent), filter_(filter)
{
    setObjectName(QStringLiteral("COMMANDALL"));
    setWindowTitle(QStringLiteral("Команды"));
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("commands"));
    list_->setIconSize(QSize(24, 24));
    left->addWidget(list_, 3);
    comment_ = new QPlainTextEdit(this);
    comment_->setObjectName(QStringLiteral("comment"));
    comment_->setReadOnly(true);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    comment_->setFont(mono);
    left->addWidget(comment_, 1);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    const struct {
        int id;
        const char* text;
    } rows[] = {{101, "Изменить"}, {102, "Выполнить"}, {103, "Удалить"},
                {105, "Выбрать"},  {106, "Новая"},     {104, "Закрыть"}};
    for (const auto& row : rows) {
        auto* button = new QPushButton(QString::fromUtf8(row.text), this);
        // Button() finds the buttons by this name, and the code below uses its result without a
        // null test, so the names and the ids in the rows must stay in step.
        button->setObjectName(QStringLiteral("button%1").arg(row.id));
        buttons->addWidget(button);
    }
    buttons->addStretch();
    layout->addLayout(buttons);

    for (dmsCommand* command : ListedCommands(filter)) {
        auto* item = new QListWidgetItem(qt(command->GetName()), list_);
        // The pointer is stored as void* from a dmsCommand* and SelectedCommand casts it back to
        // exactly that type; storing a base-class pointer here could shift the address.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(command)));
        item->setSizeHint(QSize(0, 26));
        if (command->IsInternal())
            item->setFont(QApplication::font());
    }

    // The states of the buttons.
    vdShell_0E* shell = vdShell_0E::Instance();
    vdManager_5s* manager = vdManager_5s::Current();
    auto grey = [this](std::initializer_list<int> ids) {
        for (int id : ids)
            Button(id)->setEnabled(false);
    };
    const bool fixedOrRunning = IsModelFixedOrRunning();
    // The groups add up, since nothing is enabled again later. With a fixed or running model, no
    // results view, no operation, a run state up to 1 and no modal window, the first chain greys
    // nothing and the next test leaves only Run and Close. IsModalActive is asked before this
    // dialog itself is run.
    if ((manager && manager->resultsView) || (shell && (shell->RunState() > 1 || shell->Operation() != 0)))
        grey({101, 102, 103, 105, 106});
    else if (!fixedOrRunning && !IsModalActive())
        grey({102});
    else if (IsModalActive())
        grey({101, 102, 103, 106});
    if (fixedOrRunning)
        grey({101, 103, 105, 106});
    else if (filter >= 5400 && filter <= 5416)
        grey({106});
    // The New button passes the filter on as the method code of the object it makes, and 1 is no
    // single method.
    if (filter == 1)
        grey({106});

    connect(list_, &QListWidget::currentItemChanged, this, [this] {
        dmsCommand* command = SelectedCommand();
        comment_->setPlainText(command ? qt(command->Caption()) : QString());
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { Activate(); });
    connect(Button(101), &QPushButton::clicked, this, [this] {
        if (dmsCommand* c = SelectedCommand(); c && !c->IsInternal())
            Choose(EditCommand, c);
    });
    connect(Button(102), &QPushButton::clicked, this, [this] {
        if (dmsCommand* c = SelectedCommand())
            Choose(RunCommand, c);
    });
    connect(Button(103), &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(Button(105), &QPushButton::clicked, this, [this] {
        if (dmsCommand* c = SelectedCommand()) {
            // Closes without Choose, so no action is pending and ShowCommandListDialog returns at
            // once; the chosen command travels with message 6040 instead.
            accept();
            if (vdShell_0E* frame = vdShell_0E::Instance())
                frame->BroadcastPost(6040, 0, c);
        }
    });
    connect(Button(106), &QPushButton::clicked, this, [this] {
        if (!Button(106)->isEnabled())
            return;
        // The object is made while the dialog is still open but belongs to no model yet.
        // ShowCommandListDialog takes it over as the pending command and either places it in the
        // root or deletes it.
        dmsCommand* command = dynamic_cast<dmsCommand*>(CreateModelObject(typecode::COMMAND, filter_));
        if (command)
            Choose(NewCommand, command);
    });
    connect(Button(104), &QPushButton::clicked, this, &QDialog::accept);
}

QPushButton* CommandListDialog::Button(int id) const
{
    return findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}

// Null unless exactly one row is selected; the callers rely on this to do nothing without a
// selection.
dmsCommand* CommandListDialog::SelectedCommand() const
{
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.size() != 1)
        return nullptr;
    return static_cast<dmsCommand*>(selected.front()->data(Qt::UserRole).value<void*>());
}

// Both fields are set before accept() ends the modal loop, as ShowCommandListDialog reads them
// right after it.
void CommandListDialog::Choose(Action action, dmsCommand* command)
{
    action_ = action;
    pending_ = command;
    accept();
}

// A double click means what the state allows: run the command when the model is fixed or running
// and no operation is under way, hand it over by message 6040 when a modal window is active,
// otherwise edit it. Internal commands are never opened for editing.
void CommandListDialog::Activate()
{
    dmsCommand* command = SelectedCommand();
    action_ = None;
    pending_ = nullptr;
    if (!command)
        return;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (IsModelFixedOrRunning()) {
        if (!shell || shell->Operation() == 0)
            Choose(RunCommand, command);
        return;
    }
    if (IsModalActive()) {
        accept();
        if (shell)
            shell->BroadcastPost(6040, 0, command);
        return;
    }
    if (!command->IsInternal())
        Choose(EditCommand, command);
}

void CommandListDialog::DeleteSelected()
{
    dmsCommand* command = SelectedCommand();
    if (!command || command->IsInternal())
        return;
    std::string name;
    // The name is fetched before anything is deleted, with dots between its parts, and takes the
    // place of @1 in the question.
    command->GetFullName(name, '.', nullptr);
    std::vector<dmsPassport*> dependents;
    CollectDependentObjects(command, dependents);
    vdShell_0E* shell = vdShell_0E::Instance();
    std::string question = shell ? shell->LoadResourceString(20) : std::string();
    if (question.empty())
        question = fromUtf8("Удалить объект < @1 >?");
    if (auto at = question.find("@1"); at != std::string::npos)
        question.replace(at, 2, name);
    if (!dependents.empty())
        question = fromUtf8("От объекта зависят другие объекты. ") + question;
    if (!vdShell_0E::AskYesNo(question))
        return;
    // Dependents decide both the wording of the question and the way of deletion: with any of them
    // the command goes together with its dependents, after the user has agreed to the warning.
    const bool deleted =
        dependents.empty() ? DeleteCommand(command, true, false) : DeleteCommandWithDependents(command);
    // On failure the row stays, the project is not marked as modified, and the collected messages
    // are shown.
    if (!deleted) {
        flushMessages();
        return;
    }
    // takeItem gives the item up to the caller, so it has to be deleted here.
    delete list_->takeItem(list_->currentRow());
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
}

void ShowCommandListDialog(int filter)
{
    CommandListDialog dialog(filter, vd::window::frameWidget());
    vdwin::runModal(dialog);
    dmsCommand* command = dialog.PendingCommand();
    // Nothing is pending after Close, Select or a deletion.
    if (!command)
        return;
    dmsObjectStore* store = dmsObjectStore::Current();
    switch (dialog.PendingAction()) {
    case CommandListDialog::EditCommand: command->Edit(); break;
    case CommandListDialog::RunCommand:
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->RunCommand(*command, command->MethodCode());
        break;
    case CommandListDialog::NewCommand: {
        // Without a store no model can take the new command, and this function is its only holder.
        if (!store) {
            delete command;
            break;
        }
        // The command joins the root's children before its editor opens; settle looks for it there
        // to learn whether it still exists.
        PlaceInRootChildren(*store, command);
        // Kept only when its editor is accepted; refused, or with no editor to open, it goes again. A command
        // editor cancelled deletes the new command itself (its deletion takes it out of the root's children):
        // it must not be deleted twice.
        auto settle = [store, command](bool accepted) {
            if (accepted) {
                if (!command->IsListed())
                    store->objectList.Append(command);
                return;
            }
            const assembly* root = store->Root();
            if (!root ||
                std::find(root->GetChildren().begin(), root->GetChildren().end(), command) != root->GetChildren().end())
                store->DeleteObject(command);
        };
        // When no editor opened, nobody else reports an outcome, so the refusal is settled here.
        if (!command_editors::EditCommand(*command, settle))
            settle(false);
        break;
    }
    default: break;
    }
}

// ---- system information and language ----

std::string SystemInformationText()
{
    // The text is put together in UTF-8 and converted once at the end, so every part added must be
    // UTF-8 too.
    std::string text = "Тип процессора     -  ";
    std::string model;
    std::ifstream cpuinfo("/proc/cpuinfo");
    // Stops at the first processor that gives a name, so further processors are not read: "model
    // name : X" yields "X".
    for (std::string line; model.empty() && std::getline(cpuinfo, line);)
        if (line.rfind("model name", 0) == 0)
            if (auto colon = line.find(':'); colon != std::string::npos)
                model = line.substr(line.find_first_not_of(" \t", colon + 1));
    text += model.empty() ? "не опознан" : model;
    text += "\n";
    // hardware_concurrency may return 0 when the count is unknown; at least 1 is shown.
    const unsigned count = std::max(1u, std::thread::hardware_concurrency());
    text += "Число процессоров  - " + std::to_string(count) + "\n";
    utsname system{};
    int major = 0, minor = 0, build = 0;
    std::string platform;
    if (uname(&system) == 0) {
        // Reads the leading numbers only: release "6.8.0-45-generic" gives 6, 8 and 0, shown as
        // "6.8 Build 0". Numbers that cannot be read stay 0.
        std::sscanf(system.release, "%d.%d.%d", &major, &minor, &build);
        platform = system.sysname;
    }
    text += "Версия Windows     -  " + std::to_string(major) + "." + std::to_string(minor) + " Build " +
            std::to_string(build) + "\nПлатформа          -  ";
    if (!platform.empty())
        text += platform + "\n";
    if (const passwd* user = getpwuid(getuid()); user && user->pw_name)
        text += std::string("Имя пользователя   - ") + std::string(user->pw_name).substr(0, 255) + "\n";
    // The buffer is zeroed and its last byte is kept out of the call, so the name ends in a null
    // even when it is cut short.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        text += std::string("Имя компьютера     - ") + host + "\n";
    if (uname(&system) == 0)
        text += system.version;
    return fromUtf8(text);
}

void ShowSystemInformation(QWidget* owner)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    std::string caption = shell ? shell->LoadResourceString(48) : std::string();
    if (caption.empty())
        caption = fromUtf8("Информация о системе");
    // Without an owner the box belongs to the widget that has the focus, which may be none.
    QMessageBox box(QMessageBox::Information, qt(caption), qt(SystemInformationText()), QMessageBox::Ok,
                    owner ? owner : QApplication::focusWidget());
    box.setObjectName(QStringLiteral("SystemInformation"));
    vdwin::runModal(box);
}

int GetInterfaceLanguage() { return 1049; }

int ShowLanguageDialog()
{
    QDialog dialog(vd::window::frameWidget());
    dialog.setObjectName(QStringLiteral("SETLANGUAGE"));
    dialog.setWindowTitle(QStringLiteral("Язык интерфейса"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* english = new QPushButton(QStringLiteral("English"), &dialog);
    english->setObjectName(QStringLiteral("button200"));
    english->setCheckable(true);
    auto* russian = new QPushButton(QStringLiteral("Русский"), &dialog);
    russian->setObjectName(QStringLiteral("button100"));
    russian->setCheckable(true);
    russian->setChecked(true);
    // Auto-exclusive buttons of one parent act as a radio group, so one language at a time looks
    // chosen; OK is not checkable and stays out of it.
    english->setAutoExclusive(true);
    russian->setAutoExclusive(true);
    layout->addWidget(russian);
    layout->addWidget(english);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    ok->setObjectName(QStringLiteral("ok"));
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(0); });
    // The choice is shown, never read: the interface stays Russian.
    vdwin::runModal(dialog);
    return 0;
}

}  // namespace vdcmd
