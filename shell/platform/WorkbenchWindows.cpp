#include "shell/platform/WorkbenchWindows.h"

#include "shell/platform/QtBridge.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <map>
#include <set>
#include <utility>

#include "base/TextCodec.h"
#include "graphics/GraphicsWorkbench.h"
#include "graphics/OSGViewport.h"
#include "graphics/SceneView.h"
#include "model/values/dmsImage.h"
#include "model/values/dmsPair.h"
#include "model/core/dmsPassport.h"
#include "model/commands/RunServices.h"
#include "model/core/CoreServices.h"
#include "shell/platform/FrameWindow.h"
#include "shell/vdManager_5s.h"

namespace {

// Pixels a new view leaves around its model for the pictograms and labels drawn at a screen size at its edge: a
// frame's axis arrow with its name beside it ("projectX" at the origin) takes about 115.
constexpr int kPictogramRoom = 128;

std::map<const vdManager_5s*, std::unique_ptr<WorkbenchState>>& workbenches()
{
    static std::map<const vdManager_5s*, std::unique_ptr<WorkbenchState>> table;
    return table;
}

std::intptr_t handled(void*, unsigned, std::intptr_t, std::intptr_t) { return 0; }

// Fits again, once the loop comes back, the new views of the workbench the user has not yet turned, moved or
// zoomed: an object made or read into the model (a body imported into a view made empty) is seen whole.
void fitUntouchedViews(const WorkbenchState& workbench, bool afterRun = false);

const MessageTableEntry kServiceTable[] = {
    {6024, handled}, {6025, handled}, {6026, handled}, {6027, handled}, {6028, handled}, {6029, handled},
    {6031, handled}, {6032, handled}, {6033, handled}, {6034, handled}, {6035, handled}, {6036, handled},
    {6038, handled}, {6039, handled}, {6042, handled}, {6043, handled}, {6047, handled}, {6050, handled},
    {6051, handled}, {6053, handled}, {6056, handled}, {0, nullptr}};

const MessageTableEntry kProjectViewTable[] = {{6024, handled}, {6025, handled}, {6026, handled}, {0, nullptr}};

constexpr int kEventType = 1018;

// The state's workbench while it lives (a closed project's may be gone before its windows).
Mekvora::Graphics::GraphicsWorkbench* graphicsOf(WorkbenchState& workbench)
{
    if (workbench.graphics && !Mekvora::Graphics::GraphicsWorkbench::alive(workbench.graphics))
        workbench.graphics = nullptr;
    return workbench.graphics;
}

void redrawViews(WorkbenchState& workbench)
{
    ++workbench.redraws;
    if (graphicsOf(workbench)) {
        workbench.graphics->invalidate_views();
        workbench.graphics->redraw();
    }
}

// Brings the drawing up to date with the model and repaints the views. The model moved, not the view: the views
// keep their trace images, so that the bodies of a run or a replay leave their trails.
void refreshScene(WorkbenchState& workbench)
{
    ++workbench.scene_updates;
    ++workbench.redraws;
    if (graphicsOf(workbench)) {
        workbench.graphics->update_status_bar_frames();
        workbench.graphics->update_draw_objects();
        workbench.graphics->redraw();
    }
    if (graphicsOf(workbench))
        workbench.graphics->update_flexbody_views();
    QCoreApplication::processEvents();
}

}  // namespace

WorkbenchState& WorkbenchOf(const vdManager_5s* manager)
{
    std::unique_ptr<WorkbenchState>& slot = workbenches()[manager];
    if (!slot)
        slot = std::make_unique<WorkbenchState>();
    // A later manager may take the address of one that went: the workbench is always the manager's own.
    slot->graphics =
        manager ? dynamic_cast<Mekvora::Graphics::GraphicsWorkbench*>(manager->GraphicsWorkbench()) : nullptr;
    return *slot;
}

void ForgetWorkbench(const vdManager_5s* manager) { workbenches().erase(manager); }

// ---- service window ----

