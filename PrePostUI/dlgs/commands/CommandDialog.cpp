#include "PrePostUI/dlgs/commands/CommandDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>

#include "PrePostUI/dlgs/EditingObject.h"
#include "PrePostUI/dlgs/base/ErrorDialog.h"
#include "PrePostUI/dlgs/commands/RowFunctions.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "base/MessageLog.h"
#include "model/commands/dmsCommand.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/ProjectLife.h"
#include "shell/platform/QtBridge.h"

namespace vd::window {

const char* const kCommandDialogStyleSheet =
    "QComboBox\n{\n   combobox-popup: 0;\n}\n\nQLineEdit[readOnly=true], QSpinBox[readOnly=true]\n{\n   "
    "background-color: #eee;\n   color: gray;\n}\n\nQLineEdit[readOnly=false][invalid=true], "
    "QSpinBox[readOnly=false][invalid=true]\n{\n   background-color: #ffe3e3;\n   color: red;\n}\n\n/* Таблицы "
    "*/\n\nQHeaderView::section {\n   background-color: #fafafa;\n   border-style: solid;\n   border-color: "
    "#cdcdcd;\n   padding: 3px;\n}\n\nQHeaderView::section:horizontal {\n   border-width: 0 1px 2px "
    "0;\n}\n\nQHeaderView::section:vertical {\n   border-width: 0 2px 1px 0;\n}\n\nQHeaderView::section:hover {\n  "
    " background-color: #d9ebf9;\n}\n\nQTableView QTableCornerButton::section {\n   background-color: #fafafa;\n   "
    "border-style: solid;\n   border-width: 0 1px 1px 0;\n   border-color: #cdcdcd;\n}\n";

const char* const kShortCommandDialogStyleSheet =
    "QComboBox\n{\n   combobox-popup: 0;\n}\n\nQLineEdit[readOnly=true], QSpinBox[readOnly=true]\n{\n   "
    "background-color: #eee;\n   color: gray;\n}\n\nQLineEdit[readOnly=false][invalid=true], "
    "QSpinBox[readOnly=false][invalid=true]\n{\n   background-color: #ffe3e3;\n   color: red;\n}\n";

const char* const kCommandSaveFailed = "Не удалось сохранить данные команды:";

namespace {

constexpr int kCommandType = 1801;
constexpr int kScalarType = 1021;

HelpOpener& helpOpener()
{
    static HelpOpener opener;
    return opener;
}

QString& lastKey()
{
    static QString key;
    return key;
}

// The dialog activated last, while it is open.
QPointer<QWidget>& pickTarget()
{
    static QPointer<QWidget> target;
    return target;
}

// The message logged last, without its prefix, as dialog text.
QString lastReason() { return ui::dialogText(lastMessageText(false)); }

}  // namespace

void setHelpOpener(HelpOpener opener) { helpOpener() = std::move(opener); }
QString lastHelpKey() { return lastKey(); }

EditedObjectWatch::EditedObjectWatch(std::function<dmsPassport*()> watched, std::function<void()> lost)
    : watched_(std::move(watched)), lost_(std::move(lost)), store_(dmsObjectStore::Current())
{
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->AddBroadcastListener(this);
        listening_ = true;
    }
}

EditedObjectWatch::~EditedObjectWatch() { stop(); }

void EditedObjectWatch::stop()
{
    if (!listening_)
        return;
    listening_ = false;
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

void EditedObjectWatch::OnBroadcast(unsigned message, std::intptr_t /*wParam*/, std::intptr_t lParam)
{
    if (!listening_ || (message != 6033 && message != 6025))
        return;
    dmsPassport* object = watched_();
    if (!object)
        return;
    const bool gone = message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == object;
    // A dialog on another project's object stays when a project closes.
    const bool closed = message == 6025 && ClosingProjectHolds(store_);
    if (gone || closed)
        lost_();
}

void notePickTarget(QWidget* dialog) { pickTarget() = dialog; }

void dropPickTarget(const QWidget* dialog)
{
    if (pickTarget() == dialog)
        pickTarget() = nullptr;
}

bool takesProjectPicks(const QWidget* dialog)
{
    const QWidget* target = pickTarget().data();
    return !target || target == dialog;
}

CommandDialog::CommandDialog(dmsPassport* command, QString helpKey, QWidget* parent)
    : Dialog(parent), command_(command),
      watch_([this] { return ended_ ? nullptr : command_; }, [this] { commandLost(); }), helpKey_(std::move(helpKey))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    invalidFields_.reserve(8);
}

CommandDialog::~CommandDialog()
{
    dropPickTarget(this);
    // The fields outlive this part of the dialog: a focus change while they are taken down must not reach the
    // checks.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    watch_.stop();
    releasePickLimit(&limit_);
    if (editing_ && !ended_)
        setEditingObject(command_, false);
}

