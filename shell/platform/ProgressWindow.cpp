/*
 * Keeps the frame's status bar in step with the run state, the log and the running model. SetMode
 * picks a layout for a state; the layouts make or delete the progress bar, and UpdateRunStatus
 * chooses where to write time and progress by whether that bar exists. Hints and logged messages
 * share part 0, where a shown message blocks hints until ShowStatusText forces it away, Reset runs
 * or a state of 3 or more is set. The free functions at the end reach the window through one
 * process-wide pointer and do nothing while it is null.
 */
#include "shell/platform/ProgressWindow.h"

#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/TextCodec.h"
#include "base/Unit.h"
#include "base/VisualSettings.h"
#include "model/commands/dmsCommand.h"
#include "model/core/RealTimePacing.h"
#include "model/core/dmsObjectStore.h"
#include "project/ResultsHistory.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace {

ProgressWindow* g_progress = nullptr;

QString qt(const std::string& codePageText) { return QString::fromStdString(toUtf8(codePageText)); }

// Empty without a frame; WriteHint ignores an empty text, so a hint then leaves part 0 as it was.
std::string message(int id)
{
    vdShell_0E* frame = vdShell_0E::Instance();
    return frame ? frame->LoadResourceString(id) : std::string();
}

int runState()
{
    const vdShell_0E* frame = vdShell_0E::Instance();
    return frame ? frame->RunState() : 0;
}

bool modelOpen()
{
    const vdManager_5s* manager = vdManager_5s::Current();
    return manager && manager->Store();
}

// In these states part 0 takes neither hints nor logged messages: 6 and 10 use the progress
// layout, and in 9 UpdateRunStatus writes part 0 itself.
bool quietState(int state) { return state == 6 || state == 9 || state == 10; }

// The model time in the current unit system's time unit.
std::string modelTimeText()
{
    Unit second;
    parseUnit(second, "s");
    const double value = second.valueInCurrentSystem(currentModelTime);
    std::string unit;
    formatUnit(second, unit);
    return FormatModelTime(value, unit);
}

std::string commandName()
{
    const dmsCommand* command = RunningCommand();
    if (!command)
        return " ( system )";
    std::string name;
    command->GetFullName(name, '.', nullptr);
    return " ( " + name + " )";
}

}  // namespace

std::string FormatModelTime(double seconds, const std::string& unitText)
{
    char buffer[64];
    // 99 itself, zero and negative values take the fixed form. 12.5 gives one blank and
    // "12.5000000000"; 150 gives two blanks and "1.5000000e+02".
    if (seconds > 99 || (seconds > 0 && seconds < 1e-10))
        std::snprintf(buffer, sizeof buffer, "%15.7e", seconds);
    else
        std::snprintf(buffer, sizeof buffer, "%14.10f", seconds);
    return std::string(buffer) + unitText;
}

ProgressWindow* ProgressWindow::instance() { return g_progress; }

ProgressWindow::ProgressWindow(QMainWindow* frame) : frame_(frame)
{
    g_progress = this;
    if (!frame_)
        return;
    // QMainWindow makes the status bar when it has none and owns it. The labels are children of
    // the bar, so they go with it and the QPointers become null.
    bar_ = frame_->statusBar();
    bar_->setObjectName(QStringLiteral("StatusBar"));
    bar_->setSizeGripEnabled(true);
    parts_0_ = new QLabel(bar_);
    parts_0_->setObjectName(QStringLiteral("StatusPart0"));
    // A label paints its Window colour only with this set; without it the highlight of
    // ShowLastMessage would not show behind the text.
    parts_0_->setAutoFillBackground(true);
    // The text stands off the highlighted field's edge, so that its first letter is whole.
    parts_0_->setIndent(4);
    parts_1_ = new QLabel(bar_);
    parts_1_->setObjectName(QStringLiteral("StatusPart1"));
    parts_2_ = new QLabel(bar_);
    parts_2_->setObjectName(QStringLiteral("StatusPart2"));
    runText_ = new QLabel(bar_);
    runText_->setObjectName(QStringLiteral("StatusRunText"));
    bar_->addWidget(parts_0_, 1);
    // Left to right: the hint or message, the model time, then the mode at the right edge (shown in the run
    // layouts only).
    bar_->addPermanentWidget(parts_1_);
    bar_->addPermanentWidget(parts_2_);
    parts_1_->setMinimumWidth(150);
    parts_2_->setMinimumWidth(130);
    // parts_ is still 0 here, so the first idle or run layout finds a different count and goes
    // through SetParts.
    parts_2_->hide();
    runText_->hide();
}

