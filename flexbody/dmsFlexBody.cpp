#include "flexbody/dmsFlexBody.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/MessageLog.h"
#include "flexbody/FlexBodyNodes.h"
#include "flexbody/FlexBodyParts.h"
#include "flexbody/dmsFEMModel.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/language/ObjectFactory.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"

namespace Mekvora::FlexBody {

void DeformedMesh::Clear()
{
    registry.Clear();
    positionNodes.clear();
    velocityNodes.clear();
    accelerationNodes.clear();
    positions.clear();
    velocities.clear();
    accelerations.clear();
}

namespace {

DeformedMesh::NodeQuantity Pair(std::uint64_t key)
{
    return {static_cast<unsigned>(key & 0xFFFFFFFFu), static_cast<unsigned>(key >> 32)};
}

Vector3 At(const std::vector<double>& values, unsigned node)
{
    const std::size_t j = 3 * static_cast<std::size_t>(node);
    return j + 2 < values.size() ? Vector3{values[j], values[j + 1], values[j + 2]} : Vector3{};
}

}  // namespace

void DeformedMesh::Request(const void* requester, std::uint64_t key)
{
    const NodeQuantity pair = Pair(key);
    registry.Register(requester, {static_cast<int>(pair.first), static_cast<int>(pair.second)});
    FillAtomLists();
}

void DeformedMesh::RegisterLoadFile(const void* load_file, const std::vector<std::int32_t>& nodes, unsigned quantity)
{
    registry.RegisterLoadFile(load_file, std::vector<int>(nodes.begin(), nodes.end()), static_cast<int>(quantity));
    FillAtomLists();
}

void DeformedMesh::FillAtomLists()
{
    std::vector<unsigned>* lists[FlexNodeRegistry::kLevels] = {&positionNodes, &velocityNodes, &accelerationNodes};
    for (int k = 0; k < FlexNodeRegistry::kLevels; ++k) {
        const std::vector<int>& order = registry.LevelOrder(k);
        std::vector<unsigned>& list = *lists[k];
        for (std::size_t i = list.size(); i < order.size(); ++i)
            list.push_back(static_cast<unsigned>(order[i]));
    }
}

std::vector<Vector3> DeformedMesh::RequestedPositions(const void* requester) const
{
    std::vector<Vector3> out;
    const std::set<FlexNodeRegistry::NodeLevel>* set = registry.FileSet(requester);
    if (!set)
        return out;
    out.reserve(set->size());
    for (const FlexNodeRegistry::NodeLevel& pair : *set)
        out.push_back(At(positions, static_cast<unsigned>(pair.first)));
    return out;
}

DeformedMesh::Motion DeformedMesh::RequestedMotion(const void* requester) const
{
    Motion out;
    const std::set<FlexNodeRegistry::NodeLevel>* set = registry.FileSet(requester);
    if (!set)
        return out;
    for (const FlexNodeRegistry::NodeLevel& pair : *set) {
        const auto node = static_cast<unsigned>(pair.first);
        out.accelerations.push_back(At(accelerations, node));
        out.velocities.push_back(At(velocities, node));
        out.positions.push_back(At(positions, node));
    }
    return out;
}

bool DeformedMesh::Position(unsigned node, Vector3& out) const
{
    if (!registry.LevelNodes(0).contains(static_cast<int>(node)) ||
        3 * static_cast<std::size_t>(node) + 2 >= positions.size())
        return false;
    out = At(positions, node);
    return true;
}

}  // namespace Mekvora::FlexBody

namespace {

constexpr int kTemplateSlot = 0;
constexpr int kNodeSlot = 1;

int StateFlagSlot()
{
    const dmsDictionary* d = dmsDictionary::Instance();
    const int slot = d ? d->FindParamByKey(typecode::FLEX_BODY, methodcode::DEFINE, dmsKey::keyStateFEM) : -1;
    return slot >= 0 ? slot : 2;
}

template <class T>
void Append(std::vector<std::uint8_t>& buffer, const T* values, std::size_t count)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(values);
    buffer.insert(buffer.end(), bytes, bytes + sizeof(T) * count);
}

}  // namespace

dmsFlexBody::dmsFlexBody() : dmsImage(typecode::FLEX_BODY, methodcode::DEFINE, 5, std::nullopt, nullptr)
{
    sensorFunctions_ = {{KineticEnergySensor, [this] { UpdateKineticEnergy(); }},
                        {DeformationEnergySensor, [this] { UpdateDeformationEnergy(); }},
                        {DissipationPowerSensor, [this] { UpdateDissipationPower(); }}};
    sensorPlaces_ = {{KineticEnergySensor, &sensorValues_[0]},
                     {DeformationEnergySensor, &sensorValues_[1]},
                     {DissipationPowerSensor, &sensorValues_[2]}};
    EnsureNameTable();
    outputMesh = &mesh_;
}

