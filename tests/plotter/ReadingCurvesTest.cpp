// Known curves plotted through the facade and read as an engineer reads them: the marks and ranges of
// linear and logarithmic axes, the values table and pictures of the window.
#include "plotter/AxisScale.h"
#include "plotter/GraphView.h"
#include "plotter/PlotterWindow.h"
#include "plotter/SaveImageDialog.h"
#include "plotter/ValuesTable.h"
#include "plotter/Window.h"
#include "tests/plotter/PlotterTestSupport.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

namespace {

using vdPlotter::Window;

struct Holder {
    Window* window = nullptr;
    Holder()
    {
        plottertest::ensureApplication();
        window = Window::create(nullptr);
    }
    ~Holder() { Window::destroy(window); }
    PlotterWindow* plotter() const { return static_cast<PlotterWindow*>(window->view()); }
    GraphView* view() const { return plotter()->graph(); }
    void setLog(int ordinate) const
    {
        AxisSettings s = view()->ordinateSettings(ordinate);
        s.scaleKind = 1;
        s.logBaseIndex = 3;
        view()->setOrdinateSettings(ordinate, s);
    }
};

// Pictures for review go to MEKVORA_REVIEW_DIR when it is set, else into the test's own folder.
QString reviewDir(const mekvora::test::TempDir& scratch)
{
    const char* review = std::getenv("MEKVORA_REVIEW_DIR");
    const QString dir = review ? QString::fromLocal8Bit(review) : QString::fromStdString(scratch.path().string());
    QDir().mkpath(dir);
    return dir;
}

bool allFinite(const AbstractAxis& axis)
{
    for (const QString& text : axis.labels()) {
        bool ok = false;
        if (!std::isfinite(text.toDouble(&ok)) || !ok)
            return false;
    }
    return std::isfinite(axis.range().first) && std::isfinite(axis.range().second);
}

// Curves reaching 1e300 on a logarithmic axis keep finite bounds and marks, and their points fall inside
// the grid: the last mark, taken as the step ratio to the n-th power, was infinite.
TEST(ReadingCurves, LogAxisOfHugeValuesStaysFinite)
{
    struct Case {
        const char* what;
        std::vector<double> values;
    };
    const std::vector<Case> cases = {
        {"both signs", {1e300, -1e300, 5e299}},
        {"positive", {1e-50, 1e100, 1e300}},
        {"negative", {-1e-50, -1e100, -1e300}},
    };
    for (const Case& c : cases) {
        Holder w;
        w.window->recreateAxes("t", "", "s", {"y"}, {"N"});
        w.setLog(0);
        w.window->addSeveralPoints({0.0, 1.0, 2.0}, {{0, c.values}});
        const PlotAxis& y = w.view()->ordinates[0];
        ASSERT_EQ(y.scaleKind(), 1) << c.what;
        EXPECT_TRUE(allFinite(y)) << c.what << ": " << y.labels().join(' ').toStdString();
        EXPECT_EQ(y.scaleSuffix('y').contains("-2147483648"), false) << c.what;
        EXPECT_LE(y.range().first, *std::min_element(c.values.begin(), c.values.end())) << c.what;
        EXPECT_GE(y.range().second, *std::max_element(c.values.begin(), c.values.end())) << c.what;
        double previous = -1.0;
        std::vector<double> sorted = c.values;
        std::sort(sorted.begin(), sorted.end());
        for (double v : sorted) {
            const double f = y.valueToFraction(v);
            EXPECT_GE(f, 0.0) << c.what << " " << v;
            EXPECT_LE(f, 1.0) << c.what << " " << v;
            EXPECT_GT(f, previous) << c.what << " " << v;
            previous = f;
        }
    }
    // The scale alone: decades from 1e-100 to 1e300 in five intervals of 80 decades.
    LogAxisScale scale;
    scale.setBaseKind(3);
    scale.precision = 5;
    scale.rebuild({1e-100, 1e300}, 5, 0);
    EXPECT_DOUBLE_EQ(scale.lower, 1e-100);
    EXPECT_DOUBLE_EQ(scale.upper, 1e300);
    EXPECT_DOUBLE_EQ(scale.positiveStepRatio, 1e80);
    EXPECT_NEAR(scale.valueToFraction(1e300), 1.0, 1e-12);
    EXPECT_NEAR(scale.valueToFraction(1e100), 0.5, 1e-12);
}

// Curves of very small values fill the grid as others do, and the rubber band zooms into them: the step
// never fell below 2^-52 whatever the values, so values near 1e-20 lay on the bottom of a range up to 5e-15.
TEST(ReadingCurves, VerySmallValuesFillTheGrid)
{
    Holder w;
    w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
    w.window->addSeveralPoints({0.0, 1.0, 2.0}, {{0, {1e-20, 3e-20, 2e-20}}});
    PlotAxis& y = w.view()->ordinates[0];
    // Raw step 2e-21 gives the step 2 * 10^-21 and the marks 10, 12, ..., 30 of 10^-21.
    EXPECT_DOUBLE_EQ(y.range().first, 1e-20);
    EXPECT_DOUBLE_EQ(y.range().second, 3e-20);
    EXPECT_EQ(y.labels().first(), QStringLiteral("10"));
    EXPECT_EQ(y.labels().last(), QStringLiteral("30"));
    EXPECT_EQ(y.scaleSuffix('y'), QStringLiteral("*10^(-21)"));
    EXPECT_NEAR(y.valueToFraction(2e-20), 0.5, 1e-12);
    // The middle half of the range: (1.5e-20, 2.5e-20) in steps of 1e-21.
    y.zoomToFractions(0.25, 0.75);
    EXPECT_DOUBLE_EQ(y.range().first, 1.5e-20);
    EXPECT_DOUBLE_EQ(y.range().second, 2.5e-20);
    // Values of the order of one keep the old floor: (1, 1 + 1e-17) is widened to whole steps of 2^-52 size.
    LinearAxisScale unit;
    unit.precision = 5;
    unit.rebuild({1.0, 1.0 + 1e-17}, 10, 0);
    EXPECT_GE(unit.upper - unit.lower, 10 * 2.220446049250313e-16);
}

// Checks that neighbouring abscissa marks, painted a whole step apart and ending at their ticks, keep a
// blank between them.
void expectAbscissaMarksApart(const GraphView* view, const char* what)
{
    const QStringList& labels = view->abscissa.labels();
    const QFontMetrics fm(view->marksFont, view);
    const int blank = fm.horizontalAdvance(QLatin1Char(' '));
    const int step = (view->gridRect.width() - 1) / static_cast<int>(labels.size() - 1);
    for (int k = 1; k < labels.size(); ++k) {
        const int left = view->gridRect.left() + k * step - fm.horizontalAdvance(labels[k]) - 1;
        EXPECT_GT(left, view->gridRect.left() + (k - 1) * step + blank) << what << " mark " << k;
    }
}

// The magnitude in dB and the phase in degrees of H(f) = 1 / (1 + j f / 10) over 0.1 to 1000 Hz on a decade
// abscissa: the decade marks up to 1e+09 were written into each other (the font was fitted to linear
// marks only).
TEST(ReadingCurves, FrequencyResponseOnDecades)
{
    Holder w;
    w.window->recreateAxes("f", "Frequency", "Hz", {"|H|", "arg H"}, {"dB", "deg"});
    AxisSettings s = w.view()->abscissaSettings();
    s.scaleKind = 1;
    s.logBaseIndex = 3;
    w.view()->setAbscissaSettings(s);
    std::vector<double> f, magnitude, phase;
    for (int i = 0; i <= 400; ++i) {
        f.push_back(std::pow(10.0, -1 + i * 0.01));
        magnitude.push_back(-10 * std::log10(1 + f.back() * f.back() / 100));
        phase.push_back(-std::atan(f.back() / 10) * 180 / M_PI);
    }
    w.window->addSeveralPoints(f, {{0, magnitude}, {1, phase}});
    GraphView* view = w.view();
    // Each interval spans at least one decade: ten from 0.1 on.
    EXPECT_EQ(view->abscissa.labels(),
              QStringList({"0.1", "1", "10", "100", "1000", "1e+04", "1e+05", "1e+06", "1e+07", "1e+08", "1e+09"}));
    EXPECT_NEAR(view->abscissa.valueToFraction(10.0), 0.2, 1e-12);
    // -40.0004 dB at 1000 Hz; raw step 4 gives steps of 10 from -50.
    EXPECT_EQ(view->ordinates[0].range(), std::make_pair(-50.0, 50.0));
    EXPECT_EQ(view->ordinates[1].range(), std::make_pair(-90.0, 10.0));
    mekvora::test::TempDir scratch;
    const QString dir = reviewDir(scratch);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080), QSize(800, 500)}) {
        w.plotter()->resize(size);
        w.window->show();
        QApplication::processEvents();
        expectAbscissaMarksApart(view, "decades");
        w.plotter()->grab().save(QString("%1/plotter_bode_%2x%3.png").arg(dir).arg(size.width()).arg(size.height()));
    }
}

