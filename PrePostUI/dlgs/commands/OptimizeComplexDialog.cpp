#include "PrePostUI/dlgs/commands/OptimizeComplexDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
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
#include "PrePostUI/dlgs/tables/ObjectiveModels.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kScalarType = 1021;
constexpr int kSensorType = 1015;
constexpr int kFlagType = 1038;
constexpr int kLocMin = 16;
constexpr int kLocMax = 17;

int flagCodeOf(dmsPassport* object)
{
    for (const auto& [code, text] : optimisationMethods())
        if (isFlagValue(object, code))
            return code;
    return 0;
}

}  // namespace

namespace vd::window {

const std::vector<std::pair<int, QString>>& optimisationMethods()
{
    static const std::vector<std::pair<int, QString>> methods = {
        {2313, QStringLiteral("Метод Нелдера — Мида")},         {2314, QStringLiteral("Стохастический метод (CMAES)")},
        {2315, QStringLiteral("Метод сопряженных градиентов")}, {2316, QStringLiteral("Метод Левенберга — Марквардта")},
        {2317, QStringLiteral("Метод внутренней точки")},
    };
    return methods;
}

int optimisationMethodIndex(int flagCode)
{
    const auto& methods = optimisationMethods();
    for (std::size_t i = 0; i < methods.size(); ++i)
        if (methods[i].first == flagCode)
            return static_cast<int>(i);
    return 0;
}

}  // namespace vd::window

