// Geometry kernel layer: faceting with a side-length limit, distance between solids, and mass
// properties of a Boolean union.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/geomkernel/Generators.h"
#include "platform/geomkernel/Utils.h"

namespace {

using namespace RGK;

Common::Context context()
{
    Common::Session session;
    Common::Instance::CreateSession(Common::Instance::CreateSessionData(), session);
    Common::Context c;
    session.CreateMainContext(c);
    return c;
}

// A prism over a regular 62-gon: 62 sides and two caps, 64 faces.
Topols::Body prism64(const Common::Context& c, const Math::Vector3D& base)
{
    const int n = 62;
    Geometry::Plane plane;
    Geometry::Plane::CreateByNormalAndPoint(c, {0, 0, 1}, base, plane);
    Generators::SheetBodyCreator::SurfaceData data(0, plane, true);
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
        const Math::Vector3D p0 = base + Math::Vector3D(std::cos(a0), std::sin(a0), 0);
        const Math::Vector3D p1 = base + Math::Vector3D(std::cos(a1), std::sin(a1), 0);
        Geometry::Line line;
        Geometry::Line::CreateByTwoPoints(c, p0, p1, line);
        data.AddCurveData(line, Math::Interval(0, p0.DistanceTo(p1)), true);
    }
    Generators::BodyReport sheet, solid;
    Generators::SheetBodyCreator::Create(c, data, sheet);
    Generators::Extrusion::Run(c, {0, sheet.GetBody(), {0, 0, 1}, 2.0}, solid);
    return solid.GetBody();
}

void BM_FacetSolid64FacesAtSideLength(benchmark::State& state)
{
    const Common::Context c = context();
    const Topols::Body body = prism64(c, {0, 0, 0});
    const double side = 1.0 / static_cast<double>(state.range(0));
    std::size_t faces = 0;
    for (auto _ : state) {
        Generators::Faceter::Data data(Mesh::FacetData(0.01, 0.2, 0.0), body);
        data.SetMeshMode(1);
        data.SetSideLengthTolerance(side);
        Generators::Faceter::Report report;
        if (Generators::Faceter::Create(c, data, report) != Common::Success)
            state.SkipWithError("faceting failed");
        faces = report.GetMesh().GetFaceCount();
        benchmark::DoNotOptimize(faces);
    }
    state.counters["triangles"] = static_cast<double>(faces);
    state.SetLabel("side " + std::to_string(side));
}
BENCHMARK(BM_FacetSolid64FacesAtSideLength)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_DistanceBetweenTwoSolids(benchmark::State& state)
{
    const Common::Context c = context();
    const Topols::Body a = prism64(c, {0, 0, 0});
    Geometry::Sphere s;
    Geometry::Sphere::Create(c, Math::LCS3D({3.2, 0.7, 1.3}), 0.8, s);
    Generators::BodyReport sphere;
    Generators::PrimitiveGenerator::CreateSphere(c, {0, s}, sphere);
    // Meshed first, as the program's solids are when they are drawn.
    for (const auto& b : {a, sphere.GetBody()}) {
        Generators::Faceter::Report r;
        Generators::Faceter::Create(c, Generators::Faceter::Data(Mesh::FacetData(0.01, 0.2, 0.0), b), r);
    }
    for (auto _ : state) {
        Utils::DistanceCalculator::Report report;
        Utils::DistanceCalculator::FindGlobal(
            c, {Utils::DistanceCalculator::Entity(a), Utils::DistanceCalculator::Entity(sphere.GetBody()), 1e-7},
            report);
        benchmark::DoNotOptimize(report.distance);
    }
}
BENCHMARK(BM_DistanceBetweenTwoSolids)->Unit(benchmark::kMillisecond);

void BM_MassPropertiesOfABooleanUnion(benchmark::State& state)
{
    const Common::Context c = context();
    Generators::BodyReport box, cyl, u;
    Generators::PrimitiveGenerator::CreateBox(c, {0, Math::LCS3D({-1, -1, 0}), {2, 2, 1}}, box);
    Geometry::Cylinder cs;
    Geometry::Cylinder::Create(c, Math::LCS3D({0.5, 0.3, -0.5}), 0.7, cs);
    Generators::PrimitiveGenerator::CreateCylinder(c, {0, cs, 0.0, 3.0}, cyl);
    Generators::Boolean::Run(c, {0, box.GetBody(), cyl.GetBody(), Generators::Boolean::Function::Unite}, u);
    for (auto _ : state) {
        Math::MassInertialProperties p;
        Topols::Part::EvaluateMassInertialProperties(c, u.GetBody(), 7800.0, Mesh::FacetData(), p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_MassPropertiesOfABooleanUnion)->Unit(benchmark::kMicrosecond);

void BM_BooleanUnionThenMassProperties(benchmark::State& state)
{
    const Common::Context c = context();
    Generators::BodyReport box, cyl;
    Generators::PrimitiveGenerator::CreateBox(c, {0, Math::LCS3D({-1, -1, 0}), {2, 2, 1}}, box);
    Geometry::Cylinder cs;
    Geometry::Cylinder::Create(c, Math::LCS3D({0.5, 0.3, -0.5}), 0.7, cs);
    Generators::PrimitiveGenerator::CreateCylinder(c, {0, cs, 0.0, 3.0}, cyl);
    for (auto _ : state) {
        Generators::BodyReport u;
        Generators::Boolean::Run(c, {0, box.GetBody(), cyl.GetBody(), Generators::Boolean::Function::Unite}, u);
        Math::MassInertialProperties p;
        Topols::Part::EvaluateMassInertialProperties(c, u.GetBody(), 7800.0, Mesh::FacetData(), p);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_BooleanUnionThenMassProperties)->Unit(benchmark::kMillisecond);

}  // namespace