ProgressWindow::~ProgressWindow()
{
    Close();
    if (g_progress == this)
        g_progress = nullptr;
}

void ProgressWindow::Close()
{
    // The QPointer becomes null by itself, which is how the other methods see that the bar is
    // gone; deleting null does nothing.
    delete progress_.data();
    lastPercent_.clear();
    messageText_.clear();
    hintText_.clear();
}

QLabel* ProgressWindow::part(int index) const
{
    switch (index) {
    case 0: return parts_0_;
    case 1: return parts_1_;
    case 2: return parts_2_;
    default: return nullptr;
    }
}

void ProgressWindow::SetParts(int count)
{
    if (!bar_)
        return;
    parts_ = count;
    parts_2_->setVisible(count == 3);
}

// Asks the frame for the run state, not SetMode for its argument, so the answer depends on what
// the frame reports at the moment of the call.
bool ProgressWindow::HintAllowed() const { return bar_ && !quietState(runState()) && !messageShown_; }

void ProgressWindow::WriteHint(const std::string& text)
{
    if (!HintAllowed() || text.empty())
        return;
    hintShown_ = true;
    hintText_ = text;
    parts_0_->setText(qt(text));
}

void ProgressWindow::ShowStatusText(const std::string& text, bool force)
{
    if (!bar_ || quietState(runState()) || text.empty())
        return;
    if (messageShown_ && !force)
        return;
    // The flag must fall before WriteHint, which refuses while a message is shown. An empty text
    // has already returned above, so even with force it leaves the message standing.
    if (messageShown_) {
        messageShown_ = false;
        messageText_.clear();
        parts_0_->setPalette(bar_->palette());
    }
    WriteHint(text);
}

void ProgressWindow::ShowLastMessage(const std::string& text)
{
    if (!bar_ || quietState(runState()) || text.empty())
        return;
    messageShown_ = true;
    messageText_ = text;
    QPalette highlighted = parts_0_->palette();
    highlighted.setColor(QPalette::Window, bar_->palette().color(QPalette::Highlight));
    highlighted.setColor(QPalette::WindowText, bar_->palette().color(QPalette::HighlightedText));
    parts_0_->setPalette(highlighted);
    parts_0_->setText(qt(text));
}

void ProgressWindow::ShowIdleLayout()
{
    delete progress_.data();
    runText_->hide();
    // Forgets the percentages of all stores, so the next run starts from -1 and its first text is
    // drawn.
    lastPercent_.clear();
    if (parts_ != 2 || resizing_)
        SetParts(2);
    parts_1_->setText(modelOpen() ? qt(message(120)) : QString());
    WriteHint(message(127));
}

void ProgressWindow::ShowRunLayout()
{
    delete progress_.data();
    runText_->hide();
    const vdManager_5s* manager = vdManager_5s::Current();
    std::string state;
    if (manager && manager->resultsView)
        state = message(135);
    else if (modelOpen())
        state = message(121);
    if (parts_ != 3 || resizing_) {
        SetParts(3);
        parts_1_->clear();
    }
    // The mode part names the mode also when the layout stays: entering the results view from research mode
    // kept "Режим исследования" there.
    parts_2_->setText(qt(state));
    // Set directly and not as a hint, so it also replaces the text in the quiet states and leaves
    // hintShown_ and hintText_ alone.
    if (!messageShown_)
        parts_0_->setText(qt(message(127)));
    // UpdateRunStatus returns at once while calc_progress is off, but a new layout needs its time
    // at least once. The setting is switched on for this one call and then put back.
    VisualSettings& settings = VisualSettings::instance();
    const bool saved = settings.calc_progress;
    settings.calc_progress = true;
    UpdateRunStatus();
    settings.calc_progress = saved;
}

