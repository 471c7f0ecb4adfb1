/*
 * Finds the shortest distance between two geometric objects in two ways. One builds a contact
 * topology for each object through installed services, carries both along with their bodies and
 * searches the geometry pairs; the other hands both shapes to the geometry kernel in the first
 * object's frame and turns the points back to global. Either way Bind must succeed before Evaluate
 * can give a valid result, and Bind reports unusable objects under the sensor's name.
 */
#include "mechanics/sensors/DistanceCalculators.h"

#include <exception>

#include "base/CalcSettings.h"
#include "base/MessageLog.h"
#include "geometry/construction/BaseGeom.h"
#include "model/core/KernelSession.h"

namespace Mekvora::Distance {

namespace {

// A function-local static is built on first use, so services can be installed from another file's
// static initialisation.
DistanceContactServices& Services()
{
    static DistanceContactServices services;
    return services;
}

void ReportUnusable(const std::string& sensorName) { logErrorArg(20, 117, sensorName); }

Vector3 FromKernel(const RGK::Math::Vector3D& v) { return Vector3{v.x(), v.y(), v.z()}; }

}  // namespace

void SetDistanceContactServices(DistanceContactServices services) { Services() = std::move(services); }

bool HasDistanceContactServices() { return Services().buildTopology && Services().createPair; }

// ---- contact topologies ----

void MekvoraDistance::BindSide(Side& side)
{
    CoordinateFrame body;
    // With equal axes, a body at x = 10 and a topology at x = 12 give a relative place of 2; when
    // the body moves to 15 the topology is set to 17.
    if (side.object && side.object->FixedBodyFrame(body)) {
        // The topology keeps its place on the body: body frame composed with the place found now.
        side.relative = CoordinateFrame::Compose(CoordinateFrame::Inverse(body), side.topology->BodyPlacement());
        // The updater holds a reference to the side, which is a member, so this object must stay
        // at its address after Bind.
        side.updater = [&side] {
            CoordinateFrame frame;
            if (side.object->FixedBodyFrame(frame))
                side.topology->SetPlacement(CoordinateFrame::Compose(frame, side.relative));
        };
    } else {
        side.updater = [] {};
    }
}

bool MekvoraDistance::Bind(const std::string& sensorName, BaseGeom* first, BaseGeom* second)
{
    first_ = Side{};
    second_ = Side{};
    pair_.reset();
    first_.object = first;
    second_.object = second;
    if (!HasDistanceContactServices()) {
        ReportUnusable(sensorName);
        return false;
    }
    first_.topology = Services().buildTopology(first);
    second_.topology = Services().buildTopology(second);
    if (!first_.topology || !second_.topology) {
        ReportUnusable(sensorName);
        return false;
    }
    pair_ = Services().createPair(*first_.topology, *second_.topology);
    if (!pair_) {
        ReportUnusable(sensorName);
        return false;
    }
    BindSide(first_);
    BindSide(second_);
    return true;
}

DistanceResult MekvoraDistance::Evaluate()
{
    DistanceResult result;
    if (!pair_)
        return result;
    // Both placements must follow the bodies before the pair is evaluated, or the distance belongs
    // to an earlier position.
    if (first_.updater)
        first_.updater();
    if (second_.updater)
        second_.updater();
    std::vector<GeometryPairDistance> pairs;
    try {
        pair_->Evaluate();
        pairs = pair_->GeometryPairs();
    } catch (const std::exception& e) {
        logUtf8Message(e.what());
        return result;
    }
    result.valid = true;
    const GeometryPairDistance* nearest = nullptr;
    // A later pair wins only when it is nearer by more than 1e-8: after 2.0, a distance of 2.0 -
    // 5e-9 keeps the first pair, so rounding noise doesn't make the points jump between equal
    // pairs.
    for (const GeometryPairDistance& pair : pairs)
        if (!nearest || pair.distance < nearest->distance - 1e-8)
            nearest = &pair;
    if (nearest) {
        result.first = nearest->first;
        result.second = nearest->second;
        result.distance = nearest->distance;
    }
    return result;
}

void MekvoraDistance::AdvanceStep()
{
    if (pair_)
        pair_->AdvanceStep();
}

// ---- the geometry kernel ----

bool KernelEntityDistance::Bind(const std::string& sensorName, BaseGeom* first, BaseGeom* second)
{
    first_ = first;
    second_ = second;
    entity_.reset();
    if (!first || !second) {
        ReportUnusable(sensorName);
        return false;
    }
    // The second shape is copied into the first object's frame, since the kernel compares entities
    // in one coordinate system.
    const CoordinateFrame& frame = first->get_LSK_in_SKP();
    std::optional<RGK::Utils::DistanceCalculator::Entity> own = first->copy_rgk_body_in_LSK();
    std::optional<RGK::Utils::DistanceCalculator::Entity> other = second->copy_rgk_body_in_SK(frame);
    if (!own || !other || own->IsEmpty() || other->IsEmpty()) {
        ReportUnusable(sensorName);
        return false;
    }
    entity_ = std::move(own);
    return true;
}

DistanceResult KernelEntityDistance::Evaluate()
{
    DistanceResult result;
    if (!first_ || !second_ || !entity_)
        return result;
    first_->BringUpToDate();
    second_->BringUpToDate();
    // The frame is read after both objects are brought up to date; the second shape and the
    // returned points rely on this same frame.
    const CoordinateFrame frame = first_->get_LSK_in_SKP();
    // The first object's entity is taken again: objects that keep their geometry in global
    // coordinates (points) move their entity, not their frame.
    std::optional<RGK::Utils::DistanceCalculator::Entity> own = first_->copy_rgk_body_in_LSK();
    std::optional<RGK::Utils::DistanceCalculator::Entity> other = second_->copy_rgk_body_in_SK(frame);
    const auto* context = static_cast<const RGK::Common::Context*>(CurrentKernelContext());
    if (!own || !other)
        return result;
    const RGK::Common::Context fallback;
    RGK::Utils::DistanceCalculator::Report report;
    const RGK::Common::Result code = RGK::Utils::DistanceCalculator::FindGlobal(
        context ? *context : fallback, {*own, *other, calcSettings().distance_tolerance}, report);
    result.distance = report.GetDistance();
    result.first = frame.toGlobal(FromKernel(report.GetPoint1()));
    result.second = frame.toGlobal(FromKernel(report.GetPoint2()));
    // Distance and points are filled in whatever the kernel returns, so callers must check valid
    // before using them.
    result.valid = code == RGK::Common::Success;
    return result;
}

}  // namespace Mekvora::Distance
