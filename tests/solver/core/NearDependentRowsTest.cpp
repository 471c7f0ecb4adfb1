// The implicit methods on loops of thin rods that pass their flat position, where the rows that close the
// loops in their plane meet at an angle that falls to zero: the corrector's constraint solves must take
// those rows as the dependent rows they nearly are, by their geometry, while the rows of a light bob far
// from its joint, small beside its others only through its inertia, stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <numbers>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "solver/linalg/GMGSolvers.h"
#include "tests/solver/SolverRigs.h"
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

    // The solver over the rods, their hinges and the further objects given.
    bool PrepareRods(const std::vector<VDCBase*>& extra = {})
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
        objects.insert(objects.end(), extra.begin(), extra.end());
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

// A Gear run of two loops of thin rods from the upright position at -1 rad/s, its start-up split `halvings`
// times: whether it reached its end, the largest departure of the first crank's angle from the reduced motion,
// the largest turning rate of a coupler (in the motion the couplers translate: a parallelogram's couplers keep
// their direction) and the flat positions passed.
struct GearPassage {
    bool reachedEnd = false;
    double departure = 0;
    double couplerRate = 0;
    int flat = 0;
};

GearPassage RunGear(double h, std::int32_t halvings, double duration)
{
    ThinLoops m(2, std::numbers::pi / 2, -1, 1e-8);
    ReferenceMotion reference([&m](double phi) { return m.Acceleration(phi); }, std::numbers::pi / 2, -1);
    double unwrapped = std::numbers::pi / 2;
    GearPassage out;
    m.onStep = [&] {
        const double previous = unwrapped;
        unwrapped += std::remainder(m.CrankAngle() - unwrapped, 2 * std::numbers::pi);
        out.departure = std::max(out.departure, std::fabs(unwrapped - reference.At(m.integrator.t)));
        if (std::floor(previous / std::numbers::pi) != std::floor(unwrapped / std::numbers::pi))
            ++out.flat;
        for (std::size_t i = m.cranks.size(); i < m.rods.size(); ++i)
            out.couplerRate = std::max(out.couplerRate, std::fabs(m.rods[i].angularVelocity().y));
    };
    EXPECT_TRUE(m.PrepareRods());
    m.integrator.Configure(Integrator::Gear, h, 1e-6, 0.1, 1e-6, 1e-6, halvings);
    m.integrator.runDuration = duration;
    out.reachedEnd = m.integrator.Integrate() && std::fabs(m.integrator.t - duration) < 1e-9;
    return out;
}

// At 0.01 s a Gear step onto the flat position (at 1.23 s) found a state the joints hold only to first order
// there: a coupler turning at 6.1 rad/s, the cranks beside it at rates that differ by as much, the folding of
// the loops that the velocity solve lets through at that pose, with the poses the position solve had brought
// back onto the joints. The step was kept: with one split of the start-up the next prediction turned the
// coupler off its joints and the run stopped at 1.25 s; with two it went on in that folding (couplers turning
// at 6.9 rad/s, the cranks 1.4 rad off the motion by 3 s, 56 rad by 20 s). Refused, the step is taken again
// from the start-up, and the run passes the three flat positions of 3 s with the couplers translating and the
// cranks within Gear's own lag of the motion at this step (0.21 and 0.09 rad with one and two splits; at
// 0.0125 s, where no step meets the folding, 0.17 rad).
TEST(NearDependentRows, GearRefusesAStepThatFoldsTheLoopsAtTheirFlatPosition)
{
    for (const std::int32_t halvings : {1, 2}) {
        SCOPED_TRACE(halvings);
        const GearPassage run = RunGear(0.01, halvings, 3);
        EXPECT_TRUE(run.reachedEnd);
        EXPECT_EQ(run.flat, 3);
        EXPECT_LT(run.couplerRate, 1e-5);
        EXPECT_LT(run.departure, 0.3);
    }
}

