#include <algorithm>
#include <cmath>
#include <numbers>

#include "ExpressionFixture.h"
#include "base/MekvoraException.h"
#include "model/core/TypeCodes.h"
#include "tests/analysis/AnalysisEnvironment.h"
#include "tests/mechanics/MechanicsEnvironment.h"

namespace {

const double kTol = zeroTolerance();

class Evaluator : public ExpressionTest {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        ASSERT_EQ(Read("scalar len = 2 [m]; scalar t = 3 [s]; scalar zero = 0; scalar one = 1;"), 0) << error.code;
    }

    // A typed text with the value in SI and the unit it must evaluate to.
    struct TypedCase {
        const char* text;
        double value;
        const char* unit;
    };
    void ExpectValueAndUnit(const TypedCase& c)
    {
        const std::uint64_t mark = messageCount();
        dmsPassport* object = Typed(c.text);
        ASSERT_NE(object, nullptr) << c.text << "\n" << MessagesSince(mark);
        double value = 0.0;
        ASSERT_TRUE(ValueOf(object, value)) << c.text;
        EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.text;
        Unit unit;
        ASSERT_TRUE(object->GetUnit(unit)) << c.text;
        EXPECT_EQ(unit.exponents, UnitOf(c.unit).exponents) << c.text;
    }
};

// Typed texts that evaluate: value in SI and unit.
TEST_F(Evaluator, TypedTextsEvaluateInSIWithTheirUnits)
{
    const TypedCase cases[] = {
        {"5 [mm]", 0.005, "m"},
        {"len * 2 + 5 [mm]", 4.005, "m"},
        {"len / t", 2.0 / 3.0, "m/s"},
        {"-len", -2.0, "m"},
        {"mod(-7, 3)", 2.0, ""},
        {"rem(-7, 3)", -1.0, ""},
        {"round(-2.5)", -3.0, ""},
        {"normAngle(7 [rad])", 7.0 - 2.0 * std::numbers::pi, "rad"},
        {"sqrt(len * len)", 2.0, "m"},
        {"currentPlatform()", 2.0, ""},
        {"exp(709)", 8.218407461554972e307, ""},
        {"pow(-2, 1023)", -8.98846567431158e307, ""},
        // 0.1 * 3 * 10 is 3.0000000000000004: whole within the tolerance, so the cube of the negative base.
        {"pow(-2, 0.1 * 3 * 10)", -8.0, ""},
        // Comparisons within the zero tolerance, logic on values above 0.5.
        {"1 == 1 + 5e-13 -> 1, 0", 1.0, ""},
        {"1 < 1 + 5e-13 -> 1, 0", 0.0, ""},
        {"1 <= 1 + 5e-13 -> 1, 0", 1.0, ""},
        {"1 < 1 + 5e-12 -> 1, 0", 1.0, ""},
        {"len >= 2 [m] -> 1, 0", 1.0, ""},
        {"len > 2 [m] -> 1, 0", 0.0, ""},
        {"len != 2 [m] -> 1, 0", 0.0, ""},
        {"!(0.5 > 0.6) -> 1, 0", 1.0, ""},
        {"!(0.51 > 0.5) -> 1, 0", 0.0, ""},
        {"(0.6 > 0.5) & (one > 0.5) -> 1, 0", 1.0, ""},
        // The left operand of & decides alone when false; the division by zero is never evaluated.
        {"(zero > 0.5) & (1 / zero > 0) -> 1, 0", 0.0, ""},
        {"(one > 0.5) | (1 / zero > 0) -> 1, 0", 1.0, ""},
        {"len > 1 [m] -> len, 5 [mm]", 2.0, "m"},
        {"len < 1 [m] -> len, 5 [mm]", 0.005, "m"},
    };
    for (const TypedCase& c : cases)
        ExpectValueAndUnit(c);
}

