/*
 * Checks the text form of tables in both directions. Strings are read through saSFile, while file
 * tests write to a temporary directory and read back through saMapFile. The text holds optional
 * comments, a column count, a name with a bracketed unit for each column, and then the cells row
 * by row. A failed Read returns false and leaves code and place in ReadError; a nan is accepted
 * and its place is asked for with NotANumberAt. Cyrillic literals pass through fromUtf8 because
 * the reader works on Windows-1251 bytes, and toUtf8 turns results back for comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/language/dmsErrorTF.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/tables/Table.h"
#include "model/tables/TableText.h"
#include "tests/support/TempDir.h"

namespace {

using mekvora::test::readFile;
using mekvora::test::TempDir;
using mekvora::test::writeFile;

constexpr double kInf = std::numeric_limits<double>::infinity();

Unit Parsed(const char* text)
{
    // Callers use Unit{} for a column without dimension instead of parsing an empty text.
    const ParsedUnit parsed = parseUnitExpression(text);
    EXPECT_TRUE(parsed.ok) << text;
    return parsed.unit;
}

bool ReadText(Table& table, const std::string& text)
{
    // The source object is gone when this returns, so whatever the tests ask for afterwards has to
    // be held by the table.
    saSFile source(text);
    return table.Read(source);
}

TEST(TableText, ReaderCases)
{
    // The less obvious rules: a sign may stand apart from inf, a unit behind a cell is accepted
    // without scaling it (3[mm] stays 3), comments may stand between cells, a fractional column
    // count is cut (2.9 gives 2), and a header without rows is a valid table.
    const struct {
        const char* text;
        int columns;
        std::vector<std::vector<double>> rows;
    } good[] = {
        {"1 a[ ] 1 2 3", 1, {{1}, {2}, {3}}},
        {"2 a[m] b[s] 1 -2", 2, {{1, -2}}},
        {"2 a[m] b[s] - inf 5", 2, {{-kInf, 5}}},
        {"2 a[m] b[s] +inf -1.5e3", 2, {{kInf, -1500}}},
        {"1 a[m] 3[mm]", 1, {{3}}},
        {"// written by hand\n1 a[m]\n1 // first\n/* second */ 2", 1, {{1}, {2}}},
        {"2\r\nt[s ]\tx [ ]\t\r\n1\t2\t\r\n3\t4\t", 2, {{1, 2}, {3, 4}}},
        {"1 a.b [m] 7", 1, {{7}}},
        {"2.9 a[m] b[m]", 2, {}},
    };
    for (const auto& c : good) {
        Table table;
        ASSERT_TRUE(ReadText(table, c.text)) << c.text << " code " << table.ReadError().code;
        // This state is asked for without naming a table, so it has to be cleared after a
        // successful read and after a failed one alike.
        EXPECT_FALSE(IsReadingTableText());
        ASSERT_EQ(table.ValueColumnCount(), c.columns) << c.text;
        ASSERT_EQ(table.RowCount(), static_cast<std::int64_t>(c.rows.size())) << c.text;
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            for (int i = 0; i < c.columns; ++i)
                EXPECT_EQ(table.Cell(i, static_cast<std::int64_t>(r)), c.rows[r][static_cast<std::size_t>(i)])
                    << c.text;
    }

    // Code 39 comes up when the count is absent or out of range, when a number stands where a name
    // is due, and when a quoted word stands where a cell is due. TF_BAD_UNIT means a name without
    // a bracket or a unit that is not known. For a row that ends too early, or a sign with no
    // number behind it, the test leaves the code open.
    const struct {
        const char* text;
        int code;  // 0: any reader error
    } bad[] = {
        {"0 a[ ]", 39},
        {"a[ ] 1", 39},
        {"-1 a[ ]", 39},
        {"2 a b[s] 1 2", TF_BAD_UNIT},
        {"1 a[furlong] 1", TF_BAD_UNIT},
        {"2 a[m] 5 1 2", 39},
        {"1 a[m] 1 \"two\"", 39},
        {"2 a[m] b[s] 1 2 3", 0},
        {"2 a[m] b[s] 1 -", 0},
        // Column counts no table can have are refused before anything is allocated for them.
        {"1e300 a[m]", 39},
        {"40000 a[m]", 39},
        {"2147483648 a[m]", 39},
    };
    for (const auto& c : bad) {
        Table table;
        EXPECT_FALSE(ReadText(table, c.text)) << c.text;
        EXPECT_FALSE(IsReadingTableText());
        if (c.code != 0)
            EXPECT_EQ(table.ReadError().code, c.code) << c.text;
        else
            EXPECT_NE(table.ReadError().code, 0) << c.text;
    }
}

