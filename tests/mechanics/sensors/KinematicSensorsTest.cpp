// Translational kinematic sensors read from model text on bodies moved by hand: a point on a circle,
// random motions against central differences of the closed-form positions, the locked and unlocked
// directions, and the checks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "base/MessageLog.h"
#include "base/Rotation.h"
#include "mechanics/sensors/ExpressionSensors.h"
#include "mechanics/sensors/KinematicSensors.h"
#include "mechanics/sensors/SensorMaker.h"
#include "model/core/CalcStamps.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "tests/mechanics/joints/JointFixture.h"

namespace {

// A body's closed-form motion: turning about a fixed axis by θ(t) = θ0 + θ1 t + θ2 t², its origin on a
// cubic in t.
struct Trajectory {
    Vector3 axis{0, 0, 1};
    double th0 = 0, th1 = 0, th2 = 0;
    Vector3 c0, c1, c2, c3;

    Matrix3 R(double t) const
    {
        Matrix3 m;
        rotationVectorToMatrix(axis * (th0 + th1 * t + th2 * t * t), m);
        return m;
    }
    Vector3 o(double t) const { return c0 + c1 * t + c2 * (t * t) + c3 * (t * t * t); }

    void Apply(dmsBody* body, double t) const
    {
        body->Motion().globalFrame.origin = o(t);
        body->Motion().globalFrame.axes = R(t);
        body->Motion().velocity = c1 + c2 * (2 * t) + c3 * (3 * t * t);
        body->Motion().angularVelocity = axis * (th1 + 2 * th2 * t);
        body->Motion().acceleration = c2 * 2.0 + c3 * (6 * t);
        body->Motion().angularAcceleration = axis * (2 * th2);
    }

    static Trajectory Random(std::mt19937& g)
    {
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        Trajectory m;
        m.axis = Vector3{d(g), d(g), d(g)};
        m.axis = m.axis * (1.0 / length(m.axis));
        m.th0 = d(g), m.th1 = 2 * d(g), m.th2 = d(g);
        m.c0 = {d(g), d(g), d(g)}, m.c1 = {d(g), d(g), d(g)}, m.c2 = {d(g), d(g), d(g)}, m.c3 = {d(g), d(g), d(g)};
        return m;
    }
};

// Five-point central differences.
double D1(const std::function<double(double)>& f, double t, double h = 1e-3)
{
    return (-f(t + 2 * h) + 8 * f(t + h) - 8 * f(t - h) + f(t - 2 * h)) / (12 * h);
}

double D2(const std::function<double(double)>& f, double t, double h = 1e-3)
{
    return (-f(t + 2 * h) + 16 * f(t + h) - 30 * f(t) + 16 * f(t - h) - f(t - 2 * h)) / (12 * h * h);
}

class KinematicSensors : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->available = 0x7F;
    }

    template <class T = dmsSensor>
    T* Sensor(const std::string& name)
    {
        return dynamic_cast<T*>(Find(name));
    }

    static double Measure(dmsSensor* sensor, bool* valid = nullptr)
    {
        sensor->Invalidate();
        sensor->Refresh();
        double v = 0;
        const bool ok = sensor->Value(v);
        if (valid)
            *valid = ok;
        return v;
    }

    static void AtRest(dmsBody* body)
    {
        body->Motion().globalFrame = CoordinateFrame{};
        body->Motion().velocity = body->Motion().angularVelocity = body->Motion().acceleration =
            body->Motion().angularAcceleration = Vector3{};
    }
};

