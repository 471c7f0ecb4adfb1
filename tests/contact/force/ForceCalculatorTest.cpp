// The contact force calculators on a stand-in element: spheres carried by bodies with set frames and velocities,
// an infinite domain, and per-body blocks. Expected forces are the closed forms of the laws (k δ + c δ', μ N
// against the sliding velocity) and the moments r × F about the blocks' points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "contact/domains/ContactDomain.h"
#include "contact/force/ForceCalculator.h"
#include "contact/geometry/GeometryExceptions.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/SpherePairs.h"
#include "contact/topology/ElementPairs.h"
#include "contact/topology/DiscreteElement.h"
#include "tests/support/ScopedThreads.h"

using namespace Mekvora::Contact;
using Mekvora::Contact::Domain::TopologyPtr;

namespace {

Matrix3 Rotation(const Vector3& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double x = axis.x, y = axis.y, z = axis.z;
    return Matrix3{{c + x * x * (1 - c), x * y * (1 - c) - z * s, x * z * (1 - c) + y * s, y * x * (1 - c) + z * s,
                    c + y * y * (1 - c), y * z * (1 - c) - x * s, z * x * (1 - c) - y * s, z * y * (1 - c) + x * s,
                    c + z * z * (1 - c)}};
}

void ExpectNear(const Vector3& actual, const Vector3& expected, double tol)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// A contact element of spheres on bodies, with one infinite domain on the ground.
class StandInElement : public ContactElementAccess {
public:
    // A new body at the origin; its block's attachment point is `point`.
    CalculatorBody* AddBody(const Vector3& point = {})
    {
        bodies.push_back(std::make_unique<CalculatorBody>());
        CalculatorBody* body = bodies.back().get();
        body->atom = body;
        elementBodies.push_back(body);
        blocks.push_back(CalculatorBlock{point, {}, {}});
        return body;
    }
    // A sphere of the radius whose centre lies at `offset` in the body's frame (placed for the body's pose).
    TopologyPtr AddSphere(const CalculatorBody* body, const Vector3& offset, double radius)
    {
        auto sphere = std::make_shared<Topology::Sphere>();
        sphere->geometry = Geometry::MakeSphere(sphere, radius);
        sphere->boundingSize = {2 * radius, 2 * radius, 2 * radius};
        CoordinateFrame frame;
        frame.origin = body->motion.placement.axes * offset + body->motion.placement.origin;
        frame.axes = body->motion.placement.axes;
        sphere->SetPlacement(frame);
        sphere->Update();
        topologies.push_back(sphere);
        owners.push_back(body);
        return sphere;
    }

    bool CheckAttachments() override { return attachmentsOk; }
    bool BuildTopologies(TopologyBodyMap& map) override
    {
        for (std::size_t k = 0; k < topologies.size(); ++k) {
            map.emplace(topologies[k], owners[k]);
            map.emplace(topologies[k]->Body(), owners[k]);
        }
        return true;
    }
    bool SetupDomains(ContactManifold& manifold, DomainBodyMap& map) override
    {
        domains.clear();
        std::shared_ptr<Domain::ContactDomain> domain =
            Domain::ContactDomain::Create(Domain::DomainKind::Infinite, KindMask(), manifold.topologies,
                                          manifold.dispatched, manifold.candidatePairs, manifold.evaluatedPairs, {});
        domains.push_back(domain);
        map.emplace(domain, &ground);
        return true;
    }
    const std::vector<TopologyPtr>& Topologies() const override { return topologies; }
    const std::vector<std::shared_ptr<Domain::ContactDomain>>& Domains() const override { return domains; }
    std::uint64_t KindMask() const override { return Domain::KindBit::Spheres; }
    const std::unordered_set<const CalculatorBody*>& NoContactBodies() const override { return noContact; }
    const std::vector<const CalculatorBody*>& ElementBodies() const override { return elementBodies; }
    std::vector<CalculatorBlock>& Blocks() override { return blocks; }
    bool IsActive() const override { return active; }
    bool InfiniteDomain() const override { return true; }

    CalculatorBody ground;
    std::vector<std::unique_ptr<CalculatorBody>> bodies;
    std::vector<const CalculatorBody*> elementBodies;
    std::vector<CalculatorBlock> blocks;
    std::vector<TopologyPtr> topologies;
    std::vector<const CalculatorBody*> owners;
    std::vector<std::shared_ptr<Domain::ContactDomain>> domains;
    std::unordered_set<const CalculatorBody*> noContact;
    bool attachmentsOk = true;
    bool active = true;
};

// Prepares the calculator and starts the run (the infinite domain lists its sphere pairs).
void Start(IForceCalculator& calculator)
{
    ASSERT_TRUE(calculator.Prepare());
    calculator.manifold->PrepareRun();
}

// Contact starts when a pair's signed distance turns negative: evaluate the pair once with body B backed off
// along n, then in its pose again.
void Approach(IForceCalculator& calculator, CalculatorBody& b, const Vector3& n)
{
    b.motion.placement.origin += n * 0.05;
    ASSERT_TRUE(calculator.Calculate());
    b.motion.placement.origin -= n * 0.05;
}

// Bodies A and B, each with a sphere of radius 0.5 about its origin, B's `height` above A's along z (pressed in by
// 1 - height below 1).
struct SpherePair {
    CalculatorBody* a;
    CalculatorBody* b;
};
SpherePair AddSpherePair(StandInElement& element, double height)
{
    const SpherePair pair{element.AddBody(), element.AddBody()};
    pair.b->motion.placement.origin = {0, 0, height};
    element.AddSphere(pair.a, {}, 0.5);
    element.AddSphere(pair.b, {}, 0.5);
    return pair;
}

// The couples of bodies (by index into the element's bodies) of the evaluated table.
std::set<std::pair<int, int>> ListedCouples(const IForceCalculator& calculator, const StandInElement& element)
{
    const auto index = [&](const TopologyPtr& t) {
        const CalculatorBody* body = calculator.topologyBodies.at(t);
        for (std::size_t k = 0; k < element.bodies.size(); ++k) {
            if (element.bodies[k].get() == body) {
                return static_cast<int>(k);
            }
        }
        return -1;
    };
    std::set<std::pair<int, int>> couples;
    for (const auto& pair : calculator.manifold->evaluatedPairs.pairs) {
        const int a = index(pair->FirstTopology());
        const int b = index(pair->SecondTopology());
        couples.emplace(std::min(a, b), std::max(a, b));
    }
    return couples;
}

constexpr double kStiffness = 1000.0;
constexpr double kDamping = 10.0;

Model::KelvinVoigt::Data KelvinVoigtData() { return {kStiffness, kDamping, std::numeric_limits<double>::infinity()}; }

}  // namespace