ServiceWindow::ServiceWindow(QMdiArea* client, WorkbenchState& workbench) : workbench_(workbench)
{
    auto* body = new QWidget;
    window_ = client->addSubWindow(body, Qt::FramelessWindowHint);
    window_->setObjectName(QStringLiteral("MessageHandling"));
    vdwin::setWindowData(window_, this);
    window_->setWindowTitle(QStringLiteral("Сервисное окно"));
    window_->setGeometry(0, 0, 1, 1);
    QObject::connect(window_, &QObject::destroyed, [this] { windowGone_ = true; });
    window_->show();
    // Creation installs fresh callbacks and brings the drawing up to date.
    ++workbench_.callbacks_installed;
    workbench_.selection_mode = 1;
    ++workbench_.scene_updates;
    if (graphicsOf(workbench_))
        workbench_.graphics->update_draw_objects();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddChildWindow(this);
}

ServiceWindow::~ServiceWindow()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveChildWindow(this);
    if (!windowGone_)
        delete window_.data();
}

const MessageTableEntry* ServiceWindow::MessageMap() const { return kServiceTable; }

bool ServiceWindow::IsHiddenOrMinimised() const { return !window_ || !window_->isVisible(); }

void ServiceWindow::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    const vdShell_0E* shell = vdShell_0E::Instance();
    lastResult_ = 0;
    switch (message) {
    case 6024:
        ++workbench_.callbacks_installed;
        ++workbench_.redraws;
        // The unit system may have changed while another project was current.
        if (graphicsOf(workbench_))
            workbench_.graphics->update_status_bar_units();
        if (window_) {
            window_->setEnabled(true);
            window_->show();
        }
        break;
    case 6025:
    case 6026:
        workbench_.selected_object = nullptr;
        if (window_) {
            window_->setEnabled(false);
            window_->hide();
        }
        break;
    // Prepared for a calculation: every view takes the model's state into its actions as it redraws.
    case 6028:
        if (graphicsOf(workbench_))
            workbench_.graphics->update_scene_views_state();
        redrawViews(workbench_);
        break;
    case 6027:
        if (graphicsOf(workbench_))
            workbench_.graphics->check_status_bar_bases();
        break;
    case 6029:
        if (graphicsOf(workbench_)) {
            workbench_.graphics->check_status_bar_bases();
            workbench_.graphics->update_scene_views_state();
        }
        refreshScene(workbench_);
        break;
    // The model changed: a view shown in the frame of a node that went takes the project frame back, and a renamed
    // object's label shows its new name.
    case 6032:
    case 6038:
    case 6043:
    case 6051:
        if (message == 6038)
            fitUntouchedViews(workbench_);
        if (graphicsOf(workbench_)) {
            workbench_.graphics->check_status_bar_bases();
            if (message == 6038)
                workbench_.graphics->update_labels_of(reinterpret_cast<const dmsPassport*>(lParam));
        }
        redrawViews(workbench_);
        break;
    case 6031:
    case 6034:
    case 6035:
    case 6036:
        // Nothing shows the scene: the results cost nothing until a view is visible again.
        if (workbench_.windows_info->visible_count == 0)
            break;
        // A run's frames (6034, one per output step while a monitor or a board follows the run) are drawn at the
        // view's own pace, never one picture each; the run's end (6029) draws the last state.
        if (message == 6034 && CurrentRunServices().IsCalculating()) {
            if (SceneRefreshDue())
                DrawRunPicture([this] { refreshScene(workbench_); });
            break;
        }
        refreshScene(workbench_);
        break;
    case 6033:
        if (reinterpret_cast<const void*>(lParam) == workbench_.selected_object)
            workbench_.selected_object = nullptr;
        if (graphicsOf(workbench_))
            workbench_.graphics->object_deleted(reinterpret_cast<const dmsPassport*>(lParam));
        ++workbench_.redraws;
        break;
    case 6039:
    case 6056:
        workbench_.selection_mode = static_cast<int>(static_cast<std::int32_t>(wParam));
        lastResult_ = 1;
        break;
    case 6042:
        // The views' coordinates are shown in the units of the new system.
        if (graphicsOf(workbench_))
            workbench_.graphics->update_status_bar_units();
        lastResult_ = 1;
        break;
    case 6047: {
        const auto* object = reinterpret_cast<const dmsPassport*>(lParam);
        lastResult_ = 1;
        if (shell && shell->RunState() == 10 && object && object->TypeCode() == kEventType)
            break;
        workbench_.selected_object = object;
        Mekvora::Graphics::DrawObjectBase* drawing = nullptr;
        if (auto* image = object ? const_cast<dmsPassport*>(object)->AsImage() : nullptr)
            drawing = image->DrawObject();
        else if (const auto* pair = dynamic_cast<const dmsPair*>(object))
            drawing = pair->DrawObject();  // a value whose drawing highlights its two objects
        workbench_.highlighted = drawing;
        if (graphicsOf(workbench_)) {
            workbench_.graphics->selected_object = const_cast<dmsPassport*>(object);
            workbench_.graphics->set_highlighted(drawing);
            // A view mode waiting for an object of one type gets the drawable object picked.
            if (object && const_cast<dmsPassport*>(object)->AsImage())
                workbench_.graphics->deliver_pick(const_cast<dmsPassport*>(object), object->TypeCode(),
                                                  object->MethodCode());
        }
        redrawViews(workbench_);
        break;
    }
    case 6050:
        workbench_.selected_object = nullptr;
        workbench_.highlighted = nullptr;
        if (graphicsOf(workbench_)) {
            workbench_.graphics->selected_object = nullptr;
            workbench_.graphics->set_highlighted(nullptr);
        }
        redrawViews(workbench_);
        lastResult_ = 1;
        break;
    // The scene's drawing changed (an object hidden or shown in the scene, a colour chosen): the views repaint.
    case 6053:
        ++workbench_.redraws;
        if (graphicsOf(workbench_))
            workbench_.graphics->redraw();
        lastResult_ = 1;
        break;
    default: break;
    }
}

