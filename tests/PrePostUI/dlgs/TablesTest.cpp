// The parameter tables of the command dialogs on real table views: checks as typed, colours and tool tips, row
// operations, filling from a command's list and writing it back, picking into cells.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/EditingProtocol.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/tables/CellLook.h"
#include "PrePostUI/dlgs/tables/DistributionModel.h"
#include "PrePostUI/dlgs/tables/ObjectiveModels.h"
#include <QComboBox>
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "PrePostUI/dlgs/tables/SensitivityModels.h"
#include "PrePostUI/dlgs/tables/CosimExportModel.h"
#include "PrePostUI/dlgs/tables/ConditionModel.h"
#include "mechanics/conditions/ConditionElements.h"
#include "model/writer/ModelTextWriter.h"
#include "tests/support/PendulumText.h"
#include <QSignalSpy>
#include "PrePostUI/dlgs/tables/TextDelegate.h"
#include "analysis/multirun/OptimisationElements.h"
#include "model/lists/dmsEnumList.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

// QApplication keeps references to argc and argv for its whole life, so all three are static. The
// object itself is reached through a static pointer and is never destroyed, which lets every test
// in the process share one instance; Qt allows only one at a time.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Fixture for tests on a small model read line by line. Tests make a view, attach a table model
// with Make(), edit cells through setData() and then look at the row structures, where the numeric
// status of each cell records the outcome of its check.
class Tables : public CommandTest {
protected:
    void SetUp() override
    {
        // Widgets need a QApplication, so it has to exist before a test body constructs its first
        // QTableView.
        App();
        CommandTest::SetUp();
        // The order of the lines matters. Everything a cell may legally name stands before
        // "modes"; "late" and "lateRamp" stand after it and have fitting kinds and units, so the
        // tests can see a name refused purely for its position. A line that moved across "modes"
        // would change the expected statuses 8 and 9. The ramps integrate no unit of their own:
        // time * 1 [m/s] is a length, time * 1 [rad/s] an angle.
        for (const char* line :
             {"scalar len = 2[m];", "scalar k = 0.5;", "scalar lo = 1[m];", "scalar hi = 3[m];", "scalar x0 = 2[m];",
              "scalar x1 = 1[m];", "scalar one = 1;", "sensor ramp = time * 1 [m/s];",
              "sensor turn = time * 1 [rad/s];", "variable dk = designVariable(len, x0, one);", "list dvs = list(dk);",
              "command modes = normalModes();", "scalar late = 1[m];", "sensor lateRamp = time * 2 [m/s];"})
            ASSERT_EQ(Read(line), 0) << line << " " << Last();
        command = store->FindByName("modes");
        ASSERT_NE(command, nullptr);
        // Make() hands command->ListOrdinal() to the model as its pick limit, so the ordinals must
        // be brought up to date with the order of declaration first.
        store->objectList.Renumber();
        flushMessages();
    }
    // Builds a model, puts a tester on it, connects it to the view and limits the names it accepts
    // to those declared before the command. The view is the model's parent and deletes it, so the
    // returned pointer must not outlive the view passed in.
    template <class Model>
    Model* Make(QTableView& view)
    {
        auto* model = new Model(&view);
        // The tester is attached before the view and before any row exists, so the checks cover
        // the whole life of the model. In Fatal mode a breach of the item model contract, such as
        // a wrong insert signal, ends the test program instead of adding a failed expectation.
        testers.push_back(
            std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Fatal));
        setupTableView(&view, model);
        model->setPickLimit(command->ListOrdinal());
        return model;
    }
    static int Status(const QAbstractItemModel& m, int row, int column)
    {
        const QVariant background = m.data(m.index(row, column), Qt::BackgroundRole);
        if (!background.isValid())
            return m.data(m.index(row, column), Qt::ToolTipRole).toString().isEmpty() ? 0 : -1;
        return background.value<QBrush>().color() == QColor(240, 240, 240) ? 19 : 99;
    }

    // Serves twice: its place in the object list bounds the names the cells accept, and the write
    // functions store their lists in its parameter 0.
    dmsPassport* command = nullptr;
    // Held by the fixture because Make() returns only the model; a local tester would stop
    // watching as soon as Make() returned.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

// Follows one bounds row through changes of its sensor. The bounds depend on the sensor's unit, so
// their statuses move when only column 0 is edited: 0 is unchecked, 1 accepted, and 17 a unit that
// does not fit.
TEST_F(Tables, BoundCellsAreCheckedAsTyped)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    ASSERT_EQ(model->appendEmptyRow(), 0);
    // These plain indexes are reused through the whole test. That holds only because no row is
    // added or removed after this point; otherwise they would have to be fetched again.
    const QModelIndex name = model->index(0, 0), lower = model->index(0, 1), upper = model->index(0, 2);
    model->setData(lower, "1 [s]", Qt::EditRole);
    model->setData(upper, "5 [m]", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].valueStatus1, 0);  // no sensor yet: not checked, the text stays
    EXPECT_EQ(model->data(lower, Qt::DisplayRole).toString(), QStringLiteral("1 [s]"));
    model->setData(name, "len", Qt::EditRole);  // a scalar
    EXPECT_EQ(model->rows()[0].nameStatus, 4);
    EXPECT_EQ(model->data(name, Qt::ToolTipRole).toString(), QStringLiteral("Объект не является датчиком"));
    EXPECT_EQ(model->data(name, Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 227, 227));
    EXPECT_EQ(model->data(name, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    model->setData(name, "ramp", Qt::EditRole);  // a new sensor re-checks the bounds at once
    EXPECT_EQ(model->rows()[0].nameStatus, 1);
    // ramp is a length. The lower bound "1 [s]" is a time and gets 17, while "5 [m]" gets 1,
    // though neither bound was typed again after the sensor was set.
    EXPECT_EQ(model->rows()[0].valueStatus1, 17);
    EXPECT_EQ(model->rows()[0].valueStatus2, 1);
    EXPECT_FALSE(model->data(name, Qt::BackgroundRole).isValid());
    // A cell has a unit only while its row names a usable sensor; the same query gives false once
    // the name has been cleared below.
    EXPECT_TRUE(hasCellUnit(*model, upper));
    model->setData(name, "lateRamp", Qt::EditRole);
    // lateRamp is a sensor of the right unit, but it is declared after the command, so the pick
    // limit turns it down with 9, not with the 4 given for a wrong kind.
    EXPECT_EQ(model->rows()[0].nameStatus, 9);
    model->setData(name, "", Qt::EditRole);  // clearing the sensor: values unchecked, texts kept
    EXPECT_EQ(model->rows()[0].valueStatus1, 0);
    EXPECT_EQ(model->rows()[0].valueStatus2, 0);
    EXPECT_EQ(model->rows()[0].valueText1, QStringLiteral("1 [s]"));
    EXPECT_FALSE(hasCellUnit(*model, upper));
    model->setData(name, "ramp", Qt::EditRole);
    model->setData(upper, "late", Qt::EditRole);
    // "late" is 1 [m] and would fit ramp's unit. Status 8 comes from its position after the
    // command alone.
    EXPECT_EQ(model->rows()[0].valueStatus2, 8);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Имя датчика"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Верхняя граница"));
    EXPECT_EQ(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
    // 35 is selectable (1) + editable (2) + enabled (32).
    EXPECT_EQ(int(model->flags(name)), 35);
    // Even the text already in the cell is turned down under a role that is not an editing role.
    EXPECT_FALSE(model->setData(name, "ramp", Qt::ToolTipRole));

    QTableView other;
    auto* sensors = Make<ModelSensor>(other);
    EXPECT_EQ(sensors->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Требуемое значение"));
    EXPECT_EQ(sensors->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Абсолютная погрешность"));
}

// Columns are scalar, initial value, scale factor, lower bound and upper bound. The value columns
// are checked against the scalar's unit, but the scale factor must be a pure number whatever the
// scalar is.
TEST_F(Tables, ScaleFactorsAreDimensionless)
{
    QTableView view;
    auto* model = Make<ModelScaled>(view);
    model->appendEmptyRow();
    model->setData(model->index(0, 2), "2 [m]", Qt::EditRole);
    // 18 means that a unit was given where a pure number is wanted. This needs no reference unit,
    // so it is reported at once, unlike the bounds of a sensor table, which stay at 0 until a
    // sensor is known.
    EXPECT_EQ(model->rows()[0].scaleStatus, 18);  // checked without a scalar
    model->setData(model->index(0, 2), "2", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].scaleStatus, 1);
    model->setData(model->index(0, 0), "ramp", Qt::EditRole);
    // The kind check works in this direction too: ramp is a sensor where a scalar is expected,
    // which has its own status, 3.
    EXPECT_EQ(model->rows()[0].nameStatus, 3);
    model->setData(model->index(0, 0), "len", Qt::EditRole);
    model->setData(model->index(0, 1), "3 [mm]", Qt::EditRole);
    model->setData(model->index(0, 3), "k", Qt::EditRole);  // a dimensionless scalar for a length
    // Only the dimension has to agree, not the unit as written: 3 [mm] passes for a scalar given
    // in metres.
    EXPECT_EQ(model->rows()[0].initialStatus, 1);
    EXPECT_EQ(model->rows()[0].lowerStatus, 17);
    model->setData(model->index(0, 4), "lo + hi", Qt::EditRole);
    // lo and hi are both lengths, so the sum would fit by unit. A complete expression is still
    // turned down, with 16, and an expression that breaks off, such as "1 +" below, gets 15.
    EXPECT_EQ(model->rows()[0].upperStatus, 16);
    model->setData(model->index(0, 4), "1 +", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].upperStatus, 15);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Масштабный коэффициент"));
}

