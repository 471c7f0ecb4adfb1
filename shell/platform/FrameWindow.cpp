#include "shell/platform/FrameWindow.h"
#include "shell/platform/MenuLookup.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include "graphics/DrawObjects.h"
#include "graphics/GraphicsWorkbench.h"
#include "shell/vdManager_5s.h"
#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/TextCodec.h"
#include "base/VisualSettings.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/BackgroundTask.h"
#include "shell/MekvoraDoc.h"
#include "shell/FrameProjects.h"
#include "shell/ProjectLife.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameDialogs.h"
#include "shell/platform/OutputWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/QtStartup.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/platform/vdMenuItem.h"
#include "shell/platform/WorkbenchWindows.h"
#include "shell/vdManager_5s.h"

namespace {

vdFrameWindow* g_frameWindow = nullptr;
int g_startupFailures = 0;

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// ---- the window menu's arrangements ----

// What the frame keeps of a project it left: the MDI child that was active and the top-level windows it hid.
struct LeftProject {
    QPointer<QMdiSubWindow> activeChild;
    std::vector<QPointer<QWidget>> hiddenWindows;
};

std::map<const vdManager_5s*, LeftProject>& leftProjects()
{
    static std::map<const vdManager_5s*, LeftProject> left;
    return left;
}

// A top-level window of the program's own that goes and comes with the project: a visible window with a caption
// (not the frame, no frameless or pop-up helper) that is registered with the frame as a modeless window.
bool GoesWithTheProject(QWidget* window, const QWidget* frame, const vdShell_0E& shell)
{
    if (window == frame || !window->isWindow() || !window->isVisible())
        return false;
    const Qt::WindowType type = window->windowType();
    if ((type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) ||
        window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return false;
    return shell.IsModelessWindow(dynamic_cast<BroadcastListener*>(window));
}

void LeaveProjectWindows(const vdManager_5s* manager)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    const vdShell_0E* shell = vdShell_0E::Instance();
    if (!frame || !frame->mdiClient() || !shell)
        return;
    LeftProject& left = leftProjects()[manager];
    QMdiArea* client = frame->mdiClient();
    left.activeChild = client->currentSubWindow();
    left.hiddenWindows.clear();
    // No child stays active: the area would give a maximised active child its normal state (showing it) when the
    // next one becomes active.
    if (left.activeChild)
        client->setActiveSubWindow(nullptr);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!GoesWithTheProject(window, frame, *shell))
            continue;
        left.hiddenWindows.emplace_back(window);
        window->hide();
    }
    for (QMdiSubWindow* child : client->subWindowList()) {
        vdWindow* data = vdwin::windowData(child);
        if (!data || data->manager != manager)
            continue;
        data->wasVisible = !child->isHidden();
        child->hide();
        child->setEnabled(false);
    }
}

// The children of the projects that were left stay hidden: the area gives a maximised child its normal state, and
// shows it so, when a sibling shows maximised.
void KeepLeftChildrenHidden(const vdManager_5s* current)
{
    const vdFrameWindow* frame = vdFrameWindow::instance();
    if (!frame || !frame->mdiClient())
        return;
    for (QMdiSubWindow* child : frame->mdiClient()->subWindowList()) {
        const vdWindow* data = vdwin::windowData(child);
        if (data && data->manager != current && !child->isEnabled() && !child->isHidden())
            child->hide();
    }
}

void EnterProjectWindows(const vdManager_5s* manager)
{
    const vdFrameWindow* frame = vdFrameWindow::instance();
    if (!frame || !frame->mdiClient())
        return;
    for (QMdiSubWindow* child : frame->mdiClient()->subWindowList()) {
        vdWindow* data = vdwin::windowData(child);
        if (!data || data->manager != manager)
            continue;
        child->setEnabled(true);
        if (data->wasVisible)
            child->show();
    }
    KeepLeftChildrenHidden(manager);
}

void ProjectWindowsBack(const vdManager_5s* manager)
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    const vdShell_0E* shell = vdShell_0E::Instance();
    KeepLeftChildrenHidden(manager);
    if (!frame)
        return;
    if (const auto found = leftProjects().find(manager); found != leftProjects().end()) {
        const LeftProject left = std::move(found->second);
        leftProjects().erase(found);
        // Each window comes back and is then told that its project is active again: what it did on the
        // project's broadcast while still hidden, it does now that it is in view.
        for (const QPointer<QWidget>& window : left.hiddenWindows) {
            if (!window)
                continue;
            window->show();
            auto* listener = dynamic_cast<BroadcastListener*>(window.data());
            if (shell && shell->IsModelessWindow(listener))
                listener->OnBroadcast(6024, 1, 0);
        }
        QMdiArea* client = frame->mdiClient();
        if (left.activeChild && client && client->subWindowList().contains(left.activeChild.data()) &&
            !left.activeChild->isHidden())
            client->setActiveSubWindow(left.activeChild);
        frame->RefreshWindowMenu();
    }
    // The status bar drops what it showed of the project left (its last message, a run's progress), unless a
    // test of a project is under way.
    const std::vector<vdManager_5s*> managers = shell ? shell->Managers() : std::vector<vdManager_5s*>{};
    if (std::none_of(managers.begin(), managers.end(),
                     [](const vdManager_5s* open) { return !open->testedProjectPath.empty(); }))
        ResetProgressWindow();
    // The messages come back into view with the project.
    if (OutputWindow* output = OutputWindow::instance(); output && !output->IsVisible())
        output->Show(true);
}

// The workbench's service window (1 x 1 at the corner, it only takes the broadcasts) is no window of the user's:
// it is neither listed nor arranged.
bool IsServiceWindow(const QMdiSubWindow* window) { return window->objectName() == QStringLiteral("MessageHandling"); }

