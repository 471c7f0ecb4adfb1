/*
 * Edits the settings of a Hooke-Jeeves optimisation command: a table of design variables, one
 * objective sensor, the kind of extremum, the precision and the iteration limit. The constructor
 * builds the form, connects it and loads the command; acceptStep checks the whole form before it
 * writes anything back. loadCommand and acceptStep share the parameter slots 0 to 5, so a slot
 * changed in one must change in the other. Objects picked in the main frame arrive at pickObject,
 * which uses the table's selection to choose between a table cell and the sensor field;
 * selectInput and selectOutput keep that selection in step with where the user works.
 */
#include "PrePostUI/dlgs/commands/HookeJeevesDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/DialogParts.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/BoundModels.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

constexpr int kScalarType = 1021;
constexpr int kSensorType = 1015;
constexpr int kSensorDefinedType = 1049;

}  // namespace

namespace vd::window {

// Returns an empty string when the rows pass, which is also the result for a table without rows.
// The heading is written only with the first failing cell. Row and column numbers count from zero,
// so an empty scale in the first row is reported as row 0, column 2.
QString designVariableReport(const ModelScaled* model)
{
    QString report;
    int i = 0;
    for (const ScaledRow& row : model->rows()) {
        // The order is that of the table's columns, since the array index is printed as the column
        // number.
        const int cells[] = {row.nameStatus, row.initialStatus, row.scaleStatus, row.lowerStatus, row.upperStatus};
        for (int column = 0; column < 5; ++column) {
            const int status = cells[column];
            // Columns 3 and 4 are the lower and upper bounds, which may stay empty; a bound that
            // is filled in wrongly is still reported.
            if (status == kCellValid || status == kCellNotApplicable || (status == kCellEmpty && column >= 3))
                continue;
            if (report.isEmpty())
                report = QStringLiteral("Таблица входных параметров:");
            report += QStringLiteral("\nСтрока %1, столбец %2: ").arg(i).arg(column);
            report += status == kCellEmpty ? QStringLiteral("Необходимо указать значение скаляра")
                                           : QString::fromStdString(cellStatusTip(status));
        }
        ++i;
    }
    return report;
}

}  // namespace vd::window

