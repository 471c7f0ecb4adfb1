/*
 * Edits one vibration command through three of its parameters: 0 is the list of output sensors, 1
 * the frequency list, 2 the damping flag. The constructor builds the form, connects it and loads
 * those parameters; acceptStep checks the fields and the table and writes them back to the same
 * positions. Sensors picked in the main frame arrive in pickOutput and land in the table, while
 * frequencies are typed or composed in a builder dialog. A named sensor list is shown read-only
 * and stays attached as it is.
 */
#include "PrePostUI/dlgs/commands/VibrationDialog.h"

#include <QCheckBox>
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
#include "PrePostUI/dlgs/commands/FrequencyElementDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/commands/ValueRangeDialog.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/ValueListText.h"
#include "PrePostUI/dlgs/tables/ReferenceModels.h"
#include "base/MessageLog.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

using namespace vd::window;

namespace {

// The order append, up, down, remove is also that of the slots given to connectRowButtons and of
// the tab order; change them together.
const char* const kButtonSuffixes[4] = {"append", "up", "down", "remove"};

// Used for the list that is created, for looking sensors up by name and for filtering picks, so
// the table and the stored list agree on the type.
constexpr int kSensorType = 1015;
constexpr int kSensorDefinedType = 1049;

QToolButton* rowButton(QWidget* parent, const char* name, const char* icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedSize(28, 28);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tip);
    return button;
}

}  // namespace

namespace vd::window {

// A null list leaves the model untouched. Only an unnamed list may be edited, since a named one is
// an object of its own. If parameter 0 is not a dmsList, the table ends up with no rows.
void loadSensorList(dmsPassport* list, ModelOutput* model)
{
    if (!list)
        return;
    model->setEditable(list->IsUnnamed());
    std::vector<ReferenceRow> rows;
    if (auto* items = dynamic_cast<dmsList*>(list->GetParamRaw(0)))
        for (int i = 0; i < items->Size(); ++i)
            rows.push_back({ui::fullNameText(items->GetParamRaw(i)), kCellValid});
    model->setRows(std::move(rows));
}

// An empty result means the table may be stored; acceptStep relies on that. A table without rows
// is an error in itself, otherwise each row's status goes to addCell with its zero-based row
// number.
QString outputTableReport(const ModelOutput* model)
{
    if (model->rows().empty())
        return QStringLiteral("Список выходных датчиков не должен быть пустым");
    QString report;
    int row = 0;
    for (const ReferenceRow& r : model->rows())
        addCell(report, QStringLiteral("Таблица выходных датчиков:"), row++, 0, r.status,
                QStringLiteral("Необходимо указать имя датчика"));
    return report;
}

// Builds a new list in the command's slot and looks up each named sensor. The first name that
// cannot be attached ends the work with false; the list is updated only after all rows are in.
bool storeSensorList(int slot, const ModelOutput* model, dmsPassport* command)
{
    const NewEnumList made = attachNewEnumList(slot, kSensorType, command);
    // Counts stored sensors, not table rows, so skipped empty rows leave no gaps: "A", "", "B" are
    // stored at positions 0 and 1.
    int written = 0;
    for (const ReferenceRow& r : model->rows()) {
        if (r.text.isEmpty())
            continue;
        if (!ui::attachObjectByName(written, r.text, kSensorType, made.items))
            return false;
        ++written;
    }
    return made.list->Update();
}

}  // namespace vd::window

dlgCommandVibration::dlgCommandVibration(dmsPassport* command, QWidget* parent)
    : CommandDialog(command, QStringLiteral("!#@COMMAND___VIBRATION@#!"), parent)
{
    setupUi();
    model_ = new ModelOutput(table_);
    setupTableView(table_, model_);
    connect(choose_, &QToolButton::clicked, this, &dlgCommandVibration::chooseFrequency);
    connectRowButtons(rowButtons_, this, &dlgCommandVibration::appendOutput, &dlgCommandVibration::moveOutputUp,
                      &dlgCommandVibration::moveOutputDown, &dlgCommandVibration::removeOutput);
    connect(commandField_, &QLineEdit::editingFinished, this, &dlgCommandVibration::validateCommandName);
    connect(frequencies_, &QLineEdit::editingFinished, this, &dlgCommandVibration::validateFrequencies);
    // This must follow setupTableView: the view gets its selection model together with the model,
    // and a connection made earlier would miss it.
    connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, &dlgCommandVibration::selectOutput);
    connectFrameEvents(this, &dlgCommandVibration::pickOutput, accept_);
    prepareCommand(commandField_);
    // The constructor's parameter hides the method of the same name, hence this->. Without a
    // command the fields keep their initial state.
    if (dmsPassport* c = this->command()) {
        model_->setPickLimit(pickLimit().ordinal());
        loadSensorList(c->GetParamRaw(0), model_);
        frequencies_->setText(ui::dialogText(valueListText(c->GetParamRaw(1))));
        damping_->setChecked(isFlagValue(c->GetParamRaw(2), kYesDamping));
    }
    // Runs after loading, because loadSensorList decides whether the table can be edited.
    for (QToolButton* b : rowButtons_)
        b->setEnabled(model_->isEditable());
    beginEditing();
}

