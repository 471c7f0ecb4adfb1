// Free rigid bodies in flight, read from model text and run as a user runs them: an asymmetric body
// spun about each principal axis and tumbling against Euler's equations solved in Jacobi's elliptic
// functions (GSL), the order each integrator reaches as its step halves, an axisymmetric body's body and
// space cones, a tumbling body's orientation angles and their rates through their singular poses, a spinning
// body thrown in gravity and across a central field, start velocities given relative to a spinning carrier
// and in the body's axes, a variable-mass body carried on its own frame, two welded bodies, a second run.
#include <gsl/gsl_sf_ellint.h>
#include <gsl/gsl_sf_elljac.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "mechanics/orientation/dmsOrientation.h"
#include "solver/atoms/AtomRigid.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

double MaxNorm(const Vector3& v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }
double Norm(const Vector3& v) { return std::sqrt(dot(v, v)); }

// Rodrigues' rotation about the unit axis u by the angle a.
Matrix3 AxisAngle(const Vector3& u, double a)
{
    const double c = std::cos(a), s = std::sin(a), k = 1 - c;
    return Matrix3{{c + u.x * u.x * k, u.x * u.y * k - u.z * s, u.x * u.z * k + u.y * s, u.y * u.x * k + u.z * s,
                    c + u.y * u.y * k, u.y * u.z * k - u.x * s, u.z * u.x * k - u.y * s, u.z * u.y * k + u.x * s,
                    c + u.z * u.z * k}};
}

// The turn of a node whose three angles are the rotation vector r.
Matrix3 RotationVector(const Vector3& r)
{
    const double a = Norm(r);
    return a == 0 ? Matrix3{{1, 0, 0, 0, 1, 0, 0, 0, 1}} : AxisAngle(r * (1 / a), a);
}

Vector3 Unit(int axis) { return {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0}; }

// x with x.x b[0] + x.y b[1] + x.z b[2] = v, by Cramer's rule.
Vector3 Solve(const Vector3 (&b)[3], const Vector3& v)
{
    const double det = dot(b[0], cross(b[1], b[2]));
    return {dot(v, cross(b[1], b[2])) / det, dot(b[0], cross(v, b[2])) / det, dot(b[0], cross(b[1], v)) / det};
}

Matrix3 Elementary(int axis, double t) { return AxisAngle(Unit(axis), t); }

double MaxDifference(const Matrix3& a, const Matrix3& b)
{
    double d = 0;
    for (int k = 0; k < 9; ++k)
        d = std::max(d, std::abs(a.m[k] - b.m[k]));
    return d;
}

// Torque-free motion of a body with principal moments I1 < I2 < I3, in its principal axes, from Euler's
// equations solved in Jacobi's elliptic functions. With M² the squared angular momentum and 2E twice the
// kinetic energy: for M² > 2E·I2 (rotation round the axis of I3)
//   ω1 = a1 cn u, ω2 = a2 sn u, ω3 = a3 dn u, a1² = (2E·I3 − M²)/(I1 (I3 − I1)), a2² = (2E·I3 − M²)/(I2 (I3 − I2)),
//   a3² = (M² − 2E·I1)/(I3 (I3 − I1)), u = λ t + u0, λ² = (I3 − I2)(M² − 2E·I1)/(I1 I2 I3),
//   m = k² = (I2 − I1)(2E·I3 − M²)/((I3 − I2)(M² − 2E·I1)),
// and for M² < 2E·I2 (round the axis of I1) the same with the indices 1 and 3 exchanged (ω1 takes dn, ω3 cn):
//   a1² = (2E·I3 − M²)/(I1 (I3 − I1)), a2² = (M² − 2E·I1)/(I2 (I2 − I1)), a3² = (M² − 2E·I1)/(I3 (I3 − I1)),
//   λ² = (I2 − I1)(2E·I3 − M²)/(I1 I2 I3), m = (I3 − I2)(M² − 2E·I1)/((I2 − I1)(2E·I3 − M²)).
// Turning the body by a half turn about one axis changes the signs of the two other components and keeps
// the equations, so the dn component is made positive first; u0 follows from the start's amplitude.
class EulerTop {
public:
    EulerTop(const Vector3& I, const Vector3& w0)
    {
        const double E2 = I.x * w0.x * w0.x + I.y * w0.y * w0.y + I.z * w0.z * w0.z;
        const double M2 = I.x * I.x * w0.x * w0.x + I.y * I.y * w0.y * w0.y + I.z * I.z * w0.z * w0.z;
        aroundThird_ = M2 > E2 * I.y;
        Vector3 w = w0;
        double& dnComponent = aroundThird_ ? w.z : w.x;
        if (dnComponent < 0) {
            flipped_ = true;
            w.x = -w.x;
            w.z = -w.z;
        }
        if (aroundThird_) {
            a1_ = std::sqrt((E2 * I.z - M2) / (I.x * (I.z - I.x)));
            a2_ = std::sqrt((E2 * I.z - M2) / (I.y * (I.z - I.y)));
            a3_ = std::sqrt((M2 - E2 * I.x) / (I.z * (I.z - I.x)));
            rate_ = std::sqrt((I.z - I.y) * (M2 - E2 * I.x) / (I.x * I.y * I.z));
            m_ = (I.y - I.x) * (E2 * I.z - M2) / ((I.z - I.y) * (M2 - E2 * I.x));
        } else {
            a1_ = std::sqrt((E2 * I.z - M2) / (I.x * (I.z - I.x)));
            a2_ = std::sqrt((M2 - E2 * I.x) / (I.y * (I.y - I.x)));
            a3_ = std::sqrt((M2 - E2 * I.x) / (I.z * (I.z - I.x)));
            rate_ = std::sqrt((I.y - I.x) * (E2 * I.z - M2) / (I.x * I.y * I.z));
            m_ = (I.z - I.y) * (M2 - E2 * I.x) / ((I.y - I.x) * (E2 * I.z - M2));
        }
        // The amplitude φ0 = am(u0) from sn u0 and cn u0; am rises monotonically from −π to π on (−2K, 2K).
        const double cnPart = aroundThird_ ? w.x / a1_ : w.z / a3_;
        const double phi0 = std::atan2(w.y / a2_, cnPart);
        const double K = gsl_sf_ellint_Kcomp(std::sqrt(m_), GSL_PREC_DOUBLE);
        double lo = -2 * K, hi = 2 * K;
        for (int i = 0; i < 200; ++i) {
            const double mid = (lo + hi) / 2;
            double sn, cn, dn;
            gsl_sf_elljac_e(mid, m_, &sn, &cn, &dn);
            (std::atan2(sn, cn) < phi0 ? lo : hi) = mid;
        }
        u0_ = (lo + hi) / 2;
        period_ = 4 * K / rate_;
    }

    Vector3 operator()(double t) const
    {
        double sn, cn, dn;
        gsl_sf_elljac_e(rate_ * t + u0_, m_, &sn, &cn, &dn);
        Vector3 w = aroundThird_ ? Vector3{a1_ * cn, a2_ * sn, a3_ * dn} : Vector3{a1_ * dn, a2_ * sn, a3_ * cn};
        if (flipped_) {
            w.x = -w.x;
            w.z = -w.z;
        }
        return w;
    }
    // The period of the components in cn and sn, 4K(k)/λ.
    double Period() const { return period_; }

private:
    bool aroundThird_ = true, flipped_ = false;
    double a1_ = 0, a2_ = 0, a3_ = 0, rate_ = 0, m_ = 0, u0_ = 0, period_ = 0;
};

std::string Num(double v)
{
    std::ostringstream out;
    out.precision(17);
    out << v;
    return out.str();
}

std::string Vec(const Vector3& v) { return Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z); }
std::string Place(const Vector3& v) { return Num(v.x) + " [m], " + Num(v.y) + " [m], " + Num(v.z) + " [m]"; }

