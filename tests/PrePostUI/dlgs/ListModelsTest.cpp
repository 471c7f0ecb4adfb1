// The settings dialogs' tables: the row store's notifications, validation texts, sensor checks and picks, and the
// row operations of the views over them.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>

#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "PrePostUI/dlgs/tables/MatrixModels.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// Drives the settings tables through real Qt views: a test builds a view, attaches a model with
// Make, changes rows through the model or the view's row functions, then compares rows, signals
// and texts. The fixture reads a small model holding a scalar in metres, a dimensionless scalar
// and a sensor, and names typed or picked into cells are looked up there through the store. A
// model tester in fatal mode watches the models Make creates, so a wrongly announced row change
// aborts the run even where no expectation covers it. The application object has to exist before
// the first widget, so the suite set-up creates it.
QApplication& App()
{
    // QApplication keeps a reference to argc and reads argv during its whole life, so these must
    // outlive the call; locals on the stack would dangle.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class ListModels : public CommandTest {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base one of the same name, so the base set-up runs only
        // because it is called here.
        CommandTest::SetUpTestSuite();
        App();
    }
    void SetUp() override
    {
        CommandTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a half-read
        // model; the last message is printed as the reason.
        ASSERT_EQ(Read("scalar len = 2[m];\nscalar k = 0.5;\nsensor ramp = time * 1 [m/s];\n"), 0) << Last();
        flushMessages();
    }
    // Attaches the tester before the view is set up, so it also sees whatever the set-up does to
    // the model. The testers belong to the fixture and therefore outlive the views, which are
    // locals of the test bodies.
    template <class Model>
    Model* Make(QTableView& view)
    {
        auto* model = new Model(&view);
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        setupSettingsTable(&view, model);
        return model;
    }
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(ListModels, RowSetsAnnounceWhatTheyChange)
{
    QTableView view;
    auto* model = Make<ElemsModel>(view);
    // For rowsInserted and rowsRemoved, argument 0 is the parent and arguments 1 and 2 are the
    // first and last row, both inclusive.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    model->setRows({"a", "b"});  // 0 -> 2: two rows inserted, nothing changed
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(inserted[0][2].toInt(), 1);
    EXPECT_EQ(changed.size(), 0);
    model->setRows({"a", "b", "c"});
    model->setRows({"z"});  // 3 -> 1: rows 1 and 2 removed, row 0 refreshed
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 1);
    EXPECT_EQ(removed[0][2].toInt(), 2);
    // At least one, because growing from two rows to three may have sent a refresh too. Only the
    // last signal matters: its argument 1 is the bottom right cell, so the refresh ends at row 0,
    // the one row that survived.
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed.back()[1].toModelIndex().row(), 0);

    model->setRows({"0", "1", "2", "3", "4"});
    removed.clear();
    // The trailing 5 is the row count, used as an end mark after the rows to delete. Rows 0, 2 and
    // 4 slide up into places 0 to 2, so the model announces one removal of the tail, 3 to 4,
    // rather than two removals at 1 and 3.
    model->removeRows({1, 3, 5});
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 3);
    EXPECT_EQ(removed[0][2].toInt(), 4);
    EXPECT_EQ(model->rows(), (std::vector<QString>{"0", "2", "4"}));
    // Without the caller's end mark the tail rows stay.
    model->setRows({"0", "1", "2", "3", "4"});
    model->removeRows({1, 3});
    EXPECT_EQ(model->rows(), (std::vector<QString>{"0", "2", "4"}));
    model->setRows({"0", "1", "2", "3"});
    // The block 1, 2 moves down as a whole: row 3 jumps over it and the block keeps its own order.
    model->moveRowsDown({1, 2});
    EXPECT_EQ(model->rows(), (std::vector<QString>{"0", "3", "1", "2"}));
    changed.clear();
    // Nothing is kept, so there is no row to refresh, and dataChanged must stay silent instead of
    // naming an empty range.
    model->removeRows({0, 1, 2, 3, 4});
    EXPECT_TRUE(model->rows().empty());
    EXPECT_EQ(changed.size(), 0);
    // Row headers count from 1 and depend on the section number alone: the model is empty here,
    // yet section 2 answers 3.
    EXPECT_EQ(model->headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 3);
    EXPECT_FALSE(model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Элемент списка"));
}

