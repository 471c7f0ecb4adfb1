/*
 * Keeps a solid's kernel body, placement and mass properties together, whether the body is built
 * at once or on the pool. Recompute either moves the solid with the body it is fixed on or runs
 * the class's build; a pooled build leaves a future behind, and readers of the body or its mass
 * properties join it first. The mass or density read while binding parameters is used later, when
 * MassFromBody asks the kernel for the properties.
 */
#include "geometry/solids/Solid.h"

#include "base/MessageLog.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Queries.h"
#include "model/core/KernelSession.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "platform/geomkernel/Common.h"

namespace {
constexpr int kSolidType = dmsType::SOLID;
// Slack for rounding below zero, shared by the size check and the mass or density check: -5e-9
// passes, -1e-7 is refused.
constexpr double kSizeTolerance = 1e-8;
}  // namespace

const RGK::Common::Context* SolidKernelContext()
{
    return static_cast<const RGK::Common::Context*>(CurrentKernelContext());
}

// The resolved geometry is tried first, so a reference gives the solid behind it; the object
// itself is the fallback.
dmsSolid* AsSolid(dmsPassport* object)
{
    if (!object)
        return nullptr;
    if (auto* solid = dynamic_cast<dmsSolid*>(object->AsResolvedBaseGeom()))
        return solid;
    return dynamic_cast<dmsSolid*>(object);
}

dmsSolid::dmsSolid(int methodCode, int paramCount) : BaseMIP(kSolidType, methodCode, paramCount) {}

dmsSolid::~dmsSolid()
{
    // A body still being built is waited for: the worker holds the inputs' copies, not the solid.
    // The pool must not join a solid gone (one joined already keeps its place in the pool's list).
    ForgetPooledSolidBody(this);
    if (m_pending_body.valid())
        m_pending_body.wait();
}

namespace {
// Builds of solids under way on this thread: only the outermost may go to the pool.
int g_build_depth = 0;
}  // namespace

bool dmsSolid::Fixation()
{
    JoinBody();
    FixOwnFrame(m_LSK_in_SKP, m_design_LSK_in_SKP, m_LSK_in_parent);
    return true;
}

void dmsSolid::ReleaseFixation()
{
    ReleaseOwnFrame(m_LSK_in_SKP, m_design_LSK_in_SKP);
    BringUpToDate();
}

// A pending body is joined before a new build starts; otherwise PoolBody could replace its future
// and the earlier result would be lost, or it could be installed later over a newer body.
bool dmsSolid::Recompute()
{
    JoinBody();
    // The kernel body is stored in the solid's own frame, so following another body moves the
    // frame alone and needs no rebuild.
    if (FollowBodyWithOwnFrame(m_LSK_in_SKP, m_LSK_in_parent))
        return true;
    // Counts this build for as long as BuildBody runs and uncounts it on every way out, exceptions
    // included.
    struct Depth {
        Depth() { ++g_build_depth; }
        ~Depth() { --g_build_depth; }
    } depth;
    return BuildBody();
}

// Recompute has already counted the build that asks, so a statement's own build sees 1. A solid
// brought up to date inside it sees 2 and is built at once.
bool dmsSolid::PoolThisBuild() { return g_build_depth == 1 && SolidBodyPoolOpen(); }

// The frame is set before the body exists, so code that needs just the placement can go on without
// waiting. The join callback holds a bare pointer to this solid, which is why the destructor has
// the pool forget it.
void dmsSolid::PoolBody(std::function<PooledSolidBody()> build, const CoordinateFrame& frame)
{
    m_LSK_in_SKP = frame;
    m_pending_body = PoolSolidBody(this, std::move(build), [this] { JoinBody(); });
}

void dmsSolid::InstallPooledBody()
{
    // Blocks until the worker is done. The result is copied because the next line gives up this
    // solid's hold on the shared state.
    const PooledSolidBody made = m_pending_body.get();
    // Cleared before anything is installed, so a JoinBody reached from AdoptPooledBody finds
    // nothing pending and does not come back here.
    m_pending_body = {};
    if (made.result != RGK::Common::Success) {
        // Reported by the serial reading that follows.
        NoteRefusedPooledBody();
        return;
    }
    m_rgk_body_in_LSK = made.body;
    m_MIP_in_LSK = made.mip;
    AdoptPooledBody(made);
}