// Checks that removing and moving rows also updates the caller's current index and selection,
// which are passed in and changed in place. Each row is labelled with its starting position, so
// the order of the names shows where every row went.
TEST_F(Tables, RowOperationsOfTheFamily)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    std::vector<BoundRow> rows(5);
    for (int i = 0; i < 5; ++i)
        rows[static_cast<std::size_t>(i)].nameText = QString::number(i);
    const auto names = [&] {
        QStringList out;
        for (const BoundRow& r : model->rows())
            out << r.nameText;
        return out;
    };
    // Each case gives the rows to remove, the current row before, the names left and the current
    // row after. In the first, rows 1 and 3 go and the current row 3 ends at 3 - 2 = 1, on the
    // survivor "2". In the second, 4 - 2 = 2, again the nearest survivor above. With no rows left
    // the current index is invalid, so its row is -1.
    const struct {
        std::vector<int> removed;
        int current;
        QStringList left;
        int currentAfter;
    } removals[] = {
        {{1, 3}, 3, {"0", "2", "4"}, 1},
        {{3, 4}, 4, {"0", "1", "2"}, 2},
        {{0, 1, 2, 3, 4}, 0, {}, -1},
    };
    for (const auto& c : removals) {
        // Puts all five rows back before each case. The indexes are made only afterwards, since
        // those from the previous case belong to a table with fewer rows.
        model->setRows(rows);
        QModelIndex current = model->index(c.current, 1);
        QModelIndexList selection;
        for (int r : c.removed)
            selection << model->index(r, 0);
        model->removeSelectedRows(current, selection);
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(current.row(), c.currentAfter);
        // An invalid index reports column -1, so the check that the column is kept applies only
        // while a row remains.
        if (current.isValid()) {
            EXPECT_EQ(current.column(), 1);
        }
    }
    model->setRows(rows);
    QModelIndex current = model->index(2, 0);
    QModelIndexList selection{model->index(1, 0), model->index(2, 0)};
    // Rows 1 and 2 move as a block: 0 1 2 3 4 becomes 1 2 0 3 4. The selection goes from {1, 2} to
    // {0, 1} and the current row from 2 to 1, so the same rows stay selected and a repeated move
    // continues with them.
    model->moveSelectedRowsUp(current, selection);
    EXPECT_EQ(names(), (QStringList{"1", "2", "0", "3", "4"}));
    EXPECT_EQ(selection[0].row(), 0);
    EXPECT_EQ(selection[1].row(), 1);
    EXPECT_EQ(current.row(), 1);
    selection = {model->index(0, 0), model->index(2, 0)};
    // Row 2 would have room to move, but row 0 of the selection has none. The operation is all or
    // nothing, which keeps the distances between selected rows.
    model->moveSelectedRowsUp(current, selection);  // touches the top: nothing moves
    EXPECT_EQ(names(), (QStringList{"1", "2", "0", "3", "4"}));
    EXPECT_EQ(selection[0].row(), 0);
    selection = {model->index(4, 0)};
    // The same rule at the other end: row 4 is the last of five.
    model->moveSelectedRowsDown(current, selection);
    EXPECT_EQ(names(), (QStringList{"1", "2", "0", "3", "4"}));

    // Read-only: nothing changes, every cell is 33, the header is grey.
    model->setEditable(false);
    // -1 tells the caller that no row was added; an editable table returns the new row's position,
    // as with 0 for a first row.
    EXPECT_EQ(model->appendEmptyRow(), -1);
    selection = {model->index(1, 0)};
    current = model->index(1, 0);
    model->removeSelectedRows(current, selection);
    model->moveSelectedRowsDown(current, selection);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(current.row(), 1);
    // 33 is selectable (1) + enabled (32), so a read-only cell can still be selected, for instance
    // to copy from, but not edited.
    EXPECT_EQ(int(model->flags(model->index(0, 0))), 33);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(160, 160, 160));
}

// Goes round the full path: fill from a list in the model, replace the rows, write them to the
// command, and fill a second table from what was written. The second fill shows what was really
// stored, independent of the first table's rows.
TEST_F(Tables, DesignVariablesAreFilledAndWrittenBack)
{
    QTableView view;
    auto* model = Make<ModelScaled>(view);
    // Filling also decides whether the table may be edited. "dvs" has a name of its own, so the
    // table is locked; the unnamed list written later in this test opens as editable.
    fillScaledModel(store->FindByName("dvs"), *model);
    EXPECT_FALSE(model->isEditable());  // a named list of the model
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("len"));
    // dk is declared without bounds. A missing optional parameter becomes an empty text with
    // status 0, not an error.
    EXPECT_EQ(model->rows()[0].lowerText, QString());
    EXPECT_EQ(model->rows()[0].lowerStatus, 0);

    model->setEditable(true);
    // Row 1 is left wholly empty to see what writing does with a nameless row between two filled
    // ones. Only the lower bound of row 2 is given a status by hand, yet both of its bounds are
    // expected back from the written list.
    std::vector<ScaledRow> rows(3);
    rows[0].nameText = "len";
    rows[0].initialText = "x0";
    rows[0].scaleText = "one";
    rows[2].nameText = "len";
    rows[2].initialText = "x1";
    rows[2].scaleText = "k";
    rows[2].lowerText = "lo";
    rows[2].upperText = "hi";
    rows[2].lowerStatus = 1;
    model->setRows(rows);
    // The first argument is the number of the command's parameter that receives the list, so the
    // result is looked up with GetParamRaw(0).
    ASSERT_TRUE(writeScaledModel(0, *model, command)) << Last();
    dmsPassport* list = command->GetParamRaw(0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsUnnamed());
    // The parameter is an unnamed element that wraps the actual dmsList as its own parameter 0,
    // hence the two steps.
    auto* items = dynamic_cast<dmsList*>(list->GetParamRaw(0));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 2);  // the nameless row is left out, the rest numbered 0, 1
    // Parameter 3 of a design variable is its lower bound. An empty cell leaves it null, and a
    // cell holding a name refers to the existing scalar itself, so the comparison with the stored
    // "lo" is one of pointers.
    EXPECT_EQ(items->GetParamRaw(0)->GetParamRaw(3), nullptr);
    EXPECT_EQ(items->GetParamRaw(1)->GetParamRaw(3), store->FindByName("lo"));

    QTableView again;
    auto* read = Make<ModelScaled>(again);
    fillScaledModel(list, *read);
    EXPECT_TRUE(read->isEditable());
    ASSERT_EQ(read->rowCount(), 2);
    EXPECT_EQ(read->rows()[0].lowerText, QString());
    EXPECT_EQ(read->rows()[0].lowerStatus, 0);
    EXPECT_EQ(read->rows()[1].lowerText, QStringLiteral("lo"));
    EXPECT_EQ(read->rows()[1].upperText, QStringLiteral("hi"));
    EXPECT_EQ(read->rows()[1].scaleText, QStringLiteral("k"));
}

