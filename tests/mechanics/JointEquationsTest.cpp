// The joints' equation recipes, one table over every kind: at random attachment frames, poses and
// velocities on a configuration the joint allows, the Jacobian rows match central differences of the
// position errors, the velocity errors are the rates of the position errors and the acceleration terms
// the velocity-product part of their second derivative; closed-form errors of broken configurations;
// the two-angle joints' frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/Rotation.h"
#include "mechanics/joints/JointEquations.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/atoms/AtomRigid.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

Matrix3 Rot(const Vector3& r)
{
    Matrix3 m;
    rotationVectorToMatrix(r, m);
    return m;
}

// An equation object that answers the solver's four equation operations with a joint recipe, as the
// joint classes do.
class RecipeObject : public VDCBase {
public:
    RecipeObject(const JointEquationRecipe& r, const JointEquationParameters& p) : recipe_(r), parameters_(p)
    {
        Init(r.blocks, r.equations);
    }
    bool ComputeJacobian() override { return recipe_.jacobian(*this, parameters_); }
    bool ComputePositionErrors() override { return recipe_.positionErrors(*this, parameters_); }
    bool ComputeVelocityErrors() override { return recipe_.velocityErrors(*this, parameters_); }
    bool ComputeAccelerationTerms() override { return recipe_.accelerationTerms(*this, parameters_); }

private:
    const JointEquationRecipe& recipe_;
    JointEquationParameters parameters_;
};

struct Body {
    AtomRigid atom;
    Part part;
    Vector3 origin;
    Matrix3 axes = Matrix3::identity();
    Vector3 velocity;
    Vector3 omega;
};

// How the bodies after the first are placed: block `own` (on the body placed) gets the global frame of
// block `reference` (on a body placed before) turned by `relative` and moved by `offset`, both in the
// reference frame's axes.
struct Placement {
    int reference;
    int own;
    Vector3 relative;
    Vector3 offset;
};

// One joint kind, its blocks' bodies and a configuration it allows.
struct Kind {
    std::string name;
    std::string keyword;
    std::vector<int> blockBody;
    std::vector<Placement> placements;
    JointEquationParameters parameters;
};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

Kind TwoBodies(const std::string& keyword, const Vector3& relative, const Vector3& offset,
               const JointEquationParameters& p = {})
{
    return {keyword, keyword, {0, 1}, {{0, 1, relative, offset}}, p};
}

Kind Named(Kind k, const std::string& name)
{
    k.name = name;
    return k;
}

std::vector<Kind> Kinds()
{
    std::vector<Kind> k = {
        TwoBodies("rotational", {0.8, 0, 0}, {}),
        TwoBodies("translational", {}, {0.3, 0, 0}),
        TwoBodies("cylindrical", {-1.1, 0, 0}, {0.3, 0, 0}),
        TwoBodies("spherical", {0.4, -0.9, 0.6}, {}),
        // The twist rows hold the relative rotation vector normal to the bisector z_A + z_B, their rows its
        // rates, in line and bent (up to 2 rad here): "transIdeal" slides along z_A, the rotation exchange's
        // points lie apart.
        TwoBodies("ideal", {}, {}),
        TwoBodies("transIdeal", {}, {0, 0, 0.25}),
        TwoBodies("rotTransfer", {}, {0.2, -0.7, 0.4}),
        Named(TwoBodies("ideal", {0.3, -0.4, 0}, {}), "idealBent"),
        Named(TwoBodies("transIdeal", {1.2, 0.9, 0}, {0, 0, 0.25}), "transIdealBent"),
        Named(TwoBodies("rotTransfer", {-1.6, 1.2, 0}, {0.2, -0.7, 0.4}), "rotTransferBent"),
        // A rod of 0.5 m: any turn, the points 0.5 m apart.
        TwoBodies("sphericalSpherical", {0.3, 1.2, -0.4}, {0.3, 0, 0.4}, {0, 0, 0.5}),
        // The cross arms x_A and y_B stay perpendicular under a turn about x_A or about y_A.
        TwoBodies("cardan", {0.5, 0, 0}, {}),
        TwoBodies("transCardan", {0, 0.6, 0}, {0, 0, 0.3}),
        // 0.9 rad of turn drive the nut 0.9 / 2π steps along the axis.
        TwoBodies("screw", {0.9, 0, 0}, {0.02 * 0.9 / (2 * std::numbers::pi), 0, 0}, {0.02, 0}),
        TwoBodies("screw", {-2.5, 0, 0}, {0.05 * 2.5 / (2 * std::numbers::pi), 0, 0}, {-0.05, 0}),
    };
    k.back().name = "screwLeftHand";
    // Housing 0 (blocks 0 and 3), shaft 1 (block 1), rack 2 (block 2): the shaft turned 0.7 rad, the
    // rack moved 0.7 R along its axis.
    k.push_back({"rack", "rack", {0, 1, 2, 0}, {{0, 1, {0.7, 0, 0}, {}}, {3, 2, {}, {0.7 * 0.05, 0, 0}}}, {0, 0.05}});
    return k;
}

