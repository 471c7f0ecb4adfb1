/*
 * Makes solids out of other solids: the intersection or difference of a pair, the union of a list,
 * and mirrored, moved or rotated copies. The Boolean classes bring their operands into the frame
 * of the first one and combine the bodies there, either at once or as a job given to the body
 * pool. The transformed copies keep the source's local body and change only its placing frame,
 * which each subclass supplies through TransformedFrame. When built at once, the result replaces
 * the old body only if its mass can be computed.
 */
#include "geometry/solids/SolidOperations.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/construction/DrawObjectCreators.h"
#include "geometry/construction/Plane.h"
#include "geometry/construction/PlaneGeometry.h"
#include "geometry/construction/Vector.h"
#include "geometry/construction/VectorInputs.h"
#include "geometry/ru/Builders.h"
#include "geometry/ru/Queries.h"
#include "model/functions/FunctionSupport.h"
#include "model/vocabulary/dmsCodes.h"
#include "platform/geomkernel/Common.h"

namespace {

using BooleanFunction = RGK::Generators::Boolean::Function;

// Shared by BodyInFrame and by the moved flags of the callers, so that an error text names the
// operand that was really used.
constexpr double kSameFrame = 1e-8;

// The body of a solid in the frame `into`: as it is when the frames agree, else moved.
RGK::Common::Result BodyInFrame(const RGK::Common::Context& context, const dmsSolid& solid, const CoordinateFrame& into,
                                RGK::Topols::Body& out)
{
    // JoinBody comes ahead of the reading of m_rgk_body_in_LSK, because a pooled build returns
    // from BuildBody without having filled that member.
    solid.JoinBody();
    if (CoordinateFrame::NearlyEqual(solid.m_LSK_in_SKP, into, kSameFrame)) {
        out = solid.m_rgk_body_in_LSK;
        return RGK::Common::Success;
    }
    return ru::transform_body_from_SK1_to_SK2_copy_inputs(context, solid.m_rgk_body_in_LSK, solid.m_LSK_in_SKP, into,
                                                          out);
}

const char* FunctionText(int function)
{
    // Serves message texts only. Intersect has no case of its own, so any value other than Unite
    // and Subtract is also named as Intersect.
    switch (static_cast<BooleanFunction>(function)) {
    case BooleanFunction::Unite: return "RGK::Generators::Boolean::Function::Unite";
    case BooleanFunction::Subtract: return "RGK::Generators::Boolean::Function::Subtract";
    default: return "RGK::Generators::Boolean::Function::Intersect";
    }
}

// The body of a solid in the frame `into` as a body of its own (a worker may read it while the solid's is in use).
RGK::Common::Result OwnBodyInFrame(const RGK::Common::Context& context, const dmsSolid& solid,
                                   const CoordinateFrame& into, RGK::Topols::Body& out)
{
    RGK::Topols::Body body;
    const RGK::Common::Result r = BodyInFrame(context, solid, into, body);
    if (r != RGK::Common::Success)
        return r;
    // When the frames agree, BodyInFrame hands out the solid's own body, so the copy is what
    // separates the worker's operand from it. The copy is made after a move as well.
    return ru::make_copy(context, body, out);
}

}  // namespace

namespace solidcalls {

// Spells out the call for the failure message. A subtraction with a moved tool gives
// "ru::make_boolean_copy_inputs(context, target_body, tool_body_in_target_body_LSK,
// RGK::Generators::Boolean::Function::Subtract, m_rgk_body_in_LSK)".
std::string BooleanCallText(int function, bool toolMoved)
{
    return std::string("ru::make_boolean_copy_inputs(context, target_body, ") +
           (toolMoved ? "tool_body_in_target_body_LSK, " : "tool_body, ") + FunctionText(function) +
           ", m_rgk_body_in_LSK)";
}

std::string UnionCallText(bool moved)
{
    return std::string("ru::make_boolean_copy_inputs(context, union_result, ") +
           (moved ? "transformed_body" : "current_body") + ", RGK::Generators::Boolean::Function::Unite, union_result)";
}

}  // namespace solidcalls

