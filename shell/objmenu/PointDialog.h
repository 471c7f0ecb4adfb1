// The point dialog of a piece-line function ("PAIR_XY"): the points as rows (#, x, y) typed into cells, a unit
// field per axis that a plain number takes, the name, the method flag and the formal-parameter state. Edits go
// to a list of its own; the function's list is replaced at OK and comes back on Cancel.
#pragma once

#include <string>
#include <vector>

#include <QDialog>
#include <QPoint>

#include "base/Unit.h"
#include "shell/desktop/CellEditor.h"
#include "shell/vdShell_0E.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class dmsPassport;

namespace objmenu {

struct PointDialogRequest {
    dmsPassport* function = nullptr;
    bool editable = true;
};

// The in-place cell input of the point list (the object editor's cell editor, installed at start-up).
using PointCellInput = int (*)(QTableWidget* table, const std::vector<int>& kinds, bool notifyParent,
                               std::string* cellText, int restriction, QPoint screenPoint);
void SetPointCellInput(PointCellInput input);

// The dialog is one of the frame's listener windows while it is open.
class PointDialog : public QDialog, public vddesk::InlineCellParent, public BroadcastListener {
public:
    PointDialog(PointDialogRequest& request, QWidget* parent = nullptr);
    ~PointDialog() override;

    // 6055 (the method menu's answer, wParam the method code): the method field shows "[system]" for 1, else the
    // code's keyword.
    void OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam) override;

    QTableWidget* list() const { return list_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* unitField(int axis) const { return axis == 1 ? xUnit_ : yUnit_; }
    QCheckBox* ownMethod() const { return ownMethod_; }
    QLineEdit* methodText() const { return methodText_; }
    bool UnitKnown(int axis) const { return axis == 1 ? xKnown_ : yKnown_; }

    // Rows: one per pair (column 1 and 2 the texts of its x and y), or empty.
    int AddPointRow(dmsPassport* pair);
    void DuplicatePointRow(int row);
    void AddEmptyRow();
    void DeleteSelectedRows();
    // Orders the rows as the function would order their points, without touching the function.
    bool OrderRows();

    // Both unit fields parsed in turn; the first that does not parse leaves its axis without a unit.
    bool ReadPointUnits();
    // The rows as pairs of the holder's list; the holder and the function are then checked.
    bool ApplyPointRows(dmsPassport* holder, dmsPassport* function);

    // A value typed into a cell (the cell editor's commit notice).
    void OnInlineCellCommit(int row, int column, vddesk::InlineCellText& record) override;

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ParseUnitOnLeave(int axis);
    void ClickCell(QPoint globalPoint);
    std::string ReducedUnitText(int axis) const;
    dmsPassport* LookUpValue(const std::string& text, const std::string& unitText, int limit, bool& made);

    PointDialogRequest& request_;
    dmsPassport* function_;
    QTableWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* xUnit_ = nullptr;
    QLineEdit* yUnit_ = nullptr;
    QLineEdit* methodText_ = nullptr;
    QCheckBox* ownMethod_ = nullptr;
    QPushButton* methodMenu_ = nullptr;
    QPushButton* unitMenu_ = nullptr;
    QCheckBox* parameter_ = nullptr;
    Unit xUnitValue_;
    Unit yUnitValue_;
    bool xKnown_ = false;
    bool yKnown_ = false;
};

// The edit operation of a piece-line function: the model-editing commands are greyed and the modal flag set
// while "PAIR_XY" runs; 6039 (1021, the function's ordinal) before and (1, -1) after. True after a confirmed
// change (6038 broadcast) and after OK without a change; false on Cancel and when viewed only.
bool EditPieceLine(dmsPassport* function);
bool EditPieceLineFunction(dmsPassport* function);

}  // namespace objmenu
