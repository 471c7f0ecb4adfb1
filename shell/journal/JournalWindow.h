// The journal window: the stored frames of the current project's results history on a trackbar with a
// selection range, the list of frames with their model times, the times of the first and the last frame,
// and the buttons that mark an interval, delete the shown frame or the interval, thin the journal and switch
// the time machine. Showing a frame restores the model to it and tells every window (6035/6036). One window
// per process, entered in the frame's modeless list as "LookBox".
#pragma once

#include <QDialog>
#include <QSlider>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "shell/BackgroundTask.h"
#include "shell/journal/JournalFrames.h"
#include "shell/vdShell_0E.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class ResultsHistory;

namespace vdjournal {

// The trackbar (302): a slider that also shows a selection range (the marked interval).
class JournalTrackbar : public QSlider {
    Q_OBJECT
public:
    explicit JournalTrackbar(QWidget* parent);
    void ClearSelection();
    void SetSelectionStart(int value);
    void SetSelectionEnd(int value);
    int selectionStart() const { return selStart_; }
    int selectionEnd() const { return selEnd_; }
    // Page, ticks and range as the journal sets them.
    void ApplyLayout(int last, const TrackbarLayout& layout);
    const std::vector<int>& ticks() const { return ticks_; }
    // Moves the thumb without reporting it as a move of the user.
    void SetPosition(int value);
    bool settingPosition() const { return setting_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int selStart_ = 0;
    int selEnd_ = 0;
    std::vector<int> ticks_;
    bool setting_ = false;
};

// "LOOKJOURNAL_OUT": asks for the step n of the thinning.
class ThinStepDialog : public QDialog {
    Q_OBJECT
public:
    ThinStepDialog(unsigned n, QWidget* parent);
    QLineEdit* edit() const { return edit_; }
    // The step as typed (an unsigned number; anything else reads as 0).
    unsigned step() const;

private:
    QLineEdit* edit_;
};

// "DELPOINTS_PROGRESS": the progress of a removal on the background runner; Cancel asks it to stop, and
// the end of the task (6058) closes the dialog.
class RemovalProgressDialog : public QDialog, public TaskNotifyTarget {
    Q_OBJECT
public:
    RemovalProgressDialog(RemovalProgress& progress, QWidget* parent);
    void OnTaskEnded(bool result) override;
    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Sets the bar from the removal's progress (a timer calls it while the dialog is open).
    void Poll();
    void reject() override;

private:
    RemovalProgress& progress_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

class JournalWindow : public QDialog, public BroadcastListener {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget* parent);
    ~JournalWindow() override;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

    // Range, ticks, page and position of the trackbar, the spin range and the time fields.
    void RefreshJournalRange();
    // index -1 rebuilds the frame list; otherwise selects that frame's item and updates the k/N text.
    void FillJournalFrameList(int index);

    // Commands of the window (ids of the native template).
    void MarkStart();              // 543
    void MarkEnd();                // 544
    void ClearInterval();          // 545
    void DeleteJournalFrame();     // 106
    void DeleteJournalInterval();  // 107
    void ThinJournal();            // 108
    // A spin step (104) by delta frames.
    void Step(int delta);
    // The user let the thumb go (or moved it by key or page): the model follows.
    void EndTrack(int pos);
    // The user drags the thumb: only the list selection and the k/N text follow.
    void ThumbTrack(int pos);
    // Greys or enables the controls that change the journal (while a run in results mode goes on).
    void SetControlsEnabled(bool enabled);
    // The controls as the replay and a calculation leave them: grey while either goes on, the frame list grey
    // only during a calculation.
    void ApplyHolds();
    // After a calculation: the range, the times and the list read afresh.
    void RefreshAfterCalculation();

    JournalTrackbar* trackbar() const { return trackbar_; }
    QComboBox* frameList() const { return list_; }
    QLabel* counter() const { return counter_; }
    QLineEdit* firstField() const { return first_; }
    QLineEdit* lastField() const { return last_; }
    QPushButton* button(int id) const;
    bool markPending() const { return markPending_; }
    bool rangeShown() const { return rangeShown_; }
    bool timesAdvance() const { return timesAdvance_; }
    int spinUpper() const { return spinUpper_; }

    // Esc closes the window (it is destroyed, as by its close button).
    void reject() override { close(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void RefreshAfterChange();
    void StoreGeometry();

    JournalTrackbar* trackbar_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    QLineEdit* first_ = nullptr;
    QLineEdit* last_ = nullptr;
    QLabel* counter_ = nullptr;
    QComboBox* list_ = nullptr;
    std::vector<std::pair<int, QPushButton*>> buttons_;
    bool markPending_ = false;
    bool rangeShown_ = false;
    bool timesAdvance_ = false;
    double firstTime_ = -1.0;
    double lastTime_ = -1.0;
    int spinUpper_ = 0;
    bool building_ = false;
};

// The current project's results history; null when there is none.
ResultsHistory* CurrentJournal();
// The journal window; null while it does not exist.
JournalWindow* JournalWindowInstance();
// Command 1115: opens the window, or destroys a visible one, or shows a hidden one; the frame's
// button 1115 follows. Nothing without a results history or while a run in results mode goes on.
void ToggleJournalWindow();
// The marked interval when one is shown, else the whole journal.
int JournalRangeStart();
int JournalRangeEnd();
// Project bar commands 546 and 547.
void GoToFirstJournalFrame();
void GoToLastJournalFrame();
// Seeks the frame and restores the model to it; false when the frame cannot be read.
bool ShowJournalFrame(int index, int& kind);
// Tells the windows that a frame is shown: 6035 (index) for kind != 0, else 6036 (index + 1, the model
// time as float bits when the times advance, else 0).
void AnnounceJournalFrame(int kind, int index);
// The time machine's switch (200); the playback windows install it. Without one the button is grey.
void SetTimeMachineToggle(std::function<void(bool)> toggle);
// While a run in results mode goes on the journal's controls are grey and 1115 does not toggle.
void SetJournalRunActive(bool active);
// A calculation starts (true) or ends (false): meanwhile the journal shows no frame, its controls and its frame
// list are grey and 1115 does not toggle; at the end an open window shows the frames the calculation added.
void JournalCalculationHeld(bool held);
// Question 476 of the thinning (repeated-time frames): Yes keeps them, No thins them too, Cancel stops.
int AskAboutRepeatedTimes(std::uint64_t count);

}  // namespace vdjournal