// ---- "intersection" and "subtraction" ----

dmsSolidBooleanPair::dmsSolidBooleanPair(int methodCode, int function) : dmsSolid(methodCode, 6), function(function)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidFacets));
}

dmsIntersection::dmsIntersection()
    : dmsSolidBooleanPair(dmsMethod::SOLID_INTERSECTION, static_cast<int>(BooleanFunction::Intersect))
{
}

dmsSubtraction::dmsSubtraction()
    : dmsSolidBooleanPair(dmsMethod::SOLID_SUBTRACTION, static_cast<int>(BooleanFunction::Subtract))
{
}

bool dmsSolidBooleanPair::BindSolidParameters()
{
    // The order matters for a subtraction: slot 0 is the body that is kept and slot 1 the one
    // taken away from it. A solid naming itself is refused, since BuildBody would have to bring it
    // up to date in the middle of its own build.
    first = AsSolid(GetParam(0));
    second = AsSolid(GetParam(1));
    if (!first || !second || first == this || second == this)
        return MissingParameter();
    // A solid combined with itself: an empty or unchanged body; reported rather than refused in silence.
    if (first == second)
        return MissingParameter();
    return true;
}

bool dmsSolidBooleanPair::BuildBody()
{
    if (!first || !second)
        return MissingParameter();
    // Both operands must be current before their frames are read, as rebuilding an operand may
    // change its frame.
    if (!first->BringUpToDate() || !second->BringUpToDate())
        return false;
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "ru::make_boolean_copy_inputs");
    // The result lives in the frame of the first operand, so that body is used as it stands and at
    // most the second is moved.
    const CoordinateFrame frame = first->m_LSK_in_SKP;
    RGK::Topols::Body tool;
    const bool toolMoved = !CoordinateFrame::NearlyEqual(second->m_LSK_in_SKP, frame, kSameFrame);
    RGK::Common::Result r = BodyInFrame(*context, *second, frame, tool);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::transform_body_from_SK1_to_SK2_copy_inputs(context, tool_body, tool_body_LSK, "
                                "target_body_LSK, tool_body_in_target_body_LSK)");
    if (PoolThisBuild()) {
        // The worker gets bodies of its own; a refusal there makes the reading serial.
        RGK::Topols::Body target;
        RGK::Topols::Body ownTool;
        if (ru::make_copy(*context, first->get_rgk_body_in_LSK(), target) != RGK::Common::Success ||
            ru::make_copy(*context, tool, ownTool) != RGK::Common::Success) {
            NoteRefusedPooledBody();
            return false;
        }
        // The job captures its bodies, the function and the mass data by value and does not touch
        // this object, so later changes to the members cannot reach it. The context is captured as
        // a pointer and must outlive the job. The frame is passed beside the job because the
        // worker computes nothing from it.
        PoolBody(
            [context, target, tool = ownTool, function = function, isMass = m_is_mass, value = m_mass_or_density] {
                PooledSolidBody made;
                made.result = ru::make_boolean_copy_inputs(*context, target, tool,
                                                           static_cast<BooleanFunction>(function), made.body);
                // A failed operation returns at once with its code in made.result; the mass step
                // would otherwise overwrite the code and work on a body that was not made.
                if (made.result != RGK::Common::Success)
                    return made;
                // Does in the worker what MassFromBody does on the serial path, from the mass or
                // density value captured when the job was queued.
                made.result = ru::get_mip_by_mass_or_density(*context, made.body, value, isMass, made.mip);
                return made;
            },
            frame);
        return true;
    }
    RGK::Topols::Body made;
    r = ru::make_boolean_copy_inputs(*context, first->m_rgk_body_in_LSK, tool, static_cast<BooleanFunction>(function),
                                     made);
    if (r != RGK::Common::Success)
        return KernelFailure(r, solidcalls::BooleanCallText(function, toolMoved));
    // The member is swapped before the mass is computed and swapped back on failure; the frame
    // follows last, so the old body never ends up with the new frame.
    const RGK::Topols::Body previousBody = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = made;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previousBody;
        return false;
    }
    m_LSK_in_SKP = frame;
    return true;
}

