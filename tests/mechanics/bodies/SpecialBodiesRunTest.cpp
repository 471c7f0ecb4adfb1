// Bodies other than one plain rigid body, in dynamic runs read from model text and against closed forms: a
// point mass on a spring, bodies without mass or without inertia refused before the run, two masses held
// by a link of no mass, a body made of a solid and point masses summed by the parallel-axis rule, a body of
// a sub-model bound to a swinging body outside it, which rides with it and goes back to its place, and a body
// whose mass a control raises while a force pushes it.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "geometry/ru/KernelSessionFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/assembly.h"
#include "model/core/dmsNameTable.h"
#include "solver/core/RunDriver.h"
#include "tests/mechanics/sensors/SensorRunFixture.h"

namespace {

constexpr double kG = 9.80665;

class SpecialBodiesRun : public sensorrun::SensorRunTest {
protected:
    static void SetUpTestSuite()
    {
        sensorrun::SensorRunTest::SetUpTestSuite();
        ru::install_kernel_session_factory();
    }

    // The object made a named child of the owner and listed, as the reader would.
    template <class T>
    T* Place(T* object, dmsPassport* owner, const char* name)
    {
        owner->AddChild(object, false, false);
        EXPECT_EQ(dmsNameTable::Register(owner->EnsureNameTable(), name, object, true), 0);
        store->objectList.Append(object);
        return object;
    }

    // The pendulum swung 0.5 rad, run for one second in steps of 1 ms, with an empty sub-model "sub" of the root
    // placed at o = (0.3, 0.2, -1.4) turned 0.6 rad about z.
    void ReadPendulumWithSubModel(assembly1*& sub)
    {
        currentModelTime = 0;
        ASSERT_EQ(Read(testmodels::Pendulum().Swung(0.5).Tail("command run = constRK4(1 [s], 0.001 [s]);\n").Text()), 0)
            << Messages();
        sub = Place(new assembly1(), root, "sub");
        sub->EnsureModelNameTable();
        const double c = std::cos(0.6), s = std::sin(0.6);
        sub->placement.origin = Vector3{0.3, 0.2, -1.4};
        sub->placement.axes = Matrix3{{c, -s, 0, s, c, 0, 0, 0, 1}};
    }

    // The pendulum and sub-model above with a body "S" of the sub-model, of no mass of its own, bound to the link.
    void BindSubModelBodyToTheLink(assembly1*& sub, dmsBodyAbstract*& inner, dmsBody*& arm)
    {
        ASSERT_NO_FATAL_FAILURE(ReadPendulumWithSubModel(sub));
        inner = Place(new dmsBodyAbstract(), sub, "S");
        arm = dynamic_cast<dmsBody*>(store->FindByName("arm"));
        ASSERT_NE(arm, nullptr);
        ASSERT_TRUE(inner->BindTo(arm, true, false)) << Messages();
    }
};

// A body "b" with the point mass "pm" of the given mass at "end" (0.51 m along x) and, unless `inertia` is
// false, a node "core" of no mass with central inertia 1e-3 kg m² there; a spring of 200 N/m and free length
// 0.5 m pulls "end" towards the ground's "anchor"; "x" is the place of "end" along x. One second in steps of
// 1 ms.
std::string PointMassOnSpring(const std::string& mass, bool inertia = true)
{
    return "body base = body();\n"
           "body b = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "body base < (anchor);\n"
           "point end = point(0.51 [m], 0 [m], 0 [m]);\n"
           "vector ex = vector(1, 0, 0);\n"
           "MIP pm = massPoint(end, " +
           mass +
           ");\n"
           "node cm = node(end, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP core = massNode(cm, 0 [kg], inertia);\n" +
           (inertia ? "body b < (end, pm, cm, core);\n" : "body b < (end, pm);\n") +
           "force S = spring(base, anchor, b, end, 200 [N/m], s0 = 0.5 [m]);\n"
           "sensor x = bodyDisplacement(base, anchor, ex, b, end);\n"
           "set ground = base;\n"
           "command run = constRK4(1 [s], 0.001 [s]);\n";
}

// ω = √(k / m) = √(200 / 2) = 10 rad/s: let go 1 cm out, x = 0.5 + 0.01 cos 10t m.
TEST_F(SpecialBodiesRun, APointMassOnASpringSwingsAtTheRootOfKOverM)
{
    ASSERT_TRUE(Run(PointMassOnSpring("2 [kg]"), {"x"})) << Messages();
    ASSERT_EQ(frames.times.size(), 1001u);
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        ASSERT_TRUE(frames.valid[i][0]);
        ASSERT_NEAR(frames.values[i][0], 0.5 + 0.01 * std::cos(10 * frames.times[i]), 1e-9) << frames.times[i];
    }
}

