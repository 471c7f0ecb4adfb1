// Events and sensors checked against closed forms in runs read from model text: the turning points of a
// pendulum let go far from the vertical, kind by kind and firing once or every time; a height crossed by a
// falling body; and the angles and relative motion of a link spun at a constant rate past half a turn.
#include <gsl/gsl_mode.h>
#include <gsl/gsl_sf_ellint.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "model/values/dmsSensorConst.h"
#include "tests/mechanics/events/DropText.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kPi = std::numbers::pi;

class EventSweepRun : public sensorrun::LoggedRunTest {
protected:
    // The model times of the firings (23,5) of the event `name`, read from their "%f" argument.
    std::vector<double> FiringTimes(const std::string& name) const
    {
        std::vector<double> times;
        for (const LogMessage& e : Entries())
            if (e.group == 23 && e.code == 5 && e.args.size() == 2 && e.args[0].find(name) != std::string::npos)
                times.push_back(std::stod(e.args[1]));
        return times;
    }
};

// The period of the compound pendulum of the shared text (I = 1.001 kg m2 about the hinge, m g L = g N m) let go
// at rest at theta0 from the downward vertical: T = 4 sqrt(I / (m g L)) K(sin(theta0 / 2)).
double PendulumPeriod(double theta0)
{
    return 4 * std::sqrt(1.001 / kG) * gsl_sf_ellint_Kcomp(std::sin(theta0 / 2), GSL_PREC_DOUBLE);
}

