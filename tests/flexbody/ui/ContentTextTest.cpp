// The content texts of the import wizard: tables whose heading and dash lines stay at the top, one block per mode
// whose headings stay while the window's top lies in it, texts cut to the window, and the block table that
// chooses them.
#include <gtest/gtest.h>

#include "base/VisualSettings.h"
#include "flexbody/files/FlexFileReader.h"
#include "flexbody/ui/ContentTextGenerators.h"
#include "flexbody/ui/FlexBlockTable.h"

namespace {

using namespace vd::window;
using namespace vd::window::flex_body;

QStringList Lines(const QString& text)
{
    EXPECT_TRUE(text.isEmpty() || text.endsWith(QLatin1Char('\n'))) << text.toStdString();
    QStringList lines = text.split(QLatin1Char('\n'));
    lines.removeLast();  // after the last line feed
    return lines;
}

class ContentTextTest : public ::testing::Test {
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

TEST_F(ContentTextTest, EmptyListsShowTheirHeadingsOnly)
{
    AtomFlexData record;
    const std::vector<double> none;
    const std::vector<Vector3> noPoints;
    struct Case {
        std::unique_ptr<ITextGenerator> generator;
        int lineCount;
        int shown;  // in a window of 10 lines from the top
    };
    Case cases[] = {
        {std::make_unique<ArrayGenerator>(none, QStringLiteral("Масса")), 2, 2},
        {std::make_unique<PointGenerator>(noPoints), 2, 2},
        {std::make_unique<DampingGenerator>(record.damping, none), 5, 5},
        {std::make_unique<VisualGenerator>(record), 4, 4},
        {std::make_unique<FacesGenerator>(record), 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.generator->lineCount(), c.lineCount);
        const QStringList lines = Lines(c.generator->text(0, 0, 200, 10));
        ASSERT_EQ(lines.size(), c.shown);
        EXPECT_TRUE(lines[c.shown - 2].trimmed().startsWith(QStringLiteral("Номер")));
        EXPECT_EQ(lines[c.shown - 1], QString(c.generator->width(), QLatin1Char('-')));
    }
    record.damping.model = 2;
    EXPECT_EQ(DampingGenerator(record.damping, none).lineCount(), 6);
}

TEST_F(ContentTextTest, APointLinesUnitsDigitsUpUnderItsHeading)
{
    const std::vector<Vector3> points = {{1.5, -2, 0}, {0.25, 1e7, 3}};
    const PointGenerator g(points);
    EXPECT_EQ(g.width(), 74);
    const QStringList lines = Lines(g.text(0, 0, 200, 10));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].indexOf(QLatin1Char('x')), 22);
    EXPECT_EQ(lines[2].size(), 74);
    EXPECT_EQ(lines[2].left(14), QStringLiteral("             1"));
    EXPECT_EQ(lines[2].mid(22, 3), QStringLiteral("1.5"));
    EXPECT_EQ(lines[3].mid(42, 12), QStringLiteral("1.000000e+07"));
    // Scrolled past the data the headings stay, with no rows; cut on the left, a line may be empty.
    EXPECT_EQ(Lines(g.text(0, 5, 200, 10)).size(), 2);
    const QStringList cut = Lines(g.text(80, 0, 10, 10));
    ASSERT_EQ(cut.size(), 4);
    for (const QString& line : cut)
        EXPECT_TRUE(line.isEmpty());
    // From the second row on: the headings still first, then the rows from the window's first line.
    EXPECT_EQ(Lines(g.text(22, 1, 3, 10)),
              (QStringList{QStringLiteral("x  "), QStringLiteral("---"), QStringLiteral("0.2")}));
}

