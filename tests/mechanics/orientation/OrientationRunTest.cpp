// An ideal motion on an orientation angle in a dynamic run: the pendulum, let go off its rest position
// under gravity, is held where it stands by a motion keeping the first y-x-z angle between a ground
// node and a node on the link at 0.3 rad; then the same angle is driven along 0.3 + 0.2 sin 2t.
// Every sequence's angles and rates between two links turning about skew axes, under each integrator.
#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/orientation/OrientationAngles.h"
#include "mechanics/orientation/dmsOrientation.h"
#include "tests/mechanics/orientation/OrientationCases.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/PendulumText.h"
#include "tests/support/RunFixture.h"

namespace {

class OrientationRun : public RunFixture {
protected:
    // The ground node n1 at the pivot, the link's node n2 turned by 0.3 rad about y in the link, and
    // the orientation "turn" between them (y-x-z: its first angle is the turn about y).
    bool Run(const std::string& motion)
    {
        currentModelTime = 0;
        const std::string extra = "node n1 = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "body base < (n1);\n"
                                  "node n2 = node(centre, 0 [rad], 0.3 [rad], 0 [rad]);\n"
                                  "body arm < (n2);\n"
                                  "sensor_array turn = orientation(n1, n2, axisY:, axisX:, axisZ:);\n" +
                                  motion;
        EXPECT_EQ(Read(testmodels::Pendulum()
                           .Swung(0.5)
                           .Extra(extra)
                           .Tail("command run = constRK4(2 [s], 0.001 [s]);\n")
                           .Text()),
                  0)
            << Last();
        const auto* arm = dynamic_cast<const Part*>(store->FindByName("arm"));
        auto* orientation = dynamic_cast<dmsOrientation*>(store->FindByName("turn"));
        if (!arm || !orientation || !orientation->Sensor(0))
            return false;
        dmsSensor* angle = orientation->Sensor(0);
        recorder.body = arm;
        const Matrix3 design = arm->globalFrame().axes;
        recorder.probe = [arm, design] {
            const Matrix3 R = arm->globalFrame().axes * design.transposed();
            return std::atan2(R.element(0, 2), R.element(0, 0));
        };
        readings.clear();
        recorder.extra = [this, angle] {
            double v = 0;
            readings.push_back(angle->Value(v) ? v : 1e9);
        };
        return RunRecorded(recorder);
    }

    struct Recorder : BodyFrames {
        std::function<void()> extra;
        bool RecordFrame() override
        {
            if (extra)
                extra();
            return BodyFrames::RecordFrame();
        }
    } recorder;
    std::vector<double> readings;
};

TEST_F(OrientationRun, AMotionHoldsAnOrientationAngle)
{
    ASSERT_TRUE(Run("function hold(t[s]) = 0.3 [rad] + 0 [rad/s] * #t;\n"
                    "motion keep = ideal2(hold, turn.fiI, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    ASSERT_EQ(readings.size(), recorder.times.size());
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        ASSERT_NEAR(readings[i], 0.3, 1e-9) << "t = " << recorder.times[i];
        ASSERT_NEAR(recorder.probes[i], 0.0, 1e-9) << "t = " << recorder.times[i];
    }
    EXPECT_NEAR(recorder.times.back(), 2.0, 1e-9);
}

TEST_F(OrientationRun, AMotionDrivesAnOrientationAngle)
{
    ASSERT_TRUE(Run("function wave(t[s]) = 0.3 [rad] + 0.2 [rad] * sin(2 [rad/s] * #t);\n"
                    "motion drive = ideal2(wave, turn.fiI, time);\n"))
        << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        ASSERT_NEAR(readings[i], 0.3 + 0.2 * std::sin(2 * t), 1e-6) << "t = " << t;
        // The link turns about y by the change of the angle.
        ASSERT_NEAR(recorder.probes[i], 0.2 * std::sin(2 * t), 1e-6) << "t = " << t;
        ASSERT_NEAR(recorder.angularVelocities[i].y, 0.4 * std::cos(2 * t), 1e-5) << "t = " << t;
    }
}

}  // namespace

