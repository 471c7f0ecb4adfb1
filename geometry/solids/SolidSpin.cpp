#include "geometry/solids/SolidSpin.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

dmsSolidSpin::dmsSolidSpin() : dmsSolid(dmsMethod::ROTATION, 8)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Revolve));
}

bool dmsSolidSpin::BindSolidParameters()
{
    section = AsLine(GetParam(0));
    axis = AsVector(GetParam(1));
    return section && axis ? true : MissingParameter();
}

namespace {
RGK::Common::Result RevolutionMIP(const RGK::Common::Context* context, const RGK::Topols::Body& body,
                                  double massOrDensity, bool isMass, const RGK::Topols::Body& generatrix,
                                  const Vector3& axis, const Vector3& fixation, const std::optional<Vector3>& reference,
                                  double Fi, MassInertia& out, std::string& failed);
}  // namespace

bool dmsSolidSpin::BuildBody()
{
    if (!section || !axis)
        return MissingParameter();
    if (!section->BringUpToDate() || !axis->BringUpToDate())
        return false;
    const double zero = zeroTolerance();
    double fi = 2 * M_PI;
    dmsPassport* angle = KeyParameter(dmsKey::keySPINFI);
    if (!IsUnsetParameter(angle) && !ReadValue(angle, fi))
        return false;
    if (!(std::fabs(fi) > zero) || std::fabs(fi) - 2 * M_PI > zero) {
        logErrorArg(15, 12, MessageName(this));
        return false;
    }
    const double axisLength = length(axis->direction);
    if (!(axisLength > 0))
        return MissingParameter();
    const Vector3 a = axis->direction * (1.0 / axisLength);
    std::optional<RGK::Math::Vector3D> base;
    dmsPassport* reference = KeyParameter(dmsKey::keySPINV0);
    if (!IsUnsetParameter(reference)) {
        dmsVector* v0 = AsVector(reference);
        if (!v0)
            return MissingParameter();
        if (!v0->BringUpToDate())
            return false;
        double c = length(cross(v0->direction, a));
        if (std::fabs(c) <= 1e-8)
            c = 0.0;
        if (c <= zero) {
            logErrorArg(15, 23, MessageName(this));
            return false;
        }
        const Vector3 local = section->m_LSK_in_SKP.axes.transposed() * v0->direction;
        base = RGK::Math::Vector3D{local.x, local.y, local.z};
    }
    const CoordinateFrame frame = section->m_LSK_in_SKP;
    const Matrix3 rt = frame.axes.transposed();
    const Vector3 point = rt * (axis->startPoint - frame.origin);
    const Vector3 direction = rt * a;
    const RGK::Common::Context* context = SolidKernelContext();
    if (context && PoolThisBuild()) {
        // The worker revolves the section's curves (only read there, as here) and integrates the mass properties.
        std::optional<Vector3> referenceVector;
        if (base)
            referenceVector = Vector3{base->x(), base->y(), base->z()};
        PoolBody(
            [context, curves = section->m_curves_in_LSK, intervals = section->m_intervals, point, direction, base,
             referenceVector, fi, isMass = m_is_mass, value = m_mass_or_density] {
                PooledSolidBody made;
                made.result = ru::make_rotate_with_wireframe_data(
                    *context, curves, intervals, {point.x, point.y, point.z}, {direction.x, direction.y, direction.z},
                    base, fi, made.body, made.rotation);
                if (made.result != RGK::Common::Success)
                    return made;
                made.result = RevolutionMIP(context, made.body, value, isMass, made.rotation.profile_body, direction,
                                            point, referenceVector, fi, made.mip, made.call);
                return made;
            },
            frame);
        return true;
    }
    RGK::Topols::Body made;
    ru::RotationWireframeData wireframe;
    const RGK::Common::Result r =
        context
            ? ru::make_rotate_with_wireframe_data(*context, section->m_curves_in_LSK, section->m_intervals,
                                                  {point.x, point.y, point.z}, {direction.x, direction.y, direction.z},
                                                  base, fi, made, wireframe)
            : RGK::Common::NoSession;
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_rotate_with_wireframe_data(context, curves, intervals, fixation_point, "
                                "axis, spin_base_vector, Fi, m_rgk_body_in_LSK, m_wireframe_data)");
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    const MassInertia previousMIP = m_MIP_in_LSK;
    m_rgk_body_in_LSK = made;
    std::optional<Vector3> referenceVector;
    if (base)
        referenceVector = Vector3{base->x(), base->y(), base->z()};
    if (!ComputeRevolutionMIP(wireframe.profile_body, direction, point, referenceVector, fi)) {
        m_rgk_body_in_LSK = previous;
        m_MIP_in_LSK = previousMIP;
        return false;
    }
    m_wireframe_data = wireframe;
    m_LSK_in_SKP = frame;
    return true;
}

