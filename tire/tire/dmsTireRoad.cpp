#include "tire/tire/dmsTireRoad.h"

#include <any>
#include <stdexcept>
#include <typeinfo>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "mechanics/forces/ForceParameters.h"
#include "mechanics/vocabulary/ForceVocabulary.h"
#include "model/core/CoreServices.h"
#include "model/core/ObjectMaker.h"
#include "model/core/TypeCodes.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsCodes.h"
#include "model/vocabulary/dmsDictionary.h"
#include "tire/road/dmsRoad.h"
#include "tire/tire/TireFactories.h"
#include "tire/tire/TireParameters.h"

namespace {

using forceparams::UnitOf;
using Mekvora::Tire::SensorValues;

// Slots of "tire": road, centre, axis, bodies, parameters; of "tire2": road, rim, centre, axis, parameters.
constexpr int kRoadSlot = 0;
constexpr int kParametersSlot = 4;

// The outputs the run averages: the reaction forces and moments.
constexpr int kFirstAveraged = SensorValues::ForceX;
constexpr int kLastAveraged = SensorValues::MomentZ;

dmsPassport* TargetOf(const dmsPassport* element, int slot)
{
    dmsPassport* p = element->GetParam(slot);
    return p ? p->GetResolvedTarget() : nullptr;
}

}  // namespace

const std::vector<OutputDescriptor>& dmsTireRoadCommon::OutputTable()
{
    static const std::vector<OutputDescriptor> table = [] {
        const Unit moment = UnitFromExponents(1, 2, -2);
        return std::vector<OutputDescriptor>{
            {UnitOf("[rad]"), 5, "delta", "Угол увода колеса", false},
            {UnitOf("[rad]"), 5, "gamma", "Угол наклона колеса", false},
            {Unit{}, 5, "Sx", "Коэффициент продольного проскальзывания колеса", false},
            {UnitOf("[N]"), 5, "Rx", "Продольная реакция опорной поверхности", true},
            {UnitOf("[N]"), 5, "Ry", "Боковая реакция опорной поверхности", true},
            {UnitOf("[N]"), 5, "Rz", "Нормальная реакция опорной поверхности", true},
            {moment, 5, "Mx", "Восстанавливающий момент", true},
            {moment, 5, "My", "Момент сопротивления качению", true},
            {moment, 5, "Mz", "Стабилизирующий момент", true},
            {UnitOf("[m]"), 5, "hzR", "Нормальная деформация шины эквивалентной плоскостью контакта", false},
            {Unit{}, 5, "RASlide", "Относительная площадь проскальзывания в пятне контакта", false},
        };
    }();
    return table;
}

dmsTireRoadCommon::dmsTireRoadCommon(int methodCode, int paramCount) : dmsTireRoadBase(0, methodCode, paramCount) {}

dmsTireRoadCommon::~dmsTireRoadCommon()
{
    // The model shares the initialiser's contacts; the initialiser deletes the weld it made.
    model_.reset();
    initializer_.reset();
}

bool dmsTireRoadCommon::Update()
{
    if (!sensorsCreated_) {
        sensors_ = CreateOutputSensors(this, this, OutputTable());
        sensorsCreated_ = true;
    }
    return Verify();
}

bool dmsTireRoadCommon::FinishVerify()
{
    if (!tireParameters) {
        logErrorArg(33, 23, FullDottedName(this));
        return false;
    }
    for (dmsBody* body : bodies)
        if (!dynamic_cast<dmsBodyClassic*>(body)) {
            logErrorArg(33, 55, FullDottedName(this));
            return false;
        }
    // A road that gathers no simple road gives the tire nothing to roll on.
    if (!road || road->simpleRoads.empty()) {
        logErrorArg(33, 5, FullDottedName(this));
        return false;
    }
    initializer_.reset();
    try {
        initializer_ = Mekvora::Tire::MakeTireInitializer(static_cast<int>(tireParameters->model_kind()), *this);
    } catch (const std::out_of_range&) {
        logErrorArg(33, 23, FullDottedName(this));
        return false;
    }
    if (!initializer_->Prepare())
        return false;
    PointBinding().SetObjects(initializer_->ProgramObjects());
    int steps = 0;
    if (AveragingSteps(this, steps))
        averagingSteps = static_cast<unsigned>(steps);
    InitActiveState();
    return true;
}

int dmsTireRoadCommon::TemplateIndex() const
{
    // The plane bit follows the road's geometry, as the initialiser's choice of contact does: a constant
    // micro-profile is a plane and gets the one-point model that its one-point contact needs.
    int plane = 0;
    if (road && road->simpleRoads.size() == 1)
        if (auto* r = dynamic_cast<const Mekvora::Road::Road*>(road->simpleRoads.front()); r && r->GeometryKind() == 0)
            plane = 1;
    return plane | (tireParameters ? tireParameters->variant_bits() : 0);
}

bool dmsTireRoadCommon::Fixation()
{
    if (!initializer_ || !tireParameters)
        return false;
    initializer_->CreateContacts();
    const std::any data = initializer_->ModelData();
    const int kind = static_cast<int>(tireParameters->model_kind());
    try {
        model_ = Mekvora::Tire::MakeTireModel(kind, TemplateIndex(), initializer_->CommonData(), data, outputs);
    } catch (const std::out_of_range&) {
        model_.reset();
    } catch (const std::bad_any_cast&) {
        model_.reset();
    }
    if (!model_) {
        logErrorArg(33, 5, FullDottedName(this));
        return false;
    }
    for (int i = kFirstAveraged; i <= kLastAveraged && i < static_cast<int>(sensors_.size()); ++i)
        if (auto* averaged = dynamic_cast<dmsObjectSensorAveraged*>(sensors_[static_cast<std::size_t>(i)]))
            averaged->ResetAveraging(static_cast<int>(averagingSteps));
    for (dmsArrayOutputSensor* sensor : sensors_)
        if (sensor)
            sensor->SetRefreshEachStep(true);
    PointBinding().CollectDependencies();
    return dmsTireRoadBase::Fixation();
}