void dmsSolidBooleanPair::CollectParameterDependencies(DependencySets& sets)
{
    // Both operands count as geometry dependencies, since the result depends on their shape and on
    // their placing alike.
    sets.AddGeomDependenciesOf(first);
    sets.AddGeomDependenciesOf(second);
}

// ---- "union" ----

dmsUnion::dmsUnion() : dmsSolid(dmsMethod::SOLID_UNION, 5)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidFacets));
}

bool dmsUnion::BuildBody()
{
    std::vector<dmsPassport*> elements;
    if (!functionsupport::SlotListElements(this, 0, elements))
        return MissingParameter();
    // The message names the list parameter rather than the union, as that is where the elements
    // are missing.
    if (elements.empty()) {
        logErrorArg(15, 27, MessageName(GetParam(0)));
        return false;
    }
    if (!functionsupport::CheckElementTypes(this, 0, dmsType::SOLID))
        return false;
    std::vector<dmsSolid*> solids;
    // The list is turned into solids in full before any kernel work, so a wrong element or the
    // union itself in the list stops the build early. A solid listed twice is not refused.
    for (dmsPassport* e : elements) {
        dmsSolid* solid = AsSolid(e);
        if (!solid || solid == this)
            return MissingParameter();
        solids.push_back(solid);
    }
    const RGK::Common::Context* context = SolidKernelContext();
    if (!context)
        return KernelFailure(RGK::Common::NoSession, "ru::make_boolean_copy_inputs");
    // The first solid must be current before anything else, because its frame is the one the other
    // operands are brought into.
    if (!solids.front()->BringUpToDate())
        return false;
    const CoordinateFrame frame = solids.front()->m_LSK_in_SKP;
    if (PoolThisBuild())
        return PoolUnion(*context, solids, frame);
    RGK::Topols::Body result;
    // The running result starts as a copy, so the first solid keeps its own body. With a single
    // element the loop below does not run and this copy is the whole union.
    RGK::Common::Result r = ru::make_copy(*context, solids.front()->m_rgk_body_in_LSK, result);
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_copy(context, first_body, result)");
    for (std::size_t i = 1; i < solids.size(); ++i) {
        // Each further operand is updated just before it is joined, so a failure surfaces in list
        // order: if the third solid cannot be built, the first two have already been united.
        if (!solids[i]->BringUpToDate())
            return false;
        RGK::Topols::Body tool;
        const bool moved = !CoordinateFrame::NearlyEqual(solids[i]->m_LSK_in_SKP, frame, kSameFrame);
        r = BodyInFrame(*context, *solids[i], frame, tool);
        if (r != RGK::Common::Success)
            return KernelFailure(r, "ru::transform_body_from_SK1_to_SK2_copy_inputs(context, current_body, "
                                    "current_LSK, m_LSK_in_SKP, transformed_body)");
        // result is both target and output, so each pass adds one more solid to what has been
        // gathered so far.
        r = ru::make_boolean_copy_inputs(*context, result, tool, BooleanFunction::Unite, result);
        if (r != RGK::Common::Success)
            return KernelFailure(r, solidcalls::UnionCallText(moved));
    }
    // Until this point the work was done in a local body, so a failure at any element leaves the
    // former union untouched.
    const RGK::Topols::Body previousBody = m_rgk_body_in_LSK;
    m_rgk_body_in_LSK = result;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previousBody;
        return false;
    }
    m_LSK_in_SKP = frame;
    return true;
}

