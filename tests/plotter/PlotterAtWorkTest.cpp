// The plotting window driven as an engineer drives it: curves fed through the facade, the marks read against
// steps of 1, 2 and 5 worked out by hand, the tool bar, the wheel, the values table and the picture files, and
// screen pictures of the window at the common desktop sizes.
#include "plotter/AxisScale.h"
#include "plotter/GraphView.h"
#include "plotter/OptionsDialog.h"
#include "plotter/PlotterWindow.h"
#include "plotter/SaveImageDialog.h"
#include "plotter/ValuesTable.h"
#include "plotter/Window.h"
#include "tests/plotter/PlotterTestSupport.h"
#include "tests/support/CaseName.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCursor>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using vdPlotter::Window;

struct Shown {
    Window* window = nullptr;
    explicit Shown(QSize size = QSize(900, 600))
    {
        plottertest::ensureApplication();
        window = Window::create(nullptr);
        plotter()->resize(size);
        window->show();
        QApplication::processEvents();
    }
    ~Shown() { Window::destroy(window); }
    PlotterWindow* plotter() const { return static_cast<PlotterWindow*>(window->view()); }
    GraphView* view() const { return plotter()->graph(); }
    QImage gridPicture() const
    {
        view()->plotImageValid = false;
        view()->renderPlotImage();
        return view()->plotImage;
    }
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// One curve over t = 0 .. 10 s, auto-scaled: the ordinate's marks for the curve's range on ten intervals with
// five significant digits. The steps follow from the raw step (range / 10) rounded to 1, 2 or 5 times a power
// of ten, the lower bound the largest multiple of the step at or below the data's minimum; when ten steps from
// there miss the top, the next larger step is taken. A single value v (or a constant curve) stands on
// (v - 0.5, v + 0.5). NaN and infinite values are drawn (broken or clipped) but take no part in the range.
struct MarksCase {
    const char* what;
    std::vector<double> values;
    std::vector<const char*> marks;  // first, second, last
    const char* suffix;
    double lower, upper;
};

class ReadingMarks : public testing::TestWithParam<MarksCase> {};

TEST_P(ReadingMarks, MarksAreWholeStepsOfOneTwoOrFive)
{
    const MarksCase& c = GetParam();
    Shown w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    std::vector<double> keys;
    for (size_t i = 0; i < c.values.size(); ++i)
        keys.push_back(c.values.size() == 1 ? 2.0 : 10.0 * static_cast<double>(i) / (c.values.size() - 1));
    w.window->addSeveralPoints(keys, {{0, c.values}});
    const PlotAxis& y = w.view()->ordinates[0];
    ASSERT_EQ(y.labels().size(), 11) << c.what;
    EXPECT_EQ(y.labels()[0].toStdString(), c.marks[0]) << c.what;
    EXPECT_EQ(y.labels()[1].toStdString(), c.marks[1]) << c.what;
    EXPECT_EQ(y.labels()[10].toStdString(), c.marks[2]) << c.what;
    EXPECT_EQ(y.scaleSuffix(QLatin1Char('y')).toStdString(), c.suffix) << c.what;
    EXPECT_NEAR(y.range().first, c.lower, 1e-9 * std::max(1.0, std::fabs(c.lower))) << c.what;
    EXPECT_NEAR(y.range().second, c.upper, 1e-9 * std::max(1.0, std::fabs(c.upper))) << c.what;
    // Every finite value lies inside the grid, and the marks read their own values: (offset + mark) * 10^e.
    for (const double v : c.values) {
        if (!std::isfinite(v))
            continue;
        const double f = y.valueToFraction(v);
        EXPECT_GE(f, -1e-12) << c.what << " " << v;
        EXPECT_LE(f, 1 + 1e-12) << c.what << " " << v;
    }
    const double offset = y.scale->offsetText.isEmpty() ? 0.0 : y.scale->offsetText.toDouble();
    for (int j = 0; j <= 10; ++j) {
        const double value = (offset + y.labels()[j].toDouble()) * y.scale->labelFactor;
        EXPECT_NEAR(y.valueToFraction(value), j / 10.0, 1e-9) << c.what << " mark " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Plotter, ReadingMarks,
    testing::Values(
        // 0.1 a step, one decimal.
        MarksCase{"zero to one", {0.0, 0.3, 1.0}, {"0.0", "0.1", "1.0"}, "", 0.0, 1.0},
        // Raw step 1.59 -> 2; the largest multiple of 2 at or below -3.7 is -4; -4 + 10 * 2 = 16 holds 12.2.
        MarksCase{"-3.7 to 12.2", {-3.7, 5.0, 12.2}, {"-4", "-2", "16"}, "", -4.0, 16.0},
        // Raw step 2e-10 -> 2 * 10^-10: marks 10 to 30 of 10^-10.
        MarksCase{"nanometres", {1e-9, 2e-9, 3e-9}, {"10", "12", "30"}, "*10^(-10)", 1e-9, 3e-9},
        // Raw step 0.1 on values of 1e5: marks 0 to 10 tenths over an offset of 1000000 tenths.
        MarksCase{"1e5 to 1e5 + 1", {1e5, 1e5 + 0.5, 1e5 + 1}, {"0", "1", "10"}, "(1000000+y)*10^(-1)", 1e5, 1e5 + 1},
        // (0.25 - 0.5, 0.25 + 0.5): steps of 0.1 from -0.3 end at 0.7, short of 0.75; steps of 0.2 from -0.4.
        MarksCase{"a single point", {0.25}, {"-0.4", "-0.2", "1.6"}, "", -0.4, 1.6},
        // (4.5, 5.5) in steps of 0.1.
        MarksCase{"a constant curve", {5.0, 5.0, 5.0, 5.0}, {"4.5", "4.6", "5.5"}, "", 4.5, 5.5},
        // The NaN and the infinities take no part: the range is that of 0 .. 1.
        MarksCase{"NaN and infinities", {0.0, kNaN, 0.4, kInf, 1.0, -kInf}, {"0.0", "0.1", "1.0"}, "", 0.0, 1.0}),
    [](const testing::TestParamInfo<MarksCase>& info) { return mekvora::test::caseName(info.param.what); });

// The abscissa of the cases above: 0 .. 10 s in steps of 1 with four digits, and a single point at 2 s on
// (1.5, 2.5) in steps of 0.1.
TEST(AbscissaMarks, WholeStepsAndASinglePoint)
{
    Shown w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    w.window->addSeveralPoints({0.0, 5.0, 10.0}, {{0, {1.0, 2.0, 3.0}}});
    EXPECT_EQ(w.view()->abscissa.labels(), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    w.window->addSeveralPoints({2.0}, {{0, {1.0}}});
    EXPECT_EQ(w.view()->abscissa.labels().first(), QStringLiteral("1.5"));
    EXPECT_EQ(w.view()->abscissa.labels().last(), QStringLiteral("2.5"));
}

// The row of plotImage at which a value of an ordinate is drawn, as the painting computes it.
int rowOf(const GraphView* view, int ordinate, double value)
{
    return static_cast<int>((1.0 - view->ordinates[ordinate].valueToFraction(value)) * view->plotImage.height());
}

int colourCount(const QImage& image, int row, QRgb colour)
{
    int n = 0;
    if (row < 0 || row >= image.height())
        return 0;
    for (int x = 0; x < image.width(); ++x)
        n += (image.pixel(x, row) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Two curves on two ordinates of their own: a level of 0.5 on an axis of 0 .. 1 and a level of 8 on an axis of
// -4 .. 16. Each is drawn in its own colour at the height its own axis gives it (the middle of the grid for
// the first, 0.6 of it for the second), and each axis's marks are its own.
TEST(SeveralAxes, EachCurveStandsOnItsOwnAxis)
{
    Shown w;
    w.window->recreateAxes("t", "Time", "s", {"a", "b"}, {"m", "N"});
    w.window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 1.0}}, {1, {-3.7, 12.2}}});
    GraphView* view = w.view();
    EXPECT_EQ(view->ordinates[0].range(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(view->ordinates[1].range(), std::make_pair(-4.0, 16.0));
    view->setAutoScaleWhenAppend(false);
    w.window->recreateAxes("t", "Time", "s", {"a", "b"}, {"m", "N"});
    view->setAutoScaleWhenAppend(false);
    AxisSettings a = view->ordinateSettings(0);
    a.range = {0.0, 1.0};
    view->setOrdinateSettings(0, a);
    AxisSettings b = view->ordinateSettings(1);
    b.range = {-3.7, 12.2};
    view->setOrdinateSettings(1, b);
    AxisSettings t = view->abscissaSettings();
    t.range = {0.0, 10.0};
    view->setAbscissaSettings(t);
    w.window->addSeveralPoints({0.0, 10.0}, {{0, {0.5, 0.5}}, {1, {8.0, 8.0}}});
    ASSERT_EQ(view->ordinates[1].range(), std::make_pair(-4.0, 16.0));
    const QImage image = w.gridPicture();
    const QRgb first = GraphView::paletteColor(0).rgb();
    const QRgb second = GraphView::paletteColor(1).rgb();
    const int h = image.height();
    EXPECT_EQ(rowOf(view, 0, 0.5), static_cast<int>(0.5 * h));
    EXPECT_EQ(rowOf(view, 1, 8.0), static_cast<int>(0.4 * h));
    EXPECT_GT(colourCount(image, rowOf(view, 0, 0.5), first), image.width() / 2);
    EXPECT_GT(colourCount(image, rowOf(view, 1, 8.0), second), image.width() / 2);
    EXPECT_EQ(colourCount(image, rowOf(view, 1, 8.0), first), 0);
    EXPECT_EQ(colourCount(image, rowOf(view, 0, 0.5), second), 0);
}

// A level at a mark of a logarithmic axis across zero lies on that mark's grid line. The axis for -1.2 .. 1.2
// runs from -10 to 10 with the marks 1e-104, 1e-83, ..., 1e-20, 10 above zero (21 decades a step); a level of
// 1e-20 stands on the grid line one interval below the top, and one of -1e-20 one interval above the bottom.
// Measured from the stand-in 1e-100 they stood at 0.896 and 0.104 of the grid, pixels off their lines.
TEST(SeveralAxes, LevelsOnALogarithmicAxisAcrossZeroLieOnTheirGridLines)
{
    Shown w(QSize(900, 700));
    w.window->recreateAxes("t", "", "s", {"angle"}, {"rad"});
    GraphView* view = w.view();
    view->setAutoScaleWhenAppend(false);
    AxisSettings s = view->ordinateSettings(0);
    s.scaleKind = 1;
    s.logBaseIndex = 3;
    s.range = {-1.2, 1.2};
    view->setOrdinateSettings(0, s);
    AxisSettings t = view->abscissaSettings();
    t.range = {0.0, 10.0};
    view->setAbscissaSettings(t);
    ASSERT_EQ(view->ordinates[0].range(), std::make_pair(-10.0, 10.0));
    ASSERT_EQ(view->ordinates[0].labels()[9], QStringLiteral("1e-121"));  // 1e-20 with the factor 10^101
    ASSERT_EQ(view->effectiveGridDensity, 1);
    for (const double level : {1e-20, -1e-20, 1e-104}) {
        SCOPED_TRACE(level);
        w.window->recreateAxes("t", "", "s", {"angle"}, {"rad"});
        view->setOrdinateSettings(0, s);
        view->setAbscissaSettings(t);
        w.window->addSeveralPoints({0.0, 10.0}, {{0, {level, level}}});
        const QImage image = w.gridPicture();
        const int cellH = (image.height() - 1) / 10;
        const int line = level == 1e-20 ? cellH : level == -1e-20 ? 9 * cellH : 5 * cellH;
        EXPECT_EQ(rowOf(view, 0, level), line);
        EXPECT_GT(colourCount(image, line, GraphView::paletteColor(0).rgb()), image.width() / 2);
    }
}

// A curve that is exactly zero on a logarithmic axis: auto-scaled to (-0.5, 0.5), the axis splits at zero into
// five intervals a side, and zero stands between them, on the middle grid line. As the limit of the positive
// side it was minus infinity and the curve was drawn at the bottom edge of the grid, at the most negative mark;
// the same for the first point of a swing that starts at rest.
TEST(SeveralAxes, ACurveAtZeroOnALogarithmicAxisStandsAtZero)
{
    Shown w(QSize(900, 700));
    w.window->recreateAxes("t", "", "s", {"angle"}, {"rad"});
    GraphView* view = w.view();
    AxisSettings s = view->ordinateSettings(0);
    s.scaleKind = 1;
    s.logBaseIndex = 3;
    view->setOrdinateSettings(0, s);
    w.window->addSeveralPoints({0.0, 5.0, 10.0}, {{0, {0.0, 0.0, 0.0}}});
    ASSERT_EQ(view->ordinates[0].scaleKind(), 1);
    ASSERT_EQ(view->ordinates[0].range(), std::make_pair(-1.0, 1.0));
    const QImage image = w.gridPicture();
    const int middle = 5 * ((image.height() - 1) / 10);
    EXPECT_EQ(rowOf(view, 0, 0.0), middle);
    EXPECT_GT(colourCount(image, middle, GraphView::paletteColor(0).rgb()), image.width() / 2);
    EXPECT_EQ(colourCount(image, image.height() - 1, GraphView::paletteColor(0).rgb()), 0);
}

// A level of 0.5 over t = 0 .. 10 with a NaN at t = 5: the line breaks there, no segment ends at the NaN, so
// nothing is drawn between t = 4 and t = 6 while the rest of the level is whole; the NaN takes no part in the
// range (0 .. 1 in steps of 0.1 about the level).
TEST(SeveralAxes, ANaNBreaksTheCurve)
{
    Shown w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    std::vector<double> t, y;
    for (int i = 0; i <= 10; ++i) {
        t.push_back(i);
        y.push_back(i == 5 ? kNaN : 0.5);
    }
    w.window->addSeveralPoints(t, {{0, y}});
    GraphView* view = w.view();
    ASSERT_EQ(view->ordinates[0].range(), std::make_pair(0.0, 1.0));
    const QImage image = w.gridPicture();
    const int row = rowOf(view, 0, 0.5);
    const QRgb black = GraphView::paletteColor(0).rgb();
    const int width = image.width();
    int inGap = 0;
    int outside = 0;
    for (int x = 0; x < width; ++x) {
        const bool on = (image.pixel(x, row) & 0xFFFFFF) == (black & 0xFFFFFF);
        if (x > 0.42 * width && x < 0.58 * width)
            inGap += on;
        else if (x < 0.38 * width || (x > 0.62 * width && x < width - 1))
            outside += !on;
    }
    EXPECT_EQ(inGap, 0);
    EXPECT_EQ(outside, 0);
}

// A wheel turn over the grid zooms by one step of the current zoom-in mode (turn up) or zoom-out mode (turn
// down). From 0 .. 10 in steps of 1, narrowing by one, two and three steps rounds back to 0 .. 10, so the
// fourth, (4, 6), is taken: steps of 0.2. Out from there: (3.8, 6.2) on steps of 0.5 centred gives 2.5 .. 7.5,
// and once more (2, 8) on steps of 1 gives 0 .. 10 again. Off the grid the wheel does nothing; in the
// horizontal mode the ordinates keep their range.
TEST(Zooming, WheelStepsInAndOutAroundTheCursor)
{
    Shown w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    w.window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 10.0}}});
    GraphView* view = w.view();
    ASSERT_EQ(view->abscissa.range(), std::make_pair(0.0, 10.0));
    const auto turn = [&](QPoint at, int delta) {
        QCursor::setPos(view->mapToGlobal(at));
        const QPoint inWindow = view->mapTo(w.plotter(), at);
        QWheelEvent event(QPointF(inWindow), QPointF(w.plotter()->mapToGlobal(inWindow)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.plotter(), &event);
    };
    const QPoint centre = view->gridRect.center();
    QCursor::setPos(view->mapToGlobal(centre));
    if (QCursor::pos() != view->mapToGlobal(centre))
        GTEST_SKIP() << "this platform does not move the cursor";
    turn(view->gridRect.topLeft() - QPoint(5, 5), 120);  // off the grid
    EXPECT_EQ(view->abscissa.range(), std::make_pair(0.0, 10.0));
    turn(centre, 120);
    auto near = [](std::pair<double, double> r, double a, double b) {
        return std::fabs(r.first - a) < 1e-9 && std::fabs(r.second - b) < 1e-9;
    };
    EXPECT_TRUE(near(view->abscissa.range(), 4.0, 6.0));
    EXPECT_TRUE(near(view->ordinates[0].range(), 4.0, 6.0));
    turn(centre, -120);
    EXPECT_TRUE(near(view->abscissa.range(), 2.5, 7.5));
    EXPECT_TRUE(near(view->ordinates[0].range(), 2.5, 7.5));
    turn(centre, -120);
    EXPECT_TRUE(near(view->abscissa.range(), 0.0, 10.0));
    EXPECT_TRUE(near(view->ordinates[0].range(), 0.0, 10.0));
    // Zoom in horizontally from the zoom-in button's menu: the ordinate stays.
    w.plotter()->zoomActions()[1]->trigger();
    EXPECT_EQ(view->zoomMode, 2);
    turn(centre, 120);
    EXPECT_TRUE(near(view->abscissa.range(), 4.0, 6.0));
    EXPECT_TRUE(near(view->ordinates[0].range(), 0.0, 10.0));
}

