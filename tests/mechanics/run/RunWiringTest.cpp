// Dynamic runs of models read from text, through the dynamics commands, with the run's model side
// wired to springs, integral variables, solver-state sensors, sensors refreshed after every output
// step and geared joints whose shafts turn many times.
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "mechanics/forces/dmsForceElement.h"
#include "mechanics/joints/GearedJoints.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "mechanics/sensors/dmsSensorVarIntegral.h"
#include "model/core/dmsModelLists.h"
#include "tests/support/RunFixture.h"
#include "tests/support/TempDir.h"

namespace {

// A 1 kg mass (central inertia 1e-3) on a spring of 100 N/m and free length 0.5 m to the ground,
// let go 0.51 m from the spring's ground end, everything along x and no gravity.
std::string SpringText(const std::string& keys, const std::string& command)
{
    return "body base = body();\n"
           "body mass = body();\n"
           "point anchor = point(0 [m], 0 [m], 0 [m]);\n"
           "body base < (anchor);\n"
           "point end = point(0.51 [m], 0 [m], 0 [m]);\n"
           "node cm = node(end, 0 [rad], 0 [rad], 0 [rad]);\n"
           "tensor inertia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
           "MIP bob = massNode(cm, 1 [kg], inertia);\n"
           "body mass < (end, cm, bob);\n"
           "force S = spring(base, anchor, mass, end, 100 [N/m], s0 = 0.5 [m]" +
           keys +
           ");\n"
           "set ground = base;\n"
           "command run = " +
           command + ";\n";
}

// Reads a sensor at every recorded frame; the body's atom gives the mass's position.
struct Recorder : BodyFrames, SensorReadings {
    std::vector<double> xs, zs;
    const Part* second = nullptr;
    std::vector<Vector3> secondAngularVelocities;
    std::vector<Matrix3> secondAxes;
    bool RecordFrame() override
    {
        if (!BodyFrames::RecordFrame())
            return false;
        xs.push_back(positions.back().x);
        zs.push_back(positions.back().z);
        if (second && second->atom) {
            secondAngularVelocities.push_back(second->atom->angularVelocity);
            secondAxes.push_back(second->atom->Frame().axes);
        }
        ReadSensors();
        return true;
    }
    // The position at time t by linear interpolation between frames.
    double XAt(double t) const
    {
        for (std::size_t i = 1; i < times.size(); ++i)
            if (times[i] >= t) {
                const double a = (t - times[i - 1]) / (times[i] - times[i - 1]);
                return xs[i - 1] + a * (xs[i] - xs[i - 1]);
            }
        return NAN;
    }
};

// A sensor that counts its computations; its value is the model time.
class CountingSensor : public dmsSensor {
public:
    CountingSensor() : dmsSensor(5) { SetChannel(1); }
    void Compute() override
    {
        ++count;
        SetComputed(currentModelTime, true);
    }
    int count = 0;
};

// The x position of a part's atom (a position-level source for an integral).
class PositionSensor : public dmsSensor {
public:
    explicit PositionSensor(const Part* part) : dmsSensor(5), part_(part) { SetChannel(2); }
    void Compute() override
    {
        const bool ok = part_ && part_->atom;
        SetComputed(ok ? part_->atom->position.x : 0.0, ok);
    }

private:
    const Part* part_;
};

class RunWiring : public RunFixture {
protected:
    // Into the root model and the store's object list, where the run's preparation finds it.
    void Adopt(dmsPassport* object)
    {
        root->AddChild(object, true, true);
        store->objectList.Append(object);
    }

    template <class T, class... Args>
    T* Make(Args... args)
    {
        auto* object = new T(args...);
        Adopt(object);
        return object;
    }

    // Reads the text, then lets the test add its objects, fixes the model and runs "run".
    template <class Extra>
    bool Run(const std::string& text, const char* bodyName, Extra extra)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(text), 0) << Last();
        recorder.body = dynamic_cast<const Part*>(store->FindByName(bodyName));
        if (!recorder.body || !Dynamics())
            return false;
        extra();
        return RunRecorded(recorder);
    }
    bool Run(const std::string& text, const char* bodyName)
    {
        return Run(text, bodyName, [] {});
    }

    Recorder recorder;
};

