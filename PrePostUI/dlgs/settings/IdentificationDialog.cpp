/*
 * Edits one identification command, whose slots 0 to 8 hold the method, four lists, the tolerance,
 * the iteration count, the command to run and an optional calculation count. The constructor
 * builds the form, loads the slots into widgets and table models, and only then connects the
 * signals. From there the validators keep fieldErrors_ current, and the command's settings stay as
 * they were until the user accepts. Accepting goes through writeCommand, which refuses to start
 * while problems are reported and otherwise rebuilds the list elements from the table rows.
 * Rejecting drops the entries and may delete a command that was not listed when the dialog opened.
 */
#include "PrePostUI/dlgs/settings/IdentificationDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "PrePostUI/dlgs/tables/IdentificationModels.h"
#include "PrePostUI/dlgs/tables/TextDelegate.h"
#include "analysis/multirun/IdentificationElements.h"
#include "analysis/multirun/OptimisationElements.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

// Object type codes. The same code is used to read the name of a referenced object and to resolve
// that name again on saving, so both directions must agree.
constexpr int kCommandType = 1801;
constexpr int kScalarType = 1021;
constexpr int kFunctionType = 1020;
constexpr int kSensorType = 1015;

// One entry of the method box: the label shown and the flag code kept in slot 0 of the command.
struct MethodRow {
    const char* text;
    int code;
};
// The box holds a placeholder at index 0, so entry m sits at index m + 1: code 2315 is entry 2 and
// index 3. Reading adds the 1 and writing takes it off, and the reading loop has the count 5
// written out, so a new method needs that loop changed too.
const MethodRow kIdentificationMethods[] = {{"Метод Нелдера-Мида", 2313},
                                            {"CMAES", 2314},
                                            {"Метод сопряжённых градиентов", 2315},
                                            {"Метод Левенберга-Марквардта", 2316},
                                            {"Метод внутренней точки", 2317}};

// The fixed texts of one table. The four tips follow the order of its row buttons: add, up, down,
// delete.
struct TableLook {
    const char* name;
    const char* group;
    const char* caption;
    const char* buttons;  // the object-name stem of the tool buttons
    const char* tips[4];
};
// Indexed by the Table value, so the entries must stay in the order of that enum; a swap would put
// the captions and tips on the wrong table.
const TableLook kTables[] = {
    {"table_input",
     "Входные (идентифицируемые) параметры",
     "входных параметров",
     "input",
     {"Добавить входной параметр", "Переместить выделенные входные параметры выше",
      "Переместить выделенные входные параметры ниже", "Удалить выделенные входные параметры"}},
    {"table_output",
     "Выходные характеристики — функции",
     "выходных функций",
     "output",
     {"Добавить функцию", "Переместить выделенные функции выше", "Переместить выделенные функции ниже",
      "Удалить выделенные функции"}},
    {"table_value",
     "Выходные характеристики — значения",
     "выходных значений",
     "value",
     {"Добавить значение", "Переместить выделенные значения выше", "Переместить выделенные значения ниже",
      "Удалить выделенные значения"}},
    {"table_bound",
     "Ограничения",
     "ограничений",
     "bound",
     {"Добавить ограничение", "Переместить выделенные ограничения выше", "Переместить выделенные ограничения ниже",
      "Удалить выделенные ограничения"}},
};

// The kinds of the columns that name an object, per table (0: a value column).
int nameColumnType(IdentificationDialog::Table t, int c)
{
    // A nonzero result means that the cell holds an object's name, and 0 that it holds value text.
    // For Output, column 0 names a function, columns 1 and 2 name sensors, and a later column is a
    // value. Both readCommand and writeCommand depend on this, so a changed column layout must be
    // changed here as well.
    switch (t) {
    case IdentificationDialog::Input: return c == 0 ? kScalarType : 0;
    case IdentificationDialog::Output: return c == 0 ? kFunctionType : c <= 2 ? kSensorType : 0;
    case IdentificationDialog::Value: return c == 0 ? kScalarType : c == 1 ? kSensorType : 0;
    case IdentificationDialog::Bound: return c == 0 ? kSensorType : 0;
    default: return 0;
    }
}

