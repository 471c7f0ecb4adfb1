// Where the desktop places an object that is not yet in the model list, so that the order of definition
// stays valid.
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

bool Desktop::PlaceObject(dmsPassport* o, bool changed, bool fromInput)
{
    dmsObjectStore* store = dmsObjectStore::Current();
    if (!store || !o)
        return false;
    if (o->IsListed())
        return true;  // it stays where it is
    Renumber();
    EditEntry* p = Top();
    auto isParameterOf = [o](const dmsPassport* x) {
        for (int i = 0; i < o->SlotCount(); ++i)
            if (o->GetParamRaw(i) == x)
                return true;
        return false;
    };
    // The touched anchor: the first list met in a list parameter that is not a parameter of the object; the
    // limit anchor: the object that bounds the references, unless the object refers to it or is it.
    dmsPassport* a = nullptr;
    for (dmsPassport* x : touched_)
        if (x != o && IsLive(x) && x->IsListed() && !isParameterOf(x)) {
            a = x;
            break;
        }
    dmsPassport* b = IsLive(referenceLimit_) && referenceLimit_->IsListed() && !isParameterOf(referenceLimit_)
                         ? referenceLimit_
                         : nullptr;
    if (o == referenceLimit_) {
        referenceLimit_ = nullptr;
        b = nullptr;
    }
    auto before = [store](dmsPassport* anchor, dmsPassport* x) { store->objectList.InsertBefore(anchor, x); };
    // Without a better anchor: before the first listed object of the stack (what the object is given to comes
    // after it), else at the store's insertion anchor, else at the end.
    auto atAnchor = [this, store, before](dmsPassport* x) {
        dmsPassport* anchor = nullptr;
        for (auto it = stack_.rbegin(); it != stack_.rend() && !anchor; ++it)
            if ((*it)->object->IsListed() && (*it)->object != x)
                anchor = (*it)->object;
        if (!anchor)
            anchor = store->objectList.InsertionAnchor();
        if (anchor && anchor->IsListed())
            before(anchor, x);
        else
            store->objectList.Append(x);
    };
    dmsList* list = nullptr;
    if (p)
        list = p->object->TypeCode() == typecode::LIST ? dynamic_cast<dmsList*>(p->object) : HeldList(*p, p->current);
    if (!p) {
        dmsPassport* anchor = store->objectList.InsertionAnchor();
        if (anchor && anchor->IsListed())
            before(anchor, o);
        else
            store->objectList.Append(o);
    } else if (list && list != o) {
        // An element goes just before its list, which is placed first when it is not listed yet.
        if (!list->IsListed()) {
            if (p->object != list && p->object->IsListed())
                before(p->object, list);
            else if (b)
                before(b, list);
            else
                atAnchor(list);
        }
        before(list, o);
    } else {
        // Order numbers; a missing object (-1) never stands in the way.
        const int op = Ordinal(p->object);
        const int oa = Ordinal(a);
        const int ob = Ordinal(b);
        auto notAfter = [](int x, int y) { return x < 0 || y < 0 || x <= y; };
        if (a && notAfter(oa, op) && notAfter(oa, ob)) {
            before(a, o);
        } else {
            dmsPassport* limit = b && (op < 0 || op >= ob) ? b : nullptr;
            if (!fromInput && limit)
                before(limit, o);
            else if (fromInput && p->object->IsListed() && p->object != o)
                before(p->object, o);
            else if (limit)
                before(limit, o);
            else
                atAnchor(o);
        }
    }
    if (p && changed && !store->IsFixed())
        SetModified();
    if (!o->GetOwner())
        PlaceInRootChildren(*store, o);
    return true;
}

bool Desktop::AddToDesktop(dmsPassport* object, bool changed)
{
    if (!object)
        return false;
    if (EditEntry* t = Top())
        if (std::find(t->made.begin(), t->made.end(), object) == t->made.end())
            t->made.push_back(object);
    if (!PlaceObject(object, changed, false))
        return false;
    if (changed && object->IsListed()) {
        Send(6038, AsParam(this), AsParam(object));
        SetModified();
    }
    return true;
}

}  // namespace vddesk