TEST_F(KinematicSensors, APointOnACircleReadsSpeedOmegaRAndAccelerationOmegaSquaredR)
{
    // A turns about the global z axis at rate w; C is 0.5 m from the axis.
    ASSERT_EQ(Read(Scene() + "point C = point(0.5 [m], 0 [m], 0 [m]);\nbody A < (C);\n"
                             "sensor v = velocity(C);\nsensor a = acceleration(C);\n"
                             "sensor vy = componentVelocity(C, ey);\nsensor ax = componentAcceleration(C, ex);\n"),
              0);
    dmsBody* A = Body("A");
    AtRest(A);
    for (const char* name : {"v", "a", "vy", "ax"})
        ASSERT_TRUE(Sensor(name)->Fixation()) << name;
    const double r = 0.5, w = 3.0;
    for (double t : {0.0, 0.4, 1.3}) {
        Trajectory m;
        m.th1 = w;
        m.Apply(A, t);
        EXPECT_NEAR(Measure(Sensor("v")), w * r, 1e-12) << t;
        EXPECT_NEAR(Measure(Sensor("a")), w * w * r, 1e-12) << t;
        // Velocity along the tangent (−sin, cos), acceleration towards the axis.
        EXPECT_NEAR(Measure(Sensor("vy")), w * r * std::cos(w * t), 1e-12) << t;
        EXPECT_NEAR(Measure(Sensor("ax")), -w * w * r * std::cos(w * t), 1e-12) << t;
    }
    // At rest, or creeping at 1e-9 m/s, the speed is exactly 0.
    AtRest(A);
    EXPECT_EQ(Measure(Sensor("v")), 0.0);
    A->Motion().velocity = {1e-9, 0, 0};
    bool valid = false;
    EXPECT_EQ(Measure(Sensor("v"), &valid), 0.0);
    EXPECT_TRUE(valid);
}