// Optional value columns are written only when their text is given.
bool optionalColumn(IdentificationDialog::Table t, int c)
{
    // For Input, an empty text in column 3 or later leaves the parameter unwritten, while value
    // columns 1 and 2 are written even when empty. The caller tests for a name column first, so
    // column 0 does not get this far in either table.
    return (t == IdentificationDialog::Input && c >= 3) || (t == IdentificationDialog::Bound && c >= 1);
}

// Makes the bare element for one row of the table. writeCommand registers it under its list and
// appends it there before filling its parameters.
dmsPassport* newElement(IdentificationDialog::Table t)
{
    switch (t) {
    case IdentificationDialog::Input: return new dmsIdentificationVariable();
    case IdentificationDialog::Output: return new dmsIdentificationFunction();
    case IdentificationDialog::Value: return new dmsIdentificationValue();
    case IdentificationDialog::Bound: return new dmsConstraint();
    default: return nullptr;
    }
}

// The list slot of each table in the command.
constexpr int kTableSlots[] = {1, 2, 3, 8};

}  // namespace

IdentificationDialog::IdentificationDialog(dmsPassport* command, QWidget* parent) : Dialog(parent), edited_(command)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildForm();
    applyDialogFrameMargins(this, 9);
    // 800 x 800 is taller than a 1366 x 768 screen: the dialog is made to fit the frame's screen, so that its
    // buttons stay in reach.
    fitToFrameScreen(this);
    // The methods must be in the box before readCommand, which selects the stored one by its
    // index.
    for (const MethodRow& row : kIdentificationMethods)
        method_->addItem(QString::fromUtf8(row.text));
    // The command is loaded before the connections below are made, so filling the widgets does not
    // run the validators or updateCalc halfway through. readCommand calls the ones it needs itself
    // at its end.
    readCommand();
    connect(accept_, &QPushButton::clicked, this, &IdentificationDialog::accept);
    connect(reject_, &QPushButton::clicked, this, &IdentificationDialog::reject);
    connect(checkCalc_, &QCheckBox::toggled, this, &IdentificationDialog::updateCalc);
    connect(command_, &QLineEdit::editingFinished, this, &IdentificationDialog::validateCommandName);
    connect(tolerance_, &QLineEdit::editingFinished, this, &IdentificationDialog::validateOptTolerance);
    connect(method_, &QComboBox::currentIndexChanged, this, &IdentificationDialog::validateMethod);
    connect(runCommand_, &QComboBox::currentIndexChanged, this, &IdentificationDialog::validateRunCommand);
    for (int t = 0; t < TableCount; ++t) {
        std::vector<QTableView*> others;
        for (int other = 0; other < TableCount; ++other)
            if (other != t)
                others.push_back(views_[other]);
        connectSettingsSelection(this, views_[t], others, models_[t]);
    }
    // A pick is announced to whoever is connected, so several open dialogs may hear the same one;
    // the test lets it through only for the dialog that takes picks at the moment. Giving this as
    // the context object makes Qt drop the connection when the dialog is destroyed.
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::pickedObject, this, [this](dmsPassport* object) {
            if (takesProjectPicks(this))
                pickObject(object);
        });
    beginCommandEditing(edited_);
}

// The watch is stopped first, so that it cannot try to close a dialog that is already being
// destroyed.
IdentificationDialog::~IdentificationDialog()
{
    watch_.stop();
    leaveEditingDialog(this, ended_);
}

