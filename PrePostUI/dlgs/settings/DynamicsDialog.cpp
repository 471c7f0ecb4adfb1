/*
 * Edits one dynamics command in a modeless window whose visible fields depend on the command's
 * integration method. slotFields() gives the order of the command's parameter slots for that
 * method, and both filling the form and writing it back walk this same list. While the user types,
 * the validators collect errors per widget; accept() refuses to write as long as one remains, then
 * applies the name and slots, and after that the main-command choice. The ended_ flag and the
 * watch on the command are shared by the closing paths, which meet in done().
 */
#include "PrePostUI/dlgs/settings/DynamicsDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "PrePostUI/dlgs/base/CheckBox.h"
#include "PrePostUI/dlgs/commands/CommandDialog.h"
#include "PrePostUI/dlgs/editing/DialogEditing.h"
#include "PrePostUI/dlgs/editing/FieldMarks.h"
#include "PrePostUI/dlgs/editing/SettingsEditing.h"
#include "PrePostUI/dlgs/settings/SettingsDialogSupport.h"
#include "analysis/commands/dmsComDynamics.h"
#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"
#include "model/core/dmsObjectStore.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace vd::window {

namespace {

constexpr int kCommandType = 1801;
// A flag object with this value reads as an unticked box, and an object with any other value as a
// ticked one.
constexpr int kFlagNo = 3;

// What the form needs to know about a field: its object name, its caption and whether it takes a
// time, which selects the unit used in checks and picks.
struct FieldLook {
    const char* objectName;
    const char* caption;
    bool time;
};

// Indexed by DynamicsDialog::Field, so the rows must stand in the order of that enum. The last two
// captions go onto the check boxes themselves instead of onto a separate label.
const FieldLook kLooks[DynamicsDialog::FieldCount] = {
    {"deltaX", "Длина отрезка интегрирования:", true},
    {"begH", "Стандартный шаг:", true},
    {"factor2x", "Степень 2-х кратного дробления\nстандартных шагов:", false},
    {"minH", "Минимальный шаг:", true},
    {"maxH", "Максимальный шаг:", true},
    {"absError", "Абсолютная погрешность:", false},
    {"relError", "Относительная погрешность:", false},
    {"outStep", "Шаг вывода:", false},
    {"dTmin", "Минимальный интервал вывода:", true},
    {"outBeforeEvent", "Вывод перед событием", false},
    {"outAfterEvent", "Вывод после события", false},
};

// The bound test comes first, because FieldCount itself is a valid enum value but would read past
// the end of kLooks.
bool isTimeField(DynamicsDialog::Field f) { return f < DynamicsDialog::FieldCount && kLooks[f].time; }
bool isCheckField(DynamicsDialog::Field f)
{
    return f == DynamicsDialog::OutBeforeEvent || f == DynamicsDialog::OutAfterEvent;
}

// Six significant digits, with an exponent for small values: 0.001 gives "0.001" and 0.00001 gives
// "1e-05".
QString number(double value) { return QString::number(value, 'g', 6); }

}  // namespace

// Position in the result is the slot number in the command. The four output fields follow the
// method's own, so their slots shift: OutStep is slot 2 for DYNAMICS_EULER, slot 6 for
// DYNAMICS_ARKF5 and slot 7 for DYNAMICS_Park3_AUTO. An unknown code gives an empty list, and then
// no slot is read or written.
std::vector<DynamicsDialog::Field> DynamicsDialog::slotFields(int methodCode)
{
    const std::vector<Field> keys = {OutStep, DTmin, OutBeforeEvent, OutAfterEvent};
    std::vector<Field> positional;
    switch (methodCode) {
    case methodcode::DYNAMICS_CRK4:
    case methodcode::DYNAMICS_EULER:
    case methodcode::DYNAMICS_IEULER_CONST: positional = {DeltaX, BegH}; break;
    case methodcode::DYNAMICS_ARKF5: positional = {DeltaX, BegH, MinH, MaxH, AbsError, RelError}; break;
    case methodcode::DYNAMICS_Gear_CONST:
    case methodcode::DYNAMICS_Park3_CONST: positional = {DeltaX, BegH, Factor2x}; break;
    case methodcode::DYNAMICS_Park3_AUTO: positional = {DeltaX, BegH, Factor2x, MinH, MaxH, AbsError, RelError}; break;
    default: return {};
    }
    positional.insert(positional.end(), keys.begin(), keys.end());
    return positional;
}

