#include "shell/vdShell_0E.h"

#include <algorithm>
#include <atomic>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/Unit.h"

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

vdShell_0E::vdShell_0E()
{
    buildUnitSystems();
    g_frame = this;
    setMessageListener([this](std::string_view text, std::string_view stamp) { OnLogMessage(text, stamp); });
}

vdShell_0E::~vdShell_0E()
{
    // Messages flushed after the frame is gone reach the log file only.
    setMessageListener(nullptr);
    if (g_frame == this)
        g_frame = nullptr;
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
