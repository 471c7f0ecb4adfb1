/*
 * Answers Qt events of the frame through small event filters and holds the helpers that menus,
 * dialogs and edit requests call. InstallFrameMessages connects the parts: the client's viewport
 * gets the right-click filter, the frame gets the filters for its smallest size and for the
 * palette and an F1 shortcut, and the shell gets a broadcast listener. After that, control comes
 * in through Qt's event delivery or the shell's broadcasts. The filters that only watch return
 * false so that the event goes on; the right-click filter consumes what it answers. The brushes
 * and the pop-up hook are process-wide statics behind accessor functions.
 */
#include "shell/platform/FrameMessages.h"

#include <algorithm>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "model/core/assembly.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/FrameCommands.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// Made without colours on the first call; RecreateSharedBrushes fills it in. It stays one object,
// so a reference from FrameSharedBrushes shows the new colours after a palette change, while a
// copied QBrush keeps the old ones.
SharedBrushes& sharedBrushes()
{
    static SharedBrushes brushes;
    return brushes;
}

// A change of the application's palette (the system colours) makes the shared brushes again.
class PaletteChangeFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::ApplicationPaletteChange)
            RecreateSharedBrushes();
        return false;
    }
};

std::function<void(QMenu&)>& popupHook()
{
    static std::function<void(QMenu&)> hook;
    return hook;
}

// Right clicks that reach the MDI client's empty area (a child window under the point takes its own).
class ClientClickFilter : public QObject {
public:
    ClientClickFilter(vdFrameWindow& frame, QMdiArea& client) : QObject(&client), frame_(frame), client_(client) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu || watched != client_.viewport())
            return false;
        const auto* click = static_cast<QContextMenuEvent*>(event);
        // The MDI children are children of the viewport, so a hit means the point lies over one of
        // them and the click is left to it.
        if (client_.viewport()->childAt(click->pos()))
            return false;
        const QMenuBar* bar = frame_.menuBar();
        if (!bar)
            return false;
        std::unique_ptr<QMenu> menu = MirroredFrameMenu(*bar);
        if (popupHook()) {
            popupHook()(*menu);
        } else {
            // Centres the pop-up under the click: with a width hint of 200 and a click at x = 500
            // its left edge stands at 400. exec blocks until the menu closes, so the local owner
            // lives long enough.
            const QPoint at = click->globalPos() - QPoint(menu->sizeHint().width() / 2, 0);
            menu->exec(at);
        }
        return true;
    }

private:
    vdFrameWindow& frame_;
    QMdiArea& client_;
};

// 6060: the messages logged so far are shown in the box.
class PendingMessages : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message == 6060)
            showMessageBox(0, vdFrameWindow::instance());
    }
};

// Follows the bars: whenever the frame lays itself out its smallest size is worked out again.
class MinimumSizeFilter : public QObject {
public:
    explicit MinimumSizeFilter(vdFrameWindow& frame) : QObject(&frame), frame_(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &frame_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize ||
                                   event->type() == QEvent::Show)) {
            const QSize minimum = FrameMinimumSize(frame_);
            // A larger minimum can resize the frame and bring a new Resize event here; the
            // comparison ends the round once the size has settled.
            if (frame_.minimumSize() != minimum)
                frame_.setMinimumSize(minimum);
        }
        return false;
    }

private:
    vdFrameWindow& frame_;
};

// Centres the dialog on its screen once it is laid out and shown.
class CentreOnShow : public QObject {
public:
    explicit CentreOnShow(QDialog& dialog) : QObject(&dialog), dialog_(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            const QScreen* screen = dialog_.screen() ? dialog_.screen() : QGuiApplication::primaryScreen();
            if (screen) {
                // The whole screen counts, not just its free area. Its origin is added to keep the
                // dialog on its own monitor: on a screen 1920 wide that starts at x = 1920, a
                // dialog 800 wide goes to 1920 + 560 = 2480.
                const QRect area = screen->geometry();
                dialog_.move(area.x() + (area.width() - dialog_.width()) / 2,
                             area.y() + (area.height() - dialog_.height()) / 2);
            }
        }
        return false;
    }

private:
    QDialog& dialog_;
};

// Takes null as not shown. isVisibleTo ignores whether the frame itself is shown, so the bars
// already count before the frame first appears.
bool shownIn(const QWidget* widget, const QWidget& frame) { return widget && widget->isVisibleTo(&frame); }

}  // namespace

