#include "flexbody/FlexMeshSensors.h"

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "flexbody/FlexibleMeshBody.h"
#include "geometry/construction/Node.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"

namespace {

std::vector<OutputDescriptor> VarTable()
{
    Unit m = UnitFromExponents(0, 1, 0);
    m.quantityCode = kQuantityLength;
    const Unit v = UnitFromExponents(0, 1, -1), a = UnitFromExponents(0, 1, -2);
    return {
        {m, 2, "posX", "Проекция радиус-вектора на ось X"},
        {m, 2, "posY", "Проекция радиус-вектора на ось Y"},
        {m, 2, "posZ", "Проекция радиус-вектора на ось Z"},
        {v, 3, "velX", "Проекция вектора скорости на ось X"},
        {v, 3, "velY", "Проекция вектора скорости на ось Y"},
        {v, 3, "velZ", "Проекция вектора скорости на ось Z"},
        {a, 4, "accX", "Проекция вектора ускорения на ось X", true},
        {a, 4, "accY", "Проекция вектора ускорения на ось Y", true},
        {a, 4, "accZ", "Проекция вектора ускорения на ось Z", true},
    };
}

std::vector<OutputDescriptor> StressTable()
{
    Unit pa = UnitFromExponents(1, -1, -2);
    pa.quantityCode = kQuantityPressure;
    return {
        {pa, 2, "stressMises", "Напряжение по Мизесу"},   {pa, 2, "stressXX", "Нормальное напряжение XX"},
        {pa, 2, "stressYY", "Нормальное напряжение YY"},  {pa, 2, "stressZZ", "Нормальное напряжение ZZ"},
        {pa, 2, "stressXY", "Касательное напряжение XY"}, {pa, 2, "stressXZ", "Касательное напряжение XZ"},
        {pa, 2, "stressYZ", "Касательное напряжение YZ"},
    };
}

dmsPassport* MakeFlexMeshArray(int /*type*/, int method)
{
    if (method == dmsFlexMeshVar::kMethodCode)
        return new dmsFlexMeshVar();
    if (method == dmsFlexMeshStress::kMethodCode)
        return new dmsFlexMeshStress();
    return nullptr;
}

int IndexOf(const std::vector<std::int32_t>& ids, int id)
{
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}

}  // namespace

// ---- the shared part ----

dmsFlexMeshArray::dmsFlexMeshArray(int methodCode, const std::vector<OutputDescriptor>& table)
    : dmsSensorArray(methodCode, 3, table)
{
}