// Covers the same seven codes as slotFields(); a new method needs an entry in both, or it appears
// with an empty title or without its slots.
QString DynamicsDialog::methodTitle(int methodCode)
{
    switch (methodCode) {
    case methodcode::DYNAMICS_CRK4: return QStringLiteral("Рунге-Кутт с постоянным шагом");
    case methodcode::DYNAMICS_ARKF5: return QStringLiteral("Рунге-Кутт с автоматическим выбором шага");
    case methodcode::DYNAMICS_EULER: return QStringLiteral("Явный Эйлер");
    case methodcode::DYNAMICS_IEULER_CONST: return QStringLiteral("Неявный Эйлер");
    case methodcode::DYNAMICS_Gear_CONST: return QStringLiteral("Неявный Гир с постоянным шагом");
    case methodcode::DYNAMICS_Park3_CONST: return QStringLiteral("Неявный Парк с постоянным шагом");
    case methodcode::DYNAMICS_Park3_AUTO: return QStringLiteral("Неявный Парк с автоматическим выбором шага");
    default: return {};
    }
}

DynamicsDialog::DynamicsDialog(dmsComDynamics* command, QWidget* parent)
    : Dialog(parent), edited_(command), watch_([this]() -> dmsPassport* { return ended_ ? nullptr : edited_; },
                                               [this] {
                                                   // Dropping the pointer before closing makes accept()
                                                   // do nothing from here on, as it tests edited_
                                                   // first. The function before this one hands out the
                                                   // command only while the dialog has not ended.
                                                   edited_ = nullptr;
                                                   done(QDialog::Rejected);
                                               })
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    buildForm();
    applyDialogFrameMargins(this, 9);
    fillFromCommand();
    // Two listeners, because the focusIn handlers take no argument telling which field was
    // entered: the listener itself stands for the unit, dimensionless or time.
    auto* plain = new FocusListener(this);
    auto* time = new FocusListener(this);
    for (int i = 0; i < OutBeforeEvent; ++i) {
        // The cast holds for indices below OutBeforeEvent, where buildForm() puts line edits; the
        // check boxes come after them.
        auto* edit = static_cast<QLineEdit*>(fields_[i]);
        const bool isTime = isTimeField(static_cast<Field>(i));
        edit->installEventFilter(isTime ? time : plain);
        connect(edit, &QLineEdit::editingFinished, this,
                isTime ? &DynamicsDialog::validateTimeScalar : &DynamicsDialog::validatePlainScalar);
    }
    connect(plain, &FocusListener::focusIn, this, &DynamicsDialog::showPlainScalars);
    connect(time, &FocusListener::focusIn, this, &DynamicsDialog::showTimeScalars);
    connect(command_, &QLineEdit::editingFinished, this, &DynamicsDialog::validateCommandName);
    // Without an event handler the dialog still works, but objects can then be entered by typing
    // only. The test inside the handler matters when several dialogs are open, since each of them
    // receives the signal.
    if (EventHandler* handler = eventHandler())
        connect(handler, &EventHandler::pickedObject, this, [this](dmsPassport* object) {
            if (takesProjectPicks(this))
                pickObject(object);
        });
    beginCommandEditing(edited_);
}

DynamicsDialog::~DynamicsDialog()
{
    // Stopped first, so the watch cannot call back into a dialog that is being taken apart.
    watch_.stop();
    leaveEditingDialog(this, ended_);
}

