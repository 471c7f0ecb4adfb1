// The row functions of the command dialogs on real table views over the string list model, and the list model's
// own contract.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/tables/ComboDelegate.h"
#include "PrePostUI/dlgs/tables/ModelString.h"
#include "PrePostUI/dlgs/tables/NameListModels.h"

namespace {

using namespace vd::window;

// Runs the row functions on a shown view over a five-row string list, then on other models whose
// rules differ. A test places a selection and a current row, calls a row function, and reads back
// the texts, the selected rows and the current row. Fatal model testers watch the list models, so
// a wrongly announced change aborts the run. The editor tests send real key and combo events and
// need the view to be visible. The last test covers lists that store positions into a set of
// names, where a row is a number and the name is only its display.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class RowFunctions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override
    {
        App();
        // The view is passed to the constructor and no test deletes the model, so the fixture
        // keeps a plain pointer.
        model = new ModelString(&view, QStringLiteral("Значение"));
        tester =
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        setupTableView(&view, model);
        model->setTexts({"a", "b", "c", "d", "e"});
        // A visible view with a real size has cells with geometry, which the typing test needs to
        // open an editor.
        view.resize(300, 300);
        view.show();
    }
    QStringList Texts() const
    {
        QStringList out;
        for (const QString& t : model->texts())
            out << t;
        return out;
    }
    // The selection model promises no order, so the rows are sorted before they are compared.
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        for (const QModelIndex& i : view.selectionModel()->selectedRows(0))
            rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void Select(std::initializer_list<int> rows, int current)
    {
        // clearSelection leaves the current index alone; the last line of this helper then sets
        // it, with NoUpdate so the selection survives.
        view.selectionModel()->clearSelection();
        for (int r : rows)
            view.selectionModel()->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.selectionModel()->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
    }

    // Members are destroyed in reverse order, so the tester goes before the view.
    QTableView view;
    ModelString* model = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(RowFunctions, RemoveKeepsOrderAndPlacesTheCurrentRow)
{
    Select({1, 3}, 3);
    removeTableRows(&view);
    EXPECT_EQ(Texts(), (QStringList{"a", "c", "e"}));
    // Current becomes the smallest removed row, 1, which now holds "c", and that row alone is
    // selected.
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1}));

    model->setTexts({"a", "b", "c", "d", "e"});
    // The smallest removed row is 3, but only rows 0 to 2 remain, so the current row is cut back
    // to 2.
    Select({3, 4}, 4);
    removeTableRows(&view);
    EXPECT_EQ(Texts(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(view.currentIndex().row(), 2);  // the new last row

    Select({0, 1, 2}, 0);
    removeTableRows(&view);
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    // With no rows left there is no row to fall back to, so the current index must be invalid, not
    // stale.
    EXPECT_FALSE(view.currentIndex().isValid());

    // Nothing selected: nothing removed.
    model->setTexts({"a", "b"});
    // Unlike clearSelection, clear also drops the current index, so no row is left for the
    // function to act on.
    view.selectionModel()->clear();
    removeTableRows(&view);
    EXPECT_EQ(Texts(), (QStringList{"a", "b"}));
}

TEST_F(RowFunctions, MoveFollowsTheRowsAndStopsAtTheEdges)
{
    // The block "b", "c" passes over "a" and the current row follows its text from 2 to 1. The
    // block then touches row 0, which makes the next call a no-op.
    Select({1, 2}, 2);
    moveTableRowsUp(&view);
    EXPECT_EQ(Texts(), (QStringList{"b", "c", "a", "d", "e"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    EXPECT_EQ(view.currentIndex().row(), 1);
    // Touching the edge: nothing moves.
    moveTableRowsUp(&view);
    EXPECT_EQ(Texts(), (QStringList{"b", "c", "a", "d", "e"}));
    Select({4}, 4);
    moveTableRowsDown(&view);
    EXPECT_EQ(Texts(), (QStringList{"b", "c", "a", "d", "e"}));
    // Separate rows each swap with their own upper neighbour: in b c a d e, "c" and "d" step up,
    // giving c b d a e.
    Select({1, 3}, 1);
    moveTableRowsUp(&view);
    EXPECT_EQ(Texts(), (QStringList{"c", "b", "d", "a", "e"}));
    // The exact reverse: the same two texts, now at 0 and 2, step down and restore the earlier
    // order.
    Select({0, 2}, 0);
    moveTableRowsDown(&view);
    EXPECT_EQ(Texts(), (QStringList{"b", "c", "a", "d", "e"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 3}));
}

TEST_F(RowFunctions, AReadOnlyModelIgnoresEveryRowOperation)
{
    model->setEditable(false);
    appendTableRow(&view);
    EXPECT_EQ(model->rowCount(), 5);
    // A refused append must not move the current row either.
    EXPECT_FALSE(view.currentIndex().isValid());
    Select({1}, 1);
    removeTableRows(&view);
    moveTableRowsUp(&view);
    EXPECT_EQ(Texts(), (QStringList{"a", "b", "c", "d", "e"}));
    // The editable flag is gone, but the cells can still be selected, so texts stay reachable in a
    // read-only list.
    EXPECT_EQ(model->flags(model->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model->data(model->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 240, 240));
    EXPECT_EQ(model->data(model->index(0, 0), Qt::ForegroundRole).value<QBrush>().color(), QColor(160, 160, 160));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(160, 160, 160));

    model->setEditable(true);
    // An editable list returns no brush at all, so the view's own colours apply.
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::BackgroundRole).isValid());
    appendTableRow(&view);
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(view.currentIndex().row(), 5);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{5}));
    EXPECT_EQ(model->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("3"));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Значение"));
    // Column 1 lies outside the list, and a tooltip is not a value to store; both calls fail and
    // leave "a" in place.
    EXPECT_FALSE(model->setData(model->index(0, 1), "x", Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(0, 0), "x", Qt::ToolTipRole));
    EXPECT_EQ(Texts().front(), QStringLiteral("a"));
}

