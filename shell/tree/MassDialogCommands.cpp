#include "shell/tree/MassDialogCommands.h"

#include <filesystem>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/tree/ObjectTreeItems.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdtree {
namespace {

MassDialogs& Dialogs()
{
    static MassDialogs dialogs;
    return dialogs;
}

dmsPassport* ReadyRoot()
{
    const vdManager_5s* manager = vdManager_5s::Current();
    const dmsObjectStore* store = manager ? dmsObjectStore::Current() : nullptr;
    return store ? static_cast<dmsPassport*>(store->Root()) : nullptr;
}

// The types the project filter offers.
constexpr int kFirstFilterType = 1001;
constexpr int kLastFilterType = 1054;

void NotAvailable(const char* what)
{
    logUtf8Message(std::string("I: Диалог «") + what + "» пока недоступен");
    flushMessages();
}

}  // namespace

void SetMassDialogs(MassDialogs dialogs) { Dialogs() = std::move(dialogs); }

int ShellViewMIC(dmsPassport* object)
{
    dmsPassport* root = ReadyRoot();
    if (!root)
        return 0;
    if (!Dialogs().objectDialog) {
        NotAvailable("Массово-инерционные характеристики");
        return 0;
    }
    std::string select;
    if (object == root) {
        const vdManager_5s* manager = vdManager_5s::Current();
        select = std::filesystem::path(manager->projectFileText).filename().string();
    } else if (object) {
        select = FullDottedName(object);
    }
    Dialogs().objectDialog(FillMassInertiaTree, select);
    return 0;
}

int ShellViewBodyMIC() { return ShellViewMIC(nullptr); }

int ShellViewProjectMIC()
{
    if (!ReadyRoot())
        return 0;
    if (!Dialogs().projectDialog) {
        NotAvailable("Массово-инерционные характеристики проекта");
        return 0;
    }
    Dialogs().projectDialog(ProjectMassInertia);
    return 0;
}

void FilterToSettings(const assembly& model, FilterSettings& settings)
{
    for (const std::string& name : model.filter.PublicObjectNameList())
        settings.names.push_back(toUtf8(name));
    settings.enabled = model.filter.enabled;
    for (int code = kFirstFilterType; code <= kLastFilterType; ++code)
        settings.typeShown[code] = model.filter.publicTypes.test(static_cast<std::size_t>(code));
}

void FilterFromSettings(assembly& model, const FilterSettings& settings)
{
    model.filter.publicObjects.clear();
    for (const auto& [code, shown] : settings.typeShown)
        if (code >= 0 && code <= kLastFilterType)
            model.filter.publicTypes.set(static_cast<std::size_t>(code), shown);
    for (const std::string& name : settings.names)
        model.filter.AddPublicObjectByName(fromUtf8(name));
    if (settings.enabled)
        model.EnableFilter();
    else
        model.DisableFilter();
}

int ShellSetProjectFilter()
{
    const dmsObjectStore* store = ReadyRoot() ? dmsObjectStore::Current() : nullptr;
    assembly* root = store ? store->Root() : nullptr;
    if (!root || !root->editable)
        return 1;
    if (!Dialogs().filterDialog) {
        NotAvailable("Фильтр проекта");
        return 1;
    }
    FilterSettings settings;
    FilterToSettings(*root, settings);
    Dialogs().filterDialog(FillFilterTree, settings);
    FilterFromSettings(*root, settings);
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->BroadcastPost(6038, 0, root);
    return 1;
}

}  // namespace vdtree
