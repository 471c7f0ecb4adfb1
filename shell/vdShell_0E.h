// The frame of the program as the model core sees it: broadcasts to registered windows, the current
// operation, questions to the user through one hook, resource texts and the output lines of the log.
// This is the headless root; the windows register themselves as broadcast listeners.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <optional>

#include "model/core/TypeCodes.h"
#include "shell/vdShell_5s.h"

// Window messages the model core broadcasts through the frame (the numbers are the core's).
enum FrameMessage : unsigned {
    kMsgModelPrepared = wm::ModelPrepared,
    kMsgModelChanged = wm::ModelChanged,       // a sub-model was cleared or the model changed; no object
    kMsgObjectsDeleting = wm::ObjectsDeleted,  // also the frame's operation while objects are deleted
    kMsgObjectChanged = wm::ObjectChanged,
    kMsgEditingEnded = wm::EditingEnded,
    kMsgPlaybackPacing = wm::PlaybackPace,
};

// A window (or test) that receives the frame's broadcast messages.
class dmsPassport;

// The object editor's answers to the model core; the editor installs them and the frame's model view
// forwards to them. Empty hooks answer as a frame without an editor.
struct DesktopHooks {
    std::function<bool()> isOpen;
    std::function<bool(dmsPassport* object, int mode)> add;
    std::function<bool(const dmsPassport* object)> contains;
    std::function<dmsPassport*()> lastObject;
    // Opens the object in the editor and returns once the editor has closed.
    std::function<bool(dmsPassport* object)> edit;
};
void InstallDesktopHooks(DesktopHooks hooks);
const DesktopHooks& InstalledDesktopHooks();

class BroadcastListener {
public:
    // Leaves the frame's list of modeless windows: no broadcast reaches a listener that is gone.
    virtual ~BroadcastListener();
    virtual void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
};

class vdManager_5s;
class dmsCommand;
class BackgroundTask;

// One row of a window's message table: the message and its handler (window, message, wParam, lParam) -> result.
// A table ends with a row whose handler is null.
using MessageHandler = std::intptr_t (*)(void* window, unsigned message, std::intptr_t wParam, std::intptr_t lParam);
struct MessageTableEntry {
    unsigned message;
    MessageHandler handler;
};

// The native window base of the frame's child windows: the project manager current when the window was made,
// its message table and its filter for messages while it is minimised or hidden.
class vdWindow {
public:
    vdWindow();
    virtual ~vdWindow() = default;
    // The window's message table; null when it has none.
    virtual const MessageTableEntry* MessageMap() const = 0;
    // Whether the window takes a broadcast while minimised or invisible: messages up to 6033.
    virtual bool AcceptsWhileHidden(unsigned message) const { return message <= 6033; }
    // 0 scene windows, 1 result monitor, 2 sensor board, 3 the rest (left open when a project closes).
    virtual int WindowKind() const { return 3; }
    // With hidden set, the filter first; then whether the table has a row for the message.
    bool HandlesMessage(unsigned message, bool hidden) const;

    vdManager_5s* manager = nullptr;
    bool wasVisible = true;
};

// A child window of the frame's MDI client as the broadcast sees it.
class FrameChildWindow : public BroadcastListener {
public:
    // The window's native window object, when it has one.
    virtual const vdWindow* NativeWindow() const { return nullptr; }
    virtual bool IsHiddenOrMinimised() const { return false; }
    // Windows with an owner get nothing.
    virtual bool HasOwner() const { return false; }
    // 1 for an MDI child itself, 2 for a window inside one, and so on.
    virtual int Depth() const { return 1; }
};

// An argument of a message text: "^n" takes an int, "&n" a double, "@n" a text.
using MessageArgument = std::variant<int, double, std::string>;
// Expands a message template: "$" a line break, "^n" argument n as an integer, "&n" as a number in its
// shortest form, "@n" as text; the escape and the character after it are consumed also when that is not a
// digit from 1 to 5 or the argument is missing or of another kind (nothing is appended then).
std::string ExpandMessageTemplate(std::string_view text, const std::vector<MessageArgument>& arguments);