// The hinge angle of the pendulum let go at theta0 starts at a maximum (0) and turns at every half period: a
// minimum (-2 theta0) at T/2, 3T/2, ..., a maximum at T, 2T, ...; its rate turns at the lowest point (the angle
// -theta0), a minimum (-w0, w0 = sqrt(2 m g L (1 - cos theta0) / I)) at T/4, 5T/4, a maximum (w0) at 3T/4, 7T/4.
// Over 2.2 T an extremum event fires at the turning points of its kind after the start, at the band of the
// switches the user's default 1e-6 and 1e-10: each firing lies within the location's tolerance 1e-6 s and the
// printed microseconds of the turning point, and so do the differences of the firings, the half periods. The
// frames before and after each firing hold the turning value of the sensor and the other sensor's value there
// (the rate within 1e-6 s at the acceleration m g L sin(theta0) / I of a turning point of the angle); the gauge
// keeps the sensor's last turning value. Without a "ratio" or with "single:" the event fires at its first turning
// point only.
TEST_F(EventSweepRun, TurningPointsOfAWideSwingFireAtTheirKindAndGiveThePeriod)
{
    struct Method {
        const char* name;
        std::string (*command)(double end);
    };
    const Method methods[] = {
        {"constRK4", [](double end) { return "constRK4(" + std::to_string(end) + " [s], 0.001 [s])"; }},
        {"autoRKF5",
         [](double end) {
             return "autoRKF5(" + std::to_string(end) + " [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-11, 1e-11)";
         }},
    };
    struct Kind {
        const char* sensor;
        const char* flag;
        std::vector<int> quarters;  // the turning points in quarter periods
    };
    const Kind kinds[] = {{"hinge.gamma", "maximum:", {4, 8}},   {"hinge.gamma", "minimum:", {2, 6}},
                          {"hinge.gamma", "any:", {2, 4, 6, 8}}, {"rate", "maximum:", {3, 7}},
                          {"rate", "minimum:", {1, 5}},          {"rate", "any:", {1, 3, 5, 7}}};
    for (const double degrees : {30.0, 90.0, 170.0}) {
        const double theta0 = degrees * kPi / 180;
        const double period = PendulumPeriod(theta0);
        const double turning = kG * std::sin(theta0) / 1.001;
        const double w0 = std::sqrt(2 * kG * (1 - std::cos(theta0)) / 1.001);
        // The angle and its rate at the turning point at the quarter period q.
        const auto state = [&](int q) {
            const int phase = q % 4;
            return phase == 0   ? std::pair{0.0, 0.0}
                   : phase == 2 ? std::pair{-2 * theta0, 0.0}
                                : std::pair{-theta0, phase == 1 ? -w0 : w0};
        };
        for (const bool narrow : {false, true})
            for (const Method& m : methods)
                for (const Kind& k : kinds)
                    for (const char* ratio : {"", ", ratio = single:", ", ratio = multiply:"}) {
                        SCOPED_TRACE(std::to_string(degrees) + " deg " + (narrow ? "band 1e-10 " : "") + m.name + " " +
                                     k.sensor + " " + k.flag + ratio);
                        SetUp();
                        const double kept = calcSettings().precisionP;
                        if (narrow)
                            calcSettings().precisionP = 1e-10;
                        const bool ran = Run(testmodels::Pendulum()
                                                 .Swung(theta0)
                                                 .Extra("sensor rate = derivative(hinge.gamma);\n")
                                                 .Tail("reform noop = eventsOff(list());\n"
                                                       "event turn = extremum(list(noop), " +
                                                       std::string(k.sensor) + ", " + k.flag + ratio +
                                                       ", gauge = list(rate));\n"
                                                       "command run = " +
                                                       m.command(2.2 * period) + ";\n")
                                                 .Text(),
                                             {"hinge.gamma", "rate"});
                        calcSettings().precisionP = kept;
                        ASSERT_TRUE(ran) << Text();
                        const std::vector<double> times = FiringTimes("turn");
                        const bool every = std::string(ratio).find("multiply") != std::string::npos;
                        ASSERT_EQ(times.size(), every ? k.quarters.size() : 1u) << Text();
                        for (std::size_t i = 0; i < times.size(); ++i) {
                            EXPECT_NEAR(times[i], k.quarters[i] * period / 4, 2e-6) << i;
                            if (i > 0) {
                                EXPECT_NEAR(times[i] - times[i - 1], (k.quarters[i] - k.quarters[i - 1]) * period / 4,
                                            2e-6)
                                    << i;
                            }
                            const auto [angle, rate] = state(k.quarters[i]);
                            int shown = 0;
                            for (std::size_t f = 0; f < frames.times.size(); ++f) {
                                if (std::abs(frames.times[f] - times[i]) > 1e-6)
                                    continue;
                                ++shown;
                                // Within 1e-6 s of the lowest point the angle moves by w0 1e-6 rad.
                                EXPECT_NEAR(frames.values[f][0], angle, rate == 0 ? 1e-8 : 1.5e-6 * w0) << i;
                                EXPECT_NEAR(frames.values[f][1], rate, rate == 0 ? 1.5e-6 * turning : 1e-8) << i;
                            }
                            EXPECT_EQ(shown, 2) << i;
                        }
                        dmsPassport* event = store->FindByName("turn");
                        auto* memory = event ? dynamic_cast<dmsSensorConst*>(event->FindChild("rate")) : nullptr;
                        ASSERT_NE(memory, nullptr);
                        double last = 0;
                        ASSERT_TRUE(memory->Value(last));
                        const double rate = state(k.quarters[times.size() - 1]).second;
                        EXPECT_NEAR(last, rate, rate == 0 ? 1.5e-6 * turning : 1e-8);
                        TearDown();
                    }
    }
}

// The angle 2t wrapped into (-pi, pi], as an angle between two directions gives it.
double Wrapped(double angle)
{
    const double w = std::remainder(angle, 2 * kPi);
    return w == -kPi ? kPi : w;
}

