// A user's fourth session with the whole program, three models one after the other: the bundled wheel on its
// PAC89 tire property file, the file attached anew in the tire template's object editor ("Новый", the file name
// from the string's classes, the file chooser), run from its command's object menu, the tire's own vertical force
// (W.Rz) plotted in a monitor, its points against those of the batch run of the same model text and, once the
// wheel has settled, against its weight m g; the same wheel standing on the bundled OpenCRG road of cobbles, the
// road's file attached anew the same way, the same checks; the bundled ball dropped onto its Kelvin-Voigt floor,
// the contact force (impact.Fn) plotted and its first peak read against the closed form of the damped spring the
// law makes of its stiffness and restitution. (The normal modes of a body on a spring, against sqrt(k/m)/2 pi,
// with the mode animated, are the second session's FrequencyViewsOfASpringMass.) Every window shown fits the
// screen's available area, at 1366 x 768 and at 1920 x 1080; pictures of each step go to the build's artifacts as
// win5-*.png.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/TextCodec.h"
#include "model/core/dmsObjectStore.h"
#include "model/vocabulary/dmsDictionary.h"
#include "model/values/ModelValues.h"
#include "model/core/TypeCodes.h"
#include "plotter/GraphView.h"
#include "plotter/PlotData.h"
#include "plotter/PlotterWindow.h"
#include "project/ResultsHistory.h"
#include "shell/files/StoredResults.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtStartup.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "tests/shell/program/ProgramWalk.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace program_walk;

constexpr double kG = 9.80665;

std::string readAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string number(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", x);
    return text;
}

// A curve as the plotting window holds it: the times and the values, in the units it shows them in.
struct Curve {
    std::vector<double> t, v;
    std::string units;
};

// The sensor plotted against time in a monitor of the plotting window, as a user asks for it (the monitor
// dialog's tree, ">>", "В окне графиков", OK); the curve the newest plotting window holds. A missing sensor, an
// empty plot or a unit other than the one awaited adds a fault.
Curve plotInAMonitor(vdFrameWindow& frame, User& user, const QString& sensor, const std::string& picture,
                     const char* unit, std::vector<std::string>& faults)
{
    const int before = int(frame.findChildren<PlotterWindow*>().size());
    user.answer = [&](QWidget& top) {
        if (top.objectName() != QStringLiteral("MonitorDialog")) {
            faults.push_back("a " + std::string(top.metaObject()->className()) + " showed for the monitor");
            User::Press(top, QMessageBox::RejectRole);
            return;
        }
        CheckFitsTheScreen("the monitor dialog", faults);
        SavePicture(top, picture + "-dialog", faults);
        auto* tree = top.findChild<QTreeWidget*>(QStringLiteral("c103"));
        QTreeWidgetItem* item = FindTreeItem(tree, [&](const QString& text) { return text == sensor; });
        if (!item) {
            faults.push_back("the monitor dialog lists no sensor \"" + Text(sensor) + "\"");
            static_cast<QDialog&>(top).reject();
            return;
        }
        tree->setCurrentItem(item);
        item->setSelected(true);
        top.findChild<QPushButton*>(QStringLiteral("c108"))->click();
        top.findChild<QCheckBox*>(QStringLiteral("c500"))->setChecked(true);
        top.findChild<QPushButton*>(QStringLiteral("c1"))->click();
    };
    frame.OnFrameCommand(1311);
    user.answer = nullptr;
    QApplication::processEvents();
    CheckFitsTheScreen("the monitor of " + Text(sensor), faults);
    SavePicture(frame, picture, faults);
    Curve curve;
    const QList<PlotterWindow*> plotters = frame.findChildren<PlotterWindow*>();
    if (int(plotters.size()) <= before || !plotters.back()->graph()) {
        faults.push_back("the monitor of " + Text(sensor) + " shows no plotting window");
        return curve;
    }
    Plot* plot = plotters.back()->graph()->plotAt(0);
    if (!plot || !plot->keys || plot->keys->empty()) {
        faults.push_back("the plotting window holds no curve of " + Text(sensor));
        return curve;
    }
    const std::size_t n = std::min(plot->keys->size(), plot->values.size());
    curve.t.assign(plot->keys->coords.begin(), plot->keys->coords.begin() + std::ptrdiff_t(n));
    curve.v.assign(plot->values.coords.begin(), plot->values.coords.begin() + std::ptrdiff_t(n));
    curve.units = Text(plot->values.displayUnits());
    if (curve.units != unit)
        faults.push_back("the curve of " + Text(sensor) + " is in \"" + curve.units + "\", not in " + unit);
    return curve;
}