// The user's shown windows, in the order they were made, either the minimised ones or the others.
QList<QMdiSubWindow*> UserWindows(const QMdiArea& client, bool minimised,
                                  QMdiArea::WindowOrder order = QMdiArea::CreationOrder)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : client.subWindowList(order))
        if (!IsServiceWindow(window) && window->isVisible() && window->isMinimized() == minimised)
            windows.push_back(window);
    return windows;
}

// Lines the minimised windows up along the bottom of the area, from the left, a row above when one is full;
// answers the height the rows take.
int ArrangeIcons(QMdiArea& client)
{
    const QSize area = client.viewport()->size();
    int x = 0;
    int bottom = area.height();
    int row = 0;
    for (QMdiSubWindow* window : UserWindows(client, true)) {
        const QSize size = window->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            bottom -= row;
            row = 0;
        }
        window->move(x, bottom - size.height());
        x += size.width();
        row = std::max(row, size.height());
    }
    return area.height() - bottom + row;
}

// Shares the area above the icons among the user's windows: up to three in columns (side by side) or in rows
// (top to bottom), more in a grid of as many columns as rows or one more (side by side) or one more row.
void TileWindows(QMdiArea& client, bool sideBySide)
{
    const int icons = ArrangeIcons(client);
    const QList<QMdiSubWindow*> windows = UserWindows(client, false);
    if (windows.isEmpty())
        return;
    const int count = static_cast<int>(windows.size());
    int across = count;
    int down = 1;
    if (count > 3) {
        across = 1;
        while (across * across < count)
            ++across;
        down = (count + across - 1) / across;
    }
    if (!sideBySide)
        std::swap(across, down);
    const QSize area(client.viewport()->width(), std::max(1, client.viewport()->height() - icons));
    for (int i = 0; i < count; ++i) {
        // Filled column by column side by side, row by row top to bottom; the last of a line takes what is left.
        const int column = sideBySide ? i / down : i % across;
        const int line = sideBySide ? i % down : i / across;
        const int lines = sideBySide ? std::min(down, count - column * down) : down;
        const int columns = sideBySide ? across : std::min(across, count - line * across);
        const int left = area.width() * column / columns;
        const int right = area.width() * (column + 1) / columns;
        const int top = area.height() * line / lines;
        const int bottom = area.height() * (line + 1) / lines;
        QMdiSubWindow* window = windows[i];
        window->showNormal();
        window->setGeometry(left, top, right - left, bottom - top);
    }
}

// Steps the user's windows from the top left corner by a title bar, the window in front last; each keeps the
// area's size less the steps, at least half of it.
void CascadeWindows(QMdiArea& client)
{
    const QList<QMdiSubWindow*> windows = UserWindows(client, false, QMdiArea::StackingOrder);
    if (windows.isEmpty())
        return;
    const int icons = ArrangeIcons(client);
    const QSize area(client.viewport()->width(), std::max(1, client.viewport()->height() - icons));
    const int step = std::max(16, windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4);
    const int steps = static_cast<int>(windows.size()) - 1;
    const QSize size(std::max(area.width() / 2, area.width() - steps * step),
                     std::max(area.height() / 2, area.height() - steps * step));
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        window->showNormal();
        // Past the room the steps start again at the corner.
        const int x = (i * step) % std::max(step, area.width() - size.width() + 1);
        const int y = (i * step) % std::max(step, area.height() - size.height() + 1);
        window->setGeometry(x, y, size.width(), size.height());
    }
    windows.back()->raise();
}

// The name of the project's file, or the resource's word for a project without one.
std::string projectFileName(const vdManager_5s& manager)
{
    std::string name = manager.projectFileText;
    if (const auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.empty())
        if (const vdShell_0E* shell = vdShell_0E::Instance())
            name = shell->LoadResourceString(45);
    return name;
}

// A message box owned by the frame, through the modal hook.
int frameBox(const QString& text, QMessageBox::Icon icon, QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    QMessageBox box(icon, qt(std::string(ProductTitle())), text, buttons, vd::window::frameWidget());
    return vdwin::runModal(box);
}

// The nine child window classes of the frame.
struct ChildClassRow {
    const char* name;
    int menu;
    int submenu;
    int icon;
    int cursor;
    unsigned style;
};
constexpr unsigned kClassDc = 0x40, kOwnDc = 0x20, kRedraw = 0x3;
const ChildClassRow kChildClasses[] = {
    {"Monitor", 1010, 8, 103, 0, kClassDc | kRedraw},         {"MessageHandling", 1001, 7, 102, -1, kOwnDc | kRedraw},
    {"ProjectView", 1001, 7, 102, -1, kOwnDc | kRedraw},      {"digitalboard", 1040, 8, 180, 0, kClassDc | kRedraw},
    {"vdNotepad_data", 1001, 7, 180, 0, kClassDc | kRedraw},  {"MekvoraOutputWindow", 1001, 7, 179, 0, kRedraw},
    {"RefBookMDI", 1001, 7, 178, 0, kClassDc | kRedraw},      {"ObjectManager", 1001, 7, 6026, 0, kClassDc | kRedraw},
    {"FunctionMonitor", 1001, 7, 103, 0, kClassDc | kRedraw},
};

}  // namespace

// ---- object tree ----

ObjectTreeDock::ObjectTreeDock(QMainWindow* frame)
{
    dock_ = new QDockWidget(frame);
    dock_->setObjectName(QStringLiteral("ObjectTree"));
    dock_->setWindowTitle(QStringLiteral("Объекты"));
    dock_->setFeatures(QDockWidget::NoDockWidgetFeatures);
    tree_ = new QTreeWidget(dock_);
    tree_->setObjectName(QStringLiteral("ObjectTreeList"));
    tree_->setHeaderHidden(true);
    // Every row is one line of text in one font.
    tree_->setUniformRowHeights(true);
    dock_->setWidget(tree_);
    frame->addDockWidget(Qt::LeftDockWidgetArea, dock_);
    frame->resizeDocks({dock_}, {220}, Qt::Horizontal);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "refBook");
}

ObjectTreeDock::~ObjectTreeDock()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

