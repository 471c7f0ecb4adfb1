#include "shell/bars/FramePanels.h"

#include <QtWidgets>

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QPointer>
#include <QToolBar>

#include "base/MessageLog.h"
#include "project/ProjectFilePath.h"
#include "shell/FrameProjects.h"
#include "shell/ProjectLife.h"
#include "shell/bars/ProjectBar.h"
#include "shell/bars/TypeBar.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/WindowedStart.h"
#include "shell/tree/GroundDialog.h"
#include "shell/tree/MassDialogCommands.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/tree/ReferenceTree.h"
#include "model/core/dmsObjectStore.h"
#include "shell/vdManager_5s.h"

namespace vdbars {
namespace {

QPointer<ProjectBar> g_projectBar;
QPointer<TypeBar> g_typeBar;
QPointer<QDockWidget> g_typeDock;
QPointer<vdFrameWindow> g_frame;

// Button 2205 of the bar is pressed while the book is open.
void ShowBookState()
{
    if (g_frame)
        if (QAction* action = g_frame->action(2205)) {
            action->setCheckable(true);
            action->setChecked(vdtree::ReferenceBook::instance().isOpen());
        }
}

// 1406: the ground of a model whose file can be edited; (2,90) for one that cannot.
void ChooseGround()
{
    vdManager_5s* manager = vdManager_5s::Current();
    if (!manager || !manager->Store() || !manager->Store()->Root())
        return;
    if (ProjectFilePath(manager->projectFileText).IsReadOnlyKind()) {
        logError(2, 90);
        flushMessages();
        return;
    }
    vdtree::RunGroundDialog(g_frame);
}

}  // namespace

RunFieldsReading ReadResearchBarFields()
{
    ProjectBar* bar = g_projectBar;
    vdManager_5s* manager = vdManager_5s::Current();
    if (!bar || !manager || bar->barType() != 2 || !bar->field(101))
        return RunFieldsReading::NoFields;
    double endTime = 0.0;
    unsigned outputStep = 0;
    double initialStep = 0.0;
    // Each reader logs and shows what it refuses.
    if (!ReadEndTime(endTime) || !ReadOutputStep(outputStep) || !ReadInitialStep(initialStep))
        return RunFieldsReading::Refused;
    vdManager_5s::RunFields fields = manager->GetRunFields();
    fields.endTime = endTime;
    fields.outputStep = static_cast<int>(outputStep);
    fields.initialStep = initialStep;
    manager->SetRunFields(fields);
    bar->settings().endTime = endTime;
    bar->settings().outputStep = outputStep;
    bar->settings().initialStep = initialStep;
    return RunFieldsReading::Taken;
}

ProjectBar* InstalledProjectBar() { return g_projectBar; }
TypeBar* InstalledTypeBar() { return g_typeBar; }

bool OnPanelCommand(int id)
{
    switch (id) {
    case 2205:
    case 2206:
        vdtree::ReferenceBook::instance().OnCommand(id);
        ShowBookState();
        return true;
    case 1318:
        if (g_typeDock)
            g_typeDock->setVisible(!g_typeDock->isVisible());
        return true;
    case 1402: vdtree::ShellViewBodyMIC(); return true;
    case 1429: vdtree::ShellViewProjectMIC(); return true;
    case 1415: vdtree::ShellSetProjectFilter(); return true;
    default: return false;
    }
}

void InstallFramePanels(vdFrameWindow& frame)
{
    // The reference book takes the place of the first window's plain object list.
    if (ObjectTreeDock* old = frame.objectTree()) {
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->RemoveBroadcastListener(old);
        if (old->dock())
            old->dock()->hide();
    }
    vdtree::ReferenceBook& book = vdtree::ReferenceBook::instance();
    book.Attach(&frame, frame.findChild<QMdiArea*>(QStringLiteral("MDIClient")));
    book.Open();

    if (auto* old = frame.findChild<QToolBar*>(QStringLiteral("ProjectBar")))
        old->hide();
    g_projectBar = new ProjectBar(&frame);
    frame.addToolBar(Qt::TopToolBarArea, g_projectBar);
    vdFrameWindow* target = &frame;
    g_projectBar->command = [target](int id) {
        // Ids above 1000 are the frame's commands, exactly as from the menu.
        if (QAction* action = target->action(id))
            action->trigger();
    };
    g_projectBar->frameAction = [target](int id) { return target->action(id); };
    if (QAction* book2205 = frame.action(2205); book2205->text() == QStringLiteral("2205"))
        book2205->setText(QStringLiteral("Справочник"));
    g_projectBar->Update(true);

    g_typeDock = new QDockWidget(&frame);
    g_typeDock->setObjectName(QStringLiteral("TypeBarHost"));
    g_typeDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    g_typeDock->setTitleBarWidget(new QWidget(g_typeDock));
    auto* typeHost = new TypeBarHost(g_typeDock);
    g_typeBar = typeHost->bar();
    g_typeDock->setWidget(typeHost);
    frame.addDockWidget(Qt::RightDockWidgetArea, g_typeDock);
    typeHost->Fit();

    g_frame = &frame;
    ShowBookState();
    frame.SetCommandObserver([](int id) { return OnPanelCommand(id); });
    InstallFrameCommandHandler(1406, [](vdFrameWindow&) { ChooseGround(); });
    // The research bar's run button: the default dynamics run, as the menu's run command starts it, with the
    // project bar's switch set for the call (the typed length serves that run only).
    InstallFrameCommandHandler(304, [](vdFrameWindow& window) {
        SetProjectBarSwitch(true);
        window.OnFrameCommand(1204);
        SetProjectBarSwitch(false);
    });
    SetRunFieldsReader([] { return ReadResearchBarFields(); });
    SetGroundChooser([] { vdtree::RunGroundDialog(g_frame); });
    QObject::connect(&frame, &QObject::destroyed, [] { vdtree::ReferenceBook::instance().Detach(); });
}

void AddFramePanelsAtStart()
{
    AddFrameExtension([] {
        if (vdFrameWindow* frame = vdFrameWindow::instance())
            InstallFramePanels(*frame);
    });
}

}  // namespace vdbars