// A rubber band drawn with the mouse in zoom mode takes its part of the ranges: from 2 to 7 of 0 .. 10 on
// both axes (a band over half of the grid, on steps of 0.5).
TEST(Zooming, RubberBandDrawnWithTheMouse)
{
    Shown w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    w.window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 10.0}}});
    GraphView* view = w.view();
    QTest::mouseClick(w.plotter()->button(6), Qt::LeftButton);  // zoom in, all directions
    ASSERT_EQ(view->zoomMode, 1);
    const QRect g = view->gridRect;
    const auto at = [&](double fx, double fy) {
        return QPoint(g.left() + static_cast<int>(std::lround(fx * g.width())),
                      g.bottom() - static_cast<int>(std::lround(fy * g.height())));
    };
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(0.2, 0.2));
    QTest::mouseMove(view, at(0.5, 0.5));
    QTest::mouseMove(view, at(0.7, 0.7));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(0.7, 0.7));
    const auto [x0, x1] = view->abscissa.range();
    const auto [y0, y1] = view->ordinates[0].range();
    EXPECT_NEAR(x0, 2.0, 1e-9);
    EXPECT_NEAR(x1, 7.0, 1e-9);
    EXPECT_NEAR(y0, 2.0, 1e-9);
    EXPECT_NEAR(y1, 7.0, 1e-9);
    EXPECT_TRUE(view->rubberBand.isEmpty());

    // Zoom out with a band over the same place: the range of 5 is fitted into half the grid, 10 wide from
    // 2 - 0.2 * 10 = 0 when the band's pixels make exactly half of the grid's. The pixels of a band are whole,
    // so its fractions are a little off 0.2 and 0.7, and a range a little over 10 takes steps of 2 (20 wide):
    // the new range holds the old one within a step of 2.
    QTest::mouseClick(w.plotter()->button(7), Qt::LeftButton);  // zoom out, all directions
    ASSERT_EQ(view->zoomMode, 4);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, at(0.2, 0.2));
    QTest::mouseMove(view, at(0.5, 0.5));
    QTest::mouseMove(view, at(0.7, 0.7));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, at(0.7, 0.7));
    for (const std::pair<double, double>& r : {view->abscissa.range(), view->ordinates[0].range()}) {
        EXPECT_LE(r.first, 1e-9);
        EXPECT_GE(r.second, 10.0 - 1e-9);
        EXPECT_LE(r.second - r.first, 20.0 + 1e-9);
    }

    // After any zoom, the auto-scale button switched off and on again brings back the data's ranges.
    QTest::mouseClick(w.plotter()->button(7), Qt::LeftButton);  // leave zoom mode
    ASSERT_EQ(view->zoomMode, 0);
    view->abscissa.zoomToFractions(0.1, 0.3);
    view->ordinates[0].zoomToFractions(0.1, 0.3);
    ASSERT_NE(view->abscissa.range(), std::make_pair(0.0, 10.0));
    QToolButton* autoScale = w.plotter()->button(8);
    ASSERT_TRUE(autoScale->isChecked());
    QTest::mouseClick(autoScale, Qt::LeftButton);
    EXPECT_FALSE(view->autoScaleWhenAppend);
    QTest::mouseClick(autoScale, Qt::LeftButton);
    EXPECT_EQ(view->abscissa.range(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(view->ordinates[0].range(), std::make_pair(0.0, 10.0));
}

// Counts the vertical grid lines of a grid picture: grid-coloured pixels along a row between curves.
int verticalLines(const QImage& image, QRgb grid)
{
    const int row = image.height() / 2 + 1;
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += (image.pixel(x, row) & 0xFFFFFF) == (grid & 0xFFFFFF);
    return n;
}

// The grid buttons: normal is one line per mark (11 over ten intervals), finer two cells per interval (21
// lines), coarser from normal takes the grid away and disables itself, normal brings it back.
TEST(GridModes, ButtonsSetTheGridLines)
{
    Shown w(QSize(1000, 700));
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    w.window->addSeveralPoints({0.0, 10.0}, {{0, {0.0, 0.0}}});
    GraphView* view = w.view();
    const QRgb grid = view->gridColor.rgb();
    QToolButton* normal = w.plotter()->button(3);
    QToolButton* finer = w.plotter()->button(4);
    QToolButton* coarser = w.plotter()->button(5);
    EXPECT_EQ(verticalLines(w.gridPicture(), grid), 11);
    QTest::mouseClick(finer, Qt::LeftButton);
    EXPECT_EQ(view->effectiveGridDensity, 2);
    EXPECT_EQ(verticalLines(w.gridPicture(), grid), 21);
    QTest::mouseClick(finer, Qt::LeftButton);
    EXPECT_EQ(verticalLines(w.gridPicture(), grid), 31);
    QTest::mouseClick(normal, Qt::LeftButton);
    EXPECT_EQ(verticalLines(w.gridPicture(), grid), 11);
    QTest::mouseClick(coarser, Qt::LeftButton);
    EXPECT_EQ(view->gridDensity, 0u);
    EXPECT_EQ(verticalLines(w.gridPicture(), grid), 0);
    EXPECT_FALSE(coarser->isEnabled());
    QTest::mouseClick(normal, Qt::LeftButton);
    EXPECT_TRUE(coarser->isEnabled());
    EXPECT_EQ(verticalLines(w.gridPicture(), grid), 11);
}

// The table button opens the values table of the window's curves: a row per point, the abscissa first, a
// column per curve, titles with their units; Ctrl+C copies the selected cells as tab-separated text in the
// table's own notation (six significant digits).
TEST(ValuesTable, OpenedFromTheToolBarAndCopied)
{
    Shown w;
    w.window->recreateAxes("t", "Time", "s", {"x", "F"}, {"m", ""});
    w.window->addSeveralPoints({0.0, 0.5, 1.0}, {{0, {1.0, 1234567.0, 0.1}}, {1, {2.0, 1.0 / 3.0, -4.0}}});
    QTest::mouseClick(w.plotter()->button(2), Qt::LeftButton);
    ASSERT_EQ(w.plotter()->openTableDialogs().size(), 1);
    PlotGroupValuesTableDialog* table = w.plotter()->openTableDialogs().first();
    const GraphTableModel* model = table->model();
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Time, s"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("x, m"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("F"));
    QTableView* tableView = table->tableView();
    tableView->selectionModel()->select(QItemSelection(model->index(1, 0), model->index(2, 2)),
                                        QItemSelectionModel::Select);
    QApplication::setActiveWindow(table);
    tableView->setFocus();
    QTest::keyClick(tableView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0.5\t1.23457e+06\t0.333333\n1\t0.1\t-4"));
    // Points appended while the table is open add rows.
    w.window->addPoints(1.5, {{0, 7.0}, {1, 8.0}});
    EXPECT_EQ(model->rowCount(), 4);
    QTest::mouseClick(w.plotter()->button(2), Qt::LeftButton);
    EXPECT_EQ(w.plotter()->openTableDialogs().size(), 1);
}

// Saves the window's picture through its dialog in the given file, answering the dialog and the message box
// that follows; returns the message's text.
QString savePicture(PlotterWindow* plotter, const QString& path, QSize size)
{
    QString message;
    std::function<void()> answer = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<SaveImageDialog*>(modal)) {
            dialog->pathEdit()->setText(path);
            dialog->widthSpin()->setValue(pixelsToMillimetres(size.width(), dialog->dpi()));
            dialog->heightSpin()->setValue(pixelsToMillimetres(size.height(), dialog->dpi()));
            dialog->accept();
            QTimer::singleShot(0, answer);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            message = box->text();
            box->accept();
        } else {
            QTimer::singleShot(5, answer);
        }
    };
    QTimer::singleShot(0, answer);
    QMetaObject::invokeMethod(plotter, "saveGraphViewImage");
    return message;
}

