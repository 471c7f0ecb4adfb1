/*
 * Runs the application's single frame: it delivers broadcasts to modeless and child windows,
 * queues posted messages and calls for its own thread, and turns message boxes and file choices
 * into calls to installed hooks. The constructor registers the frame and hands the model core a
 * ShellModelFrame, which finds the frame again through Instance() at call time, so the core can go
 * on calling when no frame exists. Broadcast delivers before it returns unless an update section
 * takes the message, while BroadcastPost and PostCall queue an entry and wake the frame.
 * PumpMessages drains that queue, and PumpInComputation handles window events but holds the queue
 * back. The queue and the wake flag are shared between threads under postedMutex_.
 */
#include "shell/vdShell_0E.h"
#include "shell/UpdateSection.h"
#include "shell/FrameSwitches.h"

#include <algorithm>
#include <atomic>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "shell/BackgroundTask.h"
#include "shell/TypePalette.h"
#include "shell/vdManager_5s.h"

namespace {

// Set by the constructor and cleared by the destructor, so code that may run outside the frame's
// lifetime tests Instance() for null.
vdShell_0E* g_frame = nullptr;
std::atomic<bool> g_stopRequested{false};

// The hook lives in a function-local static, built on first use, so it can be installed before
// this file's own globals are initialised. The other hook accessors work the same way.
QuestionHook& questionHook()
{
    static QuestionHook hook;
    return hook;
}

// Without a hook nobody can be asked, and the caller gets the answer that agrees to nothing: No
// for a box with a Yes/No choice, Ok for other boxes.
int ask(UserQuestion question)
{
    if (const auto& hook = questionHook())
        return hook(question);
    // The low four bits select the buttons and the mask drops the rest. AskYesNo passes kBoxYesNo
    // | kBoxIconQuestion, which is compared here without its icon part.
    const unsigned buttons = question.style & 0xF;
    return (buttons == kBoxYesNo || buttons == kBoxYesNoCancel) ? kAnswerNo : kAnswerOk;
}

// Falls back to the product title both when there is no frame to load from and when the id has no
// text, so a box has a caption in either case.
std::string captionText(int captionId)
{
    std::string caption;
    if (const vdShell_0E* frame = vdShell_0E::Instance())
        caption = frame->LoadResourceString(captionId);
    return caption.empty() ? std::string(ProductTitle()) : caption;
}

}  // namespace

void setQuestionHook(QuestionHook hook) { questionHook() = std::move(hook); }

namespace {
FileChooserHook& fileChooserHook()
{
    static FileChooserHook hook;
    return hook;
}
}  // namespace

void setFileChooserHook(FileChooserHook hook) { fileChooserHook() = std::move(hook); }

namespace {
SourceErrorHook& sourceErrorHook()
{
    static SourceErrorHook hook;
    return hook;
}
}  // namespace

void setSourceErrorHook(SourceErrorHook hook) { sourceErrorHook() = std::move(hook); }

// The installed source error hook stands for the window here: with no hook the answer is false,
// the same condition under which ShowSourceError returns false.
bool vdShell_0E::IsWindowAlive() const { return static_cast<bool>(sourceErrorHook()); }

bool vdShell_0E::ShowSourceError(const void* errorRecord, int line, int column)
{
    if (const auto& hook = sourceErrorHook())
        return hook(errorRecord, line, column);
    return false;
}

// An empty result means no file, which is also what a run without a chooser hook gets.
std::string vdShell_0E::ChooseFile(std::string_view fileName, std::string_view filter, int mode,
                                   std::string_view title) const
{
    if (const auto& hook = fileChooserHook())
        return hook(fileName, filter, mode, title);
    return {};
}

// The text comes from the message log, not from the caller, so the message to show must be logged
// before this call.
int showMessageBox(unsigned flags, void* /*parent*/)
{
    return ask(UserQuestion{lastMessageText(false), std::string(ProductTitle()), flags, lastMessageText(true)});
}

// The flag is atomic, so one thread can request the stop while a computation on another polls it.
// It stays set until SetStopRequested(false).
bool StopRequested() { return g_stopRequested.load(); }
void SetStopRequested(bool stop) { g_stopRequested.store(stop); }

namespace {
DesktopHooks& desktopHooks()
{
    static DesktopHooks hooks;
    return hooks;
}
}  // namespace

// Replaces the whole set: a member left empty in the new set is no longer installed, even if the
// earlier set had it.
void InstallDesktopHooks(DesktopHooks hooks) { desktopHooks() = std::move(hooks); }
const DesktopHooks& InstalledDesktopHooks() { return desktopHooks(); }