TEST(ForceCalculatorCreation, KindsSelectTheClassAndRecordsMustMatch)
{
    StandInElement element;
    auto made = CreateForceCalculator(element, 1, 0, Model::ExtendedHertz::Data{}, Model::NoFriction::Data{}, true);
    EXPECT_TRUE((dynamic_cast<ForceCalculator<1, 0>*>(made.get()) != nullptr));
    EXPECT_THROW(CreateForceCalculator(element, 1, 0, Model::ExtendedHertz::Data{}, Model::Brush::Data{}, true),
                 std::bad_any_cast);
    EXPECT_THROW(CreateForceCalculator(element, 0, 0, Model::ExtendedHertz::Data{}, std::any{}, true),
                 std::bad_any_cast);
    EXPECT_THROW(CreateForceCalculator(element, 0, 3, KelvinVoigtData(), Model::NoFriction::Data{}, true),
                 std::out_of_range);
    // A normal law of the model's own functions has a calculator too.
    auto user = CreateForceCalculator(element, 3, 2, Model::UserDefined::Data{}, Model::Coulomb::Data{}, true);
    EXPECT_TRUE((dynamic_cast<ForceCalculator<3, 2>*>(user.get()) != nullptr));
}

// Body B's sphere pressed into body A's by δ along z, B moving with the velocity, A turning with ω about y.
// Expected: N = k δ + c δ' on B along +z; Coulomb friction μ N against the tangential relative velocity.
TEST(ForceCalculatorForces, SpherePressedInGivesLawForcesAndMoments)
{
    struct Case {
        const char* name;
        Vector3 velocityB;
        double omegaAy;
        double expectedFrictionX;  // per unit normal force
    };
    const double radius = 0.5;
    const double depth = 0.01;
    const double mu = 0.3;
    const Case cases[] = {
        {"approach", {0, 0, -0.1}, 0.0, 0.0},
        {"slidingB", {1.0, 0, -0.1}, 0.0, -mu},
        {"slidingBackwards", {-2.0, 0, -0.1}, 0.0, mu},
        {"turningA", {0, 0, -0.1}, 4.0, mu},  // A's surface moves along +x at ω h
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInElement element;
        CalculatorBody* a = element.AddBody({0, 0.2, 0});
        CalculatorBody* b = element.AddBody({0.3, 0, 1 - depth});
        b->motion.placement.origin = {0, 0, 1 - depth};
        b->motion.velocity = c.velocityB;
        a->motion.angularVelocity = {0, c.omegaAy, 0};
        element.AddSphere(a, {}, radius);
        element.AddSphere(b, {}, radius);
        auto calculator =
            CreateForceCalculator(element, 0, 2, KelvinVoigtData(), Model::Coulomb::Data{0.4, mu, 0.01, 0.02}, true);
        Start(*calculator);
        Approach(*calculator, *b, {0, 0, 1});
        ASSERT_TRUE(calculator->Calculate());

        const double contactZ = 0.5 - depth / 2;
        const double rate = -c.velocityB.z;
        const double normal = kStiffness * depth + kDamping * rate;
        const Vector3 force{c.expectedFrictionX * normal, 0, normal};
        ExpectNear(element.blocks[1].force, force, 1e-6);
        ExpectNear(element.blocks[0].force, -1.0 * force, 1e-6);
        const Vector3 contact{0, 0, contactZ};
        ExpectNear(element.blocks[1].moment, cross(contact - element.blocks[1].point, force), 1e-6);
        ExpectNear(element.blocks[0].moment, -1.0 * cross(contact - element.blocks[0].point, force), 1e-6);
    }
}