// The model text of a body "top" of the given mass whose centre c carries a node turned by the rotation vector
// `turn` with the principal moments I on its axes, free above the ground "base"; the conditions, the
// rest of the model and the command follow.
struct FreeBodyText {
    Vector3 I{1, 2, 3};
    double mass = 1;
    Vector3 centre{};
    Vector3 turn{};
    std::string conditions, extra, command = "constRK4(10 [s], 0.005 [s])";

    // The start angular velocity w, in ground axes, through a condition on three components.
    FreeBodyText& Spin(const Vector3& w)
    {
        conditions += "vector dw = vector(" + Vec(w) + ");\nbody base < (dw);\n" +
                      "condition spin = rotVelocity(base, dw, top, " + Num(Norm(w)) + " [rad/s]);\n";
        return *this;
    }

    std::string Text() const
    {
        return "body base = body();\n"
               "body top = body();\n"
               "point c = point(" +
               Place(centre) +
               ");\n"
               "node n = node(c, " +
               Num(turn.x) + " [rad], " + Num(turn.y) + " [rad], " + Num(turn.z) +
               " [rad]);\n"
               "tensor t = mainTensor(" +
               Num(I.x) + " [kg m2], " + Num(I.y) + " [kg m2], " + Num(I.z) +
               " [kg m2]);\n"
               "MIP mip = massNode(n, " +
               Num(mass) +
               " [kg], t);\n"
               "body top < (c, n, mip);\n" +
               conditions + extra + "set ground = base;\ncommand run = " + command + ";\n";
    }
};

// The frame, velocities and quaternion of one body at every recorded frame, and the values and validity of
// the sensors given.
struct Flight : RunServices {
    const Part* body = nullptr;
    std::vector<dmsSensor*> sensors;
    std::vector<double> times;
    std::vector<Matrix3> axes;
    std::vector<Vector3> origins, velocities, omegas, alphas;
    std::vector<Quaternion> quaternions;
    std::vector<std::vector<double>> values;
    std::vector<std::vector<char>> valid;
    bool constantMass = true;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        if (const auto* rigid = dynamic_cast<const AtomRigid*>(body->atom))
            constantMass = rigid->constantMass != 0;
        times.push_back(currentModelTime);
        axes.push_back(body->globalFrame().axes);
        origins.push_back(body->globalFrame().origin);
        velocities.push_back(body->velocity());
        omegas.push_back(body->angularVelocity());
        alphas.push_back(body->angularAcceleration());
        quaternions.push_back(body->atom->quaternion);
        values.emplace_back();
        valid.emplace_back();
        for (dmsSensor* s : sensors) {
            double v = 0;
            valid.back().push_back(s->Value(v) ? 1 : 0);
            values.back().push_back(v);
        }
        return true;
    }
};

class FreeBodyFlight : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        saved_ = calcSettings();
    }
    void TearDown() override
    {
        calcSettings() = saved_;
        RunFixture::TearDown();
    }

    // Reads the text into a fresh store, runs "run" with the start conditions solved, recording "top".
    bool Fly(const std::string& text, Flight& flight, const std::vector<std::string>& sensorNames = {})
    {
        if (store && store->IsFixed())
            store->ReleaseModel();
        SetRunServices(nullptr);
        CommandTest::TearDown();
        CommandTest::SetUp();
        currentModelTime = 0;
        if (Read(text) != 0) {
            ADD_FAILURE() << Last() << "\n" << text;
            return false;
        }
        flight.body = dynamic_cast<const Part*>(store->FindByName("top"));
        for (const std::string& name : sensorNames) {
            auto* s = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!s) {
                ADD_FAILURE() << "no sensor " << name;
                return false;
            }
            flight.sensors.push_back(s);
        }
        const bool ok = RunRecordedWithConditions(flight);
        if (!ok)
            ADD_FAILURE() << Last();
        return ok && flight.times.size() > 10;
    }

    CalcSettings saved_;
};

// The largest deviation of the body-axis angular velocity from the closed form, and the largest drifts of
// the kinetic energy and of the angular momentum (magnitude and ground-frame vector).
struct Deviations {
    double omega = 0, energy = 0, momentumSize = 0, momentum = 0;
};

Deviations Against(const Flight& f, const Vector3& I, const Matrix3& nodeTurn, const Vector3& w0Principal)
{
    const EulerTop top(I, w0Principal);
    Deviations d;
    const auto energy = [&I](const Vector3& w) { return (I.x * w.x * w.x + I.y * w.y * w.y + I.z * w.z * w.z) / 2; };
    const double E0 = energy(w0Principal);
    const Vector3 L0 = nodeTurn * Vector3{I.x * w0Principal.x, I.y * w0Principal.y, I.z * w0Principal.z};
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const Matrix3 principal = f.axes[i] * nodeTurn;
        const Vector3 w = principal.transposed() * f.omegas[i];
        d.omega = std::max(d.omega, Norm(w - top(f.times[i])));
        d.energy = std::max(d.energy, std::abs(energy(w) - E0));
        const Vector3 L = principal * Vector3{I.x * w.x, I.y * w.y, I.z * w.z};
        d.momentumSize = std::max(d.momentumSize, std::abs(Norm(L) - Norm(L0)));
        d.momentum = std::max(d.momentum, Norm(L - L0));
    }
    return d;
}

const Matrix3 kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// The centre c0 (in the body's frame) of a body thrown at v from 10 m above the centre C of a field of
// strength μ/r²: the orbit's energy and angular momentum stay; with `circle` set, it runs the circle of that
// radius in the x-z plane at n = √(μ/r³).
void OrbitChecks(const Flight& f, const Vector3& c0, const Vector3& C, double mu, const Vector3& v, double circle)
{
    const Vector3 x0 = -C;
    const double energy = dot(v, v) / 2 - mu / Norm(x0);
    const Vector3 h = cross(x0, v);
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const double t = f.times[i];
        const Vector3 lever = f.axes[i] * c0;
        const Vector3 x = f.origins[i] + lever - C;
        const Vector3 u = f.velocities[i] + cross(f.omegas[i], lever);
        ASSERT_NEAR(dot(u, u) / 2 - mu / Norm(x), energy, 1e-9) << t;
        ASSERT_LT(MaxNorm(cross(x, u) - h), 1e-9) << t;
        if (circle > 0) {
            const double n = std::sqrt(mu / (circle * circle * circle));
            ASSERT_LT(MaxNorm(x - Vector3{circle * std::sin(n * t), 0, circle * std::cos(n * t)}), 1e-8) << t;
        }
    }
}