// What the frame does when the run state changes, commands change state or windows are to be told; the windowed
// frame installs these. All run on the frame's thread.
struct FrameWindowHooks {
    // The window system's pending events (user input only while the frame is enabled and no computation pumps);
    // with block, waits for one.
    std::function<void(bool block)> processEvents;
    // Makes a blocked processEvents return and gets the posted messages delivered; any thread.
    std::function<void()> wake;
    // A command's enabled or checked state changed.
    std::function<void(int id)> commandChanged;
    // The frame's menu (1000 or 1001) changed.
    std::function<void(int menuId)> menuChanged;
    // The run state changed.
    std::function<void(int state)> runStateChanged;
    // The status bar's run status (model time, percentage) during a run.
    std::function<void()> updateRunStatus;
    // The window caption.
    std::function<void(const std::string& title)> setTitle;
    // A picked object (message 6040).
    std::function<void(const void* object)> picked;
    // A request to disable (false) or enable again (true) the frame window and the thread's other top-level
    // windows. The frame installs the nested form (vdShell_0E::EnableWindows), so that requests of message boxes,
    // file dialogs and waits inside one another give the windows back only with the last one.
    std::function<void(bool enable)> enableWindows;
    // The switch itself, which the nested requests call at their first disable and last enable; without it they
    // call enableWindows.
    std::function<void(bool enable)> setWindowsEnabled;
    // Wait and arrow cursors.
    std::function<void(bool wait)> setWaitCursor;
    // A resource string by id; nullopt when the table has none (or no resource library is loaded).
    std::function<std::optional<std::string>(int id)> resourceString;
    // Whether a resource library is loaded.
    std::function<bool()> hasResources;
    // A project is about to close: its windows go with it.
    std::function<void(const vdManager_5s* manager)> projectClosing;
    // The frame leaves the project for another one: its windows are hidden and disabled, the visible ones
    // remembered, and its active MDI child with them.
    std::function<void(const vdManager_5s* manager)> projectLeaving;
    // The project becomes current again: before the windows hear 6024 (6028 for a fixed model) its MDI children
    // are enabled and the ones that were visible shown; afterwards (projectActivated) its hidden top-level windows
    // come back, each sent 6024 (1, 0) once it is shown, and the MDI child that was active is activated.
    std::function<void(const vdManager_5s* manager)> projectEntering;
    std::function<void(const vdManager_5s* manager)> projectActivated;
};

// Answers of message boxes, as the callers compare them.
enum MessageBoxAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };
// Style flags of message boxes the callers pass.
enum MessageBoxStyle : unsigned {
    kBoxOk = 0x0,
    kBoxOkCancel = 0x1,
    kBoxYesNoCancel = 0x3,
    kBoxYesNo = 0x4,
    kBoxIconError = 0x10,
    kBoxIconQuestion = 0x20,
    kBoxIconWarning = 0x30,
    kBoxIconInformation = 0x40,
};

// One question or message to the user; texts are Windows-1251.
struct UserQuestion {
    std::string text;
    std::string caption;
    unsigned style = kBoxOk;
    // A box of the last logged message: that entry with its prefix ("E:", "W:", "I:"), which also chooses the
    // box's icon. Empty for the other questions.
    std::string loggedText;
};

// Answers every question of the program; the interface installs one that shows a box, tests their own.
using QuestionHook = std::function<int(const UserQuestion&)>;
// The hook in force; without one a question is answered No (Yes/No boxes) or Ok, at once.
void setQuestionHook(QuestionHook hook);

// The last logged message in a message box; the answer of the hook.
int showMessageBox(unsigned flags, void* parent);

// The stop-calculation flag: set by the user, read (not cleared) by waits and calculations.
bool StopRequested();
void SetStopRequested(bool stop);

// The file dialog as the windowed frame installs it: start name, filter, dialog kind, title -> the
// chosen file, empty when cancelled.
using FileChooserHook =
    std::function<std::string(std::string_view fileName, std::string_view filter, int mode, std::string_view title)>;
void setFileChooserHook(FileChooserHook hook);

// The model text editor as the windowed frame installs it: shows the source at the error record
// (a dmsErrorTF), line and column; true when the text is to be read again.
using SourceErrorHook = std::function<bool(const void* errorRecord, int line, int column)>;
void setSourceErrorHook(SourceErrorHook hook);

class vdShell_0E : public vdShell_5s {
public:
    // Becomes the one frame: settings read, unit systems built with "SI" current, the log listener
    // installed, and the model core's frame (ModelFrame) answered by this one. The calling thread becomes
    // the frame's thread.
    vdShell_0E();
    ~vdShell_0E() override;

    // The frame; null before start-up and after shut-down.
    static vdShell_0E* Instance();