namespace {

// The symmetric tensor in the order (z, x, y) as a 3 x 3 array.
using Tensor = std::array<std::array<double, 3>, 3>;

// The computation of ComputeRevolutionMIP on its inputs alone (a worker may run it): the kernel's result, the call
// that failed named in `failed`.
RGK::Common::Result RevolutionMIP(const RGK::Common::Context* context, const RGK::Topols::Body& body,
                                  double massOrDensity, bool isMass, const RGK::Topols::Body& generatrix,
                                  const Vector3& axis, const Vector3& fixation, const std::optional<Vector3>& reference,
                                  double Fi, MassInertia& out, std::string& failed)
{
    auto KernelFailure = [&failed](RGK::Common::Result r, const char* call) {
        failed = call;
        return r;
    };
    using RGK::Common::Success;
    const double zero = zeroTolerance();
    if (std::fabs(massOrDensity) <= zero) {
        out = MassInertia{};
        return Success;
    }
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "ru::get_curves_bbox(context, generatrix_curves, "
                                                     "generatrix_intervals, bbox)");
    RgkCurves curves;
    RgkIntervals intervals;
    for (const RGK::Topols::Edge& edge : generatrix.GetEdges()) {
        curves.push_back(edge.GetCurve());
        intervals.push_back(edge.GetInterval());
    }
    const double axisLength = ::length(axis);
    const Vector3 a = axisLength > 0 ? axis * (1.0 / axisLength) : axis;
    RGK::Math::BoundingBox box;
    RGK::Common::Result r = ru::get_curves_bbox(*context, curves, intervals, box);
    if (r != Success)
        return KernelFailure(r, "ru::get_curves_bbox(context, generatrix_curves, generatrix_intervals, bbox)");
    const Vector3 C = ru::from_rgk(box.GetCenter());
    const double J = dot(a, C - fixation);
    const Vector3 F = fixation + J * a;
    const Vector3 cPerp = (C - fixation) - J * a;
    double theta0 = 0;
    if (reference) {
        const Vector3 sPerp = *reference - dot(a, *reference) * a;
        theta0 = std::atan2(dot(a, cross(cPerp, sPerp)), dot(cPerp, sPerp));
    }
    bool reversed = false;
    if (curves.size() >= 2) {
        RGK::Math::Vector3D firstEnd, secondStart;
        r = curves[0].EvaluatePoint(*context, intervals[0].GetEnd(), firstEnd);
        if (r != Success)
            return KernelFailure(r, "generatrix_curves[0].EvaluatePoint(context, generatrix_intervals[0].GetEnd(), "
                                    "first_curve_end_point)");
        r = curves[1].EvaluatePoint(*context, intervals[1].GetStart(), secondStart);
        if (r != Success)
            return KernelFailure(r, "generatrix_curves[1].EvaluatePoint(context, generatrix_intervals[1].GetStart(), "
                                    "second_curve_start_point)");
        reversed = firstEnd.DistanceTo(secondStart) > context->GetLinearPrecision();
    }
    // Fine sampling: points at most t3 apart (a thousandth of the profile's size), and within a chord
    // deflection of a millionth of it; the kernel's angle tolerance in radians.
    double t1 = 1e-8, t3 = 0.001;
    double profileSize = 1;  // the size of the profile's box, when known
    RGK::Math::BoundingBox sampleBox;
    if (ru::get_curves_bbox(*context, curves, intervals, sampleBox) == Success) {
        const double K = sampleBox.GetNorm(context->GetLinearPrecision(), 0);
        profileSize = std::fabs(K);
        if (std::fabs(K) <= zero) {
            t1 = 1e-10;
            t3 = 1e-5;
        } else {
            t1 = std::max(1e-10, std::min(0.1, 1e-6 * K));
            t3 = std::max(1e-5, std::min(0.1, 0.001 * K));
        }
    }
    const RGK::Geometry::Curve::OutputPointsOptions options(t1, 0.01, t3, true);
    // The profile as (axial coordinate, radius) pairs.
    std::vector<std::pair<double, double>> profile;
    std::vector<RGK::Math::Vector3D> points;
    const std::size_t n = curves.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t k = reversed ? n - 1 - i : i;
        r = ru::get_curve_points(*context, curves[k], intervals[k], options, points);
        if (r != Success)
            return KernelFailure(r, "ru::get_curve_points(context, curve, interval, options, points)");
        for (const RGK::Math::Vector3D& X : points) {
            const Vector3 d = ru::from_rgk(X) - F;
            const double u = dot(a, d);
            const double v = ::length(d - u * a);
            if (!profile.empty() && std::fabs(profile.back().first - u) <= 1e-8 &&
                std::fabs(profile.back().second - v) <= 1e-8)
                continue;
            profile.emplace_back(u, v);
        }
    }
    // The kernel must find a volume in the body before its mass is taken from the profile: a section that
    // encloses nothing with the axis (an open line apart from it) turns into a surface, which the sums below
    // would pass as a solid of no mass.
    double kernelVolume = 0;
    r = ru::get_volume(*context, body, kernelVolume);
    if (r != Success)
        return KernelFailure(r, "ru::get_volume(context, m_rgk_body_in_LSK, rgk_volume)");
    if (profile.size() < 2) {
        out = MassInertia{};
        return Success;
    }
    std::vector<double> volumes(profile.size() - 1);
    double A = 0;
    for (std::size_t j = 0; j + 1 < profile.size(); ++j) {
        const double r1 = profile[j].second, r2 = profile[j + 1].second;
        const double h = profile[j + 1].first - profile[j].first;
        volumes[j] = Fi / 6 * h * (r1 * r1 + r1 * r2 + r2 * r2);
        A += volumes[j];
    }
    // A profile that encloses nothing with the axis sweeps no volume. The geometric tolerance is a volume for a
    // profile of a metre and more; a smaller one scales it by its size squared (a skin of that thickness), so a
    // ring of a cubic centimetre keeps its mass.
    if (std::fabs(A) <= geomZeroTolerance() * std::min(1.0, profileSize * profileSize)) {
        out = MassInertia{};
        return Success;
    }
    double M = 0, rho = 0;
    if (isMass) {
        M = massOrDensity;
        rho = M / A;
    } else {
        rho = A < -1e-8 ? -massOrDensity : massOrDensity;
        M = rho * A;
    }
    const bool full = std::fabs(std::fabs(Fi) - 2 * M_PI) <= 1e-8;
    Tensor T{};
    double mz = 0, mx = 0, my = 0;
    for (std::size_t j = 0; j + 1 < profile.size(); ++j) {
        // Only a segment that sweeps nothing (on the axis or across it) adds nothing: the many short segments
        // of a small profile each sweep far less than any fixed volume and together make its moments.
        if (volumes[j] == 0.0)
            continue;
        const double mj = rho * volumes[j];
        const double r1 = profile[j].second, r2 = profile[j + 1].second;
        const double u1 = profile[j].first;
        const double h = profile[j + 1].first - u1;
        const double s2 = r1 * r1 + r1 * r2 + r2 * r2;
        const double zBar = u1 + h * (r1 * r1 + 2 * r1 * r2 + 3 * r2 * r2) / (4 * s2);
        const double rhoBar = (r1 + r2) * (r1 * r1 + r2 * r2) / s2;
        const double xBar = full ? 0 : rhoBar * std::sin(Fi) / (2 * Fi);
        const double yBar = full ? 0 : rhoBar * (1 - std::cos(Fi)) / (2 * Fi);
        const double Q4 =
            r1 * r1 * r1 * r1 + r1 * r1 * r1 * r2 + r1 * r1 * r2 * r2 + r1 * r2 * r2 * r2 + r2 * r2 * r2 * r2;
        const double Zz = rho * Fi * h * h * h * (r1 * r1 + 3 * r1 * r2 + 6 * r2 * r2) / 60;
        const double Z = Zz + (2 * zBar * u1 - u1 * u1) * mj;
        double X2, Y2, Tzx = 0, Tzy = 0, Txy = 0;
        if (!full) {
            X2 = rho * h * Q4 * (2 * Fi + std::sin(2 * Fi)) / 80;
            Y2 = rho * h * Q4 * (2 * Fi - std::sin(2 * Fi)) / 80;
            const double W3 =
                rho * h * h * (r1 * r1 * r1 + 2 * r1 * r1 * r2 + 3 * r1 * r2 * r2 + 4 * r2 * r2 * r2) / 60;
            Tzx = -std::sin(Fi) * W3 - xBar * mj * u1;
            Tzy = -(1 - std::cos(Fi)) * W3 - yBar * mj * u1;
            Txy = -(1 - std::cos(2 * Fi)) * rho * h * Q4 / 80;
        } else {
            X2 = Y2 = rho * Fi * h * Q4 / 40;
        }
        T[0][0] += X2 + Y2;
        T[1][1] += Y2 + Z;
        T[2][2] += X2 + Z;
        T[0][1] += Tzx;
        T[0][2] += Tzy;
        T[1][2] += Txy;
        mz += zBar * mj;
        mx += xBar * mj;
        my += yBar * mj;
    }
    T[1][0] = T[0][1];
    T[2][0] = T[0][2];
    T[2][1] = T[1][2];
    std::array<double, 3> c{0, 0, 0};  // (z, x, y)
    if (std::fabs(M) > zero)
        c = {mz / M, mx / M, my / M};
    if (reference && std::fabs(theta0) > zero) {
        const double cs = std::cos(theta0), sn = std::sin(theta0);
        Tensor rot{};  // about z: x' = x cos - y sin, y' = x sin + y cos
        rot[0][0] = 1;
        rot[1][1] = cs;
        rot[1][2] = -sn;
        rot[2][1] = sn;
        rot[2][2] = cs;
        Tensor turned{};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q)
                        turned[i][k] += rot[i][p] * T[p][q] * rot[k][q];
        T = turned;
        const double x = c[1] * cs - c[2] * sn, y = c[1] * sn + c[2] * cs;
        c[1] = x;
        c[2] = y;
    }
    const double c2 = c[0] * c[0] + c[1] * c[1] + c[2] * c[2];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            T[i][k] -= M * ((i == k ? c2 : 0.0) - c[i] * c[k]);
    Vector3 rHat;
    if (::length(cPerp) > zero) {
        rHat = cPerp * (1.0 / ::length(cPerp));
    } else {
        const double ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
        const Vector3 e = az < std::min(ax, ay) ? Vector3{0, 0, 1} : ax > ay ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
        rHat = cross(a, e);
        rHat = rHat * (1.0 / ::length(rHat));
    }
    Vector3 bHat = cross(a, rHat);
    bHat = bHat * (1.0 / ::length(bHat));
    const Vector3 xAxis = cross(bHat, a);
    const Vector3 cols[3] = {a, xAxis, bHat};  // the revolution frame's (z, x, y) in the local frame
    double Mf[3][3];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            Mf[row][col] = row == 0 ? cols[col].x : row == 1 ? cols[col].y : cols[col].z;
    double I[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            for (int p = 0; p < 3; ++p)
                for (int q = 0; q < 3; ++q)
                    I[i][k] += Mf[i][p] * T[p][q] * Mf[k][q];
    MassInertia mip;
    mip.mass = M;
    const Vector3 centre = F + c[0] * cols[0] + c[1] * cols[1] + c[2] * cols[2];
    mip.cx = centre.x;
    mip.cy = centre.y;
    mip.cz = centre.z;
    mip.Ixx = I[0][0];
    mip.Iyy = I[1][1];
    mip.Izz = I[2][2];
    mip.Ixy = I[0][1];
    mip.Ixz = I[0][2];
    mip.Iyz = I[1][2];
    out = mip;
    return Success;
}

}  // namespace

bool dmsSolidSpin::ComputeRevolutionMIP(const RGK::Topols::Body& generatrix, const Vector3& axis,
                                        const Vector3& fixation, const std::optional<Vector3>& reference, double Fi)
{
    MassInertia mip;
    std::string failed;
    const RGK::Common::Result r = RevolutionMIP(SolidKernelContext(), m_rgk_body_in_LSK, m_mass_or_density, m_is_mass,
                                                generatrix, axis, fixation, reference, Fi, mip, failed);
    if (r != RGK::Common::Success)
        return KernelFailure(r, failed);
    m_MIP_in_LSK = mip;
    return true;
}

void dmsSolidSpin::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(section);
    sets.AddGeomDependenciesOf(axis);
}
