/*
 * Turns a body pressed into soil into a reaction wrench and ten sensor values, by one of two
 * routes. Without surface-soil pairs, the soil's pressure at each face centre's sinkage is summed
 * directly over the faces. With pairs, CalculateOnPairs runs a fixed chain: contact search, normal
 * forces, contact axes built from their sum, shear on those axes, then reactions and sensor
 * values. The steps share the wrenches, contact frame and totals held by the model, so each relies
 * on those before it. Soil state is carried to the next step only through AcceptStep, which reads
 * the contact flag left by the last search.
 */
#include "mechanics/soil/SoilInteraction.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Mekvora::Soil {

namespace {

// Fills the slots in the order of SensorValues. The last one, slip sinkage, is zero because a soil
// that answers only with a pressure has no slip state.
void WriteValues(SensorValues& values, const Vector3& force, const Vector3& moment, double sinkage,
                 const PressResponse& response)
{
    values = {force.x,  force.y, force.z,          moment.x,         moment.y,
              moment.z, sinkage, response.elastic, response.plastic, 0.0};
}

// One face of a Press-only contact: its centre and area vector in global coordinates.
template <class Accumulate>
void PressFace(const SoilModel& soil, const CoordinateFrame& base, const Matrix3& toBase, const Vector3& centre,
               const Vector3& areaVector, bool sheet, Accumulate&& accumulate)
{
    Vector3 local;
    const double h = SinkageAt(soil, base, centre, local);
    // Written as a negated test so that a NaN sinkage is rejected along with faces at or above the
    // surface.
    if (!(h > 0.0))
        return;
    const Vector3 inBase = toBase * areaVector;
    // The area vector points out of the face, so a negative z in base axes means it looks into the
    // ground. An area vector of (3, 0, -4) gives 4 for either kind; (3, 0, 4) gives 0 on a closed
    // body and 4 on a sheet.
    const double projected = sheet ? std::abs(inBase.z) : std::max(0.0, -inBase.z);
    if (projected <= 0.0)
        return;
    accumulate(centre, base.axes * Vector3{0.0, 0.0, soil.Press(h).pressure * projected}, h);
}

// The caller supplies the loop over faces and gets back a callback that sums in global axes.
// Moments are taken about the body origin, and the sums are turned into base axes only for the
// sensor values. If no face is pressed, the reaction and all sensor values come out zero.
template <class Faces>
bool PressFaces(const SoilModel& soil, const CoordinateFrame& body, Wrench& reaction, SensorValues& values,
                Faces&& faces)
{
    const CoordinateFrame base = soil.BaseFrame();
    const Matrix3 toBase = base.axes.transposed();
    Vector3 force{}, moment{};
    double deepest = 0.0;
    faces(base, toBase, [&](const Vector3& centre, const Vector3& f, double h) {
        force += f;
        moment += cross(centre - body.origin, f);
        deepest = std::max(deepest, h);
    });
    reaction.force = force;
    reaction.moment = moment;
    // The elastic and plastic parts come from the deepest face alone. Press expects a sinkage
    // above zero, hence the default response when nothing is pressed.
    const PressResponse response = deepest > 0.0 ? soil.Press(deepest) : PressResponse{};
    WriteValues(values, toBase * force, toBase * moment, deepest, response);
    return true;
}

// A zero vector stays zero instead of being divided by its length; BuildContactFrame relies on
// this to detect a missing normal force.
Vector3 Normalized(const Vector3& v)
{
    const double n = length(v);
    return n > 0.0 ? v * (1.0 / n) : Vector3{};
}

}  // namespace

double SinkageAt(const SoilModel& soil, const CoordinateFrame& base, const Vector3& global, Vector3& local)
{
    // The transpose serves as the inverse rotation, which holds only while the base axes are
    // orthonormal. With a surface height of 0.02 and a local z of -0.03, the sinkage is 0.05.
    local = base.axes.transposed() * (global - base.origin);
    return soil.SurfaceHeight(local.x, local.y) - local.z;
}

bool PressPatch(const SoilModel& soil, const Contact::ContactSurface<0>& surface, const CoordinateFrame& body,
                Wrench& reaction, SensorValues& values)
{
    // Both outputs are cleared first, so a point above the soil returns true with zero values.
    reaction = {};
    values.fill(0.0);
    const CoordinateFrame base = soil.BaseFrame();
    Vector3 local;
    const double h = SinkageAt(soil, base, body.origin, local);
    if (!(h > 0.0))
        return true;
    const PressResponse response = soil.Press(h);
    const double r = surface.circle.radius;
    const Vector3 inBase{0.0, 0.0, response.pressure * std::numbers::pi * r * r};
    reaction.force = base.axes * inBase;
    // The force passes through the body origin, about which moments are taken, so the moment is
    // zero.
    WriteValues(values, inBase, {}, h, response);
    return true;
}

