#include "shell/objmenu/ValueEditDialogs.h"

#include "analysis/frequency/OmegaSpectrum.h"
#include "shell/objmenu/ScaleEditDialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>

#include <algorithm>
#include <string>

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/loading/ModelLoading.h"
#include "model/functions/dmsPieceLine.h"
#include "model/values/ModelValues.h"
#include "model/values/dmsBoolObj.h"
#include "model/values/dmsColor.h"
#include "model/values/dmsImage.h"
#include "shell/objmenu/BoolObjDialog.h"
#include "shell/objmenu/ColourChooser.h"
#include "shell/objmenu/CommandAvailability.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/objmenu/EditDialogRunner.h"
#include "shell/objmenu/ExpressionDialog.h"
#include "shell/objmenu/FunctionDialog.h"
#include "shell/objmenu/IndexColourDialog.h"
#include "shell/objmenu/PointDialog.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdShell_0E.h"

namespace objmenu {

namespace {

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

QColor Unpack(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// The chooser with the object's name panel under it: OK applies the name (and a new formal-parameter
// state) first, and a refused name keeps the chooser open.
class ObjectColourDialog : public QColorDialog {
public:
    ObjectColourDialog(dmsPassport* object, QWidget* owner) : QColorDialog(owner), object_(object)
    {
        setObjectName("ObjectColour");
        setOption(QColorDialog::DontUseNativeDialog);
        auto* panel = new QWidget(this);
        panel->setObjectName("OBJECTNAME");
        auto* row = new QHBoxLayout(panel);
        row->addWidget(new QLabel(QString::fromUtf8("Имя:"), panel));
        name_ = new QLineEdit(panel);
        name_->setObjectName("c700");
        row->addWidget(name_);
        parameter_ = new QCheckBox(QString::fromUtf8("Параметр агрегата"), panel);
        parameter_->setObjectName("c702");
        row->addWidget(parameter_);
        if (layout())
            layout()->addWidget(panel);
        hadName_ = !object->IsUnnamed();
        if (hadName_) {
            oldName_ = object->GetName();
            name_->setText(FieldString(oldName_));
        } else if (dmsObjectStore* store = dmsObjectStore::Current(); store && store->Root()) {
            name_->setText(FieldString(store->MakeUniqueName(store->Root()->GetNameTable(), typecode::dmsCOLOR)));
        }
        wasParameter_ = object->IsAssemblyParameter();
        parameter_->setChecked(wasParameter_);
        const bool editable = RootLetsEdit(object) && !IsModelFixedOrRunning();
        parameter_->setEnabled(editable);
        connect(parameter_, &QCheckBox::toggled, this, [this](bool on) {
            if (!on && object_->IsAssemblyParameter())
                object_->Unbind();
        });
    }
    QLineEdit* name() const { return name_; }

    void accept() override
    {
        if (RootLetsEdit(object_)) {
            bool changed = false;
            if (!ApplyNameFromText(CodePageText(name_->text()), object_, changed)) {
                flushMessages();
                return;
            }
            if (!wasParameter_ && parameter_->isChecked()) {
                if (object_->IsUnnamed()) {
                    logError(35, 1);
                    flushMessages();
                    return;
                }
                if (!object_->DeclareParameter(true)) {
                    flushMessages();
                    return;
                }
            }
        }
        QColorDialog::accept();
    }
    void reject() override
    {
        if (hadName_ && object_->GetName() != oldName_)
            object_->Rename(oldName_);
        if (wasParameter_ && !object_->IsAssemblyParameter())
            object_->DeclareParameter(false);
        else if (!wasParameter_ && object_->IsAssemblyParameter())
            object_->Unbind();
        QColorDialog::reject();
    }

private:
    dmsPassport* object_;
    QLineEdit* name_ = nullptr;
    QCheckBox* parameter_ = nullptr;
    std::string oldName_;
    bool hadName_ = false;
    bool wasParameter_ = false;
};

dmsValue* Component(dmsPassport* colour, int i) { return dynamic_cast<dmsValue*>(colour->GetParamRaw(i)); }

void SetComponent(dmsValue* value, int component)
{
    value->SetValue(component);
    value->SetText(std::to_string(component));
    value->Update();
}

bool OpenValueDialog(dmsPassport* object, bool& handled)
{
    handled = false;
    if (HasExpressionDialog(object)) {
        handled = true;
        DisableEditCommands(true);
        const bool changed = EditExpressionObject(object);
        DisableEditCommands(false);
        return changed;
    }
    if (dynamic_cast<dmsFuncExpression*>(object)) {
        handled = true;
        DisableEditCommands(true);
        const bool changed = EditFunctionObject(object);
        DisableEditCommands(false);
        return changed;
    }
    if (dynamic_cast<dmsPieceLineF*>(object)) {
        handled = true;
        return EditPieceLine(object);
    }
    if (dynamic_cast<dmsBoolObj*>(object)) {
        handled = true;
        return EditBoolObject(object);
    }
    if (object && object->TypeCode() == typecode::dmsCOLOR && object->MethodCode() == methodcode::COLOR_RGB &&
        dynamic_cast<dmsColorRGB*>(object)) {
        // A colour whose components are not plain values goes to the object editor.
        for (int i = 0; i < 3; ++i)
            if (object->GetParamRaw(i) && !Component(object, i))
                return false;
        handled = true;
        return EditRgbColour(object);
    }
    if (object && object->TypeCode() == typecode::dmsCOLOR && object->MethodCode() == methodcode::DEFINE &&
        dynamic_cast<dmsColorIndex*>(object))
        return EditIndexColour(object, handled);
    if (object && object->TypeCode() == typecode::OMEGA_SPECTRUM &&
        (object->MethodCode() == kLinearScaleMethod || object->MethodCode() == kLogarithmicScaleMethod)) {
        handled = true;
        return EditBandScale(object);
    }
    return false;
}

}  // namespace

void InstallValueEditDialogs() { SetValueEditDialog(&OpenValueDialog); }

bool EditRgbColour(dmsPassport* colour, QWidget* owner)
{
    auto* rgb = dynamic_cast<dmsColorRGB*>(colour);
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!rgb || !store)
        return false;
    const bool isNew = !colour->IsListed();
    const bool incomplete = !Component(colour, 0) || !Component(colour, 1) || !Component(colour, 2);
    dmsPassport* root = store->Root();
    if (isNew && root && !colour->GetOwner())
        root->AddChild(colour, false, true);  // named in the root model's name table
    dmsValue* made[3] = {nullptr, nullptr, nullptr};
    if (incomplete) {
        // The colour 1: red 1, green 0, blue 0.
        const int start[3] = {1, 0, 0};
        for (int i = 0; i < 3; ++i) {
            if (Component(colour, i))
                continue;
            auto* value = new dmsValue(start[i]);
            made[i] = value;
            value->SetText(std::to_string(start[i]));
            if (root)
                root->AddChild(value, false, true);
            store->objectList.Insert(value);
            colour->SetParam(i, value);
        }
        colour->Update();
    }
    if (!owner)
        owner = vdFrameWindow::instance();
    auto& custom = CustomColours();
    const int count = std::min<int>(QColorDialog::customCount(), static_cast<int>(custom.size()));
    for (int i = 0; i < count; ++i)
        QColorDialog::setCustomColor(i, Unpack(custom[i]));
    SetModalFlag(true);
    ObjectColourDialog dialog(colour, owner);
    dialog.setCurrentColor(Unpack(rgb->Colour()));
    const int answer = vdwin::runModal(dialog);
    SetModalFlag(false);
    for (int i = 0; i < count; ++i) {
        const QColor c = QColorDialog::customColor(i);
        custom[i] = std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
    }
    if (answer != QDialog::Accepted || !RootLetsEdit(colour) || store->IsFixed()) {
        // The values made for the opening go again: nothing else uses them.
        for (int i = 0; i < 3; ++i)
            if (made[i] && colour->GetParamRaw(i) == made[i]) {
                colour->SetParam(i, nullptr);
                store->DeleteObject(made[i]);
            }
        return false;
    }
    const QColor chosen = dialog.currentColor();
    const int parts[3] = {chosen.red(), chosen.green(), chosen.blue()};
    for (int i = 0; i < 3; ++i)
        if (dmsValue* value = Component(colour, i)) {
            SetComponent(value, parts[i]);
            if (value->IsInternal())
                value->ClearInternal();
            if (colour->IsListed()) {
                store->objectList.Remove(value);
                store->objectList.InsertBefore(colour, value);
            }
        }
    if (colour->IsInternal())
        colour->ClearInternal();
    if (isNew)
        store->objectList.Insert(colour);
    colour->Update();
    if (colour->IsListed())
        store->VerifyChangedObject(colour, false);
    MarkProjectModified(true);
    Send(6038, 0, reinterpret_cast<std::intptr_t>(colour));
    return true;
}

bool EditObjectColour(dmsPassport* object)
{
    if (!object || object->SlotCount() < 2)
        return false;
    dmsPassport* colour = object->GetParamRaw(object->SlotCount() - 2);
    return colour && colour->Edit();
}

bool NewColourObject(dmsPassport* object, int method)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store || object->SlotCount() < 2)
        return false;
    dmsPassport* colour = NewObject(*store, typecode::dmsCOLOR, method);
    if (!colour)
        return false;
    // A colour the store made without its values gets them in its own dialog; a cancelled one goes again.
    bool complete = true;
    for (int i = 0; i < colour->SlotCount(); ++i)
        complete = complete && colour->GetParamRaw(i);
    if (!complete && !colour->Edit()) {
        store->DeleteObject(colour);
        return false;
    }
    object->SetParam(object->SlotCount() - 2, colour);
    // The colour's values, then the colour, just before the object that uses it.
    const int parts = method == methodcode::DEFINE ? 1 : 3;
    for (int i = 0; i < parts && i < colour->SlotCount(); ++i)
        if (dmsPassport* part = colour->GetParamRaw(i)) {
            if (part->IsListed())
                store->objectList.Remove(part);
            store->objectList.InsertBefore(object, part);
        }
    if (colour->IsListed())
        store->objectList.Remove(colour);
    store->objectList.InsertBefore(object, colour);
    store->VerifyChangedObject(object, false);
    if (dmsImage* image = object->AsImage())
        image->RefreshColor();
    Send(6038, 0, reinterpret_cast<std::intptr_t>(colour));
    return true;
}

}  // namespace objmenu
