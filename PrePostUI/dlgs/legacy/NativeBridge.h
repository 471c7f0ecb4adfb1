// The seam between the older widgets (object tree, object selection, object tables, the library set-up) and
// the model: eight callbacks through which they reach model objects, the record in which an object is
// described to them, and plotting windows placed into windows that are not Qt's own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/Unit.h"

class dmsPassport;
class QWidget;

namespace vdPlotter {
class Window;
}

namespace vd::window {

// How one model object is shown: text (its name, or full dotted name on request), the icon of its type
// (the native side's; only copied), tool tip, bold mark and, when wantUnit is set, the unit text, a new copy
// of the unit (the taker owns it) and the value text.
struct ObjectCaption {
    std::string text;
    void* icon = nullptr;
    std::string toolTip;
    bool wantUnit = false;
    std::string unitText;
    Unit* unit = nullptr;
    std::string valueText;
    bool bold = false;
    bool fullName = false;
};

struct NativeCallbacks {
    void (*DescribeObject)(dmsPassport* object, ObjectCaption& caption) = nullptr;
    void (*CollectTreeChildren)(std::vector<dmsPassport*>& list, dmsPassport* object, int mode, int kind, int level,
                                const Unit* unit, int method) = nullptr;
    bool (*IsObjectOfKind)(int kind, dmsPassport* object) = nullptr;
    bool (*ApplyObjectChange)(dmsPassport* object) = nullptr;
    dmsPassport* (*FindOrCreateDllVariable)(const std::string& name, dmsPassport* scope) = nullptr;
    bool (*CheckObjectName)(const std::string& name, dmsPassport* object) = nullptr;
    bool (*CheckUnitText)(const Unit* reference, const std::string& text) = nullptr;
    bool (*ParseUnitText)(const std::string& text, Unit** unit) = nullptr;
    // Read only by the sliding-tolerance set-up; left null by InstallNativeCallbacks.
    void (*DescribeObjectHook)(dmsPassport* object, ObjectCaption& caption) = nullptr;
};

NativeCallbacks& nativeCallbacks();
// Sets the eight callbacks (once, at start-up).
void InstallNativeCallbacks();

// A plotting window inside the window of the id: an ordinary child of a Qt widget's window, a native child
// of any other; null when the plotting library makes none. The caller gives it back with DestroyPlotter.
vdPlotter::Window* CreatePlotterInNativeWindow(std::uintptr_t nativeWindow);
void DestroyPlotter(vdPlotter::Window*& window);
// The native id of the window's view; 0 for no window or no view.
std::uint64_t PlotterNativeWindow(vdPlotter::Window* window);

}  // namespace vd::window
