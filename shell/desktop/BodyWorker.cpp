/*
 * Opening switches shared shell state over to the worker, and End switches it back whichever way
 * the dialog closes. In between, tree and list items carry raw object pointers, so a selected item
 * leads straight to its model object and through it to the body class. A picked object passes
 * through MayFix, LeaveFormerPlace, AddFixable and SettleOnBody in that order; the first two
 * refuse before the new body is touched, and the last takes the object off again if verification
 * fails. Selection in the list is kept in step with other windows through broadcast 6047, with a
 * flag that stops it from echoing.
 */
#include "shell/desktop/BodyWorker.h"

#include <QtWidgets>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "base/MessageLog.h"
#include "mechanics/bodies/dmsBody.h"
#include "model/core/CoreServices.h"
#include "model/core/DefaultObjects.h"
#include "model/core/EditingServices.h"
#include "model/core/IFixable.h"
#include "model/core/TypeCodes.h"
#include "model/core/assembly.h"
#include "model/core/dmsObjectStore.h"
#include "model/core/dmsPassport.h"
#include "model/vocabulary/dmsDictionary.h"
#include "base/TextCodec.h"
#include "shell/desktop/Desktop.h"
#include "shell/objmenu/DialogItems.h"
#include "shell/platform/FrameWindow.h"
#include "shell/platform/QtBridge.h"
#include "shell/vdManager_5s.h"

