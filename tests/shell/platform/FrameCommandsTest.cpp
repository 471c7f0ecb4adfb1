// The frame's commands as a person sends them, offscreen: every id of the table with and without a project,
// the command states of the menus and the bar, the three modes, a new project, recent files, the title,
// closing with the question, saving, autosave (also across a killed process) and two projects side by side.
#include "FrameFixture.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fstream>
#include <limits>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "base/PathSettings.h"
#include "base/Unit.h"
#include "base/ProductTitle.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/FrameCommands.h"
#include "shell/MekvoraDoc.h"
#include "shell/ProjectLife.h"
#include "shell/UpdateSection.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/MenuLookup.h"
#include "shell/vdManager_5s.h"

using mekvora::test::readFile;

namespace {

namespace fs = std::filesystem;

// An MDI child that records the commands it is sent and may refuse to close.
class CommandChild : public QWidget, public FrameCommandTarget {
public:
    bool OnFrameCommand(int id) override
    {
        received.push_back(id);
        return true;
    }
    std::vector<int> received;
    bool refuseClose = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (refuseClose)
            event->ignore();
        else
            QWidget::closeEvent(event);
    }
};

std::vector<fs::path> autosaveFiles(const fs::path& folder, const std::string& stem, const std::string& extension)
{
    const std::regex pattern(stem + R"(_\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2}\.)" + extension);
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (std::regex_match(entry.path().filename().string(), pattern))
            found.push_back(entry.path());
    return found;
}

dmsPassport* rootChild(const char* name)
{
    vdManager_5s* manager = vdManager_5s::Current();
    assembly* root = manager && manager->Store() ? manager->Store()->Root() : nullptr;
    return root ? root->FindChild(name) : nullptr;
}

}  // namespace

class FrameCommandsTest : public FrameFixture {
protected:
    // The frame with every box answered by `answer` (and counted).
    void MakeAnsweringFrame()
    {
        MakeFrame();
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                boxes.push_back(box->text().toStdString());
                return int(answer);
            }
            return int(QMessageBox::Ok);
        });
        VisualSettings::instance().auto_save = true;
        VisualSettings::instance().write_cache = true;
        PathSettings::instance().recent_files.clear();
    }
    std::string NotAvailableText() const { return toUtf8(shell->LoadResourceString(170)); }
    // The settings the tests change are written when the frame goes: the next test finds the defaults.
    void TearDown() override
    {
        VisualSettings::instance().write_cache = true;
        VisualSettings::instance().auto_save = true;
        FrameFixture::TearDown();
    }

    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST_F(FrameCommandsTest, EveryIdOfTheTableWithoutAndWithAProject)
{
    MakeAnsweringFrame();
    const std::string warning = NotAvailableText();
    ASSERT_FALSE(warning.empty());
    // Ids that end the frame, close the project or start a long run are sent elsewhere.
    const std::set<int> elsewhere{1113, 1699, 1111, 1204, 1203, 1102};
    const std::string model = ExampleCopy("fourbar.mlr");
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            OpenThroughMenu(model);
            ASSERT_NE(vdManager_5s::Current(), nullptr);
        }
        for (const FrameCommandRow& row : FrameCommandTable()) {
            if (elsewhere.count(row.id) || HasFrameCommandHandler(row.id))
                continue;
            boxes.clear();
            const std::size_t documents = shell->DocumentCount();
            const std::string title = frame->windowTitle().toStdString();
            frame->OnFrameCommand(row.id);
            QApplication::processEvents();
            switch (row.kind) {
            case FrameCommandKind::NoAction:
                EXPECT_TRUE(boxes.empty()) << row.id;
                EXPECT_EQ(shell->DocumentCount(), documents) << row.id;
                EXPECT_EQ(frame->windowTitle().toStdString(), title) << row.id;
                break;
            case FrameCommandKind::NotAvailable:
            case FrameCommandKind::Awaiting:
                ASSERT_EQ(boxes.size(), 1u) << row.id;
                EXPECT_EQ(boxes[0], warning) << row.id;
                break;
            case FrameCommandKind::Handled:
                // Only the documented boxes: the results question and the messages of the modes and runs.
                if (!boxes.empty()) {
                    EXPECT_TRUE(row.id == 1121 || row.id == 1211 || row.id == 1213 || row.id == 1201)
                        << row.id << ": " << boxes[0];
                }
                EXPECT_EQ(shell->DocumentCount(), documents) << row.id;
                break;
            }
        }
        // The project is still there and in edit mode for the next pass.
        if (pass == 1) {
            EXPECT_EQ(shell->DocumentCount(), 1u);
            frame->OnFrameCommand(1210);
        }
    }
}

TEST_F(FrameCommandsTest, UnknownIdsGoToTheActiveChildAndTheWindowListIsLeftAlone)
{
    MakeAnsweringFrame();
    auto* child = new CommandChild;
    QMdiSubWindow* window = frame->mdiClient()->addSubWindow(child);
    window->show();
    frame->mdiClient()->setActiveSubWindow(window);
    frame->OnFrameCommand(4711);
    frame->OnFrameCommand(45000);
    frame->OnFrameCommand(45007);
    EXPECT_EQ(child->received, std::vector<int>{4711});
    EXPECT_TRUE(boxes.empty());
    // A recent-file id without an entry, and 1181, are ignored.
    frame->OnFrameCommand(1131);
    frame->OnFrameCommand(1181);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(shell->DocumentCount(), 0u);
    // 1524 leaves a child open that refuses to close, and closes one that agrees.
    child->refuseClose = true;
    frame->OnFrameCommand(1524);
    QApplication::processEvents();
    EXPECT_EQ(frame->mdiClient()->subWindowList().size(), 1);
    child->refuseClose = false;
    frame->OnFrameCommand(1524);
    QApplication::processEvents();
    EXPECT_TRUE(frame->mdiClient()->subWindowList().isEmpty());
}

