// The checks of typed cell and field texts against a model read from text, with the ordinal bound of one dialog.
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

class CellChecks : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        ASSERT_EQ(Read("scalar a = 1;\n"
                       "scalar len = 2 [m];\n"
                       "scalar sum = a + len / 1 [m];\n"
                       "sensor ramp = time * 1 [rad/s];\n"
                       "scalar mid = 5;\n"
                       "scalar late = 3;\n"
                       "sensor lateRamp = time * 2 [rad/s];\n"),
                  0);
        store->objectList.Renumber();
        dmsPassport* mid = store->FindByName("mid");
        ASSERT_NE(mid, nullptr);
        limit.set(mid->ListOrdinal());
        ASSERT_GT(limit.ordinal(), store->FindByName("a")->ListOrdinal());
        ASSERT_LT(limit.ordinal(), store->FindByName("late")->ListOrdinal());
        flushMessages();
    }
    std::size_t Objects() const { return store->objectList.Size(); }
    PickLimit limit;
};

TEST_F(CellChecks, StatusTips)
{
    EXPECT_EQ(cellStatusTip(0), "");
    EXPECT_EQ(cellStatusTip(1), "");
    EXPECT_EQ(cellStatusTip(19), "");
    EXPECT_EQ(cellStatusTip(2), "Ссылка на несуществующий объект");
    EXPECT_EQ(cellStatusTip(8), "Скаляр определён после команды");
    EXPECT_EQ(cellStatusTip(18), "В значении скаляра не должно быть единиц измерения");
    // Every error code has its text, the force-element codes of the co-simulation table included.
    for (int code = 2; code <= 18; ++code)
        EXPECT_FALSE(cellStatusTip(code).empty()) << code;
    EXPECT_EQ(cellStatusTip(6), "Объект не является силовым элементом");
    EXPECT_EQ(cellStatusTip(7), "Силовой элемент другого метода: нагрузки совместного расчёта не принимает");
    EXPECT_EQ(cellStatusTip(11), "Силовой элемент определён после команды");
}

TEST_F(CellChecks, ScalarAndSensorReferences)
{
    const struct {
        const char* text;
        int scalar, sensor;
    } cases[] = {
        {"", 0, 0}, {"nobody", 2, 2}, {"a", 1, 4}, {"ramp", 3, 1}, {"late", 8, 4}, {"lateRamp", 3, 9}, {"mid", 8, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkScalarCell(c.text, limit).status, c.scalar) << c.text;
        EXPECT_EQ(checkSensorCell(c.text, limit).status, c.sensor) << c.text;
    }
    const ReferenceCheck length = checkScalarCell("len", limit);
    EXPECT_EQ(length.status, 1);
    EXPECT_EQ(length.unit.exponents[1], 1);  // metres
    EXPECT_TRUE(checkScalarCell("late", limit).unit.isDimensionless());
    // Without a bound every listed object passes.
    EXPECT_EQ(checkScalarCell("late", PickLimit()).status, 1);
}

TEST_F(CellChecks, ValuesAndFactors)
{
    const std::size_t before = Objects();
    const Unit none;
    const struct {
        const char* text;
        int reference, value, factor;
    } cases[] = {
        {"", 1, 0, 0},     {"5", 0, 0, 0},       {"5", 1, 1, 1},     {"2.5 [m]", 1, 17, 18}, {"a", 1, 1, 1},
        {"late", 1, 8, 8}, {"a + a", 1, 16, 16}, {"len", 1, 17, 18}, {"1 +* 2", 1, 15, 15},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkValueCell(c.text, none, c.reference, limit), c.value) << c.text;
        if (c.reference == 1) {
            EXPECT_EQ(checkFactorCell(c.text, limit), c.factor) << c.text;
        }
    }
    // The checks leave the model as they found it.
    EXPECT_EQ(Objects(), before);
    EXPECT_NE(store->FindByName("a"), nullptr);
    EXPECT_NE(store->FindByName("late"), nullptr);
}

TEST_F(CellChecks, DimensionlessPrecisionField)
{
    const struct {
        const char* text;
        int status;
    } cases[] = {
        {"", 0}, {"0.01", 1}, {"1 [m]", 18}, {"late", 8}, {"ramp", 3}, {"a", 1}, {"a*2", 16}, {"nobody", 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dimensionlessValueStatus(c.text, limit), c.status) << c.text;
}

TEST_F(CellChecks, NewObjectNames)
{
    const struct {
        const char* typed;
        const char* saved;
        bool ok;
        const char* logged;
    } cases[] = {
        {"a", "a", true, ""},
        {"  ", "x", true, ""},
        {"fresh_1", "x", true, ""},
        {"$v", "", true, ""},
        {"\xc8\xec\xff", "", true, ""},  // a Cyrillic name in the 8-bit code page
        {"1abc", "x", false, "E: Некорректное имя: < 1abc >"},
        {"a b", "x", false, "E: Некорректное имя: < a b >"},
        {"a-b", "x", false, "E: Некорректное имя: < a-b >"},
        {"len", "x", false, "E: Повторное использование имени < len >"},
    };
    for (const auto& c : cases) {
        flushMessages();
        EXPECT_EQ(validateNewObjectName(c.typed, c.saved), c.ok) << c.typed;
        EXPECT_EQ(messageCount() ? Last() : std::string(), c.logged) << c.typed;
    }
}

TEST_F(CellChecks, EachDialogKeepsItsOwnBound)
{
    EXPECT_TRUE(isPickable(1000000));  // no dialog picks
    PickLimit first(10);
    PickLimit second(3);
    activatePickLimit(&first);
    EXPECT_TRUE(isPickable(5));
    activatePickLimit(&second);
    EXPECT_FALSE(isPickable(5));
    EXPECT_TRUE(first.allows(5));  // the other dialog's bound is untouched
    releasePickLimit(&second);
    EXPECT_TRUE(isPickable(5));
    releasePickLimit(&first);
    EXPECT_TRUE(isPickable(1000000));
}

TEST_F(CellChecks, ObjectTexts)
{
    ASSERT_EQ(Read("scalar small = 5 [mm];\nscalar speed = 3 [m/s];\n"), 0);
    EXPECT_EQ(variableValueText(store->FindByName("len")), "2 [m]");
    EXPECT_EQ(variableValueText(store->FindByName("small")), "5 [mm]");
    EXPECT_EQ(variableValueText(store->FindByName("speed")).rfind("3 ", 0), 0u);
    EXPECT_EQ(variableValueText(nullptr), "0");
    EXPECT_EQ(fullNameText(store->FindByName("len")), "len");
    EXPECT_EQ(fullNameText(nullptr), "");
    const CellEntry named = objectCellText(store->FindByName("a"));
    EXPECT_EQ(named.text, "a");
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(objectCellText(nullptr).text, "0");
}

TEST_F(CellChecks, ListTexts)
{
    const std::size_t before = Objects();
    EXPECT_TRUE(isValidListText("1, 2, 3"));
    EXPECT_FALSE(isValidListText("1, , +"));
    EXPECT_EQ(Objects(), before);
}

}  // namespace
