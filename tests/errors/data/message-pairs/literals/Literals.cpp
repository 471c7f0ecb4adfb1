// Cyrillic literals (UTF-8) handed to the log's Windows-1251 arguments; the first two are converted, the rest not.
#include <string>

#include "base/MessageLog.h"
#include "base/TextCodec.h"

void Uses()
{
    logUtf8Message("E: объект < @1 >", {fromUtf8("имя")});
    logError(1, 1, {fromUtf8("имя")});
    logUtf8Message("E: объект < @1 >", {"имя"});
    logError(1, 1, {"имя"});
    logErrorArg(1, 1, "имя");
}
