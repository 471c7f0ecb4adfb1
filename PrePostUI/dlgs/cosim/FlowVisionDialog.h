// The set-up of a flow-solver co-simulation: its name, the solver's file, the exchange node, the exchange step and
// the list of "forceOutRigid" elements that stand for the exchange regions. Modeless, on the frame; "Да" writes
// the object and checks it, rolling everything back when the check fails.
#pragma once

#include <QString>

#include <vector>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

class QItemSelectionModel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class dmsPassport;

namespace vd::window {

class ModelForce;

class dlgCosimulationFlowVision : public Dialog {
    Q_OBJECT
public:
    dlgCosimulationFlowVision(dmsPassport* object, QWidget* parent);
    ~dlgCosimulationFlowVision() override;

    dmsPassport* object() const { return object_; }
    ModelForce* forcesModel() const { return forcesModel_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* fileField() const { return file_; }
    QLineEdit* nodeField() const { return node_; }
    QLineEdit* stepField() const { return step_; }
    QTableView* forcesTable() const { return table_; }
    const QString& nameAtOpen() const { return snapshotName_; }

    // The candidates the tree offers while the step or a table row is being picked.
    static bool isTimeScalar(dmsPassport* candidate);
    static bool isExchangeForceElement(dmsPassport* candidate);

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void chooseFile();
    void appendForce();
    void moveForcesUp();
    void moveForcesDown();
    void removeForces();
    void selectForce();
    void selectNode();
    void selectStep();
    void selectFile();
    void pickObject(dmsPassport* pObject);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void openHelp() override;

private:
    void load();
    bool applyChanges();

    QLineEdit* name_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* node_ = nullptr;
    QLineEdit* step_ = nullptr;
    QToolButton* browse_ = nullptr;
    QTableView* table_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
    ModelForce* forcesModel_ = nullptr;
    QItemSelectionModel* forcesSelection_ = nullptr;
    dmsPassport* object_ = nullptr;
    EditingSnapshot snapshot_;
    // The snapshot loses the objects deleted while the dialog is open.
    SnapshotWatch snapshotWatch_{snapshot_};
    QString snapshotName_;
    PickLimit limit_;
    bool ended_ = false;
    // Closes the dialog, writing and deleting nothing, when the object is deleted or its project closes.
    EditedObjectWatch watch_;
};

// Opens the dialog over the frame; nothing waits for it.
dlgCosimulationFlowVision* openFlowVisionDialog(dmsPassport* object);

}  // namespace vd::window
