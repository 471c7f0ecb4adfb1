/*
 * Keeps a row of tool buttons tied to model objects by dotted name, so that the row can be rebuilt
 * from names_ alone. BuildToolbar resolves the names into buttonObjects_, and actions_ holds the
 * command of the button at the same index. A click goes through RunButton, which runs the command
 * and lets RefreshButtons decide whether a rebuild is due; shell broadcasts reach the same methods
 * through OnBroadcast. Changing buttonObjects_, actions_ or the bar's actions alone breaks the
 * index they share.
 */
#include "shell/objmenu/ObjectManager.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QTreeWidget>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/ObjectMenuBuilder.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectMenuTables.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/SmallDialogRules.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectImages.h"
#include "shell/vdManager_5s.h"

namespace objmenu {
namespace {

// Managers alive now: raised in the constructor, lowered in the destructor, and used to number
// default titles.
int gCount = 0;

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Null without a current store or root. The names come from FullDottedName, so FindChild on the
// root has to understand that dotted form.
dmsPassport* FindByDottedName(const std::string& name)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* root = store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
    return root ? root->FindChild(name) : nullptr;
}

// A negative command gives an empty label; a command without a text is shown by its number, for
// example 10013.
QString CommandLabel(int command)
{
    if (command < 0)
        return {};
    const std::string text = MenuText(CommandTextId(command));
    return text.empty() ? QString::number(command) : qt(text);
}

}  // namespace

int ObjectManager::Count() { return gCount; }

// Null entries are dropped, so names_ may be shorter than the list passed in. The layout must
// exist before BuildToolbar, which adds the bar to it. The count rises before the title is made,
// so the first unnamed manager gets number 1.
ObjectManager::ObjectManager(const std::vector<dmsPassport*>& objects, const QString& name, QWidget* parent)
    : QWidget(parent)
{
    setObjectName("ObjectManager");
    for (dmsPassport* object : objects)
        if (object)
            names_.push_back(FullDottedName(object));
    ++gCount;
    setWindowTitle(name.isEmpty() ? QStringLiteral("Менеджер объектов %1").arg(gCount) : name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    BuildToolbar();
    // The shell calls OnBroadcast through this pointer from here on, so the destructor has to
    // withdraw it.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddBroadcastListener(this);
}

ObjectManager::~ObjectManager()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    vdwin::dropWindowData(parentWidget(), this);
    --gCount;
}

// Null covers both an index outside the row and an object blanked by message 6033, so callers need
// one test.
dmsPassport* ObjectManager::ButtonObject(int index) const
{
    return index >= 0 && index < static_cast<int>(buttonObjects_.size())
               ? buttonObjects_[static_cast<std::size_t>(index)]
               : nullptr;
}

QToolButton* ObjectManager::Button(int index) const
{
    if (!toolbar_ || index < 0 || index >= static_cast<int>(toolbar_->actions().size()))
        return nullptr;
    return qobject_cast<QToolButton*>(toolbar_->widgetForAction(toolbar_->actions()[index]));
}

void ObjectManager::setAction(int index, int command)
{
    if (index >= 0 && index < static_cast<int>(actions_.size()))
        actions_[static_cast<std::size_t>(index)] = command;
}

