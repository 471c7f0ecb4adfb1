/*
 * Drives plotting windows through the Window facade and checks what GraphView and PlotterWindow
 * then hold: marks, ranges, stored points, grid pixels, button states and lifetimes. Tests mostly
 * take their window from a WindowHolder, call recreateAxes before feeding points, and read the
 * curves back with column(). The callbacks, the translator and the window pointers at namespace
 * scope are shared by the whole process, so a test that installs a callback takes it out again.
 */
#include "plotter/Callbacks.h"
#include "plotter/GraphView.h"
#include "plotter/PlotterWindow.h"
#include "plotter/ValuesTable.h"
#include "plotter/Window.h"
#include "plotter/demo/ResultTableFile.h"
#include "tests/plotter/PlotterTestSupport.h"
#include "tests/support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using vdPlotter::Window;

// Owns one window for the length of a test and destroys it at the end of the scope, also when an
// ASSERT returns early. A test may destroy the window itself first: destroy() sets the pointer it
// is given to null and accepts null.
struct WindowHolder {
    Window* window = nullptr;
    explicit WindowHolder(QWidget* parent = nullptr)
    {
        // Qt allows no widget before a QApplication exists, so this must come before create().
        plottertest::ensureApplication();
        window = Window::create(parent);
    }
    ~WindowHolder() { Window::destroy(window); }
    // Needs a live widget: view() is null once the widget has been deleted, and this pointer is
    // then null too.
    PlotterWindow* plotter() const { return static_cast<PlotterWindow*>(window->view()); }
    GraphView* view() const { return plotter()->graph(); }
};

// Copies one coordinate list of a plot into a vector, so that a test can compare it whole. An
// index without a plot gives an empty vector, the same as a plot without points.
std::vector<double> column(const GraphView* view, int plot, bool keys)
{
    const Plot* p = view->plotAt(plot);
    if (!p)
        return {};
    const auto& d = keys ? p->keys->coords : p->values.coords;
    return {d.begin(), d.end()};
}

// Prefers the table under dataDir() and falls back to the folder built in through
// PLOTTER_TEST_DATA when no file is there.
ResultTable sineTable()
{
    const auto fromEnvironment = mekvora::test::dataDir() / "plotter" / "sine.tbl";
    if (std::filesystem::exists(fromEnvironment))
        return readResultTableFile(fromEnvironment.string());
    return readResultTableFile(std::string(PLOTTER_TEST_DATA) + "/sine.tbl");
}

TEST(ResultTableFile, ReadsHeadersAndRows)
{
    // The text mixes what the parser has to accept: a comment line, blanks inside the brackets of
    // a unit, an infinite value, and a trailing [m] that must not become a value. Three columns
    // and two rows remain.
    const ResultTable t = parseResultTable("// c\n3 t[s] x [ m ] v[m/s]\n0 1 2\n1 -inf 3 [m]\n");
    EXPECT_EQ(t.names, (std::vector<std::string>{"t", "x", "v"}));
    EXPECT_EQ(t.units, (std::vector<std::string>{"s", "m", "m/s"}));
    ASSERT_EQ(t.columns[1].size(), 2u);
    EXPECT_EQ(t.columns[1][1], -std::numeric_limits<double>::infinity());
    EXPECT_EQ(t.columns[2][1], 3.0);
    // In order: empty text, a column count of zero, a second header without its unit, and a row
    // that ends after one of two values.
    for (const char* bad : {"", "0 t[s]", "2 t[s] x\n", "2 t[s] x[m] 1"})
        EXPECT_THROW(parseResultTable(bad), std::runtime_error) << bad;
}

