// The implicit methods on loops of thin rods that pass their flat position, where the rows that close the
// loops in their plane meet at an angle that falls to zero: the corrector's constraint solves must take
// those rows as the dependent rows they nearly are, by their geometry, while the rows of a light bob far
// from its joint, small beside its others only through its inertia, stay.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "solver/linalg/GMGSolvers.h"
#include "tests/solver/core/PlanarLinkage.h"

using namespace linkage;

namespace {

// A uniform rod of 1 kg and 1 m along its x axis, of central inertia 1/12 across it and `axial` about it.
struct Rod : Part {
    double axial = 1e-8;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = 1;
        out.Ixx = axial;
        out.Iyy = out.Izz = 1.0 / 12;
    }
};

// N+1 cranks of 1 m hinged to the ground at x = 0 .. N, their tips joined by N couplers of 1 m, every link a
// thin rod. φ, the cranks' angle from +x in the x-z plane, obeys J·φ'' = -g·M·cos φ with J = (N+1)/3 + N and
// M = (N+1)/2 + N (the cranks turn about their pivots, the couplers translate). At φ = kπ the cranks lie
// along the couplers.
struct ThinLoops : Linkage {
    int n;
    std::deque<Rod> rods;
    std::vector<Rod*> cranks;

    double x0 = 0;
    ThinLoops(int count, double phi, double rate, double axial, double offset = 0) : n(count), x0(offset)
    {
        const Vector3 u{std::cos(phi), 0, std::sin(phi)};
        const Vector3 du = Vector3{-std::sin(phi), 0, std::cos(phi)} * rate;
        for (int i = 0; i <= n; ++i) {
            const Vector3 pivot{x0 + i, 0, 0};
            Rod& crank = AddRod(axial, pivot + u * 0.5, -phi, du * 0.5, {0, -rate, 0});
            AddJoint(groundBody, crank, pivot);
            cranks.push_back(&crank);
        }
        for (int i = 0; i < n; ++i) {
            Rod& coupler = AddRod(axial, Vector3{x0 + i + 0.5, 0, 0} + u, 0, du, {});
            AddJoint(*cranks[static_cast<std::size_t>(i)], coupler, Vector3{x0 + i, 0, 0} + u);
            AddJoint(coupler, *cranks[static_cast<std::size_t>(i) + 1], Vector3{x0 + i + 1.0, 0, 0} + u);
        }
    }

    Rod& AddRod(double axial, const Vector3& centre, double angle, const Vector3& velocity,
                const Vector3& angularVelocity)
    {
        Rod& rod = rods.emplace_back();
        rod.axial = axial;
        rod.Motion().globalFrame = {centre, TurnAboutY(angle)};
        rod.Motion().velocity = velocity;
        rod.Motion().angularVelocity = angularVelocity;
        AtomRigid& atom = atoms.emplace_back();
        rod.atom = &atom;
        atom.AddPart(&rod);
        return rod;
    }

    bool PrepareRods()
    {
        kernel = std::make_unique<CKernel>(settings);
        std::vector<Atom*> list;
        std::vector<Part*> parts;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            list.push_back(&atoms[i]);
            parts.push_back(&rods[i]);
        }
        kernel->SetAtoms(list, &groundAtom);
        kernel->SetParts(parts);
        kernel->SetGravity(&gravity);
        std::vector<VDCBase*> objects;
        for (RevoluteJoint& j : joints)
            objects.push_back(&j);
        kernel->SetEquations(objects);
        InstallCallbacks();
        integrator.callbacks.correctImplicit = [this](double h, DoubleArray& estimate, double wp, double wv,
                                                      std::int32_t& iterations, double measures[3]) {
            return kernel->CorrectImplicit(h, estimate, wp, wv, iterations, measures[0], measures[1], measures[2]);
        };
        return kernel->Init();
    }

    double CrankAngle() const
    {
        return std::atan2(cranks[0]->globalFrame().origin.z, cranks[0]->globalFrame().origin.x - x0);
    }
    double Acceleration(double phi) const { return -g * ((n + 1) / 2.0 + n) * std::cos(phi) / ((n + 1) / 3.0 + n); }
};

// From the upright position at -1 rad/s the cranks turn over and over, passing a flat position about once
// a second: the largest departure of the first crank's angle from the reduced motion over a run.
double Departure(int n, double h, double duration, double offset)
{
    ThinLoops m(n, std::numbers::pi / 2, -1, 1e-8, offset);
    ReferenceMotion reference([&m](double phi) { return m.Acceleration(phi); }, std::numbers::pi / 2, -1);
    double unwrapped = std::numbers::pi / 2;
    double largest = 0;
    int flat = 0;
    m.onStep = [&] {
        const double previous = unwrapped;
        unwrapped += std::remainder(m.CrankAngle() - unwrapped, 2 * std::numbers::pi);
        largest = std::max(largest, std::fabs(unwrapped - reference.At(m.integrator.t)));
        if (std::floor(previous / std::numbers::pi) != std::floor(unwrapped / std::numbers::pi))
            ++flat;
    };
    EXPECT_TRUE(m.PrepareRods());
    m.integrator.Configure(Integrator::Gear, h, 1e-6, 0.1, 1e-6, 1e-6, 0);
    m.integrator.runDuration = duration;
    if (!m.integrator.Integrate() || std::fabs(m.integrator.t - duration) > 1e-9)
        return NAN;
    EXPECT_GE(flat, duration - 1);
    return largest;
}