// Writes a row of named bounds and reads it back, then shows how a pick differs from typing.
// Typing another sensor keeps the bound texts and checks them again; picking one throws them away.
TEST_F(Tables, BoundsAreWrittenAndAPickEmptiesTheValues)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    model->appendEmptyRow();
    model->setData(model->index(0, 0), "ramp", Qt::EditRole);
    model->setData(model->index(0, 1), "lo", Qt::EditRole);
    model->setData(model->index(0, 2), "3 [m]", Qt::EditRole);
    // A number with a unit passes the check here; it is then replaced by the scalar hi, so that
    // the row written to the command refers to names only.
    EXPECT_EQ(model->rows()[0].valueStatus2, 1);
    model->setData(model->index(0, 2), "hi", Qt::EditRole);
    ASSERT_TRUE(writeBoundModel(0, *model, command)) << Last();
    QTableView again;
    auto* read = Make<ModelBound>(again);
    fillBoundModel(command->GetParamRaw(0), *read);
    ASSERT_EQ(read->rowCount(), 1);
    EXPECT_EQ(read->rows()[0].nameText, QStringLiteral("ramp"));
    EXPECT_EQ(read->rows()[0].valueText1, QStringLiteral("lo"));
    EXPECT_EQ(read->rows()[0].valueText2, QStringLiteral("hi"));

    // lo and hi are lengths and turn is an angle, so the old bounds could not hold for the new
    // sensor. Both cells end up empty, not marked as failed.
    pickIntoBoundCell(*model, model->index(0, 0), "turn", "turn");
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("turn"));
    EXPECT_TRUE(model->rows()[0].valueText1.isEmpty());
    EXPECT_TRUE(model->rows()[0].valueText2.isEmpty());
}

// Statuses 0 and 1 give invalid variants, which leaves a cell in the view's ordinary colours. 19
// is the grey of a cell that does not apply, and an error status such as 4 gives the pink
// background.
TEST_F(Tables, LookOfCellsAndTitles)
{
    EXPECT_FALSE(cellBackground(0).isValid());
    EXPECT_FALSE(cellForeground(1).isValid());
    EXPECT_EQ(cellBackground(19).value<QBrush>().color(), QColor(240, 240, 240));
    EXPECT_EQ(cellForeground(19).value<QBrush>().color(), QColor(160, 160, 160));
    EXPECT_EQ(cellBackground(4).value<QBrush>().color(), QColor(255, 227, 227));
    // Titles are looked up by number, and both 0 and a number past the last title give an empty
    // string. A wrong number thus shows as a blank header, not as a crash.
    EXPECT_EQ(columnTitle(0), QString());
    EXPECT_EQ(columnTitle(3), QStringLiteral("Имя датчика"));
    EXPECT_EQ(columnTitle(20), QStringLiteral("Тип экстремума"));
    EXPECT_EQ(columnTitle(21), QString());  // logged, not thrown

    // Binding a form's slot: the name's messages.
    EXPECT_FALSE(bindNamedObject("ghost", 1021, store->FindByName("k")));
    // The two failures are kept apart: "ghost" does not exist at all, while ramp below exists but
    // is of a kind the slot does not take. In both cases the function returns false and leaves the
    // reason as the latest message.
    EXPECT_EQ(Last(), "E: Ссылка на неопределенный объект < ghost >");
    EXPECT_FALSE(bindNamedObject("ramp", 1021, store->FindByName("k")));
    EXPECT_EQ(Last(), "E: Недопустимый тип объекта при определении параметра метода");
    EXPECT_FALSE(bindValueText("1 +", store->FindByName("k"), command));
}

// Drives the table through real key events and then samples the painted result, which covers the
// delegate and the view as well as the model.
TEST_F(Tables, TypedIntoTheViewAndPictured)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    for (int i = 0; i < 10; ++i)
        model->appendEmptyRow();
    view.resize(600, 400);
    view.show();
    // Key input and focus depend on an active window. The view is therefore shown, activated and
    // focused before the first key is sent.
    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model->index(0, 0));
    // The key that opens the editor is also its first character, so only "en" remains to be typed
    // for "len".
    QTest::keyClick(&view, 'l');  // a key press starts editing
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "en");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits from the event loop
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("len"));
    EXPECT_EQ(model->rows()[0].nameStatus, 4);
    // Row 1 gets a valid sensor, one fitting bound and one in seconds, so exactly one of its cells
    // should be painted as failed.
    model->setData(model->index(1, 0), "ramp", Qt::EditRole);
    model->setData(model->index(1, 1), "1 [m]", Qt::EditRole);
    model->setData(model->index(1, 2), "1 [s]", Qt::EditRole);
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The failed cell is painted in the error colour.
    const QRect failed = view.visualRect(model->index(1, 2)).translated(view.viewport()->pos());
    // visualRect() is in viewport coordinates while the picture covers the whole view with its
    // headers, hence the shift by the viewport's position. The sampled pixel lies a third of the
    // width right of the centre, about 83 in a cell 100 wide, which is clear of the short
    // left-hand text.
    EXPECT_EQ(image.pixelColor(failed.center() + QPoint(failed.width() / 3, 0)), QColor(255, 227, 227));
    // The environment variable overrides the folder fixed at build time. mkpath() creates missing
    // parents, and save() would fail without the folder.
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/table-bounds.png")));
}