void ObjectTreeDock::Fill()
{
    if (!tree_)
        return;
    tree_->clear();
    const vdManager_5s* manager = vdManager_5s::Current();
    const dmsObjectStore* store = manager ? manager->Store() : nullptr;
    if (!store)
        return;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    // The groups and their rows are made apart from the tree and join it at once, expanded: one insertion and
    // one layout in place of one per row.
    std::map<int, QTreeWidgetItem*> groups;
    QList<QTreeWidgetItem*> order;
    std::map<QTreeWidgetItem*, QList<QTreeWidgetItem*>> rows;
    for (const dmsPassport* object : store->objectList.Objects()) {
        if (!object || !object->RawName())
            continue;
        const int type = object->TypeCode();
        QTreeWidgetItem*& group = groups[type];
        if (!group) {
            const std::string keyword = dictionary ? dictionary->GetTypeKeyword(type) : std::string();
            group = new QTreeWidgetItem(QStringList{keyword.empty() ? QString::number(type) : qt(keyword)});
            group->setData(0, Qt::UserRole, type);
            order.push_back(group);
        }
        rows[group].push_back(new QTreeWidgetItem(QStringList{qt(object->GetName())}));
    }
    for (QTreeWidgetItem* group : order)
        group->addChildren(rows[group]);
    tree_->addTopLevelItems(order);
    tree_->expandAll();
}

void ObjectTreeDock::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t)
{
    switch (message) {
    case 6028:
        // A project made current in research mode (wParam 1) shows its objects.
        if (wParam == 1)
            Fill();
        break;
    case 6024:
    case 6032:
    case 6038: Fill(); break;
    case 6025:
        if (tree_)
            tree_->clear();
        break;
    default: break;
    }
}

// ---- frame window ----

vdFrameWindow* vdFrameWindow::instance() { return g_frameWindow; }

vdFrameWindow::vdFrameWindow()
{
    setObjectName(QStringLiteral("mekvoraShell"));
    setWindowTitle(qt(std::string(ProductTitle())));
    client_ = new QMdiArea(this);
    client_->setObjectName(QStringLiteral("MDIClient"));
    client_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    client_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(client_);
    // The listed window that became active is checked (the list itself is made again when the menu opens: an item
    // may be the one whose choice activated the window).
    connect(client_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* active) {
        // The keys of a window's own menu (Ctrl+W and Ctrl+F4 close it) are the frame's: with both, Qt took a
        // key pressed in the window as ambiguous and fired neither. The frame's Ctrl+F4 closes the active window.
        if (active && active->systemMenu())
            for (QAction* item : active->systemMenu()->actions())
                item->setShortcuts({});
        // A project's view brought to the front makes its project the current one, so that the tree, the title
        // and the commands follow the view.
        for (const auto& view : views_) {
            const vdManager_5s* owner = view ? view->manager() : nullptr;
            if (!view || view->window() != active || !owner || owner == vdManager_5s::Current())
                continue;
            if (vdShell_0E* shell = vdShell_0E::Instance())
                if (MekvoraDoc* document = shell->FindDocument(owner))
                    ActivateProject(document->Number());
            break;
        }
        const QList<QMdiSubWindow*> windows = client_->subWindowList();
        for (QAction* item : windowListItems_) {
            if (!item)
                continue;
            const int index = item->data().toInt() - 45000;
            if (item->isCheckable())
                item->setChecked(index >= 0 && index < windows.size() && windows[index] == active);
        }
    });
    setDockOptions(QMainWindow::AnimatedDocks);
    // The top strip spans the whole width; the tree dock stands below it at the left.
    setCorner(Qt::TopLeftCorner, Qt::TopDockWidgetArea);
    setCorner(Qt::TopRightCorner, Qt::TopDockWidgetArea);

    bar_ = addToolBar(QStringLiteral("ProjectBar"));
    bar_->setObjectName(QStringLiteral("ProjectBar"));
    bar_->setMovable(false);
    bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const vdwin::ResourceLibrary& library = vdwin::resourceLibrary();
    for (int id : library.BarCommands()) {
        if (id == 0)
            bar_->addSeparator();
        else
            bar_->addAction(action(id));
    }
    for (const auto& [key, id] : library.Accelerators(99))
        action(id)->setShortcut(QKeySequence(QString::fromStdString(key)));

    g_frameWindow = this;
    progress_ = std::make_unique<ProgressWindow>(this);
    output_ = std::make_unique<OutputWindow>(this, client_);
    tree_ = std::make_unique<ObjectTreeDock>(this);
    InstallFrameMessages(*this);
    InstallRunFlushPacer(*this);
    InstallModalFocusReturn(*this);
    InstallPointerHint(*this);
}

vdFrameWindow::~vdFrameWindow()
{
    // The client's windows close with the frame: the window list no longer follows them.
    QObject::disconnect(client_, nullptr, this, nullptr);
    // The views go first, without the frame hearing of their windows again.
    for (const auto& view : views_)
        if (view->window())
            QObject::disconnect(view->window(), nullptr, this, nullptr);
    views_.clear();
    tree_.reset();
    output_.reset();
    progress_.reset();
    childClasses_.Clear();
    DestroyAllMenuItems();
    if (g_frameWindow == this)
        g_frameWindow = nullptr;
}

QAction* vdFrameWindow::action(int id)
{
    QAction*& slot = actions_[id];
    if (!slot) {
        slot = new QAction(QString::number(id), this);
        slot->setData(id);
        slot->setObjectName(QStringLiteral("command%1").arg(id));
        slot->setShortcutContext(Qt::WindowShortcut);
        addAction(slot);
        connect(slot, &QAction::triggered, this, [this, id] { OnFrameCommand(id); });
        const std::string tip = vdwin::resourceLibrary().Tip(id);
        if (!tip.empty())
            slot->setToolTip(qt(tip));
        UpdateAction(id);
    }
    return slot;
}