// A body that no mass weighs, and a point mass that gives a body no moment of inertia, cannot be moved by the
// spring: the run is refused before its first frame with the atom's message, (2,94) for the mass, (2,95)
// for the moments, and reports no result.
TEST_F(SpecialBodiesRun, ABodyWithoutMassOrMomentsIsRefusedBeforeTheFirstFrame)
{
    const struct {
        const char* mass;
        bool inertia;
        std::pair<int, int> code;
    } cases[] = {{"0 [kg]", true, {2, 94}}, {"2 [kg]", false, {2, 95}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mass);
        Fresh();
        truncateMessages(0);
        ASSERT_EQ(Read(PointMassOnSpring(c.mass, c.inertia)), 0) << Messages();
        frames.sensors.push_back(dynamic_cast<dmsSensor*>(store->FindByName("x")));
        EXPECT_FALSE(RunRecorded()) << Messages();
        EXPECT_TRUE(frames.times.empty());
        bool logged = false;
        for (const LogMessage& e : MessageLog::instance().entries())
            logged = logged || (e.group == c.code.first && e.code == c.code.second);
        EXPECT_TRUE(logged) << Messages();
    }
}

// Two masses on a link of no mass of its own, hinged about y at the ground's pivot and let go at 0.5 rad: the
// link "L" and the bodies "P1" (1 kg, 0.5 m out) and "P2" (2 kg, 1 m out, both with central inertia 1e-3 kg m²)
// are one rigid body, a pendulum of M = 3 kg whose centre lies d = (0.5 + 2) / 3 m from the hinge, with
// J = 1 · 0.5² + 2 · 1² + 2e-3 kg m² about it: J ω² / 2 = M g d (cos φ - cos φ0).
TEST_F(SpecialBodiesRun, TwoMassesOnAMasslessLinkSwingAsOnePendulum)
{
    const double th0 = 0.5, s = std::sin(th0), c = std::cos(th0);
    auto at = [](double v) { return std::to_string(v) + " [m]"; };
    const std::string text =
        "body base = body();\nbody L = body();\nbody P1 = body();\nbody P2 = body();\n"
        "point pivot = point(0 [m], 0 [m], 0 [m]);\nvector axis = vector(0, 1, 0);\n"
        "body base < (pivot, axis);\n"
        "point C1 = point(" +
        at(0.5 * s) + ", 0 [m], " + at(-0.5 * c) + ");\npoint C2 = point(" + at(s) + ", 0 [m], " + at(-c) +
        ");\n"
        "node n1 = node(C1, 0 [rad], 0 [rad], 0 [rad]);\nnode n2 = node(C2, 0 [rad], 0 [rad], 0 [rad]);\n"
        "tensor t = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
        "MIP m1 = massNode(n1, 1 [kg], t);\nMIP m2 = massNode(n2, 2 [kg], t);\n"
        "body P1 < (C1, n1, m1);\nbody P2 < (C2, n2, m2);\n"
        "joint hinge = rotational(base, L, pivot, axis);\n"
        "joint weld = rigid(list(L, P1, P2));\n"
        "sensor a = hinge.gamma;\nsensor w = rotVelocity(base, axis, L);\n"
        "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\n"
        "set ground = base;\ncommand run = constRK4(2 [s], 0.001 [s]);\n";
    ASSERT_TRUE(Run(text, {"a", "w"})) << Messages();
    ASSERT_EQ(frames.times.size(), 2001u);
    // The text gives the places to six digits: the radii are those of the points as read.
    const double r1 = std::hypot(std::stod(std::to_string(0.5 * s)), std::stod(std::to_string(0.5 * c)));
    const double r2 = std::hypot(std::stod(std::to_string(s)), std::stod(std::to_string(c)));
    const double M = 3, d = (1 * r1 + 2 * r2) / M, J = 1 * r1 * r1 + 2 * r2 * r2 + 2e-3;
    double lowest = 0;
    for (std::size_t i = 0; i < frames.times.size(); ++i) {
        const double phi = th0 - frames.values[i][0];
        const double w = frames.values[i][1];
        ASSERT_NEAR(J * w * w / 2, M * kG * d * (std::cos(phi) - std::cos(th0)), 1e-6 * M * kG * d) << frames.times[i];
        lowest = std::max(lowest, frames.values[i][0]);
    }
    // It swings through the bottom to the far side.
    EXPECT_NEAR(lowest, 2 * th0, 1e-3);
}