TEST_F(FrameCommandsTest, AnInstalledHandlerAnswersInPlaceOfTheWarningUntilRemoved)
{
    MakeAnsweringFrame();
    const FrameCommandRow* awaiting = nullptr;
    for (const FrameCommandRow& row : FrameCommandTable())
        if (row.kind == FrameCommandKind::Awaiting && !HasFrameCommandHandler(row.id)) {
            awaiting = &row;
            break;
        }
    ASSERT_NE(awaiting, nullptr);
    int calls = 0;
    InstallFrameCommandHandler(awaiting->id, [&](vdFrameWindow& target) {
        EXPECT_EQ(&target, frame);
        ++calls;
        // A handler may remove itself while it runs.
        InstallFrameCommandHandler(awaiting->id, nullptr);
    });
    EXPECT_TRUE(HasFrameCommandHandler(awaiting->id));
    frame->OnFrameCommand(awaiting->id);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(HasFrameCommandHandler(awaiting->id));
    frame->OnFrameCommand(awaiting->id);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(FrameCommandsTest, CommandStatesFollowTheProject)
{
    MakeAnsweringFrame();
    auto enabled = [this](int id) { return shell->IsCommandEnabled(id) && frame->action(id)->isEnabled(); };
    for (int id : {1104, 1201, 1210})
        EXPECT_FALSE(enabled(id)) << id;
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    EXPECT_TRUE(enabled(1104));
    for (int id : {1213, 1311, 1312})
        EXPECT_FALSE(enabled(id)) << id;
    frame->OnFrameCommand(1201);
    EXPECT_TRUE(enabled(1311));
    EXPECT_TRUE(enabled(1312));
    // The project bar carries the same actions.
    EXPECT_TRUE(frame->projectBar()->actions().contains(frame->action(1201)));
    // With the lock set enabling and greying change nothing.
    shell->locked = true;
    shell->DisableCommand(1311);
    shell->EnableCommandIfAvailable(1104);
    EXPECT_TRUE(enabled(1311));
    shell->locked = false;
    // Exactly one of the three modes is marked: research mode now, edit mode after 1210.
    auto marked = [this] {
        std::vector<int> ids;
        for (int id : {1201, 1210, 1213})
            if (shell->IsCommandChecked(id))
                ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(marked(), std::vector<int>{1201});
    frame->OnFrameCommand(1210);
    EXPECT_EQ(marked(), std::vector<int>{1210});
    // Opening the project menu (the lock lifted meanwhile) restores the lock flag.
    QMenu* projectMenu = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            projectMenu = top->menu();
    ASSERT_NE(projectMenu, nullptr);
    shell->locked = true;
    PrepareFrameMenu(*frame, projectMenu);
    EXPECT_TRUE(shell->locked);
    shell->locked = false;
}

TEST_F(FrameCommandsTest, OpeningAMenuSetsItsItemsByTheProjectState)
{
    MakeAnsweringFrame();
    // A project menu and a tools menu holding the items, as the windows' menus hold them.
    QMenu project;
    QMenu tools;
    for (int id : {1102, 1101, 1124, 1117, 1185, 1699})
        project.addAction(frame->action(id));
    for (int id : {1426, 1427, 1428, 1429, 1417, 1320, 1421})
        tools.addAction(frame->action(id));
    auto open = [&] {
        PrepareFrameMenu(*frame, &project);
        PrepareFrameMenu(*frame, &tools);
    };
    auto enabled = [this](int id) { return shell->IsCommandEnabled(id); };
    struct Case {
        int id;
        bool none;      // without a project
        bool editMode;  // the four-bar in edit mode
        bool research;  // in research mode
    };
    const Case cases[] = {{1117, true, true, false},  {1185, true, true, false}, {1427, false, false, true},
                          {1428, false, false, true}, {1429, true, true, false}, {1417, true, true, false},
                          {1320, false, true, false}};
    auto check = [&](const char* state, bool Case::*expected) {
        open();
        for (const Case& c : cases)
            if (shell->IsCommandAvailable(c.id)) {
                EXPECT_EQ(enabled(c.id), c.*expected) << c.id << " " << state;
            }
    };
    check("without a project", &Case::none);
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    check("in edit mode", &Case::editMode);
    if (shell->IsCommandAvailable(1124)) {
        EXPECT_TRUE(enabled(1124));
    }
    // The position-verification item shows the project's switch.
    vdManager_5s::Current()->positionVerification = true;
    open();
    EXPECT_TRUE(shell->IsCommandChecked(1421));
    vdManager_5s::Current()->positionVerification = false;
    open();
    EXPECT_FALSE(shell->IsCommandChecked(1421));
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(vdManager_5s::Current()->Store()->IsFixed());
    check("in research mode", &Case::research);
    if (shell->IsCommandAvailable(1124)) {
        EXPECT_FALSE(enabled(1124));
    }
    frame->OnFrameCommand(1210);
}

// The frame's own menus: a structure-file root greys research mode and the dynamics settings, the project
// filter needs the model's filter option, the function monitor a project that records results, the type bar
// item shows whether the bar is there, and the active child window sets its items in the same menu.
TEST_F(FrameCommandsTest, TheFrameMenusFollowTheRootModelTheRecordingAndTheWindows)
{
    struct MenuChild : CommandChild {
        void OnInitFrameMenu(QMenu* menu) override { menus.push_back(menu); }
        std::vector<QMenu*> menus;
    };
    MakeAnsweringFrame();
    frame->show();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    assembly* root = manager->Store()->Root();
    auto menuHolding = [this](int id) {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu() && FindMenuWithItem(top->menu(), id, true))
                return top->menu();
        return static_cast<QMenu*>(nullptr);
    };
    auto openAll = [&] {
        for (QAction* top : frame->menuBar()->actions())
            if (top->menu())
                PrepareFrameMenu(*frame, top->menu());
    };
    for (int id : {1201, 1408, 1415, 1314, 1318, 1322})
        ASSERT_NE(menuHolding(id), nullptr) << id;
    auto enabled = [this](int id) { return shell->IsCommandEnabled(id); };

    openAll();
    EXPECT_TRUE(enabled(1201));
    if (shell->IsCommandAvailable(1408)) {
        EXPECT_TRUE(enabled(1408));
    }
    // The four-bar has no filter option.
    EXPECT_FALSE(enabled(1415));
    // Nothing records results in edit mode.
    EXPECT_FALSE(enabled(1314));
    // A root read from a structure file (kind 3 or 4) cannot go into research mode.
    for (int kind : {3, 4}) {
        root->sourceMode = kind;
        openAll();
        EXPECT_FALSE(enabled(1201)) << kind;
        EXPECT_FALSE(enabled(1408)) << kind;
    }
    root->sourceMode = 0;

    // The type bar's host: marked while shown, unmarked when hidden.
    auto* host = new QWidget(frame);
    host->setObjectName(QString::fromLatin1(kTypeBarHostName));
    host->show();
    openAll();
    EXPECT_TRUE(shell->IsCommandChecked(1318));
    host->hide();
    openAll();
    EXPECT_FALSE(shell->IsCommandChecked(1318));
    delete host;
    // The time machine window: marked while it exists.
    EXPECT_FALSE(shell->IsCommandChecked(1322));
    {
        QWidget machine;
        machine.setObjectName(QString::fromLatin1(kTimeMachineWindowName));
        openAll();
        EXPECT_TRUE(shell->IsCommandChecked(1322));
    }
    openAll();
    EXPECT_FALSE(shell->IsCommandChecked(1322));

    // Research mode with recording on: the function monitor may open and the stop follows the run state.
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(ShellRecordsResults());
    openAll();
    if (shell->IsCommandAvailable(1314)) {
        EXPECT_TRUE(enabled(1314));
    }
    EXPECT_FALSE(ShellStopAllowed());
    EXPECT_FALSE(enabled(1212));

    // The active child adjusts every menu after the frame.
    auto* child = new MenuChild;
    QMdiSubWindow* window = frame->mdiClient()->addSubWindow(child);
    window->show();
    frame->mdiClient()->setActiveSubWindow(window);
    QMenu* project = menuHolding(1102);
    PrepareFrameMenu(*frame, project);
    EXPECT_EQ(child->menus, std::vector<QMenu*>{project});
    window->close();
    frame->OnFrameCommand(1210);
}

// The stored-results items: greyed while the results are replayed or the project is restricted, 1122 only
// with stored results; closing is greyed while restricted.
TEST_F(FrameCommandsTest, StoredResultsItemsAndTheRestrictionMark)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    ASSERT_NE(manager->History(), nullptr);
    ASSERT_GT(manager->History()->FrameCount(), 0u);
    QMenu* project = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            project = top->menu();
    ASSERT_NE(project, nullptr);
    auto enabled = [this](int id) { return shell->IsCommandEnabled(id); };
    auto available = [this](int id) { return shell->IsCommandAvailable(id); };
    PrepareFrameMenu(*frame, project);
    if (available(1121)) {
        EXPECT_TRUE(enabled(1121));
    }
    EXPECT_FALSE(enabled(1122));  // nothing stored yet
    SetResultsReplayRunning(true);
    PrepareFrameMenu(*frame, project);
    for (int id : {1121, 1122, 1123})
        EXPECT_FALSE(enabled(id)) << id;
    SetResultsReplayRunning(false);
    manager->restricted = true;
    PrepareFrameMenu(*frame, project);
    for (int id : {1111, 1121, 1122, 1123})
        EXPECT_FALSE(enabled(id)) << id;
    manager->restricted = false;
    PrepareFrameMenu(*frame, project);
    if (available(1111)) {
        EXPECT_TRUE(enabled(1111));
    }
    frame->OnFrameCommand(1210);
}

