// The desktop's free entry points and queries for the rest of the interface, and its installation into
// the frame.
#include "shell/desktop/Desktop.h"
#include "shell/desktop/DesktopSupport.h"

#include <QtWidgets>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/MessageLog.h"
#include "model/values/ModelValues.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/language/ObjectFactory.h"
#include "model/language/dmsSymbolTF.h"
#include "model/language/saFile.h"
#include "model/lists/dmsEnumList.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/variables/dmsBaseVariable.h"
#include "model/vocabulary/dmsDictionary.h"
#include "project/ProjectFilePath.h"
#include "shell/bars/FramePanels.h"
#include "shell/bars/TypeBar.h"
#include "shell/MessageArgs.h"
#include "shell/platform/FrameCommandDispatch.h"
#include "shell/platform/FrameMessages.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/WindowedStart.h"
#include "shell/desktop/BodyWorker.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/objmenu/ObjectCommands.h"
#include "shell/objmenu/ObjectPopupMenu.h"
#include "shell/objmenu/PictureMenu.h"
#include "shell/objmenu/PointDialog.h"
#include "shell/objmenu/QtTextField.h"
#include "shell/objmenu/SmallDialogs.h"
#include "shell/platform/QtBridge.h"
#include "shell/tree/ObjectNames.h"
#include "shell/desktop/UnitSelector.h"
#include "shell/tree/ReferenceBook.h"
#include "shell/vdManager_5s.h"

namespace vddesk {

// ---------------------------------------------------------------- free entry points and queries

void EditInDesktop(dmsPassport* object)
{
    if (!object || BodyWorkerOpenCount() > 0)
        return;
    Desktop* desktop = Desktop::Open();
    if (!desktop)
        return;
    if (desktop->Top()) {
        // An object already open is not opened a second time from elsewhere.
        if (desktop->Contains(object)) {
            logError(4, 1);
            ShowLastMessage();
        }
        return;
    }
    desktop->PushEditItem(MakeEntry(object, false), true);
    desktop->SelectParameter(0);
}

bool EditObject(dmsPassport* object)
{
    if (!object)
        return false;
    object->Edit();
    return true;
}

void CreateObjectOfType(int type, int method)
{
    if (!CanCreateObjects())
        return;
    const dmsDictionary* d = Dict();
    if (method <= 0 && d)
        method = DefaultClass(type);
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !d)
        return;
    // Every object the class refers to must exist in the model first.
    const int declared = std::max(0, d->GetDeclaredParamCount(type, method));
    for (int i = 0; i < declared; ++i) {
        const int kind = d->GetParamKind(type, method, i);
        const int r = d->GetParamRefType(type, method, i);
        if (kind != 4 || r <= 1)
            continue;
        bool found = false;
        for (dmsPassport* x : store->objectList.Objects())
            if (!x->IsVerified() && d->IsCompatible(r, x->TypeCode(), x)) {
                found = true;
                break;
            }
        if (!found) {
            logErrorArgs3(4, 55, d->GetTypeKeyword(type), d->GetClassKeyword(type, method), d->GetTypeKeyword(r));
            ShowLastMessage();
            if (Desktop::Instance() && !Desktop::Instance()->Top())
                Desktop::Close();
            Send(6039, r, -1);
            return;
        }
    }
    // A text made for the object being edited is typed (or joined) in the desktop as other classes are; only a
    // file's name is made by choosing the file.
    const bool fileName = method == methodcode::VOIDdms || method == methodcode::TYPE1 || method == methodcode::TYPE2;
    const bool forParameter = Desktop::Instance() && Desktop::Instance()->Top();
    if (type == typecode::ASSEMBLY || (type == typecode::STRING && (fileName || !forParameter)) ||
        d->EditsOnCreation(type, method)) {
        // Models, file names and the classes with an edit dialog of their own are made by the store's
        // new-object operation (a file to choose, the class's dialog); the desktop gets no entry. While an
        // object listed in the model is being edited, what the dialog refers to must come before it.
        Desktop* desktop = Desktop::Instance();
        const bool limit = desktop && desktop->SetReferenceLimitToTop();
        dmsPassport* made = NewObject(*store, type, method);
        if ((desktop = Desktop::Instance())) {
            if (limit)
                desktop->ClearReferenceLimit();
            if (!desktop->isEnabled())
                desktop->setEnabled(true);
            // A file's name chosen for the selected parameter goes into it; a choice cancelled leaves the
            // parameter as it was.
            if (made && type == typecode::STRING && desktop->Top()) {
                const auto* text = dynamic_cast<const dmsString*>(made);
                if (text && !text->Text().empty())
                    desktop->TakeObject(made, 0);
                else
                    store->DeleteObject(made);
            }
        }
        return;
    }
    Desktop* desktop = Desktop::Open();
    if (desktop)
        desktop->NewObjectOfType(type, method);
}

