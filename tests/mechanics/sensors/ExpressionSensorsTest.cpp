// Expression, converter, processor, variable and root sensors read from model text: the (group, code)
// of every refused definition, the roots of a² - b by each solver, and the text written back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "base/MessageLog.h"
#include "mechanics/MechanicsFamilies.h"
#include "mechanics/sensors/ExpressionSensors.h"
#include "mechanics/sensors/RootSensors.h"
#include "mechanics/sensors/VariableSensors.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/CalcStamps.h"
#include "model/core/RealTimePacing.h"
#include "tests/mechanics/joints/JointFixture.h"
#include "tests/model/writer/WriterFixture.h"

namespace {

class ExpressionSensors : public JointTest {
protected:
    // Sensors of time (one derivative), of length and without derivative, a variable in seconds with
    // a second one in metres, functions of two arguments and lists of sensors, scalars and functions.
    static std::string Base()
    {
        return "scalar len = 2 [m];\n"
               "sensor g = time * 2;\n"
               "sensor lm = time * 1 [m/s];\n"
               "sensor b = time * 0 [s] + 4 [s2];\n"
               "sensor z = var(1 [s]);\n"
               "sensor res = z * z - 4 [s2];\n"
               "function sq(a [s], b [s2]) = #a * #a - #b;\n"
               "function two(a [s], c [s]) = #a + 2 * #c;\n"
               "function kinked(a [s], b [s2]) = abs(#a) * #a - #b;\n"
               "list L = list(b);\n"
               "list LL = list(b, b);\n"
               "list one = list(time);\n"
               "list mixed = list(time, lm);\n"
               "list scalars = list(len, len);\n"
               "list functions = list(sq, two);\n";
    }

    // Reads Base() and the extra text; the (group, code) of the last message logged meanwhile.
    std::pair<int, int> Refusal(const std::string& extra)
    {
        const std::uint64_t before = messageCount();
        Read(Base() + extra);
        if (messageCount() == before)
            return {0, 0};
        const LogMessage& last = MessageLog::instance().entries().back();
        return {last.group, last.code};
    }

