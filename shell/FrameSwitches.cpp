#include "shell/FrameSwitches.h"

#include "base/VisualSettings.h"
#include "shell/FrameCommands.h"
#include "shell/ProjectLife.h"
#include "shell/vdShell_0E.h"

namespace {

// The commands a calculation holds back, in the order they are greyed and enabled again.
constexpr int kRunCommands[] = {1102, 1126, 1182, 1101, 1103, 1210, 1201, 1213, 1401, 1202, 1203, 1204,
                                304,  1322, 1325, 1408, 1411, 3002, 3047, 3048, 3049, 3050, 3051, 3052,
                                3053, 3054, 3055, 3056, 3005, 3008, 3000, 3003, 3006, 3009, 3001, 3010};

int g_runHoldDepth = 0;

std::function<void(bool)>& runHoldObserver()
{
    static std::function<void(bool)> observer;
    return observer;
}

}  // namespace

FrameSwitchState& FrameSwitches()
{
    static FrameSwitchState state;
    return state;
}

void ApplyVisualSettings()
{
    const VisualSettings& s = VisualSettings::instance();
    FrameSwitchState& state = FrameSwitches();
    state.beep = s.sound;
    SetWarningBeepEnabled(s.sound);
    state.repeatJournal = s.repeat_journal;
    state.autoHighlight = s.view3d_auto_highlight;
    state.unitTips = s.tips_units;
    state.methodTips = s.tips_method;
    state.objectTips = s.tips_object;
    state.writeCache = s.write_cache;
    state.calcProgress = s.calc_progress;
    state.preciseTime = s.print_precise_time;
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->SetSelectionMirroring(state.autoHighlight);
}

bool SyncSelectionEnabled(bool ctrlHeld) { return ctrlHeld || FrameSwitches().autoHighlight; }

bool IsProjectViewShownOnOpen() { return VisualSettings::instance().view3d_show; }

void DisableCommandsForRun()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return;
    frame->EnableClose(false);
    for (int id : kRunCommands)
        frame->DisableCommand(id);
    frame->DisableCommand(1211);
    frame->DisableCommand(201);
    if (++g_runHoldDepth == 1 && runHoldObserver())
        runHoldObserver()(true);
}

void EnableCommandsAfterRun()
{
    vdShell_0E* frame = vdShell_0E::Instance();
    if (!frame)
        return;
    for (int id : kRunCommands)
        frame->EnableCommandIfAvailable(id);
    frame->EnableCommandIfAvailable(1212);
    frame->EnableClose(true);
    // An enabling without its greying changes no hold.
    if (g_runHoldDepth > 0 && --g_runHoldDepth == 0 && runHoldObserver())
        runHoldObserver()(false);
}

bool CommandsHeldForRun() { return g_runHoldDepth > 0; }

void SetRunHoldObserver(std::function<void(bool held)> observer) { runHoldObserver() = std::move(observer); }

namespace {
int stateOf(const vdManager_5s* manager) { return manager ? ProjectStateCode(manager) : 0; }
}  // namespace

bool NoProjectOpen(const vdManager_5s* manager) { return stateOf(manager) == 0; }
bool IsEditingMode(const vdManager_5s* manager) { return stateOf(manager) == 1; }
bool IsInResearchMode(const vdManager_5s* manager)
{
    const int code = stateOf(manager);
    return code == 2 || code == 3;
}
bool IsRunningInResearch(const vdManager_5s* manager) { return stateOf(manager) == 3; }
