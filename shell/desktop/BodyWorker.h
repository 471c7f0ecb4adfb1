// The body worker: a modeless dialog that fixes construction objects on bodies and detaches them. The
// bodies of the model are a tree, the objects fixed on the selected body a list; an object picked in a
// view or a tree (6040) is fixed on the selected body after its checks. While the dialog is open the
// model-editing commands are greyed and the object editor opens nothing.
#pragma once

#include <QDialog>

#include "shell/vdShell_0E.h"

class QListWidget;
class QPushButton;
class QTreeWidget;
class dmsBodyClassic;
class dmsPassport;

namespace vddesk {

class BodyWorkerDialog : public QDialog, public BroadcastListener {
    Q_OBJECT
public:
    static BodyWorkerDialog* Instance();
    ~BodyWorkerDialog() override;

    QTreeWidget* bodies() const { return tree_; }
    QListWidget* fixed() const { return list_; }
    QPushButton* detachButton() const { return detach_; }
    // The object of the tree's current item.
    dmsPassport* SelectedBody() const;
    void SelectBody(dmsPassport* body);
    // Fixes the picked object on the selected body after the checks; false when refused.
    bool Pick(dmsPassport* picked);
    // Detaches the selected objects of the list, from the last to the first.
    void DetachSelected();

    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend int OpenBodyWorkerDialog(dmsPassport* initObject);
    BodyWorkerDialog();
    void FillBodies();
    void FillFixed();
    void End();
    // The steps of Pick. Whether the object and every named object under it can be fixed on the body ((0,40)),
    // and it is not on the body yet ((4,85)) and may be referenced.
    bool MayFix(dmsPassport* picked, dmsPassport* bodyObject, dmsBodyClassic& body);
    // Takes the object off the body it was on, once the user agrees; refused for the same body ((4,85)), with an
    // alias under it ((5,97)), or for an internal object outside a list or structure or an alias on no body ((4,9)).
    bool LeaveFormerPlace(dmsPassport* picked, dmsPassport* bodyObject, dmsBodyClassic& body, dmsPassport* previous);
    // Checks the object on its new body and tells the frame; on failure it goes back onto the previous body.
    bool SettleOnBody(dmsPassport* picked, dmsBodyClassic& body, dmsPassport* previous);

    QTreeWidget* tree_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* detach_ = nullptr;
    bool syncing_ = false;
    bool ended_ = false;
};

// Frame command 1413 and the object editor: opens the dialog (only one; not without a ready model; closed
// at once while the model is fixed). Answers 0.
int OpenBodyWorkerDialog(dmsPassport* initObject);
// Whether the body worker can work on the object: a body that objects can be fixed on (a node of a flexible
// body, for one, holds none).
bool MayBeWorkedOn(dmsPassport* body);
// Takes the object off the body it is fixed on; (4,102) when that fails.
bool DetachFromBody(dmsPassport* object);

}  // namespace vddesk