// Every normal law through its calculator: δ = 0.01, δ' = 0.1, the force on B along +z by the law's closed form.
TEST(ForceCalculatorForces, EveryNormalLawGivesItsForce)
{
    Model::UserDefined::Data user;
    user.elastic = [](double depth) { return std::optional<double>(3000.0 * depth); };
    user.damping = [](double, double rate) { return std::optional<double>(20.0 * rate); };
    struct Case {
        std::uint64_t kind;
        std::any data;
        double expected;
    };
    const Case cases[] = {
        {Model::kKelvinVoigt, KelvinVoigtData(), 1000.0 * 0.01 + 10.0 * 0.1},
        {Model::kExtendedHertz, Model::ExtendedHertz::Data{1e5, 100.0},
         1e5 * std::pow(0.01, 1.5) + 100.0 * 0.1 * std::pow(0.01, 0.25)},
        {Model::kRubberLike, Model::RubberLike::Data{1000.0, 10.0, 0.05},
         0.05 / 0.04 * 1000.0 * 0.01 + 10.0 * 0.1 * std::pow(0.01, 0.25)},
        {Model::kUserDefined, user, 3000.0 * 0.01 + 20.0 * 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        StandInElement element;
        const auto [a, b] = AddSpherePair(element, 0.99);
        b->motion.velocity = {0, 0, -0.1};
        auto calculator =
            CreateForceCalculator(element, c.kind, Model::kNoFriction, c.data, Model::NoFriction::Data{}, true);
        Start(*calculator);
        Approach(*calculator, *b, {0, 0, 1});
        ASSERT_TRUE(calculator->Calculate());
        ExpectNear(element.blocks[1].force, {0, 0, c.expected}, 1e-8);
        ExpectNear(element.blocks[0].force, {0, 0, -c.expected}, 1e-8);
    }
}

TEST(ForceCalculatorForces, BalanceHoldsAtRandomPoses)
{
    std::mt19937 random(42);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const auto randomVector = [&] { return Vector3{unit(random), unit(random), unit(random)}; };
    const auto randomDirection = [&] {
        Vector3 v = randomVector();
        while (length(v) < 0.1) {
            v = randomVector();
        }
        return v * (1.0 / length(v));
    };
    for (int trial = 0; trial < 100; ++trial) {
        SCOPED_TRACE(trial);
        StandInElement element;
        CalculatorBody* a = element.AddBody(randomVector());
        CalculatorBody* b = element.AddBody(randomVector());
        a->motion.placement.axes = Rotation(randomDirection(), 3 * unit(random));
        b->motion.placement.axes = Rotation(randomDirection(), 3 * unit(random));
        a->motion.placement.origin = randomVector();
        const Vector3 offsetA = randomVector() * 0.5;
        const Vector3 offsetB = randomVector() * 0.5;
        const double ra = 0.3 + 0.2 * std::abs(unit(random));
        const double rb = 0.3 + 0.2 * std::abs(unit(random));
        const double depth = 0.001 + 0.01 * std::abs(unit(random));
        const Vector3 centreA = a->motion.placement.axes * offsetA + a->motion.placement.origin;
        const Vector3 n = randomDirection();
        const Vector3 centreB = centreA + n * (ra + rb - depth);
        b->motion.placement.origin = centreB - b->motion.placement.axes * offsetB;
        a->motion.velocity = randomVector();
        b->motion.velocity = randomVector();
        a->motion.angularVelocity = randomVector();
        b->motion.angularVelocity = randomVector();
        element.AddSphere(a, offsetA, ra);
        element.AddSphere(b, offsetB, rb);
        auto calculator =
            CreateForceCalculator(element, 0, 2, KelvinVoigtData(), Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02}, false);
        Start(*calculator);
        Approach(*calculator, *b, n);
        ASSERT_TRUE(calculator->Calculate());
        const CalculatorBlock& ba = element.blocks[0];
        const CalculatorBlock& bb = element.blocks[1];
        ExpectNear(ba.force + bb.force, {}, 1e-9);
        // Moments about the global origin balance.
        ExpectNear(ba.moment + cross(ba.point, ba.force) + bb.moment + cross(bb.point, bb.force), {}, 1e-8);
        // The normal part on B is k δ + c δ' along the line of centres (pointing from A's sphere to B's).
        const Vector3 contact = centreA + n * (ra - depth / 2);
        const Vector3 va = a->motion.velocity + cross(a->motion.angularVelocity, contact - a->motion.placement.origin);
        const Vector3 vb = b->motion.velocity + cross(b->motion.angularVelocity, contact - b->motion.placement.origin);
        const double rate = -dot(n, vb - va);
        EXPECT_NEAR(dot(bb.force, n), kStiffness * depth + kDamping * rate, 1e-6);
    }
}

namespace {

// Body A carries a sphere at its own frame and one at (0.2, 0, 0) in its axes, body B one at its frame at
// (5, 5, 5); the calculator of the three, without friction, is prepared.
class ForceCalculatorPlacements : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = element.AddBody();
        b = element.AddBody();
        b->motion.placement.origin = {5, 5, 5};
        atFrame = element.AddSphere(a, {}, 0.1);
        shifted = element.AddSphere(a, {0.2, 0, 0}, 0.1);
        element.AddSphere(b, {}, 0.1);
        calculator = CreateForceCalculator(element, 0, 0, KelvinVoigtData(), Model::NoFriction::Data{}, true);
        Start(*calculator);
    }
    StandInElement element;
    CalculatorBody* a = nullptr;
    CalculatorBody* b = nullptr;
    TopologyPtr atFrame;
    TopologyPtr shifted;
    std::unique_ptr<IForceCalculator> calculator;
};

}  // namespace

TEST_F(ForceCalculatorPlacements, TopologiesFollowTheirBodyAtAndOffItsFrame)
{
    // The body turns by 90 degrees about z and moves to (1, 2, 3): the first sphere takes the body's frame, the
    // second lies at (1, 2.2, 3) with the body's axes.
    a->motion.placement.origin = {1, 2, 3};
    a->motion.placement.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    ASSERT_TRUE(calculator->Calculate());
    ExpectNear(atFrame->Placement().origin, {1, 2, 3}, 0.0);
    EXPECT_EQ(atFrame->Placement().axes, a->motion.placement.axes);
    ExpectNear(shifted->Placement().origin, {1, 2.2, 3}, 1e-15);
    EXPECT_EQ(shifted->Placement().axes, a->motion.placement.axes);

    // The manifold's list in another order than when the calculator was prepared: each topology still follows its
    // own body, to (-1, 0, 0) and (-0.8, 0, 0) in the body's axes.
    auto& listed = calculator->manifold->topologies;
    ASSERT_EQ(listed.size(), 3u);
    std::swap(listed[0], listed[2]);
    a->motion.placement.origin = {-1, 0, 0};
    a->motion.placement.axes = Matrix3::identity();
    ASSERT_TRUE(calculator->Calculate());
    ExpectNear(atFrame->Placement().origin, {-1, 0, 0}, 0.0);
    ExpectNear(shifted->Placement().origin, {-0.8, 0, 0}, 1e-15);
    EXPECT_EQ(shifted->Placement().axes, Matrix3::identity());
}