void DynamicsDialog::buildForm()
{
    setObjectName(QStringLiteral("DynamicsDialog"));
    resize(430, 600);
    setWindowTitle(QStringLiteral("Настройка расчёта динамики движения"));
    setStyleSheet(QString::fromUtf8(kCommandDialogStyleSheet));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(9);

    method_ = new QLabel(this);
    method_->setObjectName(QStringLiteral("label_method"));
    QFont bold = method_->font();
    bold.setWeight(QFont::Bold);
    method_->setFont(bold);
    method_->setAlignment(Qt::AlignCenter);
    layout->addWidget(method_);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(3);
    nameRow->addWidget(new QLabel(QStringLiteral("Имя команды:"), this));
    command_ = new QLineEdit(this);
    command_->setObjectName(QStringLiteral("command"));
    command_->setMinimumHeight(26);
    nameRow->addWidget(command_);
    layout->addLayout(nameRow);

    // Registers the edit and its label under the field's index but leaves placing them in a grid
    // to the caller. Check boxes are made separately and get no entry in labels_.
    auto makeEdit = [this](Field f, QWidget* parent) {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QString::fromUtf8(kLooks[f].objectName));
        edit->setMinimumHeight(26);
        auto* label = new QLabel(QString::fromUtf8(kLooks[f].caption), parent);
        label->setObjectName(QStringLiteral("label_") + QString::fromUtf8(kLooks[f].objectName));
        fields_[f] = edit;
        labels_[f] = label;
    };
    auto* integration = new QGroupBox(QStringLiteral("Параметры интегрирования"), this);
    integration->setObjectName(QStringLiteral("groupBox"));
    auto* grid = new QGridLayout(integration);
    grid->setSpacing(3);
    // The enum value doubles as the grid row. fillFromCommand() later hides the rows a method does
    // not use, and the grid closes up over them.
    for (int i = DeltaX; i <= RelError; ++i) {
        makeEdit(static_cast<Field>(i), integration);
        grid->addWidget(labels_[i], i, 0);
        grid->addWidget(fields_[i], i, 1);
    }
    layout->addWidget(integration);

    auto* output = new QGroupBox(QStringLiteral("Вывод информации"), this);
    output->setObjectName(QStringLiteral("groupBox_2"));
    auto* outGrid = new QGridLayout(output);
    outGrid->setSpacing(3);
    makeEdit(OutStep, output);
    makeEdit(DTmin, output);
    outGrid->addWidget(labels_[OutStep], 0, 0);
    outGrid->addWidget(fields_[OutStep], 0, 1);
    outGrid->addWidget(labels_[DTmin], 1, 0);
    outGrid->addWidget(fields_[DTmin], 1, 1);
    outGrid->addItem(new QSpacerItem(1, 6, QSizePolicy::Minimum, QSizePolicy::Fixed), 2, 0);
    auto* boxes = new QHBoxLayout();
    boxes->setSpacing(3);
    for (Field f : {OutBeforeEvent, OutAfterEvent}) {
        auto* box = new QCheckBox(QString::fromUtf8(kLooks[f].caption), output);
        box->setObjectName(QString::fromUtf8(kLooks[f].objectName));
        fields_[f] = box;
        boxes->addWidget(box);
    }
    boxes->addStretch();
    outGrid->addLayout(boxes, 3, 0, 1, 2);
    layout->addWidget(output);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Raised);
    auto* frameLayout = new QVBoxLayout(frame);
    useAsMain_ = new CheckBox(frame);
    useAsMain_->setObjectName(QStringLiteral("use_as_main"));
    useAsMain_->setText(QStringLiteral("Использовать в качестве главной команды расчёта динамики движения"));
    frameLayout->addWidget(useAsMain_);
    layout->addWidget(frame);

    layout->addStretch();
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(3);
    addSettingsAcceptReject(this, buttons, accept_, reject_);
    layout->addLayout(buttons);
    connect(accept_, &QPushButton::clicked, this, &DynamicsDialog::accept);
    connect(reject_, &QPushButton::clicked, this, &DynamicsDialog::reject);

    // Tab follows the order of the Field enum, with the name first. Fields hidden for the current
    // method can stay in the chain, because Qt skips hidden widgets.
    QWidget* previous = command_;
    for (QWidget* next : fields_) {
        setTabOrder(previous, next);
        previous = next;
    }
    setTabOrder(previous, useAsMain_);
    setTabOrder(useAsMain_, accept_);
    setTabOrder(accept_, reject_);
}

// Null for a check field, as box() is null for a line edit; callers settle the kind with
// isCheckField() before using either.
QLineEdit* DynamicsDialog::field(Field f) const
{
    return f < OutBeforeEvent ? static_cast<QLineEdit*>(fields_[f]) : nullptr;
}

QCheckBox* DynamicsDialog::box(Field f) const
{
    return isCheckField(f) ? static_cast<QCheckBox*>(fields_[f]) : nullptr;
}

QCheckBox* DynamicsDialog::useAsMain() const { return useAsMain_; }

