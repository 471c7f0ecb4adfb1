// The frame's services to every window: command states for menus and the project bar, message texts with
// arguments, boxes by the frame's flags, the run state and the calculation control.
#include <algorithm>
#include <iterator>
#include <charconv>
#include <cstdio>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "model/commands/dmsCommand.h"
#include "model/core/EditingServices.h"
#include "model/core/RealTimePacing.h"
#include "model/core/assembly.h"
#include "model/core/dmsPassport.h"
#include "model/core/dmsObjectStore.h"
#include "shell/BackgroundTask.h"
#include "shell/ModelFormHook.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

// Shortest decimal form that reads back as the same double.
std::string shortestNumber(double value)
{
    // The shortest form of a double has at most 24 characters, such as -2.2250738585072014e-308,
    // so the conversion cannot run out of room and its error code needs no test. No terminating
    // zero is written, so the end comes from result.ptr.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace

// Makes one pass from left to right: '$' becomes a line break, and '^', '&' and '@' followed by a
// digit insert an int, a double or a string argument, counted from 1. Inserted text is not scanned
// again, so a '$' inside an argument stays. With the arguments 3 and "A", "Step ^1$of @2" gives
// "Step 3", a line break and "of A".
std::string ExpandMessageTemplate(std::string_view text, const std::vector<MessageArgument>& arguments)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '$') {
            out += '\n';
            continue;
        }
        if (c != '^' && c != '&' && c != '@') {
            out += c;
            continue;
        }
        // The escape and the character after it are consumed in every case.
        if (i + 1 >= text.size())
            break;
        const char digit = text[++i];
        // A wrong digit drops both characters, so doubling an escape does not print it: "^^"
        // yields nothing.
        if (digit < '1' || digit > '5')
            continue;
        const std::size_t n = static_cast<std::size_t>(digit - '1');
        // A placeholder without its argument vanishes and the rest of the text is still expanded.
        if (n >= arguments.size())
            continue;
        const MessageArgument& argument = arguments[n];
        if (c == '^') {
            // The argument must hold exactly the type its escape names. Nothing is converted, so
            // an int behind '&' inserts nothing.
            if (const int* value = std::get_if<int>(&argument))
                out += std::to_string(*value);
        } else if (c == '&') {
            if (const double* value = std::get_if<double>(&argument))
                out += shortestNumber(*value);
        } else if (const std::string* value = std::get_if<std::string>(&argument)) {
            out += *value;
        }
    }
    return out;
}

// Returns the caller's own `out`. It is emptied first, so after an unknown id the caller gets an
// empty string and not the text of an earlier call.
std::string& vdShell_0E::LoadMessageArgs(int id, std::string& out, const std::vector<MessageArgument>& arguments) const
{
    out.clear();
    std::optional<std::string> text;
    // The hasResources hook is optional: without it the text is simply asked for, and when it
    // answers false resourceString is not called.
    if (hooks_.resourceString && (!hooks_.hasResources || hooks_.hasResources()))
        text = hooks_.resourceString(id);
    // The number 1 sets none of the bits MessageBoxStyleOf tests, so this box has just an OK
    // button and no icon.
    if (!text) {
        ShowText("\nDMS_Message: The message is not found: " + std::to_string(id), 1, std::to_string(id));
        return out;
    }
    out = ExpandMessageTemplate(*text, arguments);
    return out;
}