// Every format the file chooser offers (those Qt can write) saves the picture: the message says so, the file
// reads back in that format with the asked size, and it is not empty.
TEST(SavingPictures, EveryOfferedFormatReadsBack)
{
    Shown w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    std::vector<double> t, y;
    for (int i = 0; i <= 50; ++i) {
        t.push_back(i * 0.2);
        y.push_back(std::sin(i * 0.2));
    }
    w.window->addSeveralPoints(t, {{0, y}});
    mekvora::test::TempDir dir;
    const QSize size(240, 160);  // within the limits of every writer, icons included
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    ASSERT_TRUE(formats.contains("png"));
    for (const QByteArray& format : formats) {
        SCOPED_TRACE(format.toStdString());
        const QString path = QString::fromStdString((dir / ("picture." + format.toStdString())).string());
        const QString message = savePicture(w.plotter(), path, size);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Image was successfully saved"))) << message.toStdString();
        ASSERT_TRUE(QFileInfo::exists(path));
        EXPECT_GT(QFileInfo(path).size(), 0);
        QImageReader reader(path);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(back.size(), size);
    }
    // A folder that does not exist: the critical message, and no file.
    const QString bad = QString::fromStdString((dir / "missing" / "picture.png").string());
    EXPECT_EQ(savePicture(w.plotter(), bad, size),
              QStringLiteral("Cannot save image to\n\"%1\"").arg(QDir::toNativeSeparators(bad)));
    EXPECT_FALSE(QFileInfo::exists(bad));
}