// Takes the snapshot before anything is edited; writeCommand() and reject() need it later. A value
// comes from the object attached to its slot if there is one, and otherwise from the command's
// current parameters.
void DynamicsDialog::fillFromCommand()
{
    if (!edited_)
        return;
    snapshot_ = takeEditingSnapshot(edited_, kCommandType);
    nameAtOpen_ = ui::dialogText(nameOrFreeName(edited_));
    command_->setText(nameAtOpen_);
    useAsMain_->setChecked(mainDynamicsCommand() == edited_);
    const int code = edited_->MethodCode();
    method_->setText(methodTitle(code));
    // These five depend on the method. DeltaX, BegH, OutStep and DTmin occur in the list of every
    // known method and so are not hidden.
    for (Field f : {Factor2x, MinH, MaxH, AbsError, RelError}) {
        fields_[f]->hide();
        labels_[f]->hide();
    }
    const DynamicsRunParameters& p = edited_->params;
    const std::vector<Field> order = slotFields(code);
    // The second bound guards against a command with fewer slots than the method's list; fields
    // beyond it are not filled.
    for (std::size_t i = 0; i < order.size() && static_cast<int>(i) < edited_->SlotCount(); ++i) {
        const Field f = order[i];
        dmsPassport* object = edited_->GetParamRaw(static_cast<int>(i));
        // Check fields must leave the loop here: they have no label, and field() returns null for
        // them.
        if (isCheckField(f)) {
            const bool current = f == OutBeforeEvent ? p.outputBeforeEvent : p.outputAfterEvent;
            box(f)->setChecked(object ? flagValueOf(object) != kFlagNo : current);
            continue;
        }
        fields_[f]->show();
        labels_[f]->show();
        QString text;
        if (object) {
            text = ui::dialogText(scalarValueTextOf(object));
        } else {
            switch (f) {
            // The unit is part of the text, so a time shown from the parameters reads like one
            // typed by the user: an interval of 0.5 becomes "0.5 [s]".
            case DeltaX: text = number(p.interval) + QStringLiteral(" [s]"); break;
            case BegH: text = number(p.step) + QStringLiteral(" [s]"); break;
            case Factor2x: text = QString::number(p.splitDegree); break;
            case MinH: text = number(p.minStep) + QStringLiteral(" [s]"); break;
            case MaxH: text = number(p.maxStep) + QStringLiteral(" [s]"); break;
            case AbsError: text = number(p.absTolerance); break;
            case RelError: text = number(p.relTolerance); break;
            case OutStep: text = QString::number(p.outputStep); break;
            case DTmin: text = number(p.minOutputInterval) + QStringLiteral(" [s]"); break;
            default: break;
            }
        }
        field(f)->setText(text);
    }
}

// Call it directly after the check it reports on: the reason is whatever was logged last, and
// another message in between would be stored in its place. A passed check removes the older error,
// which lets writeCommand() go ahead.
void DynamicsDialog::storeCheck(QWidget* fieldWidget, bool ok)
{
    if (ok)
        fieldErrors_.remove(fieldWidget);
    else
        fieldErrors_.insert(fieldWidget, lastLoggedReason());
    markFieldValidity(fieldWidget, ok);
}

void DynamicsDialog::validateCommandName()
{
    // The field loses its focus as the dialog closes: by then the command holds the name, which is no second use.
    if (ended_)
        return;
    storeCheck(command_, checkNewName(ui::modelText(command_->text()), ui::modelText(nameAtOpen_)).ok);
}

void DynamicsDialog::checkField(QLineEdit* edit, bool time)
{
    if (!edit)
        return;
    // The unit must agree with those used in showTimeScalars(), showPlainScalars() and
    // pickObject(), or a picked object could be refused by the check of its own field.
    const CheckResult result =
        checkObjectReference(ui::modelText(edit->text()), time ? timeUnit() : dimensionlessUnit());
    storeCheck(edit, result.ok);
}

// One slot serves all plain fields, so the field is found through sender(). Called directly
// instead of through a signal, it gets null and checkField() returns at once.
void DynamicsDialog::validatePlainScalar() { checkField(qobject_cast<QLineEdit*>(sender()), false); }

void DynamicsDialog::validateTimeScalar() { checkField(qobject_cast<QLineEdit*>(sender()), true); }

void DynamicsDialog::showPlainScalars() { startScalarPick(false, dimensionlessUnit()); }

void DynamicsDialog::showTimeScalars() { startScalarPick(false, timeUnit()); }

