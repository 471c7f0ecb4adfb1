// Events whose reforms leave the motion as it was (a colour, a visibility, an empty list of events switched off)
// keep the past points of the multistep methods: a bouncing ball touches the floor at the same instants, to the
// bit, as with an event that performs nothing. A reform that switches a force starts them afresh.
#include <cmath>
#include <string>
#include <vector>

#include "mechanics/reforms/dmsReform.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

constexpr double kG = 9.80665;
constexpr double kK = 1e4;  // the floor's stiffness, N/m, under a ball of 1 kg

// A ball "A" of 1 kg let go at rest with its lowest point "PA" 1 m over the floor z = 0 of the ground "base",
// gravity along -z; "mp" is a point mass of 0 kg on it. The floor pushes it up by k·max(0, -z) ("push"); "none" is a
// force of 0 N on it. The event "touch" performs nothing and marks every crossing of the floor with a frame before and
// after it. `extra` follows.
std::string Ball(const std::string& extra, const std::string& method)
{
    return "body base = body();\n"
           "body A = body();\n"
           "point O = point(0 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\n"
           "vector ex = vector(1, 0, 0);\n"
           "body base < (O, ez, ex);\n"
           "point PA = point(0 [m], 0 [m], 1 [m]);\n"
           "node cA = node(PA, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor iA = mainTensor(1e-2 [kg m2], 1e-2 [kg m2], 1e-2 [kg m2]);\n"
           "MIP mA = massNode(cA, 1 [kg], iA);\n"
           "MIP mp = massPoint(PA, 0 [kg]);\n"
           "body A < (PA, cA, mA, mp);\n"
           "sensor zA = displacement(O, PA, ez);\n"
           "sensor push = 10000 [N/m] * (abs(zA) - zA) / 2;\n"
           "force floor = force(A, PA, ez, push, list());\n"
           "force none = force(A, PA, ez, 0 [N], list());\n"
           "vector down = vector(0, 0, -1);\n"
           "gravity earth = parallel(down);\n"
           "event touch = reformsBySensor(list(), zA, 0 [m], ratio = multiply:);\n"
           "color red = RGB(255, 0, 0);\n" +
           extra + "set ground = base;\ncommand run = " + method + ";\n";
}

// The instants the ball meets the floor on the way down, by the closed form: a free fall of 1 m, then the floor's
// spring from z = 0 at the speed v = √(2 g) until z = 0 again, where it leaves at v (no damping), and so on.
std::vector<double> TouchDowns(int count)
{
    const double v = std::sqrt(2 * kG), w = std::sqrt(kK), c = kG / kK;
    // In the floor z = -c + R cos(w s + φ), with R cos φ = c and R sin φ = v / w; z = 0 again at w s = 2π - 2φ.
    const double phi = std::atan2(v / w, c);
    const double inFloor = (2 * std::acos(-1.0) - 2 * phi) / w, inFlight = 2 * v / kG;
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(std::sqrt(2 / kG) + i * (inFloor + inFlight));
    return times;
}

class ReformRestartRun : public sensorrun::SensorRunTest {
protected:
    // The instants of the frames that come twice (before and after an event there) at which the ball is at the
    // floor on its way down.
    std::vector<double> DownCrossings() const
    {
        std::vector<double> times;
        for (std::size_t i = 1; i + 1 < frames.times.size(); ++i)
            if (frames.times[i] == frames.times[i - 1] && std::fabs(frames.values[i][0]) < 1e-3 &&
                frames.values[i][1] < 0)
                times.push_back(frames.times[i]);
        return times;
    }
    // Runs the ball with `extra` and gives the down crossings; every frame's height and velocity in `out`.
    std::vector<double> Bounces(const std::string& extra, const std::string& method,
                                std::vector<std::vector<double>>* out = nullptr)
    {
        Fresh();
        EXPECT_TRUE(Run(Ball("sensor vz = transVelocity(base, ez, A, PA);\n" + extra, method), {"zA", "vz"}))
            << Messages();
        if (out)
            *out = frames.values;
        return DownCrossings();
    }
};

// The methods at steps that pass the floor (its half period π / 100 s) in some 130 steps; Gear's method damps the
// bounce by its second-order error there and meets the floor again 5e-5 s early.
constexpr double kTouchTolerance = 1e-4;
const char* kMultistep[] = {"constGear(1.6 [s], 0.00025 [s], 4)", "constPARK(1.6 [s], 0.00025 [s], 4)",
                            "autoPARK(1.6 [s], 0.001 [s], 4, 1e-7 [s], 0.001 [s], 1e-8, 1e-8)"};

