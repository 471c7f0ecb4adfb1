// The frame opens a monitor of the pendulum's angle through its new-monitor command; the monitor follows the
// dynamics run point by point and, opened again after it, is rebuilt from the results with the same rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <string>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <functional>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QRegularExpression>
#include <QDialogButtonBox>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>

#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"
#include "model/tables/Table.h"
#include "shell/monitors/core/CurveSet.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/journal/TableEditor.h"
#include "shell/monitors/window/CurveTransfer.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/monitors/window/MonitorSettings.h"
#include "shell/monitors/window/PlotterHooks.h"
#include "plotter/GraphView.h"
#include "plotter/PlotData.h"
#include "plotter/PlotterWindow.h"
#include "plotter/ValuesTable.h"
#include "plotter/Window.h"
#include "shell/monitors/window/PictureExport.h"
#include "shell/ProjectLife.h"
#include "shell/files/FilesCommands.h"
#include "shell/files/StoredResults.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/vdManager_5s.h"
#include "tests/shell/platform/FrameFixture.h"

namespace {

// The small-angle swing of 1 kg at 1 m with central inertia 1e-3 kg m² let go at 0.05 rad:
// ω = √(g·m·l / (m·l² + J)) = √(9.80665 / 1.001) = 3.12999… rad/s.
double angleAt(double t) { return 0.05 * std::cos(std::sqrt(9.80665 / 1.001) * t); }
// Over longer runs the swing's period grows with its amplitude: ω (1 − θ0²/16) to first order (Lindstedt).
double largeAngleAt(double t) { return 0.05 * std::cos(std::sqrt(9.80665 / 1.001) * (1 - 0.05 * 0.05 / 16) * t); }

// Counts the recorded frames of a run and notes the monitor's rows at one of them.
struct FrameProbe : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
    {
        if (message != 6034)
            return;
        if (++frames != 100 || !watched || !watched->diagram)
            return;
        monitors::TableDiagram& d = *watched->diagram;
        rowsAtFrame100 = d.RowCount();
        // The curve's pixels in the plot, left and right of the newest point's time.
        const QImage picture = d.BackingImage();
        const double t = *d.ArgumentPtr(1, d.RowCount() - 1);
        const auto& axis = d.ArgumentAxis();
        const monitors::PlotArea plot = d.Plot();
        const double w = picture.width();
        const int now = int((plot.left + (t - axis.low) / (axis.high - axis.low) * (plot.right - plot.left)) * w);
        const int right = int(plot.right * w) - 3;
        const QRgb pen = qRgb(0, 0, 0);
        // World y runs up from the bottom of the image, in units of its width.
        const double base = 2 * std::floor(picture.height() / 2.0);
        const int top = int(base - plot.top * w) + 3;
        const int bottom = int(base - plot.bottom * w) - 3;
        for (int y = std::max(top, 0); y < std::min(bottom, picture.height()); ++y) {
            for (int x = int(plot.left * w) + 3; x < right; ++x) {
                if (picture.pixel(x, y) != pen)
                    continue;
                if (x <= now + 1)
                    ++penLeft;
                else
                    ++penRight;
            }
        }
    }
    int penLeft = 0;
    int penRight = 0;
    vdmon::monitor* watched = nullptr;
    int frames = 0;
    std::int64_t rowsAtFrame100 = -1;
};

class MonitorFrame : public FrameFixture {
protected:
    void SetUp() override
    {
        MakeFrame();
        vdmon::InstallMonitorCommands();
    }
    // A copy of the test model of that name in the temporary folder; its path.
    std::string FixtureCopy(const char* name = "pendulum-small.mlr")
    {
        const auto copy = dir.path() / name;
        std::filesystem::copy_file(std::filesystem::path(MONITOR_TEST_DATA) / name, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        return fromUtf8(copy.string());
    }
    // The new-monitor dialog answered with the sensors whose names are given checked, asking for a graph monitor
    // (500) when `graph` is set.
    void ChooseInDialog(const std::vector<QString>& names, bool graph = false)
    {
        vdwin::setModalHook([this, names, graph](QDialog& dialog) {
            if (dialog.objectName() != "MonitorDialog")
                return int(QMessageBox::Ok);
            dialogSeen = true;
            offered = TreeLeaves(dialog, "c103");
            for (const QString& name : names)
                PickInDialog(dialog, "c103", name);
            if (graph)
                dialog.findChild<QCheckBox*>("c500")->setChecked(true);
            dialog.accept();
            return dialog.result();
        });
    }
    // The new-monitor dialog answered with the sensor of that name as its curve and as its argument.
    static void ChooseAgainstItself(const QString& name)
    {
        vdwin::setModalHook([name](QDialog& dialog) {
            if (dialog.objectName() != "MonitorDialog")
                return int(QMessageBox::Ok);
            PickInDialog(dialog, "c103", name);
            PickInDialog(dialog, "c111", name);
            dialog.accept();
            return dialog.result();
        });
    }
    // The sensors a tree of "MonitorDialog" offers, its branches opened.
    static std::vector<std::string> TreeLeaves(QDialog& dialog, const char* treeName)
    {
        std::vector<std::string> out;
        auto* tree = dialog.findChild<QTreeWidget*>(treeName);
        std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
            item->setExpanded(true);
            if (item->childCount() == 0 && item->parent())
                out.push_back(item->text(0).toStdString());
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
        };
        if (tree && tree->topLevelItemCount() > 0)
            walk(tree->topLevelItem(0));
        return out;
    }
    // The item of that name made current in the tree and added (108) to the tree's list.
    static void PickInDialog(QDialog& dialog, const char* treeName, const QString& name)
    {
        auto* tree = dialog.findChild<QTreeWidget*>(treeName);
        ASSERT_NE(tree, nullptr);
        dialog.findChild<QRadioButton*>(QString(treeName) == "c111" ? "c105" : "c104")->setChecked(true);
        const QList<QTreeWidgetItem*> hits = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(hits.isEmpty()) << name.toStdString();
        tree->setCurrentItem(hits.front());
        dialog.findChild<QPushButton*>("c108")->click();
    }
    vdmon::MonitorWindow* ActiveMonitor() const
    {
        const auto monitors = vdmon::OpenMonitors();
        return monitors.empty() ? nullptr : monitors.back();
    }
    bool dialogSeen = false;
    std::vector<std::string> offered;
};

TEST_F(MonitorFrame, FollowsTheRunAndMatchesItsRebuild)
{
    OpenThroughMenu(FixtureCopy());
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText() << ::testing::PrintToString(boxes);
    // The new-monitor command is offered in the research mode.
    frame->action(1201)->trigger();
    ASSERT_TRUE(frame->action(1311)->isEnabled());
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    EXPECT_TRUE(dialogSeen);
    // Unnamed sensors are not offered.
    EXPECT_TRUE(std::find(offered.begin(), offered.end(), "angle") != offered.end());
    EXPECT_TRUE(std::find(offered.begin(), offered.end(), "[*]") == offered.end());
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr) << OutputText() << ::testing::PrintToString(boxes);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_NE(m.diagram, nullptr);
    EXPECT_EQ(m.diagram->RowCount(), 0);

    FrameProbe probe;
    probe.watched = &m;
    shell->AddBroadcastListener(&probe);
    frame->action(1204)->trigger();
    shell->RemoveBroadcastListener(&probe);
    EXPECT_EQ(probe.frames, 201);
    // While the run went on the monitor had some rows, not all.
    EXPECT_GE(probe.rowsAtFrame100, 1);
    EXPECT_LT(probe.rowsAtFrame100, 201);
    // The first curve is drawn in the palette's first colour (black on the white background), only left of
    // the time reached.
    ASSERT_EQ(m.diagram->Pens()[1].colour & 0xffffff, 0);
    EXPECT_GT(probe.penLeft, 0);
    EXPECT_EQ(probe.penRight, 0);
    ASSERT_NE(m.diagram, nullptr);
    const std::int64_t rows = m.diagram->RowCount();
    ASSERT_EQ(rows, 201) << *m.diagram->ArgumentPtr(1, 1) << " " << *m.diagram->ArgumentPtr(1, rows - 1);
    std::vector<std::pair<double, double>> live;
    for (std::int64_t r = 0; r < rows; ++r) {
        const double t = *m.diagram->ArgumentPtr(1, r);
        const double phi = *m.diagram->ValuePtr(1, r);
        live.emplace_back(t, phi);
        EXPECT_NEAR(phi, angleAt(t), 1e-4) << "t = " << t;
    }
    EXPECT_NEAR(live.back().first, 2.0, 1e-9);

    // Closed and opened again: rebuilt from the history, the same rows.
    window->CloseMonitor();
    QApplication::processEvents();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* again = ActiveMonitor();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->Monitor()->diagram, nullptr);
    ASSERT_EQ(again->Monitor()->diagram->RowCount(), rows);
    // The times are the same; the angles agree to rounding (the frames restore the joint's state and the
    // sensor is evaluated again from it).
    double largest = 0;
    for (std::int64_t r = 0; r < rows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        EXPECT_EQ(*again->Monitor()->diagram->ArgumentPtr(1, r), live[k].first);
        largest = std::max(largest, std::abs(*again->Monitor()->diagram->ValuePtr(1, r) - live[k].second));
    }
    EXPECT_LE(largest, 1e-12);
}

