// Sphere pairs of neighbouring cells whose spheres lie apart: the regular mesh search marks them by the closed
// form |c2 - c1| > (r1 + r2)(1 + 1e-6), and the manifold's evaluation, which passes over marked pairs out of
// contact, decides contact exactly as evaluating every listed pair does, over motions that bring couples from
// apart straight into penetration, start them penetrating and part them again.
#include <algorithm>
#include <cmath>

#include "contact/domains/RegularMeshDomain.h"
#include "contact/pairs/ContactPair.h"
#include "contact/topology/TopologyPair.h"
#include "DomainFixture.h"

using namespace DomainTests;

namespace {

const GeometryPair::ContactPair& GeometryPairOf(const PairPtr& listed)
{
    const auto* top = TopologyPair::AsTopLevel(listed.get());
    EXPECT_TRUE(top != nullptr && top->contactPairs.size() == 1);
    return *top->contactPairs.front();
}

std::size_t IndexIn(const std::vector<TopologyPtr>& list, const TopologyPtr& t)
{
    return static_cast<std::size_t>(std::find(list.begin(), list.end(), t) - list.begin());
}

}  // namespace

TEST(ApartSpherePairs, MarkedByTheClosedFormOfTheirCentresAndRadii)
{
    // Couples of radii 0.02 and 0.03 at surface gaps around the 1e-6 relative margin (5e-8 here), along a
    // slanted direction; the couples lie more than two cells apart from each other.
    const double r1 = 0.02, r2 = 0.03;
    struct Case {
        double gap;
        bool apart;
    };
    const Case cases[] = {{0.01, true}, {1e-4, true}, {1e-7, true}, {2e-8, false}, {0.0, false}, {-1e-3, false}};
    const Vector3 along = Vector3{1, 2, 2} * (1.0 / 3.0);
    std::vector<TopologyPtr> topologies;
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Vector3 c{-0.4 + 0.15 * static_cast<double>(k), 0.1, -0.1};
        topologies.push_back(SphereAt(c, r1));
        topologies.push_back(SphereAt(c + along * (r1 + r2 + cases[k].gap), r2));
    }
    auto manifold = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    manifold->PrepareRun();
    manifold->ResetPairs();
    const auto& listed = manifold->evaluatedPairs.sphereSphere;
    ASSERT_EQ(listed.size(), std::size(cases));
    ASSERT_EQ(manifold->evaluatedPairs.sphereSphereApart.size(), listed.size());
    for (std::size_t k = 0; k < listed.size(); ++k) {
        const std::size_t first = IndexIn(topologies, listed[k]->FirstTopology());
        ASSERT_EQ(first % 2, 0u);
        const Case& c = cases[first / 2];
        EXPECT_EQ(manifold->evaluatedPairs.sphereSphereApart[k] != 0, c.apart) << "gap " << c.gap;
    }
    // A second search over moved spheres marks them again: the apart couples pressed together are not apart.
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        MoveTo(*topologies[2 * k + 1], topologies[2 * k]->Placement().origin + along * (r1 + r2 - 1e-3));
    }
    manifold->ResetPairs();
    ASSERT_EQ(manifold->evaluatedPairs.sphereSphereApart.size(), std::size(cases));
    for (const std::uint8_t apart : manifold->evaluatedPairs.sphereSphereApart) {
        EXPECT_EQ(apart, 0);
    }
}

TEST(ApartSpherePairs, ContactIsDecidedAsByEvaluatingEveryListedPair)
{
    // Two identical scenes of eight couples; in each couple the second sphere swings about the first along a
    // fixed direction, its surface gap a(t) = 0.02 cos(6 pi t + phase) - 0.002, so couples move from well apart
    // into penetration within one evaluation, and some start penetrating. The reference scene evaluates every
    // listed pair; the other runs the manifold's own evaluation.
    const double r = 0.025;
    const int couples = 8;
    const auto build = [&](std::vector<TopologyPtr>& list) {
        for (int k = 0; k < couples; ++k) {
            list.push_back(SphereAt({-0.35 + 0.1 * k, 0.05 * (k % 3), 0.0}, r));
            list.push_back(SphereAt({0, 0, 0}, r));
        }
    };
    std::vector<TopologyPtr> ours;
    std::vector<TopologyPtr> reference;
    build(ours);
    build(reference);
    auto manifold = ManifoldWith(ours, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    auto referenceManifold = ManifoldWith(reference, DomainKind::RegularMesh, DomainBox({1, 1, 1}));
    manifold->PrepareRun();
    referenceManifold->PrepareRun();
    const auto place = [&](std::vector<TopologyPtr>& list, double t) {
        for (int k = 0; k < couples; ++k) {
            const double phase = 0.7 * k;
            const double gap = 0.02 * std::cos(6 * M_PI * t + phase) - 0.002;
            const Vector3 direction = k % 2 == 0 ? Vector3{0, 0, 1} : Vector3{0.6, 0, 0.8};
            const auto i = static_cast<std::size_t>(2 * k);
            MoveTo(*list[i + 1], list[i]->Placement().origin + direction * (2 * r + gap));
        }
    };
    std::size_t passedOver = 0;
    std::size_t entries = 0;
    std::vector<bool> wasInContact(static_cast<std::size_t>(couples), false);
    for (int step = 0; step <= 300; ++step) {
        const double t = step / 300.0;
        place(ours, t);
        place(reference, t);
        manifold->ResetPairs();
        referenceManifold->ResetPairs();
        // Pairs the evaluation will pass over: marked, out of contact, last found apart.
        const auto& marks = manifold->evaluatedPairs.sphereSphereApart;
        for (std::size_t k = 0; k < marks.size(); ++k) {
            const auto& p = GeometryPairOf(manifold->evaluatedPairs.sphereSphere[k]);
            passedOver += marks[k] != 0 && !p.inContact && p.previousDistance > 0 && std::isfinite(p.previousDistance);
        }
        ASSERT_TRUE(manifold->Evaluate());
        for (const PairPtr& pair : referenceManifold->evaluatedPairs.sphereSphere) {
            ASSERT_TRUE(pair->EvaluateTracked());
        }
        const auto& a = manifold->evaluatedPairs.sphereSphere;
        const auto& b = referenceManifold->evaluatedPairs.sphereSphere;
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            ASSERT_EQ(IndexIn(ours, a[k]->FirstTopology()), IndexIn(reference, b[k]->FirstTopology()));
            ASSERT_EQ(IndexIn(ours, a[k]->SecondTopology()), IndexIn(reference, b[k]->SecondTopology()));
            const auto& p = GeometryPairOf(a[k]);
            const auto& q = GeometryPairOf(b[k]);
            ASSERT_EQ(p.inContact, q.inContact) << "step " << step << ", pair " << k;
            if (q.inContact) {
                EXPECT_EQ(p.distance, q.distance);
                EXPECT_EQ(p.normal, q.normal);
                EXPECT_EQ(p.firstPoint, q.firstPoint);
                EXPECT_EQ(p.secondPoint, q.secondPoint);
            }
            const std::size_t couple = IndexIn(ours, a[k]->FirstTopology()) / 2;
            if (IndexIn(ours, a[k]->SecondTopology()) == 2 * couple + 1) {
                entries += q.inContact && !wasInContact[couple];
                wasInContact[couple] = q.inContact;
            }
        }
    }
    // The scene is worth its name: couples entered contact again and again, and many evaluations were saved.
    EXPECT_GT(entries, 8u);
    EXPECT_GT(passedOver, 300u);
}