    double ValueOf(const char* name, bool* valid = nullptr)
    {
        auto* sensor = dynamic_cast<dmsSensor*>(Find(name));
        EXPECT_NE(sensor, nullptr) << name;
        if (!sensor)
            return NAN;
        sensor->Invalidate();
        double v = NAN;
        const bool ok = sensor->Value(v);
        if (valid)
            *valid = ok;
        return v;
    }
};

TEST_F(ExpressionSensors, RefusedDefinitionsNameTheirFault)
{
    const struct {
        const char* definition;
        std::pair<int, int> expected;
    } cases[] = {
        // converter: dimensions, then signs, in the order T2, T1, S2, S1; then the input's derivatives
        {"sensor c = converter(time, 1 [m], 0 [s], 0 [s], 0 [s]);", {20, 7}},
        {"sensor c = converter(time, 0 [s], 1 [m], 0 [s], 0 [s]);", {20, 8}},
        {"sensor c = converter(time, 0 [s], 0 [s], 1 [m], 0 [s]);", {20, 9}},
        {"sensor c = converter(time, 0 [s], 0 [s], 0 [s], 1 [m]);", {20, 10}},
        {"sensor c = converter(time, -1 [s], 0 [s], 0 [s], 0 [s]);", {20, 11}},
        {"sensor c = converter(time, 0 [s], -1 [s], 0 [s], 0 [s]);", {20, 12}},
        {"sensor c = converter(time, 0 [s], 0 [s], -1 [s], 0 [s]);", {20, 13}},
        {"sensor c = converter(time, 0 [s], 0 [s], 0 [s], -1 [s]);", {20, 14}},
        // A first-order converter gives one derivative: too few for S2.
        {"sensor c1 = converter(time, 0 [s], 1 [s], 0 [s], 0 [s]);\n"
         "sensor c = converter(c1, 0 [s], 0 [s], 1 [s], 0 [s]);",
         {20, 15}},
        {"sensor c = converter(g, 0 [s], 0 [s], 0 [s], 1 [s]);", {20, 16}},
        // processor
        {"sensor p = processor(two, one);", {20, 2}},
        {"sensor p = processor(two, mixed);", {20, 3}},
        // Functions stand for no sensor; scalars do, and are then held to the arguments' units.
        {"sensor p = processor(two, functions);", {16, 13}},
        {"sensor p = processor(two, scalars);", {20, 3}},
        // equationRoot
        {"sensor r = equationRoot(sq, LL);", {20, 40}},
        {"sensor r = equationRoot(sq, L, nUnknown = 1 [m]);", {20, 41}},
        {"sensor r = equationRoot(sq, L, nUnknown = 3);", {20, 42}},
        {"sensor r = equationRoot(sq, L, nUnknown = 0);", {20, 42}},
        {"sensor r = equationRoot(sq, L, miscalculation = 1 [m]);", {26, 78}},
        {"sensor r = equationRoot(sq, L, domainX0 = 0 [m], domainX1 = 1 [s]);", {26, 74}},
        {"sensor r = equationRoot(sq, L, domainX0 = 0 [s], domainX1 = 1 [m]);", {26, 79}},
        {"sensor r = equationRoot(sq, L, domainX1 = 10 [s]);", {26, 80}},
        {"sensor r = equationRoot(sq, L, domainX0 = 0 [s]);", {26, 80}},
        {"sensor r = equationRoot(sq, L, domainX0 = 5 [s], domainX1 = 1 [s]);", {26, 81}},
        {"sensor r = equationRoot(kinked, L, eq_solver_method = Newton:);", {26, 131}},
        // rootValue
        {"sensor rv = rootValue(time, res);", {20, 44}},
        {"sensor rv = rootValue(z, res, miscalculation = 1 [m]);", {20, 92}},
        {"sensor rv = rootValue(z, res, domainX0 = 0 [m], domainX1 = 1 [s]);", {20, 93}},
        {"sensor rv = rootValue(z, res, domainX0 = 0 [s], domainX1 = 1 [m]);", {20, 94}},
        {"sensor rv = rootValue(z, res, domainX1 = 1 [s]);", {26, 80}},
        {"sensor cv = currentValue(z, time);\nsensor rv = rootValue(z, res);", {20, 35}},
        // variable sensors
        {"sensor cv = currentValue(z, time);\nsensor cw = currentValue(z, time);", {20, 35}},
        {"sensor cv = currentValue(z, lm);", {20, 48}},
        {"sensor cv = currentValue(time, time);", {20, 44}},
        {"sensor d = diff(z, lm);", {20, 37}},
        {"sensor d = diff(time, g);", {20, 44}},
    };
    bool first = true;
    for (const auto& c : cases) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        EXPECT_EQ(Refusal(c.definition), c.expected) << c.definition;
    }
}