// The rows the acceleration solve drops, by G alone (at the share `share` of its diagonal) or by the rows'
// geometry as well (at 1e-9 of J·Jᵀ's diagonal, as in an implicit run, G at its own share).
int DroppedRows(CKernel& kernel, bool geometric, double share)
{
    kernel.diagonalAddition = share;
    auto* solver = dynamic_cast<GMGSolver_Eigen*>(kernel.AccelerationSolver());
    EXPECT_NE(solver, nullptr);
    if (!solver)
        return -1;
    solver->JudgeGeometricDependence(geometric ? &kernel.ConstraintObjects() : nullptr, 1e-9);
    EXPECT_TRUE(kernel.SolveAccelerations());
    return solver->DependentRows();
}

// Two loops far from the origin (as the outer loops of a long chain of them are), run by Gear through eight
// flat positions in 8 s. At each the rows that close the loops in their plane meet at an angle that passes
// through zero; kept at full weight while their pivots were just above G's share, they divided the roundoff
// of the state by those pivots, and the error jumped at every few passes and grew as the step fell (9.6e-5
// and 1.7e-4 rad at 2e-4 and 1e-4 s). Judged by their geometry, the error falls with the square of the step
// (1.7e-5 and 3.8e-6 rad).
TEST(NearDependentRows, GearFollowsTwoThinLoopsThroughTheirFlatPositions)
{
    const double coarse = Departure(2, 2e-4, 8, 40);
    const double fine = Departure(2, 1e-4, 8, 40);
    ASSERT_TRUE(std::isfinite(coarse) && std::isfinite(fine));
    EXPECT_LT(fine, 2e-5) << coarse << " " << fine;
    EXPECT_GT(coarse / fine, 3) << coarse << " " << fine;
    EXPECT_LT(coarse / fine, 6) << coarse << " " << fine;
}

// Two loops at φ from their flat position. Besides the three rows of each loop that repeat others out of
// the plane, the rows that close a loop in its plane meet at an angle of about φ: from 3e-5 rad they count as
// dependent by their geometry, although their pivots in G are still above its share of 1e-10, and the
// accelerations stay those of the reduced motion. (At 1e-6 rad G drops them too; there the accelerations
// are those of the rows that are left, which no longer tell the two branches of the motion apart.)
TEST(NearDependentRows, RowsOfLoopsNearTheirFlatPositionDependByTheirGeometry)
{
    struct Case {
        double phi;
        int byG;
        int byGeometry;
    };
    for (const Case c : {Case{1e-2, 6, 6}, Case{1e-4, 6, 6}, Case{3e-5, 6, 8}, Case{1e-5, 6, 8}, Case{1e-6, 8, 8}}) {
        SCOPED_TRACE(c.phi);
        ThinLoops m(2, c.phi, -1, 1e-8);
        ASSERT_TRUE(m.PrepareRods());
        std::int32_t positions = 0;
        std::int32_t velocities = 0;
        ASSERT_TRUE(m.kernel->SolveState(positions, velocities));
        EXPECT_EQ(DroppedRows(*m.kernel, false, 1e-10), c.byG);
        EXPECT_EQ(DroppedRows(*m.kernel, true, 1e-10), c.byGeometry);
        if (c.byG == 6) {
            for (const Rod* crank : m.cranks)
                EXPECT_NEAR(crank->angularAcceleration().y, -m.Acceleration(c.phi), 1e-6);
        }
    }
}

// A 1 kg bob of central inertia 1e-9 at the end of a massless 1 m link, swinging at 2 rad/s through the
// horizontal. Once the rotation rows of its joint are eliminated, the rows that hold the bob on the circle
// are a part in 1e9 of their diagonal in G (a fixed share of 1e-8 drops one), but they stand at right
// angles to the others: the geometry keeps all five, and the bob's acceleration is the centripetal one and
// gravity.
TEST(NearDependentRows, TheRowsOfALightBobFarFromItsJointStay)
{
    Linkage p;
    Body& bob = p.AddBody(1, 1e-9, {1, 0, 0}, 0, {0, 0, -2}, {0, 2, 0});
    p.AddJoint(p.groundBody, bob, {0, 0, 0});
    ASSERT_TRUE(p.Prepare());
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    ASSERT_TRUE(p.kernel->SolveState(positions, velocities));
    EXPECT_EQ(DroppedRows(*p.kernel, false, 1e-8), 1);
    EXPECT_EQ(DroppedRows(*p.kernel, true, 1e-10), 0);
    EXPECT_NEAR(bob.acceleration().x, -4, 1e-6);
    EXPECT_NEAR(bob.acceleration().z, -g, 1e-6);
}

}  // namespace