    // ---- windows and broadcast ----
    // The modeless-window list: a listener added here once, with its name (empty for plain listeners).
    void AddBroadcastListener(BroadcastListener* listener) { AddModelessWindow(listener, {}); }
    void AddModelessWindow(BroadcastListener* listener, std::string name);
    // The window is gone: its record is dropped at the next broadcast.
    void RemoveBroadcastListener(BroadcastListener* listener);
    BroadcastListener* FindModelessWindow(std::string_view name) const;
    // Whether the listener is in the modeless-window list.
    bool IsModelessWindow(const BroadcastListener* listener) const;
    // The MDI client's children in their order.
    void AddChildWindow(FrameChildWindow* window);
    void RemoveChildWindow(FrameChildWindow* window);
    // The project managers' handler of broadcasts (the message number only).
    void SetManagerBroadcastHandler(std::function<void(unsigned message)> handler)
    {
        managerHandler_ = std::move(handler);
    }
    // Whether selections (6047) are mirrored to the other windows.
    void SetSelectionMirroring(bool on) { mirrorSelections_ = on; }

    // Delivers now: modeless windows, then the project managers, then the MDI children of the current
    // project. From another thread the call runs on the frame's thread and returns when it is done there.
    void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
    // Queues the message for delivery on the frame's thread; any thread.
    void BroadcastPost(unsigned message, std::intptr_t value, const void* object);
    // Drops queued messages that carry an object about to be destroyed.
    void ForgetPostedObject(const void* object);
    // Takes one queued message (or queued call) and delivers it; false when none was queued.
    bool PumpMessage();
    std::size_t PostedCount() const;
    // Handles what is pending on the frame's thread: queued calls, posted messages and, with the windowed
    // frame, the window system's events. With block, waits until something arrives first. Nothing is dropped.
    void PumpMessages(bool block);
    // One pass from inside a computation on the frame's thread (between integration stages, solver iterations):
    // timers and paints go on, while the user's input and the posted messages wait for the run's next output
    // step, where the run reads what the user asked and the model is in a state of its own.
    void PumpInComputation();
    // A pass of PumpInComputation is under way.
    bool PumpingInComputation() const { return pumpingInComputation_; }
    // Wakes a blocked PumpMessages; any thread.
    void WakeFrame();
    // Runs the call on the frame's thread and returns when it has run there.
    void CallOnFrameThread(const std::function<void()>& call);
    // Queues the call for the frame's thread and returns at once; any thread.
    void PostCall(std::function<void()> call);
    bool OnFrameThread() const { return std::this_thread::get_id() == frameThread_; }
    std::thread::id FrameThread() const { return frameThread_; }

    // The windowed frame's hooks; empty hooks keep the headless behaviour.
    void InstallWindowHooks(FrameWindowHooks hooks) { hooks_ = std::move(hooks); }
    const FrameWindowHooks& WindowHooks() const { return hooks_; }

    void SetOperation(int code) { operation_ = code; }
    void ClearOperation() { operation_ = 0; }
    int Operation() const { return operation_; }

    bool IsDesktopOpen() const { return InstalledDesktopHooks().isOpen && InstalledDesktopHooks().isOpen(); }
    // The window exists once the interface has installed its model text editor.
    bool IsWindowAlive() const;
    int GetTextLineWidth() const { return textLineWidth_; }
    void SetTextLineWidth(int width) { textLineWidth_ = width; }

    void BeginWaitCursor();
    void EndWaitCursor();

    // The nesting of window disabling: the first disable turns the frame's windows off, the last enable turns
    // them on again; the new count. An enable with nothing disabled changes nothing.
    int EnableWindows(bool enable);
    unsigned WindowsDisableCount() const { return windowsDisabled_; }
    // Sets the count aside in saved and lets the windows be used; true when they were disabled.
    bool SuspendWindowsDisable(unsigned& saved);
    // Puts a count set aside back: with nothing disabled meanwhile, the windows go off again (true); otherwise
    // the saved count is added to the present one (false).
    bool ResumeWindowsDisable(unsigned saved);
    // The windows on or off at once, without counting (the window hooks' switch).
    void SetWindowsEnabled(bool enable);
    void ShowProgress(int /*percent*/, std::string_view /*caption*/) {}

    // After loading or re-preparing: the display follows the project; 6028 tells the windows.
    void RefreshProjectDisplay() {}
    void NotifyModelPrepared() { Broadcast(kMsgModelPrepared, 0, 0); }

    // ---- commands: one state per id for the menus and the project bar together ----
    // While locked, enabling and greying change nothing.
    bool locked = false;
    bool IsCommandEnabled(int id) const;
    bool IsCommandChecked(int id) const;
    // Greys or enables the id everywhere; greying 1127 or 1183 while no document is open does nothing.
    void SetCommandEnabled(int id, bool enable);
    void EnableCommand(int id) { EnableCommandIfAvailable(id); }
    void EnableCommandIfAvailable(int id);
    void DisableCommand(int id);
    void UpdateCommand(int id);
    void SetCommandAvailability(int id, bool wanted);
    bool IsCommandAvailable(int id) const;
    void UpdateCommandStates();
    void CheckCommandButton(int id, bool checked);
    void EnableClose(bool enable) { SetCommandEnabled(1699, enable); }
    // Menu 1000 and the no-project greying, then 6025.
    void ShowNoProjectMenu();
    // Menu 1001 and the project greying, then 6024.
    void ShowProjectMenu();
    int MenuId() const { return menuId_; }
    void SetFrameMenu(int id, int position);