// Builds the style by joining bits, buttons first and then the icon. For example 0x50 is 0x10 and
// 0x40, which gives 0x4 | 0x30 = 0x34: Yes and No with the warning icon.
unsigned vdShell_0E::MessageBoxStyleOf(unsigned flags)
{
    // The frame's flags name the Win32 box types; the hook takes the same numbers for buttons and icons.
    constexpr unsigned kOk = 0x0, kOkCancel = 0x1, kYesNo = 0x4, kYesNoCancel = 0x3;
    constexpr unsigned kWarning = 0x30, kQuestion = 0x20, kInformation = 0x40;
    unsigned style = (flags & 0x2) ? kOkCancel : kOk;
    if (flags & 0x4)
        style |= 6;
    // This one assigns where the others join, so it replaces what 0x2 and 0x4 have put into the
    // style. The flags tested below still add to it.
    if (flags & 0x8)
        style = 7;
    if (flags & 0x10)
        style |= kYesNo;
    if (flags & 0x20)
        style |= kYesNoCancel;
    if (flags & 0x40)
        style |= kWarning;
    // The question bits lie within the warning bits (0x20 in 0x30), so with both flags set the
    // warning icon remains.
    if (flags & 0x80)
        style |= kQuestion;
    if (flags & 0x100)
        style |= kInformation;
    return style;
}

// Works without a frame too: the box is then shown with no window locking around it. The hook is
// called directly, so the count kept by EnableWindows does not change.
int vdShell_0E::ShowText(std::string_view text, unsigned flags, std::string_view caption)
{
    vdShell_0E* frame = Instance();
    // The interface is locked while the box is up.
    if (frame && frame->hooks_.enableWindows)
        frame->hooks_.enableWindows(false);
    const int answer = MessageBoxWithCaption(text, MessageBoxStyleOf(flags), -1);
    (void)caption;
    if (frame && frame->hooks_.enableWindows)
        frame->hooks_.enableWindows(true);
    return answer;
}

// Prefers the setWindowsEnabled hook and falls back on enableWindows; with neither installed the
// call does nothing.
void vdShell_0E::SetWindowsEnabled(bool enable)
{
    if (hooks_.setWindowsEnabled)
        hooks_.setWindowsEnabled(enable);
    else if (hooks_.enableWindows)
        hooks_.enableWindows(enable);
}

// Nested calls are counted, and the windows are told only when the count leaves zero or returns to
// it. Two disables and two enables give 1, 2, 1, 0, with the hook called at the first and the
// last. An enable at zero is ignored. Returns the count after the call.
int vdShell_0E::EnableWindows(bool enable)
{
    if (!enable) {
        if (windowsDisabled_++ == 0)
            SetWindowsEnabled(false);
    } else if (windowsDisabled_ > 0) {
        if (--windowsDisabled_ == 0)
            SetWindowsEnabled(true);
    }
    return static_cast<int>(windowsDisabled_);
}

// Lifts the lock whatever its depth and hands that depth to the caller, who must give it back
// through ResumeWindowsDisable. False means that nothing was locked, and no hook was called.
bool vdShell_0E::SuspendWindowsDisable(unsigned& saved)
{
    saved = windowsDisabled_;
    windowsDisabled_ = 0;
    if (saved == 0)
        return false;
    SetWindowsEnabled(true);
    return true;
}

bool vdShell_0E::ResumeWindowsDisable(unsigned saved)
{
    if (windowsDisabled_ == 0 && saved != 0) {
        windowsDisabled_ = saved;
        SetWindowsEnabled(false);
        return true;
    }
    // Locks taken in the meantime are kept and the saved ones added: saved 2 with 1 now gives 3.
    // The windows are already disabled then, so the hook is not called again.
    windowsDisabled_ += saved;
    return false;
}

// ---- command states ----

bool vdShell_0E::IsCommandEnabled(int id) const
{
    // A command whose state was never set counts as enabled.
    const auto found = commands_.find(id);
    return found == commands_.end() || found->second.enabled;
}

bool vdShell_0E::IsCommandChecked(int id) const
{
    // A command whose state was never set counts as not checked.
    const auto found = commands_.find(id);
    return found != commands_.end() && found->second.checked;
}

// Only the frame's thread calls the hook. A change made on another thread is stored but not
// announced, so it shows when the state is next asked for.
void vdShell_0E::NotifyCommand(int id)
{
    if (hooks_.commandChanged && OnFrameThread())
        hooks_.commandChanged(id);
}