TEST_F(KinematicSensors, TwoBodySensorsAndTheirDerivativesFollowRandomMotions)
{
    ASSERT_EQ(Read(Scene() + "body A < (P, w);\nbody B < (Q);\n"
                             "sensor s = bodyDisplacement(A, P, w, B, Q);\n"
                             "sensor u = transVelocity(A, w, B, Q);\n"
                             "sensor u2 = transVelocity(A, w, B, Q, bodyFixVector = secondBody:);\n"
                             "sensor acc = transAcceleration(A, w, B, Q);\n"),
              0);
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    AtRest(A);
    AtRest(B);
    auto* s = Sensor<dmsBodyDisplacement>("s");
    ASSERT_NE(s, nullptr);
    for (const char* name : {"s", "u", "u2", "acc"})
        ASSERT_TRUE(Sensor(name)->Fixation()) << name;
    EXPECT_EQ(s->DerivativeCount(), 2);
    EXPECT_TRUE(s->IsEquationSubject());

    // Design: P (1, 2, 3) on A, Q (4, 6, 3) on B, the unit direction of w = (1, 1, 0) carried by A (or by
    // B).
    const double c = std::sqrt(0.5);
    const Vector3 p{1, 2, 3}, q{4, 6, 3}, e0{c, c, 0};
    std::mt19937 g(17);
    for (int trial = 0; trial < 5; ++trial) {
        const Trajectory ma = Trajectory::Random(g), mb = Trajectory::Random(g);
        const auto PA = [&](double t) { return ma.o(t) + ma.R(t) * p; };
        const auto PB = [&](double t) { return mb.o(t) + mb.R(t) * q; };
        const auto eA = [&](double t) { return ma.R(t) * e0; };
        const auto eB = [&](double t) { return mb.R(t) * e0; };
        // Q in A's frame, and its components along each axis of A.
        const auto rel = [&](double t, int k) {
            const Vector3 x = ma.R(t).transposed() * (PB(t) - ma.o(t));
            return k == 0 ? x.x : (k == 1 ? x.y : x.z);
        };
        const std::function<double(double)> dist = [&](double t) { return dot(PB(t) - PA(t), eA(t)); };
        // The relative velocity in global axes: R_A times the rate of the relative position.
        const auto relVelocity = [&](double t) {
            const Vector3 local{D1([&](double x) { return rel(x, 0); }, t), D1([&](double x) { return rel(x, 1); }, t),
                                D1([&](double x) { return rel(x, 2); }, t)};
            return ma.R(t) * local;
        };
        const std::function<double(double)> along = [&](double t) {
            return dot(e0, ma.R(t).transposed() * relVelocity(t));
        };
        const std::function<double(double)> alongB = [&](double t) { return dot(eB(t), relVelocity(t)); };
        const std::function<double(double)> relAlong = [&](double t) {
            const Vector3 x = ma.R(t).transposed() * (PB(t) - ma.o(t));
            return dot(e0, x);
        };

        const double t = 0.3 * trial;
        ma.Apply(A, t);
        mb.Apply(B, t);
        const std::string at = "trial " + std::to_string(trial);
        EXPECT_NEAR(Measure(s), dist(t), 1e-12) << at;
        double d1 = 0, d2 = 0;
        ASSERT_TRUE(s->FirstDerivative(d1));
        ASSERT_TRUE(s->SecondDerivative(d2));
        EXPECT_NEAR(d1, D1(dist, t), 1e-6) << at;
        EXPECT_NEAR(d2, D2(dist, t), 1e-4) << at;

        // The Jacobian row times the bodies' velocities is the rate; times their accelerations, with
        // the acceleration term, the second rate.
        double J[12];
        double term = 0;
        ASSERT_TRUE(s->FillJacobian(J));
        ASSERT_TRUE(s->FillAccelerationTerm(term));
        const Vector3 va = A->velocity(), wa = A->angularVelocity(), vb = B->velocity(), wb = B->angularVelocity();
        const Vector3 aa = A->acceleration(), ea = A->angularAcceleration(), ab = B->acceleration(),
                      eb = B->angularAcceleration();
        const Vector3 rates[4] = {va, wa, vb, wb}, accs[4] = {aa, ea, ab, eb};
        double jv = 0, ja = 0;
        for (int k = 0; k < 4; ++k) {
            jv += dot(Vector3{J[3 * k], J[3 * k + 1], J[3 * k + 2]}, rates[k]);
            ja += dot(Vector3{J[3 * k], J[3 * k + 1], J[3 * k + 2]}, accs[k]);
        }
        EXPECT_NEAR(jv, D1(dist, t), 1e-6) << at;
        EXPECT_NEAR(ja + term, D2(dist, t), 1e-4) << at;

        // The relative velocity of Q along the direction carried by A, and its rate.
        EXPECT_NEAR(Measure(Sensor("u")), D1(relAlong, t), 1e-6) << at;
        double u1 = 0;
        ASSERT_TRUE(Sensor("u")->FirstDerivative(u1));
        EXPECT_NEAR(u1, D2(relAlong, t), 1e-4) << at;
        EXPECT_NEAR(Measure(Sensor("acc")), D2(relAlong, t), 1e-4) << at;
        EXPECT_NEAR(Measure(Sensor("acc")), D1(along, t), 1e-5) << at;
        // Carried by B: the same relative velocity along B's copy; the rate uses B's turning.
        EXPECT_NEAR(Measure(Sensor("u2")), alongB(t), 1e-6) << at;
        ASSERT_TRUE(Sensor("u2")->FirstDerivative(u1));
        EXPECT_NEAR(u1, D1(alongB, t), 1e-4) << at;

        // As an equation subject (a motion on a velocity): the row times the velocities is the value,
        // times the accelerations with the term the rate, for either carrier of the direction.
        for (const char* name : {"u", "u2"}) {
            dmsSensor* u = Sensor(name);
            ASSERT_TRUE(u->IsEquationSubject()) << name;
            ASSERT_TRUE(u->FillJacobian(J)) << name;
            ASSERT_TRUE(u->FillAccelerationTerm(term)) << name;
            double uv = 0, ua = 0, rate = 0;
            for (int k = 0; k < 4; ++k) {
                uv += dot(Vector3{J[3 * k], J[3 * k + 1], J[3 * k + 2]}, rates[k]);
                ua += dot(Vector3{J[3 * k], J[3 * k + 1], J[3 * k + 2]}, accs[k]);
            }
            ASSERT_TRUE(u->FirstDerivative(rate)) << name;
            EXPECT_NEAR(uv, Measure(u), 1e-12) << name << " " << at;
            EXPECT_NEAR(ua + term, rate, 1e-12) << name << " " << at;
        }
    }
}