// These tables have a single column of names, and the kind each accepts depends on the model: a
// scalar gives 4 in a sensor list and 6 in a list of force elements. A name that is not found
// gives 2 regardless of kind.
TEST_F(Tables, ReferenceListsCheckTheirKind)
{
    QTableView view;
    auto* outputs = Make<ModelOutput>(view);
    outputs->appendEmptyRow();
    outputs->setCellText(outputs->index(0, 0), "len");
    EXPECT_EQ(outputs->rows()[0].status, 4);
    outputs->setCellText(outputs->index(0, 0), "ramp");
    EXPECT_EQ(outputs->rows()[0].status, 1);
    // index() returns an invalid index for a row that does not exist. setCellText() has to ignore
    // it, neither adding a row nor touching row 0.
    outputs->setCellText(outputs->index(5, 0), "len");  // outside the table: nothing
    outputs->setCellText(outputs->index(-1, 0), "len");
    EXPECT_EQ(outputs->rowCount(), 1);
    // There is no column 1, so the index is invalid and setData() reports that nothing was stored.
    EXPECT_FALSE(outputs->setData(outputs->index(0, 1), "x", Qt::EditRole));

    QTableView other;
    auto* forces = Make<ModelForce>(other);
    forces->setPickLimit(-1);
    forces->appendEmptyRow();
    forces->setData(forces->index(0, 0), "len", Qt::EditRole);
    EXPECT_EQ(forces->rows()[0].status, 6);
    EXPECT_EQ(forces->data(forces->index(0, 0), Qt::ToolTipRole).toString(),
              QStringLiteral("Объект не является силовым элементом"));
    forces->setData(forces->index(0, 0), "ghost", Qt::EditRole);
    EXPECT_EQ(forces->rows()[0].status, 2);
    EXPECT_EQ(forces->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Имя силового элемента"));
}

// A dialog button may be pressed while a cell is still being edited. Text in an open editor is not
// yet in the model, so a row operation would work on old data unless the editors are committed
// first.
TEST_F(Tables, OpenEditorsAreCommittedBeforeARowOperation)
{
    QTableView view;
    auto* model = Make<ModelOutput>(view);
    // The test keeps the delegate's pointer because the delegate, not the view, knows which
    // editors are open.
    auto* delegate = new TextDelegate(&view);
    view.setItemDelegate(delegate);
    model->appendEmptyRow();
    model->appendEmptyRow();
    view.show();
    view.edit(model->index(1, 0));
    ASSERT_EQ(delegate->openEditors().size(), 1);
    auto* editor = qobject_cast<QLineEdit*>(*delegate->openEditors().begin());
    ASSERT_NE(editor, nullptr);
    // setText() changes only the line edit. The model is checked before the commit to prove that
    // the text arrives through commitOpenEditors() and not earlier.
    editor->setText("ramp");  // half typed, not yet committed
    EXPECT_TRUE(model->rows()[1].text.isEmpty());
    // Committing copies the text but does not close the editor, which is why it is closed
    // separately below.
    commitOpenEditors(delegate);
    EXPECT_EQ(model->rows()[1].text, QStringLiteral("ramp"));
    view.closePersistentEditor(model->index(1, 0));
    QTest::keyClick(editor, Qt::Key_Escape);
    // Closing an editor is finished from the event loop, so the delegate's set is examined only
    // after pending events have run.
    QApplication::processEvents();
    EXPECT_TRUE(delegate->openEditors().isEmpty());
}

// A dialog with a Delete-key table: Delete removes the selected rows, Escape and Enter do nothing.
class HostDialog : public CommandDialog {
public:
    explicit HostDialog(QTableView* table) : CommandDialog(nullptr, QString(), nullptr), table_(table)
    {
        // The dialog becomes the table's parent and deletes it, so the table passed in must come
        // from the heap.
        table->setParent(this);
    }

protected:
    bool acceptStep() override { return false; }
    QList<QTableView*> deleteKeyTables() const override { return {table_}; }

private:
    QTableView* table_;
};

TEST_F(Tables, DeleteRemovesTheSelectedRowsOfADialogsTable)
{
    // Allocated with new because HostDialog takes it over. A view on the stack would be destroyed
    // a second time after the dialog had deleted it.
    auto* view = new QTableView;
    auto* model = Make<ModelOutput>(*view);
    for (int i = 0; i < 3; ++i)
        model->appendEmptyRow();
    model->setData(model->index(0, 0), "ramp", Qt::EditRole);
    HostDialog dialog(view);
    dialog.show();
    view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The key goes to the dialog, not to the table, so the removal works through
    // deleteKeyTables(). Of three rows the selected row 1 goes, and row 0 with "ramp" shows that
    // the right one was taken.
    QTest::keyClick(&dialog, Qt::Key_Delete);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rows()[0].text, QStringLiteral("ramp"));
    // Escape rejects and hides a plain QDialog, and Return can trigger its default button. Here
    // both must leave the dialog open, as those keys also end the editing of a cell.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
}

// The law in column 1 decides whether the second parameter in column 3 applies. Changing the law
// therefore changes the text, flags and colours of another cell in the same row.
TEST_F(Tables, DistributionLawsAndTheirParameters)
{
    QTableView view;
    auto* model = Make<ModelDistribution>(view);
    setComboDelegate(&view, 1, distributionLawNames());
    model->appendEmptyRow();
    const QModelIndex law = model->index(0, 1), second = model->index(0, 3);
    // The law is stored as a position in the list of names: DisplayRole gives the name, EditRole
    // the number that the combo editor works with.
    EXPECT_EQ(model->data(law, Qt::DisplayRole).toString(), QStringLiteral("Равномерный (a, b)"));
    EXPECT_EQ(model->data(law, Qt::EditRole).toInt(), 0);
    model->setData(model->index(0, 0), "len", Qt::EditRole);
    model->setData(second, "5 [m]", Qt::EditRole);
    model->setData(law, 3, Qt::EditRole);  // "Хи-квадрат (n)": one parameter
    // The text "5 [m]" is dropped when the parameter stops applying, not hidden. Switching on to a
    // law with two parameters makes the cell editable again but does not bring it back.
    EXPECT_TRUE(model->rows()[0].parameterText2.isEmpty());
    EXPECT_EQ(model->data(second, Qt::DisplayRole).toString(), QStringLiteral("—"));
    EXPECT_EQ(int(model->flags(second)), 33);
    EXPECT_EQ(model->data(second, Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 240, 240));
    EXPECT_EQ(model->data(second, Qt::ForegroundRole).value<QBrush>().color(), QColor(160, 160, 160));
    // A cell that does not apply is grey without a tool tip, since there is nothing for the user
    // to correct.
    EXPECT_TRUE(model->data(second, Qt::ToolTipRole).toString().isEmpty());
    model->setData(law, 4, Qt::EditRole);  // "Коши (a, b)": editable and empty again
    EXPECT_EQ(int(model->flags(second)), 35);
    EXPECT_TRUE(model->data(second, Qt::DisplayRole).toString().isEmpty());
    // An empty parameter counts as accepted here, in contrast to an empty bound, whose status is
    // 0.
    EXPECT_EQ(model->rows()[0].parameterStatus2, 1);
    model->setData(model->index(0, 2), "2 [s]", Qt::EditRole);
    // The parameters are checked against the unit of the scalar in column 0; len is a length, so
    // seconds give 17.
    EXPECT_EQ(model->rows()[0].parameterStatus1, 17);

    // The combo editor of the law column opens on the cell and stores the position of the choice.
    view.show();
    view.edit(law);
    auto* combo = view.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->currentIndex(), 4);
    combo->setCurrentIndex(2);
    // setCurrentIndex() from code does not emit activated(), which Qt reserves for a choice by the
    // user. The signal is emitted by hand to set off the commit that such a choice would cause.
    emit combo->activated(2);
    EXPECT_EQ(model->rows()[0].law, 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Закон распределения"));
}

