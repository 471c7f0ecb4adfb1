/*
 * Edits one command object whose parameter slots 0 to 6 are copied into widgets by loadCommand and
 * written back by acceptStep. The constructor builds the form, attaches the table models, connects
 * the signals and only then loads the command, because loading relies on those connections. While
 * the dialog is open, the table selection decides where an object picked in the frame goes, and
 * picked objects are kept as name text until accepting. acceptStep first collects the faults into
 * one report and touches the command only when that report is empty. The function that asks for
 * the result file is shared by all dialogs and can be replaced.
 */
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <climits>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/commands/ValueRangeDialog.h"
#include "PrePostUI/dlgs/commands/VibrationDialog.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/editing/ValueListText.h"
#include "PrePostUI/dlgs/tables/DistributionModel.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "base/MessageLog.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/lists/dmsEnumList.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsRandomValue.h"
#include "shell/files/FileTypes.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kScalarType = 1021;
constexpr int kRandomValueKind = 155;
constexpr int kCommandType = 1801;

// Turns one stored random value into a table row; storeDistributionTable does the reverse. A null
// value still gives a row, with law 0, so the row count matches the stored list.
DistributionRow makeDistributionRow(dmsPassport* value)
{
    DistributionRow row;
    const int method = value ? value->MethodCode() : 0;
    // Method codes 124 to 128 become laws 1 to 5, so 126 gives law 3. Any other code gives law 0,
    // including 123, the code under which law 0 is stored.
    row.law = method >= 124 && method <= 128 ? method - 123 : 0;
    dmsPassport* scalar = value ? value->GetParamRaw(0) : nullptr;
    row.nameText = ui::fullNameText(scalar);
    // The unit is kept in the row because storeDistributionTable passes it to the parameters of
    // some laws when the row is written.
    if (scalar)
        row.unit = referenceNameAndUnit(scalar).unit;
    row.nameStatus = kCellValid;
    row.parameterText1 = ui::objectCellText(value ? value->GetParamRaw(1) : nullptr).text;
    row.parameterStatus1 = kCellValid;
    // Laws 3 and 5 have no second parameter. Its cell is marked as not applicable and its text
    // stays empty; the same two laws are skipped when parameter 2 is stored.
    if (row.law == 3 || row.law == 5) {
        row.parameterStatus2 = kCellNotApplicable;
    } else {
        row.parameterText2 = ui::objectCellText(value ? value->GetParamRaw(2) : nullptr).text;
        row.parameterStatus2 = kCellValid;
    }
    return row;
}

// Holds the one chooser for the whole program and returns it by reference, so that
// setResultFileChooser can assign to it. The emptiness test runs at each access, not only at the
// first, which is how an empty chooser turns back into the default.
ResultFileChooser& resultFileChooser()
{
    static ResultFileChooser chooser;
    if (!chooser)
        chooser = &vd::window::chooseResultFile;
    return chooser;
}

}  // namespace

namespace vd::window {

void setResultFileChooser(ResultFileChooser chooser) { resultFileChooser() = std::move(chooser); }

QString chooseResultFile(QWidget* parent)
{
    FileChooser chooser(RelativePathsAllowed(), parent);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    setFileTypeFilter(chooser, {14});
    // Cancelling gives an empty string, which browseFile takes as "keep the present path".
    if (vdwin::runModal(chooser) != QDialog::Accepted)
        return {};
    return chooser.chosenPath();
}

void fitToAvailableScreen(QWidget* dialog)
{
    // Falls back to the primary screen when the dialog has none of its own; with no screen at all
    // the size stays as it is.
    QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The window frame around the client area, as the platform draws it (none offscreen).
    const int frameHeight = dialog->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    const QSize wanted = dialog->size();
    // The smaller value wins in each direction, so the dialog can shrink but not grow. With an
    // available area of 1366 x 728 and a title bar of 24, frameHeight is 32 and a dialog of 720 x
    // 780 becomes 720 x 696.
    const QSize fitted(std::min(wanted.width(), area.width() - 8),
                       std::min(wanted.height(), area.height() - frameHeight));
    if (fitted != wanted)
        dialog->resize(fitted);
}

}  // namespace vd::window

