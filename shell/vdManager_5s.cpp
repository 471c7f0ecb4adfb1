#include "shell/vdManager_5s.h"

#include "base/MessageLog.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/ModelUnits.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/loading/SubModelFile.h"

namespace {

vdManager_5s* g_current = nullptr;

// The current project manager as the model core sees it.
class ShellModelManager : public ModelManager {
public:
    bool HasTestedProjectPath() const override
    {
        auto* manager = vdManager_5s::Current();
        return manager && !manager->testedProjectPath.empty();
    }
    void SetModified(bool flag) override
    {
        if (auto* manager = vdManager_5s::Current())
            manager->SetModified(flag);
    }
    ProjectDirectory* Directory() override
    {
        auto* manager = vdManager_5s::Current();
        return manager ? &manager->Directory() : nullptr;
    }
    bool IsArchiveMode() const override
    {
        auto* manager = vdManager_5s::Current();
        return manager && manager->archiveMode;
    }
    void SetArchiveMode(bool archive, const std::string& modelEntry) override
    {
        if (auto* manager = vdManager_5s::Current()) {
            manager->archiveMode = archive;
            if (archive)
                manager->archiveModelEntry = modelEntry;
        }
    }
    void SetProjectFile(const std::string& path) override
    {
        if (auto* manager = vdManager_5s::Current())
            manager->projectFileText = path;
    }
    std::uint32_t DefaultColor(int typeCode) const override
    {
        if (auto* manager = vdManager_5s::Current())
            return manager->DefaultColor(typeCode);
        return ModelManager::DefaultColor(typeCode);
    }
};

ShellModelManager& modelManager()
{
    static ShellModelManager manager;
    return manager;
}

}  // namespace

vdManager_5s::~vdManager_5s()
{
    if (g_current == this) {
        g_current = nullptr;
        SetHostManager(nullptr);
    }
}

vdManager_5s* vdManager_5s::Current() { return g_current; }

void vdManager_5s::MakeCurrent()
{
    SetCurrentRaw(this);
    if (const UnitSystem* system = ModelUnitSystem())
        setCurrentUnitSystem(*system);
    else
        selectUnitSystem("SI");
}

void vdManager_5s::SetCurrentRaw(vdManager_5s* manager)
{
    g_current = manager;
    SetHostManager(manager ? &modelManager() : nullptr);
    // The model code works on the current store: it must be the current project's.
    if (manager && manager->store_)
        manager->store_->MakeCurrent();
}

std::string vdManager_5s::ProjectPath() const
{
    // A root model named by a library name has no file of its own to save into.
    if (projectFileText.empty() || projectFileText.front() == ':')
        return {};
    return projectFileText;
}

std::uint32_t vdManager_5s::DefaultColor(int typeCode) const
{
    // The base manager's own table: the same answers the model core gives without a manager.
    return ModelManager{}.DefaultColor(typeCode);
}

const UnitSystem* vdManager_5s::ModelUnitSystem() const
{
    const dmsObjectStore* store = store_;
    const assembly* root = store ? store->Root() : nullptr;
    return root ? ModelUnitSystemOf(*root) : nullptr;
}

bool vdManager_5s::IsFileNameInUse(const std::string& fileName) const
{
    const dmsObjectStore* store = store_;
    if (!store || fileName.empty())
        return false;
    // Saving the project over a file that one of its sub-models reads would destroy that sub-model.
    for (dmsPassport* object : store->objectList.ToVector()) {
        auto* model = dynamic_cast<assembly*>(object);
        if (!model || model == store->Root())
            continue;
        if (modelfiles::UsesFile(*model, fileName) ||
            (!model->sourcePath.empty() &&
             modelfiles::CanonicalModelPath(model->sourcePath) == modelfiles::CanonicalModelPath(fileName))) {
            logErrorArg(4, 67, fileName);
            return true;
        }
    }
    return false;
}
