// What a co-simulation object asks of the interface while it waits for its peer: a box that tells the
// user what is awaited and offers Cancel, and the processing of pending interface events. The Qt layer
// installs its own at start-up; without it (tests, batch runs) no box is shown and nobody cancels, and
// the waits are bounded by time instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CosimWaitBox {
public:
    virtual ~CosimWaitBox() = default;
    // Lets the interface handle what is pending (as a dialog's own event loop does).
    virtual void ProcessEvents() = 0;
    // True once the user pressed Cancel or closed the box.
    virtual bool Cancelled() const = 0;
};

// Makes a box with a title and a text (UTF-8); null shows none.
using CosimWaitBoxFactory =
    std::function<std::unique_ptr<CosimWaitBox>(const std::string& title, const std::string& text)>;
void SetCosimWaitBoxFactory(CosimWaitBoxFactory factory);
std::unique_ptr<CosimWaitBox> MakeCosimWaitBox(const std::string& title, const std::string& text);

class dmsCosimulation;
// Opens the set-up dialog of a co-simulation object without blocking; none installed opens nothing.
using CosimDialogOpener = std::function<void(dmsCosimulation& object)>;
void SetCosimDialogOpener(CosimDialogOpener opener);
void OpenCosimDialog(dmsCosimulation& object);

// Logs the message (group, code) with three arguments for @1, @2 and @3 in that order: a coupling's missing entry
// point is (48,4) with the library path, the object's full name and the entry point's name.
void logErrorArgs3Text(int group, int code, const std::string& first, const std::string& second, const char* third);
