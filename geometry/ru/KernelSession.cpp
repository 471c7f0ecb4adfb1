// Kernel instance start and end, and the sessions of object stores.
#include "geometry/ru/KernelSession.h"

#include <cstdlib>
#include <new>

#include "model/core/StoreDisposal.h"

KernelSession* currentKernelSession = nullptr;

namespace {
// Starts the kernel while the program loads and ends it at exit.
struct StartKernelInstance {
    StartKernelInstance()
    {
        RGK::Common::Instance::Start();
        std::atexit([] { RGK::Common::Instance::End(); });
    }
};
const StartKernelInstance startKernelInstance;
}  // namespace

namespace ru {

KernelSession* create_session(void* storage)
{
    auto* record = new (storage) KernelSession();
    RGK::Common::Instance::CreateSessionData data;
    data.SetMaxThreads(2);
    RGK::Common::Instance::CreateSession(data, record->session);
    record->session.CreateMainContext(record->mainContext);
    return record;
}

void close_session(KernelSession* session)
{
    if (!session)
        return;
    RGK::Common::Instance::CloseSession(session->session);
    // The disposal worker closes the session of a store no longer in use, never the current one.
    if (!OnStoreDisposalThread() && currentKernelSession == session)
        currentKernelSession = nullptr;
    session->~KernelSession();
}

}  // namespace ru