namespace vddesk {
namespace {

// The open dialog, or null. OpenBodyWorkerDialog sets it and End clears it; the pointer does not
// own the dialog, which goes through deleteLater or with its parent.
BodyWorkerDialog* g_worker = nullptr;

// Reads back the pointer that FillBodies or FillFixed stored as an integer under Qt::UserRole. The
// item does not own the object, and a null item (nothing current, nothing under the mouse) gives
// null.
dmsPassport* ItemObject(const QTreeWidgetItem* item)
{
    return item ? reinterpret_cast<dmsPassport*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

dmsPassport* ItemObject(const QListWidgetItem* item)
{
    return item ? reinterpret_cast<dmsPassport*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

// Goes through GetTarget, so the class of the target decides and not that of the object passed in.
// Null comes back for a null object as well as for a target of another class, and callers test for
// both at once.
dmsBodyClassic* AsBody(dmsPassport* object)
{
    return object ? dynamic_cast<dmsBodyClassic*>(object->GetTarget()) : nullptr;
}

// Every object under o, depth first in the order of the children.
std::vector<dmsPassport*> Descendants(const dmsPassport* o)
{
    // An explicit stack replaces recursion. Children are pushed in reverse so that the first is
    // popped first: for o with children a and c, where a holds b, the result is a, b, c. The
    // starting object itself is left out.
    std::vector<dmsPassport*> out;
    std::vector<const dmsPassport*> open{o};
    while (!open.empty()) {
        const dmsPassport* at = open.back();
        open.pop_back();
        if (at != o)
            out.push_back(const_cast<dmsPassport*>(at));
        const auto& children = at->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            open.push_back(*it);
    }
    return out;
}

void Show()
{
    if (vdShell_0E::Instance())
        showMessageBox(0, nullptr);
}

// Whether an object fixed on a body is listed (named, user-made, not bound from outside).
bool Listable(dmsPassport* o)
{
    return !o->IsVerified() && !o->IsUnnamed() && !o->IsInternal() && !o->HasExternalBinding();
}

}  // namespace

bool DetachFromBody(dmsPassport* object)
{
    IFixable* fixable = object ? object->GetFixable() : nullptr;
    if (!fixable || !fixable->body) {
        logErrorArg(4, 102, FullDottedName(object));
        return false;
    }
    // The call's outcome is read from the body pointer: if it is still set afterwards, the object
    // is still fixed and the failure is logged. Callers rely on this result before they go on to
    // change the list or the new body.
    fixable->DetachFromBody();
    if (fixable->body) {
        logErrorArg(4, 102, FullDottedName(object));
        return false;
    }
    return true;
}

BodyWorkerDialog* BodyWorkerDialog::Instance() { return g_worker; }

BodyWorkerDialog::BodyWorkerDialog() : QDialog(vd::window::frameWidget(), Qt::Tool)
{
    setObjectName(QStringLiteral("BODYWORKERALL"));
    setWindowTitle(QString::fromUtf8("Закрепление объектов на телах"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("c100"));
    tree_->setHeaderHidden(true);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("c101"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    row->addWidget(tree_);
    row->addWidget(list_);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    detach_ = new QPushButton(QString::fromUtf8("Открепить"), this);
    detach_->setObjectName(QStringLiteral("c102"));
    detach_->setToolTip(QString::fromUtf8("Открепить выбранные объекты от тела"));
    auto* close = new QPushButton(QString::fromUtf8("Закрыть"), this);
    close->setObjectName(QStringLiteral("c2"));
    buttons->addWidget(detach_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(460, 300);
    // The object menus: a right click on a body or a fixed object, Shift+F10 or the menu key in the list.
    tree_->viewport()->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    connect(detach_, &QPushButton::clicked, this, [this] { DetachSelected(); });
    connect(close, &QPushButton::clicked, this, [this] { End(); });
    // Any change of the current tree item, by the user or by SelectBody, refills the list, so the
    // list follows the selected body.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { FillFixed(); });
    // Tells other windows which object is selected, passing the dialog itself as wParam so that
    // OnBroadcast can recognise its own message. With several items selected only the first is
    // reported; an empty selection reports nothing.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (syncing_)
            return;
        const auto selected = list_->selectedItems();
        if (!selected.isEmpty())
            if (vdShell_0E* shell = vdShell_0E::Instance())
                shell->Broadcast(6047, reinterpret_cast<std::intptr_t>(this),
                                 reinterpret_cast<std::intptr_t>(ItemObject(selected.front())));
    });
}

BodyWorkerDialog::~BodyWorkerDialog()
{
    // Covers a dialog destroyed without having been closed, for instance together with its parent.
    // After an ordinary close End returns at once because of ended_.
    End();
    if (g_worker == this)
        g_worker = nullptr;
}

void BodyWorkerDialog::FillBodies()
{
    tree_->clear();
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !store->Root())
        return;
    // A root without a usable name is shown under a fallback word; the brackets are added around
    // either one.
    std::string rootName = FullDottedName(store->Root());
    if (rootName.empty() || rootName == "[*]")
        rootName = fromUtf8("модель");
    auto* root = new QTreeWidgetItem(tree_, QStringList(objmenu::FieldString("[" + rootName + "]")));
    root->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(store->Root())));
    std::vector<dmsPassport*> bodies;
    store->objectList.CollectByType(typecode::BODY, store->Root(), false, bodies);
    for (dmsPassport* body : bodies) {
        // The bodies are listed flat under the root item. Aliases, internal and unnamed objects
        // get no item, so SelectBody cannot find them.
        if (body->TypeCode() == typecode::DMS_ALIAS || body->IsInternal() || body->IsUnnamed())
            continue;
        auto* item = new QTreeWidgetItem(root, QStringList(objmenu::FieldString(FullDottedName(body))));
        item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(body)));
    }
    root->setExpanded(true);
}

void BodyWorkerDialog::FillFixed()
{
    list_->clear();
    dmsPassport* b = SelectedBody();
    dmsBodyClassic* body = AsBody(b);
    if (!body)
        return;
    for (IFixable* fixable : body->Fixables()) {
        dmsPassport* o = fixable->Owner();
        if (!o)
            continue;
        const int type = o->TypeCode();
        // These three types are listed without the Listable test; an object of another type must
        // pass it.
        const bool direct = type == typecode::REF_TO_ELEM || type == typecode::DMS_ALIAS || type == typecode::dmsSHELL;
        if (!direct && !Listable(o))
            continue;
        auto* item = new QListWidgetItem(objmenu::FieldString(FullDottedName(o)), list_);
        item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(o)));
    }
}

dmsPassport* BodyWorkerDialog::SelectedBody() const { return ItemObject(tree_->currentItem()); }

