// Two projects in the frame, offscreen: leaving a project hides its MDI children and the modeless windows open
// with it, coming back shows exactly what was shown and activates the child that was active; a project is not
// left while it calculates or plays its results back, neither for another open one nor for a new one; a project
// comes back in the mode it was left in, with the status bar cleared and the messages in view, and a modeless
// window that comes back with it is told, once in view, that its project is active.
#include "FrameFixture.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/MekvoraDoc.h"
#include "shell/vdManager_5s.h"

namespace {

// A modeless top-level window of the program's, registered with the frame; it notes what it hears and whether it
// was in view then.
class ModelessProbe : public QWidget, public BroadcastListener {
public:
    struct Heard {
        unsigned message;
        std::intptr_t wParam;
        std::intptr_t lParam;
        bool visible;
    };
    explicit ModelessProbe(const QString& title)
    {
        setWindowTitle(title);
        resize(200, 100);
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->AddModelessWindow(this, title.toStdString());
    }
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        heard.push_back(Heard{message, wParam, lParam, isVisible()});
    }
    std::vector<Heard> heard;
};

}  // namespace

class ProjectSwitchTest : public FrameFixture {
protected:
    void OpenTwo()
    {
        MakeFrame();
        OpenThroughMenu(ExampleCopy("fourbar.mlr"));
        ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText();
        first = vdManager_5s::Current();
        // A second view of the first project, and the view opened with it made the active one again.
        firstViews = ViewsOf(first);
        ASSERT_FALSE(firstViews.empty());
        frame->CreateProjectView(false);
        QApplication::processEvents();
        firstViews = ViewsOf(first);
        ASSERT_EQ(firstViews.size(), 2u);
        frame->mdiClient()->setActiveSubWindow(firstViews.front());
        ASSERT_EQ(frame->mdiClient()->currentSubWindow(), firstViews.front());

        shownProbe = std::make_unique<ModelessProbe>("shown probe");
        shownProbe->show();
        // The user closed this one before leaving the project.
        closedProbe = std::make_unique<ModelessProbe>("closed probe");
        closedProbe->show();
        closedProbe->close();
        // A top-level window the frame does not know of is no window of a project.
        strayWindow = std::make_unique<QWidget>();
        strayWindow->setWindowTitle("stray");
        strayWindow->show();

        OpenThroughMenu(ExampleCopy("pendulum.mlr"));
        ASSERT_EQ(shell->DocumentCount(), 2u) << OutputText();
        second = vdManager_5s::Current();
        ASSERT_NE(first, second);
        ASSERT_FALSE(ViewsOf(second).empty());
        QApplication::processEvents();
    }

    // The MDI children whose window data names the manager (views, service window, editor host).
    std::vector<QMdiSubWindow*> ChildrenOf(const vdManager_5s* manager) const
    {
        std::vector<QMdiSubWindow*> found;
        for (QMdiSubWindow* child : frame->mdiClient()->subWindowList())
            if (const vdWindow* data = vdwin::windowData(child); data && data->manager == manager)
                found.push_back(child);
        return found;
    }
    std::vector<QMdiSubWindow*> ViewsOf(const vdManager_5s* manager) const
    {
        std::vector<QMdiSubWindow*> views;
        for (QMdiSubWindow* child : ChildrenOf(manager))
            if (child->objectName() == QStringLiteral("ProjectView"))
                views.push_back(child);
        return views;
    }
    // Every child of the current project is shown and enabled, every child of the other one hidden and disabled.
    void ExpectOnlyTheWindowsOf(const vdManager_5s* current, const vdManager_5s* other)
    {
        ASSERT_EQ(vdManager_5s::Current(), current);
        const std::vector<QMdiSubWindow*> shown = ChildrenOf(current);
        const std::vector<QMdiSubWindow*> hidden = ChildrenOf(other);
        ASSERT_FALSE(shown.empty());
        ASSERT_FALSE(hidden.empty());
        for (QMdiSubWindow* child : shown) {
            EXPECT_TRUE(child->isVisible()) << child->objectName().toStdString();
            EXPECT_TRUE(child->isEnabled()) << child->objectName().toStdString();
        }
        for (QMdiSubWindow* child : hidden) {
            EXPECT_TRUE(child->isHidden()) << child->objectName().toStdString();
            EXPECT_FALSE(child->isEnabled()) << child->objectName().toStdString();
        }
    }
    void SwitchTo(const vdManager_5s* manager)
    {
        frame->OnFrameCommand(shell->FindDocument(manager)->Number());
        QApplication::processEvents();
    }