// A link on a hinge about z through the origin spun at 2 rad/s for 2.5 s (past half a turn at 1.57 s and a whole
// turn at 3.14 s ... of its angle 2t = 5 rad) without gravity; its point P and the ground's point Q start at
// (1, 0, 0). The hinge's own angle goes on past pi, the angles between directions and the angles of an
// orientation wrap into (-pi, pi] (unsigned: [0, pi]); the ground's point Q seen from the link moves on a circle
// at -2 rad/s, so that its velocity in the link's axes is 2 (-sin 2t, -cos 2t) and its acceleration, Coriolis
// and centripetal together, 4 (-cos 2t, sin 2t) (w^2 r towards the axis); the link's point P seen from the ground
// accelerates by 4 towards the axis; the integral of the rate is the angle and the derivative of the hinge's
// angle its rate.
TEST_F(EventSweepRun, AnglesAndRelativeMotionOfALinkSpunPastHalfATurn)
{
    const std::string text =
        sensorrun::SpinText("sensor ang = angleVV(exArm, ex, axisDirection = ez);\n"
                            "sensor unsigned = angleVV(exArm, ex);\n"
                            "sensor rise = angleVP(exArm, xz);\n"
                            "sensor around = angleVP(exArm, xz, axisDirection = ez);\n"
                            "sensor daround = derivative(around);\n"
                            "sensor ddaround = derivative(daround);\n"
                            "sensor_array rel = orientation(n0, cm, axisX:, axisY:, axisZ:);\n"
                            "sensor relv = transVelocity(arm, ex, base, Q);\n"
                            "sensor relvy = transVelocity(arm, ey, base, Q);\n"
                            "sensor rela = transAcceleration(arm, ex, base, Q);\n"
                            "sensor relay = transAcceleration(arm, ey, base, Q);\n"
                            "sensor pa = transAcceleration(base, ex, arm, P);\n"
                            "sensor fixed2 = transVelocity(base, ex, arm, P, bodyFixVector = secondBody:);\n"
                            "sensor fixed2y = transVelocity(base, ey, arm, P, bodyFixVector = secondBody:);\n"
                            "sensor freev = transVelocity(arm, ey, base, Q, fixingVector = unlockVector:);\n"
                            "sensor freea = transAcceleration(arm, ex, base, Q, fixingVector = unlockVector:);\n"
                            "sensor drelv = derivative(relv);\n"
                            "sensor rv = rotVelocity(base, ez, arm);\n"
                            "sensor dang = derivative(ang);\n"
                            "sensor ddang = derivative(dang);\n"
                            "sensor dfik = derivative(rel.fiK);\n"
                            "sensor ddfik = derivative(dfik);\n"
                            "sensor irela = integral(rela);\n"
                            "sensor irelvy = integral(relvy);\n"
                            "sensor dfixed2y = derivative(fixed2y);\n"
                            "sensor drv = derivative(rv);\n"
                            "sensor turned = integral(rv);\n"
                            "sensor rate = derivative(hinge.gamma);\n",
                            "constRK4(2.5 [s], 0.01 [s])",
                            "node n0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                            "plane xz = plane(ey, 0);\n",
                            ", n0, xz");
    const std::vector<sensorrun::Expect> cases = {
        {"hinge.gamma", [](double t) { return 2 * t; }, 1e-6},
        {"ang", [](double t) { return Wrapped(2 * t); }, 1e-6},
        {"unsigned", [](double t) { return std::abs(Wrapped(2 * t)); }, 1e-6},
        {"rise", [](double t) { return std::asin(std::sin(2 * t)); }, 1e-6},
        {"around", [](double t) { return Wrapped(2 * t); }, 1e-6},
        {"daround", [](double) { return 2.0; }, 1e-6},
        {"ddaround", [](double) { return 0.0; }, 1e-6},
        {"rel.fiK", [](double t) { return Wrapped(2 * t); }, 1e-6},
        {"relv", [](double t) { return -2 * std::sin(2 * t); }, 1e-6},
        {"relvy", [](double t) { return -2 * std::cos(2 * t); }, 1e-6},
        {"rela", [](double t) { return -4 * std::cos(2 * t); }, 1e-6},
        {"relay", [](double t) { return 4 * std::sin(2 * t); }, 1e-6},
        {"pa", [](double t) { return -4 * std::cos(2 * t); }, 1e-6},
        {"fixed2", [](double) { return 0.0; }, 1e-6},
        {"fixed2y", [](double) { return 2.0; }, 1e-6},
        {"freev", [](double) { return -2.0; }, 1e-6},
        {"freea", [](double) { return -4.0; }, 1e-6},
        {"drelv", [](double t) { return -4 * std::cos(2 * t); }, 1e-6},
        {"rv", [](double) { return 2.0; }, 1e-6},
        {"dang", [](double) { return 2.0; }, 1e-6},
        {"ddang", [](double) { return 0.0; }, 1e-6},
        {"ddfik", [](double) { return 0.0; }, 1e-6},
        {"dfik", [](double) { return 2.0; }, 1e-6},
        {"irela", [](double t) { return -2 * std::sin(2 * t); }, 1e-6},
        {"irelvy", [](double t) { return -std::sin(2 * t); }, 1e-6},
        {"dfixed2y", [](double t) { return 0.0; }, 1e-6},
        {"drv", [](double t) { return 0.0; }, 1e-6},
        {"turned", [](double t) { return 2 * t; }, 1e-6},
        {"rate", [](double) { return 2.0; }, 1e-6},
    };
    ASSERT_TRUE(Run(text, sensorrun::Names(cases))) << Text();
    ASSERT_EQ(frames.times.size(), 251u);
    // Where the angle turns through pi the two ends of the wrap are the same direction.
    sensorrun::ExpectClosedForms(frames, cases, 0, true);
}