void BodyWorkerDialog::SelectBody(dmsPassport* body)
{
    // While syncing_ is set, the list's selection handler broadcasts nothing.
    syncing_ = true;
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (ItemObject(*it) == body) {
            tree_->setCurrentItem(*it);
            break;
        }
    syncing_ = false;
    // setCurrentItem emits no change when the item was already current, so the list is refilled
    // here in any case. If the body has no item, the former current item stays and its list is
    // refreshed.
    FillFixed();
}

bool BodyWorkerDialog::Pick(dmsPassport* p)
{
    if (!p || Desktop::Instance())
        return false;
    // p is the object as picked and t what it stands for; the two may differ. Checks on kind and
    // contents look at t, while p is what gets added to the body.
    dmsPassport* t = p->GetTarget();
    if (t->IsAssemblyParameter()) {
        logError(35, 2);
        flushMessages();
        return false;
    }
    dmsPassport* b = SelectedBody();
    if (!b)
        return false;
    dmsBodyClassic* body = AsBody(b);
    if (!body) {
        logErrorArg(0, 59, FullDottedName(b));
        flushMessages();
        return false;
    }
    // MayFix has to come first: it proves that both p and t have a fixable part, and the lines
    // below dereference ft without a test.
    if (!MayFix(p, b, *body))
        return false;
    IFixable* fp = p->GetFixable();
    IFixable* ft = t->GetFixable();
    // Read before LeaveFormerPlace, which may detach the object and so lose the former body.
    // SettleOnBody needs it to put the object back.
    dmsPassport* previous = ft->body;
    if (!LeaveFormerPlace(p, b, *body, previous))
        return false;
    if (!body->AddFixable(fp)) {
        flushMessages();
        return false;
    }
    return SettleOnBody(p, *body, previous);
}

bool BodyWorkerDialog::MayFix(dmsPassport* p, dmsPassport* b, dmsBodyClassic& body)
{
    dmsPassport* t = p->GetTarget();
    const dmsDictionary* d = dmsDictionary::Instance();
    IFixable* fp = p->GetFixable();
    IFixable* ft = t->GetFixable();
    // Without a dictionary the compatibility test is skipped and having both fixable parts is
    // enough.
    if (!fp || !ft || (d && !d->IsCompatible(typecode::ANY, t->TypeCode(), t))) {
        logErrorArgs2(0, 40, FullDottedName(b), FullDottedName(t));
        flushMessages();
        return false;
    }
    // Whatever the object carries goes onto the body with it: every named object under it must be a parameter
    // or fixable itself.
    if (!t->GetChildren().empty()) {
        // Without a dictionary nothing counts as a parameter, so each named, non-internal
        // descendant must then be fixable. The first one that fails is named in the message and
        // ends the check.
        for (dmsPassport* x : Descendants(t))
            if (!x->IsInternal() && !x->IsUnnamed() && !(d && d->IsParameterType(x->TypeCode())) && !x->GetFixable()) {
                logErrorArgs2(0, 40, FullDottedName(b), FullDottedName(x));
                flushMessages();
                return false;
            }
    }
    if (body.HoldsFixable(fp)) {
        logErrorArgs2(4, 85, FullDottedName(p), FullDottedName(b));
        Show();
        return false;
    }
    if (!MayBeReferenced(p, true, false)) {
        Show();
        return false;
    }
    return true;
}

