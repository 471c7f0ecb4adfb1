// Park's method with automatic step at tolerances near the rounding of the state, on a free body thrown in
// gravity as a user models it: the centre follows its parabola c(t) = v t + g t²/2 within a few tolerances in a
// few hundred steps. The start-up's first-order points leave a drift in the velocities of the Park steps after
// it that at 1e-10 still missed by 15 tolerances at the minimum step, and every such step sent the run back
// into a start-up at the same step: 9.6 million steps in 10 s, the centre 1.5e-5 m off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "solver/core/Integrator.h"
#include "solver/core/RunDriver.h"
#include "tests/support/RunFixture.h"

namespace {

constexpr double kG = 9.80665;

// The largest departure of the body's centre from the parabola of a throw at 3 m/s along (1, 0, 1) from the
// origin, the frames, and the integrator's count of steps taken at the minimum step against the tolerance.
// A run past `budget` frames is stopped.
struct ThrowFrames : RunServices {
    const Part* body = nullptr;
    const std::unique_ptr<RunDriver>* driver = nullptr;
    long budget = 20000;
    long frames = 0;
    double largest = 0;
    std::int64_t minimumSteps = 0;
    bool RecordFrame() override
    {
        if (!body || !body->atom)
            return false;
        ++frames;
        const double t = currentModelTime;
        const double v = 3 / std::sqrt(2.0);
        const Vector3 o = body->globalFrame().origin;
        largest = std::max({largest, std::abs(o.x - v * t), std::abs(o.y), std::abs(o.z - v * t + kG * t * t / 2)});
        if (const Integrator* in = *driver ? (*driver)->GetIntegrator() : nullptr)
            minimumSteps = in->minimumStepFallbacks;
        return frames < budget;
    }
};

class ParkTightTolerance : public RunFixture {};

TEST_F(ParkTightTolerance, AThrownBodyFollowsItsParabolaInFewSteps)
{
    for (const char* tolerance : {"1e-9", "1e-10", "1e-11"}) {
        SCOPED_TRACE(tolerance);
        SetUp();
        const std::string text =
            "body base = body();\nbody top = body();\npoint c = point(0 [m], 0 [m], 0 [m]);\n"
            "node n = node(c, 0 [rad], 0 [rad], 0 [rad]);\ntensor t = mainTensor(1 [kg m2], 2 [kg m2], 3 [kg m2]);\n"
            "MIP mip = massNode(n, 1 [kg], t);\nbody top < (c, n, mip);\nvector dv = vector(1, 0, 1);\n"
            "body base < (dv);\ncondition throw = transVelocity(base, dv, top, c, 3 [m/s]);\n"
            "vector down = vector(0, 0, -1);\ngravity earth = parallel(down);\nset ground = base;\n"
            "command run = autoPARK(10 [s], 0.01 [s], 2, 1e-6 [s], 0.1 [s], " +
            std::string(tolerance) + ", " + tolerance + ");\n";
        ASSERT_EQ(Read(text), 0) << Last();
        const std::size_t logged = MessageLog::instance().entries().size();
        ThrowFrames f;
        f.body = dynamic_cast<const Part*>(store->FindByName("top"));
        f.driver = &store->runDriver;
        ASSERT_TRUE(RunRecordedWithConditions(f)) << Last() << " after " << f.frames << " frames";
        EXPECT_NEAR(currentModelTime, 10, 1e-9);
        EXPECT_LT(f.frames, 1000);
        EXPECT_LT(f.largest, 3 * std::stod(tolerance));
        // The steps that missed at the minimum step are reported once for the run.
        EXPECT_LT(f.minimumSteps, 20);
        long warnings = 0;
        const auto& entries = MessageLog::instance().entries();
        for (std::size_t i = logged; i < entries.size(); ++i)
            warnings += entries[i].group == 0 && entries[i].text.rfind("W: ", 0) == 0 ? 1 : 0;
        EXPECT_LE(warnings, 1);
        EXPECT_EQ(warnings > 0, f.minimumSteps > 0);
        TearDown();
    }
}

}  // namespace
