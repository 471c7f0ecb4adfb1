#include "geometry/solids/SolidExtrude.h"

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

dmsExtrude::dmsExtrude() : dmsSolid(dmsMethod::SOLID_EXTRUDE, 7)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::Extrude));
}

bool dmsExtrude::BindSolidParameters()
{
    section = AsLine(GetParam(0));
    points[0] = SlotPoint(*this, 1);
    points[1] = SlotPoint(*this, 2);
    return section && points[0] && points[1] ? true : MissingParameter();
}

bool dmsExtrude::BuildBody()
{
    if (!section || !points[0] || !points[1])
        return MissingParameter();
    Vector3 p1, p2;
    if (!section->BringUpToDate() || !PointPosition(points[0], p1) || !PointPosition(points[1], p2))
        return false;
    // The solid takes the section's axes; its origin lies on the line through the section's origin
    // along the extrusion, halfway between the two end planes.
    CoordinateFrame frame = section->m_LSK_in_SKP;
    const Matrix3 rt = frame.axes.transposed();
    const Vector3 aL = rt * (p1 - frame.origin);
    const Vector3 dL = rt * (p2 - p1);
    const double len = ::length(dL);
    // Coinciding end points: no direction and no volume (refused before anything divides by the length).
    if (!(len > geomZeroTolerance())) {
        logErrorArg(15, 11, MessageName(this));
        return false;
    }
    const Vector3 n = dL * (1.0 / len);
    const Vector3 centre = dot(n, aL) * n + 0.5 * dL;
    frame.origin = frame.origin + frame.axes * centre;
    // The section curves keep their coordinates: the kernel projects them along n onto the first end
    // plane, and the shift from the section's origin runs along n.
    const Vector3 l1 = -0.5 * dL;
    const Vector3 l2 = 0.5 * dL;
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body made;
    ru::ExtrudeWireframeData wireframe;
    const RGK::Common::Result r =
        context ? ru::make_extrude_with_wireframe_data(*context, section->m_curves_in_LSK, section->m_intervals,
                                                       {l1.x, l1.y, l1.z}, {l2.x, l2.y, l2.z}, made, wireframe)
                : RGK::Common::NoSession;
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_extrude_with_wireframe_data(context, curves, intervals, first_point, "
                                "second_point, m_rgk_body_in_LSK, m_wireframe_data)");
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

void dmsExtrude::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(section);
    sets.AddGeomDependenciesOf(points[0]);
    sets.AddGeomDependenciesOf(points[1]);
}
