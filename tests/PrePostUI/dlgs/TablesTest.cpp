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
#include "PrePostUI/dlgs/tables/TextDelegate.h"
#include "analysis/multirun/OptimisationElements.h"
#include "model/lists/dmsEnumList.h"
#include "tests/analysis/commands/CommandFixture.h"

namespace {

using namespace vd::window;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class Tables : public CommandTest {
protected:
    void SetUp() override
    {
        App();
        CommandTest::SetUp();
        for (const char* line :
             {"scalar len = 2[m];", "scalar k = 0.5;", "scalar lo = 1[m];", "scalar hi = 3[m];", "scalar x0 = 2[m];",
              "scalar x1 = 1[m];", "scalar one = 1;", "sensor ramp = time * 1 [m/s];",
              "sensor turn = time * 1 [rad/s];", "variable dk = designVariable(len, x0, one);", "list dvs = list(dk);",
              "command modes = normalModes();", "scalar late = 1[m];", "sensor lateRamp = time * 2 [m/s];"})
            ASSERT_EQ(Read(line), 0) << line << " " << Last();
        command = store->FindByName("modes");
        ASSERT_NE(command, nullptr);
        store->objectList.Renumber();
        flushMessages();
    }
    template <class Model>
    Model* Make(QTableView& view)
    {
        auto* model = new Model(&view);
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

    dmsPassport* command = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
};

TEST_F(Tables, BoundCellsAreCheckedAsTyped)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    ASSERT_EQ(model->appendEmptyRow(), 0);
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
    EXPECT_EQ(model->rows()[0].valueStatus1, 17);
    EXPECT_EQ(model->rows()[0].valueStatus2, 1);
    EXPECT_FALSE(model->data(name, Qt::BackgroundRole).isValid());
    EXPECT_TRUE(hasCellUnit(*model, upper));
    model->setData(name, "lateRamp", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].nameStatus, 9);
    model->setData(name, "", Qt::EditRole);  // clearing the sensor: values unchecked, texts kept
    EXPECT_EQ(model->rows()[0].valueStatus1, 0);
    EXPECT_EQ(model->rows()[0].valueStatus2, 0);
    EXPECT_EQ(model->rows()[0].valueText1, QStringLiteral("1 [s]"));
    EXPECT_FALSE(hasCellUnit(*model, upper));
    model->setData(name, "ramp", Qt::EditRole);
    model->setData(upper, "late", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].valueStatus2, 8);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Имя датчика"));
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Верхняя граница"));
    EXPECT_EQ(model->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("1"));
    EXPECT_EQ(int(model->flags(name)), 35);
    EXPECT_FALSE(model->setData(name, "ramp", Qt::ToolTipRole));

    QTableView other;
    auto* sensors = Make<ModelSensor>(other);
    EXPECT_EQ(sensors->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Требуемое значение"));
    EXPECT_EQ(sensors->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Абсолютная погрешность"));
}

TEST_F(Tables, ScaleFactorsAreDimensionless)
{
    QTableView view;
    auto* model = Make<ModelScaled>(view);
    model->appendEmptyRow();
    model->setData(model->index(0, 2), "2 [m]", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].scaleStatus, 18);  // checked without a scalar
    model->setData(model->index(0, 2), "2", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].scaleStatus, 1);
    model->setData(model->index(0, 0), "ramp", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].nameStatus, 3);
    model->setData(model->index(0, 0), "len", Qt::EditRole);
    model->setData(model->index(0, 1), "3 [mm]", Qt::EditRole);
    model->setData(model->index(0, 3), "k", Qt::EditRole);  // a dimensionless scalar for a length
    EXPECT_EQ(model->rows()[0].initialStatus, 1);
    EXPECT_EQ(model->rows()[0].lowerStatus, 17);
    model->setData(model->index(0, 4), "lo + hi", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].upperStatus, 16);
    model->setData(model->index(0, 4), "1 +", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].upperStatus, 15);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Масштабный коэффициент"));
}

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
        model->setRows(rows);
        QModelIndex current = model->index(c.current, 1);
        QModelIndexList selection;
        for (int r : c.removed)
            selection << model->index(r, 0);
        model->removeSelectedRows(current, selection);
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(current.row(), c.currentAfter);
        if (current.isValid())
            EXPECT_EQ(current.column(), 1);
    }
    model->setRows(rows);
    QModelIndex current = model->index(2, 0);
    QModelIndexList selection{model->index(1, 0), model->index(2, 0)};
    model->moveSelectedRowsUp(current, selection);
    EXPECT_EQ(names(), (QStringList{"1", "2", "0", "3", "4"}));
    EXPECT_EQ(selection[0].row(), 0);
    EXPECT_EQ(selection[1].row(), 1);
    EXPECT_EQ(current.row(), 1);
    selection = {model->index(0, 0), model->index(2, 0)};
    model->moveSelectedRowsUp(current, selection);  // touches the top: nothing moves
    EXPECT_EQ(names(), (QStringList{"1", "2", "0", "3", "4"}));
    EXPECT_EQ(selection[0].row(), 0);
    selection = {model->index(4, 0)};
    model->moveSelectedRowsDown(current, selection);
    EXPECT_EQ(names(), (QStringList{"1", "2", "0", "3", "4"}));

    // Read-only: nothing changes, every cell is 33, the header is grey.
    model->setEditable(false);
    EXPECT_EQ(model->appendEmptyRow(), -1);
    selection = {model->index(1, 0)};
    current = model->index(1, 0);
    model->removeSelectedRows(current, selection);
    model->moveSelectedRowsDown(current, selection);
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(current.row(), 1);
    EXPECT_EQ(int(model->flags(model->index(0, 0))), 33);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(160, 160, 160));
}