// Research mode, then the command of the name run from its object menu as the user runs it; the run said to be
// over, with no error.
void runCommand(vdFrameWindow& frame, User& user, const char* name, const std::vector<std::string>& log,
                std::vector<std::string>& faults)
{
    user.answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
    if (!dmsObjectStore::Current()->IsFixed())
        frame.OnFrameCommand(1201);
    WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
    user.answer = nullptr;
    dmsPassport* command = dmsObjectStore::Current()->FindByName(name);
    const std::size_t from = log.size();
    if (!command || !objmenu::RunObjectCommandFor(10038, command))
        faults.push_back(std::string("the object menu of the command ") + name + " did not run it");
    WaitFor([] { return !vdShell_0E::Instance()->IsCalculating(); }, 120000);
    const std::string lines = LinesSince(log, from);
    if (lines.find("I: Время расчета: ") == std::string::npos || lines.find("E: ") != std::string::npos)
        faults.push_back(std::string("the run of ") + name + " is not said to be over as it should:\n" + lines);
}

// The batch form of the command line on the model (its own settings folder beside it): the run's exit code and
// what it printed.
int runBatch(const fs::path& model, const std::string& command, std::string& printed)
{
    const fs::path output = model.parent_path() / "batch-output.txt";
    const std::string line = "APPDATA='" + (model.parent_path() / "appdata").string() +
                             "' '" MEKVORA_BIN_DIR "/MekvoraSuite' '^" + model.string() + "[hide]@" + command +
                             "@1' >'" + output.string() + "' 2>&1";
    fs::create_directories(model.parent_path() / "appdata");
    const int status = std::system(line.c_str());
    printed = readAll(output);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The wheel on its tire property file: 509.858106 kg let down onto a plane road from 10 mm above the deflection
// that carries it, and a run long enough for the tire's vertical damping to settle it.
const char* const kWheelAdded = "\ncommand settle = constRK4(8 [s], 0.0005 [s], stepOut = 10);\n";
constexpr double kWheelMass = 509.858106;

// A file attached anew to the object of the name, as a user does it: the object's editor opened from its menu
// ("Редактировать"), its file's cell chosen, "Новый", the file name from the string's class menu, the file in the
// file chooser, the editor finished. Whether the object names the chosen file afterwards.
bool attachFile(const char* name, int cell, const fs::path& file, User& user, const std::string& prefix,
                std::vector<std::string>& faults, std::vector<std::string>& steps)
{
    const std::string what = std::string("the editor of ") + name;
    steps.push_back("the file of " + std::string(name) + " chosen anew in its object editor");
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    dmsPassport* object = dmsObjectStore::Current()->FindByName(name);
    if (!dictionary || !object) {
        faults.push_back(std::string("the model has no ") + name);
        return false;
    }
    // The class menu's item of the file name: its place among the type's classes.
    dmsClassList classes;
    dictionary->CollectClasses(typecode::STRING, classes, false);
    int fileName = -1;
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (classes[i]->methodCode == methodcode::VOIDdms)
            fileName = int(i);
    bool offered = false;
    objmenu::SetPicturePopupHook([&](objmenu::PicturePopup& popup) {
        SavePicture(popup, prefix + "2-" + name + "-string-classes", faults);
        for (int i = 0; i < popup.count(); ++i)
            if (popup.button(i) && popup.button(i)->objectName() == QStringLiteral("pictureItem%1").arg(fileName)) {
                offered = true;
                return fileName;
            }
        return -1;
    });
    // The editor runs until it is finished: the user's clicks in it come from the loop meanwhile.
    QTimer::singleShot(0, [&] {
        WaitFor([] { return vddesk::Desktop::Instance() && vddesk::Desktop::Instance()->isVisible(); }, 5000);
        vddesk::Desktop* desk = vddesk::Desktop::Instance();
        if (!desk || !desk->Top()) {
            faults.push_back(what + " did not open from \"Редактировать\"");
            return;
        }
        CheckFitsTheScreen(what, faults);
        SavePicture(*desk, prefix + "2-" + name + "-editor", faults);
        if (!desk->SelectParameter(cell))
            faults.push_back(what + " has no cell " + std::to_string(cell));
        user.answer =
            ChoosesFile(QString::fromStdString(fromUtf8(file.string())), faults, "choosing a file in " + what);
        if (auto* create = desk->findChild<QPushButton*>(QStringLiteral("c419")))
            create->click();
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        QApplication::processEvents();
        user.answer = nullptr;
        if (!offered)
            faults.push_back("\"Новый\" on the file cell offered no file name in the string's class menu");
        if ((desk = vddesk::Desktop::Instance())) {
            SavePicture(*desk, prefix + "2-" + name + "-editor-file", faults);
            if (desk->Top() && !desk->FinishCommand())
                faults.push_back(what + " did not finish with the new file");
        }
        while (vddesk::Desktop::Instance() && vddesk::Desktop::Instance()->Top())
            vddesk::Desktop::Instance()->CancelCommand();
    });
    objmenu::SetPopupHook([](QMenu&) { return 10006; });
    objmenu::ShowObjectPopupMenu(object, "refBook");
    objmenu::SetPopupHook({});
    objmenu::SetPicturePopupHook({});
    QApplication::processEvents();
    auto* named = dynamic_cast<dmsString*>(dmsObjectStore::Current()->FindByName(name)->GetParam(cell));
    const std::string now = named ? named->Text() : std::string();
    std::fprintf(stderr, "the file of %s: %s\n", name, now.c_str());
    if (now.find(file.filename().string()) == std::string::npos) {
        faults.push_back("after " + what + " it names \"" + now + "\", not the chosen " + file.filename().string());
        return false;
    }
    return true;
}

void wheelSession(const fs::path& model, const std::string& road, User& user, const std::vector<std::string>& log,
                  const std::string& prefix, std::vector<std::string>& faults, std::vector<std::string>& steps)
{
    vdFrameWindow* frame = FrameFillingTheScreen();
    CheckFitsTheScreen("the wheel on the " + road + " road opened", faults);
    SavePicture(*frame, prefix + "1-wheel-" + road, faults);
    // The file is attached anew, a copy of the bundled one under another name (the tire's on the plane road, the
    // road's on the cobbles), and the bundled one put aside while the windows run: the run reads the attached one.
    const bool plane = road == "plane";
    const fs::path bundled = model.parent_path() / (plane ? "wheel-pac89.tir" : "roads.crg");
    const bool attached =
        attachFile(plane ? "P" : "R", plane ? 0 : 1, model.parent_path() / (plane ? "my-tire.tir" : "my-cobbles.crg"),
                   user, prefix, faults, steps);
    if (attached)
        fs::rename(bundled, fs::path(bundled.string() + ".aside"));
    steps.push_back("the wheel on the " + road + " road run from its command's menu");
    runCommand(*frame, user, "settle", log, faults);
    SavePicture(*frame, prefix + "2-wheel-" + road + "-run", faults);
    steps.push_back("the tire's vertical force plotted");
    const Curve fz =
        plotInAMonitor(*frame, user, QStringLiteral("Rz"), prefix + "3-wheel-" + road + "-monitor", "[N]", faults);
    if (fz.t.empty())
        return;

    // The same model text run by the batch form of the command line: its stored frames give the tire's force at
    // the same times as the monitor shows.
    steps.push_back("the batch run of the same model text");
    // The model text names the bundled file, of the same text as the attached one.
    if (attached)
        fs::rename(fs::path(bundled.string() + ".aside"), bundled);
    std::string printed;
    const int code = runBatch(model, "settle", printed);
    const std::string said = "I: Результаты расчёта сохранены: ";
    const auto at = printed.find(said);
    if (code != 0 || at == std::string::npos) {
        faults.push_back("the batch run ended with " + std::to_string(code) + ":\n" + printed);
    } else {
        const std::string cache = printed.substr(at + said.size(), printed.find('\n', at) - at - said.size());
        std::vector<std::vector<double>> values;
        std::vector<double> times;
        if (!OpenResultsFile(*vdManager_5s::Current(), cache) || !vdManager_5s::Current()->History()) {
            faults.push_back("the batch run's results " + cache + " do not open");
        } else {
            vdManager_5s::Current()->History()->CollectSensorHistories({"W.Rz"}, values, times);
            std::size_t differ = 0;
            double worst = 0;
            if (values.size() != 1 || values[0].size() != fz.v.size() || times.size() != fz.t.size()) {
                faults.push_back("the batch run stored " + std::to_string(times.size()) +
                                 " frames, the monitor shows " + std::to_string(fz.t.size()) + " points");
            } else {
                for (std::size_t i = 0; i < times.size(); ++i) {
                    const double gap = std::abs(values[0][i] - fz.v[i]);
                    worst = std::max(worst, gap);
                    if (std::abs(times[i] - fz.t[i]) > 1e-12 || gap > 1e-9 * std::abs(values[0][i]) + 1e-9)
                        ++differ;
                }
                std::fprintf(stderr, "batch: %zu frames, the monitor's points up to %g N from them\n", times.size(),
                             worst);
                if (differ)
                    faults.push_back(std::to_string(differ) + " of the monitor's points differ from the batch run's, " +
                                     "by up to " + number(worst) + " N");
            }
        }
    }

    // Settled: the last half second carries the weight, 5000 N.
    double sum = 0, low = 1e300, high = -1e300;
    int count = 0;
    for (std::size_t i = 0; i < fz.t.size(); ++i)
        if (fz.t[i] >= fz.t.back() - 0.5) {
            sum += fz.v[i];
            low = std::min(low, fz.v[i]);
            high = std::max(high, fz.v[i]);
            ++count;
        }
    const double weight = kWheelMass * kG;
    const double settled = count ? sum / count : 0;
    std::fprintf(stderr, "wheel: %zu points to %g s, last half second %g..%g N, mean %g N; m g %g N\n", fz.t.size(),
                 fz.t.back(), low, high, settled, weight);
    if (std::abs(fz.t.back() - 8) > 1e-6)
        faults.push_back("the tire's curve ends at " + number(fz.t.back()) + " s, the run at 8 s");
    if (std::abs(settled - weight) > 2e-3 * weight || high - low > 2e-3 * weight)
        faults.push_back("the settled wheel's tire carries " + number(low) + ".." + number(high) + " N, its weight " +
                         number(weight) + " N");
}

// The ball of 1 kg dropped from 20 cm onto its floor, and a run of its first impact alone (the ball is back in
// the air after it until 0.4 s). The step is a tenth of the example's: the force jumps by c v0 = 270 N as the
// contact begins within a step, which costs the example's 0.1 ms step 0.3 % of the peak (1.5 N), 10 us 0.005 %.
const char* const kBallAdded = "\ncommand look = constRK4(0.3 [s], 0.00001 [s]);\n";

// The first impact's peak force in closed form: the ball meets the floor at v0 = sqrt(2 g h) and the law is the
// damped spring m x'' + c x' + k x = m g (x the floor's deformation) with k = 1e5 N/m and c = 2 L sqrt(k m /
// (L^2 + pi^2)), L = ln(1 / e), the damping the law makes of the restitution e = 0.5; the force k x + c x' is
// largest where its derivative vanishes, found here on a grid of 1e-8 s over the half period of contact.
double ballPeakForce()
{
    const double m = 1, k = 1e5, e = 0.5, h = 0.2;
    const double L = std::log(1 / e);
    const double c = 2 * L * std::sqrt(k * m / (L * L + M_PI * M_PI));
    const double v0 = std::sqrt(2 * kG * h);
    const double sigma = c / (2 * m), wd = std::sqrt(k / m - sigma * sigma), xs = m * kG / k;
    const double a = -xs, b = (v0 + sigma * a) / wd;
    double peak = 0;
    for (double t = 0; t < M_PI / wd; t += 1e-8) {
        const double decay = std::exp(-sigma * t), cs = std::cos(wd * t), sn = std::sin(wd * t);
        const double x = xs + decay * (a * cs + b * sn);
        const double v = decay * ((-sigma * a + wd * b) * cs + (-sigma * b - wd * a) * sn);
        peak = std::max(peak, k * x + c * v);
    }
    return peak;
}

void ballSession(User& user, const std::vector<std::string>& log, const std::string& prefix,
                 std::vector<std::string>& faults, std::vector<std::string>& steps)
{
    vdFrameWindow* frame = FrameFillingTheScreen();
    CheckFitsTheScreen("the ball opened", faults);
    SavePicture(*frame, prefix + "4-ball", faults);
    steps.push_back("the ball dropped from its command's menu");
    runCommand(*frame, user, "look", log, faults);
    SavePicture(*frame, prefix + "5-ball-run", faults);
    steps.push_back("the contact force plotted");
    const Curve force = plotInAMonitor(*frame, user, QStringLiteral("Fn"), prefix + "6-ball-monitor", "[N]", faults);
    if (force.t.empty())
        return;
    // Out of contact the force has no value and the curve a gap.
    double peak = -1, when = 0;
    for (std::size_t i = 0; i < force.v.size(); ++i)
        if (force.v[i] > peak) {
            peak = force.v[i];
            when = force.t[i];
        }
    const double expected = ballPeakForce();
    std::fprintf(stderr, "ball: %zu points to %g s, peak %g N at %g s; closed form %g N\n", force.t.size(),
                 force.t.back(), peak, when, expected);
    if (!(std::abs(peak - expected) <= 5e-4 * expected))
        faults.push_back("the contact force's peak is " + number(peak) + " N, the closed form " + number(expected) +
                         " N");
    // It comes a little after the ball meets the floor, at sqrt(2 h / g) = 0.2019 s, within the contact's 10 ms.
    if (!(when > 0.2019 && when < 0.2119))
        faults.push_back("the contact force's peak comes at " + number(when) + " s");
}

}  // namespace

