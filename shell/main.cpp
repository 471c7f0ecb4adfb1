// Entry point of MekvoraSuite.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "base/MessageLog.h"
#include "base/ProductTitle.h"
#include "base/TextCodec.h"
#include "base/Unit.h"
#include "model/core/assembly.h"
#include "model/core/StartupWiring.h"
#include "model/core/dmsObjectStore.h"
#include "geometry/ru/KernelSessionFactory.h"
#include "model/loading/ModelLoading.h"
#include "model/values/ModelValues.h"
#include "model/vocabulary/dmsDictionary.h"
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

void installDictionaryHooks(const vdShell_0E& frame)
{
    dmsFrameHooks hooks;
    hooks.loadResourceString = [&frame](int32_t id) { return frame.LoadResourceString(id); };
    hooks.isDesktopOpen = [&frame] { return frame.IsDesktopOpen(); };
    dmsDictionary::SetFrameHooks(std::move(hooks));
}

// Loads the project's model into a fresh store (the root model reads its file) and logs what the
// loading reports.
void openModel(const std::string& path)
{
    dmsObjectStore store;
    store.MakeCurrent();
    if (LoadRootModel(store, path, 0, nullptr)) {
        logUtf8Message("I: Модель прочитана: @1 (объектов: @2)");
        addMessageArg(fromUtf8(path));
        addMessageIntArg(static_cast<std::int32_t>(store.objectList.Size()));
    }
    flushMessages();
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        {
            vdShell_0E frame;
            RegisterValueClasses();
            BuildDictionary(false);
            installDictionaryHooks(frame);
            InstallObjectCoreHooks();
            // Before the first store: each store makes its kernel session through the factory.
            ru::install_kernel_session_factory();
            logError(50, 0);
            addMessageArg(ProductTitle());
            addMessageArg(kProductVersionDate);
            if (argc > 1) {
                const std::string path = projectArgument(argv[1]);
                if (!path.empty()) {
                    logUtf8Message("I: Проект для открытия: @1");
                    addMessageArg(fromUtf8(path));
                    flushMessages();
                    openModel(path);
                }
            }
            flushMessages();
            // Headless runs show the output window's lines on the console.
            for (const std::string& line : frame.OutputLines())
                std::printf("%s\n", toUtf8(line).c_str());
        }
        clearUnitSystems();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "MekvoraSuite: %s\n", error.what());
        return 1;
    }
    return 0;
}