// A frame "A" spun about the ground's z at a = 2 rad/s carries a wheel "B" spun about A's x at b = 3 rad/s: the
// wheel turns at w_B = a z + b x_A, x_A = (cos at, sin at, 0), with the angular acceleration a b y_A. Measured from
// the ground on its fixed axes the relative rate is b (cos at, sin at) and its derivative a b (-sin at, cos at),
// the difference of the angular accelerations the same; measured from the frame on its own axes the rate is
// (b, 0), constant (the turn of the axes carries the change), while the difference of the angular accelerations
// is (0, a b): the plain difference, not the derivative of the rate.
TEST_F(EventSweepRun, RatesOfAWheelTurnedInATurningFrame)
{
    const std::string text = "body base = body();\n"
                             "body A = body();\n"
                             "body B = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ex = vector(1, 0, 0);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body base < (O, ex, ey, ez);\n"
                             "point PA = point(0 [m], 0 [m], 0.5 [m]);\n"
                             "vector exA = vector(1, 0, 0);\n"
                             "vector eyA = vector(0, 1, 0);\n"
                             "node cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 2e-2 [kg m2], 3e-2 [kg m2]);\n"
                             "MIP mA = massNode(cA, 1 [kg], inertia);\n"
                             "body A < (PA, exA, eyA, cA, mA);\n"
                             "point PB = point(0.5 [m], 0 [m], 0.5 [m]);\n"
                             "node cB = node(PB, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP mB = massNode(cB, 2 [kg], inertia);\n"
                             "body B < (PB, cB, mB);\n"
                             "joint yaw = rotational(base, A, O, ez);\n"
                             "joint spin = rotational(A, B, PB, exA);\n"
                             "function fa(t[s]) = 2 [rad/s] * #t;\n"
                             "function fb(t[s]) = 3 [rad/s] * #t;\n"
                             "motion da = ideal2(fa, yaw.gamma, time);\n"
                             "motion db = ideal2(fb, spin.gamma, time);\n"
                             "sensor wx = rotVelocity(base, ex, B);\n"
                             "sensor wy = rotVelocity(base, ey, B);\n"
                             "sensor wz = rotVelocity(base, ez, B);\n"
                             "sensor dwx = derivative(wx);\n"
                             "sensor dwy = derivative(wy);\n"
                             "sensor ex2 = rotAcceleration(base, ex, B);\n"
                             "sensor ey2 = rotAcceleration(base, ey, B);\n"
                             "sensor ux = rotVelocity(A, exA, B);\n"
                             "sensor uy = rotVelocity(A, eyA, B);\n"
                             "sensor uz = rotVelocity(A, ez, B);\n"
                             "sensor dux = derivative(ux);\n"
                             "sensor duy = derivative(uy);\n"
                             "sensor fx2 = rotAcceleration(A, exA, B);\n"
                             "sensor fy2 = rotAcceleration(A, eyA, B);\n"
                             "set ground = base;\n"
                             "command run = constRK4(2 [s], 0.01 [s]);\n";
    const std::vector<sensorrun::Expect> cases = {
        {"wx", [](double t) { return 3 * std::cos(2 * t); }, 1e-6},
        {"wy", [](double t) { return 3 * std::sin(2 * t); }, 1e-6},
        {"wz", [](double) { return 2.0; }, 1e-6},
        {"dwx", [](double t) { return -6 * std::sin(2 * t); }, 1e-6},
        {"dwy", [](double t) { return 6 * std::cos(2 * t); }, 1e-6},
        {"ex2", [](double t) { return -6 * std::sin(2 * t); }, 1e-6},
        {"ey2", [](double t) { return 6 * std::cos(2 * t); }, 1e-6},
        {"ux", [](double) { return 3.0; }, 1e-6},
        {"uy", [](double) { return 0.0; }, 1e-6},
        {"uz", [](double) { return 0.0; }, 1e-6},
        {"dux", [](double) { return 0.0; }, 1e-6},
        {"duy", [](double) { return 0.0; }, 1e-6},
        {"fx2", [](double) { return 0.0; }, 1e-6},
        {"fy2", [](double) { return 6.0; }, 1e-6},
    };
    ASSERT_TRUE(Run(text, sensorrun::Names(cases))) << Text();
    ASSERT_EQ(frames.times.size(), 201u);
    sensorrun::ExpectClosedForms(frames, cases, 1);
}

