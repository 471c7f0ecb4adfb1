// Evaluating the laws, and the force calculator once its pair set has stopped changing, allocates nothing: counted
// by replacing the global allocation functions of this program.
#include <gtest/gtest.h>

#include <optional>

#include <memory>
#include <unordered_set>
#include <vector>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "contact/domains/ContactDomain.h"
#include "contact/force/ForceCalculator.h"
#include "contact/force/InteractionLaws.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/DiscreteElement.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "tests/support/AllocationCounter.h"

using namespace Mekvora::Contact::Model;

TEST(LawAllocationTest, EvaluatorsAllocateNothing)
{
    BodyMotion a;
    BodyMotion b;
    b.velocity = {0.3, 0, -0.2};
    ContactPointData contact{{0, 0, 0}, {0, 0, -0.001}, {0, 0, 1}, -0.001};
    ContactPointOutput out;
    const PointInputs in{a, b, contact, out};

    const KelvinVoigt::Data kv{1e5, 10, 0.01};
    const ExtendedHertz::Data hertz{1e7, 500};
    const RubberLike::Data rubber{1e5, 50, 0.004};
    UserDefined::Data user;
    user.elastic = [](double x) -> std::optional<double> { return 1e5 * x; };
    user.damping = [](double x, double v) -> std::optional<double> { return 10 * x * v; };
    const Coulomb::Data coulomb{0.4, 0.3, 0.01, 0.02};
    const Brush::Data brushData{0.5, 1.3, 1e4, 10};

    const KelvinVoigt kvLaw(kv, in, true);
    const ExtendedHertz hertzLaw(hertz, in, true);
    const RubberLike rubberLaw(rubber, in, false);
    const UserDefined userLaw(user, in, true);
    const Coulomb coulombLaw(coulomb, out, contact.normal);
    const NoFriction none(NoFriction::Data{}, out);
    Brush brush(brushData, out, contact.normal, a.placement);

    const long before = mekvora::test::allocationCount();
    bool ok = true;
    for (int i = 0; i < 100; ++i) {
        contact.p2.z = -0.001 * (1 + i % 3);
        contact.distance = contact.p2.z;
        ok &= kvLaw.Evaluate();
        ok &= hertzLaw.Evaluate();
        ok &= rubberLaw.Evaluate();
        ok &= userLaw.Evaluate();
        ok &= coulombLaw.Evaluate();
        ok &= none.Evaluate();
        ok &= brush.Evaluate();
        brush.Step(i % 17 != 16);
    }
    EXPECT_EQ(mekvora::test::allocationCount() - before, 0);
    EXPECT_TRUE(ok);
}

namespace {

// A row of spheres, one per body, in one infinite domain; optionally kernel boxes fixed to the ground below them.
class SphereRow : public Mekvora::Contact::ContactElementAccess {
public:
    using TopologyPtr = Mekvora::Contact::Domain::TopologyPtr;
    using CalculatorBody = Mekvora::Contact::CalculatorBody;

    explicit SphereRow(int count)
    {
        currentKernelSession = session;
        for (int k = 0; k < count; ++k) {
            bodies.push_back(std::make_unique<CalculatorBody>());
            CalculatorBody* body = bodies.back().get();
            body->atom = body;
            body->motion.placement.origin = {0.02 + k * 1.01, 0, 0};
            elementBodies.push_back(body);
            blocks.push_back(Mekvora::Contact::CalculatorBlock{body->motion.placement.origin, {}, {}});
            auto sphere = std::make_shared<Mekvora::Contact::Topology::Sphere>();
            sphere->geometry = Mekvora::Contact::Geometry::MakeSphere(sphere, 0.5);
            sphere->boundingSize = {1, 1, 1};
            sphere->SetPlacement(body->motion.placement);
            sphere->Update();
            topologies.push_back(sphere);
        }
    }

