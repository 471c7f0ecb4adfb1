// Runs of a project in the frame, offscreen, and what a run leaves when its results cannot be stored.
#include "FrameFixture.h"

#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/PathSettings.h"
#include "base/VisualSettings.h"
#include "model/core/assembly.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/files/ModelReload.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectManager.h"
#include "shell/objmenu/TimeMachine.h"
#include "shell/results/Board.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/FileSizeLimit.h"

namespace fs = std::filesystem;

namespace {

class ResearchRunTest : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        VisualSettings::instance().auto_save = false;
        VisualSettings::instance().write_cache = true;
        PathSettings::instance().recent_files.clear();
    }

    static dmsComDynamics* Dynamics()
    {
        dmsObjectStore* store = dmsObjectStore::Current();
        dmsPassport* object = store && store->Root() ? store->Root()->FindChild("comDynamics") : nullptr;
        return dynamic_cast<dmsComDynamics*>(object);
    }
};

// A run whose results cache stops taking frames (a disk that is full) stops at the first write refused, and
// ends as a failed run: the log says the frames were not written and that the run failed, not that it
// finished, and the status bar does not show it complete. The frames are written at the latest once they fill
// the buffer (about 2 MB), so a run of 100 000 frames meets the refused write long before its end.
TEST_F(ResearchRunTest, ARunCutShortByAFailedWriteOfItsFramesEndsAsAFailedRun)
{
    OpenThroughMenu(ExampleCopy("pendulum.mlr"));
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr) << OutputText();
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(manager->Store()->IsFixed()) << OutputText();
    dmsComDynamics* dynamics = Dynamics();
    ASSERT_NE(dynamics, nullptr);
    dynamics->params.interval = 100.0;
    dynamics->params.step = dynamics->params.constantStep = 0.001;
    bool done = true;
    {
        FileSizeLimit cap(256 * 1024);
        done = RunDefaultDynamics();
    }
    const std::string output = OutputText();
    EXPECT_FALSE(done);
    ASSERT_NE(manager->History(), nullptr) << output;
    const std::uint64_t frames = manager->History()->FrameCount();
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, 100001u);
    EXPECT_NE(output.find("E: Кадры расчёта не удалось записать в буфер результатов "), std::string::npos) << output;
    EXPECT_NE(output.find("E: Расчёт по команде comDynamics завершился неудачно"), std::string::npos) << output;
    EXPECT_EQ(output.find("I: Расчёт по команде comDynamics завершён"), std::string::npos) << output;
    ASSERT_NE(ProgressWindow::instance(), nullptr);
    EXPECT_NE(ProgressWindow::instance()->lastDrawnPercent(), 100);
}

}  // namespace

namespace {

// A 1 kg link 1 m from a hinge with one sensor, the angle.
constexpr const char* kPendulum = R"(set modelName = "pendulum";
set units = SI;
body base = body();
body arm = body();
point pivot = point(0 [m], 0 [m], 0 [m]);
vector axis = vector(0, 1, 0);
body base < (pivot, axis);
point centre = point(-0.05 [m], 0 [m], -1 [m]);
node cm = node(centre, 0 [rad], 0 [rad], 0 [rad]);
tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);
MIP bob = massNode(cm, 1 [kg], inertia);
body arm < (centre, cm, bob);
joint hinge = rotational(base, arm, pivot, axis);
sensor angle = hinge.gamma;
command run = constRK4(1 [s], 0.01 [s], stepOut = 1, minTimeOut = 0 [s]);
vector down = vector(0, 0, -1);
gravity earth = parallel(down);
set ground = base;
set dynamics = run;
)";

// The object manager of the hinge, chosen in its object list dialog.
objmenu::ObjectManager* OpenHingeManager()
{
    vdwin::setModalHook([](QDialog& dialog) {
        auto* list = dynamic_cast<objmenu::ObjectListDialog*>(&dialog);
        if (!list)
            return int(QMessageBox::Ok);
        const auto hits = list->tree()->findItems(QStringLiteral("hinge"), Qt::MatchStartsWith | Qt::MatchRecursive);
        if (!hits.isEmpty()) {
            list->tree()->setCurrentItem(hits.front());
            list->add();
        }
        list->accept();
        return int(QDialog::Accepted);
    });
    objmenu::ObjectManager* manager = objmenu::OpenObjectManager();
    vdwin::setModalHook([](QDialog&) { return int(QMessageBox::Ok); });
    return manager;
}

// The update of a project in research mode (the calculation form's write-back) reads the model into a fresh
// store and lets the fixed one go: what held the old model (the results, the windows of research mode, the
// time machine) lets it go or follows the new one, and nothing reads the old objects afterwards (valgrind).
TEST_F(ResearchRunTest, AnUpdateInResearchModeLeavesNothingOnTheOldModel)
{
    const auto path = dir.path() / "pendulum.mlr";
    std::ofstream(path) << kPendulum;
    OpenThroughMenu(fromUtf8(path.string()));
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr) << OutputText();
    frame->OnFrameCommand(1201);
    ASSERT_TRUE(manager->Store()->IsFixed()) << OutputText();
    frame->OnFrameCommand(1204);
    ASSERT_NE(manager->History(), nullptr) << OutputText();
    ASSERT_GT(manager->History()->FrameCount(), 1u);
    std::vector<std::pair<const char*, QPointer<QWidget>>> windows;
    windows.emplace_back("monitor", vdmon::OpenObjectsMonitor({"angle"}, "", ""));
    windows.emplace_back("board", vdboard::OpenObjectsBoard({"angle"}, ""));
    windows.emplace_back("function monitor", vdmon::OpenFunctionMonitor());
    objmenu::ObjectManager* objects = OpenHingeManager();
    ASSERT_NE(objects, nullptr);
    ASSERT_NE(objects->ButtonObject(0), nullptr);
    const std::string chosen = FullDottedName(objects->ButtonObject(0));
    windows.emplace_back("object manager", objects);
    vdtime::ToggleTimeMachine(false);
    ASSERT_NE(vdtime::OpenTimeMachine(), nullptr);
    QApplication::processEvents();
    for (const auto& [name, window] : windows)
        ASSERT_FALSE(window.isNull()) << name;

    const dmsObjectStore* old = manager->Store();
    bool done = false;
    ASSERT_TRUE(UpdateProjectModel(*manager, done, false)) << OutputText();
    EXPECT_TRUE(done);
    EXPECT_NE(manager->Store(), old);
    // The model read anew is not fixed: the project left research mode, and the object manager holds none of
    // the old objects.
    EXPECT_FALSE(manager->Store()->IsFixed());
    EXPECT_EQ(objects->ButtonObject(0), nullptr);
    QApplication::processEvents();
    // The windows hear of changed objects and of frames shown, as after any edit or replay.
    dmsPassport* hinge = manager->Store()->Root()->FindChild("hinge");
    ASSERT_NE(hinge, nullptr);
    shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(hinge));
    shell->Broadcast(6034, 0, 0);
    QApplication::processEvents();
    frame->OnFrameCommand(1213);
    QApplication::processEvents();
    frame->OnFrameCommand(1201);
    frame->OnFrameCommand(1204);
    QApplication::processEvents();
    ASSERT_TRUE(manager->Store()->IsFixed()) << OutputText();
    ASSERT_NE(objects->ButtonObject(0), nullptr);
    EXPECT_EQ(objects->ButtonObject(0), manager->Store()->Root()->FindChild(chosen));
    frame->OnFrameCommand(1111);
    QApplication::processEvents();
}

}  // namespace