// A ball let go at rest 2 m over the ground crosses the heights h at sqrt(2 (2 - h) / g); an event on its height
// that stops the run ends it there, with a frame before the event at its time (and the height h); one that fires
// every time at a height crossed once fires once; one that deletes the joint holding a second ball at 2 m lets
// that ball fall from the instant of the event: 2 - g (t - t1)^2 / 2, the integral of its speed carried through the
// new solver model the event asks for: -g (t - t1)^2 / 2.
TEST_F(EventSweepRun, AFallingBallCrossesItsHeightsAtTheirTimes)
{
    // The ball's fall seen through the speed of the held body and its integral.
    const std::string fall = "sensor vB = componentVelocity(PB, ez);\n"
                             "sensor iB = integral(vB);\n";
    struct Case {
        const char* events;
        double height;
        bool stops;
        bool releases;
    };
    const Case cases[] = {
        {"reform halt = stop();\nevent e = reformsBySensor(list(halt), zA, 1.2 [m]);\n", 1.2, true, false},
        {"reform halt = stop();\nevent e = reformsBySensor(list(halt), zA, -0.5 [m], ratio = multiply:);\n", -0.5, true,
         false},
        {"reform noop = eventsOff(list());\nevent e = reformsBySensor(list(noop), zA, 0.7 [m], ratio = multiply:);\n",
         0.7, false, false},
        {"reform cut = jointsDelete(list(hold));\nevent e = reformsBySensor(list(cut), zA, 1.5 [m]);\n", 1.5, false,
         true},
    };
    for (const char* method :
         {"constRK4(1 [s], 0.01 [s])", "autoRKF5(1 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-9, 1e-9)"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(method) + "\n" + c.events);
            SetUp();
            ASSERT_TRUE(Run(testmodels::Drop(fall + c.events, method), {"zA", "zB", "iB"})) << Text();
            const double t1 = std::sqrt(2 * (2 - c.height) / kG);
            const std::vector<double> times = FiringTimes("e");
            ASSERT_EQ(times.size(), 1u) << Text();
            EXPECT_NEAR(times[0], t1, 2e-6);
            if (c.stops) {
                EXPECT_NEAR(currentModelTime, t1, 2e-6);
                EXPECT_NEAR(frames.times.back(), t1, 2e-6);
                EXPECT_NEAR(frames.values.back()[0], c.height, 1e-5);
            } else {
                EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
            }
            for (std::size_t i = 0; i < frames.times.size(); ++i) {
                const double t = frames.times[i];
                EXPECT_NEAR(frames.values[i][0], 2 - kG * t * t / 2, 1e-6) << t;
                const double fall = c.releases && t > t1 ? t - times[0] : 0.0;
                EXPECT_NEAR(frames.values[i][1], 2 - kG * fall * fall / 2, 1e-5) << t;
                EXPECT_NEAR(frames.values[i][2], -kG * fall * fall / 2, 1e-5) << t;
            }
            TearDown();
        }
    // Held to the ground where it crosses 1.5 m and let go at 0.7 s, the ball stands at 1.5 m and falls from rest
    // from there: 1.5 - g (t - 0.7)^2 / 2.
    for (const char* method : {"constRK4(1 [s], 0.01 [s])", "autoRKF5(1 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-9, 1e-9)",
                               "constPARK(1 [s], 0.001 [s], 4)"}) {
        SCOPED_TRACE(method);
        SetUp();
        ASSERT_TRUE(Run(testmodels::Drop(fall + "reform grip = fixingBodies(list(base, A));\n"
                                                "event e = reformsBySensor(list(grip), zA, 1.5 [m]);\n"
                                                "reform loose = unFixingBodies(grip);\n"
                                                "event go = reformsBySensor(list(loose), time, 0.7 [s]);\n",
                                         method),
                        {"zA"}))
            << Text();
        const double t1 = std::sqrt(1 / kG);
        ASSERT_EQ(FiringTimes("e").size(), 1u) << Text();
        EXPECT_NEAR(FiringTimes("e")[0], t1, 2e-6);
        ASSERT_EQ(FiringTimes("go").size(), 1u) << Text();
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            // The frames before and after the grip both stand at its instant.
            const double expected = t < t1 - 1e-6 ? 2 - kG * t * t / 2
                                    : t <= 0.7    ? 1.5
                                                  : 1.5 - kG * (t - 0.7) * (t - 0.7) / 2;
            EXPECT_NEAR(frames.values[i][0], expected, 1e-5) << t;
        }
        TearDown();
    }
}