// As a host calls the library: a window made on a parent with a layout, plots declared, points streamed in
// one at a time while it is shown (the grid grows with them), then the plots declared again with one curve
// less and one more.
TEST(HostInterface, CurvesAddedRemovedAndFedWhileShown)
{
    plottertest::ensureApplication();
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    Window* window = Window::create(&host);
    ASSERT_TRUE(window);
    EXPECT_EQ(layout->count(), 1);
    host.resize(900, 600);
    host.show();
    window->setTitle("Прогон");
    window->recreateAxes("t", "Time", "s", {"x", "v"}, {"m", "m/s"});
    auto* plotter = static_cast<PlotterWindow*>(window->view());
    GraphView* view = plotter->graph();
    EXPECT_EQ(plotter->windowTitle(), QStringLiteral("Прогон"));
    ASSERT_EQ(view->ordinates.size(), 2);
    for (int i = 0; i <= 20; ++i) {
        window->addPoints(i * 0.5, {{0, std::cos(i * 0.5)}, {1, -std::sin(i * 0.5)}});
        QApplication::processEvents();
    }
    EXPECT_EQ(view->plotAt(0)->values.size(), 21u);
    EXPECT_EQ(view->plotAt(1)->values.size(), 21u);
    EXPECT_EQ(view->abscissa.range(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(view->groups.size(), 1);
    window->recreateAxes("t", "Time", "s", {"x"}, {"m"});
    EXPECT_EQ(view->ordinates.size(), 1);
    EXPECT_EQ(view->plotAt(0)->values.size(), 0u);
    window->addSeveralPoints({0.0, 1.0}, {{0, {1.0, 2.0}}, {1, {5.0, 6.0}}});  // index 1 is gone: ignored
    EXPECT_EQ(view->plotAt(0)->values.size(), 2u);
    window->recreateAxes("t", "Time", "s", {"x", "v", "a"}, {"m", "m/s", "m/s^2"});
    EXPECT_EQ(view->ordinates.size(), 3);
    window->addSeveralPoints({0.0, 1.0}, {{0, {1.0, 2.0}}, {1, {5.0, 6.0}}, {2, {0.0, 0.0}}});
    EXPECT_EQ(view->plotAt(2)->values.size(), 2u);
    window->hide();
    EXPECT_FALSE(plotter->isVisible());
    window->addPoints(2.0, {{0, 3.0}, {1, 7.0}, {2, 1.0}});  // fed while hidden
    EXPECT_EQ(view->plotAt(2)->values.size(), 3u);
    window->setVisible(true);
    EXPECT_TRUE(plotter->isVisible());
    window->setVisible(false);
    window->show();
    EXPECT_TRUE(plotter->isVisible());
    Window::destroy(window);
    EXPECT_EQ(window, nullptr);
    EXPECT_EQ(layout->count(), 0);
}

// The picture of a graph view, and where its ordinate marks stand, by the layout's own arithmetic: per visible
// band the title (h_t), the line sample, the gap and the widest mark, whose right ends stand at axisX.
struct BandColumns {
    int left, right;
};

QList<BandColumns> markColumns(const GraphView* view)
{
    const QFontMetrics marks(view->marksFont, view);
    const QFontMetrics titles(view->titlesFont, view);
    const int hm = marks.boundingRect(QLatin1Char('8')).height();
    const int ht = titles.boundingRect(QLatin1Char('A')).height();
    QList<BandColumns> columns;
    int x0 = view->margin;
    for (int p = 0; p < view->ordinates.size(); ++p) {
        const int k = view->ordinateAtPosition(p);
        if (!view->plotAt(k)->visible)
            continue;
        const int lw = std::max(1, view->plotAt(k)->thicknessPx(view->dpi()));
        int maxw = 0;
        for (const QString& label : view->ordinates[k].labels())
            maxw = std::max(maxw, marks.horizontalAdvance(label));
        x0 += ht;
        x0 += std::max(1, lw / 2) + 3;
        const int axisX = x0 + lw / 2 + hm * 80 / 100 + maxw;
        columns.append({axisX - maxw, axisX - 1});
        x0 = axisX + hm * 30 / 100 + 11;
    }
    return columns;
}

bool isBackground(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// The inked pixels within `edge` pixels of the picture's borders.
int inkAtEdges(const QImage& picture, int edge)
{
    int ink = 0;
    for (int py = 0; py < picture.height(); ++py)
        for (int px = 0; px < picture.width(); ++px)
            if ((px < edge || py < edge || px >= picture.width() - edge || py >= picture.height() - edge) &&
                !isBackground(picture.pixel(px, py)))
                ++ink;
    return ink;
}

// Rows of the picture that hold ink between the columns, counted as runs of consecutive rows.
int inkRuns(const QImage& image, int left, int right, int top, int bottom)
{
    int runs = 0;
    bool inRun = false;
    for (int y = std::max(0, top); y <= std::min(image.height() - 1, bottom); ++y) {
        bool ink = false;
        for (int x = std::max(0, left); x <= std::min(image.width() - 1, right) && !ink; ++x)
            ink = !isBackground(image.pixel(x, y));
        runs += ink && !inRun;
        inRun = ink;
    }
    return runs;
}

// The window as an engineer sees it after a run, at the two common desktop sizes: a displacement, a force
// and a pendulum's angle on a logarithmic axis across zero, against time. Pictures go to
// build/artifacts/screens. Checked on the pictures: nothing drawn reaches the edges of the graph area (nothing
// is cut off), the marks of each ordinate stand apart (one run of inked rows per mark, no two run together),
// and the abscissa marks keep a blank between them.
TEST(Screens, WindowAtDesktopSizes)
{
    const QString dir = QStringLiteral(PLOTTER_SCREENS_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Shown w(size);
        w.window->setTitle("Pendulum run");
        w.window->recreateAxes("t", "Time", "s", {"x", "F", "phi"}, {"m", "N", "rad"});
        std::vector<double> t, x, f, phi;
        for (int i = 0; i <= 400; ++i) {
            t.push_back(i * 0.025);
            x.push_back(0.5 + 0.5 * std::sin(t.back()));
            f.push_back(-3.7 + 15.9 * t.back() / 10.0);
            phi.push_back(1.2 * std::exp(-0.1 * t.back()) * std::cos(2.0 * t.back()));
        }
        AxisSettings log = w.view()->ordinateSettings(2);
        log.scaleKind = 1;
        log.logBaseIndex = 3;
        w.view()->setOrdinateSettings(2, log);
        w.window->addSeveralPoints(t, {{0, x}, {1, f}, {2, phi}});
        QApplication::processEvents();
        GraphView* view = w.view();
        ASSERT_EQ(view->ordinates[2].scaleKind(), 1);
        ASSERT_LT(view->ordinates[2].range().first, 0.0);

        const QString name =
            QStringLiteral("%1/plotter_window_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
        EXPECT_TRUE(w.plotter()->grab().save(name)) << name.toStdString();
        const QImage picture = view->grab().toImage();
        ASSERT_EQ(picture.size(), view->size());
        // Nothing within 5 pixels of the view's edges.
        EXPECT_EQ(inkAtEdges(picture, 5), 0);
        // Each ordinate's marks: one run of inked rows per mark, from above the grid's top to its bottom.
        const QList<BandColumns> columns = markColumns(view);
        ASSERT_EQ(columns.size(), 3);
        const int hm = QFontMetrics(view->marksFont, view).boundingRect(QLatin1Char('8')).height();
        for (int k = 0; k < 3; ++k) {
            const int p = view->plotAt(k)->position;
            EXPECT_EQ(inkRuns(picture, columns[p].left, columns[p].right, view->gridRect.top() - 2 * hm,
                              view->gridRect.bottom() + 1),
                      view->ordinates[k].labels().size())
                << "ordinate " << k;
        }
        // The bands end before the grid; the abscissa marks keep a blank between them.
        EXPECT_LT(columns.last().right, view->gridRect.left());
        const QStringList& labels = view->abscissa.labels();
        const QFontMetrics fm(view->marksFont, view);
        const int step = (view->gridRect.width() - 1) / static_cast<int>(labels.size() - 1);
        for (int k = 1; k < labels.size(); ++k) {
            const int left = view->gridRect.left() + k * step - fm.horizontalAdvance(labels[k]) - 1;
            EXPECT_GT(left, view->gridRect.left() + (k - 1) * step + fm.horizontalAdvance(QLatin1Char(' ')))
                << "abscissa mark " << k;
        }
    }
}

// Every field of the options dialog, accepted, reaches the window and its picture: the abscissa's bounds,
// intervals, digits and title; an ordinate's logarithmic scale, colour, dashed line 3 pixels thick; another
// hidden; the window's title, background and grid colours, fixed fonts, margin, tool bar, scroll bars and size.
TEST(Options, EveryFieldReachesThePicture)
{
    Shown w(QSize(900, 600));
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "N"});
    w.window->addSeveralPoints({0.0, 1.0}, {{0, {10.0, 10.0}}, {1, {0.5, 0.5}}});
    GraphView* view = w.view();
    const QColor curve(0, 128, 255);
    const QColor background(255, 250, 205);
    const QColor grid(200, 0, 200);
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        AxisOptions& t = dialog->abscissaOptions;
        t.lowerBound = 0.0;
        t.upperBound = 1.0;
        t.subdivisions = 5;
        t.maxMarkWidth = 2;
        t.userTitle = QStringLiteral("Time");
        t.color = QColor(0, 160, 0);
        AxisOptions& a = dialog->ordinateOptions[0];
        a.scaleType = 1;
        a.logBaseIndex = 3;
        a.logMultiplier = 1.0;
        a.lowerBound = 1.0;
        a.upperBound = 1000.0;
        a.color = curve;
        a.lineStyle = static_cast<int>(Qt::DashLine);
        a.lineThickness = 3;
        a.userTitle = QStringLiteral("Amplitude");
        dialog->ordinateOptions[1].visible = false;
        WindowOptions& o = dialog->windowOptions;
        o.title = QStringLiteral("Options run");
        o.backgroundColor = background;
        o.gridColor = grid;
        o.titlesFont = QFont(QStringLiteral("Arial"), 14);
        o.titlesFontAutoSize = false;
        o.marksFont = QFont(QStringLiteral("Arial"), 11);
        o.marksFontAutoSize = false;
        o.margin = 40;
        o.showToolbar = false;
        o.showScrollbars = false;
        o.size = QSize(1000, 640);
        dialog->accept();
    });
    QTest::mouseClick(w.plotter()->button(1), Qt::LeftButton);
    QApplication::processEvents();

    // Abscissa 0 .. 1 on five steps of 0.2 with two digits: the marks 0, 2, ..., 10 of 10^-1.
    EXPECT_EQ(view->abscissa.labels(), QStringList({"0", "2", "4", "6", "8", "10"}));
    EXPECT_EQ(view->abscissa.scaleSuffix(QLatin1Char('x')), QStringLiteral("*10^(-1)"));
    EXPECT_EQ(view->abscissa.title(), QStringLiteral("Time"));
    // 1 .. 1000 on ten intervals of at least one decade each: the marks 1 to 1e+10.
    EXPECT_EQ(view->ordinates[0].scaleKind(), 1);
    EXPECT_EQ(view->ordinates[0].labels(),
              QStringList({"1", "10", "100", "1000", "10000", "1e+05", "1e+06", "1e+07", "1e+08", "1e+09", "1e+10"}));
    EXPECT_EQ(view->ordinates[0].title(), QStringLiteral("Amplitude"));
    EXPECT_FALSE(view->plotAt(1)->visible);
    EXPECT_EQ(w.plotter()->windowTitle(), QStringLiteral("Options run"));
    EXPECT_EQ(w.plotter()->size(), QSize(1000, 640));
    EXPECT_FALSE(w.plotter()->isToolBarShown());
    EXPECT_FALSE(w.plotter()->areScrollBarsShown());
    EXPECT_EQ(view->geometry(), QRect(0, 0, 1000, 640));
    EXPECT_EQ(view->margin, 40);
    EXPECT_EQ(view->marksFont.pointSize(), 11);
    EXPECT_EQ(view->titlesFont.pointSize(), 14);

    const QImage image = w.gridPicture();
    const int level = rowOf(view, 0, 10.0);
    // The dashed line, three pixels thick, in the curve's colour; the hidden curve is not drawn.
    int thick = 0;
    for (int row = level - 3; row <= level + 3; ++row)
        thick += colourCount(image, row, curve.rgb()) > 0;
    EXPECT_EQ(thick, 3);
    int gaps = 0;
    bool previous = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool on = (image.pixel(x, level) & 0xFFFFFF) == (curve.rgb() & 0xFFFFFF);
        gaps += previous && !on;
        previous = on;
    }
    EXPECT_GT(gaps, 10);
    EXPECT_EQ(colourCount(image, rowOf(view, 1, 0.5), GraphView::paletteColor(1).rgb()), 0);
    EXPECT_GT(colourCount(image, 0, grid.rgb()), image.width() / 2);  // the top grid line
    // The background around the grid, and the margin kept free of ink.
    const QImage picture = view->grab().toImage();
    EXPECT_EQ(picture.pixel(2, 2) & 0xFFFFFF, background.rgb() & 0xFFFFFF);
    // The abscissa line under the grid in the abscissa's colour, the first ordinate's line in the curve's.
    EXPECT_EQ(picture.pixel(view->gridRect.center().x() + 1, view->gridRect.bottom()) & 0xFFFFFF, 0x00A000u);
    int curveInk = 0;
    for (int px = 0; px < view->gridRect.left(); ++px)
        curveInk += (picture.pixel(px, view->gridRect.center().y()) & 0xFFFFFF) == (curve.rgb() & 0xFFFFFF);
    EXPECT_GT(curveInk, 0);
    int firstInk = picture.width();
    for (int py = 0; py < picture.height(); ++py)
        for (int px = 0; px < firstInk; ++px)
            if ((picture.pixel(px, py) & 0xFFFFFF) != (background.rgb() & 0xFFFFFF))
                firstInk = px;
    EXPECT_GE(firstInk, 40);
    EXPECT_LT(firstInk, 60);
}

