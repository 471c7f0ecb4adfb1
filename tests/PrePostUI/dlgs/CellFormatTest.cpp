// Number cells and headings: the units digit of every number stands at the same column as the heading above it,
// whatever the notation; noise digits past the fifteenth are zeros; the text view's scroll ranges follow its
// generator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include <cmath>
#include <limits>

#include "PrePostUI/dlgs/CellFormat.h"
#include "PrePostUI/dlgs/TextBlockView.h"
#include "base/VisualSettings.h"

namespace {

using namespace vd::window;

class CellFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = VisualSettings::instance();
        VisualSettings::instance().digits_after_point = 6;
        VisualSettings::instance().min_not_zero = 1e-6;
    }
    void TearDown() override { VisualSettings::instance() = saved_; }
    VisualSettings saved_;
};

TEST_F(CellFormatTest, NumbersAreRightAlignedWithTheirUnitsDigitUnderTheHeading)
{
    struct Case {
        double x;
        const char* cell;
    };
    const Case cases[] = {
        {1.5, "        1.500000    "},  // fixed: four blanks where an exponent would stand
        {-2.25, "       -2.250000    "}, {0.1, "        0.100000    "},  // the lower bound of fixed notation
        {1e6, "        1.000000e+06"},                                   // the upper bound is written with an exponent
        {0.05, "        5.000000e-02"},  {-123456.5, "  -123456.500000    "},
        {5e-7, "        0           "},  // under the zero threshold: a lone 0 in the units column
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatValue(c.x).toStdString(), c.cell) << c.x;
        EXPECT_EQ(formatValue(c.x).size(), cellWidth());
    }
    EXPECT_EQ(cellWidth(), 20);
    EXPECT_EQ(centerInCell(QStringLiteral("x"), 20).indexOf(QLatin1Char('x')), 8);
    EXPECT_EQ(formatValue(1.5).indexOf(QLatin1Char('1')), 8);
    EXPECT_EQ(centerInCell(QStringLiteral("force_x"), 20), QStringLiteral("     force_x        "));
    EXPECT_EQ(centerInCell(QStringLiteral("a much longer heading"), 20), QStringLiteral("a much longer heading"));
}

TEST_F(CellFormatTest, DigitsPastTheFifteenthAreWrittenAsZero)
{
    VisualSettings::instance().digits_after_point = 15;
    // 15 significant digits at most; below 1 the leading 0 counts as one of sixteen.
    EXPECT_EQ(formatValue(123.456789012345678).trimmed(), QStringLiteral("123.456789012345000"));
    EXPECT_EQ(formatValue(0.123456789012345678).trimmed(), QStringLiteral("0.123456789012346"));
    EXPECT_EQ(formatValue(1234567.8912345678).trimmed(), QStringLiteral("1.234567891234560e+06"));
    EXPECT_EQ(formatValue(1.0).size(), 29);
}

TEST_F(CellFormatTest, TheColumnLayoutAtTheThresholdAndTheNotationBounds)
{
    VisualSettings::instance().min_not_zero = 1e-10;
    struct Case {
        double x;
        const char* cell;
    };
    const Case cases[] = {
        {0.5, "        0.500000    "},       // fixed, six digits, four blanks
        {1250000, "        1.250000e+06"},   // a million and a quarter: exponent form
        {999999.5, "   999999.500000    "},  // just below a million: fixed
        {5e-11, "        0           "},     // below the threshold: the lone zero at index 8
        {1e-10, "        1.000000e-10"},     // equal to the threshold: written
        {-1e-10, "       -1.000000e-10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatValue(c.x).toStdString(), c.cell) << c.x;
    EXPECT_EQ(formatValue(5e-11).indexOf(QLatin1Char('0')), 8);
    EXPECT_EQ(centreText(QStringLiteral("xx"), 20),
              QString(7, QLatin1Char(' ')) + "xx" + QString(11, QLatin1Char(' ')));
    EXPECT_EQ(centreText(QStringLiteral("moment1"), 20), QStringLiteral("     moment1        "));
    // Not-a-number and the infinities are written as Qt writes them in exponent notation.
    EXPECT_EQ(formatValue(std::numeric_limits<double>::infinity()).trimmed(), QStringLiteral("inf"));
    EXPECT_EQ(formatValue(std::nan("")).trimmed(), QStringLiteral("nan"));
    // With many digits 0.1 keeps sixteen digits of its text, 1.0 fifteen.
    VisualSettings::instance().digits_after_point = 18;
    EXPECT_EQ(formatValue(0.1).trimmed(), QStringLiteral("0.100000000000000000"));
    EXPECT_EQ(formatValue(1.0 / 3).trimmed(), QStringLiteral("0.333333333333333000"));
    EXPECT_EQ(formatValue(4.0 / 3).trimmed(), QStringLiteral("1.333333333333330000"));
}

TEST_F(CellFormatTest, HeadingsAreCentredCellsInOrder)
{
    EXPECT_EQ(tensorHeader().size(), 9 * 20);
    EXPECT_EQ(symTensorHeader().simplified(), QStringLiteral("xx xy xz yy yz zz"));
    EXPECT_EQ(forceMomentHeader().simplified(), QStringLiteral("force_x force_y force_z moment_x moment_y moment_z"));
    EXPECT_EQ(vectorHeader().simplified(), QStringLiteral("x y z"));
    EXPECT_EQ(tensorHeader().mid(20 * 3, 20).trimmed(), QStringLiteral("yx"));
}

class Lines final : public ITextGenerator {
public:
    int width() const override { return 300; }
    int lineCount() const override { return 500; }
    QString text(int, int, int, int) const override { return {}; }
};

TEST_F(CellFormatTest, TheViewsScrollRangesFollowItsGenerator)
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    // Made once and left to the process's end: destroyed among the exit handlers, it would outlive Qt's own globals.
    static QApplication* app = QApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
    TextBlockView view;
    view.resize(400, 300);
    view.show();
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    view.setGenerator(std::make_unique<Lines>());
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 500 - view.visibleLines() + 1);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 300 - view.visibleColumns() + 1);
    view.verticalScrollBar()->setValue(40);
    view.setGenerator(std::make_unique<Lines>());
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);  // a new generator starts at the top
    view.setGenerator(nullptr);
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
