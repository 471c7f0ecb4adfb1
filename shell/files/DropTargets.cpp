#include "shell/files/DropTargets.h"
#include "shell/files/FileTypes.h"

#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "shell/CommandLine.h"
#include "shell/FrameProjects.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

std::string extensionOf(const std::string& path)
{
    const auto dot = path.rfind('.');
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// The local files of the dropped data in the core's code page; a name the code page cannot hold is empty. Only
// the drop says why: a drag is asked again at every move of the pointer.
std::vector<std::string> droppedFiles(const QMimeData* data, bool sayWhy = false)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        const QString local = url.toLocalFile();
        files.push_back(sayWhy ? CorePathOf(local) : QuietCorePathOf(local));
    }
    return files;
}

MonitorTableImporter& importer()
{
    static MonitorTableImporter hook;
    return hook;
}

// The file a drag over the frame offers: the one dropped file of an accepted kind, as readDroppedFile picks it. A
// name the core's code page cannot hold stands as the window system gives it, so that the drag is taken and the
// drop says why that file is not opened.
std::string draggedFile(const QMimeData* data)
{
    const std::vector<std::string> files = droppedFiles(data);
    if (files.size() != 1 || !files.front().empty() || data->urls().front().toLocalFile().isEmpty())
        return readDroppedFile(files);
    return readDroppedFile({data->urls().front().toLocalFile().toStdString()});
}

class FrameDropFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls() && FrameTakesDrop(draggedFile(drag->mimeData())))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            // The drop reads the data again; nothing acceptable in it refuses the drop.
            auto* drop = static_cast<QDropEvent*>(event);
            const std::string path = readDroppedFile(droppedFiles(drop->mimeData(), true));
            if (path.empty()) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            OpenDroppedProject(path);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

std::string readDroppedFile(const std::vector<std::string>& files)
{
    if (files.size() != 1)
        return {};
    const std::string& path = files.front();
    const std::string extension = extensionOf(path);
    for (const char* accepted : {"mlr", "tbl", "mbp", "mpp", "mct", "mbg"})
        if (extension == accepted)
            return path;
    return {};
}

bool FrameTakesDrop(const std::string& path)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    if (IsModalActive() || (shell && !shell->CanEditModel()))
        return false;
    // Nothing acceptable dropped: several files, a folder, a file of another kind.
    if (path.empty())
        return false;
    const vdManager_5s* current = vdManager_5s::Current();
    if (!current)
        return true;
    // Not while the model is fixed or a command runs, and not the project that is open already.
    if ((current->Store() && current->Store()->IsFixed()) || (shell && shell->IsCalculating()))
        return false;
    return path != current->projectFileText;
}

bool OpenDroppedProject(const std::string& path)
{
    vdShell_0E* shell = vdShell_0E::Instance();
    const bool busy = shell && (!shell->CanEditModel() || shell->IsCalculating());
    if (path.empty() || busy || !IsProjectExtension(extensionOf(path))) {
        logUtf8Message(busy ? "E: Файл не принят: сначала завершите текущее действие"
                            : "E: Перенесённый файл не является файлом проекта и не открыт");
        flushMessages();
        return false;
    }
    if (shell)
        shell->BeginWaitCursor();
    // A failed open has removed its document and given the previous project back; nothing more to undo.
    const bool opened = OpenProjectFile(path);
    if (opened)
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            frame->OpenNewProjectWindows();
    if (shell)
        shell->EndWaitCursor();
    return opened;
}

void InstallFrameDropTarget(QWidget* frame)
{
    if (!frame)
        return;
    frame->setAcceptDrops(true);
    frame->installEventFilter(new FrameDropFilter(frame));
}

void SetMonitorTableImporter(MonitorTableImporter hook) { importer() = std::move(hook); }

MonitorDropTarget::MonitorDropTarget(QWidget* window, void* monitor)
    : QObject(window), window_(window), monitor_(monitor)
{
    window_->setAcceptDrops(true);
    window_->installEventFilter(this);
}

MonitorDropTarget::~MonitorDropTarget() = default;

bool MonitorDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    auto tableOf = [](const QMimeData* data, bool sayWhy = false) {
        const std::string path = readDroppedFile(droppedFiles(data, sayWhy));
        return extensionOf(path) == "tbl" ? path : std::string();
    };
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!IsModalActive() && !tableOf(drag->mimeData()).empty()) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::string path = tableOf(drop->mimeData(), true);
        if (!path.empty() && !IsModalActive() && importer() && importer()(monitor_, path)) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}
