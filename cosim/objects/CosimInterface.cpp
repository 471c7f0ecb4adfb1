#include "cosim/objects/CosimInterface.h"

#include "base/MessageLog.h"

namespace {

CosimWaitBoxFactory& Factory()
{
    static CosimWaitBoxFactory factory;
    return factory;
}

}  // namespace

void SetCosimWaitBoxFactory(CosimWaitBoxFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<CosimWaitBox> MakeCosimWaitBox(const std::string& title, const std::string& text)
{
    return Factory() ? Factory()(title, text) : nullptr;
}

namespace {

CosimDialogOpener& Opener()
{
    static CosimDialogOpener opener;
    return opener;
}

}  // namespace

void SetCosimDialogOpener(CosimDialogOpener opener) { Opener() = std::move(opener); }

void OpenCosimDialog(dmsCosimulation& object)
{
    if (Opener())
        Opener()(object);
}

void logErrorArgs3Text(int group, int code, const std::string& first, const std::string& second, const char* third)
{
    logError(group, code);
    addMessageArg(first);
    addMessageArg(second);
    addMessageArg(third ? third : "");
}