void dlgCommandVibration::setupUi()
{
    setObjectName(QStringLiteral("dlgCommandVibration"));
    resize(500, 520);
    setWindowTitle(QStringLiteral("Настройка расчёта вибрационного отклика"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(3);
    nameRow->addWidget(new QLabel(QStringLiteral("Имя команды:"), this));
    commandField_ = new QLineEdit(this);
    commandField_->setObjectName(QStringLiteral("command"));
    commandField_->setMinimumHeight(26);
    nameRow->addWidget(commandField_);
    main->addLayout(nameRow);

    addParameterTableGroup(this, main, QStringLiteral("Выходные параметры (y)"), "table_output", table_, rowButtons_,
                           QStringLiteral("button_output_"), kButtonSuffixes);

    auto* freqGroup = new QGroupBox(QStringLiteral("Список частот для анализа"), this);
    auto* freqLayout = new QHBoxLayout(freqGroup);
    freqLayout->setSpacing(3);
    frequencies_ = new QLineEdit(freqGroup);
    frequencies_->setObjectName(QStringLiteral("frequencies"));
    frequencies_->setMinimumHeight(26);
    freqLayout->addWidget(frequencies_);
    choose_ = rowButton(freqGroup, "button_choose_frequency", ":/icons/add_frequency.png",
                        QStringLiteral("Добавить элемент..."));
    freqLayout->addWidget(choose_);
    main->addWidget(freqGroup);

    damping_ = new QCheckBox(QStringLiteral("Учитывать демпфирование"), this);
    damping_->setObjectName(QStringLiteral("damping"));
    main->addWidget(damping_);

    addAcceptRejectRow(this, main, accept_, reject_);

    // setTabOrder links two widgets at a time, so the array is walked in neighbouring pairs. All
    // widgets have to exist by now.
    QWidget* order[] = {commandField_, table_,  rowButtons_[0], rowButtons_[1], rowButtons_[2], rowButtons_[3],
                        frequencies_,  choose_, damping_,       accept_,        reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void dlgCommandVibration::validateFrequencies() { validateValueListField(frequencies_); }

void dlgCommandVibration::appendOutput() { appendTableRow(table_); }
void dlgCommandVibration::removeOutput() { removeTableRows(table_); }
void dlgCommandVibration::moveOutputUp() { moveTableRowsUp(table_); }
void dlgCommandVibration::moveOutputDown() { moveTableRowsDown(table_); }

// Setting the text from code does not emit editingFinished, so the check is called here; a
// cancelled builder leaves the field and its state alone.
void dlgCommandVibration::chooseFrequency()
{
    if (runItemBuilder<dlgVibrationFrequency>(this, frequencies_))
        validateFrequencies();
}

// Moving to a valid cell announces that a sensor can be picked for it. An invalid index, as after
// the rows are gone, announces nothing.
void dlgCommandVibration::selectOutput()
{
    if (!table_->selectionModel()->currentIndex().isValid())
        return;
    announceSensorPick(pickLimit().ordinal());
}

// Ignores null, objects that isPickable refuses by their ordinal, and types other than a sensor.
// With several cells selected only the first takes the name.
void dlgCommandVibration::pickOutput(dmsPassport* p_object)
{
    if (!p_object || !isPickable(p_object->ListOrdinal()) || p_object->TypeCode() != kSensorType)
        return;
    const QModelIndexList selected = table_->selectionModel()->selectedIndexes();
    QModelIndex target;
    if (!selected.isEmpty()) {
        target = selected.first();
    } else {
        // With no selection the pick goes into a new row; a read-only table takes none, and no row is replaced.
        const int row = model_->appendEmptyRow();
        if (row < 0)
            return;
        target = model_->index(row, 0);
    }
    if (!target.isValid())
        return;
    table_->setFocus(Qt::OtherFocusReason);
    model_->setCellText(target, ui::fullNameText(p_object));
}

// Nothing is written until both checks come back empty, so a rejected form leaves the command as
// it was and the dialog open for correction.
bool dlgCommandVibration::acceptStep()
{
    QString report = fieldReport({commandField_, frequencies_});
    const QString table = outputTableReport(model_);
    // The line break goes in only between two non-empty reports, so a table error alone does not
    // start with a blank line.
    if (!table.isEmpty())
        report += (report.isEmpty() ? QString() : QStringLiteral("\n")) + table;
    if (!report.isEmpty()) {
        showError(report);
        return false;
    }
    dmsPassport* c = command();
    ui::applyCommandName(c, commandField_->text());
    // A named output list is the user's own object: the command keeps referring to it.
    bool ok = !model_->isEditable() || storeSensorList(0, model_, c);
    // Each step runs only if those before it succeeded. A read-only table counts as success
    // without storing, and finishEdits receives the combined outcome.
    ok = ok && parseValueList(1, ui::modelText(frequencies_->text().trimmed()), c);
    ok = ok && attachFlagObject(2, damping_->isChecked(), kYesDamping, c);
    return finishEdits(ok);
}

// show() returns at once, so the caller gets the dialog while it is open and the main frame can
// still deliver picks to it.
dlgCommandVibration* openVibrationDialog(dmsPassport* command)
{
    auto* dialog = new dlgCommandVibration(command, frameWidget());
    dialog->show();
    return dialog;
}
