#include "plotter/Callbacks.h"
#include "plotter/GraphView.h"
#include "plotter/OptionsDialog.h"
#include "plotter/PlotterWindow.h"
#include "plotter/Window.h"
#include "tests/plotter/PlotterTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using vdPlotter::Window;

struct ShownView : testing::Test {
    void SetUp() override
    {
        plottertest::ensureApplication();
        window = Window::create(nullptr);
        ASSERT_TRUE(window);
        window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
        window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 10.0}}, {1, {0.0, 5.0}}});
        plotter()->resize(800, 600);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override { Window::destroy(window); }
    PlotterWindow* plotter() const { return static_cast<PlotterWindow*>(window->view()); }
    GraphView* view() const { return plotter()->graph(); }

    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(pos), view()->mapToGlobal(QPointF(pos)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(view(), &event);
    }

    Window* window = nullptr;
};

TEST_F(ShownView, DraggingOneIntervalShiftsTheAbscissaByOneStep)
{
    GraphView* v = view();
    const QRect g = v->gridRect;
    const auto before = v->abscissa.range();
    const int cell = g.width() / (static_cast<int>(v->abscissa.labels().size()) - 1);
    const QPoint start = g.center();
    mouse(QEvent::MouseButtonPress, start);
    EXPECT_TRUE(v->dragging);
    mouse(QEvent::MouseMove, start + QPoint(cell / 2, 0));
    EXPECT_EQ(v->horShift, cell / 2);
    EXPECT_EQ(v->abscissa.range(), before);
    mouse(QEvent::MouseMove, start + QPoint(cell, 0));
    mouse(QEvent::MouseButtonRelease, start + QPoint(cell, 0));
    EXPECT_EQ(v->horShift, 0);
    const double step = (before.second - before.first) / v->abscissa.intervalCount();
    EXPECT_NEAR(v->abscissa.range().first, before.first - step, 1e-9);
    EXPECT_FALSE(v->dragging);
}

TEST_F(ShownView, AbscissaHoverAndDoubleClick)
{
    GraphView* v = view();
    int clicked = -99;
    QObject::connect(v, &GraphView::axisClicked, [&](int axis) { clicked = axis; });
    const QPoint onAbscissa(v->gridRect.center().x(), v->gridRect.bottom() + 5);
    mouse(QEvent::MouseMove, onAbscissa);
    EXPECT_EQ(v->hoveredAxis, -1);
    mouse(QEvent::MouseButtonPress, onAbscissa);  // a single click does nothing
    EXPECT_EQ(clicked, -99);
    // The window answers the double click with the options dialog opened on that axis.
    static int editedAxis = -99;
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget())) {
            editedAxis = dialog->editedAxis();
            dialog->reject();
        }
    });
    mouse(QEvent::MouseButtonDblClick, onAbscissa);
    EXPECT_EQ(clicked, -1);
    EXPECT_EQ(editedAxis, -1);
    EXPECT_EQ(v->hoveredAxis, -2);
}

TEST_F(ShownView, ClickOnABandMakesItsOrdinateActive)
{
    GraphView* v = view();
    EXPECT_EQ(v->activeAxisIndex, 0);
    // The band of display position 1 ends at the grid's left edge.
    const QPoint onSecondBand(v->gridRect.left() - 5, v->gridRect.center().y());
    mouse(QEvent::MouseMove, onSecondBand);
    EXPECT_EQ(v->hoveredAxis, 1);
    mouse(QEvent::MouseButtonPress, onSecondBand);
    EXPECT_EQ(v->activeAxisIndex, 1);
    mouse(QEvent::MouseButtonPress, onSecondBand, Qt::RightButton);  // other buttons pass through
    EXPECT_EQ(v->activeAxisIndex, 1);
}