// Operands of every kind a model text makes give their value and unit: a number, a scalar defined by a
// number, one defined by an expression, a reference to a scalar and a scalar defined through a reference.
TEST_F(Evaluator, OperandsOfEveryKindGiveTheirValueAndUnit)
{
    ASSERT_EQ(Read("scalar area = len * len; scalar alias = len; scalar twice = alias * 2;"), 0) << error.code;
    const TypedCase cases[] = {
        {"area", 4.0, "m^2"},
        {"alias", 2.0, "m"},
        {"twice", 4.0, "m"},
        {"area / alias + len * 3", 8.0, "m"},
        {"twice * t / area", 3.0, "s/m"},
    };
    for (const TypedCase& c : cases)
        ExpectValueAndUnit(c);
}

TEST_F(Evaluator, NumbersAreWrittenBackAsEntered)
{
    auto* value = dynamic_cast<dmsValue*>(Typed("5 [mm]"));
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->Value(), 0.005);
    EXPECT_EQ(value->GetRefText(), "5[mm]");
    // A second check never converts again.
    ASSERT_TRUE(value->Update());
    ASSERT_TRUE(value->Update());
    EXPECT_DOUBLE_EQ(value->Value(), 0.005);
}

// Texts the evaluator refuses, with the message it logs.
TEST_F(Evaluator, UnitAndValueErrorsAreReported)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"5 [m] + 2 [s]", "E: Несовместимые единицы измерения: < [m] > и < [s] >"},
        {"len > t -> 1, 0", "E: Ошибка в выражении при задании объекта <  > : разные единицы измерения слева и справа"},
        {"len > 0 -> len, 2 [kg]", "E: Ошибка в выражении при задании объекта <  > : разные единицы измерения"},
        {"len > 1 [m] -> len, 2 [kg]", "E: Ошибка в выражении при задании объекта <  > : разные единицы измерения"},
        {"sin(len)", "E: Ошибка в выражении при задании объекта <  > : некорректные единицы аргумента функции < sin >"},
        {"sqrt(len)", "E: Ошибка в выражении при задании объекта <  > : при вычислении sqrt показатели степеней"},
        {"len / zero", "W: Деление на ноль при вычислении выражения для объекта <  >"},
        {"len / (zero + 1e-13)", "W: Деление на ноль при вычислении выражения для объекта <  >"},
        {"ln(zero - 1)",
         "E: Ошибка при вычислении выражения для объекта <  >: недопустимое значение аргумента функции"},
        // An overflow is refused by the function that makes it, never carried on as an infinity.
        {"exp(710)",
         "E: Ошибка при вычислении выражения для объекта <  >: недопустимое значение аргумента функции < exp >"},
        {"pow(10, 400)",
         "E: Ошибка при вычислении выражения для объекта <  >: недопустимое значение аргумента функции < pow >"},
    };
    for (const auto& c : cases) {
        const std::uint64_t mark = messageCount();
        EXPECT_EQ(Typed(c.text), nullptr) << c.text;
        EXPECT_NE(MessagesSince(mark).find(c.message), std::string::npos) << c.text << "\n" << MessagesSince(mark);
    }
}

// A check that fails after a successful one leaves no stale value marked valid.
TEST_F(Evaluator, AFailedCheckLeavesTheResultInvalid)
{
    ASSERT_EQ(Read("scalar d = 4; scalar q = 8 / d;"), 0);
    auto* q = dynamic_cast<dmsExpression*>(Find("q"));
    ASSERT_NE(q, nullptr);
    ASSERT_TRUE(q->Update());
    EXPECT_TRUE(q->expression.result.valid);
    EXPECT_DOUBLE_EQ(q->expression.result.value, 2.0);
    auto* d = dynamic_cast<dmsValue*>(Find("d")->GetParamRaw(0));
    ASSERT_NE(d, nullptr);
    d->SetValue(0.0);
    EXPECT_FALSE(q->Update());
    EXPECT_FALSE(q->expression.result.valid);
}