// x = 0.5 + 0.01 cos 10t: 0.49 m at π/10. With damp = 0.02 s the damping is 2 N s/m (ζ = 0.1): one
// damped period 2π / (10 √0.99) = 0.63148 s later the mass is at 0.5 + 0.01 e^(-ζ ω t) = 0.505318 m.
TEST_F(RunWiring, MassOnASpringFollowsItsClosedForm)
{
    const struct {
        const char* keys;
        double time;
        double expected;
        double tolerance;
    } cases[] = {
        {"", 0.31416, 0.49, 1e-5},
        {", damp = 0.02 [s]", 0.63148, 0.505318, 2e-5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TearDown();
        SetUp();
        recorder = Recorder{};
        ASSERT_TRUE(Run(SpringText(c.keys, "constRK4(0.7 [s], 0.0001 [s])"), "mass")) << Last();
        EXPECT_NEAR(recorder.XAt(c.time), c.expected, c.tolerance);
    }
}

// A model that is only read holds no motion: its bodies read as at rest in the global frame and the
// spring's attachments at their points. A run moves them; once released the mass is back where it was
// made (the release places it in its model), and a second run of the same model follows the same path.
TEST_F(RunWiring, BodiesReadAtRestAndASecondRunRepeatsTheFirst)
{
    ASSERT_EQ(Read(SpringText("", "constRK4(0.4 [s], 0.0001 [s])")), 0) << Last();
    auto* mass = dynamic_cast<Part*>(store->FindByName("mass"));
    auto* spring = dynamic_cast<dmsForceElement*>(store->FindByName("S"));
    ASSERT_TRUE(mass && spring);
    EXPECT_FALSE(mass->HasMotion());
    EXPECT_TRUE(CoordinateFrame::IsNearIdentity(mass->globalFrame(), 0));
    EXPECT_EQ(mass->velocity(), Vector3{});
    ASSERT_EQ(spring->BodyCount(), 2);
    EXPECT_FALSE(spring->Block(1).HasMotion());
    EXPECT_EQ(spring->Block(0).globalPoint(), (Vector3{0, 0, 0}));
    EXPECT_EQ(spring->Block(1).globalPoint(), (Vector3{0.51, 0, 0}));
    EXPECT_EQ(spring->Block(1).appliedWrench().force, Vector3{});

    std::vector<std::vector<double>> paths;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        currentModelTime = 0;
        recorder = Recorder{};
        recorder.body = mass;
        ASSERT_TRUE(RunRecorded(recorder)) << Last();
        // x = 0.5 + 0.01 cos 10t: 0.49 m at π/10.
        EXPECT_NEAR(recorder.XAt(0.31416), 0.49, 1e-5);
        EXPECT_TRUE(mass->HasMotion());
        EXPECT_TRUE(CoordinateFrame::IsNearIdentity(mass->globalFrame(), 1e-12));
        paths.push_back(recorder.xs);
    }
    EXPECT_EQ(paths[0], paths[1]);
}