    // A kernel box of the ground, spanning `corner` to `corner + sizes`; the spheres then meet its faces.
    void AddGroundBox(const Vector3& corner, const Vector3& sizes)
    {
        RGK::Topols::Body body;
        ASSERT_EQ(ru::make_box(session->mainContext, RGK::Math::LCS3D({corner.x, corner.y, corner.z}),
                               {sizes.x, sizes.y, sizes.z}, body),
                  0);
        auto box = Mekvora::Contact::Topology::MakeRGKBodyTopology(body, ground.motion.placement);
        ASSERT_TRUE(box);
        box->Update();
        groundTopologies.push_back(box);
        topologies.push_back(box);
        kindMask |= Mekvora::Contact::Domain::KindBit::Bodies;
        if (elementBodies.back() != &ground) {  // the ground's block comes last
            elementBodies.push_back(&ground);
            blocks.push_back(Mekvora::Contact::CalculatorBlock{});
        }
    }
    ~SphereRow() override { ru::close_session(session); }

    bool CheckAttachments() override { return true; }
    bool BuildTopologies(Mekvora::Contact::TopologyBodyMap& map) override
    {
        for (std::size_t k = 0; k < bodies.size(); ++k) {
            map.emplace(topologies[k], bodies[k].get());
            map.emplace(topologies[k]->Body(), bodies[k].get());
        }
        for (const TopologyPtr& topology : groundTopologies) {
            map.emplace(topology, &ground);
            map.emplace(topology->Body(), &ground);
        }
        return true;
    }
    bool SetupDomains(Mekvora::Contact::ContactManifold& manifold, Mekvora::Contact::DomainBodyMap& map) override
    {
        namespace Domain = Mekvora::Contact::Domain;
        std::shared_ptr<Domain::ContactDomain> domain =
            Domain::ContactDomain::Create(Domain::DomainKind::Infinite, KindMask(), manifold.topologies,
                                          manifold.dispatched, manifold.candidatePairs, manifold.evaluatedPairs, {});
        domains = {domain};
        map.emplace(domain, &ground);
        return true;
    }
    const std::vector<TopologyPtr>& Topologies() const override { return topologies; }
    const std::vector<std::shared_ptr<Mekvora::Contact::Domain::ContactDomain>>& Domains() const override
    {
        return domains;
    }
    std::uint64_t KindMask() const override { return kindMask; }
    const std::unordered_set<const CalculatorBody*>& NoContactBodies() const override { return noContact; }
    const std::vector<const CalculatorBody*>& ElementBodies() const override { return elementBodies; }
    std::vector<Mekvora::Contact::CalculatorBlock>& Blocks() override { return blocks; }
    bool IsActive() const override { return true; }
    bool InfiniteDomain() const override { return true; }

    std::unique_ptr<unsigned char[]> sessionStorage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* session = ru::create_session(sessionStorage.get());
    CalculatorBody ground;
    std::uint64_t kindMask = Mekvora::Contact::Domain::KindBit::Spheres;
    std::vector<TopologyPtr> groundTopologies;
    std::vector<std::unique_ptr<CalculatorBody>> bodies;
    std::vector<const CalculatorBody*> elementBodies;
    std::vector<Mekvora::Contact::CalculatorBlock> blocks;
    std::vector<TopologyPtr> topologies;
    std::vector<std::shared_ptr<Mekvora::Contact::Domain::ContactDomain>> domains;
    std::unordered_set<const CalculatorBody*> noContact;
};

}  // namespace