// Binding an object of the model as a parameter of another: an object of another type is refused with its
// message and changes nothing; a fitting one is bound, the project counts as changed and the windows hear of
// the object; clearing the binding does the same.
TEST_F(FrameCommandsTest, BindingAnObjectAsAParameterChangesTheProject)
{
    MakeAnsweringFrame();
    std::ofstream(dir.path() / "sub.mlt") << "scalar p = 2 [m];\n";
    const fs::path file = dir.path() / "bind.mlr";
    std::ofstream(file) << "scalar a = 1 [m];\nbody c = body();\nassembly w = assembly2( \""
                        << (dir.path() / "sub.mlt").generic_string() << "\" );\n";
    OpenThroughMenu(file.string());
    vdManager_5s* manager = vdManager_5s::Current();
    dmsPassport* a = rootChild("a");
    dmsPassport* c = rootChild("c");
    dmsPassport* w = rootChild("w");
    ASSERT_TRUE(a && c && w);
    // The sub-model's scalar is the parameter bound to the objects of the model.
    dmsPassport* b = w->FindChild("p");
    ASSERT_NE(b, nullptr);
    struct Changes : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
        {
            if (message == 6038)
                objects.push_back(reinterpret_cast<dmsPassport*>(lParam));
        }
        std::vector<dmsPassport*> objects;
    } changes;
    shell->AddBroadcastListener(&changes);
    manager->SetModified(false);
    bool fits = true;
    EXPECT_FALSE(shell->BindObjectAsParameter(b, c, w, &fits));
    EXPECT_FALSE(fits);
    EXPECT_FALSE(manager->IsModified());
    EXPECT_TRUE(shell->BindObjectAsParameter(b, a, w, nullptr));
    EXPECT_EQ(b->GetTarget(), a);
    EXPECT_TRUE(manager->IsModified());
    shell->PumpMessages(false);
    EXPECT_EQ(changes.objects, std::vector<dmsPassport*>{b});
    manager->SetModified(false);
    EXPECT_TRUE(shell->ClearObjectBinding(b));
    EXPECT_TRUE(manager->IsModified());
    shell->PumpMessages(false);
    EXPECT_EQ(changes.objects, (std::vector<dmsPassport*>{b, b}));
    shell->RemoveBroadcastListener(&changes);
}

TEST_F(FrameCommandsTest, LeavingTheResultsViewShowsTheLastFrameAgain)
{
    struct Frames : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
        {
            if (message == 6035)
                shown.push_back(wParam);
        }
        std::vector<std::intptr_t> shown;
    } frames;
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    ResultsHistory* history = manager->History();
    ASSERT_NE(history, nullptr);
    const std::uint64_t count = history->FrameCount();
    ASSERT_GT(count, 2u);
    shell->AddBroadcastListener(&frames);
    // The status line's mode part names the mode: it kept "Режим исследования" in the results view.
    const auto modeText = [this] { return frame->progress()->part(2)->text().toStdString(); };
    EXPECT_EQ(modeText(), "Режим исследования");
    // The results view shows the first frame; back in research mode the model is at the last one.
    frame->OnFrameCommand(1213);
    ASSERT_TRUE(manager->resultsView);
    EXPECT_EQ(modeText(), "Просмотр результатов");
    // The frame shown is the current one.
    EXPECT_EQ(history->currentFrame, 0u);
    EXPECT_EQ(shell->RunState(), 1);
    frame->OnFrameCommand(1201);
    EXPECT_FALSE(manager->resultsView);
    EXPECT_EQ(modeText(), "Режим исследования");
    EXPECT_EQ(history->currentFrame, count - 1);
    // The windows heard of frame 0 as the view opened, and of the last frame as it closed.
    EXPECT_EQ(frames.shown, (std::vector<std::intptr_t>{0, static_cast<std::intptr_t>(count - 1)}));
    EXPECT_TRUE(shell->IsCommandChecked(1201));
    EXPECT_EQ(shell->RunState(), 1);
    // With the last frame shown already the windows still hear of it.
    frame->OnFrameCommand(1213);
    history->SeekFrame(count - 1);
    frame->OnFrameCommand(1201);
    EXPECT_EQ(frames.shown.size(), 4u);
    EXPECT_EQ(frames.shown.back(), static_cast<std::intptr_t>(count - 1));
    shell->RemoveBroadcastListener(&frames);
    frame->OnFrameCommand(1210);
}

TEST_F(FrameCommandsTest, ModesLogTheirLinesAndSetTheStateCode)
{
    MakeAnsweringFrame();
    VisualSettings::instance().write_cache = false;
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    EXPECT_EQ(ProjectStateCode(), 1);
    const std::size_t before = OutputText().size();
    frame->OnFrameCommand(1201);
    const std::string lines = OutputText().substr(before);
    const char* expected[] = {"Проект переводится в режим исследования", "Структура механизма успешно сформирована",
                              "Выполнение заданных условий состояния при создании механизма",
                              "Проект переведен в режим исследования"};
    std::size_t at = 0;
    for (const char* text : expected) {
        const std::size_t found = lines.find(text, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found + 1;
    }
    EXPECT_EQ(ProjectStateCode(), 2);
    EXPECT_EQ(shell->ProjectMode(), 2);
    shell->SetRunState(6);
    EXPECT_EQ(ProjectStateCode(), 3);
    shell->SetRunState(1);

    // 1213 without recorded results: (6,12) in a box and 1201 pressed back.
    boxes.clear();
    frame->OnFrameCommand(1213);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Просмотр результатов невозможен"), std::string::npos);
    EXPECT_TRUE(shell->IsCommandChecked(1201));
    EXPECT_FALSE(shell->IsCommandChecked(1213));

    frame->OnFrameCommand(1210);
    EXPECT_NE(OutputText().find("Проект переведен в режим редактирования"), std::string::npos);
    EXPECT_EQ(ProjectStateCode(), 1);
    EXPECT_FALSE(vdManager_5s::Current()->Store()->IsFixed());
}

TEST_F(FrameCommandsTest, ANewProjectHasFourObjectsAndNoName)
{
    MakeAnsweringFrame();
    frame->OnFrameCommand(1102);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->Store(), nullptr);
    dmsObjectStore& store = *manager->Store();
    ASSERT_NE(store.Root(), nullptr);
    // The root and its three parameters; besides them only the default objects every model holds (the
    // system commands, "PI", "time", the state sensors and the reference geometry: internal, the root's own).
    assembly* root = store.Root();
    const std::set<const dmsPassport*> four{root, root->GetParamRaw(0), root->GetParamRaw(1),
                                            root->GetParamRaw(root->SlotCount() - 1)};
    std::size_t own = 0;
    for (dmsPassport* object : store.objectList.Objects()) {
        if (four.count(object))
            ++own;
        else
            EXPECT_TRUE(object->IsInternal() && object->GetOwner() == root) << object->GetName();
    }
    EXPECT_EQ(own, 4u);
    EXPECT_NE(store.Root()->FindChild("comDynamics"), nullptr);
    EXPECT_TRUE(store.Root()->IsListed());
    EXPECT_NE(dynamic_cast<dmsStringDef*>(store.Root()->GetParamRaw(0)), nullptr);
    auto* flag = dynamic_cast<dmsFLAG*>(store.Root()->GetParamRaw(store.Root()->SlotCount() - 1));
    ASSERT_NE(flag, nullptr);
    EXPECT_NE(store.Root()->GetParamRaw(1), nullptr);
    EXPECT_TRUE(manager->projectFileText.empty());
    // The frame names the new project, so that it is told from no project at all.
    EXPECT_EQ(manager->Title(), fromUtf8("<новый> [проект] - ") + std::string(ProductTitle()));
    EXPECT_EQ(frame->windowTitle().toStdString().rfind("<новый> [проект] - " + toUtf8(std::string(ProductTitle())), 0),
              0u)
        << frame->windowTitle().toStdString();
    EXPECT_NE(OutputText().find("I: Создание нового проекта"), std::string::npos);
    EXPECT_EQ(ProjectStateCode(), 1);
    EXPECT_EQ(shell->MenuId(), 1001);
}

