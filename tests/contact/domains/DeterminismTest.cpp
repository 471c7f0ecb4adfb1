// The same contact scene built twice, at other addresses, and evaluated on one thread and on eight: 500 spheres
// resting on a kernel ball (one curved face shared by every sphere-body pair), over moved poses. The tables and
// every measured distance agree bit for bit.
#include <omp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "contact/domains/RegularMeshDomain.h"
#include "DomainFixture.h"
#include "tests/support/TempDir.h"

extern char** environ;

using namespace DomainTests;

namespace {

constexpr int kSpheres = 500;
constexpr int kPoses = 40;
constexpr double kBall = 0.5;
constexpr double kRadius = 0.02;

// The sphere's direction on the ball, fixed by its index.
std::vector<Vector3> Directions()
{
    std::mt19937_64 random(38);
    std::normal_distribution<double> normal;
    std::vector<Vector3> directions;
    while (directions.size() < kSpheres) {
        const Vector3 v{normal(random), normal(random), normal(random)};
        const double n = length(v);
        if (n > 1e-3) {
            directions.push_back(v * (1 / n));
        }
    }
    return directions;
}

// Sphere i at pose k: on its direction, sunk into the ball by up to 2 mm and rocking a little sideways.
Vector3 Pose(const Vector3& direction, int i, int k)
{
    const double depth = 0.001 + 0.001 * std::sin(0.3 * k + i);
    const Vector3 side = Vector3{-direction.y, direction.x, 0} * (0.002 * std::cos(0.2 * k + 0.5 * i));
    return direction * (kBall + kRadius - depth) + side;
}

// Per pose: the evaluated pairs by the positions of their topologies in the scene, then every distance's bits.
using Record = std::vector<std::uint64_t>;

class Scene {
public:
    Scene(KernelSession* session, const std::vector<Vector3>& directions) : directions(directions)
    {
        RGK::Topols::Body ball;
        EXPECT_EQ(ru::make_sphere(session->mainContext, {0, 0, 0}, kBall, ball), 0);
        auto body = Topology::MakeRGKBodyTopology(ball, CoordinateFrame{});
        body->Update();
        topologies.push_back(body);
        for (int i = 0; i < kSpheres; ++i) {
            topologies.push_back(SphereAt(Pose(directions[static_cast<std::size_t>(i)], i, 0), kRadius));
        }
        first = topologies.front()->CreationIndex();
        manifold = ManifoldWith(topologies, DomainKind::RegularMesh, DomainBox({1.4, 1.4, 1.4}));
        manifold->PrepareRun();
    }

    // On the given number of threads; 0 leaves the number to the environment (OMP_NUM_THREADS).
    Record Run(int threads)
    {
        const int saved = omp_get_max_threads();
        if (threads > 0) {
            omp_set_num_threads(threads);
        }
        Record record;
        for (int k = 0; k < kPoses; ++k) {
            for (int i = 0; i < kSpheres; ++i) {
                MoveTo(*topologies[static_cast<std::size_t>(i) + 1],
                       Pose(directions[static_cast<std::size_t>(i)], i, k));
            }
            manifold->ResetPairs();
            EXPECT_TRUE(manifold->Evaluate()) << k;
            for (const auto& pair : manifold->evaluatedPairs.pairs) {
                record.push_back(pair->FirstTopology()->CreationIndex() - first);
                record.push_back(pair->SecondTopology()->CreationIndex() - first);
                const auto& top = static_cast<const TopologyPair::TopLevelTopologyPair&>(*pair);
                for (const auto& contact : top.contactPairs) {
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &contact->distance, sizeof bits);
                    record.push_back(bits);
                    record.push_back(contact->inContact ? 1 : 0);
                }
            }
        }
        if (threads > 0) {
            omp_set_num_threads(saved);
        }
        return record;
    }

    const std::vector<Vector3>& directions;
    std::vector<TopologyPtr> topologies;
    std::uint64_t first = 0;
    std::unique_ptr<ContactManifold> manifold;
};

}  // namespace

TEST_F(KernelDomains, OneThreadAndEightGiveTheSameTablesAndResultsBitForBit)
{
    const auto directions = Directions();
    Scene serial(session, directions);
    const Record one = serial.Run(1);
    Scene parallel(session, directions);
    const Record eight = parallel.Run(8);
    // Every sphere rests on the ball at every pose: at least one body pair per sphere and pose was evaluated.
    EXPECT_GT(one.size(), static_cast<std::size_t>(kSpheres * kPoses * 4));
    ASSERT_EQ(one.size(), eight.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < one.size(); ++i) {
        differing += one[i] != eight[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u);
}

// Run by the test below in a process of its own: writes the record of the scene to $MEKVORA_DOMAIN_RECORD.
TEST_F(KernelDomains, DISABLED_WriteSceneRecord)
{
    const char* file = std::getenv("MEKVORA_DOMAIN_RECORD");
    ASSERT_TRUE(file);
    const auto directions = Directions();
    Scene scene(session, directions);
    const Record record = scene.Run(0);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(record.data()),
              static_cast<std::streamsize>(record.size() * sizeof(std::uint64_t)));
    ASSERT_TRUE(out.good());
}

TEST(DomainProcesses, TwoProcessesWithOneAndEightThreadsWriteTheSameRecord)
{
    const mekvora::test::TempDir folder;
    std::vector<std::string> records;
    for (const char* threads : {"1", "8"}) {
        const std::string file = (folder / (std::string("record") + threads)).string();
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (entry.rfind("OMP_NUM_THREADS=", 0) != 0 && entry.rfind("MEKVORA_DOMAIN_RECORD=", 0) != 0) {
                environment.push_back(entry);
            }
        }
        environment.push_back(std::string("OMP_NUM_THREADS=") + threads);
        environment.push_back("MEKVORA_DOMAIN_RECORD=" + file);
        std::vector<char*> envp;
        for (auto& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        std::string self = "/proc/self/exe";
        std::string also = "--gtest_also_run_disabled_tests";
        std::string filter = "--gtest_filter=KernelDomains.DISABLED_WriteSceneRecord";
        char* argv[] = {self.data(), also.data(), filter.data(), nullptr};
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, envp.data()), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << threads;
        records.push_back(mekvora::test::readFile(file));
    }
    EXPECT_GT(records[0].size(), static_cast<std::size_t>(kSpheres * kPoses * 4 * 8));
    EXPECT_TRUE(records[0] == records[1]);
}
