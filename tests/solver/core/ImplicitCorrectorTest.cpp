// The implicit corrector on a stiff spring: one implicit Euler step of a mass on a spring to the
// ground against its closed form x1 = (x0 + h·v0)/(1 + h²·k/m). At h²·k/m = 1 the Park matrix is
// M/h² + k, twice the mass term; with the force derivative added instead of subtracted it would be
// singular. Then two bodies joined at their centres by a ball joint, the first on a stiff spring-damper:
// the pair moves as one mass m₁ + m₂, and the constrained Newton step must give the closed form
// x1·(m/h² + c/h + k) = m·(x0 + h·v0)/h² + c·x0/h in one correction (the problem is linear).
#include <gtest/gtest.h>

#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/SolverRigs.h"

namespace {

struct Mass : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = out.Iyy = out.Izz = 1e-3;
    }
};

// F = −k·(p_mass − p_ground) on the mass, the opposite on the ground; numerical derivatives.
struct Spring : equilibrium_test::Spring {
    Spring() { k = 1e6; }
};

// F = −k·x − c·v on block 1's part (x, v its centre's position and velocity), the opposite on block 0's;
// numerical derivatives.
struct SpringDamper : equilibrium_test::ForceElement {
    double k = 4e6;
    double c = 2e3;
    SpringDamper() { velocityDependent = true; }
    bool ComputeForces() override
    {
        const Vector3 f = -k * (Block(1).globalFrame().origin - Block(0).globalFrame().origin) -
                          c * (Block(1).Motion().globalVelocity - Block(0).Motion().globalVelocity);
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

struct HeavyMass : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 3;
        out.Ixx = 2e-3;
        out.Iyy = 3e-3;
        out.Izz = 4e-3;
    }
};

// Gives the object's block k to the part.
void Attach(VDCBase& object, int k, Part& part)
{
    object.Block(k).part = &part;
    part.blocks.push_back(&object.Block(k));
}

// Runs the integrator on the kernel's state: the atoms' states in and out, the kernel's position projection and its
// implicit corrector.
void Connect(Integrator& in, CKernel& kernel, const std::vector<AtomRigid*>& atoms)
{
    auto& c = in.callbacks;
    c.queryLayout = [&kernel](std::int32_t& n, std::int32_t& count, auto& kinds, auto& m, auto& e, std::int32_t& add) {
        std::int32_t size = 0;
        kernel.StateLayout(count, kinds, m, e, size, add);
        n = size + add;
        return true;
    };
    c.setState = [atoms](double, const DoubleArray& y, bool) {
        for (AtomRigid* atom : atoms)
            if (!atom->SetState(y.data()))
                return false;
        return true;
    };
    c.projectState = [&kernel](Integrator& i, std::int32_t& v) { return kernel.SolveState(i.positionIterations, v); };
    c.computeDerivatives = [atoms](double, DoubleArray& y, DoubleArray& dy) {
        for (AtomRigid* atom : atoms) {
            atom->GetState(y.data());
            atom->GetStateDerivative(dy.data());
        }
        return true;
    };
    c.correctImplicit = [&kernel](double h, DoubleArray& d, double wp, double wv, std::int32_t& it, double m[3]) {
        return kernel.CorrectImplicit(h, d, wp, wv, it, m[0], m[1], m[2]);
    };
}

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
    Attach(spring, 0, groundBody);
    Attach(spring, 1, body);
    CKernel kernel{CalcSettings{}};
    kernel.SetAtoms({&atom}, &groundAtom);
    kernel.SetParts({&body});
    kernel.SetEquations({&spring});
    ASSERT_TRUE(kernel.Init());
    ASSERT_EQ(kernel.ForceObjects().size(), 1u);

    Integrator in(0, {}, 1e-9, 1e-6);
    Connect(in, kernel, {&atom});
    in.Configure(Integrator::ImplicitEuler, 1e-3, 1e-6, 0.1, 1e-6, 1e-6, 0);
    in.runDuration = 1e-3;
    ASSERT_TRUE(in.Integrate());
    EXPECT_NEAR(atom.position.x, 0.005, 1e-9);
    EXPECT_NEAR(atom.velocity.x, -5.0, 1e-6);
    EXPECT_GE(in.correctorIterations, 1);
}

TEST(ImplicitCorrector, JoinedBodiesOnAStiffSpringDamperTakeTheClosedFormStepInOneCorrection)
{
    Part groundBody;
    Mass light;
    HeavyMass heavy;
    AtomRigid groundAtom, lightAtom, heavyAtom;
    groundAtom.ground = 1;
    for (auto [a, part] :
         {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&lightAtom, &light}, {&heavyAtom, &heavy}}) {
        part->atom = a;
        a->AddPart(part);
    }
    // Both centres at x0 = 0.01 moving at v0 = 0.5 along x, turned differently (the joint's rows then mix the
    // atoms' axes).
    const double x0 = 0.01, v0 = 0.5;
    light.Motion().globalFrame.origin = {x0, 0, 0};
    Matrix3 turn;
    axisRotationMatrix(2, 0.7, turn);
    heavy.Motion().globalFrame = {{x0, 0, 0}, turn};
    for (Part* part : {static_cast<Part*>(&light), static_cast<Part*>(&heavy)})
        part->Motion().velocity = {v0, 0, 0};
    SpringDamper spring;
    rigs::BallConstraint joint;
    Attach(spring, 0, groundBody);
    Attach(spring, 1, light);
    Attach(joint, 0, light);
    Attach(joint, 1, heavy);
    CKernel kernel{CalcSettings{}};
    kernel.SetAtoms({&lightAtom, &heavyAtom}, &groundAtom);
    kernel.SetParts({&light, &heavy});
    kernel.SetEquations({&joint, &spring});
    ASSERT_TRUE(kernel.Init());
    ASSERT_EQ(kernel.ForceObjects().size(), 1u);
    ASSERT_EQ(kernel.ConstraintObjects().size(), 1u);

    Integrator in(0, {}, 1e-9, 1e-6);
    Connect(in, kernel, {&lightAtom, &heavyAtom});
    const double h = 1e-3;
    in.Configure(Integrator::ImplicitEuler, h, 1e-6, 0.1, 1e-6, 1e-6, 0);
    in.runDuration = h;
    ASSERT_TRUE(in.Integrate());
    // m/h² = 4e6, c/h = 2e6, k = 4e6: x1 = (4e6·0.0105 + 2e6·0.01)/1e7 = 0.0062, v1 = (x1 − x0)/h = −3.8.
    const double m = 4,
                 x1 = (m * (x0 + h * v0) / (h * h) + spring.c * x0 / h) / (m / (h * h) + spring.c / h + spring.k);
    for (const AtomRigid* atom : {&lightAtom, &heavyAtom}) {
        EXPECT_NEAR(atom->position.x, x1, 1e-9);
        EXPECT_NEAR(atom->velocity.x, (x1 - x0) / h, 1e-6);
        EXPECT_NEAR(atom->position.y, 0, 1e-12);
        EXPECT_NEAR(atom->angularVelocity.z, 0, 1e-9);
    }
    EXPECT_EQ(in.correctorIterations, 1);
}

}  // namespace