// Creates the widgets and, for each table, its view, model and delegate. The values set here are
// also the defaults that stay on show when the command has no object in the matching slot, such as
// a tolerance of 0.01 or a calculation count of 10.
void IdentificationDialog::buildForm()
{
    setObjectName(QStringLiteral("IdentificationDialog"));
    setWindowTitle(QStringLiteral("Настройки задачи идентификации параметров"));
    resize(800, 800);
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    auto* top = new QGridLayout();
    top->setSpacing(3);
    top->setContentsMargins(9, 9, 9, 0);
    command_ = new QLineEdit(this);
    command_->setObjectName(QStringLiteral("command"));
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("method"));
    // Index 0 stands for "nothing chosen": validateMethod reports it as an error, and the save
    // relies on that when it subtracts 1 from the index.
    method_->addItem(QStringLiteral("(не задан)"));
    runCommand_ = new QComboBox(this);
    runCommand_->setObjectName(QStringLiteral("run_command"));
    runCommand_->addItem(QStringLiteral("(не задана)"));
    const std::pair<const char*, QWidget*> rows[] = {
        {"Имя команды:", command_}, {"Метод оптимизации:", method_}, {"Выполняемая команда:", runCommand_}};
    for (int r = 0; r < 3; ++r) {
        top->addWidget(new QLabel(QString::fromUtf8(rows[r].first), this), r, 0);
        top->addWidget(rows[r].second, r, 1);
        rows[r].second->setMinimumHeight(26);
    }
    layout->addLayout(top);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* column = new QVBoxLayout(inner);
    column->setSpacing(9);
    auto* settings = new QGroupBox(QStringLiteral("Настройки расчёта"), inner);
    auto* grid = new QGridLayout(settings);
    grid->setSpacing(3);
    tolerance_ = new QLineEdit(QStringLiteral("0.01"), settings);
    tolerance_->setObjectName(QStringLiteral("tolerance"));
    iterations_ = new QSpinBox(settings);
    iterations_->setObjectName(QStringLiteral("iterations"));
    iterations_->setRange(1, 2147483647);
    checkCalc_ = new QCheckBox(QStringLiteral("Число расчётов модели:"), settings);
    checkCalc_->setObjectName(QStringLiteral("check_calc"));
    calc_ = new QSpinBox(settings);
    calc_->setObjectName(QStringLiteral("calc"));
    calc_->setRange(1, 2147483647);
    calc_->setValue(10);
    // Matches the unticked box beside it; updateCalc makes the field editable once the box is
    // ticked.
    calc_->setReadOnly(true);
    for (QWidget* w : std::initializer_list<QWidget*>{tolerance_, iterations_, calc_})
        w->setMinimumHeight(26);
    grid->addWidget(new QLabel(QStringLiteral("Относительная погрешность:"), settings), 0, 0);
    grid->addWidget(tolerance_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Количество итераций:"), settings), 1, 0);
    grid->addWidget(iterations_, 1, 1);
    grid->addWidget(checkCalc_, 2, 0);
    grid->addWidget(calc_, 2, 1);
    column->addWidget(settings);

    QWidget* previous = nullptr;
    // Collects the widgets in the order in which Tab should visit them. Each table adds its view
    // and then its four buttons, and the two closing buttons come last.
    std::vector<QWidget*> order = {command_, method_, runCommand_, scroll, tolerance_, iterations_, checkCalc_, calc_};
    for (int t = 0; t < TableCount; ++t) {
        const TableLook& look = kTables[t];
        auto* group = new QGroupBox(QString::fromUtf8(look.group), inner);
        auto* groupLayout = new QVBoxLayout(group);
        auto* view = new QTableView(group);
        view->setObjectName(QString::fromUtf8(look.name));
        view->setWordWrap(false);
        if (t == Input)
            view->setMinimumHeight(180);
        groupLayout->addWidget(view);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(3);
        buttons->addStretch();
        order.push_back(view);
        QPushButton* rowButtons[4];
        addSettingsRowButtons(group, buttons, QString::fromUtf8(look.buttons), look.tips, rowButtons);
        order.insert(order.end(), std::begin(rowButtons), std::end(rowButtons));
        groupLayout->addLayout(buttons);
        column->addWidget(group);
        views_[t] = view;
        IdentificationModel* model = nullptr;
        switch (t) {
        case Input: model = new IdentificationInputModel(view); break;
        case Output: model = new IdentificationOutputModel(view); break;
        case Value: model = new IdentificationValueModel(view); break;
        default: model = new IdentificationBoundModel(view); break;
        }
        model->tableName = QString::fromUtf8(look.caption);
        models_[t] = model;
        setupSettingsTable(view, model);
        delegates_[t] = new TextDelegate(view);
        for (int c = 0; c < model->columnCount(); ++c)
            view->setItemDelegateForColumn(c, delegates_[t]);
        connectSettingsRowButtons(this, rowButtons, view, delegates_[t]);
    }
    scroll->setWidget(inner);
    layout->addWidget(scroll);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(3);
    bottom->setContentsMargins(9, 0, 9, 9);
    addSettingsAcceptReject(this, bottom, accept_, reject_);
    order.push_back(accept_);
    order.push_back(reject_);
    layout->addLayout(bottom);
    // setTabOrder links two widgets at a time, so each widget is chained to the one before it; the
    // first has no predecessor and is only remembered.
    for (QWidget* next : order) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
}

