/*
 * Classifies kernel faces and curves by sampling them, then builds the matching contact geometry.
 * For a face, ClassifySurface picks a kind from a ten by ten grid over the parameter box, and
 * MakeFaceGeometry runs that kind's builders in order until one gives a geometry.
 * FaceFillsParameterBox then decides whether the parameter range alone can answer containment,
 * which is recorded on the contact face. Curves take a shorter path: IsStraightCurve chooses
 * between a line and a general curve. A failed kernel query while sampling comes back as an
 * invalid result, which the two Make functions turn into a null pointer.
 */
#include "contact/geometry/FaceGeometry.h"

#include <cmath>

#include "contact/geometry/KernelAccess.h"
#include "contact/geometry/RGKCurve.h"
#include "contact/geometry/RGKSurface.h"
#include "contact/geometry/SweptFaces.h"
#include "contact/topology/ContactEdge.h"
#include "contact/topology/ContactFace.h"

namespace Mekvora::Contact::Geometry {

namespace {

// Absolute tolerance for points, tangents and curvature lengths alike; it does not scale with the
// size of the model.
constexpr double Slack = 1e-8;

// Compares component by component, not by distance: (1, 0, 0) matches (1, 0, 5e-9) but not (1, 0,
// 2e-8).
bool Same(const RGK::Math::Vector3D& a, const RGK::Math::Vector3D& b)
{
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > Slack) {
            return false;
        }
    }
    return true;
}

// Curvature vectors at two parameters of one iso-curve: lengths agreeing and the first not exactly zero.
bool CircleSample(const RGK::Common::Context& c, const RGK::Geometry::Curve& curve, double t0, double t1, bool& ok)
{
    RGK::Math::Vector3D k0, k1;
    if (curve.EvaluateCurvature(c, t0, k0) || curve.EvaluateCurvature(c, t1, k1)) {
        // The flag is only ever cleared here, so one failed evaluation still shows after later
        // samples succeed.
        ok = false;
        return false;
    }
    const double l0 = k0.Length();
    // A straight line has equal curvature at both ends too, namely zero, so the second test keeps
    // lines from passing as circles. A circle of radius 2 gives 0.5 at both parameters and passes.
    return std::abs(l0 - k1.Length()) <= Slack && l0 != 0.0;
}

// A failed planarity query counts as not planar and does not invalidate the classification, unlike
// a failed curvature in CircleSample.
bool PlanarSample(const RGK::Common::Context& c, const RGK::Geometry::Curve& curve)
{
    RGK::Geometry::Curve::PlanarityReport report;
    if (curve.IsPlanar(c, RGK::Geometry::Curve::PlanarityData(true, 0), report) != RGK::Common::Success) {
        return false;
    }
    return report.GetType() == 1 || report.GetType() == 2;
}

}  // namespace

