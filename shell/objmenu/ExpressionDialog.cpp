/*
 * Edits the definition of a model object as text: an expression, a reference or a defined scalar.
 * The constructor remembers the name, comment, slot 0, parameter state and expression, and Cancel
 * puts back what it can from them. Accept turns the text into a definition, either an existing
 * object or a newly parsed one, and ApplyDefinition attaches it. A failed Accept keeps the dialog
 * open with what it has already changed, so Cancel must cope with a half-applied edit. Finish
 * reports through the request and deletes the dialog, which lets the runner go on.
 */
#include "shell/objmenu/ExpressionDialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/MessageLog.h"
#include "geometry/mass/MIPExpression.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/ObjectFactory.h"
#include "model/values/ModelValues.h"
#include "model/values/ReferenceObjects.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogControls.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ObjectInsertion.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SelectObjectDialog.h"
#include "shell/objmenu/StandardFunctions.h"
#include "shell/platform/FrameWindow.h"

namespace objmenu {

namespace {

QString qt(const std::string& codePageText) { return FieldString(codePageText); }

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

// A Latin letter, '_', '$' or a Cyrillic letter (Ё, ё, А..я) first, then those or digits.
bool IsIdentifier(const std::u16string& text)
{
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // Ё and ё lie outside the unbroken range А..я (0x0410 to 0x044F), so they are tested on
        // their own.
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$' ||
                            c == 0x0401 || c == 0x0451 || (c >= 0x0410 && c <= 0x044F);
        const bool digit = c >= u'0' && c <= u'9';
        // A digit is refused in first place: "x1" passes and "1x" does not. Dots and blanks fail
        // too, so a dotted name goes to the parser instead of the name lookup in Accept.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// Tries more and more digits until the text reads back as the same double. For 0.25 one digit does
// not read back and two give "0.25". Seventeen digits are enough for any finite double; a NaN
// never compares equal, so it runs through all the precisions.
std::string ShortestNumber(double value)
{
    char buffer[64];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value)
            break;
    }
    return buffer;
}

// The text shown when an object has no definition to show: its present value in the current unit
// system. An object that is no variable gives an empty text, and a variable without a current
// value counts as 0.
std::string ValueWithUnit(dmsPassport* object)
{
    dmsBaseVariable* variable = AsVariable(object);
    if (!variable)
        return {};
    double value = 0;
    if (!variable->CurrentValue(value))
        value = 0;
    const Unit unit = variable->VariableUnit();
    const double shown = unit.valueInCurrentSystem(value);
    std::string unitText;
    formatUnit(unit, unitText);
    // One blank is put before the unit below, so leading blanks from formatUnit are dropped first.
    while (!unitText.empty() && unitText.front() == ' ')
        unitText.erase(0, 1);
    // Only a NaN differs from itself: when the conversion gives one, the unconverted value is
    // shown.
    std::string text = ShortestNumber(shown == shown ? shown : value);
    if (!unitText.empty())
        text += " " + unitText;
    return text;
}

// Picks the text by the kind of object and falls back to the value when that text is empty. Accept
// calls this again and compares the result with the field to see whether the definition was
// edited, so the text must depend on the object alone.
std::string OpeningText(dmsPassport* object, vdExpression* expression)
{
    std::string text;
    dmsPassport* p0 = object->SlotCount() > 0 ? object->GetParamRaw(0) : nullptr;
    if (expression) {
        // An expression without an argument list does not use its stored text; the object's
        // reference text takes its place.
        text = expression->ArgumentList() ? expression->text : std::string();
        if (text.empty())
            text = object->GetRefText();
    } else if (object->MethodCode() == methodcode::REFERENCE && p0) {
        // An unnamed expression has no name to refer to, so its own text is shown; other targets
        // appear by their full dotted name.
        vdExpression* unnamedExpression = p0->IsUnnamed() ? ExpressionOf(p0) : nullptr;
        text = unnamedExpression ? unnamedExpression->text : FullDottedName(p0);
    } else if (object->MethodCode() == methodcode::DEFINE && p0 && AsVariable(p0)) {
        text = p0->GetRefText();
    }
    if (text.empty())
        text = ValueWithUnit(object);
    return text;
}

// Deletes the unnamed definition a reference or a definition no longer holds, with the unnamed objects only it
// used (users before what they use); whatever something else still uses stays.
void DeleteFormerDefinition(dmsObjectStore& store, dmsPassport* former)
{
    // The caller's pointer may be to an object that is already gone, so the graph must still know
    // it as live before it is followed any further.
    if (!former || !former->IsUnnamed() || !store.dependencyGraph.IsLive(former))
        return;
    std::vector<dmsPassport*> made{former};
    // Goes by index because the vector grows inside the loop, which would invalidate iterators.
    // Newly added parts are searched in turn, so parts of parts are collected too, and the find
    // keeps each one from entering twice.
    for (std::size_t i = 0; i < made.size(); ++i)
        if (const auto* links = store.dependencyGraph.DependenciesOf(made[i]))
            for (dmsPassport* part : *links)
                if (part && part->IsUnnamed() && !part->IsInternal() &&
                    std::find(made.begin(), made.end(), part) == made.end())
                    made.push_back(part);
    // Each removal restarts the scan, since it can free an object that was passed over. If A uses
    // B, B is skipped while A still depends on it; once A is deleted, the next scan can take B. A
    // scan that removes nothing ends the loop, and what is left is still in use.
    for (bool progress = true; progress && !made.empty();) {
        progress = false;
        for (auto it = made.begin(); it != made.end(); ++it) {
            dmsPassport* object = *it;
            const bool live = store.dependencyGraph.IsLive(object);
            if (live && (object->HasUsers() || !store.dependencyGraph.DependentsOf(object).empty()))
                continue;
            // An object that is no longer live, or is live but not listed, only leaves the work
            // list and is not deleted here.
            if (live && object->IsListed())
                store.DeleteObject(object);
            made.erase(it);
            progress = true;
            break;
        }
    }
}

// Runs before list ordinals are read for comparison, so that they match the present order of the
// list.
void Renumber()
{
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
}

}  // namespace