bool BodyWorkerDialog::LeaveFormerPlace(dmsPassport* p, dmsPassport* b, dmsBodyClassic& body, dmsPassport* previous)
{
    dmsPassport* t = p->GetTarget();
    if (previous) {
        // The second comparison catches a former body whose object differs from b but whose target
        // is the very same body.
        if (previous == b || previous->GetTarget() == &body) {
            logErrorArgs2(4, 85, FullDottedName(t), FullDottedName(b));
            Show();
            return false;
        }
        // An alias under the object may tie it to the other body: it is not moved.
        if (t->SlotCount() > 0) {
            // Collects all the aliases before refusing, so that the message names them together,
            // as in "A, B".
            std::string names;
            for (dmsPassport* a : Descendants(t))
                if (a->TypeCode() == typecode::DMS_ALIAS)
                    names += (names.empty() ? "" : ", ") + FullDottedName(a);
            if (!names.empty()) {
                logErrorArgs2(5, 97, FullDottedName(t), names);
                Show();
                return false;
            }
        }
        // The logged message doubles as the question: lastMessageText reads it back for the
        // prompt, so nothing may be logged between these two calls. Up to the user's yes the
        // object has not been changed; a no and a failed detach end in the same refusal.
        logErrorArgs2(4, 46, FullDottedName(p), FullDottedName(previous));
        const bool yes = vdShell_0E::AskYesNo(lastMessageText(false));
        if (!yes || !DetachFromBody(p)) {
            logErrorArg(4, 9, FullDottedName(p));
            Show();
            return false;
        }
    } else if ((t->IsInternal() && (!t->GetOwner() || (t->GetOwner()->TypeCode() != typecode::OBJ_LIST &&
                                                       t->GetOwner()->TypeCode() != typecode::STRUCTURE))) ||
               (!t->IsInternal() && t->TypeCode() == typecode::DMS_ALIAS)) {
        // Reached only when the object is on no body. An internal object owned by a list or
        // structure passes, while one with no owner or another kind of owner is refused, as is a
        // non-internal alias.
        logErrorArg(4, 9, FullDottedName(p));
        Show();
        return false;
    }
    return true;
}

bool BodyWorkerDialog::SettleOnBody(dmsPassport* p, dmsBodyClassic& body, dmsPassport* previous)
{
    dmsPassport* t = p->GetTarget();
    // Runs after AddFixable because the object has to be verified in its new place. The cycle
    // check is made only if Verify succeeds.
    if (t->Verify() && CheckNoUserCycle(t)) {
        if (vdManager_5s* manager = vdManager_5s::Current())
            manager->SetModified(true);
        FillFixed();
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->Broadcast(6038, 0, reinterpret_cast<std::intptr_t>(p));
        flushMessages();
        return true;
    }
    // The object goes back where it was.
    body.RemoveFixable(p->GetFixable(), true);
    if (auto* back = AsBody(previous)) {
        back->AddFixable(t->GetFixable());
        back->Verify();
    }
    flushMessages();
    return false;
}

void BodyWorkerDialog::DetachSelected()
{
    // Going backwards keeps the rows still to be visited in place when one is removed: with rows 1
    // and 3 selected, taking 3 leaves row 1 where it was.
    for (int i = list_->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = list_->item(i);
        if (!item->isSelected())
            continue;
        dmsPassport* o = ItemObject(item);
        // The first failure stops the loop. Objects detached before it stay detached and are
        // already gone from the list.
        if (!DetachFromBody(o)) {
            flushMessages();
            break;
        }
        if (vdManager_5s* manager = vdManager_5s::Current())
            manager->SetModified(true);
        // Posted: the windows learn of it after the dialog is done (an object deleted meanwhile is dropped).
        if (vdShell_0E* shell = vdShell_0E::Instance())
            shell->BroadcastPost(6038, 0, o);
        // takeItem hands the item over to the caller, so it must be deleted here. The object
        // pointer was read from it beforehand.
        delete list_->takeItem(i);
    }
    if (vdManager_5s* manager = vdManager_5s::Current())
        manager->SetModified(true);
}

void BodyWorkerDialog::OnBroadcast(unsigned message, std::intptr_t wParam, std::intptr_t lParam)
{
    switch (message) {
    case 6040: Pick(reinterpret_cast<dmsPassport*>(lParam)); return;
    case 6047: {
        // The dialog's own report comes back here; acting on it would clear a multiple selection
        // and leave just the reported object selected.
        if (wParam == reinterpret_cast<std::intptr_t>(this))
            return;
        // The flag keeps clearSelection and setSelected from sending 6047 again in answer to
        // another window's message. An object that is not in the list leaves nothing selected.
        syncing_ = true;
        list_->clearSelection();
        for (int i = 0; i < list_->count(); ++i)
            if (reinterpret_cast<std::intptr_t>(ItemObject(list_->item(i))) == lParam)
                list_->item(i)->setSelected(true);
        syncing_ = false;
        return;
    }
    case 6025:
    case 6028: End(); return;
    default: return;
    }
}