// A result file writes a value that is not a number as "nan" or "-nan" (a 0/0); the file reads back with it.
TEST(TableText, ValuesThatAreNotNumbersReadBack)
{
    Table table;
    ASSERT_TRUE(ReadText(table, "2\r\nt[s]\tx[mm]\t\r\n0.000000\tnan\t\r\n0.100000\t-nan\t\r\n0.200000\t1.5\t"))
        << table.ReadError().code;
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_TRUE(std::isnan(table.Cell(1, 0)));
    EXPECT_TRUE(std::isnan(table.Cell(1, 1)));
    EXPECT_EQ(table.Cell(1, 2), 1.5);
    EXPECT_EQ(table.Cell(0, 1), 0.1);
    // A word that only begins like it is still a name, which needs a unit.
    EXPECT_FALSE(ReadText(table, "1 a[m] nanometre 1"));
    EXPECT_EQ(table.ReadError().code, TF_BAD_UNIT);
}

// The first "nan" of each column is kept with its place in the text, for owners that need numbers; the
// cells themselves read as written.
TEST(TableText, TheFirstCellThatIsNoNumberOfEachColumnIsKeptWithItsPlace)
{
    Table table;
    const std::string text = "3\nt[s] x[m] y[m]\n0 nan 1\n-nan 2 nan\n1 nan 3\n";
    ASSERT_TRUE(ReadText(table, text)) << table.ReadError().code;
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_TRUE(std::isnan(table.Cell(1, 2)));
    const struct {
        int column, line, position;
    } cases[] = {{0, 4, 2}, {1, 3, 3}, {2, 4, 8}};
    for (const auto& c : cases) {
        const dmsErrorTF* at = table.NotANumberAt(c.column);
        ASSERT_NE(at, nullptr) << c.column;
        EXPECT_EQ(at->source, text);
        EXPECT_EQ(at->code, 39);
        EXPECT_EQ(at->line, c.line) << c.column;
        EXPECT_EQ(at->column, c.position) << c.column;
    }
    // A column outside the table gives null, the same answer as a column that holds only numbers.
    EXPECT_EQ(table.NotANumberAt(3), nullptr);
    EXPECT_EQ(table.NotANumberAt(-1), nullptr);
    // The same table is read again: places kept from the earlier text must not survive a new read.
    ASSERT_TRUE(ReadText(table, "2\r\nt[s] x[m]\r\n0 1\r\n1 2\r\n"));
    EXPECT_EQ(table.NotANumberAt(0), nullptr);
    EXPECT_EQ(table.NotANumberAt(1), nullptr);
}

TEST(TableText, RowsReadBeforeAnErrorStay)
{
    Table table;
    // The fourth line has one cell of two. The two complete rows stay, and the incomplete one is
    // not counted.
    EXPECT_FALSE(ReadText(table, "2 a[m] b[s]\n1 2\n3 4\n5"));
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.ReadError().line, 4);
}

TEST(TableText, NamesUnitsAndLabelsOfTheHeaders)
{
    // The label repeats the unit as it was written, with a blank before the closing bracket. When
    // the unit is blank, the name takes its place, so "x [ ]" gives "[x ]". The parsed unit is
    // checked apart from the label, through exponents and factor.
    const struct {
        const char* header;
        const char* name;
        const char* label;
        const char* unit;
    } cases[] = {
        {"t[s ]", "t", "[s ]", "s"},
        {"x[m]", "x", "[m ]", "m"},
        {"x [kg m / s]", "x", "[kg m / s ]", "kg m / s"},
        {"x [ ]", "x", "[x ]", ""},
        {"v[mm/s]", "v", "[mm/s ]", "mm / s"},
    };
    for (const auto& c : cases) {
        TableD table;
        ASSERT_TRUE(ReadText(table, std::string("1 ") + c.header + " 2")) << c.header;
        EXPECT_EQ(table.ColumnName(0), c.name) << c.header;
        EXPECT_EQ(table.ColumnLabel(0), c.label) << c.header;
        ASSERT_NE(table.ColumnUnit(0), nullptr);
        const Unit expected = *c.unit ? Parsed(c.unit) : Unit{};
        EXPECT_EQ(table.ColumnUnit(0)->exponents, expected.exponents) << c.header;
        EXPECT_DOUBLE_EQ(table.Factor(0), expected.factor) << c.header;
        // The cell stays 2 as written and only Value scales it: for mm/s the result is 0.002.
        EXPECT_DOUBLE_EQ(table.Value(0, 0), 2 * expected.factor) << c.header;
    }
}

