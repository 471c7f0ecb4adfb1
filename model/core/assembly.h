// assembly: a model or sub-model. Lists its objects as children (the store owns them), owns its name
// table, its formal parameters, its filter and the information of its source file. assembly1 and
// assembly2 are the two sub-model classes of the model text; the root model is an assembly2.
#pragma once

#include <bitset>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Vector3.h"
#include "model/core/DrawServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsPassport.h"

class dmsNameTable;
class UnitSystem;

// What the models need of node objects (the construction-geometry layer installs it): the global
// frame of a node and bringing it up to date. Without it no object counts as a node.
struct NodeServices {
    bool (*IsNode)(const dmsPassport* object) = nullptr;
    bool (*GlobalFrame)(dmsPassport* node, CoordinateFrame& frame) = nullptr;
    bool (*BringUpToDate)(dmsPassport* node) = nullptr;
    // Makes the model's own coordinate system (listed next to the model, its child, verified); the
    // default objects are the object core's (DefaultObjects.h).
    dmsPassport* (*MakeNodeSystem)(assembly* model) = nullptr;
};
NodeServices& Nodes();

// The filter of a model's objects: which of them are shown outside it (in the project tree, in the
// object lists of dialogs). Public and non-filterable objects (the latter always shown) in the order
// they were added, public type bits over the type codes, and the switch (off: everything is shown).
struct AssemblyFilter {
    explicit AssemblyFilter(bool allTypes = true);
    std::vector<dmsPassport*> publicObjects;
    std::vector<dmsPassport*> nonFilterable;
    std::bitset<typecode::dmsObjUserUsual_end> publicTypes;
    bool enabled = false;

    // Rebuilt as new with all types public, then the types, both lists and the switch of source.
    void CopyFrom(const AssemblyFilter* source);
    // Switch off, a non-filterable or public object, else the bit of the object's target type.
    bool IsShown(const dmsPassport* object) const;
    // Add once; none adds nothing.
    void AddPublicObject(dmsPassport* object);
    void AddNonFiltrable(dmsPassport* object);
    // Look the dotted name up from the root model of the current store; no object, no entry (false).
    bool AddPublicObjectByName(std::string_view name);
    bool AddNonFiltrableByName(std::string_view name);
    void RemovePublicObject(const dmsPassport* object);
    void RemoveNonFiltrable(const dmsPassport* object);
    // Takes the object out of both lists (the object is being deleted).
    void Forget(const dmsPassport* object);
    // The full dotted names joined by ", " (empty for none).
    std::string PublicObjectNames() const;
    std::string NonFiltrableNames() const;
    std::vector<std::string> PublicObjectNameList() const;
    const std::vector<dmsPassport*>& NonFiltrableList() const { return nonFilterable; }
    // Adds the non-filterable objects of every sub-model below the model, depth first: an object kept
    // visible deep inside stays visible at every level above it.
    void MergeNested(const dmsPassport& model);
};

// The objects of a model shown to the user, in child order, sub-models with what they show. A type
// restriction of 156 lists only sensors (and the sub-models that hold them); noRecursion lists the
// first level only. Renumbers the model object list first.
void ListVisibleObjects(assembly* model, int typeRestriction, std::vector<dmsPassport*>& out, bool noRecursion);
// Only the model's own first-level objects may enter its filter.
bool IsFilterMember(const assembly* model, const dmsPassport* object);
// The default flag of a key parameter: for "visible" hidden (9) when the object is listed and unnamed,
// else shown (8); for other keys the dictionary's default. found is always set.
int DefaultFlagValue(const dmsPassport* object, int key, bool& found);

// Reading a model's file, installed at start-up by the model-file reader (the object core sits below
// it). read: reads the file the text names (resolved against the model) into the model; verify: checks
// a loaded model against the file its file parameter names now. Without a reader no file is read.
struct ModelFileReader {
    bool (*read)(assembly& model, const std::string& fileName) = nullptr;
    bool (*verify)(assembly& model) = nullptr;
};
void SetModelFileReader(const ModelFileReader& reader);

// Takes the inclusion out of the enclosing model: its file leaves the included files (once) and the
// object leaves the set of inclusions, so that a file whose inclusion failed or was deleted may be
// included again. False when the object is not an inclusion of that model.
bool ForgetInclusion(assembly& enclosing, dmsPassport* inclusion);

// True for library names (':' or '::') and the kinds a model may not be edited in place
// (mlt, mlf, mpp, mct and their x-forms).
bool IsReadOnlySourcePath(const std::string& path);

class assembly : public dmsPassport, public DrawableHolder {
public:
    struct SavedBinding {
        std::string name;
        dmsPassport* partner = nullptr;
    };

    assembly(int sourceMode, int methodCode, int paramCount, int typeCode);
    assembly(int sourceMode, int methodCode, int typeCode);
    ~assembly() override;

    void DeleteChildren() override;
    // Reads the model's file (a model without a file parameter has nothing to read).
    bool Update() override;
    // Reads the file again when the model's file name now leads to another file; else places the
    // model on its mount node.
    bool Verify() override;
    void SetNameTable(dmsNameTable* table) override;
    dmsNameTable* GetNameTable() const override { return modelNameTable_.get(); }
    bool IsKindOf(int family) const override { return family == 1 || family == 2 || family == 4; }
    void GetFileNames(std::vector<std::string>& names) const override;
    bool IsEditable(int accessKind = 0) const override;