TEST_F(ExpressionSensors, AcceptedEdgesOfTheChecks)
{
    // A coefficient of -1e-9 s lies within the zero tolerance: order 0, the input itself.
    // Time's higher rates are zero, so it may feed both input rates (S2 and S1).
    ASSERT_EQ(Refusal("sensor c = converter(time, -1e-9 [s], 0 [s], 0 [s], 0 [s]);\n"
                      "sensor p = processor(two, list(time, time, lm));\n"
                      "sensor ct = converter(time, 0 [s], 0 [s], 1 [s], 2 [s]);\n"),
              std::make_pair(0, 0));
    auto* c = dynamic_cast<dmsConverter*>(Find("c"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Order(), 0);
    EXPECT_EQ(c->DerivativeCount(), 0);
    // The function of two arguments takes the first two sensors: t + 2t, the third is left out.
    currentModelTime = 1.5;
    if (CalcStamps* stamps = CurrentCalcStamps()) {
        stamps->available = 0x7F;
        stamps->MarkLevelChanged(1);
    }
    EXPECT_NEAR(ValueOf("c"), 1.5, 1e-15);
    EXPECT_NEAR(ValueOf("p"), 4.5, 1e-15);
    currentModelTime = 0;
}

// F(a, b) = a² - b with b = 4: the root 2 inside [0, 10] by each solver (bisection stops once its
// bracket is within the tolerance plus its fixed slack of 1e-8); from the start point 0 without bounds
// the bracket search finds 2 or -2, while Newton's method meets F'(0) = 0 there and finds nothing.
TEST_F(ExpressionSensors, EquationRootsOfASquare)
{
    const struct {
        const char* keys;
        int kind;
        double tolerance;
        bool freeFound;
    } cases[] = {
        {"", 1, 1e-9, true},
        {", eq_solver_method = Brent:", 1, 1e-9, true},
        {", eq_solver_method = Bisection:", 0, 1e-8, true},
        {", eq_solver_method = Newton:", 2, 1e-9, false},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        ASSERT_EQ(Refusal(std::string("sensor r = equationRoot(sq, L, nUnknown = 1, domainX0 = 0 [s], "
                                      "domainX1 = 10 [s]") +
                          c.keys + ");\nsensor free = equationRoot(sq, L" + c.keys + ");\n"),
                  std::make_pair(0, 0))
            << c.keys;
        auto* r = dynamic_cast<dmsEquationRoot*>(Find("r"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->SolverKind(), c.kind) << c.keys;
        bool valid = false;
        EXPECT_NEAR(ValueOf("r", &valid), 2.0, c.tolerance) << c.keys;
        EXPECT_TRUE(valid);
        const double free = ValueOf("free", &valid);
        EXPECT_EQ(valid, c.freeFound) << c.keys;
        if (c.freeFound) {
            EXPECT_NEAR(std::fabs(free), 2.0, 1e-8) << c.keys;
        }
    }
    // The unknown as the second argument: b = a² with a = 4 gives 16 [s2].
    TearDown();
    SetUp();
    ASSERT_EQ(Refusal("sensor four = time * 0 + 4 [s];\nsensor r = equationRoot(sq, list(four), nUnknown = 2, "
                      "domainX0 = 0 [s2], domainX1 = 100 [s2]);\n"),
              std::make_pair(0, 0));
    EXPECT_NEAR(ValueOf("r"), 16.0, 1e-9);
    // The variable's root: z² = 4 on [0, 10].
    TearDown();
    SetUp();
    ASSERT_EQ(Refusal("sensor rv = rootValue(z, res, domainX0 = 0 [s], domainX1 = 10 [s]);\n"), std::make_pair(0, 0));
    EXPECT_NEAR(ValueOf("rv"), 2.0, 1e-9);
    EXPECT_NEAR(ValueOf("z"), 2.0, 1e-9);
}

// A variable that nothing defines warns at the start of a run and keeps its initial value.
TEST_F(ExpressionSensors, AnUndefinedVariableWarnsAndKeepsItsValue)
{
    ASSERT_EQ(Refusal(""), std::make_pair(0, 0));
    auto* z = dynamic_cast<dmsSensorVar*>(Find("z"));
    ASSERT_NE(z, nullptr);
    const std::uint64_t before = messageCount();
    EXPECT_TRUE(z->Fixation());
    ASSERT_GT(messageCount(), before);
    const LogMessage& last = MessageLog::instance().entries().back();
    EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(20, 36));
    EXPECT_DOUBLE_EQ(ValueOf("z"), 1.0);
    z->ReleaseFixation();
}

TEST(ExpressionSensorsText, EveryKindIsWrittenBackAsRead)
{
    InstallMechanicsFamilies();
    const std::string text =
        "function sq(a [s], b [s2]) = #a * #a - #b;\n"
        "function two(a [s], c [s]) = #a + 2 * #c;\n"
        "sensor b = time * time + 4 [s2];\n"
        "list L = list(b);\n"
        "list P = list(time, time);\n"
        "sensor e = 2 * time + 1 [s];\n"
        "sensor c = converter(time, 1 [s], 2 [s], 0 [s], 0 [s]);\n"
        "sensor p = processor(two, P);\n"
        "sensor y = var(1 [m]);\n"
        "sensor d = diff(y, -y / 2 [s]);\n"
        "sensor u = var(0 [s]);\n"
        "sensor cv = currentValue(u, time * 3);\n"
        "sensor r = equationRoot(sq, L, nUnknown = 1, miscalculation = 1e-10 [s], domainX0 = 0 [s], "
        "domainX1 = 10 [s], eq_solver_method = Bisection:);\n"
        "sensor z = var(1 [s]);\n"
        "sensor res = z * z - time * time - 4 [s2];\n"
        "sensor rv = rootValue(z, res, miscalculation = 1e-10 [s], domainX0 = 0 [s], domainX1 = 10 [s]);\n"
        "body B = body();\n"
        "point Q = point(1 [m], 0 [m], 0 [m]);\n"
        "vector ez = vector(0, 0, 1);\n"
        "body B < (Q);\n"
        "sensor lf = loadFactor(B, ez, Q, fixingVector = unlockVector:);\n"
        "sensor lg = loadFactor(B, ez, Q);\n";
    ReadModel first;
    ASSERT_EQ(first.Read(text), 0) << toUtf8(lastMessageText(true));
    bool ok = false;
    const std::string text1 = first.Write(&ok);
    ASSERT_TRUE(ok) << text1;
    for (const char* piece : {"converter(", "processor(", "var(", "diff(", "currentValue(", "equationRoot(",
                              "rootValue(", "eq_solver_method = Bisection:", "2 * time + 1 [s]",
                              "loadFactor(B, ez, Q, fixingVector = unlockVector:)", "loadFactor(B, ez, Q)"})
        EXPECT_NE(text1.find(piece), std::string::npos) << piece << "\n" << text1;
    const auto signature = first.Signature();
    first.store.reset();
    ReadModel second;
    ASSERT_EQ(second.Read(text1), 0) << text1;
    EXPECT_EQ(second.Signature(), signature);
    EXPECT_EQ(second.Write(&ok), text1);
}

}  // namespace

