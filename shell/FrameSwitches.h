// The frame's switches taken from the visual settings, the two command sets switched around a
// calculation, and the project state queries the frame's commands ask.
#pragma once

#include <functional>
#include <string>

struct FrameSwitchState {
    bool beep = true;            // the program's warning beep ("common"."sound")
    bool repeatJournal = false;  // "common"."repeat_journal"
    bool autoHighlight = true;   // "3d_view"."auto_highlight": tree selections are mirrored
    bool unitTips = true;        // "tips"."units"
    bool methodTips = true;      // "tips"."method"
    bool objectTips = true;      // "tips"."object"
    bool writeCache = true;      // "common"."write_cache"
    bool calcProgress = true;    // "common"."calc_progress"
    bool preciseTime = true;     // "common"."print_precise_time"
};

// The switches in force.
FrameSwitchState& FrameSwitches();
// Copies the visual settings into the switches (after the frame is made and after the settings dialog).
void ApplyVisualSettings();
// Whether a tree selection is mirrored to the other windows: always while Ctrl is held, else the
// auto-highlight switch.
bool SyncSelectionEnabled(bool ctrlHeld);
// Whether a project opens with its project view ("3d_view"."show").
bool IsProjectViewShownOnOpen();

// Greys the frame's close and the commands that must not start while a calculation runs.
void DisableCommandsForRun();
// Enables the same commands again, and the stop command 1212, then the frame's close.
void EnableCommandsAfterRun();
// Whether a calculation holds the commands back: from the first DisableCommandsForRun to the
// EnableCommandsAfterRun that matches it (the two nest, as the frame's command and the manager both call them).
bool CommandsHeldForRun();
// Told when a calculation starts holding the commands back (true) and when it lets them go (false); the journal
// keeps its frames away from the running model meanwhile.
void SetRunHoldObserver(std::function<void(bool held)> observer);

class vdManager_5s;
// The project state queries of the manager, each the condition of its state code (a null manager has no
// project open).
bool NoProjectOpen(const vdManager_5s* manager);
bool IsEditingMode(const vdManager_5s* manager);
bool IsInResearchMode(const vdManager_5s* manager);
bool IsRunningInResearch(const vdManager_5s* manager);