void vdFrameWindow::UpdateAction(int id)
{
    const auto found = actions_.find(id);
    if (found == actions_.end() || !found->second)
        return;
    const vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return;
    QAction* item = found->second;
    item->setEnabled(shell->IsCommandEnabled(id));
    if (shell->IsCommandChecked(id) || item->isCheckable()) {
        item->setCheckable(true);
        item->setChecked(shell->IsCommandChecked(id));
    }
}

void vdFrameWindow::RefreshWindowMenu()
{
    QMenu* menu = windowMenu_;
    for (QAction* item : windowListItems_)
        delete item;  // null when it went with its menu
    windowListItems_.clear();
    if (!menu || !client_)
        return;
    const QList<QMdiSubWindow*> windows = client_->subWindowList();
    if (windows.isEmpty())
        return;
    windowListItems_.push_back(menu->addSeparator());
    const QMdiSubWindow* active = client_->activeSubWindow();
    // A long title is shortened in its middle to fit the screen; the whole title, and for a project's view its
    // project's path, is the item's tip and its status text.
    const int widest = MenuItemTextWidth(*this);
    int listed = 0;
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* window = windows[i];
        // The service windows are no windows of the user's, nor are the hidden ones.
        if (window->isHidden() || IsServiceWindow(window))
            continue;
        // A project's view is listed with its project's name: several projects each have one.
        QString title = window->windowTitle();
        QString tip = title;
        for (const auto& view : views_)
            if (view && view->window() == window && view->manager()) {
                title += QStringLiteral(" - ") + qt(projectFileName(*view->manager()));
                tip = view->manager()->projectFileText.empty() ? title : qt(view->manager()->projectFileText);
            }
        const QString number = QStringLiteral("&%1 ").arg(++listed);
        const int numberWidth = QFontMetrics(menu->font()).horizontalAdvance(QString::number(listed) + ' ');
        QAction* item = menu->addAction(number + FittedMenuText(title, *menu, std::max(widest - numberWidth, 100)));
        item->setToolTip(tip);
        item->setStatusTip(tip);
        item->setData(45000 + i);
        item->setCheckable(true);
        item->setChecked(window == active);
        QPointer<QMdiSubWindow> target = window;
        connect(item, &QAction::triggered, this, [this, target] {
            if (target)
                client_->setActiveSubWindow(target);
        });
        windowListItems_.push_back(item);
    }
}

void vdFrameWindow::BuildMenu(int menuId)
{
    // The window list goes with the old menus.
    windowListItems_.clear();
    windowMenu_ = nullptr;
    menuBar()->clear();
    std::function<void(QMenu*, const std::vector<vdwin::MenuItemRecord>&)> fill =
        [&](QMenu* menu, const std::vector<vdwin::MenuItemRecord>& items) {
            for (const vdwin::MenuItemRecord& item : items) {
                if (item.separator) {
                    menu->addSeparator();
                } else if (!item.items.empty()) {
                    QMenu* submenu = menu->addMenu(QString::fromStdString(item.text));
                    connect(submenu, &QMenu::hovered, this, [] { OnFrameMenuSelect(); });
                    fill(submenu, item.items);
                } else {
                    QAction* command = action(item.id);
                    command->setText(QString::fromStdString(item.text));
                    menu->addAction(command);
                }
            }
        };
    for (const vdwin::MenuItemRecord& top : vdwin::resourceLibrary().Menu(menuId)) {
        QMenu* menu = menuBar()->addMenu(QString::fromStdString(top.text));
        fill(menu, top.items);
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { PrepareFrameMenu(*this, menu); });
        for (QAction* item : menu->actions())
            if (item->data().toInt() == 1521) {
                windowMenu_ = menu;
                connect(menu, &QMenu::aboutToShow, this, [this] { RefreshWindowMenu(); });
                break;
            }
        connect(menu, &QMenu::hovered, this, [] { OnFrameMenuSelect(); });
    }
    AttachMenuPictures();
}

void vdFrameWindow::AttachMenuPictures()
{
    // The project bar the panels install, whose buttons carry the image indexes of the pictures; the frame's own
    // bar has no pictures to lend.
    QToolBar* pictureBar = findChild<QToolBar*>(QStringLiteral("ProjectBarTypes"), Qt::FindDirectChildrenOnly);
    if (!pictureBar)
        return;
    // A menu shows the pictures of the project bar's buttons beside the items it shares with the bar (strip 239,
    // by the buttons' image indexes), except the menus that hold 3010, 2123 or 2301 themselves.
    for (QAction* top : menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        bool plain = false;
        for (QAction* item : menu->actions())
            plain =
                plain || item->data().toInt() == 3010 || item->data().toInt() == 2123 || item->data().toInt() == 2301;
        if (!plain)
            AttachToolbarMenuBitmaps(menu, pictureBar, 239);
    }
}

void vdFrameWindow::NotAvailable()
{
    vdShell_0E* shell = vdShell_0E::Instance();
    QApplication::beep();
    frameBox(qt(shell ? shell->LoadResourceString(170) : std::string()), QMessageBox::Warning);
}

void vdFrameWindow::OpenNewProjectWindows()
{
    // The project that becomes current shows its messages: the output window closing the last project hid
    // comes back.
    if (output_ && vdManager_5s::Current())
        output_->Show(true);
    Mekvora::Graphics::DrawStoreObjects();
    const vdManager_5s* manager = vdManager_5s::Current();
    if (!VisualSettings::instance().view3d_show || (manager && WorkbenchOf(manager).windows_info->window_count > 0))
        return;
    CreateProjectView(true);
}

