// A dynamic run through the run driver's callbacks allocates nothing per step once running: two
// bodies on a spring-like pull, a value integrated beside them, a frame recorded at every step. Nor
// does the state solve of a jointed chain, whose constraint system is factorised densely when small
// and sparsely when larger. Counted by replacing the global allocation functions of this program.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/core/RunDriver.h"
#include "solver/equations/VDCBase.h"
#include "solver/linalg/GMGSolvers.h"
#include "bench/HangingChain.h"
#include "tests/support/AllocationCounter.h"

namespace {

// A body of 1 kg and central inertia 1e-3; gravity along −z.
using Ball = benchchain::Link;
using benchchain::Down;

// Two free balls under gravity and one value u' = -u; counts allocations at committed steps.
struct TwoBalls : RunModel {
    Ball balls[2];
    Down gravity;
    bool calculating = false;
    double u = 1;
    std::int32_t offset = 0;
    long committed = 0, atStep10 = -1, atStep200 = -1;
    long frames = 0;

    bool Prepare(RunDriver& driver) override
    {
        driver.parts.clear();
        for (Ball& ball : balls) {
            ball.Motion().globalFrame = {};
            ball.Motion().velocity = {};
            ball.Motion().angularVelocity = {};
            AtomRigid& a = driver.AdoptRigidAtom(std::make_unique<AtomRigid>());
            ball.atom = &a;
            ball.indexInAtom = 0;
            a.AddPart(&ball);
            driver.parts.push_back(&ball);
        }
        driver.kernel = std::make_unique<CKernel>(driver.settings);
        driver.kernel->SetAtoms(driver.atoms, nullptr);
        driver.kernel->SetParts(driver.parts);
        driver.kernel->SetGravity(&gravity);
        driver.kernel->SetEquations({});
        return driver.kernel->Init();
    }
    void Release(RunDriver&) override {}
    bool CanEvaluate() override { return calculating; }
    void SetCalculating(bool on) override { calculating = on; }
    std::int32_t LayoutExtraState(std::int32_t first) override
    {
        offset = first;
        return 1;
    }
    void SetExtraState(const double* state) override { u = state[offset]; }
    bool ExtraDerivatives(double* state, double* derivatives) override
    {
        state[offset] = u;
        derivatives[offset] = -u;
        return true;
    }
    void StepNotified(bool done) override
    {
        if (!done)
            return;
        ++committed;
        if (committed == 10)
            atStep10 = mekvora::test::allocationCount();
        if (committed == 200)
            atStep200 = mekvora::test::allocationCount();
    }
    void OutputFrame(bool record, std::uint8_t&) override { frames += record ? 1 : 0; }
};

TEST(RunAllocation, StepsOfARunAllocateNothing)
{
    for (std::int32_t method :
         {Integrator::ConstRK4, Integrator::AutoRKF5, Integrator::ExplicitEuler, Integrator::ImplicitEuler}) {
        RunDriver driver;
        auto m = std::make_unique<TwoBalls>();
        TwoBalls& model = *m;
        driver.model = std::move(m);
        driver.runSettings.methodIndex = method;
        driver.runSettings.step = 1e-3;
        driver.runSettings.interval = 0.5;
        driver.runSettings.absTolerance = driver.runSettings.relTolerance = 1e-6;
        driver.runSettings.minStep = 1e-6;
        driver.runSettings.maxStep = 1e-3;
        ASSERT_TRUE(driver.RunDynamics()) << method;
        ASSERT_GE(model.committed, 200) << method;
        EXPECT_GT(model.frames, 0) << method;
        EXPECT_EQ(model.atStep200 - model.atStep10, 0) << method;
    }
}

TEST(RunAllocation, StateSolvesOfAJointedChainAllocateNothing)
{
    // 2 bodies give 6 equations (dense), 6 bodies 18 (sparse).
    for (int n : {2, 6}) {
        ASSERT_EQ(3 * n <= GMGSolver_Eigen::kDenseLimit, n == 2);
        Matrix3 r;
        axisRotationMatrix(1, 0.3, r);
        benchchain::HangingChain chain(static_cast<std::size_t>(n), r);
        ASSERT_TRUE(chain.Prepare());
        long before = 0;
        for (int round = 0; round < 20; ++round) {
            // Each round moves the bodies off the joints, so that the solver relinearises, refactorises
            // and corrects.
            for (Atom* atom : chain.atomList)
                atom->SetFrame({atom->position + Vector3{1e-4, -2e-4, 1e-4}, atom->orientation});
            std::int32_t positions = 0, velocities = 0;
            ASSERT_TRUE(chain.kernel.SolveState(positions, velocities)) << n << " round " << round;
            EXPECT_GT(positions, 0);
            if (round == 1)
                before = mekvora::test::allocationCount();
        }
        EXPECT_EQ(mekvora::test::allocationCount() - before, 0) << n;
    }
}

}  // namespace