void BodyWorkerDialog::End()
{
    if (ended_)
        return;
    // Set before the broadcasts below, so that a listener which closes the dialog again, or the
    // later destructor, does not lower the open count a second time.
    ended_ = true;
    if (g_worker == this)
        g_worker = nullptr;
    BodyWorkerOpenCount() -= 1;
    SetModalFlag(false);
    DisableEditCommands(false);
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        // Taken off the listeners first, so the broadcasts that follow do not come back to a
        // dialog that is ending.
        shell->RemoveBroadcastListener(this);
        shell->Broadcast(6039, 1, -1);
        shell->EnableCommandIfAvailable(1413);
        shell->Broadcast(6050, 0, 0);
    }
    EnableNewObjectCommand(true);
    hide();
    // End can run inside the dialog's own event handlers or OnBroadcast, so deletion waits for the
    // event loop; deleting here would destroy the object while its methods are still running.
    deleteLater();
}

bool BodyWorkerDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto selectedObject = [this] {
        const auto selected = list_->selectedItems();
        return selected.isEmpty() ? nullptr : ItemObject(selected.front());
    };
    dmsPassport* object = nullptr;
    if (event->type() == QEvent::ContextMenu) {
        // The position is relative to the watched widget. For the two viewports that is what
        // itemAt expects; an event sent to the list itself has no such item position, so the
        // selection is used instead.
        const QPoint at = static_cast<QContextMenuEvent*>(event)->pos();
        if (watched == tree_->viewport())
            object = ItemObject(tree_->itemAt(at));
        else if (watched == list_->viewport())
            object = ItemObject(list_->itemAt(at));
        else if (watched == list_)
            object = selectedObject();
        else
            return QDialog::eventFilter(watched, event);
    } else if (event->type() == QEvent::KeyPress && watched == list_ &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_F10 &&
               (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier)) {
        object = selectedObject();
    } else {
        return QDialog::eventFilter(watched, event);
    }
    if (object)
        ShowObjectMenu(object, "bodyWorker");
    // The event is consumed even when no object was found, so a right click on empty space opens
    // no menu and goes no further.
    return true;
}

void BodyWorkerDialog::closeEvent(QCloseEvent* event)
{
    event->accept();
    End();
}

void BodyWorkerDialog::keyPressEvent(QKeyEvent* event)
{
    // Handled here so that these keys go through End and give back the shared state, in place of
    // QDialog's own handling, which rejects the dialog or clicks a default button.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        End();
        return;
    }
    QDialog::keyPressEvent(event);
}

int OpenBodyWorkerDialog(dmsPassport* initObject)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    // All refusals come before any shared state is changed, so they need no undoing. The answer is
    // 0 in these cases too; callers can tell from Instance() whether a dialog is open.
    if (!vdManager_5s::Current() || !store || !store->Root() || BodyWorkerOpenCount() != 0)
        return 0;
    // The model is fixed: the dialog would close at once, and nothing is changed.
    if (store->IsFixed())
        return 0;
    auto* dialog = new BodyWorkerDialog();
    g_worker = dialog;
    // From here on each switch has its counterpart in End: modal flag, edit commands, open count,
    // command 1413 and the new-object command. A switch added here needs one there as well.
    SetModalFlag(true);
    DisableEditCommands(true);
    BodyWorkerOpenCount() += 1;
    // The tree must be filled before SelectBody, which searches its items.
    dialog->FillBodies();
    if (initObject)
        dialog->SelectBody(initObject);
    if (vdShell_0E* shell = vdShell_0E::Instance()) {
        shell->AddModelessWindow(dialog, "BodyWorker");
        shell->DisableCommand(1413);
    }
    EnableNewObjectCommand(false);
    dialog->show();
    if (vdFrameWindow* frame = vdFrameWindow::instance())
        if (QMdiArea* mdi = frame->mdiClient()) {
            // Puts the dialog in the lower left corner of the MDI area. With that corner at y =
            // 800 and a dialog 330 high, its top goes to 470. This follows show() because
            // frameGeometry does not count the window frame before the window is shown.
            const QPoint corner = mdi->mapToGlobal(QPoint(0, mdi->height()));
            dialog->move(corner.x(), corner.y() - dialog->frameGeometry().height());
        }
    return 0;
}

bool MayBeWorkedOn(dmsPassport* body) { return AsBody(body) != nullptr; }

}  // namespace vddesk
