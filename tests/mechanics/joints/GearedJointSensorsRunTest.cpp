// The coordinate sensors of a rack and a screw in a real run: a rack falls under gravity and turns its
// pinion through many turns, a nut runs down a screw. The rack's "gamma" is the pinion's turn followed
// across full turns and R times it is the rack's travel; the screw's "s" is the nut's travel and step/2π
// times the nut's turn. Reductions and wheel gears switched on by an event after their shafts spun freely
// engage where the shafts stand, and a run continued from a results frame goes on from the frame's engagement.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/joints/GearedJoints.h"
#include "model/core/CalcStamps.h"
#include "model/core/dmsModelLists.h"
#include "model/core/dmsObjectStore.h"
#include "model/variables/dmsSensor.h"
#include "solver/atoms/Atom.h"
#include "solver/core/Integrator.h"
#include "solver/core/SystemStateLayout.h"
#include "solver/core/RunDriver.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"
#include "tests/support/RunFixture.h"
#include "tests/support/SliderText.h"

namespace {

struct Frames : RunServices {
    std::vector<const Part*> bodies;
    std::vector<dmsSensor*> sensors;
    std::vector<std::vector<CoordinateFrame>> frames;
    std::vector<std::vector<double>> values;
    bool RecordFrame() override
    {
        std::vector<CoordinateFrame> f;
        for (const Part* body : bodies) {
            if (!body || !body->atom)
                return false;
            f.push_back(body->atom->Frame());
        }
        std::vector<double> v;
        for (dmsSensor* sensor : sensors) {
            double x = NAN;
            if (!sensor || !sensor->Value(x))
                x = NAN;
            v.push_back(x);
        }
        frames.push_back(std::move(f));
        values.push_back(std::move(v));
        return true;
    }
};

// The turn about an axis from frame to frame, unwrapped (the frames are far closer than π apart): the
// angle of the axes' column `c` in the plane of columns c and s.
std::vector<double> Unwrapped(const std::vector<std::vector<CoordinateFrame>>& frames, int body, int c, int s)
{
    std::vector<double> out;
    double turned = 0, previous = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Matrix3& m = frames[i][static_cast<std::size_t>(body)].axes;
        const double angle = std::atan2(m.element(s, c), m.element(c, c));
        if (i > 0) {
            double d = angle - previous;
            d -= 2 * std::numbers::pi * std::round(d / (2 * std::numbers::pi));
            turned += d;
        }
        previous = angle;
        out.push_back(turned);
    }
    return out;
}

class GearedJointSensorsRun : public RunFixture {
protected:
    Frames recorder;
};

// Ground H. Pinion A turns about y through O; rack B (1 kg) slides along z, R = 0.05 m, so it falls with
// g / (1 + I/(m R²)) = g / 1.4 and the pinion makes about ten turns in the second. Nut C (1 kg, 1e-3 kg m²
// about its axis) runs down the screw on z through (2, 0, 0) with a 20 mm step.
TEST_F(GearedJointSensorsRun, RackAndScrewSensorsFollowTheirCouplings)
{
    const double radius = 0.05, step = 0.02;
    const std::string text = "body H = body();\n"
                             "body A = body();\n"
                             "body B = body();\n"
                             "body C = body();\n"
                             "point O = point(0 [m], 0 [m], 0 [m]);\n"
                             "point P = point(0.05 [m], 0 [m], 0 [m]);\n"
                             "point S = point(2 [m], 0 [m], 0 [m]);\n"
                             "vector ey = vector(0, 1, 0);\n"
                             "vector ez = vector(0, 0, 1);\n"
                             "body H < (O, P, S, ey, ez);\n"
                             "node na = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP wheel = massNode(na, 1 [kg], ia);\n"
                             "body A < (na, wheel);\n"
                             "node nb = node(P, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ib = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bar = massNode(nb, 1 [kg], ib);\n"
                             "body B < (nb, bar);\n"
                             "node nc = node(S, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ic = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP nut = massNode(nc, 1 [kg], ic);\n"
                             "body C < (nc, nut);\n"
                             "scalar R = 0.05 [m];\n"
                             "scalar step = 20 [mm];\n"
                             "joint gear = rack(H, A, B, O, ey, P, ez, R);\n"
                             "joint thread = screw(H, C, S, ez, step);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = H;\n"
                             "command run = constRK4(1 [s], 0.0005 [s]);\n";
    ASSERT_EQ(Read(text), 0);
    for (const char* body : {"A", "B", "C"}) {
        recorder.bodies.push_back(dynamic_cast<const Part*>(store->FindByName(body)));
        ASSERT_NE(recorder.bodies.back(), nullptr) << body;
    }
    dmsPassport* gear = store->FindByName("gear");
    dmsPassport* thread = store->FindByName("thread");
    ASSERT_NE(gear, nullptr);
    ASSERT_NE(thread, nullptr);
    recorder.sensors = {dynamic_cast<dmsSensor*>(gear->FindChild("gamma")),
                        dynamic_cast<dmsSensor*>(thread->FindChild("s"))};
    ASSERT_NE(recorder.sensors[0], nullptr);
    ASSERT_NE(recorder.sensors[1], nullptr);
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_NE(run, nullptr);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel());
    ASSERT_TRUE(run->Execute());
    store->ReleaseModel();

    ASSERT_GT(recorder.frames.size(), 100u);
    // The pinion turns about y (its x axis measured toward z), the nut about z (its x axis toward y).
    const std::vector<double> pinion = Unwrapped(recorder.frames, 0, 0, 2);
    const std::vector<double> nutTurn = Unwrapped(recorder.frames, 2, 0, 1);
    const Vector3 rack0 = recorder.frames[0][1].origin, nut0 = recorder.frames[0][2].origin;
    double largestTurn = 0, largestNutTurn = 0;
    for (std::size_t i = 0; i < recorder.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const double gamma = recorder.values[i][0], s = recorder.values[i][1];
        ASSERT_TRUE(std::isfinite(gamma));
        ASSERT_TRUE(std::isfinite(s));
        // The pinion's turn about +y is the negative of the angle from x toward z.
        ASSERT_NEAR(gamma, -pinion[i], 1e-9);
        ASSERT_NEAR(recorder.frames[i][1].origin.z - rack0.z, radius * gamma, 1e-9);
        ASSERT_NEAR(s, recorder.frames[i][2].origin.z - nut0.z, 1e-12);
        ASSERT_NEAR(s, step / (2 * std::numbers::pi) * nutTurn[i], 1e-9);
        largestTurn = std::max(largestTurn, std::abs(gamma));
        largestNutTurn = std::max(largestNutTurn, std::abs(nutTurn[i]));
    }
    EXPECT_GT(largestTurn, 4 * 2 * std::numbers::pi);
    EXPECT_GT(largestNutTurn, 2 * std::numbers::pi);
}