dmsPassport* LastObject()
{
    Desktop* d = Desktop::Instance();
    return d && d->Top() ? d->Top()->object : nullptr;
}

int DesktopObjectType()
{
    if (Desktop* d = Desktop::Instance())
        return d->ExpectedParameterType();
    return vdbars::InstalledTypeBar() ? vdbars::InstalledTypeBar()->CurrentType() : typecode::ANY;
}

bool DesktopAccepts(const dmsPassport* object)
{
    Desktop* d = Desktop::Instance();
    const EditEntry* top = d ? d->Top() : nullptr;
    if (!top || !object || object == top->object)
        return false;
    if (!object->IsUnnamed() || object->TypeCode() != typecode::STRING)
        return true;
    return std::find(top->params.begin(), top->params.end(), object) == top->params.end();
}

std::vector<dmsPassport*> DesktopObjectsFromLast()
{
    std::vector<dmsPassport*> objects;
    if (Desktop* d = Desktop::Instance())
        for (auto it = d->Stack().rbegin(); it != d->Stack().rend(); ++it)
            objects.push_back((*it)->object);
    return objects;
}

bool DesktopContains(const dmsPassport* object)
{
    Desktop* d = Desktop::Instance();
    return d && d->Contains(object);
}

bool DesktopBottomIs(int type)
{
    Desktop* d = Desktop::Instance();
    return d && !d->Stack().empty() && d->Stack().front()->object->TypeCode() == type;
}

bool IsItemEditable(const EditEntry& entry)
{
    dmsPassport* o = entry.object;
    if (!o)
        return false;
    if (IsModelFixedOrRunning())
        return !o->IsListed();
    if (o->IsVerified() || o->IsInternal() || !BelongsToCurrentModel(o))
        return false;
    // The test-project state of the project manager is not kept by this program: the "__test_project"
    // string of the root is never held back.
    return true;
}

bool IsRootAssemblyParameter(const EditEntry& entry)
{
    dmsPassport* o = entry.object;
    assembly* model = o ? o->GetAssembly(false) : nullptr;
    return model && model != Root() && model->GetOwner() == Root() && model->IsFormalParameter(o);
}

bool HasDefaultObjectMenu()
{
    Desktop* d = Desktop::Instance();
    EditEntry* t = d ? d->Top() : nullptr;
    if (!t || t->current < 0 || t->current >= t->SlotCount())
        return false;
    dmsPassport* o = t->object;
    if (t->bindingMode)
        return IsRootAssemblyParameter(*t) && o->Partner();
    if ((!IsItemEditable(*t) && !IsRootAssemblyParameter(*t)) || o->TypeCode() == typecode::LIST)
        return false;
    dmsPassport* v = t->params[t->current];
    if (!v || v->TypeCode() == typecode::LIST)
        return false;
    // Key parameters only, holding an object that is not internal or has a name.
    return t->current >= DeclaredCount(o) && (!v->IsInternal() || !v->IsUnnamed());
}