// Long titles on a window of six curves at 1366 x 768. The abscissa title, centred under the grid by its own
// width, ran its units off the view's right edge, and the long rotated title of an ordinate ran its suffix and
// units off the top: the marks of that axis, 0 to 20 over an offset, could no longer be read. Everything stays
// inside: nothing within 5 pixels of the view's edges, and the abscissa title, too long for its room, shortened
// to end at the margin with its units.
TEST(Screens, LongTitlesStayInside)
{
    const QString dir = QStringLiteral(PLOTTER_SCREENS_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        Shown w(size);
        w.window->recreateAxes("t", "Time since the start of the run", "s",
                               {"x", "Angular velocity of the crank about its own axis", "F", "M", "p", "T"},
                               {"m", "rad/s", "N", "N*m", "Pa", "K"});
        std::vector<double> t, a, b, c, d, e, f;
        for (int i = 0; i <= 200; ++i) {
            const double x = i * 0.05;
            t.push_back(x);
            a.push_back(std::sin(x));
            b.push_back(123456 + 10 * std::cos(x));
            c.push_back(1e-6 * x);
            d.push_back(-x * x);
            e.push_back(1e5 + x);
            f.push_back(293.15 + x);
        }
        w.window->addSeveralPoints(t, {{0, a}, {1, b}, {2, c}, {3, d}, {4, e}, {5, f}});
        QApplication::processEvents();
        GraphView* view = w.view();
        ASSERT_FALSE(view->ordinates[1].scaleSuffix(QLatin1Char('y')).isEmpty());
        const QString name =
            QStringLiteral("%1/plotter_long_titles_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
        EXPECT_TRUE(w.plotter()->grab().save(name)) << name.toStdString();
        const QImage picture = view->grab().toImage();
        EXPECT_EQ(inkAtEdges(picture, 5), 0);
        // The abscissa title's rows: below the abscissa marks, to the right of the grid's left edge.
        const QFontMetrics marks(view->marksFont, view);
        const QFontMetrics titles(view->titlesFont, view);
        const int hm = marks.boundingRect(QLatin1Char('8')).height();
        const int top = view->gridRect.bottom() + hm * 30 / 100 + hm + 5;
        int left = picture.width();
        int right = -1;
        for (int py = top; py < picture.height(); ++py)
            for (int px = view->gridRect.left(); px < picture.width(); ++px)
                if (!isBackground(picture.pixel(px, py))) {
                    left = std::min(left, px);
                    right = std::max(right, px);
                }
        // Too long for the room right of the grid's left edge, the title is shortened and ends at the margin,
        // its units last.
        const QString text = view->abscissa.title() + QStringLiteral("    ") + view->abscissa.units();
        const int end = picture.width() - view->margin;
        ASSERT_GT(titles.horizontalAdvance(text), end - view->gridRect.left());
        EXPECT_GE(left, view->gridRect.left());
        EXPECT_LE(right, end + 1);
        EXPECT_GE(right, end - 4);
    }
}

// Ordinates on more subdivisions than the ten the fonts are sized for (the options dialog offers up to 99): the
// marks of each ordinate stand a step of (grid height - 1) / n pixels apart, and taller texts ran into each
// other. Every mark keeps its own run of inked rows, on both desktop sizes.
TEST(Screens, MarksOfManySubdivisionsStandApart)
{
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)})
        for (const int n : {20, 40}) {
            SCOPED_TRACE(testing::Message() << size.width() << " " << n);
            Shown w(size);
            w.window->recreateAxes("t", "Time", "s", {"x", "F"}, {"m", "N"});
            GraphView* view = w.view();
            view->setAutoScaleWhenAppend(false);
            for (int k = 0; k < 2; ++k) {
                AxisSettings s = view->ordinateSettings(k);
                s.intervals = n;
                s.range = {0.0, k == 0 ? 1.0 : 200.0};
                view->setOrdinateSettings(k, s);
            }
            w.window->addSeveralPoints({0.0, 1.0}, {{0, {0.0, 1.0}}, {1, {0.0, 200.0}}});
            QApplication::processEvents();
            ASSERT_EQ(view->ordinates[0].labels().size(), n + 1);
            const QImage picture = view->grab().toImage();
            const QList<BandColumns> columns = markColumns(view);
            const int hm = QFontMetrics(view->marksFont, view).boundingRect(QLatin1Char('8')).height();
            for (int k = 0; k < 2; ++k)
                EXPECT_EQ(inkRuns(picture, columns[k].left, columns[k].right, view->gridRect.top() - 2 * hm,
                                  view->gridRect.bottom() + 1),
                          n + 1)
                    << "ordinate " << k;
            if (n == 40)
                picture.save(QStringLiteral("%1/plotter_40_subdivisions_%2x%3.png")
                                 .arg(QStringLiteral(PLOTTER_SCREENS_DIR))
                                 .arg(size.width())
                                 .arg(size.height()));
        }
}

