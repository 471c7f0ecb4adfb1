#include "shell/StoreHistoryModel.h"

#include <exception>

#include "model/commands/RunServices.h"
#include "model/core/CalcStamps.h"
#include "model/core/CoreServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsSensor.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// Window message with which the interface learns of objects a restore switched on or off.
constexpr int kObjectsSwitched = 6064;

}  // namespace

StoreHistoryModel::StoreHistoryModel(dmsObjectStore& store) : store_(store)
{
    if (const vdShell_0E* frame = vdShell_0E::Instance())
        for (const vdManager_5s* manager : frame->Managers())
            if (manager && manager->Store() == &store) {
                project_ = manager;
                attachedReplacements_ = replacementsSeen_ = manager->StoreReplacements();
                break;
            }
}

dmsObjectStore& StoreHistoryModel::Store() const
{
    // The project owns this model (its results history), so it outlives it; its store may have been replaced.
    dmsObjectStore* store = project_ && project_->Store() ? project_->Store() : &store_;
    const std::uint64_t replacements = project_ ? project_->StoreReplacements() : 0;
    if (store != seen_ || replacements != replacementsSeen_) {
        // The lists of a store read anew are made as the history's own were when it was attached. A store read anew
        // may sit where the first one or the one seen last was: the project's count of replacements tells it apart.
        const bool anew = store != &store_ || replacements != attachedReplacements_;
        seen_ = store;
        replacementsSeen_ = replacements;
        if (anew && !store->IsFixed())
            store->CollectModelLists();
    }
    return *store;
}

const std::vector<dmsPassport*>* StoreHistoryModel::ListOf(std::int32_t kind) const
{
    const dmsModelLists& lists = Store().modelLists;
    switch (kind) {
    case typecode::BODY: return &lists.bodies;
    case typecode::FLEX_BODY: return &lists.flexBodies;
    case typecode::JOINT: return &lists.joints;
    case typecode::FORCE: return &lists.forces;
    case typecode::EVENT: return &lists.events;
    case typecode::MOTION: return &lists.motions;
    case typecode::dmsMIC: return &lists.mics;
    case typecode::MIP_CONTROL: return &lists.mipControls;
    case typecode::SENSOR: return &lists.sensors;
    default: return nullptr;  // roads: none are kept in the lists yet, so their section stays empty
    }
}

double StoreHistoryModel::CurrentTime() const { return currentModelTime; }

void StoreHistoryModel::SetCurrentTime(double t) { currentModelTime = t; }

void StoreHistoryModel::GetStamps(std::array<std::uint64_t, 7>& counters, std::array<std::uint8_t, 7>& valid) const
{
    Store().PublishCalcStamps();
    const CalcStamps* stamps = CurrentCalcStamps();
    for (int i = 0; i < 7; ++i) {
        counters[static_cast<std::size_t>(i)] = stamps ? stamps->counters[static_cast<std::size_t>(i)] : 0;
        valid[static_cast<std::size_t>(i)] = stamps && stamps->IsAvailable(i) ? 1 : 0;
    }
}

void StoreHistoryModel::SetStamps(const std::array<std::uint64_t, 7>& /*counters*/,
                                  const std::array<std::uint8_t, 7>& valid)
{
    Store().PublishCalcStamps();
    CalcStamps* stamps = CurrentCalcStamps();
    if (!stamps)
        return;
    // The counters only ever grow, so the current ones are the highest yet given out.
    std::uint32_t available = 0;
    for (std::size_t i = 0; i < 7; ++i) {
        ++stamps->counters[i];
        if (valid[i])
            available |= 1u << i;
    }
    stamps->available = available;
}

std::vector<std::pair<std::string, const void*>> StoreHistoryModel::Commands() const
{
    std::vector<std::pair<std::string, const void*>> out;
    for (const dmsPassport* command : Store().modelLists.commands)
        out.emplace_back(FullDottedName(command), command);
    return out;
}

std::vector<std::string> StoreHistoryModel::SensorNames() const
{
    std::vector<std::string> out;
    for (const dmsPassport* sensor : Store().modelLists.sensors) {
        out.push_back(HistoryNameOf(sensor));
    }
    return out;
}

bool StoreHistoryModel::SensorValue(const std::string& name, double& value)
{
    for (dmsPassport* object : Store().modelLists.sensors) {
        if (HistoryNameOf(object) != name)
            continue;
        auto* sensor = dynamic_cast<dmsSensor*>(object);
        return sensor && sensor->Value(value);
    }
    return false;
}

void StoreHistoryModel::CollectLists() { Store().CollectModelLists(); }

void StoreHistoryModel::BeginUpdate()
{
    RunServices& run = CurrentRunServices();
    run.WaitUpdateSection();
    run.BeginUpdateSection();
}

void StoreHistoryModel::EndUpdate() { CurrentRunServices().EndUpdateSection(); }

void StoreHistoryModel::ObjectsChanged(const std::vector<const void*>& /*objects*/)
{
    Frame().Broadcast(kObjectsSwitched, 0, nullptr);
}

void StoreHistoryModel::SaveSection(std::int32_t kind, StateStream& stream)
{
    if (const auto* list = ListOf(kind))
        for (const dmsPassport* object : *list)
            object->SaveState(stream.bytes);
}

bool StoreHistoryModel::RestoreSection(std::int32_t kind, StateStream& stream)
{
    const auto* list = ListOf(kind);
    const std::uint64_t length = stream.Remaining();
    if (!list)
        return length == 0;
    // The objects see only their section, so none can read into the next one.
    const auto begin = stream.bytes.begin() + static_cast<std::ptrdiff_t>(stream.readPosition);
    // Restores run one at a time (inside the frame's update section); the buffer keeps its capacity.
    std::vector<std::uint8_t>& section = section_;
    section.assign(begin, begin + static_cast<std::ptrdiff_t>(length));
    std::size_t offset = 0;
    try {
        for (dmsPassport* object : *list) {
            object->RestoreState(section, offset);
            if (offset > section.size())
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    return stream.Skip(offset);
}

std::string HistoryNameOf(const dmsPassport* object)
{
    std::string name = FullDottedName(object);
    return name.empty() ? UnnamedObjectPathName(object) : name;
}

std::string UnnamedObjectPathName(const dmsPassport* object)
{
    if (!object)
        return {};
    if (object->TypeCode() == typecode::DMS_ALIAS && FullDottedName(object).empty())
        return {};
    std::string built;
    const dmsPassport* current = object;
    // Each step names the first user and the slot that holds the object; an unnamed user is named by its
    // keyword and the walk goes on with its own users. A cycle of unnamed users ends the walk.
    for (int guard = 0; guard < 64 && current->HasUsers(); ++guard) {
        const dmsPassport* user = current->Users().front();
        int slot = -1;
        for (int i = 0; i < user->SlotCount(); ++i)
            if (user->GetParamRaw(i) == current) {
                slot = i;
                break;
            }
        const std::string userName = FullDottedName(user);
        const bool named = !userName.empty();
        built = "$" + (named ? userName : Vocabulary().GetTypeKeyword(user->TypeCode())) + "$" + std::to_string(slot) +
                built;
        if (named)
            break;
        current = user;
    }
    return built;
}