namespace {

using Mekvora::Orientation::ElementaryRotation;
using orientationcases::AxisRotation;
using orientationcases::kAxisFlags;
using orientationcases::kSequences;
using orientationcases::Number;
using orientationcases::Turns;

Vector3 AxisUnit(int axis) { return {axis == 0 ? 1.0 : 0.0, axis == 1 ? 1.0 : 0.0, axis == 2 ? 1.0 : 0.0}; }

// The rotation of the rotation vector r; a node's three angles are such a vector.
Matrix3 RotationVector(const Vector3& r)
{
    const double t = std::sqrt(dot(r, r));
    return AxisRotation(r * (1 / t), t);
}

double Det(const Vector3& a, const Vector3& b, const Vector3& c) { return dot(a, cross(b, c)); }

// x with x0 a + x1 b + x2 c = y (Cramer).
std::array<double, 3> Solve(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& y)
{
    const double d = Det(a, b, c);
    return {Det(y, b, c) / d, Det(a, y, c) / d, Det(a, b, y) / d};
}

// Two links on hinges of the ground: "one" about z through the origin at W1, "two" about (1, 2, 2)/3 through
// (0.5, 0, 0) at W2. Node n1 on "one" and node n2 on "two" stand turned by rotation vectors r1 and r2; twelve
// orientation objects o0..o11, one per sequence, measure n2 from n1, and each angle has its first and second
// derivative sensors dN_i and ddN_i.
class OrientationSpin : public sensorrun::SensorRunTest {
protected:
    static constexpr double W1 = 1.3, W2 = 3.0;
    const Vector3 n{1.0 / 3, 2.0 / 3, 2.0 / 3};
    const Vector3 r1{0.3, -0.2, 0.5}, r2{0.4, 0.1, -0.3};

    std::string Text(double w1, const std::string& command) const
    {
        std::string text = "body base = body();\n"
                           "body one = body();\n"
                           "body two = body();\n"
                           "point O = point(0 [m], 0 [m], 0 [m]);\n"
                           "point H = point(0.5 [m], 0 [m], 0 [m]);\n"
                           "vector ez = vector(0, 0, 1);\n"
                           "vector tilt = vector(1, 2, 2);\n"
                           "body base < (O, H, ez, tilt);\n"
                           "point A = point(0.2 [m], 0.1 [m], 0 [m]);\n"
                           "node n1 = node(A, 0.3 [rad], -0.2 [rad], 0.5 [rad]);\n"
                           "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                           "MIP m1 = massNode(n1, 1 [kg], inertia);\n"
                           "body one < (A, n1, m1);\n"
                           "point B = point(0.7 [m], 0.3 [m], 0.1 [m]);\n"
                           "node n2 = node(B, 0.4 [rad], 0.1 [rad], -0.3 [rad]);\n"
                           "MIP m2 = massNode(n2, 1 [kg], inertia);\n"
                           "body two < (B, n2, m2);\n"
                           "joint h1 = rotational(base, one, O, ez);\n"
                           "joint h2 = rotational(base, two, H, tilt);\n"
                           "function turn1(t[s]) = " +
                           Number(w1) +
                           " [rad/s] * #t;\n"
                           "function turn2(t[s]) = 3 [rad/s] * #t;\n"
                           "motion d1 = ideal2(turn1, h1.gamma, time);\n"
                           "motion d2 = ideal2(turn2, h2.gamma, time);\n";
        for (std::size_t s = 0; s < kSequences.size(); ++s) {
            const std::string o = "o" + std::to_string(s);
            text += "sensor_array " + o + " = orientation(n1, n2, " + kAxisFlags[kSequences[s][0]] + ", " +
                    kAxisFlags[kSequences[s][1]] + ", " + kAxisFlags[kSequences[s][2]] + ");\n";
            for (const char* angle : {"fiI", "fiJ", "fiK"}) {
                const std::string d = "d" + std::to_string(s) + angle;
                text += "sensor " + d + " = derivative(" + o + "." + angle + ");\n";
                text += "sensor d" + d + " = derivative(" + d + ");\n";
            }
        }
        text += "sensor_array rel = positionNN(n1, n2);\n";
        return text + "set ground = base;\ncommand run = " + command + ";\n";
    }

    // Runs the model and checks, at every frame from t = 0 on, each sequence's angles against the relative
    // rotation R = A1ᵀ·A2 (their three turns multiplied out), their ranges, and the rates against those of the
    // turns: Ω = θ0' e_j + θ1' Rj(θ0) e_k + θ2' Rj(θ0) Rk(θ1) e_l, Ω = A1ᵀ(ω2 − ω1) the rate of node 2 seen from
    // node 1 in node 1's axes, and its rate Ω' = −A1ᵀ(ω1 × (ω2 − ω1)) for the second derivatives.
    // Runs the heavy top below and checks its angles.
    void RunTop(const std::string& text, double W, double p, double th);

    // Reads a model whose orientation "o" measures the angle a test follows, and records that first angle and
    // then the named sensors at the frames of "run".
    void ReadFollowingAngle(const std::string& text, std::initializer_list<const char*> names = {})
    {
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Messages();
        auto* o = dynamic_cast<dmsOrientation*>(store->FindByName("o"));
        ASSERT_TRUE(o && o->Sensor(0));
        frames.sensors.push_back(o->Sensor(0));
        for (const char* name : names)
            frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
    }

