// The editor of a trajectory of positions: the number of points (slot 0), the conditions enforced (1), the command
// run in each point (2) and whether only the last point is written (3, the flag "lastPoint").
#pragma once

#include "PrePostUI/dlgs/commands/ConditionDialog.h"

class QComboBox;
class QRadioButton;
class QSpinBox;

class dlgCommandPosTrace : public vd::window::ConditionTableDialog {
    Q_OBJECT
public:
    static constexpr int kLastPoint = 2306;
    explicit dlgCommandPosTrace(dmsPassport* command, QWidget* parent = nullptr);

    QSpinBox* points() const { return points_; }
    QComboBox* runCommand() const { return outCommand_; }
    QRadioButton* traceAll() const { return all_; }
    QRadioButton* traceOne() const { return one_; }

protected:
    bool acceptStep() override;

private:
    void setupUi();
    QSpinBox* points_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* one_ = nullptr;
};

dlgCommandPosTrace* openPositionTraceDialog(dmsPassport* command);