// The pendulum let go at theta0 passes the angle phi from the downward vertical (|phi| < theta0), its hinge angle
// phi - theta0, first at t1 = tau (K(k) - F(psi, k)), tau = sqrt(I / (m g L)), k = sin(theta0 / 2),
// sin(psi) = sin(phi / 2) / k (an incomplete elliptic integral), and, the swing being even about its turning
// points, again at T - t1, T + t1, 2T - t1. An event on the hinge angle that fires every time fires at each.
TEST_F(EventSweepRun, CrossingsOfAWideSwingLieAtTheEllipticIntegralsTimes)
{
    const double tau = std::sqrt(1.001 / kG);
    for (const double degrees : {30.0, 90.0, 170.0})
        for (const double share : {0.25, 0.5, 1.0, 1.6})
            for (const char* method : {"constRK4", "autoRKF5"}) {
                const double theta0 = degrees * kPi / 180;
                const double k = std::sin(theta0 / 2);
                const double period = PendulumPeriod(theta0);
                const double level = -share * theta0;
                const double phi = theta0 + level;
                const double psi = std::asin(std::sin(phi / 2) / k);
                const double t1 =
                    tau * (gsl_sf_ellint_Kcomp(k, GSL_PREC_DOUBLE) - gsl_sf_ellint_F(psi, k, GSL_PREC_DOUBLE));
                const double end = 2.1 * period;
                const std::string command =
                    std::string(method) == "constRK4"
                        ? "constRK4(" + std::to_string(end) + " [s], 0.001 [s])"
                        : "autoRKF5(" + std::to_string(end) + " [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-11, 1e-11)";
                SCOPED_TRACE(std::to_string(degrees) + " deg " + std::to_string(share) + " " + method);
                SetUp();
                char text[64];
                std::snprintf(text, sizeof text, "%.17g", level);
                ASSERT_TRUE(
                    Run(testmodels::Pendulum()
                            .Swung(theta0)
                            .Tail("reform noop = eventsOff(list());\n"
                                  "event pass = reformsBySensor(list(noop), hinge.gamma, " +
                                  std::string(text) + " [rad], ratio = multiply:);\ncommand run = " + command + ";\n")
                            .Text(),
                        {"hinge.gamma"}))
                    << Text();
                const std::vector<double> expected = {t1, period - t1, period + t1, 2 * period - t1};
                const std::vector<double> times = FiringTimes("pass");
                ASSERT_EQ(times.size(), expected.size()) << Text();
                for (std::size_t i = 0; i < times.size(); ++i)
                    EXPECT_NEAR(times[i], expected[i], 2e-6) << i;
                TearDown();
            }
}