TEST(PlotterPicture, SineTableShowsItsMarksAndGrid)
{
    WindowHolder w;
    ASSERT_TRUE(w.window);
    const ResultTable t = sineTable();
    w.window->recreateAxes(t.names[0], "", t.units[0], {t.names[1]}, {t.units[1]});
    w.window->addSeveralPoints(t.columns[0], {{0, t.columns[1]}});
    w.window->setTitle("sine");
    // Qt holds back the resize event of a hidden widget until it is shown, so the window is shown
    // and its events are run before any geometry or pixel is read.
    w.plotter()->resize(900, 600);
    w.window->show();
    QApplication::processEvents();

    GraphView* view = w.view();
    const QStringList xMarks = {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
    const QStringList yMarks = {"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"};
    EXPECT_EQ(view->abscissa.labels(), xMarks);
    EXPECT_EQ(view->ordinates[0].labels(), yMarks);
    EXPECT_EQ(view->abscissa.title(), QStringLiteral("t"));
    EXPECT_EQ(view->ordinates[0].units(), QStringLiteral("m"));

    const QImage image = view->renderToPixmap(view->size(), false).toImage();
    ASSERT_EQ(image.size(), view->size());
    const QRect g = view->gridRect;
    ASSERT_EQ(view->plotImage.size(), g.size());
    // The grid rectangle includes both border lines, so ten cells span width - 1 pixels: a grid
    // 701 pixels wide has cells of 70, and line k lies at left + 70 * k. The remainders checked
    // below must be 0 for these positions to hit the lines.
    const int cellW = (g.width() - 1) / 10;
    const int cellH = (g.height() - 1) / 10;
    EXPECT_EQ((g.width() - 1) % 10, 0);
    EXPECT_EQ((g.height() - 1) % 10, 0);
    const QRgb grey = qRgb(153, 153, 153);
    for (int k = 1; k < 10; ++k) {
        int greyPixels = 0;
        // The mask drops the alpha byte before the colours are compared. Four fifths of the line
        // is enough, because the curve drawn across it hides some of its pixels.
        for (int y = g.top(); y < g.bottom(); ++y)
            greyPixels += (image.pixel(g.left() + k * cellW, y) & 0xFFFFFF) == (grey & 0xFFFFFF);
        EXPECT_GT(greyPixels, g.height() * 8 / 10) << "vertical grid line " << k;
        int greyRow = 0;
        for (int x = g.left(); x < g.right(); ++x)
            greyRow += (image.pixel(x, g.top() + k * cellH) & 0xFFFFFF) == (grey & 0xFFFFFF);
        EXPECT_GT(greyRow, g.width() * 8 / 10) << "horizontal grid line " << k;
    }
    // The curve passes through the grid's centre (t = 0.5, y = 0) and its top at t = 0.25.
    auto darkNear = [&](int x, int y) {
        // Searches 5 x 5 pixels, since rounding may put the curve a pixel or two from the computed
        // point. The limit of 60 keeps out the grid lines, whose grey value is 153.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (qGray(image.pixel(x + dx, y + dy)) < 60)
                    return true;
        return false;
    };
    EXPECT_TRUE(darkNear(g.left() + 5 * cellW, g.top() + 5 * cellH));
    // A quarter of the abscissa is 2.5 cells. Multiplying before dividing keeps the half cell:
    // with cells of 70 pixels, 700 / 4 = 175, while 2 * 70 would give 140.
    EXPECT_TRUE(darkNear(g.left() + (10 * cellW) / 4, g.top() + 1));
    // Marks are written below the grid and left of it.
    int darkBelow = 0;
    // QRect::bottom() is the last row inside the grid, so + 2 leaves one more row out and the
    // grid's own border is not counted as text.
    for (int y = g.bottom() + 2; y < image.height(); ++y)
        for (int x = g.left(); x < g.right(); ++x)
            darkBelow += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(darkBelow, 100);

    // A picture of the whole window for review.
    mekvora::test::TempDir dir;
    const char* reviewDir = std::getenv("MEKVORA_REVIEW_DIR");
    const std::string path = (reviewDir ? std::filesystem::path(reviewDir) : dir.path()) / "plotter_sine_window.png";
    ASSERT_TRUE(w.plotter()->grab().save(QString::fromStdString(path)));
    std::printf("plotting window picture: %s\n", path.c_str());
}

TEST(PlotterLayout, InvisibleOrdinateGivesItsRoomToTheGrid)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    w.plotter()->resize(800, 500);
    GraphView* view = w.view();
    const int before = view->gridRect.width();
    // Hiding the second ordinate has to lay the view out at once: no events run between this call
    // and the checks.
    view->setOrdinateLineSettings(1, 1, 1, false);
    EXPECT_GT(view->gridRect.width(), before);
    EXPECT_EQ(view->plotImage.size(), view->gridRect.size());
}

