#include "shell/results/ResultCommands.h"

#include <QApplication>

#include <algorithm>
#include <QEvent>
#include <QMenu>

#include "analysis/commands/ResultViewers.h"
#include "analysis/commands/dmsComNormalModes.h"
#include "analysis/commands/dmsComVibration.h"
#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "base/VisualSettings.h"
#include "model/core/RealTimePacing.h"
#include "project/ResultsHistory.h"
#include "shell/BackgroundTask.h"
#include "shell/bars/ProjectBar.h"
#include "shell/journal/JournalWindow.h"
#include "shell/monitors/window/Monitor.h"
#include "shell/objmenu/CommandsMenu.h"
#include "shell/objmenu/TimeMachine.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/MenuLookup.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/results/Board.h"
#include "shell/results/CommandViewers.h"
#include "shell/results/NormalModesViewer.h"
#include "shell/results/ObjectMenuWindows.h"
#include "shell/results/PositionSteps.h"
#include "shell/results/ResultReplay.h"
#include "shell/results/ResultTableDisplay.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace vdresults {
namespace {

// The replay as the frame runs it: every window call goes to the frame's thread and waits there.
class FrameReplayHost : public vdreplay::ReplayHost {
public:
    ResultsHistory* History() override
    {
        vdManager_5s* manager = vdManager_5s::Current();
        return manager ? manager->History() : nullptr;
    }
    std::int64_t RangeEnd() override
    {
        std::int64_t end = -1;
        onFrame([&] {
            if (vdjournal::JournalWindow* window = vdjournal::JournalWindowInstance(); window && window->rangeShown())
                end = vdjournal::JournalRangeEnd();
        });
        return end;
    }
    std::int64_t RangeStart() override
    {
        std::int64_t start = 0;
        onFrame([&] { start = vdjournal::JournalRangeStart(); });
        return start;
    }
    void GoToRangeStart() override
    {
        onFrame([] { vdjournal::GoToFirstJournalFrame(); });
    }
    bool Loop() override { return VisualSettings::instance().repeat_journal; }
    // The results view's step of the project bar (field 103): every n-th frame is shown.
    int FastStep() override
    {
        int step = 1;
        onFrame([&] {
            vdFrameWindow* frame = vdFrameWindow::instance();
            if (auto* bar = frame ? frame->findChild<vdbars::ProjectBar*>() : nullptr)
                step = std::max(1, static_cast<int>(bar->settings().viewStep));
        });
        return step;
    }
    void SetRunState(int state) override
    {
        onFrame([state] {
            if (vdShell_0E* frame = vdShell_0E::Instance())
                frame->SetRunState(state);
        });
    }
    bool ShowFrame(std::uint64_t frame, int& viewKind) override
    {
        bool shown = false;
        onFrame([&] { shown = vdjournal::ShowJournalFrame(static_cast<int>(frame), viewKind); });
        return shown;
    }
    void Broadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override
    {
        if (vdShell_0E* frame = vdShell_0E::Instance())
            frame->Broadcast(message, wParam, lParam);
    }
    // The status line follows the shown frame: its share of the replay and its model time.
    void UpdateRunStatus() override
    {
        onFrame([] {
            if (ProgressWindow* progress = ProgressWindow::instance())
                progress->UpdateRunStatus();
        });
    }
    void Pump() override
    {
        BackgroundTask::PausePoint();
        if (vdShell_0E* frame = vdShell_0E::Instance(); frame && frame->OnFrameThread())
            frame->PumpMessages(false);
    }
    bool StopRequested() override
    {
        const bool stop = ::StopRequested();
        if (stop)
            SetStopRequested(false);
        return stop;
    }
    int ShowLastMessage(unsigned style) override
    {
        int answer = 0;
        onFrame([&] { answer = showMessageBox(style, nullptr); });
        return answer;
    }
    void ShowBars(int load, int skip) override
    {
        onFrame([load, skip] {
            if (vdtime::TimeMachineWindow* window = vdtime::OpenTimeMachine())
                window->SetBars(-1, load, skip);
        });
    }
    bool ReadScale(double& scale) override
    {
        bool read = false;
        onFrame([&] { read = vdtime::ReadTimeScale(scale); });
        return read;
    }

private:
    template <class Work>
    static void onFrame(Work work)
    {
        vdShell_0E* frame = vdShell_0E::Instance();
        if (frame && !frame->OnFrameThread())
            frame->CallOnFrameThread(work);
        else
            work();
    }
};

// Decorates the analysis-commands menu (the one that holds 3010) each time it is about to show, wherever
// the frame builds it.
class CommandsMenuWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && MenuItemPosition(menu, 3010) >= 0) {
                vdcmd::DecorateCommandsMenu(menu);
                menu->adjustSize();
            }
        return false;
    }
};

// The project manager's part of 6028: a time machine that a broadcast closed opens again.
class TimeMachineReopener : public BroadcastListener {
public:
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t) override
    {
        if (message == 6028 && !wParam && !vdtime::OpenTimeMachine())
            vdtime::ToggleTimeMachine(true);
    }
};

}  // namespace

bool ReplayStoredResults()
{
    vdManager_5s* manager = vdManager_5s::Current();
    ResultsHistory* history = manager ? manager->History() : nullptr;
    if (!history)
        return true;
    FrameReplayHost host;
    BackgroundTask task([&host](void*) { return vdreplay::ReplayResults(host); });
    history->runningTask = &task;
    const bool result = task.Run(nullptr, true);
    if (history->runningTask == &task)
        history->runningTask = nullptr;
    flushMessages();
    return result;
}

