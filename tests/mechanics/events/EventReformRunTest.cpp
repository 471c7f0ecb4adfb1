// Events, reforms, conditions and signal sensors in dynamic runs of a falling ball and a mass on a spring,
// under every integrator, against closed forms: crossings, welds, mass and force changes, integrals reset
// and variables set by events, condition changes that give the start, and the angle sequences of a
// spinning ball; and the text of events and reforms written back.
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/dmsJoint.h"
#include "mechanics/reforms/ReformBodies.h"
#include "model/core/CoreServices.h"
#include "model/values/dmsSensorConst.h"
#include "tests/mechanics/events/DropText.h"
#include "tests/mechanics/events/MethodRoots.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

constexpr double kG = 9.80665;

using testmodels::Drop;

class EventReformRun : public sensorrun::LoggedRunTest {
protected:
    std::vector<LogMessage> Messages(int group, int code) const
    {
        std::vector<LogMessage> out;
        for (const LogMessage& e : Entries())
            if (e.group == group && e.code == code)
                out.push_back(e);
        return out;
    }
    std::vector<double> FiringTimes() const
    {
        std::vector<double> times;
        for (const LogMessage& e : Messages(23, 5))
            if (e.args.size() == 2)
                times.push_back(std::stod(e.args[1]));
        return times;
    }
};

const char* kMethods[] = {"constRK4(2 [s], 0.01 [s])",
                          "implicitEULER(2 [s], 0.00001 [s])",
                          "constGear(2 [s], 0.01 [s], 4)",
                          "constPARK(2 [s], 0.01 [s], 4)",
                          "autoPARK(2 [s], 0.01 [s], 4, 1e-7 [s], 0.01 [s], 1e-6, 1e-6)",
                          "autoRKF5(2 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)",
                          "explicitEULER(2 [s], 0.001 [s])"};

TEST_F(EventReformRun, FallingBodyCrossesAHeight)
{
    for (const char* m : kMethods) {
        for (double h : {1.0, -3.0}) {
            SCOPED_TRACE(std::string(m) + " h=" + std::to_string(h));
            SetUp();
            const std::string target = std::to_string(h);
            ASSERT_TRUE(Run(Drop("reform halt = stop();\n"
                                 "event cross = reformsBySensor(list(halt), zA, " +
                                     target + " [m]);\n",
                                 m),
                            {"zA"}))
                << Text();
            const double t = std::sqrt(2 * (2 - h) / kG);
            const auto times = FiringTimes();
            ASSERT_EQ(times.size(), 1u) << Text();
            // Euler's first-order error moves the crossing by about half a step.
            const double tol = std::string(m).find("EULER(2 [s], 0.001") != std::string::npos ? 6e-4
                               : std::string(m).find("EULER") != std::string::npos            ? 6e-6
                                                                                              : 2e-6;
            EXPECT_NEAR(times[0], t, tol);
            EXPECT_NEAR(currentModelTime, t, tol);
            TearDown();
        }
    }
}

TEST_F(EventReformRun, PointSwitchDownwardPerformsTheSecond)
{
    ASSERT_TRUE(Run(Drop("reform halt = stop();\n"
                         "reform noop = eventsOff(list());\n"
                         "event pass = pointSwitchM(noop, halt, zA, 1 [m]);\n",
                         "constRK4(2 [s], 0.01 [s])"),
                    {"zA"}))
        << Text();
    EXPECT_NEAR(currentModelTime, std::sqrt(2 / kG), 2e-6);
}

// The ball falls past 1.95 m within the first step of 0.2 s: at sqrt(2 0.05 / g) under the explicit
// Runge-Kutta methods, which follow the fall exactly, and at sqrt(0.05 / g) under implicit Euler, whose
// step h from rest reaches 2 - g h^2. A crossing, a downward switch and an interval entered from above
// stop the run there, each within the switch band (3e-6 m, 3e-6 s of fall) and the event time tolerance.
TEST_F(EventReformRun, ACrossingWithinTheFirstStepFires)
{
    struct Method {
        const char* command;
        double t;
    };
    const Method methods[] = {{"constRK4(0.5 [s], 0.2 [s])", std::sqrt(0.1 / kG)},
                              {"autoRKF5(0.5 [s], 0.2 [s], 1e-7 [s], 0.2 [s], 1e-8, 1e-8)", std::sqrt(0.1 / kG)},
                              {"implicitEULER(0.5 [s], 0.2 [s])", std::sqrt(0.05 / kG)}};
    for (const Method& m : methods) {
        for (const char* event : {"reformsBySensor(list(halt), zA, 1.95 [m])", "pointSwitchM(noop, halt, zA, 1.95 [m])",
                                  "intervalSwitchM(noop, halt, zA, 1.9 [m], 1.95 [m])"}) {
            SCOPED_TRACE(std::string(m.command) + " " + event);
            SetUp();
            ASSERT_TRUE(Run(Drop(std::string("reform halt = stop();\nreform noop = eventsOff(list());\nevent pass = ") +
                                     event + ";\n",
                                 m.command),
                            {"zA"}))
                << Text();
            ASSERT_EQ(FiringTimes().size(), 1u) << Text();
            EXPECT_NEAR(FiringTimes()[0], m.t, 6e-6);
            EXPECT_NEAR(currentModelTime, m.t, 6e-6);
            TearDown();
        }
    }
}

// B is let go at 0.2 s; at 0.5 s both are welded into one body that keeps their linear and angular
// momentum: its centre of mass falls on from (A + 3 B) / 4 with the mean velocity, and it turns at
// omega = L / I about that centre, with L and I of the two masses at the weld.
TEST_F(EventReformRun, WeldingTwoFallingBodiesKeepsTheirMomentum)
{
    const double vA = -kG * 0.5, vB = -kG * 0.3;
    const double zA = 2 - kG * 0.25 / 2, zB = 2 - kG * 0.09 / 2;
    const double vc = (vA + 3 * vB) / 4, zc = (zA + 3 * zB) / 4;
    // About the centre: A at (-0.75, zA - zc), B at (0.25, zB - zc); both nodes add 1e-2 kg m2.
    const double inertia = 0.75 * 0.75 + (zA - zc) * (zA - zc) + 3 * (0.25 * 0.25 + (zB - zc) * (zB - zc)) + 0.02;
    const double momentum = -(-0.75 * vA + 3 * 0.25 * vB);
    const double spin = momentum * momentum / (2 * inertia);
    for (const char* m : kMethods) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Drop("reform letB = jointsDelete(list(hold));\n"
                             "event freeB = reformsBySensor(list(letB), time, 0.2 [s]);\n"
                             "reform weld = fixingBodies(list(A, B));\n"
                             "event join = reformsBySensor(list(weld), time, 0.5 [s]);\n"
                             "sensor vA = componentVelocity(PA, ez);\n"
                             "sensor vB = componentVelocity(PB, ez);\n"
                             "sensor ke = kEnergy();\n",
                             m),
                        {"zA", "zB", "vA", "vB", "ke"}))
            << Text();
        ASSERT_FALSE(frames.values.empty());
        const bool euler = std::string(m).find("EULER") != std::string::npos;
        const double tol = euler ? 2e-2 : 5e-5;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            if (t < 0.5 + 1e-9)
                continue;
            SCOPED_TRACE(t);
            const auto& v = frames.values[i];
            const double dt = t - 0.5;
            const double vcNow = vc - kG * dt;
            EXPECT_NEAR((v[0] + 3 * v[1]) / 4, zc + vc * dt - kG * dt * dt / 2, tol);
            EXPECT_NEAR((v[2] + 3 * v[3]) / 4, vcNow, tol);
            EXPECT_NEAR(v[4], 2 * vcNow * vcNow + spin, euler ? 1.0 : 1e-4);
        }
        TearDown();
    }
}

// Signal sensors of the time in a run: integral of sin, numerical derivative of t^3, mean, delay, previous
// value, running maxima.
TEST_F(EventReformRun, SignalSensorsOfTheTime)
{
    for (const char* m : kMethods) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Drop("sensor s = sin(time * 1 [rad/s]);\n"
                             "sensor I = integral(s);\n"
                             "sensor c = time * time * time;\n"
                             "sensor nd = numDerivative(c);\n"
                             "sensor mean = sensorMean(s, 0.5 [s]);\n"
                             "sensor del = sensorDelay(s, 0.3 [s]);\n"
                             "sensor pv = prevValue(s);\n"
                             "sensor mx = maxAbs(s);\n"
                             "list L = list(s, zA);\n"
                             "sensor cm = currentMax(list(zA, zB));\n",
                             m),
                        {"s", "I", "nd", "mean", "del", "pv", "mx", "cm"}))
            << Text();
        ASSERT_GT(frames.times.size(), 10u);
        double err[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        double seen = 0;
        int invalid[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (std::size_t i = 1; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            const auto& v = frames.values[i];
            for (int k = 0; k < 8; ++k)
                invalid[k] += !frames.valid[i][k];
            seen = std::max(seen, std::fabs(std::sin(t)));
            const double t0 = frames.times[i - 1];
            const double want[8] = {std::sin(t),
                                    1 - std::cos(t),
                                    (t * t * t - t0 * t0 * t0) / (t - t0),
                                    t > 0.5 ? (std::cos(t - 0.5) - std::cos(t)) / 0.5 : (1 - std::cos(t)) / t,
                                    t > 0.3 ? std::sin(t - 0.3) : 0.0,
                                    std::sin(t0),
                                    v[6] < seen ? seen : (v[6] > 1 ? 2.0 : v[6]),
                                    2.0};
            // The mean over the first steps divides the integral's start-up error by a short time.
            for (int k = 0; k < 8; ++k)
                if (k != 3 || t > 0.05)
                    err[k] = std::max(err[k], std::fabs(v[k] - want[k]));
        }
        // The integral and the mean carry the method's own error: Euler's first order, the multistep
        // methods' start-up at lower order.
        const std::string method(m);
        const double integration =
            method.find("EULER") != std::string::npos                                               ? 6e-4
            : method.find("RK4(") != std::string::npos || method.find("RKF5(") != std::string::npos ? 1e-10
                                                                                                    : 1e-4;
        const double limits[8] = {1e-12, integration, 1e-9, 2 * integration, 1e-5, 1e-12, 1e-12, 1e-7};
        for (int k = 0; k < 8; ++k) {
            EXPECT_LT(err[k], limits[k]) << k;
            EXPECT_EQ(invalid[k], 0) << k;
        }
        TearDown();
    }
}

}  // namespace

#include "tests/mechanics/MechanicsEnvironment.h"
#include "tests/model/writer/WriterFixture.h"

