// dmsObjectStore: all model objects of one open project, with the root model, the ordered object
// list, the per-type lists, the dependency graph, the active settings, the run driver and the
// geometry-kernel session. One store is current at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "model/core/CalcStamps.h"
#include "model/core/DeferredChildren.h"
#include "model/core/InternalNameIndex.h"
#include "model/core/KernelSession.h"
#include "model/core/ModelObjectList.h"
#include "model/core/ObjectDependencyGraph.h"
#include "model/core/dmsModelLists.h"

class dmsPassport;
class dmsNameTable;
class assembly;
class ModelManager;
struct RunDriver;

class dmsObjectStore {
public:
    explicit dmsObjectStore(ModelManager* manager = nullptr);
    ~dmsObjectStore();
    dmsObjectStore(const dmsObjectStore&) = delete;
    dmsObjectStore& operator=(const dmsObjectStore&) = delete;

    static dmsObjectStore* Current();
    void MakeCurrent();

    void PublishKernelContext();
    void PublishCalcStamps();
    dmsPassport* PublishActiveSettings();

    bool DeleteObject(dmsPassport* object);
    // True, process-wide, while a store deletes an assembly: drawings must not reach objects that
    // may already be gone.
    static bool IsDeletingAssembly();
    void DeleteAllObjects(bool destroy);
    dmsPassport* FindByName(std::string_view name) const;
    std::string MakeUniqueName(const dmsNameTable* table, int typeCode) const;
    bool HoldsGround(const dmsPassport* object) const;
    bool IsSelfContained(dmsPassport* object, bool allowInsideSubModel) const;
    // Moves the object just before the anchor; false (object left where it was) for an unlisted anchor.
    bool TakeListPlace(dmsPassport* anchor, dmsPassport* object);
    bool VerifyChangedObject(dmsPassport* object, bool verify);
    bool IsFixed() const { return fixed_; }
    bool FixModel();
    bool ReleaseModel();
    // An object that lost an input to a deletion (a parameter emptied, an element gone, the object it
    // stood for): its last check no longer holds, so it is checked again before the model is fixed.
    void NoteLostInput(dmsPassport* user);
    // The object goes: it is not checked again.
    void ForgetLostInput(const dmsPassport* object);
    bool HasLostInput(const dmsPassport* object) const { return lostInputs_.contains(object); }
    void ClearModelLists() { modelLists.Clear(); }
    void CollectModelLists() { modelLists.Collect(); }
    // Sets the current list aside while a model reads its file (the model stays as the only object)
    // and merges it back in front afterwards.
    void PushObjectList(dmsPassport* modelBeingRead);
    void PopObjectList();
    // Keeps the model text of the root as the writer gives it, just before a command runs.
    void TakeModelTextSnapshot();
    // Changes the current unit system's unit of a quantity (the system becomes "user").
    static bool SetUserUnit(int quantityCode, std::string_view unitText);
    void SetActiveSetting(dmsPassport* object);
    void RemoveActiveSetting(dmsPassport* object);
    static void MarkLevelChanged(int level);

    // The root model; the store takes ownership of it.
    void SetRoot(assembly* root);
    assembly* Root() const { return root_; }
    ModelManager* Manager() const { return manager_; }

    bool clearing = false;
    // Internal children left to their first need (declared before the list, which makes them).
    DeferredChildren deferredChildren;
    // The full dotted names of the internal objects that were named or listed.
    InternalNameIndex nameIndex;
    std::optional<std::string> modelTextSnapshot;
    ModelObjectList objectList{this};
    std::deque<std::unique_ptr<ModelObjectList>> savedObjectLists;
    dmsModelLists modelLists{this};
    ObjectDependencyGraph dependencyGraph;
    std::vector<dmsPassport*> fixedObjects;
    std::vector<dmsPassport*> activeSettings;
    dmsPassport* activeCosimulation = nullptr;
    GroundAttachment groundAttachment{this};
    std::unique_ptr<RunDriver> runDriver;
    bool reformApplied = false;
    // Reforms that can change the motion performed by the events of a run so far: the run's integrator starts
    // its past points afresh after any, as the model it integrates changed there.
    std::uint64_t eventReformsPerformed = 0;
    bool kinematicJoints = true;
    // Whether the root is complete although it names no file (set by the reader when it ends).
    bool modelBeingRead = false;

private:
    // Checks again, in model order, every object that lost an input since its check, and after a check
    // that passes the objects that depend on it, so that none keeps what it took from a deleted object.
    void RecheckLostInputs();

    // The objects that lost an input, each with the number of its noting (the order among those that
    // are not listed).
    boost::unordered_flat_map<const dmsPassport*, std::uint64_t> lostInputs_;
    std::uint64_t lostInputsNoted_ = 0;
    ModelManager* manager_ = nullptr;
    assembly* root_ = nullptr;
    bool fixed_ = false;
    std::unique_ptr<KernelSessionHandle> kernelSession_;
    std::unique_ptr<CalcStamps> calcStamps_;
};

// The active analysis settings published by the current store.
struct ActiveSettings {
    dmsPassport* conditionChange = nullptr;  // method 5554
    dmsPassport* positionTrace = nullptr;    // method 5561
    dmsPassport* dynamics = nullptr;         // any other method
};
const ActiveSettings& PublishedActiveSettings();
// Whether to ask before joints are treated as force connections (the negation of the setting).
bool AskBeforeForceConnections();

// Writes a model as model text (installed by the model-text writer); false when writing failed.
using ModelTextWriter = bool (*)(const assembly& model, std::string& text);
void SetModelTextWriter(ModelTextWriter writer);

// Deletes every listed object below the model (trees are deleted from the end of the list).
void ClearAssembly(assembly* model, bool wholesale, bool deferParents);