bool dmsUnion::PoolUnion(const RGK::Common::Context& context, const std::vector<dmsSolid*>& solids,
                         const CoordinateFrame& frame)
{
    // The operands are made current and moved here, each a body of the worker's own; the unions run there. Any
    // refusal sends the reading back to be made serially (where the unions and the operands alternate).
    std::vector<RGK::Topols::Body> bodies(solids.size());
    // The first solid was brought up to date by BuildBody and defines the frame, so it needs a
    // copy but no move.
    if (ru::make_copy(context, solids.front()->get_rgk_body_in_LSK(), bodies.front()) != RGK::Common::Success) {
        NoteRefusedPooledBody();
        return false;
    }
    for (std::size_t i = 1; i < solids.size(); ++i) {
        // An operand that cannot be made current counts as a refusal too, the same as a failed
        // move or copy.
        if (!solids[i]->BringUpToDate() ||
            OwnBodyInFrame(context, *solids[i], frame, bodies[i]) != RGK::Common::Success) {
            NoteRefusedPooledBody();
            return false;
        }
    }
    // The vector is moved into the job, so bodies must not be used here afterwards. It holds at
    // least one entry because BuildBody has refused an empty list, which is what allows the worker
    // to call front().
    PoolBody(
        [context = &context, bodies = std::move(bodies), isMass = m_is_mass, value = m_mass_or_density] {
            PooledSolidBody made;
            RGK::Topols::Body result = bodies.front();
            for (std::size_t i = 1; i < bodies.size(); ++i) {
                made.result = ru::make_boolean_copy_inputs(*context, result, bodies[i], BooleanFunction::Unite, result);
                if (made.result != RGK::Common::Success)
                    return made;
            }
            // Reached only if every union succeeded. For a single solid the loop is skipped, and
            // made.result comes from the mass step alone.
            made.body = result;
            made.result = ru::get_mip_by_mass_or_density(*context, made.body, value, isMass, made.mip);
            return made;
        },
        frame);
    return true;
}

// ---- "mirror", "move", "rotate" ----

bool dmsSolidTransformed::BuildBody()
{
    // Common build of the three transformed copies. The subclass computes the new frame, and the
    // body is copied in its local coordinates, so no kernel transformation is run on the geometry.
    if (!source)
        return MissingParameter();
    if (!source->BringUpToDate())
        return false;
    // The frame is worked out into a local variable before the body is copied, so bad
    // transformation inputs end the build with no member changed.
    CoordinateFrame frame;
    if (!TransformedFrame(source->m_LSK_in_SKP, frame))
        return false;
    const RGK::Common::Context* context = SolidKernelContext();
    RGK::Topols::Body copy;
    const RGK::Common::Result r =
        context ? ru::make_copy(*context, source->get_rgk_body_in_LSK(), copy) : RGK::Common::NoSession;
    if (r != RGK::Common::Success)
        return KernelFailure(r, "ru::make_copy(context, params.Solid->get_rgk_body_in_LSK(), m_rgk_body_in_LSK)");
    // Three members are saved because the mass settings are replaced together with the body. If
    // MassFromBody fails, all three go back, and the old body does not end up with the source's
    // mass or density.
    const RGK::Topols::Body previousBody = m_rgk_body_in_LSK;
    const bool wasMass = m_is_mass;
    const double previousValue = m_mass_or_density;
    m_rgk_body_in_LSK = copy;
    // The copy takes over the source's choice of mass or density along with its value, so a source
    // given by density stays defined by density here.
    m_is_mass = source->m_is_mass;
    m_mass_or_density = source->m_mass_or_density;
    if (!MassFromBody()) {
        m_rgk_body_in_LSK = previousBody;
        m_is_mass = wasMass;
        m_mass_or_density = previousValue;
        return false;
    }
    m_LSK_in_SKP = frame;
    return true;
}

dmsMirror::dmsMirror() : dmsSolidTransformed(dmsMethod::MIRROR, 4)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidTransform));
}

