// Calls that give every placeholder its argument, in the forms the check must accept.
#include <string>

#include "base/MessageLog.h"

namespace {

constexpr int kGroup = 1;
constexpr int kTwo = 2;

// The arguments of a list are filled by a loop: how many is not seen, so the call is not checked.
void FailWith(int code, std::initializer_list<std::string_view> arguments)
{
    logError(kGroup, code);
    for (std::string_view argument : arguments)
        addMessageArg(argument);
}

// Branches give different counts: the most of them is what a call may be given.
void Refuse(int code, const std::string& first, const std::string* second)
{
    if (second)
        logErrorArgs2(kGroup, code, first, *second);
    else
        logErrorArg(kGroup, code, first);
}

// Functions that fill arguments of the message logged before them, directly or through another one: what they
// give is not seen, so the calls before them are not checked.
void FillName(const std::string& name) { addMessageArg(name); }
void FillBoth(const std::string& first, const std::string& second)
{
    FillName(first);
    FillName(second);
}

// A parameter that bears a constant's name is the parameter.
void Report(int kTwo, const std::string& name) { logErrorArg(1, kTwo, name); }

}  // namespace

void Uses(const std::string& a, const std::string& b, bool flag)
{
    logError(kGroup, kTwo);
    addMessageArg(a);
    std::string other = b + a;
    if (flag)
        addMessageArg(other);
    logError(1, 3, {a, b, a});
    logErrorArgInt(1, 2, a, 7);
    logError(kGroup, 4);
    FailWith(3, {a});
    Refuse(2, a, &b);
    Report(1, a);
    logError(kGroup, kTwo);
    FillBoth(a, b);
}
