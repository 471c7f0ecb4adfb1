#include "geometry/surfaces/SurfaceFromLines.h"

#include <cmath>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Conversions.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

namespace {
const RGK::Common::Context* KernelContext() { return LineKernelContext(); }
}  // namespace

// ---- "extrude" ----

dmsExtrudeSurface::dmsExtrudeSurface() : dmsSurface(dmsMethod::EXTRUDE_SURFACE, 5)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::ExtrudeSurface));
}

bool dmsExtrudeSurface::BindParameters()
{
    profile = AsLine(GetParam(0));
    direction = AsVector(GetParam(1));
    distance = SlotValue(*this, 2);
    if (!profile || !direction || !distance)
        return MissingParameter();
    return CheckValueDimension(distance, *this, "m");
}

bool dmsExtrudeSurface::Compute()
{
    if (!profile || !direction || !distance)
        return MissingParameter();
    double d = 0.0;
    if (!profile->BringUpToDate() || !direction->BringUpToDate() || !ReadValue(distance, d))
        return false;
    const std::optional<RGK::Topols::Body> wire = profile->get_rgk_wire_body();
    if (!wire)
        return false;
    const CoordinateFrame frame = profile->m_LSK_in_SKP;
    const Vector3 local = frame.axes.transposed() * direction->direction;
    const RGK::Common::Context* context = KernelContext();
    RGK::Topols::Body made;
    const RGK::Common::Result r = context
                                      ? ru::make_extrude_surface_from_wire(*context, *wire, ru::to_rgk(local), d, made)
                                      : RGK::Common::NoSession;
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_extrude_surface_from_wire(context, wire_body, direction_inLSK, distance, "
                                "m_rgk_body_in_LSK)");
    m_rgk_body_in_LSK = made;
    m_profile_body = *wire;
    m_direction_in_LSK = local;
    m_distance = d;
    m_LSK_in_SKP = frame;
    return true;
}

void dmsExtrudeSurface::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(profile);
    sets.AddGeomDependenciesOf(direction);
    sets.AddDependenciesOf(distance);
}

// ---- "revolve" ----

dmsRotationSurface::dmsRotationSurface() : dmsSurface(dmsMethod::ROTATION_SURFACE, 6)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::RotationSurface));
}

bool dmsRotationSurface::BindParameters()
{
    profile = AsLine(GetParam(0));
    axis = AsVector(GetParam(1));
    return profile && axis ? true : MissingParameter();
}

bool dmsRotationSurface::Compute()
{
    if (!profile || !axis)
        return MissingParameter();
    if (!profile->BringUpToDate() || !axis->BringUpToDate())
        return false;
    const double zero = zeroTolerance();
    const CoordinateFrame frame = profile->m_LSK_in_SKP;
    const Matrix3 rt = frame.axes.transposed();
    const double axisLength = length(axis->direction);
    if (!(axisLength > 0))
        return MissingParameter();
    const Vector3 axisLocal = rt * (axis->direction * (1.0 / axisLength));
    const Vector3 fixation = rt * (axis->startPoint - frame.origin);
    double fi = 2 * M_PI;
    dmsPassport* angle = KeyParameter(dmsKey::keySPINFIs);
    if (!IsUnsetParameter(angle) && !ReadValue(angle, fi))
        return false;
    if (!(std::fabs(fi) > zero) || std::fabs(fi) - 2 * M_PI > zero) {
        logErrorArg(14, 15, MessageName(this));
        return false;
    }
    // The start vector goes to the kernel in the line's frame, like the axis and the curves.
    std::optional<RGK::Math::Vector3D> base;
    dmsPassport* reference = KeyParameter(dmsKey::keySPINV0s);
    if (!IsUnsetParameter(reference)) {
        dmsVector* v0 = AsVector(reference);
        if (!v0)
            return MissingParameter();
        if (!v0->BringUpToDate())
            return false;
        const Vector3 v0Local = rt * v0->direction;
        double c = length(cross(axisLocal, v0Local));
        if (std::fabs(c) <= 1e-8)
            c = 0.0;
        if (c <= zero) {
            logErrorArg(14, 16, MessageName(this));
            return false;
        }
        base = ru::to_rgk(v0Local);
    }
    const RGK::Common::Context* context = KernelContext();
    RGK::Topols::Body made;
    ru::RotationWireframeData wireframe;
    const RGK::Common::Result r = context ? ru::make_rotation_surface_with_wireframe_data(
                                                *context, profile->m_curves_in_LSK, profile->get_rgk_intervals(),
                                                ru::to_rgk(fixation), ru::to_rgk(axisLocal), base, fi, made, wireframe)
                                          : RGK::Common::NoSession;
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_rotation_surface_with_wireframe_data(context, curves, intervals, "
                                "ru::to_rgk(fixation_point), ru::to_rgk(axis), rgk_spin_base_vector, Fi, "
                                "m_rgk_body_in_LSK, m_wireframe_data)");
    m_rgk_body_in_LSK = made;
    m_wireframe_data = wireframe;
    m_LSK_in_SKP = frame;
    return true;
}

void dmsRotationSurface::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(profile);
    sets.AddGeomDependenciesOf(axis);
    dmsPassport* reference = KeyParameter(dmsKey::keySPINV0s);
    if (!IsUnsetParameter(reference))
        sets.AddGeomDependenciesOf(reference);
}

// ---- "sweep" ----

dmsSurfaceSweep::dmsSurfaceSweep() : dmsSurface(dmsMethod::SURFACE_SWEEP, 9), SweepPart(this)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SurfaceSweep));
}

bool dmsSurfaceSweep::BindParameters() { return BindSweep(this); }

bool dmsSurfaceSweep::Compute()
{
    SweepResult result;
    if (!ComputeSweep(*this, false, params, m_twist_source, m_scale_source, result))
        return false;
    m_rgk_body_in_LSK = result.body;
    m_LSK_in_SKP = result.frame;
    KeepSweep(result);
    return true;
}

void dmsSurfaceSweep::CollectParameterDependencies(DependencySets& sets) { CollectSweepDependencies(sets); }