// Spun about the axis of the smallest or of the largest moment with a small disturbance, the body keeps
// its spin: E and M² bound the other two components, M² − 2E·I1 = I2(I2 − I1)ω2² + I3(I3 − I1)ω3² about
// the first axis and 2E·I3 − M² = I1(I3 − I1)ω1² + I2(I3 − I2)ω2² about the third. About the intermediate
// axis it flips: ω2 changes sign every half period 2K/λ, as the elliptic solution says.
TEST_F(FreeBodyFlight, SpunAboutEachPrincipalAxisOnlyTheIntermediateFlips)
{
    const Vector3 I{1, 2, 3};
    const double eps = 0.01, spin = 2;
    const Vector3 starts[3] = {{spin, eps, eps}, {eps, spin, eps}, {eps, eps, spin}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const Vector3& w0 = starts[axis];
        FreeBodyText text;
        text.command = "constRK4(20 [s], 0.002 [s])";
        Flight f;
        ASSERT_TRUE(Fly(text.Spin(w0).Text(), f));
        const double E2 = I.x * w0.x * w0.x + I.y * w0.y * w0.y + I.z * w0.z * w0.z;
        const double M2 = I.x * I.x * w0.x * w0.x + I.y * I.y * w0.y * w0.y + I.z * I.z * w0.z * w0.z;
        Vector3 bound;
        if (axis == 0)
            bound = {spin * 2, std::sqrt((M2 - E2 * I.x) / (I.y * (I.y - I.x))),
                     std::sqrt((M2 - E2 * I.x) / (I.z * (I.z - I.x)))};
        else if (axis == 2)
            bound = {std::sqrt((E2 * I.z - M2) / (I.x * (I.z - I.x))), std::sqrt((E2 * I.z - M2) / (I.y * (I.z - I.y))),
                     spin * 2};
        const EulerTop closed(I, w0);
        int flips = 0;
        double previous = w0.y, worst = 0;
        for (std::size_t i = 0; i < f.times.size(); ++i) {
            const Vector3 w = f.axes[i].transposed() * f.omegas[i];
            worst = std::max(worst, Norm(w - closed(f.times[i])));
            if (axis != 1) {
                ASSERT_LE(std::abs(w.x), bound.x * (1 + 1e-6)) << f.times[i];
                ASSERT_LE(std::abs(w.y), bound.y * (1 + 1e-6)) << f.times[i];
                ASSERT_LE(std::abs(w.z), bound.z * (1 + 1e-6)) << f.times[i];
                const double kept = axis == 0 ? w.x : w.z;
                ASSERT_GT(kept, 0.99 * spin) << f.times[i];
            }
            if (w.y * previous < 0 && std::abs(w.y) > 0.5)
                ++flips, previous = w.y;
            else if (std::abs(w.y) > 0.5)
                previous = w.y;
        }
        if (axis == 1) {
            // 20 s hold 20/(P/2) sign changes of sn: count them from the closed form.
            int expected = 0;
            double p = w0.y;
            for (double t = 0; t <= 20; t += 0.002) {
                const double y = closed(t).y;
                if (std::abs(y) > 0.5 && y * p < 0)
                    ++expected;
                if (std::abs(y) > 0.5)
                    p = y;
            }
            EXPECT_GE(expected, 2);
            EXPECT_EQ(flips, expected);
        } else {
            EXPECT_EQ(flips, 0);
        }
        // The unstable spin magnifies the step's error about a hundredfold at each flip.
        EXPECT_LT(worst, axis == 1 ? 1e-5 : 1e-8);
    }
}

