/*
 * Edits one Engee co-simulation object in a modeless dialog: its name, two file paths, and tables
 * of inputs and outputs with their units. The object's slots are read into the widgets on opening;
 * from then on the widgets hold the edits until accept writes them back. Leaving a changed path
 * field or choosing a file checks both paths and, when both pass, rebuilds the tables from the
 * counts the library reports. Failed field checks collect in fieldErrors_, which blocks the write
 * together with the tables' own validation. Every way out ends in done, where ended_ silences late
 * signals and the object watch.
 */
#include "PrePostUI/dlgs/cosim/EngeeDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/cosim/EngeeModels.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/tables/TextDelegate.h"
#include "base/AppPaths.h"
#include "base/MessageLog.h"
#include "cosim/engee/EngeeLibraryReader.h"
#include "mechanics/sensors/UserLibraryLoader.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/lists/dmsEnumList.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsPair.h"
#include "shell/files/FileTypes.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

namespace {

constexpr int kSensorType = 1015;
constexpr int kPairType = 1053;

// Gives the text of the latest log message, so it has to be called straight after the check that
// failed, before something else is logged.
QString lastReason() { return ui::dialogText(lastMessageText(false)); }

// A project counts as saved once its root has a source path; choose uses this to decide whether
// relative paths are offered.
bool projectSaved()
{
    const dmsObjectStore* store = dmsObjectStore::Current();
    return store && store->Root() && !store->Root()->sourcePath.empty();
}

QToolButton* browseButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedSize(28, 28);
    b->setIcon(QIcon(QStringLiteral(":/icons/browse.png")));
    b->setIconSize(QSize(24, 24));
    return b;
}

// The items of a pair list (the list's own elements, or those of the plain list it holds).
std::vector<dmsPassport*> pairItems(dmsPassport* list)
{
    std::vector<dmsPassport*> out;
    // The list's target is tried first and the list itself second, so both storage forms end in
    // the same loop. A null list leaves objects null and gives an empty result.
    auto* objects = dynamic_cast<dmsObjList*>(list ? list->GetTarget() : nullptr);
    if (!objects)
        objects = dynamic_cast<dmsObjList*>(list);
    // Elements are numbered from 1 here, while writeCosimulation passes positions from 0 when it
    // attaches pairs.
    for (int i = 1; objects && i <= objects->ElementCount(); ++i)
        out.push_back(objects->TargetElement(i));
    return out;
}

// Gives null for a missing pair or a slot beyond its count, so callers can test the result instead
// of the pair's shape.
dmsPassport* item(dmsPassport* pair, int slot)
{
    return pair && pair->SlotCount() > slot ? pair->GetParamRaw(slot) : nullptr;
}

}  // namespace

// Gives the text exactly one added pair of brackets, whether or not it came with one: " m " and "[
// m ]" both become "[m]", and empty text becomes "[]". Applying it again changes nothing, so units
// read from a saved object can be written back without gathering brackets.
QString EngeeDialog::bracketUnitText(const QString& text)
{
    QString t = text.trimmed();
    if (!t.isEmpty() && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) && t.size() >= 2)
        t = t.mid(1, t.size() - 2).trimmed();
    return QLatin1Char('[') + t + QLatin1Char(']');
}