// Each property starts out true and one contradicting sample clears it for good, so the kind rests
// on what held at all the tested samples. The result is invalid when a point, tangent, curvature
// or iso-curve cannot be evaluated.
SurfaceClass ClassifySurface(const RGK::Common::Context& c, const RGK::Geometry::Surface& surface,
                             const RGK::Math::UVBox& box)
{
    const RGK::Math::Interval& U = box.GetU();
    const RGK::Math::Interval& V = box.GetV();
    const double du = U.GetLength() / 10, dv = V.GetLength() / 10;
    bool constTangentU = true, constTangentV = true, circlesAlongU = true, circlesAlongV = true;
    bool planarUCurves = true, planarVCurves = true;
    bool ok = true;
    for (int i = 0; i < 10 && ok; ++i) {
        const double ui = U.GetStart() + i * du, vi = V.GetStart() + i * dv;
        // Cu holds u fixed and runs along v; Cv holds v fixed and runs along u. Circles along u
        // are therefore looked for on Cv, and circles along v on Cu.
        RGK::Geometry::Curve Cu, Cv;
        if (surface.MakeCurveUIsoparam(c, ui, Cu) || surface.MakeCurveVIsoparam(c, vi, Cv)) {
            return {};
        }
        for (int j = 0; j < 10; ++j) {
            const double vj = V.GetStart() + j * dv;
            RGK::Math::Vector3D tu0, tv0, tu1, tv1;
            // The tangents are compared across the diagonal of a grid cell, so one comparison
            // covers a step in u and a step in v. At index 9 the far corner reaches the end of the
            // box.
            if (surface.EvaluateTangentU(c, ui, vj, tu0) || surface.EvaluateTangentV(c, ui, vj, tv0) ||
                surface.EvaluateTangentU(c, ui + du, vj + dv, tu1) ||
                surface.EvaluateTangentV(c, ui + du, vj + dv, tv1)) {
                return {};
            }
            constTangentU = constTangentU && Same(tu0, tu1);
            constTangentV = constTangentV && Same(tv0, tv1);

            RGK::Math::Vector3D a, b;
            if (Cv.EvaluatePoint(c, U.GetStart(), a) || Cv.EvaluatePoint(c, U.GetCenter(), b)) {
                return {};
            }
            // An iso-curve whose start and middle coincide has shrunk to a point, as at a sphere's
            // pole, and says nothing about circles. The cell is skipped without clearing a flag;
            // the tangent comparison above has already counted.
            if (Same(a, b)) {
                continue;
            }
            // The sample is taken before it is combined with the flag, so a kernel failure still
            // reaches ok after circlesAlongU has turned false.
            const bool circleU = CircleSample(c, Cv, U.GetStart() + j * du, U.GetStart() + (j + 1) * du, ok);
            circlesAlongU = circlesAlongU && circleU;
            planarUCurves = planarUCurves && PlanarSample(c, Cu);
            if (Cu.EvaluatePoint(c, V.GetStart(), a) || Cu.EvaluatePoint(c, V.GetCenter(), b)) {
                return {};
            }
            if (Same(a, b)) {
                continue;
            }
            const bool circleV = CircleSample(c, Cu, V.GetStart() + j * dv, V.GetStart() + (j + 1) * dv, ok);
            circlesAlongV = circlesAlongV && circleV;
            planarVCurves = planarVCurves && PlanarSample(c, Cv);
        }
    }
    if (!ok) {
        return {};
    }
    // The order of the tests matters, as the kinds overlap. A cylinder with circles along u and
    // straight lines along v also meets the conditions of RGKRevolution0 and RGKExtrusion1, so the
    // cylinder tests come first. A sphere has circles in both directions and no constant tangent,
    // matches no branch and stays RGKSurface.
    std::int32_t kind = GeometryKind::RGKSurface;
    if (constTangentU && constTangentV) {
        kind = GeometryKind::RGKPlane;
    } else if (circlesAlongU && constTangentV) {
        kind = GeometryKind::RGKCylinder0;
    } else if (circlesAlongV && constTangentU) {
        kind = GeometryKind::RGKCylinder1;
    } else if (circlesAlongU && !circlesAlongV && planarUCurves) {
        kind = GeometryKind::RGKRevolution0;
    } else if (!circlesAlongU && circlesAlongV && planarVCurves) {
        kind = GeometryKind::RGKRevolution1;
    } else if (constTangentU) {
        kind = GeometryKind::RGKExtrusion0;
    } else if (constTangentV) {
        kind = GeometryKind::RGKExtrusion1;
    }
    return {true, kind};
}

