#include "geometry/solids/SolidSphereDirectional.h"

#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/lines/Line.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Queries.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

dmsSphereDirectional::dmsSphereDirectional() : dmsSolid(dmsMethod::SOLID_SPHERE_DIRECTIONAL, 6)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidFacets));
}

bool dmsSphereDirectional::BindSolidParameters()
{
    guide = AsLine(GetParam(0));
    radiusObject = SlotValue(*this, 1);
    if (!guide || !radiusObject)
        return MissingParameter();
    if (!CheckValueDimension(radiusObject, *this, "m"))
        return false;
    double r = 0.0;
    if (!ReadValue(radiusObject, r))
        return false;
    return CheckSize(r);
}

bool dmsSphereDirectional::BuildBody()
{
    if (!guide || !radiusObject)
        return MissingParameter();
    double r = 0.0;
    if (!guide->BringUpToDate() || !ReadValue(radiusObject, r))
        return false;
    if (!CheckSize(r))
        return false;
    if (guide->m_curves_in_LSK.size() != 1 || guide->get_rgk_intervals().size() != 1) {
        logErrorArg(15, 25, MessageName(this));
        return false;
    }
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body made;
    RGK::Common::Result result = context ? ru::make_sphere_directional(*context, guide->m_curves_in_LSK.front(),
                                                                       guide->get_rgk_intervals().front(), r, made)
                                         : RGK::Common::NoSession;
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::make_sphere_directional(context, curve, interval, geom_props.radius, "
                                     "m_rgk_body_in_LSK)");
    bool intersects = false;
    result = ru::check_self_intersections(*context, made, intersects);
    if (result != RGK::Common::Success)
        return KernelFailure(result, "ru::check_self_intersections(context, m_rgk_body_in_LSK, is_self_intersection)");
    if (intersects) {
        logErrorArg(15, 26, MessageName(this));
        return false;
    }
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = made;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_LSK_in_SKP = guide->m_LSK_in_SKP;
    return true;
}

void dmsSphereDirectional::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(guide);
    sets.AddDependenciesOf(radiusObject);
}