namespace {

// The model core's view of the frame root: every call goes to the one frame while it exists.
class ShellModelFrame : public ModelFrame {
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
    void ForgetPostedObject(const dmsPassport* object) override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->ForgetPostedObject(object);
    }
    void SetOperation(int code) override
    {
        // The base class call comes first and does not depend on the frame, so it is made even
        // when there is no shell to tell. ClearOperation keeps the same order.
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
    void DisableCommand(int id) override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->DisableCommand(id);
    }
    void EnableCommand(int id) override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->EnableCommand(id);
    }
    void BeginWaitCursor() override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->BeginWaitCursor();
    }
    void EndWaitCursor() override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->EndWaitCursor();
    }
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
    // Unlike ShowMessageBox, this does not need a frame: the question goes to the hook directly,
    // and without a hook the answer is false.
    bool AskYesNo(std::string_view text) override { return vdShell_0E::AskYesNo(text); }
    void ShowProgress(int percent, std::string_view caption) override
    {
        if (auto* shell = vdShell_0E::Instance())
            shell->ShowProgress(percent, caption);
    }
    std::string ChooseFile(std::string_view fileName, std::string_view filter, int mode,
                           std::string_view title) override
    {
        auto* shell = vdShell_0E::Instance();
        return shell ? shell->ChooseFile(fileName, filter, mode, title) : std::string();
    }
    bool IsPresent() const override { return vdShell_0E::Instance() != nullptr; }
    bool IsWindowAlive() const override
    {
        auto* shell = vdShell_0E::Instance();
        return shell && shell->IsWindowAlive();
    }
    bool ShowSourceError(const void* errorRecord, int line, int column) override
    {
        auto* shell = vdShell_0E::Instance();
        return shell && shell->ShowSourceError(errorRecord, line, column);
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
    // Desktop hooks may be installed in part, so each call tests its own member first. An unset
    // one gives false, or null for the last object.
    bool IsDesktopOpen() const override { return desktopHooks().isOpen && desktopHooks().isOpen(); }
    bool AddToDesktop(dmsPassport* object, int mode) override
    {
        return desktopHooks().add && desktopHooks().add(object, mode);
    }
    bool DesktopContains(const dmsPassport* object) const override
    {
        return desktopHooks().contains && desktopHooks().contains(object);
    }
    dmsPassport* DesktopLastObject() const override
    {
        return desktopHooks().lastObject ? desktopHooks().lastObject() : nullptr;
    }
    bool EditInDesktop(dmsPassport* object) override { return desktopHooks().edit && desktopHooks().edit(object); }
};

// The adapter is static and holds no pointer to the frame, so the address given to SetHostFrame
// stays valid when one frame is destroyed and another is built.
ShellModelFrame& modelFrame()
{
    static ShellModelFrame frame;
    return frame;
}

}  // namespace

namespace {

// The frame's project manager: an object without a colour of its own takes its type's colour of the palette
// the colour settings keep (grey for types the palette has no entry for).
class FrameManager : public vdManager_5s {
public:
    std::uint32_t DefaultColor(int typeCode) const override { return TypePalette::Color(typeCode); }
};

}  // namespace

std::unique_ptr<vdManager_5s> vdShell_0E::MakeManager() { return std::make_unique<FrameManager>(); }

// The constructing thread becomes the frame's thread, on which windows are served and posted
// entries run, so build the frame on the thread that will pump. g_frame is set before the host
// frame is installed because the adapter reaches the shell through Instance().
vdShell_0E::vdShell_0E() : frameThread_(std::this_thread::get_id())
{
    buildUnitSystems();
    g_frame = this;
    SetHostFrame(&modelFrame());
    setMessageListener([this](std::string_view text, std::string_view stamp) { OnLogMessage(text, stamp); });
    ApplyVisualSettings();
}

vdShell_0E::~vdShell_0E()
{
    // Messages flushed after the frame is gone reach the log file only.
    setMessageListener(nullptr);
    // Another frame may have registered itself since. The pointer and the host frame are then its
    // own and stay as they are.
    if (g_frame == this) {
        g_frame = nullptr;
        SetHostFrame(nullptr);
    }
}

vdShell_0E* vdShell_0E::Instance() { return g_frame; }

// A window belongs to the project that is current when it is built. Deliver compares this pointer
// with the current manager and passes over windows of other projects.
vdWindow::vdWindow() : manager(vdManager_5s::Current()) {}