// Compares what a pick does in two tables. In the objectives the weight returns to "1"; in the
// sweeps the three value cells become empty.
TEST_F(Tables, ObjectivesAndSweeps)
{
    QTableView view;
    auto* objectives = Make<ModelObjective>(view);
    objectives->appendEmptyRow();
    objectives->setData(objectives->index(0, 1), "3 [m]", Qt::EditRole);
    // A weight is a pure number, so 3 [m] fails with 18 even though the row has no sensor yet.
    EXPECT_EQ(objectives->rows()[0].weightStatus, 18);
    objectives->setPickedSensor(objectives->index(0, 0), "ramp");  // the weight goes back to "1"
    EXPECT_EQ(objectives->rows()[0].weightText, QStringLiteral("1"));
    EXPECT_EQ(objectives->rows()[0].weightStatus, 1);
    EXPECT_EQ(objectives->rows()[0].sensorStatus, 1);
    // A new row starts as a minimum, position 0, without the column having been set.
    EXPECT_EQ(objectives->data(objectives->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("Минимум"));
    objectives->setData(objectives->index(0, 2), 1, Qt::EditRole);
    EXPECT_EQ(objectives->data(objectives->index(0, 2), Qt::DisplayRole).toString(), QStringLiteral("Максимум"));
    EXPECT_EQ(objectives->data(objectives->index(0, 2), Qt::EditRole).toInt(), 1);

    QTableView other;
    auto* sweeps = Make<ModelParametric>(other);
    sweeps->appendEmptyRow();
    sweeps->setData(sweeps->index(0, 0), "len", Qt::EditRole);
    sweeps->setData(sweeps->index(0, 1), "1 [mm]", Qt::EditRole);
    sweeps->setData(sweeps->index(0, 2), "2 [s]", Qt::EditRole);
    sweeps->setData(sweeps->index(0, 3), "5 [m]", Qt::EditRole);  // points are dimensionless
    // With len as the scalar, 1 [mm] fits by dimension and 2 [s] does not. The number of points is
    // checked without regard to the scalar, so 5 [m] fails although metres are the scalar's own
    // unit.
    EXPECT_EQ(sweeps->rows()[0].initialStatus, 1);
    EXPECT_EQ(sweeps->rows()[0].incrementStatus, 17);
    EXPECT_EQ(sweeps->rows()[0].pointsStatus, 18);
    // hi is a length like len, so the initial value would still have fitted. The cells are emptied
    // on any accepted pick, not just when the unit changes.
    sweeps->setPickedScalar(sweeps->index(0, 0), "hi");  // a picked scalar empties the value cells
    EXPECT_EQ(sweeps->rows()[0].nameText, QStringLiteral("hi"));
    EXPECT_TRUE(sweeps->rows()[0].initialText.isEmpty());
    EXPECT_TRUE(sweeps->rows()[0].incrementText.isEmpty());
    EXPECT_TRUE(sweeps->rows()[0].pointsText.isEmpty());
    EXPECT_EQ(sweeps->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Суммарное приращение"));
}

// Tab has to do three things in one step: commit the open editor, move the current cell and open
// an editor there. Escape in that second editor must then discard only its own text.
TEST_F(Tables, TabMovesTheEditorToTheNextCell)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    view.setItemDelegate(new TextDelegate(&view));
    model->appendEmptyRow();
    view.resize(600, 200);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model->index(0, 0));
    QTest::keyClick(&view, 'r');
    // The editor is taken from the keyboard focus, not searched among the view's children, because
    // after Tab the previous editor may still exist beside the new one.
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "amp");
    QTest::keyClick(editor, Qt::Key_Tab);
    // The commit and the opening of the next editor run through the event loop, so neither the
    // model nor the focus is examined before this.
    QApplication::processEvents();
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("ramp"));
    EXPECT_EQ(view.currentIndex(), model->index(0, 1));
    auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(next, nullptr);  // the next cell is being edited
    QTest::keyClicks(next, "lo");
    QTest::keyClick(next, Qt::Key_Escape);  // cancelled: the cell keeps its text
    QApplication::processEvents();
    EXPECT_TRUE(model->rows()[0].valueText1.isEmpty());
}

// Fills ten rows in a repeating pattern of four, then samples one cell of each sort. By i % 4: 0
// is valid, 1 has a first parameter in seconds, 2 uses a law with one parameter, and 3 stays
// empty.
TEST_F(Tables, CommandTablePictured)
{
    QTableView view;
    auto* model = Make<ModelDistribution>(view);
    setComboDelegate(&view, 1, distributionLawNames());
    for (int i = 0; i < 10; ++i) {
        model->appendEmptyRow();
        if (i % 4 == 3)
            continue;  // an empty row
        model->setData(model->index(i, 0), "len", Qt::EditRole);
        // The law is set before the parameters because it decides which of them can be edited; in
        // the rows with law 3 column 3 is accordingly left alone.
        model->setData(model->index(i, 1), i % 4 == 2 ? 3 : 0, Qt::EditRole);  // χ²: the second parameter is unused
        model->setData(model->index(i, 2), i % 4 == 1 ? "2 [s]" : "1 [m]", Qt::EditRole);
        if (i % 4 != 2)
            model->setData(model->index(i, 3), "3 [m]", Qt::EditRole);
    }
    // Done after filling, as the widths follow from the texts. The sampled points depend on the
    // final layout, so the picture is taken only once the view is sized and shown.
    view.resizeColumnsToContents();
    view.resize(720, 420);
    view.show();
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Background colour of a cell in the picture, read to the right of its text and shifted by the
    // headers' size.
    const auto colourAt = [&](int row, int column) {
        const QRect cell = view.visualRect(model->index(row, column)).translated(view.viewport()->pos());
        return image.pixelColor(cell.center() + QPoint(cell.width() / 3, 0));
    };
    EXPECT_EQ(colourAt(1, 2), QColor(255, 227, 227));  // failed
    EXPECT_EQ(colourAt(2, 3), QColor(240, 240, 240));  // not applicable
    // The ordinary background depends on style and palette, so valid and empty cells are only
    // compared with the colour they must not have.
    EXPECT_NE(colourAt(0, 2), QColor(255, 227, 227));  // valid
    EXPECT_NE(colourAt(3, 2), QColor(240, 240, 240));  // empty
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/table-distribution.png")));
}

// ---- the settings family: sensitivity inputs