    // ---- project state ----
    // 0 no document or manager; 1 design; 2 fixed, idle; 3 fixed, running; 4 results shown.
    int ProjectMode() const;
    // Whether the model may be edited now from the interface: no edit lock is set, no modal dialog (an
    // object's edit dialog, the import wizard) holds the modal flag and no text editor holds the model (the
    // legacy editor holding it, the project's model text editor with edits not applied). The editors are
    // asked themselves: a dialog opened and closed meanwhile clears the modal flag they raised. The desktop
    // does not count here: it greys the editing commands itself while it is open, and the objects it
    // finishes are model edits.
    bool CanEditModel() const;
    // The run state: 0 none, 1 idle, 2-9 a command runs, 10 playback.
    int RunState() const { return runState_; }
    void SetRunState(int state);
    dmsCommand* ExecutingCommand() const { return executing_; }
    // Runs an analysis command from a menu with the run state its method gives; its result. A command of no
    // other run state (9) runs on a snapshot of the model's text taken just before, and the model text
    // editor shows the model's text again after it.
    bool RunCommand(dmsCommand& command, int methodCode);

    // The current project's model text editor, which the editors' library installs: its text written from
    // the model again, and its read-only switch (false when the project has no editor). A modified text is
    // never replaced or switched.
    struct ModelTextHooks {
        std::function<void()> refresh;
        std::function<bool(bool readOnly)> setReadOnly;
        // The text editor of the current project (or of any project) holds edits not applied to its model.
        std::function<bool(bool anyProject)> holdsUnappliedEdits;
        // A text editor holds the current project's model: the legacy editor holds it, or the project's
        // model text editor has edits not applied.
        std::function<bool()> holdsModel;
    };
    static void InstallModelTextHooks(ModelTextHooks hooks);
    static void RefreshModelText();
    static bool SetModelTextReadOnly(bool readOnly);
    static bool ModelTextHoldsUnappliedEdits(bool anyProject = false);
    static bool TextEditorHoldsModel();
    // A background task exists, or the run state is none of 0, 1, 2 and 5.
    bool IsCalculating() const;
    void StopCalculation();
    // Pauses the task's calculation: only while a calculation runs (false otherwise) and on the frame's
    // thread (false elsewhere); without a task true; else the pause's answer.
    bool SuspendCalculation(BackgroundTask* task);
    void ResumeCalculation(BackgroundTask* task);
    // False on the frame's thread while a background task exists; true elsewhere and otherwise.
    bool IsFrameThreadFree() const;
    // Background threads are used and the frame's thread is not free.
    bool IsWaitingForTask() const;
    // The stop request of the menu (1212) by run state.
    void RequestStopByRunState();
    // The model time at the start of the run (run state 6).
    double RunStartTime() const { return runStartTime_; }

    // The file dialog (through the chooser hook); without one the choice is cancelled (empty name).
    std::string ChooseFile(std::string_view fileName, std::string_view filter, int mode,
                           std::string_view title = {}) const;
    // Opens the model text at an error (through the editor hook); true when the user mended the text
    // and wants it read again, false while there is no editor to open it in.
    bool ShowSourceError(const void* errorRecord, int line, int column);

    // The text of a string resource with "@1" .. "@5" filled; empty while no resources are loaded.
    std::string& LoadMessage(int id, std::string& out, std::string_view a1 = {}, std::string_view a2 = {},
                             std::string_view a3 = {}, std::string_view a4 = {},
                             std::string_view a5 = {}) const override;
    // The string of the id expanded with its arguments (ExpandMessageTemplate). A missing id (or no resource
    // library) leaves out empty and shows the not-found box with the id as its caption.
    std::string& LoadMessageArgs(int id, std::string& out, const std::vector<MessageArgument>& arguments) const;
    std::string LoadResourceString(int id) const;

