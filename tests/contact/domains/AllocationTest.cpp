// Heap allocations of the searches and the evaluation while the set of pairs does not change: none, for every
// domain kind, once the tables, caches and registries have reached their size.

#include "DomainFixture.h"
#include "tests/support/AllocationCounter.h"

using namespace DomainTests;

namespace {

// Spheres in a row, neighbours touching, and points beside them.
std::vector<TopologyPtr> Row(int spheres)
{
    std::vector<TopologyPtr> made;
    for (int i = 0; i < spheres; ++i) {
        made.push_back(SphereAt({-0.45 + 0.009 * i, 0.001 * (i % 7), 0}, 0.005));
    }
    for (int i = 0; i < 10; ++i) {
        made.push_back(PointAt({-0.45 + 0.09 * i, 0.004, 0}));
    }
    return made;
}

}  // namespace

TEST(DomainAllocations, NoneWhileThePairSetIsUnchanged)
{
    for (const std::int32_t kind : {DomainKind::Infinite, DomainKind::Simple, DomainKind::RegularMesh}) {
        // The simple domain pairs every couple inside: 40 spheres keep their 780 couples within the cache's 1,040.
        auto manifold = ManifoldWith(Row(kind == DomainKind::RegularMesh ? 100 : 40), kind, DomainBox({1, 1, 1}));
        manifold->PrepareRun();
        const auto step = [&] {
            if (kind == DomainKind::Infinite) {
                manifold->ClearPairLists();
            } else {
                manifold->ResetPairs();
            }
            return manifold->Evaluate();
        };
        for (int warm = 0; warm < 3; ++warm) {
            ASSERT_TRUE(step());
        }
        ASSERT_FALSE(manifold->evaluatedPairs.pairs.empty());
        const long before = mekvora::test::allocationCount();
        for (int i = 0; i < 5; ++i) {
            if (kind != DomainKind::Infinite) {
                manifold->ResetPairs();
            }
        }
        EXPECT_EQ(mekvora::test::allocationCount() - before, 0) << "searches of domain kind " << kind;
        const long beforeEvaluation = mekvora::test::allocationCount();
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(step());
        }
        EXPECT_EQ(mekvora::test::allocationCount() - beforeEvaluation, 0) << "evaluations of domain kind " << kind;
    }
}
