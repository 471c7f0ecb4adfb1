// Gives the object stores of the model real kernel sessions: installs the factory through which a
// store makes its session, so that its main context is a kernel context.
#pragma once

namespace ru {
// Call once at start-up, before the first object store is made. The published main context of a
// store (CurrentKernelContext) then points at an RGK::Common::Context.
void install_kernel_session_factory();
}  // namespace ru