// The picture command saves the asked size: 1920 x 1080 pixels typed as millimetres at the screen's resolution,
// with and without the margins; the file holds the grid, the curve and the marks.
TEST(ReadingCurves, SavedPictureHasTheAskedSize)
{
    Holder w;
    std::vector<double> t, y;
    for (int i = 0; i <= 100; ++i) {
        t.push_back(i * 0.1);
        y.push_back(std::sin(i * 0.1));
    }
    w.window->recreateAxes("t", "", "s", {"x"}, {"m"});
    w.window->addSeveralPoints(t, {{0, y}});
    w.plotter()->resize(1366, 768);
    w.window->show();
    QApplication::processEvents();
    mekvora::test::TempDir dir;
    for (const bool clip : {false, true}) {
        const QString path = QString::fromStdString((dir / (clip ? "clipped.png" : "whole.png")).string());
        bool answered = false;
        // The dialog is filled and accepted, then the message that the picture was saved is closed.
        std::function<void()> answer = [&] {
            auto* dialog = qobject_cast<SaveImageDialog*>(QApplication::activeModalWidget());
            if (dialog) {
                dialog->pathEdit()->setText(path);
                dialog->widthSpin()->setValue(pixelsToMillimetres(1920, dialog->dpi()));
                dialog->heightSpin()->setValue(pixelsToMillimetres(1080, dialog->dpi()));
                dialog->findChild<QCheckBox*>("clipMarginsChBox")->setChecked(clip);
                dialog->accept();
                QTimer::singleShot(0, answer);
            } else if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answered = box->text().startsWith("Image was successfully saved");
                box->accept();
            } else {
                QTimer::singleShot(10, answer);
            }
        };
        QTimer::singleShot(0, answer);
        ASSERT_TRUE(QMetaObject::invokeMethod(w.plotter(), "saveGraphViewImage"));
        EXPECT_TRUE(answered) << clip;
        const QImage picture(path);
        ASSERT_FALSE(picture.isNull()) << path.toStdString();
        EXPECT_EQ(picture.size(), QSize(1920, 1080)) << clip;
        int dark = 0;
        int grey = 0;
        for (int py = 0; py < picture.height(); py += 2)
            for (int px = 0; px < picture.width(); px += 2) {
                const QRgb c = picture.pixel(px, py);
                dark += qGray(c) < 60;
                grey += (c & 0xFFFFFF) == 0x999999;
            }
        EXPECT_GT(dark, 1000) << clip;
        EXPECT_GT(grey, 1000) << clip;
        // Without margins the marks reach nearer the picture's left edge.
        int firstDark = picture.width();
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < firstDark; ++px)
                if (qGray(picture.pixel(px, py)) < 60)
                    firstDark = px;
        if (clip)
            EXPECT_LT(firstDark, 20);
        else
            EXPECT_GE(firstDark, 20);
    }
}

