// Whether an object command may be offered or carried out for a model object now. The rule reads the model
// objects themselves and a small record of the program's state, so that it can be asked with any state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class dmsPassport;

namespace objmenu {

// The state of the program the availability rule reads (taken from the frame by CurrentAvailabilityState).
struct AvailabilityState {
    bool fixedOrRunning = false;     // the model is fixed for a calculation or a command runs
    bool resultsView = false;        // the project shows stored results
    bool canEditModel = true;        // the frame lets the model be edited
    bool notepadHoldsModel = false;  // the model text editor holds the model
    bool storeFixed = false;         // a project with a fixed object store is open
    bool modalActive = false;        // a modal dialog is open
    bool pickRequest = false;        // a window asked for a pick
    bool hiddenMode = false;
    bool frameLocked = false;
    bool frameMenu1311Enabled = true;
    bool projectFolderOpen = true;
    int bodyWorkerDialogs = 0;
    int runState = 0;                            // the frame's run state (1: a calculation runs)
    int pressedType = 1048;                      // the type bar's pressed type button (1048: none)
    int rootKind = 0;                            // the root assembly's kind code
    const dmsPassport* desktopLast = nullptr;    // the object of the desktop's last entry
    const dmsPassport* frameAssembly = nullptr;  // the assembly the frame currently holds
    dmsPassport* clickedObject = nullptr;        // the clicked object of the open menu
    bool managerBusy = false;                    // the project manager has an operation pending
};

// The method code the command object of a result command (1057-1076) must have; 0 for 1074 and 1075,
// which serve both normal-mode methods.
std::int32_t ResultCommandMethod(int command);

// The state as the running program has it now (the clicked object from the open menu).
AvailabilityState CurrentAvailabilityState();
// Tests and benchmarks put their own state in force (null: the program's own again).
void SetAvailabilityStateSource(std::function<AvailabilityState()> source);

// The results tests of the analysis commands and the per-class tests the shell cannot read itself
// (CAD modifications, body workers); without an answer the command is not available.
using ClassTest = std::function<bool(dmsPassport* object, int command)>;
void SetClassTest(ClassTest test);

bool IsCommandAvailable(int command, dmsPassport* object, bool fromMenu, const AvailabilityState& state);
bool IsCommandAvailable(int command, dmsPassport* object, bool fromMenu = false);

// The part of the text after the last occurrence of the character; unchanged when the character does not
// occur or is the last one.
std::string KeepAfterLast(std::string_view text, char character);
// Whether a file name has the extension tbl or tb2 (any case, code page 1251), the dot neither first nor last.
bool IsTableFileName(std::string_view name);
// Lower case of code page 1251 text (A-Z and 0xC0-0xDF shifted by 32, 0xA8 to 0xB8).
std::string ToLowerCp1251(std::string_view text);
std::string ToUpperCp1251(std::string_view text);

// How many groups hold the object.
int CountContainingGroups(const dmsPassport* object);
// Whether the root model lets the object be edited in it.
bool RootLetsEdit(const dmsPassport* object);
// The flag value held in the object's slot of the key; -1 when the class has no such key, 0 when the slot
// is empty.
int KeyFlagValue(dmsPassport* object, int key);

}  // namespace objmenu