    // Opens a project in SI with a = 7 and b = 2·a as "first", then one in CGS with z = 1 as "second".
    void OpenSiThenCgs()
    {
        MakeFrame();
        auto writeFile = [this](const char* name, const char* text) {
            std::ofstream(dir.path() / name, std::ios::binary) << text;
            return fromUtf8((dir.path() / name).string());
        };
        OpenThroughMenu(writeFile("first.mlr", "set units = SI;\nscalar a = 7;\nscalar b = 2 * a;\n"));
        first = vdManager_5s::Current();
        ASSERT_NE(first, nullptr) << OutputText();
        OpenThroughMenu(writeFile("second.mlr", "set units = CGS;\nscalar z = 1;\n"));
        second = vdManager_5s::Current();
        ASSERT_NE(second, nullptr) << OutputText();
        ASSERT_NE(first, second);
    }
    // The CGS project of OpenSiThenCgs is still current, with its own store and units.
    void ExpectTheCgsProjectCurrent()
    {
        EXPECT_EQ(vdManager_5s::Current(), second);
        EXPECT_EQ(dmsObjectStore::Current(), second->Store());
        ASSERT_NE(currentUnitSystem(), nullptr);
        EXPECT_EQ(currentUnitSystem()->name(), "CGS");
    }
    // The file just opened as a third project holds the SI model of OpenSiThenCgs and nothing of the CGS one.
    void ExpectTheSiModelReadBack()
    {
        ASSERT_EQ(shell->DocumentCount(), 3u) << OutputText();
        dmsObjectStore* store = dmsObjectStore::Current();
        ASSERT_TRUE(store && store->Root());
        auto valueOf = [store](const char* name) {
            double value = -1;
            if (auto* variable = dynamic_cast<dmsBaseVariable*>(store->Root()->FindChild(name)))
                variable->Value(value);
            return value;
        };
        EXPECT_EQ(valueOf("a"), 7);
        EXPECT_EQ(valueOf("b"), 14);
        EXPECT_EQ(store->Root()->FindChild("z"), nullptr);
    }

    vdManager_5s* first = nullptr;
    vdManager_5s* second = nullptr;
    std::vector<QMdiSubWindow*> firstViews;
    std::unique_ptr<ModelessProbe> shownProbe;
    std::unique_ptr<ModelessProbe> closedProbe;
    std::unique_ptr<QWidget> strayWindow;
};

TEST_F(ProjectSwitchTest, OnlyTheCurrentProjectsWindowsAreShown)
{
    OpenTwo();
    // Opening the second project left the first one: its windows went, the modeless one with them.
    ExpectOnlyTheWindowsOf(second, first);
    EXPECT_TRUE(shownProbe->isHidden());
    EXPECT_TRUE(closedProbe->isHidden());
    EXPECT_TRUE(strayWindow->isVisible());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SwitchTo(first);
        ExpectOnlyTheWindowsOf(first, second);
        // What was shown comes back, what the user had closed stays closed.
        EXPECT_TRUE(shownProbe->isVisible());
        EXPECT_TRUE(closedProbe->isHidden());
        EXPECT_TRUE(strayWindow->isVisible());
        // The view that was active is active again, not the one that showed itself last.
        EXPECT_EQ(frame->mdiClient()->currentSubWindow(), firstViews.front());

        SwitchTo(second);
        ExpectOnlyTheWindowsOf(second, first);
        EXPECT_TRUE(shownProbe->isHidden());
        EXPECT_TRUE(strayWindow->isVisible());
    }
}

TEST_F(ProjectSwitchTest, AProjectIsNotLeftWhileItCalculatesOrPlaysBack)
{
    OpenTwo();
    struct Case {
        const char* name;
        bool calculating;
        bool inTransition;
        int runState;
        const char* text;  // the refusal's text, UTF-8
    };
    const Case cases[] = {
        {"calculation", true, false, 6, "нельзя покинуть: идёт расчёт"},
        {"results playback", false, true, 10, "нельзя покинуть: идёт показ результатов"},
        // Playback wins over a counted calculation.
        {"both", true, true, 10, "нельзя покинуть: идёт показ результатов"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        if (c.calculating)
            second->BeginOperation(true);
        second->inTransition = c.inTransition;
        shell->SetRunState(c.runState);
        SwitchTo(first);
        EXPECT_EQ(vdManager_5s::Current(), second);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(c.text), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(toUtf8(second->projectFileText)), std::string::npos) << boxes[0];
        // Nothing was hidden.
        ExpectOnlyTheWindowsOf(second, first);
        if (c.calculating)
            second->EndOperation(true);
        second->inTransition = false;
        shell->SetRunState(0);
    }
    // In transition without playback, or another operation, does not hold the project.
    second->inTransition = true;
    second->BeginOperation(false);
    boxes.clear();
    SwitchTo(first);
    EXPECT_TRUE(boxes.empty());
    ExpectOnlyTheWindowsOf(first, second);
    second->EndOperation(false);
    second->inTransition = false;
}