void vdShell_0E::SetCommandEnabled(int id, bool enable)
{
    // Without a document these two keep the state they have. UpdateCommandStates relies on this
    // for 1127, which it sets without a document test of its own.
    if (!enable && (id == 1127 || id == 1183) && DocumentCount() == 0)
        return;
    CommandState& state = commands_[id];
    // An unchanged state sends no notice, so callers may set whole lists of commands again at
    // little cost.
    if (state.enabled == enable)
        return;
    state.enabled = enable;
    NotifyCommand(id);
}

// Can only switch a command on: when the command is not available its state stays as it was. Use
// UpdateCommand where it must be greyed as well.
void vdShell_0E::EnableCommandIfAvailable(int id)
{
    if (!locked && IsCommandAvailable(id)) {
        CommandState& state = commands_[id];
        if (!state.enabled) {
            state.enabled = true;
            NotifyCommand(id);
        }
    }
}

// While `locked` is set this does nothing, as do the other helpers here that test it.
// SetCommandEnabled itself does not look at `locked`, so direct callers must.
void vdShell_0E::DisableCommand(int id)
{
    if (!locked)
        SetCommandEnabled(id, false);
}

// Sets the state both ways from the availability, unlike EnableCommandIfAvailable.
void vdShell_0E::UpdateCommand(int id)
{
    if (!locked)
        SetCommandEnabled(id, IsCommandAvailable(id));
}

// The caller's wish can only narrow the availability: a wanted command that is not available is
// greyed.
void vdShell_0E::SetCommandAvailability(int id, bool wanted)
{
    if (!locked)
        SetCommandEnabled(id, wanted && IsCommandAvailable(id));
}

void vdShell_0E::CheckCommandButton(int id, bool checked)
{
    // The project bar's mode buttons (research, edit, results) are one group: pressing one releases the others.
    constexpr int kModeButtons[] = {1201, 1210, 1213};
    // The others are released before the pressed one is marked, so a listener called in between
    // does not find both checked. The inner calls pass false and so do not enter this branch
    // again. Releasing a button leaves its group alone.
    if (checked && std::find(std::begin(kModeButtons), std::end(kModeButtons), id) != std::end(kModeButtons))
        for (int other : kModeButtons)
            if (other != id)
                CheckCommandButton(other, false);
    CommandState& state = commands_[id];
    if (state.checked == checked)
        return;
    state.checked = checked;
    NotifyCommand(id);
}

// Gives 0 without a project, 1 while the model is not fixed, 4 for the results view, 2 for a fixed
// model in run state 1 and 3 for one in another run state. The results view is tested before the
// run state, so it gives 4 even during a run.
int vdShell_0E::ProjectMode() const
{
    const vdManager_5s* manager = vdManager_5s::Current();
    if (DocumentCount() == 0 || !manager)
        return 0;
    const dmsObjectStore* store = manager->Store();
    if (!store || !store->IsFixed())
        return 1;
    if (manager->resultsView)
        return 4;
    return runState_ == 1 ? 2 : 3;
}

// Editing needs all three: no edit lock held, no modal flag, and a text editor that does not hold
// the model.
bool vdShell_0E::CanEditModel() const { return editLocks_ == 0 && !IsModalFlagSet() && !TextEditorHoldsModel(); }

bool vdShell_0E::IsCommandAvailable(int id) const
{
    const int mode = ProjectMode();
    const vdManager_5s* manager = vdManager_5s::Current();
    const dmsObjectStore* store = manager ? manager->Store() : nullptr;
    const bool root = store && store->Root();
    const bool editable = CanEditModel();
    // Stricter than mode 1, which also covers a manager that has no store yet.
    const bool designDocument = DocumentCount() > 0 && store && !store->IsFixed();
    // A command not listed here counts as available, so for 1201 or 1402, say,
    // EnableCommandIfAvailable depends on `locked` alone. A command that needs a condition must
    // get its own case.
    switch (id) {
    case 1104: return mode == 1;
    case 1127: return mode == 1 && editable && root && ModelFormAvailable();
    case 1183: return mode == 1 && editable && root && CalcFormAvailable();
    case 1128: return editable && designDocument;
    case 1129: return editable && designDocument && manager && !manager->ProjectPath().empty();
    case 1213: return (mode == 2 || mode == 4) && editable;
    case 1301:
    case 1304: return mode != 0 && root;
    case 1311:
    case 1312: return mode >= 2 && mode <= 4;
    default: return true;
    }
}