TEST_F(RowFunctions, TwoCellsOfOneRowBecomeTheRow)
{
    QStandardItemModel wide(3, 3);
    QTableView table;
    setupTableView(&table, &wide);
    table.selectionModel()->select(wide.index(1, 0), QItemSelectionModel::Select);
    // A single cell may be a click meant for that cell, so the selection grows to the row only
    // from two cells on.
    extendSelectionToRows(&table);  // one cell: nothing
    EXPECT_EQ(table.selectionModel()->selectedIndexes().size(), 1);
    table.selectionModel()->select(wide.index(1, 2), QItemSelectionModel::Select);
    extendSelectionToRows(&table);
    // Cells 0 and 2 of row 1 were selected; cell 1 is added, which makes three.
    EXPECT_EQ(table.selectionModel()->selectedIndexes().size(), 3);
    EXPECT_TRUE(table.selectionModel()->isRowSelected(1, QModelIndex()));
    // The comparison is exact, so merely moving the current cell does not start editing.
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    EXPECT_TRUE(table.horizontalHeader()->stretchLastSection());
}

TEST_F(RowFunctions, TypedTextIsCommittedAndEscapeCancels)
{
    // Keyboard focus needs an active window, so this comes before setFocus.
    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model->index(1, 0));
    // The key that opens the editor is also its first character: "x" followed by "yz" stores
    // "xyz", replacing the old text.
    QTest::keyClick(&view, 'x');  // any key starts editing
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "yz");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits from the event loop
    EXPECT_EQ(model->texts()[1], QStringLiteral("xyz")) << Texts().join(",").toStdString();
    view.setCurrentIndex(model->index(2, 0));
    QTest::keyClick(&view, 'q');
    editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // Escape throws away the typed "q", so the model keeps "c".
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(model->texts()[2], QStringLiteral("c"));
}

TEST_F(RowFunctions, TheComboEditorStoresThePosition)
{
    QStandardItemModel kinds(2, 2);
    // The cell holds a position in the choice list, not a text: 1 opens the editor on the second
    // entry.
    kinds.setData(kinds.index(0, 1), 1, Qt::EditRole);
    QTableView table;
    setupTableView(&table, &kinds);
    setComboDelegate(&table, 1, {"Конечное значение", "Суммарное приращение", "Третий"});
    table.show();
    table.edit(kinds.index(0, 1));
    auto* combo = table.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->geometry(), table.visualRect(kinds.index(0, 1)));
    combo->setCurrentIndex(2);
    // Changing the index from code does not emit activated, which Qt reserves for the user's
    // choice; the test emits it so the delegate stores 2.
    emit combo->activated(2);
    EXPECT_EQ(kinds.data(kinds.index(0, 1), Qt::EditRole).toInt(), 2);
    QLabel plain;
    plain.setProperty("flag", true);
    plain.setProperty("text", QStringLiteral("t"));
    plain.setProperty("number", 5);
    EXPECT_TRUE(boolProperty(&plain, "flag"));
    // The helpers go by the stored type: 5 is not taken as true, nor turned into the text "5",
    // though QVariant could convert it both ways.
    EXPECT_FALSE(boolProperty(&plain, "number"));
    EXPECT_EQ(stringProperty(&plain, "text"), QStringLiteral("t"));
    EXPECT_TRUE(stringProperty(&plain, "number").isEmpty());
}

