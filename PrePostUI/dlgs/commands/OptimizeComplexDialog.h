// The editor of a complex optimisation: the method (slot 0), the design variables (1), the objective as sensors,
// weights and extremum types (2, 3, 4), the relative error (5), the iteration limit (6), the executed command
// (7), an optional limit on model calculations (8) and the constraints (9).
#pragma once

#include <utility>
#include <vector>

#include "PrePostUI/dlgs/commands/MultiRunDialog.h"

class QCheckBox;
class QComboBox;
class QSpinBox;
class QTableView;

namespace vd::window {
class ModelObjective;
// The five methods in combo order: their flag codes and texts.
const std::vector<std::pair<int, QString>>& optimisationMethods();
// The combo index of a method flag code; 0 for a code not in the table.
int optimisationMethodIndex(int flagCode);
}  // namespace vd::window

class dlgCommandOptimizeComplex : public vd::window::MultiRunDialog {
    Q_OBJECT
public:
    explicit dlgCommandOptimizeComplex(dmsPassport* command, QWidget* parent = nullptr);

    QComboBox* method() const { return method_; }
    QCheckBox* checkCalc() const { return countCheck_; }
    QSpinBox* calculations() const { return count_; }
    QTableView* inputTable() const { return tables_[0]; }
    QTableView* outputTable() const { return tables_[1]; }
    QTableView* boundsTable() const { return tables_[2]; }
    vd::window::ModelObjective* objectiveModel() const { return objective_; }

public slots:
    void updateCalc(bool) { updateCount(); }

protected:
    bool acceptStep() override;
    void pickIntoOutputs(const QModelIndex& index, const QString& name) override;

private:
    void setupUi();
    void loadCommand();
    bool storeObjective();

    QComboBox* method_ = nullptr;
    vd::window::ModelObjective* objective_ = nullptr;
};

dlgCommandOptimizeComplex* openOptimizeComplexDialog(dmsPassport* command);
