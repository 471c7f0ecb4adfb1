// Integral variables: the layout of their block in the integrator's state, the derivative a
// derivative sensor's integral takes from its source, its components, units and initial value, and a
// run of a hand-written RK4 loop against the closed-form integral.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/MessageLog.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/CalcStamps.h"
#include "model/variables/IntegralVariable.h"
#include "tests/model/ModelStoreFixture.h"

namespace {

// A source with a settable value, validity and component count; level 2 (it follows the state).
class Source : public dmsSensor {
public:
    // Channel 2 is the level the tests mark changed after they set value, valid or time and before
    // they ask for a derivative.
    explicit Source(int components = 1) : dmsSensor(5), components_(components) { SetChannel(2); }
    int ComponentCount() const override { return components_; }
    // A set rate wins over value and is evaluated at the member time, which the test moves by
    // hand; valid is passed on in both cases.
    void Compute() override { SetComputed(rate ? rate(time) : value, valid); }
    double value = 0.0;
    bool valid = true;
    double time = 0.0;
    // A plain function pointer, so only a lambda without captures can be assigned.
    double (*rate)(double) = nullptr;

private:
    int components_;
};

class IntegralVariableTest : public ModelStoreTest {
protected:
    // Arguments are taken and passed on by value. The new object is hung under root at once, and
    // the tests use the returned pointer without deleting it.
    template <class T, class... Args>
    T* Make(Args... args)
    {
        auto* object = new T(args...);
        root->AddChild(object, true, true);
        return object;
    }
    // A text that does not parse is reported as a failure, but the test goes on with whatever unit
    // it got.
    static Unit U(const char* text)
    {
        Unit unit;
        EXPECT_TRUE(parseUnit(unit, text)) << text;
        return unit;
    }
};

TEST_F(IntegralVariableTest, ComponentsFollowTheSourceWithAtLeastOne)
{
    // A source reporting 0 components still gives one value, and 12 shows that larger counts are
    // not cut down.
    const struct {
        int components;
        std::size_t values;
    } cases[] = {{3, 3}, {0, 1}, {1, 1}, {12, 12}};
    for (const auto& c : cases) {
        auto* source = Make<Source>(c.components);
        auto* integral = Make<dmsSensorVarIntegral>();
        integral->SetSource(source, 0.5);
        EXPECT_EQ(integral->values.size(), c.values) << c.components;
        EXPECT_EQ(integral->ComponentCount(), static_cast<int>(c.values));
        for (double v : integral->values)
            EXPECT_EQ(v, 0.5);
    }
}

TEST_F(IntegralVariableTest, TheUnitIsTheSourcesTimesTime)
{
    auto* source = Make<Source>();
    source->SetVariableUnit(U("m/s"));
    auto* integral = Make<dmsSensorVarIntegral>();
    integral->SetSource(source, 0.0);
    // Metres per second times seconds: the time exponent goes from -1 to 0 and leaves that of m.
    // Only exponents are compared, not a scale factor.
    EXPECT_EQ(integral->VariableUnit().exponents, U("m").exponents);
    EXPECT_EQ(integral->TypeCode(), 1015);
    EXPECT_EQ(integral->MethodCode(), 3848);
    EXPECT_TRUE(integral->integrated);
}

TEST_F(IntegralVariableTest, TheIntegralDependsOnItselfOnlyAndTakesItsDerivativesFromTheSource)
{
    auto* source = Make<Source>();
    source->value = 4.0;
    auto* integral = Make<dmsSensorVarIntegral>();
    integral->SetSource(source, 0.0);
    const DependencySets sets = integral->CollectDependencies();
    // The source is absent from the set, although the derivative below is read from it.
    EXPECT_EQ(sets.first, DependencySets::ObjectSet{integral});
    EXPECT_TRUE(sets.second.empty());
    EXPECT_EQ(integral->DerivativeCount(), 1);  // the source has no analytic derivative
    CurrentCalcStamps()->MarkLevelChanged(2);
    double rate = 0;
    EXPECT_TRUE(integral->FirstDerivative(rate));
    EXPECT_EQ(rate, 4.0);
    EXPECT_FALSE(integral->SecondDerivative(rate));
}

TEST_F(IntegralVariableTest, FixationStartsFromTheInitialValueWhateverThePreviousRunLeft)
{
    auto* source = Make<Source>();
    auto* integral = Make<dmsSensorVarIntegral>();
    integral->SetSource(source, 0.0);
    integral->values[0] = 42.0;  // the end of a previous run
    integral->SetInitialValue(5.0);
    // Spoils the value again after SetInitialValue, so that the 5 read below cannot be a leftover
    // of the setter.
    integral->values[0] = 42.0;
    ASSERT_TRUE(integral->Fixation());
    CurrentCalcStamps()->MarkLevelChanged(1);
    double v = 0;
    EXPECT_TRUE(integral->Value(v));
    EXPECT_EQ(v, 5.0);
    EXPECT_TRUE(integral->CurrentValue(v));
    EXPECT_EQ(v, 5.0);
}

TEST_F(IntegralVariableTest, TheBlockLaysOutCopiesAndDifferentiatesAtTheOffsets)
{
    auto* first = Make<Source>(3);
    first->value = 2.0;
    auto* second = Make<Source>();
    second->value = -4.0;
    auto* a = Make<dmsSensorVarIntegral>();
    a->SetSource(first, 1.0);
    auto* b = Make<dmsSensorVarIntegral>();
    b->SetSource(second, 7.0);
    auto* notIntegrated = Make<dmsSensorVarIntegral>();
    notIntegrated->integrated = false;

    IntegralBlock block;
    // Of the five entries two remain: root is no integral variable, notIntegrated has its flag
    // off, and the second a is a duplicate. The order of first appearance is kept.
    block.Collect({a, root, notIntegrated, b, a});
    ASSERT_EQ(block.Variables().size(), 2u);
    // Layout takes the first free index and returns the number of values it placed: a fills 13 to
    // 15, b starts at 13 + 3 = 16, 4 in all.
    EXPECT_EQ(block.Layout(13), 4u);
    EXPECT_EQ(a->stateOffset, 13);
    EXPECT_EQ(b->stateOffset, 16);

    // The block is handed the start of the whole state and applies its offsets itself; -1 marks
    // the slots it has not written.
    std::vector<double> state(17, -1.0);
    block.InitialState(state.data());
    EXPECT_EQ(std::vector<double>(state.begin() + 13, state.end()), (std::vector<double>{1, 1, 1, 7}));

    state[13] = 3.0;
    state[16] = 9.0;
    block.SetState(state.data());
    EXPECT_EQ(a->values[0], 3.0);
    EXPECT_EQ(b->values[0], 9.0);

    std::vector<double> derivatives(17, -1.0);
    CurrentCalcStamps()->MarkLevelChanged(2);
    ASSERT_TRUE(block.Derivatives(state.data(), derivatives.data()));
    // The source reports three components but computes a single value, so the derivatives of the
    // other two come out as 0.
    EXPECT_EQ(std::vector<double>(derivatives.begin() + 13, derivatives.end()), (std::vector<double>{2, 0, 0, -4}));
    EXPECT_EQ(derivatives[12], -1.0);
}

TEST_F(IntegralVariableTest, ASourceWithoutValueReportsAndStopsTheEvaluation)
{
    auto* source = Make<Source>();
    source->SetName(std::string_view("rate"));
    source->valid = false;
    auto* integral = Make<dmsSensorVarIntegral>();
    integral->SetName(std::string_view("sum"));
    integral->SetSource(source, 0.0);
    IntegralBlock block;
    block.Add(integral);
    block.Layout(0);
    std::vector<double> state(1), derivatives(1);
    CurrentCalcStamps()->MarkLevelChanged(2);
    EXPECT_FALSE(block.Derivatives(state.data(), derivatives.data()));
    // The report has to be the newest entry in the log; it names the integral first and its source
    // second.
    const LogMessage& last = MessageLog::instance().entries().back();
    EXPECT_EQ(last.group, 20);
    EXPECT_EQ(last.code, 120);
    ASSERT_EQ(last.args.size(), 2u);
    EXPECT_NE(last.args[0].find("sum"), std::string::npos);
    EXPECT_NE(last.args[1].find("rate"), std::string::npos);
}

// y' = cos t from y(0) = 1 with classical RK4, h = 0.01 to t = 1: y = 1 + sin 1 within RK4's error.
TEST_F(IntegralVariableTest, AnRk4LoopOverTheBlockIntegratesTheSource)
{
    auto* source = Make<Source>();
    source->rate = [](double t) { return std::cos(t); };
    auto* integral = Make<dmsSensorVarIntegral>();
    integral->SetSource(source, 1.0);
    ASSERT_TRUE(integral->Fixation());
    IntegralBlock block;
    block.Add(integral);
    ASSERT_EQ(block.Layout(0), 1u);
    std::vector<double> y(1), k(4), stage(1), d(1);
    block.InitialState(y.data());
    CalcStamps& stamps = *CurrentCalcStamps();
    // One RK4 stage. Time and state are both replaced, so levels 1 and 2 are marked before
    // anything is read; the second and third stages share a time but not a state. The result is
    // returned by value because the next stage overwrites d.
    auto derivative = [&](double t, double value) {
        stage[0] = value;
        source->time = t;
        stamps.MarkLevelChanged(1);
        stamps.MarkLevelChanged(2);
        block.SetState(stage.data());
        EXPECT_TRUE(block.Derivatives(stage.data(), d.data()));
        return d[0];
    };
    const double h = 0.01;
    double t = 0.0;
    // The rate depends on time alone, so k[1] equals k[2] and each step is Simpson's rule. Its
    // error over the run is about h^4 / 2880 · sin 1, or 3e-12, well inside the 1e-10 allowed
    // below.
    for (int n = 0; n < 100; ++n) {
        k[0] = derivative(t, y[0]);
        k[1] = derivative(t + h / 2, y[0] + h / 2 * k[0]);
        k[2] = derivative(t + h / 2, y[0] + h / 2 * k[1]);
        k[3] = derivative(t + h, y[0] + h * k[2]);
        y[0] += h / 6 * (k[0] + 2 * k[1] + 2 * k[2] + k[3]);
        t += h;
    }
    // The last stage left its trial value y + h k[2] in the integral, so the accepted y is put
    // back before reading.
    block.SetState(y.data());
    stamps.MarkLevelChanged(1);
    double v = 0;
    ASSERT_TRUE(integral->CurrentValue(v));
    EXPECT_NEAR(v, 1.0 + std::sin(1.0), 1e-10);
}

}  // namespace
