/*
 * Tests tables over two arguments, first as parsed text and then as the functions table2File and
 * table3File, which read them from files. ReadTableData only parses, while CheckTableData judges
 * the order and number of the arguments, so a text can pass the first and fail the second.
 * Expected values come from small grids worked by hand or from a polynomial with known
 * derivatives. Refusals are recognised by message group and code, counted from a mark taken just
 * before the action. Tests that read several models run SetUp again between them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include "FunctionTestSupport.h"
#include "base/TextCodec.h"
#include "model/functions/dmsTable2Function.h"
#include "model/language/saFile.h"
#include "model/tables/TableData.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class GridTables : public FunctionTest {
protected:
    // Answers the full path, which the model text has to quote. Writing the same name again
    // replaces the contents, which the rereading test relies on.
    fs::path Write(const std::string& name, const std::string& text)
    {
        const fs::path file = dir.path() / name;
        mekvora::test::writeFile(file, text);
        return file;
    }
    // Belongs to the fixture object and not to SetUp, so files written earlier in a test are still
    // there after SetUp is called again.
    mekvora::test::TempDir dir;
};

// f on a 3 x 3 grid: columns u = 0, 1, 2 [m], rows v = 0, 1, 2 [s].
const char* const kGrid = "3\nf [N]\nu [m] 0 1 2\nv [s]\n0  0 1 2\n1  1 2 3\n2  2 3 5\n";

TEST_F(GridTables, TableDataReadsTheTb2Text)
{
    TableData table;
    // The leading 3 counts the column arguments; each row then holds its own argument and three
    // values.
    saSFile source("3 Cn [ ] alpha [deg] 0 10 20 M [ ]\n0.5 0 0.3 0.6\n2 0 0.25 -\n 0.5");
    ASSERT_TRUE(ReadTableData(table, source));
    EXPECT_EQ(table.columnCount, 3);
    EXPECT_EQ(table.rowCount, 2);
    EXPECT_EQ(table.valueName, "Cn");
    EXPECT_EQ(table.columnUnitText, "deg");
    // ArgumentAt converts to SI, 10 degrees giving about 0.1745 radians, while columnArguments
    // keeps the 10.
    EXPECT_NEAR(table.ArgumentAt(1), 10 * std::numbers::pi / 180, 1e-12);
    EXPECT_EQ(table.columnArguments[1], 10.0);  // stored as written
    EXPECT_EQ(table.GridValue(1, 2), -0.5);     // a separate sign token
    EXPECT_EQ(table.RowArgumentAt(1), 2.0);

    // A count of 2.7 is cut to 2. The table object is used again, so the earlier three columns and
    // two rows must be replaced. Having no rows is no parsing error; only the check refuses it.
    saSFile truncated("2.7 f [] x [] 0 1 y []");
    ASSERT_TRUE(ReadTableData(table, truncated));
    EXPECT_EQ(table.columnCount, 2);
    EXPECT_EQ(table.rowCount, 0);
    // The mark is the number of messages so far and serves as an index into the log, so messages
    // from earlier steps cannot satisfy Logged.
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(CheckTableData(table, root));
    EXPECT_TRUE(Logged(mark, 19, 179));
}

TEST_F(GridTables, TableDataGrowsAndChecks)
{
    std::string text = "2 f [] x [] 0 1 y []\n";
    for (int r = 0; r < 25; ++r)
        text += std::to_string(r) + " 1 2\n";
    TableData table;
    saSFile source(text);
    ASSERT_TRUE(ReadTableData(table, source));
    EXPECT_EQ(table.rowCount, 25);
    // 25 rows of 2 columns make 50 values: row arguments are not stored among them.
    EXPECT_EQ(table.values.size(), 50u);
    EXPECT_TRUE(CheckTableData(table, root));

    // In turn: the row argument 0.5 twice, rows in the order 0, 1, 0.5, and column arguments that
    // fall from 1 to 0. A repeated argument has its own code.
    const struct {
        const char* text;
        int code;
    } refused[] = {{"2 f [] x [] 0 1 y [] 0 1 1 0.5 1 1 0.5 1 1 1 1 1", 182},
                   {"2 f [] x [] 0 1 y [] 0 1 1 1 1 1 0.5 1 1", 180},
                   {"2 f [] x [] 1 0 y [] 0 1 1 1 1 1", 180}};
    for (const auto& c : refused) {
        saSFile s(c.text);
        ASSERT_TRUE(ReadTableData(table, s)) << c.text;
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_FALSE(CheckTableData(table, root)) << c.text;
        EXPECT_TRUE(Logged(mark, 19, c.code)) << c.text;
    }
}

TEST_F(GridTables, TableDataRefusesBrokenTexts)
{
    // The second text stops inside a row: argument 0 is followed by one value where two columns
    // need two. Unlike a table without rows, this fails in the parsing.
    for (const char* text : {"", "2 f [] x [] 0 1 y [] 0 1"}) {
        TableData table;
        saSFile source(text);
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_FALSE(ReadTableData(table, source)) << text;
        EXPECT_TRUE(Logged(mark, 0, 1)) << text;
        EXPECT_EQ(table.columnCount, 0);
    }
}

TEST_F(GridTables, Table2FileInterpolatesOnTheGrid)
{
    const fs::path file = Write("grid.tb2", kGrid);
    dmsFunction* f = ReadFunction("function g = table2File(\"" + file.string() + "\");", "g");
    ASSERT_TRUE(f && f->Verify());
    // By hand: along u in each row, then across the rows along v.
    const double cases[][5] = {// u, v, value, d/du, d/dv
                               {0.5, 0.5, 1.0, 1.0, 1.0},
                               {1.5, 1.5, 3.25, 1.5, 1.5},
                               {0.5, 1.5, 2.0, 1.0, 1.0},
                               {2.0, 0.25, 2.25, 1.0, 1.0}};
    for (const auto& c : cases) {
        double out = 0;
        ASSERT_TRUE(f->Calc(&out, c[0], c[1], 0, 0, 0));
        EXPECT_NEAR(out, c[2], 1e-12) << c[0] << ", " << c[1];
        // The second parameter is the zero-based index of the argument to differentiate by.
        ASSERT_TRUE(f->CalcD1(&out, 0, c[0], c[1], 0, 0, 0));
        EXPECT_NEAR(out, c[3], 1e-12) << c[0] << ", " << c[1];
        ASSERT_TRUE(f->CalcD1(&out, 1, c[0], c[1], 0, 0, 0));
        EXPECT_NEAR(out, c[4], 1e-12) << c[0] << ", " << c[1];
    }
    Unit metre, second;
    parseUnit(metre, "m");
    parseUnit(second, "s");
    EXPECT_EQ(f->ArgumentUnit(0).exponents, metre.exponents);
    EXPECT_EQ(f->ArgumentUnit(1).exponents, second.exponents);
    EXPECT_EQ(f->ArgumentMax(1), 2.0);
    // A mixed third derivative is not the pure one.
    double out = 0;
    EXPECT_FALSE(f->CalcD3(&out, 0, 0, 1, 1.0, 1.0, 0, 0, 0));
    EXPECT_TRUE(f->CalcD3(&out, 1, 1, 1, 1.0, 1.0, 0, 0, 0));
    std::vector<std::string> names;
    f->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{file.string()});
}

TEST_F(GridTables, Table2FileRowOrderAndFlags)
{
    // Rows written downwards give the same function.
    const fs::path down = Write("down.tb2", "3\nf [N]\nu [m] 0 1 2\nv [s]\n2  2 3 5\n1  1 2 3\n0  0 1 2\n");
    dmsFunction* f = ReadFunction("function g = table2File(\"" + down.string() + "\");", "g");
    ASSERT_TRUE(f && f->Verify());
    double out = 0;
    ASSERT_TRUE(f->Calc(&out, 1.5, 1.5, 0, 0, 0));
    EXPECT_NEAR(out, 3.25, 1e-12);

    // f = 2u + 3v: the first derivatives are 2 and 3 with any spline.
    const fs::path plane = Write("plane.tb2", "3 f [] u [] 0 1 2 v [] 0 0 2 4 1 3 5 7 2 6 8 10 3 9 11 13\n");
    // Starts afresh before g is declared a second time. The function from the first reading is not
    // used past this point.
    SetUp();
    f = ReadFunction("function g = table2File(\"" + plane.string() + "\", approximation = interpolateC2:);", "g");
    ASSERT_TRUE(f && f->Verify());
    EXPECT_EQ(f->Smoothness(), 2);
    ASSERT_TRUE(f->CalcD1(&out, 0, 0.7, 1.3, 0, 0, 0));
    EXPECT_NEAR(out, 2.0, 1e-10);
    ASSERT_TRUE(f->CalcD1(&out, 1, 0.7, 1.3, 0, 0, 0));
    EXPECT_NEAR(out, 3.0, 1e-10);

    // In turn: the row v = 1 twice, rows in the order 0, 2, 1, a single row, and a single column.
    const struct {
        const char* text;
        int code;
    } refused[] = {{"2 f [] u [] 0 1 v [] 0 0 0 1 1 1 1 1 1", 14},
                   {"2 f [] u [] 0 1 v [] 0 0 0 2 1 1 1 1 1", 26},
                   {"2 f [] u [] 0 1 v [] 0 0 0", 25},
                   {"1 f [] u [] 0 v [] 0 0 1 1", 24}};
    int n = 0;
    for (const auto& c : refused) {
        SetUp();
        const fs::path file = Write("r" + std::to_string(n++) + ".tb2", c.text);
        const auto mark = MessageLog::instance().messageCount();
        // The refusal already comes while the model is read, and under group 26, whereas
        // CheckTableData logs its findings under group 19.
        EXPECT_NE(Read("function g = table2File(\"" + file.string() + "\");"), 0) << c.text;
        EXPECT_TRUE(Logged(mark, 26, c.code)) << c.text;
    }
}

// f(u, v) = u^3 - 2 u^2 v + v^3 + u v + 1 on an uneven 6 x 5 grid, u in millimetres and f in kilonewtons: the
// cubic and quartic splines reproduce a polynomial of third degree along each argument, so the function, its
// first and second derivatives along either argument and its third ones are those of the polynomial, in SI,
// inside the grid and continued beyond it.
TEST_F(GridTables, Table2FileSplinesReproduceABicubicPolynomial)
{
    // Works in SI. The file gets u times 1000 and f divided by 1000, so the unit factors must be
    // undone on reading, in the derivatives too.
    const auto f = [](double u, double v) { return u * u * u - 2 * u * u * v + v * v * v + u * v + 1; };
    const double us[] = {0, 0.5, 1.3, 2, 2.7, 3.1}, vs[] = {-1, 0, 0.4, 1.2, 2};
    std::string text = "6\nf [kN]\nu [mm]";
    for (double u : us)
        text += " " + std::to_string(u * 1000);
    text += "\nv [s]\n";
    for (double v : vs) {
        text += std::to_string(v);
        for (double u : us) {
            char cell[64];
            // Seventeen digits bring a double back exactly. With the six decimals of
            // std::to_string a cell could be off by 5e-7 kN, or 5e-4 N, far beyond the tolerance
            // below. The arguments have few decimals and lose nothing that way.
            std::snprintf(cell, sizeof cell, " %.17g", f(u, v) / 1000);
            text += cell;
        }
        text += "\n";
    }
    const fs::path file = Write("cubic.tb2", text);
    for (const char* spline : {"interpolateC2:", "interpolateC3:"}) {
        SetUp();
        dmsFunction* g =
            ReadFunction("function g = table2File(\"" + file.string() + "\", approximation = " + spline + ");", "g");
        ASSERT_TRUE(g && g->Verify()) << spline;
        // Two points inside cells, one on a grid node, then three outside: u below 0, both
        // arguments above their ends, and v below -1.
        const double points[][2] = {{0.7, 0.1}, {2.9, 1.9}, {1.3, 0.4}, {-0.5, 0.5}, {3.5, 2.5}, {1.0, -2.0}};
        for (const auto& p : points) {
            const double u = p[0], v = p[1];
            // Indexed by order of derivative, then by axis; the value itself stands twice so that
            // one loop serves all orders. At (0.7, 0.1) the first derivative along u is 1.47 -
            // 0.28 + 0.1 = 1.29.
            const double expected[][2] = {{f(u, v), f(u, v)},
                                          {3 * u * u - 4 * u * v + v, -2 * u * u + 3 * v * v + u},
                                          {6 * u - 4 * v, 6 * v},
                                          {6, 6}};
            for (unsigned axis = 0; axis < 2; ++axis) {
                double value = 0, d1 = 0, d2 = 0, d3 = 0;
                ASSERT_TRUE(g->Calc(&value, u, v, 0, 0, 0));
                ASSERT_TRUE(g->CalcD1(&d1, axis, u, v, 0, 0, 0));
                ASSERT_TRUE(g->CalcD2(&d2, axis, u, v, 0, 0, 0));
                // The axis is given three times because a mixed third derivative is refused.
                ASSERT_TRUE(g->CalcD3(&d3, axis, axis, axis, u, v, 0, 0, 0));
                const double got[] = {value, d1, d2, d3};
                // The tolerance is relative for large values and stays at least 1e-9 when the
                // expected value is near 0.
                for (int order = 0; order < 4; ++order)
                    EXPECT_NEAR(got[order], expected[order][axis], 1e-9 * (1 + std::fabs(expected[order][axis])))
                        << spline << " order " << order << " along " << axis << " at " << u << ", " << v;
            }
        }
    }
}

const char* const kTables3 = R"(<data>
  <f type="tb2" z="10">2 f [] u [] 0 1 v [] 0 10 10 1 10 10</f>
  <f type="tb2" z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f>
</data>)";

TEST_F(GridTables, Table3FileIsLinearInTheThirdArgument)
{
    // The table for z = 10 stands first in the file, so the result must not depend on the order of
    // the elements.
    const fs::path file = Write("t3.xml", kTables3);
    dmsFunction* f = ReadFunction("function h = table3File(\"" + file.string() + "\", \"f\");", "h");
    ASSERT_TRUE(f && f->Verify());
    // Both tables are constant in u and v, so the function must equal its third argument. At 20
    // and -10 the line is continued beyond the tables, not held at 10 and 0.
    const double cases[][2] = {{5, 5}, {20, 20}, {-10, -10}, {0, 0}, {10, 10}};
    for (const auto& c : cases) {
        double out = 0;
        ASSERT_TRUE(f->Calc(&out, 0.3, 0.6, c[0], 0, 0));
        EXPECT_NEAR(out, c[1], 1e-12) << c[0];
    }
    EXPECT_EQ(f->ArgumentMin(2), 0.0);
    EXPECT_EQ(f->ArgumentMax(2), 10.0);

    // A unit with factor 1000 on the third argument.
    const fs::path km = Write("km.xml", R"(<d><t type="tb2" h="1 [km]">2 f [] u [] 0 1 v [] 0 1 1 1 1 1</t>
<t type="tb2" h="3 [km]">2 f [] u [] 0 1 v [] 0 3 3 1 3 3</t></d>)");
    SetUp();
    f = ReadFunction("function h = table3File(\"" + km.string() + "\", \"t\");", "h");
    ASSERT_TRUE(f && f->Verify());
    EXPECT_EQ(f->ArgumentMin(2), 1000.0);
    double out = 0;
    // Arguments come in SI: 2000 m lies midway between the tables at 1 km and 3 km, whose values
    // are 1 and 3.
    ASSERT_TRUE(f->Calc(&out, 0.5, 0.5, 2000, 0, 0));
    EXPECT_NEAR(out, 2.0, 1e-12);
}

// The model names the file in 8-bit text (Windows-1251): in a folder with a Cyrillic name it is read, and
// read again when it changes.
TEST_F(GridTables, Table3FileInAFolderWithACyrillicNameIsReadAndReadAgain)
{
    const fs::path file = Write("Таблицы/т3.xml", kTables3);
    // The path is held in UTF-8 here and has to be converted for the model text; the file itself
    // is written under the unconverted name.
    dmsFunction* f = ReadFunction("function h = table3File(\"" + fromUtf8(file.string()) + "\", \"f\");", "h");
    ASSERT_TRUE(f && f->Verify());
    double out = 0;
    ASSERT_TRUE(f->Calc(&out, 0.3, 0.6, 5, 0, 0));
    EXPECT_NEAR(out, 5.0, 1e-12);
    // The table at z = 10 now holds 20: halfway, 10.
    std::string changed = kTables3;
    // 15 is the length of the text searched for; it must change together with that text, or part
    // of the old row is left behind.
    changed.replace(changed.find("0 10 10 1 10 10"), 15, "0 20 20 1 20 20");
    Write("Таблицы/т3.xml", changed);
    // Moves the time forward explicitly, since both writes may otherwise fall within one step of
    // the file system's clock and look unchanged.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
    // No new reading of the model: the same function object has to take up the changed file.
    ASSERT_TRUE(f->Verify());
    ASSERT_TRUE(f->Calc(&out, 0.3, 0.6, 5, 0, 0));
    EXPECT_NEAR(out, 10.0, 1e-12);
}

TEST_F(GridTables, Table3FileRefusals)
{
    // In turn: one table only, two tables at z = 0, an upper-case type, a repeated row argument,
    // rows out of order, units of the third argument that disagree, a malformed query, a query
    // without a match, and malformed XML. The third to fifth cases also hold just one table, yet
    // must log the code of their own error and not merely 112.
    const struct {
        const char* xml;
        const char* query;
        int group, code;
    } cases[] = {
        {R"(<d><f type="tb2" z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f></d>)", "f", 26, 112},
        {R"(<d><f z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f><f z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f></d>)", "f",
         26, 110},
        {R"(<d><f type="TB2" z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f></d>)", "f", 26, 105},
        {R"(<d><f type="tb2" z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0 1 0 0</f></d>)", "f", 26, 115},
        {R"(<d><f type="tb2" z="0">2 f [] u [] 0 1 v [] 0 0 0 2 0 0 1 0 0</f></d>)", "f", 26, 114},
        {R"(<d><f z="1 [m]">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f><f z="1 [s]">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f></d>)",
         "f", 26, 106},
        {R"(<d><f type="tb2" z="0">2 f [] u [] 0 1 v [] 0 0 0 1 0 0</f></d>)", "f[", 5, 101},
        {R"(<d><g/></d>)", "f", 26, 112},
        {R"(<d><f></d>)", "f", 5, 101},
    };
    int n = 0;
    for (const auto& c : cases) {
        SetUp();
        const fs::path file = Write("x" + std::to_string(n++) + ".xml", c.xml);
        const auto mark = MessageLog::instance().messageCount();
        EXPECT_NE(Read("function h = table3File(\"" + file.string() + "\", \"" + c.query + "\");"), 0) << c.xml;
        EXPECT_TRUE(Logged(mark, c.group, c.code)) << c.xml;
    }
}

}  // namespace