// Spun about no principal axis (the body's and the node's axes turned apart), the body tumbles: its
// angular velocity in the principal axes follows the elliptic solution, the kinetic energy and the
// angular momentum in the ground frame stay, under the classic and the adaptive Runge-Kutta methods.
TEST_F(FreeBodyFlight, ATumblingBodyFollowsEulersClosedForm)
{
    const Vector3 I{1, 2, 3}, turn{0.3, -0.5, 0.7}, w0{1.1, -0.4, 1.9};
    const Matrix3 N = RotationVector(turn);
    const Vector3 w0Principal = N.transposed() * w0;
    struct Case {
        const char* command;
        double omega, drift;
    } cases[] = {
        {"constRK4(10 [s], 0.005 [s])", 1e-7, 1e-8},
        {"autoRKF5(10 [s], 0.01 [s], 1e-6 [s], 0.1 [s], 1e-10, 1e-10)", 1e-8, 1e-8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        FreeBodyText text;
        text.turn = turn;
        text.centre = {0.2, -0.1, 0.4};
        text.command = c.command;
        Flight f;
        ASSERT_TRUE(Fly(text.Spin(w0).Text(), f));
        EXPECT_NEAR(f.times.back(), 10, 1e-9);
        const Deviations d = Against(f, I, N, w0Principal);
        EXPECT_LT(d.omega, c.omega);
        EXPECT_LT(d.energy, c.drift);
        EXPECT_LT(d.momentumSize, c.drift);
        EXPECT_LT(d.momentum, 10 * c.drift);
        // The components come back after 4K(k)/λ: the rises of ω2 through zero lie that far apart.
        std::vector<double> rises;
        double before = 0;
        for (std::size_t i = 0; i < f.times.size(); ++i) {
            const double now = ((f.axes[i] * N).transposed() * f.omegas[i]).y;
            if (i > 0 && before < 0 && now >= 0)
                rises.push_back(f.times[i - 1] + (f.times[i] - f.times[i - 1]) * before / (before - now));
            before = now;
        }
        ASSERT_GE(rises.size(), 2u);
        for (std::size_t k = 1; k < rises.size(); ++k)
            EXPECT_NEAR(rises[k] - rises[k - 1], EulerTop(I, w0Principal).Period(), 1e-5);
        // A free body's centre stays where it is.
        for (std::size_t i = 0; i < f.times.size(); ++i)
            ASSERT_LT(MaxNorm(f.origins[i] + f.axes[i] * text.centre - text.centre), 1e-12) << f.times[i];
    }
}

// As the step halves, each constant-step method's deviation from the closed form (and its drift of the
// energy and the angular momentum) falls by 2^p: p = 4 for the classic Runge-Kutta, 1 for either Euler,
// 2 for Gear's backward difference, and 2 for Park's formula too: its derivative
// (10 y − 15 y₋₁ + 6 y₋₂ − y₋₃)/(6h) misses y' by −h² y'''/6 (Taylor). The corrector's tolerances are set far
// below the step's error, so that the method's own order shows.
TEST_F(FreeBodyFlight, EachMethodConvergesAtItsOrderAsTheStepHalves)
{
    calcSettings().absErrAVPark = 1e-12;
    calcSettings().relErrAVPark = 1e-12;
    calcSettings().absErrDeltaPark = 1e-14;
    calcSettings().relErrDeltaPark = 1e-14;
    const Vector3 I{1, 2, 3}, w0{1, 0, 2};
    struct Case {
        const char* head;
        const char* tail;
        double step;
        int order;
    } cases[] = {
        {"constRK4(10 [s], ", " [s])", 0.01, 4},         {"implicitEULER(10 [s], ", " [s])", 0.00125, 1},
        {"explicitEULER(10 [s], ", " [s])", 0.00125, 1}, {"constGear(10 [s], ", " [s], 4)", 0.0025, 2},
        {"constPARK(10 [s], ", " [s], 10)", 0.01, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        Deviations d[2];
        for (int k = 0; k < 2; ++k) {
            FreeBodyText text;
            text.command = c.head + Num(c.step / (1 << k)) + c.tail;
            Flight f;
            ASSERT_TRUE(Fly(text.Spin(w0).Text(), f));
            EXPECT_NEAR(f.times.back(), 10, 1e-9);
            d[k] = Against(f, I, kIdentity, w0);
        }
        const double expected = std::pow(2.0, c.order);
        EXPECT_GT(d[0].omega / d[1].omega, 0.85 * expected) << d[0].omega << " " << d[1].omega;
        EXPECT_LT(d[0].omega / d[1].omega, 1.25 * expected) << d[0].omega << " " << d[1].omega;
        EXPECT_GT(d[0].energy / d[1].energy, 0.85 * expected) << d[0].energy << " " << d[1].energy;
        EXPECT_GT(d[0].momentum / d[1].momentum, 0.85 * expected) << d[0].momentum << " " << d[1].momentum;
    }
}

// An axisymmetric body (I1 = I2) spun off its axis: in the body its angular velocity turns about the
// symmetry axis at Ω = (I3 − I1)/I1 · ω3 (the body cone); in the ground the symmetry axis turns about the
// fixed angular momentum L at |L|/I1 (the space cone), at the constant nutation angle θ, cos θ = I3 ω3/|L|.
TEST_F(FreeBodyFlight, AnAxisymmetricBodyPrecessesOnItsBodyAndSpaceCones)
{
    const double I1 = 1, I3 = 1.5, wp = 0.6, w3 = 2;
    const Vector3 w0{wp, 0, w3};
    const double Omega = (I3 - I1) / I1 * w3;
    const Vector3 L{I1 * wp, 0, I3 * w3};
    const double Lsize = Norm(L), nutation = std::acos(I3 * w3 / Lsize);
    FreeBodyText text;
    text.I = {I1, I1, I3};
    text.command = "constRK4(10 [s], 0.002 [s])";
    Flight f;
    ASSERT_TRUE(Fly(text.Spin(w0).Text(), f));
    const Vector3 axis0{0, 0, 1};
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const double t = f.times[i];
        const Vector3 w = f.axes[i].transposed() * f.omegas[i];
        ASSERT_LT(Norm(w - Vector3{wp * std::cos(Omega * t), wp * std::sin(Omega * t), w3}), 1e-9) << t;
        const Vector3 symmetry = f.axes[i] * axis0;
        ASSERT_NEAR(std::acos(std::clamp(dot(symmetry, L) / Lsize, -1.0, 1.0)), nutation, 1e-9) << t;
        const Vector3 cone = AxisAngle(L * (1 / Lsize), Lsize / I1 * t) * axis0;
        ASSERT_LT(Norm(symmetry - cone), 1e-9) << t;
    }
}

// Angles of the sequence j-k-l from the recorded frame's R must rebuild R = Rot_j(θ0)·Rot_k(θ1)·Rot_l(θ2)
// wherever they are valid; they are invalid only where the key entry comes within 1e-8 of magnitude 1, and
// there they keep the last valid values.
struct Sequence {
    const char* flags;
    int j, k, l;
};
constexpr Sequence kSequences[] = {
    {"axisX:, axisY:, axisZ:", 0, 1, 2}, {"axisZ:, axisX:, axisZ:", 2, 0, 2}, {"axisY:, axisZ:, axisX:", 1, 2, 0}};

std::string OrientationSensors()
{
    std::string out = "point og = point(0 [m], 0 [m], 0 [m]);\nnode g = node(og, 0 [rad], 0 [rad], 0 [rad]);\n"
                      "body base < (og, g);\n"
                      "node b = node(c, 0 [rad], 0 [rad], 0 [rad]);\nbody top < (b);\n";
    for (std::size_t s = 0; s < std::size(kSequences); ++s)
        out += "sensor_array o" + std::to_string(s) + " = orientation(g, b, " + kSequences[s].flags + ");\n";
    for (const char* level : {"r", "a"})
        for (std::size_t s = 0; s < std::size(kSequences); ++s)
            for (const char* a : {"fiI", "fiJ", "fiK"}) {
                const std::string input =
                    level[0] == 'r' ? "o" + std::to_string(s) + "." + a : "r" + std::to_string(s) + a;
                out += "sensor " + std::string(level) + std::to_string(s) + a + " = derivative(" + input + ");\n";
            }
    return out;
}

std::vector<std::string> OrientationSensorNames()
{
    std::vector<std::string> out;
    for (std::size_t s = 0; s < std::size(kSequences); ++s)
        for (const char* a : {".fiI", ".fiJ", ".fiK"})
            out.push_back("o" + std::to_string(s) + a);
    for (const char* level : {"r", "a"})
        for (std::size_t s = 0; s < std::size(kSequences); ++s)
            for (const char* a : {"fiI", "fiJ", "fiK"})
                out.push_back(level + std::to_string(s) + a);
    return out;
}

// Checks every frame's angles against its R; the count of frames at which each sequence was singular.
std::vector<int> CheckAngles(const Flight& f)
{
    std::vector<int> singular(std::size(kSequences), 0);
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const Matrix3& R = f.axes[i];
        for (std::size_t s = 0; s < std::size(kSequences); ++s) {
            const Sequence& q = kSequences[s];
            const double key = std::abs(R.element(q.j, q.l));
            const double* v = &f.values[i][3 * s];
            const char* ok = &f.valid[i][3 * s];
            if (std::abs(key - 1) <= 1e-8) {
                ++singular[s];
                for (int a = 0; a < 3; ++a) {
                    EXPECT_FALSE(ok[a]) << "t=" << f.times[i] << " sequence " << s;
                    if (i > 0) {
                        EXPECT_EQ(v[a], f.values[i - 1][3 * s + a]) << "t=" << f.times[i] << " sequence " << s;
                    }
                }
                continue;
            }
            if (std::abs(key - 1) < 1e-7)
                continue;
            for (int a = 0; a < 3; ++a)
                EXPECT_TRUE(ok[a]) << "t=" << f.times[i] << " sequence " << s;
            const Matrix3 rebuilt = Elementary(q.j, v[0]) * Elementary(q.k, v[1]) * Elementary(q.l, v[2]);
            // Near the singular pose the first and last angles are ill-conditioned by 1/√(1 − key²).
            const double tolerance = 1e-12 / std::sqrt(std::max(1 - key * key, 1e-16)) + 1e-12;
            EXPECT_LT(MaxDifference(rebuilt, R), tolerance) << "t=" << f.times[i] << " sequence " << s;
            // The rates: ω = θ0' b0 + θ1' b1 + θ2' b2 with b0 = e_j, b1 = Rot_j(θ0) e_k, b2 = Rot_j(θ0) Rot_k(θ1) e_l
            // (ground axes, node 1 being the ground's); differentiated, α = Σ θi'' bi + θ0' b0 × b1 ... solved
            // by Cramer's rule.
            const Matrix3 first = Elementary(q.j, v[0]), second = first * Elementary(q.k, v[1]);
            const Vector3 b[3] = {Unit(q.j), first * Unit(q.k), second * Unit(q.l)};
            const Vector3 rates = Solve(b, f.omegas[i]);
            const Vector3 bDot1 = cross(b[0] * rates.x, b[1]);
            const Vector3 bDot2 = cross(b[0] * rates.x + b[1] * rates.y, b[2]);
            const Vector3 accelerations = Solve(b, f.alphas[i] - bDot1 * rates.y - bDot2 * rates.z);
            const double size = std::sqrt(std::max(1 - key * key, 1e-16));
            const double* r = &f.values[i][9 + 3 * s];
            const double* a = &f.values[i][18 + 3 * s];
            const double expectedRates[3] = {rates.x, rates.y, rates.z};
            const double expectedAccelerations[3] = {accelerations.x, accelerations.y, accelerations.z};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(r[k], expectedRates[k], 1e-9 / (size * size)) << "t=" << f.times[i] << " sequence " << s;
                EXPECT_NEAR(a[k], expectedAccelerations[k], 1e-8 / (size * size * size * size))
                    << "t=" << f.times[i] << " sequence " << s;
            }
        }
    }
    return singular;
}

// The frame moves no further between two frames than its angular velocity takes it, and the atom's
// quaternion never changes its sign.
void CheckContinuity(const Flight& f)
{
    for (std::size_t i = 1; i < f.times.size(); ++i) {
        const double dt = f.times[i] - f.times[i - 1];
        const double turn = std::max(Norm(f.omegas[i]), Norm(f.omegas[i - 1])) * dt;
        ASSERT_LT(MaxDifference(f.axes[i], f.axes[i - 1]), 1.01 * turn + 1e-12) << f.times[i];
        const Quaternion& a = f.quaternions[i - 1];
        const Quaternion& b = f.quaternions[i];
        ASSERT_GT(a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z, std::cos(turn)) << f.times[i];
        ASSERT_LT(MaxDifference(f.axes[i] * f.axes[i].transposed(), kIdentity), 1e-12) << f.times[i];
    }
}

// A body flipping over its intermediate axis sweeps through every orientation: all three of its axes
// turn right round. The angles of three sequences stay true to the frame through their near-singular
// poses, and neither the frame nor the quaternion jumps.
TEST_F(FreeBodyFlight, ATumblingBodysAnglesAndFrameStayContinuous)
{
    FreeBodyText text;
    text.extra = OrientationSensors();
    text.command = "constRK4(20 [s], 0.002 [s])";
    Flight f;
    ASSERT_TRUE(Fly(text.Spin({0.2, 2, 0.3}).Text(), f, OrientationSensorNames()));
    CheckAngles(f);
    CheckContinuity(f);
    // Every axis of the body has pointed nearly against where it started.
    for (int axis = 0; axis < 3; ++axis) {
        double lowest = 1;
        for (const Matrix3& R : f.axes)
            lowest = std::min(lowest, R.element(axis, axis));
        EXPECT_LT(lowest, -0.8) << axis;
    }
}