dlgCommandHookeJeeves::dlgCommandHookeJeeves(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___OPT_HOOKEJEEVES@#!"), parent)
{
    setupUi();
    // QLineEdit has no signal for receiving the focus, so an event filter on the sensor field
    // supplies it.
    auto* listener = new FocusListener(this);
    output_->installEventFilter(listener);
    model_ = new ModelScaled(table_);
    setupTableView(table_, model_);
    // A view gets a new selection model whenever a model is set, so this connection has to follow
    // setupTableView.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &dlgCommandHookeJeeves::selectInput);
    connect(listener, &FocusListener::focusIn, this, &dlgCommandHookeJeeves::selectOutput);
    connectRowButtons(buttons_, this, &dlgCommandHookeJeeves::appendInput, &dlgCommandHookeJeeves::moveInputUp,
                      &dlgCommandHookeJeeves::moveInputDown, &dlgCommandHookeJeeves::removeInput);
    connect(commandField_, &QLineEdit::editingFinished, this, &dlgCommandHookeJeeves::validateCommandName);
    connect(precision_, &QLineEdit::editingFinished, this, &dlgCommandHookeJeeves::validatePrecision);
    connect(output_, &QLineEdit::editingFinished, this, &dlgCommandHookeJeeves::validateOutput);
    connectFrameEvents(this, &dlgCommandHookeJeeves::pickObject, accept_);
    prepareCommand(commandField_);
    fillCommandChooser(outCommand_);
    // Connected after the chooser is filled, so that filling it does not trigger the validation.
    connect(outCommand_, &QComboBox::currentIndexChanged, this, &dlgCommandHookeJeeves::validateOutputCommand);
    // The constructor's parameter hides the method of the same name, hence the explicit this.
    if (this->command())
        loadCommand();
    beginEditing();
}

void dlgCommandHookeJeeves::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandHookeJeeves"));
    resize(820, 610);
    setWindowTitle(QStringLiteral("Настройки оптимизации методом Хука-Дживса"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    addNameAndCommandRows(this, main, commandField_, outCommand_);

    auto* settings = new QGroupBox(QStringLiteral("Настройки расчета"), this);
    settings->setObjectName(QStringLiteral("groupBox_3"));
    auto* grid = new QGridLayout(settings);
    grid->setSpacing(3);
    grid->addWidget(new QLabel(QStringLiteral("Относительная погрешность:"), settings), 0, 0);
    precision_ = new QLineEdit(QStringLiteral("0.01"), settings);
    precision_->setObjectName(QStringLiteral("RelPrecision"));
    precision_->setMinimumHeight(26);
    grid->addWidget(precision_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Количество итераций:"), settings), 1, 0);
    iterations_ = new QSpinBox(settings);
    iterations_->setObjectName(QStringLiteral("NIteration"));
    iterations_->setMinimumHeight(26);
    iterations_->setRange(1, 1000000);
    iterations_->setValue(100);
    grid->addWidget(iterations_, 1, 1);
    grid->setColumnStretch(1, 1);
    main->addWidget(settings);

    addParameterTableGroup(this, main, QStringLiteral("Оптимизируемые параметры (x1, x2, ...)"), "input", table_,
                           buttons_, QStringLiteral("input"))
        ->setObjectName(QStringLiteral("groupBox"));

    auto* objective = new QGroupBox(QStringLiteral("Целевая функция (y)"), this);
    objective->setObjectName(QStringLiteral("groupBox_2"));
    auto* objectiveGrid = new QGridLayout(objective);
    objectiveGrid->setSpacing(3);
    objectiveGrid->addWidget(new QLabel(QStringLiteral("Имя датчика:"), objective), 0, 0);
    output_ = new QLineEdit(objective);
    output_->setObjectName(QStringLiteral("output"));
    output_->setMinimumHeight(26);
    objectiveGrid->addWidget(output_, 0, 1);
    objectiveGrid->addWidget(new QLabel(QStringLiteral("Тип экстремума:"), objective), 1, 0);
    auto* extremum = new QHBoxLayout();
    extremum->setSpacing(3);
    min_ = new QRadioButton(QStringLiteral("Минимум"), objective);
    min_->setObjectName(QStringLiteral("extremumMin"));
    max_ = new QRadioButton(QStringLiteral("Максимум"), objective);
    max_->setObjectName(QStringLiteral("extremumMax"));
    // The two radio buttons exclude each other because they share a parent. The maximum checked
    // here is the default that loadCommand relies on.
    max_->setChecked(true);
    extremum->addWidget(min_);
    extremum->addWidget(max_);
    extremum->addStretch(1);
    objectiveGrid->addLayout(extremum, 1, 1);
    objectiveGrid->setColumnStretch(1, 1);
    main->addWidget(objective);

    addAcceptRejectRow(this, main, accept_, reject_);

    // setTabOrder links one pair at a time, so neighbours are linked from front to back: 14
    // widgets take 13 calls.
    QWidget* order[] = {commandField_, outCommand_, precision_, iterations_, table_, buttons_[0], buttons_[1],
                        buttons_[2],   buttons_[3], output_,    min_,        max_,   accept_,     reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void dlgCommandHookeJeeves::loadCommand()
{
    dmsPassport* c = command();
    // Only the minimum is looked for; with any other flag the maximum chosen in setupUi stays.
    if (isFlagValue(c->GetParamRaw(2), kLocMin))
        min_->setChecked(true);
    output_->setText(ui::fullNameText(c->GetParamRaw(1)));
    // Setting the text from code does not emit editingFinished, so the check is called directly,
    // as it is for the precision below.
    validateOutput();
    loadPrecision(precision_, c->GetParamRaw(3));
    // A command without a precision shows the default, which must be in the field before
    // validatePrecision reads it.
    if (!c->GetParamRaw(3))
        precision_->setText(QStringLiteral("0.01"));
    validatePrecision();
    // Without a stored count the 100 from setupUi stays. The spin box clamps what it is given to 1
    // to 1000000, so a stored 0 would show as 1.
    if (dmsPassport* n = c->GetParamRaw(4))
        iterations_->setValue(static_cast<int>(variableValue(n)));
    rememberShownObject(iterations_, c->GetParamRaw(4));
    loadOutputCommand(outCommand_, c->GetParamRaw(5));
    model_->setPickLimit(pickLimit().ordinal());
    fillScaledModel(c->GetParamRaw(0), *model_);
    // Read after the model is filled. A model that is not editable also makes acceptStep leave
    // slot 0 as it is.
    setTableEnabled(table_, buttons_, model_->isEditable());
}

// Any status but kCellValid gives the field a message: a text of its own for an empty name, the
// tip of the status otherwise. The mark follows a separate test, status above kCellValid.
void dlgCommandHookeJeeves::validateOutput()
{
    const int status = checkSensorCell(ui::modelText(output_->text()), pickLimit()).status;
    QString message;
    if (status == kCellEmpty)
        message = QStringLiteral("Необходимо указать имя датчика");
    else if (status != kCellValid)
        message = QString::fromStdString(cellStatusTip(status));
    setFieldState(output_, status == kCellValid, message, false);
    markField(output_, status > kCellValid, message);
}

void dlgCommandHookeJeeves::appendInput() { appendTableRow(table_); }
void dlgCommandHookeJeeves::removeInput() { removeTableRows(table_); }
void dlgCommandHookeJeeves::moveInputUp() { moveTableRowsUp(table_); }
void dlgCommandHookeJeeves::moveInputDown() { moveTableRowsDown(table_); }

void dlgCommandHookeJeeves::selectInput()
{
    // Clearing the selection in selectOutput also lands here; returning early keeps a scalar pick
    // from being announced while the user is in the sensor field.
    QItemSelectionModel* selection = table_->selectionModel();
    if (!selection->hasSelection())
        return;
    extendSelectionToRows(table_);
    // Once whole rows are selected, only the current cell still tells which column the pick is
    // meant for.
    announceScalarPick(selection->currentIndex().column(), pickLimit().ordinal());
}

void dlgCommandHookeJeeves::selectOutput()
{
    // Cleared before the announcement, because pickObject sends a pick to the table as long as a
    // selection exists there.
    table_->selectionModel()->clearSelection();
    announceSensorPick(pickLimit().ordinal());
}

// With rows selected, a scalar goes into the current cell and other types are ignored. Without a
// selection, only a sensor is taken, and only while the sensor field is the dialog's focus widget.
void dlgCommandHookeJeeves::pickObject(dmsPassport* object)
{
    if (!object || !isPickable(object->ListOrdinal()))
        return;
    QItemSelectionModel* selection = table_->selectionModel();
    if (!selection->hasSelection()) {
        if (focusWidget() == output_ && object->TypeCode() == kSensorType)
            output_->setText(ui::fullNameText(object));
        return;
    }
    const QModelIndex index = selection->currentIndex();
    if (object->TypeCode() != kScalarType || !index.isValid())
        return;
    pickIntoScaledCell(*model_, index, ui::fullNameText(object), ui::objectCellText(object).text);
    table_->setFocus(Qt::OtherFocusReason);
    // A selection has to remain, or the next pick would be routed to the sensor field's branch.
    selection->select(index, QItemSelectionModel::Select);
}

// Works in two phases. The messages of the fields and the table are gathered into one report, and
// if there are any, they are shown together and the command is left untouched. Only a clean report
// leads on to the writing.
bool dlgCommandHookeJeeves::acceptStep()
{
    QString report = fieldReport({commandField_, outCommand_, precision_, output_});
    auto add = [&report](const QString& line) {
        if (line.isEmpty())
            return;
        if (!report.isEmpty())
            report += QLatin1Char('\n');
        report += line;
    };
    // designVariableReport finds nothing to report in an empty table, so this case needs its own
    // line.
    if (model_->rows().empty())
        add(QStringLiteral("Список входных скаляров не должен быть пустым"));
    add(designVariableReport(model_));
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    // A table that cannot be edited counts as written. From here on each step runs only if the
    // previous ones succeeded, so the first failure skips the remaining slots, and finishEdits
    // receives the overall result.
    bool ok = !model_->isEditable() || writeScaledModel(0, *model_, c);
    ok = ok && attachFlagObject(2, true, max_->isChecked() ? kLocMax : kLocMin, c);
    ok = ok && writePrecision(3, precision_);
    ok = ok && writeCount(4, iterations_);
    ok = ok && ui::attachObjectByName(1, output_->text(), kSensorType, c);
    ok = ok && writeOutputCommand(5, outCommand_);
    return finishEdits(ok);
}

dlgCommandHookeJeeves* openHookeJeevesDialog(dmsPassport* command)
{
    // The frame widget becomes the parent and so owns the dialog. show returns at once, so the
    // caller gets a dialog that is still open.
    auto* dialog = new dlgCommandHookeJeeves(command, frameWidget());
    dialog->show();
    return dialog;
}
