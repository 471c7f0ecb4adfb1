// A pendulum read from model text — a 1 kg link on a rotational joint, central inertia 1e-3, its
// centre 1 m below the joint — run by the dynamics commands: its period against the closed form of
// the compound pendulum and its energy over ten seconds per method.
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/RunFixture.h"
#include "tests/support/PendulumText.h"

namespace {

constexpr double kG = 9.80665;

std::string PendulumText(double angle, const std::string& command)
{
    return testmodels::Pendulum().Swung(angle).Tail("command run = " + command + ";\n").Text();
}

// Records the link's centre and energy at every frame.
struct Recorder : BodyFrames {
    std::vector<double> xs, zs, energies;
    bool RecordFrame() override
    {
        if (!BodyFrames::RecordFrame())
            return false;
        const Vector3& p = positions.back();
        const Vector3& v = velocities.back();
        const Vector3& w = angularVelocities.back();
        xs.push_back(p.x);
        zs.push_back(p.z);
        const double kinetic = 0.5 * dot(v, v) + 0.5 * 1e-3 * dot(w, w);
        energies.push_back(kinetic + kG * (p.z + 1));
        return true;
    }
    // Time between two successive upward zero crossings of x, linearly interpolated.
    double Period() const
    {
        std::vector<double> crossings;
        for (std::size_t i = 1; i < xs.size(); ++i)
            if (xs[i - 1] < 0 && xs[i] >= 0)
                crossings.push_back(times[i - 1] + (times[i] - times[i - 1]) * (-xs[i - 1]) / (xs[i] - xs[i - 1]));
        return crossings.size() >= 2 ? crossings[1] - crossings[0] : -1;
    }
};

class PendulumRun : public RunFixture {
protected:
    // Reads the pendulum swung by angle, fixes it and runs its command.
    bool Run(double angle, const std::string& command)
    {
        currentModelTime = 0;
        EXPECT_EQ(Read(PendulumText(angle, command)), 0) << Last();
        recorder.body = dynamic_cast<const Part*>(store->FindByName("arm"));
        if (!recorder.body || !Dynamics())
            return false;
        return RunRecorded(recorder);
    }