// A box of 100 × 200 × 300 mm of 1000 kg/m³ (6 kg) centred at (1, 0, 0) and a 2 kg point mass at (-2, 0, 0)
// on one body: mass 8 kg, centre (0.25, 0, 0). About that centre the box gives its own moments m (b² + c²) / 12,
// m (a² + c²) / 12 and m (a² + b²) / 12 and, about y and z, m d² more for d = 0.75 m; the point mass, 2.25 m
// off, gives 2 · 2.25² about y and z; no products.
TEST_F(SpecialBodiesRun, ASolidAndAPointMassSumByTheParallelAxisRule)
{
    ASSERT_EQ(Read("body K = body();\n"
                   "point C = point(1 [m], 0 [m], 0 [m]);\n"
                   "node N = node(C, 0 [rad], 0 [rad], 0 [rad]);\n"
                   "solid box1 = box(N, 100 [mm], 200 [mm], 300 [mm], density = 1000 [kg/m3]);\n"
                   "point Q = point(-2 [m], 0 [m], 0 [m]);\n"
                   "MIP q = massPoint(Q, 2 [kg]);\n"
                   "body K < (C, N, box1, Q, q);\n"),
              0)
        << Messages();
    auto* body = dynamic_cast<dmsBody*>(store->FindByName("K"));
    ASSERT_NE(body, nullptr);
    const double a = 0.1, b = 0.2, c = 0.3, m = 1000 * a * b * c;
    ASSERT_NEAR(m, 6, 1e-12);
    const double d1 = 0.75, d2 = 2.25;
    const MassInertia g = body->GlobalMassInertia();
    EXPECT_NEAR(g.mass, 8, 1e-9);
    EXPECT_NEAR(g.cx, 0.25, 1e-9);
    EXPECT_NEAR(g.cy, 0, 1e-12);
    EXPECT_NEAR(g.cz, 0, 1e-12);
    EXPECT_NEAR(g.Ixx, m * (b * b + c * c) / 12, 1e-9);
    EXPECT_NEAR(g.Iyy, m * (a * a + c * c) / 12 + m * d1 * d1 + 2 * d2 * d2, 1e-9);
    EXPECT_NEAR(g.Izz, m * (a * a + b * b) / 12 + m * d1 * d1 + 2 * d2 * d2, 1e-9);
    EXPECT_NEAR(g.Ixy, 0, 1e-12);
    EXPECT_NEAR(g.Ixz, 0, 1e-12);
    EXPECT_NEAR(g.Iyz, 0, 1e-12);
}

// The frame, velocity and spin of a bound body and of the body it is bound to at every frame.
struct BoundFrames : RunServices {
    const dmsBody* bound = nullptr;
    const dmsBody* target = nullptr;
    std::vector<double> times;
    std::vector<CoordinateFrame> frames, targetFrames;
    std::vector<Vector3> velocities, spins, targetSpins;
    bool RecordFrame() override
    {
        times.push_back(currentModelTime);
        frames.push_back(bound->globalFrame());
        velocities.push_back(bound->velocity());
        spins.push_back(bound->angularVelocity());
        targetFrames.push_back(target->globalFrame());
        targetSpins.push_back(target->angularVelocity());
        return true;
    }
};