// Spheres of radius 0.5 at a pitch of 1.01 close up to 0.99 and stay pressed (δ = 0.01 on each neighbour): every
// evaluation and accepted step after the first contacts allocates nothing, and the middle sphere's forces cancel.
TEST(LawAllocationTest, SettledCalculatorAllocatesNothing)
{
    constexpr int kCount = 5;
    SphereRow row(kCount);
    auto calculator = Mekvora::Contact::CreateForceCalculator(row, kKelvinVoigt, kCoulomb, KelvinVoigt::Data{1e5, 10},
                                                              Coulomb::Data{0.4, 0.3, 0.01, 0.02}, true);
    ASSERT_TRUE(calculator->Prepare());
    calculator->manifold->PrepareRun();
    ASSERT_TRUE(calculator->Calculate()) << toUtf8(
        lastMessageText(true));  // apart: every pair measured at a positive distance
    calculator->AdvanceStep();
    for (int k = 0; k < kCount; ++k)
        row.bodies[static_cast<std::size_t>(k)]->motion.placement.origin.x = k * 0.99;
    for (int warm = 0; warm < 3; ++warm) {
        ASSERT_TRUE(calculator->Calculate());
        calculator->AdvanceStep();
    }
    const long before = mekvora::test::allocationCount();
    bool ok = true;
    for (int i = 0; i < 50; ++i) {
        for (int k = 0; k < kCount; ++k)
            row.bodies[static_cast<std::size_t>(k)]->motion.velocity = {0, 1e-3 * ((i + k) % 3), 0};
        ok &= calculator->Calculate();
        calculator->AdvanceStep();
    }
    EXPECT_EQ(mekvora::test::allocationCount() - before, 0);
    ASSERT_TRUE(ok);
    // The first sphere is pushed back by k δ = 1e5 · 0.01 N (no approach speed), the middle one held from both sides.
    EXPECT_NEAR(row.blocks[0].force.x, -1000.0, 1e-6);
    EXPECT_NEAR(row.blocks[2].force.x, 0.0, 1e-6);
}

// One sphere of radius 0.5 let down onto the top face of a kernel box (z = 0) away from its edges and pressed in by
// δ = 0.01 while it slides: the plane-and-sphere pair reads and checks the face parameters at every evaluation
// without allocating, and the face pushes the sphere up by k δ = 1e5 · 0.01 N (no approach speed).
TEST(LawAllocationTest, SphereSettledOnAPlaneAllocatesNothing)
{
    SphereRow row(1);
    row.AddGroundBox({-2, -2, -1}, {4, 4, 1});
    Mekvora::Contact::CalculatorBody& ball = *row.bodies[0];
    ball.motion.placement.origin = {0.3, -0.2, 0.52};
    row.topologies[0]->SetPlacement(ball.motion.placement);
    auto calculator = Mekvora::Contact::CreateForceCalculator(row, kKelvinVoigt, kCoulomb, KelvinVoigt::Data{1e5, 10},
                                                              Coulomb::Data{0.4, 0.3, 0.01, 0.02}, true);
    ASSERT_TRUE(calculator->Prepare());
    calculator->manifold->PrepareRun();
    ASSERT_TRUE(calculator->Calculate()) << toUtf8(lastMessageText(true));  // 0.02 above the face
    calculator->AdvanceStep();
    ball.motion.placement.origin.z = 0.49;
    for (int warm = 0; warm < 3; ++warm) {
        ASSERT_TRUE(calculator->Calculate());
        calculator->AdvanceStep();
    }
    ASSERT_NEAR(row.blocks[0].force.z, 1000.0, 1e-6) << "the sphere does not meet the face";
    const long before = mekvora::test::allocationCount();
    bool ok = true;
    for (int i = 0; i < 50; ++i) {
        // Sliding along x by up to 1 mm per step, with a speed the friction law reads.
        ball.motion.placement.origin.x = 0.3 + 1e-3 * i;
        ball.motion.velocity = {1e-3 * (1 + i % 3), 0, 0};
        ok &= calculator->Calculate();
        calculator->AdvanceStep();
    }
    EXPECT_EQ(mekvora::test::allocationCount() - before, 0);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(row.blocks[0].force.z, 1000.0, 1e-6);
    EXPECT_LT(row.blocks[0].force.x, 0.0);  // friction against the sliding
}
