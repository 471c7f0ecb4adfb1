// The canvas and the diagram painted offscreen into images: pixel checks of lines, fills and runs, the
// diagram's scale operations with expected ranges from the scale rules, live append against a full paint,
// and review pictures of a three-curve diagram.
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QApplication>
#include <QFontInfo>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "shell/monitors/Easel.h"
#include "shell/monitors/TableDiagram.h"

using namespace monitors;

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "shell_monitors_tests";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!currentUnitSystem())
        buildUnitSystems();
    // Made once and left to the process's end.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

QImage Blank(int w, int h, QColor c = Qt::white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

int CountColour(const QImage& image, QColor c, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == c ? 1 : 0;
    return n;
}

Unit Parsed(const char* text)
{
    Unit u;
    parseUnit(u, text);
    return u;
}

// A diagram of n columns over its own table, white background, without a window.
std::unique_ptr<TableDiagram> MakeDiagram(int n, const std::vector<std::string>& names,
                                          const std::vector<std::string>& units)
{
    std::vector<EaselPen> pens;
    const CurveColoursRecord& colours = CurveColours();
    for (int c = 0; c < n; ++c)
        pens.push_back({static_cast<std::int32_t>(colours.colours[c == 0 ? 0 : (c - 1) % 7]), kPenSolid, 0});
    std::vector<Unit> u;
    for (const auto& text : units)
        u.push_back(Parsed(text.c_str()));
    auto d = std::make_unique<TableDiagram>(nullptr, n, pens, names, u, false, nullptr, false);
    d->SetBackgroundColor(0xffffff);
    return d;
}

std::unique_ptr<TableDiagram> LinearDiagram()
{
    auto d = MakeDiagram(2, {"t", "x"}, {"s", "m"});
    for (int i = 0; i <= 10; ++i) {
        const double row[2] = {double(i), double(i) * 0.5};
        d->AddRow(row);
    }
    return d;
}

// The pixel of a world point of the base mapping (y up, isotropic over the image's width).
QPoint PixelOf(const QImage& image, double wx, double wy)
{
    const double w = image.width();
    return QPoint(int(std::lround(wx * w)), int(std::lround(2 * std::floor(image.height() / 2.0) - wy * w)));
}

}  // namespace

class Canvas : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

TEST_F(Canvas, LongPolylineGoesInThreeRunsWithoutAGap)
{
    QImage image = Blank(400, 10);
    Easel canvas(nullptr, 0);
    ASSERT_TRUE(canvas.BeginDraw(&image));
    ASSERT_TRUE(canvas.SetWorld(0, 0, 128000, 10));
    EaselPolyline line(&canvas, 128001);
    line.pen = {static_cast<std::int32_t>(Rgb(255, 0, 0)), kPenSolid, 0};
    for (int i = 0; i <= 128000; ++i)
        line.SetPoint(i, i, 5);
    line.Draw();
    canvas.EndDraw();
    EXPECT_EQ(line.LastRuns(), 3);
    // Every column of the row the line runs along is red: the runs join.
    const int y = 5;
    for (int x = 0; x < 400; ++x)
        ASSERT_EQ(image.pixelColor(x, y), QColor(255, 0, 0)) << x;
}

// A curve appended point by point (repeats of a pixel dropped, the pixels of a column and a row kept) sets
// the pixels the same points set one by one, with a zoomed viewport, points near the axes and points
// beyond the 16-bit range among them.
TEST_F(Canvas, AppendedPointsDrawAsPointsSetOneByOne)
{
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i <= 20000; ++i) {
        const double t = i * 1e-3;
        points.emplace_back(t, 0.5 + 0.45 * std::sin(7 * t) + 1e-4 * (i % 3));
    }
    points.emplace_back(20.0, 1e9);  // clamped
    points.emplace_back(1e-9, 0.5);  // on the axis
    points.emplace_back(3.0, -5e8);
    for (int i = 0; i <= 3000; ++i)
        points.emplace_back(3.0 + i * 1e-3, 0.2 + i * 1e-4);
    auto paint = [&](int way) {
        QImage image = Blank(700, 500);
        Easel canvas(nullptr, 0);
        EXPECT_TRUE(canvas.BeginDraw(&image));
        EXPECT_TRUE(canvas.SetWorld(0, 0, 20, 1));
        canvas.SetViewport(2, 0.1, 18, 0.9);
        EXPECT_TRUE(canvas.Zoom(1, 0.05, 19, 0.95));
        EaselPolyline line(&canvas, static_cast<std::int64_t>(points.size()));
        line.pen = {static_cast<std::int32_t>(Rgb(0, 0, 255)), kPenSolid, 0};
        PixelMapper mapper(canvas);
        for (std::size_t k = 0; k < points.size(); ++k) {
            if (way == 1)
                line.AddPoint(points[k].first, points[k].second);
            else if (way == 2)
                line.Append(mapper.Map(points[k].first, points[k].second));
            else
                line.SetPoint(static_cast<std::int64_t>(k), points[k].first, points[k].second);
        }
        if (way != 0) {
            EXPECT_LT(line.Count(), static_cast<std::int64_t>(points.size()) * 3 / 4);
        }
        line.Draw();
        canvas.EndDraw();
        return image;
    };
    const QImage one = paint(0);
    const QImage appended = paint(1);
    EXPECT_TRUE(one == paint(2));
    EXPECT_GT(CountColour(one, QColor(0, 0, 255), one.rect()), 500);
    EXPECT_TRUE(one == appended);
}