// Two flywheels about z in the ground, a at the origin and b at (1, 0, 0), 0.02 kg m² each, in pins "ja" and "jb";
// `joint` is "c" between them (with whatever it needs besides), and until `release` s motions hold a at 2 rad/s
// and b at -1 rad/s; the event then lets them go and switches c on. Without `holdB` only a is held. The sensors
// "ga", "gb", "wa", "wb" are the flywheels' angles and rates; "run" is `command`.
std::string Flywheels(const std::string& joint, double release, const std::string& command, bool holdB = true)
{
    return "body base = body();\nbody a = body();\nbody b = body();\n"
           "point PA = point(0 [m], 0 [m], 0 [m]);\npoint PB = point(1 [m], 0 [m], 0 [m]);\n"
           "vector ez = vector(0, 0, 1);\nbody base < (PA, PB, ez);\n"
           "tensor t = mainTensor(0.02 [kg m2], 0.02 [kg m2], 0.02 [kg m2]);\n"
           "point QA = point(0 [m], 0 [m], 0 [m]);\nnode na = node(QA, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP ma = massNode(na, 1 [kg], t);\nbody a < (QA, na, ma);\n"
           "point QB = point(1 [m], 0 [m], 0 [m]);\nnode nb = node(QB, 0 [rad], 0 [rad], 0 [rad]);\n"
           "MIP mb = massNode(nb, 1 [kg], t);\nbody b < (QB, nb, mb);\n"
           "joint ja = rotational(base, a, PA, ez);\njoint jb = rotational(base, b, PB, ez);\n" +
           joint + "function turn(t[s]) = 2 [rad/s] * #t;\nmotion drive = ideal2(turn, ja.gamma, time);\n" +
           std::string(holdB ? "function own(t[s]) = -1 [rad/s] * #t;\nmotion spin = ideal2(own, jb.gamma, time);\n"
                               "reform release = motionsOff(list(drive, spin));\n"
                             : "reform release = motionsOff(list(drive));\n") +
           "reform engage = jointsOn(list(c));\n"
           "event at = reformsBySensor(list(engage, release), time, " +
           std::to_string(release) +
           " [s]);\n"
           "sensor ga = ja.gamma;\nsensor gb = jb.gamma;\n"
           "sensor wa = rotVelocity(base, ez, a);\nsensor wb = rotVelocity(base, ez, b);\n"
           "set ground = base;\ncommand run = " +
           command + ";\n";
}

// Steps and frames of 1 ms for `length` s.
std::string RK4(double length) { return "constRK4(" + std::to_string(length) + " [s], 0.001 [s])"; }

// The differential between the flywheels: a third flywheel e on b's axis, in pin "je" and held at 1 rad/s
// throughout (sensor "ge"), and "c" of ratio 0.8 from a to e and b, written switched off.
const std::string kDifferential =
    "body e = body();\n"
    "point QE = point(1 [m], 0 [m], 0 [m]);\nnode ne = node(QE, 0 [rad], 0 [rad], 0 [rad]);\n"
    "MIP me = massNode(ne, 1 [kg], t);\nbody e < (QE, ne, me);\n"
    "joint je = rotational(base, e, PB, ez);\n"
    "function third(t[s]) = 1 [rad/s] * #t;\nmotion keep = ideal2(third, je.gamma, time);\n"
    "sensor ge = je.gamma;\n"
    "joint c = differential(base, a, e, b, PA, ez, PB, ez, 0.8, work = off:);\n";

// Two flywheels about z in the ground, a (input) at the origin and b (output) at (1, 0, 0), 0.02 kg m² each,
// held by motions at 2 rad/s and -1 rad/s; a reduction or wheel gear of ratio K = ±4 between them is off. At 1 s
// an event lets both go and switches the gear on: the shafts' angles then stand 2/K + 1 rad from the ratio, far
// more than the joint follows from one evaluation to the next (it gave (18,47) and the position solve failed).
// The gear engages where the shafts stand, as a friction contact switched on sticks where it is: from then on
// a's turn is K times b's, a turns K times as fast as b, and the free flywheels keep their energy.
struct EngageCase {
    const char* name;
    const char* joint;  // the joint "c" between a and b, written switched off
    double ratio;
};

