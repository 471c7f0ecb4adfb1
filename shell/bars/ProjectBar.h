// The project bar: the row of command buttons at the top of the frame. Its set of buttons follows the project
// state (no project, editing, research, results); in research mode it carries the end time, output step and
// initial step of the default dynamics run as small fields, and the replay's step counter.
#pragma once

#include <QToolBar>

#include <functional>
#include <map>
#include <vector>

#include "shell/vdShell_0E.h"

class QLineEdit;
class QSpinBox;

namespace vdbars {

enum ButtonStyle : int { kPlain = 0, kCheck = 1, kCheckGroup = 2 };

// One entry of a button set: a command (0 for a separator) with its picture, style and tooltip string id.
struct BarButton {
    int command = 0;
    int image = -1;
    int style = kPlain;
    int tip = 0;
};

// The button set of a bar type (0 no project, 1 editing, 2 research, 4 results); empty for any other type.
std::vector<BarButton> ProjectBarButtons(int barType);
// The bar type of a project state: 3 (running) shows the research set.
inline int ProjectBarType(int projectState) { return projectState == 3 ? 2 : projectState; }
// Where the field placeholders start in the research and results sets.
inline constexpr int kPlaceholderIndex = 25;

// The run settings the fields show and edit: the current project's (vdManager_5s::RunFields) while there
// is one. The end time is a length in seconds, the output step and the view step are whole counts.
struct RunSettings {
    double endTime = 1;
    double outputStep = 1;
    double initialStep = 0.001;
    double viewStep = 1;
};

// The step-by-step replay of position steps, installed by the results layer: the research bar hands it its
// counter (steps 1 .. lastStep), the editing bar resets it, and an arrow of the counter inside its range steps
// back (a delta of 0 or less) or forward; the replay writes the new step into the counter itself.
struct StepBarHooks {
    std::function<void(QSpinBox* counter, int lastStep)> attach;
    std::function<void()> reset;
    std::function<void(int delta)> step;
};
void SetStepBarHooks(StepBarHooks hooks);

// The run settings in the research bar's fields as the frame reads them when a run starts and writes them
// (the bar made last; without a bar or a field the readers refuse with their message):
// - ReadEndTime: field 101 read as a scalar of the model (a literal with its unit or a name; a bare number in
//   the time unit of the current unit system, as the field shows it); no scalar or a
//   length of at most 1e-8 s gives (4,54), a value that is not a time (4,0), a value that cannot be computed
//   false without a message. A scalar the reading made for the text is deleted again.
// - ReadInitialStep: field 105 as a number; otherwise (4,15) and the last accepted text back.
// - ReadOutputStep: field 103 as a whole number; 0, a negative number or no number gives (4,94).
// - ShowEndTime (when field 101 is enabled) writes the time in the current system's time unit directly
//   followed by that unit in brackets; ShowOutputStep the count; ShowInitialStep the step in exponent form,
//   width 10 and 3 digits.
bool ReadEndTime(double& seconds);
bool ReadInitialStep(double& step);
bool ReadOutputStep(unsigned& steps);
void ShowEndTime(double seconds);
void ShowOutputStep(int steps);
void ShowInitialStep(double step);
// Greys the results bar's buttons 547 and 546 (the journal's last and first frame).
void DisableRunButtons();

class ProjectBar : public QToolBar, public BroadcastListener {
    Q_OBJECT
public:
    explicit ProjectBar(QWidget* parent = nullptr);
    ~ProjectBar() override;

    // The project state: 0 no project, 1 editing, 2 research, 3 running, 4 results. The frame installs its own.
    std::function<int()> projectState;
    // Called with the command id of a button (ids above 1000 go to the frame's command table).
    std::function<void(int)> command;
    // The frame's own action of a command, when the bar shares the frame's actions (their texts, pictures and
    // enabled and pressed states); without it the bar makes actions of its own.
    std::function<QAction*(int)> frameAction;

    void Update(bool force);
    void Rebuild(int type, bool force);
    int barType() const { return type_; }

    RunSettings& settings() { return settings_; }
    QLineEdit* field(int id) const;
    QSpinBox* stepCounter() const { return counter_; }
    QAction* buttonAction(int command) const;
    // The step counter's upper limit (shared with the step-by-step replay).
    int stepLimit = 20;

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

    // Applies the text typed into a field as a run reads it (ReadEndTime, ReadOutputStep, ReadInitialStep) and
    // keeps it with the current project; false (old value back, message logged) for a value they refuse.
    bool ApplyField(int id);

    // The rows the buttons and fields take at the bar's width: a set wider than the bar wraps to the next row at
    // the last separator that still fits (at the last button that fits when its row has no separator). The bar
    // is as high as its rows, but never higher than two; a third row lies below its foot.
    int rows() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    // Places the bar's items in rows for the width; returns the number of rows.
    int PlaceRows(int width, bool move) const;
    int RowHeight() const;

    QLineEdit* MakeField(int id, int tip, bool numberOnly, bool readOnly);
    void ShowSettings();

    int type_ = -1;
    RunSettings settings_;
    std::map<int, QLineEdit*> fields_;
    QSpinBox* counter_ = nullptr;
    std::map<int, QAction*> actions_;
    int rows_ = 1;
};

}  // namespace vdbars