void CommandDialog::prepareCommand(QLineEdit* nameField)
{
    nameField_ = nameField;
    applyDialogFrameMargins(this, 9);
    centreDialog(this);
    if (!command_)
        return;
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    limit_.set(command_->IsListed() ? command_->ListOrdinal() : -1);
    activatePickLimit(&limit_);
    snapshot_ = takeEditingSnapshot(command_, kCommandType);
    nameAtOpen_ = ui::dialogText(snapshot_.savedName);
    if (nameField_)
        nameField_->setText(nameAtOpen_);
}

void CommandDialog::beginEditing()
{
    editing_ = true;
    setEditingObject(command_, true);
}

bool CommandDialog::takesPicks() const { return takesProjectPicks(this); }

bool CommandDialog::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !ended_)
        notePickTarget(this);
    return Dialog::event(event);
}

void CommandDialog::done(int result)
{
    dropPickTarget(this);
    if (!ended_) {
        ended_ = true;
        if (editing_)
            setEditingObject(command_, false);
        releasePickLimit(&limit_);
    }
    QDialog::done(result);
    setParent(nullptr);
    deleteLater();
}

void CommandDialog::accept()
{
    if (command_ && acceptStep())
        QDialog::accept();
}

void CommandDialog::reject()
{
    if (command_ && !snapshot_.wasListed && !ended_) {
        // Forgotten first: the deletion's own notice must not end the dialog a second time.
        dmsPassport* created = command_;
        command_ = nullptr;
        deletePassportTree(created);
    }
    QDialog::reject();
}

void CommandDialog::commandLost()
{
    command_ = nullptr;
    done(QDialog::Rejected);
}

void CommandDialog::validateValueListField(QLineEdit* field)
{
    const bool valid = isValidListText(ui::modelText(field->text()));
    setFieldState(field, valid, valid ? QString() : lastReason(), true);
}

void CommandDialog::setFieldState(QWidget* field, bool valid, const QString& message, bool paint)
{
    if (valid)
        invalidFields_.remove(field);
    else
        invalidFields_.insert(field, message);
    if (paint)
        markField(field, !valid, valid ? QString() : message);
}

void CommandDialog::validateCommandName()
{
    // The field loses its focus as the dialog closes: by then the command holds the name, which is no second use.
    if (!nameField_ || ended_)
        return;
    const bool valid = validateNewObjectName(ui::modelText(nameField_->text()), ui::modelText(nameAtOpen_));
    setFieldState(nameField_, valid, valid ? QString() : lastReason(), true);
}

void CommandDialog::validateOutputCommand()
{
    if (!outCommand_)
        return;
    if (outCommand_->currentIndex() > 0)
        invalidFields_.remove(outCommand_);
    else
        invalidFields_.insert(outCommand_, QStringLiteral("Необходимо указать выполняемую команду"));
}

void CommandDialog::validatePrecision()
{
    if (!precision_)
        return;
    const int status = dimensionlessValueStatus(ui::modelText(precision_->text()), limit_);
    QString message;
    if (status == kCellValid) {
        invalidFields_.remove(precision_);
    } else if (status == kCellEmpty) {
        invalidFields_.insert(precision_, QStringLiteral("Необходимо указать значение скаляра"));
    } else {
        message = QString::fromStdString(cellStatusTip(status));
        invalidFields_.insert(precision_, message);
    }
    markField(precision_, status > kCellValid, message);
}

QString CommandDialog::fieldReport(std::initializer_list<QWidget*> order) const
{
    QString report;
    for (QWidget* field : order) {
        const auto found = invalidFields_.find(field);
        if (found == invalidFields_.end())
            continue;
        if (!report.isEmpty())
            report += QLatin1Char('\n');
        report += found.value();
    }
    return report;
}

void CommandDialog::showError(const QString& details, const QString& caption)
{
    if (!errorDialog_)
        errorDialog_ = new ErrorDialog(this);
    errorDialog_->setAttribute(Qt::WA_DeleteOnClose);
    errorDialog_->setComment(caption.isEmpty() ? QString::fromUtf8(kCommandSaveFailed) : caption);
    errorDialog_->setError(details);
    errorDialog_->show();
}

bool CommandDialog::finishEdits(bool ok, const QString& caption)
{
    if (applyCommandEdits(command_, snapshot_, ok)) {
        commitDialogChanges(command_);
        return true;
    }
    showError(lastReason(), caption);
    return false;
}