// Entering research mode asks to save only a project that was changed: a new project nobody has touched goes
// into research mode without the question, the same project once changed asks (and "No" goes on).
TEST_F(FrameCommandsTest, ResearchModeAsksToSaveOnlyAChangedProject)
{
    MakeAnsweringFrame();
    VisualSettings::instance().auto_save = false;
    answer = QMessageBox::No;
    frame->OnFrameCommand(1102);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsModified());
    auto questions = [this] {
        std::size_t asked = 0;
        for (const std::string& text : boxes)
            asked += text.find("Сохранить") != std::string::npos;
        return asked;
    };
    for (const bool changed : {false, true}) {
        if (changed)
            manager->SetModified(true);
        boxes.clear();
        frame->OnFrameCommand(1201);
        EXPECT_EQ(questions(), changed ? 1u : 0u) << changed;
        EXPECT_TRUE(manager->Store()->IsFixed()) << changed;
        frame->OnFrameCommand(1210);
        ASSERT_FALSE(manager->Store()->IsFixed()) << changed;
    }
}

TEST_F(FrameCommandsTest, RecentFilesOpenNewestFirstAndTheMenuShowsFifty)
{
    MakeAnsweringFrame();
    const std::string a = ExampleCopy("fourbar.mlr");
    const std::string b = ExampleCopy("pendulum.mlr");
    const fs::path cPath = dir.path() / "c.mlr";
    fs::copy_file(dir.path() / "fourbar.mlr", cPath);
    PathSettings::instance().recent_files = {a, b, fromUtf8(cPath.string())};
    frame->OnFrameCommand(1133);
    ASSERT_NE(vdManager_5s::Current(), nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, a);

    // The project menu: the recent files newest first, then the open projects after 1699, never twice.
    QMenu* projectMenu = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            projectMenu = top->menu();
    ASSERT_NE(projectMenu, nullptr);
    auto& recent = PathSettings::instance().recent_files;
    recent.clear();
    for (int i = 0; i < 60; ++i)
        recent.push_back("p" + std::to_string(i) + ".mlr");
    PrepareFrameMenu(*frame, projectMenu);
    const int afterClose = static_cast<int>(projectMenu->actions().size());
    PrepareFrameMenu(*frame, projectMenu);
    EXPECT_EQ(static_cast<int>(projectMenu->actions().size()), afterClose);
    QMenu* recentMenu = FindMenuWithItem(projectMenu, 1131, true);
    ASSERT_NE(recentMenu, nullptr);
    ASSERT_EQ(recentMenu->actions().size(), 50);
    EXPECT_EQ(recentMenu->actions().front()->text(), "p59.mlr");
    EXPECT_EQ(recentMenu->actions().back()->data().toInt(), 1180);
    // After 1699: a separator and the one open project, marked.
    const int close = MenuItemPosition(projectMenu, 1699);
    ASSERT_GE(close, 0);
    ASSERT_EQ(projectMenu->actions().size(), close + 3);
    QAction* entry = projectMenu->actions().back();
    EXPECT_TRUE(entry->isChecked());
    EXPECT_TRUE(entry->text().startsWith("fourbar.mlr - ["));
    EXPECT_EQ(entry->data().toInt(), shell->Documents().front()->Number());
    // 1126 and 1182 are taken out of the opening menu.
    EXPECT_EQ(FindMenuWithItem(projectMenu, 1126, true), nullptr);
    EXPECT_EQ(FindMenuWithItem(projectMenu, 1182, true), nullptr);
}

// An ampersand in a file's name is a letter of the name in the menus that list files and windows, not the
// mark of a menu key (which would hide it and underline the next letter): "&&" shows one "&".
TEST_F(FrameCommandsTest, AnAmpersandInAFilesNameShowsInTheMenusThatListFilesAndWindows)
{
    MakeAnsweringFrame();
    const fs::path folder = dir.path() / "R&D";
    fs::create_directories(folder);
    const fs::path file = folder / "A&B.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr", file);
    OpenThroughMenu(fromUtf8(file.string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    PathSettings::instance().recent_files = {fromUtf8(file.string())};
    QMenu* projectMenu = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            projectMenu = top->menu();
    ASSERT_NE(projectMenu, nullptr);
    PrepareFrameMenu(*frame, projectMenu);
    QMenu* recentMenu = FindMenuWithItem(projectMenu, 1131, true);
    ASSERT_NE(recentMenu, nullptr);
    ASSERT_EQ(recentMenu->actions().size(), 1);
    std::string escaped = file.string();
    for (std::size_t at = escaped.find('&'); at != std::string::npos; at = escaped.find('&', at + 2))
        escaped.insert(at, "&");
    EXPECT_EQ(recentMenu->actions().front()->text().toStdString(), escaped);
    EXPECT_TRUE(projectMenu->actions().back()->text().startsWith(QStringLiteral("A&&B.mlr - [")))
        << projectMenu->actions().back()->text().toStdString();
    frame->RefreshWindowMenu();
    bool listed = false;
    for (QAction* item : frame->windowMenu()->actions())
        if (item->data().toInt() >= 45000 && item->text().contains(QStringLiteral("A&"))) {
            listed = true;
            EXPECT_TRUE(item->text().endsWith(QStringLiteral(" - A&&B.mlr"))) << item->text().toStdString();
        }
    EXPECT_TRUE(listed);
}

// The open-project list names an unnamed project by the resource text 45, and by the text 523 while it shows
// results.
TEST_F(FrameCommandsTest, TheOpenProjectListNamesAnUnnamedProjectInTheResultsViewByItsOwnText)
{
    MakeAnsweringFrame();
    frame->OnFrameCommand(1102);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->projectFileText.empty());
    QMenu* projectMenu = nullptr;
    for (QAction* top : frame->menuBar()->actions())
        if (top->menu() && FindMenuWithItem(top->menu(), 1102, true))
            projectMenu = top->menu();
    ASSERT_NE(projectMenu, nullptr);
    for (const bool results : {false, true}) {
        manager->resultsView = results;
        PrepareFrameMenu(*frame, projectMenu);
        ASSERT_GE(MenuItemPosition(projectMenu, 1699), 0);
        const QString text = projectMenu->actions().back()->text();
        const QString name = QString::fromUtf8(results ? "переход" : "проект");
        EXPECT_TRUE(text.startsWith(name + " - [")) << results << " " << text.toStdString();
    }
    manager->resultsView = false;
}