// The first lambda gives the watched object, or null once the dialog has ended. The second clears
// cosimulation_ before calling done directly; going through reject instead could lead to deleting
// the object again.
EngeeDialog::EngeeDialog(dmsPassport* cosimulation, QWidget* parent)
    : Dialog(parent), cosimulation_(cosimulation),
      watch_([this]() -> dmsPassport* { return ended_ ? nullptr : cosimulation_; },
             [this] {
                 cosimulation_ = nullptr;
                 done(QDialog::Rejected);
             })
{
    // Holds for a dialog without an object; readCosimulation replaces the whole snapshot when
    // there is one.
    snapshot_.wasListed = true;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setObjectName(QStringLiteral("EngeeDialog"));
    setWindowTitle(tr("Настройки косимуляции Engee"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    resize(600, 700);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(3);
    const auto label = [this](const char* name, const char* text, bool bold = false) {
        auto* l = new QLabel(tr(text), this);
        l->setObjectName(QString::fromLatin1(name));
        if (bold) {
            QFont f = l->font();
            f.setWeight(QFont::Bold);
            l->setFont(f);
        }
        return l;
    };
    const auto field = [this](const char* name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(QString::fromLatin1(name));
        f->setMinimumHeight(26);
        return f;
    };
    name_ = field("cosimulation");
    library_ = field("library");
    config_ = field("config");
    libraryButton_ = browseButton(this, "button_library");
    configButton_ = browseButton(this, "button_config");
    grid->addWidget(label("label", "Имя косимуляции:"), 0, 0);
    grid->addWidget(name_, 0, 1);
    grid->addWidget(label("label_2", "Путь к DLL Engee:"), 1, 0);
    grid->addWidget(library_, 1, 1);
    grid->addWidget(libraryButton_, 1, 2);
    grid->addWidget(label("label_3", "Путь к config-файлу Engee:"), 2, 0);
    grid->addWidget(config_, 2, 1);
    grid->addWidget(configButton_, 2, 2);
    layout->addLayout(grid);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    layout->addWidget(description_, 1);
    layout->addWidget(label("label_4", "Входные параметры:", true));
    inputTable_ = new QTableView(this);
    inputTable_->setObjectName(QStringLiteral("table_input"));
    layout->addWidget(inputTable_, 2);
    layout->addWidget(label("label_5", "Выходные параметры:", true));
    outputTable_ = new QTableView(this);
    outputTable_->setObjectName(QStringLiteral("table_output"));
    layout->addWidget(outputTable_, 2);
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("horizontalLayout"));
    buttons->setSpacing(3);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    accept_ = new QPushButton(tr("Да"), this);
    accept_->setObjectName(QStringLiteral("button_accept"));
    accept_->setMinimumHeight(26);
    reject_ = new QPushButton(tr("Отмена"), this);
    reject_->setObjectName(QStringLiteral("button_reject"));
    reject_->setMinimumHeight(26);
    buttons->addWidget(accept_);
    buttons->addWidget(reject_);
    layout->addLayout(buttons);
    connect(accept_, &QPushButton::clicked, this, &EngeeDialog::accept);
    connect(reject_, &QPushButton::clicked, this, &EngeeDialog::reject);
    QWidget* order[] = {name_,        library_,    libraryButton_, config_, configButton_,
                        description_, inputTable_, outputTable_,   accept_, reject_};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    applyDialogFrameMargins(this, 9);

    inputModel_ = new EngeeInputModel(inputTable_);
    inputModel_->tableName = QStringLiteral("входных датчиков");
    setupSettingsTable(inputTable_, inputModel_);
    // Fetched after the table is set up, because giving a view a model also gives it a new
    // selection model, and the connections below must reach the one in use.
    inputSelection_ = inputTable_->selectionModel();
    outputModel_ = new EngeeOutputModel(outputTable_);
    outputModel_->tableName = QStringLiteral("выходных датчиков");
    setupSettingsTable(outputTable_, outputModel_);
    outputSelection_ = outputTable_->selectionModel();
    // A view does not take ownership of its delegates, so the table is made their parent. One
    // delegate serves all columns of its table.
    auto* inputDelegate = new TextDelegate(inputTable_);
    auto* outputDelegate = new TextDelegate(outputTable_);
    for (int c = 0; c < inputModel_->columnCount(); ++c)
        inputTable_->setItemDelegateForColumn(c, inputDelegate);
    for (int c = 0; c < outputModel_->columnCount(); ++c)
        outputTable_->setItemDelegateForColumn(c, outputDelegate);

    // Runs before the signals are connected, so that filling the tables cannot start the selection
    // or picking handlers.
    readCosimulation();

    connect(name_, &QLineEdit::editingFinished, this, &EngeeDialog::validateCosimulationName);
    connect(library_, &QLineEdit::editingFinished, this, &EngeeDialog::updateLibrary);
    connect(config_, &QLineEdit::editingFinished, this, &EngeeDialog::updateConfig);
    connect(inputSelection_, &QItemSelectionModel::selectionChanged, this, &EngeeDialog::selectInput);
    connect(inputSelection_, &QItemSelectionModel::currentChanged, this, &EngeeDialog::showInputObjects);
    connect(outputSelection_, &QItemSelectionModel::selectionChanged, this, &EngeeDialog::selectOutput);
    connect(libraryButton_, &QToolButton::clicked, this, &EngeeDialog::chooseLibrary);
    connect(configButton_, &QToolButton::clicked, this, &EngeeDialog::chooseConfig);
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::pickedObject, this, &EngeeDialog::pickObject);
    // Paired with endCommandEditing in done, which is reached however the dialog ends.
    beginCommandEditing(cosimulation_);
}

