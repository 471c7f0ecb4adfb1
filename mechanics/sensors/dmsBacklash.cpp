#include "mechanics/sensors/dmsBacklash.h"

#include <algorithm>

#include "base/MessageLog.h"
#include "mechanics/sensors/HistorySensors.h"
#include "mechanics/sensors/SensorKinds.h"
#include "model/core/CoreServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"

dmsBacklash::dmsBacklash() : dmsSensor(methodcode::BACKLASH_SEN, 3)
{
    SetChannel(1);
    SetValid(true);
}

bool dmsBacklash::UpdateDependencies()
{
    std::vector<dmsPassport*> objects;
    for (int i = 1; i < GetParamCount(); ++i)
        if (dmsPassport* p = GetParam(i))
            objects.push_back(p);
    if (auto* store = dmsObjectStore::Current())
        store->dependencyGraph.SetDependencies(this, objects);
    return true;
}

bool dmsBacklash::Verify()
{
    dmsPassport* p = GetParam(0);
    dmsSensor* input = p ? dynamic_cast<dmsSensor*>(p->GetResolvedTarget()) : nullptr;
    if (!input) {
        logErrorArgs2(20, 19, FullDottedName(this), p ? FullDottedName(p) : std::string());
        return false;
    }
    dmsBaseVariable* half = AsVariable(GetParam(1));
    double b = 0.0;
    if (!half || !input->HasDimension(half->VariableUnit())) {
        logErrorArg(20, 78, FullDottedName(this));
        return false;
    }
    if (!half->CurrentValue(b) || b < -1e-8) {
        logErrorArg(20, 77, FullDottedName(this));
        return false;
    }
    double k = 0.0;
    if (dmsPassport* kp = GetParam(2)) {
        dmsBaseVariable* kv = AsVariable(kp);
        if (!kv || !kv->HasDimension(Unit{}) || !kv->CurrentValue(k) || !(-1.00000001 <= k && k - 1e-8 <= 1.0)) {
            logErrorArg(20, 79, FullDottedName(this));
            return false;
        }
    }
    input_ = input;
    halfWidth_ = std::max(0.0, b);
    coefficient_ = k;

    dmsObjectStore* store = dmsObjectStore::Current();
    if (previous_) {
        if (store)
            store->DeleteObject(previous_);
        else
            delete previous_;
        previous_ = nullptr;
    }
    auto* previous = new dmsPrevValue();
    previous->SetParam(0, input_);
    previous->Bind();
    previous->MarkInternal();
    AddChild(previous, true, true);
    if (store)
        store->objectList.InsertBefore(this, previous);
    previous_ = previous;

    SetVariableUnit(input_->VariableUnit());
    double x = 0.0;
    const bool valid = input_->CurrentValue(x);
    SetComputed(x + halfWidth_ * coefficient_, valid);
    return true;
}

bool dmsBacklash::Fixation()
{
    if (!dmsSensor::Fixation())
        return false;
    SetValid(true);
    committed_ = 0.0;
    deviation_ = 0.0;
    return true;
}

void dmsBacklash::StepNotification(bool beforeOutput)
{
    if (!input_ || !previous_)
        return;
    if (!beforeOutput)
        committed_ = deviation_;
    double x = 0.0;
    const bool valid = input_->CurrentValue(x);
    // Without a previous value the input has not moved: so at the start of a run over an input of the
    // velocity or acceleration level, which has no value yet when the run is fixed.
    double p = x;
    if (!previous_->Value(p))
        p = x;
    deviation_ = std::clamp(committed_ + x - p, -halfWidth_, halfWidth_);
    SetComputed(x - deviation_, valid);
    MarkCurrent();
}

void InstallBacklashSensorKind()
{
    RegisterSensorKind(methodcode::BACKLASH_SEN, [](int) -> dmsPassport* { return new dmsBacklash(); });
}
