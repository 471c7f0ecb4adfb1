/*
 * Runs one edit dialog from start to finish while the caller waits, then puts the shared editing
 * state back. RunObjectEditDialog saves the insertion anchor, sets the modal flag, greys the
 * commands and sits in an event loop until the dialog is destroyed. The dialog reports back
 * through the request: a null object means it is gone, result 1 means a change. Each way out after
 * the flags are set clears them again.
 */
#include "shell/objmenu/EditDialogRunner.h"

#include <QDialog>
#include <QEventLoop>
#include <QPointer>

#include "model/core/CoreServices.h"
#include "model/core/EditingServices.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/ProgressWindow.h"
#include "shell/vdManager_5s.h"
#include "shell/vdShell_0E.h"

namespace objmenu {

namespace {

// A QPointer turns null by itself when the dialog is deleted, so CurrentEditDialog never hands out
// a dangling pointer.
QPointer<QDialog>& Current()
{
    static QPointer<QDialog> dialog;
    return dialog;
}

void Send(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    if (vdShell_0E* shell = vdShell_0E::Instance())
        shell->Broadcast(message, wParam, lParam);
}

bool DesktopOpen() { return Frame().IsDesktopOpen(); }

}  // namespace

QDialog* CurrentEditDialog() { return Current().data(); }

void MarkProjectModified(bool flag)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (store && store->IsFixed())
        return;
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(flag);
}

bool RunObjectEditDialog(ObjectEditRequest& request, const EditDialogMaker& make)
{
    dmsPassport* object = request.object;
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!object || !store || !make)
        return false;
    const bool listed = object->IsListed();
    request.result = 0;
    dmsPassport* anchor = store->objectList.InsertionAnchor();
    SetModalFlag(true);
    DisableEditCommands(true);
    if (listed) {
        dmsPassport* before = object;
        // With method code 115 and slot 0 filled, the anchor is the slot's object instead of the
        // edited one.
        if (object->MethodCode() == 115 && object->GetParamRaw(0))
            before = object->GetParamRaw(0);
        store->objectList.SetInsertionAnchor(before);
    }
    QPointer<QDialog> dialog = make(request);
    if (dialog) {
        Current() = dialog;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setModal(false);
        QEventLoop loop;
        // The loop waits for destruction, not for hiding: a dialog that only hides itself must
        // also delete itself, or this call does not return.
        QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        dialog->show();
        loop.exec();
        Current() = nullptr;
    }
    if (!request.object) {
        // The object was deleted while its dialog was open, or its whole project was closed.
        SetModalFlag(false);
        DisableEditCommands(false);
        ResetProgressWindow();
        // The store pointer taken at the start must not be used on this path.
        if (request.projectClosed) {
            request.result = 0;
            return false;
        }
        // The saved anchor may be the deleted object itself. Only the addresses are compared, and
        // a match becomes null.
        store->objectList.SetInsertionAnchor(anchor == object ? nullptr : anchor);
        Send(6039, 1, -1);
        request.result = 0;
        return false;
    }
    // IsListed is asked again because the object may have entered the list while the dialog was
    // open.
    if (!listed && request.result == 1 && !object->IsListed())
        store->objectList.Insert(object);
    SetModalFlag(false);
    DisableEditCommands(false);
    ResetProgressWindow();
    const bool desktop = DesktopOpen();
    const std::intptr_t kind = desktop ? object->TypeCode() : 1;
    if (request.result != 1) {
        // With the desktop open, an anchor that was moved elsewhere during the dialog is left
        // where it is.
        if (listed && (!desktop || store->objectList.InsertionAnchor() == object))
            store->objectList.SetInsertionAnchor(anchor);
        Send(6039, kind, -1);
        request.result = 0;
        return false;
    }
    request.result = 0;
    store->objectList.SetInsertionAnchor(anchor);
    Send(6039, kind, -1);
    Send(6038, 0, reinterpret_cast<std::intptr_t>(object));
    return true;
}

}  // namespace objmenu