void vdShell_0E::UpdateCommandStates()
{
    if (locked)
        return;
    SetCommandEnabled(1104, ProjectMode() == 1);
    for (int id : {1128, 1129})
        SetCommandEnabled(id, IsCommandAvailable(id));
    for (int id : {2201, 2203})
        SetCommandEnabled(id, true);
    for (int id : {2205, 1301, 1304, 1127, 1407, 1303, 1311, 1312})
        SetCommandEnabled(id, IsCommandAvailable(id));
    // Greyed only while a document is open; without one the command keeps its state, the same rule
    // SetCommandEnabled applies.
    if (IsCommandAvailable(1183))
        SetCommandEnabled(1183, true);
    else if (DocumentCount() > 0)
        SetCommandEnabled(1183, false);
    SetCommandEnabled(1213, IsCommandAvailable(1213));
}

void vdShell_0E::SetFrameMenu(int id, int position)
{
    // An id of 0 keeps the present menu and changes only the position; the hook is called all the
    // same.
    if (id != 0)
        menuId_ = id;
    menuPosition_ = position;
    if (hooks_.menuChanged && OnFrameThread())
        hooks_.menuChanged(menuId_);
}

// `locked` holds back only the command states: the menu change and the broadcast of 6025 happen in
// either case.
void vdShell_0E::ShowNoProjectMenu()
{
    SetFrameMenu(1000, 0);
    for (int id : {1407, 1104, 2205, 1303, 1201, 1210, 1202, 1203, 1401, 1405, 1411, 3002, 3005,
                   3008, 3000, 3003, 3006, 3009, 3001, 1204, 1311, 1312, 1402, 1301, 1304, 1103})
        if (!locked)
            SetCommandEnabled(id, false);
    Broadcast(6025, 0, 0);
}

void vdShell_0E::ShowProjectMenu()
{
    SetFrameMenu(1001, 7);
    UpdateCommandStates();
    CheckCommandButton(1210, true);
    for (int id : {1402, 1103, 1301, 1304})
        EnableCommandIfAvailable(id);
    // Must follow UpdateCommandStates, whose result for 1311 and 1312 is overridden here.
    for (int id : {1202, 1203, 1401, 1405, 1411, 3002, 3005, 3008, 3000, 1204, 1311, 1312})
        if (!locked)
            SetCommandEnabled(id, false);
    EndWaitCursor();
    Broadcast(6024, 1, 0);
}