dlgCommandMonteCarlo::dlgCommandMonteCarlo(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___MONTE_CARLO@#!"), parent)
{
    setupUi();
    inputModel_ = new ModelDistribution(inputTable_);
    setupTableView(inputTable_, inputModel_);
    setComboDelegate(inputTable_, 1, distributionLawNames());
    outputModel_ = new ModelOutput(outputTable_);
    setupTableView(outputTable_, outputModel_);

    // Connected after setupTableView, because a Qt view gets its selection model when its model is
    // set; before that there is nothing to connect to.
    connect(inputTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &dlgCommandMonteCarlo::selectInput);
    connect(outputTable_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &dlgCommandMonteCarlo::selectOutput);
    connect(inputTable_, &QTableView::clicked, this, &dlgCommandMonteCarlo::editInput);
    connectRowButtons(inputButtons_, this, &dlgCommandMonteCarlo::appendInput, &dlgCommandMonteCarlo::moveInputUp,
                      &dlgCommandMonteCarlo::moveInputDown, &dlgCommandMonteCarlo::removeInput);
    connectRowButtons(outputButtons_, this, &dlgCommandMonteCarlo::appendOutput, &dlgCommandMonteCarlo::moveOutputUp,
                      &dlgCommandMonteCarlo::moveOutputDown, &dlgCommandMonteCarlo::removeOutput);
    connect(appendRange_, &QToolButton::clicked, this, &dlgCommandMonteCarlo::chooseRange);
    // This has to be connected before loadCommand, whose setChecked call relies on updateRanges to
    // unlock the field and the button.
    connect(enableRanges_, &QCheckBox::toggled, this, &dlgCommandMonteCarlo::updateRanges);
    connect(browse_, &QToolButton::clicked, this, &dlgCommandMonteCarlo::browseFile);
    connect(commandField_, &QLineEdit::editingFinished, this, &dlgCommandMonteCarlo::validateCommandName);
    connect(ranges_, &QLineEdit::editingFinished, this, &dlgCommandMonteCarlo::validateRanges);
    connectFrameEvents(this, &dlgCommandMonteCarlo::pickObject, accept_);
    prepareCommand(commandField_);
    // The size is settled before centring, since the position of the centre depends on it.
    fitToAvailableScreen(this);
    centreDialog(this);
    fillCommandChooser(runCommand_);
    // Connected only after the chooser is filled, so that adding the entries does not run the
    // validation.
    connect(runCommand_, &QComboBox::currentIndexChanged, this, &dlgCommandMonteCarlo::validateOutputCommand);
    // loadCommand uses the command without a test of its own, so the null case has to be caught
    // here; the form then keeps the defaults from setupUi.
    if (this->command())
        loadCommand();
    beginEditing();
    SetModalFlag(true);
    broadcast(6039, 1, -1);
}

// Only creates and arranges the widgets; the signals and models follow in the constructor, which
// needs every member set here. The tables, their buttons and the two closing buttons are created
// by helpers that are handed the members to fill.
void dlgCommandMonteCarlo::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandMonteCarlo"));
    resize(720, 780);
    setWindowTitle(QStringLiteral("Настройки исследования методом Монте-Карло"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);

    auto* top = new QGridLayout();
    top->setSpacing(3);
    top->addWidget(new QLabel(QStringLiteral("Имя команды:"), this), 0, 0);
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    commandField_->setMinimumHeight(26);
    top->addWidget(commandField_, 0, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Выполняемая команда:"), this), 1, 0);
    runCommand_ = new QComboBox(this);
    runCommand_->setObjectName(QStringLiteral("run_command"));
    runCommand_->setMinimumHeight(26);
    runCommand_->addItem(QStringLiteral("(не задана)"));
    top->addWidget(runCommand_, 1, 1, 1, 2);
    top->addWidget(new QLabel(QStringLiteral("Путь к файлу:"), this), 2, 0);
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("file"));
    file_->setMinimumHeight(26);
    top->addWidget(file_, 2, 1);
    browse_ =
        toolButton(this, "button_browse_file", ":/icons/save.png", QStringLiteral("Указать путь к сохраняемому файлу"));
    top->addWidget(browse_, 2, 2);
    // The middle column takes the spare width, so the path field grows while the browse button
    // keeps its size.
    top->setColumnStretch(1, 1);
    main->addLayout(top);

    auto* runs = new QGroupBox(QStringLiteral("Настройки реализации"), this);
    runs->setObjectName(QStringLiteral("groupBox_3"));
    auto* runsGrid = new QGridLayout(runs);
    runsGrid->setSpacing(3);
    runsGrid->addWidget(new QLabel(QStringLiteral("Число реализаций:"), runs), 0, 0);
    nCalc_ = new QSpinBox(runs);
    nCalc_->setObjectName(QStringLiteral("n_calc"));
    nCalc_->setMinimumHeight(26);
    // At least one realization is required. The value 10 set below is what the user sees when slot
    // 0 of the command is empty.
    nCalc_->setRange(1, INT_MAX);
    nCalc_->setValue(10);
    runsGrid->addWidget(nCalc_, 0, 1, 1, 2);
    enableRanges_ = new QCheckBox(QStringLiteral("Диапазоны реализаций:"), runs);
    enableRanges_->setObjectName(QStringLiteral("enable_ranges"));
    runsGrid->addWidget(enableRanges_, 1, 0);
    ranges_ = new QLineEdit(runs);
    ranges_->setObjectName(QStringLiteral("ranges"));
    ranges_->setMinimumHeight(26);
    // An unchecked box sends no toggled signal at the start, so the field and its button are put
    // by hand into the state that updateRanges gives them when the box is off.
    ranges_->setReadOnly(true);
    runsGrid->addWidget(ranges_, 1, 1);
    appendRange_ = toolButton(runs, "button_append_range", ":/icons/add_frequency.png", QString());
    appendRange_->setEnabled(false);
    runsGrid->addWidget(appendRange_, 1, 2);
    predef_ = new QCheckBox(QStringLiteral("Предопределённые случайные числа по стандартному базовому числу"), runs);
    predef_->setObjectName(QStringLiteral("predef"));
    runsGrid->addWidget(predef_, 2, 0, 1, 3);
    runsGrid->setColumnStretch(1, 1);
    main->addWidget(runs);

    addParameterTableGroup(this, main, QStringLiteral("Входные параметры (x1, x2, ...)"), "table_input", inputTable_,
                           inputButtons_, QStringLiteral("button_input"), kUnderscoredRowButtonSuffixes);
    addParameterTableGroup(this, main, QStringLiteral("Выходные параметры (y)"), "table_output", outputTable_,
                           outputButtons_, QStringLiteral("button_output"), kUnderscoredRowButtonSuffixes);

    addAcceptRejectRow(this, main, accept_, reject_);

    // Comes last because it links existing widgets: the tables and the closing buttons must have
    // been created. The order follows the form from top to bottom.
    chainTabOrder({commandField_,
                   runCommand_,
                   file_,
                   browse_,
                   nCalc_,
                   enableRanges_,
                   ranges_,
                   appendRange_,
                   predef_,
                   inputTable_,
                   inputButtons_[0],
                   inputButtons_[1],
                   inputButtons_[2],
                   inputButtons_[3],
                   outputTable_,
                   outputButtons_[0],
                   outputButtons_[1],
                   outputButtons_[2],
                   outputButtons_[3],
                   accept_,
                   reject_});
}

// Copies the command's slots into the widgets. It needs a command that is not null and runs once,
// from the constructor, after the connections are made.
void dlgCommandMonteCarlo::loadCommand()
{
    dmsPassport* c = command();
    loadOutputCommand(runCommand_, c->GetParamRaw(4));
    // An empty slot leaves the default from setupUi. The stored number is cut to an integer, so
    // 12.7 would be shown as 12.
    if (dmsPassport* runs = c->GetParamRaw(0))
        nCalc_->setValue(static_cast<int>(variableValue(runs)));
    rememberShownObject(nCalc_, c->GetParamRaw(0));
    file_->setText(ui::stringObjectText(c->GetParamRaw(3)));
    // Notes which object the field stands for. acceptStep asks keepsShownObject about this field
    // and creates a new string object only when the answer is no.
    rememberShownObject(file_, c->GetParamRaw(3));
    // The box means the opposite of the flag: it is checked when slot 6 is not the kRandSeed flag.
    // acceptStep applies the same negation, so the two must change together.
    predef_->setChecked(!isFlagValue(c->GetParamRaw(6), kRandSeed));
    if (dmsPassport* calcs = c->GetParamRaw(5)) {
        enableRanges_->setChecked(true);
        ranges_->setText(ui::dialogText(valueListText(calcs)));
        // The setChecked call above already ran updateRanges through the signal, but with the
        // field still empty. This second call checks the text that was loaded since.
        updateRanges();
    }
    inputModel_->setPickLimit(pickLimit().ordinal());
    outputModel_->setPickLimit(pickLimit().ordinal());
    if (dmsPassport* inputs = c->GetParamRaw(1)) {
        // With no list in slot 1 the whole block is skipped, and the model keeps the rows and the
        // editable state it was created with.
        inputModel_->setEditable(inputs->IsUnnamed());
        std::vector<DistributionRow> rows;
        // The elements sit one level down, in parameter 0 of the list object. If that is not a
        // dmsList, the table is simply set to no rows.
        if (auto* items = dynamic_cast<dmsList*>(inputs->GetParamRaw(0)))
            for (int i = 0; i < items->Size(); ++i)
                rows.push_back(makeDistributionRow(items->GetParamRaw(i)));
        inputModel_->setRows(std::move(rows));
    }
    loadSensorList(c->GetParamRaw(2), outputModel_);
    // Done after both lists are loaded, because the editable state of the models is not final
    // before that.
    setTableEnabled(inputTable_, inputButtons_, inputModel_->isEditable());
    setTableEnabled(outputTable_, outputButtons_, outputModel_->isEditable());
}

void dlgCommandMonteCarlo::done(int result)
{
    CommandDialog::done(result);
    // The frame counts the editing dialogs and keeps the modal flag while another one edits; the closing is
    // announced once more for the windows that follow it.
    broadcast(6039, 1, -1);
}

void dlgCommandMonteCarlo::validateRanges() { validateValueListField(ranges_); }

// Switches the list of realizations on or off. Off also clears the field's error, since acceptStep
// includes this field in its report and a bad list that is not in use would otherwise block
// accepting. The text itself stays, so checking the box again brings it back and validates it
// anew.
void dlgCommandMonteCarlo::updateRanges()
{
    const bool on = enableRanges_->isChecked();
    if (on)
        validateRanges();
    else
        setFieldState(ranges_, true, QString(), false);
    setReadOnlyRestyled(ranges_, !on);
    appendRange_->setEnabled(on);
}

void dlgCommandMonteCarlo::chooseRange()
{
    // Text set by the program does not make a QLineEdit send editingFinished, so the validation is
    // called here directly.
    if (runItemBuilder<dlgValueRange>(this, ranges_))
        validateRanges();
}

void dlgCommandMonteCarlo::browseFile()
{
    // Goes through the replaceable chooser with this dialog as parent. An empty answer leaves the
    // path as it was.
    const QString chosen = resultFileChooser()(this);
    if (!chosen.isEmpty())
        file_->setText(chosen);
}

// These slots only name the table; the work is done by the row functions shared with other
// dialogs. They exist as members so that connectRowButtons can take their addresses.
void dlgCommandMonteCarlo::appendInput() { appendTableRow(inputTable_); }
void dlgCommandMonteCarlo::appendOutput() { appendTableRow(outputTable_); }
void dlgCommandMonteCarlo::removeInput() { removeTableRows(inputTable_); }
void dlgCommandMonteCarlo::removeOutput() { removeTableRows(outputTable_); }
void dlgCommandMonteCarlo::moveInputUp() { moveTableRowsUp(inputTable_); }
void dlgCommandMonteCarlo::moveInputDown() { moveTableRowsDown(inputTable_); }
void dlgCommandMonteCarlo::moveOutputUp() { moveTableRowsUp(outputTable_); }
void dlgCommandMonteCarlo::moveOutputDown() { moveTableRowsDown(outputTable_); }

void dlgCommandMonteCarlo::selectInput() { selectScalarRows(inputTable_, outputTable_, pickLimit().ordinal()); }

// The input table is passed along as well because pickObject looks at it first: a selection left
// there would take a pick meant for the outputs.
void dlgCommandMonteCarlo::selectOutput() { selectSensorRows(outputTable_, inputTable_, pickLimit().ordinal()); }

void dlgCommandMonteCarlo::editInput(const QModelIndex& index)
{
    // Column 1 holds the law. One click opens its combo box; the other columns keep the view's own
    // way of starting an edit.
    if (index.column() == 1)
        inputTable_->edit(index);
}

// Receives an object picked in the frame and puts its name into the selected table. Null, an
// object that may not be picked, or no selection in either table changes nothing.
void dlgCommandMonteCarlo::pickObject(dmsPassport* object)
{
    if (!object || !isPickable(object->ListOrdinal()))
        return;
    if (inputTable_->selectionModel()->hasSelection()) {
        const QModelIndex index = scalarPickCell(inputTable_, object);
        // No cell of the input table can take this object, so the pick is dropped and is not
        // offered to the output table.
        if (!index.isValid())
            return;
        // Only the name goes into the cell. It is turned back into an object by attachObjectByName
        // when the dialog is accepted.
        inputModel_->pickIntoCell(index, ui::fullNameText(object));
        focusPickedCell(inputTable_, index);
    } else if (outputTable_->selectionModel()->hasSelection()) {
        pickIntoOutputTable(outputTable_, outputModel_, object);
    }
}

// Builds a new list in the given slot with one random value per named row. It expects rows that
// have passed the checks in acceptStep. The first failure ends it with false, leaving the elements
// made so far to the caller, which hands the result to finishEdits.
bool dlgCommandMonteCarlo::storeDistributionTable(int slot)
{
    dmsPassport* c = command();
    const NewEnumList made = attachNewEnumList(slot, kRandomValueKind, c);
    // Counted apart from the rows, because rows without a name are skipped: the rows A, empty, B
    // become elements 0 and 1, with no gap between them.
    int element = 0;
    for (const DistributionRow& row : inputModel_->rows()) {
        if (row.nameText.isEmpty())
            continue;
        // The inverse of the mapping in makeDistributionRow: law 0 is created with code 123 and
        // law 5 with 128.
        dmsRandomValue* value = dmsRandomValue::Create(123 + row.law);
        if (!value)
            return false;
        registerSubObject(value, made.items, true);
        made.items->SetElement(element, value);
        if (!ui::attachObjectByName(0, row.nameText, kScalarType, value) ||
            !ui::attachValueFromText(1, row.parameterText1, kScalarType, value, row.parameterStatus1))
            return false;
        if (row.law != 3 && row.law != 5 &&
            !ui::attachValueFromText(2, row.parameterText2, kScalarType, value, row.parameterStatus2))
            return false;
        // The laws that measure a parameter in the scalar's unit: both bounds of the uniform law, the mean and
        // the deviation of the normal one, the centre of Cauchy's; the others' parameters have no unit.
        if (row.law == 0 || row.law == 1 || row.law == 4)
            takeCellUnit(1, value, row.unit);
        if (row.law == 0 || row.law == 1)
            takeCellUnit(2, value, row.unit);
        // Called only when all parameters and units of the value are in place; the list itself is
        // updated last, after its elements.
        if (!value->Update())
            return false;
        ++element;
    }
    return made.list->Update();
}

// Works in two phases: checking, which only reads the widgets and models, and writing, which
// changes the command slot by slot. The outcome of the writing is carried in ok.
bool dlgCommandMonteCarlo::acceptStep()
{
    QString report = fieldReport({commandField_, runCommand_, ranges_});
    if (inputModel_->rows().empty())
        addLine(report, QStringLiteral("Список входных скаляров не должен быть пустым"));
    QString lines;
    int i = 0;
    for (const DistributionRow& row : inputModel_->rows()) {
        const QString heading = QStringLiteral("Таблица входных параметров:");
        const QString empty = QStringLiteral("Необходимо указать значение скаляра");
        // The column numbers are those of the table: 0 is the scalar, 2 and 3 the parameters.
        // Column 1, the law, carries no status and is therefore not reported.
        addCell(lines, heading, i, 0, row.nameStatus, empty);
        addCell(lines, heading, i, 2, row.parameterStatus1, empty);
        addCell(lines, heading, i, 3, row.parameterStatus2, empty);
        ++i;
    }
    addLine(report, lines);
    addLine(report, outputTableReport(outputModel_));
    // A single line in the report is enough to stop here, with the command still unchanged.
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    writeCount(0, nCalc_);
    bool ok = true;
    if (inputModel_->isEditable())
        ok = storeDistributionTable(1);
    if (outputModel_->isEditable() && ok)
        ok = storeSensorList(2, outputModel_, c);
    // The slot keeps its present object when the field still stands for it; otherwise a new string
    // object takes its place.
    if (!keepsShownObject(3, file_))
        ui::attachNewStringObject(3, file_->text().trimmed(), c);
    if (ok)
        ok = writeOutputCommand(4, runCommand_);
    // Clearing the slot is what records an unchecked box: loadCommand checks the box exactly when
    // slot 5 holds something.
    if (enableRanges_->isChecked())
        ok = ok && parseValueList(5, ui::modelText(ranges_->text().trimmed()), c);
    else
        c->SetParam(5, nullptr);
    if (ok)
        ok = attachFlagObject(6, !predef_->isChecked(), kRandSeed, c);
    // finishEdits is reached after a failed write too, so it learns of both outcomes.
    return finishEdits(ok);
}

// Uses show, which returns at once, instead of a nested event loop, so the caller gets the dialog
// while it is still open. The frame window becomes its parent.
dlgCommandMonteCarlo* openMonteCarloDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandMonteCarlo(command, frameWidget());
    dialog->show();
    return dialog;
}
