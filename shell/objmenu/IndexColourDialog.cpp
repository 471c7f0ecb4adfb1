/*
 * Edits a colour given by a palette index, which the colour holds as a value object in its
 * parameter slot 0. EditIndexColour admits a colour whose slot is empty or holds a plain value,
 * runs the dialog modally, then lists a new colour and broadcasts the change. The dialog does not
 * change the present value object: OK puts a new one in the slot and keeps the old one until the
 * change is verified. Between a refused OK and the next OK or Cancel, made_ holds the new value,
 * so that it can be reused, replaced or taken out.
 */
#include "shell/objmenu/IndexColourDialog.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/MessageLog.h"
#include "base/TextCodec.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogControls.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/PaletteSwatches.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/platform/ResourceLibrary.h"
#include "shell/vdShell_0E.h"

namespace objmenu {

namespace {

bool Editable(dmsPassport* colour) { return RootLetsEdit(colour) && !IsModelFixedOrRunning(); }

}  // namespace

// The index is the value cut towards zero: 7.9 gives 7 and -3.5 gives -3. A missing, unevaluable
// or non-finite value gives 0. The limits come before the cast because converting a double outside
// the range of int is undefined.
int ColourIndexOf(dmsPassport* colour)
{
    dmsBaseVariable* variable = colour && colour->SlotCount() > 0 ? AsVariable(colour->GetParamRaw(0)) : nullptr;
    double value = 0;
    if (!variable || !variable->CurrentValue(value) || !std::isfinite(value))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(value), -1e9, 1e9));
}

IndexColourDialog::IndexColourDialog(dmsPassport* colour, QWidget* parent) : QDialog(parent), colour_(colour)
{
    setObjectName("dmsChooseColor");
    setWindowTitle(QString::fromUtf8("Цвет"));
    // An index outside the palette is not limited here, only in Choose: a colour with 250 keeps
    // 250 unless a cell is picked, and OK then sees no change of index.
    index_ = opening_ = ColourIndexOf(colour);
    valueAtOpening_ = colour->SlotCount() > 0 ? colour->GetParamRaw(0) : nullptr;
    comment_ = colour->Caption();
    wasParameter_ = colour->IsAssemblyParameter();

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    QPushButton* ok = AddEditToolButton(this, bar, 212, "OK");
    QPushButton* cancel = AddEditToolButton(this, bar, 213, "Отмена");
    QPushButton* comment = AddEditToolButton(this, bar, 211, "Комментарий");
    parameter_ = AddParameterToggle(this, bar, "c214");
    if (const auto tip = vdwin::resourceLibrary().String(EditToolTipId(214)))
        parameter_->setToolTip(QString::fromStdString(toUtf8(*tip)));
    bar->addStretch();
    layout->addLayout(bar);
    name_ = AddNameRow(this, layout, "c100", 1);
    layout->addLayout(MakePaletteGrid(this, [this](int i) { Choose(i); }));
    auto* previewRow = new QHBoxLayout;
    preview_ = MakePalettePreview(this, index_);
    previewRow->addWidget(preview_, 1);
    shown_ = new QLabel(QString::number(index_), this);
    shown_->setObjectName("c215");
    shown_->setMinimumWidth(30);
    previewRow->addWidget(shown_);
    layout->addLayout(previewRow);

    dmsObjectStore* store = dmsObjectStore::Current();
    // For an unnamed colour name_at_opening_ stays empty, which tells reject that there is no name
    // to go back to.
    if (!colour->IsUnnamed()) {
        name_at_opening_ = colour->GetName();
        name_->setText(FieldString(name_at_opening_));
    } else if (store && store->Root()) {
        name_->setText(FieldString(store->MakeUniqueName(store->Root()->GetNameTable(), typecode::dmsCOLOR)));
    }
    parameter_->setEnabled(Editable(colour));
    parameter_->setChecked(wasParameter_);

    connect(ok, &QPushButton::clicked, this, &IndexColourDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &IndexColourDialog::reject);
    connect(comment, &QPushButton::clicked, this, [this] { EditObjectComment(colour_); });
    connect(parameter_, &QCheckBox::toggled, this, [this](bool on) {
        // Switched off, the object leaves its model's formal parameters at once; switched on, at OK.
        if (!on && colour_->IsAssemblyParameter())
            colour_->Unbind();
    });
}

void IndexColourDialog::Choose(int index)
{
    index_ = std::clamp(index, 0, 99);
    shown_->setText(QString::number(index_));
    preview_->SetColour(PaletteColor(nullptr, index_));
}

// A refused step returns with the dialog open and the earlier steps still applied, so a later OK
// has to build on them and reject has to undo them.
void IndexColourDialog::accept()
{
    if (!Editable(colour_)) {
        done(0);
        return;
    }
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store)
        return;
    bool changed = false;
    if (!ApplyNameFromText(CodePageText(name_->text()), colour_, changed))
        return;  // the rename's message is shown; the dialog stays
    if (wasParameter_ && !parameter_->isChecked()) {
        changed = true;
    } else if (!wasParameter_ && parameter_->isChecked() && !colour_->IsAssemblyParameter()) {
        if (colour_->IsUnnamed()) {
            logError(35, 1);
            flushMessages();
            return;
        }
        if (!colour_->DeclareParameter(true)) {
            flushMessages();
            return;
        }
        changed = true;
    }
    if (index_ != opening_) {
        changed = true;
        // Say the index was 1 and OK with 5 was refused: OK again with 5 reuses the value made
        // then, 7 makes another and deletes the first, and 1 leads to the branch below.
        if (!made_ || madeIndex_ != index_)
            PutIndexValue(index_);
    } else if (made_) {
        // Back at the index of opening after a refused OK: the colour takes its own value again.
        RestoreOpeningValue();
    }
    if (colour_->Caption() != comment_)
        changed = true;
    if (!changed) {
        done(0);
        return;
    }
    if (colour_->IsListed() && !store->VerifyChangedObject(colour_, true)) {
        flushMessages();
        return;
    }
    // The value the index replaced was the colour's own: nothing else can reach it any more.
    if (made_ && valueAtOpening_ && valueAtOpening_->IsUnnamed() && !valueAtOpening_->HasUsers())
        store->DeleteObject(valueAtOpening_);
    // The new value now belongs to the colour for good. With made_ left set, RestoreOpeningValue
    // could put the old value back after its deletion; that value had to last until the check
    // passed for the same restore.
    made_ = nullptr;
    valueAtOpening_ = colour_->GetParamRaw(0);
    opening_ = index_;
    MarkProjectModified(true);
    done(QDialog::Accepted);
}