// The body "S" of a sub-model placed at o = (0.3, 0.2, -1.4) turned 0.6 rad about z is bound to the pendulum's
// link, whose frame turns about the hinge at the origin: S starts at the sub-model's placement P and is
// carried with the link, its frame the link's frame composed with P, its velocity ω × r from the hinge and
// its spin the link's ω at every frame; after the run it stands at P again, for the next run to start
// from there.
TEST_F(SpecialBodiesRun, ABoundBodyRidesWithItsTargetFromItsModelsPlacementAndComesBack)
{
    assembly1* sub = nullptr;
    dmsBodyAbstract* inner = nullptr;
    dmsBody* arm = nullptr;
    ASSERT_NO_FATAL_FAILURE(BindSubModelBodyToTheLink(sub, inner, arm));
    const CoordinateFrame placement = sub->placement;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        BoundFrames rec;
        rec.bound = inner;
        rec.target = arm;
        ASSERT_TRUE(RunRecorded(rec)) << Messages();
        ASSERT_EQ(rec.times.size(), 1001u);
        double turned = 0;
        for (std::size_t i = 0; i < rec.times.size(); ++i) {
            SCOPED_TRACE(rec.times[i]);
            // The link's frame sits at the hinge (the root's origin) and only turns.
            ASSERT_NEAR(length(rec.targetFrames[i].origin), 0, 1e-12);
            const CoordinateFrame want = CoordinateFrame::Compose(rec.targetFrames[i], placement);
            ASSERT_TRUE(CoordinateFrame::NearlyEqual(rec.frames[i], want, 1e-12));
            const Vector3 w = rec.targetSpins[i];
            ASSERT_NEAR(length(rec.velocities[i] - cross(w, rec.frames[i].origin)), 0, 1e-12);
            ASSERT_NEAR(length(rec.spins[i] - w), 0, 1e-12);
            turned = std::max(turned, std::abs(w.y));
        }
        EXPECT_GT(turned, 1.0);
        EXPECT_TRUE(CoordinateFrame::NearlyEqual(inner->globalFrame(), placement, 1e-15));
    }
}

// The body records of a results frame (every body of the model's body list, as the frames hold them) beside the
// bound body's own motion at every frame.
struct BodyRecords : BoundFrames {
    const std::vector<dmsPassport*>* bodies = nullptr;
    std::vector<std::vector<std::uint8_t>> records;
    std::vector<Vector3> accelerations;
    bool RecordFrame() override
    {
        records.emplace_back();
        for (const dmsPassport* body : *bodies)
            body->SaveState(records.back());
        accelerations.push_back(bound->acceleration());
        return BoundFrames::RecordFrame();
    }
};

