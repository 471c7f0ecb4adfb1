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
    : MultiRunDialog(command, QStringLiteral("!#@COMMAND___OPT_COMPLEX@#!"), parent)
{
    setupUi();
    objective_ = new ModelObjective(tables_[1]);
    setupTables(objective_);
    setComboDelegate(tables_[1], 2, extremumTexts());
    connectControls();
    for (const auto& [code, text] : optimisationMethods())
        method_->addItem(text);
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandOptimizeComplex::setupUi()
{
    QVBoxLayout* main =
        beginForm(QStringLiteral("dlgCommandOptimizeComplex"), QStringLiteral("Настройки комплексной оптимизации"));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    addLabelledRows(this, main,
                    {{QStringLiteral("Имя команды:"), commandField_},
                     {QStringLiteral("Метод оптимизации:"), method_},
                     {QStringLiteral("Выполняемая команда:"), outCommand_}});
    addCalculationRows(main, INT_MAX, QStringLiteral("Число расчётов модели:"), "checkNCalc", "NCalc", 10);
    addInputsGroup(main, QStringLiteral("Оптимизируемые параметры (x1, x2, ...)"));
    addTableTabs(QStringLiteral("Целевая функция"), sensorRowTips());
    endForm(main);

    chainThreeTableTabOrder({commandField_, method_, outCommand_, precision_, iterations_, countCheck_, count_},
                            tables_, buttons_, tabs_, {accept_, reject_});
}

void dlgCommandOptimizeComplex::loadCommand()
{
    dmsPassport* c = command();
    loadPrecision(precision_, c->GetParamRaw(5));
    if (!c->GetParamRaw(5))
        precision_->setText(QStringLiteral("0.01"));
    validatePrecision();
    loadRunLimits(6, 8);
    loadOutputCommand(outCommand_, c->GetParamRaw(7));
    method_->setCurrentIndex(optimisationMethodIndex(flagCodeOf(c->GetParamRaw(0))));
    objective_->setPickLimit(pickLimit().ordinal());
    loadInputs(1);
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
    loadBounds(9, objective_->isEditable());
}

void dlgCommandOptimizeComplex::pickIntoOutputs(const QModelIndex& index, const QString& name)
{
    if (index.column() == 0)
        objective_->setPickedSensor(index, name);
    else
        objective_->setPickedText(index, name);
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
    QString report = inputsReport(objective_->rows().empty());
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
    if (!reportFaults(report))
        return false;
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = !inputs_->isEditable() || writeScaledModel(1, *inputs_, c);
    ok = ok && (!objective_->isEditable() || storeObjective());
    // The constraints are written whatever the former steps gave; a failure fails the accept all the same.
    const bool constraints = !bounds_->isEditable() || writeBoundModel(9, *bounds_, c);
    ok = ok && constraints;
    ok = writeRunLimits(ok, 5, 6, 8, 7);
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