// Spun steadily about its y axis at π/2 rad/s, the body stands exactly at the singular poses of x-y-z and
// y-z-x (R(x,z), R(y,x) = ±1) at the odd seconds and of z-x-z (R(z,z) = ±1) at the even ones.
TEST_F(FreeBodyFlight, AStraightSpinPassesTheAnglesSingularPoses)
{
    FreeBodyText text;
    text.I = {1, 3, 2};
    text.extra = OrientationSensors();
    text.command = "constRK4(6 [s], 0.001 [s])";
    Flight f;
    ASSERT_TRUE(Fly(text.Spin({0, kPi / 2, 0}).Text(), f, OrientationSensorNames()));
    const std::vector<int> singular = CheckAngles(f);
    CheckContinuity(f);
    EXPECT_EQ(singular[0], 3);  // 1, 3 and 5 s
    EXPECT_EQ(singular[1], 4);  // 0, 2, 4 and 6 s
    EXPECT_EQ(singular[2], 0);  // R(y,x) stays 0 in a turn about y
    for (std::size_t i = 0; i < f.times.size(); ++i)
        ASSERT_LT(MaxDifference(f.axes[i], Elementary(1, kPi / 2 * f.times[i])), 1e-11) << f.times[i];
}

// A spinning body thrown in gravity without drag: the start condition gives the velocity of a point p
// off the centre, along a slanted direction, and the spin; the centre then starts with
// v_c = v_p + ω × (c − p) and follows its parabola exactly, while the spin goes on as without gravity.
TEST_F(FreeBodyFlight, AThrownSpinningBodysCentreFollowsAParabola)
{
    const Vector3 I{0.1, 0.2, 0.3}, c0{0.3, 0.2, 0.1}, p{0.5, 0.2, 0.1}, turn{0.4, -0.3, 0.5};
    const Vector3 dv{1, 0, 1}, dw{0, 1, 2};
    const double speed = 3, spin = 5;
    const Vector3 w0 = dw * (spin / Norm(dw));
    const Vector3 vp = dv * (speed / Norm(dv));
    const Vector3 vc = vp + cross(w0, c0 - p);
    for (const char* command :
         {"constRK4(2 [s], 0.001 [s])", "autoRKF5(2 [s], 0.01 [s], 1e-7 [s], 0.05 [s], 1e-10, 1e-10)"}) {
        SCOPED_TRACE(command);
        FreeBodyText text;
        text.I = I;
        text.mass = 2;
        text.centre = c0;
        text.turn = turn;
        text.command = command;
        text.Spin(w0);
        text.conditions += "point p = point(" + Place(p) + ");\nbody top < (p);\n" + "vector dv = vector(" + Vec(dv) +
                           ");\nbody base < (dv);\n" + "condition throw = transVelocity(base, dv, top, p, " +
                           Num(speed) + " [m/s]);\n";
        text.extra = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
        Flight f;
        ASSERT_TRUE(Fly(text.Text(), f));
        EXPECT_NEAR(f.times.back(), 2, 1e-9);
        const Matrix3 N = RotationVector(turn);
        const Deviations d = Against(f, I, N, N.transposed() * w0);
        EXPECT_LT(d.omega, 1e-6);
        EXPECT_LT(d.momentum, 1e-7);
        for (std::size_t i = 0; i < f.times.size(); ++i) {
            const double t = f.times[i];
            const Vector3 centre = f.origins[i] + f.axes[i] * c0;
            const Vector3 expected = c0 + vc * t + Vector3{0, 0, -kG * t * t / 2};
            ASSERT_LT(MaxNorm(centre - expected), 1e-9) << t;
            const Vector3 velocity = f.velocities[i] + cross(f.omegas[i], f.axes[i] * c0);
            ASSERT_LT(MaxNorm(velocity - (vc + Vector3{0, 0, -kG * t})), 1e-9) << t;
        }
    }
}

// Start velocities given relative to a carrier that itself spins at Ω about the ground's z: a relative
// angular velocity adds to the carrier's (ω = Ω e_z + w e_x), and the velocity of the point p is the
// carrier's own velocity there plus the relative one (v_p = Ω e_z × (p − o) + u e_y, o the carrier's origin).
// The same start given through the ground and the body axes agrees.
TEST_F(FreeBodyFlight, StartVelocitiesRelativeToASpinningCarrierAdd)
{
    const double Omega = 0.7, w = 1.3, u = 0.4;
    const Vector3 c0{1, 0.5, 0}, p{1.2, 0.5, 0.1};
    const std::string carrier = "body carrier = body();\n"
                                "point cc = point(0 [m], 0 [m], 0 [m]);\n"
                                "node cn = node(cc, 0 [rad], 0 [rad], 0 [rad]);\n"
                                "tensor ct = mainTensor(1 [kg m2], 1 [kg m2], 1 [kg m2]);\n"
                                "MIP cm = massNode(cn, 1 [kg], ct);\n"
                                "vector ez = vector(0, 0, 1);\n"
                                "vector ex = vector(1, 0, 0);\n"
                                "vector ey = vector(0, 1, 0);\n"
                                "body base < (ez);\n"
                                "body carrier < (cc, cn, cm, ex, ey);\n"
                                "condition carry = rotVelocity(base, ez, carrier, " +
                                Num(Omega) +
                                " [rad/s]);\n"
                                "condition still = transVelocity(base, ex, carrier, cc, 0 [m/s]);\n";
    FreeBodyText text;
    text.centre = c0;
    text.command = "constRK4(0.01 [s], 0.001 [s])";
    text.conditions = carrier + "point p = point(" + Place(p) +
                      ");\nbody top < (p);\n"
                      "condition spin = rotVelocity(carrier, ex, top, " +
                      Num(w) +
                      " [rad/s]);\n"
                      "condition slide = transVelocity(carrier, ey, top, p, " +
                      Num(u) + " [m/s]);\n";
    Flight f;
    ASSERT_TRUE(Fly(text.Text(), f));
    const Vector3 omega{w, 0, Omega};
    const Vector3 vp = cross(Vector3{0, 0, Omega}, p) + Vector3{0, u, 0};
    EXPECT_LT(MaxNorm(f.omegas.front() - omega), 1e-9);
    EXPECT_LT(MaxNorm(f.velocities.front() + cross(f.omegas.front(), p) - vp), 1e-9);
}

// Start velocities given in the body's own axes: "rotVelocity" measures the second body's turn against the
// first in the first's axes, and "transVelocity" the second body's point against a frame of the first that
// stands there at the start, in the first's axes. With the body first and the ground second the values are
// the ground's motion seen from the body: −ω along the body's direction, and at the ground's point p,
// −(v_c + ω × (p − c)) along the body's other direction.
TEST_F(FreeBodyFlight, StartVelocitiesGivenInTheBodysAxes)
{
    const Vector3 I{1, 2, 3}, d{1, -2, 0.5}, e{0.2, 1, -1}, p{0.5, 0.4, -0.3}, c{0.1, 0, 0.2};
    const double w = 1.7, u = 0.8;
    FreeBodyText text;
    text.centre = c;
    text.command = "constRK4(5 [s], 0.002 [s])";
    text.conditions = "vector dt = vector(" + Vec(d) + ");\nvector et = vector(" + Vec(e) +
                      ");\nbody top < (dt, et);\npoint p = point(" + Place(p) + ");\nbody base < (p);\n" +
                      "condition spin = rotVelocity(top, dt, base, " + Num(-w) + " [rad/s]);\n" +
                      "condition slide = transVelocity(top, et, base, p, " + Num(-u) + " [m/s]);\n";
    Flight f;
    ASSERT_TRUE(Fly(text.Text(), f));
    const Vector3 w0 = d * (w / Norm(d));
    const Vector3 vc = e * (u / Norm(e)) - cross(w0, p - c);
    EXPECT_LT(MaxNorm(f.omegas.front() - w0), 1e-9);
    const Deviations dev = Against(f, I, kIdentity, w0);
    EXPECT_LT(dev.omega, 1e-8);
    EXPECT_LT(dev.momentum, 1e-8);
    for (std::size_t i = 0; i < f.times.size(); ++i)
        ASSERT_LT(MaxNorm(f.origins[i] + f.axes[i] * c - (c + vc * f.times[i])), 1e-11) << f.times[i];
}