// Makes a new value object instead of changing the present one, so other users of that one are
// untouched and it can be put back.
void IndexColourDialog::PutIndexValue(int index)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    auto* value = new dmsValue(index);
    if (dmsPassport* root = store->Root())
        root->AddChild(value, false, true);
    // The value has to be unnamed: accept deletes a replaced value only if it has no name.
    value->ClearName(false);
    value->SetValue(index);
    value->SetText(std::to_string(index));
    value->Update();
    if (colour_->IsListed())
        store->objectList.InsertBefore(colour_, value);
    else
        store->objectList.Insert(value);
    // The colour is switched before the earlier value is deleted, so its slot does not point to a
    // deleted object.
    colour_->SetParam(0, value);
    colour_->Update();
    // A value made at an earlier OK that was refused is this dialog's own: it goes.
    if (made_)
        store->DeleteObject(made_);
    made_ = value;
    madeIndex_ = index;
}

void IndexColourDialog::RestoreOpeningValue()
{
    if (!made_)
        return;
    // Slot first, then deletion, as in PutIndexValue. The value of opening still exists here,
    // since accept deletes it only when it goes on to clear made_.
    colour_->SetParam(0, valueAtOpening_);
    colour_->Update();
    if (dmsObjectStore* store = dmsObjectStore::Current())
        store->DeleteObject(made_);
    made_ = nullptr;
}

void IndexColourDialog::reject()
{
    // An index that an OK put in before it was refused goes again: the colour keeps the value it had.
    RestoreOpeningValue();
    if (!name_at_opening_.empty() && colour_->GetName() != name_at_opening_)
        colour_->Rename(name_at_opening_);
    // Unticking took effect at once, so the colour is declared a parameter again. In the other
    // case a refused OK had declared it, and that is taken back.
    if (wasParameter_ && !colour_->IsAssemblyParameter())
        colour_->DeclareParameter(false);
    else if (!wasParameter_ && parameter_->isChecked() && colour_->IsAssemblyParameter())
        colour_->Unbind();
    done(0);
}

bool RunIndexColourDialog(dmsPassport* colour, QWidget* owner)
{
    if (!colour)
        return false;
    IndexColourDialog dialog(colour, owner ? owner : vdFrameWindow::instance());
    return vdwin::runModal(dialog) == QDialog::Accepted;
}

// Through handled the caller learns whether the colour was dealt with here: false leaves it to
// another editor, true with a false result means there is no change to report.
bool EditIndexColour(dmsPassport* colour, bool& handled)
{
    handled = false;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!colour || !store || colour->SlotCount() < 1)
        return false;
    const bool isNew = !colour->IsListed();
    dmsPassport* index = colour->GetParamRaw(0);
    // An index given otherwise than by a plain value is edited in the object editor; a colour without an
    // index yet (a new one) gets one.
    if (index && !dynamic_cast<dmsValue*>(index))
        return false;
    handled = true;
    dmsPassport* root = store->Root();
    if (isNew && root && !colour->GetOwner())
        root->AddChild(colour, false, true);  // named in the root model's name table
    // A colour without an index starts at 1, with an unnamed value made for it; the pointer is
    // kept so that a cancelled dialog can take it out.
    dmsValue* made = nullptr;
    if (!index) {
        made = new dmsValue(1);
        made->SetText("1");
        if (root)
            root->AddChild(made, false, true);
        made->ClearName(false);
        made->Update();
        if (colour->IsListed())
            store->objectList.InsertBefore(colour, made);
        else
            store->objectList.Insert(made);
        colour->SetParam(0, made);
        colour->Update();
    } else {
        double value = 0;
        dmsBaseVariable* variable = AsVariable(index);
        if (!variable || !variable->CurrentValue(value))
            return false;  // an index that cannot be evaluated
    }
    SetModalFlag(true);
    const bool changed = RunIndexColourDialog(colour);
    SetModalFlag(false);
    if (!changed) {
        // The pointer is looked at only when the dialog reports no change: after an OK with
        // another index, accept may have deleted the value. The slot is emptied before the
        // deletion.
        if (made && colour->GetParamRaw(0) == made) {
            colour->SetParam(0, nullptr);
            store->DeleteObject(made);
        }
        return false;
    }
    if (colour->IsInternal())
        colour->ClearInternal();
    // A new colour enters the list only after an OK, and before the broadcast, so that listeners
    // find it there.
    if (isNew) {
        store->objectList.Insert(colour);
        if (root && !colour->GetOwner())
            root->AddChild(colour, false, true);
    }
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(colour));
    return true;
}

}  // namespace objmenu