// Decides by what the object is made of: whatever holds an expression qualifies unless its type is
// FUNCTION, then the two reference classes, then a scalar made by DEFINE. The const_cast is there
// because ExpressionOf takes a non-const pointer.
bool HasExpressionDialog(const dmsPassport* object)
{
    if (!object)
        return false;
    if (ExpressionOf(const_cast<dmsPassport*>(object)))
        return object->TypeCode() != typecode::FUNCTION;
    if (dynamic_cast<const dmsSensorRef*>(object) || dynamic_cast<const dmsScalarRef*>(object))
        return true;
    return dynamic_cast<const dmsScalar*>(object) && object->MethodCode() == methodcode::DEFINE;
}

// The request lives on this stack frame while the dialog keeps a reference to it. That holds
// because the runner returns only after the dialog has been destroyed.
bool EditExpressionObject(dmsPassport* object)
{
    ObjectEditRequest request;
    request.object = object;
    return RunObjectEditDialog(
        request, [](ObjectEditRequest& r) -> QDialog* { return new ExpressionDialog(r, vdFrameWindow::instance()); });
}

ExpressionDialog::ExpressionDialog(ObjectEditRequest& request, QWidget* parent)
    : ObjectEditorDialog(parent, Escape::Ignored), request_(request), object_(request.object)
{
    // The mass-inertia expression has a dialog kind of its own.
    const char* kind = dynamic_cast<dmsMIPExpression*>(object_) ? "MIPEXPRESSION" : "EXPRESSION";
    setObjectName(kind);
    setWindowFlag(Qt::Tool, true);
    expression_ = ExpressionOf(object_);
    comment_ = object_->Caption();
    param0_ = object_->SlotCount() > 0 ? object_->GetParamRaw(0) : nullptr;
    wasParameter_ = object_->IsAssemblyParameter();
    // The copy is made before anything can be edited, so Cancel can assign it back. Without an
    // argument list there is no snapshot, and Cancel relies on param0_ alone.
    if (expression_ && expression_->ArgumentList()) {
        snapshot_ = new dmsExpression(object_->TypeCode());
        snapshot_->expression.Assign(*expression_);
    }

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](int id, const char* text) { return AddEditToolButton(this, bar, id, text); };
    QPushButton* ok = button(300, "OK");
    QPushButton* cancel = button(301, "Отмена");
    QPushButton* comment = button(101, "Комментарий");
    QPushButton* units = button(106, "[ ]");
    QPushButton* functions = button(104, "f(x)");
    QPushButton* select = button(107, "…()");
    QPushButton* unused = button(103, "…");
    unused->setEnabled(false);
    parameter_ = AddParameterToggle(this, bar, "c102");
    bar->addStretch();
    layout->addLayout(bar);
    name_ = AddNameRow(this, layout, "c200", 0);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("c201");
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font;
    font.setFamilies(
        {QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    editor_->setFont(font);
    layout->addWidget(editor_, 1);
    InstallUnitMenu(editor_);
    resize(560, 240);
    // Comes after resize so that the first dialog of this kind records its opening size as the
    // minimum.
    ApplyEditDialogSizing(this, kind);

    // The name, or a fresh one for an unnamed object (then no name is remembered for Cancel).
    dmsObjectStore* store = dmsObjectStore::Current();
    hadName_ = !object_->IsUnnamed();
    if (hadName_) {
        name_at_opening_ = object_->GetName();
        name_->setText(qt(name_at_opening_));
    } else if (store && store->Root()) {
        name_->setText(qt(store->MakeUniqueName(store->Root()->GetNameTable(), object_->TypeCode())));
    }
    const std::string text = OpeningText(object_, expression_);
    editor_->setPlainText(qt(text));
    editor_->moveCursor(QTextCursor::End);
    parameter_->setChecked(wasParameter_);

    // One failed condition makes the whole dialog read-only, among them a '~' anywhere in the
    // opening text. OK then closes without a change, and picks are refused.
    const bool editable = text.find('~') == std::string::npos && RootLetsEdit(object_) && !object_->IsInternal() &&
                          !IsModelFixedOrRunning();
    readOnly_ = !editable;
    if (readOnly_) {
        name_->setReadOnly(true);
        editor_->setReadOnly(true);
        parameter_->setEnabled(false);
        units->setEnabled(false);
        functions->setEnabled(false);
        select->setEnabled(false);
    }
    // An object that is not modifiable keeps its name, yet its definition may still be edited.
    if (!object_->IsModifiable())
        name_->setReadOnly(true);
    const dmsDictionary* d = dmsDictionary::Instance();
    setWindowTitle(qt((d ? d->GetTypeKeyword(object_->TypeCode()) : std::string()) + " ") +
                   QString::fromUtf8("Выражение"));

    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(comment, &QPushButton::clicked, this, [this] { EditObjectComment(object_); });
    connect(units, &QPushButton::clicked, this, [this] {
        PlainTextField field(editor_);
        ShowUnitMenu(editor_, field, editor_->viewport()->mapToGlobal(editor_->cursorRect().bottomLeft()));
    });
    connect(functions, &QPushButton::clicked, this, [this] {
        PlainTextField field(editor_);
        ShowStandardFunctionChooser(editor_, field,
                                    editor_->viewport()->mapToGlobal(editor_->cursorRect().bottomLeft()));
    });
    connect(select, &QPushButton::clicked, this, [this] {
        // A function defined before the edited object, in its call form.
        Renumber();
        PlainTextField field(editor_);
        ShowSelectObjectDialog(field, typecode::FUNCTION, false, object_->ListOrdinal(), true, this);
    });
    connect(parameter_, &QCheckBox::toggled, this, [this](bool on) {
        // Switched off, the object leaves its model's formal parameters at once; switched on, at OK.
        if (!on && object_->IsAssemblyParameter())
            object_->Unbind();
    });

    // From here on the dialog receives broadcasts through OnBroadcast; the destructor takes it off
    // again, so that the shell does not call a deleted window.
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, objectName().toStdString());
    Renumber();
    Send(6039, object_->TypeCode(), object_->ListOrdinal());
    editor_->setFocus();
}

