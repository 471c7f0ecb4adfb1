#include "geometry/solids/SolidSweep.h"

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/lines/Line.h"
#include "model/vocabulary/dmsCodes.h"

dmsSolidSweep::dmsSolidSweep()
    : dmsSolid(dmsMethod::SOLID_SWEEP, 11), m_twist_source(MakeTwistSource(this)), m_scale_source(MakeScaleSource(this))
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidSweep));
}

bool dmsSolidSweep::BindSolidParameters()
{
    m_twist_source = MakeTwistSource(this);
    m_scale_source = MakeScaleSource(this);
    return BindSweepParameters(*this, params, m_twist_source, m_scale_source);
}

bool dmsSolidSweep::BuildBody()
{
    SweepResult result;
    if (!ComputeSweep(*this, true, params, m_twist_source, m_scale_source, result))
        return false;
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = result.body;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_LSK_in_SKP = result.frame;
    m_contour_body = result.contourBody;
    m_path_body = result.pathBody;
    m_is_parallel = result.parallel;
    m_twist_law = result.twistLaw;
    m_scale_type = result.scaleType;
    m_scale_law = result.scaleLaw;
    m_scale_point = result.scalePoint;
    return true;
}

void dmsSolidSweep::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(params.contour);
    sets.AddGeomDependenciesOf(params.path);
}