void CommandDialog::fillCommandChooser(QComboBox* combo)
{
    combo->clear();
    combo->addItem(QStringLiteral("(не задана)"));
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    store->CollectModelLists();
    store->objectList.Renumber();
    for (dmsPassport* object : store->modelLists.commands) {
        auto* other = dynamic_cast<dmsCommand*>(object);
        if (!other || object == command_)
            continue;
        if (snapshot_.wasListed && command_ && object->ListOrdinal() >= command_->ListOrdinal())
            continue;
        if (!other->CanBeNested() || object->GetOwner() != store->Root())
            continue;
        combo->addItem(ui::dialogText(objectNameText(object)));
    }
}

void CommandDialog::loadOutputCommand(QComboBox* combo, dmsPassport* executed)
{
    outCommand_ = combo;
    if (executed) {
        const QString name = ui::dialogText(objectNameText(executed));
        for (int i = 1; i < combo->count(); ++i)
            if (combo->itemText(i) == name) {
                combo->setCurrentIndex(i);
                break;
            }
    }
    validateOutputCommand();
}

bool CommandDialog::writeOutputCommand(int slot, QComboBox* combo)
{
    return ui::attachObjectByName(slot, combo->currentText(), kCommandType, command_);
}

void CommandDialog::loadPrecision(QLineEdit* field, dmsPassport* precision)
{
    precision_ = field;
    // A named scalar stays a reference: it is shown by its name, an unnamed value by its value.
    field->setText(precision ? ui::dialogText(objectCellText(precision).text) : QStringLiteral("0.01"));
}

bool CommandDialog::writePrecision(int slot, QLineEdit* field)
{
    return ui::attachValueFromText(slot, field->text(), kScalarType, command_, kCellEmpty);
}

namespace {

QString shownText(const QWidget* field)
{
    if (const auto* spin = qobject_cast<const QSpinBox*>(field))
        return QString::number(spin->value());
    if (const auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text().trimmed();
    return {};
}

}  // namespace

void CommandDialog::rememberShownObject(QSpinBox* field, dmsPassport* object)
{
    shownObjects_.remove(field);
    if (field && object && !object->IsUnnamed() && variableValue(object) == static_cast<double>(field->value()))
        shownObjects_.insert(field, {object, shownText(field)});
}

void CommandDialog::rememberShownObject(QLineEdit* field, dmsPassport* object)
{
    shownObjects_.remove(field);
    if (field && object && !object->IsUnnamed())
        shownObjects_.insert(field, {object, shownText(field)});
}

bool CommandDialog::keepsShownObject(int slot, QWidget* field) const
{
    const auto found = shownObjects_.find(field);
    return found != shownObjects_.end() && command_ && command_->GetParamRaw(slot) == found->object &&
           shownText(field) == found->text;
}

bool CommandDialog::writeCount(int slot, QSpinBox* field)
{
    return keepsShownObject(slot, field) || attachNewValue(slot, field->value(), command_);
}

void CommandDialog::keyPressEvent(QKeyEvent* event)
{
    const QList<QTableView*> tables = deleteKeyTables();
    if (tables.isEmpty()) {
        Dialog::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Delete)
        for (QTableView* table : tables)
            if (table->selectionModel() && table->selectionModel()->hasSelection()) {
                removeTableRows(table);
                break;
            }
    event->accept();
}

void CommandDialog::openHelp() { openHelpByKey(helpKey_); }

void openHelpByKey(const QString& helpKey)
{
    const std::string key = helpKey.toStdString();
    const std::string_view page = FindHelpTopic(key);
    lastKey() = helpKey;
    if (helpOpener())
        helpOpener()(helpKey, QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

namespace {

QScreen* screenAt(QPoint point)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry().contains(point))
            return screen;
    return nullptr;
}

QPoint frameCentre()
{
    QWidget* frame = frameWidget();
    if (frame)
        return frame->frameGeometry().center();
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().center() : QPoint();
}

}  // namespace

void centreDialog(QWidget* dialog)
{
    QScreen* screen = screenAt(frameCentre());
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().front();
    // Moved by the distance between the centres, so that centring again (after a resize) keeps it centred.
    if (screen)
        dialog->move(dialog->pos() + screen->geometry().center() - dialog->frameGeometry().center());
}

void centreOnFrameScreen(QWidget* dialog)
{
    if (QScreen* screen = screenAt(frameCentre()))
        dialog->move(dialog->pos() + screen->geometry().center() - dialog->frameGeometry().center());
}

CommandDialog* openCommandDialogOf(const dmsPassport* command)
{
    if (!command)
        return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<CommandDialog*>(window);
            dialog && dialog->isVisible() && dialog->command() == command)
            return dialog;
    return nullptr;
}

bool isValueScalarPickable(dmsPassport* object)
{
    return object && object->TypeCode() == kScalarType && isPickable(object->ListOrdinal()) && isSimpleValue(object);
}

}  // namespace vd::window