    virtual bool HasRedefinedParameters() const;
    virtual void CollectRedefinedParameters(std::vector<dmsPassport*>& out) const;
    virtual bool Contains(const dmsPassport* object, bool checkReadOnly, bool excludeInlineMembers) const;
    virtual void Clear(bool deferParents);
    virtual dmsPassport* BaseNode() const;

    void AddParameter(dmsPassport* object);
    void RemoveParameter(dmsPassport* object);
    bool IsFormalParameter(const dmsPassport* object) const;
    const std::vector<dmsPassport*>& FormalParameters() const { return formalParameters_; }
    bool HasContent() const;
    void CollectCommands(std::vector<dmsPassport*>& out) const;
    dmsPassport* FilterParameter() const;
    std::string MountNodeName() const;
    bool CheckMountNode() const;
    void SaveBindings();
    int ApplySavedBindings();
    int ApplySavedBinding(dmsPassport* object);
    bool ReverifyContents();
    bool PlaceOnBaseNode();
    void SetPlacement(const CoordinateFrame& frame);
    // The frame of the base node (identity without one).
    CoordinateFrame BaseNodeFrame() const;
    // Keeps a copy of the units in force at the end of the model's file; the model counts as loaded.
    void SetUnitSystem(const UnitSystem& system);
    void EnableFilter();
    void DisableFilter();
    // Takes the table over as the model's own (frees the old one).
    void InstallNameTable(std::unique_ptr<dmsNameTable> table);
    dmsNameTable* EnsureModelNameTable();

    bool isLoaded = false;
    CoordinateFrame mountFrame;
    CoordinateFrame placement;
    CoordinateFrame inversePlacement;
    std::vector<SavedBinding> savedBindings;
    std::string sourcePath;
    bool editable = true;
    dmsPassport* nodeSystem = nullptr;
    AssemblyFilter filter;
    short checkLevel = -1;
    std::string remark, reservedText, libraryModelName, modelName, className, document, formName;
    bool disableCheck = false;
    bool insideParameters = false;
    dmsPassport* ground = nullptr;
    // The next automatic body colour of this assembly's bodies (an index into the palette).
    int bodyColorCounter = 0;
    int sourceMode = 0;
    std::vector<std::string> inlineFiles;
    // The model's own units (its file's); the project manager makes the root's current again.
    std::shared_ptr<const UnitSystem> unitSystem;
    std::set<dmsPassport*> inlineAssemblies;

protected:
    std::unique_ptr<dmsNameTable> modelNameTable_;
    std::vector<dmsPassport*> formalParameters_;
};

// The objects of a model that its filters and those of its sub-models let through (the bodies layer
// installs the collection); without it every object passes.
using FilteredObjectCollector = void (*)(assembly* root, std::vector<dmsPassport*>& out);
void SetFilteredObjectCollector(FilteredObjectCollector collector);
// Draws the objects of the root model as the filters say.
void RefreshFilteredDrawing(assembly* root);
void ApplyFilterToDrawing(dmsPassport* object, const std::vector<dmsPassport*>& visible,
                          std::vector<dmsPassport*>& toDraw);

// Whether the object offers the form of its sub-model, and whether that form may be edited here.
bool HasAssemblyForm(const dmsPassport* object, bool force);
bool CanEditAssemblyForm(const dmsPassport* object, bool force);

class assembly1 : public assembly {
public:
    explicit assembly1(int sourceMode = 0) : assembly(sourceMode, methodcode::DEFINE, typecode::ASSEMBLY) {}
    ~assembly1() override { DropDrawObject(); }
    bool Update() override;
    bool Verify() override;
};

class assembly2 : public assembly {
public:
    explicit assembly2(int sourceMode = 0) : assembly(sourceMode, methodcode::VOIDdms, typecode::ASSEMBLY) {}
    ~assembly2() override { DropDrawObject(); }
    bool Update() override;
    bool Verify() override;
    dmsPassport* BaseNode() const override;
};

// The object of an "inline project" statement: a model part whose objects belong to the including
// model but are remembered as members of the included file.
class InlineAssembly : public assembly {
public:
    InlineAssembly() : assembly(0, methodcode::DEFINE, 1, typecode::INLINE_OPERATOR) {}
    // A deleted inclusion no longer holds its file: the model may include it again.
    ~InlineAssembly() override;
    // The including model reads the included file's objects itself.
    bool Update() override { return true; }
    bool Verify() override { return PlaceOnBaseNode(); }
    // The included file is a file the model reads: the text of the statement's file name.
    void GetFileNames(std::vector<std::string>& names) const override;
    void AddChild(dmsPassport* child, bool append, bool takeOver) override;
    bool HoldsMember(const dmsPassport* object) const { return members_.count(const_cast<dmsPassport*>(object)) != 0; }
    void ForgetMember(const dmsPassport* object) { members_.erase(const_cast<dmsPassport*>(object)); }
    const std::set<dmsPassport*>& Members() const { return members_; }

private:
    std::set<dmsPassport*> members_;
};
