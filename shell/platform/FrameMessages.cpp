#include "shell/platform/FrameMessages.h"

#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "shell/FrameCommands.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdShell_0E.h"

namespace {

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
        if (client_.viewport()->childAt(click->pos()))
            return false;
        const QMenuBar* bar = frame_.menuBar();
        if (!bar)
            return false;
        std::unique_ptr<QMenu> menu = MirroredFrameMenu(*bar);
        if (popupHook()) {
            popupHook()(*menu);
        } else {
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

}  // namespace

std::unique_ptr<QMenu> MirroredFrameMenu(const QMenuBar& bar)
{
    auto menu = std::make_unique<QMenu>();
    menu->setObjectName(QStringLiteral("MirroredFrameMenu"));
    for (QAction* item : bar.actions()) {
        QMenu* submenu = item->menu();
        if (!submenu)
            continue;
        QAction* mirrored = menu->addAction(item->text().left(49));
        mirrored->setMenu(submenu);
    }
    return menu;
}

void SetFramePopupHook(std::function<void(QMenu& menu)> hook) { popupHook() = std::move(hook); }

void InstallFrameMessages(vdFrameWindow& frame)
{
    if (QMdiArea* client = frame.mdiClient())
        client->viewport()->installEventFilter(new ClientClickFilter(frame, *client));
    // F1 over the frame itself (no child window active) asks for the page of the interface.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), &frame);
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, &frame, [&frame] {
        if (!frame.mdiClient() || !frame.mdiClient()->activeSubWindow())
            SetHelpTopicKey("!#@HELP_INTERFACE@#!");
    });
    static PendingMessages pending;
    if (vdShell_0E* shell = vdShell_0E::Instance(); shell && !shell->FindModelessWindow("FramePendingMessages"))
        shell->AddModelessWindow(&pending, "FramePendingMessages");
}