Vector3 RandomVector(std::mt19937& g, double scale)
{
    std::uniform_real_distribution<double> d(-scale, scale);
    return {d(g), d(g), d(g)};
}

// A random layout drawn from the seed: parts in atoms and twists per body, attachments per block, the
// first body's pose.
struct Layout {
    CoordinateFrame parts[3], attach[4];
    Vector3 originA;
    Matrix3 axesA;
    Vector3 velocity[3], omega[3];

    explicit Layout(unsigned seed)
    {
        std::mt19937 g(seed);
        for (int k = 0; k < 3; ++k) {
            parts[k] = {RandomVector(g, 0.5), Rot(RandomVector(g, 1.0))};
            velocity[k] = RandomVector(g, 1.0);
            omega[k] = RandomVector(g, 1.5);
        }
        for (CoordinateFrame& a : attach)
            a = {RandomVector(g, 0.5), Rot(RandomVector(g, 1.0))};
        originA = RandomVector(g, 1.0);
        axesA = Rot(RandomVector(g, 1.5));
    }
};

struct Joint {
    RecipeObject object;
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<int> blockBody;

    Joint(const Kind& kind, const Layout& l)
        : object(*FindJointEquationRecipe(kind.keyword), kind.parameters), blockBody(kind.blockBody)
    {
        const int bodyCount = 1 + static_cast<int>(kind.placements.size());
        for (int k = 0; k < bodyCount; ++k) {
            auto b = std::make_unique<Body>();
            b->part.atom = &b->atom;
            b->part.indexInAtom = 0;
            b->part.Motion().frameInAtom = l.parts[k];
            b->part.Motion().currentFrameInAtom = l.parts[k];
            b->atom.AddPart(&b->part);
            b->velocity = l.velocity[k];
            b->omega = l.omega[k];
            bodies.push_back(std::move(b));
        }
        for (int i = 0; i < object.BodyCount(); ++i) {
            Body& b = *bodies[static_cast<std::size_t>(blockBody[static_cast<std::size_t>(i)])];
            VDCBodyBlock& block = object.Block(i);
            b.part.blocks.push_back(&block);
            block.part = &b.part;
            block.frameInPart = l.attach[i];
            block.Rows().atomFrame = CoordinateFrame::Compose(b.part.frameInAtom(), l.attach[i]);
        }
        bodies[0]->origin = l.originA;
        bodies[0]->axes = l.axesA;
        for (const Placement& pl : kind.placements) {
            const CoordinateFrame ref = GlobalFrameOf(pl.reference);
            const CoordinateFrame wanted{ref.origin + ref.axes * pl.offset, ref.axes * Rot(pl.relative)};
            const CoordinateFrame inAtom = object.Block(pl.own).Rows().atomFrame;
            const CoordinateFrame atom = CoordinateFrame::Compose(wanted, CoordinateFrame::Inverse(inAtom));
            Body& b = BodyOf(pl.own);
            b.origin = atom.origin;
            b.axes = atom.axes;
        }
        Apply();
    }