// Types a text into a line edit as a user does: everything selected, then the keys.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// The options dialog opened by a double click on an ordinate's band and filled in with the keyboard: the typed
// title, bounds and the window's title reach the window; the axis clicked is the one edited. 0 .. 20 on ten
// intervals is ten steps of 2.
TEST(Options, TypedIntoTheDialogOpenedOnAnAxis)
{
    Shown w(QSize(1000, 700));
    w.window->recreateAxes("t", "", "s", {"a", "b"}, {"m", "N"});
    w.window->addSeveralPoints({0.0, 1.0}, {{0, {0.0, 1.0}}, {1, {0.0, 2.0}}});
    GraphView* view = w.view();
    // The second band: its zone starts one band width right of the margin.
    const QList<BandColumns> columns = markColumns(view);
    const QPoint onBand(columns[1].left + 2, view->gridRect.center().y());
    QTest::mouseMove(view, onBand);
    ASSERT_EQ(view->hoveredAxis, 1);
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        edited = dialog->editedAxis() == 1;
        typeInto(dialog->axes.axisTitleEdit, QStringLiteral("Force"));
        typeInto(dialog->axes.lowerBoundEdit, QStringLiteral("0"));
        typeInto(dialog->axes.upperBoundEdit, QStringLiteral("20"));
        dialog->tabWidget->setCurrentIndex(1);
        typeInto(dialog->window.titleEdit, QStringLiteral("Typed"));
        QTest::mouseClick(dialog->buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, onBand);
    EXPECT_TRUE(edited);
    EXPECT_EQ(view->ordinates[1].title(), QStringLiteral("Force"));
    EXPECT_EQ(view->ordinates[1].range(), std::make_pair(0.0, 20.0));
    EXPECT_EQ(view->ordinates[1].labels()[1], QStringLiteral("2"));
    EXPECT_EQ(view->ordinates[0].range(), std::make_pair(0.0, 1.0));
    EXPECT_EQ(w.plotter()->windowTitle(), QStringLiteral("Typed"));
}

}  // namespace