// The table ends at the first entry without a handler, so an entry with a null handler hides the
// ones after it. A window without a table handles nothing.
bool vdWindow::HandlesMessage(unsigned message, bool hidden) const
{
    if (hidden && !AcceptsWhileHidden(message))
        return false;
    const MessageTableEntry* table = MessageMap();
    if (!table)
        return false;
    for (; table->handler; ++table)
        if (table->message == message)
            return true;
    return false;
}

BroadcastListener::~BroadcastListener()
{
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->RemoveBroadcastListener(this);
}

// A listener is kept once: registering it again changes neither its place in the order nor its
// name.
void vdShell_0E::AddModelessWindow(BroadcastListener* listener, std::string name)
{
    if (!listener)
        return;
    for (const Modeless& record : modeless_)
        if (record.listener == listener)
            return;
    modeless_.push_back(Modeless{listener, std::move(name)});
}

// The record is emptied, not erased, because Deliver may be walking the list. If listener 0 of
// three removed itself by erasing, listener 1 would move to index 0 and the walk, going on to
// index 1, would skip it.
void vdShell_0E::RemoveBroadcastListener(BroadcastListener* listener)
{
    for (Modeless& record : modeless_)
        if (record.listener == listener)
            record.listener = nullptr;
}

// Names need not be unique: the earliest registered listener that is still alive wins.
BroadcastListener* vdShell_0E::FindModelessWindow(std::string_view name) const
{
    for (const Modeless& record : modeless_)
        if (record.listener && record.name == name)
            return record.listener;
    return nullptr;
}

bool vdShell_0E::IsModelessWindow(const BroadcastListener* listener) const
{
    return listener && std::any_of(modeless_.begin(), modeless_.end(),
                                   [listener](const Modeless& record) { return record.listener == listener; });
}

void vdShell_0E::AddChildWindow(FrameChildWindow* window)
{
    if (window && std::find(children_.begin(), children_.end(), window) == children_.end())
        children_.push_back(window);
}

// Leaves a null slot for the same reason as RemoveBroadcastListener; Deliver drops it after its
// walk over the children.
void vdShell_0E::RemoveChildWindow(FrameChildWindow* window)
{
    std::replace(children_.begin(), children_.end(), window, static_cast<FrameChildWindow*>(nullptr));
}

void vdShell_0E::Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    // Windows belong to the frame's thread: a broadcast from a task's worker is handed over and waited for, as
    // a message sent across threads is; the frame's thread handles messages while the worker runs.
    // Inside an update section the windowed frame holds the holder's broadcasts back until it ends.
    if (hooks_.processEvents && UpdateSection::InSection() && UpdateSection::Queue(message, wParam, lParam))
        return;
    if (!OnFrameThread() && BackgroundTask::OnWorkerThread()) {
        // The values are copied, but the worker also waits here until delivery is done, so what
        // lParam points to need only live as long as this call.
        CallOnFrameThread([=, this] { Deliver(message, wParam, lParam); });
        return;
    }
    Deliver(message, wParam, lParam);
}

// Delivery order is the modeless listeners, then the command states and managerHandler_, then the
// child windows. Handlers may rely on the earlier groups having seen the message.
void vdShell_0E::Deliver(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    // The model text editor is read-only while a modal dialog is open or the model is fixed.
    if (vdManager_5s* manager = vdManager_5s::Current()) {
        const dmsObjectStore* store = manager->Store();
        SetModelTextReadOnly(IsModalActive() || (store && store->IsFixed()));
    }
    // The picked hook is called before any listener, with the object pointer carried in lParam.
    if (message == 6040 && hooks_.picked)
        hooks_.picked(reinterpret_cast<const void*>(lParam));
    // With mirroring off the message ends here, after the read-only state of the model text was
    // refreshed, and reaches neither listeners, managerHandler_ nor child windows.
    if (message == 6047 && !mirrorSelections_)
        return;
    // A listener may register or remove listeners while it handles the message: walk by index and
    // tidy up afterwards.
    for (std::size_t i = 0; i < modeless_.size(); ++i)
        if (BroadcastListener* listener = modeless_[i].listener)
            listener->OnBroadcast(message, wParam, lParam);
    modeless_.erase(std::remove_if(modeless_.begin(), modeless_.end(),
                                   [](const Modeless& record) { return record.listener == nullptr; }),
                    modeless_.end());
    ApplyManagerCommandStates(message);
    if (managerHandler_)
        managerHandler_(message);
    // Read anew after the listeners and managerHandler_ have run, since they may have switched the
    // project; the children are matched against the manager that is current now.
    vdManager_5s* current = vdManager_5s::Current();
    for (std::size_t i = 0; i < children_.size(); ++i) {
        FrameChildWindow* child = children_[i];
        if (!child || child->HasOwner())
            continue;
        // A native window must belong to the current project and have the message in its table. A
        // child without one gets the message unfiltered, except that while a project is current it
        // must not lie deeper than level 1.
        if (const vdWindow* window = child->NativeWindow()) {
            if (window->manager != current || !window->HandlesMessage(message, child->IsHiddenOrMinimised()))
                continue;
        } else if (current && child->Depth() > 1) {
            continue;
        }
        child->OnBroadcast(message, wParam, lParam);
    }
    children_.erase(std::remove(children_.begin(), children_.end(), nullptr), children_.end());
}

