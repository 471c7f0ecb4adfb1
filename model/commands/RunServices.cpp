// The services a calculation asks of the frame, with the headless base.
#include "model/commands/RunServices.h"

namespace {
RunServices* g_services = nullptr;
}  // namespace

RunServices& CurrentRunServices()
{
    static RunServices headless;
    return g_services ? *g_services : headless;
}

void SetRunServices(RunServices* services) { g_services = services; }