// A body whose mass object a mass control may change (here at 0 kg/s: it keeps its 4 kg) is carried by an atom on the
// body's own frame, not on its centre: inertia about an origin off the centre, with the centre's lever in the
// gyroscopic and the gravity terms. Axisymmetric about the node's x axis (I3 = ix(m) = 2, I1 = ip(m) = 1
// kg m², the centre xc(m) = 0.2 m along that axis), spun off its axis and thrown in gravity: the centre's
// parabola, the body cone at Ω = (I3 − I1)/I1 · ω3 and the space cone at |L|/I1 about the fixed L.
// Deviations gives the largest deviations of the centre from its parabola, of the body-axis angular velocity
// from the body cone and of the symmetry axis from the space cone.
struct VariableMassThrow {
    Vector3 C{0.3, -0.2, 0.5}, c0 = C + Vector3{0.2, 0, 0};
    double I1 = 1, I3 = 2, ws = 2, wp = 0.6, speed = 2.5;
    Vector3 w0{ws, wp, 0}, dv{0.3, 1, 2};

    std::string Text(const std::string& command) const
    {
        return "body base = body();\nbody top = body();\npoint C = point(" + Place(C) +
               ");\n"
               "node NC = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
               "function xc(m[kg]) = 0.05 [m/kg] * #m;\n"
               "function ix(m[kg]) = 0.5 [m2] * #m;\n"
               "function ip(m[kg]) = 0.25 [m2] * #m;\n"
               "MIP mv = varMIP_1(NC, 4 [kg], xc, ix, ip);\n"
               "body top < (C, NC, mv);\n"
               "sensor rate = 0 [kg/s];\n"
               "MIP_change keep = MIP_control_1(mv, list(rate));\n"
               "vector dw = vector(" +
               Vec(w0) + ");\nvector dv = vector(" + Vec(dv) +
               ");\nbody base < (dw, dv);\n"
               "condition spin = rotVelocity(base, dw, top, " +
               Num(Norm(w0)) + " [rad/s]);\ncondition throw = transVelocity(base, dv, top, C, " + Num(speed) +
               " [m/s]);\n"
               "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"
               "command run = " +
               command + ";\n";
    }

    Vector3 Deviations(const Flight& f) const
    {
        const Vector3 vc = dv * (speed / Norm(dv)) + cross(w0, c0 - C);
        const Vector3 L{I3 * ws, I1 * wp, 0};
        const double Lsize = Norm(L), Omega = (I3 - I1) / I1 * ws;
        Vector3 worst;
        for (std::size_t i = 0; i < f.times.size(); ++i) {
            const double t = f.times[i];
            const Vector3 centre = f.origins[i] + f.axes[i] * c0;
            worst.x = std::max(worst.x, MaxNorm(centre - (c0 + vc * t + Vector3{0, 0, -kG * t * t / 2})));
            const Vector3 w = f.axes[i].transposed() * f.omegas[i];
            worst.y = std::max(worst.y, Norm(w - Vector3{ws, wp * std::cos(Omega * t), wp * std::sin(Omega * t)}));
            const Vector3 cone = AxisAngle(L * (1 / Lsize), Lsize / I1 * t) * Vector3{1, 0, 0};
            worst.z = std::max(worst.z, Norm(f.axes[i] * Vector3{1, 0, 0} - cone));
        }
        return worst;
    }
};

TEST_F(FreeBodyFlight, AVariableMassBodyOnItsOwnFrameTumblesAndFlies)
{
    const VariableMassThrow body;
    for (const char* command :
         {"constRK4(3 [s], 0.001 [s])", "autoRKF5(3 [s], 0.01 [s], 1e-7 [s], 0.05 [s], 1e-10, 1e-10)"}) {
        SCOPED_TRACE(command);
        Flight f;
        ASSERT_TRUE(Fly(body.Text(command), f));
        EXPECT_NEAR(f.times.back(), 3, 1e-9);
        EXPECT_FALSE(f.constantMass);
        const Vector3 d = body.Deviations(f);
        EXPECT_LT(d.x, 1e-8);
        EXPECT_LT(d.y, 1e-8);
        EXPECT_LT(d.z, 1e-8);
    }
}

// The same body under the implicit methods, whose corrector works with the mass matrix about the body's
// frame: each deviation falls by 2^p as the step halves (p = 1 for implicit Euler, 2 for Gear and Park, as
// above), the corrector's tolerances set far below the step's error.
TEST_F(FreeBodyFlight, AVariableMassBodyConvergesAtEachImplicitMethodsOrder)
{
    calcSettings().absErrAVPark = 1e-12;
    calcSettings().relErrAVPark = 1e-12;
    calcSettings().absErrDeltaPark = 1e-14;
    calcSettings().relErrDeltaPark = 1e-14;
    const VariableMassThrow body;
    struct Case {
        const char* head;
        const char* tail;
        double step;
        int order;
    } cases[] = {
        {"implicitEULER(3 [s], ", " [s])", 0.001, 1},
        {"constGear(3 [s], ", " [s], 6)", 0.002, 2},
        {"constPARK(3 [s], ", " [s], 6)", 0.002, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        Vector3 d[2];
        for (int k = 0; k < 2; ++k) {
            Flight f;
            ASSERT_TRUE(Fly(body.Text(c.head + Num(c.step / (1 << k)) + c.tail), f));
            EXPECT_FALSE(f.constantMass);
            d[k] = body.Deviations(f);
        }
        const double expected = std::pow(2.0, c.order);
        for (const double ratio : {d[0].x / d[1].x, d[0].y / d[1].y, d[0].z / d[1].z}) {
            EXPECT_GT(ratio, 0.85 * expected);
            EXPECT_LT(ratio, 1.25 * expected);
        }
    }
}

// Two bodies welded by a rigid joint fly as one: 1 kg with moments (0.1, 0.2, 0.3) kg m² at the origin and
// the same at (1, 0, 0) make, about their common centre (0.5, 0, 0), the moments (0.2, 0.9, 1.1) on the same
// axes. Spun through the first body only, both turn together as Euler's closed form says, and their common
// centre stays.
TEST_F(FreeBodyFlight, TwoWeldedBodiesTumbleAsOne)
{
    const Vector3 w0{0.4, 1.5, -1.1};
    FreeBodyText text;
    text.I = {0.1, 0.2, 0.3};
    text.Spin(w0);
    text.extra = "body arm = body();\n"
                 "point a = point(1 [m], 0 [m], 0 [m]);\n"
                 "node na = node(a, 0 [rad], 0 [rad], 0 [rad]);\n"
                 "MIP ma = massNode(na, 1 [kg], t);\n"
                 "body arm < (a, na, ma);\n"
                 "joint weld = rigid(list(top, arm));\n";
    text.command = "constRK4(10 [s], 0.002 [s])";
    Flight f;
    ASSERT_TRUE(Fly(text.Text(), f));
    const Vector3 centre{0.5, 0, 0};
    const Deviations d = Against(f, {0.2, 0.9, 1.1}, kIdentity, w0);
    EXPECT_LT(d.omega, 1e-8);
    EXPECT_LT(d.momentum, 1e-8);
    for (std::size_t i = 0; i < f.times.size(); ++i)
        ASSERT_LT(MaxNorm(f.origins[i] + f.axes[i] * centre - centre), 1e-12) << f.times[i];
}

}  // namespace