// Without a split of the start-up no smaller start-up can take such a step again, and its own start-up steps
// find the same folding: kept, the run went on to its end in it (couplers turning at 6.5 rad/s, the cranks 16
// rad off the motion by 20 s), a wrong motion reported as a success. Now it ends with the corrector's message
// where no step of the motion is found, or reaches its end with the couplers translating.
TEST(NearDependentRows, GearEndsWithAMessageWhereOnlyAFoldingStepIsLeft)
{
    const std::uint64_t before = messageCount();
    const GearPassage run = RunGear(0.01, 0, 20);
    if (run.reachedEnd) {
        EXPECT_LT(run.couplerRate, 1e-5);
        EXPECT_EQ(run.flat, 20);
    } else {
        ASSERT_GT(messageCount(), before);
        EXPECT_EQ(toUtf8(lastMessageText(true)), "E: Не выполнен расчет обычного динамического состояния механизма в "
                                                 "процессе расчета динамического состояния неявным методом "
                                                 "интегрирования");
    }
    truncateMessages(before);
}

// Two loops started 2e-4 rad above their flat position, turning at 1 rad/s towards it, run by Gear at 1e-5 s
// through it: a few steps land where the rows that close the loops in their plane count as dependent by
// their geometry. Those rows' constraints still hold: the hinges' velocity equations J·v = 0 are met to the
// velocity goal at every step (dropped and left unmet they kept the iterate's error of a few 1e-7 m/s).
TEST(NearDependentRows, DroppedRowsStillMeetTheirVelocityEquationsAcrossTheFlatPosition)
{
    ThinLoops m(2, 1e-3, -1, 1e-8);
    ASSERT_TRUE(m.PrepareRods());
    m.integrator.Configure(Integrator::Gear, 5e-5, 1e-6, 0.1, 1e-6, 1e-6, 0);
    m.integrator.runDuration = 2e-3;
    double largest = 0;
    double lowest = 1;
    m.onStep = [&] {
        double x = 0;
        EXPECT_TRUE(m.kernel->MaxVelocityError(x));
        largest = std::max(largest, x);
        lowest = std::min(lowest, std::fabs(std::remainder(m.CrankAngle(), std::numbers::pi)));
    };
    ASSERT_TRUE(m.integrator.Integrate());
    // The run passed the flat position within the range where the rows are dropped.
    EXPECT_LT(lowest, 3e-5);
    EXPECT_LE(largest, m.settings.goalPrecisionVel) << lowest;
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

// The acceleration solve of a prepared linkage with the rows judged by their geometry at `share` (G at its
// share of 1e-10), the judgement left out where G's pivots show it would drop nothing, or made always.
struct JudgedSolve {
    int dependent = -1;
    bool skipped = false;
    bool dense = false;
    bool envelope = false;
    std::vector<double> accelerations;
};

JudgedSolve SolveJudged(Linkage& m, double share, bool always)
{
    JudgedSolve out;
    std::int32_t positions = 0;
    std::int32_t velocities = 0;
    EXPECT_TRUE(m.kernel->SolveState(positions, velocities));
    m.kernel->diagonalAddition = 1e-10;
    auto* solver = dynamic_cast<GMGSolver_Eigen*>(m.kernel->AccelerationSolver());
    EXPECT_NE(solver, nullptr);
    if (!solver)
        return out;
    solver->AlwaysJudgeGeometrically(always);
    solver->JudgeGeometricDependence(&m.kernel->ConstraintObjects(), share);
    EXPECT_TRUE(m.kernel->SolveAccelerations());
    out.dependent = solver->DependentRows();
    out.skipped = solver->SkippedGeometricJudgement();
    out.dense = solver->Dense();
    out.envelope = solver->Envelope();
    for (const AtomRigid& atom : m.atoms)
        for (const Vector3& v : {atom.acceleration, atom.angularAcceleration})
            out.accelerations.insert(out.accelerations.end(), {v.x, v.y, v.z});
    return out;
}

// A body of mass 1 and central inertia I (isotropic) 1 m from its joint on the ground. In the joint's rows
// in their order (the point's x, y, z, then the two rows about x and z) G = J·M⁻¹·Jᵀ has the relative pivots
// 1, 1, 1, I/(I + 1), 1 and J·Jᵀ 1, 1, 1, 1/2, 1: the judgement drops nothing, and G's smallest relative
// pivot times the spread of M⁻¹'s eigenvalues (I/1) is I²/(I + 1). The judgement is left out where that
// reaches 4 times its share.
std::unique_ptr<Linkage> BodyOnTheGround(double inertia)
{
    auto p = std::make_unique<Linkage>();
    Body& body = p->AddBody(1, inertia, {1, 0, 0}, 0, {0, 0, -2}, {0, 2, 0});
    p->AddJoint(p->groundBody, body, {0, 0, 0});
    return p->Prepare() ? std::move(p) : nullptr;
}

// A chain of `count` bodies of 1 m hanging from the ground, each of mass `mass` and inertia `inertia`
// (more than two bodies: the sparse factorisation).
std::unique_ptr<Linkage> Chain(int count, double mass, double inertia, double angle)
{
    auto p = std::make_unique<Linkage>();
    const Vector3 u{std::cos(angle), 0, std::sin(angle)};
    Part* previous = &p->groundBody;
    for (int i = 0; i < count; ++i) {
        Body& body = p->AddBody(i % 2 ? mass : 1, i % 2 ? inertia : 0.1, u * (i + 0.5), -angle, {}, {0, 0.5, 0});
        p->AddJoint(*previous, body, u * i);
        previous = &body;
    }
    return p->Prepare() ? std::move(p) : nullptr;
}

// A body hinged to the ground with `count` bodies hinged to it side by side, each of them with one more
// hanging from it: a tree.
std::unique_ptr<Linkage> Tree(int count)
{
    auto p = std::make_unique<Linkage>();
    Body& hub = p->AddBody(2, 0.5, {0, 0, -0.5}, 0, {}, {0, 0.3, 0});
    p->AddJoint(p->groundBody, hub, {0, 0, 0});
    for (int i = 0; i < count; ++i) {
        const double x = i - 0.5 * (count - 1);
        Body& arm = p->AddBody(1, 0.1, {x, 0, -1.5}, 0, {}, {});
        p->AddJoint(hub, arm, {x, 0, -1});
        Body& tip = p->AddBody(0.5, 0.05, {x, 0, -2.5}, 0, {}, {});
        p->AddJoint(arm, tip, {x, 0, -2});
    }
    return p->Prepare() ? std::move(p) : nullptr;
}

std::unique_ptr<Linkage> Loops(int count, double phi, double axial)
{
    auto m = std::make_unique<ThinLoops>(count, phi, -1, axial);
    return m->PrepareRods() ? std::unique_ptr<Linkage>(std::move(m)) : nullptr;
}

// The four-bar of thin rods (cranks of 1 m hinged at x = 0 and 1, a coupler of 1 m) with its coupler held
// by ball joints at both ends instead of hinges: no row repeats another (the coupler's spin about its axis
// is free), so G drops none, while near the flat position the rows that close the loop in its plane
// meet at an angle of about φ.
struct BallFourBar : ThinLoops {
    std::deque<rigs::BallConstraint> balls;

    BallFourBar(double phi, double axial) : ThinLoops(0, phi, -1, axial)
    {
        const Vector3 u{std::cos(phi), 0, std::sin(phi)};
        const Vector3 du = Vector3{-std::sin(phi), 0, std::cos(phi)} * -1.0;
        Rod& crank = AddRod(axial, Vector3{1, 0, 0} + u * 0.5, -phi, du * 0.5, {0, 1, 0});
        AddJoint(groundBody, crank, {1, 0, 0});
        Rod& coupler = AddRod(axial, Vector3{0.5, 0, 0} + u, 0, du, {});
        AddBall(*cranks[0], coupler, u);
        AddBall(coupler, crank, Vector3{1, 0, 0} + u);
    }

    void AddBall(Part& a, Part& b, const Vector3& p)
    {
        rigs::BallConstraint& ball = balls.emplace_back();
        int k = 0;
        for (Part* part : {&a, &b}) {
            VDCBodyBlock& block = ball.Block(k++);
            block.part = part;
            block.frameInPart.origin = part->globalFrame().axes.transposed() * (p - part->globalFrame().origin);
            part->blocks.push_back(&block);
        }
    }

    bool PrepareLoop()
    {
        std::vector<VDCBase*> extra;
        for (rigs::BallConstraint& b : balls)
            extra.push_back(&b);
        return PrepareRods(extra);
    }
};

std::unique_ptr<Linkage> BallLoop(double phi, double axial)
{
    auto m = std::make_unique<BallFourBar>(phi, axial);
    return m->PrepareLoop() ? std::unique_ptr<Linkage>(std::move(m)) : nullptr;
}

// The judgement is left out only where it provably drops the rows G drops (none, or those G drops itself as
// in every closed loop of these joints): then the rows dropped and the accelerations are those of the judged
// solve to the last bit. Where the bound falls short (a light body, the bound just below 4 times the share, a
// loop near its flat position whose rows the judgement drops, thin rods), the solve is judged.
TEST(NearDependentRows, TheJudgementIsLeftOutOnlyWhereItDropsTheRowsGDrops)
{
    enum Skip { Judged, LeftOut, Either };
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Linkage>()> make;
        double share;
        Skip skip;
        int dependent;  // < 0: not known beforehand
    };
    const std::vector<Case> cases{
        {"body, I = 1e-3", [] { return BodyOnTheGround(1e-3); }, 1e-9, LeftOut, 0},
        // I²/(I + 1) = 4.8997e-9 and 3.5998e-9 against 4e-9.
        {"body, I = 7e-5", [] { return BodyOnTheGround(7e-5); }, 1e-9, LeftOut, 0},
        {"body, I = 6e-5", [] { return BodyOnTheGround(6e-5); }, 1e-9, Judged, 0},
        {"body, I = 7e-5, retried share", [] { return BodyOnTheGround(7e-5); }, 1e-7, Judged, 0},
        {"body, I = 1e-2, retried share", [] { return BodyOnTheGround(1e-2); }, 1e-7, LeftOut, 0},
        {"light bob", [] { return BodyOnTheGround(1e-9); }, 1e-9, Judged, 0},
        {"chain of rods", [] { return Chain(5, 1, 0.1, -0.3); }, 1e-9, LeftOut, 0},
        // Eight branches: the sparse factorisation without the envelope.
        {"tree", [] { return Tree(8); }, 1e-9, LeftOut, 0},
        {"chain, light odd bodies", [] { return Chain(5, 1e-2, 1e-4, -0.3); }, 1e-9, Either, 0},
        {"chain, heavy odd bodies", [] { return Chain(4, 50, 3, 0.7); }, 1e-9, Either, 0},
        {"four-bar far from flat", [] { return Loops(1, 0.5, 1e-2); }, 1e-9, LeftOut, 3},
        {"four-bar near flat", [] { return Loops(1, 3e-5, 1e-2); }, 1e-9, Judged, -1},
        {"two thin loops near flat", [] { return Loops(2, 3e-5, 1e-8); }, 1e-9, Judged, 8},
        // Without repeated rows G drops nothing: far from the flat position the judgement is left out, near
        // it the judgement drops a row that G keeps, and its bound falls short.
        {"ball four-bar far from flat", [] { return BallLoop(0.5, 1e-2); }, 1e-9, LeftOut, 0},
        {"ball four-bar near flat", [] { return BallLoop(3e-5, 1e-2); }, 1e-9, Judged, 1},
        {"ball four-bar nearer flat, retried share", [] { return BallLoop(1e-4, 1e-2); }, 1e-7, Judged, 1},
    };
    bool dense = false, envelope = false, sparse = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<Linkage> a = c.make();
        const std::unique_ptr<Linkage> b = c.make();
        ASSERT_TRUE(a && b);
        const JudgedSolve free = SolveJudged(*a, c.share, false);
        const JudgedSolve judged = SolveJudged(*b, c.share, true);
        EXPECT_FALSE(judged.skipped);
        if (c.skip != Either) {
            EXPECT_EQ(free.skipped, c.skip == LeftOut);
        }
        if (c.dependent >= 0) {
            EXPECT_EQ(judged.dependent, c.dependent);
        }
        EXPECT_EQ(free.dependent, judged.dependent);
        ASSERT_EQ(free.accelerations.size(), judged.accelerations.size());
        for (std::size_t k = 0; k < free.accelerations.size(); ++k)
            EXPECT_EQ(free.accelerations[k], judged.accelerations[k]) << k;
        if (free.skipped)
            (free.dense ? dense : free.envelope ? envelope : sparse) = true;
    }
    // The dense factorisation, the sparse one on the envelope and the one without each left the judgement
    // out somewhere.
    EXPECT_TRUE(dense && envelope && sparse);
}

}  // namespace

