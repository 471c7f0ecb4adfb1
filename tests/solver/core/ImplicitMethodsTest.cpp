// The implicit methods on a stiff body built from a rigid atom and equation objects: the order of each
// method against the closed form of a stiff spring-damper, the automatic Park step, and the force
// derivatives of the Newton matrix against central differences of an atom's generalised force.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_odeiv2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "base/CalcSettings.h"
#include "base/Rotation.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/core/CKernel.h"
#include "solver/core/Integrator.h"
#include "solver/equations/VDCBase.h"
#include "tests/solver/SolverRigs.h"
#include "tests/solver/core/EquilibriumMechanisms.h"
#include "solver/linalg/BlockSparseMatrix.h"

namespace {

constexpr double g = 9.80665;

struct Body : Part {
    double mass = 1;
    double inertia = 1e-3;
    void MassInertia(::MassInertia& out) const override
    {
        out.mass = mass;
        out.Ixx = out.Iyy = out.Izz = inertia;
    }
};

// A force between two blocks, active in the penalty form, whose derivatives come from differences.
struct TwoPointForce : equilibrium_test::ForceElement {
    TwoPointForce() { velocityDependent = true; }
};

// F = −K·d − C·ḋ on block 1, the opposite on block 0, d the separation of the two points.
struct SpringDamper : TwoPointForce {
    double k = 8e5;
    double c = 4e4;
    bool analytic = false;
    bool ComputeForces() override
    {
        const Vector3 f = -k * (Block(1).globalFrame().origin - Block(0).globalFrame().origin) -
                          c * (Block(1).globalVelocity() - Block(0).globalVelocity());
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

// A spring-damper along the line of its two points: F = −(k·(l − l0) + c·l̇)·e on block 1.
struct LineSpringDamper : TwoPointForce {
    double k = 2e3;
    double c = 40;
    double l0 = 0.2;
    bool ComputeForces() override
    {
        const Vector3 d = Block(1).globalFrame().origin - Block(0).globalFrame().origin;
        const double l = length(d);
        const Vector3 e = d * (1 / l);
        const double rate = dot(Block(1).globalVelocity() - Block(0).globalVelocity(), e);
        const Vector3 f = -(k * (l - l0) + c * rate) * e;
        Block(1).Motion().appliedWrench = {f, {}};
        Block(0).Motion().appliedWrench = {-f, {}};
        return true;
    }
};

using rigs::BallJoint;

using rigs::UniformGravity;

// One body and the ground, joined by the given objects.
struct OneBody {
    CalcSettings settings;
    Part groundBody;
    Body body;
    AtomRigid groundAtom, atom;
    UniformGravity gravity;
    std::unique_ptr<CKernel> kernel;
    Integrator integrator{0, {}, 1e-9, 1e-6};
    std::vector<double> times, xs;
    std::int32_t halvings = 0;
    double tolerance = 1e-6;
    double minimumStep = 1e-6;
    double maximumStep = 0.1;

    OneBody(double mass, double inertia, const CoordinateFrame& frame)
    {
        body.mass = mass;
        body.inertia = inertia;
        groundAtom.ground = 1;
        for (auto [a, part] : {std::pair<AtomRigid*, Part*>{&groundAtom, &groundBody}, {&atom, &body}}) {
            part->atom = a;
            a->AddPart(part);
        }
        body.Motion().globalFrame = frame;
    }

    void Attach(VDCBase& object, const Vector3& onGround, const Vector3& onBody)
    {
        object.Block(0).part = &groundBody;
        object.Block(0).frameInPart.origin = onGround;
        groundBody.blocks.push_back(&object.Block(0));
        object.Block(1).part = &body;
        object.Block(1).frameInPart.origin = onBody;
        body.blocks.push_back(&object.Block(1));
    }

    bool Run(const std::vector<VDCBase*>& objects, bool withGravity, std::int32_t method, double h, double duration)
    {
        kernel = std::make_unique<CKernel>(settings);
        kernel->SetAtoms({&atom}, &groundAtom);
        kernel->SetParts({&body});
        if (withGravity)
            kernel->SetGravity(&gravity);
        kernel->SetEquations(objects);
        auto& c = integrator.callbacks;
        rigs::InstallKernelCallbacks(integrator, kernel);
        rigs::InstallOneAtomCallbacks(integrator, kernel, atom);
        c.notifyStep = [this](bool committed) {
            if (!committed)
                return;
            times.push_back(integrator.t);
            xs.push_back(atom.position.x);
        };
        if (!kernel->Init())
            return false;
        integrator.Configure(method, h, minimumStep, maximumStep, tolerance, tolerance, halvings);
        integrator.runDuration = duration;
        return integrator.Integrate();
    }
};

// m·x'' + c·x' + k·x = 0 from x0 at rest, overdamped.
double Overdamped(double m, double c, double k, double x0, double t)
{
    const double s = std::sqrt(c * c - 4 * m * k);
    const double r1 = (-c + s) / (2 * m);
    const double r2 = (-c - s) / (2 * m);
    // x = A e^{r1 t} + B e^{r2 t}, A + B = x0, r1 A + r2 B = 0.
    const double a = x0 * r2 / (r2 - r1);
    const double b = x0 - a;
    return a * std::exp(r1 * t) + b * std::exp(r2 * t);
}

// The generalised force of the body's atom about its origin, global axes: (F, M + r × F) summed over
// the body's blocks of the object.
void AtomForce(VDCBase& object, const Atom& atom, double out[6])
{
    ASSERT_TRUE(object.ComputeForces());
    for (int n = 0; n < 6; ++n)
        out[n] = 0;
    for (int b = 0; b < object.BodyCount(); ++b) {
        const VDCBodyBlock& block = object.Block(b);
        if (block.part->atom != &atom)
            continue;
        const Vector3 r = block.globalFrame().origin - atom.position;
        const Vector3& f = block.appliedWrench().force;
        const Vector3 m = block.appliedWrench().moment + cross(r, f);
        for (std::uint8_t a = 0; a < 3; ++a) {
            out[a] += f.element(a);
            out[3 + a] += m.element(a);
        }
    }
}

struct DerivativeCase {
    const char* name;
    bool penaltyJoint;  // else the spring-damper along its line
};

class AtomForceDerivatives : public ::testing::TestWithParam<DerivativeCase> {};

// dQ/dq and dQ/dv of a loaded spinning body, as the Newton matrix of the implicit methods takes them,
// against central differences of the atom's generalised force under moves of the atom (translation,
// global rotation) and of its velocity and angular velocity.
TEST_P(AtomForceDerivatives, MatchCentralDifferencesOfTheAtomForce)
{
    Matrix3 turn;
    rotationVectorToMatrix({0.3, -0.4, 0.5}, turn);
    OneBody b(1.0, 1e-3, {{0.3, -0.1, 0.2}, turn});
    LineSpringDamper spring;
    BallJoint joint;
    joint.UsePenalty(1e4, 2e-3);
    VDCBase& object = GetParam().penaltyJoint ? static_cast<VDCBase&>(joint) : spring;
    b.Attach(object, {0.05, 0.1, -0.3}, {0.1, -0.2, 0.15});
    b.kernel = std::make_unique<CKernel>(b.settings);
    b.kernel->SetAtoms({&b.atom}, &b.groundAtom);
    b.kernel->SetParts({&b.body});
    b.kernel->SetEquations({&object});
    ASSERT_TRUE(b.kernel->Init());
    AtomRigid& atom = b.atom;
    const CoordinateFrame frame = atom.Frame();
    const Vector3 v{0.4, -1.2, 0.7};
    const Vector3 w{3.0, -5.0, 10.0};
    auto place = [&](const CoordinateFrame& f, const Vector3& lin, const Vector3& ang) {
        atom.SetFrame(f);
        atom.SetVelocities(lin, ang);
    };
    place(frame, v, w);

    BlockSparseMatrix p;
    BlockSparseMatrix q;
    for (BlockSparseMatrix* m : {&p, &q}) {
        m->AddBlockRow(6);
        m->AddBlockColumn(6);
        m->AddBlock(0, 0);
    }
    ASSERT_TRUE(object.PrepareForceJacobian(p, q));
    p.FinishStructure();
    q.FinishStructure();
    p.ZeroValues();
    q.ZeroValues();
    ASSERT_TRUE(object.ComputeForces());
    ASSERT_TRUE(object.ComputeForceJacobian());
    object.TransformForceJacobianToAtoms();
    object.AddForceJacobianToSystem(p, q);
    CKernel::AddRigidPoseTerms(object, p);
    const double* dq = p.BlockValues(p.FindBlock(0, 0));
    const double* dv = q.BlockValues(q.FindBlock(0, 0));

    const double eps = 1e-6;
    for (int column = 0; column < 12; ++column) {
        double plus[6];
        double minus[6];
        for (double sign : {1.0, -1.0}) {
            CoordinateFrame f = frame;
            Vector3 lin = v;
            Vector3 ang = w;
            const auto a = static_cast<std::uint8_t>(column % 3);
            if (column < 3) {
                f.origin.element(a) += sign * eps;
            } else if (column < 6) {
                Matrix3 r;
                axisRotationMatrix(a, sign * eps, r);
                f.axes = r * frame.axes;
            } else if (column < 9) {
                lin.element(a) += sign * eps;
            } else {
                ang.element(a) += sign * eps;
            }
            place(f, lin, ang);
            AtomForce(object, atom, sign > 0 ? plus : minus);
        }
        place(frame, v, w);
        double scale = 1;
        for (int row = 0; row < 6; ++row)
            scale = std::max(scale, std::fabs((plus[row] - minus[row]) / (2 * eps)));
        for (int row = 0; row < 6; ++row) {
            const double expected = (plus[row] - minus[row]) / (2 * eps);
            const double actual = column < 6 ? dq[6 * row + column] : dv[6 * row + column - 6];
            EXPECT_NEAR(actual, expected, 1e-5 * scale) << "row " << row << " column " << column;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Elements, AtomForceDerivatives,
                         ::testing::Values(DerivativeCase{"LineSpringDamper", false},
                                           DerivativeCase{"PenaltyBallJoint", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    std::int32_t method;
    double order;      // the error falls by 2^order when the step halves
    double tolerance;  // of |x − x_exact| / x_exact at h = 1e-3, 0 for none
};

class StiffSpringDamperOrder : public ::testing::TestWithParam<OrderCase> {};

// A 1 kg body on a spring-damper of 8e5 N/m and 4e4 N·s/m to the ground, released 1 cm out: its modes
// are e^(−20 t) and e^(−39980 t), so h = 1e-3 s is forty times the stiff time constant. The error at
// 0.1 s against the closed form falls with the method's order; the backward differences of Gear and
// Park (exact for quadratics: order 2) and implicit Euler (order 1).
TEST_P(StiffSpringDamperOrder, ErrorFallsWithTheOrderOfTheMethod)
{
    const OrderCase& c = GetParam();
    std::vector<double> errors;
    double last = 0;
    for (double h : {4e-3, 2e-3, 1e-3}) {
        OneBody b(1.0, 1e-3, {{0.01, 0, 0}, Matrix3::identity()});
        SpringDamper s;
        b.Attach(s, {0, 0, 0}, {0, 0, 0});
        ASSERT_TRUE(b.Run({&s}, false, c.method, h, 0.1)) << h;
        ASSERT_NEAR(b.integrator.t, 0.1, 1e-9);
        last = Overdamped(1, 4e4, 8e5, 0.01, 0.1);
        errors.push_back(std::fabs(b.atom.position.x - last));
    }
    const double expected = std::pow(2.0, c.order);
    EXPECT_NEAR(errors[0] / errors[1], expected, 0.2 * expected);
    EXPECT_NEAR(errors[1] / errors[2], expected, 0.2 * expected);
    if (c.tolerance > 0) {
        EXPECT_LT(errors[2] / last, c.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffSpringDamperOrder,
                         ::testing::Values(OrderCase{"ImplicitEuler", Integrator::ImplicitEuler, 1, 0},
                                           OrderCase{"Gear", Integrator::Gear, 2, 1e-3},
                                           OrderCase{"Park", Integrator::Park, 2, 1e-3}),
                         [](const auto& info) { return std::string(info.param.name); });

class StiffSpringDamperRecurrence : public ::testing::TestWithParam<OrderCase> {};

// On the same linear model every committed step is the method's own recurrence, solved in closed form
// for the new point: y = b + β·h·f(y) with b = y_n (implicit Euler, also the first steps of Gear and
// Park), b = (4·y_n − y_n−1)/3 and β = 2/3 (Gear), b = (15·y_n − 6·y_n−1 + y_n−2)/10 and β = 0.6 (Park),
// for y = (x, v) and f = (v, −(k·x + c·v)/m). A start-up, kernel or weight off the method's formulas moves
// the points by far more than the corrector leaves (Gear and Park differ by 5e-7 m at 0.1 s).
TEST_P(StiffSpringDamperRecurrence, EveryStepIsTheMethodsRecurrence)
{
    const OrderCase& c = GetParam();
    const double h = 2e-3, k = 8e5, damping = 4e4;
    OneBody b(1.0, 1e-3, {{0.01, 0, 0}, Matrix3::identity()});
    SpringDamper s;
    b.Attach(s, {0, 0, 0}, {0, 0, 0});
    ASSERT_TRUE(b.Run({&s}, false, c.method, h, 0.1));
    const int steps = static_cast<int>(std::lround(0.1 / h));
    const int startSteps = c.method == Integrator::Gear ? 2 : c.method == Integrator::Park ? 3 : steps;
    std::vector<double> x{0.01}, v{0.0};
    for (int i = 0; i < steps; ++i) {
        double bx = x.back(), bv = v.back(), beta = 1;
        if (i >= startSteps && c.method == Integrator::Gear) {
            bx = (4 * x[i] - x[i - 1]) / 3;
            bv = (4 * v[i] - v[i - 1]) / 3;
            beta = 2.0 / 3;
        } else if (i >= startSteps) {
            bx = (15 * x[i] - 6 * x[i - 1] + x[i - 2]) / 10;
            bv = (15 * v[i] - 6 * v[i - 1] + v[i - 2]) / 10;
            beta = 0.6;
        }
        // v = bv + g·(−k·(bx + g·v) − damping·v), x = bx + g·v.
        const double g = beta * h;
        const double next = (bv - g * k * bx) / (1 + g * g * k + g * damping);
        v.push_back(next);
        x.push_back(bx + g * next);
    }
    // The start is reported as a committed state as well.
    ASSERT_EQ(b.xs.size(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        EXPECT_NEAR(b.times[i], static_cast<double>(i) * h, 1e-12) << c.name << " step " << i;
        EXPECT_NEAR(b.xs[i], x[i], 1e-11) << c.name << " step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, StiffSpringDamperRecurrence,
                         ::testing::Values(OrderCase{"ImplicitEuler", Integrator::ImplicitEuler, 1, 0},
                                           OrderCase{"Gear", Integrator::Gear, 2, 0},
                                           OrderCase{"Park", Integrator::Park, 2, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The automatic Park method on the same model at a tolerance of 1e-4 grows its step to 1e-3 s and
// more and ends within 1e-3 of the 1 cm amplitude from the closed form.
TEST(StiffSpringDamper, AutomaticParkGrowsItsStepAndStaysAccurate)
{
    OneBody b(1.0, 1e-3, {{0.01, 0, 0}, Matrix3::identity()});
    SpringDamper s;
    b.Attach(s, {0, 0, 0}, {0, 0, 0});
    b.halvings = 2;
    b.tolerance = 1e-4;
    double largest = 0;
    b.integrator.callbacks.acceptStep = [&](bool) {
        largest = std::max(largest, b.integrator.t - b.integrator.t0);
        return true;
    };
    ASSERT_TRUE(b.Run({&s}, false, Integrator::ParkAuto, 1e-3, 0.1));
    EXPECT_GE(largest, 1e-3 - 1e-12);
    const double exact = Overdamped(1, 4e4, 8e5, 0.01, b.integrator.t);
    EXPECT_LT(std::fabs(b.atom.position.x - exact), 1e-3 * 0.01);
}

class AutomaticParkTolerance : public ::testing::TestWithParam<double> {};

// At tight tolerances the automatic Park method keeps to them: its first-order start steps are checked
// on their own error (they were taken on a ratio left from before, and the run ended 3.7e-5 m off at
// every tolerance from 1e-5 down). The largest departure from the closed form over the run stays
// within ten tolerances of the 1 cm amplitude, with or without halvings of the start step.
TEST_P(AutomaticParkTolerance, StiffSpringDamperStaysWithinTheTolerance)
{
    const double tolerance = GetParam();
    for (std::int32_t halvings : {0, 2}) {
        OneBody b(1.0, 1e-3, {{0.01, 0, 0}, Matrix3::identity()});
        SpringDamper s;
        b.Attach(s, {0, 0, 0}, {0, 0, 0});
        b.halvings = halvings;
        b.tolerance = tolerance;
        ASSERT_TRUE(b.Run({&s}, false, Integrator::ParkAuto, 1e-3, 0.1)) << halvings;
        EXPECT_NEAR(b.integrator.t, 0.1, 1e-9);
        double worst = 0;
        for (std::size_t i = 0; i < b.times.size(); ++i)
            worst = std::max(worst, std::fabs(b.xs[i] - Overdamped(1, 4e4, 8e5, 0.01, b.times[i])));
        EXPECT_LT(worst, 10 * tolerance * 0.01) << halvings;
    }
}

INSTANTIATE_TEST_SUITE_P(Tolerances, AutomaticParkTolerance, ::testing::Values(1e-5, 1e-6));

struct OscillatorCase {
    double tolerance;
    double amplitude;  // m
    std::int32_t halvings;
};

class AutomaticParkOscillator : public ::testing::TestWithParam<OscillatorCase> {};

// A 1 kg body on a spring of 4π² N/m, released at rest: x = A·cos(ωt), ω = 2π rad/s, over 0.5 s from a
// standard step of 1e-3 s, steps of 1e-6 s to 0.1 s. On x = A·cos(ωt) with exact past points, the Park
// step's corrected velocity differs from its prediction by A·h²·ω³·|sin ωt|/6 to leading order, at most
// h²·ω²/(6·tol) in the tolerance measure (the position term is an order higher): the step that meets the
// tolerance is h1 = √(6·tol)/ω or more, and the run takes no more than 4·T/h1 steps once past the start-up,
// a few tens at most at the minimum step (a start-up or two and the filling of the history). The first-order start
// steps are each within tol·(A + 1) at x ≈ A, three of them a start-up and a few start-ups at falling steps,
// about 4·tol·(A + 1); the Park steps' local error A·h³·ω⁴/10 adds up to 0.6·T·A·ω·tol at h1. The first Park
// steps after the start-up missed the tolerance even at the minimum step, and the run started again and
// again there: some 46,000 steps of 1e-6 s before the speed made the tolerance wide enough. At 1e-7 and 1 m
// the Park steps after the fourth still missed it at the minimum step (22,600 steps there).
TEST_P(AutomaticParkOscillator, GrowsItsStepFromTheStartUpAndFollowsTheCosine)
{
    const OscillatorCase& c = GetParam();
    const double omega = 2 * std::numbers::pi;
    const double duration = 0.5;
    OneBody b(1.0, 1e-3, {{c.amplitude, 0, 0}, Matrix3::identity()});
    SpringDamper s;
    s.k = omega * omega;
    s.c = 0;
    b.Attach(s, {0, 0, 0}, {0, 0, 0});
    b.halvings = c.halvings;
    b.tolerance = c.tolerance;
    int steps = 0;
    int atMinimum = 0;
    b.integrator.callbacks.acceptStep = [&](bool) {
        ++steps;
        if (b.integrator.t - b.integrator.t0 < 1.5e-6)
            ++atMinimum;
        return true;
    };
    ASSERT_TRUE(b.Run({&s}, false, Integrator::ParkAuto, 1e-3, duration));
    EXPECT_NEAR(b.integrator.t, duration, 1e-9);
    const double h1 = std::sqrt(6 * c.tolerance) / omega;
    EXPECT_LE(steps, 4 * duration / h1 + 100);
    EXPECT_LE(atMinimum, 50) << steps;
    double worst = 0;
    for (std::size_t i = 0; i < b.times.size(); ++i)
        worst = std::max(worst, std::fabs(b.xs[i] - c.amplitude * std::cos(omega * b.times[i])));
    EXPECT_LT(worst, c.tolerance * (0.6 * duration * c.amplitude * omega + 4 * (c.amplitude + 1))) << steps << " steps";
}

INSTANTIATE_TEST_SUITE_P(Cases, AutomaticParkOscillator,
                         ::testing::Values(OscillatorCase{1e-6, 1.0, 0}, OscillatorCase{1e-6, 1.0, 2},
                                           OscillatorCase{1e-6, 0.5, 0}, OscillatorCase{1e-7, 0.1, 0},
                                           OscillatorCase{1e-7, 1.0, 0}));

// The same for an element between two spinning bodies: the blocks of each atom's force against the
// other atom's moves, where the other attachment's velocity swings with that atom's turn.
TEST(TwoAtomForceDerivatives, BetweenTwoSpinningBodiesMatchCentralDifferences)
{
    Body first;
    Body second;
    AtomRigid ground;
    AtomRigid atoms[2];
    Part groundBody;
    ground.ground = 1;
    groundBody.atom = &ground;
    ground.AddPart(&groundBody);
    Body* bodies[2] = {&first, &second};
    Matrix3 turn;
    rotationVectorToMatrix({0.3, -0.4, 0.5}, turn);
    bodies[0]->Motion().globalFrame = {{0.3, -0.1, 0.2}, turn};
    rotationVectorToMatrix({-0.2, 0.6, 0.1}, turn);
    bodies[1]->Motion().globalFrame = {{-0.2, 0.4, 0.5}, turn};
    LineSpringDamper spring;
    const Vector3 points[2] = {{0.1, -0.2, 0.15}, {-0.05, 0.1, 0.2}};
    for (int k = 0; k < 2; ++k) {
        bodies[k]->atom = &atoms[k];
        atoms[k].AddPart(bodies[k]);
        spring.Block(k).part = bodies[k];
        spring.Block(k).frameInPart.origin = points[k];
        bodies[k]->blocks.push_back(&spring.Block(k));
    }
    CalcSettings settings;
    CKernel kernel(settings);
    kernel.SetAtoms({&atoms[0], &atoms[1]}, &ground);
    kernel.SetParts({&first, &second});
    kernel.SetEquations({&spring});
    ASSERT_TRUE(kernel.Init());
    const CoordinateFrame frames[2] = {atoms[0].Frame(), atoms[1].Frame()};
    const Vector3 velocities[2] = {{0.4, -1.2, 0.7}, {-0.3, 0.5, 0.2}};
    const Vector3 spins[2] = {{3.0, -5.0, 10.0}, {-4.0, 2.0, -6.0}};
    auto place = [&](int moved, int column, double step) {
        for (int k = 0; k < 2; ++k) {
            CoordinateFrame f = frames[k];
            Vector3 v = velocities[k];
            Vector3 w = spins[k];
            if (k == moved) {
                const auto a = static_cast<std::uint8_t>(column % 3);
                if (column < 3) {
                    f.origin.element(a) += step;
                } else if (column < 6) {
                    Matrix3 r;
                    axisRotationMatrix(a, step, r);
                    f.axes = r * frames[k].axes;
                } else if (column < 9) {
                    v.element(a) += step;
                } else {
                    w.element(a) += step;
                }
            }
            atoms[k].SetFrame(f);
            atoms[k].SetVelocities(v, w);
        }
    };
    place(-1, 0, 0);
    BlockSparseMatrix p;
    BlockSparseMatrix q;
    for (BlockSparseMatrix* m : {&p, &q}) {
        for (int k = 0; k < 2; ++k) {
            m->AddBlockRow(6);
            m->AddBlockColumn(6);
        }
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                m->AddBlock(r, c);
    }
    ASSERT_TRUE(spring.PrepareForceJacobian(p, q));
    p.FinishStructure();
    q.FinishStructure();
    p.ZeroValues();
    q.ZeroValues();
    ASSERT_TRUE(spring.ComputeForces());
    ASSERT_TRUE(spring.ComputeForceJacobian());
    spring.TransformForceJacobianToAtoms();
    spring.AddForceJacobianToSystem(p, q);
    CKernel::AddRigidPoseTerms(spring, p);

    const double eps = 1e-6;
    for (int moved = 0; moved < 2; ++moved)
        for (int column = 0; column < 12; ++column) {
            double plus[2][6];
            double minus[2][6];
            place(moved, column, eps);
            AtomForce(spring, atoms[0], plus[0]);
            AtomForce(spring, atoms[1], plus[1]);
            place(moved, column, -eps);
            AtomForce(spring, atoms[0], minus[0]);
            AtomForce(spring, atoms[1], minus[1]);
            place(-1, 0, 0);
            for (int row = 0; row < 2; ++row) {
                const double* block =
                    column < 6 ? p.BlockValues(p.FindBlock(row, moved)) : q.BlockValues(q.FindBlock(row, moved));
                double scale = 1;
                for (int r = 0; r < 6; ++r)
                    scale = std::max(scale, std::fabs((plus[row][r] - minus[row][r]) / (2 * eps)));
                for (int r = 0; r < 6; ++r)
                    EXPECT_NEAR(block[6 * r + column % 6], (plus[row][r] - minus[row][r]) / (2 * eps), 1e-5 * scale)
                        << "atom " << row << " against atom " << moved << ", row " << r << ", column " << column;
            }
        }
}

// A body (m = 1 kg, I = 1e-4 kg·m²) spinning at 100 rad/s about its centre, with a spring-damper of
// 8e5 N/m and 4e4 N·s/m from the ground point (0.3, 0, 0) to a point 0.1 m off the centre, run by
// Gear at h = 1e-3 s: the attachment's velocity ω × r makes the damper force depend on the body's
// turn. The spin dies within I/(c·r²) =
// 2.5e-7 s and hands its momentum to the centre; the start steps (h/1024) resolve that only roughly,
// so the comparison with the planar motion integrated by GSL allows 5 mm on a 0.1 m motion.
TEST(SpinningStiffBody, GearFollowsThePlanarMotion)
{
    constexpr double k = 8e5;
    constexpr double c = 4e4;
    constexpr double l0 = 0.25;
    constexpr double inertia = 1e-4;
    constexpr double spin = 100;
    OneBody b(1.0, inertia, {{0.0, 0, 0}, Matrix3::identity()});
    LineSpringDamper s;
    s.k = k;
    s.c = c;
    s.l0 = l0;
    b.Attach(s, {0.3, 0, 0}, {0.1, 0, 0});
    b.atom.SetVelocities({0, 0, 0}, {0, 0, spin});
    b.halvings = 10;
    ASSERT_TRUE(b.Run({&s}, false, Integrator::Gear, 1e-3, 0.05));
    ASSERT_NEAR(b.integrator.t, 0.05, 1e-9);

    // State (x, y, θ, ẋ, ẏ, θ̇); the point at (x, y) + 0.1·(cos θ, sin θ).
    auto rate = [](double, const double y[], double dydt[], void*) -> int {
        const double px = y[0] + 0.1 * std::cos(y[2]);
        const double py = y[1] + 0.1 * std::sin(y[2]);
        const double vx = y[3] - 0.1 * std::sin(y[2]) * y[5];
        const double vy = y[4] + 0.1 * std::cos(y[2]) * y[5];
        const double dx = px - 0.3;
        const double dy = py;
        const double l = std::hypot(dx, dy);
        const double ex = dx / l;
        const double ey = dy / l;
        const double f = -(k * (l - l0) + c * (vx * ex + vy * ey));
        const double fx = f * ex;
        const double fy = f * ey;
        dydt[0] = y[3];
        dydt[1] = y[4];
        dydt[2] = y[5];
        dydt[3] = fx;
        dydt[4] = fy;
        dydt[5] = ((px - y[0]) * fy - (py - y[1]) * fx) / inertia;
        return GSL_SUCCESS;
    };
    gsl_odeiv2_system system{+rate, nullptr, 6, nullptr};
    gsl_odeiv2_driver* driver = gsl_odeiv2_driver_alloc_y_new(&system, gsl_odeiv2_step_rk8pd, 1e-8, 1e-12, 1e-12);
    double y[6] = {0, 0, 0, 0, 0, spin};
    double t = 0;
    ASSERT_EQ(gsl_odeiv2_driver_apply(driver, &t, 0.05, y), GSL_SUCCESS);
    gsl_odeiv2_driver_free(driver);
    const Vector3 point = b.atom.Frame().toGlobal({0.1, 0, 0});
    EXPECT_NEAR(point.x, y[0] + 0.1 * std::cos(y[2]), 5e-3);
    EXPECT_NEAR(point.y, y[1] + 0.1 * std::sin(y[2]), 5e-3);
}

}  // namespace

struct FallCase {
    Vector3 start;  // m
    double tolerance;
};

class AutomaticParkFreeFall : public ::testing::TestWithParam<FallCase> {};

// A free body falling from rest under gravity, Park with automatic step from 1e-3 s, steps of 1e-7 s to 1e-3 s,
// over 0.2 s: z = z0 − g·t²/2, x and y stay. The method is exact for a quadratic motion, so the step grows to
// the maximum once past the start-up: 200 steps of 1e-3 s and a few tens of start-up, filling and doublings.
// The first Park steps after the start-up predict from its first-order points, their velocities h·g/2 and more
// off: from a tolerance of 1e-8 down every start-up ended in steps taken at the minimum step whatever their
// error, each reported. The start-up's error, h²·g/2 a step over a handful of steps, leaves z within a few
// tolerances.
TEST_P(AutomaticParkFreeFall, GrowsItsStepAnywhereAndFollowsTheParabola)
{
    const FallCase& c = GetParam();
    const double duration = 0.2;
    OneBody b(1.0, 1e-3, {c.start, Matrix3::identity()});
    b.tolerance = c.tolerance;
    b.minimumStep = 1e-7;
    b.maximumStep = 1e-3;
    int steps = 0;
    int minimumSteps = 0;
    b.integrator.callbacks.acceptStep = [&](bool) {
        ++steps;
        return true;
    };
    b.integrator.callbacks.minimumStepTaken = [&](double, double) { ++minimumSteps; };
    ASSERT_TRUE(b.Run({}, true, Integrator::ParkAuto, 1e-3, duration));
    const double t = b.integrator.t;
    EXPECT_NEAR(t, duration, 1e-9);
    EXPECT_EQ(minimumSteps, 0);
    EXPECT_LE(steps, duration / 1e-3 + 200);
    const double fall = g * t * t / 2;
    EXPECT_NEAR(b.atom.position.z, c.start.z - fall, 10 * c.tolerance * (1 + std::fabs(c.start.z) + fall));
    EXPECT_NEAR(b.atom.position.x, c.start.x, 10 * c.tolerance * (1 + std::fabs(c.start.x)));
    EXPECT_NEAR(b.atom.position.y, c.start.y, 10 * c.tolerance * (1 + std::fabs(c.start.y)));
    EXPECT_NEAR(b.atom.velocity.z, -g * t, 10 * c.tolerance * (1 + g * t));
    EXPECT_LT(std::fabs(b.atom.velocity.x), c.tolerance);
    EXPECT_LT(std::fabs(b.atom.velocity.y), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Starts, AutomaticParkFreeFall,
                         ::testing::Values(FallCase{{0, 0, 0}, 1e-8}, FallCase{{0, 0, 0}, 1e-9}));