namespace {
TEST(EventReformWriter, EventsReformsAndSensorsAreWrittenBack)
{
    const std::string text = Drop("reform halt = stop();\n"
                                  "reform letB = jointsDelete(list(hold));\n"
                                  "reform holdOn = jointsOn(list(hold));\n"
                                  "reform weld = fixingBodies(list(A, B));\n"
                                  "reform unweld = unFixingBodies(weld);\n"
                                  "reform toG = fixingGround(list(A));\n"
                                  "reform heavier = changeMass(mp, addMass:, 2 [kg]);\n"
                                  "reform later = changeTime(3 [s]);\n"
                                  "color red = RGB(255, 0, 0);\n"
                                  "reform paint = changeColor(list(A), red);\n"
                                  "sensor s = sin(time * 1 [rad/s]);\n"
                                  "sensor I = integral(s);\n"
                                  "reform zero = integralsNull(list(I));\n"
                                  "sensor v = var(1 [m]);\n"
                                  "reform upd = updateSensor(v, zA);\n"
                                  "reform all = complex(list(halt, zero));\n"
                                  "event e1 = reformsBySensor(list(halt), zA, 1 [m], ratio = multiply:, gauge = "
                                  "list(zA, zB), timer = timerOn:, work = off:);\n"
                                  "event e2 = pointSwitchM(halt, letB, zA, 1 [m]);\n"
                                  "event e3 = intervalSwitchM(halt, letB, zA, 0.5 [m], 1 [m], work = off:);\n"
                                  "event e4 = extremum(list(halt), zA, maximum:, ratio = single:);\n"
                                  "event e5 = regularEvent(list(halt), time, 1 [s], 0.5 [s]);\n"
                                  "reform evOn = eventsOn(list(e1, e2));\n"
                                  "reform evOff = eventsOff(list(e3));\n"
                                  "sensor nd = numDerivative(zA, stepsN = 3);\n"
                                  "sensor mean = sensorMean(s, 0.5 [s]);\n"
                                  "sensor del = sensorDelay(s, 0.3 [s]);\n"
                                  "sensor pv = prevValue(s);\n"
                                  "sensor mx = maxAbs(s);\n"
                                  "sensor mn = min(s);\n"
                                  "sensor cmax = currentMax(list(zA, zB));\n"
                                  "sensor cmin = currentMin(list(zA, zB));\n"
                                  "sensor ke = kEnergy();\n"
                                  "sensor_array turn = orientation(cA, cB, axisZ:, axisY:, axisX:);\n",
                                  "constRK4(2 [s], 0.01 [s])");
    std::string withMass = text.substr(0, text.find("command run"));
    withMass.replace(withMass.find("body A < (PA, cA, mA);"), 22,
                     "MIP mp = massPoint(PA, 1 [kg]);\nbody A < (PA, cA, mA, mp);");
    ReadModel model;
    ASSERT_EQ(model.Read(withMass), 0);
    bool ok = false;
    const std::string written = model.Write(&ok);
    ASSERT_TRUE(ok);
    ReadModel again;
    ASSERT_EQ(again.Read(written), 0) << written;
    EXPECT_EQ(again.Write(), written);
}
}  // namespace

namespace {

// The spring model of the sensor runs with "x", the mass's place along the spring, and a 1 kg point mass
// "pm" on the mass besides its 1 kg bob: x = 0.5 + 0.01 cos(w t) with w = sqrt(100 / 2).
std::string Spring(const std::string& extra, const std::string& command = "constRK4(2 [s], 0.001 [s])")
{
    std::string text = sensorrun::SpringText("sensor x = bodyDisplacement(base, anchor, ex, mass, end);\n"
                                             "sensor vx = transVelocity(base, ex, mass, end);\n" +
                                             extra);
    text.replace(text.find("body mass < (end, cm, bob);"), 27,
                 "MIP pm = massPoint(end, 1 [kg]);\nbody mass < (end, cm, bob, pm);");
    text.replace(text.find("command run = constRK4(0.3 [s], 0.01 [s]);"), 43, "command run = " + command + ";");
    return text;
}

const double kW1 = std::sqrt(50.0);

TEST_F(EventReformRun, SpringCrossingsFireEveryTimeWithMultiply)
{
    ASSERT_TRUE(Run(Spring("reform noop = eventsOff(list());\n"
                           "event mid = reformsBySensor(list(noop), x, 0.5 [m], ratio = multiply:);\n"
                           "event once = reformsBySensor(list(noop), x, 0.505 [m]);\n"),
                    {"x"}))
        << Text();
    const auto times = FiringTimes();
    // x = 0.5 at (2k + 1) pi / (2 w); x = 0.505 at acos(0.5) / w once.
    std::vector<double> want;
    const double pi = std::acos(-1.0);
    want.push_back(std::acos(0.5) / kW1);
    for (int k = 0; (2 * k + 1) * pi / (2 * kW1) < 2; ++k)
        want.push_back((2 * k + 1) * pi / (2 * kW1));
    std::sort(want.begin(), want.end());
    ASSERT_EQ(times.size(), want.size()) << Text();
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(times[i], want[i], 2.6e-5) << i;
}

// The point mass goes from 1 kg to 3 kg as the mass passes the middle on its way in: the speed there
// stays, so the swing goes on with w2 = sqrt(100 / 4) and the amplitude 0.01 w1 / w2.
TEST_F(EventReformRun, AMassChangedAtTheMiddleSwingsOnWithTheNewFrequency)
{
    for (const char* command :
         {"constRK4(2 [s], 0.001 [s])", "constGear(2 [s], 0.001 [s], 4)", "implicitEULER(2 [s], 0.00001 [s])"}) {
        SCOPED_TRACE(command);
        SetUp();
        ASSERT_TRUE(Run(Spring("reform heavier = changeMass(pm, setMass:, 3 [kg]);\n"
                               "event mid = reformsBySensor(list(heavier), x, 0.5 [m]);\n"
                               "sensor ke = kEnergy();\n",
                               command),
                        {"x", "vx", "ke"}))
            << Text();
        const double pi = std::acos(-1.0);
        ASSERT_EQ(FiringTimes().size(), 1u);
        // The crossing is taken where x enters the switch band 0.5 +- 1.5e-6 m, at the speed 0.0707 m/s.
        EXPECT_NEAR(FiringTimes()[0], pi / (2 * kW1) - 1.5e-6 / (0.01 * kW1), 5e-6);
        const double t1 = pi / (2 * kW1), w2 = 5.0, a2 = 0.01 * kW1 / w2;
        double err = 0, errV = 0, errE = 0;
        const bool euler = std::string(command).find("EULER") != std::string::npos;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            const auto& v = frames.values[i];
            const double x = t < t1 ? 0.5 + 0.01 * std::cos(kW1 * t) : 0.5 - a2 * std::sin(w2 * (t - t1));
            const double vx = t < t1 ? -0.01 * kW1 * std::sin(kW1 * t) : -a2 * w2 * std::cos(w2 * (t - t1));
            const double m = t < t1 ? 2.0 : 4.0;
            err = std::max(err, std::fabs(v[0] - x));
            errV = std::max(errV, std::fabs(v[1] - vx));
            if (std::fabs(t - t1) > 1e-4)
                errE = std::max(errE, std::fabs(v[2] - m * vx * vx / 2));
        }
        EXPECT_LT(err, euler ? 2e-5 : 2e-6);
        EXPECT_LT(errV, euler ? 2e-4 : 1e-5);
        EXPECT_LT(errE, euler ? 2e-5 : 1e-6);
        TearDown();
    }
}

// The spring is switched off as the mass passes the middle: it flies on at the speed it had there.
TEST_F(EventReformRun, ASpringSwitchedOffLeavesTheMassAtItsSpeed)
{
    for (const char* command : {"constRK4(1 [s], 0.001 [s])", "constPARK(1 [s], 0.001 [s], 4)",
                                "autoPARK(1 [s], 0.001 [s], 4, 1e-7 [s], 0.01 [s], 1e-6, 1e-6)"}) {
        SCOPED_TRACE(command);
        SetUp();
        ASSERT_TRUE(Run(Spring("reform loose = forcesOff(list(S));\n"
                               "event mid = reformsBySensor(list(loose), x, 0.5 [m]);\n",
                               command),
                        {"x", "vx"}))
            << Text();
        const double pi = std::acos(-1.0);
        const double t1 = pi / (2 * kW1), v1 = -0.01 * kW1;
        double err = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            if (t > t1 + 1e-6)
                err = std::max(err, std::fabs(frames.values[i][0] - (0.5 + v1 * (t - t1))) +
                                        std::fabs(frames.values[i][1] - v1));
        }
        EXPECT_LT(err, 1e-5);
        EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
        TearDown();
    }
}

// A regular event on the height of the falling ball: at 1.5 m, then every 0.5 m lower.
TEST_F(EventReformRun, ARegularEventOnAHeightFiresAtEveryStepOfIt)
{
    ASSERT_TRUE(Run(Drop("reform noop = eventsOff(list());\n"
                         "event every = regularEvent(list(noop), zA, 1.5 [m], -0.5 [m]);\n",
                         "constRK4(1 [s], 0.01 [s])"),
                    {"zA"}))
        << Text();
    const auto times = FiringTimes();
    // z = 2 - g t^2 / 2 down to 2 - g / 2 = -2.9 at 1 s: 1.5, 1, ..., -2.5.
    ASSERT_EQ(times.size(), 9u) << Text();
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], std::sqrt(2 * (0.5 + 0.5 * i) / kG), 2e-6) << i;
}

// The extremum event on the spring: minima of x at (2k + 1) pi / w, maxima at 2 k pi / w (k > 0), with
// x = 0.49 and 0.51 there. With the switch band narrowed to 1e-10 m the value leaves it sqrt(2e-10 / 0.5)
// = 2e-5 s after an extremum, within every step taken here, and each firing lies at the extremum within the
// event time tolerance 1e-6 s and the method's error: Gear's second-order formula turns at
// k pi / w' with w' the phase of the principal root of (3/2 - i w h) z^2 - 2 z + 1/2 = 0 over h, the
// adaptive multistep method, started afresh after every event, at its tolerance 1e-8 drifts by some 1e-5 s.
TEST_F(EventReformRun, ExtremaOfTheSpring)
{
    const double kept = calcSettings().precisionP;
    calcSettings().precisionP = 1e-10;
    const double pi = std::acos(-1.0);
    const auto gearFrequency = [](double w, double h) {
        const std::complex<double> a(1.5, -w * h), b(-2), c(0.5);
        const std::complex<double> root = std::sqrt(b * b - 4.0 * a * c);
        const std::complex<double> z1 = (-b + root) / (2.0 * a), z2 = (-b - root) / (2.0 * a);
        return std::arg(std::abs(z1) > std::abs(z2) ? z1 : z2) / h;
    };
    struct Case {
        const char* command;
        double w;
        double tolerance;
        double valueTolerance;
    };
    for (const Case& c : {Case{"constRK4(2 [s], 0.01 [s])", kW1, 2e-6, 1e-7},
                          Case{"autoRKF5(2 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)", kW1, 2e-6, 1e-7},
                          Case{"constGear(2 [s], 0.001 [s], 4)", gearFrequency(kW1, 0.001), 2e-6, 1e-7},
                          Case{"autoPARK(2 [s], 0.01 [s], 4, 1e-7 [s], 0.01 [s], 1e-8, 1e-8)", kW1, 3e-5, 5e-7}}) {
        for (const char* kind : {"minimum:", "maximum:", "any:"}) {
            SCOPED_TRACE(std::string(c.command) + " " + kind);
            SetUp();
            ASSERT_TRUE(Run(Spring(std::string("reform noop = eventsOff(list());\n"
                                               "event ext = extremum(list(noop), x, ") +
                                       kind +
                                       ", ratio = multiply:, gauge = list(time, x));\n"
                                       "sensor at = 1 * ext.time;\nsensor kept = 1 * ext.x;\n",
                                   c.command),
                            {"at", "kept"}))
                << Text();
            const auto times = FiringTimes();
            std::vector<double> want;
            for (int k = 1; k * pi / c.w < 2; ++k)
                if (std::string(kind) == "any:" || (k % 2 == 1) == (std::string(kind) == "minimum:"))
                    want.push_back(k * pi / c.w);
            ASSERT_EQ(times.size(), want.size()) << Text();
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(times[i], want[i], c.tolerance + 1e-6) << i;  // the message's six decimals
            ASSERT_FALSE(frames.values.empty());
            ASSERT_TRUE(frames.valid.back()[0] && frames.valid.back()[1]);
            const int last = static_cast<int>(std::lround(frames.values.back()[0] * c.w / pi));
            EXPECT_NEAR(frames.values.back()[0], want.back(), c.tolerance);
            EXPECT_NEAR(frames.values.back()[1], last % 2 == 1 ? 0.49 : 0.51, c.valueTolerance);
            TearDown();
        }
    }
    calcSettings().precisionP = kept;
}