// A motion on an acceleration writes it as one acceleration-level equation: the row times the bodies'
// accelerations with the acceleration term is the measured value (checked against differences above);
// with the direction not carried by a body there is no such equation.
TEST_F(KinematicSensors, TheAccelerationsAreEquationsOnTheBodiesAccelerations)
{
    ASSERT_EQ(Read(Scene() + "body A < (P, w);\nbody B < (Q);\n"
                             "sensor acc = transAcceleration(A, w, B, Q);\n"
                             "sensor loose = transAcceleration(A, w, B, Q, fixingVector = unlockVector:);\n"
                             "sensor angular = rotAcceleration(A, w, B);\n"
                             "sensor looseAngular = rotAcceleration(A, w, B, fixingVector = unlockVector:);\n"),
              0);
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    AtRest(A);
    AtRest(B);
    for (const char* name : {"acc", "loose", "angular", "looseAngular"})
        ASSERT_TRUE(Sensor(name)->Fixation()) << name;
    EXPECT_FALSE(Sensor("loose")->IsEquationSubject());
    EXPECT_FALSE(Sensor("looseAngular")->IsEquationSubject());
    std::mt19937 g(41);
    for (const char* name : {"acc", "angular"}) {
        dmsSensor* sensor = Sensor(name);
        EXPECT_TRUE(sensor->IsEquationSubject()) << name;
        EXPECT_EQ(sensor->DerivativeCount(), 0) << name;
        for (int trial = 0; trial < 4; ++trial) {
            const Trajectory ma = Trajectory::Random(g), mb = Trajectory::Random(g);
            const double t = 0.3 * trial;
            ma.Apply(A, t);
            mb.Apply(B, t);
            double J[12], term = 0;
            ASSERT_TRUE(sensor->FillJacobian(J)) << name;
            ASSERT_TRUE(sensor->FillAccelerationTerm(term)) << name;
            const Vector3 accs[4] = {A->acceleration(), A->angularAcceleration(), B->acceleration(),
                                     B->angularAcceleration()};
            double ja = 0;
            for (int k = 0; k < 4; ++k)
                ja += dot(Vector3{J[3 * k], J[3 * k + 1], J[3 * k + 2]}, accs[k]);
            EXPECT_NEAR(ja + term, Measure(sensor), 1e-12) << name << " " << trial;
        }
    }
}

TEST_F(KinematicSensors, TheRelativeTurningRateFollowsRandomMotions)
{
    ASSERT_EQ(Read(Scene() + "body A < (ez);\nsensor r = rotVelocity(A, ez, B);\n"
                             "sensor ra = rotAcceleration(A, ez, B);\n"),
              0);
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    AtRest(A);
    AtRest(B);
    auto* r = Sensor<dmsRotVelocity>("r");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->Fixation());
    ASSERT_TRUE(Sensor("ra")->Fixation());
    EXPECT_EQ(r->DerivativeCount(), 1);
    std::mt19937 g(31);
    for (int trial = 0; trial < 4; ++trial) {
        const Trajectory ma = Trajectory::Random(g), mb = Trajectory::Random(g);
        // (w_B - w_A) along A's copy of z; each angular velocity is the axis times the rate of its angle.
        const std::function<double(double)> rate = [&](double t) {
            const Vector3 wa = ma.axis * (ma.th1 + 2 * ma.th2 * t), wb = mb.axis * (mb.th1 + 2 * mb.th2 * t);
            return dot(ma.R(t) * Vector3{0, 0, 1}, wb - wa);
        };
        const double t = 0.25 * trial;
        ma.Apply(A, t);
        mb.Apply(B, t);
        EXPECT_NEAR(Measure(r), rate(t), 1e-12) << trial;
        // The plain difference of the angular accelerations along A's copy of z.
        EXPECT_NEAR(Measure(Sensor("ra")),
                    dot(ma.R(t) * Vector3{0, 0, 1}, mb.axis * (2 * mb.th2) - ma.axis * (2 * ma.th2)), 1e-12)
            << trial;
        double d1 = 0;
        ASSERT_TRUE(r->FirstDerivative(d1));
        EXPECT_NEAR(d1, D1(rate, t), 1e-7) << trial;
        // The row times the velocities is the value, with the acceleration term the rate.
        double J[12], term = 0;
        ASSERT_TRUE(r->FillJacobian(J));
        ASSERT_TRUE(r->FillAccelerationTerm(term));
        const Vector3 wa = A->angularVelocity(), wb = B->angularVelocity(), ea = A->angularAcceleration(),
                      eb = B->angularAcceleration();
        EXPECT_NEAR(dot({J[3], J[4], J[5]}, wa) + dot({J[9], J[10], J[11]}, wb), rate(t), 1e-12);
        EXPECT_NEAR(dot({J[3], J[4], J[5]}, ea) + dot({J[9], J[10], J[11]}, eb) + term, D1(rate, t), 1e-7);
    }
}

