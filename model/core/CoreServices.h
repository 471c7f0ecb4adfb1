// Services the object model core asks of the rest of the program: the frame and the project manager,
// and the vocabulary. Messages go to the program's one message log (base/MessageLog.h). The core sees only these
// interfaces; the shell, the vocabulary and the interface layers install their implementations at start-up. Without
// them (tests, batch runs) the headless defaults below answer, so nothing in the core depends on a window existing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/core/TypeCodes.h"

class dmsPassport;
class assembly;
class ProjectDirectory;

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
    // The text of a message resource with "@1" .. "@5" filled in order.
    std::string FormatMessage(int id, std::string_view a1 = {}, std::string_view a2 = {}, std::string_view a3 = {},
                              std::string_view a4 = {}, std::string_view a5 = {});
    virtual void ShowMessageBox(const std::string& /*text*/, int /*style*/, int /*captionId*/) {}
    // A Yes/No question to the user; without a frame nobody says Yes.
    virtual bool AskYesNo(std::string_view /*text*/) { return false; }
    virtual void ShowProgress(int /*percent*/, std::string_view /*caption*/) {}
    // The file dialog: start name, filter, dialog kind, title -> the chosen file, empty when cancelled.
    virtual std::string ChooseFile(std::string_view /*fileName*/, std::string_view /*filter*/, int /*mode*/,
                                   std::string_view /*title*/ = {})
    {
        return {};
    }
    // Whether a frame of the program exists at all (headless runs and tests have none).
    virtual bool IsPresent() const { return false; }
    // Whether the model text editor can show the source of an error.
    virtual bool IsWindowAlive() const { return false; }
    // Shows the model text at an error (a dmsErrorTF), line and column; true when it is to be read again.
    virtual bool ShowSourceError(const void* /*errorRecord*/, int /*line*/, int /*column*/) { return false; }
    // Drops queued broadcasts that carry an object about to be destroyed.
    virtual void ForgetPostedObject(const dmsPassport* /*object*/) {}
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
    // Opens the object in the object editor and returns once the editor has closed; false when there is
    // no object editor (the headless frame).
    virtual bool EditInDesktop(dmsPassport* /*object*/) { return false; }
    virtual void RestoreDesktopValues() {}

private:
    int operation_ = 0;
};

// The frame in force: the one set with SetFrame (an interface layer, a test), else the program's own
// frame root while it exists, else a frame without windows.
ModelFrame& Frame();
void SetFrame(ModelFrame* frame);
// The frame root of the program installs itself here while it lives (null when it goes).
void SetHostFrame(ModelFrame* frame);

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
    // The packed project the manager opened, null when it keeps none.
    virtual ProjectDirectory* Directory() { return nullptr; }
    // Whether the project was opened from a packed project file.
    virtual bool IsArchiveMode() const { return false; }
    // The loader tells the manager what it opened: a packed project with its model entry, or a plain file.
    virtual void SetArchiveMode(bool /*archive*/, const std::string& /*modelEntry*/) {}
    virtual void SetProjectFile(const std::string& /*path*/) {}
    // Opens the stored results of the packed project the model was just read from into the project's results
    // history and fixes the model for them; false when they cannot be opened.
    virtual bool OpenStoredResults() { return false; }
    // The project's default colour (COLORREF 0x00BBGGRR) for objects of a type code; the base gives
    // solids, surfaces and lines fixed colours and 0xFFFFFFFF (no colour) for every other type.
    virtual std::uint32_t DefaultColor(int typeCode) const;
};

// The manager in force: the one set with SetCurrentManager, else the program's current project
// manager, else none.
ModelManager* CurrentManager();
void SetCurrentManager(ModelManager* manager);
// The program's project managers install their view here while one of them is current.
void SetHostManager(ModelManager* manager);
// The current manager's default colour for a type code; without a manager the base's answer.
std::uint32_t ProjectDefaultColor(int typeCode);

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
        return requiredType == typecode::ANY || requiredType == actualType;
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
        return typeCode == typecode::VALUE || typeCode == typecode::SCALAR || typeCode == typecode::FUNCTION ||
               typeCode == typecode::SENSOR || typeCode == typecode::FUNCTION_SENSOR;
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
// Drops the object from the messages the frames posted (part of ObjectRemoved).
void ForgetPostedModelObject(const dmsPassport* object);

// The full name of an object relative to the root model of the current store, separator '.'.
std::string FullDottedName(const dmsPassport* object);