// The bundled example as a new user opens it: every scalar evaluates with its unit.
TEST_F(ExpressionTest, TheBundledPendulumEvaluates)
{
    const auto file = mekvora::test::dataDir().parent_path().parent_path() / "examples" / "pendulum.mlr";
    saMapFile source(file.string());
    dmsTF reader;
    ASSERT_NO_THROW(reader.ReadModel(source, root));
    const struct {
        const char* name;
        double value;
        const char* unit;
    } cases[] = {
        {"T0", 2 * 3.14159265358979 / std::sqrt(9.80665 / 1.0), "s"},
        {"vMax", std::sqrt(2 * 9.80665 * 1.0 * (1 - std::cos(std::numbers::pi / 6))), "m/s"},
        {"E0", 1.0 * 9.80665 * 1.0 * (1 - std::cos(std::numbers::pi / 6)), "J"},
        {"phi0", std::numbers::pi / 6, "rad"},
    };
    for (const auto& c : cases) {
        double value = 0.0;
        ASSERT_TRUE(ValueOf(Find(c.name), value)) << c.name;
        EXPECT_NEAR(value, c.value, 1e-7 * std::fabs(c.value)) << c.name;
        Unit unit;
        ASSERT_TRUE(Find(c.name)->GetUnit(unit)) << c.name;
        EXPECT_EQ(unit.exponents, UnitOf(c.unit).exponents) << c.name;
    }
}

// Comparing joules with a bare number is refused, as the example once did; the message names the scalar
// the statement defines.
TEST_F(ExpressionTest, ComparingEnergyWithABareZeroIsRefused)
{
    const std::uint64_t mark = messageCount();
    EXPECT_NE(Read("scalar m = 2.5 [kg]; scalar g = 9.80665 [m/s^2]; scalar L = 0.75 [m];\n"
                   "scalar E0 = m * g * L > 0 -> m * g * L, 0;"),
              0);
    EXPECT_NE(MessagesSince(mark).find(
                  "E: Ошибка в выражении при задании объекта < E0 > : разные единицы измерения слева и справа"),
              std::string::npos)
        << MessagesSince(mark);
}

// Hand-built trees over objects the reader does not make here: mass-inertia sets and variables
// without a value.
class BuiltTrees : public ExpressionTest {
protected:
    // A variable that has no value in the current state.
    class NoValue : public dmsBaseVariable {
    public:
        NoValue() : dmsBaseVariable(typecode::SCALAR, methodcode::DEFINE, 0, std::nullopt, nullptr) {}
        bool Value(double&) override { return false; }
    };

    void SetUp() override
    {
        ExpressionTest::SetUp();
        owner = new dmsExpression(1021);
        list = new dmsList(5);
        owner->SetParam(0, list);
        mass = new dmsPassport(typecode::dmsMIC, methodcode::DEFINE, 0, std::nullopt, nullptr);
        list->SetElement(0, mass);
        scalar = new dmsValue(0.0);
        list->SetElement(1, scalar);
        missing = new NoValue();
        list->SetElement(2, missing);
        for (dmsPassport* p : {static_cast<dmsPassport*>(list), mass, static_cast<dmsPassport*>(scalar), missing,
                               static_cast<dmsPassport*>(owner)})
            root->AddChild(p, true, true);
    }

    vdExpression& E() { return owner->expression; }
    static std::unique_ptr<vdTreeExpr> L(int index) { return vdTreeExpr::Leaf(2, index); }

    dmsExpression* owner = nullptr;
    dmsList* list = nullptr;
    dmsPassport* mass = nullptr;
    dmsValue* scalar = nullptr;
    dmsPassport* missing = nullptr;
};