    Body& BodyOf(int block) { return *bodies[static_cast<std::size_t>(blockBody[static_cast<std::size_t>(block)])]; }
    CoordinateFrame GlobalFrameOf(int block)
    {
        Body& b = BodyOf(block);
        return CoordinateFrame::Compose({b.origin, b.axes}, object.Block(block).Rows().atomFrame);
    }

    void ApplyAt(double t)
    {
        for (auto& b : bodies) {
            b->atom.SetFrame({b->origin + b->velocity * t, Rot(b->omega * t) * b->axes});
            b->atom.SetVelocities(b->velocity, b->omega);
        }
    }
    void Apply() { ApplyAt(0); }
    int BodyCount() const { return static_cast<int>(bodies.size()); }
};

std::unique_ptr<Joint> Make(const Kind& kind, const Layout& l) { return std::make_unique<Joint>(kind, l); }

std::vector<double> Errors(Joint& p, bool velocity)
{
    EXPECT_TRUE(velocity ? p.object.ComputeVelocityErrors() : p.object.ComputePositionErrors());
    const auto& v = velocity ? p.object.velocityError : p.object.positionError;
    return {v.begin(), v.begin() + p.object.EquationCount()};
}

constexpr unsigned kSeeds[] = {3, 17, 2024};

class JointEquations : public ::testing::TestWithParam<Kind> {};

TEST_P(JointEquations, PositionErrorsVanishOnTheAllowedConfiguration)
{
    for (unsigned seed : kSeeds) {
        auto p = Make(GetParam(), Layout(seed));
        for (double e : Errors(*p, false))
            EXPECT_NEAR(e, 0.0, 1e-12) << "seed " << seed;
    }
}

// The derivative at 0 of a vector function by the five-point stencil. The angle residuals lose
// precision near zero (an arc cosine), so the steps are kept at 1e-3 and the stencil of fourth order.
template <class F>
std::vector<double> Rate(F f, double h = 1e-3)
{
    const std::vector<double> p2 = f(2 * h), p1 = f(h), m1 = f(-h), m2 = f(-2 * h);
    std::vector<double> out(p1.size());
    for (std::size_t e = 0; e < out.size(); ++e)
        out[e] = (-p2[e] + 8 * p1[e] - 8 * m1[e] + m2[e]) / (12 * h);
    return out;
}

// The derivative of the errors against body `body`'s column c (global translation, or global rotation
// about the atom origin; in atom axes when `local`).
std::vector<double> Difference(const Kind& kind, const Layout& l, int body, int c, bool local)
{
    return Rate([&](double s) {
        auto other = Make(kind, l);
        Joint& q = *other;
        Body& b = *q.bodies[static_cast<std::size_t>(body)];
        Vector3 d;
        d.element(static_cast<std::uint8_t>(c % 3)) = s;
        if (c < 3)
            b.origin += local ? b.axes * d : d;
        else
            b.axes = local ? b.axes * Rot(d) : Rot(d) * b.axes;
        q.Apply();
        return Errors(q, false);
    });
}

TEST(JointEquationErrors, BentTwoAngleJointsHoldTheirTwistRow)
{
    // A bend about any axis normal to the shaft axis leaves the twist about the bisector at zero.
    for (const Kind& kind :
         {TwoBodies("ideal", {0.3, -0.4, 0}, {}), TwoBodies("transIdeal", {0.5, 0.2, 0}, {0, 0, 0.25}),
          TwoBodies("rotTransfer", {-0.6, 0.45, 0}, {0.2, -0.7, 0.4})})
        for (unsigned seed : kSeeds) {
            auto p = Make(kind, Layout(seed));
            for (double e : Errors(*p, false))
                EXPECT_NEAR(e, 0.0, 1e-12) << kind.keyword << " seed " << seed;
        }
}