// The link driven round its hinge, γ = 5 t² (20 rad, over three turns, at 2 s): a monitor of the angle and of a
// second name for "gamma" rebuilt from the stored frames has the live rows to the bit. Each frame's angle is
// counted from the frame's own stored angle, not from the last one of the run (20 rad), which gave rows 2π·k
// off or refused (18, 47); the second name is recorded as the sensor it stands for (it rebuilt as zeros).
TEST_F(MonitorFrame, AHingeTurningSeveralTimesIsRebuiltToTheBit)
{
    std::ifstream in(std::filesystem::path(MONITOR_TEST_DATA) / "pendulum-small.mlr");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string sensor = "sensor angle = phi0 + hinge.gamma;";
    ASSERT_NE(text.find(sensor), std::string::npos);
    text.replace(text.find(sensor), sensor.size(),
                 sensor + "\nsensor turned = hinge.gamma;\nfunction turn(t[s]) = 5 [rad/s2] * #t * #t;\n"
                          "motion drive = ideal2(turn, hinge.gamma, time);");
    const auto path = dir.path() / "spinning.mlr";
    std::ofstream(path) << text;
    OpenThroughMenu(fromUtf8(path.string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText() << ::testing::PrintToString(boxes);
    frame->action(1201)->trigger();
    ChooseInDialog({"angle", "turned"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    ASSERT_NE(window->Monitor()->diagram, nullptr);
    monitors::TableDiagram& live = *window->Monitor()->diagram;
    ASSERT_EQ(live.RowCount(), 201) << OutputText();
    for (std::int64_t r = 0; r < live.RowCount(); ++r) {
        const double t = *live.ArgumentPtr(1, r);
        ASSERT_NEAR(*live.ValuePtr(1, r), 0.05 + 5 * t * t, 1e-6) << "t = " << t;
        ASSERT_NEAR(*live.ValuePtr(2, r), 5 * t * t, 1e-6) << "t = " << t;
    }
    ChooseInDialog({"angle", "turned"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* again = ActiveMonitor();
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, window);
    ASSERT_NE(again->Monitor()->diagram, nullptr);
    monitors::TableDiagram& rebuilt = *again->Monitor()->diagram;
    ASSERT_EQ(rebuilt.RowCount(), 201);
    for (std::int64_t r = 0; r < rebuilt.RowCount(); ++r) {
        EXPECT_EQ(*rebuilt.ArgumentPtr(1, r), *live.ArgumentPtr(1, r));
        for (int curve : {1, 2})
            EXPECT_EQ(*rebuilt.ValuePtr(curve, r), *live.ValuePtr(curve, r))
                << "curve " << curve << ", t = " << *live.ArgumentPtr(1, r);
    }
}

// The ball of the aerodynamics example falling in still air: its drag element's own sensors (the speed against
// the air and the Mach number) opened in a monitor after the run follow the run, v = vt tanh(g t / vt) with
// vt = sqrt(2 m g / (rho S cx)) and M = v / a. They showed the speed and the Mach number the run ended at, one
// flat line over the whole run.
TEST_F(MonitorFrame, AnAerodynamicElementsSensorsOpenedAfterTheRunFollowTheFall)
{
    const auto path = dir.path() / "aero.mlr";
    std::filesystem::copy_file(std::filesystem::path(MEKVORA_EXAMPLES) / "aero.mlr", path,
                               std::filesystem::copy_options::overwrite_existing);
    OpenThroughMenu(fromUtf8(path.string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText() << ::testing::PrintToString(boxes);
    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ChooseInDialog({"velocity", "Mach"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr) << OutputText();
    ASSERT_NE(window->Monitor()->diagram, nullptr);
    monitors::TableDiagram& rows = *window->Monitor()->diagram;
    ASSERT_GE(rows.RowCount(), 11) << OutputText();
    const double g = 9.80665;
    const double vt = std::sqrt(2 * 1.0 * g / (1.225 * 0.1 * 1.0));
    double last = -1;
    for (std::int64_t r = 0; r < rows.RowCount(); ++r) {
        const double t = *rows.ArgumentPtr(1, r);
        const double v = vt * std::tanh(g * t / vt);
        EXPECT_NEAR(*rows.ValuePtr(1, r), v, 1e-6 * vt) << "t = " << t;
        EXPECT_NEAR(*rows.ValuePtr(2, r), v / 340, 1e-6 * vt / 340) << "t = " << t;
        last = t;
    }
    EXPECT_GT(last, 0.5);
}

// A project whose hinge is driven over time, γ = 5 t², taken into research mode after a run of 2 s of another
// project: its initial conditions are solved at its own start, t = 0 (γ = 0), and its monitor starts at the
// angle φ0 = 0.05 rad. They were solved at the 2 s the other run left (γ = 20 rad against a start of 0), which
// failed, and the project stayed out of research mode.
TEST_F(MonitorFrame, AProjectDrivenOverTimeAssemblesAtItsStartAfterAnotherProjectsRun)
{
    OpenThroughMenu(FixtureCopy());
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ASSERT_NEAR(currentModelTime, 2.0, 1e-9) << OutputText();

    std::ifstream in(std::filesystem::path(MONITOR_TEST_DATA) / "pendulum-small.mlr");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string sensor = "sensor angle = phi0 + hinge.gamma;";
    ASSERT_NE(text.find(sensor), std::string::npos);
    text.replace(text.find(sensor), sensor.size(),
                 sensor + "\nfunction turn(t[s]) = 5 [rad/s2] * #t * #t;\n"
                          "motion drive = ideal2(turn, hinge.gamma, time);");
    const auto path = dir.path() / "driven.mlr";
    std::ofstream(path) << text;
    OpenThroughMenu(fromUtf8(path.string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    ASSERT_NE(dmsObjectStore::Current(), nullptr);
    EXPECT_TRUE(dmsObjectStore::Current()->IsFixed()) << OutputText();
    EXPECT_EQ(currentModelTime, 0.0);
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr) << OutputText();
    frame->action(1204)->trigger();
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.RowCount(), 201) << OutputText();
    EXPECT_NEAR(*d.ValuePtr(1, 0), 0.05, 1e-9);
    // γ = 5 t² at 1 s and at 2 s.
    EXPECT_NEAR(*d.ValuePtr(1, 100), 0.05 + 5.0, 1e-6);
    EXPECT_NEAR(*d.ValuePtr(1, 200), 0.05 + 20.0, 1e-6);
}

// After a run of 2 s the monitor shows the run: a resize of the window keeps the axes it ended on, and the
// rescale button fits them to the data (0 .. 2 s in ten steps of 0.2 s; the angle ±0.05 rad). Both used to
// widen the axes ahead of a newest point as while the run went on, to 0 .. 5 s, the curve in two fifths.
TEST_F(MonitorFrame, AfterTheRunAResizeAndTheRescaleButtonShowTheRunsRange)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    QApplication::processEvents();
    vdmon::monitor& m = *window->Monitor();
    ASSERT_NE(m.diagram, nullptr);
    ASSERT_EQ(m.diagram->RowCount(), 201);
    auto expectTheRun = [&](const char* when) {
        const auto& x = m.diagram->ArgumentAxis();
        EXPECT_FLOAT_EQ(x.low, 0.0f) << when;
        EXPECT_FLOAT_EQ(x.high, 2.0f) << when;
        const auto& y = m.diagram->CurveAxis(0);
        EXPECT_LE(y.low, -0.0499f) << when;
        EXPECT_GE(y.high, 0.0499f) << when;
        EXPECT_LE(y.high - y.low, 0.1f + 1e-6f) << when;
    };
    expectTheRun("after the run");
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        frame->resize(size);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
            sub->showMaximized();
        QApplication::processEvents();
        expectTheRun("resized");
    }
    QAction* rescale = nullptr;
    for (QAction* action : window->Bar()->actions())
        if (action->data().toInt() == 214)
            rescale = action;
    ASSERT_NE(rescale, nullptr);
    rescale->trigger();
    expectTheRun("rescaled");
    EXPECT_FALSE(m.diagram->Options().autoScale);
}

TEST_F(MonitorFrame, NoSensorChosenOpensNoMonitor)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({});
    frame->action(1311)->trigger();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(vdmon::OpenMonitors().empty());
}

// Leaving the research mode hides the monitor's window; entering it again shows it.
TEST_F(MonitorFrame, TheMonitorHidesOutsideTheResearchMode)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->isVisible());
    frame->action(1210)->trigger();
    EXPECT_FALSE(sub->isVisible());
    frame->action(1201)->trigger();
    EXPECT_TRUE(sub->isVisible());
    ASSERT_NE(window->Monitor()->diagram, nullptr);
}

// The run on a worker thread: its frames reach the monitor on the frame's thread, every one.
TEST_F(MonitorFrame, FollowsARunOnAWorkerThread)
{
    SetBackgroundThreadsEnabledForTesting(true);
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    SetBackgroundThreadsEnabledForTesting(false);
    vdmon::monitor& m = *window->Monitor();
    ASSERT_EQ(m.diagram->RowCount(), 201);
    for (std::int64_t r = 0; r < 201; ++r)
        EXPECT_NEAR(*m.diagram->ValuePtr(1, r), angleAt(*m.diagram->ArgumentPtr(1, r)), 1e-4);
}

// A background given to all monitors reaches the open ones and those opened afterwards; closing the
// project's monitors leaves none of them.
TEST_F(MonitorFrame, AllMonitorsTakeTheBackgroundAndCloseTogether)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    ASSERT_EQ(vdmon::OpenMonitors().size(), 2u);
    const std::uint32_t green = 0x00ff00;  // 0x00BBGGRR
    vdmon::SetMonitorsBackground(green);
    for (vdmon::MonitorWindow* window : vdmon::OpenMonitors()) {
        ASSERT_NE(window->Monitor()->diagram, nullptr);
        EXPECT_EQ(window->Monitor()->diagram->BackgroundColor(), int(green));
        EXPECT_EQ(window->PictureImage().pixel(1, 1) & 0xffffff, 0x00ff00u);
    }
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    ASSERT_EQ(vdmon::OpenMonitors().size(), 3u);
    EXPECT_EQ(vdmon::OpenMonitors().back()->Monitor()->diagram->BackgroundColor(), int(green));
    vdmon::SetMonitorsBackground(0xffffff);
    vdmon::CloseProjectMonitors();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vdmon::OpenMonitors().empty());
    EXPECT_EQ(vdmon::CurrentMonitor(), nullptr);
}

// A second run in the research mode goes on from where the first ended, and the history keeps both: the monitor
// goes on with its rows, as a rebuild has them. A run after the results were deleted (1121) starts them afresh.
TEST_F(MonitorFrame, RowsFollowTheHistoryOverTwoRunsAndADeletion)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    frame->action(1204)->trigger();
    ResultsHistory* history = vdManager_5s::Current()->History();
    ASSERT_NE(history, nullptr);
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(std::uint64_t(d.RowCount()), history->FrameCount());
    ASSERT_EQ(d.RowCount(), 402);
    for (std::int64_t r = 1; r < d.RowCount(); ++r)
        ASSERT_GE(*d.ArgumentPtr(1, r), *d.ArgumentPtr(1, r - 1)) << r;
    EXPECT_NEAR(*d.ArgumentPtr(1, 401), 4.0, 1e-9);
    for (std::int64_t r = 0; r < d.RowCount(); ++r)
        EXPECT_NEAR(*d.ValuePtr(1, r), largeAngleAt(*d.ArgumentPtr(1, r)), 1e-4) << r;

    // The results deleted (the question answered yes), then a third run: 201 rows from 4 s to 6 s.
    ASSERT_TRUE(frame->action(1121) != nullptr);
    frame->action(1121)->trigger();
    ASSERT_EQ(history->FrameCount(), 0u);
    frame->action(1204)->trigger();
    ASSERT_EQ(history->FrameCount(), 201u);
    ASSERT_EQ(d.RowCount(), 201);
    EXPECT_NEAR(*d.ArgumentPtr(1, 0), 4.0, 1e-9);
    EXPECT_NEAR(*d.ArgumentPtr(1, 200), 6.0, 1e-9);
    for (std::int64_t r = 0; r < d.RowCount(); ++r)
        EXPECT_NEAR(*d.ValuePtr(1, r), largeAngleAt(*d.ArgumentPtr(1, r)), 1e-4) << r;
}

