// Two projects of the pendulum in the frame, offscreen, with the windows a user opens beside a project: its model
// text editor, and in research mode a monitor, a board of sensor values, a function monitor and an object manager.
// Each of them goes when the frame leaves its project and comes back with it, and hears nothing of the other
// project meanwhile.
#include "FrameFixture.h"

#include <QMdiSubWindow>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "model/core/dmsObjectStore.h"
#include "shell/MekvoraDoc.h"
#include "shell/editors/MainWindow.h"
#include "shell/editors/NotepadHost.h"
#include "shell/monitors/window/FunctionMonitor.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/ObjectLists.h"
#include "shell/objmenu/ObjectManager.h"
#include "shell/results/Board.h"
#include "shell/vdManager_5s.h"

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

std::filesystem::path screensFolder()
{
    if (const char* review = std::getenv("MEKVORA_REVIEW_DIR"); review && *review)
        return review;
    return MEKVORA_SCREENS_DIR;
}

// The window as the user sees it: the MDI child that holds it, or the window itself.
QWidget* outer(QWidget* window)
{
    QWidget* parent = window ? window->parentWidget() : nullptr;
    return qobject_cast<QMdiSubWindow*>(parent) ? parent : window;
}

}  // namespace

class ProjectWindows : public FrameFixture {
protected:
    vdManager_5s* Open(const char* name)
    {
        const auto path = dir.path() / name;
        std::ofstream(path) << kPendulum;
        OpenThroughMenu(fromUtf8(path.string()));
        vdManager_5s* manager = vdManager_5s::Current();
        EXPECT_NE(manager, nullptr) << OutputText();
        EXPECT_NE(manager ? manager->Store() : nullptr, nullptr) << OutputText();
        return manager;
    }
    void SwitchTo(const vdManager_5s* manager)
    {
        frame->OnFrameCommand(shell->FindDocument(manager)->Number());
        QApplication::processEvents();
        ASSERT_EQ(vdManager_5s::Current(), manager);
    }
    void EnterResearchMode()
    {
        frame->OnFrameCommand(1201);
        QApplication::processEvents();
        ASSERT_TRUE(dmsObjectStore::Current()->IsFixed()) << OutputText();
    }
    // The object manager of the hinge, chosen in its object list dialog.
    objmenu::ObjectManager* OpenObjectManager()
    {
        vdwin::setModalHook([](QDialog& dialog) {
            auto* list = dynamic_cast<objmenu::ObjectListDialog*>(&dialog);
            if (!list)
                return int(QMessageBox::Ok);
            const auto hits =
                list->tree()->findItems(QStringLiteral("hinge"), Qt::MatchStartsWith | Qt::MatchRecursive);
            if (!hits.isEmpty()) {
                list->tree()->setCurrentItem(hits.front());
                list->add();
            }
            list->accept();
            return int(QDialog::Accepted);
        });
        objmenu::ObjectManager* manager = objmenu::OpenObjectManager();
        vdwin::setModalHook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes.push_back(box->text().toStdString());
            return int(QMessageBox::Ok);
        });
        return manager;
    }
};

TEST_F(ProjectWindows, TheWindowsOpenBesideAProjectGoAndComeWithIt)
{
    MakeFrame();
    vdManager_5s* first = Open("first.mlr");
    ASSERT_NE(first, nullptr);
    notepad::NotepadWindow* editor = notepad::ShowNotepad();
    ASSERT_NE(editor, nullptr);
    EnterResearchMode();
    std::vector<std::pair<const char*, QPointer<QWidget>>> windows;
    windows.emplace_back("model text editor", editor->editorWindow());
    windows.emplace_back("monitor", outer(vdmon::OpenObjectsMonitor({"angle"}, "", "")));
    windows.emplace_back("board", outer(vdboard::OpenObjectsBoard({"angle"}, "")));
    windows.emplace_back("function monitor", outer(vdmon::OpenFunctionMonitor()));
    windows.emplace_back("object manager", outer(OpenObjectManager()));
    QApplication::processEvents();
    auto expectShown = [&windows](bool shown) {
        for (const auto& [name, window] : windows) {
            ASSERT_FALSE(window.isNull()) << name;
            EXPECT_EQ(window->isVisible(), shown) << name;
        }
    };
    expectShown(true);

    vdManager_5s* second = Open("second.mlr");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    expectShown(false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SwitchTo(first);
        expectShown(true);
        SwitchTo(second);
        expectShown(false);
    }
    // Pictures of the frame on both screen sizes, each project in front, for a person to look at.
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        for (const auto& [manager, name] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
            SwitchTo(manager);
            QApplication::processEvents();
            const QImage picture = frame->grab().toImage();
            ASSERT_FALSE(picture.isNull());
            std::set<QRgb> colours;
            for (int y = 0; y < picture.height(); y += 7)
                for (int x = 0; x < picture.width(); x += 7)
                    colours.insert(picture.pixel(x, y));
            EXPECT_GT(colours.size(), 8u);
            const auto folder = screensFolder();
            std::filesystem::create_directories(folder);
            picture.save(QString::fromStdString(
                (folder / ("project-switch-" + std::string(name) + "-" + std::to_string(size.width()) + "x" +
                           std::to_string(size.height()) + ".png"))
                    .string()));
        }
    }
    // The second project fixed for a calculation and released again: the first one's windows, which show when
    // their own model is prepared, stay where their project is.
    EnterResearchMode();
    expectShown(false);
    frame->OnFrameCommand(1210);
    QApplication::processEvents();
    ASSERT_FALSE(second->Store()->IsFixed());
    expectShown(false);
    SwitchTo(first);
    expectShown(true);
}