TEST(PlotterLayout, GridDensityFallsBackInASmallWindow)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a"}, {"m"});
    GraphView* view = w.view();
    view->resize(1000, 800);
    view->makeGridFiner();
    view->makeGridFiner();
    EXPECT_EQ(view->gridDensity, 3u);
    EXPECT_EQ(view->effectiveGridDensity, 3);
    // gridDensity keeps what was asked for, and effectiveGridDensity is what the current size has
    // room for. The small layout lowers only the second, so the larger size brings 3 back without
    // another request.
    view->updateLayout(QSize(90, 90));
    EXPECT_EQ(view->gridDensity, 3u);
    EXPECT_LT(view->effectiveGridDensity, 3);
    view->updateLayout(QSize(1000, 800));
    EXPECT_EQ(view->effectiveGridDensity, 3);

    int visibility = 0;
    // Adds 1 when the grid appears and takes 1 away when it vanishes, so the sum also shows a
    // surplus signal: it is -1 once the grid is off, stays -1 when a coarser grid is asked for at
    // density 0, and returns to 0 with the normal grid.
    QObject::connect(view, &GraphView::gridVisibilityChanged, [&](bool on) { visibility += on ? 1 : -1; });
    view->makeGridNormal();
    view->makeGridCoarser();
    EXPECT_EQ(visibility, -1);
    view->makeGridCoarser();
    EXPECT_EQ(view->gridDensity, 0u);
    EXPECT_EQ(visibility, -1);
    view->makeGridNormal();
    EXPECT_EQ(visibility, 0);
}

TEST(PlotterLayout, RenderWithoutMarginRestoresTheView)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a"}, {"m"});
    w.plotter()->resize(700, 500);
    w.window->show();
    QApplication::processEvents();
    GraphView* view = w.view();
    const QRect grid = view->gridRect;
    const QSize minimum = view->minimumSize();
    // Drawing for another size without the margin needs a layout of its own. Margin, grid and
    // minimum size must be put back afterwards, or the window on screen would keep the picture's
    // layout.
    const QPixmap p = view->renderToPixmap(QSize(350, 250), true);
    EXPECT_EQ(p.size(), QSize(350, 250));
    EXPECT_EQ(view->margin, 20);
    EXPECT_EQ(view->gridRect, grid);
    EXPECT_EQ(view->minimumSize(), minimum);
    // A size with a zero side gives a null pixmap instead of a picture.
    EXPECT_TRUE(view->renderToPixmap(QSize(0, 10), false).isNull());
}

TEST(PointFeed, PairsBatchesAndShortLists)
{
    WindowHolder w;
    w.window->addPoints(1.0, {{0, 1.0}});  // before the axes: goes nowhere
    // Two ordinates but one unit: the list of units may be shorter, and the ordinate without an
    // entry gets empty units.
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m"});
    GraphView* view = w.view();
    EXPECT_EQ(view->ordinates[1].units(), QString());
    // A batch without pairs must not store its key either, or there would be a key with no value.
    w.window->addPoints(0.0, {});
    EXPECT_TRUE(column(view, 0, true).empty());
    // Several pairs share one key here: the later value for ordinate 0 wins, 2 over 1, and index
    // -3 matches no ordinate and is dropped.
    w.window->addPoints(0.0, {{0, 1.0}, {0, 2.0}, {1, 5.0}, {-3, 7.0}});
    EXPECT_EQ(column(view, 0, false), (std::vector<double>{2.0}));
    EXPECT_EQ(column(view, 1, false), (std::vector<double>{5.0}));

    // The second list has two values for three keys, so it is replaced as a whole by NaN: after
    // its first point the curve holds 5, NaN, NaN, NaN. The three places keep its values as long
    // as the keys.
    w.window->addSeveralPoints({1.0, 2.0, 3.0}, {{0, {1, 2, 3}}, {1, {9, 9}}});
    const auto b = column(view, 1, false);
    ASSERT_EQ(b.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(std::isnan(b[i]));
    EXPECT_EQ(column(view, 0, false), (std::vector<double>{2, 1, 2, 3}));

    // Surplus values are cut off: two keys take 4 and 5, while 6 and 7 are dropped.
    w.window->addSeveralPoints({4.0, 5.0}, {{0, {4, 5, 6, 7}}, {1, {1, 1}}});
    EXPECT_EQ(column(view, 0, false), (std::vector<double>{2, 1, 2, 3, 4, 5}));

    // New axes discard the points and the ordinates that are no longer named.
    w.window->recreateAxes("t", "", "s", {"c"}, {});
    EXPECT_EQ(view->ordinates.size(), 1);
    EXPECT_TRUE(column(view, 0, true).empty());
}

TEST(PointFeed, CurveWithoutValuesSplitsAndStaysApart)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    w.window->addPoints(0.0, {{0, 1.0}, {1, 1.0}});
    // Only the first curve gets a value at t = 1, so the two can no longer share one list of keys.
    // The group splits, and b keeps the key 0 alone; a curve left out of a batch is not padded
    // with NaN as a short list is.
    w.window->addPoints(1.0, {{0, 2.0}});
    GraphView* view = w.view();
    EXPECT_EQ(view->groups.size(), 2);
    EXPECT_EQ(column(view, 1, true), (std::vector<double>{0.0}));
    EXPECT_EQ(column(view, 0, true), (std::vector<double>{0.0, 1.0}));
}

