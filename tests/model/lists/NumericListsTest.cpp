// Generated and computed lists: progressions, SI values, element-wise products, matrix-vector
// products and linear systems, their "size" member and the rebuilding of their elements.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/lists/NumericLists.h"
#include "model/variables/dmsBaseVariable.h"
#include "tests/model/language/ReaderFixture.h"

namespace {

class NumericLists : public ReaderTest {
protected:
    dmsObjList* ReadList(const std::string& text, const std::string& name)
    {
        EXPECT_EQ(Read(text), 0) << text << " (col " << error.column << ")";
        return dynamic_cast<dmsObjList*>(Find(name));
    }

    static std::vector<double> Values(dmsObjList* list)
    {
        std::vector<double> out;
        for (int n = 1; n <= list->ElementCount(); ++n) {
            double v = NAN;
            dmsBaseVariable* element = AsVariable(list->TargetElement(n));
            EXPECT_TRUE(element && element->CurrentValue(v)) << n;
            out.push_back(v);
        }
        return out;
    }

    static double Size(dmsObjList* list)
    {
        double v = NAN;
        dmsBaseVariable* size = AsVariable(list->FindChild("size"));
        EXPECT_TRUE(size && size->CurrentValue(v));
        return v;
    }

    // The reader checks what it reads: a list that cannot be built refuses the model with its message
    // and stays without elements.
    void ExpectRefused(const std::string& text, const std::string& name, int group, int code)
    {
        const auto mark = Mark();
        EXPECT_NE(Read(text), 0) << text;
        EXPECT_TRUE(Logged(mark, group, code)) << text;
        auto* list = dynamic_cast<dmsObjList*>(Find(name));
        if (list) {
            EXPECT_EQ(list->ElementCount(), 0) << text;
        }
    }
};

TEST_F(NumericLists, RangesCountTheirGridIncludingAnEndOnIt)
{
    const struct {
        const char* args;
        std::vector<double> expected;
    } cases[] = {
        {"0, 1, 0.25", {0, 0.25, 0.5, 0.75, 1}},
        {"0, 0.9, 0.25", {0, 0.25, 0.5, 0.75}},
        {"0, 0.3, 0.1", {0, 0.1, 0.2, 0.3}},  // 0.3 / 0.1 is a hair under 3
        {"2, 2, 1", {2}},
    };
    for (const auto& c : cases) {
        SetUp();
        dmsObjList* list = ReadList(std::string("list r = range(") + c.args + ");", "r");
        ASSERT_NE(list, nullptr) << c.args;
        ASSERT_TRUE(list->Verify()) << c.args;
        const auto values = Values(list);
        ASSERT_EQ(values.size(), c.expected.size()) << c.args;
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.expected[i], 1e-12) << c.args << " [" << i + 1 << "]";
        EXPECT_EQ(Size(list), static_cast<double>(c.expected.size())) << c.args;
        EXPECT_EQ(list->GetTargetType(), typecode::SCALAR);
        EXPECT_EQ(list->FindChild("[1]"), list->TargetElement(1));
    }
}

TEST_F(NumericLists, LogarithmicRangeHasItsPointsPerDecade)
{
    dmsObjList* list = ReadList("list r = rangeLg(1, 1000, 3);", "r");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Verify());
    const auto values = Values(list);
    ASSERT_EQ(values.size(), 10u);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], std::pow(10.0, static_cast<double>(i) / 3.0), 1e-9 * values[i]) << i;
    EXPECT_EQ(Size(list), 10.0);
}