// A column of a dense polyline kept as its first, lowest, highest and last points sets the pixels of all its
// points: random walks with many points per pixel column, some beyond the image, thin pens of zero and one
// pixel; a dashed or wide pen is not reduced.
TEST_F(Canvas, AReducedPolylineSetsThePixelsOfTheWholeOne)
{
    std::uint32_t seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(2 * range + 1)) - range;
    };
    struct Case {
        int spread;
        int widthPixels;
        int style;
    };
    for (const Case& c : {Case{3, 0, kPenSolid}, Case{40, 0, kPenSolid}, Case{300, 1, kPenSolid}, Case{40, 0, kPenDash},
                          Case{40, 3, kPenSolid}}) {
        std::vector<QPointF> points;
        // About 60 points to a pixel column, now and then a step back or forth; a few beyond the image.
        double y = 0.4;
        for (int i = 0; i < 20000; ++i) {
            const double x = -0.02 + i * 5e-5 + (next(9) == 0 ? next(3) * 2.5e-3 : 0);
            y = std::clamp(y + next(c.spread) * 1e-4, -0.1, 0.8);
            points.emplace_back(x, y);
        }
        auto paint = [&](bool reduce, std::int64_t& stored) {
            QImage image = Blank(400, 300);
            Easel canvas(nullptr, 0);
            EXPECT_TRUE(canvas.BeginDraw(&image));
            EXPECT_TRUE(canvas.SetWorld(0, 0, 1, 0.75));
            canvas.SetViewport(0.05, 0.05, 0.95, 0.7);
            EaselPolyline line(&canvas, static_cast<std::int64_t>(points.size()));
            // 400 pixels to a unit of world height.
            line.pen = {static_cast<std::int32_t>(Rgb(0, 0, 255)), c.style, static_cast<float>(c.widthPixels / 400.0)};
            EXPECT_EQ(canvas.PenWidthPixels(line.pen), c.widthPixels);
            line.ReduceColumns(reduce && canvas.ThinSolidOnImage(line.pen));
            for (const QPointF& p : points)
                line.AddPoint(p.x(), p.y());
            line.Draw();
            stored = line.Count();
            canvas.EndDraw();
            return image;
        };
        std::int64_t all = 0, reduced = 0;
        const QImage whole = paint(false, all);
        const QImage kept = paint(true, reduced);
        EXPECT_GT(CountColour(whole, QColor(0, 0, 255)), 300) << c.spread;
        EXPECT_TRUE(whole == kept) << c.spread << " " << c.widthPixels << " " << c.style;
        if (c.style == kPenSolid && c.widthPixels <= 1) {
            // A slow walk gives few points to a column already.
            EXPECT_LT(reduced, c.spread >= 40 ? all / 2 : all) << c.spread << ": " << reduced << " of " << all;
        } else {
            EXPECT_EQ(reduced, all) << c.spread;
        }
    }
}

TEST_F(Canvas, MonochromeOutputTurnsWhiteBlack)
{
    QImage image = Blank(40, 40, QColor(200, 200, 200));
    Easel canvas(nullptr, 0);
    EaselOutputTarget target;
    target.right = 40;
    target.bottom = 40;
    target.monochrome = 1;
    target.noBackgroundFill = 1;
    canvas.SetOutputTarget(target, 96);
    ASSERT_TRUE(canvas.BeginDraw(&image));
    ASSERT_TRUE(canvas.SetWorld(0, 0, 1, 1));
    canvas.MoveTo(0.1, 0.5);
    canvas.LineTo({0xffffff, kPenSolid, 0}, 0.9, 0.5);
    canvas.DrawText("W", 0xffffff, 0.3, 0.2, 0.1, 0.9, "", 0);
    canvas.EndDraw();
    canvas.ClearOutputTarget();
    EXPECT_GT(CountColour(image, Qt::black), 25);
    EXPECT_EQ(CountColour(image, Qt::white), 0);
}

TEST_F(Canvas, FillWorldRectCoversTheWholeRectangle)
{
    QImage image = Blank(50, 30);
    Easel canvas(nullptr, 0);
    ASSERT_TRUE(canvas.BeginDraw(&image));
    ASSERT_TRUE(canvas.SetWorld(0, 0, 1, 1));
    EXPECT_TRUE(canvas.FillWorldRect(Rgb(0, 0, 255), 0, 0, 1, 1));
    canvas.EndDraw();
    EXPECT_EQ(CountColour(image, QColor(0, 0, 255)), 50 * 30);
}

TEST_F(Canvas, FarPointsKeepTheirDirection)
{
    // A line toward a pole: clipped in doubles before the 16-bit clamp, it stays on its own straight line.
    QImage image = Blank(100, 100);
    Easel canvas(nullptr, 0);
    ASSERT_TRUE(canvas.BeginDraw(&image));
    ASSERT_TRUE(canvas.SetWorld(0, 0, 10, 10));
    canvas.MoveTo(5, 0);
    canvas.LineTo({0, kPenSolid, 0}, 5 + 1e9, 1e9);
    canvas.EndDraw();
    // (7.5, 2.5) lies on the line: pixel (75, 75)
    int dark = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            dark += image.pixelColor(75 + dx, 75 + dy) == Qt::black;
    EXPECT_GT(dark, 0);
}

TEST_F(Canvas, BackgroundOutsideThePaletteIsAColourNotAnIndex)
{
    Easel paletteIndex(nullptr, 9);  // palette entry 9 is black
    EXPECT_EQ(paletteIndex.BackgroundRGB(), (std::array<int, 3>{0, 0, 0}));
    Easel outside(nullptr, 150);
    EXPECT_EQ(outside.BackgroundRGB(), (std::array<int, 3>{150, 0, 0}));
    Easel negative(nullptr, -5);
    const auto rgb = negative.BackgroundRGB();
    EXPECT_TRUE(rgb[0] >= 0 && rgb[0] <= 255);
    Easel noDevice(nullptr, 0);
    EXPECT_FALSE(noDevice.BeginDraw(nullptr));
}

class Diagram : public ::testing::Test {
protected:
    void SetUp() override { app(); }
};

TEST_F(Diagram, DefaultsOwnedOptionsAndUnitTexts)
{
    auto d = MakeDiagram(3, {"t", "a", "b"}, {"s", "m", "N"});
    EXPECT_TRUE(d->ownsOptions);
    EXPECT_EQ(d->Options().xDivisions, 10);
    EXPECT_EQ(d->Options().yDivisions, 10);
    EXPECT_EQ(d->Options().fontFace, "None");
    EXPECT_EQ(d->CurveCount(), 2);
    EXPECT_EQ(d->ArgumentAxis().alignment, -1);
    EXPECT_EQ(d->ArgumentAxis().title, "t");
    EXPECT_EQ(d->ValueAxis(1)->unitText, "[N]");
    EXPECT_FALSE(d->paintedOnce);  // no rows: not drawn during construction
    DiagramOptions shared;
    std::vector<EaselPen> pens(2);
    TableDiagram withOptions(nullptr, 2, pens, {"t", "x"}, {}, false, &shared, false);
    EXPECT_FALSE(withOptions.ownsOptions);
    EXPECT_EQ(&withOptions.Options(), &shared);
    TableDiagram empty(nullptr, 0, {}, {}, {}, false, nullptr, false);
    EXPECT_EQ(empty.GetDiagramColumnCount(), 0);
    QImage image = Blank(200, 100);
    empty.Paint(&image);  // a diagram without columns gets background and grid only
}