void vdFrameWindow::CreateProjectView(bool fill)
{
    std::string title;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        title = shell->LoadResourceString(14);
    auto view = std::make_unique<ProjectViewWindow>(client_, title);
    QMdiSubWindow* window = view->window();
    // A view the user closes goes away with its window.
    connect(window, &QObject::destroyed, this, [this, raw = view.get()] {
        for (auto it = views_.begin(); it != views_.end(); ++it) {
            if (it->get() == raw) {
                it->release();
                views_.erase(it);
                delete raw;
                return;
            }
        }
    });
    views_.push_back(std::move(view));
    // Beside a maximised window a new one is maximised as well; otherwise it takes the default size of a new
    // window, three quarters of the work area, where it stands inside the area (its own size is the least that
    // its tool bar allows, with a strip of a 3-D picture).
    bool maximised = fill;
    for (const QMdiSubWindow* other : client_->subWindowList())
        maximised =
            maximised || (other != window && !IsServiceWindow(other) && other->isVisible() && other->isMaximized());
    if (maximised) {
        // Restored later (another window maximised in front of it, or hidden there), the view comes back at the
        // default size, not as small as its tool bar.
        const QSize area = client_->viewport()->size();
        const QSize least = window->minimumSizeHint();
        window->setGeometry(QRect(QPoint(0, 0), QSize(std::max(least.width(), area.width() * 3 / 4),
                                                      std::max(least.height(), area.height() * 3 / 4))));
        window->showMaximized();
        // Maximised while the view of the project opened before gives up its own maximised state, the window
        // keeps its restored size (three quarters of the area, the rest left grey) though it counts as
        // maximised: it is maximised once more then.
        if (window->size() != area) {
            window->showNormal();
            window->showMaximized();
        }
        return;
    }
    window->show();
    const QSize area = client_->viewport()->size();
    const QSize size(std::max(window->width(), area.width() * 3 / 4),
                     std::max(window->height(), area.height() * 3 / 4));
    const QPoint place(std::clamp(window->x(), 0, std::max(0, area.width() - size.width())),
                       std::clamp(window->y(), 0, std::max(0, area.height() - size.height())));
    window->setGeometry(QRect(place, size));
}

void vdFrameWindow::CloseProjectViews(const vdManager_5s* manager)
{
    std::vector<QMdiSubWindow*> closing;
    for (const auto& view : views_)
        if (view->manager() == manager && view->window())
            closing.push_back(view->window());
    // Closing a window removes its view from the list (its destroyed signal).
    for (QMdiSubWindow* window : closing)
        window->close();
}

void vdFrameWindow::OnFrameCommand(int id)
{
    if (observer_ && observer_(id))
        return;
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell || id >= 45000 || DispatchFrameCommand(*this, id))
        return;
    switch (id) {
    case 1101:
    case 1182: {
        const std::string path = shell->ChooseFile({}, {}, 1, {});
        if (!path.empty() && OpenProjectFile(path))
            OpenNewProjectWindows();
        break;
    }
    case 1111:
        if (!vdManager_5s::Current())
            break;
        if (!shell->CanEditModel()) {
            logError(4, 95);
            showQtMessageBox(0);
            break;
        }
        if (shell->IsCalculating() || RunInProgress()) {
            QApplication::beep();
            break;
        }
        if (CloseCurrentProject() && shell->DocumentCount() == 0 && output_)
            output_->Show(false);
        break;
    case 1113:
    case 1699: close(); break;
    case 1201: EnterResearchMode(); break;
    case 1210: EnterEditMode(); break;
    case 1204:
        RunDefaultDynamics();
        RefreshRunScene();
        FitUntouchedViewsAfterRun();
        QApplication::beep();
        break;
    case 1212: shell->RequestStopByRunState(); break;
    case 1303:
        if (vdManager_5s::Current()) {
            Mekvora::Graphics::DrawStoreObjects();
            CreateProjectView(false);
        }
        break;
    case 1521: CascadeWindows(*client_); break;
    case 1522: TileWindows(*client_, true); break;
    case 1526: TileWindows(*client_, false); break;
    case 1523: ArrangeIcons(*client_); break;
    case 1524:
        if (QMdiSubWindow* active = client_->activeSubWindow())
            active->close();
        break;
    case 1525: client_->closeAllSubWindows(); break;
    case 2201:
        if (output_)
            output_->Show(!output_->IsVisible());
        break;
    case 2203:
        if (output_)
            output_->Clear();
        break;
    case 2204:
        if (output_)
            output_->Create();
        break;
    case 1126:
    case 1112:
    case 1114:
    case 1130:
    case 1401:
    case 1609: break;
    default: NotAvailable(); break;
    }
}

bool vdFrameWindow::CanCloseFrame()
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (!shell)
        return true;
    // Edits in a text editor that are not applied would go with their projects unasked.
    if (!shell->CanEditModel() || vdShell_0E::ModelTextHoldsUnappliedEdits(true)) {
        logError(4, 95);
        showQtMessageBox(0);
        return false;
    }
    if (shell->RunState() > 1 || shell->ExecutingCommand() || RunInProgress() || shell->IsCalculating())
        return false;
    if (!AskToSaveAllProjects())
        return false;
    CloseAllProjects();
    closing_ = true;
    return true;
}

void vdFrameWindow::closeEvent(QCloseEvent* event)
{
    if (!CanCloseFrame()) {
        event->ignore();
        return;
    }
    KeepPlace();
    event->accept();
    emit frameClosed();
}

void vdFrameWindow::KeepPlace() const
{
    // Written with the settings when the frame goes.
    VisualSettings& settings = VisualSettings::instance();
    const QRect place = normalGeometry();
    settings.main_window_x = std::max(place.x(), 0);
    settings.main_window_y = std::max(place.y(), 0);
    settings.main_window_width = std::max(place.width(), 500);
    settings.main_window_height = std::max(place.height(), 500);
    settings.main_window_maximized = isMaximized();
}

void vdFrameWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const bool minimised = isMinimized();
        if (minimised != minimised_) {
            minimised_ = minimised;
            if (vdManager_5s* manager = vdManager_5s::Current(); !minimised && manager)
                setWindowTitle(qt(manager->Title()));
        }
    }
    QMainWindow::changeEvent(event);
}

// ---- creation and shut-down ----

int StartupFailureCount() { return g_startupFailures; }

