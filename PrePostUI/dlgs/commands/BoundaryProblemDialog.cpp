#include "PrePostUI/dlgs/commands/BoundaryProblemDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/HookeJeevesDialog.h"
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsBoolObj.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kScalarType = 1021;
constexpr int kSensorType = 1015;

}  // namespace

namespace vd::window {

bool attachConditionText(int n, const QString& text, dmsPassport* command)
{
    if (text.trimmed().isEmpty())
        return command->SetParam(n, nullptr);
    auto* condition = new dmsBoolObj();
    registerSubObject(condition, command, true);
    command->SetParam(n, condition);
    auto* string = new dmsStringDef();
    registerSubObject(string, condition, true);
    condition->SetParam(0, string);
    if (!string->SetText(ui::modelText(text)))
        return false;
    return condition->Update();
}

}  // namespace vd::window

dlgCommandBoundProblem::dlgCommandBoundProblem(dmsPassport* command, QWidget* parent)
    : MultiRunDialog(command, QStringLiteral("!#@COMMAND___BOUNDARY_PROBLEM@#!"), parent)
{
    setupUi();
    outputs_ = new ModelSensor(tables_[1]);
    setupTables(outputs_);
    connectControls();
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandBoundProblem::setupUi()
{
    QVBoxLayout* main = beginForm(QStringLiteral("dlgCommandBoundProblem"), QStringLiteral("Настройки краевой задачи"));
    addLabelledRows(
        this, main,
        {{QStringLiteral("Имя команды:"), commandField_}, {QStringLiteral("Выполняемая команда:"), outCommand_}});
    addCalculationRows(main, 1000000, QStringLiteral("Начальные приближения:"), "checkPoints", "NPoints", 1);
    addInputsGroup(main, QStringLiteral("Входные параметры (x1, x2, ...)"));
    addTableTabs(QStringLiteral("Выходные параметры"), parameterRowTips());
    auto* conditionTab = new QWidget();
    auto* conditionLayout = new QVBoxLayout(conditionTab);
    condition_ = new QPlainTextEdit(conditionTab);
    condition_->setObjectName(QStringLiteral("outBounds"));
    conditionLayout->addWidget(condition_);
    tabs_->addTab(conditionTab, QStringLiteral("Дополнительное условие"));
    endForm(main);

    chainThreeTableTabOrder({commandField_, outCommand_, precision_, iterations_, countCheck_, count_}, tables_,
                            buttons_, tabs_, {condition_, accept_, reject_});
}

void dlgCommandBoundProblem::loadCommand()
{
    dmsPassport* c = command();
    loadPrecision(precision_, c->GetParamRaw(4));
    validatePrecision();
    loadRunLimits(5, 7);
    if (dmsPassport* condition = c->GetParamRaw(9))
        condition_->setPlainText(ui::stringObjectText(condition->GetParamRaw(0)));
    loadOutputCommand(outCommand_, c->GetParamRaw(6));
    outputs_->setPickLimit(pickLimit().ordinal());
    loadInputs(0);
    dmsPassport* lists[3] = {c->GetParamRaw(1), c->GetParamRaw(2), c->GetParamRaw(3)};
    if (lists[0] && lists[1] && lists[2]) {
        for (dmsPassport* list : lists)
            outputs_->setEditable(list->IsUnnamed());
        dmsList* sensors = listItems(lists[0]);
        dmsList* values = listItems(lists[1]);
        dmsList* errors = listItems(lists[2]);
        std::vector<BoundRow> rows;
        for (int i = 0; sensors && i < sensors->Size(); ++i) {
            BoundRow row;
            const ui::NameAndUnit named = ui::referenceNameAndUnit(sensors->GetParamRaw(i));
            row.nameText = named.name;
            row.unit = named.unit;
            row.nameStatus = kCellValid;
            if (values && i < values->Size()) {
                row.valueText1 = ui::objectCellText(values->GetParamRaw(i)).text;
                row.valueStatus1 = kCellValid;
            }
            if (errors && i < errors->Size()) {
                row.valueText2 = ui::objectCellText(errors->GetParamRaw(i)).text;
                row.valueStatus2 = kCellValid;
            }
            rows.push_back(std::move(row));
        }
        outputs_->setRows(std::move(rows));
    }
    loadBounds(8, outputs_->isEditable());
}

void dlgCommandBoundProblem::pickIntoOutputs(const QModelIndex& index, const QString& name)
{
    pickIntoBoundCell(*outputs_, index, name, name);
}

bool dlgCommandBoundProblem::storeOutputs()
{
    dmsPassport* c = command();
    const NewEnumList sensors = attachNewEnumList(1, kSensorType, c);
    const NewEnumList values = attachNewEnumList(2, kScalarType, c);
    const NewEnumList errors = attachNewEnumList(3, kScalarType, c);
    int i = 0;
    for (const BoundRow& row : outputs_->rows()) {
        if (row.nameText.isEmpty())
            continue;
        if (!ui::attachObjectByName(i, row.nameText, kSensorType, sensors.items) ||
            !ui::attachValueFromText(i, row.valueText1, kScalarType, values.items, row.valueStatus1) ||
            !ui::attachValueFromText(i, row.valueText2, kScalarType, errors.items, row.valueStatus2))
            return false;
        // The sought value and its allowed error are in the sensor's unit.
        takeCellUnit(i, values.items, row.unit);
        takeCellUnit(i, errors.items, row.unit);
        ++i;
    }
    return sensors.list->Update() && values.list->Update() && errors.list->Update();
}

bool dlgCommandBoundProblem::acceptStep()
{
    QString report = inputsReport(outputs_->rows().empty());
    addLine(report, boundRowsReport(outputs_->rows(), QStringLiteral("Таблица выходных датчиков:"),
                                    QStringLiteral("Необходимо указать имя датчика")));
    if (!reportFaults(report))
        return false;
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = !inputs_->isEditable() || writeScaledModel(0, *inputs_, c);
    ok = ok && (!outputs_->isEditable() || storeOutputs());
    if (bounds_->isEditable()) {
        if (bounds_->rows().empty())
            c->SetParam(8, nullptr);
        else
            ok = ok && writeBoundModel(8, *bounds_, c);
    }
    ok = writeRunLimits(ok, 4, 5, 7, 6);
    ok = ok && attachConditionText(9, condition_->toPlainText(), c);
    return finishEdits(ok);
}

dlgCommandBoundProblem* openBoundaryProblemDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandBoundProblem(command, frameWidget());
    dialog->show();
    return dialog;
}