ExpressionDialog::~ExpressionDialog()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    if (snapshot_) {
        // The list in the snapshot's slot belongs to this dialog. The slot is emptied before the
        // list is deleted, so the snapshot is not left pointing at freed memory.
        dmsPassport* list = snapshot_->SlotCount() > 0 ? snapshot_->GetParamRaw(0) : nullptr;
        if (list)
            snapshot_->SetParam(0, nullptr);
        delete list;
        delete snapshot_;
    }
}

// The result is stored before the dialog goes, because the runner reads it once the dialog is
// destroyed. deleteLater puts the deletion off until control is back in the event loop, as this
// runs inside the dialog's own button handlers. finished_ makes a second Accept or Cancel do
// nothing.
void ExpressionDialog::Finish(bool changed)
{
    finished_ = true;
    request_.result = changed ? 1 : 0;
    hide();
    deleteLater();
}

void ExpressionDialog::ClearMarks() { editor_->setExtraSelections({}); }

// Line and column count from 1. For "a + foo" at column 5, start is 4 and end runs to 7, so "foo"
// turns red.
void ExpressionDialog::MarkError(int line, int column)
{
    marked_ = {line, column};
    QTextBlock block = editor_->document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        block = editor_->document()->lastBlock();
    const QString text = block.text();
    int start = std::clamp(column - 1, 0, std::max(0, int(text.size()) - 1));
    int end = start;
    while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == '_' || text[end] == '$'))
        ++end;
    // At an operator or a bracket no word follows, so one character is marked. On an empty line
    // the end stays at 0 and nothing is marked.
    if (end == start)
        end = std::min<int>(start + 1, text.size());
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(block);
    mark.cursor.setPosition(block.position() + start);
    mark.cursor.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    mark.format.setForeground(Qt::red);
    editor_->setExtraSelections({mark});
}