// A run stopped at its 100th frame leaves the monitor the rows recorded until then, and a monitor opened
// afterwards is rebuilt with the same rows. The model's start angle changed to 0.1 rad in its file and the
// project closed and opened again, a new run shows the new swing, 0.1 cos(ω (1 − 0.1²/16) t), not the old one's rows.
TEST_F(MonitorFrame, AStoppedRunAndAChangedModelsRunShowTheirOwnRows)
{
    const std::string path = FixtureCopy();
    OpenThroughMenu(path);
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    struct Stopper : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
        {
            if (message == 6034 && ++frames == 100)
                vdShell_0E::Instance()->StopCalculation();
        }
        int frames = 0;
    } stopper;
    shell->AddBroadcastListener(&stopper);
    frame->action(1204)->trigger();
    shell->RemoveBroadcastListener(&stopper);
    ResultsHistory* history = vdManager_5s::Current()->History();
    ASSERT_NE(history, nullptr);
    const std::uint64_t kept = history->FrameCount();
    ASSERT_GE(kept, 100u);
    ASSERT_LT(kept, 201u);
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(std::uint64_t(d.RowCount()), kept);
    for (std::int64_t r = 0; r < d.RowCount(); ++r)
        EXPECT_NEAR(*d.ValuePtr(1, r), angleAt(*d.ArgumentPtr(1, r)), 1e-4) << r;
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* rebuilt = ActiveMonitor();
    ASSERT_NE(rebuilt, window);
    ASSERT_EQ(rebuilt->Monitor()->diagram->RowCount(), d.RowCount());
    for (std::int64_t r = 0; r < d.RowCount(); ++r) {
        EXPECT_EQ(*rebuilt->Monitor()->diagram->ArgumentPtr(1, r), *d.ArgumentPtr(1, r)) << r;
        EXPECT_NEAR(*rebuilt->Monitor()->diagram->ValuePtr(1, r), *d.ValuePtr(1, r), 1e-12) << r;
    }

    // The start angle doubled in the file and the project opened again.
    frame->action(1210)->trigger();
    std::string text;
    {
        std::ifstream in(std::filesystem::path(toUtf8(path)));
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string from = "scalar phi0 = 0.05 [rad];";
    ASSERT_NE(text.find(from), std::string::npos);
    text.replace(text.find(from), from.size(), "scalar phi0 = 0.1 [rad];");
    {
        std::ofstream out(std::filesystem::path(toUtf8(path)), std::ios::trunc);
        out << text;
    }
    frame->action(1111)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(vdManager_5s::Current(), nullptr);
    OpenThroughMenu(path);
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    const double omega = std::sqrt(9.80665 / 1.001) * (1 - 0.1 * 0.1 / 16);
    for (vdmon::MonitorWindow* open : vdmon::OpenMonitors()) {
        ASSERT_NE(open->Monitor()->diagram, nullptr);
        // Whatever a monitor kept is of the model as it is now, not of the run before the change.
        for (std::int64_t r = 0; r < open->Monitor()->diagram->RowCount(); ++r)
            EXPECT_NEAR(*open->Monitor()->diagram->ValuePtr(1, r),
                        0.1 * std::cos(omega * *open->Monitor()->diagram->ArgumentPtr(1, r)), 2e-4)
                << r;
    }
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* fresh = ActiveMonitor();
    ASSERT_NE(fresh, nullptr);
    frame->action(1204)->trigger();
    monitors::TableDiagram& n = *fresh->Monitor()->diagram;
    ASSERT_EQ(n.RowCount(), 201) << OutputText();
    EXPECT_NEAR(*n.ArgumentPtr(1, 0), 0.0, 1e-12);
    EXPECT_NEAR(*n.ArgumentPtr(1, 200), 2.0, 1e-9);
    for (std::int64_t r = 0; r < n.RowCount(); ++r)
        EXPECT_NEAR(*n.ValuePtr(1, r), 0.1 * std::cos(omega * *n.ArgumentPtr(1, r)), 2e-4) << r;
    // Opened again after the run: rebuilt with the same rows.
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* again = ActiveMonitor();
    ASSERT_NE(again, fresh);
    ASSERT_EQ(again->Monitor()->diagram->RowCount(), 201);
    for (std::int64_t r = 0; r < 201; r += 20)
        EXPECT_NEAR(*again->Monitor()->diagram->ValuePtr(1, r), *n.ValuePtr(1, r), 1e-12) << r;
}

// The run packed with its results into a project file and the project closed; the packed project opened again
// with its stored results, a monitor of the angle is rebuilt from them with the run's 201 rows, 0.05 cos(ω t)
// from 0 s to 2 s, the same as the live ones.
TEST_F(MonitorFrame, AReopenedProjectsStoredResultsRebuildTheMonitor)
{
    InstallFilesCommands();
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    std::vector<std::pair<double, double>> live;
    for (std::int64_t r = 0; r < window->Monitor()->diagram->RowCount(); ++r)
        live.emplace_back(*window->Monitor()->diagram->ArgumentPtr(1, r), *window->Monitor()->diagram->ValuePtr(1, r));
    ASSERT_EQ(live.size(), 201u);
    const std::string packed = fromUtf8((dir.path() / "маятник с результатами.mpp").string());
    ASSERT_TRUE(SavePackedProject(*vdManager_5s::Current(), packed)) << OutputText();
    vdwin::setModalHook([](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        return int(box && (box->standardButtons() & QMessageBox::No) ? QMessageBox::No : QMessageBox::Ok);
    });
    frame->action(1111)->trigger();
    QApplication::processEvents();
    ASSERT_EQ(vdManager_5s::Current(), nullptr);
    EXPECT_TRUE(vdmon::OpenMonitors().empty());

    OpenThroughMenu(packed);
    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(OpenResults(*manager)) << OutputText();
    ASSERT_TRUE(manager->resultsView);
    ASSERT_NE(manager->History(), nullptr);
    ASSERT_EQ(manager->History()->FrameCount(), 201u);
    ASSERT_TRUE(frame->action(1311)->isEnabled());
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* rebuilt = ActiveMonitor();
    ASSERT_NE(rebuilt, nullptr);
    monitors::TableDiagram& d = *rebuilt->Monitor()->diagram;
    ASSERT_EQ(d.RowCount(), 201) << OutputText();
    for (std::int64_t r = 0; r < d.RowCount(); ++r) {
        const auto k = static_cast<std::size_t>(r);
        EXPECT_EQ(*d.ArgumentPtr(1, r), live[k].first) << r;
        EXPECT_NEAR(*d.ValuePtr(1, r), live[k].second, 1e-12) << r;
        EXPECT_NEAR(*d.ValuePtr(1, r), angleAt(*d.ArgumentPtr(1, r)), 1e-4) << r;
    }
    EXPECT_NEAR(*d.ArgumentPtr(1, 200), 2.0, 1e-9);
}

// Saving all monitors asks once; the others are written under their titles made safe, in the same folder with
// the same type; an existing file is written over only after a yes.
TEST_F(MonitorFrame, SavingAllPicturesAsksOnceAndNamesTheFilesByTitle)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    for (int k = 0; k < 3; ++k) {
        ChooseInDialog({"angle"});
        frame->action(1311)->trigger();
    }
    const auto monitors = vdmon::OpenMonitors();
    ASSERT_EQ(monitors.size(), 3u);
    monitors[0]->Monitor()->title = "first";
    monitors[1]->Monitor()->title = "../up";
    monitors[2]->Monitor()->title = "a/b";
    const auto out = dir.path() / "all";
    std::filesystem::create_directories(out);
    {
        std::ofstream existing(out / "a_b.bmp");
        existing << "keep";
    }
    int dialogs = 0;
    bool nameLocked = false;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "SAVEPICTURE")
            return int(QMessageBox::Ok);
        ++dialogs;
        nameLocked = !dialog.findChild<QLineEdit*>("name")->isEnabled();
        EXPECT_EQ(dialog.findChild<QLineEdit*>("name")->text().toStdString(), "first");
        dialog.findChild<QLineEdit*>("folder")->setText(QString::fromStdString(out.string()));
        dialog.findChild<QComboBox*>("type")->setCurrentIndex(1);
        dialog.findChild<QComboBox*>("c1001")->setCurrentIndex(0);
        dialog.findChild<QPushButton*>("c1")->click();
        return dialog.result();
    });
    int questions = 0;
    setQuestionHook([&](const UserQuestion&) {
        ++questions;
        return 0;  // no: keep the existing file
    });
    monitors[0]->OnCommand(2326);
    setQuestionHook(nullptr);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(nameLocked);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(std::filesystem::exists(out / "first.bmp"));
    EXPECT_TRUE(std::filesystem::exists(out / "___up.bmp"));
    std::ifstream kept(out / "a_b.bmp");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "keep");
    // Nothing was written outside the chosen folder.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "up.bmp"));
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out))
        ++files;
    EXPECT_EQ(files, 3u);
}