TEST_F(ProjectSwitchTest, AProjectInResearchModeComesBackInResearchMode)
{
    OpenTwo();
    SwitchTo(first);
    frame->OnFrameCommand(1201);
    QApplication::processEvents();
    ASSERT_TRUE(first->Store()->IsFixed()) << OutputText();
    // Research mode, idle: the results may be shown and the model run, nothing edited.
    auto expectResearchMode = [this] {
        EXPECT_EQ(shell->ProjectMode(), 2);
        EXPECT_EQ(shell->RunState(), 1);
        EXPECT_TRUE(shell->IsCommandChecked(1201));
        EXPECT_FALSE(shell->IsCommandChecked(1210));
        for (int id : {1213, 1204, 1202, 1211})
            EXPECT_TRUE(shell->IsCommandEnabled(id)) << id;
        for (int id : {1104, 1413})
            EXPECT_FALSE(shell->IsCommandEnabled(id)) << id;
    };
    expectResearchMode();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SwitchTo(second);
        ASSERT_FALSE(second->Store()->IsFixed());
        // Edit mode: its button alone is pressed, and the status bar says nothing of research mode.
        EXPECT_EQ(shell->ProjectMode(), 1);
        EXPECT_EQ(shell->RunState(), 0);
        EXPECT_TRUE(shell->IsCommandChecked(1210));
        EXPECT_FALSE(shell->IsCommandChecked(1201));
        EXPECT_FALSE(shell->IsCommandEnabled(1213));
        SwitchTo(first);
        ASSERT_TRUE(first->Store()->IsFixed());
        expectResearchMode();
        // The tree shows the four-bar's objects, not the pendulum's.
        QTreeWidget* tree = frame->objectTree()->tree();
        EXPECT_FALSE(tree->findItems(QStringLiteral("crankPin"), Qt::MatchStartsWith | Qt::MatchRecursive).isEmpty());
    }
}

TEST_F(ProjectSwitchTest, TheStatusBarDropsTheLeftProjectsMessageAndTheMessagesComeBackIntoView)
{
    OpenTwo();
    ProgressWindow* progress = ProgressWindow::instance();
    OutputWindow* output = OutputWindow::instance();
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(output, nullptr);
    for (const vdManager_5s* manager : {first, second}) {
        SCOPED_TRACE(manager == first ? "to the four-bar" : "to the pendulum");
        // The user hid the messages, and the project in front said something went wrong.
        output->Show(false);
        ASSERT_FALSE(output->IsVisible());
        logUtf8Message("E: Проверочная ошибка проекта");
        flushMessages();
        ASSERT_TRUE(progress->messageShown());
        ASSERT_TRUE(progress->part(0)->text().contains(QStringLiteral("Проверочная ошибка")))
            << progress->part(0)->text().toStdString();
        SwitchTo(manager);
        ASSERT_EQ(vdManager_5s::Current(), manager);
        EXPECT_FALSE(progress->messageShown());
        EXPECT_FALSE(progress->part(0)->text().contains(QStringLiteral("Проверочная ошибка")));
        // The output window is back, with every message written so far.
        EXPECT_TRUE(output->IsVisible());
        EXPECT_NE(OutputText().find("Проверочная ошибка проекта"), std::string::npos);
    }
}

TEST_F(ProjectSwitchTest, ANewOrOpenedProjectDoesNotLeaveOneThatCalculatesOrPlaysBack)
{
    OpenTwo();
    const std::string third = ExampleCopy("fourbar-solids.mlr");
    struct Case {
        const char* name;
        int command;  // 1102 new project, 1101 open a project
        bool calculating;
        bool inTransition;
        int runState;
        const char* text;  // the refusal's text, UTF-8 (null: refused before)
    };
    const Case cases[] = {
        {"new during a calculation", 1102, true, false, 6, "нельзя покинуть: идёт расчёт"},
        {"new during playback", 1102, false, true, 10, "нельзя покинуть: идёт показ результатов"},
        // The frame opens no file while a run goes on (before any project is left).
        {"open during a calculation", 1101, true, false, 6, nullptr},
        {"open during playback", 1101, false, true, 10, "нельзя покинуть: идёт показ результатов"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        if (c.calculating)
            second->BeginOperation(true);
        second->inTransition = c.inTransition;
        shell->SetRunState(c.runState);
        if (c.command == 1101) {
            OpenThroughMenu(third);
        } else {
            frame->OnFrameCommand(1102);
        }
        QApplication::processEvents();
        EXPECT_EQ(shell->DocumentCount(), 2u);
        EXPECT_EQ(vdManager_5s::Current(), second);
        if (c.text) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_NE(boxes.back().find(c.text), std::string::npos) << boxes.back();
        }
        ExpectOnlyTheWindowsOf(second, first);
        if (c.calculating)
            second->EndOperation(true);
        second->inTransition = false;
        shell->SetRunState(0);
    }
    // Idle, the new project is made and the pendulum's windows go.
    boxes.clear();
    frame->OnFrameCommand(1102);
    QApplication::processEvents();
    EXPECT_EQ(shell->DocumentCount(), 3u);
    EXPECT_NE(vdManager_5s::Current(), second);
    for (QMdiSubWindow* child : ChildrenOf(second))
        EXPECT_TRUE(child->isHidden()) << child->objectName().toStdString();
}