EngeeDialog::~EngeeDialog() = default;

// Reads slots by position: 0 the library path, 1 the configuration path, 2 the inputs, 3 the
// outputs. An empty path slot leaves its field as it is, and a slot without a list leaves its
// table untouched. writeCosimulation uses the same positions, so the two must change together.
void EngeeDialog::readCosimulation()
{
    if (!cosimulation_)
        return;
    snapshot_ = takeEditingSnapshot(cosimulation_, cosimulation_->TypeCode());
    snapshot_.savedName = nameOrFreeName(cosimulation_);
    name_->setText(ui::dialogText(snapshot_.savedName));
    dmsPassport* inputs = nullptr;
    dmsPassport* outputs = nullptr;
    for (int i = 0; i < cosimulation_->SlotCount(); ++i) {
        dmsPassport* object = cosimulation_->GetParamRaw(i);
        if (i == 0 && object) {
            library_->setText(ui::dialogText(stringTextOf(object)));
            // The stored path becomes the baseline for updateLibrary. Without it, merely leaving
            // the untouched field would run checkPaths, which empties both tables and loses the
            // names just read.
            libraryTextAtCheck_ = library_->text();
        } else if (i == 1 && object) {
            config_->setText(ui::dialogText(stringTextOf(object)));
            configTextAtCheck_ = config_->text();
        } else if (i == 2) {
            inputs = asValueList(object);
        } else if (i == 3) {
            outputs = asValueList(object);
        }
    }
    if (inputs) {
        std::vector<EngeeInputRow> rows;
        for (dmsPassport* pair : pairItems(inputs)) {
            // Elements that are null or not pairs are passed over, so a table can have fewer rows
            // than the list has elements.
            if (!pair || pair->TypeCode() != kPairType)
                continue;
            EngeeInputRow row;
            // An input's first member is a sensor object, shown by its full name; an output's
            // first member, further down, is plain text. The write keeps the same difference.
            row.name = ui::dialogText(fullNameOfType(item(pair, 0), kSensorType));
            row.unitText = ui::dialogText(item(pair, 1) ? stringTextOf(item(pair, 1)) : std::string());
            rows.push_back(row);
        }
        inputModel_->setRows(std::move(rows));
    }
    if (outputs) {
        std::vector<EngeeOutputRow> rows;
        for (dmsPassport* pair : pairItems(outputs)) {
            if (!pair || pair->TypeCode() != kPairType)
                continue;
            EngeeOutputRow row;
            row.name = ui::dialogText(item(pair, 0) ? stringTextOf(item(pair, 0)) : std::string());
            row.unitText = ui::dialogText(item(pair, 1) ? stringTextOf(item(pair, 1)) : std::string());
            rows.push_back(row);
        }
        outputModel_->setRows(std::move(rows));
    }
}

void EngeeDialog::validateCosimulationName()
{
    // The field loses its focus as the dialog closes: by then the object holds the name, which is no second use.
    if (ended_)
        return;
    // The saved name goes in along with the new one, so the check can tell the object's own name
    // from a clash. The reason for a refusal is then taken from the log.
    const CheckResult check = checkNewName(ui::modelText(name_->text()), snapshot_.savedName);
    if (check.ok)
        fieldErrors_.remove(name_);
    else
        fieldErrors_[name_] = lastReason();
    markFieldValidity(name_, check.ok);
}