TEST_P(JointEquations, GlobalRowsMatchDisplacementsAndRotationsOfTheBodies)
{
    for (unsigned seed : kSeeds) {
        const Layout l(seed);
        auto made = Make(GetParam(), l);
        Joint& p = *made;
        ASSERT_TRUE(p.object.ComputeJacobian());
        for (int body = 0; body < p.BodyCount(); ++body) {
            const Vector3 o = p.bodies[static_cast<std::size_t>(body)]->origin;
            for (int c = 0; c < 6; ++c) {
                const std::vector<double> fd = Difference(GetParam(), l, body, c, false);
                for (int e = 0; e < p.object.EquationCount(); ++e) {
                    // Sum over the body's blocks: a rotation about the atom origin also moves the points.
                    double row = 0;
                    for (int k = 0; k < p.object.BodyCount(); ++k) {
                        if (p.blockBody[static_cast<std::size_t>(k)] != body)
                            continue;
                        const double* g = p.object.Block(k).GlobalRow(e);
                        const Vector3 t{g[0], g[1], g[2]}, r{g[3], g[4], g[5]};
                        const Vector3 full = c < 3 ? t : r + cross(p.object.Block(k).globalPoint() - o, t);
                        row += full.element(static_cast<std::uint8_t>(c % 3));
                    }
                    EXPECT_NEAR(row, fd[static_cast<std::size_t>(e)], 1e-7)
                        << "seed " << seed << " equation " << e << " body " << body << " column " << c;
                }
            }
        }
    }
}

TEST_P(JointEquations, AtomRowsMatchMovesOfTheAtomOrigins)
{
    const Layout l(5);
    auto made = Make(GetParam(), l);
    Joint& p = *made;
    ASSERT_TRUE(p.object.ComputeJacobian());
    for (int body = 0; body < p.BodyCount(); ++body)
        for (int c = 0; c < 6; ++c) {
            const std::vector<double> fd = Difference(GetParam(), l, body, c, true);
            for (int e = 0; e < p.object.EquationCount(); ++e) {
                double row = 0;
                for (int k = 0; k < p.object.BodyCount(); ++k)
                    if (p.blockBody[static_cast<std::size_t>(k)] == body)
                        row += p.object.Block(k).AtomRow(e)[c];
                EXPECT_NEAR(row, fd[static_cast<std::size_t>(e)], 1e-7)
                    << "equation " << e << " body " << body << " column " << c;
            }
        }
}

TEST_P(JointEquations, VelocityErrorsAreTheRatesOfThePositionErrors)
{
    for (unsigned seed : kSeeds) {
        auto made = Make(GetParam(), Layout(seed));
        Joint& p = *made;
        const std::vector<double> v = Errors(p, true);
        const std::vector<double> rate = Rate([&](double t) {
            p.ApplyAt(t);
            return Errors(p, false);
        });
        for (std::size_t e = 0; e < v.size(); ++e)
            EXPECT_NEAR(v[e], rate[e], 1e-8) << "seed " << seed << " equation " << e;
    }
}