void SetDefaultObjectMenu(DefaultObjectMenu menu) { defaultObjectMenu() = std::move(menu); }

void SetObjectMenu(ObjectMenu menu) { objectMenu() = std::move(menu); }

void ShowObjectMenu(dmsPassport* object, const std::string& context)
{
    if (object && objectMenu())
        objectMenu()(object, context);
}

void SetTextDialog(TextDialog dialog) { textDialog() = std::move(dialog); }

bool CreateFlagInDesktop(int value)
{
    const bool existed = Desktop::Instance() != nullptr;
    Desktop* desktop = Desktop::Open();
    if (!desktop)
        return false;
    if (!desktop->Top()) {
        // Nothing is being edited: there is no parameter to take the flag.
        if (!existed)
            Desktop::Close();
        return false;
    }
    return desktop->NewFlag(value);
}

int ReferenceOrderLimit()
{
    Desktop* d = Desktop::Instance();
    return d ? d->ReferenceOrderLimit() : -1;
}

int ExpectedParameterType()
{
    Desktop* d = Desktop::Instance();
    if (d)
        return d->ExpectedParameterType();
    vdbars::TypeBar* bar = vdbars::InstalledTypeBar();
    return bar ? bar->CurrentType() : typecode::ANY;
}

dmsNameTable* CurrentNameTable()
{
    dmsPassport* root = Root();
    return root ? root->GetNameTable() : nullptr;
}

void HelpControlAtPoint(QWidget* window, const QPoint& global, QWidget* helpItem,
                        const std::function<void(int id)>& callback)
{
    if (!window || !callback)
        return;
    const QPoint local = window->mapFromGlobal(global);
    if (local.x() <= 0 || local.y() <= 0 || local.x() >= window->width() - 1 || local.y() >= window->height() - 1)
        return;  // strictly inside only
    auto idOf = [](const QWidget* w) {
        const QString name = w ? w->objectName() : QString();
        bool ok = false;
        const int id = name.startsWith('c') ? name.mid(1).toInt(&ok) : 0;
        return ok ? id : -1;
    };
    // The help item when it is the control under the point; else the window's own child there.
    QWidget* deepest = window->childAt(local);
    if (helpItem && helpItem == deepest) {
        callback(idOf(helpItem));
        return;
    }
    QWidget* child = deepest;
    while (child && child->parentWidget() != window)
        child = child->parentWidget();
    callback(child ? idOf(child) : -1);
}

namespace {

// The frame's request to open an object in the editor (6049, posted by the windows that show objects).
struct EditRequestListener : BroadcastListener {
    void OnBroadcast(unsigned message, std::intptr_t, std::intptr_t lParam) override
    {
        if (message != 6049)
            return;
        // An object that refers to another one asks which of the two to open.
        if (dmsPassport* object = EditRequestTarget(reinterpret_cast<dmsPassport*>(lParam)))
            EditInDesktop(object);
    }
};

void ListenForEditRequests()
{
    static EditRequestListener listener;
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->RemoveBroadcastListener(&listener);
        shell->AddModelessWindow(&listener, "dmsDesktopRequests");
    }
}

}  // namespace