TEST_F(Diagram, ZoomStepsBoxesAndScrolling)
{
    auto d = LinearDiagram();
    QImage image = Blank(800, 600);
    d->Paint(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 0);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 10);

    d->ZoomInStep(&image);  // the argument and the value axes, each by one step
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 2.5f);
    // values 0..5 (step 0.5, mantissa 5): factor 0.4 about 2.5 gives 1.5..3.5, step 0.2 from the floor: 1.4..3.4
    EXPECT_FLOAT_EQ(d->ValueAxis(0)->low, 1.4f);
    EXPECT_FLOAT_EQ(d->ValueAxis(0)->high, 3.4f);
    d->FitArgumentAxis({0, 10});
    d->ZoomArgumentIn(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 2.5f);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 7.5f);
    EXPECT_EQ(d->ArgumentAxis().tickLabels[1].find("3.0") != std::string::npos, true);

    // A zoom-out box over the left half of the plot doubles the range to the right.
    d->FitArgumentAxis({0, 10});
    d->Paint(&image);
    const PlotArea p = d->Plot();
    d->boxX1 = p.left;
    d->boxX2 = (p.left + p.right) / 2.0;
    d->ZoomOutBoxX(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 0);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 20);

    // A zoom-in box over the middle fifth: 4 .. 6.
    d->FitArgumentAxis({0, 10});
    d->boxX1 = p.left + 0.4 * (p.right - p.left);
    d->boxX2 = p.left + 0.6 * (p.right - p.left);
    d->ZoomInBoxX(&image);
    EXPECT_NEAR(d->ArgumentAxis().low, 4, 1e-5);
    EXPECT_NEAR(d->ArgumentAxis().high, 6, 1e-5);

    // One scroll unit with step 1 moves the range by one division.
    d->FitArgumentAxis({0, 10});
    d->Paint(&image);
    int pos, max, min, page, step;
    d->ArgumentScrollState(pos, max, min, page, step);
    EXPECT_EQ(page, 10);
    EXPECT_EQ(step, 1);
    EXPECT_EQ(pos, 10);  // the extent starts one width below the data
    d->ScrollArgumentTo(pos + 1, &image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 1);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 11);
    d->ScrollArgumentTo(10000, &image);  // limited to the scroll range
    d->ArgumentScrollState(pos, max, min, page, step);
    EXPECT_EQ(pos, max - page + 1);
}

TEST_F(Diagram, HitTestsAndBoxCorners)
{
    auto d = LinearDiagram();
    QImage image = Blank(800, 600);
    d->Paint(&image);
    const PlotArea p = d->Plot();
    const QPoint onPlot = PixelOf(image, (p.left + p.right) / 2, (p.bottom + p.top) / 2);
    EXPECT_TRUE(d->IsInPlotArea(onPlot.x(), onPlot.y()));
    EXPECT_EQ(d->AxisStripAt(onPlot.x(), onPlot.y()), -2);
    const double u = d->margins.layoutUnit;
    const QPoint below = PixelOf(image, (p.left + p.right) / 2, (p.bottom + d->margins.bottomMargin) / 2);
    (void)u;
    EXPECT_EQ(d->AxisStripAt(below.x(), below.y()), -1);
    EXPECT_EQ(d->ClassifyY(below.y()), -1);
    const QPoint strip = PixelOf(image, (d->margins.leftMargin + d->axisStripRight[0]) / 2, (p.bottom + p.top) / 2);
    EXPECT_EQ(d->AxisStripAt(strip.x(), strip.y()), 0);
    EXPECT_EQ(d->ClassifyX(strip.x()), -1);
    // Outside the plot the box corner goes to the nearest border point.
    d->SetBoxStart(0, 0);
    EXPECT_NEAR(d->boxX1, p.left, 1e-6);
    EXPECT_NEAR(d->boxY1, p.top, 1e-6);
}

TEST_F(Diagram, RememberedScalesToggle)
{
    auto d = LinearDiagram();
    QImage image = Blank(800, 600);
    d->Paint(&image);
    d->RememberScales(&image);
    EXPECT_TRUE(d->zoomSaved);
    d->ZoomArgumentIn(&image);  // zooms the shown copies
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 7.5f);
    d->ToggleRememberedScales(&image);  // the remembered scales come back, the zoomed axes are dropped
    EXPECT_FALSE(d->zoomSaved);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 0);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 10);

    d->RememberScales(&image);
    const PlotArea p = d->Plot();
    d->boxX1 = p.left + 0.4 * (p.right - p.left);
    d->boxX2 = p.left + 0.6 * (p.right - p.left);
    d->boxY1 = p.bottom;
    d->boxY2 = p.top;
    d->ZoomInBox(&image);  // clears zoomSaved
    EXPECT_FALSE(d->zoomSaved);
    const float zoomedHigh = d->ArgumentAxis().high;
    EXPECT_NEAR(zoomedHigh, 6, 1e-5);
    d->ToggleRememberedScales(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 10);
    d->ToggleRememberedScales(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, zoomedHigh);
    d->ToggleRememberedScales(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 10);
}

TEST_F(Diagram, LiveAppendDrawsTheSamePictureAsAFullPaint)
{
    auto d = MakeDiagram(3, {"t", "sin", "cos"}, {"s", "m", "m"});
    QImage live = Blank(640, 400);
    for (int i = 0; i <= 200; ++i) {
        const double t = i * 0.05;
        const double row[3] = {t, std::sin(t), std::cos(t)};
        d->AppendPoint(row, &live);
    }
    EXPECT_GE(d->FullPaints(), 1);
    EXPECT_LT(d->FullPaints(), 20);  // ranges grow by half their width: full paints stay rare
    QImage full = Blank(640, 400);
    d->rescalePending = false;
    d->Paint(&full);
    int differing = 0;
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x)
            differing += live.pixel(x, y) != full.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// Rows appended to a monitor's window faster than the screen shows them: its picture, when read, holds every