TEST_F(Tables, DesignVariablesAreFilledAndWrittenBack)
{
    QTableView view;
    auto* model = Make<ModelScaled>(view);
    fillScaledModel(store->FindByName("dvs"), *model);
    EXPECT_FALSE(model->isEditable());  // a named list of the model
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("len"));
    EXPECT_EQ(model->rows()[0].lowerText, QString());
    EXPECT_EQ(model->rows()[0].lowerStatus, 0);

    model->setEditable(true);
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
    ASSERT_TRUE(writeScaledModel(0, *model, command)) << Last();
    dmsPassport* list = command->GetParamRaw(0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsUnnamed());
    auto* items = dynamic_cast<dmsList*>(list->GetParamRaw(0));
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Size(), 2);  // the nameless row is left out, the rest numbered 0, 1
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

TEST_F(Tables, BoundsAreWrittenAndAPickEmptiesTheValues)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    model->appendEmptyRow();
    model->setData(model->index(0, 0), "ramp", Qt::EditRole);
    model->setData(model->index(0, 1), "lo", Qt::EditRole);
    model->setData(model->index(0, 2), "3 [m]", Qt::EditRole);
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

    pickIntoBoundCell(*model, model->index(0, 0), "turn", "turn");
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("turn"));
    EXPECT_TRUE(model->rows()[0].valueText1.isEmpty());
    EXPECT_TRUE(model->rows()[0].valueText2.isEmpty());
}

TEST_F(Tables, LookOfCellsAndTitles)
{
    EXPECT_FALSE(cellBackground(0).isValid());
    EXPECT_FALSE(cellForeground(1).isValid());
    EXPECT_EQ(cellBackground(19).value<QBrush>().color(), QColor(240, 240, 240));
    EXPECT_EQ(cellForeground(19).value<QBrush>().color(), QColor(160, 160, 160));
    EXPECT_EQ(cellBackground(4).value<QBrush>().color(), QColor(255, 227, 227));
    EXPECT_EQ(columnTitle(0), QString());
    EXPECT_EQ(columnTitle(3), QStringLiteral("Имя датчика"));
    EXPECT_EQ(columnTitle(20), QStringLiteral("Тип экстремума"));
    EXPECT_EQ(columnTitle(21), QString());  // logged, not thrown

    // Binding a form's slot: the name's messages.
    EXPECT_FALSE(bindNamedObject("ghost", 1021, store->FindByName("k")));
    EXPECT_EQ(Last(), "E: Ссылка на неопределенный объект < ghost >");
    EXPECT_FALSE(bindNamedObject("ramp", 1021, store->FindByName("k")));
    EXPECT_EQ(Last(), "E: Недопустимый тип объекта при определении параметра метода");
    EXPECT_FALSE(bindValueText("1 +", store->FindByName("k"), command));
}

