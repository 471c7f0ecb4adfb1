// The project manager as the model core sees it: the current one, its project's file and state, and
// the unit system it makes current.
#pragma once

#include <string>

class UnitSystem;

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

    // The object store of the project; owned and typed by the model core.
    void* Store() const { return store_; }
    void SetStore(void* store) { store_ = store; }

    // The unit system of the root model; null when there is no root or it has none.
    virtual const UnitSystem* ModelUnitSystem() const { return nullptr; }

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // The project file (empty when none), the tested project while the project is a test, and the
    // packed-project state.
    std::string projectFileText;
    std::string testedProjectPath;
    bool archiveMode = false;
    std::string archiveModelEntry;

private:
    void* store_ = nullptr;
    bool modified_ = false;
};