TEST_F(FrameCommandsTest, TheTitleCarriesOneStarWhileModified)
{
    MakeAnsweringFrame();
    VisualSettings::instance().auto_save = false;
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    manager->SetModified(true);
    manager->SetModified(true);
    const QString title = frame->windowTitle();
    EXPECT_TRUE(title.contains("fourbar.mlr*")) << title.toStdString();
    EXPECT_FALSE(title.contains("**"));
    manager->SetModified(false);
    EXPECT_TRUE(frame->windowTitle().contains("fourbar.mlr ")) << frame->windowTitle().toStdString();
    EXPECT_FALSE(frame->windowTitle().contains("*"));
}

TEST_F(FrameCommandsTest, ClosingAModifiedProjectAsks)
{
    MakeAnsweringFrame();
    VisualSettings::instance().auto_save = false;
    const std::string model = ExampleCopy("fourbar.mlr");
    const std::string original = readFile(dir.path() / "fourbar.mlr");
    OpenThroughMenu(model);
    ASSERT_TRUE(rootChild("crank")->Rename("crankEdited"));
    vdManager_5s::Current()->SetModified(true);

    // Cancel keeps frame and project.
    answer = QMessageBox::Cancel;
    boxes.clear();
    frame->OnFrameCommand(1111);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(shell->DocumentCount(), 1u);
    EXPECT_FALSE(frame->close());
    EXPECT_FALSE(frame->closing());
    EXPECT_EQ(shell->DocumentCount(), 1u);

    // A failing save keeps the project open with an error line. (Tests may run with every right, so the
    // write is blocked by a folder where the file being written would go.)
    answer = QMessageBox::Yes;
    fs::create_directories(dir.path() / "fourbar.mlr.saving~" / "x");
    frame->OnFrameCommand(1111);
    fs::remove_all(dir.path() / "fourbar.mlr.saving~");
    EXPECT_EQ(shell->DocumentCount(), 1u);
    EXPECT_NE(OutputText().find("Не удалось записать файл"), std::string::npos);
    EXPECT_EQ(readFile(dir.path() / "fourbar.mlr"), original);

    // No closes without writing.
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);
    EXPECT_EQ(shell->DocumentCount(), 0u);
    EXPECT_EQ(readFile(dir.path() / "fourbar.mlr"), original);

    // Yes writes the change and closes.
    OpenThroughMenu(model);
    ASSERT_TRUE(rootChild("crank")->Rename("crankEdited"));
    vdManager_5s::Current()->SetModified(true);
    answer = QMessageBox::Yes;
    frame->OnFrameCommand(1111);
    EXPECT_EQ(shell->DocumentCount(), 0u);
    const std::string saved = readFile(dir.path() / "fourbar.mlr");
    EXPECT_NE(saved.find("crankEdited"), std::string::npos);
    // What was written reads back.
    OpenThroughMenu(model);
    EXPECT_NE(rootChild("crankEdited"), nullptr);
}

TEST_F(FrameCommandsTest, SaveAsOntoTheFileOfAnotherOpenProjectNamedAnotherWayIsRefused)
{
    // The file of one open project, chosen for another project's "save as" through a doubled slash or a link, is
    // still that project's file: writing it would give one file to two projects.
    MakeAnsweringFrame();
    VisualSettings::instance().auto_save = false;
    const std::string first = ExampleCopy("fourbar.mlr");
    OpenThroughMenu(first);
    const std::string before = mekvora::test::readFile(dir.path() / "fourbar.mlr");
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u);
    vdManager_5s* second = vdManager_5s::Current();
    fs::create_symlink(dir.path() / "fourbar.mlr", dir.path() / "link.mlr");
    for (const std::string& spelling : {dir.path().string() + "//fourbar.mlr", (dir.path() / "link.mlr").string()}) {
        boxes.clear();
        setFileChooserHook(
            [&](std::string_view, std::string_view, int, std::string_view) { return fromUtf8(spelling); });
        frame->OnFrameCommand(1129);
        setFileChooserHook(nullptr);
        EXPECT_EQ(second->projectFileText, fromUtf8((dir.path() / "pendulum.mlr").string())) << spelling;
        EXPECT_EQ(mekvora::test::readFile(dir.path() / "fourbar.mlr"), before) << spelling;
        EXPECT_TRUE(std::any_of(
            boxes.begin(), boxes.end(),
            [](const std::string& box) { return box.find("уже открыт в другом проекте") != std::string::npos; }))
            << spelling << ::testing::PrintToString(boxes);
    }
}

TEST_F(FrameCommandsTest, SaveAsWritesTheNewFileAndTakesItsNameAfterwards)
{
    MakeAnsweringFrame();
    VisualSettings::instance().auto_save = false;
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    fs::create_directories(dir.path() / "p");
    const std::string target = fromUtf8((dir.path() / "p" / "a.mlr").string());
    int filterKind = 0;
    setFileChooserHook([&](std::string_view, std::string_view, int kind, std::string_view) {
        filterKind = kind;
        return target;
    });
    frame->OnFrameCommand(1129);
    setFileChooserHook(nullptr);
    EXPECT_EQ(filterKind, 3);
    EXPECT_TRUE(fs::exists(dir.path() / "p" / "a.mlr"));
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, target);
    ASSERT_FALSE(PathSettings::instance().recent_files.empty());
    EXPECT_EQ(PathSettings::instance().recent_files.back(), target);
    EXPECT_TRUE(frame->windowTitle().contains("a.mlr"));

    // A target that cannot be written leaves the name as it was.
    const std::string blocked = fromUtf8((dir.path() / "missing" / "b.mlr").string());
    setFileChooserHook([&](std::string_view, std::string_view, int, std::string_view) { return blocked; });
    frame->OnFrameCommand(1129);
    setFileChooserHook(nullptr);
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, target);
    EXPECT_FALSE(fs::exists(dir.path() / "missing" / "b.mlr"));
    EXPECT_NE(OutputText().find("Не удалось записать файл"), std::string::npos);

    // Packed projects and structure files are not model text: the write is refused, nothing is written.
    for (const char* name : {"x.mpp", "x.mbg", "x.mct"}) {
        EXPECT_FALSE(vdManager_5s::Current()->WriteProjectFile(fromUtf8((dir.path() / name).string()))) << name;
        EXPECT_FALSE(fs::exists(dir.path() / name)) << name;
    }
    EXPECT_EQ(vdManager_5s::Current()->projectFileText, target);

    // The dialog's file-type choice follows the project's kind.
    const std::pair<const char*, int> kinds[] = {{"", 3},      {"m.mlr", 3},    {"m.mlt", 5}, {":moduleW/tire", 5},
                                                 {"m.mct", 6}, {"m.RGK_XML", 7}};
    for (const auto& [name, kind] : kinds) {
        vdManager_5s probe;
        probe.projectFileText = name;
        EXPECT_EQ(probe.SaveFilterKind(), kind) << name;
    }
}