TEST_F(ProjectSwitchTest, AWindowThatComesBackIsToldItsProjectIsActiveOnceInView)
{
    OpenTwo();
    struct Case {
        const char* name;
        bool research;             // the project left in research mode (its model fixed)
        unsigned broadcast;        // what all windows hear first, the hidden ones too
        int closedProbeHears6024;  // the window the user closed hears only that broadcast
    };
    const Case cases[] = {
        {"edit mode", false, 6024, 1},
        {"research mode", true, 6028, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwitchTo(first);
        if (c.research) {
            frame->OnFrameCommand(1201);
            QApplication::processEvents();
            ASSERT_TRUE(first->Store()->IsFixed()) << OutputText();
        }
        SwitchTo(second);
        ASSERT_TRUE(shownProbe->isHidden());
        shownProbe->heard.clear();
        closedProbe->heard.clear();
        SwitchTo(first);
        ASSERT_TRUE(shownProbe->isVisible());

        // The project's broadcast reaches the window while it is still hidden; once shown it is sent 6024 (1, 0),
        // once, before the chosen type is broadcast.
        const auto& heard = shownProbe->heard;
        const auto broadcast = std::find_if(heard.begin(), heard.end(), [&c](const ModelessProbe::Heard& h) {
            return h.message == c.broadcast && h.wParam == 1;
        });
        ASSERT_NE(broadcast, heard.end());
        EXPECT_FALSE(broadcast->visible);
        const auto inView =
            std::find_if(heard.begin(), heard.end(), [](const ModelessProbe::Heard& h) { return h.visible; });
        ASSERT_NE(inView, heard.end());
        EXPECT_GT(inView, broadcast);
        EXPECT_EQ(inView->message, 6024u);
        EXPECT_EQ(inView->wParam, 1);
        EXPECT_EQ(inView->lParam, 0);
        EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                                [](const ModelessProbe::Heard& h) { return h.visible && h.message == 6024; }),
                  1);
        const auto type =
            std::find_if(heard.begin(), heard.end(), [](const ModelessProbe::Heard& h) { return h.message == 6039; });
        ASSERT_NE(type, heard.end());
        EXPECT_GT(type, inView);

        // The window the user had closed stays closed and is sent nothing of its own.
        EXPECT_TRUE(closedProbe->isHidden());
        EXPECT_EQ(std::count_if(closedProbe->heard.begin(), closedProbe->heard.end(),
                                [](const ModelessProbe::Heard& h) { return h.message == 6024; }),
                  c.closedProbeHears6024);
    }
}

TEST_F(ProjectSwitchTest, AProjectThatIsNotCurrentIsWrittenFromItsOwnModel)
{
    // The first project is written while the second one is current: the file holds the first project's objects
    // and units, and the second project stays current with its own store and units.
    ASSERT_NO_FATAL_FAILURE(OpenSiThenCgs());
    const QString title = frame->windowTitle();

    const std::string copy = fromUtf8((dir.path() / "copy.mlr").string());
    ASSERT_TRUE(first->WriteProjectFile(copy)) << OutputText();
    ASSERT_NO_FATAL_FAILURE(ExpectTheCgsProjectCurrent());
    EXPECT_EQ(frame->windowTitle(), title);

    std::ifstream in(dir.path() / "copy.mlr", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find("set units = SI"), std::string::npos) << text;
    EXPECT_EQ(text.find("CGS"), std::string::npos) << text;
    EXPECT_EQ(text.find("scalar z"), std::string::npos) << text;

    // Read back, the file is the first project's model.
    OpenThroughMenu(copy);
    ExpectTheSiModelReadBack();
}

TEST_F(ProjectSwitchTest, AProjectThatIsNotCurrentIsAutosavedFromItsOwnModel)
{
    // The first project is marked modified while the second one is current: its autosave file holds its own
    // model, and the second project stays current with its own store and units.
    VisualSettings::instance().auto_save = true;
    ASSERT_NO_FATAL_FAILURE(OpenSiThenCgs());

    first->SetModified(true);
    ASSERT_FALSE(first->AutosavePath().empty());
    ASSERT_NO_FATAL_FAILURE(ExpectTheCgsProjectCurrent());

    OpenThroughMenu(first->AutosavePath());
    ExpectTheSiModelReadBack();
}