QSize FrameMinimumSize(const vdFrameWindow& frame)
{
    int command = 0;
    // The tallest top bar counts, not the sum of them. The search also finds tool bars inside
    // child windows; the area test drops these, since they are not in the frame's own layout.
    for (const QToolBar* bar : frame.findChildren<QToolBar*>())
        if (shownIn(bar, frame) && frame.toolBarArea(const_cast<QToolBar*>(bar)) == Qt::TopToolBarArea)
            command = std::max(command, bar->height());
    const auto* outputDock = frame.findChild<QDockWidget*>(QStringLiteral("MekvoraDockWindow"));
    const int output = shownIn(outputDock, frame) && !outputDock->isFloating() ? outputDock->height() : 0;
    const QStatusBar* status = frame.findChild<QStatusBar*>();
    const int progress = shownIn(status, frame) ? status->height() : 0;
    const auto* typeBar = frame.findChild<QWidget*>(QString::fromLatin1(kTypeBarHostName));
    const bool typeBarShown = shownIn(typeBar, frame);
    // With a status bar of 22 and nothing else this gives 24, which is raised to 39 while the type
    // bar is hidden and stays 24 while it is shown.
    int height = progress + 2 + output + command;
    int noted = 0;
    if (typeBarShown)
        noted = typeBar->width();
    else
        height = std::max(height, kMinTrackHeight);
    int width = kMinTrackWidth;
    const QWidget* book = frame.findChild<QDockWidget*>(QStringLiteral("RefBookDlgWnd"));
    if (!shownIn(book, frame))
        book = frame.findChild<QMdiSubWindow*>(QStringLiteral("RefBookMDI"));
    // The type bar's width counts only beside a shown book: a book of 300 and a type bar of 150
    // give 452. A docked book is preferred to one in an MDI child.
    if (shownIn(book, frame))
        width = std::max(width, book->width() + 2 + noted);
    // The windows inside keep the room their own layout needs.
    if (const QLayout* layout = frame.layout())
        return QSize(width, height).expandedTo(layout->minimumSize());
    return {width, height};
}

void OnFrameMenuSelect()
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    const vdManager_5s* manager = vdManager_5s::Current();
    const assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
    ProgressWindow* progress = ProgressWindow::instance();
    if (!shell || !root || !root->IsEditable() || !progress || shell->RunState() >= 2)
        return;
    progress->ShowStatusText(shell->LoadResourceString(127), false);
}

void OnFrameSetCursor()
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    ProgressWindow* progress = ProgressWindow::instance();
    // Unlike OnFrameMenuSelect this gives way to a shown message, because pointer moves arrive
    // constantly and would wipe it at once; it also needs no open project.
    if (!shell || !progress || shell->RunState() >= 2 || progress->messageShown())
        return;
    progress->ShowStatusText(shell->LoadResourceString(127), false);
}

void CenterFileDialog(QDialog& dialog) { dialog.installEventFilter(new CentreOnShow(dialog)); }

dmsPassport* EditRequestTarget(dmsPassport* object)
{
    if (!object || IsModalActive())
        return nullptr;
    dmsPassport* target = object->GetTarget();
    // An object that is its own target refers to nothing else, so there is nothing to ask.
    if (target == object || object->TypeCode() == 1012)
        return object;
    return vdShell_0E::MessageBoxWithCaption(vdShell_0E::Instance() ? vdShell_0E::Instance()->LoadResourceString(433)
                                                                    : std::string(),
                                             kBoxYesNo | kBoxIconQuestion, 44) == kAnswerYes
               ? target
               : object;
}

std::unique_ptr<QMenu> MirroredFrameMenu(const QMenuBar& bar)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("MirroredFrameMenu"));
    for (QAction* item : bar.actions()) {
        QMenu* submenu = item->menu();
        if (!submenu)
            continue;
        QAction* mirrored = menu->addAction(item->text().left(49));
        // The submenu is shared, not copied, so handlers connected to its aboutToShow, such as the
        // one that rebuilds the window list, run from the pop-up as well.
        mirrored->setMenu(submenu);
    }
    return menu;
}

// An empty function brings back the normal showing of the menu.
void SetFramePopupHook(std::function<void(QMenu& menu)> hook) { popupHook() = std::move(hook); }

const SharedBrushes& FrameSharedBrushes() { return sharedBrushes(); }

void RecreateSharedBrushes()
{
    const QPalette palette = QApplication::palette();
    sharedBrushes().face = QBrush(palette.color(QPalette::Button));
    sharedBrushes().shadow = QBrush(palette.color(QPalette::Shadow));
}

// Each call adds another set of filters and another shortcut, so it is to be called once per
// frame. The filters are children of the frame or its client and go with them.
void InstallFrameMessages(vdFrameWindow& frame)
{
    if (QMdiArea* client = frame.mdiClient())
        client->viewport()->installEventFilter(new ClientClickFilter(frame, *client));
    frame.installEventFilter(new MinimumSizeFilter(frame));
    RecreateSharedBrushes();
    frame.installEventFilter(new PaletteChangeFilter(&frame));
    // F1 over the frame itself (no child window active) asks for the page of the interface.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), &frame);
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, &frame, [&frame] {
        if (!frame.mdiClient() || !frame.mdiClient()->activeSubWindow())
            SetHelpTopicKey("!#@HELP_INTERFACE@#!");
    });
    // Static because the shell is handed its address, which must stay valid after a frame is gone.
    // The lookup by name prevents a second entry when another frame is made.
    static PendingMessages pending;
    if (vdShell_0E* shell = vdShell_0E::Instance(); shell && !shell->FindModelessWindow("FramePendingMessages"))
        shell->AddModelessWindow(&pending, "FramePendingMessages");
}
