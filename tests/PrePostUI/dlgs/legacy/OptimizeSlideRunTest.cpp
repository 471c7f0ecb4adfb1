// The sliding-tolerance run dialog bound through the bridge to a test host whose runs use the optimiser of
// vdOptimization: the check lists and the one graph that always stays, "Check all", Start and Stop, and the
// host told when the window closes and goes.
#include <QApplication>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

#include "PrePostUI/dlgs/legacy/OptimizeSlideBridge.h"
#include "PrePostUI/dlgs/legacy/OptimizeSlideExecDlg.h"
#include "optimization/SlideTolerance.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Minimises (x - 1)² + (y + 2)² on [-5, 5]² when asked to start, then reports the end of the run.
struct TestHost {
    std::vector<std::vector<std::string>> graphs;
    std::uintptr_t graphArea = 0;
    int stops = 0, destroyed = 0;
    double x[2] = {0, 0};
    int status = 0;

    static bool Evaluate(uint64_t, const double* p, double* objective, uint64_t, double*, uint64_t, double*)
    {
        *objective = (p[0] - 1) * (p[0] - 1) + (p[1] + 2) * (p[1] + 2);
        return true;
    }

    void Bind(OptimizeSlideBridge& b)
    {
        b.host = this;
        b.createGraphs = [this](std::uintptr_t area) {
            graphArea = area;
            return std::uint64_t{42};
        };
        b.setGraphs = [this](const std::vector<std::string>& names) { graphs.push_back(names); };
        b.stopRun = [this] { ++stops; };
        b.runDialogDestroyed = [this] { ++destroyed; };
        b.startRun = [this, &b] {
            const double lower[2] = {-5, -5}, upper[2] = {5, 5}, start[2] = {4, 4};
            SlideToleranceInit(2, true, lower, upper, &Evaluate, 0, nullptr, 0, nullptr, 500, 1e-10, 1.0, 0.5, 2.0);
            status = SlideTolerancePrev(start, 0.2);
            double objective = 0, violation = 0;
            while (status == SLIDE_TOLERANCE_RUNNING)
                status = SlideToleranceStep(x, &objective, &violation, nullptr, nullptr);
            if (b.runFinished)
                b.runFinished();
        };
    }
};

OptimizeSlideRunData Data()
{
    OptimizeSlideRunData data;
    data.criterionName = "crit";
    data.targets = {{"a", nullptr}, {"b", nullptr}, {"c", nullptr}};
    data.equality = {{"e", nullptr}};
    return data;
}

TEST(OptimizeSlideRun, ListsChecksAndARun)
{
    App();
    TestHost host;
    OptimizeSlideBridge* bridge = OptimizeSlideBridge::acquire();
    host.Bind(*bridge);
    auto* d = new OptimizeSlideExecDlg;
    // Before the lists are filled nothing reaches the host.
    QMetaObject::invokeMethod(d, "checkAllItems");
    EXPECT_TRUE(host.graphs.empty());
    EXPECT_EQ(bridge->fillRunDialog(Data()), 42u);
    EXPECT_EQ(host.graphArea, static_cast<std::uintptr_t>(d->graphArea()->winId()));
    EXPECT_EQ(d->list(0)->count(), 1);
    EXPECT_EQ(d->list(1)->count(), 3);
    EXPECT_EQ(d->list(2)->count(), 1);
    EXPECT_EQ(d->list(3)->count(), 0);
    EXPECT_EQ(d->list(0)->item(0)->checkState(), Qt::Checked);
    EXPECT_TRUE(d->checkAllButton()->isEnabled());

    // Unchecking the only checked item checks it again; the host still gets that one graph.
    d->list(0)->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(d->list(0)->item(0)->checkState(), Qt::Checked);
    ASSERT_EQ(host.graphs.size(), 1u);
    EXPECT_EQ(host.graphs.back(), (std::vector<std::string>{"crit"}));

    // "Check all": one message with every name, then disabled until an item is unchecked.
    d->checkAllButton()->click();
    ASSERT_EQ(host.graphs.size(), 2u);
    EXPECT_EQ(host.graphs.back(), (std::vector<std::string>{"crit", "a", "b", "c", "e"}));
    EXPECT_FALSE(d->checkAllButton()->isEnabled());
    d->list(1)->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(d->checkAllButton()->isEnabled());
    EXPECT_EQ(host.graphs.back(), (std::vector<std::string>{"crit", "a", "c", "e"}));

    // Start: the host runs to its end and reports it; neither button can be pressed again.
    d->startButton()->click();
    EXPECT_EQ(host.status, SLIDE_TOLERANCE_CONVERGED);
    EXPECT_NEAR(host.x[0], 1.0, 1e-3);
    EXPECT_NEAR(host.x[1], -2.0, 1e-3);
    EXPECT_FALSE(d->startButton()->isEnabled());
    EXPECT_FALSE(d->stopButton()->isEnabled());
    delete d;
    EXPECT_EQ(host.destroyed, 1);
    EXPECT_FALSE(bridge->fillRunDialog);
    OptimizeSlideBridge::release();
    EXPECT_EQ(OptimizeSlideBridge::current(), nullptr);
}

TEST(OptimizeSlideRun, ClosingBeforeStartStopsOnceThenTheHostHearsOfTheEnd)
{
    App();
    TestHost host;
    OptimizeSlideBridge* bridge = OptimizeSlideBridge::acquire();
    host.Bind(*bridge);
    auto* d = new OptimizeSlideExecDlg;
    bridge->fillRunDialog(OptimizeSlideRunData{});
    EXPECT_EQ(d->list(0)->count(), 1);
    d->show();
    d->close();
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.destroyed, 0);
    delete d;
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.destroyed, 1);
    OptimizeSlideBridge::release();
}

TEST(OptimizeSlideRun, StopDisablesStop)
{
    App();
    TestHost host;
    OptimizeSlideBridge* bridge = OptimizeSlideBridge::acquire();
    host.Bind(*bridge);
    bridge->startRun = [] {};  // a run that goes on until stopped
    auto* d = new OptimizeSlideExecDlg;
    bridge->fillRunDialog(Data());
    d->startButton()->click();
    EXPECT_TRUE(d->stopButton()->isEnabled());
    d->stopButton()->click();
    EXPECT_EQ(host.stops, 1);
    EXPECT_FALSE(d->startButton()->isEnabled());
    EXPECT_FALSE(d->stopButton()->isEnabled());
    delete d;
    OptimizeSlideBridge::release();
}

}  // namespace