TEST(TableText, TheWrittenBytes)
{
    TempDir dir;
    Table table(2, 0, false);
    table.SetColumnName(0, "t");
    table.SetColumnName(1, "x");
    table.SetColumnLabel(0, "[s ]");
    const double row[2] = {0.1, 2};
    table.AddRow(row);
    const auto file = (dir / "t.tbl").string();
    ASSERT_TRUE(table.Write(file, {}));
    // Cells are 13 characters wide and end with a tab. The line break comes before each row, not
    // after it, so the text ends without one. The column without a label gets " [ ]" behind its
    // name.
    EXPECT_EQ(readFile(file), "2\nt[s ]\tx [ ]\t\n  1.00000e-01\t  2.00000e+00\t");

    // Cells beyond a column's length are thirteen zeros; comments come first.
    TableD short2(1, 0, false);
    short2.SetColumnName(0, "a");
    for (double v : {1.0, 2.0, 3.0})
        short2.AddRow(&v);
    // The third cell holds 3.0, but with a length of 2 it no longer counts and is written as
    // zeros. The comment texts are put directly behind the slashes, so the blank in the first has
    // to come from the caller.
    short2.SetColumnLength(0, 2);
    ASSERT_TRUE(short2.Write(file, {" made by a test", ""}));
    EXPECT_EQ(readFile(file), "// made by a test\n//\n1\na [ ]\t\n  1.00000e+00\t\n  2.00000e+00\t\n0000000000000\t");

    // Write does not create a missing directory; it reports failure.
    EXPECT_FALSE(table.Write((dir / "missing" / "t.tbl").string(), {}));
}

TEST(TableText, WriteReadWriteIsIdentical)
{
    TempDir dir;
    Table table(5, 0, false);
    const char* names[] = {"p", "e", "v", "len", "q.r"};
    const char* units[] = {"kg m / s", "", "m/s", "mm", "N m"};
    for (int i = 0; i < 5; ++i) {
        table.SetColumnName(i, names[i]);
        table.SetColumnUnit(i, *units[i] ? Parsed(units[i]) : Unit{});
    }
    // Cells are written with five decimals in exponent form, and each finite value here fits into
    // that. A value such as 1.234567 would come back as 1.23457.
    const double rows[2][5] = {{1.5, -2, 3e-7, 4e12, -kInf}, {0, 1, kInf, 3, 4}};
    for (const auto& row : rows)
        table.AddRow(row);

    const auto first = (dir / "first.tbl").string();
    const auto second = (dir / "second.tbl").string();
    ASSERT_TRUE(table.Write(first, {"round trip"}));
    TableD back;
    saMapFile source(first);
    ASSERT_TRUE(back.Read(source)) << back.ReadError().code << " " << readFile(first);
    ASSERT_EQ(back.ValueColumnCount(), 5);
    ASSERT_EQ(back.RowCount(), 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(back.ColumnName(i), names[i]);
        const Unit expected = *units[i] ? Parsed(units[i]) : Unit{};
        EXPECT_EQ(back.ColumnUnit(i)->exponents, expected.exponents) << names[i];
        EXPECT_DOUBLE_EQ(back.Factor(i), expected.factor) << names[i];
        for (std::int64_t r = 0; r < 2; ++r)
            EXPECT_DOUBLE_EQ(back.Cell(i, r), rows[r][i]);
    }
    // The comment is passed again, because the comparison covers the whole file including its
    // head.
    ASSERT_TRUE(back.Write(second, {"round trip"}));
    EXPECT_EQ(readFile(second), readFile(first));
}