QRect SavedFramePlacement(int left, int top, int width, int height)
{
    return QRect(left < 1 ? 0 : left, top < 1 ? 0 : top, width < 501 ? 500 : width, height < 501 ? 500 : height);
}

QRect FramePlacementOnScreen(const QRect& place, const QRect& area, int titleRoom)
{
    if (area.isEmpty())
        return place;
    const int width = std::min(place.width(), area.width());
    const int height = std::min(place.height(), std::max(area.height() - titleRoom, area.height() / 2));
    const int left = std::clamp(place.x(), area.left(), area.left() + area.width() - width);
    // The title stands above the frame's own top.
    const int highest = area.top() + std::min(titleRoom, area.height() - height);
    const int top = std::clamp(place.y(), highest, area.top() + area.height() - height);
    return {left, top, width, height};
}

namespace {
std::string& resourceFolderSetting()
{
    static std::string folder;
    return folder;
}
}  // namespace

void SetResourceFolder(const std::string& folder) { resourceFolderSetting() = folder; }

void RefreshScene()
{
    if (auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench()) {
        workbench->update_draw_objects();
        workbench->invalidate_views();
        workbench->redraw();
    }
}

void RefreshRunScene()
{
    if (auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench()) {
        workbench->update_status_bar_frames();
        workbench->update_draw_objects();
        workbench->redraw();
    }
}

namespace {

// What the last picture of a run took, its update, its paint and its putting on the screen (a frame with a 3-D
// view is composed whole on every showing) together.
double g_runPictureMs = 0;

// Drawing takes at most about a fifth of a run: the pause between two pictures grows with the time a picture
// takes (a software renderer draws a large model slowly). True, and the time taken, when one is due.
std::chrono::steady_clock::time_point& lastRunPicture()
{
    static std::chrono::steady_clock::time_point last{};
    return last;
}

double runPicturePause()
{
    double pause = 40;
    if (auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench())
        pause = std::max(pause, 4 * workbench->last_paint_ms());
    return std::max(pause, 4 * g_runPictureMs);
}

bool sceneRefreshDue()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point& last = lastRunPicture();
    const Clock::time_point now = Clock::now();
    if (now - last < std::chrono::duration<double, std::milli>(runPicturePause()))
        return false;
    last = now;
    return true;
}

bool runGoingOn()
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    if (shell && shell->PumpingInComputation())
        return true;
    const BackgroundTask* task = BackgroundTask::Current();
    return task && task->UsesThread() && !task->Finished();
}

// A frame that holds a 3-D view is composed whole, with OpenGL, every time any of its widgets is put on the
// screen; under a software renderer one composition of a large frame costs several milliseconds. While a run
// goes on, the frame is therefore put on the screen at the pace of the run's pictures: an update falling due
// sooner waits (its widgets stay dirty) and is handled together with the next one.
class RunFlushPacer : public QObject {
public:
    using QObject::QObject;

    // The next showing goes through whatever the pace (the run's own picture).
    void AllowNext() { allowNext_ = true; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || handling_)
            return false;
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        const auto pause = std::chrono::duration<double, std::milli>(runPicturePause());
        if (!allowNext_ && runGoingOn() && now - lastShown_ < pause) {
            if (!pending_) {
                pending_ = true;
                const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(pause - (now - lastShown_));
                QPointer<QObject> target(watched);
                QTimer::singleShot(std::max<int>(1, static_cast<int>(wait.count()) + 1), this, [this, target] {
                    pending_ = false;
                    if (target)
                        QCoreApplication::postEvent(target, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
                });
            }
            return true;
        }
        allowNext_ = false;
        handling_ = true;
        watched->event(event);
        handling_ = false;
        lastShown_ = Clock::now();
        return true;
    }

private:
    std::chrono::steady_clock::time_point lastShown_{};
    bool allowNext_ = false;
    bool handling_ = false;
    bool pending_ = false;
};

RunFlushPacer* g_flushPacer = nullptr;

// When a modal dialog or a window of the frame's own closes, the frame takes the keys back: without a window manager (a
// bare X server) nobody else gives the input focus back, and the frame's keys (F5 among them) went nowhere until a
// click.
class ModalFocusReturn : public QObject {
public:
    explicit ModalFocusReturn(QWidget& frame) : QObject(&frame), frame_(&frame) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // So does a window of the frame's own that is not modal (the object editor, finished with Enter).
        if (event->type() == QEvent::Hide)
            if (auto* dialog = qobject_cast<QDialog*>(watched);
                dialog && dialog->isWindow() &&
                (dialog->isModal() || (dialog->parentWidget() && dialog->parentWidget()->window() == frame_)))
                QTimer::singleShot(0, this, [this] { TakeBack(); });
        return false;
    }

private:
    void TakeBack()
    {
        if (!frame_ || !frame_->isVisible() || frame_->isMinimized() || QApplication::activeModalWidget() ||
            !frame_->isEnabled())
            return;
        QWidget* active = QApplication::activeWindow();
        if (active && active != frame_ && active->isVisible())
            return;
        frame_->activateWindow();
        if (!frame_->focusWidget())
            frame_->setFocus(Qt::ActiveWindowFocusReason);
    }

    QPointer<QWidget> frame_;
};

// The pointer entering or moving over any of the frame's windows brings back the status bar's idle hint.
class PointerHint : public QObject {
public:
    explicit PointerHint(QWidget& frame) : QObject(&frame), frame_(&frame) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Enter && type != QEvent::MouseMove && type != QEvent::HoverMove)
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && frame_ && widget->window() == frame_)
            OnFrameSetCursor();
        return false;
    }

private:
    QPointer<QWidget> frame_;
};

}  // namespace

void InstallModalFocusReturn(QWidget& frame)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new ModalFocusReturn(frame));
}

void InstallPointerHint(QWidget& frame)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(new PointerHint(frame));
}

