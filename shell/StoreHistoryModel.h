// StoreHistoryModel: the results history's view of one object store. A frame holds the run-time state
// of the root model's objects kind by kind, in the order of the store's per-type lists, together with
// the model time and the calculation-state stamps.
#pragma once

#include "project/ResultsHistory.h"

class dmsObjectStore;
class dmsPassport;
class vdManager_5s;

class StoreHistoryModel : public HistoryModel {
public:
    // The store of a project of the frame is followed through its project: a model read again into a fresh
    // store (the old one goes) is the model that the history shows and records from then on. A store of no
    // project of the frame is used as it is.
    explicit StoreHistoryModel(dmsObjectStore& store);

    double CurrentTime() const override;
    void SetCurrentTime(double t) override;
    void GetStamps(std::array<std::uint64_t, 7>& counters, std::array<std::uint8_t, 7>& valid) const override;
    // Takes the frame's valid flags, but moves every counter on instead of back to the frame's value:
    // a value cached under a counter must never pass for the restored state.
    void SetStamps(const std::array<std::uint64_t, 7>& counters, const std::array<std::uint8_t, 7>& valid) override;
    std::vector<std::pair<std::string, const void*>> Commands() const override;
    std::vector<std::string> SensorNames() const override;
    bool SensorValue(const std::string& name, double& value) override;
    void CollectLists() override;
    // The frame's update section (through the run services) around a restore.
    void BeginUpdate() override;
    void EndUpdate() override;
    void ObjectsChanged(const std::vector<const void*>& objects) override;

    void SaveSection(std::int32_t kind, StateStream& stream) override;
    // Every object of the kind reads its own state from the section; an object that throws or reads
    // past the section fails the restore.
    bool RestoreSection(std::int32_t kind, StateStream& stream) override;

private:
    const std::vector<dmsPassport*>* ListOf(std::int32_t kind) const;
    // The store in use now: the project's current one, or the one given.
    dmsObjectStore& Store() const;

    dmsObjectStore& store_;
    const vdManager_5s* project_ = nullptr;
    mutable dmsObjectStore* seen_ = &store_;
    // The project's count of store replacements when the history was attached, and at the store seen last.
    std::uint64_t attachedReplacements_ = 0;
    mutable std::uint64_t replacementsSeen_ = 0;
    // The section being restored: one buffer for every section of every frame.
    std::vector<std::uint8_t> section_;
};

// The name of an unnamed object in the results history: "$", its first user's full dotted name (or
// the user's type keyword when the user is unnamed too, continuing with that user's own users), "$" and
// the slot of the user that holds it, for each step; empty for an alias without a name.
std::string UnnamedObjectPathName(const dmsPassport* object);
// The name an object is recorded under in the results history: its full dotted name, or for an unnamed
// object UnnamedObjectPathName.
std::string HistoryNameOf(const dmsPassport* object);