// The top of the first bounce fires an extremum event; what it performs there changes nothing the ball feels, and
// the run goes on from the past points it has: the ball meets the floor at the instants, to the bit, of the run
// without the event, and every frame is that of the run whose event performs nothing.
TEST_F(ReformRestartRun, AReformThatChangesNoMotionKeepsThePastPointsOfTheMultistepMethods)
{
    const std::string top = "event top = extremum(list(r), zA, maximum:, ratio = single:);\n";
    const char* noMotion[] = {
        "reform r = eventsOff(list());\n",
        "reform r = changeColor(list(A), red);\n",
        "reform r = hide(list(A));\n",
        "reform paint = changeColor(list(A), red);\nreform r = complex(list(paint));\n",
        "reform r = traceOn(list());\n",
    };
    const std::vector<double> exact = TouchDowns(2);
    for (const char* m : kMultistep) {
        SCOPED_TRACE(m);
        const std::vector<double> withoutEvent = Bounces("", m);
        ASSERT_EQ(withoutEvent.size(), 2u);
        for (std::size_t i = 0; i < withoutEvent.size(); ++i)
            EXPECT_NEAR(withoutEvent[i], exact[i], kTouchTolerance) << "touch " << i + 1;
        std::vector<std::vector<double>> plainFrames;
        const std::vector<double> plain =
            Bounces("event top = extremum(list(), zA, maximum:, ratio = single:);\n", m, &plainFrames);
        EXPECT_EQ(plain, withoutEvent);
        for (const char* reform : noMotion) {
            SCOPED_TRACE(reform);
            std::vector<std::vector<double>> seen;
            const std::vector<double> times = Bounces(reform + top, m, &seen);
            ASSERT_EQ(times.size(), withoutEvent.size());
            for (std::size_t i = 0; i < times.size(); ++i)
                EXPECT_EQ(times[i], withoutEvent[i]) << "touch " << i + 1;
            EXPECT_TRUE(seen == plainFrames);
        }
    }
}

// The same event switching off a force of 0 N changes nothing of the motion either, but a switched force is a
// change of the model: the method starts afresh from the top, by the start-up steps of the smallest step, and
// meets the floor the second time at another instant than the run that kept its past points, both within the
// method's error of the closed form.
TEST_F(ReformRestartRun, AForceSwitchedByAReformStartsTheMultistepMethodsAfresh)
{
    const std::vector<double> exact = TouchDowns(2);
    for (const char* m : kMultistep) {
        SCOPED_TRACE(m);
        const std::vector<double> kept = Bounces(
            "reform r = eventsOff(list());\nevent top = extremum(list(r), zA, maximum:, ratio = single:);\n", m);
        const std::vector<double> afresh = Bounces(
            "reform r = forcesOff(list(none));\nevent top = extremum(list(r), zA, maximum:, ratio = single:);\n", m);
        ASSERT_EQ(kept.size(), 2u);
        ASSERT_EQ(afresh.size(), 2u);
        EXPECT_EQ(afresh[0], kept[0]);
        EXPECT_NE(afresh[1], kept[1]);
        EXPECT_NEAR(afresh[1], exact[1], kTouchTolerance);
        EXPECT_NEAR(kept[1], exact[1], kTouchTolerance);
    }
}

// Which reforms count as changing the motion, read from model text: those on the display, on the events' own
// switches and those performing only such reforms do not; a force, a mass, a joint, a variable set do, and so does
// a complex reform with one of them.
TEST_F(ReformRestartRun, TheReformsThatChangeTheMotion)
{
    ASSERT_EQ(Read(Ball("event other = reformsBySensor(list(), zA, 0.5 [m]);\n"
                        "joint hold = rigid(list(base, A));\n"
                        "sensor y = var(1 [N]);\n"
                        "sensor y2 = y * 3;\n"
                        "reform offNone = forcesOff(list(none));\n"
                        "reform offEmpty = forcesOff(list());\n"
                        "reform evOff = eventsOff(list(other));\n"
                        "reform evOn = eventsOn(list(other));\n"
                        "reform paint = changeColor(list(A), red);\n"
                        "reform hideA = hide(list(A));\n"
                        "reform showA = show(list(A));\n"
                        "reform halt = stop();\n"
                        "reform letGo = jointsDelete(list(hold));\n"
                        "reform heavier = changeMass(mp, addMass:, 2 [kg]);\n"
                        "reform setY = updateSensor(y, y2);\n"
                        "reform weld = fixingGround(list(A));\n"
                        "reform quiet = complex(list(paint, hideA, halt, evOff));\n"
                        "reform loud = complex(list(paint, offNone));\n"
                        "reform nested = complex(list(quiet, loud));\n"
                        "reform empty = complex(list());\n",
                        "constGear(1 [s], 0.001 [s], 4)")),
              0)
        << Messages();
    const struct {
        const char* name;
        bool changes;
    } cases[] = {{"offNone", true}, {"offEmpty", false}, {"evOff", false}, {"evOn", false},
                 {"paint", false},  {"hideA", false},    {"showA", false}, {"halt", false},
                 {"letGo", true},   {"heavier", true},   {"setY", true},   {"weld", true},
                 {"quiet", false},  {"loud", true},      {"nested", true}, {"empty", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* reform = dynamic_cast<dmsReform*>(store->FindByName(c.name));
        ASSERT_NE(reform, nullptr);
        EXPECT_EQ(reform->ChangesMotion(), c.changes);
    }
}

}  // namespace
