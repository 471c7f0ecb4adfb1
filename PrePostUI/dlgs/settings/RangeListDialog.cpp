/*
 * Edits a list of scalars given by a range, working directly on the list object while a snapshot
 * taken at opening allows the edits to be undone. Texts come from typing or from objects picked in
 * the project. Accepting completes missing units, turns the three texts into the list's
 * parameters, then checks object order and cycles before committing; a failure reports an error
 * and keeps the dialog open. Rejecting deletes a list that was new or restores the snapshot. Two
 * subclasses choose the linear or logarithmic form, and the opener at the end shows one dialog per
 * list without blocking.
 */
#include "PrePostUI/dlgs/settings/RangeListDialog.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/CellChecks.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/settings/ListDialog.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "base/MessageLog.h"
#include "model/core/DefaultObjects.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsVocabulary.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr unsigned kMsgSelectObject = 6047;

// Trimming makes a field that holds only spaces count as empty, which applyRangeParameter refuses.
std::string trimmedModelText(const QLineEdit* field) { return ui::modelText(field->text().trimmed()); }

bool isBareNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

}  // namespace

// Gives an empty string for a null object, so callers can pass a slot's content on without testing
// it.
std::string GetRefTextString(dmsPassport* object) { return object ? std::string(object->GetRefText()) : std::string(); }

// The list may be null: the form is still built, but filling, picking and accepting then do
// nothing. The flag picks one label of each pair and the filter for the third field.
RangeListDialog::RangeListDialog(dmsPassport* list, bool logarithmic, QWidget* parent)
    : Dialog(parent), list_(list), logarithmic_(logarithmic)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (list_)
        snapshot_ = takeListSnapshot(list_);
    // Kept apart from the snapshot, which loses a start that is deleted while the dialog is open.
    newList_ = !snapshot_.savedSubObjects.empty() && !snapshot_.savedSubObjects[0];
    buildForm();
    // Only the name is locked for a list that cannot be modified; the parameter fields stay
    // enabled.
    if (list_ && !list_->IsModifiable())
        name_->setEnabled(false);
    applyDialogFrameMargins(this, 9);
    centreOnFrameScreen(this);
    fillFromList();
    connect(accept_, &QPushButton::clicked, this, &RangeListDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &RangeListDialog::reject);
    if (EventHandler* handler = eventHandler()) {
        // The dialog is the connection's context object, so the connection goes away with it. More
        // than one dialog can be open, and takesProjectPicks lets a pick reach the right one.
        connect(handler, &EventHandler::pickedObject, this, [this](dmsPassport* object) {
            if (takesProjectPicks(this))
                pickObject(object);
        });
        // The signal's flag goes straight to setDisabled, so "Да" is locked while the flag is
        // true.
        connect(handler, &EventHandler::modificationChanged, accept_, &QPushButton::setDisabled);
    }
    beginCommandEditing(list_);
    // The subclass's part: its own title and caption only, the dialog shrunk to its contents, the pick filters.
    (logarithmic_ ? title_ : titleLg_)->hide();
    (logarithmic_ ? nstepLabel_ : nstepLgLabel_)->hide();
    // Has to follow the hiding, so that the hidden title and caption take no room in the computed
    // size.
    adjustSize();
    // Two listeners because the fields accept different scalars: focus on a field starts the pick
    // that suits it. In the logarithmic form the third field takes the dimensionless one, in the
    // linear form it behaves like start and end.
    auto* all = new FocusListener(this);
    auto* plain = new FocusListener(this);
    start_->installEventFilter(all);
    end_->installEventFilter(all);
    nstep_->installEventFilter(logarithmic_ ? plain : all);
    connect(all, &FocusListener::focusIn, this, &RangeListDialog::showScalars);
    connect(plain, &FocusListener::focusIn, this, &RangeListDialog::showPlainScalars);
}

RangeListDialog::~RangeListDialog()
{
    watch_.stop();
    leaveEditingDialog(this, ended_);
}

QLabel* RangeListDialog::titleLabel() const { return logarithmic_ ? titleLg_ : title_; }
QLabel* RangeListDialog::stepLabel() const { return logarithmic_ ? nstepLgLabel_ : nstepLabel_; }