// Signals of the time alone turn where their closed forms say, on the points of the steps or between them:
// sin(pi t) at 0.5, 1.5, 2.5 s, cos(pi t) at 1, 2, 3 s (whole steps of 0.01, 0.1 and 0.25 s), sin 2t at pi/4 and
// 3 pi/4; an extremum event fires once at each turning point of its kind, within the location's tolerance and
// the printed microseconds, under every method.
TEST_F(EventSweepRun, TurningPointsOfSignalsOfTheTimeOnAndBetweenTheSteps)
{
    const std::string world = "body base = body();\n"
                              "body A = body();\n"
                              "point O = point(0 [m], 0 [m], 0 [m]);\n"
                              "body base < (O);\n"
                              "point PA = point(0 [m], 0 [m], 2 [m]);\n"
                              "node cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "tensor iA = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                              "MIP mA = massNode(cA, 1 [kg], iA);\n"
                              "body A < (PA, cA, mA);\n"
                              "set ground = base;\n";
    struct Signal {
        const char* text;
        std::vector<double> maxima, minima;
    };
    const Signal signals[] = {
        {"sin(time * 3.14159265358979 [rad/s])", {0.5, 2.5}, {1.5}},
        {"cos(time * 3.14159265358979 [rad/s])", {2}, {1, 3}},
        {"sin(time * 2 [rad/s])", {kPi / 4}, {3 * kPi / 4}},
    };
    for (const Signal& signal : signals)
        for (const char* method :
             {"constRK4(3.2 [s], 0.01 [s])", "constRK4(3.2 [s], 0.25 [s])", "constRK4(3.2 [s], 0.1 [s])",
              "autoRKF5(3.2 [s], 0.01 [s], 1e-7 [s], 0.1 [s], 1e-9, 1e-9)", "constGear(3.2 [s], 0.01 [s], 4)",
              "constPARK(3.2 [s], 0.01 [s], 4)", "implicitEULER(3.2 [s], 0.01 [s])",
              "explicitEULER(3.2 [s], 0.01 [s])"})
            for (const char* kind : {"maximum:", "minimum:", "any:"}) {
                SCOPED_TRACE(std::string(signal.text) + " " + method + " " + kind);
                SetUp();
                ASSERT_TRUE(Run(world + "sensor s = " + signal.text +
                                    ";\nreform noop = eventsOff(list());\nevent e = extremum(list(noop), s, " + kind +
                                    ", ratio = multiply:);\ncommand run = " + method + ";\n",
                                {"s"}))
                    << Text();
                std::vector<double> expected;
                if (kind[0] != 'm' || kind[1] == 'a')
                    expected.insert(expected.end(), signal.maxima.begin(), signal.maxima.end());
                if (kind[0] != 'm' || kind[1] == 'i')
                    expected.insert(expected.end(), signal.minima.begin(), signal.minima.end());
                std::sort(expected.begin(), expected.end());
                const std::vector<double> times = FiringTimes("e");
                ASSERT_EQ(times.size(), expected.size()) << Text();
                for (std::size_t i = 0; i < times.size(); ++i)
                    EXPECT_NEAR(times[i], expected[i], 2e-6) << i;
                TearDown();
            }
    // Within one step of 0.13 s sin(pi t) rises into the level 0.999, turns at 0.5 s and falls out of it again, while
    // cos(pi t) passes 0: each event fires at its own instant, the crossings where the value enters the band of
    // (|level| + 1) 1e-6 around its level, in whichever order the model lists them.
    for (const char* method :
         {"constRK4(2.2 [s], 0.13 [s])", "autoRKF5(2.2 [s], 0.13 [s], 1e-7 [s], 0.13 [s], 1e-9, 1e-9)",
          "constGear(2.2 [s], 0.13 [s], 4)"})
        for (const bool turnFirst : {true, false}) {
            SCOPED_TRACE(std::string(method) + (turnFirst ? " turn first" : " turn last"));
            SetUp();
            const std::string turn = "event top = extremum(list(noop), s, any:, ratio = multiply:);\n";
            const std::string rest = "event cross = reformsBySensor(list(noop), s, 0.999, ratio = multiply:);\n"
                                     "event zero = reformsBySensor(list(noop), c, 0, ratio = multiply:);\n";
            ASSERT_TRUE(Run(world +
                                "sensor s = sin(time * 3.14159265358979 [rad/s]);\n"
                                "sensor c = cos(time * 3.14159265358979 [rad/s]);\n"
                                "reform noop = eventsOff(list());\n" +
                                (turnFirst ? turn + rest : rest + turn) + "command run = " + method + ";\n",
                            {}))
                << Text();
            const double rising = std::asin(0.999 - 1.999e-6) / kPi, falling = 1 - std::asin(0.999 + 1.999e-6) / kPi;
            const double off = 1e-6 / kPi;
            const std::vector<std::pair<const char*, std::vector<double>>> expected = {
                {"top", {0.5, 1.5}}, {"cross", {rising, falling}}, {"zero", {0.5 - off, 1.5 - off}}};
            for (const auto& [name, want] : expected) {
                const std::vector<double> times = FiringTimes(name);
                ASSERT_EQ(times.size(), want.size()) << name << "\n" << Text();
                for (std::size_t i = 0; i < want.size(); ++i)
                    EXPECT_NEAR(times[i], want[i], 2e-6) << name << " " << i;
            }
            TearDown();
        }
}

