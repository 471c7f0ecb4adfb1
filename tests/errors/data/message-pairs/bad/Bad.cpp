// Calls the check must refuse: a pair named by constants that has no text, and placeholders left unfilled.
#include <string>

#include "base/MessageLog.h"

constexpr int kGroup = 1;
constexpr int kMissing = 9;

void Refuse(int code, const std::string& name) { logErrorArg(kGroup, code, name); }

void Uses(const std::string& a, const std::string& b)
{
    logErrorArg(kGroup, kMissing, a);
    logError(1, 2);
    addMessageArg(a);
    logError(1, 1);
    logError(1, 2, {a});
    Refuse(2, b);
    logErrorArgs2(1, 3, a, b);
}
