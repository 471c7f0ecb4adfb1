// The older widgets' table of cells that know what their text means: a name, a unit in brackets, a reference to
// a model object (with a "..." button that opens "Выбор объекта"), a plain value or a parameter name. An invalid
// cell turns red and keeps its text; its owner decides what that means.
#pragma once

#include <QTableWidget>

#include <string>
#include <vector>

#include "mechanics/sensors/ListItemServices.h"

class QPushButton;

namespace vd::window {

struct ObjectCaption;

class dmsListItemQt : public QTableWidgetItem, public dmsListItem {
public:
    explicit dmsListItemQt(int kind);

    bool CheckUnit(const std::string& text, dmsPassport* object) override;
    dmsPassport* FindObject(const std::string& text, dmsPassport* scope) override;
    bool CheckName(const std::string& text) override;
    void ShowText(const std::string& text) override;

    // The cells that follow this one (a unit cell after an object-reference cell); not owned.
    std::vector<dmsListItem*> linked;
};

// The maker the list-item factory hook takes.
dmsListItem* CreateListItemQt(int kind);
// While set, every variable a cell makes from typed text (a nameless one) is appended to the list, so that
// the dialog that owns the cells can remove them when its edit is cancelled.
void SetCreatedObjectSink(std::vector<dmsPassport*>* sink);

// Red background (the normal one remembered), and the hidden page that holds the table brought forward.
void MarkItemInvalid(QTableWidgetItem* cell);
// The object's full name, icon and tool tip shown in the cell, which now refers to it.
void ShowObjectInItem(dmsListItemQt* cell, dmsPassport* object);

class dmsTableQt : public QTableWidget {
    Q_OBJECT
public:
    dmsTableQt(int columns, QWidget* parent);

    void SetColumnTitles(const std::vector<std::string>& titles);
    int RowCount() const { return rowCount(); }
    void AddRow(const std::vector<dmsListItem*>& cells);
    void GetSelectedRows(std::vector<dmsListItem*>& cells) const;
    void GetAllItems(std::vector<dmsListItem*>& cells) const;
    void DeleteSelectedRows();
    void DeleteAllRows();

    QPushButton* selectButton() const { return button_; }

    int columnCount_ = 0;
    std::vector<bool> editable;
    std::vector<int> columnKinds;
    bool addingRow = false;
    dmsPassport* scope = nullptr;
    int selectKind = 1;
    int selectLevel = -1;

public slots:
    void delSelectedRow() { DeleteSelectedRows(); }
    void delAllRow() { DeleteAllRows(); }
    void myItemChanged(QTableWidgetItem* cell);
    void myItemActivated(QTableWidgetItem* cell);
    void delSelButton();
    void dlgSelectObj();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* button_ = nullptr;
    dmsListItemQt* buttonCell_ = nullptr;
};

}  // namespace vd::window
