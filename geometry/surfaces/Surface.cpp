/*
 * Gives surfaces their common behaviour: keeping the frame in step, handing out copies of the body
 * and reading display settings. Recomputation first tries to carry the existing frame along and
 * falls back to Compute. The setters for zone and grid read optional parameters, fill in defaults
 * for unset ones and return false on bad values, so a caller can stop there.
 */
#include "geometry/surfaces/Surface.h"

#include "base/MessageLog.h"
#include "geometry/construction/PlaneGeometry.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "model/core/KernelSession.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "platform/geomkernel/Common.h"

namespace {

constexpr int kSurfaceType = dmsType::SURFACE;

const RGK::Common::Context* KernelContext() { return static_cast<const RGK::Common::Context*>(CurrentKernelContext()); }

}  // namespace

dmsSurface* AsSurface(dmsPassport* object)
{
    if (!object)
        return nullptr;
    // The resolved geometry is tried first, so an object that stands for a surface yields that
    // surface; the object itself is the fallback.
    if (auto* surface = dynamic_cast<dmsSurface*>(object->AsResolvedBaseGeom()))
        return surface;
    return dynamic_cast<dmsSurface*>(object);
}

dmsSurface::dmsSurface(int methodCode, int paramCount) : BaseGeom(kSurfaceType, methodCode, paramCount) {}

dmsSurface::~dmsSurface() = default;

bool dmsSurface::Fixation()
{
    FixOwnFrame(m_LSK_in_SKP, m_design_LSK_in_SKP, m_LSK_in_parent);
    return true;
}

void dmsSurface::ReleaseFixation()
{
    ReleaseOwnFrame(m_LSK_in_SKP, m_design_LSK_in_SKP);
    // Comes after the release, so the update starts from the released frame.
    BringUpToDate();
}

bool dmsSurface::Recompute()
{
    // When this succeeds Compute is skipped: the body is held in local coordinates, so a change of
    // frame alone doesn't call for a new one.
    if (FollowBodyWithOwnFrame(m_LSK_in_SKP, m_LSK_in_parent))
        return true;
    return Compute();
}

void dmsSurface::UpdateDrawObjectKind() { ResetDrawObject(*this); }

std::optional<BaseGeom::DistanceEntity> dmsSurface::copy_rgk_body_in_LSK() const
{
    return DistanceEntity(m_rgk_body_in_LSK);
}

std::optional<BaseGeom::DistanceEntity> dmsSurface::copy_rgk_body_in_SK(const CoordinateFrame& target) const
{
    const RGK::Common::Context* context = KernelContext();
    if (!context)
        return std::nullopt;
    // The move goes into a separate body, so the stored one stays in the local frame; a missing
    // context or a failed transform gives an empty optional.
    RGK::Topols::Body moved;
    if (ru::transform_body_from_SK1_to_SK2_copy_inputs(*context, m_rgk_body_in_LSK, m_LSK_in_SKP, target, moved) !=
        RGK::Common::Success)
        return std::nullopt;
    return DistanceEntity(moved);
}

void dmsSurface::SetDrawingStyles(dmsPassport* surface, dmsPassport* point, dmsPassport* line)
{
    m_surface_style = FlagStyle(surface, 1, {{dmsFlag::flagLINESTYLE, 1}, {dmsFlag::flagTILESTYLE, 2}}, 0);
    m_node_style = FlagStyle(point, 0, {{dmsFlag::flagCROSS, 1}, {dmsFlag::flagTHICKDOT, 2}}, 0);
    m_grid_style = FlagStyle(
        line, 0,
        {{dmsFlag::flagDASH, 1}, {dmsFlag::flagDOTDOT, 2}, {dmsFlag::flagDASHDOT, 3}, {dmsFlag::flagDASHDOTDOT, 4}}, 0);
}

bool dmsSurface::SetDisplayZone(dmsPassport* l1, dmsPassport* l2)
{
    double* sizes[2] = {&m_L1, &m_L2};
    dmsPassport* objects[2] = {l1, l2};
    for (int i = 0; i < 2; ++i) {
        // An unset size falls back to 1. Each size is stored as soon as it is accepted, so a bad
        // l2 returns false with m_L1 already changed.
        if (IsUnsetParameter(objects[i])) {
            *sizes[i] = 1.0;
            continue;
        }
        if (!ValueHasDimensionOf(objects[i], "m")) {
            logErrorArg(12, 0, MessageName(this));
            return false;
        }
        double value = 0.0;
        if (!ReadValue(objects[i], value))
            return false;
        // The zone becomes a grid of kernel points: it must be a length they can hold.
        if (!IsDisplaySize(value))
            return MissingParameter();
        *sizes[i] = value;
    }
    return true;
}

bool dmsSurface::SetGridCounts(dmsPassport* n1, dmsPassport* n2)
{
    std::uint64_t* counts[2] = {&m_N1, &m_N2};
    dmsPassport* objects[2] = {n1, n2};
    for (int i = 0; i < 2; ++i) {
        if (IsUnsetParameter(objects[i])) {
            *counts[i] = 2;
            continue;
        }
        if (!ValueHasDimensionOf(objects[i], "")) {
            logErrorArg(12, 1, MessageName(this));
            return false;
        }
        double value = 0.0;
        if (!ReadValue(objects[i], value))
            return false;
        int count = 0;
        // Only Ok reaches the cast below, so a count that is too small or too large leaves the
        // stored one as it was.
        switch (GridCountOf(value, count)) {
        case GridCountResult::Ok: break;
        case GridCountResult::BelowTwo: logErrorArg(12, 5, MessageName(this)); return false;
        case GridCountResult::TooLarge: return MissingParameter();
        }
        *counts[i] = static_cast<std::uint64_t>(count);
    }
    return true;
}