TEST_F(BuiltTrees, MassInertiaOperandsAreRefusedWhereTheyMakeNoSense)
{
    const Unit kg = UnitOf("kg");
    scalar->SetWithUnit(2.0, kg, true, false);
    const struct {
        std::unique_ptr<vdTreeExpr> tree;
        const char* message;
    } cases[] = {
        {vdTreeExpr::Node(15, L(0), L(1)), "E: Невозможно вычислить единицы измерения для <"},
        {vdTreeExpr::Node(72, L(1), L(0)), "E: Невозможно вычислить единицы измерения для <"},
        {vdTreeExpr::Node(45, L(0), L(1)), "E: Невозможно вычислить единицы измерения"},
        {vdTreeExpr::Node(43, L(0), L(1)), "E: Невозможно вычислить единицы измерения"},
        {vdTreeExpr::Node(46, L(1), L(0)), "E: Невозможно вычислить единицы измерения"},
    };
    for (const auto& c : cases) {
        const std::uint64_t mark = messageCount();
        TreeUnits units;
        EXPECT_THROW(E().DeduceUnits(c.tree.get(), units), MekvoraException) << c.tree->Describe();
        EXPECT_NE(MessagesSince(mark).find(c.message), std::string::npos) << MessagesSince(mark);
    }
    TreeUnits units;
    const auto sum = vdTreeExpr::Node(43, L(0), L(0));
    E().DeduceUnits(sum.get(), units);
    EXPECT_EQ(units.kind, kTreeMassInertia);
}

// & and | answer no value when the operand that decides has none.
TEST_F(BuiltTrees, LogicTakesTheValidityOfTheDecidingOperand)
{
    scalar->SetWithUnit(0.0, Unit{}, true, false);
    const struct {
        std::unique_ptr<vdTreeExpr> tree;
        bool valid;
    } cases[] = {
        {vdTreeExpr::Node(72, L(1), L(2)), true},   // false & _: the left decides
        {vdTreeExpr::Node(73, L(1), L(2)), false},  // false | none: the right decides and has none
        {vdTreeExpr::Node(72, L(2), L(1)), false}, {vdTreeExpr::Node(71, L(2)), false},
        {vdTreeExpr::Node(45, L(1), L(2)), false}, {vdTreeExpr::Node(46, L(2), vdTreeExpr::Leaf(92, 0)), false},
        {vdTreeExpr::Node(13, L(2), L(1)), false},
    };
    for (const auto& c : cases) {
        dmsTreeResult out;
        E().EvaluateNode(c.tree.get(), out, nullptr);
        EXPECT_EQ(out.valid, c.valid) << c.tree->Describe();
    }
}

}  // namespace

namespace {

// An edited text is parsed apart and copied into the expression that is being edited.
TEST_F(Evaluator, AnEditedExpressionTakesTheNewTreeTextAndOperands)
{
    ASSERT_EQ(Read("scalar e = len * 2;"), 0);
    auto* e = dynamic_cast<dmsExpression*>(Find("e"));
    ASSERT_NE(e, nullptr);
    auto* edited = dynamic_cast<dmsExpression*>(Typed("len / t + len / 1 [s]"));
    ASSERT_NE(edited, nullptr);
    dmsList* list = e->expression.ArgumentList();
    e->expression.Assign(edited->expression);
    EXPECT_EQ(e->expression.ArgumentList(), list);
    EXPECT_EQ(e->expression.text, edited->expression.text);
    EXPECT_EQ(e->expression.root->Describe(), edited->expression.root->Describe());
    EXPECT_NE(e->expression.root.get(), edited->expression.root.get());
    ASSERT_EQ(list->SlotCount(), edited->expression.ArgumentList()->SlotCount());
    EXPECT_EQ(list->GetParamRaw(1), Find("t"));
    ASSERT_TRUE(e->Update());
    double value = 0.0;
    ASSERT_TRUE(e->CurrentValue(value));
    EXPECT_DOUBLE_EQ(value, 2.0 / 3.0 + 2.0);
    EXPECT_EQ(e->VariableUnit().exponents, UnitOf("m/s").exponents);
}

}  // namespace
