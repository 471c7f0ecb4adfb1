/*
 * Loads a command's parameter slots into a form with two tables, checks the entries and writes
 * them back as freshly built lists. Construction builds the widgets, fills them from the command,
 * connects the signals and only then starts the editing session. Accepting goes through
 * writeCommand(), which leaves the dialog open when it fails; accepting, rejecting and losing the
 * command all end in done(). The flag hypercube_ decides the slot layout for both reading and
 * writing, so the two sides must change together. The flag ended_ makes sure that the editing
 * session is ended once.
 */
#include "PrePostUI/dlgs/settings/SensitivityDialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <cmath>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "PrePostUI/dlgs/tables/ListModels.h"
#include "PrePostUI/dlgs/tables/SensitivityModels.h"
#include "PrePostUI/dlgs/tables/TextDelegate.h"
#include "base/MessageLog.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

// The first three are the types expected of an object whose name is read from or written to a
// slot. The last two are compared with MethodCode(), and a mismatch keeps readCommand() from
// reading the slots.
constexpr int kCommandType = 1801;
constexpr int kScalarType = 1021;
constexpr int kSensorType = 1015;
constexpr int kMorrisMethod = 5574;
constexpr int kHypercubeMethod = 5576;

// The items of a list parameter (its plain list's slots), or none.
dmsPassport* itemsOf(dmsPassport* list) { return list && list->SlotCount() > 0 ? list->GetParamRaw(0) : nullptr; }
// A null list, a list without slots and a list whose first slot is empty all count as zero, so
// loops over the result need no check of their own.
int itemCount(dmsPassport* list)
{
    dmsPassport* items = itemsOf(list);
    return items ? items->SlotCount() : 0;
}
// Gives null for an index past the end as well as for an empty slot. Only the upper bound is
// tested, so j must not be negative.
dmsPassport* itemAt(dmsPassport* list, int j)
{
    dmsPassport* items = itemsOf(list);
    return items && j < items->SlotCount() ? items->GetParamRaw(j) : nullptr;
}

}  // namespace

SensitivityDialog::SensitivityDialog(dmsPassport* command, QWidget* parent) : SensitivityDialog(command, parent, false)
{
}

// The order matters. readCommand() needs the widgets and models of buildForm(), and it runs before
// the signals are connected, so filling the fields triggers no validation. The selection handlers
// need the views' selection models, which exist only once the views have their models.
SensitivityDialog::SensitivityDialog(dmsPassport* command, QWidget* parent, bool hypercube)
    : Dialog(parent), hypercube_(hypercube), edited_(command)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildForm();
    applyDialogFrameMargins(this, 9);
    readCommand();
    connectSettingsSelection(this, inputView_, {outputView_}, inputModel_);
    connectSettingsSelection(this, outputView_, {inputView_}, outputModel_);
    connect(command_, &QLineEdit::editingFinished, this, &SensitivityDialog::validateCommandName);
    connect(runCommand_, &QComboBox::currentIndexChanged, this, &SensitivityDialog::validateRunCommand);
    connect(accept_, &QPushButton::clicked, this, &SensitivityDialog::accept);
    connect(reject_, &QPushButton::clicked, this, &SensitivityDialog::reject);
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::pickedObject, this, [this](dmsPassport* object) {
            // The signal reaches whichever dialogs are connected to the handler, so one that is
            // not the current pick target has to ignore it.
            if (takesProjectPicks(this))
                pickObject(object);
        });
    // The matching end is in closeEditingDialog(), or in leaveEditingDialog() when the dialog is
    // destroyed without being closed.
    beginCommandEditing(edited_);
}

SensitivityDialog::~SensitivityDialog()
{
    // The watch is stopped first so that it cannot call done() on a dialog that is being
    // destroyed.
    watch_.stop();
    leaveEditingDialog(this, ended_);
}

