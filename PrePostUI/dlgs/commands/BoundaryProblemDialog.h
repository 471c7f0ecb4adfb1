// The editor of a boundary problem: the input design variables (slot 0), the output sensors with their required
// values and absolute errors (1, 2, 3), the relative error (4), the iteration limit (5), the executed command
// (6), the optional number of initial approximations (7), the sensor bounds (8) and an additional condition
// written as text (9).
#pragma once

#include <QString>

#include "PrePostUI/dlgs/commands/MultiRunDialog.h"

class QCheckBox;
class QPlainTextEdit;
class QSpinBox;
class QTableView;

namespace vd::window {
class ModelSensor;
// The condition text into slot n: blanks clear the slot; otherwise a new condition object holding a new string
// object with the text; the condition's update decides.
bool attachConditionText(int n, const QString& text, dmsPassport* command);
}  // namespace vd::window

class dlgCommandBoundProblem : public vd::window::MultiRunDialog {
    Q_OBJECT
public:
    explicit dlgCommandBoundProblem(dmsPassport* command, QWidget* parent = nullptr);

    QCheckBox* checkPoints() const { return countCheck_; }
    QSpinBox* points() const { return count_; }
    QPlainTextEdit* condition() const { return condition_; }
    QTableView* table(int t) const { return tables_[t]; }
    vd::window::ModelSensor* outputModel() const { return outputs_; }

public slots:
    void updatePoints() { updateCount(); }

protected:
    bool acceptStep() override;
    void pickIntoOutputs(const QModelIndex& index, const QString& name) override;

private:
    void setupUi();
    void loadCommand();
    bool storeOutputs();

    QPlainTextEdit* condition_ = nullptr;
    vd::window::ModelSensor* outputs_ = nullptr;
};

dlgCommandBoundProblem* openBoundaryProblemDialog(dmsPassport* command);