TEST_F(FrameCommandsTest, APackedSaveLeavesALockedTargetAlone)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    frame->OnFrameCommand(1201);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager->History(), nullptr);
    const fs::path target = dir.path() / "r.mpp";
    mekvora::test::writeFile(target, "old packed project");
    mekvora::test::writeFile(dir.path() / "r.mpp.lock", "another instance");
    EXPECT_FALSE(SavePackedProject(*manager, fromUtf8(target.string())));
    EXPECT_EQ(readFile(target), "old packed project");
    // Without the lock the packed project replaces the old file.
    fs::remove(dir.path() / "r.mpp.lock");
    EXPECT_TRUE(SavePackedProject(*manager, fromUtf8((dir.path() / "r").string())));
    EXPECT_NE(readFile(target), "old packed project");
    EXPECT_FALSE(fs::exists(dir.path() / "r.mpp.saving~"));
    frame->OnFrameCommand(1210);
}

TEST_F(FrameCommandsTest, APackedProjectWithResultsAsksBeforeLeavingResearchMode)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    ASSERT_TRUE(manager->Store()->IsFixed());
    ASSERT_NE(manager->History(), nullptr);
    ASSERT_GT(manager->History()->FrameCount(), 0u);
    // The project as it stands when its packed file was opened: its file is the packed project.
    const fs::path packed = dir.path() / "результаты прогона.mpp";
    ASSERT_TRUE(SavePackedProject(*manager, fromUtf8(packed.string())));
    const std::string ownFile = manager->projectFileText;
    manager->SetProjectFileName(fromUtf8(packed.string()));

    // No: research mode stays, its button pressed.
    boxes.clear();
    answer = QMessageBox::No;
    frame->OnFrameCommand(1210);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(packed.filename().string()), std::string::npos) << boxes[0];
    EXPECT_TRUE(manager->Store()->IsFixed());
    EXPECT_TRUE(shell->IsCommandChecked(1201));
    EXPECT_FALSE(shell->IsCommandChecked(1210));

    // The results of a test of another project stay: a warning, nothing asked, research mode kept.
    manager->testedProjectPath = ownFile;
    boxes.clear();
    answer = QMessageBox::Yes;
    frame->OnFrameCommand(1210);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("испытания другого проекта"), std::string::npos) << boxes[0];
    EXPECT_TRUE(manager->Store()->IsFixed());
    EXPECT_TRUE(shell->IsCommandChecked(1201));
    manager->testedProjectPath.clear();

    // An unpacked project with recorded results switches without asking.
    manager->SetProjectFileName(ownFile);
    boxes.clear();
    frame->OnFrameCommand(1210);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(manager->Store()->IsFixed());
    EXPECT_TRUE(shell->IsCommandChecked(1210));
}

TEST_F(FrameCommandsTest, APackedProjectOpensAgainWithItsModelAndResults)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    const std::size_t objects = manager->Store()->objectList.Size();
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    ASSERT_NE(manager->History(), nullptr);
    const std::size_t frames = manager->History()->FrameCount();
    ASSERT_GT(frames, 0u);
    const fs::path packed = dir.path() / "packed.mpp";
    ASSERT_TRUE(SavePackedProject(*manager, fromUtf8(packed.string())));
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);
    ASSERT_EQ(shell->DocumentCount(), 0u);

    boxes.clear();
    answer = QMessageBox::Yes;
    OpenThroughMenu(fromUtf8(packed.string()));
    ASSERT_EQ(shell->DocumentCount(), 1u) << OutputText() << (boxes.empty() ? "" : boxes[0]);
    vdManager_5s* reopened = vdManager_5s::Current();
    ASSERT_NE(reopened->Store()->Root(), nullptr) << OutputText();
    EXPECT_EQ(reopened->Store()->objectList.Size(), objects);

    // Its own results recorded, leaving research mode asks; Yes reads the packed project again, in edit mode.
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    ASSERT_TRUE(reopened->Store()->IsFixed());
    boxes.clear();
    answer = QMessageBox::Yes;
    frame->OnFrameCommand(1210);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(packed.filename().string()), std::string::npos) << boxes[0];
    ASSERT_NE(reopened->Store(), nullptr);
    ASSERT_NE(reopened->Store()->Root(), nullptr) << OutputText();
    EXPECT_FALSE(reopened->Store()->IsFixed());
    EXPECT_EQ(reopened->Store()->objectList.Size(), objects);
    EXPECT_TRUE(shell->IsCommandChecked(1210));
    answer = QMessageBox::No;
    frame->OnFrameCommand(1111);

    // The program without windows runs a command of the packed project.
    const std::string home = dir.path().string();
    const std::string command = "cd '" + home + "' && APPDATA='" + home + "' TMPDIR='" + home +
                                "' QT_QPA_PLATFORM=offscreen '" MEKVORA_BIN_DIR "/MekvoraSuite' "
                                "'^packed.mpp[hide]@comDynamics@1' > batch.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string log = readFile(dir.path() / "batch.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log;
    EXPECT_NE(log.find("Модель прочитана"), std::string::npos) << log;
}

