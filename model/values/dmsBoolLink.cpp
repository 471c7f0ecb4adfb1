#include "model/values/dmsBoolLink.h"

#include <optional>

dmsBoolLink::dmsBoolLink(int parameterCount) : dmsPassport(151, 5, parameterCount, std::nullopt, nullptr)
{
    AreUsersVerified(this);
}

bool dmsBoolLink::Verify()
{
    dmsPassport* first = GetParam(0);
    return first ? first->Verify() : true;
}
