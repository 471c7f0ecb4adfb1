/*
 * Provides the common form and behaviour for command dialogs with three tables, indexed the same
 * way throughout: 0 for inputs, 1 for outputs, 2 for bounds. The constructor builds nothing; a
 * deriving dialog calls the form steps from beginForm to endForm, then setupTables,
 * connectControls and the loading methods, each relying on members set by the earlier ones. The
 * outputs model is supplied from outside, so whatever depends on it is passed in as an argument or
 * left to pickIntoOutputs. For accepting, inputsReport and reportFaults do the checking and
 * writeRunLimits stores the settings outside the tables.
 */
#include "PrePostUI/dlgs/commands/MultiRunDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/HookeJeevesDialog.h"
#include "PrePostUI/dlgs/commands/MonteCarloDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

MultiRunDialog::MultiRunDialog(dmsPassport* command, const QString& helpKey, QWidget* parent)
    : CommandDialog(command, helpKey, parent)
{
}

// Creates the name field and the command chooser but does not place them; the caller adds them to
// the returned layout where its form needs them.
QVBoxLayout* MultiRunDialog::beginForm(const QString& objectName, const QString& title)
{
    setObjectName(objectName);
    resize(820, 800);
    setWindowTitle(title);
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    outCommand_ = new QComboBox(this);
    outCommand_->setObjectName(QStringLiteral("outCommand"));
    return main;
}

void MultiRunDialog::addCalculationRows(QVBoxLayout* main, int countLimit, const QString& countText,
                                        const char* checkName, const char* countName, int countDefault)
{
    // The helper creates the widgets, and the members only keep pointers to them. connectControls
    // and loadRunLimits use these pointers, so the rows must be added first.
    const CalculationSettings settings =
        addCalculationSettings(this, main, countLimit, countText, checkName, countName, countDefault);
    precision_ = settings.precision;
    iterations_ = settings.iterations;
    countCheck_ = settings.check;
    count_ = settings.count;
}

void MultiRunDialog::addInputsGroup(QVBoxLayout* main, const QString& title)
{
    auto* inputs = new QGroupBox(title, this);
    auto* inputsLayout = new QVBoxLayout(inputs);
    addTableWithRowButtons(inputs, inputsLayout, tables_[0], buttons_[0], "input", QStringLiteral("input"),
                           parameterRowTips());
    // The stretch of 1 here and in endForm lets the inputs group and the tabs share the spare
    // height equally.
    main->addWidget(inputs, 1);
}

void MultiRunDialog::addTableTabs(const QString& outputsTitle, const RowButtonTips& outputsTips)
{
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabWidget"));
    addTableTab(tabs_, outputsTitle, tables_[1], buttons_[1], "output", QStringLiteral("output"), outputsTips);
    addTableTab(tabs_, QStringLiteral("Ограничения"), tables_[2], buttons_[2], "bounds", QStringLiteral("bound"),
                ruleRowTips());
}

// Needs addTableTabs to have run, since it uses the tab widget created there. It adds the closing
// buttons at the bottom, so nothing should be added to the layout afterwards.
void MultiRunDialog::endForm(QVBoxLayout* main)
{
    tabs_->setCurrentIndex(0);
    main->addWidget(tabs_, 1);
    addAcceptRejectRow(this, main, accept_, reject_);
}

// Must come before connectControls, because the views have no selection models to listen to until
// their models are set.
void MultiRunDialog::setupTables(QAbstractItemModel* outputs)
{
    inputs_ = new ModelScaled(tables_[0]);
    setupTableView(tables_[0], inputs_);
    setupTableView(tables_[1], outputs);
    bounds_ = new ModelBound(tables_[2]);
    setupTableView(tables_[2], bounds_);
}

void MultiRunDialog::connectControls()
{
    using D = MultiRunDialog;
    // The button slots are listed for each table in the order append, up, down, remove.
    connectThreeTables(tables_, buttons_, this, {&D::selectInput, &D::selectOutput, &D::selectBound},
                       {{&D::appendInput, &D::moveInputUp, &D::moveInputDown, &D::removeInput},
                        {&D::appendOutput, &D::moveOutputUp, &D::moveOutputDown, &D::removeOutput},
                        {&D::appendBound, &D::moveBoundUp, &D::moveBoundDown, &D::removeBound}});
    connect(commandField_, &QLineEdit::editingFinished, this, &D::validateCommandName);
    connect(precision_, &QLineEdit::editingFinished, this, &D::validatePrecision);
    connect(countCheck_, &QCheckBox::toggled, this, &D::updateCount);
    connectFrameEvents(this, &D::pickObject, accept_);
    prepareCommand(commandField_);
    // Fitting comes before centring, which depends on the final size. The chooser is connected
    // only after it has been filled, so filling it triggers no validation.
    fitToAvailableScreen(this);
    centreDialog(this);
    fillCommandChooser(outCommand_);
    connect(outCommand_, &QComboBox::currentIndexChanged, this, &D::validateOutputCommand);
}

void MultiRunDialog::updateCount() { setReadOnlyRestyled(count_, !countCheck_->isChecked()); }

