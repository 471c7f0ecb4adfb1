// The implicit corrector on a stiff spring: one implicit Euler step of a mass on a spring to the
// ground against its closed form x1 = (x0 + h·v0)/(1 + h²·k/m). At h²·k/m = 1 the Park matrix is
// M/h² + k, twice the mass term; with the force derivative added instead of subtracted it would be
// singular.
#include <gtest/gtest.h>

#include <vector>

#include "base/CalcSettings.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/equations/VDCBase.h"

namespace {

struct Mass : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
};

// F = −k·(p_mass − p_ground) on the mass, the opposite on the ground; numerical derivatives.
struct Spring : VDCBase {
    double k = 1e6;
    Spring()
    {
        Init(2, 0);
        flags.word = vdcobject::kActive | vdcobject::kPenaltyForm;
    }
    bool SupportsImplicit() const override { return true; }
    bool DeclareForceDependencies() override
    {
        dependsOnPositions = 1;
        dependsOnVelocities = 0;
        analyticDerivatives = 0;
        return true;
    }
    bool ComputeForces() override
    {
        const Vector3 f = -k * (Block(1).globalFrame().origin - Block(0).globalFrame().origin);
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

TEST(ImplicitCorrector, OneImplicitEulerStepOfAStiffSpringMatchesTheClosedForm)
{
    Part groundBody;
    Mass body;
    AtomRigid groundAtom, atom;
    groundAtom.ground = 1;
    for (auto [a, part] : {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&atom, &body}}) {
        part->atom = a;
        a->AddPart(part);
    }
    body.Motion().globalFrame.origin = {0.01, 0, 0};
    Spring spring;
    for (int k = 0; k < 2; ++k) {
        Part& part = k == 0 ? groundBody : static_cast<Part&>(body);
        spring.Block(k).part = &part;
        part.blocks.push_back(&spring.Block(k));
    }
    CKernel kernel{CalcSettings{}};
    kernel.SetAtoms({&atom}, &groundAtom);
    kernel.SetParts({&body});
    kernel.SetEquations({&spring});
    ASSERT_TRUE(kernel.Init());
    ASSERT_EQ(kernel.ForceObjects().size(), 1u);

    Integrator in(0, {}, 1e-9, 1e-6);
    auto& c = in.callbacks;
    c.queryLayout = [&](std::int32_t& n, std::int32_t& count, auto& kinds, auto& m, auto& e, std::int32_t& add) {
        std::int32_t size = 0;
        kernel.StateLayout(count, kinds, m, e, size, add);
        n = size + add;
        return true;
    };
    c.setState = [&](double, const DoubleArray& y, bool) { return atom.SetState(y.data()); };
    c.projectState = [&](Integrator& i, std::int32_t& v) { return kernel.SolveState(i.positionIterations, v); };
    c.computeDerivatives = [&](double, DoubleArray& y, DoubleArray& dy) {
        atom.GetState(y.data());
        atom.GetStateDerivative(dy.data());
        return true;
    };
    c.correctImplicit = [&](double h, DoubleArray& d, double wp, double wv, std::int32_t& it, double m[3]) {
        return kernel.CorrectImplicit(h, d, wp, wv, it, m[0], m[1], m[2]);
    };
    in.Configure(Integrator::ImplicitEuler, 1e-3, 1e-6, 0.1, 1e-6, 1e-6, 0);
    in.runDuration = 1e-3;
    ASSERT_TRUE(in.Integrate());
    EXPECT_NEAR(atom.position.x, 0.005, 1e-9);
    EXPECT_NEAR(atom.velocity.x, -5.0, 1e-6);
    EXPECT_GE(in.correctorIterations, 1);
}

}  // namespace