bool dmsMirror::BindSolidParameters()
{
    source = AsSolid(GetParam(0));
    plane = AsPlane(GetParam(1));
    if (!source || source == this || !plane)
        return MissingParameter();
    return true;
}

bool dmsMirror::TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out)
{
    // The plane must be current before its frame is read; its origin and third axis, the normal,
    // define the reflection. In the plane z = 0, a frame at (0, 0, 5) goes to (0, 0, −5) with its
    // z axis reversed and its x axis unchanged, if the axes were global.
    if (!plane->BringUpToDate())
        return false;
    // The frame becomes left-handed; the body stays as it is.
    out = ReflectFrameInPlane(from, plane->frame.origin, plane->frame.axes.column(2));
    return true;
}

void dmsMirror::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(source);
    sets.AddGeomDependenciesOf(plane);
}

dmsSolidMove::dmsSolidMove() : dmsSolidTransformed(dmsMethod::MOVE, 5)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidTransform));
}

bool dmsSolidMove::BindSolidParameters()
{
    source = AsSolid(GetParam(0));
    vector = AsVector(GetParam(1));
    distance = SlotValue(*this, 2);
    if (!source || source == this || !vector || !distance)
        return MissingParameter();
    // The distance has to be a length; a value of another dimension is refused at binding, before
    // any frame is computed.
    return CheckValueDimension(distance, *this, "m");
}

bool dmsSolidMove::TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out)
{
    double d = 0.0;
    if (!vector->BringUpToDate() || !ReadValue(distance, d))
        return false;
    // The direction says where to and the separate distance how far. If MoveFrameAlong refuses,
    // MissingParameter is called and its result is returned, so the caller sees one bool for both.
    return MoveFrameAlong(from, vector->direction, d, out) || MissingParameter();
}

void dmsSolidMove::CollectParameterDependencies(DependencySets& sets)
{
    sets.AddGeomDependenciesOf(source);
    sets.AddGeomDependenciesOf(vector);
    sets.AddDependenciesOf(distance);
}

dmsSolidRotate::dmsSolidRotate() : dmsSolidTransformed(dmsMethod::ROTATE, 5)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(DrawObjectKind::SolidTransform));
}

bool dmsSolidRotate::BindSolidParameters()
{
    source = AsSolid(GetParam(0));
    axis = AsVector(GetParam(1));
    angle = SlotValue(*this, 2);
    if (!source || source == this || !axis || !angle)
        return MissingParameter();
    // The angle is required in radians, and theta goes on to RotateFrameAboutLine without
    // conversion.
    return CheckValueDimension(angle, *this, "rad");
}

bool dmsSolidRotate::TransformedFrame(const CoordinateFrame& from, CoordinateFrame& out)
{
    double theta = 0.0;
    if (!axis->BringUpToDate() || !ReadValue(angle, theta))
        return false;
    const RGK::Common::Context* context = SolidKernelContext();
    // The fallback lets the frame be computed without a kernel session; BuildBody then stops at
    // the copy and reports NoSession.
    const double precision = context ? context->GetLinearPrecision() : 1e-10;
    // The axis is a line through startPoint, not merely a direction, so the origin turns as well.
    // Half a turn about the z direction through (1, 0, 0) takes a frame at (0, 0, 0) to (2, 0, 0).
    if (!RotateFrameAboutLine(from, axis->startPoint, axis->direction, theta, precision, out))
        return KernelFailure(RGK::Common::DegenerateGeometry, "RGK::Math::AffineMap3D::Rotate");
    return true;
}

void dmsSolidRotate::CollectParameterDependencies(DependencySets& sets)
{
    // The source and the axis are recorded as geometry dependencies, the angle as a plain value
    // dependency, in line with how TransformedFrame and BuildBody use them.
    sets.AddGeomDependenciesOf(source);
    sets.AddGeomDependenciesOf(axis);
    sets.AddDependenciesOf(angle);
}
