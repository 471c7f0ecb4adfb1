// Sweeps of a profile along a path. Without laws the pipe is exact; twist and scale laws are built
// as a loft through sections sampled along the path.
#include "platform/geomkernel/Generators.h"

#include "platform/geomkernel/GeneratorsImpl.h"
#include "platform/geomkernel/OcctImpl.h"

#include <BRepAdaptor_CompCurve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepOffsetAPI_ThruSections.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <vector>

namespace RGK {
namespace Generators {

using Common::Result;

namespace {
constexpr int kSections = 32;

// The minimal rotation taking unit vector a onto unit vector b.
gp_Trsf minimalRotation(const gp_Vec& a, const gp_Vec& b, const gp_Pnt& about)
{
    gp_Trsf t;
    const gp_Vec axis = a.Crossed(b);
    const double s = axis.Magnitude(), c = a.Dot(b);
    if (s < 1e-14)
        return t;  // parallel (a turn back by pi does not occur between close samples)
    t.SetRotation(gp_Ax1(about, gp_Dir(axis)), std::atan2(s, c));
    return t;
}

// The distance within which the pipe's surfaces may stray from the swept profile. OCCT's default of 0.1 mm
// is no closer than the wire of a small spring is thick (a hairspring's is a few hundredths of a millimetre):
// its pipe came out fat. It is taken relative to the profile's size, 1e-4 of it for profiles under a metre
// across, and never finer than the kernel resolves.
double pipeTolerance(const TopoDS_Shape& profile)
{
    constexpr double kDefault = 1e-4;
    Bnd_Box box;
    BRepBndLib::Add(profile, box);
    if (box.IsVoid())
        return kDefault;
    const double size = std::sqrt(box.SquareExtent());
    return std::max(Precision::Confusion(), kDefault * std::min(1.0, size));
}
}  // namespace

Result Sweep::Run(const Common::Context& c, const Data& data, Report& report)
{
    if (data.profile.IsEmpty() || data.path.IsEmpty())
        return Common::EmptyObject;
    if (data.path.GetBodyType() != Topols::Body::Wire)
        return Common::InvalidArgument;
    return occ::guarded([&]() -> Result {
        const TopoDS_Wire spine = detail::outerWireOf(occ::shapeOf(data.path));
        if (spine.IsNull())
            return Common::InvalidArgument;
        const int profileType = data.profile.GetBodyType();
        const bool solid = profileType == Topols::Body::Sheet;
        const TopoDS_Wire profile = detail::outerWireOf(occ::shapeOf(data.profile));
        if (profile.IsNull())
            return Common::InvalidArgument;

        if (!data.twist && !data.scale) {
            BRepOffsetAPI_MakePipeShell pipe(spine);
            const double tolerance = pipeTolerance(profile);
            pipe.SetTolerance(tolerance, tolerance);
            if (data.alignment == 1)
                pipe.SetMode(gp_Ax2());
            else
                pipe.SetMode(Standard_True);
            pipe.Add(profile, Standard_False, Standard_False);
            pipe.Build();
            if (!pipe.IsDone())
                return Common::SweepFailed;
            if (solid && !pipe.MakeSolid())
                return Common::SweepFailed;
            return detail::bodyResult(pipe.Shape(), report, {});
        }

        BRepAdaptor_CompCurve path(spine);
        const double f = path.FirstParameter(), l = path.LastParameter();
        gp_Pnt p0, pEnd;
        gp_Vec t0;
        path.D1(f, p0, t0);
        pEnd = path.Value(l);
        if (t0.Magnitude() < 1e-14)
            return Common::DegenerateGeometry;
        t0.Normalize();
        const bool closedPath = p0.Distance(pEnd) <= c.GetLinearPrecision();
        GProp_GProps lp;
        BRepGProp::LinearProperties(profile, lp);
        const gp_Pnt profileCentre = lp.CentreOfMass();

        // Frames along the path: the rotation-minimising turn of the profile (none when aligned
        // parallel). On a closed path that turn comes back rolled about the tangent by the path's
        // twist; with the lock set that roll is spread evenly along the path so the profile meets
        // itself where the path closes.
        const int samples = closedPath ? kSections : kSections + 1;  // a closed path reuses its first section
        std::vector<gp_Pnt> at(kSections + 1);
        std::vector<gp_Vec> tangent(kSections + 1);
        std::vector<gp_Trsf> frame(kSections + 1);
        gp_Trsf acc;
        gp_Vec prevT = t0;
        for (int k = 0; k <= kSections; ++k) {
            const double s = static_cast<double>(k) / kSections;
            gp_Vec tan;
            path.D1(f + (l - f) * s, at[k], tan);
            if (tan.Magnitude() < 1e-14)
                return Common::DegenerateGeometry;
            tan.Normalize();
            if (data.alignment != 1)
                acc = minimalRotation(prevT, tan, gp_Pnt()) * acc;
            prevT = tan;
            tangent[k] = tan;
            frame[k] = acc;
        }
        if (closedPath && data.lockType == 1 && data.alignment != 1) {
            // The roll left over at the end: the angle between the start's reference direction carried
            // round the path and that direction itself, measured about the start tangent.
            gp_Vec ref = t0.Crossed(std::fabs(t0.X()) < 0.9 ? gp_Vec(1, 0, 0) : gp_Vec(0, 1, 0));
            ref.Normalize();
            gp_Vec carried = ref.Transformed(frame[kSections]);
            carried -= tangent[kSections] * carried.Dot(tangent[kSections]);
            if (carried.Magnitude() > 1e-12) {
                const double roll = std::atan2(ref.Crossed(carried).Dot(t0), ref.Dot(carried));
                for (int k = 0; k <= kSections; ++k) {
                    gp_Trsf undo;
                    undo.SetRotation(gp_Ax1(gp_Pnt(), gp_Dir(tangent[k])), -roll * k / kSections);
                    frame[k] = undo * frame[k];
                }
            }
        }

        // Laws that do not come back to their start values round a closed path leave a jump over the
        // last step (the bridge). A smooth loft would swing past the jump and fold the surface through
        // itself; between straight rulings the sections meet without overshoot.
        bool bridged = false;
        if (closedPath) {
            auto endsOf = [&](const Math::ScalarFunctionByCurve& law, double& v0, double& v1) {
                return law.Evaluate(c, 0.0, v0) == Common::Success && law.Evaluate(c, 1.0, v1) == Common::Success;
            };
            double v0 = 0.0, v1 = 0.0;
            if (data.twist && endsOf(*data.twist, v0, v1)) {
                const double turn = 2.0 * M_PI;
                const double rest = std::fmod(std::fabs(v1 - v0), turn);
                bridged = std::min(rest, turn - rest) >= c.GetAngularPrecision();
            }
            if (data.scale && endsOf(*data.scale, v0, v1))
                bridged = bridged || std::fabs(v1 - v0) >= c.GetLinearPrecision();
        }
        BRepOffsetAPI_ThruSections loft(solid, bridged ? Standard_True : Standard_False,
                                        std::max(data.precision, c.GetLinearPrecision()));
        loft.CheckCompatibility(Standard_False);
        TopoDS_Wire first;
        for (int k = 0; k < samples; ++k) {
            const double s = static_cast<double>(k) / kSections;
            const gp_Pnt& p = at[k];
            const gp_Vec& tan = tangent[k];
            // Profile carried from the path start to p, turned with the path.
            gp_Trsf move;
            move.SetTranslation(gp_Vec(p0.XYZ()).Reversed());
            gp_Trsf toP;
            toP.SetTranslation(gp_Vec(p.XYZ()));
            gp_Trsf place = toP * frame[k] * move;
            if (data.twist) {
                double phi = 0.0;
                if (Result r = data.twist->Evaluate(c, s, phi); r != Common::Success)
                    return r;
                gp_Trsf tw;
                tw.SetRotation(gp_Ax1(p, gp_Dir(tan)), phi);
                place = tw * place;
            }
            if (data.scale) {
                double k2 = 1.0;
                if (Result r = data.scale->Evaluate(c, s, k2); r != Common::Success)
                    return r;
                k2 = std::max(k2, 1e-6);
                const gp_Pnt centre = profileCentre.Transformed(place);
                const gp_Pnt q = data.scalePoint ? occ::pnt(*data.scalePoint).Transformed(place) : centre;
                gp_Trsf sc;
                switch (data.scaleType) {
                case 0: sc.SetScale(centre, k2); break;                            // size only
                case 1: sc.SetTranslation(gp_Vec(q, centre) * (k2 - 1.0)); break;  // position only
                default: sc.SetScale(q, k2); break;
                }
                place = sc * place;
            }
            BRepBuilderAPI_Transform tr(profile, place, Standard_True);
            const TopoDS_Wire w = TopoDS::Wire(tr.Shape());
            if (k == 0)
                first = w;
            loft.AddWire(w);
        }
        // The very same first section again closes the loft on itself. Laws that do not come back to
        // their start values jump back over the last step (a bridge), still closed.
        if (closedPath)
            loft.AddWire(first);
        loft.Build();
        if (!loft.IsDone())
            return Common::SweepFailed;
        return detail::bodyResult(loft.Shape(), report, {});
    });
}

}  // namespace Generators
}  // namespace RGK
