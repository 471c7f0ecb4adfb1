// Kernel utilities: distances, body checks, surface interpolation and spline fitting.
#include "platform/geomkernel/Utils.h"

#include "platform/geomkernel/OcctImpl.h"

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BOPAlgo_CheckResult.hxx>
#include <BRepBuilderAPI_GTransform.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopLoc_Location.hxx>

#include <cmath>

namespace RGK {
namespace Utils {

using Common::Result;
using Math::Vector3D;

namespace {
Result entityShape(const Common::Context& c, const DistanceCalculator::Entity& e, TopoDS_Shape& shape)
{
    if (e.GetPoint()) {
        shape = BRepBuilderAPI_MakeVertex(occ::pnt(*e.GetPoint())).Vertex();
        return Common::Success;
    }
    if (e.GetTopol().IsEmpty())
        return Common::EmptyObject;
    shape = occ::shapeOf(e.GetTopol());
    if (e.GetMap()) {
        gp_Trsf t;
        if (occ::toTrsf(*e.GetMap(), t, c.GetLinearPrecision())) {
            // A located view: the geometry is shared, nothing is copied.
            shape = shape.Moved(TopLoc_Location(t));
        } else if (occ::toSimilarity(*e.GetMap(), t, c.GetLinearPrecision())) {
            // Locations can not scale: the scaled copy is made.
            BRepBuilderAPI_Transform tr(shape, t, Standard_True);
            if (!tr.IsDone())
                return Common::Failure;
            shape = tr.Shape();
        } else {
            if (std::fabs(e.GetMap()->Determinant()) < 1e-15)
                return Common::DegenerateGeometry;
            BRepBuilderAPI_GTransform tr(shape, occ::toGTrsf(*e.GetMap()), Standard_True);
            if (!tr.IsDone())
                return Common::Failure;
            shape = tr.Shape();
        }
    }
    return Common::Success;
}
}  // namespace

Result DistanceCalculator::FindGlobal(const Common::Context& c, const Data& data, Report& report)
{
    return occ::guarded([&] {
        TopoDS_Shape a, b;
        if (Result r = entityShape(c, data.first, a); r != Common::Success)
            return r;
        if (Result r = entityShape(c, data.second, b); r != Common::Success)
            return r;
        BRepExtrema_DistShapeShape dist;
        dist.SetDeflection(std::max(data.accuracy, Precision::Confusion()));
        dist.LoadS1(a);
        dist.LoadS2(b);
        if (!dist.Perform() || !dist.IsDone() || dist.NbSolution() < 1)
            return Common::Failure;
        report.distance = dist.Value();
        report.point1 = occ::v3(dist.PointOnShape1(1));
        report.point2 = occ::v3(dist.PointOnShape2(1));
        return Common::Success;
    });
}

Result Check::DoCheck(const Common::Context&, const Data& data, Report& report)
{
    if (data.GetTopol().IsEmpty())
        return Common::EmptyObject;
    return occ::guarded([&] {
        const TopoDS_Shape& s = occ::shapeOf(data.GetTopol());
        Report out;
        BRepCheck_Analyzer analyzer(s);
        if (!analyzer.IsValid())
            out.Add(1);
        if (data.CheckIntersections() || data.CheckSelfIntersections()) {
            BOPAlgo_ArgumentAnalyzer aa;
            aa.SetShape1(s);
            aa.SelfInterMode() = Standard_True;
            aa.Perform();
            if (aa.HasFaulty()) {
                for (const BOPAlgo_CheckResult& r : aa.GetCheckResult()) {
                    if (r.GetCheckStatus() != BOPAlgo_SelfIntersect)
                        continue;
                    const TopTools_ListOfShape& faulty = r.GetFaultyShapes1();
                    const bool twoFaces = faulty.Extent() >= 2 && faulty.First().ShapeType() == TopAbs_FACE &&
                                          faulty.Last().ShapeType() == TopAbs_FACE &&
                                          !faulty.First().IsSame(faulty.Last());
                    if (twoFaces && data.CheckIntersections())
                        out.Add(21);
                    else if (data.CheckSelfIntersections())
                        out.Add(120);
                }
            }
        }
        report = out;
        return Common::Success;
    });
}

Result NURBSInterpolationBuilder::CreateSurfaceGlobalInt(const Common::Context& c, unsigned rows, unsigned perRow,
                                                         const Math::Vector3DArrayView& points,
                                                         std::vector<double>& knotsU, std::vector<double>& knotsV,
                                                         double, Geometry::NURBSSurface& surface, int degreeU,
                                                         int degreeV)
{
    if (rows < 2 || perRow < 2 || points.size() < std::size_t(rows) * perRow)
        return Common::InvalidArgument;
    if (degreeU < 1 || degreeV < 1)
        return Common::InvalidArgument;
    (void)c;
    return occ::guarded([&] {
        auto at = [&](unsigned i, unsigned j) { return occ::pnt(points[std::size_t(i) * perRow + j]); };
        // Common parameters per direction: chord lengths averaged over the rows (columns).
        auto averaged = [&](unsigned lines, unsigned count, bool alongRow, std::vector<double>& params) {
            params.assign(count, 0.0);
            unsigned used = 0;
            for (unsigned l = 0; l < lines; ++l) {
                std::vector<gp_Pnt> line;
                for (unsigned k = 0; k < count; ++k)
                    line.push_back(alongRow ? at(l, k) : at(k, l));
                std::vector<double> p;
                if (!occ::parametersFor(line, 1, p))
                    continue;
                for (unsigned k = 0; k < count; ++k)
                    params[k] += p[k];
                ++used;
            }
            if (used == 0)
                return false;
            for (auto& x : params)
                x /= used;
            return true;
        };
        std::vector<double> pu, pv;
        if (!averaged(perRow, rows, false, pu) || !averaged(rows, perRow, true, pv))
            return Common::DegenerateGeometry;
        // Rows first (along v), then the columns of their poles (along u).
        std::vector<std::vector<gp_Pnt>> rowPoles(rows);
        Handle(Geom_BSplineCurve) rowCurve;
        for (unsigned i = 0; i < rows; ++i) {
            std::vector<gp_Pnt> line;
            for (unsigned j = 0; j < perRow; ++j)
                line.push_back(at(i, j));
            rowCurve = occ::interpolateCurve(line, pv, degreeV, &knotsV);
            if (rowCurve.IsNull())
                return Common::InterpolationFailed;
            for (int k = 1; k <= rowCurve->NbPoles(); ++k)
                rowPoles[i].push_back(rowCurve->Pole(k));
        }
        const int nv = rowCurve->NbPoles();
        TColgp_Array2OfPnt poles(1, static_cast<int>(rows), 1, nv);
        Handle(Geom_BSplineCurve) colCurve;
        for (int j = 0; j < nv; ++j) {
            std::vector<gp_Pnt> col;
            for (unsigned i = 0; i < rows; ++i)
                col.push_back(rowPoles[i][j]);
            colCurve = occ::interpolateCurve(col, pu, degreeU, &knotsU);
            if (colCurve.IsNull())
                return Common::InterpolationFailed;
            for (int k = 1; k <= colCurve->NbPoles(); ++k)
                poles.SetValue(k, j + 1, colCurve->Pole(k));
        }
        Handle(Geom_BSplineSurface) bs =
            new Geom_BSplineSurface(poles, colCurve->Knots(), rowCurve->Knots(), colCurve->Multiplicities(),
                                    rowCurve->Multiplicities(), colCurve->Degree(), rowCurve->Degree());
        surface = Geometry::NURBSSurface(occ::makeSurface(bs));
        return Common::Success;
    });
}

Result CubicSplineInterpolation::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (!data.function)
        return Common::InvalidArgument;
    Math::Interval range = data.interval;
    if (range.GetType() == Math::Interval::Undefined && range.GetLength() == 0.0)
        range = data.function->GetInterval();
    if (range.IsInfinite() || !(range.GetEnd() > range.GetStart()))
        return Common::InvalidArgument;
    const double tol = std::max(data.tolerance, c.GetLinearPrecision());
    return occ::guarded([&]() -> Result {
        // Doubling the sample count until the spline meets the function at the mid-points.
        for (int segments = 8; segments <= 8192; segments *= 2) {
            std::vector<gp_Pnt> pts;
            std::vector<double> ts;
            for (int k = 0; k <= segments; ++k) {
                const double t = range.GetStart() + range.GetLength() * k / segments;
                Vector3D p;
                if (Result r = data.function->Evaluate(t, p, nullptr); r != Common::Success)
                    return r;
                pts.push_back(occ::pnt(p));
                ts.push_back(t);
            }
            Handle(Geom_BSplineCurve) bs = occ::interpolateCurve(pts, ts, 3);
            if (bs.IsNull())
                return Common::InterpolationFailed;
            double worst = 0.0;
            for (int k = 0; k < segments; ++k) {
                const double t = range.GetStart() + range.GetLength() * (k + 0.5) / segments;
                Vector3D p;
                if (Result r = data.function->Evaluate(t, p, nullptr); r != Common::Success)
                    return r;
                worst = std::max(worst, occ::v3(bs->Value(t)).DistanceTo(p));
            }
            if (worst <= tol || segments == 8192) {
                if (worst > 1e3 * tol)
                    return Common::InterpolationFailed;
                Report out;
                out.Splines().push_back(occ::makeCurve(bs));
                report = out;
                return Common::Success;
            }
        }
        return Common::InterpolationFailed;
    });
}

}  // namespace Utils
}  // namespace RGK
