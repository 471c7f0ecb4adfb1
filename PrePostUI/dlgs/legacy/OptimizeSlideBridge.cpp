/*
 * Keeps one shared bridge record by counting its users: the first acquire makes it and the last
 * release frees it.
 */
#include "PrePostUI/dlgs/legacy/OptimizeSlideBridge.h"

#include <memory>

namespace vd::window {

namespace {

struct Shared {
    std::unique_ptr<OptimizeSlideBridge> bridge;
    int users = 0;
};

Shared& shared()
{
    static Shared s;
    return s;
}

}  // namespace

OptimizeSlideBridge* OptimizeSlideBridge::acquire()
{
    Shared& s = shared();
    if (!s.bridge)
        s.bridge = std::make_unique<OptimizeSlideBridge>();
    ++s.users;
    return s.bridge.get();
}

void OptimizeSlideBridge::release()
{
    Shared& s = shared();
    // Of two users, the first to leave turns 2 into 1 and the record stays; the second frees it.
    if (s.users > 0 && --s.users == 0)
        s.bridge.reset();
}

OptimizeSlideBridge* OptimizeSlideBridge::current() { return shared().bridge.get(); }

}  // namespace vd::window
