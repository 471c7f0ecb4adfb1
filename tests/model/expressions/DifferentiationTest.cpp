#include <cmath>
#include <functional>
#include <random>

#include "ExpressionFixture.h"

namespace {

// The derivative of f at x by Ridders' extrapolation of central differences.
double Extrapolated(const std::function<double(double)>& f, double x)
{
    constexpr int kSteps = 10;
    constexpr double kShrink = 1.4, kShrink2 = kShrink * kShrink;
    double a[kSteps][kSteps];
    double h = 0.05;
    a[0][0] = (f(x + h) - f(x - h)) / (2 * h);
    double best = a[0][0], error = 1e300;
    for (int i = 1; i < kSteps; ++i) {
        h /= kShrink;
        a[0][i] = (f(x + h) - f(x - h)) / (2 * h);
        double factor = kShrink2;
        for (int j = 1; j <= i; ++j) {
            a[j][i] = (a[j - 1][i] * factor - a[j - 1][i - 1]) / (factor - 1);
            factor *= kShrink2;
            const double e = std::max(std::fabs(a[j][i] - a[j - 1][i]), std::fabs(a[j][i] - a[j - 1][i - 1]));
            if (e <= error) {
                error = e;
                best = a[j][i];
            }
        }
        if (std::fabs(a[i][i] - a[i - 1][i - 1]) >= 2 * error)
            break;
    }
    return best;
}

bool Close(double actual, double expected)
{
    return std::fabs(actual - expected) <= 1e-6 * std::max(1.0, std::fabs(expected));
}

class Derivatives : public ExpressionTest {
protected:
    void SetUp() override
    {
        ExpressionTest::SetUp();
        ASSERT_EQ(Read("function g(u[]) = exp(#u) * sin(#u);\n"
                       "function h(u[], v[]) = #u * #u * #v + sin(#v);\n"),
                  0)
            << error.code;
    }