TEST_F(ContentTextTest, DampingAndVisualTablesHaveTheirPreambles)
{
    AtomFlexData record;
    record.damping.model = 2;
    record.damping.ksiOrAlpha = 0.5;
    record.damping.beta = 2e-3;
    record.damping.ratios = {0.01, 0.02};
    const std::vector<double> frequencies = {10, 20, 30};  // a row needs both entries
    const DampingGenerator damping(record.damping, frequencies);
    const QStringList lines = Lines(damping.text(0, 0, 200, 20));
    ASSERT_EQ(lines.size(), 4 + 2 + 2);
    EXPECT_EQ(lines[0], QStringLiteral("Модель демпфирования: Матрица демпфирования по Релею"));
    EXPECT_EQ(lines[1], QStringLiteral("alpha: 0.500000"));
    EXPECT_EQ(lines[2], QStringLiteral("beta: 2.000000e-03"));
    EXPECT_EQ(lines[3], QString());
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("1.000000e-02")));
    // Scrolled two lines down, the first two preamble lines are gone and the rows start at the top of the data.
    EXPECT_EQ(Lines(damping.text(0, 2, 200, 20)).first(), QStringLiteral("beta: 2.000000e-03"));

    record.damping.model = 0;
    const QStringList rule = Lines(DampingGenerator(record.damping, frequencies).text(0, 0, 200, 20));
    EXPECT_EQ(rule[0], QStringLiteral("Модель демпфирования: Коэффициент затухания - функция частоты"));
    EXPECT_EQ(rule[1], QStringLiteral("ksi: default"));
    EXPECT_EQ(rule[2], QString());
    record.damping.model = 7;
    EXPECT_EQ(Lines(DampingGenerator(record.damping, frequencies).text(0, 0, 200, 20))[0],
              QStringLiteral("Модель демпфирования: "));

    record.axesSize = 0.25;
    record.modeForceScales = {1, 2};
    record.modeMomentScales = {3, 4};
    const QStringList visual = Lines(VisualGenerator(record).text(0, 0, 200, 20));
    ASSERT_EQ(visual.size(), 6);
    EXPECT_EQ(visual[0], QStringLiteral("Размер осей: 0.250000"));
    EXPECT_TRUE(visual[2].endsWith(QStringLiteral("force") + QString(14, QLatin1Char(' ')) + QStringLiteral("moment")));
}

TEST_F(ContentTextTest, FacesShowEachFacesNodes)
{
    AtomFlexData record;
    record.faceNodes = {0, 1, 2, 2, 3, 4, 5, 6};
    record.faceOffsets = {0, 3};
    record.faceSizes = {3, 5};
    const QStringList lines = Lines(FacesGenerator(record).text(0, 0, 200, 10));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              QStringLiteral("Номер").rightJustified(14) + QStringLiteral("Индексы узлов").rightJustified(56));
    EXPECT_EQ(lines[2].simplified(), QStringLiteral("1 0 1 2"));
    EXPECT_EQ(lines[3].simplified(), QStringLiteral("2 2 3 4 5 6"));  // a face of five nodes runs past the width
}

AtomFlexData TwoModes(int nodes)
{
    AtomFlexData d;
    d.nodeCount = nodes;
    d.modeCount = 2;
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < nodes; ++j)
            d.modeShapeStorage.push_back(Vector6{{100.0 * k + j + 1, 0, 0, 0, 0, 0}});
    d.UseOwnedModeShapes();
    d.modeShapeCount = d.modeShapeStorage.size();
    return d;
}

TEST_F(ContentTextTest, ModeBlocksKeepTheirHeadingsAtTheTop)
{
    const AtomFlexData record = TwoModes(10);  // blocks of 14 lines
    const ModesGenerator g(record);
    EXPECT_EQ(g.lineCount(), (10 + 4) * 2 - 1);
    EXPECT_EQ(g.width(), 6 * 20 + 14);
    // The headings come on top of the window's lines (the view draws what fits).
    const QStringList top = Lines(g.text(0, 0, 200, 6));
    ASSERT_EQ(top.size(), 3 + 6);
    EXPECT_EQ(top[0], QStringLiteral("Узел 1/2 ").leftJustified(134, QLatin1Char('=')));
    EXPECT_EQ(top[1].mid(14, 20).trimmed(), QStringLiteral("force_x"));
    EXPECT_EQ(top[3].left(14).trimmed(), QStringLiteral("1"));
    // One line down: the three headings still on top, data row 2 as the fourth line.
    const QStringList down = Lines(g.text(0, 1, 200, 6));
    ASSERT_GE(down.size(), 4);
    EXPECT_EQ(down[0], top[0]);
    EXPECT_EQ(down[3].left(14).trimmed(), QStringLiteral("2"));
    EXPECT_TRUE(down[3].mid(14, 20).contains(QStringLiteral("2.000000")));
    // A window reaching one line into the next block: the block's title gives way first, then the rows go on
    // through the empty line into the next block.
    const QStringList seam = Lines(g.text(0, 9, 200, 6));
    ASSERT_GE(seam.size(), 6);
    EXPECT_EQ(seam[0], top[1]);
    EXPECT_EQ(seam[2].left(14).trimmed(), QStringLiteral("9"));
    EXPECT_EQ(seam[4], QString());
    EXPECT_EQ(seam[5], QStringLiteral("Узел 2/2 ").leftJustified(134, QLatin1Char('=')));
    // The text ends after the last data row of the last block.
    const QStringList end = Lines(g.text(0, g.lineCount() - 3, 200, 10));
    EXPECT_EQ(end.last().left(14).trimmed(), QStringLiteral("10"));
    EXPECT_TRUE(end.last().mid(14, 20).contains(QStringLiteral("110.000000")));
}