void EngeeDialog::updateLibrary()
{
    // editingFinished also comes when the field loses focus without a change. Checking then would
    // discard the names and units already typed into the tables.
    if (library_->text() == libraryTextAtCheck_)
        return;
    libraryTextAtCheck_ = library_->text();
    checkPaths();
}

void EngeeDialog::updateConfig()
{
    if (config_->text() == configTextAtCheck_)
        return;
    configTextAtCheck_ = config_->text();
    checkPaths();
}

// Checks both paths whichever one changed, since the library is read only when both pass. The
// tables and the description are emptied first, so a failed check leaves no rows from the previous
// library behind.
void EngeeDialog::checkPaths()
{
    const std::string name = ui::modelText(name_->text());
    const std::string library = ui::modelText(library_->text().trimmed());
    const std::string config = ui::modelText(config_->text().trimmed());
    description_->clear();
    inputModel_->setRows({});
    outputModel_->setRows({});
    std::error_code ec;

    bool libraryOk = false;
    QString libraryError;
    std::string resolvedLibrary;
    if (library.empty()) {
        logErrorArg(48, 0, name);
    } else if (cosimulation_) {
        // The loader's folder rule: only the model's and the program's folders; a refusal says why.
        const auto before = messageCount();
        resolvedLibrary = UserLibraryLoader::ResolveLibraryPath(*cosimulation_, library);
        // The error_code overload reports a file system failure as false instead of throwing.
        libraryOk = !resolvedLibrary.empty() && std::filesystem::is_regular_file(pathFromText(resolvedLibrary), ec);
        if (!libraryOk) {
            // Logs a general message just when the resolver added none, so that lastReason picks
            // up the resolver's own explanation if there is one. The message names the resolved
            // path, or the text as typed when nothing was resolved.
            if (messageCount() == before)
                logErrorArg(3, 2, resolvedLibrary.empty() ? library : resolvedLibrary);
            libraryError = lastReason();
        }
    }
    bool configOk = false;
    QString configError;
    std::string resolvedConfig;
    if (config.empty()) {
        logErrorArg(48, 14, name);
    } else if (cosimulation_) {
        // The configuration path is resolved by the object, not by the library loader, and so is
        // not held to the loader's folder rule. It still has to come out absolute and name a
        // regular file.
        resolvedConfig = cosimulation_->ResolvePath(config);
        configOk = !resolvedConfig.empty() && pathFromText(resolvedConfig).is_absolute() &&
                   std::filesystem::is_regular_file(pathFromText(resolvedConfig), ec);
        if (!configOk) {
            logErrorArg(3, 2, resolvedConfig.empty() ? config : resolvedConfig);
            configError = lastReason();
        }
    }
    if (libraryOk && configOk) {
        // The configuration file is not opened here: only the library is read.
        Mekvora::Cosim::EngeeLibraryCounts counts;
        // A failed read turns the library field invalid again, although its path was found; the
        // configuration field keeps its own result.
        libraryOk = Mekvora::Cosim::ReadEngeeLibraryInterface(resolvedLibrary, name, counts);
        if (libraryOk) {
            // The library supplies counts only, so the rows start blank. With 2 inputs and 1
            // output, the tables get two rows and one row, and the user fills in names and units.
            inputModel_->setRows(std::vector<EngeeInputRow>(static_cast<std::size_t>(counts.inputs)));
            outputModel_->setRows(std::vector<EngeeOutputRow>(static_cast<std::size_t>(counts.outputs)));
            description_->setPlainText(tr("Количество входов: %1").arg(counts.inputs) + QLatin1Char('\n') +
                                       tr("Количество выходов: %1").arg(counts.outputs));
        }
    }
    if (libraryOk)
        fieldErrors_.remove(library_);
    else
        fieldErrors_[library_] = libraryError;
    if (configOk)
        fieldErrors_.remove(config_);
    else
        fieldErrors_[config_] = configError;
    markFieldValidity(library_, libraryOk);
    markFieldValidity(config_, configOk);
}

