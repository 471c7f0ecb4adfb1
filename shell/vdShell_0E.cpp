#include "shell/vdShell_0E.h"

#include <algorithm>
#include <atomic>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/Unit.h"
#include "model/core/CoreServices.h"

namespace {

vdShell_0E* g_frame = nullptr;
std::atomic<bool> g_stopRequested{false};

QuestionHook& questionHook()
{
    static QuestionHook hook;
    return hook;
}

int ask(UserQuestion question)
{
    if (const auto& hook = questionHook())
        return hook(question);
    const unsigned buttons = question.style & 0xF;
    return (buttons == kBoxYesNo || buttons == kBoxYesNoCancel) ? kAnswerNo : kAnswerOk;
}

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

bool vdShell_0E::IsWindowAlive() const { return static_cast<bool>(sourceErrorHook()); }

bool vdShell_0E::ShowSourceError(const void* errorRecord, int line, int column)
{
    if (const auto& hook = sourceErrorHook())
        return hook(errorRecord, line, column);
    return false;
}

std::string vdShell_0E::ChooseFile(std::string_view fileName, std::string_view filter, int mode,
                                   std::string_view title) const
{
    if (const auto& hook = fileChooserHook())
        return hook(fileName, filter, mode, title);
    return {};
}

int showMessageBox(unsigned flags, void* /*parent*/)
{
    return ask(UserQuestion{lastMessageText(false), std::string(ProductTitle()), flags});
}

bool StopRequested() { return g_stopRequested.load(); }
void SetStopRequested(bool stop) { g_stopRequested.store(stop); }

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
};

ShellModelFrame& modelFrame()
{
    static ShellModelFrame frame;
    return frame;
}

}  // namespace

vdShell_0E::vdShell_0E()
{
    buildUnitSystems();
    g_frame = this;
    SetHostFrame(&modelFrame());
    setMessageListener([this](std::string_view text, std::string_view stamp) { OnLogMessage(text, stamp); });
}

vdShell_0E::~vdShell_0E()
{
    // Messages flushed after the frame is gone reach the log file only.
    setMessageListener(nullptr);
    if (g_frame == this) {
        g_frame = nullptr;
        SetHostFrame(nullptr);
    }
}

vdShell_0E* vdShell_0E::Instance() { return g_frame; }

void vdShell_0E::AddBroadcastListener(BroadcastListener* listener)
{
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void vdShell_0E::RemoveBroadcastListener(BroadcastListener* listener)
{
    std::replace(listeners_.begin(), listeners_.end(), listener, static_cast<BroadcastListener*>(nullptr));
}

void vdShell_0E::Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    // A listener may register or remove listeners while it handles the message: walk by index and
    // tidy up afterwards.
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (BroadcastListener* listener = listeners_[i])
            listener->OnBroadcast(message, wParam, lParam);
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), nullptr), listeners_.end());
}

void vdShell_0E::BroadcastPost(unsigned message, std::intptr_t value, const void* object)
{
    posted_.push_back(Posted{message, value, object});
}

void vdShell_0E::ForgetPostedObject(const void* object)
{
    if (!object)
        return;
    posted_.erase(
        std::remove_if(posted_.begin(), posted_.end(), [object](const Posted& p) { return p.object == object; }),
        posted_.end());
}

bool vdShell_0E::PumpMessage()
{
    if (posted_.empty())
        return false;
    const Posted next = posted_.front();
    posted_.pop_front();
    Broadcast(next.message, next.value, reinterpret_cast<std::intptr_t>(next.object));
    return true;
}

std::string& vdShell_0E::LoadMessage(int id, std::string& out, std::string_view a1, std::string_view a2,
                                     std::string_view a3, std::string_view a4, std::string_view a5) const
{
    out = LoadResourceString(id);
    const std::string_view args[] = {a1, a2, a3, a4, a5};
    for (int n = 0; n < 5; ++n) {
        const std::string pattern = "@" + std::to_string(n + 1);
        for (std::size_t pos = out.find(pattern); pos != std::string::npos; pos = out.find(pattern, pos)) {
            out.replace(pos, pattern.size(), args[n]);
            pos += args[n].size();
        }
    }
    return out;
}

std::string vdShell_0E::LoadResourceString(int /*id*/) const { return {}; }

bool vdShell_0E::AskYesNo(std::string_view text)
{
    return ask(UserQuestion{std::string(text), std::string(ProductTitle()), kBoxYesNo | kBoxIconQuestion}) ==
           kAnswerYes;
}

void vdShell_0E::ShowMessage(std::string_view text, unsigned flags, int captionId)
{
    ask(UserQuestion{std::string(text), captionText(captionId), flags});
}

int vdShell_0E::MessageBoxWithCaption(std::string_view text, unsigned style, int captionId)
{
    return ask(UserQuestion{std::string(text), captionText(captionId), style});
}

void vdShell_0E::OnLogMessage(std::string_view text, std::string_view stamp)
{
    std::string line(stamp);
    line += text;
    outputLines_.push_back(std::move(line));
}