void InstallResultCommands()
{
    // The research bar's step counter walks the position steps (no trace result: each step says so, (4,53)).
    vdbars::SetStepBarHooks(
        {[](QSpinBox* counter, int last) { vdsteps::AttachPositionStepBar(counter, last, false, {}); },
         [] { vdsteps::ResetPositionSteps(); },
         [](int delta) {
             if (delta <= 0)
                 (void)vdsteps::PreviousPositionStep();
             else
                 (void)vdsteps::NextPositionStep();
         }});
    InstallFrameCommandHandler(1322, [](vdFrameWindow&) { vdtime::ToggleTimeMachine(false); });
    InstallFrameCommandHandler(1312, [](vdFrameWindow&) { vdboard::OpenBoardDialog(); });
    // The research bar's replay button: the position steps walked back, run state 10 meanwhile.
    InstallFrameCommandHandler(201, [](vdFrameWindow&) { vdsteps::PlayPositionSteps(); });
    vdjournal::SetTimeMachineToggle([](bool) { vdtime::ToggleTimeMachine(false); });
    // A run on a worker asks the window on the frame's thread.
    SetTimeScaleReader([](double& scale) {
        bool read = false;
        auto work = [&] { read = vdtime::ReadTimeScale(scale); };
        vdShell_0E* frame = vdShell_0E::Instance();
        if (frame && !frame->OnFrameThread())
            frame->CallOnFrameThread(work);
        else
            work();
        return read;
    });
    InstallFrameCommandHandler(3011, [](vdFrameWindow&) { vdcmd::ShowCommandListDialog(1); });
    // The commands menu's list ids: the command list of one method kind (without a model, nothing).
    static constexpr std::pair<int, int> kListIds[] = {
        {3001, 5564}, {3003, 5561}, {3006, 5554}, {3009, 5562}, {3013, 5565}, {3015, 5563},
        {3016, 5401}, {3021, 5567}, {3023, 5575}, {3040, 5568}, {3042, 5566}, {3044, 5571},
        {3046, 5572}, {3048, 5557}, {3050, 5558}, {3052, 5559}, {3059, 5574}, {3061, 5576}};
    for (const auto& [id, method] : kListIds)
        InstallFrameCommandHandler(id, [method = method](vdFrameWindow&) {
            vdManager_5s* manager = vdManager_5s::Current();
            if (manager && manager->Store())
                vdcmd::ShowCommandListDialog(method);
        });
    // 1211 with more than one position trace in the model: the list of them to choose from.
    InstallFrameCommandHandler(1211, [](vdFrameWindow& frame) {
        if (vdcmd::ListedCommands(5561).size() > 1) {
            vdcmd::ShowCommandListDialog(5561);
            return;
        }
        InstallFrameCommandHandler(1211, {});
        DispatchFrameCommand(frame, 1211);
        InstallResultCommands();
    });
    // The viewers' tables go to a new monitor each.
    vdresp::SetResultTableDisplay([](std::vector<std::unique_ptr<TableD>> tables, const std::string& title) {
        return vdmon::OpenTablesMonitor(std::move(tables), title) != nullptr;
    });
    // The viewers the command classes run.
    command_viewers::RegisterResultViewer("dmsComVibration::ShowAmplitudeResponse", [](dmsCommand& command) {
        auto* vibration = dynamic_cast<dmsComVibration*>(&command);
        return vibration && vdresp::ShowAmplitudeResponse(*vibration);
    });
    command_viewers::RegisterResultViewer("dmsComNormalModes::ShowFrequencyTable", [](dmsCommand& command) {
        auto* modes = dynamic_cast<dmsComNormalModesUser*>(&command);
        return modes && vdresp::ShowFrequencyTable(*modes);
    });
    vdresp::RegisterCommandViewers();
    vdresp::InstallObjectMenuWindows();
    InstallFrameCommandHandler(1605, [](vdFrameWindow&) { vdcmd::ShowSystemInformation(nullptr); });
    InstallFrameCommandHandler(1420, [](vdFrameWindow&) { vdcmd::ShowLanguageDialog(); });
    static TimeMachineReopener reopener;
    if (vdShell_0E* frame = vdShell_0E::Instance(); frame && !frame->FindModelessWindow("TimeMachineReopener"))
        frame->AddModelessWindow(&reopener, "TimeMachineReopener");
    static CommandsMenuWatcher* watcher = nullptr;
    if (!watcher && qApp) {
        watcher = new CommandsMenuWatcher;
        watcher->setParent(qApp);
        qApp->installEventFilter(watcher);
    }
    InstallFrameCommandHandler(2420, [](vdFrameWindow&) { vdboard::CloseProjectBoards(); });
    // 1206 plays the stored frames back while the model is fixed; the commands that would change the journal
    // meanwhile are grey, and a beep tells that the replay ran.
    InstallFrameCommandHandler(1206, [](vdFrameWindow&) {
        dmsObjectStore* store = dmsObjectStore::Current();
        vdShell_0E* shell = vdShell_0E::Instance();
        if (!store || !store->IsFixed() || !shell)
            return;
        static constexpr int kHeld[] = {1206, 1103, 1115, 1114, 1116, 546, 547};
        for (int id : kHeld)
            shell->DisableCommand(id);
        vdjournal::SetJournalRunActive(true);
        SetResultsReplayRunning(true);
        const bool played = ReplayStoredResults();
        SetResultsReplayRunning(false);
        vdjournal::SetJournalRunActive(false);
        for (int id : kHeld)
            shell->EnableCommandIfAvailable(id);
        if (played)
            WarningBeep();
    });
}

}  // namespace vdresults