// Returns without waiting, from whichever thread calls. The object is kept as a bare pointer until
// the entry is pumped, so ForgetPostedObject has to be called before such an object is destroyed.
void vdShell_0E::BroadcastPost(unsigned message, std::intptr_t value, const void* object)
{
    if (hooks_.processEvents && UpdateSection::InSection() &&
        UpdateSection::Queue(message, value, reinterpret_cast<std::intptr_t>(object)))
        return;
    {
        std::lock_guard lock(postedMutex_);
        posted_.push_back(Posted{message, value, object, {}});
    }
    // Must stay outside the block above: WakeFrame locks postedMutex_ itself, and a std::mutex
    // cannot be locked twice by one thread.
    WakeFrame();
}

// Null is turned away because it would match all posted messages that carry no object. Queued
// calls are kept: their object field is null and unused.
void vdShell_0E::ForgetPostedObject(const void* object)
{
    if (!object)
        return;
    std::lock_guard lock(postedMutex_);
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(),
                                 [object](const Posted& p) { return !p.call && p.object == object; }),
                  posted_.end());
}

std::size_t vdShell_0E::PostedCount() const
{
    std::lock_guard lock(postedMutex_);
    return posted_.size();
}

// Handles one entry and returns true, or returns false when the queue is empty or held by a
// computation pass. That false is what ends the loop in PumpMessages.
bool vdShell_0E::PumpMessage()
{
    if (pumpingInComputation_)
        return false;
    Posted next;
    {
        std::lock_guard lock(postedMutex_);
        if (posted_.empty())
            return false;
        // The entry leaves the queue and the lock is released before it runs, so a handler can
        // post more entries or pump again without a deadlock or running the same entry twice.
        next = std::move(posted_.front());
        posted_.pop_front();
    }
    if (next.call)
        next.call();
    else
        Deliver(next.message, next.value, reinterpret_cast<std::intptr_t>(next.object));
    return true;
}

void vdShell_0E::PumpMessages(bool block)
{
    if (!OnFrameThread())
        return;
    ++messagePasses_;
    // Restores the depth even when a handler throws; a count left above zero would keep
    // PumpInComputation from ever pumping again.
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{messagePasses_};
    if (hooks_.processEvents) {
        // Waits for window events only when nothing is posted; otherwise entries already queued
        // would sit until the next event.
        hooks_.processEvents(block && PostedCount() == 0);
    } else if (block) {
        std::unique_lock lock(postedMutex_);
        // wakePending_ remembers a wake that came before the wait began, so it is not lost, and
        // lets a bare WakeFrame with an empty queue end the wait.
        postedArrived_.wait(lock, [this] { return !posted_.empty() || wakePending_; });
        wakePending_ = false;
    }
    // Also runs entries that the handlers post meanwhile, since the queue is looked at anew for
    // each one.
    while (PumpMessage()) {}
}

// Keeps windows responsive during a computation on the frame's thread. Posted entries are held
// meanwhile, so that their handlers do not run in the middle of the computation.
void vdShell_0E::PumpInComputation()
{
    // A computation started by a handler inside a pass does not pump again.
    if (!OnFrameThread() || !hooks_.processEvents || pumpingInComputation_ || messagePasses_ > 0)
        return;
    struct Pass {
        bool& on;
        explicit Pass(bool& flag) : on(flag) { on = true; }
        ~Pass() { on = false; }
    };
    {
        const Pass pass(pumpingInComputation_);
        hooks_.processEvents(false);
    }
    // A wake taken during the pass found the posted messages held: they get one of their own.
    if (PostedCount() > 0)
        WakeFrame();
}

// Serves both ways of waiting: the flag and condition variable release a blocked PumpMessages
// without window events, and the hook wakes the windowed event loop.
void vdShell_0E::WakeFrame()
{
    {
        std::lock_guard lock(postedMutex_);
        wakePending_ = true;
    }
    postedArrived_.notify_all();
    if (hooks_.wake)
        hooks_.wake();
}