TEST_F(Tables, SensitivityInputsCheckTheirBoundsAgainstTheScalar)
{
    QTableView view;
    auto* model = new SensitivityModel(&view);
    // Declared after the view and therefore destroyed before it, so the tester is gone by the time
    // the view deletes the model.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // validate() builds the name into its message: "Список" + "входных скаляров" + "не должен быть
    // пустым". The text must therefore be in the genitive.
    model->tableName = QStringLiteral("входных скаляров");
    EXPECT_EQ(model->validate().message, QStringLiteral("Список входных скаляров не должен быть пустым"));
    model->appendEmptyRow();
    // Reads through a fresh index on each call, so it always gives the present state of row 0. In
    // this family the tool tip carries the message of the failed check, and an empty tip means
    // there is no complaint.
    const auto tip = [&](int column) { return model->index(0, column).data(Qt::ToolTipRole).toString(); };
    model->setData(model->index(0, 0), QStringLiteral("len"), Qt::EditRole);
    model->setData(model->index(0, 1), QStringLiteral("5"), Qt::EditRole);  // a number in the scalar's unit
    model->setData(model->index(0, 2), QStringLiteral("1 [s]"), Qt::EditRole);
    EXPECT_TRUE(tip(1).isEmpty());
    EXPECT_TRUE(tip(2).startsWith(QStringLiteral("E: Неподходящие единицы измерения:"))) << tip(2).toStdString();
    EXPECT_EQ(model->index(0, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(255, 227, 227));
    // An unknown scalar takes the unit away: the bounds are checked again without one.
    model->setData(model->index(0, 0), QStringLiteral("ghost"), Qt::EditRole);
    EXPECT_EQ(tip(0), QStringLiteral("E: Неизвестный скаляр < ghost >"));
    // "1 [s]" is still in the cell. Without a known scalar there is no unit to hold it against, so
    // its error goes and only the name is marked; once len is back the same text fails again.
    EXPECT_TRUE(tip(2).isEmpty());
    model->setData(model->index(0, 0), QStringLiteral("len"), Qt::EditRole);
    EXPECT_FALSE(tip(2).isEmpty());
    // Picks that do not fit change nothing: a sensor as the scalar, a dimensionless scalar as a length.
    model->setPickedObject(model->index(0, 0), store->FindByName("ramp"));
    // A pick is checked before it is stored, unlike typed text, which is kept and marked. The cell
    // therefore still shows what it had.
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("len"));
    model->setPickedObject(model->index(0, 2), store->FindByName("k"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("1 [s]"));
    model->setPickedObject(model->index(0, 2), store->FindByName("hi"));
    EXPECT_EQ(model->index(0, 2).data().toString(), QStringLiteral("hi"));
    EXPECT_TRUE(tip(2).isEmpty());
    // The row now holds len, the bare number 5 and hi, all of which fit, so the same validate()
    // that failed on the empty table passes.
    const ValidationResult ok = model->validate();
    EXPECT_TRUE(ok.ok);
    EXPECT_TRUE(ok.message.isEmpty());
    EXPECT_EQ(int(model->flags(model->index(0, 1))), 35);

    QTableView other;
    // This variant adds column 3, the number of points, which must be a pure number and has to be
    // filled in.
    auto* cube = new SensitivityHCModel(&other);
    QAbstractItemModelTester cubeTester(cube, QAbstractItemModelTester::FailureReportingMode::Fatal);
    cube->tableName = QStringLiteral("входных скаляров");
    cube->appendEmptyRow();
    cube->setData(cube->index(0, 0), QStringLiteral("len"), Qt::EditRole);
    cube->setData(cube->index(0, 1), QStringLiteral("lo"), Qt::EditRole);
    cube->setData(cube->index(0, 2), QStringLiteral("hi"), Qt::EditRole);
    // Scalar and bounds are valid, so the empty number of points is the one thing left to report.
    // Only the end of the message is compared, because its beginning says where the error is.
    const ValidationResult missing = cube->validate();
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.endsWith(QStringLiteral("Значение скаляра не может быть пустым")))
        << missing.message.toStdString();
    cube->setData(cube->index(0, 3), QStringLiteral("3 [m]"), Qt::EditRole);
    EXPECT_TRUE(
        cube->index(0, 3).data(Qt::ToolTipRole).toString().endsWith(QStringLiteral("ожидается безразмерная величина")));
    // A new scalar re-checks the bounds, not the number of points.
    cube->setData(cube->index(0, 0), QStringLiteral("k"), Qt::EditRole);
    // k is dimensionless, so the bound lo, a length, fails now without having been edited. The
    // number of points keeps its earlier error, since its check does not depend on the scalar.
    EXPECT_FALSE(cube->index(0, 1).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_FALSE(cube->index(0, 3).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_EQ(cube->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Число точек"));
    EXPECT_FALSE(cube->headerData(4, Qt::Horizontal, Qt::DisplayRole).isValid());
}

// Rows repeat in threes: i % 3 == 0 is valid, 1 has an upper bound in seconds for a length, and 2
// stays empty. Rows 0, 1 and 2 are therefore enough for sampling.
TEST_F(Tables, SettingsTablePictured)
{
    QTableView view;
    auto* model = new SensitivityHCModel(&view);
    view.setModel(model);
    view.setItemDelegate(new TextDelegate(&view));
    for (int i = 0; i < 10; ++i) {
        model->appendEmptyRow();
        if (i % 3 == 2)
            continue;  // an empty row
        model->setData(model->index(i, 0), QStringLiteral("len"), Qt::EditRole);
        model->setData(model->index(i, 1), QStringLiteral("lo"), Qt::EditRole);
        model->setData(model->index(i, 2), i % 3 ? QStringLiteral("2 [s]") : QStringLiteral("hi"), Qt::EditRole);
        model->setData(model->index(i, 3), QStringLiteral("5"), Qt::EditRole);
    }
    view.resizeColumnsToContents();
    view.resize(640, 420);
    view.show();
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const auto colourAt = [&](int row, int column) {
        const QRect cell = view.visualRect(model->index(row, column)).translated(view.viewport()->pos());
        return image.pixelColor(cell.center() + QPoint(cell.width() / 3, 0));
    };
    EXPECT_EQ(colourAt(1, 2), QColor(255, 227, 227));  // failed
    EXPECT_NE(colourAt(0, 2), QColor(255, 227, 227));  // valid
    EXPECT_NE(colourAt(2, 2), QColor(255, 227, 227));  // empty
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/table-sensitivity-hc.png")));
}

// ---- the co-simulation export table

TEST_F(Tables, ExportTableShowsAnObjectOnItsFirstRow)
{
    QTableView view;
    auto* model = new ModelExportCosimulation(&view);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The last two numbers of an object are its first row and its number of rows: F3 covers rows 0
    // to 2 and F1 row 3. The last number of each row points back to its object, and the two must
    // agree.
    std::vector<ExportObject> objects = {{nullptr, QStringLiteral("F3"), 0, 3}, {nullptr, QStringLiteral("F1"), 3, 1}};
    std::vector<ExportRow> rows = {{QStringLiteral("A"), QStringLiteral("A"), {}, 0},
                                   {QStringLiteral("B"), QStringLiteral("B"), {}, 0},
                                   {QStringLiteral("H"), QStringLiteral("H"), {}, 0},
                                   {QStringLiteral("A"), QStringLiteral("A_1"), {}, 1}};
    model->setContents(objects, rows);
    // setContents() takes the contents over and leaves both vectors empty, so the caller cannot go
    // on using them as a copy.
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(rows.empty());
    ASSERT_EQ(model->rowCount(), 4);
    const auto text = [&](int row, int column) { return model->index(row, column).data().toString(); };
    EXPECT_EQ(text(0, 0), QStringLiteral("1"));
    EXPECT_EQ(text(0, 1), QStringLiteral("F3"));
    for (int row : {1, 2}) {
        // Number and name stand only on an object's first row. The rows below return an invalid
        // variant, not an empty string, so that the object reads as one group.
        EXPECT_FALSE(model->index(row, 0).data().isValid());
        EXPECT_FALSE(model->index(row, 1).data().isValid());
    }
    EXPECT_EQ(text(2, 2), QStringLiteral("H"));
    // Column 0 counts objects, not rows: row 3 is the first row of the second object and shows 2.
    EXPECT_EQ(text(3, 0), QStringLiteral("2"));
    EXPECT_EQ(text(3, 3), QStringLiteral("A_1"));

    // The spy pins down that an edit is stored without a dataChanged signal. Code that depends on
    // this signal learns nothing of an edit here.
    QSignalSpy changes(model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model->setData(model->index(1, 3), QStringLiteral("Flap"), Qt::EditRole));
    EXPECT_TRUE(model->setData(model->index(1, 4), QStringLiteral("верх"), Qt::DisplayRole));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(text(1, 3), QStringLiteral("Flap"));
    EXPECT_EQ(text(2, 3), QStringLiteral("H"));
    // Only the last two columns take text. Column 2 identifies the component, and row 7 does not
    // exist, so both calls return false.
    EXPECT_FALSE(model->setData(model->index(1, 2), QStringLiteral("X"), Qt::EditRole));
    EXPECT_FALSE(model->setData(model->index(7, 3), QStringLiteral("X"), Qt::EditRole));
    EXPECT_EQ(int(model->flags(model->index(0, 2))), 33);
    EXPECT_EQ(int(model->flags(model->index(0, 4))), 35);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Имя объекта воздействия"));
    // The view gets no row numbers at the side, as column 0 already carries the numbering by
    // object.
    EXPECT_FALSE(model->headerData(0, Qt::Vertical, Qt::DisplayRole).isValid());
}

// The fixture's model has no conditions and the list passed in is null. Both are ordinary cases:
// the table is empty, and writing it succeeds with a list of size 0, not with an unset parameter.
TEST_F(Tables, AModelWithoutConditionsGivesAnEmptyTable)
{
    QTableView view;
    auto* model = new ModelCondition(&view);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    fillConditionModel(conditionEntries(nullptr), *model);
    EXPECT_EQ(model->rowCount(), 0);
    ASSERT_TRUE(writeConditionModel(0, *model, command)) << Last();
    auto* items = dynamic_cast<dmsList*>(command->GetParamRaw(0)->GetParamRaw(0));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->Size(), 0);
}

// ---- tables through model text: filled, written back, the text read into a new project, filled again

class TablesInText : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        modeltext::InstallModelTextWriter();
        ASSERT_EQ(Read(kText), 0) << Last();
        // The ordinals serve as pick limits in the tests below, so they are renewed after reading.
        store->objectList.Renumber();
        flushMessages();
    }
    std::string ModelText()
    {
        std::string text;
        modeltext::WriteModelText(text, *root, false);
        return text;
    }
    // Replaces the project with one read from the text. Assigning the store destroys the previous
    // one, so pointers obtained earlier through Find() must not be used afterwards; texts to
    // compare have to be taken before the call. The new store is made current and given its root
    // before anything is read.
    void Reopen(const std::string& text)
    {
        store = std::make_unique<dmsObjectStore>();
        store->MakeCurrent();
        root = new assembly2();
        store->SetRoot(root);
        root->EnsureModelNameTable();
        store->objectList.Append(root);
        ASSERT_EQ(Read(text), 0) << Last() << "\n" << text;
        store->objectList.Renumber();
    }
    // Searches whichever store is current, so after Reopen() the same name gives the object of the
    // new project.
    dmsPassport* Find(const char* name) { return store->FindByName(name); }

    // The four conditions cover the cases of the conditions table: hold is used by chg with a
    // total increment, fix has no value, slide has a velocity, and hold2 is a second condition on
    // the same sensor as hold. Only hold is in the list of chg. dk fills all five columns of the
    // design variable table with names.
    static inline const std::string kText =
        testmodels::Pendulum()
            .Extra("vector ex = vector(1, 0, 0);\n"
                   "sensor x = bodyDisplacement(base, pivot, ex, arm, centre);\n"
                   "scalar k = 1000 [N/m];\nscalar kLo = 500 [N/m];\nscalar kHi = 1500 [N/m];\n"
                   "scalar k0 = 800 [N/m];\nscalar sc = 1;\nscalar step = -0.05 [m];\nscalar sp = 1 [m/s];\n"
                   "scalar rel = 1e-6;\nscalar iters = 50;\n")
            .Tail("command dyn = constRK4(0.05 [s], 0.01 [s]);\n"
                  "reform r1 = changeTime(0.5 [s]);\n"
                  "condition hold = sensorValue(x, 0.1 [m], work = off:);\n"
                  "condition fix = jointFixation(hinge, work = off:);\n"
                  "condition slide = transVelocity(base, ex, arm, centre, 2 [m/s], "
                  "velComponents = oneComponent:, work = off:);\n"
                  "condition hold2 = sensorValue(x, 0.3 [m], work = off:);\n"
                  "com_condition item = condValue(hold, step, dataType = totalIncrement:);\n"
                  "command chg = condChange(list(item), outBeforeCommand = yes:, outAfterCommand = no:);\n"
                  "variable dk = designVariable(k, k0, sc, lowerBound = kLo, upperBound = kHi);\n"
                  "command Hj = optimizeHookeJeeves(list(dk), x, minimum:, rel, iters, dyn);\n")
            .Text();
};