namespace {

void fourthSession(const std::string& screen)
{
    mekvora::test::TempDir dir;
    std::vector<std::string> faults, steps, log;
    const fs::path wheel = dir.path() / "wheel-pac89.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "wheel-pac89.tir", dir.path() / "wheel-pac89.tir");
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "wheel-pac89.tir", dir.path() / "my-tire.tir");
    const std::string wheelText = readAll(fs::path(MEKVORA_EXAMPLES) / "wheel-pac89.mlr");
    std::ofstream(wheel, std::ios::binary) << wheelText << kWheelAdded;
    // The same wheel standing on the bundled OpenCRG road of cobbles (the road's file beside the model): whatever
    // the cobbles under it, the settled tire carries the weight.
    const fs::path cobbled = dir.path() / "wheel-cobbles.mlr";
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "roads.crg", dir.path() / "roads.crg");
    fs::copy_file(fs::path(MEKVORA_EXAMPLES) / "roads.crg", dir.path() / "my-cobbles.crg");
    {
        std::string text = wheelText;
        const std::string plane = "road R = plane(N, 10 [m], 4 [m]);";
        if (const auto at = text.find(plane); at != std::string::npos)
            text.replace(at, plane.size(), "road R = openCRG(N, \"roads.crg\");");
        else
            faults.push_back("the bundled wheel has no plane road to replace");
        std::ofstream(cobbled, std::ios::binary) << text << kWheelAdded;
    }

    const std::string prefix = "win5-" + screen + "-";
    StartSession(log);
    // The user's answers come from the loop of the program's run: each run has its own.
    auto user = std::make_unique<User>(true);
    const int code = RunOnceShown(fromUtf8(wheel.string()), [&] {
        wheelSession(wheel, "plane", *user, log, prefix, faults, steps);
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    });
    EXPECT_EQ(code, 0);
    CheckBoxTexts(user->boxes, faults);

    startQt();
    user = std::make_unique<User>(true);
    const int cobbledCode = RunOnceShown(fromUtf8(cobbled.string()), [&] {
        wheelSession(cobbled, "cobbles", *user, log, prefix, faults, steps);
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    });
    EXPECT_EQ(cobbledCode, 0);
    CheckBoxTexts(user->boxes, faults);

    const fs::path ball = dir.path() / "contact-ball.mlr";
    std::ofstream(ball, std::ios::binary) << readAll(fs::path(MEKVORA_EXAMPLES) / "contact-ball.mlr") << kBallAdded;
    startQt();
    user = std::make_unique<User>(true);
    const int ballCode = RunOnceShown(fromUtf8(ball.string()), [&] {
        ballSession(*user, log, prefix, faults, steps);
        user->answer = [](QWidget& top) { User::Press(top, QMessageBox::NoRole); };
        EndThroughTheMenu();
    });
    CheckBoxTexts(user->boxes, faults);
    EndSession(ballCode, faults, steps);
}

class FourthSession : public ProgramTest {};

class FourthSessionFullHd : public ProgramTest {
protected:
    static void SetUpTestSuite()
    {
        UseScreen(1920, 1080);
        ProgramTest::SetUpTestSuite();
    }
};

}  // namespace

TEST_F(FourthSession, WheelBallAndSpringFromTheWindows) { fourthSession("1366"); }

TEST_F(FourthSessionFullHd, WheelBallAndSpringFromTheWindows) { fourthSession("1920"); }