// Tells three outcomes apart: an invalid result for a failed query, valid but not filling, and
// valid and filling. It fills when the sampled points on all four sides of the box lie on outer
// edges of the face.
FillResult FaceFillsParameterBox(const RGK::Common::Context& c, const RGK::Topols::Face& face,
                                 const RGK::Geometry::Surface& surface, const RGK::Math::UVBox& box)
{
    std::vector<RGK::Topols::Loop> loops;
    if (face.GetLoops(loops) != RGK::Common::Success) {
        return {};
    }
    for (const auto& loop : loops) {
        if (loop.GetLoopType() == 4) {
            return {true, false};
        }
    }
    const RGK::Math::Interval& U = box.GetU();
    const RGK::Math::Interval& V = box.GetV();
    struct Side {
        bool uIso;
        double at;
    };
    const Side sides[] = {{true, U.GetStart()}, {true, U.GetEnd()}, {false, V.GetStart()}, {false, V.GetEnd()}};
    std::vector<RGK::Topols::Edge> outer;
    if (face.FindOuterEdges(outer) != RGK::Common::Success) {
        return {};
    }
    for (const Side& side : sides) {
        RGK::Geometry::Curve iso;
        if ((side.uIso ? surface.MakeCurveUIsoparam(c, side.at, iso) : surface.MakeCurveVIsoparam(c, side.at, iso))) {
            return {};
        }
        const RGK::Math::Interval& run = side.uIso ? V : U;
        // Samples begin at the start of the side and stop one step short of its end: a run from 0
        // to 5 is tested at 0, 0.5 and so on up to 4.5.
        for (int k = 0; k < 10; ++k) {
            RGK::Math::Vector3D p;
            if (iso.EvaluatePoint(c, run.GetStart() + k * run.GetLength() / 10, p)) {
                return {};
            }
            bool onEdge = false;
            for (const auto& edge : outer) {
                int result = 0;
                if (edge.CheckPoint(c, p, c.GetLinearPrecision(), result)) {
                    return {};
                }
                // One matching edge is enough; a point that matches none settles the answer for
                // the whole face.
                if (result == 1) {
                    onEdge = true;
                    break;
                }
            }
            if (!onEdge) {
                return {true, false};
            }
        }
    }
    return {true, true};
}

// Returns null when the box, the classification, every builder in the chain or the fill test
// fails.
std::unique_ptr<ParameterizedSurface> MakeFaceGeometry(const std::shared_ptr<Topology::ContactFace>& face,
                                                       const RGK::Topols::Face& kernelFace)
{
    const RGK::Common::Context c = KernelContext();
    RGK::Math::UVBox box;
    if (kernelFace.FindUVBox(box) != RGK::Common::Success) {
        return nullptr;
    }
    const bool orientation = kernelFace.GetOrientation();
    const RGK::Geometry::Surface surface = kernelFace.GetSurface();
    using FacePtr = std::shared_ptr<Topology::ContactFace>;
    const SurfaceClass cls = ClassifySurface(c, surface, box);
    // Besides rejecting failures, the bounds protect the table lookup below, which has one chain
    // for each kind from RGKPlane to RGKCylinder1.
    if (!cls.valid || cls.kind < GeometryKind::RGKPlane || cls.kind > GeometryKind::RGKCylinder1) {
        return nullptr;
    }
    // Each kind tries its own builder first, then the next more general form.
    using Builder = std::unique_ptr<ParameterizedSurface> (*)(const FacePtr&, const RGK::Topols::Face&,
                                                              const RGK::Math::UVBox&, bool);
    // The lambdas capture nothing, so they convert to plain function pointers, and the spelled-out
    // return type makes each one match Builder whatever pointer type FromFace returns.
    const Builder plane = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                             bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKPlane::FromFace(f, k.GetSurface(), b, o);
    };
    const Builder general = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                               bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKSurface::FromFace(f, k.GetSurface(), b, o);
    };
    const Builder extrusion0 = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                                  bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKExtrusion<0>::FromFace(f, k, b, o);
    };
    const Builder extrusion1 = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                                  bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKExtrusion<1>::FromFace(f, k, b, o);
    };
    const Builder revolution0 = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                                   bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKRevolution<0>::FromFace(f, k, b, o);
    };
    const Builder revolution1 = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                                   bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKRevolution<1>::FromFace(f, k, b, o);
    };
    const Builder cylinder0 = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                                 bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKCylinder<0>::FromFace(f, k, b, o);
    };
    const Builder cylinder1 = [](const FacePtr& f, const RGK::Topols::Face& k, const RGK::Math::UVBox& b,
                                 bool o) -> std::unique_ptr<ParameterizedSurface> {
        return RGKCylinder<1>::FromFace(f, k, b, o);
    };
    // Entries must stay in the order of the kind codes. A cylinder falls back to a revolution
    // about the same circles, then to an extrusion along its constant tangent, which is why
    // cylinder0 pairs with extrusion1 and cylinder1 with extrusion0. A plane has no fallback.
    const std::vector<Builder> chains[] = {
        {plane},                                        // 4
        {general},                                      // 5
        {extrusion0, general},                          // 6
        {extrusion1, general},                          // 7
        {revolution0, general},                         // 8
        {revolution1, general},                         // 9
        {cylinder0, revolution0, extrusion1, general},  // 10
        {cylinder1, revolution1, extrusion0, general},  // 11
    };
    std::unique_ptr<ParameterizedSurface> geometry;
    // Kind 10, for example, gives index 10 - 4 = 6, the cylinder0 chain.
    for (const Builder build : chains[cls.kind - GeometryKind::RGKPlane]) {
        geometry = build(face, kernelFace, box, orientation);
        if (geometry) {
            break;
        }
    }
    if (!geometry) {
        return nullptr;
    }
    geometry->RebuildSolver();
    geometry->uRange = RangeOfInterval(box.GetU());
    geometry->vRange = RangeOfInterval(box.GetV());
    const FillResult fill = FaceFillsParameterBox(c, kernelFace, surface, box);
    // A failed fill test discards a geometry that was already built, whereas a face that merely
    // does not fill its box keeps it.
    if (!fill.valid) {
        return nullptr;
    }
    // The mode is changed only after the last step that can fail, so a null return leaves it as it
    // was here.
    if (fill.fills && face) {
        face->containmentMode = Topology::ContactFace::RangeDecides;
    }
    return geometry;
}

