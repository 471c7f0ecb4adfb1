#include "geometry/solids/SolidSpin.h"

#include <cmath>
#include <optional>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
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
    m_rgk_body_in_LSK = made;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_wireframe_data = wireframe;
    m_LSK_in_SKP = frame;
    return true;
}

void dmsSolidSpin::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(section);
    sets.AddGeomDependenciesOf(axis);
}
