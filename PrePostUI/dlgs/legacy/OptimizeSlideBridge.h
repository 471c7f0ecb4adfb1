// The one record through which the sliding-tolerance optimisation dialogs and their host exchange everything:
// the host's operations (bound by the host before it creates a dialog) and the dialogs' own operations (bound by
// the dialog that registered last). Shared, counted: each dialog holds one reference while it lives. Texts are
// 8-bit model text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;

namespace vd::window {

// What the set-up reads back on acceptance.
struct OptimizeSlideSettings {
    std::string commandName;
    std::string criterionName;
    bool minimise = false;
    std::vector<std::string> targetScalars, targetMinimums, targetMaximums;
    std::vector<std::string> equalitySensors, equalityWeights;
    std::vector<std::string> inequalitySensors, inequalityWeights;
    std::string tolerance, iterations, commandToRun, t, alpha, beta, gamma;
};

// What the host shows in the set-up: the settings, the tree level, the five tool buttons (remark, ok, cancel,
// help, choose command: icon handle and tool tip), the criterion's icon and bold mark.
struct OptimizeSlideSetupData : OptimizeSlideSettings {
    std::int32_t treeLevel = -1;
    struct Button {
        void* icon = nullptr;
        std::string toolTip;
    };
    Button buttons[5];
    void* criterionIcon = nullptr;
    bool criterionBold = false;
};

struct OptimizeSlideRunItem {
    std::string name;
    void* icon = nullptr;
};

// What the host shows in the run dialog.
struct OptimizeSlideRunData {
    void* headerIcon = nullptr;
    std::string criterionName;
    void* criterionIcon = nullptr;
    std::vector<OptimizeSlideRunItem> equality;
    std::vector<OptimizeSlideRunItem> inequality;
    std::vector<OptimizeSlideRunItem> targets;
};

struct OptimizeSlideBridge {
    // The host's operations.
    std::function<bool(const OptimizeSlideSettings&)> acceptSettings;
    std::function<void(std::uintptr_t window)> openRemark;
    std::function<void()> openHelp;
    std::function<void(std::uintptr_t window, std::string& command)> pickCommand;
    std::function<std::uint64_t(std::uintptr_t graphArea)> createGraphs;
    std::function<void(const std::vector<std::string>& names)> setGraphs;
    std::function<void()> runDialogDestroyed;
    std::function<void()> startRun;
    std::function<void()> stopRun;
    // The set-up dialog's operations; readSetupDialog is false after an incomplete line.
    std::function<void(const OptimizeSlideSetupData&)> fillSetupDialog;
    std::function<bool(OptimizeSlideSettings&)> readSetupDialog;
    // The run dialog's operations.
    std::function<std::uint64_t(const OptimizeSlideRunData&)> fillRunDialog;
    std::function<void()> runFinished;

    void* host = nullptr;
    QObject* setupDialog = nullptr;
    QObject* runDialog = nullptr;

    // The instance (made empty when there is none), one more user.
    static OptimizeSlideBridge* acquire();
    // One user fewer; the last one frees the instance.
    static void release();
    // The instance without taking a reference (null when none).
    static OptimizeSlideBridge* current();
};

}  // namespace vd::window
