#include "geometry/solids/SolidExtrude.h"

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
    const CoordinateFrame frame = section->m_LSK_in_SKP;
    const Matrix3 rt = frame.axes.transposed();
    const Vector3 l1 = rt * (p1 - frame.origin);
    const Vector3 l2 = rt * (p2 - frame.origin);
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