    void Check(double w1, const std::string& command)
    {
        currentModelTime = 0;
        ASSERT_EQ(Read(Text(w1, command)), 0) << Last();
        for (std::size_t s = 0; s < kSequences.size(); ++s) {
            auto* o = dynamic_cast<dmsOrientation*>(store->FindByName("o" + std::to_string(s)));
            ASSERT_TRUE(o && o->Sensor(0) && o->Sensor(1) && o->Sensor(2)) << s;
            for (int i = 0; i < 3; ++i)
                frames.sensors.push_back(o->Sensor(i));
            for (const char* angle : {"fiI", "fiJ", "fiK"})
                for (const std::string prefix : {"d", "dd"}) {
                    auto* d = dynamic_cast<dmsSensor*>(store->FindByName(prefix + std::to_string(s) + angle));
                    ASSERT_TRUE(d) << prefix << s << angle;
                    frames.sensors.push_back(d);
                }
        }
        const std::size_t angleCount = frames.sensors.size();
        for (const char* name : {"x", "y", "z", "cosX1X2", "cosY1X2", "cosZ1X2", "cosX1Y2", "cosY1Y2", "cosZ1Y2",
                                 "cosX1Z2", "cosY1Z2", "cosZ1Z2"}) {
            auto* output = dynamic_cast<dmsSensor*>(store->FindByName(std::string("rel.") + name));
            ASSERT_TRUE(output) << name;
            frames.sensors.push_back(output);
        }
        // Angles in radians, their rates in rad/s and rad/s^2.
        for (std::size_t k = 0; k < angleCount; ++k) {
            const std::size_t order = k % 9 < 3 ? 0 : (k % 9 - 3) % 2 + 1;
            const Unit unit = frames.sensors[k]->VariableUnit();
            std::array<std::int32_t, 6> expected{};
            expected[kAngle] = 1;
            expected[kTime] = -static_cast<std::int32_t>(order);
            EXPECT_EQ(unit.exponents, expected) << "sensor " << k;
            EXPECT_EQ(unit.factor, 1.0) << "sensor " << k;
        }
        ASSERT_TRUE(RunRecorded()) << Last();
        ASSERT_GT(frames.times.size(), 50u);
        EXPECT_EQ(frames.times.front(), 0.0);
        EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
        const Matrix3 A10 = RotationVector(r1), A20 = RotationVector(r2);
        const Vector3 ez{0, 0, 1};
        int bad = 0;
        for (std::size_t f = 0; f < frames.times.size() && bad < 5; ++f) {
            const double t = frames.times[f];
            const Matrix3 A1 = AxisRotation(ez, w1 * t) * A10;
            const Matrix3 A2 = AxisRotation(n, W2 * t) * A20;
            const Matrix3 R = A1.transposed() * A2;
            // Node 2's origin in node 1's axes and the cosines between their axes, cosI1J2 = R(I, J).
            const Vector3 H{0.5, 0, 0};
            const Vector3 o1 = AxisRotation(ez, w1 * t) * Vector3{0.2, 0.1, 0};
            const Vector3 o2 = H + AxisRotation(n, W2 * t) * (Vector3{0.7, 0.3, 0.1} - H);
            const Vector3 d = A1.transposed() * (o2 - o1);
            for (int k = 0; k < 12; ++k) {
                const double expected = k == 0   ? d.x
                                        : k == 1 ? d.y
                                        : k == 2 ? d.z
                                                 : R.element((k - 3) % 3, (k - 3) / 3);
                const std::size_t at = angleCount + static_cast<std::size_t>(k);
                if (!frames.valid[f][at] || std::abs(frames.values[f][at] - expected) > 1e-9) {
                    ++bad;
                    ADD_FAILURE() << "t=" << t << " relative position output " << k << " " << frames.values[f][at]
                                  << " against " << expected;
                }
            }
            const Vector3 w = n * W2 - ez * w1;
            const Vector3 W = A1.transposed() * w;
            const Vector3 Wdot = A1.transposed() * -cross(ez * w1, w);
            for (std::size_t s = 0; s < kSequences.size() && bad < 5; ++s) {
                const auto& q = kSequences[s];
                const bool proper = q[0] == q[2];
                const std::size_t at = 9 * s;
                const std::vector<double>& v = frames.values[f];
                const std::vector<char>& ok = frames.valid[f];
                const std::string where = "t=" + std::to_string(t) + " sequence " + std::to_string(q[0]) +
                                          std::to_string(q[1]) + std::to_string(q[2]);
                for (std::size_t k = 0; k < 9; ++k)
                    if (!ok[at + k]) {
                        ++bad;
                        ADD_FAILURE() << where << ": sensor " << k << " has no value";
                    }
                const double a0 = v[at], a1 = v[at + 1], a2 = v[at + 2];
                const double pi = std::numbers::pi;
                EXPECT_TRUE(a0 >= -pi && a0 <= pi && a2 >= -pi && a2 <= pi) << where;
                EXPECT_TRUE(proper ? a1 >= 0 && a1 <= pi : a1 >= -pi / 2 && a1 <= pi / 2) << where;
                const Matrix3 turns = Turns(q, a0, a1, a2);
                for (int e = 0; e < 9; ++e)
                    if (std::abs(turns.m[e] - R.m[e]) > 1e-8) {
                        ++bad;
                        ADD_FAILURE() << where << ": entry " << e << " " << turns.m[e] << " against " << R.m[e];
                    }
                // The axes of the three turns, their rates and the rates' solution.
                const Matrix3 Rj = ElementaryRotation(q[0], a0);
                const Matrix3 Rk = ElementaryRotation(q[1], a1);
                const Vector3 c0 = AxisUnit(q[0]), c1 = Rj * AxisUnit(q[1]), c2 = Rj * (Rk * AxisUnit(q[2]));
                const std::array<double, 3> rate = Solve(c0, c1, c2, W);
                const Vector3 c1dot = cross(c0 * rate[0], c1);
                const Vector3 c2dot = cross(c0 * rate[0] + c1 * rate[1], c2);
                const std::array<double, 3> rate2 = Solve(c0, c1, c2, Wdot - c1dot * rate[1] - c2dot * rate[2]);
                for (int i = 0; i < 3; ++i) {
                    const double scale = 1 + std::abs(rate[i]) + std::abs(rate2[i]);
                    if (std::abs(v[at + 3 + 2 * i] - rate[i]) > 1e-6 * scale ||
                        std::abs(v[at + 4 + 2 * i] - rate2[i]) > 1e-5 * scale) {
                        ++bad;
                        ADD_FAILURE() << where << ": angle " << i << " rates " << v[at + 3 + 2 * i] << ", "
                                      << v[at + 4 + 2 * i] << " against " << rate[i] << ", " << rate2[i];
                    }
                }
            }
        }
    }
};

// The first link at rest or turning, under the explicit, the adaptive and the implicit integrator.
TEST_F(OrientationSpin, EverySequenceFollowsTwoTurningLinks)
{
    for (double w1 : {0.0, W1})
        for (const char* command :
             {"constRK4(1 [s], 0.001 [s])", "autoRKF5(1 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)",
              "constGear(1 [s], 0.001 [s], 2)"}) {
            SCOPED_TRACE(std::string(command) + " w1=" + std::to_string(w1));
            Check(w1, command);
            Fresh();
        }
}

}  // namespace