TEST(TableText, HeadersThatLoseTheirUnitInTheLabelKeepIt)
{
    TempDir dir;
    const auto file = (dir / "in.tbl").string();
    // Reading "x [ ]" gives the label "[x ]". Written out unchanged, that would put the name where
    // a unit is expected, so the second file must still yield a dimensionless x.
    writeFile(file, "2\nx [ ]\tv[m / s ]\t\n1\t2\t");
    saMapFile source(file);
    Table table;
    ASSERT_TRUE(table.Read(source));
    const auto again = (dir / "again.tbl").string();
    ASSERT_TRUE(table.Write(again, {}));
    saMapFile reread(again);
    TableD back;
    ASSERT_TRUE(back.Read(reread)) << readFile(again);
    EXPECT_TRUE(back.ColumnUnit(0)->isDimensionless());
    EXPECT_EQ(back.ColumnUnit(1)->exponents, Parsed("m/s").exponents);
    EXPECT_DOUBLE_EQ(back.Factor(1), 1.0);
}

TEST(TableText, AFileWithCarriageReturns)
{
    TempDir dir;
    const auto file = (dir / "crlf.tbl").string();
    // The tab and line end behind the last cell must not start a third row.
    writeFile(file, "//\r\n2\r\nt[s ]\tx[m]\t\r\n  1.00000e-01\t  2.00000e+00\t\r\n3\t- inf\t\r\n");
    saMapFile source(file);
    Table table;
    ASSERT_TRUE(table.Read(source)) << table.ReadError().code;
    ASSERT_EQ(table.RowCount(), 2);
    EXPECT_EQ(table.ColumnName(1), "x");
    EXPECT_EQ(table.ColumnLabel(1), "[m ]");
    EXPECT_EQ(table.Cell(0, 0), 0.1);
    EXPECT_EQ(table.Cell(1, 1), -kInf);
}

TEST(TableText, AFileThatCannotBeOpened)
{
    TempDir dir;
    saMapFile source((dir / "none.tbl").string());
    Table table(1, 0, false);
    const double v = 1;
    table.AddRow(&v);
    // Other tests may have logged messages before, so only the difference is compared.
    const auto before = messageCount();
    EXPECT_FALSE(table.Read(source));
    // A source that cannot be opened leaves the table empty, and even the old column is gone. An
    // error inside the text, by contrast, keeps the rows read so far.
    EXPECT_EQ(table.ColumnCount(), 0);
    ASSERT_EQ(messageCount(), before + 1);
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test: the rest of the message is left open.
    EXPECT_EQ(toUtf8(lastMessageText(true)).rfind("E: Невозможно открыть файл <" + source.Name() + "> в текущей", 0),
              0u);
}

TEST(TableText, ExactUnitTexts)
{
    for (const char* text : {"mm", "kN", "%", "kg m / s2", "mm / s", "1/s", "deg / s", "N m", "km / h"}) {
        const Unit unit = Parsed(text);
        bool found = false;
        // The spelling may differ from the input. What counts is that parsing the result gives the
        // same exponents and factor.
        const std::string exact = ExactUnitText(unit, found);
        ASSERT_TRUE(found) << text;
        const ParsedUnit back = parseUnitExpression(exact);
        ASSERT_TRUE(back.ok) << text << " -> " << exact;
        EXPECT_EQ(back.unit.exponents, unit.exponents) << text;
        EXPECT_DOUBLE_EQ(back.unit.factor, unit.factor) << text << " -> " << exact;
    }
    // An empty text is the right answer for a unit without dimension, so success has to be read
    // from the flag and not from the text.
    bool found = false;
    EXPECT_EQ(ExactUnitText(Unit{}, found), "");
    EXPECT_TRUE(found);
}