bool dmsSolid::BindParameters()
{
    if (!BindSolidParameters())
        return false;
    const dmsDictionary* dictionary = dmsDictionary::Prepare(false);
    // The mass key alone decides. A class without it, or a missing dictionary, leaves the mass or
    // density as it was, 0 by default.
    const bool hasMassKeys = dictionary && dictionary->FindParamByKey(kSolidType, MethodCode(), dmsKey::keyMASS) >= 0;
    if (!hasMassKeys)
        return true;
    return BindMassOrDensity(KeyParameter(dmsKey::keyMASS), KeyParameter(dmsKey::keyDENSITY));
}

bool ReadMassOrDensity(const dmsPassport* owner, dmsPassport* mass, dmsPassport* density, bool& isMass,
                       double& massOrDensity)
{
    const bool hasMass = !IsUnsetParameter(mass);
    const bool hasDensity = !IsUnsetParameter(density);
    if (hasMass && hasDensity) {
        logErrorArg(15, 16, MessageName(owner));
        return false;
    }
    // Zero is a valid answer here: the kernel query then gives an all-zero record.
    if (!hasMass && !hasDensity) {
        isMass = true;
        massOrDensity = 0.0;
        return true;
    }
    dmsPassport* object = hasMass ? mass : density;
    if (!ValueHasDimensionOf(object, hasMass ? "kg" : "kg/m3")) {
        logErrorArg(5, hasMass ? 2 : 4, MessageName(owner));
        return false;
    }
    double value = 0.0;
    if (!ReadValue(object, value))
        return false;
    // On refusal the value becomes 0 but isMass keeps what it held. A tiny negative value within
    // the tolerance is stored as read.
    if (value < -kSizeTolerance) {
        logErrorArg(5, hasMass ? 3 : 5, MessageName(owner));
        massOrDensity = 0.0;
        return false;
    }
    isMass = hasMass;
    massOrDensity = value;
    return true;
}

bool dmsSolid::BindMassOrDensity(dmsPassport* mass, dmsPassport* density)
{
    return ReadMassOrDensity(this, mass, density, m_is_mass, m_mass_or_density);
}

MassInertia dmsSolid::MassInertiaIn(const CoordinateFrame& frame)
{
    JoinBody();
    return MassInertiaInFrame(m_MIP_in_LSK, m_LSK_in_SKP, frame);
}

std::optional<BaseGeom::DistanceEntity> dmsSolid::copy_rgk_body_in_LSK() const
{
    JoinBody();
    return DistanceEntity(m_rgk_body_in_LSK);
}

std::optional<BaseGeom::DistanceEntity> dmsSolid::copy_rgk_body_in_SK(const CoordinateFrame& target) const
{
    JoinBody();
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return std::nullopt;
    RGK::Topols::Body moved;
    if (ru::transform_body_from_SK1_to_SK2_copy_inputs(*context, m_rgk_body_in_LSK, m_LSK_in_SKP, target, moved) !=
        RGK::Common::Success)
        return std::nullopt;
    return DistanceEntity(moved);
}

bool dmsSolid::CheckSize(double value) const
{
    if (value >= -kSizeTolerance)
        return true;
    logErrorArg(15, 5, MessageName(this));
    return false;
}

// Sizes are compared exactly, so the smallest change means a rebuild. A class with fewer than
// three sizes must fill the unused places with the same values here and in RecordBodySizes.
bool dmsSolid::BodyMadeFor(double a, double b, double c) const
{
    const RGK::Common::Context* context = SolidKernelContext();
    return context && !m_rgk_body_in_LSK.IsEmpty() && m_body_sizes.context == context &&
           m_body_sizes.precision == context->GetLinearPrecision() && m_body_sizes.sizes[0] == a &&
           m_body_sizes.sizes[1] == b && m_body_sizes.sizes[2] == c;
}

void dmsSolid::RecordBodySizes(double a, double b, double c)
{
    const RGK::Common::Context* context = SolidKernelContext();
    // Without a session a null context is recorded, which BodyMadeFor cannot match, so the next
    // build is not skipped.
    m_body_sizes = BodySizes{context, context ? context->GetLinearPrecision() : 0.0, {a, b, c}};
}

// Works on the body already in m_rgk_body_in_LSK, so a build installs its new body first and puts
// the old one back if this fails, as dmsExtrude does. The old mass properties stay until the
// kernel succeeds.
bool dmsSolid::MassFromBody()
{
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "ru::get_mip_by_mass_or_density (no kernel session)");
    MassInertia mip;
    const RGK::Common::Result r =
        ru::get_mip_by_mass_or_density(*context, m_rgk_body_in_LSK, m_mass_or_density, m_is_mass, mip);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::get_mip_by_mass_or_density(context, m_rgk_body_in_LSK, m_mass_or_density, "
                                "m_is_mass, m_MIP_in_LSK)");
    m_MIP_in_LSK = mip;
    return true;
}