// Puts the picked object's name into the number field that has the focus. With the focus in the
// name field, on a check box or elsewhere, the pick is ignored.
void DynamicsDialog::pickObject(dmsPassport* p_object)
{
    if (!p_object)
        return;
    QLineEdit* target = nullptr;
    bool time = false;
    for (int i = 0; i < OutBeforeEvent; ++i)
        if (fields_[i]->hasFocus()) {
            target = static_cast<QLineEdit*>(fields_[i]);
            time = isTimeField(static_cast<Field>(i));
        }
    if (!target)
        return;
    const PickedReference picked = pickedScalar(p_object, false, time ? timeUnit() : dimensionlessUnit());
    if (!picked.ok) {
        showMessageBox(0, this);
        return;
    }
    // setText emits no editingFinished, so the stored check result of the field does not change
    // here. The selection lets the next typing or pick replace the name.
    target->setText(ui::dialogText(picked.name));
    target->selectAll();
}

void DynamicsDialog::accept()
{
    if (edited_ && writeCommand())
        QDialog::accept();
}

// Works in stages: stored field errors stop it before the command is touched, then the name and
// slots are written, and finishCommandEdits() can still refuse the result. A false return keeps
// the dialog open.
bool DynamicsDialog::writeCommand()
{
    QString report;
    // Listed in the order of the form, so the report reads from top to bottom however the errors
    // arose.
    for (QWidget* w :
         {static_cast<QWidget*>(command_), fields_[DeltaX], fields_[BegH], fields_[Factor2x], fields_[MinH],
          fields_[MaxH], fields_[AbsError], fields_[RelError], fields_[OutStep], fields_[DTmin]}) {
        const auto found = fieldErrors_.find(w);
        if (found == fieldErrors_.end())
            continue;
        if (!report.isEmpty())
            report += QLatin1Char('\n');
        report += found.value();
    }
    if (!report.isEmpty()) {
        lastError_ = showSaveError(this, QString::fromUtf8(kCommandSaveFailed), report);
        return false;
    }
    ui::applyObjectName(edited_, command_->text(), true);
    const std::vector<Field> order = slotFields(edited_->MethodCode());
    // Must walk the same list with the same bounds as fillFromCommand(), so that a field goes back
    // to the slot it was read from.
    for (std::size_t i = 0; i < order.size() && static_cast<int>(i) < edited_->SlotCount(); ++i) {
        const int slot = static_cast<int>(i);
        const Field f = order[i];
        if (isCheckField(f)) {
            const bool checked = box(f)->isChecked();
            setFlagParameter(edited_, slot, !checked, kFlagNo);
            continue;
        }
        const std::string text = ui::modelText(field(f)->text());
        // OutStep and DTmin hand over their default, 1 and 0, along with the text; the remaining
        // number fields are attached without one.
        if (f == OutStep)
            attachValueTextUnlessDefault(edited_, slot, text, 1.0);
        else if (f == DTmin)
            attachValueTextUnlessDefault(edited_, slot, text, 0.0);
        else
            attachValueTextParameter(edited_, slot, text);
    }
    if (!finishCommandEdits(edited_, snapshot_, refersOnlyBack(edited_), {})) {
        lastError_ = showSaveError(this, QString::fromUtf8(kCommandSaveFailed), lastLoggedReason());
        return false;
    }
    // Comes after the last point of refusal, so a failed save does not change which command is the
    // main one.
    setMainDynamicsCommand(edited_, useAsMain_->isChecked());
    commitDialogChanges(edited_);
    return true;
}

void DynamicsDialog::reject()
{
    // The dialog ends here: deleting a command it made must not end it a second time.
    watch_.stop();
    // If the command was deleted, the pointer must go with it, because QDialog::reject() goes on
    // to run done() while the dialog still exists.
    if (deleteUnlistedCommand(edited_, snapshot_, ended_))
        edited_ = nullptr;
    QDialog::reject();
}

bool DynamicsDialog::event(QEvent* event)
{
    // An object picked in the project goes to the dialog the user works in.
    if (event->type() == QEvent::WindowActivate && !ended_)
        notePickTarget(this);
    return Dialog::event(event);
}

// QDialog's accept() and reject() both end in this virtual call, as does the watch callback, so
// closing is handled in one place.
void DynamicsDialog::done(int result) { closeEditingDialog(this, ended_, result); }

void DynamicsDialog::openHelp()
{
    openSettingsHelp(QString(), QStringLiteral("help://help/raschet_dinamiki_dvizheniya.htm"));
}

// Shows the dialog modelessly and returns at once; true means it was opened, not that the user
// accepted. It lives on the heap for that reason, as a local object would be destroyed on return.
bool openDynamicsDialog(dmsComDynamics* command)
{
    auto* dialog = new DynamicsDialog(command, frameWidget());
    dialog->show();
    return true;
}

}  // namespace vd::window