// The transfer commands need two monitors with rows. Copying all curves of one monitor to another by the menu
// and a click adds them there and leaves the source; a drop onto the source itself changes nothing; a Ctrl
// drag whose key is let go ends; a target whose argument is measured otherwise refuses with (3, 57); moving the
// only curve closes the source.
TEST_F(MonitorFrame, CurvesAreCopiedAndMovedBetweenMonitors)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* a = ActiveMonitor();
    ASSERT_NE(a, nullptr);
    auto transferItems = [](vdmon::MonitorWindow* w) {
        std::unique_ptr<QMenu> menu(w->MakeMenu(nullptr));
        int enabled = 0;
        for (QAction* action : menu->actions())
            if (action->data().toInt() >= 2334 && action->data().toInt() <= 2337 && action->isEnabled())
                ++enabled;
        return enabled;
    };
    frame->action(1204)->trigger();
    EXPECT_EQ(vdmon::CountMonitorsWithData(), 1);
    EXPECT_EQ(transferItems(a), 0);
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* b = ActiveMonitor();
    ASSERT_NE(b, a);
    ASSERT_EQ(b->Monitor()->diagram->RowCount(), 201);
    EXPECT_EQ(vdmon::CountMonitorsWithData(), 2);
    EXPECT_EQ(transferItems(a), 4);

    // Onto itself: nothing.
    a->OnCommand(2335);
    EXPECT_EQ(vdmon::CurveTransferCode(), 2335);
    vdmon::DropCurveTransfer(a->Picture());
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    EXPECT_EQ(a->Monitor()->diagram->GetDiagramColumnCount(), 2);
    // Copy all by the menu, then a click on the other monitor's picture.
    a->OnCommand(2335);
    const QPoint middle(b->Picture()->width() / 2, b->Picture()->height() / 2);
    QTest::mouseClick(b->Picture(), Qt::LeftButton, {}, middle);
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    EXPECT_EQ(b->Monitor()->diagram->GetDiagramColumnCount(), 3);
    EXPECT_EQ(a->Monitor()->diagram->GetDiagramColumnCount(), 2);
    // A Ctrl drag lives while Ctrl and the button are down.
    vdmon::StartCurveTransfer(a, -2334, Qt::ControlModifier, Qt::LeftButton);
    EXPECT_EQ(vdmon::CurveTransferCode(), -2334);
    EXPECT_TRUE(vdmon::CurveTransferCursor(Qt::ControlModifier, Qt::LeftButton));
    EXPECT_FALSE(vdmon::CurveTransferCursor(Qt::NoModifier, Qt::LeftButton));
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    // A drag started without its key ends at once.
    vdmon::StartCurveTransfer(a, -2336, Qt::NoModifier, Qt::LeftButton);
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    // Over another window of the program: the drag holds while Ctrl and the button are down, and ends when they
    // are let go there; a menu transfer ends with a release outside the monitors.
    QWidget* elsewhere = frame->statusBar();
    ASSERT_NE(elsewhere, nullptr);
    vdmon::StartCurveTransfer(a, -2334, Qt::ControlModifier, Qt::LeftButton);
    QMouseEvent held(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QApplication::sendEvent(elsewhere, &held);
    EXPECT_EQ(vdmon::CurveTransferCode(), -2334);
    QMouseEvent letGo(QEvent::MouseMove, QPointF(6, 5), QPointF(6, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(elsewhere, &letGo);
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    a->OnCommand(2334);
    ASSERT_EQ(vdmon::CurveTransferCode(), 2334);
    QMouseEvent moved(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(elsewhere, &moved);
    EXPECT_EQ(vdmon::CurveTransferCode(), 2334);
    QTest::mouseClick(elsewhere, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    EXPECT_EQ(b->Monitor()->diagram->GetDiagramColumnCount(), 3);

    // A monitor of a table whose argument is a length refuses curves over time.
    auto table = std::make_unique<TableD>(2, 0, false);
    const double rows[3][2] = {{0, 1}, {1, 2}, {2, 3}};
    for (const auto& r : rows)
        table->AddRow(r);
    Unit metre;
    ASSERT_TRUE(parseUnit(metre, "m"));
    table->SetColumnUnitD(0, metre);
    std::vector<std::string> names{"x", "y"};
    table->SetColumnNames(&names);
    std::vector<std::unique_ptr<TableD>> tables;
    tables.push_back(std::move(table));
    vdmon::MonitorWindow* lengths = vdmon::OpenTablesMonitor(std::move(tables), "lengths");
    ASSERT_NE(lengths, nullptr);
    const int before = lengths->Monitor()->diagram->GetDiagramColumnCount();
    std::vector<std::string> shown;
    setQuestionHook([&](const UserQuestion& q) {
        shown.push_back(toUtf8(q.text));
        return 1;
    });
    a->OnCommand(2334);
    EXPECT_FALSE(vdmon::DropCurveTransfer(lengths->Picture()));
    setQuestionHook(nullptr);
    EXPECT_EQ(lengths->Monitor()->diagram->GetDiagramColumnCount(), before);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("единицы измерения аргумента"), std::string::npos) << shown[0];

    // Moving the only curve of a monitor closes it.
    QPointer<vdmon::MonitorWindow> source(a);
    a->OnCommand(2336);
    EXPECT_TRUE(vdmon::DropCurveTransfer(b->Picture()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(source.isNull() || !source->isVisible());
    EXPECT_EQ(b->Monitor()->diagram->GetDiagramColumnCount(), 4);

    // A release over a monitor's MDI frame (not its picture) drops onto that monitor; letting Ctrl go ends a
    // Ctrl drag over any window.
    vdmon::MonitorWindow* c = vdmon::OpenObjectsMonitor({"angle"}, "c");
    ASSERT_NE(c, nullptr);
    auto* frameOfB = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    ASSERT_NE(frameOfB, nullptr);
    c->OnCommand(2334);
    ASSERT_EQ(vdmon::CurveTransferCode(), 2334);
    QTest::mouseClick(frameOfB, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    EXPECT_EQ(b->Monitor()->diagram->GetDiagramColumnCount(), 5);
    vdmon::StartCurveTransfer(c, -2334, Qt::ControlModifier, Qt::LeftButton);
    ASSERT_EQ(vdmon::CurveTransferCode(), -2334);
    QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(frame->statusBar(), &ctrlUp);
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
}

// A graph monitor: chosen with 500 in the new-monitor dialog, it shows a plotting window that the run feeds point
// by point; opened again after the run, it gets all the rows at once.
TEST_F(MonitorFrame, AGraphMonitorFeedsItsPlottingWindowDuringTheRun)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"}, true);
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Plotter(), nullptr);
    EXPECT_FALSE(window->Picture()->isVisible());
    auto points = [](vdmon::MonitorWindow* w) -> std::size_t {
        auto* view = qobject_cast<PlotterWindow*>(w->Plotter()->view());
        Plot* plot = view && view->graph() ? view->graph()->plotAt(0) : nullptr;
        return plot ? plot->values.size() : 0;
    };
    struct Probe : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
        {
            if (message == 6034 && ++frames == 100)
                atFrame100 = count();
        }
        std::function<std::size_t()> count;
        int frames = 0;
        std::size_t atFrame100 = 0;
    } probe;
    probe.count = [&] { return points(window); };
    shell->AddBroadcastListener(&probe);
    frame->action(1204)->trigger();
    shell->RemoveBroadcastListener(&probe);
    EXPECT_GE(probe.atFrame100, 1u);
    EXPECT_LT(probe.atFrame100, 201u);
    EXPECT_EQ(points(window), 201u);
    // Opened after the run: the rows of the history at once.
    ChooseInDialog({"angle"}, true);
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* again = ActiveMonitor();
    ASSERT_NE(again, window);
    ASSERT_NE(again->Plotter(), nullptr);
    EXPECT_EQ(points(again), 201u);
    // Curves dropped onto a graph monitor: the transfer ends and its rows stay as they were.
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* plain = ActiveMonitor();
    ASSERT_EQ(plain->Plotter(), nullptr);
    plain->OnCommand(2335);
    ASSERT_EQ(vdmon::CurveTransferCode(), 2335);
    const int columns = again->Monitor()->diagram->GetDiagramColumnCount();
    EXPECT_TRUE(vdmon::DropCurveTransfer(again));
    EXPECT_EQ(vdmon::CurveTransferCode(), 0);
    EXPECT_EQ(again->Monitor()->diagram->GetDiagramColumnCount(), columns);
    EXPECT_EQ(points(again), 201u);
}

// A second run starts below the 100 % that the first one ended on: the status line's percentage text follows
// the second run from its start, as its bar does, instead of keeping the first run's "100%".
TEST_F(MonitorFrame, TheSecondRunsStatusTextFollowsItsOwnPercentage)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    // A monitor follows the runs: their frames are announced (6034).
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    ASSERT_NE(ActiveMonitor(), nullptr);
    struct Probe : BroadcastListener {
        void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t) override
        {
            if (message != 6034 || ++frames != 100)
                return;
            ProgressWindow* progress = ProgressWindow::instance();
            QProgressBar* bar = progress ? progress->progressBar() : nullptr;
            if (!bar)
                return;
            barValue = bar->value();
            for (QLabel* label : progress->statusBar()->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains('%'))
                    text = label->text();
        }
        int frames = 0;
        int barValue = -1;
        QString text;
    };
    Probe first;
    shell->AddBroadcastListener(&first);
    frame->action(1204)->trigger();
    shell->RemoveBroadcastListener(&first);
    ASSERT_GE(first.frames, 200) << OutputText();
    Probe second;
    shell->AddBroadcastListener(&second);
    frame->action(1204)->trigger();
    shell->RemoveBroadcastListener(&second);
    ASSERT_GE(second.frames, 200) << OutputText();
    // Frame 100 of the run's 201 stands at about half of it.
    ASSERT_GT(second.barValue, 40);
    ASSERT_LT(second.barValue, 60);
    const QRegularExpressionMatch shown = QRegularExpression(QStringLiteral("(\\d+)%")).match(second.text);
    ASSERT_TRUE(shown.hasMatch()) << second.text.toStdString();
    EXPECT_LE(std::abs(shown.captured(1).toInt() - second.barValue), 1) << second.text.toStdString();
}

// The plotting window's options dialog opens over the frame that the library has the host disable: the dialog
// itself can be used and closed (a disabled one would hold the program in its modal loop), and the frame comes
// back when it closes.
TEST_F(MonitorFrame, TheOptionsDialogOfAGraphMonitorCanBeUsedWhileTheFrameWaits)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"}, true);
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->Plotter(), nullptr);
    auto* view = qobject_cast<PlotterWindow*>(window->Plotter()->view());
    ASSERT_NE(view, nullptr);
    struct Seen {
        bool dialog = false;
        bool dialogEnabled = false;
        bool okEnabled = false;
        bool frameEnabled = true;
    } seen;
    QTimer::singleShot(0, [&seen, this] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen.dialog = true;
        seen.dialogEnabled = dialog->isEnabled();
        seen.frameEnabled = frame->isEnabled();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
                seen.okEnabled = ok->isEnabled();
        dialog->reject();
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "execDialogWithAllOptions"));
    EXPECT_TRUE(seen.dialog);
    EXPECT_TRUE(seen.dialogEnabled);
    EXPECT_TRUE(seen.okEnabled);
    EXPECT_FALSE(seen.frameEnabled);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(view->isEnabled());
}