void InstallRunFlushPacer(QWidget& frame)
{
    auto* pacer = new RunFlushPacer(&frame);
    QObject::connect(pacer, &QObject::destroyed, [pacer] {
        if (g_flushPacer == pacer)
            g_flushPacer = nullptr;
    });
    g_flushPacer = pacer;
    frame.installEventFilter(pacer);
}

namespace {

// Draws one picture of a run and puts it on the screen at once, timing the whole of it.
void drawRunPicture(const std::function<void()>& draw)
{
    const auto start = std::chrono::steady_clock::now();
    draw();
    if (g_flushPacer)
        g_flushPacer->AllowNext();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    g_runPictureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A run on a worker: the worker waits at its next pause point while the draw objects read the model, and goes
// on while the view paints what they took. A step that does not reach its pause point soon is not waited for.
void refreshSceneFromWorker(BackgroundTask& task)
{
    auto* workbench = Mekvora::Graphics::CurrentGraphicsWorkbench();
    if (!workbench || !sceneRefreshDue() || !task.HoldAtPausePoint(std::chrono::milliseconds(50)))
        return;
    drawRunPicture([&] {
        workbench->update_status_bar_frames();
        workbench->update_draw_objects();
        task.ReleaseHold();
        workbench->redraw();
    });
}

}  // namespace

void RefreshSceneThrottled()
{
    if (sceneRefreshDue())
        drawRunPicture([] { RefreshRunScene(); });
}

bool SceneRefreshDue() { return sceneRefreshDue(); }

void DrawRunPicture(const std::function<void()>& draw) { drawRunPicture(draw); }

bool CreateMainFrame(int showCommand)
{
    startQt();
    // Every project opened in the frame gets a graphics workbench; solids draw through the installed makers.
    vdManager_5s::SetWorkbenchFactory([] { return std::make_unique<Mekvora::Graphics::GraphicsWorkbench>(); });
    Mekvora::Graphics::InstallDrawObjectMakers();
    vdShell_0E* shell = vdShell_0E::Instance();
    if (vdFrameWindow* existing = vdFrameWindow::instance()) {
        if (showCommand != 0)
            existing->show();
        return true;
    }
    if (!shell) {
        frameBox(QStringLiteral("Невозможно инициализировать программу MEKVORA!\nCreateWindow for Frame"),
                 QMessageBox::Critical);
        g_startupFailures += 2;
        return false;
    }
    if (g_startupFailures != 0) {
        frameBox(QStringLiteral("Ошибка: недопустим второй объект vdShell_0E"), QMessageBox::Critical);
        ++g_startupFailures;
        return false;
    }
    g_startupFailures = 1;

    vdwin::ResourceLibrary& library = vdwin::resourceLibrary();
    const std::string folder = resourceFolderSetting().empty() ? programFolder() : resourceFolderSetting();
    if (!library.IsLoaded() && !library.Load(folder))
        frameBox(QStringLiteral("Resource error"), QMessageBox::Critical);
    library.LoadTips(folder);
    library.LoadBitmaps(folder);

    auto* window = new vdFrameWindow;
    vd::window::setFrameWidget(window);
    vd::window::setEventHandler(new vd::window::EventHandler);
    // About, the print set-up and the dialogs run by template name; the printer record gets its default.
    vdwin::InstallFrameDialogs();

    FrameWindowHooks hooks;
    hooks.processEvents = [](bool block) {
        QWidget* frame = vd::window::frameWidget();
        // While the frame is disabled (a modal dialog is up) user input waits for the dialog; a pass from inside a
        // computation leaves it to the run's next output step.
        const vdShell_0E* shell = vdShell_0E::Instance();
        const bool withoutInput = (frame && !frame->isEnabled()) || (shell && shell->PumpingInComputation());
        QEventLoop::ProcessEventsFlags flags =
            withoutInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
        if (block)
            flags |= QEventLoop::WaitForMoreEvents;
        QCoreApplication::processEvents(flags);
    };
    hooks.wake = [] {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [] {
                    if (vdShell_0E* frame = vdShell_0E::Instance())
                        while (frame->PumpMessage()) {}
                },
                Qt::QueuedConnection);
    };
    hooks.commandChanged = [](int id) {
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            frame->action(id), frame->UpdateAction(id);
    };
    hooks.menuChanged = [](int menuId) {
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            frame->BuildMenu(menuId);
    };
    hooks.runStateChanged = [](int state) { ShowRunState(state); };
    hooks.updateRunStatus = [] {
        if (ProgressWindow* progress = ProgressWindow::instance())
            progress->UpdateRunStatus();
        // The drawing follows the run, on this thread or on a worker (held while the model is read).
        BackgroundTask* task = BackgroundTask::Current();
        if (task && task->UsesThread() && !task->Finished())
            refreshSceneFromWorker(*task);
        else
            RefreshSceneThrottled();
    };
    hooks.setTitle = [](const std::string& title) {
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            frame->setWindowTitle(qt(title));
    };
    hooks.picked = [](const void* object) {
        vd::window::emitPickedObject(const_cast<dmsPassport*>(static_cast<const dmsPassport*>(object)));
    };
    hooks.setWindowsEnabled = [](bool enable) { vdwin::setThreadWindowsEnabled(enable); };
    // Every request nests: a box or a dialog inside a longer disable does not give the windows back.
    hooks.enableWindows = [](bool enable) {
        if (vdShell_0E* frameShell = vdShell_0E::Instance())
            frameShell->EnableWindows(enable);
        else
            vdwin::setThreadWindowsEnabled(enable);
    };
    hooks.setWaitCursor = [](bool wait) {
        if (wait)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    };
    hooks.resourceString = [](int id) { return vdwin::resourceLibrary().String(id); };
    hooks.projectClosing = [](const vdManager_5s* manager) {
        leftProjects().erase(manager);
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            frame->CloseProjectViews(manager);
    };
    hooks.projectLeaving = &LeaveProjectWindows;
    hooks.projectEntering = &EnterProjectWindows;
    hooks.projectActivated = &ProjectWindowsBack;
    hooks.hasResources = [] { return vdwin::resourceLibrary().IsLoaded(); };
    shell->InstallWindowHooks(std::move(hooks));
    // Qt dialogs outside the shell disable the windows through the nested requests.
    installShellHooks(&vdwin::enableWindows, &vdwin::exchangeKeptWindow);
    shell->SetOutputSink([](const std::string& line, const std::string& text) {
        if (OutputWindow* output = OutputWindow::instance())
            output->AddLine(line);
        std::string flat = text;
        for (std::size_t at = flat.find('\n'); at != std::string::npos; at = flat.find('\n', at))
            flat.replace(at, 1, "; ");
        if (ProgressWindow* progress = ProgressWindow::instance())
            progress->ShowLastMessage(flat);
    });
    setQuestionHook([](const UserQuestion& question) {
        const unsigned buttons = question.style & 0xF;
        QMessageBox::StandardButtons standard = QMessageBox::Ok;
        if (buttons == kBoxOkCancel)
            standard = QMessageBox::Ok | QMessageBox::Cancel;
        else if (buttons == kBoxYesNo)
            standard = QMessageBox::Yes | QMessageBox::No;
        else if (buttons == kBoxYesNoCancel)
            standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        const unsigned icons = question.style & 0xF0;
        QMessageBox::Icon icon = icons == kBoxIconError         ? QMessageBox::Critical
                                 : icons == kBoxIconQuestion    ? QMessageBox::Question
                                 : icons == kBoxIconWarning     ? QMessageBox::Warning
                                 : icons == kBoxIconInformation ? QMessageBox::Information
                                                                : QMessageBox::NoIcon;
        // A logged message keeps its prefix, which chooses the icon; a name in angle brackets stays on one line.
        const bool logged = !question.loggedText.empty();
        if (logged) {
            switch (vdwin::boxIconFor(question.loggedText)) {
            case vdwin::BoxIcon::Warning: icon = QMessageBox::Warning; break;
            case vdwin::BoxIcon::Information: icon = QMessageBox::Information; break;
            case vdwin::BoxIcon::None: break;
            }
        }
        // Over the dialog that asks, else over the frame.
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = vd::window::frameWidget();
        QMessageBox box(icon, logged ? QStringLiteral("Mekvora") : qt(question.caption),
                        qt(logged ? vdwin::boxDisplayText(question.loggedText) : question.text), standard, parent);
        // Texts are shown as they are: "<name>" is a name, not markup.
        box.setTextFormat(Qt::PlainText);
        if (logged)
            box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
        switch (vdwin::runModal(box)) {
        case QMessageBox::Yes: return int(kAnswerYes);
        case QMessageBox::No: return int(kAnswerNo);
        case QMessageBox::Cancel: return int(kAnswerCancel);
        default: return int(kAnswerOk);
        }
    });