// segment, the same as one full paint, also when points were appended in several bursts between reads.
TEST_F(Diagram, RowsAppendedToTheWindowAreAllInItsPictureWhenItIsRead)
{
    QWidget window;
    window.resize(640, 400);
    std::vector<EaselPen> pens;
    const CurveColoursRecord& colours = CurveColours();
    for (int c = 0; c < 3; ++c)
        pens.push_back({static_cast<std::int32_t>(colours.colours[c == 0 ? 0 : (c - 1) % 7]), kPenSolid, 0});
    TableDiagram d(&window, 3, pens, {"t", "sin", "cos"}, {Parsed("s"), Parsed("m"), Parsed("m")}, false, nullptr,
                   false);
    d.SetBackgroundColor(0xffffff);
    for (int i = 0; i <= 200; ++i) {
        const double t = i * 0.05;
        const double row[3] = {t, std::sin(t), std::cos(t)};
        d.AppendPoint(row, nullptr);
        if (i == 120) {
            ASSERT_FALSE(d.BackingImage().isNull());  // a read between two bursts takes what waited
        }
    }
    QImage full = Blank(640, 400);
    d.rescalePending = false;
    d.Paint(&full);
    const QImage& live = d.BackingImage();
    ASSERT_EQ(live.size(), full.size());
    int differing = 0;
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x)
            differing += live.pixel(x, y) != full.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(CountColour(full, QColor(255, 0, 0)), 100);
}

// Dense noisy rows over fixed ranges, some beyond them: appended one at a time (segments, never reduced) they
// give the picture of one full paint, which keeps each pixel column of a curve as its span. The two curves keep
// to bands of their own (where curves cross, the one appended last lies on top).
TEST_F(Diagram, ADenseCurveAppendedDrawsAsItsFullPaint)
{
    auto d = MakeDiagram(3, {"t", "a", "b"}, {"s", "m", "m"});
    d->FitArgumentAxis({0, 10});
    d->FitValueAxis(0, {-1, 1});
    d->FitValueAxis(1, {-1, 1});
    for (DiagramAxis* axis : {&d->ArgumentAxis(), d->ValueAxis(0), d->ValueAxis(1)}) {
        axis->fixedRange = true;
        axis->rangeValid = true;
    }
    d->zoomSaved = true;  // as while a zoom is remembered: rows beyond the ranges leave them as they are
    QImage live = Blank(640, 400);
    std::uint32_t seed = 7;
    auto noise = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 16) % 2001) / 1000.0 - 1.0;
    };
    for (int i = 0; i < 12000; ++i) {
        const double t = i * 8e-4;
        const double row[3] = {t, 0.6 + 0.3 * std::sin(3 * t) + 0.25 * noise(),
                               i % 500 == 250 ? -1.3 : -0.8 + 0.1 * std::cos(t) + 0.05 * noise()};
        d->AppendPoint(row, &live);
    }
    ASSERT_EQ(d->FullPaints(), 1);  // the first paint only
    QImage full = Blank(640, 400);
    d->rescalePending = false;
    d->Paint(&full);
    int differing = 0;
    for (int y = 0; y < live.height(); ++y)
        for (int x = 0; x < live.width(); ++x)
            differing += live.pixel(x, y) != full.pixel(x, y);
    EXPECT_EQ(differing, 0);
    EXPECT_GT(CountColour(full, QColor(255, 0, 0)), 2000);  // curve 1's pen (0x0000FF)
}

TEST_F(Diagram, AppendGrowsTheArgumentAtTheHighEndAndSkipsCurvesNotLive)
{
    auto d = MakeDiagram(3, {"t", "a", "b"}, {"s", "m", "m"});
    QImage image = Blank(640, 400);
    d->FitArgumentAxis({0, 10});
    d->ArgumentAxis().fixedRange = true;
    d->ArgumentAxis().rangeValid = true;
    d->FitValueAxis(0, {0, 10});
    d->FitValueAxis(1, {0, 10});
    d->ValueAxis(0)->fixedRange = true;
    d->ValueAxis(1)->fixedRange = true;
    d->ClearCurveLive(1);
    const QColor red(255, 0, 0);  // curve 1's pen (0x0000FF)
    for (int i = 0; i <= 2; ++i) {
        const double row[3] = {double(i), 2, 5};
        d->AppendPoint(row, &image);
    }
    const int afterFirstPaint = CountColour(image, red);
    const int paints = d->FullPaints();
    for (int i = 3; i <= 10; ++i) {
        const double row[3] = {double(i), 2 + i * 0.1, 5 - i * 0.3};
        d->AppendPoint(row, &image);
    }
    EXPECT_EQ(d->FullPaints(), paints);                   // all inside: segments only
    EXPECT_EQ(CountColour(image, red), afterFirstPaint);  // the curve that is not live got no segment
    // A point beyond the linear argument axis: data (0, 10.5) widened by half at the high end, fitted.
    const double row[3] = {10.5, 3, 5};
    d->AppendPoint(row, &image);
    EXPECT_EQ(d->FullPaints(), paints + 1);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 0);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 20);
}

TEST_F(Diagram, UnitChangesScaleTheDataOrAreRefused)
{
    auto d = LinearDiagram();
    QImage image = Blank(400, 300);
    d->Paint(&image);
    ASSERT_EQ(d->ArgumentAxis().unitText, "[s]");
    ASSERT_TRUE(d->SetArgumentUnit(0, 10, "ms"));
    EXPECT_DOUBLE_EQ(d->Cell(0, 10), 10000);
    EXPECT_DOUBLE_EQ(d->Cell(0, 3), 3000);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().high, 10000);  // the given range equalled the shown one
    EXPECT_EQ(d->ArgumentAxis().unitText, "ms");
    const auto before = messageCount();
    EXPECT_FALSE(d->SetArgumentUnit(0, 10, "m"));  // another dimension
    EXPECT_EQ(messageCount(), before + 1);
    // The refusal names the axis's unit and the one given, in the catalogue's words.
    EXPECT_EQ(lastMessageText(true), fromUtf8("E: Несовместимые единицы измерения: < ms > и < m >"));
    EXPECT_DOUBLE_EQ(d->Cell(0, 10), 10000);  // nothing applied
    ASSERT_TRUE(d->SetValueUnit(0, 5000, 0, "mm"));
    EXPECT_DOUBLE_EQ(d->Cell(1, 10), 5000);
}

