/*
 * Resolves which frame, manager and vocabulary the model core talks to, and answers core-wide
 * questions on top of them. An explicitly set frame or manager wins over the host's; the frame
 * then falls back to a headless one, the manager to null. The vocabulary falls back to a forwarder
 * onto the process-wide dictionary. The setters store raw pointers and take no ownership, so an
 * installed object must be withdrawn before it dies. On the disposal thread the frame and manager
 * lookups ignore everything installed.
 */
#include "model/core/CoreServices.h"

#include <string>

#include "model/core/StoreDisposal.h"
#include "model/core/TypeCodes.h"
#include "model/vocabulary/dmsDictionary.h"

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

namespace {
ModelFrame* g_frame = nullptr;
ModelFrame* g_hostFrame = nullptr;
ModelManager* g_manager = nullptr;
ModelManager* g_hostManager = nullptr;
const ModelVocabulary* g_vocabulary = nullptr;
// Per thread: the disposal worker deletes an old store beside the interface thread.
thread_local bool g_massDeletion = false;
}  // namespace

std::string ModelFrame::FormatMessage(int id, std::string_view a1, std::string_view a2, std::string_view a3,
                                      std::string_view a4, std::string_view a5)
{
    std::string out = LoadMessage(id);
    const std::string_view args[] = {a1, a2, a3, a4, a5};
    // Fills one placeholder number completely before the next: "@1 of @2" with "3" and "7" becomes
    // "3 of @2", then "3 of 7". An argument left out is an empty view, so its placeholder
    // disappears.
    for (int n = 0; n < 5; ++n) {
        const std::string pattern = "@" + std::to_string(n + 1);
        for (std::size_t pos = out.find(pattern); pos != std::string::npos; pos = out.find(pattern, pos)) {
            out.replace(pos, pattern.size(), args[n]);
            // Continues behind the inserted text; an argument that contains its own placeholder,
            // such as "@1" for the first, would otherwise be replaced forever.
            pos += args[n].size();
        }
    }
    return out;
}

ModelFrame& Frame()
{
    static ModelFrame headless;
    // The disposal worker reaches no window.
    thread_local ModelFrame disposing;
    if (OnStoreDisposalThread())
        return disposing;
    if (g_frame)
        return *g_frame;
    return g_hostFrame ? *g_hostFrame : headless;
}
void SetFrame(ModelFrame* frame) { g_frame = frame; }
void SetHostFrame(ModelFrame* frame) { g_hostFrame = frame; }

bool ModelManager::PrepareCalculation()
{
    // Without a current store there is nothing to fix and the answer is false.
    auto* store = dmsObjectStore::Current();
    return store && store->FixModel();
}

void ModelManager::EndCalculation()
{
    if (auto* store = dmsObjectStore::Current())
        store->ReleaseModel();
}

ModelManager* CurrentManager()
{
    if (OnStoreDisposalThread())
        return nullptr;
    return g_manager ? g_manager : g_hostManager;
}
void SetCurrentManager(ModelManager* manager) { g_manager = manager; }
void SetHostManager(ModelManager* manager) { g_hostManager = manager; }

std::uint32_t ModelManager::DefaultColor(int typeCode) const
{
    switch (typeCode) {
    case typecode::SOLID: return 0x9FCCAD;
    case typecode::SURFACE: return 0x84C62B;
    case typecode::BASE_LINE: return 0x800000;
    default: return 0xFFFFFFFF;
    }
}

std::uint32_t ProjectDefaultColor(int typeCode)
{
    if (const ModelManager* manager = CurrentManager())
        return manager->DefaultColor(typeCode);
    // A temporary base manager supplies the fixed colours, so the table lives only in
    // DefaultColor.
    return ModelManager{}.DefaultColor(typeCode);
}

