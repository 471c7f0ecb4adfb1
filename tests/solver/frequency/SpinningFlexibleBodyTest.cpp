// A flexible body spinning on a hinge, its mode damped by a housing that turns with it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "solver/atoms/AtomFlex.h"
#include "solver/frequency/FrequencyModel.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/frequency/HingeJoint.h"

namespace {

using equilibrium_test::ForceElement;

// A damper between a point B of a body and a housing turning at Ω about the ground's y axis through the origin,
// acting along the direction d carried by B's frame: F = −c·d·dᵀ·(v_B − Ω·e_y × p_B). A point riding round with
// the housing feels nothing.
struct HousingDamper : ForceElement {
    double c = 4, spin = 20;
    Vector3 direction{1 / std::sqrt(2.0), 0, 1 / std::sqrt(2.0)};
    HousingDamper() { velocityDependent = true; }
    bool ComputeForces() override
    {
        const VDCBodyBlock& b = Block(1);
        const Vector3 d = b.globalFrame().axes * direction;
        const Vector3 relative = b.globalVelocity() - cross(Vector3{0, spin, 0}, b.globalFrame().origin);
        const Vector3 f = (-c * dot(d, relative)) * d;
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-1.0 * f, cross(b.globalFrame().origin, -1.0 * f)};
        return true;
    }
};

// A flexible body of 1 kg (central inertia 1 kg·m² about every axis) with one mode of unit modal mass and modal
// stiffness k = 100 that its rigid motion does not couple to, on a hinge about the ground's y axis at its node 0
// (the origin), turning at Ω = 20 rad/s; the mode moves its node 1, at (0, 1, 0) on the hinge's axis, along the
// body's z. The housing damper (c = 4 N·s/m along d = (e_x + e_z)/√2 of the node) acts at node 1. The node's velocity
// is v + ω × r + Φ·q̇, and its deflection Φ·q turns with the spin: ω × Φ·δq = Ω·e_x·δq, which the housing's own turn
// takes back, so that the damper sees d·e_z·δq̇ alone. The mode is m·q̈ + (c/2)·q̇ + k·q = 0 whatever the spin: the damped
// frequency √(k − (c/4)²) = 9.9498744 rad/s and the ratio (c/2)/(2·√k) = 0.1. Without the turn of the deflection the
// mode would take the stiffness k − c·Ω/2 = 60 N/m.
TEST(SpinningFlexibleBody, ADeflectionTurningWithTheBodyMovesTheVelocityItsDampersRead)
{
    AtomFlexData d;
    d.n = 1;
    d.mass = 1;
    d.J0[0] = d.J0[1] = d.J0[2] = 1;
    d.P0.assign(1, Vector3{});
    d.A.assign(1, Vector3{});
    d.B.assign(1, Vector3{});
    d.C.assign(1, Matrix3{});
    d.K.assign(1, Matrix3{});
    d.V.assign(1, Vector3{});
    d.W.assign(1, Matrix3{});
    d.modalStiffness = DoubleArray(1);
    d.modalStiffness[0] = 100;
    d.modalDampingCoefficients = DoubleArray(1);
    d.modalDampingCoefficients[0] = 0;
    std::vector<double> shapes{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    CalcSettings settings;
    Part ground;
    AtomRigid groundAtom;
    AtomFlex flex;
    Part nodes[2];
    groundAtom.ground = 1;
    ground.atom = &groundAtom;
    groundAtom.AddPart(&ground);
    for (int j = 0; j < 2; ++j) {
        nodes[j].partKind = Part::FlexNode;
        nodes[j].indexInAtom = j;
        nodes[j].Motion().frameInAtom.origin = {0, static_cast<double>(j), 0};
        nodes[j].atom = &flex;
        flex.AddPart(&nodes[j]);
    }
    flex.modalData = &d;
    flex.nodeModeShapes = shapes.data();
    flex.SetInitialFrame({});
    frequency_test::Hinge hinge;
    HousingDamper damper;
    for (VDCBase* o : std::vector<VDCBase*>{&hinge, &damper}) {
        o->Block(0).part = &ground;
        o->Block(0).frameInPart.origin = {};
        ground.blocks.push_back(&o->Block(0));
    }
    hinge.Block(1).part = &nodes[0];
    nodes[0].blocks.push_back(&hinge.Block(1));
    damper.Block(1).part = &nodes[1];
    nodes[1].blocks.push_back(&damper.Block(1));
    hinge.UpdateAttachmentPoints();
    damper.UpdateAttachmentPoints();
    CKernel kernel(settings);
    kernel.SetAtoms({&flex}, &groundAtom);
    kernel.SetParts({&nodes[0], &nodes[1]});
    kernel.SetEquations({&hinge, &damper});
    ASSERT_TRUE(kernel.Init());
    FrequencyModel model(settings);
    model.atoms = {&flex};
    model.groundAtom = &groundAtom;
    model.kernel = &kernel;
    model.SetEquationObjects({&hinge, &damper});
    ASSERT_TRUE(model.PrepareAtoms());
    const double rates[1] = {0};
    flex.SetVelocitiesAndModes({}, {0, damper.spin, 0}, rates);
    ASSERT_TRUE(model.NaturalModesDamped());
    std::vector<double> omega, f, fn, zeta;
    std::vector<ModeShapeRecord> re, im;
    ASSERT_TRUE(model.ExtractResults(omega, f, fn, zeta, re, im));
    ASSERT_EQ(omega.size(), 1u);
    EXPECT_NEAR(omega[0], std::sqrt(100 - 1.0), 1e-7 * 10);
    EXPECT_NEAR(zeta[0], 0.1, 1e-8);
}

}  // namespace
