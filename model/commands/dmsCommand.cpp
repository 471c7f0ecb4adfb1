// The command base and the message helpers of the commands.
#include "model/commands/dmsCommand.h"

#include <cstdio>

#include "base/MessageLog.h"
#include "model/core/TypeCodes.h"

namespace {
// A bare pointer that owns nothing; it changes only through SetRunningCommand, so whoever sets it
// also resets it.
dmsCommand* g_runningCommand = nullptr;
}  // namespace

dmsCommand::dmsCommand(int methodCode, std::int32_t kindCode)
    : dmsPassport(typecode::COMMAND, methodCode), kindCode(kindCode)
{
}

dmsCommand::~dmsCommand() = default;

namespace {
dmsCommand::EditRoute& editRoute()
{
    static dmsCommand::EditRoute route;
    return route;
}
}  // namespace

bool dmsCommand::Edit()
{
    // An empty route tests false and is skipped. A route that answers false has still answered;
    // only an empty optional goes on to the object editor.
    if (const EditRoute& route = editRoute())
        if (std::optional<bool> answer = route(*this))
            return *answer;
    return dmsPassport::Edit();
}

void dmsCommand::SetEditRoute(EditRoute route) { editRoute() = std::move(route); }

dmsCommand* RunningCommand() { return g_runningCommand; }

void SetRunningCommand(dmsCommand* command) { g_runningCommand = command; }

void ReportValue(double value)
{
    // Room for any double: the largest has 309 digits before the point, and sign, point and six
    // decimals bring it to 317 characters. 1.5 gives "1.500000".
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    addMessageArg(text);
}

void logErrorWithValue(int group, int code, double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    logError(group, code, {text});
}

void logErrorArgs4(int group, int code, std::string_view text1, std::string_view text2, std::string_view text3,
                   std::string_view text4)
{
    logError(group, code, {text1, text2, text3, text4});
}