TEST_F(NumericLists, BadRangesAreRefusedWithTheirMessages)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"list r = range(0, 1, 1e-17);", 8},
        {"list r = range(0, 1, 0);", 8},
        // A trillion elements: the list can not hold them, and the step is not told to be positive.
        {"list r = range(0, 1e9, 1e-3);", 75},
        {"list r = rangeLg(1, 1e300, 10000);", 75},
        {"list r = range(2, 1, 0.1);", 7},
        {"list r = range(0 [m], 1 [s], 0.1 [m]);", 6},
        {"list r = rangeLg(1, 1000, 2.5);", 12},
        {"list r = rangeLg(0, 1000, 3);", 16},
        {"list r = rangeLg(-1, 1000, 3);", 16},
        {"list r = rangeLg(10, 1, 3);", 11},
        {"list r = rangeLg(1 [m], 10 [s], 3);", 10},
        {"list r = rangeLg(1 [m], 10 [m], 3 [m]);", 12},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = Mark();
        ExpectRefused(c.text, "r", 16, c.code);
        // Only the message that fits: a positive step or a natural count is not blamed.
        EXPECT_EQ(Logged(mark, 16, 8), c.code == 8) << c.text;
        EXPECT_EQ(Logged(mark, 16, 12), c.code == 12) << c.text;
    }
}

TEST_F(NumericLists, RangeInMetresGivesElementsInMetres)
{
    dmsObjList* list = ReadList("list r = range(0 [m], 1, 500 [mm]);", "r");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Verify());
    EXPECT_EQ(Values(list), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(AsVariable(list->TargetElement(2))->VariableUnit().exponents, parseUnitExpression("m").unit.exponents);
}

// Shrinking a list whose elements are used would leave their users with freed objects: refused (5,58)
// and nothing changes; without users the elements past the end go.
TEST_F(NumericLists, ShrinkingIsRefusedWhileAnElementIsUsed)
{
    dmsObjList* list = ReadList("scalar e = 10;\nlist r = range(1, e, 1);", "r");
    auto* end = dynamic_cast<dmsScalar*>(Find("e"));
    ASSERT_TRUE(list && end);
    ASSERT_TRUE(list->Verify());
    ASSERT_EQ(list->ElementCount(), 10);
    dmsPassport* seventh = list->TargetElement(7);

    auto* user = new dmsScalar();
    root->AddChild(user, false, true);
    store->objectList.Append(user);
    user->SetParam(0, seventh);
    end->SetValue(5);
    const auto mark = Mark();
    EXPECT_FALSE(list->Verify());
    EXPECT_TRUE(Logged(mark, 5, 58));
    EXPECT_EQ(list->ElementCount(), 10);
    EXPECT_EQ(list->TargetElement(7), seventh);
    EXPECT_EQ(Size(list), 10.0);

    user->SetParam(0, nullptr);
    ASSERT_TRUE(list->Verify());
    EXPECT_EQ(Values(list), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(Size(list), 5.0);
    EXPECT_EQ(list->FindChild("[6]"), nullptr);
    EXPECT_EQ(list->FindChild("[10]"), nullptr);

    // Growing again makes new elements and keeps the old ones.
    dmsPassport* first = list->TargetElement(1);
    end->SetValue(7);
    ASSERT_TRUE(list->Verify());
    EXPECT_EQ(list->ElementCount(), 7);
    EXPECT_EQ(list->TargetElement(1), first);
    EXPECT_EQ(Size(list), 7.0);
}

TEST_F(NumericLists, ValueSIAndElementwiseProduct)
{
    dmsObjList* si = ReadList("list L = list( 2 [mm], 3 [kg] );\nlist S = listValueSI( L );", "S");
    ASSERT_NE(si, nullptr);
    ASSERT_TRUE(si->Verify());
    EXPECT_EQ(Values(si), (std::vector<double>{0.002, 3}));
    EXPECT_EQ(AsVariable(si->TargetElement(1))->VariableUnit().exponents, Unit{}.exponents);

    SetUp();
    dmsObjList* product = ReadList("list A = list( 2 [m], 3 [m] );\nlist B = list( 4 [N], 5 [N] );\n"
                                   "list P = adamarProd( A, B );",
                                   "P");
    ASSERT_NE(product, nullptr);
    ASSERT_TRUE(product->Verify());
    EXPECT_EQ(Values(product), (std::vector<double>{8, 15}));
    Unit newtonMetre = parseUnitExpression("N").unit;
    newtonMetre *= parseUnitExpression("m").unit;
    EXPECT_EQ(AsVariable(product->TargetElement(1))->VariableUnit().exponents, newtonMetre.exponents);

    SetUp();
    ExpectRefused("list A = list( 1, 2, 3 );\nlist B = list( 1, 2, 3, 4 );\nlist P = adamarProd( A, B );", "P", 16, 98);
}

TEST_F(NumericLists, MatrixTimesVectorByRowsAndByColumns)
{
    const char* lists = "list M = list( 1, 2, 3, 4, 5, 6 );\nlist V = list( 1, 1, 1 );\n";
    dmsObjList* rows = ReadList(std::string(lists) + "list P = listMxV( M, V );", "P");
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Verify());
    EXPECT_EQ(Values(rows), (std::vector<double>{6, 15}));
    // "size" follows the result, as for every other list.
    EXPECT_EQ(Size(rows), 2.0);

    SetUp();
    dmsObjList* columns = ReadList(std::string(lists) + "list P = listMxV( M, V, m_packing = columns: );", "P");
    ASSERT_NE(columns, nullptr);
    ASSERT_TRUE(columns->Verify());
    EXPECT_EQ(Values(columns), (std::vector<double>{9, 12}));
}

