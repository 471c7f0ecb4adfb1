// Warm evaluations of the closed-form geometry pairs: one class of each family built so far, time per
// tracked evaluation.
#include <benchmark/benchmark.h>

#include <memory>

#include "contact/geometry/Point.h"
#include "contact/geometry/SphereLine.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/PairDispatch.h"

namespace {

using namespace Mekvora::Contact;

std::shared_ptr<CoordinateFrame> Frame(const Vector3& origin)
{
    auto f = std::make_shared<CoordinateFrame>();
    f->origin = origin;
    return f;
}

// A segment of length 1 along z, given by its half, with radius 0.2 about it, so 1.4 from tip to
// tip.
GeometryPair::GeometryPtr Capsule(const std::shared_ptr<CoordinateFrame>& frame)
{
    auto line = std::make_shared<Geometry::SphereLine>(frame);
    line->radius = 0.2;
    line->halfAxis = {0, 0, 0.5};
    return line;
}

// Creating the pair and its first evaluation stay outside the timed loop. The frames never move,
// so each pass repeats the same case.
void Run(benchmark::State& state, const GeometryPair::GeometryPtr& a, const GeometryPair::GeometryPtr& b)
{
    auto pair = GeometryPair::Create(a, b);
    pair->EvaluateTracked();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pair->EvaluateTracked());
        benchmark::DoNotOptimize(pair->distance);
    }
}

void BM_PairSphereSphere(benchmark::State& state)
{
    // The centres are √2.74, about 1.655, apart, which leaves a gap of about 0.155 after the radii
    // 1 and 0.5.
    Run(state, Geometry::MakeBoundingSphere(Frame({0, 0, 0}), 1.0),
        Geometry::MakeBoundingSphere(Frame({1.2, 1.1, 0.3}), 0.5));
}
BENCHMARK(BM_PairSphereSphere);

void BM_PairSphereLineSphereLine(benchmark::State& state)
{
    // The parallel axes are about 0.583 apart and overlap along z, so the gap is about 0.183.
    Run(state, Capsule(Frame({0, 0, 0})), Capsule(Frame({0.3, 0.5, 0.1})));
}
BENCHMARK(BM_PairSphereLineSphereLine);

void BM_PairSpherePoint(benchmark::State& state)
{
    // The point is about 1.446 from the centre, outside the sphere by 0.446.
    Run(state, Geometry::MakeBoundingSphere(Frame({0, 0, 0}), 1.0),
        std::make_shared<Geometry::Point>(Frame({0.4, 1.2, -0.7})));
}
BENCHMARK(BM_PairSpherePoint);

}  // namespace