dmsFlexBody::~dmsFlexBody()
{
    DropDrawObject();
    outputMesh = nullptr;
    modalData = nullptr;
}

CoordinateFrame dmsFlexBody::BaseFrame() const
{
    if (!baseNode_)
        return {};
    baseNode_->BringUpToDate();
    return baseNode_->get_LSK_in_SKP();
}

bool dmsFlexBody::Update()
{
    DropDrawObject();
    if (!Verify())
        return false;
    if (!Partner())
        RebuildDrawing(*this);
    return true;
}

bool dmsFlexBody::Verify()
{
    if (!dmsImage::Verify())
        return false;
    dmsPassport* templateParam = GetParam(kTemplateSlot);
    baseNode_ = dynamic_cast<dmsNode*>(GetParam(kNodeSlot));
    dmsPassport* flag = GetParam(StateFlagSlot());
    if (baseNode_) {
        baseNode_->BringUpToDate();
        PlaceFrame(baseNode_->get_LSK_in_SKP());
    }
    auto* model = dynamic_cast<dmsFEMModel*>(templateParam);
    if (!model || model->MethodCode() != methodcode::FEMMODEL_T) {
        logErrorArg(17, 1, FullDottedName(this));
        return false;
    }
    if (!templatePath_.empty() && templatePath_ != model->FilePath()) {
        logError(17, 19);
        return false;
    }
    // Data a run cannot use is refused here, naming the template and the value, and not by the run.
    if (model->Data() && !model->CheckData())
        return false;
    templatePath_ = model->FilePath();
    template_ = model;
    const auto* holder = dynamic_cast<const dmsFlagHolder*>(flag);
    rigid_ = holder && !(flag->IsInternal() && flag->IsUnnamed()) && holder->FlagValue() == dmsFlag::flagFEM_rigid;
    frozen = rigid_ ? 1 : 0;
    modalData = model->Data();
    meshDataValid_ = false;
    // The atom's view of the modes (made again by the template at every fixation) sizes the modal
    // coordinates from the first check on.
    if (modalData && modalData->n != modalData->selectedModes.size())
        model->PrepareModalData();
    ResetMotion();
    if (!partsBuilt_ && modalData)
        CreateFlexBodySystemObjects(*this);
    display_.RebuildFieldColumns(displaySettings_);
    results_.Rebuild(!partsBuilt_);
    partsBuilt_ = partsBuilt_ || modalData != nullptr;
    colours_.Fill(Color());
    return RefreshParts();
}

bool dmsFlexBody::RefreshParts()
{
    if (cs0_ && !cs0_->Verify())
        return false;
    for (dmsBodyNode* node : interfaceNodes_)
        if (node && !node->Verify())
            return false;
    return true;
}

bool dmsFlexBody::Fixation()
{
    PrepareFlexBodyRun(*this);
    return true;
}

void dmsFlexBody::ReleaseFixation()
{
    frozen = rigid_ ? 1 : 0;
    SetInitialFrame(BaseFrame());
    RefreshParts();
}

void dmsFlexBody::SaveState(std::vector<std::uint8_t>& buffer) const
{
    const double p[3] = {position.x, position.y, position.z};
    Append(buffer, p, 3);
    Append(buffer, orientation.m, 9);
    const std::uint64_t n = static_cast<std::uint64_t>(q.count());
    Append(buffer, &n, 1);
    if (n > 0)
        Append(buffer, q.data(), static_cast<std::size_t>(n));
}

void dmsFlexBody::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    constexpr std::size_t kFixed = 24 + 72 + 8;
    if (offset > buffer.size() || buffer.size() - offset < kFixed)
        throw std::runtime_error("flexible body state record too short");
    const std::uint8_t* at = buffer.data() + offset;
    std::uint64_t n = 0;
    std::memcpy(&n, at + 96, 8);
    if (n != static_cast<std::uint64_t>(q.count()))
        throw std::runtime_error("flexible body state record holds another number of modal coordinates");
    if ((buffer.size() - offset - kFixed) / 8 < n)
        throw std::runtime_error("flexible body state record too short");
    double p[3];
    std::memcpy(p, at, 24);
    Matrix3 axes;
    std::memcpy(axes.m, at + 24, 72);
    if (n > 0)
        std::memcpy(q.data(), at + kFixed, static_cast<std::size_t>(8 * n));
    offset += kFixed + static_cast<std::size_t>(8 * n);
    PlaceFrame(CoordinateFrame{{p[0], p[1], p[2]}, axes});
    if (modalData)
        SetFrameAndModes(Atom::Frame(), q.data());
}

