// Trees evaluated on several threads at once, each thread its own roots, sub-pairs made inside the threads: the
// results equal the serial run bit for bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "contact/topology/LeafPairs.h"
#include "TopologyPairTreeFixture.h"

using namespace TopologyPairTests;

namespace {

// The sphere r = 0.1 rolled over the cube's edge x = 1, z = 1; the deepest in-contact distance of every step.
std::vector<double> Roll(const std::shared_ptr<Topology::ContactRGKBody>& box)
{
    const double r = 0.1;
    auto sphere = SphereAt({0.8, 0.5, 1.0 + r + 0.001}, r);
    const auto root = std::dynamic_pointer_cast<TopLevelTopologyPair>(Create(box, sphere));
    std::vector<double> distances;
    for (int k = 0; k <= 40; ++k) {
        // The roll has three stretches: steps 0 to 10 slide over the top face, 10 to 30 turn a
        // from 0 to pi/2 about the edge, 30 to 40 go down the side face. At k = 20, a is pi/4.
        const double a = std::min(std::max(k - 10, 0), 20) * (M_PI / 2) / 20;
        // The centre keeps 0.099 from the surface, so the sphere is sunk by 0.001 from step 1 on.
        const double rho = r - 0.001;
        Vector3 centre{1.0 + rho * std::sin(a), 0.5, 1.0 + rho * std::cos(a)};
        if (k < 10) {
            centre.x = 0.8 + 0.02 * k;
        } else if (k > 30) {
            centre.z = 1.0 - 0.02 * (k - 30);
        }
        // Step 0 lifts the centre to z = 1.101, a gap of 0.001, so the pair is first evaluated
        // apart.
        if (k == 0) {
            centre.z += 0.002;
        }
        MoveTo(*sphere, centre);
        FindActivePair(*root);
        // Stays infinite for a step with no pair in contact, so each step still yields one entry.
        double deepest = INFINITY;
        if (root->EvaluateTracked()) {
            for (const auto& p : root->contactPairs) {
                if (p->inContact) {
                    deepest = std::min(deepest, p->distance);
                }
            }
        }
        distances.push_back(deepest);
    }
    return distances;
}

}  // namespace

TEST_F(KernelTrees, EightThreadsEqualTheSerialRunBitForBit)
{
    const auto box = Box({0, 0, 0}, {1, 1, 1});
    const auto serial = Roll(box);
    // The last centre is (1.099, 0.5, 0.8): 0.099 - 0.1 = -0.001 from the face x = 1. An infinite
    // end would fail here.
    ASSERT_NEAR(serial.back(), -0.001, 1e-9);

    constexpr int threads = 8;
    std::vector<std::shared_ptr<Topology::ContactRGKBody>> boxes;
    for (int i = 0; i < threads; ++i) {
        boxes.push_back(Box({0, 0, 0}, {1, 1, 1}));
    }
    // Sized before the threads start, so each writes its own element and nothing reallocates.
    std::vector<std::vector<double>> results(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) {
        // i is captured by value, since the loop changes it while threads run.
        workers.emplace_back([&, i] { results[i] = Roll(boxes[i]); });
    }
    for (auto& w : workers) {
        w.join();
    }
    for (const auto& result : results) {
        ASSERT_EQ(result.size(), serial.size());
        for (std::size_t k = 0; k < serial.size(); ++k) {
            // Comparing bytes also matches equal infinities and tells 0.0 from -0.0.
            EXPECT_EQ(std::memcmp(&result[k], &serial[k], sizeof(double)), 0) << k;
        }
    }
}