// The bound body of the sub-model above has no record of its own in a results frame: the link stands for it in the
// body list. A frame put back after the run brings it where the frame's instant had it, not where the run ended:
// its frame the link's composed with the placement P, its velocity ω × r from the hinge, its spin ω and its
// acceleration that of a point of the link (α × r + ω × (ω × r)), as the run gave them at that instant; a run that
// goes on from the frame carries it on from there.
TEST_F(SpecialBodiesRun, ARestoredFrameBringsABoundBodyWhereItsTargetHoldsIt)
{
    assembly1* sub = nullptr;
    dmsBodyAbstract* inner = nullptr;
    dmsBody* arm = nullptr;
    ASSERT_NO_FATAL_FAILURE(BindSubModelBodyToTheLink(sub, inner, arm));
    const CoordinateFrame placement = sub->placement;
    BodyRecords rec;
    rec.bound = inner;
    rec.target = arm;
    rec.bodies = &store->modelLists.bodies;
    SetRunServices(&rec);
    ASSERT_TRUE(store->FixModel()) << Messages();
    ASSERT_TRUE(Dynamics()->Execute()) << Messages();
    ASSERT_EQ(rec.times.size(), 1001u);
    for (const std::size_t k : {std::size_t{0}, std::size_t{250}, std::size_t{500}}) {
        SCOPED_TRACE(rec.times[k]);
        std::size_t offset = 0;
        for (dmsPassport* body : store->modelLists.bodies)
            body->RestoreState(rec.records[k], offset);
        ASSERT_EQ(offset, rec.records[k].size());
        ASSERT_TRUE(CoordinateFrame::NearlyEqual(arm->globalFrame(), rec.targetFrames[k], 0));
        const CoordinateFrame want = CoordinateFrame::Compose(arm->globalFrame(), placement);
        EXPECT_TRUE(CoordinateFrame::NearlyEqual(inner->globalFrame(), want, 1e-12));
        EXPECT_TRUE(CoordinateFrame::NearlyEqual(inner->globalFrame(), rec.frames[k], 1e-12));
        // The link's origin is the hinge: it stays at rest there.
        const Vector3 w = arm->angularVelocity();
        const Vector3 r = inner->globalFrame().origin - arm->globalFrame().origin;
        EXPECT_NEAR(length(inner->velocity() - arm->velocity() - cross(w, r)), 0, 1e-12);
        EXPECT_NEAR(length(inner->velocity() - rec.velocities[k]), 0, 1e-12);
        EXPECT_NEAR(length(inner->angularVelocity() - w), 0, 1e-12);
        const Vector3 a = arm->acceleration() + cross(arm->angularAcceleration(), r) + cross(w, cross(w, r));
        EXPECT_NEAR(length(inner->acceleration() - a), 0, 1e-9);
        EXPECT_NEAR(length(inner->acceleration() - rec.accelerations[k]), 0, 1e-9);
    }
    // A run that goes on from the frame shown (0.5 s) welds the bound body to the link where the frame has it.
    currentModelTime = rec.times[500];
    store->runDriver->ContinueFromFrame(currentModelTime);
    BoundFrames next;
    next.bound = inner;
    next.target = arm;
    SetRunServices(&next);
    ASSERT_TRUE(Dynamics()->Execute()) << Messages();
    ASSERT_EQ(next.times.size(), 1001u);
    EXPECT_NEAR(next.times.front(), 0.5, 1e-12);
    for (std::size_t i = 0; i < next.times.size(); ++i)
        ASSERT_TRUE(CoordinateFrame::NearlyEqual(next.frames[i],
                                                 CoordinateFrame::Compose(next.targetFrames[i], placement), 1e-12))
            << next.times[i];
    store->ReleaseModel();
    EXPECT_TRUE(CoordinateFrame::NearlyEqual(inner->globalFrame(), placement, 1e-15));
}

}  // namespace