bool PressSurface(const SoilModel& soil, const Contact::ContactSurface<1>& surface, const CoordinateFrame& body,
                  Wrench& reaction, SensorValues& values)
{
    return PressFaces(soil, body, reaction, values, [&](const CoordinateFrame& base, const Matrix3& toBase, auto add) {
        const std::vector<Vector3>& nodes = surface.nodeList;
        for (const Contact::Triangle& t : surface.surfaceElements) {
            const Vector3 a = body.toGlobal(nodes[t.a]);
            const Vector3 b = body.toGlobal(nodes[t.b]);
            const Vector3 c = body.toGlobal(nodes[t.c]);
            // Node order decides which side is outward. For a = (0,0,0), b = (0,1,0), c = (1,0,0)
            // the area vector is (0, 0, -0.5), a face looking down that can carry pressure.
            PressFace(soil, base, toBase, (a + b + c) * (1.0 / 3.0), cross(b - a, c - a) * 0.5, surface.sheet, add);
        }
    });
}

bool PressSurface(const SoilModel& soil, const Contact::ContactSurface<2>& surface, const CoordinateFrame& body,
                  Wrench& reaction, SensorValues& values)
{
    return PressFaces(soil, body, reaction, values, [&](const CoordinateFrame& base, const Matrix3& toBase, auto add) {
        const std::vector<Vector3>& nodes = surface.nodeList;
        for (const Contact::Quadrilateral& q : surface.surfaceElements) {
            const Vector3 a = body.toGlobal(nodes[q.a]);
            const Vector3 b = body.toGlobal(nodes[q.b]);
            const Vector3 c = body.toGlobal(nodes[q.c]);
            const Vector3 d = body.toGlobal(nodes[q.d]);
            // The area vector of a quadrilateral is half the cross product of its diagonals.
            PressFace(soil, base, toBase, (a + b + c + d) * 0.25, cross(c - a, d - b) * 0.5, false, add);
        }
    });
}

// ---- the shared steps ----

const CoordinateFrame& InteractionModel::BodyFrame() const { return *common_.frames.back(); }

// Expresses the body's pose, velocities and contact axes in the axes of soil i. The frame pointers
// must be set, while absent velocities leave v and w at zero. Because M is read from the current
// contact frame, calls made before and after BuildContactFrame can give different axes.
PairKinematics InteractionModel::Kinematics(std::size_t i) const
{
    PairKinematics k;
    const CoordinateFrame& soil = *common_.frames[i];
    const CoordinateFrame& body = BodyFrame();
    const Matrix3 toSoil = soil.axes.transposed();
    k.c = toSoil * (body.origin - soil.origin);
    k.Q = toSoil * body.axes;
    if (!common_.velocities.empty() && common_.velocities.back())
        k.v = toSoil * *common_.velocities.back();
    if (!common_.angularVelocities.empty() && common_.angularVelocities.back())
        k.w = toSoil * *common_.angularVelocities.back();
    k.M = toSoil * common_.contactFrame;
    return k;
}

void InteractionModel::ClearForces()
{
    std::fill(common_.normalWrenches.begin(), common_.normalWrenches.end(), Wrench{});
    std::fill(common_.shearWrenches.begin(), common_.shearWrenches.end(), Wrench{});
    normalTotal_ = {};
    shearTotal_ = {};
    std::fill(common_.reactions.begin(), common_.reactions.end(), Wrench{});
}

void InteractionModel::ResetContactPoints()
{
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->ResetContactPoints();
}

bool InteractionModel::FindContacts()
{
    common_.inContact = false;
    // Every pair is searched even after one reports contact, since each search fills that pair's
    // own lists.
    for (const auto& pair : common_.pairs)
        if (pair && pair->FindContacts())
            common_.inContact = true;
    return common_.inContact;
}

void InteractionModel::FindMainPair()
{
    std::size_t best = 0;
    std::size_t most = 0;
    for (std::size_t i = 0; i < common_.pairs.size(); ++i) {
        const std::size_t count = common_.pairs[i] ? common_.pairs[i]->ContactPointCount() : 0;
        // The strict comparison lets the earlier pair win a tie: counts 3, 5, 5 choose index 1.
        // With no points at all the result is index 0.
        if (count > most) {
            most = count;
            best = i;
        }
    }
    common_.mainPair = best;
}

void InteractionModel::UpdatePointPressures()
{
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->UpdatePointPressures();
}