// A plotting window that does not open: the monitor window made for it goes too and message 16 is shown, for a
// graph monitor asked for in "MonitorDialog" and for the library's one-graph window alike.
TEST_F(MonitorFrame, AGraphMonitorWithoutItsPlottingWindowLeavesNoWindow)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* plain = ActiveMonitor();
    ASSERT_NE(plain, nullptr);
    const std::size_t open = vdmon::OpenMonitors().size();
    auto monitorWindows = [this] {
        int n = 0;
        for (QMdiSubWindow* sub : frame->mdiClient()->subWindowList())
            n += dynamic_cast<vdmon::MonitorWindow*>(sub->widget()) ? 1 : 0;
        return n;
    };
    const int windows = monitorWindows();
    int made = 0;
    vdmon::SetPlotterWindowMaker([&made](QWidget*) -> vdPlotter::Window* {
        ++made;
        return nullptr;
    });
    boxes.clear();
    vdwin::setModalHook([this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        if (dialog.objectName() != "MonitorDialog")
            return int(QMessageBox::Ok);
        PickInDialog(dialog, "c103", "angle");
        dialog.findChild<QCheckBox*>("c500")->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    frame->action(1311)->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(vdmon::PlotterCreateGraphWindow("x", "difference"), nullptr);
    EXPECT_EQ(made, 2);
    vdmon::SetPlotterWindowMaker(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(monitorWindows(), windows);
    EXPECT_EQ(vdmon::OpenMonitors().size(), open);
    ASSERT_EQ(boxes.size(), 2u) << ::testing::PrintToString(boxes);
    for (const std::string& text : boxes)
        EXPECT_EQ(text, "Не удалось создать рабочую область окна программы");
    // With the library's window again a graph monitor opens.
    frame->action(1311)->trigger();
    ASSERT_EQ(vdmon::OpenMonitors().size(), open + 1);
    EXPECT_NE(ActiveMonitor()->Plotter(), nullptr);
}

// 888 at the top of a monitor's system menu moves its window to the place typed in "CUSTOMWINSIZE".
TEST_F(MonitorFrame, TheSystemMenuPlacesTheMonitor)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(sub, nullptr);
    QAction* place = sub->systemMenu()->actions().value(0);
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->data().toInt(), 888);
    EXPECT_TRUE(sub->systemMenu()->actions().value(1)->isSeparator());
    const QSize before = sub->size();
    vdwin::setModalHook([](QDialog& dialog) {
        if (dialog.objectName() != "CUSTOMWINSIZE")
            return 0;
        dialog.findChild<QLineEdit*>("field100")->setText("30");
        dialog.findChild<QLineEdit*>("field101")->setText("40");
        dialog.accept();
        return dialog.result();
    });
    place->trigger();
    EXPECT_EQ(sub->pos(), QPoint(30, 40));
    EXPECT_EQ(sub->size(), before);
}

// Button 213 opens the selected curve on its own: a monitor of its sensor; with further tables in the diagram a
// monitor of the curve's table.
TEST_F(MonitorFrame, TheSelectedCurveOpensInAMonitorOfItsOwn)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    auto press = [&] {
        for (QAction* a : window->Bar()->actions())
            if (a->data().toInt() == 213)
                a->trigger();
    };
    press();
    ASSERT_EQ(vdmon::OpenMonitors().size(), 2u);
    vdmon::MonitorWindow* own = vdmon::OpenMonitors().back();
    EXPECT_EQ(own->Monitor()->sensorNames, std::vector<std::string>{"angle"});
    EXPECT_EQ(own->Monitor()->diagram->RowCount(), 201);
    // A further table in the source: the curve goes as a table.
    TableD extra(2, 0, false);
    const double row[2] = {0, 1};
    extra.AddRow(row);
    monitors::UpdateDiagramFromTable(*window->Monitor()->diagram, extra, false, true);
    window->Monitor()->diagram->Options().currentCurve = 0;
    press();
    ASSERT_EQ(vdmon::OpenMonitors().size(), 3u);
    vdmon::MonitorWindow* table = vdmon::OpenMonitors().back();
    EXPECT_FALSE(table->Monitor()->graphsEnabled);
    EXPECT_EQ(table->Monitor()->diagram->ColumnRowCount(1), 201);
}

// "MonitorDialog" with a title and an argument sensor: the monitor takes both; its curves stand over the
// argument's values. The title field has its caption beside it (it stood alone at the top of the dialog, a field
// without a word of what it is for), the caption naming the field as its buddy.
TEST_F(MonitorFrame, TheNewMonitorTakesItsTitleAndArgument)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    vdwin::setModalHook([](QDialog& dialog) {
        if (dialog.objectName() != "MonitorDialog")
            return int(QMessageBox::Ok);
        auto* title = dialog.findChild<QLineEdit*>("c102");
        const QLabel* caption = nullptr;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy() == title)
                caption = label;
        EXPECT_NE(caption, nullptr) << "the title field has no caption";
        dialog.layout()->activate();
        if (caption) {
            EXPECT_EQ(caption->text(), QString::fromUtf8("Заголовок:"));
            EXPECT_TRUE(caption->isVisibleTo(&dialog));
            EXPECT_LT(caption->geometry().right(), title->geometry().left());
        }
        // A picture of the dialog as it opens, for a person to look at.
        dialog.resize(dialog.size().expandedTo(dialog.sizeHint()));
        dialog.layout()->activate();
        const QImage picture = dialog.grab().toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < picture.height(); y += 3)
            for (int x = 0; x < picture.width(); x += 3)
                colours.insert(picture.pixel(x, y));
        EXPECT_EQ(picture.size(), dialog.size());
        EXPECT_GE(colours.size(), 4u);
        const QByteArray review = qgetenv("MEKVORA_REVIEW_DIR");
        const QString folder = review.isEmpty() ? QStringLiteral(MEKVORA_SCREENS_DIR) : QString::fromLocal8Bit(review);
        QDir().mkpath(folder);
        EXPECT_TRUE(picture.save(folder + "/new-monitor-dialog.png"));
        PickInDialog(dialog, "c103", "angle");
        PickInDialog(dialog, "c111", "angle");
        dialog.findChild<QLineEdit*>("c102")->setText("Phase");
        dialog.accept();
        return dialog.result();
    });
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Monitor()->title, "Phase");
    EXPECT_EQ(window->Monitor()->argumentName, "angle");
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.RowCount(), 201);
    // The angle against itself: both columns equal.
    for (std::int64_t r = 0; r < d.RowCount(); r += 50)
        EXPECT_DOUBLE_EQ(*d.ArgumentPtr(1, r), *d.ValuePtr(1, r));
}