TEST_F(ListModels, ValidationTexts)
{
    QTableView view;
    auto* sensors = Make<SensorModel>(view);
    sensors->tableName = QStringLiteral("выходных датчиков");
    ValidationResult result = sensors->validate();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, QStringLiteral("Список выходных датчиков не должен быть пустым"));
    sensors->appendEmptyRow();
    sensors->appendEmptyRow();
    // The cell accepts a name of the wrong kind; the error shows up in validate and in the cell's
    // tooltip and background, not as a refused edit.
    sensors->setData(sensors->index(1, 0), "len", Qt::EditRole);
    result = sensors->validate();
    // One message gathers the errors of both rows under a heading built from tableName. Rows and
    // columns are counted from 0 here, unlike the row headers.
    EXPECT_EQ(result.message,
              QStringLiteral("Таблица выходных датчиков:\nСтрока 0, столбец 0: Имя датчика не может быть "
                             "пустым\nСтрока 1, столбец 0: Объект < len > не является датчиком"));
    // The tooltip carries the "E: " prefix, which validate leaves out of its text.
    EXPECT_EQ(sensors->data(sensors->index(1, 0), Qt::ToolTipRole).toString(),
              QStringLiteral("E: Объект < len > не является датчиком"));
    EXPECT_EQ(sensors->data(sensors->index(1, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 227, 227));
    sensors->setData(sensors->index(0, 0), "ramp", Qt::EditRole);
    sensors->setData(sensors->index(1, 0), "ghost", Qt::EditRole);
    // A name that resolves to a sensor gives the row its unit; an unknown name leaves the unit
    // unset.
    EXPECT_TRUE(sensors->rows()[0].unit.has_value());
    EXPECT_FALSE(sensors->rows()[1].unit.has_value());
    // Row 0 now passes, so just the one remaining error is listed; validate starts afresh instead
    // of adding to earlier results.
    EXPECT_EQ(sensors->validate().message,
              QStringLiteral("Таблица выходных датчиков:\nСтрока 1, столбец 0: Неизвестный датчик < ghost >"));
    EXPECT_FALSE(sensors->setData(sensors->index(0, 0), "x", Qt::DisplayRole));

    // A picked scalar is refused, a picked sensor taken.
    sensors->setPickedObject(sensors->index(1, 0), store->FindByName("len"));
    EXPECT_EQ(sensors->rows()[1].name, QStringLiteral("ghost"));
    sensors->setPickedObject(sensors->index(1, 0), store->FindByName("ramp"));
    EXPECT_EQ(sensors->rows()[1].name, QStringLiteral("ramp"));
    EXPECT_TRUE(sensors->validate().ok);
    EXPECT_TRUE(sensors->validate().message.isEmpty());

    QTableView other;
    auto* pairs = Make<PairsModel>(other);
    pairs->tableName = QStringLiteral("пар");
    EXPECT_EQ(pairs->validate().message, QStringLiteral("Список пар не должен быть пустым"));
    pairs->appendEmptyRow();
    // A blank pair row is valid, whereas a blank sensor row is an error; only the empty table is
    // refused here.
    EXPECT_TRUE(pairs->validate().ok);
    EXPECT_EQ(pairs->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Именованная пара / список пар"));
}

TEST_F(ListModels, RowOperationsOfTheViews)
{
    QTableView view;
    auto* model = Make<ElemsModel>(view);
    model->setRows({"0", "1", "2", "3", "4"});
    // Sets selection and current row separately. NoUpdate keeps the second call from changing the
    // selection built just before.
    const auto select = [&](std::initializer_list<int> rows, int current) {
        view.selectionModel()->clear();
        for (int r : rows)
            view.selectionModel()->select(model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.selectionModel()->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
    };
    select({1, 3}, 3);
    removeTableModelRows(&view);
    EXPECT_EQ(model->rows(), (std::vector<QString>{"0", "2", "4"}));
    // The smallest removed row, 1, becomes current, not the old current row 3. With three rows
    // left, row 3 would have been cut back to 2.
    EXPECT_EQ(view.currentIndex().row(), 1);
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    model->setRows({"0", "1", "2", "3", "4"});
    select({2, 4}, 2);
    moveTableModelRowsUp(&view);
    // Rows 2 and 4 each change places with the row above, and the selection follows them to 1 and
    // 3.
    EXPECT_EQ(model->rows(), (std::vector<QString>{"0", "2", "1", "4", "3"}));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(1, QModelIndex()));
    EXPECT_TRUE(view.selectionModel()->isRowSelected(3, QModelIndex()));
    select({4}, 4);
    moveTableModelRowsDown(&view);  // the last row: nothing moves
    EXPECT_EQ(model->rows(), (std::vector<QString>{"0", "2", "1", "4", "3"}));
    model->setRows({"only"});
    select({0}, 0);
    removeTableModelRows(&view);
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(view.selectionModel()->hasSelection());
    // Appending has to work without a current row, since the table has just been emptied; the new
    // row becomes current.
    appendTableModelRow(&view);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST_F(ListModels, MatrixColumnsAndNamedPairs)
{
    QTableView view;
    auto* matrix = Make<MatrixModel>(view);
    // A matrix without rows still has one column, so an appended row has a cell to edit.
    EXPECT_EQ(matrix->columnCount(), 1);
    matrix->appendEmptyRow();
    EXPECT_EQ(matrix->data(matrix->index(0, 0), Qt::DisplayRole).toString(), QString());
    matrix->setMatrix({{"a", "b", "c"}, {"d", "e", "f"}});
    EXPECT_EQ(matrix->columnCount(), 3);
    // Narrowing discards the cells beyond the new width: "e" and "f" do not return when the matrix
    // is widened to three columns again.
    matrix->setColumnCount(1);
    EXPECT_EQ(matrix->data(matrix->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("d"));
    matrix->setColumnCount(3);
    EXPECT_EQ(matrix->data(matrix->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("d"));
    EXPECT_TRUE(matrix->data(matrix->index(1, 1), Qt::DisplayRole).toString().isEmpty());
    EXPECT_TRUE(matrix->data(matrix->index(1, 2), Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(matrix->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Col. 1"));
    EXPECT_EQ(matrix->headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("Row 5"));
    EXPECT_FALSE(matrix->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    matrix->setPickedObject(matrix->index(0, 1), store->FindByName("len"));  // metres: left as it was
    EXPECT_TRUE(matrix->data(matrix->index(0, 1), Qt::DisplayRole).toString().isEmpty());
    matrix->setPickedObject(matrix->index(0, 1), store->FindByName("k"));
    EXPECT_EQ(matrix->data(matrix->index(0, 1), Qt::DisplayRole).toString(), QStringLiteral("k"));
    matrix->setMatrix({{"0"}, {"1"}, {"2"}, {"3"}});
    // Here 4 is the end mark, so rows 0 and 2 go and "1" and "3" close up.
    matrix->removeRows({0, 2, 4});
    ASSERT_EQ(matrix->rowCount(), 2);
    EXPECT_EQ(matrix->data(matrix->index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("1"));
    EXPECT_EQ(matrix->data(matrix->index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("3"));

    // View mode: the matrix's editor cannot change a cell.
    QRadioButton viewMode;
    viewMode.setChecked(true);
    auto* delegate = new TextDelegateMatrix(&viewMode, &view);
    view.setItemDelegate(delegate);
    view.show();
    view.edit(matrix->index(0, 0));
    // In view mode an editor does open, as openEditors counts one, but it is not a line edit.
    EXPECT_EQ(view.findChild<QLineEdit*>(), nullptr);
    EXPECT_EQ(delegate->openEditors().size(), 1);

    QTableView pairsView;
    auto* pairs = Make<PairsModelCustom>(pairsView);
    pairs->appendEmptyRow();
    EXPECT_TRUE(pairs->setData(pairs->index(0, 0), "p", Qt::EditRole));
    EXPECT_TRUE(pairs->setData(pairs->index(0, 1), "q", Qt::EditRole));
    // Columns 0 and 1 give the pair directly, column 2 names one, and a row holds one form or the
    // other.
    EXPECT_TRUE(pairs->setData(pairs->index(0, 2), "named", Qt::EditRole));  // a new named pair empties 0 and 1
    EXPECT_TRUE(pairs->rows()[0].first.isEmpty());
    EXPECT_TRUE(pairs->rows()[0].second.isEmpty());
    EXPECT_FALSE(pairs->setData(pairs->index(0, 0), "p", Qt::EditRole));  // refused while a pair is named
    EXPECT_TRUE(pairs->rows()[0].first.isEmpty());
    EXPECT_FALSE(pairs->setData(pairs->index(0, 2), "x", Qt::DisplayRole));
    auto* pairsDelegate = new TextDelegatePairs(&pairsView);
    pairsView.setItemDelegate(pairsDelegate);
    pairsView.show();
    pairsView.edit(pairs->index(0, 0));
    // The row still names a pair, so its first cell opens no line edit, matching the model's
    // refusal above.
    EXPECT_EQ(pairsView.findChild<QLineEdit*>(), nullptr);
}

}  // namespace
