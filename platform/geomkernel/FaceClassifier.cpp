/*
 * Tests whether a 3D point lies on a trimmed face, within a tolerance. Preparation caches the
 * face's surface, its parameter bounds and either the elementary shape or a grid of sample points,
 * and publishes that state only once it is complete. Each query then projects the point to surface
 * parameters, rejects it if it is too far from the surface, and classifies the parameters against
 * the face's boundary. A classifier whose preparation has not succeeded answers queries with
 * EmptyObject.
 */
#include "platform/geomkernel/FaceClassifier.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <ElSLib.hxx>
#include <Extrema_GenLocateExtPS.hxx>
#include <Extrema_POnSurf.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <limits>
#include <vector>

namespace RGK::Topols {

namespace {

constexpr int gridSize = 12;

struct Sample {
    gp_Pnt point;
    double u;
    double v;
};

}  // namespace

struct FaceClassifier::Impl {
    Impl(const TopoDS_Face& f, double asked, double tol)
        : face(f), askedTolerance(asked), tolerance(tol), boundary(f, tol)
    {
    }

    // The surface parameters of the surface point nearest to p; false when no projection was found.
    bool Project(const gp_Pnt& p, double& u, double& v, double& squareDistance) const
    {
        // The elementary surfaces have closed-form parameters, so they need no search and cannot
        // fail here; only the default branch can return false.
        switch (type) {
        case GeomAbs_Plane: ElSLib::Parameters(plane, p, u, v); break;
        case GeomAbs_Cylinder: ElSLib::Parameters(cylinder, p, u, v); break;
        case GeomAbs_Cone: ElSLib::Parameters(cone, p, u, v); break;
        case GeomAbs_Sphere: ElSLib::Parameters(sphere, p, u, v); break;
        case GeomAbs_Torus: ElSLib::Parameters(torus, p, u, v); break;
        default: return ProjectBySamples(p, u, v, squareDistance);
        }
        squareDistance = surface->Value(u, v).SquareDistance(p);
        return true;
    }

    // From the nearest sample by the kernel's local search (an adaptor per call: the adaptor's evaluation
    // cache is not shared between threads); the kernel's full projection when that fails.
    bool ProjectBySamples(const gp_Pnt& p, double& u, double& v, double& squareDistance) const
    {
        const Sample* best = nullptr;
        // Starting at infinity lets the first finite distance win; on a tie the earlier sample
        // stays.
        double nearest = std::numeric_limits<double>::infinity();
        for (const Sample& s : samples) {
            const double d = s.point.SquareDistance(p);
            if (d < nearest) {
                nearest = d;
                best = &s;
            }
        }
        if (best) {
            GeomAdaptor_Surface adaptor(surface, u1, u2, v1, v2);
            Extrema_GenLocateExtPS local(adaptor);
            local.Perform(p, best->u, best->v, Standard_True);
            // The local search can converge to a worse extremum, so its answer counts only if it
            // is at least as near as the sample it started from.
            if (local.IsDone() && local.SquareDistance() <= nearest) {
                local.Point().Parameter(u, v);
                squareDistance = local.SquareDistance();
                return true;
            }
        }
        // This searches the whole surface, not just the face's parameter bounds, so the result may
        // lie outside the face; the boundary test settles that later.
        GeomAPI_ProjectPointOnSurf projection(p, surface);
        if (projection.NbPoints() == 0)
            return false;
        projection.LowerDistanceParameters(u, v);
        const double d = projection.LowerDistance();
        squareDistance = d * d;
        return true;
    }

    TopoDS_Face face;
    double askedTolerance;
    // The effective tolerance, never below the context's linear precision: asking for 1e-9 with a
    // precision of 1e-7 gives 1e-7 here, while askedTolerance keeps 1e-9 for GetTolerance.
    double tolerance;
    BRepTopAdaptor_FClass2d boundary;
    Handle(Geom_Surface) surface;
    // Selects which one of the shapes below is filled in; the others stay default-constructed and
    // must not be read.
    GeomAbs_SurfaceType type = GeomAbs_OtherSurface;
    gp_Pln plane;
    gp_Cylinder cylinder;
    gp_Cone cone;
    gp_Sphere sphere;
    gp_Torus torus;
    double u1 = 0, u2 = 0, v1 = 0, v2 = 0;
    // Filled only for surfaces without a closed-form case, and empty otherwise.
    std::vector<Sample> samples;
};

Common::Result FaceClassifier::Prepare(const Common::Context& c, const Face& face, double tolerance,
                                       FaceClassifier& classifier)
{
    // Dropping the old state first means a failed call leaves the classifier empty rather than
    // still answering for the previous face.
    classifier.impl.reset();
    if (face.IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const TopoDS_Face& f = TopoDS::Face(face.impl()->shape);
        auto impl = std::make_shared<Impl>(f, tolerance, std::max(tolerance, c.GetLinearPrecision()));
        // The surface comes back with the face's location applied, so query points are compared in
        // the same space as the placed face.
        impl->surface = BRep_Tool::Surface(f);
        if (impl->surface.IsNull())
            return Common::Failure;
        BRepTools::UVBounds(f, impl->u1, impl->u2, impl->v1, impl->v2);
        GeomAdaptor_Surface adaptor(impl->surface, impl->u1, impl->u2, impl->v1, impl->v2);
        impl->type = adaptor.GetType();
        switch (impl->type) {
        case GeomAbs_Plane: impl->plane = adaptor.Plane(); break;
        case GeomAbs_Cylinder: impl->cylinder = adaptor.Cylinder(); break;
        case GeomAbs_Cone: impl->cone = adaptor.Cone(); break;
        case GeomAbs_Sphere: impl->sphere = adaptor.Sphere(); break;
        case GeomAbs_Torus: impl->torus = adaptor.Torus(); break;
        default:
            impl->samples.reserve(gridSize * gridSize);
            for (int i = 0; i < gridSize; ++i) {
                // Samples sit at cell centres, off the edges of the bounds: a range of 0 to 12
                // gives 0.5, 1.5, up to 11.5.
                const double u = impl->u1 + (impl->u2 - impl->u1) * (i + 0.5) / gridSize;
                for (int j = 0; j < gridSize; ++j) {
                    const double v = impl->v1 + (impl->v2 - impl->v1) * (j + 0.5) / gridSize;
                    impl->samples.push_back({adaptor.Value(u, v), u, v});
                }
            }
            break;
        }
        classifier.impl = std::move(impl);
        return Common::Success;
    });
}

double FaceClassifier::GetTolerance() const { return impl ? impl->askedTolerance : 0.0; }

Common::Result FaceClassifier::CheckPoint(const Math::Vector3D& point, int& result) const
{
    if (!impl)
        return Common::EmptyObject;
    return occ::guarded([&] {
        double u = 0, v = 0, squareDistance = 0;
        // Distances are compared squared: with a tolerance of 0.1, a point 0.05 away gives 0.0025
        // against 0.01 and goes on to the boundary test.
        if (!impl->Project(occ::pnt(point), u, v, squareDistance) ||
            squareDistance > impl->tolerance * impl->tolerance) {
            result = 0;
            return Common::Success;
        }
        const TopAbs_State state = impl->boundary.Perform(gp_Pnt2d(u, v));
        // A point on the boundary counts as belonging to the face.
        result = (state == TopAbs_IN || state == TopAbs_ON) ? 1 : 0;
        return Common::Success;
    });
}

}  // namespace RGK::Topols