// The element's loop over its bodies places the topologies ahead of the calculation: the calculator tells which
// body each topology follows, places a range of them, and leaves the placements standing for the one calculation
// that is told so.
TEST_F(ForceCalculatorPlacements, TopologiesPlacedAheadStandForOneCalculation)
{
    ASSERT_EQ(calculator->PlacedTopologies(), 3u);
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_EQ(calculator->PlacementBody(k), element.owners[k]) << k;

    // Body A turned by 90 degrees about z and moved to (1, 2, 3): the shifted sphere lies at (1, 2.2, 3).
    a->motion.placement.origin = {1, 2, 3};
    a->motion.placement.axes = Matrix3{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    ASSERT_TRUE(calculator->PlaceTopologies(0, 3));
    ExpectNear(atFrame->Placement().origin, {1, 2, 3}, 0.0);
    ExpectNear(shifted->Placement().origin, {1, 2.2, 3}, 1e-15);
    EXPECT_EQ(shifted->Placement().axes, a->motion.placement.axes);

    // Told that they stand, the calculation leaves them where they were placed; the next one places them again.
    a->motion.placement.origin = {-1, 0, 0};
    a->motion.placement.axes = Matrix3::identity();
    calculator->topologiesPlaced = true;
    ASSERT_TRUE(calculator->Calculate());
    EXPECT_FALSE(calculator->topologiesPlaced);
    ExpectNear(shifted->Placement().origin, {1, 2.2, 3}, 1e-15);
    ASSERT_TRUE(calculator->Calculate());
    ExpectNear(atFrame->Placement().origin, {-1, 0, 0}, 0.0);
    ExpectNear(shifted->Placement().origin, {-0.8, 0, 0}, 1e-15);

    // A list in another order than the maps': the range is refused (the calculation places them by the maps).
    auto& listed = calculator->manifold->topologies;
    std::swap(listed[0], listed[2]);
    EXPECT_FALSE(calculator->PlaceTopologies(0, 3));
}

// A row of 160 spheres (radius 0.1) pressed into each other along x, the j-th contact by its own depth d(j): each
// block's force is k (d(j - 1) - d(j)) along x (no velocities, so no damping; the ends have one contact each). The
// element's loop that follows the blocks' sums is called over every block once, four blocks at a time from a
// multiple of four, and finds the sums of this calculation already written; a calculation that does not run it (one
// without the loop, or one whose blocks gather in another order) leaves `followed` false and calls it for none.
TEST(ForceCalculatorForces, TheLoopThatFollowsTheBlocksSeesEveryBlocksSumsOnce)
{
    constexpr std::size_t kBodies = 160;
    constexpr double kRadius = 0.1;
    const auto depth = [](std::size_t j, int round) { return 1e-3 * static_cast<double>(1 + (j + round) % 3); };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const mekvora::test::ScopedThreads scope(threads);
        StandInElement element;
        for (std::size_t k = 0; k < kBodies; ++k)
            element.AddSphere(element.AddBody(), {}, kRadius);
        const auto pose = [&](double apart, int round) {
            double x = 0;
            for (std::size_t k = 0; k < kBodies; ++k) {
                element.bodies[k]->motion.placement.origin = {x, 0, 0};
                element.blocks[k].point = {x, 0, 0};
                x += 2 * kRadius + (apart > 0 ? apart : -depth(k, round));
            }
        };
        auto calculator = CreateForceCalculator(element, 0, 0, KelvinVoigtData(), Model::NoFriction::Data{}, true);
        Start(*calculator);
        pose(0.01, 0);
        ASSERT_TRUE(calculator->Calculate());
        pose(0, 0);
        ASSERT_TRUE(calculator->Calculate());
        EXPECT_FALSE(calculator->followed);

        struct Seen {
            std::vector<std::atomic<int>> calls = std::vector<std::atomic<int>>(kBodies);
            std::vector<Vector3> force = std::vector<Vector3>(kBodies);
            std::atomic<bool> misaligned{false};
            const std::vector<CalculatorBlock>* blocks = nullptr;
        } seen;
        seen.blocks = &element.blocks;
        calculator->following = {[](void* context, std::size_t begin, std::size_t end) {
                                     auto& s = *static_cast<Seen*>(context);
                                     if (begin % 4 != 0 || (end % 4 != 0 && end != kBodies))
                                         s.misaligned.store(true);
                                     for (std::size_t k = begin; k < end && k < kBodies; ++k) {
                                         s.calls[k].fetch_add(1);
                                         s.force[k] = (*s.blocks)[k].force;
                                     }
                                 },
                                 &seen, 4};
        pose(0, 1);
        ASSERT_TRUE(calculator->Calculate());
        calculator->following = {};
        // On the team the infinite domain's blocks gather on the threads of their lists' middle entries, in an
        // order of their own: the loop is then not run at all, and the element runs it itself.
        if (threads == 1) {
            EXPECT_TRUE(calculator->followed);
        }
        EXPECT_FALSE(seen.misaligned.load());
        for (std::size_t k = 0; k < kBodies; ++k) {
            SCOPED_TRACE(k);
            const double left = k > 0 ? depth(k - 1, 1) : 0.0;
            const double right = k + 1 < kBodies ? depth(k, 1) : 0.0;
            ExpectNear(element.blocks[k].force, {kStiffness * (left - right), 0, 0}, 1e-9);
            EXPECT_EQ(seen.calls[k].load(), calculator->followed ? 1 : 0);
            if (calculator->followed)
                ExpectNear(seen.force[k], element.blocks[k].force, 0.0);
        }
    }
}

