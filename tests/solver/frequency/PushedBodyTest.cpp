// A free rigid body pushed by a constant force off its centre: its linear model about the accelerating state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "solver/atoms/AtomFlex.h"
#include "solver/frequency/FrequencyModel.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "tests/solver/frequency/OneAtomModel.h"

namespace {

using equilibrium_test::ForceElement;

// A body of 1 kg with J = 0.1 kg·m² about every axis through its centre, the atom's origin.
struct Brick : Part {
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = out.Iyy = out.Izz = 0.1;
    }
};

// A force F fixed in the ground's axes, acting at the point of B that its block is attached to.
struct Push : ForceElement {
    Vector3 force{10, 0, 0};
    bool ComputeForces() override
    {
        Block(1).Motion().appliedWrench = {force, {}};
        Block(0).Motion().appliedWrench = {-1.0 * force, cross(Block(1).globalFrame().origin, -1.0 * force)};
        return true;
    }
};

struct PushedBody {
    CalcSettings settings;
    Part groundBody;
    Brick body;
    AtomRigid groundAtom, atom;
    equilibrium_test::UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    Push push;
    std::unique_ptr<FrequencyModel> model;

    // The push acts at the lever r from the centre; the body moves at `speed` along z.
    PushedBody(const Vector3& lever, double speed)
    {
        groundAtom.ground = 1;
        groundBody.atom = &groundAtom;
        groundAtom.AddPart(&groundBody);
        body.atom = &atom;
        atom.AddPart(&body);
        body.Motion().globalFrame = {{0, 0, 0}, Matrix3::identity()};
        body.Motion().velocity = {0, 0, speed};
        std::vector<VDCBase*> objects{&push};
        for (int k = 0; k < 2; ++k) {
            Part& p = k == 0 ? groundBody : static_cast<Part&>(body);
            push.Block(k).part = &p;
            push.Block(k).frameInPart.origin = k == 0 ? Vector3{} : lever;
            p.blocks.push_back(&push.Block(k));
        }
        push.UpdateAttachmentPoints();
        frequency_test::BuildOneAtomModel(settings, atom, groundAtom, body, gravity, objects, kernel, model);
    }
};

// Euler's equation about the centre, J·ω̇ = r × F with r turning with the body and F held: a turn δθ moves the
// moment by (δθ × r) × F, and the body's moment of the inertia forces about its origin turns with its accelerations,
// so that J·δθ̈ = ([F×][r×] + [(r×F)×])·δθ = [r×][F×]·δθ. With F = 10 N along x and r = 0.5 m along y the
// stiffness −[r×][F×] has the single entry −5 N·m/rad (moment about x against the tilt about y); the translations,
// whose inertia the push and gravity accelerate alike, take none. It is nilpotent: every eigenvalue is 0. Half of
// it symmetric and half circulatory would give K = [[0, −7.5], [2.5, 0]] and a mode growing at ζ = −0.707. The
// terms are those of the accelerations, which the speed does not change: at rest the model is the same.
TEST(PushedBody, AFreeBodyPushedOffItsCentreHasNoModeThatGrows)
{
    Eigen::MatrixXd expected = Eigen::MatrixXd::Zero(6, 6);
    expected(3, 4) = -5;
    for (const double speed : {1.0, 1e-9, 0.0}) {
        SCOPED_TRACE(testing::Message() << "v = " << speed << " m/s");
        PushedBody b({0, 0.5, 0}, speed);
        ASSERT_TRUE(b.model);
        ASSERT_TRUE(b.model->NaturalModesDamped());
        ASSERT_EQ(b.model->reducedStiffness.rows(), 6);
        EXPECT_LT((b.model->reducedStiffness - expected).cwiseAbs().maxCoeff(), 1e-9) << b.model->reducedStiffness;
        for (std::size_t k = 0; k < b.model->frequencies.size(); ++k) {
            EXPECT_LT(std::fabs(b.model->frequencies[k]), 1e-2);
            EXPECT_LT(std::fabs(b.model->decayRates[k]), 1e-2);
        }
    }
}

// The same push on a flexible body of 1 kg whose frame is 0.5 m off its centre (c = (0, 0.5, 0) in its axes,
// J = 0.1 kg·m² about the centre), through the centre, the body moving at 1 m/s along z, at rest, and at 1e-9 m/s.
// About the frame's origin the push has the moment c × F and the accelerated inertia the opposite one; the rigid
// motion is that of the body above and has every eigenvalue 0 (the halved lever term would give ±3.536 ± 3.536i).
// Its one mode, of unit modal mass and stiffness 100 and not coupled to the rigid motion, stays at 10 rad/s undamped.
TEST(PushedBody, AFlexibleBodyPushedThroughItsCentreOffItsFrameHasNoModeThatGrows)
{
    AtomFlexData d;
    d.n = 1;
    d.mass = 1;
    const Vector3 c{0, 0.5, 0};
    d.D0 = Matrix3{};
    d.D0.element(0, 2) = c.y;
    d.D0.element(2, 0) = -c.y;
    d.J0[0] = d.J0[2] = 0.1 + c.y * c.y;
    d.J0[1] = 0.1;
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
    std::vector<double> shapes(6, 0.0);
    Eigen::MatrixXd slowest;
    for (const double speed : {1.0, 1e-9, 0.0}) {
        SCOPED_TRACE(testing::Message() << "v = " << speed << " m/s");
        CalcSettings settings;
        Part ground, node;
        AtomRigid groundAtom;
        AtomFlex flex;
        groundAtom.ground = 1;
        ground.atom = &groundAtom;
        groundAtom.AddPart(&ground);
        node.partKind = Part::FlexNode;
        node.indexInAtom = 0;
        node.Motion().frameInAtom.origin = c;
        node.atom = &flex;
        flex.AddPart(&node);
        flex.modalData = &d;
        flex.nodeModeShapes = shapes.data();
        flex.SetInitialFrame({});
        Push push;
        push.Block(0).part = &ground;
        push.Block(0).frameInPart.origin = {};
        ground.blocks.push_back(&push.Block(0));
        push.Block(1).part = &node;
        node.blocks.push_back(&push.Block(1));
        push.UpdateAttachmentPoints();
        CKernel kernel(settings);
        kernel.SetAtoms({&flex}, &groundAtom);
        kernel.SetParts({&node});
        kernel.SetEquations({&push});
        ASSERT_TRUE(kernel.Init());
        FrequencyModel model(settings);
        model.atoms = {&flex};
        model.groundAtom = &groundAtom;
        model.kernel = &kernel;
        model.SetEquationObjects({&push});
        ASSERT_TRUE(model.PrepareAtoms());
        const double rates[1] = {0};
        flex.SetVelocitiesAndModes({0, 0, speed}, {}, rates);
        ASSERT_TRUE(model.NaturalModesDamped());
        bool modal = false;
        for (std::size_t k = 0; k < model.frequencies.size(); ++k) {
            const double w = std::fabs(model.frequencies[k]);
            EXPECT_LT(std::fabs(model.decayRates[k]), 1e-4) << "at " << w << " rad/s";
            if (std::fabs(w - 10) < 1e-6)
                modal = true;
            else
                EXPECT_LT(w, 1e-4);
        }
        EXPECT_TRUE(modal);
        if (speed == 1e-9)
            slowest = model.reducedStiffness;
        else if (speed == 0)
            EXPECT_LT((model.reducedStiffness - slowest).cwiseAbs().maxCoeff(), 1e-9) << model.reducedStiffness;
    }
}

}  // namespace