class EngagedFreeGear : public sensorrun::SensorRunTest, public ::testing::WithParamInterface<EngageCase> {};

TEST_P(EngagedFreeGear, SwitchedOnAfterItsShaftsSpunFreelyEngagesWhereTheyStand)
{
    const double ratio = GetParam().ratio, inertia = 0.02, engageAt = 1;
    for (const char* command : {"constRK4(2 [s], 0.001 [s])", "constGear(2 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        ASSERT_TRUE(Run(Flywheels(GetParam().joint, engageAt, command), {"ga", "gb", "wa", "wb"})) << Messages();
        ASSERT_GT(frames.times.back(), 2 - 1e-9);
        // The angles where the gear engaged, and the rates after it.
        double engagedA = NAN, engagedB = NAN, rateB = NAN, energy = NAN;
        std::size_t after = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const std::vector<double>& v = frames.values[i];
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            if (t < engageAt - 1e-9) {
                ASSERT_NEAR(v[0], 2 * t, 1e-9);
                ASSERT_NEAR(v[1], -t, 1e-9);
                continue;
            }
            if (std::isnan(engagedA)) {
                engagedA = 2 * engageAt;
                engagedB = -engageAt;
                continue;
            }
            if (t < engageAt + 1e-9)
                continue;
            ++after;
            ASSERT_NEAR(v[0] - engagedA, ratio * (v[1] - engagedB), 1e-7);
            ASSERT_NEAR(v[2], ratio * v[3], 1e-7);
            const double e = inertia / 2 * (v[2] * v[2] + v[3] * v[3]);
            if (std::isnan(rateB)) {
                rateB = v[3];
                energy = e;
            }
            ASSERT_NEAR(v[3], rateB, 1e-7);
            ASSERT_NEAR(e, energy, 1e-7);
        }
        EXPECT_GT(after, 500u);
        // A plastic engagement keeps the momentum of the gear's virtual turn δγ_a = K δγ_b, K J ω_a + J ω_b: so
        // ω_b = (2 K - 1) / (K² + 1) (7/17 rad/s for K = 4), the energy J/2 (K² + 1) ω_b² after it.
        const double expectedB = (ratio * 2 - 1) / (ratio * ratio + 1);
        EXPECT_NEAR(rateB, expectedB, 1e-7);
        EXPECT_NEAR(energy, inertia / 2 * (ratio * ratio + 1) * expectedB * expectedB, 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Joints, EngagedFreeGear,
    ::testing::Values(EngageCase{"reduction", "joint c = reduction(base, a, b, PA, ez, PB, ez, 4, work = off:);\n", 4},
                      EngageCase{"reductionOpposed",
                                 "joint c = reduction(base, a, b, PA, ez, PB, ez, -4, work = off:);\n", -4},
                      EngageCase{"wheelGear", "joint c = wheelGear(a, PA, ez, b, PB, ez, 4, work = off:);\n", 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The differential likewise: input a at the origin, outputs e and b on the axis through (1, 0, 0), ratio 0.8; e
// is held at 1 rad/s throughout, a and b at 2 and -1 rad/s until the event at 1 s lets them go and switches the
// differential on (2/0.8 - (1 - 1)/2 = 2.5 rad from the ratio). It engages there: γ_a - 2 = K ((γ_e - 1) +
// (γ_b + 1)) / 2 from then on. The momentum of the virtual turn δγ_a = K/2 δγ_b (e held) is kept, so
// K/2 ω_a + ω_b = K - 1 with ω_a = K (1 + ω_b) / 2: ω_b = (K - 1 - K²/4) / (1 + K²/4).
TEST_F(EngagedFreeGear, ADifferentialSwitchedOnEngagesWhereItsShaftsStand)
{
    const double ratio = 0.8;
    for (const char* command : {"constRK4(2 [s], 0.001 [s])", "constGear(2 [s], 0.001 [s], 2)"}) {
        SCOPED_TRACE(command);
        Fresh();
        ASSERT_TRUE(Run(Flywheels(kDifferential, 1, command), {"ga", "gb", "ge", "wa", "wb"})) << Messages();
        ASSERT_GT(frames.times.back(), 2 - 1e-9);
        const double rateB = (ratio - 1 - ratio * ratio / 4) / (1 + ratio * ratio / 4);
        std::size_t after = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const std::vector<double>& v = frames.values[i];
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            if (t < 1 + 1e-9)
                continue;
            ++after;
            ASSERT_NEAR(v[0] - 2, ratio * ((v[2] - 1) + (v[1] + 1)) / 2, 1e-7);
            ASSERT_NEAR(v[4], rateB, 1e-7);
            ASSERT_NEAR(v[3], ratio * (1 + rateB) / 2, 1e-7);
        }
        EXPECT_GT(after, 500u);
    }
}

// Statics after the gear is switched on where its shafts stand: s1 on a rotary spring of 10 N m/rad, s2 under
// 6 N m, a reduction of ratio 3 between them off. The initial conditions put s1 at γ1⁰ and s2 at γ2⁰, and the
// reform after them switches the reduction on. It engages there, γ1 - γ1⁰ = 3 (γ2 - γ2⁰), so by virtual work
// (-k γ1 · 3 + M) δγ2 = 0 the spring holds γ1 = M / (3 k) = 0.2 rad and γ2 = γ2⁰ + (0.2 - γ1⁰) / 3, however far
// the shafts stood from the ratio (1.5 rad and more gave (18,47) and no rest).
class EngagedGearStatics : public sensorrun::SensorRunTest {};

TEST_F(EngagedGearStatics, RestsAtTheRatioFromWhereItWasSwitchedOn)
{
    struct Case {
        double first, second;  // γ1⁰, γ2⁰ in rad
    };
    for (const Case c : {Case{1, 2}, Case{-2, 4}, Case{0.5, 0.1}}) {
        SCOPED_TRACE(c.second);
        Fresh();
        const std::string text =
            "body base = body();\npoint O = point(0 [m], 0 [m], 0 [m]);\npoint P = point(1 [m], 0 [m], 0 [m]);\n"
            "vector ez = vector(0, 0, 1);\nbody base < (O, P, ez);\n"
            "tensor t1 = mainTensor(0.01 [kg m2], 0.01 [kg m2], 0.02 [kg m2]);\n"
            "body s1 = body();\npoint Q1 = point(0 [m], 0 [m], 0 [m]);\n"
            "node n1 = node(Q1, 0 [rad], 0 [rad], 0 [rad]);\nMIP m1 = massNode(n1, 1 [kg], t1);\n"
            "body s1 < (Q1, n1, m1);\n"
            "body s2 = body();\npoint Q2 = point(1 [m], 0 [m], 0 [m]);\n"
            "node n2 = node(Q2, 0 [rad], 0 [rad], 0 [rad]);\nMIP m2 = massNode(n2, 1 [kg], t1);\n"
            "body s2 < (Q2, n2, m2);\n"
            "joint j1 = rotational(base, s1, O, ez);\njoint j2 = rotational(base, s2, P, ez);\n"
            "force tw = springRotary(base, O, ez, s1, O, 10 [N m/rad]);\n"
            "force drive = moment(s2, P, ez, 6 [N m], list());\n"
            "sensor g1 = j1.gamma;\nsensor g2 = j2.gamma;\n"
            "joint red = reduction(base, s1, s2, O, ez, P, ez, 3, work = off:);\n"
            "condition at1 = sensorValue(g1, " +
            std::to_string(c.first) + " [rad]);\ncondition at2 = sensorValue(g2, " + std::to_string(c.second) +
            " [rad]);\n"
            "reform engage = jointsOn(list(red));\ncondition last = reformAfterConditions(engage);\n"
            "set ground = base;\n";
        currentModelTime = 0;
        ASSERT_EQ(Read(text), 0) << Messages();
        for (const char* name : {"g1", "g2"})
            frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName(name)));
        ASSERT_NE(frames.sensors[0], nullptr);
        ASSERT_NE(frames.sensors[1], nullptr);
        SetRunServices(&frames);
        ASSERT_TRUE(store->FixModel()) << Messages();
        ASSERT_TRUE(SolveInitialConditions(*store->runDriver)) << Messages();
        auto* statics = dynamic_cast<dmsCommand*>(store->FindByName("comStaticEquilibrium"));
        ASSERT_NE(statics, nullptr);
        ASSERT_TRUE(statics->Execute()) << Messages();
        store->ReleaseModel();
        ASSERT_EQ(frames.values.size(), 1u);
        EXPECT_NEAR(frames.values[0][0], 0.2, 1e-9);
        EXPECT_NEAR(frames.values[0][1], c.second + (0.2 - c.first) / 3, 1e-9);
    }
}

// A results frame of the flywheels above (ratio 4, the reduction or wheel gear switched on at 1 s) put back and
// the run continued from it. The frame's record holds the switches and blocks of the joint, not its shaft
// angles, and the joint still had those of the run's end (2 s): a frame at 1.5 s restored, the shafts stood
// 0.83 rad from them and the continued run stopped with (18,47). A frame restored is taken as it was: the
// coupling holds at its pose, so the continuation follows the run that went through it, and the ratio holds
// from the engagement point at (2, -1) rad. Before 1 s the gear is off; a frame there continued goes through
// the switch and engages as the first run did. Every frame is restored as the results history does it: time
// and counters, then every object's record, bodies first.
struct JournalFrame {
    double time = 0;
    std::array<std::uint64_t, 7> counters{};
    std::uint32_t available = 0;
    std::vector<std::uint8_t> state;
    std::vector<double> values;
};

struct Journal : RunServices {
    dmsObjectStore* store = nullptr;
    std::vector<dmsSensor*> sensors;
    std::vector<JournalFrame> frames;

    std::vector<std::vector<dmsPassport*>*> Lists() const
    {
        dmsModelLists& l = store->modelLists;
        return {&l.bodies,  &l.flexBodies, &l.joints,      &l.forces, &l.events,
                &l.motions, &l.mics,       &l.mipControls, &l.sensors};
    }
    bool RecordFrame() override
    {
        JournalFrame f;
        f.time = currentModelTime;
        if (const CalcStamps* stamps = CurrentCalcStamps()) {
            f.counters = stamps->counters;
            f.available = stamps->available;
        }
        for (const std::vector<dmsPassport*>* list : Lists())
            for (const dmsPassport* object : *list)
                object->SaveState(f.state);
        for (dmsSensor* sensor : sensors) {
            double v = NAN;
            f.values.push_back(sensor->Value(v) ? v : NAN);
        }
        frames.push_back(std::move(f));
        return true;
    }
    bool Restore(const JournalFrame& f) const
    {
        currentModelTime = f.time;
        if (CalcStamps* stamps = CurrentCalcStamps())
            stamps->Restore(f.counters, f.available);
        std::size_t offset = 0;
        for (const std::vector<dmsPassport*>* list : Lists())
            for (dmsPassport* object : *list)
                object->RestoreState(f.state, offset);
        return offset == f.state.size();
    }
    // The one frame at time t (the frames lie 1 ms apart); none when there is none or the event's instant
    // has one before and one after it.
    const JournalFrame* At(double t) const
    {
        const JournalFrame* found = nullptr;
        for (const JournalFrame& f : frames)
            if (std::abs(f.time - t) < 1e-9) {
                if (found)
                    return nullptr;
                found = &f;
            }
        return found;
    }
};

class RestoredGearFrame : public sensorrun::SensorRunTest {
protected:
    // Reads the text, fixes the model and runs "run" with `first` recording the named sensors.
    bool FirstRun(const std::string& text, const std::vector<const char*>& names)
    {
        currentModelTime = 0;
        if (Read(text) != 0)
            return false;
        first.store = store.get();
        for (const char* name : names) {
            auto* sensor = dynamic_cast<dmsSensor*>(store->FindByName(name));
            if (!sensor)
                return false;
            first.sensors.push_back(sensor);
        }
        SetRunServices(&first);
        return Dynamics() && store->FixModel() && Dynamics()->Execute() && !first.frames.empty();
    }
    // Puts the frames of `first` at the times back one after the other and runs "run" again from the last,
    // with `next` recording. The run goes on from the frame's time: each frame is handed to the run driver as the
    // journal's way to a frame hands it (a model fixed again has a new driver, whose integrator has not run).
    bool ContinueFrom(const std::vector<double>& times)
    {
        for (double t : times) {
            const JournalFrame* f = first.At(t);
            if (!f || !first.Restore(*f) || !store->runDriver)
                return false;
            store->runDriver->ContinueFromFrame(currentModelTime);
        }
        next = first;
        next.frames.clear();
        SetRunServices(&next);
        return Dynamics()->Execute() && !next.frames.empty() &&
               std::abs(next.frames.front().time - times.back()) < 1e-9;
    }
    // The frames of the continuation at the times of the first run (one frame there) hold its values.
    std::size_t CompareWithFirst(double tolerance)
    {
        std::size_t compared = 0;
        for (const JournalFrame& f : next.frames)
            if (const JournalFrame* same = first.At(f.time)) {
                ++compared;
                for (std::size_t k = 0; k < f.values.size(); ++k)
                    EXPECT_NEAR(f.values[k], same->values[k], tolerance) << "sensor " << k << " at " << f.time;
            }
        return compared;
    }

    Journal first, next;
};

TEST_F(RestoredGearFrame, ARunContinuedFromAFrameKeepsTheEngagementItHad)
{
    const double ratio = 4, rateB = (ratio * 2 - 1) / (ratio * ratio + 1);
    struct Case {
        const char* name;
        std::vector<double> restored;  // the frames put back one after the other; the run goes on from the last
        bool refix;                    // the model released and fixed again before them
        double length;                 // of the run in s
        const char* joint = "joint c = reduction(base, a, b, PA, ez, PB, ez, 4, work = off:);\n";
    };
    // 4 s: a turned 4.5 rad from the frame at 1.25 s to the run's end, so its angle followed from there back
    // to the frame's pose has lost a turn.
    const Case cases[] = {{"after the switch", {1.5}, false, 2},
                          {"before the switch", {0.5}, false, 2},
                          {"switched on by the frame", {0.5, 1.5}, false, 2},
                          {"far from the last angles", {1.25}, false, 4},
                          {"in a model fixed again", {1.5}, true, 2},
                          {"a wheel gear after the switch",
                           {1.5},
                           false,
                           2,
                           "joint c = wheelGear(a, PA, ez, b, PB, ez, 4, work = off:);\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        first = {};
        ASSERT_TRUE(FirstRun(Flywheels(c.joint, 1, RK4(c.length)), {"ga", "gb", "wa", "wb"})) << Messages();
        ASSERT_NEAR(first.frames.back().time, c.length, 1e-9);
        if (c.refix) {
            store->ReleaseModel();
            ASSERT_TRUE(store->FixModel()) << Messages();
        }
        ASSERT_TRUE(ContinueFrom(c.restored)) << Messages();
        const double from = c.restored.back();
        ASSERT_NEAR(next.frames.back().time, from + c.length, 1e-9);
        // Up to the first run's end the continuation is that run.
        EXPECT_GT(CompareWithFirst(1e-7), 400u);
        std::size_t after = 0;
        for (const JournalFrame& f : next.frames) {
            SCOPED_TRACE(f.time);
            const std::vector<double>& v = f.values;
            if (f.time < 1 + 1e-9)
                continue;
            ++after;
            ASSERT_NEAR(v[0] - 2, ratio * (v[1] + 1), 1e-7);
            ASSERT_NEAR(v[3], rateB, 1e-7);
            ASSERT_NEAR(v[2], ratio * rateB, 1e-7);
        }
        EXPECT_GT(after, 1000u);
    }
}

// A frame chosen in the journal while a run goes on hands its time as any frame chosen does; the run moves the
// model on from there, so the run after it goes on from where that run ended. The falling body of the test above:
// "run" (1 s) from 0 s, again from 1 s with the frame at 0.4 s chosen at 1.5 s, then a third time from 2 s, on the
// parabola s = -g t² / 2 throughout (it started at 0.4 s with the body where 2 s puts it).
TEST_F(RestoredGearFrame, AFrameChosenDuringARunDoesNotMoveTheRunAfterIt)
{
    const double g = 9.80665;
    const std::string text = testmodels::SliderAlongZ(
        "sensor s = slide.s;\nvector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
        "set ground = base;\ncommand run = constRK4(1 [s], 0.001 [s]);\n");
    ASSERT_TRUE(FirstRun(text, {"s"})) << Messages();
    struct ChoosingJournal : Journal {
        bool RecordFrame() override
        {
            if (std::abs(currentModelTime - 1.5) < 1e-9 && store->runDriver)
                store->runDriver->ContinueFromFrame(0.4);
            return Journal::RecordFrame();
        }
    };
    ChoosingJournal during;
    static_cast<Journal&>(during) = first;
    during.frames.clear();
    SetRunServices(&during);
    ASSERT_TRUE(Dynamics()->Execute()) << Messages();
    ASSERT_FALSE(during.frames.empty());
    EXPECT_NEAR(during.frames.back().time, 2, 1e-9);
    next = first;
    next.frames.clear();
    SetRunServices(&next);
    ASSERT_TRUE(Dynamics()->Execute()) << Messages();
    ASSERT_FALSE(next.frames.empty());
    EXPECT_NEAR(next.frames.front().time, 2, 1e-9);
    EXPECT_NEAR(next.frames.back().time, 3, 1e-9);
    for (const JournalFrame& f : next.frames)
        ASSERT_NEAR(f.values[0], -g * f.time * f.time / 2, 1e-9) << f.time;
}

// The state snapshot of the solver model (the one the condition solving and the equilibrium put back after a
// failed attempt) taken at the end of the flywheels' run, the reduction of ratio 4 engaged at 1 s where the
// shafts stood at γ_a = 2, γ_b = -1 rad: its engagement is γ_a / 4 - γ_b = 1.5. Both shafts turned δ = 0.4 rad on,
// the gear switched off and on there engages at 1.5 - (1 - 1/4) δ = 1.2. The snapshot put back, the shafts stand
// where they stood and the engagement is 1.5 again, whether the gear was on or off when the state was saved; the
// run continued from there holds γ_a - 2 = 4 (γ_b + 1). The engagement left at 1.2, the first position solve
// turned b 0.3 rad away from it.
TEST_F(RestoredGearFrame, AStateSnapshotPutBackTakesTheEngagementBack)
{
    const double ratio = 4, delta = 0.4;
    for (const bool onWhenSaved : {true, false}) {
        SCOPED_TRACE(onWhenSaved);
        Fresh();
        first = {};
        ASSERT_TRUE(FirstRun(Flywheels("joint c = reduction(base, a, b, PA, ez, PB, ez, 4, work = off:);\n", 1, RK4(2)),
                             {"ga", "gb", "wa", "wb"}))
            << Messages();
        auto* gear = dynamic_cast<dmsGearedJoint*>(store->FindByName("c"));
        ASSERT_NE(gear, nullptr);
        ASSERT_TRUE(gear->IsActive());
        ASSERT_NEAR(gear->Angles().engaged, 2 / ratio + 1, 1e-7);
        RunDriver& driver = *store->runDriver;
        ASSERT_TRUE(driver.PrepareConditionModel({}, {})) << Messages();
        ASSERT_NE(driver.conditionSnapshot, nullptr);
        if (!onWhenSaved)
            ASSERT_TRUE(gear->SetActive(false));
        driver.conditionSnapshot->Capture();
        const double c = std::cos(delta), s = std::sin(delta);
        const Matrix3 turn{{c, -s, 0, s, c, 0, 0, 0, 1}};
        for (Atom* atom : driver.atoms) {
            CoordinateFrame frame = atom->Frame();
            frame.axes = turn * frame.axes;
            atom->SetFrame(frame);
        }
        driver.model->UpdateAttachmentPoints(driver);
        if (onWhenSaved)
            ASSERT_TRUE(gear->SetActive(false));
        ASSERT_TRUE(gear->SetActive(true));
        ASSERT_NEAR(gear->Angles().engaged, 2 / ratio + 1 - (1 - 1 / ratio) * delta, 1e-7);
        driver.conditionSnapshot->Restore();
        driver.model->UpdateAttachmentPoints(driver);
        EXPECT_NEAR(gear->Angles().engaged, 2 / ratio + 1, 1e-7);
        driver.ReleaseConditionModel();
        next = first;
        next.frames.clear();
        SetRunServices(&next);
        ASSERT_TRUE(Dynamics()->Execute()) << Messages();
        ASSERT_GT(next.frames.size(), 1000u);
        EXPECT_NEAR(next.frames.front().time, 2, 1e-9);
        for (const JournalFrame& f : next.frames) {
            SCOPED_TRACE(f.time);
            ASSERT_NEAR(f.values[0] - 2, ratio * (f.values[1] + 1), 1e-7);
        }
    }
}

// A reduction of ratio 4 on from the start, a held at 2 rad/s, b driven through it: γ_b = γ_a / 4 = t / 2 from the
// design position (the event comes after the run). A frame put back near the angles the joint had keeps the
// design relation as it was, its engagement 0 to the bit; one 7 s before the end of the run, after a turned 14
// rad, has lost whole turns of the angles followed back to it, takes the relation from the frame's pose, and the
// continuation holds γ_b = γ_a / 4 all the same (it gave (18,47)).
TEST_F(RestoredGearFrame, AGearOnFromTheStartKeepsItsDesignRelation)
{
    struct Case {
        double restored;
        bool kept;  // the engagement stays 0
    };
    for (const Case c : {Case{7.9, true}, Case{1, false}}) {
        SCOPED_TRACE(c.restored);
        Fresh();
        first = {};
        ASSERT_TRUE(FirstRun(Flywheels("joint c = reduction(base, a, b, PA, ez, PB, ez, 4);\n", 100, RK4(8), false),
                             {"ga", "gb", "wa", "wb"}))
            << Messages();
        ASSERT_NEAR(first.frames.back().time, 8, 1e-9);
        auto* gear = dynamic_cast<dmsGearedJoint*>(store->FindByName("c"));
        ASSERT_NE(gear, nullptr);
        ASSERT_EQ(gear->Angles().engaged, 0.0);
        ASSERT_TRUE(ContinueFrom({c.restored})) << Messages();
        if (c.kept)
            EXPECT_EQ(gear->Angles().engaged, 0.0);
        else
            EXPECT_NE(gear->Angles().engaged, 0.0);
        EXPECT_GT(CompareWithFirst(1e-7), 50u);
        for (const JournalFrame& f : next.frames) {
            SCOPED_TRACE(f.time);
            ASSERT_NEAR(f.values[0], 2 * f.time, 1e-7);
            ASSERT_NEAR(f.values[1], f.time / 2, 1e-7);
            ASSERT_NEAR(f.values[3], 0.5, 1e-7);
        }
    }
}

// The differential of EngagedFreeGear above (ratio 0.8, e held at 1 rad/s throughout, switched on at 1 s) run for
// 4 s, its frame at 1.5 s put back and the run continued: e turned 2.5 rad from there to the end, beyond what the
// joint follows at once (it gave (18,47)). The continuation is the first run, and γ_a - 2 = K ((γ_e - 1) + (γ_b + 1))
// / 2 holds.
TEST_F(RestoredGearFrame, ADifferentialContinuedFromAFrameKeepsItsEngagement)
{
    const double ratio = 0.8, rateB = (ratio - 1 - ratio * ratio / 4) / (1 + ratio * ratio / 4);
    ASSERT_TRUE(FirstRun(Flywheels(kDifferential, 1, RK4(4)), {"ga", "gb", "ge", "wa", "wb"})) << Messages();
    ASSERT_NEAR(first.frames.back().time, 4, 1e-9);
    ASSERT_TRUE(ContinueFrom({1.5})) << Messages();
    ASSERT_NEAR(next.frames.back().time, 5.5, 1e-9);
    EXPECT_GT(CompareWithFirst(1e-7), 2400u);
    for (const JournalFrame& f : next.frames) {
        SCOPED_TRACE(f.time);
        const std::vector<double>& v = f.values;
        ASSERT_NEAR(v[0] - 2, ratio * ((v[2] - 1) + (v[1] + 1)) / 2, 1e-7);
        ASSERT_NEAR(v[4], rateB, 1e-7);
        ASSERT_NEAR(v[3], ratio * (1 + rateB) / 2, 1e-7);
    }
}

// A body let fall on a vertical slide from rest at 0 s: s(t) = -g t² / 2, v(t) = -g t, g = 9.80665 m/s² (RK4
// integrates a quadratic exactly). "run" lasts 1 s in frames of 1 ms; the frame at 0.4 s put back and "run"
// started again goes on from 0.4 s to 1.4 s along the same parabola, not from the first run's end (1 s) with the
// frame's state; a run after it without a frame restored goes on from where that one ended (1.4 s).
TEST_F(RestoredGearFrame, AFallingBodyContinuedFromAFrameGoesOnFromTheFramesTime)
{
    const double g = 9.80665;
    const std::string text =
        testmodels::SliderAlongZ("sensor s = slide.s;\nsensor v = transVelocity(base, ez, slider, centre);\n"
                                 "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
                                 "set ground = base;\ncommand run = constRK4(1 [s], 0.001 [s]);\n");
    ASSERT_TRUE(FirstRun(text, {"s", "v"})) << Messages();
    ASSERT_NEAR(first.frames.front().time, 0, 1e-12);
    ASSERT_NEAR(first.frames.back().time, 1, 1e-9);
    auto onTheParabola = [g](const Journal& journal) {
        for (const JournalFrame& f : journal.frames) {
            SCOPED_TRACE(f.time);
            ASSERT_NEAR(f.values[0], -g * f.time * f.time / 2, 1e-9);
            ASSERT_NEAR(f.values[1], -g * f.time, 1e-9);
        }
    };
    onTheParabola(first);
    ASSERT_TRUE(ContinueFrom({0.4})) << Messages();
    EXPECT_NEAR(next.frames.back().time, 1.4, 1e-9);
    EXPECT_GT(next.frames.size(), 1000u);
    onTheParabola(next);
    // Between the frames the continuation lies 1 ms apart from the frame's time on.
    for (std::size_t k = 1; k < next.frames.size(); ++k)
        ASSERT_NEAR(next.frames[k].time - next.frames[k - 1].time, 0.001, 1e-9) << k;
    Journal again = next;
    again.frames.clear();
    SetRunServices(&again);
    ASSERT_TRUE(Dynamics()->Execute()) << Messages();
    ASSERT_FALSE(again.frames.empty());
    EXPECT_NEAR(again.frames.front().time, 1.4, 1e-9);
    EXPECT_NEAR(again.frames.back().time, 2.4, 1e-9);
    onTheParabola(again);
}

// A frame restored under every integration method and the run continued. A 1 kg slider on a vertical slide, a
// spring of 100 N/m and free length 0.4 m from the ground point 0.5 m below it, no gravity: from rest it swings
// about the spring's free length, s(t) = -0.1 (1 - cos ω t) m, v(t) = -0.1 ω sin ω t, ω = 10 rad/s. "run" lasts 1 s in
// frames of 1 ms (the automatic Park method records one at each of its steps). The first frame (0 s), one inside
// (0.4 s) and the last (1 s) are put back in turn and "run"
// started again from each: it goes on from the frame's time for 1 s, along the same closed form, and at the first
// run's frame times it is that run within the method's error. That error grows along the swing as ω t: a run
// continued from a frame carries the first run's error at the frame's time, so at time t both are held to
// rate · t + floor. Fourth order at 1 ms ((ω h)⁴ ω A / 120 per second) and RKF5 at tolerances of 1e-9 stay far below
// 1e-9 m per second; the second-order Gear and Park formulas at 1 ms lose (ω h)² ω A / 3 = 3.3e-5 m per second of
// swing in phase (BDF2's error constant), held to 5e-5, and their start-up from a state (a first-order step) leaves
// up to h² ω² A / 2 = 5e-6 m.
class RestoredFrameUnderEveryMethod : public RestoredGearFrame {};

TEST_F(RestoredFrameUnderEveryMethod, TheContinuationFollowsTheUninterruptedRun)
{
    const double omega = 10, amplitude = 0.1;
    struct Method {
        const char* command;
        double rate, floor;  // the error allowed at t: rate t + floor, in m and in m/s over ω
    };
    const Method methods[] = {
        {"constRK4(1 [s], 0.001 [s])", 1e-9, 1e-12},
        {"autoRKF5(1 [s], 0.001 [s], 1e-7 [s], 0.001 [s], 1e-9, 1e-9)", 1e-8, 1e-9},
        {"constGear(1 [s], 0.001 [s], 2)", 5e-5, 5e-6},
        {"constPARK(1 [s], 0.001 [s], 2)", 5e-5, 5e-6},
        {"autoPARK(1 [s], 0.001 [s], 4, 0.00001 [s], 0.001 [s], 1e-6, 1e-6)", 5e-5, 5e-6},
    };
    const std::string model =
        testmodels::SliderAlongZ("force K = spring(base, anchor, slider, centre, 100 [N/m], s0 = 0.4 [m]);\n"
                                 "sensor s = slide.s;\nsensor v = transVelocity(base, ez, slider, centre);\n"
                                 "set ground = base;\ncommand run = ");
    for (const Method& method : methods) {
        for (const double wanted : {0.0, 0.4, 1.0}) {
            SCOPED_TRACE(std::string(method.command) + " from " + std::to_string(wanted));
            Fresh();
            first = {};
            ASSERT_TRUE(FirstRun(model + method.command + ";\n", {"s", "v"})) << Messages();
            ASSERT_NEAR(first.frames.back().time, 1, 1e-9);
            auto allowed = [&](double t) { return method.rate * t + method.floor; };
            auto onTheSwing = [&](const Journal& journal) {
                for (const JournalFrame& f : journal.frames) {
                    SCOPED_TRACE(f.time);
                    const double t = f.time;
                    ASSERT_NEAR(f.values[0], -amplitude * (1 - std::cos(omega * t)), allowed(t));
                    ASSERT_NEAR(f.values[1] / omega, -amplitude * std::sin(omega * t), allowed(t));
                }
            };
            onTheSwing(first);
            // The frame nearest the time wanted (the automatic Park method records a frame at every step it takes).
            double restored = first.frames.front().time;
            for (const JournalFrame& f : first.frames)
                if (std::abs(f.time - wanted) < std::abs(restored - wanted))
                    restored = f.time;
            ASSERT_NEAR(restored, wanted, 2e-3);
            ASSERT_TRUE(ContinueFrom({restored})) << Messages();
            EXPECT_NEAR(next.frames.back().time, restored + 1, 1e-9);
            onTheSwing(next);
            // Where the runs overlap the continuation is the first run within the method's error, the first run
            // taken between its frames along the chord (which departs from the swing by ω² A Δt² / 8 at most).
            std::size_t compared = 0;
            for (const JournalFrame& f : next.frames) {
                if (f.time > first.frames.back().time)
                    break;
                auto after = std::lower_bound(first.frames.begin(), first.frames.end(), f.time - 1e-12,
                                              [](const JournalFrame& g, double t) { return g.time < t; });
                ASSERT_NE(after, first.frames.end());
                auto before = after->time - f.time < 1e-12 || after == first.frames.begin() ? after : after - 1;
                const double gap = after->time - before->time;
                const double w = gap > 0 ? (f.time - before->time) / gap : 0;
                const double chord = omega * omega * amplitude * gap * gap / 8;
                for (std::size_t k = 0; k < 2; ++k) {
                    const double there = before->values[k] + w * (after->values[k] - before->values[k]);
                    const double scale = k == 0 ? 1 : omega;
                    EXPECT_NEAR(f.values[k] / scale, there / scale, 2 * allowed(f.time) + chord) << f.time;
                }
                ++compared;
            }
            EXPECT_GE(compared, static_cast<std::size_t>(std::lround((1 - restored) * 1000)) / 2 + 1);
        }
    }
}

}  // namespace