// Walks the slots once, putting the simple settings straight into their widgets and only noting
// the lists, whose rows are built afterwards. An empty slot is skipped and leaves the default from
// buildForm in place.
void IdentificationDialog::readCommand()
{
    if (!edited_)
        return;
    snapshot_ = takeEditingSnapshot(edited_, kCommandType);
    nameAtOpen_ = ui::dialogText(nameOrFreeName(edited_));
    command_->setText(nameAtOpen_);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->CollectModelLists();
    for (const std::string& name : otherCommandNames(edited_))
        runCommand_->addItem(ui::dialogText(name));
    // One list per table: slots 1 to 3 go to indexes 0 to 2, and slot 8 goes to Bound.
    std::array<dmsPassport*, TableCount> lists{};
    for (int i = 0; i < edited_->SlotCount(); ++i) {
        dmsPassport* object = edited_->GetParamRaw(i);
        if (!object)
            continue;
        switch (i) {
        case 0: {
            // Code 2316 is entry 3 and selects index 4. A code that is not in the table leaves the
            // placeholder selected, so the user has to choose a method before saving.
            const int code = flagValueOf(object);
            for (int m = 0; m < 5; ++m)
                if (kIdentificationMethods[m].code == code)
                    method_->setCurrentIndex(m + 1);
            break;
        }
        case 1:
        case 2:
        case 3: lists[static_cast<std::size_t>(i - 1)] = asValueList(object); break;
        case 8: lists[Bound] = asValueList(object); break;
        case 4: tolerance_->setText(ui::dialogText(scalarValueTextOf(object))); break;
        case 5:
            // The number is cut to a whole one and the box limits it to at least 1, so 12.9 shows
            // as 12 and 0 shows as 1. The object and the number actually shown are remembered, so
            // that writeCommand can tell a user's change from this rounding.
            iterations_->setValue(static_cast<int>(std::trunc(scalarValueOf(object))));
            loadedIterations_ = object;
            shownIterations_ = iterations_->value();
            break;
        case 6: {
            // findText gives -1 for a name that is not in the box, and 0 is the placeholder, so
            // only a larger index is a real command.
            const int at = runCommand_->findText(ui::dialogText(fullNameOfType(object->GetTarget(), kCommandType)));
            if (at > 0)
                runCommand_->setCurrentIndex(at);
            break;
        }
        case 7:
            // An object in slot 7 is itself the sign that the count is in use; there is no
            // separate flag for it.
            checkCalc_->setChecked(true);
            calc_->setValue(static_cast<int>(std::trunc(scalarValueOf(object))));
            loadedCalc_ = object;
            shownCalc_ = calc_->value();
            break;
        default: break;
        }
    }
    // No signal is connected yet, so the two boxes are checked here by hand. Without this, a
    // command with no method could be accepted untouched and the save would index the method table
    // with -1.
    validateMethod();
    validateRunCommand();
    for (int t = 0; t < TableCount; ++t) {
        dmsPassport* list = lists[static_cast<std::size_t>(t)];
        // The elements sit one level down, in the object held by the first slot of the value list.
        // A table without that object stays empty.
        dmsPassport* items = list && list->SlotCount() > 0 ? list->GetParamRaw(0) : nullptr;
        if (!items)
            continue;
        IdentificationModel* model = models_[static_cast<std::size_t>(t)];
        std::vector<IdentificationRow> rows;
        for (int k = 0; k < items->SlotCount(); ++k) {
            dmsPassport* element = items->GetParam(k);
            if (!element)
                continue;
            std::vector<QString> texts;
            for (int c = 0; c < model->columnCount(); ++c) {
                // An element may have fewer slots than the table has columns, or gaps among them.
                // Each such column gets an empty text, so that the later texts keep their column
                // positions.
                dmsPassport* parameter = c < element->SlotCount() ? element->GetParamRaw(c) : nullptr;
                if (!parameter) {
                    texts.emplace_back();
                    continue;
                }
                const int type = nameColumnType(static_cast<Table>(t), c);
                texts.push_back(
                    ui::dialogText(type ? fullNameOfType(parameter->GetTarget(), type) : scalarValueTextOf(parameter)));
            }
            rows.push_back(model->makeRow(texts));
        }
        model->setRows(std::move(rows));
    }
    // The toggled signal is not connected yet and would not fire for an unchanged box either, so
    // the read-only state is set explicitly.
    updateCalc(checkCalc_->isChecked());
}