TEST_F(KinematicSensors, TwoPointsOfOneBodyKeepTheirDistanceAlongALockedDirection)
{
    ASSERT_EQ(Read(Scene() + "body A < (P, Q, w);\nsensor s = bodyDisplacement(A, P, w, A, Q);\n"), 0);
    dmsBody* A = Body("A");
    AtRest(A);
    auto* s = Sensor<dmsBodyDisplacement>("s");
    ASSERT_TRUE(s->Fixation());
    std::mt19937 g(5);
    const Trajectory m = Trajectory::Random(g);
    for (double t : {0.0, 0.7}) {
        m.Apply(A, t);
        EXPECT_NEAR(Measure(s), 7.0 * std::sqrt(0.5), 1e-12);  // (3, 4, 0)·(1, 1, 0)/√2
        double d1 = 1;
        ASSERT_TRUE(s->FirstDerivative(d1));
        EXPECT_NEAR(d1, 0.0, 1e-12);
    }
}

TEST_F(KinematicSensors, DesignValuesAndAnUnlockedDirection)
{
    ASSERT_EQ(Read(Scene() + "body A < (P);\nbody B < (Q);\n"
                             "sensor s = bodyDisplacement(A, P, ex, B, Q, fixingVector = unlockVector:);\n"
                             "sensor d = displacement(P, Q, ey);\n"
                             "sensor u = transVelocity(A, ex, B, Q);\n"),
              0);
    bool valid = false;
    // Design state, no run: (Q − P)·e.
    EXPECT_NEAR(Measure(Sensor("s"), &valid), 3.0, 1e-12);
    EXPECT_TRUE(valid);
    EXPECT_NEAR(Measure(Sensor("d"), &valid), 4.0, 1e-12);
    EXPECT_TRUE(valid);
    Measure(Sensor("u"), &valid);
    EXPECT_FALSE(valid);

    // Unlocked: the vector fixed in space keeps the measured direction while A turns.
    auto* s = Sensor<dmsBodyDisplacement>("s");
    dmsBody* A = Body("A");
    dmsBody* B = Body("B");
    AtRest(A);
    AtRest(B);
    ASSERT_TRUE(s->Fixation());
    EXPECT_EQ(s->DerivativeCount(), 0);
    EXPECT_FALSE(s->IsEquationSubject());
    double d1 = 0;
    EXPECT_FALSE(s->FirstDerivative(d1));
    Trajectory m;
    m.th0 = 0.5;
    m.Apply(A, 0.0);
    EXPECT_NEAR(Measure(s), 4.0 - (std::cos(0.5) * 1 - std::sin(0.5) * 2), 1e-12);
}

TEST_F(KinematicSensors, APointOnNoBodyIsReported)
{
    ASSERT_EQ(Read(Scene() + "sensor v = velocity(P);\nsensor c = componentAcceleration(P, ex);\n"), 0);
    for (const char* name : {"v", "c"}) {
        const std::uint64_t before = messageCount();
        EXPECT_FALSE(Sensor(name)->Fixation()) << name;
        ASSERT_GT(messageCount(), before);
        const LogMessage& last = MessageLog::instance().entries().back();
        EXPECT_EQ(std::make_pair(last.group, last.code), std::make_pair(20, 18)) << name;
    }
}

TEST_F(KinematicSensors, TheSensorMakerMakesTableClassesExpressionsAndLeavesReferences)
{
    // The objects made are the caller's.
    const std::unique_ptr<dmsPassport> displacement(MakeSensorObject(typecode::SENSOR, 3809));
    const std::unique_ptr<dmsPassport> acceleration(MakeSensorObject(typecode::SENSOR, 3820));
    const std::unique_ptr<dmsPassport> expression(MakeSensorObject(typecode::SENSOR, methodcode::SCALAR_EXPRSN));
    EXPECT_NE(dynamic_cast<dmsBodyDisplacement*>(displacement.get()), nullptr);
    EXPECT_NE(dynamic_cast<dmsAbsAcceleration*>(acceleration.get()), nullptr);
    EXPECT_NE(dynamic_cast<dmsSensorExpression*>(expression.get()), nullptr);
    EXPECT_EQ(MakeSensorObject(typecode::SENSOR, methodcode::REFERENCE), nullptr);
    EXPECT_EQ(MakeSensorObject(typecode::SCALAR, 3809), nullptr);
    // Model text keeps its expression sensors and references to sensors.
    ASSERT_EQ(Read("scalar a = 1;\nsensor x = a + 1;\nsensor y = x;\n"), 0);
    EXPECT_NE(dynamic_cast<dmsSensorExpression*>(Find("x")), nullptr);
    EXPECT_NE(Find("y"), nullptr);
}

}  // namespace
