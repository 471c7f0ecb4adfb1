// The event base: on/off state, the state record, the watched sensor, gauges, timer and the shared
// firing steps.
#include "mechanics/events/dmsEvent.h"

#include <algorithm>
#include <memory>

#include "base/MessageLog.h"
#include "mechanics/events/GaugeMemory.h"
#include "mechanics/reforms/dmsReform.h"
#include "mechanics/sensors/DefaultSensors.h"
#include "mechanics/sensors/SolverStateSensors.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/functions/FunctionSupport.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsBoolObj.h"
#include "model/values/dmsSensorConst.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"

dmsEvent::dmsEvent(int method, std::int32_t switchCount) : dmsPassport(dmsType::EVENT, method), Transformer(switchCount)
{
    AdoptNameTable(std::make_unique<dmsNameTable>());
}

dmsEvent::~dmsEvent() = default;

void dmsEvent::SaveState(std::vector<std::uint8_t>& buffer) const
{
    // The sense is inverted: an active event writes the bytes 0 0 0 0, an inactive one 1 0 0 0.
    const std::uint32_t word = active_ ? 0u : 1u;
    for (int i = 0; i < 4; ++i)
        buffer.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

void dmsEvent::RestoreState(const std::vector<std::uint8_t>& buffer, std::size_t& offset)
{
    // The offset is compared first because the subtraction is unsigned and would wrap past the
    // end; a record shorter than four bytes changes neither the state nor the offset.
    if (offset > buffer.size() || buffer.size() - offset < 4)
        return;
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<std::uint32_t>(buffer[offset + static_cast<std::size_t>(i)]) << (8 * i);
    // The offset moves on before the early return below, so the next reader starts after this
    // record even when the state is unchanged.
    offset += 4;
    const bool on = (word & 1u) == 0;
    if (on == active_)
        return;
    SetActive(on);
    dmsReform::BroadcastChanged(this);
}

bool dmsEvent::Value(std::int32_t /*channel*/, double& value) { return sensor_ && sensor_->CurrentValue(value); }

bool dmsEvent::Fire(std::int32_t /*runIndex*/, std::int32_t /*lastChannel*/, const std::uint8_t* /*crossed*/)
{
    return HandleFired();
}

bool dmsEvent::SetActive(bool on)
{
    active_ = on;
    return true;
}

dmsPassport* dmsEvent::KeyParameter(int key) const
{
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    if (!dictionary)
        return nullptr;
    // The slot is looked up by type and method code, so one key may lie in a different slot for
    // each event kind.
    const int index = dictionary->FindParamByKey(TypeCode(), MethodCode(), key);
    if (index < 0 || index >= SlotCount())
        return nullptr;
    return GetParam(index);
}

namespace {

int FlagOf(const dmsPassport* object)
{
    if (!object)
        return 0;
    auto* holder = dynamic_cast<const dmsFlagHolder*>(const_cast<dmsPassport*>(object)->GetTarget());
    return holder ? holder->FlagValue() : 0;
}

}  // namespace

void dmsEvent::InitActiveState()
{
    // Only an explicit off flag starts the event off; the result is kept in initialActive_ because
    // ReleaseFixation returns to it after a run.
    initialActive_ = FlagOf(KeyParameter(dmsKey::keyWORK)) != dmsFlag::flagWorkOff;
    SetActive(initialActive_);
}

bool dmsEvent::FiresOnce() const
{
    const dmsPassport* ratio = KeyParameter(dmsKey::keyEVENT_TYPE);
    // A key the program filled in itself is internal and unnamed; it must not count as a choice
    // written in the model.
    if (!ratio || (ratio->IsInternal() && ratio->IsUnnamed()))
        return true;
    return FlagOf(ratio) != dmsFlag::flagEVENT_MULTIPLY;
}

bool dmsEvent::ConditionsHold()
{
    dmsPassport* key = KeyParameter(dmsKey::keyRESTRICTION_INEQUALITY);
    auto* condition = key ? dynamic_cast<dmsBoolObj*>(key->GetTarget()) : nullptr;
    if (!condition)
        return true;
    bool holds = false;
    // A condition that cannot be evaluated counts as not holding, whereas a missing one counts as
    // holding.
    return condition->Value(holds) && holds;
}

bool dmsEvent::WatchesTime() const { return dynamic_cast<const dmsGlobalTime*>(sensor_) != nullptr; }

bool dmsEvent::TakeSensor(int slot)
{
    dmsPassport* object = slot < SlotCount() ? GetParam(slot) : nullptr;
    // The member is overwritten even on failure, so a slot without a sensor leaves null here and
    // not the sensor of an earlier check.
    sensor_ = object ? dynamic_cast<dmsSensor*>(AsVariable(object)) : nullptr;
    return sensor_ != nullptr;
}

bool dmsEvent::SameDimension(int slot)
{
    dmsBaseVariable* value = slot < SlotCount() ? AsVariable(GetParam(slot)) : nullptr;
    // TakeSensor has to run first: with no watched sensor this reports the same message as for a
    // mismatched unit.
    if (!value || !sensor_ || !value->MatchUnit(sensor_->VariableUnit())) {
        logErrorArg(23, 1, FullName());
        return false;
    }
    return true;
}

std::string dmsEvent::FullName() const { return FullDottedName(this); }

bool dmsEvent::CollectReforms(int slot, std::vector<dmsReform*>& out)
{
    if (!functionsupport::CheckElementTypes(this, slot, dmsType::REFORM))
        return false;
    std::vector<dmsPassport*> elements;
    functionsupport::SlotListElements(this, slot, elements);
    out.clear();
    for (dmsPassport* element : elements)
        if (auto* reform = element ? dynamic_cast<dmsReform*>(element->GetTarget()) : nullptr)
            out.push_back(reform);
    return true;
}

bool dmsEvent::PerformAll(const std::vector<dmsReform*>& reforms)
{
    // Reforms run in list order and the loop stops at the first failure; those performed before it
    // are not undone here.
    for (dmsReform* reform : reforms)
        if (!dmsReform::PerformForEvent(*reform)) {
            logErrorArg(23, 0, FullName());
            return false;
        }
    return true;
}

void dmsEvent::ReportFired(double firedAt)
{
    dmsReform::BroadcastChanged(this);
    logErrorTime(23, 5, FullName(), firedAt);
}

// Each step runs only if the one before it succeeded, so Verify sees memory sensors and a timer
// that are already up to date.
bool dmsEvent::UpdateWatching() { return CollectGauges() && UpdateTimer() && Verify(); }

bool dmsEvent::CollectGauges()
{
    // Both lists are emptied first so that a refusal below leaves no pairs from the previous check
    // for StoreGaugeValues to copy.
    measured_.clear();
    memory_.clear();
    std::vector<dmsBaseVariable*> measured;
    const dmsDictionary* dictionary = dmsDictionary::Instance();
    const int slot = dictionary ? dictionary->FindParamByKey(TypeCode(), MethodCode(), dmsKey::keyGAUGE) : -1;
    if (slot >= 0 && slot < SlotCount() && GetParam(slot) && dynamic_cast<dmsObjList*>(GetParam(slot))) {
        if (!functionsupport::CheckElementTypes(this, slot, dmsType::SENSOR))
            return false;
        std::vector<dmsPassport*> elements;
        functionsupport::SlotListElements(this, slot, elements);
        // Repeats are dropped, since two equal entries would want memory sensors of the same name:
        // the list a, b, a gives a, b.
        for (dmsPassport* element : elements)
            if (dmsBaseVariable* sensor = AsVariable(element))
                if (std::find(measured.begin(), measured.end(), sensor) == measured.end())
                    measured.push_back(sensor);
    }
    measured_ = measured;
    // An empty list is passed on too, which removes the memory sensors left from a former "gauge"
    // key.
    return RebuildMemorySensors(measured);
}

void dmsEvent::MemoryName(const dmsPassport* sensor, std::string& out) const
{
    out.clear();
    if (!GetOwner()) {
        sensor->GetFullName(out, '_', nullptr);
        return;
    }
    out = sensor->GetName();
    // The prefix grows outwards: for sensor s in B, B in A, and A in the event's owner, the name
    // goes s, B_s, A_B_s, and the walk stops at that owner.
    for (const dmsPassport* owner = sensor->GetOwner(); owner && owner != GetOwner(); owner = owner->GetOwner()) {
        if (!owner->GetOwner())
            break;  // the top model carries no name of its own
        out = owner->GetName() + "_" + out;
    }
}

bool dmsEvent::RebuildMemorySensors(const std::vector<dmsBaseVariable*>& measured)
{
    std::vector<std::string> wanted;
    std::string name;
    for (const dmsBaseVariable* sensor : measured) {
        MemoryName(sensor, name);
        wanted.push_back(name);
    }
    dmsObjectVector children;
    // The sensors are copied out first, since the passes below delete from and add to the event's
    // children.
    for (dmsPassport* child : GetChildren())
        if (child->TypeCode() == dmsType::SENSOR)
            children.push_back(child);
    std::vector<dmsSensorConst*> kept;
    std::vector<dmsPassport*> doomed;
    for (dmsPassport* child : children) {
        auto* memory = dynamic_cast<dmsSensorConst*>(child);
        if (!memory)
            continue;
        const std::string childName = child->RawName().value_or(std::string());
        if (std::find(wanted.begin(), wanted.end(), childName) != wanted.end()) {
            kept.push_back(memory);
        } else if (child->HasUsers()) {
            logErrorArg(5, 19, FullDottedName(child));
            return false;
        } else {
            // Deletion waits until every child has been judged, so a memory sensor still in use
            // refuses the change before any is removed.
            doomed.push_back(child);
        }
    }
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsPassport* child : doomed)
            store->DeleteObject(child);
    dmsNameTable* table = EnsureNameTable();
    for (std::size_t i = 0; i < measured.size(); ++i) {
        if (measured[i]->IsUnnamed()) {
            logErrorArg(23, 4, FullName());
            return false;
        }
        const std::string& n = wanted[i];
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [&](const dmsSensorConst* s) { return s->RawName().value_or("") == n; });
        // An existing memory sensor is reused, so objects that refer to it stay bound to it and it
        // keeps the value of the last firing.
        if (found != kept.end()) {
            dmsNameTable::Register(table, n, *found, false);
            memory_.push_back(*found);
            continue;
        }
        auto* memory = new dmsGaugeMemory();
        memory->SetName(n);
        AddChild(memory, true, true);
        memory->MarkInternal();
        dmsNameTable::Register(table, n, memory, false);
        memory->SetVariableUnit(measured[i]->VariableUnit());
        if (dmsObjectStore* store = dmsObjectStore::Current())
            store->objectList.Append(memory);
        // Either branch adds exactly one entry per measured sensor, so both lists share their
        // indexes, as StoreGaugeValues relies on.
        memory_.push_back(memory);
    }
    return true;
}