TEST(ForceCalculatorFilters, ListedBodiesAndSharedAtomsAreLeftOut)
{
    StandInElement element;
    CalculatorBody* a = element.AddBody();
    CalculatorBody* b = element.AddBody();
    CalculatorBody* c = element.AddBody();
    CalculatorBody* d = element.AddBody();
    CalculatorBody* e = element.AddBody();
    e->atom = d->atom;  // merged into one rigid atom
    for (CalculatorBody* body : {a, a, b, c, d, e}) {
        element.AddSphere(body, {}, 1.0);
    }
    element.noContact = {a, b};
    auto calculator = CreateForceCalculator(element, 0, 0, KelvinVoigtData(), Model::NoFriction::Data{}, true);
    Start(*calculator);
    // Body indices: a 0, b 1, c 2, d 3, e 4. Left out: a-a (one body), a-b (both listed), d-e (one atom).
    const std::set<std::pair<int, int>> expected{{0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}};
    EXPECT_EQ(ListedCouples(*calculator, element), expected);
    EXPECT_TRUE(calculator->manifold->preFilter);
}

TEST(ForceCalculatorFilters, NoListedBodiesInstallsNoPreFilter)
{
    StandInElement element;
    element.AddSphere(element.AddBody(), {}, 1.0);
    element.AddSphere(element.AddBody(), {}, 1.0);
    auto calculator = CreateForceCalculator(element, 0, 0, KelvinVoigtData(), Model::NoFriction::Data{}, true);
    Start(*calculator);
    EXPECT_FALSE(calculator->manifold->preFilter);
    EXPECT_TRUE(calculator->manifold->postFilter);
    EXPECT_TRUE(calculator->manifold->bodyFilter);
}

namespace {

// Two touching spheres on bodies A and B, pressed by 0.01.
struct TouchingPair {
    explicit TouchingPair(std::uint64_t friction, const std::any& frictionData)
    {
        const SpherePair pair = AddSpherePair(element, 0.99);
        a = pair.a;
        b = pair.b;
        calculator = CreateForceCalculator(element, 0, friction, KelvinVoigtData(), frictionData, true);
    }
    StandInElement element;
    CalculatorBody* a = nullptr;
    CalculatorBody* b = nullptr;
    std::unique_ptr<IForceCalculator> calculator;
};

}  // namespace

TEST(ForceCalculatorStates, SwitchedOffGivesZeroBlocksAndKeepsRecords)
{
    TouchingPair fixture(Model::kCoulomb, Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02});
    Start(*fixture.calculator);
    Approach(*fixture.calculator, *fixture.b, {0, 0, 1});
    ASSERT_TRUE(fixture.calculator->Calculate());
    auto& calculator = static_cast<ForceCalculator<0, 2>&>(*fixture.calculator);
    ASSERT_EQ(calculator.pairForces.size(), 1U);
    const auto pair = calculator.pairForces.begin()->second.pair;
    const Vector3 before = calculator.PairForce(pair);
    EXPECT_NEAR(length(before), kStiffness * 0.01, 1e-6);
    EXPECT_NEAR(std::abs(calculator.PairNormalForce(pair)), kStiffness * 0.01, 1e-6);

    fixture.element.active = false;
    fixture.b->motion.placement.origin = {0, 0, 0.98};
    EXPECT_TRUE(calculator.Calculate());
    for (const CalculatorBlock& block : fixture.element.blocks) {
        ExpectNear(block.force, {}, 0.0);
        ExpectNear(block.moment, {}, 0.0);
    }
    EXPECT_EQ(calculator.pairForces.size(), 1U);
    ExpectNear(calculator.PairForce(pair), before, 0.0);
    // The topology was not moved to the body's new place.
    ExpectNear(fixture.element.topologies[1]->Placement().origin, {0, 0, 0.99}, 0.0);
}

TEST(ForceCalculatorStates, UnlistedPairLosesItsRecordAndBrushRestarts)
{
    TouchingPair fixture(Model::kBrush, Model::Brush::Data{0.3, 1.3, 0.0, 0.0});
    Start(*fixture.calculator);
    Approach(*fixture.calculator, *fixture.b, {0, 0, 1});
    auto& calculator = static_cast<ForceCalculator<0, 1>&>(*fixture.calculator);
    ASSERT_TRUE(calculator.Calculate());
    // Brush stiffness 0 takes the normal law's stiffness and damping.
    EXPECT_EQ(calculator.frictionParameters.bristleStiffness, kStiffness);
    EXPECT_EQ(calculator.frictionParameters.bristleDamping, kDamping);
    calculator.AdvanceStep();
    ASSERT_EQ(calculator.pairForces.size(), 1U);
    const auto pair = calculator.pairForces.begin()->second.pair;
    EXPECT_EQ(calculator.pairForces.begin()->second.data->frictionLaw.state, Model::Brush::kSticking);

    // Take the pair out of the evaluated table: the next evaluation drops its record.
    auto& table = calculator.manifold->evaluatedPairs;
    const auto listed = table.pairs;
    table.pairs.clear();
    table.sphereSphere.clear();
    ASSERT_TRUE(calculator.Calculate());
    EXPECT_TRUE(calculator.pairForces.empty());
    ExpectNear(calculator.PairForce(pair), {}, 0.0);
    EXPECT_EQ(calculator.PairNormalForce(pair), 0.0);

    table.pairs = listed;
    table.sphereSphere = listed;
    ASSERT_TRUE(calculator.Calculate());
    ASSERT_EQ(calculator.pairForces.size(), 1U);
    EXPECT_EQ(calculator.pairForces.begin()->second.data->frictionLaw.state, Model::Brush::kNoAnchor);
}