namespace {

// A heavy symmetric top (m = 1 kg, centre l = 0.5 m up its axis from the pivot, I3 = 0.02 kg m2 about the axis,
// It = 0.01 kg m2 across it at the centre, so I1 = It + m l^2 about the pivot) leans th = 0.5 rad from the
// vertical in a gimbal that is free to nod. Spun at p = 200 rad/s in the gimbal and carried round the vertical
// at the slow steady precession W, the root of W (I3 (p + W cos th) - I1 W cos th) = m g l, it keeps its lean:
// the z-x-z angles from the ground are W t, th and p t (wrapped), turning at W, 0 and p, and the nodding
// hinge stays where it started.
TEST_F(OrientationSpin, AHeavyTopKeepsItsLeanAtTheSteadyPrecession)
{
    const double m = 1, l = 0.5, I3 = 0.02, I1 = 0.01 + m * l * l, th = 0.5, p = 200, g = 9.80665;
    const double c = std::cos(th);
    // (I3 - I1) c W^2 + I3 p W - m g l = 0, the smaller root.
    const double qa = (I3 - I1) * c, qb = I3 * p, qc = -m * g * l;
    const double W = (-qb + std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
    ASSERT_GT(W, 0.0);
    ASSERT_LT(W, 5.0);
    const std::string text = "body base = body();\n"
                             "body frame = body();\n"
                             "body gimbal = body();\n"
                             "body top = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "node n0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "body base < (O, ez, n0);\n"
                             "vector exF = vector(1, 0, 0);\n"
                             "node cf = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor small = mainTensor(1e-6 [kg m2], 1e-6 [kg m2], 1e-6 [kg m2]);\n"
                             "MIP mf = massNode(cf, 1e-3 [kg], small);\n"
                             "body frame < (exF, cf, mf);\n"
                             "vector axis = vector(0, " +
                             Number(-std::sin(th)) + ", " + Number(c) +
                             ");\n"
                             "node cg = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "MIP mg = massNode(cg, 1e-3 [kg], small);\n"
                             "body gimbal < (axis, cg, mg);\n"
                             "point C = point(0 [m], " +
                             Number(-l * std::sin(th)) + " [m], " + Number(l * c) +
                             " [m]);\n"
                             "node nt = node(C, " +
                             Number(th) +
                             " [rad], 0 [rad], 0 [rad]);\n"
                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 2e-2 [kg m2]);\n"
                             "MIP mt = massNode(nt, 1 [kg], inertia);\n"
                             "body top < (C, nt, mt);\n"
                             "joint prec = rotational(base, frame, O, ez);\n"
                             "joint nodding = rotational(frame, gimbal, O, exF);\n"
                             "joint spin = rotational(gimbal, top, O, axis);\n"
                             "function precession(t[s]) = " +
                             Number(W) +
                             " [rad/s] * #t;\n"
                             "function turn(t[s]) = 200 [rad/s] * #t;\n"
                             "motion carry = ideal2(precession, prec.gamma, time);\n"
                             "motion drive = ideal2(turn, spin.gamma, time);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "sensor_array euler = orientation(n0, nt, axisZ:, axisX:, axisZ:);\n"
                             "sensor dI = derivative(euler.fiI);\n"
                             "sensor dJ = derivative(euler.fiJ);\n"
                             "sensor dK = derivative(euler.fiK);\n"
                             "sensor lean = nodding.gamma;\n"
                             "set ground = base;\n"
                             "command run = ";
    for (const char* command :
         {"constRK4(1 [s], 0.0001 [s])", "autoRKF5(1 [s], 0.01 [s], 1e-7 [s], 0.001 [s], 1e-9, 1e-9)",
          "constGear(1 [s], 0.0001 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        RunTop(text + command + ";\n", W, p, th);
    }
}

void OrientationSpin::RunTop(const std::string& text, double W, double p, double th)
{
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Messages() << text;
    auto* euler = dynamic_cast<dmsOrientation*>(store->FindByName("euler"));
    ASSERT_TRUE(euler && euler->Sensor(0));
    for (int i = 0; i < 3; ++i)
        frames.sensors.push_back(euler->Sensor(i));
    for (const char* name : {"dI", "dJ", "dK", "lean"}) {
        auto* s = dynamic_cast<dmsSensor*>(store->FindByName(name));
        ASSERT_TRUE(s) << name;
        frames.sensors.push_back(s);
    }
    ASSERT_TRUE(RunRecorded()) << Last();
    ASSERT_GT(frames.times.size(), 100u);
    EXPECT_NEAR(frames.times.back(), 1.0, 1e-9);
    const double pi = std::numbers::pi;
    int bad = 0;
    for (std::size_t f = 0; f < frames.times.size() && bad < 5; ++f) {
        const double t = frames.times[f];
        const double expected[7] = {std::remainder(W * t, 2 * pi), th, std::remainder(p * t, 2 * pi), W, 0, p, 0};
        const double tolerance[7] = {1e-6, 1e-6, 1e-5, 1e-5, 1e-5, 1e-5, 1e-6};
        for (int k = 0; k < 7; ++k) {
            const double v = frames.values[f][static_cast<std::size_t>(k)];
            // Angles near the wrap may show either end.
            const double d = k == 0 || k == 2 ? std::remainder(v - expected[k], 2 * pi) : v - expected[k];
            if (!frames.valid[f][static_cast<std::size_t>(k)] || std::abs(d) > tolerance[k]) {
                ++bad;
                ADD_FAILURE() << "t=" << t << " sensor " << k << " got " << v << " expected " << expected[k];
            }
        }
    }
}

}  // namespace

namespace {

// The link "two" hangs on a hinge about the x axis of link "one", which is turned about the ground's z at
// 1.3 rad/s: the two links turn about axes that are not parallel. A motion drives the first x-y-z angle
// between the links' nodes (node 2 stands turned by 0.3 rad about that axis) along 0.3 + 0.2 sin 2t; the
// hinge between the links then turns by 0.2 sin 2t, at 0.4 cos 2t.
TEST_F(OrientationSpin, AMotionDrivesTheAngleBetweenTwoTurningLinks)
{
    for (const char* command : {"constRK4(1 [s], 0.001 [s])", "constGear(1 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        const std::string text = std::string("body base = body();\n"
                                             "body one = body();\n"
                                             "body two = body();\n"
                                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                             "vector ez = vector(0, 0, 1);\n"
                                             "body base < (O, ez);\n"
                                             "point A = point(0.5 [m], 0 [m], 0 [m]);\n"
                                             "vector exA = vector(1, 0, 0);\n"
                                             "node n1 = node(A, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "tensor inertia = mainTensor(1e-2 [kg m2], 2e-2 [kg m2], 3e-2 [kg m2]);\n"
                                             "MIP m1 = massNode(n1, 1 [kg], inertia);\n"
                                             "body one < (A, exA, n1, m1);\n"
                                             "point B = point(0.5 [m], 0.2 [m], 0.1 [m]);\n"
                                             "node n2 = node(B, 0.3 [rad], 0 [rad], 0 [rad]);\n"
                                             "MIP m2 = massNode(n2, 1 [kg], inertia);\n"
                                             "body two < (B, n2, m2);\n"
                                             "joint h1 = rotational(base, one, O, ez);\n"
                                             "joint h2 = rotational(one, two, A, exA);\n"
                                             "function turn(t[s]) = 1.3 [rad/s] * #t;\n"
                                             "function wave(t[s]) = 0.3 [rad] + 0.2 [rad] * sin(2 [rad/s] * #t);\n"
                                             "motion d1 = ideal2(turn, h1.gamma, time);\n"
                                             "sensor_array o = orientation(n1, n2, axisX:, axisY:, axisZ:);\n"
                                             "motion d2 = ideal2(wave, o.fiI, time);\n"
                                             "sensor g2 = h2.gamma;\n"
                                             "sensor w2 = rotVelocity(one, exA, two);\n"
                                             "set ground = base;\n"
                                             "command run = ") +
                                 command + ";\n";
        ASSERT_NO_FATAL_FAILURE(ReadFollowingAngle(text, {"g2", "w2"}));
        ASSERT_TRUE(frames.sensors[1] && frames.sensors[2]);
        ASSERT_TRUE(RunRecorded()) << Messages();
        ASSERT_GT(frames.times.size(), 100u);
        int bad = 0;
        for (std::size_t f = 0; f < frames.times.size() && bad < 5; ++f) {
            const double t = frames.times[f];
            const double expected[3] = {0.3 + 0.2 * std::sin(2 * t), 0.2 * std::sin(2 * t), 0.4 * std::cos(2 * t)};
            for (std::size_t k = 0; k < 3; ++k)
                if (!frames.valid[f][k] || std::abs(frames.values[f][k] - expected[k]) > 1e-6) {
                    ++bad;
                    ADD_FAILURE() << "t=" << t << " sensor " << k << " got " << frames.values[f][k] << " expected "
                                  << expected[k];
                }
        }
    }
}

}  // namespace

namespace {

// A link turned about the ground's y at 3 rad/s: an event on its first y-x-z angle from the ground at 1 rad
// lands at t = 1/3 s, in the step that passes it, and the frame there shows the angle at 1 rad.
TEST_F(OrientationSpin, AnEventOnAnAngleLandsWhereTheAngleCrossesItsLevel)
{
    for (const char* command :
         {"constRK4(1 [s], 0.01 [s])", "autoRKF5(1 [s], 0.01 [s], 1e-7 [s], 0.01 [s], 1e-8, 1e-8)",
          "constGear(1 [s], 0.01 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        const std::string text = std::string("body base = body();\n"
                                             "body arm = body();\n"
                                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                             "vector ey = vector(0, 1, 0);\n"
                                             "node n0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "body base < (O, ey, n0);\n"
                                             "point C = point(0.5 [m], 0 [m], 0 [m]);\n"
                                             "node n1 = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                                             "tensor inertia = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
                                             "MIP m1 = massNode(n1, 1 [kg], inertia);\n"
                                             "body arm < (C, n1, m1);\n"
                                             "joint h = rotational(base, arm, O, ey);\n"
                                             "function turn(t[s]) = 3 [rad/s] * #t;\n"
                                             "motion d = ideal2(turn, h.gamma, time);\n"
                                             "sensor_array o = orientation(n0, n1, axisY:, axisX:, axisZ:);\n"
                                             "event e = reformsBySensor(list(), o.fiI, 1 [rad]);\n"
                                             "set ground = base;\n"
                                             "command run = ") +
                                 command + ";\n";
        ASSERT_NO_FATAL_FAILURE(ReadFollowingAngle(text));
        ASSERT_TRUE(RunRecorded()) << Messages();
        bool atEvent = false;
        for (std::size_t f = 0; f < frames.times.size(); ++f) {
            const double t = frames.times[f];
            EXPECT_TRUE(frames.valid[f][0]) << t;
            EXPECT_NEAR(frames.values[f][0], 3 * t, 1e-7) << t;
            atEvent = atEvent || std::abs(t - 1.0 / 3) < 1e-6;
        }
        EXPECT_TRUE(atEvent);
        // Released, the sensor shows the design state's angle again.
        double after = 1;
        EXPECT_TRUE(frames.sensors[0]->Value(after));
        EXPECT_EQ(after, 0.0);
    }
}

}  // namespace

namespace {

// A body on a ball joint turned by motions on the joint's three rotation-vector components along r(t): the
// body's axes are those of r(t) (Rodrigues), read through its z-y-x angles from the ground, and the components
// and their rates are r and r'. First a turn about the fixed axis (1, 2, 2)/3 at 2 rad/s up to 2.8 rad, where
// r' is the angular velocity; then r = (0.8 sin 2t, 0.6 t, 0.4 t^2), whose rate is not.
TEST_F(OrientationSpin, MotionsOnABallJointsRotationVectorTurnTheBodyAlongIt)
{
    struct Case {
        const char* functions[3];
        std::function<Vector3(double)> r, rate;
        double end;
    };
    const Vector3 n{1.0 / 3, 2.0 / 3, 2.0 / 3};
    const Case cases[] = {
        {{"0.6666666666666666 [rad/s] * #t", "1.3333333333333333 [rad/s] * #t", "1.3333333333333333 [rad/s] * #t"},
         [n](double t) { return n * (2 * t); },
         [n](double) { return n * 2.0; },
         1.4},
        {{"0.8 [rad] * sin(2 [rad/s] * #t)", "0.6 [rad/s] * #t", "0.4 [rad/s2] * #t * #t"},
         [](double t) {
             return Vector3{0.8 * std::sin(2 * t), 0.6 * t, 0.4 * t * t};
         },
         [](double t) {
             return Vector3{1.6 * std::cos(2 * t), 0.6, 0.8 * t};
         },
         1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.functions[0]);
        Fresh();
        std::string text = "body base = body();\n"
                           "body ball = body();\n"
                           "point O = point(0 [m], 0 [m], 0 [m]);\n"
                           "node n0 = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "body base < (O, n0);\n"
                           "point C = point(0.3 [m], 0.1 [m], -0.2 [m]);\n"
                           "node n1 = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                           "tensor inertia = mainTensor(1e-2 [kg m2], 2e-2 [kg m2], 3e-2 [kg m2]);\n"
                           "MIP m1 = massNode(n1, 1 [kg], inertia);\n"
                           "body ball < (C, n1, m1);\n"
                           "joint j = spherical(base, ball, O);\n";
        const char* names[3] = {"fiX", "fiY", "fiZ"};
        for (int i = 0; i < 3; ++i) {
            const std::string k = std::to_string(i);
            text += "function f" + k + "(t[s]) = " + c.functions[i] + ";\n";
            text += "motion drive" + k + " = ideal2(f" + k + ", j." + names[i] + ", time);\n";
            text += "sensor d" + k + " = derivative(j." + names[i] + ");\n";
        }
        text += "sensor_array o = orientation(n0, n1, axisZ:, axisY:, axisX:);\n"
                "set ground = base;\ncommand run = constRK4(" +
                Number(c.end) + " [s], 0.001 [s]);\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Messages();
        auto* o = dynamic_cast<dmsOrientation*>(store->FindByName("o"));
        ASSERT_TRUE(o && o->Sensor(0));
        for (int i = 0; i < 3; ++i)
            frames.sensors.push_back(o->Sensor(i));
        for (const std::string name : {"j.fiX", "j.fiY", "j.fiZ", "d0", "d1", "d2"}) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            ASSERT_TRUE(sensor) << name;
            frames.sensors.push_back(sensor);
        }
        EXPECT_TRUE(RunRecorded()) << Messages();
        ASSERT_FALSE(frames.times.empty());
        EXPECT_NEAR(frames.times.back(), c.end, 1e-9);
        int bad = 0;
        for (std::size_t f = 0; f < frames.times.size() && bad < 5; ++f) {
            const double t = frames.times[f];
            const std::vector<double>& v = frames.values[f];
            const Matrix3 turns =
                ElementaryRotation(2, v[0]) * ElementaryRotation(1, v[1]) * ElementaryRotation(0, v[2]);
            const Vector3 r = c.r(t), rate = c.rate(t);
            const Matrix3 R = t == 0 ? Matrix3::identity() : RotationVector(r);
            for (int e = 0; e < 9; ++e)
                if (std::abs(turns.m[e] - R.m[e]) > 1e-8) {
                    ++bad;
                    ADD_FAILURE() << "t=" << t << " entry " << e << " " << turns.m[e] << " against " << R.m[e];
                }
            const double expected[6] = {r.x, r.y, r.z, rate.x, rate.y, rate.z};
            for (int k = 0; k < 6; ++k)
                if (std::abs(v[3 + static_cast<std::size_t>(k)] - expected[k]) > 1e-7) {
                    ++bad;
                    ADD_FAILURE() << "t=" << t << " component " << k << " " << v[3 + static_cast<std::size_t>(k)]
                                  << " against " << expected[k];
                }
        }
    }
}

}  // namespace
namespace {

// A node of the orientation deleted from the store after the model was read: its angle sensors take their
// nodes again when the model is fixed, and refuse it, instead of measuring the node that went.
TEST_F(OrientationRun, AnAngleWhoseNodeIsDeletedRefusesTheFixation)
{
    for (const char* deleted : {"n1", "n2"}) {
        SCOPED_TRACE(deleted);
        SetUp();
        currentModelTime = 0;
        ASSERT_EQ(Read(testmodels::Pendulum()
                           .Extra("node n1 = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                                  "body base < (n1);\n"
                                  "node n2 = node(centre, 0 [rad], 0.3 [rad], 0 [rad]);\n"
                                  "body arm < (n2);\n"
                                  "sensor_array turn = orientation(n1, n2, axisY:, axisX:, axisZ:);\n")
                           .Text()),
                  0)
            << Last();
        ASSERT_TRUE(store->DeleteObject(store->FindByName(deleted)));
        EXPECT_FALSE(store->FixModel());
        if (store->IsFixed())
            store->ReleaseModel();
        TearDown();
    }
}

}  // namespace