// Empty slots leave the defaults in place. An object in the count slot is what checks the box,
// matching writeRunLimits, which stores null there when the box is off.
void MultiRunDialog::loadRunLimits(int iterationsSlot, int countSlot)
{
    dmsPassport* c = command();
    if (dmsPassport* n = c->GetParamRaw(iterationsSlot))
        iterations_->setValue(static_cast<int>(variableValue(n)));
    if (dmsPassport* n = c->GetParamRaw(countSlot)) {
        countCheck_->setChecked(true);
        count_->setValue(static_cast<int>(variableValue(n)));
    }
    rememberShownObject(iterations_, c->GetParamRaw(iterationsSlot));
    rememberShownObject(count_, c->GetParamRaw(countSlot));
}

void MultiRunDialog::loadInputs(int inputsSlot)
{
    inputs_->setPickLimit(pickLimit().ordinal());
    // The bounds table gets its pick limit here too, although its rows are loaded later by
    // loadBounds.
    bounds_->setPickLimit(pickLimit().ordinal());
    fillScaledModel(command()->GetParamRaw(inputsSlot), *inputs_);
}

// Has to run after loadInputs, because it enables or disables all three tables at once and reads
// the editable state of the inputs for that. The state of the outputs comes from the caller.
void MultiRunDialog::loadBounds(int boundsSlot, bool outputsEditable)
{
    fillBoundModel(command()->GetParamRaw(boundsSlot), *bounds_);
    const bool editable[3] = {inputs_->isEditable(), outputsEditable, bounds_->isEditable()};
    for (int t = 0; t < 3; ++t)
        setTableEnabled(tables_[t], buttons_[t], editable[t]);
}

void MultiRunDialog::appendInput() { appendTableRow(tables_[0]); }
void MultiRunDialog::appendOutput() { appendTableRow(tables_[1]); }
void MultiRunDialog::appendBound() { appendTableRow(tables_[2]); }
void MultiRunDialog::removeInput() { removeTableRows(tables_[0]); }
void MultiRunDialog::removeOutput() { removeTableRows(tables_[1]); }
void MultiRunDialog::removeBound() { removeTableRows(tables_[2]); }
void MultiRunDialog::moveInputUp() { moveTableRowsUp(tables_[0]); }
void MultiRunDialog::moveInputDown() { moveTableRowsDown(tables_[0]); }
void MultiRunDialog::moveOutputUp() { moveTableRowsUp(tables_[1]); }
void MultiRunDialog::moveOutputDown() { moveTableRowsDown(tables_[1]); }
void MultiRunDialog::moveBoundUp() { moveTableRowsUp(tables_[2]); }
void MultiRunDialog::moveBoundDown() { moveTableRowsDown(tables_[2]); }
void MultiRunDialog::selectInput() { select(0); }
void MultiRunDialog::selectOutput() { select(1); }
void MultiRunDialog::selectBound() { select(2); }

void MultiRunDialog::select(int table) { selectInTables(tables_, table, pickLimit().ordinal()); }

void MultiRunDialog::pickObject(dmsPassport* object)
{
    if (!object || !isPickable(object->ListOrdinal()))
        return;
    // Finds the table and cell that take the object; a negative table number means there is none,
    // and the pick is ignored.
    const PickTarget target = pickTargetInTables(tables_, object);
    if (target.table < 0)
        return;
    const QModelIndex& index = target.index;
    const QString name = ui::fullNameText(object);
    if (target.table == 0)
        pickIntoScaledCell(*inputs_, index, name, name);
    else if (target.table == 1)
        pickIntoOutputs(index, name);
    else
        pickIntoBoundCell(*bounds_, index, name, name);
    focusPickedCell(tables_[target.table], index);
}

// Makes the first part of the report: fields, inputs, then the line for missing outputs. The
// caller can add its own lines before passing it to reportFaults, so the faults appear in the
// order of the form.
QString MultiRunDialog::inputsReport(bool noOutputs) const
{
    QString report = fieldReport({commandField_, outCommand_, precision_});
    if (inputs_->rows().empty())
        addLine(report, QStringLiteral("Список входных скаляров не должен быть пустым"));
    addLine(report, designVariableReport(inputs_));
    if (noOutputs)
        addLine(report, QStringLiteral("Список выходных датчиков не должен быть пустым"));
    return report;
}

// Adds the faults of the bounds and shows everything in one message. True means there was nothing
// to report and writing may begin.
bool MultiRunDialog::reportFaults(QString report)
{
    addLine(report, boundRowsReport(bounds_->rows(), QStringLiteral("Таблица ограничений:"),
                                    QStringLiteral("Необходимо указать значение скаляра"), true));
    if (report.isEmpty())
        return true;
    showError(report);
    return false;
}

// The ok argument carries the result of the caller's earlier writes. Once it is false, no further
// value is written and false is returned, so the first failure decides the outcome.
bool MultiRunDialog::writeRunLimits(bool ok, int precisionSlot, int iterationsSlot, int countSlot, int commandSlot)
{
    dmsPassport* c = command();
    ok = ok && writePrecision(precisionSlot, precision_);
    ok = ok && writeCount(iterationsSlot, iterations_);
    if (countCheck_->isChecked())
        ok = ok && writeCount(countSlot, count_);
    else
        c->SetParam(countSlot, nullptr);
    return ok && writeOutputCommand(commandSlot, outCommand_);
}

}  // namespace vd::window