// Adds to the running totals, so ClearForces must have run in the same evaluation. The pair's sums
// are in soil axes and are rotated to global; all moments refer to the contact body's origin, so
// different soils add up without a shift.
void InteractionModel::IntegrateNormalForces()
{
    for (std::size_t i = 0; i < common_.pairs.size() && i < common_.soilCount; ++i) {
        if (!common_.pairs[i])
            continue;
        Vector3 f{}, m{};
        common_.pairs[i]->IntegrateNormalForces(Kinematics(i), f, m);
        const Matrix3& R = common_.frames[i]->axes;
        common_.normalWrenches[i] = {R * f, R * m};
        normalTotal_.force += common_.normalWrenches[i].force;
        normalTotal_.moment += common_.normalWrenches[i].moment;
    }
}

// Makes the normal force direction the third axis and removes its component from y to get the
// lateral one. For n = (0,0,1) and y = (0,1,1), l becomes (0,1,0) and forward (1,0,0). With no
// normal force, or y parallel to n, the previous frame stays in place.
void InteractionModel::BuildContactFrame(const Vector3& y)
{
    const Vector3 n = Normalized(normalTotal_.force);
    if (length(n) == 0.0)
        return;
    const Vector3 lPrime = y * dot(n, n) - n * dot(n, y);
    if (length(lPrime) == 0.0)
        return;
    const Vector3 l = Normalized(lPrime);
    const Vector3 forward = cross(l, n);
    common_.contactNormal = n;
    common_.contactFrame = Matrix3{{forward.x, l.x, n.x, forward.y, l.y, n.y, forward.z, l.z, n.z}};
}

void InteractionModel::UpdateAnchorPositions()
{
    for (std::size_t i = 0; i < common_.pairs.size(); ++i)
        if (common_.pairs[i])
            common_.pairs[i]->UpdateAnchorPositions(Kinematics(i));
}

void InteractionModel::UpdateShearDisplacements()
{
    for (std::size_t i = 0; i < common_.pairs.size(); ++i)
        if (common_.pairs[i])
            common_.pairs[i]->UpdateShearDisplacements(Kinematics(i));
}

void InteractionModel::UpdateShearStresses()
{
    for (std::size_t i = 0; i < common_.pairs.size(); ++i)
        if (common_.pairs[i])
            common_.pairs[i]->UpdateShearStresses(Kinematics(i));
}

void InteractionModel::IntegrateShearForces()
{
    for (std::size_t i = 0; i < common_.pairs.size() && i < common_.soilCount; ++i) {
        if (!common_.pairs[i])
            continue;
        Vector3 f{}, m{};
        common_.pairs[i]->IntegrateShearForces(Kinematics(i), f, m);
        const Matrix3& R = common_.frames[i]->axes;
        common_.shearWrenches[i] = {R * f, R * m};
        shearTotal_.force += common_.shearWrenches[i].force;
        shearTotal_.moment += common_.shearWrenches[i].moment;
    }
}

void InteractionModel::DistributeReactions()
{
    const CoordinateFrame& body = BodyFrame();
    // The extra entry exists only for a rigid contact body; otherwise just the soils receive
    // reactions here.
    const bool bodyEntry = common_.reactions.size() > common_.soilCount;
    for (std::size_t i = 0; i < common_.soilCount; ++i) {
        const Vector3 F = common_.normalWrenches[i].force + common_.shearWrenches[i].force;
        const Vector3 M = common_.normalWrenches[i].moment + common_.shearWrenches[i].moment;
        if (bodyEntry) {
            common_.reactions[common_.soilCount].force += F;
            common_.reactions[common_.soilCount].moment += M;
        }
        if (i < common_.reactions.size()) {
            common_.reactions[i].force -= F;
            // The soil takes the opposite wrench, moved from the body origin to its own frame
            // origin. With the body 2 along x from the soil, F = (0,0,10) and M zero, the cross
            // product is (0,-20,0) and the soil's moment is (0,20,0).
            common_.reactions[i].moment -= M + cross(body.origin - common_.frames[i]->origin, F);
        }
    }
}

void InteractionModel::UpdateSlipSinkage()
{
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->UpdateSlipSinkage();
}

void InteractionModel::StoreSensorValues()
{
    const Vector3 F = normalTotal_.force + shearTotal_.force;
    const Vector3 M = normalTotal_.moment + shearTotal_.moment;
    const Matrix3 toContact = common_.contactFrame.transposed();
    const Vector3 f = toContact * F;
    const Vector3 m = toContact * M;
    PeakSinkage peak;
    // The search for the peak starts from the sinkage already in the record, so a shallower
    // contact leaves those four values as they were.
    peak.total = sensorValues_[6];
    peak.parts = {sensorValues_[7], sensorValues_[8], sensorValues_[9]};
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->CollectPeakSinkage(peak);
    sensorValues_ = {f.x, f.y, f.z, m.x, m.y, m.z, peak.total, peak.parts[0], peak.parts[1], peak.parts[2]};
}