// Makes a reference object to stand between the edited object and a named target. A type without a
// case here gives null, and so does a failed update; Accept then parses the text instead.
dmsPassport* ExpressionDialog::MakeReference(dmsPassport* target)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    dmsPassport* reference = nullptr;
    switch (object_->TypeCode()) {
    case typecode::SENSOR: reference = new dmsSensorRef(); break;
    case typecode::SCALAR: reference = new dmsScalarRef(); break;
    case typecode::dmsMIC: reference = CreateModelObject(typecode::dmsMIC, methodcode::REFERENCE); break;
    default: return nullptr;
    }
    if (!reference || !store)
        return nullptr;
    // The edited object will use the reference, so the reference has to come before it in the
    // list.
    if (object_->IsListed())
        store->objectList.InsertBefore(object_, reference);
    else
        store->objectList.Insert(reference);
    dmsPassport* owner = object_->GetOwner() ? object_->GetOwner() : store->Root();
    if (owner)
        owner->AddChild(reference, false, true);
    reference->SetParam(0, target);
    const std::uint64_t before = messageCount();
    if (!reference->Update()) {
        // The messages of the failed update are dropped: the caller goes on to parse the same
        // text, and that attempt reports its own errors.
        truncateMessages(before);
        store->DeleteObject(reference);
        return nullptr;
    }
    return reference;
}

// Attaches a definition in one of two ways. When both sides hold an expression and the new one is
// unnamed, its content is copied into the edited object and the temporary definition is deleted.
// Otherwise slot 0 is pointed at the definition. A failed update in the second way leaves the slot
// as set, and Cancel puts the old one back.
bool ExpressionDialog::ApplyDefinition(dmsPassport* definition, const std::string& text)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    vdExpression* parsed = ExpressionOf(definition);
    if (expression_ && parsed && definition->IsUnnamed()) {
        expression_->Assign(*parsed);
        definition->Update();
        if (store)
            store->DeleteObject(definition);
        object_->UpdateDependencies();
        object_->Update();
        return true;
    }
    object_->SetParam(0, definition);
    object_->UpdateDependencies();
    if (!object_->Update())
        return false;
    if (expression_) {
        // The object now takes its value from slot 0, so the old expression content goes and only
        // the typed text is kept.
        expression_->Clear();
        expression_->text = text;
    }
    return true;
}