TEST_F(Diagram, BadCellsEmptyTablesAndZeroWidthRanges)
{
    auto d = LinearDiagram();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double r1[2] = {11, nan}, r2[2] = {12, inf}, r3[2] = {13, -inf};
    d->AddRow(r1);
    d->AddRow(r2);
    d->AddRow(r3);
    double lo, hi;
    d->ColumnRange(1, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 0);
    EXPECT_DOUBLE_EQ(hi, 5);
    QImage image = Blank(400, 300);
    d->Paint(&image);
    EXPECT_FLOAT_EQ(d->ValueAxis(0)->high, 5);

    auto empty = MakeDiagram(2, {"t", "x"}, {"s", "m"});
    QImage axesOnly = Blank(400, 300);
    empty->Paint(&axesOnly);
    EXPECT_GT(CountColour(axesOnly, Qt::black), 100);  // axis lines and labels

    auto flat = MakeDiagram(2, {"t", "x"}, {"s", "m"});
    for (int i = 0; i < 5; ++i) {
        const double row[2] = {1, 1};
        flat->AddRow(row);
    }
    QImage flatImage = Blank(400, 300);
    flat->Paint(&flatImage);
    EXPECT_TRUE(std::isfinite(flat->ArgumentAxis().low));
    EXPECT_GT(flat->ArgumentAxis().high, flat->ArgumentAxis().low);
}

TEST_F(Diagram, ChooseDivisionsWastesTheLeastRoom)
{
    auto d = MakeDiagram(2, {"t", "x"}, {"s", "m"});
    for (int i = 0; i <= 6; ++i) {
        const double row[2] = {double(i), double(i)};
        d->AddRow(row);
    }
    d->ChooseDivisions();
    EXPECT_EQ(d->Options().xDivisions, 6);
    EXPECT_EQ(d->ArgumentAxis().divisions, 6);
}

TEST_F(Diagram, LogScrollExtentAlwaysEnds)
{
    DiagramAxis a(1, 0);
    a.kind = 1;
    a.low = 100;
    a.high = 1000;
    int pos = -1, max = -1;
    a.LogScrollExtent(1e-3, 1e-2, pos, max);  // data wholly below the axis, one division
    EXPECT_GE(pos, 0);
    EXPECT_GE(max, 4);
    a.log.base = 1.0;  // a base typed in as 1
    a.LogScrollExtent(1, 10, pos, max);
    EXPECT_EQ(pos, 0);
}

TEST_F(Diagram, UpdatesFromTablesAndCurveCopies)
{
    auto d = LinearDiagram();
    TableD extra(2, 0, false);
    for (int i = 0; i <= 10; ++i) {
        const double row[2] = {double(i), 10.0 - i};
        extra.AddRow(row);
    }
    std::vector<std::string> names{"t", "y"};
    extra.SetColumnNames(&names);
    d->ValueAxis(0)->title = "mine";
    UpdateDiagramFromTable(*d, extra, false, false);
    ASSERT_EQ(d->CurveCount(), 2);
    EXPECT_EQ(d->Tables().size(), 2u);
    EXPECT_EQ(d->ValueAxis(0)->title, "mine");
    EXPECT_TRUE(d->IsCurveLive(0));
    EXPECT_FALSE(d->IsCurveLive(1));
    EXPECT_EQ(static_cast<std::uint32_t>(d->pens[2].colour), CurveColours().colours[1]);
    EXPECT_DOUBLE_EQ(*d->ValuePtr(2, 3), 7);
    EXPECT_DOUBLE_EQ(*d->ValuePtr(2, 500), 0);  // attached tables limit the row to their last
    for (int k = 0; k < 6; ++k)
        UpdateDiagramFromTable(*d, extra, false, false);
    ASSERT_EQ(d->CurveCount(), 8);
    EXPECT_EQ(static_cast<std::uint32_t>(d->pens[8].colour), CurveColours().colours[0]);  // colours repeat

    auto copies = LinearDiagram();
    int warnings = 0;
    SetDiagramWarningHook([&](int message, int caption) { warnings += message == 483 && caption == 44; });
    EXPECT_TRUE(KeepCurveCopies(*copies, 0));
    ASSERT_EQ(copies->CurveCount(), 2);
    EXPECT_EQ(copies->ColumnName(1), "x*");
    EXPECT_EQ(copies->ColumnName(2), "x");
    EXPECT_FALSE(copies->IsCurveLive(0));
    EXPECT_TRUE(copies->IsCurveLive(1));
    EXPECT_TRUE(KeepCurveCopies(*copies, 1));
    ASSERT_EQ(copies->CurveCount(), 3);
    EXPECT_EQ(copies->ColumnName(2), "x**");
    EXPECT_EQ(copies->ColumnName(3), "x");
    EXPECT_TRUE(copies->IsCurveLive(2));
    auto nothing = MakeDiagram(2, {"t", "x"}, {"s", "m"});
    EXPECT_FALSE(KeepCurveCopies(*nothing, 0));
    EXPECT_EQ(warnings, 1);
    SetDiagramWarningHook(nullptr);
}

TEST_F(Diagram, RecordsCurveRemovalAndExtraction)
{
    auto d = MakeDiagram(4, {"t", "a", "b", "c"}, {"s", "m", "m", "m"});
    d->Options().currentCurve = 2;
    d->RemoveCurve(2);  // the current curve was the last one: curve 0 becomes current
    EXPECT_EQ(d->Options().currentCurve, 0);
    EXPECT_EQ(d->CurveCount(), 2);
    d->Options().currentCurve = 1;
    d->RemoveCurve(0);  // a curve before the current one: the same curve stays current
    EXPECT_EQ(d->Options().currentCurve, 0);
    EXPECT_EQ(d->ValueAxis(0)->title, "b");

    auto e = LinearDiagram();
    TableD out;
    e->ExtractColumnTable(out, 0, false);
    EXPECT_EQ(out.Table::ColumnName(0), "t");
    EXPECT_EQ(out.Table::ColumnName(1), "t");
    EXPECT_DOUBLE_EQ(out.Cell(1, 4), 4);
    auto s = LinearDiagram();
    s->SwapCurves(0, 0);
    TableD plain(2, 0, false);
    TableD copied((const Table&)plain);
    EXPECT_FALSE(copied.HasFactors());  // a table without units gives no factors
}