void dmsTireRoadCommon::ReleaseFixation()
{
    if (initializer_)
        initializer_->Release();
    outputs.Clear();
    ClearBodyWrenches();
    dmsTireRoadBase::ReleaseFixation();
}

bool dmsTireRoadCommon::SetActive(bool on)
{
    requestedState_ = on;
    if (model_)
        model_->SetActive(on);
    return dmsTireRoadBase::SetActive(on);
}

void dmsTireRoadCommon::ClearBodyWrenches()
{
    for (VDCBodyBlock& block : Blocks())
        block.Motion().appliedWrench = Wrench{};
}

bool dmsTireRoadCommon::ComputeForces()
{
    outputs.Clear();
    ClearBodyWrenches();
    if (!IsActive())
        return true;
    // A state outside the model's range (a camber beyond what the model takes, a state it cannot read) stops
    // the evaluation; the message names the tire so that the failed run says where.
    if (!model_ || !model_->Calculate()) {
        logErrorArg(33, 6, FullDottedName(this));
        return false;
    }
    const std::vector<Wrench>& wrenches = model_->Data().bodyWrenches;
    for (std::size_t i = 0; i < wrenches.size() && i < Blocks().size(); ++i)
        Blocks()[i].Motion().appliedWrench = wrenches[i];
    return true;
}

void dmsTireRoadCommon::StepNotification(bool beforeOutput)
{
    if (model_)
        model_->AcceptStep(beforeOutput);
}

Mekvora::Tire::CalcData* dmsTireRoadCommon::ModelCalcData() const { return model_ ? &model_->Data() : nullptr; }

std::vector<dmsBody*> dmsTireRoadCommon::TireBodies() const { return bodies; }

TireRoadContact dmsTireRoadCommon::RoadContact() const
{
    TireRoadContact contact;
    if (!model_)
        return contact;
    const Mekvora::Tire::ContactPointInfo info = model_->ContactPoint();
    contact.point = info.contactPoint;
    contact.direction = info.rollingDirection;
    contact.inContact = info.inContact;
    return contact;
}

dmsBody* dmsTireRoadCommon::RoadContactBody() const
{
    if (!road || road->bodies.empty())
        return nullptr;
    std::size_t i = model_ ? static_cast<std::size_t>(model_->Data().contactRoadIndex) : 0;
    if (i >= road->bodies.size())
        i = 0;
    return dynamic_cast<dmsBody*>(road->bodies[i]);
}

bool dmsTireRoadCommon::ComputeOutput(int index) { return index >= 0 && index < kOutputCount; }

double dmsTireRoadCommon::OutputValue(int index) const
{
    if (index < 0 || index >= kOutputCount)
        throw std::out_of_range("tire output index");
    return outputs[static_cast<std::size_t>(index)];
}

// ---- "tire" ----

dmsTireRoad::dmsTireRoad() : dmsTireRoadCommon(dmsMethod::TIRE_NEW, 9) {}

bool dmsTireRoad::Verify()
{
    road = dynamic_cast<dmsRoad*>(TargetOf(this, kRoadSlot));
    centre = TargetOf(this, 1);
    axis = TargetOf(this, 2);
    bodies.clear();
    if (auto* list = dynamic_cast<dmsObjList*>(TargetOf(this, 3)))
        for (int n = 1; n <= list->ElementCount(); ++n) {
            dmsPassport* element = list->TargetElement(n);
            bodies.push_back(dynamic_cast<dmsBody*>(element ? element->GetResolvedTarget() : nullptr));
        }
    tireParameters = dynamic_cast<Mekvora::Tire::TireParameters*>(TargetOf(this, kParametersSlot));
    return FinishVerify();
}

// ---- "tire2" ----

dmsTireRoadLegacy::dmsTireRoadLegacy() : dmsTireRoadCommon(dmsMethod::TIRE, 10) {}

bool dmsTireRoadLegacy::Verify()
{
    road = dynamic_cast<dmsRoad*>(TargetOf(this, kRoadSlot));
    centre = TargetOf(this, 2);
    axis = TargetOf(this, 3);
    bodies.clear();
    bodies.push_back(dynamic_cast<dmsBody*>(TargetOf(this, 1)));
    int ring = -1;
    if (const dmsDictionary* dictionary = dmsDictionary::Instance())
        ring = dictionary->FindParamByKey(TypeCode(), MethodCode(), dmsKey::keyTireRing);
    if (ring >= 0 && GetParam(ring))
        bodies.push_back(dynamic_cast<dmsBody*>(TargetOf(this, ring)));
    tireParameters = dynamic_cast<Mekvora::Tire::TireParameters*>(TargetOf(this, kParametersSlot));
    return FinishVerify();
}

void RegisterTireRoadElements()
{
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::TIRE_NEW, &MakeObject<dmsTireRoad>);
    SetForceElementConstructor(dmsType::FORCE, dmsMethod::TIRE, &MakeObject<dmsTireRoadLegacy>);
}