// ---- project view ----

// A new view is fitted to its model whenever its viewport gets another size while the model is not fixed for
// research, until the user first turns, moves or zooms it: the frame of a first start reaches its size only after
// the view was made (the window manager maximises it later), and a model fitted into the first small viewport would
// stay small, its labels piled on each other. Until then it is fitted again whenever an object of the model changes
// (a view made for an empty project, the flexible-body import's, would otherwise keep the window of nothing, the
// imported body running off its edge) and when a run ends (a body that swung out of the window is seen again).
class ViewFitter : public QObject {
public:
    ViewFitter(Mekvora::Graphics::OSGViewport* viewport, const WorkbenchState& workbench)
        : QObject(viewport), viewport_(viewport), workbench_(&workbench)
    {
        viewport->installEventFilter(this);
        // The view's controller is a window of its own, made as the viewport's child: its buttons turn, move and
        // zoom the view too.
        qApp->installEventFilter(this);
        fitters().insert(this);
    }
    ~ViewFitter() override { fitters().erase(this); }

    // The fitters alive, each of its view.
    static std::set<ViewFitter*>& fitters()
    {
        static std::set<ViewFitter*> alive;
        return alive;
    }
    const WorkbenchState* workbench() const { return workbench_; }

    // Fits the view once the loop comes back, when it still shows, no run goes on and the model is not fixed by
    // then; after a run (afterRun) a model fixed for research is fitted too, where the run left it.
    void fitLater(bool afterRun = false)
    {
        afterRun_ = afterRun_ || afterRun;
        if (pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                const bool runEnded = std::exchange(afterRun_, false);
                vdShell_0E* shell = vdShell_0E::Instance();
                if ((shell && shell->IsCalculating()) || CurrentRunServices().IsCalculating())
                    return;
                if (IsModelFixedOrRunning() && !runEnded)
                    return;
                if (viewport_->isVisible() && viewport_->width() > 0 && viewport_->height() > 0)
                    viewport_->fit_in_leaving(kPictogramRoom);
            },
            Qt::QueuedConnection);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != viewport_) {
            // A press into one of the viewport's own windows (the controller).
            if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Wheel)
                for (QObject* up = watched ? watched->parent() : nullptr; up; up = up->parent())
                    if (up == viewport_) {
                        giveUp();
                        break;
                    }
            return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // The view is the user's from here on.
            giveUp();
            break;
        case QEvent::Resize:
        case QEvent::Show:
            // A model fixed for research or running is looked at as the view stands (its window only takes the new
            // shape); the end of a run fits it again.
            if (IsModelFixedOrRunning())
                break;
            // After the viewport's own handling (its camera takes the new size first).
            fitLater();
            break;
        default: break;
        }
        return false;
    }

private:
    void giveUp()
    {
        viewport_->removeEventFilter(this);
        qApp->removeEventFilter(this);
        fitters().erase(this);
        deleteLater();
    }

    Mekvora::Graphics::OSGViewport* viewport_;
    const WorkbenchState* workbench_;
    bool pending_ = false;
    bool afterRun_ = false;
};