bool dmsFlexMeshArray::ReadParameters(bool keepFrame)
{
    dmsPassport* bodyParam = GetParam(0);
    body_ = bodyParam ? dynamic_cast<FlexibleMeshBody*>(bodyParam->GetResolvedTarget()) : nullptr;
    dmsBaseVariable* scalar = GetParam(1) ? AsVariable(GetParam(1)) : nullptr;
    double value = 0.0;
    if (!body_ || !scalar || !scalar->CurrentValue(value) || !std::isfinite(value) || !body_->MeshData()) {
        body_ = nullptr;
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    nodeId_ = static_cast<int>(std::floor(value));
    dmsPassport* nodeParam = GetParam(2);
    auto* node = nodeParam ? dynamic_cast<dmsNode*>(nodeParam->GetResolvedTarget()) : nullptr;
    if (node) {
        node->BringUpToDate();
        base_ = node->m_LSK_in_SKP;
    } else if (!keepFrame) {
        base_ = CoordinateFrame{};
    }
    inverse_.axes = base_.axes.transposed();
    inverse_.origin = (inverse_.axes * base_.origin) * -1.0;
    return true;
}

void dmsFlexMeshArray::RefreshEachStep()
{
    for (dmsArrayOutputSensor* output : OutputSensors())
        if (output)
            output->SetRefreshEachStep(true);
}

// ---- mesh node motion ----

dmsFlexMeshVar::dmsFlexMeshVar() : dmsFlexMeshArray(kMethodCode, VarTable()) {}

bool dmsFlexMeshVar::Verify()
{
    nodeIndex_ = -1;
    if (!ReadParameters(false))
        return false;
    const FlexMeshData& mesh = *body_->MeshData();
    nodeIndex_ = IndexOf(mesh.nodeIds, nodeId_);
    if (nodeIndex_ < 0 || static_cast<std::size_t>(nodeIndex_) >= mesh.nodeCoordinates.size()) {
        nodeIndex_ = -1;
        logErrorArg(20, 45, FullDottedName(this));
        return false;
    }
    // The design position of the node, in the base frame.
    const CoordinateFrame frame = body_->BaseFrame();
    const Vector3 g = frame.axes * mesh.nodeCoordinates[static_cast<std::size_t>(nodeIndex_)] + frame.origin;
    const Vector3 p = inverse_.axes * g + inverse_.origin;
    const double position[3] = {p.x, p.y, p.z};
    const auto& outputs = OutputSensors();
    for (int i = 0; i < 3; ++i) {
        SetOutput(i, position[i]);
        if (static_cast<std::size_t>(i) < outputs.size() && outputs[static_cast<std::size_t>(i)])
            outputs[static_cast<std::size_t>(i)]->Store(position[i], true);
    }
    RefreshEachStep();
    return true;
}

bool dmsFlexMeshVar::Fixation()
{
    if (!body_ || nodeIndex_ < 0)
        return false;
    body_->AddOutputNode(this, nodeIndex_);
    for (dmsArrayOutputSensor* output : OutputSensors())
        if (auto* averaged = dynamic_cast<dmsObjectSensorAveraged*>(output)) {
            averaged->SetUpAveraging(kAveraging);
            averaged->ResetAveraging();
        }
    return true;
}

bool dmsFlexMeshVar::ComputeOutput(int /*index*/)
{
    Vector3 p, v, a;
    if (!body_ || !body_->OutputFor(this, p, v, a))
        return false;
    const Vector3 position = inverse_.axes * p + inverse_.origin, velocity = inverse_.axes * v,
                  acceleration = inverse_.axes * a;
    const Vector3 all[3] = {position, velocity, acceleration};
    for (int k = 0; k < 3; ++k) {
        SetOutput(3 * k, all[k].x);
        SetOutput(3 * k + 1, all[k].y);
        SetOutput(3 * k + 2, all[k].z);
    }
    return true;
}

// ---- mesh node stress ----

dmsFlexMeshStress::dmsFlexMeshStress() : dmsFlexMeshArray(kMethodCode, StressTable()) {}

bool dmsFlexMeshStress::Verify()
{
    nodeIndex_ = -1;
    if (!ReadParameters(true))
        return false;
    const FlexMeshData& mesh = *body_->MeshData();
    if (!mesh.hasStress) {
        logErrorArg(20, 116, FullDottedName(this));
        return false;
    }
    nodeIndex_ = IndexOf(mesh.stressNodeIds, nodeId_);
    if (nodeIndex_ < 0) {
        logErrorArg(20, 45, FullDottedName(this));
        return false;
    }
    RefreshEachStep();
    return true;
}

bool dmsFlexMeshStress::Fixation() { return body_ && nodeIndex_ >= 0; }

bool dmsFlexMeshStress::ComputeOutput(int /*index*/)
{
    if (!body_ || nodeIndex_ < 0 || !body_->MeshData())
        return false;
    const FlexMeshData& mesh = *body_->MeshData();
    const std::size_t s = mesh.StressNodeCount(), j = static_cast<std::size_t>(nodeIndex_);
    const int n = body_->ModeCount();
    const double* q = body_->ModalCoordinates();
    double c[6] = {0, 0, 0, 0, 0, 0};  // xx, yy, zz, xy, xz, yz
    for (int i = 0; i < n && q; ++i) {
        if (static_cast<std::size_t>(i) >= mesh.stressModeIndex.size())
            return false;
        const std::size_t entry = static_cast<std::size_t>(mesh.stressModeIndex[static_cast<std::size_t>(i)]) * s + j;
        if (6 * entry + 6 > mesh.modalStress.size())
            return false;
        for (int k = 0; k < 6; ++k)
            c[k] += q[i] * mesh.modalStress[6 * entry + static_cast<std::size_t>(k)];
    }
    // The Mises stress does not depend on the axes: it is taken before the turn.
    const double mises =
        std::sqrt(0.5 * ((c[0] - c[1]) * (c[0] - c[1]) + (c[1] - c[2]) * (c[1] - c[2]) + (c[2] - c[0]) * (c[2] - c[0]) +
                         6.0 * (c[3] * c[3] + c[4] * c[4] + c[5] * c[5])));
    Matrix3 sigma;
    const double rows[3][3] = {{c[0], c[3], c[4]}, {c[3], c[1], c[5]}, {c[4], c[5], c[2]}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            sigma.element(r, k) = rows[r][k];
    // The modal stresses are given in the body's axes: into global axes with the body's current
    // orientation, then into the base node's.
    const Matrix3 toBase = inverse_.axes * body_->CurrentFrame().axes;
    const Matrix3 turned = toBase * sigma * toBase.transposed();
    SetOutput(0, mises);
    SetOutput(1, turned.element(0, 0));
    SetOutput(2, turned.element(1, 1));
    SetOutput(3, turned.element(2, 2));
    SetOutput(4, turned.element(0, 1));
    SetOutput(5, turned.element(0, 2));
    SetOutput(6, turned.element(1, 2));
    return true;
}

void InstallFlexMeshSensors() { RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeFlexMeshArray); }
