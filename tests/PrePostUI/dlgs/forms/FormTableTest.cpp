// The form table model with its header row, the column delegate and the table listener's row buttons.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include "PrePostUI/dlgs/forms/FormTable.h"
#include "PrePostUI/dlgs/forms/FormWidgets.h"

namespace {

using namespace vd::window;

// The application is made on the first call and never deleted, so the tests share one. argc and
// argv are static because QApplication keeps references to them for as long as it lives.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A model with one column of each sort: column 0 offers fixed items and has no units, column 1
// takes free values and has two units. No value rows exist until a test appends them.
struct Table {
    Table()
    {
        App();
        TableColumn combo;
        combo.kind = 1;
        combo.title = "Тип";
        combo.items = {"А", "Б", "В"};
        TableColumn value;
        value.title = "Значение";
        value.units = {"м", "мм"};
        model.appendColumn(combo);
        model.appendColumn(value);
    }
    // Each new row gets its own number as text in column 1, so after moves the text still tells
    // where a row started. Column 0 stays empty.
    void fill(int rows)
    {
        for (int i = 0; i < rows; ++i) {
            const int r = model.appendRow();
            model.setData(model.index(r, 1), QString::number(r));
        }
    }
    ModelTableWidget model;
};

TEST(FormTable, TheHeaderRowShowsTitlesAndUnitsInBoldOnGreyAndCannotBeSelected)
{
    Table t;
    // The header is row 0 of the model itself, so an empty table counts one row and values start
    // at row 1.
    ASSERT_EQ(t.model.rowCount(), 1);
    const QModelIndex title = t.model.index(0, 0);
    const QModelIndex unit = t.model.index(0, 1);
    EXPECT_EQ(title.data().toString(), "Тип");
    EXPECT_EQ(unit.data().toString(), "Значение [м]");
    EXPECT_EQ(title.data(Qt::FontRole).value<QFont>().weight(), QFont::Bold);
    EXPECT_EQ(t.model.index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 240, 240));
    // A header cell can be edited only if its column has units, since editing it means choosing
    // the unit.
    EXPECT_EQ(t.model.flags(title), Qt::ItemIsEnabled);
    EXPECT_EQ(t.model.flags(unit), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    EXPECT_FALSE(t.model.headerData(0, Qt::Vertical).isValid());
    // Choosing the second unit stores its index; a unit outside the list is refused.
    EXPECT_TRUE(t.model.setData(unit, 1));
    EXPECT_EQ(t.model.columns()[1].unitIndex, 1);
    EXPECT_EQ(unit.data().toString(), "Значение [мм]");
    // With two units the valid indexes are 0 and 1. The title cell at column 0 has no units, so
    // even index 1 is refused there. Neither refusal disturbs the unit chosen before.
    EXPECT_FALSE(t.model.setData(unit, 2));
    EXPECT_FALSE(t.model.setData(title, 1));
    EXPECT_EQ(t.model.columns()[1].unitIndex, 1);
    // A new row is empty; its number is its model row; a value row is bold-free and selectable.
    const int r = t.model.appendRow();
    EXPECT_EQ(r, 1);
    EXPECT_EQ(t.model.headerData(1, Qt::Vertical).toInt(), 1);
    // An empty item cell gives an empty string, while an empty free cell gives an invalid variant.
    EXPECT_EQ(t.model.index(1, 0).data().toString(), "");
    EXPECT_FALSE(t.model.index(1, 1).data().isValid());
    EXPECT_TRUE(t.model.flags(t.model.index(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_EQ(t.model.index(1, 0).data(Qt::FontRole).value<QFont>().weight(), QFont::Normal);
    // The third item stores 3 and shows its text; its edit value is 2.
    EXPECT_TRUE(t.model.setData(t.model.index(1, 0), 2));
    // The stored number is the item's index plus one: editing with 2 stores 3, and the edit role
    // takes the one off again.
    EXPECT_EQ(t.model.columns()[0].values[0].toInt(), 3);
    EXPECT_EQ(t.model.index(1, 0).data().toString(), "В");
    EXPECT_EQ(t.model.index(1, 0).data(Qt::EditRole).toInt(), 2);
    // A role other than the edit role is refused.
    EXPECT_FALSE(t.model.setData(t.model.index(1, 0), 1, Qt::ToolTipRole));
}

TEST(FormTable, RowsMoveAndGoTogether)
{
    Table t;
    t.fill(4);
    // Rows 2 and 3 move as a block: the row below them, 4, goes above, so 1,2,3,4 becomes 1,4,2,3.
    // The returned indexes give the new places, 3 and 4, in the order passed.
    const QModelIndexList moved = t.model.moveRowsDown({t.model.index(2, 0), t.model.index(3, 0)});
    QStringList values;
    for (int r = 1; r <= 4; ++r)
        values << t.model.index(r, 1).data().toString();
    EXPECT_EQ(values.join(","), "1,4,2,3");
    ASSERT_EQ(moved.size(), 2);
    EXPECT_EQ(moved[0].row(), 3);
    EXPECT_EQ(moved[1].row(), 4);
    // Up with the first value row, down with the last: nothing moves.
    EXPECT_EQ(t.model.moveRowsUp({t.model.index(1, 0), t.model.index(3, 0)})[0].row(), 1);
    EXPECT_EQ(t.model.moveRowsDown({t.model.index(4, 0)})[0].row(), 4);
    EXPECT_EQ(t.model.index(4, 1).data().toString(), "3");
    // An index in any column stands for its whole row. Row 4 holds "3" here and changes places
    // with the "2" above it.
    EXPECT_EQ(t.model.moveRowsUp({t.model.index(4, 1)})[0].row(), 3);
    EXPECT_EQ(t.model.index(3, 1).data().toString(), "3");
    // Removing rows 3 and 4 returns 2; removing row 1 or 2 returns 1; nothing returns -1.
    EXPECT_EQ(t.model.removeRows({t.model.index(3, 0), t.model.index(4, 0)}), 2);
    EXPECT_EQ(t.model.rowCount(), 3);
    EXPECT_EQ(t.model.removeRows({t.model.index(2, 0)}), 1);
    EXPECT_EQ(t.model.removeRows({}), -1);
    // The result is the row above the first removed one, but at least 1. Here only the header is
    // left, so 1 is no longer an existing row and a caller has to check it against rowCount.
    EXPECT_EQ(t.model.removeRows({t.model.index(1, 0)}), 1);
    EXPECT_EQ(t.model.rowCount(), 1);
}

TEST(FormTable, TheDelegateGivesCombosForUnitsAndItems)
{
    Table t;
    t.fill(1);
    TableColumnDelegate delegate;
    QWidget parent;
    QStyleOptionViewItem option;
    // Two sorts of cell get a combo: the header cell of a column with units and a value cell of a
    // column with items.
    EXPECT_TRUE(TableColumnDelegate::isComboCell(t.model.index(0, 1)));
    EXPECT_TRUE(TableColumnDelegate::isComboCell(t.model.index(1, 0)));
    EXPECT_FALSE(TableColumnDelegate::isComboCell(t.model.index(0, 0)));
    EXPECT_FALSE(TableColumnDelegate::isComboCell(t.model.index(1, 1)));
    auto* units = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, t.model.index(0, 1)));
    ASSERT_NE(units, nullptr);
    ASSERT_EQ(units->count(), 2);
    // The entries carry the whole header text, title and unit, and not the unit alone.
    EXPECT_EQ(units->itemText(1), "Значение [мм]");
    units->setCurrentIndex(1);
    delegate.setModelData(units, &t.model, t.model.index(0, 1));
    EXPECT_EQ(t.model.columns()[1].unitIndex, 1);
    auto* items = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, t.model.index(1, 0)));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->count(), 3);
    items->setCurrentIndex(1);
    delegate.setModelData(items, &t.model, t.model.index(1, 0));
    EXPECT_EQ(t.model.index(1, 0).data().toString(), "Б");
    delegate.setEditorData(items, t.model.index(1, 0));
    EXPECT_EQ(items->currentIndex(), 1);
    auto* free = delegate.createEditor(&parent, option, t.model.index(1, 1));
    EXPECT_EQ(qobject_cast<QComboBox*>(free), nullptr);
    EXPECT_NE(free, nullptr);
}

