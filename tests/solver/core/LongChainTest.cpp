// A long straight chain of hinged links under a load along the hinge axes. Across the hinges the chain is one
// rigid body, held at the ground by the first joint: every link's acceleration along the axes and every angular
// acceleration about the other two axes is 0, and the first joint carries the moment g·Σ x = g·n²/2 of the
// load. The chain is a tree, so none of its rows depends on the others, however long it is; but the pivots of
// the rows that hold it rigid in its plane fall in G = J·M⁻¹·Jᵀ like I/(m·l²)/n³ relative to their diagonals
// (a moment at a joint is nearly the lever of a force far down the chain), and below the relative bound of
// the dependence test (the diagonal addition, 1e-10) the factorisation takes such a row for a dependent one
// and drops it: with links of 1e-5 kg·m² that happens between 40 and 80 links (for the links of 1 kg, 0.1 m
// and 1e-3 kg·m² of scripts/big-model from some 1,200 on). The dropped row takes no multiplier, the second
// joint turns freely about z and the chain beyond it swings sideways: 14.6 m/s² at 80 links, and the first
// joint's largest multiplier is 203 instead of 31,381 N·m. No bound on the relative pivot alone tells these
// rows from those of a loop near its flat position, which are to be dropped (NearDependentRowsTest): the
// factorisation keeps the rows of every joint that is a bridge of the graph of bodies and joints (no other
// joint's rows can repeat them) whatever their pivots, short of a joint whose own rows repeat each other.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "solver/linalg/GMGSolvers.h"
#include "tests/solver/core/PlanarLinkage.h"

namespace {

using linkage::Body;
using linkage::Linkage;

// A field along +y: along the hinge axes, across the chain.
struct SidewaysGravity : GravityField {
    Vector3 AccelerationAt(const Vector3&) const override { return {0, linkage::g, 0}; }
};

struct StraightChain : Linkage {
    SidewaysGravity sideways;
    // `count` links of 1 kg and 1 m along +x, hinged about y, the first to the ground at the origin.
    StraightChain(int count, double inertia)
    {
        Part* previous = &groundBody;
        for (int i = 0; i < count; ++i) {
            Body& body = AddBody(1, inertia, {i + 0.5, 0, 0}, 0, {}, {});
            AddJoint(*previous, body, {double(i), 0, 0});
            previous = &body;
        }
    }
};

TEST(LongChain, HoldsASidewaysLoadAtEveryLength)
{
    for (const int n : {10, 20, 40, 80, 160, 320}) {
        StraightChain chain(n, 1e-5);
        ASSERT_TRUE(chain.Prepare());
        chain.kernel->SetGravity(&chain.sideways);
        std::int32_t positions = 0, velocities = 0;
        ASSERT_TRUE(chain.kernel->SolveState(positions, velocities)) << n;
        double largest = 0;
        for (const AtomRigid& atom : chain.atoms)
            largest = std::max({largest, std::fabs(atom.acceleration.y), std::fabs(atom.angularAcceleration.x),
                                std::fabs(atom.angularAcceleration.z)});
        EXPECT_LT(largest, 1e-4) << n << " links";
        double moment = 0;
        for (const double m : chain.joints.front().multipliers)
            moment = std::max(moment, std::fabs(m));
        EXPECT_NEAR(moment, linkage::g * n * n / 2, 1e-6 * linkage::g * n * n) << n << " links";
    }
}

// A hinge with a sixth row about n = x_B + 1e-7·y (y the hinge axis): nearly the first of its two rows about
// the axes across the hinge. Its own rows repeat each other (the sixth's pivot among them is 1e-14 of its
// diagonal), so it is dropped as before, bridge or not; kept, it would lock the hinge.
struct RepeatingJoint : VDCBase {
    RepeatingJoint()
    {
        Init(2, 6);
        rigs::RequireAtEveryLevel(*this);
    }
    Vector3 Axis(int k, int c) const { return Block(k).globalFrame().axes.column(c); }
    Vector3 Near() const { return cross(Axis(0, 2), Axis(1, 0)) + Axis(0, 2) * 1e-7; }
    bool ComputeJacobian() override
    {
        JacobianPointCoincidence(0, 0, 1);
        for (int r = 0; r < 2; ++r)
            JacobianCardan(3 + r, 0, 1, cross(Axis(0, 2), Axis(1, r)));
        JacobianAxisRotation(5, 0, Near(), 1);
        return true;
    }
    bool ComputePositionErrors() override
    {
        PositionErrorPointCoincidence(0, 0, 1);
        for (int r = 0; r < 2; ++r)
            PositionErrorCardan(3 + r, Axis(0, 2), Axis(1, r));
        PositionErrorAxisRotationVector(5, 0, Near(), 1);
        return true;
    }
    bool ComputeVelocityErrors() override
    {
        VelocityErrorPointCoincidence(0, 0, 1);
        for (int r = 0; r < 2; ++r)
            VelocityErrorCardan(3 + r, 0, 1, cross(Axis(0, 2), Axis(1, r)));
        VelocityErrorAxisRotation(5, 0, Near(), 1);
        return true;
    }
    bool ComputeAccelerationTerms() override
    {
        AccelerationTermPointCoincidence(0);
        for (int r = 0; r < 2; ++r)
            AccelerationTermCardan(3 + r, 0, Axis(0, 2), 1, Axis(1, r));
        AccelerationTermAxisRotation(5, 0, Near(), 1);
        return true;
    }
};

// A linkage of hinges about y and further objects, all handed to the solver (the hinges first).
struct Mechanism : Linkage {
    std::vector<std::unique_ptr<VDCBase>> extra;