namespace {

// A manifold that lists one top-level pair of the test's at every evaluation, as a body-body entry.
class ScriptedManifold : public ContactManifold {
public:
    bool Evaluate() override
    {
        evaluatedPairs.pairs = {listed};
        evaluatedPairs.bodyBody = {listed};
        return true;
    }
    Domain::PairPtr listed;
};

// A top-level pair whose geometry pairs the test sets (not one of a single geometry pair for life).
class ScriptedOwner : public TopologyPair::TopLevelTopologyPair {
public:
    using TopLevelTopologyPair::TopLevelTopologyPair;
    void Update() override {}
    TopologyPair::ContactPairPtr GeometryPair() const override { return {}; }
    bool Evaluate() override { return true; }
    bool EvaluateTracked() override { return true; }
};

// A geometry pair in contact at a set depth along +z.
class PressedPair : public GeometryPair::ContactPair {
public:
    PressedPair(GeometryPair::GeometryPtr a, GeometryPair::GeometryPtr b, double depth)
        : a_(std::move(a)), b_(std::move(b))
    {
        distance = -depth;
        inContact = true;
        normal = {0, 0, 1};
    }
    GeometryPair::GeometryPtr FirstGeometry() const override { return a_; }
    GeometryPair::GeometryPtr SecondGeometry() const override { return b_; }

private:
    GeometryPair::GeometryPtr a_, b_;
};

}  // namespace

// An entry that stands where it stood, with one geometry pair again but another one than its record's, takes the
// new pair's record: its force is k δ of the new depth, and the old pair's record goes.
TEST(ForceCalculatorStates, AnEntryWhoseGeometryPairWasReplacedTakesTheNewPairsRecord)
{
    TouchingPair fixture(Model::kCoulomb, Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02});
    Start(*fixture.calculator);
    auto& calculator = static_cast<ForceCalculator<0, 2>&>(*fixture.calculator);
    auto scripted = std::make_unique<ScriptedManifold>();
    ScriptedManifold& manifold = *scripted;
    calculator.manifold = std::move(scripted);
    const TopologyPtr& a = fixture.element.topologies[0];
    const TopologyPtr& b = fixture.element.topologies[1];
    auto owner = std::make_shared<ScriptedOwner>(a, b, std::weak_ptr<TopologyPair::BaseTopologyPair>{});
    manifold.listed = owner;
    const auto sphereA = std::static_pointer_cast<Topology::Sphere>(a);
    const auto sphereB = std::static_pointer_cast<Topology::Sphere>(b);
    for (const double depth : {0.01, 0.02, 0.03}) {
        SCOPED_TRACE(depth);
        owner->contactPairs = {std::make_shared<PressedPair>(sphereA->geometry, sphereB->geometry, depth)};
        ASSERT_TRUE(calculator.Calculate());
        EXPECT_NEAR(length(fixture.element.blocks[1].force), kStiffness * depth, 1e-9);
        ASSERT_EQ(calculator.pairForces.size(), 1U);
        EXPECT_EQ(calculator.pairForces.begin()->first, owner->contactPairs.front().get());
    }
}

TEST(ForceCalculatorStates, GapWithinToleranceIsNotPushedApart)
{
    TouchingPair fixture(Model::kNoFriction, Model::NoFriction::Data{});
    Start(*fixture.calculator);
    Approach(*fixture.calculator, *fixture.b, {0, 0, 1});
    ASSERT_TRUE(fixture.calculator->Calculate());
    EXPECT_NEAR(fixture.element.blocks[1].force.z, kStiffness * 0.01, 1e-6);
    // Open a gap of half the distance tolerance: the pair stays in contact, but with no depth there is no force.
    const double gap = 0.5 * calcSettings().distance_tolerance;
    fixture.b->motion.placement.origin = {0, 0, 1.0 + gap};
    ASSERT_TRUE(fixture.calculator->Calculate());
    auto& calculator = static_cast<ForceCalculator<0, 0>&>(*fixture.calculator);
    ASSERT_EQ(calculator.pairForces.size(), 1U);
    EXPECT_TRUE(calculator.pairForces.begin()->second.pair->inContact);
    ExpectNear(fixture.element.blocks[1].force, {}, 1e-12);
}

// A pair held in contact across the gap carries no force whatever its rate, so the implicit methods' derivatives
// of it are zero too: a damping c (or the spring's k) there stood for a force the pair does not have. Kelvin-Voigt
// with and without its pull, the bodies approaching (B moving down) and leaving (B moving up) at 0.1 m/s.
TEST(ForceCalculatorStates, AGapWithinToleranceHasNoForceDerivatives)
{
    const struct {
        const char* name;
        bool noTension;
        double velocityB;
    } cases[] = {
        {"approaching, no pull", true, -0.1},
        {"approaching, pulling", false, -0.1},
        {"leaving, pulling", false, 0.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StandInElement element;
        const auto [a, b] = AddSpherePair(element, 0.99);
        auto calculator = CreateForceCalculator(element, 0, 2, KelvinVoigtData(),
                                                Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02}, c.noTension);
        Start(*calculator);
        Approach(*calculator, *b, {0, 0, 1});
        ASSERT_TRUE(calculator->Calculate());
        b->motion.placement.origin = {0, 0, 1.0 + 0.5 * calcSettings().distance_tolerance};
        b->motion.velocity = {0.2, 0, c.velocityB};
        ASSERT_TRUE(calculator->Calculate());
        ExpectNear(element.blocks[1].force, {}, 1e-12);
        WrittenRecords<ContactLinearisation> linearised;
        calculator->Linearise(linearised);
        ASSERT_EQ(linearised.Size(), 1U);
        const ContactLinearisation& l = linearised[0];
        EXPECT_EQ(l.stiffness, 0.0);
        EXPECT_EQ(l.damping, 0.0);
        EXPECT_EQ(l.tangentialDamping, 0.0);
        ExpectNear(l.frictionRatio, {}, 0.0);
    }
}