// The project manager's command states by message (the first forms of 6024, 6025, 6028 and 6029).
void vdShell_0E::ApplyManagerCommandStates(unsigned message)
{
    // Commands are switched on through the availability test and greyed without one, and the later
    // call wins where an id stands in two lists. 6024, 6028 and 6029 need a current manager; 6025
    // works without one.
    vdManager_5s* manager = vdManager_5s::Current();
    auto enable = [this](std::initializer_list<int> ids) {
        for (int id : ids)
            EnableCommandIfAvailable(id);
    };
    auto grey = [this](std::initializer_list<int> ids) {
        for (int id : ids)
            DisableCommand(id);
    };
    switch (message) {
    case 6024:
        if (!manager)
            return;
        enable({1111, 1699, 1201, 1210});
        grey({1213, 1311, 1312, 1322, 1325});
        enable({1402, 1407, 1104, 2205, 1303, 1301, 1304, 1103, 1413, 1421});
        grey({1422});
        if (hooks_.setTitle)
            hooks_.setTitle(manager->Title());
        CheckCommandButton(1210, true);
        break;
    case 6025:
        grey({1201, 1210, 1202, 1203, 1401, 1204, 1407, 1104, 2205, 1303, 1405, 1411, 1311, 1322, 1312, 1402, 1301,
              1304, 1325});
        if (hooks_.setTitle)
            hooks_.setTitle(std::string(ProductTitle()));
        break;
    case 6028:
        // A calculation in progress keeps its command states and its run state: the message is
        // passed over.
        if (!manager || IsCalculating())
            return;
        enable({1101, 1102, 1126, 1182, 1213, 1202, 1203, 1211, 1401, 1204, 304, 3010});
        enable({1405, 1311, 1312, 1322, 1325, 1319, 1402});
        if (manager->inTransition) {
            // Stored results being opened: their journal may be replayed, nothing calculated or edited.
            enable({1201, 1206});
            // Takes back part of what was enabled above for every fixed model, so it has to come
            // after those calls.
            grey({1401, 1202, 1204, 1203, 3010, 304, 1211});
            grey({1405, 1421, 1422, 1319, 1411});
            CheckCommandButton(1213, true);
        } else {
            enable({1201, 1210});
            grey({1206});
            CheckCommandButton(1201, true);
            enable({1421, 1422});
        }
        grey({1104, 1105, 1413, 1417, 1320});
        if (hooks_.setTitle)
            hooks_.setTitle(manager->Title());
        SetRunState(1);
        break;
    case 6029:
        if (!manager || IsCalculating())
            return;
        enable({1101, 1102, 1126, 1182, 1103});
        grey({1213, 3010, 1204, 1202, 1203, 1211, 1401});
        // 1104 passes the availability test only in mode 1, so the model must already be released
        // when 6029 arrives.
        enable({1104, 1105, 1413, 1417, 1320, 1421});
        grey({1405, 1411, 1311, 1312, 1322, 1325, 1319, 1422});
        CheckCommandButton(1210, true);
        SetRunState(0);
        break;
    default: break;
    }
}

// ---- run state and calculation control ----

void vdShell_0E::SetRunState(int state)
{
    // A state above 1 makes the stop command available. It is not greyed here when the state falls
    // back.
    if (state > 1)
        EnableCommandIfAvailable(1212);
    // While a command runs in state 9, a request for state 1 from inside it is ignored, so the run
    // cannot look finished too early. RunCommand clears executing_ before its own change to 1,
    // which therefore gets through.
    if (state == 1 && runState_ == 9 && executing_)
        return;
    // The start time is taken only on entering state 6; setting 6 again during the run does not
    // move it.
    if (state == 6 && runState_ != 6)
        runStartTime_ = currentModelTime;
    runState_ = state;
    if (hooks_.runStateChanged && OnFrameThread())
        hooks_.runStateChanged(state);
}

namespace {
// One set of hooks serves the whole process. It is built at first use, so it can be installed
// before any frame exists.
vdShell_0E::ModelTextHooks& modelTextHooks()
{
    static vdShell_0E::ModelTextHooks hooks;
    return hooks;
}
}  // namespace

void vdShell_0E::InstallModelTextHooks(ModelTextHooks hooks) { modelTextHooks() = std::move(hooks); }

void vdShell_0E::RefreshModelText()
{
    if (modelTextHooks().refresh)
        modelTextHooks().refresh();
}

// False when no hook is installed, so the caller can tell that no text was switched.
bool vdShell_0E::SetModelTextReadOnly(bool readOnly)
{
    return modelTextHooks().setReadOnly && modelTextHooks().setReadOnly(readOnly);
}

bool vdShell_0E::ModelTextHoldsUnappliedEdits(bool anyProject)
{
    return modelTextHooks().holdsUnappliedEdits && modelTextHooks().holdsUnappliedEdits(anyProject);
}