TEST_F(NumericLists, MatrixListsRefuseWhatTheyCannotCompute)
{
    const struct {
        const char* text;
        int code;
    } cases[] = {
        {"list M = list( 1, 2, 3, 4, 5, 6, 7 );\nlist V = list( 1, 1, 1 );\nlist P = listMxV( M, V );", 104},
        {"list M = list( 1, 2, 3 );\nlist V = list( 1, 1, 1 );\nlist P = listSLAE( M, V );", 104},
        {"list M = list( 1 [m], 2, 3 );\nlist V = list( 1, 1, 1 );\nlist P = listMxV( M, V );", 102},
        {"list M = list( 1, 2, 2, 4 );\nlist V = list( 1, 1 );\nlist P = listSLAE( M, V );", 101},
        {"list M = list( 0, 0, 0, 0 );\nlist V = list( 1, 1 );\nlist P = listSLAE( M, V );", 101},
    };
    for (const auto& c : cases) {
        SetUp();
        ExpectRefused(c.text, "P", 16, c.code);
    }
}

TEST_F(NumericLists, SystemOfFiveItemsForTwoUnknownsReadsTheFirstFour)
{
    dmsObjList* list =
        ReadList("list A = list( 1, 0, 0, 1, 99 );\nlist b = list( 3, 4 );\nlist x = listSLAE( A, b );", "x");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->Verify());
    EXPECT_EQ(Values(list), (std::vector<double>{3, 4}));
}

// The systems of tests/data/lists/slae_reference.txt with Octave's A\b (make_slae_reference.m).
TEST_F(NumericLists, LinearSystemsAgreeWithOctave)
{
    std::ifstream in(std::string(MEKVORA_SOURCE_DIR) + "/tests/data/lists/slae_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        if (line.rfind("case", 0) != 0)
            continue;
        std::istringstream head(line);
        std::string word, packing;
        std::size_t n = 0;
        head >> word >> n >> packing;
        auto row = [&in](const char* tag, std::size_t count) {
            std::string l, t;
            std::getline(in, l);
            std::istringstream s(l);
            s >> t;
            EXPECT_EQ(t, tag);
            std::vector<std::string> items(count);
            for (auto& item : items)
                s >> item;
            return items;
        };
        const auto a = row("A", n * n);
        const auto b = row("b", n);
        const auto x = row("x", n);
        auto join = [](const std::vector<std::string>& items) {
            std::string out;
            for (const auto& item : items)
                out += (out.empty() ? "" : ", ") + item;
            return out;
        };
        SetUp();
        dmsObjList* list = ReadList("list A = list( " + join(a) + " );\nlist b = list( " + join(b) +
                                        " );\nlist x = listSLAE( A, b, m_packing = " + packing + " );",
                                    "x");
        ASSERT_NE(list, nullptr) << line;
        ASSERT_TRUE(list->Verify()) << line;
        const auto values = Values(list);
        ASSERT_EQ(values.size(), n) << line;
        for (std::size_t i = 0; i < n; ++i) {
            const double expected = std::stod(x[i]);
            EXPECT_NEAR(values[i], expected, 1e-10 * (1 + std::abs(expected))) << line << " x" << i + 1;
        }
        ++cases;
    }
    EXPECT_GE(cases, 3);
}