TEST_F(Diagram, PicturesOfThreeCurves)
{
    auto d = MakeDiagram(4, {"t", "sin", "cos", "ramp"}, {"s", "m", "m", "N"});
    for (int i = 0; i <= 400; ++i) {
        const double t = i * 0.025;
        const double row[4] = {t, std::sin(t), std::cos(t), 100 * t};
        d->AddRow(row);
    }
    for (int c = 1; c <= 3; ++c)
        d->pens[c].width = 0.6;
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        QImage image = Blank(size.width(), size.height());
        d->rescalePending = true;
        d->Paint(&image);
        ASSERT_TRUE(d->separateAxes);
        const QRectF bounds(0, 0, size.width(), size.height());
        const std::vector<QRectF>& boxes = d->TextBoxes();
        ASSERT_GT(boxes.size(), 30u);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(bounds.contains(boxes[i])) << i;
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].adjusted(1, 1, -1, -1).intersects(boxes[j].adjusted(1, 1, -1, -1)))
                    << i << " " << j << " " << boxes[i].x() << "," << boxes[i].y() << " " << boxes[i].width() << "x"
                    << boxes[i].height() << " / " << boxes[j].x() << "," << boxes[j].y() << " " << boxes[j].width()
                    << "x" << boxes[j].height();
        }
        // Each curve's pixels carry its pen colour inside the plot.
        const PlotArea p = d->Plot();
        const QPoint a = PixelOf(image, p.left, p.top), b = PixelOf(image, p.right, p.bottom);
        const QRect plotPixels = QRect(a, b).adjusted(2, 2, -2, -2);
        for (int c = 1; c <= 3; ++c)
            EXPECT_GT(CountColour(image, ColourFromRef(static_cast<std::uint32_t>(d->pens[c].colour)), plotPixels), 200)
                << c;
        EXPECT_TRUE(image.save(dir + QString("/diagram-%1x%2.png").arg(size.width()).arg(size.height())));
    }
}

TEST_F(Diagram, RecordNumbersOfAThinnedTable)
{
    std::vector<EaselPen> pens(2);
    TableDiagram d(nullptr, 2, pens, {"t", "x"}, {}, true, nullptr, true);
    for (int i = 0; i <= 8192; ++i) {
        const double row[2] = {double(i), double(i)};
        d.AddRow(row);
    }
    ASSERT_LT(d.RowCount(), 8193);                        // thinning kept every second row
    ASSERT_EQ(d.RowArgument(2), 4);                       // records 0, 2, 4, ...
    EXPECT_EQ(d.RowOfRecord(5), 2);                       // between two kept rows: the earlier
    EXPECT_EQ(d.RowOfRecord(-3), 0);                      // below the first
    EXPECT_EQ(d.RowOfRecord(1 << 30), d.RowCount() - 1);  // above the last
    d.cursorHintRow = 3;
    EXPECT_EQ(d.RowOfRecord(6), 3);  // the cached row at once
    const std::int64_t before = d.RowCount();
    d.DeleteRecordRange(4, 8);  // rows 2 .. 4
    EXPECT_EQ(d.RowCount(), before - 3);
}

TEST_F(Diagram, ValueScrollStepsMoveByOneDivision)
{
    auto d = LinearDiagram();
    QImage image = Blank(400, 300);
    d->Paint(&image);
    ASSERT_FLOAT_EQ(d->ValueAxis(0)->low, 0);
    ASSERT_FLOAT_EQ(d->ValueAxis(0)->high, 5);
    d->ScrollCurrentValuesUp(&image);
    EXPECT_FLOAT_EQ(d->ValueAxis(0)->low, 0.5f);
    EXPECT_FLOAT_EQ(d->ValueAxis(0)->high, 5.5f);
    EXPECT_TRUE(d->ValueAxis(0)->fixedRange);
    d->ScrollValuesDown(true, &image);
    EXPECT_FLOAT_EQ(d->ValueAxis(0)->low, 0);
    d->ScrollArgumentRight(&image);
    EXPECT_FLOAT_EQ(d->ArgumentAxis().low, 1);
    // a logarithmic argument axis scrolls by the base to the power of the step
    d->SetArgumentLog(LogScale{}, false);
    d->ArgumentAxis().SetRange({1, 1e10});
    d->ScrollArgumentRight(&image);
    EXPECT_NEAR(d->ArgumentAxis().low, 10, 1e-4);
}

TEST_F(Diagram, UpdateWithTheSameArgumentAndLogarithmicAxes)
{
    auto d = LinearDiagram();
    d->SetValueLog(0, LogScale{1, 10, 1}, false);
    TableD more(3, 0, false);
    for (int i = 0; i <= 10; ++i) {
        const double row[3] = {double(i), 2.0 * i, 3.0 * i};
        more.AddRow(row);
    }
    std::vector<std::string> names{"t", "y", "z"};
    more.SetColumnNames(&names);
    UpdateDiagramFromTable(*d, more, true, false);
    ASSERT_EQ(d->CurveCount(), 3);
    EXPECT_TRUE(d->Tables().empty());  // columns of the own table, sharing its argument
    EXPECT_DOUBLE_EQ(*d->ValuePtr(3, 4), 12);
    EXPECT_EQ(d->ColumnName(2), "y");
    // any logarithmic value axis makes the new curves' axes logarithmic with the first curve's scale
    EXPECT_TRUE(d->ValueAxis(0)->IsLog());
    EXPECT_TRUE(d->ValueAxis(2)->IsLog());
    EXPECT_FALSE(d->IsCurveLive(2));
    QImage image = Blank(400, 300);
    d->Paint(&image);  // a zero on a logarithmic axis leaves a gap, not a fault
    EXPECT_GT(d->ValueAxis(1)->high, d->ValueAxis(1)->low);
}

TEST_F(Diagram, TitlesInTheOptionsFontKeepTheirPixelSize)
{
    auto d = LinearDiagram();
    d->Options().useFaceName = false;
    d->Options().fontFace = "DejaVu Sans";
    d->Options().fontHeight = 12;
    QFont font;
    font.setFamilies({"DejaVu Sans"});
    font.setPixelSize(12);
    const double expected = QFontMetricsF(font).height();
    auto titlesOfHeight = [&] {
        int n = 0;
        for (const QRectF& box : d->TextBoxes())
            n += std::fabs(std::min(box.height(), box.width()) - expected) < 0.5;
        return n;
    };
    QImage small = Blank(500, 300);
    d->Paint(&small);
    EXPECT_EQ(titlesOfHeight(), 2);  // the argument title and the curve's upward title
    TableD extra(2, 0, false);
    const double row[2] = {1, 1};
    extra.AddRow(row);
    UpdateDiagramFromTable(*d, extra, false, false);
    QImage large = Blank(1500, 900);
    d->Paint(&large);
    EXPECT_EQ(titlesOfHeight(), 3);
}