// A project in the CGS system: a 1 kg slider on 1000 N/m let go unstretched, z = -(m g / k)(1 - cos(ω t)) with
// ω = √(k / m), 1.96 cm down at its lowest, and a gap of 5 mm. The monitor's axes read "[cm]" and its rows are
// in centimetres, live during the run, rebuilt after it and against the displacement as argument; they were
// the SI metres under the "[cm]" axis (the swing a hundred times too small), and the gap 5 (its millimetres).
TEST_F(MonitorFrame, ACgsProjectsMonitorShowsCentimetres)
{
    OpenThroughMenu(FixtureCopy("hanging-mass-cgs.mlr"));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    ChooseInDialog({"z", "gap"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* live = ActiveMonitor();
    ASSERT_NE(live, nullptr);
    frame->action(1204)->trigger();
    ChooseAgainstItself("z");
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* against = ActiveMonitor();
    ASSERT_NE(against, nullptr);
    ASSERT_NE(against, live);
    ChooseInDialog({"z", "gap"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* rebuilt = ActiveMonitor();
    ASSERT_NE(rebuilt, nullptr);

    const double omega = std::sqrt(1000.0);
    auto centimetres = [omega](double t) { return -100 * 9.80665 / 1000 * (1 - std::cos(omega * t)); };
    for (vdmon::MonitorWindow* window : {live, rebuilt, against}) {
        monitors::TableDiagram& d = *window->Monitor()->diagram;
        const bool byTime = window != against;
        EXPECT_EQ(d.ArgumentAxis().unitText, byTime ? "[s]" : "[cm]");
        EXPECT_EQ(d.CurveAxis(0).unitText, "[cm]");
        ASSERT_EQ(d.RowCount(), 201);
        double lowest = 0;
        for (std::int64_t r = 0; r < d.RowCount(); ++r) {
            const double z = centimetres(0.001 * r);
            EXPECT_NEAR(*d.ArgumentPtr(1, r), byTime ? 0.001 * r : z, 1e-4) << r;
            EXPECT_NEAR(*d.ValuePtr(1, r), z, 1e-4) << r;
            lowest = std::min(lowest, *d.ValuePtr(1, r));
        }
        EXPECT_NEAR(lowest, -1.96133, 1e-3);
        if (!byTime)
            continue;
        ASSERT_EQ(d.CurveCount(), 2);
        EXPECT_EQ(d.CurveAxis(1).unitText, "[cm]");
        for (std::int64_t r = 0; r < d.RowCount(); r += 40)
            EXPECT_NEAR(*d.ValuePtr(2, r), 0.5, 1e-12) << r;
    }
}

// The CGS slider's displacement against itself, exported from the monitor's table (2321) and read back (2333):
// the file names its argument "[cm ]", the unit the diagram's argument is shown in, and its curve comes in over
// that argument with the file's numbers.
TEST_F(MonitorFrame, AnExportedTableOverADisplacementReadsBack)
{
    vdjournal::InstallTableViewHooks();
    OpenThroughMenu(FixtureCopy("hanging-mass-cgs.mlr"));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ChooseAgainstItself("z");
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.ArgumentAxis().unitText, "[cm]");
    ASSERT_EQ(d.RowCount(), 201);

    ASSERT_TRUE(window->OnCommand(2321));
    ASSERT_FALSE(TableEditor::Registry().empty());
    TableEditor* editor = TableEditor::Registry().back();
    const auto path = dir.path() / "z.tbl";
    setFileChooserHook(
        [&](std::string_view, std::string_view, int, std::string_view) { return fromUtf8(path.string()); });
    editor->window()->findChild<QPushButton*>(QStringLiteral("105"))->click();
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u + 201u);
    EXPECT_EQ(lines[2].rfind("z[cm ]\t", 0), 0u) << lines[2];

    vdwin::setModalHook([this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            boxes.push_back(box->text().toStdString());
        return int(QMessageBox::Ok);
    });
    boxes.clear();
    ASSERT_TRUE(window->OnCommand(2333));
    setFileChooserHook(nullptr);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    ASSERT_EQ(d.GetDiagramColumnCount(), 3) << OutputText();
    ASSERT_EQ(d.ColumnRowCount(2), 201);
    auto printed = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%13.5e", v);
        return std::strtod(text, nullptr);
    };
    for (std::int64_t r = 0; r < 201; r += 20) {
        EXPECT_EQ(*d.ArgumentPtr(2, r), printed(*d.ArgumentPtr(1, r))) << r;
        EXPECT_EQ(*d.ValuePtr(2, r), printed(*d.ValuePtr(1, r))) << r;
    }
}

// The same run in graph monitors: the plotting window of one that followed the run and of one opened after it
// holds z = -(m g / k)(1 - cos ω t) in centimetres at every recorded time, on an ordinate in centimetres, and the
// values table of the second shows those numbers with six significant digits and a decimal point.
TEST_F(MonitorFrame, ACgsProjectsGraphMonitorsPlotAndTabulateCentimetres)
{
    OpenThroughMenu(FixtureCopy("hanging-mass-cgs.mlr"));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    ChooseInDialog({"z", "gap"}, true);
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* live = ActiveMonitor();
    ASSERT_NE(live, nullptr);
    ASSERT_NE(live->Plotter(), nullptr);
    frame->action(1204)->trigger();
    ChooseInDialog({"z", "gap"}, true);
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* after = ActiveMonitor();
    ASSERT_NE(after, nullptr);
    ASSERT_NE(after, live);
    ASSERT_NE(after->Plotter(), nullptr);

    const double omega = std::sqrt(1000.0);
    auto centimetres = [omega](double t) { return -100 * 9.80665 / 1000 * (1 - std::cos(omega * t)); };
    for (vdmon::MonitorWindow* window : {live, after}) {
        auto* view = qobject_cast<PlotterWindow*>(window->Plotter()->view());
        ASSERT_NE(view, nullptr);
        GraphView* graph = view->graph();
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->abscissaSettings().units.toStdString(), "[s]");
        for (int curve : {0, 1}) {
            EXPECT_EQ(graph->ordinateSettings(curve).units.toStdString(), "[cm]") << curve;
            const Plot* plot = graph->plotAt(curve);
            ASSERT_NE(plot, nullptr);
            ASSERT_EQ(plot->values.size(), 201u) << curve;
            ASSERT_EQ(plot->keys->size(), 201u) << curve;
            for (std::size_t r = 0; r < plot->values.size(); ++r) {
                const double t = plot->keys->coords[r];
                ASSERT_NEAR(t, 0.001 * static_cast<double>(r), 1e-9) << r;
                ASSERT_NEAR(plot->values.coords[r], curve == 0 ? centimetres(t) : 0.5, 1e-6) << curve << ", t = " << t;
            }
        }
    }

    auto* view = qobject_cast<PlotterWindow*>(after->Plotter()->view());
    ASSERT_TRUE(QMetaObject::invokeMethod(view, "showPlotsValuesTable"));
    QApplication::processEvents();
    ASSERT_EQ(view->openTableDialogs().size(), 1);
    auto* table = view->openTableDialogs().front()->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    const QAbstractItemModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 201);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString().toStdString(), "z, [cm]");
    for (int r : {0, 1, 50, 99, 200}) {
        const double t = 0.001 * r;
        EXPECT_EQ(model->data(model->index(r, 0)).toString(), QString::number(t, 'g', 6)) << r;
        const QString z = model->data(model->index(r, 1)).toString();
        EXPECT_FALSE(z.contains(',')) << z.toStdString();
        // Six significant digits of the closed form, to the run's accuracy.
        bool read = false;
        EXPECT_NEAR(z.toDouble(&read), centimetres(t), 5e-6 * std::abs(centimetres(t)) + 1e-9) << z.toStdString();
        EXPECT_TRUE(read) << z.toStdString();
        EXPECT_EQ(model->data(model->index(r, 2)).toString(), "0.5") << r;
    }
}

// A monitor opened before a run shorter than its first time axis (0 .. 1 s) follows the run on that axis; its
// rescale button then fits the axis to the run: 0 .. 0.3 s in six steps of 0.05 s, the least room wasted of six
// to eleven steps of 1, 2 or 5, and the angle's ±0.05 rad inside its own axis.
TEST_F(MonitorFrame, TheRescaleButtonFitsTheTimeAxisToAShortRun)
{
    std::ifstream in(std::filesystem::path(MONITOR_TEST_DATA) / "pendulum-small.mlr");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string command = "constRK4(2 [s]";
    ASSERT_NE(text.find(command), std::string::npos);
    text.replace(text.find(command), command.size(), "constRK4(0.3 [s]");
    const auto path = dir.path() / "short.mlr";
    std::ofstream(path) << text;
    OpenThroughMenu(fromUtf8(path.string()));
    ASSERT_NE(vdManager_5s::Current(), nullptr) << OutputText();
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    frame->action(1204)->trigger();
    QApplication::processEvents();
    vdmon::monitor& m = *window->Monitor();
    ASSERT_NE(m.diagram, nullptr);
    ASSERT_EQ(m.diagram->RowCount(), 31);
    EXPECT_NEAR(*m.diagram->ArgumentPtr(1, 30), 0.3, 1e-9);
    QAction* rescale = nullptr;
    for (QAction* action : window->Bar()->actions())
        if (action->data().toInt() == 214)
            rescale = action;
    ASSERT_NE(rescale, nullptr);
    rescale->trigger();
    const auto& x = m.diagram->ArgumentAxis();
    EXPECT_FLOAT_EQ(x.low, 0.0f);
    EXPECT_FLOAT_EQ(x.high, 0.3f);
    EXPECT_EQ(x.divisions, 6);
    const auto& y = m.diagram->CurveAxis(0);
    for (std::int64_t r = 0; r < m.diagram->RowCount(); ++r) {
        const double phi = *m.diagram->ValuePtr(1, r);
        EXPECT_NEAR(phi, angleAt(*m.diagram->ArgumentPtr(1, r)), 1e-4) << r;
        EXPECT_GE(phi, y.low) << r;
        EXPECT_LE(phi, y.high) << r;
    }
}

// The library's one-graph window: a graph monitor of its own over names that need not be the model's; the
// current monitor stays current.
TEST_F(MonitorFrame, TheLibraryOpensAOneGraphMonitor)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* current = vdmon::CurrentMonitor();
    ASSERT_NE(current, nullptr);
    vdPlotter::Window* plotter = vdmon::PlotterCreateGraphWindow("x", "difference");
    ASSERT_NE(plotter, nullptr);
    EXPECT_EQ(vdmon::CurrentMonitor(), current);
    ASSERT_EQ(vdmon::OpenMonitors().size(), 2u);
    EXPECT_EQ(vdmon::OpenMonitors().back()->Plotter(), plotter);
    plotter->addPoints(1.0, {{0, 2.0}});
    auto* view = qobject_cast<PlotterWindow*>(plotter->view());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->graph()->plotAt(0), nullptr);
    EXPECT_EQ(view->graph()->plotAt(0)->values.size(), 1u);
}

