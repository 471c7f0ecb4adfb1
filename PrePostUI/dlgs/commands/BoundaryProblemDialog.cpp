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
    : CommandDialog(command, QStringLiteral("!#@COMMAND___BOUNDARY_PROBLEM@#!"), parent)
{
    setupUi();
    inputs_ = new ModelScaled(tables_[0]);
    setupTableView(tables_[0], inputs_);
    outputs_ = new ModelSensor(tables_[1]);
    setupTableView(tables_[1], outputs_);
    bounds_ = new ModelBound(tables_[2]);
    setupTableView(tables_[2], bounds_);
    using D = dlgCommandBoundProblem;
    connectThreeTables(tables_, buttons_, this, {&D::selectInput, &D::selectOutput, &D::selectBound},
                       {{&D::appendInput, &D::moveInputUp, &D::moveInputDown, &D::removeInput},
                        {&D::appendOutput, &D::moveOutputUp, &D::moveOutputDown, &D::removeOutput},
                        {&D::appendBound, &D::moveBoundUp, &D::moveBoundDown, &D::removeBound}});
    connect(commandField_, &QLineEdit::editingFinished, this, &D::validateCommandName);
    connect(precision_, &QLineEdit::editingFinished, this, &D::validatePrecision);
    connect(checkPoints_, &QCheckBox::toggled, this, &D::updatePoints);
    connectFrameEvents(this, &D::pickObject, accept_);
    prepareCommand(commandField_);
    fitToAvailableScreen(this);
    centreDialog(this);
    fillCommandChooser(outCommand_);
    connect(outCommand_, &QComboBox::currentIndexChanged, this, &D::validateOutputCommand);
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandBoundProblem::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandBoundProblem"));
    resize(820, 800);
    setWindowTitle(QStringLiteral("Настройки краевой задачи"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    outCommand_ = new QComboBox(this);
    outCommand_->setObjectName(QStringLiteral("outCommand"));
    addLabelledRows(
        this, main,
        {{QStringLiteral("Имя команды:"), commandField_}, {QStringLiteral("Выполняемая команда:"), outCommand_}});

    const CalculationSettings settings = addCalculationSettings(
        this, main, 1000000, QStringLiteral("Начальные приближения:"), "checkPoints", "NPoints", 1);
    precision_ = settings.precision;
    iterations_ = settings.iterations;
    checkPoints_ = settings.check;
    points_ = settings.count;

    auto* inputs = new QGroupBox(QStringLiteral("Входные параметры (x1, x2, ...)"), this);
    auto* inputsLayout = new QVBoxLayout(inputs);
    addTableWithRowButtons(inputs, inputsLayout, tables_[0], buttons_[0], "input", QStringLiteral("input"),
                           parameterRowTips());
    main->addWidget(inputs, 1);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabWidget"));
    addTableTab(tabs_, QStringLiteral("Выходные параметры"), tables_[1], buttons_[1], "output",
                QStringLiteral("output"), parameterRowTips());
    addTableTab(tabs_, QStringLiteral("Ограничения"), tables_[2], buttons_[2], "bounds", QStringLiteral("bound"),
                ruleRowTips());
    auto* conditionTab = new QWidget();
    auto* conditionLayout = new QVBoxLayout(conditionTab);
    condition_ = new QPlainTextEdit(conditionTab);
    condition_->setObjectName(QStringLiteral("outBounds"));
    conditionLayout->addWidget(condition_);
    tabs_->addTab(conditionTab, QStringLiteral("Дополнительное условие"));
    tabs_->setCurrentIndex(0);
    main->addWidget(tabs_, 1);

    addAcceptRejectRow(this, main, accept_, reject_);

    chainThreeTableTabOrder({commandField_, outCommand_, precision_, iterations_, checkPoints_, points_}, tables_,
                            buttons_, tabs_, {condition_, accept_, reject_});
}

void dlgCommandBoundProblem::loadCommand()
{
    dmsPassport* c = command();
    if (dmsPassport* p = c->GetParamRaw(4))
        precision_->setText(ui::objectCellText(p).text);
    if (dmsPassport* n = c->GetParamRaw(5))
        iterations_->setValue(static_cast<int>(variableValue(n)));
    if (dmsPassport* n = c->GetParamRaw(7)) {
        checkPoints_->setChecked(true);
        points_->setValue(static_cast<int>(variableValue(n)));
    }
    if (dmsPassport* condition = c->GetParamRaw(9))
        condition_->setPlainText(ui::stringObjectText(condition->GetParamRaw(0)));
    loadOutputCommand(outCommand_, c->GetParamRaw(6));
    inputs_->setPickLimit(pickLimit().ordinal());
    outputs_->setPickLimit(pickLimit().ordinal());
    bounds_->setPickLimit(pickLimit().ordinal());
    fillScaledModel(c->GetParamRaw(0), *inputs_);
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
    fillBoundModel(c->GetParamRaw(8), *bounds_);
    const bool editable[3] = {inputs_->isEditable(), outputs_->isEditable(), bounds_->isEditable()};
    for (int t = 0; t < 3; ++t)
        setTableEnabled(tables_[t], buttons_[t], editable[t]);
}

void dlgCommandBoundProblem::updatePoints() { setReadOnlyRestyled(points_, !checkPoints_->isChecked()); }

void dlgCommandBoundProblem::appendInput() { appendTableRow(tables_[0]); }
void dlgCommandBoundProblem::appendOutput() { appendTableRow(tables_[1]); }
void dlgCommandBoundProblem::appendBound() { appendTableRow(tables_[2]); }
void dlgCommandBoundProblem::removeInput() { removeTableRows(tables_[0]); }
void dlgCommandBoundProblem::removeOutput() { removeTableRows(tables_[1]); }
void dlgCommandBoundProblem::removeBound() { removeTableRows(tables_[2]); }
void dlgCommandBoundProblem::moveInputUp() { moveTableRowsUp(tables_[0]); }
void dlgCommandBoundProblem::moveInputDown() { moveTableRowsDown(tables_[0]); }
void dlgCommandBoundProblem::moveOutputUp() { moveTableRowsUp(tables_[1]); }
void dlgCommandBoundProblem::moveOutputDown() { moveTableRowsDown(tables_[1]); }
void dlgCommandBoundProblem::moveBoundUp() { moveTableRowsUp(tables_[2]); }
void dlgCommandBoundProblem::moveBoundDown() { moveTableRowsDown(tables_[2]); }
void dlgCommandBoundProblem::selectInput() { select(0); }
void dlgCommandBoundProblem::selectOutput() { select(1); }
void dlgCommandBoundProblem::selectBound() { select(2); }

void dlgCommandBoundProblem::select(int table) { selectInTables(tables_, table, pickLimit().ordinal()); }

void dlgCommandBoundProblem::pickObject(dmsPassport* object)
{
    if (!object || !isPickable(object->ListOrdinal()))
        return;
    const PickTarget target = pickTargetInTables(tables_, object);
    if (target.table < 0)
        return;
    const QModelIndex& index = target.index;
    const QString name = ui::fullNameText(object);
    if (target.table == 0)
        pickIntoScaledCell(*inputs_, index, name, name);
    else
        pickIntoBoundCell(target.table == 1 ? static_cast<ModelBound&>(*outputs_) : *bounds_, index, name, name);
    focusPickedCell(tables_[target.table], index);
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
        ++i;
    }
    return sensors.list->Update() && values.list->Update() && errors.list->Update();
}

bool dlgCommandBoundProblem::acceptStep()
{
    QString report = fieldReport({commandField_, outCommand_, precision_});
    if (inputs_->rows().empty())
        addLine(report, QStringLiteral("Список входных скаляров не должен быть пустым"));
    addLine(report, designVariableReport(inputs_));
    if (outputs_->rows().empty())
        addLine(report, QStringLiteral("Список выходных датчиков не должен быть пустым"));
    addLine(report, boundRowsReport(outputs_->rows(), QStringLiteral("Таблица выходных датчиков:"),
                                    QStringLiteral("Необходимо указать имя датчика")));
    addLine(report, boundRowsReport(bounds_->rows(), QStringLiteral("Таблица ограничений:"),
                                    QStringLiteral("Необходимо указать значение скаляра")));
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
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
    ok = ok && writePrecision(4, precision_);
    ok = ok && attachNewValue(5, iterations_->value(), c);
    if (checkPoints_->isChecked())
        ok = ok && attachNewValue(7, points_->value(), c);
    else
        c->SetParam(7, nullptr);
    ok = ok && writeOutputCommand(6, outCommand_);
    ok = ok && attachConditionText(9, condition_->toPlainText(), c);
    return finishEdits(ok);
}

dlgCommandBoundProblem* openBoundaryProblemDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandBoundProblem(command, frameWidget());
    dialog->show();
    return dialog;
}