// Creates the labels of both forms; the constructor hides the ones that do not apply, so every
// label pointer is valid in either form.
void RangeListDialog::buildForm()
{
    setObjectName(QStringLiteral("RangeListDialog"));
    resize(414, 332);
    setWindowTitle(QStringLiteral("Список скаляров"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* layout = new QVBoxLayout(this);
    auto makeTitle = [this](const char* name, const char* text) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        label->setObjectName(QString::fromUtf8(name));
        QFont bold = label->font();
        bold.setWeight(QFont::Bold);
        label->setFont(bold);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        return label;
    };
    titleLg_ = makeTitle("label_titleLg", "Список скаляров, заданный диапазоном в логарифмической шкале");
    title_ = makeTitle("label_title", "Список скаляров, заданный диапазоном");
    layout->addWidget(titleLg_);
    layout->addWidget(title_);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* nameGrid = new QGridLayout();
    auto* nameLabel = new QLabel(QStringLiteral("Имя списка:"), this);
    nameLabel->setObjectName(QStringLiteral("label_name"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMinimumHeight(26);
    nameGrid->addWidget(nameLabel, 0, 0);
    nameGrid->addWidget(name_, 0, 1);
    layout->addLayout(nameGrid);

    auto* group = new QGroupBox(QStringLiteral("Параметры списка"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(group);
    auto label = [group](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), group);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    auto edit = [group](const char* name) {
        auto* e = new QLineEdit(group);
        e->setObjectName(QString::fromUtf8(name));
        e->setMinimumHeight(26);
        return e;
    };
    grid->addWidget(label("label_start", "Начало интервала:"), 0, 0);
    grid->addWidget(label("label_end", "Конец интервала:"), 1, 0);
    nstepLgLabel_ = label("label_nstepLg", "Количество точек за декаду:");
    nstepLabel_ = label("label_nstep", "Шаг генерации списка:");
    // Both captions share one grid cell through this layout. With one of them hidden, the other
    // stands next to the third field.
    auto* captions = new QVBoxLayout();
    captions->setContentsMargins(0, 0, 0, 0);
    captions->addWidget(nstepLgLabel_);
    captions->addWidget(nstepLabel_);
    grid->addLayout(captions, 2, 0);
    start_ = edit("start");
    end_ = edit("end");
    nstep_ = edit("nstep");
    grid->addWidget(start_, 0, 1);
    grid->addWidget(end_, 1, 1);
    grid->addWidget(nstep_, 2, 1);
    layout->addWidget(group);
    layout->addStretch();
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    accept_ = new QPushButton(QStringLiteral("Да"), this);
    accept_->setObjectName(QStringLiteral("pb_accept"));
    cancel_ = new QPushButton(QStringLiteral("Отмена"), this);
    cancel_->setObjectName(QStringLiteral("pb_cancel"));
    buttons->addWidget(accept_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
}

// Shows the list's current name and parameters. Slots that are empty or beyond the list's slot
// count leave their field blank.
void RangeListDialog::fillFromList()
{
    if (!list_)
        return;
    if (list_->GetName().empty())
        name_->setText(ui::dialogText(makeUniqueObjectName(list_->TypeCode())));
    else
        name_->setText(ui::fullNameText(list_));
    QLineEdit* fields[] = {start_, end_, nstep_};
    for (int slot = 0; slot < 3; ++slot) {
        dmsPassport* object = slot < list_->SlotCount() ? list_->GetParamRaw(slot) : nullptr;
        if (!object)
            continue;
        // A named object is shown by name and an unnamed one by its reference text, the two kinds
        // of text that applyRangeParameter can turn back into a parameter.
        fields[slot]->setText(object->IsUnnamed() ? ui::dialogText(GetRefTextString(object))
                                                  : ui::fullNameText(object));
    }
}

// Copies the bracketed unit of the start to targets that are plain numbers. With start "10[s]" and
// end "20" the end becomes "20[s]", while "20[ms]" or an object name stays as it is. Running it
// again after a refused attempt adds nothing, because a completed target is no longer a bare
// number.
void RangeListDialog::carryUnitTo(const QString& start, std::initializer_list<QLineEdit*> targets)
{
    const qsizetype open = start.indexOf(QLatin1Char('['));
    // The text before the bracket must itself be a number, so a start that is an object name or an
    // expression passes no unit on.
    if (open < 0 || !isBareNumber(start.left(open)))
        return;
    const qsizetype close = start.indexOf(QLatin1Char(']'), open);
    if (close < 0)
        return;
    const QString unit = start.mid(open, close - open + 1);
    for (QLineEdit* target : targets)
        if (isBareNumber(target->text()))
            target->setText(target->text() + unit);
}

// The logarithmic form's third field is a count of points per decade, so its pick is started with
// the dimensionless unit.
void RangeListDialog::showPlainScalars() { startScalarPick(false, dimensionlessUnit()); }

void RangeListDialog::showScalars() { startScalarPick(false, std::nullopt); }

// Puts an object picked in the project into the focused field. Objects owned by this list are
// ignored, since a list must not be defined by its own elements. Without a focused field the pick
// has no target and is dropped.
void RangeListDialog::pickObject(dmsPassport* p_object)
{
    if (!p_object || !list_ || p_object->GetOwner() == list_)
        return;
    QLineEdit* target = nullptr;
    for (QLineEdit* field : {start_, end_, nstep_})
        if (field->hasFocus())
            target = field;
    if (!target)
        return;
    const PickedReference picked = pickedScalar(p_object, false, std::nullopt);
    if (!picked.ok) {
        showMessageBox(0, this);
        return;
    }
    target->setText(ui::dialogText(picked.name));
    target->selectAll();
}

// Resolves a field to the parameter of one slot and returns false after logging an error. Existing
// objects are tried first, so a text that matches an object's name refers to that object; other
// text, such as "20[s]", is read as a value.
bool RangeListDialog::applyRangeParameter(int slot, QLineEdit* field)
{
    const std::string text = trimmedModelText(field);
    dmsObjectStore* store = dmsObjectStore::Current();
    if (dmsPassport* named = store && !text.empty() ? findObjectByName(text) : nullptr) {
        // An object that holds no number (a body, a string, a list) is refused as its pick is: the list's own check
        // would refuse it without a word, and the message box would show an empty or an earlier message.
        if (!AsVariable(named)) {
            logErrorArg(4, 117, fullNameText(named));
            return false;
        }
        list_->SetParam(slot, named);
        return true;
    }
    // Success needs a filled slot as well as a true result, so a slot left empty is treated as an
    // error. An empty text goes straight to the error.
    if (!text.empty() && attachValueTextParameter(list_, slot, text) && list_->GetParamRaw(slot))
        return true;
    logErrorArg(4, 78, text);
    return false;
}

void RangeListDialog::rollBack() { rollBackToSnapshot(list_, snapshot_); }

// Expects the error to have been logged already: it displays the message and then flushes the log.
// It does not undo any edits, so callers see to that themselves.
void RangeListDialog::fail()
{
    showMessageBox(0, this);
    flushMessages();
}

// Applies the fields to the list and closes only if every check passes. After any failure the
// dialog stays open with the texts as typed, so the user can correct them and try again.
void RangeListDialog::accept()
{
    if (!list_)
        return;
    // Must come before the fields are read, otherwise an end typed as "20" beside a start of
    // "10[s]" would be read without its unit.
    carryStartUnit();
    QLineEdit* fields[] = {start_, end_, nstep_};
    // The slot numbers match the field order: 0 is the start, 1 the end and 2 the step or the
    // points per decade.
    for (int slot = 0; slot < 3; ++slot)
        if (!applyRangeParameter(slot, fields[slot])) {
            // Nothing of a failed attempt stays in the list: the slots set so far and the objects read for them.
            rollBack();
            fail();
            return;
        }
    bool verdict = ui::applyObjectName(list_, name_->text(), true);
    // Attaching parameters may have added objects, and the check below compares positions, so the
    // numbering has to be brought up to date first.
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    if (verdict)
        for (int slot = 0; slot < 3; ++slot) {
            dmsPassport* parameter = list_->GetParamRaw(slot);
            // A parameter must stand before the list that uses it. With the list at position 5, a
            // parameter at 4 is accepted, while one at 5 or 7 is refused and named in the error.
            if (parameter && parameter->ListOrdinal() >= list_->ListOrdinal()) {
                logErrorArg(4, 78, parameter->IsUnnamed() ? GetRefTextString(parameter) : objectNameText(parameter));
                verdict = false;
                break;
            }
        }
    dmsPassport* list = list_;
    // The verdict so far goes in together with the cycle check, which covers the list and each of
    // its child elements. A false result ends this attempt without closing the dialog.
    const bool committed = finishCommandEdits(list_, snapshot_, verdict, [list] {
        if (!CheckNoUserCycle(list))
            return false;
        for (dmsPassport* element : list->GetChildren())
            if (element && !CheckNoUserCycle(element))
                return false;
        return true;
    });
    if (!committed) {
        fail();
        return;
    }
    // The edits are committed before the frame is told about the list, so whoever handles the
    // broadcast finds its final state.
    commitDialogChanges(list_);
    if (vdShell_0E* frame = vdShell_0E::Instance())
        frame->Broadcast(kMsgSelectObject, 0, reinterpret_cast<std::intptr_t>(list_));
    QDialog::accept();
}

void RangeListDialog::reject()
{
    // The dialog ends here: deleting a command it made must not end it a second time.
    watch_.stop();
    // Skipped when the dialog has already ended, so the list is not deleted or rolled back a
    // second time.
    if (list_ && !ended_) {
        if (newList_) {
            // A new list may not have an owner yet; it is put under the root first, so
            // deleteObjectTree works on an object that belongs to the tree.
            if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->Root() && !list_->GetOwner())
                store->Root()->AddChild(list_, false, false);
            deleteObjectTree(list_);
            // The object is gone, so the pointer is cleared: later checks of list_ see null
            // instead of a deleted object.
            list_ = nullptr;
        } else {
            rollBack();
            commitDialogChanges(list_);
        }
    }
    QDialog::reject();
}

bool RangeListDialog::event(QEvent* event)
{
    // An object picked in the project goes to the dialog the user works in.
    if (event->type() == QEvent::WindowActivate && !ended_)
        notePickTarget(this);
    return Dialog::event(event);
}

// QDialog::accept and QDialog::reject both finish through done, so the closing work placed here
// covers both ways out.
void RangeListDialog::done(int result) { closeEditingDialog(this, ended_, result); }

RangeListDialogLin::RangeListDialogLin(dmsPassport* list, QWidget* parent) : RangeListDialog(list, false, parent) {}

// In a linear range the step has the same dimension as the ends: start "10[s]", end "20" and step
// "2" become 10[s], 20[s] and 2[s].
void RangeListDialogLin::carryStartUnit() { carryUnitTo(start_->text(), {end_, nstep_}); }

void RangeListDialogLin::openHelp()
{
    const std::string_view page = FindHelpTopic("!#@OBJ_LIST___LIST_RANGE@#!");
    // The page is a string_view, so it is converted with its explicit length and need not end in a
    // null character.
    openSettingsHelp(QStringLiteral("!#@OBJ_LIST___LIST_RANGE@#!"),
                     QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

RangeListDialogLog::RangeListDialogLog(dmsPassport* list, QWidget* parent) : RangeListDialog(list, true, parent) {}

// The third field is left out because points per decade is a plain count: with start "1[Hz]" the
// end "1000" gets the unit, but "10" points stay "10".
void RangeListDialogLog::carryStartUnit() { carryUnitTo(start_->text(), {end_}); }

void RangeListDialogLog::openHelp()
{
    const std::string_view page = FindHelpTopic("!#@OBJ_LIST___LIST_RANGE_LG@#!");
    openSettingsHelp(QStringLiteral("!#@OBJ_LIST___LIST_RANGE_LG@#!"),
                     QString::fromUtf8(page.data(), static_cast<qsizetype>(page.size())));
}

namespace {
// The dialog open on the list, when there is one: a second dialog on the same list would keep the parameter
// objects that the first one replaces and deletes when it is accepted, and its "Отмена" would put them back.
Dialog* openDialogOf(const dmsPassport* list)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        Dialog* dialog = nullptr;
        if (auto* range = qobject_cast<RangeListDialog*>(window); range && range->list() == list)
            dialog = range;
        else if (auto* items = qobject_cast<ListDialog*>(window); items && items->list() == list)
            dialog = items;
        // A dialog that is hidden, for instance closed but not yet destroyed, does not count, so
        // the list can be opened again.
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Brings an already open dialog on the list to the front, otherwise creates one of the requested
// kind. True means that a dialog is showing, not that the user accepted it.
bool openListDialog(dmsPassport* list, ListDialogKind kind)
{
    if (Dialog* open = list ? openDialogOf(list) : nullptr) {
        open->raise();
        open->activateWindow();
        return true;
    }
    Dialog* dialog = nullptr;
    // Each kind needs its own case: dialog starts as null and is used right after the switch.
    switch (kind) {
    case ListDialogKind::RangeLinear: dialog = new RangeListDialogLin(list, frameWidget()); break;
    case ListDialogKind::RangeLogarithmic: dialog = new RangeListDialogLog(list, frameWidget()); break;
    case ListDialogKind::Enumeration: dialog = new ListDialog(list, frameWidget()); break;
    }
    // show() returns at once, so the project stays usable for picking objects while the dialog is
    // open.
    dialog->show();
    return true;
}
}  // namespace

// Registers the opener as a plain function pointer, so code that asks for a list dialog does not
// depend on these dialog classes.
void installListDialogs() { SetListDialogOpener(&openListDialog); }

}  // namespace vd::window