// "MonitorDialog" over the model tree: a branch added gives its sensors once, the argument list holds one
// object, the pens button edits one pen per value and the argument's, and the thinning box reaches the diagram.
TEST_F(MonitorFrame, TheNewMonitorDialogPicksFromTheModelTree)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    std::vector<std::string> chosen;
    int arguments = -1;
    bool treesSwitch = false;
    bool thinningOffered = false;
    std::vector<std::string> penNames;
    QString tip;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() == "SelectMonitorPen") {
            auto* list = dialog.findChild<QListWidget*>("c101");
            for (int i = 0; i < list->count(); ++i)
                penNames.push_back(list->item(i)->text().toStdString());
            dialog.findChild<QPushButton*>("c302")->click();  // 0x669933 for the first value
            dialog.findChild<QPushButton*>("c501up")->click();
            dialog.findChild<QPushButton*>("c506")->click();
            return dialog.result();
        }
        if (dialog.objectName() != "MonitorDialog")
            return int(QMessageBox::Ok);
        auto* valueTree = dialog.findChild<QTreeWidget*>("c103");
        auto* argumentTree = dialog.findChild<QTreeWidget*>("c111");
        const bool valuesFirst = !valueTree->isHidden() && argumentTree->isHidden();
        thinningOffered = dialog.findChild<QCheckBox*>("c400")->isChecked();
        // Each item's tip is its object's name.
        const QList<QTreeWidgetItem*> angleItems = valueTree->findItems("angle", Qt::MatchExactly | Qt::MatchRecursive);
        tip = angleItems.isEmpty() ? QString() : angleItems.front()->toolTip(0);
        // The model's root: every named sensor under it, added twice, listed once.
        valueTree->setCurrentItem(valueTree->topLevelItem(0));
        dialog.findChild<QPushButton*>("c108")->click();
        dialog.findChild<QPushButton*>("c108")->click();
        auto* values = dialog.findChild<QListWidget*>("c110");
        for (int i = 0; i < values->count(); ++i)
            chosen.push_back(values->item(i)->text().toStdString());
        PickInDialog(dialog, "c111", "angle");
        treesSwitch = valuesFirst && valueTree->isHidden() && !argumentTree->isHidden();
        PickInDialog(dialog, "c111", "angle");
        arguments = dialog.findChild<QListWidget*>("c112")->count();
        dialog.findChild<QPushButton*>("c107")->click();
        dialog.findChild<QCheckBox*>("c400")->setChecked(false);
        dialog.accept();
        return dialog.result();
    });
    frame->action(1311)->trigger();
    vdwin::setModalHook({});
    EXPECT_TRUE(thinningOffered);
    EXPECT_EQ(tip, "angle");
    EXPECT_TRUE(treesSwitch);
    // Every named object of the sensor kind under the root, each once.
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), "angle"), chosen.end());
    EXPECT_EQ(std::count(chosen.begin(), chosen.end(), "angle"), 1);
    EXPECT_EQ(arguments, 1);
    // One pen per value, then the argument's.
    std::vector<std::string> expectedPens = chosen;
    expectedPens.push_back("angle");
    EXPECT_EQ(penNames, expectedPens);
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Monitor()->argumentName, "angle");
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_GE(d.Pens().size(), 2u);
    ASSERT_EQ(window->Monitor()->sensorNames.front(), chosen.front());
    EXPECT_EQ(d.Pens()[1].colour, 0x669933);
    EXPECT_EQ(d.Pens()[1].width, 0.5);
    EXPECT_EQ(d.Pens()[0].colour, std::int32_t(monitors::CurveColours().colours[0]));
    EXPECT_FALSE(d.Thinning());
    EXPECT_EQ(monitors::CurveColours().options, 0);
    // The box stays as it was left; checked again, the next monitor thins its rows.
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "MonitorDialog")
            return int(QMessageBox::Ok);
        thinningOffered = dialog.findChild<QCheckBox*>("c400")->isChecked();
        PickInDialog(dialog, "c103", "angle");
        dialog.findChild<QCheckBox*>("c400")->setChecked(true);
        dialog.accept();
        return dialog.result();
    });
    frame->action(1311)->trigger();
    vdwin::setModalHook({});
    EXPECT_FALSE(thinningOffered);
    ASSERT_NE(ActiveMonitor(), window);
    EXPECT_TRUE(ActiveMonitor()->Monitor()->diagram->Thinning());
}

// A table whose column 0 names a model object opens a monitor titled by column 1, its curve named up to the
// "("; a column 0 naming nothing of the model gives (3, 41) and no window.
TEST_F(MonitorFrame, ATableOpensAMonitorWhenItsArgumentIsOfTheModel)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    TableD table(2, 0, false);
    const std::vector<std::string> names{"angle", "angle(rad)"};
    table.SetColumnNames(&names);
    for (int r = 0; r < 3; ++r) {
        const double row[2] = {0.1 * r, 2.0 * r};
        table.AddRow(row);
    }
    boxes.clear();
    vdmon::MonitorWindow* window = vdmon::OpenTableMonitor(table);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(vdmon::CurrentMonitor(), window);
    EXPECT_EQ(window->Monitor()->title, "angle(rad)");
    EXPECT_EQ(window->Monitor()->sensorNames, (std::vector<std::string>{"angle"}));
    EXPECT_EQ(window->Monitor()->argumentName, "angle");
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.GetDiagramColumnCount(), 2);
    ASSERT_EQ(d.ColumnRowCount(1), 3);
    EXPECT_EQ(*d.ValuePtr(1, 2), 4.0);
    EXPECT_EQ(*d.ArgumentPtr(1, 2), 0.2);

    const std::size_t open = vdmon::OpenMonitors().size();
    const std::vector<std::string> other{"nothing", "x"};
    table.SetColumnNames(&other);
    EXPECT_EQ(vdmon::OpenTableMonitor(table), nullptr);
    EXPECT_EQ(vdmon::OpenMonitors().size(), open);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("nothing"), std::string::npos) << boxes.back();

    // With a value name and an argument: the monitor holds a copy of the rows.
    vdmon::MonitorWindow* copy = vdmon::OpenMonitorWithTable("y", "x", table);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Monitor()->diagram->ColumnRowCount(1), 3);
    EXPECT_EQ(*copy->Monitor()->diagram->ValuePtr(1, 1), 2.0);

    // As a graph monitor: the plotting window gets the table's three rows as its points.
    vdmon::MonitorWindow* graph = vdmon::OpenMonitorWithTable("y", "x", table, true);
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->Plotter(), nullptr);
    auto* view = qobject_cast<PlotterWindow*>(graph->Plotter()->view());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->graph()->plotAt(0), nullptr);
    EXPECT_EQ(view->graph()->plotAt(0)->values.size(), 3u);
}

// The monitors' menu while a monitor is active in the research mode, the frame's own menu once none is; in the
// results view the frame marker follows 6035 and 6036, and replayed frames (6034) add no rows.
TEST_F(MonitorFrame, TheMenuAndTheFrameMarkerFollowTheResultsView)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    frame->action(1204)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->mdiClient()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    EXPECT_TRUE(vdmon::MonitorMenuShown());
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.RowCount(), 201);

    vdManager_5s* manager = vdManager_5s::Current();
    ASSERT_NE(manager, nullptr);
    manager->resultsView = true;
    shell->Broadcast(6035, 100, 0);
    EXPECT_EQ(d.cursorRow, 100);
    shell->Broadcast(6036, 150, 0);
    EXPECT_EQ(d.cursorRow, 150);
    shell->Broadcast(6034, 0, 0);
    EXPECT_EQ(d.RowCount(), 201);
    // A monitor opened in the results view puts its marker on the history's current frame.
    ASSERT_NE(manager->History(), nullptr);
    manager->History()->SeekFrame(40);
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* viewed = ActiveMonitor();
    ASSERT_NE(viewed, window);
    EXPECT_EQ(viewed->Monitor()->diagram->cursorRow, std::int32_t(manager->History()->currentFrame));
    viewed->CloseMonitor();
    QCoreApplication::processEvents();
    manager->resultsView = false;
    // Outside the results view 6036 adds the current values as a point, 6035 does nothing.
    shell->Broadcast(6035, 10, 0);
    EXPECT_EQ(d.RowCount(), 201);
    shell->Broadcast(6036, 0, 0);
    EXPECT_EQ(d.RowCount(), 202);

    // A result view's monitor: one unnamed curve, no sensors, titled with the automatic number kept.
    vdmon::MonitorWindow* result = vdmon::OpenResultMonitor(fromUtf8("Спектр"), true);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(vdmon::CurrentMonitor(), result);
    EXPECT_FALSE(result->Monitor()->graphsEnabled);
    ASSERT_NE(result->Monitor()->diagram, nullptr);
    EXPECT_EQ(result->Monitor()->diagram->GetDiagramColumnCount(), 2);
    // The third monitor made while one stayed open.
    EXPECT_EQ(toUtf8(result->Monitor()->title), "Спектр 3");
    vdmon::MonitorWindow* named = vdmon::OpenResultMonitor(fromUtf8("Спектр"), false);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(toUtf8(named->Monitor()->title), "Спектр");

    for (vdmon::MonitorWindow* w : vdmon::OpenMonitors())
        w->CloseMonitor();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vdmon::OpenMonitors().empty());
    EXPECT_FALSE(vdmon::MonitorMenuShown());
}