// A model's normal law that has no value at zero depth (here F = k δ ln(δ/δ0), undefined at δ = 0): a pair held in
// contact across the gap asks it for no force, and the evaluation goes on with none; pressed in, the same law gives
// its closed form, and where it has no value for a pressed pair the evaluation still fails.
TEST(ForceCalculatorStates, AGapWithinToleranceDoesNotAskALawUndefinedAtZeroDepth)
{
    Model::UserDefined::Data user;
    user.elastic = [](double depth) {
        return depth > 0.0 && depth < 0.5 ? std::optional<double>(-1000.0 * depth * std::log(depth / 0.5))
                                          : std::nullopt;
    };
    user.damping = [](double, double) { return std::optional<double>(0.0); };
    StandInElement element;
    const auto [a, b] = AddSpherePair(element, 0.99);
    auto calculator = CreateForceCalculator(element, 3, 2, user, Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02}, true);
    Start(*calculator);
    Approach(*calculator, *b, {0, 0, 1});
    ASSERT_TRUE(calculator->Calculate());
    ExpectNear(element.blocks[1].force, {0, 0, -1000.0 * 0.01 * std::log(0.01 / 0.5)}, 1e-9);
    b->motion.placement.origin = {0, 0, 1.0 + 0.5 * calcSettings().distance_tolerance};
    b->motion.velocity = {0.2, 0, 0.1};
    ASSERT_TRUE(calculator->Calculate());
    ExpectNear(element.blocks[1].force, {}, 1e-12);
    // Pressed in past the law's range it has no value: that fails as before.
    b->motion.placement.origin = {0, 0, 0.4};
    b->motion.velocity = {};
    EXPECT_FALSE(calculator->Calculate());
}

TEST(ForceCalculatorStates, DeformationLimitFailsTheEvaluation)
{
    StandInElement element;
    const auto [a, b] = AddSpherePair(element, 0.98);
    auto calculator = CreateForceCalculator(element, 0, 0, Model::KelvinVoigt::Data{kStiffness, kDamping, 0.02},
                                            Model::NoFriction::Data{}, true);
    Start(*calculator);
    Approach(*calculator, *b, {0, 0, 1});
    EXPECT_FALSE(calculator->Calculate());
}

TEST(ForceCalculatorStates, FailedPreparationLeavesSafeOperations)
{
    StandInElement element;
    element.AddSphere(element.AddBody(), {}, 0.5);
    element.attachmentsOk = false;
    auto calculator = CreateForceCalculator(element, 0, 1, KelvinVoigtData(), Model::Brush::Data{}, true);
    EXPECT_FALSE(calculator->Prepare());
    EXPECT_FALSE(calculator->manifold);
    calculator->AdvanceStep();
    calculator->ResetTracking();
    EXPECT_FALSE(calculator->Calculate());
}

namespace {

// A kernel evaluation that fails inside the manifold reaches the log in its own words: the text of the
// exception is UTF-8 and was taken for Windows-1251, so the user read mojibake.
TEST(ForceCalculatorStates, AKernelFailureIsLoggedInItsOwnWords)
{
    class Throwing : public ContactManifold {
    public:
        bool Evaluate() override { throw RGKPositionEvaluationException(); }
    };
    class Bare : public IForceCalculator {
    public:
        Vector3 PairForce(const TopologyPair::ContactPairPtr&) const override { return {}; }
        double PairNormalForce(const TopologyPair::ContactPairPtr&) const override { return 0; }
        bool Prepare() override { return true; }
        bool Calculate() override { return EvaluateManifold(); }
        void AdvanceStep() override {}
        void ResetTracking() override {}
    };
    Bare calculator;
    calculator.manifold = std::make_unique<Throwing>();
    EXPECT_FALSE(calculator.Calculate());
    EXPECT_EQ(toUtf8(lastMessageText(true)), "E: Ошибка расчета положения точки в ядре RGK");
}

}  // namespace