// The maxima of the spring's speed along ex, vx = -0.01 w sin(w t), and of the derivative of x lie at
// (3 pi / 2 + 2 k pi) / w, on the flat top of the speed (its curvature 0.01 w^3 = 3.5 m/s^3). The multistep
// methods with constant step turn there at the phase w' of the principal root z of their recurrence on
// y' = i w y over h: Gear's (3/2 - i w h) z^2 - 2 z + 1/2 = 0, Park's (10 - 6 i w h) z^3 - 15 z^2 + 6 z - 1 = 0,
// whose velocities follow their positions by the same factor i w (their damping moves a maximum by 1.2e-5 s at
// most, Gear's at 10 ms). The search within a step places each maximum there within the event time tolerance,
// that shift, the method's own offset of its turning points after the start-up by short steps (the minima of
// x lie within 5e-5 s of (2 k + 1) pi / w' at 10 ms) and the error of the polynomial of the past points between
// the step's ends in the slope of the flat top (Gear's quadratic: h^2 w / 2 of 10 ms, 3.5e-4 s, at most): not
// at the end of the step that holds it, 0.6 ms off at 1 ms and 7 to 13 ms off at 10 ms.
TEST_F(EventReformRun, SpeedMaximaOfTheSpringUnderTheMultistepMethodsLieOnTheirTop)
{
    const double kept = calcSettings().precisionP;
    calcSettings().precisionP = 1e-10;
    const double pi = std::acos(-1.0);
    const auto frequency = [](int method, double w, double h) {
        return std::arg(eventtest::MethodRoot(method, w, h)) / h;
    };
    struct Case {
        const char* command;
        int method;
        double step;
        double tolerance;
    };
    for (const Case& c :
         {Case{"constGear(2 [s], 0.001 [s], 4)", 4, 1e-3, 2e-5}, Case{"constGear(2 [s], 0.01 [s], 4)", 4, 1e-2, 2e-4},
          Case{"constPARK(2 [s], 0.001 [s], 4)", 5, 1e-3, 2e-5},
          Case{"constPARK(2 [s], 0.01 [s], 4)", 5, 1e-2, 2e-4}}) {
        for (const char* sensor : {"vx", "dx"}) {
            SCOPED_TRACE(std::string(c.command) + " " + sensor);
            SetUp();
            ASSERT_TRUE(Run(Spring(std::string("sensor dx = derivative(x);\n"
                                               "reform noop = eventsOff(list());\n"
                                               "event top = extremum(list(noop), ") +
                                       sensor + ", maximum:, ratio = multiply:);\n",
                                   c.command),
                            {"x"}))
                << Text();
            const double w = frequency(c.method, kW1, c.step);
            std::vector<double> want;
            for (int k = 0; (1.5 * pi + 2 * k * pi) / w < 2; ++k)
                want.push_back((1.5 * pi + 2 * k * pi) / w);
            const auto times = FiringTimes();
            ASSERT_EQ(times.size(), want.size()) << Text();
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_NEAR(times[i], want[i], c.tolerance + 1e-6) << i;  // the message's six decimals
            TearDown();
        }
    }
    calcSettings().precisionP = kept;
}

}  // namespace

#include "analysis/commands/dmsComCondChange.h"
#include "model/commands/dmsCommand.h"

namespace {

// A condition change throws the ball up at 5 m/s and turns it at 2 rad/s about y; the run from there
// finds the top at t = 5 / g, 2 + 25 / (2 g) high, with the ball's orientation angle about y at 2 t.
TEST_F(EventReformRun, AConditionChangeGivesTheStartForTheRun)
{
    ASSERT_EQ(
        Read(
            Drop("condition up = transVelocity(base, ez, A, PA, 5 [m/s], velComponents = oneComponent:, work = off:);\n"
                 "vector ey = vector(0, 1, 0);\n"
                 "body base < (ey);\n"
                 "condition spin = rotVelocity(base, ey, A, 2 [rad/s], velComponents = oneComponent:, work = off:);\n"
                 "scalar v5 = 5 [m/s];\nscalar w2 = 2 [rad/s];\n"
                 "com_condition c1 = condValue(up, v5);\n"
                 "com_condition c2 = condValue(spin, w2);\n"
                 "node g0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\nbody base < (g0);\n"
                 "sensor_array turn = orientation(g0, cA, axisY:, axisZ:, axisX:);\n"
                 "sensor rate = derivative(turn.fiI);\n"
                 "reform halt = stop();\n"
                 "event top = extremum(list(halt), zA, maximum:);\n"
                 "command change = condChange(list(c1, c2));\n",
                 "constRK4(2 [s], 0.001 [s])")),
        0)
        << Text();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    ASSERT_NE(change, nullptr);
    for (const char* name : {"zA", "turn.fiI", "rate"})
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(frames.sensors[0] && frames.sensors[1] && frames.sensors[2]);
    ASSERT_TRUE(store->FixModel()) << Text();
    ASSERT_TRUE(change->Execute()) << Text();
    std::vector<dmsSensor*> sensors = frames.sensors;
    frames = sensorrun::Frames();
    frames.sensors = sensors;
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Text();
    store->ReleaseModel();
    const auto times = FiringTimes();
    ASSERT_EQ(times.size(), 1u) << Text();
    // At the top itself, within the event time tolerance and the rounding of the logged time: the height leaves
    // the band 1e-6 of it 0.45 ms after it, and the step of 1 ms that passes it comes back by less.
    EXPECT_NEAR(times[0], 5 / kG, 1.5e-6);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], 2 + 5 * t - kG * t * t / 2, 1e-6);
        EXPECT_NEAR(frames.values[i][1], std::remainder(2 * t, 2 * std::acos(-1.0)), 1e-6);
        EXPECT_NEAR(frames.values[i][2], 2, 1e-6);
    }
}

}  // namespace