TEST_F(Diagram, ValueCursorMovesItsCross)
{
    auto d = LinearDiagram();
    d->pens[1].colour = static_cast<std::int32_t>(Rgb(255, 0, 0));
    const QColor red(255, 0, 0);
    auto redMask = [&](const QImage& image) {
        std::vector<bool> mask;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                mask.push_back(image.pixelColor(x, y) == red);
        return mask;
    };
    ValueCursorShown() = false;
    QImage moved = Blank(600, 400);
    d->Paint(&moved);
    const auto plain = redMask(moved);
    d->DrawValueCursor(4, &moved);
    EXPECT_NE(redMask(moved), plain);  // the cross adds pixels off the curve
    d->DrawValueCursor(8, &moved);
    EXPECT_EQ(d->cursorRow, 8);
    // The same red pixels as a cross drawn at row 8 on a fresh picture: the old cross is gone, the curve back.
    ValueCursorShown() = false;
    QImage direct = Blank(600, 400);
    d->Paint(&direct);
    d->DrawValueCursor(8, &direct);
    EXPECT_EQ(redMask(moved), redMask(direct));
    ValueCursorShown() = false;
}

TEST_F(Canvas, OutputTargetsWindowSvgAndPdf)
{
    QWidget window;
    window.resize(300, 200);
    Easel canvas(&window, 0);
    ASSERT_TRUE(canvas.BeginDraw(nullptr));  // the window's backing image
    ASSERT_TRUE(canvas.SetWorld(0, 0, 1, 1));
    canvas.FillWorldRect(Rgb(0, 128, 0), 0, 0, 1, 1);
    canvas.EndDraw();
    EXPECT_EQ(canvas.BackingImage().size(), QSize(300, 200));
    EXPECT_EQ(canvas.BackingImage().pixelColor(150, 100), QColor(0, 128, 0));

    QTemporaryDir dir;
    auto d = LinearDiagram();
    {
        QSvgGenerator svg;
        svg.setFileName(dir.filePath("diagram.svg"));
        svg.setSize(QSize(800, 600));
        svg.setViewBox(QRect(0, 0, 800, 600));
        EaselOutputTarget target;
        target.right = 800;
        target.bottom = 600;
        d->SetOutputTarget(target, 96);
        d->Paint(&svg);
        d->ClearOutputTarget();
    }
    QFile svgFile(dir.filePath("diagram.svg"));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    const QByteArray text = svgFile.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("<text") || text.contains("<path"));
    {
        QPdfWriter pdf(dir.filePath("diagram.pdf"));
        pdf.setResolution(300);
        EaselOutputTarget target;
        target.right = pdf.width();
        target.bottom = pdf.height();
        target.printing = 1;
        target.dpiY = 300;
        d->SetOutputTarget(target, 96);
        d->Paint(&pdf);
        d->ClearOutputTarget();
    }
    EXPECT_GT(QFileInfo(dir.filePath("diagram.pdf")).size(), 1000);
}

TEST_F(Canvas, MonospaceFontOfTheExpressionEditors)
{
    QWidget editor;
    SetMonospaceFont(&editor);
    EXPECT_EQ(editor.font().pixelSize(), 16);
    EXPECT_TRUE(QFontInfo(editor.font()).fixedPitch());
}

TEST_F(Diagram, ScalesRememberedForOtherCurvesAreDropped)
{
    auto d = LinearDiagram();
    QImage image = Blank(400, 300);
    d->Paint(&image);
    d->RememberScales(&image);
    d->ToggleRememberedScales(&image);
    TableD extra(2, 0, false);
    const double row[2] = {1, 1};
    extra.AddRow(row);
    UpdateDiagramFromTable(*d, extra, false, false);
    ASSERT_EQ(d->CurveCount(), 2);
    d->ToggleRememberedScales(&image);  // one remembered value axis for two curves: dropped, nothing shown
    EXPECT_FALSE(d->zoomSaved);
    EXPECT_EQ(d->homeScales, nullptr);
    d->Paint(&image);
}

TEST_F(Diagram, LabelsMeasuredAndWrittenInTheOptionsFont)
{
    auto d = LinearDiagram();
    d->Options().useFaceName = false;
    d->Options().measureFont = true;
    d->Options().fontFace = "DejaVu Sans";
    d->Options().fontHeight = 12;
    QFont font;
    font.setFamilies({"DejaVu Sans"});
    font.setPixelSize(12);
    const double expected = QFontMetricsF(font).height();
    QImage image = Blank(800, 600);
    d->Paint(&image);
    int inFont = 0;
    const std::vector<QRectF>& boxes = d->TextBoxes();
    for (const QRectF& box : boxes)
        inFont += std::fabs(std::min(box.height(), box.width()) - expected) < 0.5;
    EXPECT_GE(inFont, 22 + 2);  // eleven labels on each axis and the two titles
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(boxes[i].adjusted(1, 1, -1, -1).intersects(boxes[j].adjusted(1, 1, -1, -1))) << i << " " << j;
}

TEST_F(Diagram, SharedColoursFollowTheFramesClassColours)
{
    const std::int32_t previous = SetGridColour(-1);
    SetClassColourLookup([](const char* name) { return std::string(name) == "Net" ? 0x123456 : -1; });
    EXPECT_EQ(GridColour(), 0x123456);
    EXPECT_EQ(SetGridColour(0x999999), 0x123456);
    EXPECT_EQ(GridColour(), 0x999999);  // two diagrams share it
    SetGridColour(-1);
    SetClassColourLookup(nullptr);
    EXPECT_EQ(GridColour(), 0x999999);  // palette grey without the frame
    SetGridColour(previous == -1 ? 0x999999 : previous);
}

TEST_F(Diagram, TabCyclesTheCurrentCurveAndZeroLinesGetBold)
{
    auto d = MakeDiagram(4, {"t", "a", "b", "c"}, {"s", "m", "m", "m"});
    for (int i = 0; i <= 10; ++i) {
        const double row[4] = {double(i), i - 5.0, 5.0 - i, 0.5 * (i - 5)};
        d->AddRow(row);
    }
    QImage image = Blank(1000, 600);
    d->Paint(&image);
    std::vector<int> seen{d->Options().currentCurve};
    for (int k = 0; k < 3; ++k) {
        d->SelectNextCurve(&image);
        seen.push_back(d->Options().currentCurve);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));

    const QColor grid = ColourFromRef(static_cast<std::uint32_t>(GridColour()));
    const int thin = CountColour(image, grid);
    d->Options().boldZeroLines = true;
    d->Paint(&image);
    const int bold = CountColour(image, grid);
    EXPECT_GT(bold, thin + 500);      // the line through 0 of all value axes is drawn thicker
    d->ValueAxis(2)->unitText = "N";  // units differ: no bold line
    d->Paint(&image);
    EXPECT_LT(CountColour(image, grid), bold - 500);
}

