// A user's third session with the whole program: a finite-element model of a small steel cantilever imported as
// a flexible body through the file menu's import wizard. The file is chosen in the wizard's file chooser, the
// body's blocks looked at, the modes listed with their frequencies (against the clamped-free Euler-Bernoulli
// beam's closed form the file was made from), the beam seen whole in the 3-D view, one mode animated and another
// shown as the user walks the list,
// and the body written as an MFB file through the save chooser. Every window shown fits the screen's available
// area, at 1366 x 768 and at 1920 x 1080; pictures of each step go to the build's artifacts as win4-*.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/TextCodec.h"
#include "flexbody/dmsFEMModel.h"
#include "flexbody/dmsFlexBody.h"
#include "flexbody/ui/FlexBodyImportForm.h"
#include "flexbody/ui/FlexImportModels.h"
#include "flexbody/ui/dlgFlexBodyImport.h"
#include "graphics/flexbody/FlexBodyDrawing.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "tests/flexbody/ClosedFormCantilever.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

// Looks the wizard up afresh on each call and gives null while none is shown, so the same call can
// be polled both for the wizard's opening and for its closing.
vd::window::dlgFlexBodyImport* shownWizard() { return ShownWindow<vd::window::dlgFlexBodyImport>(); }

// The frequency the list's row shows, NaN when it is no number.
double shownFrequency(const QTableView& forms, int row)
{
    QString text = forms.model()->index(row, 0).data(Qt::DisplayRole).toString().trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // NaN fails every ordered comparison, so the caller's negated tolerance check counts an
    // unreadable cell as a fault.
    return ok ? value : std::nan("");
}