// A result file of an analysis command, as its layout is given (Windows-1251 texts, CR LF, a comment head,
// the column count with the row-number column, one declaration a line with "[]" for a dimensionless column
// and a blank before a composed unit, numbered rows of tab-ended cells, "+inf" for a step norm that is not
// known yet), reads back column for column.
TEST(TableText, AResultFileOfACommandReadsBack)
{
    const std::string text = fromUtf8("// Оптимизация методом Хука-Дживса\r\n"
                                      "// Проект: C:/models/car.mlr\r\n"
                                      "// Команда: Sub.opt\r\n"
                                      "// Результат: Оптимум найден\r\n"
                                      "5\r\n"
                                      "НомерИтерации []\r\n"
                                      "Sub.inner.m [kg]\r\n"
                                      "Sub.v  [m/s]\r\n"
                                      "ЦелеваяФункция []\r\n"
                                      "КритерийОптимальности []\r\n"
                                      "// НомерИтерации Sub.inner.m Sub.v ЦелеваяФункция КритерийОптимальности\r\n"
                                      "1\t1500.000000\t-0.250000\t2.000000\t+inf\t\r\n"
                                      "2\t1250.500000\t0.000000\t1.500000\t0.125000\t\r\n");
    // The row number is an ordinary value column here, which is why five columns are expected. The
    // comment line between the declarations and the first row is skipped.
    TableD table;
    ASSERT_TRUE(ReadText(table, text)) << table.ReadError().code << " line " << table.ReadError().line << " column "
                                       << table.ReadError().column;
    ASSERT_EQ(table.ValueColumnCount(), 5);
    const char* names[] = {"НомерИтерации", "Sub.inner.m", "Sub.v", "ЦелеваяФункция", "КритерийОптимальности"};
    // Names come back as Windows-1251 bytes and would not match the UTF-8 literals without
    // conversion.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(toUtf8(table.ColumnName(i)), names[i]) << i;
    EXPECT_EQ(table.ColumnUnit(1)->exponents, Parsed("kg").exponents);
    EXPECT_EQ(table.ColumnUnit(2)->exponents, Parsed("m/s").exponents);
    EXPECT_EQ(table.ColumnUnit(3)->exponents, Unit{}.exponents);
    const std::vector<std::vector<double>> rows = {{1, 1500, -0.25, 2, kInf}, {2, 1250.5, 0, 1.5, 0.125}};
    ASSERT_EQ(table.RowCount(), 2);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(table.Cell(i, static_cast<std::int64_t>(r)), rows[r][static_cast<std::size_t>(i)])
                << r << " " << i;
}

// A column declaration whose name is several words, as the result files of the optimisation commands write
// "Критерий оптимальности []", reads back with the words of its name; the table writer writes such a name so
// that it reads back again. Words without a blank before the bracket, or split by a line end, stay refused.
TEST(TableText, ANameOfSeveralWordsReadsBack)
{
    TableD table;
    ASSERT_TRUE(ReadText(table, fromUtf8("3\r\nНомерИтерации []\r\nЦелеваяФункция []\r\nКритерий оптимальности "
                                         "[]\r\n1\t2.500000\t0.100000\r\n")))
        << table.ReadError().code << " line " << table.ReadError().line;
    ASSERT_EQ(table.ValueColumnCount(), 3);
    EXPECT_EQ(toUtf8(table.ColumnName(0)), "НомерИтерации");
    EXPECT_EQ(toUtf8(table.ColumnName(1)), "ЦелеваяФункция");
    EXPECT_EQ(toUtf8(table.ColumnName(2)), "Критерий оптимальности");
    ASSERT_EQ(table.RowCount(), 1);
    EXPECT_EQ(table.Cell(0, 0), 1);
    EXPECT_EQ(table.Cell(1, 0), 2.5);
    EXPECT_EQ(table.Cell(2, 0), 0.1);

    // The words up to the bracket form one name, so the count of 2 covers "first half" and "b",
    // not three names.
    ASSERT_TRUE(ReadText(table, "2 first half [m] b [s] 1 2")) << table.ReadError().code;
    EXPECT_EQ(table.ColumnName(0), "first half");
    EXPECT_EQ(table.ColumnUnit(0)->exponents, Parsed("m").exponents);
    EXPECT_EQ(table.ColumnName(1), "b");

    TempDir dir;
    // Column 0 gets no unit on purpose, so that a header with a unit and one without stand side by
    // side in the file.
    Table named(2, 0, false);
    named.SetColumnName(0, "Sub.v");
    named.SetColumnName(1, "step size");
    named.SetColumnUnit(1, Parsed("mm"));
    const double row[2] = {1.5, -2};
    named.AddRow(row);
    const auto file = (dir / "named.tbl").string();
    ASSERT_TRUE(named.Write(file, {}));
    saMapFile source(file);
    TableD back;
    ASSERT_TRUE(back.Read(source)) << back.ReadError().code << " " << readFile(file);
    EXPECT_EQ(back.ColumnName(1), "step size");
    EXPECT_DOUBLE_EQ(back.Factor(1), 1e-3);
    EXPECT_EQ(back.Cell(1, 0), -2);

    // In the first text the bracket touches "b", so "a" counts as a name without a unit. A tab
    // does not join words either, as it ends a column header in written tables, and in the fourth
    // text "b" has no bracket at all.
    for (const char* text : {"2 a b[s] 1 2", "1 a b\n[s] 1", "1 a\tb.c [s] 1", "2 a[m] b 1 2", "1 x\ty [s] 1"}) {
        EXPECT_FALSE(ReadText(table, text)) << text;
        EXPECT_EQ(table.ReadError().code, TF_BAD_UNIT) << text;
    }
}