void ProgressWindow::ShowResultsLayout()
{
    lastPercent_.clear();
    ShowRunLayout();
    WriteHint(message(205));
}

void ProgressWindow::ShowProgressLayout()
{
    if (!bar_)
        return;
    // Empties part 0 because the progress bar and the run text are inserted to the left of it.
    parts_0_->clear();
    if (!progress_) {
        progress_ = new QProgressBar(bar_);
        progress_->setObjectName(QStringLiteral("Progress"));
        progress_->setRange(0, 100);
        progress_->setFixedWidth(200);
        progress_->setTextVisible(false);
        // The bar fits the status line as it is: a taller line would shrink the windows above it (the 3-D views
        // drawn again at a new size) each time a run starts and ends.
        progress_->setMaximumHeight(std::max(1, parts_0_->sizeHint().height()));
        bar_->insertWidget(0, progress_);
        runText_->setParent(bar_);
        bar_->insertWidget(1, runText_);
        runText_->show();
    }
    UpdateRunStatus();
}

void ProgressWindow::Open(unsigned short percent, const std::string& text)
{
    if (!bar_)
        return;
    if (percent >= 100) {
        delete progress_.data();
        runText_->hide();
        return;
    }
    // ShowProgressLayout may write the run's own percentage and text through UpdateRunStatus, so
    // the caller's values are set after it. The test of bar_ above ensures that progress_ exists
    // from here on.
    if (!progress_)
        ShowProgressLayout();
    progress_->setValue(percent);
    runText_->setText(qt(text));
}

void ProgressWindow::DrawRun(int percent, const std::string& text, bool drawText, const std::string& timeText)
{
    // A progress bar repaints the whole window at once when its value changes; the next pass of the loop paints
    // it with the other changes of the output step (the view's among them) in one go.
    progress_->setUpdatesEnabled(false);
    progress_->setValue(percent);
    progress_->setUpdatesEnabled(true);
    lastDrawnPercent_ = percent;
    // lastRunText_ is what UpdateRunStatus compares with in state 6, so it must change together
    // with the label.
    if (drawText) {
        runText_->setText(qt(text));
        lastRunText_ = text;
        ++runTextDraws_;
    }
    // The time normally changes only when the run text does; print_precise_time writes it on every
    // call.
    if (drawText || VisualSettings::instance().print_precise_time)
        parts_1_->setText(qt(timeText));
}

