#include "model/core/CoreServices.h"

#include <fmt/format.h>

#include "base/MessageLog.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"
#include "model/vocabulary/dmsDictionary.h"

#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"

// The sink keeps its own record of (group, code) and hands every message on to the message log.
void ModelMessageSink::LogError(int group, int code)
{
    pending_.push_back(CoreMessage{group, code, {}});
    ::logError(group, code);
}

void ModelMessageSink::AddArg(std::string_view text)
{
    if (!pending_.empty()) {
        pending_.back().args.emplace_back(text);
        ::addMessageArg(text);
    }
}

void ModelMessageSink::Flush()
{
    ::flushMessages();
    ++flushCount_;
    flushed_.insert(flushed_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

void ModelMessageSink::Truncate(std::size_t count)
{
    if (count < pending_.size()) {
        const auto dropped = pending_.size() - count;
        pending_.resize(count);
        const auto logged = ::messageCount();
        ::truncateMessages(logged > dropped ? logged - dropped : 0);
    }
}

namespace {
ModelMessageSink& DefaultSink()
{
    static ModelMessageSink sink;
    return sink;
}
ModelMessageSink* g_sink = nullptr;
ModelFrame* g_frame = nullptr;
ModelManager* g_manager = nullptr;
const ModelVocabulary* g_vocabulary = nullptr;
bool g_massDeletion = false;
}  // namespace

ModelMessageSink& MessageSink() { return g_sink ? *g_sink : DefaultSink(); }
void SetMessageSink(ModelMessageSink* sink) { g_sink = sink; }

void coreLogError(int group, int code) { MessageSink().LogError(group, code); }
void coreAddArg(std::string_view text) { MessageSink().AddArg(text); }
void coreAddIntArg(long long value) { MessageSink().AddArg(fmt::format("{}", value)); }
void coreFlush() { MessageSink().Flush(); }

void coreLogErrorArg(int group, int code, std::string_view text)
{
    coreLogError(group, code);
    coreAddArg(text);
}

void coreLogErrorArgs2(int group, int code, std::string_view text1, std::string_view text2)
{
    coreLogError(group, code);
    coreAddArg(text1);
    coreAddArg(text2);
}

namespace {
// The frame the core talks to when the interface installed none: the shell's headless root while it
// exists, nothing otherwise.
class ShellFrame : public ModelFrame {
public:
    void Broadcast(int message, std::intptr_t wParam, const dmsPassport* object) override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->Broadcast(static_cast<unsigned>(message), wParam, reinterpret_cast<std::intptr_t>(object));
    }
    void BroadcastPost(int message, std::intptr_t wParam, const dmsPassport* object) override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->BroadcastPost(static_cast<unsigned>(message), wParam, object);
    }
    void SetOperation(int code) override
    {
        ModelFrame::SetOperation(code);
        if (auto* shell = vdShell_0E::Instance())
            shell->SetOperation(code);
    }
    void ClearOperation() override
    {
        ModelFrame::ClearOperation();
        if (auto* shell = vdShell_0E::Instance())
            shell->ClearOperation();
    }
    bool StopRequested() const override { return ::StopRequested(); }
    std::string LoadMessage(int id) override
    {
        auto* shell = vdShell_0E::Instance();
        return shell ? shell->LoadResourceString(id) : std::string();
    }
    void ShowMessageBox(const std::string& text, int style, int captionId) override
    {
        if (vdShell_0E::Instance())
            vdShell_0E::MessageBoxWithCaption(text, static_cast<unsigned>(style), captionId);
    }
    void NotifyModelPrepared() override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->NotifyModelPrepared();
    }
    void RefreshProjectDisplay() override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->RefreshProjectDisplay();
    }
};

// The shell's current project manager seen as the core's manager.
class ShellManager : public ModelManager {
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
};
}  // namespace

ModelFrame& Frame()
{
    static ShellFrame shellFrame;
    return g_frame ? *g_frame : shellFrame;
}
void SetFrame(ModelFrame* frame) { g_frame = frame; }

bool ModelManager::PrepareCalculation()
{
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
    static ShellManager shellManager;
    if (g_manager)
        return g_manager;
    return vdManager_5s::Current() ? &shellManager : nullptr;
}
void SetCurrentManager(ModelManager* manager) { g_manager = manager; }

namespace {
// The process-wide dictionary answers the lookups once it is installed.
class DictionaryVocabulary : public ModelVocabulary {
public:
    int GetParamCount(int t, int m) const override { return dmsDictionary::Instance()->GetParamCount(t, m); }
    std::string GetTypeKeyword(int t) const override { return dmsDictionary::Instance()->GetTypeKeyword(t); }
    bool IsClassKeyword(std::string_view name) const override
    {
        return dmsDictionary::Instance()->IsClassKeywordOfTypes(std::string(name), 1020, 1015, 1021);
    }
    bool IsCompatible(int required, int actual, const dmsPassport* object) const override
    {
        if (dmsDictionary::Instance()->TypeCount() == 0)
            return ModelVocabulary::IsCompatible(required, actual, object);
        return dmsDictionary::Instance()->IsCompatible(required, actual, const_cast<dmsPassport*>(object));
    }
    bool IsParameterType(int t) const override
    {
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
    object->removalAnnounced_ = true;
    for (auto* o = object->GetOwner(); o; o = o->GetOwner()) {
        if (o->TypeCode() == 1002)
            if (auto* model = dynamic_cast<assembly*>(o))
                model->filter.Forget(object);
    }
    if (auto* store = dmsObjectStore::Current())
        store->objectList.Remove(object);
    // A posted message must not carry the object past its end.
    if (auto* shell = vdShell_0E::Instance())
        shell->ForgetPostedObject(object);
    if (auto* manager = CurrentManager())
        manager->OnObjectRemoved(object);
}

std::string FullDottedName(const dmsPassport* object)
{
    std::string out;
    if (object)
        object->GetFullName(out, '.', nullptr);
    return out;
}