// Shared by both browse buttons, which therefore also share lastFolder_: the second chooser opens
// in the folder where the first one ended.
void EngeeDialog::choose(QLineEdit* field, std::uint32_t fileType)
{
    const bool saved = projectSaved();
    FileChooser chooser(saved, this);
    // The chooser may have no relative-path box, so the pointer is tested before use.
    if (chooser.relativeBox())
        chooser.relativeBox()->setChecked(saved);
    if (!lastFolder_.isEmpty())
        chooser.setDirectory(lastFolder_);
    setFileTypeFilter(chooser, {fileType});
    vdwin::runModal(chooser);
    const QString chosen = chooser.chosenPath();
    // A cancelled chooser gives an empty path and leaves the field, the remembered folder and the
    // tables as they were.
    if (chosen.isEmpty())
        return;
    field->setText(chosen);
    lastFolder_ = chooser.directory().absolutePath();
    // Setting the text from code does not emit editingFinished, so the check has to be called
    // here.
    checkPaths();
}

void EngeeDialog::chooseLibrary() { choose(library_, 16); }
void EngeeDialog::chooseConfig() { choose(config_, 17); }

void EngeeDialog::selectInput()
{
    // Clearing the other table's selection fires that table's handler in turn. It finds nothing
    // selected and returns, which stops the two handlers from calling each other endlessly and
    // from wiping the new selection.
    if (!inputSelection_->hasSelection())
        return;
    outputSelection_->clear();
    extendSelectionToRows(inputTable_);
}

void EngeeDialog::selectOutput()
{
    if (!outputSelection_->hasSelection())
        return;
    inputSelection_->clear();
    extendSelectionToRows(outputTable_);
}

void EngeeDialog::showInputObjects() { inputModel_->requestPick(inputSelection_->currentIndex()); }

void EngeeDialog::pickObject(dmsPassport* p_object)
{
    // focusWidget gives the dialog's own focus child even while another window is active, so an
    // object picked outside the dialog still reaches the current input cell. With the focus
    // elsewhere in the dialog the pick is ignored.
    if (focusWidget() == inputTable_)
        inputModel_->setPickedObject(inputSelection_->currentIndex(), p_object);
}

void EngeeDialog::showError(const QString& message, const QString& details)
{
    // Shown without waiting, so writeCosimulation returns while the message is still open; closing
    // the message deletes it.
    errorDialog_ = new ErrorDialog(this);
    errorDialog_->setAttribute(Qt::WA_DeleteOnClose);
    errorDialog_->setComment(message);
    errorDialog_->setError(details);
    errorDialog_->show();
}

