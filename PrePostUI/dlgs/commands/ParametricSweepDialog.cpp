#include "PrePostUI/dlgs/commands/ParametricSweepDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/commands/VibrationDialog.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/ObjectiveModels.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kScalarType = 1021;

}  // namespace

dlgCommandParametric::dlgCommandParametric(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___PARAMETRIC_SWEEP@#!"), parent)
{
    setupUi();
    inputModel_ = new ModelParametric(inputTable_);
    setupTableView(inputTable_, inputModel_);
    outputModel_ = new ModelOutput(outputTable_);
    setupTableView(outputTable_, outputModel_);
    connect(inputTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &dlgCommandParametric::selectInput);
    connect(outputTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &dlgCommandParametric::selectOutput);
    connectRowButtons(inputButtons_, this, &dlgCommandParametric::appendInput, &dlgCommandParametric::moveInputUp,
                      &dlgCommandParametric::moveInputDown, &dlgCommandParametric::removeInput);
    connectRowButtons(outputButtons_, this, &dlgCommandParametric::appendOutput, &dlgCommandParametric::moveOutputUp,
                      &dlgCommandParametric::moveOutputDown, &dlgCommandParametric::removeOutput);
    connect(commandField_, &QLineEdit::editingFinished, this, &dlgCommandParametric::validateCommandName);
    connectFrameEvents(this, &dlgCommandParametric::pickObject, accept_);
    prepareCommand(commandField_);
    fillCommandChooser(outCommand_);
    connect(outCommand_, &QComboBox::currentIndexChanged, this, &dlgCommandParametric::validateOutputCommand);
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandParametric::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandParametric"));
    resize(720, 650);
    setWindowTitle(QStringLiteral("Настройки параметрического анализа"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    addNameAndCommandRows(this, main, commandField_, outCommand_);

    addParameterTableGroup(this, main, QStringLiteral("Входные параметры (x1, x2, ...)"), "input", inputTable_,
                           inputButtons_, QStringLiteral("input"))
        ->setObjectName(QStringLiteral("groupBox"));
    addParameterTableGroup(this, main, QStringLiteral("Выходные параметры (y)"), "output", outputTable_, outputButtons_,
                           QStringLiteral("output"))
        ->setObjectName(QStringLiteral("groupBox_2"));

    addAcceptRejectRow(this, main, accept_, reject_);

    chainTabOrder({commandField_, outCommand_, inputTable_, inputButtons_[0], inputButtons_[1], inputButtons_[2],
                   inputButtons_[3], outputTable_, outputButtons_[0], outputButtons_[1], outputButtons_[2],
                   outputButtons_[3], accept_, reject_});
}

void dlgCommandParametric::loadCommand()
{
    dmsPassport* c = command();
    loadOutputCommand(outCommand_, c->GetParamRaw(5));
    inputModel_->setPickLimit(pickLimit().ordinal());
    outputModel_->setPickLimit(pickLimit().ordinal());
    dmsPassport* lists[4] = {c->GetParamRaw(0), c->GetParamRaw(1), c->GetParamRaw(2), c->GetParamRaw(3)};
    if (lists[0] && lists[1] && lists[2] && lists[3]) {
        // Each list in turn decides; the last, the numbers of points, has the final word.
        for (dmsPassport* list : lists)
            inputModel_->setEditable(list->IsUnnamed());
        std::vector<ParametricRow> rows;
        dmsList* items[4] = {listItems(lists[0]), listItems(lists[1]), listItems(lists[2]), listItems(lists[3])};
        const int n = items[0] ? items[0]->Size() : 0;
        for (int i = 0; i < n; ++i) {
            ParametricRow row;
            const ui::NameAndUnit named = ui::referenceNameAndUnit(items[0]->GetParamRaw(i));
            row.nameText = named.name;
            row.unit = named.unit;
            row.nameStatus = kCellValid;
            const auto cell = [&](int list, QString& text, int& status) {
                ui::fillOptionalCell(items[list] && i < items[list]->Size() ? items[list]->GetParamRaw(i) : nullptr,
                                     text, status);
            };
            cell(1, row.initialText, row.initialStatus);
            cell(2, row.incrementText, row.incrementStatus);
            cell(3, row.pointsText, row.pointsStatus);
            rows.push_back(std::move(row));
        }
        inputModel_->setRows(std::move(rows));
    }
    loadSensorList(c->GetParamRaw(4), outputModel_);
    setTableEnabled(inputTable_, inputButtons_, inputModel_->isEditable());
    setTableEnabled(outputTable_, outputButtons_, outputModel_->isEditable());
}

void dlgCommandParametric::appendInput() { appendTableRow(inputTable_); }
void dlgCommandParametric::appendOutput() { appendTableRow(outputTable_); }
void dlgCommandParametric::removeInput() { removeTableRows(inputTable_); }
void dlgCommandParametric::removeOutput() { removeTableRows(outputTable_); }
void dlgCommandParametric::moveInputUp() { moveTableRowsUp(inputTable_); }
void dlgCommandParametric::moveInputDown() { moveTableRowsDown(inputTable_); }
void dlgCommandParametric::moveOutputUp() { moveTableRowsUp(outputTable_); }
void dlgCommandParametric::moveOutputDown() { moveTableRowsDown(outputTable_); }

void dlgCommandParametric::selectInput() { selectScalarRows(inputTable_, outputTable_, pickLimit().ordinal()); }

void dlgCommandParametric::selectOutput() { selectSensorRows(outputTable_, inputTable_, pickLimit().ordinal()); }

void dlgCommandParametric::pickObject(dmsPassport* object)
{
    if (!object || !isPickable(object->ListOrdinal()))
        return;
    if (inputTable_->selectionModel()->hasSelection()) {
        const QModelIndex index = scalarPickCell(inputTable_, object);
        if (!index.isValid())
            return;
        if (index.column() == 0)
            inputModel_->setPickedScalar(index, ui::fullNameText(object));
        else
            inputModel_->setPickedText(index, ui::fullNameText(object));
        focusPickedCell(inputTable_, index);
    } else if (outputTable_->selectionModel()->hasSelection()) {
        pickIntoOutputTable(outputTable_, outputModel_, object);
    }
}

bool dlgCommandParametric::storeSweepTable()
{
    dmsPassport* c = command();
    NewEnumList lists[4];
    for (int k = 0; k < 4; ++k)
        lists[k] = attachNewEnumList(k, kScalarType, c);
    int i = 0;
    for (const ParametricRow& row : inputModel_->rows()) {
        if (row.nameText.isEmpty())
            continue;
        if (!ui::attachObjectByName(i, row.nameText, kScalarType, lists[0].items) ||
            !ui::attachValueFromText(i, row.initialText, kScalarType, lists[1].items, row.initialStatus) ||
            !ui::attachValueFromText(i, row.incrementText, kScalarType, lists[2].items, row.incrementStatus) ||
            !ui::attachValueFromText(i, row.pointsText, kScalarType, lists[3].items, row.pointsStatus))
            return false;
        takeCellUnit(i, lists[1].items, row.unit);
        takeCellUnit(i, lists[2].items, row.unit);
        ++i;
    }
    for (const NewEnumList& made : lists)
        if (!made.list->Update())
            return false;
    return true;
}

bool dlgCommandParametric::acceptStep()
{
    QString report = fieldReport({commandField_, outCommand_});
    if (inputModel_->rows().empty())
        addLine(report, QStringLiteral("Список входных скаляров не должен быть пустым"));
    QString lines;
    int r = 0;
    for (const ParametricRow& row : inputModel_->rows()) {
        const int cells[] = {row.nameStatus, row.initialStatus, row.incrementStatus, row.pointsStatus};
        for (int column = 0; column < 4; ++column)
            addCell(lines, QStringLiteral("Таблица входных параметров:"), r, column, cells[column],
                    QStringLiteral("Необходимо указать значение скаляра"));
        ++r;
    }
    addLine(report, lines);
    addLine(report, outputTableReport(outputModel_));
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    bool ok = !inputModel_->isEditable() || storeSweepTable();
    ok = ok && (!outputModel_->isEditable() || storeSensorList(4, outputModel_, c));
    ok = ok && writeOutputCommand(5, outCommand_);
    return finishEdits(ok);
}

dlgCommandParametric* openParametricSweepDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandParametric(command, frameWidget());
    dialog->show();
    return dialog;
}