namespace {

class OrientationCrossing : public sensorrun::SensorRunTest {};

// A hinge about y turned by t (pi/2 rad/s): from the ground node to the link's, R = Ry(t); back, Ry(-t).
// x-y-z reads Ry(t) as (0, t, 0) while t < pi/2 and, as Ry(t) = Rx(pi) Ry(pi - t) Rz(pi), as (pi, pi - t, pi)
// after it (the middle angle stays in [-pi/2, pi/2], the first and last jump by pi); z-y-x from the link's
// node gives (0, -t, 0) and then (pi, t - pi, pi), the angles of the inverse in the reversed sequence. At
// t = pi/2 (t = 1 s) both are singular: no value, the last values kept, no rate. The middle angle turns at
// +-pi/2 rad/s and the first not at all.
TEST_F(OrientationCrossing, TheMiddleAngleTurnsBackAtTheSingularTurnBothWays)
{
    const std::string extra = "node n1 = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "body base < (n1);\n"
                              "node n2 = node(centre, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "body arm < (n2);\n"
                              "sensor_array ab = orientation(n1, n2, axisX:, axisY:, axisZ:);\n"
                              "sensor_array ba = orientation(n2, n1, axisZ:, axisY:, axisX:);\n"
                              "sensor dabI = derivative(ab.fiI);\n"
                              "sensor dabJ = derivative(ab.fiJ);\n"
                              "sensor dbaJ = derivative(ba.fiJ);\n"
                              "function turn(t[s]) = 1.5707963267948966 [rad/s] * #t;\n"
                              "motion drive = ideal2(turn, hinge.gamma, time);\n";
    ASSERT_TRUE(Run(testmodels::Pendulum().Extra(extra).Tail("command run = constRK4(2.5 [s], 0.01 [s]);\n").Text(),
                    {"ab.fiI", "ab.fiJ", "ab.fiK", "ba.fiI", "ba.fiJ", "ba.fiK", "dabI", "dabJ", "dbaJ"}))
        << Messages();
    ASSERT_EQ(frames.times.size(), 251u);
    const double pi = std::numbers::pi, w = pi / 2;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double t = w * frames.times[i];
        SCOPED_TRACE(frames.times[i]);
        const std::vector<double>& v = frames.values[i];
        const std::vector<char>& valid = frames.valid[i];
        if (i == 100) {
            // Singular: every angle keeps the value of the frame before, none has a value or a rate.
            for (std::size_t k = 0; k < v.size(); ++k) {
                EXPECT_FALSE(valid[k]) << k;
                EXPECT_FALSE(std::isnan(v[k])) << k;
                if (k < 6) {
                    EXPECT_EQ(v[k], frames.values[99][k]) << k;
                }
            }
            continue;
        }
        for (std::size_t k = 0; k < v.size(); ++k)
            ASSERT_TRUE(valid[k]) << k;
        const bool before = i < 100;
        // The first and last angles: 0 before, +-pi after (atan2 of a zero of either sign).
        for (std::size_t k : {0u, 2u, 3u, 5u})
            EXPECT_NEAR(std::abs(v[k]), before ? 0.0 : pi, 1e-9) << k;
        EXPECT_NEAR(v[1], before ? t : pi - t, 1e-9);
        EXPECT_NEAR(v[4], before ? -t : t - pi, 1e-9);
        EXPECT_NEAR(v[6], 0.0, 1e-9);
        EXPECT_NEAR(v[7], before ? w : -w, 1e-9);
        EXPECT_NEAR(v[8], before ? -w : w, 1e-9);
    }
}