namespace {
// The process-wide dictionary answers the lookups once it is installed.
class DictionaryVocabulary : public ModelVocabulary {
public:
    int GetParamCount(int t, int m) const override { return dmsDictionary::Instance()->GetParamCount(t, m); }
    std::string GetTypeKeyword(int t) const override { return dmsDictionary::Instance()->GetTypeKeyword(t); }
    bool IsClassKeyword(std::string_view name) const override
    {
        return dmsDictionary::Instance()->IsClassKeywordOfTypes(name, typecode::FUNCTION, typecode::SENSOR,
                                                                typecode::SCALAR);
    }
    bool IsCompatible(int required, int actual, const dmsPassport* object) const override
    {
        // While the dictionary holds no types, the base rule decides: the required type is ANY or
        // equals the actual one.
        if (dmsDictionary::Instance()->TypeCount() == 0)
            return ModelVocabulary::IsCompatible(required, actual, object);
        return dmsDictionary::Instance()->IsCompatible(required, actual, const_cast<dmsPassport*>(object));
    }
    bool IsParameterType(int t) const override
    {
        // With an empty dictionary every type passes, as in the base class.
        if (dmsDictionary::Instance()->TypeCount() == 0)
            return true;
        return dmsDictionary::Instance()->IsParameterType(t);
    }
    int GetParamKey(int t, int m, int i) const override { return dmsDictionary::Instance()->GetParamKey(t, m, i); }
    int GetFlagDefault(int t, int m, int key) const override
    {
        return dmsDictionary::Instance()->GetFlagDefault(t, m, key);
    }
    int GetParamKind(int t, int m, int i) const override { return dmsDictionary::Instance()->GetParamKind(t, m, i); }
    bool AcceptsMembers(int container, int member, const dmsPassport* object) const override
    {
        return dmsDictionary::Instance()->AcceptsMembers(container, member, const_cast<dmsPassport*>(object));
    }
};
}  // namespace

const ModelVocabulary& Vocabulary()
{
    static const DictionaryVocabulary dictionary;
    return g_vocabulary ? *g_vocabulary : dictionary;
}
void SetVocabulary(const ModelVocabulary* vocabulary) { g_vocabulary = vocabulary; }

bool IsMassDeletion() { return g_massDeletion; }
void SetMassDeletion(bool value) { g_massDeletion = value; }

bool IsModelFixedOrRunning()
{
    // The store is asked first: without one the answer is false even while a command runs, and a
    // fixed model needs no manager.
    auto* store = dmsObjectStore::Current();
    if (!store)
        return false;
    if (store->IsFixed())
        return true;
    auto* manager = CurrentManager();
    return manager && manager->IsCommandRunning();
}

bool IsDesignMode()
{
    auto* manager = CurrentManager();
    auto* store = dmsObjectStore::Current();
    return manager && manager->HoldsProject() && store && !store->IsFixed();
}

void ObjectRemoved(dmsPassport* object)
{
    if (!object || object->removalAnnounced_)
        return;
    // Marked before any list is touched, so a second announcement of the same object, nested or
    // later, returns at once.
    object->removalAnnounced_ = true;
    // Climbs the whole owner chain, not just to the nearest model, because an object in a
    // sub-model may also be held in the filters of the models around it.
    for (auto* o = object->GetOwner(); o; o = o->GetOwner()) {
        if (o->TypeCode() == typecode::ASSEMBLY)
            if (auto* model = dynamic_cast<assembly*>(o))
                model->filter.Forget(object);
    }
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Remove(object);
    // A posted message must not carry the object past its end, whichever frame queued it. The disposal
    // worker's objects were forgotten and announced on the interface thread before it had them.
    if (OnStoreDisposalThread())
        return;
    // Queued messages go before the manager is told, so the manager's handler runs with no posted
    // message still naming the object.
    ForgetPostedModelObject(object);
    if (auto* manager = CurrentManager())
        manager->OnObjectRemoved(object);
}

void ForgetPostedModelObject(const dmsPassport* object)
{
    if (g_frame)
        g_frame->ForgetPostedObject(object);
    // The host frame is cleared too, even while another frame is in force, since it may still hold
    // messages of its own. The comparison avoids clearing one frame twice.
    if (g_hostFrame && g_hostFrame != g_frame)
        g_hostFrame->ForgetPostedObject(object);
}

std::string FullDottedName(const dmsPassport* object)
{
    std::string out;
    if (object)
        object->GetFullName(out, '.', nullptr);
    return out;
}