    // Project activation and closing start the status bar afresh (its parts follow the open model).
    shell->SetManagerBroadcastHandler([](unsigned message) {
        if (message == 6024 || message == 6025)
            ResetProgressWindow();
    });
    SetRunObserver([](RunPhase phase) {
        // The view shows the state a run starts from: its first picture of the run is one pause later.
        if (phase == RunPhase::Starting)
            lastRunPicture() = std::chrono::steady_clock::now();
        ProgressWindow* progress = ProgressWindow::instance();
        if (!progress)
            return;
        if (phase == RunPhase::Starting)
            progress->Reset();
        else if (phase == RunPhase::Completed)
            progress->ShowCompleted();
    });
    for (const ChildClassRow& row : kChildClasses)
        window->childClasses().Append(
            new WindowChild(row.name, row.menu, row.submenu, row.icon, row.cursor, row.style));
    shell->ShowNoProjectMenu();
    shell->SetRunState(0);
    window->output()->Show(true);

    const VisualSettings& settings = VisualSettings::instance();
    const QRect saved = SavedFramePlacement(settings.main_window_x, settings.main_window_y, settings.main_window_width,
                                            settings.main_window_height);
    const QScreen* screen = QGuiApplication::screenAt(saved.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QRect place = screen ? FramePlacementOnScreen(saved, screen->availableGeometry()) : saved;
    // A maximised frame starts over the screen's whole free area: where no window manager maximises it, it still
    // opens at the screen's size.
    if (screen && settings.main_window_maximized && showCommand != 0)
        place = FramePlacementOnScreen(screen->availableGeometry(), screen->availableGeometry());
    window->setGeometry(place);
    if (showCommand != 0) {
        if (settings.main_window_maximized)
            window->showMaximized();
        else
            window->show();
    }
    return g_startupFailures < 2;
}

std::vector<std::function<void()>>& shutdownSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}

void AddFrameShutdownStep(std::function<void()> step)
{
    if (step)
        shutdownSteps().push_back(std::move(step));
}

void ShutdownMainFrame()
{
    CloseAllProjects();
    for (const std::function<void()>& step : shutdownSteps())
        step();
    vdManager_5s::SetWorkbenchFactory({});
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->SetOutputSink(nullptr);
        shell->SetManagerBroadcastHandler(nullptr);
        shell->InstallWindowHooks({});
    }
    setQuestionHook(nullptr);
    SetRunObserver(nullptr);
    vd::window::setEventHandler(nullptr);
    vd::window::setFrameWidget(nullptr);
    vdwin::resourceLibrary().Unload();
    // Nothing of the frame is left: the next start-up begins afresh.
    g_startupFailures = 0;
}

int MessageLoop()
{
    vdFrameWindow* frame = vdFrameWindow::instance();
    if (!frame || !frame->isVisible())
        return 0;
    QEventLoop loop;
    QObject::connect(qApp, &QApplication::lastWindowClosed, &loop, &QEventLoop::quit);
    QObject::connect(frame, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(frame, &vdFrameWindow::frameClosed, &loop, &QEventLoop::quit);
    return loop.exec() & 0xFFFF;
}
