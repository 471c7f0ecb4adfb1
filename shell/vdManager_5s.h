// The project manager: the current one, its project's file and state, and the unit system it makes
// current. While one is current the model core reaches it through its ModelManager view.
#pragma once

#include <cstdint>
#include <string>

#include "project/ProjectDirectory.h"

class UnitSystem;
class dmsObjectStore;

class vdManager_5s {
public:
    vdManager_5s() = default;
    virtual ~vdManager_5s();
    vdManager_5s(const vdManager_5s&) = delete;
    vdManager_5s& operator=(const vdManager_5s&) = delete;

    // The active manager, or null.
    static vdManager_5s* Current();

    // Becomes the active manager and makes the model's own unit system current, "SI" without one.
    void MakeCurrent();

    // The object store of the project (owned by the document that made it).
    dmsObjectStore* Store() const { return store_; }
    void SetStore(dmsObjectStore* store) { store_ = store; }

    // Becomes the active manager without telling the windows (no unit system change either).
    void SetCurrent() { SetCurrentRaw(this); }

    // The project's file when it is known and its root model is not a library name; else empty.
    virtual std::string ProjectPath() const;
    // Whether the project's file is one that a sub-model of the project reads (logs (4,67) then).
    virtual bool IsFileNameInUse(const std::string& fileName) const;
    void SetProjectFileName(const std::string& fileName) { projectFileText = fileName; }
    // Saves the project under its file name; the model-aware manager writes the model.
    virtual bool SaveProject(bool /*silent*/) { return false; }
    // Asks for the target with the dialog that fits the project's file kind and saves there; the
    // name receives the chosen file.
    virtual bool SaveProjectAsWithDialog(std::string& /*fileName*/, int /*kind*/, bool /*silent*/) { return false; }
    virtual bool SaveResults(const std::string& /*fileName*/) { return false; }
    virtual bool SaveResultsAsWithDialog(std::string& /*fileName*/) { return false; }
    // True unless the project was opened from a packed project file.
    bool IsUnpackedProject() const { return !archiveMode; }

    // The packed project this manager opened (closed when none).
    ProjectDirectory& Directory() { return directory_; }

    // The project's default colour (COLORREF 0x00BBGGRR) for objects of a type code: solids, surfaces and
    // lines have fixed colours here, every other type 0xFFFFFFFF (no colour).
    virtual std::uint32_t DefaultColor(int typeCode) const;

    // The unit system of the root model; null when there is no root or it has none.
    virtual const UnitSystem* ModelUnitSystem() const;

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // The project file (empty when none), the tested project while the project is a test, and the
    // packed-project state.
    std::string projectFileText;
    std::string testedProjectPath;
    bool archiveMode = false;
    std::string archiveModelEntry;

private:
    static void SetCurrentRaw(vdManager_5s* manager);

    ProjectDirectory directory_;
    dmsObjectStore* store_ = nullptr;
    bool modified_ = false;
};