// Drives one whole session from within the callback of RunOnceShown. What goes wrong is collected
// in faults instead of asserted on the spot, so one run can report several faults, and EndSession
// receives them with the steps reached. Each way out of the callback passes through
// EndThroughTheMenu. The screen argument goes into the picture names and does not set the screen's
// size.
void importTheCantilever(const std::string& screen)
{
    mekvora::test::TempDir dir;
    const fs::path model = dir.path() / "pendulum.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "pendulum.mlr", model);
    const fs::path beam = dir.path() / "cantilever.mnf";
    {
        // The inner block destroys the stream at its end, so the file is flushed and closed before
        // the wizard reads it.
        std::ofstream out(beam, std::ios::binary);
        // The beam's elements as two-node faces, which the 3-D view draws as lines between the nodes.
        flexfixture::MnfFile file = closedbeam::ModalNeutralFile();
        // Element i joins nodes i and i + 1, so kElements faces run over kElements + 1 nodes and
        // the last one ends at node kElements, the tip whose movement is watched further down.
        for (int i = 0; i < closedbeam::kElements; ++i)
            file.faces.push_back({i, i + 1});
        out << file.Write();
    }
    // Just a path at this point: no file stands there yet, so finding one later shows that the
    // wizard wrote it.
    const fs::path saved = dir.path() / "cantilever.mfb";
    const std::string path = fromUtf8(model.string());

    // Declared outside the callback, which captures them by reference, because they are read again
    // after the run has ended.
    std::vector<std::string> faults, steps, log;
    StartSession(log);
    User user;
    const std::string prefix = "win4-" + screen + "-";
    const int code = RunOnceShown(path, [&] {
        vdFrameWindow* frame = FrameFillingTheScreen();
        steps.push_back("the wizard opened from the file menu (1185)");
        frame->action(1185)->trigger();
        vd::window::dlgFlexBodyImport* wizard = nullptr;
        // The condition assigns as it polls, so after a timeout wizard is still null and the next
        // check sees it.
        WaitFor([&] { return (wizard = shownWizard()) != nullptr; }, 5000);
        if (!wizard) {
            faults.push_back("the import wizard did not open");
            EndThroughTheMenu();
            return;
        }
        const vd::window::FlexBodyImportForm& form = wizard->form();
        SavePicture(*wizard, prefix + "1-wizard", faults);
        CheckFitsTheScreen("the wizard's first page", faults);

        steps.push_back("the cantilever's file chosen in the wizard's file chooser");
        // The answer has to be in place before the click, since the click is what brings up the
        // chooser.
        user.answer = ChoosesFile(QString::fromStdString(fromUtf8(beam.string())), faults, "opening the file");
        form.openButton->click();
        if (!WaitFor([&] { return wizard->isLoaded(); }, 10000)) {
            faults.push_back("the wizard did not load the chosen file (the path shows \"" +
                             Text(form.openPath->text()) + "\")");
            user.answer = nullptr;
            // The wizard is closed before the program is ended, as the normal path does too.
            wizard->reject();
            EndThroughTheMenu();
            return;
        }
        // Cleared so that the answer meant for this chooser does not meet a later window.
        user.answer = nullptr;
        QApplication::processEvents();
        SavePicture(*wizard, prefix + "2-loaded", faults);
        CheckFitsTheScreen("the file loaded", faults);
        if (form.fileStatus->model()->rowCount() == 0)
            faults.push_back("the loaded file's block list is empty");
        if (!form.nextButton->isEnabled())
            faults.push_back("\"Далее\" is grey with the file loaded");
        // The wizard's project opened its view empty; the imported beam is then seen whole, from its clamped end
        // to its tip.
        for (const std::string& point : PointsOutsideTheView({{0, 0, 0}, {closedbeam::kLength, 0, 0}}))
            faults.push_back("the imported beam's point " + point + " lies outside the 3-D view");

        steps.push_back("on to the modes' page");
        form.nextButton->click();
        QApplication::processEvents();
        // Page indices count from 0; one click with the file loaded has to land on index 2, and
        // the next one on index 3, the damping page.
        if (form.pages->currentIndex() != 2)
            faults.push_back("\"Далее\" led to page " + std::to_string(form.pages->currentIndex()) +
                             ", not to the modes");
        const int rows = form.forms->model()->rowCount();
        if (rows != 4)
            faults.push_back("the modes' list has " + std::to_string(rows) + " rows, the file 4 modes");
        // The smaller of the two counts keeps a short list from being read past its end; the wrong
        // count itself is already recorded above.
        for (int n = 0; n < std::min(rows, 4); ++n) {
            const double shown = shownFrequency(*form.forms, n);
            const double expected = closedbeam::Frequency(n);
            // A relative tolerance of one in a thousand: for an expected 50 Hz, 49.95 to 50.05
            // passes. Written as a negated "within" so that NaN is a fault too; "greater than"
            // would let it through.
            if (!(std::abs(shown - expected) <= 1e-3 * expected))
                faults.push_back("mode " + std::to_string(n + 1) + " shows " +
                                 Text(form.forms->model()->index(n, 0).data().toString()) + " Hz, the beam " +
                                 std::to_string(expected) + " Hz");
        }
        const QString header = form.forms->model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
        if (!header.contains(QStringLiteral("Hz")))
            faults.push_back("the modes' column is headed \"" + Text(header) + "\", with no unit");

        steps.push_back("the first mode animated, then the second chosen while it runs");
        // The cast gives null for a missing view as well as for a view of another type.
        auto* shape = dynamic_cast<Mekvora::Graphics::ShapeVisualization*>(wizard->modeShapeView());
        if (!shape) {
            faults.push_back("the wizard has no mode-shape drawing");
        } else if (rows >= 2) {
            form.forms->setCurrentIndex(form.forms->model()->index(0, 0));
            form.startButton->click();
            // Counted from after the click, so what the click itself drew does not help: from 5
            // pictures the wait lasts until 8.
            const std::uint64_t before = shape->pictures;
            if (!WaitFor([&] { return shape->pictures >= before + 3; }, 10000))
                faults.push_back("the first mode's animation shows no new pictures after \"start\"");
            if (!shape->isRunning())
                faults.push_back("the animation is not running after \"start\"");
            // The drawn tip moves across the beam (z) as the mode runs, and stays on its axis (y).
            const std::vector<Vector3>& drawn = wizard->importedBody()->ResultFields().DrawnPositions();
            // The extremes start at 0, the beam's axis: a tip swinging between -0.02 and 0.03
            // gives a range of 0.05 m.
            double lowest = 0, highest = 0, sideways = 0;
            const std::uint64_t watched = shape->pictures;
            // The condition does the sampling: drawn is a reference, so each poll reads the
            // current positions. Returning false keeps it sampling until 40 more pictures are
            // drawn or the time is up. The wait's own result is not used; the check below judges
            // what was sampled.
            WaitFor(
                [&] {
                    // Index kElements exists once the list holds more than kElements points. While
                    // it is shorter nothing is sampled, the range stays 0 and the check below
                    // reports it.
                    if (drawn.size() > static_cast<std::size_t>(closedbeam::kElements)) {
                        const Vector3& tip = drawn[closedbeam::kElements];
                        lowest = std::min(lowest, tip.z);
                        highest = std::max(highest, tip.z);
                        sideways = std::max(sideways, std::abs(tip.y));
                    }
                    return shape->pictures >= watched + 40;
                },
                10000);
            // The tip must cover more than 1 mm across the beam, while 1e-9 m sideways leaves room
            // for rounding alone.
            if (!(highest - lowest > 1e-3) || sideways > 1e-9)
                faults.push_back("the drawn tip moved from " + std::to_string(lowest) + " to " +
                                 std::to_string(highest) + " m across the beam and " + std::to_string(sideways) +
                                 " m sideways while the first mode ran");
            // The positions sampled above belong to the body's result fields and can move with
            // nothing drawn from them, so the drawing is checked separately.
            if (!wizard->importedBody()->DrawObject())
                faults.push_back("the imported body has no drawing in the 3-D view: its modes run unseen");
            SavePicture(*wizard, prefix + "3-mode1", faults);
            SavePicture(*frame, prefix + "3-frame-mode1", faults);
            form.downButton->click();
            QApplication::processEvents();
            if (form.forms->currentIndex().row() != 1)
                faults.push_back("the down button left the list at row " +
                                 std::to_string(form.forms->currentIndex().row()));
            // mode counts from 0 like the list's rows, hence 1 for the second mode and the + 1 in
            // the message.
            if (shape->mode != 1)
                faults.push_back("the drawing shows mode " + std::to_string(shape->mode + 1) +
                                 " with the second chosen");
            // Checked before "stop" is pressed, as changing the mode has to leave the animation
            // running.
            if (!shape->isRunning())
                faults.push_back("choosing another mode stopped the animation");
            form.stopButton->click();
            QApplication::processEvents();
            if (shape->isRunning())
                faults.push_back("the animation runs on after \"stop\"");
        }
        CheckFitsTheScreen("the modes' page", faults);

        steps.push_back("on to the damping page, the body written through the save chooser");
        form.nextButton->click();
        QApplication::processEvents();
        if (form.pages->currentIndex() != 3)
            faults.push_back("\"Далее\" from the modes led to page " + std::to_string(form.pages->currentIndex()));
        SavePicture(*wizard, prefix + "4-damping", faults);
        CheckFitsTheScreen("the damping page", faults);
        user.answer = ChoosesFile(QString::fromStdString(fromUtf8(saved.string())), faults, "saving the body");
        form.saveAsButton->click();
        // A file can exist before its contents are written, so its size is awaited too. The
        // existence test comes first because file_size throws for a missing file.
        WaitFor([&] { return fs::exists(saved) && fs::file_size(saved) > 0; }, 10000);
        user.answer = nullptr;
        if (!fs::exists(saved))
            faults.push_back("no MFB file was written through the save chooser");
        QApplication::processEvents();

        steps.push_back("the wizard closed");
        // Answers a question raised on closing with its "no" button; set before the click for the
        // same reason as the choosers' answers.
        user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        // On this last page the same button closes the wizard.
        form.nextButton->click();
        WaitFor([&] { return shownWizard() == nullptr; }, 5000);
        if (shownWizard())
            faults.push_back("the wizard is still open after \"Закрыть\"");
        user.answer = nullptr;
        EndThroughTheMenu();
    });
    // Done after the run, when the boxes of the whole session have been gathered.
    CheckBoxTexts(user.boxes, faults);
    EndSession(code, faults, steps);
}

class ThirdSession : public ProgramTest {};

// A suite of its own, because the screen's size is set once for a whole suite.
class ThirdSessionFullHd : public ProgramTest {
protected:
    // Static, so it hides the base's function instead of overriding it: the base's set-up has to
    // be called by hand, and the size is set before it runs.
    static void SetUpTestSuite()
    {
        UseScreen(1920, 1080);
        ProgramTest::SetUpTestSuite();
    }
};

}  // namespace

TEST_F(ThirdSession, CantileverImportedAsAFlexibleBody) { importTheCantilever("1366"); }

// The differing argument keeps this run's pictures, win4-1920-*, from overwriting those of the
// other, win4-1366-*.
TEST_F(ThirdSessionFullHd, CantileverImportedAsAFlexibleBody) { importTheCantilever("1920"); }