TEST_F(Tables, TypedIntoTheViewAndPictured)
{
    QTableView view;
    auto* model = Make<ModelBound>(view);
    for (int i = 0; i < 10; ++i)
        model->appendEmptyRow();
    view.resize(600, 400);
    view.show();
    QApplication::setActiveWindow(&view);
    view.setFocus();
    view.setCurrentIndex(model->index(0, 0));
    QTest::keyClick(&view, 'l');  // a key press starts editing
    auto* editor = view.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "en");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits from the event loop
    EXPECT_EQ(model->rows()[0].nameText, QStringLiteral("len"));
    EXPECT_EQ(model->rows()[0].nameStatus, 4);
    model->setData(model->index(1, 0), "ramp", Qt::EditRole);
    model->setData(model->index(1, 1), "1 [m]", Qt::EditRole);
    model->setData(model->index(1, 2), "1 [s]", Qt::EditRole);
    QApplication::processEvents();
    const QImage image = view.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The failed cell is painted in the error colour.
    const QRect failed = view.visualRect(model->index(1, 2)).translated(view.viewport()->pos());
    EXPECT_EQ(image.pixelColor(failed.center() + QPoint(failed.width() / 3, 0)), QColor(255, 227, 227));
    const QString dir = qEnvironmentVariable("MEKVORA_REVIEW_DIR", QStringLiteral(MEKVORA_SCREENS_DIR));
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/table-bounds.png")));
}

