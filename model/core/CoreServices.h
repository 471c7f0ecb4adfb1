// Services the object model core asks of the rest of the program: the message log, the frame and the
// project manager, and the vocabulary. The core sees only these interfaces; the shell, the vocabulary
// and the interface layers install their implementations at start-up. Without them (tests, batch runs)
// the headless defaults below answer, so nothing in the core depends on a window existing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class dmsPassport;
class assembly;

// One (group, code) message as the core reported it, with the texts of its placeholders in order.
struct CoreMessage {
    int group = 0;
    int code = 0;
    std::vector<std::string> args;
};

// Where the core's (group, code) messages go. The default keeps them in memory until flushed.
class ModelMessageSink {
public:
    virtual ~ModelMessageSink() = default;
    virtual void LogError(int group, int code);
    virtual void AddArg(std::string_view text);
    virtual void Flush();
    virtual std::size_t Count() const { return pending_.size(); }
    virtual void Truncate(std::size_t count);
    const std::vector<CoreMessage>& Pending() const { return pending_; }
    // Every message flushed so far, so that callers and tests see what was reported.
    const std::vector<CoreMessage>& Flushed() const { return flushed_; }
    int FlushCount() const { return flushCount_; }
    void Reset()
    {
        pending_.clear();
        flushed_.clear();
        flushCount_ = 0;
    }

private:
    std::vector<CoreMessage> pending_;
    std::vector<CoreMessage> flushed_;
    int flushCount_ = 0;
};

ModelMessageSink& MessageSink();
// Installs a sink (null restores the default); the caller keeps ownership.
void SetMessageSink(ModelMessageSink* sink);

void coreLogError(int group, int code);
void coreAddArg(std::string_view text);
void coreAddIntArg(long long value);
void coreFlush();
void coreLogErrorArg(int group, int code, std::string_view text);
void coreLogErrorArgs2(int group, int code, std::string_view text1, std::string_view text2);

// The native frame as the model core sees it. Every operation of the base answers as a frame
// without windows would: no desktop, no stop request, broadcasts go nowhere.
class ModelFrame {
public:
    virtual ~ModelFrame() = default;
    virtual void Broadcast(int /*message*/, std::intptr_t /*wParam*/, const dmsPassport* /*object*/) {}
    virtual void BroadcastPost(int /*message*/, std::intptr_t /*wParam*/, const dmsPassport* /*object*/) {}
    virtual void SetOperation(int code) { operation_ = code; }
    virtual void ClearOperation() { operation_ = 0; }
    int CurrentOperation() const { return operation_; }
    virtual bool StopRequested() const { return false; }
    virtual void BeginWaitCursor() {}
    virtual void EndWaitCursor() {}
    virtual void DisableCommand(int /*commandId*/) {}
    virtual void EnableCommand(int /*commandId*/) {}
    virtual std::string LoadMessage(int /*id*/) { return {}; }
    virtual void ShowMessageBox(const std::string& /*text*/, int /*style*/, int /*captionId*/) {}
    virtual void NotifyModelPrepared() {}
    virtual void RefreshProjectDisplay() {}
    // The desktop window (the native list of objects being edited).
    virtual bool IsDesktopOpen() const { return false; }
    virtual bool AddToDesktop(dmsPassport* /*object*/, int /*mode*/) { return false; }
    virtual bool DesktopContains(const dmsPassport* /*object*/) const { return false; }
    virtual dmsPassport* DesktopLastObject() const { return nullptr; }
    virtual bool DesktopStateFlag() const { return false; }
    virtual bool DesktopMayTake(const dmsPassport* /*object*/) const { return false; }
    virtual void ApplyDesktopValues() {}
    virtual void RestoreDesktopValues() {}

private:
    int operation_ = 0;
};

ModelFrame& Frame();
void SetFrame(ModelFrame* frame);

// The project manager's model-side services. The store keeps a pointer to one of these.
class ModelManager {
public:
    virtual ~ModelManager() = default;
    // Called just before a model object is destroyed, after the core has done its own share.
    virtual void OnObjectRemoved(dmsPassport* /*object*/) {}
    virtual bool HasTestedProjectPath() const { return false; }
    virtual bool PrepareCalculation();
    virtual void EndCalculation();
    virtual void SetModified(bool /*flag*/) {}
    virtual bool IsCommandRunning() const { return false; }
    virtual bool HoldsProject() const { return true; }
};

ModelManager* CurrentManager();
void SetCurrentManager(ModelManager* manager);

// The vocabulary lookups the core needs (the dictionary answers them once it is installed).
// The defaults describe a vocabulary that knows no classes.
class ModelVocabulary {
public:
    virtual ~ModelVocabulary() = default;
    virtual int GetParamCount(int /*typeCode*/, int /*methodCode*/) const { return 0; }
    virtual std::string GetTypeKeyword(int /*typeCode*/) const { return {}; }
    // Whether the name is the keyword of a class of a function, sensor or scalar type.
    virtual bool IsClassKeyword(std::string_view /*name*/) const { return false; }
    virtual bool IsCompatible(int requiredType, int actualType, const dmsPassport* /*object*/) const
    {
        return requiredType == 1 || requiredType == actualType;
    }
    virtual bool IsParameterType(int /*typeCode*/) const { return true; }
    virtual int GetParamKey(int /*typeCode*/, int /*methodCode*/, int /*index*/) const { return 1; }
    virtual int GetFlagDefault(int /*typeCode*/, int /*methodCode*/, int /*key*/) const { return 1; }
    virtual int GetParamKind(int /*typeCode*/, int /*methodCode*/, int /*index*/) const { return 1; }
    virtual bool AcceptsMembers(int /*containerType*/, int /*memberType*/, const dmsPassport* /*member*/) const
    {
        return false;
    }
    virtual bool IsValueLikeType(int typeCode) const
    {
        return typeCode == 84 || typeCode == 1021 || typeCode == 1020 || typeCode == 1015 || typeCode == 1047;
    }
};

const ModelVocabulary& Vocabulary();
void SetVocabulary(const ModelVocabulary* vocabulary);

// Process-wide marks of the core.
bool IsMassDeletion();
void SetMassDeletion(bool value);

// True while the current store's model is fixed for a calculation or a command runs.
bool IsModelFixedOrRunning();
// A project manager exists, it holds a project and the current store's model is not fixed.
bool IsDesignMode();
// The manager's notification that an object is about to be destroyed: every enclosing model forgets
// the object in its filter data and the object leaves the current store's object list.
void ObjectRemoved(dmsPassport* object);

// The full name of an object relative to the root model of the current store, separator '.'.
std::string FullDottedName(const dmsPassport* object);