// A logarithmic value axis over an angle that passes through zero: zeros and negative values are left out of
// the data range (a first such value starts it at the anchor), and the marks are the powers of ten of the
// grid from the power nearest the smallest positive value. Anchor 1, base 10, labels of 5 digits.
TEST_F(Diagram, LogarithmicAxisOverDataThroughZero)
{
    struct Case {
        const char* what;
        std::vector<double> values;
        bool autoScale;
        double dmin, dmax;  // the data range the axis is fitted to
        double low, high;   // the fitted grid range
        const char* exponent;
        std::vector<std::string> marks;
    };
    // (0.25, 1): the nearest power to 0.25 is 0.1 (0.15 below against 0.75 above); 10 divisions of one
    // power each reach 1e9; the common power is ceil((-1 + 9) / 2) = 4. With automatic divisions 6 wastes
    // least: 0.1 .. 1e5 and the power ceil((-1 + 5) / 2) = 2.
    const std::vector<std::string> ten{"1e-5", "1e-4", "0.001", "0.01", "0.1", "1", "10", "100", "1000", "1e4", "1e5"};
    const std::vector<Case> cases{
        {"first value zero", {0, 0.5, -0.5, 0.25, -0.25, 0, 0.5, -0.5}, false, 0.25, 1, 0.1, 1e9, "*10(4)", ten},
        {"first value negative", {-0.5, 0, 0.5, -0.25, 0.25, 0}, false, 0.25, 1, 0.1, 1e9, "*10(4)", ten},
        {"first value positive", {0.5, 0, -0.5, 0.25, -0.25, 0}, false, 0.25, 0.5, 0.1, 1e9, "*10(4)", ten},
        {"automatic divisions",
         {0, 0.5, -0.5, 0.25, -0.25, 0},
         true,
         0.25,
         1,
         0.1,
         1e5,
         "*10(2)",
         {"0.001", "0.01", "0.1", "1", "10", "100", "1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = MakeDiagram(2, {"t", "a"}, {"s", "rad"});
        d->Options().autoScale = c.autoScale;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            const double row[2] = {double(i), c.values[i]};
            d->AddRow(row);
        }
        QImage image = Blank(400, 300);
        d->Paint(&image);  // linear first: the log scale replaces a range that spans the negative values
        d->SetValueLog(0, LogScale{1, 10, 1}, true);
        d->Paint(&image);
        double lo = 0, hi = 0;
        d->ColumnRange(1, lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.dmin);
        EXPECT_DOUBLE_EQ(hi, c.dmax);
        const DiagramAxis& a = *d->ValueAxis(0);
        EXPECT_NEAR(a.low / c.low, 1, 1e-6);  // the axis keeps its ends in single precision
        EXPECT_NEAR(a.high / c.high, 1, 1e-6);
        EXPECT_EQ(a.exponentText, c.exponent);
        std::vector<std::string> marks;
        for (const std::string& l : a.tickLabels) {
            const std::size_t b = l.find_first_not_of(' ');
            marks.push_back(b == std::string::npos ? std::string() : l.substr(b, l.find_last_not_of(' ') - b + 1));
        }
        EXPECT_EQ(marks, c.marks);
    }
    // Without rows a logarithmic column keeps (anchor, 100 x anchor).
    auto empty = MakeDiagram(2, {"t", "a"}, {"s", "rad"});
    empty->SetValueLog(0, LogScale{2, 10, 1}, false);
    double lo = 0, hi = 0;
    empty->ColumnRange(1, lo, hi);
    EXPECT_DOUBLE_EQ(lo, 2);
    EXPECT_DOUBLE_EQ(hi, 200);
}

// A million rows of sin(t) over 0 .. 10 painted 600 pixels wide: in every pixel column of the plot the curve's
// pixels span the closed-form extremes of sin over the arguments of that column, within two pixels: the
// reduction to a few points per column loses no peak and adds no spike.
TEST_F(Diagram, AMillionRowsKeepEveryColumnsExtremes)
{
    auto d = MakeDiagram(2, {"t", "x"}, {"s", "m"});
    const int n = 1000000;
    d->ReserveRows(n + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = 10.0 * i / n;
        const double row[2] = {t, 0.9 * std::sin(t)};
        d->AddRow(row);
    }
    QImage image = Blank(600, 400);
    d->rescalePending = true;
    d->Paint(&image);
    const DiagramAxis& x = d->ArgumentAxis();
    const DiagramAxis& y = *d->ValueAxis(0);
    const PlotArea p = d->Plot();
    const QPoint a = PixelOf(image, p.left, p.top), b = PixelOf(image, p.right, p.bottom);
    const QColor pen = ColourFromRef(static_cast<std::uint32_t>(d->pens[1].colour));
    // Pixels and values, as PixelOf maps the plot's corners.
    auto pixelY = [&](double v) { return b.y() - (v - y.low) / (y.high - y.low) * (b.y() - a.y()); };
    auto argumentAt = [&](double px) { return x.low + (px - a.x()) / (b.x() - a.x()) * (x.high - x.low); };
    int checked = 0;
    for (int px = a.x() + 3; px <= b.x() - 3; ++px) {
        const double t0 = argumentAt(px - 0.5), t1 = argumentAt(px + 0.5);
        if (t0 < 0.01 || t1 > 9.99)
            continue;
        // Extremes of sin over [t0, t1]: the ends and any crest or trough inside.
        double lo = std::min(std::sin(t0), std::sin(t1)), hi = std::max(std::sin(t0), std::sin(t1));
        // (the curve is 0.9 sin t, clear of the frame, which is drawn in the same pen colour)
        for (int k = -1; k <= 7; ++k) {
            const double crest = M_PI / 2 + k * M_PI;
            if (crest > t0 && crest < t1) {
                lo = std::min(lo, std::sin(crest));
                hi = std::max(hi, std::sin(crest));
            }
        }
        int top = -1, bottom = -1;
        for (int py = a.y() + 2; py <= b.y() - 2; ++py)
            if (image.pixelColor(px, py) == pen) {
                if (top < 0)
                    top = py;
                bottom = py;
            }
        ASSERT_GE(top, 0) << px;
        EXPECT_NEAR(top, pixelY(0.9 * hi), 2.0) << px;
        EXPECT_NEAR(bottom, pixelY(0.9 * lo), 2.0) << px;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}
