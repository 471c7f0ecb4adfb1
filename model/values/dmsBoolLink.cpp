#include "model/values/dmsBoolLink.h"
#include "model/core/TypeCodes.h"

#include <optional>

dmsBoolLink::dmsBoolLink(int parameterCount)
    : dmsPassport(typecode::BOOL_OBJ, methodcode::DEFINE, parameterCount, std::nullopt, nullptr)
{
    AreUsersVerified(this);
}

bool dmsBoolLink::Verify()
{
    dmsPassport* first = GetParam(0);
    return first ? first->Verify() : true;
}
