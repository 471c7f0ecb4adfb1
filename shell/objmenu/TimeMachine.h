// The time machine: a small modeless window whose scale field stretches model time to wall time. While it
// is open a running calculation and a replay of stored frames wait for the wall clock, and its bars show
// how much of the allotted time drawing and calculating used (load), how far the run fell behind (lag) and
// what share of the frames a replay had to skip.
#pragma once

#include <QDialog>
#include <QPointer>

#include <string>

#include "model/core/RealTimePacing.h"
#include "shell/vdShell_0E.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vdtime {

class TimeMachineWindow;

// The window's object: the current time machine while the window is open. Its operations may come from
// the run's thread or the replay's worker; the window work is then posted to the interface thread.
class vdTimeMach_0E : public vdTimeMach_5s {
public:
    explicit vdTimeMach_0E(TimeMachineWindow* window);
    void RunStarted() override;
    void RunEnded() override;
    void ShowLoad(double wallSeconds, double scaledModelSeconds) override;

private:
    QPointer<TimeMachineWindow> window_;
};

// The bar positions of a load: a = wall seconds spent, b = scaled model seconds; zero the zero tolerance.
struct LoadBars {
    int lag = 0;
    int load = 0;
};
LoadBars LoadFor(double a, double b, double zero);

// What reading a scale text found.
enum class ScaleReading { Taken, Empty, NoScalar, NotDimensionless, OutOfRange, NotComputed };
// Reads the text as a number, a scalar's name or an expression of the model (a temporary scalar made for
// the text is deleted again). Every refusal but the empty text leaves its reason as the last message:
// the reader's own message, (3,36) for a scale below or within zero or one with a unit.
ScaleReading ReadScaleText(const std::string& text, double& scale);

class TimeMachineWindow : public QDialog, public BroadcastListener {
public:
    // resultsView: the "TIMEMACHINE_J" form (without the lag bar).
    explicit TimeMachineWindow(bool resultsView, QWidget* parent = nullptr);
    ~TimeMachineWindow() override;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;
    void ToggleCompactView();
    bool IsCompact() const { return compact_; }
    // Applied on the interface thread.
    void ApplyRunStarted();
    void ApplyRunEnded();
    void SetBars(int lag, int load, int skip);
    // Closes the window even while a run or replay is paced (its own command, a broadcast): the pacing ends
    // at once, the running calculation or replay at its next step.
    void CloseWhileRunning();

    QLineEdit* ScaleField() const { return scale_; }
    QProgressBar* LagBar() const { return lag_; }
    QProgressBar* LoadBar() const { return load_; }
    QProgressBar* SkipBar() const { return skip_; }
    QPushButton* ViewButton() const { return viewButton_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* scale_ = nullptr;
    QPushButton* viewButton_ = nullptr;
    QWidget* marker_ = nullptr;
    QProgressBar* lag_ = nullptr;
    QProgressBar* load_ = nullptr;
    QProgressBar* skip_ = nullptr;
    std::unique_ptr<vdTimeMach_0E> machine_;
    bool compact_ = false;
    int fullHeight_ = 0;
    bool running_ = false;
};

// Opens the window, or closes it when it is open (frame command 1322 with false). With reopenOnly it
// opens only when a broadcast (6025, 6029) closed it last.
void ToggleTimeMachine(bool reopenOnly);
// The open window, or null.
TimeMachineWindow* OpenTimeMachine();
// Reads and checks the scale field before a paced run; true at once without an open window. A refusal
// shows its reason (nothing for an empty field) and gives the field the focus.
bool ReadTimeScale(double& scale);

}  // namespace vdtime