    template <typename Joint>
    Joint& AddObject(Part& a, Part& b, const Vector3& p)
    {
        auto joint = std::make_unique<Joint>();
        Matrix3 axes;
        axisRotationMatrix(0, -std::numbers::pi / 2, axes);  // z along global y
        int k = 0;
        for (Part* part : {&a, &b}) {
            VDCBodyBlock& block = joint->Block(k++);
            const Matrix3 back = part->globalFrame().axes.transposed();
            block.part = part;
            block.frameInPart.origin = back * (p - part->globalFrame().origin);
            Matrix3::Multiply(back, axes, block.frameInPart.axes);
            part->blocks.push_back(&block);
        }
        Joint& out = *joint;
        extra.push_back(std::move(joint));
        return out;
    }

    bool PrepareAll()
    {
        kernel = std::make_unique<CKernel>(settings);
        std::vector<Atom*> list;
        std::vector<Part*> parts;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            list.push_back(&atoms[i]);
            parts.push_back(&bodies[i]);
        }
        kernel->SetAtoms(list, &groundAtom);
        kernel->SetParts(parts);
        kernel->SetGravity(&gravity);
        std::vector<VDCBase*> objects;
        for (linkage::RevoluteJoint& j : joints)
            objects.push_back(&j);
        for (const auto& o : extra)
            objects.push_back(o.get());
        kernel->SetEquations(objects);
        InstallCallbacks();
        return kernel->Init();
    }
};

// A horizontal chain of `count` uniform rods (1 kg, 1 m, 1/12 kg·m² about every axis) hinged about y, at rest
// under gravity along −z, the joint `repeating` with the sixth row above. From Lagrange's equations at the
// straight pose, with θ_j the links' angles from +x towards +z and c_ij = 1 for j < i, 1/2 for j = i, 0 for
// j > i (the height of centre i is Σ_j c_ij·θ_j to first order): M_jk = Σ_i c_ij·c_ik + δ_jk/12,
// Q_j = −g·Σ_i c_ij, θ'' = M⁻¹·Q, and each link's angular acceleration about y is −θ''.
TEST(LongChain, AJointWhoseOwnRowsRepeatEachOtherDropsOneOfThem)
{
    for (const int n : {2, 3, 6}) {
        for (const int repeating : {0, n - 1}) {
            SCOPED_TRACE(::testing::Message() << n << " links, joint " << repeating);
            Mechanism m;
            Part* previous = &m.groundBody;
            for (int i = 0; i < n; ++i) {
                Body& body = m.AddBody(1, 1.0 / 12, {i + 0.5, 0, 0}, 0, {}, {});
                if (i == repeating)
                    m.AddObject<RepeatingJoint>(*previous, body, {double(i), 0, 0});
                else
                    m.AddJoint(*previous, body, {double(i), 0, 0});
                previous = &body;
            }
            ASSERT_TRUE(m.PrepareAll());
            std::int32_t positions = 0, velocities = 0;
            ASSERT_TRUE(m.kernel->SolveState(positions, velocities));
            auto* solver = dynamic_cast<GMGSolver_Eigen*>(m.kernel->AccelerationSolver());
            ASSERT_NE(solver, nullptr);
            for (const std::uint8_t flag : solver->BridgeObjects())
                EXPECT_EQ(flag, 1);
            EXPECT_EQ(solver->DependentRows(), 1);
            Eigen::MatrixXd mass = Eigen::MatrixXd::Identity(n, n) / 12;
            Eigen::VectorXd load = Eigen::VectorXd::Zero(n);
            const auto c = [](int i, int j) { return j < i ? 1.0 : j == i ? 0.5 : 0.0; };
            for (int j = 0; j < n; ++j) {
                for (int k = 0; k < n; ++k)
                    for (int i = 0; i < n; ++i)
                        mass(j, k) += c(i, j) * c(i, k);
                for (int i = 0; i < n; ++i)
                    load(j) -= linkage::g * c(i, j);
            }
            const Eigen::VectorXd theta = mass.ldlt().solve(load);
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(m.atoms[static_cast<std::size_t>(i)].angularAcceleration.y, -theta(i), 1e-8) << i;
        }
    }
}