// The cell text the result files write where a value could not be computed reads as not-a-number, kept with
// its place like a "nan"; the rows after it read on.
TEST(TableText, ACellWhoseValueCouldNotBeComputedReadsAsNotANumber)
{
    Table table;
    // The text in row 2 contains blanks but must count as one cell; otherwise its words would
    // shift the cells behind it.
    const std::string text = fromUtf8("2\r\nНомер_входного_параметра []\r\nmax_diff_z [m]\r\n1\t0.019613\t\r\n"
                                      "2\tОшибка расчета критерия\t\r\n3\t0.5\t\r\n");
    ASSERT_TRUE(ReadText(table, text)) << table.ReadError().code << " line " << table.ReadError().line;
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.Cell(1, 0), 0.019613);
    EXPECT_TRUE(std::isnan(table.Cell(1, 1)));
    EXPECT_EQ(table.Cell(0, 2), 3);
    EXPECT_EQ(table.Cell(1, 2), 0.5);
    const dmsErrorTF* at = table.NotANumberAt(1);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->line, 5);
    EXPECT_EQ(at->column, 3);
    EXPECT_EQ(table.NotANumberAt(0), nullptr);

    // Only the whole text, after no sign, is such a cell.
    for (const char* cell : {"Ошибка расчета", "Ошибка расчета критерия2", "-Ошибка расчета критерия"}) {
        // The three texts are cut short, run on into a digit, or carry a sign. A sign is allowed
        // before nan but not here.
        EXPECT_FALSE(ReadText(table, fromUtf8(std::string("1 x[m] 1 ") + cell + " 2"))) << cell;
        EXPECT_NE(table.ReadError().code, 0) << cell;
    }
}

// A table whose columns have no names writes them as "0.", "1.", ... and reads back with those names, its
// units and its values.
TEST(TableText, ColumnsWithoutNamesReadBackWithTheirNames)
{
    TempDir dir;
    Table table(3, 0, false);
    table.SetColumnUnit(0, Parsed("m"));
    table.SetColumnUnit(1, Parsed("kg m / s2"));
    const double rows[2][3] = {{0.25, -3, 7}, {1, 2e-3, -kInf}};
    for (const auto& row : rows)
        table.AddRow(row);
    // The default name looks like a number, so the reader has to take "1." as a name when it
    // stands in a header.
    ASSERT_EQ(table.ColumnName(1), "1.");
    const auto first = (dir / "first.tbl").string();
    ASSERT_TRUE(table.Write(first, {}));
    saMapFile source(first);
    TableD back;
    ASSERT_TRUE(back.Read(source)) << back.ReadError().code << " " << readFile(first);
    ASSERT_EQ(back.ValueColumnCount(), 3);
    ASSERT_EQ(back.RowCount(), 2);
    // Column 2 was never given a unit; after reading it has one without dimension and with factor
    // 1.
    const char* units[] = {"m", "kg m / s2", ""};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.ColumnName(i), std::to_string(i) + ".");
        const Unit expected = *units[i] ? Parsed(units[i]) : Unit{};
        EXPECT_EQ(back.ColumnUnit(i)->exponents, expected.exponents) << i;
        EXPECT_DOUBLE_EQ(back.Factor(i), expected.factor) << i;
        for (std::int64_t r = 0; r < 2; ++r)
            EXPECT_EQ(back.Cell(i, r), rows[r][i]) << i << " " << r;
    }
    const auto second = (dir / "second.tbl").string();
    ASSERT_TRUE(back.Write(second, {}));
    EXPECT_EQ(readFile(second), readFile(first));

    // A number of another form is no name.
    for (const char* text : {"1 1.5 [m] 2", "1 0 [m] 2", "1 0.e1 [m] 2", "1 0. 2"}) {
        EXPECT_FALSE(ReadText(back, text)) << text;
        EXPECT_EQ(back.ReadError().code, 39) << text;
    }
}

}  // namespace