namespace {

using M3 = std::array<std::array<double, 3>, 3>;

M3 Mul(const M3& a, const M3& b)
{
    M3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                c[i][j] += a[i][k] * b[k][j];
    return c;
}

M3 Rot(int axis, double t)
{
    const double c = std::cos(t), s = std::sin(t);
    if (axis == 0)
        return M3{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    if (axis == 1)
        return M3{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
    return M3{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

// The turn by angle a about the unit axis n (Rodrigues).
M3 Turn(const double n[3], double a)
{
    const double c = std::cos(a), s = std::sin(a), v = 1 - c;
    return M3{{{c + n[0] * n[0] * v, n[0] * n[1] * v - n[2] * s, n[0] * n[2] * v + n[1] * s},
               {n[1] * n[0] * v + n[2] * s, c + n[1] * n[1] * v, n[1] * n[2] * v - n[0] * s},
               {n[2] * n[0] * v - n[1] * s, n[2] * n[1] * v + n[0] * s, c + n[2] * n[2] * v}}};
}

// The ball spun up to 2 rad/s about (1, 2, 3) by a condition change turns freely (its inertia is
// spherical): at every frame each of the twelve sequences gives three angles whose turns compose to the
// ball's turn, and their derivative sensors follow the central differences of the angles.
TEST_F(EventReformRun, OrientationAnglesOfASpinningBallInEverySequence)
{
    const char* axes[] = {"axisX:", "axisY:", "axisZ:"};
    const int sequences[12][3] = {{0, 1, 0}, {0, 1, 2}, {0, 2, 0}, {0, 2, 1}, {1, 0, 1}, {1, 0, 2},
                                  {1, 2, 0}, {1, 2, 1}, {2, 0, 1}, {2, 0, 2}, {2, 1, 0}, {2, 1, 2}};
    std::string extra = "vector d = vector(1, 2, 3);\nbody base < (d);\n"
                        "condition spin = rotVelocity(base, d, A, 2 [rad/s], work = off:);\n"
                        "scalar w2 = 2 [rad/s];\n"
                        "com_condition c2 = condValue(spin, w2);\n"
                        "command change = condChange(list(c2));\n"
                        "node g0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\nbody base < (g0);\n";
    std::vector<std::string> names;
    for (int q = 0; q < 12; ++q) {
        const std::string o = "o" + std::to_string(q);
        extra += "sensor_array " + o + " = orientation(g0, cA, " + axes[sequences[q][0]] + ", " +
                 axes[sequences[q][1]] + ", " + axes[sequences[q][2]] + ");\n";
        for (const char* a : {"fiI", "fiJ", "fiK"}) {
            extra += "sensor " + o + a + " = derivative(" + o + "." + a + ");\n";
            names.push_back(o + "." + a);
            names.push_back(o + a);
        }
    }
    ASSERT_EQ(Read(Drop(extra, "constRK4(3 [s], 0.001 [s])")), 0) << Text();
    for (const std::string& name : names) {
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
        ASSERT_NE(frames.sensors.back(), nullptr) << name;
    }
    ASSERT_TRUE(store->FixModel()) << Text();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("change"));
    ASSERT_TRUE(change && change->Execute()) << Text();
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Text();
    store->ReleaseModel();

    const double norm = std::sqrt(14.0);
    const double n[3] = {1 / norm, 2 / norm, 3 / norm};
    const std::size_t count = frames.times.size();
    ASSERT_GT(count, 2000u);
    for (int q = 0; q < 12; ++q) {
        SCOPED_TRACE(q);
        double composeErr = 0, rateErr = 0;
        int invalid = 0;
        for (std::size_t i = 1; i + 1 < count; ++i) {
            const auto& v = frames.values[i];
            const auto& ok = frames.valid[i];
            if (!ok[6 * q] || !ok[6 * q + 2] || !ok[6 * q + 4]) {
                ++invalid;
                continue;
            }
            const M3 r = Mul(Mul(Rot(sequences[q][0], v[6 * q]), Rot(sequences[q][1], v[6 * q + 2])),
                             Rot(sequences[q][2], v[6 * q + 4]));
            const M3 want = Turn(n, 2 * frames.times[i]);
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    composeErr = std::max(composeErr, std::fabs(r[a][b] - want[a][b]));
            for (int k = 0; k < 3; ++k) {
                const double before = frames.values[i - 1][6 * q + 2 * k], after = frames.values[i + 1][6 * q + 2 * k];
                const double dt = frames.times[i + 1] - frames.times[i - 1];
                const double diff = std::remainder(after - before, 2 * std::acos(-1.0)) / dt;
                // Away from the singular band, where the rates grow without bound.
                if (std::fabs(diff) < 20)
                    rateErr = std::max(rateErr, std::fabs(v[6 * q + 2 * k + 1] - diff) / (1 + std::fabs(diff)));
            }
        }
        EXPECT_LT(composeErr, 1e-6);
        EXPECT_LT(rateErr, 1e-3);
        EXPECT_LT(invalid, 5);
    }
}

}  // namespace

namespace {

// y' = -y / 2 s from y = 1 m, set to 5 m at 0.4 s by an event: y = e^(-t/2) before, 5 e^(-(t - 0.4)/2)
// after. Whatever the reform drives, the variable follows its equation between the reform's instants.
TEST_F(EventReformRun, AVariableOfAnEquationSetByAnEventFollowsTheEquationOnBothSides)
{
    ASSERT_TRUE(Run(Drop("sensor y = var(1 [m]);\n"
                         "sensor dy = diff(y, -y / 2 [s]);\n"
                         "sensor five = 5 [m] + time * 0 [m/s];\n"
                         "reform up = updateSensor(y, five);\n"
                         "event at = reformsBySensor(list(up), time, 0.4 [s]);\n",
                         "constRK4(2 [s], 0.01 [s])"),
                    {"y"}))
        << Text();
    ASSERT_EQ(FiringTimes().size(), 1u);
    bool fired = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        // The frame of the event's instant comes twice: before the reform and after it.
        fired = fired || (i > 0 && frames.times[i - 1] == t);
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], fired ? 5 * std::exp(-(t - 0.4) / 2) : std::exp(-t / 2), 1e-9);
    }
    EXPECT_TRUE(fired);
}

// An event at 0.4 s resets the integral of 1 m and sets y (y' = -y / 2 s, from 1 m) to 5 m: under every
// method I = t - 0.4 s and y = 5 e^(-(t - 0.4)/2) m from there, and what is computed from I follows it at
// once. The multistep methods took their past points from before the jump and pulled I and y back.
TEST_F(EventReformRun, IntegralsResetAndVariablesSetByAnEventStartAgainUnderEveryMethod)
{
    for (const char* m : kMethods) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Drop("sensor one = 1 [m] + time * 0 [m/s];\n"
                             "sensor I = integral(one);\n"
                             "sensor twice = 2 * I;\n"
                             "reform zero = integralsNull(list(I));\n"
                             "sensor y = var(1 [m]);\n"
                             "sensor dy = diff(y, -y / 2 [s]);\n"
                             "sensor five = 5 [m] + time * 0 [m/s];\n"
                             "reform up = updateSensor(y, five);\n"
                             "event at = reformsBySensor(list(zero, up), time, 0.4 [s]);\n",
                             m),
                        {"I", "y", "twice"}))
            << Text();
        const bool euler = std::string(m).find("EULER") != std::string::npos;
        double errI = 0, errY = 0, errTwice = 0;
        bool fired = false;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            // The frame of the event's instant comes twice: before the reforms and after them.
            fired = fired || (i > 0 && frames.times[i - 1] == t && std::fabs(t - 0.4) < 1e-9);
            const double integral = fired ? t - 0.4 : t;
            errI = std::max(errI, std::fabs(frames.values[i][0] - integral));
            errY = std::max(errY,
                            std::fabs(frames.values[i][1] - (fired ? 5 * std::exp(-(t - 0.4) / 2) : std::exp(-t / 2))));
            errTwice = std::max(errTwice, std::fabs(frames.values[i][2] - 2 * integral));
        }
        EXPECT_TRUE(fired);
        EXPECT_LT(errI, 1e-9);
        EXPECT_LT(errTwice, 1e-9);
        // Each method's own error on y: Euler's first order, the multistep methods' second and third.
        EXPECT_LT(errY, euler ? 1e-3 : 2e-5);
        TearDown();
    }
}

// A condition on the mass's velocity sensor sets it going at 0.3 m/s, and a second one adds 0.1 m/s to
// that: the swing from there is x = 0.5 + 0.01 cos(w t) + (0.4 / w) sin(w t) m. A model that no run has
// moved rests: its velocity sensors read 0 there, so the conditions on them have a value to start from.
TEST_F(EventReformRun, ConditionsOnAVelocitySensorStartTheSwing)
{
    ASSERT_EQ(Read(Spring("condition c = sensorValue(vx, 0 [m/s], work = off:);\n"
                          "scalar goal = 0.3 [m/s];\nscalar more = 0.1 [m/s];\n"
                          "com_condition set = condValue(c, goal);\n"
                          "com_condition add = condValue(c, more, dataType = totalIncrement:);\n"
                          "command first = condChange(list(set));\n"
                          "command second = condChange(list(add));\n")),
              0)
        << Text();
    for (const char* name : {"x", "vx"})
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(store->FixModel()) << Text();
    for (const char* name : {"first", "second"}) {
        auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName(name));
        ASSERT_NE(change, nullptr);
        ASSERT_TRUE(change->Execute()) << name << "\n" << Text();
    }
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Text();
    store->ReleaseModel();
    EXPECT_TRUE(Messages(20, 91).empty()) << Text();
    ASSERT_FALSE(frames.times.empty());
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], 0.5 + 0.01 * std::cos(kW1 * t) + 0.4 / kW1 * std::sin(kW1 * t), 1e-9);
        EXPECT_NEAR(frames.values[i][1], -0.01 * kW1 * std::sin(kW1 * t) + 0.4 * std::cos(kW1 * t), 1e-8);
    }
}

// A spring switched on at 0.2 s sets the resting mass swinging: x = 0.5 + 0.01 cos(w (t - 0.2)). The reform asks
// for no new solver model (a spring in the penalty form); the multistep methods that kept their past points from
// before the switch erred a hundredfold more than the same run with a new solver model (3.6e-5 against 4e-7 m for
// Park's method at 1 ms, 2.2e-4 against 6e-8 m for the automatic one at 1e-8).
TEST_F(EventReformRun, ASpringSwitchedOnSwingsTheMassUnderTheMultistepMethods)
{
    for (const char* m : {"constGear(1 [s], 0.001 [s], 4)", "constPARK(1 [s], 0.001 [s], 4)",
                          "autoPARK(1 [s], 0.001 [s], 4, 1e-7 [s], 0.01 [s], 1e-8, 1e-8)"}) {
        SCOPED_TRACE(m);
        SetUp();
        std::string text = Spring("reform on = forcesOn(list(S));\n"
                                  "event e = reformsBySensor(list(on), time, 0.2 [s]);\n",
                                  m);
        text.replace(text.find("100 [N/m], s0 = 0.5 [m])"), 24, "100 [N/m], s0 = 0.5 [m], work = off:)");
        ASSERT_TRUE(Run(text, {"x"})) << Text();
        double err = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            err = std::max(err,
                           std::fabs(frames.values[i][0] - (t < 0.2 ? 0.51 : 0.5 + 0.01 * std::cos(kW1 * (t - 0.2)))));
        }
        EXPECT_LT(err, 2e-6);
        TearDown();
    }
}

// After a run the integral of 1 m holds 1 m s and 2 I reads 2 m s; the reforms command resets I, and
// both read 0 at once.
TEST_F(EventReformRun, AnIntegralResetBetweenRunsResetsWhatIsComputedFromIt)
{
    ASSERT_EQ(Read(Drop("sensor one = 1 [m] + time * 0 [m/s];\n"
                        "sensor I = integral(one);\n"
                        "sensor twice = 2 * I;\n"
                        "reform zero = integralsNull(list(I));\n"
                        "command exec = execReforms(list(zero));\n",
                        "constRK4(1 [s], 0.01 [s])")),
              0)
        << Text();
    auto* integral = dynamic_cast<dmsSensor*>(store->FindByName("I"));
    auto* twice = dynamic_cast<dmsSensor*>(store->FindByName("twice"));
    auto* exec = dynamic_cast<dmsCommand*>(store->FindByName("exec"));
    ASSERT_TRUE(integral && twice && exec);
    ASSERT_TRUE(store->FixModel()) << Text();
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Text();
    double value = 0;
    ASSERT_TRUE(twice->CurrentValue(value));
    EXPECT_NEAR(value, 2.0, 1e-9);
    ASSERT_TRUE(exec->Execute()) << Text();
    ASSERT_TRUE(integral->CurrentValue(value));
    EXPECT_NEAR(value, 0.0, 1e-12);
    ASSERT_TRUE(twice->CurrentValue(value));
    EXPECT_NEAR(value, 0.0, 1e-12);
    store->ReleaseModel();
}

// The ball passes 1 m at t1 = sqrt(2 / g); the event keeps the height and the time it passed there, and
// the sensors computed from them show 2 m and 3 t1 from that frame on.
TEST_F(EventReformRun, SensorsComputedFromTheMeasuredValuesFollowThem)
{
    ASSERT_TRUE(Run(Drop("reform noop = eventsOff(list());\n"
                         "event cross = reformsBySensor(list(noop), zA, 1 [m], gauge = list(zA, time));\n"
                         "sensor w = 2 * cross.zA;\n"
                         "sensor wt = 3 * cross.time;\n",
                         "constRK4(1 [s], 0.01 [s])"),
                    {"w", "wt"}))
        << Text();
    ASSERT_EQ(FiringTimes().size(), 1u);
    const double t1 = std::sqrt(2 / kG);
    bool fired = false;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        // The frame of the firing comes twice: before the event and after it.
        fired = fired || (i > 0 && frames.times[i - 1] == t);
        if (!fired)
            continue;
        SCOPED_TRACE(t);
        ASSERT_TRUE(frames.valid[i][0] && frames.valid[i][1]);
        EXPECT_NEAR(frames.values[i][0], 2.0, 1e-5);
        EXPECT_NEAR(frames.values[i][1], 3 * t1, 1e-5);
    }
    EXPECT_TRUE(fired);
}

// A counter: every 0.1 s an event sets y := y + 1 m, and z' = y / 1 s integrates it. y is 1 + k m on
// (0.1 k, 0.1 (k + 1)) s, so at 1 s y = 11 m and z = 0.1 (1 + 2 + ... + 10) = 5.5 m under every method:
// the multistep methods took their past rates of z from before each jump.
TEST_F(EventReformRun, ACounterSetByEventsIsIntegratedStepByStepUnderEveryMethod)
{
    for (const char* m : kMethods) {
        SCOPED_TRACE(m);
        SetUp();
        std::string command(m);
        command.replace(command.find("(2 [s]"), 6, "(1 [s]");
        ASSERT_TRUE(Run(Drop("sensor y = var(1 [m]);\n"
                             "sensor inc = y + 1 [m];\n"
                             "reform up = updateSensor(y, inc);\n"
                             "event tick = regularEvent(list(up), time, 0.1 [s], 0.1 [s]);\n"
                             "sensor z = var(0 [m]);\n"
                             "sensor dz = diff(z, y / 1 [s]);\n",
                             command),
                        {"y", "z"}))
            << Text();
        EXPECT_EQ(FiringTimes().size(), 10u);
        ASSERT_FALSE(frames.values.empty());
        EXPECT_NEAR(frames.values.back()[0], 11.0, 1e-12);
        EXPECT_NEAR(frames.values.back()[1], 5.5, 1e-6);
        TearDown();
    }
}