namespace {

// The evaluations of the touching couples of a row of spheres, and one of them that fails once armed. Before it
// fails it waits (two seconds at the most) until every other touching couple has been evaluated, so that the
// threads whose shares hold those have gone on past them before the failure is seen.
struct FailureScript {
    std::atomic<int> evaluated{0};
    int others = 0;
    std::atomic<bool> armed{false};
    bool throws = false;
};

class ScriptedSpheres : public GeometryPair::SphereSphere {
public:
    ScriptedSpheres(const GeometryPair::GeometryPtr& a, const GeometryPair::GeometryPtr& b, FailureScript& script,
                    bool failing)
        : SphereSphere(a, b), script_(script), failing_(failing)
    {
    }
    bool EvaluateTracked() override
    {
        if (!failing_ || !script_.armed.load()) {
            const bool done = SphereSphere::EvaluateTracked();
            script_.evaluated.fetch_add(1);
            return done;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (script_.evaluated.load() < script_.others && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (script_.throws)
            throw std::runtime_error("a scripted failure");
        return false;
    }

private:
    FailureScript& script_;
    bool failing_;
};

// What the laws write into a record: its contact data, its outputs and (brush friction) the law's own values.
template <class Calculator>
std::vector<double> RecordValues(const Calculator& calculator)
{
    std::vector<double> values;
    for (const auto& entry : calculator.evaluationOrder) {
        const auto& record = *entry.record;
        for (const Vector3* v :
             {&record.contact.p1, &record.contact.p2, &record.contact.normal, &record.output.point,
              &record.output.relativeVelocity, &record.output.normalForce, &record.output.frictionForce})
            values.insert(values.end(), {v->x, v->y, v->z});
        values.push_back(record.contact.distance);
        values.push_back(entry.zeroed ? 1.0 : 0.0);
        if constexpr (std::is_same_v<typename Calculator::FrictionLaw, Model::Brush>) {
            values.insert(values.end(),
                          {record.frictionLaw.limit, record.frictionLaw.unsaturated.x, record.frictionLaw.unsaturated.y,
                           record.frictionLaw.unsaturated.z, static_cast<double>(record.frictionLaw.state)});
        }
    }
    return values;
}

// A row of spheres pressed together, every couple of neighbours in contact and sliding, the last couple's pair
// scripted to fail: the failed evaluation answers false, leaves every block at zero and every pair's record as it
// stood after the evaluation before, on one thread and on four (where the laws of a share may run right behind its
// pairs, before another share's pair fails).
template <int J>
void ExpectFailedEvaluationKeepsRecords(const std::any& friction, bool throws)
{
    constexpr std::size_t kBodies = 160;
    constexpr double kRadius = 0.1;
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const mekvora::test::ScopedThreads scope(threads);
        StandInElement element;
        for (std::size_t k = 0; k < kBodies; ++k)
            element.AddSphere(element.AddBody(), {}, kRadius);
        const auto pose = [&](double apart, int round) {
            double x = 0;
            for (std::size_t k = 0; k < kBodies; ++k) {
                element.bodies[k]->motion.placement.origin = {x, 0, 0};
                element.bodies[k]->motion.velocity = {0, 0.1 * static_cast<double>((k + round) % 3), 0};
                element.blocks[k].point = {x, 0, 0};
                x += 2 * kRadius + (apart > 0 ? apart : -1e-3 * static_cast<double>(1 + (k + round) % 3));
            }
        };
        auto made = CreateForceCalculator(element, 0, J, KelvinVoigtData(), friction, true);
        auto& calculator = static_cast<ForceCalculator<0, J>&>(*made);
        Start(calculator);
        // Every couple of neighbours measured through a scripted pair, the last one failing once armed.
        FailureScript script;
        script.throws = throws;
        std::size_t scripted = 0;
        for (const Domain::PairPtr& listed : calculator.manifold->evaluatedPairs.pairs) {
            auto* top = dynamic_cast<TopologyPair::SingleGeometryTopLevelPair*>(listed.get());
            ASSERT_NE(top, nullptr);
            const auto body = [&](const TopologyPtr& t) {
                return static_cast<std::size_t>(std::find(element.topologies.begin(), element.topologies.end(), t) -
                                                element.topologies.begin());
            };
            const std::size_t a = body(listed->FirstTopology());
            const std::size_t b = body(listed->SecondTopology());
            if (std::max(a, b) != std::min(a, b) + 1)
                continue;
            const bool last = std::min(a, b) + 2 == kBodies;
            ASSERT_TRUE(top->geometryPair);
            top->geometryPair = std::make_shared<ScriptedSpheres>(top->geometryPair->FirstGeometry(),
                                                                  top->geometryPair->SecondGeometry(), script, last);
            top->contactPairs.assign(1, top->geometryPair);
            top->registeredPairs = top->contactPairs;
            ++scripted;
        }
        ASSERT_EQ(scripted, kBodies - 1);
        script.others = static_cast<int>(kBodies) - 2;
        pose(0.01, 0);
        ASSERT_TRUE(calculator.Calculate());
        pose(0, 0);
        ASSERT_TRUE(calculator.Calculate());
        calculator.AdvanceStep();
        pose(0, 1);
        ASSERT_TRUE(calculator.Calculate());
        const std::vector<double> before = RecordValues(calculator);
        const std::size_t records = calculator.pairForces.size();

        pose(0, 2);
        script.evaluated.store(0);
        script.armed.store(true);
        EXPECT_FALSE(calculator.Calculate());
        for (const CalculatorBlock& block : element.blocks) {
            ExpectNear(block.force, {}, 0.0);
            ExpectNear(block.moment, {}, 0.0);
        }
        EXPECT_EQ(calculator.pairForces.size(), records);
        const std::vector<double> after = RecordValues(calculator);
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(double)), 0);

        // Once the pair evaluates again, so does the element: each inner body between two pressed neighbours.
        script.armed.store(false);
        ASSERT_TRUE(calculator.Calculate());
        for (std::size_t k = 1; k + 1 < kBodies; ++k) {
            const double left = 1e-3 * static_cast<double>(1 + (k - 1 + 2) % 3);
            const double right = 1e-3 * static_cast<double>(1 + (k + 2) % 3);
            EXPECT_NEAR(element.blocks[k].force.x, kStiffness * (left - right), 1e-6) << k;
        }
    }
}

}  // namespace

TEST(ForceCalculatorStates, AFailedPairEvaluationLeavesEveryRecordAsItStood)
{
    {
        SCOPED_TRACE("Coulomb, the pair answers false");
        ExpectFailedEvaluationKeepsRecords<Model::kCoulomb>(Model::Coulomb::Data{0.4, 0.3, 0.01, 0.02}, false);
    }
    {
        SCOPED_TRACE("brush, the pair throws");
        ExpectFailedEvaluationKeepsRecords<Model::kBrush>(Model::Brush::Data{0.3, 1.3, 0.0, 0.0}, true);
    }
}