// True means the dialog is finishing; false leaves it open for another try. Steps run from
// parameter state to name to definition, and a later failure does not undo the earlier ones.
bool ExpressionDialog::Accept()
{
    if (finished_)
        return true;
    if (readOnly_) {
        Finish(false);
        return true;
    }
    ClearMarks();
    marked_ = {0, 0};
    bool changed = object_->Caption() != comment_;
    // The formal-parameter state: switched on for an object that was none declares it one.
    if (parameter_->isChecked() && !wasParameter_ && !object_->IsAssemblyParameter()) {
        if (!object_->DeclareParameter(true)) {
            flushMessages();
            return false;
        }
        changed = true;
    } else if (!parameter_->isChecked() && wasParameter_) {
        // The check box handler has already unbound the object, so only the change is noted here.
        changed = true;
    }
    if (!ApplyNameFromText(CodePageText(name_->text()), object_, changed)) {
        flushMessages();
        return false;
    }
    const std::string text = CodePageText(editor_->toPlainText());
    // The text the dialog opened with is no new definition, for a reference or a definition too: read again, it
    // would only add another copy of what the object already holds.
    if (!text.empty() && text == OpeningText(object_, expression_)) {
        if (changed)
            MarkProjectModified(true);
        Finish(changed);
        return true;
    }
    Renumber();
    const int ordinal = object_->ListOrdinal();
    if (text.empty()) {
        logError(4, 3);
        flushMessages();
        return false;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    const dmsDictionary* d = dmsDictionary::Instance();
    dmsPassport* definition = nullptr;
    if (IsIdentifier(editor_->toPlainText().toStdU16String())) {
        dmsPassport* named = store->FindByName(text);
        // A bare name counts only if its object is listed ahead of the edited one and has a
        // fitting type, which keeps an object from being defined by itself or by a later one. With
        // ordinal 12, a target at 7 is taken and one at 15 goes to the parser. A negative ordinal
        // skips the order test.
        if (named && named != object_ && named->IsListed() && (ordinal < 0 || named->ListOrdinal() < ordinal) && d &&
            d->IsCompatible(object_->TypeCode(), named->TypeCode(), named)) {
            if (object_->MethodCode() == methodcode::REFERENCE) {
                // A reference refers to the named object itself, as the model text reads it: a reference to a
                // reference would open next time under no name. The same object again is no change.
                if (object_->SlotCount() > 0 && object_->GetParamRaw(0) == named) {
                    if (changed)
                        MarkProjectModified(true);
                    Finish(changed);
                    return true;
                }
                definition = named;
            } else {
                definition = MakeReference(named);
            }
        }
    }
    if (!definition) {
        int line = 0;
        int column = 0;
        // The edited object's ordinal and owner go along with the text. On failure, line and
        // column tell MarkError where to point.
        definition = ParseInModel(object_->TypeCode(), ordinal, text, line, column,
                                  object_->GetOwner() ? object_->GetOwner() : store->Root(), -1);
        if (!definition) {
            flushMessages();
            MarkError(line, column);
            return false;
        }
    }
    // A scalar accepts only a definition of update level 0.
    if (object_->TypeCode() == typecode::SCALAR && definition->UpdateLevel() != 0) {
        logErrorArg(26, 98, FullDottedName(object_));
        flushMessages();
        MarkError(1, 1);
        // The rejected definition is deleted only if nothing else can need it: it must be unnamed
        // and without users, and must not be the one the object had at opening.
        if (definition->IsUnnamed() && !definition->HasUsers() && definition != param0_)
            store->DeleteObject(definition);
        return false;
    }
    if (!ApplyDefinition(definition, text)) {
        flushMessages();
        MarkError(1, 1);
        return false;
    }
    // Verification applies to listed objects while the model is not fixed. If it fails, the new
    // definition stays attached until another OK or Cancel.
    if (object_->IsListed() && !store->IsFixed() && !store->VerifyChangedObject(object_, true)) {
        flushMessages();
        return false;
    }
    // The old definition goes only after each check has passed, since until then Cancel may have
    // to put it back into slot 0.
    if (!expression_ && param0_ && object_->GetParamRaw(0) != param0_)
        DeleteFormerDefinition(*store, param0_);
    MarkProjectModified(true);
    Finish(true);
    return true;
}

// Undoes what earlier failed OKs left behind, in order: definition, name, parameter state. If no
// OK was tried, slot 0 still equals param0_ and nothing counts as restored.
void ExpressionDialog::Cancel()
{
    if (finished_)
        return;
    dmsObjectStore* store = dmsObjectStore::Current();
    bool restored = false;
    dmsPassport* present = object_->SlotCount() > 0 ? object_->GetParamRaw(0) : nullptr;
    if (snapshot_ && expression_) {
        if (present != param0_)
            object_->SetParam(0, param0_);
        // The content is assigned back even if slot 0 did not change, as ApplyDefinition may have
        // overwritten the expression in place.
        expression_->Assign(snapshot_->expression);
        object_->UpdateDependencies();
        object_->Update();
        restored = present != param0_;
    } else if (present != param0_ && object_->SlotCount() > 0) {
        object_->SetParam(0, param0_);
        object_->UpdateDependencies();
        object_->Update();
        if (expression_)
            expression_->text = param0_ ? param0_->GetRefText() : std::string();
        if (store && object_->IsListed())
            store->VerifyChangedObject(object_, false);
        restored = true;
    }
    // A reference made by the failed OK that nobody uses any more goes again.
    if (restored && present && present != param0_ && present->IsUnnamed() && !present->HasUsers() && store)
        store->DeleteObject(present);
    // An object that was unnamed at opening has no remembered name, so a name it got from a failed
    // OK is not taken back here.
    if (hadName_ && object_->GetName() != name_at_opening_)
        object_->Rename(name_at_opening_);
    if (wasParameter_ && !object_->IsAssemblyParameter())
        object_->DeclareParameter(false);
    else if (!wasParameter_ && object_->IsAssemblyParameter())
        object_->Unbind();
    dmsPassport* object = object_;
    // The comment is edited through its own command and is not undone by Cancel, so a different
    // comment still counts as a change.
    Finish(object_->Caption() != comment_);
    if (restored)
        Send(6051, 0, reinterpret_cast<std::intptr_t>(object));
}

// Puts an object picked in the project into the text at the cursor, replacing a selection. False
// means the pick was refused and the text is untouched.
bool ExpressionDialog::TakePick(dmsPassport* object)
{
    if (!object || readOnly_ || !name_->isEnabled() || object == object_)
        return false;
    Renumber();
    const int ordinal = object_->ListOrdinal();
    // A listed object may use only what stands ahead of it: with ordinal 5, a pick at 4 is taken
    // and one at 5 or later is refused. An object not yet listed has no such limit.
    if (ordinal >= 0 && (!object->IsListed() || object->ListOrdinal() >= ordinal))
        return false;
    std::string text;
    const int type = object->TypeCode();
    // An unnamed object of these two types cannot be referred to by name, so its own text is
    // inserted.
    if (object->IsUnnamed() && (type == 84 || type == 85))
        text = object->GetRefText();
    else
        text = ObjectReferenceText(object);
    PlainTextField field(editor_);
    field.ReplaceSelection(FieldString(text).toStdU16String());
    editor_->setFocus();
    return true;
}

void ExpressionDialog::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam)
{
    if (message == 6040)
        TakePick(reinterpret_cast<dmsPassport*>(lParam));
    else if (message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == object_ && !finished_) {
        // The edited object goes: the dialog closes and the runner no longer touches it.
        request_.object = nullptr;
        // Setting the request's object to null first is what sends the runner down its path for a
        // deleted object, where the pointer is no longer followed.
        Finish(false);
    } else if (ItsProjectCloses(message) && !finished_) {
        // The project closes and its objects go with it: so does the dialog, changing nothing.
        request_.object = nullptr;
        request_.projectClosed = true;
        Finish(false);
    }
}

}  // namespace objmenu