// The pendulum let go 0.5 rad off the vertical rests hanging: the hinge turns back by -0.5, and the first
// y-x-z angle from the ground node to the link's node, 0.3 in the design pose, reads 0.3 - 0.5 in the
// frame of the static equilibrium.
TEST_F(OrientationCrossing, TheStaticEquilibriumShowsTheAngleAtRest)
{
    const std::string extra = "node n1 = node(pivot, 0 [rad], 0 [rad], 0 [rad]);\n"
                              "body base < (n1);\n"
                              "node n2 = node(centre, 0 [rad], 0.3 [rad], 0 [rad]);\n"
                              "body arm < (n2);\n"
                              "sensor_array turn = orientation(n1, n2, axisY:, axisX:, axisZ:);\n";
    const auto v = Statics(testmodels::Pendulum().Swung(0.5).Extra(extra).Text(), {"turn.fiI", "hinge.gamma"});
    ASSERT_EQ(v.size(), 2u) << Messages();
    // The equilibrium within the solver's tolerance; the two readings of the one turn agree exactly.
    EXPECT_NEAR(v[0], -0.2, 1e-7);
    EXPECT_NEAR(v[1], -0.5, 1e-7);
    EXPECT_NEAR(v[0] - v[1], 0.3, 1e-12);
}

}  // namespace
