// The status bar of the frame: part 0 shows the last logged message (highlighted) or a hint of the run state,
// or during a run a progress bar with the percentage and the running command; part 1 the model time; part 2
// (run layouts) a state text. While the frame is minimised the run status goes to the frame's title.
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>

#include <map>
#include <string>

class QLabel;
class QMainWindow;
class dmsObjectStore;

// The model time (seconds) as the status bar shows it: exponent form (width 15, 7 digits) above 99 or strictly
// between 0 and 1e-10, else fixed form (width 14, 10 digits); the unit's text follows directly.
std::string FormatModelTime(double seconds, const std::string& unitText);

class ProgressWindow {
public:
    explicit ProgressWindow(QMainWindow* frame);
    ~ProgressWindow();
    void Close();

    // The layout of a run state (the table of states 0 to 10).
    void SetMode(int state);
    void ShowIdleLayout();
    void ShowRunLayout();
    void ShowResultsLayout();
    void ShowProgressLayout();
    // 100 or more removes the bar; otherwise the bar (made when absent) shows the percent and the text.
    void Open(unsigned short percent, const std::string& text);
    // A hint by the hint rule; with force a shown message gives way.
    void ShowStatusText(const std::string& text, bool force);
    // The last flushed message, highlighted in part 0 (not in run states 6, 9 and 10).
    void ShowLastMessage(const std::string& text);
    void UpdateRunStatus();
    // A run that reached its end: the bar shows 100 until the run state changes.
    void ShowCompleted();
    void Reset();

    int partCount() const { return parts_; }
    QStatusBar* statusBar() const { return bar_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* part(int index) const;
    bool messageShown() const { return messageShown_; }
    bool hintShown() const { return hintShown_; }
    // How often the run text was drawn (the run status redraws only when the percentage moved).
    int runTextDraws() const { return runTextDraws_; }
    // The percentage drawn last (-1 before the first).
    int lastDrawnPercent() const { return lastDrawnPercent_; }

    static ProgressWindow* instance();

private:
    void SetParts(int count);
    void WriteHint(const std::string& text);
    bool HintAllowed() const;
    void DrawRun(int percent, const std::string& text, bool drawText, const std::string& timeText);

    QMainWindow* frame_;
    QPointer<QStatusBar> bar_;
    QPointer<QProgressBar> progress_;
    QPointer<QLabel> parts_0_, parts_1_, parts_2_, runText_;
    bool messageShown_ = false;
    std::string messageText_;
    bool hintShown_ = false;
    std::string hintText_;
    bool resizing_ = false;
    std::map<const dmsObjectStore*, int> lastPercent_;
    int step_ = 1;
    int parts_ = 0;
    int runTextDraws_ = 0;
    int lastDrawnPercent_ = -1;
    std::string lastRunText_;
};

// Resets the status bar of the frame (its run state's layout, no message or hint).
void ResetProgressWindow();
// Applies a run state to the status bar.
void ShowRunState(int state);