TEST(FormTable, TheListenerReplacesItsPlaceholderAndDrivesTheRows)
{
    App();
    QWidget form;
    auto* grid = new QGridLayout(&form);
    auto* placeholder = new QTableView(&form);
    placeholder->setObjectName("xs_table");
    // The property has to be set before the listener is constructed, as its columns are expected
    // right after that. The unquoted list gives two units, with the blank after the comma dropped.
    placeholder->setProperty("columns_description", "title=Длина,object=xs,unit=[м, мм]");
    grid->addWidget(placeholder, 0, 0);
    auto* listener = new TableWidgetListener(placeholder);
    // The listener's parent is the widget that now holds the placeholder's grid cell, with the
    // view and the buttons inside it.
    EXPECT_EQ(grid->itemAtPosition(0, 0)->widget(), listener->parent());
    EXPECT_TRUE(listener->view->horizontalHeader()->isHidden());
    ASSERT_EQ(listener->model->columnCount(), 1);
    EXPECT_EQ(listener->model->columns()[0].units, (std::vector<QString>{"м", "мм"}));
    // The buttons are addressed by position: 0 adds a row, 1 moves up, 2 moves down, 3 removes.
    auto buttons = static_cast<QWidget*>(listener->parent())->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 4);
    EXPECT_EQ(buttons[0]->toolTip(), "Добавить скаляр");
    EXPECT_EQ(buttons[0]->size(), QSize(26, 26));
    for (int i = 0; i < 3; ++i)
        buttons[0]->click();
    // Three added rows and the header make 4, and the row added last is the selected one.
    EXPECT_EQ(listener->model->rowCount(), 4);
    EXPECT_EQ(listener->selection->selectedRows().front().row(), 3);
    // Up with the first value row keeps the selection where it is.
    listener->view->selectRow(1);
    buttons[1]->click();
    ASSERT_EQ(listener->selection->selectedRows().size(), 1);
    EXPECT_EQ(listener->selection->selectedRows().front().row(), 1);
    buttons[2]->click();
    EXPECT_EQ(listener->selection->selectedRows().front().row(), 2);
    // Removing row 2 selects the row above it, so the next click would act on row 1.
    buttons[3]->click();
    EXPECT_EQ(listener->model->rowCount(), 3);
    EXPECT_EQ(listener->selection->selectedRows().front().row(), 1);
    // The header row never takes the selection.
    listener->view->selectRow(0);
    // Row 0 lacks the selectable flag, so selecting it drops the old selection and adds nothing.
    // The remove button then has no rows to act on and the count stays at 3.
    EXPECT_TRUE(listener->selection->selectedRows().isEmpty());
    buttons[3]->click();
    EXPECT_EQ(listener->model->rowCount(), 3);
    // Removing the only value row selects nothing.
    listener->model->removeRows({listener->model->index(2, 0)});
    listener->view->selectRow(1);
    buttons[3]->click();
    EXPECT_EQ(listener->model->rowCount(), 1);
    EXPECT_TRUE(listener->selection->selectedRows().isEmpty());
}

}  // namespace