void SensitivityDialog::buildForm()
{
    setObjectName(hypercube_ ? QStringLiteral("SensitivityHCDialog") : QStringLiteral("SensitivityDialog"));
    resize(720, hypercube_ ? 580 : 600);
    setWindowTitle(hypercube_ ? QStringLiteral("Настройки анализа чувствительности с помощью гиперкуба")
                              : QStringLiteral("Настройки анализа чувствительности методом Морриса"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(3);
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    command_ = new QLineEdit(this);
    command_->setObjectName(QStringLiteral("command"));
    command_->setMinimumHeight(26);
    runCommand_ = new QComboBox(this);
    runCommand_->setObjectName(QStringLiteral("run_command"));
    runCommand_->setMinimumHeight(26);
    // Index 0 is the "not set" entry. validateRunCommand() and readCommand() both rely on real
    // commands starting at index 1.
    runCommand_->addItem(QStringLiteral("(не задана)"));
    int row = 0;
    grid->addWidget(label("label", "Имя команды:"), row, 0);
    grid->addWidget(command_, row++, 1);
    // The hypercube keeps its points per input row, so points_ stays null there and must be tested
    // or guarded by hypercube_ before use.
    if (!hypercube_) {
        points_ = new QSpinBox(this);
        points_->setObjectName(QStringLiteral("points"));
        points_->setRange(1, 2147483647);
        points_->setValue(10);
        points_->setMinimumHeight(26);
        grid->addWidget(label("label_2", "Количество точек:"), row, 0);
        grid->addWidget(points_, row++, 1);
    }
    grid->addWidget(label("label_3", "Выполняемая команда:"), row, 0);
    grid->addWidget(runCommand_, row, 1);
    layout->addLayout(grid);

    // Collects the widgets in the order they are laid out; the loop at the end of this method
    // turns the list into the tab order.
    std::vector<QWidget*> order = {command_};
    if (points_)
        order.push_back(points_);
    order.push_back(runCommand_);
    QPushButton* rowButtons[2][4];
    // Builds one group box with its table and row buttons. It also appends them to the tab order
    // and leaves the buttons in rowButtons[t], because they can be connected only after the models
    // and delegates exist.
    auto table = [this, layout, &order, &rowButtons](int t, const char* group, const char* groupName,
                                                     const char* viewName, const char* side,
                                                     const char* const(&tips)[4]) {
        auto* box = new QGroupBox(QString::fromUtf8(group), this);
        box->setObjectName(QString::fromUtf8(groupName));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setSpacing(3);
        auto* view = new QTableView(box);
        view->setObjectName(QString::fromUtf8(viewName));
        view->setWordWrap(false);
        boxLayout->addWidget(view);
        order.push_back(view);
        auto* buttons = new QHBoxLayout();
        buttons->setSpacing(3);
        buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        addSettingsRowButtons(box, buttons, QString::fromUtf8(side), tips, rowButtons[t]);
        order.insert(order.end(), std::begin(rowButtons[t]), std::end(rowButtons[t]));
        boxLayout->addLayout(buttons);
        layout->addWidget(box);
        return view;
    };
    inputView_ = table(0, "Входные параметры (x1, x2, ...)", "groupBox", "table_input", "input",
                       {"Добавить входной параметр", "Переместить выделенные входные параметры выше",
                        "Переместить выделенные входные параметры ниже", "Удалить выделенные входные параметры"});
    outputView_ = table(1, "Выходные параметры (y1, y2, ...)", "groupBox_2", "table_output", "output",
                        {"Добавить выходной параметр", "Переместить выделенные выходные параметры выше",
                         "Переместить выделенные выходные параметры ниже", "Удалить выделенные выходные параметры"});
    if (hypercube_)
        inputModel_ = new SensitivityHCModel(inputView_);
    else
        inputModel_ = new SensitivityModel(inputView_);
    inputModel_->tableName = QStringLiteral("входных скаляров");
    setupSettingsTable(inputView_, inputModel_);
    outputModel_ = new SensorModel(outputView_);
    outputModel_->tableName = QStringLiteral("выходных датчиков");
    setupSettingsTable(outputView_, outputModel_);
    inputDelegate_ = new TextDelegate(inputView_);
    outputDelegate_ = new TextDelegate(outputView_);
    // One delegate serves the whole input table, so a row button can commit an open editor through
    // it whatever column is being edited.
    for (int c = 0; c < inputModel_->columnCount(); ++c)
        inputView_->setItemDelegateForColumn(c, inputDelegate_);
    outputView_->setItemDelegateForColumn(0, outputDelegate_);
    connectSettingsRowButtons(this, rowButtons[0], inputView_, inputDelegate_);
    connectSettingsRowButtons(this, rowButtons[1], outputView_, outputDelegate_);

    auto* bottom = new QHBoxLayout();
    bottom->setObjectName(QStringLiteral("horizontalLayout_3"));
    bottom->setSpacing(3);
    addSettingsAcceptReject(this, bottom, accept_, reject_);
    order.push_back(accept_);
    order.push_back(reject_);
    layout->addLayout(bottom);
    // Links neighbours pairwise: command to points, points to run command and so on, or command
    // straight to run command when there is no points box.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void SensitivityDialog::readCommand()
{
    if (!edited_)
        return;
    // Taken before anything can be edited, because saving and rejecting both compare the command
    // with this state.
    snapshot_ = takeEditingSnapshot(edited_, kCommandType);
    nameAtOpen_ = ui::dialogText(nameOrFreeName(edited_));
    command_->setText(nameAtOpen_);
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->CollectModelLists();
    for (const std::string& name : otherCommandNames(edited_))
        runCommand_->addItem(ui::dialogText(name));
    const int method = edited_->MethodCode();
    // A command with another method code may lay out its slots differently, so none are read. The
    // name is still shown, while the tables stay empty and the run command stays unset.
    const bool known = method == (hypercube_ ? kHypercubeMethod : kMorrisMethod);
    // The input-side lists (inputs, lower bounds, upper bounds, and for the hypercube the points) and the outputs.
    std::array<dmsPassport*, 4> inputs{};
    dmsPassport* outputs = nullptr;
    // For Morris, slots 0 to 2 hold inputs, lower and upper bounds, slot 3 the outputs and slot 4
    // the points. For the hypercube, slot 3 holds the list of points and slot 4 the outputs. Slot
    // 5 is the command to run in both.
    const int outputSlot = hypercube_ ? 4 : 3;
    const int inputLists = hypercube_ ? 4 : 3;
    for (int i = 0; known && i < edited_->SlotCount(); ++i) {
        dmsPassport* object = edited_->GetParamRaw(i);
        if (i < inputLists) {
            inputs[static_cast<std::size_t>(i)] = object ? asValueList(object) : nullptr;
        } else if (i == outputSlot) {
            outputs = object ? asValueList(object) : nullptr;
        } else if (i == 4 && !hypercube_ && object) {
            // The value is cut to a whole number and clamped to the range of the box: 12.7 shows
            // as 12, and 0.4 becomes 0 and then 1. The object and the shown count are remembered,
            // so a box left at 12 does not overwrite the stored 12.7.
            const double value = std::trunc(scalarValueOf(object));
            points_->setValue(value < 1 ? 1 : value > 2147483647.0 ? 2147483647 : static_cast<int>(value));
            loadedPoints_ = object;
            shownPoints_ = points_->value();
        } else if (i == 5 && object) {
            // findText() gives -1 for a name that is not in the box, and 0 would be the "not set"
            // entry. Either way the choice stays unset and validation reports it.
            const int at = runCommand_->findText(ui::dialogText(fullNameOfType(object->GetTarget(), kCommandType)));
            if (at > 0)
                runCommand_->setCurrentIndex(at);
        }
    }
    // Called directly because the signal is not connected yet, and an untouched box at index 0
    // must still count as an error.
    validateRunCommand();
    // The outputs are filled before the inputs because the input part may return early, which must
    // not cost the user the output table.
    if (outputs) {
        std::vector<SensorRow> rows;
        for (int j = 0; j < itemCount(outputs); ++j) {
            dmsPassport* item = itemAt(outputs, j);
            // An empty slot becomes a row with an empty name, so the rows keep the positions of
            // the list.
            rows.push_back({item ? ui::dialogText(fullNameOfType(item->GetTarget(), kSensorType)) : QString(), {}, {}});
        }
        outputModel_->setRows(std::move(rows));
    }
    // A row needs a value from each input-side list, so one missing list leaves the whole input
    // table empty.
    for (int l = 0; l < inputLists; ++l)
        if (!inputs[static_cast<std::size_t>(l)])
            return;
    const int n = itemCount(inputs[0]);
    // The lists are parallel: row j takes item j of each. With 3 inputs but 2 upper bounds the
    // pairing is unknown, so a message is logged and no input row is shown.
    for (int l = 1; l < inputLists; ++l)
        if (itemCount(inputs[static_cast<std::size_t>(l)]) != n) {
            logError(4, 123);
            return;
        }
    std::vector<IdentificationRow> rows;
    for (int j = 0; j < n; ++j) {
        std::vector<QString> texts;
        dmsPassport* scalar = itemAt(inputs[0], j);
        // Text 0 is the scalar's name and text l comes from list l. writeCommand() uses the same
        // positions to write the row back.
        texts.push_back(scalar ? ui::dialogText(fullNameOfType(scalar->GetTarget(), kScalarType)) : QString());
        for (int l = 1; l < inputLists; ++l) {
            dmsPassport* value = itemAt(inputs[static_cast<std::size_t>(l)], j);
            texts.push_back(value ? ui::dialogText(scalarValueTextOf(value)) : QString());
        }
        rows.push_back(inputModel_->makeRow(texts));
    }
    inputModel_->setRows(std::move(rows));
}

// On failure the reason is read back from the message log, so nothing that logs may come between
// the check and lastLoggedReason(). The stored text is what a save attempt later shows.
void SensitivityDialog::validateCommandName()
{
    // The field loses its focus as the dialog closes: by then the command holds the name, which is no second use.
    if (ended_)
        return;
    const bool ok = checkNewName(ui::modelText(command_->text()), ui::modelText(nameAtOpen_)).ok;
    if (ok)
        fieldErrors_.remove(command_);
    else
        fieldErrors_.insert(command_, lastLoggedReason());
    markFieldValidity(command_, ok);
}

// An index of 0 or -1 counts as no choice. The error is kept under the widget's pointer, where
// showSaveProblems() looks it up.
void SensitivityDialog::validateRunCommand()
{
    if (runCommand_->currentIndex() > 0)
        fieldErrors_.remove(runCommand_);
    else
        fieldErrors_.insert(runCommand_, QStringLiteral("Необходимо указать выполняемую команду"));
}

// The object goes to the current cell of the table that has the focus. With the focus elsewhere
// the pick is dropped.
void SensitivityDialog::pickObject(dmsPassport* p_object)
{
    if (inputView_->hasFocus())
        inputModel_->setPickedObject(inputView_->currentIndex(), p_object);
    else if (outputView_->hasFocus())
        outputModel_->setPickedObject(outputView_->currentIndex(), p_object);
}

void SensitivityDialog::accept()
{
    // QDialog::accept() calls the virtual done(), so the session is closed there and not here. A
    // failed write skips it and the dialog stays open with the entries intact.
    if (edited_ && writeCommand())
        QDialog::accept();
}

bool SensitivityDialog::writeCommand()
{
    // Runs before the first change, so an entry known to be wrong leaves the command untouched.
    if (ErrorDialog* error =
            showSaveProblems(this, fieldErrors_, {command_, runCommand_}, {inputModel_, outputModel_})) {
        lastError_ = error;
        return false;
    }
    // Must be taken before any list or value is attached: if the save is refused, the objects
    // missing from this record are the ones to delete.
    const std::vector<dmsPassport*> before = listedObjects();
    ui::applyObjectName(edited_, command_->text(), true);
    const int lists = hypercube_ ? 5 : 4;
    // A pair stays null when the command has fewer slots than the layout expects, which is why the
    // pointers are tested before use below.
    std::array<std::pair<dmsEnumList*, dmsList*>, 5> made{};
    for (int i = 0; i < edited_->SlotCount(); ++i) {
        // The list slots get new, empty lists instead of edits to the old ones, so removed and
        // reordered rows need no special handling.
        if (i < lists)
            made[static_cast<std::size_t>(i)] = attachItemListParameter(edited_, i);
        else if (i == 4 && !hypercube_) {
            // The value is written only if nothing was loaded, the slot now holds another object
            // or the count was changed. For a loaded 12.7 shown as 12, leaving 12 keeps the
            // object, while entering 13 replaces it.
            if (!loadedPoints_ || edited_->GetParamRaw(4) != loadedPoints_ || points_->value() != shownPoints_)
                attachValueParameter(edited_, 4, points_->value());
        } else if (i == 5)
            setParameterByName(edited_, 5, ui::modelText(runCommand_->currentText()), kCommandType);
    }
    const int inputLists = hypercube_ ? 4 : 3;
    int j = 0;
    // The same j is used in the list of names and in those of the values, which keeps them equally
    // long and aligned, as readCommand() requires.
    for (const IdentificationRow& row : inputModel_->rows()) {
        if (dmsList* items = made[0].second)
            setParameterByName(items, j, ui::modelText(row.texts[0].trimmed()), kScalarType);
        for (int l = 1; l < inputLists; ++l)
            if (dmsList* items = made[static_cast<std::size_t>(l)].second)
                attachValueTextParameter(items, j, ui::modelText(row.texts[static_cast<std::size_t>(l)]));
        ++j;
    }
    // The inner lists are updated before the enum lists that hold them.
    for (int l = 0; l < inputLists; ++l)
        if (made[static_cast<std::size_t>(l)].second)
            made[static_cast<std::size_t>(l)].second->Update();
    for (int l = 0; l < inputLists; ++l)
        if (made[static_cast<std::size_t>(l)].first)
            made[static_cast<std::size_t>(l)].first->Update();
    // The output list follows directly after the input-side lists, so their number is also its
    // slot: 3 for Morris and 4 for the hypercube.
    const auto out = static_cast<std::size_t>(inputLists);
    if (dmsList* items = made[out].second) {
        int k = 0;
        for (const SensorRow& row : outputModel_->rows())
            setParameterByName(items, k++, ui::modelText(row.name.trimmed()), kSensorType);
        items->Update();
        made[out].first->Update();
    }
    return commitCommandSave(this, edited_, snapshot_, before, lastError_);
}

void SensitivityDialog::reject()
{
    // The dialog ends here: deleting a command it made must not end it a second time.
    watch_.stop();
    // Must come before QDialog::reject(), which sets ended_ through done(), and
    // deleteUnlistedCommand() deletes nothing once that is set. Clearing edited_ keeps later code
    // from using the deleted command.
    if (deleteUnlistedCommand(edited_, snapshot_, ended_))
        edited_ = nullptr;
    QDialog::reject();
}

// After the dialog has ended it must not register again, since closeEditingDialog() has already
// dropped it as the pick target.
bool SensitivityDialog::event(QEvent* event)
{
    // An object picked in the project goes to the dialog the user works in.
    if (event->type() == QEvent::WindowActivate && !ended_)
        notePickTarget(this);
    return Dialog::event(event);
}

// The watch in the header also closes the dialog through here, with edited_ already cleared.
void SensitivityDialog::done(int result) { closeEditingDialog(this, ended_, result); }

void SensitivityDialog::openHelp()
{
    const char* key = hypercube_ ? "!#@COMMAND___SENSITIVITY_HC@#!" : "!#@COMMAND___SENSITIVITY@#!";
    // The page is a view that need not end in a null character, so its length is passed along.
    const std::string_view page = FindHelpTopic(key);
    openSettingsHelp(QString::fromUtf8(key), QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

SensitivityHCDialog::SensitivityHCDialog(dmsPassport* command, QWidget* parent)
    : SensitivityDialog(command, parent, true)
{
}

}  // namespace vd::window