bool dmsEvent::UpdateTimer()
{
    dmsPassport* key = KeyParameter(dmsKey::keyTIMER);
    // A missing or program-made key makes no timer and leaves an existing one alone.
    if (!key || (key->IsInternal() && key->IsUnnamed()))
        return true;
    if (FlagOf(key) == dmsFlag::flagTIMER_OFF) {
        if (timer_) {
            // The timer cannot go while something refers to it; the update fails instead of
            // leaving a dangling reference.
            if (timer_->HasUsers()) {
                logErrorArg(5, 19, FullDottedName(timer_));
                return false;
            }
            if (dmsObjectStore* store = dmsObjectStore::Current())
                store->DeleteObject(timer_);
            timer_ = nullptr;
        }
        return true;
    }
    // Repeated updates keep the same timer object, so references to it survive.
    if (timer_)
        return true;
    auto* timer = new dmsRelativeTime();
    if (dmsNameTable::Register(EnsureNameTable(), "timer", timer, true) == 0)
        timer->SetName("timer");
    AddChild(timer, true, true);
    timer->MarkInternal();
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Insert(timer);
    timer_ = timer;
    return true;
}

bool dmsEvent::StoreGaugeValues()
{
    // The lists can differ in length when a rebuild failed part-way; only complete pairs are
    // copied.
    const std::size_t n = std::min(measured_.size(), memory_.size());
    const dmsObjectStore* store = dmsObjectStore::Current();
    for (std::size_t i = 0; i < n; ++i) {
        // A measured sensor (or its memory) deleted since the check is not reached.
        if (store && (!store->dependencyGraph.IsLive(measured_[i]) || !store->dependencyGraph.IsLive(memory_[i])))
            continue;
        double value = 0;
        if (!measured_[i]->CurrentValue(value))
            return false;
        memory_[i]->SetValue(value);
    }
    // What was computed from the memory sensors before (no value, or the last firing's) is out of date.
    if (n > 0)
        dmsReform::ValuesChanged();
    return true;
}

void dmsEvent::RestartTimer()
{
    if (timer_)
        timer_->RestartTimer();
}
