// Points inside a long computation (between the stages of an integration step, between the iterations of a
// solver) at which the program's interface may handle what fell due. The frame's run services install the pump;
// without one (tests, batch runs) a point does nothing. The pump decides by itself whether a pass is due and on
// which thread one may run: a point that is not due costs a clock read.
#pragma once

#include <atomic>

namespace ComputationPump {

using Pump = void (*)();

namespace detail {
inline std::atomic<Pump> installed{nullptr};
}

// The pump every point calls; null removes it. Any thread.
inline void Install(Pump pump) { detail::installed.store(pump, std::memory_order_release); }

// The pump every point calls now, null without one.
inline Pump Installed() { return detail::installed.load(std::memory_order_acquire); }

// A point of a computation: the installed pump, if any, may let the interface handle its events here. Whatever it
// does leaves alone what the computation uses.
inline void Point()
{
    if (const Pump pump = detail::installed.load(std::memory_order_acquire))
        pump();
}

}  // namespace ComputationPump
