// Contact faces: point and normal evaluation per face kind beside the bare kernel evaluation of the same face,
// and the containment test of a trimmed face; the kernel's point-in-face test prepared once per face beside
// the unprepared one, per face kind.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "contact/geometry/ContactGeometry.h"
#include "contact/topology/ContactBody.h"
#include "contact/topology/ContactFace.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/KernelSession.h"
#include "platform/geomkernel/FaceClassifier.h"

namespace {

using namespace Mekvora::Contact;

// The session record is built inside raw bytes that the struct owns. The member initialisers run
// before the constructor body, so the bytes exist when create_session receives them, and they must
// outlive each use of record and of currentKernelSession.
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
    // Built on the first call, so registering the benchmarks starts no kernel. The same session
    // then serves each later body and evaluation in this program run.
    static Session s;
    return s;
}

// Builds the solid for one entry of kinds. A name that matches no branch falls through to the
// sphere, which is how "general" gets its body.
RGK::Topols::Body makeBody(const std::string& kind)
{
    const auto& c = session().record->mainContext;
    RGK::Topols::Body b;
    if (kind == "plane") {
        ru::make_box(c, RGK::Math::LCS3D({0, 0, 0}), {1, 1, 1}, b);
    } else if (kind == "cylinder") {
        ru::make_cylinder(c, RGK::Math::LCS3D({0, 0, 0}), 0.5, 2.0, b);
    } else if (kind == "revolution") {
        ru::RgkCurves curves;
        ru::RgkIntervals intervals;
        const RGK::Math::Vector3D p[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
        // The three lines close a triangle in the xz plane: (0,0,0) to (1,0,0) to (0,0,1) and back
        // through the modulo. A full turn about z makes a cone of base radius 1 and height 1; the
        // third line lies on the axis itself. Each interval runs from 0 to the line's length, here
        // 1, √2 and 1.
        for (int i = 0; i < 3; ++i) {
            RGK::Geometry::Line l;
            RGK::Geometry::Line::CreateByTwoPoints(c, p[i], p[(i + 1) % 3], l);
            curves.push_back(l);
            intervals.emplace_back(0.0, p[i].DistanceTo(p[(i + 1) % 3]));
        }
        ru::RotationWireframeData wf;
        ru::make_rotate_with_wireframe_data(c, curves, intervals, {0, 0, 0}, {0, 0, 1}, std::nullopt,
                                            2 * std::numbers::pi, b, wf);
    } else if (kind == "extrusion") {
        RGK::Geometry::NURBSCurve spline;
        std::vector<double> knots;
        // A cubic through four points that wave about the x axis, so that the extruded side is
        // neither a plane nor a cylinder.
        RGK::Geometry::NURBSCurve::CreateCurveGlobalInt(c, {{0, 0, 0}, {1, 0.5, 0}, {2, -0.3, 0}, {3, 0.4, 0}}, {},
                                                        knots, spline, 3, false, 1e-6, false, 1);
        RGK::Math::Interval interval;
        // The wire must cover the whole spline, so its interval is asked from the curve and not
        // assumed to be 0 to 1.
        spline.GetInterval(interval);
        RGK::Topols::Body wire;
        ru::make_wire_body_from_curves(c, {spline}, {interval}, wire);
        ru::make_extrude_surface_from_wire(c, wire, {0, 0, 1}, 1.5, b);
    } else {
        ru::make_sphere(c, {0, 0, 0}, 1.0, b);
    }
    return b;
}

// The last face of the body: the curved one where there is one.
struct FaceUnderTest {
    // Chooses one face and gathers both views of it: the contact surface and the kernel face with
    // its parameter box.
    explicit FaceUnderTest(const std::string& kind)
    {
        body = Topology::MakeRGKBodyTopology(makeBody(kind), CoordinateFrame{});
        for (const auto& f : body->faces) {
            face = f;
            // Planes are passed over but remembered. A cylinder stops at its side face, while a
            // box has no curved face and ends with the last of its planes.
            if (f->geometry->Kind() != Geometry::GeometryKind::RGKPlane) {
                break;
            }
        }
        // The cast gives null for a geometry that is no parameterized surface; the point and
        // normal benchmark uses the result unchecked, so each kind must yield one.
        surface = std::dynamic_pointer_cast<Geometry::ParameterizedSurface>(face->geometry);
        kernelFace = body->faceMap.right.at(face);
        kernelFace.FindUVBox(box);
    }
    std::shared_ptr<Topology::ContactRGKBody> body;
    std::shared_ptr<Topology::ContactFace> face;
    std::shared_ptr<Geometry::ParameterizedSurface> surface;
    RGK::Topols::Face kernelFace;
    RGK::Math::UVBox box;
};

// The benchmark argument is an index into this table. A new kind needs a branch in makeBody and
// wider argument ranges in the registrations at the end.
const char* const kinds[] = {"plane", "cylinder", "revolution", "extrusion", "general"};

// The parameters move on a closed path between 0.1 and 0.9 of each range, so successive calls
// differ and stay off the face's borders.
void ContactFacePointNormal(benchmark::State& state)
{
    const FaceUnderTest f(kinds[state.range(0)]);
    const auto& r1 = f.surface->uRange;
    const auto& r2 = f.surface->vRange;
    double t = 0;
    for (auto _ : state) {
        t += 0.001;
        const double a = 0.5 + 0.4 * std::sin(t), b = 0.5 + 0.4 * std::cos(t);
        // An unbounded range, as a plane may have, has no length to scale by, so the fraction
        // itself is the parameter. A range of 0 to 2 turns a = 0.9 into 1.8, an unbounded one
        // leaves it 0.9.
        const double u = std::isfinite(r1.lo) ? r1.lo + a * (r1.hi - r1.lo) : a;
        const double v = std::isfinite(r2.lo) ? r2.lo + b * (r2.hi - r2.lo) : b;
        benchmark::DoNotOptimize(f.surface->LocalPointAt(u, v));
        benchmark::DoNotOptimize(f.surface->LocalNormalAt(u, v));
    }
    state.SetLabel(kinds[state.range(0)]);
}

void KernelFacePointNormal(benchmark::State& state)
{
    const FaceUnderTest f(kinds[state.range(0)]);
    const auto& c = session().record->mainContext;
    // The surface is fetched once, so the loop times the two evaluations and not the lookup.
    const RGK::Geometry::Surface s = f.kernelFace.GetSurface();
    const auto& U = f.box.GetU();
    const auto& V = f.box.GetV();
    double t = 0;
    RGK::Math::Vector3D p, n;
    for (auto _ : state) {
        t += 0.001;
        // The same fractions as in ContactFacePointNormal, here scaled by the kernel's parameter
        // box of the face.
        const double u = U.GetStart() + (0.5 + 0.4 * std::sin(t)) * U.GetLength();
        const double v = V.GetStart() + (0.5 + 0.4 * std::cos(t)) * V.GetLength();
        s.EvaluatePoint(c, u, v, p);
        s.EvaluateNormal(c, u, v, n);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(n);
    }
    state.SetLabel(kinds[state.range(0)]);
}

void ContactFaceContainment(benchmark::State& state)
{
    FaceUnderTest f("cylinder");
    for (const auto& face : f.body->faces) {
        // Replaces the chosen face by the last one whose containment is left to the kernel. Only
        // f.face changes; surface, kernelFace and box still describe the earlier face and are not
        // used below.
        if (face->containmentMode == Topology::ContactFace::KernelDecides) {
            f.face = face;
        }
    }
    double t = 0;
    for (auto _ : state) {
        t += 0.001;
        // The query runs round a circle of radius 0.3 about the parameter origin.
        benchmark::DoNotOptimize(f.face->ContainsParameters(0.3 * std::sin(t), 0.3 * std::cos(t)));
    }
}

// Points of the face's surface over the middle of its parameter box, classified by the kernel: range 0
// unprepared (a projection and a boundary classifier per call), 1 prepared once.
void KernelFaceCheckPoint(benchmark::State& state)
{
    const FaceUnderTest f(kinds[state.range(0)]);
    const auto& c = session().record->mainContext;
    const RGK::Geometry::Surface s = f.kernelFace.GetSurface();
    std::vector<RGK::Math::Vector3D> points;
    for (int i = 0; i < 64; ++i) {
        const double u = f.box.GetU().GetStart() + (0.5 + 0.4 * std::sin(i)) * f.box.GetU().GetLength();
        const double v = f.box.GetV().GetStart() + (0.5 + 0.4 * std::cos(i)) * f.box.GetV().GetLength();
        // emplace_back returns the new element, and the kernel writes the point straight into it.
        s.EvaluatePoint(c, u, v, points.emplace_back());
    }
    RGK::Topols::FaceClassifier classifier;
    // Prepared ahead of the loop in both modes, so its cost is in neither time. The tolerance
    // equals that of the unprepared call, so both answer the same question.
    RGK::Topols::FaceClassifier::Prepare(c, f.kernelFace, 1e-6, classifier);
    const bool prepared = state.range(1) == 1;
    std::size_t i = 0;
    int result = 0;
    for (auto _ : state) {
        // The index wraps after 64 points, so no evaluation of the surface falls into the timed
        // part.
        const auto& p = points[i++ % points.size()];
        if (prepared)
            classifier.CheckPoint(p, result);
        else
            f.kernelFace.CheckPoint(c, p, 1e-6, result);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(std::string(kinds[state.range(0)]) + (prepared ? " prepared" : " unprepared"));
}

}  // namespace

// Ten runs: the first argument picks the kind, the second the unprepared (0) or prepared (1) test.
BENCHMARK(KernelFaceCheckPoint)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});
// DenseRange includes its upper end, so 0 to 4 covers the five kinds.
BENCHMARK(ContactFacePointNormal)->DenseRange(0, 4);
BENCHMARK(KernelFacePointNormal)->DenseRange(0, 4);
BENCHMARK(ContactFaceContainment);