// Which joints are bridges of the graph of bodies and joints (the ground one node): every joint of a chain or a
// tree, no joint on a closed loop, nor two joints side by side between the same two bodies.
TEST(LongChain, TheJointsOfTreesAreBridgesAndThoseOfLoopsAreNot)
{
    struct Case {
        const char* name;
        std::function<void(Linkage&)> build;
        std::vector<int> bridges;  // per joint in the order added
    };
    const std::vector<Case> cases{
        {"chain",
         [](Linkage& m) {
             Part* previous = &m.groundBody;
             for (int i = 0; i < 4; ++i) {
                 Body& body = m.AddBody(1, 0.1, {i + 0.5, 0, 0}, 0, {}, {});
                 m.AddJoint(*previous, body, {double(i), 0, 0});
                 previous = &body;
             }
         },
         {1, 1, 1, 1}},
        {"tree: two branches of two on a hub",
         [](Linkage& m) {
             Body& hub = m.AddBody(1, 0.1, {0, 0, -0.5}, 0, {}, {});
             m.AddJoint(m.groundBody, hub, {0, 0, 0});
             for (const double x : {-1.0, 1.0}) {
                 Body& arm = m.AddBody(1, 0.1, {x, 0, -1.5}, 0, {}, {});
                 m.AddJoint(hub, arm, {x, 0, -1});
                 Body& tip = m.AddBody(1, 0.1, {x, 0, -2.5}, 0, {}, {});
                 m.AddJoint(arm, tip, {x, 0, -2});
             }
         },
         {1, 1, 1, 1, 1}},
        {"four-bar with a tail on its coupler and a chain of two beside it",
         [](Linkage& m) {
             Body& left = m.AddBody(1, 0.1, {0, 0, 0.5}, 0, {}, {});
             m.AddJoint(m.groundBody, left, {0, 0, 0});
             Body& right = m.AddBody(1, 0.1, {1, 0, 0.5}, 0, {}, {});
             m.AddJoint(m.groundBody, right, {1, 0, 0});
             Body& coupler = m.AddBody(1, 0.1, {0.5, 0, 1}, 0, {}, {});
             m.AddJoint(left, coupler, {0, 0, 1});
             m.AddJoint(coupler, right, {1, 0, 1});
             Body& tail = m.AddBody(1, 0.1, {0.5, 0, 1.5}, 0, {}, {});
             m.AddJoint(coupler, tail, {0.5, 0, 1});
             Body& first = m.AddBody(1, 0.1, {3.5, 0, 0}, 0, {}, {});
             m.AddJoint(m.groundBody, first, {3, 0, 0});
             Body& second = m.AddBody(1, 0.1, {4.5, 0, 0}, 0, {}, {});
             m.AddJoint(first, second, {4, 0, 0});
         },
         {0, 0, 0, 0, 1, 1, 1}},
        {"two hinges side by side, a body hung below",
         [](Linkage& m) {
             Body& body = m.AddBody(1, 0.1, {0.5, 0, 0}, 0, {}, {});
             m.AddJoint(m.groundBody, body, {0, 0, 0});
             m.AddJoint(m.groundBody, body, {0, 0, 0});
             Body& below = m.AddBody(1, 0.1, {1.5, 0, 0}, 0, {}, {});
             m.AddJoint(body, below, {1, 0, 0});
         },
         {0, 0, 1}},
        {"loop between two moving bodies on a grounded chain",
         [](Linkage& m) {
             Body& base = m.AddBody(1, 0.1, {0.5, 0, 0}, 0, {}, {});
             m.AddJoint(m.groundBody, base, {0, 0, 0});
             Body& a = m.AddBody(1, 0.1, {1.5, 0, 0}, 0, {}, {});
             m.AddJoint(base, a, {1, 0, 0});
             Body& b = m.AddBody(1, 0.1, {1.5, 0, 1}, 0, {}, {});
             m.AddJoint(base, b, {1, 0, 1});
             m.AddJoint(a, b, {2, 0, 0.5});
         },
         {1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Linkage m;
        c.build(m);
        ASSERT_TRUE(m.Prepare());
        std::int32_t positions = 0, velocities = 0;
        m.kernel->SolveState(positions, velocities);
        const GMGSolverBase* solver = m.kernel->AccelerationSolver();
        ASSERT_NE(solver, nullptr);
        const std::vector<std::uint8_t>& bridges = solver->BridgeObjects();
        ASSERT_EQ(bridges.size(), c.bridges.size());
        for (std::size_t j = 0; j < bridges.size(); ++j)
            EXPECT_EQ(bridges[j], c.bridges[j]) << "joint " << j;
    }
}

}  // namespace
