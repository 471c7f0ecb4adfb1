// The export of a flow-solver co-simulation's exchange regions: a comment, a table of the bodies on which its
// force elements act with a region name and a description each, and the save into the JSON file the solver
// side reads. Opening reads the file the dialog would propose (the default folder, the object's full name,
// ".json") and takes the texts typed before from it. Modeless; it closes when its object is deleted or the
// project is closed.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <vector>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/tables/CosimExportModel.h"
#include "cosim/exportfile/CosimExport.h"
#include "shell/vdShell_0E.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
class QHBoxLayout;
class dmsPassport;

namespace vd::window {

class dlgExportCosimulation : public Dialog, public BroadcastListener {
    Q_OBJECT
public:
    dlgExportCosimulation(dmsPassport* cosimulation, QWidget* parent);
    ~dlgExportCosimulation() override;

    dmsPassport* cosimulation() const { return cosimulation_; }
    ModelExportCosimulation* exportModel() const { return exportModel_; }
    QPlainTextEdit* comment() const { return comment_; }
    QTableView* bodies() const { return bodies_; }

    // Writes the file from the current table; a refusal or a failed write is shown in a message box. True when
    // the file was written.
    bool writeExportFile(const QString& fileName);
    // The default file without extension.
    QString defaultFileBase() const;

    // Object deleted (6033) or project closed (6025): the dialog closes.
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

public slots:
    void done(int result) override;
    void choosePrecision();
    void chooseFile();

protected:
    void openHelp() override;

private:
    void readFile();
    void fillBodies();
    // The object still lives in the current store.
    bool objectAlive() const;

    QLabel* label_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
    QTableView* bodies_ = nullptr;
    QPushButton* precision_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* close_ = nullptr;
    ModelExportCosimulation* exportModel_ = nullptr;
    std::vector<Mekvora::Cosim::ExportTexts> remembered_;
    Mekvora::Cosim::ExportTable table_;
    dmsPassport* cosimulation_ = nullptr;
    bool ending_ = false;
};

// Opens the dialog for a flow-solver co-simulation object over the frame; nothing waits for it.
dlgExportCosimulation* openExportCosimulationDialog(dmsPassport* cosimulation);

}  // namespace vd::window
