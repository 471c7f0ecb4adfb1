/*
 * Lets the user edit a function as name, argument and body fields, and turns the fields back into
 * definition text that the model's parser reads. EditFunctionObject hands a request to the runner,
 * the constructor fills the fields, and Accept or Cancel ends through Finish, which writes the
 * answer into that request. A refused OK leaves the dialog open, possibly with the new name or
 * definition already in the object, so Cancel compares with the state taken at opening and puts it
 * back. Broadcasts can close the dialog early or bring objects picked elsewhere into its fields.
 */
#include "shell/objmenu/FunctionDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/values/ModelValues.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogControls.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/FunctionDefinition.h"
#include "shell/objmenu/ObjectInsertion.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/StandardFunctions.h"
#include "shell/platform/FrameWindow.h"

namespace objmenu {

namespace {

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

std::string DefinitionOf(dmsPassport* object)
{
    std::string text = object->GetValueText();
    // A new function has no definition yet: its reference text would be the "[*]" of an unnamed object,
    // which the name field would then show in place of a fresh name.
    if (text.empty() && object->IsUnnamed())
        return {};
    return text.empty() ? object->GetRefText() : text;
}

QFont Monospace()
{
    QFont font;
    font.setFamilies(
        {QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    return font;
}

}  // namespace

// The request is a local here and the dialog holds a reference to it, so nothing may write
// request_ once this function has returned; the finished_ checks guard against that.
bool EditFunctionObject(dmsPassport* function)
{
    ObjectEditRequest request;
    request.object = function;
    return RunObjectEditDialog(
        request, [](ObjectEditRequest& r) -> QDialog* { return new FunctionDialog(r, vdFrameWindow::instance()); });
}

FunctionDialog::FunctionDialog(ObjectEditRequest& request, QWidget* parent)
    : ObjectEditorDialog(parent, Escape::Cancels), request_(request), object_(request.object)
{
    setObjectName("FUNCTION_EXPRSN");
    setWindowFlag(Qt::Tool, true);
    comment_ = object_->Caption();
    opening_ = DefinitionOf(object_);
    hadName_ = !object_->IsUnnamed();
    if (hadName_)
        nameAtOpening_ = object_->GetName();

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](int id, const char* text) { return AddEditToolButton(this, bar, id, text); };
    QPushButton* ok = button(300, "OK");
    QPushButton* cancel = button(301, "Отмена");
    QPushButton* comment = button(101, "Комментарий");
    QPushButton* units = button(106, "[ ]");
    QPushButton* functions = button(104, "f(x)");
    bar->addStretch();
    layout->addLayout(bar);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("Имя:"), this), 0, 0);
    name_ = new QLineEdit(this);
    name_->setObjectName("c200");
    grid->addWidget(name_, 0, 1, 1, 5);
    grid->addWidget(new QLabel(QString::fromUtf8("Аргументы:"), this), 1, 0);
    for (int i = 0; i < 5; ++i) {
        arguments_[i] = new QLineEdit(this);
        arguments_[i]->setObjectName(QStringLiteral("c%1").arg(500 + i));
        arguments_[i]->setFont(Monospace());
        InstallUnitMenu(arguments_[i]);
        grid->addWidget(arguments_[i], 1, 1 + i);
    }
    layout->addLayout(grid);
    body_ = new QPlainTextEdit(this);
    body_->setObjectName("c201");
    body_->setFont(Monospace());
    InstallUnitMenu(body_);
    layout->addWidget(body_, 1);
    resize(640, 260);
    ApplyEditDialogSizing(this, "FUNCTION_EXPRSN");