bool vdShell_0E::TextEditorHoldsModel() { return modelTextHooks().holdsModel && modelTextHooks().holdsModel(); }

// Runs the command in the calling thread, between setting its run state and returning to state 1.
// The state follows from the method code: 5403 gives 6, 5555 gives 3, and a code outside the table
// gives 9. Returns what Execute returned.
bool vdShell_0E::RunCommand(dmsCommand& command, int methodCode)
{
    executing_ = &command;
    int state = 9;
    if (methodCode >= 5401 && methodCode <= 5408)
        state = 6;
    else if (methodCode == 5551)
        state = 2;
    else if (methodCode == 5552)
        state = 4;
    else if (methodCode == 5553)
        state = 5;
    else if (methodCode == 5554 || methodCode == 5555)
        state = 3;
    else if (methodCode == 5557 || methodCode == 5560)
        state = 7;
    else if (methodCode == 5558)
        state = 8;
    dmsObjectStore* store = vdManager_5s::Current() ? vdManager_5s::Current()->Store() : nullptr;
    // The snapshot has to be taken before Execute, while the model is still as the command found
    // it.
    if (state == 9 && store)
        store->TakeModelTextSnapshot();
    SetRunState(state);
    SetRunningCommand(&command);
    const bool done = command.Execute();
    SetRunningCommand(nullptr);
    // Must come before the change to state 1: with executing_ still set, SetRunState would refuse
    // to leave state 9.
    executing_ = nullptr;
    SetRunState(1);
    // Tests the local value, since runState_ is already 1 here.
    if (state == 9)
        RefreshModelText();
    flushMessages();
    return done;
}

// A current background task counts whatever the run state. Without one, states 0, 1, 2 and 5 do
// not count: a command with code 5551 (state 2) is no calculation, one with 5552 (state 4) is.
bool vdShell_0E::IsCalculating() const
{
    return BackgroundTask::Current() != nullptr ||
           !(runState_ == 0 || runState_ == 1 || runState_ == 2 || runState_ == 5);
}

void vdShell_0E::StopCalculation() { StopCurrentTask(); }

// False when nothing is calculating or the call comes from another thread than the frame's. With a
// null task the answer is true although nothing was suspended.
bool vdShell_0E::SuspendCalculation(BackgroundTask* task)
{
    if (!IsCalculating())
        return false;
    if (!OnFrameThread())
        return false;
    return task ? task->Suspend() : true;
}

void vdShell_0E::ResumeCalculation(BackgroundTask* task)
{
    if (task)
        task->Resume();
}

// Off the frame's thread this is true even while a task is current.
bool vdShell_0E::IsFrameThreadFree() const { return !(OnFrameThread() && BackgroundTask::Current() != nullptr); }

bool vdShell_0E::IsWaitingForTask() const { return BackgroundThreadsEnabled() && !IsFrameThreadFree(); }

void vdShell_0E::RequestStopByRunState()
{
    if (runState_ == 0 || runState_ == 1)
        return;
    // State 9 gets a log message first, flushed at once; the stop is then requested as for the
    // other states.
    if (runState_ == 9) {
        logError(2, 129);
        flushMessages();
    }
    SetStopRequested(true);
}

namespace {
std::function<bool()>& modelFormTest()
{
    static std::function<bool()> test;
    return test;
}
}  // namespace

void SetModelFormAvailability(std::function<bool()> available) { modelFormTest() = std::move(available); }

// Without an installed test the answer is false, which keeps 1127 unavailable.
bool ModelFormAvailable() { return modelFormTest() && modelFormTest()(); }

namespace {
std::function<bool()>& calcFormTest()
{
    static std::function<bool()> test;
    return test;
}
}  // namespace

void SetCalcFormAvailability(std::function<bool()> available) { calcFormTest() = std::move(available); }
// Without an installed test the answer is false, which keeps 1183 unavailable.
bool CalcFormAvailable() { return calcFormTest() && calcFormTest()(); }

