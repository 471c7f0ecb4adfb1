#include "PrePostUI/dlgs/EditingObject.h"

#include "PrePostUI/dlgs/editing/EditingProtocol.h"

namespace vd::window {

void setEditingObject(dmsPassport* object, bool on)
{
    if (on)
        beginObjectEditing(object);
    else
        endObjectEditing();
}

}  // namespace vd::window
