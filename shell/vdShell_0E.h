// The frame of the program as the model core sees it: broadcasts to registered windows, the current
// operation, questions to the user through one hook, resource texts and the output lines of the log.
// This is the headless root; the windows register themselves as broadcast listeners.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
class BroadcastListener {
public:
    virtual ~BroadcastListener() = default;
    virtual void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) = 0;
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
    // installed, and the model core's frame (ModelFrame) answered by this one.
    vdShell_0E();
    ~vdShell_0E() override;

    // The frame; null before start-up and after shut-down.
    static vdShell_0E* Instance();

    void AddBroadcastListener(BroadcastListener* listener);
    void RemoveBroadcastListener(BroadcastListener* listener);
    // Delivers the message to every registered listener now.
    void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam);
    // Queues the message; PumpMessage delivers it.
    void BroadcastPost(unsigned message, std::intptr_t value, const void* object);
    // Drops queued messages that carry an object about to be destroyed.
    void ForgetPostedObject(const void* object);
    // Takes one queued message and delivers it; false when none was queued.
    bool PumpMessage();
    std::size_t PostedCount() const { return posted_.size(); }

    void SetOperation(int code) { operation_ = code; }
    void ClearOperation() { operation_ = 0; }
    int Operation() const { return operation_; }

    bool IsDesktopOpen() const { return false; }
    // The window exists once the interface has installed its model text editor.
    bool IsWindowAlive() const;
    int GetTextLineWidth() const { return textLineWidth_; }
    void SetTextLineWidth(int width) { textLineWidth_ = width; }

    void BeginWaitCursor() {}
    void EndWaitCursor() {}
    void ShowProgress(int /*percent*/, std::string_view /*caption*/) {}

    // After loading or re-preparing: the display follows the project; 6028 tells the windows.
    void RefreshProjectDisplay() {}
    void NotifyModelPrepared() { Broadcast(kMsgModelPrepared, 0, 0); }
    // Commands are greyed and enabled by the menus and bars, which do not exist here.
    void DisableCommand(int /*commandId*/) {}
    void EnableCommand(int /*commandId*/) {}
    // The file dialog (through the chooser hook); without one the choice is cancelled (empty name).
    std::string ChooseFile(std::string_view fileName, std::string_view filter, int mode,
                           std::string_view title = {}) const;
    // Opens the model text at an error (through the editor hook); true when the user mended the text
    // and wants it read again, false while there is no editor to open it in.
    bool ShowSourceError(const void* errorRecord, int line, int column);

    // The text of a string resource with "@1" .. "@5" filled; empty while no resources are loaded.
    std::string& LoadMessage(int id, std::string& out, std::string_view a1 = {}, std::string_view a2 = {},
                             std::string_view a3 = {}, std::string_view a4 = {}, std::string_view a5 = {}) const;
    std::string LoadResourceString(int id) const;

    // Questions through the hook, titled with the program's title.
    static bool AskYesNo(std::string_view text);
    static void ShowMessage(std::string_view text, unsigned flags, int captionId);
    static int MessageBoxWithCaption(std::string_view text, unsigned style, int captionId);

    // The log listener: stamp and text of every flushed message, kept for the output window.
    void OnLogMessage(std::string_view text, std::string_view stamp);
    const std::vector<std::string>& OutputLines() const { return outputLines_; }

private:
    struct Posted {
        unsigned message;
        std::intptr_t value;
        const void* object;
    };

    std::vector<BroadcastListener*> listeners_;
    std::deque<Posted> posted_;
    std::vector<std::string> outputLines_;
    int operation_ = 0;
    int textLineWidth_ = 120;
};