// Sensors over A's speed v = -g t that change only at samples or at accepted steps (steps of 0.01 s):
// each event fires at the first committed state at which its sensor lies below -1 m/s (v passes -1 at
// 1/g = 0.10197 s), whether a sampled filter is in the model or not, and keeps the sensor's value there.
// - The alpha-beta filter sampled every 0.02 s tracks a ramp exactly from its first sample on:
//   x_k = v(0.02 k), -0.98 at 0.10 s and -1.18 at 0.12 s, the sample at which its event fires.
// - The mean over 0.1 s is -g (t - 0.05) from 0.1 s on: -0.98 at 0.15 s, -1.08 at 0.16 s.
// - The delays give v(t - tau): over 0.05 s -1.08 at 0.16 s (a sample time), over 0.04 s at 0.15 s.
// - The previous value takes v(0.11) after the frame of 0.11 s: the step after it finds the crossing at
//   its start, within the event time tolerance (1e-6 s).
// - A zero-order hold of sin(-v) = sin(g t) sampled every 0.02 s (a polynomial of degree 0 over one
//   sample) holds sin(0.16 g) = 0.999999 from 0.16 s and drops to sin(0.18 g) = 0.98112 at 0.18 s: its
//   maximum is passed at that sample.
TEST_F(EventReformRun, EventsOnSampledAndSteppedSensorsFireWhereTheSensorCrosses)
{
    const std::string filter = "sensor abf = alphaBetaFilter(vz, 0.5, 0.3, 0.02 [s]);\n";
    struct Watch {
        std::string sensor;
        double time;
        double kept;
        double late = 0;  // how much later than time the event may fire
        std::string trigger = "-1 [m/s]";
    };
    struct Case {
        const char* what;
        std::string sensors;
        std::vector<Watch> watched;
    };
    const auto v = [](double t) { return -kG * t; };
    const std::vector<Case> cases = {
        {"filter and mean",
         filter + "sensor mean = sensorMean(vz, 0.1 [s]);\n",
         {{"abf", 0.12, v(0.12)}, {"mean", 0.16, v(0.16 - 0.05)}}},
        {"mean alone", "sensor mean = sensorMean(vz, 0.1 [s]);\n", {{"mean", 0.16, v(0.16 - 0.05)}}},
        {"delays beside a filter",
         filter + "sensor late = sensorDelay(vz, 0.05 [s]);\nsensor late4 = sensorDelay(vz, 0.04 [s]);\n",
         {{"late", 0.16, v(0.16 - 0.05)}, {"late4", 0.15, v(0.15 - 0.04)}}},
        {"previous value beside a filter", filter + "sensor prev = prevValue(vz);\n", {{"prev", 0.11, v(0.11), 1e-6}}},
        {"previous value alone", "sensor prev = prevValue(vz);\n", {{"prev", 0.11, v(0.11), 1e-6}}},
        {"maximum of a hold",
         "sensor s = sin(vz * -1 [rad s/m]);\nsensor zoh = approximation(s, 0, 1, 0.02 [s]);\n",
         {{"zoh", 0.18, std::sin(kG * 0.18), 0, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::string events = "sensor vz = componentVelocity(PA, ez);\n" + c.sensors;
        std::vector<std::string> recorded;
        for (const Watch& w : c.watched) {
            const std::string& s = w.sensor;
            const std::string trigger = w.trigger.empty() ? "extremum(list(), " + s + ", maximum:"
                                                          : "reformsBySensor(list(), " + s + ", " + w.trigger;
            events += "event e" + s + " = " + trigger + ", gauge = list(time, " + s + "));\nsensor at" + s +
                      " = 1 * e" + s + ".time;\nsensor kept" + s + " = 1 * e" + s + "." + s + ";\n";
            recorded.push_back("at" + s);
            recorded.push_back("kept" + s);
        }
        ASSERT_TRUE(Run(Drop(events, "constRK4(0.3 [s], 0.01 [s])"), recorded)) << Text();
        EXPECT_EQ(FiringTimes().size(), c.watched.size());
        ASSERT_FALSE(frames.values.empty());
        const std::vector<double>& last = frames.values.back();
        for (std::size_t k = 0; k < c.watched.size(); ++k) {
            const Watch& w = c.watched[k];
            SCOPED_TRACE(w.sensor);
            if (!frames.valid.back()[2 * k] || !frames.valid.back()[2 * k + 1]) {
                ADD_FAILURE() << "the event did not fire";
                continue;
            }
            EXPECT_GE(last[2 * k], w.time - 1e-9);
            EXPECT_LE(last[2 * k], w.time + w.late + 1e-9);
            EXPECT_NEAR(last[2 * k + 1], w.kept, 1e-9);
        }
        TearDown();
    }
}

// The alpha-beta filter of the test above fires at its sample of 0.12 s under every method: each gives
// the speed of a free fall exactly at the sample times.
TEST_F(EventReformRun, AnEventOnASampledFilterFiresAtTheSampleUnderEveryMethod)
{
    for (const char* m : kMethods) {
        SCOPED_TRACE(m);
        SetUp();
        std::string command(m);
        command.replace(command.find("(2 [s]"), 6, "(0.3 [s]");
        ASSERT_TRUE(Run(Drop("sensor vz = componentVelocity(PA, ez);\n"
                             "sensor abf = alphaBetaFilter(vz, 0.5, 0.3, 0.02 [s]);\n"
                             "event e = reformsBySensor(list(), abf, -1 [m/s], gauge = list(time, abf));\n"
                             "sensor at = 1 * e.time;\nsensor kept = 1 * e.abf;\n",
                             command),
                        {"at", "kept"}))
            << Text();
        EXPECT_EQ(FiringTimes().size(), 1u);
        ASSERT_FALSE(frames.values.empty());
        ASSERT_TRUE(frames.valid.back()[0] && frames.valid.back()[1]);
        EXPECT_NEAR(frames.values.back()[0], 0.12, 1e-9);
        EXPECT_NEAR(frames.values.back()[1], -kG * 0.12, 1e-6);
        TearDown();
    }
}

}  // namespace

namespace {

// The interval (0.495, 0.505) m on the spring x = 0.5 + 0.01 cos(w t): its boundaries are met at
// w t = k pi / 3 for k not a multiple of 3; k = 1, 4, 7, ... enter it (the second reform counts "in"),
// k = 2, 5, 8, ... leave it (the first counts "out"), under the explicit, adaptive and implicit methods.
TEST_F(EventReformRun, AnIntervalSwitchCountsEveryEntryAndExitUnderEveryMethod)
{
    // The crossings are taken where x enters the switch band (1.5e-6 m at 0.061 m/s, 2.5e-5 s); the
    // adaptive multistep method at its tolerance 1e-6 also drifts in phase over the 2 s.
    struct Case {
        const char* command;
        double tolerance;
    };
    for (const Case c : {Case{"constRK4(2 [s], 0.001 [s])", 5e-5},
                         Case{"autoRKF5(2 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)", 5e-5},
                         Case{"constPARK(2 [s], 0.001 [s], 4)", 5e-5},
                         Case{"autoPARK(2 [s], 0.01 [s], 4, 1e-7 [s], 0.01 [s], 1e-6, 1e-6)", 5e-4}}) {
        const char* command = c.command;
        SCOPED_TRACE(command);
        SetUp();
        ASSERT_TRUE(Run(Spring("sensor nIn = var(0);\n"
                               "sensor nOut = var(0);\n"
                               "sensor nIn1 = nIn + 1;\n"
                               "sensor nOut1 = nOut + 1;\n"
                               "reform countIn = updateSensor(nIn, nIn1);\n"
                               "reform countOut = updateSensor(nOut, nOut1);\n"
                               "event band = intervalSwitchM(countOut, countIn, x, 0.495 [m], 0.505 [m]);\n",
                               command),
                        {"nIn", "nOut"}))
            << Text();
        const double pi = std::acos(-1.0);
        std::vector<double> want;
        for (int k = 1; k * pi / 3 / kW1 < 2; ++k)
            if (k % 3 != 0)
                want.push_back(k * pi / 3 / kW1);
        const auto times = FiringTimes();
        ASSERT_EQ(times.size(), want.size()) << Text();
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(times[i], want[i], c.tolerance) << i;
        ASSERT_FALSE(frames.values.empty());
        EXPECT_EQ(frames.values.back()[0], 5.0);
        EXPECT_EQ(frames.values.back()[1], 4.0);
        TearDown();
    }
}

}  // namespace

// The spring goes off as the mass passes the middle and on again at 0.5 s: the mass flies on at the speed
// v1 = -0.01 w it had, then swings about the middle with the amplitude sqrt(x2^2 + (v1 / w)^2) of the state
// (x2, v1) it was caught in, under every method.
TEST_F(EventReformRun, ASpringSwitchedOffAndOnAgainCatchesTheMassAtItsState)
{
    for (const char* command :
         {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 4)", "constPARK(1 [s], 0.001 [s], 4)",
          "autoRKF5(1 [s], 0.001 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)",
          "autoPARK(1 [s], 0.001 [s], 4, 1e-7 [s], 0.01 [s], 1e-6, 1e-6)"}) {
        SCOPED_TRACE(command);
        SetUp();
        ASSERT_TRUE(Run(Spring("reform loose = forcesOff(list(S));\n"
                               "event mid = reformsBySensor(list(loose), x, 0.5 [m]);\n"
                               "reform catch = forcesOn(list(S));\n"
                               "event back = reformsBySensor(list(catch), time, 0.5 [s]);\n",
                               command),
                        {"x", "vx"}))
            << Text();
        ASSERT_EQ(FiringTimes().size(), 2u) << Text();
        const double pi = std::acos(-1.0);
        const double t1 = pi / (2 * kW1), v1 = -0.01 * kW1;
        const double x2 = v1 * (0.5 - t1);
        const double amplitude = std::sqrt(x2 * x2 + v1 * v1 / 50);
        double flight = 0, swing = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            const double dx = frames.values[i][0] - 0.5, v = frames.values[i][1];
            if (t > t1 + 1e-6 && t < 0.5 - 1e-6)
                flight = std::max(flight, std::fabs(dx - v1 * (t - t1)) + std::fabs(v - v1));
            if (t > 0.5 + 1e-6)
                swing = std::max(swing, std::fabs(std::sqrt(dx * dx + v * v / 50) - amplitude));
        }
        EXPECT_LT(flight, 5e-6);
        EXPECT_LT(swing, 1e-6);
        EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
        TearDown();
    }
}