TEST(PlotterFreeze, CopiesTakeStarsAndTheNextColours)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    GraphView* view = w.view();
    view->freezeAllGraphs();  // empty curves are not copied
    EXPECT_EQ(view->ordinates.size(), 2);
    w.window->addPoints(0.0, {{0, 1.0}, {1, 2.0}});
    view->freezeAllGraphs();
    ASSERT_EQ(view->ordinates.size(), 4);
    EXPECT_EQ(view->plotAt(2)->userTitle, QStringLiteral("a*"));
    EXPECT_EQ(view->plotAt(3)->userTitle, QStringLiteral("b*"));
    EXPECT_EQ(view->plotAt(2)->color, GraphView::paletteColor(2));
    // Only the live curves are copied again, not the earlier copies: 2 + 2 + 2 makes 6 ordinates,
    // where copying everything would make 8. One star is already taken, so the new titles get two.
    view->freezeAllGraphs();
    ASSERT_EQ(view->ordinates.size(), 6);
    EXPECT_EQ(view->plotAt(4)->userTitle, QStringLiteral("a**"));
    EXPECT_EQ(view->plotAt(4)->color, GraphView::paletteColor(4));
    // A frozen copy shares the scale of its live curve.
    view->ordinates[2].rebuild({-5, 5}, 10, 0);
    EXPECT_EQ(view->ordinates[0].range(), view->ordinates[2].range());
    // The next point leaves the copies behind.
    w.window->addPoints(1.0, {{0, 3.0}, {1, 4.0}});
    EXPECT_EQ(view->plotAt(2)->values.size(), 1u);
    EXPECT_EQ(view->plotAt(0)->values.size(), 2u);
}

// A run goes on after its curves were frozen: y = 3t grows from 0 to 6 on t in [0, 2] while its copy keeps
// y = t on [0, 1]. The shared scale holds both, the live curve's end included; it was put back on the
// copy's values (0 to 1), and the live curve left the grid.
TEST(PlotterFreeze, LiveCurveGrowingAfterTheFreezeStaysOnItsAxis)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    std::vector<double> keys;
    std::vector<double> values;
    for (int i = 0; i <= 10; ++i) {
        keys.push_back(0.1 * i);
        values.push_back(0.1 * i);
    }
    w.window->addSeveralPoints(keys, {{0, values}});
    GraphView* view = w.view();
    view->freezeAllGraphs();
    ASSERT_EQ(view->ordinates.size(), 2);
    keys.clear();
    values.clear();
    // Goes on at t = 1.1 with y = 3.3, where the first batch ended at y = 1, so the live curve at
    // once outgrows the range that fitted the copy.
    for (int i = 11; i <= 20; ++i) {
        keys.push_back(0.1 * i);
        values.push_back(0.3 * i);
    }
    w.window->addSeveralPoints(keys, {{0, values}});
    const auto [lo, hi] = view->ordinates[0].range();
    EXPECT_LE(lo, 0.0);
    // The last value is 0.3 * 20 = 6; the small allowance covers rounding in the bounds of the
    // scale.
    EXPECT_GE(hi, 6.0 - 1e-9);
    EXPECT_EQ(view->ordinates[1].range(), view->ordinates[0].range());
    // Sharing a scale does not merge the data: each curve keeps its own maximum.
    EXPECT_DOUBLE_EQ(view->plotAt(0)->values.max, 6.0);
    EXPECT_DOUBLE_EQ(view->plotAt(1)->values.max, 1.0);
}

