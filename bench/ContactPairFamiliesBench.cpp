// The searched geometry pairs on kernel faces and edges: per family, the time of one warm tracked evaluation
// (the local search from the previous answer) and of one start search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "contact/geometry/Point.h"
#include "contact/geometry/SuperEllipsoid.h"
#include "contact/pairs/PairDispatch.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"

namespace {

using namespace Mekvora::Contact;
using GeometryPair::GeometryPtr;
namespace Kind = Geometry::GeometryKind;

// Builds all geometries once and keeps them for the whole run. The three bodies are held beside
// the geometries picked from them, so the topologies stay alive while pairs use their faces and
// edges.
struct Scene {
    Scene()
    {
        record = ru::create_session(storage.get());
        currentKernelSession = record;
        const auto& c = record->mainContext;
        RGK::Topols::Body b;
        ru::make_cylinder(c, RGK::Math::LCS3D({0, 0, -1}), 1.0, 2.0, b);
        cylinder = Topology::MakeRGKBodyTopology(b, CoordinateFrame{});
        RGK::Topols::Body s;
        ru::make_sphere(c, {1.5, 0.2, 1.6}, 0.4, s);
        ball = Topology::MakeRGKBodyTopology(s, CoordinateFrame{});
        RGK::Topols::Body box;
        ru::make_box(c, RGK::Math::LCS3D({-2, -2, 2.5}), {4, 4, 1}, box);
        slab = Topology::MakeRGKBodyTopology(box, CoordinateFrame{});
        // Either of the two cylinder kinds is accepted as the side face.
        for (const auto& f : cylinder->faces)
            if (f->geometry->Kind() == Kind::RGKCylinder0 || f->geometry->Kind() == Kind::RGKCylinder1)
                side = f->geometry;
        for (const auto& [k, e] : cylinder->edgeMap.left)
            if (e->geometry->Kind() == Kind::RGKCurve && e->geometry->PointAt(0.1).z > 0)
                rim = e->geometry;
        for (const auto& f : slab->faces)
            if (f->geometry->Kind() == Kind::RGKPlane && f->geometry->Placement().origin.z < 10 &&
                dynamic_cast<const Geometry::ParameterizedSurface&>(*f->geometry).NormalAt(0, 0).z < -0.5)
                bottom = f->geometry;
        sphereFace = ball->faces.front()->geometry;
        auto frame = std::make_shared<CoordinateFrame>();
        // The centre is about 1.603 from the cylinder's axis, so a gap of about 0.303 is left
        // after the radii 1 and 0.3.
        frame->origin = {1.6, 0.1, 0.2};
        sphere = Geometry::MakeBoundingSphere(frame, 0.3);
        auto far = std::make_shared<CoordinateFrame>();
        far->origin = {0.3, 0.2, 2.0};
        auto e = std::make_shared<Geometry::SuperEllipsoid>(Kind::SuperEllipsoid, far);
        e->semiAxes = {0.3, 0.4, 0.2};
        e->exponentU = e->exponentV = 1;
        // Called once the axes and exponents are set, so the solver is rebuilt with these values
        // in place.
        e->RebuildSolver();
        ellipsoid = e;
    }
    std::unique_ptr<unsigned char[]> storage{new unsigned char[sizeof(KernelSession)]};
    KernelSession* record = nullptr;
    std::shared_ptr<Topology::ContactRGKBody> cylinder, ball, slab;
    GeometryPtr side, rim, bottom, sphereFace, sphere, ellipsoid;
};

Scene& scene()
{
    // The first benchmark to ask builds the scene, while its arguments are evaluated and so before
    // its timed loop.
    static Scene s;
    return s;
}

// The first evaluation, outside the loop, leaves the pair with an answer to start from. Nothing
// moves afterwards, so each timed pass searches from the answer to the same position.
void Warm(benchmark::State& state, const GeometryPtr& a, const GeometryPtr& b)
{
    auto pair = GeometryPair::Create(a, b);
    pair->EvaluateTracked();
    for (auto _ : state) {
        benchmark::DoNotOptimize(pair->EvaluateTracked());
        benchmark::DoNotOptimize(pair->distance);
    }
}

// Repeats the start search on one pair. No tracked evaluation is made, so the refinement that
// follows a start is not part of the time.
void Start(benchmark::State& state, const GeometryPtr& a, const GeometryPtr& b)
{
    auto pair = GeometryPair::Create(a, b);
    for (auto _ : state)
        benchmark::DoNotOptimize(pair->FindStartPoint());
}

// Surface and curve: a kernel sphere face against a rim circle.
void BM_PairSurfaceCurveWarm(benchmark::State& s) { Warm(s, scene().sphereFace, scene().rim); }
// Shares the operands and their order with the warm run, so the two times can be compared; the
// pairs below do the same.
void BM_PairSurfaceCurveStart(benchmark::State& s) { Start(s, scene().sphereFace, scene().rim); }
// Surface and surface: a kernel plane face against a kernel sphere face.
void BM_PairSurfaceSurfaceWarm(benchmark::State& s) { Warm(s, scene().bottom, scene().sphereFace); }
void BM_PairSurfaceSurfaceStart(benchmark::State& s) { Start(s, scene().bottom, scene().sphereFace); }
// Surface and sphere: a kernel sphere face against an analytic sphere.
void BM_PairSurfaceSphereWarm(benchmark::State& s) { Warm(s, scene().sphereFace, scene().sphere); }
void BM_PairSurfaceSphereStart(benchmark::State& s) { Start(s, scene().sphereFace, scene().sphere); }
// Sweep face and sphere in closed form, sweep face and convex surface by the profile search.
void BM_PairCylinderSphereWarm(benchmark::State& s) { Warm(s, scene().side, scene().sphere); }
void BM_PairCylinderConvexWarm(benchmark::State& s) { Warm(s, scene().side, scene().ellipsoid); }
void BM_PairCylinderConvexStart(benchmark::State& s) { Start(s, scene().side, scene().ellipsoid); }

BENCHMARK(BM_PairSurfaceCurveWarm);
BENCHMARK(BM_PairSurfaceCurveStart);
BENCHMARK(BM_PairSurfaceSurfaceWarm);
BENCHMARK(BM_PairSurfaceSurfaceStart);
BENCHMARK(BM_PairSurfaceSphereWarm);
BENCHMARK(BM_PairSurfaceSphereStart);
// This pair is solved in closed form and is registered for the warm run only.
BENCHMARK(BM_PairCylinderSphereWarm);
BENCHMARK(BM_PairCylinderConvexWarm);
BENCHMARK(BM_PairCylinderConvexStart);

}  // namespace