void InstallDesktopCommands()
{
    ListenForEditRequests();
    AddFrameExtension([] { ListenForEditRequests(); });
    InstallFrameCommandHandler(1413, [](vdFrameWindow&) { OpenBodyWorkerDialog(nullptr); });
    // A new builder object through the desktop, unless the model comes from a file of a read-only kind.
    InstallFrameCommandHandler(1417, [](vdFrameWindow&) {
        const dmsObjectStore* store = dmsObjectStore::Current();
        const assembly* root = store ? store->Root() : nullptr;
        if (!root || (!root->sourcePath.empty() && ProjectFilePath(root->sourcePath).IsReadOnlyKind()))
            return;
        CreateObjectOfType(1805, 116);
    });
    // The units typed into the unit lists are remembered until the frame goes.
    static bool clearedAtShutdown = false;
    if (!clearedAtShutdown) {
        clearedAtShutdown = true;
        AddFrameShutdownStep([] { ClearUnitTextHistory(); });
    }
    objmenu::SetPointCellInput(&RunInlineInput);
    // The reference book's unit list shares the unit entry and the typed units of the object editor.
    vdtree::SetUnitEntryHooks({[](Unit& unit, QWidget* parent) {
                                   Unit typed;
                                   SelectUnitsDialog dialog(typed, parent);
                                   if (vdwin::runModal(dialog) != QDialog::Accepted)
                                       return false;
                                   unit = typed;
                                   return true;
                               },
                               []() -> std::vector<std::string>& { return UnitTextHistory(); },
                               []() -> int& { return LastUnitSelection(); }});
    DesktopHooks hooks;
    hooks.isOpen = [] { return Desktop::Instance() != nullptr; };
    hooks.add = [](dmsPassport* object, int) {
        Desktop* d = Desktop::Instance();
        return d && d->AddToDesktop(object, false);
    };
    hooks.contains = [](const dmsPassport* object) { return DesktopContains(object); };
    hooks.lastObject = [] { return LastObject(); };
    hooks.edit = [](dmsPassport* object) {
        if (BodyWorkerOpenCount() > 0)
            return true;
        EditInDesktop(object);
        // The caller waits until the editor has closed.
        while (Desktop::Instance())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        return true;
    };
    InstallDesktopHooks(std::move(hooks));
    // While a dialog holds the modal flag the desktop takes no input; it is enabled again when the flag clears.
    SetModalFlagObserver([](bool modal) {
        if (Desktop* desktop = Desktop::Instance())
            desktop->setEnabled(!modal);
    });
    // The object menus edit and create objects in the desktop; the desktop offers their default-object menu.
    objmenu::SetObjectEditor([](dmsPassport* object) { return EditObject(object); });
    objmenu::SetObjectCreator([](int type, int method) { CreateObjectOfType(type, method); });
    SetDefaultObjectMenu([](dmsPassport* object, int index) { objmenu::ShowDefaultValueMenu(object, index); });
    // The object menus: a right click in the desktop or the body worker opens an object's menu, their command
    // 10019 opens the body worker, and a flag value or a default object chosen while the desktop is open goes
    // into its selected parameter.
    SetObjectMenu(
        [](dmsPassport* object, const std::string& context) { objmenu::ShowObjectPopupMenu(object, context); });
    objmenu::SetCommandClassTest(10019, [](dmsPassport* object) { return MayBeWorkedOn(object); });
    objmenu::SetCommandSeam(10019, [](int, dmsPassport* object) {
        if (!object || object->TypeCode() != typecode::BODY)
            return false;
        OpenBodyWorkerDialog(object);
        return true;
    });
    objmenu::SetMenuAnchor([]() -> std::optional<QPoint> {
        Desktop* desktop = Desktop::Instance();
        if (!desktop || !desktop->isVisible())
            return std::nullopt;
        return desktop->SelectedCellPosition();
    });
    objmenu::SetDesktopFlagSink([](int value) {
        if (!Desktop::Instance())
            return false;
        CreateFlagInDesktop(value);
        return true;
    });
    objmenu::SetDesktopPickSink([](dmsPassport* object) {
        Desktop* desktop = Desktop::Instance();
        if (!desktop || !desktop->isEnabled())
            return false;
        desktop->TakeObject(object, 0);
        return true;
    });
    vdbars::SetNewObjectHandler([](int type) {
        if (Desktop* d = Desktop::Instance(); d && d->Top()) {
            d->CreateForParameter();
            return;
        }
        // The user chooses the class from the menu of the type's classes (a type of one class is made at once).
        objmenu::ShowObjectClassMenu(type, 0);
    });
}

}  // namespace vddesk