// After a freeze the host starts over with two curves: the second takes the place of the frozen copy and gets a
// scale of its own. It kept the copy's scale, shared with the first curve, so a on [0, 10] and b on [0, 1] were
// drawn on one range.
TEST(PlotterFreeze, CurvesMadeAfterAFreezeHaveScalesOfTheirOwn)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a"}, {"m"});
    w.window->addSeveralPoints({0.0, 1.0}, {{0, {0.0, 1.0}}});
    GraphView* view = w.view();
    view->freezeAllGraphs();
    ASSERT_EQ(view->ordinates.size(), 2);
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    // The ranges differ tenfold so that a shared scale would show: the upper end for b would be 10
    // instead of 1.
    w.window->addSeveralPoints({0.0, 1.0}, {{0, {0.0, 10.0}}, {1, {0.0, 1.0}}});
    EXPECT_NE(view->ordinates[0].scale, view->ordinates[1].scale);
    EXPECT_DOUBLE_EQ(view->ordinates[0].range().second, 10.0);
    EXPECT_DOUBLE_EQ(view->ordinates[1].range().second, 1.0);
    EXPECT_EQ(view->ordinates[1].intervalCount(), 10);
}

TEST(PlotterSettings, SwapPositionsAndConvertUnits)
{
    // Declared before the holder, so the hooks outlive the window: locals are destroyed in reverse
    // order.
    plottertest::UnitHooks hooks;
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    w.window->addPoints(0.0, {{0, 1.0}, {1, 2.0}});
    GraphView* view = w.view();
    AxisSettings s = view->ordinateSettings(0);
    // Asks for the place that ordinate 1 holds. That one must move to the place left free, so that
    // each position still has exactly one ordinate.
    s.position = 1;
    view->setOrdinateSettings(0, s);
    EXPECT_EQ(view->ordinateAtPosition(0), 1);
    EXPECT_EQ(view->ordinateAtPosition(1), 0);

    s = view->ordinateSettings(1);
    s.units = QStringLiteral("mm");
    view->setOrdinateSettings(1, s);
    EXPECT_EQ(view->ordinates[1].units(), QStringLiteral("mm"));
    // The stored points themselves are converted, not only the marks: 2 m becomes 2000 mm.
    EXPECT_EQ(column(view, 1, false), (std::vector<double>{2000.0}));
    s.units = QStringLiteral("kg");  // the host cannot convert: units and values stay
    view->setOrdinateSettings(1, s);
    EXPECT_EQ(view->ordinates[1].units(), QStringLiteral("mm"));
    EXPECT_EQ(column(view, 1, false), (std::vector<double>{2000.0}));

    AxisSettings x = view->abscissaSettings();
    x.units = QStringLiteral("kg");
    // The hooks have no entry from "s" to "kg", so the abscissa must refuse the new units just as
    // the ordinate did.
    view->setAbscissaSettings(x);
    EXPECT_EQ(view->abscissa.units(), QStringLiteral("s"));

    // Only ordinates 0 and 1 exist; an index outside them must give default settings instead of
    // reading past the list.
    const AxisSettings outside = view->ordinateSettings(7);
    EXPECT_EQ(outside.position, -1);
    EXPECT_EQ(outside.logBaseIndex, 3);
}

TEST(PlotterScroll, RangeRestartsAtTheCentre)
{
    plottertest::ensureApplication();
    QScrollBar bar(Qt::Horizontal);
    int changes = 0;
    QObject::connect(&bar, &QScrollBar::valueChanged, [&] { ++changes; });
    int stored = -1;
    // Four steps give a range of 3 * 4 = 12, a page of 4 and the middle 12 / 2 = 6, which is also
    // written to stored.
    PlotterWindow::changeScrollRange(&bar, 4, stored);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 12);
    EXPECT_EQ(bar.pageStep(), 4);
    EXPECT_EQ(bar.value(), 6);
    EXPECT_EQ(stored, 6);
    // Moving the bar to the centre must not emit valueChanged, or a listener would take the new
    // range for a scroll.
    EXPECT_EQ(changes, 0);
    // Three times this count does not fit the int range of a scroll bar, so it has to be limited
    // first; a positive maximum shows that nothing wrapped round.
    PlotterWindow::changeScrollRange(&bar, std::numeric_limits<unsigned int>::max(), stored);
    EXPECT_GT(bar.maximum(), 0);
    EXPECT_EQ(bar.value(), bar.maximum() / 2);
    // A null bar is accepted; the call only has to return.
    PlotterWindow::changeScrollRange(nullptr, 4, stored);
}