TEST_F(ShownView, RubberBandZoomsToItsFractions)
{
    GraphView* v = view();
    v->zoomMode = 2;
    const QRect g = v->gridRect;
    const auto yBefore = v->ordinates[0].range();
    const QPoint a(g.left() + g.width() / 10, g.top() + 10);
    const QPoint b(g.left() + g.width() * 4 / 10, g.bottom() - 10);
    mouse(QEvent::MouseButtonPress, a);
    mouse(QEvent::MouseMove, a);
    mouse(QEvent::MouseMove, b);
    EXPECT_FALSE(v->rubberBand.isEmpty());
    mouse(QEvent::MouseButtonRelease, b);
    const auto x = v->abscissa.range();
    EXPECT_LT(x.second - x.first, 10.0);
    EXPECT_EQ(v->ordinates[0].range(), yBefore);  // mode 2 is horizontal only
    EXPECT_TRUE(v->rubberBand.isEmpty());
}

// A frozen copy shares its live curve's scale; the vertical operations move that scale as they move it without
// the copy: a step down, and a band zoom to the middle half of the grid. The copy moved it once more.
TEST_F(ShownView, VerticalOperationsMoveAScaleSharedWithAFrozenCopyOnce)
{
    struct Case {
        const char* what;
        std::function<void(ShownView&)> act;
    };
    const std::vector<Case> cases = {
        {"shift by one step", [](ShownView& f) { f.view()->vertShiftBy(1); }},
        {"band zoom to the middle half",
         [](ShownView& f) {
             GraphView* v = f.view();
             v->zoomMode = 3;
             const QRect g = v->gridRect;
             const QPoint a(g.center().x(), g.bottom() - g.height() / 4);
             const QPoint b(g.center().x() + 20, g.bottom() - g.height() * 3 / 4);
             f.mouse(QEvent::MouseButtonPress, a);
             f.mouse(QEvent::MouseMove, a);
             f.mouse(QEvent::MouseMove, b);
             f.mouse(QEvent::MouseButtonRelease, b);
             v->zoomMode = 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
        window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 10.0}}, {1, {0.0, 5.0}}});
        QApplication::processEvents();
        c.act(*this);
        const auto alone = view()->ordinates[0].range();

        window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
        window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 10.0}}, {1, {0.0, 5.0}}});
        view()->freezeAllGraphs();
        ASSERT_EQ(view()->ordinates.size(), 4);
        QApplication::processEvents();
        c.act(*this);
        EXPECT_EQ(view()->ordinates[0].range(), alone);
        EXPECT_EQ(view()->ordinates[2].range(), alone);
    }
}

TEST_F(ShownView, RubberBandInversionIsUndoneByASecondInversion)
{
    GraphView* v = view();
    v->renderPlotImage();
    const QImage before = v->plotImage.copy();
    v->rubberBand = QRect(v->gridRect.topLeft() + QPoint(5, 5), QSize(40, 30));
    v->invertRubberBand();
    EXPECT_NE(v->plotImage, before);
    v->invertRubberBand();
    EXPECT_EQ(v->plotImage, before);
    v->rubberBand = QRect(v->gridRect.topLeft() + QPoint(5, 5), QSize(1, 30));
    v->invertRubberBand();
    v->invertRubberBand();
    EXPECT_EQ(v->plotImage, before);
}

// A repaint of part of the grid (a window that lay over it went away, a strip was updated) shows the grid lines
// and curves there as a repaint of the whole view does, also after the curves changed: the part stayed blank.
TEST_F(ShownView, APartOfTheGridRepaintedShowsWhatTheWholeViewShows)
{
    GraphView* v = view();
    const QRect g = v->gridRect;
    ASSERT_GT(g.width(), 100);
    ASSERT_GT(g.height(), 100);
    struct Part {
        const char* what;
        QRect rect;
    };
    const Part parts[] = {
        {"the grid's upper left quarter", QRect(g.topLeft(), g.size() / 2)},
        {"a strip across the grid", QRect(g.left() + g.width() / 3, g.top() - 10, 12, g.height() + 20)},
        {"a corner over the grid's edge", QRect(g.right() - 40, g.bottom() - 40, 80, 80)},
    };
    double t = 10.0;
    for (const Part& part : parts) {
        SCOPED_TRACE(part.what);
        // The curves change (a point arrives), so the picture of the grid is stale.
        t += 1.0;
        window->addSeveralPoints({t}, {{0, {t}}, {1, {t / 2}}});
        ASSERT_FALSE(v->plotImageValid);
        QImage shown(v->size(), QImage::Format_RGB32);
        shown.fill(Qt::magenta);
        // (The region's corner goes to the given point of the picture.)
        const QRect region = part.rect & v->rect();
        v->render(&shown, region.topLeft(), QRegion(region));
        QImage whole(v->size(), QImage::Format_RGB32);
        whole.fill(Qt::magenta);
        v->render(&whole, QPoint(), QRegion(v->rect()));
        const QRect inside = part.rect & g;
        int differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                differing += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differing, 0) << "of " << inside.width() * inside.height() << " pixels";
    }
}