// What a conditions row shows; its texts in a new project are the same.
std::string RowText(const ConditionRow& row)
{
    // Joins what is visible in a row and its check result into one comparable string. A ticked
    // hold with a value of type 1 and the text step gives "hold|111|step|" followed by the status.
    // simplified() evens out spaces, so a difference in spacing alone does not count.
    return row.conditionName.toStdString() + "|" + std::to_string(row.included) + std::to_string(row.hasValue) +
           std::to_string(row.valueType) + "|" + row.valueText.simplified().toStdString() + "|" +
           std::to_string(row.valueStatus);
}
std::vector<std::string> RowTexts(const ModelCondition& model)
{
    std::vector<std::string> out;
    for (const ConditionRow& row : model.rows())
        out.push_back(RowText(row));
    return out;
}

// Lists the conditions, edits and writes them, then takes them through model text into a new
// project. The table shows all conditions of the model, while the command's list holds just the
// ticked ones, so filling has to merge the two and writing has to filter.
TEST_F(TablesInText, ConditionsAreListedWrittenAndReadBack)
{
    QTableView view;
    auto* model = new ModelCondition(&view);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    dmsPassport* change = Find("chg");
    model->setPickLimit(change->ListOrdinal());
    fillConditionModel(conditionEntries(change->GetParamRaw(0)), *model);
    ASSERT_EQ(model->rowCount(), 4);  // every condition of the model, in its order
    const auto& rows = model->rows();
    EXPECT_EQ(rows[0].conditionName, QStringLiteral("hold"));
    EXPECT_TRUE(rows[0].included);
    // Type 1 is a total increment and 0 a final value; the column displays the name and edits the
    // number.
    EXPECT_EQ(rows[0].valueType, 1);
    EXPECT_EQ(rows[0].valueText, QStringLiteral("step"));
    EXPECT_EQ(model->index(0, 1).data().toString(), QStringLiteral("Суммарное приращение"));
    EXPECT_EQ(model->index(0, 1).data(Qt::EditRole).toInt(), 1);
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // A joint condition: no value of its own, a grey empty value cell, neither type nor value editable.
    EXPECT_FALSE(rows[1].hasValue);
    EXPECT_TRUE(model->index(1, 2).data().toString().isEmpty());
    EXPECT_EQ(model->index(1, 2).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 240, 240));
    EXPECT_TRUE(model->index(1, 2).data(Qt::ToolTipRole).toString().isEmpty());
    // 48 is enabled (32) + checkable (16): the condition can be ticked though its name cannot be
    // edited. Its type cell has 32, enabled only, and its value cell 33, which adds selectable.
    EXPECT_EQ(int(model->flags(model->index(1, 0))), 48);
    EXPECT_EQ(int(model->flags(model->index(1, 1))), 32);
    EXPECT_EQ(int(model->flags(model->index(1, 2))), 33);
    // The pick finds no value to set, so it must leave the row alone; a text here would otherwise
    // reach a condition that cannot hold one.
    pickIntoConditionCell(*model, model->index(1, 2), QStringLiteral("step"));
    EXPECT_TRUE(model->rows()[1].valueText.isEmpty());
    // Unused conditions with a value show their own value as a final value, in their own unit.
    EXPECT_EQ(rows[2].valueText.simplified(), QStringLiteral("2 [m/s]"));
    EXPECT_EQ(model->index(3, 1).data().toString(), QStringLiteral("Конечное значение"));
    EXPECT_EQ(rows[3].valueText.simplified(), QStringLiteral("0.3 [m]"));
    // 34 is editable (2) + enabled (32). The value cell beside it has 35, which adds selectable.
    EXPECT_EQ(int(model->flags(model->index(3, 1))), 34);
    EXPECT_EQ(int(model->flags(model->index(3, 2))), 35);
    // The unit belongs to the condition, so it can be asked for through any row's column 0. A
    // condition without a value gives the dimensionless default unit.
    const auto unit = [&](int row) { return model->cellUnit(model->index(row, 0)); };
    EXPECT_TRUE(unit(1).sameDimension(Unit{}));
    EXPECT_FALSE(unit(2).sameDimension(Unit{}));
    EXPECT_FALSE(unit(2).sameDimension(unit(3)));  // a velocity and a length
    EXPECT_TRUE(unit(0).sameDimension(unit(3)));
    // Column 0 takes the check state only; a value in seconds for metres is refused with its status.
    EXPECT_FALSE(model->setData(model->index(3, 0), QStringLiteral("x"), Qt::EditRole));
    EXPECT_EQ(model->rows()[3].conditionName, QStringLiteral("hold2"));
    // setData() returns true because the text was stored; that it does not fit shows only in the
    // status. Callers must not take the return value as the result of the check.
    ASSERT_TRUE(model->setData(model->index(3, 2), QStringLiteral("1 [s]"), Qt::EditRole));
    EXPECT_EQ(model->rows()[3].valueStatus, 17);
    pickIntoConditionCell(*model, model->index(3, 2), QStringLiteral("step"));
    EXPECT_EQ(model->rows()[3].valueStatus, 1);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Тип значения"));
    EXPECT_FALSE(model->headerData(1, Qt::Horizontal, Qt::ForegroundRole).isValid());

    // Untick the used one, tick the other three: entries 0, 1, 2 in the order of the conditions.
    ASSERT_TRUE(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    for (int row : {1, 2, 3})
        ASSERT_TRUE(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    // slide is switched to a total increment and given sp, which is in m/s like the condition's
    // own value.
    ASSERT_TRUE(model->setData(model->index(2, 1), 1, Qt::EditRole));
    ASSERT_TRUE(model->setData(model->index(2, 2), QStringLiteral("sp"), Qt::EditRole));
    ASSERT_TRUE(writeConditionModel(0, *model, change)) << Last();
    auto* items = dynamic_cast<dmsList*>(change->GetParamRaw(0)->GetParamRaw(0));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 3);
    // The kind of entry depends on the condition: one without a value is written as its own class.
    // In the others parameter 0 is the condition, 1 the value and 2 the type, which stays unset
    // for a final value.
    EXPECT_NE(dynamic_cast<dmsCE_ConditionRigidReform*>(items->GetParamRaw(0)), nullptr);
    EXPECT_EQ(items->GetParamRaw(0)->GetParamRaw(0), Find("fix"));
    EXPECT_EQ(items->GetParamRaw(1)->GetParamRaw(1), Find("sp"));
    EXPECT_TRUE(isFlagValue(items->GetParamRaw(1)->GetParamRaw(2), 2303));  // a total increment
    EXPECT_EQ(items->GetParamRaw(2)->GetParamRaw(2), nullptr);              // a final value
    EXPECT_EQ(items->GetParamRaw(2)->GetParamRaw(1), Find("step"));

    // The table is filled again from the stored list before its texts are noted, so the later
    // comparison is between two fills and not between a fill and the edits.
    fillConditionModel(conditionEntries(change->GetParamRaw(0)), *model);
    const std::vector<std::string> written = RowTexts(*model);
    const std::string text = ModelText();
    Reopen(text);
    QTableView again;
    auto* read = new ModelCondition(&again);
    fillConditionModel(conditionEntries(Find("chg")->GetParamRaw(0)), *read);
    EXPECT_EQ(RowTexts(*read), written) << text;
    // hold was unticked, so it is missing from the written list but still has its row in the new
    // table, because the row comes from the condition itself.
    EXPECT_FALSE(read->rows()[0].included);
    EXPECT_EQ(read->rows()[2].valueType, 1);
}

