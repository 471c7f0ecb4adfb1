/*
 * Builds piecewise functions from point pairs held in memory or from table files, then compares
 * values, derivatives and integrals with hand-worked numbers or GSL results. The fixture's helpers
 * assemble the model objects or write a file and read a one-line model text naming it. Verify
 * comes before evaluation because it checks and prepares the points; tests that evaluate without
 * it expect a refusal. Refusals are recognised by group and code among the messages logged after a
 * mark, so each mark is taken just before the call under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_interp.h>

#include "FunctionTestSupport.h"
#include "model/core/TypeCodes.h"
#include "model/functions/FunctionKinds.h"
#include "model/functions/dmsPieceLine.h"
#include "model/functions/dmsTableFunctions.h"
#include "model/tables/Table.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class TableFunctions : public FunctionTest {
protected:
    // A model object owned by the root.
    template <class T>
    T* Own(T* object)
    {
        root->AddChild(object, true, true);
        store->objectList.Append(object);  // the store frees it with the model
        return object;
    }

    // An empty unit skips the parser and leaves the Unit as constructed. Only the test of
    // disagreeing units passes a text here.
    dmsPassport* Number(double value, const char* unit = "")
    {
        auto* v = Own(new dmsValue(value));
        Unit u;
        if (*unit)
            parseUnit(u, unit);
        v->SetVariableUnit(u);
        return v;
    }

    // Parameter 0 is the abscissa and parameter 1 the ordinate, which is a number for
    // FUNCTION_PIECE and a point function for FUNCTION_PIECE_2.
    dmsPassport* Pair(dmsPassport* first, dmsPassport* second)
    {
        auto* pair = Own(new dmsPassport(1053, methodcode::DEFINE, 2, std::nullopt, nullptr));
        pair->SetParam(0, first);
        pair->SetParam(1, second);
        return pair;
    }

    // The pairs keep the order given, so callers can hand in unsorted or repeated points. An empty
    // vector gives a list without elements, used to check that Verify refuses it.
    dmsPassport* PairList(const std::vector<dmsPassport*>& pairs)
    {
        auto* elements = Own(new dmsList(methodcode::DEFINE));
        for (std::size_t i = 0; i < pairs.size(); ++i)
            elements->SetElement(static_cast<int>(i), pairs[i]);
        auto* list = Own(new dmsObjList(methodcode::DEFINE, 1));
        list->SetParam(0, elements);
        return list;
    }

    // Nothing is checked here: the caller runs Verify. With approximation 0 parameter 1 stays
    // unset and the function takes its default kind; another value is wrapped in a dmsFLAG.
    dmsFunction* PieceLine(const std::vector<std::pair<double, double>>& points, int approximation = 0)
    {
        std::vector<dmsPassport*> pairs;
        for (const auto& p : points)
            pairs.push_back(Pair(Number(p.first), Number(p.second)));
        auto* f = Own(static_cast<dmsFunction*>(CreateFunctionObject(methodcode::FUNCTION_PIECE)));
        f->SetParam(0, PairList(pairs));
        if (approximation)
            f->SetParam(1, Own(new dmsFLAG(approximation)));
        return f;
    }

    fs::path WriteTable(const std::string& name, const std::string& text)
    {
        const fs::path file = dir.path() / name;
        mekvora::test::writeFile(file, text);
        return file;
    }

    // The keys follow the closing quote of the file name directly, so a non-empty text must bring
    // its own leading comma, as in ", nArgument = 2". Callers test the result for null before
    // using it.
    dmsFunction* TableFunction(const fs::path& file, const std::string& keys = "")
    {
        return ReadFunction("function t = tablePieceLine(\"" + file.string() + "\"" + keys + ");", "t");
    }

    // As a member, the directory outlasts repeated SetUp calls within a test, so a table written
    // before such a call can still be read after it.
    mekvora::test::TempDir dir;
};

TEST_F(TableFunctions, PieceLineThroughPoints)
{
    // Both lists hold the same points in different orders and must give the same curve: slope 2 on
    // [0, 1] and slope 0 on [1, 3].
    for (const auto& points : {std::vector<std::pair<double, double>>{{0, 0}, {1, 2}, {3, 2}},
                               std::vector<std::pair<double, double>>{{3, 2}, {0, 0}, {1, 2}}}) {
        dmsFunction* f = PieceLine(points);
        const auto mark = MessageLog::instance().messageCount();
        // The result is asserted only after the loop, because a failing ASSERT_TRUE would leave
        // the test before the messages explaining the refusal were listed.
        const bool ok = f->Verify();
        for (auto c : MessagesSince(mark))
            ADD_FAILURE() << c.first << "," << c.second;
        ASSERT_TRUE(ok);
        EXPECT_DOUBLE_EQ(Value(f, 0.5), 1.0);
        EXPECT_DOUBLE_EQ(Value(f, 2.0), 2.0);
        EXPECT_DOUBLE_EQ(Value(f, 4.0), 2.0);
        // Outside the points the end segments are extended: slope 2 from (0, 0) gives -2 at x =
        // -1, and the flat last segment gives 2 at x = 4.
        EXPECT_DOUBLE_EQ(Value(f, -1.0), -2.0);
        double d = 0;
        ASSERT_TRUE(f->CalcD1(&d, 0, 0.5, 0, 0, 0, 0));
        EXPECT_DOUBLE_EQ(d, 2.0);
        // At x = 1 the value is continuous but the slope jumps from 2 to 0, hence smoothness 0.
        EXPECT_EQ(f->Smoothness(), 0);
    }
}

TEST_F(TableFunctions, PieceLineRepeatedPoints)
{
    // The same point twice is dropped; the same x with another y is refused, never kept at random.
    EXPECT_TRUE(PieceLine({{0, 0}, {1, 1}, {1, 1}})->Verify());
    dmsFunction* clash = PieceLine({{0, 0}, {1, 1}, {1, 5}});
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(clash->Verify());
    // This has to be an assertion that stops the test, since back() below needs a log that is not
    // empty.
    ASSERT_TRUE(Logged(mark, 26, 14));
    const auto& args = MessageLog::instance().entries().back().args;
    EXPECT_EQ(args.at(1), "1.000000");
    EXPECT_EQ(args.at(2), "1.000000");
}

TEST_F(TableFunctions, PieceLineSinglePointAndEmptyStates)
{
    dmsFunction* one = PieceLine({{2, 7}});
    double out = 0;
    // Evaluated before a successful check: a message, not a read of an empty table.
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(one->Calc(&out, 1.0, 0, 0, 0, 0));
    EXPECT_TRUE(Logged(mark, 26, 19));
    ASSERT_TRUE(one->Verify());
    EXPECT_EQ(Value(one, -5.0), 7.0);
    EXPECT_TRUE(one->CalcD1(&out, 0, 1.0, 0, 0, 0, 0));
    EXPECT_EQ(out, 0.0);
    // After a successful check the constant has a first derivative of 0, but a second derivative
    // is still refused.
    EXPECT_FALSE(one->CalcD2(&out, 0, 1.0, 0, 0, 0, 0));
    // The constant 7 integrates to 7 (b - a): 21 over [0, 3], -21 with the limits exchanged, 7 over
    // [-1, 0] left of the point. A single point has no segment to sum, and the integral was 0.
    const struct {
        double a, b, integral;
    } ranges[] = {{0.0, 3.0, 21.0}, {3.0, 0.0, -21.0}, {-1.0, 0.0, 7.0}, {2.0, 2.0, 0.0}};
    for (const auto& r : ranges) {
        // NaN equals nothing, so a call that returned true without writing its result could not
        // pass on the value left by the previous range.
        out = NAN;
        ASSERT_TRUE(one->Integrate1(r.a, r.b, 1e-6, &out)) << r.a << " " << r.b;
        EXPECT_DOUBLE_EQ(out, r.integral) << r.a << " " << r.b;
    }
    const auto mark2 = MessageLog::instance().messageCount();
    // The same point that passes with the default kind is refused once the C2 kind is asked for.
    EXPECT_FALSE(PieceLine({{2, 7}}, dmsFlag::flagLINEINTERPOL_C2)->Verify());
    EXPECT_TRUE(Logged(mark2, 26, 12));
    EXPECT_FALSE(PieceLine({})->Verify());
}

TEST_F(TableFunctions, PieceLineUnitsMustAgree)
{
    auto* f = Own(static_cast<dmsFunction*>(CreateFunctionObject(methodcode::FUNCTION_PIECE)));
    // The abscissae carry no unit; only the ordinates disagree, metres against seconds.
    f->SetParam(0, PairList({Pair(Number(0), Number(0, "m")), Pair(Number(1), Number(1, "s"))}));
    const auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(f->Verify());
    EXPECT_TRUE(Logged(mark, 26, 13));
}

TEST_F(TableFunctions, PieceLineFBlendsPointFunctions)
{
    ASSERT_EQ(Read("function f() = 1;\nfunction g() = 3;"), 0);
    auto* blend = Own(static_cast<dmsFunction*>(CreateFunctionObject(methodcode::FUNCTION_PIECE_2)));
    blend->SetParam(0, PairList({Pair(Number(0), Find("f")), Pair(Number(1), Find("g"))}));
    ASSERT_TRUE(blend->Verify());
    // The weight is the position between the abscissae: 1 + 0.25 * (3 - 1) = 1.5. It is not
    // limited to 0..1, so 2 gives 1 + 2 * 2 = 5 and -1 gives 1 - 2 = -1.
    EXPECT_DOUBLE_EQ(Value(blend, 0.25), 1.5);
    EXPECT_DOUBLE_EQ(Value(blend, 2.0), 5.0);
    EXPECT_DOUBLE_EQ(Value(blend, -1.0), -1.0);

    auto* same = Own(static_cast<dmsFunction*>(CreateFunctionObject(methodcode::FUNCTION_PIECE_2)));
    same->SetParam(0, PairList({Pair(Number(0), Find("f")), Pair(Number(0), Find("g"))}));
    auto mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(same->Verify());
    EXPECT_TRUE(Logged(mark, 26, 14));
    // One point makes a valid constant for FUNCTION_PIECE, but this kind refuses it with a message
    // of its own.
    auto* single = Own(static_cast<dmsFunction*>(CreateFunctionObject(methodcode::FUNCTION_PIECE_2)));
    single->SetParam(0, PairList({Pair(Number(0), Find("f"))}));
    mark = MessageLog::instance().messageCount();
    EXPECT_FALSE(single->Verify());
    EXPECT_TRUE(Logged(mark, 26, 45));
    double out = 0;
    EXPECT_FALSE(single->Calc(&out, 0.5, 0, 0, 0, 0));  // never checked: no points to blend
}

// The same columns through GSL's linear interpolation and our default kind, and the C1 kind
// (Akima) against GSL's Akima.
TEST_F(TableFunctions, TablePieceLineMatchesGsl)
{
    // The spacing is uneven, and seven points satisfy GSL's Akima, which needs at least five. One
    // decimal each means std::to_string writes them without loss.
    const double xs[] = {0.0, 0.4, 1.1, 1.5, 2.3, 3.0, 3.2};
    const double ys[] = {1.0, 0.2, -0.7, 0.4, 1.9, 0.8, 1.1};
    std::string text = "2\nx[]\ty[]\n";
    for (int i = 6; i >= 0; --i)  // written out of order: the function sorts
        text += std::to_string(xs[i]) + "\t" + std::to_string(ys[i]) + "\n";
    const fs::path file = WriteTable("curve.tbl", text);
    const struct {
        const char* keys;
        const gsl_interp_type* type;
    } cases[] = {{"", gsl_interp_linear}, {", approximation = interpolateAkimaC1:", gsl_interp_akima}};
    for (const auto& c : cases) {
        // Both rounds define a function named t, so the fixture is set up again for each.
        SetUp();
        dmsFunction* f = TableFunction(file, c.keys);
        ASSERT_NE(f, nullptr) << c.keys;
        ASSERT_TRUE(f->Verify());
        gsl_interp* interp = gsl_interp_alloc(c.type, 7);
        gsl_interp_init(interp, xs, ys, 7);
        gsl_interp_accel* acc = gsl_interp_accel_alloc();
        // The samples run from 0.05 to 3.17 and miss every inner knot, where the linear kind's
        // derivative would depend on the side taken.
        for (double x = 0.05; x < 3.2; x += 0.13) {
            EXPECT_NEAR(Value(f, x), gsl_interp_eval(interp, xs, ys, x, acc), 1e-9) << c.keys << " at " << x;
            double d = 0;
            ASSERT_TRUE(f->CalcD1(&d, 0, x, 0, 0, 0, 0));
            EXPECT_NEAR(d, gsl_interp_eval_deriv(interp, xs, ys, x, acc), 1e-8) << c.keys << " at " << x;
        }
        double integral = 0;
        // Both limits lie inside segments, so partial segments at the two ends are summed as well
        // as whole ones.
        ASSERT_TRUE(f->Integrate1(0.2, 2.9, 1e-9, &integral));
        EXPECT_NEAR(integral, gsl_interp_eval_integ(interp, xs, ys, 0.2, 2.9, acc), 1e-9) << c.keys;
        gsl_interp_accel_free(acc);
        gsl_interp_free(interp);
        // The file starts with x = 3.2, so these bounds show that the range comes from the sorted
        // column.
        EXPECT_EQ(f->ArgumentMin(0), 0.0);
        EXPECT_DOUBLE_EQ(f->ArgumentMax(0), 3.2);
    }
}

TEST_F(TableFunctions, TablePieceLineRowsAndColumns)
{
    const fs::path sorted = WriteTable("a.tbl", "2\nx[]\ty[]\n0 0\n2 4\n1 2\n");
    dmsFunction* f = TableFunction(sorted);
    ASSERT_TRUE(f && f->Verify());
    EXPECT_DOUBLE_EQ(Value(f, 1.5), 3.0);

    const fs::path repeated = WriteTable("b.tbl", "2\nx[]\ty[]\n0 0\n1 1\n1 1\n");
    SetUp();
    f = TableFunction(repeated);
    ASSERT_TRUE(f && f->Verify());
    // The repeated row is removed from the table itself, not just skipped during evaluation.
    EXPECT_EQ(dynamic_cast<dmsTablePieceLineFunc*>(f)->GetTable()->RowCount(), 2);

    const struct {
        const char* text;
        const char* keys;
        int group, code;
    } refused[] = {
        {"2\nx[]\ty[]\n0 0\n1 1\n1 3\n", "", 26, 14},
        // Two rows at one argument are one point, refused as a one-row table is, with its message.
        {"2\nx[]\ty[]\n1 1\n1 1\n", "", 26, 12},
        {"1\nx[]\n0\n1\n", "", 26, 18},
        {"2\nx[]\ty[]\n0 0\n1 1\n", ", nArgument = 1, nFunction = 1", 26, 62},
        {"2\nx[]\ty[]\n0 0\n1 1\n", ", nArgument = 0", 26, 61},
        {"2\nx[]\ty[]\n0 0\n1 1\n", ", nArgument = 3", 26, 61},
        {"2\nx[]\ty[]\n0 0\n1 1\n", ", nArgument = 1 [m]", 26, 61},
    };
    int n = 0;
    for (const auto& c : refused) {
        SetUp();
        const fs::path file = WriteTable("r" + std::to_string(n++) + ".tbl", c.text);
        const auto mark = MessageLog::instance().messageCount();
        // The refusal already shows in the result of reading; no separate Verify call is needed.
        EXPECT_NE(Read("function t = tablePieceLine(\"" + file.string() + "\"" + c.keys + ");"), 0) << c.text;
        EXPECT_TRUE(Logged(mark, c.group, c.code)) << c.text << c.keys;
    }

    // nArgument 2 and nFunction 1 swap the roles; 1.7 counts as 1.
    SetUp();
    const fs::path swapped = WriteTable("s.tbl", "2\nx[]\ty[]\n0 0\n1 2\n2 4\n");
    f = TableFunction(swapped, ", nArgument = 2, nFunction = 1.7");
    ASSERT_TRUE(f && f->Verify());
    // The argument is now column y: 3 lies halfway between 2 and 4, so the result is halfway
    // between x = 1 and x = 2.
    EXPECT_DOUBLE_EQ(Value(f, 3.0), 1.5);
    SetUp();
    // Sharing column 2 is accepted here, where nFunction is left out, while naming column 1 for
    // both roles above gives message 62.
    f = TableFunction(swapped, ", nArgument = 2");
    ASSERT_TRUE(f && f->Verify());
    EXPECT_DOUBLE_EQ(Value(f, 3.0), 3.0);  // both columns are the second: the identity
}

TEST_F(TableFunctions, TablePieceLineReadsAChangedFileAgain)
{
    const fs::path file = WriteTable("c.tbl", "2\nx[]\ty[]\n0 0\n1 1\n");
    dmsFunction* f = TableFunction(file);
    ASSERT_TRUE(f && f->Verify());
    EXPECT_DOUBLE_EQ(Value(f, 0.5), 0.5);
    std::vector<std::string> names;
    f->GetFileNames(names);
    EXPECT_EQ(names, std::vector<std::string>{file.string()});

    // A broken new version is reported and leaves the old table in use.
    mekvora::test::writeFile(file, "2\nx[]\ty[]\n0 0\n1");
    // Two writes in quick succession may carry the same time stamp; moving it 10 seconds on makes
    // the change visible.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(10));
    EXPECT_FALSE(f->Verify());
    EXPECT_DOUBLE_EQ(Value(f, 0.5), 0.5);

    mekvora::test::writeFile(file, "2\nx[]\ty[]\n0 0\n1 3\n");
    // Writing resets the stamp to the present, so the step must exceed the earlier 10 seconds for
    // this version to be the newest.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(20));
    ASSERT_TRUE(f->Verify());
    EXPECT_DOUBLE_EQ(Value(f, 0.5), 1.5);

    // A read-only file loads.
    const fs::path locked = WriteTable("locked.tbl", "2\nx[]\ty[]\n0 0\n1 1\n");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    SetUp();
    f = TableFunction(locked);
    EXPECT_TRUE(f && f->Verify());
}

TEST_F(TableFunctions, ProgramTableFunctionChecksItsFlags)
{
    Table table(2, 3, false);
    const double rows[][2] = {{0, 1}, {2, 5}, {1, 3}};
    for (const auto& r : rows)
        table.AddRow(r);
    // Columns count from 0 here, whereas nArgument and nFunction in the model text count from 1.
    dmsTableFunction f(&table, 0, 1);
    ASSERT_TRUE(f.Verify());
    EXPECT_DOUBLE_EQ(Value(&f, 1.5), 4.0);
    EXPECT_EQ(table.Cell(0, 1), 1.0);  // the maker's table is sorted in place
    dmsFLAG wrong(dmsFlag::flagEXTRAPOLATE_No);
    f.SetParam(0, &wrong);
    const auto mark = MessageLog::instance().messageCount();
    // An earlier success does not settle the matter: Verify examines the parameter again and
    // refuses the flag set since.
    EXPECT_FALSE(f.Verify());
    EXPECT_TRUE(Logged(mark, 50, 2));
    // The flag is declared after the function and destroyed before it, so the function must let go
    // of it first.
    f.SetParam(0, nullptr);
}

}  // namespace

namespace {

// A load table whose columns carry their units gives SI loads in every unit system of the model: a
// deflection of 1.5 in between the rows 1 in, 10 lbf and 2 in, 30 lbf gives 20 lbf, and 15 mm between
// 10 mm, 2 kN and 20 mm, 5 kN gives 3.5 kN.
TEST_F(TableFunctions, ALoadTableInItsOwnUnitsGivesSILoadsInEverySystem)
{
    const fs::path inches = WriteTable("load.tbl", "2\nu[in]\tF[lbf]\n0 0\n1 10\n2 30\n");
    const fs::path millimetres = WriteTable("loadmm.tbl", "2\nu[mm]\tF[kN]\n0 0\n10 2\n20 5\n");
    for (const char* system : {"SI", "CGS", "US", "MKGFS"}) {
        SCOPED_TRACE(system);
        TearDown();
        SetUp();
        dmsFunction* f = ReadFunction(
            std::string("set units = ") + system + ";\nfunction t = tablePieceLine(\"" + inches.string() + "\");", "t");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(f->Verify());
        // Argument and result are SI whatever the system: 1.5 in is 0.0381 m, and 20 lbf is
        // 88.9644 N.
        EXPECT_NEAR(Value(f, 1.5 * 0.0254), 20 * 4.44822, 1e-12);
        // This text sets no units, so it is read under the system chosen by the previous one.
        dmsFunction* g = ReadFunction("function t2 = tablePieceLine(\"" + millimetres.string() + "\");", "t2");
        ASSERT_NE(g, nullptr);
        ASSERT_TRUE(g->Verify());
        EXPECT_NEAR(Value(g, 0.015), 3500, 1e-9);
    }
    // The last round selects MKGFS; going back to SI keeps that choice from reaching later tests.
    selectUnitSystem("SI");
}

}  // namespace