// A stop by an event ends the first run of a sequence as a stop, not a failure: its frames reach the
// crossing x = 0.5 at pi / (2 w), taken where x enters the switch band 0.5 +- 1.5e-6 m at the speed 0.01 w,
// and the second run of the sequence still runs on
// from there for its 0.1 s.
TEST_F(EventReformRun, AStopByAnEventEndsOneRunOfASequenceAndTheNextStillRuns)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(Spring("reform halt = stop();\n"
                          "event mid = reformsBySensor(list(halt), x, 0.5 [m]);\n"
                          "command first = constRK4(1 [s], 0.01 [s]);\n"
                          "command second = constRK4(0.1 [s], 0.01 [s]);\n",
                          "sequence(list(first, second))")),
              0)
        << Text();
    frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName("x")));
    auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
    ASSERT_TRUE(run && frames.sensors[0]);
    SetRunServices(&frames);
    ASSERT_TRUE(store->FixModel());
    EXPECT_TRUE(run->Execute()) << Text();
    if (store->IsFixed())
        store->ReleaseModel();
    SetRunServices(nullptr);
    const double t1 = std::acos(-1.0) / (2 * kW1) - 1.5e-6 / (0.01 * kW1);
    ASSERT_EQ(FiringTimes().size(), 1u) << Text();
    EXPECT_NEAR(FiringTimes()[0], t1, 5e-6);
    EXPECT_EQ(Messages(2, 34).size(), 1u);
    EXPECT_TRUE(Messages(2, 114).empty());
    ASSERT_FALSE(frames.times.empty());
    EXPECT_NEAR(frames.times.back(), FiringTimes()[0] + 0.1, 1e-5);
    double before = 0;
    for (double t : frames.times)
        if (t < t1 - 1e-4)
            before = std::max(before, t);
    EXPECT_NEAR(before, 0.22, 1e-9);
}

namespace {

// Objects deleted from the store after the model was read, while the events and reforms that name them
// stay: none of them is reached again (they were, and the run read freed memory). A joint the reform
// would switch off and a gauge sensor are left out, so the ball's event still fires at sqrt(1 / g), where
// it has fallen to 1.5 m, and so does the member of a complex reform and the weld an unFixingBodies reform
// takes off; a weld of A and B whose B went holds A alone, which falls on freely to
// 2 - g t^2 / 2; an event whose sensor went refuses the run; an update of a variable from a sensor that
// went refuses itself with (22,7), so its event fails (23,0) and the run with it.
TEST_F(EventReformRun, ObjectsDeletedUnderEventsAndReformsAreNotReached)
{
    const double fired = std::sqrt(1 / kG);
    const struct {
        const char* extra;
        const char* deleted;
        bool fixes;
        bool runs;
        std::pair<int, int> message;
    } cases[] = {
        {"reform cut = jointsDelete(list(hold));\nevent e = reformsBySensor(list(cut), zA, 1.5 [m]);\n",
         "hold",
         true,
         true,
         {23, 5}},
        {"reform cut = jointsDelete(list(hold));\n"
         "event e = reformsBySensor(list(cut), zA, 1.5 [m], gauge = list(zB));\n",
         "zB",
         true,
         true,
         {23, 5}},
        {"reform w = fixingBodies(list(A, B));\nevent e = reformsBySensor(list(w), zA, 1.5 [m]);\n",
         "B",
         true,
         true,
         {23, 5}},
        {"reform cut = jointsDelete(list(hold));\nreform both = complex(list(cut));\n"
         "event e = reformsBySensor(list(both), zA, 1.5 [m]);\n",
         "cut",
         true,
         true,
         {23, 5}},
        {"reform w = fixingBodies(list(A, B));\nreform u = unFixingBodies(w);\n"
         "event e = reformsBySensor(list(u), zA, 1.5 [m]);\n",
         "w",
         true,
         true,
         {23, 5}},
        {"reform halt = stop();\nevent e = reformsBySensor(list(halt), zA, 1.5 [m]);\n", "zA", false, false, {0, 0}},
        {"reform halt = stop();\nevent e = pointSwitchM(halt, halt, zA, 1.5 [m]);\n", "zA", false, false, {0, 0}},
        {"sensor y = var(1 [m]);\nsensor v = zB * 2;\nreform u = updateSensor(y, v);\n"
         "event e = reformsBySensor(list(u), zA, 1.5 [m]);\n",
         "v",
         true,
         false,
         {22, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.deleted) + " " + c.extra);
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(Drop(c.extra, "constRK4(0.5 [s], 0.01 [s])")), 0) << Text();
        auto* ball = dynamic_cast<dmsSensor*>(store->FindByName("zA"));
        ASSERT_NE(store->FindByName(c.deleted), nullptr);
        ASSERT_TRUE(store->DeleteObject(store->FindByName(c.deleted)));
        auto* run = dynamic_cast<dmsCommand*>(store->FindByName("run"));
        ASSERT_NE(run, nullptr);
        const bool fixed = store->FixModel();
        EXPECT_EQ(fixed, c.fixes) << Text();
        // The weld holds the bodies that are left.
        if (auto* weld = dynamic_cast<dmsFixingBodies*>(store->FindByName("w")); weld && fixed) {
            EXPECT_EQ(weld->Weld()->bodies, std::vector<dmsBody*>{dynamic_cast<dmsBody*>(store->FindByName("A"))});
        }
        if (fixed) {
            EXPECT_EQ(run->Execute(), c.runs) << Text();
            if (c.runs) {
                EXPECT_EQ(FiringTimes().size(), 1u) << Text();
                if (!FiringTimes().empty()) {
                    EXPECT_NEAR(FiringTimes()[0], fired, 1e-5);
                }
                double z = 0;
                ASSERT_TRUE(ball && ball->CurrentValue(z));
                EXPECT_NEAR(currentModelTime, 0.5, 1e-9);
                EXPECT_NEAR(z, 2 - kG * 0.125, 1e-6);
            }
            store->ReleaseModel();
        }
        if (c.message.first != 0) {
            EXPECT_FALSE(Messages(c.message.first, c.message.second).empty()) << Text();
        }
        TearDown();
    }
}

}  // namespace

namespace {

// Events at the instants closed forms give: on the time sensor and on the height the ball reaches
// (2 - g/8 m) exactly at the end of a run of 0.5 s; on the timer of an event that fired where the ball had
// fallen 0.5 m (sqrt(1 / g)), 0.2 s later (within the switch band of the timer, 1.2e-6 s); a regular event
// on the time every 0.25 s, also off the grid of the steps of 0.1 s; and a switch both ways of a fall
// through 1 m at sqrt(2 / g) under implicit Euler, whose first-order error moves it by about half a step.
TEST_F(EventReformRun, EventsAtTheEndOnATimerAndOnAGridFireAtTheirTimes)
{
    const double t15 = std::sqrt(1 / kG);
    const std::string timer = "reform halt = stop();\n"
                              "event e1 = reformsBySensor(list(), zA, 1.5 [m], timer = timerOn:);\n"
                              "event e2 = reformsBySensor(list(halt), e1.timer, 0.2 [s]);\n";
    const std::string rkf = "autoRKF5(2 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)";
    struct Case {
        std::string extra;
        std::string command;
        std::vector<double> firings;
        double end;
        double tolerance;
    };
    const Case cases[] = {
        {"reform halt = stop();\nevent e = reformsBySensor(list(halt), time, 0.5 [s]);\n",
         "constRK4(0.5 [s], 0.01 [s])",
         {0.5},
         0.5,
         1e-12},
        {"reform halt = stop();\nevent e = reformsBySensor(list(halt), time, 0.5 [s]);\n",
         "autoRKF5(0.5 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)",
         {0.5},
         0.5,
         1e-12},
        {"reform halt = stop();\nevent e = reformsBySensor(list(halt), zA, 0.77416875 [m]);\n",
         "constRK4(0.5 [s], 0.01 [s])",
         {0.5},
         0.5,
         2e-6},
        {timer, "constRK4(2 [s], 0.01 [s])", {t15, t15 + 0.2}, t15 + 0.2, 2e-6},
        {timer, rkf, {t15, t15 + 0.2}, t15 + 0.2, 2e-6},
        // Gear's second-order error moves the first firing by 2e-6 s.
        {timer, "constGear(2 [s], 0.01 [s], 4)", {t15, t15 + 0.2}, t15 + 0.2, 4e-6},
        {"event r = regularEvent(list(), time, 0.25 [s], 0.25 [s]);\n",
         rkf,
         {0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 1.75, 2.0},
         2,
         1e-9},
        {"event r = regularEvent(list(), time, 0.25 [s], 0.25 [s]);\n",
         "constRK4(1 [s], 0.1 [s])",
         {0.25, 0.5, 0.75, 1.0},
         1,
         1e-9},
        {"reform noop = eventsOff(list());\nevent p = pointSwitchM(noop, noop, zA, 1 [m]);\n",
         "implicitEULER(1 [s], 0.0001 [s])",
         {std::sqrt(2 / kG)},
         1,
         1e-4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command + " " + c.extra);
        SetUp();
        ASSERT_TRUE(Run(Drop(c.extra, c.command), {"zA"})) << Text();
        const auto times = FiringTimes();
        ASSERT_EQ(times.size(), c.firings.size()) << Text();
        for (std::size_t i = 0; i < times.size(); ++i)
            // The firing time is logged by "%f".
            EXPECT_NEAR(times[i], c.firings[i], std::max(c.tolerance, 5e-7)) << i;
        EXPECT_NEAR(currentModelTime, c.end, c.tolerance);
        TearDown();
    }
}

// The frames at the instant the ball has fallen 0.5 m, where an event resets the integral of its speed:
// the frame before the event shows the integral at -0.5 m (the fall so far), the frame after it 0;
// "outBeforeEvent" and "outAfterEvent" each leave out their frame, and the step cut short by the event
// gives none of its own.
TEST_F(EventReformRun, FramesBeforeAndAfterAnEventAreWrittenAsTheCommandSays)
{
    const double te = std::sqrt(1 / kG);
    for (const char* m : {"constRK4(0.4 [s], 0.01 [s]", "autoRKF5(0.4 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8",
                          "constPARK(0.4 [s], 0.01 [s], 4", "implicitEULER(0.4 [s], 0.001 [s]"})
        for (const bool before : {true, false})
            for (const bool after : {true, false}) {
                SCOPED_TRACE(std::string(m) + (before ? " before" : "") + (after ? " after" : ""));
                SetUp();
                frames = sensorrun::Frames();
                ASSERT_TRUE(Run(Drop("sensor vz = componentVelocity(PA, ez);\nsensor iz = integral(vz);\n"
                                     "reform zero = integralsNull(list(iz));\n"
                                     "event e = reformsBySensor(list(zero), zA, 1.5 [m]);\n",
                                     std::string(m) + ", outBeforeEvent = " + (before ? "yes:" : "no:") +
                                         ", outAfterEvent = " + (after ? "yes:" : "no:") + ")"),
                                {"iz"}))
                    << Text();
                ASSERT_EQ(FiringTimes().size(), 1u) << Text();
                const double at = FiringTimes()[0];
                // Euler's first-order error moves the crossing by about half a step.
                EXPECT_NEAR(at, te, std::string(m).find("EULER") != std::string::npos ? 6e-4 : 1e-5);
                std::vector<double> shown;
                for (std::size_t i = 0; i < frames.times.size(); ++i)
                    if (std::abs(frames.times[i] - at) < 1e-5)
                        shown.push_back(frames.values[i][0]);
                std::vector<double> expected;
                if (before)
                    expected.push_back(-0.5);
                if (after)
                    expected.push_back(0.0);
                ASSERT_EQ(shown.size(), expected.size());
                for (std::size_t k = 0; k < shown.size(); ++k)
                    EXPECT_NEAR(shown[k], expected[k], 2e-4) << k;
                TearDown();
            }
}

}  // namespace