// The same swing through the band of hinge angles [-1.5 theta0, -0.5 theta0] and past its lower end: the interval
// event performs its second reform (counted by "ins") where the angle enters the band, through either end, and its
// first ("outs") where it leaves it, at the crossing times of the two ends; the point switch at the lower end
// performs its first reform ("ups") on the way up and its second ("downs") on the way down. Kinds that fire on
// the way through the band fire where the angle leaves it, a band of (|level| + 1) 1e-6 rad past the level.
TEST_F(EventSweepRun, AWideSwingEntersAndLeavesABandOfAnglesAtTheEllipticIntegralsTimes)
{
    const double tau = std::sqrt(1.001 / kG);
    for (const double degrees : {30.0, 170.0})
        for (const char* method : {"constRK4", "autoRKF5"}) {
            SCOPED_TRACE(std::to_string(degrees) + " deg " + method);
            const double theta0 = degrees * kPi / 180;
            const double k = std::sin(theta0 / 2);
            const double period = PendulumPeriod(theta0);
            // The first time the angle passes the level, and its rate there.
            const auto first = [&](double level) {
                const double psi = std::asin(std::sin((theta0 + level) / 2) / k);
                return tau * (gsl_sf_ellint_Kcomp(k, GSL_PREC_DOUBLE) - gsl_sf_ellint_F(psi, k, GSL_PREC_DOUBLE));
            };
            const auto rate = [&](double level) {
                return std::sqrt(2 * kG * (std::cos(theta0 + level) - std::cos(theta0)) / 1.001);
            };
            const double a = -1.5 * theta0, b = -0.5 * theta0;
            const double ta = first(a), tb = first(b);
            const double late = std::max((std::abs(a) + 1) * 1e-6 / rate(a), (std::abs(b) + 1) * 1e-6 / rate(b));
            const double end = 2.1 * period;
            const std::string command =
                std::string(method) == "constRK4"
                    ? "constRK4(" + std::to_string(end) + " [s], 0.001 [s])"
                    : "autoRKF5(" + std::to_string(end) + " [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-11, 1e-11)";
            SetUp();
            char la[64], lb[64];
            std::snprintf(la, sizeof la, "%.17g", a);
            std::snprintf(lb, sizeof lb, "%.17g", b);
            ASSERT_TRUE(Run(testmodels::Pendulum()
                                .Swung(theta0)
                                .Extra("sensor ins = var(0);\nsensor outs = var(0);\nsensor ups = var(0);\n"
                                       "sensor downs = var(0);\nsensor ins1 = ins + 1;\nsensor outs1 = outs + 1;\n"
                                       "sensor ups1 = ups + 1;\nsensor downs1 = downs + 1;\n")
                                .Tail("reform enter = updateSensor(ins, ins1);\n"
                                      "reform leave = updateSensor(outs, outs1);\n"
                                      "reform rise = updateSensor(ups, ups1);\n"
                                      "reform sink = updateSensor(downs, downs1);\n"
                                      "event band = intervalSwitchM(leave, enter, hinge.gamma, " +
                                      std::string(la) + " [rad], " + lb +
                                      " [rad]);\n"
                                      "event low = pointSwitchM(rise, sink, hinge.gamma, " +
                                      la +
                                      " [rad]);\n"
                                      "command run = " +
                                      command + ";\n")
                                .Text(),
                            {"ins", "outs", "ups", "downs"}))
                << Text();
            const std::vector<double> band = {tb,          ta,          period - ta,     period - tb,
                                              period + tb, period + ta, 2 * period - ta, 2 * period - tb};
            const std::vector<double> low = {ta, period - ta, period + ta, 2 * period - ta};
            const std::vector<double> bandTimes = FiringTimes("band"), lowTimes = FiringTimes("low");
            ASSERT_EQ(bandTimes.size(), band.size()) << Text();
            for (std::size_t i = 0; i < band.size(); ++i)
                EXPECT_NEAR(bandTimes[i] - band[i], late / 2, late / 2 + 2e-6) << i;
            ASSERT_EQ(lowTimes.size(), low.size()) << Text();
            for (std::size_t i = 0; i < low.size(); ++i)
                EXPECT_NEAR(lowTimes[i] - low[i], late / 2, late / 2 + 2e-6) << i;
            ASSERT_FALSE(frames.values.empty());
            EXPECT_EQ(frames.values.back(), (std::vector<double>{4, 4, 2, 2}));
            TearDown();
        }
}

}  // namespace