TEST_F(NumericLists, ListFoldsCombineTheElements)
{
    ASSERT_EQ(Read("list L = list( 1, -4, 2 );\nlist Z = list( 0, 0 );\nlist R = range( 1, 3, 1 );\n"
                   "scalar s = sum( L );\nscalar p = prod( L );\nscalar mx = maxList( L );\n"
                   "scalar mn = minList( L );\nscalar ma = maxAbsList( L );\nscalar mi = minAbsList( L );\n"
                   "scalar z = maxAbsList( Z );\nscalar ip = innerProd( L, R );"),
              0)
        << error.column;
    ASSERT_TRUE(Find("R")->Verify());
    const struct {
        const char* name;
        double expected;
    } cases[] = {
        {"s", -1},
        {"p", -8},
        {"mx", 2},
        {"mn", -4},
        {"ma", 4},
        {"mi", 1},
        {"z", 0.0},  // the largest absolute value of (0, 0), not the smallest normal double
        {"ip", 1 * 1 - 4 * 2 + 2 * 3},
    };
    for (const auto& c : cases) {
        dmsPassport* object = Find(c.name);
        ASSERT_NE(object, nullptr) << c.name;
        ASSERT_TRUE(object->Verify()) << c.name;
        double v = NAN;
        ASSERT_TRUE(AsVariable(object)->CurrentValue(v)) << c.name;
        EXPECT_EQ(v, c.expected) << c.name;
    }
}

TEST_F(NumericLists, ListFoldUnitsAndTheirErrors)
{
    ASSERT_EQ(Read("list M = list( 1 [m], 2 [m], 3 [m] );\nscalar v = prod( M );\nscalar s = sum( M );"), 0);
    ASSERT_TRUE(Find("v")->Verify());
    EXPECT_EQ(AsVariable(Find("v"))->VariableUnit().exponents, parseUnitExpression("m^3").unit.exponents);
    double v = 0;
    ASSERT_TRUE(AsVariable(Find("v"))->CurrentValue(v));
    EXPECT_DOUBLE_EQ(v, 6.0);
    ASSERT_TRUE(Find("s")->Verify());
    EXPECT_EQ(AsVariable(Find("s"))->VariableUnit().exponents, parseUnitExpression("m").unit.exponents);
    // The product of three lengths is written and converted as a volume, like the product written out,
    // not as a length with a volume's exponents.
    ASSERT_EQ(Read("scalar w = 1 [m] * 1 [m] * 1 [m];"), 0);
    ASSERT_TRUE(Find("w")->Verify());
    const Unit volume = AsVariable(Find("v"))->VariableUnit();
    EXPECT_EQ(unitToString(volume), unitToString(AsVariable(Find("w"))->VariableUnit()));
    EXPECT_NE(unitToString(volume), unitToString(parseUnitExpression("m").unit));
    EXPECT_EQ(volume.quantityCode, 0);

    const struct {
        const char* text;
        int group, code;
    } cases[] = {
        {"list M = list( 1 [m], 2 [s] );\nscalar x = sum( M );", 26, 86},
        {"list A = list( 1, 2 );\nlist B = list( 1, 2, 3 );\nscalar x = innerProd( A, B );", 16, 98},
    };
    for (const auto& c : cases) {
        SetUp();
        const auto mark = Mark();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_TRUE(Logged(mark, c.group, c.code)) << c.text;
    }
}

}  // namespace