// Records the outcome of a check in fieldErrors_, which writeCommand consults, and marks the
// field. The reason for a failure is the last one logged, so this must directly follow the check,
// with nothing in between that could log.
void IdentificationDialog::storeCheck(QWidget* field, bool ok)
{
    if (ok)
        fieldErrors_.remove(field);
    else
        fieldErrors_.insert(field, lastLoggedReason());
    markFieldValidity(field, ok);
}

void IdentificationDialog::validateCommandName()
{
    // The field loses its focus as the dialog closes: by then the command holds the name, which is no second use.
    if (ended_)
        return;
    storeCheck(command_, checkNewName(ui::modelText(command_->text().trimmed()), ui::modelText(nameAtOpen_)).ok);
}

void IdentificationDialog::validateOptTolerance()
{
    // An empty tolerance reads as no scalar: "Да" would leave the former one in the command and close as if the
    // field had been taken.
    if (tolerance_->text().trimmed().isEmpty()) {
        const QString reason = QStringLiteral("Значение скаляра не может быть пустым");
        fieldErrors_.insert(tolerance_, reason);
        markField(tolerance_, true, QStringLiteral("E: ") + reason);
        return;
    }
    storeCheck(tolerance_, checkObjectReference(ui::modelText(tolerance_->text()), dimensionlessUnit()).ok);
}

// Keeps the placeholder from reaching writeCommand, where index 0 would become entry -1. The error
// is only recorded for the save; unlike the text fields, the box gets no mark here.
void IdentificationDialog::validateMethod()
{
    if (method_->currentIndex() <= 0)
        fieldErrors_.insert(method_, QStringLiteral("Необходимо указать метод оптимизации"));
    else
        fieldErrors_.remove(method_);
}

// Without this error the placeholder's text would be looked up as the name of a command on saving.
void IdentificationDialog::validateRunCommand()
{
    if (runCommand_->currentIndex() <= 0)
        fieldErrors_.insert(runCommand_, QStringLiteral("Необходимо указать выполняемую команду"));
    else
        fieldErrors_.remove(runCommand_);
}

// Qt does not re-evaluate style sheet rules that depend on a property when the property changes,
// so the style is taken off and put on again to show the new read-only state.
void IdentificationDialog::updateCalc(bool is_editable)
{
    calc_->setReadOnly(!is_editable);
    calc_->style()->unpolish(calc_);
    calc_->style()->polish(calc_);
}

// The object goes to the current cell of the table that has the focus; if none of the four has it,
// the pick is ignored.
void IdentificationDialog::pickObject(dmsPassport* p_object)
{
    for (int t = 0; t < TableCount; ++t)
        if (views_[t]->hasFocus()) {
            models_[t]->setPickedObject(views_[t]->currentIndex(), p_object);
            return;
        }
}

// The dialog closes only after a successful write. Otherwise it stays open with the entries
// intact, and it does nothing when there is no command left to edit.
void IdentificationDialog::accept()
{
    if (edited_ && writeCommand())
        QDialog::accept();
}

