// The list of a project's co-simulations: rows marked for deletion go when the list is confirmed, a
// co-simulation that other objects use is refused, and the editor of the current one opens at the end.
// Modeless; it closes when the project is closed.
#pragma once

#include <QDialog>
#include <QSet>

#include "shell/vdShell_0E.h"

class QItemSelectionModel;
class QPushButton;
class QTableView;
class dmsPassport;

namespace vd::window {

class ModelObjects;

class dlgListCosimulations : public QDialog, public BroadcastListener {
    Q_OBJECT
public:
    // filter: 1 lists every co-simulation, otherwise only those of that method code (5573, 5577).
    dlgListCosimulations(int filter, QWidget* parent);
    ~dlgListCosimulations() override;

    ModelObjects* objects() const { return objects_; }
    QTableView* table() const { return table_; }
    const QSet<dmsPassport*>& pendingDeletes() const { return pendingDeletes_; }
    bool editable() const { return editable_; }

    // A deleted object leaves the list and the marks; a closed project closes the dialog.
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

public slots:
    void done(int result) override;
    void accept() override;
    void removeCosimulations();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fill();
    bool alive(dmsPassport* object) const;

    QTableView* table_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* reject_ = nullptr;
    ModelObjects* objects_ = nullptr;
    QItemSelectionModel* selection_ = nullptr;
    QSet<dmsPassport*> pendingDeletes_;
    dmsPassport* chosen_ = nullptr;
    int filter_ = 1;
    bool editable_ = true;
    bool ending_ = false;
};

// The command's filter: 3054 flow-solver couplings, 3063 Engee ones, anything else all.
int cosimulationListFilter(int command);
// Opens the list over the frame (nothing without a project); nothing waits for it.
dlgListCosimulations* openCosimulationList(int filter);

}  // namespace vd::window