namespace {

// A ball dropped from 1 m as the two variables of its height and speed, h' = v and v' = -g, bounced by an event on
// h = 0 that sets v to -0.8 v. With v1 = sqrt(2 g) the n-th bounce (n from 0) comes at
// t_n = sqrt(2 / g) + 2 v1 (e + ... + e^n) / g, the ball leaves it at e^(n+1) v1 and rises to e^(2n+2) m at
// t_n + e^(n+1) v1 / g.
struct Bounce {
    double e = 0.8;
    double v1 = std::sqrt(2 * kG);
    double Hit(int n) const
    {
        double t = v1 / kG;
        for (int k = 1; k <= n; ++k)
            t += 2 * std::pow(e, k) * v1 / kG;
        return t;
    }
    double Top(int n) const { return Hit(n) + std::pow(e, n + 1) * v1 / kG; }
    double Height(double t) const
    {
        if (t < Hit(0))
            return 1 - kG * t * t / 2;
        int n = 0;
        while (Hit(n + 1) <= t)
            ++n;
        const double s = t - Hit(n), u = std::pow(e, n + 1) * v1;
        return u * s - kG * s * s / 2;
    }
};

const char* kBounceText = "sensor h = var(1 [m]);\n"
                          "sensor v = var(0 [m/s]);\n"
                          "sensor dh = diff(h, v);\n"
                          "sensor fall = -9.80665 [m/s2] + time * 0 [m/s3];\n"
                          "sensor dv = diff(v, fall);\n"
                          "sensor rebound = -0.8 * v;\n"
                          "reform bounce = updateSensor(v, rebound);\n"
                          "event floor = reformsBySensor(list(bounce), h, 0 [m], ratio = multiply:);\n"
                          "reform noop = eventsOff(list());\n"
                          "event top = extremum(list(noop), h, maximum:, ratio = multiply:, gauge = list(h));\n";

}  // namespace

// The bounces come at t_n and the tops between them at t_n + e^(n+1) v1 / g, each within the event's band (h within
// 1e-6 m of the floor, 4.5e-7 s at the first bounce's speed; the tops leave a band of 1e-6 m 0.45 ms after them,
// within the step that passes them) and the event time tolerance; the height at every frame follows the closed
// form. The Runge-Kutta methods integrate the parabolas exactly, implicit Euler's steps leave their own error
// (g h t / 2, 1e-4 m at 1e-5 s over 2 s). RK4 at 1 ms and Gear's and Park's methods at 2.5 ms and 1 ms place bounces
// past the floor (the bisection's 1e-6 s is 4.4e-6 m at the first bounce's speed, wider than the band): the ball,
// sent back up from there, comes back through the band at once, which is the same bounce and fires no second time.
TEST_F(EventReformRun, ABallBouncedByAnEventComesBackAtItsTimesAndHeights)
{
    const Bounce b;
    for (const char* m : {"constRK4(2 [s], 0.01 [s])", "implicitEULER(2 [s], 0.00001 [s])",
                          "autoRKF5(2 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)", "constRK4(2 [s], 0.001 [s])",
                          "constGear(2 [s], 0.0025 [s], 4)", "constGear(2 [s], 0.001 [s], 4)",
                          "constPARK(2 [s], 0.0025 [s], 4)", "constPARK(2 [s], 0.001 [s], 4)"}) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Drop(kBounceText, m), {"h", "v"})) << Text();
        const bool euler = std::string(m).find("EULER") != std::string::npos;
        std::vector<double> want;
        for (int n = 0; b.Hit(n) < 2; ++n) {
            want.push_back(b.Hit(n));
            if (b.Top(n) < 2)
                want.push_back(b.Top(n));
        }
        const auto times = FiringTimes();
        ASSERT_EQ(times.size(), want.size()) << Text();
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(times[i], want[i], euler ? 1e-4 : 5e-6) << i;
        double err = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            err = std::max(err, std::fabs(frames.values[i][0] - b.Height(frames.times[i])));
        EXPECT_LT(err, euler ? 2e-4 : 1e-5);
        // The last top, after the third bounce, kept by the gauge: e^6 m.
        dmsPassport* top = store->FindByName("top");
        auto* memory = top ? dynamic_cast<dmsSensorConst*>(top->FindChild("h")) : nullptr;
        ASSERT_NE(memory, nullptr);
        double kept = 0;
        ASSERT_TRUE(memory->Value(kept));
        EXPECT_NEAR(kept, std::pow(b.e, 6), euler ? 2e-4 : 1e-5);
        TearDown();
    }
}

namespace {

// The root of Gear's (gear) or Park's recurrence on y' = l y that follows exp(z), z = l h: Gear's
// 1.5 r^2 - 2 r + 0.5 = z r^2, Park's 10 r^3 - 15 r^2 + 6 r - 1 = 6 z r^3 (Newton's method from exp(z)).
std::complex<double> DampedRoot(bool gear, std::complex<double> z)
{
    std::complex<double> r = std::exp(z);
    for (int i = 0; i < 50; ++i) {
        if (gear)
            r -= ((1.5 - z) * r * r - 2.0 * r + 0.5) / (2.0 * (1.5 - z) * r - 2.0);
        else
            r -= ((10.0 - 6.0 * z) * r * r * r - 15.0 * r * r + 6.0 * r - 1.0) /
                 (3.0 * (10.0 - 6.0 * z) * r * r - 30.0 * r + 6.0);
    }
    return r;
}

}  // namespace

// A spring of 100 N/m on 2 kg with a damper of 4 N s/m, let go at rest 0.01 m out: with sigma = c / (2 m) = 1/s and
// wd = sqrt(k / m - sigma^2) = 7/s, x = 0.5 + 0.01 e^(-t) (cos 7t + sin(7t) / 7), whose rate
// -0.01 e^(-t) (50 / 7) sin 7t is 0 at k pi / 7: minima at odd k, maxima at even k, at 0.5 -+ 0.01 e^(-k pi / 7).
// The extremum events fire there and keep the value as their gauge says.
TEST_F(EventReformRun, TurningPointsOfADampedSwingLieAtTheClosedFormsTimes)
{
    const double pi = std::acos(-1.0);
    for (const char* m :
         {"constRK4(2 [s], 0.001 [s])", "constGear(2 [s], 0.001 [s], 4)", "constPARK(2 [s], 0.001 [s], 4)",
          "autoPARK(2 [s], 0.001 [s], 4, 1e-7 [s], 0.001 [s], 1e-8, 1e-8)",
          "autoRKF5(2 [s], 0.001 [s], 1e-7 [s], 0.001 [s], 1e-10, 1e-10)"}) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Spring("scalar cd = 4 [N s/m];\n"
                               "force D = damperTrans(base, anchor, ex, mass, end, cd);\n"
                               "reform noop = eventsOff(list());\n"
                               "event low = extremum(list(noop), x, minimum:, ratio = multiply:, gauge = list(x));\n"
                               "event high = extremum(list(noop), x, maximum:, ratio = multiply:);\n",
                               m),
                        {"x"}))
            << Text();
        const auto times = FiringTimes();
        const bool gear = std::string(m).find("constGear") != std::string::npos;
        const bool park = std::string(m).find("constPARK") != std::string::npos;
        // The constant-step multistep methods turn at k pi / w', w' = arg(r) / h with r the principal root of their
        // recurrence on y' = (-1 + 7 i) y (Gear's at 1 ms lags by 6.9e-6 s a half period, Park's by 3.4e-6 s), to
        // the offset their start-up by short steps leaves; the others at k pi / 7, to the event time tolerance and
        // the rounding of the logged time (RK4's and RKF5's phase error is below 1e-9 s). The adaptive multistep
        // method, which goes on across the events with the steps it has, lags by no more than Park's recurrence at its
        // largest step of 1 ms.
        const double w = gear || park ? std::arg(DampedRoot(gear, std::complex<double>(-1, 7) * 1e-3)) / 1e-3 : 7;
        const bool adaptive = std::string(m).find("autoPARK") != std::string::npos;
        const double tolerance = gear || park ? 5e-6 : 1.5e-6;
        const double wLargest = std::arg(DampedRoot(false, std::complex<double>(-1, 7) * 1e-3)) / 1e-3;
        std::vector<double> want;
        for (int k = 1; k * pi / 7 < 2; ++k)
            want.push_back(k * pi / w);
        ASSERT_EQ(times.size(), want.size()) << Text();
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (!adaptive) {
                EXPECT_NEAR(times[i], want[i], tolerance) << i;
                continue;
            }
            EXPECT_GT(times[i], want[i] - tolerance) << i;
            EXPECT_LT(times[i], static_cast<double>(i + 1) * pi / wLargest + tolerance) << i;
        }
        dmsPassport* low = store->FindByName("low");
        auto* memory = low ? dynamic_cast<dmsSensorConst*>(low->FindChild("x")) : nullptr;
        ASSERT_NE(memory, nullptr);
        double kept = 0;
        ASSERT_TRUE(memory->Value(kept));
        // The methods' own error in the swing: RK4's and RKF5's below 1e-8 m, the multistep methods' of some 1e-7 m
        // at 1 ms (their phase lags the closed form by a part in h^2 w^2).
        const bool multistep =
            std::string(m).find("Gear") != std::string::npos || std::string(m).find("PARK") != std::string::npos;
        EXPECT_NEAR(kept, 0.5 - 0.01 * std::exp(-3 * pi / 7), multistep ? 1e-6 : 1e-8);
        double err = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            err = std::max(err, std::fabs(frames.values[i][0] -
                                          (0.5 + 0.01 * std::exp(-t) * (std::cos(7 * t) + std::sin(7 * t) / 7))));
        }
        EXPECT_LT(err, multistep ? 1e-6 : 1e-8);
        TearDown();
    }
}

// A condition on the mass's place, 0.52 m, moved to by a condition change before the run: the mass is let go at
// rest there and swings as x = 0.5 + 0.02 cos(w t).
TEST_F(EventReformRun, AConditionChangeMovesTheMassToItsPlaceAndItSwingsFromThere)
{
    ASSERT_EQ(Read(Spring("condition c = sensorValue(x, 0.51 [m], work = off:);\n"
                          "scalar goal = 0.52 [m];\n"
                          "com_condition set = condValue(c, goal);\n"
                          "command place = condChange(list(set));\n")),
              0)
        << Text();
    for (const char* name : {"x", "vx"})
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    ASSERT_TRUE(store->FixModel()) << Text();
    auto* change = dynamic_cast<dmsComCondChangeUser*>(store->FindByName("place"));
    ASSERT_NE(change, nullptr);
    ASSERT_TRUE(change->Execute()) << Text();
    SetRunServices(&frames);
    ASSERT_TRUE(Dynamics()->Execute()) << Text();
    store->ReleaseModel();
    ASSERT_FALSE(frames.times.empty());
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = frames.times[i];
        SCOPED_TRACE(t);
        EXPECT_NEAR(frames.values[i][0], 0.5 + 0.02 * std::cos(kW1 * t), 1e-9);
        EXPECT_NEAR(frames.values[i][1], -0.02 * kW1 * std::sin(kW1 * t), 1e-8);
    }
}