TEST(PlotterScroll, StepCountsAreClamped)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double steps;
        unsigned int expected;
    };
    // Fractions are rounded up, so 2.2 gives 3; negative counts and NaN give 0. Large counts stop
    // at a third of the largest int, so that the threefold scroll range still fits: with 32 bits,
    // 3 * 715827882 = 2147483646.
    const Case cases[] = {{0.0, 0},
                          {2.2, 3},
                          {10.0, 10},
                          {-4.0, 0},
                          {std::numeric_limits<double>::quiet_NaN(), 0},
                          {inf, std::numeric_limits<int>::max() / 3},
                          {1e30, std::numeric_limits<int>::max() / 3}};
    for (const Case& c : cases)
        EXPECT_EQ(clampedStepCount(c.steps), c.expected) << c.steps;
}

TEST(PlotterScroll, AbscissaStepFollowsTheData)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a"}, {"m"});
    GraphView* view = w.view();
    // Starts at a value that the check does not expect, so a signal that never arrives makes the
    // test fail.
    unsigned int step = 99;
    QObject::connect(view, &GraphView::abscissaStepChanged, [&](uint s) { step = s; });
    w.window->addSeveralPoints({0.0, 1.0}, {{0, {0.0, 1.0}}});
    EXPECT_EQ(step, 10u);
    view->abscissa.rebuild({0.0, 0.0}, 10, 0);  // a degenerate axis never gives an undefined count
    view->updateAbscissaStep();
    EXPECT_LE(step, static_cast<unsigned int>(std::numeric_limits<int>::max() / 3));
}

TEST(PlotterZoomButtons, ModesFollowTheButtonsAndActions)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a"}, {"m"});
    PlotterWindow* p = w.plotter();
    QToolButton* zoomIn = p->button(6);
    QToolButton* zoomOut = p->button(7);
    zoomIn->click();
    EXPECT_TRUE(zoomIn->isChecked());
    EXPECT_EQ(w.view()->zoomMode, 1);
    // A second click on the same button switches zooming off again, which is mode 0.
    zoomIn->click();
    EXPECT_FALSE(zoomIn->isChecked());
    EXPECT_EQ(w.view()->zoomMode, 0);
    // For the actions used here the mode is the index plus one: action 5 sets mode 6 and action 1
    // sets mode 2. Changing the order of the actions therefore changes what these indices mean.
    QAction* outVertically = p->zoomActions()[5];
    outVertically->trigger();
    EXPECT_TRUE(zoomOut->isChecked());
    EXPECT_FALSE(zoomIn->isChecked());
    EXPECT_EQ(w.view()->zoomMode, 6);
    EXPECT_EQ(zoomOut->toolTip(), QStringLiteral("Zoom out vertically"));
    p->zoomActions()[1]->trigger();
    EXPECT_EQ(w.view()->zoomMode, 2);
    EXPECT_FALSE(zoomOut->isChecked());
}

TEST(PlotterFeatures, ButtonsFollowTheFeatures)
{
    WindowHolder w;
    PlotterWindow* p = w.plotter();
    EXPECT_FALSE(p->button(11)->isEnabled());  // no active graph yet
    w.window->recreateAxes("t", "", "s", {"a"}, {"m"});
    EXPECT_TRUE(p->button(11)->isEnabled());
    // Button 11 is content with a curve, while button 12 needs one that has points: the axes
    // enable the first, the first point the second.
    EXPECT_FALSE(p->button(12)->isEnabled());
    w.window->addPoints(0.0, {{0, 1.0}});
    EXPECT_TRUE(p->button(12)->isEnabled());
    // Both names describe a whole state that only true applies; false must leave the buttons as
    // they are.
    p->setFeatureEnabled(PlotterWindow::NoFeatures, false);
    p->setFeatureEnabled(PlotterWindow::AllFeatures, false);
    EXPECT_TRUE(p->button(2)->isEnabled());
    p->setFeatureEnabled(PlotterWindow::NoFeatures, true);
    EXPECT_FALSE(p->button(2)->isEnabled());
    EXPECT_FALSE(p->button(11)->isEnabled());
    p->setFeatureEnabled(PlotterWindow::AllFeatures, true);
    EXPECT_TRUE(p->button(2)->isEnabled());
    // Allowing the features again is enough for this button because its own condition, an active
    // graph, still holds.
    EXPECT_TRUE(p->button(11)->isEnabled());
}