TEST_F(FrameCommandsTest, AnEditIsAutosavedBesideTheProject)
{
    MakeAnsweringFrame();
    const fs::path car = dir.path() / "car.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar.mlr", car);
    const std::string original = readFile(car);
    OpenThroughMenu(fromUtf8(car.string()));
    ASSERT_TRUE(rootChild("crank")->Rename("crankEdited"));
    vdManager_5s::Current()->SetModified(true);
    auto files = autosaveFiles(dir.path(), "car", "mlr");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(readFile(files[0]).find("crankEdited"), std::string::npos);
    EXPECT_EQ(readFile(car), original);
    // A second edit rewrites the same file.
    ASSERT_TRUE(rootChild("rocker")->Rename("rockerEdited"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    vdManager_5s::Current()->SetModified(true);
    files = autosaveFiles(dir.path(), "car", "mlr");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(readFile(files[0]).find("rockerEdited"), std::string::npos);
    frame->OnFrameCommand(1111);  // answered Ok: closes without asking again

    // Switched off, nothing is written.
    fs::remove(files[0]);
    VisualSettings::instance().auto_save = false;
    answer = QMessageBox::No;
    OpenThroughMenu(fromUtf8(car.string()));
    vdManager_5s::Current()->SetModified(true);
    EXPECT_TRUE(autosaveFiles(dir.path(), "car", "mlr").empty());
}

// A timed autosave waits its interval, however long: counted in nanoseconds, an interval past 9223372036 s wrapped
// round to a negative one and every tick saved again.
TEST_F(FrameCommandsTest, ATimedAutosaveWaitsEvenTheLongestInterval)
{
    MakeAnsweringFrame();
    const fs::path car = dir.path() / "car.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar.mlr", car);
    OpenThroughMenu(fromUtf8(car.string()));
    VisualSettings& settings = VisualSettings::instance();
    const std::uint64_t kept = settings.auto_save_interval;
    for (const std::uint64_t interval :
         {std::uint64_t{3600}, std::uint64_t{10'000'000'000}, std::numeric_limits<std::uint64_t>::max()}) {
        SCOPED_TRACE(interval);
        settings.auto_save_interval = interval;
        vdManager_5s& manager = *vdManager_5s::Current();
        ASSERT_TRUE(rootChild("crank")->Rename("crankTimed"));
        manager.SetModified(true);
        manager.Autosave(true);
        ASSERT_FALSE(manager.AutosavePath().empty());
        const std::string first = readFile(manager.AutosavePath());
        EXPECT_NE(first.find("crankTimed"), std::string::npos);
        // The next tick comes well within the interval: nothing is written.
        ASSERT_TRUE(rootChild("crankTimed")->Rename("crank"));
        manager.Autosave(true);
        EXPECT_EQ(readFile(manager.AutosavePath()), first);
        frame->OnFrameCommand(1111);
        OpenThroughMenu(fromUtf8(car.string()));
    }
    settings.auto_save_interval = kept;
}

TEST_F(FrameCommandsTest, ProjectsWithoutAFileOrStructureFilesAutosaveAsModelText)
{
    MakeAnsweringFrame();
    // The user's file folder is the folder of the newest recent file.
    PathSettings::instance().recent_files = {fromUtf8((dir.path() / "seed.mlr").string())};
    frame->OnFrameCommand(1102);
    vdManager_5s* manager = vdManager_5s::Current();
    manager->SetModified(true);
    EXPECT_EQ(autosaveFiles(dir.path(), "autosave", "mlr").size(), 1u);
    // A packed project is never autosaved.
    vdManager_5s fresh;
    fresh.projectFileText = fromUtf8((dir.path() / "x.mpp").string());
    fresh.SetStore(manager->Store());
    fresh.SetModified(true);
    EXPECT_TRUE(fresh.AutosavePath().empty());
    // A structure file autosaves model text under ".mlr".
    vdManager_5s cad;
    cad.projectFileText = fromUtf8((dir.path() / "frame.mct").string());
    cad.SetStore(manager->Store());
    cad.SetModified(true);
    ASSERT_FALSE(cad.AutosavePath().empty());
    EXPECT_EQ(fs::path(cad.AutosavePath()).extension(), ".mlr");
    EXPECT_EQ(autosaveFiles(dir.path(), "frame", "mlr").size(), 1u);
    fresh.SetStore(nullptr);
    cad.SetStore(nullptr);
}

// The program is killed during a run after an unsaved edit: the project file is as it was and the edit is in
// the autosave file. The killed program is a child process that runs the headless frame.
TEST_F(FrameCommandsTest, NothingIsLostWhenTheProgramIsKilledDuringARun)
{
    const fs::path model = dir.path() / "car.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar.mlr", model);
    const std::string original = readFile(model);
    const fs::path marker = dir.path() / "running";
    const std::string path = fromUtf8(model.string());
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto frameShell = std::make_unique<vdShell_0E>();
        SetRunServices(&runServices);
        VisualSettings::instance().auto_save = true;
        if (!OpenProjectFile(path))
            _exit(2);
        dmsPassport* crank = rootChild("crank");
        if (!crank || !crank->Rename("crankEdited"))
            _exit(3);
        vdManager_5s::Current()->SetModified(true);
        auto* dynamics = dynamic_cast<dmsComDynamics*>(rootChild("comDynamics"));
        if (!dynamics)
            _exit(4);
        dynamics->params.interval = 1000.0;
        dynamics->params.step = dynamics->params.constantStep = 0.0005;
        std::ofstream(marker) << "run";
        RunDefaultDynamics();
        for (;;)
            pause();
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool exited = false;
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(exited) << "the child ended early with " << status;
    ASSERT_TRUE(fs::exists(marker));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(readFile(model), original);
    const auto files = autosaveFiles(dir.path(), "car", "mlr");
    ASSERT_EQ(files.size(), 1u);
    const std::string saved = readFile(files[0]);
    EXPECT_NE(saved.find("crankEdited"), std::string::npos);
    EXPECT_NE(saved.find("rocker"), std::string::npos);
}

TEST_F(FrameCommandsTest, MenuLookUpByIdPositionAndText)
{
    startQt();
    QMenu menu;
    auto add = [](QMenu& into, const QString& text, int id) {
        QAction* action = into.addAction(text);
        action->setData(id);
        return action;
    };
    add(menu, "Открыть", 1101);
    menu.addSeparator();
    QMenu* sub = menu.addMenu("Последние файлы");
    add(*sub, "a.mlr", 1131);
    add(menu, "Сохранить проект как", 1129);
    add(menu, "Сохранить", 1128);
    // Direct and through the submenu.
    EXPECT_EQ(FindMenuWithItem(&menu, 1101, false), &menu);
    EXPECT_EQ(FindMenuWithItem(&menu, 1131, false), nullptr);
    EXPECT_EQ(FindMenuWithItem(&menu, 1131, true), sub);
    EXPECT_EQ(FindMenuWithItem(&menu, 4242, true), nullptr);
    // A separator never matches.
    EXPECT_EQ(FindMenuWithItem(&menu, 0, true), nullptr);
    EXPECT_EQ(MenuItemPosition(&menu, 0), -1);
    EXPECT_EQ(MenuItemPosition(&menu, 1101), 0);
    EXPECT_EQ(MenuItemPosition(&menu, 1128), 4);
    EXPECT_EQ(MenuItemPosition(&menu, 1131), -1);
    EXPECT_EQ(MenuItemPositionByText(&menu, "Последние"), 2);
    // The first item that begins with the text.
    EXPECT_EQ(MenuItemPositionByText(&menu, "Сохранить"), 3);
    EXPECT_EQ(MenuItemPositionByText(&menu, "Закрыть"), -1);
    QMenu empty;
    EXPECT_EQ(FindMenuWithItem(&empty, 1101, true), nullptr);
    EXPECT_EQ(MenuItemPosition(&empty, 1101), -1);
    EXPECT_EQ(MenuItemPositionByText(&empty, "a"), -1);
}

TEST_F(FrameCommandsTest, TheKeysReachTheirCommands)
{
    MakeAnsweringFrame();
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    std::vector<int> fired;
    frame->SetCommandObserver([&fired](int id) {
        fired.push_back(id);
        return true;
    });
    const std::pair<const char*, int> keys[] = {
        {"Ctrl+N", 1102}, {"Ctrl+O", 1101}, {"Ctrl+S", 1104}, {"F5", 1204}, {"Shift+F5", 1212}};
    for (const auto& [key, id] : keys) {
        shell->SetCommandEnabled(id, true);
        fired.clear();
        QTest::keySequence(frame, QKeySequence(QString::fromLatin1(key)));
        EXPECT_EQ(fired, std::vector<int>{id}) << key;
    }
    frame->SetCommandObserver(nullptr);
}

TEST_F(FrameCommandsTest, TwoProjectsSideBySide)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u);
    const std::vector<MekvoraDoc*> documents = shell->Documents();
    vdManager_5s* first = documents[0]->Manager();
    vdManager_5s* second = documents[1]->Manager();
    ASSERT_NE(first->Store(), second->Store());
    EXPECT_EQ(vdManager_5s::Current(), second);
    EXPECT_TRUE(frame->windowTitle().contains("pendulum.mlr"));

    // The open-project entry switches: manager, store and title follow.
    frame->OnFrameCommand(documents[0]->Number());
    EXPECT_EQ(vdManager_5s::Current(), first);
    EXPECT_EQ(dmsObjectStore::Current(), first->Store());
    EXPECT_TRUE(frame->windowTitle().contains("fourbar.mlr")) << frame->windowTitle().toStdString();
    EXPECT_NE(rootChild("crank"), nullptr);
    frame->OnFrameCommand(documents[1]->Number());
    EXPECT_EQ(vdManager_5s::Current(), second);
    EXPECT_TRUE(frame->windowTitle().contains("pendulum.mlr"));
    // Opening a file that is open already switches to its project instead of reading it again.
    OpenThroughMenu(first->projectFileText);
    EXPECT_EQ(shell->DocumentCount(), 2u);
    EXPECT_EQ(vdManager_5s::Current(), first);
    frame->OnFrameCommand(documents[1]->Number());

    // Closing one project while a section holds broadcasts back keeps them (the other manager still
    // holds its share of the section).
    UpdateSection::Begin();
    UpdateSection::Queue(6038, 7, 0);
    frame->OnFrameCommand(1111);
    EXPECT_EQ(shell->DocumentCount(), 1u);
    // The activation of the project that remains (6024, then 6039 with the chosen type) joined the queue behind
    // the one held back before.
    EXPECT_EQ(UpdateSection::QueuedCount(), 3u);
    UpdateSection::End();
    EXPECT_EQ(UpdateSection::QueuedCount(), 0u);
    QApplication::processEvents();
    EXPECT_EQ(vdManager_5s::Current(), first);
}