    dmsFuncExpression* Define(const std::string& body)
    {
        static int count = 0;
        const std::string name = "f" + std::to_string(++count);
        const std::uint64_t mark = messageCount();
        if (Read("function " + name + "(x[], y[]) = " + body + ";") != 0) {
            ADD_FAILURE() << body << "\n" << MessagesSince(mark);
            return nullptr;
        }
        return dynamic_cast<dmsFuncExpression*>(Find(name));
    }
};

// Every rule of the differentiator against extrapolated central differences of the next lower order.
TEST_F(Derivatives, MatchExtrapolatedCentralDifferences)
{
    const char* bodies[] = {
        "sin(#x) * cos(#y)",
        "tg(#x) + #y",
        "arcsin(#x / 2) * #y",
        "arccos(#x / 2) - #y",
        "arctg(#x * #y)",
        "exp(#x - #y)",
        "lg(#x + #y)",
        "ln(#x * #y)",
        "sqrt(#x + #y * #y)",
        "#x / #y",
        "-#x * #y * #y",
        "pow(#x, #y)",
        "pow(#x, 3)",
        "pow(2, #x * #y)",
        "abs(#x - #y)",
        "frac(#x + #y)",
        "normAngle(#x * #y * 1 [rad])",
        "rem(#x, #y)",
        "mod(#x, #y)",
        "#x > #y -> #x * #x, #y * #x",
        "g(#x * #y)",
        "h(#x, #y) / g(#y)",
        "_D(g(#x)) * #y",
        "_Di(h(#x, #y), 2) + _Di(h(#x, #y), 1)",
        "int(#x) + round(#y) * #x",
    };
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> xs(0.3, 0.9), ys(1.2, 1.8);
    for (const char* body : bodies) {
        dmsFuncExpression* f = Define(body);
        ASSERT_NE(f, nullptr) << body;
        for (int point = 0; point < 3; ++point) {
            const double p[2] = {xs(random), ys(random)};
            auto at = [&](unsigned i, double v) {
                double q[2] = {p[0], p[1]};
                q[i] = v;
                return std::array<double, 2>{q[0], q[1]};
            };
            for (unsigned i = 0; i < 2; ++i) {
                double d1 = 0.0;
                ASSERT_TRUE(f->CalcD1(&d1, i, p[0], p[1], 0, 0, 0)) << body;
                const double n1 = Extrapolated(
                    [&](double v) {
                        const auto q = at(i, v);
                        double out = 0.0;
                        EXPECT_TRUE(f->Calc(&out, q[0], q[1], 0, 0, 0));
                        return out;
                    },
                    p[i]);
                EXPECT_TRUE(Close(d1, n1)) << body << " D1 by " << i << ": " << d1 << " vs " << n1;
                for (unsigned j = 0; j < 2; ++j) {
                    double d2 = 0.0;
                    ASSERT_TRUE(f->CalcD2Mixed(&d2, i, j, p[0], p[1], 0, 0, 0)) << body;
                    const double n2 = Extrapolated(
                        [&](double v) {
                            const auto q = at(j, v);
                            double out = 0.0;
                            EXPECT_TRUE(f->CalcD1(&out, i, q[0], q[1], 0, 0, 0));
                            return out;
                        },
                        p[j]);
                    EXPECT_TRUE(Close(d2, n2)) << body << " D2 by " << i << j << ": " << d2 << " vs " << n2;
                    // A derivative built-in leaves two orders of the function object it calls.
                    const bool third = std::string(body).find("_D") == std::string::npos;
                    for (unsigned k = 0; third && k < 2; ++k) {
                        double d3 = 0.0;
                        ASSERT_TRUE(f->CalcD3(&d3, i, j, k, p[0], p[1], 0, 0, 0)) << body;
                        const double n3 = Extrapolated(
                            [&](double v) {
                                const auto q = at(k, v);
                                double out = 0.0;
                                EXPECT_TRUE(f->CalcD2Mixed(&out, i, j, q[0], q[1], 0, 0, 0));
                                return out;
                            },
                            p[k]);
                        EXPECT_TRUE(Close(d3, n3)) << body << " D3 by " << i << j << k << ": " << d3 << " vs " << n3;
                    }
                }
            }
        }
    }
}

// Operations without a derivative report none instead of a zero.
// The derivative trees share the subtrees they repeat and each node's derivative: a nested sine of a product
// checked against the chain rule carried out alongside in jets of the pure and mixed derivatives up to the
// third order.
TEST_F(Derivatives, NestedFunctionsMatchTheChainRule)
{
    struct Jet {
        double v, x, y, xx, xy, yy, xxx, xxy;
    };
    const int depth = 30;
    // sin(u): each term by the chain rule from those of u, from u = x y.
    auto chain = [depth](double px, double py) {
        Jet u{px * py, py, px, 0, 1, 0, 0, 0};
        for (int k = 0; k < depth; ++k) {
            const double s = std::sin(u.v), c = std::cos(u.v);
            u = Jet{s,
                    c * u.x,
                    c * u.y,
                    -s * u.x * u.x + c * u.xx,
                    -s * u.x * u.y + c * u.xy,
                    -s * u.y * u.y + c * u.yy,
                    -c * u.x * u.x * u.x - 3 * s * u.x * u.xx + c * u.xxx,
                    -c * u.x * u.x * u.y - 2 * s * u.x * u.xy - s * u.y * u.xx + c * u.xxy};
        }
        return u;
    };
    std::string body = "#x * #y";
    for (int k = 0; k < depth; ++k)
        body = "sin(" + body + ")";
    dmsFuncExpression* f = Define(body);
    ASSERT_NE(f, nullptr);
    const auto near = [](double actual, double expected) {
        return std::fabs(actual - expected) <= 1e-12 * std::max(1.0, std::fabs(expected));
    };
    // The second point is taken from the trees the first one made.
    for (const auto& [px, py] : {std::pair{0.7, 1.3}, std::pair{1.9, -0.4}}) {
        SCOPED_TRACE(testing::Message() << px << ", " << py);
        const Jet u = chain(px, py);
        double d = 0;
        ASSERT_TRUE(f->CalcD1(&d, 0, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.x);
        ASSERT_TRUE(f->CalcD1(&d, 1, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.y);
        ASSERT_TRUE(f->CalcD2(&d, 0, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.xx);
        ASSERT_TRUE(f->CalcD2(&d, 1, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.yy);
        ASSERT_TRUE(f->CalcD2Mixed(&d, 1, 0, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.xy);
        ASSERT_TRUE(f->CalcD3(&d, 0, 0, 0, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.xxx);
        ASSERT_TRUE(f->CalcD3(&d, 1, 0, 0, px, py, 0, 0, 0));
        EXPECT_PRED2(near, d, u.xxy);
    }
}

// Powers of whole exponents are polynomials: their derivatives have values at a zero base, up to the order where
// they vanish, by the closed forms n (n - 1) ... x^(n - k). A power of a broken exponent has none where the
// derivative is infinite.
TEST_F(Derivatives, PowersOfWholeExponentsHaveEveryDerivativeAtAZeroBase)
{
    const struct {
        const char* body;
        double x, y, d1, d2, d3;  // by x
    } cases[] = {
        {"pow(#x, 2)", 0, 0, 0, 2, 0},          {"pow(#x, 1)", 0, 0, 1, 0, 0},     {"pow(#x, 3)", 0, 0, 0, 0, 6},
        {"pow(#x - 1, 2) * #y", 1, 3, 0, 6, 0}, {"pow(2 * #x, 2)", 0, 0, 0, 8, 0}, {"pow(#x * #y, 1)", 0, 2, 2, 0, 0},
        {"pow(#x, 2)", 0.5, 0, 1, 2, 0},
    };
    for (const auto& c : cases) {
        dmsFuncExpression* f = Define(c.body);
        ASSERT_NE(f, nullptr) << c.body;
        const std::uint64_t mark = messageCount();
        double d1 = NAN, d2 = NAN, d3 = NAN;
        ASSERT_TRUE(f->CalcD1(&d1, 0, c.x, c.y, 0, 0, 0)) << c.body << "\n" << MessagesSince(mark);
        ASSERT_TRUE(f->CalcD2(&d2, 0, c.x, c.y, 0, 0, 0)) << c.body << "\n" << MessagesSince(mark);
        ASSERT_TRUE(f->CalcD3(&d3, 0, 0, 0, c.x, c.y, 0, 0, 0)) << c.body << "\n" << MessagesSince(mark);
        EXPECT_DOUBLE_EQ(d1, c.d1) << c.body;
        EXPECT_DOUBLE_EQ(d2, c.d2) << c.body;
        EXPECT_DOUBLE_EQ(d3, c.d3) << c.body;
        EXPECT_EQ(MessagesSince(mark), "") << c.body;
    }
    // The slope of the square root is infinite at 0, and a power of zero base and negative exponent has no value.
    dmsFuncExpression* root = Define("pow(#x, 0.5)");
    ASSERT_NE(root, nullptr);
    double d = 0;
    EXPECT_FALSE(root->CalcD1(&d, 0, 0, 0, 0, 0, 0));
    dmsFuncExpression* pole = Define("pow(#x, -1)");
    ASSERT_NE(pole, nullptr);
    EXPECT_FALSE(pole->Calc(&d, 0, 0, 0, 0, 0));
    EXPECT_FALSE(pole->CalcD1(&d, 0, 0, 0, 0, 0, 0));
}

TEST_F(Derivatives, OperationsWithoutARuleHaveNoDerivative)
{
    auto* f = new dmsFuncExpression();
    root->AddChild(f, true, true);
    f->SetArgumentUnits({Unit{}});
    // x * available(x): the built-in has no derivative rule.
    f->expression.root = vdTreeExpr::Node(45, vdTreeExpr::Leaf(4, 0), vdTreeExpr::Node(226, vdTreeExpr::Leaf(4, 0)));
    double out = 0.0;
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(f->CalcD1(&out, 0, 2, 0, 0, 0, 0));
    EXPECT_FALSE(f->CalcD2(&out, 0, 2, 0, 0, 0, 0));
    EXPECT_NE(MessagesSince(mark).find("по аргументу < 0 > не имеет значения в точке (2)"), std::string::npos)
        << MessagesSince(mark);
    EXPECT_EQ(f->expression.Differentiate(f->expression.root.get(), 0), nullptr);
    // A sign differentiates to zero: it has a derivative wherever it is smooth.
    const auto sign = vdTreeExpr::Node(211, vdTreeExpr::Leaf(4, 0));
    const auto d = f->expression.Differentiate(sign.get(), 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->op, 91);
}

// The derivative trees are made on the first request and dropped with the tree they were made from:
// a new tree answers its own derivatives (x² then x³, by closed forms).
TEST_F(Derivatives, ANewTreeAnswersItsOwnDerivatives)
{
    auto* f = new dmsFuncExpression();
    root->AddChild(f, true, true);
    f->SetArgumentUnits({Unit{}});
    const auto x = [] { return vdTreeExpr::Leaf(4, 0); };
    f->expression.root = vdTreeExpr::Node(45, x(), x());
    double out = 0.0;
    ASSERT_TRUE(f->CalcD1(&out, 0, 3, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(out, 6.0);
    ASSERT_TRUE(f->CalcD2(&out, 0, 3, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(out, 2.0);

    f->expression.Clear();
    f->expression.root = vdTreeExpr::Node(45, vdTreeExpr::Node(45, x(), x()), x());
    const struct {
        int order;
        double expected;  // of x³ at x = 2
    } cases[] = {{1, 12.0}, {2, 12.0}, {3, 6.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        out = 0.0;
        const bool ok = c.order == 1   ? f->CalcD1(&out, 0, 2, 0, 0, 0, 0)
                        : c.order == 2 ? f->CalcD2(&out, 0, 2, 0, 0, 0, 0)
                                       : f->CalcD3(&out, 0, 0, 0, 2, 0, 0, 0, 0);
        ASSERT_TRUE(ok);
        EXPECT_DOUBLE_EQ(out, c.expected);
    }
}

TEST_F(Derivatives, SmoothnessOrders)
{
    const struct {
        const char* body;
        int order;
    } cases[] = {
        {"sin(#x) + abs(#y)", 0}, {"_D(g(#x))", 2},        {"#x > 0 -> #x, #y", 0},
        {"round(#x)", 0},         {"rem(#x, #y) + #y", 0}, {"h(#x, #y)", 3},
    };
    ASSERT_EQ(Read("function g3(u[]) = sin(#u);"), 0);
    for (const auto& c : cases) {
        dmsFuncExpression* f = Define(c.body);
        ASSERT_NE(f, nullptr) << c.body;
        EXPECT_EQ(f->Smoothness(), c.order) << c.body;
    }
}

// A derivative of a derivative of a function object past the third order is refused, not shortened.
TEST_F(Derivatives, ChainsPastTheThirdOrderAreRefused)
{
    dmsFuncExpression* f = Define("_D(g(#x)) + #y");
    ASSERT_NE(f, nullptr);
    double out = 0.0;
    ASSERT_TRUE(f->CalcD2(&out, 0, 0.5, 1, 0, 0, 0));
    const std::uint64_t mark = messageCount();
    EXPECT_FALSE(f->CalcD3(&out, 0, 0, 0, 0.5, 1, 0, 0, 0));
    EXPECT_NE(MessagesSince(mark).find("E: Третья производная функции"), std::string::npos) << MessagesSince(mark);

    const std::uint64_t mark2 = messageCount();
    EXPECT_NE(Read("function k(x[]) = _D(_D(_D(_D(g(#x)))));"), 0);
    EXPECT_NE(MessagesSince(mark2).find("кратного дифференцирования _D"), std::string::npos) << MessagesSince(mark2);
}

TEST_F(Derivatives, DerivativeBuiltinsCheckTheirFunction)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"function k1(x[], y[]) = _D(h(#x, #y));", "E: Операция дифференцирования _D применима только к функциям"},
        {"function k2(x[], y[]) = _Di(h(#x, #y), 3);", "E: Некорректно задан номер аргумента"},
        {"function k3(x[], y[]) = _Di(h(#x, #y), 0);", "E: Некорректно задан номер аргумента"},
        {"function k4(x[], y[]) = _Di(h(#x, #y), 1 + 1);", "E: Номер аргумента, по которому определяется производная"},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::uint64_t mark = messageCount();
        EXPECT_NE(Read(c.text), 0) << c.text;
        EXPECT_NE(MessagesSince(mark).find(c.message), std::string::npos) << c.text << "\n" << MessagesSince(mark);
    }
}

}  // namespace

// A derivative written twice or three times over a call, as an acceleration is written from a position
// law: the chain gives the higher derivative of the call with its unit, and is refused only past the
// smoothness of the call.
TEST_F(ExpressionTest, WrittenDerivativeChainsGiveTheHigherDerivatives)
{
    ASSERT_EQ(Read("function x(t[s]) = 2 [m/s^3] * #t * #t * #t;\n"
                   "function w(a[m], b[s]) = #a * #b * #b;\n"
                   "function p = pieceLine( list( ( 0, 0 ), ( 1, 2 ), ( 3, 2 ), ( 4, 0 ) ), "
                   "approximation = interpolateC2: );\n"
                   "scalar T = 0.5 [s];"),
              0)
        << error.code;
    const struct {
        const char* text;
        double value;
        const char* unit;
    } cases[] = {
        {"_D(x(T))", 6 * 0.25, "m/s"},
        {"_D(_D(x(T)))", 12 * 0.5, "m/s^2"},
        {"_D(_D(_D(x(T))))", 12, "m/s^3"},
        // w = a b² in m s²: by b then by a is 2 b in s; by b twice is 2 a in m.
        {"_Di(_Di(w(3 [m], 2 [s]), 2), 1)", 2 * 2, "s"},
        {"_Di(_Di(w(3 [m], 2 [s]), 2), 2)", 2 * 3, "m"},
        // The not-a-knot spline through the four points is the parabola 8/3 - 2/3 (x - 2)².
        {"_D(_D(p(2)))", -4.0 / 3.0, ""},
    };
    for (const auto& c : cases) {
        const std::uint64_t mark = messageCount();
        dmsPassport* object = Typed(c.text);
        ASSERT_NE(object, nullptr) << c.text << "\n" << MessagesSince(mark);
        double value = NAN;
        ASSERT_TRUE(ValueOf(object, value)) << c.text;
        EXPECT_NEAR(value, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.text;
        Unit unit;
        ASSERT_TRUE(object->GetUnit(unit)) << c.text;
        EXPECT_EQ(unit.exponents, UnitOf(c.unit).exponents) << c.text;
    }
    // The spline has two continuous derivatives, so a third is refused, naming the order.
    const std::uint64_t mark = messageCount();
    EXPECT_EQ(Typed("_D(_D(_D(p(2))))"), nullptr);
    EXPECT_NE(MessagesSince(mark).find("E: Операция 3-кратного дифференцирования _D не применима"), std::string::npos)
        << MessagesSince(mark);
}

// valueSI is its argument's value without the unit: it is differentiated as that value and keeps the
// smoothness of its argument.
TEST_F(ExpressionTest, ValueInSIIsDifferentiatedAsItsArgument)
{
    ASSERT_EQ(Read("function f(x[mm]) = valueSI(#x * #x) * 3;"), 0) << error.code;
    auto* f = dynamic_cast<dmsFuncExpression*>(Find("f"));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->Verify());
    EXPECT_EQ(f->Smoothness(), 3);
    // At x = 0.002 m: f = 3 x², f' = 6 x, f'' = 6.
    const double x = 0.002;
    double value = NAN, d1 = NAN, d2 = NAN, d3 = NAN;
    ASSERT_TRUE(f->Calc(&value, x, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(value, 3 * x * x);
    ASSERT_TRUE(f->CalcD1(&d1, 0, x, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(d1, 6 * x);
    ASSERT_TRUE(f->CalcD2(&d2, 0, x, 0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(d2, 6);
    ASSERT_TRUE(f->CalcD3(&d3, 0, 0, 0, x, 0, 0, 0, 0));
    EXPECT_EQ(d3, 0);
}