TEST_P(JointEquations, AccelerationTermsAreTheVelocityProductPartOfTheSecondDerivative)
{
    for (unsigned seed : kSeeds) {
        auto made = Make(GetParam(), Layout(seed));
        Joint& p = *made;
        ASSERT_TRUE(p.object.ComputeJacobian());
        ASSERT_TRUE(p.object.ComputeAccelerationTerms());
        const int n = p.object.EquationCount();
        // With constant atom twists the attachment points accelerate by ω × (ω × r); the rows carry that
        // share (the attachment-offset term), the acceleration term the rest.
        std::vector<double> expected(static_cast<std::size_t>(n));
        for (int e = 0; e < n; ++e) {
            double pointShare = 0;
            for (int k = 0; k < p.object.BodyCount(); ++k) {
                const Body& b = p.BodyOf(k);
                const Vector3 r = p.object.Block(k).globalPoint() - b.origin;
                const Vector3 a = cross(b.omega, cross(b.omega, r));
                const double* row = p.object.Block(k).GlobalRow(e);
                pointShare += row[0] * a.x + row[1] * a.y + row[2] * a.z;
            }
            expected[static_cast<std::size_t>(e)] = p.object.accelerationTerm[static_cast<std::size_t>(e)] + pointShare;
            EXPECT_EQ(p.object.accelerationOffset[static_cast<std::size_t>(e)], 0.0);
        }
        const std::vector<double> rate = Rate([&](double t) {
            p.ApplyAt(t);
            return Errors(p, true);
        });
        for (std::size_t e = 0; e < expected.size(); ++e)
            EXPECT_NEAR(expected[e], rate[e], 1e-7) << "seed " << seed << " equation " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JointEquations, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

// ---- the table itself ----

TEST(JointEquationTable, KeywordsMethodsAndSizes)
{
    struct Row {
        const char* keyword;
        std::int32_t method;
        int blocks, equations;
    };
    const Row rows[] = {{"rotational", 2404, 2, 5},  {"translational", 2405, 2, 5}, {"cylindrical", 2406, 2, 4},
                        {"spherical", 2408, 2, 3},   {"ideal", 2411, 2, 4},         {"transIdeal", 2412, 2, 3},
                        {"rotTransfer", 2413, 2, 1}, {"cardan", 2409, 2, 4},        {"sphericalSpherical", 2421, 2, 1},
                        {"transCardan", 2410, 2, 3}, {"screw", 2407, 2, 5},         {"rack", 2417, 4, 11}};
    for (const Row& row : rows) {
        const JointEquationRecipe* r = FindJointEquationRecipe(row.keyword);
        ASSERT_NE(r, nullptr) << row.keyword;
        EXPECT_EQ(r->method, row.method);
        EXPECT_EQ(r->blocks, row.blocks);
        EXPECT_EQ(r->equations, row.equations);
        EXPECT_EQ(FindJointEquationRecipe(row.method), r);
    }
    EXPECT_EQ(FindJointEquationRecipe("rigid"), nullptr);
    EXPECT_EQ(FindJointEquationRecipe(dmsMethod::JOINT_FREE), nullptr);
}

// ---- closed-form errors of broken configurations ----

TEST(JointEquationErrors, RotationalMeasuresTheGapAndTheTiltsOfTheAxis)
{
    const Layout l(11);
    // B's frame turned 0.2 rad about z_A and moved by (0.1, -0.2, 0.3) along A's attachment axes.
    auto p = Make(TwoBodies("rotational", {0, 0, 0.2}, {0.1, -0.2, 0.3}), l);
    const std::vector<double> e = Errors(*p, false);
    const Matrix3 ea = p->object.Block(0).globalFrame().axes;
    const Vector3 gap = ea * Vector3{0.1, -0.2, 0.3};
    EXPECT_NEAR(e[0], gap.x, 1e-12);
    EXPECT_NEAR(e[1], gap.y, 1e-12);
    EXPECT_NEAR(e[2], gap.z, 1e-12);
    EXPECT_NEAR(e[3], 0.0, 1e-12);
    EXPECT_NEAR(e[4], 0.2, 1e-12);
}

TEST(JointEquationErrors, TranslationalMeasuresTheSideOffsetsAndTheRelativeRotation)
{
    auto p = Make(TwoBodies("translational", {0, 0.15, 0}, {0.7, -0.2, 0.3}), Layout(12));
    const std::vector<double> e = Errors(*p, false);
    const Matrix3 ea = p->object.Block(0).globalFrame().axes;
    // The rotation vector in global axes: 0.15 about y_A.
    const Vector3 phi = ea.column(1) * 0.15;
    EXPECT_NEAR(e[0], phi.x, 1e-12);
    EXPECT_NEAR(e[1], phi.y, 1e-12);
    EXPECT_NEAR(e[2], phi.z, 1e-12);
    EXPECT_NEAR(e[3], -0.2, 1e-12);
    EXPECT_NEAR(e[4], 0.3, 1e-12);
}

TEST(JointEquationErrors, IdealMeasuresTheTwistAboutTheBisector)
{
    // A pure twist of 0.25 rad about the common shaft axis: q . (z_A + z_B) = 0.25 · 2.
    auto p = Make(TwoBodies("ideal", {0, 0, 0.25}, {}), Layout(13));
    const std::vector<double> e = Errors(*p, false);
    EXPECT_NEAR(e[3], 0.5, 1e-12);
    auto s = Make(TwoBodies("transIdeal", {0, 0, 0.25}, {0.1, 0.2, 5.0}), Layout(13));
    const std::vector<double> t = Errors(*s, false);
    EXPECT_NEAR(t[0], 0.1, 1e-12);
    EXPECT_NEAR(t[1], 0.2, 1e-12);
    EXPECT_NEAR(t[2], 0.5, 1e-12);
}

TEST(JointEquationErrors, ScrewCountsOnlyThePartOfATurnTheSlideMisses)
{
    constexpr double kPi = std::numbers::pi;
    struct Case {
        double step, turn, slide, error;
    };
    const Case cases[] = {
        {0.001, 2 * kPi, 0.001, 0},    // a full turn with its step
        {0.001, kPi / 2, 0, 0.25},     // a quarter turn without advance
        {0.001, 2 * kPi, 0, 0},        // a full turn without advance: whole turns do not count
        {0.001, 0, 0.00025, -0.25},    // advance without turn
        {-0.004, kPi / 2, -0.001, 0},  // left hand: a positive turn with a negative slide
        {-0.004, kPi / 2, 0.0005, 0.375},
    };
    for (const Case& c : cases) {
        auto p = Make(TwoBodies("screw", {c.turn, 0, 0}, {c.slide, 0, 0}, {c.step, 0}), Layout(21));
        const std::vector<double> e = Errors(*p, false);
        EXPECT_NEAR(e[0], c.error, 1e-12) << c.step << " " << c.turn << " " << c.slide;
        for (std::size_t i = 1; i < e.size(); ++i)
            EXPECT_NEAR(e[i], 0.0, 1e-12);
    }
}

TEST(JointEquationErrors, RackTiesTheSlideToTheShaftTurnByTheRadius)
{
    struct Case {
        double turn, slide, error;
    };
    const Case cases[] = {{0.2, 0.01, 0}, {0, 0.02, -0.4}, {0.3, 0, 0.3}, {-0.1, -0.005, 0}};
    for (const Case& c : cases) {
        const Kind kind{
            "rack", "rack", {0, 1, 2, 0}, {{0, 1, {c.turn, 0, 0}, {}}, {3, 2, {}, {c.slide, 0, 0}}}, {0, 0.05}};
        auto p = Make(kind, Layout(22));
        const std::vector<double> e = Errors(*p, false);
        EXPECT_NEAR(e[0], c.error, 1e-12) << c.turn << " " << c.slide;
        for (std::size_t i = 1; i < e.size(); ++i)
            EXPECT_NEAR(e[i], 0.0, 1e-12);
    }
}

TEST(JointEquationErrors, ZeroStepOrRadiusAndRunawayRackSlideAreRefused)
{
    auto screw = Make(TwoBodies("screw", {}, {}, {0, 0}), Layout(23));
    EXPECT_FALSE(screw->object.ComputeJacobian());
    EXPECT_FALSE(screw->object.ComputePositionErrors());
    EXPECT_FALSE(screw->object.ComputeVelocityErrors());
    EXPECT_FALSE(screw->object.ComputeAccelerationTerms());
    const Kind rack{"rack", "rack", {0, 1, 2, 0}, {{0, 1, {}, {}}, {3, 2, {}, {}}}, {0, 0}};
    auto r = Make(rack, Layout(23));
    EXPECT_FALSE(r->object.ComputeJacobian());
    EXPECT_FALSE(r->object.ComputePositionErrors());
    EXPECT_FALSE(r->object.ComputeVelocityErrors());
    EXPECT_FALSE(r->object.ComputeAccelerationTerms());
    // A slide of 1e10 radii: beyond 1e9 radians of shaft turn the coupling is no longer evaluated.
    const Kind runaway{"rack", "rack", {0, 1, 2, 0}, {{0, 1, {}, {}}, {3, 2, {}, {100.0, 0, 0}}}, {0, 1e-8}};
    auto w = Make(runaway, Layout(23));
    EXPECT_FALSE(w->object.ComputePositionErrors());
}

TEST(JointEquationErrors, CardanCrossErrorIsMinusTheCosineBetweenTheArms)
{
    // B turned 0.4 rad about z_A: y_B leans towards -x_A, x_A . y_B = -sin 0.4.
    auto p = Make(TwoBodies("cardan", {0, 0, 0.4}, {}), Layout(24));
    EXPECT_NEAR(Errors(*p, false)[3], std::sin(0.4), 1e-12);
    auto t = Make(TwoBodies("transCardan", {0, 0, 0.4}, {0.1, -0.3, 2.0}), Layout(24));
    const std::vector<double> e = Errors(*t, false);
    EXPECT_NEAR(e[0], 0.1, 1e-12);
    EXPECT_NEAR(e[1], -0.3, 1e-12);
    EXPECT_NEAR(e[2], std::sin(0.4), 1e-12);
}

TEST(JointEquationErrors, RodErrorIsHalfTheDifferenceOfTheSquaredLengths)
{
    // Points 0.6 m apart on a 0.5 m rod: (0.36 - 0.25) / 2.
    auto p = Make(TwoBodies("sphericalSpherical", {0.2, 0, 0}, {0, 0.6, 0}, {0, 0, 0.5}), Layout(25));
    EXPECT_NEAR(Errors(*p, false)[0], 0.055, 1e-12);
    // Coincident points on a rod of length 0: the row vanishes where they meet.
    auto z = Make(TwoBodies("sphericalSpherical", {}, {}, {0, 0, 0}), Layout(25));
    EXPECT_NEAR(Errors(*z, false)[0], 0.0, 1e-15);
    ASSERT_TRUE(z->object.ComputeJacobian());
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(z->object.Block(1).GlobalRow(0)[c], 0.0, 1e-12);
}

// ---- the two-angle joints' frames ----

TEST(TwoAngleJointFrames, GBIsGATurnedByTheSmallestRotationFromAToB)
{
    const Vector3 cases[][2] = {
        {{0, 0, 1}, {0, 0, 1}},    {{0, 0, 2}, {3, 0, 0}}, {{1, 1, 0}, {0, 1, 1}}, {{0.3, -0.2, 0.9}, {-0.5, 0.4, 0.2}},
        {{1, 0, 0}, {1, 1e-8, 0}},
    };
    for (const auto& c : cases) {
        Matrix3 ga, gb;
        ASSERT_TRUE(TwoAngleJointFrames(c[0], c[1], ga, gb));
        const Vector3 ua = c[0] * (1 / length(c[0])), ub = c[1] * (1 / length(c[1]));
        EXPECT_NEAR(length(ga.column(2) - ua), 0.0, 1e-12);
        EXPECT_NEAR(length(gb.column(2) - ub), 0.0, 1e-6);
        // The turn from G_A to G_B is about a ⨯ b: normal to both shaft axes, of angle acos(a·b).
        Matrix3 rel;
        Matrix3::Multiply(ga.transposed(), gb, rel);
        Vector3 phi;
        matrixToRotationVector(rel, phi);
        EXPECT_NEAR(phi.z, 0.0, 1e-12);
        EXPECT_NEAR(length(phi), std::acos(std::clamp(dot(ua, ub), -1.0, 1.0)), 1e-7);
        // Right-handed orthonormal frames.
        Matrix3 gtg;
        Matrix3::Multiply(gb.transposed(), gb, gtg);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(gtg.element(i, j), i == j ? 1.0 : 0.0, 1e-12);
        EXPECT_NEAR(dot(cross(gb.column(0), gb.column(1)), gb.column(2)), 1.0, 1e-12);
    }
}

TEST(TwoAngleJointFrames, AntiparallelOrZeroAxesAreRefused)
{
    const Vector3 cases[][2] = {
        {{0, 0, 1}, {0, 0, -1}}, {{1, 2, 3}, {-2, -4, -6}}, {{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {0, 0, 0}}};
    for (const auto& c : cases) {
        Matrix3 ga = Matrix3::identity(), gb = Matrix3::identity();
        EXPECT_FALSE(TwoAngleJointFrames(c[0], c[1], ga, gb));
        EXPECT_EQ(ga, Matrix3::identity());
        EXPECT_EQ(gb, Matrix3::identity());
    }
}

}  // namespace