TEST_F(ShownView, AcceptedOptionsApplyToTheWindow)
{
    static int requests = 0;
    static int opened = 0;
    static int closed = 0;
    requests = opened = closed = 0;
    vdPlotter::Callbacks::setWindowResizeRequestFuncPtr([](Window*, int, int) { ++requests; });
    vdPlotter::Callbacks::setModalDialogAboutToOpenFuncPtr([] { ++opened; });
    vdPlotter::Callbacks::setModalDialogClosedFuncPtr([] { ++closed; });
    const QSize viewBefore = view()->size();
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->windowOptions.showScrollbars = false;
        dialog->windowOptions.title = QStringLiteral("Renamed");
        dialog->ordinateOptions[1].userTitle = QStringLiteral("Bee");
        dialog->accept();
    });
    plotter()->button(1)->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(plotter()->windowTitle(), QStringLiteral("Renamed"));
    EXPECT_FALSE(plotter()->areScrollBarsShown());
    EXPECT_EQ(view()->size(), viewBefore + QSize(18, 18));
    EXPECT_EQ(view()->plotAt(1)->userTitle, QStringLiteral("Bee"));
    EXPECT_EQ(requests, 1);
    vdPlotter::Callbacks::setWindowResizeRequestFuncPtr(nullptr);
    vdPlotter::Callbacks::setModalDialogAboutToOpenFuncPtr(nullptr);
    vdPlotter::Callbacks::setModalDialogClosedFuncPtr(nullptr);
}

// A live curve with its frozen copy (the two share one scale): a new range and new units given to the live
// axis in the options dialog stay after OK, and the copy's values follow the units. The copy's record, left as
// it was, put the scale back on its old range, and the copy in metres was drawn on an axis in millimetres.
TEST_F(ShownView, OptionsEditedOnALiveAxisHoldForItsFrozenCopy)
{
    plottertest::UnitHooks hooks;
    window->recreateAxes("t", "", "s", {"y"}, {"m"});
    window->addSeveralPoints({0.0, 1.0}, {{0, {0.2, 0.8}}});
    view()->freezeAllGraphs();
    ASSERT_EQ(view()->ordinates.size(), 2);
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        AxisOptions& live = dialog->ordinateOptions[0];
        live.units = QStringLiteral("mm");
        live.lowerBound = 0.0;
        live.upperBound = 1000.0;
        // The number of subdivisions is common to all ordinates: the dialog gives it to the copy's record too.
        for (AxisOptions& o : dialog->ordinateOptions)
            o.subdivisions = 5;
        dialog->accept();
    });
    plotter()->button(1)->click();
    const auto [lo, hi] = view()->ordinates[0].range();
    EXPECT_DOUBLE_EQ(lo, 0.0);
    EXPECT_DOUBLE_EQ(hi, 1000.0);
    EXPECT_EQ(view()->ordinates[0].units(), QStringLiteral("mm"));
    EXPECT_EQ(view()->ordinates[1].units(), QStringLiteral("mm"));
    EXPECT_DOUBLE_EQ(view()->plotAt(1)->values.min, 200.0);
    EXPECT_DOUBLE_EQ(view()->plotAt(1)->values.max, 800.0);
    EXPECT_EQ(view()->ordinates[0].intervalCount(), 5);
}

TEST_F(ShownView, CancelledOptionsChangeNothing)
{
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget())) {
            dialog->windowOptions.title = QStringLiteral("Renamed");
            dialog->reject();
        }
    });
    plotter()->setWindowTitle(QStringLiteral("Kept"));
    plotter()->button(1)->click();
    EXPECT_EQ(plotter()->windowTitle(), QStringLiteral("Kept"));
}

}  // namespace