::MassInertia dmsFlexBody::MassInertia() const
{
    ::MassInertia out;
    const AtomFlexData* data = modalData;
    if (!data)
        return out;
    const double m = data->mass;
    const Vector3 c = data->centerOfMass;
    const SymMatrix3& j = data->invariant7;
    out.mass = m;
    out.cx = c.x;
    out.cy = c.y;
    out.cz = c.z;
    out.Ixx = j.xx - m * (c.y * c.y + c.z * c.z);
    out.Iyy = j.yy - m * (c.x * c.x + c.z * c.z);
    out.Izz = j.zz - m * (c.x * c.x + c.y * c.y);
    out.Ixy = j.xy + m * c.x * c.y;
    out.Ixz = j.xz + m * c.x * c.z;
    out.Iyz = j.yz + m * c.y * c.z;
    return out;
}

bool dmsFlexBody::UpdateSensorValue(int index)
{
    sensorFunctions_.at(index)();
    return true;
}

double dmsFlexBody::SensorValue(int index) const { return *sensorPlaces_.at(index); }

void dmsFlexBody::UpdateKineticEnergy() { sensorValues_[0] = modalData ? KineticEnergy() : 0.0; }

void dmsFlexBody::UpdateDeformationEnergy() { sensorValues_[1] = modalData ? 0.5 * ModalStiffnessSum() : 0.0; }

void dmsFlexBody::UpdateDissipationPower() { sensorValues_[2] = modalData ? ModalDampingSum() : 0.0; }

// ---- mesh ----

void dmsFlexBody::RebuildMeshData()
{
    meshData_ = FlexMeshData{};
    const AtomFlexData* data = modalData;
    if (data) {
        meshData_.nodeIds = data->nodeIds;
        meshData_.nodeCoordinates = data->nodeCoordinates;
        meshData_.hasStress = data->hasModalStress;
        if (data->hasModalStress) {
            meshData_.stressNodeIds = data->stressNodeIds;
            meshData_.modalStress.reserve(6 * data->modalStress.size());
            for (std::uint64_t e = 0; e < data->modalStress.size(); ++e) {
                const Vector6 v = data->modalStress[e];
                meshData_.modalStress.insert(meshData_.modalStress.end(), v.v, v.v + 6);
            }
            meshData_.stressModeIndex.assign(data->selectedModes.begin(), data->selectedModes.end());
        }
    }
    meshDataValid_ = true;
}

const FlexMeshData* dmsFlexBody::MeshData() const
{
    if (!modalData)
        return nullptr;
    if (!meshDataValid_)
        const_cast<dmsFlexBody*>(this)->RebuildMeshData();
    return &meshData_;
}

void dmsFlexBody::AddOutputNode(const dmsPassport* sensor, int nodeIndex)
{
    if (nodeIndex < 0)
        return;
    mesh_.Request(sensor, Mekvora::FlexBody::DeformedMesh::Key(static_cast<unsigned>(nodeIndex), 2));
}

bool dmsFlexBody::OutputFor(const dmsPassport* sensor, Vector3& p, Vector3& v, Vector3& a) const
{
    const std::set<FlexNodeRegistry::NodeLevel>* set = mesh_.registry.FileSet(sensor);
    if (!set || set->empty())
        return false;
    const std::size_t j = 3 * static_cast<std::size_t>(set->begin()->first);
    auto read = [j](const std::vector<double>& values, Vector3& out) {
        if (j + 2 < values.size())
            out = {values[j], values[j + 1], values[j + 2]};
    };
    read(mesh_.positions, p);
    read(mesh_.velocities, v);
    read(mesh_.accelerations, a);
    return true;
}

std::vector<std::vector<unsigned>> dmsFlexBody::SurfaceElements() const
{
    std::vector<std::vector<unsigned>> faces;
    const AtomFlexData* data = modalData;
    if (!data)
        return faces;
    const std::size_t count = std::min(data->faceOffsets.size(), data->faceSizes.size());
    faces.reserve(count);
    for (std::size_t f = 0; f < count; ++f) {
        const std::int32_t first = data->faceOffsets[f];
        const std::int32_t size = data->faceSizes[f];
        if (first < 0 || size < 0 ||
            static_cast<std::size_t>(first) + static_cast<std::size_t>(size) > data->faceNodes.size())
            continue;
        std::vector<unsigned> face;
        for (std::int32_t k = 0; k < size; ++k) {
            const std::int32_t node = data->faceNodes[static_cast<std::size_t>(first + k)];
            if (node >= 0 && node < data->nodeCount)
                face.push_back(static_cast<unsigned>(node));
        }
        faces.push_back(std::move(face));
    }
    return faces;
}

// ---- creation ----

namespace {

dmsPassport* MakeFlexBody(int type, int method)
{
    if (type != typecode::FLEX_BODY || method != methodcode::DEFINE)
        return nullptr;
    return new dmsFlexBody();
}

}  // namespace

void InstallFlexibleBodyObjects() { RegisterObjectCreator(typecode::FLEX_BODY, &MakeFlexBody); }
