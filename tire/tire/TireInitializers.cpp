#include "tire/tire/TireInitializers.h"

#include <string>

#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "mechanics/binding/BodyBinding.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/joints/dmsJoint.h"
#include "model/core/CoreServices.h"
#include "model/core/dmsNameTable.h"
#include "model/core/dmsObjectStore.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/EquivalentVolume.h"
#include "tire/tire/PacejkaFormulas.h"
#include "tire/tire/dmsPacejkaTireParameters.h"
#include "tire/tire/MekvoraTireParameters.h"
#include "tire/tire/TireParameters.h"
#include "tire/PacejkaClassicParameters.h"
#include "tire/tire/TireRoadPair.h"
#include "tire/tire/dmsProgramVarIntegral.h"
#include "tire/tire/dmsTireGeometry.h"
#include "tire/tire/dmsTireRoad.h"

namespace Mekvora::Tire {

namespace {

// The road of the first simple road of the element's road; null when there is none.
Road::Road* FirstRoad(const dmsTireRoadCommon& element)
{
    dmsRoad* road = element.road;
    dmsSimpleRoad* simple = road && !road->simpleRoads.empty() ? road->simpleRoads.front() : nullptr;
    return dynamic_cast<Road::Road*>(simple);
}

// The equivalent volume's sector grid over the roads fits the memory limit (a message names the element
// otherwise); true without a geometry.
bool VolumeGridFits(const dmsTireRoadCommon& element, const TireGeometryBase* geometry, std::size_t roads)
{
    return !geometry ||
           TireMemoryFits(element, "сетки элементов шины", Geometry::EquivalentVolume::GridBytes(*geometry, roads));
}

// A model that puts the equivalent volume on every road but a plane one.
bool NeedsVolume(const dmsTireRoadCommon& element)
{
    const Road::Road* road = FirstRoad(element);
    return road && road->GeometryKind() != 0;
}

}  // namespace

BaseInitializer::~BaseInitializer() { DeleteRimRingJoint(); }

void BaseInitializer::DeleteRimRingJoint()
{
    if (joint_)
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->DeleteObject(joint_);
    joint_ = nullptr;
}

std::size_t BaseInitializer::OwnBodyCount() const { return element_.bodies.size(); }

std::size_t BaseInitializer::RoadCount() const { return element_.road ? element_.road->simpleRoads.size() : 0; }

bool BaseInitializer::SetUpBinding(CalcData& data)
{
    dmsRoad* road = element_.road;
    const std::size_t n = RoadCount();
    data.wheelIndex = n;
    data.normalWrenches.assign(n, Wrench{});
    data.tangentialWrenches.assign(n, Wrench{});
    attachedBodies_.clear();
    if (road)
        attachedBodies_ = road->bodies;
    for (dmsBody* body : element_.bodies)
        attachedBodies_.push_back(body);
    element_.Init(static_cast<int>(attachedBodies_.size()), 0);
    std::vector<AttachmentPoint> records;
    if (road)
        for (dmsSimpleRoad* simple : road->simpleRoads)
            records.push_back(AttachmentPoint::OfNode(simple ? simple->BaseNode() : nullptr));
    const AttachmentPoint wheel = AttachmentPoint::OfAxis(element_.axis, 1, element_.centre);
    records.push_back(wheel);
    if (element_.bodies.size() == 2)
        records.push_back(wheel);
    if (records.size() != attachedBodies_.size())
        return false;
    element_.BodyBinding().Bind(attachedBodies_, records);
    data.bodyFrames.clear();
    data.bodyVelocities.clear();
    data.bodyAngularVelocities.clear();
    for (std::size_t i = 0; i < attachedBodies_.size(); ++i) {
        // The data points at the block's motion: it is made here, before the run reads through it.
        const VDCBlockMotion& motion = element_.Block(static_cast<int>(i)).Motion();
        data.bodyFrames.push_back(&motion.globalFrame);
        data.bodyVelocities.push_back(&motion.globalVelocity);
        data.bodyAngularVelocities.push_back(&motion.angularVelocity);
    }
    return true;
}

void BaseInitializer::CreateRimRingJoint()
{
    auto* joint = new dmsRigidJointProgramm(true);
    joint->AdoptNameTable(std::make_unique<dmsNameTable>());
    joint->bodies = element_.bodies;
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.InsertBefore(&element_, joint);
    joint->MarkInternal();
    joint->ClearName(false);
    joint->UpdateDependencies();
    joint_ = joint;
}

bool MekvoraM1Initializer::Prepare()
{
    // The number of bodies is checked before the binding: a tire without a body or with more than two
    // would otherwise fail the binding (its records do not match the bodies) without saying why.
    const std::size_t k = OwnBodyCount();
    if (k == 0 || k > 2) {
        logErrorArg(33, 83, FullDottedName(&element_));
        return false;
    }
    if (!SetUpBinding(data))
        return false;
    data.bodyWrenches.assign(RoadCount() + 1, Wrench{});
    if (RoadCount() >= 2) {
        logError(33, 40);
        return false;
    }
    if (k == 2)
        CreateRimRingJoint();
    TakeParameters();
    return !NeedsVolume(element_) || VolumeGridFits(element_, data.parameters ? data.parameters->geometry : nullptr, 1);
}

void MekvoraTireInitializer::TakeParameters()
{
    data.parameters = dynamic_cast<const MekvoraTireParameters*>(element_.tireParameters);
}

void MekvoraTireInitializer::CreateVolumePairs(std::size_t frameIndex)
{
    data.roads.clear();
    data.pairs.clear();
    if (!data.parameters || data.bodyFrames.size() <= frameIndex)
        return;
    data.contactGeometry =
        std::make_shared<Geometry::EquivalentVolume>(data.bodyFrames[frameIndex], data.parameters->geometry);
    dmsRoad* road = element_.road;
    if (!road)
        return;
    for (std::size_t i = 0; i < road->simpleRoads.size(); ++i) {
        auto* roadModel = dynamic_cast<Road::Road*>(road->simpleRoads[i]);
        if (!roadModel)
            continue;
        data.roads.push_back(roadModel);
        if (std::shared_ptr<TireRoadPair> pair = MakeTireRoadPair(*roadModel, *data.contactGeometry)) {
            pair->pairIndex = static_cast<int>(i);
            data.pairs.push_back(pair);
        }
    }
}

bool MekvoraM2Initializer::Prepare()
{
    const std::size_t k = OwnBodyCount();
    if (k == 0 || k > 2) {
        logErrorArg(33, 83, FullDottedName(&element_));
        return false;
    }
    if (!SetUpBinding(data))
        return false;
    data.bodyWrenches.assign(RoadCount() + 1, Wrench{});
    if (k == 2)
        CreateRimRingJoint();
    TakeParameters();
    return VolumeGridFits(element_, data.parameters ? data.parameters->geometry : nullptr, RoadCount());
}

bool MekvoraM3Initializer::Prepare()
{
    if (OwnBodyCount() != 2) {
        logErrorArg(33, 84, FullDottedName(&element_));
        return false;
    }
    if (!SetUpBinding(data))
        return false;
    data.bodyWrenches.assign(RoadCount() + 2, Wrench{});
    TakeParameters();
    return VolumeGridFits(element_, data.parameters ? data.parameters->geometry : nullptr, RoadCount());
}

void MekvoraM1Initializer::CreateContacts()
{
    data.roads.clear();
    data.pairs.clear();
    dmsRoad* road = element_.road;
    dmsSimpleRoad* simple = road && !road->simpleRoads.empty() ? road->simpleRoads.front() : nullptr;
    auto* roadModel = dynamic_cast<Road::Road*>(simple);
    if (!roadModel || !data.parameters || data.bodyFrames.size() <= data.wheelIndex)
        return;
    data.roads.push_back(roadModel);
    const CoordinateFrame* wheelFrame = data.bodyFrames[data.wheelIndex];
    const MekvoraTireGeometry* geometry = data.parameters->geometry;
    std::shared_ptr<TireRoadPair> pair;
    if (roadModel->GeometryKind() != 0) {
        data.contactGeometry = std::make_shared<Geometry::EquivalentVolume>(wheelFrame, geometry);
        pair = MakeTireRoadPair(*roadModel, *data.contactGeometry);
    } else {
        data.onePointContact = std::make_shared<Geometry::OnePointContact>(&wheelFrame->origin, geometry);
        pair = MakeTireRoadPair(*roadModel, *data.onePointContact);
    }
    if (pair) {
        pair->pairIndex = 0;
        data.pairs.push_back(pair);
    }
}

namespace {

// The parameter set of the element's template as the template holds it now.
const PacejkaClassicParameters* CurrentParameterSet(const dmsTireRoadCommon& element)
{
    if (auto* set = dynamic_cast<const PacejkaClassicParameters*>(element.tireParameters))
        return set;
    if (auto* t = dynamic_cast<const dmsPacejkaTireParameters*>(element.tireParameters))
        return t->ParameterSet();
    return nullptr;
}

}  // namespace

bool PacejkaClassicInitializer::Prepare()
{
    const std::size_t k = OwnBodyCount();
    if (k == 0 || k > 2) {
        logErrorArg(33, 83, FullDottedName(&element_));
        return false;
    }
    if (!SetUpBinding(data))
        return false;
    if (RoadCount() >= 2) {
        logError(33, 40);
        return false;
    }
    data.bodyWrenches.assign(RoadCount() + 1, Wrench{});
    if (k == 2)
        CreateRimRingJoint();
    data.parameters = CurrentParameterSet(element_);
    return !NeedsVolume(element_) || VolumeGridFits(element_, data.parameters, 1);
}

void PacejkaClassicInitializer::CreateContacts()
{
    // The template reads its file again whenever it is verified (by every further tire that names it, by an
    // edit): the set this element saw at its own verification may be gone. The model takes the one it has now.
    data.parameters = CurrentParameterSet(element_);
    data.roads.clear();
    data.pairs.clear();
    Road::Road* roadModel = FirstRoad(element_);
    if (!roadModel || !data.parameters || data.bodyFrames.size() <= data.wheelIndex)
        return;
    data.roads.push_back(roadModel);
    const CoordinateFrame* wheelFrame = data.bodyFrames[data.wheelIndex];
    const TireGeometryBase* geometry = data.parameters;
    std::shared_ptr<TireRoadPair> pair;
    if (roadModel->GeometryKind() != 0) {
        data.contactGeometry = std::make_shared<Geometry::EquivalentVolume>(wheelFrame, geometry);
        pair = MakeTireRoadPair(*roadModel, *data.contactGeometry);
    } else {
        data.onePointContact = std::make_shared<Geometry::OnePointContact>(&wheelFrame->origin, geometry);
        pair = MakeTireRoadPair(*roadModel, *data.onePointContact);
    }
    if (pair) {
        pair->pairIndex = 0;
        data.pairs.push_back(pair);
    }
    // What the models leave out, said once per element and fixation.
    const auto mode = static_cast<std::int64_t>(data.parameters->model.useMode);
    if (Pacejka::useModeChannels(mode).relaxation) {
        logUtf8Message("W: В шине < @1 > режим USE_MODE @2 с релаксацией вычисляется в установившемся состоянии");
        addMessageArg(FullDottedName(&element_));
        addMessageArg(std::to_string(mode));
    }
}

KeldyshInitializer::~KeldyshInitializer()
{
    DeleteRimRingJoint();
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsProgramVarIntegral* object : programObjects_)
            store->DeleteObject(object);
    programObjects_.clear();
}