// A sine over 0..10 s and an exponential decay on a decade axis, each with its units, read back through
// the marks, the values table and pictures of the window at two screen sizes.
// A single point, as a static equilibrium records it, lies inside the abscissa it gets, wherever in time it is.
TEST(ReadingCurves, ASinglePointLiesInsideItsAbscissa)
{
    for (const double t : {0.0, 2.0, -3.5, 1e6}) {
        SCOPED_TRACE(t);
        Holder w;
        w.window->recreateAxes("t", "", "s", {"x"}, {"m"});
        w.window->addSeveralPoints({t}, {{0, {0.25}}});
        GraphView* view = w.view();
        const double x = view->abscissa.valueToFraction(t);
        EXPECT_GT(x, 0.0);
        EXPECT_LT(x, 1.0);
        const double y = view->ordinates[0].valueToFraction(0.25);
        EXPECT_GT(y, 0.0);
        EXPECT_LT(y, 1.0);
    }
}

// Every point of an auto-scaled curve lies within its axes, the ends of the data included: ten steps of the
// first fitting size ended short of the data (values from 0.199 to 1.199 were shown on 0.1 to 1.1).
TEST(ReadingCurves, AutoScaledCurvesLieInsideTheirAxes)
{
    struct Case {
        const char* what;
        double offset, amplitude;
    };
    const Case cases[] = {{"line from 0.199 to 1.199", 0.199, 1.0},
                          {"line from -0.18 to 18.84", -0.18, 19.02},
                          {"line from -3.3e-6 to 7.7e-6", -3.3e-6, 11e-6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Holder w;
        w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
        std::vector<double> keys;
        std::vector<double> values;
        for (int i = 0; i <= 100; ++i) {
            keys.push_back(0.01 * i);
            values.push_back(c.offset + c.amplitude * 0.01 * i);
        }
        w.window->addSeveralPoints(keys, {{0, values}});
        const auto [lo, hi] = w.view()->ordinates[0].range();
        EXPECT_LE(lo, c.offset);
        EXPECT_GE(hi, c.offset + c.amplitude);
        for (const double v : values) {
            const double f = w.view()->ordinates[0].valueToFraction(v);
            EXPECT_GE(f, -1e-9);
            EXPECT_LE(f, 1.0 + 1e-9);
        }
    }
}

// y = 1 on t = 0 ... 10 but for an infinite value at t = 5: the curve goes out of the grid at t = 4 and comes
// back at t = 6, both near-vertical lines drawn. The way back was lost: from the clamped far point the clip
// parameter of its return rounded to the segment's end, and the segment was dropped.
TEST(ReadingCurves, ACurveComesBackFromAnInfiniteValue)
{
    for (const double far : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(far);
        Holder w;
        w.plotter()->resize(800, 500);
        w.window->show();
        QApplication::processEvents();
        w.window->recreateAxes("t", "", "s", {"y"}, {"m"});
        std::vector<double> keys;
        std::vector<double> values;
        for (int i = 0; i <= 10; ++i) {
            keys.push_back(i);
            values.push_back(i == 5 ? far : 1.0);
        }
        w.window->addSeveralPoints(keys, {{0, values}});
        GraphView* view = w.view();
        view->plotImageValid = false;
        view->renderPlotImage();
        const QImage& image = view->plotImage;
        const int width = image.width();
        const int height = image.height();
        const int level = static_cast<int>((1.0 - view->ordinates[0].valueToFraction(1.0)) * height);
        // Rows strictly between the curve's level and the grid's edge the infinite value lies beyond.
        const int from = far > 0 ? 2 : level + 3;
        const int to = far > 0 ? level - 3 : height - 3;
        ASSERT_LT(from, to);
        for (const double t : {4.0, 6.0}) {
            SCOPED_TRACE(t);
            const int x = static_cast<int>(view->abscissa.valueToFraction(t) * width);
            int drawn = 0;
            for (int y = from; y <= to; ++y) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx >= 0 && x + dx < width && image.pixel(x + dx, y) == qRgb(0, 0, 0)) {
                        ++drawn;
                        break;
                    }
                }
            }
            EXPECT_EQ(drawn, to - from + 1);
        }
    }
}