void ProgressWindow::UpdateRunStatus()
{
    const vdShell_0E* frame = vdShell_0E::Instance();
    // An open model implies a current manager with a store, which is why the code below uses
    // Current() without testing it again.
    if (!bar_ || !modelOpen() || !frame || !VisualSettings::instance().calc_progress)
        return;
    const std::string timeText = modelTimeText();
    const int state = frame->RunState();
    // Without a bar only the time is written, and in state 9 also the waiting command's name in
    // part 0.
    if (!progress_) {
        parts_1_->setText(qt(timeText));
        if (state == 9) {
            std::string text = message(416) + " ";
            if (const dmsCommand* command = RunningCommand()) {
                std::string name;
                command->GetFullName(name, '.', nullptr);
                text += "<" + name + ">";
            }
            parts_0_->setText(qt(text));
        }
        return;
    }
    // A minimised frame gets only the time and the model's title. lastPercent_ stays untouched, so
    // after restoring the percentage is compared with the one drawn before.
    if (frame_ && frame_->isMinimized()) {
        frame_->setWindowTitle(qt(timeText + " :" + vdManager_5s::Current()->Title()));
        return;
    }
    const dmsObjectStore* store = vdManager_5s::Current()->Store();
    // Inserts -1 only for a store not seen yet. The reference points into the map, so assigning
    // last in the switch below records the percentage for this store.
    int& last = lastPercent_.try_emplace(store, -1).first->second;
    const dmsCommand* command = RunningCommand();
    int percent = 0;
    std::string text;
    bool draw = true;
    switch (state) {
    case 4:
    case 6:
        // Between two runs' commands (or after the last) the bar keeps what it showed. The text is drawn again
        // when the percentage moved by the step either way: a new run starts below where the last one ended.
        // The name of the command is drawn again as soon as it changes: a run's first output came before its
        // command was current and said "( system )" until the percentage moved.
        percent = command ? command->Progress() : std::max(last, 0);
        text = message(101) + " " + std::to_string(percent) + "%" + commandName();
        // With step_ 1, 42 after 42 and the same command skips the text, while 43, or a drop to 0,
        // draws it and becomes the new last. State 4 draws each time and leaves last alone.
        if (state == 6 && last > -1 && std::abs(percent - last) < step_ && text == lastRunText_)
            draw = false;
        else if (state == 6)
            last = percent;
        break;
    case 10: {
        const ResultsHistory* history = vdManager_5s::Current()->History();
        if (history) {
            const unsigned total = static_cast<unsigned>(history->FrameCount());
            // Leaves the bar as it is and avoids dividing by zero. Otherwise the fraction is
            // dropped: currentFrame 30 of 120 frames gives 3000 / 120 = 25.
            if (total == 0)
                return;
            percent = static_cast<int>(static_cast<unsigned>(history->currentFrame) * 100u / total);
            text = message(135) + " " + std::to_string(percent) + "%";
        }
        break;
    }
    default: break;
    }
    DrawRun(percent, text, draw, timeText);
}

void ProgressWindow::ShowCompleted()
{
    if (!progress_)
        return;
    // Sets the bar alone; lastPercent_ and the run text keep the values of the last drawing.
    progress_->setValue(100);
    lastDrawnPercent_ = 100;
}

void ProgressWindow::Reset()
{
    resizing_ = false;
    SetMode(runState());
    resizing_ = false;
    // SetMode drops the message and hint only from state 3 on; here they are dropped for states 0
    // to 2 as well, together with the highlight.
    messageShown_ = false;
    hintShown_ = false;
    messageText_.clear();
    hintText_.clear();
    if (parts_0_ && bar_)
        parts_0_->setPalette(bar_->palette());
}

void ProgressWindow::SetMode(int state)
{
    // The idle and run layouts use the labels without testing them, so this test stands in for
    // theirs.
    if (!bar_)
        return;
    // Must come before the layout: while messageShown_ is set, ShowRunLayout keeps part 0 and
    // WriteHint refuses the state's hint.
    if (state >= 3) {
        messageShown_ = false;
        hintShown_ = false;
        messageText_.clear();
        hintText_.clear();
        parts_0_->setPalette(bar_->palette());
    }
    switch (state) {
    case 0: ShowIdleLayout(); break;
    case 1: ShowRunLayout(); break;
    case 2: ShowResultsLayout(); break;
    case 3:
        ShowRunLayout();
        // Replaces the general text 127 that ShowRunLayout has just put in part 0; states 5, 7 and
        // 8 work the same way.
        WriteHint(message(100));
        break;
    case 4:
        ShowProgressLayout();
        WriteHint(message(103));
        break;
    case 5:
        ShowRunLayout();
        WriteHint(message(125));
        break;
    case 6: ShowProgressLayout(); break;
    case 7:
        ShowRunLayout();
        WriteHint(message(104));
        break;
    case 8:
        ShowRunLayout();
        WriteHint(message(640));
        break;
    case 9:
        ShowRunLayout();
        WriteHint(message(416));
        break;
    case 10: ShowProgressLayout(); break;
    default: break;
    }
}

void ResetProgressWindow()
{
    if (ProgressWindow* window = ProgressWindow::instance())
        window->Reset();
}

void ShowRunState(int state)
{
    if (ProgressWindow* window = ProgressWindow::instance())
        window->SetMode(state);
}
