/*
 * Runs GraphView::updateLayout on views that are never shown and reads back the grid rectangle,
 * marks and fonts it leaves in the view. The fixture's view has one ordinate, since without
 * ordinates updateLayout leaves the grid alone.
 */
#include "plotter/GraphView.h"
#include "tests/plotter/PlotterTestSupport.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

struct LayoutView : testing::Test {
    void SetUp() override
    {
        // Qt needs the application object before the first widget is constructed.
        plottertest::ensureApplication();
        view = std::make_unique<GraphView>();
        view->recreateAxes(QStringLiteral("t"), QString(), QStringLiteral("s"), {QStringLiteral("a")}, {},
                           {QStringLiteral("m")});
    }
    std::unique_ptr<GraphView> view;
};

TEST_F(LayoutView, GridCellsAreWholePixelsForEverySize)
{
    for (const QSize size : {QSize(300, 200), QSize(640, 480), QSize(1234, 777), QSize(2000, 300)}) {
        view->updateLayout(size);
        const QRect g = view->gridRect;
        const int d = view->effectiveGridDensity;
        // Both border lines belong to the grid, hence the one pixel taken off: 10 intervals of 2
        // cells, 20 pixels each, make a width of 401, and 400 % 20 is 0.
        EXPECT_EQ((g.width() - 1) % (d * view->abscissa.intervalCount()), 0) << size.width();
        EXPECT_EQ((g.height() - 1) % (d * view->ordinates[0].intervalCount()), 0) << size.width();
        EXPECT_EQ(view->plotImage.size(), g.size());
        EXPECT_FALSE(view->plotImageValid);
    }
}

TEST_F(LayoutView, LinearAbscissaMarksKeepApart)
{
    view->abscissa.rebuild({123456.0, 123789.0}, 10, 0);
    view->updateLayout(QSize(400, 600));
    const QFontMetrics fm(view->marksFont, view.get());
    const QRect g = view->gridRect;
    const QList<QString>& labels = view->abscissa.labels();
    const double first = labels.first().toDouble();
    const double scale = g.width() / (labels.last().toDouble() - first);
    for (qsizetype k = 1; k < labels.size(); ++k) {
        const int xk = g.left() + qRound((labels[k].toDouble() - first) * scale);
        const int xp = g.left() + qRound((labels[k - 1].toDouble() - first) * scale);
        // A mark is taken to end just left of its grid line. With xk = 200 and a text 45 pixels
        // wide it starts at 154, so the previous line may lie at 152 at most.
        EXPECT_GT(xk - fm.horizontalAdvance(labels[k]) - 1, xp + 1) << k;
    }
}

TEST_F(LayoutView, FixedFontsTooLargeAskForMoreRoom)
{
    QSize asked;
    QObject::connect(view.get(), &GraphView::minimumSizeChanged, [&](QSize s) { asked = s; });
    QFont huge(QStringLiteral("Arial"));
    huge.setPointSize(60);
    view->setTitlesFont(huge, true);
    view->setMarksFont(huge, true);
    view->updateLayout(QSize(200, 150));
    EXPECT_TRUE(asked.isValid());
    EXPECT_GT(asked.width(), 200);
    // Even without enough room each interval keeps two pixels, plus one for the closing line: 21
    // for 10 intervals.
    EXPECT_GE(view->gridRect.width(), 2 * view->abscissa.intervalCount() + 1);
    EXPECT_EQ(view->titlesFont.pointSize(), 60);
}

TEST_F(LayoutView, AutomaticFontsFollowTheHeight)
{
    // The width is the same in both calls, so only the height can change the font.
    view->updateLayout(QSize(800, 300));
    const int small = view->titlesFont.pointSize();
    view->updateLayout(QSize(800, 900));
    EXPECT_GT(view->titlesFont.pointSize(), small);
    EXPECT_EQ(view->marksFont.pointSize(), view->titlesFont.pointSize());
}

TEST_F(LayoutView, NoOrdinatesNoLayout)
{
    GraphView empty;
    const QRect before = empty.gridRect;
    empty.updateLayout(QSize(500, 500));
    EXPECT_EQ(empty.gridRect, before);
    EXPECT_TRUE(empty.renderToPixmap(QSize(50, 50), false).toImage().pixelColor(25, 25) == QColor(Qt::white));
}

}  // namespace