// Compares tangents at neighbouring samples, not all against the first, so each step may differ by
// up to Slack.
StraightResult IsStraightCurve(const RGK::Common::Context& c, const RGK::Geometry::Curve& curve,
                               const RGK::Math::Interval& interval)
{
    // An infinite interval is sampled over a length of 100, in steps of 10; one of length 5 uses
    // steps of 0.5.
    const double a = interval.GetType() == RGK::Math::Interval::Infinite ? 100.0 : interval.GetLength();
    const double step = a / 10;
    for (int k = 0; k < 10; ++k) {
        RGK::Math::Vector3D t0, t1;
        if (curve.EvaluateTangent(c, interval.GetStart() + k * step, t0) ||
            curve.EvaluateTangent(c, interval.GetStart() + (k + 1) * step, t1)) {
            return {};
        }
        if (!Same(t0, t1)) {
            return {true, false};
        }
    }
    return {true, true};
}

std::unique_ptr<ParameterizedCurve> MakeCurveGeometry(const std::shared_ptr<Topology::ContactEdge>& edge,
                                                      const RGK::Geometry::Curve& curve,
                                                      const RGK::Math::Interval& interval)
{
    const StraightResult s = IsStraightCurve(KernelContext(), curve, interval);
    // Failure to evaluate is not taken as curved: no geometry is made at all.
    if (!s.valid) {
        return nullptr;
    }
    std::unique_ptr<ParameterizedCurve> geometry;
    if (s.straight) {
        geometry = RGKLine::FromEdge(edge, curve, interval);
    } else {
        geometry = RGKCurve::FromEdge(edge, curve, interval);
    }
    // The chosen builder may return null, and there is no second attempt with the other form.
    if (geometry) {
        geometry->RebuildSolver();
    }
    return geometry;
}

}  // namespace Mekvora::Contact::Geometry