// The monitor's own table after the run (2321): the editor's header shows the diagram's names as they read,
// the exported file carries them in the code page of table files (Windows-1251: "Время" is C2 F0 E5 EC FF),
// and the file read back into the monitor (2333) gives the same columns, names and numbers. The diagram's
// names are UTF-8; the editor showed them as code-page text ("1.Р’СЂРµРјСЏ") and wrote them to the file
// as UTF-8 bytes, which the table reader refused ("Некорректная единица измерения") at the third character.
TEST_F(MonitorFrame, TheMonitorsTableIsExportedInTheCodePageAndReadsBack)
{
    vdjournal::InstallTableViewHooks();
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    frame->action(1204)->trigger();
    monitors::TableDiagram& d = *window->Monitor()->diagram;
    ASSERT_EQ(d.RowCount(), 201);
    ASSERT_EQ(d.ColumnName(0), "Время");

    ASSERT_TRUE(window->OnCommand(2321));
    ASSERT_FALSE(TableEditor::Registry().empty());
    TableEditor* editor = TableEditor::Registry().back();
    QTableWidget* list = editor->list();
    ASSERT_EQ(list->columnCount(), 2);
    ASSERT_EQ(list->rowCount(), 201);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), QString::fromUtf8("1.Время [s]"));
    EXPECT_TRUE(list->horizontalHeaderItem(1)->text().startsWith(QStringLiteral("2.angle ")))
        << list->horizontalHeaderItem(1)->text().toStdString();

    const auto path = dir.path() / "angle.tbl";
    setFileChooserHook(
        [&](std::string_view, std::string_view, int, std::string_view) { return fromUtf8(path.string()); });
    editor->window()->findChild<QPushButton*>(QStringLiteral("105"))->click();
    ASSERT_TRUE(std::filesystem::exists(path)) << ::testing::PrintToString(boxes);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // The head line (the window's title), the column count, the header, the rows.
    ASSERT_EQ(lines.size(), 3u + 201u);
    EXPECT_EQ(lines[1], "2");
    const std::string& header = lines[2];
    EXPECT_EQ(header.rfind("\xC2\xF0\xE5\xEC\xFF[", 0), 0u) << header;
    EXPECT_NE(header.find("\tangle"), std::string::npos) << header;
    for (const std::string& line : lines)
        EXPECT_EQ(line.find_first_of("\xD0\xD1"), std::string::npos) << line;

    // Read back into the monitor: a further curve over the same argument, named as the file names it.
    boxes.clear();
    ASSERT_TRUE(window->OnCommand(2333));
    setFileChooserHook(nullptr);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    ASSERT_EQ(d.GetDiagramColumnCount(), 3) << OutputText();
    ASSERT_FALSE(d.IsCurveLive(1));
    ASSERT_EQ(d.Tables().size(), 2u);
    const TableD& imported = *d.Tables().back();
    EXPECT_EQ(imported.Table::ColumnName(0), "Время");
    EXPECT_EQ(d.ColumnName(2), "angle*");
    EXPECT_EQ(d.ColumnName(1), "angle");
    // The file holds each value as the table's number format prints it (%13.5e).
    auto printed = [](double v) {
        char text[64];
        std::snprintf(text, sizeof text, "%13.5e", v);
        return std::strtod(text, nullptr);
    };
    ASSERT_EQ(d.ColumnRowCount(2), 201);
    for (std::int64_t r = 0; r < 201; ++r) {
        EXPECT_EQ(*d.ArgumentPtr(2, r), printed(*d.ArgumentPtr(1, r))) << r;
        EXPECT_EQ(*d.ValuePtr(2, r), printed(*d.ValuePtr(1, r))) << r;
    }

    // A file of the same kind written elsewhere, its curve named in Russian ("угол" is F3 E3 EE EB).
    const auto other = dir.path() / "ugol.tbl";
    std::ofstream(other, std::ios::binary)
        << "//\xF3\xE3\xEE\xEB\n2\n\xC2\xF0\xE5\xEC\xFF[s ]\t\xF3\xE3\xEE\xEB[rad ]\t"
           "\n 0.00000e+00\t 1.00000e-02\t\n 1.00000e+00\t-2.50000e-02\t";
    setFileChooserHook(
        [&](std::string_view, std::string_view, int, std::string_view) { return fromUtf8(other.string()); });
    ASSERT_TRUE(window->OnCommand(2333));
    setFileChooserHook(nullptr);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    ASSERT_EQ(d.GetDiagramColumnCount(), 4) << OutputText();
    ASSERT_EQ(d.Tables().size(), 3u);
    EXPECT_EQ(d.ColumnName(3).rfind("угол", 0), 0u) << d.ColumnName(3);
    ASSERT_EQ(d.ColumnRowCount(3), 2);
    EXPECT_EQ(*d.ValuePtr(3, 1), -0.025);

    // The imported tables through the table list (2327): the lines and the editors read as the names do.
    auto openFromList = [&](int row, const QString& line) -> TableEditor* {
        vdwin::setModalHook([&](QDialog& dialog) {
            if (dialog.objectName() != "TABLEARRAY")
                return int(QMessageBox::Ok);
            auto* tables = dialog.findChild<QListWidget*>("c100");
            EXPECT_EQ(tables->count(), 3);
            EXPECT_EQ(tables->item(row)->text(), line);
            tables->setCurrentRow(row);
            dialog.findChild<QPushButton*>("c1")->click();
            return dialog.result();
        });
        const std::size_t before = TableEditor::Registry().size();
        window->OnCommand(2327);
        vdwin::setModalHook({});
        return TableEditor::Registry().size() > before ? TableEditor::Registry().back() : nullptr;
    };
    const QString angleLine = QString::fromStdString(d.Tables()[1]->Table::ColumnName(1));
    EXPECT_TRUE(angleLine.startsWith(QStringLiteral("angle*"))) << angleLine.toStdString();
    TableEditor* second = openFromList(1, angleLine);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->table(), d.Tables()[1].get());
    EXPECT_EQ(second->list()->horizontalHeaderItem(0)->text(), QString::fromUtf8("1.Время [s]"));
    EXPECT_EQ(second->window()->windowTitle(), angleLine);
    TableEditor* third = openFromList(2, QString::fromUtf8("угол*"));
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->list()->horizontalHeaderItem(1)->text().startsWith(QString::fromUtf8("2.угол* [rad")))
        << third->list()->horizontalHeaderItem(1)->text().toStdString();
    EXPECT_EQ(third->window()->windowTitle(), QString::fromUtf8("угол*"));

    // The Russian curve on its own (213, a monitor of its table) and copied onto that monitor (2334): the names
    // arrive as they read.
    d.Options().currentCurve = 2;
    for (QAction* a : window->Bar()->actions())
        if (a->data().toInt() == 213)
            a->trigger();
    vdmon::MonitorWindow* own = ActiveMonitor();
    ASSERT_NE(own, window);
    monitors::TableDiagram& o = *own->Monitor()->diagram;
    EXPECT_EQ(o.ColumnName(0), "Время");
    EXPECT_EQ(o.ColumnName(1), "угол*");
    EXPECT_EQ(own->windowTitle(), QString::fromUtf8("угол*"));
    ASSERT_EQ(o.ColumnRowCount(1), 2);
    d.Options().currentCurve = 0;
    window->OnCommand(2334);
    QTest::mouseClick(own->Picture(), Qt::LeftButton, {},
                      QPoint(own->Picture()->width() / 2, own->Picture()->height() / 2));
    ASSERT_EQ(o.GetDiagramColumnCount(), 3);
    EXPECT_EQ(o.ColumnName(2), "angle");
    EXPECT_EQ(o.ColumnName(1), "угол*");
}

}  // namespace

// Closing the project closes its monitors, before and after a run: no window of the closed project stays in the
// frame with sensors of a model that is gone.
TEST_F(MonitorFrame, ClosingTheProjectClosesItsMonitors)
{
    for (const bool run : {false, true}) {
        OpenThroughMenu(FixtureCopy());
        frame->action(1201)->trigger();
        ChooseInDialog({"angle"});
        frame->action(1311)->trigger();
        ASSERT_EQ(vdmon::OpenMonitors().size(), 1u) << "run " << run;
        if (run)
            frame->action(1204)->trigger();
        frame->OnFrameCommand(1111);
        QApplication::processEvents();
        EXPECT_EQ(vdManager_5s::Current(), nullptr);
        EXPECT_TRUE(vdmon::OpenMonitors().empty()) << "run " << run;
        for (QMdiSubWindow* sub : frame->findChildren<QMdiSubWindow*>())
            EXPECT_FALSE(sub->isVisible()) << "run " << run << ": " << sub->windowTitle().toStdString();
        // Nothing is open: no run state, and the status bar shows neither the closed model's time nor its mode.
        EXPECT_EQ(vdShell_0E::Instance()->RunState(), 0) << "run " << run;
        for (const char* part : {"StatusPart1", "StatusPart2"})
            if (auto* label = frame->findChild<QLabel*>(part)) {
                EXPECT_TRUE(label->text().isEmpty() || !label->isVisible())
                    << "run " << run << ": " << part << " shows " << label->text().toStdString();
            }
    }
}

// The tool buttons of the monitor's curve list say what they do: the remove button said "Скрыть окно сообщений"
// (the output window's item) and the two move buttons "unknown".
TEST_F(MonitorFrame, TheCurveListsButtonsSayWhatTheyDo)
{
    OpenThroughMenu(FixtureCopy());
    frame->action(1201)->trigger();
    ChooseInDialog({"angle"});
    frame->action(1311)->trigger();
    vdmon::MonitorWindow* window = ActiveMonitor();
    ASSERT_NE(window, nullptr);
    std::vector<std::string> tips;
    vdwin::setModalHook([&](QDialog& dialog) {
        if (dialog.objectName() != "MONRANGEANDUNIT")
            return int(QMessageBox::Ok);
        for (const char* button : {"c121", "c122", "c123"})
            if (auto* b = dialog.findChild<QPushButton*>(button))
                tips.push_back(b->toolTip().toStdString());
        dialog.reject();
        return int(QDialog::Rejected);
    });
    vdmon::RunMonitorRangeDialog(*window);
    EXPECT_EQ(tips,
              (std::vector<std::string>{"Удалить кривую", "Переместить кривую вверх", "Переместить кривую вниз"}));
}
