// The flexible-body import wizard opened from the file menu beside an open project, as a user tries it and
// closes it again: the wizard works in a project of its own, and when it closes, the project the user had is
// the current one again, with its view in front and its file commands on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <filesystem>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "flexbody/ui/FlexBodyImportForm.h"
#include "flexbody/ui/dlgFlexBodyImport.h"
#include "model/core/dmsObjectStore.h"
#include "shell/MekvoraDoc.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

class ImportWizardReturn : public ProgramTest {};

vd::window::dlgFlexBodyImport* openWizard()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* wizard = qobject_cast<vd::window::dlgFlexBodyImport*>(window); wizard && wizard->isVisible())
            return wizard;
    return nullptr;
}

// Whether the project bar's button of the command can be pressed now (false when the bar has none).
bool BarButtonEnabled(vdFrameWindow& frame, int id)
{
    for (QToolBar* bar : frame.findChildren<QToolBar*>(QStringLiteral("ProjectBarTypes")))
        for (QAction* item : bar->actions())
            if (item->data().toInt() == id)
                if (QWidget* button = bar->widgetForAction(item))
                    return button->isEnabled();
    return false;
}

// Message boxes are answered No (nothing is saved), other modal windows closed.
class Answerer {
public:
    Answerer()
    {
        timer_.setInterval(40);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* top = QApplication::activeModalWidget();
            if (!top)
                return;
            if (auto* box = qobject_cast<QMessageBox*>(top)) {
                boxes.push_back(box->text().toStdString());
                QAbstractButton* no = box->button(QMessageBox::No);
                QTimer::singleShot(0, box, [box, no] { no ? no->click() : box->done(0); });
            } else {
                QTimer::singleShot(0, top, [top] { top->close(); });
            }
        });
        timer_.start();
    }
    std::vector<std::string> boxes;

private:
    QTimer timer_;
};

}  // namespace

// Each way out of the wizard's first page: its Close button, its title area's close button, the Escape key.
TEST_F(ImportWizardReturn, ClosingTheWizardGivesTheUsersProjectBackWithItsView)
{
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "fourbar.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "fourbar.mlr", model);
    const std::string path = fromUtf8(model.string());

    std::vector<std::string> faults;
    startQt();
    Answerer answerer;
    const int code = RunOnceShown(path, [&] {
        vdFrameWindow* frame = vdFrameWindow::instance();
        MekvoraDoc* document = DocumentOf(path);
        if (!frame || !document) {
            faults.push_back("the project did not open");
            EndThroughTheMenu();
            return;
        }
        vdManager_5s* manager = document->Manager();
        dmsObjectStore* store = manager->Store();
        QMdiSubWindow* view = frame->mdiClient()->activeSubWindow();
        if (!view || view->objectName() != QStringLiteral("ProjectView")) {
            faults.push_back("the project's view is not the active window at the start");
            EndThroughTheMenu();
            return;
        }
        const std::size_t documents = vdShell_0E::Instance()->DocumentCount();
        if (!BarButtonEnabled(*frame, 1128))
            faults.push_back("the project bar's button 1128 is grey at the start");
        const char* const ways[] = {"its Close button", "its title area's close button", "the Escape key"};
        for (const char* way : ways) {
            frame->action(1185)->trigger();
            QApplication::processEvents();
            vd::window::dlgFlexBodyImport* wizard = openWizard();
            if (!wizard) {
                faults.push_back(std::string("the wizard did not open before closing it by ") + way);
                break;
            }
            if (vdManager_5s::Current() == manager)
                faults.push_back("the wizard works in the user's project");
            if (way == ways[0]) {
                wizard->form().backButton->click();
            } else if (way == ways[1]) {
                const QPoint at(wizard->width() - 20, 4);
                QMouseEvent move(QEvent::MouseMove, at, wizard->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(wizard, &move);
                QMouseEvent press(QEvent::MouseButtonPress, at, wizard->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(wizard, &press);
            } else {
                wizard->reject();
            }
            // The closing runs through posted events: on a busy machine it may take more than a few passes.
            QElapsedTimer waited;
            waited.start();
            while ((openWizard() || vdShell_0E::Instance()->DocumentCount() != documents ||
                    vdManager_5s::Current() != manager) &&
                   waited.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            const std::string after = std::string("after closing the wizard by ") + way + ": ";
            if (openWizard())
                faults.push_back(after + "the wizard is still open");
            if (vdShell_0E::Instance()->DocumentCount() != documents)
                faults.push_back(after + "the wizard's project is still open");
            if (vdManager_5s::Current() != manager)
                faults.push_back(after + "the user's project is not the current one");
            if (dmsObjectStore::Current() != store)
                faults.push_back(after + "the user's model is not the current one");
            if (!view->isVisible() || frame->mdiClient()->activeSubWindow() != view)
                faults.push_back(after + "the project's view is not shown in front (" +
                                 (view->isVisible() ? "shown" : "hidden") + ")");
            // Saving the project (1128) may be chosen again at once: its model can be edited, is not fixed and
            // comes from a project file. The bar's button shows it before any menu is opened.
            if (!BarButtonEnabled(*frame, 1128))
                faults.push_back(after + "the project bar's button 1128 is grey");
            for (int id : {1111, 1102})
                if (!EnabledNow(*frame, id))
                    faults.push_back(after + "file command " + std::to_string(id) + " is grey");
        }
        EndThroughTheMenu();
    });
    EXPECT_EQ(code, 0);
    std::string all;
    for (const std::string& fault : faults)
        all += "\n  " + fault;
    for (const std::string& box : answerer.boxes)
        all += "\n  (asked) " + box;
    EXPECT_TRUE(faults.empty()) << all;
}