    FunctionFields fields;
    // A new function's empty definition yields no name, so the name field gets one that is unique
    // in the root model's table.
    std::string fresh;
    if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->Root())
        fresh = store->MakeUniqueName(store->Root()->GetNameTable(), typecode::FUNCTION);
    ShowFunctionDefinition(opening_, fields, fresh);
    name_->setText(FieldString(fields.name));
    for (int i = 0; i < 5; ++i)
        arguments_[i]->setText(FieldString(fields.arguments[i]));
    body_->setPlainText(FieldString(fields.body));

    // Any one of these conditions makes the whole dialog read-only; OK then only closes it.
    readOnly_ = !RootLetsEdit(object_) || object_->IsInternal() || IsModelFixedOrRunning();
    if (readOnly_) {
        name_->setReadOnly(true);
        body_->setReadOnly(true);
        for (QLineEdit* a : arguments_)
            a->setReadOnly(true);
        units->setEnabled(false);
        functions->setEnabled(false);
    }
    // A function that cannot be modified keeps its name even when the arguments and the body stay
    // editable.
    if (!object_->IsModifiable())
        name_->setReadOnly(true);
    setWindowTitle(QString::fromUtf8("Функция"));
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(comment, &QPushButton::clicked, this, [this] { EditObjectComment(object_); });
    // The button must leave the focus where it is on a click, or no argument field would be found
    // and the menu would serve the body alone.
    connect(units, &QPushButton::clicked, this, [this] {
        // The focused argument field, else the body.
        for (QLineEdit* a : arguments_)
            if (a->hasFocus()) {
                LineEditField field(a);
                ShowUnitMenu(a, field, a->mapToGlobal(a->rect().bottomLeft()));
                return;
            }
        PlainTextField field(body_);
        ShowUnitMenu(body_, field, body_->viewport()->mapToGlobal(body_->cursorRect().bottomLeft()));
    });
    connect(functions, &QPushButton::clicked, this, [this] {
        PlainTextField field(body_);
        ShowStandardFunctionChooser(body_, field, body_->viewport()->mapToGlobal(body_->cursorRect().bottomLeft()));
    });
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "FUNCTION_EXPRSN");
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->objectList.Renumber();
    Send(6039, 1, object_->ListOrdinal());
    body_->setFocus();
}

FunctionDialog::~FunctionDialog()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
}

std::string FunctionDialog::Definition() const
{
    FunctionFields fields;
    fields.name = CodePageText(name_->text());
    for (int i = 0; i < 5; ++i)
        fields.arguments[i] = CodePageText(arguments_[i]->text());
    fields.body = CodePageText(body_->toPlainText());
    return ReadFunctionDefinition(fields);
}

// Reads the text as the function's definition: Accept passes the joined fields, Cancel the text of
// opening. On false both leave the dialog open.
bool FunctionDialog::Redefine(const std::string& text)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    dmsPassport* context = object_->GetAssembly(true);
    if (!context)
        context = store->Root();
    saSFile source(text);
    dmsSymbolTF reader(&source);
    dmsPassport* parsed = nullptr;
    try {
        parsed = reader.ParseDefinition(typecode::FUNCTION, context, object_);
    } catch (const dmsErrorTF& error) {
        ReportParseError(store, error, false);
        flushMessages();
        return false;
    }
    if (!parsed) {
        flushMessages();
        return false;
    }
    // The parser may hand back another object than the one edited. The edited one must stay, since
    // request_ and this dialog point to it, so it takes over the expression and the other is
    // deleted.
    if (parsed != object_) {
        vdExpression* mine = ExpressionOf(object_);
        vdExpression* theirs = ExpressionOf(parsed);
        if (mine && theirs)
            mine->Assign(*theirs);
        parsed->Update();
        store->DeleteObject(parsed);
    }
    if (!object_->Update()) {
        flushMessages();
        return false;
    }
    return true;
}

// The deletion is deferred because this runs inside the dialog's own slots and broadcast handler,
// which still use the object after the call.
void FunctionDialog::Finish(bool changed)
{
    finished_ = true;
    request_.result = changed ? 1 : 0;
    hide();
    deleteLater();
}