TEST_F(RowFunctions, NameListsKeepTheChosenCandidates)
{
    QTableView left, right;
    auto* candidates = new ModelList(&left);
    auto* chosen = new ModelList(&right);
    QAbstractItemModelTester leftTester(candidates, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester rightTester(chosen, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QStringList names = {"r0", "r1", "r2"};
    // Names go in before rows, because a row is a position in the names and has no meaning without
    // them.
    candidates->setNames(names);
    chosen->setNames(names);
    candidates->setRows({0, 1, 2});
    setupTableView(&left, candidates);
    setupTableView(&right, chosen);
    // The same candidate chosen twice stays twice; rows go in ascending order.
    chosen->appendRows({candidates->index(2, 0), candidates->index(0, 0)});
    chosen->appendRows({candidates->index(2, 0)});
    EXPECT_EQ(chosen->rows(), (std::vector<int>{0, 2, 2}));
    // The display role translates the position into its name, while the edit role gives the bare
    // number.
    EXPECT_EQ(chosen->data(chosen->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("r2"));
    EXPECT_EQ(chosen->data(chosen->index(1, 0), Qt::EditRole).toInt(), 2);
    EXPECT_FALSE(chosen->setData(chosen->index(3, 0), 1, Qt::EditRole));  // outside the list
    EXPECT_FALSE(chosen->setData(chosen->index(0, 0), 7, Qt::EditRole));  // not a name
    EXPECT_TRUE(chosen->setData(chosen->index(0, 0), 1, Qt::EditRole));
    // 33 is selectable (1) plus enabled (32); allowing cell edits adds editable (2), which gives
    // 35.
    EXPECT_EQ(int(chosen->flags(chosen->index(0, 0))), 33);
    chosen->setCellsEditable(true);
    EXPECT_EQ(int(chosen->flags(chosen->index(0, 0))), 35);
    appendTableRow(&right);  // a name list takes no empty rows
    EXPECT_EQ(chosen->rowCount(), 3);
    right.selectionModel()->select(chosen->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    right.selectionModel()->setCurrentIndex(chosen->index(1, 0), QItemSelectionModel::NoUpdate);
    // The rows are 1, 2, 2 after the edit above. Moving row 1 up gives 2, 1, 2, so a move may
    // break the ascending order that appendRows produces.
    moveTableRowsUp(&right);
    EXPECT_EQ(chosen->rows(), (std::vector<int>{2, 1, 2}));

    QTableView objectsView;
    auto* objects = new ModelObjects(&objectsView, QStringLiteral("Имя косимуляции"));
    QAbstractItemModelTester objectsTester(objects, QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::vector<ObjectRow> rows(1);
    rows[0].fullName = QStringLiteral("fv");
    objects->setRows(rows);
    // setRows takes the contents over and leaves the caller's vector empty, so it must not be read
    // afterwards.
    EXPECT_TRUE(rows.empty());
    // -1 says no row was added; these rows stand for objects and cannot start out blank.
    EXPECT_EQ(objects->appendEmptyRow(), -1);
    EXPECT_EQ(int(objects->flags(objects->index(0, 0))), 33);
    objects->setEditable(false);
    EXPECT_EQ(objects->data(objects->index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 240, 240));
    QModelIndex current = objects->index(0, 0);
    QModelIndexList selection{current};
    // A read-only model ignores the call, so the same index and selection are still usable for the
    // second one.
    objects->removeSelectedRows(current, selection);
    EXPECT_EQ(objects->rowCount(), 1);
    objects->setEditable(true);
    objects->removeSelectedRows(current, selection);
    EXPECT_EQ(objects->rowCount(), 0);
    // The caller's index is reset by the call, since it would otherwise name a row that no longer
    // exists.
    EXPECT_FALSE(current.isValid());
    EXPECT_EQ(objects->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Имя косимуляции"));
}

}  // namespace
