/*
 * Runs the condition editor of an object in a nested event loop and settles the outcome once the
 * dialog is destroyed. EditBoolObject lends the dialog two local variables, through which it
 * reports a change or the loss of the object. Accept puts a new string object into slot 0 before
 * the object is checked, so a refused attempt stays there until another replaces it or Cancel
 * restores the opening string. The strings made are noted in made_, and the unused ones are
 * deleted when the dialog goes.
 */
#include "shell/objmenu/BoolObjDialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ObjectInsertion.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/ProgressWindow.h"

namespace objmenu {

namespace {

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

// A string object gives its text, another kind of object in slot 0 its value text, and a missing
// one an empty text. The dialog fills the editor from this and compares with it to detect an
// unchanged condition.
std::string ConditionOf(dmsPassport* object)
{
    dmsPassport* slot = object->SlotCount() > 0 ? object->GetParamRaw(0) : nullptr;
    if (auto* text = dynamic_cast<dmsString*>(slot))
        return text->Text();
    return slot ? slot->GetValueText() : std::string();
}

}  // namespace

bool EditBoolObject(dmsPassport* object)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store)
        return false;
    dmsPassport* anchor = store->objectList.InsertionAnchor();
    const bool listed = object->IsListed();
    // A new object has no condition yet, also when its maker listed it already.
    const bool existing = listed && object->SlotCount() > 0 && object->GetParamRaw(0);
    // The name stays: references to the object by its name must keep working.
    if (listed)
        store->objectList.Renumber();
    // Both settings are undone on each way out below, including the early one after the object was
    // lost.
    SetModalFlag(true);
    DisableEditCommands(true);
    const bool desktop = Frame().IsDesktopOpen();
    // The insertion anchor stands on the object while the dialog is open; the former anchor is put
    // back afterwards.
    if (!desktop && listed)
        store->objectList.SetInsertionAnchor(object);
    bool changed = false;
    BoolObjDialog::Gone gone = BoolObjDialog::Gone::No;
    {
        QPointer<BoolObjDialog> dialog = new BoolObjDialog(object, changed, vdFrameWindow::instance(), &gone);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QEventLoop loop;
        // The signal comes from the QObject base destructor, after ~BoolObjDialog has run, so the
        // unused strings are already dealt with when the loop ends. The variables changed and gone
        // must outlive the dialog, which writes to them until then.
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        dialog->show();
        loop.exec();
    }
    if (gone != BoolObjDialog::Gone::No) {
        // The object, or its whole project, went while the dialog was open: neither is touched again.
        SetModalFlag(false);
        DisableEditCommands(false);
        ResetProgressWindow();
        // The object is only compared as an address here. If the former anchor was the deleted
        // object itself, null is set instead of a dangling pointer. After a project has closed,
        // the store is not touched.
        if (gone == BoolObjDialog::Gone::Deleted && !desktop)
            store->objectList.SetInsertionAnchor(anchor == object ? nullptr : anchor);
        return false;
    }
    bool result = existing;
    if (!existing) {
        // A new object counts only with a condition in its slot and a successful Accept; after
        // Cancel it is not put into the list.
        result = object->SlotCount() > 0 && object->GetParamRaw(0) && changed;
        if (result && !object->IsListed())
            store->objectList.Insert(object);
    }
    SetModalFlag(false);
    DisableEditCommands(false);
    ResetProgressWindow();
    if (!desktop)
        store->objectList.SetInsertionAnchor(anchor);
    if (result && changed)
        Send(6038, 0, reinterpret_cast<std::intptr_t>(object));
    // For an object that had a condition at the start, Cancel leaves result true and changed
    // false: no 6038 is sent, yet the call returns true.
    return result && (changed || existing);
}

