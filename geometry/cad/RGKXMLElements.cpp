/*
 * Turns stored kernel bodies into model elements in two stages. The constructors take the geometry
 * in file coordinates, and the later build or compute step fetches the owner's placement. The
 * solid, surface and line keep that frame beside their unchanged geometry, whereas the point
 * applies it at once to get its position.
 */
#include "geometry/cad/RGKXMLElements.h"

#include <fmt/format.h>

#include <cmath>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Conversions.h"
#include "geometry/ru/Queries.h"
#include "model/core/assembly.h"
#include "model/vocabulary/dmsCodes.h"

namespace {
constexpr int kMethod = dmsMethod::RGK_XML;
}

template <class Base>
CoordinateFrame RGK_XML_Common<Base>::OwnerPlacement() const
{
    // An owner that is not an assembly counts as no owner, because the cast then gives null.
    const auto* owner = dynamic_cast<const assembly*>(this->GetOwner());
    return owner ? owner->placement : CoordinateFrame{};
}

// The header only declares OwnerPlacement, so each base class in use needs its instantiation here
// to link.
template class RGK_XML_Common<dmsSolid>;
template class RGK_XML_Common<dmsSurface>;
template class RGK_XML_Common<dmsLine>;
template class RGK_XML_Common<BaseFixablePoint>;

dmsRGK_XML_Solid::dmsRGK_XML_Solid(const RGK::Topols::Body& body) : RGK_XML_Common<dmsSolid>(kMethod, 0)
{
    m_rgk_body_in_LSK = body;
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidEdges));
}

bool dmsRGK_XML_Solid::BuildBody()
{
    m_LSK_in_SKP = OwnerPlacement();
    // A stored density below zero or one that is no number would make the mass negative or undefined: the
    // solid goes without it, as one stored without a density, and the user is told.
    if (m_density && !(std::isfinite(*m_density) && *m_density >= -1e-8)) {
        // Reached for -0.5, NaN or infinity; -1e-9 is within the tolerance and is used as it
        // stands.
        logUtf8Message("W: Плотность тела < " + toUtf8(MessageName(this)) + " > в файле RGK_XML задана неверно (" +
                       fmt::format("{}", *m_density) + " [kg/m3]) и не учитывается");
        flushMessages();
        // Clearing the value also keeps the warning from being repeated at the next build.
        m_density.reset();
        m_mass_or_density = 0.0;
    }
    const RGK::Common::Context* context = SolidKernelContext();
    // The result goes into a local first, so a failed call cannot leave m_MIP_in_LSK partly
    // overwritten.
    MassInertia mip;
    const bool ok = context && ru::get_mip_with_bbox_precision(*context, m_rgk_body_in_LSK, m_density.value_or(0.0),
                                                               mip) == RGK::Common::Success;
    if (ok) {
        m_MIP_in_LSK = mip;
    } else {
        logErrorArg(47, 1, MessageName(this));
        flushMessages();
    }
    // A failed mass calculation does not reject the solid; the logged message is the only sign of
    // it here.
    return true;
}

dmsRGK_XML_Surface::dmsRGK_XML_Surface(const RGK::Topols::Body& body) : RGK_XML_Common<dmsSurface>(kMethod, 0)
{
    m_rgk_body_in_LSK = body;
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::StaticSurface));
}

bool dmsRGK_XML_Surface::Compute()
{
    m_LSK_in_SKP = OwnerPlacement();
    return true;
}

dmsRGK_XML_Line::dmsRGK_XML_Line(const RGK::Topols::Body& body) : RGK_XML_Common<dmsLine>(kMethod, 0)
{
    // Both lists grow together, so the same index in each means the same edge.
    for (const RGK::Topols::Edge& edge : body.GetEdges()) {
        m_curves_in_LSK.push_back(edge.GetCurve());
        m_intervals.push_back(edge.GetInterval());
    }
}

bool dmsRGK_XML_Line::Compute()
{
    m_LSK_in_SKP = OwnerPlacement();
    return true;
}

dmsRGK_XML_Point::dmsRGK_XML_Point(const RGK::Topols::Body& body) : RGK_XML_Common<BaseFixablePoint>(kMethod, 0)
{
    const std::vector<RGK::Topols::Vertex> vertices = body.GetVertices();
    if (!vertices.empty())
        m_coords_in_file = ru::from_rgk(vertices.front().GetPoint().GetCoords());
}

bool dmsRGK_XML_Point::ComputePosition()
{
    // Computed from the file coordinates each time, so repeated calls do not add up: with an
    // unrotated frame at (10, 0, 0), the point (1, 2, 3) gives (11, 2, 3) however often this runs.
    position = OwnerPlacement().toGlobal(m_coords_in_file);
    return true;
}