bool FunctionDialog::Accept()
{
    if (finished_)
        return true;
    if (readOnly_) {
        Finish(false);
        return true;
    }
    // A comment edited through its button is already in the object, so it shows only as a
    // difference from comment_.
    bool changed = object_->Caption() != comment_;
    const std::string text = Definition();
    // The opening text goes through the same split and join as the fields, so quoted stretches
    // that the split drops do not count as a change. A new function gives "()=" here, while its
    // name field holds a fresh name, say "f1", and gives "f1()="; OK therefore goes on to define
    // it.
    FunctionFields seen;
    ShowFunctionDefinition(opening_, seen, "");
    if (!changed && text == ReadFunctionDefinition(seen)) {
        Finish(false);
        return true;
    }
    // The name comes first and stays changed if a later step refuses; Cancel renames a function
    // that had a name.
    if (!ApplyNameFromText(CodePageText(name_->text()), object_, changed)) {
        flushMessages();
        return false;
    }
    // Kept over the reading and set again after the check, so the comment survives whatever the
    // reading does to the caption.
    const std::string comment = object_->Caption();
    if (!Redefine(text))
        return false;
    dmsObjectStore* store = dmsObjectStore::Current();
    // A refusal here comes after the new definition is in the object, which is why Cancel may have
    // a definition to restore.
    if (store && object_->IsListed() && !store->IsFixed() && !store->VerifyChangedObject(object_, true)) {
        flushMessages();
        return false;
    }
    object_->SetCaption(comment);
    MarkProjectModified(true);
    Finish(true);
    return true;
}

void FunctionDialog::Cancel()
{
    if (finished_)
        return;
    if (!RootLetsEdit(object_)) {
        Finish(false);
        return;
    }
    bool reread = false;
    // A function without a definition at opening has no text to go back to. When reading the old
    // text fails, the dialog stays open.
    if (!opening_.empty() && DefinitionOf(object_) != opening_) {
        if (!Redefine(opening_))
            return;
        if (dmsObjectStore* store = dmsObjectStore::Current(); store && object_->IsListed())
            store->VerifyChangedObject(object_, false);
        reread = true;
    }
    if (hadName_ && object_->GetName() != nameAtOpening_)
        object_->Rename(nameAtOpening_);
    dmsPassport* object = object_;
    // Finish comes before the notice, so a closing message set off by it finds the dialog finished
    // and leaves request_ alone.
    Finish(false);
    if (reread)
        Send(6051, 0, reinterpret_cast<std::intptr_t>(object));
}

void FunctionDialog::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam)
{
    // The edited function deleted (the notice comes before it goes), or its project closed: the dialog closes
    // without touching it again, and the runner leaves it alone too.
    const bool deleted = message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == object_;
    if (!finished_ && (deleted || ItsProjectCloses(message))) {
        request_.object = nullptr;
        request_.projectClosed = !deleted;
        Finish(false);
        return;
    }
    if (message != 6040 || readOnly_)
        return;
    auto* object = reinterpret_cast<dmsPassport*>(lParam);
    if (!object || object == object_)
        return;
    // Such a picked function serves as a template for the fields. The present arguments and the
    // typed name go in first, so an argument field its text does not reach, or a name it lacks,
    // keeps its value; the body is replaced in any case.
    if (object->IsUnnamed() && object->TypeCode() == typecode::FUNCTION && object->MethodCode() == 5) {
        FunctionFields fields;
        for (int i = 0; i < 5; ++i)
            fields.arguments[i] = CodePageText(arguments_[i]->text());
        ShowFunctionDefinition(object->GetRefText(), fields, CodePageText(name_->text()));
        name_->setText(FieldString(fields.name));
        for (int i = 0; i < 5; ++i)
            arguments_[i]->setText(FieldString(fields.arguments[i]));
        body_->setPlainText(FieldString(fields.body));
        return;
    }
    // Any other object goes into the body as a reference in place of the selection, even when an
    // argument field has the focus.
    PlainTextField field(body_);
    field.ReplaceSelection(FieldString(ObjectReferenceText(object)).toStdU16String());
}

}  // namespace objmenu