// A spring switched off applies nothing: the mass stays where it was let go.
TEST_F(RunWiring, ASwitchedOffSpringLeavesTheMassAtRest)
{
    ASSERT_TRUE(Run(SpringText("", "constRK4(0.2 [s], 0.01 [s])"), "mass", [&] {
        auto* spring = dynamic_cast<dmsForceElement*>(store->FindByName("S"));
        ASSERT_TRUE(spring);
        store->modelLists.Collect();
        ASSERT_TRUE(Bodies().IsSwitchedOn);
        EXPECT_TRUE(Bodies().IsSwitchedOn(spring));
    })) << Last();
    auto* spring = dynamic_cast<dmsForceElement*>(store->FindByName("S"));
    ASSERT_TRUE(spring);
    ASSERT_GT(recorder.xs.size(), 2u);
    EXPECT_LT(recorder.xs.back(), 0.51 - 1e-4);

    TearDown();
    SetUp();
    recorder = Recorder{};
    currentModelTime = 0;
    ASSERT_EQ(Read(SpringText("", "constRK4(0.2 [s], 0.01 [s])")), 0) << Last();
    recorder.body = dynamic_cast<const Part*>(store->FindByName("mass"));
    auto* off = dynamic_cast<dmsForceElement*>(store->FindByName("S"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(recorder.body && off && run);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(off->SetActive(false));
    EXPECT_FALSE(Bodies().IsSwitchedOn(off));
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    ASSERT_GT(recorder.xs.size(), 2u);
    EXPECT_NEAR(recorder.xs.back(), 0.51, 1e-12);
}

// An integral of the mass's position integrates with the mechanism: ∫ x dt = 0.5 t + 0.001 sin 10t
// from its initial value; sensors marked to be refreshed compute once per output step; the
// solver-state sensors read the run's integrator and mechanism solver.
TEST_F(RunWiring, IntegralsAndSensorsFollowTheRun)
{
    dmsSensorVarIntegral* integral = nullptr;
    CountingSensor* counted = nullptr;
    dmsSensor* step = nullptr;
    dmsSensor* order = nullptr;
    ASSERT_TRUE(Run(SpringText("", "constRK4(1 [s], 0.01 [s])"), "mass", [&] {
        auto* source = Make<PositionSensor>(recorder.body);
        integral = Make<dmsSensorVarIntegral>();
        integral->SetSource(source, 0.25);
        counted = Make<CountingSensor>();
        counted->SetRefreshEachStep(true);
        step = CreateSolverStateSensor("IntegratorStep");
        order = CreateSolverStateSensor("Order_IIM");
        Adopt(step);
        Adopt(order);
        recorder.sensors = {integral, step, order};
        recorder.probe = [&] { return counted->count; };
    })) << Last();
    ASSERT_EQ(recorder.times.size(), 101u);
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        const double t = recorder.times[i];
        SCOPED_TRACE(t);
        ASSERT_TRUE(recorder.valid[i][0]);
        EXPECT_NEAR(recorder.values[i][0], 0.25 + 0.5 * t + 0.001 * std::sin(10 * t), 1e-8);
        ASSERT_TRUE(recorder.valid[i][1]);
        EXPECT_NEAR(recorder.values[i][1], 0.01, 1e-12);
        // The order of the implicit methods means nothing to RK4.
        EXPECT_FALSE(recorder.valid[i][2]);
    }
    // Nothing else reads the counting sensor: each output step computed it once, before the frame.
    ASSERT_EQ(recorder.probes.size(), 101u);
    EXPECT_GE(recorder.probes.front(), 1);
    for (std::size_t i = 1; i < recorder.probes.size(); ++i)
        EXPECT_EQ(recorder.probes[i] - recorder.probes[i - 1], 1.0) << i;
    // The run's view goes with the run.
    EXPECT_EQ(CurrentSolverState(), nullptr);
}

// A reduction joint: the housing is the ground, the output shaft an eccentric 1 kg mass 0.2 m from
// its axis let go 10° from the top, the input a balanced wheel turning K = 12 times as fast. The input
// turns many times while the output swings; its spin stays K times the output's and the energy
// E = ½ (I_out + K² I_in) ω² + m g z stays constant.
TEST_F(RunWiring, AGearedJointHoldsOverManyTurns)
{
    const double K = 12, m = 1, r = 0.2, Iout = 1e-3, Iin = 1e-3, g = 9.80665;
    const double start = 10 * std::numbers::pi / 180;
    char centre[200];
    std::snprintf(centre, sizeof centre, "point c = point(%.17g [m], 1 [m], %.17g [m]);\n", r * std::sin(start),
                  r * std::cos(start));
    const std::string text = std::string("body H = body();\n"
                                         "body A = body();\n"
                                         "body B = body();\n"
                                         "point O = point(0 [m], 0 [m], 0 [m]);\n"
                                         "point P = point(0 [m], 1 [m], 0 [m]);\n"
                                         "vector ey = vector(0, 1, 0);\n"
                                         "body H < (O, P, ey);\n"
                                         "node na = node(O, 0 [rad], 0 [rad], 0 [rad]);\n"
                                         "tensor ia = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                                         "MIP wheel = massNode(na, 1 [kg], ia);\n"
                                         "body A < (na, wheel);\n") +
                             centre +
                             "node nb = node(c, 0 [rad], 0 [rad], 0 [rad]);\n"
                             "tensor ib = mainTensor(1e-3 [kg m2], 1e-3 [kg m2], 1e-3 [kg m2]);\n"
                             "MIP bob = massNode(nb, 1 [kg], ib);\n"
                             "body B < (c, nb, bob);\n"
                             "scalar K = 12;\n"
                             "joint gear = reduction(H, A, B, O, ey, P, ey, K);\n"
                             "joint inA = rotational(H, A, O, ey);\n"
                             "joint inB = rotational(H, B, P, ey);\n"
                             "vector down = vector(0, 0, -1);\n"
                             "gravity earth = parallel(down);\n"
                             "set ground = H;\n"
                             "command run = constRK4(1.5 [s], 0.0005 [s]);\n";
    ASSERT_TRUE(Run(text, "B", [&] { recorder.second = dynamic_cast<const Part*>(store->FindByName("A")); })) << Last();
    ASSERT_GT(recorder.times.size(), 100u);
    ASSERT_EQ(recorder.secondAxes.size(), recorder.times.size());
    // The input's turn, unwrapped from frame to frame about y.
    double turned = 0, largest = 0;
    double previous = 0;
    for (std::size_t i = 0; i < recorder.secondAxes.size(); ++i) {
        const Matrix3& axes = recorder.secondAxes[i];
        const double angle = std::atan2(axes.element(0, 2), axes.element(0, 0));
        if (i > 0) {
            double d = angle - previous;
            d -= 2 * std::numbers::pi * std::round(d / (2 * std::numbers::pi));
            turned += d;
        }
        previous = angle;
        largest = std::max(largest, std::abs(turned));
        const double wOut = recorder.angularVelocities[i].y;
        const double wIn = recorder.secondAngularVelocities[i].y;
        EXPECT_NEAR(wIn, K * wOut, 1e-6 * (1 + std::abs(wIn))) << recorder.times[i];
    }
    EXPECT_GT(largest, 4 * 2 * std::numbers::pi);
    auto energy = [&](std::size_t i) {
        const double wOut = recorder.angularVelocities[i].y;
        const double wIn = recorder.secondAngularVelocities[i].y;
        return 0.5 * m * dot(recorder.velocities[i], recorder.velocities[i]) + 0.5 * Iout * wOut * wOut +
               0.5 * Iin * wIn * wIn + m * g * recorder.zs[i];
    };
    EXPECT_NEAR(recorder.zs.front(), r * std::cos(start), 1e-12);
    EXPECT_NEAR(energy(0), m * g * r * std::cos(start), 1e-12);
    for (std::size_t i = 0; i < recorder.times.size(); ++i)
        EXPECT_NEAR(energy(i), energy(0), 1e-6) << recorder.times[i];
}

// The bundled four-bar under gravity and its spring: the constraint error sensors read the mechanism
// solver's largest errors, which stay at the projection's precision at every frame, and the energy of
// the three links (1 kg, central inertia 0.05 kg m², mass centres at their atoms) with the spring's
// (50 N/m, free length 0.5 m, from the ground point (1, 0, 1.5) to the coupler's centre) is kept.
TEST_F(RunWiring, FourBarKeepsItsLoopClosed)
{
    const auto file = mekvora::test::dataDir().parent_path().parent_path() / "examples" / "fourbar.mlr";
    const std::string text = mekvora::test::readFile(file);
    ASSERT_FALSE(text.empty()) << file;
    dmsSensor* position = nullptr;
    dmsSensor* velocity = nullptr;
    ASSERT_TRUE(Run(text + "command run = constRK4(2 [s], 0.001 [s]);\n", "coupler", [&] {
        position = CreateSolverStateSensor("constraint_pos_error_max");
        velocity = CreateSolverStateSensor("constraint_vel_error_max");
        Adopt(position);
        Adopt(velocity);
        recorder.sensors = {position, velocity};
        std::vector<const Part*> links;
        for (const char* name : {"crank", "coupler", "rocker"})
            links.push_back(dynamic_cast<const Part*>(store->FindByName(name)));
        recorder.probe = [links] {
            double e = 0;
            for (const Part* link : links) {
                const Atom& a = *link->atom;
                e += 0.5 * dot(a.velocity, a.velocity) + 0.5 * 0.05 * dot(a.angularVelocity, a.angularVelocity) +
                     9.80665 * a.position.z;
            }
            const Vector3 d = links[1]->atom->position - Vector3{1, 0, 1.5};
            const double stretch = std::sqrt(dot(d, d)) - 0.5;
            return e + 0.5 * 50 * stretch * stretch;
        };
    })) << Last();
    ASSERT_EQ(recorder.times.size(), 2001u);
    ASSERT_EQ(recorder.probes.size(), 2001u);
    for (std::size_t i = 0; i < recorder.probes.size(); ++i)
        EXPECT_NEAR(recorder.probes[i], recorder.probes.front(), 1e-6) << recorder.times[i];
    double moved = 0;
    for (std::size_t i = 0; i < recorder.times.size(); ++i) {
        SCOPED_TRACE(recorder.times[i]);
        ASSERT_TRUE(recorder.valid[i][0] && recorder.valid[i][1]);
        EXPECT_LE(recorder.values[i][0], 1e-9);
        EXPECT_LE(recorder.values[i][1], 1e-7);
        moved = std::max(moved, std::abs(recorder.xs[i] - recorder.xs.front()));
    }
    // The linkage does move.
    EXPECT_GT(moved, 0.05);
}

}  // namespace