namespace {

// The angles between two bodies that both tumble, on nodes turned on their bodies: R = A1ᵀ A2 with
// A = (body axes)·(node turn), and the rates and accelerations from the relative angular velocity in node 1's
// axes, Ω = A1ᵀ (ω2 − ω1), and its derivative there, A1ᵀ (α2 − α1 − ω1 × (ω2 − ω1)), away from the poses where
// the angles are singular.
TEST_F(FreeBodyFlight, AnglesBetweenTwoTumblingBodiesOnTurnedNodes)
{
    const Vector3 n1turn{0.4, 0.9, -0.3}, n2turn{-1.1, 0.2, 0.5};
    FreeBodyText text;
    text.turn = {0.1, 0.2, 0.3};
    text.command = "constRK4(10 [s], 0.002 [s])";
    text.Spin({0.2, 2, 0.3});
    text.extra = "body other = body();\n"
                 "point oc = point(2 [m], 0 [m], 0 [m]);\n"
                 "node on = node(oc, 0.5 [rad], -0.2 [rad], 0.1 [rad]);\n"
                 "tensor ot = mainTensor(1 [kg m2], 1.5 [kg m2], 2.2 [kg m2]);\n"
                 "MIP om = massNode(on, 1 [kg], ot);\n"
                 "vector dz = vector(0.3, -1, 1.2);\n"
                 "body base < (dz);\n"
                 "condition spin2 = rotVelocity(base, dz, other, 2.5 [rad/s]);\n"
                 "node g = node(oc, " +
                 Vec(n1turn) +
                 ");\n"
                 "body other < (oc, on, om, g);\n"
                 "node b = node(c, " +
                 Vec(n2turn) + ");\nbody top < (b);\n";
    for (std::size_t s = 0; s < std::size(kSequences); ++s)
        text.extra += "sensor_array o" + std::to_string(s) + " = orientation(g, b, " + kSequences[s].flags + ");\n";
    for (const char* level : {"r", "a"})
        for (std::size_t s = 0; s < std::size(kSequences); ++s)
            for (const char* a : {"fiI", "fiJ", "fiK"}) {
                const std::string input =
                    level[0] == 'r' ? "o" + std::to_string(s) + "." + a : "r" + std::to_string(s) + a;
                text.extra +=
                    "sensor " + std::string(level) + std::to_string(s) + a + " = derivative(" + input + ");\n";
            }
    struct Two : Flight {
        const Part* other = nullptr;
        std::vector<Matrix3> otherAxes;
        std::vector<Vector3> otherOmegas, otherAlphas;
        bool RecordFrame() override
        {
            otherAxes.push_back(other->globalFrame().axes);
            otherOmegas.push_back(other->angularVelocity());
            otherAlphas.push_back(other->angularAcceleration());
            return Flight::RecordFrame();
        }
    } f;
    CommandTest::TearDown();
    CommandTest::SetUp();
    currentModelTime = 0;
    ASSERT_EQ(Read(text.Text()), 0) << Last() << text.Text();
    f.body = dynamic_cast<const Part*>(store->FindByName("top"));
    f.other = dynamic_cast<const Part*>(store->FindByName("other"));
    for (const std::string& name : OrientationSensorNames())
        f.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(RunRecordedWithConditions(f)) << Last();
    const Matrix3 F1 = RotationVector(n1turn), F2 = RotationVector(n2turn);
    double worstR = 0, worstRate = 0, worstAcc = 0;
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const Matrix3 A1 = f.otherAxes[i] * F1, A2 = f.axes[i] * F2;
        const Matrix3 R = A1.transposed() * A2;
        const Vector3 W = A1.transposed() * (f.omegas[i] - f.otherOmegas[i]);
        const Vector3 Wd = A1.transposed() *
                           (f.alphas[i] - f.otherAlphas[i] - cross(f.otherOmegas[i], f.omegas[i] - f.otherOmegas[i]));
        for (std::size_t s = 0; s < std::size(kSequences); ++s) {
            const Sequence& q = kSequences[s];
            const double key = std::abs(R.element(q.j, q.l));
            if (key > 1 - 1e-4)
                continue;
            const double* v = &f.values[i][3 * s];
            const Matrix3 rebuilt = Elementary(q.j, v[0]) * Elementary(q.k, v[1]) * Elementary(q.l, v[2]);
            worstR = std::max(worstR, MaxDifference(rebuilt, R));
            const Matrix3 first = Elementary(q.j, v[0]), second = first * Elementary(q.k, v[1]);
            const Vector3 b[3] = {Unit(q.j), first * Unit(q.k), second * Unit(q.l)};
            const Vector3 rates = Solve(b, W);
            const Vector3 bDot1 = cross(b[0] * rates.x, b[1]);
            const Vector3 bDot2 = cross(b[0] * rates.x + b[1] * rates.y, b[2]);
            const Vector3 acc = Solve(b, Wd - bDot1 * rates.y - bDot2 * rates.z);
            const double* r = &f.values[i][9 + 3 * s];
            const double* a = &f.values[i][18 + 3 * s];
            const double er[3] = {rates.x, rates.y, rates.z}, ea[3] = {acc.x, acc.y, acc.z};
            for (int k = 0; k < 3; ++k) {
                worstRate = std::max(worstRate, std::abs(r[k] - er[k]));
                worstAcc = std::max(worstAcc, std::abs(a[k] - ea[k]));
            }
        }
    }
    ASSERT_GT(f.times.size(), 5000u);
    EXPECT_LT(worstR, 1e-12);
    EXPECT_LT(worstRate, 1e-10);
    EXPECT_LT(worstAcc, 1e-9);
}

// A second run of the same command within one fixation goes on from where the first ended: the spin from
// the closed form and the centre along its parabola across both, the start velocity having been given at a
// point off the centre.
TEST_F(FreeBodyFlight, ASecondRunGoesOnWhereTheFirstEnded)
{
    const Vector3 I{1, 2, 3}, turn{0.3, -0.5, 0.7}, w0{1.1, -0.4, 1.9}, p{1, 0, 0};
    const Matrix3 N = RotationVector(turn);
    FreeBodyText text;
    text.turn = turn;
    text.centre = {0.2, -0.1, 0.4};
    text.command = "constRK4(1 [s], 0.001 [s])";
    text.Spin(w0);
    text.conditions += "point p = point(" + Place(p) +
                       ");\nbody top < (p);\nvector dv = vector(0, 1, 0);\nbody base < (dv);\n"
                       "condition throw = transVelocity(base, dv, top, p, 2 [m/s]);\n";
    text.extra = "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n";
    currentModelTime = 0;
    ASSERT_EQ(Read(text.Text()), 0) << Last();
    Flight f;
    f.body = dynamic_cast<const Part*>(store->FindByName("top"));
    SetRunServices(&f);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Last();
    ASSERT_TRUE(Dynamics()->Execute()) << Last();
    const std::size_t first = f.times.size();
    ASSERT_TRUE(Dynamics()->Execute()) << Last();
    store->ReleaseModel();
    ASSERT_EQ(f.times.size(), 2 * first);
    EXPECT_NEAR(f.times[first], 1, 1e-12);
    EXPECT_NEAR(f.times.back(), 2, 1e-9);
    const Deviations d = Against(f, I, N, N.transposed() * w0);
    EXPECT_LT(d.omega, 1e-9);
    EXPECT_LT(d.momentum, 1e-9);
    const Vector3 c0 = text.centre;
    const Vector3 vc = Vector3{0, 2, 0} + cross(w0, c0 - p);
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const double t = f.times[i];
        const Vector3 centre = f.origins[i] + f.axes[i] * c0;
        ASSERT_LT(MaxNorm(centre - (c0 + vc * t + Vector3{0, 0, -kG * t * t / 2})), 1e-10) << t;
    }
}