void ObjectManager::BuildToolbar()
{
    // Names that find no object are left out, so an index below counts found objects, not entries
    // of names_.
    std::vector<dmsPassport*> found;
    for (const std::string& name : names_)
        if (dmsPassport* object = FindByDottedName(name))
            found.push_back(object);
    if (found.empty())
        return;  // an existing tool bar stays
    // Without a bar the commands start again from the defaults; with one, commands set earlier
    // stay unless the object now has no default. Stored {10013, 10009} with defaults {10011, -1}
    // becomes {10013, -1} on a rebuild and {10011, -1} on a fresh build.
    const bool fresh = !toolbar_;
    if (fresh)
        actions_.clear();
    vdtree::ObjectImages& images = vdtree::ObjectImages::instance();
    // AddUser and ReleaseUser have to stay paired round the icon calls; a return added between
    // them would skip the release.
    images.AddUser();
    images.Create();
    auto* bar = new QToolBar(this);
    bar->setObjectName("objectManagerBar");
    bar->setIconSize(QSize(iconSize_, iconSize_));
    // A label limit of 3 or less shows icons alone: the initial 20 puts text under the icon, 0
    // hides it.
    bar->setToolButtonStyle(labelLength_ > 3 ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    buttonObjects_.clear();
    for (std::size_t k = 0; k < found.size(); ++k) {
        dmsPassport* object = found[k];
        const int c = DefaultObjectCommand(object);
        if (fresh || k >= actions_.size())
            actions_.push_back(c);
        else if (c == -1)
            actions_[k] = -1;
        QIcon icon = images.Icon(images.ObjectImageIndex(object));
        QAction* action = bar->addAction(icon, qt(ObjectManagerLabel(object->GetName(), labelLength_)));
        action->setData(static_cast<int>(k) + 100);
        action->setEnabled(c != -1);
        action->setToolTip(CommandLabel(actions_[k]) + " " + qt(FullDottedName(object)));
        const int index = static_cast<int>(k);
        // The index is captured by value because the loop has ended by the time of a click.
        connect(action, &QAction::triggered, this, [this, index] { RunButton(index); });
        buttonObjects_.push_back(object);
    }
    images.ReleaseUser();
    delete toolbar_;
    toolbar_ = bar;
    layout()->addWidget(toolbar_);
    toolbar_->show();
    FitToButtons();
}

void ObjectManager::FitToButtons()
{
    if (!toolbar_)
        return;
    layout()->activate();
    toolbar_->adjustSize();
    resize(toolbar_->sizeHint());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->adjustSize();
}

// Returns true when a stored command was replaced, which tells the caller to rebuild, since the
// tool tips are made in BuildToolbar. Merely enabling a button is done in place and returns false.
bool ObjectManager::RefreshButtons()
{
    bool changed = false;
    if (!toolbar_)
        return false;
    for (int i = 0; i < static_cast<int>(buttonObjects_.size()); ++i) {
        dmsPassport* object = buttonObjects_[static_cast<std::size_t>(i)];
        const int a = actions_[static_cast<std::size_t>(i)];
        const int b = DefaultObjectCommand(object);
        if (b != -1 || a != b) {
            toolbar_->actions()[i]->setEnabled(b != -1);
            // A stored 10013 stays while it is available and b is not -1. If it is no longer
            // available and b is 10011, the button takes 10011; if b is -1, it takes -1 and is
            // disabled.
            if ((a != -1 && !IsCommandAvailable(a, object)) || (b == -1 && a != b)) {
                actions_[static_cast<std::size_t>(i)] = b;
                changed = true;
            }
        }
    }
    return changed;
}

void ObjectManager::RunButton(int index)
{
    dmsPassport* object = ButtonObject(index);
    if (!object)
        return;
    RunObjectCommandFor(actions_[static_cast<std::size_t>(index)], object);
    if (RefreshButtons())
        BuildToolbar();
}

void ObjectManager::OnBroadcast(unsigned message, std::intptr_t /*wParam*/, std::intptr_t lParam)
{
    // With a null manager the messages are taken whichever project is current.
    if (manager && vdManager_5s::Current() != manager)
        return;
    switch (message) {
    case 6028:
        show();
        BuildToolbar();
        break;
    case 6029:
        // Dropping the bar makes the next build a fresh one, so the commands return to their
        // defaults at the next 6028. names_ stays and is what finds the objects again.
        delete toolbar_;
        toolbar_ = nullptr;
        buttonObjects_.clear();
        hide();
        break;
    // lParam carries the object's address. The entry is blanked, not erased, to keep later indices
    // in step with actions_ and the bar.
    case 6033:
        // A deleted object's button goes at once; its name stays for a later rebuild.
        for (dmsPassport*& object : buttonObjects_)
            if (object == reinterpret_cast<dmsPassport*>(lParam))
                object = nullptr;
        break;
    case 6034:
    case 6038:
        if (RefreshButtons())
            BuildToolbar();
        break;
    default: break;
    }
}

void ObjectManager::contextMenuEvent(QContextMenuEvent* event)
{
    if (!toolbar_)
        return;
    // The event position is relative to this window, while actionAt expects bar coordinates.
    QAction* action = toolbar_->actionAt(toolbar_->mapFrom(this, event->pos()));
    if (!action)
        return;
    ShowObjectPopupMenu(ButtonObject(toolbar_->actions().indexOf(action)), {});
}

// Edits go to the local copy working and to the page widgets; the members change after OK, so
// Cancel leaves the manager as it was.
bool ObjectManager::OpenSettings()
{
    QDialog sheet(this);
    sheet.setObjectName("ObjectManagerSettings");
    auto* layout = new QVBoxLayout(&sheet);
    auto* tabs = new QTabWidget(&sheet);
    layout->addWidget(tabs);
    // Commands page.
    auto* actionPage = new QWidget;
    auto* actionLayout = new QVBoxLayout(actionPage);
    auto* list = new QListWidget(actionPage);
    list->setObjectName("actionList");
    auto* description = new QLabel(actionPage);
    description->setObjectName("description");
    auto* defaultRadio = new QRadioButton(QStringLiteral("Команда по умолчанию"), actionPage);
    defaultRadio->setObjectName("radio201");
    auto* releaseRadio = new QRadioButton(QStringLiteral("Освободить шарнир"), actionPage);
    releaseRadio->setObjectName("radio202");
    actionLayout->addWidget(list);
    actionLayout->addWidget(description);
    actionLayout->addWidget(defaultRadio);
    actionLayout->addWidget(releaseRadio);
    tabs->addTab(actionPage, QStringLiteral("Действия"));
    std::vector<int> working = actions_;
    // The handlers use the list row as the index into buttonObjects_ and working, so the rows must
    // come in that order.
    AddObjectsToListView(list, buttonObjects_, false);
    // The lambdas capture locals by reference, which holds because the dialog runs modally inside
    // this function; a modeless one would outlive them.
    auto describe = [&] {
        const int row = list->currentRow();
        dmsPassport* object = ButtonObject(row);
        if (!object)
            return;
        const bool joint = object->TypeCode() == 1013;
        defaultRadio->setVisible(joint);
        releaseRadio->setVisible(joint);
        // A joint chooses between its default command and 10013; a stored command other than the
        // default d selects the second button. setChecked does not emit clicked, so showing a row
        // writes nothing to working.
        if (joint) {
            const int d = DefaultObjectCommand(object);
            defaultRadio->setEnabled(d != -1);
            releaseRadio->setEnabled(d != -1);
            description->setText(d == -1 ? QStringLiteral("Нет доступной команды") : QStringLiteral("Команда шарнира"));
            (working[static_cast<std::size_t>(row)] == d ? defaultRadio : releaseRadio)->setChecked(true);
        } else {
            description->setText(CommandLabel(working[static_cast<std::size_t>(row)]));
        }
    };
    connect(list, &QListWidget::currentRowChanged, &sheet, describe);
    connect(defaultRadio, &QRadioButton::clicked, &sheet, [&] {
        const int row = list->currentRow();
        if (dmsPassport* object = ButtonObject(row))
            working[static_cast<std::size_t>(row)] = DefaultObjectCommand(object);
    });
    connect(releaseRadio, &QRadioButton::clicked, &sheet, [&] {
        const int row = list->currentRow();
        if (ButtonObject(row))
            working[static_cast<std::size_t>(row)] = 10013;
    });
    if (list->count() > 0)
        list->setCurrentRow(0);
    // Exterior page.
    auto* exterior = new QWidget;
    auto* exteriorLayout = new QVBoxLayout(exterior);
    auto* small = new QRadioButton(QStringLiteral("16"), exterior);
    small->setObjectName("radio101");
    auto* large = new QRadioButton(QStringLiteral("32"), exterior);
    large->setObjectName("radio102");
    auto* length = new QLineEdit(QString::number(labelLength_), exterior);
    length->setObjectName("edit103");
    (iconSize_ == 32 ? large : small)->setChecked(true);
    exteriorLayout->addWidget(small);
    exteriorLayout->addWidget(large);
    exteriorLayout->addWidget(length);
    tabs->addTab(exterior, QStringLiteral("Вид"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    if (vdwin::runModal(sheet) != QDialog::Accepted)
        return false;
    actions_ = working;
    bool ok = false;
    // Text that is no unsigned number, such as "abc" or "-5", gives 0, which means icons without
    // text.
    const unsigned value = length->text().toUInt(&ok);
    labelLength_ = ok ? static_cast<int>(value) : 0;
    iconSize_ = large->isChecked() ? 32 : 16;
    delete toolbar_;
    toolbar_ = nullptr;
    // With the bar gone, BuildToolbar clears actions_ and fills in defaults, so the chosen
    // commands are saved here and written back, up to the shorter of the two lists.
    std::vector<int> kept = actions_;
    BuildToolbar();
    for (std::size_t i = 0; i < kept.size() && i < actions_.size(); ++i)
        actions_[i] = kept[i];
    return true;
}

// Returns null on Cancel or when nothing was chosen. The window deletes itself on close, so the
// caller must not delete it or use the pointer after that.
ObjectManager* OpenObjectManager()
{
    static std::string name;
    // Count() + 1 is the number the constructor reaches when it counts itself: with two managers
    // open, the new one is named 3.
    name = fromUtf8("Менеджер объектов ") + std::to_string(ObjectManager::Count() + 1);
    std::vector<dmsPassport*> chosen;
    ObjectListDialogIds ids;
    ids.title = true;
    ObjectListDialog dialog("ObjectManager", ids, chosen, name, vd::window::frameWidget());
    // The window is named as its menu item is, not by its template.
    dialog.setWindowTitle(QString::fromUtf8("Менеджер объектов"));
    if (vdwin::runModal(dialog) != QDialog::Accepted || chosen.empty())
        return nullptr;
    vdFrameWindow* frame = vdFrameWindow::instance();
    QMdiArea* area = frame ? frame->mdiClient() : nullptr;
    auto* manager = new ObjectManager(chosen, qt(name));
    manager->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(manager);
        // The window's project hides and shows it with its other windows.
        vdwin::setWindowData(sub, manager);
        sub->setWindowTitle(manager->windowTitle());
        sub->show();
    } else {
        manager->show();
    }
    return manager;
}

}  // namespace objmenu
