#include "geometry/solids/SolidPending.h"

#include "base/MessageLog.h"
#include "model/core/CoreServices.h"

namespace {
bool RefuseNotBuilt(const dmsPassport* solid)
{
    logUtf8Message("E: Построение тела < @1 > этим методом пока не поддерживается");
    addMessageArg(FullDottedName(solid));
    return false;
}
}  // namespace

dmsSolidPending::dmsSolidPending(int methodCode, int paramCount, DrawObjectKind kind) : dmsSolid(methodCode, paramCount)
{
    SetDrawObjectCreator(DrawObjectCreatorOf(kind));
}

bool dmsSolidPending::BindSolidParameters() { return RefuseNotBuilt(this); }

bool dmsSolidPending::BuildBody() { return RefuseNotBuilt(this); }