    // Questions through the hook, titled with the program's title.
    static bool AskYesNo(std::string_view text);
    static void ShowMessage(std::string_view text, unsigned flags, int captionId);
    static int MessageBoxWithCaption(std::string_view text, unsigned style, int captionId);
    // A box of the frame's flags (bit 1 OK/Cancel, bit 2 ORs 6, bit 3 gives 7, bit 4 Yes/No, bit 5
    // Yes/No/Cancel, bits 6-8 warning, question, information icons) as the box style the hook takes.
    static unsigned MessageBoxStyleOf(unsigned flags);
    static int ShowText(std::string_view text, unsigned flags, std::string_view caption);

    // ---- object edit of the object dialogs ----
    // A dialog begins editing the object: objects made meanwhile go in front of it in the model object list
    // (the list's insertion anchor is set aside and moved to the object), and the windows hear 6039 (1, its
    // ordinal) once; beginning again with the same object changes nothing. The answer of OnBeginObjectEdit.
    bool BeginObjectEdit(void* window, dmsPassport* object);
    // Puts the insertion anchor back; when OnEndObjectEdit refuses, the edit goes on (the anchor stays on the
    // edited object) and the answer is false.
    bool EndObjectEdit();
    dmsPassport* EditedObject() const { return editedObject_; }
    // Binds the object as a parameter to the partner (definer: the object that bounds the partner's ordinal
    // and, when it is a model, the model that takes the parameter); false after the check's messages or a
    // refused binding. On success the project is modified and 6038 (0, object) is posted.
    bool BindObjectAsParameter(dmsPassport* object, dmsPassport* partner, dmsPassport* definer, bool* fits);
    // Clears the object's binding; true without an object, false when the binding could not be cleared.
    bool ClearObjectBinding(dmsPassport* object);
    // With an owner, the owner edits the object (true); without one, the type class choice for the object.
    bool EditObject(dmsPassport* object, const std::function<void(dmsPassport*)>& owner);
    // 6038 (0, object) to the windows, posted or sent now.
    void NotifyObjectChanged(dmsPassport* object, bool post);
    // The frame's start and end of an object edit; ending sets the run state 0 and broadcasts 6039 (1, -1).
    virtual bool OnBeginObjectEdit(void* /*window*/) { return true; }
    virtual bool OnEndObjectEdit();
    // The type bar's class choice for an object (installed by the windows); false without an object.
    virtual bool ShowTypeClassChoice(dmsPassport* object);
    static void SetTypeClassChoice(std::function<void(dmsPassport*)> choice);
    // The type chosen in the type bar (installed by the bar); 1, every type, without a bar.
    static int SelectedTypeCode();
    static void SetSelectedTypeQuery(std::function<int()> query);

    // The log listener: stamp and text of every flushed message, kept for the output window.
    void OnLogMessage(std::string_view text, std::string_view stamp);
    const std::vector<std::string>& OutputLines() const { return outputLines_; }
    // The windowed output window takes each line as it comes.
    void SetOutputSink(std::function<void(const std::string& line, const std::string& text)> sink)
    {
        outputSink_ = std::move(sink);
    }

protected:
    // The frame's project managers take the default colours of the object types from the type palette.
    std::unique_ptr<vdManager_5s> MakeManager() override;

private:
    struct Posted {
        unsigned message;
        std::intptr_t value;
        const void* object;
        std::function<void()> call;  // a call queued from another thread, in place of a message
    };
    struct Modeless {
        BroadcastListener* listener;
        std::string name;
    };
    struct CommandState {
        bool enabled = true;
        bool checked = false;
    };

    void Deliver(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
    void ApplyManagerCommandStates(unsigned message);
    void NotifyCommand(int id);

    std::vector<Modeless> modeless_;
    std::vector<FrameChildWindow*> children_;
    std::function<void(unsigned)> managerHandler_;
    bool mirrorSelections_ = true;
    mutable std::mutex postedMutex_;
    std::condition_variable postedArrived_;
    bool wakePending_ = false;
    bool pumpingInComputation_ = false;
    // Passes of PumpMessages under way on the frame's thread.
    int messagePasses_ = 0;
    std::deque<Posted> posted_;
    std::thread::id frameThread_;
    FrameWindowHooks hooks_;
    std::vector<std::string> outputLines_;
    std::function<void(const std::string&, const std::string&)> outputSink_;
    std::map<int, CommandState> commands_;
    int menuId_ = 1000;
    int menuPosition_ = 0;
    // Read by workers while the frame's thread changes them.
    std::atomic<int> runState_{0};
    std::atomic<dmsCommand*> executing_{nullptr};
    std::atomic<double> runStartTime_{0};
    int editLocks_ = 0;
    int operation_ = 0;
    dmsPassport* editedObject_ = nullptr;
    dmsPassport* savedInsertionAnchor_ = nullptr;
    int textLineWidth_ = 120;
    unsigned windowsDisabled_ = 0;
};