TEST(PlotterTables, OneDialogPerGroupAndNoneForSplitGroups)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    w.window->addPoints(0.0, {{0, 1.0}, {1, 1.0}});
    PlotterWindow* p = w.plotter();
    p->button(2)->click();
    // The second click must find the dialog already open for this group, so the list still has one
    // entry.
    p->button(2)->click();
    ASSERT_EQ(p->openTableDialogs().size(), 1);
    // A dialog deleted from outside has to leave the list, or the list would hold a dangling
    // pointer.
    delete p->openTableDialogs().first();
    EXPECT_TRUE(p->openTableDialogs().isEmpty());
    // At t = 1 only a gets a value, so the group splits and the button has no common table of keys
    // to show.
    w.window->addPoints(1.0, {{0, 2.0}});
    p->button(2)->click();
    EXPECT_TRUE(p->openTableDialogs().isEmpty());
}

TEST(PlotterTranslator, SharedByAllWindows)
{
    plottertest::ensureApplication();
    // The count is compared with its value beforehand, so the test does not depend on windows that
    // already exist in the process.
    const unsigned int before = PlotterWindow::translRefCounter;
    {
        WindowHolder a;
        WindowHolder b;
        EXPECT_EQ(PlotterWindow::translRefCounter, before + 2);
        QTranslator* shared = PlotterWindow::pTranslator;
        ASSERT_TRUE(shared);
        EXPECT_EQ(shared->language(), QStringLiteral("ru_RU"));  // the embedded catalogue, without messages
        EXPECT_EQ(a.plotter()->button(1)->toolTip(), QStringLiteral("Show all options"));
        // The translator must stay, since b still uses it. The pointer in the holder is null after
        // this call, so its destructor does not release the window a second time.
        Window::destroy(a.window);
        EXPECT_EQ(PlotterWindow::pTranslator, shared);
    }
    EXPECT_EQ(PlotterWindow::translRefCounter, before);
    // Only when no window existed before does the end of the block release the last reference, and
    // only then must the translator be gone.
    if (before == 0) {
        EXPECT_EQ(PlotterWindow::pTranslator, nullptr);
    }
}

// The callback lambdas capture nothing, as a plain function pointer demands, so they hand their
// findings to the tests through variables at namespace scope.
Window* resizedWindow = nullptr;
// A marker that is not null and is never dereferenced: if the test later finds nullptr, the
// callback must have written it.
QWidget* resizedView = reinterpret_cast<QWidget*>(1);
int resizeRequests = 0;

TEST(PlotterFacade, CreateDestroyAndLayouts)
{
    plottertest::ensureApplication();
    vdPlotter::Callbacks::setWindowResizeRequestFuncPtr([](Window* window, int, int) {
        // Keeps the first request only; a later one may come when the view exists and would
        // overwrite the null that the test looks for.
        if (resizeRequests++ == 0) {
            resizedWindow = window;
            resizedView = window ? window->view() : nullptr;
        }
    });
    QWidget host;
    host.resize(50, 50);
    Window* w = Window::create(&host);
    ASSERT_TRUE(w);
    EXPECT_GT(resizeRequests, 0);
    EXPECT_EQ(resizedWindow, w);
    EXPECT_EQ(resizedView, nullptr);  // the first request comes while the window is being made
    EXPECT_EQ(w->view()->parentWidget(), &host);
    Window::destroy(w);
    EXPECT_EQ(w, nullptr);
    Window::destroy(w);
    vdPlotter::Callbacks::setWindowResizeRequestFuncPtr(nullptr);

    QWidget withLayout;
    auto* layout = new QVBoxLayout(&withLayout);
    Window* inLayout = Window::create(&withLayout);
    ASSERT_TRUE(inLayout);
    // A parent with a layout gets the view added to it. Index 0 is the first item, and -1 would
    // mean that the view is not in the layout.
    EXPECT_EQ(layout->indexOf(inLayout->view()), 0);
    Window::destroy(inLayout);
}