namespace {

// Deleting the differential equation leaves its variable without a source, at the value it had last;
// the variable may then get another definition.
TEST_F(ExpressionSensors, DeletingTheEquationFreesItsVariable)
{
    ASSERT_EQ(Refusal("sensor y = var(3 [s]);\nsensor d = diff(y, time / 1 [s]);\n"), std::make_pair(0, 0));
    auto* y = dynamic_cast<dmsSensorVar*>(Find("y"));
    auto* d = dynamic_cast<dmsSensorDiff*>(Find("d"));
    ASSERT_TRUE(y && d && d->Integrator());
    EXPECT_EQ(y->Source(), d->Integrator());
    y->SetValue(5.0, true);
    y->MarkCurrent();
    ASSERT_TRUE(store->DeleteObject(d));
    EXPECT_EQ(y->Source(), nullptr);
    EXPECT_DOUBLE_EQ(ValueOf("y"), 5.0);
    const std::uint64_t before = messageCount();
    EXPECT_EQ(Read("sensor cv = currentValue(y, time);\n"), 0);
    EXPECT_EQ(messageCount(), before);
    EXPECT_EQ(static_cast<dmsPassport*>(y->Source()), Find("cv"));
}

// A value that reads the variable it updates, straight or through other sensors, closes a cycle: the
// reader refuses the statement with (5,108). Such a model was read, and the first read of the variable
// (an edit check after it, a shown value) recursed until the stack ran out. Feedback through a previous value or an
// integral, whose values come from earlier steps, is read.
TEST_F(ExpressionSensors, AValueOfItsOwnVariableIsACycle)
{
    const char* cycles[] = {
        "sensor cv = currentValue(z, z * 2);\n",
        "sensor w = z + time;\nsensor cv = currentValue(z, w);\n",
        "sensor s = sumList(list(time, z), 1, 2);\nsensor cv = currentValue(z, s);\n",
        "sensor cv = currentValue(z, z);\ncheck c = onEdit(\"z > 0 [s]\");\n",
    };
    bool first = true;
    for (const char* text : cycles) {
        SCOPED_TRACE(text);
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        EXPECT_EQ(Refusal(text), std::make_pair(5, 108));
    }
    for (const char* text : {"sensor p = prevValue(z);\nsensor cv = currentValue(z, p + 1 [s]);\n",
                             "sensor i = integral(z);\nsensor cv = currentValue(z, i / 1 [s]);\n"}) {
        SCOPED_TRACE(text);
        TearDown();
        SetUp();
        EXPECT_EQ(Refusal(text), std::make_pair(0, 0));
        auto* z = dynamic_cast<dmsSensorVar*>(Find("z"));
        ASSERT_NE(z, nullptr);
        EXPECT_EQ(static_cast<dmsPassport*>(z->Source()), Find("cv"));
    }
}

// A restored frame puts the converter at rest at the restored value: Y from the record, Y' = 0.
TEST_F(ExpressionSensors, ARestoredConverterRestsAtTheRestoredValue)
{
    ASSERT_EQ(Refusal("sensor c = converter(time, 1 [s], 2 [s], 0 [s], 0 [s]);\n"), std::make_pair(0, 0));
    auto* c = dynamic_cast<dmsConverter*>(Find("c"));
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->Fixation());
    c->values[0] = 0.75;
    c->values[1] = 2.0;
    c->Invalidate();
    EXPECT_DOUBLE_EQ(ValueOf("c"), 0.75);
    std::vector<std::uint8_t> record;
    c->SaveState(record);
    c->values[0] = -1.0;
    c->values[1] = 4.0;
    std::size_t offset = 0;
    c->RestoreState(record, offset);
    EXPECT_EQ(offset, record.size());
    EXPECT_DOUBLE_EQ(c->values[0], 0.75);
    EXPECT_DOUBLE_EQ(c->values[1], 0.0);
    double rate = 1;
    ASSERT_TRUE(c->FirstDerivative(rate));
    EXPECT_DOUBLE_EQ(rate, 0.0);
    c->ReleaseFixation();
}

}  // namespace

namespace {

// An expression sensor made for one object stands for it: its unit, its value and its text.
TEST_F(ExpressionSensors, AnExpressionSensorOfOneObjectStandsForIt)
{
    ASSERT_EQ(Refusal(""), std::make_pair(0, 0));
    auto* sensor = new dmsSensorExpression();
    root->AddChild(sensor, true, true);
    sensor->SetParam(0, Find("lm"));
    ASSERT_TRUE(sensor->Verify());
    EXPECT_FALSE(sensor->IsExpression());
    EXPECT_EQ(sensor->VariableUnit().exponents,
              Find("len") ? AsVariable(Find("len"))->VariableUnit().exponents : Unit{}.exponents);
    EXPECT_EQ(sensor->UpdateLevel(), 1);
    EXPECT_EQ(sensor->GetRefText(), "lm");
    currentModelTime = 2.0;
    if (CalcStamps* stamps = CurrentCalcStamps()) {
        stamps->available = 0x7F;
        stamps->MarkLevelChanged(1);
    }
    sensor->Invalidate();
    double v = 0;
    EXPECT_TRUE(sensor->Value(v));
    EXPECT_DOUBLE_EQ(v, 2.0);
    currentModelTime = 0;
}

}  // namespace