TEST(ReadingCurves, SineAndDecayOnTwoAxes)
{
    Holder w;
    std::vector<double> t, y, d;
    for (int i = 0; i <= 100; ++i) {
        t.push_back(i * 0.1);
        y.push_back(std::sin(i * 0.1));
        d.push_back(std::exp(-i * 0.1));
    }
    w.window->recreateAxes("t", "", "s", {"x", "F"}, {"m", "N"});
    w.setLog(1);
    w.window->addSeveralPoints(t, {{0, y}, {1, d}});
    GraphView* view = w.view();
    EXPECT_EQ(view->abscissa.labels(), QStringList({"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(view->ordinates[0].labels(),
              QStringList({"-1.0", "-0.8", "-0.6", "-0.4", "-0.2", "0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}));
    // exp(-10) = 4.54e-5 lies nearest 1e-5, so the decades start there; the marks stand for mark * 10^2.
    const PlotAxis& f = view->ordinates[1];
    EXPECT_DOUBLE_EQ(f.range().first, 1e-5);
    EXPECT_DOUBLE_EQ(f.range().second, 1e5);
    EXPECT_EQ(f.scaleSuffix('y'), QStringLiteral("*10^2"));
    EXPECT_EQ(f.labels().first(), QStringLiteral("1e-07"));
    EXPECT_EQ(f.labels()[5], QStringLiteral("0.01"));
    EXPECT_NEAR(f.valueToFraction(1.0), 0.5, 1e-12);
    EXPECT_NEAR(f.valueToFraction(std::exp(-10.0)), std::log10(std::exp(-10.0) / 1e-5) / 10.0, 1e-12);

    PlotGroupValuesTableDialog table(view->groupOfPlot(0), w.plotter());
    table.setAbscissaTitle(view->abscissa.title());
    const GraphTableModel* model = table.model();
    ASSERT_EQ(model->rowCount(), 101);
    ASSERT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("t, s"));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("x, m"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("F, N"));
    EXPECT_EQ(model->data(model->index(15, 0)).toString(), QStringLiteral("1.5"));
    EXPECT_EQ(model->data(model->index(15, 1)).toString(), QString::number(std::sin(1.5), 'g', 6));
    EXPECT_EQ(model->data(model->index(15, 1)).toString(), QStringLiteral("0.997495"));
    EXPECT_EQ(model->data(model->index(100, 2)).toString(), QStringLiteral("4.53999e-05"));

    mekvora::test::TempDir scratch;
    const QString dir = reviewDir(scratch);
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        w.plotter()->resize(size);
        w.window->show();
        QApplication::processEvents();
        const QImage picture = view->renderToPixmap(QSize(size.width() / 2, size.height() / 2), false).toImage();
        ASSERT_EQ(picture.size(), QSize(size.width() / 2, size.height() / 2));
        int dark = 0;
        for (int py = 0; py < picture.height(); ++py)
            for (int px = 0; px < picture.width(); ++px)
                dark += qGray(picture.pixel(px, py)) < 128;
        EXPECT_GT(dark, 500) << size.width();
        const QString name = QString("%1/plotter_sine_decay_%2x%3.png").arg(dir).arg(size.width()).arg(size.height());
        EXPECT_TRUE(w.plotter()->grab().save(name)) << name.toStdString();
    }
}

}  // namespace