namespace {

// Kinetic and potential energy of the rods (their spin about their own axis left out: the motion is planar).
double RodEnergy(const ThinLoops& m)
{
    double e = 0;
    for (const Rod& r : m.rods) {
        const Vector3 v = r.velocity();
        const Vector3 w = r.angularVelocity();
        e += 0.5 * dot(v, v) + 0.5 / 12 * (w.x * w.x + w.z * w.z + w.y * w.y) + g * r.globalFrame().origin.z;
    }
    return e;
}

// Open fault, kept disabled until it is mended (run with --gtest_also_run_disabled_tests). Two loops at φ from a flat
// position, turning at the rate of the motion from the upright position there (4.887 rad/s), with their
// accelerations solved and committed as an implicit run solves them (rows judged by their geometry at 1e-9). The
// judgement drops the row of each loop that closes it along its links: the loop may then fold, and its acceleration
// along the fold is what the forces give, not the motion's. The cranks turn at 12.035, 10.698 and 12.035 rad/s²
// against 11.441 and the couplers at ±1.337 rad/s², from 6e-5 rad down to the flat position: to four digits the
// accelerations of the linearised loops at the flat position with the two closing rows left out (three coordinates:
// the first crank's angle and the couplers' turns). G alone keeps those rows down to about 3e-6 rad and gives the
// motion's accelerations.
TEST(NearDependentRows, DISABLED_JudgedAccelerationsNearTheFlatPositionAreThoseOfTheMotion)
{
    for (const double phi : {1e-5, 2e-5, std::numbers::pi + 1e-5, std::numbers::pi + 1.955e-5}) {
        SCOPED_TRACE(phi);
        ThinLoops m(2, phi, -4.887, 1e-8);
        ASSERT_TRUE(m.PrepareRods());
        std::int32_t positions = 0;
        std::int32_t velocities = 0;
        ASSERT_TRUE(m.kernel->SolveState(positions, velocities));
        auto* solver = dynamic_cast<GMGSolver_Eigen*>(m.kernel->AccelerationSolver());
        ASSERT_NE(solver, nullptr);
        solver->JudgeGeometricDependence(&m.kernel->ConstraintObjects(), 1e-9);
        // SolveState commits the accelerations it solves (SolveAccelerations alone leaves the parts' as they were).
        ASSERT_TRUE(m.kernel->SolveState(positions, velocities));
        const double a = m.Acceleration(phi);
        for (const Rod* crank : m.cranks)
            EXPECT_NEAR(-crank->angularAcceleration().y, a, 1e-6 * std::fabs(a));
        for (std::size_t i = m.cranks.size(); i < m.rods.size(); ++i)
            EXPECT_NEAR(m.rods[i].angularAcceleration().y, 0, 1e-6 * std::fabs(a));
    }
}

// Open fault, kept disabled until it is mended. Park at 2e-4 s from the upright position at -1 rad/s through five
// flat positions: the step to 5.1138 s is predicted 2e-5 rad from the fifth, where the judged accelerations are
// those above; the corrector's residual there is 20.7 against 7.5 at the steps before, its iterates fold the loops
// (couplers turning at 4e-3 rad/s after two iterations) and the run ends with the corrector's message at 5.1136 s.
// A conservative run passes it with the energy changing step by step only at its truncation level (6.3e-7 J at
// most before it).
TEST(NearDependentRows, DISABLED_ParkPassesTheFlatPositionsWithoutAJumpOfEnergy)
{
    ThinLoops m(2, std::numbers::pi / 2, -1, 1e-8);
    ASSERT_TRUE(m.PrepareRods());
    m.integrator.Configure(Integrator::Park, 2e-4, 1e-6, 0.1, 1e-6, 1e-6, 0);
    m.integrator.runDuration = 5.2;
    double last = NAN;
    double largest = 0;
    m.onStep = [&] {
        const double e = RodEnergy(m);
        if (!std::isnan(last))
            largest = std::max(largest, std::fabs(e - last));
        last = e;
    };
    EXPECT_TRUE(m.integrator.Integrate()) << m.integrator.t;
    EXPECT_LT(largest, 1e-5);
}

}  // namespace