void vdShell_0E::PostCall(std::function<void()> call)
{
    {
        std::lock_guard lock(postedMutex_);
        // Message 0 and the null object are fillers: PumpMessage looks at the call first and does
        // not deliver the entry as a message.
        posted_.push_back(Posted{0, 0, nullptr, std::move(call)});
    }
    WakeFrame();
}

// Runs the call on the frame's thread and returns when it has finished. On the frame's thread it
// is called directly, since waiting there would block the thread that has to run it. Elsewhere it
// takes its turn behind entries already posted, so the caller must hold no lock that those or the
// call need.
void vdShell_0E::CallOnFrameThread(const std::function<void()>& call)
{
    if (OnFrameThread()) {
        call();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneChanged;
    bool done = false;
    // Meanwhile the frame's thread may hold the worker to read what it writes (the drawing of a run).
    BackgroundTask::BeginFrameWait();
    {
        std::lock_guard lock(postedMutex_);
        // Capturing the locals by reference works because this function does not return before
        // done is set.
        posted_.push_back(Posted{0, 0, nullptr, [&] {
                                     call();
                                     // The notification is made with doneMutex held, so the
                                     // waiting thread cannot leave and destroy the condition
                                     // variable while notify_all is still using it.
                                     std::lock_guard doneLock(doneMutex);
                                     done = true;
                                     doneChanged.notify_all();
                                 }});
    }
    WakeFrame();
    {
        std::unique_lock lock(doneMutex);
        doneChanged.wait(lock, [&] { return done; });
    }
    BackgroundTask::EndFrameWait();
}

// Calls from other threads are ignored, here and in EndWaitCursor, so a begin and its end should
// come from the same thread.
void vdShell_0E::BeginWaitCursor()
{
    if (OnFrameThread() && hooks_.setWaitCursor)
        hooks_.setWaitCursor(true);
}

void vdShell_0E::EndWaitCursor()
{
    if (OnFrameThread() && hooks_.setWaitCursor)
        hooks_.setWaitCursor(false);
}

// Fills the placeholders @1 to @5, at every place they occur: "@1: @2" with "A" and "B" gives "A:
// B". An empty argument removes its placeholder.
std::string& vdShell_0E::LoadMessage(int id, std::string& out, std::string_view a1, std::string_view a2,
                                     std::string_view a3, std::string_view a4, std::string_view a5) const
{
    out = LoadResourceString(id);
    const std::string_view args[] = {a1, a2, a3, a4, a5};
    for (int n = 0; n < 5; ++n) {
        const std::string pattern = "@" + std::to_string(n + 1);
        for (std::size_t pos = out.find(pattern); pos != std::string::npos; pos = out.find(pattern, pos)) {
            out.replace(pos, pattern.size(), args[n]);
            // Steps over the inserted text, or an argument containing its own placeholder would be
            // expanded without end. For "@1/@1" with "@1x" the search resumes at 3 and finds the
            // second placeholder at 4.
            pos += args[n].size();
        }
    }
    return out;
}

// An id without text and a missing hook both give an empty string, which captionText takes as the
// sign to use the product title.
std::string vdShell_0E::LoadResourceString(int id) const
{
    if (hooks_.resourceString)
        return hooks_.resourceString(id).value_or(std::string());
    return {};
}

bool vdShell_0E::AskYesNo(std::string_view text)
{
    return ask(UserQuestion{std::string(text), std::string(ProductTitle()), kBoxYesNo | kBoxIconQuestion, {}}) ==
           kAnswerYes;
}

void vdShell_0E::ShowMessage(std::string_view text, unsigned flags, int captionId)
{
    ask(UserQuestion{std::string(text), captionText(captionId), flags, {}});
}

int vdShell_0E::MessageBoxWithCaption(std::string_view text, unsigned style, int captionId)
{
    return ask(UserQuestion{std::string(text), captionText(captionId), style, {}});
}

void vdShell_0E::OnLogMessage(std::string_view text, std::string_view stamp)
{
    std::string line(stamp);
    line += text;
    // Lines flushed by a worker reach the windows on the frame's thread, in their order.
    if (!OnFrameThread() && hooks_.wake) {
        // The texts are copied into the call because the views may no longer be valid when the
        // frame's thread runs it.
        PostCall([this, line, body = std::string(text)] {
            outputLines_.push_back(line);
            if (outputSink_)
                outputSink_(line, body);
        });
        return;
    }
    // The line is stored whether or not a sink is set. The sink gets it twice, with the stamp in
    // front and as bare text.
    outputLines_.push_back(line);
    if (outputSink_)
        outputSink_(line, std::string(text));
}