TEST_F(Tables, ReferenceListsCheckTheirKind)
{
    QTableView view;
    auto* outputs = Make<ModelOutput>(view);
    outputs->appendEmptyRow();
    outputs->setCellText(outputs->index(0, 0), "len");
    EXPECT_EQ(outputs->rows()[0].status, 4);
    outputs->setCellText(outputs->index(0, 0), "ramp");
    EXPECT_EQ(outputs->rows()[0].status, 1);
    outputs->setCellText(outputs->index(5, 0), "len");  // outside the table: nothing
    outputs->setCellText(outputs->index(-1, 0), "len");
    EXPECT_EQ(outputs->rowCount(), 1);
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

TEST_F(Tables, OpenEditorsAreCommittedBeforeARowOperation)
{
    QTableView view;
    auto* model = Make<ModelOutput>(view);
    auto* delegate = new TextDelegate(&view);
    view.setItemDelegate(delegate);
    model->appendEmptyRow();
    model->appendEmptyRow();
    view.show();
    view.edit(model->index(1, 0));
    ASSERT_EQ(delegate->openEditors().size(), 1);
    auto* editor = qobject_cast<QLineEdit*>(*delegate->openEditors().begin());
    ASSERT_NE(editor, nullptr);
    editor->setText("ramp");  // half typed, not yet committed
    EXPECT_TRUE(model->rows()[1].text.isEmpty());
    commitOpenEditors(delegate);
    EXPECT_EQ(model->rows()[1].text, QStringLiteral("ramp"));
    view.closePersistentEditor(model->index(1, 0));
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(delegate->openEditors().isEmpty());
}

// A dialog with a Delete-key table: Delete removes the selected rows, Escape and Enter do nothing.
class HostDialog : public CommandDialog {
public:
    explicit HostDialog(QTableView* table) : CommandDialog(nullptr, QString(), nullptr), table_(table)
    {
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
    auto* view = new QTableView;
    auto* model = Make<ModelOutput>(*view);
    for (int i = 0; i < 3; ++i)
        model->appendEmptyRow();
    model->setData(model->index(0, 0), "ramp", Qt::EditRole);
    HostDialog dialog(view);
    dialog.show();
    view->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&dialog, Qt::Key_Delete);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->rows()[0].text, QStringLiteral("ramp"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(Tables, DistributionLawsAndTheirParameters)
{
    QTableView view;
    auto* model = Make<ModelDistribution>(view);
    setComboDelegate(&view, 1, distributionLawNames());
    model->appendEmptyRow();
    const QModelIndex law = model->index(0, 1), second = model->index(0, 3);
    EXPECT_EQ(model->data(law, Qt::DisplayRole).toString(), QStringLiteral("Равномерный (a, b)"));
    EXPECT_EQ(model->data(law, Qt::EditRole).toInt(), 0);
    model->setData(model->index(0, 0), "len", Qt::EditRole);
    model->setData(second, "5 [m]", Qt::EditRole);
    model->setData(law, 3, Qt::EditRole);  // "Хи-квадрат (n)": one parameter
    EXPECT_TRUE(model->rows()[0].parameterText2.isEmpty());
    EXPECT_EQ(model->data(second, Qt::DisplayRole).toString(), QStringLiteral("—"));
    EXPECT_EQ(int(model->flags(second)), 33);
    EXPECT_EQ(model->data(second, Qt::BackgroundRole).value<QBrush>().color(), QColor(240, 240, 240));
    EXPECT_EQ(model->data(second, Qt::ForegroundRole).value<QBrush>().color(), QColor(160, 160, 160));
    EXPECT_TRUE(model->data(second, Qt::ToolTipRole).toString().isEmpty());
    model->setData(law, 4, Qt::EditRole);  // "Коши (a, b)": editable and empty again
    EXPECT_EQ(int(model->flags(second)), 35);
    EXPECT_TRUE(model->data(second, Qt::DisplayRole).toString().isEmpty());
    EXPECT_EQ(model->rows()[0].parameterStatus2, 1);
    model->setData(model->index(0, 2), "2 [s]", Qt::EditRole);
    EXPECT_EQ(model->rows()[0].parameterStatus1, 17);

    // The combo editor of the law column opens on the cell and stores the position of the choice.
    view.show();
    view.edit(law);
    auto* combo = view.findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 6);
    EXPECT_EQ(combo->currentIndex(), 4);
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(model->rows()[0].law, 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Закон распределения"));
}

TEST_F(Tables, ObjectivesAndSweeps)
{
    QTableView view;
    auto* objectives = Make<ModelObjective>(view);
    objectives->appendEmptyRow();
    objectives->setData(objectives->index(0, 1), "3 [m]", Qt::EditRole);
    EXPECT_EQ(objectives->rows()[0].weightStatus, 18);
    objectives->setPickedSensor(objectives->index(0, 0), "ramp");  // the weight goes back to "1"
    EXPECT_EQ(objectives->rows()[0].weightText, QStringLiteral("1"));
    EXPECT_EQ(objectives->rows()[0].weightStatus, 1);
    EXPECT_EQ(objectives->rows()[0].sensorStatus, 1);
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
    EXPECT_EQ(sweeps->rows()[0].initialStatus, 1);
    EXPECT_EQ(sweeps->rows()[0].incrementStatus, 17);
    EXPECT_EQ(sweeps->rows()[0].pointsStatus, 18);
    sweeps->setPickedScalar(sweeps->index(0, 0), "hi");  // a picked scalar empties the value cells
    EXPECT_EQ(sweeps->rows()[0].nameText, QStringLiteral("hi"));
    EXPECT_TRUE(sweeps->rows()[0].initialText.isEmpty());
    EXPECT_TRUE(sweeps->rows()[0].incrementText.isEmpty());
    EXPECT_TRUE(sweeps->rows()[0].pointsText.isEmpty());
    EXPECT_EQ(sweeps->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Суммарное приращение"));
}

}  // namespace
