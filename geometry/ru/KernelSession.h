// The kernel session of one object store and the process-wide pointer to the current one.
#pragma once

#include "platform/geomkernel/Common.h"

struct KernelSession {
    RGK::Common::Session session;
    RGK::Common::Context mainContext;
};

// The session of the current object store; null while no store is current.
extern KernelSession* currentKernelSession;

namespace ru {
// Constructs a KernelSession (session of at most two kernel threads, with its main context) in the
// caller's storage and returns it.
KernelSession* create_session(void* storage);
// Closes the session and destroys the record; the caller frees the storage. When the record was
// the current session, currentKernelSession is cleared so that it never points at freed storage.
void close_session(KernelSession* session);
}  // namespace ru