// Problems are looked for before the first change, so a refused save leaves the command as it was.
// After that come the name, the slots and the table rows, and the result is that of the final
// commit.
bool IdentificationDialog::writeCommand()
{
    if (ErrorDialog* error = showSaveProblems(this, fieldErrors_, {command_, tolerance_, method_, runCommand_},
                                              {models_[Input], models_[Output], models_[Value], models_[Bound]})) {
        lastError_ = error;
        return false;
    }
    // Must be taken before anything below registers new objects, because the commit is given this
    // list as the state before the save.
    const std::vector<dmsPassport*> before = listedObjects();
    ui::applyObjectName(edited_, command_->text(), true);
    std::array<dmsList*, TableCount> lists{};
    for (int i = 0; i < edited_->SlotCount(); ++i) {
        switch (i) {
        // Index 2 is entry 1 and stores 2314. The index is at least 1 here, since the placeholder
        // counts as an error.
        case 0: setFlagParameter(edited_, 0, true, kIdentificationMethods[method_->currentIndex() - 1].code); break;
        case 1:
        case 2:
        case 3: lists[static_cast<std::size_t>(i - 1)] = attachItemListParameter(edited_, i).second; break;
        case 4: attachValueTextParameter(edited_, 4, ui::modelText(tolerance_->text())); break;
        case 5:
            // The value is written only if none was loaded, the slot now holds another object, or
            // the number differs from the one shown at opening. A stored 12.9 shown as 12 and left
            // alone therefore stays 12.9 instead of becoming 12.
            if (!loadedIterations_ || edited_->GetParamRaw(5) != loadedIterations_ ||
                iterations_->value() != shownIterations_)
                attachValueParameter(edited_, 5, iterations_->value());
            break;
        case 6: setParameterByName(edited_, 6, ui::modelText(runCommand_->currentText()), kCommandType); break;
        case 7:
            // Clearing the slot is what turns the count off: readCommand ticks the box only when
            // it finds an object there. When ticked, the count follows the same rule of leaving an
            // unchanged value alone.
            if (checkCalc_->isChecked()) {
                if (!loadedCalc_ || edited_->GetParamRaw(7) != loadedCalc_ || calc_->value() != shownCalc_)
                    attachValueParameter(edited_, 7, calc_->value());
            } else {
                edited_->SetParam(7, nullptr);
            }
            break;
        case 8:
            // With no rows the slot is emptied and lists[Bound] stays null, so the loop below
            // skips this table. The other three tables have their lists attached even when they
            // have no rows.
            if (models_[Bound]->rowCount() > 0)
                lists[Bound] = attachItemListParameter(edited_, 8).second;
            else
                edited_->SetParam(8, nullptr);
            break;
        default: break;
        }
    }
    for (int t = 0; t < TableCount; ++t) {
        dmsList* items = lists[static_cast<std::size_t>(t)];
        if (!items)
            continue;
        // Each row becomes a new element, which is registered and appended before its parameters
        // are set.
        for (const IdentificationRow& row : models_[t]->rows()) {
            dmsPassport* element = newElement(static_cast<Table>(t));
            registerSubObject(element, items, true);
            appendListElement(items, element);
            for (int c = 0; c < static_cast<int>(row.texts.size()); ++c) {
                const std::string text = ui::modelText(row.texts[static_cast<std::size_t>(c)].trimmed());
                // In an Input row, column 0 is resolved as the name of a scalar, columns 1 and 2
                // are written as value text even when empty, and an empty column 3 is left out.
                if (const int type = nameColumnType(static_cast<Table>(t), c))
                    setParameterByName(element, c, text, type);
                else if (!optionalColumn(static_cast<Table>(t), c) || !text.empty())
                    attachValueTextParameter(element, c, text);
            }
            element->Update();
        }
        items->Update();
        // Updates run from the inside out: each element, then the object holding them, then the
        // list in the command's slot, so that each level is updated after what it contains.
        if (dmsPassport* list = edited_->GetParamRaw(kTableSlots[t]))
            list->Update();
    }
    return commitCommandSave(this, edited_, snapshot_, before, lastError_);
}

void IdentificationDialog::reject()
{
    // The dialog ends here: deleting a command it made must not end it a second time.
    watch_.stop();
    // The pointer is cleared once the command has been deleted, so that nothing later in the
    // dialog's life reaches the dead object.
    if (deleteUnlistedCommand(edited_, snapshot_, ended_))
        edited_ = nullptr;
    QDialog::reject();
}

bool IdentificationDialog::event(QEvent* event)
{
    // An object picked in the project goes to the dialog the user works in.
    if (event->type() == QEvent::WindowActivate && !ended_)
        notePickTarget(this);
    return Dialog::event(event);
}

// QDialog sends both accept and reject through done, so the closing work is handled in one place
// for either result.
void IdentificationDialog::done(int result) { closeEditingDialog(this, ended_, result); }

void IdentificationDialog::openHelp()
{
    // The topic is a string view, which need not end in a null character, so the text is built
    // from its pointer and explicit length.
    const std::string_view page = FindHelpTopic("!#@COMMAND___IDENTIFICATION@#!");
    openSettingsHelp(QStringLiteral("!#@COMMAND___IDENTIFICATION@#!"),
                     QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

}  // namespace vd::window