TEST(PlotterFacade, CallsAfterTheWidgetIsGoneDoNothing)
{
    plottertest::ensureApplication();
    auto* host = new QWidget;
    Window* w = Window::create(host);
    ASSERT_TRUE(w);
    w->recreateAxes("t", "", "s", {"a"}, {"m"});
    // Qt deletes child widgets with their parent, but the Window object is not one of them and
    // lives on. Each call below has to notice that its widget is gone, and destroy() must still
    // free the Window.
    delete host;  // takes the plotting widget with it
    EXPECT_EQ(w->view(), nullptr);
    w->setTitle("late");
    w->recreateAxes("t", "", "s", {"a"}, {"m"});
    w->addPoints(1.0, {{0, 1.0}});
    w->addSeveralPoints({1.0, 2.0}, {{0, {1.0, 2.0}}});
    w->show();
    w->hide();
    Window::destroy(w);
    EXPECT_EQ(w, nullptr);

    Window* top = Window::create(nullptr);
    ASSERT_TRUE(top);
    top->show();
    top->view()->close();  // deletes itself on close
    // Deletion on close is only scheduled, and no event loop runs here, so the pending deletions
    // are carried out by hand before view() is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(top->view(), nullptr);
    top->addPoints(1.0, {{0, 1.0}});
    Window::destroy(top);
}

// Filled by the host callback in the two tests that follow. destroy() sets it back to null at the
// end of each, so the second test cannot pass on the window of the first.
Window* singleGraphWindow = nullptr;

TEST(PlotterNewWindow, ActiveCurveIsCopiedIntoTheHostsWindow)
{
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "m"});
    w.window->addSeveralPoints({0.0, 1.0, 2.0}, {{0, {5, 6, 7}}, {1, {1, 2, 3}}});
    // Makes the second curve the active one, so the values tell which curve was copied: 1, 2, 3
    // belong to b and 5, 6, 7 to a.
    w.view()->activeAxisIndex = 1;
    // The host only makes the window and its empty axes from the two names; the points have to
    // come from the library after the callback returns.
    vdPlotter::Callbacks::setCreateSingleGraphWindowFuncPtr([](const std::string& x, const std::string& y) {
        singleGraphWindow = Window::create(nullptr);
        singleGraphWindow->recreateAxes(x, "", "s", {y}, {"m"});
        return singleGraphWindow;
    });
    w.plotter()->button(11)->click();
    // The copy is made during the click, so the callback can be taken out before the results are
    // read.
    vdPlotter::Callbacks::setCreateSingleGraphWindowFuncPtr(nullptr);
    ASSERT_TRUE(singleGraphWindow);
    auto* copy = static_cast<PlotterWindow*>(singleGraphWindow->view())->graph();
    EXPECT_EQ(copy->plotAt(0)->name, QStringLiteral("b"));
    EXPECT_EQ(column(copy, 0, false), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(column(copy, 0, true), (std::vector<double>{0, 1, 2}));
    Window::destroy(singleGraphWindow);
}

// The curve shown in millimetres (its values arrive in metres) is copied into a window that the host built in
// metres, as the host builds its windows: the copy shows the same millimetres. The copied values, already in
// display units, were taken as metres and converted again: 1000 times too large.
TEST(PlotterNewWindow, ACurveShownInOtherUnitsIsCopiedAsShown)
{
    plottertest::UnitHooks hooks;
    WindowHolder w;
    w.window->recreateAxes("t", "", "s", {"b"}, {"m"});
    w.window->addSeveralPoints({0.0, 1.0, 2.0}, {{0, {1, 2, 3}}});
    AxisSettings s = w.view()->ordinateSettings(0);
    s.units = QStringLiteral("mm");
    w.view()->setOrdinateSettings(0, s);
    // Makes sure that the source curve really holds millimetres before it is copied; otherwise the
    // checks on the copy would say nothing about converted values.
    ASSERT_EQ(column(w.view(), 0, false), (std::vector<double>{1000, 2000, 3000}));
    vdPlotter::Callbacks::setCreateSingleGraphWindowFuncPtr([](const std::string& x, const std::string& y) {
        singleGraphWindow = Window::create(nullptr);
        singleGraphWindow->recreateAxes(x, "", "s", {y}, {"m"});
        return singleGraphWindow;
    });
    w.plotter()->button(11)->click();
    vdPlotter::Callbacks::setCreateSingleGraphWindowFuncPtr(nullptr);
    ASSERT_TRUE(singleGraphWindow);
    auto* copy = static_cast<PlotterWindow*>(singleGraphWindow->view())->graph();
    // Units and values must travel together: 1000 under "mm" is the same length as 1 under "m",
    // but 1000 under "m" would not be.
    EXPECT_EQ(copy->ordinates[0].units(), QStringLiteral("mm"));
    EXPECT_EQ(column(copy, 0, false), (std::vector<double>{1000, 2000, 3000}));
    EXPECT_EQ(column(copy, 0, true), (std::vector<double>{0, 1, 2}));
    Window::destroy(singleGraphWindow);
}

}  // namespace