bool KeldyshInitializer::Prepare()
{
    data.bodyWrenches.assign(RoadCount() + 1, Wrench{});
    // The bodies are counted before the binding, as for MekvoraM1: without a body or with more than two the
    // binding's records would not match and the element would be refused without a word.
    const std::size_t k = OwnBodyCount();
    if (k == 0 || k > 2) {
        logErrorArg(33, 83, FullDottedName(&element_));
        return false;
    }
    if (!SetUpBinding(data))
        return false;
    if (RoadCount() >= 2) {
        logError(33, 40);
        return false;
    }
    Road::Road* roadModel = FirstRoad(element_);
    if (!roadModel || roadModel->GeometryKind() != 0) {
        logErrorArg(33, 85, FullDottedName(&element_));
        return false;
    }
    if (k == 2)
        CreateRimRingJoint();
    return true;
}

void KeldyshInitializer::CreateContacts()
{
    data.parameters = dynamic_cast<const KeldyshTireParameters*>(element_.tireParameters);
    data.roads.clear();
    data.pairs.clear();
    Road::Road* roadModel = FirstRoad(element_);
    if (roadModel && data.parameters && data.bodyFrames.size() > data.wheelIndex) {
        data.roads.push_back(roadModel);
        data.onePointContact = std::make_shared<Geometry::OnePointContact>(&data.bodyFrames[data.wheelIndex]->origin,
                                                                           data.parameters->geometry);
        if (std::shared_ptr<TireRoadPair> pair = MakeTireRoadPair(*roadModel, *data.onePointContact)) {
            pair->pairIndex = 0;
            data.pairs.push_back(pair);
        }
    }
    // The two states: made once, then at every further fixation reset and kept, so that the model list never
    // gathers orphans and no state keeps the rate of a model that no longer exists.
    if (programObjects_.empty()) {
        for (int i = 0; i < 2; ++i) {
            auto* variable = new dmsProgramVarIntegral();
            if (dmsObjectStore* store = dmsObjectStore::Current())
                store->objectList.Append(variable);
            programObjects_.push_back(variable);
        }
    } else {
        for (dmsProgramVarIntegral* variable : programObjects_)
            variable->Detach();
    }
    data.firstValue = programObjects_[0];
    data.firstIntegral = programObjects_[0];
    data.secondValue = programObjects_[1];
    data.secondIntegral = programObjects_[1];
}

std::vector<dmsPassport*> KeldyshInitializer::ProgramObjects() const
{
    return std::vector<dmsPassport*>(programObjects_.begin(), programObjects_.end());
}

}  // namespace Mekvora::Tire