// Gathers every field and table problem first and shows them together, so the user sees them all
// at once and the object stays unchanged. Writing starts after that, and the final update can
// still refuse the result.
bool EngeeDialog::writeCosimulation()
{
    QString messages;
    bool ok = true;
    const auto add = [&messages](const QString& text) {
        if (!messages.isEmpty())
            messages += QLatin1Char('\n');
        messages += text;
    };
    if (!fieldErrors_.isEmpty()) {
        // Going through the fields in a fixed order lists the messages as the fields stand on the
        // form.
        for (QWidget* field :
             {static_cast<QWidget*>(name_), static_cast<QWidget*>(library_), static_cast<QWidget*>(config_)})
            if (fieldErrors_.contains(field))
                add(fieldErrors_.value(field));
        ok = false;
    }
    // Both tables are validated before the loop starts, so a fault in the inputs does not hide one
    // in the outputs.
    for (const ValidationResult& v : {inputModel_->validate(), outputModel_->validate()})
        if (!v.ok) {
            add(v.message);
            ok = false;
        }
    if (!ok || !cosimulation_) {
        showError(tr("Не удалось сохранить данные команды:"), messages);
        return false;
    }
    applyObjectName(cosimulation_, ui::modelText(name_->text()), true);
    // In each result, first is the enumeration list and second the plain list that takes the rows.
    // Both stay null when the object has no such slot, and the matching block below is then
    // skipped.
    std::pair<dmsEnumList*, dmsList*> inputs{nullptr, nullptr}, outputs{nullptr, nullptr};
    for (int i = 0; i < cosimulation_->SlotCount(); ++i) {
        if (i == 0)
            attachStringParameter(cosimulation_, 0, ui::modelText(library_->text()));
        else if (i == 1)
            attachStringParameter(cosimulation_, 1, ui::modelText(config_->text()));
        else if (i == 2)
            inputs = attachEnumListParameter(cosimulation_, 2);
        else if (i == 3)
            outputs = attachEnumListParameter(cosimulation_, 3);
    }
    if (inputs.second) {
        const auto& rows = inputModel_->rows();
        for (std::size_t j = 0; j < rows.size(); ++j) {
            dmsPair* pair = attachNewPair(inputs.second, static_cast<int>(j));
            // The input is stored as a reference to the sensor of that name, so the text must
            // match a sensor in the model; an output's name is stored as text.
            setParameterByName(pair, 0, ui::modelText(rows[j].name), kSensorType);
            attachStringParameter(pair, 1, ui::modelText(bracketUnitText(rows[j].unitText)));
            // The pair records its members when it is checked.
            pair->Update();
        }
        // Updates run from the inside out: each pair, then the plain list holding the pairs, then
        // the enumeration list around it, and finally the co-simulation itself.
        inputs.second->Update();
        inputs.first->Update();
    }
    if (outputs.second) {
        const auto& rows = outputModel_->rows();
        for (std::size_t j = 0; j < rows.size(); ++j) {
            dmsPair* pair = attachNewPair(outputs.second, static_cast<int>(j));
            attachStringParameter(pair, 0, ui::modelText(rows[j].name.trimmed()));
            attachStringParameter(pair, 1, ui::modelText(bracketUnitText(rows[j].unitText)));
            pair->Update();
        }
        // As for the inputs, the inner list is updated before the one that holds it.
        outputs.second->Update();
        outputs.first->Update();
    }
    // The snapshot gives this step the state from before the edits. Changes are committed only
    // when it succeeds; otherwise the dialog stays open with the reason from the log.
    if (finishCommandEdits(cosimulation_, snapshot_, true, {})) {
        commitDialogChanges(cosimulation_);
        return true;
    }
    showError(tr("Не удалось сохранить данные косимуляции:"), lastReason());
    return false;
}

void EngeeDialog::accept()
{
    if (writeCosimulation()) {
        // Once written, the object belongs to the model, so the flag is set to keep it from being
        // treated as a discarded new object.
        snapshot_.wasListed = true;
        QDialog::accept();
    }
}

void EngeeDialog::reject()
{
    // The dialog ends here: deleting an object it made must not end it a second time.
    watch_.stop();
    // An object that was not listed when the dialog opened was made for this edit, so cancelling
    // removes it with its tree. One that was already listed is kept.
    if (cosimulation_ && !snapshot_.wasListed) {
        deleteObjectTree(cosimulation_);
        cosimulation_ = nullptr;
    }
    QDialog::reject();
}

// Replaces QDialog's own handling, so the result code is dropped and the finished signal is not
// emitted.
void EngeeDialog::done(int)
{
    if (ended_)
        return;
    // Set before hide, because hiding takes the focus from the name field and can run
    // validateCosimulationName once more. It also makes the watch see no object from here on.
    ended_ = true;
    endCommandEditing();
    hide();
    // Unparented so that the frame no longer owns the dialog; the deletion waits for the event
    // loop, as the callers up the stack are still running in this object.
    setParent(nullptr);
    deleteLater();
}

// Returns at once with the dialog open. It deletes itself after done, so a caller must not hold
// the pointer past that.
EngeeDialog* openEngeeDialog(dmsPassport* cosimulation)
{
    auto* dialog = new EngeeDialog(cosimulation, frameWidget());
    dialog->show();
    return dialog;
}

}  // namespace vd::window