TEST_F(ContentTextTest, StrainComponentsStandUnderTheirHeadings)
{
    AtomFlexData record;
    record.modeCount = 1;
    record.strainNodeCount = 1;
    record.modalStrainStorage = {Vector6{{1, 2, 3, 4, 5, 6}}};  // xx yy zz xy xz yz
    record.UseOwnedModalStrain();
    record.modalStrainCount = 1;
    const QStringList lines = Lines(StrainGenerator(record).text(0, 0, 200, 10));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].simplified(), QStringLiteral("Номер xx xy xz yy yz zz"));
    EXPECT_EQ(lines[3].simplified(), QStringLiteral("1 1.000000 4.000000 5.000000 2.000000 6.000000 3.000000"));
}

TEST_F(ContentTextTest, AStringTextShowsItsWindow)
{
    QStringList text;
    for (int i = 0; i < 29; ++i)
        text << QStringLiteral("line %1").arg(i);
    const StringGenerator g(text, 0);
    const QStringList lines = Lines(g.text(0, 10, 80, 20));
    ASSERT_EQ(lines.size(), 19);
    EXPECT_EQ(lines.first(), QStringLiteral("line 10"));
    EXPECT_EQ(lines.last(), QStringLiteral("line 28"));
    EXPECT_EQ(g.width(), 0);
}

TEST_F(ContentTextTest, TheBlockTableListsWhatTheRecordHolds)
{
    AtomFlexData record;
    for (const char* keyword : {"VERSION", "HEADER_INFORMATION", "NODE_COORDINATE_DATA"})
        record.blocks[keyword].present = true;
    record.blocks["VERSION"].read = true;
    const auto items = presentBlocks(record);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].block, 0);
    EXPECT_EQ(items[1].block, 1);
    EXPECT_EQ(items[2].block, 3);
    EXPECT_EQ(items[2].caption, QStringLiteral("Координаты узлов"));
    EXPECT_EQ(presentBlockCaptions(record), (QStringList{QStringLiteral("Версия файла"), QStringLiteral("Заголовок"),
                                                         QStringLiteral("Координаты узлов")}));

    FlexFileReader reader;
    reader.kind = 2;
    reader.version = 12;
    reader.precision = 1;
    const QStringList version = Lines(makeBlockGenerator(0, record, reader)->text(0, 0, 200, 10));
    EXPECT_EQ(version, (QStringList{QStringLiteral("Версия файла: mfb 1.2"),
                                    QStringLiteral("Точность вещественных чисел: двойная")}));
    reader.kind = 1;
    reader.version = 60;
    reader.precision = 0;
    EXPECT_EQ(Lines(makeBlockGenerator(0, record, reader)->text(0, 0, 200, 10)).first(),
              QStringLiteral("Версия файла: mnf 6.0"));

    const auto summary = makeBlockGenerator(2, record, reader);
    ASSERT_EQ(summary->lineCount(), 29);
    const QStringList rows = Lines(summary->text(0, 0, 200, 40));
    EXPECT_EQ(rows[0], QStringLiteral("Версия файла").rightJustified(34) + QStringLiteral(": Да"));
    EXPECT_EQ(rows[28], QStringLiteral("Инвариант 9").rightJustified(34) + QStringLiteral(": Нет"));

    record.mass = 12.5;
    EXPECT_EQ(Lines(makeBlockGenerator(5, record, reader)->text(0, 0, 200, 1)).first(), QStringLiteral("Масса: 12.5"));
    record.headerTexts[0] = "\xcf\xf0\xee\xe1\xe0";  // "Проба" in the core's code page
    EXPECT_EQ(Lines(makeBlockGenerator(1, record, reader)->text(0, 0, 200, 1)).first(),
              QStringLiteral("Наименование: Проба"));
    EXPECT_EQ(Lines(makeBlockGenerator(10, record, reader)->text(0, 0, 200, 4)).first(),
              QStringLiteral("Масса: KILOGRAM"));
    for (std::uint64_t block : {4, 17, 18, 19, 20, 21, 29, 1000})
        EXPECT_EQ(makeBlockGenerator(block, record, reader), nullptr) << block;
    for (std::uint64_t block = 0; block < 29; ++block)
        if (block != 4 && (block < 17 || block > 21)) {
            EXPECT_NE(makeBlockGenerator(block, record, reader), nullptr) << block;
        }
}

}  // namespace