// A check of the runs on the falling ball's height, zA > 1 m, reports after every output frame at which the ball
// is lower, from sqrt(2 / g) = 0.4516 s on, each with its height: the frames 0.46 s to 0.99 s, 54 of them. The
// run's last frame, at 1 s, is not followed by the notification after the output, so it is not checked.
TEST_F(EventReformRun, ARunCheckReportsAtEveryFrameWhereItsConditionFails)
{
    ASSERT_TRUE(
        Run(Drop("check low = onResearch(\"zA > 1 [m]\", info_message = \"zA = #zA\", check_result = warning:);\n",
                 "constRK4(1 [s], 0.01 [s])"),
            {"zA"}))
        << Text();
    ASSERT_EQ(frames.times.size(), 101u);
    const auto reports = Messages(43, 0);
    int failing = 0;
    for (double t : frames.times)
        failing += 2 - kG * t * t / 2 <= 1;
    EXPECT_EQ(failing, 55);
    ASSERT_EQ(static_cast<int>(reports.size()), failing - 1) << Text();
    ASSERT_GE(reports[0].args.size(), 4u);
    EXPECT_EQ(reports[0].args[0], "W:");
    // The first report is that of the frame at 0.46 s.
    const double z = 2 - kG * 0.46 * 0.46 / 2;
    EXPECT_NE(reports[0].args[3].find("zA = " + std::to_string(z).substr(0, 5)), std::string::npos)
        << reports[0].args[3];
}

// The mass's stiffness goes from 100 to 400 N/m as it passes the middle on its way in, at pi / (2 w1): by a
// complex reform that switches the spring off and a stiffer one on, and by an update of the variable stiffness of
// a force -k (x - 0.5 m) that stands for the spring. The speed there, 0.01 w1, stays, and the swing goes on with
// w2 = sqrt(400 / 2) and the amplitude 0.01 w1 / w2: x = 0.5 - (0.01 w1 / w2) sin(w2 (t - t1)).
TEST_F(EventReformRun, AStiffnessChangedAtTheMiddleSwingsOnWithTheNewFrequency)
{
    const char* cases[] = {
        "force S2 = spring(base, anchor, mass, end, 400 [N/m], s0 = 0.5 [m], work = off:);\n"
        "reform soft = forcesOff(list(S));\nreform hard = forcesOn(list(S2));\n"
        "reform harder = complex(list(soft, hard));\n",
        "reform soft = forcesOff(list(S));\nevent start = reformsBySensor(list(soft), time, 0 [s]);\n"
        "sensor k = var(100 [N/m]);\nsensor pull = k * (0.5 [m] - x);\n"
        "force F = force(mass, end, ex, pull, list());\n"
        "sensor stiff = 4 * k;\nreform harder = updateSensor(k, stiff);\n"};
    const double pi = std::acos(-1.0), w2 = std::sqrt(200.0), t1 = pi / (2 * kW1);
    for (const char* extra : cases) {
        SCOPED_TRACE(extra);
        SetUp();
        ASSERT_TRUE(Run(Spring(std::string(extra) + "event mid = reformsBySensor(list(harder), x, 0.5 [m]);\n"), {"x"}))
            << Text() << Last();
        const auto times = FiringTimes();
        ASSERT_FALSE(times.empty()) << Text();
        // The crossing is taken where x enters the band, (0.5 + 1) 1e-6 m before the middle at the speed 0.01 w1;
        // the swing goes on from the place and speed there.
        const double te = t1 - 1.5e-6 / (0.01 * kW1), xe = 0.01 * std::cos(kW1 * te),
                     ve = -0.01 * kW1 * std::sin(kW1 * te);
        EXPECT_NEAR(times.back(), te, 2e-6);
        double before = 0, after = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            if (t < t1 - 1e-4)
                before = std::max(before, std::fabs(frames.values[i][0] - (0.5 + 0.01 * std::cos(kW1 * t))));
            else if (t > t1 + 1e-4)
                after = std::max(after, std::fabs(frames.values[i][0] - (0.5 + xe * std::cos(w2 * (t - te)) +
                                                                         ve / w2 * std::sin(w2 * (t - te)))));
        }
        EXPECT_LT(before, 1e-8);
        EXPECT_LT(after, 1e-8);
        TearDown();
    }
}

namespace {

// The bounces of the ball from 1 m under Euler's method with step h, from its discrete solution: the explicit
// method's steps put the height on z0 + u s - g s (s - h) / 2, the implicit one's on z0 + u s - g s (s + h) / 2, so
// the first fall lasts (sqrt(h^2 + 8 / g) -+ h) / 2 and ends at the speed g times that; a flight launched at u lasts
// 2 u / g +- h and ends at u +- g h, and the bounce sends the ball up again at e times that.
std::vector<double> EulerHits(bool implicit, double h, double e, std::size_t count)
{
    const double sign = implicit ? -1 : 1;
    double t = (std::sqrt(h * h + 8 / kG) + sign * h) / 2;
    std::vector<double> hits{t};
    double u = e * kG * t;
    while (hits.size() < count) {
        t += 2 * u / kG + sign * h;
        hits.push_back(t);
        u = e * (u + sign * kG * h);
    }
    return hits;
}

}  // namespace

// The same ball bounced by a point switch whose second reform, on the downward crossing of the floor, sets v to
// -0.8 v: a bounce located past the floor only makes the first reform (none here) fire as the ball comes back up
// through it, so it bounces at every t_n under every method. The firings of one instant (the downward one and the
// upward one after it) are taken once. Each bounce is located within the event time tolerance, 1e-6 s or 4.4e-6 m
// at the first bounce's speed, by which the next parabola may start off; Euler's bounces lie where its discrete
// solution puts them (EulerHits: 5.5e-3 s late at the third bounce at 1 ms), and its heights off the closed form
// by its error (g h t / 2 on each parabola, grown by the faster bounces: 2e-2 m at 1 ms and 2e-4 m at 1e-5 s).
TEST_F(EventReformRun, ABallBouncedByAPointSwitchComesBackAtItsTimesUnderEveryMethod)
{
    const Bounce b;
    for (const char* m :
         {"constRK4(2 [s], 0.001 [s])", "explicitEULER(2 [s], 0.001 [s])", "implicitEULER(2 [s], 0.00001 [s])",
          "constGear(2 [s], 0.001 [s], 4)", "constPARK(2 [s], 0.001 [s], 4)",
          "autoPARK(2 [s], 0.001 [s], 4, 1e-7 [s], 0.001 [s], 1e-8, 1e-8)",
          "autoRKF5(2 [s], 0.001 [s], 1e-7 [s], 0.001 [s], 1e-10, 1e-10)"}) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Drop("sensor h = var(1 [m]);\n"
                             "sensor v = var(0 [m/s]);\n"
                             "sensor dh = diff(h, v);\n"
                             "sensor fall = -9.80665 [m/s2] + time * 0 [m/s3];\n"
                             "sensor dv = diff(v, fall);\n"
                             "sensor rebound = -0.8 * v;\n"
                             "reform bounce = updateSensor(v, rebound);\n"
                             "reform noop = eventsOff(list());\n"
                             "event floor = pointSwitchM(noop, bounce, h, 0 [m]);\n",
                             m),
                        {"h"}))
            << Text();
        const std::string method(m);
        const bool explicitEuler = method.find("explicitEULER") != std::string::npos;
        const bool implicitEuler = method.find("implicitEULER") != std::string::npos;
        std::vector<double> hits;
        for (double t : FiringTimes())
            if (hits.empty() || t > hits.back() + 1e-5)
                hits.push_back(t);
        std::vector<double> want;
        for (int n = 0; b.Hit(n) < 2; ++n)
            want.push_back(b.Hit(n));
        if (explicitEuler || implicitEuler)
            want = EulerHits(implicitEuler, explicitEuler ? 1e-3 : 1e-5, b.e, want.size());
        ASSERT_EQ(hits.size(), want.size()) << Text();
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(hits[i], want[i], 5e-6) << i;
        double err = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i)
            err = std::max(err, std::fabs(frames.values[i][0] - b.Height(frames.times[i])));
        EXPECT_LT(err, explicitEuler ? 2e-2 : implicitEuler ? 2e-4 : 2e-5);
        TearDown();
    }
}

// The ball bounced by the crossing event alone, under the steps at which the bisection (stopped at 1e-6 s, 4.4e-6 m
// at the first bounce's speed, against a band of 1e-6 m) leaves a bounce past the floor: sent back up from below the
// band, the ball comes back through it at once, which is no new crossing. The event fires once at every bounce, at
// t_n (Euler's at its discrete solution's EulerHits), and the ball never goes below the floor by more than the band
// and what the bisection's bracket leaves at the first bounce's speed.
TEST_F(EventReformRun, ABounceLocatedPastTheFloorFiresOnceAndTheBallStaysAboveIt)
{
    const Bounce b;
    const double below = 1e-6 + 1e-6 * b.v1;
    for (const char* m : {"explicitEULER(2 [s], 0.001 [s])", "constRK4(2 [s], 0.001 [s])",
                          "constGear(2 [s], 0.0025 [s], 4)", "constPARK(2 [s], 0.001 [s], 4)"}) {
        SCOPED_TRACE(m);
        SetUp();
        ASSERT_TRUE(Run(Drop("sensor h = var(1 [m]);\n"
                             "sensor v = var(0 [m/s]);\n"
                             "sensor dh = diff(h, v);\n"
                             "sensor fall = -9.80665 [m/s2] + time * 0 [m/s3];\n"
                             "sensor dv = diff(v, fall);\n"
                             "sensor rebound = -0.8 * v;\n"
                             "reform bounce = updateSensor(v, rebound);\n"
                             "event floor = reformsBySensor(list(bounce), h, 0 [m], ratio = multiply:);\n",
                             m),
                        {"h"}))
            << Text();
        const bool euler = std::string(m).find("EULER") != std::string::npos;
        std::vector<double> want;
        for (int n = 0; b.Hit(n) < 2; ++n)
            want.push_back(b.Hit(n));
        if (euler)
            want = EulerHits(false, 1e-3, b.e, want.size());
        const auto times = FiringTimes();
        ASSERT_EQ(times.size(), want.size()) << Text();
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(times[i], want[i], 5e-6) << i;
        ASSERT_FALSE(frames.times.empty());
        double lowest = HUGE_VAL;
        for (const auto& v : frames.values)
            lowest = std::min(lowest, v[0]);
        EXPECT_GE(lowest, -below);
        if (!euler)
            EXPECT_NEAR(frames.values.back()[0], b.Height(frames.times.back()), 2e-5);
        TearDown();
    }
}
