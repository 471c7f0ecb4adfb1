// Entry point of MekvoraSuite.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "shell/vdShell_0E.h"

namespace {

// "^path[hide]" or a plain path: the project to open. The caret and the trailing "[hide]" belong to
// the form, not to the path.
std::string projectArgument(std::string_view argument)
{
    if (argument.starts_with('^'))
        argument.remove_prefix(1);
    constexpr std::string_view kHide = "[hide]";
    if (argument.ends_with(kHide))
        argument.remove_suffix(kHide.size());
    return std::string(argument);
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        {
            vdShell_0E frame;
            logError(50, 0);
            addMessageArg(ProductTitle());
            addMessageArg(kProductVersionDate);
            if (argc > 1) {
                const std::string path = projectArgument(argv[1]);
                if (!path.empty()) {
                    logUtf8Message("I: Проект для открытия: @1");
                    addMessageArg(fromUtf8(path));
                }
            }
            flushMessages();
        }
        clearUnitSystems();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MekvoraSuite: %s\n", error.what());
        return 1;
    }
    return 0;
}