// The operations in progress of a project: while a calculation is counted the frame's Close is grey and the
// frame does not leave the project; nested operations give Close back only with the last end; an end without
// its begin changes nothing; a direct run counts itself and leaves nothing counted.
TEST_F(FrameCommandsTest, AProjectWithARunningCalculationIsNotLeft)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u);
    const std::vector<MekvoraDoc*> documents = shell->Documents();
    vdManager_5s* first = documents[0]->Manager();
    vdManager_5s* second = documents[1]->Manager();
    ASSERT_EQ(vdManager_5s::Current(), second);

    second->BeginOperation(true);
    EXPECT_EQ(second->CalculationDepth(), 1);
    EXPECT_TRUE(second->CalculationStarted());
    EXPECT_FALSE(shell->IsCommandEnabled(1699));
    frame->OnFrameCommand(documents[0]->Number());
    EXPECT_EQ(vdManager_5s::Current(), second);
    second->EndOperation(true);
    EXPECT_EQ(second->CalculationDepth(), 0);
    EXPECT_FALSE(second->CalculationStarted());
    EXPECT_TRUE(shell->IsCommandEnabled(1699));
    second->EndOperation(true);
    EXPECT_EQ(second->CalculationDepth(), 0);
    frame->OnFrameCommand(documents[0]->Number());
    EXPECT_EQ(vdManager_5s::Current(), first);

    first->BeginOperation(false);
    first->BeginOperation(false);
    EXPECT_EQ(first->OperationDepth(), 2);
    EXPECT_FALSE(shell->IsCommandEnabled(1699));
    first->EndOperation(false);
    EXPECT_FALSE(shell->IsCommandEnabled(1699));
    first->EndOperation(false);
    EXPECT_EQ(first->OperationDepth(), 0);
    EXPECT_TRUE(shell->IsCommandEnabled(1699));
    // Another operation does not hold the project.
    first->BeginOperation(false);
    frame->OnFrameCommand(documents[1]->Number());
    EXPECT_EQ(vdManager_5s::Current(), second);
    first->EndOperation(false);

    // A direct run counts itself while it runs.
    frame->OnFrameCommand(1201);
    ASSERT_EQ(shell->ProjectMode(), 2);
    int depthDuringRun = -1;
    SetRunObserver([&](RunPhase phase) {
        if (phase == RunPhase::Completed)
            depthDuringRun = second->CalculationDepth();
    });
    frame->OnFrameCommand(1204);
    SetRunObserver(nullptr);
    EXPECT_EQ(depthDuringRun, 1);
    EXPECT_EQ(second->CalculationDepth(), 0);
    EXPECT_TRUE(shell->IsCommandEnabled(1699));
}

TEST_F(FrameCommandsTest, SwitchingProjectsSwitchesTheirUnitSystems)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    // The pendulum written in centimetre-gram-second units.
    const fs::path cgs = dir.path() / "pendulum cgs.mlr";
    std::string text = readFile(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr");
    const std::size_t at = text.find("set units = SI;");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "set units = CGS;");
    mekvora::test::writeFile(cgs, text);
    OpenThroughMenu(fromUtf8(cgs.string()));
    ASSERT_EQ(shell->DocumentCount(), 2u) << OutputText();
    const std::vector<MekvoraDoc*> documents = shell->Documents();
    ASSERT_NE(currentUnitSystem(), nullptr);
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");
    frame->OnFrameCommand(documents[0]->Number());
    EXPECT_EQ(currentUnitSystem()->name(), "SI");
    frame->OnFrameCommand(documents[1]->Number());
    EXPECT_EQ(currentUnitSystem()->name(), "CGS");
    // Closing the CGS project leaves the other one current with its own system.
    frame->OnFrameCommand(1111);
    ASSERT_EQ(shell->DocumentCount(), 1u);
    QApplication::processEvents();
    EXPECT_EQ(currentUnitSystem()->name(), "SI");
}

TEST_F(FrameCommandsTest, AFailedOpenGivesTheCurrentProjectBack)
{
    MakeAnsweringFrame();
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    vdManager_5s* first = vdManager_5s::Current();
    ASSERT_NE(first, nullptr);
    const fs::path bad = dir.path() / "bad.mlr";
    mekvora::test::writeFile(bad, "this is not ( a model;\n");
    OpenThroughMenu(fromUtf8(bad.string()));
    EXPECT_EQ(shell->DocumentCount(), 1u);
    EXPECT_EQ(vdManager_5s::Current(), first);
    EXPECT_EQ(dmsObjectStore::Current(), first->Store());
    EXPECT_NE(rootChild("crank"), nullptr);
}

TEST_F(FrameCommandsTest, ARunGreysTheCloseAndKeepsBothProjects)
{
    SetBackgroundThreadsEnabledForTesting(true);
    MakeAnsweringFrame();
    VisualSettings::instance().write_cache = false;
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    OpenThroughMenu(ExampleCopy("fourbar.mlr"));
    ASSERT_EQ(shell->DocumentCount(), 2u);
    frame->OnFrameCommand(1201);
    auto* dynamics = dynamic_cast<dmsComDynamics*>(rootChild("comDynamics"));
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 1000.0;
    dynamics->params.step = dynamics->params.constantStep = 0.0005;

    bool checked = false;
    bool closeGreyed = false;
    bool codeDuringRun = false;
    std::size_t documentsAfterClose = 0;
    QTimer probe;
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        checked = true;
        closeGreyed = !shell->IsCommandEnabled(1699) && !frame->action(1699)->isEnabled();
        codeDuringRun = ProjectStateCode() == 3;
        frame->OnFrameCommand(1111);  // refused while the run goes on
        documentsAfterClose = shell->DocumentCount();
        frame->OnFrameCommand(1212);
    });
    probe.start(300);
    frame->OnFrameCommand(1204);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(closeGreyed);
    EXPECT_TRUE(codeDuringRun);
    EXPECT_EQ(documentsAfterClose, 2u);
    EXPECT_EQ(shell->DocumentCount(), 2u);
    EXPECT_TRUE(shell->IsCommandEnabled(1699));
    EXPECT_EQ(ProjectStateCode(), 2);
    frame->OnFrameCommand(1210);
    SetBackgroundThreadsEnabledForTesting(false);
}