namespace {

void fitUntouchedViews(const WorkbenchState& workbench, bool afterRun)
{
    for (ViewFitter* fitter : ViewFitter::fitters())
        if (fitter->workbench() == &workbench)
            fitter->fitLater(afterRun);
}

}  // namespace

void FitUntouchedViewsAfterRun()
{
    if (vdManager_5s* manager = vdManager_5s::Current())
        fitUntouchedViews(WorkbenchOf(manager), true);
}

class ProjectViewWindow::StateFilter : public QObject {
public:
    explicit StateFilter(ProjectViewWindow* owner) : owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && !owner_->windowGone_ && owner_->window_)
            owner_->OnSize(owner_->window_->isMinimized());
        return false;
    }

private:
    ProjectViewWindow* owner_;
};

ProjectViewWindow::ProjectViewWindow(QMdiArea* client, const std::string& title)
    : manager_(vdManager_5s::Current()), client_(client), workbench_(WorkbenchOf(manager_))
{
    windows_info_ = workbench_.windows_info;
    // The service window comes with the first view of the workbench.
    if (!windows_info_->service_window)
        windows_info_->service_window = new ServiceWindow(client, workbench_);
    QWidget* body = nullptr;
    if (graphicsOf(workbench_)) {
        view_ = workbench_.graphics->create_scene_view();
        Mekvora::Graphics::SceneView* view = view_.lock().get();
        body = view;
        if (view && view->viewport())
            new ViewFitter(view->viewport(), workbench_);
    }
    if (!body) {
        auto* text = new QLabel(QStringLiteral("Трёхмерный вид проекта недоступен: проект открыт без графики."));
        text->setObjectName(QStringLiteral("ProjectViewPlaceholder"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        body = text;
    }
    window_ = client->addSubWindow(body);
    window_->setObjectName(QStringLiteral("ProjectView"));
    vdwin::setWindowData(window_, this);
    window_->setWindowTitle(QString::fromStdString(toUtf8(title)));
    window_->setAttribute(Qt::WA_DeleteOnClose);
    filter_ = new StateFilter(this);
    window_->installEventFilter(filter_);
    QObject::connect(window_, &QObject::destroyed, [this] { windowGone_ = true; });
    ++windows_info_->window_count;
    if (windows_info_->visible_count++ == 0)
        FirstVisibleRefresh();
    window_->show();
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddChildWindow(this);
}

ProjectViewWindow::~ProjectViewWindow()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveChildWindow(this);
    if (!windowGone_ && window_)
        window_->removeEventFilter(filter_);
    --windows_info_->window_count;
    if (!minimized_)
        --windows_info_->visible_count;
    if (windows_info_->window_count == 0 && windows_info_->service_window) {
        delete windows_info_->service_window;
        windows_info_->service_window = nullptr;
    }
    if (!windowGone_)
        delete window_.data();
    delete filter_;
}

void ProjectViewWindow::FirstVisibleRefresh() { refreshScene(workbench_); }

Mekvora::Graphics::SceneView* ProjectViewWindow::sceneView() const { return view_.lock().get(); }

void ProjectViewWindow::OnSize(bool minimise)
{
    if (minimise && !minimized_) {
        minimized_ = true;
        --windows_info_->visible_count;
    } else if (!minimise && minimized_) {
        minimized_ = false;
        if (windows_info_->visible_count++ == 0)
            FirstVisibleRefresh();
    }
}

const MessageTableEntry* ProjectViewWindow::MessageMap() const { return kProjectViewTable; }

bool ProjectViewWindow::IsHiddenOrMinimised() const
{
    return !window_ || !window_->isVisible() || window_->isMinimized();
}

void ProjectViewWindow::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t)
{
    if (!window_)
        return;
    switch (message) {
    case 6024:
        window_->setEnabled(true);
        window_->show();
        // The project that became current shows its own view in front.
        if (client_ && client_->activeSubWindow() != window_.data() && client_->subWindowList().contains(window_))
            client_->setActiveSubWindow(window_);
        break;
    case 6025:
    case 6026:
        window_->setEnabled(false);
        window_->hide();
        if (message == 6025)
            window_->close();
        break;
    default: break;
    }
}