void InteractionModel::CommitPointStates()
{
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->CommitPointStates();
}

void InteractionModel::AcceptAnchors()
{
    for (std::size_t i = 0; i < common_.pairs.size(); ++i)
        if (common_.pairs[i])
            common_.pairs[i]->AcceptAnchors(Kinematics(i));
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->ReleaseLeftPoints();
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->UpdateContactStates();
}

void InteractionModel::CommitSoilState()
{
    // Heights are committed while the previous lists still differ from the current ones, because
    // elements that left the contact are told apart by that difference. Copying the lists first
    // would erase it.
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->CommitSoilHeights();
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->KeepCurrentAsPrevious();
}

void InteractionModel::ClearAnchors()
{
    for (const auto& pair : common_.pairs)
        if (pair)
            pair->ClearAnchors();
}

void InteractionModel::AcceptStep(bool beforeOutput)
{
    // A call made ahead of output changes nothing, so the soil state is not committed there.
    if (beforeOutput)
        return;
    if (!common_.inContact) {
        // The points of the last accepted contact are let go, and the elements around them take their
        // normals again, once; the lists of the step before are then empty.
        for (const auto& pair : common_.pairs)
            if (pair)
                pair->ReleaseLeftPoints();
        CommitSoilState();
        return;
    }
    CommitPointStates();
    AcceptAnchors();
    CommitSoilState();
}

void InteractionModel::ResetContact(bool keep)
{
    if (keep)
        return;
    // Anchors are cleared over the current contact points, so this must come before the lists are
    // emptied.
    ClearAnchors();
    for (const auto& pair : common_.pairs)
        if (pair) {
            pair->ClearLists();
            pair->near = false;
        }
}

bool InteractionModel::CalculateOnPairs(bool tire)
{
    ClearForces();
    ResetContactPoints();
    // Without contact the reactions stay at the zeros set by ClearForces, and the contact frame
    // and sensor values are not touched.
    if (!FindContacts())
        return true;
    FindMainPair();
    UpdatePointPressures();
    IntegrateNormalForces();
    const std::size_t reference = common_.mainPair < common_.soilCount ? common_.mainPair : 0;
    // The frame needs the finished normal total, and the shear steps below read it through
    // Kinematics. The reference axis is the wheel's own Y for a tire, otherwise the Y of the soil
    // with the most contact points.
    BuildContactFrame(tire ? BodyFrame().axes.column(1) : common_.frames[reference]->axes.column(1));
    UpdateAnchorPositions();
    UpdateShearDisplacements();
    UpdateShearStresses();
    IntegrateShearForces();
    DistributeReactions();
    // Runs before the sensor values are stored, so that the slip part is up to date when the peak
    // is collected.
    if (tire)
        UpdateSlipSinkage();
    StoreSensorValues();
    return true;
}

// ---- the surface models ----

namespace {

template <class Surface>
bool CalculatePressOnly(CommonCalcData& common, const std::shared_ptr<Surface>& surface, SensorValues& values,
                        bool patch)
{
    const SoilModel* soil = common.Soil();
    if (!soil || !surface || common.frames.empty() || !common.frames.back())
        return false;
    Wrench reaction;
    bool done = false;
    if constexpr (std::is_same_v<Surface, Contact::ContactSurface<0>>) {
        (void)patch;
        done = PressPatch(*soil, *surface, *common.frames.back(), reaction, values);
    } else {
        done = PressSurface(*soil, *surface, *common.frames.back(), reaction, values);
    }
    if (!common.reactions.empty())
        common.reactions.back() = reaction;
    // Contact is judged by the resulting force, so a body below the surface that receives no force
    // counts as out of contact.
    common.inContact = length(reaction.force) > 0.0;
    return done;
}

}  // namespace

// Any existing pair selects the point-based chain; the direct pressure route is taken only when
// there is none.
template <int N>
bool SurfaceInteractionModel<N>::Calculate()
{
    if (this->common_.HasPairs())
        return this->CalculateOnPairs(false);
    return CalculatePressOnly(this->common_, this->surface_, this->sensorValues_, N == 0);
}

// The definition of Calculate is in this source file, so the kinds used elsewhere must be
// instantiated here.
template class SurfaceInteractionModel<0>;
template class SurfaceInteractionModel<1>;
template class SurfaceInteractionModel<2>;

}  // namespace Mekvora::Soil