BoolObjDialog::BoolObjDialog(dmsPassport* object, bool& changed, QWidget* parent, Gone* gone)
    : ObjectEditorDialog(parent, Escape::Ignored), object_(object), changed_(changed), gone_(gone)
{
    setObjectName("BOOLOBJ");
    setWindowFlag(Qt::Tool, true);
    // Null for an object without a condition; Cancel then empties the slot again.
    opening_ = object->SlotCount() > 0 ? object->GetParamRaw(0) : nullptr;
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("c300");
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel->setObjectName("c301");
    auto* unused = new QPushButton(QString::fromUtf8("…"), this);
    unused->setObjectName("c103");
    unused->setEnabled(false);
    for (QPushButton* b : {ok, cancel, unused}) {
        // Enter can press an auto-default button in a dialog, so the property is switched off for
        // all three.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    bar->addStretch();
    layout->addLayout(bar);
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName("c201");
    QFont font;
    font.setFamilies(
        {QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(16);
    editor_->setFont(font);
    layout->addWidget(editor_, 1);
    InstallUnitMenu(editor_);
    editor_->setPlainText(FieldString(ConditionOf(object)));
    editor_->moveCursor(QTextCursor::End);
    // With a read-only editor, Accept just closes the dialog and changes nothing.
    editor_->setReadOnly(!RootLetsEdit(object) || object->IsInternal());
    setWindowTitle(QString::fromUtf8("Условие"));
    resize(520, 200);
    connect(ok, &QPushButton::clicked, this, [this] { Accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->AddModelessWindow(this, "BOOLOBJ");
    Send(6039, 1015, object->ListOrdinal());
    editor_->setFocus();
}

// IsLive is asked first, because a string may already be gone and HasUsers would read it. Suppose
// Update refuses a first string and a second is accepted: the first, once without users, is not in
// slot 0 and is deleted; the opening string is not in made_ and stays. After the object was lost
// made_ is empty, so object_ is not read.
BoolObjDialog::~BoolObjDialog()
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->RemoveBroadcastListener(this);
    // The strings made for refused or replaced conditions never reach the model text.
    if (dmsObjectStore* store = dmsObjectStore::Current())
        for (dmsPassport* made : made_)
            if (store->dependencyGraph.IsLive(made) && !made->HasUsers() && made != object_->GetParamRaw(0))
                store->DeleteObject(made);
}

// Deletion waits for the event loop; finished_ makes a second OK or Cancel arriving before it do
// nothing.
void BoolObjDialog::Finish()
{
    finished_ = true;
    hide();
    deleteLater();
}

// True means that the dialog is closing, false that it stays open for another attempt.
bool BoolObjDialog::Accept()
{
    if (finished_)
        return true;
    if (editor_->isReadOnly()) {
        Finish();
        return true;
    }
    const std::string text = CodePageText(editor_->toPlainText());
    if (text.empty()) {
        logError(4, 45);
        showMessageBox(0, this);
        return false;
    }
    // The slot must still hold the opening string. After a refused attempt it holds that attempt's
    // string, so typing the old text again makes a new string and runs the checks.
    if (opening_ && text == ConditionOf(object_) && object_->GetParamRaw(0) == opening_) {
        Finish();
        return true;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return false;
    auto* condition = new dmsStringDef();
    // The string is not in the store's list yet, so a refused one is simply deleted.
    if (!condition->SetText(text)) {
        delete condition;
        showMessageBox(0, this);
        return false;
    }
    // The string is placed ahead of an object already listed. An unlisted object is put into the
    // list later, by EditBoolObject.
    if (object_->IsListed())
        store->objectList.InsertBefore(object_, condition);
    else
        store->objectList.Insert(condition);
    if (dmsPassport* root = store->Root())
        root->AddChild(condition, false, true);
    // Noted before the checks that can refuse it, so the destructor finds it after a failure.
    made_.push_back(condition);
    object_->SetParam(0, condition);
    // A refusal leaves the new string in slot 0 and the dialog open.
    if (!object_->Update()) {
        showMessageBox(0, this);
        return false;
    }
    // Skipped for an object not yet listed and for a fixed store.
    if (object_->IsListed() && !store->IsFixed() && !store->VerifyChangedObject(object_, true)) {
        flushMessages();
        return false;
    }
    MarkProjectModified(true);
    changed_ = true;
    Finish();
    return true;
}

void BoolObjDialog::Cancel()
{
    if (finished_)
        return;
    // The slot differs only when Accept has tried another string. Update must follow, since the
    // object was last updated with that string.
    if (object_->SlotCount() > 0 && object_->GetParamRaw(0) != opening_) {
        object_->SetParam(0, opening_);
        object_->Update();
    }
    changed_ = false;
    Finish();
}

void BoolObjDialog::OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam)
{
    // The object deleted (the notice comes before it goes) or its project closed: the strings this dialog made
    // go now, while the store still has them, and the dialog closes without touching the object again.
    const bool deleted = message == 6033 && reinterpret_cast<dmsPassport*>(lParam) == object_;
    if (!finished_ && (deleted || ItsProjectCloses(message))) {
        // The object can still be read at this point, and the string in its slot is spared.
        // Emptying made_ afterwards keeps the destructor from reading object_ when it may be gone.
        if (dmsObjectStore* store = dmsObjectStore::Current())
            for (dmsPassport* made : made_)
                if (store->dependencyGraph.IsLive(made) && !made->HasUsers() && made != object_->GetParamRaw(0))
                    store->DeleteObject(made);
        made_.clear();
        changed_ = false;
        // Must be set before the dialog is destroyed: EditBoolObject reads it right after the loop
        // to take its early way out.
        if (gone_)
            *gone_ = deleted ? Gone::Deleted : Gone::ProjectClosed;
        Finish();
        return;
    }
    if (message != 6040 || editor_->isReadOnly())
        return;
    auto* object = reinterpret_cast<dmsPassport*>(lParam);
    // The object's own name is not written into its condition.
    if (!object || object == object_)
        return;
    const int type = object->TypeCode();
    const std::string text = (type == 84 || type == 85) ? object->GetRefText() : FullDottedName(object);
    PlainTextField field(editor_);
    field.ReplaceSelection(FieldString(text).toStdU16String());
}

}  // namespace objmenu
