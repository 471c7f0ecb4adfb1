// The modal dialog of the system dynamics command's integration settings: the method, the steps and tolerances
// and the output of results. On "OK" the settings go into the command and the run duration, the output step and
// the initial step go on to the run fields of the frame. A field left as it was shown keeps its value exactly.
#pragma once

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

#include "solver/core/DynamicsRunParameters.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class dmsComDynamicsSys;

namespace vd::window {

class dlgIntegratorParameters : public QDialog {
    Q_OBJECT
public:
    dlgIntegratorParameters(dmsComDynamicsSys* command, QWidget* parent);

    QComboBox* method() const { return method_; }
    QLineEdit* begH() const { return begH_; }
    QLineEdit* factor2x() const { return factor2x_; }
    QLineEdit* minH() const { return minH_; }
    QLineEdit* maxH() const { return maxH_; }
    QLineEdit* absError() const { return absError_; }
    QLineEdit* relError() const { return relError_; }
    QLineEdit* outStep() const { return outStep_; }
    QLineEdit* dTmin() const { return dTmin_; }
    QCheckBox* outBeforeEvent() const { return outBeforeEvent_; }
    QCheckBox* outAfterEvent() const { return outAfterEvent_; }
    QDialogButtonBox* buttonBox() const { return buttonBox_; }

    // The settings read from the fields and checked; false with the first refusal logged.
    static bool readSettings(DynamicsRunParameters& settings, int method, const QString& begH, const QString& factor2x,
                             const QString& minH, const QString& maxH, const QString& absError, const QString& relError,
                             const QString& outStep, const QString& dTmin);

public slots:
    void accept() override;
    void updateInput();

private:
    void buildForm();
    void load();

    // The field's text, or the exact text of the loaded value while the field shows what it was loaded with.
    QString textOf(const QLineEdit* field, double loaded) const;

    dmsComDynamicsSys* command_ = nullptr;
    DynamicsRunParameters working_;
    // The texts the fields were loaded with, by field.
    std::vector<std::pair<const QLineEdit*, QString>> shown_;
    QComboBox* method_ = nullptr;
    QLineEdit* begH_ = nullptr;
    QLineEdit* factor2x_ = nullptr;
    QLineEdit* minH_ = nullptr;
    QLineEdit* maxH_ = nullptr;
    QLineEdit* absError_ = nullptr;
    QLineEdit* relError_ = nullptr;
    QLineEdit* outStep_ = nullptr;
    QLineEdit* dTmin_ = nullptr;
    QCheckBox* outBeforeEvent_ = nullptr;
    QCheckBox* outAfterEvent_ = nullptr;
    QDialogButtonBox* buttonBox_ = nullptr;
};

// Runs the dialog modally for the command; true when it was accepted.
bool openIntegratorParametersDialog(dmsComDynamicsSys* command);

}  // namespace vd::window
