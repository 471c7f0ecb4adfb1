// The dialog of a list given by enumeration: one of five ways of defining it (objects, pairs of objects, pairs of
// scalars, pairs of a scalar and a function, a matrix of dimensionless variables), the items in a table, and on
// "Да" a new item list and element-type flag in the list's two slots, checked and committed as one change.
#pragma once

#include <QPointer>
#include <QString>

#include <string>
#include <vector>

#include "PrePostUI/dlgs/Dialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QToolButton;
class dmsList;
class dmsPassport;

namespace vd::window {

class ElemsModel;
class MatrixModel;
class PairsModelCustom;
class TableModel;
class TextDelegate;

// What a list dialog offers for picking: the type, and for pairs the two member types (1 any, 1053 pairs).
struct ListPickTypes {
    int type = 1;
    int first = 1;
    int second = 1;
};
// The filter the reference book applies: the conditions of the list dialog that asked last.
bool listPickFilter(dmsPassport* object);

class ListDialog : public Dialog {
    Q_OBJECT
public:
    enum Method { Objects = 0, ObjectPairs, ScalarPairs, ScalarFunctionPairs, Matrix };

    ListDialog(dmsPassport* list, QWidget* parent);
    ~ListDialog() override;

    int methodIndex() const { return methodIndex_; }
    QLineEdit* nameField() const { return name_; }
    QComboBox* methodBox() const { return method_; }
    QComboBox* typeBox() const { return type_; }
    QComboBox* firstTypeBox() const { return type1_; }
    QComboBox* secondTypeBox() const { return type2_; }
    QLineEdit* firstUnits() const { return units1_; }
    QLineEdit* secondUnits() const { return units2_; }
    QSpinBox* columnsBox() const { return columns_; }
    QRadioButton* byRows() const { return byRows_; }
    QRadioButton* byColumns() const { return byColumns_; }
    QRadioButton* viewMode() const { return view_; }
    QRadioButton* editMode() const { return edit_; }
    QTableView* elementsView() const { return objView_; }
    QTableView* pairsView() const { return pairView_; }
    QTableView* matrixView() const { return matrixView_; }
    ElemsModel* elements() const { return elems_; }
    PairsModelCustom* pairs() const { return pairs_; }
    MatrixModel* matrix() const { return matrix_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }
    const ListPickTypes& pickTypes() const { return pick_; }
    dmsPassport* list() const { return list_; }

signals:
    void listCreationFinished(dmsPassport* list, int result);

public slots:
    void done(int result) override;
    void accept() override;
    void reject() override;
    void showPlainScalars();
    void showScalars();
    void pickObject(dmsPassport* p_object);
    void changeFormByMethod(int index);
    void changeFilterByType();
    void upRow();
    void downRow();
    void addRow();
    void removeRow();
    void formMatrix(int columnCount);
    void changeRowCount(int count);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void openHelp() override;

private:
    void buildForm();
    void fillTypeBoxes();
    void loadList();
    void requestObjects();
    void sendPickFilter(int typeCode);
    int elementType() const;
    dmsList* buildList();
    bool putListItem(dmsPassport* owner, const QString& text, int slot, int expectedType);
    TableModel* currentModel() const;
    QTableView* currentView() const;
    TextDelegate* currentDelegate() const;
    void rollBack();
    void fail();

    QLineEdit* name_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QLabel* unitsLabel_ = nullptr;
    QLabel* columnsLabel_ = nullptr;
    QLabel* functionLabel_ = nullptr;
    QLabel* unitsFunctionLabel_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* type1_ = nullptr;
    QComboBox* type2_ = nullptr;
    QLineEdit* units1_ = nullptr;
    QLineEdit* units2_ = nullptr;
    QLineEdit* function_ = nullptr;
    QSpinBox* columns_ = nullptr;
    QGroupBox* comp_ = nullptr;
    QGroupBox* mode_ = nullptr;
    QRadioButton* byRows_ = nullptr;
    QRadioButton* byColumns_ = nullptr;
    QRadioButton* view_ = nullptr;
    QRadioButton* edit_ = nullptr;
    QTableView* objView_ = nullptr;
    QTableView* pairView_ = nullptr;
    QTableView* matrixView_ = nullptr;
    QWidget* editBar_ = nullptr;
    QPushButton* accept_ = nullptr;
    QPushButton* cancel_ = nullptr;

    ElemsModel* elems_ = nullptr;
    PairsModelCustom* pairs_ = nullptr;
    MatrixModel* matrix_ = nullptr;
    TextDelegate* elemsDelegate_ = nullptr;
    TextDelegate* pairsDelegate_ = nullptr;
    TextDelegate* matrixDelegate_ = nullptr;

    dmsPassport* list_ = nullptr;
    EditingSnapshot snapshot_;
    // The snapshot loses the objects deleted while the dialog is open.
    SnapshotWatch snapshotWatch_{snapshot_};
    // Slot 0 held an item list at opening: "Отмена" rolls the list back; otherwise it was made for this dialog and
    // "Отмена" deletes it.
    bool heldItemsAtOpen_ = false;
    int methodIndex_ = 0;
    std::vector<QString> matrixItems_;
    int lastColumnCount_ = 1;
    bool nested_ = false;
    bool ended_ = false;
    // Closes the dialog, writing and deleting nothing, when the list is deleted or its project closes.
    EditedObjectWatch watch_{[this] { return ended_ ? nullptr : list_; },
                             [this] {
                                 list_ = nullptr;
                                 done(QDialog::Rejected);
                             }};
    ListPickTypes pick_;
    std::vector<dmsPassport*> keptPairs_;
};

}  // namespace vd::window