// ---- object edit of the object dialogs ----

namespace {
std::function<void(dmsPassport*)>& typeClassChoice()
{
    static std::function<void(dmsPassport*)> choice;
    return choice;
}
std::function<int()>& selectedTypeQuery()
{
    static std::function<int()> query;
    return query;
}
}  // namespace

// The code is 1 as long as no query is installed.
int vdShell_0E::SelectedTypeCode() { return selectedTypeQuery() ? selectedTypeQuery()() : 1; }

void vdShell_0E::SetSelectedTypeQuery(std::function<int()> query) { selectedTypeQuery() = std::move(query); }

bool vdShell_0E::BeginObjectEdit(void* window, dmsPassport* object)
{
    // Beginning the same object again must not go on: the anchor saved below would be overwritten
    // by the object itself, and the original one lost.
    if (object == editedObject_)
        return true;
    editedObject_ = object;
    dmsObjectStore* store = dmsObjectStore::Current();
    savedInsertionAnchor_ = store ? store->objectList.InsertionAnchor() : nullptr;
    if (store)
        store->objectList.SetInsertionAnchor(object);
    // The windows get the object's place in the list, or -1 when there is no object.
    Broadcast(6039, 1, object ? object->ListOrdinal() : -1);
    return OnBeginObjectEdit(window);
}

bool vdShell_0E::EndObjectEdit()
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // The saved anchor is back in place before OnEndObjectEdit runs. If that refuses, the anchor
    // returns to the edited object and the edit stays open with its saved anchor kept.
    if (store)
        store->objectList.SetInsertionAnchor(savedInsertionAnchor_);
    if (!OnEndObjectEdit()) {
        if (store)
            store->objectList.SetInsertionAnchor(editedObject_);
        return false;
    }
    savedInsertionAnchor_ = nullptr;
    editedObject_ = nullptr;
    return true;
}

bool vdShell_0E::OnEndObjectEdit()
{
    SetRunState(0);
    Broadcast(6039, 1, -1);
    return true;
}

// Each step can refuse, and the project is marked as changed and 6038 sent only once the binding
// is made. A definer that is not an assembly reaches BindAsParameter as null.
bool vdShell_0E::BindObjectAsParameter(dmsPassport* object, dmsPassport* partner, dmsPassport* definer, bool* fits)
{
    if (!object)
        return false;
    if (!CheckParameterValue(object, partner, definer, fits))
        return false;
    if (!dmsPassport::BindAsParameter(object, partner, dynamic_cast<assembly*>(definer), true))
        return false;
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
    BroadcastPost(6038, 0, object);
    return true;
}

bool vdShell_0E::ClearObjectBinding(dmsPassport* object)
{
    // Nothing to clear counts as success, whereas BindObjectAsParameter refuses a null object.
    if (!object)
        return true;
    if (!dmsPassport::ClearBinding(object, true))
        return false;
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
    BroadcastPost(6038, 0, object);
    return true;
}

bool vdShell_0E::EditObject(dmsPassport* object, const std::function<void(dmsPassport*)>& owner)
{
    // A given owner takes over the edit entirely: the type choice is not shown, and the answer is
    // true whatever the owner did.
    if (owner) {
        owner(object);
        return true;
    }
    return ShowTypeClassChoice(object);
}

// The direct form carries the pointer as an integer, so its receivers have to cast it back.
void vdShell_0E::NotifyObjectChanged(dmsPassport* object, bool post)
{
    if (post)
        BroadcastPost(6038, 0, object);
    else
        Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(object));
}

bool vdShell_0E::ShowTypeClassChoice(dmsPassport* object)
{
    if (!object)
        return false;
    // The result tells only that there was an object: it is true even when no choice is installed.
    if (typeClassChoice())
        typeClassChoice()(object);
    return true;
}

void vdShell_0E::SetTypeClassChoice(std::function<void(dmsPassport*)> choice) { typeClassChoice() = std::move(choice); }
