/*
 * Binds and builds the swept solid by handing both steps to the shared sweep code, then keeps the
 * body, its frame and its inputs once the mass is known.
 */
#include "geometry/solids/SolidSweep.h"

#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/lines/Line.h"
#include "model/vocabulary/dmsCodes.h"

dmsSolidSweep::dmsSolidSweep() : dmsSolid(dmsMethod::SOLID_SWEEP, 11), SweepPart(this)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidSweep));
}

bool dmsSolidSweep::BindSolidParameters() { return BindSweep(this); }

bool dmsSolidSweep::BuildBody()
{
    SweepResult result;
    if (!ComputeSweep(*this, true, params, m_twist_source, m_scale_source, result))
        return false;
    // MassFromBody works on the member, so the new body goes in first and the old one returns on
    // failure.
    const RGK::Topols::Body previous = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = result.body;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previous;
        return false;
    }
    m_LSK_in_SKP = result.frame;
    KeepSweep(result);
    return true;
}

void dmsSolidSweep::CollectParameterDependencies(DependencySets& sets) { CollectSweepDependencies(sets); }
