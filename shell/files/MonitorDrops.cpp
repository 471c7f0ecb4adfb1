#include "shell/files/MonitorDrops.h"

#include <QChildEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVariant>

#include "shell/files/DropTargets.h"
#include "shell/monitors/window/Monitor.h"

namespace {

constexpr const char* kHasDropTarget = "tableDropTarget";

// Gives the sub-window's monitor its drop target, once.
void attach(QObject* child)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(child);
    auto* window = sub ? dynamic_cast<vdmon::MonitorWindow*>(sub->widget()) : nullptr;
    if (!window || window->property(kHasDropTarget).toBool())
        return;
    window->setProperty(kHasDropTarget, true);
    // A child of the window: it goes with the monitor.
    new MonitorDropTarget(window, window);
}

// Watches the area's viewport, where the sub-windows live: a monitor is seen once its sub-window is shown.
class MonitorWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
            attach(static_cast<QChildEvent*>(event)->child());
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void InstallMonitorDrops(QMdiArea* area)
{
    SetMonitorTableImporter([](void* monitor, const std::string& path) {
        return vdmon::ImportTableIntoMonitor(*static_cast<vdmon::MonitorWindow*>(monitor), path);
    });
    if (!area || area->property(kHasDropTarget).toBool())
        return;
    area->setProperty(kHasDropTarget, true);
    area->viewport()->installEventFilter(new MonitorWatcher(area));
    for (QMdiSubWindow* sub : area->subWindowList())
        attach(sub);
}