    Recorder recorder;
};

struct PeriodCase {
    double amplitude;
    double period;
    double tolerance;
};

class PendulumPeriod : public PendulumRun, public ::testing::WithParamInterface<PeriodCase> {};

// T = 4·sqrt(I/(m·g·L))·K(sin(θ0/2)), I = 1e-3 + 1 kg·m².
TEST_P(PendulumPeriod, MatchesTheCompoundPendulum)
{
    ASSERT_TRUE(Run(GetParam().amplitude, "constRK4(4.5 [s], 0.001 [s])")) << Last();
    EXPECT_NEAR(recorder.Period(), GetParam().period, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Amplitudes, PendulumPeriod,
                         ::testing::Values(PeriodCase{0.05, 2.007726, 2e-4}, PeriodCase{1.0, 2.140572, 5e-4}));

struct EnergyCase {
    const char* name;
    const char* command;
    double low;  // bounds of ΔE/E after ten seconds at 1 rad
    double high;
};

class PendulumEnergy : public PendulumRun, public ::testing::WithParamInterface<EnergyCase> {};

TEST_P(PendulumEnergy, DriftStaysWithinTheMethodsBounds)
{
    ASSERT_TRUE(Run(1.0, GetParam().command)) << Last();
    ASSERT_FALSE(recorder.energies.empty());
    EXPECT_NEAR(recorder.times.back(), 10.0, 1e-9);
    const double e0 = kG * (1 - std::cos(1.0));
    EXPECT_NEAR(recorder.energies.front(), e0, 1e-9);
    const double drift = (recorder.energies.back() - e0) / e0;
    EXPECT_GT(drift, GetParam().low);
    EXPECT_LT(drift, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, PendulumEnergy,
    ::testing::Values(EnergyCase{"RK4Fine", "constRK4(10 [s], 0.001 [s])", -1e-6, 1e-6},
                      EnergyCase{"RK4Coarse", "constRK4(10 [s], 0.01 [s])", -1e-5, 1e-5},
                      EnergyCase{"RKF45", "autoRKF5(10 [s], 0.01 [s], 1e-6 [s], 0.1 [s], 1e-6, 1e-6)", -1e-4, 1e-4},
                      EnergyCase{"ExplicitEuler", "explicitEULER(10 [s], 0.001 [s])", 0, 0.3},
                      EnergyCase{"ImplicitEuler", "implicitEULER(10 [s], 0.001 [s])", -0.3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct FallCase {
    const char* name;
    const char* command;
    double drop;  // after 1 s at h = 0.01
};

class FreeFall : public PendulumRun, public ::testing::WithParamInterface<FallCase> {};

// The link without its joint falls from rest: exactly g/2 for the Runge-Kutta methods, g h² n(n-1)/2
// for explicit Euler and g h² n(n+1)/2 for implicit Euler (n = 100).
TEST_P(FreeFall, FallsAsTheMethodsDiscreteFormulaGives)
{
    std::string text = PendulumText(0, GetParam().command);
    text.erase(text.find("joint hinge"), text.find('\n', text.find("joint hinge")) - text.find("joint hinge") + 1);
    currentModelTime = 0;
    ASSERT_EQ(Read(text), 0) << Last();
    recorder.body = dynamic_cast<const Part*>(store->FindByName("arm"));
    auto* run = dynamic_cast<dmsComDynamics*>(store->FindByName("run"));
    ASSERT_TRUE(recorder.body && run);
    SetRunServices(&recorder);
    ASSERT_TRUE(store->FixModel()) << Last();
    ASSERT_TRUE(run->Execute()) << Last();
    store->ReleaseModel();
    ASSERT_FALSE(recorder.energies.empty());
    EXPECT_NEAR(recorder.times.back(), 1.0, 1e-12);
    EXPECT_NEAR(recorder.zs.back() + 1, -GetParam().drop, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Methods, FreeFall,
                         ::testing::Values(FallCase{"RK4", "constRK4(1 [s], 0.01 [s])", 4.903325},
                                           FallCase{"RKF45", "autoRKF5(1 [s], 0.01 [s], 1e-6 [s], 0.1 [s], 1e-6, 1e-6)",
                                                    4.903325},
                                           FallCase{"ExplicitEuler", "explicitEULER(1 [s], 0.01 [s])", 4.85429175},
                                           FallCase{"ImplicitEuler", "implicitEULER(1 [s], 0.01 [s])", 4.95235825}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both errors 0 are accepted (an error of exactly zero passes the checks), and no step can meet them: the adaptive
// methods step at the minimum step, taken whatever its error, all through the run. The user is warned once, at the
// first such step, not once for every step (a hundred lines here, thousands in a longer run); the run goes to its
// end.
TEST_F(PendulumRun, ZeroErrorsWarnOnceThatTheMinimumStepIsTaken)
{
    const std::string warning = "W: Шаг интегрирования уменьшен до минимального при t = ";
    for (const char* command : {"autoRKF5(0.1 [s], 0.01 [s], 1e-3 [s], 0.1 [s], 0, 0)",
                                "autoRKF5(0.1 [s], 0.01 [s], 1e-3 [s], 0.1 [s], 0, 0, stepOut = 7)",
                                "autoPARK(0.1 [s], 0.01 [s], 2, 1e-3 [s], 0.1 [s], 0, 0)"}) {
        SetUp();
        recorder = Recorder();
        const std::uint64_t before = messageCount();
        ASSERT_TRUE(Run(1.0, command)) << command << "\n" << Last();
        EXPECT_NEAR(recorder.times.back(), 0.1, 1e-9) << command;
        int warnings = 0;
        const std::vector<std::string> logged = Logged();
        for (std::size_t i = before; i < logged.size(); ++i)
            warnings += logged[i].rfind(warning, 0) == 0 ? 1 : 0;
        EXPECT_EQ(warnings, 1) << command << "\n" << ::testing::PrintToString(logged);
        TearDown();
    }
}

// The link's x at t after a release at 1 rad: the compound pendulum θ'' = -(m·g·L/I)·sin θ, I = 1.001 kg·m², by
// classic Runge-Kutta steps of 1e-5 s, written out here (x = -sin θ).
double PendulumX(double t)
{
    const double w = kG / 1.001;
    double theta = 1.0, omega = 0.0;
    const double h = 1e-5;
    for (long i = 0, n = std::lround(t / h); i < n; ++i) {
        const double k1 = omega, l1 = -w * std::sin(theta);
        const double k2 = omega + h / 2 * l1, l2 = -w * std::sin(theta + h / 2 * k1);
        const double k3 = omega + h / 2 * l2, l3 = -w * std::sin(theta + h / 2 * k2);
        const double k4 = omega + h * l3, l4 = -w * std::sin(theta + h * k3);
        theta += h / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
        omega += h / 6 * (l1 + 2 * l2 + 2 * l3 + l4);
    }
    return -std::sin(theta);
}

struct EdgeCase {
    const char* name;
    const char* command;
    double end;
    double xTolerance;
    std::vector<double> frames;  // empty: not checked
    friend void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.command; }
};

class PendulumEdges : public PendulumRun, public ::testing::WithParamInterface<EdgeCase> {};

// Settings at their edges run as a user set them: to the end, on the frames the output rules give, and to the
// accuracy asked for. A standard step longer than the run (accepted from the adaptive methods when the minimum step
// is within the run) was one step over the whole run without step control: 0.03 m off at 0.5 s with errors of 1e-6.
TEST_P(PendulumEdges, RunToTheEndOnTheirFramesAndAccuracy)
{
    const EdgeCase& c = GetParam();
    ASSERT_TRUE(Run(1.0, c.command)) << Last();
    ASSERT_FALSE(recorder.times.empty());
    EXPECT_NEAR(recorder.times.back(), c.frames.empty() ? c.end : c.frames.back(), 1e-9);
    EXPECT_NEAR(recorder.xs.back(), PendulumX(recorder.times.back()), c.xTolerance);
    if (!c.frames.empty()) {
        ASSERT_EQ(recorder.times.size(), c.frames.size()) << ::testing::PrintToString(recorder.times);
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_NEAR(recorder.times[i], c.frames[i], 1e-12) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PendulumEdges,
    ::testing::Values(
        EdgeCase{
            "AdaptiveStepLongerThanTheRun", "autoRKF5(0.5 [s], 2 [s], 1e-5 [s], 0.1 [s], 1e-6, 1e-6)", 0.5, 1e-5, {}},
        // The smallest start step 2/2^4 is longer than the run too.
        EdgeCase{"ParkStartStepLongerThanTheRun",
                 "autoPARK(0.1 [s], 2 [s], 4, 1e-5 [s], 0.1 [s], 1e-6, 1e-6)",
                 0.1,
                 1e-5,
                 {}},
        // A step that does not divide the interval: the last one is cut to the end.
        EdgeCase{"StepNotDividingTheInterval", "constRK4(0.1 [s], 0.03 [s])", 0.1, 1e-6, {0, 0.03, 0.06, 0.09, 0.1}},
        // Output step 0: no first and no last frame, every step until the end.
        EdgeCase{"OutputStepZero",
                 "constRK4(0.1 [s], 0.01 [s], stepOut = 0)",
                 0.09,
                 1e-8,
                 {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09}},
        EdgeCase{
            "OutputIntervalLongerThanTheRun", "constRK4(0.1 [s], 0.01 [s], minTimeOut = 5 [s])", 0.1, 1e-8, {0, 0.1}},
        // A splitting beyond any count: the start steps split down to the smallest start step allowed (1e-8 s).
        EdgeCase{"ParkSplitBeyondAnyCount", "constPARK(0.1 [s], 0.01 [s], 1e12)", 0.1, 1e-5, {}},
        EdgeCase{"AutoParkSplitBeyondAnyCount",
                 "autoPARK(0.1 [s], 0.01 [s], 1e12, 1e-4 [s], 0.1 [s], 1e-6, 1e-6)",
                 0.1,
                 1e-6,
                 {}},
        EdgeCase{"MinimumStepEqualsTheMaximum",
                 "autoRKF5(0.1 [s], 0.01 [s], 0.01 [s], 0.01 [s], 1e-6, 1e-6)",
                 0.1,
                 1e-8,
                 {0, 0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