// Numbers typed into cells have no name in the model. The test makes sure that they survive the
// way into the command, out to text and back in the same form, next to cells that hold names.
TEST_F(TablesInText, DesignVariablesWithTypedNumbersReadBack)
{
    QTableView view;
    auto* model = new ModelScaled(&view);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    dmsPassport* optimisation = Find("Hj");
    model->setPickLimit(optimisation->ListOrdinal());
    fillScaledModel(optimisation->GetParamRaw(0), *model);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->rows()[0].initialText, QStringLiteral("k0"));
    model->appendEmptyRow();
    model->appendEmptyRow();
    // Numbers typed for the start, the scale and a bound; a nameless row between the two.
    model->setData(model->index(0, 1), QStringLiteral("900 [N/m]"), Qt::EditRole);
    model->setData(model->index(0, 2), QStringLiteral("2"), Qt::EditRole);
    model->setData(model->index(0, 3), QStringLiteral("600 [N/m]"), Qt::EditRole);
    // kHi is used here as the scalar to vary and kLo as its start. Both are in N/m, so the row is
    // valid with its bounds left empty.
    model->setData(model->index(2, 0), QStringLiteral("kHi"), Qt::EditRole);
    model->setData(model->index(2, 1), QStringLiteral("kLo"), Qt::EditRole);
    model->setData(model->index(2, 2), QStringLiteral("sc"), Qt::EditRole);
    // Columns 1 to 3 hold the typed start, scale and lower bound; an empty tool tip on each means
    // that its check passed.
    for (int column = 1; column <= 3; ++column)
        EXPECT_EQ(model->data(model->index(0, column), Qt::ToolTipRole).toString(), QString()) << column;
    ASSERT_TRUE(writeScaledModel(0, *model, optimisation)) << Last();
    auto* items = dynamic_cast<dmsList*>(optimisation->GetParamRaw(0)->GetParamRaw(0));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 2);
    EXPECT_EQ(items->GetParamRaw(1)->GetParamRaw(3), nullptr);  // empty bounds stay unset

    // Filled anew because writing leaves out the nameless row: what was row 2 is now row 1, and
    // the positions used below count on that.
    fillScaledModel(optimisation->GetParamRaw(0), *model);
    // Lays the rows out one after another with five texts each, so a text is at row * 5 + column.
    // Position 3 is the lower bound of row 0, and 8 = 1 * 5 + 3 is the lower bound of row 1, which
    // was never filled.
    const auto texts = [](const ModelScaled& m) {
        std::vector<std::string> out;
        for (const ScaledRow& r : m.rows())
            for (const QString& t : {r.nameText, r.initialText, r.scaleText, r.lowerText, r.upperText})
                out.push_back(t.simplified().toStdString());
        return out;
    };
    const std::vector<std::string> written = texts(*model);
    EXPECT_EQ(written[1], "900 [N/m]");  // an unnamed number shows as it was typed
    EXPECT_EQ(written[3], "600 [N/m]");
    EXPECT_EQ(written[8], "");
    const std::string text = ModelText();
    Reopen(text);
    QTableView again;
    auto* read = new ModelScaled(&again);
    fillScaledModel(Find("Hj")->GetParamRaw(0), *read);
    // Compares all ten texts, names and numbers alike, with those noted before the project was
    // replaced.
    EXPECT_EQ(texts(*read), written) << text;
    // Equal texts alone would not show that the values are usable, so the start values must also
    // pass their check against the units in the new project.
    for (const ScaledRow& row : read->rows())
        EXPECT_EQ(row.initialStatus, 1) << row.nameText.toStdString();
}

}  // namespace