dlgCommandOptimizeComplex::dlgCommandOptimizeComplex(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___OPT_COMPLEX@#!"), parent)
{
    setupUi();
    inputs_ = new ModelScaled(tables_[0]);
    setupTableView(tables_[0], inputs_);
    objective_ = new ModelObjective(tables_[1]);
    setupTableView(tables_[1], objective_);
    setComboDelegate(tables_[1], 2, extremumTexts());
    bounds_ = new ModelBound(tables_[2]);
    setupTableView(tables_[2], bounds_);
    using D = dlgCommandOptimizeComplex;
    connectThreeTables(tables_, buttons_, this, {&D::selectInput, &D::selectOutput, &D::selectBound},
                       {{&D::appendInput, &D::moveInputUp, &D::moveInputDown, &D::removeInput},
                        {&D::appendOutput, &D::moveOutputUp, &D::moveOutputDown, &D::removeOutput},
                        {&D::appendBound, &D::moveBoundUp, &D::moveBoundDown, &D::removeBound}});
    connect(commandField_, &QLineEdit::editingFinished, this, &D::validateCommandName);
    connect(precision_, &QLineEdit::editingFinished, this, &D::validatePrecision);
    connect(checkCalc_, &QCheckBox::toggled, this, &D::updateCalc);
    connectFrameEvents(this, &D::pickObject, accept_);
    prepareCommand(commandField_);
    fitToAvailableScreen(this);
    centreDialog(this);
    fillCommandChooser(outCommand_);
    connect(outCommand_, &QComboBox::currentIndexChanged, this, &D::validateOutputCommand);
    for (const auto& [code, text] : optimisationMethods())
        method_->addItem(text);
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandOptimizeComplex::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandOptimizeComplex"));
    resize(820, 800);
    setWindowTitle(QStringLiteral("Настройки комплексной оптимизации"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    outCommand_ = new QComboBox(this);
    outCommand_->setObjectName(QStringLiteral("outCommand"));
    addLabelledRows(this, main,
                    {{QStringLiteral("Имя команды:"), commandField_},
                     {QStringLiteral("Метод оптимизации:"), method_},
                     {QStringLiteral("Выполняемая команда:"), outCommand_}});

    const CalculationSettings settings = addCalculationSettings(
        this, main, INT_MAX, QStringLiteral("Число расчётов модели:"), "checkNCalc", "NCalc", 10);
    precision_ = settings.precision;
    iterations_ = settings.iterations;
    checkCalc_ = settings.check;
    nCalc_ = settings.count;

    auto* inputs = new QGroupBox(QStringLiteral("Оптимизируемые параметры (x1, x2, ...)"), this);
    auto* inputsLayout = new QVBoxLayout(inputs);
    addTableWithRowButtons(inputs, inputsLayout, tables_[0], buttons_[0], "input", QStringLiteral("input"),
                           parameterRowTips());
    main->addWidget(inputs, 1);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabWidget"));
    addTableTab(tabs_, QStringLiteral("Целевая функция"), tables_[1], buttons_[1], "output", QStringLiteral("output"),
                sensorRowTips());
    addTableTab(tabs_, QStringLiteral("Ограничения"), tables_[2], buttons_[2], "bounds", QStringLiteral("bound"),
                ruleRowTips());
    tabs_->setCurrentIndex(0);
    main->addWidget(tabs_, 1);

    addAcceptRejectRow(this, main, accept_, reject_);

    chainThreeTableTabOrder({commandField_, method_, outCommand_, precision_, iterations_, checkCalc_, nCalc_}, tables_,
                            buttons_, tabs_, {accept_, reject_});
}

void dlgCommandOptimizeComplex::loadCommand()
{
    dmsPassport* c = command();
    loadPrecision(precision_, c->GetParamRaw(5));
    if (!c->GetParamRaw(5))
        precision_->setText(QStringLiteral("0.01"));
    validatePrecision();
    if (dmsPassport* n = c->GetParamRaw(6))
        iterations_->setValue(static_cast<int>(variableValue(n)));
    if (dmsPassport* n = c->GetParamRaw(8)) {
        checkCalc_->setChecked(true);
        nCalc_->setValue(static_cast<int>(variableValue(n)));
    }
    loadOutputCommand(outCommand_, c->GetParamRaw(7));
    method_->setCurrentIndex(optimisationMethodIndex(flagCodeOf(c->GetParamRaw(0))));
    inputs_->setPickLimit(pickLimit().ordinal());
    objective_->setPickLimit(pickLimit().ordinal());
    bounds_->setPickLimit(pickLimit().ordinal());
    fillScaledModel(c->GetParamRaw(1), *inputs_);
    dmsPassport* lists[3] = {c->GetParamRaw(2), c->GetParamRaw(3), c->GetParamRaw(4)};
    if (lists[0] && lists[1] && lists[2]) {
        for (dmsPassport* list : lists)
            objective_->setEditable(list->IsUnnamed());
        dmsList* sensors = listItems(lists[0]);
        dmsList* weights = listItems(lists[1]);
        dmsList* types = listItems(lists[2]);
        std::vector<ObjectiveRow> rows;
        for (int i = 0; sensors && i < sensors->Size(); ++i) {
            ObjectiveRow row;
            row.sensorText = ui::fullNameText(sensors->GetParamRaw(i));
            row.sensorStatus = kCellValid;
            const ui::CellText weight =
                ui::objectCellText(weights && i < weights->Size() ? weights->GetParamRaw(i) : nullptr);
            row.weightText = weight.text;
            row.weightStatus = weight.status;
            row.extremum = types && i < types->Size() && isFlagValue(types->GetParamRaw(i), kLocMin) ? 0 : 1;
            rows.push_back(std::move(row));
        }
        objective_->setRows(std::move(rows));
    }
    fillBoundModel(c->GetParamRaw(9), *bounds_);
    const bool editable[3] = {inputs_->isEditable(), objective_->isEditable(), bounds_->isEditable()};
    for (int t = 0; t < 3; ++t)
        setTableEnabled(tables_[t], buttons_[t], editable[t]);
}

void dlgCommandOptimizeComplex::updateCalc(bool) { setReadOnlyRestyled(nCalc_, !checkCalc_->isChecked()); }

void dlgCommandOptimizeComplex::appendInput() { appendTableRow(tables_[0]); }
void dlgCommandOptimizeComplex::appendOutput() { appendTableRow(tables_[1]); }
void dlgCommandOptimizeComplex::appendBound() { appendTableRow(tables_[2]); }
void dlgCommandOptimizeComplex::removeInput() { removeTableRows(tables_[0]); }
void dlgCommandOptimizeComplex::removeOutput() { removeTableRows(tables_[1]); }
void dlgCommandOptimizeComplex::removeBound() { removeTableRows(tables_[2]); }
void dlgCommandOptimizeComplex::moveInputUp() { moveTableRowsUp(tables_[0]); }
void dlgCommandOptimizeComplex::moveInputDown() { moveTableRowsDown(tables_[0]); }
void dlgCommandOptimizeComplex::moveOutputUp() { moveTableRowsUp(tables_[1]); }
void dlgCommandOptimizeComplex::moveOutputDown() { moveTableRowsDown(tables_[1]); }
void dlgCommandOptimizeComplex::moveBoundUp() { moveTableRowsUp(tables_[2]); }
void dlgCommandOptimizeComplex::moveBoundDown() { moveTableRowsDown(tables_[2]); }
void dlgCommandOptimizeComplex::selectInput() { select(0); }
void dlgCommandOptimizeComplex::selectOutput() { select(1); }
void dlgCommandOptimizeComplex::selectBound() { select(2); }

void dlgCommandOptimizeComplex::select(int table) { selectInTables(tables_, table, pickLimit().ordinal()); }

void dlgCommandOptimizeComplex::pickObject(dmsPassport* object)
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
    else if (target.table == 1 && index.column() == 0)
        objective_->setPickedSensor(index, name);
    else if (target.table == 1)
        objective_->setPickedText(index, name);
    else
        pickIntoBoundCell(*bounds_, index, name, name);
    focusPickedCell(tables_[target.table], index);
}

bool dlgCommandOptimizeComplex::storeObjective()
{
    dmsPassport* c = command();
    const NewEnumList sensors = attachNewEnumList(2, kSensorType, c);
    const NewEnumList weights = attachNewEnumList(3, kScalarType, c);
    const NewEnumList types = attachNewEnumList(4, kFlagType, c);
    int i = 0;
    for (const ObjectiveRow& row : objective_->rows()) {
        if (row.sensorText.isEmpty())
            continue;
        if (!ui::attachObjectByName(i, row.sensorText, kSensorType, sensors.items) ||
            !ui::attachValueFromText(i, row.weightText, kScalarType, weights.items, row.weightStatus) ||
            !attachFlagObject(i, true, row.extremum == 1 ? kLocMax : kLocMin, types.items))
            return false;
        ++i;
    }
    return sensors.list->Update() && weights.list->Update() && types.list->Update();
}

bool dlgCommandOptimizeComplex::acceptStep()
{
    QString report = fieldReport({commandField_, outCommand_, precision_});
    if (inputs_->rows().empty())
        addLine(report, QStringLiteral("Список входных скаляров не должен быть пустым"));
    addLine(report, designVariableReport(inputs_));
    if (objective_->rows().empty())
        addLine(report, QStringLiteral("Список выходных датчиков не должен быть пустым"));
    QString lines;
    int r = 0;
    for (const ObjectiveRow& row : objective_->rows()) {
        addCell(lines, QStringLiteral("Таблица выходных датчиков:"), r, 0, row.sensorStatus,
                QStringLiteral("Необходимо указать имя датчика"));
        addCell(lines, QStringLiteral("Таблица выходных датчиков:"), r, 1, row.weightStatus,
                QStringLiteral("Необходимо указать значение скаляра"));
        ++r;
    }
    addLine(report, lines);
    addLine(report, boundRowsReport(bounds_->rows(), QStringLiteral("Таблица ограничений:"),
                                    QStringLiteral("Необходимо указать значение скаляра")));
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = !inputs_->isEditable() || writeScaledModel(1, *inputs_, c);
    ok = ok && (!objective_->isEditable() || storeObjective());
    // The constraints are written whatever the former steps gave; a failure fails the accept all the same.
    const bool constraints = !bounds_->isEditable() || writeBoundModel(9, *bounds_, c);
    ok = ok && constraints;
    ok = ok && writePrecision(5, precision_);
    ok = ok && attachNewValue(6, iterations_->value(), c);
    if (checkCalc_->isChecked())
        ok = ok && attachNewValue(8, nCalc_->value(), c);
    else
        c->SetParam(8, nullptr);
    ok = ok && writeOutputCommand(7, outCommand_);
    ok = ok &&
         attachFlagObject(0, true, optimisationMethods()[static_cast<std::size_t>(method_->currentIndex())].first, c);
    return finishEdits(ok);
}

dlgCommandOptimizeComplex* openOptimizeComplexDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandOptimizeComplex(command, frameWidget());
    dialog->show();
    return dialog;
}