namespace {

// A free body whose 1 kg point mass a control raises at 1 kg/s, pushed by 1 N along x: the mass joins the
// body at its speed, so m a = F with m = 1 + t kg, v = ln(1 + t) m/s and x = 0.51 + (1 + t) ln(1 + t) - t m.
// Switched off by a reform at 0.3 s and on again at 0.6 s, the mass is 1 kg in between (the speed goes on,
// v = v1 + (t - 0.3)) and takes the whole integral again after (m = 1 + t, v = v2 + ln((1 + t) / 1.6)).
TEST_F(SpecialBodiesRun, ABodyGainingMassUnderAForceFollowsTheCurrentMass)
{
    const std::string switches = "reform off = MIPControlsOff(list(grow));\nreform on = MIPControlsOn(list(grow));\n"
                                 "event e1 = reformsBySensor(list(off), time, 0.3 [s]);\n"
                                 "event e2 = reformsBySensor(list(on), time, 0.6 [s]);\n";
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "switched off and on" : "on");
        Fresh();
        std::string text = PointMassOnSpring("1 [kg]");
        const std::string spring = "force S = spring(base, anchor, b, end, 200 [N/m], s0 = 0.5 [m]);\n";
        text.replace(text.find(spring), spring.size(),
                     "sensor f = var(1 [N]);\nforce F = force(b, end, ex, f, list());\n"
                     "sensor rate = 1 [kg/s];\nMIP_change grow = MIP_control_1(pm, list(rate));\n"
                     "sensor vx = transVelocity(base, ex, b, end);\nsensor mm = pm.mass;\n" +
                         (switched ? switches : std::string()));
        ASSERT_TRUE(Run(text, {"x", "vx", "mm"})) << Messages();
        ASSERT_EQ(frames.times.size(), switched ? 1003u : 1001u);
        const auto growing = [](double t, double& x, double& v, double& m) {
            m = 1 + t;
            v = std::log(1 + t);
            x = 0.51 + (1 + t) * std::log(1 + t) - t;
        };
        double x1 = 0, v1 = 0, m1 = 0;
        growing(0.3, x1, v1, m1);
        const double v2 = v1 + 0.3, x2 = x1 + v1 * 0.3 + 0.045;
        int phase = 0;
        for (std::size_t i = 0; i < frames.times.size(); ++i) {
            const double t = frames.times[i];
            SCOPED_TRACE(t);
            double x = 0, v = 0, m = 0;
            if (!switched || phase == 0) {
                growing(t, x, v, m);
            } else if (phase == 1) {
                m = 1;
                v = v1 + (t - 0.3);
                x = x1 + v1 * (t - 0.3) + (t - 0.3) * (t - 0.3) / 2;
            } else {
                m = 1 + t;
                v = v2 + std::log((1 + t) / 1.6);
                x = x2 + v2 * (t - 0.6) + (1 + t) * std::log((1 + t) / 1.6) - (t - 0.6);
            }
            ASSERT_NEAR(frames.values[i][2], m, 1e-9);
            ASSERT_NEAR(frames.values[i][1], v, 1e-9);
            ASSERT_NEAR(frames.values[i][0], x, 1e-9);
            // The first frame at a switch is the one before the reform.
            if (switched && phase < 2 && t > (phase == 0 ? 0.3 : 0.6) - 1e-9)
                ++phase;
        }
    }
}

}  // namespace

namespace {

// The bound body carries a 1 kg point mass "q" of its own, at (0.1, 0, 0) in its sub-model (placed as above):
// the pendulum swings with both masses, J = 1e-3 + 1 · 1² + 1 · (x_q² + z_q²) about the hinge, and keeps
// J ω² / 2 + g Σ m Δz = 0 with each mass turned by the link's turn.
TEST_F(SpecialBodiesRun, ABoundBodysMassSwingsWithItsTarget)
{
    assembly1* sub = nullptr;
    ASSERT_NO_FATAL_FAILURE(ReadPendulumWithSubModel(sub));
    {
        saSFile text("body S = body();\npoint Q = point(0.1 [m], 0 [m], 0 [m]);\nMIP q = massPoint(Q, 1 [kg]);\n"
                     "body S < (Q, q);\n");
        dmsTF reader;
        ASSERT_NO_THROW(reader.ReadModel(text, sub));
    }
    auto* inner = dynamic_cast<dmsBodyClassic*>(sub->FindChild("S"));
    auto* arm = dynamic_cast<dmsBody*>(store->FindByName("arm"));
    ASSERT_TRUE(inner && arm);
    // Q stands at the placement's image of its coordinates.
    const Vector3 q = sub->placement.axes * Vector3{0.1, 0, 0} + sub->placement.origin;
    ASSERT_TRUE(inner->BindTo(arm, true, false)) << Messages();
    BoundFrames rec;
    rec.bound = inner;
    rec.target = arm;
    ASSERT_TRUE(RunRecorded(rec)) << Messages();
    ASSERT_EQ(rec.times.size(), 1001u);
    const Vector3 a0{-std::sin(0.5), 0, -std::cos(0.5)};
    const double J = 1e-3 + 1 + (q.x * q.x + q.z * q.z);
    double fastest = 0;
    for (std::size_t i = 0; i < rec.times.size(); ++i) {
        SCOPED_TRACE(rec.times[i]);
        const Matrix3& R = rec.targetFrames[i].axes;
        const double w = rec.targetSpins[i].y;
        ASSERT_NEAR(J * w * w / 2 + kG * ((R * a0).z - a0.z + (R * q).z - q.z), 0, 1e-9);
        fastest = std::max(fastest, std::abs(w));
    }
    EXPECT_GT(fastest, 0.1);
}

}  // namespace
