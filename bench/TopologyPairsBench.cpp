// Topology-pair trees: the heap taken per leaf pair and by the trees of two kernel boxes and of two 100-face
// bodies (every leaf is built at Update, so memory grows with F1 x F2), and the time of one step of a sphere
// rolling over a kernel cube's edge.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <memory>

#include "contact/geometry/SuperEllipsoid.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/DiscreteElement.h"
#include "contact/topology/LeafPairs.h"
#include "contact/topology/TopologyPair.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"

namespace {

using namespace Mekvora::Contact;
using namespace Mekvora::Contact::TopologyPair;

struct Session {
    Session()
    {
        record = ru::create_session(storage.get());
        currentKernelSession = record;
    }
    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* record = nullptr;
};

Session& session()
{
    static Session s;
    return s;
}

std::shared_ptr<Topology::ContactRGKBody> Box(const Vector3& corner)
{
    RGK::Topols::Body body;
    ru::make_box(session().record->mainContext, RGK::Math::LCS3D({corner.x, corner.y, corner.z}), {1, 1, 1}, body);
    auto topology = Topology::MakeRGKBodyTopology(body, {});
    topology->Update();
    return topology;
}

// A body of 102 faces: the faces of 17 boxes side by side (each face keeps its own box as owner).
std::shared_ptr<Topology::ContactRGKBody> ManyFaces(double z,
                                                    std::vector<std::shared_ptr<Topology::ContactRGKBody>>& keep)
{
    auto body = Box({0, 0, z});
    for (int i = 1; i < 17; ++i) {
        keep.push_back(Box({1.1 * i, 0, z}));
        body->faces.insert(body->faces.end(), keep.back()->faces.begin(), keep.back()->faces.end());
    }
    return body;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

void ReportTree(benchmark::State& state, const std::shared_ptr<Topology::ContactRGKBody>& a,
                const std::shared_ptr<Topology::ContactRGKBody>& b)
{
    std::size_t bytes = 0;
    std::size_t leaves = 0;
    for (auto _ : state) {
        const std::size_t before = HeapInUse();
        auto root = std::dynamic_pointer_cast<BodyBody>(Create(a, b));
        bytes = HeapInUse() - before;
        leaves = root->children.size();
        benchmark::DoNotOptimize(root);
    }
    state.counters["leaves"] = static_cast<double>(leaves);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_leaf"] = static_cast<double>(bytes) / static_cast<double>(leaves);
}

void BM_TopologyTreeTwoBoxes(benchmark::State& state) { ReportTree(state, Box({0, 0, 0}), Box({0, 0, 2})); }
BENCHMARK(BM_TopologyTreeTwoBoxes)->Iterations(20);

void BM_TopologyTreeTwoHundredFaceBodies(benchmark::State& state)
{
    std::vector<std::shared_ptr<Topology::ContactRGKBody>> keep;
    auto a = ManyFaces(0, keep);
    auto b = ManyFaces(2, keep);
    ReportTree(state, a, b);
}
BENCHMARK(BM_TopologyTreeTwoHundredFaceBodies)->Iterations(5);

// One tracked step of a sphere r = 0.1 going round the edge x = 1, z = 1 of the unit cube, 1 mm deep.
void BM_TopologyTreeRollingSphereStep(benchmark::State& state)
{
    const double r = 0.1;
    auto box = Box({0, 0, 0});
    auto sphere = std::make_shared<Topology::Sphere>();
    sphere->geometry = Geometry::MakeSphere(sphere, r);
    sphere->Update();
    auto root = std::dynamic_pointer_cast<TopLevelTopologyPair>(Create(box, sphere));
    int k = 0;
    for (auto _ : state) {
        const double a = (k++ % 64) * (M_PI / 2) / 63;
        CoordinateFrame frame;
        frame.origin = {1.0 + (r - 0.001) * std::sin(a), 0.5, 1.0 + (r - 0.001) * std::cos(a)};
        sphere->SetPlacement(frame);
        FindActivePair(*root);
        benchmark::DoNotOptimize(root->EvaluateTracked());
    }
}
BENCHMARK(BM_TopologyTreeRollingSphereStep)->Unit(benchmark::kMicrosecond);

}  // namespace