// Thrown across a central inverse-square field (μ = g R0² = 400 m³/s², the centre C = R0 (0, 0, −1) with
// R0 = 10 m) from 10 m above the centre, square to the radius, while it tumbles: at √(μ/r) it circles at
// n = √(μ/r³); 1.2 times as fast it runs an ellipse of eccentricity e = r v²/μ − 1 = 0.44 whose far point
// a (1 + e), a = r/(1 − e), it reaches after half the period π √(a³/μ). The orbit's energy v²/2 − μ/r and
// its angular momentum r × v stay; the field acts at the centre and leaves the spin as without it.
TEST_F(FreeBodyFlight, AThrownBodyOrbitsACentralField)
{
    const double mu = 400, r = 10, speed = std::sqrt(mu / r);
    const Vector3 C{0, 0, -10}, w0{0.5, 1.5, -0.8};
    for (const double factor : {1.0, 1.2}) {
        SCOPED_TRACE(factor);
        const double v = factor * speed, e = r * v * v / mu - 1, a = r / (1 - e);
        const double half = kPi * std::sqrt(a * a * a / mu);
        FreeBodyText text;
        text.I = {0.2, 0.3, 0.4};
        text.Spin(w0);
        text.conditions += "vector dv = vector(1, 0, 0);\nbody base < (dv);\n"
                           "condition throw = transVelocity(base, dv, top, c, " +
                           Num(v) + " [m/s]);\n";
        text.extra = "vector mz = vector(0, 0, -1);\ngravity field = central(mz, gR0 = 10 [m], g = 4 [m/s2]);\n";
        text.command = "constRK4(" + Num(factor == 1 ? 10.0 : 2 * half) + " [s], 0.001 [s])";
        Flight f;
        ASSERT_TRUE(Fly(text.Text(), f));
        const Deviations d = Against(f, text.I, kIdentity, w0);
        EXPECT_LT(d.omega, 1e-9);
        OrbitChecks(f, {}, C, mu, Vector3{v, 0, 0}, factor == 1 ? r : 0);
        double far = 0, farTime = 0;
        for (std::size_t i = 0; i < f.times.size(); ++i)
            if (Norm(f.origins[i] - C) > far)
                far = Norm(f.origins[i] - C), farTime = f.times[i];
        if (factor != 1) {
            EXPECT_NEAR(far, a * (1 + e), 1e-8);
            EXPECT_NEAR(farTime, half, 1.5e-3);
        }
    }
}

// The same circle for a body whose mass object a mass control may change (at 0 kg/s): its atom stays on the
// body's frame, 0.2 m from the centre of mass, and the field must be taken at the centre, not at that frame.
TEST_F(FreeBodyFlight, AVariableMassBodyOrbitsByItsCentre)
{
    const double mu = 400, r = 10, v = std::sqrt(mu / r);
    const Vector3 C{0, 0, -10}, c0{0, 0, 0}, node{-0.2, 0, 0};
    const std::string text = "body base = body();\n"
                             "body top = body();\n"
                             "point N = point(" +
                             Place(node) +
                             ");\n"
                             "node NC = node(N, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "function xc(m[kg]) = 0.05 [m/kg] * #m;\n"
                             "function ix(m[kg]) = 0.5 [m2] * #m;\n"
                             "function ip(m[kg]) = 0.25 [m2] * #m;\n"
                             "MIP mv = varMIP_1(NC, 4 [kg], xc, ix, ip);\n"
                             "sensor rate = 0 [kg/s];\n"
                             "MIP_change keep = MIP_control_1(mv, list(rate));\n"
                             "point c = point(" +
                             Place(c0) +
                             ");\n"
                             "body top < (N, NC, mv, c);\n"
                             "vector dv = vector(1, 0, 0);\n"
                             "vector dw = vector(0.3, 1, 0.2);\n"
                             "body base < (dv, dw);\n"
                             "condition throw = transVelocity(base, dv, top, c, " +
                             Num(v) +
                             " [m/s]);\n"
                             "condition spin = rotVelocity(base, dw, top, 1.5 [rad/s]);\n"
                             "vector mz = vector(0, 0, -1);\n"
                             "gravity field = central(mz, gR0 = 10 [m], g = 4 [m/s2]);\n"
                             "set ground = base;\n"
                             "command run = constRK4(10 [s], 0.001 [s]);\n";
    Flight f;
    ASSERT_TRUE(Fly(text, f));
    EXPECT_FALSE(f.constantMass);
    OrbitChecks(f, c0, C, mu, Vector3{v, 0, 0}, r);
}

// The rotation vector r of R with its angle |r| in [0, π), from the skew part; the angle alone near π.
Vector3 RotationVectorOf(const Matrix3& R, double& angle)
{
    angle = std::acos(std::clamp((R.m[0] + R.m[4] + R.m[8] - 1) / 2, -1.0, 1.0));
    const Vector3 v{R.element(2, 1) - R.element(1, 2), R.element(0, 2) - R.element(2, 0),
                    R.element(1, 0) - R.element(0, 1)};
    return angle < 1e-8 ? v * 0.5 : v * (angle / (2 * std::sin(angle)));
}

// A user joint that leaves all six degrees of freedom free measures the tumbling body's turn against the
// ground as the rotation vector r of Nᵀ A N (N the joint node's axes, A the body's), angle in [0, π], and
// its rate as ṙ = J(r)⁻¹ Ω with Ω = Nᵀ ω and J(r) = E + (1 − cos θ)/θ² r̃ + (θ − sin θ)/θ³ r̃², the Jacobian
// of the exponential map; the body passes near the half turn, where r flips to the other side.
TEST_F(FreeBodyFlight, ASixFreedomJointsRotationSensorsFollowATumblingBody)
{
    const Vector3 nturn{0.3, -0.2, 0.6};
    FreeBodyText text;
    text.extra = "node N = node(c, " + Vec(nturn) +
                 ");\nbody base < (N);\n"
                 "joint J = user(base, top, N, yesX:, yesY:, yesZ:, yesFiX:, yesFiY:, yesFiZ:);\n"
                 "sensor rx = derivative(J.fiX);\nsensor ry = derivative(J.fiY);\nsensor rz = derivative(J.fiZ);\n";
    text.command = "constRK4(20 [s], 0.002 [s])";
    Flight f;
    ASSERT_TRUE(Fly(text.Spin({0.2, 2, 0.3}).Text(), f, {"J.fiX", "J.fiY", "J.fiZ", "rx", "ry", "rz"}));
    const Matrix3 N = RotationVector(nturn);
    double largest = 0;
    for (std::size_t i = 0; i < f.times.size(); ++i) {
        const double t = f.times[i];
        double angle = 0;
        const Vector3 r = RotationVectorOf(N.transposed() * f.axes[i] * N, angle);
        largest = std::max(largest, angle);
        for (int k = 0; k < 6; ++k)
            ASSERT_TRUE(f.valid[i][k]) << t;
        if (angle > kPi - 1e-2)
            continue;
        ASSERT_LT(MaxNorm(Vector3{f.values[i][0], f.values[i][1], f.values[i][2]} - r), 1e-9) << t;
        if (angle < 1e-6)
            continue;
        const double a = (1 - std::cos(angle)) / (angle * angle),
                     b = (angle - std::sin(angle)) / (angle * angle * angle);
        const auto J = [&](const Vector3& x) { return x + cross(r, x) * a + cross(r, cross(r, x)) * b; };
        const Vector3 columns[3] = {J(Unit(0)), J(Unit(1)), J(Unit(2))};
        const Vector3 rate = Solve(columns, N.transposed() * f.omegas[i]);
        ASSERT_LT(MaxNorm(Vector3{f.values[i][3], f.values[i][4], f.values[i][5]} - rate), 1e-9) << t;
    }
    EXPECT_GT(largest, kPi - 1e-3);
}

}  // namespace
