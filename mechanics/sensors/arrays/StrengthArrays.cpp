/*
 * Takes the wrench that a link exerts on a body, moves its moment to the origin of a measuring
 * node and projects both vectors on the node's axes. Verify resolves the parameters, Fixation then
 * finds which block of the link belongs to the body and, for a locked node, records the node's
 * place in the body. ComputeOutput depends on that block index and refuses to work until Fixation
 * has found it. Releasing the fixation zeroes the results and drops the index again.
 */
#include "mechanics/sensors/arrays/StrengthArrays.h"

#include <cmath>

#include "base/MessageLog.h"
#include "geometry/construction/Node.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/language/ObjectFactory.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "solver/atoms/Part.h"
#include "solver/equations/VDCBase.h"

namespace {

std::vector<OutputDescriptor> StrengthTable()
{
    // Forces in newtons (the force quantity); a moment in N m has no quantity of its own.
    Unit force = UnitFromExponents(1, 1, -2);
    force.quantityCode = kQuantityForce;
    const Unit moment = UnitFromExponents(1, 2, -2);
    return {
        {force, 5, "F", "Модуль вектора силы", true},
        {force, 5, "Fx", "Проекция вектора силы на ось X", true},
        {force, 5, "Fy", "Проекция вектора силы на ось Y", true},
        {force, 5, "Fz", "Проекция вектора силы на ось Z", true},
        {moment, 5, "M", "Модуль вектора момента", true},
        {moment, 5, "Mx", "Проекция вектора момента на ось X", true},
        {moment, 5, "My", "Проекция вектора момента на ось Y", true},
        {moment, 5, "Mz", "Проекция вектора момента на ось Z", true},
    };
}

dmsPassport* MakeStrengthArray(int /*type*/, int method)
{
    return method == dmsStrengthBody::kMethodCode ? new dmsStrengthBody() : nullptr;
}

template <class T>
T* Resolved(dmsPassport* slot)
{
    // An empty slot and a target of another type both give null, so one pointer test covers the
    // two cases.
    return slot ? dynamic_cast<T*>(slot->GetResolvedTarget()) : nullptr;
}

}  // namespace

dmsStrengthBody::dmsStrengthBody() : dmsSensorArray(kMethodCode, 5, StrengthTable()) {}

bool dmsStrengthBody::Verify()
{
    link_ = Resolved<VDCBase>(GetParam(0));
    body_ = Resolved<dmsBody>(GetParam(1));
    node_ = Resolved<dmsNode>(GetParam(2));
    if (!link_) {
        logErrorArg(20, 115, FullDottedName(this));
        return false;
    }
    if (!body_ || !node_) {
        logErrorArg(4, 12, FullDottedName(this));
        return false;
    }
    // "fixingNode": absent or "lockNode:" follows a copy of the node held by the body.
    const auto* holder = Resolved<const dmsFlagHolder>(GetParam(3));
    // Only an explicit unlock flag makes the array follow the node; a slot holding something other
    // than a flag also counts as locked.
    locked_ = !holder || holder->FlagValue() != dmsFlag::flagUNLOCK_NODE;
    int steps = 0;
    if (!AveragingSteps(this, steps))
        return false;
    averaging_ = steps;
    for (dmsArrayOutputSensor* output : OutputSensors())
        if (auto* averaged = dynamic_cast<dmsObjectSensorAveraged*>(output))
            averaged->SetUpAveraging(averaging_);
    return true;
}

bool dmsStrengthBody::Fixation()
{
    // Cleared before any test, so a fixation that fails leaves ComputeOutput refusing instead of
    // using the block of an earlier run.
    block_ = -1;
    if (!link_ || !body_ || !node_)
        return false;
    // When several blocks of the link hold the body, the last one.
    const Part* part = static_cast<const Part*>(body_);
    for (int k = 0; k < link_->BodyCount(); ++k)
        if (link_->Block(k).part == part)
            block_ = k;
    if (block_ < 0) {
        logErrorArgs2(20, 4, FullDottedName(this),
                      FullDottedName(GetParam(0) ? GetParam(0)->GetResolvedTarget() : nullptr));
        return false;
    }
    if (locked_) {
        node_->BringUpToDate();
        // The transpose of a rotation is its inverse, so it turns global vectors into body axes.
        // With the body at (1,0,0) turned 90° about Z and the node at (1,2,0), the offset (0,2,0)
        // is stored as (2,0,0).
        const Matrix3 rt = body_->globalFrame().axes.transposed();
        nodeInBody_.origin = rt * (node_->m_LSK_in_SKP.origin - body_->globalFrame().origin);
        nodeInBody_.axes = rt * node_->m_LSK_in_SKP.axes;
    }
    for (dmsArrayOutputSensor* output : OutputSensors())
        if (auto* averaged = dynamic_cast<dmsObjectSensorAveraged*>(output)) {
            // Emptying the windows keeps samples of an earlier run out of the new averages.
            averaged->SetUpAveraging(averaging_);
            averaged->ResetAveraging();
        }
    return true;
}

void dmsStrengthBody::ReleaseFixation()
{
    ClearResults();
    block_ = -1;
    dmsSensorArray::ReleaseFixation();
}

void dmsStrengthBody::ClearResults()
{
    for (int i = 0; i < kOutputCount; ++i)
        SetOutput(i, 0.0);
}

bool dmsStrengthBody::UpdateFrame()
{
    if (!body_ || !node_)
        return false;
    if (locked_) {
        // This reverses the transform made in Fixation. With the stored origin (2,0,0) and the
        // body still turned 90° about Z but moved to (5,0,0), the node's origin comes out at
        // (5,2,0).
        const CoordinateFrame& b = body_->globalFrame();
        frame_.origin = b.axes * nodeInBody_.origin + b.origin;
        frame_.axes = b.axes * nodeInBody_.axes;
        return true;
    }
    if (!node_->BringUpToDate())
        return false;
    frame_ = node_->m_LSK_in_SKP;
    return true;
}

// One call computes and sets all eight outputs, whichever index was asked for. On failure none of
// them is touched.
bool dmsStrengthBody::ComputeOutput(int /*index*/)
{
    if (!link_ || block_ < 0 || block_ >= link_->BodyCount() || !UpdateFrame())
        return false;
    const ::Wrench w = link_->TotalWrench(block_);
    const Vector3 a = link_->Block(block_).globalFrame().origin;
    // The wrench's moment is taken about the block's origin a, and moving it to the node adds (a -
    // o) × F. For an arm of (2,0,0) and a force of (0,0,10) the added moment is (0,-20,0).
    const Vector3 moment = w.moment + cross(a - frame_.origin, w.force);
    const Matrix3 qt = frame_.axes.transposed();
    // Both vectors must be in global axes up to here. The rotation changes their projections but
    // not their lengths, so F and M do not depend on how the node is turned.
    const Vector3 f = qt * w.force, m = qt * moment;
    SetOutput(0, length(f));
    SetOutput(1, f.x);
    SetOutput(2, f.y);
    SetOutput(3, f.z);
    SetOutput(4, length(m));
    SetOutput(5, m.x);
    SetOutput(6, m.y);
    SetOutput(7, m.z);
    return true;
}

void InstallStrengthArrays() { RegisterObjectCreator(dmsType::SENSOR_ARRAY, &MakeStrengthArray); }
